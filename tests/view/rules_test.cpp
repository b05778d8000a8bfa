// Rules, list markers and marquees, read back from the pixels of an
// off-screen pane. The test font makes every figure hand-computable: at
// 12 pt a byte is 8 px wide, its glyph a box 7 px wide from baseline - 10 up
// to the baseline; the font's descent is 3.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/colour.h"
#include "layout_test_util.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/lists.h"
#include "view/walk.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

bool IsListPara(const Para* p) { return p->code == TAG_UL || p->code == TAG_OL; }

class RulesTest : public LayoutTest {
 protected:
  void TearDown() override {
    // Hand-built vparas are the test's own; trees the layout built are freed with their view.
    for (View* v : views)
      for (const auto& o : owned)
        if (v->vparaRoot == o.get()) v->vparaRoot = nullptr;
    LayoutTest::TearDown();
  }

  // A white page with black text whose pane is w x h pixels; the page
  // margin is 18, so the column runs from 18 to w - 19.
  View* Page(const std::string& html, int w = 640, int h = 400) {
    View* v = MakePage(html, w, h);
    v->doc->bgColor = 0xFFFFFF;
    v->doc->textColor = 0x000000;
    v->doc->leftMargin = -1;
    v->pageMargin = 18;
    xvt_dwin_clear(v->drawWindow, XVT_COLOR_WHITE);
    return v;
  }

  vpara* NewVpara(Para* p, vpara* parent) {
    owned.push_back(std::make_unique<vpara>());
    vpara* vp = owned.back().get();
    vp->para = p;
    vp->parent = parent;
    return vp;
  }

  // One line at the vpara's y: ascent 10, descent 5, the column's band.
  void OneLine(View* v, vpara* vp) {
    vp->ResizeLines(1);
    vp->lineStart[0] = vp->para ? vp->para->text : nullptr;
    vp->lineY[0] = 0;
    vp->lineAscent[0] = 10;
    vp->lineDescent[0] = 5;
    vp->lineWidth[0] = 0;
    vp->lineGaps[0] = 1;
    vp->lineLeft[0] = 18;
    vp->lineRight[0] = static_cast<int16_t>(v->windowWidth - 19);
    vp->lineFlags[0] = 0;
    vp->lineCount = 1;
    vp->height = 15;
  }

  // A vpara tree mirroring the paragraph tree from `first`: every leaf one
  // line of 15 px stacked from y; each list indents its items by 40 px.
  vpara* Mirror(View* v, Para* first, vpara* parent, int32_t* y, int indent) {
    vpara* head = nullptr;
    vpara* prev = nullptr;
    for (Para* p = first; p; p = p->next) {
      vpara* vp = NewVpara(p, parent);
      (prev ? prev->next : head) = vp;
      prev = vp;
      vp->y = *y;
      vp->firstIndent = vp->leftIndent = static_cast<int16_t>(indent);
      if (p->child) {
        vp->firstChild = Mirror(v, p->child, vp, y, IsListPara(p) ? indent + 40 : indent);
        vp->height = *y - vp->y;
      } else {
        OneLine(v, vp);
        *y += 15;
      }
    }
    return head;
  }

  vpara* MirrorPage(View* v) {
    int32_t y = 0;
    v->vparaRoot = Mirror(v, v->doc->root, nullptr, &y, 0);
    return v->vparaRoot;
  }

  static std::vector<vpara*> LeavesOf(vpara* root) {
    std::vector<vpara*> out;
    Collect(root, out);
    return out;
  }

  // Draws the marker of a leaf as the line drawer does for its line 0.
  static void DrawMarker(View* v, vpara* leaf) {
    ViewDrawListMarker(v, leaf, leaf->firstIndent + leaf->lineLeft[0], v->scrollY, leaf->lineLeft[0]);
  }

  static uint32_t Px(View* v, int x, int y) { return xvt_test_pixel(v->drawWindow, x, y); }

  // How many pixels of row y in [x0, x1) have the colour.
  static int CountRow(View* v, int y, int x0, int x1, uint32_t colour) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += Px(v, x, y) == colour;
    return n;
  }

  std::vector<std::unique_ptr<vpara>> owned;
};

// The first paragraph (in document order) holding an item of `code`, and the item.
bool FindItem(Para* p, int code, Para** para, const char** item) {
  for (; p; p = p->next) {
    if (p->text) {
      for (const char* s = p->text; *s; s += html_item_len(s)) {
        if (static_cast<unsigned char>(*s) == kTagByte && html_item_code(s) == code) {
          *para = p;
          *item = s;
          return true;
        }
      }
    }
    if (p->child && FindItem(p->child, code, para, item)) return true;
  }
  return false;
}

// ---- Rules -------------------------------------------------------------------

struct RuleCase {
  const char* name;
  const char* html;
  int windowWidth;   // column = windowWidth - 37
  int rows;          // drawn height
  int left, right;   // drawn columns [left, right)
  uint32_t topColour;
  uint32_t bottomColour;  // of the last row
};
// Test names and messages show the case by its name, not its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RuleCases : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleCases, DrawsTheRuleTheAttributesAskFor) {
  const RuleCase& c = GetParam();
  View* v = Page(std::string("<P>") + c.html, c.windowWidth, 460);
  Para* p = nullptr;
  const char* item = nullptr;
  ASSERT_TRUE(FindItem(v->doc->root, TAG_HR, &p, &item));
  vpara* vp = NewVpara(p, nullptr);
  OneLine(v, vp);
  const int top = 20;
  ViewDrawRule(v, top, item, vp);
  const int width = c.right - c.left;
  EXPECT_EQ(CountRow(v, top, c.left, c.right, c.topColour), width) << "top row";
  EXPECT_EQ(CountRow(v, top + c.rows - 1, c.left, c.right, c.bottomColour), width) << "last row";
  // Nothing outside the rectangle.
  EXPECT_EQ(CountRow(v, top - 1, 0, c.windowWidth, kWhite), c.windowWidth) << "above";
  EXPECT_EQ(CountRow(v, top + c.rows, 0, c.windowWidth, kWhite), c.windowWidth) << "below";
  if (c.left > 0) {
    EXPECT_EQ(Px(v, c.left - 1, top), kWhite);
  }
  if (c.right < c.windowWidth) {
    EXPECT_EQ(Px(v, c.right, top), kWhite);
  }
}

