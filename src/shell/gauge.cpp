/*
 * Runs a small progress window whose state lives in a Gauge record attached to the window as its
 * data. Creation leaves it hidden; GaugeShow or ProgressShow arms it, and the timer or a later
 * value change shows it through ShowNow. The value setters store the number first and then force a
 * repaint, which GaugeEvent draws from the record. Cancel sets a flag there, which GaugeAborted
 * reads after letting waiting events run. The Progress functions use the same window and record
 * but let the value run past 100. The record is freed when the window is destroyed.
 */
#include "shell/gauge.h"

#include <algorithm>
#include <string>

#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"

namespace {

constexpr int kUx = kGaugeUx, kUy = kGaugeUy;
// With the units of 10 and 12 this gives a client area of 190 x 72 pixels.
constexpr int kClientWidth = 19 * kUx, kClientHeight = 6 * kUy;
// The text's base units (a dialog font's average width and height).
constexpr int kBaseX = 6, kBaseY = 13;
constexpr XvtColor kFaceColour = 0xC0C0C0;
constexpr XvtColor kFilled = 0x000080;  // the active caption's colour
constexpr XvtColor kEmpty = 0x808080;   // the workspace's
constexpr long kArmDelay = 1000;        // ms before an armed window shows
constexpr uint32_t kEarlyShow = 2000;   // ms after which a new value shows it at once

struct Gauge {
  bool armed = false;
  uint32_t armedAt = 0;  // ticks when armed
  short value = 0;       // 0-100 a gauge; 0-199 a progress bar
  // Stays set once clicked, until GaugeShow clears it.
  short aborted = 0;     // Cancel was clicked
  // The pending show timer, 0 when there is none.
  long timer = 0;
  std::string text;
  // Counts calls of DrawBar, so a test can tell whether a new value caused a repaint.
  int barDraws = 0;
};

long GaugeEvent(XvtWindow win, XvtEvent* ev);

// The gauge record of a live gauge window, else null.
Gauge* Of(XvtWindow win) {
  // The handler is compared before the cast: another kind of window may carry data that is no
  // Gauge. Callers take null as "do nothing".
  if (!xvt_vobj_is_valid(win) || xvt_win_get_handler(win) != GaugeEvent) return nullptr;
  return reinterpret_cast<Gauge*>(xvt_vobj_get_data(win));
}

void Line(XvtWindow w, XvtColor c, int x0, int y0, int x1, int y1) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = c;
  xvt_dwin_set_cpen(w, &pen);
  // XvtPoint takes the vertical coordinate first, hence y before x.
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y0), static_cast<short>(x0)});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y1), static_cast<short>(x1)});
}

void Fill(XvtWindow w, XvtColor c, int left, int top, int right, int bottom) {
  // One side of the bar has no width at 0 and at 100; nothing is drawn for it.
  if (right <= left || bottom <= top) return;
  XvtCBrush brush;
  brush.pattern = XVT_PAT_SOLID;
  brush.color = c;
  xvt_dwin_set_cbrush(w, &brush);
  XvtCPen pen;
  // The hollow pen leaves out the outline, so the two parts of the bar meet exactly at the edge.
  pen.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_cpen(w, &pen);
  XvtRect r{static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom), static_cast<short>(right)};
  xvt_dwin_draw_rect(w, &r);
}

void DrawBar(XvtWindow w, Gauge* g) {
  int v = g->value;
  XvtColor filled = kFilled, empty = kEmpty;
  // The second half of a progress cycle: 130 becomes 30 with the colours exchanged, so the empty
  // colour grows from the left over the filled one.
  if (v > 100) {
    v -= 100;
    std::swap(filled, empty);
  }
  // Multiplies before dividing to keep the precision: the bar runs from 20 to 170, and a value of
  // 33 gives 20 + 4950 / 100 = 69.
  const int edge = 2 * kUx + kUx * v * 15 / 100;
  Fill(w, filled, 2 * kUx, 2 * kUy, edge, 3 * kUy);
  Fill(w, empty, edge, 2 * kUy, 17 * kUx, 3 * kUy);
  ++g->barDraws;
}

