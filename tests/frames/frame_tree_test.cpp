// The frame tree: ROWS and COLS in the lengths the cells have, the nodes the
// passes make and place, reuse across rebuilds (with the editor's hints),
// filler cells, the border segments, targets and the self-containment guard.
#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "view/view.h"

namespace {

constexpr int kScrollBar = 16;
constexpr int kSmallest = kScrollBar + 10;

std::vector<int> Spec(const char* spec, int length, const FrameNode* node = nullptr, bool rows = false) {
  int16_t out[kFrameMaxEntries];
  const int n = FrameSpecParse(spec, length, node, rows, kSmallest, out);
  return std::vector<int>(out, out + n);
}

TEST(FrameSpec, FiguresWorkedOutByHand) {
  struct Case {
    const char* spec;
    int length;
    std::vector<int> want;
  } cases[] = {
      {"50%,50%", 406, {200, 200}},  // the gap comes off first
      {"*,2*", 306, {100, 200}},
      {"30%,*", 506, {150, 350}},
      {"100,100", 306, {150, 150}},  // fixed sizes scaled by the first correction
      {"50%,", 400, {400}},          // a trailing comma adds no entry
      {"", 300, {300}},              // missing: one entry of the whole length
      {nullptr, 300, {300}},
      {"*", 300, {300}},
      {" 25% , 75% ", 406, {100, 300}},
      {"-5,*", 306, {26, 274}},      // below 1 becomes 1, then raised to the minimum
      {"100px,*", 306, {100, 200}},  // other suffixes are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(Spec(c.spec, c.length), c.want) << (c.spec ? c.spec : "(null)");
}

TEST(FrameSpec, EntriesCapAtForty) {
  std::string spec;
  for (int i = 0; i < 45; ++i) spec += i ? ",*" : "*";
  EXPECT_EQ(FrameSpecCount(spec.c_str()), 40);
  const std::vector<int> sizes = Spec(spec.c_str(), 40 * 40 + 39 * 6);
  ASSERT_EQ(sizes.size(), 40u);
  for (int s : sizes) EXPECT_EQ(s, 40);
  EXPECT_EQ(FrameSpecCount("50%,"), 1);
  EXPECT_EQ(FrameSpecCount("1,2,3"), 3);
}

// Lengths too small for the gaps, or 0, give sizes that are never negative
// and whose arithmetic never divides by 0.
TEST(FrameSpec, TinyLengthsGiveSoundSizes) {
  for (const char* spec : {"*,*", "50%,50%", "100,100", "0*,0*", "0,0,0"}) {
    for (int length : {0, 1, 5, 12}) {
      for (int v : Spec(spec, length)) EXPECT_GE(v, 0) << spec << " in " << length;
    }
  }
}

// ---- Trees ----

struct Made {
  std::vector<View*> views;
  std::vector<std::string> loads;
  int destroyed = 0;
} made;

View* MakeFrameView(View* parent, DocInfo* page, int, int, int w, int h, bool, bool) {
  View* v = ViewNew(page);
  v->frameParent = parent;
  v->windowWidth = w;
  v->windowHeight = h;
  made.views.push_back(v);
  return v;
}
void DestroyFrameView(View* v, bool) {
  ++made.destroyed;
  for (auto& m : made.views)
    if (m == v) m = nullptr;
  ViewFree(v);
}
void LoadFrame(View*, const char* url, const char*) { made.loads.push_back(url); }
DocInfo* NewFramePage(DocInfo*) {
  DocInfo* d = PageNew("untitled-frame.html", "/frames/", nullptr, nullptr);
  d->flags |= kDocUntitled | kDocNewPage;
  return d;
}
int ScrollBar() { return kScrollBar; }

class FrameTreeTest : public ::testing::Test {
 protected:
  DocInfo* page_ = nullptr;
  View* view_ = nullptr;

  void SetUp() override {
    made = Made{};
    FrameHooks h;
    h.scrollBarWidth = ScrollBar;
    h.makeFrameView = MakeFrameView;
    h.destroyFrameView = DestroyFrameView;
    h.loadFrame = LoadFrame;
    h.newFramePage = NewFramePage;
    FrameHooksInstall(h);
  }
  void TearDown() override {
    if (view_) {
      FrameTreeFree(view_->frameTree, false);
      view_->frameTree = nullptr;
      ViewFree(view_);
    }
    while (PageListHead()) PageClose(PageListHead());
    FrameHooksInstall(FrameHooks{});
  }
  // The page's frameset text becomes that of html's FRAMESET.
  static void SetFrameset(DocInfo* doc, const std::string& html) {
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->frameset, nullptr) << html;
    myfree(doc->framesetText);
    doc->framesetText = mystrndup(d->frameset, static_cast<size_t>(html_text_len(d->frameset)));
    html_free_doc(d);
  }
  View* Frameset(const std::string& html, int w, int h, const char* url = "/frames/top.html") {
    page_ = PageNew(url, "", nullptr, nullptr);
    SetFrameset(page_, html);
    view_ = ViewNew(page_);
    view_->frameFlags |= kViewShowFrames;
    view_->windowWidth = w;
    view_->windowHeight = h;
    FrameTreeBuild(view_);
    return view_;
  }
  static std::vector<FrameNode*> Leaves(FrameNode* n) {
    std::vector<FrameNode*> out;
    for (; n; n = n->next) {
      if (n->firstChild) {
        auto inner = Leaves(n->firstChild);
        out.insert(out.end(), inner.begin(), inner.end());
      } else {
        out.push_back(n);
      }
    }
    return out;
  }
};

TEST_F(FrameTreeTest, TwoByTwoInsetOrigins) {
  View* v = Frameset("<FRAMESET ROWS=\"100,*\" COLS=\"200,*\"><FRAME SRC=a.html><FRAME SRC=b.html>"
                     "<FRAME SRC=c.html><FRAME SRC=d.html></FRAMESET>",
                     506, 406);
  ASSERT_NE(v->frameTree, nullptr);
  EXPECT_EQ(v->frameTree->rows, 2);
  EXPECT_EQ(v->frameTree->cols, 2);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 4u);
  const int w0 = 200, h0 = 100;
  const int want[4][4] = {{3, 3, 194, 94},
                          {w0 + 9, 3, 300 - 6, 94},
                          {3, h0 + 9, 194, 300 - 6},
                          {w0 + 9, h0 + 9, 300 - 6, 300 - 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(leaves[i]->x, want[i][0]) << i;
    EXPECT_EQ(leaves[i]->y, want[i][1]) << i;
    EXPECT_EQ(leaves[i]->width, want[i][2]) << i;
    EXPECT_EQ(leaves[i]->height, want[i][3]) << i;
    EXPECT_EQ(leaves[i]->row, i / 2);
    EXPECT_EQ(leaves[i]->col, i % 2);
    EXPECT_EQ(leaves[i]->serial, i + 1);
    ASSERT_NE(leaves[i]->view, nullptr);
  }
  EXPECT_EQ(made.loads, (std::vector<std::string>{"/frames/a.html", "/frames/b.html", "/frames/c.html",
                                                   "/frames/d.html"}));
  // Borders: the vertical one at x 200 whole height, the horizontal one of
  // column 0 and of the last column, each on the gap's first pixel.
  ASSERT_EQ(v->frameBorderCount, 3);
  const FrameBorder& vb = v->frameBorders[0];
  EXPECT_EQ(vb.left, 200);
  EXPECT_EQ(vb.right, 200);
  EXPECT_EQ(vb.top, 0);
  EXPECT_EQ(vb.bottom, 405);
  const FrameBorder& h1 = v->frameBorders[1];
  EXPECT_EQ(h1.top, 100);
  EXPECT_EQ(h1.left, 0);
  EXPECT_EQ(h1.right, 199);
  EXPECT_EQ(h1.hitExtent, 506);
  const FrameBorder& h2 = v->frameBorders[2];
  EXPECT_EQ(h2.left, 206);
  EXPECT_EQ(h2.right, 505);
  EXPECT_EQ(v->frameTree->firstBorder, 0);
  EXPECT_EQ(v->frameTree->endBorder, 3);
}

TEST_F(FrameTreeTest, MissingCellsGetFillerFrames) {
  const std::string html = "<FRAMESET ROWS=\"*,*\"><FRAME SRC=a.html></FRAMESET>";
  View* v = Frameset(html, 300, 306);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_GE(leaves[0]->tagOffset, 0);
  EXPECT_EQ(leaves[1]->tagOffset, -1);
  // The filler's edits go where a FRAME item for it would be inserted: the
  // FRAMESET's end item.
  const char* text = page_->framesetText;
  const char* end = text + leaves[1]->editOffset;
  EXPECT_EQ(static_cast<unsigned char>(end[0]), kTagByte);
  EXPECT_EQ(static_cast<unsigned char>(end[3]), TAG_END);
  EXPECT_EQ(static_cast<unsigned char>(end[4]), TAG_FRAMESET);
  EXPECT_EQ(leaves[1]->y, 150 + 6 + 3);
  ASSERT_NE(leaves[1]->view, nullptr);  // an untitled page of its own
  EXPECT_EQ(made.loads.size(), 1u);
}

TEST_F(FrameTreeTest, CellsBeyondTheSpecificationArePassedOver) {
  View* v = Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html><FRAME SRC=c.html>"
                     "<FRAMESET ROWS=*,*><FRAME SRC=d.html></FRAMESET></FRAMESET>",
                     306, 300);
  EXPECT_EQ(Leaves(v->frameTree->firstChild).size(), 2u);
  EXPECT_EQ(made.loads.size(), 2u);
}

