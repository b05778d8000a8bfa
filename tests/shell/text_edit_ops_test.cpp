// Text-edit control operations: the selected text over several lines (CR LF
// between, none after), copy to the clipboard (a beep for nothing
// selected), deleting the selection, inserting a text of one, two or more
// lines at the start, middle and end of a paragraph, scrolling and the
// scroll bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_tx.h"
#include "platform/toolkit/xvt_wdef.h"
#include "shell/text_edit_ops.h"

namespace {

class TextEditOps : public ::testing::Test {
 protected:
  void Make(const char* text) {
    XvtRect r{10, 10, 210, 410};
    win_ = xvt_win_create(W_DOC, &r, "tx", 0, xvt_test_app(), WSF_VSCROLL | WSF_HSCROLL, nullptr, 0);
    ASSERT_NE(win_, NULL_WIN);
    XvtWinDef def;
    def.kind = WC_TEXTEDIT;
    def.rect = XvtRect{0, 0, 180, 380};
    def.id = 7;
    def.text = text;
    tx_ = xvt_ctl_create_def(&def, win_, 0);
    ASSERT_NE(tx_, NULL_WIN);
    xvt_test_step();
    xvt_scr_set_focus_vobj(tx_);
    xvt_test_step();
  }
  void TearDown() override {
    if (win_) xvt_vobj_destroy(win_);
  }
  std::vector<std::string> Pars() {
    std::vector<std::string> out;
    for (int p = 0; p < xvtv_tx_get_num_pars(tx_); ++p) {
      std::string par;
      for (int l = 0; l < xvtv_tx_get_num_par_lines(tx_, p); ++l) {
        char buf[256];
        if (xvtv_tx_get_line(tx_, p, l, buf, sizeof buf)) par += buf;
      }
      out.push_back(par);
    }
    return out;
  }
  XvtWindow win_ = NULL_WIN, tx_ = NULL_WIN;
};

TEST_F(TextEditOps, SelectedTextJoinsLinesWithCrLfAndCopyPutsItOnTheClipboard) {
  Make("first line\nsecond\nthird one");
  xvtv_tx_set_sel(tx_, 0, 0, 6, 2, 0, 5);
  EXPECT_EQ(TextEditSelText(win_, tx_), "line\r\nsecond\r\nthird");
  ASSERT_EQ(TextEditCopy(win_, tx_), 1);
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "line\nsecond\nthird");
  // Nothing selected: nothing, a beep, the clipboard as it was.
  xvtv_tx_set_sel(tx_, 1, 0, 2, 1, 0, 2);
  EXPECT_EQ(TextEditSelText(win_, tx_), "");
  const int beeps = xvt_test_beep_count();
  EXPECT_EQ(TextEditCopy(win_, tx_), 0);
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "line\nsecond\nthird");
}

TEST_F(TextEditOps, DeleteRemovesOnlyASelection) {
  Make("abcdef\nghi");
  xvtv_tx_set_sel(tx_, 0, 0, 2, 0, 0, 4);
  TextEditDeleteSel(win_, tx_);
  EXPECT_EQ(Pars(), (std::vector<std::string>{"abef", "ghi"}));
  // A caret alone: nothing goes (a Backspace would take the "b").
  TextEditDeleteSel(win_, tx_);
  EXPECT_EQ(Pars(), (std::vector<std::string>{"abef", "ghi"}));
  // An empty text inserted deletes the selection too.
  xvtv_tx_set_sel(tx_, 0, 0, 0, 1, 0, 1);
  TextEditInsertText(win_, tx_, "");
  EXPECT_EQ(Pars(), (std::vector<std::string>{"hi"}));
}

struct Insert {
  const char* name;
  const char* start;  // the control's text
  int par, ch;        // the caret
  const char* text;   // inserted
  std::vector<std::string> want;
};

void PrintTo(const Insert& c, std::ostream* os) { *os << c.name; }

