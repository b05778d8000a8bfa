// The style sheet list, the built-in "Normal" sheet and the style file.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "document/urls.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "resources/res.h"
#include "view/fontmap.h"
#include "view/style.h"

// Keeps the loaded style sheets in a linked list headed by the built-in one, and converts sheets
// to and from the keyed text of a style file. A new sheet starts as a copy of the built-in values
// and each line that scans replaces one entry, so a partial file still gives a complete sheet.
// Sheets own their fonts and strings, while picture entries are only pointed at. The default and
// current sheets are pointers into the list and are redirected before a sheet is freed. Fetching,
// page layout and picture copying go through hooks set from outside.
const char* const kParaStyleKeys[kParaStyleCount] = {
    "Normal", "Header1", "Header2", "Header3", "Header4", "Header5", "Header6", "BlockQuote",
    "Pre", "Division", "Listing", "Address", "TableEntry", "TableHeading", "Center"};
// Position is the character style's index, the same number TagCharStyle returns: INS gives 8,
// which is "New Text" here. Changing the order also means changing the rows in
// StyleBuiltinDefaults and the index lists in StyleBuiltinSetFonts.
const char* const kCharStyleKeys[kCharStyleCount] = {
    "B", "I", "U", "TT", "Citation", "Code", "Definition", "Emphasis", "New Text", "KeyBoard",
    "Deleted Text", "Sample", "Strong", "Sub", "Sup", "Variable", "Anchor", "CachedAnchor",
    "AnchorPoint"};

StyleSheet* DefaultStyleSheet = nullptr;
StyleSheet* CurrentStyleSheet = nullptr;

namespace {

// Head of the sheet list. It has static storage, so it is emptied and refilled but never deleted;
// builtinFilled tells BuiltinStyleSheet whether it must be filled.
StyleSheet builtin;
bool builtinFilled = false;
StyleMapFetchHook fetchHook = nullptr;
StyleSaveAsLocalNameHook localNameHook = nullptr;
StyleCopyUrlHook copyUrlHook = nullptr;
StyleSheetGoingHook goingHook = nullptr;
StyleViewsHook refreshHook = nullptr;
StyleViewsHook applyHook = nullptr;

// Field limits of the style file: a colour of 100 characters or more, or a
// family or URL of 300 or more, makes the line unreadable.
constexpr size_t kColourMax = 99;
constexpr size_t kNameMax = 299;
// Lines are at most 298 characters; a longer one is skipped whole.
constexpr size_t kLineMax = 298;
// Indents and spacing in points are kept within this so that no later sum
// of them can overflow a pixel coordinate.
constexpr long kPointsLimit = 10000;
constexpr long kSizeLimit = 1000;

// A string table text, or the given fallback when the table lacks it.
std::string ResText(long id, const char* fallback) {
  char buf[300];
  if (xvt_res_get_str(id, buf, sizeof buf)) return buf;
  return fallback;
}

void PostWithPath(long id, const char* fallback, const char* path) {
  const std::string fmt = ResText(id, fallback);
  // The table's formats hold one %.Ns for the path and nothing else.
  char text[400];
  std::snprintf(text, sizeof text, fmt.c_str(), path ? path : "");
  xvt_dm_post_error("%s", text);
}

// Frees the old text before copying, so value must not point into the string that slot holds.
void SetString(char*& slot, const char* value) {
  myfree(slot);
  slot = value ? mystrdup(value) : nullptr;
}

XvtFont MakeFont(const char* family, long size, uint32_t bits) {
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, family);
  xvt_font_set_size(f, size);
  xvt_font_set_style(f, bits);
  return f;
}

// Frees what the sheet owns and nulls each pointer, so the sheet can be filled again or freed a
// second time. Picture entries belong to the image subsystem and are only forgotten. The path,
// flags and list link are left to the caller.
void FreeSheetContents(StyleSheet* s) {
  for (ParagraphStyle& p : s->paraStyles) {
    if (p.font) xvt_font_destroy(p.font);
    myfree(p.colour);
    p = ParagraphStyle{};
  }
  for (CharacterStyle& c : s->charStyles) {
    if (c.font) xvt_font_destroy(c.font);
    myfree(c.colour);
    c = CharacterStyle{};
  }
  for (ListLevelStyle& l : s->listLevels) {
    myfree(l.bulletImageUrl);
    l = ListLevelStyle{};
  }
  myfree(s->hrImageUrl);
  s->hrImageUrl = nullptr;
  s->hrImage = nullptr;
}

// A paragraph or character style with copies of its font and colour.
template <typename Style>
void CopyStyle(Style& b, const Style& a) {
  // The plain assignment also copies a's pointers; font and colour are replaced with copies at
  // once, or two sheets would free the same ones.
  b = a;
  b.font = nullptr;
  if (a.font) {
    b.font = xvt_font_create();
    xvt_font_copy(b.font, a.font);
  }
  b.colour = a.colour ? mystrdup(a.colour) : nullptr;
}

