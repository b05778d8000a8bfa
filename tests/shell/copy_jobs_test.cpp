// Copies: the source is fetched and put to the destination, the program
// going on meanwhile; an unreadable source and an unwritable destination
// say so; a destination name that breaks the naming rules is replaced by
// one the user confirms; the clip file keeps the type of what was copied
// into it.
#include <fstream>

#include "../net/peers.h"
#include "base/mem.h"
#include "platform/net/sock.h"
#include "shell_harness.h"
#include "transfer/copy_jobs.h"

namespace {

// Runs the program on a small page beside a local HTTP server whose data.txt is the source of the
// copies. A copy goes on over later ticks, so a test starts one, calls Wait, and only then looks
// at files, boxes or the status line.
class CopyRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    std::string error;
    // The server is started under wall-clock ticks. The former source is put back before the
    // assertion, which would otherwise return early and leave it replaced.
    const TickSource old = net_set_tick_source(WallClockTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    std::ofstream(peer->dir() + "/www/data.txt", std::ios::binary) << bytes;
    std::ofstream(userDir + "/p.html") << "<HTML><HEAD><TITLE>P</TITLE></HEAD><BODY><P>x</BODY></HTML>";
    Start({userDir + "/p.html"});
    ASSERT_TRUE(TickUntil([&] { return Shows("P"); }));
  }
  void TearDown() override {
    // The program is shut down first, so the server outlives whatever might still be talking to
    // it.
    ShellRun::TearDown();
    peer.reset();
  }
  // A failed assertion here leaves only Wait, not the calling test, which goes on to its own
  // checks.
  void Wait() { ASSERT_TRUE(TickUntil([&] { return !crud_busy(); })); }
  std::string Source() const { return peer->base() + "/data.txt"; }
  std::unique_ptr<TestPeer> peer;
  const std::string bytes = "copied text\nsecond line\n";
};

TEST_F(CopyRun, TheSourceIsPutToTheDestination) {
  const std::string dest = userDir + "/got.txt";
  // 1 reports that the copy was started; whether it worked shows only after Wait.
  EXPECT_EQ(CopyURL(Source().c_str(), dest.c_str(), nullptr, Window()->view), 1);
  Wait();
  EXPECT_EQ(FileBytes(dest), bytes);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  // The view passed in is not navigated: it still shows its own page.
  EXPECT_EQ(std::string(Window()->view->doc->title), "P");
}

TEST_F(CopyRun, UnreadableSourceAndUnwritableDestinationSaySo) {
  xvt_test_push_answer(1);
  CopyURL((peer->base() + "/missing.txt").c_str(), (userDir + "/none.txt").c_str(), nullptr, Window()->view);
  Wait();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Cannot read " + peer->base() + "/missing.txt."), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(FileBytes(userDir + "/none.txt"), "");

  xvt_test_push_answer(1);
  const std::string dest = userDir + "/no such folder/x.txt";
  CopyURL(Source().c_str(), dest.c_str(), nullptr, Window()->view);
  Wait();
  // The list of boxes grows through the whole test, so the second failure is entry 1 of two.
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_NE(xvt_test_boxes_seen()[1].find("No write access to\n" + dest), std::string::npos) << xvt_test_boxes_seen()[1];
  EXPECT_EQ(std::string(Window()->statusText), "Copying to " + dest + " failed");
}

TEST_F(CopyRun, ANameThatCouldBeAnOptionIsReplacedWithTheUsersConsent) {
  xvt_test_push_answer(1);  // OK to the proposed name
  CopyURL(Source().c_str(), (userDir + "/-x.txt").c_str(), nullptr, Window()->view);
  Wait();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("-x.txt is not a valid name, replace it with"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  // The proposed name drops the leading dash: "-x.txt" is written as "x.txt", and nothing appears
  // under the name first asked for.
  EXPECT_EQ(FileBytes(userDir + "/x.txt"), bytes);
  EXPECT_EQ(FileBytes(userDir + "/-x.txt"), "");

  xvt_test_push_answer(2);  // Cancel: nothing is written
  CopyURL(Source().c_str(), (userDir + "/-y.txt").c_str(), nullptr, Window()->view);
  Wait();
  EXPECT_EQ(FileBytes(userDir + "/y.txt"), "");
}

TEST_F(CopyRun, TheClipFileKeepsTheTypeOfWhatWasCopiedIn) {
  CopyURLToClipFile(Source().c_str(), nullptr);
  // The clip file has to be complete before its type is read or it is copied out again.
  Wait();
  char* clip = ClipFilePath();
  EXPECT_EQ(FileBytes(clip), bytes);
  ASSERT_NE(ClipFileMimeType(), nullptr);
  EXPECT_STREQ(ClipFileMimeType(), "text/plain");
  // The path is handed over to the caller, who releases it with myfree.
  myfree(clip);
  // The .html ending does not change what is written: the plain text arrives byte for byte.
  const std::string pasted = userDir + "/pasted.html";
  CopyClipFileToURL(pasted.c_str(), nullptr);
  Wait();
  EXPECT_EQ(FileBytes(pasted), bytes);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

}  // namespace
