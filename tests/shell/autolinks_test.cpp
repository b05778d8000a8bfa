// AutoLinks through the running program against the publishing test
// server's link service: the request it sends (target, field and body),
// the answer cases and what the user sees of each, and the dialog's Apply
// and Undo keeping the later suggestions of a paragraph in place.
#include <cstring>
#include <fstream>
#include <functional>

#include "crud/request.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "save_support.h"
#include "shell/autolinks.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

constexpr long kAutoLinks = 1232;
constexpr long kUndoCommand = 32026;

// ---- Reading the answer ----------------------------------------------------------

struct ParseCase {
  const char* name;
  const char* text;
  int errors;
  // Per row: "id,offset,length" then its candidates as "link|open|title".
  std::vector<std::vector<std::string>> rows;
};

std::vector<std::vector<std::string>> Rows(const AutoLinkAnswer& a) {
  std::vector<std::vector<std::string>> out;
  for (const AutoLinkRow& r : a.rows) {
    std::vector<std::string> row{std::to_string(r.paraId) + "," + std::to_string(r.offset) + "," +
                                 std::to_string(r.length)};
    for (size_t i = 0; i < r.links.size(); ++i) row.push_back(r.links[i] + "|" + r.opens[i] + "|" + r.titles[i]);
    out.push_back(row);
  }
  return out;
}

TEST(AutoLinkParse, ReadsSuggestionsInGroupsOfThreeLines) {
  const ParseCase cases[] = {
      {"one line and two empty ones: the address stands for all three", "7,10,5,0.9, a.html\n\n\n", 0,
       {{"7,10,5", "a.html|a.html|a.html"}}},
      {"no lines after it at all", "7,10,5,0.9, a.html", 0, {{"7,10,5", "a.html|a.html|a.html"}}},
      {"the same paragraph and offset: one row, two candidates in order, the first length kept",
       "7,10,5,1.0, a.html\nopen-a\nPage A\n7,10,9,0.5,b.html\nopen-b\nPage B\n", 0,
       {{"7,10,5", "a.html|open-a|Page A", "b.html|open-b|Page B"}}},
      {"rows keep the order of their first line",
       "7,40,3,1, c.html\n\n\n7,10,5,1, a.html\n\n\n7,40,3,1, d.html\n\n\n", 0,
       {{"7,40,3", "c.html|c.html|c.html", "d.html|d.html|d.html"}, {"7,10,5", "a.html|a.html|a.html"}}},
      {"CR and CR LF ends, trailing blanks dropped", "7,1,2,0, x.html \r open-x\t\r\nTitle X  \r", 0,
       {{"7,1,2", "x.html| open-x|Title X"}}},
      {"a line that is not a suggestion is one error and the reading goes on",
       "seven,1,2,0, x.html\n7,1,2,0, y.html\n\n\n", 1, {{"7,1,2", "y.html|y.html|y.html"}}},
      {"no comma after the score", "7,1,2,0.5 x.html\n\n\n", 3, {}},
      {"an empty line in a suggestion's place", "\n7,1,2,0, y.html\n\n\n", 1, {{"7,1,2", "y.html|y.html|y.html"}}},
      {"a suggestion without an address", "7,1,2,0,\n", 1, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    AutoLinkAnswer a;
    AutoLinkParseText(c.text, std::strlen(c.text), &a);
    EXPECT_EQ(a.errors, c.errors);
    EXPECT_EQ(Rows(a), c.rows);
  }
}

// A runaway answer: suggestions past 5000 rows, or 500 candidates of one
// row, are counted as errors.
TEST(AutoLinkParse, SuggestionsPastTheLimitsAreErrors) {
  std::string text;
  for (int i = 0; i < 502; ++i) text += "2,0,1,0, b" + std::to_string(i) + ".html\n\n\n";
  for (int i = 0; i < 5003; ++i) text += "1," + std::to_string(i) + ",1,0, a.html\n\n\n";
  AutoLinkAnswer a;
  AutoLinkParseText(text.data(), text.size(), &a);
  ASSERT_EQ(a.rows.size(), 5000u);
  EXPECT_EQ(a.rows[0].links.size(), 500u);
  EXPECT_EQ(a.rows[0].links.back(), "b499.html");
  EXPECT_EQ(a.errors, 2 + 4);
}

TEST(AutoLinkParse, ALineIsReadToItsFirst1500Bytes) {
  const std::string text = "1,0,1,0, " + std::string(2000, 'a') + "\n\n\n";
  AutoLinkAnswer a;
  AutoLinkParseText(text.data(), text.size(), &a);
  ASSERT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.rows[0].links[0].size(), 1500u - 9);
}

