// The application object: Qt's application, the event loop and nested
// loops, the program's posted events, application attributes, the quit
// protocol and the on-screen modal box.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/focus_return.h"
#include "platform/toolkit/typing_catcher.h"
#include "platform/toolkit/win_widgets.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// Qt keeps references to argc and argv for the life of the application.
int qtArgc = 0;
std::vector<std::string> argStore;
std::vector<char*> qtArgv;

std::vector<std::string> files;
size_t nextFile = 0;

bool running = false;
bool quitAllowed = false;
std::map<long, long> appAttrs;

const QEvent::Type kPostedEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kBusyEndType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
 public:
  PostedEvent(XvtWindowRec* w, uint64_t s, const XvtEvent& e)
      : QEvent(kPostedEventType), win(w), serial(s), ev(e) {}
  XvtWindowRec* win;
  uint64_t serial;
  XvtEvent ev;
};

// Receives the program's posted events and watches the application for the
// system's quit request.
class AppPump : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == kPostedEventType) {
      auto* p = static_cast<PostedEvent*>(e);
      if (window_serial(p->win) == p->serial) window_deliver(p->win, &p->ev);
      return true;
    }
    if (e->type() == kBusyEndType) {
      app_busy_cursor_restore();
      return true;
    }
    return QObject::event(e);
  }
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (obj == qApp && e->type() == QEvent::Quit) {
      AskQuit();
      return true;
    }
    return false;
  }

 private:
  static void AskQuit() {
    XvtWindow task = xvt_app_get_task_win();
    if (!task) {
      xvt_app_destroy();
      return;
    }
    quitAllowed = false;
    XvtEvent ev;
    ev.type = E_QUIT;
    ev.v.quit.query = true;
    window_deliver(task, &ev);
    if (!quitAllowed) return;
    XvtEvent end;
    end.type = E_QUIT;
    end.v.quit.query = false;
    window_deliver(xvt_app_get_task_win(), &end);
    xvt_app_destroy();
  }
};

AppPump* pump = nullptr;

void CopyArgs(int argc, char** argv) {
  argStore.clear();
  for (int i = 0; i < argc && argv && argv[i]; ++i) argStore.emplace_back(argv[i]);
  if (argStore.empty()) argStore.emplace_back("brelvo");
  qtArgv.clear();
  for (std::string& s : argStore) qtArgv.push_back(s.data());
  qtArgv.push_back(nullptr);
  qtArgc = static_cast<int>(argStore.size());
}

QString BoxLabel(const char* text) {
  // "~" marks a mnemonic; a literal "&" must not become one.
  QString out;
  for (QChar c : cp1252::ToQString(text ? text : "")) {
    if (c == QLatin1Char('&')) out += QStringLiteral("&&");
    else if (c == QLatin1Char('~')) out += QLatin1Char('&');
    else out += c;
  }
  return out;
}

}  // namespace

namespace {

// While the application object is made, a display Qt cannot reach ends the
// process with the program's own one-line message instead of Qt's abort.
std::string noDisplayMessage;
bool creatingApp = false;
QtMessageHandler previousHandler = nullptr;

// Qt's own lines while the application object is made are held back, so a
// missing display shows only the program's line.
std::vector<std::pair<QtMsgType, QString>> heldMessages;

void ForwardMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (previousHandler) previousHandler(type, ctx, msg);
  else std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

void DisplayFailureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (creatingApp && !noDisplayMessage.empty()) {
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s\n", noDisplayMessage.c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    heldMessages.emplace_back(type, msg);
    return;
  }
  ForwardMessage(type, ctx, msg);
}

void ReleaseHeldMessages() {
  QMessageLogContext ctx;
  for (const auto& m : heldMessages) ForwardMessage(m.first, ctx, m.second);
  heldMessages.clear();
}

}  // namespace

void xvtk_app_set_no_display_message(const char* text) { noDisplayMessage = text ? text : ""; }

