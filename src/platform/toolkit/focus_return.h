// Internal to the toolkit layer: the window that had the keyboard when a
// modal box or dialog came up gets it back when the box goes.
#pragma once
#include <QApplication>
#include <QPointer>
#include <QWidget>

// With no window manager nobody activates another window when a modal
// window closes, so the menu bar's Alt+letter keys (which need an active
// window) would be lost until the user clicks. Made before the box is
// shown; on leaving it activates the window that was active and gives the
// focus back to its widget, unless something the box did (a new window)
// has already taken the activation or the focus.
class FocusReturn {
 public:
  FocusReturn() : window_(QApplication::activeWindow()), widget_(QApplication::focusWidget()) {}
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;
  ~FocusReturn() { Give(); }

  // The modal window itself: activation left on it counts as nobody's.
  void SetBox(QWidget* box) { box_ = box; }

  void Give() {
    if (!window_ || !window_->isVisible() || !window_->isEnabled()) return;
    QWidget* box = box_.data();
    auto inBox = [box](QWidget* w) { return box && w && (w == box || box->isAncestorOf(w)); };
    QWidget* now = QApplication::activeWindow();
    if (now && now != window_ && now->isVisible() && !inBox(now)) return;  // another window took it
    window_->activateWindow();
    // A widget of the window that took the focus meanwhile (a page window
    // the box opened) keeps it, even while the window is not active;
    // otherwise the one that had it before gets it back.
    QWidget* focusNow = window_->focusWidget();
    if (focusNow && focusNow != widget_ && focusNow->isVisible() && !inBox(focusNow)) return;
    if (widget_ && widget_->window() == window_ && widget_->isVisible() && widget_->isEnabled())
      widget_->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> widget_;
  QPointer<QWidget> box_;
};
