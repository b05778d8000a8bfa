// Frameset edits: the Frame Info rewrite of a FRAME item and the Frame Size
// respecification of ROWS and COLS entries, each one undo step whose undo
// and redo keep the frames' views, and whose written page reads back to the
// same frameset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/undo.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "view/edit.h"
#include "view/view.h"

#include "frame_test_views.h"

namespace {

using namespace frame_test_views;
// Holds the URLs passed to the loadFrame hook, in call order, so `loads.back()` is the latest
// load. SetUp empties it.
std::vector<std::string> loads;

void LoadFrame(View*, const char* url, const char*) { loads.push_back(url); }
int ScrollBar() { return 16; }

// Writer callback for PageWriteHtmlBlocks: `data` is the std::string that collects the output, and
// the pieces arrive with a length, so they need no terminator.
int Append(void* data, const char* bytes, size_t n) {
  static_cast<std::string*>(data)->append(bytes, n);
  return 1;
}

class FrameEditTest : public ::testing::Test {
 protected:
  DocInfo* page_ = nullptr;
  View* view_ = nullptr;

  void SetUp() override {
    // `made` is a global shared by the tests and keeps nulls for destroyed views, so it starts
    // empty for each one.
    made.clear();
    loads.clear();
    FrameHooks h;
    h.scrollBarWidth = ScrollBar;
    h.makeFrameView = MakeFrameView;
    h.destroyFrameView = DestroyFrameView;
    h.loadFrame = LoadFrame;
    h.setDocument = SetDocument;
    FrameHooksInstall(h);
    UndoSetFramesetHook(UndoReplayFrameset);
  }
  void TearDown() override {
    // The undo records go first, while the page and the hooks they may refer to still exist.
    if (page_) DocClearUndo(page_);
    if (view_) {
      // The tree goes before its view, and while the hooks are still installed, because the frame
      // views are destroyed through destroyFrameView. Clearing the pointer keeps ViewFree from
      // meeting a freed tree.
      FrameTreeFree(view_->frameTree, false);
      view_->frameTree = nullptr;
      ViewFree(view_);
    }
    while (PageListHead()) PageClose(PageListHead());
    FrameHooksInstall(FrameHooks{});
    UndoSetFramesetHook(nullptr);
  }
  // Gives the parser's own form of the FRAMESET, which holds tag bytes and is not the HTML source;
  // its length therefore comes from html_text_len. The result is empty when parsing fails or the
  // page has no FRAMESET. The text is copied out before the document that owns it is freed.
  static std::string Parsed(const std::string& html) {
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    EXPECT_NE(d, nullptr);
    if (!d || !d->frameset) {
      if (d) html_free_doc(d);
      return {};
    }
    std::string out(d->frameset, static_cast<size_t>(html_text_len(d->frameset)));
    html_free_doc(d);
    return out;
  }
  // Overwrites page_ and view_ without freeing them, so a second call in one test needs a TearDown
  // first.
  View* Frameset(const std::string& html, int w, int h) {
    // The page's address is the base for the frames' SRC values: "b.html" is expected to load as
    // "/frames/b.html".
    page_ = PageNew("/frames/top.html", "", nullptr, nullptr);
    page_->flags2 |= kDoc2Frameset;
    const std::string fs = Parsed(html);
    page_->framesetText = mystrndup(fs.data(), fs.size());
    view_ = ViewNew(page_);
    view_->frameFlags |= kViewShowFrames;
    view_->windowWidth = static_cast<int16_t>(w);
    view_->windowHeight = static_cast<int16_t>(h);
    FrameTreeBuild(view_);
    return view_;
  }
  std::string Text() const { return std::string(page_->framesetText, static_cast<size_t>(html_text_len(page_->framesetText))); }
  // The page written out and parsed again gives the same frameset text.
  void ExpectReadsBack() {
    std::string html;
    // A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_NE(PageWriteHtmlBlocks(page_, 0, 0, Append, &html), 0);
    EXPECT_EQ(Parsed(html), Text()) << html;
  }
  // Collects the views with an explicit stack: a run of siblings is finished before the children
  // pushed along the way. That is not document order in general, but it is the same for trees of
  // the same shape, so comparing two results shows that each position kept its view.
  std::vector<View*> Views() {
    std::vector<View*> out;
    std::vector<FrameNode*> stack{view_->frameTree};
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->firstChild) stack.push_back(n->firstChild);
        if (n->view) out.push_back(n->view);
      }
    }
    return out;
  }
  // Counts the direct children of the root, where a nested FRAMESET takes a place and gives null,
  // as does an index past the end.
  View* Leaf(int i) {
    FrameNode* n = view_->frameTree->firstChild;
    while (i-- > 0 && n) n = n->next;
    return n ? n->view : nullptr;
  }
};

