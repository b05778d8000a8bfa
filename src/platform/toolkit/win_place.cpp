// Placement, minimum sizes, the window under a point, dropped files, and
// the program's own drags.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/xvt_place.h"

namespace {

// The widget that is the window's frame in its parent (sub-window, frame or main window).
QWidget* placedWidget(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->outer) return nullptr;
  // Other kinds have no placement of their own; the null makes the placement calls fail and the
  // minimum size call do nothing.
  if (win->kind != XvtWinKind::Task && win->kind != XvtWinKind::Top && win->kind != XvtWinKind::Dialog) return nullptr;
  return x->outer;
}

// Bottom and right lie one past the last pixel: top 10 and height 5 give bottom 15, where
// QRect::bottom() would say 14.
XvtRect toRect(const QRect& r) {
  return XvtRect{static_cast<short>(r.top()), static_cast<short>(r.left()), static_cast<short>(r.top() + r.height()),
                 static_cast<short>(r.left() + r.width())};
}

// What one window takes. The serial tells the window apart from a later one whose record has the
// same address.
struct DropTarget {
  uint64_t serial;
  XvtDropHandler handler;
  XvtUrlDropHandler urlHandler;
  std::string privateType;
  XvtDragDropHandler privateHandler = nullptr;
};

// While a drag of this program runs, drops on its own windows wait here
// until it has ended: the drag's loop holds the pointer and the keys.
bool dragRunning = false;
// Allocated once and never deleted, so the list outlasts every static object that might still use
// it at exit.
std::vector<std::function<void()>>& AfterDrag() {
  static auto* calls = new std::vector<std::function<void()>>;
  return *calls;
}
// When set, it replaces the real drag in xvt_drag_start and picks the point of the drop.
XvtDragScript dragScript = nullptr;


// A dropped text that is one URL ("scheme://..." without blanks).
bool TextIsUrl(const QString& text) {
  // A host is required, so text such as "mailto:name" or "note: this" does not count as a URL.
  const QString t = text.trimmed();
  if (t.isEmpty() || t.contains(QRegularExpression("\\s"))) return false;
  const QUrl u(t, QUrl::StrictMode);
  return u.isValid() && !u.scheme().isEmpty() && !u.host().isEmpty();
}
std::unordered_map<const XvtWindowRec*, DropTarget> drops;

