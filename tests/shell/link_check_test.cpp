// Tools > Check Links against real servers (the lighttpd peer and a
// loopback server that never answers): the walk stops at a missing page and
// at a server that does not answer, goes on through a good page and a
// redirect, never probes a mailto: link, ends with the text that fits what
// it found, and a bad link removed through Change is taken back by one
// Undo.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../net/peers.h"
#include "crud/task.h"
#include "html/lhtml.h"
#include "miniweb/links.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "platform/net/sock.h"
#include "platform/sys/xvt_clock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell/link_check.h"
#include "shell/miniweb_window.h"
#include "shell_harness.h"
#include "view/vpara.h"

namespace {

uint32_t RealTicks() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

constexpr long kCheckLinks = 1231;
constexpr long kUndo = 32026;

class LinkCheckRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    std::string error;
    const TickSource old = net_set_tick_source(RealTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    std::ofstream(peer->dir() + "/www/good.html", std::ios::binary)
        << "<HTML><HEAD><TITLE>Good</TITLE></HEAD><BODY>good</BODY></HTML>";
    std::ofstream(peer->dir() + "/www/index.html", std::ios::binary)
        << "<HTML><HEAD><TITLE>Index</TITLE></HEAD><BODY>index</BODY></HTML>";
    // The probes wait in a nested loop on the real clock: the time-out of
    // a server that never answers passes by itself.
    xvt_clock_set_manual(false);
  }
  void TearDown() override {
    sock_set_timeout(60000);
    ShellRun::TearDown();
    peer.reset();
  }
  PageWindow* OpenPage(const std::string& body) {
    const std::string page = userDir + "/links.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>Links</TITLE></HEAD><BODY>" << body
                                          << "</BODY></HTML>";
    Start({page});
    sock_set_timeout(1500);  // after the preferences are read
    EXPECT_TRUE(TickUntil([&] { return Shows("Links"); }));
    return Window();
  }
  static std::string Text(XvtWindow dlg, short id) {
    char buf[512] = {};
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
  }
  static bool Enabled(XvtWindow dlg, short id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
  // Ticks until the walk pauses at a bad link or ends.
  bool WaitPaused(XvtWindow dlg) {
    return TickUntil([&] {
      const std::string s = Text(dlg, 14);
      return Enabled(dlg, 4) || s.rfind("No ", 0) == 0;
    });
  }
  // The page's anchors with HREF, in order.
  static std::vector<std::string> Hrefs(View* v) {
    std::vector<std::string> out;
    for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp)) {
      if (!vp->para || !vp->para->text) continue;
      for (int off = 0; off < vp->para->length;) {
        const char* p = vp->para->text + off;
        if (static_cast<unsigned char>(*p) != kTagByte) {
          ++off;
          continue;
        }
        char href[512] = {};
        if (html_item_code(p) == TAG_A && html_item_attr(p, href, sizeof href, "HREF") > 0) out.push_back(href);
        off += html_item_len(p);
      }
    }
    return out;
  }
  std::unique_ptr<TestPeer> peer;
};

