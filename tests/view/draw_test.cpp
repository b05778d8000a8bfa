// Drawing of laid-out pages: whole and partial redraws, backgrounds and
// tiles, loading pages, clipping of rectangles, long words, preformatted
// tabs, justified lines, single-line redraws, the measuring cache, printing.
//
// Figures use the test font: at 12 points every byte is 8 px wide (its glyph
// a box 7 px wide), the blank 4, ascent 10, descent 3, leading 2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/page.h"
#include "layout_test_util.h"
#include "two_colour_tile.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/draw.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "view/table.h"
#include "view/walk.h"

namespace {

constexpr uint32_t kJunk = 0xFF00FF;

class DrawTest : public LayoutTest {
 protected:
  static XvtTestImage Shot(XvtWindow win) {
    XvtTestImage img;
    EXPECT_TRUE(xvt_test_window_image(win, &img));
    return img;
  }
  static void Fill(XvtWindow win, const XvtRect& r, uint32_t colour) {
    xvt_dwin_set_clip(win, &r);
    xvt_dwin_clear(win, colour);
    xvt_dwin_set_clip(win, nullptr);
  }
  static void FillAll(View* v, uint32_t colour) {
    Fill(v->screenWindow, XvtRect{0, 0, static_cast<short>(v->windowHeight), static_cast<short>(v->windowWidth)},
         colour);
  }
  // Whether any pixel of column x in rows [y0, y1) differs from `bg`.
  static bool ColumnInked(const XvtTestImage& img, int x, int y0, int y1, uint32_t bg) {
    if (x < 0 || x >= img.width) return false;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); y++)
      if (img.at(x, y) != bg) return true;
    return false;
  }
  static int CountDiff(const XvtTestImage& a, const XvtTestImage& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) n += a.pixels[i] != b.pixels[i];
    return n;
  }
  static vpara* LeafWithText(View* v, const char* needle) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && std::strstr(vp->para->text, needle)) return vp;
    return nullptr;
  }
};

const char kRichPage[] =
    "<BODY BGCOLOR=\"#E0E0E0\" TEXT=\"#000080\">"
    "<H1>Heading</H1>"
    "<P>Plain <B>bold</B> <U>under line</U> <STRIKE>struck</STRIKE> x<SUB>sub</SUB> y<SUP>sup</SUP> "
    "<A HREF=\"next.html\">a link that wraps over the end of the line</A> and more words after it.</P>"
    "<P><IMG SRC=\"f.gif\" ALIGN=LEFT WIDTH=40 HEIGHT=30>Text beside a floating picture that goes on "
    "for a while so it wraps round the float and below it.</P>"
    "<UL><LI>first item<LI>second item</UL>"
    "<OL><LI>one<LI>two</OL>"
    "<HR>"
    "<P>An <IMG SRC=\"i.gif\"> inline placeholder.</P>"
    "<PRE>pre\ttab\nline two</PRE>"
    "<CENTER>centred</CENTER>"
    "<P ALIGN=JUSTIFY>justified words spread over the whole width of the column until it wraps</P>";

// A fake picture 30 (or `width`) x 10 pixels: red left half, blue right half.
using FakeImages = FakePicture;

// Tables: frames, rules, backgrounds, spans, a caption, nesting, a float.
const char kTablePage[] =
    "<BODY BGCOLOR=\"#F0F0F0\"><P>Before</P>"
    "<TABLE BORDER=3 CELLPADDING=3 BGCOLOR=\"#E0E0FF\"><CAPTION>Caption text</CAPTION>"
    "<TR><TH>Head<TH COLSPAN=2>Wide head"
    "<TR><TD ROWSPAN=2 BGCOLOR=\"#FFE0E0\">tall cell<TD>b<TD VALIGN=BOTTOM>c<BR>c"
    "<TR BGCOLOR=\"#E0FFE0\"><TD ALIGN=RIGHT>right</TABLE>"
    "<TABLE FRAME=ABOVE RULES=ROWS><TR><TD>one<TD ROWSPAN=2>two<TR><TD>three</TABLE>"
    "<TABLE ALIGN=CENTER BORDER=1><TR><TD>outer<TD><TABLE BORDER=2 BGCOLOR=\"#C0FFC0\"><TR><TD>inner"
    "<TD><IMG ALIGN=LEFT WIDTH=20 HEIGHT=30>float text that wraps in the cell</TABLE></TABLE>"
    "<P>After the tables, a paragraph long enough to wrap over the end of its line.</P>";

// Tables and cells with BACKGROUND pictures, over colours and over the page.
const char kTileTablePage[] =
    "<BODY BGCOLOR=\"#F0F0F0\"><P>Before</P>"
    "<TABLE BORDER=2 CELLPADDING=4 BACKGROUND=\"t.gif\"><TR><TD>plain cell<TD BACKGROUND=\"c.gif\">tiled cell"
    "<TR><TD BGCOLOR=\"#FFE0E0\" BACKGROUND=\"c.gif\" COLSPAN=2>tiled over a colour, wide enough to wrap "
    "over its line</TABLE>"
    "<UL><LI><TABLE BORDER=1><TR><TD BACKGROUND=\"c.gif\">in a list item</TABLE></UL>";

