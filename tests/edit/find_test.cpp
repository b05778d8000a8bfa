// Find and replace in a page: matches over the tagged text as the user
// sees it (tags skipped, a run of blanks or a no-break space matching one
// blank), case and whole words, direction and wrap with the states the
// dialog's first button shows, Replace only after a Find, and Replace All
// over the page and its title undone in one step to the exact bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit_page_test.h"
#include "document/page.h"
#include "edit/find.h"
#include "edit/format.h"
#include "platform/testing/xvt_test.h"
#include "view/selection_view.h"

namespace {

std::vector<std::string> statuses;
std::vector<std::string> buttons;

class FindTest : public EditPageTest {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    FindSettingsReset();
    statuses.clear();
    buttons.clear();
    FindUiHooks h;
    h.status = [](FindWindow*, const char* t) { statuses.push_back(t); };
    h.buttonTitle = [](FindWindow*, const char* t) { buttons.push_back(t); };
    FindSetUiHooks(h);
  }
  void TearDown() override {
    FindSetUiHooks(FindUiHooks{});
    FindSettingsReset();
    EditPageTest::TearDown();
  }
  static void CaretAtStart(View* v) {
    vpara* vp = Leaves(v)[0];
    ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
  }
  static void CaretAtEnd(View* v) {
    vpara* vp = Leaves(v).back();
    ViewSelectRange(v, vp->para->id, vp->para->length, vp->para->id, vp->para->length);
  }
  // The selection as leaf index and visible units "leaf:from-to"; "caret"
  // for no range.
  static std::string Sel(View* v) {
    if (SelectionIsCaret(v->selection)) return "caret";
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    const std::vector<vpara*> leaves = Leaves(v);
    int leaf = -1;
    for (size_t i = 0; i < leaves.size(); ++i)
      if (leaves[i] == a.vp) leaf = static_cast<int>(i);
    const std::string end = a.vp == b.vp ? "" : "!";  // a match never spans paragraphs
    return std::to_string(leaf) + ":" + std::to_string(ParaVisibleCount(a.vp->para, a.offset)) + "-" +
           std::to_string(ParaVisibleCount(b.vp->para, b.offset)) + end;
  }
  FindWindow Window(View* v) {
    FindWindow fw;
    fw.view = v;
    return fw;
  }
};

struct SearchCase {
  const char* html;
  const char* pattern;
  bool matchCase;
  bool wholeWords;
  bool backward;
  const char* want;  // the selection after one Find Next; "caret" when nothing matched
};

