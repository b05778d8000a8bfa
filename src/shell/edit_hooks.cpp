#include "shell/edit_hooks.h"

#include <string>

#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

bool KeyCore(View* view, const XvtEvent* ev) {
  // Until a click places the caret, the keys scroll the page.
  if (SelectionIsCaret(view->selection) && !view->caretPos.vp) return false;
  if (ViewMoveKey(view, ev)) return true;
  if (ViewEditKey(view, ev)) return true;
  const int ch = ev->v.chr.ch;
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

// A structural edit leaves the layout to the idle pass; the next key must
// find the caret in the new layout, so it runs at once.
bool EditKey(View* view, const XvtEvent* ev) {
  if (!view || !view->doc || !ev) return false;
  const bool taken = KeyCore(view, ev);
  if (taken && view->doc) DocFormatPendingViews(view->doc);
  if (taken) PageWinUpdateMenus(PageWindowOfView(view));
  return taken;
}

void EditMouse(View* view, const XvtEvent* ev, int clickCount) {
  if (!view || !ev) return;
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
}
