// Controls: bare window records of kind Control, each with a Qt widget in
// its window's client area, reporting to the window with E_CONTROL.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/draw_internal.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_image.h"

namespace {

// Ties together, for each control, the window record the program holds, the Qt widget on the
// screen and the owner window that hears of events. xvt_ctl_create_def sets up all three;
// afterwards Qt signals run through send, which fills an E_CONTROL event and delivers it to the
// owner. Two maps are shared: states finds a control by its record, and byOwner lists a window's
// controls for lookup, Tab order and teardown. The functions reach the state through get, which
// drops entries whose record has died. List and scroll functions raise quiet around their own
// changes so that the program does not hear them as the user's.
struct CtlState {
  XvtWindowRec* rec = nullptr;
  XvtWindowRec* owner = nullptr;
  short id = 0;
  int type = 0;
  uint32_t flags = 0;
  // Turns null by itself when Qt deletes the widget, for example together with its parent, so it
  // is tested before use.
  QPointer<QWidget> widget;
  // For fields the user can edit this is only the text last set by the program; ctl_get_title asks
  // the widget for the current one.
  std::string text;     // the label as set (Windows-1252, mnemonics as given)
  int quiet = 0;        // while above 0, list and scroll changes are the program's own
  QRect rect;
};

// Each state has its own allocation, so a CtlState pointer survives a rehash of the map, though
// not the erasing of its entry.
std::unordered_map<const XvtWindowRec*, std::unique_ptr<CtlState>> states;
XvtIconLoader iconLoader = nullptr;
// Controls of each window, in creation order.
std::unordered_map<const XvtWindowRec*, std::vector<XvtWindowRec*>> byOwner;

// Gives null for a record that is not a live control and erases its stale entry on the way. A
// lookup can therefore change states, so it must not be called while iterating over that map.
CtlState* get(const XvtWindowRec* c) {
  auto it = states.find(c);
  if (it == states.end()) return nullptr;
  // Liveness is tested before c->kind is read, because the memory of a dead record may no longer
  // be valid.
  if (!window_is_live(c) || c->kind != XvtWinKind::Control) {
    states.erase(it);
    return nullptr;
  }
  return it->second.get();
}

// Labels of buttons, check boxes, radio buttons and group boxes: "~" marks
// the mnemonic as "&" does.
QString labelText(const std::string& text) {
  // "~Save" becomes "&Save", and a doubled tilde gives a literal one, so "A~~B" becomes "A~B". An
  // "&" already in the text passes through and marks a mnemonic too.
  std::string s;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '~' && k + 1 < text.size() && text[k + 1] == '~') {
      s += '~';
      ++k;
    } else {
      s += text[k] == '~' ? '&' : text[k];
    }
  }
  return cp1252::ToQString(s.c_str());
}

// Looks the state up again from the record, so a signal that arrives after the control or its
// owner has gone is dropped. Once send returns, callers must not use a CtlState pointer fetched
// earlier, since the handler may have erased it.
void send(XvtWindowRec* rec, bool focusChange = false, bool active = false, bool dbl = false, int what = 0,
          int pos = 0) {
  CtlState* s = get(rec);
  if (!s || !window_ext(s->owner)) return;
  XvtEvent ev;
  ev.type = E_CONTROL;
  ev.v.ctl.id = s->id;
  ev.v.ctl.ci.type = s->type;
  ev.v.ctl.ci.win = rec;
  ev.v.ctl.ci.focus_change = focusChange;
  ev.v.ctl.ci.active = active;
  ev.v.ctl.ci.dbl_click = dbl;
  ev.v.ctl.ci.what = what;
  ev.v.ctl.ci.pos = pos;
  window_deliver(s->owner, &ev);  // may destroy the control and its window
}

bool ownerIsDialog(const CtlState* s) {
  XvtWinExt* x = window_ext(s->owner);
  return x && (x->type == WD_MODAL || x->type == WD_MODELESS);
}

bool takesFocus(const CtlState* s) {
  // isVisibleTo asks whether the control would show if its parent did, so the answer does not
  // depend on the dialog itself being on the screen.
  if (!s->widget || !s->widget->isEnabled() || !s->widget->isVisibleTo(s->widget->parentWidget())) return false;
  return s->type != WC_TEXT && s->type != WC_GROUPBOX && s->type != WC_ICON;
}

// Keys that a dialog handles for all its controls: Enter presses the default
// button, Escape closes, Tab moves through the controls in their order.
class DialogKeys : public QObject {
 public:
  // Returning true swallows the key before the widget sees it; returning false leaves it to Qt.
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    // The lookup climbs through the parents, so the line edit inside a combo box leads to the
    // combo box's control.
    XvtWindowRec* rec = ctl_from_widget(qobject_cast<QWidget*>(obj));
    CtlState* s = get(rec);
    if (!s) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (!ownerIsDialog(s)) {
      // In a plain window Enter and Tab in a one-line field go to the window,
      // which decides what they do (go to a typed location, next field).
      const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
      const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
      if ((!enter && !tab) || (s->type != WC_EDIT && s->type != WC_LISTEDIT)) return false;
      XvtEvent ev;
      ev.type = E_CHAR;
      // Enter is sent as 13, Tab as 9 and Shift+Tab as K_BTAB. Qt usually reports Shift+Tab as
      // Key_Backtab, but a plain Key_Tab with Shift held is treated the same way.
      ev.v.chr.ch = enter ? 13 : (key == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier)) ? K_BTAB : 9;
      ev.v.chr.shift = (k->modifiers() & Qt::ShiftModifier) != 0;
      ev.v.chr.control = (k->modifiers() & Qt::ControlModifier) != 0;
      window_deliver(s->owner, &ev);
      return true;
    }
    // A multi-line editor needs Enter for new lines and a focused push button gets the key itself,
    // so both are left out here. For other controls Enter is swallowed even when there is no
    // default button or it is disabled.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && s->type != WC_TEXTEDIT && s->type != WC_PUSHBUTTON) {
      if (XvtWindowRec* def = ctl_default_button(s->owner)) {
        CtlState* d = get(def);
        if (d && d->widget && d->widget->isEnabled()) send(def);
      }
      return true;
    }
    if (key == Qt::Key_Escape) {
      XvtWindowRec* owner = s->owner;
      XvtEvent ev;
      ev.type = E_CLOSE;
      // The dialog is not closed here; its owner record receives E_CLOSE. Neither s nor rec may be
      // used after this call, as the handler can destroy them.
      window_deliver(owner, &ev);
      return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      const bool back = key == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
      std::vector<XvtWindowRec*>& list = byOwner[s->owner];
      auto at = std::find(list.begin(), list.end(), rec);
      if (at == list.end()) return true;
      const size_t n = list.size();
      size_t idx = static_cast<size_t>(at - list.begin());
      // With four controls and idx 0, going back tries 3, 2, 1 and going forward 1, 2, 3. Adding n
      // before subtracting keeps the unsigned index from wrapping. The loop stops short of n
      // steps, so focus stays put when no other control can take it.
      for (size_t step = 1; step < n; ++step) {
        size_t j = back ? (idx + n - step) % n : (idx + step) % n;
        CtlState* t = get(list[j]);
        if (t && takesFocus(t)) {
          ctl_set_focus(list[j]);
          break;
        }
      }
      return true;
    }
    return false;
  }
};

