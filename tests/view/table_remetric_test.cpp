// Re-layout of a table after an edit in a cell, checked against a full
// layout of the edited page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "layout_test_util.h"
#include "para_text_util.h"
#include "view/draw.h"
#include "view/table.h"
#include "view/top_state.h"
#include "view/table_remetric.h"

namespace {

class TableRemetricTest : public LayoutTest {
 protected:
  static void Dump(vpara* vp, int depth, std::ostringstream& out) {
    for (; vp; vp = vp->next) {
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << (vp->para ? vp->para->code : -1) << " y=" << vp->y
          << " h=" << vp->height << " v=" << vp->valignOffset;
      for (int k = 0; k < vp->lineCount; k++)
        out << " [" << vp->lineY[k] << " " << vp->lineLeft[k] << "-" << vp->lineRight[k] << " w" << vp->lineWidth[k]
            << "]";
      if (const TableMetrics* m = vp->Table()) {
        out << " x=" << m->x << " w=" << m->width << " cols";
        for (int j = 0; j < m->columns; j++) out << " " << m->columnX[j] << "+" << m->columnWidth[j];
        out << " rows";
        for (int r = 0; r < m->rows; r++) out << " " << m->rowY[r] << "+" << m->rowHeight[r];
      }
      out << "\n";
      Dump(vp->firstChild, depth + 1, out);
    }
  }
  static std::string Dump(View* v) {
    std::ostringstream out;
    Dump(v->vparaRoot, 0, out);
    out << "doc " << v->documentHeight;
    return out.str();
  }
  static vpara* LeafOf(View* v, const char* text) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && std::strcmp(vp->para->text, text) == 0) return vp;
    return nullptr;
  }
  static void SetText(Para* p, const char* text) {
    myfree(p->text);
    p->text = mystrdup(text);
    p->length = static_cast<uint16_t>(std::strlen(text));
    p->capacity = p->length;
  }
  static std::string Replace(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
  }
  // Edits `from` to `to` in the page and re-lays the cell out; expects the
  // result of a full layout of the edited page.
  vpara* EditAndCompare(const std::string& html, const char* from, const char* to, View** out = nullptr) {
    View* v = Layout(html);
    vpara* leaf = LeafOf(v, from);
    EXPECT_NE(leaf, nullptr);
    if (!leaf) return nullptr;
    SetText(leaf->para, to);
    vpara* cell = leaf->para->code == TAG_P ? leaf->parent : leaf;
    vpara* t = ViewRemetricTable(v, cell, cell);
    View* full = Layout(Replace(html, std::string(">") + from + "<", std::string(">") + to + "<"));
    EXPECT_EQ(Dump(v), Dump(full));
    if (out) *out = v;
    return t;
  }
};

const char kPage[] =
    "<p>before</p><table><tr><td width=200>short<td>b<tr><td>c<td>d</table><p>after the table</p>";

TEST_F(TableRemetricTest, EditWithinTheColumnWidthReflowsOnlyTheRows) {
  View* v = Layout(kPage);
  vpara* other = LeafOf(v, "d");
  ASSERT_NE(other, nullptr);
  other->itemNumber = 4242;  // a mark a re-measure of that cell would not keep
  const int16_t otherMin = other->minWidth;
  other->minWidth = 1234;
  vpara* leaf = LeafOf(v, "short");
  const char* longer = "aaaa bbbb cccc dddd eeee ffff";  // 212 px: two lines at 200
  SetText(leaf->para, longer);
  vpara* t = ViewRemetricTable(v, leaf->parent, leaf->parent);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(other->minWidth, 1234) << "the other cells are moved, not measured";
  other->minWidth = otherMin;
  EXPECT_TRUE(leaf->parent->flags & kVparaRedraw);
  View* full = Layout(Replace(kPage, ">short<", std::string(">") + longer + "<"));
  EXPECT_EQ(Dump(v), Dump(full));
  EXPECT_EQ(t->Table()->rowHeight[0], 30);
}

