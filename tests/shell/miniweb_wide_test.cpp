// The MiniWeb window's commands that go through every HTML page of its site
// in display order, through the program's own start-up on a three-page site:
// Find / Replace and Find Next page by page with the wrap after the last
// page, Replace All over every page (counts, titles, modified but unsaved),
// both also in the pages' HTML source ("Search HTML"),
// Spell Check from the first page or round from the selected one, Print of
// every page into PDF files, and Find Page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/pdf_tools.h"
#include "edit/find.h"
#include "miniweb/graph_draw.h"
#include "miniweb/miniweb.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/find_dialog.h"
#include "shell/location_chooser.h"
#include "shell/miniweb_wide.h"
#include "shell/miniweb_window.h"
#include "shell/source_window.h"
#include "shell/spell_dialog.h"
#include "shell_harness.h"
#include "document/undo.h"
#include "tools/source_edit.h"
#include "tools/spell.h"
#include "view/edit.h"
#include "tools/spell_check.h"
#include "transfer/fetch.h"

namespace {

constexpr long kPrintGraph = 1306, kDelete = 1302;

// Dark enough to be a line or an icon's outline rather than paper.
bool Ink(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 30 + g * 59 + b * 11) / 100 < 160;
}
constexpr long kPrint = 1081, kFind = 1099, kFindNext = 1100, kFindPage = 1322, kSpell = 1228;

// The site: the fixture's manifest with three pages of our own words.
const char* const kIndex =
    "<HTML><HEAD><TITLE>Site Home</TITLE></HEAD><BODY><H1>Site Home</H1>\n"
    "<P>Welcome to the home page zorbl. <A HREF=\"about.html\">About</A> <A HREF=\"news.html\">News</A>\n"
    "</BODY></HTML>\n";
const char* const kAbout =
    "<HTML><HEAD><TITLE>About</TITLE></HEAD><BODY><H1>About</H1>\n"
    "<P>We sell one gadget and a blarf. <A HREF=\"index.html\">Home</A>\n"
    "</BODY></HTML>\n";
const char* const kNews =
    "<HTML><HEAD><TITLE>Gadget News</TITLE></HEAD><BODY><H1>News</H1>\n"
    "<P>The new gadget is quonk. <A HREF=\"about.html\">About</A>\n"
    "</BODY></HTML>\n";

