// Following links in a page window: a click on a link shows its target,
// Back and Forward bring the pages back at their scroll positions, a
// "#name" link scrolls the anchor's line near the top, a typed location
// opens, and a missing page shows its error page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "document/page.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/testing/xvt_test_dlg.h"
#include "shell_harness.h"
#include "shell/follow.h"
#include "shell/pane.h"
#include "shell/toolbar.h"
#include "transfer/fetch.h"
#include "view/history.h"
#include "view/inline_object.h"
#include "view/spacing.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

class Navigation : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  }
  void Click(const char* url) {
    PageWindow* pw = Window();
    XvtPoint at;
    ASSERT_TRUE(LinkPoint(pw->view, url, &at)) << url;
    xvt_test_mouse_move(pw->pane, at);
    EXPECT_NE(std::string(pw->statusText).find(url), std::string::npos) << pw->statusText;
    xvt_test_click(pw->pane, at);
  }
  // The first page open, the window's view and the point of its link to
  // the second page.
  View* OpenFirstAtLink(XvtPoint* at) {
    OpenFirst();
    PageWindow* pw = Window();
    EXPECT_TRUE(LinkPoint(pw->view, "second.html", at));
    return pw->view;
  }
};

TEST_F(Navigation, ClickBackAndForwardKeepScrollPositions) {
  OpenFirst();
  PageWindow* pw = Window();
  for (int i = 0; i < 3; ++i) xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineDown);
  EXPECT_EQ(pw->view->scrollY, 39);
  View* first = pw->view;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  EXPECT_EQ(xvt_test_shown_title(pw->win), "Second Page");
  EXPECT_EQ(pw->view->back, first);
  EXPECT_EQ(pw->view->scrollY, 0);

  xvt_menu_choose(pw->win, kCmdBackward);
  ASSERT_TRUE(Shows("First Page"));
  EXPECT_EQ(pw->view, first);
  EXPECT_EQ(pw->view->scrollY, 39);
  EXPECT_EQ(xvt_test_shown_title(pw->win), "First Page");

  xvt_menu_choose(pw->win, kCmdForward);
  ASSERT_TRUE(Shows("Second Page"));
  EXPECT_EQ(pw->view->back, first);
}

// A link is drawn in the visited colour once its page is loaded: loading
// the page repaints the windows that show links to it.
TEST_F(Navigation, LinksToAPageTurnVisitedWhenItLoads) {
  OpenFirst();
  PageWindow* pw = Window();
  View* v = pw->view;
  if (v->linksStale) ViewCollectHotAreas(v);
  const LinkArea* link = nullptr;
  for (int i = 0; i < v->linkCount; ++i)
    if (v->linkAreas[i].url && std::strcmp(v->linkAreas[i].url, "second.html") == 0) link = &v->linkAreas[i];
  ASSERT_NE(link, nullptr);
  const LinkArea area = *link;
  // Pixels of the "Link Cached Anchor" style's colour in the link's box.
  auto visited = [&] {
    XvtTestImage img;
    EXPECT_TRUE(xvt_test_window_image(pw->pane, &img));
    int n = 0;
    for (int y = area.top - v->scrollY; y < area.bottom - v->scrollY; ++y)
      for (int x = area.left - v->scrollX; x < area.right - v->scrollX; ++x)
        n += x >= 0 && y >= 0 && x < img.width && y < img.height && img.at(x, y) == 0x551A8B;
    return n;
  };
  EXPECT_EQ(visited(), 0);
  DocInfo* second = PageFindOrFetchSync(Fixture("second.html").c_str(), "", nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->flags & kDocHasContent);
  xvt_test_step();
  EXPECT_GT(visited(), 0);
}

TEST_F(Navigation, FragmentLinkScrollsTheAnchorNearTheTop) {
  OpenFirst();
  PageWindow* pw = Window();
  const int i = ViewFindAnchor(pw->view, "far");
  ASSERT_GE(i, 0);
  const int32_t y = pw->view->anchors[i].y;
  ASSERT_GT(y, pw->view->windowHeight);
  Click("#far");
  EXPECT_EQ(pw->view->scrollY, y - kAnchorTopMargin);
  EXPECT_NE(std::string(pw->statusText).find("#far"), std::string::npos) << pw->statusText;
}