bool xvtk_app_display_available() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (p.rfind("xcb", 0) == 0) return set("DISPLAY");
  if (p.rfind("wayland", 0) == 0) return set("WAYLAND_DISPLAY");
  if (!p.empty()) return true;  // offscreen, minimal, vnc and the like need no display
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool app_ensure_qt() {
  if (!qApp) {
    if (argStore.empty()) CopyArgs(0, nullptr);
    previousHandler = qInstallMessageHandler(DisplayFailureHandler);
    app_warm_fonts();  // the font configuration loads while the display connects
    creatingApp = true;
    new QApplication(qtArgc, qtArgv.data());
    creatingApp = false;
    ReleaseHeldMessages();
    QApplication::setStyle(QStringLiteral("Fusion"));  // the same metrics on every machine
    QApplication::setQuitOnLastWindowClosed(false);   // the program decides when it ends
  }
  if (!pump) {
    pump = new AppPump;
    qApp->installEventFilter(pump);
  }
  return qApp != nullptr;
}

XvtEventHook app_event_hook() {
  auto it = appAttrs.find(ATTR_EVENT_HOOK);
  return it == appAttrs.end() ? nullptr : reinterpret_cast<XvtEventHook>(it->second);
}

void app_task_destroyed() {
  if (running) QCoreApplication::exit(0);
}

void app_post_busy_end() {
  if (pump) QCoreApplication::postEvent(pump, new QEvent(kBusyEndType), Qt::LowEventPriority);
}

