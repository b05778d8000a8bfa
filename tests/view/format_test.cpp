// Paragraph formatting and whole-view layout: vpara trees of fixture pages
// with the test font (12 pt: bytes 8 px, blank 4, ascent 10, descent 3,
// leading 2; the fixed 10 pt of PRE: bytes 6, blank 3, ascent 8, descent
// 2, leading 1), the quick re-wrap against a full layout, print pages,
// scrolling back, internal errors, release, and the line-state oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "layout_test_util.h"
#include "view/inline_object.h"
#include "view/style.h"

namespace {

// One line per vpara: tag, y, height, indents, space above, alignment, and
// each line as [start offset @ lineY ascent+descent width].
void DumpChain(std::ostringstream& out, vpara* vp, int depth) {
  for (; vp; vp = vp->next) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << html_tag_name(vp->para->code) << " y=" << vp->y
        << " h=" << vp->height << " fi=" << vp->firstIndent << " li=" << vp->leftIndent << " sb=" << vp->spaceBefore
        << " al=" << static_cast<int>(vp->align);
    for (int k = 0; k < vp->lineCount; k++)
      out << " [" << (vp->lineStart[k] - vp->para->text) << "@" << vp->lineY[k] << " " << vp->lineAscent[k] << "+"
          << vp->lineDescent[k] << " w" << vp->lineWidth[k] << "]";
    out << "\n";
    DumpChain(out, vp->firstChild, depth + 1);
  }
}

std::string Dump(View* v) {
  std::ostringstream out;
  DumpChain(out, v->vparaRoot, 0);
  return out.str();
}

int CountVparas(vpara* vp) {
  int n = 0;
  for (; vp; vp = vp->next) n += 1 + CountVparas(vp->firstChild);
  return n;
}

// What the layout hooks saw.
struct HookLog {
  int begins = 0, ends = 0, scrolls = 0;
  int32_t scrolledTo = -1;
};
HookLog hookLog;

class FormatTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    hookLog = HookLog();
  }
  void TearDown() override {
    LayoutHooksInstall(LayoutHooks());
    ViewLineStateCacheEnabled = true;
    LayoutTest::TearDown();
  }
  // The first leaf vpara that shows text beginning with `start`.
  static vpara* LeafStarting(View* v, const char* start) {
    for (vpara* vp : Leaves(v))
      if (vp->para->text && std::strncmp(vp->para->text, start, std::strlen(start)) == 0) return vp;
    return nullptr;
  }
};

// ---- vpara trees ----------------------------------------------------------------

