// Publishing a MiniWeb as one wad bundle (every page and file, the manifest
// last) to the publishing test server and to a local folder, and saving its
// manifest alone: what arrives, byte for byte, and what a refusal leaves.
#include <fstream>

#include "document/page.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "miniweb/publish.h"
#include "miniweb/relink.h"
#include "crud/store.h"
#include "platform/testing/xvt_test.h"
#include "save_support.h"
#include "shell_harness.h"

namespace {

std::string Entry(const std::string& name, const std::string& type, const std::string& data) {
  return "Content-Name: " + name + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
         std::to_string(data.size()) + "\r\n\r\n" + data;
}

TEST(WadBundle, EntriesAreTheThreeHeaderLinesAndTheBytes) {
  DocWriter* w = crud_new_doc(200, kWadMimeType);
  ASSERT_TRUE(WadPutEntry(w, "a.html", "text/html", "0123456789", 10));
  ASSERT_TRUE(WadPutEntry(w, "empty.txt", "text/plain", "", 0));
  ASSERT_TRUE(WadPutEntry(w, "document.wdd", "application/x-wenddoc", "twenty bytes of text", 20));
  const int32_t key = crud_finish(w);
  DocStream* s = crud_open(key, nullptr);
  std::string got;
  for (int c; (c = crud_getc(s)) >= 0;) got.push_back(static_cast<char>(c));
  crud_close(s);
  EXPECT_EQ(got,
            "Content-Name: a.html\r\nContent-Type: text/html\r\nContent-Length: 10\r\n\r\n0123456789"
            "Content-Name: empty.txt\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n"
            "Content-Name: document.wdd\r\nContent-Type: application/x-wenddoc\r\nContent-Length: 20\r\n\r\n"
            "twenty bytes of text");
}

TEST(WadBundle, NamesThatLeaveTheTargetAreRefused) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"page.html", true},  {"sub/page.html", true}, {"../up.html", false},   {"/etc/passwd", false},
      {"a/../../b", false}, {"a/./b", false},        {"%2e%2e/up", false},    {"http://x/y.html", false},
      {"", false},          {"a%2Fb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WadNameSafe(c.name), c.safe) << c.name;
}

const char* kIndex = "<HTML><HEAD><TITLE>Home</TITLE></HEAD><BODY><P>home <A HREF=\"notes.txt\">notes</A></P></BODY></HTML>\n";
const std::string kPicture("GIF89a\0\1\2\r\n\x80\xff tail", 18);
const char* kNotes = "line one\r\nline two\n";

// One page's text made ready for another place, case by case: what leaves
// the root becomes full, what stays inside or cannot be made full is kept.
TEST(WadRelocate, OnlyLinksLeavingTheRootBecomeFull) {
  struct Case {
    const char *page, *root, *there, *html, *want;
  } cases[] = {
      {"http://h/s/p.html", "http://h/s", "http://g/t/p.html", "<a href=\"../o.html\">", "<a href=\"http://h/o.html\">"},
      {"http://h/s/p.html", "http://h/s/", "http://g/t/p.html", "<A HREF='sub/q.html#f'>", "<A HREF='sub/q.html#f'>"},
      {"http://h/s/p.html", "http://h/s", "http://g/t/p.html", "<IMG SRC=/i.gif>", "<IMG SRC=http://h/i.gif>"},
      {"http://h/s/p.html", "http://h/s", "http://g/t/p.html", "<A HREF=\"../s2/x.html\">",
       "<A HREF=\"http://h/s2/x.html\">"},
      {"http://h/s/p.html", "http://h/s", "http://g/t/p.html", "<A HREF=\"mailto:a@b\"><A HREF=\"#x\">",
       "<A HREF=\"mailto:a@b\"><A HREF=\"#x\">"},
      {"http://h/s/p.html", "http://h/s", "http://g/t/p.html", "<SCRIPT>x='<A HREF=\"../o\">'</SCRIPT>",
       "<SCRIPT>x='<A HREF=\"../o\">'</SCRIPT>"},
      // A local page's links mean nothing on a server: they stay.
      {"/d/s/p.html", "/d/s", "http://g/t/p.html", "<A HREF=\"../o.html\">", "<A HREF=\"../o.html\">"},
      {"/d/s/p.html", "/d/s", "/e/p.html", "<A HREF=\"../o.html\">", "<A HREF=\"/d/o.html\">"},
  };
  for (const Case& c : cases) {
    std::string html = c.html;
    RelocateHtmlForTarget(&html, c.page, c.root, c.there);
    EXPECT_EQ(html, c.want) << c.html << " from " << c.page;
  }
}

