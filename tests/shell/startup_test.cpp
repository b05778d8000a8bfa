// The layers meet at start-up: a built-in page asked for by URL arrives
// through the request queue on the tick, from the compiled-in resources.
#include <gtest/gtest.h>

#include <string>

#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "shell/startup.h"

namespace {

// Filled in by the completion callback; the wait loop tests done, so it does not depend on the
// key's value.
struct Answer {
  bool done = false;
  int32_t key = 0;
};

TEST(Startup, BuiltinPageArrivesOnTheTick) {
  AppPreInit();
  Answer answer;
  CrudRequest* r = crud_get("internal://resource/notfound.htm", nullptr);
  ASSERT_NE(r, nullptr);
  // The lambda captures nothing, so the result travels through the user pointer to answer, a local
  // that must outlive the callback.
  crud_submit(
      r,
      [](void* user, int32_t key) {
        auto* a = static_cast<Answer*>(user);
        a->done = true;
        a->key = key;
      },
      nullptr, &answer, nullptr);
  // At most 50 ticks, so a request that never completes fails the assertion below instead of
  // hanging.
  for (int i = 0; i < 50 && !answer.done; ++i) AppTick();
  ASSERT_TRUE(answer.done);
  CrudDocInfo info{};
  DocStream* s = crud_open(answer.key, &info);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(info.status, 200);
  EXPECT_STREQ(info.mime_type, "text/html");
  std::string text(static_cast<size_t>(info.length), '\0');
  EXPECT_EQ(crud_read(s, text.data(), info.length), info.length);
  EXPECT_NE(text.find("<"), std::string::npos);
  crud_close(s);
  AppPreInitUndo();
}

TEST(Startup, UnknownBuiltinNameHasNoBytes) {
  // Starts nonzero so that the zero check proves a failed lookup also writes the size.
  size_t n = 99;
  EXPECT_EQ(BuiltinResourceLoad("no-such-resource.htm", &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_NE(BuiltinResourceLoad("notfound.htm", &n), nullptr);
  EXPECT_GT(n, 0u);
}

}  // namespace
