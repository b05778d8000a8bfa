// The widgets behind windows: painting from the backing image and the
// translation of Qt's mouse, wheel, key and focus input into toolkit events.
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/xvt_pointer.h"
#include "platform/toolkit/win_widgets.h"

namespace {

// Turns Qt's input on a window into toolkit events and paints the window from its backing image.
// The canvas handlers fill an XvtEvent from Qt's event and pass it to window_deliver, which runs
// the program's handler before it returns. That handler may destroy the window, so code that
// delivers several events in a row looks the record up again between them. Close requests on
// canvas, frame, subwindow and task frame are refused towards Qt and sent on as E_CLOSE, so Qt
// closes nothing by itself.
short Clamp16(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

void SetModifiers(Qt::KeyboardModifiers m, bool* shift, bool* control, bool* alt) {
  *shift = m & Qt::ShiftModifier;
  *control = m & Qt::ControlModifier;
  *alt = m & Qt::AltModifier;
}

// A press or release names its own button. A move comes with NoButton and takes the held one, left
// before right before middle, so right and middle held together report right. A move with nothing
// held reports left, as does a button the toolkit has no number for.
short ButtonOf(Qt::MouseButton b, Qt::MouseButtons held) {
  if (b == Qt::NoButton) {  // moves: the button held, if any
    if (held & Qt::LeftButton) b = Qt::LeftButton;
    else if (held & Qt::RightButton) b = Qt::RightButton;
    else if (held & Qt::MiddleButton) b = Qt::MiddleButton;
  }
  switch (b) {
    case Qt::RightButton: return XVT_BUTTON_RIGHT;
    case Qt::MiddleButton: return XVT_BUTTON_MIDDLE;
    default: return XVT_BUTTON_LEFT;
  }
}

// Sends `count` separate events instead of one large step. `b` is a reference, so each event
// carries the position the handler left after the one before. The loop asks for the extension
// again each round because a handler may destroy the window, and `b` must not be read after that.
void SendScroll(XvtWindowRec* rec, int type, int what, int count) {
  XvtWinExt* x = window_ext(rec);
  if (!x) return;
  const XvtBarState& b = type == VSCROLL ? x->vbar : x->hbar;
  for (int i = 0; i < count && window_ext(rec); ++i) {
    XvtEvent ev;
    ev.type = type == VSCROLL ? E_VSCROLL : E_HSCROLL;
    ev.v.scroll.what = what;
    ev.v.scroll.pos = b.pos;
    window_deliver(rec, &ev);
  }
}

}  // namespace

// The result has three forms: a code for a key that stands for itself, 0 when `text` holds one or
// more Windows-1252 bytes, and -1 when the key yields nothing. keyPressEvent depends on all three.
int keys_translate(int key, unsigned mods, const QString& qtext, std::string* text) {
  const bool shift = mods & Qt::ShiftModifier;
  const bool control = mods & Qt::ControlModifier;
  if (text) text->clear();
  switch (key) {
    case Qt::Key_Up: return K_UP;
    case Qt::Key_Down: return K_DOWN;
    case Qt::Key_Right: return K_RIGHT;
    case Qt::Key_Left: return K_LEFT;
    case Qt::Key_PageUp: return K_PREV;
    case Qt::Key_PageDown: return K_NEXT;
    case Qt::Key_Home: return control ? K_HOME : K_LHOME;
    case Qt::Key_End: return control ? K_END : K_LEND;
    // Control is tested first, so Control+Shift+Insert copies.
    case Qt::Key_Insert: return control ? K_COPY : shift ? K_PASTE : K_INS;
    case Qt::Key_Delete: return shift ? K_CUT : 127;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return shift ? K_BTAB : 9;
    case Qt::Key_Backtab: return K_BTAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Copy: return K_COPY;
    case Qt::Key_Cut: return K_CUT;
    case Qt::Key_Paste: return K_PASTE;
    case Qt::Key_Undo: return K_UNDO;
    case Qt::Key_Redo: return K_REDO;
    case Qt::Key_Find: return K_FIND;
    case Qt::Key_Open: return K_OPEN;
    case Qt::Key_Stop: return K_STOP;
    default: break;
  }
  // Counts up from K_F1, so F12 gives K_F1 + 11; the codes after K_F1 have to stay consecutive.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return K_F1 + (key - Qt::Key_F1);
  // Control+C gives 3. Some results match keys above: Control+H gives 8 like Backspace, and
  // Control+M gives 13 like Enter.
  if (control) {
    // Control with a letter or one of @[\]^_ gives the control character.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    switch (key) {
      case Qt::Key_BracketLeft: return 27;
      case Qt::Key_Backslash: return 28;
      case Qt::Key_BracketRight: return 29;
      case Qt::Key_AsciiCircum: return 30;
      case Qt::Key_Underscore: return 31;
      default: break;
    }
  }
  // A character key: its text, as far as Windows-1252 can hold it.
  QString t = qtext;
  if (t.isEmpty() && key >= 0x20 && key < 0x7F) t = QChar(key);  // Control with + - = and the like
  // A caller that passes no `text` gets -1 for character keys.
  if (t.isEmpty() || !text) return -1;
  std::string bytes;
  const qsizetype n = t.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = t[i].unicode();
    // A surrogate pair is joined first, so it is looked up as one character and not as two halves.
    if (QChar::isHighSurrogate(c) && i + 1 < n && t[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(t[i], t[i + 1]);
      ++i;
    }
    if (c < 0x20 || c == 0x7F) continue;  // control text of keys handled above
    // A character outside Windows-1252 comes back as -1 and is dropped, while the rest of the text
    // is kept.
    const int b = cp1252::FromUnicode(c, -1);
    if (b >= 0) bytes.push_back(static_cast<char>(b));
  }
  if (bytes.empty()) return -1;
  *text = bytes;
  return 0;
}

