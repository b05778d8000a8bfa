/*
 * Runs the Find/Replace dialog for page, HTML source and MiniWeb windows. An entry ties a window
 * to its find state and its dialog, while the pattern and options are shared by all windows
 * through FindSettings(). Control events change those settings or run a search step on the entry's
 * state, and the search reports back through hooks that look up the entry by that state. Closing a
 * dialog keeps the entry; the window's Forget call destroys the dialog and drops the entry.
 */
#include "shell/find_dialog.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/find.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/dialog_table.h"
#include "shell/frame_dialogs.h"
#include "shell/help.h"
#include "shell/menu_state.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/source_window.h"
#include "view/view.h"

namespace {

constexpr long kFindDialog = 124;
constexpr long kFindNextItem = 1100;
enum : short { kFind = 1, kClose = 2, kReplace = 3, kReplaceAll = 4, kHelp = 5, kPattern = 6, kReplacement = 7,
               kWholeWords = 8, kMatchCase = 9, kBackward = 10, kStatus = 14 };

// The find state of one page window and its dialog; for an HTML source
// window or a MiniWeb window, its dialog over the find state that window
// keeps.
struct Entry {
  // Which window the entry serves: the functions that make entries set one of pw, srcWin and mwWin
  // and leave the other two null.
  PageWindow* pw = nullptr;
  FindWindow fw;
  XvtWindow dlg = NULL_WIN;
  XvtWindow srcWin = NULL_WIN;
  // Borrowed from the source window, as mwFind is from the MiniWeb window, so the entry must be
  // forgotten before that find state goes.
  FindWindow* srcFind = nullptr;
  XvtWindow mwWin = NULL_WIN;
  FindWindow* mwFind = nullptr;
  FindWindow* Target() { return srcWin ? srcFind : mwWin ? mwFind : &fw; }
};
std::vector<std::unique_ptr<Entry>> g_entries;

Entry* EntryOf(PageWindow* pw, bool make) {
  for (auto& e : g_entries)
    if (e->pw == pw) return e.get();
  if (!make || !pw) return nullptr;
  g_entries.push_back(std::make_unique<Entry>());
  Entry* e = g_entries.back().get();
  e->pw = pw;
  e->fw.owner = e;
  return e;
}

// Finds the window's entry or, with `make`, adds one. `fw` counts only for a new entry; one
// already there keeps the find state it was made with.
Entry* EntryOfSource(XvtWindow srcWin, FindWindow* fw, bool make) {
  for (auto& e : g_entries)
    if (e->srcWin && e->srcWin == srcWin) return e.get();
  if (!make || !srcWin || !fw) return nullptr;
  g_entries.push_back(std::make_unique<Entry>());
  Entry* e = g_entries.back().get();
  e->srcWin = srcWin;
  e->srcFind = fw;
  return e;
}

Entry* EntryOfMiniWeb(XvtWindow mwWin, FindWindow* fw, bool make) {
  for (auto& e : g_entries)
    if (e->mwWin && e->mwWin == mwWin) return e.get();
  if (!make || !mwWin || !fw) return nullptr;
  g_entries.push_back(std::make_unique<Entry>());
  Entry* e = g_entries.back().get();
  e->mwWin = mwWin;
  e->mwFind = fw;
  return e;
}

// The entry whose search this is: a source window's find state belongs to
// the source window, not to an entry here.
Entry* EntryOfFind(FindWindow* fw) {
  for (auto& e : g_entries)
    if (e->Target() == fw) return e.get();
  return nullptr;
}

Entry* EntryOfDialog(XvtWindow dlg) {
  for (auto& e : g_entries)
    if (e->dlg == dlg) return e.get();
  return nullptr;
}

// The view a window searches: its active frame, else its page.
void Sync(Entry* e) {
  // Source and MiniWeb entries search a state their window keeps, so there is no view to refresh
  // here.
  if (!e->pw) return;
  View* frame = FrameActiveOf(e->pw);
  e->fw.view = frame ? frame : e->pw->view;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return dlg ? xvt_win_get_ctl(dlg, id) : NULL_WIN; }

std::string FieldText(XvtWindow dlg, short id) {
  // Zeroed first, so a control that is not there gives an empty string.
  char buf[kFindFieldMax + 2] = {};
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_get_title(c, buf, sizeof buf);
  return buf;
}

// Check boxes never tick themselves: the click toggles; the new state.
bool Toggle(XvtWindow dlg, short id) {
  XvtWindow c = Ctl(dlg, id);
  if (!c) return false;
  xvt_ctl_set_checked(c, !xvt_ctl_is_checked(c));
  return xvt_ctl_is_checked(c);
}

void UpdateButtons(XvtWindow dlg) {
  const bool any = FindNextEnabled();
  for (short id : {kFind, kReplace, kReplaceAll})
    if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, any);
}

