// The hot list and the Global History: the hot list's ini section read
// back entry for entry (pages, labels, separators, odd values, a shorter
// list over a longer one), never holding a user name or password; Add To
// Hot List and the Hot List window through the program's start-up, and
// choosing an entry opens its page; the history newest first, long
// addresses listed alone.
#include <fstream>
#include <string>
#include <vector>

#include "document/page.h"
#include "platform/sys/xvt_ini.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell/app.h"
#include "shell/history_list.h"
#include "shell/hotlist.h"
#include "shell_harness.h"

namespace {

class HotlistRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    HotlistReset();
  }
  void TearDown() override {
    HotlistReset();
    ShellRun::TearDown();
  }
  static std::vector<std::string> Items(XvtWindow list) {
    std::vector<std::string> out;
    for (int i = 0; i < xvt_list_count_all(list); ++i) {
      char buf[1024] = {};
      xvt_list_get_elt(list, i, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }
  static std::string Key(const HotlistEntry& e) {
    return e.title + "|" + e.text + "|" + e.url + "|" + std::to_string(e.flags);
  }
  PageWindow* OpenPage(const std::string& name, const std::string& html, const char* title) {
    const std::string page = userDir + "/" + name;
    std::ofstream(page, std::ios::binary) << html;
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    return Window();
  }
};

TEST_F(HotlistRun, IniSectionReadsBackEveryEntryAndOddValues) {
  const std::string file = userDir + "/dunmarq.ini";
  std::vector<HotlistEntry> entries = {
      {"First page", "Sun Dec 27 14:05:09 2026", "http://example.org/a.html", 0},
      {"--- Work ---", "", "", kHotlistLabel},
      {"Equals = and [brackets] ; semicolon", "Mon Jan  5 09:00:00 2026", "file:///home/ann/b.html", 0},
      {std::string(34, '-'), "", "", kHotlistSeparator},
      {"Third", "", "http://example.org/c?x=1&y=2#top", 0},
  };
  ASSERT_TRUE(HotlistWrite(file.c_str(), entries));
  const std::vector<HotlistEntry> back = HotlistRead(file.c_str());
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(Key(back[i]), Key(entries[i])) << i;
  // The stored forms themselves.
  EXPECT_EQ(xvt_ini_get(file.c_str(), "default", "default1").back(), '-');
  EXPECT_EQ(xvt_ini_get(file.c_str(), "default", "default3").back(), '+');
  EXPECT_EQ(xvt_ini_get(file.c_str(), "default", "default0"), "http://example.org/a.html Sun Dec 27 14:05:09 2026");
  EXPECT_EQ(xvt_ini_get(file.c_str(), "default", "NumEntries"), "5");
  // A shorter list over it: the old keys stay, the count bounds the reading.
  entries.resize(2);
  ASSERT_TRUE(HotlistWrite(file.c_str(), entries));
  EXPECT_EQ(HotlistRead(file.c_str()).size(), 2u);

  struct Case {
    const char* value;
    const char* title;
    const char* want;  // title|text|url|flags
  } cases[] = {
      {"http://h/p", "T", "T||http://h/p|0"},                    // no space: a page, no date
      {"-Work stuff", "--- Work ---", "--- Work ---|Work stuff||2"},  // a leading mark: no URL
      {"+", "----", "----|||1"},
      {"http://h/p +", "Sep", "Sep||http://h/p|1"},
      {"http://h/p Sun Dec 27", "", "Untitled|Sun Dec 27|http://h/p|0"},  // an empty title
      {"http://h/p one\ntwo", "line\nnext", "line|one|http://h/p|0"},   // cut at a line feed
      {"http://ann:secret@h/p x", "T", "T|x|http://h/p|0"},              // credentials never kept
  };
  for (const Case& c : cases) EXPECT_EQ(Key(HotlistParse(c.value, c.title)), c.want) << c.value;
  const std::string longValue = "http://h/" + std::string(600, 'a');
  EXPECT_EQ(HotlistParse(longValue, "T").url.size(), 500u);
  EXPECT_EQ(HotlistDateText().size(), 24u);
}

TEST_F(HotlistRun, AddToHotListThenTheWindowShowsThePageAndOpensIt) {
  PageWindow* pw = OpenPage("fav.html", "<HTML><HEAD><TITLE>Favourite</TITLE></HEAD><BODY><P>x</P></BODY></HTML>",
                            "Favourite");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1263);  // Add To Hot List
  EXPECT_STREQ(pw->statusText, "Added to hotlist");
  // Written at once, in the user folder's ini file.
  const std::string ini = FileBytes(userDir + "/dunmarq.ini");
  EXPECT_NE(ini.find("fav.html"), std::string::npos);
  EXPECT_NE(ini.find("Favourite"), std::string::npos);
  MenuCommand(pw, 1262);  // Hot List
  XvtWindow win = HotlistGet().win;
  ASSERT_NE(win, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(win, 11);
  const std::vector<std::string> items = Items(list);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].substr(0, 13), "Favourite   (");
  EXPECT_EQ(xvt_list_get_sel_index(list), 0);
  EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 1)));
  // A separator and a label go in at the selection; then order and remove.
  xvt_test_ctl_click(xvt_win_get_ctl(win, 8));
  xvt_test_push_prompt_text("Work");
  xvt_test_push_answer(1);
  xvt_test_ctl_click(xvt_win_get_ctl(win, 7));
  ASSERT_EQ(Items(list).size(), 3u);
  EXPECT_EQ(Items(list)[0], "--- Work ---");
  EXPECT_EQ(Items(list)[1], std::string(34, '-'));
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 1)));  // a label is not fetched
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 4)));  // nothing above the first
  xvt_test_ctl_click(xvt_win_get_ctl(win, 5));                 // Move Down
  EXPECT_EQ(Items(list)[1], "--- Work ---");
  EXPECT_EQ(xvt_list_get_sel_index(list), 1);
  // Removing the first selects the entry now there.
  ASSERT_TRUE(xvt_test_ctl_click_row(list, 0));
  xvt_test_step();
  xvt_test_ctl_click(xvt_win_get_ctl(win, 9));
  ASSERT_EQ(Items(list).size(), 2u);
  EXPECT_EQ(Items(list)[0], "--- Work ---");
  EXPECT_EQ(xvt_list_get_sel_index(list), 0);
  // A separator put above the page and moved to the end; removing the last
  // selects the new last.
  ASSERT_TRUE(xvt_test_ctl_click_row(list, 1));
  xvt_test_step();
  xvt_test_ctl_click(xvt_win_get_ctl(win, 8));
  EXPECT_EQ(Items(list)[1], std::string(34, '-'));
  xvt_test_ctl_click(xvt_win_get_ctl(win, 5));
  EXPECT_EQ(Items(list)[2], std::string(34, '-'));
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 5)));  // nothing below the last
  xvt_test_ctl_click(xvt_win_get_ctl(win, 9));
  ASSERT_EQ(Items(list).size(), 2u);
  EXPECT_EQ(xvt_list_get_sel_index(list), 1);
  // A larger window: the list takes the room, the buttons stay beside it.
  XvtRect was{}, after{}, button{}, client{};
  xvt_vobj_get_outer_rect(list, &was);
  XvtRect frame{};
  xvt_vobj_get_client_rect(win, &client);
  xvt_vobj_get_outer_rect(win, &frame);
  frame.right = static_cast<short>(frame.left + client.right + 200);
  frame.bottom = static_cast<short>(frame.top + client.bottom + 100);
  xvt_vobj_move(win, &frame);
  xvt_test_step();
  xvt_vobj_get_outer_rect(list, &after);
  xvt_vobj_get_outer_rect(xvt_win_get_ctl(win, 3), &button);
  xvt_vobj_get_client_rect(win, &client);
  EXPECT_GT(after.right - after.left, was.right - was.left + 100);
  EXPECT_GT(after.bottom - after.top, was.bottom - was.top + 50);
  EXPECT_GE(button.left, after.right);
  EXPECT_LE(button.right, client.right);
  // Choose the page: Fetch opens it.
  ASSERT_NE(Items(list)[1].find("Favourite"), std::string::npos);
  EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 1)));
  const size_t before = PageWindows().size();
  xvt_test_ctl_click(xvt_win_get_ctl(win, 1));
  EXPECT_TRUE(TickUntil([&] { return PageWindows().size() == before + 1 && Shows("Favourite", before); }));
  // The changed list is written at quit.
  HotlistSaveAtQuit();
  const std::vector<HotlistEntry> stored = HotlistRead((userDir + "/dunmarq.ini").c_str());
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].flags, kHotlistLabel);
  EXPECT_EQ(stored[1].title, "Favourite");
}

