// Window records: the registry of live windows, creation and destruction,
// geometry, visibility, titles, focus, update events and pointer capture.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/win_widgets.h"

namespace {

std::unordered_set<const XvtWindowRec*> live;
uint64_t nextSerial = 1;
XvtWindowRec* taskWin = nullptr;
// Stands for the screen: never registered, so nothing draws on it.
XvtWindowRec screenRec;
QMdiArea* childArea = nullptr;
bool childAreaPlaced = false;  // the program placed it; else it fills the task window
XvtWindowRec* trapped = nullptr;

// Update events travel as posted Qt events, so they come in order with the
// rest of the queue and never reach a record that has gone.
const QEvent::Type kUpdateEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class UpdateEvent : public QEvent {
 public:
  UpdateEvent(XvtWindowRec* w, uint64_t s) : QEvent(kUpdateEventType), win(w), serial(s) {}
  XvtWindowRec* win;
  uint64_t serial;
};

void DeliverUpdate(XvtWindowRec* w);

class UpdatePump : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kUpdateEventType) return QObject::event(e);
    auto* u = static_cast<UpdateEvent*>(e);
    XvtWinExt* x = window_ext(u->win);
    if (x && x->serial == u->serial) {
      x->update_posted = false;
      DeliverUpdate(u->win);
    }
    return true;
  }
};

UpdatePump* Pump() {
  static UpdatePump* pump = nullptr;
  if (!pump && app_ensure_qt()) pump = new UpdatePump;
  return pump;
}

// Dialog types (the dialogs layer names them WD_MODAL and WD_MODELESS).
constexpr int kModalDialog = 10;
constexpr int kModelessDialog = 11;

bool IsControl(const XvtWindowRec* w) { return window_is_live(w) && w->kind == XvtWinKind::Control; }

XvtWinKind KindFor(int type, XvtWindowRec* parent, unsigned long flags) {
  if (type == W_TASK) return XvtWinKind::Task;
  if (type == kModalDialog || type == kModelessDialog) return XvtWinKind::Dialog;
  if (parent == taskWin) return (flags & WSF_DOCKED) ? XvtWinKind::Child : XvtWinKind::Top;
  if (!parent || parent == &screenRec) return type == W_DOC ? XvtWinKind::Top : XvtWinKind::Popup;
  return XvtWinKind::Child;
}

bool OnScreenLevel(const XvtWindowRec* w) { return !w->parent || w->parent == &screenRec; }

// Plain and double-bordered windows get a border drawn round the client
// area; document windows have a real frame instead.
int BorderFor(int type, XvtWinKind kind) {
  if (kind == XvtWinKind::Task || (kind == XvtWinKind::Top && type == W_DOC)) return 0;
  switch (type) {
    case W_PLAIN: return 1;
    case W_DBL: return 2;
    default: return 0;
  }
}

QRect ToQRect(const XvtRect& r) {
  return QRect(QPoint(r.left, r.top), QSize(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)));
}

