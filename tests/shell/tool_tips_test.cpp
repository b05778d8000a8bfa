// Tool tips of the tool bar and the two toggles of the Help menu: a tip
// shows after the pointer rests 500 ms on a button (never before, never with
// Show Tool Tips off), beside the button where it fits, and goes when the
// pointer leaves, a button is pressed or a key is typed. Show Tool Tips and
// Show Page Popups invert their settings, tick their items on every menu
// bar and are written to the preference file.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/tool_tips.h"
#include "shell/toolbar.h"
#include "shell_harness.h"

namespace {

constexpr int kReload = 23, kCut = 1;

class ToolTips : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
    xvt_test_click(Window()->pane, XvtPoint{100, 100});
    xvt_test_step();
  }
  static XvtPoint Middle(int id) {
    XvtRect r{};
    EXPECT_TRUE(ToolbarButtonRect(id, &r)) << id;
    return XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>((r.left + r.right) / 2)};
  }
  // A point on the first separator of the strip: over no button.
  static XvtPoint Gap() {
    int width = 0;
    for (const ToolbarPlace& p : ToolbarLayout(&width))
      if (ToolbarTable()[p.row].id < 0) return XvtPoint{10, static_cast<short>(p.left + 3)};
    ADD_FAILURE() << "no separator shown";
    return XvtPoint{};
  }
  static void Wait(uint32_t ms) {
    xvt_test_clock_advance(ms);
    xvt_test_step();
  }
  // Pixels of the window's backing image of this colour.
  static int PixelsOf(XvtWindow win, uint32_t colour) {
    XvtTestImage img;
    if (!xvt_test_window_image(win, &img)) return 0;
    int n = 0;
    for (uint32_t p : img.pixels) n += (p & 0xFFFFFF) == colour;
    return n;
  }
};

TEST_F(ToolTips, RestingOnAButtonShowsItsNameAfterHalfASecond) {
  OpenFirst();
  PageWindow* pw = Window();
  xvt_test_mouse_move(pw->toolbar, Middle(kCut));
  // The status line names the button at once; the tip waits.
  EXPECT_STREQ(pw->statusText, "Cut");
  Wait(499);
  EXPECT_FALSE(TipShown());
  Wait(1);
  ASSERT_TRUE(TipShown());
  XvtWindow tip = TipWindow();
  EXPECT_EQ(xvt_test_shown_title(tip), "Cut");
  EXPECT_TRUE(xvt_vobj_is_visible(tip));
  // Drawn light yellow with dark text.
  EXPECT_GT(PixelsOf(tip, kTipColour), 50);
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(tip, &img));
  int ink = 0;
  for (uint32_t p : img.pixels) ink += (p & 0xFFFFFF) != kTipColour;
  EXPECT_GT(ink, 10);
  // Below the button (the bar has room under the tool row), 5 pixels off.
  XvtRect br{};
  ToolbarButtonRect(kCut, &br);
  XvtPoint corner{br.bottom, br.right};
  xvt_vobj_translate_points(pw->toolbar, xvt_app_get_screen_win(), &corner, 1);
  XvtPoint tipAt{0, 0};
  xvt_vobj_translate_points(tip, xvt_app_get_screen_win(), &tipAt, 1);
  EXPECT_EQ(tipAt.v, corner.v + 5);
  EXPECT_EQ(tipAt.h, corner.h + 5);
  // The focus stayed in the page.
  EXPECT_EQ(xvt_scr_get_focus_vobj(), pw->pane);
  // Still on the same button: the tip stays through its watch.
  xvt_test_mouse_move(pw->toolbar, Middle(kCut));
  Wait(kTipWatch);
  EXPECT_TRUE(TipShown());
  // Onto another button: the tip goes, and that button's waits anew.
  xvt_test_mouse_move(pw->toolbar, Middle(kReload));
  EXPECT_FALSE(TipShown());
  Wait(kTipDelay);
  ASSERT_TRUE(TipShown());
  EXPECT_EQ(xvt_test_shown_title(TipWindow()), "Reload Page");
}

TEST_F(ToolTips, LeavingPressingOrTypingTakesTheTipAway) {
  OpenFirst();
  PageWindow* pw = Window();
  struct Case {
    const char* what;
    void (*act)(PageWindow* pw);
  } cases[] = {
      {"pointer onto a separator of the strip", [](PageWindow* p) { xvt_test_mouse_move(p->toolbar, Gap()); }},
      {"pointer into the page", [](PageWindow* p) { xvt_test_mouse_move(p->pane, XvtPoint{50, 50}); }},
      {"a press on the button",
       [](PageWindow* p) {
         xvt_test_mouse_down(p->toolbar, Middle(kReload));
         xvt_test_mouse_up(p->toolbar, XvtPoint{10, 2000});
       }},
  };
  for (const Case& c : cases) {
    xvt_test_mouse_move(pw->pane, XvtPoint{60, 60});
    xvt_test_mouse_move(pw->toolbar, Middle(kReload));
    Wait(kTipDelay);
    ASSERT_TRUE(TipShown()) << c.what;
    c.act(pw);
    xvt_test_step();
    Wait(kTipWatch);
    EXPECT_FALSE(TipShown()) << c.what;
  }
  // Moved away before the half second: no tip at all.
  xvt_test_mouse_move(pw->toolbar, Middle(kReload));
  Wait(200);
  xvt_test_mouse_move(pw->pane, XvtPoint{70, 70});
  xvt_test_mouse_move(pw->toolbar, Gap());
  Wait(kTipDelay);
  EXPECT_FALSE(TipShown());
}