// After a jump to a place in the page the keys go on from there: Page Down
// scrolls on from the anchor, and End (as Control+End) scrolls to the end
// of a page nobody clicked into. Once a click placed the caret, the jump
// takes the caret along, so Page Down does not go back to the click.
TEST_F(Navigation, KeysGoOnFromTheAnchorJumpedTo) {
  OpenFirst();
  PageWindow* pw = Window();
  View* v = pw->view;
  const int i = ViewFindAnchor(v, "far");
  ASSERT_GE(i, 0);
  const int32_t atAnchor = v->anchors[i].y - kAnchorTopMargin;
  const int32_t bottom = v->layoutHeight - v->windowHeight / 2;
  ASSERT_GT(bottom, atAnchor + v->windowHeight);

  Click("#far");
  ASSERT_EQ(v->scrollY, atAnchor);
  xvt_test_key(pw->pane, XvtTestKey::PageDown);
  EXPECT_EQ(v->scrollY, atAnchor + v->windowHeight - 26);
  xvt_test_key(pw->pane, XvtTestKey::End);
  EXPECT_EQ(v->scrollY, bottom) << "End scrolls to the end";
  xvt_test_key(pw->pane, XvtTestKey::Home);
  EXPECT_EQ(v->scrollY, 0) << "Home scrolls to the top";

  // A click into the heading places the caret near the top.
  xvt_test_click(pw->pane, XvtPoint{30, 20});
  xvt_test_step();
  ASSERT_NE(v->caretPos.vp, nullptr);
  Click("#far");
  ASSERT_EQ(v->scrollY, atAnchor);
  EXPECT_EQ(v->caretPos.vp->para, v->anchors[i].para) << "the caret went with the jump";
  xvt_test_key(pw->pane, XvtTestKey::PageDown);
  EXPECT_GT(v->scrollY, atAnchor) << "Page Down went back to the old caret";
}

TEST_F(Navigation, ScrollKeysMoveByLinesPagesAndEnds) {
  OpenFirst();
  PageWindow* pw = Window();
  View* v = pw->view;
  xvt_test_key(pw->pane, XvtTestKey::Down);
  EXPECT_EQ(v->scrollY, 13);
  xvt_test_key(pw->pane, XvtTestKey::PageDown);
  EXPECT_EQ(v->scrollY, 13 + v->windowHeight - 26);
  xvt_test_key(pw->pane, XvtTestKey::End, XVT_TEST_CONTROL);
  EXPECT_EQ(v->scrollY, v->layoutHeight - v->windowHeight / 2);
  xvt_test_key(pw->pane, XvtTestKey::Home, XVT_TEST_CONTROL);
  EXPECT_EQ(v->scrollY, 0);
  xvt_test_wheel(pw->pane, XvtPoint{50, 50}, -1);
  EXPECT_EQ(v->scrollY, 39);
}

TEST_F(Navigation, TypedLocationOpensInTheWindow) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  xvt_vobj_set_title(loc, "");
  ASSERT_TRUE(xvt_test_ctl_type(loc, Fixture("second.html").c_str()));
  ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  EXPECT_NE(pw->view->back, nullptr);
}

TEST_F(Navigation, EmptyLocationBeeps) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  xvt_vobj_set_title(loc, "  ");
  const int beeps = xvt_test_beep_count();
  ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
}

TEST_F(Navigation, MissingFileOnTheCommandLineShowsItsErrorPage) {
  const std::string missing = userDir + "/nothing-here.html";
  xvt_test_push_answer(2);  // "Create File": Cancel
  Start({missing});
  ASSERT_TRUE(TickUntil([&] {
    PageWindow* pw = Window();
    return pw && pw->view && pw->view->doc && (pw->view->doc->flags & kDocLoadFailed) && pw->view->doc->root;
  }));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("nothing-here.html does not exist.  Create it?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  PageWindow* pw = Window();
  EXPECT_NE(std::string(pw->statusText).find("404"), std::string::npos) << pw->statusText;
}

TEST_F(Navigation, AnEditingKeyOnlyBeepsUntilAClickPlacesTheCaret) {
  OpenFirst();
  PageWindow* pw = Window();
  const int beeps = xvt_test_beep_count();
  xvt_test_char(pw->pane, 'x');
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
  EXPECT_FALSE(pw->view->doc->flags & kDocModified);
  EXPECT_EQ(pw->view->scrollY, 0);
}

}  // namespace