// Overwrites dst's pointers without freeing them, so dst must be new or emptied. Path, flags and
// next are not copied, and picture entries start out null while their URLs are duplicated.
void CopySheet(StyleSheet* dst, const StyleSheet* src) {
  for (int i = 0; i < kParaStyleCount; ++i) CopyStyle(dst->paraStyles[i], src->paraStyles[i]);
  for (int i = 0; i < kCharStyleCount; ++i) CopyStyle(dst->charStyles[i], src->charStyles[i]);
  for (int i = 0; i < kListLevels; ++i) {
    dst->listNumberKinds[i] = src->listNumberKinds[i];
    dst->listLevels[i].bulletKind = src->listLevels[i].bulletKind;
    dst->listLevels[i].bulletImageUrl =
        src->listLevels[i].bulletImageUrl ? mystrdup(src->listLevels[i].bulletImageUrl) : nullptr;
    dst->listLevels[i].bulletImage = nullptr;
  }
  for (int i = 0; i < 4; ++i) dst->listSpacing[i] = src->listSpacing[i];
  dst->hrSpaceAbove = src->hrSpaceAbove;
  dst->hrSpaceBelow = src->hrSpaceBelow;
  dst->hrImageUrl = src->hrImageUrl ? mystrdup(src->hrImageUrl) : nullptr;
  dst->hrImage = nullptr;
}

// --- reading --------------------------------------------------------------

// A scanner over one line with the few conversions the file uses. Every
// field is bounded; a field over its limit fails the scan and marks the
// line as over-long.
struct LineScan {
  // The unread rest of the line is [p, end), which need not be NUL-terminated; each conversion
  // moves p past what it takes. A failed conversion may already have moved p, so trying another
  // format needs a fresh copy of the scanner.
  const char* p;
  const char* end;
  bool tooLong = false;

  void Blanks() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')) ++p;
  }
  bool Lit(char c) {
    if (p < end && *p == c) {
      ++p;
      return true;
    }
    return false;
  }
  bool Long(long* v) {
    Blanks();
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q >= end || *q < '0' || *q > '9') return false;
    bool neg = *p == '-';
    long long n = 0;
    // Once n reaches 100000000000 further digits are consumed but no longer added, which keeps n
    // from overflowing. The value is then held within plus or minus 2147483647, so 99999999999999
    // reads as 2147483647.
    for (p = q; p < end && *p >= '0' && *p <= '9'; ++p)
      if (n < 100000000000LL) n = n * 10 + (*p - '0');
    if (neg) n = -n;
    if (n > 2147483647LL) n = 2147483647LL;
    if (n < -2147483647LL) n = -2147483647LL;
    *v = static_cast<long>(n);
    return true;
  }
  // " 0x%lx": blanks, the literal "0x", then hex digits.
  bool Hex(unsigned long* v) {
    Blanks();
    if (!Lit('0') || !(Lit('x') || Lit('X'))) return false;
    // The conversion itself takes an optional further "0x".
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && end - p >= 3 &&
        std::isxdigit(static_cast<unsigned char>(p[2])))
      p += 2;
    unsigned long long n = 0;
    const char* start = p;
    for (; p < end && std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
      const char c = *p;
      const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      n = ((n << 4) | static_cast<unsigned>(d)) & 0xFFFFFFFFull;
    }
    if (p == start) return false;
    *v = static_cast<unsigned long>(n);
    return true;
  }
  // " \"%[^\"]\"": a non-empty quoted field of at most `max` bytes.
  bool Quoted(std::string* out, size_t max) {
    Blanks();
    if (!Lit('"')) return false;
    const char* start = p;
    while (p < end && *p != '"') ++p;
    // An empty field fails the scan, which is why the writer puts "-" where there is no colour.
    if (p == start) return false;
    if (static_cast<size_t>(p - start) > max) {
      tooLong = true;
      return false;
    }
    out->assign(start, p);
    return Lit('"') || p == end;  // the closing quote may end the line
  }
  // " %s": a run of non-blanks of at most `max` bytes; false when none.
  bool Word(std::string* out, size_t max) {
    Blanks();
    const char* start = p;
    while (p < end && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (p == start) return false;
    if (static_cast<size_t>(p - start) > max) {
      tooLong = true;
      return false;
    }
    out->assign(start, p);
    return true;
  }
};

long ClampPoints(long v) { return v < -kPointsLimit ? -kPointsLimit : v > kPointsLimit ? kPointsLimit : v; }
long FontSize(long v) {
  if (v == 0) return 12;
  if (v < 1) return 1;
  return v > kSizeLimit ? kSizeLimit : v;
}
// The file writes underline as 0x10 and the program uses 0x40000, so 0x11 (bold, underlined)
// becomes 0x40001. ToFileBits is the reverse; other bits pass through both unchanged.
uint32_t FromFileBits(unsigned long bits) {
  uint32_t b = static_cast<uint32_t>(bits);
  if (b & kStyleFileUnderline) b = (b & ~kStyleFileUnderline) | kStyleUnderline;
  return b;
}
uint32_t ToFileBits(uint32_t b) {
  if (b & kStyleUnderline) b = (b & ~kStyleUnderline) | kStyleFileUnderline;
  return b;
}

