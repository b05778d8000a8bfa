#include "shell/edit_hooks.h"

#include <string>

#include "document/page.h"
#include "document/deferred_ids.h"
#include "edit/form_paste.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/commands.h"
#include "shell/focus.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/save_cmds.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/lazy_layout.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// A burst of edits leaves its layout to the idle pass. Typing and Enter
// go on without it; what works from the laid-out lines (moving, deleting,
// a click) has it finished first, which ends the burst.
void FinishPendingLayout(View* view) {
  bool pending = ChunkyIsOn() || DocLazyLayoutPending(view->doc) || DocIdsDeferred(view->doc);
  for (View* v = view->doc->views; v; v = v->nextView) pending = pending || v->needsFormat;
  if (!pending) return;
  ChunkyIdleReset();
  DocFormatPendingViews(view->doc);
}

bool KeyCore(View* view, const XvtEvent* ev) {
  // Until a click places the caret, the keys scroll the page.
  if (SelectionIsCaret(view->selection) && !view->caretPos.vp) return false;
  const int ch = ev->v.chr.ch;
  const bool typed = !ev->v.chr.control && !ev->v.chr.alt &&
                     (ch == '\r' || ch == '\n' || (ch >= 32 && ch <= 255 && ch != kTagByte && ch != 127));
  if (!typed) FinishPendingLayout(view);
  if (ViewMoveKey(view, ev)) return true;
  if (ViewEditKey(view, ev)) return true;
  if (ev->v.chr.control || ev->v.chr.alt) return false;
  if (ch == '\r' || ch == '\n') {
    // Enter breaks the paragraph (a new item in a list); Shift+Enter the line.
    if (!ev->v.chr.shift) {
      ViewInsertParagraphBreak(view);
      return true;
    }
    const std::string item = edit_text::StartItem(TAG_BR);
    if (!ViewEditRefused(view)) ViewInsertText(view, item.data(), static_cast<int>(item.size()), false, false);
    return true;
  }
  if (ch == '\t' && !ev->v.chr.shift) {
    ViewInsertTab(view);
    return true;
  }
  if (ch >= 32 && ch <= 255 && ch != kTagByte) {
    ViewTypeChar(view, ch);
    return true;
  }
  return false;
}

}  // namespace

bool EditKey(View* view, const XvtEvent* ev) {
  if (!view || !view->doc || !ev) return false;
  const int ch = ev->v.chr.ch;
  // Ctrl+Alt+S (and Alt+S where the window system passes it on): Save All.
  if (ev->v.chr.alt && (ch == 's' || ch == 'S' || ch == 19)) {
    PagesSaveAll(PageWindowOfView(view));
    return true;
  }
  // Shift+Tab (and Ctrl+Tab where the window area leaves it to the page).
  if (ch == K_BTAB || (ch == '\t' && (ev->v.chr.shift || ev->v.chr.control))) {
    ViewFocusLocation(view);
    return true;
  }
  // What was typed while a question was up goes in before this key.
  TypeAheadFlush();
  const bool taken = KeyCore(view, ev);
  if (taken) PageWinUpdateMenus(PageWindowOfView(view));
  return taken;
}

void EditMouse(View* view, const XvtEvent* ev, int clickCount) {
  if (!view || !ev) return;
  if (view->doc) FinishPendingLayout(view);
  switch (ev->type) {
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
      view->pointerX = ev->v.mouse.where.h + view->scrollX;
      view->pointerY = ev->v.mouse.where.v + view->scrollY;
      if (ev->v.mouse.shift && clickCount <= 1) {
        ViewShiftClick(view, ev);
        break;
      }
      switch (clickCount) {
        case 2: ViewSelectWord(view); break;
        case 3: ViewSelectLine(view); break;
        case 4: ViewSelectPara(view); break;
        default: ViewCaretAtClick(view); break;
      }
      break;
    case E_MOUSE_MOVE:
      if (clickCount <= 1) ViewDragSelectStep(view, ev);
      break;
    case E_MOUSE_UP:
      if (clickCount <= 1) ViewDragSelectEnd(view, ev, true);
      break;
    default:
      break;
  }
  if (ev->type == E_MOUSE_UP || ev->type == E_MOUSE_DBL) PageWinUpdateMenus(PageWindowOfView(view));
}

void EditHooksInstall() {
  PaneEditHooks h;
  h.key = EditKey;
  h.mouse = EditMouse;
  PaneEditHooksInstall(h);
  ViewSetFormsCheckHook(FormPasteCheck);
}