namespace {

TEST_F(Navigation, PointerOverALinkAndControlClickThatDoesNotFollow) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtPoint at;
  ASSERT_TRUE(LinkPoint(pw->view, "second.html", &at));
  xvt_test_mouse_move(pw->pane, at);
  EXPECT_EQ(xvt_test_cursor_of(pw->pane), 1402);  // the hand
  EXPECT_EQ(std::string(pw->statusText), "Follow Link... second.html");
  xvt_test_mouse_move(pw->pane, XvtPoint{static_cast<short>(pw->view->windowHeight - 5), 3});
  EXPECT_EQ(xvt_test_cursor_of(pw->pane), CURSOR_ARROW);
  EXPECT_EQ(std::string(pw->statusText), "");
  // Control held: no link is followed.
  xvt_test_click(pw->pane, at, XVT_BUTTON_LEFT, XVT_TEST_CONTROL);
  Tick(20);
  EXPECT_EQ(std::string(pw->view->doc->title), "First Page");
  EXPECT_EQ(pw->view->back, nullptr);
}

// A press on a link taken back by releasing away from every link follows
// nothing; released on the link it follows.
TEST_F(Navigation, ReleasingAwayFromTheLinkFollowsNothing) {
  XvtPoint at{};
  View* first = OpenFirstAtLink(&at);
  PageWindow* pw = Window();
  xvt_test_mouse_down(pw->pane, at);
  XvtPoint away = at;
  away.v = static_cast<short>(away.v + 200);
  xvt_test_mouse_move(pw->pane, away);
  xvt_test_mouse_up(pw->pane, away);
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(pw->view, first);
  EXPECT_TRUE(Shows("First Page"));
  xvt_test_click(pw->pane, at);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
}

// A double click on a link opens it in a new window; the first window
// stays on (or goes back to) the page it was on.
TEST_F(Navigation, DoubleClickOnALinkOpensItInANewWindow) {
  XvtPoint at{};
  View* first = OpenFirstAtLink(&at);
  PageWindow* pw = Window();
  xvt_test_double_click(pw->pane, at);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page", 1); }));
  EXPECT_EQ(Window(0)->view, first);
  EXPECT_TRUE(Shows("First Page", 0));
}

// The page already arrived when the second click comes: the window goes
// back to the page it left and the new page opens in a window of its own.
TEST_F(Navigation, ADoubleClickAfterThePageArrivedPutsTheWindowBack) {
  XvtPoint at{};
  View* first = OpenFirstAtLink(&at);
  PageWindow* pw = Window();
  xvt_test_click(pw->pane, at);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  ASSERT_NE(pw->view, first);
  EXPECT_TRUE(FollowInNewWindow(pw->view, at.h, at.v));
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page", 1); }));
  EXPECT_EQ(Window(0)->view, first);
  EXPECT_TRUE(Shows("First Page", 0));
  // Too far from the first click, or no follow pending: an ordinary click.
  EXPECT_FALSE(FollowInNewWindow(pw->view, at.h, at.v));
}

TEST_F(Navigation, ANarrowerWindowLaysThePageOutAgain) {
  OpenFirst();
  PageWindow* pw = Window();
  const int32_t wide = pw->view->layoutHeight;
  const int oldWidth = pw->view->windowWidth;
  XvtPoint at{0, 0};
  xvt_vobj_translate_points(pw->win, xvt_vobj_get_parent(pw->win), &at, 1);
  XvtRect r{at.v, at.h, static_cast<short>(at.v + 400), static_cast<short>(at.h + 300)};
  xvt_vobj_move(pw->win, &r);
  xvt_test_step();
  PagePaneRefresh(pw);
  EXPECT_LT(pw->view->windowWidth, oldWidth);
  EXPECT_GT(pw->view->layoutHeight, wide);
  // Below the smallest size the window grows back to it.
  XvtRect tiny{at.v, at.h, static_cast<short>(at.v + 100), static_cast<short>(at.h + 120)};
  xvt_vobj_move(pw->win, &tiny);
  xvt_test_step();
  XvtRect c{};
  xvt_vobj_get_client_rect(pw->win, &c);
  EXPECT_GE(c.right, 250);
  EXPECT_GE(c.bottom, 150);
}

TEST_F(Navigation, StopAbortsTheWindowsFetch) {
  SilentServer server;
  OpenFirst();
  PageWindow* pw = Window();
  FollowURL(server.Url().c_str(), pw->view, nullptr);
  Tick(3);
  ASSERT_TRUE(crud_busy());
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
  ASSERT_TRUE(xvt_menu_choose(pw->win, kCmdStop));
  Tick(3);
  EXPECT_FALSE(crud_busy());
  EXPECT_EQ(std::string(pw->statusText), "Aborted");
  EXPECT_EQ(std::string(pw->view->doc->title), "First Page");
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
}

