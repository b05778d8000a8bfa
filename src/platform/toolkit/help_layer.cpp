// Context help: the help key becomes E_HELP; help files keep associations.
#include <QApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_help.h"

// Setting an association that already exists replaces its topic, so a file holds at most one entry
// for a given window and tag.
struct XvtHelpFileRec {
  std::string name;
  struct Assoc {
    XvtWindowRec* win;
    uint64_t serial;  // windows only; controls are matched by pointer and liveness
    long tag;         // 0 for a window or control
    long topic;
  };
  std::vector<Assoc> assocs;
  XvtHelpDisplay display = nullptr;
};

namespace {

bool keyEnabled = true;

// The help key anywhere in a window of the program: E_HELP to the window
// that holds the keyboard focus, naming the focused object.
class HelpKey : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (!keyEnabled || e->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F1 || (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      return false;
    auto* widget = static_cast<QWidget*>(obj);
    // A control is named as the object while its parent receives the event; for a plain window,
    // receiver and object are the same.
    XvtWindowRec* object = ctl_from_widget(widget);
    XvtWindowRec* win = object ? object->parent : window_from_widget(widget);
    if (!object) object = win;
    if (!win) return false;
    XvtEvent ev;
    ev.type = E_HELP;
    ev.v.help.obj = object;
    window_deliver(win, &ev);
    return true;
  }
};

void ensureKey() {
  // The filter is created once, on the first call made while an application object exists; earlier
  // calls do nothing and leave it to a later one.
  static HelpKey* filter = nullptr;
  if (!filter && qApp) {
    filter = new HelpKey;
    qApp->installEventFilter(filter);
  }
}

uint64_t serialOf(XvtWindowRec* w) {
  uint64_t s = window_serial(w);
  return s ? s : 1;  // controls have no serial of their own
}

}  // namespace

XvtHelpFile xvt_help_open_helpfile(const char* name, unsigned long flags) {
  (void)flags;
  if (!name) return nullptr;
  ensureKey();
  auto* f = new XvtHelpFileRec;
  f->name = name;
  return f;
}

void xvt_help_close_helpfile(XvtHelpFile file) { delete file; }

void xvt_help_set_win_assoc(XvtHelpFile file, XvtWindow win, long topic, unsigned long flags) {
  (void)flags;
  if (!file || !window_is_live(win)) return;
  for (auto& a : file->assocs)
    if (a.win == win && a.tag == 0) {
      // The entry may date from an earlier window at the same address, so its serial is renewed
      // along with the topic.
      a.serial = serialOf(win);
      a.topic = topic;
      return;
    }
  file->assocs.push_back({win, serialOf(win), 0, topic});
}

void xvt_help_set_menu_assoc(XvtHelpFile file, XvtWindow win, long tag, long topic, unsigned long flags) {
  (void)flags;
  // Tag 0 marks the entry of the window itself, so it is refused as a menu tag.
  if (!file || !window_is_live(win) || tag == 0) return;
  for (auto& a : file->assocs)
    if (a.win == win && a.tag == tag) {
      a.serial = serialOf(win);
      a.topic = topic;
      return;
    }
  file->assocs.push_back({win, serialOf(win), tag, topic});
}

long xvt_help_get_topic(XvtHelpFile file, XvtWindow win, long tag) {
  if (!file) return -1;
  // Without a tag the search climbs from the object through its parents: a control with no entry
  // takes its window's topic, and failing that the topic of the window above.
  for (XvtWindowRec* w = win; w && window_is_live(w); w = w->parent) {
    // Comparing serials skips an entry left by a closed window whose address a new one now has.
    for (const auto& a : file->assocs)
      if (a.win == w && a.serial == serialOf(w) && a.tag == tag) return a.topic;
    if (tag) break;  // menu items belong to their window alone
  }
  return -1;
}

void xvt_help_set_display(XvtHelpFile file, XvtHelpDisplay display) {
  if (file) file->display = display;
}

bool xvt_help_process_event(XvtHelpFile file, XvtWindow win, XvtEvent* ev) {
  if (!file || !ev || ev->type != E_HELP) return false;
  XvtWindow object = ev->v.help.obj ? ev->v.help.obj : win;
  // A menu tag is looked up on the window; otherwise the search starts at the focused object.
  long topic = xvt_help_get_topic(file, ev->v.help.tag ? win : object, ev->v.help.tag);
  if (topic < 0) return false;
  // The event counts as handled once a topic is found, even if no display function is set.
  if (file->display) file->display(file, win, topic);
  return true;
}

void xvt_help_set_key_enabled(bool enabled) {
  keyEnabled = enabled;
  ensureKey();
}
