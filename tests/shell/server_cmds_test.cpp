// Probes, server capabilities, locks and deletes through the running
// program against the publishing test server: the requests it sends (their
// method, target and body) and what the user sees of each answer.
#include <fstream>
#include <functional>
#include <unistd.h>

#include "base/mem.h"
#include "base/path.h"
#include "crud/request.h"
#include "miniweb/lifecycle.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "save_support.h"
#include "shell/location_chooser.h"
#include "shell/pair_prefs.h"
#include "shell/server_cmds.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "transfer/probes.h"

namespace {

void Command(PageWindow* pw, long tag) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
}

const char* kPage = "<HTML><HEAD><TITLE>Locked</TITLE></HEAD><BODY><P>text</P></BODY></HTML>\n";

// One request of the server's log: method, target and body length.
struct Logged {
  std::string method, target;
  long body;
};

std::vector<Logged> RequestLog(const TestPeer& peer) {
  std::vector<Logged> out;
  std::ifstream in(peer.dir() + "/requests.log");
  for (std::string line; std::getline(in, line);) {
    auto field = [&](const char* name) {
      const std::string key = std::string("\"") + name + "\": ";
      size_t at = line.find(key);
      if (at == std::string::npos) return std::string();
      at += key.size();
      if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end - at - 1);
      }
      const size_t end = line.find_first_of(",}", at);
      return line.substr(at, end - at);
    };
    out.push_back({field("method"), field("target"), std::atol(field("body_length").c_str())});
  }
  return out;
}

size_t CountMethod(const std::vector<Logged>& log, const std::string& method) {
  size_t n = 0;
  for (const Logged& l : log) n += l.method == method;
  return n;
}

class ServerCmds : public WithPublishingServer<ShellRun> {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    StartServer("");
    if (HasFatalFailure()) return;
    std::ofstream(peer->dir() + "/root/page.html", std::ios::binary) << kPage;
    std::ofstream(peer->dir() + "/root/other.html", std::ios::binary) << kPage;
    xvt_test_reset_boxes();
  }
  std::vector<Logged> Log() { return RequestLog(*peer); }
};

TEST_F(ServerCmds, CapabilitiesComeFromOneOptionsProbePerServer) {
  const std::string root = peer->base();
  EXPECT_FALSE(ServerCapsKnown((root + "/page.html").c_str()));
  Start({root + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  ASSERT_TRUE(TickUntil([&] { return ServerCapsKnown((root + "/anything").c_str()); }));
  EXPECT_TRUE(ServerAllowsPut((root + "/new/x.html").c_str()));
  EXPECT_TRUE(ServerAllowsLock((root + "/page.html").c_str()));
  // The probe's target is the server-wide "*".
  std::vector<Logged> log = Log();
  ASSERT_EQ(CountMethod(log, "OPTIONS"), 1u);
  for (const Logged& l : log)
    if (l.method == "OPTIONS") {
      EXPECT_EQ(l.target, "*");
    }
  // A second page of the same server probes no more.
  FollowURL((root + "/other.html").c_str(), Window()->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Window()->view->doc && std::string(Window()->view->doc->url).find("other") != std::string::npos && Shows("Locked"); }));
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(CountMethod(Log(), "OPTIONS"), 1u);
  // An https: address is never probed.
  EXPECT_EQ(ServerProbe("https://127.0.0.1:1/x.html", nullptr), 0);
  EXPECT_FALSE(ServerCapsKnown("https://127.0.0.1:1/x.html"));
}

