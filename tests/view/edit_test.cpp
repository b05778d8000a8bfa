// Editing the shown page: typing with its undo record, replacing ranges
// inside and across paragraphs, splits and joins, undo and redo, and a
// seeded property test of random edit sequences on the fixture pages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/services.h"
#include "document/undo.h"
#include "edit_fixture.h"
#include "edit_test_util.h"
#include "html/lhtml.h"
#include "layout_test_util.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/selection_view.h"

namespace {

std::string ReadPage(const char* name) { return ReadFixturePage(name); }

using edit_check::EndItem;
using edit_check::StartItem;
using edit_check::editLog;
using edit_check::Dump;

class EditTest : public EditFixture {
 protected:
  View* Page(const std::string& html, int width = 300, int height = 400) {
    View* v = Layout(html, width, height);
    ViewSetFocus(v);
    return v;
  }
  static vpara* Leaf(View* v, int i) { return Leaves(v)[static_cast<size_t>(i)]; }
  static std::string Text(vpara* vp) { return std::string(vp->para->text, vp->para->length); }
  static void Caret(View* v, vpara* vp, int32_t off) { ViewSelectRange(v, vp->para->id, off, vp->para->id, off); }
};

// The first word of a line decides where the line before ends: a letter
// typed in front of a picture that begins a line can stay on the line
// before (the break moves to the picture), and a first word shortened by
// Backspace can move up whole. Across widths that put the line start at
// every place around the picture, each keystroke matches a full layout.
TEST_F(EditTest, EditsInTheFirstWordOfALineMoveTheBreakBefore) {
  struct Case {
    const char* page;
    const char* find;
    const char* keys;  // \b is Backspace
    std::vector<int> at;
  } cases[] = {
      {"<UL><LI>one item<LI>twq r so <IMG SRC=\"b.gif\" WIDTH=10 HEIGHT=25> iword tem</UL>", "twq", " two\b\b\b\b",
       {0, 5, 8, 9}},
      {"<P>aaaa bbbb cccccccccc dd ee</P>", "aaaa", "\b\b\b\b\b\b", {12, 16, 19}},
  };
  for (const Case& c : cases) {
    for (int width = 100; width <= 200; width += 3) {
      for (int at : c.at) {
        SCOPED_TRACE(std::string(c.find) + " width " + std::to_string(width) + " at " + std::to_string(at));
        View* v = Page(c.page, width, 600);
        vpara* vp = nullptr;
        for (vpara* l : Leaves(v))
          if (l->para && l->para->text && Text(l).find(c.find) != std::string::npos) vp = l;
        ASSERT_NE(vp, nullptr);
        Caret(v, vp, at);
        for (const char* k = c.keys; *k; ++k) {
          if (*k == '\b')
            ViewDeleteBackward(v);
          else
            ViewTypeChar(v, *k);
          ChunkyIdleReset();
          DocFormatPendingViews(v->doc);
          ASSERT_EQ(edit_check::AllChecks(v), "") << "key " << (k - c.keys);
        }
      }
    }
  }
}

TEST_F(EditTest, TypingIsOneUndoStep) {
  View* v = Page("<P>hello world</P>");
  const std::string before = edit_check::Written(v->doc);
  Caret(v, Leaf(v, 0), 2);
  for (char c : std::string("abc")) ViewTypeChar(v, c);
  EXPECT_EQ(Text(Leaf(v, 0)), "heabcllo world");
  ASSERT_NE(v->doc->undoList, nullptr);
  EXPECT_EQ(UndoCount(v->doc->undoList), 1);
  EXPECT_EQ(v->doc->undoList->kind, kUndoTyping);
  EXPECT_EQ(v->doc->undoList->startOffset, 2);
  EXPECT_EQ(v->doc->undoList->endOffset, 5);
  EXPECT_EQ(v->caretPos.offset, 5);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  const std::string after = edit_check::Written(v->doc);
  // A caret move breaks the typing record.
  UndoBreakTyping(v->doc);
  ViewTypeChar(v, 'd');
  EXPECT_EQ(UndoCount(v->doc->undoList), 2);
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), after);
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(v->caretPos.offset, 2);
  EXPECT_FALSE(v->doc->flags & kDocModified);
  ViewRedo(v);
  EXPECT_EQ(edit_check::Written(v->doc), after);
  EXPECT_EQ(v->caretPos.offset, 5);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// Typing inside bold text stays bold; pasted plain text goes outside it.
