// The copied-link list: the seven newest copies, titles turned back into
// their URLs newest first, the latest copy compared as URLs compare; and
// the base URL of a MiniWeb.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edit/copied_urls.h"
#include "miniweb/miniweb.h"

namespace {

class CopiedUrls : public ::testing::Test {
 protected:
  void SetUp() override { CopiedUrlsForget(); }
  void TearDown() override { CopiedUrlsForget(); }
};

TEST_F(CopiedUrls, SevenNewestKeptAndTitlesLookedUpNewestFirst) {
  for (int i = 1; i <= 8; ++i) {
    const std::string url = "http://h/p" + std::to_string(i) + ".html";
    CopiedUrlRemember(url.c_str(), i % 2 ? "Odd" : "Even");
  }
  EXPECT_EQ(CopiedUrlCount(), kCopiedUrlSlots);
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Odd", "http://h/p7.html"},   // the newest of that title
      {"Even", "http://h/p8.html"},
      {"odd", "odd"},                // titles compare exactly
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CopiedUrlForTitle(c.text), c.want) << c.text;
  // A link without a title is found by its URL.
  CopiedUrlRemember("pics/a.gif", nullptr);
  EXPECT_EQ(CopiedUrlForTitle("pics/a.gif"), "pics/a.gif");
  // The eighth copy pushed the first two out: the oldest kept is p3.
  for (int i = 0; i < 7; ++i) CopiedUrlRemember("x.html", "X");
  EXPECT_EQ(CopiedUrlForTitle("Odd"), "Odd");
}

TEST_F(CopiedUrls, LatestComparesAsUrlsAndJoinsAName) {
  EXPECT_FALSE(CopiedUrlIsLatest("http://h/", nullptr));
  CopiedUrlRemember("http://h/site/", "Site");
  struct Case {
    const char* url;
    const char* name;
    bool want;
  } cases[] = {
      {"http://h/site/", nullptr, true},
      {"http://h/site", nullptr, true},  // one trailing "/" does not matter
      {"http://h/other/", nullptr, false},
      {"http://h", "site", true},
      {"http://h/", "site/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CopiedUrlIsLatest(c.url, c.name), c.want) << c.url << " " << (c.name ? c.name : "");
}

TEST(MiniWebBase, RootJoinedWithAFileNameOrNoneWithoutAMiniWeb) {
  EXPECT_EQ(MiniWebBaseUrl(nullptr), "");
  MiniWebDoc mw{};
  char root[] = "/home/u/site";
  mw.root = root;
  EXPECT_EQ(MiniWebBaseUrl(&mw), "/home/u/site/a");
  char web[] = "http://h/site";
  mw.root = web;
  EXPECT_EQ(MiniWebBaseUrl(&mw), "http://h/site/a");
}

}  // namespace
