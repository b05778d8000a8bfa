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
// has already taken the activation.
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
    QWidget* now = QApplication::activeWindow();
    const bool taken = now && now != window_ && now->isVisible() && (!box_ || now != box_.data());
    if (taken) return;
    window_->activateWindow();
    if (widget_ && widget_->window() == window_ && widget_->isVisible() && widget_->isEnabled())
      widget_->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> widget_;
  QPointer<QWidget> box_;
};
