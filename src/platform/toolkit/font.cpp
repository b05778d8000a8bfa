// Font records, family mapping and the per-face advance tables that make
// every width an integer sum of per-byte advances, identical on every
// drawable. Faces come from the font files through QRawFont; vertical
// metrics are read from the files' own tables.
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_set>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/draw_internal.h"

namespace {

constexpr const char* kTestFamily = "XvtTest";

// The families the layer maps to, in the sorted order they are reported.
constexpr const char* kShipped[] = {
    "DejaVu Sans",     "DejaVu Sans Mono", "DejaVu Serif",
    "Liberation Mono", "Liberation Sans",  "Liberation Serif",
};

struct Alias {
  const char* name;
  const char* family;
  bool metricTwin;  // the family has the same advances as the named one
};
constexpr Alias kAliases[] = {
    {"times new roman", "Liberation Serif", true}, {"times", "Liberation Serif", true},
    {"arial", "Liberation Sans", true},            {"helvetica", "Liberation Sans", true},
    {"courier new", "Liberation Mono", true},      {"courier", "Liberation Mono", true},
    {"ms sans serif", "DejaVu Sans", false},       {"system", "DejaVu Sans", false},
};
constexpr const char* kFallbackFamily = "Liberation Serif";

bool overrideToTest = false;

std::unordered_set<const XvtFontRec*>& LiveFonts() {
  static std::unordered_set<const XvtFontRec*> live;
  return live;
}

// ASCII-case-insensitive equality after trimming blanks from `a`.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0, j = a.size();
  while (i < j && (a[i] == ' ' || a[i] == '\t')) ++i;
  while (j > i && (a[j - 1] == ' ' || a[j - 1] == '\t')) --j;
  const size_t n = std::strlen(b);
  if (j - i != n) return false;
  for (size_t k = 0; k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(a[i + k]), d = static_cast<unsigned char>(b[k]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (d >= 'A' && d <= 'Z') d = static_cast<unsigned char>(d + 32);
    if (c != d) return false;
  }
  return true;
}

int ClampPoints(long points) { return static_cast<int>(std::clamp<long>(points, 1, 1000)); }
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

// The hand-checkable face (see xvt_font.h).
void FillTestFace(FontFace& f, int points) {
  f.test = true;
  f.family = QString::fromLatin1(kTestFamily);
  f.points = points;
  f.ppem = PointsToPixels(points);
  f.ascent = points * 5 / 6;
  f.descent = points / 4;
  f.leading = points / 6;
  for (int b = 0; b < 256; ++b) f.advance[b] = points * 2 / 3;
  f.advance[0x20] = points / 3;
}

uint16_t ReadU16(const QByteArray& t, int at) {
  if (at < 0 || at + 2 > t.size()) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(t[at]) << 8) | static_cast<uint8_t>(t[at + 1]));
}
int16_t ReadS16(const QByteArray& t, int at) { return static_cast<int16_t>(ReadU16(t, at)); }

// Ascent, descent and external leading from the font's tables, as the
// classic desktop computes them: the "win" ascent and descent, and the part
// of the line gap that they do not already cover.
void FillVerticalMetrics(FontFace& f) {
  const QByteArray head = f.raw.fontTable("head");
  const QByteArray hhea = f.raw.fontTable("hhea");
  const QByteArray os2 = f.raw.fontTable("OS/2");
  const int64_t upem = ReadU16(head, 18);
  if (upem > 0 && os2.size() >= 78 && hhea.size() >= 10) {
    const int64_t winAscent = ReadU16(os2, 74), winDescent = ReadU16(os2, 76);
    const int64_t hAscent = ReadS16(hhea, 4), hDescent = ReadS16(hhea, 6), lineGap = ReadS16(hhea, 8);
    const int64_t leading =
        std::max<int64_t>(0, lineGap - ((winAscent + winDescent) - (hAscent - hDescent)));
    f.ascent = static_cast<int>((winAscent * f.ppem + upem - 1) / upem);
    f.descent = static_cast<int>((winDescent * f.ppem + upem - 1) / upem);
    f.leading = static_cast<int>((leading * f.ppem + upem / 2) / upem);
    return;
  }
  f.ascent = static_cast<int>(std::ceil(f.raw.ascent()));
  f.descent = static_cast<int>(std::ceil(f.raw.descent()));
  f.leading = static_cast<int>(std::lround(f.raw.leading()));
}