// ---- Through the program ----------------------------------------------------------

std::function<void(XvtWindow)> destination;
void RunDestination(XvtWindow dlg) {
  if (destination) destination(dlg);
}

const char* kPage =
    "<HTML><HEAD><TITLE>Suggest</TITLE></HEAD><BODY><P>The alpha and beta pages and the gamma page here.</P>"
    "<P>Second paragraph.</P></BODY></HTML>\n";

class AutoLinksRun : public WithPublishingServer<ShellRun> {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    StartServer("");
    if (HasFatalFailure()) return;
    xvt_test_reset_boxes();
    xvt_dlg_set_modal_script(RunDestination);
    destination = [this](XvtWindow dlg) {
      char title[100] = {};
      xvt_vobj_get_title(dlg, title, sizeof title);
      shownTitle = title;
      char caption[200] = {};
      xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), caption, sizeof caption);
      shownCaption = caption;
      XvtWindow field = xvt_win_get_ctl(dlg, 4);
      xvt_vobj_set_title(field, "");
      xvt_test_step();
      if (typed.empty()) {
        xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
        return;
      }
      ASSERT_TRUE(xvt_test_ctl_type(field, typed.c_str()));
      xvt_test_step();
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    };
    typed = peer->base();
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    destination = nullptr;
    WithPublishingServer<ShellRun>::TearDown();
  }
  PageWindow* OpenPage() {
    page = userDir + "/suggest.html";
    std::ofstream(page, std::ios::binary) << kPage;
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("Suggest"); }));
    return Window();
  }
  void Answer(const std::string& text, const char* type = nullptr) {
    std::ofstream(peer->dir() + "/wendlinks.answer", std::ios::binary) << text;
    if (type) std::ofstream(peer->dir() + "/wendlinks.type", std::ios::binary) << type;
  }
  // The first paragraph: its id and where a word of it starts.
  static Para* First(PageWindow* pw) { return VparaFirstLeaf(pw->view->vparaRoot)->para; }
  static int32_t OffsetOf(Para* p, const char* word) {
    const std::string text(p->text, static_cast<size_t>(p->length));
    return static_cast<int32_t>(text.find(word));
  }
  std::string Suggest(Para* p, const char* word, const char* link, const char* open = "", const char* title = "") {
    return std::to_string(p->id) + "," + std::to_string(OffsetOf(p, word)) + "," + std::to_string(std::strlen(word)) +
           ",0.5, " + link + "\n" + open + "\n" + title + "\n";
  }
  // Asks and ticks until the answer has been handled.
  void Ask(PageWindow* pw) {
    MenuCommand(pw, kAutoLinks);
    EXPECT_TRUE(TickUntil([&] { return !crud_busy() && !(pw->view->doc->flags & kDocLoading); }, 400) ||
                AutoLinksDialogOf(pw) != NULL_WIN);
  }
  static std::vector<std::string> ListRows(XvtWindow dlg, short id) {
    std::vector<std::string> out;
    XvtWindow list = xvt_win_get_ctl(dlg, id);
    for (int i = 0; i < xvt_list_count_all(list); ++i) {
      char buf[2000] = {};
      xvt_list_get_elt(list, i, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }
  static void Click(XvtWindow dlg, short id) {
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, id));
    xvt_test_step();
  }
  std::string page, typed, shownTitle, shownCaption;
};