struct TreeCase {
  const char* name;
  const char* html;
  int width;
  const char* dump;
};
// Test names and messages show the case by its name, not its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// The band of a page is [18, width - 19]; a line's room is that less its
// indent. The first paragraph of the page has at least the default top
// margin (15) above it; Normal paragraphs have 11 pt = 14 px above them.
const TreeCase kTrees[] = {
    // Lists: an item is indented by the list spacing (30 pt = 40 px), a
    // nested list by another 40; the first item takes its list's space
    // above, the others the item spacing (0).
    {"NestedLists", "<ul><li>one<li>two<ul><li>inner</ul></ul><p>after", 600,
     "UL y=0 h=60 fi=0 li=0 sb=15 al=0\n"
     "  LI y=0 h=30 fi=40 li=40 sb=15 al=0\n"
     "    P y=0 h=30 fi=40 li=40 sb=15 al=0 [0@15 10+5 w24]\n"
     "  LI y=30 h=30 fi=40 li=40 sb=0 al=0\n"
     "    P y=30 h=15 fi=40 li=40 sb=0 al=0 [0@0 10+5 w24]\n"
     "    UL y=45 h=15 fi=40 li=40 sb=0 al=0\n"
     "      LI y=45 h=15 fi=80 li=80 sb=0 al=0\n"
     "        P y=45 h=15 fi=80 li=80 sb=0 al=0 [0@0 10+5 w40]\n"
     "P y=60 h=29 fi=0 li=0 sb=14 al=0 [0@14 10+5 w40]\n"},
    // A term is indented by half the first list spacing (15 pt = 20 px).
    {"DefinitionList", "<dl><dt>term<dd>def</dl>", 600,
     "DL y=0 h=45 fi=0 li=0 sb=15 al=0\n"
     "  DT y=0 h=30 fi=20 li=20 sb=15 al=0\n"
     "    P y=0 h=30 fi=20 li=20 sb=15 al=0 [0@15 10+5 w32]\n"
     "  DD y=30 h=15 fi=40 li=40 sb=0 al=0\n"
     "    P y=30 h=15 fi=40 li=40 sb=0 al=0 [0@0 10+5 w24]\n"},
    // Tabs stop at 18 + k * 24 (eight blanks of 3 px): "a" ends at 24, the
    // tab goes to 42, "bc" to 54, the tab to 66, "z" to 72: 54 wide. A tab
    // at the line start goes to 42, "q" to 48: 30 wide. Later lines of a
    // PRE have no space above.
    {"PreWithTabs", "<pre>a\tbc\tz\n\tq</pre>", 600,
     "PRE y=0 h=37 fi=0 li=0 sb=15 al=0\n"
     "  P y=0 h=26 fi=0 li=0 sb=15 al=0 [0@15 8+3 w54]\n"
     "  P y=26 h=11 fi=0 li=0 sb=0 al=0 [0@0 8+3 w30]\n"},
    // DIV STYLE: margin-left 30, text-indent 10 on the first line, the
    // margin-top (7) as the space above.
    {"DivStyleMargins",
     "<p>x</p><div style=\"margin-left: 30px; margin-top: 7px; text-indent: 10px\">aaaa bbbb</div>", 600,
     "P y=0 h=30 fi=0 li=0 sb=15 al=0 [0@15 10+5 w8]\n"
     "DIV y=30 h=22 fi=40 li=30 sb=7 al=0\n"
     "  P y=30 h=22 fi=40 li=30 sb=7 al=0 [0@7 10+5 w68]\n"},
    {"DivStyleAlign", "<div style=\"text-align: right\">r</div>", 600,
     "DIV y=0 h=30 fi=0 li=0 sb=15 al=2\n"
     "  P y=0 h=30 fi=0 li=0 sb=15 al=2 [0@15 10+5 w8]\n"},
    {"Center", "<center>mid</center><p>x", 600,
     "CENTER y=0 h=30 fi=0 li=0 sb=15 al=1\n"
     "  P y=0 h=30 fi=0 li=0 sb=15 al=1 [0@15 10+5 w24]\n"
     "P y=30 h=29 fi=0 li=0 sb=14 al=0 [0@14 10+5 w8]\n"},
    // An empty paragraph is one line of its font high plus its space
    // above: 14 + 15 in Normal text; an empty heading 1 (24 pt: ascent 20,
    // descent 6, leading 4; 14 pt = 18 px above) 18 + 30.
    {"EmptyParagraphs", "<p>x</p><p></p><h1></h1><p>y", 600,
     "P y=0 h=30 fi=0 li=0 sb=15 al=0 [0@15 10+5 w8]\n"
     "P y=30 h=29 fi=0 li=0 sb=14 al=0 [0@14 10+5 w0]\n"
     "H1 y=59 h=48 fi=0 li=0 sb=18 al=0\n"
     "  P y=59 h=48 fi=0 li=0 sb=18 al=0 [0@18 20+10 w0]\n"
     "P y=107 h=29 fi=0 li=0 sb=14 al=0 [0@14 10+5 w8]\n"},
    // A wrapped paragraph: room 163 takes four words of 32 with three
    // blanks (140); each BR ends a line of its own.
    {"Wrapped", "<p>aaaa bbbb cccc dddd eeee<br>f<br>", 200,
     "P y=0 h=75 fi=0 li=0 sb=15 al=0 [0@15 10+5 w140] [20@30 10+5 w32] [28@45 10+5 w8] [33@60 10+5 w0]\n"},
    // ALIGN keywords; a table's children have no indents and no space.
    {"AlignKeywords", "<p align=right>r<p align=justify>j<p align=char>c<p align=middle>m<table><tr><td>t</table>",
     600,
     "P y=0 h=30 fi=0 li=0 sb=15 al=2 [0@15 10+5 w8]\n"
     "P y=30 h=29 fi=0 li=0 sb=14 al=3 [0@14 10+5 w8]\n"
     "P y=59 h=29 fi=0 li=0 sb=14 al=2 [0@14 10+5 w8]\n"
     "P y=88 h=29 fi=0 li=0 sb=14 al=0 [0@14 10+5 w8]\n"
     // border 1, spacing 2, padding 1: the row starts 1 + 2 + 1 + 1 below.
     "TABLE y=117 h=25 fi=0 li=0 sb=0 al=0\n"
     "  TBODY y=118 h=21 fi=0 li=0 sb=0 al=0\n"
     "    TR y=122 h=15 fi=0 li=0 sb=0 al=0\n"
     "      TD y=122 h=15 fi=0 li=0 sb=0 al=0\n"
     "        P y=122 h=15 fi=0 li=0 sb=0 al=0 [0@0 10+5 w8]\n"},
    // The page's TOPMARGIN replaces the default; a huge one is clamped.
    {"TopMargin", "<body topmargin=40><p>x", 600, "P y=0 h=55 fi=0 li=0 sb=40 al=0 [0@40 10+5 w8]\n"},
    // Margins a page gives are clamped to 10000 px, never wrapped.
    {"DivStyleClamped",
     "<p>x</p><div style=\"margin-left: 99999999px; margin-top: 99999999px; text-indent: 99999999px\">d</div>", 600,
     "P y=0 h=30 fi=0 li=0 sb=15 al=0 [0@15 10+5 w8]\n"
     "DIV y=30 h=10015 fi=10000 li=10000 sb=10000 al=0\n"
     "  P y=30 h=10015 fi=10000 li=10000 sb=10000 al=0 [0@10000 10+5 w8]\n"},
    {"TopMarginClamped", "<body topmargin=99999999><p>x", 600,
     "P y=0 h=10015 fi=0 li=0 sb=10000 al=0 [0@10000 10+5 w8]\n"},
};

