// Graph layout: figures worked out by hand for small MiniWebs in every
// mode, incremental placement, and a 2000-part site with no overlaps.
#include <algorithm>
#include <cmath>
#include <set>

#include "miniweb/links.h"
#include "mw_fixture.h"

using mwtest::MiniWebTest;

namespace {

class GraphTest : public MiniWebTest {
 protected:
  MiniWebDoc* mw_ = nullptr;
  MiniWebWindow win_;
  void SetUp() override {
    MiniWebTest::SetUp();
    mw_ = DocNew("/site");
    GraphAttachWindow(mw_, &win_);
  }
  DocPart* Add(const char* name) { return DocAddPart(mw_, name, nullptr, nullptr); }
  // child's Up part is parent (appended to the children list, keeping order).
  void Up(DocPart* child, DocPart* parent) {
    child->up = parent;
    PartLink** tail = &parent->children;
    while (*tail) tail = &(*tail)->next;
    *tail = PartLinkNew(child, nullptr, false, false, false, false);
  }
  void Link(DocPart* from, DocPart* to, uint32_t flags = 0) {
    PartLink** tail = &from->outLinks;
    while (*tail) tail = &(*tail)->next;
    *tail = PartLinkNew(to, nullptr, false, false, false, false);
    (*tail)->flags = flags;
    to->inLinks = PartLinkNew(from, to->inLinks, false, false, false, false);
    to->inLinks->flags = flags;
  }
  static std::pair<int, int> At(const DocPart* p) { return {p->iconLeft, p->iconTop}; }
};

using XY = std::pair<int, int>;

TEST_F(GraphTest, RootAloneInTreeAndWeb) {
  DocPart* root = Add("index.html");
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(At(root), XY(32, 0));
  EXPECT_EQ(root->span, 52);
  EXPECT_EQ(root->iconRight - root->iconLeft, 32);
  // Label: 10 bytes of 7 px centred under the icon; no leading, ascent 12, descent 3.
  EXPECT_EQ(root->labelLeft, (32 + 64 - 70) / 2);
  EXPECT_EQ(root->labelRight, root->labelLeft + 70);
  EXPECT_EQ(root->labelTop, 32);
  EXPECT_EQ(root->labelBottom, 47);
  EXPECT_EQ(win_.extentWidth, 83 + 64);
  EXPECT_EQ(win_.extentHeight, 47 + 52);
  EXPECT_FALSE(root->flags & kPartNeedsPlace);
  GraphLayout(&win_, kGraphWeb);
  // Radius 64, centre 128: angle -3.14 gives (65, 128), shifted to (64, 52).
  EXPECT_EQ(At(root), XY(64, 52));
  EXPECT_EQ(win_.ringRadii[0], 64);
  EXPECT_DOUBLE_EQ(root->angle, -3.14);
  EXPECT_EQ(mw_->graphMode, kGraphWeb);
}

TEST_F(GraphTest, TreeColumnsFollowTheUpParts) {
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  DocPart* b = Add("b.html");
  DocPart* c = Add("c.html");
  Up(a, root);
  Up(b, root);
  Up(c, a);
  GraphLayout(&win_, kGraphTree);
  // c under a (span 52), b alone: root spans 104 and sits in the middle.
  EXPECT_EQ(At(c), XY(160, 0));
  EXPECT_EQ(At(a), XY(96, 0));
  EXPECT_EQ(At(b), XY(96, 52));
  EXPECT_EQ(At(root), XY(32, 26));
  EXPECT_EQ(root->span, 104);
  EXPECT_EQ(win_.lastLevel, 2);
  EXPECT_EQ(win_.columnCounts[1], 2);
}

TEST_F(GraphTest, ListAnchorsAndResourcesGetTheNextColumnInTree) {
  DocPart* root = Add("index.html");
  DocPart* listed = Add("listed.html");
  DocPart* pic = Add("pic.gif");
  Link(root, listed, kLinkInList);
  Link(listed, pic, kLinkEmbedded);
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(root->level, 0);
  EXPECT_EQ(listed->level, 1);
  EXPECT_EQ(pic->level, 2);
  // Without Up parts they are children by their links: one row.
  EXPECT_EQ(At(listed), XY(96, 0));
  EXPECT_EQ(At(pic), XY(160, 0));
}

TEST_F(GraphTest, WebRingsOfFiveAndSeven) {
  DocPart* root = Add("index.html");
  std::vector<DocPart*> kids;
  for (int i = 0; i < 4; ++i) {
    kids.push_back(Add(("k" + std::to_string(i) + ".html").c_str()));
    Up(kids.back(), root);
  }
  GraphLayout(&win_, kGraphWeb);
  // The root's children share ring 0 with it.
  for (DocPart* k : kids) EXPECT_EQ(k->level, 0);
  EXPECT_EQ(win_.ringRadii[0], 64);
  double a = 5 * 72 / 6.28 + 0.5 + 2;
  double step = (a / 64) * (6.28 / 5);
  EXPECT_NEAR(step, 1.1741, 1e-4);
  EXPECT_NEAR(kids[0]->angle - root->angle, step, 1e-12);
  EXPECT_NEAR(kids[3]->angle, -3.14 + 4 * step, 1e-12);
  for (int i = 4; i < 6; ++i) Up(Add(("k" + std::to_string(i) + ".html").c_str()), root);
  GraphLayout(&win_, kGraphWeb);
  EXPECT_EQ(win_.ringRadii[0], 71);
  EXPECT_NEAR(kids[0]->angle - root->angle, 6.28 / 7, 1e-12);
  // Before the shift the root stood at M + trunc(71 cos -3.14) = 135 - 70.
  EXPECT_EQ(root->iconLeft, 64);
}

TEST_F(GraphTest, GrandchildrenLieOnTheRingInside) {
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  DocPart* g = Add("g.html");
  Up(a, root);
  Up(g, a);
  GraphLayout(&win_, kGraphWeb);
  EXPECT_EQ(a->level, 0);
  EXPECT_EQ(g->level, 1);
  EXPECT_EQ(win_.ringRadii[1], 64);
  EXPECT_EQ(win_.ringRadii[0], 64 + 107);
  // The inner ring starts at its parent's angle.
  EXPECT_DOUBLE_EQ(g->angle, a->angle);
}

TEST_F(GraphTest, CrowdedRingsSplit) {
  DocPart* root = Add("index.html");
  for (int i = 0; i < 60; ++i) Up(Add(("k" + std::to_string(i) + ".html").c_str()), root);
  GraphLayout(&win_, kGraphWeb);
  // 61 > 40: m2 = 61 * 9 / 54 = 10 go two rings in, m1 = 61 * 18 / 54 = 20 one.
  EXPECT_EQ(win_.lastLevel, 2);
  EXPECT_EQ(win_.columnCounts[0], 31);
  EXPECT_EQ(win_.columnCounts[1], 20);
  EXPECT_EQ(win_.columnCounts[2], 10);
  EXPECT_EQ(root->level, 0);
  EXPECT_EQ(DocFindPart(mw_, "k0.html")->level, 2);
  EXPECT_EQ(DocFindPart(mw_, "k10.html")->level, 1);
  EXPECT_EQ(DocFindPart(mw_, "k30.html")->level, 0);
}

TEST_F(GraphTest, ModeratelyCrowdedRingSplitsInTwo) {
  DocPart* root = Add("index.html");
  for (int i = 0; i < 30; ++i) Up(Add(("k" + std::to_string(i) + ".html").c_str()), root);
  GraphLayout(&win_, kGraphWeb);
  // 31 > 18: m = 31 * 9 / 27 = 10 move in.
  EXPECT_EQ(win_.lastLevel, 1);
  EXPECT_EQ(win_.columnCounts[0], 21);
  EXPECT_EQ(win_.columnCounts[1], 10);
}

TEST_F(GraphTest, ASmallInnerRingOfImagesMerges) {
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  DocPart* b = Add("b.html");
  Up(a, root);
  Up(b, a);
  std::vector<DocPart*> pics;
  for (int i = 0; i < 3; ++i) {
    pics.push_back(Add(("p" + std::to_string(i) + ".gif").c_str()));
    Link(b, pics.back(), kLinkEmbedded);
  }
  GraphLayout(&win_, kGraphWeb);
  EXPECT_EQ(win_.lastLevel, 1);
  for (DocPart* p : pics) EXPECT_EQ(p->level, 1);
  EXPECT_EQ(b->level, 1);
}

TEST_F(GraphTest, OrphansAndExternalsGoToTheSide) {
  DocPart* root = Add("index.html");
  DocPart* lone = Add("lone.html");  // nothing links to it: an orphan
  DocPart* ext = Add("http://x.example/");
  Link(root, ext);
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(lone->level, -1);
  // Tall drawing (W 64, H 52): externals column at W + 128, orphans 64 further.
  EXPECT_EQ(At(ext), XY(192, 26));
  EXPECT_EQ(At(lone), XY(256, 26));
  // Wide drawing: a chain three deep (W 192 > H 52 + 100): rows below.
  DocPart* a = Add("a.html");
  DocPart* b = Add("b.html");
  Up(a, root);
  Up(b, a);
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(At(ext), XY(32, 52 + 104));
  EXPECT_EQ(At(lone), XY(32, 52 + 104 + 52));
  // Without externals (a fixed one is not listed) the orphans row is 104 below.
  ext->flags |= kPartFixed;
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(At(lone), XY(32, 52 + 104));
}

TEST_F(GraphTest, FixedPositionsStay) {
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  Up(a, root);
  a->flags |= kPartFixed;
  GraphSetIconPos(a, 500, 600);
  GraphLayout(&win_, kGraphTree);
  EXPECT_EQ(At(a), XY(500, 600));
  GraphLayout(&win_, kGraphWeb);
  EXPECT_EQ(At(a), XY(500, 600));
  GraphCleanUp(mw_);
  EXPECT_FALSE(a->flags & kPartFixed);
  EXPECT_NE(At(a), XY(500, 600));
  // Positions are clamped to the 16-bit drawing.
  GraphSetIconPos(a, 99999, -5);
  EXPECT_EQ(At(a), XY(32735, 0));
  EXPECT_EQ(a->iconRight, 32767);
}

TEST_F(GraphTest, ListModesSortAndSkipHiddenRows) {
  mw_->flags &= ~(kMwListLinksFrom | kMwListLinksTo);
  DocPart* c = Add("c.html");
  DocPart* a = Add("A.html");
  DocPart* b = Add("b.gif");
  DocPart* h = Add("hidden.html");
  h->flags |= kPartHidden;
  a->title = mystrdup("zeta");
  c->title = mystrdup("Alpha");
  GraphLayout(&win_, kGraphName);
  EXPECT_EQ(win_.sorted[0], h);  // hidden first, case-insensitive names after
  EXPECT_EQ(win_.sorted[1], a);
  EXPECT_EQ(win_.sorted[2], b);
  EXPECT_EQ(win_.sorted[3], c);
  EXPECT_EQ(win_.sorted[4], nullptr);
  EXPECT_EQ(h->row, -17);
  EXPECT_EQ(a->row, 4);
  EXPECT_EQ(b->row, 21);
  EXPECT_EQ(c->row, 38);
  EXPECT_EQ(win_.extentWidth, 1104);
  EXPECT_EQ(win_.extentHeight, 55 + 4);
  GraphLayout(&win_, kGraphTitle);
  EXPECT_EQ(c->row, 4);  // "Alpha", "zeta", then no title
  EXPECT_EQ(a->row, 21);
  EXPECT_EQ(b->row, 38);
  GraphLayout(&win_, kGraphMime);
  EXPECT_EQ(b->row, 4);  // image/gif before text/html
  // Link rows: a links to b and c, both visible.
  mw_->flags |= kMwListLinksFrom;
  Link(a, c);
  Link(a, b);
  GraphLayout(&win_, kGraphName);
  EXPECT_EQ(a->row, 4);
  EXPECT_EQ(b->row, 4 + 17 * 3);
  EXPECT_EQ(a->outLinks->part, b);  // the link list sorted like the rows
}

TEST_F(GraphTest, IncrementalPlacement) {
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  Up(a, root);
  GraphLayout(&win_, kGraphTree);
  // A page whose Up part is placed keeps its place one column on.
  DocPart* n = Add("new.html");
  Up(n, a);
  Link(a, n);
  GraphSetIconPos(n, 100, 2000);
  GraphPlacePart(mw_, n);
  EXPECT_EQ(n->level, 2);
  EXPECT_EQ(At(n), XY(100, 2000));
  // One linked from a list anchor goes after the last part of its column.
  DocPart* l = Add("listed.html");
  Link(root, l, kLinkInList);
  GraphPlacePart(mw_, l);
  EXPECT_EQ(l->level, 1);
  EXPECT_EQ(At(l), XY(a->iconLeft, a->iconTop + 52));
  // An orphan of a tall drawing goes right of the content at top 26.
  DocPart* o = Add("orphan.html");
  int L = l->labelRight;  // "listed.html" under (96, 52): the rightmost label, 73 + 77
  EXPECT_EQ(L, 150);
  GraphPlacePart(mw_, o);
  EXPECT_EQ(At(o), XY(L + 96, 26));
  EXPECT_FALSE(o->flags & kPartNeedsPlace);
  // Without a window nothing happens.
  GraphDetachWindow(mw_);
  DocPart* x = Add("x.html");
  GraphPlacePart(mw_, x);
  EXPECT_TRUE(x->flags & kPartNeedsPlace);
}

TEST_F(GraphTest, EmptyMiniWebGivesOnlyTheExtent) {
  win_.clientWidth = 400;
  win_.clientHeight = 300;
  for (int mode = 0; mode <= 4; ++mode) {
    GraphLayout(&win_, mode);
    if (mode <= kGraphWeb) {
      EXPECT_EQ(win_.extentWidth, 464);
      EXPECT_EQ(win_.extentHeight, 352);
    }
  }
}

// A 2000-part site: a spine of 100 pages, each with a chain of 17 pages
// hanging from it, cross links, images, externals and orphans.
void BuildLargeSite(GraphTest* t, MiniWebDoc* mw, std::vector<DocPart*>* all) {
  auto add = [&](const std::string& n) {
    DocPart* p = DocAddPart(mw, n.c_str(), nullptr, nullptr);
    all->push_back(p);
    return p;
  };
  (void)t;
  DocPart* prev = add("index.html");
  std::vector<DocPart*> pages{prev};
  unsigned seed = 12345;
  auto rnd = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto up = [](DocPart* c, DocPart* p) {
    c->up = p;
    p->children = PartLinkNew(c, p->children, false, false, false, false);
  };
  auto link = [](DocPart* a, DocPart* b, uint32_t f) {
    if (PartLinkFind(a->outLinks, b)) return;
    a->outLinks = PartLinkNew(b, a->outLinks, false, false, false, false);
    a->outLinks->flags = f;
    b->inLinks = PartLinkNew(a, b->inLinks, false, false, false, false);
    b->inLinks->flags = f;
  };
  for (int s = 1; s < 100; ++s) {
    DocPart* spine = add("s" + std::to_string(s) + ".html");
    up(spine, prev);
    prev = spine;
    pages.push_back(spine);
    DocPart* tooth = spine;
    for (int k = 0; k < 17; ++k) {
      DocPart* p = add("s" + std::to_string(s) + "t" + std::to_string(k) + ".html");
      up(p, tooth);
      tooth = p;
      pages.push_back(p);
    }
  }
  for (int i = 0; i < 60; ++i) {
    DocPart* img = add("img" + std::to_string(i) + ".gif");
    link(pages[rnd(static_cast<unsigned>(pages.size()))], img, kLinkEmbedded);
  }
  for (int i = 0; i < 40; ++i) {
    DocPart* ext = add("http://ext" + std::to_string(i) + ".example/");
    link(pages[rnd(static_cast<unsigned>(pages.size()))], ext, 0);
  }
  for (int i = 0; i < 4000; ++i)
    link(pages[rnd(static_cast<unsigned>(pages.size()))], pages[rnd(static_cast<unsigned>(pages.size()))], 0);
  while (all->size() < 2000) add("orphan" + std::to_string(all->size()) + ".html");
}

TEST_F(GraphTest, TwoThousandPartsNeverOverlapInAnyMode) {
  std::vector<DocPart*> all;
  BuildLargeSite(this, mw_, &all);
  ASSERT_EQ(all.size(), 2000u);
  for (int mode = 0; mode <= 4; ++mode) {
    GraphLayout(&win_, mode);
    if (mode >= kGraphName) {
      std::set<int> rows;
      for (DocPart* p : all) EXPECT_TRUE(rows.insert(p->row).second) << mode << " " << p->name;
      continue;
    }
    std::vector<DocPart*> byLeft(all);
    std::sort(byLeft.begin(), byLeft.end(), [](DocPart* a, DocPart* b) { return a->iconLeft < b->iconLeft; });
    int overlaps = 0;
    for (size_t i = 0; i < byLeft.size(); ++i)
      for (size_t j = i + 1; j < byLeft.size() && byLeft[j]->iconLeft < byLeft[i]->iconRight; ++j)
        if (byLeft[j]->iconTop < byLeft[i]->iconBottom && byLeft[i]->iconTop < byLeft[j]->iconBottom) {
          if (++overlaps < 5)
            ADD_FAILURE() << "mode " << mode << ": " << byLeft[i]->name << " and " << byLeft[j]->name
                          << " at " << byLeft[i]->iconLeft << "," << byLeft[i]->iconTop;
        }
    EXPECT_EQ(overlaps, 0) << "mode " << mode;
    EXPECT_LE(win_.extentWidth, 32735);
    EXPECT_LE(win_.extentHeight, 32735);
  }
}

TEST_F(GraphTest, CyclesAndDeepChainsEndInEveryMode) {
  // Up parts in a cycle, a part its own Up part, links both ways, and a
  // chain of 20000 Up parts: every mode ends and stays inside the drawing.
  DocPart* root = Add("index.html");
  DocPart* a = Add("a.html");
  DocPart* b = Add("b.html");
  Up(a, b);
  Up(b, a);
  Up(root, root);
  Link(root, a);
  Link(a, root);
  Link(b, b);
  DocPart* prev = root;
  for (int i = 0; i < 20000; ++i) {
    DocPart* p = Add(("c" + std::to_string(i) + ".html").c_str());
    Up(p, prev);
    prev = p;
  }
  for (int mode = 0; mode <= 4; ++mode) {
    GraphLayout(&win_, mode);
    EXPECT_LE(win_.extentWidth, 32735) << mode;
    EXPECT_LE(win_.extentHeight, 32735) << mode;
    for (DocPart* p = mw_->firstPart; p; p = p->next) {
      ASSERT_GE(p->iconLeft, 0) << mode;
      ASSERT_LE(p->iconRight, 32767) << mode;
    }
  }
  EXPECT_GE(a->level, 0);
  EXPECT_GE(b->level, 0);
}

}  // namespace