// The advances of `glyphs` as the loaded glyphs report them in design
// metrics (rounded to whole pixels). Loading every glyph reads most of the
// font file.
void LoadedAdvances(const QRawFont& raw, const QList<quint32>& glyphs, int advance[256]) {
  const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  for (int b = 0; b < 256; ++b)
    advance[b] = b < adv.size() ? static_cast<int>(std::lround(std::max(0.0, adv[b].x()))) : 0;
}

// The same advances from the horizontal metrics table alone, computed as the
// font engine scales them: the 16.16 scale rounded from ppem * 64 / upem,
// the advance scaled to 16.16 pixels and cut to 26.6. False (nothing
// written) where the tables do not allow it or the engine may make the face
// bolder or slanted than its file, which changes the metrics it reports.
bool TableAdvances(const QRawFont& raw, int ppem, bool bold, bool italic, const QList<quint32>& glyphs,
                   int advance[256]) {
  const QByteArray head = raw.fontTable("head");
  const QByteArray hhea = raw.fontTable("hhea");
  const QByteArray os2 = raw.fontTable("OS/2");
  const int64_t upem = ReadU16(head, 18);
  const int metrics = ReadU16(hhea, 34);
  if (upem < 16 || metrics == 0 || head.size() < 54 || ppem <= 0) return false;
  const uint16_t macStyle = ReadU16(head, 44), selection = os2.size() >= 64 ? ReadU16(os2, 62) : 0;
  const bool faceBold = (macStyle & 1) || (selection & 0x20), faceItalic = (macStyle & 2) || (selection & 1);
  if ((bold && !faceBold) || (italic && !faceItalic)) return false;
  const QByteArray hmtx = raw.fontTable("hmtx");
  if (hmtx.size() < metrics * 4) return false;
  const int64_t scale = ((static_cast<int64_t>(ppem) << 22) + upem / 2) / upem;
  for (int b = 0; b < 256; ++b) {
    const int64_t units = ReadU16(hmtx, 4 * std::min<int>(static_cast<int>(glyphs[b]), metrics - 1));
    const int64_t linear = (units * scale + 32) / 64;  // 16.16 pixels
    const int64_t fixed = linear >> 10;                  // 26.6
    advance[b] = static_cast<int>((fixed + 32) >> 6);    // nearest pixel, halves up
  }
  return true;
}

void FillRealFace(FontFace& f, const QString& family, int points, bool bold, bool italic) {
  f.points = points;
  f.ppem = PointsToPixels(points);
  QFont qf;
  qf.setFamilies({family});
  qf.setPixelSize(f.ppem);
  qf.setBold(bold);
  qf.setItalic(italic);
  qf.setKerning(false);
  qf.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoFontMerging | QFont::PreferOutline));
  qf.setHintingPreference(QFont::PreferVerticalHinting);
  f.raw = QRawFont::fromFont(qf);
  f.family = f.raw.isValid() ? f.raw.familyName() : family;
  if (f.raw.isValid() && f.raw.familyName() != family) {
    static bool told = false;
    if (!told)
      std::fprintf(stderr, "fonts: family \"%s\" is not installed (got \"%s\"); run scripts/setup\n",
                   family.toUtf8().constData(), f.raw.familyName().toUtf8().constData());
    told = true;
  }
  if (!f.raw.isValid()) {
    // No face at all: measure with the test figures rather than fail.
    FillTestFace(f, points);
    f.family = family;
    return;
  }
  QString all;
  all.resize(256);
  for (int b = 0; b < 256; ++b) all[b] = QChar(cp1252::ToUnicode(static_cast<unsigned char>(b)));
  const QList<quint32> glyphs = f.raw.glyphIndexesForString(all);
  QList<quint32> g(256, 0);
  for (int b = 0; b < 256 && b < glyphs.size(); ++b) g[b] = glyphs[b];
  for (int b = 0; b < 256; ++b) f.glyph[b] = g[b];
  if (!TableAdvances(f.raw, f.ppem, bold, italic, g, f.advance)) LoadedAdvances(f.raw, g, f.advance);
  FillVerticalMetrics(f);
}

using FaceKey = std::tuple<QString, int, bool, bool>;

}  // namespace

QString FontMapFamily(const std::string& requested) {
  if (SameName(requested, kTestFamily)) return QString::fromLatin1(kTestFamily);
  for (const char* f : kShipped)
    if (SameName(requested, f)) return QString::fromLatin1(f);
  for (const Alias& a : kAliases)
    if (SameName(requested, a.name)) return QString::fromLatin1(a.family);
  return QString::fromLatin1(kFallbackFamily);
}