// The oracle: any sub-rectangle redrawn gives exactly the pixels of a full
// redraw, and nothing outside it changes.
TEST_F(DrawTest, SubRectangleRedrawEqualsFullRedraw) {
  InlineObjectHooks hooks;
  hooks.imageEntryFor = FakeImages::For;
  hooks.imageEntryFlags = FakeImages::Flags;
  hooks.imageEntrySize = FakeImages::Size;
  hooks.imageDrawFrame = FakeImages::Draw;
  InlineObjectHooksInstall(hooks);
  FakeImages::width = 30;
  for (const char* page : {kRichPage, kTablePage, kTileTablePage})
  for (int32_t scroll : {0, 37}) {
    SCOPED_TRACE(scroll);
    SCOPED_TRACE(page == kTablePage ? "tables" : page == kTileTablePage ? "tiles" : "rich");
    View* v = Layout(page, 400, 300);
    v->scrollY = scroll;
    ViewRedrawAll(v);
    const XvtTestImage full = Shot(v->screenWindow);
    std::vector<XvtRect> rects = {
        {0, 0, 300, 400},   {0, 0, 1, 1},       {10, 20, 40, 90},     {33, 7, 34, 300},
        {0, 150, 300, 151}, {55, 3, 120, 397},  {-30, -30, 50, 50},   {100, 200, 400, 500},
        {140, 0, 170, 400}, {200, 17, 260, 23}, {270, 100, 300, 400}, {1, 1, 299, 399},
    };
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 24; i++) {
      const short t = static_cast<short>(next(300)), l = static_cast<short>(next(400));
      rects.push_back(XvtRect{t, l, static_cast<short>(t + 1 + next(80)), static_cast<short>(l + 1 + next(160))});
    }
    for (const XvtRect& r : rects) {
      SCOPED_TRACE(testing::Message() << r.top << "," << r.left << "," << r.bottom << "," << r.right);
      Fill(v->screenWindow, r, kJunk);
      ViewDrawRect(v, &r, true);
      const XvtTestImage part = Shot(v->screenWindow);
      EXPECT_EQ(CountDiff(full, part), 0);
    }
  }
  InlineObjectHooksInstall(InlineObjectHooks{});
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// A table's BACKGROUND picture tiles its outer box from the box's top left,
// a cell's tiles the cell (padding included) from the cell's top left, over
// the cell's colour; a cell without one shows the table's.
TEST_F(DrawTest, TableAndCellPicturesTileFromTheirTopLeft) {
  InlineObjectHooks hooks;
  hooks.imageEntryFor = FakeImages::For;
  hooks.imageEntryFlags = FakeImages::Flags;
  hooks.imageEntrySize = FakeImages::Size;
  hooks.imageDrawFrame = FakeImages::Draw;
  InlineObjectHooksInstall(hooks);
  FakeImages::width = 30;
  View* v = Layout(
      "<BODY BGCOLOR=\"#FFFFFF\"><TABLE CELLPADDING=4 BACKGROUND=t.gif><TR><TD>aaaaaaaaaa"
      "<TD BGCOLOR=\"#00FF00\" BACKGROUND=c.gif>bbbbbbbbbb</TABLE>",
      400, 100);
  vpara* table = nullptr;
  for (vpara* vp = v->vparaRoot; vp && !table; vp = vp->next)
    if (vp->para && vp->para->code == TAG_TABLE) table = vp;
  ASSERT_NE(table, nullptr);
  const TableMetrics* m = table->Table();
  ASSERT_NE(m->tile, nullptr);
  ASSERT_EQ(m->cells.size(), 2u);
  EXPECT_EQ(m->cells[0].tile, nullptr);
  EXPECT_NE(m->cells[1].tile, nullptr);
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  const int64_t o = m->cellPadding + m->cellSpacing + m->border + 1;
  const int L = static_cast<int>(m->x + m->columnX[0] - o), T = static_cast<int>(m->rowY[0] - o);
  EXPECT_EQ(img.at(L, T + 1), 0xFF0000u);
  EXPECT_EQ(img.at(L + 14, T + 1), 0xFF0000u);
  EXPECT_EQ(img.at(L + 15, T + 1), 0x0000FFu);
  EXPECT_EQ(img.at(L + 30, T + 1), 0xFF0000u);
  EXPECT_EQ(img.at(L - 1, T + 1), 0xFFFFFFu);  // nothing outside the box
  const int cl = static_cast<int>(m->x + m->columnX[1] - m->cellPadding);
  const int ct = static_cast<int>(m->rowY[0] - m->cellPadding);
  EXPECT_EQ(img.at(cl, ct), 0xFF0000u);
  EXPECT_EQ(img.at(cl + 15, ct), 0x0000FFu);
  EXPECT_EQ(img.at(cl + 30, ct), 0xFF0000u);
  EXPECT_EQ(img.at(cl + 45, ct), 0x0000FFu);
  // The picture's arrival finds the tables that tile it.
  EXPECT_TRUE(TableTilesUse(v->vparaRoot, m->tile));
  static int other;
  EXPECT_FALSE(TableTilesUse(v->vparaRoot, reinterpret_cast<ImageEntry*>(&other)));
  InlineObjectHooksInstall(InlineObjectHooks{});
}

