// The page-state icon's gestures across windows: dragging a page's link
// with the right button onto another page makes a link there, with the
// left button sends that window to the page, onto no window opens the page
// in a new window; Control on the icon copies the URL; a double click
// clones the window; resting on the icon shows its hint.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_cb.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"
#include "shell/state_icon.h"
#include "shell/win_lookup.h"
#include "shell_harness.h"

namespace {

class StateDrag : public ShellRun {
 protected:
  // Two pages side by side in windows of 300 x 360: A at the left, B to
  // its right, and room for no window further right.
  void OpenTwo() {
    std::ofstream(userDir + "/Dunmarq.prf") << "Location: 0,0,300,360, 1024,768 1 0\r\n";
    a = userDir + "/a.html";
    b = userDir + "/b.html";
    std::ofstream(a) << "<HTML><HEAD><TITLE>Page A</TITLE></HEAD><BODY><P>Words of page A.</P></BODY></HTML>";
    std::ofstream(b) << "<HTML><HEAD><TITLE>Page B</TITLE></HEAD><BODY><P>Words of page B.</P></BODY></HTML>";
    Start({a, b});
    ASSERT_TRUE(TickUntil([&] { return Shows("Page A", 0) && Shows("Page B", 1); }));
    Place(Window(0), 0);
    Place(Window(1), 320);
  }
  void Place(PageWindow* pw, short left) {
    XvtRect r{0, left, 360, static_cast<short>(left + 300)};
    xvt_vobj_move(pw->win, &r);
    xvt_test_step();
    PagePaneRefresh(pw);
  }
  static XvtPoint IconMiddle() {
    const XvtRect r = StateIconRect();
    return XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>((r.left + r.right) / 2)};
  }
  // A point of `to`'s pane (pane coordinates) in `from`'s bar coordinates.
  static XvtPoint InBar(PageWindow* from, XvtWindow to, XvtPoint p) {
    xvt_vobj_translate_points(to, from->bar, &p, 1);
    return p;
  }
  // Presses on B's icon, moves to `at` (B's bar coordinates) and lets go.
  void Drag(XvtPoint at, short button, int mods = 0) {
    PageWindow* pb = Window(1);
    xvt_test_mouse_down(pb->bar, IconMiddle(), button);
    xvt_test_mouse_move(pb->bar, XvtPoint{static_cast<short>(IconMiddle().v + 10), IconMiddle().h}, mods);
    xvt_test_mouse_move(pb->bar, at, mods);
    xvt_test_mouse_up(pb->bar, at, button, mods);
    xvt_test_step();
  }
  std::string a, b;
};

TEST_F(StateDrag, TheWindowUnderAPointIsTheOneSeenThere) {
  OpenTwo();
  PageWindow* pa = Window(0);
  PageWindow* pb = Window(1);
  struct Case {
    XvtWindow in;
    XvtPoint at;
    PageWindow* want;
  };
  const Case cases[] = {
      {pa->pane, {50, 50}, pa}, {pb->pane, {50, 50}, pb}, {pb->bar, {5, 5}, pb}, {pb->pane, {50, 400}, nullptr}};
  for (const Case& c : cases) {
    XvtPoint p = c.at;
    xvt_vobj_translate_points(c.in, xvt_app_get_screen_win(), &p, 1);
    EXPECT_EQ(FindWindowAtScreenPoint(p), c.want) << c.at.h << "," << c.at.v;
  }
  // Overlapping: B moved over A hides A there.
  XvtRect over{0, 100, 360, 400};
  xvt_vobj_move(pb->win, &over);
  xvt_vobj_raise(pb->win);
  xvt_test_step();
  XvtPoint p{150, 200};
  xvt_vobj_translate_points(pa->pane, xvt_app_get_screen_win(), &p, 1);
  EXPECT_EQ(FindWindowAtScreenPoint(p), pb);
  EXPECT_EQ(FindViewAtScreenPoint(p), pb->view);
}

TEST_F(StateDrag, ARightDragOntoAnotherPageMakesALinkThere) {
  OpenTwo();
  PageWindow* pa = Window(0);
  Drag(InBar(Window(1), pa->pane, XvtPoint{20, 40}), XVT_BUTTON_RIGHT);
  const std::string html = PageHtml(pa->view);
  EXPECT_NE(html.find("<A HREF=\"b.html\">Page B</A>"), std::string::npos) << html;
  EXPECT_TRUE(pa->view->doc->flags & kDocModified);
  EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
  EXPECT_EQ(PageWindows().size(), 2u);
}

TEST_F(StateDrag, ALeftDragSendsTheOtherWindowToThePage) {
  OpenTwo();
  PageWindow* pa = Window(0);
  Drag(InBar(Window(1), pa->pane, XvtPoint{20, 40}), XVT_BUTTON_LEFT);
  ASSERT_TRUE(TickUntil([&] { return Shows("Page B", 0); }, 200));
  EXPECT_NE(PageHtml(Window(0)->view).find("Words of page B"), std::string::npos);
  EXPECT_EQ(PageWindows().size(), 2u);
}

