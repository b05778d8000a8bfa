// Geometry, moves, point translation, visibility and titles of windows.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/xvt_draw.h"
#include "window_test_log.h"

using namespace wlog;
using testing::ElementsAre;

namespace {

class Geometry : public WindowTest {};

// The result is in the window's own coordinates, so top and left are 0 while bottom and right are
// its height and width.
XvtRect Client(XvtWindow w) {
  XvtRect r;
  xvt_vobj_get_client_rect(w, &r);
  return r;
}

// For a child window this is in the parent's coordinates, frame and scroll bars included.
XvtRect Outer(XvtWindow w) {
  XvtRect r;
  xvt_vobj_get_outer_rect(w, &r);
  return r;
}

TEST_F(Geometry, ClientRectangleIsTheOneAskedForAndFramesLieOutside) {
  const long bar = xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH);
  struct Case {
    int type;
    unsigned long flags;
    // These are the pixels by which the outer rectangle reaches past the requested client area on
    // each side.
    int leftExtra, topExtra, rightExtra, bottomExtra;  // of the outer rectangle
  } cases[] = {
      {W_NO_BORDER, 0, 0, 0, 0, 0},
      {W_PLAIN, 0, 1, 1, 1, 1},
      {W_NO_BORDER, WSF_VSCROLL, 0, 0, static_cast<int>(bar), 0},
      {W_NO_BORDER, WSF_HSCROLL | WSF_VSCROLL, 0, 0, static_cast<int>(bar), static_cast<int>(bar)},
  };
  XvtWindow top = Doc(1, Rect(0, 0, 300, 400));
  for (const Case& c : cases) {
    // Rect takes top, left, bottom, right, so this asks for a client area 50 high and 100 wide.
    XvtRect r = Rect(20, 30, 70, 130);
    XvtWindow w = xvt_win_create(c.type, &r, "", 0, top, c.flags, Handler, 2);
    ASSERT_NE(w, NULL_WIN);
    const XvtRect cl = Client(w), o = Outer(w);
    EXPECT_EQ(cl.top, 0);
    EXPECT_EQ(cl.left, 0);
    EXPECT_EQ(cl.bottom, 50);
    EXPECT_EQ(cl.right, 100);
    // For W_PLAIN the one-pixel border moves the left edge from 30 to 29 and the right edge from
    // 130 to 131; a vertical bar moves just the right edge, by its width.
    EXPECT_EQ(o.left, 30 - c.leftExtra) << "type " << c.type << " flags " << c.flags;
    EXPECT_EQ(o.top, 20 - c.topExtra);
    EXPECT_EQ(o.right, 130 + c.rightExtra);
    EXPECT_EQ(o.bottom, 70 + c.bottomExtra);
    xvt_vobj_destroy(w);
  }
}

// A scroll bar taken out of its window's frame gives the client area its
// room (the outer rectangle stays), with an E_SIZE; put back, it takes it
// again. A window without the bar has none to show.
TEST_F(Geometry, HiddenScrollBarsGiveTheirRoomToTheClientArea) {
  const short bar = static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH));
  XvtWindow top = Doc(1, Rect(0, 0, 300, 400));
  XvtRect r = Rect(20, 30, 70, 130);
  XvtWindow w = xvt_win_create(W_NO_BORDER, &r, "", 0, top, WSF_HSCROLL | WSF_VSCROLL, Handler, 2);
  ASSERT_NE(w, NULL_WIN);
  const XvtRect outer = Outer(w);
  // The steps build on each other, so their order matters. Hiding the vertical bar widens the
  // client area to 100 + bar, hiding the horizontal one raises it to 50 + bar, and showing them
  // again undoes this one direction at a time.
  struct Step {
    int type;
    bool shown;
    short width, height;
  } steps[] = {
      {VSCROLL, false, static_cast<short>(100 + bar), 50},
      {HSCROLL, false, static_cast<short>(100 + bar), static_cast<short>(50 + bar)},
      {VSCROLL, true, 100, static_cast<short>(50 + bar)},
      {HSCROLL, true, 100, 50},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.type) + (st.shown ? " shown" : " hidden"));
    // Emptying the log here leaves exactly one size event to be expected from each step.
    Take();
    xvtk_sbar_set_shown(w, st.type, st.shown);
    xvt_test_step();
    EXPECT_EQ(xvtk_sbar_is_shown(w, st.type), st.shown);
    EXPECT_EQ(Client(w).right, st.width);
    EXPECT_EQ(Client(w).bottom, st.height);
    const XvtRect o = Outer(w);
    EXPECT_EQ(o.left, outer.left);
    EXPECT_EQ(o.top, outer.top);
    EXPECT_EQ(o.right, outer.right);
    EXPECT_EQ(o.bottom, outer.bottom);
    EXPECT_THAT(Only(Take(), "size"),
                ElementsAre("2 size " + std::to_string(st.width) + "x" + std::to_string(st.height)));
  }
  xvtk_sbar_set_shown(w, VSCROLL, true);  // already shown: nothing happens
  xvt_test_step();
  EXPECT_TRUE(Only(Take(), "size").empty());
  XvtWindow plain = Child(top, 3);
  EXPECT_FALSE(xvtk_sbar_is_shown(plain, VSCROLL));
  // The window was created without WSF_VSCROLL, so asking for the bar must change nothing.
  xvtk_sbar_set_shown(plain, VSCROLL, true);
  EXPECT_FALSE(xvtk_sbar_is_shown(plain, VSCROLL));
  xvt_vobj_destroy(plain);
  xvt_vobj_destroy(w);
  xvt_vobj_destroy(top);
}

