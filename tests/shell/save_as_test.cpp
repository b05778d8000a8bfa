// Save As through the program's events: every format row written to a
// folder, the HTML options relocating links and copying images beside the
// new page (locally and from the web server), the Save As filter rows, and
// the refusals that leave the page as it was.
#include <chrono>
#include <fstream>
#include <sstream>

#include "base/mem.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/prefs.h"
#include "shell/save_cmds.h"
#include "shell/save_links.h"
#include "location_script.h"
#include "save_support.h"
#include "shell_harness.h"

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void Command(PageWindow* pw, long tag) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
}

constexpr long kCmdSaveAs = 1074;

// A square picture of one colour (the colour tells the copies apart),
// big enough that a background of it tiles the window in few steps. Its
// LZW data sends a clear code before every pixel, so codes stay 3 bits.
std::string Gif(unsigned char colour) {
  constexpr int kSide = 48;
  std::string g = "GIF89a";
  const unsigned char screen[] = {kSide, 0, kSide, 0, 0x80, 0, 0, colour, 0, 0, 0xFF, 0xFF, 0xFF,
                                  ',', 0, 0, 0, 0, kSide, 0, kSide, 0, 0, 2};
  g.append(reinterpret_cast<const char*>(screen), sizeof screen);
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code) {
    bits |= code << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<char>(bits & 0xFF));
  };
  for (int i = 0; i < kSide * kSide; ++i) {
    put(4);  // clear
    put(0);  // the pixel
  }
  put(5);  // end
  if (count) data.push_back(static_cast<char>(bits & 0xFF));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    g.push_back(static_cast<char>(n));
    g.append(data, i, n);
  }
  g += std::string(1, '\0') + ";";
  return g;
}

// A page with a link (with a fragment), an image in a sub-folder, a
// background and a link inside the page.
const char* kLinked =
    "<HTML><HEAD><TITLE>Linked</TITLE><LINK REL=\"next\" HREF=\"next.html\"></HEAD><BODY BACKGROUND=\"img/bg.gif\">"
    "<P><A HREF=\"other.html#top\">other</A> <IMG SRC=\"img/pic.gif\" ALT=pic> <A HREF=\"#here\">here</A></P>"
    "<P><A HREF=\"maps/nav.wdm\">map</A><IMG SRC=\"img/pic.gif\" ALT=again><APPLET CODE=\"Clock.class\" WIDTH=8 HEIGHT=8></APPLET></P>"
    "</BODY></HTML>\n";

class SaveAsRun : public ShellRun {
 protected:
  void TearDown() override {
    LocationAnswersDone();
    ShellRun::TearDown();
  }
  void SetUp() override {
    ShellRun::SetUp();
    site = userDir + "/site";
    out = userDir + "/out";
    std::system(("mkdir -p '" + site + "/img' '" + out + "'").c_str());
    Write(site + "/img/pic.gif", Gif(0x11));
    Write(site + "/img/bg.gif", Gif(0x22));
    std::system(("mkdir -p '" + site + "/maps'").c_str());
    Write(site + "/maps/nav.wdm", "map data");
  }
  // Opens the pages (one window each) and waits for all to show.
  bool Open(const std::vector<std::string>& pages, const char* title) {
    Start(pages);
    for (size_t i = 0; i < pages.size(); ++i)
      if (!TickUntil([&] { return Shows(title, i); })) return false;
    xvt_test_reset_boxes();
    return true;
  }
  // The linked page opened alone; its window, or null.
  PageWindow* OpenLinked() {
    page = site + "/page.html";
    Write(page, kLinked);
    return Open({page}, "Linked") ? Window() : nullptr;
  }
  // Save As with a scripted chooser answer; ticks until the saves end.
  void SaveAs(PageWindow* pw, const std::string& answer) {
    PushLocationAnswer(answer.c_str());
    Command(pw, kCmdSaveAs);
    TickUntil([] { return !crud_busy(); }, 200);
  }
  std::string site, out, page;
};