void UpdateFindNextItem(PageWindow* pw) {
  if (pw && pw->win) xvt_menu_set_item_enabled(pw->win, kFindNextItem, FindNextEnabled());
}
void UpdateSourceFindNext(XvtWindow srcWin) {
  if (srcWin && xvt_vobj_is_valid(srcWin)) xvt_menu_set_item_enabled(srcWin, kFindNextItem, FindNextEnabled());
}
// A MiniWeb window's Find Next item: the same rule as a source window's.
void UpdateMiniWebFindNext(XvtWindow mwWin) { UpdateSourceFindNext(mwWin); }

// Every window's Find Next follows the shared pattern.
void UpdateAllFindNext() {
  // Page windows are reached whether or not they have an entry; source and MiniWeb windows are
  // reached here through their entries.
  for (PageWindow* pw : PageWindows()) {
    UpdateFindNextItem(pw);
    PageWinUpdateUndoItems(pw);  // the tool bar's buttons follow their items
  }
  for (auto& e : g_entries) {
    UpdateSourceFindNext(e->srcWin);
    UpdateMiniWebFindNext(e->mwWin);
  }
}

// Shows a search message in the window's status line and in the dialog, if one is open. Empty text
// clears a page window's line and brings back a MiniWeb's default one. For a source window this
// writes to the dialog alone. `text` must not be null.
void UiStatus(FindWindow* fw, const char* text) {
  Entry* e = EntryOfFind(fw);
  if (!e) return;
  if (e->pw) {
    if (*text) ViewSetStatus(e->fw.view ? e->fw.view : e->pw->view, text);
    else StatusLineSetText(e->pw, "");
  }
  if (MiniWebWin* w = e->mwWin ? MiniWebWinOf(e->mwWin) : nullptr) {
    if (*text) MiniWebWinSetStatus(w, text);
    else MiniWebWinDefaultStatus(w);
  }
  if (XvtWindow c = Ctl(e->dlg, kStatus)) xvt_vobj_set_title(c, text);
}

void UiButton(FindWindow* fw, const char* title) {
  Entry* e = EntryOfFind(fw);
  if (XvtWindow c = e ? Ctl(e->dlg, kFind) : NULL_WIN) xvt_vobj_set_title(c, title);
}

void UiMenus(FindWindow* fw) {
  // Source windows are found from the find state itself, so their menu is updated even when no
  // dialog was ever opened and no entry exists.
  if (fw->kind == FindWindowKind::kSource) {
    UpdateSourceFindNext(SrcWinOfFind(fw));
    return;
  }
  if (fw->kind == FindWindowKind::kMiniWeb) {
    if (Entry* e = EntryOfFind(fw)) UpdateMiniWebFindNext(e->mwWin);
    return;
  }
  Entry* e = EntryOfFind(fw);
  if (e && e->pw) PageWinUpdateMenus(e->pw);
}

// Runs one step of the facility for the window, giving the keyboard focus
// back to what held it (normally the dialog's field).
template <class Step>
void Run(Entry* e, Step step) {
  if (!e || (!e->pw && !e->srcWin && !e->mwWin)) return;
  Sync(e);
  // Noted before the step, as the step may move the focus. It is given back only if the object is
  // still valid and the entry has a dialog; Find Next without a dialog leaves the focus where the
  // step put it.
  const XvtWindow focus = xvt_scr_get_focus_vobj();
  step(e->Target());
  if (focus && xvt_vobj_is_valid(focus) && e->dlg && focus != xvt_scr_get_focus_vobj()) xvt_scr_set_focus_vobj(focus);
}

// Puts the search back to state 0, the one a new dialog starts in, since what was found under the
// old settings no longer counts.
void SettingsChanged(Entry* e) {
  Sync(e);
  FindSetState(e->Target(), 0);
}