class Publish : public WithPublishingServer<ShellRun> {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    StartServer("");
    if (HasFatalFailure()) return;
    site = userDir + "/site";
    std::system(("mkdir -p '" + site + "'").c_str());
    std::ofstream(site + "/index.html", std::ios::binary) << kIndex;
    std::ofstream(site + "/pic.gif", std::ios::binary) << kPicture;
    std::ofstream(site + "/notes.txt", std::ios::binary) << kNotes;
    std::ofstream(site + "/empty.txt", std::ios::binary);
    std::ofstream(userDir + "/evil.txt", std::ios::binary) << "outside";
    xvt_test_reset_boxes();
  }
  void TearDown() override {
    DocDestroyAll();
    WithPublishingServer<ShellRun>::TearDown();
  }
  // The MiniWeb of the folder: its four files, a part elsewhere, a ghost
  // and a part whose name (from a damaged manifest) leaves the folder.
  MiniWebDoc* MakeMiniWeb() {
    MiniWebDoc* mw = DocNew(site.c_str());
    DocAddPart(mw, "index.html", "text/html", nullptr);
    DocAddPart(mw, "pic.gif", "image/gif", nullptr);
    DocAddPart(mw, "notes.txt", "text/plain", nullptr);
    DocAddPart(mw, "empty.txt", "text/plain", nullptr);
    DocAddPart(mw, "http://elsewhere.invalid/x.html", "text/html", nullptr);
    DocAddGhost(mw, "ghost.html");
    DocPart* evil = DocAddPart(mw, "../evil.txt", "text/plain", nullptr);
    evil->flags = kPartPresent;
    return mw;
  }
  bool Ends() {
    return TickUntil([] { return PublishJobsRunning() == 0; });
  }
  std::string site;
};

// The entries of a bundle in order: name and data.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& wad) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  while (pos < wad.size()) {
    std::string name;
    long length = -1;
    for (;;) {
      const size_t end = wad.find("\r\n", pos);
      if (end == std::string::npos) return out;
      const std::string line = wad.substr(pos, end - pos);
      pos = end + 2;
      if (line.empty()) break;
      if (line.rfind("Content-Name: ", 0) == 0) name = line.substr(14);
      if (line.rfind("Content-Length: ", 0) == 0) length = std::atol(line.c_str() + 16);
    }
    if (length < 0) return out;
    out.emplace_back(name, wad.substr(pos, static_cast<size_t>(length)));
    pos += static_cast<size_t>(length);
  }
  return out;
}

TEST_F(Publish, OneBundleToTheServerArrivesByteForByteWithTheManifestLast) {
  Start({site + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Home"); }));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  MiniWebDoc* mw = MakeMiniWeb();
  DocFindPart(mw, "index.html")->bound = doc;
  // The open page is changed: it goes as it stands, not as on disk.
  TypeAtStart(pw, "new ");
  xvt_test_reset_boxes();
  ASSERT_TRUE(doc->flags & kDocModified);
  const std::string target = peer->base() + "/pub";
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), 0, false, false, pw->view, nullptr, false), nullptr);
  ASSERT_TRUE(Ends());
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  const std::string html = PageHtml(doc, 0);
  ASSERT_NE(html.find("new home"), std::string::npos);
  const std::string pub = peer->dir() + "/root/pub/";
  EXPECT_EQ(ReadFileBytes(pub + "index.html"), html);
  EXPECT_EQ(ReadFileBytes(pub + "pic.gif"), kPicture);
  EXPECT_EQ(ReadFileBytes(pub + "notes.txt"), kNotes);
  EXPECT_TRUE(std::ifstream(pub + "empty.txt").good());
  EXPECT_EQ(ReadFileBytes(pub + "empty.txt"), "");
  EXPECT_EQ(ReadFileBytes(pub + "document.wdd"), DocManifestText(mw));
  // The bundle itself: the parts in the MiniWeb's order, the manifest last,
  // nothing for the part elsewhere, the ghost or the name outside.
  const std::string wad = ReadFileBytes(peer->dir() + "/last.wad");
  std::string expected = Entry("index.html", "text/html", html) + Entry("pic.gif", "image/gif", kPicture) +
                         Entry("notes.txt", "text/plain", kNotes) + Entry("empty.txt", "text/plain", "") +
                         Entry("document.wdd", "application/x-wenddoc", DocManifestText(mw));
  EXPECT_EQ(wad, expected);
  EXPECT_EQ(Entries(wad).back().first, "document.wdd");
  // Written from memory, the page counts as saved; its file is untouched.
  EXPECT_FALSE(doc->flags & kDocModified);
  EXPECT_FALSE(mw->flags & kMwModified);
  EXPECT_EQ(ReadFileBytes(site + "/index.html"), kIndex);
  EXPECT_EQ(std::string(pw->statusText), "Saved " + site);
}

