// The leak check of a sanitized test run survives a thread whose block of
// thread-local storage for a dynamically loaded library starts 16 bytes into
// a page. The runtime's guess at such a block's bounds took the allocator's
// own chunk header for a header of the C library's, and the check then
// scanned gigabytes from a small address and died in its tracer after every
// assertion had passed (a picture codec loaded by the PDF writer did it,
// whenever the heap happened to fall that way).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define BRELVO_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVO_HAVE_LSAN 1
#endif
#endif

#ifdef BRELVO_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using SlotFn = long* (*)();

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kBadOffset = 16;

// A thread that tries to have its block for the library's slot allocated 16
// bytes into a page: small blocks of the same size class are taken until the
// next one would start there, then the slot is touched. When the block
// landed there the thread stays alive (the case the leak check must
// survive) until released; otherwise it ends at once.
class Placer {
 public:
  explicit Placer(SlotFn slot) : thread_([this, slot] { Run(slot); }) {}
  ~Placer() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      release_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Whether the block landed where asked; false also when the thread did not
  // say within a generous bound.
  bool Placed() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return said_; });
    return said_ && placed_;
  }

 private:
  void Run(SlotFn slot) {
    void* taken[2048];
    int n = 0;
    intptr_t step = 0;
    for (; n < 2048; ++n) {
      taken[n] = std::malloc(8);
      if (n > 0) step = reinterpret_cast<intptr_t>(taken[n]) - reinterpret_cast<intptr_t>(taken[n - 1]);
      const uintptr_t next = reinterpret_cast<uintptr_t>(taken[n]) + static_cast<uintptr_t>(step);
      if (n > 0 && step != 0 && step > -256 && step < 256 && next % kPage == kBadOffset) {
        ++n;
        break;
      }
    }
    const bool at = reinterpret_cast<uintptr_t>(slot()) % kPage == kBadOffset;
    *slot() = 1;
    for (int i = 0; i < n; ++i) std::free(taken[i]);
    std::unique_lock<std::mutex> lock(mu_);
    said_ = true;
    placed_ = at;
    cv_.notify_all();
    if (at) cv_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool said_ = false;
  bool placed_ = false;
  bool release_ = false;
  std::thread thread_;
};

TEST(LeakCheck, SurvivesADynamicTlsBlockStartingSixteenBytesIntoAPage) {
#ifndef BRELVO_HAVE_LSAN
  GTEST_SKIP() << "not a sanitized build";
#else
  void* lib = dlopen(DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto slot = reinterpret_cast<SlotFn>(dlsym(lib, "dynamic_tls_slot"));
  ASSERT_NE(slot, nullptr);
  bool placed = false;
  for (int attempt = 0; attempt < 64 && !placed; ++attempt) {
    Placer p(slot);
    placed = p.Placed();
    // With the thread alive and its block where the bad guess happens, the
    // check runs as it does at exit; it comes back (and finds nothing).
    if (placed) {
      EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
  }
  ASSERT_TRUE(placed) << "no attempt put the block 16 bytes into a page";
  dlclose(lib);
#endif
}

}  // namespace
