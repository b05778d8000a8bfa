// Table drawing, pixel by pixel, on a white page (bevel colours light
// 0xCCCCCC, dark 0x666666) with the test font.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"
#include "view/draw.h"
#include "view/table.h"

namespace {

// Checks how tables are painted by reading back single pixels. Most tests pass a snippet of HTML
// to Draw, which lays it out, repaints the window, captures its image and works out the table's
// outer box; At then reads pixels at offsets from that box or from the row and column metrics. The
// last test instead paints one page in a tall window and compares it with a second, short view
// scrolled through the same page.
constexpr uint32_t kLight = 0xCCCCCC, kDark = 0x666666, kWhite = 0xFFFFFF;

class TableDrawTest : public LayoutTest {
 protected:
  // The image is a snapshot taken inside Draw, so a later repaint needs a fresh capture. L, T, R
  // and B are inclusive: the frame's last pixels lie at R and B.
  struct Drawn {
    View* v;
    vpara* table;
    TableMetrics* m;
    XvtTestImage img;
    int64_t L, T, R, B;  // the outer box
  };
  Drawn Draw(const std::string& body) {
    Drawn d{};
    d.v = Layout("<body bgcolor=#ffffff text=#000000>" + body, 400, 200);
    // Only top-level paragraphs are walked, and the walk stops at the first table.
    for (vpara* vp = d.v->vparaRoot; vp && !d.table; vp = vp->next)
      if (vp->para && vp->para->code == TAG_TABLE) d.table = vp;
    EXPECT_NE(d.table, nullptr);
    d.m = d.table->Table();
    ViewRedrawAll(d.v);
    EXPECT_TRUE(xvt_test_window_image(d.v->screenWindow, &d.img));
    const TableMetrics* m = d.m;
    // Distance from the outermost cells' content to the table's outer edge. With border 3, spacing
    // 2 and padding 1 it is 7, so L lies 7 px left of the first column's content. R and B subtract
    // 1 to name the last pixel inside the box.
    const int64_t o = m->cellPadding + m->cellSpacing + m->border + 1;
    const int lc = m->columns - 1, lr = m->rows - 1;
    d.L = m->x + m->columnX[0] - o;
    d.T = m->rowY[0] - o;
    d.R = m->x + m->columnX[lc] + m->columnWidth[lc] + o - 1;
    d.B = m->rowY[lr] + m->rowHeight[lr] + o - 1;
    return d;
  }
  // Masks off the top byte, so results compare directly with 24-bit RGB constants.
  static uint32_t At(const Drawn& d, int64_t x, int64_t y) {
    return d.img.at(static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFFu;
  }
};

TEST_F(TableDrawTest, ThickBorderIsARaisedFrameWithMitresAndSunkenCells) {
  Drawn d = Draw("<table border=3 cellspacing=2 cellpadding=1><tr><td>a</table>");
  // The middle of each side is sampled because the corners hold the mitres.
  const int64_t midY = (d.T + d.B) / 2, midX = (d.L + d.R) / 2;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(At(d, d.L + i, midY), kLight) << i;
    EXPECT_EQ(At(d, midX, d.T + i), kLight) << i;
    EXPECT_EQ(At(d, d.R - i, midY), kDark) << i;
    EXPECT_EQ(At(d, midX, d.B - i), kDark) << i;
  }
  EXPECT_EQ(At(d, d.L + 3, midY), kWhite);
  // 0x99 is halfway between the bevel's 0xCC and 0x66.
  EXPECT_EQ(At(d, d.L + 1, d.T + 1), 0x999999u);  // mitre at the top left
  EXPECT_EQ(At(d, d.R - 1, d.B - 1), kLight);     // and at the bottom right
  // The cell's box, e = padding + 1 outside its content: dark top and left, light bottom and right.
  vpara* cell = TableSlot(d.m, 0, 0);
  const int64_t left = d.m->x + d.m->columnX[0] - 2, top = cell->y - 2;
  const int64_t right = d.m->x + d.m->columnX[0] + d.m->columnWidth[0] + 1;
  const int64_t bottom = d.m->rowY[0] + d.m->rowHeight[0] + 1;
  EXPECT_EQ(At(d, left, top + 5), kDark);
  EXPECT_EQ(At(d, left + 5, top), kDark);
  EXPECT_EQ(At(d, right, top + 5), kLight);
  EXPECT_EQ(At(d, left + 5, bottom), kLight);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(TableDrawTest, BorderColourReplacesBothBevelsAndDropsTheMitres) {
  Drawn d = Draw("<table border=3 bordercolor=#ff0000><tr><td>a</table>");
  const int64_t midY = (d.T + d.B) / 2;
  EXPECT_EQ(At(d, d.L, midY), 0xFF0000u);
  EXPECT_EQ(At(d, d.R, midY), 0xFF0000u);
  // With two bevel colours this pixel belongs to the mitre; here it must match the sides.
  EXPECT_EQ(At(d, d.L + 1, d.T + 1), 0xFF0000u);
}

TEST_F(TableDrawTest, NoBorderDrawsNoLines) {
  Drawn d = Draw("<table><tr><td>a<td>b<tr><td>c</table>");
  std::set<uint32_t> colours;
  for (int64_t y = d.T; y <= d.B; y++)
    for (int64_t x = d.L; x <= d.R; x++) colours.insert(At(d, x, y));
  // Exact equality also proves that the black text was painted, not just that no bevel colour
  // appears.
  EXPECT_EQ(colours, (std::set<uint32_t>{kWhite, 0x000000}));
}

TEST_F(TableDrawTest, FrameAboveIsOneShortenedTopLine) {
  // k = spacing + border - 1 = 2; a line ends before its last point.
  Drawn d = Draw("<table frame=above><tr><td>a</table>");
  EXPECT_EQ(At(d, d.L + 2, d.T), kLight);
  // The end point R - 2 is left out, which makes R - 3 the last lit pixel.
  EXPECT_EQ(At(d, d.R - 3, d.T), kLight);
  EXPECT_EQ(At(d, d.R - 2, d.T), kWhite);
  EXPECT_EQ(At(d, d.L + 1, d.T), kWhite);
  EXPECT_EQ(At(d, d.L, (d.T + d.B) / 2), kWhite);
  EXPECT_EQ(At(d, (d.L + d.R) / 2, d.B), kWhite);
}

TEST_F(TableDrawTest, BackgroundsOfTableCellsRowsAndEmptySlots) {
  Drawn d = Draw(
      "<table bgcolor=#e0e0ff cellpadding=2><tr><td bgcolor=#ff0000>a<td>b<td>c"
      "<tr bgcolor=#00ff00><td>d</table>");
  const TableMetrics* m = d.m;
  auto inside = [&](int r, int c) {
    // Uses row and column metrics rather than a cell, so it also works for slots without one.
    return At(d, m->x + m->columnX[c] - 1, m->rowY[r] + 1);  // in the cell's padding
  };
  // Cell boxes start padding + 1 = 3 px outside their content, which is L + 3 here, so this pixel
  // lies in the spacing.
  EXPECT_EQ(At(d, d.L + 1, d.T + 1), 0xE0E0FFu);  // the table's own
  EXPECT_EQ(inside(0, 0), 0xFF0000u);
  EXPECT_EQ(inside(0, 1), 0xE0E0FFu);
  EXPECT_EQ(inside(1, 0), 0x00FF00u);  // the row's colour on its cell
  EXPECT_EQ(inside(1, 2), 0x00FF00u);  // and on its empty slots
}

TEST_F(TableDrawTest, ShownStructureDrawsDottedBordersOnEveryTable) {
  Drawn plain = Draw("<table><tr><td>a</table>");
  const uint32_t before = At(plain, plain.L, (plain.T + plain.B) / 2);
  // Set after layout and followed only by a repaint, so the box measured by Draw still applies.
  plain.v->viewFlags |= kViewFlagStructure;
  ViewRedrawAll(plain.v);
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(plain.v->screenWindow, &img));
  int light = 0, gaps = 0;
  for (int64_t y = plain.T; y <= plain.B; y++) {
    const uint32_t px = img.at(static_cast<int>(plain.L), static_cast<int>(y)) & 0xFFFFFFu;
    light += px == kLight;
    gaps += px == kWhite;
  }
  EXPECT_EQ(before, kWhite);
  EXPECT_GT(light, 0);
  EXPECT_GT(gaps, 0);  // dotted
}

// A long bordered table drawn one small window at a time, from anywhere in
// it (bands that start inside a tall row, inside cells spanning rows, on
// empty slots, some in rows with a colour of their own), gives exactly the
// pixels of the whole table drawn at once.
TEST_F(TableDrawTest, ABandAnywhereInALongTableEqualsTheWholeTableDrawn) {
  auto table = [](const std::string& attrs) {
    std::string s = "<body bgcolor=#ffffff text=#000000><p>Above</p><table " + attrs + ">";
    for (int r = 0; r < 90; r++) {
      s += std::string(r % 5 == 1 ? "<tr bgcolor=#f0f0ff>" : "<tr>") + "<td>row " + std::to_string(r);
      // The span also fills column 1 of the next two rows, so only rows with r % 7 above 2 add
      // their own cell there.
      if (r % 7 == 0) s += "<td rowspan=3 bgcolor=#e0ffe0>spans three rows";
      else if (r % 7 > 2) s += "<td>b";
      if (r % 11 == 0) s += "<td bordercolor=#ff0000>tall<br>cell<br>here";
      else if (r % 4 == 0) s += "<td>c";
    }
    return s + "</table><p>Below</p>";
  };
  constexpr int kWidth = 400, kBand = 150, kWhole = 3600;
  for (const char* attrs : {"border=2 cellpadding=3 cellspacing=2", "border=1 rules=rows", "border=3 rules=all frame=box",
                            "border=1 cellpadding=0 cellspacing=0"}) {
    SCOPED_TRACE(attrs);
    View* whole = Layout(table(attrs), kWidth, kWhole);
    ViewRedrawAll(whole);
    XvtTestImage all;
    ASSERT_TRUE(xvt_test_window_image(whole->screenWindow, &all));
    ASSERT_LT(whole->layoutHeight, kWhole) << "the table does not fit the tall window";
    View* band = SecondView(whole, kWidth, kBand);
    // Equal heights are needed before pixels at the same page position can be compared.
    ASSERT_EQ(band->layoutHeight, whole->layoutHeight);
    // Steps of 37 overlap the 150 px bands and vary where each one cuts the rows; the bound keeps
    // every band inside the page.
    for (int32_t y = 0; y + kBand <= whole->layoutHeight; y += 37) {
      band->scrollY = y;
      ViewRedrawAll(band);
      XvtTestImage part;
      ASSERT_TRUE(xvt_test_window_image(band->screenWindow, &part));
      int differ = 0, firstX = -1, firstY = -1;
      // Band row yy is page row y + yy. The counter rises only on a mismatch, and the first one's
      // position is kept for the message.
      for (int yy = 0; yy < kBand; yy++)
        for (int x = 0; x < kWidth; x++)
          if ((part.at(x, yy) & 0xFFFFFFu) != (all.at(x, y + yy) & 0xFFFFFFu) && differ++ == 0) firstX = x, firstY = yy;
      EXPECT_EQ(differ, 0) << "scrolled to " << y << ", first at " << firstX << "," << firstY;
    }
    CloseSecondView(band);
  }
}

}  // namespace
