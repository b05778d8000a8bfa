// The MiniWeb window through the program's own start-up: opened from a
// page of a fixture site (its manifest beside it), showing icons and link
// lines; the pane pointer (a 5 pixel drag undone, 6 fixes the position, a
// click on a label at 1/2 only selects); a double click opens the page in a
// page window; view modes and zoom from the menus; the window registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "miniweb/graph_draw.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_place.h"
#include "shell/miniweb_window.h"
#include "shell/part_drag.h"
#include "shell/toolbar.h"
#include "shell/win_lookup.h"
#include "shell_harness.h"

namespace {

class MiniWebWindowRun : public ShellRun {
 protected:
  void TearDown() override {
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
  }
  static std::string Site(const char* name) { return std::string(BRELVO_FIXTURES) + "/miniweb/site/" + name; }
  // Starts on the site's home page and opens its MiniWeb window as the
  // page window's MiniWeb button does.
  MiniWebWin* OpenSite(const std::string& home = Site("index.html"), const char* title = "Site Home") {
    Start({home});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    if (!Window() || !Window()->miniWebButton) return nullptr;
    xvt_test_click(Window()->miniWebButton, XvtPoint{10, 10});
    xvt_test_step();
    if (MiniWebWindows().size() != 1) return nullptr;
    MiniWebWin* w = MiniWebWindows()[0];
    xvt_dwin_update(w->pane);
    return w;
  }
  static DocPart* Part(MiniWebWin* w, const char* name) { return DocFindPart(GraphViewDoc(&w->view), name); }
  static XvtPoint IconMiddle(MiniWebWin* w, DocPart* p) {
    XvtRect r = GraphIconBox(&w->view, p);
    return XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>((r.left + r.right) / 2)};
  }
  static int CountColour(XvtWindow win, uint32_t rgb) {
    XvtTestImage img;
    EXPECT_TRUE(xvt_test_window_image(win, &img));
    int n = 0;
    for (uint32_t p : img.pixels) n += (p & 0xFFFFFF) == rgb;
    return n;
  }
  // Renames a part as the user does: one click on its label, the name
  // typed over the selected one, Enter.
  static void RenameTo(MiniWebWin* w, DocPart* p, const char* typed) {
    const XvtRect r = GraphLabelBox(&w->view, p);
    xvt_test_click(w->pane, XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>(r.left + 2)});
    xvt_test_step();
    ASSERT_EQ(w->view.renamed, p);
    xvt_test_key(w->pane, XvtTestKey::Backspace);
    for (const char* ch = typed; *ch; ++ch) xvt_test_char(w->pane, static_cast<unsigned char>(*ch));
    xvt_test_key(w->pane, XvtTestKey::Enter);
    xvt_test_step();
  }
  static void Command(MiniWebWin* w, long tag) {
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(w->win, &ev);
    xvt_test_step();
  }
};

TEST_F(MiniWebWindowRun, OpensFromAPageAndShowsIconsAndLines) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(mw->window, &w->view.layout);
  EXPECT_EQ(xvt_test_shown_title(w->win), std::string("MiniWeb: ") + mw->root);
  EXPECT_EQ(DocPartCount(mw), 6u);
  // The home page is selected: its root picture (navy frame) shows inverted.
  EXPECT_EQ(w->view.selected, Part(w, "index.html"));
  EXPECT_GT(CountColour(w->pane, 0x00FFFF7F), 50) << "the root page's icon, selected";
  EXPECT_GT(CountColour(w->pane, 0x00000000), 200) << "other icons and labels";
  EXPECT_GT(CountColour(w->pane, 0x00999933), 10) << "the mutual link between About and News";
  EXPECT_GT(CountColour(w->pane, 0x00FF0000), 10) << "Up lines";
  // The Home Page list names the site's pages by title.
  XvtWindow list = xvt_win_get_ctl(w->strip, 1);
  ASSERT_NE(list, NULL_WIN);
  char first[64] = {};
  xvt_list_get_elt(list, 0, first, sizeof first);
  EXPECT_STREQ(first, "Site Home");
  EXPECT_EQ(xvt_list_count_all(list), 3);
  // A second show raises the same window.
  MiniWebShowContaining(Window()->view->doc);
  EXPECT_EQ(MiniWebWindows().size(), 1u);
  EXPECT_EQ(w->view.selected, Part(w, "index.html")) << "the page's part is selected";
}