// A font of `family` mapped to what the machine has; the mapping may add
// bold or italic.
XvtFont MappedFont(const std::string& family, long size, uint32_t bits) {
  XvtFont f = MakeFont(family.c_str(), FontSize(size), bits);
  uint32_t added = 0;
  int exact = 0;
  FontFamilyMap(f, &added, &exact);
  if (added) xvt_font_set_style(f, bits | added);
  return f;
}

// A lone dash stands for no colour and is stored as null.
void SetColour(char*& slot, const std::string& colour) {
  SetString(slot, colour == "-" ? nullptr : colour.c_str());
}

// Scans all eight fields into locals before touching the style, so a line that breaks off leaves
// the old values. The order is family, size, bits, first indent, left indent, space before,
// alignment, colour: "Times New Roman" 24 0x1 0 0 14 0 "-" is bold 24-point text with 14 points
// above. An alignment outside 0 to 3 becomes 0.
bool ReadParaLine(StyleSheet* s, int index, LineScan& sc) {
  std::string family, colour;
  long size = 0, first = 0, left = 0, before = 0, align = 0;
  unsigned long bits = 0;
  if (!sc.Quoted(&family, kNameMax) || !sc.Long(&size) || !sc.Hex(&bits) || !sc.Long(&first) ||
      !sc.Long(&left) || !sc.Long(&before) || !sc.Long(&align) || !sc.Quoted(&colour, kColourMax))
    return false;
  ParagraphStyle& p = s->paraStyles[index];
  if (p.font) xvt_font_destroy(p.font);
  p.font = MappedFont(family, size, FromFileBits(bits));
  p.firstIndent = static_cast<int32_t>(ClampPoints(first));
  p.leftIndent = static_cast<int32_t>(ClampPoints(left));
  p.spaceBefore = static_cast<int32_t>(ClampPoints(before));
  p.align = align >= 0 && align <= 3 ? static_cast<int32_t>(align) : 0;
  SetColour(p.colour, colour);
  return true;
}

// Tries three line formats in turn, each from its own copy of the scanner, and changes the style
// only once a format has scanned. A leading 0x marks the older one; otherwise the second field
// decides: "red" 0x1 is colour and bits, and "-" "Courier New" 10 0x0 is colour, family, size and
// bits. An over-long field counts only if no format fits.
bool ReadCharLine(StyleSheet* s, int index, const LineScan& start) {
  CharacterStyle& c = s->charStyles[index];
  std::string colour, family;
  long size = 0;
  unsigned long bits = 0, fontBits = 0;
  bool tooLong = false;
  // The older form: bits, colour, family, size, font bits.
  {
    LineScan sc = start;
    unsigned long first = 0;
    if (sc.Hex(&first) && sc.Quoted(&colour, kColourMax) && sc.Quoted(&family, kNameMax) &&
        sc.Long(&size) && sc.Hex(&fontBits)) {
      const uint32_t b = FromFileBits(fontBits);
      if (c.font) xvt_font_destroy(c.font);
      c.font = MappedFont(family, size, b);
      c.styleBits = b;
      SetColour(c.colour, colour);
      return true;
    }
    tooLong |= sc.tooLong;
  }
  // Colour and bits: no font.
  {
    LineScan sc = start;
    if (sc.Quoted(&colour, kColourMax) && sc.Hex(&bits)) {
      if (c.font) xvt_font_destroy(c.font);
      c.font = nullptr;
      c.styleBits = FromFileBits(bits);
      SetColour(c.colour, colour);
      return true;
    }
    tooLong |= sc.tooLong;
  }
  // Colour, family, size and bits.
  {
    LineScan sc = start;
    if (sc.Quoted(&colour, kColourMax) && sc.Quoted(&family, kNameMax) && sc.Long(&size) &&
        sc.Hex(&bits)) {
      const uint32_t b = FromFileBits(bits);
      if (c.font) xvt_font_destroy(c.font);
      c.font = MappedFont(family, size, b);
      c.styleBits = b;
      SetColour(c.colour, colour);
      return true;
    }
    tooLong |= sc.tooLong;
  }
  return !tooLong;  // a line that merely does not scan is skipped quietly
}

// The key is a slice of the line with no terminator, so both length and bytes must match; case
// counts, and Header1 does not match Header10.
bool KeyIs(const char* key, size_t keyLen, const char* name) {
  return std::strlen(name) == keyLen && std::memcmp(key, name, keyLen) == 0;
}