// One filter without state serves all controls. It is never deleted, so it outlives the widgets it
// is installed on.
DialogKeys* dialogKeys() {
  static DialogKeys* keys = new DialogKeys;
  return keys;
}

class FocusReporter : public QObject {
 public:
  // Returns false throughout, so the widget still handles its own focus change. The event's active
  // field is true when focus arrives and false when it leaves.
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      XvtWindowRec* rec = ctl_from_widget(qobject_cast<QWidget*>(obj));
      CtlState* s = get(rec);
      if (s && (s->type == WC_EDIT || s->type == WC_LISTEDIT || s->type == WC_TEXTEDIT)) {
        // a list edit's line edit and the combo box both see the change; report it once
        auto* fe = static_cast<QFocusEvent*>(e);
        if (obj == s->widget.data()) send(rec, true, e->type() == QEvent::FocusIn && fe->gotFocus());
      }
    }
    return false;
  }
};

FocusReporter* focusReporter() {
  static FocusReporter* f = new FocusReporter;
  return f;
}

// Check boxes and radio buttons that report clicks but leave their state
// to the program.
class CtlCheck : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Qt calls this on a click, just before emitting clicked. With the body empty the click is still
  // reported, but the mark changes only through setChecked, as xvt_ctl_set_checked does.
  void nextCheckState() override {}
};

class CtlRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};

// Password fields show "*" for every character.
class PasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, opt, w, ret);
  }
};

// setStyle does not take ownership, so a single style object is shared by the password fields and
// kept for the life of the program.
QStyle* passwordStyle() {
  static QStyle* style = new PasswordStyle;
  return style;
}

QPixmap pixmapOf(XvtImage image) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(image, &w, &h);
  if (w <= 0 || h <= 0) return QPixmap();
  QImage q(w, h, QImage::Format_RGB32);
  // Format_RGB32 expects 0xFF in the top byte, so a pixel of 0x336699 is stored as 0xFF336699.
  for (short y = 0; y < h; ++y)
    for (short x = 0; x < w; ++x) q.setPixel(x, y, 0xFF000000u | xvt_image_get_pixel(image, x, y));
  return QPixmap::fromImage(q);
}

// Returns 0 for actions that are not reported, such as a jump to either end. The release of the
// thumb is no slider action and is reported separately by makeWidget.
int qtScrollWhat(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return XVT_SC_LINE_DOWN;
    case QAbstractSlider::SliderSingleStepSub: return XVT_SC_LINE_UP;
    case QAbstractSlider::SliderPageStepAdd: return XVT_SC_PAGE_DOWN;
    case QAbstractSlider::SliderPageStepSub: return XVT_SC_PAGE_UP;
    case QAbstractSlider::SliderMove: return XVT_SC_THUMBTRACK;
    default: return 0;
  }
}