TEST_F(ServerCmds, LockAndUnlockSendBodilessRequestsAndShowTheOwner) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  ASSERT_FALSE(doc->flags & kDocEditApproved);
  Command(pw, 1237);  // Lock
  ASSERT_TRUE(TickUntil([&] { return std::string(pw->statusText) == "Page locked"; }));
  ASSERT_NE(doc->lockedBy, nullptr);
  EXPECT_STREQ(doc->lockedBy, "brelvo-test");
  // A page locked by us is editable without the question.
  EXPECT_TRUE(doc->flags & kDocEditApproved);
  Command(pw, 1238);  // Unlock
  ASSERT_TRUE(TickUntil([&] { return std::string(pw->statusText) == "Page unlocked"; }));
  EXPECT_EQ(doc->lockedBy, nullptr);
  std::vector<Logged> sent;
  for (const Logged& l : Log())
    if (l.method == "LOCK" || l.method == "UNLOCK") sent.push_back(l);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "LOCK");
  EXPECT_EQ(sent[0].target, "/page.html");
  EXPECT_EQ(sent[0].body, 0);
  EXPECT_EQ(sent[1].method, "UNLOCK");
  EXPECT_EQ(sent[1].target, "/page.html");
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(ServerCmds, ARefusedLockSaysWhatFailedAndWhy) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  // The file goes underneath: the server answers 404 with its page.
  std::remove((peer->dir() + "/root/page.html").c_str());
  xvt_test_push_answer(1);
  Command(pw, 1237);
  ASSERT_TRUE(TickUntil([&] { return !xvt_test_boxes_seen().empty(); }));
  const std::string box = xvt_test_boxes_seen()[0];
  EXPECT_EQ(box.rfind("LOCK Failed: LOCK of " + peer->base() + "/page.html failed\n", 0), 0u) << box;
  EXPECT_NE(box.find("Not Found"), std::string::npos) << box;
  EXPECT_EQ(pw->view->doc->lockedBy, nullptr);
}

// Lock and Unlock refuse what has no server address, sending nothing.
TEST_F(ServerCmds, LockRefusesLocalAndUnsavedPages) {
  const std::string local = userDir + "/local.html";
  std::ofstream(local, std::ios::binary) << kPage;
  Start({local});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  struct Case {
    long command;
    bool newPage;
    const char* box;
  } cases[] = {
      {1237, false, "This is not applicable to local files"},
      {1238, false, "This is not applicable to local files"},
      {1237, true, "You must save the page before you may LOCK it."},
  };
  for (const Case& c : cases) {
    xvt_test_reset_boxes();
    if (c.newPage) pw->view->doc->flags |= kDocNewPage;
    xvt_test_push_answer(1);
    Command(pw, c.command);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u) << c.box;
    EXPECT_NE(xvt_test_boxes_seen()[0].find(c.box), std::string::npos) << xvt_test_boxes_seen()[0];
    EXPECT_FALSE(crud_busy());
  }
  EXPECT_EQ(CountMethod(Log(), "LOCK") + CountMethod(Log(), "UNLOCK"), 0u);
}