// Applies one keyed line. Returns false when a field was over-long.
bool ReadKeyedLine(StyleSheet* s, const char* key, size_t keyLen, const char* rest, const char* end) {
  LineScan sc{rest, end};
  for (int i = 0; i < kParaStyleCount; ++i)
    if (KeyIs(key, keyLen, kParaStyleKeys[i])) {
      ReadParaLine(s, i, sc);
      return !sc.tooLong;
    }
  for (int i = 0; i < kCharStyleCount; ++i)
    if (KeyIs(key, keyLen, kCharStyleKeys[i])) return ReadCharLine(s, i, sc);
  if (keyLen >= 7 && mystrnicmp(key, "example", 7) == 0) return true;
  if (keyLen == 1 && key[0] >= '1' && key[0] <= '4') {
    const int level = key[0] - '1';
    long number = 0, bullet = 0;
    std::string url;
    // Both numbers are needed before anything is stored; the picture URL may be missing, which
    // clears any earlier one.
    if (!sc.Long(&number) || !sc.Long(&bullet)) return true;
    const bool haveUrl = sc.Word(&url, kNameMax);
    if (sc.tooLong) return false;
    s->listNumberKinds[level] = number >= 0 && number <= 4 ? static_cast<int32_t>(number) : 0;
    s->listLevels[level].bulletKind = bullet >= 0 && bullet <= 3 ? static_cast<int32_t>(bullet) : 0;
    SetString(s->listLevels[level].bulletImageUrl, haveUrl ? url.c_str() : nullptr);
    s->listLevels[level].bulletImage = nullptr;
    return true;
  }
  if (KeyIs(key, keyLen, "Lists")) {
    long v[4];
    for (long& x : v)
      if (!sc.Long(&x)) return true;
    for (int i = 0; i < 4; ++i) s->listSpacing[i] = static_cast<int32_t>(ClampPoints(v[i]));
    return true;
  }
  if (KeyIs(key, keyLen, "HR")) {
    long above = 0, below = 0;
    std::string url;
    if (!sc.Long(&above) || !sc.Long(&below)) return true;
    const bool haveUrl = sc.Word(&url, kNameMax);
    if (sc.tooLong) return false;
    s->hrSpaceAbove = static_cast<int16_t>(ClampPoints(above) > 1000 ? 1000 : ClampPoints(above) < -1000 ? -1000 : ClampPoints(above));
    s->hrSpaceBelow = static_cast<int16_t>(ClampPoints(below) > 1000 ? 1000 : ClampPoints(below) < -1000 ? -1000 : ClampPoints(below));
    SetString(s->hrImageUrl, haveUrl ? url.c_str() : nullptr);
    s->hrImage = nullptr;
    return true;
  }
  return true;
}

// Starts the sheet from the built-in values, appends it at the list's tail and makes it the
// current sheet. The list keeps it from here on; StyleSheetUnload takes it out and frees it.
StyleSheet* NewSheetRecord(const char* path) {
  StyleSheet* s = new StyleSheet;
  CopySheet(s, BuiltinStyleSheet());
  s->path = mystrdup(path ? path : "");
  s->flags = kSheetChanged | kSheetNew;
  StyleSheet* tail = BuiltinStyleSheet();
  while (tail->next) tail = tail->next;
  tail->next = s;
  CurrentStyleSheet = s;
  return s;
}

// A scheme is one or more letters before the first colon; "file" and "internal" do not count as
// network. A slash, digit or dot before the colon makes the name a local path.
bool IsNetworkUrl(const char* path) {
  const char* colon = std::strchr(path, ':');
  if (!colon || colon == path) return false;
  for (const char* p = path; p < colon; ++p)
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
  return !(colon - path == 4 && mystrnicmp(path, "file", 4) == 0) &&
         !(colon - path == 8 && mystrnicmp(path, "internal", 8) == 0);
}

// --- writing --------------------------------------------------------------

void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 512-byte buffer and, when the result does not fit, again into a string with room
// for the terminator: 600 characters need 601 bytes, and resize drops the last. The first
// vsnprintf uses up ap, so the second needs the copy ap2.
void Append(std::string& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char small[512];
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
  } else if (n > 0) {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    big.resize(static_cast<size_t>(n));
    out += big;
  }
  va_end(ap2);
  va_end(ap);
}

std::string FontFamilyOf(XvtFont f) {
  char buf[300] = "";
  xvt_font_get_family(f, buf, sizeof buf);
  return buf;
}

}  // namespace

StyleFontPrefs& StylePrefs() {
  static StyleFontPrefs prefs;
  return prefs;
}

// Fills the sheet on first use, or again after StyleFreeAll has emptied it. DefaultStyleSheet and
// CurrentStyleSheet are set only when null, so a choice made earlier stands. The functions that
// walk the list start from this call, which ensures that it has a head.
StyleSheet* BuiltinStyleSheet() {
  if (!builtinFilled) {
    builtinFilled = true;
    builtin.path = mystrdup("Normal");
    StyleBuiltinDefaults(&builtin);
    builtin.flags &= ~kSheetChanged;
    if (!DefaultStyleSheet) DefaultStyleSheet = &builtin;
    if (!CurrentStyleSheet) CurrentStyleSheet = &builtin;
  }
  return &builtin;
}

void StyleSetHooks(StyleMapFetchHook fetch, StyleSheetGoingHook going) {
  fetchHook = fetch;
  goingHook = going;
}

