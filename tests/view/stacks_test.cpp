// Font and style stacks with the hand-checkable test font (12 points: every
// byte 8 pixels, blank 4).
#include "view/stacks.h"

#include "html/lhtml.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/view.h"
#include "view_test_util.h"

namespace {

// Checks the font and style stacks of a View: a push changes the font of the view's drawing
// window, and the matching pop brings the former one back. Size and Style read the window itself
// and not the stacks, so the tests see what a measurement would see. Pushes and pops are called
// directly, without a page, and start from 12 points. Nesting errors end in a message box, so a
// test that provokes one queues the answer before the call.
class StacksTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    xvtk_font_set_test_override(true);
    view.drawWindow = xvtk_pmap_create(NULL_WIN, 1, 64, 64, 0);
    ASSERT_NE(view.drawWindow, NULL_WIN);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(view.drawWindow, f);
    xvt_font_destroy(f);
  }
  void TearDown() override {
    ViewStacksFree(&view);
    xvt_vobj_destroy(view.drawWindow);
    ViewTest::TearDown();
  }
  long Size() { return xvt_dwin_get_font_size(view.drawWindow); }
  uint32_t Style() { return xvt_dwin_get_font_style(view.drawWindow); }
  // Needs at least one pushed style, since at depth 0 the index would be -1; this is why the last
  // pop of each case below has 0 as its html.
  int Html() { return view.htmlSizeStack[view.styleDepth - 1]; }
  View view;
};

TEST_F(StacksTest, HtmlFontSizes) {
  struct Step {
    // mode 0 sets the HTML size, 1 adds to it and -1 subtracts. From 3, a push of 3 with mode 1
    // gives 6, and 9 with mode -1 is held at 1.
    int size, mode;  // a push; size -1 pops
    int html;        // HTML size after it (0: not checked)
    long points;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"SIZE=7 inside SIZE=+3", {{3, 1, 6, 20}, {7, 0, 7, 24}, {-1, 0, 6, 20}, {-1, 0, 0, 12}}},
      {"SIZE=-9 at 3", {{9, -1, 1, 9}, {-1, 0, 0, 12}}},
      {"FONT without SIZE", {{0, 1, 3, 12}, {-1, 0, 0, 12}}},
      {"BIG then SMALL inside", {{1, 1, 4, 14}, {1, -1, 3, 12}, {-1, 0, 4, 14}, {-1, 0, 0, 12}}},
      {"SIZE=+9 clamps to 7", {{9, 1, 7, 24}, {-1, 0, 0, 12}}},
  };
  for (const Case& c : cases) {
    for (const Step& s : c.steps) {
      if (s.size < 0) {
        ViewPopStyle(&view);
      } else {
        ViewPushStyle(&view, 0, nullptr, s.size, s.mode);
      }
      if (s.html) {
        EXPECT_EQ(Html(), s.html) << c.what;
      }
      EXPECT_EQ(Size(), s.points) << c.what;
    }
    EXPECT_EQ(view.styleDepth, 0) << c.what;
  }
}

TEST_F(StacksTest, LadderSteps) {
  struct Case {
    int from, n, to;
  };
  // A size between two rungs counts as the rung below: 15 with no step gives 14, and 19 counts as
  // 18, so one step down is 14. Both ends hold: 6 stays 6, and 40 goes to 36 even when stepping
  // up.
  const Case cases[] = {{12, 1, 14}, {13, 1, 14}, {11, 1, 12}, {16, 1, 18}, {40, 1, 36},
                        {6, -1, 6},  {36, 5, 36}, {15, 0, 14}, {19, -1, 14}};
  for (const Case& c : cases) EXPECT_EQ(ViewSizeStep(c.from, c.n), c.to) << c.from << " " << c.n;
}

TEST_F(StacksTest, SubInSupShrinksOnceAndBitsAccumulate) {
  ViewPushStyle(&view, 0x20000, nullptr, 0, 1);  // SUP
  EXPECT_EQ(Size(), 10);
  ViewPushStyle(&view, 0x10000, nullptr, 0, 1);  // SUB inside it
  EXPECT_EQ(Size(), 10);
  EXPECT_EQ(Style(), 0x30000u);
  ViewPopStyle(&view);
  ViewPopStyle(&view);
  EXPECT_EQ(Size(), 12);
  EXPECT_EQ(Style(), 0u);  // the closed SUP leaves no bits behind
  ViewPushStyle(&view, 0x1, nullptr, 0, 1);
  ViewPushStyle(&view, 0x2, nullptr, 0, 1);
  EXPECT_EQ(Style(), 0x3u);
  ViewPopStyle(&view);
  EXPECT_EQ(Style(), 0x1u);
  ViewPopStyle(&view);
  struct Shrink {
    long from, to;
  };
  // Each shrink agrees with one step down the ladder: 30 counts as 24 and drops to 18, 13 counts
  // as 12 and drops to 10.
  for (const Shrink& s : {Shrink{30, 18}, Shrink{24, 18}, Shrink{20, 14}, Shrink{14, 12}, Shrink{13, 10}, Shrink{9, 8}}) {
    xvt_dwin_set_font_size(view.drawWindow, s.from);
    ViewPushStyle(&view, 0x10000, nullptr, 0, 1);
    EXPECT_EQ(Size(), s.to) << s.from;
    ViewPopStyle(&view);
    // The pop restores the exact former size, so 13 comes back as 13 and not as the rung 12.
    EXPECT_EQ(Size(), s.from);
  }
}