TEST_F(MiniWebWindowRun, AFivePixelDragIsUndoneAndSixFixesThePosition) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  DocPart* about = Part(w, "about.html");
  ASSERT_NE(about, nullptr);
  struct Case {
    int dx, dy;
    bool fixed;
  } cases[] = {{5, 0, false}, {2, 3, false}, {6, 0, true}, {3, 3, true}};
  for (const Case& c : cases) {
    about->flags &= ~kPartFixed;
    GraphSetIconPos(about, 100, 100);
    GraphPartLabel(&w->view.layout, about);
    const int left = about->iconLeft, top = about->iconTop;
    const XvtPoint at = IconMiddle(w, about);
    const XvtPoint to{static_cast<short>(at.v + c.dy), static_cast<short>(at.h + c.dx)};
    xvt_test_mouse_down(w->pane, at);
    xvt_test_mouse_move(w->pane, XvtPoint{static_cast<short>(at.v + 1), at.h});
    xvt_test_mouse_move(w->pane, to);
    xvt_test_mouse_up(w->pane, to);
    xvt_test_step();
    SCOPED_TRACE(testing::Message() << "drag by " << c.dx << "," << c.dy);
    EXPECT_EQ(w->view.selected, about);
    EXPECT_EQ((about->flags & kPartFixed) != 0, c.fixed);
    if (c.fixed) {
      EXPECT_EQ(about->iconLeft, left + c.dx);
      EXPECT_EQ(about->iconTop, top + c.dy);
      EXPECT_TRUE(GraphViewDoc(&w->view)->flags & kMwModified);
    } else {
      EXPECT_EQ(about->iconLeft, left);
      EXPECT_EQ(about->iconTop, top);
    }
    EXPECT_FALSE(w->view.flags & (kMwwMoving | kMwwButtonDown));
  }
}

TEST_F(MiniWebWindowRun, AClickOnALabelAtHalfSizeOnlySelects) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  Command(w, kMwCmdZoomOut);
  ASSERT_EQ(w->view.zoomDiv, 2);
  DocPart* news = Part(w, "news.html");
  const int left = news->iconLeft, top = news->iconTop;
  const std::string name = news->name;
  XvtRect label = GraphLabelBox(&w->view, news);
  const XvtPoint at{static_cast<short>((label.top + label.bottom) / 2), static_cast<short>(label.left + 2)};
  xvt_test_click(w->pane, at);
  xvt_test_step();
  EXPECT_EQ(w->view.selected, news);
  EXPECT_EQ(w->view.renamed, nullptr);
  EXPECT_EQ(news->name, name);
  EXPECT_EQ(news->iconLeft, left);
  EXPECT_EQ(news->iconTop, top);
  EXPECT_FALSE(news->flags & kPartFixed);
  // A click on nothing clears the selection.
  xvt_test_click(w->pane, XvtPoint{static_cast<short>(w->view.paneHeight - 2), static_cast<short>(w->view.paneWidth - 2)});
  EXPECT_EQ(w->view.selected, nullptr);
}

TEST_F(MiniWebWindowRun, ADoubleClickOpensThePageInAPageWindow) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  DocPart* about = Part(w, "about.html");
  const XvtPoint at = IconMiddle(w, about);
  xvt_test_double_click(w->pane, at);
  xvt_test_step();
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("About", 1); }));
  EXPECT_STREQ(Window(1)->view->doc->url, Site("about.html").c_str());
  EXPECT_FALSE(about->flags & kPartFixed) << "a double click moves nothing";
}

TEST_F(MiniWebWindowRun, ViewModesAndZoomFollowTheMenus) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  Command(w, kMwCmdName);
  EXPECT_EQ(mw->graphMode, kGraphName);
  EXPECT_TRUE(xvt_menu_is_item_checked(w->win, kMwCmdName));
  EXPECT_FALSE(xvt_menu_is_item_checked(w->win, kMwCmdWeb));
  EXPECT_FALSE(xvt_menu_is_item_enabled(w->win, kMwCmdNormalSize)) << "no zoom in the list modes";
  char title[64] = {};
  xvt_menu_get_item_title(w->win, kMwCmdZoomIn, title, sizeof title);
  EXPECT_STREQ(title, "List Links To");
  // Rows in name order: about, dot, gone, http, index, news.
  EXPECT_LT(Part(w, "about.html")->row, Part(w, "index.html")->row);
  EXPECT_LT(Part(w, "index.html")->row, Part(w, "news.html")->row);
  Command(w, kMwCmdTree);
  EXPECT_EQ(mw->graphMode, kGraphTree);
  EXPECT_TRUE(xvt_menu_is_item_enabled(w->win, kMwCmdNormalSize));
  for (int i = 0; i < 20; ++i) Command(w, kMwCmdZoomOut);
  EXPECT_EQ(w->view.zoomDiv, 16);
  EXPECT_FALSE(xvt_menu_is_item_enabled(w->win, kMwCmdZoomOut)) << "the bottom of the ladder";
  Command(w, kMwCmdNormalSize);
  EXPECT_EQ(w->view.zoomDiv, 1);
  EXPECT_TRUE(xvt_menu_is_item_enabled(w->win, kMwCmdZoomOut));
}

