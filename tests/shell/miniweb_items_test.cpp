// The MiniWeb window's item commands through the program's own start-up:
// Copy URL, Copy, Cut, Delete and Paste of parts through the clipboard,
// between two MiniWebs and within one, with the files they write and
// delete and the parts they leave.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/writers.h"
#include "miniweb/graph_draw.h"
#include "miniweb/lifecycle.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "miniweb/publish.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/location_chooser.h"
#include "shell/miniweb_window.h"
#include "shell_harness.h"

namespace {

// The window's Edit commands (as its menu and tool strip send them).
constexpr long kCut = 32027, kCopy = 32028, kPaste = 32029, kClear = 1315, kCopyUrl = 1096;

struct TempDir {
  std::string dir;
  TempDir() {
    char tmpl[] = "/tmp/brelvo-mwitems-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string Path(const std::string& rel) const { return dir + "/" + rel; }
  bool Has(const std::string& rel) const { return access(Path(rel).c_str(), F_OK) == 0; }
  std::string Read(const std::string& rel) const {
    std::string s;
    xvt_fsys_read_file(Path(rel).c_str(), &s);
    return s;
  }
  void Write(const std::string& rel, const std::string& bytes) const {
    const std::string p = Path(rel);
    std::system(("mkdir -p '" + p.substr(0, p.rfind('/')) + "'").c_str());
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

std::string Clip(int format, const char* name) {
  if (!xvtk_cb_open(false)) return "<closed>";
  long size = 0;
  const char* d = xvtk_cb_get_data(format, name, &size);
  std::string out = d ? std::string(d, static_cast<size_t>(size)) : "<none>";
  xvtk_cb_close();
  return out;
}

void PutLink(const std::string& title, const std::string& url) {
  std::string link = title + '\0' + url + '\0';
  ASSERT_TRUE(xvtk_cb_open(true));
  xvtk_cb_put_data(CB_APPL, "HLNK", static_cast<long>(link.size()), link.data());
  xvtk_cb_close();
}

class MiniWebItems : public ShellRun {
 protected:
  TempDir a, b;  // two MiniWebs: a copy of the fixture site, and a one-page site
  MiniWebWin* wa = nullptr;
  MiniWebWin* wb = nullptr;

  void SetUp() override {
    ShellRun::SetUp();
    std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/site/.' '" + a.dir + "'").c_str());
    b.Write("home.html", "<title>B Home</title><p>B");
    MiniWebDoc* made = DocNew(b.dir.c_str());
    DocAddPart(made, "home.html", "text/html", nullptr);
    ASSERT_TRUE(DocSaveManifestLocal(made));
    DocDiscard(made);
    Start({a.Path("index.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }));
    MiniWebDoc* ma = DocOpen(a.dir.c_str(), nullptr);
    MiniWebDoc* mb = DocOpen(b.dir.c_str(), nullptr);
    ASSERT_TRUE(ma && mb);
    MiniWebWinOpen(ma);
    MiniWebWinOpen(mb);
    wa = MiniWebWinOfDoc(ma);
    wb = MiniWebWinOfDoc(mb);
    ASSERT_TRUE(wa && wb);
  }
  void TearDown() override {
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
  }
  static MiniWebDoc* Doc(MiniWebWin* w) { return GraphViewDoc(&w->view); }
  static DocPart* Part(MiniWebWin* w, const char* name) { return DocFindPart(Doc(w), name); }
  void Select(MiniWebWin* w, const char* name) {
    MiniWebWinSetSelection(w, nullptr);
    if (name) {
      DocPart* p = Part(w, name);
      ASSERT_NE(p, nullptr) << name;
      MiniWebWinSetSelection(w, p);
    }
  }
  static void Command(MiniWebWin* w, long tag) {
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(w->win, &ev);
    xvt_test_step();
  }
  static bool SawBox(const std::string& text) {
    for (const std::string& s : xvt_test_boxes_seen())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  static bool Present(DocPart* p) { return p && (p->flags & kPartPresent); }
};

// Copy in one MiniWeb, Paste in another: the link goes on the clipboard
// as text and "HLNK", the file arrives byte for byte, its part is present
// with its type and the links its page holds.
TEST_F(MiniWebItems, ACopiedPartIsPastedIntoAnotherMiniWebWithItsFileAndLinks) {
  Select(wa, "about.html");
  Command(wa, kCopy);
  const std::string url = a.Path("about.html");
  EXPECT_EQ(Clip(CB_APPL, "HLNK"), std::string("About") + '\0' + url + '\0');
  EXPECT_EQ(Clip(CB_TEXT, nullptr), url);
  Command(wb, kPaste);
  ASSERT_TRUE(b.Has("about.html"));
  EXPECT_EQ(b.Read("about.html"), a.Read("about.html"));
  DocPart* p = Part(wb, "about.html");
  ASSERT_TRUE(Present(p));
  EXPECT_STREQ(p->mimeType, "text/html");
  // about.html links to index.html and news.html: ghosts in B, linked from it.
  for (const char* target : {"index.html", "news.html"}) {
    DocPart* t = Part(wb, target);
    ASSERT_NE(t, nullptr) << target;
    EXPECT_FALSE(Present(t)) << target;
    EXPECT_NE(PartLinkFind(p->outLinks, t), nullptr) << target;
  }
  EXPECT_TRUE(Doc(wb)->flags & kMwModified);
  // A is left as it was.
  EXPECT_TRUE(a.Has("about.html"));
  EXPECT_FALSE(Doc(wa)->flags & kMwModified);
  // Pasted again where it now is: a second copy under a fresh name.
  Select(wb, "about.html");
  Command(wb, kCopy);
  Command(wb, kPaste);
  EXPECT_EQ(b.Read("about1.html"), a.Read("about.html"));
  EXPECT_TRUE(Present(Part(wb, "about1.html")));
}

// A copied link with a query and a fragment brings the file itself; a
// link to a file already there asks before saving over it.
TEST_F(MiniWebItems, APastedLinkLosesItsQueryAndFragmentAndAnExistingFileIsAskedAbout) {
  PutLink("Dot", a.Path("dot.gif") + "?size=2#top");
  Command(wb, kPaste);
  EXPECT_EQ(b.Read("dot.gif"), a.Read("dot.gif"));
  EXPECT_STREQ(Part(wb, "dot.gif")->mimeType, "image/gif");
  EXPECT_FALSE(b.Has("dot.gif?size=2#top"));
  // The same name again, from elsewhere: the question, Cancel keeps the file.
  TempDir c;
  c.Write("dot.gif", "GIF89a other");
  PutLink("Other", c.Path("dot.gif"));
  xvt_test_push_answer(2);  // Cancel
  Command(wb, kPaste);
  EXPECT_TRUE(SawBox("File dot.gif already exists, save anyway?"));
  EXPECT_EQ(b.Read("dot.gif"), a.Read("dot.gif"));
  xvt_test_push_answer(1);  // Save
  Command(wb, kPaste);
  EXPECT_EQ(b.Read("dot.gif"), "GIF89a other");
  // A link to nothing says so and writes nothing.
  PutLink("None", c.Path("missing.html"));
  xvt_test_push_answer(1);
  Command(wb, kPaste);
  EXPECT_TRUE(SawBox("This doesn't exist, can't add it to MiniWeb"));
  EXPECT_FALSE(b.Has("missing.html"));
}

// Delete asks, then removes the file and its part; a part that pages
// still link to stays as a ghost. Parts outside the folder lose only
// their entry, and only when nothing refers to them.
TEST_F(MiniWebItems, DeleteRemovesOnlyWhatTheMiniWebOwns) {
  const std::string before = a.Read("news.html");
  Select(wa, "news.html");
  xvt_test_push_answer(2);  // Cancel
  Command(wa, kClear);
  EXPECT_TRUE(SawBox("Are you sure you want to delete"));
  EXPECT_TRUE(a.Has("news.html"));
  xvt_test_push_answer(1);  // Delete
  Command(wa, kClear);
  ASSERT_TRUE(TickUntil([&] { return !a.Has("news.html"); }, 200));
  ASSERT_TRUE(TickUntil([&] { return !Present(Part(wa, "news.html")); }, 200));
  // index.html and about.html still link to it: a ghost now.
  EXPECT_NE(Part(wa, "news.html"), nullptr);
  for (const char* kept : {"index.html", "about.html", "dot.gif", "document.wdd"}) EXPECT_TRUE(a.Has(kept)) << kept;
  // The external part is linked from index.html: a beep, nothing changes.
  Select(wa, "http://example.com/");
  const size_t n = DocPartCount(Doc(wa));
  Command(wa, kClear);
  EXPECT_EQ(DocPartCount(Doc(wa)), n);
  // An external part nothing links to is only an entry: it goes at once.
  DocPart* lone = DocAddPart(Doc(wa), "http://example.org/lone.html", "text/html", nullptr);
  lone->flags |= kPartExternal;
  Select(wa, "http://example.org/lone.html");
  Command(wa, kClear);
  EXPECT_EQ(Part(wa, "http://example.org/lone.html"), nullptr);
  EXPECT_EQ(wa->view.selected, nullptr);
  (void)before;
}

// A sub-MiniWeb is deleted with the files it lists after the folder
// question; a file in its folder that it does not list stays.
TEST_F(MiniWebItems, DeletingASubMiniWebTakesItsFilesAndLeavesOthers) {
  a.Write("sub/p.html", "<title>P</title>");
  a.Write("sub/keep.txt", "not listed");
  MiniWebDoc* made = DocNew(a.Path("sub").c_str());
  DocAddPart(made, "p.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  DocAddPart(Doc(wa), "sub", "application/x-wenddoc", nullptr);
  Select(wa, "sub");
  xvt_test_push_answer(1);  // the refusal box of Cut
  Command(wa, kCut);
  EXPECT_TRUE(SawBox("You may not Cut miniwebs."));
  EXPECT_TRUE(a.Has("sub/p.html"));
  xvt_test_push_answer(2);  // Cancel
  Command(wa, kClear);
  EXPECT_TRUE(SawBox("implies deleting everything in it"));
  EXPECT_TRUE(a.Has("sub/p.html"));
  xvt_test_push_answer(1);  // Delete
  Command(wa, kClear);
  EXPECT_FALSE(a.Has("sub/p.html"));
  EXPECT_FALSE(a.Has("sub/document.wdd"));
  EXPECT_TRUE(a.Has("sub/keep.txt"));
  EXPECT_EQ(Part(wa, "sub"), nullptr);
  EXPECT_TRUE(a.Has("index.html"));
}

// Cut is Copy and Delete; the file cut is kept in the clipboard file, so
// that Paste in another MiniWeb still writes it.
TEST_F(MiniWebItems, ACutFileIsPastedFromTheClipboardFileAfterItIsGone) {
  const std::string bytes = a.Read("dot.gif");
  Select(wa, "dot.gif");
  xvt_test_push_answer(1);  // Delete
  Command(wa, kCut);
  ASSERT_TRUE(TickUntil([&] { return !a.Has("dot.gif"); }, 200));
  EXPECT_NE(Clip(CB_APPL, "XLNK"), "<none>");
  Command(wb, kPaste);
  EXPECT_EQ(b.Read("dot.gif"), bytes);
  EXPECT_TRUE(Present(Part(wb, "dot.gif")));
}

// Copy URL: the selected part's URL and title, an external part's own
// name, the MiniWeb's root and title without a selection; a page never
// saved says so.
TEST_F(MiniWebItems, CopyUrlNamesThePartTheExternalLinkOrTheMiniWeb) {
  Select(wa, "http://example.com/");
  Command(wa, kCopyUrl);
  EXPECT_EQ(Clip(CB_TEXT, nullptr), "http://example.com/");
  Select(wa, nullptr);
  Command(wa, kCopyUrl);
  EXPECT_EQ(Clip(CB_APPL, "HLNK"), std::string("Fixture site") + '\0' + a.dir + '\0');
  Select(wa, "index.html");
  Command(wa, kCopyUrl);
  EXPECT_EQ(Clip(CB_APPL, "HLNK"), std::string("Site Home") + '\0' + a.Path("index.html") + '\0');
  // Copy without a selection only beeps: the clipboard keeps the link.
  Select(wa, nullptr);
  Command(wa, kCopy);
  EXPECT_EQ(Clip(CB_TEXT, nullptr), a.Path("index.html"));
}

// The Delete key deletes too; a page open with unsaved changes asks first,
// and that answer is the only question before the file goes.
TEST_F(MiniWebItems, TheDeleteKeyAsksAboutAModifiedPageFirst) {
  DocPart* index = Part(wa, "index.html");
  ASSERT_NE(index, nullptr);
  ASSERT_NE(Window(), nullptr);
  DocInfo* page = Window()->view->doc;
  ASSERT_EQ(index->bound, page) << "the open page is bound to its part";
  page->flags |= kDocModified;
  Select(wa, "index.html");
  xvt_test_push_answer(1);  // Cancel
  xvt_test_key(wa->pane, XvtTestKey::Delete);
  xvt_test_step();
  EXPECT_TRUE(SawBox("Delete changes: This item has been modified, delete it anyway?"));
  EXPECT_TRUE(a.Has("index.html"));
  xvt_test_push_answer(2);  // Delete
  xvt_test_key(wa->pane, XvtTestKey::Backspace);
  ASSERT_TRUE(TickUntil([&] { return !a.Has("index.html"); }, 200));
  EXPECT_EQ(xvt_test_boxes_seen().size(), 2u) << "no second question";
  EXPECT_TRUE(TickUntil([&] { return Window() == nullptr || Window()->view->doc != page; }, 200))
      << "the deleted page's window closes";
}

// While a name is edited, Copy and Paste work on the name's text.
TEST_F(MiniWebItems, ClipboardCommandsEditANameBeingRenamed) {
  DocPart* news = Part(wa, "news.html");
  MiniWebWinOpen(Doc(wa));  // raised over B's window
  xvt_dwin_update(wa->pane);
  xvt_test_click(wa->pane, XvtPoint{1, 1});  // the splash takes the first click
  xvt_test_step();
  const XvtRect r = GraphLabelBox(&wa->view, news);
  xvt_test_click(wa->pane, XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>(r.left + 2)});
  xvt_test_step();
  ASSERT_EQ(wa->view.renamed, news) << wa->view.zoomDiv << " sel " << (wa->view.selected ? wa->view.selected->name : "-")
                                    << " box " << r.top << "," << r.left << "," << r.bottom << "," << r.right << " pane "
                                    << wa->view.paneWidth << "x" << wa->view.paneHeight;
  Command(wa, kCopy);
  EXPECT_EQ(Clip(CB_TEXT, nullptr), "news.html");
  ASSERT_TRUE(xvtk_cb_open(true));
  xvtk_cb_put_data(CB_TEXT, nullptr, 14, "old/news.html\n");
  xvtk_cb_close();
  Command(wa, kPaste);
  EXPECT_STREQ(news->name, "oldnews.html") << "one line, no folder separator";
  EXPECT_TRUE(a.Has("news.html")) << "nothing is renamed until the name is committed";
}

// Import through the "Import" chooser: the chosen file is copied into the
// MiniWeb's folder and becomes a part; the chooser closes.
std::string g_importFile;
std::string g_importTitle;
void ImportScript(XvtWindow d) {
  if (!LocationDlgRequest(d)) return;
  char title[200] = {};
  xvt_vobj_get_title(d, title, sizeof title);
  g_importTitle = title;
  XvtWindow path = xvt_win_get_ctl(d, 9);
  xvt_vobj_set_title(path, "");
  xvt_test_ctl_type(path, g_importFile.c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
}

TEST_F(MiniWebItems, ImportCopiesTheChosenFileIntoTheMiniWeb) {
  // A page's links come from its anchors, a map file's from its shapes.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"notes.html", "<title>Notes</title><a href=\"home.html\">home</a>"},
      {"areas.wdm", "rect home.html 10,20 30,40\ndefault home.html\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir c;
    c.Write(k.name, k.text);
    g_importFile = c.Path(k.name);
    xvt_dlg_set_modal_script(ImportScript);
    Command(wb, 1300);
    xvt_dlg_set_modal_script(nullptr);
    EXPECT_EQ(g_importTitle, "Import");
    EXPECT_EQ(b.Read(k.name), c.Read(k.name));
    DocPart* imported = Part(wb, k.name);
    ASSERT_TRUE(Present(imported));
    EXPECT_NE(PartLinkFind(imported->outLinks, Part(wb, "home.html")), nullptr) << "its link to the home page";
    EXPECT_EQ(LocationDlgCount(), 0) << "the chooser closed";
  }
}

// Set Title: a page's title is set in the page (read without a window when
// it is not open) and written by Save All; another part's title is the
// MiniWeb's own. Cancel changes nothing.
TEST_F(MiniWebItems, SetTitleChangesAPagesTitleAndSaveAllWritesIt) {
  Select(wa, "about.html");
  xvt_test_push_prompt_text("About Us");
  xvt_test_push_answer(1);  // OK
  Command(wa, 1324);
  EXPECT_TRUE(SawBox("Page Title: Please supply a brief descriptive line for this page:"));
  DocPart* about = Part(wa, "about.html");
  EXPECT_STREQ(about->title, "About Us");
  EXPECT_TRUE(Doc(wa)->flags & kMwModified);
  EXPECT_EQ(a.Read("about.html").find("About Us"), std::string::npos) << "not saved yet";
  ASSERT_TRUE(DocSaveAll(Doc(wa)));
  EXPECT_NE(a.Read("about.html").find("About Us"), std::string::npos) << a.Read("about.html");
  Select(wa, "dot.gif");
  xvt_test_push_prompt_text("A dot");
  xvt_test_push_answer(1);
  Command(wa, 1324);
  EXPECT_STREQ(Part(wa, "dot.gif")->title, "A dot");
  xvt_test_push_prompt_text("Not this");
  xvt_test_push_answer(2);  // Cancel
  Command(wa, 1324);
  EXPECT_STREQ(Part(wa, "dot.gif")->title, "A dot");
}

// Set Icon and Set Help: the chosen file becomes the part's Icon or Help
// part (a file of the folder, or a URL elsewhere); a local file outside
// the folder is refused and the chooser stays.
std::vector<std::string> g_refAnswers;
std::vector<std::string> g_refTitles;
void RefScript(XvtWindow d) {
  if (!LocationDlgRequest(d)) return;
  char title[200] = {};
  xvt_vobj_get_title(d, title, sizeof title);
  g_refTitles.push_back(title);
  for (const std::string& answer : g_refAnswers) {
    if (!xvt_vobj_is_valid(d)) return;
    XvtWindow path = xvt_win_get_ctl(d, 9);
    xvt_vobj_set_title(path, "");
    xvt_test_ctl_type(path, answer.c_str());
    xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
  }
  if (xvt_vobj_is_valid(d)) xvt_test_ctl_click(xvt_win_get_ctl(d, 4));
}

TEST_F(MiniWebItems, SetIconAndSetHelpNameTheChosenParts) {
  TempDir c;
  c.Write("outside.gif", "GIF89a");
  xvt_dlg_set_modal_script(RefScript);
  Select(wa, "news.html");
  g_refAnswers = {c.Path("outside.gif"), a.Path("dot.gif")};
  xvt_test_push_answer(1);  // the refusal
  Command(wa, 1325);
  EXPECT_TRUE(SawBox("is not in the MiniWeb's folder"));
  DocPart* news = Part(wa, "news.html");
  ASSERT_NE(news->iconPart, nullptr);
  EXPECT_EQ(news->iconPart, Part(wa, "dot.gif"));
  EXPECT_EQ(Part(wa, c.Path("outside.gif").c_str()), nullptr) << "no part for the refused file";
  g_refAnswers = {"http://example.com/help.html"};
  Command(wa, 1327);
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_NE(news->helpPart, nullptr);
  EXPECT_STREQ(news->helpPart->name, "http://example.com/help.html");
  EXPECT_TRUE(news->helpPart->flags & kPartExternal);
  EXPECT_EQ(g_refTitles, (std::vector<std::string>{"Choose Icon File", "Choose Help Source"}));
  EXPECT_TRUE(Doc(wa)->flags & kMwModified);
  // Both are kept in the manifest.
  ASSERT_TRUE(DocSaveManifestLocal(Doc(wa)));
  const std::string manifest = a.Read("document.wdd");
  EXPECT_NE(manifest.find("\"news.html\": Icon=\"dot.gif\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("Help=\"http://example.com/help.html\""), std::string::npos) << manifest;
}

// New Page in the MiniWeb takes the stationery's content and keeps its own
// name and title; stationery that cannot be read says so and the page
// opens blank.
TEST_F(MiniWebItems, ANewPageIsFilledFromTheStationery) {
  Select(wa, "about.html");
  Command(wa, 1329);  // Set Stationery
  ASSERT_STREQ(Doc(wa)->templ, "about.html");
  Command(wa, 1308);
  PageWindow* pw = PageWindowCurrent();
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  ASSERT_NE(doc, Window(0)->view->doc) << "a new page window";
  EXPECT_TRUE(doc->flags & kDocUntitled);
  EXPECT_EQ(doc->miniWeb, Doc(wa));
  const std::string html = PageHtml(pw->view);
  EXPECT_NE(html.find("About this site"), std::string::npos) << html;
  EXPECT_EQ(html.find("<TITLE>About</TITLE>"), std::string::npos) << html;
  ASSERT_NE(DocFindPart(Doc(wa), path_basename(doc->url)), nullptr) << "the new page's part";
  myfree(Doc(wa)->templ);
  Doc(wa)->templ = mystrdup("missing.html");
  xvt_test_push_answer(1);
  Command(wa, 1308);
  EXPECT_TRUE(SawBox("Non-existant stationery file")) << testing::PrintToString(xvt_test_boxes_seen()) << xvt_test_pending_answers();
  ASSERT_NE(PageWindowCurrent(), pw) << "the page opens all the same";
  EXPECT_EQ(PageHtml(PageWindowCurrent()->view).find("About this site"), std::string::npos);
}

// MiniWeb Save As: another folder gets every page and file and the
// manifest and the MiniWeb moves there (its window, its open page); its
// own root saves it in place; saving over an open MiniWeb with unsaved
// edits asks first.
TEST_F(MiniWebItems, SaveAsElsewhereMovesTheMiniWebAndInPlaceSavesIt) {
  TempDir c;
  const std::string target = c.Path("moved");
  MiniWebDoc* mw = Doc(wa);
  DocInfo* page = Window()->view->doc;
  xvt_dlg_set_modal_script(RefScript);
  g_refTitles.clear();
  g_refAnswers = {a.dir};
  DocMarkModified(mw);
  Command(wa, 1298);
  EXPECT_EQ(g_refTitles, std::vector<std::string>{"Save As"});
  EXPECT_FALSE(mw->flags & kMwModified) << "saved in place";
  EXPECT_STREQ(mw->root, a.dir.c_str());
  // Over an open MiniWeb with unsaved edits: the question, Cancel keeps the chooser.
  DocMarkModified(Doc(wb));
  g_refAnswers = {b.dir};
  xvt_test_push_answer(1);  // Cancel
  Command(wa, 1298);
  EXPECT_TRUE(SawBox("MiniWeb exists: There are outstanding edits on the file (" + b.dir + ")"));
  EXPECT_STREQ(mw->root, a.dir.c_str());
  EXPECT_EQ(MiniWebWinOfDoc(Doc(wb)), wb) << "B stays open";
  // Elsewhere: the bundle arrives and the MiniWeb moves there.
  g_refAnswers = {target};
  Command(wa, 1298);
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_TRUE(TickUntil([&] { return PublishJobsRunning() == 0; }, 500));
  for (const char* name : {"about.html", "news.html", "dot.gif"})
    EXPECT_EQ(c.Read(std::string("moved/") + name), a.Read(name)) << name;
  // The open page goes as it stands in the editor.
  EXPECT_NE(c.Read("moved/index.html").find("<A HREF=\"about.html\">About</A>"), std::string::npos);
  EXPECT_TRUE(c.Has("moved/document.wdd"));
  EXPECT_STREQ(mw->root, target.c_str());
  EXPECT_EQ(xvt_test_shown_title(wa->win), "MiniWeb: " + target);
  EXPECT_EQ(std::string(page->url), target + "/index.html") << "the open page moved with it";
  EXPECT_TRUE(a.Has("index.html")) << "the old copy stays";
}

// Make Icon: a 100 by 50 picture becomes a 32 by 16 copy centred on white
// in a 32 by 32 icon written beside it as "icon1.gif", its Icon part; a 32
// by 32 picture is its own icon and no file is written.
TEST_F(MiniWebItems, MakeIconScalesThePictureIntoANewIconFile) {
  const XvtColor colours[2] = {0x000000FF, 0x00FF0000};  // blue, red
  XvtImage wide = ImageCreate(8, 100, 50, false, 2, colours);
  ASSERT_NE(wide, nullptr);
  for (short y = 0; y < 50; ++y)
    for (short x = 0; x < 100; ++x) xvt_image_set_index(wide, x, y, x < 50 ? 0 : 1);
  ImageObject* obj = ImageFromXvt(wide);
  ASSERT_TRUE(GifWriteFile(obj, a.Path("wide.gif").c_str(), false, false, nullptr));
  ImageRelease(obj);
  DocAddPart(Doc(wa), "wide.gif", "image/gif", nullptr);
  Select(wa, "wide.gif");
  Command(wa, 1326);
  ASSERT_TRUE(a.Has("icon1.gif"));
  DocPart* p = Part(wa, "wide.gif");
  ASSERT_NE(p->iconPart, nullptr);
  EXPECT_STREQ(p->iconPart->name, "icon1.gif");
  EXPECT_TRUE(Present(p->iconPart));
  XvtImage icon = GraphReadIconFile(a.Path("icon1.gif").c_str());
  ASSERT_NE(icon, nullptr);
  short w = 0, h = 0;
  xvt_image_get_dimensions(icon, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  struct Pixel {
    short x, y;
    XvtColor rgb;
  } pixels[] = {{0, 0, 0xFFFFFF}, {8, 7, 0xFFFFFF}, {8, 8, 0x0000FF}, {8, 23, 0x0000FF},
                {8, 24, 0xFFFFFF}, {24, 16, 0xFF0000}, {31, 31, 0xFFFFFF}};
  for (const Pixel& px : pixels)
    EXPECT_EQ(xvt_image_get_pixel(icon, px.x, px.y) & 0xFFFFFF, px.rgb) << px.x << "," << px.y;
  xvt_image_destroy(icon);
  EXPECT_TRUE(Doc(wa)->flags & kMwModified);
  // A picture of icon size is its own icon.
  XvtImage square = ImageCreate(8, 32, 32, false, 2, colours);
  obj = ImageFromXvt(square);
  ASSERT_TRUE(GifWriteFile(obj, a.Path("square.gif").c_str(), false, false, nullptr));
  ImageRelease(obj);
  DocAddPart(Doc(wa), "square.gif", "image/gif", nullptr);
  Select(wa, "square.gif");
  Command(wa, 1326);
  EXPECT_EQ(Part(wa, "square.gif")->iconPart, Part(wa, "square.gif"));
  EXPECT_FALSE(a.Has("icon2.gif"));
}

// A copied MiniWeb pasted into another becomes its sub-MiniWeb: after the
// MiniWeb Save Options, a copy of it under its folder name, and a part of
// the MiniWeb type; the original stays where it is. Cancel imports nothing.
int g_optionsAnswer = 1;
std::vector<std::string> g_optionsTitles;
void OptionsScript(XvtWindow d) {
  char title[200] = {};
  xvt_vobj_get_title(d, title, sizeof title);
  g_optionsTitles.push_back(title);
  xvt_test_ctl_click(xvt_win_get_ctl(d, static_cast<short>(g_optionsAnswer)));
}

TEST_F(MiniWebItems, APastedMiniWebBecomesASubMiniWebCopy) {
  Select(wb, nullptr);
  Command(wb, kCopyUrl);
  const std::string name = b.dir.substr(b.dir.rfind('/') + 1);
  xvt_dlg_set_modal_script(OptionsScript);
  g_optionsAnswer = 2;  // Cancel
  Command(wa, kPaste);
  EXPECT_FALSE(a.Has(name));
  g_optionsAnswer = 1;  // OK
  Command(wa, kPaste);
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_EQ(g_optionsTitles.size(), 2u);
  EXPECT_EQ(a.Read(name + "/home.html"), b.Read("home.html"));
  EXPECT_TRUE(a.Has(name + "/document.wdd"));
  DocPart* sub = Part(wa, name.c_str());
  ASSERT_TRUE(Present(sub));
  EXPECT_STREQ(sub->mimeType, "application/x-wenddoc");
  EXPECT_STREQ(Doc(wb)->root, b.dir.c_str()) << "the original stays";
  EXPECT_TRUE(b.Has("home.html"));
  // Pasting A into itself is refused.
  Select(wa, nullptr);
  Command(wa, kCopyUrl);
  xvt_test_push_answer(1);
  Command(wa, kPaste);
  EXPECT_TRUE(SawBox("attempt to copy MiniWeb inside itself"));
}

// Save As with "Recursively Save Sub-Webs" (on by default): an open
// sub-MiniWeb follows its parent's folder under its part's name and moves
// there too, still the parent's sub-MiniWeb.
TEST_F(MiniWebItems, SaveAsTakesOpenSubMiniWebsAlong) {
  a.Write("sub/p.html", "<title>P</title><p>sub page");
  MiniWebDoc* made = DocNew(a.Path("sub").c_str());
  DocAddPart(made, "p.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  MiniWebDoc* sub = DocOpen(a.Path("sub").c_str(), nullptr);
  ASSERT_NE(sub, nullptr);
  DocPart* part = DocFindPart(Doc(wa), "sub");
  if (!part) part = DocAddPart(Doc(wa), "sub", "application/x-wenddoc", nullptr);
  part->bound = sub;
  sub->parent = Doc(wa);
  TempDir c;
  const std::string target = c.Path("moved");
  xvt_dlg_set_modal_script(RefScript);
  g_refAnswers = {target};
  Command(wa, 1298);
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_TRUE(TickUntil([&] { return PublishJobsRunning() == 0; }, 500));
  EXPECT_EQ(SaveBindQueueCount(), 0);
  EXPECT_EQ(c.Read("moved/sub/p.html"), a.Read("sub/p.html"));
  EXPECT_TRUE(c.Has("moved/sub/document.wdd"));
  EXPECT_TRUE(c.Has("moved/index.html"));
  EXPECT_STREQ(Doc(wa)->root, target.c_str());
  EXPECT_STREQ(sub->root, (target + "/sub").c_str());
  EXPECT_EQ(sub->parent, Doc(wa));
  DocPart* moved = DocFindPart(Doc(wa), "sub");
  ASSERT_TRUE(Present(moved));
  EXPECT_EQ(moved->bound, sub);
}

}  // namespace