// One filter serves all canvases and looks the window up in `drops` for each event. Enter, move
// and drop pass the same tests, so what is accepted on the way in is also what is taken at the
// end. Returning false leaves the event to the widget.
class DropFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop) return false;
    XvtWindowRec* w = window_from_widget(qobject_cast<QWidget*>(obj));
    auto it = w ? drops.find(w) : drops.end();
    // An entry left by an earlier window at the same address has another serial and is passed
    // over.
    if (it == drops.end() || it->second.serial != window_serial(w)) return false;
    auto* d = static_cast<QDropEvent*>(e);
    const QMimeData* mime = d->mimeData();
    if (!mime) return false;
    QWidget* canvas = window_client_widget(w);
    // The event's position is relative to the widget that got it; handlers are given client
    // coordinates.
    auto pointOf = [&]() {
      const QPoint at = canvas ? canvas->mapFrom(static_cast<QWidget*>(obj), d->position().toPoint()) : QPoint();
      XvtPoint where;
      where.v = static_cast<short>(at.y());
      where.h = static_cast<short>(at.x());
      return where;
    };
    const DropTarget& own = it->second;
    // This reference points into `drops`, which a handler may change, so what the call needs is
    // copied out before it runs.
    if (own.privateHandler && mime->hasFormat(QString::fromLatin1(own.privateType.c_str()))) {
      // One of the program's own items: taken whole, before any URL it also carries.
      d->setDropAction(Qt::CopyAction);
      d->accept();
      if (e->type() != QEvent::Drop) return true;
      const QByteArray bytes = mime->data(QString::fromLatin1(own.privateType.c_str()));
      const XvtDragDropHandler handler = own.privateHandler;
      const uint64_t serial = own.serial;
      const XvtPoint where = pointOf();
      // The bytes are copied because the mime data need not outlive the event. The serial is
      // checked again at the time of the call, since the window may be gone by then.
      std::function<void()> call = [w, serial, handler, where, data = bytes.toStdString()]() {
        if (window_serial(w) == serial) handler(w, where, data);
      };
      // During one of the program's own drags the call waits for xvt_drag_start to run it; a drop
      // from elsewhere is handed over at once.
      if (dragRunning) AfterDrag().push_back(std::move(call));
      else call();
      return true;
    }
    // Local files go to the file handler, other URLs to the URL handler.
    std::vector<std::string> paths, urls;
    // At most 256 of each sort are taken; the rest are left out without notice.
    for (const QUrl& u : mime->urls()) {
      if (u.isLocalFile() && paths.size() < 256) paths.push_back(cp1252::FromQString(u.toLocalFile()));
      else if (!u.isLocalFile() && urls.size() < 256) urls.push_back(cp1252::FromQString(u.toString()));
    }
    // Plain text counts only when the drag carries no URLs, so a link that comes in both forms is
    // not delivered twice.
    if (!mime->hasUrls() && mime->hasText() && TextIsUrl(mime->text()))
      urls.push_back(cp1252::FromQString(mime->text().trimmed()));
    // A copy, because a handler may set or remove drop handlers and so change the entry while it
    // is in use.
    const DropTarget target = it->second;
    // Sorts without a handler are dropped before the decision to accept, so a window that takes
    // only files refuses a web link while it is still hovering.
    if (!target.handler) paths.clear();
    if (!target.urlHandler) urls.clear();
    if (paths.empty() && urls.empty()) return false;
    // Accepted on enter and move as well, since Qt sends the drop only to a widget that accepted
    // the drag.
    d->acceptProposedAction();
    if (e->type() != QEvent::Drop) return true;
    const XvtPoint where = pointOf();
    // The pointers lead into `paths` and `urls` and last only for the handler's call; a handler
    // that wants the texts later must copy them.
    auto pointers = [](const std::vector<std::string>& texts) {
      std::vector<const char*> out;
      for (const std::string& t : texts) out.push_back(t.c_str());
      return out;
    };
    if (!paths.empty()) target.handler(w, where, pointers(paths).data(), static_cast<int>(paths.size()));
    // A mixed drop calls both handlers. The file handler may have closed the window, so its serial
    // is checked before the second call.
    if (!urls.empty() && window_serial(w) == target.serial)
      target.urlHandler(w, where, pointers(urls).data(), static_cast<int>(urls.size()));
    return true;
  }
};

// The last rectangle each placed widget had while shown normally: a
// maximized or minimized window reports it as its normal rectangle.
std::unordered_map<const QWidget*, QRect> normalRects;

class NormalTracker : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(obj);
      if (!w->isMinimized() && !w->isMaximized()) normalRects[w] = w->frameGeometry();
    } else if (e->type() == QEvent::Destroy) {
      // Without this, a later widget at the same address would inherit the rectangle of the dead
      // one.
      normalRects.erase(static_cast<QWidget*>(obj));
    }
    return false;
  }
};

// Starts following a widget; the property makes sure this happens only once. The rectangle is
// noted right away when the widget is in its normal state, since no move or resize may come before
// it is maximized.
void track(QWidget* w) {
  static NormalTracker* t = new NormalTracker;
  if (w->property("xvt_place_tracked").toBool()) return;
  w->setProperty("xvt_place_tracked", true);
  w->installEventFilter(t);
  if (!w->isMinimized() && !w->isMaximized()) normalRects[w] = w->frameGeometry();
}

DropFilter* dropFilter() {
  static DropFilter* f = new DropFilter;
  return f;
}

}  // namespace