class FormatTreeTest : public FormatTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(FormatTreeTest, VparaTree) {
  const TreeCase& c = GetParam();
  View* v = Layout(c.html, c.width, 400);
  EXPECT_EQ(Dump(v), c.dump);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, FormatTreeTest, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& i) { return std::string(i.param.name); });

// A BLOCKQUOTE opening an LI starts its first line at the LI's first-line
// indent + 24 pt and its other lines at the LI's left indent + 24 pt. With
// list spacing 15 and 30 pt the LI has 20 and 40; the quote 52 and 72. At
// 200 px the first line has room 163 - 52 = 111 (three words, 104); with 72
// it would have had 91 (two words).
TEST_F(FormatTest, BlockquoteFirstInListItem) {
  View* v = MakePage("<ul><li><blockquote>aaaa bbbb cccc dddd</blockquote></ul>", 200, 400);
  StyleSheet* sheet = StyleSheetNew("test.stl", NULL_WIN);
  sheet->listSpacing[0] = 15;
  sheet->listSpacing[1] = 30;
  v->styleSheet = sheet;
  ViewRelayout(v);
  EXPECT_EQ(Dump(v),
            "UL y=0 h=45 fi=0 li=0 sb=15 al=0\n"
            "  LI y=0 h=45 fi=20 li=40 sb=15 al=0\n"
            "    BLOCKQUOTE y=0 h=45 fi=52 li=72 sb=15 al=0\n"
            "      P y=0 h=45 fi=52 li=72 sb=15 al=0 [0@15 10+5 w104] [15@30 10+5 w32]\n");
}

// Colours and flags a cell takes from its table parts.
TEST_F(FormatTest, TableColoursAndNowrap) {
  View* v = Layout(
      "<table bgcolor=red><tr bordercolor=blue bordercolorlight=#00ff00><td nowrap>a<td bgcolor=zzqq>b</table>");
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 2u);
  vpara* td1 = leaves[0]->parent;
  vpara* td2 = leaves[1]->parent;
  vpara* tr = td1->parent;
  vpara* table = tr->parent->parent;
  EXPECT_EQ(table->rare().background, 0xFF0000);
  EXPECT_EQ(tr->rare().background, 0xFF0000);
  EXPECT_EQ(VparaBorders(tr).colour, 0x0000FF);
  EXPECT_EQ(VparaBorders(tr).light, 0x00FF00);
  EXPECT_EQ(VparaBorders(td1).colour, 0x0000FF);
  EXPECT_EQ(VparaBorders(td1).dark, table->rare().borderDark);  // the table's bevel colour
  EXPECT_EQ(VparaBorders(td2).light, 0x00FF00);                  // the row's
  EXPECT_NE(table->rare().borderDark, -1);
  EXPECT_TRUE(td1->flags & kVparaNowrap);
  EXPECT_TRUE(leaves[0]->flags & kVparaNowrap);
  EXPECT_FALSE(td2->flags & kVparaNowrap);
  EXPECT_EQ(td2->rare().background, -1);  // unreadable
  EXPECT_EQ(table->rare().borderColour, -1);
}