TEST_F(ServerCmds, ProbesTellWhatExistsAndItsType) {
  Start({});
  const std::string root = peer->base();
  struct Case {
    std::string url;
    int exists;
  } cases[] = {
      {root + "/page.html", 1},
      {root + "/_control/redirect?/page.html", 1},  // 302 counts as there
      {root + "/missing.html", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(URLExists(c.url.c_str()), c.exists) << c.url;
  EXPECT_STREQ(URLContentType((root + "/page.html").c_str()), "text/html");
  // Probes are HEAD requests.
  std::string seen;
  for (const Logged& l : Log()) seen += l.method + " " + l.target + "\n";
  EXPECT_EQ(seen, "HEAD /page.html\nHEAD /_control/redirect?/page.html\nHEAD /missing.html\n");
  // A local path is looked at on disk; nothing is sent.
  const std::string local = userDir + "/here.html";
  std::ofstream(local) << "x";
  EXPECT_EQ(URLExists(local.c_str()), 1);
  EXPECT_EQ(URLExists((userDir + "/gone.html").c_str()), 0);
  EXPECT_EQ(Log().size(), 3u);
  // A stop flag already set ends the wait at once and aborts the probe.
  int32_t stop = 1;
  URLProbe probe;
  const std::string url = root + "/page.html";
  probe.url = url.c_str();
  probe.stop = &stop;
  EXPECT_EQ(URLProbeWait(&probe), 0);
  EXPECT_EQ(URLProbeStopFlag(), nullptr);
  // A probed page opens with its text: the bodiless answer is no copy of it.
  OpenURL(url.c_str(), nullptr, kOpenNewWindow, 0, nullptr);
  EXPECT_TRUE(TickUntil([&] { return !PageWindows().empty() && Shows("Locked", PageWindows().size() - 1); }));
}

// A probe tells a server that failed from a page that is not there: every
// 5xx answer is -2, a 4xx is 0; URLExists takes both as "not there".
TEST_F(ServerCmds, AProbeTellsAFailingServerFromAMissingPage) {
  Start({});
  const std::string root = peer->base();
  struct Case {
    std::string url;
    int probe, exists;
  } cases[] = {
      {root + "/page.html", 1, 1},
      {root + "/missing.html", 0, 0},
      {root + "/_control/status?403", 0, 0},
      {root + "/_control/status?500", -2, 0},
      {root + "/_control/status?503", -2, 0},
      {root + "/_control/status?502", -2, 0},
  };
  for (const Case& c : cases) {
    URLProbe probe;
    probe.url = c.url.c_str();
    EXPECT_EQ(URLProbeWait(&probe), c.probe) << c.url;
    EXPECT_EQ(URLExists(c.url.c_str()), c.exists) << c.url;
  }
}

TEST_F(ServerCmds, DeleteClosesTheOpenPageAndReportsARefusal) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  const std::string url = peer->base() + "/page.html";
  DeleteURL(url.c_str());
  ASSERT_TRUE(TickUntil([&] { return PageFind(url.c_str(), nullptr, nullptr) == nullptr; }));
  EXPECT_FALSE(std::ifstream(peer->dir() + "/root/page.html").good());
  // Again: the server has nothing to delete.
  xvt_test_push_answer(1);
  DeleteURL(url.c_str());
  ASSERT_TRUE(TickUntil([&] { return !xvt_test_boxes_seen().empty(); }));
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete Failed!: Cannot Delete " + url + ".");
  size_t deletes = 0;
  for (const Logged& l : Log())
    if (l.method == "DELETE") deletes += l.target == "/page.html";
  EXPECT_EQ(deletes, 2u);
}

}  // namespace

namespace {

// The administration forms open in a new window at the paths the server
// keeps them under; the target that the server was asked for.
TEST_F(ServerCmds, VersionsHelpersAndPermissionsOpenTheServersForms) {
  std::system(("mkdir -p '" + peer->dir() + "/root/docs'").c_str());
  std::ofstream(peer->dir() + "/root/docs/a.htm", std::ios::binary) << kPage;
  Start({peer->base() + "/docs/a.htm"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
  PageWindow* pw = Window();
  struct Case {
    long command;
    const char* target;
  } cases[] = {
      {1241, "/Ry/ArchiveVersions/docs/a.htm"},
      {1488, "/Ry/Helpers/Admin"},
      {1240, "/Ry/GetPermForm?url=%2Fdocs%2Fa.htm"},
  };
  for (const Case& c : cases) {
    const size_t windows = PageWindows().size();
    Command(pw, c.command);
    ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == windows + 1 && Shows("Ry", windows); })) << c.target;
    const std::vector<Logged> log = Log();
    EXPECT_EQ(log.back().method, "GET");
    EXPECT_EQ(log.back().target, c.target);
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// Without a server address, or on a server not known, the forms are refused.
TEST_F(ServerCmds, ServerFormsRefuseLocalPagesAndUnknownServers) {
  const std::string local = userDir + "/local.html";
  std::ofstream(local, std::ios::binary) << kPage;
  Start({local});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  struct Case {
    long command;
    const char* url;  // null: the local page
    const char* box;
  } cases[] = {
      {1240, nullptr, "Use a local file system to set permissions."},
      {1241, nullptr, "This is not applicable to local files"},
      {1488, nullptr, "This is not applicable to local files"},
      {1240, "http://127.0.0.1:9/never.html", "Unsupported Server: "},
  };
  for (const Case& c : cases) {
    xvt_test_reset_boxes();
    if (c.url) {
      myfree(pw->view->doc->url);
      pw->view->doc->url = mystrdup(c.url);
    }
    xvt_test_push_answer(1);
    Command(pw, c.command);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u) << c.box;
    EXPECT_NE(xvt_test_boxes_seen()[0].find(c.box), std::string::npos) << xvt_test_boxes_seen()[0];
    EXPECT_FALSE(crud_busy());
  }
  EXPECT_NE(xvt_test_boxes_seen()[0].find("does not support changing permission records on this server"),
            std::string::npos);
  EXPECT_TRUE(Log().empty());
}

}  // namespace

