// Native child windows that another program fills (applets put their
// windows into placeholders): the display's id of a window, and taking
// foreign windows out of one before it is destroyed.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_win.h"

namespace {

xcb_connection_t* X11Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

uint32_t xvt_vobj_get_native_id(XvtWindow win) {
  QWidget* w = window_client_widget(win);
  if (!w) return 0;
  // Siblings stay alien: only this window needs an id of its own.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
  w->setAttribute(Qt::WA_NativeWindow, true);
  return static_cast<uint32_t>(w->winId());
}

void xvt_win_detach_native_children(XvtWindow win) {
  QWidget* w = window_client_widget(win);
  xcb_connection_t* c = X11Connection();
  if (!w || !c || !w->internalWinId()) return;
  const xcb_window_t id = static_cast<xcb_window_t>(w->internalWinId());
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
  if (!tree) return;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  const int n = xcb_query_tree_children_length(tree);
  for (int i = 0; i < n; ++i) {
    if (QWidget::find(kids[i])) continue;  // our own widgets go with the window
    xcb_unmap_window(c, kids[i]);
    xcb_reparent_window(c, kids[i], tree->root, 0, 0);
  }
  std::free(tree);
  xcb_flush(c);
}
