// A long insertion of many paragraphs (a big paste) is one edit: laid out
// as a full layout would (what lies far above the window once the idle
// pass has been through it), one undo step that gives the page back byte for
// byte, and a redo that gives the pasted page again, with no question on
// the way; and Enter under chunky mode leaves the caret where a full layout
// puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/deferred_ids.h"
#include "document/undo.h"
#include "edit_test_util.h"
#include "html/lhtml.h"
#include "layout_test_util.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/caret.h"
#include "view/lazy_layout.h"
#include "view/scroll.h"
#include "view/selection_view.h"

namespace {

using edit_check::EndItem;
using edit_check::StartItem;

class LongInsertTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
    boxes.clear();
    xvt_dm_set_script([](const XvtModalBox& box) {
      boxes.push_back(box.text ? box.text : "");
      return 1;
    });
  }
  void TearDown() override {
    xvt_dm_set_script(nullptr);
    LayoutTest::TearDown();
  }
  static void Idle(View* v) {
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
  }
  // The idle pass's slices of what a long insertion left without lines;
  // how many it took.
  static int IdleSlices(View* v, int count = kLazyLayoutSlice) {
    int slices = 0;
    while (ViewLazyLayoutPending(v) && slices < 10000) {
      ViewLazyLayoutSlice(v, count);
      ++slices;
    }
    return slices;
  }
  static inline std::vector<std::string> boxes;
};

// Lines of plain text joined by paragraph breaks, about `bytes` long.
std::string ManyParagraphs(size_t bytes) {
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    if (line) text += split;
    text += "Pasted line " + std::to_string(line) + " of plain text that goes on for a while.";
  }
  return text;
}

TEST_F(LongInsertTest, ManyParagraphsAreOneEditUndoneAndRedoneExactly) {
  const std::string text = ManyParagraphs(70000);
  struct Case {
    const char* name;
    const char* page;
    int leaf, from, toLeaf, to;  // the selection replaced (a caret when equal)
    bool alone;                  // laid out without a full layout
  } cases[] = {
      {"caret in a plain paragraph", "<P>first paragraph here</P><P>second one</P><P>last</P>", 0, 6, 0, 6, true},
      {"caret inside bold", "<P>text <B>bold words</B> more</P><P>after</P>", 0, 9, 0, 9, true},
      {"range over two paragraphs", "<P>first paragraph here</P><P>second one</P><P>last</P>", 0, 6, 1, 3, false},
      {"caret at the page's end", "<H2>head</H2><P>only words</P>", 1, 10, 1, 10, true},
  };
  for (const Case& c : cases) {
    View* v = Layout(c.page, 300, 400);
    ViewSetFocus(v);
    const std::vector<vpara*> leaves = Leaves(v);
    ViewSelectRange(v, leaves[static_cast<size_t>(c.leaf)]->para->id, c.from,
                    leaves[static_cast<size_t>(c.toLeaf)]->para->id, c.to);
    const std::string before = edit_check::Written(v->doc);
    UndoRecord* top = v->doc->undoList;
    const int64_t layouts = ViewFullLayoutCount();
    ViewInsertText(v, text.data(), static_cast<int>(text.size()), false, false);
    if (c.alone) {
      EXPECT_EQ(ViewFullLayoutCount(), layouts) << c.name;
    }
    IdleSlices(v);
    ASSERT_EQ(edit_check::AllChecks(v), "") << c.name;
    // The window went to the caret, after the pasted text.
    ViewCompletePosition(v, &v->caretPos);
    EXPECT_GE(v->caretPos.y, v->scrollY) << c.name;
    EXPECT_LT(v->caretPos.y, v->scrollY + v->paneHeight) << c.name;
    ASSERT_NE(v->doc->undoList, top) << c.name;
    EXPECT_EQ(v->doc->undoList->next, top) << c.name << ": one undo step";
    EXPECT_GT(UndoCount(v->doc->undoList->group), 2) << c.name << ": recorded in runs";
    const std::string pasted = edit_check::Written(v->doc);
    EXPECT_NE(pasted.find("Pasted line 0 "), std::string::npos) << c.name;
    // Undo and redo lay the page out once, not once per run.
    int64_t mark = ViewFullLayoutCount();
    ViewUndo(v);
    Idle(v);
    EXPECT_LE(ViewFullLayoutCount() - mark, 1) << c.name << ": layouts of the undo";
    EXPECT_EQ(edit_check::Written(v->doc), before) << c.name;
    EXPECT_EQ(edit_check::AllChecks(v), "") << c.name;
    mark = ViewFullLayoutCount();
    ViewRedo(v);
    Idle(v);
    EXPECT_LE(ViewFullLayoutCount() - mark, 1) << c.name << ": layouts of the redo";
    EXPECT_EQ(edit_check::Written(v->doc), pasted) << c.name;
    EXPECT_EQ(edit_check::AllChecks(v), "") << c.name;
    ViewUndo(v);
    Idle(v);
    EXPECT_EQ(edit_check::Written(v->doc), before) << c.name;
    EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes.front());
    boxes.clear();
  }
}

