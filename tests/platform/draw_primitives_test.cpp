// Drawing primitives on backing images: the pixel convention, pens and
// brushes, clipping, colours, and exclusive-or drawing that undoes itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "draw_test_util.h"

using namespace drawtest;

namespace {

// Draws each primitive on a small backing image and compares the pixels read back, often as text
// pictures in which '#' is black. The fixture starts the test application, and White hands out a
// cleared pixmap with black tools, so a test has only to choose which of pen and brush is hollow.
// Tools and clip are set on the drawable and have to be in place before the drawing call. The
// later part runs a table of exclusive-or drawings twice over a coloured backdrop, on a window and
// on a pixmap, and expects the backdrop back.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { xvt_test_app(); }
  // A white pixmap with black copy-mode tools and the given patterns.
  Drawable White(int w, int h, int pen = XVT_PAT_SOLID, int brush = XVT_PAT_SOLID) {
    Drawable d = Make(Kind::Pixmap, w, h);
    xvt_dwin_clear(d, XVT_COLOR_WHITE);
    // Starting from the default tools leaves mode, pen width and pen style at their defaults; a
    // test that needs another width or style replaces the pen afterwards.
    XvtDrawTools t = xvt_dwin_default_ctools();
    t.pen.pattern = pen;
    t.pen.color = XVT_COLOR_BLACK;
    t.brush.pattern = brush;
    t.brush.color = XVT_COLOR_BLACK;
    xvt_dwin_set_draw_ctools(d, &t);
    return d;
  }
};

// Rect takes top, left, bottom, right, so this one spans rows 1 to 3 and columns 2 to 5, leaving
// out row 4 and column 6. The hollow pen leaves the filling to the brush alone.
TEST_F(DrawTest, FilledRectangleCoversLeftTopInclusiveRightBottomExclusive) {
  Drawable d = White(8, 6, XVT_PAT_HOLLOW);
  XvtRect r = Rect(1, 2, 4, 6);
  xvt_dwin_draw_rect(d, &r);
  EXPECT_EQ(Picture(d, 0, 0, 8, 6),
            "........\n"
            "..####..\n"
            "..####..\n"
            "..####..\n"
            "........\n"
            "........\n");
}

// The pen stays inside the same half-open box that a fill covers. With top 1, left 1, bottom 5 and
// right 7, the outline runs along rows 1 and 4 and columns 1 and 6, not along row 5 or column 7.
TEST_F(DrawTest, RectangleOutlineLiesOnItsBoundaryPixels) {
  Drawable d = White(8, 6, XVT_PAT_SOLID, XVT_PAT_HOLLOW);
  XvtRect r = Rect(1, 1, 5, 7);
  xvt_dwin_draw_rect(d, &r);
  EXPECT_EQ(Picture(d, 0, 0, 8, 6),
            "........\n"
            ".######.\n"
            ".#....#.\n"
            ".#....#.\n"
            ".######.\n"
            "........\n");
}

TEST_F(DrawTest, ThickPenOutlineGrowsInward) {
  Drawable d = White(10, 8, XVT_PAT_SOLID, XVT_PAT_HOLLOW);
  XvtCPen pen;
  // The whole pen is handed over, so its colour and pattern now come from the defaults of XvtCPen,
  // and the picture depends on these being solid black. The brush stays hollow.
  pen.width = 2;
  xvt_dwin_set_cpen(d, &pen);
  // The box is rows 1 to 6 and columns 1 to 8. Two pixels of pen on each side leave rows 3 and 4
  // open at columns 3 to 6, and nothing is drawn outside the box.
  XvtRect r = Rect(1, 1, 7, 9);
  xvt_dwin_draw_rect(d, &r);
  EXPECT_EQ(Picture(d, 0, 0, 10, 8),
            "..........\n"
            ".########.\n"
            ".########.\n"
            ".##....##.\n"
            ".##....##.\n"
            ".########.\n"
            ".########.\n"
            "..........\n");
}

