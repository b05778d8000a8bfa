// Colour values and named colours (see colour.h).
#include "document/colour.h"

#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "base/url.h"

namespace {

struct NamedColour {
  const char* name;
  Colour value;
};

// In this order; lookups take the first match.
const NamedColour kNamed[] = {
    {"red", 0x01FF0000},      {"green", 0x00008000},     {"blue", 0x030000FF},
    {"cyan", 0x0400FFFF},     {"magenta", 0x05FF00FF},   {"yellow", 0x06FFFF00},
    {"black", 0x07000000},    {"darkgray", 0x08404040},  {"darkgrey", 0x08404040},
    {"gray", 0x09808080},     {"grey", 0x09808080},      {"lightgray", 0x0AC0C0C0},
    {"lightgrey", 0x0AC0C0C0}, {"white", 0x0BFFFFFF},    {"maroon", 0x00800000},
    {"olive", 0x00808000},    {"navy", 0x00000080},      {"purple", 0x00800080},
    {"lime", 0x0200FF00},     {"aqua", 0x0400FFFF},      {"teal", 0x00008080},
    {"fuchsia", 0x00FF00FF},  {"silver", 0x0AC0C0C0},
};

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A reader with the conversions of scanf that colour values use; numbers
// saturate instead of overflowing.
struct Scanner {
  const char* p;
  // Once false it stays false and later calls do nothing, so callers can chain steps and test only
  // count at the end.
  bool ok = true;
  // Counts numbers stored, not literals matched, so whatever follows the third number, such as a
  // closing bracket, is not checked.
  int count = 0;

  void lit(char c) {
    if (!ok) return;
    // White space in a pattern matches any run of it, even none. Other characters must match at
    // once: "rgb(1 ,2,3)" fails at the blank before the comma.
    if (is_space(c)) {
      while (is_space(*p)) ++p;
    } else if (*p == c) {
      ++p;
    } else {
      ok = false;
    }
  }
  void lits(const char* s) {
    while (*s) lit(*s++);
  }
  void dec(long* v) {
    if (!ok) return;
    while (is_space(*p)) ++p;
    const char* q = p;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    if (*q < '0' || *q > '9') {
      ok = false;
      return;
    }
    long n = 0;
    // All digits are consumed, but n stops growing once it reaches 100000000, so it is at most
    // 999999999 and fits a 32-bit long.
    for (; *q >= '0' && *q <= '9'; ++q)
      if (n < 100000000) n = n * 10 + (*q - '0');
    *v = neg ? -n : n;
    p = q;
    ++count;
  }
  // width 0: any number of digits, with an optional sign and "0x".
  void hex(long* v, int width) {
    if (!ok) return;
    while (is_space(*p)) ++p;
    const char* q = p;
    bool neg = false;
    if (width == 0) {
      if (*q == '+' || *q == '-') neg = *q++ == '-';
      // The prefix is skipped only when a hex digit follows; of "0xg" just the 0 is read.
      if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && hex_digit(q[2]) >= 0) q += 2;
    }
    if (hex_digit(*q) < 0) {
      ok = false;
      return;
    }
    long n = 0;
    // A fixed width splits packed digits: with width 2, three calls read "ff8000" as ff, 80 and
    // 00.
    for (int used = 0; hex_digit(*q) >= 0 && (width == 0 || used < width); ++q, ++used)
      if (n < 0x1000000) n = n * 16 + hex_digit(*q);
    *v = neg ? -n : n;
    p = q;
    ++count;
  }
};

long clamp255(long v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The top byte stays 0, so rgb(255, 0, 0) is 0x00FF0000 and does not equal the table's red,
// 0x01FF0000.
Colour rgb(long r, long g, long b) {
  return static_cast<Colour>((clamp255(r) << 16) | (clamp255(g) << 8) | clamp255(b));
}

int three_decimal(const char* t, long v[3]) {
  Scanner s{t};
  s.dec(&v[0]);
  s.lit(' ');
  s.dec(&v[1]);
  s.lit(' ');
  s.dec(&v[2]);
  return s.count;
}
int three_hex(const char* t, long v[3], int width) {
  Scanner s{t};
  for (int i = 0; i < 3; ++i) {
    if (width == 0 && i) s.lit(' ');
    s.hex(&v[i], width);
  }
  return s.count;
}

}  // namespace

Colour ColourByName(const char* name) {
  if (!name) return -1;
  for (const auto& c : kNamed)
    if (mystricmp(c.name, name) == 0) return c.value;
  return -1;
}

bool ColourNameAtStart(const char* text) {
  if (!text) return false;
  for (const auto& c : kNamed)
    if (skip_prefix(c.name, text)) return true;
  return false;
}

