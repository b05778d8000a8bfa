// Fonts: family mapping, the family list, attributes, metrics and widths,
// identical on every drawable, and the hand-checkable test font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_test_util.h"

using namespace drawtest;

namespace {

// Every family and size a style file or a FONT tag can name.
const char* const kFamilies[] = {"times", "helvetica", "courier", "Times New Roman", "Arial", "Courier New"};
// Point sizes. The nested loops below run each of the six families through all twelve sizes and
// the four mixes of bold and italic in kStyles, 288 fonts in all.
const int kLadder[] = {6, 7, 8, 9, 10, 12, 14, 18, 20, 24, 28, 36};
const uint32_t kStyles[] = {0, XVT_FS_BOLD, XVT_FS_ITALIC, XVT_FS_BOLD | XVT_FS_ITALIC};

// Uses EXPECT and not ASSERT because a fatal assertion can stand only in a function returning
// void.
std::string Mapped(XvtFont f) {
  char buf[200];
  EXPECT_TRUE(xvt_font_get_family_mapped(f, buf, sizeof buf));
  return buf;
}

// A sample of period text with Windows-1252 specials.
const std::string kSample =
    "The \"quick\" brown fox jumps over 13 lazy dogs; fjord AVAWAY Te Yo ff fi fl 1/2 "
    "\x80 \x85 \x91quoted\x92 \x93\x94 \x96 \x97 \x99 caf\xE9 na\xEFve \xC5ngstr\xF6m \xDF\xFF";

// The toolkit application is brought up before each test, ahead of the first font call.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { xvt_test_app(); }
};

TEST_F(FontTest, ShippedFamiliesAreInstalledAndListed) {
  const char* names[64];
  const long n = xvt_fmap_get_families(NULL_WIN, names, 64);
  std::vector<std::string> got(names, names + n);
  const std::vector<std::string> want = {"DejaVu Sans",     "DejaVu Sans Mono", "DejaVu Serif",
                                         "Liberation Mono", "Liberation Sans",  "Liberation Serif"};
  // Compares the whole list, so the order of the names counts and an additional family fails the
  // test too.
  ASSERT_EQ(got, want) << "the fonts of scripts/setup (fonts-liberation2, fonts-dejavu) are missing";
  // The last argument limits how many names are written and counted: 2 of the six here, and none
  // for 0.
  EXPECT_EQ(xvt_fmap_get_families(NULL_WIN, names, 2), 2);
  EXPECT_EQ(xvt_fmap_get_families(NULL_WIN, names, 0), 0);
}

TEST_F(FontTest, FamiliesMapDeterministically) {
  struct Case {
    const char* requested;
    const char* mapped;
  };
  // Three outcomes show in this table. A name with a metric twin comes back exactly as asked, case
  // and blanks included. A name of an installed family comes back in its proper spelling, so
  // "dejavu serif" gives "DejaVu Serif". Others get a substitute, as "Zapf Chancery" gets
  // Liberation Serif.
  const Case cases[] = {
      // Names whose stand-in has the same metrics are reported as asked.
      {"Times New Roman", "Times New Roman"},  {"times", "times"},
      {"Times", "Times"},                      {" TIMES ", " TIMES "},
      {"Arial", "Arial"},                      {"helvetica", "helvetica"},
      {"Helvetica", "Helvetica"},              {"Courier New", "Courier New"},
      {"courier", "courier"},                  {"Courier", "Courier"},
      {"MS Sans Serif", "DejaVu Sans"},        {"system", "DejaVu Sans"},
      {"Liberation Sans", "Liberation Sans"},  {"dejavu serif", "DejaVu Serif"},
      {"DejaVu Sans Mono", "DejaVu Sans Mono"}, {"Zapf Chancery", "Liberation Serif"},
      {"", "Liberation Serif"},                {"XvtTest", "XvtTest"},
  };
  for (const Case& c : cases)
    for (uint32_t style : kStyles) {
      // The style must have no influence on the family chosen, so each name is tried in all four.
      XvtFont f = MakeFont(c.requested, 12, style);
      EXPECT_TRUE(xvt_font_map(f, NULL_WIN));
      EXPECT_TRUE(xvt_font_is_mapped(f));
      EXPECT_EQ(Mapped(f), c.mapped) << "\"" << c.requested << "\" style " << style;
      char req[200];
      ASSERT_TRUE(xvt_font_get_family(f, req, sizeof req));
      EXPECT_STREQ(req, c.requested);  // the requested family stays as given
      xvt_font_destroy(f);
    }
}