void Init(XvtWindow dlg, Entry* e) {
  // Set first: the status and caption hooks reach the dialog's controls through this handle.
  e->dlg = dlg;
  DlgSetControlFont(dlg);
  const FindState& s = FindSettings();
  if (XvtWindow c = Ctl(dlg, kPattern)) {
    xvt_vobj_set_title(c, s.pattern.c_str());
    xvt_ctl_set_text_sel(c, 0, -1);
  }
  if (XvtWindow c = Ctl(dlg, kReplacement)) xvt_vobj_set_title(c, s.replacement.c_str());
  if (XvtWindow c = Ctl(dlg, kBackward)) xvt_ctl_set_checked(c, !s.forward);
  if (XvtWindow c = Ctl(dlg, kMatchCase)) xvt_ctl_set_checked(c, !s.ignoreCase);
  // One box stands for two settings. With only wordStart set it shows ticked, and the next click
  // unticks it and clears both.
  if (XvtWindow c = Ctl(dlg, kWholeWords)) xvt_ctl_set_checked(c, s.wordStart || s.wordEnd);
  if (e->mwWin) {
    // A MiniWeb is searched forward, page after page; its box 10 says
    // whether the pages' HTML source is searched instead.
    FindSetDirection(true);
    if (XvtWindow c = Ctl(dlg, kReplace)) xvt_vobj_set_visible(c, false);
    if (XvtWindow c = Ctl(dlg, kBackward)) {
      xvt_vobj_set_title(c, "Search HTML");
      xvt_ctl_set_checked(c, s.searchHtml);
    }
  }
  Sync(e);
  // The caption follows the state from here on: start from "Find".
  FindWindow* fw = e->Target();
  fw->state = 0;
  fw->wrap = true;
  FindSetState(fw, 0);
  if (XvtWindow c = Ctl(dlg, kStatus)) xvt_vobj_set_title(c, "");
  UpdateButtons(dlg);
  UpdateFindNextItem(e->pw);
  UpdateSourceFindNext(e->srcWin);
  UpdateMiniWebFindNext(e->mwWin);
  if (XvtWindow c = Ctl(dlg, kPattern)) xvt_scr_set_focus_vobj(c);
}

// Hands the entry from OpenFor to E_CREATE. The dialog's own data can carry just a view, which
// could not name a source or MiniWeb window.
Entry* g_opening = nullptr;

}  // namespace

long FindDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      // Opened by Find / Replace, else for the window of the view it was
      // given, else for the current page window.
      Entry* e = g_opening;
      if (!e) {
        View* v = reinterpret_cast<View*>(xvt_vobj_get_data(dlg));
        PageWindow* pw = v ? PageWindowOfView(v) : nullptr;
        e = EntryOf(pw ? pw : PageWindowCurrent(), true);
      }
      if (e) Init(dlg, e);
      break;
    }
    case E_CONTROL: {
      Entry* e = EntryOfDialog(dlg);
      if (!e) break;
      switch (ev->v.ctl.id) {
        case kFind: Run(e, FindNextInWindow); break;
        case kReplace: Run(e, ReplaceAndFindNext); break;
        case kReplaceAll: Run(e, [](FindWindow* fw) { ReplaceAllInWindow(fw); }); break;
        case kClose: WinDestroyKeepPlace(dlg); break;
        case kHelp: HelpButton(dlg); break;
        case kPattern:
          // Focus changes arrive as events of the field too; without this test, merely entering or
          // leaving it would reset the search.
          if (ev->v.ctl.ci.focus_change) break;
          FindPatternEdited(FieldText(dlg, kPattern).c_str());
          SettingsChanged(e);
          UpdateButtons(dlg);
          UpdateAllFindNext();
          break;
        case kReplacement:
          // Unlike a new pattern, a new replacement leaves the search state and the buttons as
          // they are.
          if (!ev->v.ctl.ci.focus_change) FindReplacementEdited(FieldText(dlg, kReplacement).c_str());
          break;
        case kWholeWords: {
          const bool on = Toggle(dlg, kWholeWords);
          FindSetWordStart(on);
          FindSetWordEnd(on);
          SettingsChanged(e);
          break;
        }
        case kMatchCase:
          // The box says "match" while the setting says "ignore", so the new tick is stored
          // inverted: ticked gives ignoreCase false.
          FindSetIgnoreCase(!Toggle(dlg, kMatchCase));
          SettingsChanged(e);
          break;
        case kBackward:
          // Box 10 has two meanings: in a MiniWeb's dialog it chooses searching the HTML source,
          // elsewhere the backward direction, again stored inverted.
          if (e->mwWin) FindSettings().searchHtml = Toggle(dlg, kBackward);
          else FindSetDirection(!Toggle(dlg, kBackward));
          SettingsChanged(e);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      // Only the handle is cleared. The entry stays, so a page window's find state outlives its
      // dialog and Find Next goes on working.
      if (Entry* e = EntryOfDialog(dlg)) e->dlg = NULL_WIN;
      break;
    default:
      break;
  }
  return 0;
}

