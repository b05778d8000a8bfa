// The history of frames, through the real start-up: a link followed in a
// frame is a step that Backward takes back in that frame alone (the
// frameset, its other frames and their pages stay, nothing is fetched
// again), Forward steps again, and a frame with no earlier page hands
// Backward to the window's own history. Saving in a frameset window saves
// the active frame's page, and closing it asks about the changed pages of
// the frames' histories too.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crud/queries.h"
#include "frames/frames.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_win.h"
#include "document/undo.h"
#include "shell/frame_windows.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

class FrameHistory : public ShellRun {
 protected:
  static std::string Site(const char* name) { return std::string(BRELVO_FIXTURES) + "/frames/" + name; }
  static std::vector<View*> Frames(View* top) {
    std::vector<View*> out;
    std::vector<FrameNode*> stack{top ? top->frameTree : nullptr};
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->view) out.push_back(n->view);
        if (n->firstChild) stack.push_back(n->firstChild);
      }
    }
    return out;
  }
  static std::string Title(View* v) { return v && v->doc && v->doc->title ? v->doc->title : ""; }
  static bool Loaded(View* f, const char* title) {
    return f && Title(f) == title && !(f->doc->flags & kDocLoading);
  }
  // The window's frameset, both frames loaded and laid out.
  bool SiteShown(PageWindow* pw) {
    PagePaneRefresh(pw);
    auto f = Frames(pw->view);
    return Title(pw->view) == "Frame Site" && f.size() == 2 && Loaded(f[0], "Navigation") && !f[1]->needsFormat &&
           !(f[1]->doc->flags & kDocLoading) && !f[0]->needsFormat;
  }
};

// One step of the walk: a link clicked in the navigation frame, Backward or
// Forward, and what the window and its content frame show afterwards.
enum class Act { Click, Back, Forward };
struct Step {
  Act act;
  const char* link;     // for a click: the HREF in the navigation page
  const char* top;      // the window's page
  const char* content;  // the content frame's page (when the frameset shows)
  bool backOn, forwardOn;
  bool beep;            // nowhere to go: a beep and nothing changes
};