TEST_F(FontTest, BoldAndItalicChangeGlyphsOtherBitsDoNot) {
  for (const char* family : {"Times New Roman", "Arial"}) {
    XvtFont plain = MakeFont(family, 12, 0);
    XvtFont bold = MakeFont(family, 12, XVT_FS_BOLD);
    XvtFont italic = MakeFont(family, 12, XVT_FS_ITALIC);
    // Bold plus four bits that are neither bold nor italic; the text must come out exactly as wide
    // as in plain bold.
    XvtFont marked = MakeFont(family, 12, XVT_FS_BOLD | 0x8000 | 0x10000 | 0x40000 | 0x100000);
    const int n = static_cast<int>(kSample.size());
    const int wp = xvt_font_get_text_width(plain, kSample.data(), n);
    EXPECT_NE(wp, xvt_font_get_text_width(bold, kSample.data(), n)) << family;
    if (std::string(family) == "Times New Roman") {  // the sans italic keeps the upright advances
      EXPECT_NE(wp, xvt_font_get_text_width(italic, kSample.data(), n)) << family;
    }
    EXPECT_EQ(xvt_font_get_text_width(marked, kSample.data(), n),
              xvt_font_get_text_width(bold, kSample.data(), n)) << family;
    for (XvtFont f : {plain, bold, italic, marked}) xvt_font_destroy(f);
  }
}

// Widths come from each face's metrics table without loading its glyphs;
// they must be what the loaded glyphs report, for every family the layer
// maps to (each of the six shipped ones, in all four styles) at every size
// a page is likely to ask for and a few far beyond.
TEST_F(FontTest, TableWidthsAreTheLoadedGlyphs) {
  const char* const families[] = {"Liberation Serif", "Liberation Sans", "Liberation Mono",
                                  "DejaVu Serif",     "DejaVu Sans",     "DejaVu Sans Mono"};
  std::vector<int> sizes;
  // Sizes 1 to 40 and nine larger ones make 49. With six families and four styles that is 1176
  // fonts of 256 bytes each, about 301,000 comparisons.
  for (int s = 1; s <= 40; ++s) sizes.push_back(s);
  for (int s : {48, 54, 60, 72, 96, 100, 144, 300, 1000}) sizes.push_back(s);
  for (const char* family : families)
    for (uint32_t style : kStyles)
      for (int size : sizes) {
        XvtFont f = MakeFont(family, size, style);
        int loaded[256];
        ASSERT_TRUE(xvtk_font_loaded_advances(f, loaded));
        for (int b = 0; b < 256; ++b) {
          const char c = static_cast<char>(b);
          // ASSERT stops at the first wrong width; EXPECT would go on and could print thousands of
          // failures for one bad table.
          ASSERT_EQ(xvt_font_get_text_width(f, &c, 1), loaded[b])
              << family << " " << size << " style " << style << " byte " << b;
        }
        xvt_font_destroy(f);
      }
  XvtFont test = MakeFont("XvtTest", 12);
  int loaded[256];
  // The built-in test font has no loaded glyphs to compare with, which the call reports by
  // returning false.
  EXPECT_FALSE(xvtk_font_loaded_advances(test, loaded));
  xvt_font_destroy(test);
}