TEST_F(FrameTreeTest, NestedFramesetsAreNodesOfTheSameTree) {
  View* v = Frameset("<FRAMESET COLS=\"100,*\"><FRAME SRC=nav.html NAME=nav>"
                     "<FRAMESET ROWS=\"50%,50%\"><FRAME SRC=top.html NAME=upper><FRAME SRC=low.html NAME=lower>"
                     "</FRAMESET></FRAMESET>",
                     406, 306);
  FrameNode* inner = v->frameTree->firstChild->next;
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->view, nullptr);
  EXPECT_EQ(inner->rows, 2);
  EXPECT_EQ(inner->x, 106);
  EXPECT_EQ(inner->width, 300);
  // Its own border follows its parent's.
  ASSERT_EQ(v->frameBorderCount, 2);
  EXPECT_EQ(inner->firstBorder, 1);
  EXPECT_EQ(v->frameBorders[1].top, 150);
  EXPECT_EQ(v->frameBorders[1].left, 106);
  // Targets: names ignore case; unknown names and _blank open a new window.
  View* nav = v->frameTree->firstChild->view;
  View* lower = inner->firstChild->next->view;
  EXPECT_EQ(FrameResolveTarget(nav, "LOWER"), lower);
  EXPECT_EQ(FrameResolveTarget(nav, "nowhere"), nullptr);
  EXPECT_EQ(FrameResolveTarget(nav, "_blank"), nullptr);
  EXPECT_EQ(FrameResolveTarget(nav, "_self"), nav);
  EXPECT_EQ(FrameResolveTarget(nav, "_parent"), v);
  EXPECT_EQ(FrameResolveTarget(nav, "_top"), v);
  EXPECT_EQ(FrameResolveTarget(v, "_parent"), v);
  EXPECT_EQ(FrameResolveTarget(nav, ""), FrameLoadHere());
  // An empty TARGET falls back to the page's BASE TARGET.
  nav->doc->baseTarget = mystrdup("upper");
  EXPECT_EQ(FrameResolveTarget(nav, nullptr), inner->firstChild->view);
  // On a page without frames a name no frame has asks for a new window.
  View* plain = ViewNew(nullptr);
  EXPECT_EQ(FrameResolveTarget(plain, "upper"), nullptr);
  ViewFree(plain);
  // The last frame in document order is found by the walk.
  EXPECT_EQ(FrameTreeLastLeafView(v->frameTree), lower);
  EXPECT_EQ(FrameNodeOfView(lower), inner->firstChild->next);
}

