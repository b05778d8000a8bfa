// Pages that drew wrongly: script and style content, negative margins,
// FONT FACE sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"

namespace {

class PageFaultsTest : public LayoutTest {
 protected:
  // The page drawn 300 pixels wide with the test font.
  static XvtTestImage Draw(const std::string& html, int32_t* height = nullptr) {
    page_render::Picture pic;
    std::string error;
    XvtTestImage img;
    EXPECT_TRUE(page_render::Render(html, 300, &pic, &error)) << error;
    EXPECT_TRUE(xvt_test_window_image(pic.pixmap, &img));
    if (height) *height = pic.layoutHeight;
    xvt_vobj_destroy(pic.pixmap);
    return img;
  }
  // Pixels that differ from the top left one (the page colour).
  static int Ink(const XvtTestImage& img) {
    int n = 0;
    for (uint32_t px : img.pixels) n += px != img.pixels[0];
    return n;
  }
};

// Script and style content is never drawn, wherever it stands.
TEST_F(PageFaultsTest, ScriptAndStyleContentIsNotDrawn) {
  struct Case {
    const char* page;
    const char* same;
  } cases[] = {
      {"<P>a<SCRIPT>function f() { return 1 < 2; }</SCRIPT>b", "<P>ab"},
      {"<P>a<SCRIPT><!-- f(); --></SCRIPT>b", "<P>ab"},
      {"<P>a<STYLE>P { color: red }</STYLE>b", "<P>ab"},
      {"<BODY><SCRIPT>var x = 1;</SCRIPT><P>ab", "<BODY><P>ab"},
      {"<META NAME=a><HEAD><SCRIPT>var a = 1;</SCRIPT></HEAD><BODY><P>ab", "<P>ab"},
      {"<META NAME=a><HEAD><STYLE>H1 { }</STYLE></HEAD><BODY><P>ab", "<P>ab"},
  };
  for (const Case& c : cases) {
    int32_t h1 = 0, h2 = 0;
    XvtTestImage got = Draw(c.page, &h1);
    XvtTestImage want = Draw(c.same, &h2);
    EXPECT_EQ(Ink(got), Ink(want)) << c.page;
    EXPECT_NEAR(h1, h2, 1) << c.page;  // a paragraph of a script alone takes no room
  }
}

// Negative margins never give a paragraph a negative height or place one
// above the page.
TEST_F(PageFaultsTest, NegativeMarginsKeepHeightsAndPositionsAtOrAboveZero) {
  const char* pages[] = {
      "<p><div style=\"margin:-87px\">x",
      "<p>a<div style=\"margin-top:-500px\">x</div>y",
      "<div style=\"margin-bottom:-300px\">x</div><p>y",
      "<ul style=\"margin:-90px\"><li>x</ul>",
      "<blockquote style=\"margin:-1000px\">x</blockquote>",
  };
  for (const char* page : pages) {
    View* v = Layout(page);
    for (vpara* vp : Leaves(v)) {
      EXPECT_GE(vp->y, 0) << page;
      EXPECT_GE(vp->height, 0) << page;
    }
  }
}

// A FONT FACE changes the family only: the line is as tall as without it.
TEST_F(PageFaultsTest, FontFaceKeepsTheSize) {
  struct Case {
    const char* page;
    const char* same;
  } cases[] = {
      {"<P><FONT FACE=\"Times New Roman\">Xy</FONT>", "<P>Xy"},
      {"<P><FONT FACE=\"Arial\">Xy</FONT>", "<P>Xy"},
      {"<P><FONT FACE=\"No Such Face, Courier New\">Xy</FONT>", "<P>Xy"},
      {"<P><FONT SIZE=4 FACE=\"Times New Roman\">Xy</FONT>", "<P><FONT SIZE=4>Xy</FONT>"},
      {"<H2><FONT FACE=Arial>Xy</FONT></H2>", "<H2>Xy</H2>"},
  };
  for (bool testFont : {true, false}) {
    xvtk_font_set_test_override(testFont);
    for (const Case& c : cases) {
      vpara* got = Leaves(Layout(c.page)).back();
      vpara* want = Leaves(Layout(c.same)).back();
      EXPECT_EQ(got->lineAscent[0], want->lineAscent[0]) << c.page << (testFont ? " (test font)" : "");
      EXPECT_EQ(got->lineDescent[0], want->lineDescent[0]) << c.page << (testFont ? " (test font)" : "");
      // The body's own family drawn through FACE is the same text.
      if (std::strstr(c.page, "Times New Roman")) {
        EXPECT_EQ(got->lineWidth[0], want->lineWidth[0]) << c.page << (testFont ? " (test font)" : "");
      }
    }
  }
}
}  // namespace
