// The frameset editor in a page window through the real start-up: the
// pointer over a border and an edge takes the editor's shapes, a drag on
// the border shows its outline above the frames, and Delete Frame removes
// the active frame as one step that Undo and Redo replay.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/frame_dialogs.h"
#include "shell/pane.h"
#include "shell_harness.h"

namespace {

class FramesetEditRun : public ShellRun {
 protected:
  static std::vector<View*> Frames(View* top) {
    std::vector<View*> out;
    std::vector<FrameNode*> stack{top->frameTree};
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->view) out.push_back(n->view);
        if (n->firstChild) stack.push_back(n->firstChild);
      }
    }
    return out;
  }
  static bool Loaded(View* f, const char* title) {
    return f && f->doc && f->doc->title && std::string(f->doc->title) == title && !(f->doc->flags & kDocLoading);
  }
  static std::string Cols(View* top) {
    char cols[100] = {};
    html_item_attr(top->doc->framesetText, cols, sizeof cols, "COLS");
    return cols;
  }
  PageWindow* OpenSite() {
    Start({std::string(BRELVO_FIXTURES) + "/frames/index.html"});
    EXPECT_TRUE(TickUntil([&] { return Shows("Frame Site"); }));
    PageWindow* pw = Window();
    EXPECT_TRUE(TickUntil([&] {
      PagePaneRefresh(pw);
      auto f = Frames(pw->view);
      return f.size() == 2 && Loaded(f[0], "Navigation") && Loaded(f[1], "Home");
    }));
    return pw;
  }
  // The boxes the first edit of the mended fixture page may bring ("Bad
  // HTML", once) and the one the edit asks, each answered with button 1.
  void AnswerAll(int n) {
    xvt_test_reset_boxes();
    for (int i = 0; i < n; ++i) xvt_test_push_answer(1);
  }
  bool Seen(const std::string& box) {
    for (const std::string& b : xvt_test_boxes_seen())
      if (b == box) return true;
    return false;
  }
};

TEST_F(FramesetEditRun, PointerShapesAndTheOutlineOfADrag) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  ASSERT_EQ(top->frameBorderCount, 1);
  const short bx = top->frameBorders[0].left;
  xvt_test_mouse_move(top->win, XvtPoint{150, static_cast<short>(bx + 2)});
  Tick();
  EXPECT_EQ(xvt_test_cursor_of(top->win), 1413);  // left and right
  xvt_test_mouse_move(top->win, XvtPoint{150, static_cast<short>(top->windowWidth - 1)});
  Tick();
  EXPECT_EQ(xvt_test_cursor_of(top->win), CURSOR_CROSS);  // a new frame from the edge

  // Pressed on the border and moved: the outline is a 6-pixel bar at the
  // new place, its sides windows above the frames.
  xvt_test_mouse_down(top->win, XvtPoint{150, static_cast<short>(bx + 2)});
  xvt_test_mouse_move(top->win, XvtPoint{150, static_cast<short>(bx + 42)});
  Tick();
  XvtRect r{};
  ASSERT_TRUE(FrameEditOutlineRect(top, &r));
  EXPECT_EQ(r.left, bx + 40);
  EXPECT_EQ(r.right, bx + 46);
  XvtWindow kids[64];
  const int n = xvt_win_get_children(top->win, kids, 64);
  int sides = 0, framesBefore = 0;
  for (int i = 0; i < n; ++i) {
    bool isFrame = false;
    for (View* f : Frames(top)) isFrame |= f->win == kids[i];
    if (isFrame && sides == 0) ++framesBefore;
    if (!isFrame && xvt_vobj_is_visible(kids[i])) ++sides;
  }
  EXPECT_EQ(sides, 4);
  EXPECT_EQ(framesBefore, 2) << "the outline's sides lie above the frames";
  // Released back where it began: no resize, no outline left.
  AnswerAll(0);
  xvt_test_mouse_up(top->win, XvtPoint{150, static_cast<short>(bx + 4)});
  Tick();
  EXPECT_FALSE(FrameEditOutlineRect(top, &r));
  EXPECT_EQ(xvt_win_get_children(top->win, kids, 64), 2);
  EXPECT_EQ(Cols(top), "200,*");
}

