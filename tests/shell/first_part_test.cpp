// A long local page opened afresh shows its first screen from the page's
// first part, and the whole page follows on an idle pass after that screen
// is painted: the screen is the one the whole page shows, the page comes out
// as the one-pass parse makes it, it refuses edits until it is whole, and a
// Stop or a close meanwhile leaves no page half read.
#include <fstream>
#include <string>

#include "../../bench/common/page_gen.h"
#include "crud/store.h"
#include "shell/pane.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"

namespace {

constexpr const char* kLocked = "Warning: This page is temporarily locked, you may not change it now.";

// Paragraphs, from `from` bytes to at least `to`.
std::string Paragraphs(size_t from, size_t to) {
  std::string out;
  for (size_t i = 0; from + out.size() < to; ++i)
    out += "<P>paragraph " + std::to_string(i) + " of some words, <B>bold</B> and <A HREF=\"#top\">a link</A></P>\n";
  return out;
}

// A long page whose `middle` begins a little before the place the first
// part would end at without it (48 KB in), so that it straddles that place.
std::string Long(const std::string& middle) {
  std::string page = "<HTML><HEAD><TITLE>Long page</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">\n<H1>Top</H1>\n";
  page += Paragraphs(page.size(), 47000);
  page += middle;
  page += Paragraphs(page.size(), 320000);
  return page + "<H2>The end</H2></BODY></HTML>\n";
}

std::string Rows(const char* cell, int n) {
  std::string out;
  for (int r = 0; r < n; ++r) out += "<TR><TD>" + std::string(cell) + " " + std::to_string(r) + "<TD ALIGN=RIGHT>x";
  return out;
}

struct LongPage {
  const char* name;
  std::string html;
  bool cut;  // shown from a first part
};
void PrintTo(const LongPage& p, std::ostream* os) { *os << p.name; }

std::string Generated() {
  std::string html = BenchGeneratePage(600000, 32);
  const size_t at = html.find("<TITLE>") + 7;
  return html.replace(at, html.find("</TITLE>") - at, "Long page");
}

std::vector<LongPage> Pages() {
  return {
      {"Generated", Generated(), true},
      {"TableAcrossTheCut", Long("<TABLE BORDER=1 WIDTH=\"100%\">" + Rows("row of a long table", 200) + "</TABLE>"),
       true},
      {"NestedTablesAcrossTheCut",
       Long("<TABLE BORDER=1><TR><TD><TABLE>" + Rows("inner", 80) + "</TABLE><TD>outer</TABLE>"), true},
      {"FormAcrossTheCut",
       Long("<FORM ACTION=\"x.cgi\"><P>Name <INPUT NAME=n>" + Paragraphs(0, 4000) +
            "<SELECT NAME=s><OPTION>a<OPTION>b</SELECT><TEXTAREA NAME=t><P>typed</TEXTAREA>" + Paragraphs(0, 4000) +
            "<INPUT TYPE=SUBMIT></FORM>"),
       true},
      {"PreAcrossTheCut", Long("<PRE>\n" + std::string(6000, 'x') + "\n<B>still</B> pre\n</PRE>"), true},
      {"Frameset",
       "<HTML><HEAD><TITLE>Long page</TITLE></HEAD><FRAMESET COLS=\"50%,50%\"><FRAME SRC=\"a.html\">"
       "<FRAME SRC=\"b.html\"><NOFRAMES>" +
           Paragraphs(0, 300000) + "</NOFRAMES></FRAMESET></HTML>\n",
       false},
  };
}

class FirstPart : public ShellRun {
 protected:
  std::string Write(const std::string& html) {
    const std::string path = userDir + "/long.html";
    std::ofstream(path, std::ios::binary) << html;
    return path;
  }
  static std::string Html(DocInfo* doc) {
    std::string out;
    PageWriteHtml(doc, 0, 0, 0,
                  [](void* d, int c) {
                    static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                    return 0;
                  },
                  &out);
    return out;
  }
  // The page as today's one-pass load of its bytes makes it.
  std::string OnePass(const std::string& html) {
    DocWriter* w = crud_new_doc(200, "text/html");
    crud_write(w, html.data(), static_cast<int32_t>(html.size()));
    CrudDocInfo info{};
    DocStream* s = crud_open(crud_finish(w), &info);
    DocInfo* doc =
        PageLoadFromStream(s, &info, (userDir + "/one-pass.html").c_str(), nullptr, kFetchBrowse, nullptr, false,
                           nullptr, false);
    crud_close(s);
    const std::string out = Html(doc);
    PageCloseNoAsk(doc);
    return out;
  }
  DocInfo* Doc() {
    PageWindow* pw = Window();
    return pw && pw->view ? pw->view->doc : nullptr;
  }
  bool RestPending() {
    DocInfo* d = Doc();
    return d && d->root && (d->flags2 & kDoc2RestPending);
  }
  bool Whole() {
    DocInfo* d = Doc();
    return d && d->root && !(d->flags2 & kDoc2RestPending) && !(d->flags & kDocLoading) && !PageRestPending();
  }
  // Opens the page and ticks until its first part shows (the rest to come).
  bool OpenFirstPart(const std::string& html) {
    Start({Write(html)});
    return TickUntil([&] { return RestPending(); }, 400);
  }
};

class FirstPartPages : public FirstPart, public ::testing::WithParamInterface<LongPage> {};

TEST_P(FirstPartPages, TheFirstScreenIsTheWholePagesAndThePageComesWhole) {
  const LongPage& page = GetParam();
  Start({Write(page.html)});
  ASSERT_TRUE(TickUntil([&] { return RestPending() || Whole(); }, 400));
  ASSERT_EQ(RestPending(), page.cut);
  if (page.cut) {
    PageWindow* pw = Window();
    // Locked as a page still arriving.
    EXPECT_TRUE(Doc()->flags & kDocLoading);
    PagePaneRefresh(pw);
    XvtTestImage first;
    ASSERT_TRUE(xvt_test_window_image(pw->view->screenWindow, &first));
    EXPECT_TRUE(Doc()->flags2 & kDoc2FirstScreenShown);
    ASSERT_TRUE(TickUntil([&] { return Whole(); }, 400));
    PagePaneRefresh(pw);
    XvtTestImage whole;
    ASSERT_TRUE(xvt_test_window_image(pw->view->screenWindow, &whole));
    ASSERT_EQ(first.width, whole.width);
    ASSERT_EQ(first.height, whole.height);
    int differ = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i)
      if ((first.pixels[i] & 0xFFFFFFu) != (whole.pixels[i] & 0xFFFFFFu)) ++differ;
    EXPECT_EQ(differ, 0) << "pixels of the first screen that changed when the whole page came";
  }
  ASSERT_TRUE(TickUntil([&] { return Whole(); }, 400));
  EXPECT_EQ(Html(Doc()), OnePass(page.html));
  EXPECT_FALSE(Doc()->flags & kDocModified);
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstPartPages, ::testing::ValuesIn(Pages()),
                         [](const ::testing::TestParamInfo<LongPage>& info) { return std::string(info.param.name); });