// Good page, missing page, mailto:, redirect chain, silent server: the walk
// stops at the missing page and at the server that never answers, with the
// texts that say which, and ends with "No more links found.".
TEST_F(LinkCheckRun, StopsAtEachUnreachableLinkAndEndsSayingSo) {
  SilentServer silent;
  const std::string good = peer->base() + "/good.html";
  const std::string missing = peer->base() + "/gone.html";
  const std::string redirect = peer->base() + "/chain1";
  PageWindow* pw = OpenPage("<P><A HREF=\"" + good + "\">good</A> <A HREF=\"" + missing +
                            "#part\" TARGET=\"_top\">missing</A> <A HREF=\"MAILTO:nobody@127.0.0.1\">mail</A></P>"
                            "<P><A HREF=\"" + redirect + "\">moved</A> <A HREF=\"" + silent.Url() +
                            "\">silent</A></P>");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, kCheckLinks);
  XvtWindow dlg = LinkCheckDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  // While the dialog is open the page is held against edits.
  EXPECT_TRUE(pw->view->doc->flags & kDocLoading);

  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 14), "Could not find " + missing + "#part");
  EXPECT_EQ(Text(dlg, 6), missing);  // the part before the last "#"
  EXPECT_EQ(Text(dlg, 10), "part");
  EXPECT_EQ(Text(dlg, 9), "_top");
  EXPECT_TRUE(Enabled(dlg, 1));
  EXPECT_FALSE(Enabled(dlg, 3));
  EXPECT_EQ(LinkCheckBadCount(dlg), 1);
  // The bad anchor is selected.
  EXPECT_FALSE(SelectionIsCaret(pw->view->selection));

  // Next: the mailto: link passes untested, the redirect is followed to a
  // page that is there, and the silent server times out.
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 14), "Timeout/Bad Server on " + silent.Url());
  EXPECT_EQ(Text(dlg, 6), silent.Url());
  EXPECT_EQ(LinkCheckBadCount(dlg), 2);

  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 14), "No more links found.");
  EXPECT_FALSE(Enabled(dlg, 1));
  EXPECT_FALSE(Enabled(dlg, 4));
  EXPECT_EQ(LinkCheckBadCount(dlg), 2);

  // Done: the page may be edited again.
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  EXPECT_EQ(LinkCheckDialogOf(pw), NULL_WIN);
  EXPECT_FALSE(pw->view->doc->flags & kDocLoading);
}

// A mailto: address is reachable without a probe: nothing is searched for.
TEST_F(LinkCheckRun, AMailtoLinkIsNeverProbed) {
  PageWindow* pw = OpenPage("<P>no links</P>");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, kCheckLinks);
  XvtWindow dlg = LinkCheckDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  const std::string before = Text(dlg, 14);
  for (const char* url : {"mailto:nobody@127.0.0.1", "MailTo:someone"}) {
    EXPECT_EQ(LinkCheckTest(dlg, url, pw->view->doc->url, nullptr), 1) << url;
    EXPECT_EQ(Text(dlg, 14), before) << url;  // no "Searching for ..."
  }
  // A missing page is probed and reported.
  EXPECT_EQ(LinkCheckTest(dlg, (peer->base() + "/nothere.html").c_str(), pw->view->doc->url, nullptr), 0);
  EXPECT_EQ(Text(dlg, 14).rfind("Could not find ", 0), 0u) << Text(dlg, 14);
}

// The end texts: no anchors at all, only good ones.
TEST_F(LinkCheckRun, TheEndTextFitsWhatWasFound) {
  struct Case {
    std::string body;
    const char* end;
  } cases[] = {
      {"<P>plain text, <A NAME=\"x\">a named anchor</A></P>", "No links found."},
      {"<P><A HREF=\"" + peer->base() + "/good.html\">good</A> <A HREF=\"mailto:a@b\">m</A></P>",
       "No bad links found."},
  };
  for (const Case& c : cases) {
    PageWindow* pw = OpenPage(c.body);
    ASSERT_NE(pw, nullptr);
    MenuCommand(pw, kCheckLinks);
    XvtWindow dlg = LinkCheckDialogOf(pw);
    ASSERT_NE(dlg, NULL_WIN);
    ASSERT_TRUE(WaitPaused(dlg)) << c.end;
    EXPECT_EQ(Text(dlg, 14), c.end);
    EXPECT_EQ(LinkCheckBadCount(dlg), 0);
    WinRegistryDestroyAll();
    xvt_test_step();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// Change with the link and anchor fields empty asks "Remove Link?": Cancel
// keeps the link, OK removes it, and one Undo brings it back.
TEST_F(LinkCheckRun, RemovingABadLinkIsUndoneInOneStep) {
  const std::string missing = peer->base() + "/gone.html";
  PageWindow* pw = OpenPage("<P>see <A HREF=\"" + missing + "#a\">this page</A> now</P>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::vector<std::string> original = Hrefs(v);
  ASSERT_EQ(original.size(), 1u);
  MenuCommand(pw, kCheckLinks);
  XvtWindow dlg = LinkCheckDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  ASSERT_EQ(LinkCheckBadCount(dlg), 1);
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 6), "");
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 10), "");
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Remove Link?"), std::string::npos) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(Hrefs(v), original);
  // OK: the anchor goes; its text stays.
  xvt_test_push_answer(1);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_TRUE(Hrefs(v).empty());
  EXPECT_EQ(Text(dlg, 14), "No more links found.");
  EXPECT_TRUE(v->doc->flags & kDocModified);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  ASSERT_EQ(LinkCheckDialogOf(pw), NULL_WIN);
  MenuCommand(pw, kUndo);
  EXPECT_EQ(Hrefs(v), original);
}