const FontFace& FontFaceFor(const XvtFontRec& font) {
  // Kept for the run and never destroyed: the faces hold font engines that
  // must not be released after the application object is gone.
  static auto& cache = *new std::map<FaceKey, std::unique_ptr<FontFace>>;
  const int points = ClampPoints(font.size);
  // Text is measured run by run in a handful of fonts: the last few answers
  // skip the family mapping and the map lookup.
  struct Recent {
    std::string family;
    int points = 0;
    uint32_t style = 0;
    bool test = false;
    const FontFace* face = nullptr;
  };
  static Recent recent[4];
  static int nextRecent = 0;
  const uint32_t styleBits = font.style & (XVT_FS_BOLD | XVT_FS_ITALIC);
  const bool haveApp = QGuiApplication::instance() != nullptr;
  if (haveApp) {
    for (const Recent& r : recent)
      if (r.face && r.points == points && r.style == styleBits && r.test == overrideToTest && r.family == font.family)
        return *r.face;
  }
  auto remember = [&](const FontFace& face) -> const FontFace& {
    if (haveApp) {
      Recent& r = recent[nextRecent];
      nextRecent = (nextRecent + 1) % 4;
      r = Recent{font.family, points, styleBits, overrideToTest, &face};
    }
    return face;
  };
  QString family = overrideToTest ? QString::fromLatin1(kTestFamily) : FontMapFamily(font.family);
  const bool test = family == QLatin1String(kTestFamily);
  const bool bold = !test && (font.style & XVT_FS_BOLD);
  const bool italic = !test && (font.style & XVT_FS_ITALIC);
  if (!test && !QGuiApplication::instance()) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "fonts: no application object; measuring with the test face\n");
    told = true;
    family = QString::fromLatin1(kTestFamily);
  }
  FaceKey key{family, points, bold, italic};
  auto it = cache.find(key);
  if (it != cache.end()) return remember(*it->second);
  auto face = std::make_unique<FontFace>();
  if (family == QLatin1String(kTestFamily))
    FillTestFace(*face, points);
  else
    FillRealFace(*face, family, points, bold, italic);
  return remember(*cache.emplace(key, std::move(face)).first->second);
}

int FaceTextWidth(const FontFace& face, const char* text, long len) {
  if (!text) return 0;
  if (len < 0) len = static_cast<long>(std::strlen(text));
  int64_t w = 0;
  for (long i = 0; i < len; ++i) w += face.advance[static_cast<unsigned char>(text[i])];
  return static_cast<int>(std::min<int64_t>(w, INT_MAX));
}

bool FontIsLive(const XvtFontRec* f) { return f && LiveFonts().count(f) != 0; }

// ---- font records -------------------------------------------------------------

XvtFont xvt_font_create() {
  auto* f = new XvtFontRec;
  LiveFonts().insert(f);
  return f;
}

void xvt_font_destroy(XvtFont font) {
  if (!FontIsLive(font)) return;
  LiveFonts().erase(font);
  delete font;
}

void xvt_font_copy(XvtFont dst, XvtFont src, unsigned long mask) {
  if (!FontIsLive(dst) || !FontIsLive(src) || dst == src) return;
  if (mask & XVT_FA_FAMILY) dst->family = src->family;
  if (mask & XVT_FA_SIZE) dst->size = src->size;
  if (mask & XVT_FA_STYLE) dst->style = src->style;
  dst->mapped = src->mapped && (mask & XVT_FA_ALL) == XVT_FA_ALL;
}

namespace {
bool CopyOut(const std::string& s, char* buf, long max) {
  if (!buf || max <= 0) return false;
  const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(max - 1));
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return true;
}
}  // namespace

void xvt_font_set_family(XvtFont font, const char* family) {
  if (!FontIsLive(font)) return;
  font->family = family ? family : "";
  font->mapped = false;
}

bool xvt_font_get_family(XvtFont font, char* buf, long max) {
  if (!FontIsLive(font)) return false;
  return CopyOut(font->family, buf, max);
}

bool xvt_font_get_family_mapped(XvtFont font, char* buf, long max) {
  if (!FontIsLive(font)) return false;
  // The override changes what draws, not the names the program sees.
  const QString fam = overrideToTest ? FontMapFamily(font->family) : FontFaceFor(*font).family;
  // A Windows or generic name drawn by its metric-compatible stand-in is
  // reported as asked, so callers that test "mapped contains requested"
  // keep the name instead of renaming it to the stand-in.
  for (const Alias& a : kAliases)
    if (a.metricTwin && SameName(font->family, a.name) && fam == QLatin1String(a.family))
      return CopyOut(font->family, buf, max);
  return CopyOut(cp1252::FromQString(fam), buf, max);
}