TEST_F(FindTest, MatchesTheTextAsShownWithCaseWordsAndDirection) {
  const SearchCase cases[] = {
      // Blank runs and no-break spaces match one blank, forward only.
      {"<PRE>two   three</PRE>", "two three", false, false, false, "0:0-11"},
      {"<P>two&nbsp;three</P>", "two three", false, false, false, "0:0-9"},
      {"<P>two three</P>", "two  three", false, false, false, "0:0-9"},
      {"<PRE>two   three</PRE>", "two three", false, false, true, "caret"},
      {"<P>two&nbsp;three</P>", "two three", false, false, true, "caret"},
      // Tags inside a word are stepped over; the match ends before the end tag.
      {"<P>a wor<B>d</B> here</P>", "word", false, false, false, "0:2-6"},
      {"<P>a wor<B>d</B> here</P>", "d here", false, false, true, "0:5-11"},
      // Case.
      {"<P>Word word</P>", "word", false, false, false, "0:0-4"},
      {"<P>Word word</P>", "word", true, false, false, "0:5-9"},
      {"<P>Word word</P>", "WORD", true, false, false, "caret"},
      {"<P>\xC9t\xC9 x</P>", "\xE9t\xE9", false, false, false, "0:0-3"},
      // Whole words: not inside a longer word, on either side.
      {"<P>password word</P>", "word", false, true, false, "0:9-13"},
      {"<P>password word</P>", "word", false, false, false, "0:4-8"},
      {"<P>words word</P>", "word", false, true, false, "0:6-10"},
      {"<P>word swords</P>", "word", false, true, true, "0:0-4"},
      {"<P>swords word x</P>", "word", false, true, true, "0:7-11"},
      // A pattern beginning with a hyphen keeps only the word-end rule.
      {"<P>a-b</P>", "-b", false, true, false, "0:1-3"},
      {"<P>a-bc</P>", "-b", false, true, false, "caret"},
      // A visible item ends a word.
      {"<P>word<IMG SRC=\"x.gif\"> y</P>", "word", false, true, false, "0:0-4"},
      // The next paragraphs, in document order, into lists.
      {"<P>aaa</P><UL><LI>bbb</UL>", "bbb", false, false, false, "1:0-3"},
      {"<P>bbb</P><UL><LI>aaa</UL><P>ccc</P>", "bbb", false, false, true, "0:0-3"},
      {"<P>abc</P>", "x", false, false, false, "caret"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.html) + " / " + c.pattern + (c.backward ? " backward" : ""));
    View* v = Page(c.html);
    if (c.backward) CaretAtEnd(v);
    else CaretAtStart(v);
    FindPatternEdited(c.pattern);
    FindSetIgnoreCase(!c.matchCase);
    FindSetWordStart(c.wholeWords);
    FindSetWordEnd(c.wholeWords);
    FindSetDirection(!c.backward);
    FindWindow fw = Window(v);
    EXPECT_EQ(FindNextInWindow(&fw), std::string(c.want) != "caret");
    EXPECT_EQ(Sel(v), c.want);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(FindTest, FindNextWrapsAfterAFailureAndTheButtonSaysSo) {
  View* v = Page("<P>ab x ab</P><P>ab</P>");
  CaretAtStart(v);
  FindPatternEdited("ab");
  FindWindow fw = Window(v);
  const char* forward[] = {"0:0-2", "0:5-7", "1:0-2"};
  for (const char* want : forward) {
    EXPECT_TRUE(FindNextInWindow(&fw));
    EXPECT_EQ(Sel(v), want);
  }
  ASSERT_EQ(buttons, std::vector<std::string>{"Find Next"});
  EXPECT_EQ(fw.state, 2);
  EXPECT_TRUE(fw.lastMatch);
  // Past the last match: not found, the range collapses to its end, the
  // button reads "Wrap / Find".
  EXPECT_FALSE(FindNextInWindow(&fw));
  EXPECT_EQ(statuses.back(), "Not Found: ab");
  EXPECT_EQ(statuses[statuses.size() - 2], "+Search: ab");
  EXPECT_EQ(Sel(v), "caret");
  EXPECT_EQ(v->caretPos.vp, Leaves(v)[1]);
  EXPECT_EQ(buttons.back(), "Wrap / Find");
  EXPECT_EQ(fw.state, 1);
  // The next Find starts over at the top.
  EXPECT_TRUE(FindNextInWindow(&fw));
  EXPECT_EQ(Sel(v), "0:0-2");
  EXPECT_EQ(buttons.back(), "Find Next");
  EXPECT_EQ(statuses.back(), "");
  // Backward from the first match finds nothing, then wraps to the bottom.
  FindSetDirection(false);
  EXPECT_FALSE(FindNextInWindow(&fw));
  EXPECT_EQ(statuses[statuses.size() - 2], "-Search: ab");
  EXPECT_EQ(v->caretPos.vp, Leaves(v)[0]);
  EXPECT_EQ(v->caretPos.offset, 0);
  EXPECT_TRUE(FindNextInWindow(&fw));
  EXPECT_EQ(Sel(v), "1:0-2");
  EXPECT_TRUE(FindNextInWindow(&fw));
  EXPECT_EQ(Sel(v), "0:5-7");
  // After a failure, moving the caret brings the button back to "Find".
  FindPatternEdited("zz");
  EXPECT_FALSE(FindNextInWindow(&fw));
  EXPECT_EQ(buttons.back(), "Wrap / Find");
  FindNoteSelection(&fw);
  EXPECT_EQ(buttons.back(), "Wrap / Find");  // nothing moved yet
  CaretAtStart(v);
  FindNoteSelection(&fw);
  EXPECT_EQ(buttons.back(), "Find");
  EXPECT_EQ(fw.state, 0);
  EXPECT_FALSE(fw.wrap);
  // No pattern: nothing is searched.
  FindPatternEdited("");
  const size_t seen = statuses.size();
  EXPECT_FALSE(FindNextInWindow(&fw));
  EXPECT_EQ(statuses.size(), seen);
  EXPECT_FALSE(FindNextEnabled());
}

TEST_F(FindTest, ReplaceOnlyTheMatchTheLastFindSelected) {
  View* v = Page("<P>one cat, two cat</P>");
  const std::string before = edit_check::Written(v->doc);
  FindPatternEdited("cat");
  FindReplacementEdited("d\x7Fog");  // a tag byte never reaches the page
  EXPECT_EQ(FindSettings().replacement, "dog");
  FindWindow fw = Window(v);
  // A selection the user made is not a match: Replace only searches.
  vpara* vp = Leaves(v)[0];
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 3);
  ReplaceAndFindNext(&fw);
  EXPECT_EQ(Body(v), "<P>one cat, two cat");
  EXPECT_EQ(Sel(v), "0:4-7");
  // Now it replaces that match and selects the next.
  ReplaceAndFindNext(&fw);
  EXPECT_EQ(Body(v), "<P>one dog, two cat");
  EXPECT_EQ(Sel(v), "0:13-16");
  // The user types: the match is no longer the selection, nothing replaced.
  FindNoteSelection(&fw);
  EXPECT_TRUE(fw.lastMatch);
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 3);
  FindNoteSelection(&fw);
  EXPECT_FALSE(fw.lastMatch);
  // One replacement is one undo step back to the exact bytes.
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

