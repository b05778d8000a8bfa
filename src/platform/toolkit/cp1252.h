// Internal to the toolkit layer: text inside the program is Windows-1252
// bytes; Qt wants Unicode. These convert at the layer's edges (drawing,
// titles, text controls, the clipboard's text formats). Not included above
// src/platform/.
#pragma once
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace cp1252 {

// Unicode of the bytes 0x80-0x9F. The five holes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control of the same value so that every byte survives
// a round trip.
inline constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The Unicode character of one byte.
inline constexpr char16_t ToUnicode(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
}

// The byte for one Unicode character, or `fallback` when Windows-1252 has none.
inline constexpr int FromUnicode(char32_t c, int fallback = '?') {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return fallback;
}

// Bytes to a QString; `len` < 0 means NUL-terminated.
inline QString ToQString(const char* text, ptrdiff_t len = -1) {
  QString out;
  if (!text) return out;
  if (len < 0) len = static_cast<ptrdiff_t>(std::char_traits<char>::length(text));
  out.resize(static_cast<qsizetype>(len));
  QChar* d = out.data();
  for (ptrdiff_t i = 0; i < len; ++i)
    d[i] = QChar(ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

// A QString to bytes; characters outside Windows-1252 become `fallback`.
// Surrogate pairs count as one character.
inline std::string FromQString(const QString& s, char fallback = '?') {
  const qsizetype n = s.size();
  std::string out(static_cast<size_t>(n), '\0');
  const QChar* in = s.constData();
  size_t o = 0;
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = in[i].unicode();
    if (c < 0x80) {
      out[o++] = static_cast<char>(c);
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && in[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(in[i], in[i + 1]);
      ++i;
    }
    out[o++] = static_cast<char>(FromUnicode(c, static_cast<unsigned char>(fallback)));
  }
  out.resize(o);
  return out;
}

}  // namespace cp1252