TEST_F(MiniWebWindowRun, TheRegistryFindsTheWindowAndForgetsItWhenItCloses) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  XvtPoint inside{40, 40};
  xvt_vobj_translate_points(w->pane, xvt_app_get_screen_win(), &inside, 1);
  xvt_vobj_raise(w->win);
  xvt_test_step();
  EXPECT_EQ(FindMiniWebWindowAtScreenPoint(inside), w);
  EXPECT_EQ(MiniWebWinOfDoc(GraphViewDoc(&w->view)), w);
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  Command(w, kMwCmdClose);
  EXPECT_TRUE(MiniWebWindows().empty());
  EXPECT_EQ(mw->window, nullptr) << "the MiniWeb no longer points at a window that went";
  EXPECT_EQ(FindMiniWebWindowAtScreenPoint(inside), nullptr);
}

// The MiniWeb window opens maximised over a maximised page window; when it
// closes, the page window shows maximised again (it was left restored).
TEST_F(MiniWebWindowRun, ClosedMaximisedItLeavesThePageWindowMaximised) {
  Start({Site("index.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }));
  ASSERT_NE(Window(), nullptr);
  XvtWindow page = Window()->win;
  XvtPlacement place;
  ASSERT_TRUE(xvt_win_get_placement(page, &place));
  place.state = XvtShowState::Maximized;
  ASSERT_TRUE(xvt_win_set_placement(page, &place));
  xvt_test_step();
  xvt_test_click(Window()->miniWebButton, XvtPoint{10, 10});
  xvt_test_step();
  ASSERT_EQ(MiniWebWindows().size(), 1u);
  MiniWebWin* w = MiniWebWindows()[0];
  ASSERT_TRUE(xvt_win_get_placement(w->win, &place));
  EXPECT_EQ(place.state, XvtShowState::Maximized);
  Command(w, kMwCmdClose);
  ASSERT_TRUE(MiniWebWindows().empty());
  ASSERT_TRUE(xvt_win_get_placement(page, &place));
  EXPECT_EQ(place.state, XvtShowState::Maximized);
}

}  // namespace

namespace {

TEST_F(MiniWebWindowRun, TheMiniWebButtonShowsThePagesSiteOrSaysThereIsNone) {
  // A page whose folder holds no MiniWeb.
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  PageWindow* pw = Window();
  ASSERT_NE(pw->miniWebButton, NULL_WIN);
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->miniWebButton, &r);
  EXPECT_EQ(r.right, 29);
  EXPECT_EQ(r.bottom, 24);
  char caption[32] = {};
  xvt_vobj_get_title(pw->miniWebButton, caption, sizeof caption);
  EXPECT_STREQ(caption, "Show Folder");
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  xvt_test_click(pw->miniWebButton, XvtPoint{10, 10});
  xvt_test_step();
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Cannot open MiniWeb"), std::string::npos)
      << xvt_test_boxes_seen().back();
  EXPECT_TRUE(MiniWebWindows().empty());
  // The pointer over the button names it in the status line.
  xvt_test_mouse_move(pw->miniWebButton, XvtPoint{8, 8});
  EXPECT_STREQ(pw->statusText, "Show Folder");
  // A page bound to a MiniWeb is captioned for it on the next refresh.
  MiniWebDoc* mw = DocNew("/elsewhere");
  pw->view->doc->miniWeb = mw;
  ViewUpdateMiniWebButton(pw->view);
  xvt_vobj_get_title(pw->miniWebButton, caption, sizeof caption);
  EXPECT_STREQ(caption, "Show MiniWeb");
  pw->view->doc->miniWeb = nullptr;
}

}  // namespace

namespace {

// A copy of the fixture site in a temporary folder, for tests that change files.
struct SiteCopy {
  std::string dir;
  explicit SiteCopy(const char* fixture = "site") {
    char tmpl[] = "/tmp/brelvo-mwsite-XXXXXX";
    dir = mkdtemp(tmpl);
    std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/" + fixture + "/.' '" + dir + "'").c_str());
  }
  ~SiteCopy() { std::system(("rm -rf '" + dir + "'").c_str()); }
  bool Has(const char* name) const { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  std::string Bytes(const char* name) const {
    std::string bytes;
    EXPECT_TRUE(xvt_fsys_read_file((dir + "/" + name).c_str(), &bytes)) << name;
    return bytes;
  }
};

class MiniWebRename : public MiniWebWindowRun {
 protected:
  SiteCopy site;
  MiniWebWin* w = nullptr;
  DocPart* news = nullptr;
  void SetUp() override {
    MiniWebWindowRun::SetUp();
    w = OpenSite(site.dir + "/index.html");
    ASSERT_NE(w, nullptr);
    news = Part(w, "news.html");
    ASSERT_NE(news, nullptr);
  }
  // One click on the part's label: it is selected and its name edited.
  void ClickLabel(DocPart* p) {
    const XvtRect r = GraphLabelBox(&w->view, p);
    xvt_test_click(w->pane, XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>(r.left + 2)});
    xvt_test_step();
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) xvt_test_char(w->pane, static_cast<unsigned char>(*c));
    xvt_test_step();
  }
};

TEST_F(MiniWebRename, AClickOnALabelEditsTheNameAndEnterRenamesTheFile) {
  ClickLabel(news);
  ASSERT_EQ(w->view.renamed, news);
  EXPECT_EQ(w->view.selected, nullptr) << "nothing is selected while a name is edited";
  EXPECT_EQ(w->view.renameStart, 0);
  EXPECT_EQ(w->view.renameEnd, 9) << "the whole name is selected";
  Type("latest/.html");  // the separator is refused with a beep
  EXPECT_STREQ(news->name, "latest.html");
  xvt_test_key(w->pane, XvtTestKey::Enter);
  xvt_test_step();
  EXPECT_EQ(w->view.renamed, nullptr);
  EXPECT_EQ(w->view.selected, news);
  EXPECT_TRUE(site.Has("latest.html"));
  EXPECT_FALSE(site.Has("news.html"));
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  EXPECT_EQ(DocFindPart(mw, "latest.html"), news);
  EXPECT_EQ(DocFindPart(mw, "news.html"), nullptr);
  EXPECT_TRUE(mw->flags & kMwModified);
  // The pages that linked to it now link to the new name.
  EXPECT_EQ(w->statusText, "Renamed news.html to latest.html; relinked 2 pages");
  std::string index;
  ASSERT_TRUE(xvt_fsys_read_file((site.dir + "/index.html").c_str(), &index));
  EXPECT_NE(index.find("<A HREF=\"latest.html\">News</A>"), std::string::npos) << index;
  EXPECT_EQ(index.find("news.html"), std::string::npos) << index;
}

TEST_F(MiniWebRename, EscapeAndTheCaretKeysEditWithoutRenaming) {
  ClickLabel(news);
  ASSERT_EQ(w->view.renamed, news);
  // Right collapses the selection to its end; Backspace then takes ".html" off letter by letter.
  xvt_test_key(w->pane, XvtTestKey::Right);
  for (int i = 0; i < 5; ++i) xvt_test_key(w->pane, XvtTestKey::Backspace);
  Type(".htm");
  EXPECT_STREQ(news->name, "news.htm");
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Delete);
  EXPECT_STREQ(news->name, "news.hm");
  xvt_test_key(w->pane, XvtTestKey::Escape);
  xvt_test_step();
  EXPECT_EQ(w->view.renamed, nullptr);
  EXPECT_STREQ(news->name, "news.html");
  EXPECT_TRUE(site.Has("news.html"));
  EXPECT_FALSE(GraphViewDoc(&w->view)->flags & kMwModified);
}

