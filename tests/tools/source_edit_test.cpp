// The source editor's model: lexer states and colour runs, recolouring that
// stops where states stop changing, the one edit operation, undo and redo
// steps, caret keys, mouse selection and dragging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/undo.h"
#include "platform/toolkit/xvt_win.h"
#include "tools/source_edit.h"

namespace {

// Category of every byte of a one-line source, one digit per byte
// (categories 10 to 20 as A to K).
std::string Categories(const std::string& src, bool conform = false, int start = 0) {
  SourceLineList list;
  list.conform = conform;
  SourceLine* l = SrcAppendLine(&list, src);
  l->startState = start;
  std::string out;
  for (const SrcRun& r : SrcLineRuns(&list, l)) out.append(r.length, "0123456789ABCDEFGHIJK"[r.category]);
  SrcFreeLines(&list);
  return out;
}

std::vector<int> StartStates(SourceEditor& ed) {
  std::vector<int> out;
  for (SourceLine* l = ed.lines.first; l; l = l->next) out.push_back(l->startState);
  return out;
}

void Type(SourceEditor& ed, const std::string& s) {
  for (char c : s) SrcWinKey(&ed, c == '\n' ? 13 : static_cast<unsigned char>(c), false, false);
}

void Caret(SourceEditor& ed, int line, int col) { SrcSetSelection(&ed, line, col, line, col); }

struct CountingHost : SourceEditHost {
  int beeps = 0;
  int asked = 0;
  bool answer = true;
  std::vector<std::string> errors;
  void SrcBeep() override { ++beeps; }
  bool SrcAskIrreversible() override { ++asked; return answer; }
  void SrcInternalError(const char* t) override { errors.emplace_back(t); }
};

}  // namespace

