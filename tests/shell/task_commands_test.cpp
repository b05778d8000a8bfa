// The main window's own menu bar (shown while no page window is open):
// every item reaches its entry of the task window's table with its
// argument, the second Open Recent item is 1415, and an item whose part of
// the program this version lacks says so, never nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"
#include "shell/app.h"
#include "shell/task_commands.h"
#include "shell_harness.h"

namespace {

struct Call {
  std::string entry;
  long arg;
};
std::vector<Call> calls;

void Collect(const std::vector<XvtMenuItem>& items, std::vector<long>* out) {
  for (const XvtMenuItem& it : items) {
    if (!it.children.empty()) Collect(it.children, out);
    else if (it.tag > 0) out->push_back(it.tag);
  }
}

void Send(XvtWindow task, long tag) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  TaskWinEvent(task, &ev);  // the main window's handler, as its menu bar sends it
  xvt_test_step();
}

class TaskCommands : public ShellRun {
 protected:
  void TearDown() override {
    TaskCommandSetRecorder(nullptr);
    ShellRun::TearDown();
  }
};

TEST_F(TaskCommands, EveryMainMenuItemReachesItsEntry) {
  Start({});
  XvtMenuBar* bar = xvt_res_get_menu(1000);
  ASSERT_NE(bar, nullptr);
  std::vector<long> tags;
  Collect(bar->menus, &tags);
  xvt_res_free_menu(bar);
  TaskCommandSetRecorder([](const char* entry, long arg) { calls.push_back({entry, arg}); });
  std::vector<long> notAvailable;
  for (long tag : tags) {
    calls.clear();
    Send(task, tag);
    ASSERT_EQ(calls.size(), 1u) << "command " << tag << " reached no entry";
    ASSERT_NE(TaskCommandFind(tag), nullptr) << "command " << tag << " has no row";
    if (calls[0].entry == "not available") notAvailable.push_back(tag);
  }
  struct Want {
    long tag;
    const char* entry;
    long arg;
  } want[] = {
      {1308, "NewPageCmd", 0},     {1309, "NewFrameSetCmd", 0}, {1004, "OpenCommand", 0},
      {1006, "CmdOpenRecent", 0},  {1415, "CmdOpenRecent", 1},  {1008, "CmdOpenRecent", 2},
      {1017, "CmdOpenRecent", 11}, {1024, "CmdQuit", 0},        {1030, "GeneralPrefsDialog", 135},
      {1052, "CmdAbout", 0},       {1085, "CmdQuit", 0},        {1019, "CopyFileCommand", 0},
      {1020, "DeleteCommand", 0},  {1026, "ServerSearchCommand", 0}, {1028, "ServerAdminCommand", 0},
  };
  for (const Want& w : want) {
    calls.clear();
    Send(task, w.tag);
    ASSERT_EQ(calls.size(), 1u) << w.tag;
    EXPECT_EQ(calls[0].entry, w.entry) << w.tag;
    EXPECT_EQ(calls[0].arg, w.arg) << w.tag;
  }
  // Every row of the menus runs its command.
  EXPECT_EQ(notAvailable, std::vector<long>{});
  std::printf("main window commands answering \"not available\": %zu of %zu\n", notAvailable.size(), tags.size());
}

TEST_F(TaskCommands, ACommandOfAMissingPartSaysSo) {
  Start({});
  struct Case {
    long tag;
    const char* says;
  } cases[] = {
      {4999, "is not available in this version"},  // a number no menu holds
      {1415, nullptr},                               // an empty recent slot beeps
  };
  for (const Case& c : cases) {
    xvt_test_reset_boxes();
    const int beeps = xvt_test_beep_count();
    if (c.says) xvt_test_push_answer(1);
    Send(task, c.tag);
    if (c.says) {
      ASSERT_FALSE(xvt_test_boxes_seen().empty()) << c.tag;
      EXPECT_NE(xvt_test_boxes_seen().back().find(c.says), std::string::npos) << "[" << xvt_test_boxes_seen().back() << "]";
    } else {
      EXPECT_TRUE(xvt_test_boxes_seen().empty());
      EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
    }
  }
}

TEST_F(TaskCommands, TheSecondRecentItemOpensTheSecondSlot) {
  Start({});
  ASSERT_TRUE(WinRegistryCloseAll());  // the main window with no page window
  xvt_test_step();
  ASSERT_TRUE(PageWindows().empty());
  RecentAdd(Fixture("first.html").c_str(), "First Page");
  RecentAdd(Fixture("second.html").c_str(), "Second Page");  // newest first: slot 0
  Send(task, 1415);
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }, 200));
  EXPECT_EQ(PageWindows().size(), 1u);
}

}  // namespace
