// The glyph bar: a button per LINK with HREF and REL (a REL the program
// knows shows its built-in picture; REL=Stylesheet without SRC shows
// nothing), right of the tool bar 26 pixels apart, the TITLE (else the
// REL) as its tip, a click that opens the link; going back to a page
// brings its own buttons back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_app.h"
#include "shell/glyph_bar.h"
#include "shell/help.h"
#include "shell/tool_tips.h"
#include "shell/toolbar.h"
#include "shell_harness.h"

namespace {

class GlyphBar : public ShellRun {
 protected:
  ~GlyphBar() override {
    for (const char* n : hidden) ToolbarSetShown(n, true);
  }
  // Leaves three buttons on the tool bar, so that the glyph buttons after
  // it stand inside the window; the fixture shows the rest again.
  void ShortToolBar() {
    int shown = 0;
    for (int i = 0; i < kToolbarRows; ++i) {
      const ToolbarButton& row = ToolbarTable()[i];
      if (row.id >= 0 && (row.flags & kToolbarShown) && ++shown > 3) {
        hidden.push_back(row.name);
        ToolbarSetShown(row.name, false);
      }
    }
    xvt_test_step();
  }
  std::vector<const char*> hidden;
  std::string Write(const char* name, const std::string& html) {
    const std::string path = userDir + "/" + name;
    std::ofstream(path) << html;
    return path;
  }
  static int InkPixels(XvtWindow w) {
    XvtTestImage img;
    if (!xvt_test_window_image(w, &img)) return 0;
    int n = 0;
    // Inside the bevel: anything but the face colour.
    for (int y = 4; y < img.height - 4; ++y)
      for (int x = 4; x < img.width - 4; ++x) n += (img.at(x, y) & 0xFFFFFF) != 0xCCCCCC;
    return n;
  }
};

TEST_F(GlyphBar, LinkItemsBecomeButtonsRightOfTheToolBar) {
  EXPECT_EQ(GlyphRelPicture("next"), 3010);
  EXPECT_EQ(GlyphRelPicture("Contents"), 3050);
  EXPECT_EQ(GlyphRelPicture("Stylesheet"), 0);
  const std::string second = Write("two.html", "<HTML><HEAD><TITLE>Two</TITLE></HEAD><BODY><P>two</P></BODY></HTML>");
  const std::string first = Write(
      "one.html",
      "<HTML><HEAD><TITLE>One</TITLE>\n"
      "<LINK REL=Next HREF=\"two.html\">\n"
      "<LINK REL=Stylesheet HREF=\"look.css\">\n"
      "<LINK REL=Home HREF=\"one.html\" TITLE=\"Start page\">\n"
      "<LINK REL=Fancy HREF=\"x.html\">\n"
      "<LINK REL=Up>\n"
      "</HEAD><BODY><P>one</P></BODY></HTML>");
  Start({first});
  ASSERT_TRUE(TickUntil([&] { return Shows("One"); }));
  xvt_test_step();
  PageWindow* pw = Window();
  // A short tool bar, so that the buttons after it stand inside the
  // window: the bar follows it.
  ShortToolBar();
  const std::vector<GlyphButton>& glyphs = PageWindowGlyphs(pw);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].rel, "Next");
  EXPECT_EQ(glyphs[0].tip, "Next");
  EXPECT_EQ(glyphs[0].url, second);
  EXPECT_EQ(glyphs[1].tip, "Start page");
  XvtRect strip{}, a{}, b{};
  xvt_vobj_get_outer_rect(pw->toolbar, &strip);
  xvt_vobj_get_outer_rect(glyphs[0].win, &a);
  xvt_vobj_get_outer_rect(glyphs[1].win, &b);
  EXPECT_GE(a.left, strip.right);
  EXPECT_EQ(b.left - a.left, kGlyphStep);
  EXPECT_EQ(a.bottom - a.top, kGlyphSize);
  // The built-in picture of Next is drawn.
  EXPECT_GT(InkPixels(glyphs[0].win), 20);
  // Resting on Home names it in the status line and in a tip.
  xvt_test_click(pw->pane, XvtPoint{60, 60});
  xvt_test_mouse_move(glyphs[1].win, XvtPoint{12, 12});
  EXPECT_STREQ(pw->statusText, "Start page");
  xvt_test_clock_advance(kTipDelay);
  xvt_test_step();
  ASSERT_TRUE(TipShown());
  EXPECT_EQ(xvt_test_shown_title(TipWindow()), "Start page");
  // A click on Next opens the next page in the window; its page has no
  // LINK items, so the bar empties; Backward brings the buttons back.
  xvt_test_click(glyphs[0].win, XvtPoint{12, 12});
  ASSERT_TRUE(TickUntil([&] { return Shows("Two"); }));
  EXPECT_TRUE(PageWindowGlyphs(pw).empty());
  MenuCommand(pw, kCmdBackward);
  ASSERT_TRUE(TickUntil([&] { return Shows("One"); }));
  EXPECT_EQ(PageWindowGlyphs(pw).size(), 2u);
}

