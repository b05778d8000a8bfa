// Map files where the page is kept: the map beside a page on a server goes
// there with a PUT (a refused PUT says so and saves nothing), its links are
// recorded in the page's MiniWeb, a published bundle carries it with its
// links made to work from the target, and a MiniWeb's link pass reads the
// links of the map files it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../net/peers.h"
#include "base/mem.h"
#include "document/page.h"
#include "images/cache.h"
#include "mapedit/map_model.h"
#include "miniweb/miniweb.h"
#include "miniweb/publish.h"
#include "miniweb/webize.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/dlg_controls.h"
#include "shell/map_editor.h"
#include "save_support.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

std::function<void(XvtWindow)> script;
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

const char* kPage =
    "<HTML><HEAD><TITLE>M</TITLE></HEAD><BODY><P><IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32> rose</BODY></HTML>";
const char* kMapSaved = ";Image=rose.gif\nrect petal.html 5,4 30,20\n";

// The names of the parts a list of links leads to, sorted.
std::vector<std::string> Targets(PartLink* l) {
  std::vector<std::string> out;
  for (; l; l = l->next) out.push_back(l->part->name);
  std::sort(out.begin(), out.end());
  return out;
}

class MapUpload : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    xvt_dlg_set_modal_script(RunScript);
    xvt_test_reset_boxes();
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    for (DocInfo* d = PageListHead(); d; d = d->next) d->miniWeb = nullptr;
    DocDestroyAll();
    ShellRun::TearDown();
    server.reset();
  }
  void StartServer(const char* name) {
    std::string error;
    const TickSource old = net_set_tick_source(WallClockTicks);
    server = TestPeer::Start(name, "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(server, nullptr) << error;
  }
  std::string Rose() { return FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif"); }
  // The page shown, with its picture loaded (from a server it arrives later).
  PageWindow* OpenShown(const std::string& where) {
    Start({where});
    EXPECT_TRUE(TickUntil([&] { return Shows("M"); }));
    const std::string picture = where.substr(0, where.rfind('/') + 1) + "rose.gif";
    EXPECT_TRUE(TickUntil([&] {
      const ImageEntry* e = ImageCacheLookup(nullptr, picture.c_str(), nullptr);
      return e && (e->flags & kEntryLoaded);
    }));
    return Window();
  }
  // Element > Image Map on the page's picture, a rectangle drawn with a link.
  XvtWindow EditorWithARectangle(PageWindow* pw) {
    View* v = pw->view;
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      const std::string text(vp->para->text, vp->para->length);
      const size_t src = text.find("rose.gif");
      if (src == std::string::npos) continue;
      const int32_t img = static_cast<int32_t>(text.rfind('\x7F', src));
      ViewSelectRange(v, vp->para->id, img, vp->para->id, img + html_item_len(vp->para->text + img));
      break;
    }
    MenuCommand(pw, 1111);
    XvtWindow win = MapEditorWindowOf(pw);
    if (!win) return NULL_WIN;
    MapEditorOf(win)->tool = MapToolRect;
    XvtWindow pane = MapEditorPaneOf(win);
    xvt_test_mouse_down(pane, XvtPoint{4, 5});
    xvt_test_mouse_move(pane, XvtPoint{12, 17});
    xvt_test_mouse_move(pane, XvtPoint{20, 30});
    xvt_test_mouse_up(pane, XvtPoint{20, 30});
    xvt_test_step();
    CtlSetText(win, 2, "petal.html");
    return win;
  }
  // Save Map with the map file (and the client map) on; whether the dialog
  // went away.
  bool SaveWithTheFile(XvtWindow win, bool refused = false) {
    bool closed = false;
    script = [&](XvtWindow dlg) {
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 3));
      if (refused) xvt_test_push_answer(1);
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
      xvt_test_step();
      closed = !xvt_vobj_is_valid(dlg);
      if (!closed) xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
    };
    MapEditorCmdSaveMap(win);
    script = nullptr;
    return closed;
  }
  std::unique_ptr<TestPeer> server;
};