TEST_F(MiniWebRename, ANameInUseOrEmptyIsRefusedAndNothingChanges) {
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"about.html", "This name is already in use, please choose another"},
               {"", "Please give the page a name"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ClickLabel(news);
    ASSERT_EQ(w->view.renamed, news);
    xvt_test_key(w->pane, XvtTestKey::Backspace);  // the selected name goes
    Type(c.typed);
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    xvt_test_key(w->pane, XvtTestKey::Enter);
    xvt_test_step();
    ASSERT_FALSE(xvt_test_boxes_seen().empty());
    EXPECT_NE(xvt_test_boxes_seen().back().find(c.message), std::string::npos) << xvt_test_boxes_seen().back();
    EXPECT_STREQ(news->name, "news.html");
    EXPECT_TRUE(site.Has("news.html"));
    EXPECT_TRUE(site.Has("about.html"));
    EXPECT_EQ(DocFindPart(GraphViewDoc(&w->view), "news.html"), news);
  }
}

// The fixture site "ghost": pages a, b and c, a and c linking to the ghost
// missing.html (a name with no file), a also to b; its MiniWeb window open.
class MiniWebGhostRun : public MiniWebWindowRun {
 protected:
  SiteCopy site{"ghost"};
  const std::string a = site.Bytes("a.html");
  const std::string b = site.Bytes("b.html");
  const std::string c = site.Bytes("c.html");
  MiniWebWin* w = nullptr;
  MiniWebDoc* mw = nullptr;
  DocPart *pa = nullptr, *pb = nullptr, *pc = nullptr, *ghost = nullptr;
  void SetUp() override {
    MiniWebWindowRun::SetUp();
    w = OpenSite(site.dir + "/a.html", "Page A");
    ASSERT_NE(w, nullptr);
    mw = GraphViewDoc(&w->view);
    pa = Part(w, "a.html");
    pb = Part(w, "b.html");
    pc = Part(w, "c.html");
    ghost = Part(w, "missing.html");
    ASSERT_TRUE(pa && pb && pc && ghost);
  }
};