namespace {

// The body of the Destination dialog's run: what the user does in it.
std::function<void(XvtWindow)> destination;
void RunDestination(XvtWindow dlg) {
  if (destination) destination(dlg);
}

class ServerForms : public ServerCmds {
 protected:
  void SetUp() override {
    ServerCmds::SetUp();
    xvt_dlg_set_modal_script(RunDestination);
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    destination = nullptr;
    ServerCmds::TearDown();
  }
};

// Search and Administer ask for the server, then open its form: one "/"
// between server and "Ry" however the server was typed; Cancel sends nothing.
TEST_F(ServerForms, SearchAndAdministerOpenTheFormOfTheChosenServer) {
  const std::string local = userDir + "/local.html";
  std::ofstream(local, std::ios::binary) << kPage;
  Start({local});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  struct Case {
    long command;
    std::string typed;  // empty: Cancel
    const char* title;
    const char* target;
  } cases[] = {
      {1233, peer->base() + "/", "Search Server", "/Ry/GetSearchFormPicker"},
      {1235, peer->base(), "Server Administration", "/Ry/Admin"},
      {1233, "", "Search Server", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    bool ran = false;
    destination = [&](XvtWindow dlg) {
      ran = true;
      char title[100] = {};
      xvt_vobj_get_title(dlg, title, sizeof title);
      EXPECT_STREQ(title, c.title);
      XvtWindow field = xvt_win_get_ctl(dlg, 4);
      xvt_vobj_set_title(field, "");
      xvt_test_step();
      if (c.typed.empty()) {
        xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
        return;
      }
      ASSERT_TRUE(xvt_test_ctl_type(field, c.typed.c_str()));
      xvt_test_step();
      EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    };
    const size_t before = Log().size();
    Command(pw, c.command);
    EXPECT_TRUE(ran);
    if (!c.target) {
      for (int i = 0; i < 5; ++i) Tick();
      EXPECT_EQ(Log().size(), before);
      continue;
    }
    ASSERT_TRUE(TickUntil([&] { return Log().size() > before && !crud_busy(); }));
    const std::vector<Logged> log = Log();
    EXPECT_EQ(log[before].method, "GET");
    EXPECT_EQ(log[before].target, c.target);
    EXPECT_TRUE(TickUntil([&] { return Shows("Ry"); }));
  }
  // The chosen server joined the known sites and is offered next time.
  EXPECT_TRUE(SiteListHas((peer->base() + "/x.html").c_str()));
}

}  // namespace

namespace {

// Delete through its chooser: the questions, in their order, and what goes.
class DeleteRun : public ServerCmds {
 protected:
  // Chooses the path in the open Delete chooser (it stays open).
  void Choose(const std::string& path) {
    XvtWindow d = LocationDlgOf(kLocDelete);
    ASSERT_NE(d, NULL_WIN);
    xvt_vobj_set_title(xvt_win_get_ctl(d, 9), path.c_str());
    xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
    xvt_test_step();
  }
  size_t Deletes() { return CountMethod(Log(), "DELETE"); }
};

TEST_F(DeleteRun, ThePageIsDeletedAfterItsQuestionsAndTheChooserStays) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  const std::string page = peer->base() + "/page.html", other = peer->base() + "/other.html";
  Command(pw, 1078);
  ASSERT_NE(LocationDlgOf(kLocDelete), NULL_WIN);
  // Cancel at "permanently": nothing goes.
  xvt_test_push_answer(2);
  Choose(other);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete: Are you sure you want to delete " + other + " permanently?");
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(Deletes(), 0u);
  // Delete: the file goes, and the chooser stays for the next one.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Choose(other);
  ASSERT_TRUE(TickUntil([&] { return Deletes() == 1 && !crud_busy(); }));
  EXPECT_FALSE(std::ifstream(peer->dir() + "/root/other.html").good());
  EXPECT_NE(LocationDlgOf(kLocDelete), NULL_WIN);
  // The open page, modified: asked once, then deleted without "permanently";
  // the page closes.
  pw->view->doc->flags |= kDocModified;
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Choose(page);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete Changes: " + page + " has been modified, delete it anyway?");
  ASSERT_TRUE(TickUntil([&] { return Deletes() == 2 && PageFind(page.c_str(), nullptr, nullptr) == nullptr; }));
  EXPECT_FALSE(std::ifstream(peer->dir() + "/root/page.html").good());
}

TEST_F(DeleteRun, ANewPageIsOnlyClosed) {
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  PageWindow* pw = Window();
  const std::string page = peer->base() + "/page.html";
  pw->view->doc->flags |= kDocNewPage;
  Command(pw, 1078);
  xvt_test_push_answer(1);
  Choose(page);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete New: " + page + " is a new page, delete it anyway?");
  EXPECT_EQ(PageFind(page.c_str(), nullptr, nullptr), nullptr);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(Deletes(), 0u);
  EXPECT_TRUE(std::ifstream(peer->dir() + "/root/page.html").good());
  EXPECT_EQ(LocationDlgOf(kLocDelete), NULL_WIN);
}

// A MiniWeb on disk: its files, and a manifest listing the given parts.
void MakeMiniWeb(const std::string& root, const std::vector<std::pair<std::string, std::string>>& parts) {
  std::system(("mkdir -p '" + root + "'").c_str());
  MiniWebDoc* made = DocNew(root.c_str());
  for (const auto& [name, type] : parts) {
    if (type.rfind("application/x-wendd", 0) != 0 && name.find("..") == std::string::npos)
      std::ofstream(root + "/" + name, std::ios::binary) << "<title>" << name << "</title>";
    DocAddPart(made, name.c_str(), type.c_str(), nullptr)->flags |= kPartPresent;
  }
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
}

bool Has(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool SawBox(const std::string& text) {
  for (const std::string& s : xvt_test_boxes_seen())
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Deleting a local MiniWeb: its modified open page and its sub-MiniWeb are
// asked about in that order, then only the files it lists inside its root
// go; a link to a MiniWeb elsewhere goes as a link, a name climbing out of
// the root and a file it does not list stay, and the folder with them.
TEST_F(DeleteRun, ALocalMiniWebTakesOnlyWhatItOwnsAfterItsQuestions) {
  char tmpl[] = "/tmp/brelvo-mwdel-XXXXXX";
  const std::string t = mkdtemp(tmpl), mw = t + "/mw";
  MakeMiniWeb(t + "/outside", {{"keep.html", "text/html"}});
  MakeMiniWeb(mw + "/sub", {{"p.html", "text/html"}});
  std::ofstream(t + "/escape.html") << "outside";
  ASSERT_EQ(symlink((t + "/outside").c_str(), (mw + "/out").c_str()), 0);
  MakeMiniWeb(mw, {{"index.html", "text/html"},
                   {"pic.gif", "image/gif"},
                   {"sub", "application/x-wenddoc"},
                   {"out", "application/x-wenddoc"},
                   {"../escape.html", "text/html"}});
  std::ofstream(mw + "/notes.txt") << "not listed";
  Start({mw + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("index.html") && DocFindOpen(mw.c_str()); }));
  PageWindow* pw = Window();
  pw->view->doc->flags |= kDocModified;
  Command(pw, 1078);
  // Cancel at the second question: nothing goes, the page stays open.
  xvt_test_push_answer(1);
  xvt_test_push_answer(2);
  Choose(mw);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete Changes: " + mw + " has been modified, delete it anyway?");
  EXPECT_EQ(xvt_test_boxes_seen()[1],
            "Delete Recursive: This miniweb (" + mw + ") contains subwebs.  Do you still want to delete it?");
  EXPECT_TRUE(Has(mw + "/index.html") && Has(mw + "/document.wdd"));
  EXPECT_NE(PageFind((mw + "/index.html").c_str(), nullptr, nullptr), nullptr);
  // Both answered: what it owns goes, the rest is named and stays.
  xvt_test_reset_boxes();
  for (int i = 0; i < 3; ++i) xvt_test_push_answer(1);  // both questions, then the failure's box
  Choose(mw);
  for (const char* gone : {"/index.html", "/pic.gif", "/document.wdd", "/sub", "/out"})
    EXPECT_FALSE(Has(mw + gone)) << gone;
  EXPECT_TRUE(Has(t + "/outside/keep.html")) << "a link is never followed out";
  EXPECT_TRUE(Has(t + "/outside/document.wdd"));
  EXPECT_TRUE(Has(t + "/escape.html")) << "a name climbing out is not the MiniWeb's";
  EXPECT_TRUE(Has(mw + "/notes.txt"));
  EXPECT_TRUE(SawBox("Cannot Delete " + mw + " (it holds notes.txt)")) << xvt_test_boxes_seen().back();
  EXPECT_EQ(PageFind((mw + "/index.html").c_str(), nullptr, nullptr), nullptr) << "its page closed";
  EXPECT_EQ(DocFindOpen(mw.c_str()), nullptr);
  EXPECT_NE(LocationDlgOf(kLocDelete), NULL_WIN) << "the chooser stays";
  // A plain folder asks once and goes when it is empty after its files.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Choose(mw);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete Folder: Deleting a miniweb or folder (" + mw +
                                          ") implies deleting everything in it.  Do you still want to delete it?");
  EXPECT_FALSE(Has(mw));
  // The folder the program runs in, and a folder holding it, are refused
  // before any question.
  std::system(("mkdir -p '" + t + "/bin'").c_str());
  ProgramDirSet((t + "/bin").c_str());
  for (const std::string& folder : {t + "/bin", t}) {
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    Choose(folder);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u) << folder;
    EXPECT_NE(xvt_test_boxes_seen()[0].find("You may not delete the directory in which"), std::string::npos);
  }
  EXPECT_TRUE(Has(t + "/escape.html") && Has(t + "/bin"));
  ProgramDirSet(nullptr);
  std::system(("rm -rf '" + t + "'").c_str());
}