void StyleSetViewHooks(StyleViewsHook refresh, StyleViewsHook apply) {
  refreshHook = refresh;
  applyHook = apply;
}

void StyleSheetRefreshViews(StyleSheet* sheet) {
  if (!sheet) return;
  if (refreshHook) refreshHook(sheet);
  else DebugLog("style: no page windows to lay out again for %s\n", sheet->path ? sheet->path : "");
}

void StyleSheetApply() {
  if (applyHook) applyHook(CurrentStyleSheet);
  else DebugLog("style: no page windows to lay out again\n");
  if (CurrentStyleSheet) CurrentStyleSheet->flags &= ~kSheetRelayout;
}

// Frees the sheet's contents first, so it can be called on a filled sheet to apply changed
// preferences. Header1 to Header6 have fixed sizes from 24 down to 9; the other paragraph styles
// take the preferred normal or fixed size.
void StyleBuiltinDefaults(StyleSheet* s) {
  FreeSheetContents(s);
  const StyleFontPrefs& pr = StylePrefs();
  const char* n = pr.normalFamily.c_str();
  const char* f = pr.fixedFamily.c_str();
  struct ParaDefault {
    const char* family;
    long size;
    uint32_t bits;
    int32_t spaceBefore, firstIndent, leftIndent, align;
  };
  // One row for each ParaStyleIndex, in that order. Row 7, the block quote, has 12 points above it
  // and both indents at 24.
  const ParaDefault paras[kParaStyleCount] = {
      {n, pr.normalSize, 0, 11, 0, 0, 0},          {n, 24, kStyleBold, 14, 0, 0, 0},
      {n, 18, kStyleBold, 12, 0, 0, 0},            {n, 14, kStyleBold, 10, 0, 0, 0},
      {n, 12, kStyleBold, 9, 0, 0, 0},             {n, 10, kStyleBold, 9, 0, 0, 0},
      {n, 9, kStyleBold, 9, 0, 0, 0},              {n, pr.normalSize, 0, 12, 24, 24, 0},
      {f, pr.fixedSize, 0, 10, 0, 0, 0},           {n, pr.normalSize, 0, 20, 0, 0, 0},
      {f, pr.fixedSize, 0, 12, 0, 0, 0},           {n, pr.normalSize, kStyleItalic, 12, 24, 24, 0},
      {n, pr.normalSize, 0, 0, 0, 0, 0},           {n, pr.normalSize, kStyleBold, 0, 0, 0, 1},
      {n, pr.normalSize, 0, 0, 0, 0, 1},
  };
  for (int i = 0; i < kParaStyleCount; ++i) {
    ParagraphStyle& p = s->paraStyles[i];
    p.font = MakeFont(paras[i].family, paras[i].size, paras[i].bits);
    p.spaceBefore = paras[i].spaceBefore;
    p.firstIndent = paras[i].firstIndent;
    p.leftIndent = paras[i].leftIndent;
    p.align = paras[i].align;
  }
  char red[40], blue[40];
  if (!xvt_res_get_str(299, red, sizeof red)) std::strcpy(red, "red");
  if (!xvt_res_get_str(303, blue, sizeof blue)) std::strcpy(blue, "blue");
  struct CharDefault {
    uint32_t bits;
    bool fixedFont;
    const char* colour;
  };
  // Rows follow kCharStyleKeys. A true second column gives the style a font in the fixed family at
  // the normal size; false leaves the font null.
  const CharDefault chars[kCharStyleCount] = {
      {kStyleBold, false, nullptr},  {kStyleItalic, false, nullptr}, {kStyleUnderline, false, nullptr},
      {0, true, nullptr},            {kStyleItalic, false, nullptr}, {0, true, nullptr},
      {kStyleBold, false, nullptr},  {kStyleItalic, false, nullptr}, {kStyleChangeBars, false, "96 96 96"},
      {0, true, nullptr},            {kStyleStrike, false, nullptr}, {0, true, nullptr},
      {kStyleBold, false, red},      {kStyleSubscript, false, nullptr}, {kStyleSuperscript, false, nullptr},
      {0, true, nullptr},            {kStyleUnderline, false, blue}, {kStyleDashedUnderline, false, "85 26 139"},
      {0, false, "magenta"},
  };
  for (int i = 0; i < kCharStyleCount; ++i) {
    CharacterStyle& c = s->charStyles[i];
    c.styleBits = chars[i].bits;
    c.font = chars[i].fixedFont ? MakeFont(f, pr.normalSize, 0) : nullptr;
    c.colour = chars[i].colour ? mystrdup(chars[i].colour) : nullptr;
  }
  const int32_t bullets[kListLevels] = {0, 2, 1, 3};
  for (int i = 0; i < kListLevels; ++i) {
    s->listNumberKinds[i] = 0;
    s->listLevels[i].bulletKind = bullets[i];
  }
  s->listSpacing[0] = 30;
  s->listSpacing[1] = 30;
  s->listSpacing[2] = 0;
  s->listSpacing[3] = 0;
  s->hrSpaceAbove = 6;
  s->hrSpaceBelow = 9;
}