// Table parts without border colours of their own read those above them
// and keep no record for them; a part that sets one takes the rest from
// above.
TEST_F(FormatTest, BorderColoursComeFromAbove) {
  View* v = Layout("<table border=1 bordercolordark=#0000ff><tr><td>a<td bordercolorlight=#00ff00>b</table>");
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 2u);
  vpara* td1 = leaves[0]->parent;
  vpara* td2 = leaves[1]->parent;
  vpara* table = td1->parent->parent->parent;
  ASSERT_EQ(table->para->code, TAG_TABLE);
  EXPECT_FALSE(td1->rareFields);
  EXPECT_FALSE(td1->parent->rareFields);
  EXPECT_EQ(VparaBorders(td1).dark, 0x0000FF);
  EXPECT_NE(VparaBorders(td1).light, -1);
  EXPECT_EQ(VparaBorders(td1).colour, -1);
  EXPECT_EQ(VparaBorders(td2).light, 0x00FF00);
  EXPECT_EQ(VparaBorders(td2).dark, 0x0000FF);
  // Once the cell's own colour is gone it reads the table's again.
  ASSERT_TRUE(td2->para->Attrs());
  const int32_t tableLight = VparaBorders(td1).light;
  td2->para->Attrs()[0] = 0;
  ViewRelayout(v);
  leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(VparaBorders(leaves[1]->parent).light, tableLight);
  EXPECT_FALSE(leaves[1]->parent->flags & kVparaOwnBorders);
}

// ---- Whole-view layout ------------------------------------------------------------

TEST_F(FormatTest, ShortPageScrolledComesBackToTop) {
  LayoutHooks hooks;
  hooks.scrollVertical = [](View* view, int32_t y) {
    ++hookLog.scrolls;
    hookLog.scrolledTo = y;
    view->scrollY = y;
  };
  hooks.layoutBegin = [](View*) { ++hookLog.begins; };
  hooks.layoutEnd = [](View*) { ++hookLog.ends; };
  LayoutHooksInstall(hooks);
  View* v = Layout("<p>short");
  EXPECT_EQ(v->layoutHeight, 30);
  v->scrollY = 120;
  ViewRelayout(v);
  EXPECT_EQ(hookLog.scrolls, 1);
  EXPECT_EQ(hookLog.scrolledTo, 0);
  EXPECT_EQ(v->scrollY, 0);
  EXPECT_EQ(hookLog.begins, 2);
  EXPECT_EQ(hookLog.ends, 2);

  // A page taller than half the window stays where it is.
  std::string tall;
  for (int i = 0; i < 10; i++) tall += "<p>line";
  View* t = Layout(tall);
  EXPECT_GT(t->layoutHeight, 200);
  t->scrollY = 120;
  ViewRelayout(t);
  EXPECT_EQ(hookLog.scrolls, 1);
  EXPECT_EQ(t->scrollY, 120);

  // Without the scrolling service the offset itself goes back.
  LayoutHooksInstall(LayoutHooks());
  v->scrollY = 50;
  ViewRelayout(v);
  EXPECT_EQ(v->scrollY, 0);
}

// In print mode pages are window-height bands; a line that would straddle
// a boundary starts at the top of the next page. Lines at 15, 30, ... 75;
// the sixth (90..105) moves to 100, the seventh follows at 115.
TEST_F(FormatTest, PrintModeMovesLineToNextPage) {
  View* v = MakePage("<p>a<br>b<br>c<br>d<br>e<br>f<br>g", 600, 100);
  v->layoutFlags |= kLayoutPrintMode;
  ViewRelayout(v);
  EXPECT_EQ(Dump(v),
            "P y=0 h=130 fi=0 li=0 sb=15 al=0 [0@15 10+5 w8] [5@30 10+5 w8] [10@45 10+5 w8] [15@60 10+5 w8] "
            "[20@75 10+5 w8] [25@100 10+5 w8] [30@115 10+5 w8]\n");
  // The same page on screen has no gap.
  View* s = Layout("<p>a<br>b<br>c<br>d<br>e<br>f<br>g", 600, 100);
  EXPECT_EQ(Leaves(s)[0]->lineY[5], 90);
  EXPECT_EQ(Leaves(s)[0]->height, 120);
}

// An empty paragraph that would straddle a page boundary moves down whole.
TEST_F(FormatTest, PrintModeMovesEmptyParagraph) {
  View* v = MakePage("<p>a<br>b<br>c<br>d</p><p></p><p>z", 100, 100);
  v->layoutFlags |= kLayoutPrintMode;
  ViewRelayout(v);
  // The first paragraph ends at 75; the empty one (14 + 15) would span
  // 75..104 and starts at 100 instead.
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_EQ(leaves[0]->height, 75);
  EXPECT_EQ(leaves[1]->y, 100);
  EXPECT_EQ(leaves[1]->height, 29);
  // What follows starts below it, and the page is that much taller.
  EXPECT_EQ(leaves[2]->y, 129);
  EXPECT_EQ(v->documentHeight, 129 + 29);
}

