// CSS declarations: font size, style, weight, family, the "font" shorthand,
// colour, and for DIV the margins, indent and alignment.
#include "view/css.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "platform/toolkit/xvt_font.h"
#include "view/fontmap.h"
#include "view/view.h"

namespace {

// Reads the declarations of a style text and applies them to a font and, when given, to paragraph
// settings. CssApplyDeclarations splits the text into names and values and hands each value to a
// helper that reads up to its own end mark, while the main scan separately looks for the next
// semicolon. Declarations take effect in text order, so an "em" length is measured with the font
// size that earlier ones have set. The colour is not applied here but returned as text in a shared
// static buffer.
constexpr int kLadder[12] = {6, 7, 8, 9, 10, 12, 14, 18, 20, 24, 28, 36};
struct SizeWord {
  const char* word;
  int points;
};
constexpr SizeWord kSizeWords[] = {{"xx-small", 8}, {"x-small", 9}, {"small", 10}, {"medium", 12},
                                   {"large", 14},   {"x-large", 20}, {"xx-large", 24}};
// Holds 38 characters and the terminator. It is static so that the returned pointer outlives the
// call.
char colourBuffer[39];

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The token a length or size is read from: up to a blank, ";", "/" or the
// end, at most 38 characters.
std::string Token(const char* v) {
  std::string t;
  while (*v && !IsBlank(*v) && *v != ';' && *v != '/' && t.size() < 38) t += *v++;
  return t;
}

// The ladder entry nearest to `points` (ties to the smaller entry).
int NearestIndex(long points) {
  // The strict comparison below keeps the earlier entry on a tie: 16 is 2 away from both 14 and 18
  // and gives index 6, the entry 14.
  int best = 0;
  for (int i = 1; i < 12; ++i)
    if (std::labs(kLadder[i] - points) < std::labs(kLadder[best] - points)) best = i;
  return best;
}

// Reads a decimal fraction; *after is the first byte past it.
double Number(const char* s, const char** after) {
  // Takes neither sign nor exponent. "1.5em" gives 1.5 with *after at "em"; without digits the
  // result is 0.
  double v = 0;
  const char* p = s;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      v += (*p++ - '0') * scale;
      scale /= 10;
    }
  }
  *after = p;
  return v;
}

void SetPoints(XvtFont font, double points) {
  // The size is held to 6 through 1000 points, then rounded to a whole point, so 10.5 becomes 11.
  if (points < 6) points = 6;
  if (points > 1000) points = 1000;  // nothing a page says makes a font without bound
  xvt_font_set_size(font, static_cast<long>(points + 0.5));
}

int32_t ToPixels(double v) {
  // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. The limits are applied before the cast,
  // which is undefined for a double that does not fit.
  v = std::floor(v + 0.5);
  if (v > 30000) return 30000;
  if (v < -30000) return -30000;
  return static_cast<int32_t>(v);
}

void ApplyFamily(const char* value, XvtFont font) {
  std::string list;
  char quote = 0;
  // Copies the list up to a semicolon outside quotes or 198 characters. Blanks outside quotes are
  // dropped and the quote marks are kept, so a quoted name stays whole.
  for (const char* v = value; *v && list.size() < 198; ++v) {
    if (quote) {
      if (*v == quote) quote = 0;
    } else if (*v == '"' || *v == '\'') {
      quote = *v;
    } else if (*v == ';') {
      break;
    } else if (IsBlank(*v)) {
      continue;
    }
    list += *v;
  }
  uint32_t bits = 0;
  XvtFont face = FontFaceList(list.c_str(), &bits);
  // With no face found the font keeps its family and style.
  if (!face) return;
  char fam[300] = "";
  xvt_font_get_family_mapped(face, fam, sizeof fam);
  xvt_font_set_family(font, fam);
  // The style bits are added to those already set, so an earlier bold or italic survives a change
  // of family.
  xvt_font_set_style(font, xvt_font_get_style(font) | xvt_font_get_style(face) | bits);
}

// Blank-separated words up to ";", calling `f` for each; stops when it
// returns false. Returns where the stopping word began (or the end).
template <typename F>
const char* Words(const char* v, F f) {
  for (;;) {
    while (*v && IsBlank(*v)) ++v;
    if (!*v || *v == ';') return v;
    const char* start = v;
    while (*v && !IsBlank(*v) && *v != ';') ++v;
    // Returning the start of the refused word lets the "font" shorthand go on reading from there.
    if (!f(std::string(start, v))) return start;
  }
}

bool HasWord(const std::string& w, const char* part) { return mystristr(w.c_str(), part) != nullptr; }

}  // namespace

int CssTextAlign(const char* value) {
  // Null reads as empty text, and an empty or unknown word falls through to 0, left.
  const std::string t = Token(value ? value : "");
  if (mystricmp(t.c_str(), "left") == 0) return 0;
  if (mystricmp(t.c_str(), "right") == 0) return 2;
  if (mystricmp(t.c_str(), "center") == 0) return 1;
  if (mystricmp(t.c_str(), "justify") == 0) return 3;
  return 0;
}