XvtRect ToXvtRect(const QRect& r) {
  auto c = [](int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
  XvtRect out;
  out.top = c(r.top());
  out.left = c(r.left());
  out.bottom = c(r.top() + r.height());
  out.right = c(r.left() + r.width());
  return out;
}

XvtRect Rect0(int height, int width) {
  return ToXvtRect(QRect(0, 0, std::max(0, width), std::max(0, height)));
}

int BarExtent() {
  return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

// Extra width and height the frame adds round the client size.
QSize FrameExtra(const XvtWinExt* x) {
  const int bar = BarExtent();
  return QSize(2 * x->border + (x->vbar.bar && !x->vbar.hidden ? bar : 0),
               2 * x->border + (x->hbar.bar && !x->hbar.hidden ? bar : 0));
}

// Sets the outer widget's geometry so that the client area becomes `client`
// (in the parent's client coordinates), then lays out the inside at once,
// so the new client size is known before any Qt event arrives.
void PlaceClient(XvtWindowRec* w, const QRect& client) {
  XvtWinExt* x = window_ext(w);
  if (!x) return;
  if (w->kind == XvtWinKind::Task) {
    auto* main = static_cast<QMainWindow*>(x->outer);
    const QPoint off = x->canvas->mapTo(main, QPoint(0, 0));
    const QSize extra = main->size() - x->canvas->size();
    main->setGeometry(QRect(client.topLeft() - off, client.size() + extra));
    if (main->layout()) main->layout()->activate();
    window_note_client_size(w);
    return;
  }
  const QSize frameSize = client.size() + FrameExtra(x);
  const QPoint frameOff(x->border, x->border);
  if (x->sub) {
    const QMargins m = x->sub->contentsMargins();
    x->sub->setGeometry(QRect(client.topLeft() - frameOff - QPoint(m.left(), m.top()),
                              frameSize.grownBy(m)));
    x->frame->setGeometry(x->sub->contentsRect());
  } else {
    x->frame->setGeometry(QRect(client.topLeft() - frameOff, frameSize));
  }
  window_layout_frame(w);
}

// The document window that comes to the front of the child area: the
// active one, else the frontmost shown.
QMdiSubWindow* FrontSubWindow() {
  if (!childArea) return nullptr;
  if (QMdiSubWindow* a = childArea->activeSubWindow(); a && !a->isHidden()) return a;
  const QList<QMdiSubWindow*> subs = childArea->subWindowList(QMdiArea::StackingOrder);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (!(*it)->isHidden()) return *it;
  return nullptr;
}

// Document windows are maximised together, as in the child area of a
// desktop of the period: when the maximised one closes, the one that
// comes to the front is maximised (the area had restored it when the
// other was maximised over it). Once the closing is over, so its handlers
// do not run inside it.
void KeepMaximisedAfterClose() {
  QMetaObject::invokeMethod(
      childArea,
      [] {
        QPointer<QMdiSubWindow> next = FrontSubWindow();
        if (next && !next->isMinimized() && !next->isMaximized() &&
            (next->windowFlags() & Qt::WindowMaximizeButtonHint))
          next->showMaximized();
      },
      Qt::QueuedConnection);
}

void ForgetWidgets(XvtWindowRec* w, XvtWinExt* x) {
  if (x->canvas) x->canvas->rec = nullptr;
  if (x->frame) x->frame->rec = nullptr;
  if (x->sub) static_cast<XvtSubWindow*>(x->sub)->rec = nullptr;
  if (w->kind == XvtWinKind::Task) static_cast<XvtTaskFrame*>(x->outer)->rec = nullptr;
  if (x->outer) {
    const bool maximised = x->sub && childArea && x->sub->isMaximized() && !x->sub->isHidden();
    x->outer->hide();
    if (x->sub && childArea) childArea->removeSubWindow(x->sub);
    x->outer->deleteLater();
    if (maximised) KeepMaximisedAfterClose();
  }
  w->widget = nullptr;
}

void DeliverUpdate(XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  if (!x || x->invalid.isEmpty() || !x->canvas || !x->canvas->isVisible()) return;
  const QRect r = x->invalid.boundingRect() & QRect(QPoint(0, 0), x->canvas->size());
  x->invalid = QRegion();
  if (r.isEmpty()) return;
  XvtEvent ev;
  ev.type = E_UPDATE;
  ev.v.update.rct = ToXvtRect(r);
  window_deliver(w, &ev);
  if (window_ext(w) && w->widget) w->widget->update(r);
}

void DestroyWidgetWindow(XvtWindowRec* w);

}  // namespace

// ---- registry

// Drawing asks this for every call on a window, mostly of the same one: the
// last window found live is remembered (forgotten when any window goes).
static const XvtWindowRec* lastLive = nullptr;

bool window_is_live(const XvtWindowRec* w) {
  if (w && w == lastLive) return true;
  if (!w || live.count(w) == 0) return false;
  lastLive = w;
  return true;
}

bool window_is_screen(const XvtWindowRec* w) { return w == &screenRec; }

XvtWinExt* window_ext(const XvtWindowRec* w) {
  if (!window_is_live(w)) return nullptr;
  return static_cast<XvtWinExt*>(w->ext);
}

uint64_t window_serial(const XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  return x ? x->serial : 0;
}

std::vector<XvtWindowRec*> window_all_live() {
  std::vector<XvtWindowRec*> out;
  out.reserve(live.size());
  for (const XvtWindowRec* w : live) out.push_back(const_cast<XvtWindowRec*>(w));
  return out;
}

XvtWindowRec* window_from_widget(const QWidget* widget) {
  for (const QWidget* q = widget; q; q = q->parentWidget()) {
    if (auto* c = dynamic_cast<const XvtCanvas*>(q)) return window_is_live(c->rec) ? c->rec : nullptr;
    if (auto* f = dynamic_cast<const XvtFrame*>(q)) return window_is_live(f->rec) ? f->rec : nullptr;
    if (auto* s = dynamic_cast<const XvtSubWindow*>(q)) return window_is_live(s->rec) ? s->rec : nullptr;
    if (auto* t = dynamic_cast<const XvtTaskFrame*>(q)) return window_is_live(t->rec) ? t->rec : nullptr;
  }
  return nullptr;
}

QWidget* window_client_widget(XvtWindow w) {
  XvtWinExt* x = window_ext(w);
  return x ? x->canvas : nullptr;
}

QMdiArea* window_child_area() { return childArea; }

XvtWindowRec* window_create_bare(XvtWinKind kind, XvtWindowRec* parent, int width, int height) {
  auto* w = new XvtWindowRec;
  w->kind = kind;
  w->parent = window_is_live(parent) ? parent : nullptr;
  surface_init(w->surface, std::max(0, width), std::max(0, height));
  live.insert(w);
  return w;
}

void window_destroy_bare(XvtWindowRec* w) {
  if (!window_is_live(w) || w->ext) return;
  live.erase(w);
  lastLive = nullptr;
  surface_free(w->surface);
  delete w;
}

void window_surface_touched(XvtWindowRec* w, const QRect& r) {
  XvtWinExt* x = window_ext(w);
  if (!x || !x->canvas || r.isEmpty()) return;
  x->canvas->update(r);
}

void window_invalidate_rect(XvtWindowRec* w, const QRect& r) {
  XvtWinExt* x = window_ext(w);
  if (!x || !x->canvas) return;
  const QRect clipped = r & QRect(QPoint(0, 0), x->canvas->size());
  if (clipped.isEmpty()) return;
  x->invalid += clipped;
  window_schedule_update(w);
}

void window_scroll_invalid(XvtWindowRec* w, const QRect& r, int dx, int dy) {
  XvtWinExt* x = window_ext(w);
  if (!x || x->invalid.isEmpty() || r.isEmpty()) return;
  const QRegion inside = x->invalid.intersected(r);
  if (inside.isEmpty()) return;
  x->invalid = x->invalid.subtracted(QRegion(r)) + inside.translated(dx, dy).intersected(r);
}

void window_schedule_update(XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  if (!x || x->update_posted || x->invalid.isEmpty()) return;
  if (!x->canvas || !x->canvas->isVisible()) return;  // comes when it is shown
  UpdatePump* pump = Pump();
  if (!pump) return;
  x->update_posted = true;
  QCoreApplication::postEvent(pump, new UpdateEvent(w, x->serial), Qt::LowEventPriority);
}

long window_deliver(XvtWindowRec* w, XvtEvent* ev) {
  XvtWinExt* x = window_ext(w);
  if (!x) return 0;
  if (XvtEventHook hook = app_event_hook()) {
    if (hook(w, ev) == 0) return 0;
    x = window_ext(w);  // the hook may have destroyed it
    if (!x) return 0;
  }
  return x->handler ? x->handler(w, ev) : 0;
}

void window_note_client_size(XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  if (!x || !x->canvas || x->destroying) return;
  if (!x->created) {
    // The main window's canvas changes while its E_CREATE still runs (the
    // menu bar takes its height once the first window's menus show): its
    // backing image and the child area follow at once, so the windows the
    // start-up opens take their final size now instead of being resized
    // after the first page is read. E_SIZE comes when E_CREATE returns.
    if (w == taskWin) {
      surface_resize(w->surface, x->canvas->width(), x->canvas->height());
      window_child_area_follow();
    }
    return;
  }
  const QSize s = x->canvas->size();
  if (s == x->client) return;
  x->client = s;
  surface_resize(w->surface, s.width(), s.height());
  x->invalid = QRegion(QRect(QPoint(0, 0), s));
  XvtEvent ev;
  ev.type = E_SIZE;
  ev.v.size.width = static_cast<short>(std::min(s.width(), 32767));
  ev.v.size.height = static_cast<short>(std::min(s.height(), 32767));
  const uint64_t serial = x->serial;
  window_deliver(w, &ev);
  if (window_serial(w) == serial) window_schedule_update(w);
  if (w == taskWin) window_child_area_follow();
}

void window_layout_frame(XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  if (!x || !x->frame) return;
  const QSize outer = x->frame->size();
  const int bar = BarExtent();
  const int b = x->border;
  const int cw = std::max(0, outer.width() - 2 * b - (x->vbar.bar && !x->vbar.hidden ? bar : 0));
  const int ch = std::max(0, outer.height() - 2 * b - (x->hbar.bar && !x->hbar.hidden ? bar : 0));
  x->canvas->setGeometry(b, b, cw, ch);
  if (x->vbar.bar) x->vbar.bar->setGeometry(b + cw, b, bar, ch);
  if (x->hbar.bar) x->hbar.bar->setGeometry(b, b + ch, cw, bar);
  window_note_client_size(w);
}

void window_task_title_refresh() {
  static bool busy = false;
  XvtWinExt* tx = window_ext(taskWin);
  if (busy || !tx || !tx->outer) return;
  QString title = cp1252::ToQString(tx->title.c_str());
  if (childArea)
    if (auto* sub = dynamic_cast<XvtSubWindow*>(childArea->currentSubWindow()))
      if (sub->isMaximized() && !sub->isHidden())
        if (XvtWinExt* sx = window_ext(sub->rec); sx && !sx->title.empty())
          title += QStringLiteral(" - [") + cp1252::ToQString(sx->title.c_str()) + QStringLiteral("]");
  if (tx->outer->windowTitle() == title) return;
  busy = true;
  tx->outer->setWindowTitle(title);
  busy = false;
}

void window_child_area_follow() {
  XvtWinExt* x = window_ext(taskWin);
  if (!childArea || !x || childAreaPlaced) return;
  childArea->setGeometry(QRect(QPoint(0, 0), x->canvas->size()));
}

XvtWindow app_create_task_window(XvtEventHandler handler, const char* title, int menu_id) {
  if (taskWin || !app_ensure_qt()) return taskWin;
  auto* w = new XvtWindowRec;
  auto* x = new XvtWinExt;
  w->kind = XvtWinKind::Task;
  w->ext = x;
  x->serial = nextSerial++;
  x->type = W_TASK;
  x->flags = WSF_SIZE | WSF_CLOSE;
  x->menu_id = menu_id;
  x->handler = handler;
  x->title = title ? title : "";
  auto* main = new XvtTaskFrame(w);
  x->outer = main;
  // The menu bar is there before anything shows: a child maximised while the
  // main window had none would keep a title bar of its own under the menus.
  main->menuBar();
  x->canvas = new XvtCanvas(w, main);
  main->setCentralWidget(x->canvas);
  main->setWindowTitle(cp1252::ToQString(x->title.c_str()));
  childArea = new QMdiArea(x->canvas);
  QObject::connect(childArea, &QMdiArea::subWindowActivated, childArea,
                   [](QMdiSubWindow*) { window_task_title_refresh(); });
  childAreaPlaced = false;
  w->widget = x->canvas;
  // Three quarters of the screen, centred.
  QRect avail(0, 0, 800, 600);
  if (QScreen* s = QGuiApplication::primaryScreen()) avail = s->availableGeometry();
  const QSize size(avail.width() * 3 / 4, avail.height() * 3 / 4);
  main->setGeometry(QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size));
  if (main->layout()) main->layout()->activate();
  // Its image is made when something draws into it (the child area covers
  // it in the running program).
  surface_init(w->surface, 0, 0);
  surface_resize(w->surface, x->canvas->width(), x->canvas->height());
  live.insert(w);
  taskWin = w;
  window_child_area_follow();
  XvtEvent ev;
  ev.type = E_CREATE;
  window_deliver(w, &ev);
  if (!window_ext(w)) return NULL_WIN;
  x->created = true;
  x->client = QSize(-1, -1);
  window_note_client_size(w);
  if (!window_ext(w)) return NULL_WIN;
  main->show();
  return w;
}