// Nested FORMs: the inner form's fields sit in the wrong place. Reported
// once per page load, however often the page is laid out.
TEST_F(FormatTest, FieldsInWierdPlaceReportedOncePerLoad) {
  xvt_test_push_answer(1);
  View* v = Layout("<form><p>a<form><p>x</form></form>");
  ViewRelayout(v);
  ViewRelayout(v);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: fields in wierd place?");
  // Layout carried on: both paragraphs are there.
  EXPECT_EQ(Leaves(v).size(), 2u);
  // A new load reports again.
  ViewLayoutErrorsReset(v);
  xvt_test_push_answer(1);
  ViewRelayout(v);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
}

TEST_F(FormatTest, RelayoutReusesVparasAndCutsTheRest) {
  View* v = Layout("<p>one<p>two<ul><li>three</ul><p>four");
  const int before = CountVparas(v->vparaRoot);
  vpara* first = v->vparaRoot;
  // Drop the last two top-level paragraphs from the document.
  Para* p = v->doc->root;
  ASSERT_NE(p, nullptr);
  Para* second = p->next;
  Para* rest = second->next;
  second->next = nullptr;
  ViewRelayout(v);
  EXPECT_EQ(v->vparaRoot, first);
  EXPECT_EQ(CountVparas(v->vparaRoot), 2);
  EXPECT_LT(CountVparas(v->vparaRoot), before);
  second->next = rest;
  ViewRelayout(v);
  EXPECT_EQ(CountVparas(v->vparaRoot), before);
  EXPECT_EQ(v->documentHeight, 30 + 29 + 15 + 29);
}

int Depth(vpara* vp) {
  int depth = 0;
  while (vp && vp->firstChild) {
    vp = vp->firstChild;
    ++depth;
  }
  return depth;
}

TEST_F(FormatTest, DeepTreeLaidOutAndFreed) {
  std::string html;
  for (int i = 0; i < 390; i++) html += "<blockquote>";
  html += "deep";
  View* v = Layout(html, 600, 400);
  EXPECT_EQ(Depth(v->vparaRoot), 390);
  EXPECT_EQ(v->fontDepth, 0);
  ViewFreeLayout(v);
  EXPECT_EQ(v->vparaRoot, nullptr);
  // A second layout after the free builds afresh.
  ViewRelayout(v);
  EXPECT_EQ(Depth(v->vparaRoot), 390);
}

// A tree deeper than the parser makes (built by hand here) is laid out to
// a bounded depth; what lies below is not descended into.
TEST_F(FormatTest, OverDeepTreeBounded) {
  View* v = MakePage("<p>top");
  Para* parent = v->doc->root;
  for (int i = 0; i < 3000; i++) {
    Para* div = ParaNew(TAG_DIV, parent);
    if (parent == v->doc->root) {
      parent->next = div;
      div->parent = nullptr;
    } else {
      parent->child = div;
    }
    parent = div;
  }
  ViewRelayout(v);
  const int depth = Depth(v->vparaRoot->next);
  EXPECT_GT(depth, 390);
  EXPECT_LT(depth, 500);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  ViewFreeLayout(v);
}

TEST_F(FormatTest, LoadingFlagAndStacksRestored) {
  View* v = MakePage("<p><b>bold <i>open");
  v->doc->flags &= ~kDocLoading;
  ViewRelayout(v);
  EXPECT_FALSE(v->doc->flags & kDocLoading);
  v->doc->flags |= kDocLoading;
  ViewRelayout(v);
  EXPECT_TRUE(v->doc->flags & kDocLoading);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  EXPECT_TRUE(v->linksStale);
}

TEST_F(FormatTest, DocRelayoutViewsLaysOutEveryLiveView) {
  View* a = MakePage("<p>x");
  View* b = ViewNew(a->doc);
  b->topState = nullptr;
  b->drawWindow = b->screenWindow = a->drawWindow;
  b->windowWidth = 600;
  b->windowHeight = 400;
  View* dead = ViewNew(a->doc);  // no window: not live
  DocRelayoutViews(a->doc);
  EXPECT_NE(a->vparaRoot, nullptr);
  EXPECT_NE(b->vparaRoot, nullptr);
  EXPECT_EQ(dead->vparaRoot, nullptr);
  EXPECT_EQ(b->documentHeight, 30);
  b->screenWindow = NULL_WIN;
  ViewFree(b);
  ViewFree(dead);
}