TEST_F(Geometry, DocumentWindowFrameMatchesTheFrameAttributes) {
  // The shell turns an outer rectangle into a client one with these.
  XvtWindow w = Doc(1, Rect(50, 60, 150, 260));
  const XvtRect o = Outer(w);
  const long fw = xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_WIDTH);
  const long fh = xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT);
  const long adj = xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_ADJUST);
  const long title = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
  EXPECT_GT(title, fh);
  // Solved for the outer edge, its top is 50 - title - fh + adj. The other three sides differ from
  // the client area by the plain frame width or height.
  EXPECT_EQ(o.top + title + fh - adj, 50);
  EXPECT_EQ(o.bottom - fh, 150);
  EXPECT_EQ(o.left + fw, 60);
  EXPECT_EQ(o.right - fw, 260);
}

TEST_F(Geometry, MovingResizesTheSurfaceReportsTheSizeAndRedrawsAll) {
  XvtWindow w = Doc(1, Rect(10, 10, 110, 210));
  xvt_test_step();
  Take();
  XvtRect r = Rect(20, 40, 80, 340);
  xvt_vobj_move(w, &r);
  // The size event arrives within the move itself, before any step, and reads width x height. The
  // redraw waits for the next step, and its rectangle reads top, left, bottom, right.
  EXPECT_THAT(Take(), ElementsAre("1 size 300x60"));
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(w, &img));
  EXPECT_EQ(img.width, 300);
  EXPECT_EQ(img.height, 60);
  xvt_test_step();
  EXPECT_THAT(Take(), ElementsAre("1 update 0,0,60,300"));
  // A move that keeps the size reports nothing.
  r = Rect(30, 50, 90, 350);
  xvt_vobj_move(w, &r);
  xvt_test_step();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Outer(w).left + xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_WIDTH), 50);
}