struct Site {
  std::string dir;
  Site() {
    char tmpl[] = "/tmp/brelvo-mwwide-XXXXXX";
    dir = mkdtemp(tmpl);
    std::system(("cp -r '" + std::string(BRELVO_FIXTURES) + "/miniweb/site/.' '" + dir + "'").c_str());
    Write("index.html", kIndex);
    Write("about.html", kAbout);
    Write("news.html", kNews);
  }
  ~Site() { std::system(("rm -rf '" + dir + "'").c_str()); }
  void Write(const char* name, const char* bytes) const {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  std::string Path(const char* name) const { return dir + "/" + name; }
};

class MiniWebWide : public ShellRun {
 protected:
  Site site;
  MiniWebWin* w = nullptr;
  void SetUp() override {
    ShellRun::SetUp();
    xvt_test_reset_boxes();
    FindSettingsReset();
    SpellStateGet() = SpellState{};
    Start({site.Path("index.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }));
    ASSERT_NE(Window()->miniWebButton, NULL_WIN);
    xvt_test_click(Window()->miniWebButton, XvtPoint{10, 10});
    xvt_test_step();
    ASSERT_EQ(MiniWebWindows().size(), 1u);
    w = MiniWebWindows()[0];
  }
  void TearDown() override {
    ShellRun::TearDown();
    DocDestroyAll();
    DocRegistriesClear();
    FindSettingsReset();
    SpellStateGet() = SpellState{};
  }
  void Command(long tag) {
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(w->win, &ev);
    xvt_test_step();
  }
  DocPart* Part(const char* name) { return DocFindPart(GraphViewDoc(&w->view), name); }
  static XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
  static std::string Title(XvtWindow win) {
    char buf[256] = {};
    xvt_vobj_get_title(win, buf, sizeof buf);
    return buf;
  }
  static std::string Selected(View* v) {
    if (!v || SelectionIsCaret(v->selection)) return "";
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    return std::string(a.vp->para->text + a.offset, static_cast<size_t>(b.offset - a.offset));
  }
  static std::string FileName(View* v) {
    const char* url = v && v->doc && v->doc->url ? v->doc->url : "";
    const char* slash = std::strrchr(url, '/');
    return slash ? slash + 1 : url;
  }
  // The open page of the site under this name.
  DocInfo* Page(const char* name) { return PageFind(site.Path(name).c_str(), "", nullptr); }
  // Ticks until the walk has come to rest: no page fetch and no step waiting.
  void Settle() { Tick(40); }
  // Ticks with the clock going on, so that the source windows' short
  // timers fire, until `done` (at most `max` ticks).
  bool RunUntil(const std::function<bool()>& done, int max = 400) {
    for (int i = 0; i < max; ++i) {
      if (done()) return true;
      xvt_test_clock_advance(20);
      Tick();
    }
    return done();
  }
  // The HTML source windows open on any page window.
  std::vector<XvtWindow> SourceWindows() {
    std::vector<XvtWindow> out;
    for (PageWindow* pw : PageWindows())
      if (SrcWinOf(pw) != NULL_WIN) out.push_back(SrcWinOf(pw));
    return out;
  }
  // The source window of the search's page window, NULL_WIN when none.
  XvtWindow SearchSource() {
    View* v = MiniWebWinSearchView(w);
    PageWindow* pw = v ? PageWindowOfView(v) : nullptr;
    return pw ? SrcWinOf(pw) : NULL_WIN;
  }
  // The text selected in a source window and the whole line it is on.
  static std::string SrcSelected(XvtWindow src, std::string* line = nullptr) {
    SourceEditor* ed = SrcWinEditor(src);
    if (!ed) return "(no source window)";
    if (line) {
      SourceLine* l = SrcLineAt(&ed->lines, ed->selStart.line);
      *line = l ? std::string(l->text, l->length) : "";
    }
    return SrcGetRange(ed, ed->selStart, ed->selEnd);
  }
  // Opens the window's dialog with "Search HTML" ticked and this pattern.
  XvtWindow HtmlSearchDialog(const char* pattern, const char* replacement = "") {
    FindPatternEdited(pattern);
    FindReplacementEdited(replacement);
    Command(kFind);
    XvtWindow dlg = FindDialogOfMiniWeb(w->win);
    if (!dlg) return NULL_WIN;
    xvt_test_ctl_click(Ctl(dlg, 10));
    xvt_test_step();
    return FindSettings().searchHtml ? dlg : NULL_WIN;
  }
};

// Find goes page by page in display order; after the last page it says so
// and offers the wrap, which starts again at the first page.
TEST_F(MiniWebWide, FindGoesThroughThePagesInOrderAndWrapsAfterTheLast) {
  Command(kFind);
  XvtWindow dlg = FindDialogOfMiniWeb(w->win);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_FALSE(xvt_vobj_is_visible(Ctl(dlg, 3))) << "a MiniWeb's dialog has no Replace";
  EXPECT_EQ(Title(Ctl(dlg, 10)), "Search HTML");
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 6), "gadget"));
  xvt_test_step();
  ASSERT_EQ(FindSettings().pattern, "gadget");

  xvt_test_ctl_click(Ctl(dlg, 1));  // Find: the first page has none, the second one has
  ASSERT_TRUE(TickUntil([&] { return Selected(MiniWebWinSearchView(w)) == "gadget"; }, 300));
  View* sv = MiniWebWinSearchView(w);
  EXPECT_EQ(FileName(sv), "about.html");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find Next");
  EXPECT_EQ(PageWindows().size(), 2u) << "the search opened one page window of its own";

  Command(kFindNext);  // none more on that page: on to the third
  ASSERT_TRUE(TickUntil([&] { return FileName(MiniWebWinSearchView(w)) == "news.html"; }, 300));
  Settle();
  sv = MiniWebWinSearchView(w);
  EXPECT_EQ(Selected(sv), "gadget");
  EXPECT_EQ(PageWindowOfView(sv), PageWindows()[1]) << "the pages follow one another in that window";