// Tries a name, then the two rgb( forms, then spaced numbers, then packed hex. Each try scans from
// the start again and must fill all of v to count, so leftovers of a failed try do no harm.
Colour ColourFromStyle(const char* text, bool fail) {
  Colour failed = fail ? -1 : kColourBlack;
  if (!text) return failed;
  Colour named = ColourByName(text);
  if (named != -1) return named;
  long v[3] = {0, 0, 0};
  {
    Scanner s{text};
    s.lits("rgb(");
    s.dec(&v[0]);
    s.lit(',');
    s.dec(&v[1]);
    s.lit(',');
    s.dec(&v[2]);
    if (s.count == 3) return rgb(v[0], v[1], v[2]);
  }
  {
    Scanner s{text};
    s.lits("rgb(");
    s.dec(&v[0]);
    s.lits("%,");
    s.dec(&v[1]);
    s.lits("%,");
    s.dec(&v[2]);
    // "rgb(50%,0%,100%)" fails the scan above at the first "%", and here gives 127, 0 and 255, as
    // the division rounds down.
    if (s.count == 3) return rgb(v[0] * 255 / 100, v[1] * 255 / 100, v[2] * 255 / 100);
  }
  if (three_decimal(text, v) == 3) return rgb(v[0], v[1], v[2]);
  // Decimal has the first claim: "10 20 30" is read above, while "10 20 ff" fails there and gives
  // 16, 32 and 255 here.
  if (three_hex(text, v, 0) == 3) return rgb(v[0], v[1], v[2]);
  const char* t = text[0] == '#' ? text + 1 : text;
  size_t len = std::strlen(t);
  if (len == 12 && three_hex(t, v, 4) == 3) return rgb(v[0] >> 8, v[1] >> 8, v[2] >> 8);
  if (len == 6 && three_hex(t, v, 2) == 3) return rgb(v[0], v[1], v[2]);
  // Times 17 repeats the digit: f becomes 255 and 8 becomes 136.
  if (len == 3 && three_hex(t, v, 1) == 3) return rgb(v[0] * 17, v[1] * 17, v[2] * 17);
  return failed;
}

Colour ColourFromAttr(const char* value, Colour dflt) {
  if (!value) return dflt;
  Colour named = ColourByName(value);
  // Names must go first: "red" has three characters and would otherwise be taken for short hex
  // below. The mask drops the index byte.
  if (named != -1) return named & 0xFFFFFF;
  const char* t = value[0] == '#' ? value + 1 : value;
  size_t len = std::strlen(t);
  long v[3] = {0, 0, 0};
  if (len == 3) {
    three_hex(t, v, 1);  // digits that do not read stay 0
    // Here f gives 240, where ColourFromStyle gives 255. A three-character value never falls back
    // to dflt: "f0g" gives 240, 0 and 0.
    return rgb(v[0] * 16, v[1] * 16, v[2] * 16);
  }
  if (len == 12) {
    three_hex(t, v, 4);
    return rgb(v[0] >> 8, v[1] >> 8, v[2] >> 8);
  }
  // Components are masked, not clamped, so 300 becomes 44. "ff0000" is no decimal and only one
  // spaced hex number, so the last try splits it into pairs.
  if (three_decimal(t, v) == 3 || three_hex(t, v, 0) == 3 || three_hex(t, v, 2) == 3)
    return static_cast<Colour>(((v[0] & 0xFF) << 16) | ((v[1] & 0xFF) << 8) | (v[2] & 0xFF));
  return dflt;
}

void ColourListFill(ColourListAdd add, void* list, bool addNormal) {
  if (!add) return;
  Colour previous = -1;
  for (const auto& c : kNamed) {
    // Only neighbours with equal values are merged, so "darkgrey" is left out after "darkgray",
    // while "aqua" is listed although it equals "cyan" further up.
    if (c.value != previous) add(list, c.name);
    previous = c.value;
  }
  if (addNormal) add(list, "Normal");
}

int ColourDistance(Colour a, Colour b) {
  // The index byte is left out, so named white and 0x00FFFFFF are at distance 0.
  int dr = std::abs(((a >> 16) & 0xFF) - ((b >> 16) & 0xFF));
  int dg = std::abs(((a >> 8) & 0xFF) - ((b >> 8) & 0xFF));
  int db = std::abs((a & 0xFF) - (b & 0xFF));
  return db + 6 * dr + 3 * dg;
}

// A red difference of 3 alone gives 18 and is close; 4 gives 24 and is not. Blue alone may differ
// by 19.
bool ColoursClose(Colour a, Colour b) { return ColourDistance(a, b) < 20; }