TEST_F(HotlistRun, CredentialsNeverReachTheHotListOrTheHistory) {
  HotlistAddEntry("Private", "http://alice:secret@127.0.0.1:8080/private/p.html", false, false);
  HotlistAddEntry(nullptr, "ftp://bob:pw@files.example.org/pub/", false, false);
  ASSERT_TRUE(HotlistWrite((userDir + "/dunmarq.ini").c_str(), HotlistGet().entries));
  const std::string ini = FileBytes(userDir + "/dunmarq.ini");
  EXPECT_EQ(ini.find("secret"), std::string::npos);
  EXPECT_EQ(ini.find("bob"), std::string::npos);
  EXPECT_NE(ini.find("http://127.0.0.1:8080/private/p.html"), std::string::npos);
  EXPECT_EQ(HotlistGet().entries[1].title, "Untitled (ftp://files.example.org/pub/)");
  // An "@" in the path is no user name.
  EXPECT_EQ(UrlWithoutCredentials("http://h/a@b"), "http://h/a@b");
  EXPECT_EQ(UrlWithoutCredentials("mailto:ann@example.org"), "mailto:ann@example.org");
  DocInfo* d = PageNewBlank("http://alice:secret@h/x.html", "Secret page", false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(HistoryLineText(d), "http://h/x.html (Secret page)");
  PageCloseNoAsk(d);
}

TEST_F(HotlistRun, GlobalHistoryListsPagesNewestFirstLongAddressesAlone) {
  const std::string base = "http://example.org/";
  const std::string url400 = base + std::string(400 - base.size(), 'a');
  const std::string url401 = base + std::string(401 - base.size(), 'b');
  struct Case {
    std::string url;
    const char* title;
    std::string want;
  } cases[] = {
      {base + "plain.html", nullptr, base + "plain.html"},
      {base + "t.html", "Titled", base + "t.html (Titled)"},
      {url400, "Four hundred", url400 + " (Four hundred)"},
      {url401, "Four hundred and one", url401},
      {base + "long.html", "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234",
       base + "long.html (01234567890123456789012345678901234567890123456789012345678901234567890123456789)"},
  };
  std::vector<DocInfo*> made;
  for (const Case& c : cases) made.push_back(PageNewBlank(c.url.c_str(), c.title, false));
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(HistoryLineText(made[i]), cases[i].want) << i;
  Start({});
  GlobalHistoryDialog();
  xvt_test_step();
  XvtWindow dlg = HistoryDialog();
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(dlg, 5);
  std::vector<std::string> items = Items(list);
  // Newest first: the last page made heads the list.
  ASSERT_GE(items.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    const auto at = std::find(items.begin(), items.end(), cases[i].want);
    ASSERT_NE(at, items.end()) << i;
    if (i > 0) {
      const auto newer = std::find(items.begin(), items.end(), cases[i].want);
      const auto older = std::find(items.begin(), items.end(), cases[i - 1].want);
      EXPECT_LT(newer - items.begin(), older - items.begin()) << i;
    }
  }
  EXPECT_EQ(xvt_list_get_sel_index(list), 0);
  EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)));
  // A page made while it is open joins the list at the top.
  DocInfo* fresh = PageNewBlank("http://example.org/fresh.html", "Fresh", false);
  Tick();
  items = Items(list);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], "http://example.org/fresh.html (Fresh)");
  // Fetch opens the selected page in a window of its own.
  ASSERT_TRUE(xvt_test_ctl_click_row(list, 0));
  xvt_test_step();
  const size_t before = PageWindows().size();
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  xvt_test_step();
  EXPECT_EQ(PageWindows().size(), before + 1);
  EXPECT_EQ(PageWindows().back()->view->doc, fresh);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));  // Close
  xvt_test_step();
  EXPECT_EQ(HistoryDialog(), NULL_WIN);
}

