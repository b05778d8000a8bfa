#include "shell/focus.h"

#include <string>

#include "crud/task.h"
#include "forms/forms.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/splash.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

// Whether `w` is one of the bar's two fields (the location list and the
// Title field) of the page window.
bool IsBarField(PageWindow* pw, XvtWindow w) {
  if (!w || !pw->bar) return false;
  return w == xvt_win_get_ctl(pw->bar, kBarLocationList) || w == xvt_win_get_ctl(pw->bar, kBarTitleField);
}

// The form field whose control `w` is: its parent is the pane of the
// page's view or of one of its frames (a view of another window does not
// count).
InlineObject* FormControlOf(PageWindow* pw, XvtWindow w, View** view) {
  if (!pw || !w) return nullptr;
  const XvtWindow pane = xvt_vobj_get_parent(w);
  View* v = pane ? ViewFromData(PointerOf<void>(xvt_vobj_get_data(pane))) : nullptr;
  if (!v || v->win != pane || PageWindowOfView(v) != pw) return nullptr;
  InlineObject* o = FormObjectOfControl(v, w, nullptr);
  if (o && view) *view = v;
  return o;
}

// Moves the caret focus and the focus memory to where the keyboard focus
// now is: the pane (or the window itself) gives the view the caret, a field
// of the bar takes it away. A focus in another window leaves the caret to
// that window's own focus event.
// The window whose current view this is; found by the pointer alone, so a
// view that went away before its idle pass is never read.
PageWindow* WindowShowing(const View* view) {
  for (PageWindow* pw : PageWindows())
    if (view && pw->view == view) return pw;
  return nullptr;
}

void FocusUpdate(View* view) {
  PageWindow* pw = WindowShowing(view);
  if (!pw) return;
  const XvtWindow focus = xvt_scr_get_focus_vobj();
  const XvtWindow was = pw->focusMemory;
  if (focus && (focus == pw->pane || focus == pw->win)) {
    ViewSetFocus(view);
    pw->focusMemory = pw->pane;
    PageWinMakeCurrent(pw, false);  // what the status line says stays
    // The pointer may rest on a link the page under it now has.
    ViewHoverRecheck(view);
  } else if (IsBarField(pw, focus) || FormControlOf(pw, focus, nullptr)) {
    // A bar field or a control of a form takes the keys: the page shows
    // no caret meanwhile.
    ViewDropFocus(view);
    pw->focusMemory = focus;
    PageWinMakeCurrent(pw, false);  // what the status line says stays
  } else {
    // A menu, a box or another window holds it for now; the memory keeps
    // the field a menu command should act on.
    return;
  }
  // The Edit items follow the target: the field's own editing, or the page.
  // (The first move into the pane changes nothing they show.)
  const bool fromPage = !was || was == pw->pane;
  if (was != pw->focusMemory && !(fromPage && pw->focusMemory == pw->pane)) PageWinUpdateMenus(pw);
}

void ViewFocusIdle(void* arg) {
  IdleTaskRemove(ViewFocusIdle, arg);
  FocusUpdate(static_cast<View*>(arg));
}

}  // namespace

void ViewFocusSchedule(View* view) {
  if (view) IdleTaskAdd(ViewFocusIdle, view);
}

void ViewFocusForget(View* view) {
  if (view) IdleTaskRemove(ViewFocusIdle, view);
}

void ViewPaneClicked(View* view) {
  SplashClose();
  PageWindow* pw = WindowShowing(view);
  if (pw && pw->focusMemory != pw->pane) ViewFocusSchedule(view);
}

void WinGotFocus(PageWindow* pw) {
  // The start-up banner stays while a location is typed: only a key or a
  // click in the page closes it.
  if (pw && pw->view) ViewFocusSchedule(pw->view);
}

XvtWindow PageWinFocusControl(PageWindow* pw) {
  if (!pw || !pw->view) return NULL_WIN;
  // A command runs after the focus moved but maybe before the idle pass
  // noted it: the move is taken in now, so the command finds its target.
  ViewFocusForget(pw->view);
  FocusUpdate(pw->view);
  return IsBarField(pw, pw->focusMemory) ? pw->focusMemory : NULL_WIN;
}

bool PageWinFieldHasFocus(PageWindow* pw) { return pw && IsBarField(pw, pw->focusMemory); }

InlineObject* PageWinFormField(PageWindow* pw, XvtWindow w, View** view) {
  InlineObject* o = FormControlOf(pw, w, view);
  return o && (o->kind == kObjText || o->kind == kObjPassword || o->kind == kObjTextArea) ? o : nullptr;
}

namespace {
View* typeAheadView = nullptr;
std::string typeAhead;
}  // namespace

void TypeAheadAdd(View* view, const char* text) {
  if (!view || !text || !*text) return;
  if (typeAheadView != view) TypeAheadFlush();
  typeAheadView = view;
  typeAhead += text;
}

void TypeAheadFlush() {
  if (typeAhead.empty()) return;
  View* view = typeAheadView;
  std::string text;
  text.swap(typeAhead);
  typeAheadView = nullptr;
  // A view that went away meanwhile takes nothing.
  PageWindow* pw = WindowShowing(view);
  if (!pw || !view->doc) return;
  for (char c : text) ViewTypeChar(view, static_cast<unsigned char>(c));
  PageWinUpdateMenus(pw);
}

void CaretBlinkStep() {
  TypeAheadFlush();
  CaretBlinkTick();
}
