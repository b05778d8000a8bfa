// Table editing: each operation on small tables, checked by what the page
// writes afterwards, by both views of the page agreeing with a full layout,
// by Undo giving back the exact bytes of before and Redo those of after;
// and the refusals, which change neither the page nor its undo list.
#include "edit/table_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/table_tree.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "edit_page_test.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/table.h"

namespace {

std::vector<std::string> boxes;
std::vector<int> answers;
int Record(const XvtModalBox& box) {
  boxes.push_back(box.text);
  if (answers.empty()) return 1;
  const int a = answers.front();
  answers.erase(answers.begin());
  return a;
}

class TableEditTest : public EditPageTest {
 public:
  static std::vector<vpara*> LeavesOf(View* v) { return Leaves(v); }

 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    boxes.clear();
    answers.clear();
    old = xvt_dm_get_script();
    xvt_dm_set_script(Record);
  }
  void TearDown() override {
    xvt_dm_set_script(old);
    EditPageTest::TearDown();
  }
  // The caret at the start of leaf k (a cell's paragraph, in text order).
  static void CaretIn(View* v, int k) {
    vpara* p = Leaves(v)[static_cast<size_t>(k)];
    ViewSelectRange(v, p->para->id, 0, p->para->id, 0);
  }
  XvtModalScript old = nullptr;
};

using Command = std::function<void(View*)>;

// Leaves are numbered in text order: in "<TR><TD>a<TD>b<TR><TD>c<TD>d" a
// is 0 and d is 3.
const char* const k2x2 = "<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE>";

// Table > Insert Table with leaves a (from offset `from`) to b (up to
// offset `to`, -1 its end) selected: a table of rows x columns made of the
// selected paragraphs, with a one-word caption when given.
Command FromParas(int a, int from, int b, int to, int rows, int columns, const char* caption = "") {
  return [=](View* v) {
    const std::vector<vpara*> leaves = TableEditTest::LeavesOf(v);
    Para* pa = leaves[static_cast<size_t>(a)]->para;
    Para* pb = leaves[static_cast<size_t>(b)]->para;
    ViewSelectRange(v, pa->id, from, pb->id, to < 0 ? pb->length : to);
    TableSettings s;
    s.rows = rows;
    s.columns = columns;
    s.caption = caption;
    TableDlgError e;
    EXPECT_TRUE(ViewCreateTable(v, s, &e));
    EXPECT_EQ(e.text, "");
  };
}