TEST_F(DrawTest, PenAndBrushEachDrawTheirOwnPixels) {
  Drawable d = Make(Kind::Pixmap, 6, 5);
  xvt_dwin_clear(d, XVT_COLOR_WHITE);
  XvtDrawTools t = xvt_dwin_default_ctools();
  t.pen.color = 0x00FF0000;
  t.brush.color = 0x000000FF;
  xvt_dwin_set_draw_ctools(d, &t);
  // The rectangle covers the whole 6 by 5 pixmap, so (0,0) and (5,4) are opposite corners of the
  // outline and (2,2) lies inside. The fill must not paint over the red outline.
  XvtRect r = Rect(0, 0, 5, 6);
  xvt_dwin_draw_rect(d, &r);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 0, 0), 0xFF0000u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 5, 4), 0xFF0000u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 2, 2), 0x0000FFu);
}

TEST_F(DrawTest, EmptyAndInvertedRectanglesDrawNothing) {
  Drawable d = White(6, 6);
  // These have no height, no width, and bottom and right before top and left. Both tools are solid
  // black, so one stray pixel from either breaks the all-white check.
  for (XvtRect r : {Rect(2, 2, 2, 5), Rect(2, 2, 5, 2), Rect(4, 4, 1, 1)}) {
    xvt_dwin_draw_rect(d, &r);
    xvt_dwin_draw_oval(d, &r);
  }
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(xvt_dwin_get_pixel(d, x, y), 0xFFFFFFu) << x << "," << y;
}

// A line includes its start and leaves out its end, whichever way it runs. From column 1 to column
// 5 it covers columns 1 to 4; upward from row 4 to row 0 it covers rows 4 to 1. A line to its own
// start therefore draws nothing.
TEST_F(DrawTest, LinesOmitTheirEndPixel) {
  struct Case {
    XvtPoint from, to;
    const char* picture;
  };
  const Case cases[] = {
      {Pt(1, 1), Pt(1, 5), "......\n.####.\n......\n......\n......\n......\n"},
      {Pt(4, 4), Pt(0, 4), "......\n....#.\n....#.\n....#.\n....#.\n......\n"},
      {Pt(0, 0), Pt(4, 4), "#.....\n.#....\n..#...\n...#..\n......\n......\n"},
      {Pt(2, 2), Pt(2, 2), "......\n......\n......\n......\n......\n......\n"},
  };
  for (const Case& c : cases) {
    Drawable d = White(6, 6);
    xvt_dwin_draw_set_pos(d, c.from);
    xvt_dwin_draw_line(d, c.to);
    EXPECT_EQ(Picture(d, 0, 0, 6, 6), c.picture);
    // The position moves to the full end point although that pixel stays blank, so a line drawn
    // next starts there and fills it.
    XvtPoint now = xvt_dwin_get_pos(d);
    EXPECT_EQ(now.v, c.to.v);
    EXPECT_EQ(now.h, c.to.h);
  }
}

// Each segment starts on the pixel the one before left out, so the corners have no gaps. The last
// segment runs along row 4 from column 4 back to column 2, and its end, row 4 column 1, stays
// white.
TEST_F(DrawTest, PolylineJoinsSegmentsAndOmitsOnlyTheLastPoint) {
  Drawable d = White(6, 6);
  XvtPoint pts[] = {Pt(1, 1), Pt(1, 4), Pt(4, 4), Pt(4, 1)};
  xvt_dwin_draw_polyline(d, pts, 4);
  EXPECT_EQ(Picture(d, 0, 0, 6, 6),
            "......\n"
            ".####.\n"
            "....#.\n"
            "....#.\n"
            "..###.\n"
            "......\n");
}

