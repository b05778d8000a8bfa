// The frameset editor driven as the pane drives it (hover, press, drag,
// release): borders resized into their entries' own units, drags of 6
// pixels or less ignored, frames dragged out of edges and beside borders,
// frames deleted by dragging onto a neighbour and by Delete Frame. Every
// edit is one undo step; undo and redo keep the untouched frames' views,
// and every written page reads back to the same frameset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/undo.h"
#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"
#include "view/edit.h"
#include "view/view.h"

#include "frame_test_views.h"

namespace {

using namespace frame_test_views;
std::string status;
int saveQueries = 0;
bool refuseSave = false;

void LoadFrame(View*, const char*, const char*) {}
int ScrollBar() { return 16; }
DocInfo* NewFramePage(DocInfo*) { return PageNewUntitled(nullptr, "/frames/", 3); }
void SetStatus(View*, const char* text) { status = text ? text : ""; }
bool QuerySave(View*) {
  ++saveQueries;
  return !refuseSave;
}

int Append(void* data, const char* bytes, size_t n) {
  static_cast<std::string*>(data)->append(bytes, n);
  return 1;
}

std::string Parsed(const std::string& html) {
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  if (!d || !d->frameset) {
    if (d) html_free_doc(d);
    return {};
  }
  std::string out(d->frameset, static_cast<size_t>(html_text_len(d->frameset)));
  html_free_doc(d);
  return out;
}

// One drag: press at `down`, move to `to`, release there.
struct Drag {
  int x, y, toX, toY;
  bool shift = false;
  bool control = false;
};

class FramesetEditorTest : public ::testing::Test {
 protected:
  DocInfo* page_ = nullptr;
  View* view_ = nullptr;

