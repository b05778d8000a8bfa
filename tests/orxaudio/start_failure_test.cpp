// A start-up that cannot allocate the engine record leaves the library
// refusing every later start-up, while one that fails in a later step may be
// tried again. The engine record is the start-up's first nothrow allocation,
// which this test program can make fail once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "audio_fixture.h"

namespace {
bool g_failNextNothrow = false;
}

// Passes every nothrow allocation to the ordinary one (so that the deleting
// side matches), except the one a test asks to fail.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_failNextNothrow) {
    g_failNextNothrow = false;
    return nullptr;
  }
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}

using namespace kxatest;

TEST(AudioStartFailure, NoEngineRecordRefusesLaterStartUps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process: the refusal lasts for the rest of the process.
  EXPECT_EXIT(
      {
        StopEngine();
        xvt_wave_use_none();
        g_failNextNothrow = true;
        const int32_t first = KxAStartUp();
        const int32_t second = KxAStartUp();
        int32_t st[8];
        const int32_t status = KxAStatus(st, sizeof st);
        std::exit(first == KXA_MemErr && second == KXA_OldErr && status == KXA_InitErr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // This process was not touched: it starts as before.
  StopEngine();
  EXPECT_EQ(KxAStartUp(), 0);
  StopEngine();
}