TEST_F(DrawTest, PolygonFillsPixelCentresInsideAndOutlinesItsEdges) {
  Drawable d = White(8, 8, XVT_PAT_HOLLOW);
  // With corners at 1 and 5, pixel 4 has its centre at 4.5 and is filled, while pixel 5 has its
  // centre at 5.5 and is not. That gives rows and columns 1 to 4.
  XvtPoint square[] = {Pt(1, 1), Pt(1, 5), Pt(5, 5), Pt(5, 1)};
  xvt_dwin_draw_polygon(d, square, 4);
  // A polygon along pixel corners fills what the same rectangle fills.
  EXPECT_EQ(Picture(d, 0, 0, 8, 8),
            "........\n"
            ".####...\n"
            ".####...\n"
            ".####...\n"
            ".####...\n"
            "........\n"
            "........\n"
            "........\n");
  Drawable o = White(8, 8, XVT_PAT_SOLID, XVT_PAT_HOLLOW);
  // The outline closes on its first point, so no corner is left out: row 1 column 6 and row 6
  // column 1 are both drawn, although a fill of the same points would stop short of row 6 and
  // column 6.
  XvtPoint tri[] = {Pt(1, 1), Pt(1, 6), Pt(6, 1)};
  xvt_dwin_draw_polygon(o, tri, 3);
  EXPECT_EQ(Picture(o, 0, 0, 8, 8),
            "........\n"
            ".######.\n"
            ".#...#..\n"
            ".#..#...\n"
            ".#.#....\n"
            ".##.....\n"
            ".#......\n"
            "........\n");
}

TEST_F(DrawTest, OvalStaysInsideItsBoxAndIsSymmetric) {
  Drawable d = White(12, 10, XVT_PAT_HOLLOW);
  // The box holds columns 1 to 10 and rows 1 to 8, so column x mirrors to 11 - x and row y to 9 -
  // y: column 1 pairs with 10, and row 1 with 8.
  XvtRect r = Rect(1, 1, 9, 11);
  xvt_dwin_draw_oval(d, &r);
  int count = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool black = xvt_dwin_get_pixel(d, x, y) == 0;
      count += black;
      if (black) {
        EXPECT_TRUE(x >= 1 && x < 11 && y >= 1 && y < 9) << x << "," << y;
        EXPECT_EQ(xvt_dwin_get_pixel(d, 11 - x, y), 0u) << "mirror of " << x << "," << y;
        EXPECT_EQ(xvt_dwin_get_pixel(d, x, 9 - y), 0u) << "mirror of " << x << "," << y;
      }
    }
  EXPECT_TRUE(xvt_dwin_get_pixel(d, 6, 1) == 0 && xvt_dwin_get_pixel(d, 1, 5) == 0);  // touches the box
  EXPECT_NE(xvt_dwin_get_pixel(d, 1, 1), 0u);                                         // corners stay
  // The full box has 10 by 8, or 80, pixels, so a plain filled rectangle fails the upper bound,
  // and a bare ring falls short of the lower one.
  EXPECT_GT(count, 50);
  EXPECT_LT(count, 80);  // pi * 5 * 4 = 62.8
}

TEST_F(DrawTest, ArcDrawsOnlyTheCounterClockwiseSpanOfTheRing) {
  Drawable d = White(21, 21, XVT_PAT_SOLID, XVT_PAT_HOLLOW);
  // The box centres on pixel (10,10). Pt takes the row first, so the arc starts at the middle of
  // the right side and ends at the middle of the top. Swapping the two points would ask for the
  // other three quarters of the ring.
  XvtRect r = Rect(0, 0, 21, 21);
  // From the right (3 o'clock) counter-clockwise to the top (12 o'clock).
  xvt_dwin_draw_arc(d, &r, Pt(10, 20), Pt(0, 10));
  int inQuadrant = 0, outside = 0;
  // Each black pixel adds to one of two tallies. The wanted quarter includes the centre column and
  // centre row, where the arc begins and ends.
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      if (xvt_dwin_get_pixel(d, x, y) == 0) (x >= 10 && y <= 10 ? inQuadrant : outside)++;
  EXPECT_GT(inQuadrant, 10);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 10, 10), 0xFFFFFFu);  // only the ring, no fill
}

TEST_F(DrawTest, PenStylesDotAndDash) {
  Drawable d = White(20, 3);
  // Dots are one pixel on and one off; dashes are six on and two off, counted from the start of
  // the line. Over 20 pixels the dashes come out as 6, 6 and a last one cut to 4 by the end of the
  // line.
  XvtCPen pen;
  pen.style = XVT_PEN_DOT;
  xvt_dwin_set_cpen(d, &pen);
  xvt_dwin_draw_set_pos(d, Pt(0, 0));
  xvt_dwin_draw_line(d, Pt(0, 20));
  pen.style = XVT_PEN_DASH;
  xvt_dwin_set_cpen(d, &pen);
  xvt_dwin_draw_set_pos(d, Pt(2, 0));
  xvt_dwin_draw_line(d, Pt(2, 20));
  EXPECT_EQ(Picture(d, 0, 0, 20, 3),
            "#.#.#.#.#.#.#.#.#.#.\n"
            "....................\n"
            "######..######..####\n");
}