  Command(kFindNext);  // the last page has no more: the end is told
  Settle();
  EXPECT_EQ(w->statusText, "Not Found: gadget");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Wrap / Find");
  EXPECT_EQ(FileName(MiniWebWinSearchView(w)), "news.html");

  xvt_test_ctl_click(Ctl(dlg, 1));  // the wrap: from the first page again
  ASSERT_TRUE(TickUntil([&] { return FileName(MiniWebWinSearchView(w)) == "about.html"; }, 300));
  Settle();
  EXPECT_EQ(Selected(MiniWebWinSearchView(w)), "gadget");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find Next");
  EXPECT_EQ(PageWindows().size(), 2u);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// Replace All replaces every match on every page (the titles' too), leaves
// the pages changed for the user to save, and says when it is done.
TEST_F(MiniWebWide, ReplaceAllChangesEveryPageAndSavesNone) {
  FindPatternEdited("gadget");
  FindReplacementEdited("gizmo");
  Command(kFind);
  XvtWindow dlg = FindDialogOfMiniWeb(w->win);
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_ctl_click(Ctl(dlg, 4));  // Replace All
  ASSERT_TRUE(TickUntil([&] { return w->statusText == "Replacing done"; }, 400));
  EXPECT_EQ(Title(Ctl(dlg, 14)), "Replacing done");

  DocInfo* index = Page("index.html");
  DocInfo* about = Page("about.html");
  DocInfo* news = Page("news.html");
  ASSERT_TRUE(index && about && news);
  auto count = [](const std::string& s, const char* what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  struct Case {
    DocInfo* doc;
    int gizmos;
    bool modified;
    const char* title;
  } cases[] = {{index, 0, false, "Site Home"}, {about, 1, true, "About"}, {news, 1, true, "gizmo News"}};
  for (const Case& c : cases) {
    ASSERT_NE(c.doc->views, nullptr);
    const std::string html = PageHtml(c.doc->views);
    EXPECT_EQ(count(html, "gadget") + count(html, "Gadget"), 0) << html;
    EXPECT_EQ(count(html, "gizmo") - (c.title == std::string("gizmo News") ? 1 : 0), c.gizmos) << html;
    EXPECT_EQ((c.doc->flags & kDocModified) != 0, c.modified) << c.doc->url;
    EXPECT_STREQ(c.doc->title, c.title);
  }
  // Nothing was written: the files still hold the old words.
  EXPECT_NE(FileBytes(site.Path("about.html")).find("one gadget"), std::string::npos);
  EXPECT_NE(FileBytes(site.Path("news.html")).find("<TITLE>Gadget News</TITLE>"), std::string::npos);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// "Search HTML": Find goes through each page's HTML source in display order,
// in the page's source window, which shows in front and stays open on a
// match (the keyboard left in the dialog) so that the next Find Next goes
// on in its text, and closes when its page has no more. The
// pattern is a tag's attribute name, which only the source holds. After the
// last page the end is told and the wrap starts at the first page again.
TEST_F(MiniWebWide, FindInTheHtmlSourceGoesThroughTheMarkupOfEveryPage) {
  XvtWindow dlg = HtmlSearchDialog("href");
  ASSERT_NE(dlg, NULL_WIN);
  struct Stop {
    const char* page;
    const char* onLine;  // what the match's line holds besides
  } stops[] = {{"index.html", "about.html"},
               {"index.html", "news.html"},
               {"about.html", "index.html"},
               {"news.html", "about.html"}};
  XvtWindow last = NULL_WIN;
  for (size_t i = 0; i < std::size(stops); ++i) {
    const Stop& at = stops[i];
    SCOPED_TRACE(std::to_string(i) + ": " + at.page);
    if (i == 0) xvt_test_ctl_click(Ctl(dlg, 1));
    else Command(kFindNext);
    ASSERT_TRUE(RunUntil([&] {
      return FileName(MiniWebWinSearchView(w)) == at.page && SrcSelected(SearchSource()) == "HREF" &&
             Title(Ctl(dlg, 1)) == "Find Next";
    }));
    std::string line;
    SrcSelected(SearchSource(), &line);
    EXPECT_NE(line.find(at.onLine), std::string::npos) << line;
    EXPECT_EQ(SourceWindows().size(), 1u) << "the page before's source window is closed";
    EXPECT_EQ(xvt_scr_get_focus_vobj(), Ctl(dlg, 6)) << "the keyboard stays in the dialog, off the match";
    if (i == 1) {
      EXPECT_EQ(SearchSource(), last) << "the second match is in the same window";
    }
    last = SearchSource();
    EXPECT_FALSE(MiniWebWinSearchView(w)->doc->flags & kDocModified) << "a find changes nothing";
  }
  EXPECT_EQ(PageWindows().size(), 2u) << "the search shows its pages in one page window of its own";

  Command(kFindNext);  // the last page has no more: the end is told
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Not Found: href"; })) << w->statusText;
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Wrap / Find");
  EXPECT_TRUE(SourceWindows().empty());

  xvt_test_ctl_click(Ctl(dlg, 1));  // the wrap: from the first page again
  ASSERT_TRUE(RunUntil([&] {
    return FileName(MiniWebWinSearchView(w)) == "index.html" && SrcSelected(SearchSource()) == "HREF";
  }));
  std::string line;
  SrcSelected(SearchSource(), &line);
  EXPECT_NE(line.find("about.html"), std::string::npos) << line;
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find Next");
  EXPECT_EQ(PageWindows().size(), 2u);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// "Search HTML" Find leaving a page whose source window the user changed
// meanwhile: the change is offered to the page ("Apply") before the window
// closes, not lost.
TEST_F(MiniWebWide, FindInTheHtmlSourceOffersAChangedSourceBeforeLeavingItsPage) {
  XvtWindow dlg = HtmlSearchDialog("blarf");
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_ctl_click(Ctl(dlg, 1));
  ASSERT_TRUE(RunUntil([&] { return SrcSelected(SearchSource()) == "blarf"; }));
  ASSERT_EQ(FileName(MiniWebWinSearchView(w)), "about.html");
  SourceEditor* ed = SrcWinEditor(SearchSource());
  ASSERT_NE(ed, nullptr);
  for (const char* c = "zonk"; *c; ++c) SrcWinKey(ed, static_cast<unsigned char>(*c), false, false);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // Apply
  Command(kFindNext);       // no more on this page: on to the next
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Not Found: blarf"; })) << w->statusText;
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Apply Changes: Apply changes in HTML window to about.html?");
  DocInfo* about = Page("about.html");
  ASSERT_TRUE(about && about->views);
  EXPECT_NE(PageHtml(about->views).find("zonk"), std::string::npos) << PageHtml(about->views);
  EXPECT_TRUE(about->flags & kDocModified);
  EXPECT_TRUE(SourceWindows().empty());
}

// "Search HTML": Replace All replaces in every page's HTML source (here a
// tag name, which only the source holds), applies the text to each page as
// one undo step, leaves the pages changed but unsaved, closes the source
// windows and says when it is done.
TEST_F(MiniWebWide, ReplaceAllInTheHtmlSourceChangesTheMarkupOfEveryPage) {
  XvtWindow dlg = HtmlSearchDialog("H1", "H3");
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_ctl_click(Ctl(dlg, 4));  // Replace All
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Replacing done"; })) << w->statusText;
  EXPECT_EQ(Title(Ctl(dlg, 14)), "Replacing done");
  EXPECT_TRUE(SourceWindows().empty());
  auto replaced = [](std::string s) {
    for (size_t at = s.find("H1"); at != std::string::npos; at = s.find("H1", at)) s.replace(at, 2, "H3");
    return s;
  };
  struct Case {
    const char* name;
    const char* file;
    const char* heading;
  } cases[] = {{"index.html", kIndex, "<H3>Site Home"},
               {"about.html", kAbout, "<H3>About"},
               {"news.html", kNews, "<H3>News"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocInfo* doc = Page(c.name);
    ASSERT_TRUE(doc && doc->views);
    const std::string html = PageHtml(doc->views);
    EXPECT_NE(html.find(c.heading), std::string::npos) << html;
    EXPECT_TRUE(doc->flags & kDocModified);
    // One undo step takes the page back to what it was: the page now is
    // exactly that with the tag renamed.
    ASSERT_NE(doc->undoList, nullptr);
    EXPECT_EQ(doc->undoList->kind, kUndoSourceApply);
    EXPECT_EQ(doc->undoList->next, nullptr);
    ViewUndoRedo(doc->views, true);
    const std::string before = PageHtml(doc->views);
    EXPECT_NE(before.find("<H1>"), std::string::npos) << before;
    EXPECT_EQ(html, replaced(before));
    ViewUndoRedo(doc->views, false);
    EXPECT_EQ(PageHtml(doc->views), html);
    EXPECT_EQ(FileBytes(site.Path(c.name)), c.file) << "nothing is saved";
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// "Search HTML" Replace All of a link's target: the MiniWeb's graph takes
// up the pages' new links (and undoing the page puts the old one back).
TEST_F(MiniWebWide, ReplaceAllOfALinkInTheHtmlSourceRelinksTheGraph) {
  DocPart* index = Part("index.html");
  DocPart* about = Part("about.html");
  DocPart* news = Part("news.html");
  ASSERT_TRUE(index && about && news);
  ASSERT_NE(PartLinkFind(index->outLinks, news), nullptr);
  XvtWindow dlg = HtmlSearchDialog("\"news.html\"", "\"about.html#news\"");
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_ctl_click(Ctl(dlg, 4));
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Replacing done"; })) << w->statusText;
  EXPECT_EQ(PartLinkFind(index->outLinks, news), nullptr);
  EXPECT_NE(PartLinkFind(index->outLinks, about), nullptr);
  EXPECT_EQ(Part("news.html"), news) << "the page itself stays in the MiniWeb";
  DocInfo* page = Page("index.html");
  ASSERT_TRUE(page && page->views);
  ViewUndoRedo(page->views, true);
  EXPECT_NE(PartLinkFind(index->outLinks, news), nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// "Search HTML" Replace All: a page that may not be edited is told and left
// as it was, and the walk goes on to the pages after it.
TEST_F(MiniWebWide, ReplaceAllInTheHtmlSourcePassesAPageThatMayNotBeEdited) {
  OpenURL(site.Path("about.html").c_str(), nullptr, kOpenNewWindow, kFetchBrowse, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Page("about.html") && !(Page("about.html")->flags & kDocLoading); }, 300));
  DocInfo* about = Page("about.html");
  about->flags |= kDocNotEditable;
  const std::string aboutBefore = PageHtml(about->views);
  XvtWindow dlg = HtmlSearchDialog("H1", "H3");
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(dlg, 4));  // Replace All
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Replacing done"; })) << w->statusText;
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("You may not modify this page"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(PageHtml(about->views), aboutBefore);
  EXPECT_FALSE(about->flags & kDocModified);
  EXPECT_EQ(about->undoList, nullptr);
  for (const char* name : {"index.html", "news.html"}) {
    DocInfo* doc = Page(name);
    ASSERT_TRUE(doc && doc->views) << name;
    EXPECT_NE(PageHtml(doc->views).find("<H3>"), std::string::npos) << name;
    EXPECT_TRUE(doc->flags & kDocModified) << name;
  }
  EXPECT_TRUE(SourceWindows().empty());
}

// "Search HTML" Replace All whose replacement makes a parse error: the
// source window asks as it always does. "Ignore" applies the page; "Abort"
// leaves its page as it was, keeps its source window open with the
// replaced text, and the walk stops there and says so.
TEST_F(MiniWebWide, AParseErrorInAReplaceAllInTheHtmlSourceAsksAndAbortStops) {
  XvtWindow dlg = HtmlSearchDialog("</H1>", "</H1 CLASS=x>");
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // index.html: Ignore
  xvt_test_push_answer(2);  // about.html: Abort
  xvt_test_ctl_click(Ctl(dlg, 4));
  ASSERT_TRUE(RunUntil([&] { return w->statusText == "Replacing stopped at about.html"; })) << w->statusText;
  Settle();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  for (const std::string& box : xvt_test_boxes_seen())
    EXPECT_NE(box.find("A termination tag had attributes"), std::string::npos) << box;
  DocInfo* index = Page("index.html");
  DocInfo* about = Page("about.html");
  ASSERT_TRUE(index && about && about->views);
  EXPECT_TRUE(index->flags & kDocModified);
  ASSERT_NE(index->undoList, nullptr);
  EXPECT_EQ(index->undoList->kind, kUndoSourceApply);
  EXPECT_FALSE(about->flags & kDocModified);
  EXPECT_EQ(about->undoList, nullptr);
  const std::vector<XvtWindow> open = SourceWindows();
  ASSERT_EQ(open.size(), 1u);
  SourceEditor* ed = SrcWinEditor(open[0]);
  ASSERT_NE(ed, nullptr);
  EXPECT_NE(SrcGetText(ed).find("We sell one gadget"), std::string::npos);
  EXPECT_NE(SrcGetText(ed).find("</H1 CLASS=x>"), std::string::npos) << SrcGetText(ed);
  EXPECT_TRUE(ed->flags & kSrcChanged);
  EXPECT_EQ(Page("news.html"), nullptr) << "the walk went no further";
}

// Spell Check with nothing selected runs from the first page to the last;
// started at a selected page it goes round and stops before that page.
TEST_F(MiniWebWide, SpellCheckRunsThroughThePagesAndGoesRoundFromTheSelectedOne) {
  struct Case {
    const char* selected;
    std::vector<std::string> words;
  } cases[] = {{nullptr, {"zorbl", "blarf", "quonk"}}, {"about.html", {"blarf", "quonk", "zorbl"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected ? c.selected : "nothing selected");
    MiniWebWinSetSelection(w, c.selected ? Part(c.selected) : nullptr);
    Command(kSpell);
    XvtWindow dlg = SpellDialogOfMiniWeb(w->win);
    ASSERT_NE(dlg, NULL_WIN);
    std::vector<std::string> shown;
    for (size_t i = 0; i < c.words.size(); ++i) {
      ASSERT_TRUE(TickUntil([&] { return !Title(Ctl(dlg, 3)).empty(); }, 300)) << "word " << i;
      shown.push_back(Title(Ctl(dlg, 3)));
      SpellCheckState* s = SpellStateOfMiniWeb(w->win);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(Selected(s->view), shown.back()) << "the word is selected in its page";
      if (i + 1 == c.words.size()) xvt_test_push_answer(1);  // the end is told
      xvt_test_ctl_click(Ctl(dlg, 7));                      // Skip
      xvt_test_step();
    }
    Settle();
    EXPECT_EQ(shown, c.words);
    ASSERT_FALSE(xvt_test_boxes_seen().empty());
    EXPECT_NE(xvt_test_boxes_seen().back().find("No more misspelled words found"), std::string::npos)
        << xvt_test_boxes_seen().back();
    EXPECT_EQ(Title(Ctl(dlg, 7)), "Check");
    EXPECT_EQ(Title(Ctl(dlg, 3)), "");
    xvt_test_ctl_click(Ctl(dlg, 2));  // Done: the next check has a new dialog (and skips nothing)
    xvt_test_step();
    EXPECT_EQ(SpellDialogOfMiniWeb(w->win), NULL_WIN);
    xvt_test_reset_boxes();
  }
}

// Print puts every page through the print path in display order, one PDF
// each, says "Printing done" and closes the page window it used.
TEST_F(MiniWebWide, PrintPrintsEveryPageInOrder) {
  // No real printer ever gets a test page: a stand-in lpstat that knows none.
  const std::string bin = userDir + "/noprinter";
  ASSERT_EQ(std::system(("mkdir -p '" + bin + "' && printf '#!/bin/sh\\nexit 1\\n' > '" + bin +
                         "/lpstat' && chmod +x '" + bin + "/lpstat'")
                            .c_str()),
            0);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  const std::vector<std::string> pdfs = {userDir + "/1.pdf", userDir + "/2.pdf", userDir + "/3.pdf"};
  for (const std::string& p : pdfs) xvt_test_push_chooser(p.c_str());
  Command(kPrint);
  const bool done = TickUntil([&] { return w->statusText == "Printing done"; }, 400);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(done) << w->statusText;
  Settle();
  const char* words[] = {"Welcome to the home page", "We sell one gadget", "The new gadget"};
  for (size_t i = 0; i < pdfs.size(); ++i) {
    ASSERT_TRUE(access(pdfs[i].c_str(), F_OK) == 0) << pdfs[i];
    const std::string text = RunCommand("pdftotext '" + pdfs[i] + "' - 2>/dev/null");
    EXPECT_NE(text.find(words[i]), std::string::npos) << i << ":\n" << text;
  }
  EXPECT_EQ(PageWindows().size(), 1u) << "the page window the print used is closed";
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// Print Graph prints the graph as the window draws it, in its mode and
// zoom: at 96 dots per inch every icon is on the paper where the pane shows
// it, in the same colours, below the MiniWeb's folder as the heading.
TEST_F(MiniWebWide, PrintGraphPrintsTheGraphAsDrawn) {
  if (access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "poppler-utils missing";
  const std::string bin = userDir + "/noprinter";
  ASSERT_EQ(std::system(("mkdir -p '" + bin + "' && printf '#!/bin/sh\\nexit 1\\n' > '" + bin +
                         "/lpstat' && chmod +x '" + bin + "/lpstat'")
                            .c_str()),
            0);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  struct Case {
    long zoom;  // a command before printing, or 0
    const char* pdf;
    int pages;
  };
  MiniWebWinSelectPart(w, nullptr);  // the selection mark is the screen's, not the graph's
  for (const Case& c : {Case{0, "graph1.pdf", 1}, Case{1340, "graph2.pdf", 2}}) {
    SCOPED_TRACE(c.pdf);
    if (c.zoom) Command(c.zoom);
    GraphScrollTo(&w->view, 0, 0);
    Tick(5);
    const std::string pdf = userDir + "/" + c.pdf;
    xvt_test_reset_boxes();
    xvt_test_push_chooser(pdf.c_str());
    Command(kPrintGraph);
    EXPECT_EQ(w->statusText, "Printing done");
    ASSERT_TRUE(access(pdf.c_str(), F_OK) == 0) << w->statusText;
    EXPECT_EQ(xvt_test_choosers_seen().back(), "save: Print to File");
    const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Zoomed in, the graph is wider than the paper: a second page beside.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), c.pages);
    const std::string text = RunCommand("pdftotext -raw '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(text.find(site.dir), std::string::npos) << text;
    const std::string png = userDir + "/graph";
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    XvtImage paper = xvtk_image_read_png((png + ".png").c_str());
    ASSERT_NE(paper, nullptr);
    xvt_dwin_invalidate_rect(w->pane, nullptr);
    xvt_dwin_update(w->pane);
    XvtTestImage screen;
    ASSERT_TRUE(xvt_test_window_image(w->pane, &screen));
    int icons = 0;
    for (const char* name : {"index.html", "about.html", "news.html"}) {
      DocPart* p = Part(name);
      ASSERT_NE(p, nullptr) << name;
      const XvtRect box = GraphIconBox(&w->view, p);
      if (box.bottom > screen.height || box.right > screen.width) continue;
      ++icons;
      int same = 0, all = 0, inked = 0;
      for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x, ++all) {
          // The PDF's pictures are resampled: ink against paper is compared.
          const bool a = Ink(screen.at(x, y));
          const bool b = Ink(xvt_image_get_pixel(paper, static_cast<short>(x), static_cast<short>(y)));
          same += a == b;
          inked += b;
        }
      EXPECT_GE(same, all * 17 / 20) << name << ": " << same << " of " << all;
      EXPECT_GT(inked, all / 20) << name << " is on the paper";
    }
    EXPECT_GE(icons, 2);
    xvt_image_destroy(paper);
  }
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// File > Delete... from the MiniWeb window opens the delete chooser at the
// selected part (at the MiniWeb's folder with nothing selected), and the
// part chosen there is deleted after the question.
TEST_F(MiniWebWide, DeleteOpensTheChooserAtTheSelectedPart) {
  auto field = [] {
    XvtWindow d = LocationDlgOf(kLocDelete);
    return d ? Title(Ctl(d, 9)) : std::string("(no chooser)");
  };
  MiniWebWinSelectPart(w, nullptr);
  Command(kDelete);
  ASSERT_NE(LocationDlgOf(kLocDelete), NULL_WIN);
  EXPECT_EQ(field(), site.dir + "/");
  xvt_test_ctl_click(Ctl(LocationDlgOf(kLocDelete), 2));  // Cancel
  xvt_test_step();
  ASSERT_EQ(LocationDlgOf(kLocDelete), NULL_WIN);
  MiniWebWinSelectPart(w, Part("news.html"));
  Command(kDelete);
  ASSERT_NE(LocationDlgOf(kLocDelete), NULL_WIN);
  EXPECT_EQ(field(), site.Path("news.html"));
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(LocationDlgOf(kLocDelete), 3));
  xvt_test_step();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Delete: Are you sure you want to delete " + site.Path("news.html") + " permanently?");
  EXPECT_TRUE(TickUntil([&] { return access(site.Path("news.html").c_str(), F_OK) != 0; }, 200));
}

// Find Page: the exact name wins wherever it lies; a text found only in
// another letter case is found on the wrapped search, which runs only when
// a part was selected.
TEST_F(MiniWebWide, FindPageTakesTheNameThenATextInNameOrTitle) {
  struct Case {
    const char* selected;
    const char* typed;
    const char* found;  // null: "Not Found"
  } cases[] = {
      {"news.html", "index.html", "index.html"},  // the exact name, before the selection
      {nullptr, "Home", "index.html"},            // in a title ("Site Home")
      {"index.html", "bout", "about.html"},       // in a name, after the selection
      {nullptr, "ABOUT", nullptr},                // another case, nothing selected: no second search
      {"news.html", "ABOUT", "about.html"},       // another case: the wrapped search finds it
      {"news.html", "News", nullptr},             // only the selected part holds it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MiniWebWinSetSelection(w, c.selected ? Part(c.selected) : nullptr);
    MiniWebWinSetStatus(w, "");
    xvt_test_push_prompt_text(c.typed);
    xvt_test_push_answer(1);
    Command(kFindPage);
    if (c.found) {
      EXPECT_EQ(w->view.selected, Part(c.found));
    } else {
      EXPECT_EQ(w->statusText, "Not Found");
      EXPECT_EQ(w->view.selected, c.selected ? Part(c.selected) : nullptr);
    }
  }
}

}  // namespace

namespace {

// A page renamed in the MiniWeb window: the page that linked to it, open in
// its window, is relinked and reloaded, and a click on its link opens the
// renamed page.
TEST_F(MiniWebWide, AClickOnARelinkedLinkOpensTheRenamedPage) {
  DocPart* news = Part("news.html");
  ASSERT_NE(news, nullptr);
  xvt_dwin_update(w->pane);
  const XvtRect r = GraphLabelBox(&w->view, news);
  xvt_test_click(w->pane, XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>(r.left + 2)});
  xvt_test_step();
  ASSERT_EQ(w->view.renamed, news);
  for (const char* c = "latest.html"; *c; ++c) xvt_test_char(w->pane, static_cast<unsigned char>(*c));
  xvt_test_key(w->pane, XvtTestKey::Enter);
  xvt_test_step();
  ASSERT_EQ(w->statusText, "Renamed news.html to latest.html; relinked 1 page");
  // The MiniWeb window closes (its changed manifest saved) and leaves the
  // page window in front.
  xvt_test_push_answer(1);
  Command(1071);
  ASSERT_TRUE(MiniWebWindows().empty());
  xvt_test_reset_boxes();
  ASSERT_TRUE(TickUntil([&] { return Shows("Site Home"); }, 200));
  // The reload made no page window of its own: the one page window shows
  // the relinked page.
  ASSERT_EQ(PageWindows().size(), 1u);
  PageWindow* pw = Window();
  View* v = pw->view;
  XvtPoint at{};
  ASSERT_TRUE(LinkPoint(v, "latest.html", &at)) << PageHtml(v);
  EXPECT_FALSE(LinkPoint(v, "news.html", &at));
  ASSERT_TRUE(LinkPoint(v, "latest.html", &at));
  xvt_test_click(pw->pane, at);
  xvt_test_step();
  ASSERT_TRUE(TickUntil([&] { return Shows("Gadget News"); }, 300)) << FileName(Window()->view);
  EXPECT_EQ(FileName(Window()->view), "latest.html");
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

}  // namespace
