/*
 * Runs the spelling dialogs: one check dialog per page window or MiniWeb window, and a single
 * options dialog for the word lists. Commands create an Entry holding the check state, and the
 * dialog's event handler passes button presses to the checker as steps on that state. The checker
 * answers through the Ui functions installed at start-up, which find the Entry again by the
 * address of its state. Between steps the Entry keeps a snapshot of view, undo list and selection,
 * so that an outside change can end the check. Destroying the dialog frees its Entry, so neither
 * it nor its state may be used after that.
 */
#include "shell/spell_dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/services.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/frame_dialogs.h"
#include "shell/menu_state.h"
#include "shell/miniweb_wide.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "tools/spell.h"
#include "tools/spell_check.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/scroll.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Dialog numbers passed to DlgCreateBeside and DlgCreateRes; the two enums below hold the control
// ids of the first and the second dialog.
constexpr long kSpellDialog = 139;
constexpr long kSpellOptions = 140;
enum : short { kReplace = 1, kDone = 2, kWord = 3, kGuesses = 4, kGuess = 5, kLearn = 6, kSkip = 7, kAlways = 8,
               kOptions = 9, kNoGuesses = 10 };
enum : short { kOptDone = 1, kSelectLearned = 3, kEditLearned = 4, kSelectReplaces = 5, kEditReplaces = 6,
               kExtraLetters = 7 };

// One page window's dialog: its check and what the page looked like when
// the dialog last showed a word, so that a change made by other means ends
// the check.
struct Entry {
  // Null for a MiniWeb-wide check, and once SpellDialogForget has let go of the window.
  PageWindow* pw = nullptr;
  XvtWindow mwWin = NULL_WIN;  // a MiniWeb-wide check's MiniWeb window
  uint32_t mwSeen = 0;         // what the check's earlier pages replaced or showed
  SpellCheckState state;
  XvtWindow dlg = NULL_WIN;
  bool filling = false;  // the dialog is setting field 3 itself
  // Compared as plain addresses and never followed, so they may outlive what they pointed to.
  const View* seenView = nullptr;
  const UndoRecord* seenUndo = nullptr;
  // Paragraph id and offset of the selection's start, then of its end. The -2 differs from the -1
  // that PositionOf stores for a position without a paragraph.
  int32_t seen[4] = {-2, 0, -2, 0};
};
// Held by pointer so that an Entry keeps its address while the vector grows: the checker works on
// &e->state and the dialog is given DataOf(e).
std::vector<std::unique_ptr<Entry>> g_entries;
// Set just around the creation of a dialog, so that its E_CREATE event, which arrives during that
// call, can find the Entry.
Entry* g_opening = nullptr;
XvtWindow g_options = NULL_WIN;

// The Entry of a MiniWeb-wide check has a null pw, so callers must pass a real page window.
Entry* EntryOfWindow(PageWindow* pw) {
  for (auto& e : g_entries)
    if (e->pw == pw) return e.get();
  return nullptr;
}
Entry* EntryOfMiniWeb(XvtWindow mwWin) {
  // Entries of page windows hold NULL_WIN here; the first test keeps a NULL_WIN argument from
  // matching one of them.
  for (auto& e : g_entries)
    if (e->mwWin && e->mwWin == mwWin) return e.get();
  return nullptr;
}
// The way back from the checker to the dialog. It compares addresses, so a state that lies in no
// Entry gives null and the Ui functions return without effect.
Entry* EntryOfState(SpellCheckState* s) {
  for (auto& e : g_entries)
    if (&e->state == s) return e.get();
  return nullptr;
}
Entry* EntryOfDialog(XvtWindow dlg) {
  for (auto& e : g_entries)
    if (e->dlg == dlg) return e.get();
  return nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return dlg ? xvt_win_get_ctl(dlg, id) : NULL_WIN; }
void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}
void SetTitle(XvtWindow dlg, short id, const char* text) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_title(c, text);
}

// The view a window checks: its active frame, else its page.
View* CheckedView(PageWindow* pw) {
  View* frame = FrameActiveOf(pw);
  return frame ? frame : pw->view;
}

