// Test support for menus: the shown menu bar's items, clicked through Qt.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/testing/xvt_test_menu.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_app.h"

namespace {

// Null when there is no task window or its outer widget is no main window. QMainWindow::menuBar
// makes an empty bar if none is set.
QMenuBar* shownBar() {
  XvtWinExt* x = window_ext(xvt_app_get_task_win());
  auto* main = x ? qobject_cast<QMainWindow*>(x->outer) : nullptr;
  return main ? main->menuBar() : nullptr;
}

// Searches depth first and returns the first item with this tag; an action that opens a submenu is
// searched, not matched. The caller sets *enabled to true beforehand, and a hit clears it if the
// item or a menu above it is disabled.
QAction* find(const QList<QAction*>& actions, long tag, bool* enabled) {
  for (QAction* a : actions) {
    if (a->menu()) {
      bool below = true;
      if (QAction* f = find(a->menu()->actions(), tag, &below)) {
        *enabled = *enabled && a->isEnabled() && below;
        return f;
      }
      continue;
    }
    // An action without data would convert to 0 and match tag 0, hence the isValid test.
    if (!a->isSeparator() && a->data().isValid() && a->data().toLongLong() == tag) {
      *enabled = *enabled && a->isEnabled();
      return a;
    }
  }
  return nullptr;
}

}  // namespace

bool xvt_test_menu_click(long tag) {
  QMenuBar* bar = shownBar();
  if (!bar) return false;
  bool enabled = true;
  QAction* a = find(bar->actions(), tag, &enabled);
  if (!a || !enabled) return false;
  a->trigger();
  return true;
}

// Titles come as Qt stores them, with any ampersand that marks a mnemonic.
std::vector<std::string> xvt_test_menu_titles() {
  std::vector<std::string> out;
  if (QMenuBar* bar = shownBar())
    for (QAction* a : bar->actions()) out.push_back(a->text().toStdString());
  return out;
}
