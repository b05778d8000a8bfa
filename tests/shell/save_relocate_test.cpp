// Link relocation without a save, and the question before a page the parser
// mended is saved: the tag walk's order and its stop, a page's relative
// links made full for another folder (fragments kept, a bare "#name" left,
// applet code bases), links with a folder part made full before
// publishing, each taken back by one undo, the attribute appender, and
// Save asking "Bad HTML" once.
#include <fstream>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "shell/alert.h"
#include "shell/save_links.h"
#include "save_support.h"
#include "shell_harness.h"

namespace {

constexpr long kCmdSave = 1073;

class RelocateRun : public ShellRun {
 protected:
  DocInfo* OpenPage(const std::string& body, const char* head = "") {
    const std::string folder = userDir + "/site/pages";
    std::system(("mkdir -p '" + folder + "'").c_str());
    page = folder + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>Rel</TITLE>" << head << "</HEAD>" << body
                                          << "</HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("Rel"); }));
    return Window() ? Window()->view->doc : nullptr;
  }
  std::string page;
};

// What the walk reports, one line per call.
struct Seen {
  std::vector<std::string> lines;
  size_t stopAfter = 0;  // 0: never stop
};
int Record(DocInfo*, Para* para, int code, int attrLength, const char* attrs, void* data) {
  auto* s = static_cast<Seen*>(data);
  const char* name = html_tag_name(code);
  s->lines.push_back(std::string(para ? "" : "-") + (name ? name : std::to_string(code)) + "[" +
                     std::string(attrs, attrLength) + "]");
  return s->stopAfter && s->lines.size() >= s->stopAfter ? 0 : 1;
}

TEST_F(RelocateRun, TheTagWalkGoesInDocumentOrderAndStopsWhenAsked) {
  DocInfo* doc = OpenPage("<BODY BGCOLOR=\"#FFFFFF\"><H1 ALIGN=center>t</H1><P>a <A HREF=\"x.html\">x</A> "
                          "<IMG SRC=\"i.gif\"></P><UL><LI>l <B>b</B></LI></UL></BODY>");
  ASSERT_NE(doc, nullptr);
  Seen all;
  EXPECT_EQ(PageWalkTags(doc, Record, &all), 1);
  // Each paragraph's own tag, then its items; BODY last, from no paragraph.
  std::vector<std::string> want;
  for (const std::string& l : all.lines)
    if (l.find("H1") != std::string::npos || l.find("HREF") != std::string::npos ||
        l.find("SRC") != std::string::npos || l.rfind("-", 0) == 0)
      want.push_back(l);
  ASSERT_EQ(want.size(), 4u) << testing::PrintToString(all.lines);
  EXPECT_EQ(want[0], "H1[ ALIGN=center]");
  EXPECT_EQ(want[1], "A[ HREF=\"x.html\"]");
  EXPECT_EQ(want[2], "IMG[ SRC=\"i.gif\"]");
  EXPECT_EQ(want[3], "-BODY[ BGCOLOR=\"#FFFFFF\"]");
  EXPECT_EQ(all.lines.back(), want[3]);
  // A callback's 0 ends the walk there.
  Seen two;
  two.stopAfter = 2;
  EXPECT_EQ(PageWalkTags(doc, Record, &two), 0);
  EXPECT_EQ(two.lines.size(), 2u);
}

// Relocated for a page in another folder with links and applets full:
// relative links resolve against the old place with their fragments, a
// bare fragment and full URLs stay, and an applet without a code base gets
// the old folder. One undo takes every rewrite back.
TEST_F(RelocateRun, RelativeLinksBecomeFullForAnotherFolderAndOneUndoTakesThemBack) {
  DocInfo* doc = OpenPage(
      "<BODY><P><A HREF=\"other.html#sec\">o</A> <A HREF=\"#top\">t</A> <A HREF=\"http://example.com/x\">e</A> "
      "<A HREF=\"../up/u.html\">u</A> <A HREF=\"mailto:a@b\">m</A></P>"
      "<P><APPLET CODE=\"Clock.class\" WIDTH=8 HEIGHT=8></APPLET>"
      "<APPLET CODE=\"Tick.class\" CODEBASE=\"classes/\" WIDTH=8 HEIGHT=8></APPLET></P></BODY>");
  ASSERT_NE(doc, nullptr);
  const std::string before = PageHtml(doc);
  const std::string old = userDir + "/site/pages/";
  const std::string target = userDir + "/elsewhere/page.html";
  ASSERT_TRUE(PageRelocateLinks(doc, target.c_str(), nullptr, kSaveImagesNone, true, true));
  const std::string after = PageHtml(doc);
  const char* want[] = {
      "<A HREF=\"#top\">",
      "<A HREF=\"http://example.com/x\">",
      "<A HREF=\"mailto:a@b\">",
  };
  for (const char* w : want) EXPECT_NE(after.find(w), std::string::npos) << w << "\n" << after;
  EXPECT_NE(after.find("<A HREF=\"" + old + "other.html#sec\">"), std::string::npos) << after;
  EXPECT_NE(after.find("<A HREF=\"" + userDir + "/site/up/u.html\">"), std::string::npos) << after;
  EXPECT_NE(after.find("CODEBASE=\"" + old + "\""), std::string::npos) << after;
  EXPECT_NE(after.find("CODEBASE=\"" + old + "classes/\""), std::string::npos) << after;
  EXPECT_NE(after.find("CODE=Clock.class "), std::string::npos) << after;  // the code name stays
  UndoSaveAsTop(doc);
  EXPECT_EQ(PageHtml(doc), before);
  // The same folder relocates nothing.
  EXPECT_FALSE(PageRelocateLinks(doc, (old + "copy.html").c_str(), nullptr, kSaveImagesNone, true, true));
  EXPECT_EQ(PageHtml(doc), before);
}

// Before publishing: only links with a folder part become full, each
// against the page's own address (fragments kept); with the restriction
// only those beginning with "." or "/". A prefix not followed by "#" stays
// as written.
TEST_F(RelocateRun, LinksWithAFolderPartBecomeFullBeforePublishing) {
  DocInfo* doc = OpenPage(
      "<BODY><P><A HREF=\"sub/a.html#x\">a</A> <A HREF=\"./b.html#y\">b</A> <A HREF=\"c.html#z\">c</A> "
      "<A HREF=\"#w\">w</A> <IMG SRC=\"img/p.gif\"> <A HREF=\"http://h/d/e.html\">e</A></P></BODY>");
  ASSERT_NE(doc, nullptr);
  const std::string before = PageHtml(doc);
  const std::string old = userDir + "/site/pages/";
  struct Case {
    bool onlyDotSlash;
    std::vector<std::string> present;
  } cases[] = {
      {false, {"<A HREF=\"" + old + "sub/a.html#x\">", "<A HREF=\"" + old + "b.html#y\">", "<A HREF=\"c.html#z\">",
               "<A HREF=\"#w\">", "<IMG SRC=\"" + old + "img/p.gif\">", "<A HREF=\"http://h/d/e.html\">"}},
      {true, {"<A HREF=\"sub/a.html#x\">", "<A HREF=\"" + old + "b.html#y\">", "<A HREF=\"c.html#z\">",
              "<A HREF=\"#w\">", "<IMG SRC=\"img/p.gif\">"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onlyDotSlash);
    ASSERT_TRUE(PageAbsolutizeDirLinks("http://server/site/", doc, c.onlyDotSlash));
    const std::string after = PageHtml(doc);
    for (const std::string& p : c.present) EXPECT_NE(after.find(p), std::string::npos) << p << "\n" << after;
    UndoSaveAsTop(doc);
    EXPECT_EQ(PageHtml(doc), before);
  }
}

TEST(AttrAppend, WritesAPresentAttributeAndNothingElse) {
  const struct {
    const char* attrs;
    const char* name;
    const char* out;
  } cases[] = {
      {"WIDTH=10 HREF=\"a b.html\"", "HREF", " HREF=\"a b.html\""},
      {"WIDTH=10 HREF=\"a b.html\"", "href", " href=\"a b.html\""},
      {"NOWRAP WIDTH=10", "NOWRAP", " NOWRAP"},
      {"WIDTH=10", "HEIGHT", ""},
      {"", "WIDTH", ""},
      {"ALT='say \"hi\"'", "ALT", " ALT='say \"hi\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    char buf[256] = "start";
    char* end = AttrAppend(buf + 5, c.attrs, static_cast<int>(std::strlen(c.attrs)), TAG_TD, c.name);
    EXPECT_EQ(std::string(buf + 5, end), c.out);
    EXPECT_EQ(end - buf, 5 + static_cast<long>(std::strlen(c.out)));
  }
}

// Save of a page the parser mended asks first: "No" and "View Problems"
// keep the file as it was and ask again next time; "Yes" saves and the
// question is not asked again.
TEST_F(RelocateRun, SavingAMendedPageAsksFirstOnce) {
  // A second BODY inside the body is dropped by the parser.
  DocInfo* doc = OpenPage("<BODY><P>text</P><BODY></BODY>");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->flags & kDocHadProblems);
  const std::string original = ReadFileBytes(page);
  const std::string question =
      std::string("Bad HTML: ") + AppName() + " has modified this page for HTML conformance. Do you still want to save it?";
  for (int answer : {2, 3}) {
    SCOPED_TRACE(answer);
    xvt_test_reset_boxes();
    xvt_test_push_answer(answer);
    MenuCommand(Window(), kCmdSave);
    TickUntil([] { return !crud_busy(); }, 200);
    EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{question});
    EXPECT_EQ(ReadFileBytes(page), original);
  }
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  MenuCommand(Window(), kCmdSave);
  TickUntil([] { return !crud_busy(); }, 200);
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{question});
  EXPECT_NE(ReadFileBytes(page), original);
  EXPECT_EQ(ReadFileBytes(page).find("<BODY></BODY>"), std::string::npos);
  xvt_test_reset_boxes();
  MenuCommand(Window(), kCmdSave);
  TickUntil([] { return !crud_busy(); }, 200);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// A relink writes the page where it was asked without the questions of a
// Save As (the file there is the one being replaced), links relocated.
TEST_F(RelocateRun, ARelinkSaveReplacesTheFileWithoutAsking) {
  DocInfo* doc = OpenPage("<BODY><P><A HREF=\"other.html#s\">o</A></P></BODY>");
  ASSERT_NE(doc, nullptr);
  const std::string folder = userDir + "/moved";
  std::system(("mkdir -p '" + folder + "'").c_str());
  const std::string target = folder + "/page.html";
  std::ofstream(target, std::ios::binary) << "old bytes";
  xvt_test_reset_boxes();
  ASSERT_NE(PageSaveWithLinks(doc, target.c_str(), kSaveImagesNone, true, false, true, doc->views, true), nullptr);
  TickUntil([] { return !crud_busy(); }, 200);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << testing::PrintToString(xvt_test_boxes_seen());
  const std::string saved = ReadFileBytes(target);
  EXPECT_NE(saved.find("<A HREF=\"" + userDir + "/site/pages/other.html#s\">"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<BASE"), std::string::npos) << saved;
}

}  // namespace