TEST_F(TableEditTest, OperationsUndoAndRedo) {
  struct Case {
    const char* name;
    const char* page;
    int leaf;
    Command run;
    const char* body;
  } cases[] = {
      {"row above", k2x2, 2, [](View* v) { ViewInsertRow(v); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"row below", k2x2, 2, [](View* v) { ViewInsertRow(v, true); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR><TR><TD></TD><TD></TD></TR></TABLE>"},
      {"row above the first", k2x2, 1, [](View* v) { ViewInsertRow(v); },
       "<TABLE BORDER><TR><TD></TD><TD></TD></TR><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      // The vparas shift by a row: a cell's must not keep the picture of the one it showed.
      {"row above a picture", "<TABLE><TR><TD>a<TD>b<TR><TD>c<TD><IMG SRC=\"a.gif\" WIDTH=28 HEIGHT=38></TABLE>", 0,
       [](View* v) { ViewInsertRow(v); },
       "<TABLE><TR><TD></TD><TD></TD></TR><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD><IMG SRC=\"a.gif\" "
       "WIDTH=28 HEIGHT=38></TD></TR></TABLE>"},
      {"row copies colours of the row above", "<TABLE><TR><TD BGCOLOR=red VALIGN=top WIDTH=9>a<TD>b</TABLE>", 0,
       [](View* v) { ViewInsertRow(v, true); },
       "<TABLE><TR><TD BGCOLOR=red VALIGN=top WIDTH=9>a</TD><TD>b</TD></TR><TR><TD BGCOLOR=red VALIGN=top></TD><TD "
       "BGCOLOR=red VALIGN=top></TD></TR></TABLE>"},
      {"column left", k2x2, 1, [](View* v) { ViewInsertColumn(v); },
       "<TABLE BORDER><TR><TD>a</TD><TD></TD><TD>b</TD></TR><TR><TD>c</TD><TD></TD><TD>d</TD></TR></TABLE>"},
      {"column right", k2x2, 1, [](View* v) { ViewInsertColumn(v, true); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD><TD></TD></TR></TABLE>"},
      {"column left of the first", k2x2, 0, [](View* v) { ViewInsertColumn(v); },
       "<TABLE BORDER><TR><TD></TD><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"column beside a row span", "<TABLE><TR><TD ROWSPAN=2>a<TD>b<TR><TD>c</TABLE>", 1,
       [](View* v) { ViewInsertColumn(v, true); },
       "<TABLE><TR><TD ROWSPAN=2>a</TD><TD>b</TD><TD></TD></TR><TR><TD>c</TD><TD></TD></TR></TABLE>"},
      {"delete empty row", "<TABLE><TR><TD>a<TR><TD><P></TABLE>", 1, [](View* v) { ViewDeleteRow(v); },
       "<TABLE><TR><TD>a</TD></TR></TABLE>"},
      {"delete row with text (asked)", k2x2, 0, [](View* v) { ViewDeleteRow(v); },
       "<TABLE BORDER><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"delete column", k2x2, 3, [](View* v) { ViewDeleteColumn(v); },
       "<TABLE BORDER><TR><TD>a</TD></TR><TR><TD>c</TD></TR></TABLE>"},
      {"delete header column keeps the rest", "<TABLE><TR><TH>h<TH ALIGN=right>i<TR><TD>c<TD>d</TABLE>", 0,
       [](View* v) { ViewDeleteColumn(v); }, "<TABLE><TR><TH ALIGN=right>i</TH></TR><TR><TD>d</TD></TR></TABLE>"},
      {"split a 2x2 span", "<TABLE><TR><TH COLSPAN=2 ROWSPAN=2 BGCOLOR=red ALIGN=left>a<TD>b<TR><TD>c</TABLE>", 0,
       [](View* v) { ViewSplitCell(v); },
       "<TABLE><TR><TH ALIGN=left>a</TH><TH></TH><TD>b</TD></TR><TR><TH></TH><TH></TH><TD>c</TD></TR></TABLE>"},
      {"merge two columns", k2x2, 0,
       [](View* v) {
         TableDlgError e;
         TableMergeCell(v, 1, 2, &e);
       },
       "<TABLE BORDER><TR><TD COLSPAN=2>a</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"merge two rows", k2x2, 1,
       [](View* v) {
         TableDlgError e;
         TableMergeCell(v, 2, 1, &e);
       },
       "<TABLE BORDER><TR><TD>a</TD><TD ROWSPAN=2>b</TD></TR><TR><TD>c</TD></TR></TABLE>"},
      {"merge all four", k2x2, 0,
       [](View* v) {
         TableDlgError e;
         TableMergeCell(v, 2, 2, &e);
       },
       "<TABLE BORDER><TR><TD ROWSPAN=2 COLSPAN=2>a</TD></TR><TR></TR></TABLE>"},
      {"merge back to one frees a slot", "<TABLE><TR><TD COLSPAN=2 VALIGN=top>a<TR><TD>c<TD>d</TABLE>", 0,
       [](View* v) {
         TableDlgError e;
         TableMergeCell(v, 1, 1, &e);
       },
       "<TABLE><TR><TD VALIGN=top>a</TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"header", k2x2, 1, [](View* v) { ViewSetCellKind(v, TAG_TH); },
       "<TABLE BORDER><TR><TD>a</TD><TH>b</TH></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"header back to data", "<TABLE><TR><TH ALIGN=left>a</TABLE>", 0, [](View* v) { ViewSetCellKind(v, TAG_TD); },
       "<TABLE><TR><TD ALIGN=left>a</TD></TR></TABLE>"},
      {"row valign", k2x2, 2, [](View* v) { ViewSetRowVAlign(v, 3); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR VALIGN=Baseline><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"cell valign", k2x2, 2, [](View* v) { ViewSetCellVAlign(v, 1); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD VALIGN=Middle>c</TD><TD>d</TD></TR></TABLE>"},
      {"colour a cell", k2x2, 3, [](View* v) { TableApplyColor(v, "#ff0000", 0); },
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD BGCOLOR=\"#ff0000\">d</TD></TR></TABLE>"},
      {"colour a column", k2x2, 1, [](View* v) { TableApplyColor(v, "red", 1); },
       "<TABLE BORDER><TR><TD>a</TD><TD BGCOLOR=\"red\">b</TD></TR><TR><TD>c</TD><TD "
       "BGCOLOR=\"red\">d</TD></TR></TABLE>"},
      {"colour a row", k2x2, 0, [](View* v) { TableApplyColor(v, "red", 2); },
       "<TABLE BORDER><TR><TD BGCOLOR=\"red\">a</TD><TD "
       "BGCOLOR=\"red\">b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"colour the table", "<TABLE><TR><TD BGCOLOR=blue COLSPAN=2>a<TR><TD>c<TD BGCOLOR=\"red\">d</TABLE>", 1,
       [](View* v) { TableApplyColor(v, "green", 3); },
       "<TABLE BGCOLOR=\"green\"><TR><TD COLSPAN=2>a</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>"},
      {"no colour", "<TABLE><TR><TD BGCOLOR=blue ALIGN=right>a</TABLE>", 0, [](View* v) { TableApplyColor(v, "", 0); },
       "<TABLE><TR><TD ALIGN=right>a</TD></TR></TABLE>"},
      {"centre", "<P>x<TABLE><TR><TD>a</TABLE><P>y", 1, [](View* v) { CmdCenterTable(v); },
       "<P>x<CENTER><TABLE ALIGN=Center><TR><TD>a</TD></TR></TABLE></CENTER><P>y"},
      // The vparas move down a level: the cell's must not keep the picture of the leaf it was.
      {"centre a table holding a picture", "<TABLE><TR><TD><IMG SRC=\"a.gif\" WIDTH=20 HEIGHT=20></TABLE>", 0,
       [](View* v) { CmdCenterTable(v); },
       "<CENTER><TABLE ALIGN=Center><TR><TD><IMG SRC=\"a.gif\" WIDTH=20 HEIGHT=20></TD></TR></TABLE></CENTER>"},
      {"uncentre", "<P>x<CENTER><TABLE ALIGN=center><TR><TD>a</TABLE></CENTER><P>y", 1,
       [](View* v) { CmdCenterTable(v); }, "<P>x<TABLE><TR><TD>a</TD></TR></TABLE><P>y"},
      {"dissolve", "<P>x<TABLE><CAPTION>cap</CAPTION><TR><TD>a<TD><P>b<P>c</TABLE><P>y", 2,
       [](View* v) { ViewRemoveTable(v); }, "<P>x<P>cap<P>a<P>b<P>c<P>y"},
      {"dissolve row groups, columns and empty cells",
       "<P>x<TABLE><COLGROUP><COL WIDTH=9><COL></COLGROUP><THEAD><TR><TH>h<TH></THEAD><TBODY><TR><TD><P>a<P>b<TD>"
       "<H2>c</H2><TR><TD><TD>d</TBODY></TABLE><P>y",
       3, [](View* v) { ViewRemoveTable(v); }, "<P>x<P WIDTH=9><P><P>h<P><P>a<P>b<H2>c</H2><P><P>d<P>y"},
      {"dissolve around a nested table", "<TABLE><TR><TD>a<TD><TABLE><TR><TD>n<TD>m</TABLE><TR><TD>b</TABLE><P>y", 0,
       [](View* v) { ViewRemoveTable(v); }, "<P>a<TABLE><TR><TD>n</TD><TD>m</TD></TR></TABLE><P>b<P>y"},
      // The Format menu's "Remove Table Format" in a cell.
      {"remove format in a cell", "<P>x<TABLE><TR><TD><P ALIGN=right>a<TD>b</TABLE><P>y", 1,
       [](View* v) { CmdRemoveFormat(v); }, "<P>x<P ALIGN=right>a<P>b<P>y"},
      {"remove format in a caption", "<TABLE><CAPTION>cap</CAPTION><TR><TD>a</TABLE><P>y", 0,
       [](View* v) { CmdRemoveFormat(v); }, "<P>cap<P>a<P>y"},
      // Insert Table over selected paragraphs: one in each cell, row by row.
      {"table of four paragraphs", "<P>a<P>b<P>c<P>d<P>y", 0, FromParas(0, 0, 3, -1, 2, 2),
       "<TABLE BORDER CELLPADDING=2><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE><P>y"},
      {"table of three leaves a cell empty", "<P>x<P>a<P>b<P>c<P>y", 0, FromParas(1, 0, 3, -1, 2, 2),
       "<P>x<TABLE BORDER CELLPADDING=2><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD></TD></TR></TABLE><P>y"},
      {"rows past the paragraphs are empty", "<P>a<P>b", 0, FromParas(0, 0, 1, -1, 3, 2, "cap"),
       "<TABLE BORDER CELLPADDING=2><CAPTION>cap</CAPTION><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD></TR><TR>"
       "<TD></TD><TD></TD></TR></TABLE><P>"},
      {"paragraphs past the cells go (asked)", "<P>a<P>b<P>c<P>y", 0, FromParas(0, 0, 2, -1, 1, 2),
       "<TABLE BORDER CELLPADDING=2><TR><TD>a</TD><TD>b</TD></TR></TABLE><P>y"},
      {"a list and a heading past the cells go", "<P>a<P>b<P>c<UL><LI>l</UL><H3>h</H3><P>d<P>y", 0,
       FromParas(0, 0, 5, -1, 1, 2), "<TABLE BORDER CELLPADDING=2><TR><TD>a</TD><TD>b</TD></TR></TABLE><P>y"},
      {"part of one paragraph", "<P>onetwo", 0, FromParas(0, 1, 0, 4, 1, 2),
       "<P>o<TABLE BORDER CELLPADDING=2><TR><TD>net</TD><TD></TD></TR></TABLE><P>wo"},
      {"ends inside two paragraphs", "<P>ab<P ALIGN=right>cd<P>ef", 0, FromParas(0, 1, 2, 1, 1, 3),
       "<P>a<TABLE BORDER CELLPADDING=2><TR><TD>b</TD><TD><P ALIGN=right>cd</TD><TD>e</TD></TR></TABLE><P>f"},
      {"headings, lists and tables go whole",
       "<H2>h</H2><P>a<UL><LI>x<LI>z</UL><TABLE><TR><TD>t</TABLE><P>y", 0, FromParas(0, 0, 4, -1, 2, 2),
       "<TABLE BORDER CELLPADDING=2><TR><TD><H2>h</H2></TD><TD>a</TD></TR><TR><TD><UL><LI>x<LI>z</UL></TD><TD><TABLE>"
       "<TR><TD>t</TD></TR></TABLE></TD></TR></TABLE><P>y"},
      {"at the end of the page a paragraph follows", "<P>x<P>a<P>b", 0, FromParas(1, 0, 2, -1, 1, 2),
       "<P>x<TABLE BORDER CELLPADDING=2><TR><TD>a</TD><TD>b</TD></TR></TABLE><P>"},
      {"inside a cell", k2x2, 0, FromParas(1, 0, 1, -1, 1, 1),
       "<TABLE BORDER><TR><TD>a</TD><TD><TABLE BORDER CELLPADDING=2><TR><TD>b</TD></TR></TABLE></TD></TR><TR><TD>c</TD>"
       "<TD>d</TD></TR></TABLE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 0);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, c.leaf);
    answers = {1};
    c.run(v);
    const std::string after = edit_check::Written(v->doc);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewRedo(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    // Undone from the other window too.
    ViewUndo(w);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    CloseSecondView(w);
  }
}

// Insert Row lays out just the new row where the table's columns keep
// their widths: the rows below and what follows the table move. Every
// other case (columns the new cells widen, a ROWSPAN the row lengthens, a
// nested table, floats, a centred table) lays the views out in full.
// Either way both views match a full layout of the edited page, and Undo
// and Redo give the exact bytes.
TEST_F(TableEditTest, InsertRowLaysOutOnlyTheRow) {
  const char* const k3x2 = "<P>x<TABLE BORDER><TR><TD>a<TD>b b<TR><TD>c<TD>d<TR><TD>e<TD>f</TABLE><P>y";
  struct Case {
    const char* name;
    const char* page;
    int leaf;
    bool below;
    bool incremental;
  } cases[] = {
      {"above the middle row", k3x2, 3, false, true},
      {"below the middle row", k3x2, 3, true, true},
      {"above the first row", k3x2, 1, false, true},
      {"below the last row", k3x2, 5, true, true},
      {"in a table at the page's top", "<TABLE><TR><TD>a<TR><TD>b</TABLE><P>y", 0, false, true},
      {"caption above", "<TABLE BORDER=2 CELLPADDING=3><CAPTION>cap</CAPTION><TR><TD>a<TR><TD>b</TABLE><P>y", 2,
       false, true},
      {"caption below", "<P>x<TABLE><CAPTION ALIGN=bottom>cap</CAPTION><TR><TD>a<TR><TD>b</TABLE><P>y", 2, true, true},
      {"second row group", "<P>x<TABLE><THEAD><TR><TH>h<TBODY><TR><TD>a<TR><TD>b</TABLE><P>y", 2, false, true},
      {"below the last row of a row group",
       "<P>x<TABLE BORDER=3 CELLSPACING=4 CELLPADDING=5><THEAD><TR><TH>h<TBODY><TR><TD>a</TABLE><P>y", 1, true, true},
      {"anchors below move", "<P>x<TABLE><TR><TD>a<TR><TD><A NAME=n>b</A></TABLE><P><A NAME=m>y</A>", 1, false,
       true},
      {"row copying valign and colour", "<P>x<TABLE><TR><TD VALIGN=bottom BGCOLOR=red>a<TD>b<BR>c<TR><TD>d<TD>e</TABLE>",
       2, false, true},
      {"below a row span's end", "<P>x<TABLE><TR><TD ROWSPAN=2>a<TD>b<TR><TD>c<TR><TD>d<TD>e</TABLE><P>y", 3, true,
       true},
      {"new cells widen empty columns", "<P>x<TABLE COLS=3 BORDER><TR><TD>a<TR><TD>b</TABLE><P>y", 1, false, false},
      {"row span cut at the table's end", "<P>x<TABLE><TR><TD ROWSPAN=3>a<TD>b<TR><TD>c</TABLE><P>y", 3, true,
       false},
      {"in a nested table", "<TABLE><TR><TD><TABLE><TR><TD>a<TR><TD>b</TABLE><TD>c</TABLE><P>y", 0, false, false},
      {"around a nested table", "<TABLE><TR><TD><TABLE><TR><TD>a</TABLE><TD>c<TR><TD>d<TD>e</TABLE><P>y", 2, false,
       false},
      {"float in a cell", "<TABLE><TR><TD><IMG SRC=\"a.gif\" ALIGN=left WIDTH=20 HEIGHT=30>a<TR><TD>b</TABLE><P>y", 1,
       false, false},
      {"float beside the table",
       "<P><IMG SRC=\"a.gif\" ALIGN=left WIDTH=20 HEIGHT=300>x<TABLE><TR><TD>a<TR><TD>b</TABLE><P>y", 2, false,
       false},
      {"centred table", "<P>x<TABLE ALIGN=center><TR><TD>a<TR><TD>b</TABLE><P>y", 2, false, false},
      // Column limits a table's WIDTH, a spanning cell or a cell's WIDTH shape.
      {"table with a width", "<P>x<TABLE WIDTH=300 BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE><P>y", 3, false, false},
      {"cell spanning columns", "<P>x<TABLE BORDER><TR><TD COLSPAN=2>a a a a a a a a<TR><TD>c<TD>d</TABLE><P>y", 2,
       true, true},
      {"cell with a width", "<P>x<TABLE BORDER><TR><TD WIDTH=80>a<TD>b<TR><TD>c<TD>d</TABLE><P>y", 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 0);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, c.leaf);
    const Para* caret = v->caretPos.vp->para;
    const int64_t layouts = ViewFullLayoutCount();
    ViewInsertRow(v, c.below);
    EXPECT_EQ(ViewFullLayoutCount() == layouts, c.incremental);
    const std::string after = edit_check::Written(v->doc);
    EXPECT_NE(after, before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ASSERT_TRUE(v->caretPos.vp);
    EXPECT_EQ(v->caretPos.vp->para, caret);
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewRedo(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    // Another row, from the other view, next to the first: the views hold
    // the vparas the first one made.
    if (c.incremental) {
      ASSERT_TRUE(v->caretPos.vp);
      ViewSelectRange(w, v->caretPos.vp->para->id, 0, v->caretPos.vp->para->id, 0);
      ViewInsertRow(w, true);
      EXPECT_NE(edit_check::Written(v->doc), after);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      ViewUndo(w);
      EXPECT_EQ(edit_check::Written(v->doc), after);
    }
    CloseSecondView(w);
  }
}

// Delete Row, and the undo of Insert Row, take the row out of every view
// without laying the table out while no cell spans into the row and the
// columns keep their limits: the rows below and what follows move up.
// Otherwise (a cell of the row sets a column's width, nested tables,
// floats, a centred table, a row alone in its group) the views are laid
// out in full. Either way both views match a full layout of the edited
// page, and Undo and Redo give the exact bytes.
TEST_F(TableEditTest, RowRemovalLaysOutOnlyWhatMoves) {
  const char* const k3x2 = "<P>x<TABLE BORDER><TR><TD>a<TD>b b<TR><TD>c<TD>d<TR><TD>e<TD>f</TABLE><P>y";
  enum Op { kDelete, kUndoInsert };
  struct Case {
    const char* name;
    const char* page;
    int leaf;
    Op op;
    bool incremental;
  } cases[] = {
      {"the middle row", k3x2, 3, kDelete, true},
      {"the first row", "<P>x<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d d<TR><TD>e<TD>f</TABLE><P>y", 1, kDelete,
       true},
      {"the last row", k3x2, 5, kDelete, true},
      {"in a table at the page's top", "<TABLE><TR><TD>a<TR><TD>b</TABLE><P>y", 0, kDelete, true},
      {"caption above", "<TABLE BORDER=2 CELLPADDING=3><CAPTION>cap</CAPTION><TR><TD>a<TR><TD>b</TABLE><P>y", 1,
       kDelete, true},
      {"caption below", "<P>x<TABLE><CAPTION ALIGN=bottom>cap</CAPTION><TR><TD>a<TR><TD>b</TABLE><P>y", 2, kDelete,
       true},
      {"last row of a row group",
       "<P>x<TABLE BORDER=3 CELLSPACING=4 CELLPADDING=5><THEAD><TR><TH>h<TR><TH>i<TBODY><TR><TD>a</TABLE><P>y", 2,
       kDelete, true},
      {"first row of a later row group",
       "<P>x<TABLE BORDER=3 CELLSPACING=4 CELLPADDING=5><THEAD><TR><TH>h<TBODY><TR><TD>a<TR><TD>b</TABLE><P>y", 2,
       kDelete, true},
      {"anchors below move", "<P>x<TABLE><TR><TD>a<TR><TD><A NAME=n>b</A><TR><TD>c</TABLE><P><A NAME=m>y</A>", 1,
       kDelete, true},
      {"below a row span's end", "<P>x<TABLE><TR><TD ROWSPAN=2>a<TD>b<TR><TD>c<TR><TD>d<TD>e</TABLE><P>y", 4, kDelete,
       true},
      {"a taller row", "<P>x<TABLE><TR><TD>a<TD>b<TR><TD>c<BR>c<BR>c<TD>d<TR><TD>e<TD>f</TABLE><P>y", 3, kDelete,
       true},
      {"undo of a row inserted in the middle", k3x2, 3, kUndoInsert, true},
      {"undo of a row inserted at the end", k3x2, 5, kUndoInsert, true},
      {"undo of a row inserted in a row group",
       "<P>x<TABLE><THEAD><TR><TH>h<TBODY><TR><TD>a<TR><TD>b</TABLE><P>y", 2, kUndoInsert, true},
      // The row's cell is the widest of its column: the column narrows.
      {"the row sets a column's width", "<P>x<TABLE BORDER><TR><TD>a<TD>b<TR><TD>wide wide wide<TD>d</TABLE><P>y", 3,
       kDelete, false},
      {"the only row of its group", "<P>x<TABLE><THEAD><TR><TH>h<TBODY><TR><TD>a<TR><TD>b</TABLE><P>y", 1, kDelete,
       false},
      // A spanning cell elsewhere: the limits are worked out again, and stay.
      {"a cell spanning columns elsewhere",
       "<P>x<TABLE BORDER><TR><TD COLSPAN=2>a<TR><TD>c<TD>d<TR><TD>e<TD>f</TABLE><P>y", 2, kDelete, true},
      {"the row under a spanning cell sets the limits",
       "<P>x<TABLE BORDER><TR><TD COLSPAN=2>a<TR><TD>c c c c<TD>d d d d<TR><TD>e<TD>f</TABLE><P>y", 2, kDelete,
       false},
      {"in a nested table", "<TABLE><TR><TD><TABLE><TR><TD>a<TR><TD>b</TABLE><TD>c</TABLE><P>y", 0, kDelete, false},
      {"around a nested table", "<TABLE><TR><TD><TABLE><TR><TD>a</TABLE><TD>c<TR><TD>d<TD>e</TABLE><P>y", 2, kDelete,
       false},
      {"float in a cell", "<TABLE><TR><TD><IMG SRC=\"a.gif\" ALIGN=left WIDTH=20 HEIGHT=30>a<TR><TD>b</TABLE><P>y", 1,
       kDelete, false},
      {"centred table", "<P>x<TABLE ALIGN=center><TR><TD>a<TR><TD>b</TABLE><P>y", 2, kDelete, false},
      {"undo in a centred table", "<P>x<TABLE ALIGN=center><TR><TD>a<TR><TD>b</TABLE><P>y", 2, kUndoInsert, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 0);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, c.leaf);
    answers = {1, 1, 1};
    std::string after;
    if (c.op == kDelete) {
      const int64_t layouts = ViewFullLayoutCount();
      ViewDeleteRow(v);
      EXPECT_EQ(ViewFullLayoutCount() == layouts, c.incremental);
      after = edit_check::Written(v->doc);
      EXPECT_NE(after, before);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      ASSERT_TRUE(v->caretPos.vp);
      ViewUndo(v);
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      // The row taken out again by the redo, through the same path.
      const int64_t redoLayouts = ViewFullLayoutCount();
      ViewRedo(v);
      EXPECT_EQ(ViewFullLayoutCount() == redoLayouts, c.incremental);
      EXPECT_EQ(edit_check::Written(v->doc), after);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      ViewUndo(w);
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
    } else {
      ViewInsertRow(v, true);
      after = edit_check::Written(v->doc);
      EXPECT_NE(after, before);
      const int64_t layouts = ViewFullLayoutCount();
      ViewUndo(v);
      EXPECT_EQ(ViewFullLayoutCount() == layouts, c.incremental);
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      ViewRedo(v);
      EXPECT_EQ(edit_check::Written(v->doc), after);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
      ViewUndo(w);
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_EQ(edit_check::AllChecks(w), "");
    }
    CloseSecondView(w);
  }
}

// A row group whose only row went (the page is laid out for that) is
// placed by no row: it keeps the place the measuring pass stacked it at,
// below the measured heights of the rows above it. A row put in or taken
// out above it, or a cell above it grown by typing, moves it as a fresh
// layout does: both views match a full layout, and Undo gives the bytes.
TEST_F(TableEditTest, EmptiedRowGroupBelowAnEditMatchesAFullLayout) {
  const char* const page = "<P>x<TABLE BORDER><TR><TD>a<TR><TD>b<TBODY><TR><TD>c</TABLE><P>y";
  struct Case {
    const char* name;
    Command edit;
  } cases[] = {
      {"row inserted below", [](View* v) { ViewInsertRow(v, true); }},
      {"row inserted above", [](View* v) { ViewInsertRow(v); }},
      {"row deleted", [](View* v) { ViewDeleteRow(v); }},
      {"lines typed into a cell", [](View* v) {
         const std::string lines = edit_text::StartItem(TAG_BR) + "b" + edit_text::StartItem(TAG_BR) + "b";
         ViewInsertText(v, lines.c_str(), static_cast<int>(lines.size()), false, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 0);
    const std::string before = edit_check::Written(v->doc);
    answers = {1, 1, 1};
    CaretIn(v, 3);
    ViewDeleteRow(v);
    const std::string emptied = edit_check::Written(v->doc);
    ASSERT_NE(emptied.find("<TBODY>\n</TBODY>"), std::string::npos) << emptied;
    ASSERT_EQ(edit_check::AllChecks(v), "");
    // At the end of "b", in the first group's last row.
    const Para* b = LeavesOf(v)[2]->para;
    ViewSelectRange(v, b->id, b->length, b->id, b->length);
    c.edit(v);
    EXPECT_NE(edit_check::Written(v->doc), emptied);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), emptied);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    CloseSecondView(w);
  }
}

// Table > Insert Table over paragraphs that end in a table ending the page,
// whose last row group lost its only row: the new table ends the page as
// the old one did (no paragraph is typed into the emptied group to follow
// it), the group stays as it was, and Undo gives the bytes back.
TEST_F(TableEditTest, TableOfParagraphsEndingInAnEmptiedRowGroup) {
  struct Case {
    const char* name;
    int rows, columns;
  } cases[] = {{"one paragraph a row", 2, 1}, {"one row", 1, 2}, {"an empty row past them", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page("<P>x<TABLE BORDER><TR><TD>a<TBODY><TR><TD>c</TABLE>");
    const std::string before = edit_check::Written(v->doc);
    answers = {1, 1, 1};
    CaretIn(v, 2);
    ViewDeleteRow(v);
    const std::string emptied = edit_check::Written(v->doc);
    ASSERT_NE(emptied.find("<TBODY>\n</TBODY></TABLE>"), std::string::npos) << emptied;
    FromParas(0, 0, 1, -1, c.rows, c.columns)(v);
    const std::string made = edit_check::Written(v->doc);
    EXPECT_NE(made.find("<TBODY>\n</TBODY></TABLE></TD>"), std::string::npos) << made;
    EXPECT_EQ(made.find("<P>\n<P>"), std::string::npos) << made;
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), emptied);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    ViewRedo(v);
    EXPECT_EQ(edit_check::Written(v->doc), made);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// A table made of a paragraph with a floating picture, then centred: the
// undo of the centring lays the page out with other paragraphs where the
// cells stood, and the cell's list of floats goes with its content (it
// was read after the picture was freed). Undo gives the bytes back, and
// each state matches a full layout.
TEST_F(TableEditTest, UndoAroundACellWithAFloatMatchesAFullLayout) {
  struct Case {
    const char* name;
    bool rowToo;
  } cases[] = {{"centred", false}, {"centred, then a row inserted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page("<P>a<P>x<IMG SRC=\"a.gif\" ALIGN=right WIDTH=30 HEIGHT=20>");
    const std::string before = edit_check::Written(v->doc);
    FromParas(1, 0, 1, -1, 3, 2)(v);
    const std::string made = edit_check::Written(v->doc);
    CaretIn(v, 1);
    CmdCenterTable(v);
    ASSERT_NE(edit_check::Written(v->doc).find("<CENTER>"), std::string::npos);
    if (c.rowToo) {
      CaretIn(v, 1);
      ViewInsertRow(v, true);
      ViewUndo(v);
    }
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), made);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// A click on the empty end of a short row makes the row's missing cells
// up to the clicked column, as one undo step, and the caret goes into the
// clicked one; a click on a cell, a caption or beside the table changes
// nothing.
TEST_F(TableEditTest, ClickOnAShortRowMakesItsCells) {
  const char* const shortRow = "<P>x<TABLE BORDER><TR><TD>a<TD>b<TD>c<TR><TD>d</TABLE><P>y";
  struct Case {
    const char* name;
    const char* page;
    int depth;     // 0 the first table, 1 the table in its first cell
    int row, column;
    int dx;        // where in the column, from its left edge
    const char* body;  // "" : nothing changes
  } cases[] = {
      {"the last column", shortRow, 0, 1, 2, 3,
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD><TD>c</TD></TR><TR><TD>d</TD><TD></TD><TD></TD></TR></TABLE><P>y"},
      {"the middle column", shortRow, 0, 1, 1, 3,
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD><TD>c</TD></TR><TR><TD>d</TD><TD></TD></TR></TABLE><P>y"},
      {"a cell", shortRow, 0, 0, 1, 3, ""},
      {"beside the table", shortRow, 0, 1, 2, 400, ""},
      {"a nested table's short row", "<TABLE><TR><TD><TABLE BORDER><TR><TD>n<TD>m<TR><TD>o</TABLE><TD>z</TABLE>", 1, 1,
       1, 2,
       "<TABLE><TR><TD><TABLE BORDER><TR><TD>n</TD><TD>m</TD></TR><TR><TD>o</TD><TD></TD></TR></TABLE></TD><TD>z</TD></TR>"
       "</TABLE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 0);
    CaretIn(v, 0);
    vpara* t = v->vparaRoot;
    for (int d = 0; d <= c.depth; d++) {
      vpara* from = d ? VparaNext(t) : t;
      for (t = from; t && !t->Table(); t = VparaNext(t)) {
      }
      ASSERT_TRUE(t);
    }
    const TableMetrics* m = t->Table();
    const int32_t x = m->x + m->columnX[static_cast<size_t>(c.column)] + c.dx;
    const int32_t y = static_cast<int32_t>(m->rowY[static_cast<size_t>(c.row)]) + 2;
    const std::string before = edit_check::Written(v->doc);
    const std::string bodyBefore = Body(v);
    const UndoRecord* top = v->doc->undoList;
    const bool made = ViewFillRowAtPoint(v, x, y);
    EXPECT_EQ(made, *c.body != 0);
    if (!made) {
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(v->doc->undoList, top);
      CloseSecondView(w);
      continue;
    }
    EXPECT_EQ(Body(v), c.body);
    const std::string after = edit_check::Written(v->doc);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    // The click's caret lands in the new cell.
    v->pointerX = x;
    v->pointerY = y;
    ViewCaretAtClick(v);
    ASSERT_TRUE(v->caretPos.vp);
    vpara* cell = VparaCell(v->caretPos.vp);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->column, c.column);
    EXPECT_EQ(cell->row, c.row);
    // One undo step.
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(Body(v), bodyBefore);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewRedo(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
    EXPECT_EQ(edit_check::AllChecks(w), "");
    CloseSecondView(w);
  }
}

// Insert Row numbers only its own row: the ids below it wait for the next
// command, key, click or idle pass. Whatever runs before that (an undo, a
// save, typing, another command, a lookup of the selection by id) sees
// the ids a full numbering gives.
TEST_F(TableEditTest, InsertRowLeavesTheIdsBelowForLater) {
  const char* const page = "<P>x<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d<TR><TD>e<TD>f</TABLE><P>y";
  // Leaves: x a b c d e f y; the caret in c, or c..f selected.
  struct Case {
    const char* name;
    bool range;
    Command next;  // run with the ids still waiting
    const char* body;
  } cases[] = {
      {"undo at once", false, [](View* v) { ViewUndo(v); },
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR><TR><TD>e</TD><TD>f</TD></TR>"
       "</TABLE><P>y"},
      {"written at once", false, [](View*) {},
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD></TR><TR>"
       "<TD>e</TD><TD>f</TD></TR></TABLE><P>y"},
      {"typing at once", false, [](View* v) { ViewTypeChar(v, 'z'); },
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD></TR><TR><TD>zc</TD><TD>d</TD></TR><TR>"
       "<TD>e</TD><TD>f</TD></TR></TABLE><P>y"},
      {"another row at once", false, [](View* v) { ViewInsertRow(v, true); },
       "<P>x<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD></TR><TR>"
       "<TD></TD><TD></TD></TR><TR><TD>e</TD><TD>f</TD></TR></TABLE><P>y"},
      {"a column at once", false, [](View* v) { ViewInsertColumn(v); },
       "<P>x<TABLE BORDER><TR><TD></TD><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD></TD><TD></TD></TR><TR><TD></TD><TD>"
       "c</TD><TD>d</TD></TR><TR><TD></TD><TD>e</TD><TD>f</TD></TR></TABLE><P>y"},
      {"a range typed over", true, [](View* v) { ViewTypeChar(v, 'z'); }, nullptr},
  };
  // The page after the row and the next step, the ids numbered in between
  // (as a command's start numbers them).
  auto Reference = [&](const Case& c) {
    View* v = Page(page);
    if (c.range) ViewSelectRange(v, Leaves(v)[3]->para->id, 0, Leaves(v)[6]->para->id, 1);
    else CaretIn(v, 3);
    ViewInsertRow(v);
    TableTreeRenumber(v->doc);
    c.next(v);
    return edit_check::Written(v->doc);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = Reference(c);
    View* v = Page(page);
    View* w = SecondView(v, 300, 400);
    CaretIn(w, 7);
    const std::string before = edit_check::Written(v->doc);
    const Para* from = Leaves(v)[3]->para;
    const Para* to = Leaves(v)[6]->para;
    if (c.range) ViewSelectRange(v, from->id, 0, to->id, 1);
    else CaretIn(v, 3);
    ViewInsertRow(v);
    ASSERT_TRUE(TableTreeIdsStale(v->doc));
    c.next(v);
    EXPECT_EQ(edit_check::Written(v->doc), expected);
    if (c.body) {
      EXPECT_EQ(Body(v), c.body);
    }
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    // Undo goes back step by step to the exact bytes of before, the caret
    // in the paragraph it started in.
    for (int i = 0; i < 3 && edit_check::Written(v->doc) != before; i++) ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ASSERT_TRUE(v->caretPos.vp);
    EXPECT_EQ(v->caretPos.vp->para, from);
    CloseSecondView(w);
  }
}

// Read by id right after Insert Row, the selection names its paragraphs
// by the ids a numbering of the page gives them, and a lookup by such an
// id finds them.
TEST_F(TableEditTest, SelectionIdsAfterInsertRow) {
  for (bool range : {false, true}) {
    SCOPED_TRACE(range ? "range" : "caret");
    View* v = Page("<P>x<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d<TR><TD>e<TD>f</TABLE><P>y");
    const Para* from = Leaves(v)[3]->para;
    const Para* to = Leaves(v)[range ? 6 : 3]->para;
    ViewSelectRange(v, from->id, 0, to->id, range ? 1 : 0);
    ViewInsertRow(v);
    ASSERT_TRUE(TableTreeIdsStale(v->doc));
    const edit_text::SavedSel sel = edit_text::SaveSelection(v);
    EXPECT_EQ(ParaTreeCheck(v->doc->root), "");
    EXPECT_EQ(sel.startId, from->id);
    EXPECT_EQ(sel.endId, to->id);
    vpara* found = ViewFindVpara(v, nullptr, to->id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->para, to);
  }
}

// Each refusal tells why and leaves the bytes and the undo list alone.
TEST_F(TableEditTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    const char* page;
    int leaf;
    int answer;
    Command run;
    const char* message;
  } cases[] = {
      {"row inside a row span", "<TABLE><TR><TD ROWSPAN=2>a<TD>b<TR><TD>c</TABLE>", 2, 1,
       [](View* v) { ViewInsertRow(v); }, "You may not insert a row in the middle of a merged cell"},
      {"column inside a column span", "<TABLE><TR><TD COLSPAN=2>a<TR><TD>c<TD>d</TABLE>", 2, 1,
       [](View* v) { ViewInsertColumn(v); }, "You may not insert a column in the middle of a merged cell"},
      {"last row", "<TABLE><TR><TD><P><TD><P></TABLE>", 0, 1, [](View* v) { ViewDeleteRow(v); },
       "You may not remove the last row of a table"},
      {"last column", "<TABLE><TR><TD><P><TR><TD><P></TABLE>", 0, 1, [](View* v) { ViewDeleteColumn(v); },
       "You may not remove the last column of a table"},
      {"row a span crosses", "<TABLE><TR><TD ROWSPAN=2><P><TD><P><TR><TD><P></TABLE>", 1, 1,
       [](View* v) { ViewDeleteRow(v); }, "You may not remove a row which cells span"},
      {"column a span crosses", "<TABLE><TR><TD COLSPAN=2><P><TR><TD><P><TD><P></TABLE>", 2, 1,
       [](View* v) { ViewDeleteColumn(v); }, "You may not remove a column which cells span"},
      {"cancelled delete of text", k2x2, 0, 2, [](View* v) { ViewDeleteRow(v); },
       "At least one of the table cells you are attempting to delete contains data.\nDelete it anyway?"},
      {"outside a table", "<P>x<TABLE><TR><TD>a</TABLE>", 0, 1, [](View* v) { ViewInsertRow(v); }, "Not in a table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, c.leaf);
    UndoRecord* top = v->doc->undoList;
    boxes.clear();
    answers = {c.answer};
    c.run(v);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.message);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->undoList, top);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(TableEditTest, MergeRefusals) {
  struct Case {
    const char* page;
    int leaf, rows, columns;
    const char* message;
    int field;
  } cases[] = {
      {k2x2, 1, 1, 2, "This cell would stretch beyond the bounds of the table", 3},
      {k2x2, 2, 2, 1, "This cell would stretch beyond the bounds of the table", 4},
      {"<TABLE><TR><TD>a<TD ROWSPAN=2>b<TR><TD>c</TABLE>", 0, 1, 2, "This cell would stretch into another merged cell",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, c.leaf);
    TableDlgError e;
    EXPECT_FALSE(TableMergeCell(v, c.rows, c.columns, &e));
    EXPECT_EQ(e.text, c.message);
    EXPECT_EQ(e.field, c.field);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
  }
}

// A removed cell comes back whole on undo: its kind, attributes, every
// paragraph and the items kept around its tags.
TEST_F(TableEditTest, EncodedCellRoundTrips) {
  View* v = Page("<TABLE><TR><TH ALIGN=right><!-- c --><H2>t<B>i</B></H2><UL><LI>x</UL><TD>b</TABLE>");
  Para* cell = TableTreeRow(v->doc->root, 0) ? TableTreeRow(v->doc->root, 0)->child : nullptr;
  if (!cell) {
    // The table may not be the first top-level node.
    for (Para* p = v->doc->root; p && !cell; p = p->next)
      if (p->code == TAG_TABLE) cell = TableTreeRow(p, 0)->child;
  }
  ASSERT_NE(cell, nullptr);
  const std::string text = TableTreeEncode(cell);
  Para* back = TableTreeDecode(text.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(TableTreeEncode(back), text);
  html_free_paras(back);
  EXPECT_EQ(TableTreeDecode("(0,41,0,-"), nullptr);
  EXPECT_EQ(TableTreeDecode("(1,41,0,---)"), nullptr);
}

// Wide and tall tables edit in time linear in their size: the spans are
// cut at the grid as the layout cuts them.
TEST_F(TableEditTest, HugeSpansAndWidthsStayBounded) {
  std::string wide = "<TABLE><TR>";
  for (int i = 0; i < 10000; i++) wide += "<TD>";
  wide += "<TR><TD>x</TABLE>";
  View* v = Page(wide);
  CaretIn(v, 10000);
  answers = {1};
  ViewInsertRow(v);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  const std::string edited = edit_check::Written(v->doc);
  ViewUndo(v);
  ViewRedo(v);
  EXPECT_EQ(edit_check::Written(v->doc), edited);

  // Dissolved, its 10000 cells give their paragraphs back, numbered once;
  // undo puts the table back in one step, numbered once too, and redo
  // dissolves it again.
  ViewRemoveTable(v);
  const std::string dissolved = edit_check::Written(v->doc);
  EXPECT_EQ(Body(v).find("<TABLE"), std::string::npos);
  EXPECT_EQ(ParaTreeCheck(v->doc->root), "");
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), edited);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewRedo(v);
  EXPECT_EQ(edit_check::Written(v->doc), dissolved);
  EXPECT_EQ(ParaTreeCheck(v->doc->root), "");

  View* t = Page("<TABLE><TR><TD ROWSPAN=65535>a<TD>b<TR><TD>c</TABLE>");
  const std::string before = edit_check::Written(t->doc);
  CaretIn(t, 0);
  ViewSplitCell(t);
  EXPECT_EQ(Body(t), "<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD></TD><TD>c</TD></TR></TABLE>");
  EXPECT_EQ(edit_check::AllChecks(t), "");
  ViewUndo(t);
  EXPECT_EQ(edit_check::Written(t->doc), before);
}

}  // namespace

namespace {

// The Table dialog's changes to an existing table: size, borders and
// margins, caption; a smaller table asks first when it would drop text.
TEST_F(TableEditTest, AlterTableTakesTheSettings) {
  struct Case {
    const char* name;
    const char* page;
    std::function<void(TableSettings*)> change;
    bool typed;
    int answer;       // to the question about text in dropped cells (0: none asked)
    const char* body;  // "" unchanged
  } cases[] = {
      {"one more row and column", "<TABLE BORDER><TR><TD>a<TD>b</TABLE>",
       [](TableSettings* s) {
         s->rows = 2;
         s->columns = 3;
       },
       false, 0,
       "<TABLE BORDER><TR><TD>a</TD><TD>b</TD><TD></TD></TR><TR><TD></TD><TD></TD><TD></TD></TR></TABLE>"},
      {"empty cells go without a question", "<TABLE><TR><TD>a<TD><P><TR><TD><P><TD><P></TABLE>",
       [](TableSettings* s) {
         s->rows = 1;
         s->columns = 1;
       },
       false, 0, "<TABLE><TR><TD>a</TD></TR></TABLE>"},
      {"text in a dropped cell asks; cancelled", "<TABLE BORDER><TR><TD>a<TD>b</TABLE>",
       [](TableSettings* s) { s->columns = 1; }, false, 2, ""},
      {"text in a dropped cell asks; deleted", "<TABLE BORDER><TR><TD>a<TD>b</TABLE>",
       [](TableSettings* s) { s->columns = 1; }, false, 1, "<TABLE BORDER><TR><TD>a</TD></TR></TABLE>"},
      {"borders, spacing and padding; other attributes kept",
       "<TABLE BORDER=3 WIDTH=\"50%\" CELLPADDING=9><TR><TD>a</TABLE>",
       [](TableSettings* s) {
         s->borders = false;
         s->spacing = 0;
         s->padding = 1;
       },
       false, 0, "<TABLE CELLSPACING=0 WIDTH=\"50%\"><TR><TD>a</TD></TR></TABLE>"},
      {"a caption typed", "<TABLE BORDER><TR><TD>a</TABLE>", [](TableSettings* s) { s->caption = "Cap"; }, true, 0,
       "<TABLE BORDER><CAPTION>Cap</CAPTION><TR><TD>a</TD></TR></TABLE>"},
      {"the caption taken away", "<TABLE BORDER><CAPTION>old</CAPTION><TR><TD>a</TABLE>",
       [](TableSettings* s) { s->caption = ""; }, true, 0, "<TABLE BORDER><TR><TD>a</TD></TR></TABLE>"},
      {"only the caption's place", "<TABLE BORDER><CAPTION>old</CAPTION><TR><TD>a</TABLE>",
       [](TableSettings* s) { s->captionBelow = true; }, false, 0,
       "<TABLE BORDER><CAPTION ALIGN=Bottom>old</CAPTION><TR><TD>a</TD></TR></TABLE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, 0);
    TableSettings s;
    ASSERT_TRUE(TableReadSettings(v, &s));
    c.change(&s);
    boxes.clear();
    answers = {c.answer};
    TableDlgError e;
    const bool done = ViewAlterTable(v, s, c.typed, &e);
    EXPECT_EQ(boxes.size(), c.answer ? 1u : 0u);
    if (!*c.body) {
      EXPECT_FALSE(done);
      EXPECT_EQ(edit_check::Written(v->doc), before);
      EXPECT_EQ(v->doc->undoList, nullptr);
      CloseSecondView(w);
      continue;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(w), "");
    CloseSecondView(w);
  }
}

}  // namespace

namespace {

vpara* FirstTable(vpara* vp) {
  for (; vp; vp = vp->next) {
    if (vp->para && vp->para->code == TAG_TABLE) return vp;
    if (vpara* t = FirstTable(vp->firstChild)) return t;
  }
  return nullptr;
}

// What Center Table does with a table: centre it (1), take its own
// centring away (2), or nothing, when what is around it centres it (3).
TEST_F(TableEditTest, CentreStateOfATable) {
  struct Case {
    const char* page;
    int state;
  } cases[] = {
      {"<TABLE><TR><TD>a</TABLE>", 1},
      {"<CENTER><TABLE><TR><TD>a</TABLE></CENTER>", 2},
      {"<TABLE ALIGN=CENTER><TR><TD>a</TABLE>", 2},
      {"<CENTER><P>x<TABLE><TR><TD>a</TABLE></CENTER>", 3},
      {"<DIV ALIGN=center><TABLE><TR><TD>a</TABLE></DIV>", 3},
      {"<P>x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    View* v = Page(c.page);
    vpara* t = FirstTable(v->vparaRoot);
    EXPECT_EQ(TableCenterState(t ? t : Leaves(v)[0]), c.state);
    if (c.state != 3) continue;
    // Nothing to take away: the page stays as it is.
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, static_cast<int>(Leaves(v).size()) - 1);
    CmdCenterTable(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
  }
  // A table a centring item stands before is centred by it, as the menu says.
  View* v = Page("<TABLE><TR><TD>a</TABLE>");
  vpara* t = FirstTable(v->vparaRoot);
  ASSERT_NE(t, nullptr);
  t->para->flags |= kParaCentred;
  EXPECT_EQ(TableCenterState(t), 3);
}

}  // namespace

namespace {

// The first COLGROUP of the page takes the text nodes of the cell that
// follows it, and that cell's section goes: the tree of a column group
// that holds text, which the parser no longer makes (it puts such text in
// a cell) but a document may still come to hold.
void TextIntoColgroup(View* v) {
  Para* group = nullptr;
  for (Para* p = v->doc->root; p && !group; p = p->child ? p->child : p->next)
    if (p->code == TAG_COLGROUP) group = p;
  ASSERT_NE(group, nullptr);
  Para* section = group->next;
  ASSERT_TRUE(section && section->child && section->child->child);
  Para* cell = section->child->child;
  group->child = cell->child;
  for (Para* p = group->child; p; p = p->next) p->parent = group;
  cell->child = nullptr;
  group->next = section->next;
  section->next = nullptr;
  html_free_paras(section);
  ViewRelayout(v);
}

// A table is not made where one may not stand: the caret in text a
// column group holds (a page the fuzzer found) only beeps.
TEST_F(TableEditTest, CreateTableNowhereATableMayStand) {
  for (const char* page : {"<TABLE><COLGROUP>Se<P>y</COLGROUP><TR><TD>a</TABLE>",
                           "<TABLE><TR><TD><TABLE><COLGROUP span>S<P clear=all>y</COLGROUP><TR><TD>x</TABLE></TABLE>"}) {
    SCOPED_TRACE(page);
    View* v = Page(page);
    TextIntoColgroup(v);
    const std::string before = edit_check::Written(v->doc);
    bool found = false;
    for (vpara* l : Leaves(v))
      if (l->para && l->para->text && l->para->parent && l->para->parent->code == TAG_COLGROUP) {
        ViewSelectRange(v, l->para->id, 0, l->para->id, 0);
        found = true;
        break;
      }
    ASSERT_TRUE(found) << edit_check::Written(v->doc);
    boxes.clear();
    TableSettings s;
    TableDlgError e;
    EXPECT_TRUE(ViewCreateTable(v, s, &e));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
  }
}

// A new table at the caret: between the halves of a split paragraph; over
// a range inside a paragraph, the selected text split off into its cell.
TEST_F(TableEditTest, CreateTableKeepsTheText) {
  struct Case {
    const char* name;
    const char* page;
    int from, to;  // offsets in the first paragraph
    const char* body;
  } cases[] = {
      {"caret inside a paragraph", "<P>onetwo", 3, 3,
       "<P>one<TABLE BORDER CELLPADDING=2><TR><TD></TD></TR></TABLE><P>two"},
      {"a range", "<P>onetwo", 1, 4, "<P>o<TABLE BORDER CELLPADDING=2><TR><TD>net</TD></TR></TABLE><P>wo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    View* w = SecondView(v, 300, 400);
    const std::string before = edit_check::Written(v->doc);
    vpara* p = Leaves(v)[0];
    ViewSelectRange(v, p->para->id, c.from, p->para->id, c.to);
    TableSettings s;
    s.rows = 1;
    s.columns = 1;
    TableDlgError e;
    EXPECT_TRUE(ViewCreateTable(v, s, &e));
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(edit_check::AllChecks(w), "");
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    CloseSecondView(w);
  }
}

}  // namespace

namespace {

// The size proposed for a table of the selected paragraphs, and the
// refusals of a table made of them: a selection that is not one run of
// paragraphs, and Cancel in "Too few cells"; neither changes the page or
// its undo list, and only Cancel keeps the dialog open (false).
TEST_F(TableEditTest, TableOfParagraphsSizeAndRefusals) {
  struct Size {
    const char* page;
    int a, from, b, to;  // the range, leaves and offsets (-1: the end); a < 0 a caret
    int rows, columns;
  } sizes[] = {
      {"<P>a", -1, 0, 0, 0, 2, 2},
      {"<P>a<P>b", 0, 0, 0, -1, 1, 2},
      {"<P>a<P>b<P>c", 0, 0, 2, -1, 1, 3},
      {"<P>a<P>b<P>c<P>d<P>e<P>f", 0, 0, 5, -1, 3, 2},
      {"<P>a<P>b<P>c<P>d<P>e<P>f<P>g<P>h<P>i", 0, 0, 8, -1, 3, 3},
      {"<P>a<P>b<P>c<P>d<P>e<P>f<P>g<P>h<P>i", 0, 0, 7, -1, 4, 2},
      {"<P>1<P>2<P>3<P>4<P>5<P>6<P>7<P>8<P>9<P>10<P>11<P>12<P>13<P>14<P>15", 0, 0, 14, -1, 5, 3},
      // A heading counts once; a range up to the start of a paragraph leaves it out.
      {"<H2><P>h<P>i</H2><P>a<P>b", 0, 0, 3, -1, 1, 3},
      {"<P>a<P>b<P>c", 0, 0, 2, 0, 1, 2},
  };
  for (const Size& c : sizes) {
    SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.b));
    View* v = Page(c.page);
    const std::vector<vpara*> leaves = Leaves(v);
    if (c.a < 0) {
      CaretIn(v, 0);
    } else {
      Para* pa = leaves[static_cast<size_t>(c.a)]->para;
      Para* pb = leaves[static_cast<size_t>(c.b)]->para;
      ViewSelectRange(v, pa->id, c.from, pb->id, c.to < 0 ? pb->length : c.to);
    }
    int rows = 0, columns = 0;
    TableProposedSize(v, &rows, &columns);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
  }
  struct Refusal {
    const char* name;
    const char* page;
    int a, b;  // leaves selected whole
    int answer;
    bool done;  // what ViewCreateTable answers (false keeps the dialog open)
    const char* message;
  } refusals[] = {
      {"two list items", "<UL><LI>a<LI>b</UL>", 0, 1, 1, true,
       "The entire selection must be within one list item,  heading, or paragraph."},
      {"two cells", k2x2, 0, 1, 1, true, "The entire selection must be within one list item,  heading, or paragraph."},
      {"too few cells, cancelled", "<P>a<P>b<P>c", 0, 2, 2, false,
       "You have asked for fewer table cells than you had paragraphs selected. This will delete those extraneous "
       "paragraphs.  Was this intended?"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    const std::vector<vpara*> leaves = Leaves(v);
    Para* pa = leaves[static_cast<size_t>(c.a)]->para;
    Para* pb = leaves[static_cast<size_t>(c.b)]->para;
    ViewSelectRange(v, pa->id, 0, pb->id, pb->length);
    boxes.clear();
    answers = {c.answer};
    TableSettings s;
    s.rows = 1;
    s.columns = 2;
    TableDlgError e;
    EXPECT_EQ(ViewCreateTable(v, s, &e), c.done);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(), c.message);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
  // Made: the caret waits at the start of the first cell.
  View* v = Page("<P>x<P>a<P>b");
  const std::vector<vpara*> leaves = Leaves(v);
  ViewSelectRange(v, leaves[1]->para->id, 1, leaves[2]->para->id, 1);
  TableSettings s;
  s.rows = 1;
  s.columns = 2;
  TableDlgError e;
  EXPECT_TRUE(ViewCreateTable(v, s, &e));
  // The range began at the end of "a": that paragraph stays out.
  EXPECT_EQ(Body(v), "<P>x<P>a<TABLE BORDER CELLPADDING=2><TR><TD>b</TD><TD></TD></TR></TABLE><P>");
  ASSERT_TRUE(SelectionIsCaret(v->selection));
  ASSERT_NE(v->caretPos.vp, nullptr);
  EXPECT_EQ(v->caretPos.offset, 0);
  EXPECT_EQ(v->caretPos.vp->para->parent->code, TAG_TD);
  EXPECT_EQ(v->caretPos.vp->para->parent->parent->child, v->caretPos.vp->para->parent);
}

}  // namespace

namespace {

// Thousands of paragraphs selected: 2500 go into cells, the rest go as one
// record; one undo step gives the page back to the byte.
TEST_F(TableEditTest, ManyParagraphsMakeOneTable) {
  std::string page;
  for (int i = 0; i < 6000; i++) page += "<P>p" + std::to_string(i);
  View* v = Page(page);
  const std::string before = edit_check::Written(v->doc);
  const std::vector<vpara*> leaves = Leaves(v);
  ViewSelectRange(v, leaves.front()->para->id, 0, leaves.back()->para->id, leaves.back()->para->length);
  EXPECT_EQ(SelParaCount(v), 6000);
  TableSettings s;
  s.rows = 50;
  s.columns = 50;
  TableDlgError e;
  answers = {1};
  EXPECT_TRUE(ViewCreateTable(v, s, &e));
  const std::string body = Body(v);
  EXPECT_EQ(body.rfind("<TABLE BORDER CELLPADDING=2><TR><TD>p0</TD><TD>p1</TD>", 0), 0u);
  const std::string end = "<TD>p2499</TD></TR></TABLE><P>";
  EXPECT_EQ(body.substr(body.size() - std::min(body.size(), end.size())), end);
  EXPECT_EQ(body.find("p2500"), std::string::npos);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), before);
}

}  // namespace
