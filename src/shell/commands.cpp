/*
 * Carries out the page window's commands by choosing the view they apply to and handing the work
 * to that view's operations. Undo, Redo, Clear and Select All are first offered to
 * FieldEditCommand and reach the page only when it declines. Inserted items and clearing share one
 * route, ViewInsertText, after a check that editing is not refused. The two commands for new pages
 * ignore the window passed in and open another.
 */
#include "shell/commands.h"

#include <cstdio>
#include <string>

#include "document/page.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/field_edit.h"
#include "shell/frame_windows.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// The page the commands edit: the active frame, else the window's page.
View* ViewOf(PageWindow* pw) { return FramesCommandView(pw); }

// Does nothing without a view or where editing is refused, so callers can pass the result of
// ViewOf unchecked.
void InsertItem(View* v, const std::string& item) {
  if (!v || ViewEditRefused(v)) return;
  ViewInsertText(v, item.data(), static_cast<int>(item.size()), false, false);
}

}  // namespace

const char* const kMenuColours[16] = {"Black", "White", "Red",  "Green", "Blue",   "Yellow", "Gray",    "Maroon",
                                      "Olive", "Navy",  "Purple", "Lime", "Aqua", "Teal", "Fuchsia", "Silver"};

void CmdTypeStyleEntry(PageWindow* pw, int code) { CmdTypeStyle(ViewOf(pw), code); }
void CmdFontBigger(PageWindow* pw) { ViewChangeFontSize(ViewOf(pw), 1); }
void CmdFontSmaller(PageWindow* pw) { ViewChangeFontSize(ViewOf(pw), 0); }
void CmdDefaultColor(PageWindow* pw) { ViewDefaultFontColor(ViewOf(pw)); }
void TextColorApply(PageWindow* pw, const char* colour) { ViewApplyFontColor(ViewOf(pw), colour); }
void TextColorCommand(PageWindow* pw) {
  View* v = ViewOf(pw);
  // Asked before the chooser opens, so that nobody picks a colour which then cannot be applied.
  if (!v || ViewEditRefused(v)) return;
  // The chooser starts at the pages' default text colour.
  XvtColor colour = static_cast<XvtColor>(docDefaultTextColor) & 0xFFFFFFu;
  if (!xvt_dm_post_color_sel(&colour)) return;
  // A number sign, six digits and the closing zero fill the buffer exactly: 0xFF8000 gives
  // #ff8000. The masks below hold each part to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", static_cast<unsigned long>((colour >> 16) & 0xFF),
                static_cast<unsigned long>((colour >> 8) & 0xFF), static_cast<unsigned long>(colour & 0xFF));
  ViewApplyFontColor(v, text);
}
void CmdRemoveFormatEntry(PageWindow* pw) { CmdRemoveFormat(ViewOf(pw)); }
void CmdHeading(PageWindow* pw, int level) { ViewSetHeading(ViewOf(pw), level); }
void CmdAlign(PageWindow* pw, int align) { ViewSetAlign(ViewOf(pw), align); }
void CmdParagraphKind(PageWindow* pw, int code) { ViewSetParaKind(ViewOf(pw), code); }
void CmdNewParagraph(PageWindow* pw) { ViewNewParagraph(ViewOf(pw)); }
void CmdList(PageWindow* pw, int code) { ViewSetList(ViewOf(pw), code); }
void CmdDefinitionTerm(PageWindow* pw) { ViewMakeDefinitionItem(ViewOf(pw), TAG_DT); }
void CmdDefinitionItem(PageWindow* pw) { ViewMakeDefinitionItem(ViewOf(pw), TAG_LI); }
void CmdHorizontalRule(PageWindow* pw) { InsertItem(ViewOf(pw), edit_text::StartItem(TAG_HR)); }
void CmdLineBreak(PageWindow* pw) { InsertItem(ViewOf(pw), edit_text::StartItem(TAG_BR)); }
void CmdLineBreakClearAll(PageWindow* pw) { InsertItem(ViewOf(pw), edit_text::StartItem(TAG_BR, " CLEAR=ALL")); }
// The walk ends at the window's own view even if that has a parent. When no page on the way has a
// step, the starting view is returned and not null, so callers still run their operation on it.
// The window is read only inside the loop, which a null start never enters.
View* UndoViewOf(PageWindow* pw, bool redo) {
  View* start = FramesCommandView(pw);
  for (View* v = start; v; v = v->frameParent) {
    const DocInfo* doc = v->doc;
    if (doc && (redo ? doc->redoList : doc->undoList)) return v;
    if (v == pw->view) break;
  }
  return start;
}
void CmdUndo(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Undo)) return;
  if (View* v = UndoViewOf(pw, false)) {
    ViewUndo(v);
    DocFormatPendingViews(v->doc);
  }
}
void CmdRedo(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Redo)) return;
  if (View* v = UndoViewOf(pw, true)) {
    ViewRedo(v);
    DocFormatPendingViews(v->doc);
  }
}
void CmdClear(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Clear)) return;
  View* v = ViewOf(pw);
  if (!v || ViewEditRefused(v)) return;
  // A caret marks nothing to remove, so the user hears a beep and the page is not touched.
  if (SelectionIsCaret(v->selection)) {
    xvt_scr_beep();
    return;
  }
  // Putting no text in place of the selection is what deletes it.
  ViewInsertText(v, "", 0, false, false);
}
void CmdSelectAll(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::SelectAll)) return;
  if (View* v = ViewOf(pw)) ViewSelectAll(v);
}
void ViewFocusLocation(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  // A view without a page window, or a window without a bar, leaves the focus where it is.
  if (!pw || pw->bar == NULL_WIN) return;
  if (XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList)) xvt_scr_set_focus_vobj(loc);
}

void CmdNewPage(PageWindow*) {
  // The last argument tells the kinds of new page apart: 0 here, 2 for a frameset. A null result
  // opens no window.
  DocInfo* doc = PageNewUntitled(nullptr, xvt_fsys_get_dir().c_str(), 0);
  if (doc) PageWinOpen(doc);
}
void CmdNewFrameSet(PageWindow*) {
  DocInfo* doc = PageNewUntitled(nullptr, xvt_fsys_get_dir().c_str(), 2);
  if (doc) PageWinOpen(doc);
}

void CmdUnlink(PageWindow* pw) { ViewUnlink(ViewOf(pw)); }

void CmdAnchor(PageWindow* pw) {
  View* v = ViewOf(pw);
  if (!v || ViewEditRefused(v)) return;
  char prompt[128] = {};
  xvt_res_get_str(389, prompt, sizeof prompt);
  // Serves as both the proposal and the answer. It holds 252 characters and the closing zero, and
  // a longer proposal is cut to fit.
  char name[253] = {};
  const std::string proposed = AnchorNameFromSelection(v);
  std::snprintf(name, sizeof name, "%s", proposed.c_str());
  if (!PromptBox("Anchor", prompt, name, sizeof name)) return;
  ViewInsertAnchorNamed(v, name);
}

void CmdExitFormat(PageWindow* pw) { ViewExitFormat(ViewOf(pw)); }

void CmdShowBorder(PageWindow* pw) {
  View* v = ViewOf(pw);
  if (!v) return;
  ViewToggleBorders(v);
  // Has to follow the toggle, since the menu text shows the new state.
  PageWinUpdateMenus(pw);
}