// A table that begins a list item shows the item's bullet before it, at the
// item's margin, as a paragraph would.
TEST_F(DrawTest, TableStartingAListItemShowsTheBullet) {
  auto inked = [&](const char* page) {
    View* v = Layout(page, 300, 80);
    ViewRedrawAll(v);
    const XvtTestImage img = Shot(v->screenWindow);
    vpara* table = nullptr;
    for (vpara* vp : Leaves(v))
      for (vpara* a = vp; a && !table; a = a->parent)
        if (a->para && a->para->code == TAG_TABLE) table = a;
    EXPECT_NE(table, nullptr);
    const TableMetrics* m = table ? table->Table() : nullptr;
    const int left = m ? static_cast<int>(m->x + m->columnX[0] - m->cellPadding - m->cellSpacing - m->border - 1) : 0;
    int n = 0;
    for (int x = 0; x < left; x++)
      n += ColumnInked(img, x, table ? table->y + table->spaceBefore : 0, m ? m->rowY[0] + 14 : 0, 0xFFFFFFu);
    return n;
  };
  EXPECT_GT(inked("<BODY BGCOLOR=\"#FFFFFF\"><UL><LI><TABLE><TR><TD>cell</TABLE></UL>"), 0);
  EXPECT_EQ(inked("<BODY BGCOLOR=\"#FFFFFF\"><UL><LI>text<TABLE><TR><TD>cell</TABLE></UL>"), 0);
}

// The full redraw does show the page: text ink on the page colour.
TEST_F(DrawTest, FullRedrawShowsTextOnPageColour) {
  View* v = Layout("<BODY BGCOLOR=\"#E0E0E0\" TEXT=\"#000080\"><P>Ab</P>", 200, 60);
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  vpara* vp = Leaves(v)[0];
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  // 'A' at x 18: a box [18, 25) x [baseline - 10, baseline) in the text colour.
  EXPECT_EQ(img.at(18, baseline - 1), 0x000080u);
  EXPECT_EQ(img.at(24, baseline - 10), 0x000080u);
  EXPECT_EQ(img.at(25, baseline - 1), 0xE0E0E0u);  // the gap between glyph boxes
  EXPECT_EQ(img.at(26, baseline - 1), 0x000080u);  // 'b'
  EXPECT_EQ(img.at(17, baseline - 1), 0xE0E0E0u);
  EXPECT_EQ(img.at(5, 5), 0xE0E0E0u);
}

// An EMBED that nothing can show is a cross from corner to corner of its
// own box: every pixel it draws lies in the box, none over the text.
TEST_F(DrawTest, EmbedCrossStaysInItsBox) {
  struct Case {
    int width, height;
  } cases[] = {{60, 30}, {30, 60}, {120, 20}, {8, 8}};
  for (const Case& c : cases) {
    const std::string page = "<BODY BGCOLOR=\"#FFFFFF\"><P>ab <EMBED SRC=\"/nonexistent/x.mid\" WIDTH=" +
                             std::to_string(c.width) + " HEIGHT=" + std::to_string(c.height) +
                             "> cd</P><P>a second paragraph of words</P><P>and a third one below it</P>";
    View* v = Layout(page, 300, 240);
    EmbedObject* o = nullptr;
    for (vpara* vp : Leaves(v))
      if (vp->rareFields && vp->rareFields->embedCount) o = &vp->rareFields->embeds[0];
    ASSERT_NE(o, nullptr) << c.width;
    ViewRedrawAll(v);
    const XvtTestImage with = Shot(v->screenWindow);
    auto draw = o->draw;
    o->draw = nullptr;
    ViewRedrawAll(v);
    const XvtTestImage without = Shot(v->screenWindow);
    o->draw = draw;
    const int left = o->x - v->scrollX, bottom = static_cast<int32_t>(o->y) - v->scrollY;
    const int right = left + c.width, top = bottom - c.height;
    int outside = 0;
    for (int y = 0; y < with.height; y++)
      for (int x = 0; x < with.width; x++)
        if (with.at(x, y) != without.at(x, y) && (x < left || x > right || y < top || y > bottom)) ++outside;
    EXPECT_EQ(outside, 0) << c.width << "x" << c.height;
    // Both diagonals are drawn: their middle and the points near each corner.
    for (double t : {0.1, 0.5, 0.9}) {
      const int x = left + static_cast<int>(t * c.width);
      const int down = top + static_cast<int>(t * c.height), up = bottom - static_cast<int>(t * c.height);
      auto inked = [&](int px, int py) {
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++)
            if (with.at(px + dx, py + dy) != without.at(px + dx, py + dy)) return true;
        return false;
      };
      EXPECT_TRUE(inked(x, down)) << c.width << "x" << c.height << " at " << t;
      EXPECT_TRUE(inked(x, up)) << c.width << "x" << c.height << " at " << t;
    }
  }
}

