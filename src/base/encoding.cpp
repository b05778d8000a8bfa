/*
 * Converts text between its plain, form-encoded, %XX and base64 forms. Form encoding pushes bytes
 * one by one into a caller's sink, which can stop it at any byte; formdata_to_query runs the same
 * encoder with a sink that fills the static buffer shared. The two URL functions write their
 * results there too, so a returned text lasts only until the next call that fills the buffer and
 * must be copied to be kept. The base64 pair works in the caller's buffers alone.
 */
#include "base/encoding.h"

#include <cstring>

#include "base/mem.h"

namespace {
// The two translation tables; the identity in this system.
short toNet[256];
short fromNet[256];
bool tablesFilled = false;

void FillTables() {
  if (tablesFilled) return;
  for (int i = 0; i < 256; ++i) toNet[i] = fromNet[i] = static_cast<short>(i);
  tablesFilled = true;
}

char shared[kEncodeBufferSize];

const char kHex[] = "0123456789ABCDEF";
const char kFormReserved[] = "+&%=?#;:/";
// Unlike the form set, this one leaves ":" and "/" alone, so an escaped address keeps its scheme
// and path separators.
const char kUrlReserved[] = "+&%=?#; ";

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one character of a form field.
bool PutFormChar(ByteSink sink, void* ctx, unsigned char c) {
  if (c == ' ') return sink(ctx, '+') != 0;
  if (!Printable(c) || std::strchr(kFormReserved, c)) {
    // Only codes from 128 up are translated; with the identity table 0xE9 is written as %E9.
    int v = c >= 128 ? html_char_to_net(c) & 0xFF : c;
    return sink(ctx, '%') && sink(ctx, kHex[v >> 4]) && sink(ctx, kHex[v & 15]);
  }
  return sink(ctx, c) != 0;
}

bool PutFormText(ByteSink sink, void* ctx, const char* s) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    if (!PutFormChar(sink, ctx, *p)) return false;
  return true;
}

struct BufferSink {
  size_t used = 0;
};

int SharedSink(void* ctx, int byte) {
  auto* b = static_cast<BufferSink*>(ctx);
  if (b->used + 1 >= kEncodeBufferSize) return 0;  // keep room for the NUL
  shared[b->used++] = static_cast<char>(byte);
  return 1;
}

// Reads a form-encoded name or value up to one of the stop characters.
const char* ReadFormPart(const char* p, const char* stops, char* out) {
  size_t n = 0;
  while (*p && !std::strchr(stops, *p)) {
    int c = static_cast<unsigned char>(*p);
    // A "%" without two hex digits after it is kept as a plain character. Testing p[1] before p[2]
    // also keeps the read from passing the final NUL.
    if (c == '+') {
      c = ' ';
      ++p;
    } else if (c == '%' && is_hex_digit(p[1]) && is_hex_digit(p[2])) {
      // For "%41" this is 4 * 16 + 1 = 65, the letter A.
      c = HexValue(p[1]) * 16 + HexValue(p[2]);
      p += 3;
    } else {
      ++p;
    }
    // Characters beyond the buffer are dropped but still consumed, so p always ends at a stop
    // character or the NUL and the next pair is read from the right place.
    if (n < kEncodeBufferSize - 1) out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  return p;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

int html_char_to_net(int c) {
  if (c == -1) return -1;
  FillTables();
  return toNet[c & 0xFF];
}

int html_char_from_net(int c) {
  if (c == -1) return -1;
  FillTables();
  return fromNet[c & 0xFF];
}

char* html_str_to_net(char* s) {
  for (char* p = s; p && *p; ++p) *p = static_cast<char>(html_char_to_net(static_cast<unsigned char>(*p)));
  return s;
}

char* html_str_from_net(char* s) {
  for (char* p = s; p && *p; ++p)
    *p = static_cast<char>(html_char_from_net(static_cast<unsigned char>(*p)));
  return s;
}

int is_hex_digit(int c) { return HexValue(c) >= 0 ? 1 : 0; }

int formdata_encode(const NameValueList* list, ByteSink sink, void* ctx) {
  if (!list) return 1;
  if (list->kind == 0) {
    for (const char* p = list->value ? list->value : ""; *p; ++p)
      if (!sink(ctx, static_cast<unsigned char>(*p))) return 0;
    if (!sink(ctx, '?')) return 0;
  }
  for (int i = 0; i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    if (i > 0 && !sink(ctx, '&')) return 0;
    // An entry without a name is written as its bare value, with no "="; formdata_decode reads
    // such a part back as a null name with a value.
    if (e.name) {
      if (!PutFormText(sink, ctx, e.name) || !sink(ctx, '=')) return 0;
    }
    if (e.value && !PutFormText(sink, ctx, e.value)) return 0;
  }
  return 1;
}

const char* formdata_to_query(const NameValueList* list) {
  BufferSink b;
  if (!formdata_encode(list, SharedSink, &b)) return nullptr;
  shared[b.used] = '\0';
  return shared;
}

// "a=1&b" becomes the pairs (a, 1) and (null, b). An empty part between two "&" adds a nameless
// entry with an empty value, while a single "&" at the end adds nothing.
NameValueList* formdata_decode(NameValueList* list, const char* text) {
  if (!list) list = nvlist_new(nullptr, nullptr, 0);
  if (!text) return list;
  char name[kEncodeBufferSize];
  char value[kEncodeBufferSize];
  const char* p = text;
  while (*p) {
    p = ReadFormPart(p, "=&", name);
    if (*p == '=') {
      p = ReadFormPart(p + 1, "&", value);
      nvlist_add(list, name, value, 0, 0);
    } else {
      nvlist_add(list, nullptr, name, 0, 0);
    }
    if (*p == '&') ++p;
  }
  return list;
}

const char* url_escape_8bit(const char* text) {
  if (!text) return text;
  bool high = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p >= 127) high = true;
  if (!high) return text;
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    // A sequence that is already %XX is copied as it stands, so it is not escaped twice; a lone
    // "%" falls to the next branch and becomes %25.
    if (c == '%' && is_hex_digit(p[1]) && is_hex_digit(p[2])) {
      if (n + 3 >= kEncodeBufferSize) return nullptr;
      shared[n++] = '%';
      shared[n++] = static_cast<char>(p[1]);
      shared[n++] = static_cast<char>(p[2]);
      p += 2;
    } else if (!Printable(c) || std::strchr(kUrlReserved, c)) {
      if (n + 3 >= kEncodeBufferSize) return nullptr;
      int v = c >= 128 ? html_char_to_net(c) & 0xFF : c;
      shared[n++] = '%';
      shared[n++] = kHex[v >> 4];
      shared[n++] = kHex[v & 15];
    } else {
      if (n + 1 >= kEncodeBufferSize) return nullptr;
      shared[n++] = static_cast<char>(c);
    }
  }
  shared[n] = '\0';
  return shared;
}