// Creates and connects the widget, leaving geometry, visibility and s->widget to
// xvt_ctl_create_def. The lambdas capture rec and not s, because the state may be gone when a
// signal fires and has to be looked up again. The widget is the context of each connection, so the
// connections end with it. The result is null for a kind without a widget.
QWidget* makeWidget(CtlState* s, QWidget* parent) {
  XvtWindowRec* rec = s->rec;
  const QString label = labelText(s->text);
  switch (s->type) {
    case WC_PUSHBUTTON: {
      auto* b = new QPushButton(label, parent);
      // Push buttons in a QDialog are auto-default unless told otherwise, which would let Qt
      // choose the button that Enter presses. Here the flag chooses, through DialogKeys.
      b->setAutoDefault(false);
      b->setDefault(s->flags & CTL_FLAG_DEFAULT);
      QObject::connect(b, &QPushButton::clicked, b, [rec] { send(rec); });
      return b;
    }
    case WC_CHECKBOX: {
      auto* b = new CtlCheck(label, parent);
      b->setChecked(s->flags & CTL_FLAG_CHECKED);
      QObject::connect(b, &QAbstractButton::clicked, b, [rec] { send(rec); });
      return b;
    }
    case WC_RADIOBUTTON: {
      auto* b = new CtlRadio(label, parent);
      // Qt would otherwise uncheck sibling radio buttons under the same parent by itself. Grouping
      // is left to the program, through xvt_ctl_check_radio_button.
      b->setAutoExclusive(false);
      b->setChecked(s->flags & CTL_FLAG_CHECKED);
      QObject::connect(b, &QAbstractButton::clicked, b, [rec] { send(rec); });
      return b;
    }
    case WC_EDIT: {
      auto* e = new QLineEdit(cp1252::ToQString(s->text.c_str()), parent);
      if (s->flags & CTL_FLAG_PASSWORD) {
        e->setStyle(passwordStyle());
        e->setEchoMode(QLineEdit::Password);
      }
      e->setReadOnly(s->flags & CTL_FLAG_READONLY);
      // There is no quiet test, and textChanged also fires for setText, so text put in by the
      // program is reported just like typing.
      QObject::connect(e, &QLineEdit::textChanged, e, [rec] { send(rec); });
      return e;
    }
    case WC_TEXT: {
      auto* l = new QLabel(cp1252::ToQString(s->text.c_str()), parent);
      // Without this QLabel would guess the format and show text that looks like HTML as rich
      // text.
      l->setTextFormat(Qt::PlainText);
      if (s->flags & CTL_FLAG_BORDER) l->setFrameStyle(QFrame::Box | QFrame::Plain);
      return l;
    }
    case WC_LBOX: {
      auto* l = new QListWidget(parent);
      l->setSelectionMode((s->flags & CTL_FLAG_MULTIPLE) ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
      l->setSortingEnabled(s->flags & CTL_FLAG_SORTED);
      // The signal fires for the user's choice and for changes made by the xvt_list functions
      // alike; quiet tells them apart.
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [rec] {
        CtlState* st = get(rec);
        if (st && !st->quiet) send(rec);
      });
      QObject::connect(l, &QListWidget::itemDoubleClicked, l, [rec] { send(rec, false, false, true); });
      return l;
    }
    case WC_LISTBUTTON:
    case WC_LISTEDIT: {
      auto* c = new QComboBox(parent);
      c->setEditable(s->type == WC_LISTEDIT);
      c->setInsertPolicy(QComboBox::NoInsert);
      // activated comes only from a choice by the user, so it needs no quiet test, unlike
      // editTextChanged below.
      QObject::connect(c, &QComboBox::activated, c, [rec] { send(rec); });
      if (s->type == WC_LISTEDIT) {
        // Set before editTextChanged is connected, so the initial text is not reported as a
        // change.
        c->setEditText(cp1252::ToQString(s->text.c_str()));
        QObject::connect(c, &QComboBox::editTextChanged, c, [rec] {
          CtlState* st = get(rec);
          if (st && !st->quiet) send(rec);
        });
      }
      return c;
    }
    case WC_GROUPBOX:
      return new QGroupBox(label, parent);
    case WC_ICON: {
      auto* l = new QLabel(parent);
      l->setAlignment(Qt::AlignCenter);
      return l;
    }
    case WC_HSCROLL:
    case WC_VSCROLL: {
      auto* b = new QScrollBar(s->type == WC_HSCROLL ? Qt::Horizontal : Qt::Vertical, parent);
      // When actionTriggered fires, the slider position has moved but the value has not, so
      // sliderPosition tells where the bar is going and value would still give the old place.
      QObject::connect(b, &QAbstractSlider::actionTriggered, b, [rec, b](int action) {
        CtlState* st = get(rec);
        if (!st || st->quiet) return;
        int what = qtScrollWhat(action);
        if (what) send(rec, false, false, false, what, b->sliderPosition());
      });
      // Ends a drag: after a run of XVT_SC_THUMBTRACK reports, the resting place is sent once as
      // XVT_SC_THUMB.
      QObject::connect(b, &QAbstractSlider::sliderReleased, b, [rec, b] {
        send(rec, false, false, false, XVT_SC_THUMB, b->sliderPosition());
      });
      return b;
    }
    case WC_TEXTEDIT: {
      auto* t = new QPlainTextEdit(cp1252::ToQString(s->text.c_str()), parent);
      t->setLineWrapMode(QPlainTextEdit::NoWrap);  // lines end only where paragraphs do
      t->setReadOnly(s->flags & CTL_FLAG_READONLY);
      QObject::connect(t, &QPlainTextEdit::textChanged, t, [rec] {
        CtlState* st = get(rec);
        if (st && !st->quiet) send(rec);
      });
      return t;
    }
    default:
      return nullptr;
  }
}

// Destroys what is left of a window's controls. It can be reached twice for one window, from
// ctl_window_gone and from the destroyed signal of the client widget; the second call finds no
// list and returns.
void forgetOwner(const XvtWindowRec* owner) {
  auto it = byOwner.find(owner);
  if (it == byOwner.end()) return;
  // The list leaves the map before it is walked, so calls made during the teardown find no
  // controls for this window and cannot alter the vector in use.
  std::vector<XvtWindowRec*> list = std::move(it->second);
  byOwner.erase(it);
  for (XvtWindowRec* c : list) {
    auto s = states.find(c);
    if (s == states.end()) continue;
    // Null when Qt has already deleted the widget along with its parent.
    if (s->second->widget) {
      s->second->widget->hide();
      s->second->widget->deleteLater();
    }
    // The state goes first, so get no longer finds the control while its record is being
    // destroyed.
    states.erase(s);
    window_destroy_bare(c);
  }
}