TEST_F(FormatTest, CheckDrawWindowFollowsTheScrollingFlag) {
  View* v = MakePage("<p>x", 300, 200);
  XvtWindow plain = xvtk_pmap_create(NULL_WIN, 1, 250, 150, 0);
  v->plainPane = plain;
  v->windowFlags &= ~kViewWinScrolling;
  ViewCheckDrawWindow(v);
  EXPECT_EQ(v->drawWindow, plain);
  EXPECT_EQ(v->screenWindow, plain);
  EXPECT_EQ(v->windowWidth, 250);
  EXPECT_EQ(v->windowHeight, 150);
  v->windowFlags |= kViewWinScrolling;
  ViewCheckDrawWindow(v);
  EXPECT_EQ(v->drawWindow, v->scrolledPane);
  EXPECT_EQ(v->windowWidth, 300);
  EXPECT_EQ(v->windowHeight, 200);
  xvt_vobj_destroy(plain);

  // No pane windows at all: nothing is made.
  View* bare = ViewNew(nullptr);
  ViewCheckDrawWindow(bare);
  EXPECT_EQ(bare->drawWindow, NULL_WIN);
  ViewFree(bare);
}

// CLEAR on a paragraph adds to its space above the drop below the float.
TEST_F(FormatTest, ClearMovesParagraphBelowFloat) {
  View* v = Layout("<p><img align=left width=50 height=100>beside<p clear=left>below<p>next");
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 3u);
  InlineObject* f = v->leftFloats;
  ASSERT_NE(f, nullptr);
  const int32_t floatBottom = f->y + f->height;
  vpara* below = leaves[1];
  EXPECT_GE(below->y + below->lineY[0], floatBottom);
  EXPECT_GT(below->spaceBefore, 14);
  // Without CLEAR the paragraph keeps its normal space.
  EXPECT_EQ(leaves[2]->spaceBefore, 14);
  EXPECT_EQ(leaves[2]->y, below->y + below->height);
}

// Objects of a FORM vpara follow a paragraph node that replaced another.
TEST_F(FormatTest, FormObjectsReparent) {
  Para a{}, b{}, c{};
  vpara form;
  InlineObject objects[3];
  objects[0].para = &a;
  objects[1].para = &b;
  objects[2].para = &a;
  form.objects = objects;
  form.objectCount = 3;
  FormObjectsReparent(&form, &a, &c);
  EXPECT_EQ(objects[0].para, &c);
  EXPECT_EQ(objects[1].para, &b);
  EXPECT_EQ(objects[2].para, &c);
  form.objects = nullptr;
  form.objectCount = 0;
  FormObjectsReparent(nullptr, &a, &c);
}

// ---- The quick re-wrap after typing -------------------------------------------------

struct LineSnap {
  std::vector<long> starts;
  std::vector<int32_t> ys;
  std::vector<int> ascents, descents, widths, gaps;
  int32_t height = 0;
  bool operator==(const LineSnap&) const = default;
};

LineSnap Snap(const vpara* vp) {
  LineSnap s;
  for (int k = 0; k < vp->lineCount; k++) {
    s.starts.push_back(vp->lineStart[k] - vp->para->text);
    s.ys.push_back(vp->lineY[k]);
    s.ascents.push_back(vp->lineAscent[k]);
    s.descents.push_back(vp->lineDescent[k]);
    s.widths.push_back(vp->lineWidth[k]);
    s.gaps.push_back(vp->lineGaps[k]);
  }
  s.height = vp->height;
  return s;
}

class QuickRewrapTest : public FormatTest {
 protected:
  // A two-line paragraph at 200 px: "aaaa bbbb cccc dddd " and
  // "eeee ffff gggg hhhh", with room in its buffer to type into.
  void SetUp() override {
    FormatTest::SetUp();
    v = MakePage("<p>aaaa bbbb cccc dddd eeee ffff gggg hhhh</p><p>next", 200, 400);
    para = v->doc->root;
    ASSERT_TRUE(para && para->text);
    char* roomy = static_cast<char*>(myalloc(para->length + 64u));
    std::memcpy(roomy, para->text, para->length + 1u);
    myfree(para->text);
    para->text = roomy;
    para->capacity = static_cast<uint16_t>(para->length + 63);
    ViewRelayout(v);
    vp = v->vparaRoot;
    ASSERT_EQ(vp->lineCount, 2);
    ASSERT_EQ(vp->lineStart[1] - para->text, 20);
    v->doc->flags |= kDocSingleParagraphEdit;
  }
  void Type(int at, const char* s) {
    const size_t n = std::strlen(s);
    std::memmove(para->text + at + n, para->text + at, para->length - at + 1u);
    std::memcpy(para->text + at, s, n);
    para->length = static_cast<uint16_t>(para->length + n);
  }
  View* v = nullptr;
  Para* para = nullptr;
  vpara* vp = nullptr;
};