// A text must be exactly as wide as its bytes measured one by one, wherever it is cut. Code that
// splits a line into runs can then add up the parts without drifting from the whole.
TEST_F(FontTest, WidthsAreAdditiveForEveryFamilySizeAndStyle) {
  Drawable w = Make(Kind::Window, 40, 20);
  std::string all;
  // Starts at 1, so this text holds the 255 bytes other than NUL.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string texts[] = {kSample, all};
  for (const char* family : kFamilies)
    for (int size : kLadder)
      for (uint32_t style : kStyles) {
        SCOPED_TRACE(testing::Message() << family << " " << size << " style " << style);
        SetFont(w, family, size, style);
        int adv[256];
        for (int b = 0; b < 256; ++b) {
          const char c = static_cast<char>(b);
          adv[b] = xvt_dwin_get_text_width(w, &c, 1);
          ASSERT_GE(adv[b], 0);
        }
        EXPECT_GT(adv['m'], 0);
        for (const std::string& t : texts) {
          const int n = static_cast<int>(t.size());
          int sum = 0;
          // Reading the characters as unsigned matters: where char is signed, a byte such as 0xE9
          // would be a negative index into adv.
          for (unsigned char c : t) sum += adv[c];
          ASSERT_EQ(xvt_dwin_get_text_width(w, t.data(), n), sum);
          // Cutting at each seventh byte, beginning with 0, also covers an empty first part.
          for (int cut = 0; cut <= n; cut += 7)
            ASSERT_EQ(xvt_dwin_get_text_width(w, t.data(), cut) +
                          xvt_dwin_get_text_width(w, t.data() + cut, n - cut),
                      sum)
                << "cut at " << cut;
        }
        // A length of -1 measures up to the terminating NUL.
        EXPECT_EQ(xvt_dwin_get_text_width(w, "fi", -1), adv['f'] + adv['i']);  // no ligature
        EXPECT_EQ(xvt_dwin_get_text_width(w, "AV", 2), adv['A'] + adv['V']);   // no kerning
        EXPECT_EQ(xvt_dwin_get_text_width(w, "", -1), 0);
        EXPECT_EQ(xvt_dwin_get_text_width(w, "abc", 0), 0);
        // A null text counts as empty even though the length says 3.
        EXPECT_EQ(xvt_dwin_get_text_width(w, nullptr, 3), 0);
      }
}

// The font object itself gives the reference figures, and each kind of drawable must repeat them
// once the font is set on it. A layout measured on one can then be drawn on another.
TEST_F(FontTest, MetricsAndWidthsAgreeOnWindowPixmapAndMeasuringWindow) {
  Drawable win = Make(Kind::Window, 40, 20);
  Drawable pm = Make(Kind::Pixmap, 40, 20);
  Drawable junk = Make(Kind::Measure);
  ASSERT_TRUE(win.get() && pm.get() && junk.get());
  const int n = static_cast<int>(kSample.size());
  for (const char* family : kFamilies)
    for (int size : kLadder)
      for (uint32_t style : kStyles) {
        SCOPED_TRACE(testing::Message() << family << " " << size << " style " << style);
        XvtFont f = MakeFont(family, size, style);
        int fl, fa, fd;
        xvt_font_get_metrics(f, &fl, &fa, &fd);
        const int fw = xvt_font_get_text_width(f, kSample.data(), n);
        for (XvtWindow d : {win.get(), pm.get(), junk.get()}) {
          xvt_dwin_set_font(d, f);
          // -1 is no valid figure, so an output left unwritten fails the comparison.
          int l = -1, a = -1, de = -1;
          xvt_dwin_get_font_metrics(d, &l, &a, &de);
          EXPECT_EQ(l, fl);
          EXPECT_EQ(a, fa);
          EXPECT_EQ(de, fd);
          EXPECT_EQ(xvt_dwin_get_text_width(d, kSample.data(), n), fw);
        }
        // Pixel sizes at 96 dpi: the line is a little taller than the em.
        const int em = (size * 96 + 36) / 72;
        // For 12 points em is (1152 + 36) / 72 = 16, so ascent plus descent must lie between 16
        // and 16 * 3 / 2 + 1 = 25. Times New Roman has 15 + 4 = 19.
        EXPECT_GE(fa + fd, em);
        EXPECT_LE(fa + fd, em * 3 / 2 + 1);
        EXPECT_GE(fl, 0);
        xvt_font_destroy(f);
      }
}