// A page without frames: the names of this window load here, "_blank" and
// any other name open a new window; a BASE TARGET counts as the TARGET.
TEST_F(FrameTreeTest, TargetsOnAPageWithoutFrames) {
  page_ = PageNew("/plain.html", "", nullptr, nullptr);
  view_ = ViewNew(page_);
  struct Case {
    const char* target;
    const char* base;
    bool newWindow;
  };
  const Case cases[] = {
      {"_blank", nullptr, true},  {"_BLANK", nullptr, true},  {"elsewhere", nullptr, true},
      {"_self", nullptr, false},  {"_top", nullptr, false},   {"_parent", nullptr, false},
      {"", nullptr, false},       {nullptr, nullptr, false},  {nullptr, "_blank", true},
      {nullptr, "named", true},   {"_self", "_blank", false},
  };
  for (const Case& c : cases) {
    myfree(page_->baseTarget);
    page_->baseTarget = c.base ? mystrdup(c.base) : nullptr;
    View* got = FrameResolveTarget(view_, c.target);
    EXPECT_EQ(got, c.newWindow ? nullptr : FrameLoadHere())
        << "TARGET " << (c.target ? c.target : "(none)") << ", BASE TARGET " << (c.base ? c.base : "(none)");
  }
}

TEST_F(FrameTreeTest, AttributesOfTheFrames) {
  View* v = Frameset("<FRAMESET COLS=\"*,*,*\"><FRAME SRC=a.html SCROLLING=NO MARGINWIDTH=4>"
                     "<FRAME SRC=b.html scrolling=no MARGINHEIGHT=2><FRAME SRC=c.html SCROLLING=yes>"
                     "</FRAMESET>",
                     318, 300);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_FALSE(leaves[0]->view->frameFlags & kViewFrameScrollBars);
  EXPECT_FALSE(leaves[1]->view->frameFlags & kViewFrameScrollBars);
  EXPECT_TRUE(leaves[2]->view->frameFlags & kViewFrameScrollBars);
  EXPECT_EQ(leaves[0]->view->marginWidth, 4);
  EXPECT_EQ(leaves[0]->view->marginHeight, 15);
  EXPECT_EQ(leaves[1]->view->marginWidth, 18);
  EXPECT_EQ(leaves[1]->view->marginHeight, 2);
}

