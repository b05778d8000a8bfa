// A long page's first layout shows the window's worth at its top once the
// paragraphs there are laid out, before it formats the rest: that early
// screen holds the same pixels as the finished layout's, the layout it goes
// on to make is the one made without it, and pages that end elsewhere (a
// short page, a page going to an anchor, a second layout) show none.
#include <string>
#include <vector>

#include "base/mem.h"
#include "common/page_gen.h"
#include "layout_boxes.h"
#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"
#include "view/draw.h"

namespace {

// What the hook saw: how often it came, the window's pixels then, and how
// many top-level paragraphs were laid out by that time.
struct Early {
  int calls = 0;
  XvtTestImage pixels;
  int topLevel = 0;
};
Early early;

int TopLevelCount(const View* v) {
  int n = 0;
  for (const vpara* vp = v->vparaRoot; vp; vp = vp->next) ++n;
  return n;
}

void Seen(View* v) {
  ++early.calls;
  xvt_test_window_image(v->screenWindow, &early.pixels);
  early.topLevel = TopLevelCount(v);
}

// The first row of pixels where two pictures differ, or -1.
int FirstDifferingRow(const XvtTestImage& a, const XvtTestImage& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((a.at(x, y) & 0xFFFFFFu) != (b.at(x, y) & 0xFFFFFFu)) return y;
  return -1;
}

struct PageCase {
  const char* name;
  std::string html;
};

std::vector<PageCase> LongPages() {
  std::string rows = "<TABLE BORDER=1 WIDTH=\"100%\"><TR><TH>a<TH>b";
  for (int r = 0; r < 60; ++r)
    rows += "<TR><TD>row " + std::to_string(r) + " of a table that crosses the bottom<TD ALIGN=RIGHT>" +
            std::to_string(r * 7);
  rows += "</TABLE><P>after the table</P>";
  std::string floats;
  for (int k = 0; k < 40; ++k)
    floats += "<TABLE ALIGN=LEFT WIDTH=120 BORDER=1><TR><TD>float " + std::to_string(k) +
              "</TABLE><P>text flowing beside the floating table, long enough to wrap round it twice over</P>";
  std::string lists = "<H1>Lists</H1>";
  for (int k = 0; k < 30; ++k) lists += "<UL><LI>item <B>bold</B> <A HREF=\"#x\">link</A><LI>more</UL><HR>";
  return {
      {"Generated40000", BenchGeneratePage(40000, 32)},
      {"Generated12000", BenchGeneratePage(12000, 7)},
      {"TableAcrossTheBottom", "<P>before</P>" + rows},
      {"FloatingTables", floats},
      {"ListsAndRules", lists},
  };
}

class FirstScreenBase : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    saved = LayoutHooksGet();
    LayoutHooks h = saved;
    h.firstScreenShown = Seen;
    LayoutHooksInstall(h);
    early = Early{};
  }
  void TearDown() override {
    LayoutHooksInstall(saved);
    LayoutTest::TearDown();
  }
  LayoutHooks saved;
};
class FirstScreenTest : public FirstScreenBase, public ::testing::WithParamInterface<PageCase> {};

std::string Boxes(const View* v) {
  std::string s;
  layout_boxes::Boxes(v->vparaRoot, &s);
  return s + " height " + std::to_string(v->documentHeight) + "/" + std::to_string(v->layoutHeight);
}

// The early screen comes once, while paragraphs below are still to be laid
// out, and shows what the finished layout shows there.
TEST_P(FirstScreenTest, EarlyScreenIsTheFinishedFirstScreen) {
  View* v = Layout(GetParam().html, 500, 300);
  ASSERT_EQ(early.calls, 1);
  EXPECT_LT(early.topLevel, TopLevelCount(v)) << "the rest of the page was laid out before it showed";
  ViewRedrawAll(v);
  XvtTestImage finished;
  ASSERT_TRUE(xvt_test_window_image(v->screenWindow, &finished));
  EXPECT_EQ(FirstDifferingRow(early.pixels, finished), -1);
  int ink = 0;
  for (int y = 0; y < finished.height; ++y)
    for (int x = 0; x < finished.width; ++x) ink += (finished.at(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
  EXPECT_GT(ink, 500) << "the first screen shows nothing";
}

// Drawing in the middle of the layout leaves it as it would have been: the
// same boxes and pixels as a layout that showed no early screen (one going
// to an anchor), here and after a second layout.
TEST_P(FirstScreenTest, LayoutIsTheOneMadeWithoutIt) {
  View* shown = Layout(GetParam().html, 500, 300);
  ASSERT_EQ(early.calls, 1);
  View* plain = MakePage(GetParam().html, 500, 300);
  plain->pendingFragment = mystrdup("x");
  ViewRelayout(plain);
  EXPECT_EQ(early.calls, 1) << "a page going to an anchor showed its top early";
  EXPECT_EQ(Boxes(shown), Boxes(plain));
  ViewRedrawAll(shown);
  ViewRedrawAll(plain);
  XvtTestImage a, b;
  ASSERT_TRUE(xvt_test_window_image(shown->screenWindow, &a));
  ASSERT_TRUE(xvt_test_window_image(plain->screenWindow, &b));
  EXPECT_EQ(FirstDifferingRow(a, b), -1);
  // A second layout of a view already laid out shows nothing early.
  ViewRelayout(shown);
  EXPECT_EQ(early.calls, 1);
  EXPECT_EQ(Boxes(shown), Boxes(plain));
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; }
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Pages, FirstScreenTest, ::testing::ValuesIn(LongPages()), CaseName);

// A page the window holds whole is simply laid out and drawn.
TEST_F(FirstScreenBase, ShortPageShowsNothingEarly) {
  Layout("<H1>Short</H1><P>one paragraph</P><TABLE BORDER=1><TR><TD>a<TD>b</TABLE>", 500, 300);
  EXPECT_EQ(early.calls, 0);
}

}  // namespace
