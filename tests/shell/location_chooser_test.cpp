// The location chooser on the offscreen toolkit: folders listed through the
// request layer or through scripted listings, the kinds' captions, filters
// and acceptance rules, where each kind starts, Enter on a typed name, a
// late listing dropped, and Create Dir.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/location_chooser.h"
#include "../net/peers.h"
#include "miniweb/graph.h"
#include "miniweb/miniweb.h"
#include "shell/pair_prefs.h"
#include "platform/net/sock.h"
#include "shell_harness.h"

namespace {

enum : short { kMain = 3, kCancel = 4, kCreateDir = 7, kPath = 9, kFiles = 10, kDirs = 12, kTypes = 13, kRoots = 14,
               kStatus = 18 };

std::function<void(XvtWindow)> script;
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

std::string Title(XvtWindow w) {
  char buf[1000] = {};
  xvt_vobj_get_title(w, buf, sizeof buf);
  return buf;
}

std::vector<std::string> Rows(XvtWindow list) {
  std::vector<std::string> out;
  char buf[1000];
  for (int i = 0, n = xvt_list_count_all(list); i < n; ++i)
    out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf) ? buf : "");
  return out;
}

// What the callback was handed.
std::vector<std::string> chosen;
int Choose(void*, const char* path, LocationRequest*) {
  chosen.push_back(path);
  return 1;
}

// Scripted listings: each start is kept until the test answers it.
struct Scripted {
  std::vector<std::string> urls;  // by ticket - 1
  std::vector<bool> aborted;
};
Scripted scripted;
uint32_t ScriptBrowse(const char* url) {
  scripted.urls.push_back(url);
  scripted.aborted.push_back(false);
  return static_cast<uint32_t>(scripted.urls.size());
}
void ScriptAbort(uint32_t t) { scripted.aborted[t - 1] = true; }
const LocationBrowser kScripted{ScriptBrowse, ScriptAbort, nullptr};

class ChooserRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    LocationChooserReset();
    chosen.clear();
    scripted = Scripted();
    xvt_dlg_set_modal_script(RunScript);
    dir = userDir + "/site";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
    for (const char* f : {"a.html", "b.gif", "c.txt", "sub/d.html"}) std::ofstream(dir + "/" + f) << "<P>x";
    Start({});
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    LocationChooserReset();
    ShellRun::TearDown();
  }
  // Opens a modeless Open chooser on `start`.
  XvtWindow OpenChooser(const std::string& start) {
    snprintf(buf, sizeof buf, "%s", start.c_str());
    EXPECT_EQ(LocationDlgOpen(nullptr, 361, buf, sizeof buf, kLocOpen, Choose, nullptr), 1);
    return LocationDlgOf(kLocOpen);
  }
  bool Listed(XvtWindow dlg) {
    return TickUntil([&] { return Title(Ctl(dlg, kStatus)) == "Directory:"; }, 200);
  }
  void TypePath(XvtWindow dlg, const std::string& text) {
    xvt_vobj_set_title(Ctl(dlg, kPath), "");
    xvt_test_ctl_type(Ctl(dlg, kPath), text.c_str());
    xvt_test_step();
  }
  std::string dir;
  char buf[1000] = {};
};

TEST_F(ChooserRun, ListsALocalFolderThroughTheRequestLayerByFileType) {
  XvtWindow dlg = OpenChooser(dir + "/");
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Title(dlg), "Open");
  EXPECT_EQ(Title(Ctl(dlg, kMain)), "Ope&n");
  ASSERT_TRUE(Listed(dlg));
  // "HTML" is the first row: only pages among the files; folders apart.
  EXPECT_EQ(Rows(Ctl(dlg, kFiles)), (std::vector<std::string>{"a.html"}));
  std::vector<std::string> dirs = Rows(Ctl(dlg, kDirs));
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "sub"), dirs.end());
  EXPECT_EQ(std::find(dirs.begin(), dirs.end(), "."), dirs.end());
  // The roots: "/" first, then the home folder.
  std::vector<std::string> roots = Rows(Ctl(dlg, kRoots));
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots[0], "/");
  // The row of the listed folder's root is the one shown.
  const int rootRow = xvt_list_get_sel_index(Ctl(dlg, kRoots));
  ASSERT_GE(rootRow, 0);
  EXPECT_EQ(dir.rfind(roots[static_cast<size_t>(rootRow)], 0), 0u) << roots[static_cast<size_t>(rootRow)];
  struct Case {
    int row;
    std::vector<std::string> files;
  };
  const Case cases[] = {{1, {"b.gif"}}, {4, {"a.html", "b.gif", "c.txt"}}, {0, {"a.html"}}};
  for (const Case& c : cases) {
    XvtWindow types = Ctl(dlg, kTypes);
    xvt_list_set_sel(types, c.row, true);
    LocationDlgRelist(dlg);
    ASSERT_TRUE(Listed(dlg)) << c.row;
    EXPECT_EQ(Rows(Ctl(dlg, kFiles)), c.files) << "row " << c.row;
  }
  // The listing answers PathExists without a request.
  EXPECT_EQ(PathExists((dir + "/a.html").c_str()), 1);
  EXPECT_EQ(PathExists((dir + "/zz.html").c_str()), 0);
  // A second Open brings the first to the front and keeps its path.
  const std::string before = Title(Ctl(dlg, kPath));
  char other[100] = "/";
  EXPECT_EQ(LocationDlgOpen(nullptr, 361, other, sizeof other, kLocOpen, Choose, nullptr), 1);
  EXPECT_EQ(LocationDlgOf(kLocOpen), dlg);
  EXPECT_EQ(LocationDlgCount(), 1);
  EXPECT_EQ(Title(Ctl(dlg, kPath)), before);
}