// A right click at an edge opens Frame Info on the frame there; a shift
// click there selects the frameset.
TEST_F(FramesetEditRun, EdgeClicksOpenFrameInfoOrSelectTheFrameset) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  auto frames = Frames(top);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(FrameInfoDialogOf(pw), NULL_WIN);
  xvt_test_click(top->win, XvtPoint{150, 1}, XVT_BUTTON_RIGHT);
  Tick();
  EXPECT_NE(FrameInfoDialogOf(pw), NULL_WIN);
  EXPECT_EQ(FrameActiveOf(pw), frames[0]);
  xvt_test_click(top->win, XvtPoint{150, static_cast<short>(top->windowWidth - 1)}, XVT_BUTTON_LEFT, XVT_TEST_SHIFT);
  Tick();
  EXPECT_EQ(top->activeFrame, nullptr) << "the frameset is selected";
  EXPECT_EQ(Cols(top), "200,*");
}

TEST_F(FramesetEditRun, DeleteFrameRemovesTheActiveFrame) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  auto frames = Frames(top);
  ASSERT_EQ(frames.size(), 2u);
  View* nav = frames[0];
  // Without an active frame the command has nothing to delete.
  const int beeps = xvt_test_beep_count();
  MenuCommand(pw, 1489, false);
  EXPECT_GT(xvt_test_beep_count(), beeps);
  EXPECT_EQ(Frames(top).size(), 2u);

  xvt_test_click(frames[1]->win, XvtPoint{150, 80});
  Tick();
  ASSERT_EQ(top->activeFrame, frames[1]);
  EXPECT_TRUE(FrameCanDelete(frames[1]));
  AnswerAll(2);
  MenuCommand(pw, 1489, false);
  Tick();
  EXPECT_TRUE(Seen("Frame Destroy: Did you intend to destroy the frame?"));
  xvt_test_reset_boxes();  // an answer the mended page did not take
  ASSERT_EQ(Frames(top).size(), 1u);
  EXPECT_EQ(Frames(top)[0], nav);
  EXPECT_EQ(Cols(top), "*");
  EXPECT_EQ(top->activeFrame, nullptr) << "the frameset is selected";
  EXPECT_TRUE(top->doc->flags & kDocModified);

  MenuCommand(pw, 32026, false);  // Undo
  Tick();
  EXPECT_EQ(Cols(top), "200,*");
  ASSERT_EQ(Frames(top).size(), 2u);
  EXPECT_EQ(Frames(top)[0], nav);
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(top)[1], "Home"); }));
  MenuCommand(pw, 1088, false);  // Redo
  Tick();
  EXPECT_EQ(Cols(top), "*");
  ASSERT_EQ(Frames(top).size(), 1u);
  EXPECT_EQ(Frames(top)[0], nav);
}


// A link pressed in the navigation frame and let go over the content
// frame becomes that frame's SRC (relative to the frameset page): the frame
// shows the page, the edit is one undo step of the frameset page.
TEST_F(FramesetEditRun, ALinkDroppedOnAFrameBecomesItsSrc) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  View* nav = Frames(top)[0];
  View* content = Frames(top)[1];
  const std::string before(top->doc->framesetText, html_text_len(top->doc->framesetText));
  auto src = [&] {
    char buf[100] = {};
    html_item_attr(top->doc->framesetText + FrameNodeOfView(content)->tagOffset, buf, sizeof buf, "SRC");
    return std::string(buf);
  };
  ASSERT_EQ(src(), "home.html");
  ASSERT_GE(ViewLinkAt(nav, 0, 0), -1);  // collects the link areas
  ASSERT_GT(nav->linkCount, 0);
  const LinkArea& a = nav->linkAreas[0];  // "Second", TARGET content
  const XvtPoint press{static_cast<short>((a.top + a.bottom) / 2 - nav->scrollY),
                       static_cast<short>((a.left + a.right) / 2 - nav->scrollX)};
  XvtPoint drop{150, 150};  // in the content frame
  xvt_vobj_translate_points(content->win, nav->win, &drop, 1);
  AnswerAll(2);
  xvt_test_mouse_down(nav->win, press);
  xvt_test_mouse_move(nav->win, XvtPoint{press.v, static_cast<short>(press.h + 20)});
  xvt_test_mouse_move(nav->win, drop);
  xvt_test_mouse_up(nav->win, drop);
  Tick();
  xvt_test_reset_boxes();
  EXPECT_EQ(src(), "second.html");
  EXPECT_TRUE(top->doc->flags & kDocModified);
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(top)[1], "Second"); }));
  EXPECT_EQ(Frames(top)[0], nav);
  EXPECT_TRUE(Loaded(nav, "Navigation"));
  MenuCommand(pw, 32026, false);  // Undo
  Tick();
  EXPECT_EQ(std::string(top->doc->framesetText, html_text_len(top->doc->framesetText)), before);
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(top)[1], "Home"); }));
}