// Column 600 (window 637): available 594, the rule starts 3 px in, at 21.
// A WIDTH without "%" is in points: 75 pt at 96 dpi are 100 px.
const RuleCase kRuleCases[] = {
    {"Plain", "<HR>", 637, 2, 21, 615, 0x666666, 0xCCCCCC},
    {"SizeZeroIsOne", "<HR SIZE=0>", 637, 1, 21, 615, 0x808080, 0x808080},
    {"SizeOneIsGrey", "<HR SIZE=1>", 637, 1, 21, 615, 0x808080, 0x808080},
    {"SizeOverLimitIs400", "<HR SIZE=1000>", 637, 400, 21, 615, 0x666666, 0xCCCCCC},
    {"SizeNotADigitKeeps2", "<HR SIZE=x>", 637, 2, 21, 615, 0x666666, 0xCCCCCC},
    // Column 506: available 500, half of it centred at 125.
    {"WidthPercent", "<HR WIDTH=50%>", 543, 2, 146, 396, 0x666666, 0xCCCCCC},
    // 72 points at 96 dpi are 96 px, centred: offset (594 - 96) / 2 = 249.
    {"WidthPoints", "<HR WIDTH=72>", 637, 2, 270, 366, 0x666666, 0xCCCCCC},
    {"WidthZeroIsOne", "<HR WIDTH=0>", 637, 2, 317, 318, 0x666666, 0xCCCCCC},
    {"AlignRightAnyCase", "<HR ALIGN=RiGhT WIDTH=75>", 637, 2, 515, 615, 0x666666, 0xCCCCCC},
    {"AlignLeft", "<HR ALIGN=left WIDTH=75>", 637, 2, 21, 121, 0x666666, 0xCCCCCC},
    {"AlignOtherCentres", "<HR ALIGN=middle WIDTH=75>", 637, 2, 268, 368, 0x666666, 0xCCCCCC},
    {"NoshadeInTextColour", "<HR NOSHADE>", 637, 2, 21, 615, 0x000000, 0x000000},
    {"ColourTopAndLeft", "<HR COLOR=#0000FF SIZE=3>", 637, 3, 21, 615, 0x0000FF, 0xCCCCCC},
    {"ColourNoshade", "<HR COLOR=red NOSHADE SIZE=4>", 637, 4, 21, 615, 0xFF0000, 0xFF0000},
    {"SizeDigitsPastAnyNumber", "<HR SIZE=99999999999999999999999>", 637, 400, 21, 615, 0x666666, 0xCCCCCC},
    {"WidthNotADigitKeepsColumn", "<HR WIDTH=-50>", 637, 2, 21, 615, 0x666666, 0xCCCCCC},
    // A column narrower than the rule's margins still gets one pixel.
    {"NarrowColumn", "<HR>", 40, 2, 21, 22, 0x666666, 0xCCCCCC},
    // A width far past any window is clamped and cut at the window's edge.
    {"HugeWidthClamped", "<HR WIDTH=99999999999999% ALIGN=left>", 637, 2, 21, 637, 0x666666, 0xCCCCCC},
};

INSTANTIATE_TEST_SUITE_P(Rules, RuleCases, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return i.param.name; });

TEST_F(RulesTest, ShadedRuleBevelsItsEdges) {
  View* v = Page("<P><HR SIZE=5 WIDTH=15 ALIGN=left>", 637, 100);
  Para* p = nullptr;
  const char* item = nullptr;
  ASSERT_TRUE(FindItem(v->doc->root, TAG_HR, &p, &item));
  vpara* vp = NewVpara(p, nullptr);
  ViewDrawRule(v, 10, item, vp);
  // Rectangle [21, 41) x [10, 15): dark top and left, light bottom and right,
  // the inside untouched.
  EXPECT_EQ(Px(v, 21, 10), 0x666666u);
  EXPECT_EQ(Px(v, 40, 10), 0x666666u);
  EXPECT_EQ(Px(v, 21, 13), 0x666666u);
  EXPECT_EQ(Px(v, 21, 14), 0xCCCCCCu);
  EXPECT_EQ(Px(v, 40, 11), 0xCCCCCCu);
  EXPECT_EQ(Px(v, 40, 14), 0xCCCCCCu);
  EXPECT_EQ(Px(v, 30, 12), kWhite);
  EXPECT_EQ(Px(v, 41, 12), kWhite);
}

TEST_F(RulesTest, RuleKeepsTheDrawingTools) {
  View* v = Page("<P><HR NOSHADE COLOR=red>");
  Para* p = nullptr;
  const char* item = nullptr;
  ASSERT_TRUE(FindItem(v->doc->root, TAG_HR, &p, &item));
  XvtDrawTools before;
  xvt_dwin_get_draw_ctools(v->drawWindow, &before);
  ViewDrawRule(v, 10, item, NewVpara(p, nullptr));
  XvtDrawTools after;
  xvt_dwin_get_draw_ctools(v->drawWindow, &after);
  EXPECT_EQ(after.pen.color, before.pen.color);
  EXPECT_EQ(after.brush.color, before.brush.color);
  EXPECT_EQ(after.brush.pattern, before.brush.pattern);
}

TEST_F(RulesTest, RuleIndentsByItsParentAndFollowsScroll) {
  View* v = Page("<P><HR WIDTH=75 ALIGN=left>", 637, 100);
  Para* p = nullptr;
  const char* item = nullptr;
  ASSERT_TRUE(FindItem(v->doc->root, TAG_HR, &p, &item));
  vpara* parent = NewVpara(nullptr, nullptr);
  parent->leftIndent = 40;
  vpara* vp = NewVpara(p, parent);
  v->scrollX = 10;
  ViewDrawRule(v, 10, item, vp);
  // left 18 + indent 40 - scrollX 10 + 3 = 51.
  EXPECT_EQ(CountRow(v, 10, 51, 151, 0x666666), 100);
  EXPECT_EQ(Px(v, 50, 10), kWhite);
  EXPECT_EQ(Px(v, 151, 10), kWhite);
}

