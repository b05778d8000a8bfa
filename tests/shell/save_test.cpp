// Saving a page through the program's events: to a local file and to the
// publishing test server (versions, a copy changed underneath, a refusal),
// with every failure naming the target and the page left modified.
#include <arpa/inet.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "location_script.h"
#include "save_support.h"
#include "shell_harness.h"
#include "tools/export.h"
#include "transfer/page_save.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

void Command(PageWindow* pw, long tag) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
}

// A PUT from another client: the server's copy changes underneath.
bool PutFromOutside(const TestPeer& peer, const std::string& path, const std::string& body) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(peer.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return false;
  }
  const std::string req = "PUT " + path + " HTTP/1.0\r\nContent-Type: text/html\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
  bool ok = write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size());
  char buf[512];
  ok = read(fd, buf, sizeof buf) > 0 && ok;
  close(fd);
  return ok;
}

const char* kPage = "<HTML><HEAD><TITLE>Saved</TITLE></HEAD><BODY><P>text</P></BODY></HTML>\n";

// A local page opened and edited (modified); null when it did not open.
class LocalSave : public ShellRun {
 protected:
  void TearDown() override {
    LocationAnswersDone();
    ShellRun::TearDown();
  }
  PageWindow* OpenAndEdit(const std::string& page) {
    std::ofstream(page, std::ios::binary) << kPage;
    Start({page});
    if (!TickUntil([&] { return Shows("Saved"); })) return nullptr;
    PageWindow* pw = Window();
    TypeAtStart(pw, "new ");
    return pw;
  }
};

TEST_F(LocalSave, ALocalSaveThatFailsNamesTheTargetAndKeepsThePageModified) {
  const std::string page = userDir + "/page.html";
  PageWindow* pw = OpenAndEdit(page);
  ASSERT_NE(pw, nullptr);
  ASSERT_TRUE(pw->view->doc->flags & kDocModified);
  const std::string target = userDir + "/no-such-folder/copy.html";
  PushLocationAnswer(target.c_str());
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Command(pw, 1074);  // Save As...
  TickUntil([&] { return !xvt_test_boxes_seen().empty(); }, 200);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Save of " + target + " failed"), std::string::npos)
      << xvt_test_boxes_seen().back();
  EXPECT_TRUE(pw->view->doc->flags & kDocModified);
  EXPECT_EQ(ReadFileBytes(page), kPage);
  // Save to its own file works and clears the modified state.
  Command(pw, 1073);
  TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }, 200);
  EXPECT_FALSE(pw->view->doc->flags & kDocModified);
  EXPECT_NE(ReadFileBytes(page).find("new text"), std::string::npos) << ReadFileBytes(page);
}

