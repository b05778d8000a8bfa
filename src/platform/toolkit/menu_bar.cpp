// Menu bars of windows: one copy of the tree per window, Qt menus built from
// it, the active window's bar shown in the task window's frame, commands and
// accelerators delivered as E_COMMAND.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_menu.h"

namespace {

// The tree is the truth about texts, ticks and enabling; the Qt menus are built from it. The
// actions belong to those menus, so the map is valid only until the next build.
struct MenuState {
  XvtWindowRec* win = nullptr;
  uint64_t serial = 0;
  XvtMenuBar tree;
  std::vector<QMenu*> menus;                     // the drop-down menus, in order
  std::unordered_map<long, QAction*> actions;    // item or sub-menu number -> its action
  // Later, not now: the menus may be inside one of their own signals (a
  // command whose handler closed the window or rebuilt its menus).
  ~MenuState() {
    for (QMenu* m : menus) m->deleteLater();
  }
};

// The key is an address that a later window may get again, so an entry counts only if its serial
// also matches.
std::unordered_map<const XvtWindowRec*, std::unique_ptr<MenuState>> states;
XvtMenuLoader menuLoader = nullptr;
XvtMenuRelease menuRelease = nullptr;
const XvtWindowRec* shownWin = nullptr;
uint64_t shownSerial = 0;
QPointer<QMdiArea> hookedArea;

// The item with that number and the chain of sub-menus above it.
XvtMenuItem* findItem(std::vector<XvtMenuItem>& items, long tag, std::vector<XvtMenuItem*>* path) {
  for (XvtMenuItem& it : items) {
    if (it.separator) continue;
    if (it.tag == tag) return &it;
    if (!it.children.empty()) {
      if (path) path->push_back(&it);
      if (XvtMenuItem* f = findItem(it.children, tag, path)) return f;
      if (path) path->pop_back();
    }
  }
  return nullptr;
}

// Menu texts: "~" marks the mnemonic as "&" does; "&&" and "~~" are literal.
QString menuLabel(const std::string& text) {
  // "~Open" becomes "&Open" and "A~~B" becomes "A~B". Ampersands pass unchanged, so "&&" reaches
  // Qt as its own form of a literal one.
  std::string s;
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c == '~') {
      if (k + 1 < text.size() && text[k + 1] == '~') {
        s += '~';
        ++k;
      } else {
        s += '&';
      }
    } else {
      s += c;
    }
  }
  return cp1252::ToQString(s.c_str());
}

void sendCommand(XvtWindowRec* win, uint64_t serial, long tag, bool shift, bool control) {
  // The window may have closed since the menu was built, or its address may now belong to another
  // one; the command is then dropped.
  if (window_serial(win) != serial) return;
  XvtEvent ev;
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  ev.v.cmd.shift = shift;
  ev.v.cmd.control = control;
  window_deliver(win, &ev);
}

void applyItemState(QAction* a, const XvtMenuItem& it) {
  a->setEnabled(it.enabled);
  if (it.children.empty()) {
    // Once checkable, an action stays so: unticking clears the tick only. Sub-menus are left out,
    // as they carry no tick.
    a->setCheckable(it.checked || a->isCheckable());
    a->setChecked(it.checked);
  }
}