TEST_F(FrameHistory, BackwardAndForwardStepThroughTheFrameFirst) {
  Start({Site("plain.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Plain Page"); }));
  PageWindow* pw = Window();
  OpenURL(Site("index.html").c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
  View* top = pw->view;
  DocInfo* frameset = top->doc;
  FrameNode* root = top->frameTree;
  View* nav = Frames(top)[0];
  const XvtWindow contentWin = Frames(top)[1]->win;
  // The content frame's first visit of each page: going back and forth
  // shows that same page record again, never a new fetch of it.
  std::map<std::string, DocInfo*> firstSeen{{"Home", Frames(top)[1]->doc}};
  xvt_test_click(Frames(top)[1]->win, XvtPoint{80, 150});  // the content frame is active
  Tick();

  const Step steps[] = {
      {Act::Click, "second.html", "Frame Site", "Second", true, false, false},
      {Act::Click, "third.html", "Frame Site", "Third", true, false, false},
      {Act::Back, nullptr, "Frame Site", "Second", true, true, false},
      {Act::Back, nullptr, "Frame Site", "Home", true, true, false},
      // The content frame has no earlier page: the window goes back.
      {Act::Back, nullptr, "Plain Page", nullptr, false, true, false},
      {Act::Forward, nullptr, "Frame Site", "Home", true, true, false},
      {Act::Forward, nullptr, "Frame Site", "Second", true, true, false},
      {Act::Forward, nullptr, "Frame Site", "Third", true, false, false},
      {Act::Forward, nullptr, "Frame Site", "Third", true, false, true},
      {Act::Back, nullptr, "Frame Site", "Second", true, true, false},
      // A link followed from an earlier page drops the later ones.
      {Act::Click, "third.html", "Frame Site", "Third", true, false, false},
      {Act::Back, nullptr, "Frame Site", "Second", true, true, false},
  };
  int n = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    const int beeps = xvt_test_beep_count();
    if (st.act == Act::Click) {
      XvtPoint at{};
      PagePaneRefresh(pw);
      ASSERT_TRUE(LinkPoint(nav, st.link, &at));
      xvt_test_click(nav->win, at);
      ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(top)[1], st.content) && !Frames(top)[1]->needsFormat; }));
      Tick(2);  // the later pages of the frame go on an idle pass
    } else {
      MenuCommand(pw, st.act == Act::Back ? 1254 : 1255);
      Tick(2);
    }
    EXPECT_EQ(xvt_test_beep_count(), beeps + (st.beep ? 1 : 0));
    ASSERT_TRUE(TickUntil([&] {
      PagePaneRefresh(pw);
      return Title(pw->view) == st.top;
    }, 200));
    EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, 1254), st.backOn);
    EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, 1255), st.forwardOn);
    if (!st.content) continue;
    // The frameset stays as it was: the same view, page, tree and
    // navigation frame; the content frame keeps its window.
    ASSERT_EQ(pw->view, top);
    EXPECT_EQ(top->doc, frameset);
    EXPECT_EQ(top->frameTree, root);
    auto frames = Frames(top);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], nav);
    EXPECT_TRUE(Loaded(nav, "Navigation"));
    View* content = frames[1];
    EXPECT_TRUE(Loaded(content, st.content)) << Title(content);
    EXPECT_EQ(content->win, contentWin);
    EXPECT_EQ(xvt_vobj_get_data(contentWin), DataOf(content)) << "the frame's events go to the page shown";
    EXPECT_EQ(top->activeFrame, content);
    EXPECT_EQ(FrameResolveTarget(nav, "content"), content);
    // The frame dialogs find the frame's FRAME item from any page of its
    // history.
    FrameNode* node = FrameTreeFindByView(top->frameTree, content);
    ASSERT_NE(node, nullptr);
    for (View* v : {content, content->back, content->forward})
      if (v) EXPECT_EQ(FrameNodeOfView(v), node);
    FrameInfoFields info;
    ASSERT_TRUE(FrameInfoRead(content, &info));
    EXPECT_STREQ(info.name, "content");
    EXPECT_STREQ(info.src, "home.html");
    auto [it, first] = firstSeen.emplace(st.content, content->doc);
    if (!first && st.act != Act::Click) {
      EXPECT_EQ(content->doc, it->second) << "the page was fetched again";
    }
    EXPECT_EQ(AbortWindowRequests(pw->view, 0, nullptr), 0) << "a fetch runs after " << st.content;
  }
}