  void SetUp() override {
    made.clear();
    status.clear();
    saveQueries = 0;
    refuseSave = false;
    FrameHooks h;
    h.scrollBarWidth = ScrollBar;
    h.makeFrameView = MakeFrameView;
    h.destroyFrameView = DestroyFrameView;
    h.loadFrame = LoadFrame;
    h.setDocument = SetDocument;
    h.newFramePage = NewFramePage;
    FrameHooksInstall(h);
    FrameEditHooks e;
    e.setStatus = SetStatus;
    e.querySave = QuerySave;
    FrameEditHooksInstall(e);
    UndoSetFramesetHook(UndoReplayFrameset);
  }
  void TearDown() override {
    if (page_) DocClearUndo(page_);
    if (view_) {
      FrameTreeFree(view_->frameTree, false);
      view_->frameTree = nullptr;
      ViewFree(view_);
    }
    while (PageListHead()) PageClose(PageListHead());
    FrameHooksInstall(FrameHooks{});
    FrameEditHooksInstall(FrameEditHooks{});
    UndoSetFramesetHook(nullptr);
  }
  void Frameset(const std::string& html, int w, int h) {
    page_ = PageNew("/frames/top.html", "", nullptr, nullptr);
    page_->flags2 |= kDoc2Frameset;
    const std::string fs = Parsed(html);
    ASSERT_FALSE(fs.empty()) << html;
    page_->framesetText = mystrndup(fs.data(), fs.size());
    view_ = ViewNew(page_);
    view_->frameFlags |= kViewShowFrames;
    view_->windowWidth = static_cast<int16_t>(w);
    view_->windowHeight = static_cast<int16_t>(h);
    FrameTreeBuild(view_);
  }
  std::string Text() const {
    return std::string(page_->framesetText, static_cast<size_t>(html_text_len(page_->framesetText)));
  }
  // The frameset text of the HTML, as the parser makes it.
  static std::string TextOf(const std::string& html) { return Parsed(html); }
  std::string Written() {
    std::string html;
    EXPECT_NE(PageWriteHtmlBlocks(page_, 0, 0, Append, &html), 0);
    return html;
  }
  void ExpectReadsBack() { EXPECT_EQ(Parsed(Written()), Text()) << Written(); }
  // The frames' views with their SRC, in document order.
  std::vector<std::pair<View*, std::string>> Frames() {
    std::vector<std::pair<View*, std::string>> out;
    Walk(view_->frameTree, &out);
    return out;
  }
  void Walk(FrameNode* n, std::vector<std::pair<View*, std::string>>* out) {
    for (; n; n = n->next) {
      if (n->view) {
        char src[200] = {};
        if (n->tagOffset >= 0) html_item_attr(page_->framesetText + n->tagOffset, src, sizeof src, "SRC");
        out->push_back({n->view, src});
      }
      Walk(n->firstChild, out);
    }
  }
  View* FrameWithSrc(const char* src) {
    for (auto& [v, s] : Frames())
      if (s == src) return v;
    return nullptr;
  }
  void Run(const Drag& d) {
    FramePointer p;
    p.x = d.x;
    p.y = d.y;
    p.shift = d.shift;
    p.control = d.control;
    FrameEditHover(view_, p);
    FrameEditButtonDown(view_, p);
    // On the way, as the pointer moves.
    FrameEditDragStep(view_, (d.x + d.toX) / 2, (d.y + d.toY) / 2);
    FrameEditDragStep(view_, d.toX, d.toY);
    p.x = d.toX;
    p.y = d.toY;
    FrameEditButtonUp(view_, p);
  }
  // Undo gives back the text before and redo the text after, as one step
  // each, and the frames named in `kept` keep their views throughout.
  void ExpectUndoRedo(const std::string& before, const std::vector<std::string>& kept) {
    const std::string after = Text();
    std::vector<View*> views;
    for (const std::string& src : kept) views.push_back(FrameWithSrc(src.c_str()));
    EXPECT_EQ(UndoCount(page_->undoList) > 0, true);
    UndoRecord* step = page_->undoList;
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->next, nullptr) << "one step";
    ViewUndo(view_);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(page_->undoList, nullptr);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(FrameWithSrc(kept[i].c_str()), views[i]) << kept[i];
    ExpectReadsBack();
    ExpectTreeMatchesText();
    ViewRedo(view_);
    EXPECT_EQ(Text(), after);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(FrameWithSrc(kept[i].c_str()), views[i]) << kept[i];
    ExpectReadsBack();
    ExpectTreeMatchesText();
  }
  // A rebuild from nothing gives the same shape as the tree kept by hints.
  void ExpectTreeMatchesText() {
    std::vector<std::string> kept;
    for (auto& [v, s] : Frames()) kept.push_back(s);
    View* fresh = ViewNew(page_);
    fresh->frameFlags |= kViewShowFrames;
    fresh->windowWidth = view_->windowWidth;
    fresh->windowHeight = view_->windowHeight;
    FrameTreeReparse(fresh, -1, -1, -1, -1, 0);
    std::vector<std::pair<View*, std::string>> other;
    Walk(fresh->frameTree, &other);
    std::vector<std::string> rebuilt;
    for (auto& [v, s] : other) rebuilt.push_back(s);
    EXPECT_EQ(kept, rebuilt);
    FrameTreeFree(fresh->frameTree, false);
    fresh->frameTree = nullptr;
    ViewFree(fresh);
  }
};

struct ResizeCase {
  const char* name;
  const char* html;
  int w, h;
  Drag drag;
  const char* attr;
  const char* want;  // the attribute after the drag
};

// 606 pixels hold two cells and a 6-pixel border: 600 to share.
const ResizeCase kResize[] = {
    {"percent", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400,
     {302, 200, 362, 200}, "COLS", "60%,40%"},
    {"weights", "<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400,
     {302, 200, 362, 200}, "COLS", "360*,240*"},
    {"pixels then weight", "<FRAMESET COLS=\"200,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400,
     {202, 200, 262, 200}, "COLS", "260,340*"},
    {"rows upwards", "<FRAMESET ROWS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 400, 606,
     {200, 302, 200, 242}, "ROWS", "40%,60%"},
    // The middle border of three: the first weight is written as its size.
    {"middle of three", "<FRAMESET COLS=\"*,*,*\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME SRC=c.html></FRAMESET>",
     606, 400, {404, 200, 374, 200}, "COLS", "198*,168*,228*"},
    // A drag of 6 pixels (or less) in all is no resize.
    {"six pixels", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400,
     {302, 200, 308, 200}, "COLS", "50%,50%"},
    // A 2 by 2 FRAMESET's column border can still be dragged.
    {"two by two", "<FRAMESET COLS=\"50%,50%\" ROWS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html>"
                   "<FRAME SRC=c.html><FRAME SRC=d.html></FRAMESET>",
     606, 406, {302, 100, 362, 100}, "COLS", "60%,40%"},
};

