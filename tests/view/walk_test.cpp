// Walks of laid-out lines: the x of every offset against the glyph boxes
// actually drawn, line boundaries and rules, and the hot-area walks.
//
// With the test font every glyph is a box starting at the byte's x, one
// pixel narrower than its advance, so a box's left edge is where ink starts
// after a blank column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/page.h"
#include "html/lhtml.h"
#include "layout_test_util.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/spacing.h"
#include "view/walk.h"

namespace {

class WalkTest : public LayoutTest {
 protected:
  // LineOffsetX for an offset of vp, with the stacks set up as the
  // position code sets them (the line holding the offset first).
  static bool OffsetX(View* v, vpara* vp, int line, int32_t offset, int32_t* x, bool* form = nullptr) {
    ViewSetupPositionStyle(v, vp);
    ViewSetLineState(v, vp, line);
    bool field = false;
    const bool in = LineOffsetX(v, vp, line, offset, x, &field);
    if (form) *form = field;
    ViewRestoreNesting(v, 0, 0, false);
    return in;
  }
  static void CheckGlyphEdges(View* v);
  static int LineOf(vpara* vp, int32_t offset) {
    int line = 0;
    for (int k = 0; k < vp->lineCount; k++)
      if (vp->lineStart[k] - vp->para->text <= offset) line = k;
    return line;
  }
};

// For every text byte of wrapped paragraphs with mixed fonts, aligned left,
// centred, right or justified, and of preformatted text with tabs,
// LineOffsetX gives the left edge of the box drawn for that byte.
TEST_F(WalkTest, OffsetXMatchesDrawnGlyphBoxes) {
  const std::string body =
      "Hello <B>bold</B> <FONT SIZE=+2>big words</FONT> x<SUB>sub</SUB>y <TT>mono</TT> and <I>more</I> "
      "text <BIG>to</BIG> wrap <A HREF=\"l.html\">the line</A> <SPACER SIZE=9>once or twice</P>";
  const std::string pages[] = {
      "<P>" + body,
      "<P ALIGN=CENTER>" + body,
      "<P ALIGN=RIGHT>" + body,
      "<P ALIGN=JUSTIFY>" + body,
      "<PRE>a\tbc\t\tdef <B>g\th</B>\nij\tk</PRE>",
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page.substr(0, 20));
    CheckGlyphEdges(Layout("<BODY BGCOLOR=\"#FFFFFF\">" + page, 220, 200));
  }
}

void WalkTest::CheckGlyphEdges(View* v) {
  vpara* vp = Leaves(v)[0];
  ViewRedrawAll(v);
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &img));
  const char* text = vp->para->text;
  int checked = 0;
  for (int32_t off = 0; off < vp->para->length; off++) {
    if (LineCharClass(static_cast<unsigned char>(text[off])) != 3) {
      if (static_cast<unsigned char>(text[off]) == kTagByte) off += html_item_len(text + off) - 1;
      continue;
    }
    const int line = LineOf(vp, off);
    int32_t x = -1;
    ASSERT_TRUE(OffsetX(v, vp, line, off, &x)) << off;
    const int top = vp->y + vp->lineY[line];
    // Glyph rows only: underlines (at baseline + 2) run between the boxes.
    const int bottom = top + vp->lineAscent[line] + 2;
    bool ink = false, before = false;
    for (int y = top; y < bottom; y++) {
      ink |= img.at(x, y) != 0xFFFFFFu;
      before |= img.at(x - 1, y) != 0xFFFFFFu;
    }
    EXPECT_TRUE(ink) << "offset " << off << " x " << x;
    EXPECT_FALSE(before) << "offset " << off << " x " << x;
    ++checked;
  }
  EXPECT_GE(checked, 8);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
}