const char* url_unescape(const char* text) {
  if (!text || !std::strchr(text, '%')) return text;
  size_t n = 0;
  // A text too long for the buffer is cut at 4095 bytes here, where url_escape_8bit returns null
  // instead.
  for (const char* p = text; *p && n < kEncodeBufferSize - 1; ++p) {
    int v = -1;
    if (*p == '%' && is_hex_digit(p[1]) && is_hex_digit(p[2])) v = HexValue(p[1]) * 16 + HexValue(p[2]);
    if (v > 0) {
      shared[n++] = static_cast<char>(html_char_from_net(v));
      p += 2;
    } else {
      shared[n++] = *p;
    }
  }
  shared[n] = '\0';
  return shared;
}

// Each group of three bytes is packed into 24 bits and read out as four 6-bit indexes. The single
// byte 0x4D gives v = 0x4D0000, indexes 19 and 16, and so "TQ==".
int base64_encode(const unsigned char* bytes, int length, char* out) {
  int n = 0;
  for (int i = 0; i < length; i += 3) {
    unsigned v = static_cast<unsigned>(bytes[i]) << 16;
    if (i + 1 < length) v |= static_cast<unsigned>(bytes[i + 1]) << 8;
    if (i + 2 < length) v |= bytes[i + 2];
    out[n++] = kB64[(v >> 18) & 63];
    out[n++] = kB64[(v >> 12) & 63];
    out[n++] = i + 1 < length ? kB64[(v >> 6) & 63] : '=';
    out[n++] = i + 2 < length ? kB64[v & 63] : '=';
  }
  out[n] = '\0';
  return n;
}

int base64_decode(const char* text, unsigned char* out, int maximum) {
  if (!text || maximum <= 0) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || *p == '\t') ++p;
  // Counts the characters of the alphabet; "=" is not among them, so padding ends the count and
  // missing padding does no harm.
  long v = 0;
  while (B64Value(p[v]) >= 0) ++v;
  // Whole groups are decoded, but never more than maximum bytes are stored.
  long chars = v;
  long result = 0;
  for (long i = 0; i < chars && result < maximum; i += 4) {
    int k = 0;
    unsigned acc = 0;
    for (; k < 4 && i + k < chars; ++k) acc = (acc << 6) | static_cast<unsigned>(B64Value(p[i + k]));
    if (k < 2) break;  // a lone character carries no whole byte
    // Shifts a short group up to the place it would have in a full one. "TQ" gives k = 2 and acc =
    // 0x4D0, shifted by 12 to 0x4D0000, of which k - 1 = 1 byte is stored.
    acc <<= 6 * (4 - k);
    unsigned char group[3] = {static_cast<unsigned char>(acc >> 16),
                              static_cast<unsigned char>(acc >> 8), static_cast<unsigned char>(acc)};
    int take = k - 1;
    for (int j = 0; j < take && result < maximum; ++j) out[result++] = group[j];
  }
  return static_cast<int>(result);
}