TEST_F(DrawTest, HollowPenAndBrushDrawNothing) {
  Drawable d = White(6, 6, XVT_PAT_HOLLOW, XVT_PAT_HOLLOW);
  // Both tools still have black as their colour, so it is the hollow pattern alone that has to
  // keep the fill, the outlines and the line from showing.
  XvtRect r = Rect(0, 0, 6, 6);
  xvt_dwin_draw_rect(d, &r);
  xvt_dwin_draw_oval(d, &r);
  xvt_dwin_draw_set_pos(d, Pt(0, 0));
  xvt_dwin_draw_line(d, Pt(5, 5));
  EXPECT_EQ(Picture(d, 0, 0, 6, 6), std::string(6, '.') + "\n" + std::string(6, '.') + "\n" +
                                        std::string(6, '.') + "\n" + std::string(6, '.') + "\n" +
                                        std::string(6, '.') + "\n" + std::string(6, '.') + "\n");
}

TEST_F(DrawTest, ClipLimitsEveryPrimitiveAndCanBeLifted) {
  Drawable d = White(10, 10, XVT_PAT_HOLLOW);
  XvtRect clip = Rect(2, 3, 5, 7);
  xvt_dwin_set_clip(d, &clip);
  XvtRect got;
  xvt_dwin_get_clip(d, &got);
  EXPECT_EQ(got.top, 2);
  EXPECT_EQ(got.left, 3);
  EXPECT_EQ(got.bottom, 5);
  EXPECT_EQ(got.right, 7);
  XvtRect all = Rect(0, 0, 10, 10);
  xvt_dwin_draw_rect(d, &all);
  xvt_dwin_set_draw_mode(d, XVT_DRAW_COPY);
  // A fill of the whole surface must blacken exactly rows 2 to 4 and columns 3 to 6. Comparing the
  // two truth values catches a pixel missing inside the clip as well as one drawn outside it.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(xvt_dwin_get_pixel(d, x, y) == 0, y >= 2 && y < 5 && x >= 3 && x < 7) << x << "," << y;
  // Clear fills only the clip; with the clip lifted, the whole surface.
  xvt_dwin_clear(d, 0x00123456);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 3, 2), 0x123456u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 0, 0), 0xFFFFFFu);
  // Null lifts the clip. With none set, xvt_dwin_get_clip reports the extent of the surface, here
  // 10 by 10, and not an empty rectangle.
  xvt_dwin_set_clip(d, nullptr);
  xvt_dwin_get_clip(d, &got);
  EXPECT_EQ(got.bottom, 10);
  EXPECT_EQ(got.right, 10);
  xvt_dwin_clear(d, 0x00654321);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 0, 0), 0x654321u);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 9, 9), 0x654321u);
}

TEST_F(DrawTest, ClipOfTheWholeSurfaceFollowsAGrowingWindow) {
  // A view saves the clip, sets its own and restores the saved one; when
  // nothing was clipped, the restored clip must not pin the old size.
  Drawable w = Make(Kind::Window, 20, 20);
  XvtRect saved;
  xvt_dwin_get_clip(w, &saved);
  xvt_dwin_set_clip(w, &saved);
  // The client area grows from 20 by 20 to 40 by 40. If the restored clip were kept as a fixed 20
  // by 20 rectangle, the clear would miss pixel (35,35).
  XvtRect bigger = Rect(10, 10, 50, 50);
  xvt_vobj_move(w, &bigger);
  xvt_dwin_clear(w, XVT_COLOR_BLACK);
  EXPECT_EQ(xvt_dwin_get_pixel(w, 35, 35), 0u);
}

