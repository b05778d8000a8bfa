// Mouse, keys, focus, capture, scroll bars and cursors: input enters where
// the system's does and must come out as the right toolkit events.
#include <gtest/gtest.h>

#include "window_test_log.h"

using namespace wlog;
using testing::ElementsAre;

namespace {

// Fixture with one document window and two children that meet only at a corner: a covers 0 to 100
// by 0 to 150, b covers 100 to 200 by 150 to 300. Each line the tests match starts with a window's
// id, so '2' stands for a and '3' for b.
class Input : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    top = Doc(1, Rect(10, 10, 210, 310));
    a = Child(top, 2, Rect(0, 0, 100, 150));
    b = Child(top, 3, Rect(100, 150, 200, 300));
    // Creating the windows logs events of its own. The step lets them arrive and Take throws them
    // away, so each test starts from an empty log.
    xvt_test_step();
    Take();
  }
  // The mouse lines only (Qt's own enter/leave moves aside).
  std::vector<std::string> Buttons() {
    // Take empties the log, so the lines dropped here are gone for later checks in the same test
    // as well.
    std::vector<std::string> out;
    for (const std::string& l : Take())
      if (l.find(" down ") != std::string::npos || l.find(" up ") != std::string::npos ||
          l.find(" dbl ") != std::string::npos)
        out.push_back(l);
    return out;
  }
  XvtWindow top = NULL_WIN, a = NULL_WIN, b = NULL_WIN;
};

// The default button is logged as b0, the right one as b1 and the middle one as b2. Modifier words
// follow in a fixed order, and both the down and the up line carry them.
TEST_F(Input, ClicksCarryPointButtonAndModifiers) {
  xvt_test_click(a, Pt(7, 9));
  xvt_test_click(a, Pt(20, 30), XVT_BUTTON_RIGHT, XVT_TEST_SHIFT);
  xvt_test_click(b, Pt(1, 2), XVT_BUTTON_MIDDLE, XVT_TEST_CONTROL | XVT_TEST_ALT);
  EXPECT_THAT(Buttons(), ElementsAre("2 down 7,9 b0", "2 up 7,9 b0", "2 down 20,30 b1 shift",
                                     "2 up 20,30 b1 shift", "3 down 1,2 b2 ctrl alt", "3 up 1,2 b2 ctrl alt"));
}

// A double click is still four lines: the first press and release as usual, then dbl in place of
// the second down, then its own up.
TEST_F(Input, DoubleClickReplacesTheSecondButtonDown) {
  xvt_test_double_click(a, Pt(5, 6));
  EXPECT_THAT(Buttons(), ElementsAre("2 down 5,6 b0", "2 up 5,6 b0", "2 dbl 5,6 b0", "2 up 5,6 b0"));
  // Two separate clicks are two button-downs.
  xvt_test_click(a, Pt(5, 6));
  // Same window, same point and straight after the click before, yet it must be logged as down and
  // not as dbl.
  xvt_test_click(a, Pt(5, 6));
  EXPECT_THAT(Buttons(), ElementsAre("2 down 5,6 b0", "2 up 5,6 b0", "2 down 5,6 b0", "2 up 5,6 b0"));
}

TEST_F(Input, MovesGoToTheWindowUnderThePointer) {
  xvt_test_mouse_move(a, Pt(10, 10));
  xvt_test_mouse_move(b, Pt(3, 4), XVT_TEST_SHIFT);
  // Just the first and last moves are compared, because extra moves may be logged between them.
  // The ASSERT keeps front and back from being called on an empty vector.
  const auto moves = Only(Take(), "move");
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.front(), "2 move 10,10 b0");
  EXPECT_EQ(moves.back(), "3 move 3,4 b0 shift");
}

