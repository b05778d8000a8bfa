// Internal to the toolkit layer: what is typed while a question is up
// (xvt_dm_keep_typing) is caught for the program instead of being lost.
#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <string>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/xvt_dm.h"

// Takes what is typed while a question is up: printable keys, wherever
// they were typed, are kept for the program; the box's own keys (Enter,
// Escape, Tab, the arrows) work; the other windows take no keys and no
// clicks until the box is answered.
class TypingCatcher : public QObject {
 public:
  explicit TypingCatcher(QWidget* box) : box_(box) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    const bool inBox = obj->isWidgetType() && box_ && box_->isAncestorOf(static_cast<QWidget*>(obj));
    QObject* boxWindow = box_ ? static_cast<QObject*>(box_->windowHandle()) : nullptr;
    const bool atBox = inBox || obj == box_.data() || (boxWindow && obj == boxWindow);
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
          if (!obj->isWidgetType()) return false;  // taken once, from the widget it reaches
          const std::string bytes = cp1252::FromQString(text);
          xvt_dm_note_typed(bytes.c_str());
          return true;
        }
        return !atBox && obj->isWidgetType();
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        return !atBox && obj->isWidgetType();
      default:
        return false;
    }
  }

 private:
  QPointer<QWidget> box_;
};

