// The Table menu through the page window: the Table dialog makes a table
// at the caret and changes one, refusing sizes it may not make with its
// messages (the page unchanged); Merge Cell and Table Background Color
// change the cell around the caret; each result is one undo step.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "document/undo.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell_harness.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

std::function<void(XvtWindow)> script;
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

void SetText(XvtWindow dlg, short id, const char* text) {
  XvtWindow c = Ctl(dlg, id);
  ASSERT_NE(c, NULL_WIN);
  xvt_vobj_set_title(c, "");
  xvt_test_ctl_type(c, text);
}

std::string Text(XvtWindow dlg, short id) {
  char buf[200] = {};
  xvt_vobj_get_title(Ctl(dlg, id), buf, sizeof buf);
  return buf;
}

// The body as the page writes it, on one line.
std::string Body(View* v) {
  std::string w = PageHtml(v);
  size_t a = w.find("<BODY");
  a = w.find('>', a) + 1;
  std::string out;
  for (char c : w.substr(a, w.find("</BODY>") - a))
    if (c != '\n' && c != '\r') out += c;
  return out;
}

class TableDialogRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    xvt_dlg_set_modal_script(RunScript);
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& body) {
    const std::string page = userDir + "/t.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY>" << body
                                          << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("T"); }));
    return Window();
  }
  static void CaretIn(View* v, int leaf, int32_t offset) {
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    for (int i = 0; i < leaf && vp; ++i) vp = VparaNextLeaf(vp);
    ASSERT_NE(vp, nullptr);
    ViewSelectRange(v, vp->para->id, offset, vp->para->id, offset);
  }
};