// F1 with the pointer on a glyph button asks about the glyph bar; with the
// pointer elsewhere in the window, about the page window.
TEST_F(GlyphBar, HelpOverAGlyphButtonIsTheGlyphBarsPage) {
  const std::string page = Write("one.html",
                                 "<HTML><HEAD><TITLE>One</TITLE><LINK REL=Next HREF=\"two.html\"></HEAD>"
                                 "<BODY><P>one</P></BODY></HTML>");
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("One"); }));
  xvt_test_step();
  PageWindow* pw = Window();
  ShortToolBar();
  ASSERT_EQ(PageWindowGlyphs(pw).size(), 1u);
  XvtWindow glyph = PageWindowGlyphs(pw)[0].win;
  struct Case {
    const char* where;
    XvtWindow over;
    XvtWindow asked;
    const char* page;
  } cases[] = {
      {"on the glyph, asked from the pane", glyph, pw->pane, "glyphs.htm"},
      {"on the glyph, asked from the bar", glyph, pw->bar, "glyphs.htm"},
      {"in the page", pw->pane, pw->pane, "keyboard.htm"},
      {"on the tool bar", pw->toolbar, pw->pane, "keyboard.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    xvt_test_mouse_move(c.over, XvtPoint{10, 10});
    EXPECT_EQ(HelpPageForWindow(c.asked), c.page);
  }
}

TEST_F(GlyphBar, ALinksOwnPictureShowsOnceItCame) {
  const std::string pic = userDir + "/tile.gif";
  ASSERT_EQ(std::system(("cp '" + std::string(BRELVO_FIXTURES) + "/images/page/tile.gif' '" + pic + "'").c_str()), 0);
  const std::string first = Write("one.html",
                                  "<HTML><HEAD><TITLE>One</TITLE>"
                                  "<LINK REL=Fancy SRC=\"tile.gif\" HREF=\"two.html\">"
                                  "<LINK REL=Next SRC=\"missing.gif\" HREF=\"two.html\">"
                                  "</HEAD><BODY><P>one</P></BODY></HTML>");
  Start({first});
  ASSERT_TRUE(TickUntil([&] { return Shows("One"); }));
  PageWindow* pw = Window();
  ASSERT_EQ(PageWindowGlyphs(pw).size(), 2u);
  // With a SRC the built-in Next picture gives way to the page's own.
  EXPECT_EQ(PageWindowGlyphs(pw)[1].picture, 0);
  ASSERT_TRUE(TickUntil([&] { return PageWindowGlyphs(pw)[0].arrived && PageWindowGlyphs(pw)[1].arrived; }, 200));
  xvt_test_step();
  EXPECT_GT(InkPixels(PageWindowGlyphs(pw)[0].win), 20);
  // A picture that cannot be had: the button shows its caption instead.
  EXPECT_GT(InkPixels(PageWindowGlyphs(pw)[1].win), 5);
}

TEST(ButtonCaption, SizeFollowsTheRoomPerCharacter) {
  struct Case {
    int width, length, points;
  } cases[] = {{100, 20, 10}, {100, 5, 14}, {100, 10, 12}, {100, 9, 14}, {100, 13, 12}, {100, 14, 10}, {24, 4, 10}, {40, 0, 14}};
  for (const Case& c : cases) EXPECT_EQ(ButtonCaptionPoints(c.width, c.length), c.points) << c.width << "/" << c.length;
}

TEST_F(GlyphBar, APressDraggedOffTheButtonFollowsNothing) {
  const std::string first = Write("one.html",
                                  "<HTML><HEAD><TITLE>One</TITLE><LINK REL=Next HREF=\"two.html\"></HEAD>"
                                  "<BODY><P>one</P></BODY></HTML>");
  Write("two.html", "<HTML><HEAD><TITLE>Two</TITLE></HEAD><BODY><P>two</P></BODY></HTML>");
  Start({first});
  ASSERT_TRUE(TickUntil([&] { return Shows("One"); }));
  PageWindow* pw = Window();
  ASSERT_EQ(PageWindowGlyphs(pw).size(), 1u);
  XvtWindow next = PageWindowGlyphs(pw)[0].win;
  xvt_test_mouse_down(next, XvtPoint{12, 12});
  xvt_test_mouse_move(next, XvtPoint{12, 60});
  xvt_test_mouse_up(next, XvtPoint{12, 60});
  Tick(20);
  EXPECT_TRUE(Shows("One"));
  EXPECT_FALSE(crud_busy());
}

}  // namespace