// A rebuild (a resize) reuses every node: the same views, nothing loaded
// again, only the moved and resized frames flagged.
TEST_F(FrameTreeTest, RebuildKeepsTheViews) {
  View* v = Frameset("<FRAMESET COLS=\"100,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 406, 300);
  auto before = Leaves(v->frameTree->firstChild);
  std::vector<View*> views{before[0]->view, before[1]->view};
  v->windowWidth = 606;
  FrameTreeBuild(v);
  auto after = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->view, views[0]);
  EXPECT_EQ(after[1]->view, views[1]);
  EXPECT_EQ(made.loads.size(), 2u);
  EXPECT_EQ(made.destroyed, 0);
  EXPECT_EQ(after[0]->flags, 0u);
  EXPECT_EQ(after[1]->flags, kFrameNodeResized);
  EXPECT_EQ(after[1]->width, 500 - 6);
}

// The frameset editor changes the text and rebuilds with hints: an inserted
// frame gets a new node, a deleted one goes, and every other frame keeps
// its view.
TEST_F(FrameTreeTest, EditHintsKeepTheUntouchedViews) {
  View* v = Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 406, 300);
  auto before = Leaves(v->frameTree->firstChild);
  View* a = before[0]->view;
  View* b = before[1]->view;
  // Insert a third column before b (serial 2).
  SetFrameset(page_, "<FRAMESET COLS=\"*,*,*\"><FRAME SRC=a.html><FRAME SRC=n.html><FRAME SRC=b.html></FRAMESET>");
  FrameTreeReparse(v, -1, -1, 2, -1, 1);
  auto mid = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(mid.size(), 3u);
  EXPECT_EQ(mid[0]->view, a);
  EXPECT_EQ(mid[2]->view, b);
  ASSERT_NE(mid[1]->view, nullptr);
  EXPECT_NE(mid[1]->view, a);
  EXPECT_NE(mid[1]->view, b);
  EXPECT_EQ(made.loads.back(), "/frames/n.html");
  EXPECT_EQ(made.destroyed, 0);
  // Delete the first frame (serial 1): a goes, the others stay.
  SetFrameset(page_, "<FRAMESET COLS=\"*,*\"><FRAME SRC=n.html><FRAME SRC=b.html></FRAMESET>");
  View* n = mid[1]->view;
  FrameTreeReparse(v, -1, 1, -1, -1, 0);
  auto after = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(made.destroyed, 1);
  EXPECT_EQ(after[0]->view, n);
  EXPECT_EQ(after[1]->view, b);
  EXPECT_EQ(after[0]->serial, 1);
  EXPECT_EQ(after[1]->serial, 2);
}