// Null for a control of another kind or one whose widget has gone. The xvt_list functions rely on
// this to try a list box first and a combo box next.
QListWidget* listBox(CtlState* s) { return s ? qobject_cast<QListWidget*>(s->widget.data()) : nullptr; }
QComboBox* combo(CtlState* s) { return s ? qobject_cast<QComboBox*>(s->widget.data()) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- internal

bool ctl_is_control(const XvtWindowRec* c) { return get(c) != nullptr; }

QWidget* ctl_widget(XvtWindowRec* c) {
  CtlState* s = get(c);
  return s ? s->widget.data() : nullptr;
}

// If several definitions carried the default flag, the button created first wins.
XvtWindowRec* ctl_default_button(XvtWindowRec* win) {
  auto it = byOwner.find(win);
  if (it == byOwner.end()) return nullptr;
  for (XvtWindowRec* c : it->second) {
    CtlState* s = get(c);
    if (s && s->type == WC_PUSHBUTTON && (s->flags & CTL_FLAG_DEFAULT)) return c;
  }
  return nullptr;
}

// The nearest ancestor carrying the property decides. If its record is dead the result is null,
// and the search does not go on upwards.
XvtWindowRec* ctl_from_widget(const QWidget* w) {
  for (const QWidget* q = w; q; q = q->parentWidget()) {
    QVariant v = q->property("xvt_ctl");
    if (v.isValid()) {
      auto* rec = reinterpret_cast<XvtWindowRec*>(v.value<quintptr>());
      return get(rec) ? rec : nullptr;
    }
  }
  return nullptr;
}

void ctl_set_title(XvtWindowRec* c, const char* title) {
  CtlState* s = get(c);
  if (!s || !s->widget) return;
  // Stored for list boxes and icons too, although their widgets show no title, because
  // ctl_get_title returns this copy for them.
  s->text = title ? title : "";
  QWidget* w = s->widget;
  switch (s->type) {
    case WC_PUSHBUTTON:
    case WC_CHECKBOX:
    case WC_RADIOBUTTON:
      // The static casts in this switch rely on makeWidget creating exactly this class for the
      // type; changing a widget class there means changing it here.
      static_cast<QAbstractButton*>(w)->setText(labelText(s->text));
      break;
    case WC_GROUPBOX:
      static_cast<QGroupBox*>(w)->setTitle(labelText(s->text));
      break;
    case WC_TEXT:
      static_cast<QLabel*>(w)->setText(cp1252::ToQString(s->text.c_str()));
      break;
    case WC_EDIT:
      static_cast<QLineEdit*>(w)->setText(cp1252::ToQString(s->text.c_str()));  // reports the change
      break;
    case WC_LISTEDIT:
      static_cast<QComboBox*>(w)->setEditText(cp1252::ToQString(s->text.c_str()));
      break;
    case WC_TEXTEDIT:
      static_cast<QPlainTextEdit*>(w)->setPlainText(cp1252::ToQString(s->text.c_str()));
      break;
    default:
      break;
  }
}

// Returns null only for an unusable buffer; an unknown control gives an empty string. Labels come
// back as they were set, with their "~" marks.
char* ctl_get_title(XvtWindowRec* c, char* buf, int size) {
  if (!buf || size < 1) return nullptr;
  buf[0] = '\0';
  CtlState* s = get(c);
  if (!s || !s->widget) return buf;
  std::string text = s->text;
  switch (s->type) {
    case WC_EDIT:
      text = cp1252::FromQString(static_cast<QLineEdit*>(s->widget.data())->text());
      break;
    case WC_LISTEDIT:
      text = cp1252::FromQString(static_cast<QComboBox*>(s->widget.data())->currentText());
      break;
    case WC_LISTBUTTON:
      text = cp1252::FromQString(static_cast<QComboBox*>(s->widget.data())->currentText());
      break;
    case WC_TEXTEDIT:
      text = cp1252::FromQString(static_cast<QPlainTextEdit*>(s->widget.data())->toPlainText());
      break;
    default:
      break;
  }
  // One byte is kept for the NUL: size 4 turns "Hello" into "Hel". A character is one byte here,
  // so the cut never splits one.
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return buf;
}

void ctl_set_visible(XvtWindowRec* c, bool visible) {
  CtlState* s = get(c);
  if (s && s->widget) s->widget->setVisible(visible);
}

bool ctl_is_visible(XvtWindowRec* c) {
  CtlState* s = get(c);
  // Tells whether the control itself was hidden; it can be true while the window around it is not
  // showing.
  return s && s->widget && s->widget->isVisibleTo(s->widget->parentWidget());
}

void ctl_set_enabled(XvtWindowRec* c, bool enabled) {
  CtlState* s = get(c);
  if (s && s->widget) s->widget->setEnabled(enabled);
}

bool ctl_is_enabled(XvtWindowRec* c) {
  CtlState* s = get(c);
  return s && s->widget && s->widget->isEnabled();
}

XvtRect* ctl_get_rect(XvtWindowRec* c, XvtRect* r) {
  CtlState* s = get(c);
  if (!r) return nullptr;
  *r = XvtRect{};
  if (!s || !s->widget) return r;
  QRect g = s->widget->geometry();
  r->top = static_cast<short>(g.top());
  r->left = static_cast<short>(g.left());
  // Bottom and right lie just outside the control: a widget at top 10 with height 20 gives 30,
  // where QRect::bottom() would give 29.
  r->bottom = static_cast<short>(g.top() + g.height());
  r->right = static_cast<short>(g.left() + g.width());
  return r;
}

void ctl_move(XvtWindowRec* c, const XvtRect* r) {
  CtlState* s = get(c);
  if (!s || !s->widget || !r) return;
  // A rectangle with its edges reversed becomes one of zero size instead of a negative one.
  s->widget->setGeometry(QRect(r->left, r->top, std::max(0, r->right - r->left), std::max(0, r->bottom - r->top)));
}

int ctl_get_type(XvtWindowRec* c) {
  CtlState* s = get(c);
  return s ? s->type : W_NONE;
}

void ctl_set_focus(XvtWindowRec* c) {
  CtlState* s = get(c);
  if (s && s->widget) s->widget->setFocus(Qt::OtherFocusReason);
}

void ctl_destroy(XvtWindowRec* c) {
  CtlState* s = get(c);
  if (!s) return;
  // The control leaves the owner's list first, so Tab and lookups by id pass over it from here on.
  // The state s points to is freed further down and must not be used after that.
  auto& list = byOwner[s->owner];
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  if (s->widget) {
    s->widget->hide();
    s->widget->deleteLater();  // it may be inside its own signal now
  }
  states.erase(c);
  window_destroy_bare(c);
}

void ctl_window_gone(XvtWindowRec* win) { forgetOwner(win); }

// ---------------------------------------------------------------- public

XvtWindow xvt_ctl_create_def(const XvtWinDef* def, XvtWindow win, XvtData data) {
  // The range test depends on the numeric order of the WC_ constants. A kind inside the range for
  // which makeWidget has no case is turned away below, with the record and state undone.
  if (!def || def->kind < WC_PUSHBUTTON || def->kind > WC_ICON) return NULL_WIN;
  QWidget* parent = window_client_widget(win);
  if (!parent) return NULL_WIN;
  XvtWindowRec* rec = window_create_bare(XvtWinKind::Control, win, 1, 1);
  if (!rec) return NULL_WIN;
  rec->data = data;
  auto st = std::make_unique<CtlState>();
  CtlState* s = st.get();
  s->rec = rec;
  s->owner = win;
  s->id = def->id;
  s->type = def->kind;
  s->flags = def->flags;
  s->text = def->text;
  // Registered before makeWidget runs, so a signal raised while the widget is being set up finds
  // the state, with quiet already above 0.
  states[rec] = std::move(st);
  ++s->quiet;
  QWidget* w = makeWidget(s, parent);
  --s->quiet;
  if (!w) {
    states.erase(rec);
    window_destroy_bare(rec);
    return NULL_WIN;
  }
  s->widget = w;
  // ctl_from_widget reads this back. The pointer travels as a plain integer and is checked with
  // get before it is used.
  w->setProperty("xvt_ctl", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(rec)));
  w->installEventFilter(dialogKeys());
  w->installEventFilter(focusReporter());
  // The line edit of an editable combo box is an object of its own, and keys sent to it would not
  // pass the filter on the combo box.
  if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) {
    c->lineEdit()->installEventFilter(dialogKeys());
  }
  const XvtRect& r = def->rect;
  w->setGeometry(QRect(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top)));
  w->setEnabled(!(def->flags & CTL_FLAG_DISABLED));
  // A child added to a window that is already showing stays hidden until it is shown explicitly.
  w->setVisible(!(def->flags & CTL_FLAG_INVISIBLE));
  if (s->type == WC_GROUPBOX) w->lower();  // the controls it frames lie above it
  if (s->type == WC_ICON && def->icon && iconLoader) {
    if (XvtImage img = iconLoader(def->icon)) {
      // The pixels are copied into a pixmap, so the loaded image can be destroyed straight
      // afterwards.
      xvt_ctl_set_image(rec, img);
      xvt_image_destroy(img);
    }
  }
  std::vector<XvtWindowRec*>& list = byOwner[win];
  // Connected when the list gets its first entry, not for each control. A list that was emptied
  // and filled again connects once more, which does no harm because forgetOwner ignores a repeated
  // call.
  if (list.empty()) {
    // When the window's widgets go, its controls go with them (even if the
    // window layer does not tell us first).
    QObject::connect(parent, &QObject::destroyed, [win] { forgetOwner(win); });
  }
  list.push_back(rec);
  return rec;
}