// While a window traps the pointer it receives the mouse events aimed at other windows, translated
// into its own coordinates. The trap ends by an explicit release or with the trapping window
// itself.
TEST_F(Input, CaptureSendsEveryMouseEventToTheTrappingWindow) {
  xvt_win_trap_pointer(a);
  EXPECT_EQ(xvt_win_get_trapped(), a);
  // Over b, but a holds the pointer: a's coordinates.
  xvt_test_mouse_move(b, Pt(10, 20));
  xvt_test_click(b, Pt(11, 21));
  const auto lines = Take();
  // This looks at the whole log, focus lines included, so the click over b must not give b the
  // focus either. Comparing one character is enough because the ids here have a single digit.
  for (const std::string& l : lines) EXPECT_EQ(l[0], '2') << l;
  // Child b starts at 100,150 in the document and a at 0,0, so the point 11,21 in b is 100+11,
  // 150+21 = 111,171 in a.
  EXPECT_THAT(Only(lines, "down"), ElementsAre("2 down 111,171 b0"));
  xvt_win_release_pointer();
  EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
  xvt_test_click(b, Pt(12, 22));
  EXPECT_THAT(Only(Take(), "down"), ElementsAre("3 down 12,22 b0"));
  // A trapping window that goes releases the pointer.
  xvt_win_trap_pointer(b);
  // Destroyed while it still holds the pointer, with no release call before it.
  xvt_vobj_destroy(b);
  EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
}

// Some keys change their code with a modifier and others just carry the modifier word. Home is 307
// but 309 with Ctrl, while Down stays 302 with Shift. Ctrl+Insert, Shift+Delete and Shift+Insert
// give the same codes as the Copy, Cut and Paste keys: 328, 329 and 330.
TEST_F(Input, KeysBecomeToolkitKeyCodes) {
  struct Case {
    XvtTestKey key;
    int mods;
    // The whole log line: window id, event name, key code, then any modifier words.
    const char* expect;
  } cases[] = {
      {XvtTestKey::Up, 0, "2 char 301"},
      {XvtTestKey::Down, XVT_TEST_SHIFT, "2 char 302 shift"},
      {XvtTestKey::Right, XVT_TEST_CONTROL, "2 char 303 ctrl"},
      {XvtTestKey::Left, 0, "2 char 304"},
      {XvtTestKey::PageUp, 0, "2 char 305"},
      {XvtTestKey::PageDown, 0, "2 char 306"},
      {XvtTestKey::Home, 0, "2 char 307"},
      {XvtTestKey::End, XVT_TEST_SHIFT, "2 char 308 shift"},
      {XvtTestKey::Home, XVT_TEST_CONTROL, "2 char 309 ctrl"},
      {XvtTestKey::End, XVT_TEST_CONTROL, "2 char 310 ctrl"},
      {XvtTestKey::Insert, 0, "2 char 311"},
      {XvtTestKey::Insert, XVT_TEST_CONTROL, "2 char 328 ctrl"},
      {XvtTestKey::Insert, XVT_TEST_SHIFT, "2 char 330 shift"},
      {XvtTestKey::Delete, 0, "2 char 127"},
      {XvtTestKey::Delete, XVT_TEST_SHIFT, "2 char 329 shift"},
      {XvtTestKey::Backspace, 0, "2 char 8"},
      {XvtTestKey::Tab, 0, "2 char 9"},
      {XvtTestKey::Backtab, XVT_TEST_SHIFT, "2 char 315 shift"},
      {XvtTestKey::Enter, 0, "2 char 13"},
      {XvtTestKey::Escape, 0, "2 char 27"},
      {XvtTestKey::F1, XVT_TEST_SHIFT, "2 char 350 shift"},  // plain F1 is the help key once help is open
      {XvtTestKey::F12, XVT_TEST_ALT, "2 char 361 alt"},
      {XvtTestKey::Copy, 0, "2 char 328"},
      {XvtTestKey::Cut, 0, "2 char 329"},
      {XvtTestKey::Paste, 0, "2 char 330"},
      {XvtTestKey::Undo, 0, "2 char 401"},
  };
  // ElementsAre with one element also proves that a key gives exactly one char event, not a second
  // one for its modifier or its release.
  for (const Case& c : cases) {
    xvt_test_key(a, c.key, c.mods);
    EXPECT_THAT(Only(Take(), "char"), ElementsAre(c.expect)) << c.expect;
  }
}