// A window placed through several sizes before anything draws again (as a
// window is created, maximised and fitted) ends with the pixels every size
// on the way still held, white elsewhere: what a resize at each step gives.
TEST_F(Geometry, SizesPassedThroughBeforeADrawKeepWhatEachOfThemHeld) {
  struct Case {
    const char* what;
    std::vector<XvtRect> moves;  // after the first, drawn at 100 x 200
    // The kept corner is the smallest width and the smallest height passed through, each taken
    // separately. In the third case the widths are 200, 80, 290, 300 and the heights 100, 100, 30,
    // 140, which leaves 80 x 30.
    int keptWidth, keptHeight;   // of the coloured corner
    int width, height;           // at the end
  } cases[] = {
      {"shrunk, then grown back", {Rect(10, 10, 60, 130), Rect(10, 10, 110, 210)}, 120, 50, 200, 100},
      {"grown, then back to its size", {Rect(10, 10, 150, 300), Rect(10, 10, 110, 210)}, 200, 100, 200, 100},
      {"narrowed, then lowered, then grown", {Rect(10, 10, 110, 90), Rect(10, 10, 40, 300), Rect(10, 10, 150, 310)},
       80, 30, 300, 140},
      {"grown only", {Rect(10, 10, 130, 260)}, 200, 100, 250, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XvtWindow w = Doc(1, Rect(10, 10, 110, 210));
    // The colour goes in at the first size, before the moves, so pixels that are still coloured at
    // the end were inside every size on the way.
    xvt_dwin_clear(w, 0x00123456);
    for (const XvtRect& r : c.moves) xvt_vobj_move(w, &r);
    EXPECT_EQ(Client(w).right, c.width);
    EXPECT_EQ(Client(w).bottom, c.height);
    // The pixels read first one by one, then as a whole.
    EXPECT_EQ(xvt_dwin_get_pixel(w, 0, 0), 0x123456u);
    EXPECT_EQ(xvt_dwin_get_pixel(w, c.keptWidth - 1, c.keptHeight - 1), 0x123456u);
    // When the full width was kept, this pixel would lie outside the window, hence the condition.
    if (c.keptWidth < c.width) EXPECT_EQ(xvt_dwin_get_pixel(w, c.keptWidth, 0), 0xFFFFFFu);
    if (c.keptHeight < c.height) EXPECT_EQ(xvt_dwin_get_pixel(w, 0, c.keptHeight), 0xFFFFFFu);
    XvtTestImage img;
    ASSERT_TRUE(xvt_test_window_image(w, &img));
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    // Mismatches are counted and checked once, as a check per pixel could print up to 42000
    // failures for the 300 x 140 case.
    int wrong = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint32_t want = x < c.keptWidth && y < c.keptHeight ? 0x123456u : 0xFFFFFFu;
        // The pixels are stored row by row, so the index is y * width + x.
        if (img.pixels[static_cast<size_t>(y) * img.width + x] != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    xvt_vobj_destroy(w);
    xvt_test_step();
    Take();
  }
}

TEST_F(Geometry, TranslatePointsBetweenWindowsAndTheScreen) {
  XvtWindow top = Doc(1, Rect(0, 0, 300, 400));
  XvtWindow a = Child(top, 2, Rect(10, 20, 60, 120));
  XvtWindow b = Child(top, 3, Rect(100, 200, 150, 300));
  XvtPoint p[2] = {Pt(5, 7), Pt(-3, 0)};
  // The sum adds the origin of a and takes off that of b: 5 + 10 - 100 = -85 down and 7 + 20 - 200
  // = -173 across. Negative results are valid.
  xvt_vobj_translate_points(a, b, p, 2);
  EXPECT_EQ(p[0].v, 5 + 10 - 100);
  EXPECT_EQ(p[0].h, 7 + 20 - 200);
  EXPECT_EQ(p[1].v, -3 + 10 - 100);
  // With a count of 1 just p[0] is converted, from -85, -173 to 15, 27; p[1] stays in b's
  // coordinates.
  xvt_vobj_translate_points(b, top, p, 1);
  EXPECT_EQ(p[0].v, 5 + 10);
  EXPECT_EQ(p[0].h, 7 + 20);
  // Through the screen and back again.
  XvtPoint q = Pt(4, 9);
  // The screen position in between depends on where the windows sit, so the test checks just the
  // round trip.
  xvt_vobj_translate_points(a, xvt_app_get_screen_win(), &q, 1);
  xvt_vobj_translate_points(xvt_app_get_screen_win(), a, &q, 1);
  EXPECT_EQ(q.v, 4);
  EXPECT_EQ(q.h, 9);
}

TEST_F(Geometry, HiddenWindowsGetTheirUpdateWhenShown) {
  XvtRect r = Rect(0, 0, 40, 50);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), WSF_INVISIBLE, Handler, 1);
  EXPECT_FALSE(xvt_vobj_is_visible(w));
  xvt_test_step();
  // A hidden window is told of its creation and size, but its update is held back.
  EXPECT_THAT(Take(), ElementsAre("1 create", "1 size 50x40"));
  // Asking for the update outright yields nothing either while the window is hidden.
  xvt_dwin_update(w);
  EXPECT_TRUE(Take().empty());
  xvt_vobj_set_visible(w, true);
  EXPECT_TRUE(xvt_vobj_is_visible(w));
  xvt_test_step();
  EXPECT_THAT(Only(Take(), "update"), ElementsAre("1 update 0,0,40,50"));
  // A child is hidden with its parent.
  XvtWindow c = Child(w, 2);
  xvt_vobj_set_visible(w, false);
  // Nothing hid c itself; visibility takes the parent into account.
  EXPECT_FALSE(xvt_vobj_is_visible(c));
}

