// The preference file: every setting read and written back the same, the
// Location fix-ups, the sections after the settings, and files cut short or
// malformed read as far as they go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/path.h"
#include "platform/sys/xvt_fsys.h"
#include "crud/net_settings.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test.h"
#include "shell/prefs.h"

namespace {

// A file with a value other than the default in every setting.
const char kFull[] =
    "0 0 1\r\n"
    "MailHost: mail.example.org\r\n"
    "SockTimeout: 15000\r\n"
    "Proxy: proxy.example.org:8080\r\n"
    "AlwaysProxy: 1\r\n"
    "NeverProxy: local.example.org\r\n"
    "SocksHost: socks.example.org\r\n"
    "DontSocks: inside.example.org\r\n"
    "NameServer: 10.0.0.53\r\n"
    "MailAddress: ann@example.org\r\n"
    "LocalServer: http://localhost/\r\n"
    "LocalBase: /srv/www\r\n"
    "HelpURL: http://ignored.example.org/\r\n"
    "Style: /home/ann/my.stl\r\n"
    "LearnedDict: /home/ann/words.hsh\r\n"
    "ReplaceDict: /home/ann/repl.rpl\r\n"
    "ExtraLetters: \xe9\xe8\r\n"
    "Normal Font: New Century Schoolbook-14\r\n"
    "Mono Font: Courier-9\r\n"
    "Nametype: 1\r\n"
    "SaveImages: 2\r\n"
    "PagePopups: 0\r\n"
    "ToglPopups: 0\r\n"
    "AutoSaveFrequency: 120\r\n"
    "Animation: 1\r\n"
    "Complex Lists: 1\r\n"
    "Show Frames: 0\r\n"
    "Show Java Windows: 0\r\n"
    "Conform: 1\r\n"
    "SSI: 0\r\n"
    "ORX: 1\r\n"
    "MiniWebOpen: 2\r\n"
    "NoTrans: 2\r\n"
    "SpellReplaces: 1\r\n"
    "Animation File: /home/ann/spin.ani\r\n"
    "Home Page: http://www.example.org/\r\n"
    "Menutype: 3\r\n"
    "Startup type: 3\r\n"
    "Multiple spaces: 0\r\n"
    "MWebBack0: ffffff\r\n"
    "MWebBack1: cc\r\n"
    "MWebBack2: ff00ff\r\n"
    "ImageMemoryLimit: 64\r\n"
    "Source: Tag: 0 0 128 Bold\r\n"
    "Source: Comment: #808080 Italic Underline\r\n"
    "Location: 10,20,700,500, 1280,1024 3 0\r\n"
    "\r\n"
    "Toolbar 2\r\n"
    "Back\r\n"
    "Forward\r\n"
    "1\r\n.xyz\ttext/x-xyz\r\n\r\n"
    "1\r\nimage/x-foo\tfooview\r\n\r\n"
    "0\r\n\r\n"
    "0\r\n\r\n"
    "1\r\nfolder\t/icons/folder.gif\r\n\r\n"
    "1\r\n\thttp://site.example.org/\r\n\r\n"
    "0\r\n\r\n"
    "2\r\nhttp://a.example.org/\tA page\r\nhttp://b.example.org/\t\r\n\r\n\r\n";

TEST(Prefs, EveryKeyReadAndWrittenBackTheSame) {
  Prefs p;
  PrefsParse(kFull, &p, 1024);
  EXPECT_EQ(p.deleteMode, 0);
  EXPECT_EQ(p.prefetch, 1);
  EXPECT_EQ(p.mailHost, "mail.example.org");
  EXPECT_EQ(p.sockTimeout, 15000);
  EXPECT_EQ(p.normalFont, "New Century Schoolbook");
  EXPECT_EQ(p.normalSize, 14);
  EXPECT_EQ(p.monoSize, 9);
  EXPECT_EQ(p.startupType, 3);
  EXPECT_EQ(p.mwebBack[1], 0xcc);
  EXPECT_EQ(p.imageMemoryLimit, 64);
  ASSERT_EQ(p.source.size(), 2u);
  EXPECT_EQ(p.source[1].red, 128);
  EXPECT_EQ(p.source[1].style, 2u | 16u);
  EXPECT_EQ(p.left, 10);
  EXPECT_EQ(p.showState, 3);
  EXPECT_EQ(p.toolbar.size(), 2u);
  EXPECT_EQ(p.tables[kTableSites].size(), 1u);
  EXPECT_EQ(p.tables[kTableSites][0].second, "http://site.example.org/");
  ASSERT_EQ(p.recent.size(), 2u);
  EXPECT_EQ(p.recent[0].title, "A page");
  EXPECT_EQ(p.recent[1].title, "");

  // Writing and reading again gives the same settings and the same text.
  const std::string once = PrefsFormat(p);
  Prefs q;
  PrefsParse(once, &q, 1024);
  EXPECT_EQ(PrefsFormat(q), once);
  // The ignored keys are not written; everything else is.
  EXPECT_EQ(once.find("HelpURL"), std::string::npos);
  EXPECT_EQ(once.find("Menutype"), std::string::npos);
  EXPECT_NE(once.find("Normal Font: New Century Schoolbook-14\r\n"), std::string::npos);
  EXPECT_NE(once.find("Location: 10,20,700,500, 1280,1024 3 0\r\n"), std::string::npos);
}

TEST(Prefs, LocationFixUpsAndTheDefaultPlacement) {
  struct Case {
    const char* line;
    int left, top, right, bottom, show, maximised;
  } cases[] = {
      {"Location: 100,-5,50,200, 800,600 1 0", 100, 0, 150, 200, 1, 0},
      {"Location: -3,10,20,5, 800,600 2 1", 0, 10, 20, 60, 2, 1},
      {"Location: 1,2,3,4", 1, 2, 3, 4, 1, 0},
      {"Location: x", 0, 0, 640, 974, 1, 1},  // unreadable: the default placement
  };
  for (const Case& c : cases) {
    Prefs p;
    PrefsParse(std::string("1 1 0\n") + c.line + "\n\n", &p, 1024);
    EXPECT_EQ(p.left, c.left) << c.line;
    EXPECT_EQ(p.top, c.top) << c.line;
    EXPECT_EQ(p.right, c.right) << c.line;
    EXPECT_EQ(p.bottom, c.bottom) << c.line;
    EXPECT_EQ(p.showState, c.show) << c.line;
    EXPECT_EQ(p.startMaximised, c.maximised) << c.line;
  }
}

TEST(Prefs, CutOrMalformedFilesKeepTheDefaultsForTheRest) {
  const Prefs defaults;
  const std::string full = kFull;
  // Every prefix of the file reads without harm; what was read is kept.
  for (size_t n = 0; n <= full.size(); n += 7) {
    Prefs p;
    PrefsParse(full.substr(0, n), &p, 768);
    if (n < full.find("SockTimeout")) {
      EXPECT_EQ(p.sockTimeout, defaults.sockTimeout) << n;
    }
    if (n > full.find("Proxy: ") + 30) {
      EXPECT_EQ(p.sockTimeout, 15000) << n;
    }
  }
  struct Bad {
    const char* text;
    long sockTimeout;
    int startup;
  } bad[] = {
      {"garbage\nSockTimeout: 12x\nStartup type: 4\n", 60000, 4},
      {"1 1 0\nSockTimeout: 99999999999999999999\n", 60000, 2},
      {"1 1 0\nStartup type:3\n", 60000, 2},                       // no blank after the colon: no key
      {"1 1 0\nSockTimeout: 500\n\nToolbar x\n7\n", 500, 2},       // sections that are not
      {"1 1 0\r\nSockTimeout: 700\r\n\r\n3\r\n.a\tb\r\n", 700, 2},  // a table cut short
  };
  for (const Bad& b : bad) {
    Prefs p;
    PrefsParse(b.text, &p, 768);
    EXPECT_EQ(p.sockTimeout, b.sockTimeout) << b.text;
    EXPECT_EQ(p.startupType, b.startup) << b.text;
  }
  // Colour words: a sign or more than 32 bits keeps the default, and what
  // is written reads back the same (a negative value came back as another).
  struct Colour {
    const char* line;
    long value;
  } colours[] = {
      {"1 1 0\nMWebBack1: -a\n", 0xffffcc},
      {"1 1 0\nMWebBack1: 1ffffffff\n", 0xffffcc},
      {"1 1 0\nMWebBack1:  ffffffff\n", 0xffffffff},
      {"1 1 0\nMWebBack1: c0c0c0\n", 0xc0c0c0},
  };
  for (const Colour& c : colours) {
    Prefs q;
    PrefsParse(c.line, &q, 768);
    EXPECT_EQ(q.mwebBack[1], c.value) << c.line;
    Prefs r;
    PrefsParse(PrefsFormat(q), &r, 768);
    EXPECT_EQ(PrefsFormat(r), PrefsFormat(q)) << c.line;
  }
  // A setting written only when set keeps its default when its line is empty.
  {
    Prefs q;
    PrefsParse("1 1 0\r\nHome Page: \r\n", &q, 768);
    EXPECT_EQ(q.homePage, defaults.homePage);
    Prefs r;
    PrefsParse(PrefsFormat(q), &r, 768);
    EXPECT_EQ(PrefsFormat(r), PrefsFormat(q));
  }
  // A line longer than the reader takes is cut, never overruns.
  Prefs p;
  PrefsParse("1 1 0\nProxy: " + std::string(5000, 'p') + "\n", &p, 768);
  EXPECT_EQ(p.proxy.size(), 399u - 7u);
}

// Whatever the values, no written line is longer than the reader takes: a
// long font name gives way to its size, and every line reads back the same.
TEST(Prefs, LongValuesWriteLinesTheReaderTakesWhole) {
  struct Case {
    size_t nameLength;
    long size;
  } cases[] = {{382, 12}, {383, 12}, {384, 12}, {385, 12}, {384, 9}, {383, 100}, {500, 14}, {5000, 12}};
  for (const Case& c : cases) {
    Prefs p;
    p.normalFont = std::string(c.nameLength, 'n');
    p.normalSize = c.size;
    p.monoFont = std::string(c.nameLength, 'm');
    p.monoSize = c.size;
    Prefs q;
    PrefsParse(PrefsFormat(p), &q, 768);
    EXPECT_EQ(q.normalSize, c.size) << c.nameLength;
    EXPECT_EQ(q.monoSize, c.size) << c.nameLength;
    EXPECT_EQ(q.normalFont, p.normalFont.substr(0, q.normalFont.size())) << c.nameLength;
    EXPECT_GE(q.normalFont.size(), std::min<size_t>(c.nameLength, 380)) << c.nameLength;
  }
  Prefs p;
  for (std::string* text : {&p.mailHost, &p.proxy, &p.style, &p.homePage, &p.animationFile})
    *text = std::string(600, 'v');
  p.tables[kTableViewers] = {{std::string(300, 'a'), std::string(300, 'b')}};
  p.recent = {RecentEntry{std::string(300, 'u'), std::string(300, 't')}};
  const std::string once = PrefsFormat(p);
  for (size_t at = 0, end; (end = once.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 399u) << once.substr(at, 40);
  Prefs q, r;
  PrefsParse(once, &q, 768);
  EXPECT_EQ(q.recent.at(0).url, p.recent[0].url);
  PrefsParse(PrefsFormat(q), &r, 768);
  EXPECT_EQ(PrefsFormat(r), PrefsFormat(q));
}

TEST(Prefs, TablesEmptyExtensionListKeepsTheBuiltInOne) {
  Prefs p;
  PrefsParse("1 1 0\n\n0\n\n0\n\n", &p, 768);
  EXPECT_FALSE(p.tableRead[kTableExtMime]);
  EXPECT_TRUE(p.tableRead[kTableViewers]);
  EXPECT_TRUE(p.tables[kTableViewers].empty());
}

TEST(Prefs, RecentListKeepsTwelveNewestFirstWithoutDuplicates) {
  PrefsReset();
  for (int i = 0; i < 20; ++i) RecentAdd(("http://h/" + std::to_string(i)).c_str(), nullptr);
  RecentAdd("http://h/15", "again");
  const auto& r = PrefsGet().recent;
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[0].url, "http://h/15");
  EXPECT_EQ(r[0].title, "again");
  EXPECT_EQ(r[1].url, "http://h/19");
  std::string file = "1 1 0\n\n0\n\n0\n\n0\n\n0\n\n0\n\n0\n\n0\n\n20\n";
  for (int i = 0; i < 20; ++i) file += "http://r/" + std::to_string(i) + "\tT\n";
  Prefs p;
  PrefsParse(file, &p, 768);
  ASSERT_EQ(p.recent.size(), 12u);
  EXPECT_EQ(p.recent[11].url, "http://r/11");
  PrefsReset();
}

TEST(Prefs, WriteIsAtomicAndReadBackGivesTheSameSettings) {
  char tmpl[] = "/tmp/brelvo-prefs-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  UserDirSet(dir.c_str());
  PrefsReset();
  PrefsGet().proxy = "proxy.example.org:3128";
  PrefsGet().startupType = 0;
  PrefsSave();
  const std::string path = dir + "/Dunmarq.prf";
  std::string text;
  ASSERT_TRUE(xvt_fsys_read_file(path.c_str(), &text));
  EXPECT_NE(text.find("Proxy: proxy.example.org:3128\r\n"), std::string::npos);
  // Nothing is left beside the file.
  std::vector<std::string> names;
  ASSERT_TRUE(xvt_fsys_list_dir(dir.c_str(), &names));
  EXPECT_EQ(names.size(), 1u);

  // A folder that cannot be made: the old file stays and the user is told.
  UserDirSet("/dev/null/brelvo");
  PrefsGet().proxy = "other:1";
  xvt_test_push_answer(1);
  PrefsSave();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("No write access to preferences."), std::string::npos);
  std::string after;
  ASSERT_TRUE(xvt_fsys_read_file(path.c_str(), &after));
  EXPECT_EQ(after, text);