TEST(SourceLexer, CategoriesOfSmallSources) {
  struct Case {
    const char* src;
    bool conform;
    const char* cats;
  } cases[] = {
      {"<P>", false, "132"},
      {"<A HREF=\"x\">", false, "135555568872"},
      {"<A B='x'>", false, "135569972"},
      {"a&amp;b", false, "0CCCCG0"},
      {"<A B=\"&lt;\">", false, "135568EEEI72"},
      {"<A B=x&amp;y>", false, "135567DDDDH72"},
      // "<!--": the "<" opens, everything from "!" is comment; in "-->" the
      // dashes are FakeComment and ">" ends it.
      {"<!-- x -->", false, "1AAAAAABB2"},
      {"<!DOCTYPE>a", false, "1BBBBBBBB20"},
      {"</B>", false, "1442"},
      {"<PRE>x</PRE>y", false, "13332K1444420"},
      {"<pre>x<B>y</B>z", false, "13332K132K1442K"},
      {"<PREFIX>x", false, "133333320"},
      {"<TEXTAREA>t</TEXTAREA>", false, "1333333332K14444444442"},
      // A ">" inside a quoted value ends the tag only without Conform.
      {"<A B=\"a>b\">c", false, "135568820000"},
      {"<A B=\"a>b\">c", true, "135568888720"},
      {"<A B='a>b'>c", true, "135569999720"},
      // An entity in an unquoted value still lets ">" end its tag and a
      // space end the value.
      {"<A B=x&amp>y", false, "135567DDDD20"},
      {"<A B=&x C>", false, "13556DD552"},
      {"&<", false, "C1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Categories(c.src, c.conform), c.cats) << c.src;
}

TEST(SourceLexer, PreTextAndStartStatesOverLines) {
  SourceEditor ed;
  SrcSetText(&ed, "<PRE>\nplain\n</PRE>\n<!--\ninside\n-->\nafter");
  EXPECT_EQ(StartStates(ed), (std::vector<int>{0, 2 | kSrcInPre, kSrcInPre, 2, 10, 10, 2}));
  EXPECT_EQ(SrcLineRuns(&ed.lines, SrcLineAt(&ed.lines, 1)).at(0).category, kSrcPreCategory);
  EXPECT_EQ(SrcLineRuns(&ed.lines, SrcLineAt(&ed.lines, 4)).at(0).category, kSrcComment);
  EXPECT_EQ(SrcLineRuns(&ed.lines, SrcLineAt(&ed.lines, 6)).at(0).category, kSrcNormal);
}

TEST(SourceRecolour, OpeningACommentRecoloursToItsEndAndClosingItBack) {
  SourceEditor ed;
  SrcSetText(&ed, "<P>a\nb\nc\n<!-- x -->\nd\ne");
  const std::vector<int> before = StartStates(ed);
  ASSERT_EQ(before, (std::vector<int>{0, 0, 0, 0, 2, 0}));
  Caret(ed, 1, 0);
  SrcReplaceSelection(&ed, "<!--");
  // Lines 2 and 3 start inside the comment now; line 3 closes it, so line 4
  // keeps its state and recolouring stops there.
  EXPECT_EQ(StartStates(ed), (std::vector<int>{0, 0, 10, 10, 2, 0}));
  EXPECT_EQ(ed.lastRecoloured, 3);
  EXPECT_TRUE(ed.flags & kSrcSpilled);
  SrcUndoCmd(&ed);
  EXPECT_EQ(StartStates(ed), before);
  EXPECT_EQ(ed.lastRecoloured, 3);
  EXPECT_EQ(SrcGetText(&ed), "<P>a\nb\nc\n<!-- x -->\nd\ne");

  // Closing an open comment early recolours back only to its old end.
  SrcSetText(&ed, "<!--\na\nb\nc -->\nd\n<!--\ne");
  EXPECT_EQ(StartStates(ed), (std::vector<int>{0, 10, 10, 10, 2, 0, 10}));
  Caret(ed, 1, 1);
  Type(ed, "-->");
  EXPECT_EQ(StartStates(ed), (std::vector<int>{0, 10, 2, 0, 0, 0, 10}));
  EXPECT_EQ(ed.lastRecoloured, 4);
  // Typing that changes no state stops at the edited line.
  Caret(ed, 4, 1);
  Type(ed, "x");
  EXPECT_EQ(ed.lastRecoloured, 4);
  EXPECT_FALSE(ed.flags & kSrcSpilled);
}

TEST(SourceRecolour, AnUnclosedCommentRecoloursToTheEnd) {
  SourceEditor ed;
  SrcSetText(&ed, "a\nb\nc\nd");
  Caret(ed, 0, 1);
  Type(ed, "<!--");
  EXPECT_EQ(StartStates(ed), (std::vector<int>{0, 10, 10, 10}));
  EXPECT_EQ(ed.lastRecoloured, 3);
}

TEST(SourceLines, LookupByIndexFromEveryStartingPlace) {
  SourceEditor ed;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line" + std::to_string(i) + "\n";
  SrcSetText(&ed, text);
  ASSERT_EQ(ed.lines.count, 50);
  for (int idx : {0, 49, 25, 24, 26, 3, 47, 12, 37, 37, 0, -1, 50}) {
    SourceLine* l = SrcLineAt(&ed.lines, idx);
    if (idx < 0 || idx >= 50) {
      EXPECT_EQ(l, nullptr) << idx;
      continue;
    }
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->text), "line" + std::to_string(idx));
    EXPECT_EQ(ed.lines.cachedIndex, idx);
  }
}

TEST(SourceLines, ALineLongerThanSixteenBitsKeepsEveryByte) {
  SourceEditor ed;
  SrcSetText(&ed, std::string(70000, 'a'));
  Caret(ed, 0, 70000);
  Type(ed, "b");
  EXPECT_EQ(SrcLineAt(&ed.lines, 0)->length, 70001u);
  EXPECT_EQ(SrcWidest(&ed.lines), 70001);
}

TEST(SourceEdit, LineEndsOfEveryKindSplitLines) {
  SourceEditor ed;
  SrcSetText(&ed, "xy");
  Caret(ed, 0, 1);
  ed.host->SrcClipboardPut("a\r\nb\nc\rd");
  SrcPaste(&ed);
  EXPECT_EQ(SrcGetText(&ed), "xa\nb\nc\ndy");
  EXPECT_EQ(ed.lines.count, 4);
  EXPECT_EQ(ed.selStart, (SrcPos{3, 1}));
  // One undo step puts the single line back.
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "xy");
}