// A page on a server: the map file is PUT beside it where the server takes
// PUTs; where it refuses them the author is told and nothing changes.
TEST_F(MapUpload, TheMapFileOfAServerPageIsPutBesideIt) {
  struct Case {
    const char* folder;  // under the server's files
    bool takesPut;
  } cases[] = {{"dav", true}, {"dir", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    StartServer("http");
    if (!server) return;
    const std::string dir = server->dir() + "/www/" + c.folder;
    std::ofstream(dir + "/m.html", std::ios::binary) << kPage;
    std::ofstream(dir + "/rose.gif", std::ios::binary) << Rose();
    PageWindow* pw = OpenShown(server->base() + "/" + c.folder + "/m.html");
    ASSERT_NE(pw, nullptr);
    xvt_test_push_answer(1);  // edit the page, whether or not the server lets it be saved
    XvtWindow win = EditorWithARectangle(pw);
    ASSERT_NE(win, NULL_WIN);
    xvt_test_reset_boxes();
    const bool closed = SaveWithTheFile(win, !c.takesPut);
    const std::string html = PageHtml(pw->view->doc);
    if (c.takesPut) {
      EXPECT_TRUE(closed);
      EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
      EXPECT_EQ(FileBytes(dir + "/rose.wdm"), kMapSaved);
      EXPECT_NE(html.find("<A HREF=\"rose.wdm\">"), std::string::npos) << html;
    } else {
      EXPECT_FALSE(closed) << "the dialog stays after a refused upload";
      ASSERT_FALSE(xvt_test_boxes_seen().empty());
      EXPECT_NE(xvt_test_boxes_seen()[0].find("Save Failed! You can only edit maps where you can save pages"),
                std::string::npos)
          << xvt_test_boxes_seen()[0];
      EXPECT_FALSE(std::ifstream(dir + "/rose.wdm").good());
      EXPECT_EQ(html.find("rose.wdm"), std::string::npos) << html;
      EXPECT_TRUE(MapEditorOf(win)->flags & kMapFlagModified) << "nothing was saved";
    }
    TearDown();
    SetUp();
  }
}

// A map file opened from a server is saved back there.
TEST_F(MapUpload, AMapFileFromAServerIsSavedBackThere) {
  StartServer("http");
  if (!server) return;
  const std::string dir = server->dir() + "/www/dav";
  std::ofstream(dir + "/rose.gif", std::ios::binary) << Rose();
  std::ofstream(dir + "/areas.wdm", std::ios::binary) << ";Image=rose.gif\nrect a.html 1,1 10,10\n";
  std::ofstream(dir + "/m.html", std::ios::binary) << kPage;
  PageWindow* pw = OpenShown(server->base() + "/dav/m.html");
  ASSERT_NE(pw, nullptr);
  FollowURL((server->base() + "/dav/areas.wdm").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }));
  XvtWindow win = MapEditorWindows()[0];
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 1u);
  ed->shapes[0].url = "c.html";
  ed->flags |= kMapFlagModified;
  script = [&](XvtWindow dlg) { xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1)); };
  MapEditorCmdSaveMap(win);
  script = nullptr;
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(FileBytes(dir + "/areas.wdm"), ";Image=rose.gif\nrect c.html 1,1 10,10\n");
  EXPECT_FALSE(ed->flags & kMapFlagModified);
}

// A picture on a server page linked to its map file opens with the file's
// shapes, fetched from the server.
TEST_F(MapUpload, TheLinkedMapFileOfAServerPageIsRead) {
  StartServer("http");
  if (!server) return;
  const std::string dir = server->dir() + "/www/dav";
  std::ofstream(dir + "/rose.gif", std::ios::binary) << Rose();
  std::ofstream(dir + "/rose.wdm", std::ios::binary) << ";Image=rose.gif\nrect a.html 1,1 10,10\n";
  std::ofstream(dir + "/m.html", std::ios::binary)
      << "<HTML><HEAD><TITLE>M</TITLE></HEAD><BODY><P><A HREF=\"rose.wdm\"><IMG SRC=\"rose.gif\" WIDTH=48 "
         "HEIGHT=32></A></BODY></HTML>";
  PageWindow* pw = OpenShown(server->base() + "/dav/m.html");
  ASSERT_NE(pw, nullptr);
  xvt_test_push_answer(1);  // edit the page
  XvtWindow win = EditorWithARectangle(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 2u) << "the file's rectangle and the one drawn";
  EXPECT_EQ(ed->shapes[1].url, "a.html");
  EXPECT_EQ(ed->mapUrl, "rose.wdm");
}