TEST_F(StacksTest, FontsPushRelativeAndKeepOuterStyle) {
  xvt_dwin_set_font_size(view.drawWindow, 10);
  XvtFont tt = xvt_font_create();
  xvt_font_set_family(tt, "Courier New");
  xvt_font_set_size(tt, 14);
  ViewPushFontRelative(&view, tt);  // a 14-point style font in 10-point text
  // The result lies between the font's own 14 and the text's 10, because a relative push fits the
  // font to the text around it.
  EXPECT_EQ(Size(), 12);
  ViewPopFont(&view);
  EXPECT_EQ(Size(), 10);
  // Nested plain fonts keep bold from outside.
  ViewPushFontSame(&view);
  // The style is set on the window directly, after ViewPushFontSame has saved the font, so that
  // the second pop below takes the bold away again.
  xvt_dwin_set_font_style(view.drawWindow, 0x1);
  ViewPushFont(&view, tt);
  EXPECT_EQ(Style(), 0x1u);
  ViewPopFont(&view);
  ViewPopFont(&view);
  EXPECT_EQ(view.fontDepth, 0);
  // Measurements follow the current font (test font at 12: blank 4; at 24: blank 8).
  xvt_dwin_set_font_size(view.drawWindow, 12);
  EXPECT_EQ(ViewBlankWidth(&view), 4);
  // HTML size 7 is 24 points, twice the 12 before, so blank, ascent and descent all double.
  ViewPushStyle(&view, 0, nullptr, 7, 0);
  EXPECT_EQ(ViewBlankWidth(&view), 8);
  int l, a, d;
  ViewFontMetrics(&view, &l, &a, &d);
  EXPECT_EQ(a, 20);
  EXPECT_EQ(d, 6);
  ViewPopStyle(&view);
  EXPECT_EQ(ViewBlankWidth(&view), 4);
  xvt_font_destroy(tt);
}

TEST_F(StacksTest, ImpossibleNestingIsReportedOncePerPageLoad) {
  xvt_test_push_answer(1);
  ViewPopStyle(&view);
  ViewPopFont(&view);
  // Three faults in a row, but only the first opens a box; the later ones stay silent until
  // ViewLayoutErrorsReset.
  ViewRestoreNesting(&view, 3, 3, true);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Emphasis nesting has reached an impossible state");
  ViewLayoutErrorsReset(&view);
  xvt_test_push_answer(1);
  ViewPopFont(&view);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(xvt_test_boxes_seen()[1], "Error: Internal Error: Font nesting has reached an impossible state");
  // During undo replay nothing is reported.
  ViewLayoutErrorsReset(&view);
  ViewUndoReplaying = true;
  ViewPopStyle(&view);
  // The flag is global and would silence the reports that other tests wait for.
  ViewUndoReplaying = false;
  EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
}

TEST_F(StacksTest, NestingBeyondTheLimitStaysBalanced) {
  xvt_test_push_answer(1);
  // The 100 pushes past 30000 add no depth, yet as many pops as pushes end at depth 0 with the
  // font restored, so callers need not know that the limit was hit.
  for (int i = 0; i < 30100; ++i) ViewPushStyle(&view, 0, nullptr, 0, 1);
  EXPECT_EQ(view.styleDepth, 30000);
  for (int i = 0; i < 30100; ++i) ViewPopStyle(&view);
  EXPECT_EQ(view.styleDepth, 0);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);  // once, not per push
  EXPECT_EQ(Size(), 12);
}

TEST_F(StacksTest, TagStyleMaps) {
  EXPECT_EQ(TagParaStyle(TAG_BLOCKQUOTE), 7);
  EXPECT_EQ(TagParaStyle(TAG_PLAINTEXT), 8);
  EXPECT_EQ(TagParaStyle(TAG_H1), 1);
  EXPECT_EQ(TagParaStyle(TAG_H1 + 4), 5);
  // H7 shares index 6, because 7 already belongs to BLOCKQUOTE.
  EXPECT_EQ(TagParaStyle(TAG_H7), 6);
  EXPECT_EQ(TagParaStyle(TAG_CENTER), 0);
  EXPECT_EQ(TagCharStyle(TAG_A), 16);
  EXPECT_EQ(TagCharStyle(html_tag_code("STRONG")), 12);
  EXPECT_EQ(TagCharStyle(html_tag_code("DEL")), 10);
  EXPECT_EQ(TagCharStyle(html_tag_code("VAR")), 15);
  xvt_test_push_answer(1);
  EXPECT_EQ(TagCharStyle(TAG_FONT), 0);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Unknown style tag");
}

}  // namespace
