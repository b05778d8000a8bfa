/*
 * Checks the base helpers for strings, memory blocks, rectangles, debug output and internal
 * errors, mostly with values at the edge of a limit. The memory tests pair each block from the
 * allocator or the string copiers with myfree. Message boxes are not shown to a user here: the
 * tests read them back from the list kept by the xvt test layer, and queue an answer before a box
 * is due. The debug flag and the error hook are global state, so the tests that change them put
 * them back before ending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "platform/testing/xvt_test.h"

namespace {

// Reduces a result to -1, 0 or 1, since the table fixes only the sign of a comparison and not its
// size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, CaseInsensitiveCompare) {
  struct Case {
    const char* a;
    const char* b;
    int want;  // sign of the result
  } cases[] = {
      {"Hello", "hELLO", 0}, {"A", "b", -1}, {"", "", 0},     {"b", "A", 1},
      {"abc", "ab", 1},      {"ab", "abc", -1}, {"\xC9", "\xE9", -1},  // only ASCII folds
      {"[", "{", -1},  // '[' sorts before '{' after folding letters only
  };
  // The last row catches folding done by setting bit 0x20 on every byte, which would turn '['
  // (0x5B) into '{' (0x7B) and report them equal.
  for (const auto& c : cases)
    EXPECT_EQ(sign(mystricmp(c.a, c.b)), c.want) << c.a << " vs " << c.b;
}

TEST(Strings, CaseInsensitiveCompareBounded) {
  EXPECT_EQ(mystrnicmp("abc", "xyz", 0), 0);
  EXPECT_EQ(mystrnicmp("HREFx", "hrefy", 4), 0);
  // The fifth byte now counts, and 'x' sorts before 'y'; with a limit of 4 the same strings were
  // equal.
  EXPECT_LT(mystrnicmp("HREFx", "hrefy", 5), 0);
  EXPECT_EQ(mystrnicmp("ab", "AB", 10), 0);  // stops at the common NUL
}

TEST(Strings, FindWord) {
  const char* text = "a href=x";
  EXPECT_EQ(mystristr(text, "HREF"), text + 2);
  EXPECT_EQ(mystristr("", "HREF"), nullptr);
  // An empty text gives null even for an empty word, whereas an empty word in a non-empty text
  // matches at its start.
  EXPECT_EQ(mystristr("", ""), nullptr);
  EXPECT_EQ(mystristr(text, ""), text);
  EXPECT_EQ(mystristr("hre", "HREF"), nullptr);  // no read past the text
}

TEST(Memory, CopiesAreCappedAndTerminated) {
  std::string big(70000, 'x');
  char* copy = mystrndup(big.data(), big.size());
  // The copy of 70000 characters is cut to 65534 plus the terminating NUL.
  EXPECT_EQ(std::strlen(copy), 65534u);
  myfree(copy);
  EXPECT_EQ(mystrdup(nullptr), nullptr);
  char* s = mystrdup("abc");
  EXPECT_STREQ(s, "abc");
  myfree(s);
}

TEST(Memory, AllocIsZeroedAndReallocKeepsContents) {
  auto* p = static_cast<unsigned char*>(myalloc(100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 7, 100);
  p = static_cast<unsigned char*>(myrealloc(p, 1000));
  ASSERT_NE(p, nullptr);
  // Byte 99 is the last one of the old block, so the whole of its contents was carried over.
  EXPECT_EQ(p[99], 7);
  myfree(p);
  myfree(nullptr);
  // Reallocating null acts as a fresh allocation, zeroed up to its last byte.
  void* q = myrealloc(nullptr, 10);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(static_cast<char*>(q)[9], 0);
  myfree(q);
}

TEST(Memory, OversizedRequestIsServedWholeWithoutABox) {
  size_t before = xvt_test_boxes_seen().size();
  auto* p = static_cast<char*>(myalloc(70000));
  p[69999] = 1;  // the whole block is usable (ASan checks it)
  p = static_cast<char*>(myrealloc(p, 80000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[69999], 1);
  p[79999] = 2;
  myfree(p);
  EXPECT_EQ(xvt_test_boxes_seen().size(), before);
}

TEST(Rects, ClampToSixteenBits) {
  // The fields are in the order top, left, bottom, right. Each is clamped by itself to
  // -16000..16000, so -20000 and 40000 change while -5 and 300 pass through.
  Rect32 r{-20000, -5, 40000, 300};
  XvtRect c = PointClamp16(r);
  EXPECT_EQ(c.top, -16000);
  EXPECT_EQ(c.bottom, 16000);
  EXPECT_EQ(c.left, -5);
  EXPECT_EQ(c.right, 300);
  Rect32 in{10, 1, 20, 2};
  EXPECT_EQ(PointClamp16(in).top, 10);
  EXPECT_EQ(PointClamp16(in).bottom, 20);
}

TEST(Log, SilentUnlessDebugging) {
  debugFlag = 0;
  EXPECT_EQ(DebugLog("x %d\n", 1), 0);
  debugFlag = 1;
  testing::internal::CaptureStdout();
  DebugLog("value %d\n", 42);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 42\n");
  debugFlag = 0;
}

// Kept outside the test because the hook is a lambda without captures and can only reach a
// variable like this one.
int hookCalls = 0;
TEST(InternalError, ShowsTheErrorBoxAfterTheHook) {
  ReportInternalErrorSetHook([] { ++hookCalls; });
  xvt_test_push_answer(1);
  ReportInternalError("vpar==NULL in InsertParaUnder");
  ReportInternalErrorSetHook(nullptr);
  EXPECT_EQ(hookCalls, 1);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: vpar==NULL in InsertParaUnder");
}

}  // namespace