TEST_F(DrawTest, TaggedColoursDecode) {
  struct Case {
    XvtColor word;
    uint32_t rgb;
  };
  // With a top byte of zero the word is plain RGB, so 0x00123456 passes through unchanged. In the
  // last entry the top byte is 7, and the word decodes to black although its low three bytes are
  // all ones.
  const Case cases[] = {{XVT_COLOR_BLACK, 0x000000}, {XVT_COLOR_GRAY, 0x808080},
                        {XVT_COLOR_LTGRAY, 0xC0C0C0}, {XVT_COLOR_WHITE, 0xFFFFFF},
                        {0x00123456, 0x123456},       {0x00FFFFFF, 0xFFFFFF},
                        {0x07FFFFFF, 0x000000}};
  Drawable d = Make(Kind::Pixmap, 2, 2);
  for (const Case& c : cases) {
    // The same word goes through the decoder and through a real clear, so the two paths have to
    // agree.
    EXPECT_EQ(xvt_color_get_rgb(c.word), c.rgb) << std::hex << c.word;
    xvt_dwin_clear(d, c.word);
    EXPECT_EQ(xvt_dwin_get_pixel(d, 1, 1), c.rgb) << std::hex << c.word;
  }
}

TEST_F(DrawTest, ToolsRoundTripAndDefaults) {
  Drawable d = Make(Kind::Pixmap, 4, 4);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(d, &t);
  EXPECT_EQ(t.mode, XVT_DRAW_COPY);
  EXPECT_EQ(t.pen.pattern, XVT_PAT_SOLID);
  // Colours are compared after decoding, so a default held as a tagged word or as plain RGB passes
  // alike.
  EXPECT_EQ(xvt_color_get_rgb(t.pen.color), 0u);
  EXPECT_EQ(xvt_color_get_rgb(t.brush.color), 0xFFFFFFu);
  EXPECT_FALSE(t.opaque_text);
  // This copy keeps the defaults while t is changed below; setting it again at the end must bring
  // back the mode and the pen width.
  XvtDrawTools saved = t;
  t.pen = XvtCPen{3, XVT_PAT_HOLLOW, XVT_PEN_DASH, XVT_COLOR_GRAY};
  t.brush = XvtCBrush{XVT_PAT_HOLLOW, 0x00ABCDEF};
  t.mode = XVT_DRAW_XOR;
  t.fore_color = 0x00010203;
  t.back_color = 0x00040506;
  t.opaque_text = true;
  xvt_dwin_set_draw_ctools(d, &t);
  XvtDrawTools back;
  xvt_dwin_get_draw_ctools(d, &back);
  EXPECT_EQ(back.pen.width, 3);
  EXPECT_EQ(back.pen.style, XVT_PEN_DASH);
  EXPECT_EQ(back.brush.color, 0x00ABCDEFu);
  EXPECT_EQ(back.mode, XVT_DRAW_XOR);
  EXPECT_EQ(back.fore_color, 0x00010203u);
  EXPECT_EQ(back.back_color, 0x00040506u);
  EXPECT_TRUE(back.opaque_text);
  // The single-colour setters change the same tools that xvt_dwin_get_draw_ctools returns, and the
  // colour word comes back as it was given, not decoded.
  xvt_dwin_set_fore_color(d, XVT_COLOR_WHITE);
  xvt_dwin_set_back_color(d, XVT_COLOR_BLACK);
  xvt_dwin_get_draw_ctools(d, &back);
  EXPECT_EQ(back.fore_color, XVT_COLOR_WHITE);
  EXPECT_EQ(back.back_color, XVT_COLOR_BLACK);
  xvt_dwin_set_draw_ctools(d, &saved);
  xvt_dwin_get_draw_ctools(d, &back);
  EXPECT_EQ(back.mode, XVT_DRAW_COPY);
  EXPECT_EQ(back.pen.width, saved.pen.width);
}