XvtWindow xvt_app_get_task_win() { return window_is_live(taskWin) ? taskWin : NULL_WIN; }
XvtWindow xvt_app_get_screen_win() { return &screenRec; }

XvtRect* xvtk_child_area_get_rect(XvtRect* rect) {
  if (!rect) return rect;
  *rect = childArea ? ToXvtRect(childArea->geometry()) : XvtRect{};
  return rect;
}

void xvtk_child_area_cascade() {
  if (!childArea) return;
  const QList<QMdiSubWindow*> subs = childArea->subWindowList(QMdiArea::CreationOrder);
  if (subs.isEmpty()) return;
  for (QMdiSubWindow* s : subs)
    if (s->isMaximized() || s->isMinimized()) s->showNormal();
  // Each a title bar's height below and right of the one before, all of one
  // size that keeps the last inside the area; a long row starts again at the
  // top left every kRow windows.
  constexpr int kRow = 10;
  const int step = std::max(16, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4);
  const int n = static_cast<int>(subs.size());
  const QSize area = childArea->viewport()->size();
  const int shift = step * (std::min(n, kRow) - 1);
  const QSize size(std::max(250, area.width() - shift), std::max(150, area.height() - shift));
  for (int i = 0; i < n; ++i) {
    const int at = step * (i % kRow);
    subs[i]->setGeometry(QRect(QPoint(at, at), size));
    subs[i]->raise();
  }
  childArea->setActiveSubWindow(subs.back());
}