struct BevelCase {
  const char* name;
  int32_t page;
  int32_t parent;  // -1 none
  bool print;
  bool picture;
  int32_t light, dark;
};
// Test names and messages show the case by its name, not its bytes.
void PrintTo(const BevelCase& c, std::ostream* os) { *os << c.name; }

class BevelCases : public RulesTest, public ::testing::WithParamInterface<BevelCase> {};

TEST_P(BevelCases, PicksColoursForTheBackground) {
  const BevelCase& c = GetParam();
  View* v = Page("<P>x");
  v->doc->bgColor = c.page;
  if (c.print) v->layoutFlags |= kLayoutPrintMode;
  int dummy = 0;
  if (c.picture) v->doc->background = reinterpret_cast<ImageEntry*>(&dummy);
  vpara* parent = NewVpara(nullptr, nullptr);
  parent->rareMut().background = c.parent;
  vpara* vp = NewVpara(v->doc->root, parent);
  int32_t light = 0, dark = 0;
  RuleBevelColours(v, vp, &light, &dark);
  v->doc->background = nullptr;
  EXPECT_EQ(light, c.light);
  EXPECT_EQ(dark, c.dark);
}

const BevelCase kBevelCases[] = {
    {"White", 0xFFFFFF, -1, false, false, 0xCCCCCC, 0x666666},
    {"NearWhite", 0xFEFEFE, -1, false, false, 0xCCCCCC, 0x666666},
    {"Black", 0x000000, -1, false, false, 0x0BFFFFFF, 0x999999},
    {"MidGrey", 0x999999, -1, false, false, 0x0BFFFFFF, 0x666666},
    {"ParentBackgroundWins", 0xFFFFFF, 0x000000, false, false, 0x0BFFFFFF, 0x999999},
    {"Printing", 0x000000, -1, true, false, 0xCCCCCC, 0x07000000},
    {"Picture", 0xFFFFFF, -1, false, true, 0x0BFFFFFF, 0x07000000},
};

INSTANTIATE_TEST_SUITE_P(Rules, BevelCases, ::testing::ValuesIn(kBevelCases),
                         [](const ::testing::TestParamInfo<BevelCase>& i) { return i.param.name; });

TEST_F(RulesTest, CornerLineDrawsBothLegsOnce) {
  View* v = Page("<P>x", 100, 100);
  XvtCPen pen;
  pen.color = 0xFF0000;
  xvt_dwin_set_cpen(v->drawWindow, &pen);
  DrawCornerLine(v->drawWindow, 10, 10, 20, 30);
  EXPECT_EQ(CountRow(v, 10, 0, 100, kRed), 11);  // 10..20, the corner included
  EXPECT_EQ(Px(v, 20, 29), kRed);
  EXPECT_EQ(Px(v, 20, 30), kWhite);  // the end point is left out
  EXPECT_EQ(Px(v, 9, 10), kWhite);
}

// ---- List levels and markers -------------------------------------------------

TEST_F(RulesTest, ListLevelsCountEnclosingListsUpToATable) {
  View* v = Page(
      "<UL><LI>a<UL><LI>b<OL><LI>c<UL><LI>d<UL><LI>e</UL></UL></OL></UL></UL>"
      "<UL><LI><TABLE><TR><TD>t</TD></TR></TABLE></UL><P>plain");
  std::vector<int> levels;
  // Leaves in document order, by a walk of the paragraph tree.
  std::vector<Para*> leaves;
  struct Walk {
    static void Go(Para* p, std::vector<Para*>& out) {
      for (; p; p = p->next) {
        if (p->child) Go(p->child, out);
        else out.push_back(p);
      }
    }
  };
  Walk::Go(v->doc->root, leaves);
  for (Para* p : leaves) levels.push_back(ListBulletLevel(p));
  // a..e nest 1 to 5 lists deep: levels wrap after four; the cell inside a
  // table has none, nor has a paragraph outside lists.
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3, 0, -1, -1}));
  for (Para* p : leaves) EXPECT_EQ(ListNumberLevel(p), ListBulletLevel(p));
  // A list counts from its parent: the first UL is outside any list.
  EXPECT_EQ(ListBulletLevel(v->doc->root), -1);
  EXPECT_EQ(ListBulletLevel(v->doc->root->child->child->next), 0);  // the UL inside the first item
}

// Bullet boxes: a = 10, side 10 - 3 - 2 = 5, right edge at the item's
// indent + 18 - 7, bottom one pixel above the baseline (y + 10).
struct BulletCase {
  const char* name;
  const char* html;
  int leaf;      // which leaf's marker
  bool filled;   // centre painted
  bool corner;   // box corner painted (a rectangle, not an oval)
};
// Test names and messages show the case by its name, not its bytes.
void PrintTo(const BulletCase& c, std::ostream* os) { *os << c.name; }

class BulletCases : public RulesTest, public ::testing::WithParamInterface<BulletCase> {};

TEST_P(BulletCases, DrawsTheKindOfItsLevelAndType) {
  const BulletCase& c = GetParam();
  View* v = Page(c.html);
  vpara* leaf = LeavesOf(MirrorPage(v))[static_cast<size_t>(c.leaf)];
  DrawMarker(v, leaf);
  const int right = leaf->firstIndent + 18 - 7;
  const int bottom = leaf->y + 10 - 1;
  const int left = right - 5, top = bottom - 5;
  EXPECT_EQ(Px(v, left + 2, top + 2) == kBlack, c.filled) << "centre";
  EXPECT_EQ(Px(v, left, top) == kBlack, c.corner) << "corner";
  EXPECT_EQ(Px(v, left + 2, top), kBlack) << "edge";
  EXPECT_EQ(Px(v, right, top + 2), kWhite) << "right of the box";
  EXPECT_EQ(Px(v, left + 2, bottom), kWhite) << "below the box";
}