// A page of a MiniWeb: the saved map file becomes a part whose links are
// the map's, and the page's part links to it.
TEST_F(MapUpload, TheMapFilesLinksAreRecordedInThePagesMiniWeb) {
  const std::string site = userDir + "/site";
  std::system(("mkdir -p '" + site + "'").c_str());
  std::ofstream(site + "/m.html", std::ios::binary) << kPage;
  std::ofstream(site + "/rose.gif", std::ios::binary) << Rose();
  PageWindow* pw = OpenShown(site + "/m.html");
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  MiniWebDoc* mw = DocNew(site.c_str());
  DocAddPart(mw, "m.html", "text/html", doc);
  DocAddPart(mw, "rose.gif", "image/gif", nullptr);
  doc->miniWeb = mw;
  myfree(doc->miniWebRoot);
  doc->miniWebRoot = mystrdup(site.c_str());
  XvtWindow win = EditorWithARectangle(pw);
  ASSERT_NE(win, NULL_WIN);
  ASSERT_TRUE(SaveWithTheFile(win));
  EXPECT_EQ(FileBytes(site + "/rose.wdm"), kMapSaved);
  DocPart* map = DocFindPart(mw, "rose.wdm");
  ASSERT_NE(map, nullptr) << "the map file is a part of the MiniWeb";
  EXPECT_EQ(Targets(map->outLinks), (std::vector<std::string>{"petal.html", "rose.gif"}));
  DocPart* page = DocFindPart(mw, "m.html");
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> links = Targets(page->outLinks);
  EXPECT_NE(std::find(links.begin(), links.end(), "rose.wdm"), links.end()) << "the page links to its map file";
}

// Publishing: a map file's links with a folder part are made to work from
// the target, bare names and full URLs are kept, and the entry's length is
// what it holds.
TEST_F(MapUpload, APublishedMapFileLeadsWhereItLedFromTheTarget) {
  std::string error;
  server = StartPublishingServer(&error);
  ASSERT_NE(server, nullptr) << error;
  const std::string site = userDir + "/site";
  std::system(("mkdir -p '" + site + "'").c_str());
  std::ofstream(site + "/m.wdm", std::ios::binary)
      << ";Image=pic.gif\r\nrect sub/a.html 1,2 3,4\r\ncircle b.html#x 10,10 15,10\r\n"
         "rect ../up.html#y 0,0 1,1\r\nrect http://e.invalid/z/w.html 0,0 1,1\r\n";
  Start({});
  MiniWebDoc* mw = DocNew(site.c_str());
  DocAddPart(mw, "m.wdm", "application/x-wendmap", nullptr);
  const std::string target = server->base() + "/pub";
  ASSERT_NE(MiniWebUploadWad(mw, target.c_str(), 0, false, false, nullptr, nullptr, false), nullptr);
  ASSERT_TRUE(TickUntil([] { return PublishJobsRunning() == 0; }));
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  const std::string map = ";Image=pic.gif\nrect " + target + "/sub/a.html 1,2 3,4\ncircle b.html#x 10,10 15,10\nrect " +
                          server->base() + "/up.html#y 0,0 1,1\nrect http://e.invalid/z/w.html 0,0 1,1\n";
  const std::string wad = ReadFileBytes(server->dir() + "/last.wad");
  const std::string entry = "Content-Name: m.wdm\r\nContent-Type: application/x-wendmap\r\nContent-Length: " +
                            std::to_string(map.size()) + "\r\n\r\n" + map;
  EXPECT_EQ(wad.substr(0, entry.size()), entry) << wad;
  EXPECT_EQ(ReadFileBytes(server->dir() + "/root/pub/m.wdm"), map);
}

// The link pass of a webized folder reads its map files' links too.
TEST_F(MapUpload, AWebizedFoldersMapFilesGiveTheirLinks) {
  const std::string site = userDir + "/web";
  std::system(("mkdir -p '" + site + "'").c_str());
  std::ofstream(site + "/index.html", std::ios::binary)
      << "<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY><P><A HREF=\"m.wdm\"><IMG SRC=\"pic.gif\" ISMAP></A></BODY></HTML>";
  std::ofstream(site + "/m.wdm", std::ios::binary) << ";Image=pic.gif\nrect a.html 1,2 3,4\ndefault b.html\n";
  Start({});
  ASSERT_TRUE(WebizeStart(site.c_str(), kBrowseTopLevel));
  ASSERT_TRUE(TickUntil([] { return WebizeJobsRunning() == 0; }));
  MiniWebDoc* mw = DocFindOpen(site.c_str());
  ASSERT_NE(mw, nullptr);
  DocPart* map = DocFindPart(mw, "m.wdm");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Targets(map->outLinks), (std::vector<std::string>{"a.html", "b.html", "pic.gif"}));
}

}  // namespace