TEST_F(ChooserRun, EnterOnATypedNameListsAFolderOrAccepts) {
  struct Case {
    std::string typed;
    std::string accepted;  // "" : not accepted
    std::string listed;    // the folder then shown in the path field
  };
  const Case cases[] = {
      {dir + "/a.html", dir + "/a.html", ""},
      {dir + "/sub", "", dir + "/sub/"},
      {dir + "/new.", dir + "/new.", ""},   // a name with "." is a file name, listed or not
      {dir + "/sub/", "", dir + "/sub/"},   // a folder is listed, never accepted
  };
  for (const Case& c : cases) {
    chosen.clear();
    XvtWindow dlg = OpenChooser(dir + "/");
    ASSERT_NE(dlg, NULL_WIN);
    ASSERT_TRUE(Listed(dlg));
    TypePath(dlg, c.typed);
    xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
    xvt_test_step();
    if (!c.accepted.empty()) {
      EXPECT_EQ(chosen, std::vector<std::string>{c.accepted}) << c.typed;
      EXPECT_EQ(LocationDlgOf(kLocOpen), NULL_WIN) << c.typed;
      continue;
    }
    EXPECT_TRUE(chosen.empty()) << c.typed;
    ASSERT_EQ(LocationDlgOf(kLocOpen), dlg) << c.typed;
    ASSERT_TRUE(Listed(dlg)) << c.typed;
    EXPECT_EQ(Title(Ctl(dlg, kPath)), c.listed) << c.typed;
    EXPECT_EQ(Rows(Ctl(dlg, kFiles)), std::vector<std::string>{"d.html"}) << c.typed;
    xvt_test_ctl_click(Ctl(dlg, kCancel));
    xvt_test_step();
    EXPECT_EQ(LocationDlgOf(kLocOpen), NULL_WIN);
  }
}

TEST_F(ChooserRun, AListingAnsweredAfterANewerOneStartedIsIgnored) {
  LocationSetBrowser(&kScripted);
  XvtWindow dlg = OpenChooser("/srv/one/");
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_EQ(scripted.urls, std::vector<std::string>{"/srv/one/"});
  EXPECT_EQ(Title(Ctl(dlg, kStatus)), "(reading...)");
  // Another folder before the first answers.
  TypePath(dlg, "/srv/two/");
  xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
  xvt_test_step();
  ASSERT_EQ(scripted.urls.size(), 2u);
  EXPECT_TRUE(scripted.aborted[0]);
  // The first answers late, a success and then (as an aborted request
  // would) a failure: neither is shown.
  LocationListingDone(1, 200, "application/x-wendbrowse", "text/html old.html\napplication/x-wenddir olddir\n");
  LocationListingDone(1, 401, "text/plain", "");
  EXPECT_EQ(Title(Ctl(dlg, kStatus)), "(reading...)");
  EXPECT_TRUE(Rows(Ctl(dlg, kFiles)).empty());
  EXPECT_TRUE(Rows(Ctl(dlg, kDirs)).empty());
  // The newer one is shown.
  LocationListingDone(2, 200, "application/x-wendbrowse",
                      "text/html new.html\n*/* pic.gif\napplication/x-wenddir ..\napplication/x-wenddir d\nbad\n");
  EXPECT_EQ(Title(Ctl(dlg, kStatus)), "Directory:");
  EXPECT_EQ(Rows(Ctl(dlg, kFiles)), std::vector<std::string>{"new.html"});
  EXPECT_EQ(Rows(Ctl(dlg, kDirs)), (std::vector<std::string>{"..", "d"}));
  // A failed listing shows the notice and the lists go off.
  TypePath(dlg, "/srv/three/");
  xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
  xvt_test_step();
  LocationListingDone(3, 403, "text/html", "");
  EXPECT_EQ(Title(Ctl(dlg, kStatus)), "* Can't Browse:");
  EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(dlg, kFiles)));
}

