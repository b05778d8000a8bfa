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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SPARE_TEST_ASAN 1
#endif
#ifdef SPARE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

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

// A long page's records fill several slabs; freeing the page gives every
// slab back, and a released record stays unreadable to the sanitizer both
// as a spare and once back in its slab.
TEST_F(VparaSpareTest, SlabsGoBackWhenTheirRecordsAreFreed) {
  const size_t slabsBefore = VparaSlabCount();
  std::string html;
  for (int i = 0; i < 400; i++) html += "<P>p" + std::to_string(i) + "</P>";
  View* v = Layout(html, 300, 200);
  const std::vector<vpara*> all = All(v);
  ASSERT_GE(all.size(), 400u);
  EXPECT_GT(VparaSlabCount(), slabsBefore + 1);  // several slabs
  std::set<vpara*> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), all.size());
  vpara* probe = all[all.size() / 2];

  ViewFreeLayout(v);
#ifdef SPARE_TEST_ASAN
  EXPECT_TRUE(__asan_address_is_poisoned(probe));
#endif
  while (VparaSpareCount()) VparaFreeSpare();
#ifdef SPARE_TEST_ASAN
  EXPECT_TRUE(__asan_address_is_poisoned(probe) || VparaSlabCount() == slabsBefore);
#endif
  EXPECT_EQ(VparaSlabCount(), slabsBefore);
  (void)probe;

  // Laid out again, from fresh slabs.
  ViewRelayout(v);
  EXPECT_EQ(All(v).size(), all.size());
  EXPECT_GT(VparaSlabCount(), slabsBefore);
}

}  // namespace