// On screen a table reaching past the window's bottom re-flows its rows as
// one inside it does, and matches a full layout; the other cells are moved.
TEST_F(TableRemetricTest, TablePastTheWindowTakesTheIncrementalPath) {
  std::string page = "<p>before</p><table border=1>";
  for (int r = 0; r < 40; r++) page += "<tr><td width=200>cell " + std::to_string(r) + "<td>b" + std::to_string(r);
  page += "</table><p>after the table</p>";
  for (const char* to : {"cell 20 typed", "cell 20 with text that wraps over two lines at 200"}) {
    SCOPED_TRACE(to);
    View* v = Layout(page, 600, 100);
    vpara* table = VparaEnclosingTable(LeafOf(v, "cell 20"));
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->y + table->height, v->scrollY + v->windowHeight);
    vpara* other = LeafOf(v, "b30");
    const int16_t min = other->minWidth;
    other->minWidth = 1234;  // a re-measure of that cell would not keep it
    vpara* leaf = LeafOf(v, "cell 20");
    SetText(leaf->para, to);
    ViewRemetricTable(v, leaf->parent, leaf->parent);
    EXPECT_EQ(other->minWidth, 1234);
    other->minWidth = min;
    View* full = Layout(Replace(page, ">cell 20<", std::string(">") + to + "<"), 600, 100);
    EXPECT_EQ(Dump(v), Dump(full));
  }
}

// Edits in and around cells spanning rows, in tables whose other rows
// are stepped over: each matches a full layout.
TEST_F(TableRemetricTest, SpanningCellsAroundTheEditedRowMatchAFullLayout) {
  std::string page = "<p>x</p><table border=1>";
  for (int r = 0; r < 12; r++) {
    page += "<tr><td width=150>r" + std::to_string(r);
    if (r == 4) page += "<td rowspan=3 valign=bottom>tall";
    if (r == 8) page += "<td rowspan=2>pair";
    if (r != 4 && r != 5 && r != 6 && r != 8 && r != 9) page += "<td>s" + std::to_string(r);
  }
  page += "</table><p>after</p>";
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"r5", "r5 typed"},
      {"r5", "r5 grown over two lines in its narrow cell"},
      {"tall", "tall typed"},
      {"tall", "tall grown over two lines of the cell and on to a third one maybe"},
      {"r9", "r9 grown over two lines in its narrow cell"},
      {"s11", "s11x"},
      {"r0", "r0 grown over two lines in its narrow cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EditAndCompare(page, c.from, c.to);
  }
}