class InsertText : public TextEditOps, public testing::WithParamInterface<Insert> {};

TEST_P(InsertText, FirstAndLastLinesTypedMiddleLinesAddedWhole) {
  const Insert& c = GetParam();
  Make(c.start);
  xvtv_tx_set_sel(tx_, c.par, 0, c.ch, c.par, 0, c.ch);
  TextEditInsertText(win_, tx_, c.text);
  EXPECT_EQ(Pars(), c.want);
  EXPECT_FALSE(TextEditFilling(tx_));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertText,
    testing::Values(Insert{"OneLine", "XY", 0, 1, "ab", {"XabY"}},
                    Insert{"TwoLinesCrLf", "XY", 0, 1, "ab\r\ncd", {"Xab", "cdY"}},
                    Insert{"ThreeLinesCrLf", "", 0, 0, "a\r\nb\r\nc", {"a", "b", "c"}},
                    Insert{"ThreeLinesInTheMiddle", "XY\nZ", 0, 1, "a\r\nb\r\nc", {"Xa", "b", "cY", "Z"}},
                    Insert{"FiveLinesLoneLf", "XY", 0, 2, "a\nb\nc\nd\ne", {"XYa", "b", "c", "d", "e"}},
                    Insert{"MiddleLinesAtTheStart", "XY", 0, 0, "1\r\n2\r\n3\r\n", {"1", "2", "3", "XY"}},
                    Insert{"TrailingBreak", "XY", 0, 2, "ab\r\n", {"XYab", ""}},
                    Insert{"EmptyMiddleLine", "", 0, 0, "a\r\n\r\nc", {"a", "", "c"}}),
    [](const testing::TestParamInfo<Insert>& info) { return std::string(info.param.name); });

TEST_F(TextEditOps, ScrollBarsFollowTheText) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
  text += std::string(200, 'w');
  Make(text.c_str());
  TextEditUpdateScrollbars(win_, tx_, NULL_WIN, NULL_WIN);
  int lo = 0, hi = 0;
  xvtk_sbar_get_range(win_, VSCROLL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 41);  // the number of lines: more than fit
  EXPECT_GT(xvtk_sbar_get_proportion(win_, VSCROLL), 0);
  EXPECT_LT(xvtk_sbar_get_proportion(win_, VSCROLL), 41);
  const int widest = TextEditWidestLine(win_, tx_);
  EXPECT_GT(widest, 380);
  xvtk_sbar_get_range(win_, HSCROLL, &lo, &hi);
  EXPECT_GT(hi, widest);
  // Scrolling down a page moves the top line by the visible lines.
  const int page = xvtk_sbar_get_proportion(win_, VSCROLL);
  TextEditScrollV(win_, tx_, XVT_SC_PAGE_DOWN, 0);
  int top = 0, left = 0;
  xvtv_tx_get_origin(tx_, &top, &left);
  EXPECT_EQ(top, page);
  TextEditScrollV(win_, tx_, XVT_SC_LINE_UP, 0);
  xvtv_tx_get_origin(tx_, &top, &left);
  EXPECT_EQ(top, page - 1);
  TextEditScrollV(win_, tx_, XVT_SC_THUMB, 3);
  xvtv_tx_get_origin(tx_, &top, &left);
  EXPECT_EQ(top, 3);
  // Kinds outside 1..6 do nothing.
  TextEditScrollV(win_, tx_, 9, 20);
  xvtv_tx_get_origin(tx_, &top, &left);
  EXPECT_EQ(top, 3);
  // The bars follow: a position past the end is clamped to range - proportion.
  TextEditSyncScrollbars(tx_, 1000, -1, -1, NULL_WIN, NULL_WIN);
  xvtk_sbar_get_range(win_, VSCROLL, &lo, &hi);
  EXPECT_EQ(xvtk_sbar_get_pos(win_, VSCROLL), hi - xvtk_sbar_get_proportion(win_, VSCROLL));
}

}  // namespace
