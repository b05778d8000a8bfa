// Input filters: a fetch of an input-filter kind runs the filter of its row
// with an argument vector (the filter's words, then the file as one
// argument of its own, whatever blanks or leading "-" its name has) and
// shows what the filter writes as a page that is never saved over the
// original; a filter that cannot run says so.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "shell_harness.h"
#include "transfer/fetch.h"
#include "transfer/input_filter.h"

namespace {

TEST(InputFilterArgs, WordsThenTheFileAsOneArgument) {
  struct Case {
    const char* filter;
    const char* file;
    std::vector<std::string> args;
  } cases[] = {
      {"conv", "/a b/-x.doc", {"conv", "/a b/-x.doc"}},
      {"\"/dir with space/f.sh\" --html  -q", "/f", {"/dir with space/f.sh", "--html", "-q", "/f"}},
      {"conv", "-rf", {"conv", "./-rf"}},
      {"conv ; rm -rf /", "/f", {"conv", ";", "rm", "-rf", "/", "/f"}},  // no shell: just words
      {"", "/f", {}},
      {"   ", "/f", {}},
      {"\"\" x", "/f", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(InputFilterArgs(c.filter, c.file), c.args) << c.filter;
}

class InputFilterRunTest : public ShellRun {
 protected:
  void TearDown() override {
    InputFilterTableSet({});
    ShellRun::TearDown();
  }
  void StartOnAPage() {
    std::ofstream(userDir + "/p.html") << "<HTML><HEAD><TITLE>P</TITLE></HEAD><BODY><P>x</BODY></HTML>";
    Start({userDir + "/p.html"});
    ASSERT_TRUE(TickUntil([&] { return Shows("P"); }));
  }
};

TEST_F(InputFilterRunTest, TheFiltersPageShowsAndTheFileIsOneArgument) {
  StartOnAPage();
  const std::string dir = userDir + "/filter dir";
  mkdir(dir.c_str(), 0700);
  const std::string script = dir + "/to html.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                           "printf '<HTML><HEAD><TITLE>Filtered</TITLE></HEAD><BODY><P>'\n"
                           "for a in \"$@\"; do printf '[%s]' \"$a\"; last=$a; done\n"
                           "printf '<P>'\ncat \"$last\"\nprintf '</BODY></HTML>\\n'\n";
  chmod(script.c_str(), 0700);
  const std::string input = userDir + "/-odd name.txt";
  std::ofstream(input) << "hello filter";
  InputFilterTableSet({{"Other", "/bin/false"}, {"Text", "\"" + script + "\" --title T"}});
  OpenURL(input.c_str(), Window()->view, 0, kFetchInputFilter + 1, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Filtered") && !crud_busy(); }));
  View* v = Window()->view;
  const std::string html = PageHtml(v);
  // The filter's own words, then the one file it reads: the store's copy
  // of the answer, an absolute path the outside name never reaches.
  EXPECT_NE(html.find("[--title][T][/"), std::string::npos) << html;
  EXPECT_EQ(html.find("-odd"), std::string::npos) << html;
  EXPECT_EQ(std::count(html.begin(), html.end(), '['), 3) << html;
  EXPECT_NE(html.find("hello filter"), std::string::npos) << html;
  EXPECT_FALSE(v->doc->flags & kDocEditApproved);  // never saved over the original
  EXPECT_EQ(FileBytes(input), "hello filter");
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(InputFilterRunTest, AFilterThatCannotRunSaysSo) {
  StartOnAPage();
  const std::string input = userDir + "/in.txt";
  std::ofstream(input) << "text";
  InputFilterTableSet({{"Gone", "/nonexistent/filter"}});
  xvt_test_push_answer(1);
  OpenURL(input.c_str(), Window()->view, 0, kFetchInputFilter, nullptr);
  ASSERT_TRUE(TickUntil([&] { return xvt_test_pending_answers() == 0 && !crud_busy(); }));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("The input filter /nonexistent/filter could not read"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(std::string(Window()->view->doc->title), "P");
}

}  // namespace
