// The record pool: records in slabs, found again by address, slabs given
// back once empty, free records unreadable to the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "base/sanitizer.h"
#include "base/slab_pool.h"

namespace {

TEST(SlabPoolTest, RecordsFillSlabsAndSlabsGoBackWhenEmpty) {
  struct Case {
    size_t bytes, align;
  };
  for (const Case c : {Case{56, 8}, Case{104, 8}, Case{3, 1}, Case{48, 16}}) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, aligned " << c.align);
    SlabPool pool(c.bytes, c.align);
    ASSERT_GE(pool.RecordBytes(), c.bytes);
    std::vector<unsigned char*> taken;
    for (int i = 0; i < 5000; ++i) {
      auto* r = static_cast<unsigned char*>(pool.Take());
      ASSERT_NE(r, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(r) % c.align, 0u);
      std::memset(r, 0xA5, c.bytes);  // the whole record is writable
      taken.push_back(r);
    }
    EXPECT_EQ(std::set<unsigned char*>(taken.begin(), taken.end()).size(), taken.size());
    // No two records overlap.
    std::vector<unsigned char*> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], static_cast<long>(c.bytes));
    const size_t full = pool.SlabCount();
    EXPECT_GT(full, 1u);
    for (unsigned char* r : taken) EXPECT_TRUE(pool.Holds(r));
    void* elsewhere = std::malloc(c.bytes);
    EXPECT_FALSE(pool.Holds(elsewhere));
    std::free(elsewhere);
    if (pool.RecordBytes() > 1) {
      EXPECT_FALSE(pool.Holds(taken[5] + 1));  // inside a record, not its start
    }

    // Every other record back, in a scrambled order: freed slots are
    // reused before fresh room, and no slab empties yet.
    std::vector<unsigned char*> back;
    for (size_t i = 0; i < taken.size() / 2; ++i) back.push_back(taken[2 * ((i * 7919) % (taken.size() / 2))]);
    for (unsigned char* r : back) pool.Give(r);
#ifdef BRELVO_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(back.front() + c.bytes - 1));
#endif
    EXPECT_EQ(pool.SlabCount(), full);
    std::set<unsigned char*> reused;
    for (size_t i = 0; i < back.size(); ++i) reused.insert(static_cast<unsigned char*>(pool.Take()));
    EXPECT_EQ(reused, std::set<unsigned char*>(back.begin(), back.end()));
    EXPECT_EQ(pool.SlabCount(), full);

    for (unsigned char* r : taken) pool.Give(r);
    EXPECT_EQ(pool.SlabCount(), 0u);
  }
}

}  // namespace