void xvtk_child_area_set_rect(const XvtRect* rect) {
  if (!childArea) return;
  if (!rect) {
    childAreaPlaced = false;
    window_child_area_follow();
    return;
  }
  childAreaPlaced = true;
  childArea->setGeometry(ToQRect(*rect));
}

// ---- creation and destruction

XvtWindow xvt_win_create(int type, const XvtRect* rect, const char* title, int menu_id,
                         XvtWindow parent, unsigned long flags, XvtEventHandler handler,
                         XvtData data) {
  if (type == W_TASK || type == W_SCREEN || type == W_PIXMAP || !rect) return NULL_WIN;
  if (type > W_PIXMAP && type != kModalDialog && type != kModelessDialog) return NULL_WIN;  // controls
  if (!app_ensure_qt()) return NULL_WIN;
  if (parent && parent != &screenRec) {
    XvtWinExt* px = window_ext(parent);
    if (!px || px->destroying) return NULL_WIN;  // no children for a window that is going
  }
  if (parent == nullptr) parent = &screenRec;
  auto* w = new XvtWindowRec;
  auto* x = new XvtWinExt;
  w->kind = KindFor(type, parent, flags);
  w->parent = parent;
  w->ext = x;
  w->data = data;
  x->serial = nextSerial++;
  x->type = type;
  x->flags = flags;
  x->menu_id = menu_id;
  x->handler = handler;
  x->title = title ? title : "";
  x->border = BorderFor(type, w->kind);
  live.insert(w);  // the helpers below look windows up in the registry
  const QString qtitle = cp1252::ToQString(x->title.c_str());

  // The outer widget and the frame.
  if (w->kind == XvtWinKind::Top && parent == taskWin) {
    auto* sub = new XvtSubWindow(w);
    x->sub = sub;
    x->outer = sub;
    x->frame = new XvtFrame(w, nullptr);
    sub->setWidget(x->frame);
    Qt::WindowFlags f = Qt::SubWindow;
    if (type == W_DOC) {
      f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
      if (flags & WSF_ICONIZABLE) f |= Qt::WindowMinimizeButtonHint;
      if (flags & WSF_SIZE) f |= Qt::WindowMaximizeButtonHint;
      if (flags & WSF_CLOSE) f |= Qt::WindowCloseButtonHint;
    } else {
      f |= Qt::FramelessWindowHint;
    }
    sub->setWindowFlags(f);
    sub->setWindowTitle(qtitle);
    childArea->addSubWindow(sub);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [] { window_task_title_refresh(); });
    // The system menu's shortcuts would take keys the program means for
    // itself (Control+W among them); only Control+F4 asks to close.
    if (QMenu* menu = sub->systemMenu())
      for (QAction* act : menu->actions()) {
        const bool close = act->shortcut() == QKeySequence(QKeySequence::Close) ||
                           act->shortcut().toString().contains(QLatin1String("F4"));
        act->setShortcut(close ? QKeySequence(Qt::CTRL | Qt::Key_F4) : QKeySequence());
      }
  } else if (w->kind == XvtWinKind::Dialog) {
    // A window of its own on the screen, kept above the window it belongs to.
    QWidget* owner = window_ext(parent) ? window_ext(parent)->canvas->window() : nullptr;
    x->frame = new XvtFrame(w, owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    x->outer = x->frame;
    x->frame->setWindowTitle(qtitle);
    if (type == kModalDialog) x->frame->setWindowModality(Qt::ApplicationModal);
  } else if (OnScreenLevel(w)) {
    // Popups (tool tips, the splash) float above the task window and take
    // no focus; document windows on the screen stand on their own.
    const bool popup = w->kind == XvtWinKind::Popup;
    const Qt::WindowFlags f = popup ? (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
                                    : Qt::Window;
    QWidget* owner = popup && window_ext(taskWin) ? window_ext(taskWin)->outer : nullptr;
    x->frame = new XvtFrame(w, owner, f);
    x->outer = x->frame;
    x->frame->setWindowTitle(qtitle);
  } else {
    x->frame = new XvtFrame(w, window_client_widget(parent));
    x->outer = x->frame;
    // A docked bar stays above the child area it borders.
    if (parent == taskWin) x->frame->raise();
  }
  x->canvas = new XvtCanvas(w, x->frame);
  if (w->kind == XvtWinKind::Popup) x->canvas->setFocusPolicy(Qt::NoFocus);
  w->widget = x->canvas;
  if (flags & WSF_HSCROLL) sbar_create(w, HSCROLL);
  if (flags & WSF_VSCROLL) sbar_create(w, VSCROLL);
  if (flags & WSF_DISABLED) x->outer->setEnabled(false);

  surface_init(w->surface, 0, 0);
  if (parent != &screenRec) window_ext(parent)->children.push_back(w);
  // Geometry before E_CREATE, so the handler sees its real size; E_SIZE
  // (with the surface sized) follows right after it.
  PlaceClient(w, ToQRect(*rect));
  surface_resize(w->surface, x->canvas->width(), x->canvas->height());
  const uint64_t serial = x->serial;
  XvtEvent ev;
  ev.type = E_CREATE;
  window_deliver(w, &ev);
  if (window_serial(w) != serial) return NULL_WIN;
  x->created = true;
  window_note_client_size(w);
  if (window_serial(w) != serial) return NULL_WIN;
  x->invalid = QRegion(QRect(QPoint(0, 0), x->canvas->size()));
  if (!(flags & WSF_INVISIBLE)) {
    // Showing and activating deliver focus events, whose handlers may
    // destroy the window: look it up again after each step.
    if (w->kind == XvtWinKind::Top && (flags & WSF_MAXIMIZED)) x->outer->showMaximized();
    else if (w->kind == XvtWinKind::Top && (flags & WSF_ICONIZED)) x->outer->showMinimized();
    else x->outer->show();
    if (window_serial(w) != serial) return NULL_WIN;
    if (w->kind == XvtWinKind::Top) {
      if (x->sub) childArea->setActiveSubWindow(x->sub);
      else x->frame->activateWindow();
      if (window_serial(w) != serial) return NULL_WIN;
      x->canvas->setFocus(Qt::OtherFocusReason);
    } else if (w->kind == XvtWinKind::Dialog) {
      x->frame->activateWindow();
    }
  }
  if (window_serial(w) != serial) return NULL_WIN;
  window_schedule_update(w);
  return w;
}

namespace {

void DestroyWidgetWindow(XvtWindowRec* w) {
  XvtWinExt* x = window_ext(w);
  if (!x || x->destroying) return;
  x->destroying = true;
  const bool isTask = w == taskWin;
  if (isTask) {
    // Everything goes with the task window, screen-level windows too.
    // (Each is looked up again: destroying one may have taken others with it.)
    for (XvtWindowRec* o : window_all_live())
      if (o != w && window_ext(o) && OnScreenLevel(o)) DestroyWidgetWindow(o);
  }
  while (!x->children.empty()) {
    XvtWindowRec* c = x->children.front();
    if (window_ext(c) && !window_ext(c)->destroying) DestroyWidgetWindow(c);
    else x->children.erase(x->children.begin());
    x = window_ext(w);
  }
  if (trapped == w) xvt_win_release_pointer();
  XvtEvent ev;
  ev.type = E_DESTROY;
  window_deliver(w, &ev);
  x = static_cast<XvtWinExt*>(w->ext);
  ctl_window_gone(w);
  timers_window_gone(w);
  if (XvtWinExt* px = window_ext(w->parent)) {
    auto& sib = px->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  }
  live.erase(w);
  lastLive = nullptr;
  for (const XvtWindowRec* o : live)
    if (o->parent == w) const_cast<XvtWindowRec*>(o)->parent = nullptr;  // pixmaps outlive it
  ForgetWidgets(w, x);
  surface_free(w->surface);
  delete x;
  delete w;
  if (isTask) {
    taskWin = nullptr;
    childArea = nullptr;  // deleted with the task window's widgets
    app_task_destroyed();
  }
}

}  // namespace

void xvt_vobj_destroy(XvtWindow win) {
  if (!window_is_live(win)) return;
  if (IsControl(win)) {
    ctl_destroy(win);
    return;
  }
  if (!win->ext) {
    window_destroy_bare(win);
    return;
  }
  DestroyWidgetWindow(win);
}

bool xvt_vobj_is_valid(XvtWindow win) { return win == &screenRec || window_is_live(win); }

int xvt_vobj_get_type(XvtWindow win) {
  if (win == &screenRec) return W_SCREEN;
  if (!window_is_live(win)) return W_NONE;
  if (IsControl(win)) return ctl_get_type(win);
  if (XvtWinExt* x = window_ext(win)) return x->type;
  return W_PIXMAP;
}

XvtWindow xvt_vobj_get_parent(XvtWindow win) {
  if (!window_is_live(win)) return NULL_WIN;
  return win->parent;
}

int xvt_win_get_children(XvtWindow win, XvtWindow* out, int max) {
  std::vector<XvtWindowRec*> kids;
  if (win == &screenRec) {
    for (XvtWindowRec* w : window_all_live())
      if (w->ext && w->parent == &screenRec) kids.push_back(w);
    std::sort(kids.begin(), kids.end(),
              [](XvtWindowRec* a, XvtWindowRec* b) { return window_serial(a) < window_serial(b); });
  } else if (XvtWinExt* x = window_ext(win)) {
    kids = x->children;
  }
  for (int i = 0; out && i < max && i < static_cast<int>(kids.size()); ++i) out[i] = kids[static_cast<size_t>(i)];
  return static_cast<int>(kids.size());
}

int xvtk_win_front_to_back(XvtWindow* out, int max) {
  if (!childArea) return 0;
  const QList<QMdiSubWindow*> subs = childArea->subWindowList(QMdiArea::StackingOrder);
  int n = 0;
  for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
    QMdiSubWindow* sub = *it;
    if (!sub->isVisible() || sub->isMinimized()) continue;
    XvtWindowRec* found = nullptr;
    for (XvtWindowRec* w : window_all_live())
      if (XvtWinExt* x = window_ext(w); x && x->sub == sub) found = w;
    if (!found) continue;
    if (out && n < max) out[n] = found;
    ++n;
  }
  return n;
}

