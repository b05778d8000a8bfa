// Edits inside table cells through the edit refresh: the tables around the
// cell are laid out again (not the page), and the result equals a full
// layout of the edited tree, with the page cut into small y bands so that
// a table's rows and cells lie in bands after the table's own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "edit_test_util.h"
#include "layout_test_util.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/layout.h"
#include "view/page_y.h"

namespace {

using edit_check::EndItem;
using edit_check::StartItem;

struct Bands {
  explicit Bands(int size) : saved(pageBandSize) { pageBandSize = size; }
  ~Bands() { pageBandSize = saved; }
  int saved;
};

class CellEditTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  static vpara* LeafWith(View* v, const char* text) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && std::string(vp->para->text, vp->para->length).find(text) != std::string::npos)
        return vp;
    return nullptr;
  }
};

enum class Op { Type, Backspace, Paste, DeleteRange, Split };

struct Case {
  const char* name;
  const char* page;
  const char* in;    // text of the paragraph edited
  Op op;
  bool wholePage;    // laid out with the whole view (tables in tables, floats in cells)
};

const char kBelow[] = "<P>After the table, a paragraph.</P><H2>a heading</H2><P>and the last one.</P>";

const Case kCases[] = {
    {"single-line cell", "<P>top</P><TABLE BORDER=1><TR><TD>aa<TD>bb</TABLE>", "bb", Op::Type, false},
    {"cell growing a line", "<P>top</P><TABLE BORDER=1><TR><TD WIDTH=120>some words<TD>b</TABLE>", "some words",
     Op::Type, false},
    {"cell losing a line", "<P>top</P><TABLE BORDER=1><TR><TD WIDTH=120>two lines of words here<TD>b</TABLE>",
     "two lines", Op::DeleteRange, false},
    {"backspace in a cell", "<P>top</P><TABLE><TR><TD>left<TD>right cell</TABLE>", "right cell", Op::Backspace,
     false},
    {"paste into a cell", "<P>top</P><TABLE BORDER=2 CELLPADDING=3><TR><TD WIDTH=150>paste here<TD>x</TABLE>",
     "paste here", Op::Paste, false},
    {"row spans", "<P>top</P><TABLE BORDER=1><TR><TD ROWSPAN=2 WIDTH=100>spanning<TD>r0<TR><TD>r1<TR><TD>r2<TD>z</TABLE>",
     "spanning", Op::Type, false},
    {"caption", "<P>top</P><TABLE BORDER=1><CAPTION>The caption</CAPTION><TR><TD>c</TABLE>", "The caption", Op::Type,
     false},
    {"several paragraphs in a cell", "<P>top</P><TABLE BORDER=1><TR><TD WIDTH=130><P>first para<P>second para<TD>b</TABLE>",
     "second para", Op::Type, false},
    {"table in a list", "<UL><LI>item<LI><TABLE BORDER=1><TR><TD WIDTH=110>in a list<TD>q</TABLE></UL>", "in a list",
     Op::Type, false},
    {"nested table", "<P>top</P><TABLE BORDER=1><TR><TD>out<TABLE BORDER=1><TR><TD WIDTH=90>inner cell</TABLE></TABLE>",
     "inner cell", Op::Type, true},
    {"float in a cell",
     "<P>top</P><TABLE BORDER=1><TR><TD WIDTH=140><IMG SRC=\"f.gif\" WIDTH=30 HEIGHT=40 ALIGN=LEFT>beside the "
     "picture<TD>b</TABLE>",
     "beside", Op::Type, true},
    {"picture without a size in a cell",
     "<P>top</P><TABLE BORDER=1><TR><TD WIDTH=150><IMG SRC=\"a.gif\">after the picture<TD>b</TABLE>",
     "after the picture", Op::Type, false},
    {"split in a cell", "<P>top</P><TABLE BORDER=1><TR><TD>split here<TD>b</TABLE>", "split here", Op::Split, true},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CellEdits : public CellEditTest, public ::testing::WithParamInterface<Case> {};

// Each edit, several times over (the cell grows, shrinks and moves what
// follows), matches a full layout; only where tables nest or a cell holds
// a float, or the edit makes paragraphs, is the page laid out whole.
TEST_P(CellEdits, MatchAFullLayout) {
  const Case& c = GetParam();
  for (int band : {256, 2, 1}) {
    SCOPED_TRACE("band size " + std::to_string(band));
    Bands bands(band);
    View* v = Layout(std::string(c.page) + kBelow, 300, 400);
    ViewSetFocus(v);
    ViewRedrawAll(v);
    ASSERT_EQ(edit_check::AllChecks(v), "");
    vpara* first = LeafWith(v, c.in);
    ASSERT_NE(first, nullptr);
    const int32_t id = first->para->id;
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE("round " + std::to_string(round));
      vpara* leaf = ViewFindVpara(v, nullptr, id);
      ASSERT_NE(leaf, nullptr);
      const int32_t len = leaf->para->length;
      const int64_t layouts = ViewFullLayoutCount();
      switch (c.op) {
        case Op::Type:
          ViewSelectRange(v, id, len, id, len);
          for (char ch : std::string(" more words")) {
            ViewTypeChar(v, ch);
            ChunkyIdleReset();  // the idle pass between keystrokes
          }
          break;
        case Op::Backspace:
          ViewSelectRange(v, id, len, id, len);
          for (int k = 0; k < 3; k++) {
            ViewDeleteBackward(v);
            ChunkyIdleReset();
          }
          break;
        case Op::Paste:
          ViewSelectRange(v, id, 1, id, 1);
          ViewInsertText(v, "pasted text that wraps", 22, false, false);
          break;
        case Op::DeleteRange:
          ViewSelectRange(v, id, 3, id, len / 2 + round);
          ViewInsertText(v, "", 0, false, false);
          break;
        case Op::Split: {
          const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
          ViewSelectRange(v, id, 2, id, 2);
          ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
          break;
        }
      }
      ChunkyIdleReset();
      DocFormatPendingViews(v->doc);
      if (!c.wholePage) {
        EXPECT_EQ(ViewFullLayoutCount(), layouts) << "the page was laid out whole";
      }
      ASSERT_EQ(edit_check::AllChecks(v), "");
      ASSERT_EQ(std::string(ViewBandsCheck(v)), "");
    }
    // Undone, the page comes back as it was laid out.
    while (v->doc->undoList) ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    ASSERT_EQ(edit_check::AllChecks(v), "");
  }
}