void StyleInit(const char* path) {
  StyleSheet* b = BuiltinStyleSheet();
  SetString(b->path, "Normal");
  // The sheet may have been filled earlier under other preferences, so it is filled again with
  // those in force now.
  StyleBuiltinDefaults(b);
  DefaultStyleSheet = b;
  CurrentStyleSheet = b;
  if (path && *path) {
    if (StyleSheet* s = StyleSheetRead(path, NULL_WIN, nullptr, nullptr)) DefaultStyleSheet = s;
  }
  b->flags &= ~kSheetChanged;
}

void StyleBuiltinSetFonts() {
  StyleSheet* b = BuiltinStyleSheet();
  const StyleFontPrefs& pr = StylePrefs();
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14})
    xvt_font_set_family(b->paraStyles[i].font, pr.normalFamily.c_str());
  for (int i : {0, 7, 9, 11, 12, 13, 14}) xvt_font_set_size(b->paraStyles[i].font, pr.normalSize);
  for (int i : {8, 10}) {
    xvt_font_set_family(b->paraStyles[i].font, pr.fixedFamily.c_str());
    xvt_font_set_size(b->paraStyles[i].font, pr.fixedSize);
  }
  for (int i : {3, 5, 9, 11, 15})
    if (b->charStyles[i].font) xvt_font_set_family(b->charStyles[i].font, pr.fixedFamily.c_str());
  // StyleSheetApply clears the flag on the current sheet alone, so the built-in one must be
  // current before that call.
  CurrentStyleSheet = b;
  b->flags |= kSheetRelayout;
  StyleSheetApply();
}

StyleSheet* StyleSheetNew(const char* path, XvtWindow) {
  BuiltinStyleSheet();
  return NewSheetRecord(path);
}

bool StyleSheetReadText(StyleSheet* sheet, const char* name, const char* text, size_t len) {
  if (!sheet) return false;
  if (!text) len = 0;
  const char* p = text;
  const char* end = text + len;
  // Gives the next line as [*ls, *le) without its newline. A last line with no newline still
  // counts, and a carriage return stays in the line.
  auto nextLine = [&](const char** ls, const char** le) -> bool {
    if (p >= end) return false;
    *ls = p;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    *le = nl ? nl : end;
    p = nl ? nl + 1 : end;
    return true;
  };
  const char *ls, *le;
  bool isStyle = false;
  if (nextLine(&ls, &le)) {
    const char* e = le;
    if (e > ls && e[-1] == '\r') --e;
    // The first line must be exactly STYLE, with or without a carriage return; nothing in the
    // sheet has been touched when this fails.
    isStyle = e - ls == 5 && std::memcmp(ls, "STYLE", 5) == 0;
  }
  if (!isStyle) {
    PostWithPath(275, "%.60s does not contain a style.", name);
    return false;
  }
  int overLong = 0;
  while (nextLine(&ls, &le)) {
    if (static_cast<size_t>(le - ls) > kLineMax + 1) {  // the "\r" may be the 299th byte
      ++overLong;
      continue;
    }
    // The key ends at the first colon, so later colons, as in a picture URL, belong to the value.
    const char* colon = static_cast<const char*>(std::memchr(ls, ':', static_cast<size_t>(le - ls)));
    if (!colon) continue;
    if (std::memchr(ls, '\0', static_cast<size_t>(le - ls))) {
      ++overLong;  // a NUL inside a line: not a text file
      continue;
    }
    if (!ReadKeyedLine(sheet, ls, static_cast<size_t>(colon - ls), colon + 1, le)) ++overLong;
  }
  if (overLong) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "%.60s: %d style line%s too long and skipped.", name ? name : "",
                  overLong, overLong == 1 ? " was" : "s were");
    xvt_dm_post_warning("%s", msg);
  }
  return true;
}

// A network name returns its sheet without waiting for the text, a new one holding the built-in
// values, and the hook is asked to fetch it. A local file is read whole and checked for the STYLE
// line before a sheet is created, so a failed read leaves no extra sheet on the list.
StyleSheet* StyleSheetRead(const char* path, XvtWindow win, StyleSheet* sheet, const char* referer) {
  if (!path) return nullptr;
  BuiltinStyleSheet();
  if (IsNetworkUrl(path)) {
    if (!sheet) sheet = StyleSheetNew(path, win);
    if (!(sheet->flags & kSheetFetchStarted)) {
      // Set before the hook runs, so reading the same sheet again does not start a second fetch.
      sheet->flags |= kSheetFetchStarted;
      if (!fetchHook || !fetchHook(sheet, path, referer))
        DebugLog("style: no fetcher for %s; the sheet keeps the built-in values\n", path);
    }
    return sheet;
  }
  std::string local = path;
  if (local.compare(0, 7, "file://") == 0) local = local.substr(7);
  FILE* fp = xvt_fsys_open_regular(local.c_str());
  if (!fp) {
    PostWithPath(273, "Cannot open %.100s for reading a style.", path);
    return nullptr;
  }
  std::string text;
  char buf[8192];
  size_t n;
  // Style files are small; a larger one is not a style file.
  bool tooBig = false;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
    if (text.size() + n > (4u << 20)) {
      tooBig = true;
      break;
    }
    text.append(buf, n);
  }
  std::fclose(fp);
  if (tooBig || text.compare(0, 5, "STYLE") != 0 || !(text.size() == 5 || text[5] == '\n' || (text[5] == '\r' && (text.size() == 6 || text[6] == '\n')))) {
    PostWithPath(275, "%.60s does not contain a style.", path);
    return nullptr;
  }
  if (!sheet) sheet = StyleSheetNew(path, win);
  StyleSheetReadText(sheet, path, text.data(), text.size());
  return sheet;
}