// Closing the window (or a rebuild that drops the frame) frees every view
// of a frame's history; the sanitizer build reports a view left behind or
// freed twice. A page that only an earlier step of a frame showed goes
// from the page list with it.
TEST_F(FrameHistory, AFramesHistoryGoesWithTheWindow) {
  Start({Site("index.html")});
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
  View* nav = Frames(pw->view)[0];
  const std::pair<const char*, const char*> links[] = {{"second.html", "Second"}, {"third.html", "Third"}};
  for (const auto& [link, title] : links) {
    XvtPoint at{};
    PagePaneRefresh(pw);
    ASSERT_TRUE(LinkPoint(nav, link, &at));
    xvt_test_click(nav->win, at);
    ASSERT_TRUE(TickUntil([&] {
      PagePaneRefresh(pw);
      return Loaded(Frames(pw->view)[1], title) && !Frames(pw->view)[1]->needsFormat;
    }));
  }
  MenuCommand(pw, 1254);  // Second shows; Home before it, Third after it
  Tick(2);
  ASSERT_EQ(Title(Frames(pw->view)[1]), "Second");
  ASSERT_TRUE(PageWinClose(pw));
  Tick(3);
  for (DocInfo* d = PageListHead(); d; d = d->next)
    EXPECT_EQ(d->views, nullptr) << (d->title ? d->title : "") << " keeps a view of the closed window";
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// File > Save and Save As in a frameset window act on the active frame's
// page (the one the user edits there), not on the frameset page; with the
// frameset itself selected Save writes the frameset page.
TEST_F(FrameHistory, SaveWritesTheActiveFramesPage) {
  const std::string site = userDir + "/site";
  std::filesystem::create_directories(site);
  for (const char* f : {"index.html", "nav.html", "home.html"})
    std::filesystem::copy_file(Site(f), site + "/" + f);
  const std::string framesetBytes = FileText(site + "/index.html");
  Start({site + "/index.html"});
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
  View* content = Frames(pw->view)[1];
  xvt_test_click(content->win, XvtPoint{80, 150});
  Tick();
  ASSERT_EQ(pw->view->activeFrame, content);
  DocSetTitle(content->doc, content, "Home Edited");
  ASSERT_TRUE(content->doc->flags & kDocModified);
  MenuCommand(pw, 1073);  // Save
  ASSERT_TRUE(TickUntil([&] { return FileText(site + "/home.html").find("Home Edited") != std::string::npos; }));
  EXPECT_FALSE(content->doc->flags & kDocModified);
  EXPECT_EQ(FileText(site + "/index.html"), framesetBytes) << "the frameset page was written instead";
  // The frameset itself selected: Save is the frameset page's.
  MenuCommand(pw, 1505);  // Select Frameset
  Tick();
  ASSERT_EQ(pw->view->activeFrame, nullptr);
  EXPECT_EQ(FramesCommandView(pw), pw->view);
  EXPECT_EQ(FramesCommandView(nullptr), nullptr);
}

// A changed page a frame's history still holds (a link was followed in the
// frame after the edit) is asked about when the window closes: Cancel
// keeps the window, Don't Save lets it go.
TEST_F(FrameHistory, ClosingAsksAboutAChangedPageEarlierInAFrame) {
  Start({Site("index.html")});
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
  DocInfo* home = Frames(pw->view)[1]->doc;
  home->flags |= kDocModified;
  View* nav = Frames(pw->view)[0];
  XvtPoint at{};
  PagePaneRefresh(pw);
  ASSERT_TRUE(LinkPoint(nav, "second.html", &at));
  xvt_test_click(nav->win, at);
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(pw->view)[1], "Second"); }));
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel
  EXPECT_FALSE(PageWinClose(pw));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("home.html has been modified, save it?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(Window(), pw);
  EXPECT_TRUE(home->flags & kDocModified);
  xvt_test_reset_boxes();
  xvt_test_push_answer(3);  // Don't Save
  EXPECT_TRUE(PageWinClose(pw));
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
}