const BulletCase kBulletCases[] = {
    {"FirstLevelDisk", "<UL><LI>a</UL>", 0, true, false},
    {"SecondLevelCircle", "<UL><LI>a<UL><LI>b</UL></UL>", 1, false, false},
    {"ThirdLevelSquare", "<UL><LI>a<UL><LI>b<UL><LI>c</UL></UL></UL>", 2, true, true},
    {"FourthLevelSquareOutline", "<UL><LI>a<UL><LI>b<UL><LI>c<UL><LI>d</UL></UL></UL></UL>", 3, false, true},
    {"ListTypeSquareIsHollow", "<UL TYPE=square><LI>a</UL>", 0, false, true},
    {"ItemTypeDiskIsFilled", "<UL TYPE=circle><LI TYPE=disk>a</UL>", 0, true, false},
    {"TypeIgnoresCase", "<UL TYPE=CIRCLE><LI>a</UL>", 0, false, false},
    {"UnknownTypeKeepsLevel", "<UL><LI>a<UL TYPE=star><LI>b</UL></UL>", 1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Markers, BulletCases, ::testing::ValuesIn(kBulletCases),
                         [](const ::testing::TestParamInfo<BulletCase>& i) { return i.param.name; });

TEST_F(RulesTest, MarkerOnlyForTheFirstParagraphOfAnItem) {
  View* v = Page("<UL><LI><P>first<P>second</UL><P>outside");
  auto leaves = LeavesOf(MirrorPage(v));
  ASSERT_EQ(leaves.size(), 3u);
  DrawMarker(v, leaves[1]);
  DrawMarker(v, leaves[2]);
  // Nothing drawn anywhere left of the text.
  for (int y = 0; y < 45; ++y) EXPECT_EQ(CountRow(v, y, 0, 58, kWhite), 58) << y;
  DrawMarker(v, leaves[0]);
  EXPECT_EQ(Px(v, 48, 6), kBlack);
}

TEST_F(RulesTest, MarkerStandsBeforeTheTextOfACentredParagraph) {
  View* v = Page("<UL><LI><P>ab</UL>", 637);
  auto leaves = LeavesOf(MirrorPage(v));
  vpara* p = leaves[0];
  ASSERT_EQ(p->para->code, TAG_P);
  p->align = 1;
  p->lineWidth[0] = 16;
  DrawMarker(v, p);
  // The line starts at 58 + (618 - 58 - 16) / 2 = 330: the disk ends at 323.
  EXPECT_EQ(Px(v, 320, 6), kBlack);
  EXPECT_EQ(Px(v, 48, 6), kWhite);
}

TEST_F(RulesTest, MarkerAboveTheTopLimitIsNotDrawn) {
  View* v = Page("<UL><LI>a<LI>b</UL>");
  auto leaves = LeavesOf(MirrorPage(v));
  // The first line's bottom is y + 15: a limit past it skips the marker.
  ViewDrawListMarker(v, leaves[1], 58, leaves[1]->y + 16, 18);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(CountRow(v, y, 0, 58, kWhite), 58) << y;
  ViewDrawListMarker(v, leaves[1], 58, leaves[1]->y + 15, 18);
  EXPECT_EQ(Px(v, 48, leaves[1]->y + 6), kBlack);
}

TEST_F(RulesTest, MarkerReturnsXAndRestoresTheStacks) {
  View* v = Page("<OL><LI>a</OL>");
  auto leaves = LeavesOf(MirrorPage(v));
  const int fonts = v->fontDepth, styles = v->styleDepth;
  EXPECT_EQ(ViewDrawListMarker(v, leaves[0], 58, 0, 18), 58);
  EXPECT_EQ(v->fontDepth, fonts);
  EXPECT_EQ(v->styleDepth, styles);
}

TEST_F(RulesTest, NestedItemsSharingALineShowBothMarkers) {
  View* v = Page("<UL><LI><UL><LI>x</UL></UL>");
  vpara* root = MirrorPage(v);
  auto leaves = LeavesOf(root);
  ASSERT_EQ(leaves.size(), 1u);
  ASSERT_EQ(root->firstChild->para->code, TAG_LI);
  ASSERT_EQ(root->firstChild->firstChild->para->code, TAG_UL);
  DrawMarker(v, leaves[0]);
  // The inner item (level 1, a circle) at 80 + 18 - 7 = 91, the outer one
  // (level 0, a disk) at its own indent: 40 + 18 - 7 = 51.
  EXPECT_EQ(Px(v, 88, 6), kWhite);
  EXPECT_EQ(Px(v, 88, 4), kBlack);
  EXPECT_EQ(Px(v, 48, 6), kBlack);
}

TEST_F(RulesTest, ALaterItemOfAnInnerListDoesNotDrawTheOuterAgainOnItsLine) {
  View* v = Page("<UL><LI>a<UL><LI>b</UL></UL>");
  auto leaves = LeavesOf(MirrorPage(v));
  DrawMarker(v, leaves[1]);  // the inner list is not its item's first child
  EXPECT_EQ(Px(v, 48, 6), kWhite);
  EXPECT_EQ(Px(v, 48, 21), kWhite);
}

// Numbers: the label ends 7 px left of the reference x (58 at indent 40),
// over a box from the line's left to there that is cleared first.
TEST_F(RulesTest, NumberIsRightAlignedInItsClearedBox) {
  View* v = Page("<OL><LI>a<LI>b</OL>");
  auto leaves = LeavesOf(MirrorPage(v));
  vpara* b = leaves[1];  // y 15, baseline 25
  xvt_dwin_clear(v->drawWindow, 0xFF0000);
  DrawMarker(v, b);
  EXPECT_EQ(b->itemNumber, 2);
  // "2." is 16 px wide: glyphs [35, 42) and [43, 50), rows [15, 25).
  EXPECT_EQ(Px(v, 35, 20), kBlack);
  EXPECT_EQ(Px(v, 41, 24), kBlack);
  EXPECT_EQ(Px(v, 42, 20), kWhite);
  EXPECT_EQ(Px(v, 49, 16), kBlack);
  EXPECT_EQ(Px(v, 50, 20), kWhite);
  // The box [18, 51) x [16, 28) is cleared with the page colour; outside it
  // the old pixels stay.
  EXPECT_EQ(Px(v, 18, 16), kWhite);
  EXPECT_EQ(Px(v, 30, 27), kWhite);
  EXPECT_EQ(Px(v, 17, 20), kRed);
  EXPECT_EQ(Px(v, 51, 20), kRed);
  EXPECT_EQ(Px(v, 30, 28), kRed);
  EXPECT_EQ(Px(v, 30, 14), kRed);
}

TEST_F(RulesTest, NumberTakesTheListsTypeAndStart) {
  View* v = Page("<OL TYPE=I START=4><LI>a<LI TYPE=a>b</OL>");
  auto leaves = LeavesOf(MirrorPage(v));
  DrawMarker(v, leaves[0]);
  DrawMarker(v, leaves[1]);
  EXPECT_EQ(leaves[0]->itemNumber, 4);
  EXPECT_EQ(leaves[1]->itemNumber, 5);
  // "IV." is 24 px: it starts at 51 - 24 = 27; "e." at 35.
  EXPECT_EQ(Px(v, 27, 5), kBlack);
  EXPECT_EQ(Px(v, 26, 5), kWhite);
  EXPECT_EQ(Px(v, 35, 20), kBlack);
  EXPECT_EQ(Px(v, 34, 20), kWhite);
}

TEST_F(RulesTest, NumberBoxTakesTheVparaBackground) {
  View* v = Page("<OL><LI>a</OL>");
  auto leaves = LeavesOf(MirrorPage(v));
  leaves[0]->rareMut().background = 0x0000FF;
  DrawMarker(v, leaves[0]);
  EXPECT_EQ(Px(v, 20, 5), 0x0000FFu);
}

// A ten-item ordered list loses its second item; the window shows 100 px.
TEST_F(RulesTest, RenumberRedrawsTheVisibleNumbersThatChanged) {
  std::string html = "<OL>";
  for (int i = 1; i <= 10; ++i) html += "<LI>" + std::to_string(i);
  html += "</OL>";
  View* v = Page(html, 640, 100);
  vpara* ol = MirrorPage(v);
  for (vpara* leaf : LeavesOf(ol)) DrawMarker(v, leaf);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(LeavesOf(ol)[i]->itemNumber, static_cast<int32_t>(i + 1));

  // Delete the second item from the page and from the layout.
  vpara* first = ol->firstChild;
  vpara* second = first->next;
  Para* gone = second->para;
  first->para->next = gone->next;
  gone->next = nullptr;
  first->next = second->next;
  for (vpara* it = first->next; it; it = it->next) {
    it->y -= 15;
    it->firstChild->y -= 15;
  }
  xvt_dwin_clear(v->drawWindow, XVT_COLOR_WHITE);
  ViewRenumberListItems(v, first->firstChild);
  html_free_paras(gone);

  auto leaves = LeavesOf(ol);
  ASSERT_EQ(leaves.size(), 9u);
  EXPECT_EQ(leaves[0]->itemNumber, 1);
  // Items 3 to 8 stand above y 100 and carry 2 to 7 now.
  for (size_t i = 1; i <= 6; ++i) EXPECT_EQ(leaves[i]->itemNumber, static_cast<int32_t>(i + 1)) << i;
  // Items 9 and 10 lie below the window: not drawn, numbers kept.
  EXPECT_EQ(leaves[7]->itemNumber, 9);
  EXPECT_EQ(leaves[8]->itemNumber, 10);
  // The unchanged first number was not drawn again; the new "2." was.
  for (int y = 0; y < 15; ++y) EXPECT_EQ(CountRow(v, y, 0, 58, kWhite), 58) << y;
  EXPECT_EQ(Px(v, 35, 20), kBlack);
}

TEST_F(RulesTest, RenumberGoesOnWithEnclosingLists) {
  View* v = Page("<OL><LI>a<OL><LI>x<LI>y</OL><LI>b<LI>c</OL>");
  vpara* ol = MirrorPage(v);
  auto leaves = LeavesOf(ol);  // a, x, y, b, c
  ASSERT_EQ(leaves.size(), 5u);
  for (vpara* leaf : leaves) DrawMarker(v, leaf);
  EXPECT_EQ(leaves[4]->itemNumber, 3);
  leaves[4]->itemNumber = 7;  // a stale number in the outer list
  leaves[2]->itemNumber = 9;  // and in the inner one
  xvt_dwin_clear(v->drawWindow, XVT_COLOR_WHITE);
  ViewRenumberListItems(v, leaves[1]);
  EXPECT_EQ(leaves[2]->itemNumber, 2);
  EXPECT_EQ(leaves[4]->itemNumber, 3);
  // Only the two stale markers were drawn: "3." of c at y 60 (baseline 70).
  EXPECT_EQ(Px(v, 35, 65), kBlack);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(CountRow(v, y, 0, 58, kWhite), 58) << y;
}

TEST_F(RulesTest, RenumberSkipsItemsWhollyAboveTheWindow) {
  View* v = Page("<OL><LI>a<LI>b<LI>c</OL>", 640, 100);
  vpara* ol = MirrorPage(v);
  auto leaves = LeavesOf(ol);
  leaves[0]->itemNumber = 5;
  leaves[1]->itemNumber = 5;
  leaves[2]->itemNumber = 5;
  v->scrollY = 20;  // the first item (0..15) is out of sight
  ViewRenumberListItems(v, leaves[0]);
  EXPECT_EQ(leaves[0]->itemNumber, 5);
  EXPECT_EQ(leaves[1]->itemNumber, 2);
  EXPECT_EQ(leaves[2]->itemNumber, 3);
}

TEST_F(RulesTest, RenumberOfAnUnorderedListDrawsNothing) {
  View* v = Page("<UL><LI>a<LI>b</UL>");
  auto leaves = LeavesOf(MirrorPage(v));
  ViewRenumberListItems(v, leaves[0]);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(CountRow(v, y, 0, 58, kWhite), 58) << y;
  ViewRenumberListItems(v, nullptr);
}

// ---- Marquees ----------------------------------------------------------------

class MarqueeTest : public RulesTest {
 protected:
  // A marquee of inner box 100 x 20 at (20, 20) with 40 px of text.
  static InlineObject Box(int behaviour, bool right, int loops, int delay) {
    InlineObject m;
    m.kind = kObjMarquee;
    m.x = 20;
    m.y = 20;
    m.width = 106;
    m.height = 26;
    m.hspace = 3;
    m.vspace = 3;
    m.marqueeBehaviour = behaviour;
    m.marqueeLoops = static_cast<int16_t>(loops);
    m.marqueeAmount = 6;
    m.marqueeDelay = static_cast<int16_t>(delay);
    m.marqueeTextAscent = 10;
    m.marqueeTextDescent = 3;
    m.marqueeTextWidth = 40;
    if (right) m.flags |= kObjDirectionRight;
    return m;
  }
  // The ticks (1-based) at which the marquee moved, out of n.
  static std::vector<int> Steps(View* v, InlineObject* m, int n) {
    std::vector<int> out;
    for (int t = 1; t <= n; ++t) {
      const int16_t before = m->marqueeOffset;
      ViewMarqueeStep(v, m);
      if (m->marqueeOffset != before) out.push_back(t);
    }
    return out;
  }
};

struct InitCase {
  const char* name;
  int behaviour;
  bool right;
  bool plain;
  int offset;
};
// Test names and messages show the case by its name, not its bytes.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class MarqueeInitCases : public MarqueeTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(MarqueeInitCases, StartsAtTheEntryEdge) {
  const InitCase& c = GetParam();
  View* v = Page("<P>x");
  if (c.plain) v->layoutFlags |= kLayoutPrintMode;
  InlineObject m = Box(c.behaviour, c.right, 1, 50);
  m.marqueeLoopsDone = 3;
  MarqueeInit(v, &m);
  EXPECT_EQ(m.marqueeOffset, c.offset);
  EXPECT_TRUE(m.flags & kObjStarted);
  EXPECT_EQ((m.flags & kObjMovingRight) != 0, c.right);
  EXPECT_EQ(m.marqueeLoopsDone, 0);
}

