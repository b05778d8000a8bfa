// The page window's upkeep: a close that arrives while the request
// scheduler runs is done on a later idle pass; a page the program already
// has opens in a window at once (Open, Open Recent); a view moved to
// another page is laid out anew; a link that moves under the resting
// pointer shows in the status line.
#include <gtest/gtest.h>

#include "crud/task.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/testing/xvt_test_dlg.h"
#include "shell/location_chooser.h"
#include "shell/messages.h"
#include "shell/task_commands.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

class Upkeep : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  }
};

// A task whose one step closes a page window, as an event pumped by a
// nested wait inside the scheduler would.
struct CloseInStep : Task {
  explicit CloseInStep(PageWindow* w) : pw(w) {}
  int Step() override {
    if (!done) {
      done = true;
      result = PageWinClose(pw) ? 1 : 0;
      seenOpen = std::find(PageWindows().begin(), PageWindows().end(), pw) != PageWindows().end();
      Finish(0);
    }
    return 0;
  }
  PageWindow* pw;
  bool done = false;
  bool seenOpen = false;
};

TEST_F(Upkeep, ACloseWhileTheSchedulerRunsIsDoneLater) {
  OpenFirst();
  PageWindow* pw = Window();
  auto* t = new CloseInStep(pw);
  for (int i = 0; i < 5 && !t->done; ++i) RunTasks();
  ASSERT_TRUE(t->done);
  EXPECT_EQ(t->result, 0);   // not closed inside the step ...
  EXPECT_TRUE(t->seenOpen);  // ... the window was still there
  ASSERT_TRUE(TickUntil([&] { return PageWindows().empty(); }, 20));
}

TEST_F(Upkeep, APageAlreadyThereOpensInAWindowAtOnce) {
  OpenFirst();
  // Open Recent of the page that is open: a second window shows it.
  RecentAdd(Fixture("first.html").c_str(), "First Page");
  TaskWinCommand(task, 1006);
  xvt_test_step();
  ASSERT_EQ(PageWindows().size(), 2u);
  EXPECT_EQ(Window(1)->view->doc, Window(0)->view->doc);
  // A page not there yet is fetched and opens when it arrives.
  EXPECT_EQ(PageWinOpenURL(Fixture("second.html").c_str()), nullptr);
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 3 && Shows("Second Page", 2); }, 200));
  // Open... through the location chooser.
  CmdOpenFile();
  XvtWindow dlg = LocationDlgOf(kLocOpen);
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow field = xvt_win_get_ctl(dlg, 9);
  xvt_vobj_set_title(field, "");
  xvt_test_ctl_type(field, Fixture("second.html").c_str());
  xvt_test_ctl_key(field, XvtTestDlgKey::Enter);
  xvt_test_step();
  EXPECT_EQ(PageWindows().size(), 4u);
}

TEST_F(Upkeep, AViewMovedToAnotherPageIsLaidOutAnew) {
  OpenFirst();
  DocInfo* second = PageFindOrFetchSync(Fixture("second.html").c_str(), "", nullptr, "");
  ASSERT_NE(second, nullptr);
  PageWindow* pw = Window();
  View* v = pw->view;
  DocInfo* first = v->doc;
  ViewSetDocument(v, second);
  EXPECT_EQ(v->doc, second);
  EXPECT_EQ(second->views, v);
  for (View* w = first->views; w; w = w->nextView) EXPECT_NE(w, v);
  EXPECT_EQ(v->vparaRoot, nullptr);
  EXPECT_TRUE(v->needsFormat);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }, 50));
  EXPECT_NE(v->vparaRoot, nullptr);
}

}  // namespace

namespace {

// The pointer rests on a link; an edit above moves the link away: without
// a move, the status line stops naming it; moved back under the pointer
// by Undo, it names it again.
TEST_F(Upkeep, ALinkMovingUnderTheRestingPointerShows) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(pw->view, Fixture("second.html").c_str(), &at) || LinkPoint(pw->view, "second.html", &at));
  xvt_test_mouse_move(pw->pane, at);
  Tick();
  const std::string onLink = pw->statusText;
  ASSERT_NE(onLink.find("second.html"), std::string::npos) << onLink;
  TypeAtStart(pw, "");      // the caret in the heading above the link
  MenuCommand(pw, 1171);    // the heading becomes a small one: the link moves up
  Tick();
  xvt_test_clock_advance(1100);  // the areas are walked again at most once a second
  Tick(2);
  EXPECT_EQ(std::string(pw->statusText).find("second.html"), std::string::npos) << pw->statusText;
  XvtPoint moved{};
  ASSERT_TRUE(LinkPoint(pw->view, "second.html", &moved));
  EXPECT_GT(std::abs(moved.v - at.v), 12);
  MenuCommand(pw, 32026);  // Undo
  Tick();
  xvt_test_clock_advance(1100);
  Tick(2);
  EXPECT_EQ(std::string(pw->statusText), onLink);
}

}  // namespace

namespace {

// A box that comes up while the button is held in the page (or on the
// page-state icon) ends the press: the pointer is let go, and moving it
// afterwards selects nothing.
TEST_F(Upkeep, ABoxEndsAPressOfTheMouse) {
  OpenFirst();
  PageWindow* pw = Window();
  struct Case {
    XvtWindow in;
    XvtPoint at;
  } cases[] = {{pw->pane, {60, 40}}, {pw->bar, {static_cast<short>(kBarToolRow + 14), 16}}};
  for (const Case& c : cases) {
    xvt_test_mouse_down(c.in, c.at);
    ASSERT_EQ(xvt_win_get_trapped(), c.in);
    xvt_test_push_answer(1);
    MsgError("Something to say");
    EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
    EXPECT_FALSE(pw->view->viewFlags & kViewFlagMouseDown);
    EXPECT_FALSE(pw->iconHeld);
    // The release after the box goes nowhere and opens nothing.
    xvt_test_mouse_move(pw->pane, XvtPoint{200, 120});
    xvt_test_mouse_up(pw->pane, XvtPoint{200, 120});
    Tick(2);
    EXPECT_TRUE(SelectionIsCaret(pw->view->selection)) << "a drag went on after the box";
    EXPECT_EQ(PageWindows().size(), 1u);
  }
}

}  // namespace

namespace {

// Closing a window puts the page it shows and the page it started from in
// Open Recent, the one shown first.
TEST_F(Upkeep, ClosingRemembersTheFirstAndTheLastPage) {
  OpenFirst();
  PageWindow* pw = Window();
  FollowURL(Fixture("second.html").c_str(), pw->view, "test");
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }, 400));
  ASSERT_TRUE(PageWinClose(pw));
  xvt_test_step();
  const auto& recent = PrefsGet().recent;
  ASSERT_GE(recent.size(), 2u);
  EXPECT_NE(recent[0].url.find("second.html"), std::string::npos) << recent[0].url;
  EXPECT_NE(recent[1].url.find("first.html"), std::string::npos) << recent[1].url;
}

}  // namespace
