// Type styles and paragraph formats over the selection: what the page
// writes afterwards, one undo step per command, the same characters still
// selected, and the view sound after every step.
#include <gtest/gtest.h>

#include <string>

#include "edit_page_test.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "view/caret.h"
#include "view/selection_view.h"

namespace {

class FormatTest : public EditPageTest {
 protected:
  static vpara* Leaf(View* v, int i) { return Leaves(v)[static_cast<size_t>(i)]; }
  // Selects visible characters [from, to) of leaf i.
  static void Select(View* v, int leaf, int from, int to) {
    vpara* vp = Leaf(v, leaf);
    ViewSelectRange(v, vp->para->id, ParaVisibleOffset(vp->para, from), vp->para->id,
                    ParaVisibleOffset(vp->para, to));
  }
  static std::string Selected(View* v) {
    ViewPosition a = v->selection.anchor, b = v->selection.end;
    if (PositionBefore(b, a)) std::swap(a, b);
    if (a.vp != b.vp) return "(several)";
    std::string out;
    for (int32_t i = a.offset; i < b.offset;) {
      const char* p = a.vp->para->text + i;
      if (static_cast<unsigned char>(*p) == kTagByte) {
        i += html_item_len(p);
      } else {
        out += *p;
        ++i;
      }
    }
    return out;
  }
};

TEST_F(FormatTest, TypeStylesOverARange) {
  struct Case {
    const char* page;
    int from, to;
    int code;
    const char* body;
  } cases[] = {
      // Plain text gets the element.
      {"<P>one two three", 4, 7, TAG_B, "<P>one <B>two</B> three"},
      // Exactly the content of an element: it goes, the text joins.
      {"<P>one <B>two</B> three", 4, 7, TAG_B, "<P>one two three"},
      // The middle of an element: it ends before and starts again after.
      {"<P><B>one two three</B>", 4, 7, TAG_B, "<P><B>one </B>two<B> three</B>"},
      // A range holding a whole element: no B inside B.
      {"<P>one <B>two</B> three", 0, 13, TAG_B, "<P><B>one two three</B>"},
      // A range ending inside another element: tags never cross.
      {"<P>one <I>two three</I>", 0, 7, TAG_B, "<P><B>one <I>two</I></B><I> three</I>"},
      {"<P>one two", 0, 3, 0x74, "<P><EM>one</EM> two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    View* v = Page(c.page);
    Select(v, 0, c.from, c.to);
    const std::string want = Selected(v);
    const std::string before = Body(v);
    CmdTypeStyle(v, c.code);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(Selected(v), want);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ASSERT_NE(v->doc->undoList, nullptr);
    EXPECT_EQ(UndoCount(v->doc->undoList) > 0, true);
    EXPECT_TRUE(v->doc->flags & kDocModified);
    ViewUndo(v);
    EXPECT_EQ(Body(v), before);
    EXPECT_EQ(v->doc->undoList, nullptr);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(FormatTest, TypeStyleAcrossParagraphsIsOneStep) {
  View* v = Page("<P>alpha<P>beta<P>gamma");
  vpara* a = Leaf(v, 0);
  vpara* c = Leaf(v, 2);
  ViewSelectRange(v, a->para->id, 2, c->para->id, 3);
  CmdTypeStyle(v, TAG_B);
  EXPECT_EQ(Body(v), "<P>al<B>pha</B><P><B>beta</B><P><B>gam</B>ma");
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewUndo(v);
  EXPECT_EQ(Body(v), "<P>alpha<P>beta<P>gamma");
  ViewRedo(v);
  EXPECT_EQ(Body(v), "<P>al<B>pha</B><P><B>beta</B><P><B>gam</B>ma");
}

TEST_F(FormatTest, TypeStyleAtTheCaret) {
  View* v = Page("<P>ab");
  vpara* a = Leaf(v, 0);
  ViewSelectRange(v, a->para->id, 1, a->para->id, 1);
  CmdTypeStyle(v, TAG_B);
  ViewTypeChar(v, 'X');
  EXPECT_EQ(Body(v), "<P>a<B>X</B>b");
  // Bold again inside B leaves it: typing goes on plain.
  CmdTypeStyle(v, TAG_B);
  ViewTypeChar(v, 'Y');
  EXPECT_EQ(Body(v), "<P>a<B>X</B>Yb");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(FormatTest, PlainRemovesEveryStyle) {
  View* v = Page("<P><B>one <I>two</I></B> three");
  Select(v, 0, 0, 13);
  ViewRemoveAllTypeStyles(v);
  EXPECT_EQ(Body(v), "<P>one two three");
  ViewUndo(v);
  EXPECT_EQ(Body(v), "<P><B>one <I>two</I></B> three");
}

struct StepCase {
  const char* html;
  const char* steps;  // B Bigger, S Smaller, R red, U blue, D Default colour, each over the range
  int fromLeaf, from, toLeaf, to;
  const char* body;
};

TEST_F(FormatTest, SizeAndColourStepsToTheBytesEachOneUndoStep) {
  const StepCase cases[] = {
      {"<P>one two", "B", 0, 0, 0, 3, "<P><BIG>one</BIG> two"},
      {"<P>one two", "BB", 0, 0, 0, 3, "<P><BIG><BIG>one</BIG></BIG> two"},
      {"<P>one two", "SS", 0, 0, 0, 3, "<P><SMALL><SMALL>one</SMALL></SMALL> two"},
      {"<P>one two", "BS", 0, 0, 0, 3, "<P>one two"},
      // Text inside the opposite step leaves it; the text around keeps it.
      {"<P><SMALL>one two three</SMALL>", "B", 0, 4, 0, 7, "<P><SMALL>one </SMALL>two<SMALL> three</SMALL>"},
      {"<P><SMALL>one</SMALL> two", "B", 0, 0, 0, 7, "<P>one<BIG> two</BIG>"},
      {"<P><FONT SIZE=\"+1\">one two</FONT>", "S", 0, 0, 0, 3, "<P>one<FONT SIZE=\"+1\"> two</FONT>"},
      {"<P><FONT SIZE=\"-1\">one</FONT>", "B", 0, 0, 0, 3, "<P>one"},
      // A FONT of another size is no step: the text goes into BIG.
      {"<P><FONT SIZE=\"+2\">one</FONT>", "B", 0, 0, 0, 3, "<P><FONT SIZE=\"+2\"><BIG>one</BIG></FONT>"},
      {"<P>one<P>two", "B", 0, 1, 1, 2, "<P>o<BIG>ne</BIG><P><BIG>tw</BIG>o"},
      // Colours: the FONT there takes the colour, colours never stack, tags never cross.
      {"<P>one two", "R", 0, 4, 0, 7, "<P>one <FONT COLOR=Red>two</FONT>"},
      {"<P>one two", "RU", 0, 4, 0, 7, "<P>one <FONT COLOR=Blue>two</FONT>"},
      {"<P><FONT SIZE=\"+1\">one two</FONT>", "R", 0, 0, 0, 7, "<P><FONT SIZE=\"+1\" COLOR=Red>one two</FONT>"},
      {"<P><FONT COLOR=Red>one,two,six</FONT>", "U", 0, 4, 0, 7,
       "<P><FONT COLOR=Red>one,</FONT><FONT COLOR=Blue>two</FONT><FONT COLOR=Red>,six</FONT>"},
      {"<P><B>abc</B>", "R", 0, 1, 0, 2, "<P><B>a<FONT COLOR=Red>b</FONT>c</B>"},
      {"<P>a b<B>cd</B>e", "R", 0, 2, 0, 4,
       "<P>a <FONT COLOR=Red>b</FONT><B><FONT COLOR=Red>c</FONT>d</B>e"},
      // Default takes the colour off the selected text only, a FONT's other
      // attributes staying.
      {"<P><FONT COLOR=Red>one two three</FONT>", "D", 0, 4, 0, 7,
       "<P><FONT COLOR=Red>one </FONT>two<FONT COLOR=Red> three</FONT>"},
      {"<P><FONT SIZE=\"+1\" COLOR=Red>one</FONT>", "D", 0, 0, 0, 3, "<P><FONT SIZE=\"+1\">one</FONT>"},
      {"<P>one <FONT COLOR=Red>two</FONT><P><FONT COLOR=Red>three</FONT>", "D", 0, 0, 1, 5,
       "<P>one two<P>three"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string(c.html) + " " + c.steps);
    View* v = Page(c.html);
    const std::string before = edit_check::Written(v->doc);
    for (const char* st = c.steps; *st; ++st) {
      vpara* a = Leaf(v, c.fromLeaf);
      vpara* b = Leaf(v, c.toLeaf);
      const int32_t from = ParaVisibleOffset(a->para, c.from), to = ParaVisibleOffset(b->para, c.to);
      ViewSelectRange(v, a->para->id, from, b->para->id, to);
      const int undo = UndoCount(v->doc->undoList);
      switch (*st) {
        case 'B': ViewChangeFontSize(v, 1); break;
        case 'S': ViewChangeFontSize(v, 0); break;
        case 'R': ViewApplyFontColor(v, "Red"); break;
        case 'U': ViewApplyFontColor(v, "Blue"); break;
        default: ViewDefaultFontColor(v); break;
      }
      EXPECT_EQ(edit_check::AllChecks(v), "");
      EXPECT_LE(UndoCount(v->doc->undoList), undo + 1) << "one step per command";
    }
    EXPECT_EQ(Body(v), c.body) << edit_check::Written(v->doc);
    for (const char* st = c.steps; *st; ++st) ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
  }
}

TEST_F(FormatTest, BiggerAtACaretKeepsAnEmptyPairForTheTyping) {
  View* v = Page("<P>one two");
  vpara* vp = Leaf(v, 0);
  ViewSelectRange(v, vp->para->id, 4, vp->para->id, 4);
  ViewChangeFontSize(v, 1);
  EXPECT_EQ(Body(v), "<P>one <BIG></BIG>two");
  ViewTypeChar(v, 'x');
  EXPECT_EQ(Body(v), "<P>one <BIG>x</BIG>two");
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
  ViewApplyFontColor(v, "Red");
  ViewTypeChar(v, 'y');
  EXPECT_EQ(Body(v), "<P><FONT COLOR=Red>y</FONT>one <BIG>x</BIG>two");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

struct TypingCase {
  const char* html;
  int count;        // visible units before the caret
  bool afterItems;  // the caret after the items that follow them (false: before)
  bool boldOff;     // Bold switched off at the caret first
  const char* body;
};

TEST_F(FormatTest, TypingAtTheEndOfARunContinuesIt) {
  const TypingCase cases[] = {
      {"<P>a <I>it</I></P>", 4, true, false, "<P>a <I>itQ</I>"},
      {"<P><B>bold</B> x</P>", 4, true, false, "<P><B>boldQ</B> x"},
      {"<P>x <FONT COLOR=Red>red</FONT>, x</P>", 5, true, false, "<P>x <FONT COLOR=Red>redQ</FONT>, x"},
      {"<P><B><I>bi</I></B> x</P>", 2, true, false, "<P><B><I>biQ</I></B> x"},
      {"<P><B>bold</B> x</P>", 4, false, false, "<P><B>boldQ</B> x"},
      // A link is not continued.
      {"<P><A HREF=\"a.html\">link</A> x</P>", 4, true, false, "<P><A HREF=\"a.html\">link</A>Q x"},
      // At a paragraph's start the run that follows takes the text only
      // when the caret is inside it.
      {"<P><B>bold</B></P>", 0, false, false, "<P>Q<B>bold</B>"},
      {"<P><B>bold</B></P>", 0, true, false, "<P><B>Qbold</B>"},
      // Bold switched off at the end of the run: the typing stays outside.
      {"<P><B>bold</B></P>", 4, false, true, "<P><B>bold</B>Q"},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.html) + " at " + std::to_string(c.count) + (c.afterItems ? " after" : " before"));
    View* v = Page(c.html);
    vpara* vp = Leaf(v, 0);
    int32_t at = c.afterItems ? ParaVisibleOffset(vp->para, c.count) : ParaVisibleEnd(vp->para, c.count);
    if (c.afterItems && ParaVisibleCount(vp->para, vp->para->length) == c.count) at = vp->para->length;
    if (!c.afterItems && c.count == 0) at = 0;
    ViewSelectRange(v, vp->para->id, at, vp->para->id, at);
    if (c.boldOff) CmdTypeStyle(v, 0x70);
    ViewTypeChar(v, 'Q');
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(FormatTest, HeadingsAndAlignmentUndo) {
  View* v = Page("<P>one<P>two");
  const std::string before = Body(v);
  Select(v, 1, 0, 3);
  ViewSetHeading(v, 2);
  DocFormatPendingViews(v->doc);
  EXPECT_EQ(Body(v), "<P>one<H2>two</H2>");
  EXPECT_EQ(edit_check::AllChecks(v), "");
  EXPECT_EQ(UndoCount(v->doc->undoList), 1);
  ViewSetHeading(v, 3);
  EXPECT_EQ(Body(v), "<P>one<H3>two</H3>");
  ViewSetAlign(v, 1);
  EXPECT_EQ(Body(v), "<P>one<H3 ALIGN=center>two</H3>");
  ViewUndo(v);
  ViewUndo(v);
  EXPECT_EQ(Body(v), "<P>one<H2>two</H2>");
  ViewUndo(v);
  EXPECT_EQ(Body(v), before);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewRedo(v);
  EXPECT_EQ(Body(v), "<P>one<H2>two</H2>");
  // The same level again makes a plain paragraph.
  Select(v, 1, 0, 3);
  ViewSetHeading(v, 2);
  EXPECT_EQ(Body(v), before);
  Select(v, 0, 0, 1);
  ViewSetAlign(v, 2);
  EXPECT_EQ(Body(v), "<P ALIGN=right>one<P>two");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

}  // namespace

namespace {
// A type style over more paragraphs than a burst of edits counts re-lays
// out each paragraph alone: no layout of the whole view runs, and the
// result is what a full layout gives.
TEST_F(FormatTest, TypeStyleOverManyParagraphsLaysOutOnlyThem) {
  std::string html;
  for (int i = 0; i < 14; i++) html += "<P>paragraph " + std::to_string(i) + " with a few words that wrap around</P>";
  View* v = Page(html);
  for (int code : {TAG_B, TAG_B, TAG_B}) {  // on, off, on
    ViewSelectRange(v, Leaf(v, 1)->para->id, 3, Leaf(v, 12)->para->id, 5);
    const uint32_t shown = v->selection.anchor.flags & kSelShown;
    ASSERT_NE(shown, 0u);
    const int64_t layouts = ViewFullLayoutCount();
    CmdTypeStyle(v, code);
    EXPECT_EQ(ViewFullLayoutCount(), layouts) << code;
    // The highlight is drawn again once the command is done.
    EXPECT_EQ(v->selection.anchor.flags & kSelShown, shown);
    EXPECT_FALSE(ChunkyIsOn());
    EXPECT_FALSE(v->needsFormat);
    ASSERT_EQ(edit_check::AllChecks(v), "") << code;
    // The same characters stay selected, over the same paragraphs.
    ViewPosition a = v->selection.anchor, b = v->selection.end;
    if (PositionBefore(b, a)) std::swap(a, b);
    EXPECT_EQ(a.vp, Leaf(v, 1));
    EXPECT_EQ(b.vp, Leaf(v, 12));
    ChunkyIdleReset();
  }
  EXPECT_NE(Body(v).find("<P>par<B>agraph 1"), std::string::npos) << Body(v);
}
}  // namespace
