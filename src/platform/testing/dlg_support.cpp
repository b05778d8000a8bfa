// Test support for dialogs and controls.
#include <QAbstractButton>
#include <QBuffer>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>
#include <QImage>
#include <QPixmap>

#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/win_widgets.h"

// Shows the window and runs the event loop once before the grab, so that pending layout and
// painting can take place. The drawing canvas is preferred; a window without one is grabbed whole.
bool xvt_test_window_png(XvtWindow win, const char* path) {
  XvtWinExt* x = window_ext(win);
  if (!x || !x->outer || !path) return false;
  x->outer->show();
  QApplication::processEvents();
  QWidget* shot = x->canvas ? static_cast<QWidget*>(x->canvas) : x->outer;
  // Encoded in memory, then written whole by the platform (errno says why not).
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!shot->grab().save(&buffer, "PNG")) return false;
  return xvt_fsys_write_file_atomic(path, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Gives the text as displayed rather than as stored, so a password field yields its mask
// characters. A control that is not a line edit gives "".
std::string xvt_test_ctl_shown_text(XvtWindow ctl) {
  auto* e = qobject_cast<QLineEdit*>(ctl_widget(ctl));
  return e ? e->displayText().toStdString() : std::string();
}

// Finds the background by vote: the most frequent colour of the field's own rendering wins, since
// text covers fewer pixels than the ground behind it. For a combo box the edit field inside it is
// measured.
uint32_t xvt_test_ctl_shown_background(XvtWindow ctl) {
  QWidget* w = ctl_widget(ctl);
  if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
  auto* e = qobject_cast<QLineEdit*>(w);
  // Cannot be mistaken for a colour, because counted pixels have their top byte cleared.
  if (!e) return 0xFFFFFFFFu;
  const QImage img = e->grab().toImage();
  std::map<uint32_t, int> counts;
  // Leaves out three pixels on every side so that the frame does not take part in the count. An
  // image of six pixels or less in either direction counts nothing and gives 0xFFFFFFFF.
  for (int y = 3; y < img.height() - 3; ++y)
    for (int x = 3; x < img.width() - 3; ++x) ++counts[img.pixel(x, y) & 0x00FFFFFFu];
  uint32_t most = 0xFFFFFFFFu;
  int n = 0;
  for (const auto& [colour, count] : counts)
    if (count > n) most = colour, n = count;
  return most;
}

// Qt ignores a click on a disabled button without saying so; the check turns that into a false the
// test can see.
bool xvt_test_ctl_click(XvtWindow ctl) {
  auto* b = qobject_cast<QAbstractButton*>(ctl_widget(ctl));
  if (!b || !b->isEnabled()) return false;
  b->click();
  return true;
}

// Sends one key press per character straight to the edit field, so its length limit and validator
// apply as they do for typing. The text is read as cp1252 bytes.
bool xvt_test_ctl_type(XvtWindow ctl, const char* text) {
  QWidget* w = ctl_widget(ctl);
  if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
  auto* e = qobject_cast<QLineEdit*>(w);
  if (!e || !text) return false;
  e->setFocus();
  const QString t = cp1252::ToQString(text);
  for (QChar ch : t) {
    // Key code 0 names no key; the field inserts the text that the event carries.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(e, &press);
  }
  return true;
}

// Mouse events go to the viewport, which is where an item view handles them and whose coordinates
// visualItemRect uses. A row outside the list gives false and sends nothing.
bool xvt_test_ctl_click_row(XvtWindow ctl, int row, bool dbl) {
  auto* l = qobject_cast<QListWidget*>(ctl_widget(ctl));
  if (!l || row < 0 || row >= l->count()) return false;
  QListWidgetItem* item = l->item(row);
  const QPoint at = l->visualItemRect(item).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, l->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, l->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(l->viewport(), &press);
  QApplication::sendEvent(l->viewport(), &release);
  if (dbl) {
    // A double click follows Qt's own order: press, release, double click, release. The second
    // press is replaced by the double click event, so the list sees one plain press.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, l->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l->viewport(), &twice);
    QApplication::sendEvent(l->viewport(), &release);
  }
  return true;
}

bool xvt_test_ctl_key(XvtWindow ctl, XvtTestDlgKey key, bool shift) {
  QWidget* w = ctl_widget(ctl);
  // A combo box that is not editable has no edit field and takes the key itself.
  if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) w = c->lineEdit();
  if (!w) return false;
  // Keys other than Enter and Escape count as Tab, and Shift turns Tab into Backtab, the code Qt
  // uses for moving focus backwards.
  int k = key == XvtTestDlgKey::Enter ? Qt::Key_Return : key == XvtTestDlgKey::Escape ? Qt::Key_Escape
          : shift ? Qt::Key_Backtab : Qt::Key_Tab;
  QKeyEvent press(QEvent::KeyPress, k, shift ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  return true;
}

XvtWindow xvt_test_focus_ctl() { return ctl_from_widget(QApplication::focusWidget()); }

namespace {

// Plays a drag that enters and drops at the same point. The enter must come first, because Qt
// delivers the drop to the widget that accepted it. Both events are handled before sendEvent
// returns, so mime may live on the caller's stack.
bool Drop(XvtWindow win, XvtPoint where, QMimeData& mime) {
  QWidget* canvas = window_client_widget(win);
  if (!canvas) return false;
  const QPointF at(where.h, where.v);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &enter);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &drop);
  return drop.isAccepted();
}

}  // namespace