// Renaming a page to the name of a ghost (a name pages link to, with no
// file): the page takes the ghost's place with the in-links of both, the
// ghost goes, and only the page that named the old name is rewritten.
TEST_F(MiniWebGhostRun, RenamingOntoAGhostMergesItsLinksIntoThePage) {
  ASSERT_FALSE(ghost->flags & (kPartPresent | kPartExternal));
  ASSERT_EQ(DocPartCount(mw), 4u);

  xvt_test_reset_boxes();
  RenameTo(w, pb, "missing.html");
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(w->view.renamed, nullptr);

  // One part under the name: the page, present, linked from both pages once.
  EXPECT_EQ(DocPartCount(mw), 3u);
  EXPECT_EQ(DocFindPart(mw, "missing.html"), pb);
  EXPECT_EQ(DocFindPart(mw, "b.html"), nullptr);
  EXPECT_TRUE(pb->flags & kPartPresent);
  std::vector<DocPart*> in;
  for (PartLink* l = pb->inLinks; l; l = l->next) in.push_back(l->part);
  std::sort(in.begin(), in.end(), [](DocPart* x, DocPart* y) { return std::strcmp(x->name, y->name) < 0; });
  EXPECT_EQ(in, (std::vector<DocPart*>{pa, pc}));
  int fromA = 0;
  for (PartLink* l = pa->outLinks; l; l = l->next) fromA += l->part == pb;
  EXPECT_EQ(fromA, 1);
  EXPECT_TRUE(PartLinkFind(pc->outLinks, pb));

  // The files: b's bytes under the new name, a relinked, c as it was.
  EXPECT_FALSE(site.Has("b.html"));
  EXPECT_EQ(site.Bytes("missing.html"), b);
  EXPECT_EQ(site.Bytes("c.html"), c);
  EXPECT_EQ(site.Bytes("a.html"),
            "<HTML><HEAD><TITLE>Page A</TITLE></HEAD>\n"
            "<BODY><P><A HREF=\"missing.html\">Missing</A> <A HREF=\"missing.html#end\">B</A>\n"
            "</BODY></HTML>\n");
  EXPECT_NE(site.Bytes("a.html"), a);
  EXPECT_EQ(w->statusText, "Renamed b.html to missing.html; relinked 1 page");
}