void xvt_ctl_set_icon_loader(XvtIconLoader loader) { iconLoader = loader; }

// When ids repeat within a window, the control created first is returned.
XvtWindow xvt_win_get_ctl(XvtWindow win, short id) {
  if (!window_is_live(win)) return NULL_WIN;
  auto it = byOwner.find(win);
  if (it == byOwner.end()) return NULL_WIN;
  for (XvtWindowRec* c : it->second) {
    CtlState* s = get(c);
    if (s && s->id == id) return c;
  }
  return NULL_WIN;
}

short xvt_ctl_get_id(XvtWindow ctl) {
  CtlState* s = get(ctl);
  return s ? s->id : 0;
}

// Returns the number of live controls even when it exceeds max: with five controls and max 3,
// three are written and 5 is returned. A null out only counts.
int xvt_win_get_ctls(XvtWindow win, XvtWindow* out, int max) {
  auto it = byOwner.find(win);
  if (it == byOwner.end() || !window_is_live(win)) return 0;
  int n = 0;
  for (XvtWindowRec* c : it->second) {
    if (!get(c)) continue;
    if (out && n < max) out[n] = c;
    ++n;
  }
  return n;
}

// setChecked does not emit clicked, the one signal connected for these types, so the program gets
// no report of its own change.
void xvt_ctl_set_checked(XvtWindow ctl, bool checked) {
  CtlState* s = get(ctl);
  if (s && s->widget && (s->type == WC_CHECKBOX || s->type == WC_RADIOBUTTON))
    static_cast<QAbstractButton*>(s->widget.data())->setChecked(checked);
}

bool xvt_ctl_is_checked(XvtWindow ctl) {
  CtlState* s = get(ctl);
  return s && s->widget && (s->type == WC_CHECKBOX || s->type == WC_RADIOBUTTON) &&
         static_cast<QAbstractButton*>(s->widget.data())->isChecked();
}

// ctl need not be part of the group, and a null group only checks ctl.
void xvt_ctl_check_radio_button(XvtWindow ctl, const XvtWindow* group, int count) {
  for (int k = 0; group && k < count; ++k)
    if (group[k] != ctl) xvt_ctl_set_checked(group[k], false);
  xvt_ctl_set_checked(ctl, true);
}

void xvt_ctl_set_default(XvtWindow ctl, bool is_default) {
  CtlState* s = get(ctl);
  if (!s || s->type != WC_PUSHBUTTON) return;
  // Other buttons lose the flag first, because ctl_default_button takes the first flagged one it
  // meets. The flag steers Enter in DialogKeys and Qt's own mark steers the look, so both change
  // together.
  if (is_default) {
    for (XvtWindowRec* other : byOwner[s->owner])
      if (CtlState* o = get(other); o && o != s && o->type == WC_PUSHBUTTON) {
        o->flags &= ~CTL_FLAG_DEFAULT;
        if (o->widget) static_cast<QPushButton*>(o->widget.data())->setDefault(false);
      }
    s->flags |= CTL_FLAG_DEFAULT;
  } else {
    s->flags &= ~CTL_FLAG_DEFAULT;
  }
  if (s->widget) static_cast<QPushButton*>(s->widget.data())->setDefault(is_default);
}