void addItems(MenuState* st, QMenu* menu, std::vector<XvtMenuItem>& items) {
  for (XvtMenuItem& it : items) {
    if (it.separator) {
      menu->addSeparator();
      continue;
    }
    if (!it.children.empty()) {
      QMenu* sub = menu->addMenu(menuLabel(it.text));
      applyItemState(sub->menuAction(), it);
      // For a repeated number emplace keeps the first action, which belongs to the same item that
      // findItem returns.
      if (it.tag) st->actions.emplace(it.tag, sub->menuAction());
      addItems(st, sub, it.children);
      continue;
    }
    QAction* a = menu->addAction(menuLabel(it.text));
    a->setData(QVariant::fromValue<qlonglong>(it.tag));
    applyItemState(a, it);
    st->actions.emplace(it.tag, a);
    XvtWindowRec* win = st->win;
    const uint64_t serial = st->serial;
    const long tag = it.tag;
    // Holds the window and serial instead of the state, which may be erased while the action still
    // lives until its deferred deletion. The state is looked up again on each trigger.
    QObject::connect(a, &QAction::triggered, a, [win, serial, tag, a] {
      // A menu item never ticks itself: the program decides.
      auto found = states.find(win);
      if (found != states.end() && found->second->serial == serial) {
        // Qt flips a checkable action before it emits triggered, so the tick is put back to what
        // the tree says.
        if (XvtMenuItem* item = findItem(found->second->tree.menus, tag, nullptr)) a->setChecked(item->checked);
      }
      const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
      // Comes last because the handler may close the window or rebuild the menus.
      sendCommand(win, serial, tag, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    });
  }
}

void build(MenuState* st) {
  // Old menus are deleted later, as the rebuild may have been started from one of their own
  // commands. The action map must be emptied with them, or it would lead to the old actions.
  for (QMenu* m : st->menus) m->deleteLater();
  st->menus.clear();
  st->actions.clear();
  for (XvtMenuItem& top : st->tree.menus) {
    auto* menu = new QMenu(menuLabel(top.text));
    applyItemState(menu->menuAction(), top);
    if (top.tag) st->actions.emplace(top.tag, menu->menuAction());
    addItems(st, menu, top.children);
    st->menus.push_back(menu);
  }
}

void forgetDead() {
  for (auto it = states.begin(); it != states.end();) {
    if (window_serial(it->second->win) != it->second->serial) it = states.erase(it);
    else ++it;
  }
}

void showActive();

// Accelerators: keys struck anywhere in a window go first to the menu bar
// of that window or of the nearest window above it that has one.
class AccelFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override;
};

void ensureHooks() {
  static AccelFilter* filter = nullptr;
  if (!filter && qApp) {
    filter = new AccelFilter;
    qApp->installEventFilter(filter);
  }
  QMdiArea* area = window_child_area();
  // The QPointer becomes null when its area is destroyed, so a new area gets connected, while
  // repeated calls for the same area add no second connection.
  if (area && hookedArea != area) {
    hookedArea = area;
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow*) { showActive(); });
  }
}

// Finds the window's state, dropping one left by an earlier window at that address. With create
// set, a missing state is loaded by the window's menu_id; the result is null if there is no id, no
// loader or no bar.
MenuState* stateFor(XvtWindow win, bool create) {
  XvtWinExt* x = window_ext(win);
  if (!x) return nullptr;
  auto it = states.find(win);
  if (it != states.end()) {
    if (it->second->serial == x->serial) return it->second.get();
    states.erase(it);
  }
  if (!create || x->menu_id == 0 || !menuLoader) return nullptr;
  XvtMenuBar* bar = menuLoader(x->menu_id);
  if (!bar) return nullptr;
  auto st = std::make_unique<MenuState>();
  st->win = win;
  st->serial = x->serial;
  // The tree is copied, so the loader's bar can be released before the menus are built.
  st->tree = *bar;
  if (menuRelease) menuRelease(bar);
  build(st.get());
  ensureHooks();
  // The state lives on the heap behind a unique_ptr, so this pointer stays valid when the map
  // grows.
  MenuState* raw = st.get();
  states[win] = std::move(st);
  return raw;
}

XvtWindowRec* activeMenuWindow() {
  // The active child window comes first; if it has no menus, or no child is active, the task
  // window's bar is used.
  if (QMdiArea* area = window_child_area()) {
    if (QMdiSubWindow* sub = area->activeSubWindow()) {
      XvtWindowRec* w = window_from_widget(sub->widget() ? sub->widget() : sub);
      if (w && stateFor(w, true)) return w;
    }
  }
  XvtWindow task = xvt_app_get_task_win();
  return stateFor(task, true) ? task : nullptr;
}

void showOn(MenuState* st) {
  XvtWinExt* tx = window_ext(xvt_app_get_task_win());
  auto* main = tx ? qobject_cast<QMainWindow*>(tx->outer) : nullptr;
  if (!main) return;
  QMenuBar* bar = main->menuBar();
  // This detaches the former menus without deleting them; they belong to their own window's state
  // and can be shown again.
  bar->clear();
  if (st)
    for (QMenu* m : st->menus) bar->addAction(m->menuAction());
  shownWin = st ? st->win : nullptr;
  shownSerial = st ? st->serial : 0;
}

void showActive() {
  forgetDead();
  XvtWindowRec* w = activeMenuWindow();
  MenuState* st = w ? stateFor(w, false) : nullptr;
  // Avoids refilling the bar when the same window stays active. With no state the test fails, and
  // showOn empties the bar.
  if (st && st->win == shownWin && st->serial == shownSerial) return;
  showOn(st);
}

// After the tree of a shown window was rebuilt its Qt menus are new.
void reshowIfShown(MenuState* st) {
  // Calls showOn directly because showActive would see the same window and serial and leave the
  // discarded menus in place.
  if (st->win == shownWin && st->serial == shownSerial) showOn(st);
}

