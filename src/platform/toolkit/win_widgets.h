// Internal to the toolkit layer: the Qt widgets behind a window (see
// win_internal.h for how they fit together). Each keeps a pointer to its
// window record; the window layer clears it when the record goes, so events
// that Qt still delivers to a dying widget reach nobody.
#pragma once
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>

#include "platform/toolkit/win_internal.h"

// The client area: paints the backing image, turns input into events.
class XvtCanvas : public QWidget {
 public:
  explicit XvtCanvas(XvtWindowRec* rec, QWidget* parent);
  XvtWindowRec* rec = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // Tab and Shift+Tab are keys of the window, not focus moves.
  bool focusNextPrevChild(bool next) override;

 private:
  void sendMouse(int type, QMouseEvent* e);
};

// Holds the canvas, the scroll bars and the border; placed in the parent.
class XvtFrame : public QWidget {
 public:
  XvtFrame(XvtWindowRec* rec, QWidget* parent, Qt::WindowFlags f = {});
  XvtWindowRec* rec = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

// A document window in the task window's child area.
class XvtSubWindow : public QMdiSubWindow {
 public:
  explicit XvtSubWindow(XvtWindowRec* rec);
  XvtWindowRec* rec = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

// The task window's frame.
class XvtTaskFrame : public QMainWindow {
 public:
  explicit XvtTaskFrame(XvtWindowRec* rec);
  XvtWindowRec* rec = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

// Delivers E_CLOSE for a window whose close box (or the system) asked.
void window_close_requested(XvtWindowRec* rec);