namespace {

void OpenFor(Entry* e) {
  // Set just for the duration of the open call, so that a dialog created any other way picks its
  // window from its view.
  g_opening = e;
  XvtWindow var = e->dlg;
  OpenModelessDialog(&var, kFindDialog, reinterpret_cast<XvtData>(e->fw.view));
  g_opening = nullptr;
  // A dialog run modal (another modal one held the input) has come and gone.
  e->dlg = var != NULL_WIN && xvt_vobj_is_valid(var) ? var : NULL_WIN;
  if (e->dlg)
    if (XvtWindow c = Ctl(e->dlg, kPattern)) {
      // Done for a dialog that was already open as well: the whole pattern is selected, ready to
      // be typed over.
      xvt_ctl_set_text_sel(c, 0, -1);
      xvt_scr_set_focus_vobj(c);
    }
}

}  // namespace

void CmdFind(PageWindow* pw) {
  Entry* e = EntryOf(pw, true);
  if (!e) return;
  // Needed before OpenFor, which passes the entry's view on as the dialog's data.
  Sync(e);
  OpenFor(e);
}

void CmdFindInSource(XvtWindow srcWin, FindWindow* fw) {
  if (Entry* e = EntryOfSource(srcWin, fw, true)) OpenFor(e);
}

void CmdFindInMiniWeb(XvtWindow mwWin, FindWindow* fw) {
  if (Entry* e = EntryOfMiniWeb(mwWin, fw, true)) OpenFor(e);
}

// Destroys the dialog while its entry is still listed, so that E_DESTROY can find it, and then
// erases the entry. The loop must end there, as erasing shifts the later entries.
void FindMiniWebForget(XvtWindow mwWin) {
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (!g_entries[i]->mwWin || g_entries[i]->mwWin != mwWin) continue;
    if (XvtWindow d = g_entries[i]->dlg; d && xvt_vobj_is_valid(d)) WinDestroyKeepPlace(d);
    g_entries.erase(g_entries.begin() + static_cast<long>(i));
    return;
  }
}

XvtWindow FindDialogOfMiniWeb(XvtWindow mwWin) {
  Entry* e = EntryOfMiniWeb(mwWin, nullptr, false);
  return e ? e->dlg : NULL_WIN;
}

void FindWindowShowStatus(FindWindow* fw, const char* text) { UiStatus(fw, text ? text : ""); }

// Must run before the source window's find state is freed, because the entry points to it.
void FindSourceForget(XvtWindow srcWin) {
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (!g_entries[i]->srcWin || g_entries[i]->srcWin != srcWin) continue;
    if (XvtWindow d = g_entries[i]->dlg; d && xvt_vobj_is_valid(d)) WinDestroyKeepPlace(d);
    g_entries.erase(g_entries.begin() + static_cast<long>(i));
    return;
  }
}

XvtWindow FindDialogOfSource(XvtWindow srcWin) {
  Entry* e = EntryOfSource(srcWin, nullptr, false);
  return e ? e->dlg : NULL_WIN;
}

void CmdFindNext(PageWindow* pw) {
  // Makes the entry if need be, so Find Next works from the shared pattern in a window whose
  // dialog was never opened.
  Entry* e = EntryOf(pw, true);
  Run(e, FindNextInWindow);
}

void FindWindowUpdateMenus(PageWindow* pw) {
  // Looks up without making: a menu update adds no entry for a window that has not searched yet.
  if (Entry* e = EntryOf(pw, false)) {
    Sync(e);
    FindNoteSelection(&e->fw);
  }
  UpdateFindNextItem(pw);
}

void FindWindowForget(PageWindow* pw) {
  for (size_t i = 0; i < g_entries.size(); ++i) {
    if (!pw || g_entries[i]->pw != pw) continue;
    if (XvtWindow d = g_entries[i]->dlg; d && xvt_vobj_is_valid(d)) WinDestroyKeepPlace(d);
    // The page window's find state lives inside the entry and goes with it, so a pointer from
    // FindWindowOf must not be used after this.
    g_entries.erase(g_entries.begin() + static_cast<long>(i));
    return;
  }
}

XvtWindow FindDialogOf(PageWindow* pw) {
  Entry* e = EntryOf(pw, false);
  return e ? e->dlg : NULL_WIN;
}

// Null until the window's first Find or Find Next, or a dialog created for it, has made its entry.
FindWindow* FindWindowOf(PageWindow* pw) {
  Entry* e = EntryOf(pw, false);
  return e ? &e->fw : nullptr;
}

void FindShellHooksInstall() {
  // Starts from a fresh table, not from the installed one: hooks not set below get their defaults.
  FindUiHooks h;
  h.status = UiStatus;
  h.buttonTitle = UiButton;
  h.updateMenus = UiMenus;
  h.setTitle = DocSetTitle;
  h.commitTitle = ViewCommitTitle;
  FindSetUiHooks(h);
}