// Paths are taken in the local 8-bit encoding and become file URLs, the form in which file
// managers offer dropped files.
bool xvt_test_drop_files(XvtWindow win, XvtPoint where, const std::vector<std::string>& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(p.c_str()));
  mime.setUrls(urls);
  return Drop(win, where, mime);
}

// Passes the URLs as given, so addresses that are not local files can be dropped too.
bool xvt_test_drop_urls(XvtWindow win, XvtPoint where, const std::vector<std::string>& urls) {
  QMimeData mime;
  QList<QUrl> list;
  for (const std::string& u : urls) list << QUrl(QString::fromUtf8(u.c_str()));
  mime.setUrls(list);
  return Drop(win, where, mime);
}

bool xvt_test_drop_text(XvtWindow win, XvtPoint where, const char* text) {
  QMimeData mime;
  mime.setText(QString::fromUtf8(text ? text : ""));
  return Drop(win, where, mime);
}

namespace {

struct ChooserAnswer {
  // False stands for Cancel; text is then empty.
  bool ok;
  std::string text;
};
std::deque<ChooserAnswer> chooserQueue;
// Gains one entry per chooser, in step with chooserStarts: the same index in both describes the
// same chooser.
std::vector<std::string> choosersSeen;
std::vector<std::string> chooserStarts;

// The chooser script: takes the next queued answer in place of showing a dialog. On entry *answer
// holds the text the chooser would start with, which is noted before it is overwritten.
int ChooserFromQueue(const char* kind, const char* prompt, std::string* answer) {
  choosersSeen.push_back(std::string(kind) + ": " + prompt);
  chooserStarts.push_back(*answer);
  if (chooserQueue.empty()) {
    // Fails the test but still returns Cancel with *answer untouched, so the code under test can
    // carry on.
    ADD_FAILURE() << "unexpected " << kind << " chooser \"" << prompt << "\"";
    return XVT_FL_CANCEL;
  }
  ChooserAnswer a = chooserQueue.front();
  chooserQueue.pop_front();
  *answer = a.text;
  return a.ok ? XVT_FL_OK : XVT_FL_CANCEL;
}

// Every test starts with no chooser answers left over from the one before.
class ChooserReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    chooserQueue.clear();
    choosersSeen.clear();
    chooserStarts.clear();
  }
};

}  // namespace

// Queues one answer for the next chooser: null means Cancel, while "" means OK with empty text.
// Push answers before running the code that opens the chooser.
void xvt_test_push_chooser(const char* answer) {
  static bool listening = false;
  if (!listening) {
    listening = true;
    // Added once, on first use; the listener list takes ownership. It misses the start of the
    // current test, which does no harm because nothing could have filled the queues before this
    // first push.
    testing::UnitTest::GetInstance()->listeners().Append(new ChooserReset);
  }
  xvt_dm_set_chooser_script(ChooserFromQueue);
  chooserQueue.push_back({answer != nullptr, answer ? answer : ""});
}

const std::vector<std::string>& xvt_test_choosers_seen() { return choosersSeen; }
const std::vector<std::string>& xvt_test_chooser_starts() { return chooserStarts; }