void xvt_app_create(int argc, char** argv, unsigned long /*flags*/, XvtEventHandler task_handler,
                    XvtConfig* config) {
  if (!qApp) CopyArgs(argc, argv);
  if (!app_ensure_qt()) return;
  // The arguments Qt left (it takes its own options such as -platform).
  files.clear();
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) files.push_back(args[i].toLocal8Bit().toStdString());
  nextFile = 0;
  XvtWindow task = app_create_task_window(task_handler, config ? config->taskwin_title : "",
                                          config ? static_cast<int>(config->menu_bar_id) : 0);
  if (!task) return;
  running = true;
  QApplication::exec();
  running = false;
  // Whatever is left goes now (the loop may have ended another way).
  xvt_vobj_destroy(xvt_app_get_task_win());
  for (XvtWindowRec* w : window_all_live())
    if (window_ext(w)) xvt_vobj_destroy(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void xvt_app_destroy() {
  if (XvtWindow task = xvt_app_get_task_win()) xvt_vobj_destroy(task);  // ends the loop
  else if (running) QCoreApplication::exit(0);
}

void xvt_app_allow_quit() { quitAllowed = true; }

void xvt_app_process_pending_events() {
  if (!app_ensure_qt()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool xvt_app_is_running() { return running; }

int xvt_app_get_files_count() {
  nextFile = 0;
  return static_cast<int>(files.size());
}

const char* xvt_app_get_file() {
  if (nextFile >= files.size()) return nullptr;
  return files[nextFile++].c_str();
}

void xvt_win_post_event(XvtWindow win, const XvtEvent* ev) {
  if (!ev || !window_ext(win) || !app_ensure_qt()) return;
  QCoreApplication::postEvent(pump, new PostedEvent(win, window_serial(win), *ev));
}

// ---- attributes

namespace {

// Frame of a document window in the child area: measured on a real one.
struct FrameMetrics {
  int left = 4, top = 24, bottom = 4;
};

FrameMetrics MeasureFrame() {
  static FrameMetrics m;
  static bool done = false;
  if (done || !app_ensure_qt()) return m;
  done = true;
  QMdiArea area;
  auto* sub = new QMdiSubWindow;
  sub->setWidget(new QWidget);
  area.addSubWindow(sub);
  sub->resize(200, 150);
  const QMargins mm = sub->contentsMargins();
  m.left = mm.left();
  m.top = mm.top();
  m.bottom = mm.bottom();
  return m;
}

}  // namespace

long xvt_vobj_get_attr(XvtWindow win, long attr) {
  if (win && win != xvt_app_get_screen_win() && !window_is_live(win)) return 0;
  switch (attr) {
    case ATTR_BACK_COLOR: return static_cast<long>(XVT_COLOR_WHITE);
    case ATTR_DISPLAY_TYPE: return ATTR_DISPLAY_DIRECT;
    case ATTR_PPI_HORZ:
    case ATTR_PPI_VERT: return 96;
    default: break;
  }
  if (!app_ensure_qt()) return 0;
  switch (attr) {
    case ATTR_BUTTON_HEIGHT: {
      QPushButton b(QStringLiteral("OK"));
      return b.sizeHint().height();
    }
    case ATTR_CTL_HEIGHT: {
      QLineEdit e;
      return e.sizeHint().height();
    }
    case ATTR_SBAR_WIDTH: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case ATTR_LINE_HEIGHT: return QFontMetrics(QApplication::font()).height();
    case ATTR_SCREEN_HEIGHT:
    case ATTR_SCREEN_WIDTH: {
      QScreen* s = QGuiApplication::primaryScreen();
      if (!s) return 0;
      return attr == ATTR_SCREEN_HEIGHT ? s->geometry().height() : s->geometry().width();
    }
    case ATTR_FRAME_WIDTH: return MeasureFrame().left;
    case ATTR_FRAME_HEIGHT:
    case ATTR_FRAME_ADJUST: return MeasureFrame().bottom;
    case ATTR_TITLE_HEIGHT: return MeasureFrame().top;
    default: break;
  }
  auto it = appAttrs.find(attr);
  return it == appAttrs.end() ? 0 : it->second;
}

void xvt_vobj_set_attr(XvtWindow /*win*/, long attr, long value) { appAttrs[attr] = value; }

// ---- the on-screen modal box (replaces the default one of messages.cpp)

namespace {

// The box stays modal to the user (nothing else takes input) without
// blocking the other windows in Qt's sense, which would drop the keys
// typed at them before anything could keep them.
void RunKeepingTyping(QMessageBox& mb) {
  TypingCatcher catcher(&mb);
  qApp->installEventFilter(&catcher);
  QEventLoop loop;
  QObject::connect(&mb, &QDialog::finished, &loop, &QEventLoop::quit);
  mb.setWindowModality(Qt::NonModal);
  mb.show();
  mb.raise();
  mb.activateWindow();
  if (mb.isVisible()) loop.exec();
  qApp->removeEventFilter(&catcher);
}

}  // namespace

int xvt_dm_show_box(const XvtModalBox& box) {
  if (!qApp) {  // no application yet: answer on standard error, as the default does
    std::fprintf(stderr, "%s: %s\n", box.title ? box.title : "", box.text ? box.text : "");
    return 1;
  }
  FocusReturn back;  // made first, so that it gives the focus back after the box has gone
  QMessageBox mb;
  back.SetBox(&mb);
  switch (box.kind) {
    case XvtBoxKind::Error:
    case XvtBoxKind::Fatal: mb.setIcon(QMessageBox::Critical); break;
    case XvtBoxKind::Warning: mb.setIcon(QMessageBox::Warning); break;
    case XvtBoxKind::Ask: mb.setIcon(QMessageBox::Question); break;
    default: mb.setIcon(QMessageBox::Information); break;
  }
  mb.setWindowTitle(cp1252::ToQString(box.title ? box.title : ""));
  mb.setText(cp1252::ToQString(box.text ? box.text : ""));
  mb.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  const int n = box.nbuttons > 0 ? std::min(box.nbuttons, 3) : 1;
  for (int i = 0; i < n; ++i) {
    const char* label = box.buttons[i] ? box.buttons[i] : "OK";
    buttons.push_back(mb.addButton(BoxLabel(label), QMessageBox::AcceptRole));
  }
  mb.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  mb.setEscapeButton(buttons.back());
  if (xvt_dm_keeping_typing()) RunKeepingTyping(mb);
  else mb.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (mb.clickedButton() == buttons[i]) return static_cast<int>(i) + 1;
  return static_cast<int>(buttons.size());  // closed without a button: as Escape
}

XvtWindow xvtk_app_open(XvtEventHandler task_handler, const char* title) {
  if (XvtWindow task = xvt_app_get_task_win()) return task;
  return app_create_task_window(task_handler, title ? title : "");
}