// Wrapping: a single frame dragged into COLS becomes a FRAMESET whose first
// cell keeps the old frame's view.
TEST_F(FrameTreeTest, InsertHintWrapsAFrameIntoAFrameset) {
  View* v = Frameset("<FRAMESET ROWS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 300, 306);
  auto before = Leaves(v->frameTree->firstChild);
  View* b = before[1]->view;
  SetFrameset(page_,
              "<FRAMESET ROWS=\"*,*\"><FRAME SRC=a.html><FRAMESET COLS=\"*,*\"><FRAME SRC=b.html><FRAME>"
              "</FRAMESET></FRAMESET>");
  FrameTreeReparse(v, -1, -1, 2, -1, 0);
  FrameNode* wrap = v->frameTree->firstChild->next;
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->view, nullptr);
  ASSERT_NE(wrap->firstChild, nullptr);
  EXPECT_EQ(wrap->firstChild->view, b);
  ASSERT_NE(wrap->firstChild->next, nullptr);
  EXPECT_NE(wrap->firstChild->next->view, nullptr);
  EXPECT_EQ(made.destroyed, 0);
}

// A frameset naming itself, directly or through another page, shows a
// locked untitled page where the loop closes instead of loading again.
TEST_F(FrameTreeTest, SelfContainingFramesetStops) {
  View* v = Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=top.html><FRAME SRC=b.html></FRAMESET>", 406, 300);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 2u);
  ASSERT_NE(leaves[0]->view, nullptr);
  EXPECT_NE(leaves[0]->view->doc, page_);
  EXPECT_TRUE(leaves[0]->view->doc->flags & kDocUntitled);
  EXPECT_TRUE(leaves[0]->view->doc->flags & kDocNotEditable);
  EXPECT_EQ(made.loads, std::vector<std::string>{"/frames/b.html"});
  // b.html arrives as a frameset that names top.html again.
  View* bv = leaves[1]->view;
  SetFrameset(bv->doc, "<FRAMESET ROWS=\"*,*\"><FRAME SRC=top.html><FRAME SRC=c.html></FRAMESET>");
  bv->frameFlags |= kViewShowFrames;
  FrameTreeBuild(bv);
  auto inner = Leaves(bv->frameTree->firstChild);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_NE(inner[0]->view->doc, page_);
  EXPECT_TRUE(inner[0]->view->doc->flags & kDocNotEditable);
  EXPECT_EQ(made.loads.back(), "/frames/c.html");
}

// Pages that nest new pages for ever (a server making a new URL each time)
// stop at the nesting limit.
TEST_F(FrameTreeTest, NestingStopsAtTheLimit) {
  View* v = Frameset("<FRAMESET ROWS=\"*\"><FRAME SRC=p1.html></FRAMESET>", 800, 800);
  View* at = Leaves(v->frameTree->firstChild)[0]->view;
  int depth = 1;
  for (; depth < 20 && at; ++depth) {
    const std::string next = "p" + std::to_string(depth + 1) + ".html";
    SetFrameset(at->doc, "<FRAMESET ROWS=\"*\"><FRAME SRC=" + next + "></FRAMESET>");
    at->frameFlags |= kViewShowFrames;
    at->windowWidth = at->windowHeight = 800;
    FrameTreeBuild(at);
    if (!at->frameTree) break;
    View* child = Leaves(at->frameTree->firstChild)[0]->view;
    if (!child || (child->doc->flags & kDocNotEditable)) break;
    at = child;
  }
  EXPECT_LT(depth, kFrameMaxNesting + 1);
  EXPECT_LE(made.loads.size(), static_cast<size_t>(kFrameMaxNesting));
  // The views go with the tree (the nested trees with it).
}