TEST(SourceEdit, SelectAllDeleteLeavesOneEmptyLineAndCopyEndsWithLineEnd) {
  SourceEditor ed;
  SrcSetText(&ed, "<P>\nabc\n");
  SrcSelectAll(&ed);
  SrcCopyCmd(&ed);
  EXPECT_EQ(ed.host->clip, "<P>\r\nabc\r\n");
  SrcWinKey(&ed, 0x08, false, false);
  EXPECT_EQ(ed.lines.count, 1);
  EXPECT_EQ(SrcGetText(&ed), "");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "<P>\nabc");
}

TEST(SourceEdit, TypingAtThePlaceAfterTheLastLineOpensALine) {
  SourceEditor ed;
  SrcSetText(&ed, "a");
  SrcWinKey(&ed, K_END, false, true);
  EXPECT_EQ(ed.selStart, (SrcPos{1, 0}));
  Type(ed, "b");
  EXPECT_EQ(SrcGetText(&ed), "a\nb");
}

TEST(SourceUndo, TypingStepsAndBackspaceSteps) {
  SourceEditor ed;
  SrcSetText(&ed, "0123456789");
  // Three letters, one Undo.
  Caret(ed, 0, 2);
  Type(ed, "abc");
  EXPECT_EQ(SrcGetText(&ed), "01abc23456789");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "0123456789");
  EXPECT_EQ(ed.undo, nullptr);
  // Redo gives it back in one step, and Undo again takes it.
  SrcRedoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "01abc23456789");
  SrcUndoCmd(&ed);
  // Typing, a click elsewhere, typing: two steps.
  SrcSetText(&ed, "0123456789");
  ed.lineHeight = 10;
  ed.charWidth = 10;
  Caret(ed, 0, 1);
  Type(ed, "x");
  SrcMouseDown(&ed, 5 + 80, 5 + 2, false, false, 0);
  SrcMouseUp(&ed, 5 + 80, 5 + 2, false, false);
  Type(ed, "y");
  EXPECT_EQ(SrcGetText(&ed), "0x123456y789");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "0x123456789");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "0123456789");
  // Three Backspaces over old text: one step that restores them in order.
  SrcSetText(&ed, "abcdef");
  Caret(ed, 0, 5);
  for (int i = 0; i < 3; ++i) SrcWinKey(&ed, 0x08, false, false);
  EXPECT_EQ(SrcGetText(&ed), "abf");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "abcdef");
  EXPECT_EQ(ed.undo, nullptr);
  // A Backspace over just-typed text keeps the step whole: Undo takes all
  // of it away and restores nothing that was never there.
  SrcSetText(&ed, "ab");
  Caret(ed, 0, 1);
  Type(ed, "xyz");
  SrcWinKey(&ed, 0x08, false, false);
  EXPECT_EQ(SrcGetText(&ed), "axyb");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "ab");
  EXPECT_EQ(ed.undo, nullptr);
}

TEST(SourceUndo, EmptyListsBeepAndABigReplacementAsksFirst) {
  SourceEditor ed;
  CountingHost host;
  ed.host = &host;
  SrcSetText(&ed, "abc");
  SrcUndoCmd(&ed);
  SrcRedoCmd(&ed);
  EXPECT_EQ(host.beeps, 2);
  std::string big;
  for (int i = 0; i < 7000; ++i) big += "0123456789\n";
  SrcSetText(&ed, big);
  Caret(ed, 0, 0);
  Type(ed, "k");
  SrcSelectAll(&ed);
  host.answer = false;
  SrcReplaceSelection(&ed, "gone");
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(ed.lines.count, 7000);  // declined: unchanged
  EXPECT_TRUE(ed.flags & kSrcCaretOnly);
  host.answer = true;
  SrcSelectAll(&ed);
  SrcReplaceSelection(&ed, "gone");
  EXPECT_EQ(SrcGetText(&ed), "gone");
  EXPECT_EQ(ed.undo, nullptr);  // it cannot be undone, and older steps went too
  ed.host = &ed.ownHost;
}

TEST(SourceUndo, GroupWithAMissingHeadReportsAndChangesNothing) {
  SourceEditor ed;
  CountingHost host;
  ed.host = &host;
  SrcSetText(&ed, "abc");
  Caret(ed, 0, 0);
  SrcReplaceSelection(&ed, "1");
  Caret(ed, 0, 0);
  SrcReplaceSelection(&ed, "2");
  UndoRecord stranger;
  UndoRecord* top = ed.undo;
  SrcUndoGroupSince(&ed, false, &stranger);
  EXPECT_EQ(host.errors, (std::vector<std::string>{"Undo Multiple is in an impossible state"}));
  EXPECT_EQ(ed.undo, top);
  ed.host = &ed.ownHost;
}