// On a server: one DELETE per file the manifest lists, the manifest, a
// listing of the folder, and the folder last only when nothing else is in
// it (a server would take the whole folder with it).
TEST_F(DeleteRun, AServerMiniWebSendsOneDeletePerOwnedFileAndTheFolderLast) {
  const std::string dir = peer->dir() + "/root";
  MakeMiniWeb(dir + "/mw", {{"a.html", "text/html"}, {"b.gif", "image/gif"}});
  MakeMiniWeb(dir + "/mw2", {{"a.html", "text/html"}});
  std::ofstream(dir + "/mw2/other.txt") << "not listed";
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Locked"); }));
  Command(Window(), 1078);
  struct Case {
    const char* folder;
    std::vector<std::string> requests;
    bool gone;
  } cases[] = {
      {"mw", {"DELETE /mw/a.html", "DELETE /mw/b.gif", "DELETE /mw/document.wdd", "BROWSE /mw", "DELETE /mw"}, true},
      {"mw2", {"DELETE /mw2/a.html", "DELETE /mw2/document.wdd", "BROWSE /mw2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string root = peer->base() + "/" + c.folder;
    const size_t before = Log().size();
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    if (!c.gone) xvt_test_push_answer(1);  // the box naming what stays
    Choose(root + "/document.wdd");
    ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
    ASSERT_GE(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete Folder: Deleting a miniweb or folder (" + root +
                                            ") implies deleting everything in it.  Do you still want to delete it?");
    std::vector<std::string> sent;
    const std::vector<Logged> log = Log();
    for (size_t i = before; i < log.size(); ++i)
      if ((log[i].method == "DELETE" || log[i].method == "BROWSE") && log[i].target != "/") sent.push_back(log[i].method + " " + log[i].target);
    EXPECT_EQ(sent, c.requests);
    EXPECT_EQ(Has(dir + "/" + c.folder), !c.gone);
    if (!c.gone) {
      EXPECT_TRUE(Has(dir + "/mw2/other.txt"));
      EXPECT_TRUE(SawBox("Cannot Delete " + root + " (it holds other.txt)"));
    }
  }
}

// An ordinary WebDAV server (the lighttpd peer's /dav/): the same DELETEs,
// the folder listed with PROPFIND before it goes, and kept while it holds
// a file the MiniWeb does not list.
class DavDelete : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    if (!WebDavAvailable()) GTEST_SKIP() << "lighttpd-mod-webdav is not installed";
    std::string error;
    peer = StartWebServer(&error);
    ASSERT_NE(peer, nullptr) << error;
    xvt_test_reset_boxes();
  }
  void TearDown() override {
    ShellRun::TearDown();
    peer.reset();
    DocDestroyAll();
    DocRegistriesClear();
  }
  // The DELETE and PROPFIND lines of the server's log under /dav/m.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    std::ifstream in(peer->dir() + "/access.log");
    for (std::string line; std::getline(in, line);)
      if ((line.rfind("DELETE /dav/m", 0) == 0 || line.rfind("PROPFIND /dav/m", 0) == 0)) out.push_back(line);
    return out;
  }
  std::unique_ptr<TestPeer> peer;
};