TEST_F(TableDialogRun, CreateTableAtTheCaretWritesItsTags) {
  PageWindow* pw = OpenPage("<P>onetwo</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  CaretIn(v, 0, 3);
  bool ran = false;
  script = [&](XvtWindow dlg) {
    ran = true;
    EXPECT_EQ(Text(dlg, 3), "2");
    EXPECT_EQ(Text(dlg, 4), "2");
    EXPECT_EQ(Text(dlg, 11), "2");
    SetText(dlg, 3, "3");
    SetText(dlg, 4, "2");
    SetText(dlg, 6, "1");
    SetText(dlg, 11, "2");
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  MenuCommand(pw, 1202);  // Table > Create Table
  Tick();
  ASSERT_TRUE(ran);
  // The paragraph splits at the caret; the table stands between its halves.
  EXPECT_EQ(Body(v),
            "<P>one<TABLE BORDER CELLPADDING=2><TR><TD></TD><TD></TD></TR><TR><TD></TD><TD></TD></TR><TR>"
            "<TD></TD><TD></TD></TR></TABLE><P>two");
  // The caret is in the first cell; typing goes there.
  ViewTypeChar(v, 'x');
  Tick();
  EXPECT_NE(Body(v).find("<TR><TD>x</TD><TD></TD></TR>"), std::string::npos) << Body(v);
  ViewUndo(v);
  ViewUndo(v);
  EXPECT_EQ(PageHtml(v), before);
}

// Insert Table with paragraphs selected: the dialog proposes a cell for
// each (3 columns for an odd number divisible by 3, else 2), OK puts each
// paragraph into a cell; fewer cells than paragraphs asks first, and
// Cancel there keeps the dialog open and the page and its undo list as
// they were.
TEST_F(TableDialogRun, SelectedParagraphsFillTheCells) {
  struct Case {
    const char* name;
    int paras;                 // of <P>p0 ... <P>p8 <P>end, the first n selected
    const char* rows;          // proposed
    const char* columns;
    const char* typedRows;     // typed over the proposal ("" none)
    const char* typedColumns;
    int answer;                // to "Too few cells" (0: not asked)
    const char* body;          // "" unchanged
  } cases[] = {
      {"nine", 9, "3", "3", "", "", 0,
       "<TABLE BORDER CELLPADDING=2><TR><TD>p0</TD><TD>p1</TD><TD>p2</TD></TR><TR><TD>p3</TD><TD>p4</TD><TD>p5</TD>"
       "</TR><TR><TD>p6</TD><TD>p7</TD><TD>p8</TD></TR></TABLE><P>end"},
      {"eight", 8, "4", "2", "", "", 0,
       "<TABLE BORDER CELLPADDING=2><TR><TD>p0</TD><TD>p1</TD></TR><TR><TD>p2</TD><TD>p3</TD></TR><TR><TD>p4</TD>"
       "<TD>p5</TD></TR><TR><TD>p6</TD><TD>p7</TD></TR></TABLE><P>p8<P>end"},
      {"one", 1, "1", "2", "", "", 0, "<TABLE BORDER CELLPADDING=2><TR><TD>p0</TD><TD></TD></TR></TABLE><P>p1<P>p2<P>p3<P>p4<P>p5<P>p6<P>p7<P>p8<P>end"},
      {"too few cells, agreed", 3, "1", "3", "1", "2", 1,
       "<TABLE BORDER CELLPADDING=2><TR><TD>p0</TD><TD>p1</TD></TR></TABLE><P>p3<P>p4<P>p5<P>p6<P>p7<P>p8<P>end"},
      {"too few cells, cancelled", 3, "1", "3", "1", "2", 2, ""},
  };
  std::string page;
  for (int i = 0; i < 9; i++) page += "<P>p" + std::to_string(i) + "</P>";
  PageWindow* pw = OpenPage(page + "<P>end</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vpara* first = VparaFirstLeaf(v->vparaRoot);
    vpara* last = first;
    for (int i = 1; i < c.paras; i++) last = VparaNextLeaf(last);
    ViewSelectRange(v, first->para->id, 0, last->para->id, last->para->length);
    xvt_test_reset_boxes();
    bool ran = false;
    script = [&](XvtWindow dlg) {
      ran = true;
      EXPECT_EQ(Text(dlg, 3), c.rows);
      EXPECT_EQ(Text(dlg, 4), c.columns);
      if (*c.typedRows) SetText(dlg, 3, c.typedRows);
      if (*c.typedColumns) SetText(dlg, 4, c.typedColumns);
      if (c.answer) xvt_test_push_answer(c.answer);
      xvt_test_ctl_click(Ctl(dlg, 1));
      if (c.answer) {
        ASSERT_FALSE(xvt_test_boxes_seen().empty());
        EXPECT_EQ(xvt_test_boxes_seen().back(),
                  "Too few cells: You have asked for fewer table cells than you had paragraphs selected. This will "
                  "delete those extraneous paragraphs.  Was this intended?");
      }
      if (c.answer == 2) {
        // Cancel in the question: the dialog stays, nothing changed yet.
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
        EXPECT_EQ(PageHtml(v), before);
        xvt_test_ctl_click(Ctl(dlg, 2));
      }
    };
    MenuCommand(pw, 1202);  // Table > Create Table
    Tick();
    ASSERT_TRUE(ran);
    if (!*c.body) {
      EXPECT_EQ(PageHtml(v), before);
      EXPECT_EQ(v->doc->undoList, nullptr);
      continue;
    }
    EXPECT_EQ(Body(v), c.body);
    // The caret waits in the first cell; one undo step gives the page back.
    ViewTypeChar(v, 'x');
    Tick();
    EXPECT_NE(Body(v).find("<TR><TD>xp0</TD>"), std::string::npos) << Body(v);
    ViewUndo(v);
    ViewUndo(v);
    EXPECT_EQ(PageHtml(v), before);
    ViewRedo(v);
    EXPECT_EQ(Body(v), c.body);
    ViewUndo(v);
    ASSERT_EQ(PageHtml(v), before);
  }
}

TEST_F(TableDialogRun, BadSizesAreRefusedAndChangeNothing) {
  PageWindow* pw = OpenPage("<P>one</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  CaretIn(v, 0, 3);
  struct Case {
    const char* rows;
    const char* columns;
    bool okEnabled;
    const char* message;  // on OK; "" none
  } cases[] = {
      {"300", "2", false, ""},
      {"0", "2", false, ""},
      {"2x", "3", true, ""},  // the letter goes
      {"100", "51", true, "Error: Table is too big"},
      {"80", "45", true, "Error: Table is too big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rows) + " x " + c.columns);
    xvt_test_reset_boxes();
    bool ran = false;
    script = [&](XvtWindow dlg) {
      ran = true;
      SetText(dlg, 3, c.rows);
      SetText(dlg, 4, c.columns);
      EXPECT_EQ(xvt_vobj_is_enabled(Ctl(dlg, 1)), c.okEnabled);
      if (*c.message) {
        xvt_test_push_answer(1);
        xvt_test_ctl_click(Ctl(dlg, 1));
        ASSERT_FALSE(xvt_test_boxes_seen().empty());
        EXPECT_EQ(xvt_test_boxes_seen().back(), c.message);
        // Still open, the numbers as typed.
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
      }
      xvt_test_ctl_click(Ctl(dlg, 2));
    };
    MenuCommand(pw, 1202);
    Tick();
    ASSERT_TRUE(ran);
    EXPECT_EQ(PageHtml(v), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
  }
}

TEST_F(TableDialogRun, AlterMergeAndColourTheTableAroundTheCaret) {
  PageWindow* pw = OpenPage("<TABLE BORDER><TR><TD>a<TD>b<TR><TD>c<TD>d</TABLE>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretIn(v, 0, 0);
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Text(dlg, 3), "2");
    EXPECT_EQ(Text(dlg, 4), "2");
    SetText(dlg, 4, "3");
    SetText(dlg, 7, "Cap");
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  MenuCommand(pw, 1208);  // Alter Table
  Tick();
  EXPECT_EQ(Body(v),
            "<TABLE BORDER><CAPTION>Cap</CAPTION><TR><TD>a</TD><TD>b</TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD>"
            "<TD></TD></TR></TABLE>");
  CaretIn(v, 1, 0);  // the cell of a
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(Text(dlg, 4), "1");
    EXPECT_EQ(Text(dlg, 3), "2");
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  MenuCommand(pw, 1211);  // Merge Cell
  Tick();
  EXPECT_EQ(Body(v),
            "<TABLE BORDER><CAPTION>Cap</CAPTION><TR><TD COLSPAN=2>a</TD><TD></TD></TR><TR><TD>c</TD><TD>d</TD>"
            "<TD></TD></TR></TABLE>");
  CaretIn(v, 1, 0);
  script = [&](XvtWindow dlg) {
    SetText(dlg, 5, "yellow");
    xvt_test_ctl_click(Ctl(dlg, 7));  // This row
    xvt_test_ctl_click(Ctl(dlg, 1));
  };
  MenuCommand(pw, 1523);  // Background Color
  Tick();
  EXPECT_EQ(Body(v),
            "<TABLE BORDER><CAPTION>Cap</CAPTION><TR><TD BGCOLOR=\"yellow\" COLSPAN=2>a</TD><TD "
            "BGCOLOR=\"yellow\"></TD></TR><TR><TD>c</TD><TD>d</TD><TD></TD></TR></TABLE>");
  // Three steps back to the page as it came.
  for (int i = 0; i < 3; i++) ViewUndo(v);
  EXPECT_EQ(Body(v), "<TABLE BORDER><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>");
}

}  // namespace