const InitCase kInitCases[] = {
    {"ScrollLeft", 0, false, false, 100},   {"SlideLeft", 1, false, false, 100},
    {"AlternateLeft", 2, false, false, 60}, {"ScrollRight", 0, true, false, -40},
    {"AlternateRight", 2, true, false, 0},  {"PlainLeft", 0, false, true, 60},
    {"PlainRight", 0, true, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Marquees, MarqueeInitCases, ::testing::ValuesIn(kInitCases),
                         [](const ::testing::TestParamInfo<InitCase>& i) { return i.param.name; });

TEST_F(MarqueeTest, DelayOf120StepsOnTheThirdFifthEighthTenthAndTwelfthTicks) {
  View* v = Page("<P>x");
  InlineObject m = Box(0, false, -1, 120);
  MarqueeInit(v, &m);
  EXPECT_EQ(Steps(v, &m, 12), (std::vector<int>{3, 5, 8, 10, 12}));
  EXPECT_EQ(m.marqueeOffset, 100 - 5 * 6);
  EXPECT_EQ(m.marqueeElapsed, 0);
}

TEST_F(MarqueeTest, AlternateWithTwoLoopsBouncesTwiceAndStops) {
  View* v = Page("<P>x");
  InlineObject m = Box(2, false, 2, 50);
  MarqueeInit(v, &m);
  std::vector<int> offsets;
  for (int t = 0; t < 40; ++t) {
    ViewMarqueeStep(v, &m);
    offsets.push_back(m.marqueeOffset);
  }
  // 60 down to 0 in ten steps, back up to 60 (inner - text width) in ten.
  EXPECT_EQ(offsets[9], 0);
  EXPECT_EQ(offsets[19], 60);
  for (int t = 20; t < 40; ++t) EXPECT_EQ(offsets[static_cast<size_t>(t)], 60);
  EXPECT_EQ(m.marqueeLoopsDone, 2);
  EXPECT_FALSE(m.flags & kObjMovingRight);
}

TEST_F(MarqueeTest, ScrollWrapsToTheOtherEdgeAndCountsALoop) {
  View* v = Page("<P>x");
  InlineObject m = Box(0, false, 2, 50);
  MarqueeInit(v, &m);
  // 100 - 6k <= -40 first at k = 24: the text has left, it comes back at 100.
  Steps(v, &m, 24);
  EXPECT_EQ(m.marqueeLoopsDone, 1);
  EXPECT_EQ(m.marqueeOffset, 100);
  Steps(v, &m, 1);
  EXPECT_EQ(m.marqueeOffset, 94);

  InlineObject r = Box(0, true, -1, 50);
  MarqueeInit(v, &r);
  Steps(v, &r, 24);  // -40 + 6k >= 100 first at k = 24
  EXPECT_EQ(r.marqueeLoopsDone, 1);
  EXPECT_EQ(r.marqueeOffset, -40);
}

TEST_F(MarqueeTest, SlideStopsExactlyAtTheEdgeAndStartsOverForTheNextLoop) {
  View* v = Page("<P>x");
  InlineObject m = Box(1, false, 2, 50);
  MarqueeInit(v, &m);
  Steps(v, &m, 17);  // 100 -> 4 in sixteen steps, then cut to 0
  EXPECT_EQ(m.marqueeOffset, 0);
  EXPECT_EQ(m.marqueeLoopsDone, 1);
  Steps(v, &m, 1);  // arrived: it starts over from the right edge
  EXPECT_EQ(m.marqueeOffset, 94);
  Steps(v, &m, 40);
  EXPECT_EQ(m.marqueeOffset, 0);
  EXPECT_EQ(m.marqueeLoopsDone, 2);

  InlineObject r = Box(1, true, 1, 50);
  MarqueeInit(v, &r);
  Steps(v, &r, 30);
  EXPECT_EQ(r.marqueeOffset, 60);  // the text's right edge on the box's
  EXPECT_EQ(r.marqueeLoopsDone, 1);
}

TEST_F(MarqueeTest, FrozenWhileTheMouseIsDownOrOutOfSight) {
  View* v = Page("<P>x", 640, 100);
  InlineObject m = Box(0, false, -1, 50);
  MarqueeInit(v, &m);
  v->viewFlags |= kViewFlagMouseDown;
  EXPECT_TRUE(Steps(v, &m, 5).empty());
  EXPECT_EQ(m.marqueeElapsed, 0);
  v->viewFlags &= ~kViewFlagMouseDown;
  EXPECT_EQ(Steps(v, &m, 2).size(), 2u);
  v->scrollY = 47;  // the box (20..46) lies above the window
  EXPECT_TRUE(Steps(v, &m, 3).empty());
  v->scrollY = -100;  // and now below it
  EXPECT_TRUE(Steps(v, &m, 3).empty());
  v->scrollY = 0;
  InlineObject idle = Box(0, false, -1, 50);  // never started
  EXPECT_TRUE(Steps(v, &idle, 3).empty());
}

// A marquee of "AB" on green in a paragraph, drawn and stepped in the pane.
class MarqueePixels : public MarqueeTest {
 protected:
  void SetUp() override {
    MarqueeTest::SetUp();
    v = Page("<P>x<MARQUEE>AB</MARQUEE>y", 200, 100);
    Para* p = nullptr;
    const char* item = nullptr;
    ASSERT_TRUE(FindItem(v->doc->root, TAG_MARQUEE, &p, &item));
    vp = NewVpara(p, nullptr);
    OneLine(v, vp);
    objects = std::make_unique<InlineObject[]>(1);
    vp->objects = objects.get();
    vp->objectCount = vp->objectCapacity = 1;
    m = &vp->objects[0];
    *m = Box(0, false, -1, 50);
    m->x = 30;
    m->y = 40;
    m->background = 0x00FF00;
    m->marqueeTextWidth = 16;
    m->para = p;
    m->offset = static_cast<int32_t>(item - p->text);
    v->vparaRoot = vp;
    v->marquees = m;
    ref = xvtk_pmap_create(NULL_WIN, 1, 200, 100, 0);
  }
  void TearDown() override {
    if (ref) xvt_vobj_destroy(ref);
    if (v) {
      v->marquees = nullptr;
      vp->objects = nullptr;
      vp->objectCount = 0;
    }
    MarqueeTest::TearDown();
  }
  // The marquee drawn afresh into the reference pixmap, as a redraw does.
  void DrawReference() {
    XvtWindow saved = v->drawWindow;
    v->drawWindow = ref;
    xvt_dwin_clear(ref, XVT_COLOR_WHITE);
    const int fonts = v->fontDepth, styles = v->styleDepth;
    ViewPushDefaultStyle(v);
    ViewDrawMarquee(v, vp, m);
    ViewRestoreNesting(v, fonts, styles, false);
    v->drawWindow = saved;
  }
  // Whether the pane's inner box equals the reference's.
  bool SameBox() {
    for (int y = 43; y < 63; ++y)
      for (int x = 33; x < 133; ++x)
        if (xvt_test_pixel(v->drawWindow, x, y) != xvt_test_pixel(ref, x, y)) {
          ADD_FAILURE() << "differs at " << x << "," << y;
          return false;
        }
    return true;
  }

 public:  // the window test's event handler reaches these
  View* v = nullptr;
  vpara* vp = nullptr;
  InlineObject* m = nullptr;
  std::unique_ptr<InlineObject[]> objects;
  XvtWindow ref = NULL_WIN;
};

TEST_F(MarqueePixels, DrawsItsTextInsideTheInnerBox) {
  MarqueeInit(v, m);
  m->marqueeOffset = 10;
  DrawReference();
  // Inner box [33, 133) x [43, 63) in green; baseline 40 + 10 + (26 - 13) / 2
  // = 56; "A" at 33 + 10 = 43, "B" at 51.
  EXPECT_EQ(xvt_test_pixel(ref, 34, 44), kGreen);
  EXPECT_EQ(xvt_test_pixel(ref, 43, 50), kBlack);
  EXPECT_EQ(xvt_test_pixel(ref, 49, 55), kBlack);
  EXPECT_EQ(xvt_test_pixel(ref, 50, 50), kGreen);
  EXPECT_EQ(xvt_test_pixel(ref, 51, 46), kBlack);
  EXPECT_EQ(xvt_test_pixel(ref, 43, 45), kGreen);  // above the glyphs
  EXPECT_EQ(xvt_test_pixel(ref, 32, 50), kWhite);  // outside the inner box
  EXPECT_EQ(xvt_test_pixel(ref, 133, 50), kWhite);
  EXPECT_EQ(xvt_test_pixel(ref, 50, 63), kWhite);
}

TEST_F(MarqueePixels, TextCutAtTheBoxEdges) {
  MarqueeInit(v, m);
  m->marqueeOffset = 95;  // "A" at 128 runs past the box's right edge at 133
  DrawReference();
  EXPECT_EQ(xvt_test_pixel(ref, 132, 50), kBlack);
  EXPECT_EQ(xvt_test_pixel(ref, 134, 50), kWhite);
  m->marqueeOffset = -14;  // "B" at 27: only its last column shows
  DrawReference();
  EXPECT_EQ(xvt_test_pixel(ref, 31, 50), kWhite);
  EXPECT_EQ(xvt_test_pixel(ref, 33, 50), kBlack);
  EXPECT_EQ(xvt_test_pixel(ref, 34, 50), kGreen);
}

TEST_F(MarqueePixels, SteppingInAPixmapMatchesAFreshDrawEveryTick) {
  MarqueeInit(v, m);
  m->marqueeOffset = 30;
  DrawReference();
  xvt_dwin_clear(v->drawWindow, XVT_COLOR_WHITE);
  {
    const int fonts = v->fontDepth, styles = v->styleDepth;
    ViewPushDefaultStyle(v);
    ViewDrawMarquee(v, vp, m);
    ViewRestoreNesting(v, fonts, styles, false);
  }
  ASSERT_TRUE(SameBox());
  // Through a wrap: 30 down past -16, back in at 100 and on.
  for (int t = 0; t < 30; ++t) {
    ViewMarqueeStep(v, m);
    DrawReference();
    ASSERT_TRUE(SameBox()) << "tick " << t << " offset " << m->marqueeOffset;
  }
  EXPECT_EQ(m->marqueeLoopsDone, 2);
}

TEST_F(MarqueePixels, SteppingAWindowDrawsTheStripThroughItsUpdateEvent) {
  static MarqueePixels* self;
  static int updates;
  self = this;
  updates = 0;
  auto handler = [](XvtWindow win, XvtEvent* ev) -> long {
    if (ev->type == E_UPDATE && self->v && self->v->drawWindow == win) {
      ++updates;
      // What the page pane does: paint the page in the rectangle.
      xvt_dwin_set_clip(win, &ev->v.update.rct);
      xvt_dwin_clear(win, XVT_COLOR_WHITE);
      const int fonts = self->v->fontDepth, styles = self->v->styleDepth;
      ViewPushDefaultStyle(self->v);
      ViewDrawMarquee(self->v, self->vp, self->m);
      ViewRestoreNesting(self->v, fonts, styles, false);
      xvt_dwin_set_clip(win, nullptr);
    }
    return 0;
  };
  XvtRect rect{0, 0, 100, 200};
  XvtWindow win = xvt_win_create(W_DOC, &rect, "marquee", 0, xvt_test_app(), 0, handler, 0);
  ASSERT_NE(win, NULL_WIN);
  xvt_vobj_set_visible(win, true);
  XvtWindow pane = v->drawWindow;
  v->drawWindow = v->screenWindow = win;
  MarqueeInit(v, m);
  m->marqueeOffset = 30;
  xvt_dwin_invalidate_rect(win, nullptr);
  xvt_dwin_update(win);
  for (int t = 0; t < 8; ++t) ViewMarqueeStep(v, m);
  EXPECT_GE(updates, 8);
  DrawReference();
  const bool same = SameBox();
  v->drawWindow = v->screenWindow = pane;
  xvt_vobj_destroy(win);
  EXPECT_TRUE(same);
}

TEST_F(MarqueePixels, MarqueeWithoutItsElementDrawsOnlyItsBackground) {
  MarqueeInit(v, m);
  m->offset = 0;  // the plain text "x", not the MARQUEE item
  m->marqueeOffset = 10;
  DrawReference();
  EXPECT_EQ(xvt_test_pixel(ref, 43, 50), kGreen);
  m->offset = 100000;  // past the text
  DrawReference();
  EXPECT_EQ(xvt_test_pixel(ref, 43, 50), kGreen);
}

}  // namespace
namespace {

// Through the real layout and the line drawer: markers sit 7 px left of
// their line's start on its baseline, the rule's top on its line's baseline.
TEST_F(RulesTest, LaidOutPageShowsMarkersAndRule) {
  View* v = Layout("<UL><LI>a<UL><LI>b</UL></UL><HR><OL><LI>x</OL>", 637, 200);
  ViewRedrawAll(v);
  XvtWindow win = v->screenWindow;
  const uint32_t bg = xvt_test_pixel(win, 0, 0);
  auto leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 4u);
  auto baseline = [](vpara* vp) { return vp->y + vp->lineY[0] + vp->lineAscent[0]; };
  auto markRight = [](vpara* vp) { return std::min(vp->firstIndent, vp->leftIndent) + vp->lineLeft[0] - 7; };
  // A disk for a, a circle for b: box side 5, bottom one above the baseline.
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[0]) - 3, baseline(leaves[0]) - 4), kBlack);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[1]) - 3, baseline(leaves[1]) - 4), bg);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[1]) - 3, baseline(leaves[1]) - 6), kBlack);
  // The rule: shaded, from the column's left + 3.
  int32_t light = 0, dark = 0;
  RuleBevelColours(v, leaves[2], &light, &dark);
  const int ruleTop = baseline(leaves[2]);
  EXPECT_EQ(xvt_test_pixel(win, 21, ruleTop), xvt_color_get_rgb(static_cast<XvtColor>(dark)));
  EXPECT_EQ(xvt_test_pixel(win, 21, ruleTop + 1), xvt_color_get_rgb(static_cast<XvtColor>(light)));
  EXPECT_EQ(xvt_test_pixel(win, 20, ruleTop), bg);
  // "1." ends at the marker's right edge.
  EXPECT_EQ(leaves[3]->itemNumber, 1);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[3]) - 2, baseline(leaves[3]) - 1), kBlack);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[3]) - 1, baseline(leaves[3]) - 1), bg);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[3]) - 16, baseline(leaves[3]) - 1), kBlack);
  EXPECT_EQ(xvt_test_pixel(win, markRight(leaves[3]) - 17, baseline(leaves[3]) - 1), bg);
}

}  // namespace
namespace {

// A laid-out marquee stepped in the pane shows what a full redraw at its
// new position shows, tick after tick.
TEST_F(RulesTest, LaidOutMarqueeStepsAsAFullRedrawDraws) {
  View* v = Layout("<P>t<MARQUEE BGCOLOR=#00FF00 WIDTH=100 HEIGHT=20>h<B>i</B> x</MARQUEE>", 637, 200);
  ViewRedrawAll(v);
  InlineObject* m = v->marquees;
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->flags & kObjStarted);
  XvtWindow win = v->screenWindow;
  const int left = m->x + m->hspace, top = m->y + m->vspace;
  const int right = left + m->width - 2 * m->hspace, bottom = top + m->height - 2 * m->vspace;
  EXPECT_EQ(xvt_test_pixel(win, left, top), kGreen);
  int blackSeen = 0;
  for (int t = 0; t < 40; ++t) {
    ViewMarqueeStep(v, m);
    XvtTestImage stepped;
    ASSERT_TRUE(xvt_test_window_image(win, &stepped));
    ViewRedrawAll(v);
    XvtTestImage full;
    ASSERT_TRUE(xvt_test_window_image(win, &full));
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        ASSERT_EQ(stepped.at(x, y), full.at(x, y)) << "tick " << t << " at " << x << "," << y;
        blackSeen += full.at(x, y) == kBlack;
      }
  }
  EXPECT_GT(blackSeen, 0);  // the text came into view
}

}  // namespace