TEST(SourceKeys, CaretKeysWordsAndDeletes) {
  SourceEditor ed;
  SrcSetText(&ed, "ab cd\n  ef.gh\n");
  struct Case {
    SrcPos from;
    int key;
    bool control;
    SrcPos to;
  } cases[] = {
      {{0, 0}, K_WLEFT, false, {0, 0}},   // word left at the very start stays
      {{0, 5}, K_WLEFT, false, {0, 3}},
      {{1, 2}, K_WLEFT, false, {0, 3}},   // across the line start
      {{1, 5}, K_WLEFT, false, {1, 4}},   // "." is a class of its own
      {{0, 0}, K_WRIGHT, false, {0, 2}},
      {{0, 5}, K_WRIGHT, false, {1, 4}},
      {{1, 7}, K_WRIGHT, false, {2, 0}},  // the place after the last line
      {{0, 2}, K_LEFT, true, {0, 0}},
      {{0, 0}, K_LEFT, false, {0, 0}},
      {{1, 0}, K_LEFT, false, {0, 5}},
      {{0, 5}, K_RIGHT, false, {1, 0}},
      {{0, 3}, K_DOWN, false, {1, 3}},
      {{0, 3}, K_UP, false, {0, 3}},
      {{1, 7}, K_DOWN, false, {2, 0}},
      {{1, 4}, K_LHOME, false, {1, 0}},
      {{1, 0}, K_LEND, false, {1, 7}},
      {{1, 3}, K_HOME, true, {0, 0}},
      {{0, 1}, K_END, true, {2, 0}},
      {{0, 1}, 0x05, false, {0, 5}},
      {{0, 4}, 0x01, false, {0, 0}},
  };
  for (const Case& c : cases) {
    Caret(ed, c.from.line, c.from.col);
    ed.rememberedX = -1;
    SrcWinKey(&ed, c.key, false, c.control);
    EXPECT_EQ(ed.selStart, c.to) << c.key << " from " << c.from.line << "," << c.from.col;
    EXPECT_TRUE(ed.flags & kSrcCaretOnly);
  }
  // Shift extends from the anchor; a selection and a plain Left goes to its start.
  Caret(ed, 0, 1);
  SrcWinKey(&ed, K_RIGHT, true, false);
  SrcWinKey(&ed, K_RIGHT, true, false);
  EXPECT_EQ(ed.selStart, (SrcPos{0, 1}));
  EXPECT_EQ(ed.selEnd, (SrcPos{0, 3}));
  SrcWinKey(&ed, K_LEFT, false, false);
  EXPECT_EQ(ed.selStart, (SrcPos{0, 1}));
  EXPECT_TRUE(ed.flags & kSrcCaretOnly);
  // Delete keys.
  struct Del {
    SrcPos at;
    int key;
    const char* result;
  } dels[] = {
      {{0, 0}, 0x08, "ab cd\n  ef.gh"},
      {{1, 0}, 0x08, "ab cd  ef.gh"},
      {{0, 5}, 0x04, "ab cd  ef.gh"},
      {{0, 1}, 0x04, "a cd\n  ef.gh"},
      {{1, 5}, 0x15, "ab cd\ngh"},
      {{0, 5}, 0x17, "ab \n  ef.gh"},
      {{1, 2}, 0x7F, "ab cd\n ef.gh"},
  };
  for (const Del& d : dels) {
    SrcSetText(&ed, "ab cd\n  ef.gh\n");
    Caret(ed, d.at.line, d.at.col);
    SrcWinKey(&ed, d.key, false, false);
    EXPECT_EQ(SrcGetText(&ed), d.result) << d.key;
  }
}