// Frame Info's No Scroll and No Resize boxes: a click ticks the box, OK
// writes the entry with SCROLLING=No or NORESIZE, a second round unticks it
// and the entry loses it; Undo of both returns the frameset text's bytes.
struct InfoBox {
  short box;
  const char* attr;
};
class FrameInfoBoxes : public FramesetEditRun, public testing::WithParamInterface<InfoBox> {};

TEST_P(FrameInfoBoxes, ClickToggleTheFrameEntry) {
  const InfoBox c = GetParam();
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  View* content = Frames(top)[1];
  xvt_test_click(content->win, XvtPoint{150, 80});
  Tick();
  ASSERT_EQ(top->activeFrame, content);
  const std::string before(top->doc->framesetText, html_text_len(top->doc->framesetText));
  auto entry = [&] {
    FrameNode* node = FrameNodeOfView(content);
    const char* item = top->doc->framesetText + node->tagOffset;
    return std::string(item, html_item_len(item));
  };
  ASSERT_EQ(entry().find(c.attr), std::string::npos);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "ticked" : "unticked");
    AnswerAll(2);
    CmdFrameInfo(pw);
    XvtWindow dlg = FrameInfoDialogOf(pw);
    ASSERT_NE(dlg, NULL_WIN);
    XvtWindow box = xvt_win_get_ctl(dlg, c.box);
    ASSERT_NE(box, NULL_WIN);
    EXPECT_EQ(xvt_ctl_is_checked(box), !on);
    xvt_test_ctl_click(box);
    xvt_test_step();
    EXPECT_EQ(xvt_ctl_is_checked(box), on) << "the click toggles the box";
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    Tick();
    xvt_test_reset_boxes();
    EXPECT_FALSE(xvt_vobj_is_valid(dlg));
    EXPECT_EQ(entry().find(c.attr) != std::string::npos, on) << entry();
    EXPECT_EQ(Frames(top)[1], content) << "the frame keeps its view";
  }
  MenuCommand(pw, 32026, false);  // Undo
  MenuCommand(pw, 32026, false);
  Tick();
  EXPECT_EQ(std::string(top->doc->framesetText, html_text_len(top->doc->framesetText)), before);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FrameInfoBoxes, testing::Values(InfoBox{7, "SCROLLING"}, InfoBox{8, "NORESIZE"}),
                         [](const testing::TestParamInfo<InfoBox>& i) { return std::string(i.param.attr); });

}  // namespace

// A press taken while the frameset page is still arriving, released after
// its frames are built: the release ends the press (the pointer is let go,
// so the next click reaches the frame under it and makes it active).
TEST_F(FramesetEditRun, PressBeforeTheFramesArriveEndsAtItsRelease) {
  SilentServer server;
  Start({server.Url()});
  PageWindow* pw = Window();
  ASSERT_TRUE(pw && pw->view);
  View* top = pw->view;
  ASSERT_TRUE(TickUntil([&] {
    pollfd p{server.fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }));
  ASSERT_EQ(top->frameTree, nullptr);
  const XvtPoint at{200, 400};
  xvt_test_mouse_down(top->win, at);
  ASSERT_EQ(xvt_win_get_trapped(), top->win);
  // The page arrives while the button is held: a frameset of two frames
  // (whose own pages never come).
  const int conn = accept(server.fd, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  std::string request;
  char buf[512];
  for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = read(conn, buf, sizeof buf)) > 0;)
    request.append(buf, static_cast<size_t>(n));
  const std::string answer =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
      "<HTML><HEAD><TITLE>Late Frames</TITLE></HEAD>"
      "<FRAMESET COLS=\"30%,70%\"><FRAME SRC=\"a.html\"><FRAME SRC=\"b.html\"></FRAMESET></HTML>";
  ASSERT_EQ(write(conn, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  close(conn);
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    return Frames(pw->view).size() == 2;
  }));
  ASSERT_EQ(pw->view, top);
  xvt_test_mouse_up(top->win, at);
  Tick();
  EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
  EXPECT_FALSE(top->viewFlags & kViewFlagMouseDown);
}