// Writes the lines that ReadKeyedLine understands, so a change of format must be made on both
// sides.
std::string StyleSheetWriteText(const StyleSheet* s) {
  std::string out = "STYLE\n";
  for (int i = 0; i < kParaStyleCount; ++i) {
    const ParagraphStyle& p = s->paraStyles[i];
    const std::string fam = p.font ? FontFamilyOf(p.font) : "";
    // The indents come before the space above, unlike in the struct and the defaults table;
    // ReadParaLine scans this order.
    Append(out, "%s: \"%s\" %ld 0x%lx %d %d %d %d ", kParaStyleKeys[i], fam.c_str(),
           p.font ? xvt_font_get_size(p.font) : 0L,
           static_cast<unsigned long>(ToFileBits(p.font ? xvt_font_get_style(p.font) : 0)),
           p.firstIndent, p.leftIndent, p.spaceBefore, p.align);
    Append(out, "\"%s\"\n", p.colour && *p.colour ? p.colour : "-");
  }
  out += "\n";
  for (int i = 0; i < kCharStyleCount; ++i) {
    const CharacterStyle& c = s->charStyles[i];
    Append(out, "%s: ", kCharStyleKeys[i]);
    Append(out, "\"%s\" ", c.colour && *c.colour ? c.colour : "-");
    // With a font the line takes the colour, family, size and bits format, without one just colour
    // and bits; ReadCharLine accepts both.
    if (c.font)
      Append(out, "\"%s\" %ld 0x%lx", FontFamilyOf(c.font).c_str(), xvt_font_get_size(c.font),
             static_cast<unsigned long>(ToFileBits(xvt_font_get_style(c.font))));
    else
      Append(out, "0x%lx", static_cast<unsigned long>(c.styleBits));
    out += "\n";
  }
  out += "\n";
  for (int i = 0; i < kListLevels; ++i) {
    // Levels are numbered from 1, as the reader expects. The URL goes unquoted because the reader
    // takes it as a single run of non-blanks.
    Append(out, "%d: %d %d", i + 1, s->listNumberKinds[i], s->listLevels[i].bulletKind);
    if (s->listLevels[i].bulletImageUrl) Append(out, " %s", s->listLevels[i].bulletImageUrl);
    out += "\n";
  }
  Append(out, "Lists: %d %d %d %d\n", s->listSpacing[0], s->listSpacing[1], s->listSpacing[2],
         s->listSpacing[3]);
  Append(out, "HR: %d %d", s->hrSpaceAbove, s->hrSpaceBelow);
  if (s->hrImageUrl) Append(out, " %s", s->hrImageUrl);
  out += "\n";
  return out;
}

int StyleSheetWriteFile(const char* path, StyleSheet* sheet) {
  if (!path || !sheet) return 0;
  const std::string text = StyleSheetWriteText(sheet);
  // Written beside the target and renamed over it, so a failed write never
  // leaves half a file in place of a good one.
  if (!xvt_fsys_write_file_atomic(path, text.data(), text.size())) {
    xvt_dm_post_error("Cannot write the style %.100s.", path);
    return 0;
  }
  // Cleared only after the file is in place, so a sheet that failed to save keeps its changed
  // flag.
  sheet->flags &= ~kSheetChanged;
  return 1;
}

// Resolves the URL against the bases first, because the result is compared with the path stored in
// each sheet. The built-in sheet is tried first, and the first match wins.
StyleSheet* StyleSheetFind(const char* styleUrl, const char* base, const char* secondBase) {
  if (!styleUrl) return nullptr;
  char resolved[800], frag[40];
  UrlResolve(styleUrl, base, secondBase, resolved, frag, sizeof resolved, sizeof frag);
  for (StyleSheet* s = BuiltinStyleSheet(); s; s = s->next)
    if (s->path && url_compare(s->path, resolved) == 0) return s;
  return nullptr;
}

// Resolves again because StyleSheetFind does not hand back the full name. The new sheet is stored
// under that name, so a later call for the same URL can find it instead of reading it twice.
StyleSheet* StyleSheetGet(const char* styleUrl, const char* base, const char* secondBase) {
  if (StyleSheet* s = StyleSheetFind(styleUrl, base, secondBase)) return s;
  if (!styleUrl) return nullptr;
  char resolved[800], frag[40];
  UrlResolve(styleUrl, base, secondBase, resolved, frag, sizeof resolved, sizeof frag);
  return StyleSheetRead(resolved, NULL_WIN, nullptr, base);
}

