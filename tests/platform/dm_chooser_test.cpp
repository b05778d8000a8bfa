// The choosers answer through the test script; a chooser nobody scripted
// fails the test like any box; failures come back as failures.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_font.h"

namespace {

std::string lastKind, lastPrompt;
std::string nextAnswer;
int nextResult = XVT_FL_OK;

// Plays the user: notes what was asked and hands back the answer and result the test has set. The
// answer is filled in even on cancel or failure, so the chooser must go by the result.
int Script(const char* kind, const char* prompt, std::string* answer) {
  lastKind = kind;
  lastPrompt = prompt;
  *answer = nextAnswer;
  return nextResult;
}

class Choosers : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    xvt_dm_set_chooser_script(Script);
    // These variables outlive a test, so the result is reset; nextAnswer is not, and a test that
    // expects a path sets its own.
    nextResult = XVT_FL_OK;
  }
  // Taken out again so that Script cannot answer the choosers of later tests.
  void TearDown() override { xvt_dm_set_chooser_script(nullptr); }
};

TEST_F(Choosers, FileOpenAndSaveGiveThePath) {
  char buf[64];
  nextAnswer = "/home/u/pic.gif";
  EXPECT_EQ(xvt_dm_post_file_open("gif", "Set downloading animation to...", nullptr, buf, sizeof buf), XVT_FL_OK);
  EXPECT_STREQ(buf, "/home/u/pic.gif");
  EXPECT_EQ(lastKind, "open");
  EXPECT_EQ(lastPrompt, "Set downloading animation to...");
  nextAnswer = "/tmp/a b.html";
  EXPECT_EQ(xvt_dm_post_file_save(nullptr, "Save x as...", "/tmp", "a b.html", buf, sizeof buf), XVT_FL_OK);
  EXPECT_STREQ(buf, "/tmp/a b.html");
  EXPECT_EQ(lastKind, "save");
}

TEST_F(Choosers, CancelFailureAndAPathTooLongForTheBuffer) {
  // Filled beforehand, so the empty string afterwards shows that a cancelled chooser clears the
  // buffer.
  char buf[16] = "junk";
  nextResult = XVT_FL_CANCEL;
  EXPECT_EQ(xvt_dm_post_file_open("gif", "p", nullptr, buf, sizeof buf), XVT_FL_CANCEL);
  EXPECT_STREQ(buf, "");
  nextResult = XVT_FL_FAILED;
  EXPECT_EQ(xvt_dm_post_file_open("gif", "p", nullptr, buf, sizeof buf), XVT_FL_FAILED);
  nextResult = XVT_FL_OK;
  // The path has 32 characters, where the buffer holds 15 and the terminating zero.
  nextAnswer = "/a/path/much/longer/than/sixteen";
  EXPECT_EQ(xvt_dm_post_file_open("gif", "p", nullptr, buf, sizeof buf), XVT_FL_FAILED);  // never cut off
  EXPECT_STREQ(buf, "");
}

TEST_F(Choosers, ColourAndFont) {
  XvtColor c = 0;
  nextAnswer = "#12AB34";
  ASSERT_TRUE(xvt_dm_post_color_sel(&c));
  EXPECT_EQ(c, 0x12AB34u);
  nextAnswer = "red";
  EXPECT_FALSE(xvt_dm_post_color_sel(&c));
  // A refused answer leaves the caller's colour as it was.
  EXPECT_EQ(c, 0x12AB34u);
  XvtFont f = xvt_font_create();
  // The last word is the size and all before it the family, so family names with spaces work.
  nextAnswer = "Courier New 14";
  ASSERT_TRUE(xvt_dm_post_font_sel(f));
  char fam[64];
  xvt_font_get_family(f, fam, sizeof fam);
  EXPECT_STREQ(fam, "Courier New");
  EXPECT_EQ(xvt_font_get_size(f), 14);
  xvt_font_destroy(f);
}

TEST_F(Choosers, WithoutAScriptAChooserIsABoxTheTestMustAnswer) {
  xvt_dm_set_chooser_script(nullptr);
  char buf[32];
  // Queued before the call, because the box has to find its answer waiting; answer 2 means cancel
  // here.
  xvt_test_push_answer(2);
  EXPECT_EQ(xvt_dm_post_file_open("gif", "Pick one", nullptr, buf, sizeof buf), XVT_FL_CANCEL);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Choose: Pick one");
  // Passes only if the call inside raises one non-fatal test failure whose text contains the
  // prompt.
  EXPECT_NONFATAL_FAILURE(xvt_dm_post_file_open("gif", "Nobody answers", nullptr, buf, sizeof buf), "Nobody answers");
}

}  // namespace

