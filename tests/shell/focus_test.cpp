// Where the keyboard focus of a page window is decides where the caret
// shows and what the keys and the Edit commands act on: the pane (the page)
// or a field of the bar.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/toolkit/xvt_ctl.h"
#include "shell_harness.h"
#include "view/caret.h"
#include "view/top_state.h"
#include "view/view.h"

namespace {

class FocusRun : public ShellRun {
 protected:
  // A page in the user folder (writable, so it may be edited without a
  // question), opened and shown.
  PageWindow* OpenPage(const std::string& body, const char* title = "Focus Page") {
    path = userDir + "/focus.html";
    std::ofstream(path) << "<HTML><HEAD><TITLE>" << title << "</TITLE></HEAD><BODY>" << body << "</BODY></HTML>\n";
    Start({path});
    if (!TickUntil([&] { return Shows(title); })) return nullptr;
    return Window();
  }
  // A click in the pane at a point of the page's text, then the idle pass.
  // The pane counts clicks near the last one as a double click whatever
  // came between, so each click goes to a point of its own.
  void ClickPane(PageWindow* pw) {
    static short x = 20;
    x = static_cast<short>(x >= 200 ? 20 : x + 12);
    xvt_test_click(pw->pane, XvtPoint{20, x});
    Tick(2);
  }
  std::string path;
};

const char* kText = "<P>Some words to click into, and more words after them.</P><P>A second paragraph.</P>";

TEST_F(FocusRun, AClickInThePaneGivesTheViewTheCaretAndItBlinks) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  ASSERT_EQ(caretView, v);
  TopWindowState* t = v->topState;
  ASSERT_TRUE(t->caretFlags & kCaretWanted);
  ASSERT_TRUE(t->caretFlags & kCaretFocus);
  // The idle pass blinks it: it goes off and on again within a second.
  bool sawOff = false, sawOn = false;
  for (int i = 0; i < 20; ++i) {
    Tick();
    if (t->caretFlags & kCaretDrawn) sawOn = true;
    else sawOff = true;
  }
  EXPECT_TRUE(sawOff && sawOn);
}

TEST_F(FocusRun, TheCaretBoxIsOnTheScreenExactlyWhenItIsDrawn) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  TopWindowState* t = v->topState;
  ASSERT_EQ(caretView, v);
  const int x = t->caretX, y = t->caretY - 2;
  auto pixelShown = [&] { return xvt_test_pixel(pw->pane, x, y); };
  // The pixel where the caret stands, with the caret off.
  for (int i = 0; i < 20 && (t->caretFlags & kCaretDrawn); ++i) Tick();
  ASSERT_FALSE(t->caretFlags & kCaretDrawn);
  const uint32_t under = pixelShown();
  for (int i = 0; i < 20 && !(t->caretFlags & kCaretDrawn); ++i) Tick();
  ASSERT_TRUE(t->caretFlags & kCaretDrawn);
  EXPECT_NE(pixelShown(), under);
  // A redraw of the pane (an update, a scroll there and back) keeps the box
  // as the state says: no ghost left behind, none lost.
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a repaint of the whole pane", [&] { ViewRedrawAll(v); }},
      {"an update of the pane", [&] { xvt_dwin_invalidate_rect(pw->pane, nullptr); xvt_dwin_update(pw->pane); }},
      {"a scroll down and back", [&] { xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineDown);
                                         xvt_test_step();
                                         xvt_test_scroll(pw->pane, VSCROLL, XvtTestScroll::LineUp);
                                         xvt_test_step(); }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 20 && !(t->caretFlags & kCaretDrawn); ++i) Tick();
    c.act();
    xvt_test_step();
    const bool drawn = t->caretFlags & kCaretDrawn;
    EXPECT_EQ(pixelShown() != under, drawn) << c.what;
    // And a blink later the pixel follows the state again.
    Tick(7);
    EXPECT_EQ(pixelShown() != under, static_cast<bool>(t->caretFlags & kCaretDrawn)) << c.what << ", a blink later";
  }
}

TEST_F(FocusRun, AFieldOfTheBarTakesTheCaretAwayAndThePaneGivesItBack) {
  PageWindow* pw = OpenPage(kText);
  ASSERT_NE(pw, nullptr);
  ClickPane(pw);
  View* v = pw->view;
  ASSERT_EQ(caretView, v);
  for (short id : {kBarTitleField, kBarLocationList}) {
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(pw->bar, id));
    Tick(2);
    EXPECT_EQ(caretView, nullptr) << "field " << id;
    EXPECT_FALSE(v->topState->caretFlags & kCaretDrawn) << "field " << id;
    ClickPane(pw);
    EXPECT_EQ(caretView, v) << "field " << id;
  }
}

}  // namespace
