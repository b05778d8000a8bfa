// What a fetch's answer becomes besides a page: a ".prf" file is offered to
// the preferences (read, declined, or shown), MiniWeb manifests, copies and
// pictures asked for as pages say that this version cannot use them yet,
// and an EMBED object's data is fetched in the background.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/mem.h"
#include "crud/queries.h"
#include "shell/busy.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/embed.h"

namespace {

class FetchAnswers : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  }
  std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = userDir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool SawBox(const std::string& text) {
    for (const std::string& b : xvt_test_boxes_seen())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FetchAnswers, APreferenceFileIsReadDeclinedOrShown) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_EQ(PrefsGet().animation, 0);
  const std::string prf = WriteFile("site.prf", "0 1 0\r\nAnimation: 1\r\n");

  xvt_test_push_answer(2);  // Cancel: nothing happens
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("Would you like to read this file into your preferences " + prf));
  EXPECT_EQ(PrefsGet().animation, 0);
  EXPECT_TRUE(Shows("First Page"));

  xvt_test_push_answer(1);  // Read: the settings change and are written
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_EQ(PrefsGet().animation, 1);
  EXPECT_EQ(BusyAnimKind(), 1);
  std::stringstream written;
  written << std::ifstream(PrefsPath()).rdbuf();
  EXPECT_NE(written.str().find("Animation: 1"), std::string::npos);
  EXPECT_TRUE(Shows("First Page"));

  xvt_test_push_answer(3);  // Display: shown like any page
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return pw->view->doc && pw->view->doc->url && std::string(pw->view->doc->url) == prf; },
                        200));
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

TEST_F(FetchAnswers, AnswersThisVersionCannotUseSaySo) {
  OpenFirst();
  PageWindow* pw = Window();
  View* shown = pw->view;
  const std::string gif = WriteFile(
      "dot.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                             "\x01\x00\x00\x02\x02\x44\x01\x00;",
                             35));
  FollowURL(gif.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_STREQ(pw->statusText, "The image editor is not available in this version");
  EXPECT_EQ(pw->view, shown);

  const std::string manifest = WriteFile("site.wdoc", "not read here\n");
  xvt_test_push_answer(1);
  OpenURL(manifest.c_str(), pw->view, 0, kFetchMiniWeb, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("MiniWebs are not available in this version"));

  xvt_test_push_answer(1);
  CrudRequest* r = StartFetchJob(Fixture("second.html").c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_NE(r, nullptr);
  static_cast<FetchJob*>(r->user)->copy_dest = mystrdup((userDir + "/copy.html").c_str());
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("Copy is not available in this version"));
  EXPECT_EQ(pw->view, shown);
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

TEST_F(FetchAnswers, AnEmbedObjectFetchesItsDataInTheBackground) {
  OpenFirst();
  PageWindow* pw = Window();
  SilentServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/tune.mid";
  ASSERT_NE(EmbedHooksGet().fetch, nullptr);
  EmbedHooksGet().fetch(pw->view, url.c_str());
  CrudRequest* r = FindPageFetch(url.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(static_cast<FetchJob*>(r->user)->flags & kFetchBackground);
  EXPECT_EQ(pw->view->doc->url, std::string(Fixture("first.html")));
  AbortWindowRequests(pw->view, 1, nullptr);
  Tick(3);
}

}  // namespace