// Uses the paragraph's id and not the address of vp, so a position still compares equal when
// another vp stands for the same paragraph.
void PositionOf(const ViewPosition& p, int32_t* id, int32_t* offset) {
  *id = p.vp && p.vp->para ? p.vp->para->id : -1;
  *offset = p.offset;
}

// Takes the snapshot that Changed compares with. A caret is stored as both ends: offset 5 in
// paragraph 12 gives {12, 5, 12, 5}, while a selection from there to offset 9 gives {12, 5, 12,
// 9}. Without a view the positions are left as they were.
void Remember(Entry* e) {
  View* v = e->state.view;
  e->seenView = v;
  e->seenUndo = v && v->doc ? v->doc->undoList : nullptr;
  if (!v) return;
  const bool caret = SelectionIsCaret(v->selection);
  PositionOf(caret ? v->caretPos : v->selection.anchor, &e->seen[0], &e->seen[1]);
  PositionOf(caret ? v->caretPos : v->selection.end, &e->seen[2], &e->seen[3]);
}

// Takes a second snapshot of the same view into a temporary Entry and compares the two. It reads
// through state.view, which must therefore still exist; the Forget functions null it for that
// reason.
bool Changed(const Entry* e) {
  Entry now;
  now.state.view = e->state.view;
  Remember(&now);
  return now.seenView != e->seenView || now.seenUndo != e->seenUndo ||
         !std::equal(std::begin(now.seen), std::end(now.seen), std::begin(e->seen));
}

// The flags in the state decide, not the controls, so call this after anything that may have set
// or cleared them.
void Buttons(Entry* e) {
  Enable(e->dlg, kReplace, e->state.flags & kSpellReplaceOn);
  Enable(e->dlg, kGuess, e->state.flags & kSpellGuessOn);
}

// The suggestions into the list, or "No Suggestions" in its place.
void FillList(Entry* e) {
  XvtWindow list = Ctl(e->dlg, kGuesses);
  if (list) xvt_list_clear(list);
  const bool any = !e->state.suggestions.empty();
  if (list) xvt_vobj_set_visible(list, any);
  if (XvtWindow none = Ctl(e->dlg, kNoGuesses)) xvt_vobj_set_visible(none, !any);
  // Rows are added in the order of the suggestions, because the kGuesses event uses the selected
  // row as an index into that vector.
  for (size_t i = 0; list && i < e->state.suggestions.size(); ++i)
    xvt_list_add(list, static_cast<int>(i), e->state.suggestions[i].c_str());
  Buttons(e);
}

// The word's box in the pane (top, left, bottom, right); false when it
// cannot be had.
bool WordBox(View* v, XvtRect* box) {
  if (SelectionIsCaret(v->selection)) return false;
  ViewPosition a, b;
  // A selection can run backwards; from here on a is the end nearer the top of the page.
  SelectionOrdered(v->selection, &a, &b);
  ViewCompletePosition(v, &a);
  ViewCompletePosition(v, &b);
  // Without coordinates for both ends there is no box, and the caller leaves the page where it is.
  if (!(a.flags & kPosCoords) || !(b.flags & kPosCoords)) return false;
  // Takes the taller of the line and the text at the end position, so that a word lower than its
  // line still gets the full line height.
  const int32_t bottom = b.y + std::max<int32_t>(b.lineAscent + b.lineDescent, b.ascent + b.descent);
  // When the word runs over a line break, b.x belongs to another line and says nothing about the
  // width. With a at x 500 and b at x 30 on the next line, right becomes 501 while bottom still
  // reaches below the second line. On one line the box is at least 1 wide.
  const int32_t right = b.y == a.y ? std::max(b.x, a.x + 1) : a.x + 1;
  *box = XvtRect{static_cast<short>(a.y - v->scrollY), static_cast<short>(a.x - v->scrollX),
                 static_cast<short>(bottom - v->scrollY), static_cast<short>(right - v->scrollX)};
  return true;
}