TEST_F(DrawTest, StillLoadingPageShowsOnlyBackground) {
  View* v = Layout("<BODY BGCOLOR=\"#336699\"><P>Some text that would be drawn</P><HR>", 200, 100);
  v->doc->flags &= ~kDocHasContent;
  FillAll(v, kJunk);
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  for (uint32_t px : img.pixels) ASSERT_EQ(px, 0x336699u);
}

TEST_F(DrawTest, RectanglesAreCutToTheWindowAndEmptyOnesDrawNothing) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>x</P>", 100, 50);
  const XvtRect empties[] = {{10, 10, 10, 60}, {10, 60, 40, 60}, {40, 10, 10, 60}, {60, 0, 90, 100},
                             {0, 120, 50, 200}, {-40, -40, -1, -1}};
  for (const XvtRect& r : empties) {
    FillAll(v, kJunk);
    ViewDrawRect(v, &r, true);
    const XvtTestImage img = Shot(v->screenWindow);
    for (uint32_t px : img.pixels) ASSERT_EQ(px, kJunk);
  }
  FillAll(v, kJunk);
  const XvtRect huge{-16000, -16000, 16000, 16000};
  ViewDrawRect(v, &huge, true);
  const XvtTestImage img = Shot(v->screenWindow);
  EXPECT_EQ(img.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.at(99, 49), 0xFFFFFFu);
}

// An area in 32-bit document-free coordinates: top and bottom clamped to
// the 16-bit range, widened by 4 on the left and 1 on the right.
TEST_F(DrawTest, RedrawAreaClampsAndWidens) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>x</P>", 100, 50);
  FillAll(v, kJunk);
  ViewRedrawArea(v, -100000, 100000, 20, 30, true);
  const XvtTestImage img = Shot(v->screenWindow);
  EXPECT_EQ(img.at(15, 0), kJunk);
  EXPECT_EQ(img.at(16, 0), 0xFFFFFFu);
  EXPECT_EQ(img.at(30, 49), 0xFFFFFFu);
  EXPECT_EQ(img.at(31, 49), kJunk);
}

// A 30 x 10 tile whose left half is red and right half blue, tiled from
// document (0, 0): with scrollX 45 the first tile starts 15 px left of the
// window, so the window begins with the tile's right (blue) half.
TEST_F(DrawTest, BackgroundTilesFromDocumentOrigin) {
  View* v = Layout("<P></P>", 120, 40);
  static int fakeEntry;
  v->doc->background = reinterpret_cast<ImageEntry*>(&fakeEntry);
  TopWindowState* top = v->topState;
  top->tilePixmap = xvtk_pmap_create(NULL_WIN, 1, 30, 10, 0);
  top->tileWidth = 30;
  top->tileHeight = 10;
  top->tileEntry = v->doc->background;
  Fill(top->tilePixmap, XvtRect{0, 0, 10, 15}, 0xFF0000);
  Fill(top->tilePixmap, XvtRect{0, 15, 10, 30}, 0x0000FF);
  Fill(top->tilePixmap, XvtRect{9, 0, 10, 30}, 0x00FF00);  // the tile's last row
  v->scrollX = 45;
  v->scrollY = 3;
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  v->doc->background = nullptr;
  EXPECT_EQ(img.at(0, 0), 0x0000FFu);
  EXPECT_EQ(img.at(14, 0), 0x0000FFu);
  EXPECT_EQ(img.at(15, 0), 0xFF0000u);
  EXPECT_EQ(img.at(29, 0), 0xFF0000u);
  EXPECT_EQ(img.at(30, 0), 0x0000FFu);
  EXPECT_EQ(img.at(45, 0), 0xFF0000u);
  // scrollY 3: the tile's last row (y 9) shows at window y 6, then it repeats.
  EXPECT_EQ(img.at(0, 5), 0x0000FFu);
  EXPECT_EQ(img.at(0, 6), 0x00FF00u);
  EXPECT_EQ(img.at(0, 7), 0x0000FFu);
  EXPECT_EQ(img.at(15, 16), 0x00FF00u);
}