// "bbxbb": the first line is 148 wide and still ends after "dddd ".
TEST_F(QuickRewrapTest, LetterMidWordKeepsOtherLines) {
  const LineSnap before = Snap(vp);
  Type(7, "x");
  v->viewFlags &= ~kViewFlagSingleLine;
  ASSERT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 8), 1);
  EXPECT_TRUE(v->viewFlags & kViewFlagSingleLine);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  const LineSnap quick = Snap(vp);
  EXPECT_EQ(quick.starts, (std::vector<long>{0, 21}));
  EXPECT_EQ(quick.widths[0], 148);
  // The second line is untouched but for its start.
  EXPECT_EQ(quick.ys, before.ys);
  EXPECT_EQ(quick.widths[1], before.widths[1]);
  EXPECT_EQ(quick.height, before.height);
  // The same as a full layout.
  ViewRelayout(v);
  EXPECT_EQ(Snap(v->vparaRoot), quick);
}

// A blank typed into the first word of the second line lets "ee" join the
// first line (140 + 4 + 16 = 160 of 163): only a full layout finds that.
TEST_F(QuickRewrapTest, BlankInFirstWordFallsBack) {
  Type(22, " ");
  EXPECT_EQ(ViewTryQuickRewrap(v, vp, para, 22, 23), 0);
  EXPECT_FALSE(v->viewFlags & kViewFlagSingleLine);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  ViewRelayout(v);
  EXPECT_EQ(Snap(v->vparaRoot).starts, (std::vector<long>{0, 23}));
  EXPECT_EQ(Snap(v->vparaRoot).widths[0], 160);
}

// Three letters in "bbbb" make the first line 164 wide: "dddd" moves down,
// the line ends elsewhere, so the caller must lay the paragraph out.
TEST_F(QuickRewrapTest, LineEndingElsewhereFallsBack) {
  Type(7, "xxx");
  EXPECT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 10), 0);
  ViewRelayout(v);
  EXPECT_EQ(Snap(v->vparaRoot).starts, (std::vector<long>{0, 18, 38}));
}

// A letter in the last line; the next paragraph is not touched.
TEST_F(QuickRewrapTest, LetterInLastLine) {
  vpara* next = vp->next;
  const int32_t nextY = next->y;
  Type(30, "y");
  ASSERT_EQ(ViewTryQuickRewrap(v, vp, para, 30, 31), 1);
  const LineSnap quick = Snap(vp);
  EXPECT_EQ(next->y, nextY);
  ViewRelayout(v);
  EXPECT_EQ(Snap(v->vparaRoot), quick);
}

// In a list item the styles of the item and its list are set up first: the
// same words at 240 px with the item's 40 px indent break as above.
TEST_F(FormatTest, QuickRewrapInsideListItem) {
  View* v = MakePage("<ul><li>aaaa bbbb cccc dddd eeee ffff</ul>", 240, 400);
  ViewRelayout(v);
  vpara* vp = Leaves(v)[0];
  Para* para = vp->para;
  ASSERT_EQ(vp->lineCount, 2);
  ASSERT_EQ(vp->lineStart[1] - para->text, 20);
  ASSERT_GE(para->capacity, para->length);
  char* roomy = static_cast<char*>(myalloc(para->length + 8u));
  std::memcpy(roomy, para->text, para->length + 1u);
  myfree(para->text);
  para->text = roomy;
  para->capacity = static_cast<uint16_t>(para->length + 7);
  ViewRelayout(v);
  vp = Leaves(v)[0];
  std::memmove(para->text + 8, para->text + 7, para->length - 7 + 1u);
  para->text[7] = 'x';
  ++para->length;
  v->doc->flags |= kDocSingleParagraphEdit;
  ASSERT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 8), 1);
  const LineSnap quick = Snap(vp);
  EXPECT_EQ(quick.starts, (std::vector<long>{0, 21}));
  EXPECT_EQ(v->fontDepth, 0);
  ViewRelayout(v);
  EXPECT_EQ(Snap(Leaves(v)[0]), quick);
}

TEST_F(QuickRewrapTest, RefusedOutsideSingleParagraphEditsAndInPrint) {
  Type(7, "x");
  v->doc->flags &= ~kDocSingleParagraphEdit;
  EXPECT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 8), 0);
  v->doc->flags |= kDocSingleParagraphEdit;
  v->layoutFlags |= kLayoutPrintMode;
  EXPECT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 8), 0);
  v->layoutFlags &= ~kLayoutPrintMode;
  // Offsets outside the text.
  EXPECT_EQ(ViewTryQuickRewrap(v, vp, para, 7, 5000), 0);
  EXPECT_EQ(v->fontDepth, 0);
}

