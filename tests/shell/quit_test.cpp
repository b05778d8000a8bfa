// Quitting: the wait for transfers, a second Exit while the first waits,
// a save question that cancels the quit, and nothing left behind: no
// window, no request, no page, and the preference file written.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

#include "crud/request.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_place.h"
#include "shell_harness.h"

namespace {

class Quit : public ShellRun {
 protected:
  void ExpectNothingLeft() {
    EXPECT_TRUE(PageWindows().empty());
    EXPECT_EQ(crud_busy(), 0);
    EXPECT_EQ(crud_running_count(), 0);
    EXPECT_EQ(PageListHead(), nullptr);
    std::string prefs;
    EXPECT_TRUE(xvt_fsys_read_file((userDir + "/Dunmarq.prf").c_str(), &prefs));
    // The main window's place is kept, with the first page window maximised.
    EXPECT_NE(prefs.find("\r\nLocation: "), std::string::npos);
    EXPECT_EQ(prefs.find(" 1 0\r\n\r\nToolbar"), std::string::npos) << prefs;
  }
  // Starts a fetch from the silent server in a background request.
  void StartSlowFetch(const SilentServer& server) {
    sock_set_timeout(60000);
    PageWindow* pw = Window();
    XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
    xvt_vobj_set_title(loc, "");
    ASSERT_TRUE(xvt_test_ctl_type(loc, server.Url().c_str()));
    ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
    Tick(3);
    ASSERT_TRUE(crud_busy());
  }
};

TEST_F(Quit, WithNothingRunningExitClosesEverythingAndWritesTheSettings) {
  Start({Fixture("first.html"), Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("First Page", 0) && Shows("Second Page", 1); }));
  xvt_menu_choose(Window()->win, kCmdExit);
  EXPECT_EQ(exitStatus, 0);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  ExpectNothingLeft();
}

TEST_F(Quit, WithATransferRunningTheWaitIsAnnounced) {
  SilentServer server;
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  StartSlowFetch(server);
  xvt_test_push_answer(1);
  AppQuit();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0],
            "Waiting for network: There are outstanding network operations, which will be waited for.");
  EXPECT_EQ(exitStatus, 0);
  ExpectNothingLeft();
}

// While the first quit shows its box, the user chooses Exit again.
int SecondExitScript(const XvtModalBox& box) {
  static int depth = 0;
  if (std::string(box.title) == "Waiting for network" && depth == 0) {
    ++depth;
    AppQuit();
    --depth;
    return 1;
  }
  return 2;  // "Exit" in the second question
}

TEST_F(Quit, ASecondExitWhileTheFirstWaitsOffersToExitAtOnce) {
  SilentServer server;
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  StartSlowFetch(server);
  const XvtModalScript saved = xvt_dm_get_script();
  std::vector<std::string> seen;
  static std::vector<std::string>* seenBoxes = nullptr;
  seenBoxes = &seen;
  xvt_dm_set_script([](const XvtModalBox& box) {
    seenBoxes->push_back(std::string(box.title) + ": " + box.text);
    return SecondExitScript(box);
  });
  AppQuit();
  xvt_dm_set_script(saved);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1],
            "Waiting for network: There are outstanding network operations, if you exit these will be aborted, "
            "exit anyway or wait");
  EXPECT_EQ(exitStatus, 0);
  // The impatient Exit still kept the settings.
  std::string prefs;
  EXPECT_TRUE(xvt_fsys_read_file((userDir + "/Dunmarq.prf").c_str(), &prefs));
}

TEST_F(Quit, CancelInTheSaveQuestionCancelsTheQuit) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  PageSetModified(Window()->view->doc, true);
  xvt_test_push_answer(2);  // Cancel
  AppQuit();
  EXPECT_EQ(exitStatus, -1);
  EXPECT_EQ(AppQuitCount(), 0);
  ASSERT_EQ(PageWindows().size(), 1u);
  EXPECT_FALSE(Window()->closing);
  xvt_test_push_answer(3);  // Don't Save
  AppQuit();
  EXPECT_EQ(exitStatus, 0);
  ExpectNothingLeft();
}

TEST_F(Quit, ClosingTheLastWindowLeavesNoWindowRequestOrPage) {
  SilentServer server;
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  StartSlowFetch(server);
  xvt_test_close_box(Window()->win);
  Tick(3);
  EXPECT_TRUE(PageWindows().empty());
  EXPECT_EQ(crud_busy(), 0);
  EXPECT_EQ(PageListHead(), nullptr);
}


// The place kept in "Location" is where the main window opens next time,
// unless it was kept on a larger screen than this one.
class Placement : public ShellRun {
 protected:
  XvtRect StartWith(const char* location) {
    // The first line holds the delete, pictures and prefetch flags.
    const std::string text = std::string("0 1 0\r\nLocation: ") + location + "\r\n";
    EXPECT_TRUE(xvt_fsys_write_file_atomic((userDir + "/Dunmarq.prf").c_str(), text.data(), text.size()));
    XvtPlacement before;  // where an earlier test may have left it
    before.normal = XvtRect{6, 5, 506, 605};
    xvt_win_set_placement(task, &before);
    Start({Fixture("first.html")});
    XvtPlacement place;
    EXPECT_TRUE(xvt_win_get_placement(task, &place));
    return place.normal;
  }
};

// left, top, right, bottom
std::vector<int> Sides(const XvtRect& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(Placement, TheKeptPlaceComesBackOnAScreenAsLarge) {
  EXPECT_EQ(Sides(StartWith("30,40,530,440, 1,1 1 0")), (std::vector<int>{30, 40, 530, 440}));
}

TEST_F(Placement, APlaceKeptOnALargerScreenIsNotUsed) {
  // Where the test left it before the start.
  EXPECT_EQ(Sides(StartWith("30,40,530,440, 30000,30000 1 0")), (std::vector<int>{5, 6, 605, 506}));
}

}  // namespace