short accelKey(const QKeyEvent* k) {
  const int key = k->key();
  // Qt reports letter keys without regard to case, so Ctrl+c and Ctrl+C both give 'C'; Shift is
  // told apart by the modifier bits.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<short>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<short>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<short>(XVT_ACCEL_KEY_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return XVT_ACCEL_KEY_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return XVT_ACCEL_KEY_TAB;
    case Qt::Key_Backspace: return XVT_ACCEL_KEY_BACKSPACE;
    case Qt::Key_Escape: return XVT_ACCEL_KEY_ESCAPE;
    case Qt::Key_Delete: return XVT_ACCEL_KEY_DELETE;
    case Qt::Key_Plus: return '+';
    case Qt::Key_Minus: return '-';
    case Qt::Key_Equal: return '=';
    case Qt::Key_Semicolon: return ';';
    case Qt::Key_Comma: return ',';
    case Qt::Key_Period: return '.';
    case Qt::Key_Slash: return '/';
    default: return 0;
  }
}

bool itemChoosable(MenuState* st, long tag) {
  // An item can be chosen only if it and the menus above it are enabled: an enabled "Copy" inside
  // a disabled "Edit" is refused.
  std::vector<XvtMenuItem*> path;
  XvtMenuItem* it = findItem(st->tree.menus, tag, &path);
  if (!it || !it->enabled) return false;
  for (XvtMenuItem* p : path)
    if (!p->enabled) return false;
  // the drop-down menu holding it
  for (XvtMenuItem& top : st->tree.menus)
    if (!top.enabled && (&top == it || findItem(top.children, tag, nullptr))) return false;
  return true;
}

// Turns the key into a code and modifier bits, finds the nearest window with a menu id, and
// compares its accelerators. Returning true consumes the key; false lets it go on to the focused
// widget.
bool AccelFilter::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  const short key = accelKey(k);
  if (!key) return false;
  uint8_t mods = 0;
  if (k->modifiers() & Qt::ShiftModifier) mods |= XVT_MOD_SHIFT;
  if (k->modifiers() & Qt::ControlModifier) mods |= XVT_MOD_CONTROL;
  if (k->modifiers() & Qt::AltModifier) mods |= XVT_MOD_ALT;
  // Shift+Tab may arrive as Backtab, which accelKey maps to the Tab code, so Shift is added here
  // to match an accelerator for Shift+Tab.
  if (key == XVT_ACCEL_KEY_TAB && k->key() == Qt::Key_Backtab) mods |= XVT_MOD_SHIFT;
  // Plain keys (and Shift with a character) are typing, not commands.
  if (!(mods & (XVT_MOD_CONTROL | XVT_MOD_ALT)) && key < XVT_ACCEL_KEY_F1 && key != XVT_ACCEL_KEY_RETURN &&
      key != XVT_ACCEL_KEY_DELETE)
    return false;
  XvtWindowRec* w = window_from_widget(static_cast<QWidget*>(obj));
  MenuState* st = nullptr;
  for (; w && !window_is_screen(w); w = w->parent) {
    XvtWinExt* x = window_ext(w);
    if (!x) break;
    // The nearest window with a menu id ends the climb even if its menus cannot be loaded; windows
    // above it are then not tried.
    if (x->menu_id) {
      st = stateFor(w, true);
      break;
    }
  }
  if (!st) return false;
  for (const XvtAccel& a : st->tree.accels) {
    // Modifiers must match exactly: Ctrl+Shift+S does not trigger an accelerator for Ctrl+S.
    if (a.key != key || a.modifiers != mods) continue;
    if (!itemChoosable(st, a.tag)) return true;  // a greyed item swallows its key, as a menu would
    sendCommand(st->win, st->serial, a.tag, mods & XVT_MOD_SHIFT, mods & XVT_MOD_CONTROL);
    return true;
  }
  return false;
}

}  // namespace

void xvt_menu_set_loader(XvtMenuLoader loader, XvtMenuRelease release) {
  menuLoader = loader;
  menuRelease = release;
  ensureHooks();
}

// Returns a copy that the caller releases with xvt_menu_free_tree. Changes to it take effect only
// when passed to xvt_menu_set_tree.
XvtMenuBar* xvt_menu_get_tree(XvtWindow win) {
  MenuState* st = stateFor(win, true);
  return st ? new XvtMenuBar(st->tree) : nullptr;
}

