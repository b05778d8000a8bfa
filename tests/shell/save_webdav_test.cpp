// Saving a page back to an ordinary WebDAV server (the lighttpd peer's
// /dav/ folder, which sends ETag and Last-Modified): saves of our own go
// through one after the other, a change made on the server in between is
// asked about and kept on "Cancel", and "Save Anyway" writes over it.
#include <unistd.h>

#include <fstream>

#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "save_support.h"
#include "shell_harness.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

constexpr long kCmdSave = 1073;

class DavSaveRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    if (!WebDavAvailable()) GTEST_SKIP() << "lighttpd-mod-webdav is not installed";
    std::string error;
    peer = StartWebServer(&error);
    ASSERT_NE(peer, nullptr) << error;
    file = peer->dir() + "/www/dav/page.html";
  }
  void TearDown() override {
    ShellRun::TearDown();
    peer.reset();
  }
  void Save(PageWindow* pw) { MenuCommand(pw, kCmdSave); }
  // The save ended: the page clean, or a box shown.
  bool SaveEnds(PageWindow* pw) {
    return TickUntil([&] { return !(pw->view->doc->flags & kDocModified) || !xvt_test_boxes_seen().empty(); });
  }
  std::unique_ptr<TestPeer> peer;
  std::string file;
};

TEST_F(DavSaveRun, AChangeOnTheServerIsAskedAboutAndKept) {
  if (!peer) return;
  Start({peer->base() + "/dav/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Shared"); }));
  PageWindow* pw = Window();
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // "Edit" this protected page
  TypeAtStart(pw, "one ");
  ASSERT_EQ(xvt_test_pending_answers(), 0u);
  xvt_test_reset_boxes();
  // Two saves of ours: the second is no conflict.
  for (const char* word : {"", "two "}) {
    if (*word) TypeAtStart(pw, word);
    Save(pw);
    ASSERT_TRUE(SaveEnds(pw));
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
    EXPECT_EQ(ReadFileBytes(file), PageHtml(pw->view->doc, 1));
  }

  // Someone changes the server's copy; our next save asks, "Cancel" keeps it.
  const std::string theirs = "<HTML><BODY><P>theirs, changed on the server</P></BODY></HTML>\n";
  std::ofstream(file, std::ios::binary) << theirs;
  TypeAtStart(pw, "three ");
  xvt_test_push_answer(2);
  Save(pw);
  ASSERT_TRUE(SaveEnds(pw));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("on the server has been changed since this page was loaded"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(ReadFileBytes(file), theirs);
  EXPECT_TRUE(pw->view->doc->flags & kDocModified);

  // Asked again and answered "Save Anyway", ours goes over it.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Save(pw);
  ASSERT_TRUE(TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }));
  EXPECT_NE(ReadFileBytes(file).find("three two one shared page"), std::string::npos) << ReadFileBytes(file);
}

}  // namespace