// Stop is offered only while something is outstanding: a page read from the
// disk leaves it off once shown, and so does a link followed to another one.
TEST_F(Navigation, StopIsOffOnceALocalPageIsShown) {
  OpenFirst();
  PageWindow* pw = Window();
  Tick(3);
  EXPECT_FALSE(crud_busy());
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
  EXPECT_FALSE(ToolbarButtonEnabled(pw, 22));  // the Stop button
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  Tick(3);
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kCmdStop));
  EXPECT_FALSE(ToolbarButtonEnabled(pw, 22));
}

}  // namespace

namespace {

TEST_F(Navigation, ChoosingAHistoryLineShowsThatPage) {
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  ASSERT_EQ(xvt_list_count_all(loc), 2);
  // The newest view first, the oldest last.
  char line[512] = {};
  xvt_list_get_elt(loc, 1, line, sizeof line);
  EXPECT_EQ(std::string(line), Fixture("first.html") + " (First Page) ");
  // Choosing a row puts its text into the field, as the toolkit reports it.
  xvt_vobj_set_title(loc, line);
  EXPECT_EQ(pw->view, first);
  EXPECT_EQ(xvt_test_shown_title(pw->win), "First Page");
  // The current page's own line leaves it and shows its bare URL.
  xvt_list_get_elt(loc, 1, line, sizeof line);
  xvt_vobj_set_title(loc, line);
  EXPECT_EQ(pw->view, first);
  char shown[512] = {};
  xvt_vobj_get_title(loc, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), Fixture("first.html"));
}

}  // namespace

namespace {

TEST_F(Navigation, FollowingALinkFromTheMiddleDropsTheForwardHistory) {
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  xvt_menu_choose(pw->win, kCmdBackward);
  ASSERT_EQ(pw->view, first);
  ASSERT_NE(first->forward, nullptr);
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page") && pw->view != first; }));
  Tick(2);  // the old forward view goes on the next idle pass
  EXPECT_EQ(pw->view->back, first);
  EXPECT_EQ(first->forward, pw->view);
  EXPECT_EQ(pw->view->forward, nullptr);
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kCmdForward));
}

TEST_F(Navigation, CancelToTheSaveQuestionKeepsTheForwardHistory) {
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  View* second = pw->view;
  PageSetModified(second->doc, true);
  xvt_menu_choose(pw->win, kCmdBackward);
  ASSERT_EQ(pw->view, first);
  // Another page: the modified page ahead would lose its only view, so the
  // user is asked first.
  const std::string third = userDir + "/third.html";
  std::FILE* f = std::fopen(third.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("<TITLE>Third Page</TITLE><P>three", f);
  std::fclose(f);
  xvt_test_push_answer(2);  // Cancel
  FollowURL(third.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Third Page"); }));
  Tick(2);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  // The page arrived inside a task step: the new view went after the current
  // one at once, and the history after it, asked about later, stays.
  EXPECT_EQ(first->forward, pw->view);
  EXPECT_EQ(pw->view->forward, second);
  PageSetModified(second->doc, false);
}

}  // namespace

namespace {

// The page layer walks a page's views through the shell's services: a page
// left for another in its window has no live view any more (the low-memory
// purge may drop it); the shown one has, and it is the one raised.
TEST_F(Navigation, APageLeftInHistoryHasNoLiveView) {
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  DocInfo* firstDoc = first->doc;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  EXPECT_FALSE(PageHasLiveView(firstDoc));
  EXPECT_TRUE(PageHasLiveView(pw->view->doc));
  EXPECT_EQ(PageFirstLiveView(pw->view->doc), pw->view);
  EXPECT_EQ(PageFirstLiveView(firstDoc), nullptr);
}

// Backward leaves a page whose link is still being fetched: that fetch
// ends with it, and the page it asked for never takes the window later. A
// page held by a save is not left.
TEST_F(Navigation, BackwardAbortsTheFetchOfThePageLeft) {
  SilentServer server;
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  Click("second.html");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  // While a save holds the page (temporarily locked) it stays.
  View* second = pw->view;
  second->doc->flags |= kDocLoading;
  const int beeps = xvt_test_beep_count();
  CmdBackward(pw);
  EXPECT_EQ(pw->view, second);
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
  second->doc->flags &= ~kDocLoading;
  FollowURL(server.Url().c_str(), pw->view, nullptr);
  Tick(3);
  ASSERT_TRUE(crud_busy());
  ASSERT_TRUE(xvt_menu_choose(pw->win, kCmdBackward));
  Tick(3);
  EXPECT_EQ(pw->view, first);
  EXPECT_FALSE(crud_busy()) << "the fetch of the page left goes on";
}
}  // namespace