// A hostile frameset of 40x40 frames, each a page of its own that is again
// 40x40 frames: the window holds at most kFrameMaxPerWindow frames, and the
// cells past the cap have no view and fetch nothing, in the first build, in
// a rebuild and in the frame pages' own framesets.
TEST_F(FrameTreeTest, FramesPerWindowStopAtTheCap) {
  auto grid = [](const std::string& prefix) {
    std::string rows;
    for (int i = 0; i < 40; ++i) rows += i ? ",*" : "*";
    std::string html = "<FRAMESET ROWS=\"" + rows + "\" COLS=\"" + rows + "\">";
    for (int i = 0; i < 1600; ++i) html += "<FRAME SRC=" + prefix + std::to_string(i) + ".html>";
    return html + "</FRAMESET>";
  };
  View* v = Frameset(grid("p"), 2000, 2000);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 1600u) << "every cell is a node";
  int withView = 0;
  for (FrameNode* n : leaves) withView += n->view != nullptr;
  EXPECT_EQ(withView, kFrameMaxPerWindow);
  EXPECT_EQ(made.views.size(), static_cast<size_t>(kFrameMaxPerWindow));
  EXPECT_EQ(made.loads.size(), static_cast<size_t>(kFrameMaxPerWindow));
  EXPECT_EQ(made.loads.back(), "/frames/p" + std::to_string(kFrameMaxPerWindow - 1) + ".html");

  // The first frame's page arrives as another grid: the window is full.
  View* first = leaves[0]->view;
  SetFrameset(first->doc, grid("q"));
  first->frameFlags |= kViewShowFrames;
  first->windowWidth = first->windowHeight = 2000;
  FrameTreeBuild(first);
  EXPECT_EQ(made.views.size(), static_cast<size_t>(kFrameMaxPerWindow));
  EXPECT_EQ(made.loads.size(), static_cast<size_t>(kFrameMaxPerWindow));

  // A rebuild keeps the frames it has and makes no more.
  const std::vector<View*> before = made.views;
  FrameTreeBuild(v);
  EXPECT_EQ(made.views, before);
  EXPECT_EQ(made.destroyed, 0);
}