TEST_F(ChooserRun, KindsStartInTheirOwnOrARelatedKindsFolder) {
  // An Open chooser closed in the folder "sub" leaves that folder to it.
  XvtWindow dlg = OpenChooser(dir + "/sub/");
  ASSERT_TRUE(Listed(dlg));
  xvt_test_ctl_click(Ctl(dlg, kCancel));
  xvt_test_step();
  // Save As has none of its own: it starts in Open's with its default
  // name; an image Save As then takes Save As's.
  struct Case {
    int32_t kind;
    long caption;
    const char* defaultName;
    std::string start;
    std::string label;
    bool createDir;
  };
  const Case cases[] = {
      {kLocSaveAs, 553, "/x/page.html", dir + "/sub/page.html", "Page Location:", true},
      {kLocImageSaveAs, 553, "/y/pic.gif", dir + "/sub/pic.gif", "Image Location:", true},
      {kLocImage, 411, nullptr, dir + "/sub/", "Location:", false},
  };
  for (const Case& c : cases) {
    std::string shownPath, shownLabel, main;
    bool createShown = false;
    script = [&](XvtWindow d) {
      shownPath = Title(Ctl(d, kPath));
      shownLabel = Title(Ctl(d, 15));
      main = Title(Ctl(d, kMain));
      createShown = xvt_vobj_is_visible(Ctl(d, kCreateDir));
      xvt_test_ctl_click(Ctl(d, kCancel));
    };
    char path[1000] = "";
    EXPECT_EQ(LocationDlgOpen(nullptr, c.caption, path, sizeof path, c.kind, Choose, c.defaultName), 1);
    EXPECT_EQ(shownPath, c.start) << c.kind;
    EXPECT_EQ(shownLabel, c.label) << c.kind;
    EXPECT_EQ(main, "OK") << c.kind;
    EXPECT_EQ(createShown, c.createDir) << c.kind;
  }
}

