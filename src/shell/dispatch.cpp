/*
 * Turns a menu or toolbar command number into a call on a page window. PageWinDispatch looks the
 * number up in one constant table, works out the row's argument, and either reports the row to an
 * installed recorder or runs its function. Numbers with no row are passed on to the task window as
 * an E_COMMAND event. Before a command runs, deferred paragraph ids are settled, and for the two
 * save commands the title is committed too. Afterwards the menus are refreshed, provided the
 * window is still open.
 */
#include "shell/dispatch.h"

#include <algorithm>

#include "crud/store.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/commands.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/print_cmds.h"
#include "shell/refresh.h"
#include "shell/clipboard_cmds.h"
#include "shell/applet_dialog.h"
#include "shell/attr_cmds.h"
#include "shell/anim_chooser.h"
#include "shell/find_dialog.h"
#include "shell/font_prefs.h"
#include "shell/form_dialogs.h"
#include "shell/frame_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/element_dialogs.h"
#include "shell/general_prefs.h"
#include "shell/help.h"
#include "shell/history_list.h"
#include "shell/hotlist.h"
#include "shell/autolinks.h"
#include "shell/link_check.h"
#include "shell/network_prefs.h"
#include "shell/page_attrs.h"
#include "shell/pair_prefs.h"
#include "shell/toolbar_prefs.h"
#include "shell/import_cmds.h"
#include "shell/load_images.h"
#include "shell/map_editor.h"
#include "shell/miniweb_cmds.h"
#include "shell/save_cmds.h"
#include "shell/server_cmds.h"
#include "shell/spell_dialog.h"
#include "shell/source_window.h"
#include "shell/splash.h"
#include "shell/table_dialogs.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

// While this is set, PageWinDispatch hands each command that has a row to it in place of running
// it; null means commands run normally.
PageCommandRecorder recorder = nullptr;

using Run = void (*)(PageWindow* pw, long arg, bool shift);

// The slot is the offset from command 1059, so 1061 asks for slot 2. The range has 12 slots
// whatever the length of the stored list, which is why a slot may point past its end.
void OpenRecent(PageWindow* pw, long slot, bool) {
  const auto& recent = PrefsGet().recent;
  // The negative test comes before the cast to size_t, and the size test before the element is
  // read. With two stored pages, slot 2 fails on 2 >= 2 and only beeps; an entry with an empty
  // address does the same.
  if (slot < 0 || static_cast<size_t>(slot) >= recent.size() || recent[static_cast<size_t>(slot)].url.empty()) {
    xvt_scr_beep();
    return;
  }
  // A recent page opens in a window of its own; this one keeps its page.
  OpenURL(recent[static_cast<size_t>(slot)].url.c_str(), pw->view, kOpenNewWindow, kFetchBrowse, "Brelvo: Open Recent");
}

// PageWindowReload is reached only when FramesReload returns true; a false result ends the command
// there.
void Reload(PageWindow* pw, long, bool) {
  if (!FramesReload(pw->view)) return;  // a frameset's frames come again with it
  PageWindowReload(pw->view);
}

// The Help menu: the row's argument is its command, which names the page.
void HelpMenu(PageWindow*, long command, bool) { HelpMenuCommand(command); }

// Written as a named function because the RUN lambdas leave their shift parameter unnamed and
// cannot read it. This is the one row function that acts on shift; the other named ones ignore it.
void LineBreak(PageWindow* pw, long, bool shift) {
  if (shift) CmdLineBreakClearAll(pw);
  else CmdLineBreak(pw);
}

// Wraps a call in a lambda without captures, which converts to the plain function pointer a row
// stores. The body sees only pw and arg, and the void casts quiet warnings where it uses neither.
// Commas are fine inside the call's own parentheses, but a comma outside them would split the
// macro argument.
#define RUN(body) [](PageWindow* pw, long arg, bool) { (void)pw; (void)arg; body; }

// Rows whose entry this version has; N(...) rows answer "not available".
constexpr bool Y = true;
constexpr bool N = false;

