// The toolkit under test: the offscreen application, input injected where
// the system's input enters Qt, the manual clock, backing images, and the
// clean-up between tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QPixmap>
#include <QEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <QWindow>

#include "platform/sys/xvt_clock.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/win_widgets.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_cb.h"

// Qt's entry points for input from the window system (exported by QtGui;
// the same ones its own test library uses).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

// (The leak suppressions for system libraries live in test_main.cpp.)

namespace {

// Handles nothing. The task window starts with this handler and gets it back after each test.
long DefaultTaskHandler(XvtWindow, XvtEvent*) { return 0; }

// The offscreen platform says so each time a window grabs the mouse or is
// raised; routing inside the application works all the same.
QtMessageHandler qtDefaultMessages = nullptr;
// Drops two kinds of message that say nothing about the code under test and passes the rest to the
// handler that was installed before.
void QuietMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (type == QtWarningMsg && msg.startsWith(QLatin1String("This plugin does not support"))) return;
  if (msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (qtDefaultMessages) qtDefaultMessages(type, ctx, msg);
}

// The timestamp given to the next mouse event, in milliseconds. Qt compares these to tell a double
// click from two single ones, so the gaps are set here and do not depend on how fast the test
// runs.
int mouseTime = 1000;
// The buttons now down. Qt expects this state with each event, so it has to persist between calls.
Qt::MouseButtons held;

Qt::KeyboardModifiers Mods(int mods) {
  Qt::KeyboardModifiers m;
  if (mods & XVT_TEST_SHIFT) m |= Qt::ShiftModifier;
  if (mods & XVT_TEST_CONTROL) m |= Qt::ControlModifier;
  if (mods & XVT_TEST_ALT) m |= Qt::AltModifier;
  return m;
}

Qt::MouseButton Button(short b) {
  switch (b) {
    case XVT_BUTTON_RIGHT: return Qt::RightButton;
    case XVT_BUTTON_MIDDLE: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

// Sends one mouse event in at the top-level window holding `win`.
void Mouse(XvtWindow win, XvtPoint where, Qt::MouseButton button, QEvent::Type type, int mods) {
  QWidget* canvas = window_client_widget(win);
  if (!canvas) {
    ADD_FAILURE() << "mouse event for a window that does not exist";
    return;
  }
  // The event enters at the top-level window and Qt picks the receiver, so mouse grabs and child
  // widgets are respected as with real input.
  QWidget* top = canvas->window();
  QWindow* handle = top->windowHandle();
  // A widget has no native window until it is first shown.
  if (!handle) {
    ADD_FAILURE() << "window is not shown";
    return;
  }
  const QPoint p(where.h, where.v);
  const QPointF local = canvas->mapTo(top, p);
  const QPointF global = canvas->mapToGlobal(p);
  // Updated before sending because Qt reports the state after the change: a press includes its own
  // button, a release no longer does.
  if (type == QEvent::MouseButtonPress) held |= button;
  if (type == QEvent::MouseButtonRelease) held &= ~button;
  // A move names no button of its own, but held still lists those down, which is what makes it a
  // drag.
  qt_handleMouseEvent(handle, local, global, held, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type, Mods(mods), mouseTime);
  mouseTime += 1;
  xvt_test_step();
}

// Sends a full key stroke, press and release, to win. Keys enter at the top-level window and Qt
// routes them to the focus widget, so focus is set first and the step lets that change take
// effect.
void Key(XvtWindow win, int qtKey, const QString& text, Qt::KeyboardModifiers mods) {
  // A control (a field of a window) takes its keys as the focus widget.
  QWidget* canvas = ctl_is_control(win) ? ctl_widget(win) : window_client_widget(win);
  if (!canvas) {
    ADD_FAILURE() << "key event for a window that does not exist";
    return;
  }
  xvt_scr_set_focus_vobj(win);
  xvt_test_step();
  QWindow* handle = canvas->window()->windowHandle();
  if (!handle) {
    ADD_FAILURE() << "window is not shown";
    return;
  }
  qt_handleKeyEvent(handle, QEvent::KeyPress, qtKey, mods, text, false, 1);
  qt_handleKeyEvent(handle, QEvent::KeyRelease, qtKey, mods, text, false, 1);
  xvt_test_step();
}

// A type other than VSCROLL means the horizontal bar. The result may be null, which callers report
// as a test failure.
QScrollBar* Bar(XvtWindow win, int type) {
  XvtWinExt* x = window_ext(win);
  if (!x) return nullptr;
  return type == VSCROLL ? x->vbar.bar : x->hbar.bar;
}

// After each test: nothing of one test reaches the next.
class WindowCleanup : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    // Tests that never started the toolkit have nothing to clean up.
    if (!xvt_app_get_task_win()) return;
    xvt_test_destroy_windows();
  }
  // Takes down the task window, which is kept from test to test. The clipboard is closed before
  // it, and the last step lets deferred deletions run.
  void OnTestProgramEnd(const testing::UnitTest&) override {
    if (!qApp) return;
    xvtk_cb_close();
    xvt_vobj_destroy(xvt_app_get_task_win());
    xvt_test_step();
  }
};

// A static object whose constructor runs before main, so the clean-up is in place for each test
// without a call. The listener list owns the listener.
struct InstallCleanup {
  InstallCleanup() { testing::UnitTest::GetInstance()->listeners().Append(new WindowCleanup); }
} installCleanup;

}  // namespace

