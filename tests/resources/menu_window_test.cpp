// Menu bars on real windows: the resource's bar is shown for the active
// window, items and accelerators reach the window's handler as commands,
// and item state changes take effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_menu.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"

namespace {

// Records the commands that menu bars send to their windows and compares them with what simulated
// clicks and key presses should give. Most tests open a window through the fixture with a small
// number as its window data; Handler adds each E_COMMAND under that number to the list behind
// Commands(), and the test then reads the list. The list outlives a single test, so SetUp empties
// it, and it also installs the resource menu loader before a window is opened. Input is sent only
// after the window has been given the focus.
struct Cmd {
  long window;
  long tag;
  bool shift;
  bool control;
  bool operator==(const Cmd& o) const {
    return window == o.window && tag == o.tag && shift == o.shift && control == o.control;
  }
};

// The list is a local static, built at the first call. All callers get a reference to the same
// list, so a clear in a test is seen by Handler.
std::vector<Cmd>& Commands() {
  static std::vector<Cmd> c;
  return c;
}

// Stores the window's data instead of its handle, so expected results can be written with plain
// numbers such as {2, 1308, false, true}. Other events are ignored.
long Handler(XvtWindow w, XvtEvent* e) {
  if (e->type == E_COMMAND)
    Commands().push_back({static_cast<long>(xvt_vobj_get_data(w)), e->v.cmd.tag, e->v.cmd.shift, e->v.cmd.control});
  return 0;
}

class MenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    xvt_menu_set_loader(xvt_res_get_menu, xvt_res_free_menu);
    Commands().clear();
  }
  // Returns a window that is ready for input: the focus makes it the active one, and the step lets
  // the toolkit act on that before the test looks at the bar. The id comes back as Cmd::window.
  XvtWindow Open(int menu, long id) {
    XvtRect r{10, 10, 210, 310};
    XvtWindow w = xvt_win_create(W_DOC, &r, "page", menu, xvt_test_app(), WSF_SIZE | WSF_CLOSE, Handler, id);
    xvt_scr_set_focus_vobj(w);
    xvt_test_step();
    return w;
  }
};

TEST_F(MenuWindow, ActiveWindowsBarIsShownAndItsItemsSendCommands) {
  XvtWindow page = Open(1053, 1);
  ASSERT_NE(page, NULL_WIN);
  EXPECT_EQ(xvt_menu_shown_window(), page);
  std::vector<std::string> titles = xvt_test_menu_titles();
  ASSERT_EQ(titles.size(), 8u);
  EXPECT_EQ(titles[0], "&File");
  EXPECT_EQ(titles[7], "&Help");
  // Items at every depth: a top item, a sub-menu item, a sub-sub-menu item.
  for (long tag : {1308L, 1122L, 1166L, 1217L}) {
    // Emptied for each tag, so that a size of 1 below proves this click sent exactly one command.
    Commands().clear();
    ASSERT_TRUE(xvt_test_menu_click(tag)) << tag;
    ASSERT_EQ(Commands().size(), 1u) << tag;
    EXPECT_EQ(Commands()[0].window, 1);
    EXPECT_EQ(Commands()[0].tag, tag);
  }
  xvt_vobj_destroy(page);
}

TEST_F(MenuWindow, AcceleratorsSendTheirCommandWithModifiers) {
  XvtWindow page = Open(1053, 2);
  ASSERT_NE(page, NULL_WIN);
  xvt_test_char(page, 'n', XVT_TEST_CONTROL);
  xvt_test_char(page, 'n', XVT_TEST_CONTROL | XVT_TEST_SHIFT);
  xvt_test_char(page, '3', XVT_TEST_CONTROL);
  xvt_test_char(page, 'f', XVT_TEST_CONTROL);   // written with blanks in the item; still a key
  xvt_test_key(page, XvtTestKey::Enter, XVT_TEST_SHIFT);
  // Order and number count as well as content. The same letter gives 1308 with Control and 1307
  // with Shift and Control, so the modifiers take part in the match.
  std::vector<Cmd> want = {{2, 1308, false, true}, {2, 1307, true, true}, {2, 1168, false, true},
                           {2, 1255, false, true}, {2, 1105, true, false}};
  EXPECT_EQ(Commands(), want);
  // A plain letter is typing, not a command.
  Commands().clear();
  xvt_test_char(page, 'n');
  EXPECT_TRUE(Commands().empty());
  xvt_vobj_destroy(page);
}

TEST_F(MenuWindow, GreyedItemsAndMenusSendNothing) {
  XvtWindow page = Open(1053, 3);
  ASSERT_NE(page, NULL_WIN);
  EXPECT_FALSE(xvt_test_menu_click(1248));  // greyed in the resource
  // Turning off the parent must block 1107 on all three ways in: the click, the key and
  // xvt_menu_choose. The empty list further down covers them together.
  xvt_menu_set_item_enabled(page, 1101, false);  // the whole Element menu
  EXPECT_FALSE(xvt_menu_is_item_enabled(page, 1101));
  EXPECT_FALSE(xvt_test_menu_click(1107));
  xvt_test_char(page, 'l', XVT_TEST_CONTROL);  // Link...'s key
  EXPECT_FALSE(xvt_menu_choose(page, 1107));
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(xvt_menu_is_item_enabled(page, 1107));     // the item itself is on
  EXPECT_FALSE(xvt_menu_is_item_choosable(page, 1107));  // but cannot be chosen
  // Only the parent is switched back on. That 1107 can be chosen again shows its own state was
  // never touched.
  xvt_menu_set_item_enabled(page, 1101, true);
  EXPECT_TRUE(xvt_menu_is_item_choosable(page, 1107));
  xvt_test_char(page, 'l', XVT_TEST_CONTROL);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].tag, 1107);
  xvt_vobj_destroy(page);
}