TEST_F(Geometry, TitlesAreWindows1252AtTheEdge) {
  // In Windows-1252 these bytes are e acute, the euro sign and the curly double quotes. A hex
  // escape takes in every hex digit after it, so when changing the text, split the literal before
  // a letter from a to f.
  const char title[] = "Caf\xE9 \x80 \x93quoted\x94";
  XvtRect r = Rect(0, 0, 40, 50);
  XvtWindow w = xvt_win_create(W_DOC, &r, title, 0, xvt_test_app(), 0, Handler, 1);
  char buf[64];
  // The program gets its own bytes back, while the title shown outside is UTF-8.
  EXPECT_STREQ(xvt_vobj_get_title(w, buf, sizeof buf), title);
  EXPECT_EQ(xvt_test_shown_title(w), "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D");
  xvt_vobj_set_title(w, "Brelvo");
  EXPECT_EQ(xvt_test_shown_title(w), "Brelvo");
  // A short buffer gets a cut, terminated copy.
  char small[4];
  // Four bytes hold three characters and the NUL.
  EXPECT_STREQ(xvt_vobj_get_title(w, small, sizeof small), "Bre");
}

TEST_F(Geometry, ChildAreaFillsTheTaskWindowUntilPlaced) {
  XvtWindow task = xvt_test_app();
  XvtRect area, client;
  xvtk_child_area_get_rect(&area);
  xvt_vobj_get_client_rect(task, &client);
  EXPECT_EQ(area.bottom, client.bottom);
  EXPECT_EQ(area.right, client.right);
  XvtRect placed = Rect(40, 4, client.bottom - 28, client.right - 4);
  xvtk_child_area_set_rect(&placed);
  xvtk_child_area_get_rect(&area);
  EXPECT_EQ(area.top, 40);
  EXPECT_EQ(area.left, 4);
  // Document windows are placed in the child area's coordinates.
  XvtWindow w = Doc(1, Rect(10, 10, 50, 50));
  XvtPoint p = Pt(0, 0);
  // Translating the window's own origin gives its position in the task window: the child area's
  // offset plus the position asked for, so 50 down and 14 across.
  xvt_vobj_translate_points(w, task, &p, 1);
  EXPECT_EQ(p.v, 40 + 10);
  EXPECT_EQ(p.h, 4 + 10);
}

TEST_F(Geometry, ADockedBarLivesInTheTaskWindowBesideTheChildArea) {
  XvtWindow task = xvt_test_app();
  XvtRect client;
  xvt_vobj_get_client_rect(task, &client);
  XvtRect placed = Rect(4, 4, client.bottom - 32, client.right - 4);
  xvtk_child_area_set_rect(&placed);
  // The child area ends 32 above the bottom edge and the bar starts 26 above it, so the two do not
  // overlap.
  XvtWindow bar = Child(task, 7, Rect(client.bottom - 26, 0, client.bottom - 3, 200), WSF_DOCKED);
  ASSERT_NE(bar, NULL_WIN);
  // Task client coordinates, not the child area's.
  XvtPoint p = Pt(0, 0);
  xvt_vobj_translate_points(bar, task, &p, 1);
  // Had the bar been placed in the child area's coordinates, both values would be 4 larger.
  EXPECT_EQ(p.v, client.bottom - 26);
  EXPECT_EQ(p.h, 0);
  Take();
  // The point is 5 down and 10 across, inside a bar 23 high and 200 wide.
  xvt_test_click(bar, Pt(5, 10));
  const std::vector<std::string> down = Only(Take(), "down");
  ASSERT_FALSE(down.empty());
  // rfind with position 0 tests for a prefix. The blank after the 7 keeps an id such as 70 from
  // matching.
  EXPECT_EQ(down[0].rfind("7 ", 0), 0u) << down[0];
  xvt_vobj_destroy(bar);
  xvtk_child_area_set_rect(nullptr);
}

}  // namespace
