// The text-edit control: paragraphs and lines, selection by place, added
// paragraphs, and character events worked into the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_tx.h"

namespace {

class TextEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    XvtRect r{10, 10, 210, 410};
    win_ = xvt_win_create(W_DOC, &r, "tx", 0, xvt_test_app(), 0, nullptr, 0);
    ASSERT_NE(win_, NULL_WIN);
    XvtWinDef def;
    def.kind = WC_TEXTEDIT;
    def.rect = XvtRect{0, 0, 180, 380};
    def.id = 123;
    // Latin-1 bytes, one per character; each newline starts a new paragraph.
    def.text = "first line\nsecond \xE9t\xE9\nthird";
    tx_ = xvt_ctl_create_def(&def, win_, 0);
    ASSERT_NE(tx_, NULL_WIN);
  }
  void TearDown() override { xvt_vobj_destroy(win_); }
  std::string Line(int par, int line) {
    char buf[64];
    return xvtv_tx_get_line(tx_, par, line, buf, sizeof buf) ? buf : "<none>";
  }
  XvtWindow win_ = NULL_WIN, tx_ = NULL_WIN;
};

TEST_F(TextEdit, ParagraphsLinesAndCharacters) {
  EXPECT_EQ(xvtv_tx_get_num_pars(tx_), 3);
  EXPECT_EQ(xvtv_tx_get_num_lines(tx_), 3);
  EXPECT_EQ(xvtv_tx_get_num_par_lines(tx_, 1), 1);
  EXPECT_EQ(xvtv_tx_get_num_chars(tx_, 1, 0), 10);
  EXPECT_EQ(Line(1, 0), "second \xE9t\xE9");
  // Paragraphs and lines count from 0, so 3 is already past the last of three paragraphs.
  EXPECT_EQ(Line(3, 0), "<none>");
  EXPECT_EQ(Line(0, 1), "<none>");
}

TEST_F(TextEdit, SelectionByPlace) {
  xvtv_tx_set_sel(tx_, 0, 0, 6, 1, 0, 6);
  int sp, sl, sc, ep, el, ec;
  xvtv_tx_get_sel(tx_, &sp, &sl, &sc, &ep, &el, &ec);
  EXPECT_EQ(sp, 0);
  EXPECT_EQ(sc, 6);
  EXPECT_EQ(ep, 1);
  EXPECT_EQ(ec, 6);
  // A character past the end of its line stops at the end.
  xvtv_tx_set_sel(tx_, 2, 0, 99, 2, 0, 99);
  xvtv_tx_get_sel(tx_, &sp, &sl, &sc, &ep, &el, &ec);
  // The line "third" has five characters, so 99 is cut back to 5.
  EXPECT_EQ(sc, 5);
}

TEST_F(TextEdit, AddedParagraphsTakeTheirNumber) {
  // A new paragraph takes the number given and pushes the later ones down. By the next call 4
  // equals the count, so that one is appended; 9 would leave a gap and is refused.
  ASSERT_TRUE(xvtv_tx_add_par(tx_, 1, "inserted"));
  ASSERT_TRUE(xvtv_tx_add_par(tx_, 4, "last"));
  EXPECT_FALSE(xvtv_tx_add_par(tx_, 9, "nowhere"));
  EXPECT_EQ(xvtv_tx_get_num_pars(tx_), 5);
  EXPECT_EQ(Line(0, 0), "first line");
  EXPECT_EQ(Line(1, 0), "inserted");
  EXPECT_EQ(Line(2, 0), "second \xE9t\xE9");
  EXPECT_EQ(Line(4, 0), "last");
}

TEST_F(TextEdit, CharacterEventsEditAtTheSelection) {
  // Events are sent to the window but edit the control that has the focus.
  xvt_scr_set_focus_vobj(tx_);
  xvtv_tx_set_sel(tx_, 0, 0, 0, 0, 0, 5);
  XvtEvent ev;
  ev.type = E_CHAR;
  ev.v.chr.ch = 8;  // Backspace removes the selection
  ASSERT_TRUE(xvtv_tx_process_event(win_, &ev));
  EXPECT_EQ(Line(0, 0), " line");
  ev.v.chr.ch = 'A';
  ASSERT_TRUE(xvtv_tx_process_event(win_, &ev));
  // The insertion point stands after the A, so the carriage return splits "A line" in two and the
  // paragraph count goes from 3 to 4.
  ev.v.chr.ch = 13;
  ASSERT_TRUE(xvtv_tx_process_event(win_, &ev));
  EXPECT_EQ(Line(0, 0), "A");
  EXPECT_EQ(Line(1, 0), " line");
  EXPECT_EQ(xvtv_tx_get_num_pars(tx_), 4);
  ev.v.chr.ch = K_F1 + 3;  // not a key of the text
  EXPECT_FALSE(xvtv_tx_process_event(win_, &ev));
}

TEST_F(TextEdit, SuspendNestsAndResumes) {
  xvtv_tx_suspend(tx_);
  xvtv_tx_suspend(tx_);
  // One resume for two suspends leaves the control suspended, so the paragraph below is added in
  // that state and must not be lost.
  xvtv_tx_resume(tx_);
  ASSERT_TRUE(xvtv_tx_add_par(tx_, 0, "while suspended"));
  xvtv_tx_resume(tx_);
  EXPECT_EQ(Line(0, 0), "while suspended");
  int top = -1, left = -1;
  xvtv_tx_get_origin(tx_, &top, &left);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(left, 0);
}

}  // namespace
