// A window's own scroll bars. The program owns the position: a click on an
// arrow or the trough only reports the scroll event, and the bar moves when
// the program sets the new position; the thumb follows a drag, reporting
// thumb-track events, and its release reports the final position.
#include <QScrollBar>

#include <algorithm>

#include "platform/toolkit/win_widgets.h"

namespace {

XvtBarState* BarOf(XvtWindow win, int type) {
  XvtWinExt* x = window_ext(win);
  if (!x) return nullptr;
  XvtBarState* b = type == VSCROLL ? &x->vbar : type == HSCROLL ? &x->hbar : nullptr;
  return b && b->bar ? b : nullptr;
}

void Mirror(XvtBarState* b) {
  const int top = std::max(b->min, b->max - b->proportion);
  b->pos = std::clamp(b->pos, b->min, top);
  const QSignalBlocker block(b->bar);
  b->bar->setRange(b->min, top);
  b->bar->setPageStep(std::max(1, b->proportion));
  b->bar->setSingleStep(1);
  if (!b->bar->isSliderDown()) b->bar->setValue(b->pos);  // a drag keeps its thumb
}

void Report(XvtWindowRec* w, int type, int what, int pos) {
  XvtEvent ev;
  ev.type = type == VSCROLL ? E_VSCROLL : E_HSCROLL;
  ev.v.scroll.what = what;
  ev.v.scroll.pos = pos;
  window_deliver(w, &ev);
}

}  // namespace

void sbar_create(XvtWindowRec* w, int type) {
  XvtWinExt* x = window_ext(w);
  if (!x || !x->frame) return;
  XvtBarState& b = type == VSCROLL ? x->vbar : x->hbar;
  if (b.bar) return;
  b.bar = new QScrollBar(type == VSCROLL ? Qt::Vertical : Qt::Horizontal, x->frame);
  b.bar->setFocusPolicy(Qt::NoFocus);
  Mirror(&b);
  QScrollBar* bar = b.bar;
  QObject::connect(bar, &QAbstractSlider::actionTriggered, [w, type, bar](int action) {
    XvtBarState* s = BarOf(w, type);
    if (!s || s->bar != bar) return;
    int what = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: what = XVT_SC_LINE_UP; break;
      case QAbstractSlider::SliderSingleStepAdd: what = XVT_SC_LINE_DOWN; break;
      case QAbstractSlider::SliderPageStepSub: what = XVT_SC_PAGE_UP; break;
      case QAbstractSlider::SliderPageStepAdd: what = XVT_SC_PAGE_DOWN; break;
      case QAbstractSlider::SliderMove: {
        const int p = bar->sliderPosition();
        Report(w, type, XVT_SC_THUMBTRACK, p);
        return;
      }
      default: return;  // to the ends: not a toolkit action
    }
    // Keep the bar where the program put it; the event says what was asked.
    bar->setSliderPosition(s->pos);
    Report(w, type, what, s->pos);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, [w, type, bar] {
    XvtBarState* s = BarOf(w, type);
    if (!s || s->bar != bar) return;
    Report(w, type, XVT_SC_THUMB, bar->sliderPosition());
  });
}

void xvtk_sbar_set_range(XvtWindow win, int type, int min, int max) {
  XvtBarState* b = BarOf(win, type);
  if (!b) return;
  b->min = min;
  b->max = std::max(min, max);
  Mirror(b);
}

void xvtk_sbar_get_range(XvtWindow win, int type, int* min, int* max) {
  XvtBarState* b = BarOf(win, type);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

void xvtk_sbar_set_pos(XvtWindow win, int type, int pos) {
  XvtBarState* b = BarOf(win, type);
  if (!b) return;
  b->pos = pos;
  Mirror(b);
}

int xvtk_sbar_get_pos(XvtWindow win, int type) {
  XvtBarState* b = BarOf(win, type);
  return b ? b->pos : 0;
}

void xvtk_sbar_set_proportion(XvtWindow win, int type, int proportion) {
  XvtBarState* b = BarOf(win, type);
  if (!b) return;
  b->proportion = std::max(0, proportion);
  Mirror(b);
}

int xvtk_sbar_get_proportion(XvtWindow win, int type) {
  XvtBarState* b = BarOf(win, type);
  return b ? b->proportion : 0;
}

void xvtk_sbar_set_shown(XvtWindow win, int type, bool shown) {
  XvtBarState* b = BarOf(win, type);
  if (!b || b->hidden == !shown) return;
  b->hidden = !shown;
  b->bar->setVisible(shown);
  window_layout_frame(win);  // the client area takes or gives back the room
}

bool xvtk_sbar_is_shown(XvtWindow win, int type) {
  XvtBarState* b = BarOf(win, type);
  return b && !b->hidden;
}