// The order matters. The default and current pointers move first, so the replacement passed to the
// hook is not the sheet that is going. The sheet then leaves the list, and the hook runs while its
// contents can still be read, before anything is freed. The built-in sheet and sheets not on the
// list are not freed.
void StyleSheetUnload(StyleSheet* sheet) {
  StyleSheet* b = BuiltinStyleSheet();
  if (!sheet || sheet == b) return;
  if (DefaultStyleSheet == sheet) DefaultStyleSheet = b;
  if (CurrentStyleSheet == sheet) CurrentStyleSheet = DefaultStyleSheet;
  StyleSheet* prev = b;
  while (prev->next && prev->next != sheet) prev = prev->next;
  if (prev->next != sheet) return;  // not ours
  prev->next = sheet->next;
  if (goingHook) goingHook(sheet, DefaultStyleSheet);
  FreeSheetContents(sheet);
  myfree(sheet->path);
  delete sheet;
}

void StyleSheetUnloadPath(const char* path) {
  if (!path) return;
  for (StyleSheet* s = BuiltinStyleSheet()->next; s; s = s->next)
    if (s->path && std::strcmp(s->path, path) == 0) {
      // The loop must end here, since s is freed and its next link can no longer be read.
      StyleSheetUnload(s);
      return;
    }
}

bool StyleSheetUsesImage(const StyleSheet* sheet, const ImageCacheEntry* entry) {
  if (!sheet || !entry) return false;
  if (sheet->hrImage == entry) return true;
  for (const ListLevelStyle& l : sheet->listLevels)
    if (l.bulletImage == entry) return true;
  return false;
}

// Unloading takes out the sheet after the head until none is left. The built-in sheet is emptied
// rather than deleted, and clearing builtinFilled lets a later BuiltinStyleSheet call fill it
// afresh.
void StyleFreeAll() {
  StyleSheet* b = BuiltinStyleSheet();
  while (b->next) StyleSheetUnload(b->next);
  FreeSheetContents(b);
  myfree(b->path);
  b->path = nullptr;
  builtinFilled = false;
  DefaultStyleSheet = nullptr;
  CurrentStyleSheet = nullptr;
  FontFaceCacheFree();
}

void StyleSetPictureHooks(StyleSaveAsLocalNameHook name, StyleCopyUrlHook copy) {
  localNameHook = name;
  copyUrlHook = copy;
}

bool StyleLocalNameIsSafe(const char* name) {
  if (!name || !*name || name[0] == '/') return false;
  // The walk below splits at '/' only, so these other spellings of a separator are refused
  // outright.
  if (std::strchr(name, '\\') || mystristr(name, "%2f") || mystristr(name, "%5c")) return false;
  // No ".." component anywhere.
  for (const char* p = name; *p;) {
    // Compares whole components: "a/../b" is refused at its second one, while "a..b" is four
    // characters long and passes.
    const char* slash = std::strchr(p, '/');
    const size_t len = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
    if (len == 2 && p[0] == '.' && p[1] == '.') return false;
    if (!slash) break;
    p = slash + 1;
  }
  return true;
}

int StyleSheetWrite(const char* destPath, StyleSheet* sheet, bool copyPictures, void* context) {
  if (!destPath || !sheet) return 0;
  if (copyPictures) {
    // Points at the five URL fields themselves, four bullets and the rule, so the loop can replace
    // each with its local name.
    char** slots[kListLevels + 1];
    for (int i = 0; i < kListLevels; ++i) slots[i] = &sheet->listLevels[i].bulletImageUrl;
    slots[kListLevels] = &sheet->hrImageUrl;
    for (char** slot : slots) {
      if (!*slot) continue;
      // Tested only once a picture turns up, so a sheet without pictures can be written with no
      // hooks set.
      if (!localNameHook || !copyUrlHook) return 0;
      char* local = localNameHook(*slot, destPath, context);
      if (!local) continue;  // skip this picture
      if (!StyleLocalNameIsSafe(local)) {
        xvt_dm_post_error("The picture name %.100s would leave the style's folder.", local);
        myfree(local);
        return 0;
      }
      char from[800], frag[40];
      // The source is relative to where the sheet came from and the target to where it is going.
      UrlResolve(*slot, sheet->path, nullptr, from, frag, sizeof from, sizeof frag);
      char to[800];
      UrlResolve(local, destPath, nullptr, to, frag, sizeof to, sizeof frag);
      const int r = copyUrlHook(from, to, context);
      if (r < 1) {
        myfree(local);
        return r;
      }
      // The sheet takes over local, so it is not freed here, and the text written below names the
      // copied picture.
      myfree(*slot);
      *slot = local;
    }
  }
  return StyleSheetWriteFile(destPath, sheet);
}