// Gives the one task window, creating it on the first call; later calls return it unchanged. The
// message filter and the manual clock are set up before the window exists, so its creation already
// runs under both.
XvtWindow xvt_test_app() {
  if (XvtWindow task = xvt_app_get_task_win()) return task;
  if (!qtDefaultMessages) qtDefaultMessages = qInstallMessageHandler(QuietMessages);
  if (!xvt_clock_is_manual()) {
    // Switching restarts the tick count at 1000, so the timers are rebased at once, before
    // anything compares old ticks with new ones.
    xvt_clock_set_manual(true);
    timers_rebase();
  }
  XvtWindow task = app_create_task_window(DefaultTaskHandler, "Test");
  if (QWidget* c = window_client_widget(task)) c->window()->activateWindow();
  xvt_test_step();
  return task;
}

// Lets the application settle. Handlers may post further events, so delivery is repeated eight
// times; a longer chain carries on in the next step.
void xvt_test_step() {
  if (!qApp) return;
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    // Deferred deletes have to be asked for by type: outside a running event loop Qt would
    // otherwise hold back objects passed to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// Moves the manual clock forward and runs the timers that fall due on the way. At tick 1000,
// advancing by 250 runs up to tick 1250. No real time passes.
void xvt_test_clock_advance(uint32_t ms) {
  if (!xvt_clock_is_manual()) {
    xvt_clock_set_manual(true);
    timers_rebase();
  }
  timers_run_manual_until(xvt_time_get_ticks() + ms);
}

void xvt_test_clock_set_time(time_t now) {
  // The switch has to come before the set, because switching on resets the wall clock to the start
  // of 2000.
  if (!xvt_clock_is_manual()) {
    xvt_clock_set_manual(true);
    timers_rebase();
  }
  xvt_clock_set_time(now);
}

int xvt_test_timer_count() { return timers_count(); }

// Copies the window's backing image as 0x00RRGGBB values, packed without gaps: in an image 100
// wide, the pixel at x 5, y 2 is at index 205.
bool xvt_test_window_image(XvtWindow win, XvtTestImage* out) {
  if (!out || !window_is_live(win)) return false;
  const QImage& img = surface_image(win->surface);
  out->width = img.width();
  out->height = img.height();
  out->pixels.assign(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()), 0);
  for (int y = 0; y < img.height(); ++y) {
    // Each row is fetched by itself, since the image's rows may be longer in memory than width
    // pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      out->pixels[static_cast<size_t>(y) * img.width() + x] = row[x] & 0x00FFFFFFu;
  }
  return true;
}