void xvt_ctl_set_text_sel(XvtWindow ctl, int first, int last) {
  CtlState* s = get(ctl);
  QLineEdit* e = nullptr;
  if (s && s->type == WC_EDIT) e = qobject_cast<QLineEdit*>(s->widget.data());
  if (s && s->type == WC_LISTEDIT && combo(s)) e = combo(s)->lineEdit();
  if (!e) return;
  const int len = static_cast<int>(e->text().size());
  // A negative or too large last means the end of the text. For five characters, 2 and -1 select
  // the three from index 2; with 9 and 3, first is pulled back to 3 and nothing is selected.
  if (last < 0 || last > len) last = len;
  first = std::clamp(first, 0, last);
  e->setSelection(first, last - first);
}

// Only whether ch is zero matters; the character shown comes from PasswordStyle.
void xvt_ctl_set_password_char(XvtWindow ctl, char ch) {
  CtlState* s = get(ctl);
  if (!s || s->type != WC_EDIT) return;
  if (ch)
    s->flags |= CTL_FLAG_PASSWORD;
  else
    s->flags &= ~CTL_FLAG_PASSWORD;
  auto* e = qobject_cast<QLineEdit*>(s->widget.data());
  if (!e) return;
  if (ch) {
    e->setStyle(passwordStyle());
    e->setEchoMode(QLineEdit::Password);
  } else {
    // A null style returns the field to the application's style.
    e->setStyle(nullptr);
    e->setEchoMode(QLineEdit::Normal);
  }
}

namespace {
QLineEdit* lineEditOf(XvtWindow ctl) {
  CtlState* s = get(ctl);
  if (s && s->type == WC_EDIT) return qobject_cast<QLineEdit*>(s->widget.data());
  if (s && s->type == WC_LISTEDIT && combo(s)) return combo(s)->lineEdit();
  return nullptr;
}
}  // namespace

void xvt_ctl_replace_text_sel(XvtWindow ctl, const char* text) {
  // insert replaces the selection, or adds at the cursor when there is none. A null or empty text
  // therefore just deletes the selection.
  if (QLineEdit* e = lineEditOf(ctl)) e->insert(cp1252::ToQString(text ? text : ""));
}

bool xvt_ctl_edit_undo(XvtWindow ctl, bool redo) {
  QLineEdit* e = lineEditOf(ctl);
  // False tells the caller that there was no step to take, which xvt_ctl_edit_op does not report.
  if (!e || !(redo ? e->isRedoAvailable() : e->isUndoAvailable())) return false;
  if (redo) e->redo();
  else e->undo();
  return true;
}

// The end is exclusive: three characters selected from index 2 give 2 and 5. Without a selection
// both are the cursor position, and for a control without a line edit both are 0.
void xvt_ctl_get_text_sel(XvtWindow ctl, int* first, int* last) {
  CtlState* s = get(ctl);
  QLineEdit* e = nullptr;
  if (s && s->type == WC_EDIT) e = qobject_cast<QLineEdit*>(s->widget.data());
  if (s && s->type == WC_LISTEDIT && combo(s)) e = combo(s)->lineEdit();
  int a = 0, b = 0;
  if (e) {
    if (e->hasSelectedText()) {
      a = e->selectionStart();
      b = a + static_cast<int>(e->selectedText().size());
    } else {
      a = b = e->cursorPosition();
    }
  }
  if (first) *first = a;
  if (last) *last = b;
}

void xvt_ctl_set_font(XvtWindow ctl, XvtFont font) {
  CtlState* s = get(ctl);
  if (!s || !s->widget || !font) return;
  // Must come before font is dereferenced below.
  if (!FontIsLive(font)) return;
  // The installed family that draws the font, not the name reported to the
  // program, so controls show the same face as the page on every machine.
  QFont f;
  f.setFamilies({FontFaceFor(*font).family});
  const long points = xvt_font_get_size(font);
  // Points become pixels at 96 to the inch, rounded to the nearest: 10 points give (960 + 36) / 72
  // = 13. A pixel size keeps Qt from applying the screen's own resolution.
  if (points > 0) f.setPixelSize(static_cast<int>((points * 96 + 36) / 72));
  const uint32_t style = xvt_font_get_style(font);
  f.setBold(style & 0x1);
  f.setItalic(style & 0x2);
  s->widget->setFont(f);
}

// Reaches only the controls that exist now; ones created later keep their own font until it is
// set.
void xvt_win_set_ctl_font(XvtWindow win, XvtFont font) {
  auto it = byOwner.find(win);
  if (it == byOwner.end()) return;
  for (XvtWindowRec* c : it->second) xvt_ctl_set_font(c, font);
}

bool xvt_list_add(XvtWindow ctl, int index, const char* text) {
  CtlState* s = get(ctl);
  if (!s || !text) return false;
  const QString t = cp1252::ToQString(text);
  ++s->quiet;
  bool ok = true;
  if (QListWidget* l = listBox(s)) {
    // An index outside the list appends. A sorted list box chooses the place itself, so the index
    // is ignored there.
    if (index < 0 || index > l->count() || l->isSortingEnabled()) l->addItem(t);
    else l->insertItem(index, t);
  } else if (QComboBox* c = combo(s)) {
    int at = index < 0 || index > c->count() ? c->count() : index;
    // The place is searched by hand, in front of the first item that is not less: "b" added to
    // "a", "c" goes to index 1. The comparison goes by character code, so "Z" comes before "a".
    if (s->flags & CTL_FLAG_SORTED) {
      at = 0;
      while (at < c->count() && c->itemText(at) < t) ++at;
    }
    // Inserting into an empty combo box makes Qt select the new item and overwrite the edit text,
    // so what was typed is saved and put back.
    const QString keep = c->currentText();
    c->insertItem(at, t);
    if (c->isEditable()) c->setEditText(keep);
  } else {
    ok = false;
  }
  --s->quiet;
  return ok;
}

bool xvt_list_rem(XvtWindow ctl, int index) {
  CtlState* s = get(ctl);
  if (!s || index < 0) return false;
  ++s->quiet;
  bool ok = false;
  if (QListWidget* l = listBox(s); l && index < l->count()) {
    // takeItem passes ownership to the caller, so the item has to be deleted here.
    delete l->takeItem(index);
    ok = true;
  } else if (QComboBox* c = combo(s); c && index < c->count()) {
    c->removeItem(index);
    ok = true;
  }
  --s->quiet;
  return ok;
}

