// Modal boxes in tests: answered from the script, and an unexpected one
// fails the test instead of waiting for a user.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/xvt_test.h"

namespace {

TEST(ModalBox, AnUnscriptedBoxFailsTheTestAndNamesIt) {
  xvt_test_app();
  EXPECT_NONFATAL_FAILURE(xvt_dm_post_error("Disk %s is full", "A"), "Error: Disk A is full");
  EXPECT_NONFATAL_FAILURE(xvt_dm_post_ask("Yes", "No", nullptr, "Go on?"), "Question: Go on?");
}

TEST(ModalBox, AScriptedAnswerIsWhatTheCallReturns) {
  xvt_test_app();
  xvt_test_push_answer(2);
  xvt_test_push_answer(3);
  EXPECT_EQ(xvt_dm_post_ask("Yes", "No", nullptr, "Save %s?", "page"), 2);
  EXPECT_EQ(xvt_dm_post_ask("Abort", "Retry", "Ignore", "Failed"), 3);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Question: Save page?");
}

}  // namespace