// Gives 0xFFFFFFFF for a dead window or a point outside the image. No real pixel can equal it, as
// their top byte is cleared.
uint32_t xvt_test_pixel(XvtWindow win, int x, int y) {
  if (!window_is_live(win)) return 0xFFFFFFFFu;
  const QImage& img = surface_image(win->surface);
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0xFFFFFFFFu;
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x] & 0x00FFFFFFu;
}

// The button stays down until xvt_test_mouse_up, so moves made in between arrive as a drag.
void xvt_test_mouse_down(XvtWindow win, XvtPoint where, short button, int mods) {
  mouseTime += 1000;  // a press of its own, never the second of a double click
  Mouse(win, where, Button(button), QEvent::MouseButtonPress, mods);
}

void xvt_test_mouse_up(XvtWindow win, XvtPoint where, short button, int mods) {
  Mouse(win, where, Button(button), QEvent::MouseButtonRelease, mods);
}

void xvt_test_mouse_move(XvtWindow win, XvtPoint where, int mods) {
  Mouse(win, where, Qt::NoButton, QEvent::MouseMove, mods);
}

void xvt_test_click(XvtWindow win, XvtPoint where, short button, int mods) {
  xvt_test_mouse_down(win, where, button, mods);
  xvt_test_mouse_up(win, where, button, mods);
}

// Sends press, release, press, release. The second press goes through Mouse directly, because
// xvt_test_mouse_down would add its 1000 ms gap: if the first press is at time 2000, the second
// comes at 2002.
void xvt_test_double_click(XvtWindow win, XvtPoint where, short button, int mods) {
  xvt_test_click(win, where, button, mods);
  // The second press follows at once: Qt makes it the double click.
  Mouse(win, where, Button(button), QEvent::MouseButtonPress, mods);
  xvt_test_mouse_up(win, where, button, mods);
}

// Sends one of the named keys. A key missing from the table fails the test, so a new XvtTestKey
// value needs a row here.
void xvt_test_key(XvtWindow win, XvtTestKey key, int mods) {
  static const struct {
    XvtTestKey key;
    int qt;
  } table[] = {
      {XvtTestKey::Up, Qt::Key_Up},         {XvtTestKey::Down, Qt::Key_Down},
      {XvtTestKey::Left, Qt::Key_Left},     {XvtTestKey::Right, Qt::Key_Right},
      {XvtTestKey::PageUp, Qt::Key_PageUp}, {XvtTestKey::PageDown, Qt::Key_PageDown},
      {XvtTestKey::Home, Qt::Key_Home},     {XvtTestKey::End, Qt::Key_End},
      {XvtTestKey::Insert, Qt::Key_Insert}, {XvtTestKey::Delete, Qt::Key_Delete},
      {XvtTestKey::Backspace, Qt::Key_Backspace}, {XvtTestKey::Tab, Qt::Key_Tab},
      {XvtTestKey::Backtab, Qt::Key_Backtab},     {XvtTestKey::Enter, Qt::Key_Return},
      {XvtTestKey::Escape, Qt::Key_Escape}, {XvtTestKey::F1, Qt::Key_F1},
      {XvtTestKey::F12, Qt::Key_F12},       {XvtTestKey::Copy, Qt::Key_Copy},
      {XvtTestKey::Cut, Qt::Key_Cut},       {XvtTestKey::Paste, Qt::Key_Paste},
      {XvtTestKey::Undo, Qt::Key_Undo},
  };
  for (const auto& k : table) {
    if (k.key != key) continue;
    // These five keys carry a control character as text, as a keyboard sends them; the others
    // carry none.
    QString text;
    if (key == XvtTestKey::Enter) text = QStringLiteral("\r");
    else if (key == XvtTestKey::Tab) text = QStringLiteral("\t");
    else if (key == XvtTestKey::Backspace) text = QStringLiteral("\b");
    else if (key == XvtTestKey::Escape) text = QString(QChar(27));
    else if (key == XvtTestKey::Delete) text = QString(QChar(127));
    Key(win, k.qt, text, Mods(mods));
    return;
  }
  ADD_FAILURE() << "no such test key";
}

