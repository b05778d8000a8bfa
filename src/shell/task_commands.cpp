/*
 * Routes the main window's menu commands to their handlers through one table. A command number is
 * looked up by range, its argument is worked out from its place in that range, and the row's
 * handler runs. A recorder, if set, receives the entry name and argument instead, and nothing is
 * run. A number without a row is answered with a message that names the menu item, found by
 * searching the menu resource.
 */
#include "shell/task_commands.h"

#include <string>

#include "document/page.h"
#include "platform/toolkit/xvt_wdef.h"
#include "resources/res.h"
#include "shell/messages.h"
#include "shell/miniweb_cmds.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/commands.h"
#include "shell/anim_chooser.h"
#include "shell/font_prefs.h"
#include "shell/general_prefs.h"
#include "shell/help.h"
#include "shell/history_list.h"
#include "shell/hotlist.h"
#include "shell/network_prefs.h"
#include "shell/pair_prefs.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/server_cmds.h"
#include "shell/splash.h"

namespace {

TaskCommandRecorder recorder = nullptr;
constexpr int kTaskMenuBar = 1000;

// The item's text in the main window's menu bar, without mnemonic and hint
// (from the resource, so a window without the bar shown still names it).
std::string ItemName(long command) {
  std::string out;
  XvtMenuBar* bar = xvt_res_get_menu(kTaskMenuBar);
  // Menus still to be searched, used as a stack in place of recursion. It holds pointers into the
  // loaded bar, so the bar is freed only after the walk; the name found is a copy.
  std::vector<const std::vector<XvtMenuItem>*> todo;
  if (bar) todo.push_back(&bar->menus);
  while (!todo.empty() && out.empty()) {
    const std::vector<XvtMenuItem>* items = todo.back();
    todo.pop_back();
    for (const XvtMenuItem& it : *items) {
      if (!it.children.empty()) todo.push_back(&it.children);
      if (it.tag != command || it.separator) continue;
      // The copy stops at the tab before the key hint and skips mnemonic marks; trailing dots and
      // blanks go later. "&Open...\tCtrl+O" ends as "Open".
      for (const char* p = it.text.c_str(); *p && *p != '\t'; ++p)
        if (*p != '&' && *p != '~') out += *p;
      break;
    }
  }
  if (bar) xvt_res_free_menu(bar);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out;
}

void NotHere(XvtWindow win, long command) {
  const std::string name = ItemName(command);
  // A number that is not in the menu resource either has no name to show, so the general message
  // takes over.
  if (name.empty()) {
    CmdNotAvailable(win, command);
    return;
  }
  MsgError((name + " is not available in this version").c_str());
}

// Open Recent: slot n of the list opens as a page of its own.
void OpenRecent(XvtWindow, long slot) {
  const auto& recent = PrefsGet().recent;
  const size_t i = static_cast<size_t>(slot);
  // The sign is tested on the original long, since the cast turns a negative slot into a huge
  // index. Slots past the end of the list and empty ones only beep.
  if (slot < 0 || i >= recent.size() || recent[i].url.empty()) {
    xvt_scr_beep();
    return;
  }
  PageWinOpenURL(recent[i].url.c_str());
}

// Wraps a call in a lambda without captures, giving all rows one signature; the body may use win
// and arg. A comma in the body must stand inside parentheses, or the macro would see two
// arguments.
#define RUN(body) [](XvtWindow win, long arg) { (void)win; (void)arg; body; }

constexpr bool Y = true;
constexpr bool N = false;

// Each row holds the first and last command number, the entry name, the handler, the base argument
// and whether it is available. The first match wins, so ranges must not overlap. The Open Recent
// rows together cover slots 0 to 11: 1006 is 0, 1415 is 1, and 1008 to 1017 are 2 to 11.
const std::vector<TaskCommand> kTable = {
    // File
    {1308, 1308, "NewPageCmd", RUN(CmdNewPage(nullptr)), 0, Y},
    {1307, 1307, "NewMiniWebCommand", RUN(NewMiniWebCommand(nullptr)), 0, Y},
    {1309, 1309, "NewFrameSetCmd", RUN(CmdNewFrameSet(nullptr)), 0, Y},
    {1004, 1004, "OpenCommand", RUN(CmdOpenFile()), 0, Y},
    // The second entry is item 1415, not 1007.
    {1006, 1006, "CmdOpenRecent", OpenRecent, 0, Y},
    {1415, 1415, "CmdOpenRecent", OpenRecent, 1, Y},
    {1008, 1017, "CmdOpenRecent", OpenRecent, 2, Y},
    {1019, 1019, "CopyFileCommand", RUN(CopyFileCommand(nullptr, "")), 0, Y},
    {1020, 1020, "DeleteCommand", RUN(DeleteCommandAt("")), 0, Y},
    {1024, 1024, "CmdQuit", RUN(CmdQuit()), 0, Y},
    // Tools
    {1026, 1026, "ServerSearchCommand", RUN(ServerSearchCommand(nullptr)), 0, Y},
    {1028, 1028, "ServerAdminCommand", RUN(ServerAdminCommand(nullptr)), 0, Y},
    {1030, 1030, "GeneralPrefsDialog", RUN(GeneralPrefsDialog()), 135, Y},
    {1031, 1031, "NetworkPrefsDialog", RUN(NetworkPrefsDialogPlain()), 134, Y},
    {1032, 1032, "FontPrefsDialog", RUN(FontPrefsDialog()), 142, Y},
    {1033, 1033, "MimePrefsDialog", RUN(PairPrefsDialog(static_cast<int>(arg))), kPairExtMime, Y},
    {1034, 1034, "MimePrefsDialog", RUN(PairPrefsDialog(static_cast<int>(arg))), kPairViewers, Y},
    {1035, 1035, "MimePrefsDialog", RUN(PairPrefsDialog(static_cast<int>(arg))), kPairMiniWebIcons, Y},
    {1036, 1036, "MimePrefsDialog", RUN(PairPrefsDialog(static_cast<int>(arg))), kPairSites, Y},
    {1037, 1037, "AnimationChooser", RUN(BusyAnimChooseFile()), 0, Y},
    // Browse
    {1039, 1039, "GlobalHistoryDialog", RUN(GlobalHistoryDialog()), 0, Y},
    {1040, 1040, "HotlistWinOpen", RUN(HotlistWinOpen()), 0, Y},
    // Help
    {32452, 32452, "HelpShowPage", RUN(HelpMenuCommand(arg)), 32452, Y},
    {1043, 1043, "HelpShowPage", RUN(HelpMenuCommand(arg)), 1043, Y},
    {1045, 1048, "HelpShowPage", RUN(HelpMenuCommand(arg)), 1045, Y},
    {1050, 1050, "ToggleToolTips", RUN(ToggleToolTips()), 0, Y},
    {1487, 1487, "TogglePagePopups", RUN(TogglePagePopups()), 0, Y},
    {1052, 1052, "CmdAbout", RUN(SplashOpen(win)), 0, Y},
    // Exit of a page window that a window without a page passed on.
    {kCmdExit, kCmdExit, "CmdQuit", RUN(CmdQuit()), 0, Y},
};

#undef RUN

}  // namespace

const std::vector<TaskCommand>& TaskCommands() { return kTable; }

// Returns a pointer into the constant table, which the caller must not free, or null when no range
// holds the number.
const TaskCommand* TaskCommandFind(long command) {
  for (const TaskCommand& c : kTable)
    if (command >= c.first && command <= c.last) return &c;
  return nullptr;
}

// Passing null makes commands run normally again.
void TaskCommandSetRecorder(TaskCommandRecorder r) { recorder = r; }

void TaskWinCommand(XvtWindow win, long command) {
  const TaskCommand* c = TaskCommandFind(command);
  // In a range the offset is added to the base: 1010 in the row from 1008 gives 2 + 2 = 4, the
  // fifth recent page. A single-number row passes its argument as it stands, and an unknown
  // command passes its own number.
  const long arg = !c ? command : c->first == c->last ? c->arg : c->arg + (command - c->first);
  // Comes before the test for an unknown number, so recording never raises a message box.
  if (recorder) {
    recorder(c && c->available ? c->entry : "not available", arg);
    return;
  }
  // A number no menu of this window holds: said, never dropped in silence.
  if (!c) {
    NotHere(win, command);
    return;
  }
  c->run(win, c->available ? arg : command);
}
