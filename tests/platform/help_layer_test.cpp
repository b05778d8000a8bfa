// Context help: F1 gives the focused window an E_HELP naming the object;
// the help file finds the topic of a window, a child window or a menu item.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_help.h"

namespace {

std::vector<XvtWindow> helpObjects;
std::vector<long> shown;

long Handler(XvtWindow, XvtEvent* e) {
  if (e->type == E_HELP) helpObjects.push_back(e->v.help.obj);
  return 0;
}

class HelpLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    helpObjects.clear();
    shown.clear();
    file_ = xvt_help_open_helpfile("help", 0);
    xvt_help_set_display(file_, [](XvtHelpFile, XvtWindow, long topic) { shown.push_back(topic); });
  }
  void TearDown() override { xvt_help_close_helpfile(file_); }
  XvtHelpFile file_ = nullptr;
};

TEST_F(HelpLayer, HelpKeyMakesAHelpEventForTheFocusedWindow) {
  XvtRect r{10, 10, 110, 210};
  XvtWindow w = xvt_win_create(W_DOC, &r, "w", 0, xvt_test_app(), 0, Handler, 0);
  ASSERT_NE(w, NULL_WIN);
  xvt_test_key(w, XvtTestKey::F1);
  ASSERT_EQ(helpObjects.size(), 1u);
  EXPECT_EQ(helpObjects[0], w);
  xvt_test_key(w, XvtTestKey::F1, XVT_TEST_SHIFT);  // Shift+F1 is an ordinary key
  EXPECT_EQ(helpObjects.size(), 1u);
  xvt_vobj_destroy(w);
}

TEST_F(HelpLayer, TopicsOfWindowsChildrenAndMenuItems) {
  XvtRect r{10, 10, 110, 210};
  XvtWindow top = xvt_win_create(W_DOC, &r, "w", 0, xvt_test_app(), 0, Handler, 0);
  XvtRect cr{0, 0, 20, 20};
  XvtWindow child = xvt_win_create(W_PLAIN, &cr, "", 0, top, 0, Handler, 0);
  ASSERT_TRUE(top && child);
  EXPECT_EQ(xvt_help_get_topic(file_, top, 0), -1);
  xvt_help_set_win_assoc(file_, top, 40, 0);
  xvt_help_set_menu_assoc(file_, top, 1099, 41, 0);
  EXPECT_EQ(xvt_help_get_topic(file_, child, 0), 40);  // a child has its window's topic
  EXPECT_EQ(xvt_help_get_topic(file_, top, 1099), 41);
  EXPECT_EQ(xvt_help_get_topic(file_, child, 1099), -1);  // menu items are the window's own
  XvtEvent ev;
  ev.type = E_HELP;
  ev.v.help.obj = child;
  EXPECT_TRUE(xvt_help_process_event(file_, top, &ev));
  ev.v.help.tag = 1099;
  EXPECT_TRUE(xvt_help_process_event(file_, top, &ev));
  EXPECT_EQ(shown, (std::vector<long>{40, 41}));
  ev.type = E_CHAR;
  EXPECT_FALSE(xvt_help_process_event(file_, top, &ev));
  xvt_vobj_destroy(top);
  // Associations of a window that went do not pass to a new one.
  XvtWindow again = xvt_win_create(W_DOC, &r, "w", 0, xvt_test_app(), 0, Handler, 0);
  EXPECT_EQ(xvt_help_get_topic(file_, again, 0), -1);
  xvt_vobj_destroy(again);
}

}  // namespace
