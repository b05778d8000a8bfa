// Released vparas wait as spares: the next layout takes them again and the
// idle pass frees a bounded number a call.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout_test_util.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

class VparaSpareTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    while (VparaSpareCount()) VparaFreeSpare();
  }
  static std::vector<vpara*> All(View* v) {
    std::vector<vpara*> out;
    for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp)) out.push_back(vp);
    return out;
  }
};

TEST_F(VparaSpareTest, ReleasedRecordsAreReusedAndDrainedInSteps) {
  std::string html;
  for (int i = 0; i < 30; i++) html += "<P>paragraph " + std::to_string(i) + "</P>";
  html += "<UL><LI>one<LI>two</UL>";
  View* v = Layout(html, 300, 200);
  const std::vector<vpara*> before = All(v);
  const size_t n = before.size();
  ASSERT_GT(n, static_cast<size_t>(kVparaSparesPerPass));

  ViewFreeLayout(v);
  EXPECT_EQ(VparaSpareCount(), n);
  // The same page laid out again is built from the spares alone.
  ViewRelayout(v);
  EXPECT_EQ(VparaSpareCount(), 0u);
  const std::vector<vpara*> after = All(v);
  EXPECT_EQ(std::set<vpara*>(after.begin(), after.end()), std::set<vpara*>(before.begin(), before.end()));
  // Taken records start empty.
  for (vpara* vp : after) {
    EXPECT_EQ(vp->flags & kVparaRedraw, 0u);
    EXPECT_LE(vp->lineCount, vp->lineCapacity);
  }

  ViewFreeLayout(v);
  VparaFreeSpare();
  EXPECT_EQ(VparaSpareCount(), n - kVparaSparesPerPass);
  while (VparaSpareCount()) VparaFreeSpare();
  VparaFreeSpare();  // nothing left: nothing happens
  EXPECT_EQ(VparaSpareCount(), 0u);
}

}  // namespace