// ---- XvtCanvas

XvtCanvas::XvtCanvas(XvtWindowRec* r, QWidget* parent) : QWidget(parent), rec(r) {
  // With these two attributes Qt clears nothing before a paint, so paintEvent has to cover every
  // pixel of the region it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, moves would arrive only while a button is down.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void XvtCanvas::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (!rec || !window_is_live(rec)) {
    p.fillRect(e->rect(), Qt::white);
    return;
  }
  XvtSurface& s = rec->surface;
  // Not drawn into since its last resize (a frame under its children, a
  // window on its way to its place): its pixels are the part of the old
  // image that is kept, and white; they show without the image being made.
  const bool pending = s.pendingWidth >= 0;
  const QImage& img = pending ? s.image : surface_image(s);
  // The smallest of the three limits wins: with 150 kept, 300 pending and an image 200 wide, the
  // columns 0 to 149 show and the rest is white.
  const QRect shown = pending ? QRect(0, 0, std::min({s.keepWidth, s.pendingWidth, img.width()}),
                                      std::min({s.keepHeight, s.pendingHeight, img.height()}))
                              : img.rect();
  for (const QRect& r : e->region()) {
    const QRect have = r & shown;
    if (!have.isEmpty()) p.drawImage(have.topLeft(), img, have);
    // Outside what the image holds (a resize under way): white.
    for (const QRect& rest : QRegion(r).subtracted(QRegion(have))) p.fillRect(rest, Qt::white);
  }
}

void XvtCanvas::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (rec) window_note_client_size(rec);
}

void XvtCanvas::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (rec) window_schedule_update(rec);
}

void XvtCanvas::sendMouse(int type, QMouseEvent* e) {
  if (!rec) return;
  XvtEvent ev;
  ev.type = static_cast<XvtEventType>(type);
  const QPoint p = e->position().toPoint();
  ev.v.mouse.where.h = Clamp16(p.x());
  ev.v.mouse.where.v = Clamp16(p.y());
  SetModifiers(e->modifiers(), &ev.v.mouse.shift, &ev.v.mouse.control, &ev.v.mouse.alt);
  ev.v.mouse.button = ButtonOf(e->button(), e->buttons());
  const QPoint g = e->globalPosition().toPoint();
  // Noted before delivery, so the noted screen position is already this event's when the handler
  // runs.
  xvtk_pointer_note(XvtPoint{Clamp16(g.y()), Clamp16(g.x())});
  window_deliver(rec, &ev);
}

void XvtCanvas::mousePressEvent(QMouseEvent* e) { sendMouse(E_MOUSE_DOWN, e); }
void XvtCanvas::mouseReleaseEvent(QMouseEvent* e) { sendMouse(E_MOUSE_UP, e); }
// Qt sends this in place of the second press, so a double click reaches the program as down, up,
// double, up.
void XvtCanvas::mouseDoubleClickEvent(QMouseEvent* e) { sendMouse(E_MOUSE_DBL, e); }
void XvtCanvas::mouseMoveEvent(QMouseEvent* e) { sendMouse(E_MOUSE_MOVE, e); }

