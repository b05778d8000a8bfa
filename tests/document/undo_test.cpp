// Undo recording: the typing merge, grouping, the clean state, and the
// paragraph-tree side of replacing text (nesting repair, size limit,
// removal of covered nodes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/mem.h"
#include "doc_fixture.h"
#include "document/para_check.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "platform/testing/xvt_test.h"

namespace {

class UndoTest : public doctest::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    DocServices s{};
    UndoServicesFill(&s);
    DocServicesInstall(s);
    doc = PageNew("file:///tmp/u.html", nullptr, nullptr, nullptr);
  }
  // The buffer comes from new[] and is handed to the undo calls; no test deletes it.
  static char* Text(const char* s) {
    char* d = new char[std::strlen(s) + 1];
    std::strcpy(d, s);
    return d;
  }
  DocInfo* doc = nullptr;
};

// The offsets give the range after the change. The last argument is the removed text, or null when
// text was only inserted.
TEST_F(UndoTest, TypingMergesAndBackspaceShortens) {
  // Three characters typed at 4: one record from 4 to 7.
  for (int i = 0; i < 3; i++) UndoRecordTyping(doc, false, 2, 4 + i, 2, 5 + i, nullptr);
  ASSERT_EQ(UndoCount(doc->undoList), 1);
  EXPECT_EQ(doc->undoList->kind, kUndoTyping);
  EXPECT_EQ(doc->undoList->startOffset, 4);
  EXPECT_EQ(doc->undoList->endOffset, 7);
  // A backspace of the last typed character: the record ends at 6.
  UndoRecordTyping(doc, false, 2, 6, 2, 6, Text("c"));
  EXPECT_EQ(UndoCount(doc->undoList), 1);
  // The removed "c" stood at 6 to 7, the tail of the typed run, so the run only gets shorter.
  EXPECT_EQ(doc->undoList->endOffset, 6);
  // Backspacing two characters before the run prepends them.
  UndoRecordTyping(doc, false, 2, 2, 2, 2, Text("xy"));
  EXPECT_EQ(UndoCount(doc->undoList), 1);
  // "xy" stood at 2 to 4, right before the run. Its removal moves the two typed characters left
  // from 4..6 to 2..4, and "xy" is kept for undo to put back.
  EXPECT_EQ(doc->undoList->startOffset, 2);
  EXPECT_EQ(doc->undoList->endOffset, 4);
  EXPECT_STREQ(doc->undoList->saved, "xy");
  // A deletion that reaches past the typed run is its own record.
  UndoRecordTyping(doc, false, 2, 3, 2, 3, Text("bq"));
  // "bq" covered 3 to 5 while the run ends at 4, so it took a character that the run does not own.
  EXPECT_EQ(UndoCount(doc->undoList), 2);
  // After a caret move typing starts a new record.
  UndoBreakTyping(doc);
  UndoRecordTyping(doc, false, 2, 3, 2, 4, nullptr);
  // The new character starts at 3, exactly where the last record ended, and still is not merged
  // with it.
  EXPECT_EQ(UndoCount(doc->undoList), 3);
}

