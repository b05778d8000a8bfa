// What a page window tells about its page while it is edited and browsed:
// the page-state icon follows the modified state, Undo and Redo offer only
// what there is, the status line drops texts that belong to something left
// behind, and Reload asks before it throws edits away.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/page.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/state_icon.h"
#include "shell/toolbar.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/position.h"
#include "view/vpara.h"

namespace {

constexpr long kUndo = 32026;
constexpr long kRedo = 1088;

class PageState : public ShellRun {
 protected:
  PageWindow* OpenPage() {
    page = userDir + "/page.html";
    std::ofstream(page) << "<HTML><HEAD><TITLE>Edit Me</TITLE></HEAD><BODY><P>Some text.</P></BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("Edit Me"); }));
    return Window();
  }
  // Places the caret after the page's first word and types.
  void TypeIntoPage(PageWindow* pw, const char* text) {
    View* v = pw->view;
    ViewPosition pos;
    ViewGetPosition(v, nullptr, VparaFirstLeaf(v->vparaRoot)->para->id, 4, &pos);
    pos.flags = kPosText;
    ViewCompletePosition(v, &pos);
    const XvtPoint at{static_cast<short>(pos.y + pos.lineAscent / 2 + 1 - v->scrollY),
                      static_cast<short>(pos.x + 1 - v->scrollX)};
    // (Away first: a press near the last one would count as its second.)
    xvt_test_click(pw->pane, XvtPoint{static_cast<short>(v->windowHeight - 5), static_cast<short>(v->windowWidth - 5)});
    xvt_test_click(pw->pane, at);
    Tick();
    xvt_test_type(pw->pane, text);
    Tick();
  }
  // The pixels of the page-state icon as the bar shows them.
  static std::vector<uint32_t> Icon(PageWindow* pw) {
    XvtTestImage im;
    EXPECT_TRUE(xvt_test_window_image(pw->bar, &im));
    const XvtRect r = StateIconRect();
    std::vector<uint32_t> px;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) px.push_back(im.at(x, y));
    return px;
  }
  std::string page;
};

// Typing makes the page modified and the icon shows it at once; undoing
// the typing brings the saved icon back. Undo is off until something was
// done, and Redo until something was undone.
TEST_F(PageState, IconAndUndoItemsFollowTheEdits) {
  PageWindow* pw = OpenPage();
  const std::vector<uint32_t> saved = Icon(pw);
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kUndo));
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kRedo));
  TypeIntoPage(pw, "abc");
  ASSERT_TRUE(pw->view->doc->flags & kDocModified);
  EXPECT_NE(Icon(pw), saved) << "the icon still says saved";
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, kUndo));
  MenuCommand(pw, kUndo);
  ASSERT_FALSE(pw->view->doc->flags & kDocModified);
  EXPECT_EQ(Icon(pw), saved);
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, kRedo));
}

// A tool-bar button's name shows while the pointer is over it, and goes
// when the pointer moves on to a gap of the strip or into the page.
TEST_F(PageState, AToolBarButtonsNameGoesWhenThePointerLeavesIt) {
  PageWindow* pw = OpenPage();
  XvtRect cut{};
  ASSERT_TRUE(ToolbarButtonRect(1, &cut));  // "Cut"
  const XvtPoint onCut{static_cast<short>((cut.top + cut.bottom) / 2), static_cast<short>((cut.left + cut.right) / 2)};
  struct Leave {
    const char* where;
    XvtWindow win;
    XvtPoint at;
  } const leaves[] = {
      {"the page", pw->pane, XvtPoint{static_cast<short>(pw->view->windowHeight - 5), 5}},
      {"the strip's end", pw->toolbar, XvtPoint{5, 1}},
  };
  for (const Leave& l : leaves) {
    xvt_test_mouse_move(pw->toolbar, onCut);
    ASSERT_STREQ(pw->statusText, "Cut");
    xvt_test_mouse_move(l.win, l.at);
    EXPECT_STREQ(pw->statusText, "") << "after moving to " << l.where;
  }
}

