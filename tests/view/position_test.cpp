// Positions against drawing: every drawn character's offset maps to a point
// inside the glyph box drawing paints, and the box's centre maps back to the
// character; and the hit-test cases of clicks around lines.
//
// With the test font every glyph is a box starting at the byte's x, one
// pixel narrower than its advance.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"
#include "layout_test_util.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/position.h"

namespace {

std::string ReadPage(const char* name) { return ReadFixturePage(name); }

class PositionTest : public LayoutTest {
 protected:
  static ViewPosition At(vpara* vp, int32_t offset) {
    ViewPosition p;
    p.vp = vp;
    p.offset = offset;
    p.flags = kPosText;
    return p;
  }
  static ViewPosition Hit(View* v, int32_t x, int32_t y) {
    ViewPosition p;
    p.x = x;
    p.y = y;
    ViewPositionFromPoint(v, &p, true, nullptr);
    return p;
  }
  void CheckAgreement(View* v);
};

void PositionTest::CheckAgreement(View* v) {
  ViewRedrawAll(v);
  XvtTestImage img;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &img));
  const uint32_t bg = img.at(1, 1);
  int checked = 0;
  for (vpara* vp : Leaves(v)) {
    if (!vp->para || !vp->para->text || vp->lineCount == 0) continue;
    const char* text = vp->para->text;
    for (int32_t off = 0; off < vp->para->length; off++) {
      const unsigned char c = static_cast<unsigned char>(text[off]);
      if (c == kTagByte) {
        off += html_item_len(text + off) - 1;
        continue;
      }
      if (LineCharClass(c) != 3) continue;
      ViewPosition p = At(vp, off);
      ViewPositionToPoint(v, &p);
      ASSERT_TRUE(p.flags & kPosCoords);
      // Glyph rows of the line: from the line top down to the baseline.
      const int top = p.y, base = p.y + p.lineAscent;
      auto inkAt = [&](int x) {
        for (int y = top; y < base; y++)
          if (img.at(x, y) != bg) return true;
        return false;
      };
      ASSERT_TRUE(inkAt(p.x)) << "offset " << off << " '" << c << "' x " << p.x << " y " << p.y;
      EXPECT_FALSE(inkAt(p.x - 1)) << "offset " << off << " x " << p.x;
      int right = p.x;
      while (right < img.width && inkAt(right)) ++right;
      // The box's centre gives the character back.
      ViewPosition h = Hit(v, (p.x + right - 1) / 2, (top + base) / 2);
      EXPECT_EQ(h.vp, vp) << "offset " << off;
      EXPECT_EQ(h.offset, off) << "offset " << off << " box " << p.x << ".." << right;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
}

TEST_F(PositionTest, FixturePagesAgreeWithDrawing) {
  for (const char* name : {"text.html", "lists.html", "pre.html", "float.html"}) {
    SCOPED_TRACE(name);
    CheckAgreement(Layout(ReadPage(name), 600, 1200));
  }
}

// Nested styled blocks and inline pictures measure as they are drawn.
TEST_F(PositionTest, NestedStylesAndImagesAgreeWithDrawing) {
  CheckAgreement(Layout(
      "<BODY BGCOLOR=\"#FFFFFF\"><BLOCKQUOTE><DIV STYLE=\"font-size: 150%\">big <B>words</B> in a quote"
      "</DIV></BLOCKQUOTE><H2>Head <IMG SRC=\"x.gif\" WIDTH=30 HEIGHT=10> line</H2>"
      "<UL><LI>item <I>one</I><LI>two <FONT SIZE=+2>big</FONT></UL>"
      "<TABLE><TR><TD>cell one<TD>cell two</TABLE><P ALIGN=RIGHT>right side</P>",
      400, 800));
}

struct HitCase {
  const char* what;
  int x, y;      // document point
  int line;      // line of the expected offset
  int32_t offset;  // -1: the end of the line's text
};

// One paragraph "aaaa bbbb cccc dddd eeee ffff" at 120 px wraps; every case
// is worked out from the test font (advance 8 px for "a" at the default
// size, taken from the positions themselves).
TEST_F(PositionTest, HitsAroundLines) {
  View* v = Layout("<P>aaaa bbbb cccc dddd eeee ffff</P><P>last</P>", 120, 200);
  vpara* vp = Leaves(v)[0];
  ASSERT_GE(vp->lineCount, 2);
  ViewPosition a0 = At(vp, 0), a1 = At(vp, 1);
  ViewPositionToPoint(v, &a0);
  ViewPositionToPoint(v, &a1);
  const int adv = a1.x - a0.x;
  ASSERT_GT(adv, 2);
  const int y0 = a0.y + 2;
  // Above the top margin: the default position.
  ViewPosition top = Hit(v, 30, 5);
  EXPECT_EQ(top.vp, nullptr);
  EXPECT_EQ(top.x, 18);
  EXPECT_EQ(top.y, 5);
  // Left half of "a" #2 gives offset 1, right half offset 2.
  EXPECT_EQ(Hit(v, a1.x + adv / 2 - 1, y0).offset, 1);
  EXPECT_EQ(Hit(v, a1.x + adv / 2 + 1, y0).offset, 2);
  // Left of the line: its start.
  EXPECT_EQ(Hit(v, 0, y0).offset, 0);
  // Right of a wrapped line's end: before its trailing blank, on this line.
  ViewPosition r = Hit(v, 119, y0);
  const int32_t next = static_cast<int32_t>(vp->lineStart[1] - vp->para->text);
  EXPECT_EQ(r.offset, next - 1);
  EXPECT_EQ(r.y, a0.y);
  // Below the last paragraph: the end of its text.
  vpara* last = Leaves(v)[1];
  ViewPosition b = Hit(v, 10, last->y + last->height + 50);
  EXPECT_EQ(b.vp, last);
  EXPECT_EQ(b.offset, last->para->length);
  // The start of line 1 is shown at line 1's start.
  ViewPosition s1 = At(vp, next);
  ViewPositionToPoint(v, &s1);
  EXPECT_EQ(s1.y, vp->y + vp->lineY[1]);
  EXPECT_EQ(s1.x, vp->leftIndent + vp->lineLeft[1]);
}

// In preformatted text a click just right of a tab's middle lands after it.
TEST_F(PositionTest, PreformattedTabHit) {
  View* v = Layout("<PRE>ab\tcd</PRE>", 300, 100);
  vpara* vp = nullptr;
  for (vpara* l : Leaves(v))
    if (l->para && l->para->length >= 5) vp = l;
  ASSERT_NE(vp, nullptr);
  const char* text = vp->para->text;
  const int32_t tab = static_cast<int32_t>(std::strchr(text, '\t') - text);
  ViewPosition t0 = At(vp, tab), t1 = At(vp, tab + 1);
  ViewPositionToPoint(v, &t0);
  ViewPositionToPoint(v, &t1);
  ASSERT_GT(t1.x - t0.x, 4);
  const int mid = t0.x + (t1.x - t0.x) / 2;
  EXPECT_EQ(Hit(v, mid + 1, t0.y + 2).offset, tab + 1);
  EXPECT_EQ(Hit(v, mid - 1, t0.y + 2).offset, tab);
}

TEST_F(PositionTest, FindVparaAndGetPosition) {
  View* v = Layout("<UL><LI>one<LI>two</UL><P>three</P>", 300, 200);
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 3u);
  for (vpara* l : leaves) EXPECT_EQ(ViewFindVpara(v, nullptr, l->para->id), l);
  EXPECT_EQ(ViewFindVpara(v, leaves[2], leaves[0]->para->id), leaves[0]);  // a later hint is dropped
  EXPECT_EQ(ViewFindVpara(v, nullptr, 999), nullptr);
  ViewPosition p;
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  ViewGetPosition(v, nullptr, leaves[2]->para->id, 50, &p);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Bad offset in ViewGetPosition");
  EXPECT_EQ(p.offset, leaves[2]->para->length);
  EXPECT_TRUE(p.flags & kPosCoords);
  ViewSelection s;
  ViewMakeSelection(v, &s, leaves[2]->para->id, 3, leaves[0]->para->id, 1);
  EXPECT_EQ(s.anchor.vp, leaves[0]);
  EXPECT_EQ(s.anchor.offset, 1);
  EXPECT_EQ(s.end.vp, leaves[2]);
  EXPECT_FALSE(s.anchor.flags & kSelCaret);
  ViewMakeSelection(v, &s, leaves[1]->para->id, 2, leaves[1]->para->id, 2);
  EXPECT_TRUE(s.anchor.flags & kSelCaret);
}

}  // namespace