TEST_F(LocalSave, SaveAsRtfOrTextWritesTheExportAndLeavesThePageAsItWas) {
  const std::string page = userDir + "/page.html";
  PageWindow* pw = OpenAndEdit(page);
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  const std::string url = doc->url;
  // By the name's extension, or by the chooser's format row.
  struct Case {
    const char* row;
    const char* name;
    std::string (*expected)(DocInfo*, View*);
  } cases[] = {
      {"", "/copy.rtf", [](DocInfo* d, View* v) { return RtfString(d, true, v); }},
      {"", "/copy.TXT", [](DocInfo* d, View* v) { return TextFormattedString(d, true, v); }},
      {"1\t", "/plain.txt", [](DocInfo* d, View*) { return TextPlainString(d, true); }},
      {"2\t", "/shown.txt", [](DocInfo* d, View* v) { return TextFormattedString(d, true, v); }},
      {"3\t", "/Page.java", [](DocInfo* d, View*) { return TextPlainString(d, true); }},
      {"4\t", "/rich", [](DocInfo* d, View* v) { return RtfString(d, true, v); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = userDir + c.name;
    PushLocationAnswer((c.row + target).c_str());
    xvt_test_reset_boxes();
    Command(pw, 1074);  // Save As...
    const std::string want = c.expected(doc, pw->view);
    ASSERT_TRUE(TickUntil([&] { return ReadFileBytes(target) == want; }, 200)) << ReadFileBytes(target);
    EXPECT_NE(want.find("new text"), std::string::npos) << want;
    EXPECT_NE(want.find("\r\n"), std::string::npos);
    // A copy: the page keeps its name, its edits and its modified state.
    EXPECT_EQ(doc->url, url);
    EXPECT_TRUE(doc->flags & kDocModified);
    EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
  }
  // An existing file is replaced only when the user says so.
  const std::string target = userDir + "/copy.rtf";
  std::ofstream(target, std::ios::binary) << "old";
  PushLocationAnswer(target.c_str());
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel
  PushLocationAnswer(nullptr);  // the chooser opens again; cancelled
  Command(pw, 1074);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("already exists, save anyway?"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(ReadFileBytes(page), kPage);
  EXPECT_TRUE(doc->flags & kDocModified);
}

class PublishRun : public WithPublishingServer<ShellRun> {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    StartServer("adir");
    if (HasFatalFailure()) return;
    std::ofstream(peer->dir() + "/root/page.html", std::ios::binary) << kPage;
  }
  std::string Server() { return ReadFileBytes(peer->dir() + "/root/page.html"); }
  // Waits for the save to end: the page clean, or a box shown.
  bool SaveEnds(PageWindow* pw) {
    return TickUntil([&] { return !(pw->view->doc->flags & kDocModified) || !xvt_test_boxes_seen().empty(); });
  }
};

TEST_F(PublishRun, SavesToTheServerAndAsksWhenItsCopyChanged) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Saved"); }));
  PageWindow* pw = Window();
  xvt_test_push_answer(1);  // the server's copy is protected: "Edit"
  TypeAtStart(pw, "one ");
  xvt_test_reset_boxes();
  Command(pw, 1073);
  ASSERT_TRUE(SaveEnds(pw));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_FALSE(pw->view->doc->flags & kDocModified);
  EXPECT_EQ(Server(), PageHtml(pw->view->doc, 1));
  EXPECT_EQ(std::string(pw->statusText), "Saved");

  // Another client changes the server's copy; our next save asks, and
  // "Cancel" leaves both copies as they are.
  const std::string theirs = "<HTML><BODY><P>theirs</P></BODY></HTML>\n";
  ASSERT_TRUE(PutFromOutside(*peer, "/page.html", theirs));
  TypeAtStart(pw, "two ");
  xvt_test_push_answer(2);
  Command(pw, 1073);
  ASSERT_TRUE(SaveEnds(pw));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("on the server has been changed since this page was loaded"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(Server(), theirs);
  EXPECT_TRUE(pw->view->doc->flags & kDocModified);
  // Asked again and answered "Save Anyway", ours goes over it.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Command(pw, 1073);
  ASSERT_TRUE(TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }));
  EXPECT_NE(Server().find("two one text"), std::string::npos) << Server();
}

TEST_F(PublishRun, ARefusedSaveSaysWhyAndThePageStaysModified) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Saved"); }));
  PageWindow* pw = Window();
  xvt_test_push_answer(1);  // the server's copy is protected: "Edit"
  TypeAtStart(pw, "x");
  const std::string target = peer->base() + "/adir";
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  EXPECT_EQ(PageSaveToURL(pw->view->doc, target.c_str(), 0, 1, pw->view, 0), 1);
  TickUntil([&] { return !xvt_test_boxes_seen().empty(); });
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Save of " + target + " failed"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Forbidden"), std::string::npos) << xvt_test_boxes_seen()[0];
  EXPECT_TRUE(pw->view->doc->flags & kDocModified);
  EXPECT_EQ(Server(), kPage);
}

TEST(ServerErrorSummary, TitleHeadingsAndLength) {
  // The title repeated in the heading is not put in front again.
  EXPECT_EQ(ServerErrorSummaryText("<HTML><HEAD><TITLE>Forbidden</TITLE></HEAD><BODY><H1>Forbidden</H1>"
                                   "/adir is a folder</BODY></HTML>"),
            "Forbidden /adir is a folder");
  EXPECT_EQ(ServerErrorSummaryText("<TITLE>Oops</TITLE><P>it  broke &gt; here"), "Oops: it broke > here");
  const std::string longText = "<P>" + std::string(300, 'a');
  const std::string s = ServerErrorSummaryText(longText);
  EXPECT_EQ(s.size(), 150u);
  EXPECT_EQ(s.substr(147), "...");
  // A page cut off inside a tag.
  EXPECT_EQ(ServerErrorSummaryText("A<TITLE"), "A");
}

}  // namespace