TEST(SourceMouse, ClicksColumnsAndMultiClicks) {
  SourceEditor ed;
  ed.charWidth = 10;
  ed.lineHeight = 20;
  SrcSetText(&ed, "abc def\n\tx");
  auto click = [&](int x, int y) {
    SrcMouseDown(&ed, x, y, false, false, 0);
    SrcMouseUp(&ed, x, y, false, false);
  };
  // x in text coordinates is window x - 5; a click in the right half of "b"
  // (text x 15..19) puts the caret after it.
  struct Case {
    int tx;
    int line;
    int col;
  } cases[] = {{14, 0, 1}, {15, 0, 2}, {19, 0, 2}, {0, 0, 0}, {500, 0, 7},
               {39, 1, 0}, {40, 1, 1}, {84, 1, 1}, {85, 1, 2}};
  for (const Case& c : cases) {
    SrcClickTimerExpired(&ed);
    click(5 + c.tx, 5 + c.line * 20 + 3);
    EXPECT_EQ(ed.selStart, (SrcPos{c.line, c.col})) << c.tx << "," << c.line;
  }
  SrcClickTimerExpired(&ed);
  click(5 + 52, 8);
  click(5 + 52, 8);
  EXPECT_EQ(ed.selStart, (SrcPos{0, 4}));
  EXPECT_EQ(ed.selEnd, (SrcPos{0, 7}));
  click(5 + 52, 8);
  EXPECT_EQ(ed.selStart, (SrcPos{0, 0}));
  EXPECT_EQ(ed.selEnd, (SrcPos{0, 7}));
  click(5 + 52, 8);
  EXPECT_EQ(ed.selEnd, (SrcPos{2, 2}));
  // A drag selects from the anchor to the point, whichever comes first.
  SrcClickTimerExpired(&ed);
  Caret(ed, 0, 0);
  SrcMouseDown(&ed, 5 + 50, 28, false, false, 0);
  SrcMouseMove(&ed, 5 + 10, 8, false, false);
  SrcMouseUp(&ed, 5 + 10, 8, false, false);
  EXPECT_EQ(ed.selStart, (SrcPos{0, 1}));
  EXPECT_EQ(ed.selEnd, (SrcPos{1, 1}));
}

TEST(SourceMouse, DragMovesAndCopiesTheSelectionAsOneStep) {
  SourceEditor ed;
  ed.charWidth = 10;
  ed.lineHeight = 20;
  auto drag = [&](SrcPos from, SrcPos to, bool copy) {
    SrcClickTimerExpired(&ed);
    const int x0 = 5 + from.col * 10 + 2, y0 = 5 + from.line * 20 + 3;
    const int x1 = 5 + to.col * 10, y1 = 5 + to.line * 20 + 3;
    SrcMouseDown(&ed, x0, y0, false, copy, 0);
    SrcMouseMove(&ed, x1, y1, false, copy);
    SrcMouseUp(&ed, x1, y1, false, copy);
  };
  // Move onto the last line of a multi-line selection, after its end: the
  // text lands at the same place of the joined line.
  SrcSetText(&ed, "abcdef\nghijkl");
  SrcSetSelection(&ed, 0, 2, 1, 2);  // "cdef\ngh"
  drag({0, 3}, {1, 4}, false);
  EXPECT_EQ(SrcGetText(&ed), "abijcdef\nghkl");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "abcdef\nghijkl");
  // Copy with Control.
  SrcSetSelection(&ed, 0, 0, 0, 2);
  drag({0, 0}, {1, 6}, true);
  EXPECT_EQ(SrcGetText(&ed), "abcdef\nghijklab");
  SrcUndoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "abcdef\nghijkl");
  SrcRedoCmd(&ed);
  EXPECT_EQ(SrcGetText(&ed), "abcdef\nghijklab");
}

TEST(SourceScroll, OffsetsStayInRangeAndTheCaretIsShown) {
  SourceEditor ed;
  ed.charWidth = 10;
  ed.lineHeight = 20;
  ed.width = 200;
  ed.height = 200;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  SrcSetText(&ed, text);
  SrcScrollTo(&ed, 100000, 0);
  EXPECT_EQ(ed.vOffset, 100 * 20 - 100);
  SrcScrollTo(&ed, -5, 0);
  EXPECT_EQ(ed.vOffset, 0);
  Caret(ed, 50, 0);
  SrcWinShowCaret(&ed);
  EXPECT_EQ(ed.vOffset, 50 * 20 - 200 / 3);
  SrcVScroll(&ed, XVT_SC_LINE_DOWN, 0);
  EXPECT_EQ(ed.vOffset % 20, 0);
  const SrcScrollBars b = SrcUpdateScrollBars(&ed);
  EXPECT_EQ(b.vThumb, 10 * 32767 / (100 + 5));
}