// The tile made from a loaded background picture through the image
// services: drawn into the tile once, then copied per cell; never rebuilt
// while an update event is handled; drawn scaled per cell when printing.
TEST_F(DrawTest, BackgroundPictureTiledThroughImageServices) {
  InlineObjectHooks hooks;
  hooks.imageEntryFlags = FakeImages::Flags;
  hooks.imageEntrySize = FakeImages::Size;
  hooks.imageDrawFrame = FakeImages::Draw;
  InlineObjectHooksInstall(hooks);
  FakeImages::draws = 0;
  FakeImages::width = 30;
  View* v = Layout("<P></P>", 120, 40);
  static int entry;
  v->doc->background = reinterpret_cast<ImageEntry*>(&entry);
  v->scrollX = 45;
  ViewRedrawAll(v);
  ViewRedrawAll(v);
  XvtTestImage img = Shot(v->screenWindow);
  EXPECT_EQ(FakeImages::draws, 1);
  EXPECT_EQ(v->topState->tileEntry, v->doc->background);
  EXPECT_EQ(img.at(0, 0), 0x0000FFu);
  EXPECT_EQ(img.at(15, 39), 0xFF0000u);
  // A wider picture needs a bigger tile, which waits while an update runs.
  static int wider;
  v->doc->background = reinterpret_cast<ImageEntry*>(&wider);
  FakeImages::width = 60;
  ++viewUpdateDepth;
  EXPECT_EQ(ViewMakeTilePixmap(v), 0);
  --viewUpdateDepth;
  EXPECT_EQ(ViewMakeTilePixmap(v), 1);
  EXPECT_EQ(v->topState->tileWidth, 60);
  ViewRedrawAll(v);
  img = Shot(v->screenWindow);
  // Halves of 30 px now: window x 0 is tile x 45 (blue), then the next
  // tile from window x 15.
  EXPECT_EQ(img.at(0, 0), 0x0000FFu);
  EXPECT_EQ(img.at(15, 0), 0xFF0000u);
  EXPECT_EQ(img.at(44, 0), 0xFF0000u);
  EXPECT_EQ(img.at(45, 0), 0x0000FFu);
  // Printing draws the picture itself per cell (no tile).
  v->layoutFlags |= kLayoutPrintMode;
  FakeImages::draws = 0;
  const XvtRect all{0, 0, 40, 120};
  xvt_dwin_set_clip(v->drawWindow, &all);
  ViewDrawBackground(v);
  xvt_dwin_set_clip(v->drawWindow, nullptr);
  EXPECT_EQ(FakeImages::draws, 12);  // cells at document x 0, 60, 120 in four rows
  v->layoutFlags &= ~kLayoutPrintMode;
  v->doc->background = nullptr;
  InlineObjectHooksInstall(InlineObjectHooks{});
}

// Hostile sizes and nesting in a page draw without harm and leave the
// stacks balanced.
TEST_F(DrawTest, HostilePagesDrawSafely) {
  std::string deep;
  for (int i = 0; i < 600; i++) deep += "<FONT SIZE=+1><B><SUB>";
  deep += "deep";
  const std::string pages[] = {
      "<P><SPACER SIZE=99999999>x<SPACER TYPE=vertical SIZE=70000>y<TAB INDENT=99999>z</P>",
      "<P><IMG WIDTH=99999 HEIGHT=99999 SRC=a.gif><IMG WIDTH=-5 HEIGHT=-7 SRC=b.gif></P>",
      "<HR SIZE=99999 WIDTH=99999%><HR WIDTH=-40><PRE>\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx</PRE>",
      "<P>" + deep + "</P>",
      "<P ALIGN=JUSTIFY>" + std::string(5000, 'a') + " " + std::string(70, ' ') + "b</P>",
      "<UL><UL><UL><UL><UL><LI>x</UL></UL></UL></UL></UL><OL START=-99999><LI>y</OL>",
  };
  for (const std::string& page : pages) {
    View* v = Layout(page, 300, 200);
    for (int32_t scroll : {0, 50000, -50000}) {
      v->scrollX = scroll;
      v->scrollY = scroll;
      ViewRedrawAll(v);
      ViewCollectHotAreas(v);
      EXPECT_EQ(v->fontDepth, 0);
      EXPECT_EQ(v->styleDepth, 0);
    }
  }
  for (const std::string& box : xvt_test_boxes_seen()) ADD_FAILURE() << box;
}

// A word is drawn as at most its first 1024 bytes.
TEST_F(DrawTest, LongWordDrawsItsFirst1024Bytes) {
  const std::string word(3000, 'w');
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>" + word + "</P>", 200, 40);
  vpara* vp = Leaves(v)[0];
  ASSERT_EQ(vp->lineCount, 1);
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  // Byte k's box starts at 18 + 8k; look at bytes 1020 to 1027.
  v->scrollX = 18 + 1020 * 8;
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  for (int k = 0; k < 4; k++) EXPECT_NE(img.at(k * 8, baseline - 1), 0xFFFFFFu) << k;
  for (int x = 32; x < 200; x++) ASSERT_EQ(img.at(x, baseline - 1), 0xFFFFFFu) << x;
}