TEST_F(FrameEditTest, FrameInfoRewritesTheItemAsOneUndoStep) {
  Frameset("<FRAMESET COLS=\"30%,*\"><FRAME SRC=nav.html NAME=nav SCROLLING=yes><FRAME SRC=a.html NAME=main>"
           "</FRAMESET>",
           606, 400);
  const std::vector<View*> before = Views();
  ASSERT_EQ(before.size(), 2u);
  View* main = Leaf(1);
  FrameInfoFields f;
  ASSERT_TRUE(FrameInfoRead(main, &f));
  EXPECT_STREQ(f.src, "a.html");
  EXPECT_STREQ(f.name, "main");
  EXPECT_FALSE(f.noScroll);
  FrameInfoFields nav;
  ASSERT_TRUE(FrameInfoRead(Leaf(0), &nav));
  EXPECT_FALSE(nav.noScroll);  // "yes" is no "No"
  const std::string original = Text();
  // Kept to show that undo brings back this very DocInfo, not a fresh load of a.html.
  DocInfo* oldPage = main->doc;

  // A new SRC, scrolling off, a margin: the item says so, the frame shows
  // the new page in the same view, and the page reads back.
  std::snprintf(f.src, sizeof f.src, "b.html");
  f.noScroll = true;
  f.noResize = true;
  std::snprintf(f.marginWidth, sizeof f.marginWidth, "4");
  char item[kFrameItemAttrMax + 16];
  ASSERT_TRUE(FrameInfoItem(f, item, sizeof item));
  ASSERT_TRUE(FramesetReplaceTag(main, item));
  EXPECT_EQ(Views(), before);
  // SRC, scrolling, resizing and margin changed together, yet they make a single record.
  EXPECT_EQ(UndoCount(page_->undoList), 1);
  EXPECT_TRUE(page_->undoList->flags & kUndoFramesetRefresh);
  EXPECT_TRUE(page_->flags & kDocModified);
  FrameInfoFields now;
  ASSERT_TRUE(FrameInfoRead(main, &now));
  EXPECT_STREQ(now.src, "b.html");
  EXPECT_STREQ(now.name, "main");
  EXPECT_STREQ(now.marginWidth, "4");
  EXPECT_TRUE(now.noScroll);
  EXPECT_TRUE(now.noResize);
  ASSERT_NE(main->doc, nullptr);
  EXPECT_STREQ(main->doc->url, "/frames/b.html");
  EXPECT_EQ(loads.back(), "/frames/b.html");
  ExpectReadsBack();
  const std::string edited = Text();

  // Undo: the old item and the old page, the same views; redo: the edit again.
  ViewUndo(view_);
  EXPECT_EQ(Text(), original);
  EXPECT_EQ(Views(), before);
  EXPECT_EQ(main->doc, oldPage);
  EXPECT_EQ(UndoCount(page_->undoList), 0);
  EXPECT_EQ(UndoCount(page_->redoList), 1);
  ExpectReadsBack();
  ViewRedo(view_);
  EXPECT_EQ(Text(), edited);
  EXPECT_EQ(Views(), before);
  EXPECT_STREQ(main->doc->url, "/frames/b.html");
  EXPECT_EQ(UndoCount(page_->undoList), 1);
  ExpectReadsBack();

  // Scrolling off again removes SCROLLING whatever it said.
  now.noScroll = false;
  ASSERT_TRUE(FrameInfoItem(now, item, sizeof item));
  ASSERT_TRUE(FramesetReplaceTag(main, item));
  char buf[40];
  // The offset is looked up after the edit, since rewriting the text may move items. A result of 0
  // means the attribute is absent.
  EXPECT_EQ(html_item_attr(page_->framesetText + FrameNodeOfView(main)->tagOffset, buf, sizeof buf, "SCROLLING"), 0);
}

TEST_F(FrameEditTest, FrameInfoRefusesAttributesPastTheLimit) {
  FrameInfoFields f;
  // memset writes no terminator, so both strings end where f's initial bytes are zero. Together
  // the values come to 1400 characters.
  std::memset(f.src, 'a', 1000);
  std::memset(f.name, 'b', 400);
  char item[kFrameItemAttrMax + 16];
  EXPECT_FALSE(FrameInfoItem(f, item, sizeof item));
  // `item` was never initialised, so the refusal itself must have written the empty string.
  EXPECT_STREQ(item, "");
}