// The request: the chosen server's "/Ry/WendLink" with the one field "Url"
// naming the page, the page's HTML as the body; the page is held until the
// answer. Cancel in the Destination dialog sends nothing.
TEST_F(AutoLinksRun, ThePageGoesToTheChosenServersLinkServiceWithItsAddress) {
  PageWindow* pw = OpenPage();
  ASSERT_NE(pw, nullptr);
  Answer("");
  typed.clear();
  MenuCommand(pw, kAutoLinks);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_FALSE(std::ifstream(peer->dir() + "/requests.log").good());
  EXPECT_FALSE(pw->view->doc->flags & kDocLoading);

  typed = peer->base() + "/";  // one "/" before "Ry" however it was typed
  xvt_test_push_answer(1);
  MenuCommand(pw, kAutoLinks);
  EXPECT_EQ(shownTitle, "Autolinks");
  EXPECT_EQ(shownCaption, "Pick a server to search for links");
  EXPECT_TRUE(pw->view->doc->flags & kDocLoading);
  ASSERT_TRUE(TickUntil([&] { return !(pw->view->doc->flags & kDocLoading); }));
  std::ifstream log(peer->dir() + "/requests.log");
  std::string line, last;
  while (std::getline(log, line)) last = line;
  EXPECT_NE(last.find("\"method\": \"PUT\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"target\": \"/Ry/WendLink?Url="), std::string::npos) << last;
  EXPECT_EQ(ReadFileBytes(peer->dir() + "/wendlink.url"), page);
  const std::string body = ReadFileBytes(peer->dir() + "/wendlink.html");
  EXPECT_NE(body.find("The alpha and beta pages"), std::string::npos) << body;
  // An empty list of suggestions is said so; the page is idle again and
  // was not saved by it.
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("No potential links were found."), std::string::npos);
  EXPECT_EQ(AutoLinksDialogOf(pw), NULL_WIN);
  EXPECT_EQ(ReadFileBytes(page), kPage);
}