// Renaming a ghost to the name of a page that exists: the ghost goes into
// the page, and the pages that linked to the ghost now link to the page.
// While such a page has unsaved changes nothing changes and the user is told.
TEST_F(MiniWebGhostRun, AGhostRenamedToAPageGoesIntoItAndItsLinksFollow) {
  DocInfo* pageA = PageFind((site.dir + "/a.html").c_str(), "", nullptr);
  ASSERT_NE(pageA, nullptr);

  // a.html links to the ghost and has unsaved changes: refused, nothing moves.
  PageSetModified(pageA, true);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  RenameTo(w, ghost, "b.html");
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Cannot rename missing.html to b.html: a.html links to it and has "
                                          "unsaved changes"),
            std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(DocFindPart(mw, "missing.html"), ghost);
  EXPECT_STREQ(ghost->name, "missing.html");
  EXPECT_EQ(DocPartCount(mw), 4u);
  EXPECT_NE(site.Bytes("c.html").find("missing.html"), std::string::npos);

  PageSetModified(pageA, false);
  xvt_test_reset_boxes();
  RenameTo(w, ghost, "b.html");
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(w->view.renamed, nullptr);
  EXPECT_EQ(DocPartCount(mw), 3u);
  EXPECT_EQ(DocFindPart(mw, "missing.html"), nullptr);
  EXPECT_EQ(DocFindPart(mw, "b.html"), pb);
  EXPECT_EQ(w->view.selected, pb);
  std::vector<DocPart*> in;
  for (PartLink* l = pb->inLinks; l; l = l->next) in.push_back(l->part);
  std::sort(in.begin(), in.end(), [](DocPart* x, DocPart* y) { return std::strcmp(x->name, y->name) < 0; });
  EXPECT_EQ(in, (std::vector<DocPart*>{pa, pc}));
  EXPECT_TRUE(PartLinkFind(pc->outLinks, pb));
  // The files: the two pages that named the ghost name the page; b as it was.
  EXPECT_FALSE(site.Has("missing.html"));
  EXPECT_EQ(site.Bytes("b.html"), b);
  EXPECT_EQ(site.Bytes("a.html"),
            "<HTML><HEAD><TITLE>Page A</TITLE></HEAD>\n"
            "<BODY><P><A HREF=\"b.html\">Missing</A> <A HREF=\"b.html#end\">B</A>\n"
            "</BODY></HTML>\n");
  EXPECT_EQ(site.Bytes("c.html"), std::string(c).replace(c.find("missing.html"), 12, "b.html"));
  EXPECT_EQ(w->statusText, "Renamed missing.html to b.html; relinked 2 pages");
}

TEST_F(MiniWebRename, AClickOutsideTheNameCommitsIt) {
  ClickLabel(news);
  ASSERT_EQ(w->view.renamed, news);
  xvt_test_key(w->pane, XvtTestKey::Right);
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Left);
  xvt_test_key(w->pane, XvtTestKey::Left);
  Type("2");
  EXPECT_STREQ(news->name, "news2.html");
  DocPart* about = Part(w, "about.html");
  xvt_test_click(w->pane, IconMiddle(w, about));
  xvt_test_step();
  EXPECT_EQ(w->view.renamed, nullptr);
  EXPECT_EQ(w->view.selected, about);
  EXPECT_TRUE(site.Has("news2.html"));
}

}  // namespace