// PRE text is in the 10-point fixed font: bytes 6 px, the blank 3. With
// leftIndent 0 tab stops lie at 18 + k * 8 blanks (24 px): a tab at x 30
// (after "ab") goes to 42, the next from 48 to 66; the measured width agrees.
TEST_F(DrawTest, PreformattedTabsDrawAtTheirStops) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><PRE>ab\tc\tde</PRE>", 300, 40);
  vpara* vp = Leaves(v)[0];
  ASSERT_GE(vp->lineCount, 1);
  ASSERT_EQ(vp->leftIndent, 0);
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  const int top = vp->y + vp->lineY[0];
  const int bottom = top + vp->lineAscent[0] + vp->lineDescent[0];
  const uint32_t bg = 0xFFFFFF;
  EXPECT_TRUE(ColumnInked(img, 18, top, bottom, bg));  // a
  EXPECT_TRUE(ColumnInked(img, 24, top, bottom, bg));  // b
  for (int x = 29; x < 42; x++) EXPECT_FALSE(ColumnInked(img, x, top, bottom, bg)) << x;
  EXPECT_TRUE(ColumnInked(img, 42, top, bottom, bg));  // c at the first stop
  for (int x = 47; x < 66; x++) EXPECT_FALSE(ColumnInked(img, x, top, bottom, bg)) << x;
  EXPECT_TRUE(ColumnInked(img, 66, top, bottom, bg));  // d
  EXPECT_TRUE(ColumnInked(img, 72, top, bottom, bg));  // e
  EXPECT_FALSE(ColumnInked(img, 77, top, bottom, bg));
  EXPECT_EQ(vp->lineWidth[0], 78 - 18);
}

// Underlined justified text shows where blanks take width: the trailing
// blank of a justified line adds none, so the underline stops at the band's
// right edge where the last word ends.
TEST_F(DrawTest, TrailingBlanksOfJustifiedLineTakeNoWidth) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P ALIGN=JUSTIFY><U>aaaa bbbb cccc dddd eeee ffff gggg hhhh "
                   "iiii jjjj</U></P>",
                   200, 80);
  vpara* vp = Leaves(v)[0];
  ASSERT_GE(vp->lineCount, 2);
  ASSERT_EQ(vp->align, 3);
  const std::string first = LineText(vp, 0);
  ASSERT_EQ(first.back(), ' ');
  ASSERT_GT(vp->lineGaps[0], 1);
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  const int underline = baseline + 2;
  const int right = vp->lineRight[0];
  EXPECT_NE(img.at(right - 1, underline), 0xFFFFFFu);
  for (int x = right; x < 200; x++) EXPECT_EQ(img.at(x, underline), 0xFFFFFFu) << x;
  // The underline also runs across the gaps between the words.
  for (int x = 18; x < right; x++) EXPECT_NE(img.at(x, underline), 0xFFFFFFu) << x;
}

// Decorations: underline at baseline + 2, strike-through at baseline -
// ascent / 3, each as wide as the run; subscript text sits lower.
TEST_F(DrawTest, DecorationsAndSubscriptShift) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P><U>ab</U> <STRIKE>cd</STRIKE> e<SUB>f</SUB></P>", 300, 60);
  vpara* vp = Leaves(v)[0];
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  const uint32_t bg = 0xFFFFFF;
  // "ab" spans [18, 34): underline on that row, not under the blank after it.
  EXPECT_NE(img.at(18, baseline + 2), bg);
  EXPECT_NE(img.at(33, baseline + 2), bg);
  EXPECT_EQ(img.at(34, baseline + 2), bg);
  // "cd" at [38, 54): the strike row is baseline - 3, crossing the gap pixel
  // between the two glyph boxes at x 45.
  EXPECT_NE(img.at(45, baseline - 3), bg);
  EXPECT_EQ(img.at(45, baseline - 4), bg);
  // 'e' at 58, 'f' in SUB (10 pt: 6 px wide, ascent 8) at 66, two pixels
  // down: its box is [baseline - 6, baseline + 2).
  EXPECT_EQ(img.at(66, baseline + 1), 0x000000u);
  EXPECT_EQ(img.at(66, baseline + 2), bg);
  EXPECT_EQ(img.at(66, baseline - 6), 0x000000u);
  EXPECT_EQ(img.at(66, baseline - 7), bg);
  // Drawn text stays inside the measured line box.
  EXPECT_LE(baseline + 2, vp->y + vp->lineY[0] + vp->lineAscent[0] + vp->lineDescent[0]);
}

// A single-line redraw repaints that line exactly as a full redraw does.
TEST_F(DrawTest, RedrawLineMatchesFullRedraw) {
  View* v = Layout(kRichPage, 400, 300);
  ViewRedrawAll(v);
  const XvtTestImage full = Shot(v->screenWindow);
  vpara* vp = LeafWithText(v, "Plain");
  ASSERT_NE(vp, nullptr);
  ASSERT_GE(vp->lineCount, 2);
  for (int k = 0; k < vp->lineCount; k++) {
    const int top = vp->y + vp->lineY[k];
    const int bottom = top + vp->lineAscent[k] + vp->lineDescent[k];
    const int32_t offset = static_cast<int32_t>(vp->lineStart[k] - vp->para->text);
    Fill(v->screenWindow, XvtRect{static_cast<short>(top), 0, static_cast<short>(bottom), 400}, kJunk);
    // From the line's start the whole line (band) is drawn again.
    ViewRedrawLine(v, vp, offset, vp->lineLeft[k]);
    const XvtTestImage part = Shot(v->screenWindow);
    for (int y = top; y < bottom; y++)
      for (int x = vp->lineLeft[k]; x < vp->lineRight[k]; x++)
        ASSERT_EQ(part.at(x, y), full.at(x, y)) << k << " " << x << "," << y;
    EXPECT_EQ(v->fontDepth, 0);
    EXPECT_EQ(v->styleDepth, 0);
    ViewRedrawAll(v);
  }
}