// Offsets at line boundaries: the start of line 1 lies in line 1 at its
// start x (and also ends line 0); an offset past a line is not in it; a
// blank run at the end of a line keeps its width here.
TEST_F(WalkTest, OffsetsAtLineEnds) {
  View* v = Layout("<P>aaaa bbbb cccc dddd eeee ffff</P>", 120, 100);
  vpara* vp = Leaves(v)[0];
  ASSERT_GE(vp->lineCount, 2);
  const int32_t start1 = static_cast<int32_t>(vp->lineStart[1] - vp->para->text);
  int32_t x = 0;
  EXPECT_TRUE(OffsetX(v, vp, 1, start1, &x));
  EXPECT_EQ(x, vp->leftIndent + vp->lineLeft[1]);
  ASSERT_EQ(LineText(vp, 0).back(), ' ');
  // At the end of line 0, after its trailing blank: one blank (4 px) past
  // the last word.
  EXPECT_TRUE(OffsetX(v, vp, 0, start1, &x));
  const int words = static_cast<int>(LineText(vp, 0).size()) - 1;  // "aaaa bbbb" and so on
  EXPECT_EQ(x, vp->lineLeft[0] + vp->lineWidth[0] + 4) << words;
  EXPECT_FALSE(OffsetX(v, vp, 0, start1 + 1, &x));
  // Offset 0 is reached at once at the first line's start.
  EXPECT_TRUE(OffsetX(v, vp, 0, 0, &x));
  EXPECT_EQ(x, vp->firstIndent + vp->lineLeft[0]);
}

// An HR's line: the offset after the rule is at lineRight + 3.
TEST_F(WalkTest, RuleInOffsetWalk) {
  View* v = Layout("<P>ab<HR>cd</P>", 300, 200);
  vpara* vp = Leaves(v)[0];
  const char* text = vp->para->text;
  const char* hr = std::strchr(text, kTagByte);
  ASSERT_NE(hr, nullptr);
  ASSERT_EQ(html_item_code(hr), TAG_HR);
  const int32_t after = static_cast<int32_t>(hr - text) + html_item_len(hr);
  int line = -1;
  for (int k = 0; k < vp->lineCount; k++)
    if (vp->lineStart[k] == hr) line = k;
  ASSERT_GE(line, 0);
  int32_t x = 0;
  EXPECT_TRUE(OffsetX(v, vp, line, after, &x));
  EXPECT_EQ(x, vp->lineRight[line] + 3);
}

TEST_F(WalkTest, FormFieldOffsetIsFlagged) {
  View* v = Layout("<FORM><P>ab<INPUT NAME=q>cd</P></FORM>", 300, 100);
  vpara* vp = nullptr;
  for (vpara* leaf : Leaves(v))
    if (leaf->para->text && std::strchr(leaf->para->text, kTagByte)) vp = leaf;
  ASSERT_NE(vp, nullptr);
  const char* item = std::strchr(vp->para->text, kTagByte);
  while (item && html_item_code(item) != TAG_INPUT) item = std::strchr(item + 1, kTagByte);
  ASSERT_NE(item, nullptr);
  int32_t x = 0;
  bool field = false;
  EXPECT_TRUE(OffsetX(v, vp, 0, static_cast<int32_t>(item - vp->para->text), &x, &field));
  EXPECT_TRUE(field);
  EXPECT_TRUE(OffsetX(v, vp, 0, 1, &x, &field));
  EXPECT_FALSE(field);
}