// Change with a new address relinks the anchor and tests it again.
TEST_F(LinkCheckRun, AChangedLinkIsTestedAgain) {
  const std::string missing = peer->base() + "/gone.html";
  PageWindow* pw = OpenPage("<P><A HREF=\"" + missing + "\">this page</A></P>");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, kCheckLinks);
  XvtWindow dlg = LinkCheckDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  const std::string fixed = peer->base() + "/good.html";
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 6), fixed.c_str());
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 10), "top");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Hrefs(pw->view), std::vector<std::string>{fixed + "#top"});
  EXPECT_EQ(Text(dlg, 14), "No more links found.");
  EXPECT_EQ(LinkCheckBadCount(dlg), 1);
}

// A MiniWeb's parts: the pages in its folder are never probed; ghosts and
// external references are, and each unreachable one stops the walk.
TEST_F(LinkCheckRun, AMiniWebsGhostsAndExternalPartsAreTested) {
  SilentServer silent;
  OpenPage("<P>a page</P>");
  MiniWebDoc* mw = DocNew(peer->base().c_str());
  ASSERT_NE(mw, nullptr);
  // Present but missing on the server: were it probed, it would be bad.
  ASSERT_NE(DocAddPart(mw, "here.html", "text/html", nullptr), nullptr);
  ASSERT_NE(DocAddGhost(mw, "good.html"), nullptr);
  ASSERT_NE(DocAddGhost(mw, "gone.html"), nullptr);
  DocPart* external = DocAddGhost(mw, silent.Url().c_str());
  ASSERT_NE(external, nullptr);
  external->flags |= kPartExternal;
  LinkCheckMiniWebCommand(mw);
  XvtWindow dlg = LinkCheckDialogOfMiniWeb(mw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 6), peer->base() + "/gone.html");
  EXPECT_EQ(Text(dlg, 14), "Could not find " + peer->base() + "/gone.html");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 6), silent.Url());
  EXPECT_EQ(Text(dlg, 14), "Timeout/Bad Server on " + silent.Url());
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 4));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 14), "No more links found.");
  EXPECT_EQ(LinkCheckBadCount(dlg), 2);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  EXPECT_EQ(LinkCheckDialogOfMiniWeb(mw), NULL_WIN);
  DocDiscard(mw);
}

// Browse: "File to link to..." puts the chosen file into the link field as
// the page refers to it; in a MiniWeb, as a page at its root does.
TEST_F(LinkCheckRun, BrowsePutsTheChosenFileInTheLinkField) {
  const std::string missing = peer->base() + "/gone.html";
  PageWindow* pw = OpenPage("<P><A HREF=\"" + missing + "\">gone</A></P>");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, kCheckLinks);
  XvtWindow dlg = LinkCheckDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  ASSERT_TRUE(Enabled(dlg, 7));
  std::ofstream(userDir + "/near.html", std::ios::binary) << "near";
  xvt_test_push_chooser((userDir + "/near.html").c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 7));
  xvt_test_step();
  ASSERT_EQ(xvt_test_choosers_seen().size(), 1u);
  EXPECT_NE(xvt_test_choosers_seen()[0].find("File to link to..."), std::string::npos) << xvt_test_choosers_seen()[0];
  EXPECT_EQ(Text(dlg, 6), "near.html");
  EXPECT_TRUE(Enabled(dlg, 1));
  // Cancel leaves the field as it was.
  xvt_test_push_chooser(nullptr);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 7));
  xvt_test_step();
  EXPECT_EQ(Text(dlg, 6), "near.html");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();

  const std::string site = userDir + "/site";
  ASSERT_EQ(std::system(("mkdir -p '" + site + "/pics'").c_str()), 0);
  MiniWebDoc* mw = DocNew(site.c_str());
  ASSERT_NE(DocAddGhost(mw, "gone.html"), nullptr);
  LinkCheckMiniWebCommand(mw);
  dlg = LinkCheckDialogOfMiniWeb(mw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 6), site + "/gone.html");
  xvt_test_push_chooser((site + "/pics/found.html").c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 7));
  xvt_test_step();
  EXPECT_EQ(Text(dlg, 6), "pics/found.html");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  DocDiscard(mw);
}