TEST_F(HotlistRun, TheMainWindowsBrowseMenuOpensBoth) {
  Start({});
  XvtWindow task = xvt_app_get_task_win();
  auto send = [task](long tag) {
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    TaskWinEvent(task, &ev);  // as the main window's menu bar sends it
    xvt_test_step();
  };
  send(1040);  // Browse > Hot List
  EXPECT_NE(HotlistGet().win, NULL_WIN);
  send(1039);  // Browse > Global History
  EXPECT_NE(HistoryDialog(), NULL_WIN);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  // The history comes back where it was closed.
  XvtWindow dlg = HistoryDialog();
  XvtRect r{};
  xvt_vobj_get_outer_rect(dlg, &r);
  const XvtRect moved{static_cast<short>(r.top + 37), static_cast<short>(r.left + 53),
                      static_cast<short>(r.bottom + 37), static_cast<short>(r.right + 53)};
  xvt_vobj_move(dlg, &moved);
  xvt_test_step();
  XvtRect at{};
  xvt_vobj_get_outer_rect(dlg, &at);
  xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));  // Close
  xvt_test_step();
  send(1039);
  ASSERT_NE(HistoryDialog(), NULL_WIN);
  XvtRect now{};
  xvt_vobj_get_outer_rect(HistoryDialog(), &now);
  EXPECT_EQ(now.left, at.left);
  EXPECT_EQ(now.top, at.top);
}

}  // namespace