// Ctrl with a letter gives the letter's place in the alphabet: 'w' is 119, and 119 - 96 = 23.
// Shift does not alter that ('s' gives 19 either way), and '+' is no letter, so it keeps its code
// 43. Bytes above 0x7F arrive as positive codes, 0xE9 as 233.
TEST_F(Input, CharactersAreWindows1252AndControlLettersControlCodes) {
  struct Case {
    unsigned char ch;
    int mods;
    const char* expect;
  } cases[] = {
      {'a', 0, "2 char 97"},
      {'A', 0, "2 char 65 shift"},
      {'+', XVT_TEST_CONTROL, "2 char 43 ctrl"},
      {'a', XVT_TEST_CONTROL, "2 char 1 ctrl"},
      {'w', XVT_TEST_CONTROL, "2 char 23 ctrl"},
      {'s', XVT_TEST_CONTROL | XVT_TEST_SHIFT, "2 char 19 shift ctrl"},
      {0xE9, 0, "2 char 233"},   // e acute
      {0x80, 0, "2 char 128"},   // euro sign
      {0x93, 0, "2 char 147"},   // left double quotation mark
      {' ', 0, "2 char 32"},
  };
  for (const Case& c : cases) {
    xvt_test_char(a, c.ch, c.mods);
    EXPECT_THAT(Only(Take(), "char"), ElementsAre(c.expect)) << c.expect;
  }
  // The capital H is reported with shift although no modifier was passed, as for 'A' in the table.
  // The '!' is reported without it.
  xvt_test_type(a, "Hi!");
  EXPECT_THAT(Only(Take(), "char"), ElementsAre("2 char 72 shift", "2 char 105", "2 char 33"));
}

TEST_F(Input, FocusMovesWithEvents) {
  xvt_scr_set_focus_vobj(a);
  // Focus events are read after a step, which gives the loop a chance to deliver them.
  xvt_test_step();
  EXPECT_EQ(xvt_scr_get_focus_vobj(), a);
  EXPECT_EQ(xvt_scr_get_focus_topwin(), top);
  Take();
  xvt_scr_set_focus_vobj(b);
  xvt_test_step();
  // The order is part of the check: the old window hears that it lost the focus before the new one
  // hears that it gained it.
  EXPECT_THAT(Only(Take(), "focus"), ElementsAre("2 focus out", "3 focus in"));
  EXPECT_EQ(xvt_scr_get_focus_vobj(), b);
  // A click gives the focus too.
  xvt_test_click(a, Pt(3, 3));
  EXPECT_EQ(xvt_scr_get_focus_vobj(), a);
  EXPECT_THAT(Only(Take(), "focus"), ElementsAre("3 focus out", "2 focus in"));
}

TEST_F(Input, DisabledWindowsTakeNoInput) {
  xvt_vobj_set_enabled(a, false);
  EXPECT_FALSE(xvt_vobj_is_enabled(a));
  xvt_test_click(a, Pt(5, 5));
  // The click may be logged for another window, such as the parent, so the test just demands that
  // no button-down names window 2.
  for (const std::string& l : Only(Take(), "down")) EXPECT_NE(l[0], '2') << l;
  xvt_vobj_set_enabled(a, true);
  xvt_test_click(a, Pt(5, 5));
  EXPECT_THAT(Only(Take(), "down"), ElementsAre("2 down 5,5 b0"));
}

// Fixture with a pane that has both scroll bars; the vertical one runs from 0 to 100 with a
// proportion of 10 and stands at 20.
class ScrollBars : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    top = Doc(1, Rect(10, 10, 210, 310));
    pane = Child(top, 2, Rect(0, 0, 150, 250), WSF_HSCROLL | WSF_VSCROLL);
    xvtk_sbar_set_range(pane, VSCROLL, 0, 100);
    xvtk_sbar_set_proportion(pane, VSCROLL, 10);
    // The position goes last because it is limited by the range and proportion in force: with
    // these values it can be 0 to 90.
    xvtk_sbar_set_pos(pane, VSCROLL, 20);
    xvt_test_step();
    Take();
  }
  XvtWindow top = NULL_WIN, pane = NULL_WIN;
};