  UserDirSet(dir.c_str());
  PrefsReset();
  PrefsLoad();
  EXPECT_EQ(PrefsGet().proxy, "proxy.example.org:3128");
  EXPECT_EQ(PrefsGet().startupType, 0);
  // The network layers take the settings read.
  EXPECT_EQ(crud_net_settings()->proxy, "proxy.example.org:3128");
  EXPECT_EQ(sock_timeout(), 60000);
  crud_net_settings_reset();
  PrefsReset();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

namespace {

TEST(Prefs, WordListLinesOnlyForPlacesOtherThanTheDefault) {
  char tmpl[] = "/tmp/brelvo-prefs-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  UserDirSet(dir.c_str());
  PrefsReset();
  PrefsLoad();  // no file: the defaults in the user folder
  EXPECT_EQ(PrefsGet().learnedDict, dir + "/Learned.hsh");
  std::string text = PrefsFormat(PrefsGet());
  EXPECT_EQ(text.find("LearnedDict:"), std::string::npos);
  EXPECT_EQ(text.find("ReplaceDict:"), std::string::npos);
  PrefsGet().learnedDict = "/home/ann/words.hsh";
  PrefsGet().replaceDict = "/home/ann/fixes.rpl";
  text = PrefsFormat(PrefsGet());
  EXPECT_NE(text.find("LearnedDict: /home/ann/words.hsh\r\n"), std::string::npos);
  EXPECT_NE(text.find("ReplaceDict: /home/ann/fixes.rpl\r\n"), std::string::npos);
  PrefsReset();
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