// Reload of a frameset window first offers each changed frame page for
// saving, once: Cancel stops the whole reload; Don't Save reads the page
// again as it is stored; Save writes it first, so it comes back changed.
TEST_F(FrameHistory, ReloadOffersChangedFramePagesForSaving) {
  struct Case {
    int answer;              // 1 Save, 2 Cancel, 3 Don't Save
    const char* homeTitle;   // the content frame's page afterwards
    bool navReloaded;
    bool homeFileEdited;
  } cases[] = {
      {2, "Home Edited", false, false},
      {3, "Home", true, false},
      {1, "Home Edited", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    const std::string site = userDir + "/site" + std::to_string(c.answer);
    std::filesystem::create_directories(site);
    for (const char* f : {"index.html", "nav.html", "home.html"})
      std::filesystem::copy_file(Site(f), site + "/" + f);
    Start({site + "/index.html"});
    PageWindow* pw = Window();
    ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
    View* content = Frames(pw->view)[1];
    DocSetTitle(content->doc, content, "Home Edited");
    std::ofstream(site + "/nav.html", std::ios::trunc)
        << "<HTML><HEAD><TITLE>Nav Again</TITLE></HEAD><BODY><P>changed</P></BODY></HTML>\n";
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    MenuCommand(pw, 1258);  // Reload
    Tick(5);
    ASSERT_TRUE(TickUntil([&] {
      PagePaneRefresh(pw);
      auto f = Frames(pw->view);
      return f.size() == 2 && Loaded(f[0], c.navReloaded ? "Nav Again" : "Navigation") && Loaded(f[1], c.homeTitle);
    }, 400));
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u) << "asked once, and once only";
    EXPECT_NE(xvt_test_boxes_seen()[0].find("home.html has been modified, save it?"), std::string::npos)
        << xvt_test_boxes_seen()[0];
    EXPECT_EQ(FileText(site + "/home.html").find("Home Edited") != std::string::npos, c.homeFileEdited);
    EXPECT_EQ((Frames(pw->view)[1]->doc->flags & kDocModified) != 0, c.answer == 2);
    Frames(pw->view)[1]->doc->flags &= ~kDocModified;
    ASSERT_TRUE(PageWinClose(pw));
    Tick(2);
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// Asking a frame about its fetches (to abort them when Backward leaves its
// page, or when it goes) is about that frame and the frames inside it,
// never about its sibling frames; asking the window's own view covers all.
TEST_F(FrameHistory, AFramesFetchesAreItsOwn) {
  Start({Site("index.html")});
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] { return SiteShown(pw) && Loaded(Frames(pw->view)[1], "Home"); }));
  View* nav = Frames(pw->view)[0];
  View* content = Frames(pw->view)[1];
  // A fetch for the navigation frame, still queued.
  OpenURL(Site("third.html").c_str(), nav, 0, kFetchBrowse, nullptr);
  ASSERT_EQ(AbortWindowRequests(nav, 0, nullptr), 1);
  EXPECT_EQ(AbortWindowRequests(content, 0, nullptr), 0) << "the content frame claims its sibling's fetch";
  EXPECT_EQ(AbortWindowRequests(pw->view, 0, nullptr), 1);
  AbortWindowRequests(content, 1, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(pw->view)[0], "Third"); }))
      << "aborting the content frame's fetches stopped the navigation frame's";
}

// A frame whose page is a frameset: a link that puts another page there
// hides that frameset's frames, Backward shows the same frames again (their
// views and pages kept), Forward hides them once more.
TEST_F(FrameHistory, AFramesetInAFrameStepsAsOnePage) {
  Start({Site("outer.html")});
  PageWindow* pw = Window();
  auto inner = [&]() -> View* {
    auto f = Frames(pw->view);
    return f.size() == 2 ? f[1] : nullptr;
  };
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    View* main = inner();
    if (!main || !Loaded(main, "Frame Site")) return false;
    PagePaneRefresh(pw);
    auto f = Frames(main);
    return f.size() == 2 && Loaded(f[0], "Navigation") && Loaded(f[1], "Home");
  }));
  View* main = inner();
  const std::vector<View*> innerFrames = Frames(main);
  View* banner = Frames(pw->view)[0];
  XvtPoint at{};
  PagePaneRefresh(pw);
  ASSERT_TRUE(LinkPoint(banner, "plain.html", &at));
  xvt_test_click(banner->win, at);
  ASSERT_TRUE(TickUntil([&] { return Loaded(inner(), "Plain Page"); }));
  Tick(2);
  struct Step {
    long command;       // 0: as the link left it
    const char* shown;  // the main frame's page
    bool framesShown;   // the frames of the index page
  } steps[] = {{0, "Plain Page", false}, {1254, "Frame Site", true}, {1255, "Plain Page", false},
               {1254, "Frame Site", true}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.shown + std::string(st.command == 1254 ? " after Backward" : " after Forward"));
    if (st.command) MenuCommand(pw, st.command);
    Tick(2);
    PagePaneRefresh(pw);
    ASSERT_TRUE(Loaded(inner(), st.shown));
    EXPECT_TRUE(inner() == main || inner()->back == main);
    for (View* f : innerFrames) EXPECT_EQ(xvt_vobj_is_visible(f->win), st.framesShown);
    if (st.framesShown) {
      EXPECT_EQ(inner(), main);
      EXPECT_EQ(Frames(main), innerFrames) << "the inner frames were made again";
    }
    EXPECT_EQ(Title(pw->view), "Outer Frames");
  }
}

}  // namespace