TEST_F(ChooserRun, TheMainButtonFollowsTheKindsAcceptanceRule) {
  struct Case {
    int32_t kind;
    const char* path;
    bool accepts;
  };
  const Case cases[] = {
      {kLocOpen, "/tmp/", true},        {kLocOpen, "", false},
      {kLocImport, "/tmp/", false},     {kLocImport, "/tmp/a.html", true},
      {kLocImport, "http://h/d/", true}, {kLocSaveAs, "/tmp/", false},
      {kLocSaveAs, "/tmp/a.html", true}, {kLocSaveAs, "http://h/", false},
      {kLocCreateDir, "/tmp/new", true}, {kLocCreateDir, "/tmp/..", false},
      {kLocCopyDest, "/tmp/a%01", false}, {kLocImageSaveAs, "/tmp/p.png", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LocationMayAccept(c.kind, c.path), c.accepts) << c.kind << " " << c.path;
  struct Caption {
    int32_t kind;
    long caption;
    std::string text;
  };
  const Caption captions[] = {{kLocOpen, 361, "Ope&n"},  {kLocDelete, 551, "Delete"},  {kLocImport, 549, "Import"},
                              {kLocWebize, 0, "Webize"}, {kLocCopySource, 675, "Co&py"}, {kLocCopyDest, 675, "To"},
                              {kLocCreateDir, 673, "Create"}, {kLocImage, 695, "OK"}};
  for (const Caption& c : captions) EXPECT_EQ(LocationMainCaption(c.kind, c.caption), c.text) << c.kind;
}

TEST_F(ChooserRun, CreateDirMakesTheFolderAndListsIt) {
  bool sawNew = false;
  std::vector<std::string> innerTitles;
  script = [&](XvtWindow d) {
    LocationRequest* r = LocationDlgRequest(d);
    ASSERT_NE(r, nullptr);
    if (r->kind == kLocCreateDir) {
      innerTitles.push_back(Title(d));
      EXPECT_EQ(Title(Ctl(d, kMain)), "Create");
      TypePath(d, dir + "/made");
      xvt_test_ctl_click(Ctl(d, kMain));
      return;
    }
    ASSERT_TRUE(Listed(d));
    xvt_test_ctl_click(Ctl(d, kCreateDir));
    // The new folder is made and listed: it is empty.
    sawNew = TickUntil([&] { return Title(Ctl(d, kPath)).rfind(dir + "/made/", 0) == 0 &&
                                    Title(Ctl(d, kStatus)) == "Directory:"; }, 200);
    EXPECT_TRUE(Rows(Ctl(d, kFiles)).empty());
    xvt_test_ctl_click(Ctl(d, kCancel));
  };
  char path[1000];
  snprintf(path, sizeof path, "%s/page.html", dir.c_str());
  LocationDlgOpen(nullptr, 553, path, sizeof path, kLocSaveAs, Choose, nullptr);
  EXPECT_EQ(innerTitles, std::vector<std::string>{"Create Directory"});
  EXPECT_TRUE(sawNew);
  struct stat st{};
  EXPECT_EQ(stat((dir + "/made").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(chosen.empty());
}

}  // namespace

namespace {

TEST_F(ChooserRun, AFolderThatCannotBeListedFallsBack) {
  LocationSetBrowser(&kScripted);
  char wd[4096];
  ASSERT_NE(getcwd(wd, sizeof wd), nullptr);
  const std::string cwd = std::string(wd) + "/";
  // A Save As whose start folder cannot be listed lists the working
  // directory, keeping the name; when that fails too, the notice shows.
  std::vector<std::string> files;
  std::string field, status;
  script = [&](XvtWindow d) {
    ASSERT_EQ(scripted.urls, std::vector<std::string>{"/nowhere/x/"});
    LocationListingDone(1, 403, "text/html", "");
    ASSERT_EQ(scripted.urls.size(), 2u);
    EXPECT_EQ(scripted.urls[1], cwd);
    field = Title(Ctl(d, kPath));
    LocationListingDone(2, 403, "text/html", "");
    status = Title(Ctl(d, kStatus));
    for (std::string row : Rows(Ctl(d, kFiles))) {
      row.erase(0, row.find_first_not_of(' '));
      if (!row.empty()) files.push_back(row);
    }
    xvt_test_ctl_click(Ctl(d, kCancel));
  };
  char path[1000] = "/nowhere/x/page.html";
  LocationDlgOpen(nullptr, 553, path, sizeof path, kLocSaveAs, Choose, nullptr);
  EXPECT_EQ(field, cwd + "page.html");
  EXPECT_EQ(status, "* Can't Browse:");
  EXPECT_EQ(files, (std::vector<std::string>{"Couldn't", "browse", "this server."}));
  // A name without "." that is no folder: Enter tried it as one; it goes
  // back to being a name in the folder listed before.
  XvtWindow dlg = OpenChooser("/srv/one/");
  ASSERT_NE(dlg, NULL_WIN);
  LocationListingDone(static_cast<uint32_t>(scripted.urls.size()), 200, "application/x-wendbrowse",
                      "text/plain readme\n");
  TypePath(dlg, "/srv/one/readme");
  xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
  xvt_test_step();
  EXPECT_EQ(scripted.urls.back(), "/srv/one/readme/");
  LocationListingDone(static_cast<uint32_t>(scripted.urls.size()), 403, "text/html", "");
  EXPECT_EQ(scripted.urls.back(), "/srv/one/");
  EXPECT_EQ(Title(Ctl(dlg, kPath)), "/srv/one/readme");
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ChooserRun, CreateDirAsksBeforeGivingAFolderAPageName) {
  int asked = 0;
  script = [&](XvtWindow d) {
    LocationRequest* r = LocationDlgRequest(d);
    ASSERT_NE(r, nullptr);
    if (r->kind == kLocCreateDir) {
      TypePath(d, dir + "/index.html");
      xvt_test_push_answer(1);  // "Cancel": the chooser stays
      xvt_test_ctl_click(Ctl(d, kMain));
      asked = static_cast<int>(xvt_test_boxes_seen().size());
      EXPECT_EQ(LocationDlgRequest(d), r);
      xvt_test_ctl_click(Ctl(d, kCancel));
      return;
    }
    ASSERT_TRUE(Listed(d));
    xvt_test_ctl_click(Ctl(d, kCreateDir));
    xvt_test_ctl_click(Ctl(d, kCancel));
  };
  char path[1000];
  snprintf(path, sizeof path, "%s/page.html", dir.c_str());
  LocationDlgOpen(nullptr, 553, path, sizeof path, kLocSaveAs, Choose, nullptr);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("really want to use this name"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  struct stat st{};
  EXPECT_NE(stat((dir + "/index.html").c_str(), &st), 0);
}

}  // namespace

namespace {

TEST_F(ChooserRun, TheRootsListOpenMiniWebsAndKnownSites) {
  MiniWebDoc* shown = DocNew((dir + "/sub").c_str());
  MiniWebDoc* hidden = DocNew("http://h.test/web");
  MiniWebWindow window;
  window.mw = shown;
  shown->window = &window;
  const std::vector<std::string> before = SiteListGet();
  SiteListSet({"http://known.test/", "http://h.test/"});
  XvtWindow dlg = OpenChooser("http://known.test/a/");
  ASSERT_NE(dlg, NULL_WIN);
  std::vector<std::string> roots = Rows(Ctl(dlg, kRoots));
  const std::vector<std::string> local = LocationRoots();
  ASSERT_GE(roots.size(), local.size());
  roots.erase(roots.begin(), roots.begin() + static_cast<long>(local.size()));
  // The start URL's server is a known site: not added again.
  EXPECT_EQ(roots, (std::vector<std::string>{dir + "/sub/", "http://h.test/web/", "http://h.test/",
                                             "http://known.test/"}));
  xvt_test_ctl_click(Ctl(dlg, kCancel));
  xvt_test_step();
  SiteListSet(before);
  DocDiscard(hidden);
  DocDiscard(shown);
}

class ChooserDav : public ChooserRun {
 protected:
  void SetUp() override {
    ChooserRun::SetUp();
    std::string error;
    const TickSource old = net_set_tick_source(WallClockTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    if (access("/usr/lib/lighttpd/mod_webdav.so", F_OK) != 0) GTEST_SKIP() << "lighttpd-mod-webdav is not installed";
    const std::string dav = peer->dir() + "/www/dav";
    mkdir((dav + "/sub").c_str(), 0755);
    std::ofstream(dav + "/pic.gif") << "GIF89a";
    std::ofstream(dav + "/notes.txt") << "n";
    std::ofstream(dav + "/sub/inner.html") << "<P>in";
  }
  void TearDown() override {
    ChooserRun::TearDown();
    peer.reset();
  }
  std::unique_ptr<TestPeer> peer;
};

// A folder on a WebDAV server (it answers BROWSE with 501) is listed
// through PROPFIND: its files by type, its folders apart; going into a
// folder lists that one, and the listing answers PathExists.
TEST_F(ChooserDav, AWebDavFolderIsListedLikeALocalOne) {
  const std::string base = peer->base() + "/dav/";
  XvtWindow dlg = OpenChooser(base);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(Listed(dlg)) << Title(Ctl(dlg, kStatus));
  EXPECT_EQ(Rows(Ctl(dlg, kFiles)), std::vector<std::string>{"page.html"});
  std::vector<std::string> dirs = Rows(Ctl(dlg, kDirs));
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "sub"), dirs.end());
  xvt_list_set_sel(Ctl(dlg, kTypes), 4, true);  // All Files
  LocationDlgRelist(dlg);
  ASSERT_TRUE(Listed(dlg));
  EXPECT_EQ(Rows(Ctl(dlg, kFiles)), (std::vector<std::string>{"notes.txt", "page.html", "pic.gif"}));
  EXPECT_EQ(PathExists((base + "pic.gif").c_str()), 1);
  EXPECT_EQ(PathExists((base + "gone.gif").c_str()), 0);
  TypePath(dlg, base + "sub/");
  xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
  xvt_test_step();
  ASSERT_TRUE(TickUntil([&] { return Title(Ctl(dlg, kStatus)) == "Directory:" &&
                                     Rows(Ctl(dlg, kFiles)) == std::vector<std::string>{"inner.html"}; }, 400))
      << Title(Ctl(dlg, kStatus));
  // A folder the server does not have: the notice, not an empty listing.
  TypePath(dlg, base + "none/");
  xvt_test_ctl_key(Ctl(dlg, kPath), XvtTestDlgKey::Enter);
  xvt_test_step();
  EXPECT_TRUE(TickUntil([&] { return Title(Ctl(dlg, kStatus)) == "* Can't Browse:"; }, 400))
      << Title(Ctl(dlg, kStatus));
  xvt_test_ctl_click(Ctl(dlg, kCancel));
  xvt_test_step();
}

}  // namespace