bool xvt_win_get_placement(XvtWindow win, XvtPlacement* out) {
  QWidget* w = placedWidget(win);
  if (!w || !out) return false;
  track(w);
  out->state = w->isMinimized() ? XvtShowState::Minimized
               : w->isMaximized() ? XvtShowState::Maximized
                                  : XvtShowState::Normal;
  QRect normal = w->frameGeometry();
  if (out->state != XvtShowState::Normal) {
    // A window already maximized or minimized when tracking began has no entry yet; its present
    // frame is reported then.
    auto it = normalRects.find(w);
    if (it != normalRects.end()) normal = it->second;
  }
  out->normal = toRect(normal);
  return true;
}

// The normal rectangle goes first and the state second, so a maximized or minimized window has the
// right place to return to. An empty rectangle skips the first step, and the Normal state makes no
// call of its own, so the two together leave the window as it is.
bool xvt_win_set_placement(XvtWindow win, const XvtPlacement* p) {
  QWidget* w = placedWidget(win);
  if (!w || !p) return false;
  track(w);
  const XvtRect& r = p->normal;
  if (r.right > r.left && r.bottom > r.top) {
    w->showNormal();
    QRect frame(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // frameGeometry includes the title bar; setGeometry takes the inside.
    const QRect fg = w->frameGeometry(), g = w->geometry();
    // Shrinks the wanted frame by the present decoration. With borders of 4 and a top of 30, a
    // frame of 300 by 200 gives an inside of 292 by 166.
    w->setGeometry(frame.adjusted(g.left() - fg.left(), g.top() - fg.top(), g.right() - fg.right(),
                                  g.bottom() - fg.bottom()));
    normalRects[w] = w->frameGeometry();
  }
  if (p->state == XvtShowState::Minimized) w->showMinimized();
  else if (p->state == XvtShowState::Maximized) w->showMaximized();
  // The client area may have changed with the new place, so the surface follows and E_SIZE goes
  // out if needed.
  window_note_client_size(win);
  return true;
}

void xvt_win_set_min_size(XvtWindow win, short width, short height) {
  if (QWidget* w = placedWidget(win)) w->setMinimumSize(std::max<short>(0, width), std::max<short>(0, height));
}

XvtWindow xvt_win_at_point(XvtPoint p) {
  QWidget* w = QApplication::widgetAt(QPoint(p.h, p.v));
  if (!w) return NULL_WIN;
  // Controls are asked first: their widgets lie inside a canvas, so window_from_widget would
  // answer with the window around them.
  if (XvtWindowRec* c = ctl_from_widget(w)) return c;
  return window_from_widget(w);
}

namespace {

enum class DropKind { Files, Urls, Private };

// Changes one kind of handler and keeps the window's others; a null handler removes that kind.
void SetDropTarget(XvtWindow win, DropKind kind, XvtDropHandler files, XvtUrlDropHandler urls,
                   const char* type = nullptr, XvtDragDropHandler own = nullptr) {
  QWidget* canvas = window_client_widget(win);
  if (!canvas) return;
  DropTarget t{window_serial(win), nullptr, nullptr, std::string(), nullptr};
  auto it = drops.find(win);
  // Existing handlers carry over only if they belong to this same window, not to an earlier one
  // with its address.
  if (it != drops.end() && it->second.serial == t.serial) t = it->second;
  if (kind == DropKind::Files) {
    t.handler = files;
  } else if (kind == DropKind::Urls) {
    t.urlHandler = urls;
  } else {
    // A private handler needs both a type and a function; if either is missing, both are cleared.
    t.privateType = own && type ? type : "";
    t.privateHandler = own && type ? own : nullptr;
  }
  // With no handler left the canvas stops taking drops. The filter stays installed but finds no
  // entry and lets events pass.
  if (!t.handler && !t.urlHandler && !t.privateHandler) {
    drops.erase(win);
    canvas->setAcceptDrops(false);
    return;
  }
  drops[win] = t;
  canvas->setAcceptDrops(true);
  // Qt keeps a filter installed twice on an object only once, so repeated calls do no harm.
  canvas->installEventFilter(dropFilter());
}

}  // namespace

void xvt_win_set_drop_handler(XvtWindow win, XvtDropHandler handler) {
  SetDropTarget(win, DropKind::Files, handler, nullptr);
}

void xvt_win_set_url_drop_handler(XvtWindow win, XvtUrlDropHandler handler) {
  SetDropTarget(win, DropKind::Urls, nullptr, handler);
}

void xvt_win_set_drag_drop_handler(XvtWindow win, const char* type, XvtDragDropHandler handler) {
  SetDropTarget(win, DropKind::Private, nullptr, nullptr, type, handler);
}

void xvt_drag_set_script(XvtDragScript script) { dragScript = script; }

namespace {

// The caller owns the result: ScriptedDrop holds it in a unique_ptr, a real drag hands it to
// QDrag.
QMimeData* MimeOf(const XvtDragData& data) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(data.type.c_str()), QByteArray(data.bytes.data(), static_cast<int>(data.bytes.size())));
  if (!data.url.empty()) {
    const QString text = cp1252::ToQString(data.url.c_str());
    // A local path goes as a file: URL, anything else as it is.
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    // An invalid URL is left out, but its text still goes along.
    if (url.isValid()) mime->setUrls({url});
    mime->setText(text);
  }
  return mime;
}