// Paragraphs of uneven length, so that those left for the idle pass get
// heights that differ from their own: before the idle pass the window
// shows the caret, each slice keeps what the window shows where it is, and
// afterwards the layout, the page's height and the scroll extent are a full
// layout's. Whatever works from the lines has them laid out first.
TEST_F(LongInsertTest, ParagraphsLeftToTheIdlePassEndAsAFullLayout) {
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  std::string text;
  for (int line = 0; text.size() < 60000; ++line) {
    if (line) text += split;
    text += "Line " + std::to_string(line);
    for (int w = 0; w < (line * 7) % 23; ++w) text += " word";
  }
  std::string html;
  for (int i = 0; i < 40; ++i) html += "<P>paragraph " + std::to_string(i) + " of the page</P>";
  enum { kSlices, kSelect, kFinish } const ends[] = {kSlices, kSelect, kFinish};
  for (const auto end : ends) {
    View* v = Layout(html, 300, 400);
    ViewSetFocus(v);
    const int32_t at = Leaves(v)[20]->para->id;
    ViewSelectRange(v, at, 4, at, 4);
    const int64_t layouts = ViewFullLayoutCount();
    ViewInsertText(v, text.data(), static_cast<int>(text.size()), false, false);
    EXPECT_EQ(ViewFullLayoutCount(), layouts);
    ASSERT_TRUE(ViewLazyLayoutPending(v)) << "a long paste leaves the paragraphs far above the window";
    ViewCompletePosition(v, &v->caretPos);
    const int32_t caretInWindow = v->caretPos.y - v->scrollY;
    EXPECT_GE(caretInWindow, 0);
    EXPECT_LT(caretInWindow, v->paneHeight);
    EXPECT_FALSE(ViewLazyLayoutWithin(v, v->scrollY, v->scrollY + v->windowHeight));
    const vpara* caretVp = v->caretPos.vp;
    const int32_t caretOff = v->caretPos.offset;
    if (end == kSlices) {
      int slices = 0;
      while (ViewLazyLayoutPending(v) && slices < 1000) {
        ViewLazyLayoutSlice(v, 50);
        ++slices;
        ViewCompletePosition(v, &v->caretPos);
        ASSERT_EQ(v->caretPos.y - v->scrollY, caretInWindow) << "slice " << slices << " moved the window";
      }
      EXPECT_GT(slices, 2);
      EXPECT_EQ(v->caretPos.vp, caretVp);
      EXPECT_EQ(v->caretPos.offset, caretOff);
    } else if (end == kSelect) {
      // A selection by id far above: laid out first.
      const std::vector<vpara*> leaves = Leaves(v);
      vpara* far = leaves[leaves.size() / 3];
      ViewSelectRange(v, far->para->id, 1, far->para->id, 3);
      EXPECT_FALSE(ViewLazyLayoutPending(v));
      EXPECT_GT(far->lineCount, 0);
    } else {
      DocFormatPendingViews(v->doc);
      EXPECT_FALSE(ViewLazyLayoutPending(v));
    }
    EXPECT_EQ(ViewFullLayoutCount(), layouts) << "no full layout on the way";
    EXPECT_EQ(edit_check::AllChecks(v), "") << end;
    const int32_t extent = ViewScrollExtentV(v);
    const int32_t height = v->layoutHeight;
    ViewFreeLayout(v);
    ViewRelayout(v);
    EXPECT_EQ(v->layoutHeight, height) << end;
    EXPECT_EQ(ViewScrollExtentV(v), extent) << end;
  }
}