void XvtCanvas::wheelEvent(QWheelEvent* e) {
  XvtWinExt* x = rec ? window_ext(rec) : nullptr;
  // A notch is 120 units, so a delta of 240 makes 2 steps and 6 line events. Shift swaps the axes,
  // which lets an ordinary wheel scroll sideways.
  QPoint steps = e->angleDelta() / 120;
  if (e->modifiers() & Qt::ShiftModifier) steps = QPoint(steps.y(), steps.x());
  const bool v = x && x->vbar.bar && steps.y() != 0;
  const bool h = x && x->hbar.bar && steps.x() != 0;
  if (!v && !h) {
    e->ignore();  // a pane without bars leaves the wheel to its parent
    return;
  }
  // Three lines a notch, as scroll bars are used to.
  if (v) SendScroll(rec, VSCROLL, steps.y() > 0 ? XVT_SC_LINE_UP : XVT_SC_LINE_DOWN, 3 * std::abs(steps.y()));
  // The vertical events may have destroyed the window.
  if (h && window_ext(rec))
    SendScroll(rec, HSCROLL, steps.x() > 0 ? XVT_SC_LINE_UP : XVT_SC_LINE_DOWN, 3 * std::abs(steps.x()));
  e->accept();
}

void XvtCanvas::keyPressEvent(QKeyEvent* e) {
  if (!rec) return;
  std::string text;
  const int code = keys_translate(e->key(), e->modifiers(), e->text(), &text);
  // An ignored key goes on to the parent widget.
  if (code < 0) {
    e->ignore();
    return;
  }
  XvtEvent ev;
  ev.type = E_CHAR;
  SetModifiers(e->modifiers(), &ev.v.chr.shift, &ev.v.chr.control, &ev.v.chr.alt);
  if (code > 0) {
    ev.v.chr.ch = code;
    window_deliver(rec, &ev);
    return;
  }
  // Local copies, because delivery may destroy the window while the loop still runs. The serial
  // tells whether the record is still the same window.
  XvtWindowRec* self = rec;
  const uint64_t serial = window_serial(self);
  for (unsigned char c : text) {
    if (window_serial(self) != serial) break;  // a handler destroyed the window
    XvtEvent one = ev;
    one.v.chr.ch = c;
    window_deliver(self, &one);
  }
}

void XvtCanvas::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (!rec) return;
  XvtEvent ev;
  ev.type = E_FOCUS;
  ev.v.focus.active = true;
  window_deliver(rec, &ev);
}

void XvtCanvas::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (!rec) return;
  XvtEvent ev;
  ev.type = E_FOCUS;
  ev.v.focus.active = false;
  window_deliver(rec, &ev);
}

void XvtCanvas::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (rec) window_close_requested(rec);
}

// Keeps Qt from moving the focus on Tab, so Tab and Shift+Tab reach keyPressEvent and the program.
bool XvtCanvas::focusNextPrevChild(bool) { return false; }

// ---- XvtFrame

XvtFrame::XvtFrame(XvtWindowRec* r, QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f), rec(r) {
  setAutoFillBackground(true);
}

void XvtFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (rec) window_layout_frame(rec);
}

void XvtFrame::paintEvent(QPaintEvent*) {
  XvtWinExt* x = rec ? window_ext(rec) : nullptr;
  if (!x || x->border <= 0) return;
  QPainter p(this);
  // A pen would make each strip one pixel larger than its rectangle.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QRect r = rect();
  const int b = x->border;
  p.drawRect(QRect(0, 0, r.width(), b));
  p.drawRect(QRect(0, r.height() - b, r.width(), b));
  p.drawRect(QRect(0, 0, b, r.height()));
  p.drawRect(QRect(r.width() - b, 0, b, r.height()));
}

void XvtFrame::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (rec) window_close_requested(rec);
}

// ---- XvtSubWindow

XvtSubWindow::XvtSubWindow(XvtWindowRec* r) : QMdiSubWindow(nullptr), rec(r) {
  // Closing must not delete the subwindow, since `rec` decides through E_CLOSE what happens to it.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void XvtSubWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (rec) window_close_requested(rec);
}

// ---- XvtTaskFrame

XvtTaskFrame::XvtTaskFrame(XvtWindowRec* r) : QMainWindow(nullptr), rec(r) {}

// The refresh runs inside the change event, and a title changed there comes back through here, so
// it has to settle on one title.
bool XvtTaskFrame::event(QEvent* e) {
  // The child area retitles the main window by itself at times of its own
  // choosing; the title follows one rule, so it is put back at once.
  if (e->type() == QEvent::WindowTitleChange) window_task_title_refresh();
  return QMainWindow::event(e);
}

void XvtTaskFrame::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (rec) window_close_requested(rec);
}

// Destroys nothing itself: the window stays until the program's handler acts on E_CLOSE, and each
// further request sends another event.
void window_close_requested(XvtWindowRec* rec) {
  if (!window_ext(rec)) return;
  XvtEvent ev;
  ev.type = E_CLOSE;
  window_deliver(rec, &ev);
}