TEST_F(UndoTest, GroupsFoldWhatACommandPushed) {
  // The list head is noted before a command runs; whatever is pushed above it afterwards belongs
  // to that command. Null stands for an empty list.
  UndoRecord* since = doc->undoList;
  UndoRecordTagEdit(doc, false, 1, 0, 1, 1, nullptr);
  UndoGroupSince(doc, false, since);  // one record: left as it is
  EXPECT_EQ(doc->undoList->kind, kUndoTagEdit);
  since = doc->undoList;
  UndoRecord* a = UndoRecordTagEdit(doc, false, 1, 1, 1, 2, nullptr);
  UndoRecord* b = UndoRecordTagEdit(doc, false, 1, 2, 1, 3, nullptr);
  UndoRecord* c = UndoRecordTagEdit(doc, false, 1, 3, 1, 4, nullptr);
  UndoGroupSince(doc, false, since);
  ASSERT_EQ(UndoCount(doc->undoList), 2);
  UndoRecord* g = doc->undoList;
  EXPECT_EQ(g->kind, kUndoGroup);
  // A group has no range of its own, which the offset -1 shows.
  EXPECT_EQ(g->startOffset, -1);
  // The members keep their newest-first order inside the group. The oldest one is cut off from the
  // main list, and the group itself takes over the link to since.
  EXPECT_EQ(g->group, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(g->next, since);
  // A `since` that is not on the list is refused with the report.
  UndoRecord stray;
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  UndoRecordTagEdit(doc, false, 1, 0, 1, 0, nullptr);
  UndoRecordTagEdit(doc, false, 1, 0, 1, 0, nullptr);
  UndoGroupSince(doc, false, &stray);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Undo Multiple is in an impossible state");
  // The refused call leaves its two records ungrouped: 2 from before and 2 new ones.
  EXPECT_EQ(UndoCount(doc->undoList), 4);
}

TEST_F(UndoTest, CleanStateAndRedoList) {
  UndoRecord* first = UndoRecordTagEdit(doc, false, 1, 0, 1, 1, nullptr);
  // The flag marks the change that was made to an unmodified page, so undoing it leads back to the
  // clean state.
  EXPECT_TRUE(first->flags & kUndoWasClean);
  UndoRecord* second = UndoRecordTagEdit(doc, false, 1, 1, 1, 2, nullptr);
  EXPECT_FALSE(second->flags & kUndoWasClean);
  // After a save the next change is the clean one again.
  UndoMarkSavePoint(doc);
  // The saved content now includes this change, so undoing it would no longer give the clean
  // state. The old mark has to go before a new one is set.
  EXPECT_FALSE(first->flags & kUndoWasClean);
  UndoRecord* third = UndoRecordTagEdit(doc, false, 1, 2, 1, 3, nullptr);
  EXPECT_TRUE(third->flags & kUndoWasClean);
  // A new change empties the redo list.
  UndoRecordTagEdit(doc, true, 1, 0, 1, 0, nullptr);
  // The second argument, true in the call above, puts the record on the redo list instead of the
  // undo list.
  ASSERT_NE(doc->redoList, nullptr);
  UndoRecordTagEdit(doc, false, 1, 3, 1, 4, nullptr);
  EXPECT_EQ(doc->redoList, nullptr);
  // Three title edits in a row keep one record with the first title.
  UndoRecordHeader(doc, false, kUndoTitle, Text("one"));
  UndoRecordHeader(doc, false, kUndoTitle, Text("two"));
  UndoRecordHeader(doc, false, kUndoTitle, Text("three"));
  EXPECT_EQ(doc->undoList->kind, kUndoTitle);
  // Undo has to return to the title from before the whole run, so the later titles are not kept.
  EXPECT_STREQ(doc->undoList->saved, "one");
  EXPECT_NE(doc->undoList->next->kind, kUndoTitle);
}

// The paragraph side of a replacement.
class ParaEditTest : public UndoTest {
 protected:
  // Leaves 10 spare bytes beyond the text and one for the terminator. Larger insertions need a new
  // buffer, so tests read p->text afresh after each edit. The node is not linked in; the test sets
  // doc->root itself.
  Para* Node(const std::string& text) {
    Para* p = ParaNew(TAG_P, nullptr);
    const size_t n = text.size();
    myfree(p->text);
    p->text = static_cast<char*>(myalloc(n + 11));
    std::memcpy(p->text, text.data(), n);
    p->text[n] = 0;
    p->length = static_cast<uint16_t>(n);
    p->capacity = static_cast<uint16_t>(n + 10);
    return p;
  }
  static std::string Item(int code, bool end) {
    char buf[16];
    if (end) html_make_end_tag(buf, code);
    else html_make_tag(buf, code);
    // Items contain zero bytes, so the length comes from the item and not from a terminator.
    return std::string(buf, static_cast<size_t>(html_item_len(buf)));
  }
};

TEST_F(ParaEditTest, PastedTextGoesOutsideBoldTypedTextInside) {
  const std::string b = Item(TAG_B, false), eb = Item(TAG_B, true);
  const std::string text = "a" + b + "bc" + eb + "d";
  Para* p = Node(text);
  doc->root = p;
  ParaEdit e;
  e.first = e.second = p;
  // The place is between "b" and "c", inside the bold text: 1 + 4 + 1 = 6 with a 4-byte start
  // item.
  e.firstOffset = e.secondOffset = static_cast<int32_t>(1 + b.size() + 1);
  ParaReplaceText(doc, &e, "XY", 2, false);
  EXPECT_EQ(std::string(p->text, p->length), "a" + b + "b" + eb + "XY" + b + "c" + eb + "d");
  // The caret stands right after "XY", at 6 + 5 + 2 = 13. The end offset also takes in the
  // reopened B item and is 17.
  EXPECT_EQ(e.caretOffset, static_cast<int32_t>(1 + b.size() + 1 + eb.size() + 2));
  EXPECT_EQ(e.endOffset, e.caretOffset + static_cast<int32_t>(b.size()));
  EXPECT_EQ(ParaTreeCheck(doc->root), "");
  ParaEdit t;
  t.first = t.second = p;
  // Directly behind the B item, at 5. The last argument, true here, marks typed text, which takes
  // the formatting of its place, so no tags are closed around it.
  t.firstOffset = t.secondOffset = static_cast<int32_t>(1 + b.size());
  ParaReplaceText(doc, &t, "q", 1, true);
  EXPECT_EQ(std::string(p->text, 1 + b.size() + 1), "a" + b + "q");
}

TEST_F(ParaEditTest, SqueezeRemovesPairsWithoutEffect) {
  const std::string b = Item(TAG_B, false), eb = Item(TAG_B, true);
  char bAttr[32];
  html_make_tag_attrs(bAttr, TAG_B, " X=1");
  const std::string bx(bAttr, static_cast<size_t>(html_item_len(bAttr)));
  char app[16];
  html_make_tag(app, TAG_APPLET);
  const std::string applet(app, static_cast<size_t>(html_item_len(app))), eapplet = Item(TAG_APPLET, true);
  // An empty pair goes, and so does a close followed by the same open. A reopened tag with other
  // attributes changes something and stays, as does an empty APPLET, which counts even without
  // content.
  struct Case {
    std::string in, out;
    int records;
  } cases[] = {
      {"a" + b + eb + "b", "ab", 1},
      // Closed and opened again: one record, whose replay puts both back.
      {b + "a" + eb + b + "b" + eb, b + "ab" + eb, 1},
      {b + "a" + eb + bx + "b" + eb, b + "a" + eb + bx + "b" + eb, 0},
      {"a" + applet + eapplet + "b", "a" + applet + eapplet + "b", 0},
  };
  for (const Case& c : cases) {
    Para* p = Node(c.in);
    doc->root = p;
    // The undo list grows from case to case, so only the difference counts.
    const int before = UndoCount(doc->undoList);
    int32_t caret = static_cast<int32_t>(c.in.size());
    SqueezeOutNoOps(doc, p, false, &caret);
    EXPECT_EQ(std::string(p->text, p->length), c.out);
    EXPECT_EQ(UndoCount(doc->undoList) - before, c.records);
    // The caret starts at the end of the text and has to move with it: in the first case from 11
    // to 2.
    EXPECT_EQ(caret, p->length);
    if (c.records == 1) {
      EXPECT_EQ(html_text_len(doc->undoList->saved), 9);  // the two items
    }
    // Detached before the node is freed, so that the document does not keep a dangling root.
    doc->root = nullptr;
    html_free_paras(p);
  }
}

TEST_F(ParaEditTest, TooLongIsRefusedAndNothingChanges) {
  Para* p = Node("short");
  doc->root = p;
  // The insertion alone is as long as a paragraph may be; with the 5 characters already there it
  // is 5 over.
  std::string big(kParaTextMax, 'x');
  ParaEdit e;
  e.first = e.second = p;
  e.firstOffset = e.secondOffset = 2;
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  ParaReplaceText(doc, &e, big.data(), static_cast<int>(big.size()), false);
  EXPECT_TRUE(e.refused);
  EXPECT_EQ(std::string(p->text, p->length), "short");
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  // Exactly at the limit it goes in.
  ParaEdit f = e;
  // The copy carries the refusal over from the first attempt, so it is cleared to make the check
  // below mean something.
  f.refused = false;
  ParaReplaceText(doc, &f, big.data(), kParaTextMax - 5, false);
  EXPECT_FALSE(f.refused);
  EXPECT_EQ(p->length, kParaTextMax);
}

TEST_F(ParaEditTest, SplitAndRemoveBetween) {
  HtmlDoc* h = doctest::Parse("<P>one<P>two<P>three");
  // A null record makes a new page. It outlives the parse result, which is freed at once, and is
  // freed by this test at the end.
  DocInfo* d = PageFromHtmlDoc(nullptr, h, true);
  html_free_doc(h);
  Para* first = d->root;
  while (first && !first->text) first = first->child;
  ASSERT_NE(first, nullptr);
  Para* third = first->next->next;
  ParaEdit e;
  e.first = first;
  e.firstOffset = 1;
  e.second = third;
  e.secondOffset = 2;
  // Inserting nothing makes this a plain deletion. "o" from the first paragraph and "ree" from the
  // third join in the first; the second and third nodes are removed.
  ParaInsertTagged(d, &e, "", 0, false);
  EXPECT_EQ(std::string(first->text, first->length), "oree");
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(ParaTreeCheck(d->root), "");
  // An end tag followed by a start tag splits a paragraph: "oree" at 2 becomes "or" and "ee".
  const std::string split = Item(TAG_P, true) + Item(TAG_P, false);
  ParaEdit s;
  s.first = s.second = first;
  s.firstOffset = s.secondOffset = 2;
  ParaInsertTagged(d, &s, split.data(), static_cast<int>(split.size()), false);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(std::string(first->text, first->length), "or");
  EXPECT_EQ(std::string(first->next->text, first->next->length), "ee");
  // The end position is in the new paragraph, at its start, so typing would go on before "ee".
  EXPECT_EQ(s.endPara, first->next);
  EXPECT_EQ(s.caretOffset, 0);
  EXPECT_EQ(ParaTreeCheck(d->root), "");
  PageFree(d);
}

}  // namespace