// Ids after long pastes: the rest of the page is renumbered when an id is
// next needed, never read stale. Pastes long and short, each at a place
// named by its vpara (no id), give the same page and the same ids as the
// same pastes with the renumbering done at once after each; an undo right
// after a long paste, before any idle pass, gives the page back; and the
// undo of every paste gives the first page.
TEST_F(LongInsertTest, IdsStayInOrderAfterManyPastes) {
  const std::string longText = ManyParagraphs(20000);
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  const std::string shortText = "short" + split + "paste";
  std::string html;
  for (int i = 0; i < 30; ++i) html += "<P>paragraph " + std::to_string(i) + " of the page</P>";
  struct Step {
    double where;  // how far down the page's leaves
    bool isLong;
  } const steps[] = {{0.5, true}, {0.9, true}, {0.95, false}, {0.1, true}, {0.7, false}, {0.3, true}};
  auto run = [&](View* v, bool settle) {
    std::vector<std::string> pages;
    for (const Step& st : steps) {
      const std::vector<vpara*> leaves = Leaves(v);
      vpara* at = leaves[static_cast<size_t>(st.where * static_cast<double>(leaves.size() - 1))];
      ViewCaretAt(v, at, 3);
      const std::string& t = st.isLong ? longText : shortText;
      ViewInsertText(v, t.data(), static_cast<int>(t.size()), false, false);
      if (st.isLong && !settle) {
        EXPECT_TRUE(DocIdsDeferred(v->doc)) << "the rest of the page waits";
      }
      if (settle) DocRenumberDeferred(v->doc);
      pages.push_back(edit_check::Written(v->doc));
    }
    return pages;
  };
  View* ref = Layout(html, 300, 400);
  ViewSetFocus(ref);
  const std::string original = edit_check::Written(ref->doc);
  const std::vector<std::string> want = run(ref, true);
  Idle(ref);
  ASSERT_EQ(edit_check::AllChecks(ref), "");

  View* v = Layout(html, 300, 400);
  ViewSetFocus(v);
  EXPECT_EQ(run(v, false), want);
  // Undo before any idle pass: the last paste (a long one) goes.
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), want[want.size() - 2]);
  Idle(v);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  for (size_t k = 1; k < std::size(steps); ++k) ViewUndo(v);
  Idle(v);
  EXPECT_EQ(edit_check::Written(v->doc), original);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // The reference's ids are those of a page renumbered whole.
  std::vector<int32_t> ids;
  for (vpara* l : Leaves(ref)) ids.push_back(l->para->id);
  ViewUndo(ref);
  ViewRedo(ref);
  Idle(ref);
  std::vector<int32_t> again;
  for (vpara* l : Leaves(ref)) again.push_back(l->para->id);
  EXPECT_EQ(again, ids);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
}

// Enter (and typing after it) while a burst of edits has turned chunky mode
// on: each time the caret stands where a full layout puts it, in the
// paragraph the split made, and the next keys land there; the idle pass
// finds the same caret and the same page as an editing without the burst.
TEST_F(LongInsertTest, EnterUnderChunkyModeLeavesTheCaretRight) {
  std::string html;
  for (int i = 0; i < 60; ++i) html += "<P>paragraph " + std::to_string(i) + " with a few words in it</P>";
  const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
  // The keys: at paragraph 30, offset 10, Enter, "ab", Enter, Enter, "c",
  // then the last paragraph is joined to the one before it (a removal) and
  // split again.
  auto keys = [&](View* v) {
    ViewSelectRange(v, Leaves(v)[30]->para->id, 10, Leaves(v)[30]->para->id, 10);
    std::vector<std::pair<int32_t, int32_t>> carets;
    auto note = [&] {
      ASSERT_NE(v->caretPos.vp, nullptr);
      carets.emplace_back(v->caretPos.vp->para->id, v->caretPos.offset);
    };
    auto enter = [&] { ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false); };
    enter();
    note();
    ViewTypeChar(v, 'a');
    ViewTypeChar(v, 'b');
    note();
    enter();
    note();
    enter();
    note();
    ViewTypeChar(v, 'c');
    note();
    const std::vector<vpara*> leaves = Leaves(v);
    const auto at = std::find(leaves.begin(), leaves.end(), v->caretPos.vp);
    if (at == leaves.begin() || at == leaves.end()) {
      ADD_FAILURE() << "the caret is in no leaf";
      return carets;
    }
    vpara* before = *(at - 1);
    ViewSelectRange(v, before->para->id, before->para->length, (*at)->para->id, 0);
    ViewInsertText(v, "", 0, false, false);
    note();
    enter();
    note();
    return carets;
  };
  View* ref = Layout(html, 300, 400);
  ViewSetFocus(ref);
  const auto want = keys(ref);
  const std::string wantPage = edit_check::Written(ref->doc);

  View* v = Layout(html, 300, 400);
  ViewSetFocus(v);
  // A burst of edits far above turns chunky mode on.
  for (int i = 0; i < 25 && !ChunkyIsOn(); ++i) {
    ViewSelectRange(v, Leaves(v)[2]->para->id, 3, Leaves(v)[2]->para->id, 3);
    ViewInsertText(v, "x", 1, false, false);
    ViewSelectRange(v, Leaves(v)[2]->para->id, 3, Leaves(v)[2]->para->id, 4);
    ViewInsertText(v, "", 0, false, false);
  }
  ASSERT_TRUE(ChunkyIsOn());
  const int64_t layouts = ViewFullLayoutCount();
  const auto got = keys(v);
  EXPECT_EQ(ViewFullLayoutCount(), layouts) << "no layout before the idle pass";
  EXPECT_TRUE(ChunkyIsOn());
  EXPECT_EQ(got, want);
  EXPECT_EQ(edit_check::Written(v->doc), wantPage);
  const std::pair<int32_t, int32_t> last{v->caretPos.vp->para->id, v->caretPos.offset};
  Idle(v);
  ASSERT_NE(v->caretPos.vp, nullptr);
  EXPECT_EQ(std::make_pair(v->caretPos.vp->para->id, v->caretPos.offset), last);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front());
}

}  // namespace