TEST_F(TableRemetricTest, EditThatWidensAColumnMovesTheColumnsRight) {
  View* v = nullptr;
  vpara* t = EditAndCompare("<p>before</p><table><tr><td>a<td>b<td>c<tr><td>d<td>e<td>f</table><p>after</p>", "a",
                            "a much wider cell", &v);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// Cells right of a widened column move by the column's move, also when
// their first line does not start at their left: a nested table, a
// right-aligned paragraph.
TEST_F(TableRemetricTest, WidenedColumnMovesCellsWhoseTextIsNotAtTheirLeft) {
  const char* page =
      "<table border=2 cellpadding=3><tr><td rowspan=2 colspan=2>a<td>b"
      "<tr><td><table border=1><tr><td>n<td>m</table><tr><td>c<td>d<td><p align=right>right</table>";
  for (const char* to : {"a grown wide", "a grown much wider than before, over the others"}) {
    SCOPED_TRACE(to);
    EditAndCompare(page, "a", to);
  }
}

TEST_F(TableRemetricTest, NestedAndCentredTablesTakeTheFullPath) {
  EditAndCompare("<p>x</p><table><tr><td>outer<td><table><tr><td>in<td>z</table></table><p>after</p>", "in",
                 "inner text grown wide");
  EditAndCompare("<p>x</p><table align=center><tr><td>a<td>b</table><p>after</p>", "a", "a centred edit");
  EditAndCompare("<p>x</p><table><caption>cap</caption><tr><td>a<td>b</table><p>after</p>", "cap",
                 "a caption edited");
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// A caption edited alone: laid out again at its width while the columns
// stay; the whole table when it moves a column or changes height.
TEST_F(TableRemetricTest, CaptionEditsMatchAFullLayout) {
  const char* page =
      "<p>x</p><table border=1><caption>a caption</caption><tr><td width=300>a<td>b</table><p>after</p>";
  for (const char* to : {"a captiom", "cap", "a caption long enough to wrap over the width of the table and on",
                         "averyveryveryveryveryveryveryveryveryveryverylongwordinacaptionthatwidens"}) {
    SCOPED_TRACE(to);
    EXPECT_NE(EditAndCompare(page, "a caption", to), nullptr);
  }
  // Same widths and height: the cells are left alone.
  View* v = Layout(page);
  vpara* cell = LeafOf(v, "b");
  vpara* cap = LeafOf(v, "a caption");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cap, nullptr);
  const int16_t min = cell->minWidth;
  cell->minWidth = 1234;  // a re-measure of the cell would not keep it
  SetText(cap->para, "a captiom");
  ViewRemetricTable(v, cap, cap);
  EXPECT_EQ(cell->minWidth, 1234);
  EXPECT_TRUE(cap->flags & kVparaRedraw);
  cell->minWidth = min;
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// A table re-laid out in two panes of one page: both match a full layout
// of the edited page, and what each pane repaints leaves it as a full
// redraw would.
TEST_F(TableRemetricTest, RelayoutInEveryViewRepaintsWhatChanged) {
  const std::string page =
      "<p>before</p><table border=1><tr><td>short<td>b<tr><td>c<td>d</table><p>after the table</p>"
      "<p>and more after it</p>";
  struct Case {
    const char* to;
  } cases[] = {{"shirt"}, {"a much longer text that widens the column and wraps over its line in the cell"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    View* v = Layout(page, 300, 200);
    View* w = ViewNew(v->doc);
    w->topState = new TopWindowState();
    XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, 300, 150, 0);
    page_render::UsePane(w, pane, 300, 150);
    ViewRelayout(w);
    w->scrollY = 10;
    ViewRedrawAll(v);
    ViewRedrawAll(w);
    vpara* leaf = LeafOf(v, "short");
    ASSERT_NE(leaf, nullptr);
    SetText(leaf->para, c.to);
    ViewsRelayoutTable(v, leaf);
    View* full = Layout(Replace(page, ">short<", std::string(">") + c.to + "<"), 300, 200);
    EXPECT_EQ(Dump(v), Dump(full));
    EXPECT_EQ(Dump(w), Dump(full));
    for (View* x : {v, w}) {
      XvtTestImage repainted, redrawn;
      ASSERT_TRUE(xvt_test_window_image(x->screenWindow, &repainted));
      ViewRedrawAll(x);
      ASSERT_TRUE(xvt_test_window_image(x->screenWindow, &redrawn));
      EXPECT_TRUE(repainted.pixels == redrawn.pixels) << (x == v ? "first pane" : "second pane");
    }
    ViewFreeLayout(w);
    if (w->topState->offscreen) xvt_vobj_destroy(w->topState->offscreen);
    delete w->topState;
    ViewFree(w);
    xvt_vobj_destroy(pane);
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(TableRemetricTest, OutermostChangedClearsThePendingBits) {
  View* v = Layout("<table><tr><td><table><tr><td>in</table></table>");
  vpara* leaf = LeafOf(v, "in");
  vpara* inner = VparaEnclosingTable(leaf);
  vpara* outer = VparaEnclosingTable(inner);
  ASSERT_NE(outer, nullptr);
  TableRelayoutUp(v, leaf->parent, nullptr);
  EXPECT_TRUE(inner->Table()->frameRules & kTableRelayoutPending);
  EXPECT_EQ(TableOutermostChanged(leaf), outer);
  EXPECT_FALSE(inner->Table()->frameRules & kTableRelayoutPending);
  xvt_test_push_answer(1);
  EXPECT_EQ(RemetricTable(v, v->vparaRoot, nullptr), nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Bad call to RemetricTable");
}

// A cell spanning columns shares its widths among all of them: an edit
// that widens one but the last of its span gives new column widths.
TEST_F(TableRemetricTest, EditInACellSpanningColumnsMatchesAFullLayout) {
  const char* page =
      "<p>x</p><table border=3 cellspacing=4 cellpadding=3><tr><th>Head<th colspan=2>Wide head"
      "<tr><td>a<td>b<td></table><p>after</p>";
  for (const char* to : {"Wide headx", "Wide head grown much wider than before"}) {
    SCOPED_TRACE(to);
    EditAndCompare(page, "Wide head", to);
  }
}

// Column groups covering every column need not fix the widths: an edit in
// a cell of such a table that widens its column (words no wider than
// before, so only the cell's widest line grows) matches a full layout.
TEST_F(TableRemetricTest, ColumnGroupsThatLeaveWidthsOpenMatchAFullLayout) {
  struct Case {
    const char* page;
    const char* from;
    const char* to;
  } cases[] = {
      {"<p>x</p><table><colgroup><tr><td>o</table><p>after</p>", "o", "o x"},
      {"<p>x</p><table border=1><colgroup span=2><tr><td>a<td>b</table><p>after</p>", "a", "a a a a a"},
      {"<p>x</p><table border=1><colgroup><col><col></colgroup><tr><td>a<td>b</table><p>after</p>", "b",
       "b b b"},
      // A word wider than its column's WIDTH widens the column all the same.
      {"<p>x</p><table border=1><colgroup><col width=30><col width=30></colgroup><tr><td>a<td>b</table><p>after</p>",
       "a", "awordwiderthanthirty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EditAndCompare(c.page, c.from, c.to);
  }
}

// A COL's or the table's WIDTH counts only in the column widths, not in
// the limits measured before it is read: an edit in a cell spanning that
// column and another shares the cell's widths among them as a fresh layout
// does, and the other column widens (not the one whose WIDTH holds it); a
// table narrower than its WIDTH spreads the rest over its columns; a
// column a COL's WIDTH holds grows with its minimum.
TEST_F(TableRemetricTest, WidthsReadWhenPlacedMatchAFullLayout) {
  struct Case {
    const char* page;
    const char* from;
    const char* to;
  } cases[] = {
      {"<table cellpadding=3><col span=2 width=40><tr><td colspan=2>a<td>b</table>", "a", "ax"},
      {"<table cellpadding=3><col span=2 width=40><tr><td colspan=2>a<td>b</table>", "a", "ax a"},
      {"<table border=1 cellpadding=3><colgroup><col width=40><col></colgroup><tr><td colspan=2>a<td>b</table>", "a",
       "ax"},
      {"<table border=1 width=160><tr><td>a<td>bbbbbbb bb</table>", "a", "a a"},
      // A word wider than the COL's WIDTH widens its column though no
      // cell's widest line grows.
      {"<table><col width=40><tr><td>a bc de fg hi jk<tr><td>word</table>", "word", "wordwordx"},
      // A cell spanning far past the table's columns, rows spanned too.
      {"<table border=2 cellpadding=3 width=90%><caption>c</caption><col span=2 width=40><tr>"
       "<td rowspan=3 colspan=2>a<td valign=bottom>b<tr><td><tr><td colspan=9999 width=30 height=40></table>",
       "a", "ax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EditAndCompare(c.page, c.from, c.to);
  }
}

// A table in a column group is measured but never placed: its rows read
// the same after an edit above it moved it as in a layout of the edited page.
TEST_F(TableRemetricTest, TableNeverPlacedMovesWithAnEditAbove) {
  const char* page =
      "<table border=1><tr><td width=100>a<td>b</table>"
      "<table><colgroup><table border=1><tr><td>inner<tr><td>rows</table></colgroup><tr><td>c</table><p>after</p>";
  for (const char* to : {"a grown over two lines at a hundred", "a"}) {
    SCOPED_TRACE(to);
    EditAndCompare(page, "a", to);
  }
}

// A child the row pass does not place (a column group holding text, a
// second caption, past the rows) keeps where the measuring pass stacked it, below the measured
// rows before it: an edit above it that changes their measured height (a
// line break typed) matches a full layout.
TEST_F(TableRemetricTest, ChildrenPastTheRowsMatchAFullLayout) {
  const char* pages[] = {
      "<p>x</p><table border=1><tr><td>a<td>b</tr><colgroup span=2>stray</colgroup><tr><td>c<td>d</table><p>after</p>",
      "<p>x</p><table border=1><tr><td>c<td>d<tr><td>a<td>b</tr><colgroup>stray</colgroup></table><p>after</p>",
      // In a nested table (a second caption): the outer table's measuring
      // pass places it, so that table is laid out again too.
      "<p>x</p><table border=1><tr><td>o<td><table border=1><caption>one</caption><tr><td>a<td>b<br>b<br>b</tr>"
      "<caption>two</caption><tr><td>c<td>d</table></table><p>after</p>",
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    View* v = Layout(page);
    vpara* leaf = LeafOf(v, "a");
    ASSERT_NE(leaf, nullptr);
    // The cell's text as the edited page holds it, line break item included.
    View* full = Layout(Replace(page, ">a<", ">a<br>b<"));
    const std::vector<vpara*> mine = Leaves(v), theirs = Leaves(full);
    ASSERT_EQ(mine.size(), theirs.size());
    const Para* typed = theirs[static_cast<size_t>(std::find(mine.begin(), mine.end(), leaf) - mine.begin())]->para;
    ASSERT_GT(typed->length, 1);
    ASSERT_TRUE(SetParaText(leaf->para, std::string(typed->text, typed->length)));
    ViewRemetricTable(v, leaf->parent, leaf->parent);
    EXPECT_EQ(Dump(v), Dump(full));
  }
}

}  // namespace

// Tables inside tables (with floats in their cells, or standing in a column
// group) are laid out afresh with the page after an edit in a cell, and
// match a full layout of the edited page; so does a table beside a page
// float, laid out in full from the cell up.
TEST_F(TableRemetricTest, NestedTablesAndFloatsInCellsMatchAFullLayout) {
  const char* pages[] = {
      "<table border=1><tr><td><table><tr><td>inner"
      "<td><img align=left width=30 height=10 src=x.gif>b</table><td>outer</table><p>after</p>",
      "<table><colgroup><table><tr><td>inner</table></colgroup><tr><td>outer<td>c</table>",
      "<table><tr><td>x<table width=50%><tr><td>inner"
      "<td><img align=right width=20 height=20 src=y.gif>c</table></table>",
      // A floating picture in a cell of a table with rules and column groups.
      "<table frame=above rules=rows cellpadding=2><colgroup span=2 bgcolor=\"#FFFFC0\"></colgroup><colgroup>"
      "<tr><td>one<td>two<td>three<tr><td>inner<td><img align=left width=20 height=30>float</table>",
      // A table beside a floating picture of the page.
      "<p>text</p><p><img align=left width=20 height=40>float</p><table frame=above rules=rows cellpadding=1>"
      "<tr><td>outer<td>x<tr><td>inner<td>at all</table><p>after</p>",
      "<p><img align=left width=20 height=300>text</p><table><tr><td>inner<td>b</table>",
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    vpara* t = EditAndCompare(page, "inner", "inner typed at the end");
    if (t) {
      EXPECT_EQ(t->para->code, TAG_TABLE);
    }
  }
}