namespace {

// Dragging a part out of the pane is the toolkit's drag and drop: the
// drag script says where it is let go, and the window there takes the part.
XvtPoint g_dropAt{};
bool DropScript(XvtWindow, const XvtDragData& data, XvtPoint* screen) {
  EXPECT_EQ(data.type, kPartDragType);
  *screen = g_dropAt;
  return true;
}
std::vector<std::string> g_imports;
int RecordImport(MiniWebDoc*, const char* source, const char* target, int, int, int) {
  g_imports.push_back(std::string(source) + " -> " + target);
  return 1;
}

class PartDragOutRun : public MiniWebWindowRun {
 protected:
  MiniWebWin* w = nullptr;
  PageWindow* pw = nullptr;
  void SetUp() override {
    MiniWebWindowRun::SetUp();
    xvt_drag_set_script(DropScript);
    w = OpenSite();
    ASSERT_NE(w, nullptr);
    pw = Window();
    // Side by side: the MiniWeb window on the left, the page window on the
    // right, in a main window that holds both.
    XvtPlacement normal;
    normal.state = XvtShowState::Normal;
    normal.normal = XvtRect{0, 0, 700, 1100};
    ASSERT_TRUE(xvt_win_set_placement(xvt_app_get_task_win(), &normal));
    normal.normal = XvtRect{0, 0, 560, 500};
    ASSERT_TRUE(xvt_win_set_placement(w->win, &normal));
    normal.normal = XvtRect{0, 520, 560, 1000};
    ASSERT_TRUE(xvt_win_set_placement(pw->win, &normal));
    xvt_test_step();
  }
  void TearDown() override {
    xvt_drag_set_script(nullptr);
    MiniWebLinkHooksGet().import = nullptr;
    MiniWebWindowRun::TearDown();
  }
  // Presses on the part's icon, moves a little, then out of the pane to a
  // point over `target` (its client coordinates), where the drag is let go.
  void DragOut(DocPart* part, XvtWindow target, XvtPoint there, short button = XVT_BUTTON_LEFT) {
    GraphScrollPartIntoView(&w->view, part);
    xvt_dwin_update(w->pane);
    const XvtPoint at = IconMiddle(w, part);
    g_dropAt = there;
    xvt_vobj_translate_points(target, xvt_app_get_screen_win(), &g_dropAt, 1);
    XvtPoint outside = there;
    xvt_vobj_translate_points(target, w->pane, &outside, 1);
    if (outside.h < w->view.paneWidth && outside.v < w->view.paneHeight && outside.h >= 0 && outside.v >= 0)
      outside = XvtPoint{10, static_cast<short>(w->view.paneWidth + 30)};
    xvt_test_mouse_down(w->pane, at, button);
    xvt_test_mouse_move(w->pane, XvtPoint{static_cast<short>(at.v + 10), static_cast<short>(at.h + 10)});
    xvt_test_mouse_move(w->pane, outside);
    xvt_test_mouse_up(w->pane, outside, button);
    xvt_test_step();
  }
};

// Dragging a part out of the pane and letting go over a page window shows
// the part's page there; the part goes back to its place.
TEST_F(PartDragOutRun, APartDraggedOutOntoAPageWindowShowsThere) {
  DocPart* about = Part(w, "about.html");
  const int left = about->iconLeft, top = about->iconTop;
  DragOut(about, pw->pane, XvtPoint{100, 100});
  EXPECT_FALSE(w->view.flags & (kMwwDraggingOut | kMwwMoving | kMwwButtonDown));
  EXPECT_EQ(about->iconLeft, left) << "the part went back to its place when it left the pane";
  EXPECT_EQ(about->iconTop, top);
  EXPECT_FALSE(about->flags & kPartFixed);
  ASSERT_TRUE(TickUntil([&] { return Shows("About"); }));
  EXPECT_EQ(PageWindows().size(), 1u) << "shown in that window, not a new one";
}

// With the second button the part goes into the page as a link reading its
// title, at the point where it was let go; the page stays.
TEST_F(PartDragOutRun, WithTheSecondButtonThePartBecomesALinkInThePage) {
  DocPart* about = Part(w, "about.html");
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->pane, &r);
  DragOut(about, pw->pane, XvtPoint{static_cast<short>(r.bottom - 20), 200}, XVT_BUTTON_RIGHT);
  xvt_test_step();
  EXPECT_TRUE(Shows("Site Home"));
  DocInfo* page = pw->view->doc;
  EXPECT_TRUE(page->flags & kDocModified) << "the link went into the page";
  std::string text = PageHtml(pw->view);
  EXPECT_NE(text.find("<A HREF=\"about.html\">About</A>"), std::string::npos) << text;
}

// Let go over another MiniWeb window, the part is imported into that
// MiniWeb; over its own window nothing happens; over no window of the
// program it opens in a new page window.
TEST_F(PartDragOutRun, OtherMiniWebsImportThePartAndTheDesktopOpensIt) {
  char tmpl[] = "/tmp/brelvo-mwdrop-XXXXXX";
  const std::string other = mkdtemp(tmpl);
  MiniWebDoc* second = DocNew(other.c_str());
  ASSERT_NE(MiniWebWinOpen(second), NULL_WIN);
  MiniWebWin* w2 = MiniWebWinOfDoc(second);
  ASSERT_NE(w2, nullptr);
  XvtPlacement normal;
  normal.state = XvtShowState::Normal;
  normal.normal = XvtRect{0, 520, 560, 1000};
  ASSERT_TRUE(xvt_win_set_placement(w2->win, &normal));
  xvt_vobj_raise(w2->win);
  xvt_test_step();
  g_imports.clear();
  MiniWebLinkHooksGet().import = RecordImport;
  DocPart* about = Part(w, "about.html");
  DragOut(about, w2->pane, XvtPoint{50, 50});
  EXPECT_EQ(g_imports, (std::vector<std::string>{Site("about.html") + " -> " + other + "/about.html"}));
  // Back over its own pane: nothing.
  g_imports.clear();
  const size_t pages = PageWindows().size();
  DragOut(about, w->pane, XvtPoint{40, 40});
  EXPECT_TRUE(g_imports.empty());
  EXPECT_EQ(PageWindows().size(), pages);
  // Off every window: a page window of its own.
  g_dropAt = XvtPoint{-30000, -30000};
  xvt_vobj_destroy(w2->win);
  xvt_test_step();
  DragOut(about, xvt_app_get_screen_win(), XvtPoint{-30000, -30000});
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == pages + 1 && Shows("About", pages); }));
  std::system(("rm -rf '" + other + "'").c_str());
}