TEST_F(SaveAsRun, EveryFormatRowWritesItsOwnBytes) {
  const std::string page = site + "/plain.html";
  Write(page, "<HTML><HEAD><TITLE>Rows</TITLE></HEAD><BODY><P>one  <B>two</B><BR>three</P><HR><P>four</P>"
              "</BODY></HTML>\n");
  ASSERT_TRUE(Open({page}, "Rows"));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  struct Case {
    const char* answer;  // the chooser's row (or none: by the name) and the file name
    const char* expected;
  } cases[] = {
      // One line per paragraph, blanks collapsed, BR a line end, HR a rule.
      {"1\t/a.txt", "one two\r\nthree\r\n\r\n\t-------------------------------------------------\r\n\r\nfour\r\n"},
      // Java source is the same text under its own type.
      {"3\t/A.java", "one two\r\nthree\r\n\r\n\t-------------------------------------------------\r\n\r\nfour\r\n"},
      {"/B.java", "one two\r\nthree\r\n\r\n\t-------------------------------------------------\r\n\r\nfour\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string a = c.answer;
    const size_t tab = a.find('\t');
    const std::string row = tab == std::string::npos ? "" : a.substr(0, tab + 1);
    const std::string target = out + a.substr(tab == std::string::npos ? 0 : tab + 1);
    SaveAs(pw, row + target);
    EXPECT_EQ(ReadFileBytes(target), c.expected);
    EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
  }
  // HTML in another folder: the page moves there and is saved.
  const std::string html = out + "/page.html";
  SaveAs(pw, "0\t" + html + "\timages=0");
  EXPECT_EQ(ReadFileBytes(html),
            "<HTML>\n<HEAD>\n  <TITLE>Rows</TITLE>\n</HEAD>\n<BODY>\n<P>\none <B>two</B><BR>\nthree\n<P>\n  <HR>\n"
            "<P>\nfour\n</BODY></HTML>\n")
      << ReadFileBytes(html);
  EXPECT_EQ(std::string(doc->url), html);
  EXPECT_FALSE(doc->flags & kDocModified);
}

// A map file copied beside a page saved in another folder: each shape's
// relative link (a parent's page, a sub-folder's with its fragment, a bare
// name) is made full against the map's old place, a full one is kept, and
// the map at the old place is untouched.
TEST_F(SaveAsRun, ACopiedMapFileKeepsItsShapesLeadingWhereTheyLed) {
  const std::string map =
      "rect ../page.html 1,2 3,4\n"
      "circle sub/a.html#f 50,50 55,50\n"
      "rect http://e.invalid/x 0,0 1,1\n"
      "default home.html\n";
  Write(site + "/maps/real.wdm", map);
  page = site + "/mapped.html";
  Write(page, "<HTML><HEAD><TITLE>Mapped</TITLE></HEAD><BODY><P><A HREF=\"maps/real.wdm\">map</A></P></BODY></HTML>\n");
  ASSERT_TRUE(Open({page}, "Mapped"));
  const std::string folder = out + "/moved";
  std::system(("mkdir -p '" + folder + "'").c_str());
  SaveAs(Window(), "0\t" + folder + "/mapped.html\timages=1");
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
  EXPECT_NE(ReadFileBytes(folder + "/mapped.html").find("<A HREF=\"real.wdm\">"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(folder + "/real.wdm"), "rect " + site + "/page.html 1,2 3,4\n"
                                                 "circle " + site + "/maps/sub/a.html#f 50,50 55,50\n"
                                                 "rect http://e.invalid/x 0,0 1,1\n"
                                                 "default " + site + "/maps/home.html\n");
  EXPECT_EQ(ReadFileBytes(site + "/maps/real.wdm"), map);
}

TEST_F(SaveAsRun, OptionsDecideWhatIsRelocatedAndCopied) {
  struct Case {
    const char* name;
    const char* options;
    bool sameFolder;
    std::vector<std::string> present;  // in the saved page ("@" stands for the site folder)
    bool copied;                       // the images lie beside the saved page
  } cases[] = {
      {"none", "images=0", false,
       {"<BODY BACKGROUND=\"img/bg.gif\">", "<A HREF=\"other.html#top\">", "<IMG SRC=\"img/pic.gif\" ALT=pic>",
        "<A HREF=\"#here\">"},
       false},
      // A picture used twice is copied once; both name the copy.
      {"relative", "images=1", false,
       {"<BODY BACKGROUND=bg.gif>", "<A HREF=\"other.html#top\">", "<IMG ALT=pic SRC=\"pic.gif\">",
        "<IMG ALT=again SRC=\"pic.gif\">", "<A HREF=\"#here\">", "<A HREF=\"nav.wdm\">"},
       true},
      // An applet without a code base gets the old folder as its code base.
      {"full", "images=0 full applets", false,
       {"<BODY BACKGROUND=\"@/img/bg.gif\">", "<A HREF=\"@/other.html#top\">",
        "<IMG ALT=pic SRC=\"@/img/pic.gif\">", "<A HREF=\"#here\">", "CODEBASE=\"@/\"", "HREF=\"@/next.html\">",
        "<A HREF=\"nav.wdm\">"},
       false},
      // In its own folder nothing is relocated, whatever the options say.
      {"same", "images=2 full", true,
       {"<BODY BACKGROUND=\"img/bg.gif\">", "<A HREF=\"other.html#top\">", "<IMG SRC=\"img/pic.gif\" ALT=pic>"},
       false},
  };
  std::vector<std::string> pages;
  for (const Case& c : cases) {
    pages.push_back(site + "/" + c.name + ".html");
    Write(pages.back(), kLinked);
  }
  ASSERT_TRUE(Open(pages, "Linked"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string folder = c.sameFolder ? site : out + "/" + c.name;
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string target = folder + "/saved-" + c.name + ".html";
    DocInfo* doc = Window(i)->view->doc;
    SaveAs(Window(i), "0\t" + target + "\t" + c.options);
    const std::string saved = ReadFileBytes(target);
    for (std::string p : c.present) {
      if (p.find('@') != std::string::npos) p.replace(p.find('@'), 1, site);
      EXPECT_NE(saved.find(p), std::string::npos) << p << "\n" << saved;
    }
    EXPECT_EQ(ReadFileBytes(folder + "/pic.gif"), c.copied ? Gif(0x11) : "");
    EXPECT_EQ(ReadFileBytes(folder + "/bg.gif"), c.copied ? Gif(0x22) : "");
    // An image map goes with the page whenever its links are relocated.
    const bool relocated = std::string(c.name) == "relative" || std::string(c.name) == "full";
    EXPECT_EQ(ReadFileBytes(folder + "/nav.wdm"), relocated ? "map data" : "");
    EXPECT_EQ(std::string(doc->url), target);
    EXPECT_FALSE(doc->flags & kDocModified);
    EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
    // The page in memory is the page on the disk.
    EXPECT_EQ(PageHtml(doc), saved);
  }
}

TEST_F(SaveAsRun, FramePagesAreCopiedBesideTheFrameset) {
  std::system(("mkdir -p '" + site + "/parts'").c_str());
  Write(site + "/parts/left.html", "<HTML><HEAD><TITLE>Left</TITLE></HEAD><BODY><P>left</P></BODY></HTML>\n");
  Write(site + "/parts/right.html", "<HTML><HEAD><TITLE>Right</TITLE></HEAD><BODY><P>right</P></BODY></HTML>\n");
  const std::string page = site + "/frames.html";
  Write(page, "<HTML><HEAD><TITLE>Frames</TITLE></HEAD><FRAMESET COLS=\"50%,50%\"><FRAME SRC=\"parts/left.html\">"
              "<FRAME SRC=\"parts/right.html\" NAME=\"r\"></FRAMESET></HTML>\n");
  Start({page});
  ASSERT_TRUE(TickUntil([&] {
    for (DocInfo* d = PageListHead(); d; d = d->next)
      if (d->url && page == d->url && d->framesetText && !(d->flags & kDocLoading)) return true;
    return false;
  }));
  TickUntil([] { return !crud_busy(); }, 200);
  DocInfo* doc = nullptr;
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d->url && page == d->url) doc = d;
  ASSERT_NE(doc, nullptr);
  xvt_test_reset_boxes();
  const std::string target = out + "/frames.html";
  ASSERT_NE(PageSaveWithLinks(doc, target.c_str(), kSaveImagesRelative, false, false, false, doc->views), nullptr);
  TickUntil([] { return !crud_busy(); }, 200);
  const std::string saved = ReadFileBytes(target);
  EXPECT_NE(saved.find("<FRAME SRC=\"left.html\">"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<FRAME NAME=r SRC=\"right.html\">"), std::string::npos) << saved;
  EXPECT_EQ(ReadFileBytes(out + "/left.html"), ReadFileBytes(site + "/parts/left.html"));
  EXPECT_EQ(ReadFileBytes(out + "/right.html"), ReadFileBytes(site + "/parts/right.html"));
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
}

TEST_F(SaveAsRun, ALinkNamingAFolderIsNeverCopied) {
  const std::string page = site + "/up.html";
  Write(page, "<HTML><HEAD><TITLE>Up</TITLE></HEAD><BODY><P><IMG SRC=\"img/..\"><IMG SRC=\".\"></P></BODY></HTML>\n");
  ASSERT_TRUE(Open({page}, "Up"));
  DocInfo* doc = Window()->view->doc;
  const std::string target = out + "/deep/up.html";
  std::system(("mkdir -p '" + out + "/deep'").c_str());
  ASSERT_NE(PageSaveWithLinks(doc, target.c_str(), kSaveImagesRelative, false, false, false, doc->views), nullptr);
  const std::string saved = ReadFileBytes(target);
  EXPECT_NE(saved.find("<IMG SRC=\"img/..\"><IMG SRC=\".\">"), std::string::npos) << saved;
  EXPECT_EQ(ReadFileBytes(out + "/deep/site"), "");
  EXPECT_EQ(ReadFileBytes(out + "/deep/img"), "");
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
}

TEST_F(SaveAsRun, AFailedSaveTakesTheRelocationBack) {
  PageWindow* pw = OpenLinked();
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  const std::string before = PageHtml(doc);
  // The page's name is a folder there: the images are copied, the page
  // cannot be written.
  const std::string target = out + "/taken.html";
  std::system(("mkdir -p '" + target + "'").c_str());
  xvt_test_push_answer(1);  // "Save" over what is there
  xvt_test_push_answer(1);  // the failure
  SaveAs(pw, "0\t" + target + "\timages=1");
  TickUntil([] { return xvt_test_boxes_seen().size() >= 2; }, 200);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("already exists, save anyway?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_NE(xvt_test_boxes_seen()[1].find("Save of " + target + " failed"), std::string::npos)
      << xvt_test_boxes_seen()[1];
  EXPECT_EQ(ReadFileBytes(out + "/pic.gif"), Gif(0x11));  // copied before the page failed
  EXPECT_EQ(PageHtml(doc), before);
  EXPECT_EQ(std::string(doc->url), page);
  EXPECT_EQ(ReadFileBytes(page), kLinked);
}

TEST_F(SaveAsRun, RefusalsLeaveThePageAsItWas) {
  PageWindow* pw = OpenLinked();
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  const std::string before = PageHtml(doc);
  const std::string existing = out + "/existing.html";
  Write(existing, "old");
  struct Case {
    const char* name;
    std::string answer;
    int button;  // the answer to the one question asked
    const char* box;
  } cases[] = {
      // HTML over an existing file: "Don't Save".
      {"html exists", "0\t" + existing + "\timages=1", 2, "already exists, save anyway?"},
      // Text over an existing file: "Cancel".
      {"text exists", "1\t" + existing, 2, "already exists, save anyway?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.button);
    PushLocationAnswer(c.answer.c_str());
    PushLocationAnswer(nullptr);  // the chooser opens again: cancelled
    Command(pw, kCmdSaveAs);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_NE(xvt_test_boxes_seen()[0].find(c.box), std::string::npos) << xvt_test_boxes_seen()[0];
    EXPECT_EQ(ReadFileBytes(existing), "old");
    EXPECT_EQ(ReadFileBytes(out + "/pic.gif"), "");
    EXPECT_EQ(PageHtml(doc), before);
    EXPECT_EQ(std::string(doc->url), page);
  }
  // A page whose save is running may not be saved elsewhere.
  xvt_test_reset_boxes();
  doc->flags |= kDocLoading;
  xvt_test_push_answer(1);
  Command(pw, kCmdSaveAs);
  doc->flags &= ~kDocLoading;
  EXPECT_EQ(xvt_test_boxes_seen(),
            std::vector<std::string>{"Warning: This page is temporarily locked,\nyou may not do a saveas"});
  EXPECT_EQ(PageHtml(doc), before);
  // A page that is a mail message is not saved at all: no chooser opens.
  xvt_test_reset_boxes();
  char* url = doc->url;
  doc->url = mystrdup("mailto:someone@example.com");
  xvt_test_push_answer(1);
  Command(pw, kCmdSaveAs);
  myfree(doc->url);
  doc->url = url;
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{"Warning: You may not save this page"});
  // "Rename" asks for another name in the same folder and saves there.
  xvt_test_reset_boxes();
  xvt_test_push_answer(3);
  xvt_test_push_answer(1);  // the new name's OK
  xvt_test_push_prompt_text("renamed.html");
  SaveAs(pw, "0\t" + existing + "\timages=0");
  EXPECT_EQ(ReadFileBytes(existing), "old");
  EXPECT_NE(ReadFileBytes(out + "/renamed.html").find("<A HREF=\"other.html#top\">"), std::string::npos);
  EXPECT_EQ(std::string(doc->url), out + "/renamed.html");
}

// A plain-text page starts in its text format; a name typed without a
// choice in the Options dialog still decides: a page name writes HTML.
TEST_F(SaveAsRun, WithoutAnOptionsChoiceThePlainTextPagesNameDecides) {
  ASSERT_NE(OpenLinked(), nullptr);
  PageWindow* pw = Window();
  pw->view->doc->flags2 |= kDoc2PlainText;
  struct Case {
    const char* name;
    bool html;
  };
  const Case cases[] = {{"/as.html", true}, {"/as.txt", false}, {"/as", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw->view->doc->flags2 |= kDoc2PlainText;
    const std::string target = out + c.name;
    SaveAs(pw, target);
    const std::string bytes = ReadFileBytes(target);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("<HTML>") != std::string::npos, c.html) << bytes.substr(0, 80);
  }
}

TEST_F(SaveAsRun, FilterRowsComeFromThePreferencesAndSaveNothing) {
  ASSERT_NE(OpenLinked(), nullptr);
  PrefsGet().tables[kTableSaveFilters] = {{"Word Processor", "wp-filter %s"}};
  PrefsApply();
  ASSERT_EQ(SaveAsFiltersGet().size(), 1u);
  EXPECT_EQ(SaveAsFiltersGet()[0].name, "Word Processor");
  PageWindow* pw = Window();
  const std::string target = out + "/filtered.wp";
  xvt_test_push_answer(1);
  SaveAs(pw, "5\t" + target);
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{"Error: Internal Error: Filtered SaveAs NotYetImplemented"});
  EXPECT_EQ(ReadFileBytes(target), "");
  EXPECT_EQ(std::string(pw->view->doc->url), page);
  // A row past the table is no row at all: the chooser fails.
  xvt_test_reset_boxes();
  SaveAs(pw, "6\t" + target);
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
  // A table set here goes back into the preference file.
  SaveAsFiltersSet({{"Word Processor", "wp-filter %s"}, {"Other", "other"}});
  PrefsWriteFile();
  const std::string file = ReadFileBytes(PrefsPath());
  EXPECT_NE(file.find("\r\n2\r\nWord Processor\twp-filter %s\r\nOther\tother\r\n\r\n"), std::string::npos) << file;
}

TEST_F(SaveAsRun, TheProposedNameFollowsTheLocationField) {
  PageWindow* pw = OpenLinked();
  ASSERT_NE(pw, nullptr);
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  struct Case {
    std::string field;
    std::string proposed;
  } cases[] = {
      {page, ""},  // the page's own name: the chooser starts empty
      {site + "/notes.txt", site + "/notes.html"},
      {site + "/notes", site + "/notes.html"},
      {site + "/sub/", site + "/sub/sub.htm"},  // a folder gets a page name
      {site + "/Applet.java", site + "/Applet.java"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    xvt_vobj_set_title(loc, c.field.c_str());
    EXPECT_EQ(SaveAsProposedName(pw->view->doc, pw->view), c.proposed);
  }
  // A plain-text page keeps its extension.
  pw->view->doc->flags2 |= kDoc2PlainText;
  xvt_vobj_set_title(loc, (site + "/notes.txt").c_str());
  EXPECT_EQ(SaveAsProposedName(pw->view->doc, pw->view), site + "/notes.txt");
  pw->view->doc->flags2 &= ~kDoc2PlainText;
}

class SaveAsFromServer : public WithPublishingServer<SaveAsRun> {
 protected:
  void SetUp() override {
    SaveAsRun::SetUp();
    StartServer("img");
    if (HasFatalFailure()) return;
    Write(peer->dir() + "/root/a.html", kLinked);
    Write(peer->dir() + "/root/b.html", kLinked);
    Write(peer->dir() + "/root/img/pic.gif", Gif(0x33));
    Write(peer->dir() + "/root/img/bg.gif", Gif(0x44));
    std::system(("mkdir -p '" + peer->dir() + "/root/maps'").c_str());
    Write(peer->dir() + "/root/maps/nav.wdm", "served map");
  }
};

TEST_F(SaveAsFromServer, AServedPageSavedLocallyKeepsItsLinksWorking) {
  Start({peer->base() + "/a.html", peer->base() + "/b.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Linked", 0) && Shows("Linked", 1); }));
  xvt_test_reset_boxes();
  struct Case {
    const char* name;
    const char* options;
    std::vector<std::string> present;  // "@" stands for the server's root
    bool copied;
  } cases[] = {
      // A BASE points back to the server; the links stay as written.
      {"base", "images=0 base", {"<BASE HREF=\"@/a.html\">", "<A HREF=\"other.html#top\">"}, false},
      // The images are fetched from the server and put beside the page;
      // the other links name the server.
      {"copied", "images=1 full",
       {"<A HREF=\"@/other.html#top\">", "<IMG ALT=pic SRC=\"pic.gif\">", "<BODY BACKGROUND=bg.gif>",
        "<A HREF=\"nav.wdm\">"},
       true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    PageWindow* pw = Window(i);
    const std::string folder = out + "/" + c.name;
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string target = folder + "/saved.html";
    SaveAs(pw, "0\t" + target + "\t" + c.options);
    ASSERT_TRUE(TickUntil([&] { return !ReadFileBytes(target).empty(); }));
    const std::string saved = ReadFileBytes(target);
    for (std::string p : c.present) {
      if (p.find('@') != std::string::npos) p.replace(p.find('@'), 1, peer->base());
      EXPECT_NE(saved.find(p), std::string::npos) << p << "\n" << saved;
    }
    EXPECT_EQ(ReadFileBytes(folder + "/pic.gif"), c.copied ? Gif(0x33) : "");
    EXPECT_EQ(ReadFileBytes(folder + "/bg.gif"), c.copied ? Gif(0x44) : "");
    EXPECT_EQ(ReadFileBytes(folder + "/nav.wdm"), c.copied ? "served map" : "");
    EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{});
  }
}

}  // namespace