TEST_F(MenuWindow, CheckAndRetitleDoNotTickOnClick) {
  XvtWindow page = Open(1053, 4);
  ASSERT_NE(page, NULL_WIN);
  EXPECT_TRUE(xvt_menu_is_item_checked(page, 1485));
  EXPECT_FALSE(xvt_menu_is_item_checked(page, 1273));
  ASSERT_TRUE(xvt_test_menu_click(1273));
  EXPECT_FALSE(xvt_menu_is_item_checked(page, 1273));  // the program ticks, not the click
  xvt_menu_set_item_checked(page, 1273, true);
  EXPECT_TRUE(xvt_menu_is_item_checked(page, 1273));

  char buf[64];
  xvt_menu_set_item_title(page, 1117, ResStringText(609));
  ASSERT_NE(xvt_menu_get_item_title(page, 1117, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "E~xit Heading Format");
  // For a tag that is not in the bar the buffer is emptied too, so the title read just before
  // cannot be taken for the answer.
  EXPECT_EQ(xvt_menu_get_item_title(page, 4242, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "");
  xvt_vobj_destroy(page);
}

TEST_F(MenuWindow, EachWindowHasItsOwnCopyAndTheActiveOneIsShown) {
  XvtWindow a = Open(1053, 5);
  XvtWindow b = Open(1276, 6);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(xvt_menu_shown_window(), b);
  // 1308 is an item of both bars, so its staying on in b shows that the two windows share no item
  // state.
  xvt_menu_set_item_enabled(a, 1308, false);
  EXPECT_TRUE(xvt_menu_is_item_enabled(b, 1308));
  ASSERT_TRUE(xvt_test_menu_click(1334));  // MiniWeb "Web"
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].window, 6);
  xvt_vobj_raise(a);
  xvt_test_step();
  EXPECT_EQ(xvt_menu_shown_window(), a);
  // The item was greyed while b was active; the change must still hold when a's bar is shown
  // again.
  EXPECT_FALSE(xvt_test_menu_click(1308));
  xvt_vobj_destroy(b);
  xvt_vobj_destroy(a);
  xvt_test_step();
  EXPECT_EQ(xvt_menu_shown_window(), NULL_WIN);
}

TEST_F(MenuWindow, RunTimeTreeReplacesItemsAndKeys) {
  XvtWindow page = Open(1406, 7);
  ASSERT_NE(page, NULL_WIN);
  // The caller owns the returned tree and frees it. The click below comes after the free, so the
  // window must not depend on that memory once xvt_menu_set_tree has returned.
  XvtMenuBar* tree = xvt_menu_get_tree(page);
  ASSERT_NE(tree, nullptr);
  XvtMenuItem extra;
  extra.tag = 1999;
  extra.text = "&Extra\tCtrl+E";
  tree->menus[0].children.push_back(extra);
  // The key is entered in accels beside the hint in the item's text. It is stored as 'E' and must
  // answer to a typed 'e'.
  tree->accels.push_back(XvtAccel{'E', XVT_MOD_CONTROL, 1999});
  xvt_menu_set_tree(page, tree);
  xvt_menu_free_tree(tree);
  ASSERT_TRUE(xvt_test_menu_click(1999));
  xvt_test_char(page, 'e', XVT_TEST_CONTROL);
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[1].tag, 1999);
  xvt_vobj_destroy(page);
}

TEST_F(MenuWindow, AHandlerMayCloseItsWindowOrRebuildItsMenusInACommand) {
  // Destroys the window, or replaces its whole menu tree, while the command from that very menu is
  // still being delivered. The toolkit must not use the old window or items after the handler
  // returns.
  auto closer = [](XvtWindow w, XvtEvent* e) -> long {
    if (e->type == E_COMMAND && e->v.cmd.tag == 1071) xvt_vobj_destroy(w);
    if (e->type == E_COMMAND && e->v.cmd.tag == 1308) {
      XvtMenuBar* tree = xvt_menu_get_tree(w);
      xvt_menu_set_tree(w, tree);
      xvt_menu_free_tree(tree);
    }
    return 0;
  };
  XvtRect r{10, 10, 210, 310};
  XvtWindow w = xvt_win_create(W_DOC, &r, "page", 1053, xvt_test_app(), 0, closer, 9);
  xvt_scr_set_focus_vobj(w);
  xvt_test_step();
  // The rebuild goes first, so the click on 1071 also shows that the replaced bar still works.
  ASSERT_TRUE(xvt_test_menu_click(1308));
  xvt_test_step();
  ASSERT_TRUE(xvt_test_menu_click(1071));
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(w));
  // The first window is gone by now, so a second one is needed to close from a key instead of a
  // click.
  XvtWindow again = xvt_win_create(W_DOC, &r, "page", 1053, xvt_test_app(), 0, closer, 10);
  xvt_scr_set_focus_vobj(again);
  xvt_test_step();
  xvt_test_char(again, 'q', XVT_TEST_CONTROL);  // Close by its key
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(again));
}

TEST_F(MenuWindow, WindowsWithoutMenusUseNoKeysOfTheirOwn) {
  XvtRect r{10, 10, 110, 110};
  XvtWindow plain = xvt_win_create(W_DOC, &r, "plain", 0, xvt_test_app(), 0, Handler, 8);
  ASSERT_NE(plain, NULL_WIN);
  xvt_scr_set_focus_vobj(plain);
  // Control+N is a command in bar 1053, but this window was created with menu 0 and has no bar to
  // look it up in.
  xvt_test_char(plain, 'n', XVT_TEST_CONTROL);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(xvt_menu_get_tree(plain), nullptr);
  xvt_vobj_destroy(plain);
}

}  // namespace