// A page of the MiniWeb that links inside it (a sub-folder too), out of it (a
// parent's file, a server-rooted path, an image, an applet's code base),
// to itself and elsewhere; only the links that leave the root change, and
// a comment and a PARAM VALUE without TYPE are no links.
const char* kSubPage =
    "<HTML><BODY><A HREF=\"sub/x.html#top\">home</A> <A HREF=\"/abs.html\">abs</A> "
    "<IMG SRC='../pics/a.gif'> <a href=../far.html#end>far</a> <A HREF=\"#here\">h</A> "
    "<A HREF=\"http://elsewhere.invalid/x\">x</A> <!-- <A HREF=\"../c.html\"> --> "
    "<APPLET CODE=\"A.class\" CODEBASE=\"../classes/\"></APPLET> <PARAM NAME=p VALUE=\"../v\">"
    "</BODY></HTML>\n";
// The same page as it must arrive: parent is where ".." led, server the
// origin a "/" path resolves to.
std::string SubPageThere(const std::string& parent, const std::string& server) {
  return "<HTML><BODY><A HREF=\"sub/x.html#top\">home</A> <A HREF=\"" + server + "/abs.html\">abs</A> "
         "<IMG SRC='" + parent + "/pics/a.gif'> <a href=" + parent + "/far.html#end>far</a> <A HREF=\"#here\">h</A> "
         "<A HREF=\"http://elsewhere.invalid/x\">x</A> <!-- <A HREF=\"../c.html\"> --> "
         "<APPLET CODE=\"A.class\" CODEBASE=\"" + parent + "/classes/\"></APPLET> <PARAM NAME=p VALUE=\"../v\">"
         "</BODY></HTML>\n";
}
const char* kLeavingIndex =
    "<HTML><HEAD><TITLE>Out</TITLE></HEAD><BODY><P><A HREF=\"../outside.html#top\">out</A> "
    "<A HREF=\"page.html\">in</A></P></BODY></HTML>\n";

// Published from a server MiniWeb to another folder of the server: each
// page in the bundle has its links that leave the MiniWeb made full
// against the old place, links inside it stay relative, and the pages at
// the old place keep theirs.
TEST_F(Publish, LinksLeavingTheMiniWebArriveFullAndTheOldPagesKeepTheirs) {
  const std::string there = peer->dir() + "/root/rsite";
  std::system(("mkdir -p '" + there + "'").c_str());
  std::ofstream(there + "/index.html", std::ios::binary) << kLeavingIndex;
  std::ofstream(there + "/page.html", std::ios::binary) << kSubPage;
  std::ofstream(there + "/notes.txt", std::ios::binary) << "see ../x.html\n";
  Start({});
  const std::string root = peer->base() + "/rsite";
  MiniWebDoc* mw = DocNew(root.c_str());
  DocAddPart(mw, "index.html", "text/html", nullptr);
  DocAddPart(mw, "page.html", "text/html", nullptr);
  DocAddPart(mw, "notes.txt", "text/plain", nullptr);
  const std::string target = peer->base() + "/pub/site";
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), kWadCopy | kWadCreate, true, false, nullptr, nullptr, false),
            nullptr);
  ASSERT_TRUE(Ends());
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  const std::string index = "<HTML><HEAD><TITLE>Out</TITLE></HEAD><BODY><P><A HREF=\"" + peer->base() +
                            "/outside.html#top\">out</A> <A HREF=\"page.html\">in</A></P></BODY></HTML>\n";
  const std::string sub = SubPageThere(peer->base(), peer->base());
  const std::string wad = ReadFileBytes(peer->dir() + "/last.wad");
  EXPECT_EQ(wad, Entry("index.html", "text/html", index) + Entry("page.html", "text/html", sub) +
                     Entry("notes.txt", "text/plain", "see ../x.html\n") +
                     Entry("document.wdd", "application/x-wenddoc", DocManifestText(mw)));
  EXPECT_EQ(ReadFileBytes(peer->dir() + "/root/pub/site/index.html"), index);
  EXPECT_EQ(ReadFileBytes(peer->dir() + "/root/pub/site/page.html"), sub);
  EXPECT_EQ(ReadFileBytes(there + "/index.html"), kLeavingIndex);
  EXPECT_EQ(ReadFileBytes(there + "/page.html"), kSubPage);
}