TEST_F(DrawTest, DeadOrNullHandlesAreIgnored) {
  XvtWindow gone;
  {
    Drawable d = Make(Kind::Pixmap, 4, 4);
    // This copies the handle and not the ownership, so the pixmap is destroyed at the closing
    // brace and the variable then holds a dead handle.
    gone = d.get();
  }
  XvtRect r = Rect(0, 0, 4, 4);
  // For both handles the drawing calls just have to return, while the two calls with a result must
  // give 0: no text width and no uncovered strips.
  for (XvtWindow w : {gone, NULL_WIN}) {
    xvt_dwin_draw_rect(w, &r);
    xvt_dwin_clear(w, XVT_COLOR_BLACK);
    xvt_dwin_draw_text(w, 0, 3, "x", 1);
    EXPECT_EQ(xvt_dwin_get_text_width(w, "abc", 3), 0);
    EXPECT_EQ(xvt_dwin_scroll_rect(w, &r, 1, 1), 0);
  }
}

// ---- exclusive-or ----------------------------------------------------------------

struct XorCase {
  const char* name;
  // Called twice on the same drawable, so it has to set its own tools, font and position and touch
  // the same pixels each time.
  std::function<void(XvtWindow)> draw;
  bool black = true;  // every tool black: touched pixels are inverted exactly
};

// The entries place their shapes for the 64 by 48 surface that XorTest makes. A new case whose
// colours are not all black must pass false as its last value, or the exact inversion check fails.
std::vector<XorCase> XorCases() {
  return {
      {"filled rect, no pen", [](XvtWindow w) {
         XvtDrawTools t = XorTools(XVT_PAT_HOLLOW);
         xvt_dwin_set_draw_ctools(w, &t);
         XvtRect r = Rect(3, 4, 30, 40);
         xvt_dwin_draw_rect(w, &r);
       }},
      {"rect with pen and brush", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         t.pen.width = 3;
         xvt_dwin_set_draw_ctools(w, &t);
         XvtRect r = Rect(5, 5, 25, 50);
         xvt_dwin_draw_rect(w, &r);
       }},
      {"outline rect (caret-thin)", [](XvtWindow w) {
         XvtDrawTools t = XorTools(XVT_PAT_SOLID, XVT_PAT_HOLLOW);
         xvt_dwin_set_draw_ctools(w, &t);
         // The box is one row high, so the top and bottom edges of the outline fall on the same 30
         // pixels. If each edge inverted them in turn, the two would cancel and the case would
         // miss its minimum of changed pixels.
         XvtRect r = Rect(10, 10, 11, 40);
         xvt_dwin_draw_rect(w, &r);
       }},
      {"oval", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         xvt_dwin_set_draw_ctools(w, &t);
         XvtRect r = Rect(2, 2, 40, 60);
         xvt_dwin_draw_oval(w, &r);
       }},
      {"arc", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         t.pen.width = 2;
         xvt_dwin_set_draw_ctools(w, &t);
         // The arc runs counter-clockwise from the left side to the right side, so it takes
         // roughly the lower half of the oval.
         XvtRect r = Rect(2, 2, 40, 60);
         xvt_dwin_draw_arc(w, &r, Pt(20, 0), Pt(20, 60));
       }},
      {"crossing polyline (drag outline)", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         xvt_dwin_set_draw_ctools(w, &t);
         // The two diagonals cross, and the last leg returns to the first point, so segments meet
         // on shared pixels. Each pixel that changes must still be an exact inverse.
         XvtPoint p[] = {Pt(2, 2), Pt(40, 60), Pt(40, 2), Pt(2, 60), Pt(2, 2)};
         xvt_dwin_draw_polyline(w, p, 5);
       }},
      {"polygon", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         xvt_dwin_set_draw_ctools(w, &t);
         XvtPoint p[] = {Pt(2, 30), Pt(45, 60), Pt(45, 2)};
         xvt_dwin_draw_polygon(w, p, 3);
       }},
      {"thick dashed line", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         t.pen.width = 3;
         // The dashes have to start afresh with each line. If the second pass went on where the
         // first one's pattern stopped, it would not undo it.
         t.pen.style = XVT_PEN_DASH;
         xvt_dwin_set_draw_ctools(w, &t);
         xvt_dwin_draw_set_pos(w, Pt(1, 1));
         xvt_dwin_draw_line(w, Pt(46, 63));
       }},
      {"text", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         xvt_dwin_set_draw_ctools(w, &t);
         SetFont(w, "Times New Roman", 18, XVT_FS_ITALIC);
         xvt_dwin_draw_text(w, 1, 30, "Wavy fjord", -1);
       }},
      {"opaque text", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         t.opaque_text = true;
         // This background is not black, so the pixels behind the letters change without being
         // inverted. The case therefore passes false, and only the change count and the undo are
         // checked.
         t.back_color = 0x00336699;
         xvt_dwin_set_draw_ctools(w, &t);
         SetFont(w, "Arial", 12, XVT_FS_BOLD);
         xvt_dwin_draw_text(w, 3, 20, "Opaque", -1);
       },
       false},
      {"coloured pen", [](XvtWindow w) {
         XvtDrawTools t = XorTools();
         // Neither tool is black, so touched pixels are not plain inverses; what must hold is that
         // the second drawing takes back the first.
         t.pen.color = 0x00FF8000;
         t.brush.color = 0x000080FF;
         xvt_dwin_set_draw_ctools(w, &t);
         XvtRect r = Rect(4, 4, 30, 30);
         xvt_dwin_draw_rect(w, &r);
       },
       false},
  };
}