void xvt_menu_free_tree(XvtMenuBar* bar) { delete bar; }

void xvt_menu_set_tree(XvtWindow win, const XvtMenuBar* bar) {
  XvtWinExt* x = window_ext(win);
  if (!x || !bar) return;
  MenuState* st = stateFor(win, true);
  // A window without a loadable menu gets an empty state here, so a tree can be set on it as well.
  if (!st) {
    auto fresh = std::make_unique<MenuState>();
    fresh->win = win;
    fresh->serial = x->serial;
    st = fresh.get();
    states[win] = std::move(fresh);
    ensureHooks();
  }
  st->tree = *bar;
  build(st);
  // The rebuilt menus are put in the frame if this window is shown; showActive then covers the
  // case where the new tree makes a different window's bar the right one.
  reshowIfShown(st);
  showActive();
}

void xvt_menu_set_item_enabled(XvtWindow win, long tag, bool enabled) {
  MenuState* st = stateFor(win, true);
  if (!st) return;
  XvtMenuItem* it = findItem(st->tree.menus, tag, nullptr);
  if (!it) return;
  // Both copies are changed: the tree answers queries and decides on accelerators, the action
  // shows the state on screen. The tick and title setters work the same way.
  it->enabled = enabled;
  auto a = st->actions.find(tag);
  if (a != st->actions.end()) a->second->setEnabled(enabled);
}

bool xvt_menu_is_item_enabled(XvtWindow win, long tag) {
  MenuState* st = stateFor(win, true);
  XvtMenuItem* it = st ? findItem(st->tree.menus, tag, nullptr) : nullptr;
  return it && it->enabled;
}

bool xvt_menu_is_item_choosable(XvtWindow win, long tag) {
  MenuState* st = stateFor(win, true);
  return st && itemChoosable(st, tag);
}

void xvt_menu_set_item_checked(XvtWindow win, long tag, bool checked) {
  MenuState* st = stateFor(win, true);
  if (!st) return;
  XvtMenuItem* it = findItem(st->tree.menus, tag, nullptr);
  // An item with children is a sub-menu and takes no tick.
  if (!it || !it->children.empty()) return;
  it->checked = checked;
  auto a = st->actions.find(tag);
  if (a != st->actions.end()) {
    a->second->setCheckable(true);
    a->second->setChecked(checked);
  }
}

bool xvt_menu_is_item_checked(XvtWindow win, long tag) {
  MenuState* st = stateFor(win, true);
  XvtMenuItem* it = st ? findItem(st->tree.menus, tag, nullptr) : nullptr;
  return it && it->checked;
}

void xvt_menu_set_item_title(XvtWindow win, long tag, const char* title) {
  MenuState* st = stateFor(win, true);
  if (!st || !title) return;
  XvtMenuItem* it = findItem(st->tree.menus, tag, nullptr);
  if (!it) return;
  it->text = title;
  auto a = st->actions.find(tag);
  if (a != st->actions.end()) a->second->setText(menuLabel(it->text));
}

char* xvt_menu_get_item_title(XvtWindow win, long tag, char* buf, int size) {
  if (!buf || size < 1) return nullptr;
  MenuState* st = stateFor(win, true);
  XvtMenuItem* it = st ? findItem(st->tree.menus, tag, nullptr) : nullptr;
  if (!it) {
    buf[0] = '\0';
    return nullptr;
  }
  // Copies at most size - 1 bytes and ends with a zero: "Print" in a buffer of 5 becomes "Prin".
  // An unknown item gives an empty string and null.
  size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, it->text.data(), n);
  buf[n] = '\0';
  return buf;
}

void xvt_menu_update(XvtWindow win) {
  (void)win;
  showActive();
}

// Acts as if the user had picked the item, under the same enabling rules as accelerators, with
// Control reported as not held.
bool xvt_menu_choose(XvtWindow win, long tag, bool shift) {
  MenuState* st = stateFor(win, true);
  if (!st || !itemChoosable(st, tag)) return false;
  auto a = st->actions.find(tag);
  if (a == st->actions.end() || a->second->menu()) return false;  // a sub-menu is no command
  sendCommand(st->win, st->serial, tag, shift, false);
  return true;
}

XvtWindow xvt_menu_shown_window() {
  showActive();
  // The serial is compared again so that a closed window is not returned; with nothing shown the
  // result is NULL_WIN.
  return window_serial(shownWin) == shownSerial && shownWin ? const_cast<XvtWindowRec*>(shownWin) : NULL_WIN;
}