TEST_F(EditTest, NestingAtTheInsertionPoint) {
  View* v = Page("<P>a<B>bc</B>d</P>");
  vpara* vp = Leaf(v, 0);
  const std::string b = StartItem(TAG_B), eb = EndItem(TAG_B);
  ASSERT_EQ(Text(vp), "a" + b + "bc" + eb + "d");
  const int32_t inBold = 1 + static_cast<int32_t>(b.size()) + 1;
  Caret(v, vp, inBold);
  ViewTypeChar(v, 'x');
  EXPECT_EQ(Text(Leaf(v, 0)), "a" + b + "bxc" + eb + "d");
  Caret(v, Leaf(v, 0), inBold + 1);
  ViewInsertText(v, "yz", 2, false, false);
  EXPECT_EQ(Text(Leaf(v, 0)), "a" + b + "bx" + eb + "yz" + b + "c" + eb + "d");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(EditTest, SplitAndJoinParagraphs) {
  View* v = Page("<P>first para</P><P>second one</P>");
  const std::string before = edit_check::Written(v->doc);
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  Caret(v, Leaf(v, 0), 5);
  ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
  ASSERT_EQ(Leaves(v).size(), 3u);
  EXPECT_EQ(Text(Leaf(v, 0)), "first");
  EXPECT_EQ(Text(Leaf(v, 1)), " para");
  EXPECT_EQ(v->caretPos.vp, Leaf(v, 1));
  EXPECT_EQ(v->caretPos.offset, 0);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // Join the second and third by deleting from the end of one into the next.
  ViewSelectRange(v, Leaf(v, 1)->para->id, 3, Leaf(v, 2)->para->id, 2);
  ViewInsertText(v, "", 0, false, false);
  ASSERT_EQ(Leaves(v).size(), 2u);
  EXPECT_EQ(Text(Leaf(v, 1)), " pacond one");
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewUndo(v);
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewRedo(v);
  ViewRedo(v);
  EXPECT_EQ(Text(Leaf(v, 1)), " pacond one");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// Joins across list items and preformatted lines undo to the same tree.
TEST_F(EditTest, JoinsAcrossItemsUndoExactly) {
  struct Case {
    const char* page;
    int a, aOff, b, bOff;
  } cases[] = {
      {"<OL><LI>One<LI>Two</OL>", 0, 1, 1, 2},
      // Comments between blocks, before start tags and after end tags.
      {"<P>one</P><!-- c --><P>two</P>", 0, 1, 1, 2},
      {"<OL><LI>One</LI><!-- c --><LI>Two<LI>Three</OL>", 0, 1, 2, 2},
      {"<P>a</P><!-- c --><BLOCKQUOTE><P>One<!-- d --><P>Two</BLOCKQUOTE><!-- e --><P>z", 0, 1, 3, 1},
      {"<UL><LI>One<LI>Two<!-- e --></UL><!-- f --><P>z<!-- g --></BODY>", 0, 1, 2, 1},
      {"<UL><LI>a<OL><LI>One<LI>Two<UL><LI>Deep</UL></OL><LI>c</UL>", 1, 1, 3, 2},
      {"<PRE>line one\nline two\nline three</PRE>", 0, 3, 1, 2},
      {"<PRE>line one\nline two\nline three</PRE>", 0, 3, 2, 2},
      {"<P>x<PRE>line one\nline two</PRE><P>y", 0, 1, 2, 1},
      // Into an item whose nested list stays: the items between come back
      // as items, not as paragraphs of the one before.
      {"<UL><LI>First<LI>Second<OL><LI>One<LI>Two<UL><LI>Deeper</UL></OL><LI>Third</UL>", 0, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    View* v = Page(c.page);
    const std::string before = edit_check::Written(v->doc);
    std::vector<vpara*> l = Leaves(v);
    ViewSelectRange(v, l[static_cast<size_t>(c.a)]->para->id, c.aOff, l[static_cast<size_t>(c.b)]->para->id, c.bOff);
    ViewInsertText(v, "", 0, false, false);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    const std::string after = edit_check::Written(v->doc);
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewRedo(v);
    EXPECT_EQ(edit_check::Written(v->doc), after);
  }
}

// A comment after the last selected paragraph is outside the selection: it
// stays in the page after the join; a copied range carries the comments
// between its paragraphs into the page it is pasted in, making no paragraph
// of them.
TEST_F(EditTest, CommentsBetweenBlocksStayWhereTheyBelong) {
  View* v = Page("<P>one</P><!-- c --><P>two<!-- w --></BODY>");
  std::vector<vpara*> l = Leaves(v);
  const ParaRange range{l[0]->para, 1, l[1]->para, 2, false};
  const char* tagged = ParaSelectionCopyTagged(v->doc->root, range, false);
  const std::string copied(tagged, static_cast<size_t>(html_text_len(tagged)));
  ViewSelectRange(v, l[0]->para->id, 1, l[1]->para->id, 2);
  ViewInsertText(v, "", 0, false, false);
  EXPECT_NE(edit_check::Written(v->doc).find("oo<!-- w -->"), std::string::npos) << edit_check::Written(v->doc);
  EXPECT_EQ(edit_check::Written(v->doc).find("<!-- c -->"), std::string::npos);

  View* other = Page("<P>xy</P>");
  Caret(other, Leaf(other, 0), 1);
  ViewInsertText(other, copied.data(), static_cast<int>(copied.size()), false, false);
  EXPECT_EQ(Leaves(other).size(), 2u);
  EXPECT_EQ(Text(Leaf(other, 1)), "tw" + std::string("y"));
  EXPECT_NE(edit_check::Written(other->doc).find("<!-- c -->"), std::string::npos);
  EXPECT_EQ(edit_check::AllChecks(other), "");
}

// Typing and deleting before an inline image moves the image's anchor with
// its text, in the incremental layout as in a full one.
TEST_F(EditTest, InlineImageOffsetsFollowTheirText) {
  View* v = Page("<P>text <IMG SRC=\"x.gif\" WIDTH=30 HEIGHT=12> after the image and more words</P>", 200);
  vpara* vp = Leaf(v, 0);
  ASSERT_EQ(vp->objectCount, 1);
  EXPECT_EQ(vp->objects[0].offset, 5);
  Caret(v, vp, 2);
  for (char c : std::string("abc")) ViewTypeChar(v, c);
  EXPECT_EQ(Leaf(v, 0)->objects[0].offset, 8);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 5);
  ViewInsertText(v, "", 0, false, false);
  EXPECT_EQ(Leaf(v, 0)->objects[0].offset, 3);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewUndo(v);
  ViewUndo(v);
  EXPECT_EQ(Leaf(v, 0)->objects[0].offset, 5);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// Eight structural edits without an idle pass: the eighth edit's note step
// is the 22nd check and turns chunky mode on; the rest waits for the idle
// pass, which lays the view out once.
TEST_F(EditTest, ChunkyModeDefersABurstOfEdits) {
  View* v = Page("<P>one two three four five six seven eight nine ten</P>");
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  for (int i = 0; i < 8; i++) {
    EXPECT_FALSE(ChunkyIsOn()) << i;
    vpara* last = Leaves(v).back();
    Caret(v, last, 3);
    ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
  }
  EXPECT_TRUE(ChunkyIsOn());
  EXPECT_TRUE(v->needsFormat);
  Idle(v);
  EXPECT_FALSE(ChunkyIsOn());
  EXPECT_FALSE(v->needsFormat);
  EXPECT_EQ(Leaves(v).size(), 9u);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // Typing never turns it on.
  for (int i = 0; i < 30; i++) ViewTypeChar(v, 'x');
  EXPECT_FALSE(ChunkyIsOn());
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// Replacing a range keeps one blank between words: a deleted word takes
// the blank after it, a replacement ending in a blank takes the one after
// the range, one beginning with a blank the one before it.
TEST_F(EditTest, WhiteSpaceRuleOfReplacements) {
  struct Case {
    int32_t from, to;
    const char* text;
    const char* result;
  } cases[] = {
      {4, 7, "", "one three"},
      {4, 7, "xyz ", "one xyz three"},
      {4, 7, " xyz", "one xyz three"},
      {4, 7, "xyz", "one xyz three"},
      {3, 4, "", "onetwo three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    View* v = Page("<P>one two three</P>");
    vpara* vp = Leaf(v, 0);
    ViewSelectRange(v, vp->para->id, c.from, vp->para->id, c.to);
    ViewInsertText(v, c.text, static_cast<int>(std::strlen(c.text)), false, false);
    EXPECT_EQ(Text(Leaf(v, 0)), c.result);
    ViewUndo(v);
    EXPECT_EQ(Text(Leaf(v, 0)), "one two three");
  }
  // Preformatted text keeps its blanks.
  View* p = Page("<PRE>one two three</PRE>");
  vpara* vp = nullptr;
  for (vpara* l : Leaves(p))
    if (l->para && l->para->length > 5) vp = l;
  ASSERT_NE(vp, nullptr);
  ViewSelectRange(p, vp->para->id, 4, vp->para->id, 7);
  ViewInsertText(p, "", 0, false, false);
  EXPECT_EQ(Text(vp), "one  three");
}

TEST_F(EditTest, TooLongParagraphIsRefused) {
  View* v = Page("<P>short</P>");
  std::string big(65500, 'x');
  Caret(v, Leaf(v, 0), 2);
  xvt_test_push_answer(1);
  ViewInsertText(v, big.data(), static_cast<int>(big.size()), false, false);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("This selection is too big, try only the last paragraph."), std::string::npos);
  EXPECT_EQ(Text(Leaf(v, 0)), "short");
  EXPECT_EQ(v->doc->undoList, nullptr);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

// Another view of the same page keeps its caret where its text went.
TEST_F(EditTest, SecondViewFollows) {
  View* a = Page("<P>one two three</P>");
  // Show a's document in b too.
  View* b = SecondView(a);
  Caret(b, Leaf(b, 0), 8);
  Caret(a, Leaf(a, 0), 0);
  ViewInsertText(a, "xx", 2, false, false);
  EXPECT_EQ(b->caretPos.offset, 10);
  EXPECT_EQ(b->caretPos.vp, Leaf(b, 0));
  EXPECT_EQ(edit_check::AllChecks(a), "");
  EXPECT_EQ(edit_check::AllChecks(b), "");
  // b goes before its page does.
  CloseSecondView(b);
}

// Seeded random edit sequences on the fixture pages: after every step the
// tree, the view and the incremental layout are checked; undoing all gives
// the original bytes back and redoing all the edited ones.
class EditProperty : public EditTest, public ::testing::WithParamInterface<const char*> {};

struct Rng {
  explicit Rng(uint32_t seed) : gen(seed) {}
  int operator()(int n) { return n <= 0 ? 0 : static_cast<int>(gen() % static_cast<uint32_t>(n)); }
  std::mt19937 gen;
};

// Paragraphs above and below images and a nested list: what follows an
// edit moves, the objects it holds with it.
const char kShiftPage[] =
    "<P>First paragraph with enough words to wrap over a few lines of the narrow column.</P>"
    "<P>Second one.</P>"
    "<P>Text with an image <IMG SRC=\"a.gif\" WIDTH=20 HEIGHT=15> inside it.</P>"
    "<UL><LI>one item<LI>two <IMG SRC=\"b.gif\" WIDTH=10 HEIGHT=25> item<UL><LI>inner</UL></UL>"
    "<P>Last paragraph.</P>";
// The same with tables below the first paragraphs: their row tops move too.
const char kTablesBelow[] =
    "<P>First paragraph with enough words to wrap over a few lines of the narrow column.</P>"
    "<P>Second one.</P>"
    "<TABLE BORDER=1><TR><TD>cell one</TD><TD>cell two</TD></TR><TR><TD COLSPAN=2>wide cell</TD></TR></TABLE>"
    "<P>Text with an image <IMG SRC=\"a.gif\" WIDTH=20 HEIGHT=15> inside it.</P>"
    "<TABLE><TR><TD>last <IMG SRC=\"c.gif\" WIDTH=10 HEIGHT=10> table</TD></TR></TABLE><P>Last paragraph.</P>";

// Cells of several paragraphs, a nested table and a caption: splits and
// joins inside cells, undone and redone.
const char kTablesPage[] =
    "<P>Before the tables.</P>"
    "<TABLE BORDER=1><CAPTION>The caption</CAPTION><TR><TD><P>first para<P>second <B>bold</B> para</TD>"
    "<TD>single cell</TD></TR><TR><TD COLSPAN=2><P>wide one<TABLE><TR><TD>inner cell<P>inner two</TD>"
    "<TD><UL><LI>item in cell<LI>other</UL></TD></TR></TABLE><P>after inner</TD></TR></TABLE>"
    "<P>Between.</P><TABLE><TR><TH>head</TH><TD>x<BR>y</TD></TR></TABLE><P>Last paragraph.</P>";

// Small bands, so that edits move vparas both inside their own band and
// through the offsets of later ones.
struct SmallBands {
  SmallBands() : saved(pageBandSize) { pageBandSize = 2; }
  ~SmallBands() { pageBandSize = saved; }
  int saved;
};

TEST_P(EditProperty, RandomEditsUndoAndRedoExactly) {
  SmallBands bands;
  const std::string name = GetParam();
  const std::string page = name == "shift"    ? std::string(kShiftPage)
                           : name == "tables" ? std::string(kTablesPage)
                                              : ReadPage(GetParam());
  // A narrow window too: more lines, so edits meet more line starts.
  std::vector<std::pair<int, uint32_t>> runs;
  for (uint32_t seed = 1; seed <= 30; seed++) runs.emplace_back(400, seed);
  for (uint32_t seed = 1; seed <= 12; seed++) runs.emplace_back(160, seed);
  for (const auto& [width, seed] : runs) {
    SCOPED_TRACE("width " + std::to_string(width) + " seed " + std::to_string(seed));
    View* v = Page(page, width, 600);
    ViewRedrawAll(v);
    const std::string original = edit_check::Written(v->doc);
    Rng rng(seed);
    editLog.clear();
    // The page after every step that recorded something, oldest first.
    std::vector<std::string> states{original};
    std::vector<std::string> logs{""};
    std::vector<std::string> dumps{Dump(v->doc)};
    for (int step = 0; step < 25; step++) {
      const UndoRecord* top = v->doc->undoList;
      const int before = UndoCount(top);
      edit_check::RandomEdit(v, rng);
      Idle(v);
      const std::string r = edit_check::AllChecks(v);
      ASSERT_EQ(r, "") << "step " << step << "\n" << editLog;
      const std::string now = edit_check::Written(v->doc);
      if (UndoCount(v->doc->undoList) > before) {
        states.push_back(now);
        logs.push_back(editLog);
        dumps.push_back(Dump(v->doc));
      } else if (now != states.back()) {
        // Typing merged into the newest record: that step now ends here.
        states.back() = now;
        logs.back() = editLog;
        dumps.back() = Dump(v->doc);
      }
      (void)top;
    }
    const std::string edited = edit_check::Written(v->doc);
    ASSERT_EQ(static_cast<size_t>(UndoCount(v->doc->undoList)) + 1, states.size());
    for (size_t i = states.size() - 1; i > 0; i--) {
      ViewUndo(v);
      Idle(v);
      ASSERT_EQ(edit_check::Written(v->doc), states[i - 1]) << "undoing the step of\n" << logs[i] << "\nbefore " << dumps[i - 1] << "\nafter  " << dumps[i] << "\nundone " << Dump(v->doc);
      ASSERT_EQ(edit_check::AllChecks(v), "");
    }
    EXPECT_EQ(v->doc->undoList, nullptr);
    for (size_t i = 1; i < states.size(); i++) {
      ViewRedo(v);
      Idle(v);
      ASSERT_EQ(edit_check::Written(v->doc), states[i]) << "redoing the step of\n" << logs[i];
      ASSERT_EQ(edit_check::AllChecks(v), "");
    }
    EXPECT_EQ(edit_check::Written(v->doc), edited);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EditProperty,
                         ::testing::Values("text.html", "lists.html", "pre.html", "float.html", "shift", "tables"));

}  // namespace
namespace {
// A line added or taken away by typing moves what follows: vparas in the
// edited one's band and in later bands, the objects they hold, and the row
// tops of tables below, as a full layout places them.
TEST_F(EditTest, LinesAddedByTypingMoveTablesAndImagesBelow) {
  for (int band : {256, 3, 1}) {
    SCOPED_TRACE("band size " + std::to_string(band));
    SmallBands small;
    pageBandSize = band;
    View* v = Page(kTablesBelow, 200, 600);
    ViewRedrawAll(v);
    ASSERT_EQ(ViewCheck(v), "");
    vpara* first = Leaf(v, 0);
    const int lines = first->lineCount;
    const int32_t height = v->documentHeight;
    Caret(v, first, 6);
    for (char c : std::string("many more words to make a line or two ")) ViewTypeChar(v, c);
    ASSERT_GT(first->lineCount, lines);
    EXPECT_GT(v->documentHeight, height);
    EXPECT_EQ(ViewCheck(v), "");
    EXPECT_EQ(edit_check::LayoutMismatch(v), "");
    // Undone, the lines go and everything below moves back up.
    ViewUndo(v);
    Idle(v);
    EXPECT_EQ(v->documentHeight, height);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

// Typing and replacing in place lay out as a full layout does.
TEST_F(EditTest, IncrementalLayoutEqualsFullLayout) {
  View* v = Page(ReadPage("text.html"), 400, 600);
  Caret(v, Leaf(v, 0), 0);
  ViewInsertText(v, "x", 1, false, false);
  EXPECT_EQ(edit_check::LayoutMismatch(v), "");
  for (int at : {0, 5, 40, 70}) {
    Caret(v, Leaf(v, 0), at);
    for (char c : std::string("q r s")) {
      ViewTypeChar(v, c);
      ASSERT_EQ(edit_check::LayoutMismatch(v), "") << at << " " << c;
    }
  }
  View* u = Page("<P>abc def</P><P>ghi</P>", 400, 600);
  for (char c : std::string(" two")) {
    Caret(u, Leaf(u, 1), c == ' ' ? 0 : u->caretPos.offset);
    ViewTypeChar(u, c);
    ASSERT_EQ(edit_check::LayoutMismatch(u), "") << c;
  }
  View* w = Page(ReadPage("pre.html"), 400, 600);
  Caret(w, Leaf(w, 1), 0);
  ViewInsertText(w, "x", 1, false, false);
  EXPECT_EQ(edit_check::LayoutMismatch(w), "");
}
}  // namespace
namespace {
// Paragraphs inserted at the caret (a paste of several lines) are laid out
// alone, after the paragraph they split: no layout of the whole view runs,
// the result is what a full layout gives, and the caret is usable at once.
TEST_F(EditTest, InsertedParagraphsLayOutAloneAsAFullLayoutDoes) {
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  const std::string three = "one more line" + split + "and a second one that is long enough to wrap twice over" +
                            split + "third";
  struct Case {
    const char* page;
    int leaf;
    int32_t at;  // -1: the leaf's end
    bool alone;  // laid out without a full layout
  } cases[] = {
      {"<P>abc def ghi</P><P>second paragraph</P><P>last</P>", 0, 4, true},
      {"<P>abc def ghi</P><P>second paragraph</P><P>last</P>", 1, 0, true},
      {"<P>abc def ghi</P><P>second paragraph</P><P>last</P>", 2, -1, true},
      {"<H2>head</H2><P>text <B>bold</B> more</P><BLOCKQUOTE><P>quoted</P></BLOCKQUOTE>", 1, 9, true},
      {"<BLOCKQUOTE><P>quoted words here</P></BLOCKQUOTE><P>after</P>", 0, 7, true},
      {"<TABLE><TR><TD>cell text</TD></TR></TABLE><P>after</P>", 0, 4, false},
      {"<OL><LI>first item<LI>second item</OL><P>after</P>", 0, 5, false},
      {"<UL><LI>first item<LI>second item</UL>", 1, -1, false},
      {"<PRE>pre text\nline two</PRE><P>after</P>", 0, 3, false},
  };
  for (const Case& c : cases) {
    View* v = Page(c.page, 200, 400);
    const size_t before = Leaves(v).size();
    vpara* vp = Leaf(v, c.leaf);
    Caret(v, vp, c.at < 0 ? vp->para->length : c.at);
    const int64_t layouts = ViewFullLayoutCount();
    ViewInsertText(v, three.data(), static_cast<int>(three.size()), false, false);
    if (c.alone) {
      EXPECT_EQ(ViewFullLayoutCount(), layouts) << c.page;
    }
    EXPECT_FALSE(v->needsFormat);
    EXPECT_EQ(Leaves(v).size(), before + 2) << c.page;
    ASSERT_EQ(edit_check::AllChecks(v), "") << c.page;
    // The caret stands after "third" in the new layout.
    ASSERT_NE(v->caretPos.vp, nullptr);
    EXPECT_EQ(Text(v->caretPos.vp).substr(0, 5), "third") << c.page;
    ViewTypeChar(v, 'X');
    EXPECT_EQ(Text(v->caretPos.vp).substr(0, 6), "thirdX") << c.page;
    EXPECT_EQ(edit_check::AllChecks(v), "") << c.page;
    ViewUndo(v);
    ViewUndo(v);
    Idle(v);
    EXPECT_EQ(Leaves(v).size(), before) << c.page;
    EXPECT_EQ(edit_check::AllChecks(v), "") << c.page;
  }
}
}  // namespace