// ---- data and handlers

void xvt_vobj_set_data(XvtWindow win, XvtData data) {
  if (window_is_live(win)) win->data = data;
}

XvtData xvt_vobj_get_data(XvtWindow win) { return window_is_live(win) ? win->data : 0; }

void xvt_win_set_handler(XvtWindow win, XvtEventHandler handler) {
  if (XvtWinExt* x = window_ext(win)) x->handler = handler;
}

XvtEventHandler xvt_win_get_handler(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  return x ? x->handler : nullptr;
}

long xvt_win_dispatch_event(XvtWindow win, XvtEvent* ev) {
  XvtWinExt* x = window_ext(win);
  if (!x || !ev || !x->handler) return 0;
  return x->handler(win, ev);
}

// ---- geometry

XvtRect* xvt_vobj_get_client_rect(XvtWindow win, XvtRect* rect) {
  if (!rect) return rect;
  *rect = XvtRect{};
  if (win == &screenRec) {
    if (app_ensure_qt())
      if (QScreen* s = QGuiApplication::primaryScreen()) *rect = ToXvtRect(QRect(QPoint(0, 0), s->geometry().size()));
    return rect;
  }
  if (!window_is_live(win)) return rect;
  if (IsControl(win)) {
    XvtRect r;
    ctl_get_rect(win, &r);
    *rect = Rect0(r.bottom - r.top, r.right - r.left);
    return rect;
  }
  if (XvtWinExt* x = window_ext(win)) *rect = ToXvtRect(QRect(QPoint(0, 0), x->canvas->size()));
  else *rect = ToXvtRect(QRect(QPoint(0, 0), surface_size(win->surface)));
  return rect;
}