// Cached run widths are used only for the line the cache describes and only
// in a single-line update.
TEST_F(DrawTest, MeasureCacheUsedOnlyForItsLineInSingleLineUpdates) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>abc def</P>", 200, 40);
  vpara* vp = Leaves(v)[0];
  ASSERT_TRUE(LineMeasureCacheValid(v, vp->lineStart[0]));
  ASSERT_GE(lineMeasureCache.runCount, 2);
  ViewRedrawAll(v);
  const XvtTestImage plain = Shot(v->screenWindow);
  lineMeasureCache.runWidth[0] = static_cast<int16_t>(lineMeasureCache.runWidth[0] + 16);
  ViewRedrawAll(v);  // single-line bit clear: measured again
  EXPECT_EQ(CountDiff(plain, Shot(v->screenWindow)), 0);
  v->viewFlags |= kViewFlagSingleLine;
  ViewRedrawAll(v);  // the (doctored) cached width moves "def" 16 px right
  const XvtTestImage cached = Shot(v->screenWindow);
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  EXPECT_EQ(cached.at(46, baseline - 1), 0xFFFFFFu);
  EXPECT_NE(cached.at(46 + 16, baseline - 1), 0xFFFFFFu);
  v->measuredLine = vp->lineStart[0] + 1;  // the cache now describes another line
  ViewRedrawAll(v);
  EXPECT_EQ(CountDiff(plain, Shot(v->screenWindow)), 0);
  v->viewFlags &= ~kViewFlagSingleLine;
}

TEST_F(DrawTest, ImageRenamesPendingDeferTheRedraw) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>x</P>", 100, 40);
  v->doc->flags2 |= kDoc2ImageRenamesPending;
  FillAll(v, kJunk);
  const XvtRect r{0, 0, 40, 100};
  ViewInvalidateRect(v, &r);
  EXPECT_TRUE(v->layoutFlags & kLayoutPendingRedraw);
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), kJunk);
  v->doc->flags2 &= ~kDoc2ImageRenamesPending;
  ViewInvalidateRect(v, &r);
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), 0xFFFFFFu);
  ViewRedrawAll(v);
  EXPECT_FALSE(v->layoutFlags & kLayoutPendingRedraw);
}

// A view that needs a layout draws nothing (its deferred layout redraws);
// a nested redraw is dropped when the view asks for that.
TEST_F(DrawTest, NeedsFormatAndNestedRedrawsDrawNothing) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>x</P>", 100, 40);
  const XvtRect r{0, 0, 40, 100};
  v->needsFormat = true;
  FillAll(v, kJunk);
  ViewDrawRect(v, &r, true);
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), kJunk);
  v->needsFormat = false;
  v->layoutFlags |= kLayoutDropNestedRedraws;
  redrawRunning = true;
  ViewDrawRect(v, &r, true);
  redrawRunning = false;
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), kJunk);
  ViewDrawRect(v, &r, true);
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), 0xFFFFFFu);
}

// Drawing into a window that does not match the view's frame state is
// reported once per page load, and drawing goes on.
TEST_F(DrawTest, MismatchedDrawingTargetIsReportedOnce) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>x</P>", 100, 40);
  XvtWindow other = xvtk_pmap_create(NULL_WIN, 1, 100, 40, 0);
  v->scrolledPane = other;
  const XvtRect all{0, 0, 40, 100};
  xvt_test_push_answer(1);
  ViewDrawRect(v, &all, true);
  ViewDrawRect(v, &all, true);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Shouldn't get here"), std::string::npos);
  EXPECT_EQ(Shot(v->screenWindow).at(0, 0), 0xFFFFFFu);
  v->scrolledPane = v->screenWindow;
  xvt_vobj_destroy(other);
}

// Change bars beside a line holding INS text: 2 px outside the band on
// both sides in the text colour; taken away in the page colour once the
// line lost the style, then left alone.
TEST_F(DrawTest, ChangeBarsFollowTheLineFlags) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#102030\"><P>plain <INS>new</INS></P>", 200, 60);
  vpara* vp = Leaves(v)[0];
  ASSERT_TRUE(vp->lineFlags[0] & kLineChangeBar);
  ViewRedrawAll(v);
  const int top = vp->y + vp->lineY[0];
  const int left = vp->lineLeft[0] - 2, right = vp->lineRight[0] + 2;
  XvtTestImage img = Shot(v->screenWindow);
  EXPECT_EQ(img.at(left, top), 0x102030u);
  EXPECT_EQ(img.at(left, top + vp->lineAscent[0] + vp->lineDescent[0] - 1), 0x102030u);
  EXPECT_EQ(img.at(left, top - 1), 0xFFFFFFu);
  EXPECT_EQ(img.at(right, top + 3), 0x102030u);
  EXPECT_EQ(img.at(left + 1, top + 3), 0xFFFFFFu);
  EXPECT_TRUE(vp->lineFlags[0] & kLineChangeBarDrawn);
  vp->lineFlags[0] &= static_cast<uint8_t>(~kLineChangeBar);
  ViewRedrawAll(v);
  img = Shot(v->screenWindow);
  EXPECT_EQ(img.at(left, top), 0xFFFFFFu);
  EXPECT_EQ(img.at(right, top + 3), 0xFFFFFFu);
  EXPECT_FALSE(vp->lineFlags[0] & kLineChangeBarDrawn);
}