// A link wrapped over two lines gives two link areas with one URL, one per
// line, from the link's start to the first line's end and from the second
// line's start to the link's end.
TEST_F(WalkTest, WrappedLinkGivesTwoAreasWithOneUrl) {
  View* v = Layout("<P>aaaa <A HREF=\"target.html\">bbbb cccc dddd</A> eeee</P>", 150, 100);
  vpara* vp = Leaves(v)[0];
  ASSERT_EQ(vp->lineCount, 2) << LineText(vp, 0) << "|" << LineText(vp, 1);
  ViewCollectHotAreas(v);
  ASSERT_EQ(v->linkCount, 2);
  const LinkArea& a = v->linkAreas[0];
  const LinkArea& b = v->linkAreas[1];
  ASSERT_NE(a.url, nullptr);
  ASSERT_NE(b.url, nullptr);
  EXPECT_STREQ(a.url, b.url);
  EXPECT_NE(std::strstr(a.url, "target.html"), nullptr);
  EXPECT_EQ(a.top, vp->y + vp->lineY[0]);
  EXPECT_EQ(b.top, vp->y + vp->lineY[1]);
  EXPECT_EQ(a.bottom, b.top);
  // "aaaa " ends at 18 + 32 + 4 = 54, where the link starts.
  EXPECT_EQ(a.left, 54);
  EXPECT_EQ(b.left, vp->lineLeft[1]);
  EXPECT_GT(a.right, a.left);
  EXPECT_GT(b.right, b.left);
  EXPECT_FALSE(v->linksStale);
  EXPECT_EQ(v->openLinkUrl, nullptr);
  // Collecting again gives the same areas, not twice as many.
  ViewCollectHotAreas(v);
  EXPECT_EQ(v->linkCount, 2);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
}

// The hot-area walks of one vpara: all lines, or from the line at scrollY.
TEST_F(WalkTest, VparaHotAreasFromScrollStartsAtThatLine) {
  View* v = Layout("<P><A HREF=\"a.html\">aaaa bbbb cccc dddd eeee ffff gggg hhhh</A></P>", 130, 200);
  vpara* vp = Leaves(v)[0];
  ASSERT_GE(vp->lineCount, 3);
  ViewClearLinksAndAnchors(v);
  ViewVparaHotAreas(v, vp);
  EXPECT_EQ(v->linkCount, vp->lineCount);
  ViewClearLinksAndAnchors(v);
  v->scrollY = vp->y + vp->lineY[1];
  ViewVparaHotAreasFrom(v, vp);
  // The link opened before the line at scrollY is still found: the state at
  // that line holds it open.
  ASSERT_GE(v->linkCount, 1);
  EXPECT_EQ(v->linkAreas[0].top, vp->y + vp->lineY[1]);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  ViewClearLinksAndAnchors(v);
}

TEST_F(WalkTest, NamedAnchorsAreCollected) {
  View* v = Layout("<P>one</P><P>two <A NAME=\"here\">there</A></P>", 300, 200);
  ViewCollectHotAreas(v);
  bool found = false;
  for (int i = 0; i < v->anchorCount; i++)
    if (v->anchors[i].name && std::strcmp(v->anchors[i].name, "here") == 0) found = true;
  EXPECT_TRUE(found);
}

}  // namespace
namespace {

// Free text (a marquee's content) is drawn by the same walker: items
// applied, a blank run one blank wide, words where they reach past `left`.
TEST_F(WalkTest, FreeTextRunDrawsLikeALine) {
  View* v = Layout("<BODY BGCOLOR=\"#FFFFFF\"><P>ab c<B>d</B>e</P>", 200, 60);
  vpara* vp = Leaves(v)[0];
  const XvtRect all{0, 0, 60, 200};
  xvt_dwin_set_clip(v->drawWindow, &all);
  xvt_dwin_clear(v->drawWindow, 0xFFFFFF);
  ViewPushDefaultStyle(v);
  const char* text = vp->para->text;
  const int32_t end = ViewDrawTextRun(v, vp, text, text + vp->para->length, 10, 40, 0);
  ViewRestoreNesting(v, 0, 0, false);
  xvt_dwin_set_clip(v->drawWindow, nullptr);
  // a 10, b 18, the blank 4, c 30, d 38, e 46, end 54.
  EXPECT_EQ(end, 54);
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &img));
  for (int x : {10, 18, 30, 38, 46}) {
    EXPECT_NE(img.at(x, 39), 0xFFFFFFu) << x;
    EXPECT_EQ(img.at(x - 1, 39), 0xFFFFFFu) << x;
  }
  EXPECT_EQ(img.at(54, 39), 0xFFFFFFu);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
}

}  // namespace