void xvt_font_set_size(XvtFont font, long points) {
  if (FontIsLive(font)) font->size = points;
}

long xvt_font_get_size(XvtFont font) { return FontIsLive(font) ? font->size : 0; }

void xvt_font_set_style(XvtFont font, uint32_t style) {
  if (FontIsLive(font)) font->style = style;
}

uint32_t xvt_font_get_style(XvtFont font) { return FontIsLive(font) ? font->style : 0; }

bool xvt_font_map(XvtFont font, XvtWindow) {
  if (!FontIsLive(font)) return false;
  FontFaceFor(*font);
  font->mapped = true;
  return true;
}

bool xvt_font_is_mapped(XvtFont font) { return FontIsLive(font) && font->mapped; }

long xvt_fmap_get_families(XvtWindow, const char** families, long max) {
  static std::vector<const char*> present;
  static bool built = false;
  if (!built && QGuiApplication::instance()) {
    const QStringList installed = QFontDatabase::families();
    for (const char* f : kShipped)
      if (installed.contains(QString::fromLatin1(f))) present.push_back(f);
    built = true;
  }
  long n = 0;
  for (const char* f : present) {
    if (n >= max || !families) break;
    families[n++] = f;
  }
  return n;
}

void xvt_font_get_metrics(XvtFont font, int* leading, int* ascent, int* descent) {
  int l = 0, a = 0, d = 0;
  if (FontIsLive(font)) {
    const FontFace& f = FontFaceFor(*font);
    l = f.leading;
    a = f.ascent;
    d = f.descent;
  }
  if (leading) *leading = l;
  if (ascent) *ascent = a;
  if (descent) *descent = d;
}

int xvt_font_get_text_width(XvtFont font, const char* text, int len) {
  if (!FontIsLive(font)) return 0;
  return FaceTextWidth(FontFaceFor(*font), text, len);
}

// ---- the font of a drawable -----------------------------------------------------

void xvt_dwin_set_font(XvtWindow win, XvtFont font) {
  XvtSurface* s = DrawState(win);
  if (s && FontIsLive(font)) s->state->font = *font;
}

XvtFont xvt_dwin_get_font(XvtWindow win) {
  XvtFont f = xvt_font_create();
  if (XvtSurface* s = DrawState(win)) *f = s->state->font;
  return f;
}

void xvt_dwin_set_font_style(XvtWindow win, uint32_t style) {
  if (XvtSurface* s = DrawState(win)) s->state->font.style = style;
}

uint32_t xvt_dwin_get_font_style(XvtWindow win) {
  XvtSurface* s = DrawState(win);
  return s ? s->state->font.style : 0;
}

void xvt_dwin_set_font_size(XvtWindow win, long points) {
  if (XvtSurface* s = DrawState(win)) s->state->font.size = points;
}

long xvt_dwin_get_font_size(XvtWindow win) {
  XvtSurface* s = DrawState(win);
  return s ? s->state->font.size : 0;
}

void xvt_dwin_get_font_metrics(XvtWindow win, int* leading, int* ascent, int* descent) {
  int l = 0, a = 0, d = 0;
  if (XvtSurface* s = DrawState(win)) {
    const FontFace& f = FontFaceFor(s->state->font);
    l = f.leading;
    a = f.ascent;
    d = f.descent;
  }
  if (leading) *leading = l;
  if (ascent) *ascent = a;
  if (descent) *descent = d;
}

int xvt_dwin_get_text_width(XvtWindow win, const char* text, int len) {
  XvtSurface* s = DrawState(win);
  if (!s) return 0;
  return FaceTextWidth(FontFaceFor(s->state->font), text, len);
}

bool xvtk_font_loaded_advances(XvtFont font, int advance[256]) {
  if (!FontIsLive(font) || !advance) return false;
  const FontFace& f = FontFaceFor(*font);
  if (f.test || !f.raw.isValid()) return false;
  QList<quint32> g(256, 0);
  for (int b = 0; b < 256; ++b) g[b] = f.glyph[b];
  LoadedAdvances(f.raw, g, advance);
  return true;
}

void xvtk_font_set_test_override(bool on) { overrideToTest = on; }
bool xvtk_font_get_test_override() { return overrideToTest; }
