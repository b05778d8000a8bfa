// TAB stops and SPACER sizes with the test font at 12 points (leading 2,
// ascent 10, descent 3: an INDENT step is (2 + 10 + 3) / 2 = 7 pixels).
#include <string>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/spacing.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view_test_util.h"

namespace {

// Checks TabStop and SpacerMeasure on single encoded tags, with no page laid out. Tag encodes a
// tag name and attribute text as one item, copied by the item's own length and not up to a zero
// byte. The fixture supplies a View drawing on a small pixmap in the test font and a bare vpara.
// Both table tests run their rows in order on the same objects, so an anchor or a descent left by
// one row is what later rows expect, and the rows cannot be reordered.
std::string Tag(const char* name, const char* attrs) {
  char buf[1200];
  html_make_tag_attrs(buf, html_tag_code(name), attrs);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

class SpacingTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    xvtk_font_set_test_override(true);
    view.drawWindow = xvtk_pmap_create(NULL_WIN, 1, 64, 64, 0);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(view.drawWindow, f);
    xvt_font_destroy(f);
    // An indent stop counts from leftIndent plus TabStop's last argument, 4 + 5 = 9; y is stored
    // with each recorded anchor.
    vp.leftIndent = 4;
    vp.y = 100;
  }
  void TearDown() override {
    ViewFreeTables(&view);
    xvt_vobj_destroy(view.drawWindow);
    ViewTest::TearDown();
  }
  View view;
  vpara vp;
};

TEST_F(SpacingTest, TabStops) {
  struct Case {
    const char* attrs;
    int x;
    int want;
  } cases[] = {
      {"INDENT=3", 50, 5 + 4 + 3 * 7},
      {"INDENT=0 ALIGN=right", 50, 9},
      {"TO=nowhere", 50, -1},               // no such anchor, no INDENT
      {"TO=nowhere INDENT=2", 50, 9 + 14},  // falls back to INDENT
      {"ID=col2", 77, -1},                  // names an anchor, moves nothing
      {"TO=col2 INDENT=9", 10, 77},         // the anchor's x wins
      {"ID=col2", 300, -1},                 // a second ID of that name is ignored
      {"TO=col2", 0, 77},
      {"INDENT=99999999", 0, 32767},        // clamped, never wraps
      {"INDENT=-99999999", 0, -32768},
  };
  for (const Case& c : cases) {
    const std::string item = Tag("TAB", c.attrs);
    EXPECT_EQ(TabStop(&view, &vp, item.c_str(), c.x, 5), c.want) << c.attrs;
  }
  // Two rows name col2, at x 77 and then 300, yet one anchor exists and it keeps the first x.
  ASSERT_EQ(view.anchorCount, 1);
  EXPECT_EQ(view.anchors[0].x, 77);
  EXPECT_EQ(view.anchors[0].y, 100);
}

TEST_F(SpacingTest, Spacers) {
  Para para{};
  vp.para = &para;
  ASSERT_TRUE(VparaAddLine(&vp, nullptr, 0));
  vp.lineDescent[0] = 3;
  // want is the width to advance, or a negative code when the spacer takes none. descent is the
  // running value after the row: a vertical spacer adds its size (3 + 20 = 23) only when
  // addVertical is true; otherwise the size is just returned.
  struct Case {
    const char* attrs;
    bool addVertical;
    int want;
    int descent;
  } cases[] = {
      {"", false, 10, 3},
      {"SIZE=25", true, 25, 3},
      {"TYPE=block SIZE=25", true, -2, 3},
      {"TYPE=VERTICAL SIZE=20", true, -1, 23},
      {"TYPE=vertical SIZE=20", false, 20, 23},
      {"SIZE=-40", false, 0, 23},
      {"SIZE=4000000000", false, kSpacingLimit, 23},
      {"TYPE=vertical SIZE=4000000000", true, -1, 23 + kSpacingLimit},
  };
  for (const Case& c : cases) {
    const std::string item = Tag("SPACER", c.attrs);
    EXPECT_EQ(SpacerMeasure(&vp, item.c_str(), 0, c.addVertical), c.want) << c.attrs;
    EXPECT_EQ(vp.lineDescent[0], c.descent) << c.attrs;
  }
  // A line the paragraph does not hold is left alone.
  const std::string v = Tag("SPACER", "TYPE=vertical");
  EXPECT_EQ(SpacerMeasure(&vp, v.c_str(), 5, true), -1);
}

TEST_F(SpacingTest, VparaLinesStopAtTheLimit) {
  vpara big;
  for (int i = 0; i < kVparaMaxLines; i++) ASSERT_TRUE(VparaAddLine(&big, nullptr, i));
  // The refused call must leave lineCount as it was, and the capacity must cover every line
  // counted.
  EXPECT_FALSE(VparaAddLine(&big, nullptr, 0));
  EXPECT_EQ(big.lineCount, kVparaMaxLines);
  EXPECT_GE(big.lineCapacity, big.lineCount);
}

}  // namespace