TEST_F(FrameEditTest, FrameSizeEntriesFollowEachDirection) {
  // Two columns, the right one split in two rows.
  Frameset("<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAMESET ROWS=\"*,2*\"><FRAME SRC=b.html>"
           "<FRAME SRC=c.html></FRAMESET></FRAMESET>",
           606, 406);
  const std::vector<View*> before = Views();
  ASSERT_EQ(before.size(), 3u);
  FrameNode* inner = view_->frameTree->firstChild->next;
  ASSERT_NE(inner, nullptr);
  // Reached by hand because Leaf(1) is the inner FRAMESET, which has no view.
  View* c = inner->firstChild->next->view;
  FrameSizeSpec spec;
  ASSERT_TRUE(FrameGetSizeSpec(c, &spec));
  EXPECT_STREQ(spec.width, "50%");
  EXPECT_STREQ(spec.height, "2*");
  EXPECT_EQ(spec.availWidth, 606 - 24 + 6);
  FrameSizeSpec left;
  ASSERT_TRUE(FrameGetSizeSpec(Leaf(0), &left));
  EXPECT_STREQ(left.width, "50%");
  EXPECT_STREQ(left.height, "");  // no FRAMESET divides its height

  const std::string original = Text();
  // false picks the width, an entry in the outer FRAMESET's COLS; true picks the height, an entry
  // in the inner one's ROWS.
  ASSERT_TRUE(FrameSetSpecEntry(c, false, "200"));
  ASSERT_TRUE(FrameSetSpecEntry(c, true, "40%"));
  // Nothing divides this frame's height, so there is no entry to set. The refusal leaves no undo
  // step: two undos below restore the original.
  EXPECT_FALSE(FrameSetSpecEntry(Leaf(0), true, "10"));
  ASSERT_TRUE(FrameGetSizeSpec(c, &spec));
  EXPECT_STREQ(spec.width, "200");
  // The + 2 skips "*," in the literal, leaving "40%".
  EXPECT_STREQ(spec.height, "*,40%" + 2);
  char cols[60];
  ASSERT_TRUE(html_item_attr(page_->framesetText, cols, sizeof cols, "COLS"));
  EXPECT_STREQ(cols, "*,200");  // of two entries the other takes the rest
  EXPECT_EQ(Views(), before);
  ExpectReadsBack();
  ViewUndo(view_);
  ViewUndo(view_);
  EXPECT_EQ(Text(), original);
  EXPECT_EQ(Views(), before);
  ExpectReadsBack();
}

// `frame` counts from 0 and `frames` matches the entries in `cols`. With "20%,30%,50%", setting
// entry 0 to "10%" sums to 90, so the last entry becomes "*"; "21%" sums to 101 and the others
// stay. With two percentages the other takes the remainder: 40% leaves 60%.
struct SpecEntryCase {
  const char* cols;
  int frames;
  int frame;
  const char* entry;
  const char* want;
};

// One entry set: the rest of the list keeps the frames filling the FRAMESET.
const SpecEntryCase kSpecEntry[] = {
    {"50%,50%", 2, 1, "200", "*,200"},
    {"30%,70%", 2, 0, "40%", "40%,60%"},
    {"*,*", 2, 1, "100", "*,100"},
    {"20%,30%,50%", 3, 0, "10%", "10%,30%,*"},
    {"20%,30%,50%", 3, 0, "21%", "21%,30%,50%"},  // 101 of 100 is near enough for 3 entries
    {"100,100,100", 3, 1, "50", "100,50,*"},
    {"100,100,100", 3, 2, "50", "100,100,50"},  // the last entry itself: left as set
};

TEST_F(FrameEditTest, OneSizeEntryKeepsTheListBalanced) {
  for (const SpecEntryCase& c : kSpecEntry) {
    SCOPED_TRACE(std::string(c.cols) + " entry " + std::to_string(c.frame) + " = " + c.entry);
    std::string html = std::string("<FRAMESET COLS=\"") + c.cols + "\">";
    for (int i = 0; i < c.frames; ++i) html += "<FRAME SRC=f" + std::to_string(i) + ".html>";
    Frameset(html + "</FRAMESET>", 606, 400);
    // The frames are direct children of the one FRAMESET, so the leaf index is also the COLS
    // index.
    ASSERT_TRUE(FrameSetSpecEntry(Leaf(c.frame), false, c.entry));
    char cols[100];
    ASSERT_TRUE(html_item_attr(page_->framesetText, cols, sizeof cols, "COLS"));
    EXPECT_STREQ(cols, c.want);
    ExpectReadsBack();
    // Each case needs a fresh page, so the fixture is cycled by hand. TearDown leaves page_ and
    // view_ dangling and SetUp does not reset them; without the two null assignments the next
    // TearDown would free them again. The closing SetUp reinstalls the hooks for the next case.
    TearDown();
    page_ = nullptr;
    view_ = nullptr;
    SetUp();
  }
}

}  // namespace