// Change in a MiniWeb renames the bad part: the pages that refer to it are
// relinked, the part takes the new name and is tested again under it. A
// name another part has is refused and nothing changes.
TEST_F(LinkCheckRun, ChangeInAMiniWebRenamesTheBadPartAndRelinksItsPages) {
  OpenPage("<P>a page</P>");
  const std::string site = userDir + "/site";
  ASSERT_EQ(std::system(("mkdir -p '" + site + "'").c_str()), 0);
  const std::string index =
      "<HTML><HEAD><TITLE>Home</TITLE></HEAD><BODY><P><A HREF=\"gone.html#top\">gone</A> "
      "<A HREF=\"lost.html\">lost</A></P></BODY></HTML>\n";
  std::ofstream(site + "/index.html", std::ios::binary) << index;
  std::ofstream(site + "/found.html", std::ios::binary) << "<HTML><BODY>found</BODY></HTML>\n";
  std::ofstream(site + "/document.wdd", std::ios::binary)
      << "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=Check site\nstyle=\ntemplate=\nPages:\n"
         "\"index.html\" Up=\"\" Style=\"\" Title=\"Home\" Type=\"text/html\" 1\n"
         "Ghosts:\n\"gone.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 0\n"
         "\"lost.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 0\n"
         "Refs:\n\"index.html\"\n\t0 \"gone.html\"\n\t0 \"lost.html\"\n\nExtensions:\n";
  int result = 0;
  MiniWebDoc* mw = DocReadManifest(DocNew(site.c_str()), (site + "/document.wdd").c_str(), &result);
  ASSERT_EQ(result, kManifestRead);
  DocPart* ghost = DocFindPart(mw, "gone.html");
  DocPart* lost = DocFindPart(mw, "lost.html");
  DocPart* home = DocFindPart(mw, "index.html");
  ASSERT_TRUE(ghost && lost && home);
  // Tools > Check Links of the MiniWeb's window.
  XvtWindow win = MiniWebWinOpen(mw);
  ASSERT_NE(win, NULL_WIN);
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1346;
  xvt_win_dispatch_event(win, &ev);
  xvt_test_step();
  XvtWindow dlg = LinkCheckDialogOfMiniWeb(mw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(Text(dlg, 14), "Could not find " + site + "/gone.html");
  EXPECT_EQ(MiniWebWinOf(win)->view.selected, ghost);  // the bad part is selected in the window
  ASSERT_TRUE(Enabled(dlg, 1));

  // A new name: the page that linked to it follows, fragment kept; the
  // part is found under it and the walk goes on to the next bad one.
  xvt_test_reset_boxes();
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 6), (site + "/found.html").c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_EQ(DocFindPart(mw, "found.html"), ghost);
  EXPECT_EQ(DocFindPart(mw, "gone.html"), nullptr);
  EXPECT_NE(FileBytes(site + "/index.html").find("HREF=\"found.html#top\""), std::string::npos)
      << FileBytes(site + "/index.html");
  EXPECT_EQ(Text(dlg, 14), "Could not find " + site + "/lost.html");

  // The name of a part that exists: the bad part goes into it, and the page
  // that linked to the bad name links to that part.
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 6), "index.html");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(DocFindPart(mw, "lost.html"), nullptr);
  EXPECT_EQ(DocFindPart(mw, "index.html"), home);
  EXPECT_TRUE(PartLinkFind(home->outLinks, home));
  EXPECT_NE(FileBytes(site + "/index.html").find("<A HREF=\"index.html\">lost</A>"), std::string::npos)
      << FileBytes(site + "/index.html");
  EXPECT_EQ(Text(dlg, 14), "No more links found.");
  EXPECT_EQ(LinkCheckBadCount(dlg), 2);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  WinRegistryDestroyAll();
  xvt_test_step();
  DocDestroyAll();
}

