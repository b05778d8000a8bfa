// Dialogs and windows made from definitions.
#include <QApplication>
#include <QEventLoop>
#include <memory>
#include <optional>

#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/focus_return.h"
#include "platform/toolkit/typing_catcher.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

XvtModalDialogScript modalScript = nullptr;
int modalDepth = 0;

// Adds the controls, then hands the window to its handler with E_CREATE
// and its size. False when the handler destroyed the window meanwhile.
bool populate(XvtWindow win, const XvtWinDef* defs, XvtEventHandler handler) {
  for (const XvtWinDef* d = defs + 1; d->kind != W_NONE; ++d) xvt_ctl_create_def(d, win, 0);
  xvt_win_set_handler(win, handler);
  XvtEvent ev;
  ev.type = E_CREATE;
  window_deliver(win, &ev);
  if (!xvt_vobj_is_valid(win)) return false;
  XvtRect r;
  xvt_vobj_get_client_rect(win, &r);
  XvtEvent size;
  size.type = E_SIZE;
  size.v.size.width = r.right;
  size.v.size.height = r.bottom;
  window_deliver(win, &size);
  return xvt_vobj_is_valid(win);
}

// The first control that takes the keyboard (edit fields before buttons,
// as a dialog opens ready for typing), else the default button.
void focusFirst(XvtWindow win) {
  XvtWindow ctls[256];
  int n = std::min(xvt_win_get_ctls(win, ctls, 256), 256);
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < n; ++k) {
      int t = xvt_vobj_get_type(ctls[k]);
      if (t == W_NONE) t = ctl_get_type(ctls[k]);
      bool wanted = pass == 0 ? (t == WC_EDIT || t == WC_LISTEDIT || t == WC_TEXTEDIT) : (t == WC_PUSHBUTTON);
      if (wanted && ctl_is_enabled(ctls[k]) && ctl_is_visible(ctls[k])) {
        // A handler may have chosen the focus already in E_CREATE.
        if (!ctl_from_widget(QApplication::focusWidget())) ctl_set_focus(ctls[k]);
        return;
      }
    }
}

}  // namespace

int xvt_dlg_modal_depth() { return modalDepth; }

void xvt_dlg_set_modal_script(XvtModalDialogScript script) { modalScript = script; }

bool xvt_dlg_has_modal_script() { return modalScript != nullptr; }

XvtWindow xvt_dlg_create_def(const XvtWinDef* defs, unsigned long event_mask, XvtEventHandler handler,
                             XvtData data) {
  (void)event_mask;  // every event goes to the handler
  if (!defs || (defs[0].kind != WD_MODAL && defs[0].kind != WD_MODELESS)) return NULL_WIN;
  const bool modal = defs[0].kind == WD_MODAL;
  std::optional<FocusReturn> back;
  if (modal && !modalScript) back.emplace();
  XvtRect r = defs[0].rect;
  // The window layer makes the frame; the handler comes once the controls exist.
  XvtWindow dlg = xvt_win_create(defs[0].kind, &r, defs[0].text.c_str(), 0, xvt_app_get_screen_win(),
                                 WSF_CLOSE | WSF_INVISIBLE, nullptr, data);
  if (!dlg) {
    dlg = xvt_win_create(W_DOC, &r, defs[0].text.c_str(), 0, xvt_app_get_screen_win(),
                         WSF_CLOSE | WSF_INVISIBLE | WSF_NO_MENUBAR, nullptr, data);
    if (XvtWinExt* x = window_ext(dlg)) x->type = defs[0].kind;
  }
  if (!dlg) return NULL_WIN;
  if (!populate(dlg, defs, handler)) return modal ? dlg : NULL_WIN;
  xvt_dm_before_ask();
  if (!xvt_vobj_is_valid(dlg)) return NULL_WIN;
  // A question that keeps what is typed meanwhile blocks the other windows
  // through its key catcher, not through Qt's modality (which would drop
  // the keys typed at them).
  std::unique_ptr<TypingCatcher> catcher;
  XvtWinExt* ext = window_ext(dlg);
  if (modal && !modalScript && xvt_dm_keeping_typing() && ext && ext->outer) {
    ext->outer->setWindowModality(Qt::NonModal);
    catcher = std::make_unique<TypingCatcher>(ext->outer);
    qApp->installEventFilter(catcher.get());
  }
  xvt_vobj_set_visible(dlg, true);
  xvt_vobj_raise(dlg);
  focusFirst(dlg);
  if (!modal) return dlg;

  ++modalDepth;
  if (modalScript) {
    modalScript(dlg);
    xvt_app_process_pending_events();
    if (xvt_vobj_is_valid(dlg)) {
      char title[128];
      xvt_vobj_get_title(dlg, title, sizeof title);
      xvt_dm_post_error("Modal dialog \"%s\" left open", title);
      xvt_vobj_destroy(dlg);
    }
  } else {
    // Until the handler destroys it, or the application itself is going.
    const bool hadTask = xvt_app_get_task_win() != NULL_WIN;
    QEventLoop loop;
    while (xvt_vobj_is_valid(dlg)) {
      if (hadTask && xvt_app_get_task_win() == NULL_WIN) {
        xvt_vobj_destroy(dlg);
        break;
      }
      loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  if (catcher) qApp->removeEventFilter(catcher.get());
  --modalDepth;
  back.reset();
  return dlg;
}

XvtWindow xvt_win_create_def(const XvtWinDef* defs, XvtWindow parent, unsigned long flags,
                             XvtEventHandler handler, XvtData data) {
  if (!defs || defs[0].kind == W_NONE || defs[0].kind >= WD_MODAL) return NULL_WIN;
  XvtRect r = defs[0].rect;
  const unsigned long all = defs[0].flags | flags;
  XvtWindow win = xvt_win_create(defs[0].kind, &r, defs[0].text.c_str(), defs[0].menubar, parent,
                                 all | WSF_INVISIBLE, nullptr, data);
  if (!win) return NULL_WIN;
  if (!populate(win, defs, handler)) return NULL_WIN;
  if (!(all & WSF_INVISIBLE)) xvt_vobj_set_visible(win, true);
  return win;
}