TEST_F(FontTest, TwelvePointMetricsComeFromTheFontFiles) {
  // Figures of the shipped faces at 16 pixels: the "win" ascent and descent
  // rounded up, and the external leading of the line gap.
  struct Case {
    const char* family;
    int leading, ascent, descent;
  };
  // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels. Ascent and descent add up to 19 for each of
  // the three faces, though Courier New divides them differently.
  const Case cases[] = {{"Times New Roman", 1, 15, 4}, {"Arial", 1, 15, 4}, {"Courier New", 0, 14, 5}};
  for (const Case& c : cases) {
    XvtFont f = MakeFont(c.family, 12);
    int l, a, d;
    xvt_font_get_metrics(f, &l, &a, &d);
    EXPECT_EQ(l, c.leading) << c.family;
    EXPECT_EQ(a, c.ascent) << c.family;
    EXPECT_EQ(d, c.descent) << c.family;
    xvt_font_destroy(f);
  }
}

TEST_F(FontTest, AttributesRoundTripOnFontsAndDrawables) {
  XvtFont f = xvt_font_create();
  char buf[64];
  ASSERT_TRUE(xvt_font_get_family(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "system");
  EXPECT_EQ(xvt_font_get_size(f), 10);
  EXPECT_EQ(xvt_font_get_style(f), 0u);
  // All 32 bits must be kept, including those that have no effect on the glyphs.
  xvt_font_set_style(f, 0xFFFFFFFFu);
  EXPECT_EQ(xvt_font_get_style(f), 0xFFFFFFFFu);
  xvt_font_set_size(f, 0);
  // The zero is stored and returned as given; it is not replaced by a default.
  EXPECT_EQ(xvt_font_get_size(f), 0);
  int l, a, d;
  xvt_font_get_metrics(f, &l, &a, &d);  // a size of 0 still measures sanely
  EXPECT_GT(a, 0);
  // Buffers are filled within their size.
  xvt_font_set_family(f, "Times New Roman");
  // Five bytes hold four characters and the NUL, so the name is cut to "Time" and the call still
  // succeeds. With a size of 0 there is no room even for the NUL, and it returns false.
  ASSERT_TRUE(xvt_font_get_family(f, buf, 5));
  EXPECT_STREQ(buf, "Time");
  EXPECT_FALSE(xvt_font_get_family(f, buf, 0));
  EXPECT_FALSE(xvt_font_get_family(nullptr, buf, sizeof buf));
  xvt_font_destroy(f);

  Drawable w = Make(Kind::Pixmap, 8, 8);
  const uint32_t styleWord = XVT_FS_ITALIC | 0x8000 | 0x20000 | 0x100000;
  xvt_dwin_set_font_style(w, styleWord);
  EXPECT_EQ(xvt_dwin_get_font_style(w), styleWord);
  xvt_dwin_set_font_size(w, 28);
  EXPECT_EQ(xvt_dwin_get_font_size(w), 28);
  XvtFont got = xvt_dwin_get_font(w);
  EXPECT_EQ(xvt_font_get_style(got), styleWord);
  EXPECT_EQ(xvt_font_get_size(got), 28);
  // The font from xvt_dwin_get_font belongs to the caller, who must destroy it.
  xvt_font_destroy(got);
}

TEST_F(FontTest, CopiesAreIndependent) {
  XvtFont a = MakeFont("Arial", 18, XVT_FS_BOLD | 0x40000);
  XvtFont b = xvt_font_create();
  // Without a mask the copy takes family, size and style. With XVT_FA_SIZE, as for c below, the
  // target keeps its own family and style.
  xvt_font_copy(b, a);
  char buf[64];
  xvt_font_get_family(b, buf, sizeof buf);
  EXPECT_STREQ(buf, "Arial");
  EXPECT_EQ(xvt_font_get_size(b), 18);
  EXPECT_EQ(xvt_font_get_style(b), XVT_FS_BOLD | 0x40000);
  XvtFont c = xvt_font_create();
  xvt_font_copy(c, a, XVT_FA_SIZE);
  xvt_font_get_family(c, buf, sizeof buf);
  EXPECT_STREQ(buf, "system");
  EXPECT_EQ(xvt_font_get_size(c), 18);
  EXPECT_EQ(xvt_font_get_style(c), 0u);

  // The drawable keeps its own copy; what it hands out is the caller's.
  Drawable w = Make(Kind::Pixmap, 8, 8);
  xvt_dwin_set_font(w, a);
  const int before = xvt_dwin_get_text_width(w, "Width", -1);
  // The source is changed and then destroyed while the drawable still uses its settings. The same
  // width afterwards shows that nothing is shared.
  xvt_font_set_size(a, 36);
  xvt_font_destroy(a);
  EXPECT_EQ(xvt_dwin_get_text_width(w, "Width", -1), before);
  XvtFont mine = xvt_dwin_get_font(w);
  // The other direction: changing the font that was handed out must not reach back into the
  // drawable.
  xvt_font_set_size(mine, 6);
  EXPECT_EQ(xvt_dwin_get_text_width(w, "Width", -1), before);
  EXPECT_EQ(xvt_dwin_get_font_size(w), 18);
  for (XvtFont f : {b, c, mine}) xvt_font_destroy(f);
  xvt_font_destroy(b);  // destroying twice is ignored
}

TEST_F(FontTest, TestFontFiguresAreExact) {
  struct Case {
    int size, advance, blank, ascent, descent, leading;
  };
  // The figures are the 12 point row, 16 pixels to the em, scaled and rounded down. At 10 points
  // the em is 13 pixels, so the advance is 8 * 13 / 16 = 6, the ascent 10 * 13 / 16 = 8 and the
  // descent 3 * 13 / 16 = 2.
  const Case cases[] = {{12, 8, 4, 10, 3, 2},  {24, 16, 8, 20, 6, 4}, {9, 6, 3, 7, 2, 1},
                        {6, 4, 2, 5, 1, 1},    {36, 24, 12, 30, 9, 6}, {10, 6, 3, 8, 2, 1}};
  Drawable w = Make(Kind::Window, 8, 8);
  for (const Case& c : cases)
    for (uint32_t style : kStyles) {
      SCOPED_TRACE(testing::Message() << c.size << " points, style " << style);
      SetFont(w, "XvtTest", c.size, style);
      int l, a, d;
      xvt_dwin_get_font_metrics(w, &l, &a, &d);
      EXPECT_EQ(a, c.ascent);
      EXPECT_EQ(d, c.descent);
      EXPECT_EQ(l, c.leading);
      // Three glyphs and one blank: 3 * 8 + 4 = 28 at 12 points, in any style.
      EXPECT_EQ(xvt_dwin_get_text_width(w, "ab c", -1), 3 * c.advance + c.blank);
      // High bytes and the tab take the full advance; the narrower width is for the blank.
      EXPECT_EQ(xvt_dwin_get_text_width(w, "\x80\xFF\t", 3), 3 * c.advance);
    }
}

TEST_F(FontTest, TestOverrideMeasuresEveryFontAsTheTestFont) {
  // Switches the override off on any way out of the test, as it would otherwise change the
  // measurements of tests run later in the process.
  struct Guard {
    ~Guard() { xvtk_font_set_test_override(false); }
  } guard;
  XvtFont f = MakeFont("Times New Roman", 12);
  // Measuring before the switch means the override must also take hold of a font already in use,
  // and the same width must return once it is off.
  const int normal = xvt_font_get_text_width(f, "ab c", -1);
  xvtk_font_set_test_override(true);
  EXPECT_TRUE(xvtk_font_get_test_override());
  EXPECT_EQ(xvt_font_get_text_width(f, "ab c", -1), 28);
  int l, a, d;
  xvt_font_get_metrics(f, &l, &a, &d);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(Mapped(f), "Times New Roman");  // names stay as the program expects
  xvtk_font_set_test_override(false);
  EXPECT_EQ(xvt_font_get_text_width(f, "ab c", -1), normal);
  xvt_font_destroy(f);
}

}  // namespace
