// Table layout with the test font (12 pt: 8 px a byte, 4 px a blank, lines
// 15 px: ascent 10, descent and leading 5), pages 600 px wide (margins 18,
// so 563 px are available). Figures are worked out by hand in the comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_test_util.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/table.h"

namespace {

class TableLayoutTest : public LayoutTest {
 protected:
  static void Tables(vpara* vp, std::vector<vpara*>& out) {
    for (; vp; vp = vp->next) {
      if (vp->para && vp->para->code == TAG_TABLE) out.push_back(vp);
      Tables(vp->firstChild, out);
    }
  }
  // The tables of the page in document order.
  static std::vector<vpara*> TablesOf(View* v) {
    std::vector<vpara*> out;
    Tables(v->vparaRoot, out);
    return out;
  }
  static std::vector<int> Widths(const TableMetrics* m) {
    return std::vector<int>(m->columnWidth.begin(), m->columnWidth.begin() + m->columns);
  }
  static std::vector<int> Xs(const TableMetrics* m) {
    return std::vector<int>(m->columnX.begin(), m->columnX.begin() + m->columns);
  }
};

struct WidthCase {
  const char* name;
  const char* html;
  int pageWidth;
  std::vector<int> widths;
  int width;
};

// Defaults: BORDER 1 (no flag), CELLSPACING 2, CELLPADDING 1; a column costs
// p = 2 + 2 + 2 = 6 and the table 6n + 2 + 2 around its columns.
const WidthCase kWidthCases[] = {
    // Widest widths fit: each column its maximum + 1 (8 + 1, 16 + 1).
    {"Auto", "<table><tr><td>a<td>bb</table>", 600, {9, 17}, 26 + 16},
    // WIDTH=50 raises the column to 50; p = 3 + 4 + 2 = 9, overhead 9*2 + 3 + 2.
    {"FixedCell", "<table border=1 cellpadding=2 cellspacing=3><tr><td width=50>a<td>bb</table>", 600, {51, 17},
     68 + 23},
    // 50% of 563 = 281; the maximums grow by (281 - 32) / 2 = 124 to 132; E = 249,
    // D = 248: each 8 + 249 * 124 / 248 = 132.
    {"PercentTable", "<table width=50%><tr><td>a<td>b</table>", 600, {132, 132}, 264 + 16},
    // 200 px page: 163 available. Cell 1: min 32 (a word), max 16*8 + 3*4 = 140.
    // S = 40 + 16, T = 148 + 16 >= 163 - 2: E = 107, D = 108.
    {"Squeezed", "<table><tr><td>aaaa bbbb cccc dddd<td>x</table>", 200, {32 + 107 * 108 / 108, 8}, 147 + 16},
    // Narrowest layout wider than the window: minimum + 1 each, past the margin.
    {"TooNarrow", "<table><tr><td>aaaaaaaaaaaaaaaaaaaa<td>bbbbbbbbbbbbbbbbbbbb</table>", 200, {161, 161}, 322 + 16},
    // COLSPAN=2 needs 80 over 8 + 8 + 6: each grows by (58 * 8 + 15) / 16 = 29.
    {"Colspan", "<table><tr><td colspan=2>aaaaaaaaaa<tr><td>a<td>b</table>", 600, {38, 38}, 76 + 16},
    // WIDTH=50% on a single column: e = (50 * 72 - 8 * 100) / 50 = 56, so the
    // column's maximum is 64 = half of the new 128.
    {"PercentCell", "<table><tr><td width=50%>a<td>bbbbbbbb</table>", 600, {65, 65}, 130 + 16},
    // 3* counts as 3%: e = (3 * 72 - 800) / 97 < 0, raised back to the minimum.
    {"RelativeCell", "<table><tr><td width=3*>a<td>bbbbbbbb</table>", 600, {9, 65}, 74 + 16},
    // COL widths of 100 and 30 pixels: the column gets the larger of its
    // COL width and its minimum, + 1.
    {"ColWidths", "<table><colgroup><col width=100><col width=30></colgroup><tr><td>a<td>bbbbbbbb</table>", 600,
     {101, 65}, 166 + 16},
    // All columns relative: 563 - 16 shared 1:3.
    {"AllRelative", "<table><colgroup><col width=1*><col width=3*></colgroup><tr><td>a<td>b</table>", 600,
     {136, 410}, 546 + 16},
};

class TableWidths : public TableLayoutTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(TableWidths, ColumnWidths) {
  const WidthCase& c = GetParam();
  View* v = Layout(c.html, c.pageWidth);
  std::vector<vpara*> t = TablesOf(v);
  ASSERT_EQ(t.size(), 1u);
  const TableMetrics* m = t[0]->Table();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Widths(m), c.widths);
  EXPECT_EQ(m->width, c.width);
  EXPECT_EQ(m->x, 18);
  EXPECT_GE(v->contentWidth, m->x + m->width);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableWidths, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// BORDER=3 CELLSPACING=4 CELLPADDING=5: columns at 3 + 4 + 1 + 5 = 13 and
// 13 + 9 + 5 + 1 + 4 + 1 + 5 = 38; rows 3 + 10 below the table's top, each
// row 15 + 5 + 1 + 4 + 1 + 5 apart; height 3 + 2 * (10 + 15 + 6) + 4 + 3.
TEST_F(TableLayoutTest, BorderSpacingAndPaddingGeometry) {
  View* v = Layout("<p>x<table border=3 cellspacing=4 cellpadding=5><tr><td>a<td>b<tr><td>c<td>d</table>");
  vpara* t = TablesOf(v)[0];
  const TableMetrics* m = t->Table();
  EXPECT_EQ(Xs(m), (std::vector<int>{13, 38}));
  EXPECT_EQ(m->overhead, 2 * (4 + 10 + 2) + 4 + 6);
  EXPECT_EQ(m->width, 18 + m->overhead);
  const int top = t->y + t->spaceBefore;
  EXPECT_EQ(m->rowY[0], top + 3 + 4 + 1 + 5);
  EXPECT_EQ(m->rowY[1], m->rowY[0] + 15 + 5 + 1 + 4 + 1 + 5);
  EXPECT_EQ(m->rowHeight[0], 15);
  EXPECT_EQ(t->height, t->spaceBefore + 3 + 2 * (10 + 15 + 6) + 4 + 3);
  EXPECT_EQ(m->frameRules & (kFrameSides | kRulesRows | kRulesColumns), kFrameSides | kRulesRows | kRulesColumns);
  // Cells sit at their columns' x and their rows' y.
  vpara* d = TableSlot(m, 1, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->y, m->rowY[1]);
  vpara* leaf = d->firstChild ? d->firstChild : d;
  EXPECT_EQ(leaf->lineLeft[0], m->x + 38);
}

struct AttrCase {
  const char* attrs;
  int frameRules;
  bool border;
};

TEST_F(TableLayoutTest, FrameAndRulesAttributes) {
  const AttrCase cases[] = {
      {"", 0, false},
      {"border", kFrameSides | kRulesRows | kRulesColumns, true},
      {"border=0", 0, true},
      {"frame=void rules=none", 0, false},
      {"frame=above", kFrameTop, true},
      {"frame=hsides rules=rows", kFrameTop | kFrameBottom | kRulesRows, true},
      {"border=2 frame=lhs rules=groups", kFrameLeft | kRulesGroups, true},
      {"frame=VSIDES rules=cols", kFrameLeft | kFrameRight | kRulesColumns, true},
  };
  for (const AttrCase& c : cases) {
    View* v = Layout(std::string("<table ") + c.attrs + "><tr><td>a</table>");
    const TableMetrics* m = TablesOf(v)[0]->Table();
    EXPECT_EQ(m->frameRules & (kFrameSides | kRulesAll), c.frameRules) << c.attrs;
    EXPECT_EQ((m->flags & kTableHasBorder) != 0, c.border) << c.attrs;
  }
}

TEST_F(TableLayoutTest, SpansMakeTheGrid) {
  // A: rows 0-1 of column 0; B: row 0, columns 1-2; C finds (1, 0) taken and
  // moves to (1, 1); D at (1, 2); E: ROWSPAN past the last row is cut.
  View* v = Layout(
      "<table><tr><td rowspan=2>A<td colspan=2>B<tr><td>C<td>D<td rowspan=9>E</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  ASSERT_EQ(m->rows, 2);
  ASSERT_EQ(m->columns, 4);
  auto name = [&](int r, int c) -> char {
    vpara* cell = TableSlot(m, r, c);
    if (!cell) return '.';
    vpara* leaf = cell->firstChild ? cell->firstChild : cell;
    return leaf->para->text[0];
  };
  std::string grid;
  for (int r = 0; r < 2; r++) {
    for (int c = 0; c < 4; c++) grid += name(r, c);
    grid += '\n';
  }
  EXPECT_EQ(grid, "ABB.\nACDE\n");
  // The rowspan cell's height covers both rows.
  vpara* a = TableSlot(m, 0, 0);
  EXPECT_EQ(TableCellSpanHeight(m, a), m->rowY[1] + m->rowHeight[1] - m->rowY[0]);
  EXPECT_EQ(TableCellSpanWidth(m, TableSlot(m, 0, 1)), m->columnX[2] + m->columnWidth[2] - m->columnX[1]);
}

TEST_F(TableLayoutTest, BadSpansAndCountsAreClamped) {
  View* v = Layout(
      "<table cols=3><tr><td rowspan=0 colspan=-2>a<td colspan=x>b</table>"
      "<table cols=99999999><tr><td colspan=100000 rowspan=65535>c</table>");
  std::vector<vpara*> t = TablesOf(v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->Table()->columns, 3);
  EXPECT_EQ(t[0]->Table()->rows, 1);
  EXPECT_NE(TableSlot(t[0]->Table(), 0, 1), TableSlot(t[0]->Table(), 0, 0));
  EXPECT_EQ(TableSlot(t[0]->Table(), 0, 2), nullptr);
  EXPECT_EQ(t[1]->Table()->columns, kTableMaxColumns);
  EXPECT_EQ(t[1]->Table()->rows, 1);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(TableLayoutTest, VerticalAlignment) {
  // Row height 45 (three lines); a 15 px cell has 30 px free.
  View* v = Layout(
      "<table><tr><td>a<br>b<br>c<td valign=top>t<td>m<td valign=bottom>b<td valign=middle>x</table>"
      "<table valign=bottom><tr valign=top><td>a<br>b<td>t<td valign=middle>m</table>");
  std::vector<vpara*> t = TablesOf(v);
  const TableMetrics* m = t[0]->Table();
  EXPECT_EQ(m->rowHeight[0], 45);
  const int offsets[] = {0, 0, 15, 30, 15};
  for (int c = 0; c < 5; c++) {
    vpara* cell = TableSlot(m, 0, c);
    EXPECT_EQ(cell->valignOffset, offsets[c]) << c;
    vpara* leaf = cell->firstChild ? cell->firstChild : cell;
    EXPECT_EQ(leaf->y, m->rowY[0] + offsets[c]) << c;
  }
  // The row's VALIGN wins over the table's, the cell's over the row's.
  const TableMetrics* m2 = t[1]->Table();
  EXPECT_EQ(TableSlot(m2, 0, 1)->valignOffset, 0);
  EXPECT_EQ(TableSlot(m2, 0, 2)->valignOffset, 7);
}

TEST_F(TableLayoutTest, EveryRowIsAtLeast14High) {
  View* v = Layout("<table><tr><td><tr><td>a</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  EXPECT_GE(m->rowHeight[0], 14);
  EXPECT_EQ(m->rowHeight[1], 15);
}

TEST_F(TableLayoutTest, CaptionsAboveAndBelow) {
  View* v = Layout(
      "<p>x<table><caption>cap</caption><tr><td>a</table>"
      "<table><caption align=bottom>cap</caption><tr><td>a</table>");
  std::vector<vpara*> t = TablesOf(v);
  ASSERT_EQ(t.size(), 2u);
  const TableMetrics* above = t[0]->Table();
  ASSERT_NE(above->caption, nullptr);
  const int top = t[0]->y + t[0]->spaceBefore;
  EXPECT_EQ(above->caption->y, top);
  EXPECT_EQ(above->rowY[0], top + 15 + 1 + 2 + 1 + 1);
  // The caption is centred over the table and no narrower than its text.
  EXPECT_EQ(above->caption->align, 1);
  EXPECT_GE(above->width, 24);
  const TableMetrics* below = t[1]->Table();
  EXPECT_TRUE(below->flags & kTableCaptionBelow);
  EXPECT_EQ(below->caption->y, below->rowY[0] + 15 + 1 + 1 + 2 + 1);
  EXPECT_EQ(t[1]->height, t[1]->spaceBefore + 25 + 15);
}

// A caption written inside a block of a cell is laid out as the table's
// caption, with no internal error (the re-layout fuzzer found a page whose
// caption inside a CENTER of a cell was taken for a cell outside a table).
TEST_F(TableLayoutTest, CaptionInABlockOfACellIsTheTablesCaption) {
  for (const char* block : {"CENTER", "DIV", "UL", "FORM"}) {
    SCOPED_TRACE(block);
    View* v = Layout(std::string("<table border=1><tr><td>a<") + block + "><caption>cap</caption>b</" + block +
                     "></table>");
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
    std::vector<vpara*> t = TablesOf(v);
    ASSERT_EQ(t.size(), 1u);
    ASSERT_NE(t[0]->Table()->caption, nullptr);
    EXPECT_EQ(t[0]->Table()->caption->para->code, TAG_CAPTION);
    xvt_test_reset_boxes();
  }
}

TEST_F(TableLayoutTest, NestedTablesMeasureThenPlace) {
  // One column costs 6 + 2 + 2: the inner table's widest width is 24 + 10,
  // the outer column's maximum; the outer column gets 35, in which the inner
  // column gets 24 + (35 - 34).
  View* v = Layout("<table><tr><td><table><tr><td>abc</table><td>z</table>");
  std::vector<vpara*> t = TablesOf(v);
  ASSERT_EQ(t.size(), 2u);
  const TableMetrics* outer = t[0]->Table();
  const TableMetrics* inner = t[1]->Table();
  EXPECT_EQ(Widths(outer), (std::vector<int>{35, 9}));
  EXPECT_EQ(Widths(inner), (std::vector<int>{25}));
  EXPECT_EQ(inner->width, 35);
  EXPECT_EQ(inner->x, outer->x + outer->columnX[0]);
  EXPECT_EQ(t[1]->y, outer->rowY[0]);
  EXPECT_EQ(outer->rowHeight[0], t[1]->height);
  EXPECT_FALSE(v->layoutFlags & (kLayoutMeasuringTables | kLayoutPlacingTables | kLayoutIncrementalTables));
}

TEST_F(TableLayoutTest, AlignPlacesTheTable) {
  // Width 26 + 16 = 42 in 563: centred at 18 + (563 - 42) / 2, right at 581 - 42.
  struct {
    const char* html;
    int x;
  } cases[] = {
      {"<table align=center><tr><td>a<td>bb</table>", 18 + (563 - 42) / 2},
      {"<table align=right><tr><td>a<td>bb</table>", 581 - 42},
      {"<center><table><tr><td>a<td>bb</table></center>", 18 + (563 - 42) / 2},
      {"<table align=left><tr><td>a<td>bb</table>", 18},
  };
  for (const auto& c : cases) {
    View* v = Layout(c.html);
    EXPECT_EQ(TablesOf(v)[0]->Table()->x, c.x) << c.html;
  }
}

TEST_F(TableLayoutTest, FloatsInCellsWidenAndDeepenThem) {
  View* v = Layout("<table><tr><td><img align=left width=60 height=80>ab<td>c</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  vpara* cell = TableSlot(m, 0, 0);
  ASSERT_NE(cell->rare().leftFloats, nullptr);
  const InlineObject* f = cell->rare().leftFloats;
  EXPECT_GE(cell->minWidth, f->width);
  // The row reaches the float's bottom; the float stands at the column's left.
  EXPECT_GE(m->rowY[0] + m->rowHeight[0], f->y + f->height);
  EXPECT_EQ(f->x, m->x + m->columnX[0]);
  EXPECT_GE(f->y, m->rowY[0]);
  // Text beside the float starts right of it.
  vpara* leaf = cell->firstChild ? cell->firstChild : cell;
  EXPECT_GE(leaf->lineLeft[0], f->x + f->width);
}

TEST_F(TableLayoutTest, ColumnAlignAndBackgroundFromColumnSpecifications) {
  View* v = Layout(
      "<table><colgroup align=right bgcolor=#00ff00><col><col align=center bgcolor=#0000ff></colgroup>"
      "<tr><td>a<td>b<td>c</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  ASSERT_EQ(m->specCount, 2);
  EXPECT_EQ(TableSlot(m, 0, 0)->align, 2);
  EXPECT_EQ(TableSlot(m, 0, 0)->rare().background, 0x00FF00);
  EXPECT_EQ(TableSlot(m, 0, 1)->align, 1);
  EXPECT_EQ(TableSlot(m, 0, 1)->rare().background, 0x0000FF);
  EXPECT_EQ(TableSlot(m, 0, 2)->rare().background, -1);
}

TEST(TableParse, LengthsAlignsAndVAligns) {
  View view;
  view.dpiX = 96;
  struct {
    const char* text;
    int base;
    int px;
  } lengths[] = {
      {"12", 500, 12},   {"72pt", 0, 96},     {"1pi", 0, 8},     {"1in", 0, 96},   {"1cm", 0, 38},
      {"10mm", 0, 38},   {"50%", 300, 150},   {"50%", -100, -50}, {"50%", 0, 0},    {"3*", 0, -3},
      {"1.5in", 0, 144}, {"12.3456789pt", 0, 16}, {"junk", 0, 0},  {"40PX", 0, 40},
  };
  for (const auto& c : lengths) EXPECT_EQ(TableParseLength(&view, c.text, c.base), c.px) << c.text;
  EXPECT_EQ(TableParseAlign("CENTER", 7), 1);
  EXPECT_EQ(TableParseAlign("char", 7), 2);
  EXPECT_EQ(TableParseAlign("justify", 7), 3);
  EXPECT_EQ(TableParseAlign("middle", 7), 7);
  EXPECT_EQ(ParseVAlign("BASELINE"), VAlign::Baseline);
  EXPECT_EQ(ParseVAlign("centre"), VAlign::None);
}

TEST_F(TableLayoutTest, HugeAndDeepTablesStayBounded) {
  // 80 tables nest 400 paragraph levels deep, the parser's limit.
  std::string deep;
  for (int i = 0; i < 80; i++) deep += "<table><tr><td>";
  deep += "x";
  std::string wide = "<table><tr>";
  for (int i = 0; i < 10000; i++) wide += "<td>a";
  wide += "</table>";
  std::string tall = "<table>";
  for (int i = 0; i < 20000; i++) tall += "<tr><td>r";
  tall += "</table>";
  for (const std::string& html : {deep, wide, tall}) {
    View* v = Layout(html);
    std::vector<vpara*> t = TablesOf(v);
    ASSERT_FALSE(t.empty());
    for (vpara* tv : t) {
      if (!tv->Table()) continue;
      EXPECT_GE(tv->height, 0);
      EXPECT_LE(static_cast<int64_t>(tv->Table()->rows) * tv->Table()->columns,
                std::max<int64_t>(kTableMinGridSlots, 8 * 20001));
    }
    EXPECT_GE(v->layoutHeight, 0);
  }
}

}  // namespace

namespace {

TEST_F(TableLayoutTest, BaselineAlignmentLinesUpFirstLines) {
  // The big heading's first baseline is lower than the small text's: the
  // small cell moves down by the difference.
  View* v = Layout("<table valign=baseline><tr><td><h1>Big</h1><td>small</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  vpara* big = TableSlot(m, 0, 0);
  vpara* small = TableSlot(m, 0, 1);
  auto baseline = [](vpara* cell) {
    vpara* d = cell;
    while (d->firstChild) d = d->firstChild;
    return d->y + d->lineY[0] + d->lineAscent[0];
  };
  EXPECT_EQ(baseline(big), baseline(small));
  EXPECT_EQ(big->valignOffset, 0);
  EXPECT_GT(small->valignOffset, 0);
}

TEST_F(TableLayoutTest, CellMarginsFollowTheGridsSpans) {
  // B's COLSPAN=3 is cut where C's rows above hold the slot: its text stays
  // inside its own columns.
  View* v = Layout("<table><tr><td>a<td>b<td rowspan=2>C<tr><td colspan=3>B</table>");
  const TableMetrics* m = TablesOf(v)[0]->Table();
  vpara* b = TableSlot(m, 1, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(TableSlot(m, 1, 2), TableSlot(m, 0, 2));
  int right = 0;
  ViewCellMargins(v, b->firstChild ? b->firstChild : b, &right);
  EXPECT_EQ(right, m->x + m->columnX[1] + m->columnWidth[1]);
}

// Lists nested deep inside a cell lay their text out within the cell, and
// preformatted text among them starts every line at its left indent, at
// any depth: the layout's shortened ancestor walks find the same cell and
// the same PRE as walking to the top.
TEST_F(TableLayoutTest, DeepListsInACellKeepTheCellsMarginsAndPre) {
  const std::string words =
      "several words that run on well past the width of the narrow cell so that they wrap onto more lines";
  for (int depth : {1, 30, 150}) {
    SCOPED_TRACE(depth);
    std::string page = "<table border=1><tr><td width=240>";
    for (int i = 0; i < depth; i++) page += "<ul><li>" + words;
    page += "<pre>  pre line one\n  pre line two</pre><li>" + words;
    page += "<td>the other column</table>";
    View* v = Layout(page, 600, 400);
    std::vector<vpara*> tables = TablesOf(v);
    ASSERT_EQ(tables.size(), 1u);
    const TableMetrics* m = tables[0]->Table();
    ASSERT_NE(m, nullptr);
    const int64_t cellLeft = m->x + m->columnX[0], cellRight = cellLeft + m->columnWidth[0];
    vpara* cell = TableSlot(m, 0, 0);
    ASSERT_NE(cell, nullptr);
    std::vector<vpara*> leaves;
    Collect(cell->firstChild, leaves);
    ASSERT_GE(leaves.size(), static_cast<size_t>(depth));
    bool sawPre = false;
    for (vpara* vp : leaves) {
      int right = 0;
      const int left = ViewCellMargins(v, vp, &right);
      EXPECT_EQ(left, cellLeft);
      EXPECT_EQ(right, cellRight);
      for (int k = 0; k < vp->lineCount; k++) EXPECT_LE(vp->lineWidth[k], m->columnWidth[0]) << k;
      if (vp->para && vp->para->parent && vp->para->parent->code == TAG_PRE) {
        sawPre = true;
        EXPECT_EQ(vp->firstIndent, vp->leftIndent);
      }
      // Without deep indentation the words wrap at the cell's edge.
      if (depth == 1 && vp->para && vp->para->text && std::string(vp->para->text).find("several") == 0)
        EXPECT_GT(vp->lineCount, 1);
    }
    EXPECT_TRUE(sawPre || depth > 140) << "no PRE paragraph found";
  }
}

}  // namespace