void xvt_list_clear(XvtWindow ctl) {
  CtlState* s = get(ctl);
  if (!s) return;
  ++s->quiet;
  if (QListWidget* l = listBox(s)) l->clear();
  else if (QComboBox* c = combo(s)) {
    // clear also wipes the line edit of an editable combo box, and only the items are meant to go.
    const QString keep = c->currentText();
    c->clear();
    if (c->isEditable()) c->setEditText(keep);
  }
  --s->quiet;
}

int xvt_list_count_all(XvtWindow ctl) {
  CtlState* s = get(ctl);
  if (QListWidget* l = listBox(s)) return l->count();
  if (QComboBox* c = combo(s)) return c->count();
  return 0;
}

// A missing item gives null with buf emptied, while an item with an empty text gives buf, so the
// two can be told apart.
char* xvt_list_get_elt(XvtWindow ctl, int index, char* buf, int size) {
  if (!buf || size < 1) return nullptr;
  buf[0] = '\0';
  CtlState* s = get(ctl);
  QString t;
  if (QListWidget* l = listBox(s); l && index >= 0 && index < l->count()) t = l->item(index)->text();
  else if (QComboBox* c = combo(s); c && index >= 0 && index < c->count()) t = c->itemText(index);
  else return nullptr;
  std::string bytes = cp1252::FromQString(t);
  size_t n = std::min(bytes.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, bytes.data(), n);
  buf[n] = '\0';
  return buf;
}

void xvt_list_set_sel(XvtWindow ctl, int index, bool selected) {
  CtlState* s = get(ctl);
  if (!s) return;
  ++s->quiet;
  if (QListWidget* l = listBox(s); l && index >= 0 && index < l->count()) {
    // Moves the current item along with the selection, so the arrow keys carry on from the new
    // row.
    if (selected && l->selectionMode() == QAbstractItemView::SingleSelection) l->setCurrentRow(index);
    l->item(index)->setSelected(selected);
  } else if (QComboBox* c = combo(s); c && index >= 0 && index < c->count()) {
    // In a combo box, deselecting an item other than the current one changes nothing; deselecting
    // the current one leaves no choice, index -1.
    if (selected) c->setCurrentIndex(index);
    else if (c->currentIndex() == index) c->setCurrentIndex(-1);
  }
  --s->quiet;
}

bool xvt_list_is_sel(XvtWindow ctl, int index) {
  CtlState* s = get(ctl);
  if (QListWidget* l = listBox(s); l && index >= 0 && index < l->count()) return l->item(index)->isSelected();
  if (QComboBox* c = combo(s)) return index >= 0 && c->currentIndex() == index;
  return false;
}

int xvt_list_count_sel(XvtWindow ctl) {
  CtlState* s = get(ctl);
  if (QListWidget* l = listBox(s)) return static_cast<int>(l->selectedItems().size());
  if (QComboBox* c = combo(s)) return c->currentIndex() >= 0 ? 1 : 0;
  return 0;
}

// With several items selected the lowest index is returned, and -1 when there is none.
int xvt_list_get_sel_index(XvtWindow ctl) {
  CtlState* s = get(ctl);
  if (QListWidget* l = listBox(s)) {
    for (int k = 0; k < l->count(); ++k)
      if (l->item(k)->isSelected()) return k;
    return -1;
  }
  if (QComboBox* c = combo(s)) return c->currentIndex();
  return -1;
}

void xvt_ctl_sbar_set_range(XvtWindow ctl, int min, int max) {
  CtlState* s = get(ctl);
  auto* b = s ? qobject_cast<QScrollBar*>(s->widget.data()) : nullptr;
  if (!b) return;
  ++s->quiet;
  // max is the end of the scrolled content and not the highest position: 0 to 100 with a page of
  // 20 gives positions 0 to 80. The full value is kept so that xvt_ctl_sbar_set_proportion can
  // work out the range again.
  b->setProperty("xvt_max", max);
  b->setRange(min, std::max(min, max - b->pageStep()));
  --s->quiet;
}

void xvt_ctl_sbar_set_pos(XvtWindow ctl, int pos) {
  CtlState* s = get(ctl);
  auto* b = s ? qobject_cast<QScrollBar*>(s->widget.data()) : nullptr;
  if (!b) return;
  ++s->quiet;
  // Qt limits the value to the current range, so the range has to be set before the position.
  b->setValue(pos);
  --s->quiet;
}

int xvt_ctl_sbar_get_pos(XvtWindow ctl) {
  CtlState* s = get(ctl);
  auto* b = s ? qobject_cast<QScrollBar*>(s->widget.data()) : nullptr;
  return b ? b->value() : 0;
}

void xvt_ctl_sbar_set_proportion(XvtWindow ctl, int proportion) {
  CtlState* s = get(ctl);
  auto* b = s ? qobject_cast<QScrollBar*>(s->widget.data()) : nullptr;
  if (!b) return;
  ++s->quiet;
  // Without a stored maximum it is rebuilt from the range and the old page, so this must be read
  // before setPageStep. With 100 stored, a proportion of 50 leaves positions 0 to 50.
  const int max = b->property("xvt_max").isValid() ? b->property("xvt_max").toInt() : b->maximum() + b->pageStep();
  b->setPageStep(std::max(1, proportion));
  b->setRange(b->minimum(), std::max(b->minimum(), max - b->pageStep()));
  --s->quiet;
}

void xvt_ctl_set_image(XvtWindow ctl, XvtImage image) {
  CtlState* s = get(ctl);
  auto* l = s ? qobject_cast<QLabel*>(s->widget.data()) : nullptr;
  // Text labels are QLabel widgets as well, so the cast alone would let an image replace their
  // text.
  if (!l || s->type != WC_ICON) return;
  l->setPixmap(image ? pixmapOf(image) : QPixmap());
}