XvtRect* xvt_vobj_get_outer_rect(XvtWindow win, XvtRect* rect) {
  if (!rect) return rect;
  if (IsControl(win)) return ctl_get_rect(win, rect);
  XvtWinExt* x = window_ext(win);
  if (!x) return xvt_vobj_get_client_rect(win, rect);
  QRect r;
  if (x->sub) r = x->sub->geometry();
  else if (x->outer->isWindow()) r = x->outer->frameGeometry();
  else r = x->outer->geometry();
  *rect = ToXvtRect(r);
  return rect;
}

void xvt_vobj_move(XvtWindow win, const XvtRect* rect) {
  if (rect && IsControl(win)) {
    ctl_move(win, rect);
    return;
  }
  if (!rect || !window_ext(win)) return;
  PlaceClient(win, ToQRect(*rect));
}

void xvt_vobj_translate_points(XvtWindow from, XvtWindow to, XvtPoint* points, int npoints) {
  if (!points || npoints <= 0 || !app_ensure_qt()) return;
  auto widgetOf = [](XvtWindow w) -> QWidget* {
    XvtWinExt* x = window_ext(w);
    return x ? x->canvas : nullptr;
  };
  QWidget* a = from == &screenRec ? nullptr : widgetOf(from);
  QWidget* b = to == &screenRec ? nullptr : widgetOf(to);
  if ((from != &screenRec && !a) || (to != &screenRec && !b)) return;
  for (int i = 0; i < npoints; ++i) {
    QPoint p(points[i].h, points[i].v);
    if (a) p = a->mapToGlobal(p);
    if (b) p = b->mapFromGlobal(p);
    points[i].h = static_cast<short>(std::clamp(p.x(), -32768, 32767));
    points[i].v = static_cast<short>(std::clamp(p.y(), -32768, 32767));
  }
}

