/*
 * Answers modal boxes from queues that the test fills beforehand. Each box is recorded, then takes
 * the next answer, and a box with an edit field also takes the next prompt text if one is queued.
 * A listener empties the queues and installs the script as each test starts, and fails a test that
 * ends with entries left over. Answers must therefore be pushed inside the test, before the code
 * that shows the box.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "platform/testing/xvt_test.h"

namespace {
std::deque<int> answers;
std::vector<std::string> seen;
std::deque<std::string> promptTexts;

// A prompt that finds no queued text keeps its initial text but still uses up an answer.
int scriptedAnswer(const XvtModalBox& box) {
  std::string what = std::string(box.title ? box.title : "") + ": " + (box.text ? box.text : "");
  seen.push_back(what);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected modal box: " << what;
    // The test has failed by now; returning a button lets the code under test run on.
    return 1;
  }
  if (box.edit_text && box.edit_size > 0 && !promptTexts.empty()) {
    std::string t = promptTexts.front();
    promptTexts.pop_front();
    // Cuts the text to leave room for the terminator: with edit_size 8, at most 7 bytes are
    // copied.
    size_t n = std::min(t.size(), static_cast<size_t>(box.edit_size - 1));
    std::memcpy(box.edit_text, t.data(), n);
    box.edit_text[n] = '\0';
  }
  int a = answers.front();
  answers.pop_front();
  return a;
}

// Resets the script before each test and checks that every queued answer
// was used, so a missing box fails as surely as an unexpected one.
class ModalScriptListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    xvt_test_reset_boxes();
    xvt_dm_set_script(scriptedAnswer);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    if (!answers.empty())
      ADD_FAILURE() << answers.size() << " scripted answer(s) left unused";
    answers.clear();
    if (!promptTexts.empty())
      ADD_FAILURE() << promptTexts.size() << " prompt text(s) left unused";
    promptTexts.clear();
  }
};
}  // namespace

void xvt_test_push_answer(int button) { answers.push_back(button); }
const std::vector<std::string>& xvt_test_boxes_seen() { return seen; }
void xvt_test_reset_boxes() {
  answers.clear();
  seen.clear();
  promptTexts.clear();
}
void xvt_test_push_prompt_text(const char* text) { promptTexts.push_back(text ? text : ""); }
size_t xvt_test_pending_prompt_texts() { return promptTexts.size(); }
size_t xvt_test_pending_answers() { return answers.size(); }

void xvt_test_install_modal_script() {
  // The listener list owns the object. Call this once, before RUN_ALL_TESTS, so that the first
  // test is covered as well.
  testing::UnitTest::GetInstance()->listeners().Append(new ModalScriptListener);
}