// Let go over a frame of the other window, the page becomes that frame's
// SRC: the frame shows it, the other frame stays, Undo takes it back.
TEST_F(StateDrag, ALeftDragOntoAFrameMakesThePageItsSrc) {
  std::ofstream(userDir + "/left.html") << "<HTML><HEAD><TITLE>Left</TITLE></HEAD><BODY>L</BODY></HTML>";
  std::ofstream(userDir + "/right.html") << "<HTML><HEAD><TITLE>Right</TITLE></HEAD><BODY>R</BODY></HTML>";
  std::ofstream(userDir + "/set.html") << "<HTML><HEAD><TITLE>Set</TITLE></HEAD><FRAMESET COLS=\"*,*\">"
                                          "<FRAME SRC=\"left.html\"><FRAME SRC=\"right.html\"></FRAMESET></HTML>";
  std::ofstream(userDir + "/Dunmarq.prf") << "Location: 0,0,300,360, 1024,768 1 0\r\n";
  b = userDir + "/b.html";
  std::ofstream(b) << "<HTML><HEAD><TITLE>Page B</TITLE></HEAD><BODY><P>Words of page B.</P></BODY></HTML>";
  Start({userDir + "/set.html", b});
  PageWindow* pa = nullptr;
  auto frame = [&](int i) -> View* {
    FrameNode* n = pa && pa->view->frameTree ? pa->view->frameTree->firstChild : nullptr;
    for (; n && i > 0; --i) n = n->next;
    return n ? n->view : nullptr;
  };
  auto titled = [&](int i, const char* t) {
    View* f = frame(i);
    return f && f->doc && f->doc->title && std::string(f->doc->title) == t && !(f->doc->flags & kDocLoading);
  };
  ASSERT_TRUE(TickUntil([&] {
    pa = Window(0);
    if (pa) PagePaneRefresh(pa);
    return Shows("Page B", 1) && titled(0, "Left") && titled(1, "Right");
  }));
  Place(Window(0), 0);
  Place(Window(1), 320);
  const std::string before(pa->view->doc->framesetText, html_text_len(pa->view->doc->framesetText));
  for (int i = 0; i < 2; ++i) xvt_test_push_answer(1);  // a first edit's questions
  Drag(InBar(Window(1), frame(1)->win, XvtPoint{40, 60}), XVT_BUTTON_LEFT);
  xvt_test_reset_boxes();
  char src[100] = {};
  html_item_attr(pa->view->doc->framesetText + FrameNodeOfView(frame(1))->tagOffset, src, sizeof src, "SRC");
  EXPECT_STREQ(src, "b.html");
  ASSERT_TRUE(TickUntil([&] { return titled(1, "Page B"); }));
  EXPECT_TRUE(titled(0, "Left"));
  EXPECT_EQ(PageWindows().size(), 2u);
  MenuCommand(pa, 32026, false);  // Undo
  Tick();
  EXPECT_EQ(std::string(pa->view->doc->framesetText, html_text_len(pa->view->doc->framesetText)), before);
}

TEST_F(StateDrag, ADragOntoNoWindowOpensThePageInANewOne) {
  OpenTwo();
  Drag(InBar(Window(1), Window(1)->pane, XvtPoint{20, 400}), XVT_BUTTON_LEFT);
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 3 && Shows("Page B", 2); }, 200));
}

TEST_F(StateDrag, LettingGoOnItsOwnWindowDoesNothing) {
  OpenTwo();
  PageWindow* pb = Window(1);
  Drag(InBar(pb, pb->pane, XvtPoint{40, 40}), XVT_BUTTON_RIGHT);
  Tick(5);
  EXPECT_EQ(PageWindows().size(), 2u);
  EXPECT_FALSE(pb->view->doc->flags & kDocModified);
  EXPECT_EQ(PageHtml(pb->view).find("<A HREF"), std::string::npos);
}

TEST_F(StateDrag, ControlOnTheIconCopiesThePageUrl) {
  OpenTwo();
  Drag(IconMiddle(), XVT_BUTTON_LEFT, XVT_TEST_CONTROL);
  EXPECT_NE(xvt_test_clipboard_text_utf8().find("b.html"), std::string::npos) << xvt_test_clipboard_text_utf8();
  EXPECT_EQ(PageWindows().size(), 2u);
}

TEST_F(StateDrag, ADoubleClickOnTheIconClonesTheWindow) {
  OpenTwo();
  xvt_test_double_click(Window(1)->bar, IconMiddle());
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 3; }, 200));
  EXPECT_EQ(Window(2)->view->doc, Window(1)->view->doc);
  // Away from the icon a double click does nothing.
  xvt_test_double_click(Window(1)->bar, XvtPoint{5, 200});
  Tick(5);
  EXPECT_EQ(PageWindows().size(), 3u);
}

TEST_F(StateDrag, RestingOnTheIconShowsItsHint) {
  OpenTwo();
  PageWindow* pb = Window(1);
  xvt_test_mouse_move(pb->bar, IconMiddle());
  EXPECT_STREQ(pb->statusText, "Double click to Clone Window");
  xvt_test_mouse_move(pb->bar, XvtPoint{IconMiddle().v, 34});  // beside it, before the label
  EXPECT_STREQ(pb->statusText, "");
  // A text that replaced the hint stays when the pointer leaves the icon.
  xvt_test_mouse_move(pb->bar, IconMiddle());
  ViewSetStatus(pb->view, "Loading something");
  xvt_test_mouse_move(pb->bar, XvtPoint{IconMiddle().v, 34});
  EXPECT_STREQ(pb->statusText, "Loading something");
}

}  // namespace