void DrawAll(XvtWindow w, Gauge* g) {
  xvt_dwin_clear(w, kFaceColour);
  // A sunk frame round the bar.
  Line(w, 0x808080, 2 * kUx - 1, 3 * kUy + 1, 2 * kUx - 1, 2 * kUy - 1);
  Line(w, 0x808080, 2 * kUx - 1, 2 * kUy - 1, 17 * kUx + 1, 2 * kUy - 1);
  Line(w, 0xFFFFFF, 2 * kUx - 1, 3 * kUy + 1, 17 * kUx + 1, 3 * kUy + 1);
  Line(w, 0xFFFFFF, 17 * kUx + 1, 3 * kUy + 1, 17 * kUx + 1, 2 * kUy - 1);
  if (!g->text.empty()) {
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
    xvt_dwin_set_fore_color(w, 0x000000);
    xvt_dwin_set_back_color(w, kFaceColour);
    const XvtRect clip{static_cast<short>(kBaseY / 2), static_cast<short>(2 * kBaseX),
                       static_cast<short>(kBaseY / 2 + kBaseY), static_cast<short>(kClientWidth - 4 * kBaseX)};
    xvt_dwin_set_clip(w, &clip);
    xvt_dwin_draw_text(w, clip.left, clip.top + ascent, g->text.c_str(), static_cast<int>(g->text.size()));
    // The clip covers just the text line (y 6 to 19); left in place it would cut off the bar,
    // which starts at y 24.
    xvt_dwin_set_clip(w, nullptr);
  }
  DrawBar(w, g);
}

void ShowNow(XvtWindow w, Gauge* g) {
  // Reached from the timer and from EarlyShow alike, so the timer is dropped here, or it would
  // show the window a second time.
  if (g->timer) xvt_timer_destroy(g->timer);
  g->timer = 0;
  g->armed = false;
  // In front, but the focus stays with what the user works in.
  xvt_vobj_show_inactive(w);
}

long GaugeEvent(XvtWindow win, XvtEvent* ev) {
  auto* g = reinterpret_cast<Gauge*>(xvt_vobj_get_data(win));
  // No record is attached any more once E_DESTROY has run; later events are ignored.
  if (!g) return 0;
  switch (ev->type) {
    case E_CREATE: {
      XvtWinDef def;
      def.kind = WC_PUSHBUTTON;
      def.text = "Cancel";
      def.id = kGaugeCancel;
      // The button is 60 x 19 pixels, centred at x 65 to 125 and y 47 to 66, below the bar's end
      // at y 36.
      const int bw = 10 * kBaseX, bh = 12 * kBaseY / 8;
      const int left = (kClientWidth - bw) / 2, bottom = kClientHeight - kBaseY / 2;
      def.rect = XvtRect{static_cast<short>(bottom - bh), static_cast<short>(left), static_cast<short>(bottom),
                         static_cast<short>(left + bw)};
      xvt_ctl_create_def(&def, win, 0);
      g->aborted = 0;
      break;
    }
    case E_UPDATE: DrawAll(win, g); break;
    case E_CONTROL:
      if (ev->v.ctl.id == kGaugeCancel) g->aborted = 1;
      break;
    case E_TIMER:
      // A tick of a timer that Arm has since replaced does not match and is ignored.
      if (ev->v.timer.id == g->timer) ShowNow(win, g);
      break;
    case E_DESTROY:
      // Detached before the delete, so that neither Of nor a later event can reach the freed
      // record.
      xvt_vobj_set_data(win, 0);
      delete g;
      break;
    default: break;
  }
  return 0;
}

// A value change shows an armed window that has waited over two seconds
// (its timer may not have had a chance to fire in a busy loop).
void EarlyShow(XvtWindow w, Gauge* g) {
  if (g->armed && xvt_time_get_ticks() - g->armedAt > kEarlyShow) ShowNow(w, g);
}

void Arm(XvtWindow w, Gauge* g) {
  g->armed = true;
  g->armedAt = xvt_time_get_ticks();
  // Arming again starts the wait afresh; the old timer would otherwise fire too soon.
  if (g->timer) xvt_timer_destroy(g->timer);
  g->timer = xvt_timer_create(w, kArmDelay);
}

}  // namespace

XvtWindow GaugeCreate(XvtWindow parent) {
  XvtWindow screen = xvt_app_get_screen_win();
  if (!parent) parent = xvt_app_get_task_win();
  XvtRect outer{};
  int cx = 400, cy = 300;
  if (parent && xvt_vobj_get_outer_rect(parent, &outer)) {
    XvtPoint corners[2] = {{outer.top, outer.left}, {outer.bottom, outer.right}};
    XvtWindow from = xvt_vobj_get_parent(parent);
    // The rectangle of a child window is relative to its own parent, while the gauge is placed on
    // the screen, so both corners are translated first.
    if (from && from != screen) xvt_vobj_translate_points(from, screen, corners, 2);
    cx = (corners[0].h + corners[1].h) / 2;
    cy = (corners[0].v + corners[1].v) / 2;
  }
  // Right and bottom are computed from left and top, so rounding moves the window but does not
  // change its size. A centre of (320, 240) gives x 225 to 415 and y 204 to 276.
  const XvtRect r{static_cast<short>(cy - kClientHeight / 2), static_cast<short>(cx - kClientWidth / 2),
                  static_cast<short>(cy - kClientHeight / 2 + kClientHeight),
                  static_cast<short>(cx - kClientWidth / 2 + kClientWidth)};
  auto* g = new Gauge;
  XvtWindow w = xvt_win_create(W_PLAIN, &r, "", 0, screen, WSF_INVISIBLE | WSF_NO_MENUBAR, GaugeEvent,
                               reinterpret_cast<XvtData>(g));
  // Without a window there is no E_DESTROY to free the record.
  if (!w) delete g;
  return w;
}