namespace {

TEST(ChooserQueue, AnswersInOrderAndCancel) {
  xvt_test_app();
  xvt_test_push_chooser("/tmp/x.gif");
  // A null entry stands for a cancelled chooser. After it the queue is empty, so the third chooser
  // below must fail the test.
  xvt_test_push_chooser(nullptr);
  char buf[32];
  EXPECT_EQ(xvt_dm_post_file_open("gif", "first", nullptr, buf, sizeof buf), XVT_FL_OK);
  EXPECT_STREQ(buf, "/tmp/x.gif");
  EXPECT_EQ(xvt_dm_post_file_save("gif", "second", nullptr, "x", buf, sizeof buf), XVT_FL_CANCEL);
  EXPECT_NONFATAL_FAILURE(xvt_dm_post_file_open("gif", "third", nullptr, buf, sizeof buf), "third");
  ASSERT_GE(xvt_test_choosers_seen().size(), 3u);
  EXPECT_EQ(xvt_test_choosers_seen()[0], "open: first");
  EXPECT_EQ(xvt_test_choosers_seen()[1], "save: second");
  xvt_dm_set_chooser_script(nullptr);
}

// The save chooser with a format row: "row<TAB>path" picks the row, a bare
// path leaves it, a row past the list fails.
TEST(ChooserQueue, SaveWithAFormatRow) {
  xvt_test_app();
  const char* const rows[] = {"HTML (*.html)", "Plain text (*.txt)", "RTF (*.rtf)"};
  // The row goes in as 1. In "1x" the part before the tab is not a number, so the whole answer,
  // tab included, is taken as the path. Row 7 of three fails and leaves the row at 1.
  struct Case {
    const char* answer;
    int result, row;
    const char* path;
  } cases[] = {
      {"2\t/tmp/a.rtf", XVT_FL_OK, 2, "/tmp/a.rtf"},
      {"/tmp/b.html", XVT_FL_OK, 1, "/tmp/b.html"},
      {"7\t/tmp/c", XVT_FL_FAILED, 1, ""},
      {"1x\t/tmp/d", XVT_FL_OK, 1, "1x\t/tmp/d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    xvt_test_push_chooser(c.answer);
    int row = 1;
    char buf[64] = "junk";
    EXPECT_EQ(xvt_dm_post_file_save_format("Save As", nullptr, "x", rows, 3, &row, buf, sizeof buf), c.result);
    EXPECT_EQ(row, c.row);
    if (c.result == XVT_FL_OK) {
      EXPECT_STREQ(buf, c.path);
    }
  }
  xvt_dm_set_chooser_script(nullptr);
}

// The save chooser's HTML options: the words after the path replace all
// four; without them the options stay as they came in; an unknown word
// fails the chooser.
TEST(ChooserQueue, SaveOptionsFromTheAnswer) {
  xvt_test_app();
  const char* const rows[] = {"HTML (*.html)", "Text (*.txt)"};
  // The wanted values are images, linksFull, appletsFull and useBase. A second tab with nothing
  // behind it clears all four, whereas no second tab leaves them alone. In "full relative" the
  // first word is known, yet nothing may change, so an unknown word must not leave the options
  // half written.
  struct Case {
    const char* answer;
    int result;
    XvtSaveOptions want;
  } cases[] = {
      {"0\t/tmp/a.html\timages=2 full applets base", XVT_FL_OK, {2, true, true, true}},
      {"0\t/tmp/a.html\tbase", XVT_FL_OK, {0, false, false, true}},
      {"0\t/tmp/a.html\t", XVT_FL_OK, {0, false, false, false}},
      {"0\t/tmp/a.html", XVT_FL_OK, {1, false, true, false}},  // as it came in
      {"0\t/tmp/a.html\timages=3", XVT_FL_FAILED, {1, false, true, false}},
      {"0\t/tmp/a.html\tfull relative", XVT_FL_FAILED, {1, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    xvt_test_push_chooser(c.answer);
    int row = 1;
    XvtSaveOptions o;
    // Start values that differ from the cleared state, so that options left alone and options
    // cleared can be told apart.
    o.images = 1;
    o.appletsFull = true;
    char buf[64] = "junk";
    EXPECT_EQ(xvt_dm_post_file_save_options("Save As", nullptr, "x", rows, 2, &row, &o, buf, sizeof buf), c.result);
    EXPECT_EQ(o.images, c.want.images);
    EXPECT_EQ(o.linksFull, c.want.linksFull);
    EXPECT_EQ(o.appletsFull, c.want.appletsFull);
    EXPECT_EQ(o.useBase, c.want.useBase);
    if (c.result == XVT_FL_OK) EXPECT_STREQ(buf, "/tmp/a.html");
  }
  xvt_dm_set_chooser_script(nullptr);
}

}  // namespace