TEST_F(FramesetEditorTest, DraggedBordersRewriteTheirEntries) {
  for (const ResizeCase& c : kResize) {
    SCOPED_TRACE(c.name);
    Frameset(c.html, c.w, c.h);
    const std::string before = Text();
    std::vector<View*> views;
    for (auto& [v, s] : Frames()) views.push_back(v);
    FramePointer at;
    at.x = c.drag.x;
    at.y = c.drag.y;
    FrameEditHover(view_, at);
    EXPECT_EQ(status, "Resize (or Delete) frame(s)");
    EXPECT_EQ(FrameEditPointerKind(view_), std::string(c.attr) == "COLS" ? kFramePointerLeftRight : kFramePointerUpDown);
    Run(c.drag);
    char got[100] = {};
    html_item_attr(page_->framesetText, got, sizeof got, c.attr);
    EXPECT_STREQ(got, c.want);
    std::vector<View*> now;
    for (auto& [v, s] : Frames()) now.push_back(v);
    EXPECT_EQ(now, views);
    if (before == Text()) {
      EXPECT_EQ(page_->undoList, nullptr);
    } else {
      EXPECT_TRUE(page_->flags & kDocModified);  // so that the move is saved
      ExpectReadsBack();
      std::vector<std::string> srcs;
      for (auto& [v, s] : Frames()) srcs.push_back(s);
      ExpectUndoRedo(before, srcs);
    }
    TearDown();
    view_ = nullptr;
    page_ = nullptr;
    SetUp();
  }
}

struct AddCase {
  const char* name;
  const char* html;
  int w, h;
  Drag drag;
  const char* want;  // the frameset after the drag, as HTML
  std::vector<std::string> kept;
};

const char kNestedCols[] =
    "<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAMESET COLS=\"*,*\"><FRAME SRC=b.html><FRAME SRC=c.html>"
    "</FRAMESET></FRAMESET>";