// Saved as another local folder: the open page goes from memory with its
// leaving links made full paths, a stored page the same; the page in the
// editor and both files at the old place are unchanged.
TEST_F(Publish, ASaveElsewhereRelocatesTheBundleNotThePages) {
  const std::string rsite = userDir + "/rsite";
  std::system(("mkdir -p '" + rsite + "'").c_str());
  std::ofstream(rsite + "/index.html", std::ios::binary) << kLeavingIndex;
  std::ofstream(rsite + "/page.html", std::ios::binary) << kSubPage;
  Start({rsite + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Out"); }));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  MiniWebDoc* mw = DocNew(rsite.c_str());
  DocAddPart(mw, "index.html", "text/html", nullptr)->bound = doc;
  DocAddPart(mw, "page.html", "text/html", nullptr);
  TypeAtStart(pw, "new ");
  xvt_test_reset_boxes();
  const std::string before = PageHtml(doc, 1);
  const size_t at = before.find("\"../outside.html#top\"");
  ASSERT_NE(at, std::string::npos) << before;
  std::string index = before;
  index.replace(at, 21, "\"" + userDir + "/outside.html#top\"");
  const std::string target = userDir + "/moved";
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), kWadRelocate | kWadCreate, false, false, pw->view, nullptr, false),
            nullptr);
  ASSERT_TRUE(Ends());
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(ReadFileBytes(target + "/index.html"), index);
  EXPECT_EQ(ReadFileBytes(target + "/page.html"), SubPageThere(userDir, ""));
  EXPECT_EQ(PageHtml(doc, 1), before);
  EXPECT_EQ(ReadFileBytes(rsite + "/index.html"), kLeavingIndex);
  EXPECT_EQ(ReadFileBytes(rsite + "/page.html"), kSubPage);
}

TEST_F(Publish, ACopyToALocalFolderTakesEveryPartFromItsStoredPlace) {
  Start({site + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Home"); }));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  MiniWebDoc* mw = MakeMiniWeb();
  DocFindPart(mw, "index.html")->bound = doc;
  TypeAtStart(pw, "new ");
  xvt_test_reset_boxes();
  const std::string target = userDir + "/copy";
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), kWadCopy, false, false, pw->view, nullptr, false), nullptr);
  ASSERT_TRUE(Ends());
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  for (const char* name : {"index.html", "pic.gif", "notes.txt", "empty.txt"})
    EXPECT_EQ(ReadFileBytes(target + "/" + name), ReadFileBytes(site + "/" + name)) << name;
  EXPECT_EQ(ReadFileBytes(target + "/document.wdd"), DocManifestText(mw));
  EXPECT_FALSE(std::ifstream(target + "/ghost.html").good());
  // The open page was not written: it is still changed.
  EXPECT_TRUE(doc->flags & kDocModified);
}

TEST_F(Publish, ARefusedBundleSaysWhyAndLeavesThePageChanged) {
  Start({site + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Home"); }));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  MiniWebDoc* mw = MakeMiniWeb();
  DocFindPart(mw, "index.html")->bound = doc;
  TypeAtStart(pw, "new ");
  xvt_test_reset_boxes();
  mw->flags |= kMwModified;
  // A file stands where the folder would go.
  const std::string target = userDir + "/taken";
  std::ofstream(target) << "a file";
  xvt_test_push_answer(1);
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), 0, false, false, pw->view, nullptr, false), nullptr);
  ASSERT_TRUE(Ends());
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0].rfind("Save Failed: Save of MiniWeb Failed:\n", 0), 0u) << xvt_test_boxes_seen()[0];
  EXPECT_NE(xvt_test_boxes_seen()[0].find("already exists"), std::string::npos) << xvt_test_boxes_seen()[0];
  EXPECT_TRUE(doc->flags & kDocModified);
  EXPECT_TRUE(mw->flags & kMwModified);
  EXPECT_EQ(ReadFileBytes(target), "a file");
}

TEST_F(Publish, TheManifestAloneGoesAsDocumentWdd) {
  Start({});
  MiniWebDoc* mw = MakeMiniWeb();
  DocSetRoot(mw, (peer->base() + "/site").c_str());
  mw->flags |= kMwModified;
  ASSERT_NE(MiniWebSaveManifest(mw, nullptr, nullptr), nullptr);
  ASSERT_TRUE(Ends());
  EXPECT_EQ(ReadFileBytes(peer->dir() + "/root/site/document.wdd"), DocManifestText(mw));
  EXPECT_FALSE(mw->flags & kMwModified);
  // Recursive publishing into the MiniWeb itself is refused before anything is sent.
  xvt_test_push_answer(1);
  EXPECT_EQ(MiniWebUploadWad(mw, (std::string(mw->root) + "/inner/x").c_str(), 0, false, true, nullptr, nullptr, false),
            nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Error: attempt to copy MiniWeb inside itself"), std::string::npos);
}

}  // namespace
