// Where a followed link and a dropped page land: a TARGET on a page without
// frames opens a new window for "_blank" and unknown names and stays for the
// names of this window; a point over a frameset window is the frame's view
// there, so a page's link dropped onto a frame goes into that frame's page.
#include <fstream>
#include <ostream>
#include <string>

#include "frames/frames.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/state_icon.h"
#include "shell/win_lookup.h"
#include "shell_harness.h"

namespace {

struct TargetCase {
  const char* target;  // the link's TARGET attribute, or null for none
  bool newWindow;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << (c.target ? c.target : "(no TARGET)"); }

class LinkTargets : public ShellRun, public testing::WithParamInterface<TargetCase> {};

TEST_P(LinkTargets, OnAPageWithoutFrames) {
  const TargetCase& c = GetParam();
  const std::string page = userDir + "/links.html";
  const std::string attr = c.target ? std::string(" TARGET=\"") + c.target + "\"" : "";
  std::ofstream(userDir + "/dest.html") << "<HTML><HEAD><TITLE>Destination</TITLE></HEAD><BODY><P>Here.</P></BODY></HTML>";
  std::ofstream(page) << "<HTML><HEAD><TITLE>Links</TITLE></HEAD><BODY><P><A HREF=\"dest.html\"" << attr
                      << ">Go there</A></P></BODY></HTML>";
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Links"); }));
  PageWindow* pw = Window(0);
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(pw->view, "dest.html", &at));
  xvt_test_click(pw->pane, at);
  if (c.newWindow) {
    ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("Destination", 1); }));
    EXPECT_TRUE(Shows("Links", 0)) << "the page with the link stays in its window";
  } else {
    ASSERT_TRUE(TickUntil([&] { return Shows("Destination", 0); }));
    EXPECT_EQ(PageWindows().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkTargets,
                         testing::Values(TargetCase{"_blank", true}, TargetCase{"elsewhere", true},
                                         TargetCase{"_self", false}, TargetCase{"_top", false},
                                         TargetCase{"_parent", false}, TargetCase{nullptr, false}),
                         [](const testing::TestParamInfo<TargetCase>& info) {
                           const char* t = info.param.target;
                           if (!t) return std::string("none");
                           return std::string(t[0] == '_' ? t + 1 : t);
                         });

class FrameLookup : public ShellRun {
 protected:
  static std::string Site(const char* name) { return std::string(BRELVO_FIXTURES) + "/frames/" + name; }
  static View* FrameNamed(View* top, const char* name) { return FrameFindByName(top->frameTree, name); }
  static bool Loaded(View* f, const char* title) {
    return f && f->doc && f->doc->title && std::string(f->doc->title) == title && !(f->doc->flags & kDocLoading);
  }
  static XvtPoint OnScreen(XvtWindow in, XvtPoint p) {
    xvt_vobj_translate_points(in, xvt_app_get_screen_win(), &p, 1);
    return p;
  }
  // The frame site in the left window (A), a plain page in the right one (B).
  void OpenSiteAndPage() {
    std::ofstream(userDir + "/Dunmarq.prf") << "Location: 0,0,420,360, 1024,768 1 0\r\n";
    page = userDir + "/b.html";
    std::ofstream(page) << "<HTML><HEAD><TITLE>Page B</TITLE></HEAD><BODY><P>Words of page B.</P></BODY></HTML>";
    Start({Site("index.html"), page});
    ASSERT_TRUE(TickUntil([&] {
      PageWindow* a = Window(0);
      if (!a || !a->view || !Shows("Page B", 1)) return false;
      PagePaneRefresh(a);
      return Loaded(FrameNamed(a->view, "nav"), "Navigation") && Loaded(FrameNamed(a->view, "content"), "Home");
    }));
    Place(Window(0), 0, 420);
    Place(Window(1), 440, 300);
  }
  void Place(PageWindow* pw, short left, short width) {
    XvtRect r{0, left, 360, static_cast<short>(left + width)};
    xvt_vobj_move(pw->win, &r);
    xvt_test_step();
    PagePaneRefresh(pw);
  }
  std::string page;
};

TEST_F(FrameLookup, ThePointOverAFramesetIsTheFrameThere) {
  OpenSiteAndPage();
  PageWindow* pa = Window(0);
  View* top = pa->view;
  View* nav = FrameNamed(top, "nav");
  View* content = FrameNamed(top, "content");
  ASSERT_TRUE(nav && content && nav->win && content->win);
  struct Case {
    XvtWindow in;
    XvtPoint at;
    View* want;
  };
  const Case cases[] = {
      {nav->win, {40, 30}, nav},
      {content->win, {40, 30}, content},
      {content->win, {200, 100}, content},
      {pa->bar, {5, 5}, top},  // over the bar: the window's own view
      {Window(1)->pane, {40, 30}, Window(1)->view},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindViewAtScreenPoint(OnScreen(c.in, c.at)), c.want) << c.at.h << "," << c.at.v;
  // Frames not shown: the frameset's own view is under the point.
  const XvtPoint inContent = OnScreen(content->win, XvtPoint{40, 30});
  MenuCommand(pa, 1200, false);
  Tick();
  PagePaneRefresh(pa);
  ASSERT_FALSE(ViewShowsFrames(top));
  EXPECT_EQ(FindViewAtScreenPoint(inContent), top);
}

// B's page-state icon dragged with the right button onto A's content frame:
// the link goes into the content frame's page, not into the frameset.
TEST_F(FrameLookup, APageLinkDroppedOnAFrameGoesIntoThatFramesPage) {
  OpenSiteAndPage();
  PageWindow* pa = Window(0);
  PageWindow* pb = Window(1);
  View* content = FrameNamed(pa->view, "content");
  View* nav = FrameNamed(pa->view, "nav");
  ASSERT_TRUE(content && nav);
  const XvtRect icon = StateIconRect();
  const XvtPoint press{static_cast<short>((icon.top + icon.bottom) / 2), static_cast<short>((icon.left + icon.right) / 2)};
  XvtPoint drop{60, 40};
  xvt_vobj_translate_points(content->win, pb->bar, &drop, 1);
  xvt_test_mouse_down(pb->bar, press, XVT_BUTTON_RIGHT);
  xvt_test_mouse_move(pb->bar, XvtPoint{static_cast<short>(press.v + 10), press.h}, 0);
  xvt_test_mouse_move(pb->bar, drop, 0);
  xvt_test_mouse_up(pb->bar, drop, XVT_BUTTON_RIGHT, 0);
  xvt_test_step();
  const std::string html = PageHtml(content);
  EXPECT_NE(html.find("Page B</A>"), std::string::npos) << html;
  EXPECT_TRUE(content->doc->flags & kDocModified);
  EXPECT_FALSE(nav->doc->flags & kDocModified);
  EXPECT_EQ(PageWindows().size(), 2u);
}

}  // namespace