TEST_F(FirstPart, EditsAreRefusedUntilThePageIsWhole) {
  const std::string html = Long("");
  ASSERT_TRUE(OpenFirstPart(html));
  PageWindow* pw = Window();
  PagePaneRefresh(pw);
  const std::string before = Html(Doc());
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // OK
  TypeAtStart(pw, "z");
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{kLocked});
  EXPECT_EQ(Html(Doc()), before);
  ASSERT_TRUE(TickUntil([&] { return Whole(); }, 400));
  EXPECT_EQ(Html(Doc()), OnePass(html));
  // Whole, it takes the edit.
  xvt_test_reset_boxes();
  TypeAtStart(pw, "z");
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_TRUE(Doc()->flags & kDocModified);
}

TEST_F(FirstPart, StopMakesThePageWholeAtOnce) {
  const std::string html = Long("<TABLE>" + Rows("cell", 50) + "</TABLE>");
  ASSERT_TRUE(OpenFirstPart(html));
  MenuCommand(Window(), 1256);  // Stop
  EXPECT_TRUE(Whole());
  EXPECT_EQ(Html(Doc()), OnePass(html));
  Tick(5);
  EXPECT_TRUE(Whole());
  EXPECT_EQ(PageWindows().size(), 1u);
}

TEST_F(FirstPart, AWindowClosedMeanwhileIsNotOpenedAgain) {
  const std::string html = Long("");
  ASSERT_TRUE(OpenFirstPart(html));
  DocInfo* doc = Doc();
  ASSERT_TRUE(PageWinClose(Window()));
  ASSERT_TRUE(TickUntil([] { return !PageRestPending(); }, 400));
  Tick(5);
  EXPECT_TRUE(PageWindows().empty());
  // The page went with its window, or stays whole; never half read.
  for (DocInfo* d = PageListHead(); d; d = d->next) {
    if (d != doc) continue;
    EXPECT_FALSE(d->flags2 & kDoc2RestPending);
    EXPECT_FALSE(d->flags & kDocLoading);
    EXPECT_EQ(Html(d), OnePass(html));
  }
}

TEST_F(FirstPart, AnotherPageShownMeanwhileStaysShown) {
  const std::string html = Long("");
  ASSERT_TRUE(OpenFirstPart(html));
  PageWindow* pw = Window();
  const std::string other = userDir + "/other.html";
  std::ofstream(other, std::ios::binary) << "<HTML><HEAD><TITLE>Other</TITLE></HEAD><BODY><P>other</BODY></HTML>";
  ViewFollowLink(pw->view, other.c_str());
  ASSERT_TRUE(TickUntil([&] { return Shows("Other"); }, 400));
  ASSERT_TRUE(TickUntil([] { return !PageRestPending(); }, 400));
  Tick(5);
  EXPECT_TRUE(Shows("Other"));
  EXPECT_EQ(PageWindows().size(), 1u);
}

}  // namespace