// Types one cp1252 character. With Control, 'c' is sent as Key_C with character 3 as its text.
void xvt_test_char(XvtWindow win, unsigned char ch, int mods) {
  const QChar u(cp1252::ToUnicode(ch));
  // Qt's codes for printable Latin keys equal the upper-case character, so 'a' and 'A' share one
  // key and differ only in text and Shift.
  int key = u.toUpper().unicode();
  QString text(u);
  if (ch >= 'a' && ch <= 'z') key = Qt::Key_A + (ch - 'a');
  // A capital implies Shift, so callers need not pass it.
  if (ch >= 'A' && ch <= 'Z') mods |= XVT_TEST_SHIFT;
  // A keyboard gives Control with a letter as the control character.
  if ((mods & XVT_TEST_CONTROL) && key >= Qt::Key_A && key <= Qt::Key_Z)
    text = QString(QChar(key - Qt::Key_A + 1));
  Key(win, key, text, Mods(mods));
}

// Each byte is one cp1252 character, so UTF-8 text beyond ASCII would arrive as several. A null
// text types nothing.
void xvt_test_type(XvtWindow win, const char* text) {
  for (const char* p = text; p && *p; ++p) xvt_test_char(win, static_cast<unsigned char>(*p), 0);
}

// Triggers the actions that clicks on the bar's arrows and trough cause, so the program is
// notified by the same signals as for a user. The step sizes are those set on the bar.
void xvt_test_scroll(XvtWindow win, int type, XvtTestScroll action) {
  QScrollBar* bar = Bar(win, type);
  if (!bar) {
    ADD_FAILURE() << "the window has no such scroll bar";
    return;
  }
  switch (action) {
    case XvtTestScroll::LineUp: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case XvtTestScroll::LineDown: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case XvtTestScroll::PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case XvtTestScroll::PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
  }
  xvt_test_step();
}

void xvt_test_scroll_drag(XvtWindow win, int type, int pos) {
  QScrollBar* bar = Bar(win, type);
  if (!bar) {
    ADD_FAILURE() << "the window has no such scroll bar";
    return;
  }
  // As the bar's own mouse handling does: press the thumb, move it, let go.
  bar->setSliderDown(true);
  // Moves in two stages so that the program sees a position on the way: from 0 to 100 it gets 50,
  // then 100. The slider counts as held until setSliderDown(false), which marks the end of the
  // drag.
  const int from = bar->sliderPosition();
  bar->setSliderPosition(from + (pos - from) / 2);
  bar->setSliderPosition(pos);
  bar->setSliderDown(false);
  xvt_test_step();
}

int xvt_test_beep_count() { return cursor_beep_count(); }

int xvt_test_cursor_of(XvtWindow win) { return xvt_win_get_cursor(win); }

// Returns the hot spot of the canvas's cursor and, through corner, the ARGB value of its top left
// pixel. A cursor without a pixmap, such as a standard shape, leaves corner at 0.
XvtPoint xvt_test_cursor_shape(XvtWindow win, uint32_t* corner) {
  XvtPoint hot{};
  if (corner) *corner = 0;
  XvtWinExt* x = window_ext(win);
  if (!x || !x->canvas) return hot;
  const QCursor c = x->canvas->cursor();
  hot.h = static_cast<short>(c.hotSpot().x());
  hot.v = static_cast<short>(c.hotSpot().y());
  const QPixmap pm = c.pixmap();
  if (corner && !pm.isNull()) *corner = pm.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
  return hot;
}

bool xvt_test_busy_cursor_on() { return cursor_busy_shown(); }