struct ReplaceAllCase {
  const char* html;
  const char* pattern;
  const char* replacement;
  bool matchCase;
  bool wholeWords;
  int count;
  const char* body;   // after Replace All
  const char* title;  // after Replace All
};

TEST_F(FindTest, ReplaceAllCountsEveryMatchTitleIncludedAndUndoesInOneStep) {
  const ReplaceAllCase cases[] = {
      {"<TITLE>Cat page</TITLE><P>cat Cat <B>c</B>at</P><P>concat cats</P>", "cat", "dog", false, false, 6,
       "<P>dog dog dog<P>condog dogs", "dog page"},
      {"<TITLE>Cat page</TITLE><P>cat Cat <B>c</B>at</P><P>concat cats</P>", "cat", "dog", true, false, 4,
       "<P>dog Cat dog<P>condog dogs", "Cat page"},
      {"<TITLE>Cat page</TITLE><P>cat Cat <B>c</B>at</P><P>concat cats</P>", "cat", "dog", false, true, 4,
       "<P>dog dog dog<P>concat cats", "dog page"},
      // A replacement holding the pattern is not searched again.
      {"<TITLE>t</TITLE><P>a a</P>", "a", "aa", false, false, 2, "<P>aa aa", "t"},
      // Blank runs folded: the run goes with the match.
      {"<TITLE>t</TITLE><PRE>x  y x y</PRE>", "x y", "z", false, false, 2, "<PRE>z z</PRE>", "t"},
      {"<TITLE>t</TITLE><P>nothing here</P>", "cat", "dog", false, false, 0, "<P>nothing here", "t"},
  };
  for (const ReplaceAllCase& c : cases) {
    SCOPED_TRACE(std::string(c.html) + " / " + c.pattern);
    FindSettingsReset();
    View* v = Page(c.html);
    const std::string before = edit_check::Written(v->doc);
    const int undoDepth = UndoCount(v->doc->undoList);
    vpara* last = Leaves(v).back();
    ViewSelectRange(v, last->para->id, 1, last->para->id, 1);
    FindPatternEdited(c.pattern);
    FindReplacementEdited(c.replacement);
    FindSetIgnoreCase(!c.matchCase);
    FindSetWordStart(c.wholeWords);
    FindSetWordEnd(c.wholeWords);
    FindSetDirection(false);
    FindWindow fw = Window(v);
    EXPECT_EQ(ReplaceAllInWindow(&fw), c.count);
    EXPECT_EQ(Body(v), c.body);
    EXPECT_STREQ(v->doc->title ? v->doc->title : "", c.title);
    EXPECT_FALSE(FindSettings().forward);  // the direction comes back
    EXPECT_EQ(edit_check::AllChecks(v), "");
    if (c.count == 0) {
      // Nothing matched: the selection stays where it was.
      EXPECT_EQ(v->caretPos.vp, last);
      EXPECT_EQ(v->caretPos.offset, 1);
      EXPECT_EQ(UndoCount(v->doc->undoList), undoDepth);
      continue;
    }
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(FindTest, PlainLineMatcherOfTitlesAndSourceLines) {
  struct Case {
    const char* line;
    const char* pattern;
    int from;
    bool ignoreCase, words;
    int want;
  } cases[] = {
      {"a Cat here", "cat", 0, true, false, 2},    {"a Cat here", "cat", 0, false, false, -1},
      {"concat cat", "cat", 0, true, true, 7},     {"concat cat", "cat", 0, true, false, 3},
      {"cat cat", "cat", 1, true, true, 4},        {"x  y", "x y", 0, true, false, -1},
      {"cats", "cat", 0, true, true, -1},          {"a-b", "-b", 0, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.pattern);
    const std::string p = c.pattern;
    EXPECT_EQ(SourceFindInLine(c.line, static_cast<int>(std::strlen(c.line)), c.from, p, c.ignoreCase,
                               c.words && SearchWordStartFlag(p), c.words && SearchWordEndFlag(p)),
              c.want);
  }
}

TEST_F(FindTest, OtherWindowKindsSayTheyCannotSearchUntilTheirStepsArePluggedIn) {
  View* v = Page("<P>x</P>");
  FindPatternEdited("x");
  FindWindow fw = Window(v);
  fw.kind = FindWindowKind::kSource;
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  EXPECT_FALSE(FindNextInWindow(&fw));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Find in the HTML source window is not available"), std::string::npos);
  // Plugged in, the window's own step runs.
  static int ran = 0;
  FindModeHooks h;
  h.findNext = [](FindWindow*) { return ++ran > 0; };
  FindSetModeHooks(FindWindowKind::kSource, h);
  EXPECT_TRUE(FindNextInWindow(&fw));
  EXPECT_EQ(ran, 1);
  FindSetModeHooks(FindWindowKind::kSource, FindModeHooks{});
}

}  // namespace