// Each row holds the first and last command number, a name for the recorder, the function, the
// base argument and the availability flag. In a range the base is the value for the first number:
// headings start at 1, so 1168 gives 1 + 2 = 3, while colours start at 0, so 1148 to 1163 index
// kMenuColours from 0 to 15 and that array needs 16 entries. Some rows, such as 1243 with 135,
// carry an argument their function ignores; the recorder still receives it. Names may repeat, so
// they do not identify a row.
const std::vector<PageCommand> kTable = {
    // File
    {1308, 1308, "NewPageCmd", RUN(CmdNewPage(pw)), 0, Y},
    {1307, 1307, "NewMiniWebCommand", RUN(NewMiniWebCommand(pw)), 0, Y},
    {1056, 1056, "NewFrameSetCmd", RUN(CmdNewFrameSet(pw)), 0, Y},
    {1004, 1004, "OpenCommand", RUN(CmdOpenFile()), 0, Y},
    {1059, 1070, "CmdOpenRecent", OpenRecent, 0, Y},
    {1071, 1071, "CmdClose", RUN(PageWinClose(pw)), 0, Y},
    {1073, 1073, "CmdSaveEntry", RUN(CmdSaveEntry(pw)), 0, Y},
    {1074, 1074, "CmdSaveAsEntry", RUN(CmdSaveAsEntry(pw)), 0, Y},
    {1076, 1076, "CmdImport", RUN(CmdImport(pw)), 0, Y},
    {1077, 1077, "CopyFileCommand",
     RUN(CopyFileCommand(pw->view, pw->view && pw->view->doc ? pw->view->doc->url : nullptr)), 0, Y},
    {1078, 1078, "DeleteCommand", RUN(DeleteCommand(pw)), 0, Y},
    {1080, 1080, "CmdPageSetup", RUN(CmdPageSetup(pw)), 0, Y},
    {1081, 1081, "CmdPrint", RUN(CmdPrint(pw)), 0, Y},
    {1085, 1085, "CmdQuit", RUN(CmdQuit()), 0, Y},
    // Edit
    {32026, 32026, "CmdUndo", RUN(CmdUndo(pw)), 0, Y},
    {1088, 1088, "CmdRedo", RUN(CmdRedo(pw)), 0, Y},
    {32027, 32027, "CmdCut", RUN(CmdCut(pw)), 0, Y},
    {32028, 32028, "CmdCopy", RUN(CmdCopy(pw)), 0, Y},
    {32029, 32029, "CmdPaste", RUN(CmdPaste(pw)), 0, Y},
    {1093, 1093, "CmdClear", RUN(CmdClear(pw)), 0, Y},
    {1094, 1094, "ViewSelectAll", RUN(CmdSelectAll(pw)), 0, Y},
    {1096, 1096, "ViewCopyUrl", RUN(CmdCopyUrl(pw)), 0, Y},
    {1097, 1097, "CmdPaste", RUN(CmdPaste(pw)), 0, Y},
    {1099, 1099, "CmdFind", RUN(CmdFind(pw)), 0, Y},
    {1100, 1100, "CmdFindNext", RUN(CmdFindNext(pw)), 0, Y},
    // Element
    {1102, 1102, "CmdGetAttribute", RUN(CmdGetAttribute(pw)), 0, Y},
    {1104, 1104, "CmdHorizontalRule", RUN(CmdHorizontalRule(pw)), 0, Y},
    {1105, 1105, "CmdLineBreak", LineBreak, 0, Y},
    {1107, 1107, "CmdLink", RUN(CmdLink(pw)), 0, Y},
    {1108, 1108, "CmdAnchor", RUN(CmdAnchor(pw)), 0, Y},
    {1484, 1484, "CmdEmailLink", RUN(CmdEmailLink(pw)), 0, Y},
    {1110, 1110, "CmdImage", RUN(CmdImage(pw)), 0, Y},
    {1111, 1111, "CmdImageMap", RUN(CmdImageMap(pw)), 0, Y},
    {1113, 1113, "CmdUnlink", RUN(CmdUnlink(pw)), 0, Y},
    {1115, 1115, "AppletDlgOpen", RUN(AppletDlgOpen(pw)), 0, Y},
    // Format
    {1117, 1117, "CmdExitFormat", RUN(CmdExitFormat(pw)), 0, Y},
    {1118, 1118, "CmdRemoveFormatEntry", RUN(CmdRemoveFormatEntry(pw)), 0, Y},
    {1121, 1121, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0, Y},
    {1122, 1122, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x70, Y},
    {1123, 1123, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x75, Y},
    {1124, 1124, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x7D, Y},
    {1125, 1125, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x7C, Y},
    {1127, 1127, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x77, Y},
    {1128, 1128, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x82, Y},
    {1130, 1130, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x7A, Y},
    {1131, 1131, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x7B, Y},
    {1133, 1133, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x71, Y},
    {1134, 1134, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x72, Y},
    {1135, 1135, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x73, Y},
    {1136, 1136, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x74, Y},
    {1137, 1137, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x76, Y},
    {1138, 1138, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x78, Y},
    {1139, 1139, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x79, Y},
    {1140, 1140, "CmdTypeStyleEntry", RUN(CmdTypeStyleEntry(pw, static_cast<int>(arg))), 0x7E, Y},
    {1142, 1142, "CmdFontBigger", RUN(CmdFontBigger(pw)), 0, Y},
    {1143, 1143, "CmdFontSmaller", RUN(CmdFontSmaller(pw)), 0, Y},
    {1145, 1145, "CmdDefaultColor", RUN(CmdDefaultColor(pw)), 0, Y},
    {1146, 1146, "TextColorCommand", RUN(TextColorCommand(pw)), 0, Y},
    {1148, 1163, "TextColorApply", RUN(TextColorApply(pw, kMenuColours[arg])), 0, Y},
    {1166, 1171, "CmdHeading", RUN(CmdHeading(pw, static_cast<int>(arg))), 1, Y},
    {1173, 1173, "CmdParagraphKind", RUN(CmdParagraphKind(pw, static_cast<int>(arg))), 0x36, Y},
    {1174, 1174, "CmdParagraphKind", RUN(CmdParagraphKind(pw, static_cast<int>(arg))), 0x38, Y},
    {1175, 1175, "CmdParagraphKind", RUN(CmdParagraphKind(pw, static_cast<int>(arg))), 0x3A, Y},
    {1177, 1177, "CmdNewParagraph", RUN(CmdNewParagraph(pw)), 0, Y},
    {1179, 1182, "CmdAlign", RUN(CmdAlign(pw, static_cast<int>(arg))), 0, Y},
    {1183, 1183, "CmdAlign", RUN(CmdAlign(pw, -1)), -1, Y},
    {1186, 1186, "CmdList", RUN(CmdList(pw, static_cast<int>(arg))), 0x33, Y},
    {1187, 1187, "CmdList", RUN(CmdList(pw, static_cast<int>(arg))), 0x32, Y},
    {1188, 1188, "CmdList", RUN(CmdList(pw, static_cast<int>(arg))), 0x31, Y},
    {1190, 1190, "CmdDefinitionTerm", RUN(CmdDefinitionTerm(pw)), 0, Y},
    {1191, 1191, "CmdDefinitionItem", RUN(CmdDefinitionItem(pw)), 0, Y},
    {1192, 1192, "FormDialog", RUN(CmdFormDialog(pw)), 0, Y},
    {1193, 1193, "CmdShowBorder", RUN(CmdShowBorder(pw)), 0, Y},
    {1195, 1195, "CmdPageAttributes", RUN(CmdPageAttributes(pw)), 0, Y},
    {1197, 1197, "CmdFrameSize", RUN(CmdFrameSize(pw)), 0, Y},
    {1198, 1198, "FrameInfoDialog", RUN(CmdFrameInfo(pw)), 0, Y},
    {1489, 1489, "CmdDeleteFrame", RUN(CmdDeleteFrame(pw)), 0, Y},
    {1505, 1505, "CmdSelectFrameset", RUN(CmdSelectFrameset(pw)), 0, Y},
    {1200, 1200, "CmdShowFrames", RUN(CmdShowFrames(pw)), 0, Y},
    // Table
    {1202, 1202, "CmdCreateTable", RUN(CmdCreateTable(pw)), 0, Y},
    {1204, 1204, "CmdInsertRow", RUN(CmdInsertRow(pw)), 0, Y},
    {1205, 1205, "CmdDeleteRow", RUN(CmdDeleteRow(pw)), 0, Y},
    {1206, 1206, "CmdInsertColumn", RUN(CmdInsertColumn(pw)), 0, Y},
    {1207, 1207, "CmdDeleteColumn", RUN(CmdDeleteColumn(pw)), 0, Y},
    {1208, 1208, "CmdAlterTable", RUN(CmdAlterTable(pw)), 0, Y},
    {1210, 1210, "CmdSplitCell", RUN(CmdSplitCell(pw)), 0, Y},
    {1211, 1211, "CmdMergeCell", RUN(CmdMergeCell(pw)), 0, Y},
    {1483, 1483, "CmdCenterTable", RUN(CmdCenterTableEntry(pw)), 0, Y},
    {1523, 1523, "CmdTableBackgroundColor", RUN(CmdTableBackgroundColor(pw)), 0, Y},
    {1213, 1213, "CmdSetCellKind", RUN(CmdSetCellKind(pw, static_cast<int>(arg))), 0x41, Y},
    {1214, 1214, "CmdSetCellKind", RUN(CmdSetCellKind(pw, static_cast<int>(arg))), 0x40, Y},
    {1217, 1220, "CmdVAlignRow", RUN(CmdVAlignRow(pw, static_cast<int>(arg))), 0, Y},
    {1222, 1224, "CmdVAlignCell", RUN(CmdVAlignCell(pw, static_cast<int>(arg))), 0, Y},
    // Tools
    {1226, 1226, "SrcWinOpenCmd", RUN(SrcWinOpenCmd(pw)), 0, Y},
    {1228, 1228, "SpellCheckCmd", RUN(SpellCheckCmd(pw)), 0, Y},
    {1230, 1230, "WebizeCommand", RUN(WebizeCommand(pw)), 0, Y},
    {1231, 1231, "LinkCheckCommand", RUN(LinkCheckCommand(pw)), 0, Y},
    {1232, 1232, "AutoLinksCommand", RUN(AutoLinksCommand(pw)), 0, Y},
    {1233, 1233, "ServerSearchCommand", RUN(ServerSearchCommand(pw)), 0, Y},
    {1235, 1235, "ServerAdminCommand", RUN(ServerAdminCommand(pw)), 0, Y},
    {1237, 1237, "LockCommand", RUN(LockCommand(pw)), 0, Y},
    {1238, 1238, "UnlockCommand", RUN(UnlockCommand(pw)), 0, Y},
    {1240, 1240, "ServerPermissionsCommand", RUN(ServerPermissionsCommand(pw)), -2, Y},
    {1241, 1241, "ServerVersionsCommand", RUN(ServerVersionsCommand(pw)), 0, Y},
    {1488, 1488, "ServerHelpersAdminCommand", RUN(ServerHelpersAdminCommand(pw)), 0, Y},
    {1243, 1243, "GeneralPrefsDialog", RUN(GeneralPrefsDialog()), 135, Y},
    {1244, 1244, "NetworkPrefsDialog", RUN(NetworkPrefsDialog()), 134, Y},
    {1245, 1245, "FontPrefsDialog", RUN(FontPrefsDialog()), 142, Y},
    {1246, 1250, "MimePrefsDialog", RUN(PairPrefsDialog(arg == 3 ? kPairMiniWebIcons : arg == 4 ? kPairSites : static_cast<int>(arg))), 0, Y},
    {1251, 1251, "AnimationChooser", RUN(BusyAnimChooseFile()), 0, Y},
    {1252, 1252, "ToolbarDialog", RUN(ToolbarConfigDialog()), 0, Y},
    // Browse
    {1254, 1254, "CmdBackward", RUN(CmdBackward(pw)), 0, Y},
    {1255, 1255, "CmdForward", RUN(CmdForward(pw)), 0, Y},
    {1256, 1256, "WinStop", RUN(WinStop(pw)), 0, Y},
    {1258, 1258, "CmdReload", Reload, 0, Y},
    {1259, 1259, "CmdLoadImages", RUN(ViewLoadImages(FramesCommandView(pw))), 0, Y},
    {1261, 1261, "GlobalHistoryDialog", RUN(GlobalHistoryDialog()), 0, Y},
    {1262, 1262, "HotlistWinOpen", RUN(HotlistWinOpen()), 0, Y},
    {1263, 1263, "HotlistAddPage", RUN(HotlistAddPage(pw)), 0, Y},
    // Help
    {32452, 32452, "HelpShowPage", HelpMenu, 32452, Y},
    {1266, 1266, "HelpShowPage", HelpMenu, 1266, Y},
    {1268, 1268, "HelpShowPage", HelpMenu, 1268, Y},
    {1269, 1269, "HelpShowPage", HelpMenu, 1269, Y},
    {1270, 1270, "HelpShowPage", HelpMenu, 1270, Y},
    {1271, 1271, "HelpShowPage", HelpMenu, 1271, Y},
    {1273, 1273, "ToggleToolTips", RUN(ToggleToolTips()), 0, Y},
    {1485, 1485, "TogglePagePopups", RUN(TogglePagePopups()), 0, Y},
    {1275, 1275, "CmdAbout", RUN(SplashOpen(xvt_app_get_task_win())), 0, Y},
};

