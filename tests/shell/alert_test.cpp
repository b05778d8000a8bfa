// The run-time message box: line breaking, mnemonics, layout and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"

namespace {

// Tests message and prompt boxes by queuing an answer or typed text, opening the box, then
// checking its return value, the recorded box text and the control definitions left by the last
// box. Tests that use OnScreen take the answer script away and let workDialog operate the controls
// instead. The last tests install logAnswer as the script and record its order against the
// progress hooks. Answers, scripts, hooks and mnemonic letters are shared state, so a test sets
// them up before the call they serve.
struct ShownButton {
  short id;
  std::string caption;
  bool isDefault;
};

// Keeps the order of the definitions, which need not be that of the captions passed: the swapped
// box below yields ids 3, 2.
std::vector<ShownButton> shownButtons() {
  std::vector<ShownButton> out;
  for (const XvtWinDef& d : MessageBoxLastDefs())
    if (d.kind == WC_PUSHBUTTON) out.push_back({d.id, d.text, (d.flags & CTL_FLAG_DEFAULT) != 0});
  return out;
}

// Sixty-one characters with a space in the middle split at the space, which belongs to neither
// line: 30 and 30. A run of 150 without a space is cut at 100, leaving 50. Empty text gives no
// line at all rather than one empty line.
TEST(MessageBoxLines, BreaksAsTheBoxShowsThem) {
  struct Case {
    std::string text;
    std::vector<size_t> lengths;
  } cases[] = {
      {std::string(59, 'x'), {59}},
      {std::string(30, 'a') + " " + std::string(30, 'b'), {30, 30}},
      {std::string(150, 'w'), {100, 50}},
      {"one\ntwo", {3, 3}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = MessageBoxSplitLines(c.text.c_str());
    ASSERT_EQ(lines.size(), c.lengths.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), c.lengths[i]) << c.text << " line " << i;
  }
}

TEST(MessageBoxLines, EightLinesShowFourAndTheRest) {
  std::vector<std::string> lines = MessageBoxSplitLines("1\n2\n3\n4\n5\n6\n7\n8");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "4");
  // The remainder stays one string with its newlines inside, so eight lines of text come back as
  // five entries.
  EXPECT_EQ(lines[4], "5\n6\n7\n8");
}

TEST(MessageBoxMnemonics, UniqueWithinABox) {
  // Letters taken stay taken across calls until this reset, so it marks the start of a new box.
  MessageBoxResetMnemonics();
  EXPECT_STREQ(ButtonMnemonic(1, "Save"), "~Save");
  EXPECT_STREQ(ButtonMnemonic(2, "Save As"), "S~ave As");
  EXPECT_STREQ(ButtonMnemonic(3, "Cancel"), "~Cancel");
  // An explicit mnemonic is kept and takes its letter.
  MessageBoxResetMnemonics();
  EXPECT_STREQ(ButtonMnemonic(1, "E~xit"), "E~xit");
  // The x of E~xit blocks the capital X too, so matching ignores case and r is used.
  EXPECT_STREQ(ButtonMnemonic(2, "Xray"), "X~ray");
  // Too long, or no free character: shown unchanged.
  std::string longCaption(28, 'q');
  // The letter q is still free here, so the length of 28 alone keeps the mark out.
  EXPECT_EQ(ButtonMnemonic(3, longCaption.c_str()), longCaption);
  MessageBoxResetMnemonics();
  EXPECT_STREQ(ButtonMnemonic(1, "ab"), "~ab");
  EXPECT_STREQ(ButtonMnemonic(2, "Ba"), "~Ba");
  // The first two captions took a and b, the latter as a capital, which leaves nothing for this
  // one.
  EXPECT_STREQ(ButtonMnemonic(3, "ab"), "ab");
}

TEST(AlertBox, ReturnsTheChosenCaptionAndTwoForTheCloseBox) {
  xvt_test_push_answer(3);
  EXPECT_EQ(AlertBox("T", "Save", "Cancel", "Don't Save", nullptr, nullptr, "Text %d", 5), 3);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "T: Text 5");
  std::vector<ShownButton> b = shownButtons();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].caption, "~Save");
  EXPECT_TRUE(b[0].isDefault);
  EXPECT_EQ(b[1].caption, "~Cancel");
  EXPECT_EQ(b[2].caption, "~Don't Save");
  xvt_test_push_answer(0);  // the close box
  EXPECT_EQ(AlertBox("T", "A", "B", "C", nullptr, nullptr, "x"), 2);
  // A null title is the application name; a final newline is dropped.
  xvt_test_push_answer(1);
  AlertBox(nullptr, "OK", nullptr, nullptr, nullptr, nullptr, "Hello\n");
  EXPECT_EQ(xvt_test_boxes_seen().back(), std::string(AppName()) + ": Hello");
}