int32_t CssLength(const char* value, XvtFont font, int dpi, int32_t percentBase) {
  const std::string t = Token(value ? value : "");
  const char* s = t.c_str();
  const bool negative = *s == '-';
  // The sign is taken off first because Number reads only digits and a point.
  if (*s == '-' || *s == '+') ++s;
  const char* unit;
  double v = Number(s, &unit);
  if (negative) v = -v;
  // Without a font, the font-relative units are measured against a size of 12.
  const double size = font ? static_cast<double>(xvt_font_get_size(font)) : 12.0;
  // A missing or unknown unit leaves the number as pixels. At 96 dpi "9pt" gives 96 * 9 / 72 = 12
  // and "-0.5in" gives -48.
  double px = v;
  if (mystricmp(unit, "pt") == 0) px = dpi * v / 72;
  else if (mystricmp(unit, "em") == 0) px = size * v;
  else if (mystricmp(unit, "ex") == 0) px = size * 0.6667 * v;
  else if (mystricmp(unit, "en") == 0) px = static_cast<double>(static_cast<long>(size) / 2) * v;
  else if (mystricmp(unit, "px") == 0) px = v;
  else if (mystricmp(unit, "%") == 0) px = percentBase * v / 100;
  else if (mystricmp(unit, "in") == 0) px = dpi * v;
  else if (mystricmp(unit, "cm") == 0) px = dpi * v / 2.54;
  else if (mystricmp(unit, "mm") == 0) px = dpi * v / 25.4;
  else if (mystricmp(unit, "pc") == 0) px = dpi * v * 12 / 72;
  return ToPixels(px);
}

int CssFontSize(const char* value, XvtFont font, int dpi, int keywordsOnly) {
  if (!font) return 0;
  if (dpi <= 0) dpi = 96;
  const std::string t = Token(value ? value : "");
  const long current = xvt_font_get_size(font);
  if (!t.empty() && std::isalpha(static_cast<unsigned char>(t[0]))) {
    for (const SizeWord& w : kSizeWords)
      if (mystricmp(t.c_str(), w.word) == 0) {
        SetPoints(font, w.points);
        return 1;
      }
    const bool larger = mystricmp(t.c_str(), "larger") == 0;
    if (larger || mystricmp(t.c_str(), "smaller") == 0) {
      // Moves one ladder step from the entry nearest the current size: 12 goes up to 14 or down to
      // 10. The clamps below make the end entries stay put.
      int i = NearestIndex(current) + (larger ? 1 : -1);
      if (i < 0) i = 0;
      if (i > 11) i = 11;
      SetPoints(font, kLadder[i]);
      return 1;
    }
    // Lets the "font" shorthand learn that this word is no size, so it can be read as a family
    // name; otherwise an unknown word sets 12 points.
    if (keywordsOnly) return 0;
    SetPoints(font, 12);
    return 1;
  }
  const char* s = t.c_str();
  int sign = 0;
  // A sign makes the value relative to the current size. It is stepped over here, so CssLength
  // below sees a plain amount and the sign is applied once.
  if (*s == '+' || *s == '-') sign = *s++ == '+' ? 1 : -1;
  if (!((*s >= '0' && *s <= '9') || *s == '.')) return 0;
  const char* unit;
  const double v = Number(s, &unit);
  double points;
  if (*unit) {
    const double px = CssLength(s, font, dpi, static_cast<int32_t>(current));
    // Back from pixels to points: at 96 dpi "12px" becomes 9, and "+3pt" adds 3 to the current
    // size.
    points = px * 72 / dpi;
    if (sign) points = current + sign * points;
  } else {
    // A huge number goes to the end of the ladder before any conversion.
    long idx = v > 100 ? (sign < 0 ? 0 : 11)
                       : sign ? NearestIndex(current) + sign * static_cast<long>(v) : static_cast<long>(v);
    // A bare number is a ladder index, not a point size: "3" picks 9 points, and "+2" from 12
    // points goes from index 5 to 7, which is 18.
    if (idx < 0) idx = 0;
    if (idx > 11) idx = 11;
    points = kLadder[idx];
  }
  SetPoints(font, points);
  return 1;
}

