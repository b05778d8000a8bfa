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
#include "view/cursor_keys.h"
#include "view/selection_view.h"

namespace {

// Runs paragraph, list, definition-item and remove-format commands on small pages and compares the
// text each page writes. The fixture installs a modal-box script for the length of a test, so a
// command that would ask or refuse leaves its wording in this shared vector instead of waiting for
// a person. A case loads its page, notes the written body, selects by leaf and visible character,
// runs its command, and then checks the body, the boxes, the undo list and the view. The body has
// to be noted before the command runs, because undo and refusals are judged against it.
std::vector<std::string> boxes;
// Answers every box with 1 after storing its text, so comparing the whole vector checks both the
// wording and the number of boxes shown.
int Record(const XvtModalBox& box) {
  boxes.push_back(box.text);
  return 1;
}

class ParaKindsTest : public EditPageTest {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    // The vector is file-wide and outlives each fixture, so boxes from an earlier test would
    // otherwise be counted in this one.
    boxes.clear();
    // The script in force must be read before Record replaces it, or TearDown would have nothing
    // to put back.
    old = xvt_dm_get_script();
    xvt_dm_set_script(Record);
  }
  void TearDown() override {
    // Without this, Record would stay installed for whatever test runs next in the process.
    xvt_dm_set_script(old);
    EditPageTest::TearDown();
  }
  // Selects from visible character `from` of leaf a to `to` of leaf b.
  static void Select(View* v, int a, int from, int b, int to) {
    // Leaf numbers count from 0 and are not range-checked: a case must name leaves its page really
    // has.
    vpara* pa = Leaves(v)[static_cast<size_t>(a)];
    vpara* pb = Leaves(v)[static_cast<size_t>(b)];
    // A paragraph's text also holds its tags as items, so a visible character is not a byte
    // offset. In "<P><B>one two</B> three" the B start item comes before the "o", and character 4
    // (the "t" of "two") lies further along in the bytes.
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
    // Leaf and visible character of each end; equal ends make a caret. For example 1, 4, 1, 7 on
    // "<DL><DT>t<DD>one two three</DL>" goes to the second leaf and selects "two".
    int a, from, b, to;
    Command run;
    // The page as the writer puts it, which can differ in form from the input: the P given inside
    // the quote in "quote nests" is not written back.
    const char* body;
  } cases[] = {
      {"quote over two", "<P>one<P>two<P>three", 0, 0, 1, 3, [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); },
       "<BLOCKQUOTE>one<P>two</BLOCKQUOTE><P>three"},
      {"quote nests", "<BLOCKQUOTE><P>one</BLOCKQUOTE>", 0, 0, 0, 3,
       [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); }, "<BLOCKQUOTE><BLOCKQUOTE>one</BLOCKQUOTE></BLOCKQUOTE>"},
      {"preformatted", "<P>one<P>two", 1, 0, 1, 0, [](View* v) { ViewSetParaKind(v, TAG_PRE); },
       "<P>one<PRE>two</PRE>"},
      {"address takes a heading whole", "<P>one<H2>two</H2>", 0, 0, 1, 1,
       [](View* v) { ViewSetParaKind(v, TAG_ADDRESS); }, "<ADDRESS>one<H2>two</H2></ADDRESS>"},
      {"bulleted list", "<P>one<P>two<P>three", 0, 0, 2, 5, [](View* v) { ViewSetList(v, TAG_UL); },
       "<UL><LI>one<LI>two<LI>three</UL><P>"},
      // Only a list at the end of the page gets a paragraph after it.
      {"list before a paragraph", "<P>one<P>two<P>three", 0, 0, 1, 3, [](View* v) { ViewSetList(v, TAG_OL); },
       "<OL><LI>one<LI>two</OL><P>three"},
      {"definition list alternates", "<P>one<P>two<P>three", 0, 0, 2, 5, [](View* v) { ViewSetList(v, TAG_DL); },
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
      // Part of an item: that part becomes an item of its own.
      {"term out of a definition's middle", "<DL><DT>t<DD>one two three</DL>", 1, 4, 1, 7,
       [](View* v) { ViewMakeDefinitionItem(v, TAG_DT); }, "<DL><DT>t<DD>one <DT>two<DD>three</DL>"},
      {"term from a definition's start", "<DL><DD>one two</DL>", 0, 0, 0, 3,
       [](View* v) { ViewMakeDefinitionItem(v, TAG_DT); }, "<DL><DT>one<DD>two</DL>"},
      {"an item of its own in a bulleted list", "<UL><LI>one two</UL><P>x", 0, 4, 0, 7,
       [](View* v) { ViewMakeDefinitionItem(v, TAG_LI); }, "<UL><LI>one <LI>two</UL><P>x"},
      {"remove format takes the whole list", "<UL><LI>one<LI>two</UL><P>three", 1, 1, 1, 1, CmdRemoveFormat,
       "<P>one<P>two<P>three"},
      {"remove format takes a quote", "<BLOCKQUOTE><P>one<P>two</BLOCKQUOTE>", 0, 1, 0, 1, CmdRemoveFormat,
       "<P>one<P>two"},
      // Part of a paragraph: only that part changes, the rest stays P.
      {"heading on part of a paragraph", "<P>one two three", 0, 4, 0, 7, [](View* v) { ViewSetHeading(v, 2); },
       "<P>one <H2>two</H2><P>three"},
      {"a split closes and reopens bold", "<P><B>one two</B> three", 0, 4, 0, 7,
       [](View* v) { ViewSetHeading(v, 1); }, "<P><B>one </B><H1><B>two</B></H1><P>three"},
      {"quote from the middle of one to another", "<P>one two<P>three four", 0, 4, 1, 5,
       [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); }, "<P>one <BLOCKQUOTE>two<P>three</BLOCKQUOTE><P>four"},
      {"list on the end of a paragraph", "<P>one two", 0, 4, 0, 7, [](View* v) { ViewSetList(v, TAG_UL); },
       "<P>one <UL><LI>two</UL><P>"},
      // The caret at the end of a paragraph with text opens a new block.
      {"heading after a paragraph", "<P>one<P>two", 0, 3, 0, 3, [](View* v) { ViewSetHeading(v, 3); },
       "<P>one<H3></H3><P>two"},
      {"an empty paragraph becomes the heading", "<P>one<P><P>two", 1, 0, 1, 0, [](View* v) { ViewSetHeading(v, 3); },
       "<P>one<H3></H3><P>two"},
      {"quote after a paragraph", "<P>one<P>two", 0, 3, 0, 3, [](View* v) { ViewSetParaKind(v, TAG_BLOCKQUOTE); },
       "<P>one<BLOCKQUOTE></BLOCKQUOTE><P>two"},
      {"list after the last paragraph", "<P>one", 0, 3, 0, 3, [](View* v) { ViewSetList(v, TAG_OL); },
       "<P>one<OL><LI></OL><P>"},
      // Items of a list, not all of it: a list nested in the item before.
      {"nest two items", "<UL><LI>one<LI>two<LI>three<LI>four</UL>", 1, 0, 2, 5,
       [](View* v) { ViewSetList(v, TAG_UL); }, "<UL><LI>one<UL><LI>two<LI>three</UL><LI>four</UL>"},
      {"nest as another kind", "<UL><LI>one<LI>two<LI>three</UL>", 2, 0, 2, 5, [](View* v) { ViewSetList(v, TAG_DL); },
       "<UL><LI>one<LI>two<DL><DD>three</DL></UL>"},
      {"outdent a nested list", "<UL><LI>one<UL><LI>two<LI>three</UL><LI>four</UL>", 1, 1, 1, 1, CmdRemoveFormat,
       "<UL><LI>one<LI>two<LI>three<LI>four</UL>"},
      {"outdent keeps what followed in the item", "<UL><LI>one<UL><LI>two</UL><P>more<LI>four</UL>", 1, 0, 1, 3,
       CmdRemoveFormat, "<UL><LI>one<LI>two<P>more<LI>four</UL>"},
      {"outdent into a definition list", "<DL><DT>one<DD>x<UL><LI>two</UL></DL>", 2, 0, 2, 3, CmdRemoveFormat,
       "<DL><DT>one<DD>x<DD>two</DL>"},
      {"new paragraph carries ALIGN", "<P ALIGN=center>onetwo", 0, 3, 0, 3, ViewNewParagraph,
       "<P ALIGN=center>one<P ALIGN=center>two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    View* v = Page(c.page);
    // Taken from the writer and not from c.page, since the two may spell the same page
    // differently.
    const std::string before = Body(v);
    Select(v, c.a, c.from, c.b, c.to);
    c.run(v);
    const std::string after = Body(v);
    EXPECT_EQ(after, c.body);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_TRUE(v->doc->flags & kDocModified);
    // An ASSERT, as the count and the undo below need a record; a failure here leaves the whole
    // test, so later cases do not run.
    ASSERT_NE(v->doc->undoList, nullptr);
    // A command that splits a paragraph and regroups the pieces still makes a single record, which
    // is why one ViewUndo must restore everything.
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    ViewUndo(v);
    // Any formatting still pending is finished before the view is checked; the redo below does the
    // same.
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    DocFormatPendingViews(v->doc);
    // Compared with what the command itself wrote, so the round trip is tested even when the body
    // differs from the expected one.
    EXPECT_EQ(Body(v), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(ParaKindsTest, RefusalsChangeNothing) {
  struct Case {
    const char* page;
    // The selection runs from the start of leaf a to just after the first character of leaf b.
    // With 0, 1 the definition-list case touches two items, which is what gets it refused.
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
    // A freshly loaded page has no undo records, so a null list means the refused command recorded
    // nothing.
    EXPECT_EQ(v->doc->undoList, nullptr);
    EXPECT_FALSE(v->doc->flags & kDocModified);
  }
}

// With Complex Lists on, a nested list gets an item of its own, and the
// first items of a list may nest; off, they have no item to go into.
TEST_F(ParaKindsTest, ComplexListsDecideWhereANestedListGoes) {
  struct Case {
    int complex;
    // Leaves selected whole: 1, 1 is "two" alone, which has "one" before it to nest under, while
    // 0, 1 starts at the first item.
    int a, b;
    const char* body;
  } cases[] = {
      {1, 1, 1, "<UL><LI>one<LI><UL><LI>two</UL><LI>three</UL>"},
      {1, 0, 1, "<UL><LI><UL><LI>one<LI>two</UL><LI>three</UL>"},
      {0, 0, 1, "<UL><LI>one<LI>two<LI>three</UL>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A global setting, so it must be set before the command and put back after the loop. The
    // loop's own checks are EXPECTs, so a failing case still reaches that reset.
    complexListsPref = c.complex;
    View* v = Page("<UL><LI>one<LI>two<LI>three</UL>");
    const std::string before = Body(v);
    // Character 3 is the end of both "one" and "two", the only leaves the cases end on.
    Select(v, c.a, 0, c.b, 3);
    ViewSetList(v, TAG_UL);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    // The last case expects an unchanged page, so there is no edit to take back.
    if (Body(v) != before) {
      ViewUndo(v);
      DocFormatPendingViews(v->doc);
      EXPECT_EQ(Body(v), before);
    }
  }
  complexListsPref = 0;
  // A caret in an item with more after it: nesting needs a selection.
  View* v = Page("<UL><LI><P>one<P>two</UL>");
  // The caret is in "one", and the same item also holds "two", so the command cannot tell how much
  // of the item to nest.
  Select(v, 0, 1, 0, 1);
  ViewSetList(v, TAG_OL);
  // The vector was last cleared in SetUp, so this also requires that no command in the loop above
  // showed a box, including the one that changed nothing.
  EXPECT_EQ(boxes, std::vector<std::string>{"You must select exactly what you want to form into a nested list"});
  EXPECT_EQ(v->doc->undoList, nullptr);
}

}  // namespace
