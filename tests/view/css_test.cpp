// CSS declarations of STYLE attributes, with figures worked out by hand at 96 dpi.
#include "view/css.h"

#include <string>

#include "view/fontmap.h"
#include "view/view.h"
#include "view_test_util.h"

namespace {

// Feeds STYLE declaration text to the CSS reader and checks what comes back on three paths: font
// properties are written into the toolkit font passed in, paragraph properties into a settings
// record, and a colour is handed back as text. Each Font owns one toolkit handle for its own
// lifetime, so it is passed on as the handle f and must not be copied. Relative values start from
// what the font already holds, so each case needs a newly made one.
struct Font {
  XvtFont f = xvt_font_create();
  Font(long size, uint32_t style = 0, const char* family = "Times New Roman") {
    xvt_font_set_family(f, family);
    xvt_font_set_size(f, size);
    xvt_font_set_style(f, style);
  }
  ~Font() { xvt_font_destroy(f); }
};

using CssTest = ViewTest;

TEST_F(CssTest, FontSizes) {
  struct Case {
    long start;
    const char* decl;
    long points;
  };
  // Lengths become points by 72/96, so 24px gives 18, and 2em of a 12 font counts as 24 px and
  // gives 18 too. A signed bare number steps along the ladder: +2 from 12 passes 14 and reaches
  // 18. Steps past an end stay there, and an unknown word gives 12 whatever the start.
  const Case cases[] = {
      {12, "font-size: 150%", 14},  // 18 px at 96 dpi is 13.5 points
      {36, "font-size: larger", 36}, {12, "font-size: larger", 14}, {12, "font-size:smaller", 10},
      {13, "font-size: smaller", 10},  // nearest entry of 13 is 12 (tie to the smaller)
      {12, "font-size: 3", 9},        {12, "font-size: +2", 18},   {12, "font-size: -9", 6},
      {12, "font-size: 99", 36},      {12, "font-size: x-large", 20}, {20, "font-size: bogus", 12},
      {12, "font-size: 24px", 18},    {12, "font-size: 1in", 72},  {12, "font-size: 2pt", 6},
      {12, "font-size: +6pt", 18},    {12, "font-size: -6pt", 6},  {12, "font-size: 2em", 18},
      {12, "font-size: 99999999in", 1000},  // a page cannot ask for a font without bound
      {12, "font-size: 9999999999999999999999999999999", 36},  // beyond any integer: the top of the ladder
      {12, "font-size: -9999999999999999999999999999999", 6},
  };
  for (const Case& c : cases) {
    Font f(c.start);
    CssApplyDeclarations(c.decl, nullptr, f.f, nullptr);
    EXPECT_EQ(xvt_font_get_size(f.f), c.points) << c.decl;
  }
  Font f(12);
  // These calls check the returned number, not the size left in the font: a sign without digits
  // gives 0, as does the unknown word with 1 as last argument.
  EXPECT_EQ(CssFontSize("bogus", f.f, 96, 1), 0);
  EXPECT_EQ(CssFontSize("x12", f.f, 96, 0), 1);  // a word: "medium"
  EXPECT_EQ(CssFontSize("+x", f.f, 96, 0), 0);
}

TEST_F(CssTest, Lengths) {
  Font f(12);
  struct Case {
    const char* value;
    int32_t px;
  };
  // The 400 passed below is what percentages refer to, so 50% is 200. An em is 12 px here, an ex 8
  // and an en 6. Fractions round to the nearest pixel, an unknown unit counts as pixels, and
  // reading stops at the semicolon.
  const Case cases[] = {{"10", 10},   {"10px", 10},  {"1in", 96},   {"2.54cm", 96}, {"25.4mm", 96},
                        {"72pt", 96}, {"1pc", 16},   {"2em", 24},   {"3ex", 24},    {"3en", 18},
                        {"50%", 200}, {"1.5", 2},    {"7furlongs", 7}, {"0.4", 0},  {"10px;x", 10}};
  for (const Case& c : cases) EXPECT_EQ(CssLength(c.value, f.f, 96, 400), c.px) << c.value;
}

TEST_F(CssTest, ParagraphSettings) {
  View v;
  // Percentage margins refer to this width: 10% of 500 is 50.
  v.windowWidth = 500;
  struct Case {
    const char* decl;
    CssParaSettings want;
  };
  // Expected values stand in the order left, top, indent, align. With two or three shorthand
  // values the second is the left margin, with four the fourth, and a fifth is ignored. Padding
  // lands in the same fields as margin.
  const Case cases[] = {
      {"margin: 10px 20px", {20, 10, 0, 0}},
      {"margin: 1in", {96, 96, 0, 0}},
      {"padding: 1 2 3", {2, 1, 0, 0}},
      {"margin: 1 2 3 4 5", {4, 1, 0, 0}},
      {"margin-left: 10%; margin-top: 3px; text-indent: -2em", {50, 3, -24, 0}},
      {"text-align: center", {0, 0, 0, 1}},
      {"text-align: justify", {0, 0, 0, 3}},
      {"text-align: middle", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Font f(12);
    CssParaSettings s;
    CssApplyDeclarations(c.decl, &v, f.f, &s);
    EXPECT_EQ(s.marginLeft, c.want.marginLeft) << c.decl;
    EXPECT_EQ(s.marginTop, c.want.marginTop) << c.decl;
    EXPECT_EQ(s.textIndent, c.want.textIndent) << c.decl;
    EXPECT_EQ(s.align, c.want.align) << c.decl;
  }
  // Without settings the paragraph properties are ignored.
  Font f(12);
  EXPECT_EQ(CssApplyDeclarations("margin: 5px", &v, f.f, nullptr), nullptr);
}

TEST_F(CssTest, StylesColoursAndShorthand) {
  {
    Font f(12);
    const char* c = CssApplyDeclarations("color: red; font-weight: bold", nullptr, f.f, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "red");
    EXPECT_EQ(xvt_font_get_style(f.f), 0x1u);
  }
  {
    Font f(12, 0x1 | 0x40000);
    // Oblique sets the same 0x2 bit as italic, while the normal weight clears only 0x1.
    CssApplyDeclarations("font-style: oblique; font-weight: normal", nullptr, f.f, nullptr);
    EXPECT_EQ(xvt_font_get_style(f.f), 0x2u | 0x40000);  // other bits stay
  }
  {
    Font f(12);
    CssApplyDeclarations("font: bold italic 14pt Arial", nullptr, f.f, nullptr);
    EXPECT_EQ(xvt_font_get_style(f.f) & 0x3, 0x3u);
    EXPECT_EQ(xvt_font_get_size(f.f), 14);
    EXPECT_EQ(FamilyOf(f.f), "Arial");
  }
  {
    Font f(12, 0x1);
    // The line height after the slash is dropped, and light clears the bold bit that the font
    // started with.
    CssApplyDeclarations("font: light 10pt/12pt courier", nullptr, f.f, nullptr);
    EXPECT_EQ(xvt_font_get_style(f.f) & 0x3, 0u);
    EXPECT_EQ(xvt_font_get_size(f.f), 10);
    EXPECT_EQ(FamilyOf(f.f), "courier");
  }
  {
    Font f(12);
    // The ";" inside the quoted name does not end the declaration.
    const char* c = CssApplyDeclarations("font-family: \"Odd;Name\", Arial; color: green", nullptr, f.f, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "green");
    EXPECT_EQ(FamilyOf(f.f), "Arial");
  }
  {
    Font f(12);
    const std::string longColour = "color: " + std::string(100, 'a');
    const char* c = CssApplyDeclarations(longColour.c_str(), nullptr, f.f, nullptr);
    ASSERT_NE(c, nullptr);
    // A colour is cut to 38 characters, however long the page's text is.
    EXPECT_EQ(std::string(c).size(), 38u);
  }
  {
    Font f(12);
    // Empty declarations, one without a colon and a quote that never closes must all be passed
    // over, leaving no colour and the size as it was.
    EXPECT_EQ(CssApplyDeclarations(";;: ; 123 ; -x: \"unterminated", nullptr, f.f, nullptr), nullptr);
    EXPECT_EQ(xvt_font_get_size(f.f), 12);
  }
}

}  // namespace