const AddCase kAdd[] = {
    // From the right edge of the window: the only frame is wrapped.
    {"right edge of a single frame", "<FRAMESET><FRAME SRC=a.html></FRAMESET>", 606, 400, {605, 200, 405, 200},
     "<FRAMESET COLS=\"67%,33%\"><FRAME SRC=a.html><FRAME></FRAMESET>", {"a.html"}},
    // The top frame of two rows split across: a FRAMESET of two columns
    // takes its place, with the old frame first.
    {"right edge of a row", "<FRAMESET ROWS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 606,
     {605, 100, 405, 100},
     "<FRAMESET ROWS=\"50%,50%\"><FRAMESET COLS=\"67%,33%\"><FRAME SRC=a.html><FRAME></FRAMESET>"
     "<FRAME SRC=b.html></FRAMESET>",
     {"a.html", "b.html"}},
    // From the window's right edge of a row of two: the last entry splits.
    {"right edge of two columns", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606,
     400, {605, 200, 505, 200}, "<FRAMESET COLS=\"50%,32%,18%\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME></FRAMESET>",
     {"a.html", "b.html"}},
    // Just right of a border: a new frame before the cell after it.
    {"beside a border", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400,
     {307, 200, 407, 200}, "<FRAMESET COLS=\"50%,16%,34%\"><FRAME SRC=a.html><FRAME><FRAME SRC=b.html></FRAMESET>",
     {"a.html", "b.html"}},
    // A frame no wider than its insets: the split is even, not a division
    // by its zero width.
    {"a frame as narrow as its insets", "<FRAMESET ROWS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>",
     12, 606, {11, 100, 11, 100},
     "<FRAMESET ROWS=\"50%,50%\"><FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME></FRAMESET>"
     "<FRAME SRC=b.html></FRAMESET>",
     {"a.html", "b.html"}},
    // From the window's edge in a FRAMESET nested at that edge: the inner
    // one splits, or with control held the outer one.
    {"edge of a nested frameset", kNestedCols, 606, 400, {605, 200, 505, 200},
     "<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAMESET COLS=\"*,40*,89*\"><FRAME SRC=b.html><FRAME SRC=c.html>"
     "<FRAME></FRAMESET></FRAMESET>",
     {"a.html", "b.html", "c.html"}},
    {"edge of the outer frameset with control", kNestedCols, 606, 400, {605, 200, 505, 200, false, true},
     "<FRAMESET COLS=\"*,193*,89*\"><FRAME SRC=a.html><FRAMESET COLS=\"*,*\"><FRAME SRC=b.html><FRAME SRC=c.html>"
     "</FRAMESET><FRAME></FRAMESET>",
     {"a.html", "b.html", "c.html"}},
    // Weights split by the pixels on each side of the bar.
    {"weights from the bottom edge", "<FRAMESET ROWS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 400,
     606, {200, 605, 200, 505}, "<FRAMESET ROWS=\"*,193*,89*\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME></FRAMESET>",
     {"a.html", "b.html"}},
};

TEST_F(FramesetEditorTest, EdgeDragsAddFramesKeepingTheOldViews) {
  for (const AddCase& c : kAdd) {
    SCOPED_TRACE(c.name);
    Frameset(c.html, c.w, c.h);
    const std::string before = Text();
    std::vector<View*> views;
    for (const std::string& s : c.kept) views.push_back(FrameWithSrc(s.c_str()));
    FramePointer at;
    at.x = c.drag.x;
    at.y = c.drag.y;
    FrameEditHover(view_, at);
    EXPECT_EQ(status, "Drag out new frame (or shift-click to select frameset, right click for info)");
    EXPECT_EQ(FrameEditPointerKind(view_), kFramePointerCross);
    Run(c.drag);
    EXPECT_EQ(Text(), TextOf(c.want)) << Written();
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(FrameWithSrc(c.kept[i].c_str()), views[i]) << c.kept[i];
    EXPECT_EQ(Frames().size(), c.kept.size() + 1);
    EXPECT_TRUE(page_->flags & kDocModified);
    ExpectReadsBack();
    ExpectTreeMatchesText();
    ExpectUndoRedo(before, c.kept);
    TearDown();
    view_ = nullptr;
    page_ = nullptr;
    SetUp();
  }
}

struct DeleteCase {
  const char* name;
  const char* html;
  Drag drag;
  const char* want;
  std::vector<std::string> kept;
};

const DeleteCase kDelete[] = {
    {"percentages leave 100%", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>",
     {302, 200, 620, 200}, "<FRAMESET COLS=\"100%\"><FRAME SRC=a.html></FRAMESET>", {"a.html"}},
    {"weights leave 1*", "<FRAMESET COLS=\"*,2*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>",
     {203, 200, 0, 200}, "<FRAMESET COLS=\"1*\"><FRAME SRC=b.html></FRAMESET>", {"b.html"}},
    {"pixels and a weight leave *", "<FRAMESET COLS=\"100,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>",
     {102, 200, 640, 200}, "<FRAMESET COLS=\"*\"><FRAME SRC=a.html></FRAMESET>", {"a.html"}},
    // Onto the next border: the cell between goes, the pixels add up.
    {"pixels merge", "<FRAMESET COLS=\"100,200,*\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME SRC=c.html></FRAMESET>",
     {102, 200, 310, 200}, "<FRAMESET COLS=\"312,*\"><FRAME SRC=a.html><FRAME SRC=c.html></FRAMESET>",
     {"a.html", "c.html"}},
    // A nested FRAMESET goes with all its frames.
    {"a nested frameset", "<FRAMESET ROWS=\"*,*\"><FRAME SRC=a.html><FRAMESET COLS=\"*,*\"><FRAME SRC=b.html>"
                          "<FRAME SRC=c.html></FRAMESET></FRAMESET>",
     {200, 202, 200, 620}, "<FRAMESET ROWS=\"1*\"><FRAME SRC=a.html></FRAMESET>", {"a.html"}},
};