TEST(AlertBox, NullFirstCaptionShowsTheOtherTwoSwapped) {
  xvt_test_push_answer(3);
  // Ids follow the argument position, not the place on screen, so the third caption still answers
  // 3 although it comes first and is the default.
  EXPECT_EQ(AlertBox("T", nullptr, "Cancel", "Reuse", nullptr, nullptr, "x"), 3);
  std::vector<ShownButton> b = shownButtons();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].id, 3);
  EXPECT_TRUE(b[0].isDefault);
  EXPECT_EQ(b[1].id, 2);
  std::vector<int> lefts;
  for (const XvtWinDef& d : MessageBoxLastDefs())
    if (d.kind == WC_PUSHBUTTON) lefts.push_back(d.rect.left);
  EXPECT_LT(lefts[0], lefts[1]);
}

TEST(AlertBox, LongTextIsCutAtTheBuffer) {
  std::string big(1000, 'z');
  xvt_test_push_answer(1);
  AlertBox("T", "OK", nullptr, nullptr, nullptr, nullptr, "%s", big.c_str());
  // The cut applies to the formatted text, 400 of 1000 characters; the title in front is not
  // counted.
  EXPECT_EQ(xvt_test_boxes_seen().back(), "T: " + std::string(400, 'z'));
}

TEST(AlertBox, LayoutPutsButtonsBelowTheTextInsideTheBox) {
  xvt_test_push_answer(1);
  AlertBox("T", "Yes", "No", nullptr, nullptr, nullptr, "line one\nline two\nline three");
  const XvtWinDefs& defs = MessageBoxLastDefs();
  ASSERT_GE(defs.size(), 2u);
  // The first entry describes the box itself, so its width and height bound the buttons checked
  // below.
  EXPECT_EQ(defs[0].kind, WD_MODAL);
  int boxW = defs[0].rect.right - defs[0].rect.left;
  int boxH = defs[0].rect.bottom - defs[0].rect.top;
  int texts = 0, lowestText = 0;
  for (const XvtWinDef& d : defs) {
    if (d.kind == WC_TEXT) {
      ++texts;
      EXPECT_EQ(d.rect.left, 52);
      EXPECT_GE(d.id, 3);  // after the buttons' numbers
      lowestText = std::max<int>(lowestText, d.rect.bottom);
    }
    if (d.kind == WC_ICON) {
      EXPECT_EQ(d.icon, 810);
    }
  }
  EXPECT_EQ(texts, 3);
  std::vector<ShownButton> b = shownButtons();
  ASSERT_EQ(b.size(), 2u);
  for (const XvtWinDef& d : defs) {
    if (d.kind != WC_PUSHBUTTON) continue;
    EXPECT_GE(d.rect.top, lowestText);
    EXPECT_LE(d.rect.right, boxW);
    EXPECT_LE(d.rect.bottom, boxH);
  }
  EXPECT_EQ(defs.back().kind, W_NONE);
}