// Boxes that merely touch do not overlap: a word with bottom 100 and a dialog with top 100 give
// false.
bool Overlap(const XvtRect& a, const XvtRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The shown word is moved out from under the dialog: into the larger free
// band above or below it (centred there), else beside it, never scrolling
// past the top or left of the page.
void KeepWordClear(Entry* e) {
  View* v = e->state.view;
  if (!v || !v->win || !e->dlg || !xvt_vobj_is_valid(e->dlg) || !xvt_vobj_is_valid(v->win)) return;
  XvtRect word{};
  if (!WordBox(v, &word)) return;
  XvtRect d{};
  xvt_vobj_get_client_rect(e->dlg, &d);
  // The dialog's corners are turned into coordinates of the view's window, since the word box is
  // in the pane's. They can lie outside the pane, hence the clamping to 0 of the free space below.
  XvtPoint corners[2] = {{d.top, d.left}, {d.bottom, d.right}};
  xvt_vobj_translate_points(e->dlg, v->win, corners, 2);
  const XvtRect dlg{corners[0].v, corners[0].h, corners[1].v, corners[1].h};
  if (!Overlap(word, dlg)) return;
  const int h = word.bottom - word.top, w = word.right - word.left;
  const int above = std::max(0, static_cast<int>(dlg.top)), below = std::max(0, v->paneHeight - dlg.bottom);
  // Example: pane height 600, dialog from 100 to 260, word at 150 with height 16, scrollY 1000.
  // Above is 100 and below 340, so want is 260 + (340 - 16) / 2 = 422 and the new scrollY is 1000
  // + 150 - 422 = 728. With scrollY 200 the sum is -72 and becomes 0, which leaves the word at
  // 350.
  if (std::max(above, below) >= h) {
    const int bandTop = above >= below ? 0 : dlg.bottom;
    const int band = std::max(above, below);
    const int want = bandTop + (band - h) / 2;  // the word's new top in the pane
    ViewScrollVertical(v, std::max(0, v->scrollY + word.top - want));
    return;
  }
  const int left = std::max(0, static_cast<int>(dlg.left)), right = std::max(0, v->paneWidth - dlg.right);
  // Tried when neither band above nor below is high enough. If the sides are too narrow as well,
  // the page is not scrolled.
  if (std::max(left, right) >= w) {
    const int bandLeft = left >= right ? 0 : dlg.right;
    const int band = std::max(left, right);
    const int want = bandLeft + (band - w) / 2;
    ViewScrollHorizontal(v, std::max(0, v->scrollX + word.left - want));
  }
}

void UiShowWord(SpellCheckState* s) {
  Entry* e = EntryOfState(s);
  if (!e) return;
  // Setting the field can raise a kWord event; with filling set, the handler does not take it for
  // typing by the user.
  e->filling = true;
  CtlSetText(e->dlg, kWord, s->shown);
  e->filling = false;
  // A word just shown has not been edited yet, so Replace and Guess start disabled. This must come
  // before FillList, which sets the buttons from these flags.
  s->flags &= ~(kSpellReplaceOn | kSpellGuessOn);
  FillList(e);
  SetTitle(e->dlg, kSkip, "S&kip");
  KeepWordClear(e);
  // The selected word becomes the baseline: moving the caret away from it afterwards makes Changed
  // true.
  Remember(e);
}

// Puts the controls back to their idle look and leaves the state alone: flags and suggestions are
// the caller's to clear. The button now titled "Check" is still kSkip, so pressing it runs
// SpellDlgSkip.
void UiReset(SpellCheckState* s) {
  Entry* e = EntryOfState(s);
  if (!e) return;
  if (XvtWindow list = Ctl(e->dlg, kGuesses)) xvt_list_clear(list);
  SetTitle(e->dlg, kSkip, "Check");
  e->filling = true;
  CtlSetText(e->dlg, kWord, "");
  e->filling = false;
  Buttons(e);
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void UiNote(SpellCheckState*, const char* text) { xvt_dm_post_note("%s", text); }

// A page of a MiniWeb-wide check is done: the next one is asked for, and
// after the last the check ends with what all its pages found.
void UiMiniWebPageDone(SpellCheckState* s) {
  Entry* e = EntryOfState(s);
  if (!e) return;
  // Collected in the Entry, since the closing note must speak for the pages before this one too.
  e->mwSeen |= s->flags & (kSpellReplaced | kSpellShown);
  // True means the walk goes on to another page, so the check must not be marked as ended.
  if (s->view && s->view->doc && MiniWebSpellPageDone(s->view)) return;
  s->flags |= kSpellEnded;
  UiReset(s);
  const uint32_t seen = e->mwSeen;
  // Cleared for the next run, after the value for the note has been taken.
  e->mwSeen = 0;
  UiNote(s, seen ? "No more misspelled words found" : "No misspelled words found");
}

// Runs one of the dialog's steps; the menus follow what it changed, and
// the changes it made itself do not end the check.
template <class Step>
void Run(Entry* e, Step step) {
  if (!e) return;
  step(&e->state);
  Buttons(e);
  // A MiniWeb-wide check has no pw and gets neither snapshot nor menu update here;
  // SpellCheckMiniWebPage takes its own snapshot. A pw is looked up among the open windows before
  // it is used.
  if (e->pw && std::find(PageWindows().begin(), PageWindows().end(), e->pw) != PageWindows().end()) {
    Remember(e);
    PageWinUpdateMenus(e->pw);
  }
}

void Create(XvtWindow dlg, Entry* e) {
  // Must come first: the controls below and the Ui functions called by the started check reach the
  // dialog through e->dlg.
  e->dlg = dlg;
  DlgSetControlFont(dlg);
  SpellSkipListClear();
  CtlSetChecked(dlg, kAlways, PrefsGet().spellReplaces != 0);
  if (XvtWindow none = Ctl(dlg, kNoGuesses)) xvt_vobj_set_visible(none, false);
  e->state.flags |= kSpellEnded;
  Buttons(e);
  // The check starts while the dialog is still being created, so the Entry's view, flags and
  // MiniWeb window must be filled in before DlgCreateBeside is called.
  SpellCheckStart(&e->state);
  Buttons(e);
  Remember(e);
}

// ---- Spell Options ----

void SelectList(bool learned) {
  SpellListsLoad();
  SpellState& st = SpellStateGet();
  SpellWordList& list = learned ? st.learned : st.replaces;
  // Writes out the old list while its path still holds, because its words are dropped from memory
  // below.
  SpellListsSave();
  // The chooser starts where the list is now; later it keeps the last choice.
  static std::string lastDir[2];
  std::string& dir = lastDir[learned ? 0 : 1];
  if (dir.empty()) {
    const size_t slash = list.path.rfind('/');
    // "/dict/words.hsh" gives "/dict". A path without a slash gives an empty string, and the
    // chooser then gets null as its directory.
    dir = slash == std::string::npos ? std::string() : list.path.substr(0, slash);
  }
  char buf[1024] = {};
  const int r = xvt_dm_post_file_open(learned ? "hsh" : "rpl",
                                      learned ? "Set word dictionary..." : "Set Replace dictionary...",
                                      dir.empty() ? nullptr : dir.c_str(), buf, sizeof buf);
  // A cancelled or failed choice leaves list, path and preferences as they were.
  if (r != XVT_FL_OK || !buf[0]) return;
  const std::string chosen = buf;
  const size_t slash = chosen.rfind('/');
  if (slash != std::string::npos) dir = chosen.substr(0, slash);
  list.path = chosen;
  SpellListClear(&list);
  SpellListRead(&list, chosen.c_str());
  // The words now in memory belong to the chosen file, so nothing is waiting to be written.
  list.changed = false;
  (learned ? PrefsGet().learnedDict : PrefsGet().replaceDict) = chosen;
  PrefsChanged();
  PrefsWriteFile();
}

void EditList(bool learned) {
  SpellListsLoad();
  SpellState& st = SpellStateGet();
  SpellWordList* list = learned ? &st.learned : &st.replaces;
  // The page is written from the words in memory first, then opened from the same path; if writing
  // fails, no window is opened.
  if (!SpellListWritePage(list, !learned, AppName())) return;
  OpenURL(list->path.c_str(), nullptr, kOpenNewWindow, kFetchBrowse,
          learned ? "Brelvo Learned Load" : "Brelvo Replace Load");
}

// Called both when the field loses focus and on Done. The comparison makes the second call do
// nothing.
void ExtraLettersEdited(XvtWindow dlg) {
  std::string text = CtlText(dlg, kExtraLetters, 400);
  SpellState& st = SpellStateGet();
  if (text == st.extraLetters) return;
  st.extraLetters = text;
  // Written with the preferences when they are next written for another
  // reason.
  PrefsGet().extraLetters = text;
}

}  // namespace

void SpellPrefsApply() {
  SpellState& st = SpellStateGet();
  const Prefs& p = PrefsGet();
  // Once the lists are loaded their paths are left alone, as SelectList changes path and
  // preference together. The extra letters are copied on each call.
  if (!st.loaded) {
    st.learned.path = p.learnedDict.empty() ? SpellLearnedDefaultPath() : p.learnedDict;
    st.replaces.path = p.replaceDict.empty() ? SpellReplacesDefaultPath() : p.replaceDict;
  }
  st.extraLetters = p.extraLetters;
}

void SpellCheckCmd(PageWindow* pw) {
  if (!pw || !pw->view) return;
  View* v = CheckedView(pw);
  if (!v || !v->doc || ViewEditRefused(v)) return;
  SpellPrefsApply();
  // One dialog per page window: a second command raises it and starts the check again, on the
  // frame that is active now.
  if (Entry* e = EntryOfWindow(pw); e && e->dlg && xvt_vobj_is_valid(e->dlg)) {
    xvt_vobj_raise(e->dlg);
    e->state.view = v;
    Run(e, SpellCheckStart);
    return;
  }
  g_entries.push_back(std::make_unique<Entry>());
  Entry* e = g_entries.back().get();
  e->pw = pw;
  e->state.view = v;
  g_opening = e;
  XvtWindow made = DlgCreateBeside(pw->win, kSpellDialog, 0, SpellDlgEvent, DataOf(e));
  g_opening = nullptr;
  // No dialog means no destroy event to free the Entry, so it is removed here.
  if (made == NULL_WIN) {
    xvt_dm_post_error("Can't open dialog");
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                   [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
                    g_entries.end());
    return;
  }
  e->state.dialog = reinterpret_cast<void*>(made);
  if (xvt_vobj_is_valid(pw->win)) PageWinUpdateMenus(pw);
}

void SpellCheckMiniWebDialog(XvtWindow mwWin) {
  if (!mwWin) return;
  SpellPrefsApply();
  Entry* e = EntryOfMiniWeb(mwWin);
  if (e && e->dlg && xvt_vobj_is_valid(e->dlg)) {
    xvt_vobj_raise(e->dlg);
  } else {
    g_entries.push_back(std::make_unique<Entry>());
    e = g_entries.back().get();
    e->mwWin = mwWin;
    // Set before the dialog is created, because Create already runs the checker on this state.
    e->state.flags |= kSpellMiniWeb;
    e->state.miniWebWindow = mwWin;
    g_opening = e;
    XvtWindow made = DlgCreateBeside(mwWin, kSpellDialog, 0, SpellDlgEvent, DataOf(e));
    g_opening = nullptr;
    if (made == NULL_WIN) {
      xvt_dm_post_error("Can't open dialog");
      g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                     [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
                      g_entries.end());
      return;
    }
    e->state.dialog = reinterpret_cast<void*>(made);
  }
  // No page yet: the first one arrives through the walk.
  e->state.view = nullptr;
  e->mwSeen = 0;
  e->state.suggestions.clear();
  // Assigned, not added: this drops the replaced, shown and button bits of an earlier run in a
  // dialog that is merely raised.
  e->state.flags = kSpellMiniWeb | kSpellEnded;
  UiReset(&e->state);
}

// Called for each page the walk brings up; false tells the caller that there is no dialog, or no
// view, to check with.
bool SpellCheckMiniWebPage(XvtWindow mwWin, View* view) {
  Entry* e = EntryOfMiniWeb(mwWin);
  if (!e || !e->dlg || !view) return false;
  e->state.view = view;
  Run(e, SpellCheckStartAtTop);
  // Run skips the snapshot because pw is null here.
  Remember(e);
  return true;
}

XvtWindow SpellDialogOfMiniWeb(XvtWindow mwWin) {
  Entry* e = EntryOfMiniWeb(mwWin);
  return e ? e->dlg : NULL_WIN;
}
// The pointer is good until the dialog is destroyed, since the state lives inside the Entry.
SpellCheckState* SpellStateOfMiniWeb(XvtWindow mwWin) {
  Entry* e = EntryOfMiniWeb(mwWin);
  return e ? &e->state : nullptr;
}

void SpellDialogForgetMiniWeb(XvtWindow mwWin) {
  Entry* e = EntryOfMiniWeb(mwWin);
  if (!e) return;
  // View and window are let go before the dialog is destroyed, so nothing run by the destroy event
  // can reach them through the Entry. That event also frees e, hence the return right after it.
  e->state.view = nullptr;
  e->mwWin = NULL_WIN;
  if (e->dlg && xvt_vobj_is_valid(e->dlg)) {
    xvt_vobj_destroy(e->dlg);
    return;
  }
  g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                 [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
                  g_entries.end());
}

void SpellDialogReset(PageWindow* pw) {
  Entry* e = EntryOfWindow(pw);
  // While kSpellChanging is set the page is being changed by the check itself, and after
  // kSpellEnded there is nothing left to end.
  if (!e || !e->dlg || (e->state.flags & (kSpellChanging | kSpellEnded))) return;
  if (!Changed(e)) return;
  e->state.suggestions.clear();
  e->state.flags |= kSpellEnded;
  // Cleared before UiReset, whose call of Buttons then disables Replace and Guess.
  e->state.flags &= ~(kSpellReplaceOn | kSpellGuessOn);
  UiReset(&e->state);
  Remember(e);
}

void SpellDialogForget(PageWindow* pw) {
  Entry* e = EntryOfWindow(pw);
  if (!e) return;
  e->state.view = nullptr;
  e->pw = nullptr;
  if (e->dlg && xvt_vobj_is_valid(e->dlg)) {
    xvt_vobj_destroy(e->dlg);  // its destroy step frees the entry
    return;
  }
  g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                 [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
                  g_entries.end());
}

XvtWindow SpellDialogOf(PageWindow* pw) {
  Entry* e = EntryOfWindow(pw);
  return e ? e->dlg : NULL_WIN;
}
SpellCheckState* SpellStateOf(PageWindow* pw) {
  Entry* e = EntryOfWindow(pw);
  return e ? &e->state : nullptr;
}
XvtWindow SpellOptionsDialog() { return g_options; }

void SpellOptionsOpen() {
  if (g_options && xvt_vobj_is_valid(g_options)) {
    xvt_vobj_raise(g_options);
    return;
  }
  g_options = NULL_WIN;
  XvtWindow made = DlgCreateRes(kDlgModeless, kSpellOptions, 0, SpellOptDlgEvent, 0);
  if (made == NULL_WIN) xvt_dm_post_error("Can't open dialog");
  else if (xvt_vobj_is_valid(made)) g_options = made;
}

// Done and the close box both just destroy the dialog; the clean-up sits in E_DESTROY, so it is
// the same for each way out.
long SpellDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      Entry* e = g_opening ? g_opening : PointerOf<Entry>(xvt_vobj_get_data(dlg));
      if (e) Create(dlg, e);
      break;
    }
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY: {
      Entry* e = EntryOfDialog(dlg);
      // Done, the close box or the page window going: what was learned is
      // kept in its file either way.
      SpellListsSave();
      if (!e) break;
      g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(),
                                     [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
                      g_entries.end());
      break;
    }
    case E_CONTROL: {
      Entry* e = EntryOfDialog(dlg);
      if (!e) break;
      const XvtControlInfo& ci = ev->v.ctl.ci;
      switch (ev->v.ctl.id) {
        case kReplace: {
          // Field and check box are read before the step runs, because the step may show the next
          // word and so overwrite the field.
          const std::string text = CtlText(dlg, kWord, 300);
          const bool always = CtlChecked(dlg, kAlways);
          Run(e, [&](SpellCheckState* s) { SpellDlgReplace(s, text.c_str(), always); });
          break;
        }
        case kDone: xvt_vobj_destroy(dlg); break;
        case kWord:
          // A change of focus is no edit, and neither is text the dialog puts in itself.
          if (ci.focus_change || e->filling) break;
          SpellWordEdited(&e->state, CtlText(dlg, kWord, 300).c_str());
          Buttons(e);
          break;
        case kGuesses: {
          XvtWindow list = Ctl(dlg, kGuesses);
          if (!list) break;
          // With no suggestions a click selects nothing, so the row is deselected again.
          if (e->state.suggestions.empty()) {
            xvt_list_set_sel(list, xvt_list_get_sel_index(list), false);
            break;
          }
          const int at = xvt_list_get_sel_index(list);
          if (at >= 0 && static_cast<size_t>(at) < e->state.suggestions.size()) {
            CtlSetText(dlg, kWord, e->state.suggestions[static_cast<size_t>(at)]);
            // Called directly so that the flags are up to date for the double-click test below,
            // whether or not setting the field raises an event.
            SpellWordEdited(&e->state, e->state.suggestions[static_cast<size_t>(at)].c_str());
            Buttons(e);
          }
          // A double click first copies the suggestion into the field like a single click, then
          // acts like the Replace button, provided that button is enabled.
          if (ci.dbl_click && (e->state.flags & kSpellReplaceOn)) {
            const std::string text = CtlText(dlg, kWord, 300);
            const bool always = CtlChecked(dlg, kAlways);
            Run(e, [&](SpellCheckState* s) { SpellDlgReplace(s, text.c_str(), always); });
          }
          break;
        }
        case kGuess: {
          const std::string text = CtlText(dlg, kWord, 102);
          SpellGuessCmd(&e->state, text.c_str());
          // FillList also sets the buttons, so no separate call is needed.
          FillList(e);
          break;
        }
        case kLearn: {
          const std::string text = CtlText(dlg, kWord, 300);
          Run(e, [&](SpellCheckState* s) { SpellLearnCmd(s, text.c_str()); });
          break;
        }
        case kSkip: {
          const std::string text = CtlText(dlg, kWord, 300);
          Run(e, [&](SpellCheckState* s) { SpellDlgSkip(s, text.c_str()); });
          break;
        }
        case kAlways: {
          // The handler flips the box itself: an unchecked box reads false, so on is true, the box
          // gets checked and spellReplaces becomes 1. Create reads that preference for the next
          // dialog.
          const bool on = !CtlChecked(dlg, kAlways);
          CtlSetChecked(dlg, kAlways, on);
          PrefsGet().spellReplaces = on ? 1 : 0;
          PrefsChanged();
          break;
        }
        case kOptions: SpellOptionsOpen(); break;
        default: break;
      }
      break;
    }
    default: break;
  }
  return 0;
}

long SpellOptDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      g_options = dlg;
      DlgSetControlFont(dlg);
      // The options can be opened before a check has run, so the preferences are brought into the
      // spell state before the field is filled from it.
      SpellPrefsApply();
      CtlSetText(dlg, kExtraLetters, SpellStateGet().extraLetters);
      break;
    case E_CLOSE: xvt_vobj_destroy(dlg); break;
    case E_DESTROY:
      if (g_options == dlg) g_options = NULL_WIN;
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kOptDone:
          // The field may still have the focus when Done is pressed, so its text is taken before
          // the dialog goes.
          ExtraLettersEdited(dlg);
          xvt_vobj_destroy(dlg);
          break;
        case kSelectLearned: SelectList(true); break;
        case kEditLearned: EditList(true); break;
        case kSelectReplaces: SelectList(false); break;
        case kEditReplaces: EditList(false); break;
        case kExtraLetters:
          // Typing is not stored letter by letter, but when the field loses the focus.
          if (ev->v.ctl.ci.focus_change && !ev->v.ctl.ci.active) ExtraLettersEdited(dlg);
          break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}

// Must run before a check is started: the checker shows words, notes and errors through the
// functions handed over here.
void SpellShellHooksInstall() {
  SpellCheckUi ui;
  ui.showWord = UiShowWord;
  ui.reset = UiReset;
  ui.note = UiNote;
  ui.miniWebPageDone = UiMiniWebPageDone;
  ui.miniWebOpen = [](void* mwWin) { MiniWebSpellRestart(static_cast<XvtWindow>(mwWin)); };
  SpellCheckSetUi(ui);
  SpellSetMessageHook([](const char* text) { xvt_dm_post_error("%s", text); });
  DocServicesGet().spellReloadWordList = SpellListReloadIfList;
}
