// Autosave and crash recovery through the running program: a changed page
// is written to AutoSave/ once the interval has passed, the file goes when
// the page is saved, and at start-up the files found come back as modified
// pages under their URLs.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/autosave.h"
#include "shell_harness.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  return names;
}

class AutosaveRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    AutosaveReset();
  }
  void TearDown() override {
    ShellRun::TearDown();
    AutosaveReset();
  }
  std::string Folder() { return userDir + "/AutoSave"; }
};

TEST_F(AutosaveRun, AChangedPageIsWrittenAfterTheIntervalAndRemovedBySave) {
  const std::string page = userDir + "/page.html";
  std::ofstream(page) << "<HTML><HEAD><TITLE>A</TITLE></HEAD><BODY><P>text</P></BODY></HTML>\n";
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("A"); }));
  PageWindow* pw = Window();
  Tick();  // the first run happens at once: nothing changed yet
  EXPECT_TRUE(Files(Folder()).empty());
  vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
  ViewSelectRange(pw->view, vp->para->id, 0, vp->para->id, 0);
  xvt_test_type(pw->pane, "new ");
  Tick();
  EXPECT_TRUE(Files(Folder()).empty()) << "written before the interval passed";
  xvt_test_clock_advance(31000);
  Tick();
  ASSERT_EQ(Files(Folder()).size(), 1u);
  const std::string file = AutosavePathOf(pw->view->doc);
  const std::string saved = ReadAll(file);
  EXPECT_NE(saved.find("<BASE HREF=\"" + page + "\">"), std::string::npos) << saved;
  EXPECT_NE(saved.find("new text"), std::string::npos) << saved;
  // Saved normally: the autosave file goes.
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1073;
  xvt_win_dispatch_event(pw->win, &ev);
  ASSERT_TRUE(TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }, 200));
  EXPECT_TRUE(Files(Folder()).empty());
}

TEST_F(AutosaveRun, StartUpRecoversTheFilesFoundAsModifiedPages) {
  xvt_fsys_mkdir_all(Folder().c_str());
  const std::string url = userDir + "/lost.html";
  std::ofstream(Folder() + "/Auto1.html")
      << "<HTML><HEAD><BASE HREF=\"" << url << "\"><TITLE>Lost</TITLE></HEAD><BODY><P>unsaved words</P></BODY></HTML>\n";
  std::ofstream(Folder() + "/Auto2.html") << "<HTML><BODY><P>no base</P></BODY></HTML>\n";
  std::ofstream(Folder() + "/notes.txt") << "left alone\n";
  xvt_test_push_answer(1);  // the bad file's report
  xvt_test_push_answer(1);  // "Recovering old files"
  Start({});
  // The recovered page is all that opens: no start page beside it.
  ASSERT_TRUE(TickUntil([&] { return Shows("Lost"); }, 200));
  EXPECT_EQ(PageWindows().size(), 1u);
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  EXPECT_STREQ(doc->url, url.c_str());
  EXPECT_TRUE(doc->flags & kDocModified);
  EXPECT_EQ(doc->baseHref, nullptr);
  vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
  EXPECT_EQ(std::string(vp->para->text, vp->para->length), "unsaved words");
  bool recovering = false, bad = false;
  for (const std::string& b : xvt_test_boxes_seen()) {
    recovering |= b.find("Recovering old files") != std::string::npos;
    bad |= b.find("File was autosaved badly, cannot recover it.") != std::string::npos;
  }
  EXPECT_TRUE(recovering);
  EXPECT_TRUE(bad);
  std::vector<std::string> left = Files(Folder());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Auto1.html", "notes.txt"}));
  EXPECT_EQ(AutosavePathOf(doc), Folder() + "/Auto1.html");
}

// Recovery runs before the command line: recovered pages come first, and a
// page named on the command line that was recovered is not opened again.
struct RecoveryCase {
  const char* what;
  bool nameTheLostPage;             // the command line names the recovered page
  std::vector<const char*> titles;  // the windows' pages, in order
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.what; }

class RecoveryOrder : public AutosaveRun, public testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryOrder, RecoveredPagesComeFirstAndAreNotOpenedTwice) {
  const RecoveryCase& c = GetParam();
  xvt_fsys_mkdir_all(Folder().c_str());
  const std::string lost = userDir + "/lost.html";
  const std::string other = userDir + "/other.html";
  std::ofstream(lost) << "<HTML><HEAD><TITLE>Lost</TITLE></HEAD><BODY><P>saved words</P></BODY></HTML>\n";
  std::ofstream(other) << "<HTML><HEAD><TITLE>Other</TITLE></HEAD><BODY><P>other</P></BODY></HTML>\n";
  std::ofstream(Folder() + "/Auto1.html")
      << "<HTML><HEAD><BASE HREF=\"" << lost
      << "\"><TITLE>Lost</TITLE></HEAD><BODY><P>unsaved words</P></BODY></HTML>\n";
  xvt_test_push_answer(1);  // "Recovering old files"
  Start({c.nameTheLostPage ? lost : other});
  ASSERT_TRUE(TickUntil(
      [&] {
        for (size_t i = 0; i < c.titles.size(); ++i)
          if (!Shows(c.titles[i], i)) return false;
        return true;
      },
      400));
  Tick(5);
  EXPECT_EQ(PageWindows().size(), c.titles.size());
  DocInfo* doc = Window()->view->doc;
  EXPECT_TRUE(doc->flags & kDocModified);
  vpara* vp = VparaFirstLeaf(Window()->view->vparaRoot);
  EXPECT_EQ(std::string(vp->para->text, vp->para->length), "unsaved words") << "the recovered text shows";
  int lostDocs = 0;
  for (DocInfo* d = PageListHead(); d; d = d->next) lostDocs += d->url && lost == d->url;
  EXPECT_EQ(lostDocs, 1) << "one document for the page";
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, RecoveryOrder,
                         testing::Values(RecoveryCase{"another page", false, {"Lost", "Other"}},
                                         RecoveryCase{"the same page", true, {"Lost"}}),
                         [](const testing::TestParamInfo<RecoveryCase>& i) {
                           return std::string(i.param.nameTheLostPage ? "SamePage" : "AnotherPage");
                         });

}  // namespace