TEST_F(FramesetEditorTest, DraggingOntoANeighbourDeletesAndMerges) {
  for (const DeleteCase& c : kDelete) {
    SCOPED_TRACE(c.name);
    Frameset(c.html, 606, 406);
    const std::string before = Text();
    std::vector<View*> views;
    for (const std::string& s : c.kept) views.push_back(FrameWithSrc(s.c_str()));
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    Run(c.drag);
    ASSERT_FALSE(xvt_test_boxes_seen().empty());
    EXPECT_EQ(xvt_test_boxes_seen().back(), "Frame Destroy: Did you intend to destroy the frame?");
    EXPECT_EQ(Text(), TextOf(c.want)) << Written();
    EXPECT_GE(saveQueries, 1);
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(FrameWithSrc(c.kept[i].c_str()), views[i]) << c.kept[i];
    ExpectReadsBack();
    ExpectTreeMatchesText();
    ExpectUndoRedo(before, c.kept);
    TearDown();
    view_ = nullptr;
    page_ = nullptr;
    SetUp();
  }
}

TEST_F(FramesetEditorTest, DeleteModeShowsAndNoOrARefusedSaveKeepsAll) {
  Frameset("<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400);
  const std::string before = Text();
  FramePointer p;
  p.x = 302;
  p.y = 200;
  FrameEditHover(view_, p);
  ASSERT_TRUE(FrameEditButtonDown(view_, p));
  FrameEditDragStep(view_, 650, 200);
  EXPECT_EQ(status, "Delete frame");
  EXPECT_TRUE(view_->frameDeleteMode);
  // Back between the borders: a resize again.
  FrameEditDragStep(view_, 400, 200);
  EXPECT_FALSE(view_->frameDeleteMode);
  EXPECT_EQ(status, "Resize (or Delete) frame(s)");
  FrameEditCancel(view_);
  EXPECT_EQ(Text(), before);

  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // No
  Run({302, 200, 650, 200});
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(page_->undoList, nullptr);
  EXPECT_EQ(Frames().size(), 2u);

  refuseSave = true;
  xvt_test_push_answer(1);
  Run({302, 200, 650, 200});
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(page_->undoList, nullptr);
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

TEST_F(FramesetEditorTest, RefusalsLeaveTheFramesetAlone) {
  // A 2 by 2 FRAMESET: no frame is deleted from it.
  Frameset("<FRAMESET COLS=\"50%,50%\" ROWS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME SRC=c.html>"
           "<FRAME SRC=d.html></FRAMESET>",
           606, 406);
  std::string before = Text();
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Run({302, 100, 650, 100});
  EXPECT_EQ(Text(), before);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("This FRAMESET is too complex for brelvo to delete a set of elements"),
            std::string::npos)
      << xvt_test_boxes_seen().back();
  EXPECT_FALSE(FrameCanDelete(FrameWithSrc("a.html")));
  TearDown();
  view_ = nullptr;
  page_ = nullptr;
  SetUp();

  // Forty columns take no more.
  std::string cols, frames;
  for (int i = 0; i < kFramesetMaxCells; ++i) {
    cols += i ? ",*" : "*";
    frames += "<FRAME>";
  }
  Frameset("<FRAMESET COLS=\"" + cols + "\">" + frames + "</FRAMESET>", 2000, 400);
  before = Text();
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Run({1999, 200, 1900, 200});
  EXPECT_EQ(Text(), before);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("You may not put more than 40 frames into a frameset"),
            std::string::npos)
      << xvt_test_boxes_seen().back();
  TearDown();
  view_ = nullptr;
  page_ = nullptr;
  SetUp();

  // An edge drag taken back out of its cell draws no outline, adds nothing.
  Frameset("<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 400);
  before = Text();
  FramePointer p;
  p.x = 298;  // just left of the border: the right edge of a
  p.y = 200;
  FrameEditHover(view_, p);
  ASSERT_EQ(view_->frameEdgeMode, kFrameEdgeRight);
  ASSERT_TRUE(FrameEditButtonDown(view_, p));
  FrameEditDragStep(view_, 340, 200);
  EXPECT_TRUE(view_->frameOutlineCancelled);
  p.x = 340;
  FrameEditButtonUp(view_, p);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(page_->undoList, nullptr);
  // Shift at an edge selects the frameset instead.
  p.x = 605;
  p.shift = true;
  FrameEditHover(view_, p);
  EXPECT_EQ(status, "Select Frameset");
  FrameEditButtonDown(view_, p);
  EXPECT_FALSE(view_->frameDragging);
}

struct DeleteViewCase {
  const char* name;
  const char* html;
  const char* frame;  // the SRC of the frame deleted
  const char* want;
  std::vector<std::string> kept;
};

const DeleteViewCase kDeleteView[] = {
    {"last of two", "<FRAMESET COLS=\"30%,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", "b.html",
     "<FRAMESET COLS=\"*\"><FRAME SRC=a.html></FRAMESET>", {"a.html"}},
    {"first of three", "<FRAMESET ROWS=\"100,*,100\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME SRC=c.html></FRAMESET>",
     "a.html", "<FRAMESET ROWS=\"294,100\"><FRAME SRC=b.html><FRAME SRC=c.html></FRAMESET>", {"b.html", "c.html"}},
    // The only frame of an inner FRAMESET: the inner FRAMESET goes.
    {"alone in its frameset", "<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAMESET><FRAME SRC=b.html></FRAMESET>"
                              "</FRAMESET>",
     "b.html", "<FRAMESET COLS=\"1*\"><FRAME SRC=a.html></FRAMESET>", {"a.html"}},
};

TEST_F(FramesetEditorTest, DeleteFrameRemovesTheFrameAsOneStep) {
  for (const DeleteViewCase& c : kDeleteView) {
    SCOPED_TRACE(c.name);
    Frameset(c.html, 606, 406);
    const std::string before = Text();
    View* f = FrameWithSrc(c.frame);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(FrameCanDelete(f));
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    ASSERT_TRUE(FrameDeleteView(f));
    EXPECT_EQ(Text(), TextOf(c.want)) << Written();
    ExpectReadsBack();
    ExpectTreeMatchesText();
    ExpectUndoRedo(before, c.kept);
    TearDown();
    view_ = nullptr;
    page_ = nullptr;
    SetUp();
  }
  // A frameset of one frame has nothing to delete.
  Frameset("<FRAMESET><FRAME SRC=a.html></FRAMESET>", 606, 406);
  EXPECT_FALSE(FrameCanDelete(FrameWithSrc("a.html")));
  EXPECT_FALSE(FrameDeleteView(FrameWithSrc("a.html")));
}

}  // namespace