// The window closing while the server has not answered yet: the request
// goes with it, and its end never reaches the closed page (the sanitizer
// build saw the save's clean-up write into the freed page) nor shows a box.
TEST_F(AutoLinksRun, TheWindowClosingBeforeTheAnswerLeavesNothingBehind) {
  SilentServer silent;
  PageWindow* pw = OpenPage();
  ASSERT_NE(pw, nullptr);
  typed = "http://127.0.0.1:" + std::to_string(silent.port);
  MenuCommand(pw, kAutoLinks);
  EXPECT_TRUE(pw->view->doc->flags & kDocLoading);
  for (int i = 0; i < 5; ++i) Tick();
  xvt_test_reset_boxes();
  xvt_vobj_destroy(pw->win);
  xvt_test_step();
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(PageWindows().empty());
  EXPECT_FALSE(crud_busy());
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// The answers that open no dialog, and the one that opens it after a
// warning; every one leaves the page idle unless the dialog is open.
TEST_F(AutoLinksRun, EachAnswerCaseTellsTheUserAndLeavesThePageIdle) {
  PageWindow* pw = OpenPage();
  ASSERT_NE(pw, nullptr);
  Para* p = First(pw);
  struct Case {
    const char* name;
    std::string answer;
    const char* type;
    const char* box;  // the first box shown
    bool dialog;
  } cases[] = {
      {"a paragraph the page does not have", "999999,0,3,0.5, x.html\n\n\n", nullptr, "Could not parse AutoLink data",
       false},
      {"not the link service's type", Suggest(p, "alpha", "alpha.html"), "text/html", "AutoLinking failed!", false},
      {"a line that is not a suggestion", "junk\n" + Suggest(p, "alpha", "alpha.html"), "application/x-wendlinks",
       "Errors were found in the AutoLink input.", true},
      {"a range beyond the paragraph", std::to_string(p->id) + ",1,99999,0.1, far.html\n\n\n" +
                                           Suggest(p, "beta", "beta.html"),
       "application/x-wendlinks", "Errors were found in the AutoLink input.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xvt_test_reset_boxes();
    Answer(c.answer, c.type);
    xvt_test_push_answer(1);
    Ask(pw);
    ASSERT_FALSE(xvt_test_boxes_seen().empty());
    EXPECT_NE(xvt_test_boxes_seen()[0].find(c.box), std::string::npos) << xvt_test_boxes_seen()[0];
    XvtWindow dlg = AutoLinksDialogOf(pw);
    EXPECT_EQ(dlg != NULL_WIN, c.dialog);
    EXPECT_EQ((pw->view->doc->flags & kDocLoading) != 0, c.dialog);
    if (dlg) {
      ASSERT_EQ(AutoLinksRowsOf(dlg)->size(), 1u);
      Click(dlg, 2);  // Done
      EXPECT_EQ(AutoLinksDialogOf(pw), NULL_WIN);
      EXPECT_FALSE(pw->view->doc->flags & kDocLoading);
    }
  }
  // While a dialog is open the command waits for it.
  Answer(Suggest(p, "alpha", "alpha.html"), "application/x-wendlinks");
  Ask(pw);
  XvtWindow dlg = AutoLinksDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_reset_boxes();
  MenuCommand(pw, kAutoLinks);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_STREQ(pw->statusText, "Wait for operation to finish");

  // The window goes on to another page: the suggestions no longer apply,
  // the dialog goes at its next use and the page is let go.
  DocInfo* doc = pw->view->doc;
  const std::string other = userDir + "/other.html";
  std::ofstream(other, std::ios::binary) << "<HTML><HEAD><TITLE>Other</TITLE></HEAD><BODY>x</BODY></HTML>";
  OpenURL(other.c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Other"); }));
  Click(dlg, 1);
  EXPECT_EQ(AutoLinksDialogOf(pw), NULL_WIN);
  EXPECT_EQ(PageHtml(pw->view).find("alpha.html"), std::string::npos);
  for (DocInfo* d = PageListHead(); d; d = d->next) {
    if (d == doc) {
      EXPECT_FALSE(d->flags & kDocLoading);
    }
  }
}

// Apply links the selected anchor to the selected candidate; a later
// suggestion of the same paragraph moves by the anchor's items and back on
// Undo; Undo takes the last link first; the page window closing takes the
// dialog with it.
TEST_F(AutoLinksRun, ApplyAndUndoKeepTheLaterSuggestionsInPlace) {
  PageWindow* pw = OpenPage();
  ASSERT_NE(pw, nullptr);
  Para* p = First(pw);
  const int32_t gamma = OffsetOf(p, "gamma");
  Answer(Suggest(p, "alpha", "alpha.html", "", "Alpha Page") + Suggest(p, "alpha", "other.html", "", "Other Page") +
             Suggest(p, "gamma", "gamma.html", "http://127.0.0.1:9/gamma-open.html", "Gamma Page"),
         "application/x-wendlinks");
  Ask(pw);
  XvtWindow dlg = AutoLinksDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(ListRows(dlg, 6), (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(ListRows(dlg, 7), (std::vector<std::string>{"Alpha Page", "Other Page"}));
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 4)));

  // The second candidate of "alpha".
  ASSERT_TRUE(xvt_test_ctl_click_row(xvt_win_get_ctl(dlg, 7), 1));
  xvt_test_step();
  Click(dlg, 1);
  std::string html = PageHtml(pw->view);
  EXPECT_NE(html.find("<A HREF=\"other.html\">alpha</A>"), std::string::npos) << html;
  const std::vector<AutoLinkRow>& rows = *AutoLinksRowsOf(dlg);
  const int32_t grown = rows[1].offset - gamma;
  EXPECT_GT(grown, 0);
  EXPECT_EQ(OffsetOf(First(pw), "gamma"), rows[1].offset);
  EXPECT_EQ(ListRows(dlg, 6), (std::vector<std::string>{"gamma"}));
  EXPECT_EQ(ListRows(dlg, 7), (std::vector<std::string>{"Gamma Page"}));
  EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 4)));
  // Other edits are refused while the dialog is open.
  EXPECT_TRUE(pw->view->doc->flags & kDocLoading);

  Click(dlg, 1);  // "gamma"
  html = PageHtml(pw->view);
  EXPECT_NE(html.find("<A HREF=\"gamma.html\">gamma</A>"), std::string::npos) << html;
  EXPECT_EQ(ListRows(dlg, 6), (std::vector<std::string>{""}));
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));

  // Undo: the gamma link first, then alpha's, which puts gamma's offset back.
  Click(dlg, 4);
  html = PageHtml(pw->view);
  EXPECT_EQ(html.find("gamma.html"), std::string::npos) << html;
  EXPECT_NE(html.find("other.html"), std::string::npos) << html;
  EXPECT_EQ(ListRows(dlg, 6), (std::vector<std::string>{"gamma"}));
  Click(dlg, 4);
  html = PageHtml(pw->view);
  EXPECT_EQ(html.find("other.html"), std::string::npos) << html;
  EXPECT_EQ(rows[1].offset, gamma);
  EXPECT_EQ(ListRows(dlg, 6), (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 4)));
  // Nothing left to take back: a beep, no change.
  Click(dlg, 4);
  EXPECT_EQ(PageHtml(pw->view), html);

  // Show Page opens the candidate's open address and says the link's.
  ASSERT_TRUE(xvt_test_ctl_click_row(xvt_win_get_ctl(dlg, 6), 1));
  xvt_test_step();
  Click(dlg, 3);
  EXPECT_STREQ(pw->statusText, "Loading gamma.html ...");

  // The window goes: the dialog with it.
  xvt_vobj_destroy(pw->win);
  xvt_test_step();
  EXPECT_EQ(AutoLinksDialogOf(pw), NULL_WIN);
}

}  // namespace