TEST_F(DavDelete, OnlyTheListedFilesGoAndTheFolderWhenNothingElseIsLeft) {
  if (!peer) return;
  const std::string dav = peer->dir() + "/www/dav";
  MakeMiniWeb(dav + "/mw", {{"a.html", "text/html"}, {"b.gif", "image/gif"}});
  MakeMiniWeb(dav + "/mw2", {{"a.html", "text/html"}});
  std::ofstream(dav + "/mw2/other.txt") << "not listed";
  Start({peer->base() + "/dav/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Shared"); }));
  Command(Window(), 1078);
  ASSERT_NE(LocationDlgOf(kLocDelete), NULL_WIN);
  auto choose = [&](const std::string& path) {
    XvtWindow d = LocationDlgOf(kLocDelete);
    xvt_vobj_set_title(xvt_win_get_ctl(d, 9), path.c_str());
    xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
    xvt_test_step();
  };
  xvt_test_push_answer(1);
  choose(peer->base() + "/dav/mw/document.wdd");
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
  EXPECT_FALSE(Has(dav + "/mw")) << (xvt_test_boxes_seen().empty() ? "" : xvt_test_boxes_seen()[0]);
  xvt_test_push_answer(1);
  xvt_test_push_answer(1);  // the box naming what stays
  choose(peer->base() + "/dav/mw2/document.wdd");
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }));
  EXPECT_TRUE(Has(dav + "/mw2/other.txt"));
  EXPECT_FALSE(Has(dav + "/mw2/a.html"));
  EXPECT_TRUE(SawBox("Cannot Delete " + peer->base() + "/dav/mw2 (it holds other.txt)"));
  const std::vector<std::string> want = {
      "DELETE /dav/mw/a.html",  "DELETE /dav/mw/b.gif",        "DELETE /dav/mw/document.wdd", "PROPFIND /dav/mw",
      "DELETE /dav/mw",         "DELETE /dav/mw2/a.html",      "DELETE /dav/mw2/document.wdd",
      "PROPFIND /dav/mw2"};
  // The server writes out its log when it stops.
  peer->Stop();
  EXPECT_EQ(Sent(), want);
}

}  // namespace