namespace {

std::string SrcOf(DocInfo* page, View* frame) {
  FrameNode* n = FrameNodeOfView(frame);
  char src[200] = {};
  if (n && n->tagOffset >= 0) html_item_attr(page->framesetText + n->tagOffset, src, sizeof src, "SRC");
  return src;
}

TEST_F(FramesetEditorTest, FramesFollowTheirPagesToNewAddresses) {
  // The second cell is a filler: its untitled page's first change gives it
  // a FRAME item naming the page, without a question.
  Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html></FRAMESET>", 606, 400);
  ASSERT_EQ(Frames().size(), 2u);
  View* filler = Frames()[1].first;
  DocInfo* fresh = filler->doc;
  ASSERT_TRUE(fresh->flags & kDocUntitled);
  ASSERT_NE(fresh->url, nullptr);
  const std::string name = std::string(fresh->url).substr(std::string(fresh->url).rfind('/') + 1);
  xvt_test_reset_boxes();
  EXPECT_EQ(FrameSyncSrcToPage(fresh, 0), 1);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(Text(), TextOf("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=\"" + name + "\"></FRAMESET>"));
  EXPECT_EQ(Frames()[1].first, filler);
  EXPECT_EQ(filler->doc, fresh);
  EXPECT_TRUE(page_->flags & kDocModified);
  ExpectReadsBack();

  // Saved under a new name: asked, the SRC follows relative to the
  // frameset page; No leaves it.
  fresh->flags &= ~(kDocUntitled | kDocNewPage);
  myfree(fresh->url);
  fresh->url = mystrdup("/frames/sub/new.html");
  const std::string before = Text();
  xvt_test_push_answer(2);
  EXPECT_EQ(FrameSyncSrcToPage(fresh, 1), 0);
  EXPECT_EQ(Text(), before);
  xvt_test_push_answer(1);
  EXPECT_EQ(FrameSyncSrcToPage(fresh, 1), 1);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(xvt_test_boxes_seen().back(),
            "SaveAs of Frame: The page /frames/sub/new.html is a frame in /frames/top.html.\nDid you want to point "
            "the frame to the new page?");
  EXPECT_EQ(SrcOf(page_, filler), "sub/new.html");
  EXPECT_EQ(filler->doc, fresh);
  // Already pointing there: nothing asked, nothing changed.
  const size_t seen = xvt_test_boxes_seen().size();
  EXPECT_EQ(FrameSyncSrcToPage(fresh, 1), 1);
  EXPECT_EQ(xvt_test_boxes_seen().size(), seen);
  // Without a new address a titled page changes nothing.
  EXPECT_EQ(FrameSyncSrcToPage(Frames()[0].first->doc, 0), 1);
  EXPECT_EQ(SrcOf(page_, Frames()[0].first), "a.html");
  ExpectReadsBack();
  // Each change is its own undo step of the frameset page.
  ViewUndo(view_);
  EXPECT_EQ(SrcOf(page_, filler), name);
}

TEST_F(FramesetEditorTest, DeletingAPageShownInAFrameAsksFirst) {
  Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME></FRAMESET>", 606, 400);
  View* a = FrameWithSrc("a.html");
  ASSERT_NE(a, nullptr);
  DocInfo* aPage = a->doc;
  aPage->flags &= ~(kDocUntitled | kDocNewPage);
  View* untitled = Frames()[1].first;
  xvt_test_reset_boxes();
  // A page no frame shows.
  DocInfo* alone = PageNew("/frames/alone.html", "", nullptr, nullptr);
  EXPECT_EQ(FrameCheckPageDelete(alone), 1);
  // A never saved page in a frame must be saved first.
  xvt_test_push_answer(1);
  EXPECT_EQ(FrameCheckPageDelete(untitled->doc), 0);
  EXPECT_NE(xvt_test_boxes_seen().back().find("has not been saved yet and is a frame in /frames/top.html"),
            std::string::npos)
      << xvt_test_boxes_seen().back();
  // No keeps the frame; Yes takes the SRC out of it.
  const std::string before = Text();
  xvt_test_push_answer(2);
  EXPECT_EQ(FrameCheckPageDelete(aPage), 0);
  EXPECT_EQ(Text(), before);
  xvt_test_push_answer(1);
  EXPECT_EQ(FrameCheckPageDelete(aPage), 2);
  EXPECT_EQ(xvt_test_boxes_seen().back(),
            "Delete of page in frame: The page /frames/a.html is a frame in /frames/top.html.\nDid you want to remove "
            "the frame from the frameset?");
  EXPECT_EQ(Text(), TextOf("<FRAMESET COLS=\"*,*\"><FRAME><FRAME></FRAMESET>"));
  ExpectReadsBack();
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

}  // namespace