// Brings the toolkit back to the state a test expects at its start, keeping the task window. The
// pointer grab and the clipboard are let go first, then windows, then timers, so timers set while
// windows are being destroyed go too.
void xvt_test_destroy_windows() {
  XvtWindow task = xvt_app_get_task_win();
  xvt_win_release_pointer();
  xvtk_cb_close();
  // Destroying a window can run handlers that open another, so the live windows are listed afresh
  // each round. The loop ends when a round destroys nothing, or after four.
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    for (XvtWindowRec* w : window_all_live()) {
      // Skips the task window, windows without toolkit data and those whose destruction is already
      // under way.
      if (w == task || !window_ext(w) || window_ext(w)->destroying) continue;
      if (w->kind == XvtWinKind::Child && window_ext(w->parent)) continue;  // goes with its parent
      xvt_vobj_destroy(w);
      any = true;
    }
    if (!any) break;
  }
  timers_destroy_all();
  xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, 0);
  if (task) {
    // The task window outlives the test, so a handler or data value that the test put on it has to
    // be taken off again.
    xvt_win_set_handler(task, DefaultTaskHandler);
    xvt_vobj_set_data(task, 0);
    xvtk_child_area_set_rect(nullptr);
  }
  app_busy_cursor_restore();
  xvt_test_step();
  // The next test starts with the task window active, as the program does
  // (focus events only reach windows of the active window).
  if (QWidget* c = window_client_widget(task)) {
    c->window()->activateWindow();
    c->setFocus(Qt::OtherFocusReason);
    // Park the pointer in a corner: Qt drops a move to where the pointer
    // already is, and the next test's first move must not be one.
    held = Qt::NoButton;
    // XvtPoint takes v before h, so the height comes first; the point is the lower right corner.
    Mouse(task, XvtPoint{static_cast<short>(c->height() - 1), static_cast<short>(c->width() - 1)},
          Qt::NoButton, QEvent::MouseMove, 0);
  }
}

std::string xvt_test_shown_title(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->outer) return {};
  return x->outer->windowTitle().toUtf8().toStdString();
}

// Lists the formats on offer as MIME names, read straight from Qt's clipboard rather than through
// the toolkit. Empty when no application exists yet.
std::vector<std::string> xvt_test_clipboard_types() {
  std::vector<std::string> out;
  if (!qApp) return out;
  if (const QMimeData* md = QGuiApplication::clipboard()->mimeData())
    for (const QString& f : md->formats()) out.push_back(f.toStdString());
  return out;
}

std::string xvt_test_clipboard_text_utf8() {
  if (!qApp) return {};
  return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

std::string xvt_test_clipboard_html_utf8() {
  if (!qApp) return {};
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  return md && md->hasHtml() ? md->html().toUtf8().toStdString() : std::string();
}

// Fills the clipboard as another program would, without going through the toolkit. It starts Qt if
// need be, so it can be called before xvt_test_app.
void xvt_test_clipboard_set_system(const char* mime, const std::string& bytes) {
  if (!app_ensure_qt() || !mime) return;
  auto* md = new QMimeData;
  // Plain text is decoded from UTF-8 and set as text; other types are stored byte for byte.
  if (std::string(mime) == "text/plain")
    md->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  else
    md->setData(QString::fromLatin1(mime), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes ownership of md.
  QGuiApplication::clipboard()->setMimeData(md);
}

void xvt_test_close_box(XvtWindow win) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->outer) {
    ADD_FAILURE() << "close box of a window that does not exist";
    return;
  }
  // Takes the route of the title bar's close box: the window gets a close event and may refuse it,
  // so it can still be open afterwards.
  x->outer->close();
  xvt_test_step();
}

// Delivers the quit event that Qt sends the application when the system asks it to end, then lets
// its effects play out.
void xvt_test_system_quit() {
  if (!qApp) return;
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(qApp, &quit);
  xvt_test_step();
}

void xvt_test_wheel(XvtWindow win, XvtPoint where, int notches, int mods) {
  QWidget* canvas = window_client_widget(win);
  if (!canvas) {
    ADD_FAILURE() << "wheel over a window that does not exist";
    return;
  }
  const QPoint p(where.h, where.v);
  // Sent to the child under the point, if there is one, with the position converted to that
  // child's coordinates.
  QWidget* target = canvas->childAt(p);
  if (!target) target = canvas;
  const QPointF local = target->mapFrom(canvas, p);
  // Qt counts 120 units per wheel notch, so 2 notches give 240; a positive count turns the wheel
  // away from the user.
  QWheelEvent ev(local, canvas->mapToGlobal(p), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                 Mods(mods), Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &ev);
  xvt_test_step();
}
