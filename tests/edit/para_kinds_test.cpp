// Paragraph kinds, lists and their items, and New paragraph: what the page
// writes after the command, after Undo (the page as it was) and after Redo,
// the view sound throughout; and the refusals, which change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_page_test.h"
#include "edit/format.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/caret.h"
#include "view/selection_view.h"

namespace {

std::vector<std::string> boxes;
int Record(const XvtModalBox& box) {
  boxes.push_back(box.text);
  return 1;
}

class ParaKindsTest : public EditPageTest {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    boxes.clear();
    old = xvt_dm_get_script();
    xvt_dm_set_script(Record);
  }
  void TearDown() override {
    xvt_dm_set_script(old);
    EditPageTest::TearDown();
  }
  // Selects from visible character `from` of leaf a to `to` of leaf b.
  static void Select(View* v, int a, int from, int b, int to) {
    vpara* pa = Leaves(v)[static_cast<size_t>(a)];
    vpara* pb = Leaves(v)[static_cast<size_t>(b)];
    ViewSelectRange(v, pa->para->id, ParaVisibleOffset(pa->para, from), pb->para->id,
                    ParaVisibleOffset(pb->para, to));
  }
  XvtModalScript old = nullptr;
};

using Command = std::function<void(View*)>;

TEST_F(ParaKindsTest, CommandsUndoAndRedo) {
  struct Case {
    const char* name;
    const char* page;
    int a, from, b, to;
    Command run;
    const char* body;
  } cases[] = {
      {"quote over two", "<P>one<P>two<P>three", 0, 1, 1, 1, [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); },
       "<BLOCKQUOTE>one<P>two</BLOCKQUOTE><P>three"},
      {"quote nests", "<BLOCKQUOTE><P>one</BLOCKQUOTE>", 0, 0, 0, 1,
       [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); }, "<BLOCKQUOTE><BLOCKQUOTE>one</BLOCKQUOTE></BLOCKQUOTE>"},
      {"preformatted", "<P>one<P>two", 1, 0, 1, 0, [](View* v) { ViewSetParaKind(v, TAG_PRE); },
       "<P>one<PRE>two</PRE>"},
      {"address takes a heading whole", "<P>one<H2>two</H2>", 0, 1, 1, 1,
       [](View* v) { ViewSetParaKind(v, TAG_ADDRESS); }, "<ADDRESS>one<H2>two</H2></ADDRESS>"},
      {"bulleted list", "<P>one<P>two<P>three", 0, 0, 2, 1, [](View* v) { ViewSetList(v, TAG_UL); },
       "<UL><LI>one<LI>two<LI>three</UL><P>"},
      // Only a list at the end of the page gets a paragraph after it.
      {"list before a paragraph", "<P>one<P>two<P>three", 0, 0, 1, 1, [](View* v) { ViewSetList(v, TAG_OL); },
       "<OL><LI>one<LI>two</OL><P>three"},
      {"definition list alternates", "<P>one<P>two<P>three", 0, 0, 2, 1, [](View* v) { ViewSetList(v, TAG_DL); },
       "<DL><DT>one<DD>two<DT>three</DL><P>"},
      {"whole UL to OL", "<UL><LI>one<LI>two</UL>", 0, 0, 1, 3, [](View* v) { ViewSetList(v, TAG_OL); },
       "<OL><LI>one<LI>two</OL>"},
      {"whole UL to DL", "<UL><LI>one<LI>two</UL>", 0, 0, 1, 3, [](View* v) { ViewSetList(v, TAG_DL); },
       "<DL><DT>one<DD>two</DL>"},
      {"whole DL to UL", "<DL><DT>one<DD>two</DL>", 0, 0, 1, 3, [](View* v) { ViewSetList(v, TAG_UL); },
       "<UL><LI>one<LI>two</UL>"},
      {"term to definition", "<DL><DT>one<DD>two</DL>", 0, 1, 0, 1,
       [](View* v) { ViewMakeDefinitionItem(v, TAG_LI); }, "<DL><DD>one<DD>two</DL>"},
      {"definition to term", "<DL><DT>one<DD>two</DL>", 1, 1, 1, 1,
       [](View* v) { ViewMakeDefinitionItem(v, TAG_DT); }, "<DL><DT>one<DT>two</DL>"},
      {"remove format takes the whole list", "<UL><LI>one<LI>two</UL><P>three", 1, 1, 1, 1, CmdRemoveFormat,
       "<P>one<P>two<P>three"},
      {"remove format takes a quote", "<BLOCKQUOTE><P>one<P>two</BLOCKQUOTE>", 0, 1, 0, 1, CmdRemoveFormat,
       "<P>one<P>two"},
      {"new paragraph carries ALIGN", "<P ALIGN=center>onetwo", 0, 3, 0, 3, ViewNewParagraph,
       "<P ALIGN=center>one<P ALIGN=center>two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    const std::string before = Body(v);
    Select(v, c.a, c.from, c.b, c.to);
    c.run(v);
    const std::string after = Body(v);
    EXPECT_EQ(after, c.body);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_TRUE(v->doc->flags & kDocModified);
    ASSERT_NE(v->doc->undoList, nullptr);
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    ViewUndo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(ParaKindsTest, RefusalsChangeNothing) {
  struct Case {
    const char* page;
    int a, b;
    Command run;
    const char* message;
  } cases[] = {
      {"<PRE>one</PRE>", 0, 0, [](View* v) { ViewSetParaKind(v, TAG_PRE); },
       "You may not put this type of paragraph inside itself"},
      {"<H1>one</H1>", 0, 0, [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); },
       "This type of paragraph may not be put inside a heading."},
      {"<ADDRESS><P>one</ADDRESS>", 0, 0, [](View* v) { ViewSetList(v, TAG_UL); },
       "Lists may not be put inside a heading, preformatted paragraph or quote."},
      {"<DL><DT>one<DD>two</DL>", 0, 1, [](View* v) { ViewMakeDefinitionItem(v, TAG_DT); },
       "Try doing this one list item or paragraph at a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    boxes.clear();
    View* v = Page(c.page);
    const std::string before = Body(v);
    Select(v, c.a, 0, c.b, 1);
    c.run(v);
    EXPECT_EQ(Body(v), before);
    EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    EXPECT_EQ(v->doc->undoList, nullptr);
    EXPECT_FALSE(v->doc->flags & kDocModified);
  }
}

}  // namespace