TEST_F(ScrollBars, RangePositionAndProportion) {
  // Starting from -1 shows whether the call really wrote both values, as 0 is a correct answer for
  // min.
  int min = -1, max = -1;
  xvtk_sbar_get_range(pane, VSCROLL, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(xvtk_sbar_get_proportion(pane, VSCROLL), 10);
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 20);
  // The thumb runs from min to max - proportion.
  xvtk_sbar_set_pos(pane, VSCROLL, 95);
  // 95 lies past 100 - 10, so the bar stops at 90.
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 90);
  xvtk_sbar_set_pos(pane, VSCROLL, -5);
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 0);
  // A window without that bar has none.
  XvtWindow plain = Child(top, 3);
  xvtk_sbar_set_pos(plain, VSCROLL, 5);
  // Setting a bar that does not exist is ignored, and reading it gives 0.
  EXPECT_EQ(xvtk_sbar_get_pos(plain, VSCROLL), 0);
}

// A scroll line holds the bar, an action code and a position. The codes here are 1 line up, 2 line
// down, 3 page up and 4 page down. The position stays 20 in all four vertical lines because moving
// the bar is left to the program.
TEST_F(ScrollBars, ArrowsAndTroughReportWithoutMovingTheBar) {
  xvt_test_scroll(pane, VSCROLL, XvtTestScroll::LineDown);
  xvt_test_scroll(pane, VSCROLL, XvtTestScroll::LineUp);
  xvt_test_scroll(pane, VSCROLL, XvtTestScroll::PageDown);
  xvt_test_scroll(pane, VSCROLL, XvtTestScroll::PageUp);
  xvtk_sbar_set_range(pane, HSCROLL, 0, 500);
  xvt_test_scroll(pane, HSCROLL, XvtTestScroll::LineDown);
  EXPECT_THAT(Take(), ElementsAre("2 vscroll 2 20", "2 vscroll 1 20", "2 vscroll 4 20",
                                  "2 vscroll 3 20", "2 hscroll 2 0"));
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 20);
}

// Code 6 reports the thumb while it is dragged and code 5 its release. The drag from 20 to 60
// first reports the halfway point, (20 + 60) / 2 = 40, then 60, and the release repeats 60.
TEST_F(ScrollBars, DraggingTheThumbTracksThenReleases) {
  xvt_test_scroll_drag(pane, VSCROLL, 60);
  const auto lines = Take();
  // Needed before lines.size() - 2 is used as an index, since the unsigned subtraction would wrap
  // round on a shorter list.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "2 vscroll 6 40");
  EXPECT_EQ(lines[lines.size() - 2], "2 vscroll 6 60");
  EXPECT_EQ(lines.back(), "2 vscroll 5 60");
  // The program decides where the bar ends up.
  xvtk_sbar_set_pos(pane, VSCROLL, 55);
  EXPECT_EQ(xvtk_sbar_get_pos(pane, VSCROLL), 55);
}

TEST_F(ScrollBars, TheWheelGivesThreeLineStepsANotch) {
  // The horizontal bar gets a range here because the Shift case below scrolls it.
  xvtk_sbar_set_range(pane, HSCROLL, 0, 500);
  xvt_test_wheel(pane, Pt(10, 10), -1);
  EXPECT_THAT(Take(), ElementsAre("2 vscroll 2 20", "2 vscroll 2 20", "2 vscroll 2 20"));
  xvt_test_wheel(pane, Pt(10, 10), 2);
  // Two notches the other way are 2 * 3 = 6 line-up steps.
  EXPECT_EQ(Only(Take(), "vscroll 1").size(), 6u);
  // With Shift the wheel goes sideways.
  xvt_test_wheel(pane, Pt(10, 10), -1, XVT_TEST_SHIFT);
  EXPECT_THAT(Take(), ElementsAre("2 hscroll 2 0", "2 hscroll 2 0", "2 hscroll 2 0"));
  // A window without bars takes no wheel events.
  XvtWindow plain = Child(top, 3, Rect(160, 0, 190, 40));
  xvt_test_step();
  // Drops what creating the new window logged, so that an empty log afterwards speaks for the
  // wheel alone.
  Take();
  xvt_test_wheel(plain, Pt(5, 5), -1);
  EXPECT_TRUE(Take().empty());
}

class Cursors : public WindowTest {};