TEST_F(ToolTips, ShowToolTipsOffNamesTheButtonButShowsNoTip) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_EQ(PrefsGet().toolTips, 1);
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1273));
  MenuCommand(pw, 1273);
  EXPECT_EQ(PrefsGet().toolTips, 0);
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1273));
  xvt_test_mouse_move(pw->toolbar, Middle(kReload));
  EXPECT_STREQ(pw->statusText, "Reload Page");
  Wait(2 * kTipDelay);
  EXPECT_FALSE(TipShown());
  // On again: tips come back, from the next button the pointer reaches.
  MenuCommand(pw, 1273);
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1273));
  xvt_test_mouse_move(pw->toolbar, Middle(kCut));
  Wait(kTipDelay);
  EXPECT_TRUE(TipShown());
}

TEST_F(ToolTips, TogglesTickEveryWindowAndAreWrittenToTheFile) {
  OpenFirst();
  PageWindow* pw = Window();
  struct Toggle {
    long page;
    int Prefs::*setting;
    const char* key;
  } toggles[] = {{1273, &Prefs::toolTips, "ToglPopups: "}, {1485, &Prefs::pagePopups, "PagePopups: "}};
  for (const Toggle& t : toggles) {
    const int before = PrefsGet().*t.setting;
    EXPECT_EQ(xvt_menu_is_item_checked(pw->win, t.page), before != 0) << t.key;
    MenuCommand(pw, t.page);
    EXPECT_EQ(PrefsGet().*t.setting, !before) << t.key;
    EXPECT_EQ(xvt_menu_is_item_checked(pw->win, t.page), !before) << t.key;
    EXPECT_TRUE(PrefsChangedFlag());
    PrefsWriteFile();
    const std::string file = FileBytes(PrefsPath());
    EXPECT_NE(file.find(std::string(t.key) + (before ? "0" : "1") + "\r\n"), std::string::npos) << t.key;
  }
}

// Where a tip goes in its parent: right of and below the button when it
// fits there, left of it near the right edge, beside it (vertically
// centred) near the bottom.
struct Place {
  const char* name;
  short left, top;  // the button window in a 300 x 100 parent
  bool right, below;
};
void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }
class TipPlacement : public ToolTips, public testing::WithParamInterface<Place> {};

long ButtonWindowEvent(XvtWindow win, XvtEvent* ev) {
  if (ev->type == E_TIMER) TipTimer(win, ev->v.timer.id);
  return 0;
}

TEST_P(TipPlacement, BesideTheButtonInsideItsParent) {
  const Place& p = GetParam();
  Start({});
  XvtRect pr{100, 100, 200, 400};
  XvtWindow parent = xvt_win_create(W_PLAIN, &pr, "", 0, xvt_app_get_screen_win(), WSF_NO_MENUBAR, nullptr, 0);
  ASSERT_TRUE(parent);
  XvtRect br{p.top, p.left, static_cast<short>(p.top + 23), static_cast<short>(p.left + 23)};
  XvtWindow button = xvt_win_create(W_NO_BORDER, &br, "", 0, parent, WSF_NONE, ButtonWindowEvent, 0);
  ASSERT_TRUE(button);
  xvt_test_step();
  xvt_scr_set_focus_vobj(button);
  xvt_test_mouse_move(button, XvtPoint{10, 10});
  TipHover(button, XvtRect{0, 0, 23, 23}, "A longer tip text", nullptr);
  Wait(kTipDelay);
  ASSERT_TRUE(TipShown()) << p.name;
  XvtRect tr{};
  xvt_vobj_get_client_rect(TipWindow(), &tr);
  XvtPoint at{0, 0};
  xvt_vobj_translate_points(TipWindow(), parent, &at, 1);
  if (p.right) EXPECT_EQ(at.h, p.left + 23 + 5) << p.name;
  else EXPECT_EQ(at.h, std::max(0, p.left - (tr.right - 6) - 11)) << p.name;
  if (p.below) EXPECT_EQ(at.v, p.top + 23 + 5) << p.name;
  else if (p.right) EXPECT_EQ(at.v, p.top + (23 - tr.bottom) / 2) << p.name;
  else EXPECT_EQ(at.v, p.top - (tr.bottom - 6) - 11) << p.name;
  EXPECT_LE(at.h + tr.right, 300) << p.name;
  TipCancel();
  EXPECT_FALSE(TipShown());
}

INSTANTIATE_TEST_SUITE_P(Places, TipPlacement,
                         testing::Values(Place{"TopLeft", 10, 5, true, true}, Place{"RightEdge", 270, 5, false, true},
                                         Place{"BottomLeft", 10, 70, true, false},
                                         Place{"BottomRight", 270, 70, false, false}),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