// ---- visibility, enabling, stacking

void xvt_vobj_set_visible(XvtWindow win, bool visible) {
  if (IsControl(win)) {
    ctl_set_visible(win, visible);
    return;
  }
  XvtWinExt* x = window_ext(win);
  if (!x) return;
  x->outer->setVisible(visible);
  if (visible) window_schedule_update(win);
}

bool xvt_vobj_is_visible(XvtWindow win) {
  if (IsControl(win)) return ctl_is_visible(win);
  XvtWinExt* x = window_ext(win);
  return x && x->outer->isVisible();
}

void xvt_vobj_set_enabled(XvtWindow win, bool enabled) {
  if (IsControl(win)) {
    ctl_set_enabled(win, enabled);
    return;
  }
  if (XvtWinExt* x = window_ext(win)) x->outer->setEnabled(enabled);
}

bool xvt_vobj_is_enabled(XvtWindow win) {
  if (IsControl(win)) return ctl_is_enabled(win);
  XvtWinExt* x = window_ext(win);
  return x && x->outer->isEnabled();
}

void xvt_vobj_raise(XvtWindow win) {
  XvtWindowRec* w = IsControl(win) ? win->parent : win;
  while (window_ext(w) && w->kind == XvtWinKind::Child) w = w->parent;
  XvtWinExt* x = window_ext(w);
  if (!x) return;
  const uint64_t serial = x->serial;
  QWidget* top = x->outer;
  if (top->isMinimized()) top->showNormal();
  if (window_serial(w) != serial) return;  // its handler destroyed it meanwhile
  if (x->sub) {
    childArea->setActiveSubWindow(x->sub);
    if (window_serial(w) == serial) x->sub->raise();
  } else {
    top->raise();
    top->activateWindow();
  }
}

