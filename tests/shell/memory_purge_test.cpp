// The low-memory path as the running program has it: an allocation that
// fails purges what can be rebuilt and tries again; the purge drops stored
// passwords and the layout of a page left in a window's history (which is
// laid out again when Back shows it), never the page shown.
#include <gtest/gtest.h>

#include <cstdlib>

#include "crud/credential.h"
#include "document/services.h"
#include "shell/memory_hooks.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

int failuresLeft = 0;
int attempts = 0;
void* FailingAlloc(size_t size) {
  ++attempts;
  if (failuresLeft > 0) {
    --failuresLeft;
    return nullptr;
  }
  return std::malloc(size);
}

class MemoryPurgeRun : public ShellRun {
 protected:
  // The first page, then the second in the same window: the first stays
  // laid out in the window's history.
  PageWindow* OpenTwoInOne() {
    Start({Fixture("first.html")});
    EXPECT_TRUE(TickUntil([&] { return Shows("First Page"); }));
    PageWindow* pw = Window();
    FollowURL(Fixture("second.html").c_str(), pw->view, "test");
    EXPECT_TRUE(TickUntil([&] { return Shows("Second Page"); }, 400));
    EXPECT_NE(pw->view->back, nullptr);
    return pw;
  }
};

TEST_F(MemoryPurgeRun, AFailedAllocationPurgesAndTriesAgain) {
  PageWindow* pw = OpenTwoInOne();
  View* hidden = pw->view->back;
  ASSERT_NE(hidden->vparaRoot, nullptr);
  credential_store("http://127.0.0.1/private/", credential_basic("alice:secret"));
  auto basic = [] {
    const Credential* c = credential_for_url("http://127.0.0.1/private/x.html");
    return c && c->scheme && std::string(c->scheme) == "Basic";
  };
  ASSERT_TRUE(basic());

  // One failure: one purge, at level 0, then the block.
  failuresLeft = 1;
  attempts = 0;
  void* p = MemAllocPurging(100, FailingAlloc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(attempts, 2);
  std::free(p);
  EXPECT_FALSE(basic());  // the password typed for the folder is gone
  EXPECT_EQ(hidden->vparaRoot, nullptr);
  EXPECT_NE(pw->view->vparaRoot, nullptr);  // the page shown keeps its layout

  // Nothing left to free: the purge says so and the allocation fails.
  failuresLeft = 100;
  attempts = 0;
  EXPECT_EQ(MemAllocPurging(100, FailingAlloc), nullptr);
  EXPECT_LT(attempts, 100);

  // The page left in the history comes back laid out.
  MenuCommand(pw, 1254);  // Back
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }, 400));
  EXPECT_NE(pw->view->vparaRoot, nullptr);
  EXPECT_NE(PageHtml(pw->view).find("The first page"), std::string::npos);
}

// An allocation that fails inside the purge does not purge again: it
// fails, and the outer allocation goes on.
TEST_F(MemoryPurgeRun, APurgeDoesNotPurgeInsideItself) {
  OpenTwoInOne();
  DocServices saved = DocServicesGet();
  static int nested = 0;
  static bool nestedGotNothing = false;
  DocServices ds = saved;
  ds.credentialClearAll = [] {
    ++nested;
    failuresLeft = 1000;
    nestedGotNothing = MemAllocPurging(16, FailingAlloc) == nullptr;
    failuresLeft = 0;
  };
  DocServicesInstall(ds);
  failuresLeft = 1;
  void* p = MemAllocPurging(16, FailingAlloc);
  DocServicesInstall(saved);
  ASSERT_NE(p, nullptr);
  std::free(p);
  EXPECT_EQ(nested, 1);
  EXPECT_TRUE(nestedGotNothing);
}

}  // namespace