TEST_F(Cursors, StandardCustomAndBusy) {
  XvtWindow w = Doc(1);
  EXPECT_EQ(xvt_test_cursor_of(w), CURSOR_ARROW);
  xvt_win_set_cursor(w, CURSOR_IBEAM);
  EXPECT_EQ(xvt_test_cursor_of(w), CURSOR_IBEAM);
  std::vector<uint32_t> pixels(16 * 16, 0xFF000000u);
  EXPECT_TRUE(xvt_cursor_register(1402, pixels.data(), 16, 16, Pt(8, 8)));
  // A 16 by 16 shape has points 0 to 15 in each direction, so 16 is the first value outside.
  EXPECT_FALSE(xvt_cursor_register(1403, pixels.data(), 16, 16, Pt(16, 0)));  // hot spot outside
  EXPECT_FALSE(xvt_cursor_register(5, pixels.data(), 16, 16, Pt(0, 0)));      // a standard id
  EXPECT_FALSE(xvt_cursor_register(1404, nullptr, 16, 16, Pt(0, 0)));
  xvt_win_set_cursor(w, 1402);
  EXPECT_EQ(xvt_test_cursor_of(w), 1402);
  // The busy cursor lasts until the loop takes its next event.
  xvt_scr_set_busy_cursor();
  EXPECT_TRUE(xvt_test_busy_cursor_on());
  // One step is enough to take the busy cursor away; no call switches it off.
  xvt_test_step();
  EXPECT_FALSE(xvt_test_busy_cursor_on());
}

// Shapes are registered at start-up and made into cursors when first shown;
// a shape registered again reaches the windows already showing it.
TEST_F(Cursors, RegisteredShapesAreShownAsRegistered) {
  XvtWindow w = Doc(1);
  XvtWindow other = Doc(2);
  // The three shapes differ in size as well as colour, and their hot spots differ too, so a stale
  // shape cannot pass for the new one.
  const std::vector<uint32_t> red(16 * 16, 0xFFFF0000u), green(8 * 8, 0xFF00FF00u), blue(4 * 4, 0xFF0000FFu);
  ASSERT_TRUE(xvt_cursor_register(1405, red.data(), 16, 16, Pt(8, 7)));
  ASSERT_TRUE(xvt_cursor_register(1406, blue.data(), 4, 4, Pt(1, 2)));
  struct Case {
    const char* what;
    int id;
    const std::vector<uint32_t>* pixels;
    int size;
    XvtPoint hot;
    // When true, the shape is registered again and w is not told to set its cursor, so the change
    // must reach the window by itself.
    bool reregister;
  } cases[] = {
      {"first shown", 1405, &red, 16, Pt(8, 7), false},
      {"registered again while shown", 1405, &green, 8, Pt(2, 3), true},
      {"another, shown later", 1406, &blue, 4, Pt(1, 2), false},
  };
  // The rows depend on their order: the second one needs w to be still showing 1405 from the
  // first.
  for (const Case& c : cases) {
    if (c.reregister)
      ASSERT_TRUE(xvt_cursor_register(c.id, c.pixels->data(), c.size, c.size, c.hot)) << c.what;
    else
      xvt_win_set_cursor(w, c.id);
    uint32_t corner = 0;
    const XvtPoint hot = xvt_test_cursor_shape(w, &corner);
    EXPECT_EQ(hot.h, c.hot.h) << c.what;
    EXPECT_EQ(hot.v, c.hot.v) << c.what;
    // Each shape is filled with one colour, so its corner pixel tells which registration is on
    // show.
    EXPECT_EQ(corner, c.pixels->front()) << c.what;
  }
  // A window set to the shape after it changed shows the new one too.
  xvt_win_set_cursor(other, 1405);
  uint32_t corner = 0;
  EXPECT_EQ(xvt_test_cursor_shape(other, &corner).h, Pt(2, 3).h);
  EXPECT_EQ(corner, 0xFF00FF00u);
}

TEST_F(Cursors, BeepsAreCounted) {
  // Compared as a difference, so beeps counted earlier in the same process do not matter.
  const int before = xvt_test_beep_count();
  xvt_scr_beep();
  xvt_scr_beep();
  EXPECT_EQ(xvt_test_beep_count(), before + 2);
}

}  // namespace