// Outside framesets of every shape: nested FRAMESETs, missing and extra
// cells, odd ROWS and COLS texts, windows down to 0 pixels. Every FRAMESET
// ends with rows x cols cells, no size goes negative, and a second build
// keeps every frame's view.
TEST_F(FrameTreeTest, GeneratedFramesetsKeepTheirShape) {
  std::mt19937 rng(29);
  const char* specs[] = {"*", "*,*", "50%,50%", "100,*", "1,2,3,", "0,-3,x", "", "*,2*,3*", "999999,1"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::function<std::string(int)> gen = [&](int depth) {
    std::string out = std::string("<FRAMESET ROWS=\"") + specs[pick(9)] + "\" COLS=\"" + specs[pick(9)] + "\">";
    const int cells = pick(6);
    for (int i = 0; i < cells; ++i) {
      if (depth < 3 && pick(3) == 0) out += gen(depth + 1);
      else out += pick(4) ? "<FRAME SRC=p" + std::to_string(pick(50)) + ".html>" : std::string("<FRAME>");
    }
    return out + "</FRAMESET>";
  };
  std::function<void(FrameNode*, std::vector<View*>*)> check = [&](FrameNode* n, std::vector<View*>* views) {
    for (; n; n = n->next) {
      EXPECT_GE(n->width, 0);
      EXPECT_GE(n->height, 0);
      if (n->rows > 0) {
        int count = 0;
        for (FrameNode* c = n->firstChild; c; c = c->next) ++count;
        EXPECT_EQ(count, n->rows * n->cols);
        EXPECT_LE(n->rows, kFrameMaxEntries);
        check(n->firstChild, views);
      } else {
        views->push_back(n->view);
      }
    }
  };
  for (int round = 0; round < 150; ++round) {
    const std::string html = "<HTML>" + gen(0) + "</HTML>";
    const int w = pick(3) == 0 ? pick(20) : 100 + pick(900);
    const int h = pick(3) == 0 ? pick(20) : 100 + pick(700);
    View* v = Frameset(html, w, h, ("/frames/g" + std::to_string(round) + ".html").c_str());
    ASSERT_NE(v->frameTree, nullptr) << html;
    std::vector<View*> first, second;
    check(v->frameTree, &first);
    v->windowWidth = 100 + pick(900);
    FrameTreeBuild(v);
    check(v->frameTree, &second);
    EXPECT_EQ(first, second) << html;
    FrameTreeFree(v->frameTree, false);
    v->frameTree = nullptr;
    ViewFree(v);
    view_ = nullptr;
    while (PageListHead()) PageClose(PageListHead());
  }
}

// A frame whose page is itself a frameset becomes a FRAMESET of the page
// (an edit of its text): the frame's view goes with the frames of its own
// tree, and the frameset view no longer names it as its active frame.
TEST_F(FrameTreeTest, AFrameThatBecomesAFramesetTakesItsOwnFramesAlong) {
  View* v = Frameset("<FRAMESET COLS=\"*,*\"><FRAME SRC=a.html><FRAME SRC=b.html></FRAMESET>", 606, 406);
  auto leaves = Leaves(v->frameTree->firstChild);
  ASSERT_EQ(leaves.size(), 2u);
  View* a = leaves[0]->view;
  ASSERT_NE(a, nullptr);
  SetFrameset(a->doc, "<FRAMESET ROWS=\"*,*\"><FRAME SRC=c.html><FRAME SRC=d.html></FRAMESET>");
  a->frameFlags |= kViewShowFrames;
  FrameTreeBuild(a);
  ASSERT_EQ(Leaves(a->frameTree).size(), 2u);
  v->activeFrame = a;
  const int before = made.destroyed;
  SetFrameset(page_, "<FRAMESET COLS=\"*,*\"><FRAMESET ROWS=\"*,*\"><FRAME SRC=e.html><FRAME SRC=f.html>"
                     "</FRAMESET><FRAME SRC=b.html></FRAMESET>");
  FrameTreeBuild(v);
  EXPECT_EQ(made.destroyed - before, 3) << "the frame and the two frames of its page";
  EXPECT_EQ(v->activeFrame, nullptr);
  EXPECT_EQ(Leaves(v->frameTree->firstChild).size(), 3u);
}

// FRAMESETs nested as deep as a frameset text can hold them (the text's
// length is the only bound): the passes neither run out of stack nor go
// on for ever.
TEST_F(FrameTreeTest, DeeplyNestedFramesetsStayWithinBounds) {
  std::string html;
  for (int i = 0; i < 16000; ++i) html += "<FRAMESET>";
  html += "<FRAME SRC=a.html>";
  View* v = Frameset(html, 800, 600);
  ASSERT_NE(v->frameTree, nullptr);
  // kFrameMaxSetDepth FRAMESETs, the innermost holding a filler frame where
  // the next one was passed over.
  int depth = 1;
  FrameNode* n = v->frameTree;
  for (; n->firstChild; n = n->firstChild) ++depth;
  EXPECT_EQ(depth, kFrameMaxSetDepth + 1);
  EXPECT_EQ(n->tagOffset, -1) << "a filler frame";
  ASSERT_NE(n->view, nullptr);
  EXPECT_GE(n->width, 0);
  EXPECT_TRUE(made.loads.empty()) << "the FRAME past the limit loads nothing";
  // A rebuild walks the same tree again.
  FrameTreeBuild(v);
  int again = 1;
  for (FrameNode* k = v->frameTree; k->firstChild; k = k->firstChild) ++again;
  EXPECT_EQ(again, depth);
}

}  // namespace