const char* CssApplyDeclarations(const char* text, const View* view, XvtFont font,
                                 CssParaSettings* settings) {
  if (!text || !font) return nullptr;
  // Without a view or a known resolution, lengths assume 96 dpi; without a view, percentages are
  // taken of width 0.
  const int dpi = view && view->dpiX > 0 ? view->dpiX : 96;
  const int32_t width = view ? view->windowWidth : 0;
  const char* colour = nullptr;
  const char* p = text;
  for (;;) {
    while (*p && !std::isalpha(static_cast<unsigned char>(*p)) && *p != '-') ++p;
    if (!*p) break;
    const char* name = p;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.')) ++p;
    const std::string prop(name, p);
    while (*p && IsBlank(*p)) ++p;
    // The colon is optional: a name followed by blanks and a value is read the same way.
    if (*p == ':') ++p;
    while (*p && IsBlank(*p)) ++p;
    const char* v = p;
    auto is = [&](const char* n) { return mystricmp(prop.c_str(), n) == 0; };
    if (is("font-size")) {
      CssFontSize(v, font, dpi, 0);
    } else if (is("font-style") || is("font-weight")) {
      // Clears only the bit this property governs, 0x2 for italic or 0x1 for bold, so a value with
      // no known word turns it off and leaves the other alone.
      uint32_t style = xvt_font_get_style(font) & ~(is("font-style") ? 0x2u : 0x1u);
      Words(v, [&](const std::string& w) {
        if (mystricmp(w.c_str(), "italic") == 0 || mystricmp(w.c_str(), "oblique") == 0) style |= 0x2;
        if (HasWord(w, "bold")) style |= 0x1;
        return true;
      });
      xvt_font_set_style(font, style);
    } else if (is("font-family")) {
      ApplyFamily(v, font);
    } else if (is("font")) {
      // Kept apart from the font until the end, because ApplyFamily may add the face's own style
      // bits.
      uint32_t bits = xvt_font_get_style(font) & 0x3;
      const char* stop = Words(v, [&](const std::string& w) {
        if (HasWord(w, "light") || mystricmp(w.c_str(), "medium") == 0) bits &= ~0x1u;
        else if (HasWord(w, "bold")) bits |= 0x1;
        else if (mystricmp(w.c_str(), "normal") == 0) bits &= ~0x2u;
        else if (mystricmp(w.c_str(), "small-caps") == 0) {
        } else if (mystricmp(w.c_str(), "italic") == 0 || mystricmp(w.c_str(), "oblique") == 0)
          bits |= 0x2;
        else
          return false;
        return true;
      });
      // In "bold 14pt/16pt Arial" the words stop at "14pt/16pt"; the size is read as 14pt, the
      // rest of that word is skipped, and "Arial" goes to ApplyFamily. If the stopping word is no
      // size, the family starts there.
      if (*stop && *stop != ';') {
        const char* family = stop;
        if (*stop != '/' && CssFontSize(stop, font, dpi, 1)) {
          family = stop;
          while (*family && !IsBlank(*family) && *family != ';') ++family;
        }
        // A "/line-height" after the size is passed over.
        while (*family && IsBlank(*family)) ++family;
        if (*family == '/') {
          while (*family && !IsBlank(*family) && *family != ';') ++family;
        }
        while (*family && IsBlank(*family)) ++family;
        if (*family && *family != ';') ApplyFamily(family, font);
      }
      // Written last so that the shorthand's words, not the chosen face, decide bold and italic.
      xvt_font_set_style(font, (xvt_font_get_style(font) & ~0x3u) | bits);
    } else if (is("color")) {
      // Takes one word, cut at 38 characters; a later "color" overwrites it.
      size_t n = 0;
      while (v[n] && !IsBlank(v[n]) && v[n] != ';' && n < sizeof colourBuffer - 1) ++n;
      std::memcpy(colourBuffer, v, n);
      colourBuffer[n] = '\0';
      colour = colourBuffer;
    } else if (settings) {
      // Margin and padding write the same two fields, so the later declaration wins.
      if (is("margin") || is("padding")) {
        int32_t vals[5];
        int count = 0;
        const char* q = v;
        while (count < 5) {
          while (*q && IsBlank(*q)) ++q;
          if (!*q || *q == ';') break;
          vals[count++] = CssLength(q, font, dpi, width);
          while (*q && !IsBlank(*q) && *q != ';') ++q;
        }
        // Only top and left are kept. One value sets both, two or three give top then left, and
        // with four the left is the last: "1px 2px 3px 4px" gives top 1 and left 4.
        if (count == 1) {
          settings->marginLeft = settings->marginTop = vals[0];
        } else if (count == 2 || count == 3) {
          settings->marginTop = vals[0];
          settings->marginLeft = vals[1];
        } else if (count >= 4) {
          settings->marginTop = vals[0];
          settings->marginLeft = vals[3];
        }
      } else if (is("margin-left")) {
        settings->marginLeft = CssLength(v, font, dpi, width);
      } else if (is("margin-top")) {
        settings->marginTop = CssLength(v, font, dpi, width);
      } else if (is("text-indent")) {
        settings->textIndent = CssLength(v, font, dpi, width);
      } else if (is("text-align")) {
        settings->align = CssTextAlign(v);
      }
    }
    // On to past the next ";" outside quotes.
    char quote = 0;
    // The scan restarts at the value's beginning, as the helpers do not move p. A quote left open
    // runs to the end of the text and hides any later declarations.
    for (; *p; ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == ';') {
        break;
      }
    }
    // The last declaration needs no semicolon; it has already been applied.
    if (!*p) break;
    ++p;
  }
  return colour;
}