// Runs its test once for each Kind listed in the instantiation below. It has its own set-up
// because it derives from TestWithParam, which supplies GetParam, and not from DrawTest.
class XorTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { xvt_test_app(); }
};

TEST_P(XorTest, DrawingTwiceRestoresEveryPixel) {
  constexpr int W = 64, H = 48;
  for (const XorCase& c : XorCases()) {
    SCOPED_TRACE(c.name);
    // A new drawable for each case keeps the tools, font and pixels of one case from reaching the
    // next.
    Drawable d = Make(GetParam(), W, H);
    ASSERT_NE(d.get(), NULL_WIN);
    PaintBackdrop(d, W, H);
    const Pixels before = Snapshot(d, W, H);
    c.draw(d);
    const Pixels once = Snapshot(d, W, H);
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (once[i] == before[i]) continue;
      ++changed;
      // Black tools invert exactly what lies beneath.
      if (c.black) {
        // Inversion flips all 24 colour bits: 0x123456 becomes 0xEDCBA9.
        EXPECT_EQ(once[i], before[i] ^ 0xFFFFFFu) << "pixel " << i;
      }
    }
    // A case that draws nothing would pass the undo check below, so some pixels have to change
    // first.
    EXPECT_GT(changed, 10);
    // Exclusive-or with the same value twice gives back the first value, so every pixel must match
    // the backdrop again, not just the ones counted above.
    c.draw(d);
    EXPECT_EQ(Snapshot(d, W, H), before);
  }
}

// The last argument names each run by its drawable. A further Kind needs its own branch there: it
// would otherwise also be called "Pixmap", and GoogleTest requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Drawables, XorTest, ::testing::Values(Kind::Window, Kind::Pixmap),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                           return i.param == Kind::Window ? "Window" : "Pixmap";
                         });

TEST_F(DrawTest, XorWithWhiteLeavesPixelsAndClearIgnoresTheMode) {
  Drawable d = Make(Kind::Pixmap, 8, 8);
  PaintBackdrop(d, 8, 8);
  const Pixels before = Snapshot(d, 8, 8);
  XvtDrawTools t = XorTools();
  // White is the neutral colour in this mode, where black inverts: a solid white pen and brush
  // over the whole surface must leave each pixel as it was.
  t.pen.color = t.brush.color = XVT_COLOR_WHITE;
  xvt_dwin_set_draw_ctools(d, &t);
  XvtRect r = Rect(0, 0, 8, 8);
  xvt_dwin_draw_rect(d, &r);
  EXPECT_EQ(Snapshot(d, 8, 8), before);
  // The mode is still exclusive-or here. A clear that obeyed it would be undone by the second
  // identical one, so finding the colour afterwards shows that clear overwrites.
  xvt_dwin_clear(d, 0x00102030);
  xvt_dwin_clear(d, 0x00102030);
  EXPECT_EQ(xvt_dwin_get_pixel(d, 4, 4), 0x102030u);
}

}  // namespace