void xvt_vobj_show_inactive(XvtWindow win) {
  if (IsControl(win)) return;
  XvtWinExt* x = window_ext(win);
  if (!x) return;
  QWidget* top = x->sub ? static_cast<QWidget*>(x->sub) : x->outer;
  top->setAttribute(Qt::WA_ShowWithoutActivating, true);
  QWidget* active = QApplication::activeWindow();
  // A window of tool-tip type is not activated by the window system, so the
  // window that has the focus keeps it.
  if (!x->sub && x->outer->isWindow())
    x->outer->setWindowFlags((x->outer->windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::FramelessWindowHint);
  x->outer->setVisible(true);
  if (active && active != x->outer) active->activateWindow();
  if (x->sub) x->sub->setVisible(true);
  top->raise();
  window_schedule_update(win);
}

// ---- titles

void xvt_vobj_set_title(XvtWindow win, const char* title) {
  if (IsControl(win)) {
    ctl_set_title(win, title);
    return;
  }
  XvtWinExt* x = window_ext(win);
  if (!x) return;
  x->title = title ? title : "";
  const QString q = cp1252::ToQString(x->title.c_str());
  if (x->outer) x->outer->setWindowTitle(q);
  if (win == taskWin || x->sub) window_task_title_refresh();
}

char* xvt_vobj_get_title(XvtWindow win, char* buf, int size) {
  if (!buf || size <= 0) return buf;
  buf[0] = '\0';
  if (IsControl(win)) return ctl_get_title(win, buf, size);
  XvtWinExt* x = window_ext(win);
  if (!x) return buf;
  const size_t n = std::min(x->title.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, x->title.data(), n);
  buf[n] = '\0';
  return buf;
}

// ---- focus

void xvt_scr_set_focus_vobj(XvtWindow win) {
  if (IsControl(win)) {
    xvt_vobj_raise(win);
    ctl_set_focus(win);
    return;
  }
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas) return;
  const uint64_t serial = x->serial;
  xvt_vobj_raise(win);  // focus events on the way may destroy it
  if (window_serial(win) == serial) x->canvas->setFocus(Qt::OtherFocusReason);
}

XvtWindow xvt_scr_get_focus_vobj() {
  if (!qApp) return NULL_WIN;
  QWidget* f = QApplication::focusWidget();
  if (XvtWindowRec* c = ctl_from_widget(f); IsControl(c)) return c;
  return window_from_widget(f);
}

XvtWindow xvt_scr_get_focus_topwin() {
  XvtWindowRec* w = xvt_scr_get_focus_vobj();
  if (IsControl(w)) w = w->parent;
  while (window_ext(w) && w->kind == XvtWinKind::Child) w = w->parent;
  return window_ext(w) ? w : NULL_WIN;
}

// ---- updates

void xvt_dwin_invalidate_rect(XvtWindow win, const XvtRect* rect) {
  XvtWinExt* x = window_ext(win);
  if (!x) return;
  window_invalidate_rect(win, rect ? ToQRect(*rect) : QRect(QPoint(0, 0), x->canvas->size()));
}

void xvt_dwin_update(XvtWindow win) { DeliverUpdate(win); }

bool xvt_dwin_is_update_needed(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  return x && !x->invalid.isEmpty();
}

bool xvtk_win_awaits_screen(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas || !x->canvas->isVisible()) return false;
  // Without a display (offscreen) a shown window is there at once.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  const QWindow* top = x->canvas->window()->windowHandle();
  return !top || !top->isExposed();
}

void xvtk_dwin_show_now(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas || !x->canvas->isVisible()) return;
  // A synchronous paint from the backing image, flushed to the display.
  x->canvas->repaint();
}

// ---- pointer capture

void xvt_win_trap_pointer(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas) return;
  if (trapped && trapped != win) xvt_win_release_pointer();
  trapped = win;
  x->canvas->grabMouse();
}

void xvt_win_release_pointer() {
  if (XvtWinExt* x = window_ext(trapped)) x->canvas->releaseMouse();
  trapped = nullptr;
}

XvtWindow xvt_win_get_trapped() { return window_is_live(trapped) ? trapped : NULL_WIN; }

// ---- defaults for the controls layer (replaced when it is linked in)

__attribute__((weak)) void ctl_set_title(XvtWindowRec*, const char*) {}
__attribute__((weak)) char* ctl_get_title(XvtWindowRec*, char* buf, int size) {
  if (buf && size > 0) buf[0] = '\0';
  return buf;
}
__attribute__((weak)) void ctl_set_visible(XvtWindowRec*, bool) {}
__attribute__((weak)) bool ctl_is_visible(XvtWindowRec*) { return false; }
__attribute__((weak)) void ctl_set_enabled(XvtWindowRec*, bool) {}
__attribute__((weak)) bool ctl_is_enabled(XvtWindowRec*) { return false; }
__attribute__((weak)) XvtRect* ctl_get_rect(XvtWindowRec*, XvtRect* r) {
  if (r) *r = XvtRect{};
  return r;
}
__attribute__((weak)) void ctl_move(XvtWindowRec*, const XvtRect*) {}
__attribute__((weak)) int ctl_get_type(XvtWindowRec*) { return W_NONE; }
__attribute__((weak)) void ctl_set_focus(XvtWindowRec*) {}
__attribute__((weak)) XvtWindowRec* ctl_from_widget(const QWidget*) { return nullptr; }
__attribute__((weak)) void ctl_destroy(XvtWindowRec* c) { window_destroy_bare(c); }
__attribute__((weak)) void ctl_window_gone(XvtWindowRec*) {}