void xvt_ctl_set_colors(XvtWindow ctl, XvtColor fore, XvtColor back) {
  CtlState* s = get(ctl);
  if (!s || !s->widget) return;
  QPalette pal = s->widget->palette();
  const QColor f = QColor::fromRgb(fore & 0xFFFFFFu), b = QColor::fromRgb(back & 0xFFFFFFu);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, f);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, b);
  s->widget->setPalette(pal);
  // Labels and similar widgets do not paint their own background, so the back colour would not
  // show without this.
  s->widget->setAutoFillBackground(true);
}

void xvt_ctl_set_word_wrap(XvtWindow ctl, bool wrap) {
  CtlState* s = get(ctl);
  if (!s || s->type != WC_TEXTEDIT) return;
  if (auto* t = qobject_cast<QPlainTextEdit*>(s->widget.data()))
    t->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// Gives the text as the editor lays it out, with an LF at each wrapped line as well as between
// paragraphs. Returns the bytes written without the NUL, after cutting to size - 1.
int xvt_ctl_get_shown_lines(XvtWindow ctl, char* buf, int size) {
  if (!buf || size < 1) return 0;
  buf[0] = '\0';
  CtlState* s = get(ctl);
  auto* t = s ? qobject_cast<QPlainTextEdit*>(s->widget.data()) : nullptr;
  if (!t) return 0;
  QString out;
  for (QTextBlock b = t->document()->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    QTextLayout* layout = b.layout();
    const int lines = layout ? layout->lineCount() : 0;
    if (t->lineWrapMode() == QPlainTextEdit::NoWrap || lines <= 1) {
      out += text;
    } else {
      for (int i = 0; i < lines; ++i) {
        QTextLine line = layout->lineAt(i);
        out += text.mid(line.textStart(), line.textLength());
        // A paragraph shown on three lines gets two line feeds here; the one that ends the
        // paragraph is added after the block, except for the last.
        if (i + 1 < lines) out += '\n';
      }
    }
    if (b.next().isValid()) out += '\n';
  }
  const std::string bytes = cp1252::FromQString(out);
  const size_t n = std::min(bytes.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, bytes.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

int xvt_ctl_get_metric(int which) {
  QStyle* style = QApplication::style();
  switch (which) {
    case XVT_CTLM_RADIO:
      return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
    case XVT_CTLM_CHECKBOX:
      return style->pixelMetric(QStyle::PM_IndicatorWidth);
    case XVT_CTLM_LIST_ROW: {
      // This list is never shown; it exists only to measure a row in the current style and font.
      QListWidget l;
      l.addItem(QStringLiteral("n"));
      const int h = l.sizeHintForRow(0);
      return h > 0 ? h : QFontMetrics(l.font()).height();
    }
    case XVT_CTLM_LIST_FRAME: {
      QListWidget l;
      return 2 * l.frameWidth();
    }
    default:
      return 0;
  }
}

XvtImage xvt_ctl_render_image(XvtWindow ctl, int scale_x, int scale_y) {
  CtlState* s = get(ctl);
  if (!s || !s->widget) return nullptr;
  QWidget* w = s->widget;
  const QSize size = w->size();
  if (size.width() < 1 || size.height() < 1) return nullptr;
  scale_x = std::max(1, scale_x);
  scale_y = std::max(1, scale_y);
  // Multiplied in 64 bits, so a large scale cannot overflow before the limit is tested.
  const int64_t dw = int64_t{size.width()} * scale_x, dh = int64_t{size.height()} * scale_y;
  if (dw > XVT_IMAGE_MAX_SIDE || dh > XVT_IMAGE_MAX_SIDE) return nullptr;
  QImage q(size, QImage::Format_RGB32);
  // The image starts with undefined pixels, and parts the widget does not paint would otherwise
  // keep them.
  q.fill(w->palette().color(QPalette::Window));
  // The widget paints itself into the image: where it stands on the screen
  // (parked out of sight, or covered) does not matter.
  w->render(&q, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  XvtImage img = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(dw), static_cast<short>(dh), 0);
  if (!img) return nullptr;
  // Each widget pixel becomes a block of scale_x by scale_y: at a scale of 3, columns 0 to 2 read
  // source column 0 and columns 3 to 5 read column 1.
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      xvt_image_set_pixel(img, static_cast<short>(x), static_cast<short>(y),
                          q.pixel(x / scale_x, y / scale_y) & 0xFFFFFFu);
  return img;
}

// True means that the control edits text and the operation is known, not that anything changed; an
// undo with nothing to undo also returns true.
bool xvt_ctl_edit_op(XvtWindow ctl, int op) {
  CtlState* s = get(ctl);
  if (!s) return false;
  if (auto* e = qobject_cast<QLineEdit*>(s->widget.data())) {
    switch (op) {
      case XVT_EDIT_COPY: e->copy(); break;  // nothing for a password field
      case XVT_EDIT_CUT: e->cut(); break;
      case XVT_EDIT_PASTE: e->paste(); break;
      // Without a selection del removes the character after the cursor, whereas the multi-line
      // branch below removes selected text only.
      case XVT_EDIT_CLEAR: e->del(); break;
      case XVT_EDIT_SELECT_ALL: e->selectAll(); break;
      case XVT_EDIT_UNDO: e->undo(); break;
      case XVT_EDIT_REDO: e->redo(); break;
      default: return false;
    }
    return true;
  }
  if (auto* t = qobject_cast<QPlainTextEdit*>(s->widget.data())) {
    switch (op) {
      case XVT_EDIT_COPY: t->copy(); break;
      case XVT_EDIT_CUT: t->cut(); break;
      case XVT_EDIT_PASTE: t->paste(); break;
      // textCursor returns a copy, but edits made through it still change the document.
      case XVT_EDIT_CLEAR: t->textCursor().removeSelectedText(); break;
      case XVT_EDIT_SELECT_ALL: t->selectAll(); break;
      case XVT_EDIT_UNDO: t->undo(); break;
      case XVT_EDIT_REDO: t->redo(); break;
      default: return false;
    }
    return true;
  }
  return false;
}