#undef RUN

}  // namespace

// Gives out the very table that PageCommandFind searches, by reference. It is const, so rows keep
// their addresses and a pointer to one can be held.
const std::vector<PageCommand>& PageCommands() { return kTable; }

// Both ends of a range are included: 1070 still finds the recent-page row, 1071 finds CmdClose,
// and 1072 finds nothing and yields null.
const PageCommand* PageCommandFind(long command) {
  // The loop variable has to stay a reference, since its address is returned; a copy would leave
  // the caller with a dangling pointer. The first matching row wins, so a new range that
  // overlapped an earlier one would be hidden where they meet.
  for (const PageCommand& c : kTable)
    if (command >= c.first && command <= c.last) return &c;
  return nullptr;
}

// Replaces any earlier recorder; passing null makes commands run again.
void PageCommandSetRecorder(PageCommandRecorder r) { recorder = r; }

// The order of the steps matters: the lookup decides whose command it is, the recorder is asked
// before anything is changed, the document is brought up to date before the command reads it, and
// the menus come last so that they show the result.
void PageWinDispatch(PageWindow* pw, long command, bool shift) {
  // Without a window nothing happens at all, not even the hand-over to the task window.
  if (!pw) return;
  const PageCommand* c = PageCommandFind(command);
  // This comes before the recorder test, so numbers without a row go to the task window even while
  // a recorder is set.
  if (!c) {
    // Not a page command: the task window's dispatcher has it.
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = command;
    ev.v.cmd.shift = shift;
    // With no task window the command is dropped silently.
    if (XvtWindow task = xvt_app_get_task_win()) xvt_win_dispatch_event(task, &ev);
    return;
  }
  // A row's argument: fixed, or counted from the first number of a range.
  const long arg = c->first == c->last ? c->arg : c->arg + (command - c->first);
  // Returning here leaves the document, the title and the menus untouched. An unavailable row is
  // reported under a fixed text in place of its name, but with the argument worked out above.
  if (recorder) {
    recorder(c->available ? c->entry : "not available", arg, shift);
    return;
  }
  // Commands read paragraph ids from the selection and the tree: a long
  // paste's deferred renumbering is done first, in the page the command
  // edits (the active frame's) and in the window's own.
  if (pw->view) {
    // The command's view may be null or the window's own; the second test keeps the same document
    // from being renumbered twice, as the next line handles the window's own.
    if (View* v = FramesCommandView(pw); v && v != pw->view) DocRenumberDeferred(v->doc);
    DocRenumberDeferred(pw->view->doc);
  }
  // A title typed but not yet committed is saved with the page.
  if ((command == 1073 || command == 1074) && pw->view) ViewCommitTitle(pw->view);
  // An available row gets its worked-out argument, an unavailable one the raw command number.
  // After this call pw may point to a destroyed window, so the next step only compares its address
  // with the open windows and uses it once found there. That relies on a closing window being
  // taken out of PageWindows().
  c->run(pw, c->available ? arg : command, shift);
  // The command may have closed the window.
  if (std::find(PageWindows().begin(), PageWindows().end(), pw) != PageWindows().end()) PageWinUpdateMenus(pw);
}