// Change onto the name of another ghost: the bad part takes its place, the
// page that linked to both keeps one link to it, and the other ghost goes.
TEST_F(LinkCheckRun, ChangeOntoAnotherGhostsNameMergesTheTwo) {
  OpenPage("<P>a page</P>");
  const std::string site = userDir + "/site";
  ASSERT_EQ(std::system(("mkdir -p '" + site + "'").c_str()), 0);
  std::ofstream(site + "/index.html", std::ios::binary)
      << "<HTML><BODY><P><A HREF=\"gone.html\">gone</A> <A HREF=\"lost.html\">lost</A></P></BODY></HTML>\n";
  std::ofstream(site + "/document.wdd", std::ios::binary)
      << "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=Check site\nstyle=\ntemplate=\nPages:\n"
         "\"index.html\" Up=\"\" Style=\"\" Title=\"Home\" Type=\"text/html\" 1\n"
         "Ghosts:\nRefs:\n\"index.html\"\n\t0 \"lost.html\"\n\t0 \"gone.html\"\n\nExtensions:\n";
  int result = 0;
  MiniWebDoc* mw = DocReadManifest(DocNew(site.c_str()), (site + "/document.wdd").c_str(), &result);
  ASSERT_EQ(result, kManifestRead);
  DocPart* index = DocFindPart(mw, "index.html");
  ASSERT_TRUE(index && DocFindPart(mw, "gone.html") && DocFindPart(mw, "lost.html"));
  LinkCheckMiniWebCommand(mw);
  XvtWindow dlg = LinkCheckDialogOfMiniWeb(mw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(WaitPaused(dlg));
  // Whichever ghost the walk stops at first takes the other's name.
  const bool goneFirst = Text(dlg, 6) == site + "/gone.html";
  ASSERT_TRUE(goneFirst || Text(dlg, 6) == site + "/lost.html") << Text(dlg, 6);
  const char* from = goneFirst ? "gone.html" : "lost.html";
  const char* to = goneFirst ? "lost.html" : "gone.html";
  DocPart* bad = DocFindPart(mw, from);
  xvt_test_reset_boxes();
  xvt_vobj_set_title(xvt_win_get_ctl(dlg, 6), to);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  ASSERT_TRUE(WaitPaused(dlg));
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(DocPartCount(mw), 2u);
  EXPECT_EQ(DocFindPart(mw, to), bad);
  EXPECT_EQ(DocFindPart(mw, from), nullptr);
  ASSERT_NE(bad->inLinks, nullptr);
  EXPECT_EQ(bad->inLinks->part, index);
  EXPECT_EQ(bad->inLinks->next, nullptr);
  ASSERT_NE(index->outLinks, nullptr);
  EXPECT_EQ(index->outLinks->next, nullptr);
  EXPECT_EQ(FileBytes(site + "/index.html"), "<HTML><BODY><P><A HREF=\"" + std::string(to) + "\">gone</A> <A HREF=\"" +
                                                  to + "\">lost</A></P></BODY></HTML>\n");
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  xvt_test_step();
  WinRegistryDestroyAll();
  xvt_test_step();
  DocDestroyAll();
}

// A button pressed while a probe waits on a server that never answers:
// Stop ends the probe as a bad link ("Aborted on ..."); Done closes the
// dialog only once the probe has returned, and the walk goes no further.
XvtWindow g_pressIn = NULL_WIN;
short g_press = 0;
int g_pumps = 0;
void (*g_pump)() = nullptr;
void PressDuringProbe() {
  if (g_press && ++g_pumps == 20) {
    const short id = g_press;
    g_press = 0;
    xvt_test_ctl_click(xvt_win_get_ctl(g_pressIn, id));
  }
  if (g_pump) g_pump();
}

TEST_F(LinkCheckRun, StopOrDoneDuringAProbe) {
  SilentServer silent;
  const std::string missing = peer->base() + "/gone.html";
  for (short button : {short(3), short(2)}) {
    SCOPED_TRACE(button);
    PageWindow* pw = OpenPage("<P><A HREF=\"" + silent.Url() + "\">s</A> <A HREF=\"" + missing + "\">m</A></P>");
    ASSERT_NE(pw, nullptr);
    sock_set_timeout(20000);  // the button comes long before the time-out
    DocInfo* doc = pw->view->doc;
    TaskHooks* hooks = TaskHooksGet();
    g_pump = hooks->process_events;
    hooks->process_events = PressDuringProbe;
    MenuCommand(pw, kCheckLinks);
    XvtWindow dlg = LinkCheckDialogOf(pw);
    ASSERT_NE(dlg, NULL_WIN);
    g_pressIn = dlg;
    g_press = button;
    g_pumps = 0;
    if (button == 3) {
      ASSERT_TRUE(WaitPaused(dlg));
      EXPECT_EQ(Text(dlg, 14), "Aborted on " + silent.Url());
      EXPECT_EQ(Text(dlg, 6), silent.Url());
      EXPECT_EQ(LinkCheckBadCount(dlg), 1);
    } else {
      ASSERT_TRUE(TickUntil([&] { return LinkCheckDialogOf(pw) == NULL_WIN; }));
      EXPECT_FALSE(xvt_vobj_is_valid(dlg));
      EXPECT_FALSE(doc->flags & kDocLoading);  // the page may be edited again
    }
    hooks->process_events = g_pump;
    WinRegistryDestroyAll();
    xvt_test_step();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// The page window's own Stop during a probe ends it as the dialog's Stop
// does ("Aborted on ..."), and the window closing during a probe takes the
// dialog with it once the probe has returned.
TEST_F(LinkCheckRun, TheWindowsStopOrCloseDuringAProbe) {
  SilentServer silent;
  for (int closing : {0, 1}) {
    SCOPED_TRACE(closing);
    PageWindow* pw = OpenPage("<P><A HREF=\"" + silent.Url() + "\">s</A></P>");
    ASSERT_NE(pw, nullptr);
    sock_set_timeout(20000);  // the Stop comes long before the time-out
    TaskHooks* hooks = TaskHooksGet();
    g_pump = hooks->process_events;
    static PageWindow* s_window;
    static int s_closing;
    static int s_pumps;
    s_window = pw;
    s_closing = closing;
    s_pumps = 0;
    hooks->process_events = [] {
      if (s_window && ++s_pumps == 20) {
        PageWindow* w = s_window;
        s_window = nullptr;
        if (s_closing) xvt_vobj_destroy(w->win);
        else MenuCommand(w, 1256);
      }
      if (g_pump) g_pump();
    };
    MenuCommand(pw, kCheckLinks);
    XvtWindow dlg = LinkCheckDialogOf(pw);
    ASSERT_NE(dlg, NULL_WIN);
    if (!closing) {
      ASSERT_TRUE(WaitPaused(dlg));
      EXPECT_EQ(Text(dlg, 14), "Aborted on " + silent.Url());
      EXPECT_EQ(LinkCheckBadCount(dlg), 1);
    } else {
      ASSERT_TRUE(TickUntil([&] { return !xvt_vobj_is_valid(dlg); }));
      EXPECT_TRUE(PageWindows().empty());
    }
    hooks->process_events = g_pump;
    WinRegistryDestroyAll();
    xvt_test_step();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

}  // namespace