// A view showing a frameset paints only its background (frame borders are
// drawn by the frames subsystem).
TEST_F(DrawTest, FramesetViewDrawsOnlyBackground) {
  View* v = Layout("<BODY BGCOLOR=\"#123456\"><P>text text</P>", 100, 40);
  v->windowFlags = kViewWinFramesShown;
  v->plainPane = v->screenWindow;
  FillAll(v, kJunk);
  ViewRedrawAll(v);
  for (uint32_t px : Shot(v->screenWindow).pixels) ASSERT_EQ(px, 0x123456u);
}

// Structure bars: a dashed grey line across the column at the top of a
// list, shortened to 6 px from the window edges.
TEST_F(DrawTest, StructureBarsMarkListsWhenShown) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>a</P><UL><LI>item</UL>", 200, 80);
  vpara* item = LeafWithText(v, "item");
  ASSERT_NE(item, nullptr);
  ViewRedrawAll(v);
  const int y = item->y + item->spaceBefore;
  EXPECT_EQ(Shot(v->screenWindow).at(10, y), 0xFFFFFFu);
  v->viewFlags |= kViewFlagStructure;
  ViewRedrawAll(v);
  const XvtTestImage img = Shot(v->screenWindow);
  EXPECT_EQ(item->rare().barTopY, y);
  EXPECT_EQ(img.at(6, y), 0x808080u);
  EXPECT_EQ(img.at(5, y), 0xFFFFFFu);
  int grey = 0, white = 0;
  for (int x = 6; x < 194; x++) (img.at(x, y) == 0x808080u ? grey : white)++;
  EXPECT_GT(grey, 100);
  EXPECT_GT(white, 10);  // dashed
  v->viewFlags &= ~kViewFlagStructure;
}

// Printing: the first band of a page carries the title centred at its top;
// later bands carry no header.
TEST_F(DrawTest, PrintBandHeaderOnFirstBandOnly) {
  View* v = MakePage("<TITLE>Title</TITLE><BODY BGCOLOR=\"#FFFFFF\"><P>body text</P>", 300, 200);
  v->layoutTop = 20;
  v->layoutFlags |= kLayoutPrintMode;
  ViewRelayout(v);
  XvtWindow band = xvtk_pmap_create(NULL_WIN, 1, 300, 200, 0);
  v->drawWindow = band;
  const XvtRect first{0, 0, 100, 300};
  Fill(band, XvtRect{0, 0, 200, 300}, 0xFFFFFF);
  EXPECT_EQ(ViewPrintBand(v, 0, 0, 0, &first), 100);
  XvtTestImage img = Shot(band);
  // "Title": 5 x 8 = 40 px, centred: [130, 170), baseline at 10.
  EXPECT_NE(img.at(130, 9), 0xFFFFFFu);
  EXPECT_EQ(img.at(129, 9), 0xFFFFFFu);
  EXPECT_NE(img.at(168, 0), 0xFFFFFFu);
  EXPECT_EQ(img.at(170, 9), 0xFFFFFFu);
  vpara* vp = Leaves(v)[0];
  const int baseline = vp->y + vp->lineY[0] + vp->lineAscent[0];
  EXPECT_GE(vp->y, 20);
  EXPECT_NE(img.at(18, baseline - 1), 0xFFFFFFu);
  // A later band of the same page: no header.
  Fill(band, XvtRect{0, 0, 200, 300}, 0xFFFFFF);
  const XvtRect second{0, 0, 40, 300};
  EXPECT_EQ(ViewPrintBand(v, 0, 40, 0, &second), 40);
  img = Shot(band);
  for (int x = 120; x < 180; x++) EXPECT_EQ(img.at(x, 5), 0xFFFFFFu) << x;
  v->drawWindow = v->screenWindow;
  xvt_vobj_destroy(band);
  EXPECT_EQ(v->fontDepth, 0);
}

TEST_F(DrawTest, CubePaletteIsNoOpOnTrueColourDisplay) {
  ASSERT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE), ATTR_DISPLAY_DIRECT);
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 10, 10, 0);
  WindowSetCubePalette(pm);
  TaskWindowSetCubePalette();
  xvt_vobj_destroy(pm);
}

}  // namespace