// What a table holds is worked out once and kept while its parts stand: a
// floating picture that comes into one cell by an edit makes the next edit
// in another cell lay out the view, and a table laid out afresh without
// the picture is edited in place again.
TEST_F(CellEditTest, AFloatComingIntoACellIsSeenByTheNextEdit) {
  View* v = Layout(std::string("<P>top</P><TABLE BORDER=1><TR><TD WIDTH=140>first cell<TD>second cell</TABLE>") +
                       kBelow,
                   300, 400);
  ViewSetFocus(v);
  const int32_t a = LeafWith(v, "first cell")->para->id, b = LeafWith(v, "second cell")->para->id;
  auto typeAtEnd = [&](int32_t id) {
    const int32_t len = ViewFindVpara(v, nullptr, id)->para->length;
    ViewSelectRange(v, id, len, id, len);
    ViewTypeChar(v, 'x');
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
  };
  int64_t layouts = ViewFullLayoutCount();
  typeAtEnd(a);
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  char img[200];
  html_make_tag_attrs(img, TAG_IMG, " SRC=\"f.gif\" WIDTH=30 HEIGHT=40 ALIGN=LEFT");
  ViewSelectRange(v, b, 0, b, 0);
  ViewInsertText(v, img, html_item_len(img), false, false);
  ChunkyIdleReset();
  DocFormatPendingViews(v->doc);
  ASSERT_EQ(edit_check::AllChecks(v), "");
  layouts = ViewFullLayoutCount();
  typeAtEnd(a);
  EXPECT_GT(ViewFullLayoutCount(), layouts) << "the float in the cell went unseen";
  ASSERT_EQ(edit_check::AllChecks(v), "");
  // The picture taken out again and the page laid out afresh: no float.
  ViewUndo(v);
  ViewUndo(v);
  ChunkyIdleReset();
  ViewFreeLayout(v);
  ViewRelayout(v);
  layouts = ViewFullLayoutCount();
  typeAtEnd(a);
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  ASSERT_EQ(edit_check::AllChecks(v), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CellEdits, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* s = info.param.name; *s; s++) n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
  return n;
});

}  // namespace