// The error of a page that could not be had goes with the page it was
// asked from: Backward shows the page before it without the old text.
TEST_F(PageState, BackwardLeavesAFailedFetchsTextBehind) {
  PageWindow* pw = OpenPage();
  const std::string two = userDir + "/two.html";
  std::ofstream(two) << "<HTML><HEAD><TITLE>Two</TITLE></HEAD><BODY><P>Second.</P></BODY></HTML>";
  OpenURL(two.c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Two"); }));
  xvt_test_push_answer(2);  // "Create File": Cancel
  const std::string missing = userDir + "/nothing-here.html";
  OpenURL(missing.c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_TRUE(TickUntil([&] { return xvt_test_pending_answers() == 0 && std::string(pw->statusText).find("nothing-here") != std::string::npos; }, 300)) << pw->statusText;
  MenuCommand(pw, kCmdBackward);
  ASSERT_TRUE(Shows("Edit Me"));
  EXPECT_STREQ(pw->statusText, "");
}

// Reload of an edited page asks first: "Cancel" keeps the edit (and the
// page still counts as modified), "Reload" gives the page as its file has
// it, unmodified and with nothing left to undo.
struct ReloadAnswer {
  int button;
  bool kept;
};
class ReloadOfAnEditedPage : public PageState, public testing::WithParamInterface<ReloadAnswer> {};

TEST_P(ReloadOfAnEditedPage, AsksBeforeTheEditsGo) {
  const ReloadAnswer c = GetParam();
  PageWindow* pw = OpenPage();
  TypeIntoPage(pw, "abc");
  ASSERT_NE(PageHtml(pw->view).find("abc"), std::string::npos) << PageHtml(pw->view);
  xvt_test_push_answer(c.button);
  MenuCommand(pw, kCmdReload);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Lose changes: Reloading will lose your changes.  Reload anyway?");
  if (!c.kept) {
    ASSERT_TRUE(TickUntil([&] { return PageHtml(pw->view).find("abc") == std::string::npos; }));
  }
  Tick(5);
  EXPECT_EQ(PageHtml(pw->view).find("abc") != std::string::npos, c.kept);
  EXPECT_EQ((pw->view->doc->flags & kDocModified) != 0, c.kept);
  EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, kUndo), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Answers, ReloadOfAnEditedPage,
                         testing::Values(ReloadAnswer{2, true}, ReloadAnswer{1, false}),
                         [](const testing::TestParamInfo<ReloadAnswer>& i) {
                           return std::string(i.param.kept ? "Cancel" : "Reload");
                         });

// An unedited page reloads without a question.
TEST_F(PageState, ReloadOfAnUneditedPageAsksNothing) {
  PageWindow* pw = OpenPage();
  MenuCommand(pw, kCmdReload);
  Tick(10);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_TRUE(Shows("Edit Me"));
}

}  // namespace

namespace {

// A new page that was never saved has no file to come back from: Reload
// (after "Reload" to the question) makes it a blank new page again, with
// no question about a missing file and nothing left modified.
TEST_F(PageState, ReloadOfANeverSavedPageMakesItBlankAgain) {
  MenuCommand(OpenPage(), 1308);  // New Page
  ASSERT_TRUE(TickUntil([&] { return Window(1) && Window(1)->view && Window(1)->view->doc && Window(1)->view->vparaRoot; }, 50));
  PageWindow* pw = Window(1);
  DocInfo* doc = pw->view->doc;
  ASSERT_TRUE(doc->flags & (kDocUntitled | kDocNewPage));
  xvt_test_click(pw->pane, XvtPoint{20, 20});
  xvt_test_type(pw->pane, "abc");
  Tick();
  ASSERT_NE(PageHtml(pw->view).find("abc"), std::string::npos) << PageHtml(pw->view);
  xvt_test_push_answer(1);  // "Reload"
  MenuCommand(pw, kCmdReload);
  Tick(20);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u) << xvt_test_boxes_seen().back();
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Lose changes: Reloading will lose your changes.  Reload anyway?");
  ASSERT_EQ(pw->view->doc, doc);
  EXPECT_EQ(PageHtml(pw->view).find("abc"), std::string::npos) << PageHtml(pw->view);
  EXPECT_FALSE(doc->flags & kDocModified);
  EXPECT_FALSE(doc->flags & kDocLoadFailed);
  EXPECT_TRUE(doc->root);
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, kUndo));
  // The blank page takes typing as a new one does.
  xvt_test_click(pw->pane, XvtPoint{30, 40});
  xvt_test_type(pw->pane, "qjq");
  Tick();
  EXPECT_NE(PageHtml(pw->view).find("qjq"), std::string::npos) << PageHtml(pw->view);
}

}  // namespace