// ---- The line-state oracle -------------------------------------------------------------

struct StackState {
  int fontDepth = 0, styleDepth = 0;
  std::vector<int32_t> bits, colours;
  std::vector<int16_t> html, points, subSup;
  long size = 0;
  uint32_t style = 0;
  int32_t centre = 0;
  int16_t nobr = 0;
  int blank = 0;
  bool operator==(const StackState&) const = default;
};

StackState StateAt(View* v, vpara* vp, int line) {
  const ParagraphStyle& n = BuiltinStyleSheet()->paraStyles[kParaNormal];
  ViewPushFont(v, n.font);
  ViewPushStyle(v, xvt_dwin_get_font_style(v->drawWindow), n.colour, 0, 1);
  ViewSetupParaStyleChain(v, vp);
  v->centreDepth = 0;
  v->nobrDepth = 0;
  ViewSetLineState(v, vp, line);
  StackState s;
  s.fontDepth = v->fontDepth;
  s.styleDepth = v->styleDepth;
  for (int d = 0; d < v->styleDepth; d++) {
    s.bits.push_back(v->styleBitsStack[d]);
    s.colours.push_back(v->colourStack[d]);
    s.html.push_back(v->htmlSizeStack[d]);
    s.points.push_back(v->pointSizeStack[d]);
    s.subSup.push_back(v->subSupBaseStack[d]);
  }
  s.size = xvt_dwin_get_font_size(v->drawWindow);
  s.style = xvt_dwin_get_font_style(v->drawWindow);
  s.centre = v->centreDepth;
  s.nobr = v->nobrDepth;
  s.blank = xvt_dwin_get_text_width(v->drawWindow, " ", 1);
  ViewRestoreNesting(v, 0, 0, false);
  return s;
}

// For any line of laid-out pages, the state the cache gives equals the one
// replayed from the paragraph start.
TEST_F(FormatTest, LineStateCacheEqualsReplay) {
  const char* pages[] = {
      "<p>aaaa <b>bbbb <i>cccc</i> dddd</b> <font size=+2>eeee ffff <font size=1>gg</font> hh</font> "
      "<a href=x>iiii jjjj</a> <sub>kkkk <sup>llll</sup> mm</sub> nnnn <tt>oooo pppp</tt> "
      "<span style=\"font-size: 20pt\">qqqq rrrr</span> <big>ssss <small>tttt</small></big> "
      "<nobr>uuuu vvvv</nobr> <u>wwww <s>xxxx</s></u>",
      "<ul><li><b>one two three <i>four five</i> six</b><li><font color=red>seven eight nine ten</font></ul>"
      "<h2>head <i>line with words</i></h2><blockquote><em>quoted words here</em> more</blockquote>",
      "<pre><b>bold\nline</b> two\n<i>three</i></pre>",
  };
  int lines = 0;
  for (const char* html : pages) {
    View* v = Layout(html, 120, 400);
    for (vpara* vp : Leaves(v)) {
      for (int k = 0; k < vp->lineCount + 1; k++) {
        ViewLineStateCacheEnabled = false;
        const StackState replay = StateAt(v, vp, k);
        ViewLineStateCacheEnabled = true;
        ViewLineStateForgetAll();
        const StackState filled = StateAt(v, vp, k);
        const StackState cached = StateAt(v, vp, k);
        EXPECT_EQ(filled, replay) << html << " line " << k;
        EXPECT_EQ(cached, replay) << html << " line " << k;
        ++lines;
      }
    }
    EXPECT_EQ(v->fontDepth, 0);
  }
  EXPECT_GT(lines, 20);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

}  // namespace

// A paragraph freed while its table cell stays takes its floats out of the
// cell's lists (they would point into the freed object array).
TEST_F(FormatTest, FreeingACellParagraphUnlinksItsFloatsFromTheCell) {
  View* v = Layout("<table><tr><td><p><img align=left width=30 height=30>text</p><p>more</p></td></tr></table>", 400,
                   300);
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_GE(leaves.size(), 2u);
  vpara* leaf = leaves[0];
  vpara* cell = leaf->parent;
  while (cell && cell->para->code != TAG_TD) cell = cell->parent;
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->rare().leftFloats, nullptr);
  ASSERT_EQ(leaf->parent->firstChild, leaf);
  leaf->parent->firstChild = leaf->next;
  leaf->next = nullptr;
  VparaFreeList(v, leaf);
  EXPECT_EQ(cell->rare().leftFloats, nullptr);
  v->leftFloats = v->rightFloats = nullptr;
}
