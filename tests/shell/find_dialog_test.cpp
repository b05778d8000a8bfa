// The Find / Replace dialog of a page window through the program's own
// start-up: typed settings reach the search, the first button's caption
// and the status texts follow the window's find state, the field keeps the
// focus, Find Next follows the pattern in the menus, Replace All rewrites
// the page and its title in one undo step, and the dialog goes with its
// window.
#include <fstream>
#include <string>

#include "edit/find.h"
#include "edit/format.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/find_dialog.h"
#include "shell/menu_state.h"
#include "shell_harness.h"

namespace {

class FindRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    FindSettingsReset();
  }
  void TearDown() override {
    FindSettingsReset();
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& html, const char* title) {
    const std::string page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << html;
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    return Window();
  }
  static XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
  static std::string Title(XvtWindow w) {
    char buf[256] = {};
    xvt_vobj_get_title(w, buf, sizeof buf);
    return buf;
  }
  // The selection as "leaf:from-to" in visible units; "caret" for none.
  static std::string Sel(View* v) {
    if (SelectionIsCaret(v->selection)) return "caret";
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    int leaf = 0;
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp && vp != a.vp; vp = VparaNextLeaf(vp)) ++leaf;
    return std::to_string(leaf) + ":" + std::to_string(ParaVisibleCount(a.vp->para, a.offset)) + "-" +
           std::to_string(ParaVisibleCount(b.vp->para, b.offset));
  }
};

TEST_F(FindRun, TheDialogSearchesThePageAndShowsTheWindowsState) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>Beta page</TITLE></HEAD><BODY><P>alpha beta</P><P>Beta gamma</P></BODY></HTML>",
      "Beta page");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  MenuCommand(pw, 1099);
  XvtWindow dlg = FindDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(Title(dlg), "Find / Replace");
  // Nothing to find yet: Find Next and the dialog's three buttons are off.
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, 1100));
  EXPECT_FALSE(xvt_vobj_is_enabled(Ctl(dlg, 1)));
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 6), "beta"));
  xvt_test_step();
  EXPECT_EQ(FindSettings().pattern, "beta");
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1100));
  EXPECT_TRUE(xvt_vobj_is_enabled(Ctl(dlg, 4)));
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find");
  // "&Match Case" off: both paragraphs' words are found in turn.
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "0:6-10");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find Next");
  EXPECT_EQ(xvt_scr_get_focus_vobj(), Ctl(dlg, 6));  // the field keeps the focus
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "1:0-4");
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "caret");
  EXPECT_STREQ(pw->statusText, "Not Found: beta");
  EXPECT_EQ(Title(Ctl(dlg, 14)), "Not Found: beta");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Wrap / Find");
  // Menu Find Next wraps to the top; a menu refresh that changes nothing
  // keeps the state.
  MenuCommand(pw, 1100);
  EXPECT_EQ(Sel(v), "0:6-10");
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find Next");
  EXPECT_STREQ(pw->statusText, "");
  PageWinUpdateMenus(pw);
  EXPECT_TRUE(FindWindowOf(pw)->lastMatch);
  // "&Match Case" on: the capital word no longer matches; the click ticks
  // the box and takes the state back to "Find".
  xvt_test_ctl_click(Ctl(dlg, 9));
  EXPECT_TRUE(xvt_ctl_is_checked(Ctl(dlg, 9)));
  EXPECT_FALSE(FindSettings().ignoreCase);
  EXPECT_EQ(Title(Ctl(dlg, 1)), "Find");
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "caret");
  // Backward from the end of the second paragraph finds the first word.
  xvt_test_ctl_click(Ctl(dlg, 10));
  EXPECT_FALSE(FindSettings().forward);
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "0:6-10");
  // A second Find / Replace raises the same dialog, its settings kept.
  MenuCommand(pw, 1099);
  EXPECT_EQ(FindDialogOf(pw), dlg);
  // Closing the page window takes the dialog with it.
  MenuCommand(pw, 1071);
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
}

TEST_F(FindRun, ReplaceAllRewritesPageAndTitleAndOneUndoPutsTheBytesBack) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>Cat page</TITLE></HEAD><BODY><P>a cat, a <B>ca</B>t</P><P>scatter</P></BODY></HTML>",
      "Cat page");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  MenuCommand(pw, 1099);
  XvtWindow dlg = FindDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 6), "cat"));
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 7), "dog"));
  xvt_test_ctl_click(Ctl(dlg, 8));  // whole words: "scatter" stays
  EXPECT_TRUE(FindSettings().wordStart && FindSettings().wordEnd);
  xvt_test_ctl_click(Ctl(dlg, 4));
  Tick();
  const std::string after = PageHtml(v);
  EXPECT_NE(after.find("<TITLE>dog page</TITLE>"), std::string::npos) << after;
  EXPECT_NE(after.find("a dog, a dog"), std::string::npos) << after;
  EXPECT_NE(after.find("scatter"), std::string::npos) << after;
  EXPECT_EQ(xvt_test_shown_title(pw->win).find("dog page") != std::string::npos, true)
      << xvt_test_shown_title(pw->win);
  EXPECT_TRUE(v->doc->flags & kDocModified);
  // One Undo takes every replacement back, the title's too.
  MenuCommand(pw, 32026);
  Tick();
  EXPECT_EQ(PageHtml(v), before);
  EXPECT_STREQ(v->doc->title, "Cat page");
}

TEST_F(FindRun, APageThatMayNotBeEditedRefusesReplacingButIsStillSearched) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>Ro</TITLE></HEAD><BODY><P>one cat</P></BODY></HTML>", "Ro");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  v->doc->flags |= kDocNotEditable;
  const std::string before = PageHtml(v);
  MenuCommand(pw, 1099);
  XvtWindow dlg = FindDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 6), "cat"));
  ASSERT_TRUE(xvt_test_ctl_type(Ctl(dlg, 7), "dog"));
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(dlg, 4));
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);  // the refusal says why
  EXPECT_EQ(PageHtml(v), before);
  // Find still finds; Replace then refuses and leaves the match selected.
  xvt_test_ctl_click(Ctl(dlg, 1));
  EXPECT_EQ(Sel(v), "0:4-7");
  xvt_test_push_answer(1);
  xvt_test_ctl_click(Ctl(dlg, 3));
  EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(PageHtml(v), before);
  EXPECT_EQ(Sel(v), "0:4-7");
}

}  // namespace