TEST(PromptBox, OkReturnsTheTypedTextCancelEmptiesTheBuffer) {
  // Eight bytes hold seven characters and the closing zero, so the long answer is cut after "a
  // much ".
  char buf[8];
  std::strcpy(buf, "start");
  xvt_test_push_prompt_text("a much longer answer");
  xvt_test_push_answer(1);
  EXPECT_EQ(PromptBox("P", "Name:", buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "a much ");  // at most size - 1 bytes
  const XvtWinDefs& defs = MessageBoxLastDefs();
  bool edit = false;
  for (const XvtWinDef& d : defs) {
    if (d.kind == WC_EDIT) {
      edit = true;
      EXPECT_EQ(d.id, 100);
      EXPECT_EQ(d.text, "start");
    }
    if (d.kind == WC_ICON) {
      EXPECT_EQ(d.icon, 809);
    }
  }
  EXPECT_TRUE(edit);

  std::strcpy(buf, "keep");
  xvt_test_push_prompt_text("typed");
  xvt_test_push_answer(2);
  EXPECT_EQ(PromptBox("P", "Name:", buf, sizeof buf), nullptr);
  // Cancel discards both the typed text and the caller's own "keep".
  EXPECT_STREQ(buf, "");

  std::strcpy(buf, "keep");
  xvt_test_push_answer(0);  // closed
  EXPECT_EQ(PromptBox("P", "Name:", buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "");

  // No text typed: OK returns the starting text.
  std::strcpy(buf, "same");
  xvt_test_push_answer(1);
  EXPECT_STREQ(PromptBox("P", "Name:", buf, sizeof buf), "same");
}

}  // namespace

// The box on screen, worked through its controls as a user would.
namespace {
int dialogAction = 0;  // 0 close box, else the button to click
const char* dialogTyping = nullptr;

// Runs as the modal script once the dialog is up; either branch is meant to end the dialog, so
// that the call that opened it can return.
void workDialog(XvtWindow dlg) {
  if (dialogTyping) xvt_test_ctl_type(xvt_win_get_ctl(dlg, 100), dialogTyping);
  if (dialogAction == 0)
    xvt_test_close_box(dlg);
  else
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, static_cast<short>(dialogAction)));
}

struct OnScreen {
  // Initialised before the constructor body runs, so it holds the script that was in place before
  // the body clears it.
  XvtModalScript saved = xvt_dm_get_script();
  OnScreen() {
    xvt_test_app();
    xvt_dm_set_script(nullptr);
    xvt_dlg_set_modal_script(workDialog);
  }
  ~OnScreen() {
    xvt_dlg_set_modal_script(nullptr);
    xvt_dm_set_script(saved);
  }
};
}  // namespace

TEST(AlertBoxOnScreen, ButtonsAndCloseBoxGiveTheirNumbers) {
  OnScreen screen;
  dialogTyping = nullptr;
  dialogAction = 3;
  EXPECT_EQ(AlertBox("T", "Save", "Cancel", "Don't Save", nullptr, nullptr, "Text"), 3);
  dialogAction = 0;
  EXPECT_EQ(AlertBox("T", "Save", "Cancel", "Don't Save", nullptr, nullptr, "Text"), 2);
}

TEST(AlertBoxOnScreen, PromptTakesTheTypedText) {
  OnScreen screen;
  char buf[16] = "";
  dialogTyping = "typed";
  dialogAction = 1;
  EXPECT_EQ(PromptBox("P", "Name:", buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "typed");
  dialogAction = 2;
  EXPECT_EQ(PromptBox("P", "Name:", buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "");
  // These variables outlive the test, so typing is switched off for later ones.
  dialogTyping = nullptr;
}

namespace {
std::string progressLog;
void hideProgress() { progressLog += "hide,"; }
void showProgress() { progressLog += "show,"; }
// Stands in for the user: the log entry marks when the box is up, and 1 picks the first button.
int logAnswer(const XvtModalBox&) {
  progressLog += "box,";
  return 1;
}

TEST(AlertBox, HidesTheProgressWindowWhileUp) {
  XvtModalScript saved = xvt_dm_get_script();
  MessageBoxSetProgressHooks(hideProgress, showProgress);
  xvt_dm_set_script(logAnswer);
  progressLog.clear();
  AlertBox("T", "OK", nullptr, nullptr, nullptr, nullptr, "x");
  xvt_dm_set_script(saved);
  MessageBoxSetProgressHooks(nullptr, nullptr);
  EXPECT_EQ(progressLog, "hide,box,show,");
}

// The string-table boxes hide the progress window like every other box.
TEST(AlertBox, StringTableBoxesHideTheProgressWindowWhileUp) {
  XvtModalScript saved = xvt_dm_get_script();
  MessageBoxSetProgressHooks(hideProgress, showProgress);
  xvt_dm_set_script(logAnswer);
  struct Case {
    const char* name;
    void (*box)(long, ...);
  } cases[] = {{"NoteMsgRes", NoteMsgRes}, {"ErrorMsgRes", ErrorMsgRes}, {"WarningMsgRes", WarningMsgRes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each function, so every one must produce the full hide, box, show sequence by
    // itself.
    progressLog.clear();
    c.box(527);
    EXPECT_EQ(progressLog, "hide,box,show,");
  }
  xvt_dm_set_script(saved);
  MessageBoxSetProgressHooks(nullptr, nullptr);
}
}  // namespace
