// Insert commands: a tab, an image with the size its file gives, and an
// imported page or text; each one undo step that Undo takes away whole and
// Redo puts back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit_page_test.h"
#include "edit/format.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/selection_view.h"

namespace {

class InsertCmdsTest : public EditPageTest {
 protected:
  static void Caret(View* v, int leaf, int at) {
    vpara* vp = Leaves(v)[static_cast<size_t>(leaf)];
    const int32_t o = ParaVisibleOffset(vp->para, at);
    ViewSelectRange(v, vp->para->id, o, vp->para->id, o);
  }
};

const std::string kRose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";

TEST_F(InsertCmdsTest, InsertsUndoAndRedo) {
  struct Case {
    const char* name;
    const char* page;
    int leaf, at;
    std::function<void(View*)> run;
    std::string body;
  } cases[] = {
      {"tab in preformatted text", "<PRE>ab</PRE>", 0, 1, ViewInsertTab, "<PRE>a\tb</PRE>"},
      {"tab elsewhere is a space", "<P>ab", 0, 1, ViewInsertTab, "<P>a b"},
      {"image with its size", "<P>ab", 0, 1, [](View* v) { ViewInsertImage(v, kRose.c_str(), nullptr); },
       // (The writer breaks the line between the attributes.)
       "<P>a<IMG SRC=\"" + kRose + "\" WIDTH=48 HEIGHT=32>b"},
      {"image that cannot be read", "<P>ab", 0, 1, [](View* v) { ViewInsertImage(v, "missing.gif", "a rose"); },
       "<P>a<IMG SRC=\"missing.gif\" ALT=\"a rose\">b"},
      {"a page's body after the caret's paragraph", "<P>one<P>two", 0, 1,
       [](View* v) {
         ViewInsertBlocksAfter(v, HtmlBodyTagged("<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><H2>in</H2><UL><LI>x</UL>"
                                            "</BODY></HTML>"));
       },
       "<P>one<H2>in</H2><UL><LI>x</UL><P>two"},
      // Exit Format: a new paragraph after the block around the caret.
      {"exit a list", "<UL><LI>one<LI>two</UL><P>x", 0, 1, ViewExitFormat, "<UL><LI>one<LI>two</UL><P><P>x"},
      {"exit a quote", "<BLOCKQUOTE><P>one<P>two</BLOCKQUOTE>", 0, 1, ViewExitFormat,
       "<BLOCKQUOTE>one<P>two</BLOCKQUOTE><P>"},
      {"exit a heading", "<H2>one</H2>", 0, 1, ViewExitFormat, "<H2>one</H2><P>"},
      {"exit a nested list: a new outer item", "<UL><LI>one<UL><LI>two</UL></UL>", 1, 1, ViewExitFormat,
       "<UL><LI>one<UL><LI>two</UL><LI></UL>"},
      {"exit at the top: a paragraph break", "<P ALIGN=center>onetwo", 0, 3, ViewExitFormat,
       "<P ALIGN=center>one<P ALIGN=center>two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* v = Page(c.page);
    const std::string before = Body(v);
    Caret(v, c.leaf, c.at);
    c.run(v);
    DocFormatPendingViews(v->doc);
    const std::string after = Body(v);
    EXPECT_EQ(after, c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ASSERT_NE(v->doc->undoList, nullptr);
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    ViewUndo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), before);
    ViewRedo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), after);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// Enter, then a typed "z" to show where the caret went; Undo takes both
// back one at a time.
TEST_F(InsertCmdsTest, EnterBreaksByWhereTheCaretIs) {
  struct Case {
    const char* page;
    int leaf, at;
    const char* body;
  } cases[] = {
      {"<UL><LI>onetwo</UL>", 0, 3, "<UL><LI>one<LI>ztwo</UL>"},
      {"<DL><DT>onetwo<DD>x</DL>", 0, 3, "<DL><DT>one<DD>ztwo<DD>x</DL>"},
      {"<H2>onetwo</H2>", 0, 6, "<H2>onetwo</H2><P>z"},
      {"<H2>onetwo</H2>", 0, 3, "<H2>one</H2><P>ztwo"},
      {"<P ALIGN=center>onetwo", 0, 3, "<P ALIGN=center>one<P ALIGN=center>ztwo"},
      {"<UL><LI><B>onetwo</B></UL>", 0, 3, "<UL><LI><B>one</B><LI><B>ztwo</B></UL>"},
      // Before the item's later paragraphs: they go into the new item.
      {"<UL><LI><P>onetwo<P>three<LI>four</UL>", 0, 3, "<UL><LI>one<LI>ztwo<P>three<LI>four</UL>"},
      {"<OL><LI><P>one<B>two</B><P>three<UL><LI>in</UL></OL>", 0, 3,
       "<OL><LI>one<LI><B>ztwo</B><P>three<UL><LI>in</UL></OL>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    View* v = Page(c.page);
    const std::string before = Body(v);
    Caret(v, c.leaf, c.at);
    ViewInsertParagraphBreak(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    const std::string broken = Body(v);
    ViewTypeChar(v, 'z');
    EXPECT_EQ(Body(v), c.body);
    ViewUndo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), broken);
    ViewUndo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), before);
    ViewRedo(v);
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(Body(v), broken);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// Enter in an item before its later paragraphs: with Complex Lists off they
// move into the new item, on they stay. One step: Undo gives the page back,
// Redo the broken one, and the views stay sound through both.
TEST_F(InsertCmdsTest, EnterMovesTheRestOfTheItem) {
  struct Case {
    const char* page;
    int complex, leaf, at;
    const char* body;
  } cases[] = {
      {"<UL><LI><P>onetwo<P>three<LI>four</UL><P>after", 0, 0, 3,
       "<UL><LI>one<LI>two<P>three<LI>four</UL><P>after"},
      {"<UL><LI><P>onetwo<P>three<LI>four</UL><P>after", 1, 0, 3,
       "<UL><LI>one<P>two<P>three<LI>four</UL><P>after"},
      {"<DL><DT><P>termmore<P>next</DL>", 0, 0, 4, "<DL><DT>term<DD>more<P>next</DL>"},
      {"<OL><LI><P>x<P>y<UL><LI>in</UL><LI>z</OL>", 0, 0, 1,
       "<OL><LI>x<LI><P><P>y<UL><LI>in</UL><LI>z</OL>"},
      {"<UL><LI><P>a b<P><I>c</I> d<P>e</UL>", 0, 1, 2, "<UL><LI>a b<P><I>c</I> <LI>d<P>e</UL>"},
  };
  const int saved = complexListsPref;
  for (const Case& c : cases) {
    for (bool burst : {false, true}) {
      SCOPED_TRACE(std::string(c.page) + (burst ? " in a burst" : ""));
      complexListsPref = c.complex;
      View* v = Page(c.page);
      // A second window on the page, its caret in the paragraphs that move.
      View* w = SecondView(v, 400, 400);
      vpara* last = Leaves(w).back();
      ViewSelectRange(w, last->para->id, 0, last->para->id, 0);
      const std::string before = Body(v);
      Caret(v, c.leaf, c.at);
      // One action, inside a burst of edits or alone, then the idle pass.
      auto act = [&](void (*action)(View*), const std::string& want) {
        if (burst) ChunkyEnter(v->doc);
        action(v);
        ChunkyIdleReset();
        DocFormatPendingViews(v->doc);
        EXPECT_EQ(Body(v), want);
        EXPECT_EQ(edit_check::AllChecks(v), "");
        EXPECT_EQ(edit_check::AllChecks(w), "");
      };
      act(ViewInsertParagraphBreak, c.body);
      EXPECT_EQ(UndoCount(v->doc->undoList), 1);
      for (int round = 0; round < 2; round++) {
        act(ViewUndo, before);
        act(ViewRedo, c.body);
      }
      CloseSecondView(w);
    }
  }
  complexListsPref = saved;
}

// A paste that turns a burst of edits on half-way through leaves its
// refresh unfinished; a window closed then, and an Enter that ends the
// burst, must not find that paste's notes (a closed view, freed vparas).
TEST_F(InsertCmdsTest, EnterEndingABurstAfterAWindowClosed) {
  View* v = Page("<P>typed here</P><UL><LI><P>one<P>two<LI>three</UL>");
  View* w = SecondView(v, 400, 400);
  Caret(v, 0, 5);
  for (int k = 0; k < 25; k++) ViewTypeChar(v, 'a' + k % 26);
  ViewInsertText(v, "xy", 2, false, false);
  ASSERT_TRUE(ChunkyIsOn());
  CloseSecondView(w);
  Caret(v, 1, 2);
  ViewInsertParagraphBreak(v);
  ChunkyIdleReset();
  DocFormatPendingViews(v->doc);
  EXPECT_EQ(Body(v), "<P>typedabcdefghijklmnopqrstuvwxyxy here<UL><LI>on<LI>e<P>two<LI>three</UL>");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(InsertCmdsTest, ExitFormatPutsTheCaretInTheNewParagraph) {
  View* v = Page("<UL><LI>one<LI>two</UL><P>x");
  Caret(v, 0, 1);
  ViewExitFormat(v);
  ASSERT_TRUE(SelectionIsCaret(v->selection));
  ASSERT_NE(v->caretPos.vp, nullptr);
  EXPECT_EQ(v->caretPos.vp, Leaves(v)[2]);
  ViewTypeChar(v, 'z');
  EXPECT_EQ(Body(v), "<UL><LI>one<LI>two</UL><P>z<P>x");
}

TEST_F(InsertCmdsTest, ShowBorderTogglesTheStructureBars) {
  View* v = Page("<UL><LI>one</UL>");
  EXPECT_FALSE(v->viewFlags & kViewFlagStructure);
  ViewToggleBorders(v);
  EXPECT_TRUE(v->viewFlags & kViewFlagStructure);
  ViewToggleBorders(v);
  EXPECT_FALSE(v->viewFlags & kViewFlagStructure);
  EXPECT_EQ(v->doc->undoList, nullptr);
}

TEST_F(InsertCmdsTest, ImageMeasureReadsTheFile) {
  View* v = Page("<P>x");
  int w = 0, h = 0;
  EXPECT_TRUE(ImageMeasure(v, (std::string(BRELVO_FIXTURES) + "/images/page/rose.jpg").c_str(), &w, &h));
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(ImageMeasure(v, (std::string(BRELVO_FIXTURES) + "/images/page/images.html").c_str(), &w, &h));
  EXPECT_FALSE(ImageMeasure(v, "", &w, &h));
}

}  // namespace