// The payload carries the part as a drop target needs it, and bad bytes
// from outside are refused.
TEST(PartDragPayload, RoundTripsAndRefusesDamagedBytes) {
  PartDragItem item;
  item.url = "http://h/s/a b.html";
  item.name = "a b.html";
  item.title = "Two\nlines";
  item.mimeType = "text/html";
  item.button = XVT_BUTTON_RIGHT;
  PartDragItem back;
  ASSERT_TRUE(PartDragDecode(PartDragEncode(item), &back));
  EXPECT_EQ(back.url, item.url);
  EXPECT_EQ(back.name, item.name);
  EXPECT_EQ(back.title, "Two lines");
  EXPECT_EQ(back.mimeType, item.mimeType);
  EXPECT_EQ(back.button, XVT_BUTTON_RIGHT);
  for (const char* bad : {"", "u\nn\nt\nm\n", "u\nn\nt\nm\n7\n", "\nn\nt\nm\n0\n", "u\nn\nt\nm\n0"})
    EXPECT_FALSE(PartDragDecode(bad, &back)) << bad;
}

}  // namespace

namespace {

// View > Display Control hides the kinds of parts the list selects.
TEST_F(MiniWebWindowRun, DisplayControlHidesTheSelectedKinds) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  Command(w, kMwCmdDisplayControl);
  XvtWindow dlg = w->displayDialog;
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(dlg, 4);
  EXPECT_EQ(xvt_list_count_all(list), 9);
  auto control = [&](short id) {
    XvtEvent ev{};
    ev.type = E_CONTROL;
    ev.v.ctl.id = id;
    ev.v.ctl.ci.win = xvt_win_get_ctl(dlg, id);
    xvt_win_dispatch_event(dlg, &ev);
    xvt_test_step();
  };
  xvt_list_set_sel(list, 1, true);  // Image files
  xvt_list_set_sel(list, 6, true);  // a separator takes no selection
  control(4);
  EXPECT_FALSE(xvt_list_is_sel(list, 6));
  char text[64] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), text, sizeof text);
  EXPECT_STREQ(text, "image/*");
  control(7);  // Ghost files
  control(1);  // Apply
  EXPECT_TRUE(Part(w, "dot.gif")->flags & kPartHidden);
  EXPECT_TRUE(Part(w, "gone.html")->flags & kPartHidden);
  EXPECT_FALSE(Part(w, "about.html")->flags & kPartHidden);
  control(11);  // Show All (the ghost box stays as it is)
  EXPECT_FALSE(Part(w, "dot.gif")->flags & kPartHidden);
  control(2);  // Done
  EXPECT_EQ(w->displayDialog, NULL_WIN);
}

}  // namespace

namespace {

// A part with an Icon part shows that picture in place of its type's icon.
TEST_F(MiniWebWindowRun, APartsIconPartIsItsCustomIcon) {
  MiniWebWin* w = OpenSite();
  ASSERT_NE(w, nullptr);
  DocPart* gone = Part(w, "gone.html");
  ASSERT_NE(gone->iconPart, nullptr);
  EXPECT_STREQ(gone->iconPart->name, "dot.gif");
  XvtImage icon = GraphIconFor(&w->view, gone);
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon, GraphBuiltinIcon(GraphBuiltinRowFor("text/html", 1))) << "not the ghost page icon";
  EXPECT_EQ(icon, GraphIconFor(&w->view, gone)) << "read once";
  EXPECT_EQ(GraphIconFor(&w->view, Part(w, "news.html")), GraphBuiltinIcon(0));
}

}  // namespace