// What a drag let go at a screen point does there, as the toolkit's own
// drop would: the window that takes drops under the point gets enter, move
// and drop.
XvtDragEnd ScriptedDrop(const XvtDragData& data, XvtPoint screen) {
  const QPoint global(screen.h, screen.v);
  QWidget* target = QApplication::widgetAt(global);
  // No widget of this program at the point means Nowhere; a widget with no drop-taking parent
  // either means Refused.
  if (!target) return XvtDragEnd::Nowhere;
  while (target && !target->acceptDrops()) target = target->parentWidget();
  if (!target) return XvtDragEnd::Refused;
  std::unique_ptr<QMimeData> mime(MimeOf(data));
  const QPoint at = target->mapFromGlobal(global);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  // Cleared first, so that only a handler's explicit acceptance counts.
  enter.setAccepted(false);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return XvtDragEnd::Refused;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  drop.setAccepted(false);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted() ? XvtDragEnd::Taken : XvtDragEnd::Refused;
}

}  // namespace

// Runs a whole drag and returns when it has ended. A window without a canvas, an item without a
// type or a drag already under way is refused.
XvtDragEnd xvt_drag_start(XvtWindow win, const XvtDragData& data) {
  QWidget* canvas = window_client_widget(win);
  if (!canvas || data.type.empty() || dragRunning) return XvtDragEnd::Refused;
  // The drag takes the pointer for itself.
  if (xvt_win_get_trapped()) xvt_win_release_pointer();
  XvtDragEnd end = XvtDragEnd::Refused;
  dragRunning = true;
  if (dragScript) {
    XvtPoint screen{};
    // A script that returns false lets nothing go, and the result stays Refused.
    if (dragScript(win, data, &screen)) end = ScriptedDrop(data, screen);
  } else if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fprintf(stderr, "xvt_drag_start: a drag without a display needs a test script\n");
  } else {
    auto* drag = new QDrag(canvas);
    drag->setMimeData(MimeOf(data));
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    // An ignored drop counts as Nowhere only if the pointer is over no widget of this program;
    // over one of them it stays Refused.
    if (action != Qt::IgnoreAction)
      end = XvtDragEnd::Taken;
    else if (!QApplication::widgetAt(QCursor::pos()))
      end = XvtDragEnd::Nowhere;
  }
  // Cleared before the waiting calls run, so a handler may start a drag of its own.
  dragRunning = false;
  // The drops on the program's own windows, now that the pointer is free.
  std::vector<std::function<void()>> calls;
  // The list is emptied by the swap before any call runs, so a drag started by a handler queues
  // its drops in a fresh list and does not disturb this loop.
  calls.swap(AfterDrag());
  for (auto& call : calls) call();
  return end;
}