void GaugeDestroy(XvtWindow gauge) {
  if (Of(gauge)) xvt_vobj_destroy(gauge);
}

void GaugeShow(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  if (!g) return;
  // The value is left alone, so a gauge used again keeps its last percentage until SetGaugeValue
  // changes it.
  Arm(gauge, g);
  g->aborted = 0;
}

void GaugeHide(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  if (!g) return;
  g->armed = false;
  // A timer left running would bring the window back after the operation has ended.
  if (g->timer) xvt_timer_destroy(g->timer);
  g->timer = 0;
  xvt_vobj_set_visible(gauge, false);
}

bool IsGaugeVisible(XvtWindow gauge) { return Of(gauge) && xvt_vobj_is_visible(gauge); }

void SetGaugeValue(XvtWindow gauge, int value) {
  Gauge* g = Of(gauge);
  if (!g) return;
  // Comes before the test for an equal value, so a repeated value can still show an overdue
  // window.
  EarlyShow(gauge, g);
  value = std::clamp(value, 0, 100);
  if (value == g->value) return;
  const int lo = std::min<int>(value, g->value), hi = std::max<int>(value, g->value);
  g->value = static_cast<short>(value);
  // Only the strip between the old and the new edge.
  const XvtRect strip{static_cast<short>(2 * kUy), static_cast<short>(2 * kUx + kUx * lo * 15 / 100),
                      static_cast<short>(3 * kUy), static_cast<short>(2 * kUx + kUx * hi * 15 / 100 + 1)};
  // Going from 20 to 40 invalidates x 50 to 81; the extra pixel on the right covers the new edge
  // itself.
  xvt_dwin_invalidate_rect(gauge, &strip);
  xvt_dwin_update(gauge);
}

int GaugeAborted(XvtWindow gauge) {
  if (!Of(gauge)) return 0;
  // A click on Cancel waits among the pending events.
  xvt_app_process_pending_events();
  // Looked up again because the events just handled may have destroyed the window and freed its
  // record.
  Gauge* g = Of(gauge);
  return g ? g->aborted : 0;
}

void SetGaugeText(XvtWindow gauge, const char* text) {
  Gauge* g = Of(gauge);
  if (!g) return;
  // Null counts as empty text, for which DrawAll draws no line.
  g->text = text ? text : "";
  xvt_vobj_set_title(gauge, g->text.c_str());
  const XvtRect r{static_cast<short>(kBaseY / 2), 0, static_cast<short>(kBaseY / 2 + kBaseY),
                  static_cast<short>(kClientWidth)};
  // Unlike the value setters this does not force the repaint; the new line appears when the window
  // next handles an update.
  xvt_dwin_invalidate_rect(gauge, &r);
}

XvtWindow ProgressCreate(XvtWindow parent) { return GaugeCreate(parent); }
void ProgressDestroy(XvtWindow gauge) { GaugeDestroy(gauge); }

void ProgressShow(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  if (!g) return;
  g->value = 0;
  Arm(gauge, g);
}

void ProgressHide(XvtWindow gauge) { GaugeHide(gauge); }
bool IsProgressVisible(XvtWindow gauge) { return IsGaugeVisible(gauge); }
int ProgressAborted(XvtWindow gauge) { return GaugeAborted(gauge); }
void SetProgressText(XvtWindow gauge, const char* text) { SetGaugeText(gauge, text); }

void NextProgressValue(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  if (!g) return;
  EarlyShow(gauge, g);
  // After 199 comes 0. At 199 the edge stands at 168 of 170, so the bar is all but empty and the
  // cycle starts over without a visible jump.
  g->value = static_cast<short>((g->value + 1) % 200);
  const XvtRect bar{static_cast<short>(2 * kUy), static_cast<short>(2 * kUx), static_cast<short>(3 * kUy),
                    static_cast<short>(17 * kUx)};
  xvt_dwin_invalidate_rect(gauge, &bar);
  xvt_dwin_update(gauge);
}

int GaugeValue(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  // -1 lies outside the stored range and so marks a window that is no live gauge.
  return g ? g->value : -1;
}

int GaugeBarDraws(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  return g ? g->barDraws : 0;
}

bool GaugeArmed(XvtWindow gauge) {
  Gauge* g = Of(gauge);
  return g && g->armed;
}
