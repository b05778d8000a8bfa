// Creation, destruction and the registry of live windows; dispatch, posted
// events, nested loops and the event hook.
#include <gtest/gtest.h>

#include "platform/toolkit/xvt_draw.h"
#include "window_test_log.h"

using namespace wlog;
using testing::ElementsAre;

namespace {

// Drives windows through creation, event delivery and destruction, then compares the text lines
// that the shared handler logged. A test usually opens windows whose data words serve as ids,
// discards the set-up lines with Take(), acts, and checks what was logged. Creation, dispatch and
// destruction report inside the call itself, while posted events and updates wait until the loop
// runs. Handlers are lambdas without captures, so whatever they share with the test sits in static
// or namespace-level variables.
class Lifecycle : public WindowTest {};

TEST_F(Lifecycle, EventsComeInOrderCreateSizeUpdateDestroy) {
  // The rectangle is 100 high and 200 wide. The size line prints width first and the update line
  // prints top, left, bottom, right, so the same area reads 200x100 and then 0,0,100,200.
  XvtWindow w = Doc(1, Rect(10, 10, 110, 210));
  ASSERT_NE(w, NULL_WIN);
  // E_CREATE and E_SIZE arrive inside xvt_win_create; the update later.
  EXPECT_THAT(Take(), ElementsAre("1 create", "1 size 200x100", "1 focus in"));
  xvt_test_step();
  EXPECT_THAT(Take(), ElementsAre("1 update 0,0,100,200"));
  xvt_vobj_destroy(w);
  EXPECT_THAT(Only(Take(), "destroy"), ElementsAre("1 destroy"));
}

TEST_F(Lifecycle, CreateSeesItsDataWordAndSize) {
  // Static, because a lambda has to be free of captures to convert to a handler pointer. Both are
  // filled during E_CREATE, before xvt_win_create has returned the handle to the test.
  static XvtRect seen;
  static long data;
  auto h = [](XvtWindow w, XvtEvent* e) -> long {
    if (e->type == E_CREATE) {
      data = static_cast<long>(xvt_vobj_get_data(w));
      xvt_vobj_get_client_rect(w, &seen);
    }
    return 0;
  };
  XvtRect r = Rect(20, 30, 70, 130);
  XvtWindow w = xvt_win_create(W_DOC, &r, "x", 0, xvt_test_app(), 0, h, 77);
  ASSERT_NE(w, NULL_WIN);
  EXPECT_EQ(data, 77);
  // The client rectangle holds the size, not the position in the parent: 70 - 20 gives 50 and 130
  // - 30 gives 100.
  EXPECT_EQ(seen.bottom, 50);
  EXPECT_EQ(seen.right, 100);
}

TEST_F(Lifecycle, ChildrenAreDestroyedBeforeTheirParent) {
  XvtWindow top = Doc(1);
  XvtWindow a = Child(top, 2);
  XvtWindow a1 = Child(a, 3, Rect(1, 1, 10, 10));
  XvtWindow b = Child(top, 4);
  ASSERT_TRUE(top && a && a1 && b);
  XvtWindow kids[4] = {};
  // Only direct children are counted, in the order they were created; a1 belongs to a and is left
  // out.
  EXPECT_EQ(xvt_win_get_children(top, kids, 4), 2);
  EXPECT_EQ(kids[0], a);
  EXPECT_EQ(kids[1], b);
  EXPECT_EQ(xvt_vobj_get_parent(a1), a);
  Take();
  xvt_vobj_destroy(top);
  // Each subtree is finished before the next sibling starts: 3 goes before its parent 2, then 4,
  // and the top window 1 comes last.
  EXPECT_THAT(Only(Take(), "destroy"), ElementsAre("3 destroy", "2 destroy", "4 destroy", "1 destroy"));
  for (XvtWindow w : {top, a, a1, b}) EXPECT_FALSE(xvt_vobj_is_valid(w));
}

TEST_F(Lifecycle, CallsOnADestroyedHandleDoNothing) {
  XvtWindow w = Doc(1);
  xvt_vobj_destroy(w);
  EXPECT_FALSE(xvt_vobj_is_valid(w));
  // None of these may touch the freed record (the sanitizer would say so).
  xvt_vobj_set_data(w, 5);
  EXPECT_EQ(xvt_vobj_get_data(w), 0);
  xvt_vobj_set_title(w, "gone");
  // The buffer starts non-empty, so the empty result shows that the call on a dead handle still
  // writes the string.
  char title[8] = "x";
  EXPECT_STREQ(xvt_vobj_get_title(w, title, sizeof title), "");
  xvt_dwin_invalidate_rect(w, nullptr);
  xvt_dwin_update(w);
  xvt_vobj_set_visible(w, true);
  XvtRect r = Rect(1, 2, 3, 4);
  xvt_vobj_move(w, &r);
  // r.right is 4 going in, so reading 0 afterwards shows that the call cleared it and did not just
  // return early.
  xvt_vobj_get_client_rect(w, &r);
  EXPECT_EQ(r.right, 0);
  XvtEvent ev;
  EXPECT_EQ(xvt_win_dispatch_event(w, &ev), 0);
  xvt_win_post_event(w, &ev);
  EXPECT_EQ(xvt_timer_create(w, 10), 0);
  xvt_vobj_destroy(w);  // twice is harmless
  xvt_test_step();
  EXPECT_TRUE(Only(Take(), "user").empty());
}

TEST_F(Lifecycle, HandlerMayDestroyItsWindowAndParentFromInsideEvents) {
  // A child that destroys its parent while it is itself being destroyed,
  // and a window that destroys itself on a click.
  static XvtWindow parent;
  // Destroying the child sends it E_DESTROY, and its handler then destroys the parent, whose own
  // teardown meets a child already on its way out. Each window must still get exactly one
  // E_DESTROY.
  auto child = [](XvtWindow w, XvtEvent* e) -> long {
    Handler(w, e);
    if (e->type == E_DESTROY) xvt_vobj_destroy(parent);
    return 0;
  };
  parent = Doc(1);
  XvtRect r = Rect(0, 0, 20, 20);
  XvtWindow c = xvt_win_create(W_NO_BORDER, &r, "", 0, parent, 0, child, 2);
  ASSERT_NE(c, NULL_WIN);
  Take();
  xvt_vobj_destroy(c);
  EXPECT_THAT(Only(Take(), "destroy"), ElementsAre("2 destroy", "1 destroy"));
  EXPECT_FALSE(xvt_vobj_is_valid(parent));

  auto selfish = [](XvtWindow w, XvtEvent* e) -> long {
    // Logged before the destroy, because the line takes its id from the data word and a destroyed
    // handle reads back 0.
    Handler(w, e);
    if (e->type == E_MOUSE_DOWN) xvt_vobj_destroy(w);
    return 0;
  };
  XvtRect d = Rect(10, 10, 60, 60);
  XvtWindow s = xvt_win_create(W_DOC, &d, "s", 0, xvt_test_app(), 0, selfish, 3);
  xvt_test_step();
  Take();
  xvt_test_mouse_down(s, Pt(5, 5));
  EXPECT_FALSE(xvt_vobj_is_valid(s));
  EXPECT_THAT(Only(Take(), "destroy"), ElementsAre("3 destroy"));
}

TEST_F(Lifecycle, WindowDestroyedDuringCreateGivesNullAndNoChildrenForDyingParents) {
  auto refuse = [](XvtWindow w, XvtEvent* e) -> long {
    // The window dies while xvt_win_create is still running, so the call has to notice and return
    // NULL_WIN instead of a handle that is already dead.
    if (e->type == E_CREATE) xvt_vobj_destroy(w);
    return 0;
  };
  XvtRect r = Rect(0, 0, 10, 10);
  EXPECT_EQ(xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, refuse, 0), NULL_WIN);

  // A window being destroyed takes no new children from its children's handlers.
  static XvtWindow made = NULL_WIN;
  static XvtWindow top = NULL_WIN;
  auto spawner = [](XvtWindow, XvtEvent* e) -> long {
    if (e->type == E_DESTROY) {
      XvtRect c = Rect(0, 0, 5, 5);
      made = xvt_win_create(W_NO_BORDER, &c, "", 0, top, 0, Handler, 9);
    }
    return 0;
  };
  top = Doc(1);
  xvt_win_create(W_NO_BORDER, &r, "", 0, top, 0, spawner, 2);
  // Destroying top destroys the child first; its E_DESTROY handler then asks for a new child of
  // top, which is in the middle of being destroyed.
  xvt_vobj_destroy(top);
  EXPECT_EQ(made, NULL_WIN);
  EXPECT_FALSE(xvt_vobj_is_valid(top));
}

TEST_F(Lifecycle, DispatchCallsTheHandlerNowAndReturnsItsResult) {
  auto h = [](XvtWindow w, XvtEvent* e) -> long {
    Handler(w, e);
    return e->type == E_USER ? e->v.user.id * 2 : 0;
  };
  XvtRect r = Rect(0, 0, 10, 10);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, h, 1);
  Take();
  XvtEvent ev;
  ev.type = E_USER;
  ev.v.user.id = 21;
  // No loop step comes between this call and the checks, so both the result, 21 * 2 = 42, and the
  // log line must come from a direct call of the handler.
  EXPECT_EQ(xvt_win_dispatch_event(w, &ev), 42);
  EXPECT_THAT(Take(), ElementsAre("1 user 21"));
}

TEST_F(Lifecycle, PostedEventsArriveInOrderAndNeverAtAWindowThatWent) {
  XvtWindow a = Doc(1);
  XvtWindow b = Doc(2);
  xvt_test_step();
  Take();
  XvtEvent ev;
  ev.type = E_USER;
  // One XvtEvent is reused for all six posts. The ids 1, 2, 3 can only arrive if each post keeps
  // its own copy; a kept pointer would deliver 3 every time.
  for (long id : {1, 2, 3}) {
    ev.v.user.id = id;
    xvt_win_post_event(a, &ev);
    xvt_win_post_event(b, &ev);
  }
  EXPECT_TRUE(Take().empty());  // nothing before the loop runs
  // Three events for b are still queued here and must be dropped with it.
  xvt_vobj_destroy(b);
  Take();
  XvtWindow c = Doc(3);  // a successor must not receive b's events
  (void)c;
  xvt_test_step();
  EXPECT_THAT(Only(Take(), "user"), ElementsAre("1 user 1", "1 user 2", "1 user 3"));
}

// Each E_USER handler posts the next and runs a nested loop.
long nestedDepth = 0;
// Ids 1 and 2 post their successor and run a nested loop to deliver it; id 3 posts nothing, which
// ends the recursion. The enter and leave lines bracket each call, so the log shows the nesting.
long Nesting(XvtWindow w, XvtEvent* e) {
  if (e->type != E_USER) return 0;
  Lines().push_back("enter " + std::to_string(e->v.user.id));
  if (e->v.user.id < 3) {
    XvtEvent next;
    next.type = E_USER;
    next.v.user.id = e->v.user.id + 1;
    // Posted before the nested loop starts, so that loop already has the event to deliver.
    xvt_win_post_event(w, &next);
    ++nestedDepth;
    xvt_app_process_pending_events();
    --nestedDepth;
  }
  // The event is read again after the nested loop, so its contents have to survive the inner
  // deliveries.
  Lines().push_back("leave " + std::to_string(e->v.user.id));
  return 0;
}

TEST_F(Lifecycle, ProcessPendingEventsNestsThreeDeep) {
  XvtRect r = Rect(0, 0, 10, 10);
  XvtWindow w = xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, Nesting, 1);
  xvt_test_step();
  Take();
  XvtEvent ev;
  ev.type = E_USER;
  ev.v.user.id = 1;
  xvt_win_post_event(w, &ev);
  // This one call delivers event 1, and the calls nested in its handler deliver 2 and 3. The leave
  // lines therefore come out in reverse, 3, 2, 1, as the loops unwind.
  xvt_app_process_pending_events();
  EXPECT_THAT(Take(), ElementsAre("enter 1", "enter 2", "enter 3", "leave 3", "leave 2", "leave 1"));
  EXPECT_EQ(nestedDepth, 0);
}

TEST_F(Lifecycle, EventHookTakesEventsBeforeTheHandler) {
  // Returning 0 takes the event away from the handler and 1 lets it through, so only the user
  // event with id 7 is held back.
  auto hook = [](XvtWindow, XvtEvent* e) -> long { return e->type == E_USER && e->v.user.id == 7 ? 0 : 1; };
  // The unary plus turns the lambda into a plain function pointer, which can then be cast to the
  // long that attributes hold. NULL_WIN sets it for the application and not for one window.
  xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, reinterpret_cast<long>(+hook));
  XvtWindow w = Doc(1);
  xvt_test_step();
  Take();
  XvtEvent ev;
  ev.type = E_USER;
  ev.v.user.id = 7;
  xvt_win_post_event(w, &ev);
  ev.v.user.id = 8;
  xvt_win_post_event(w, &ev);
  xvt_test_step();
  EXPECT_THAT(Only(Take(), "user"), ElementsAre("1 user 8"));
  // Dispatch goes straight to the handler.
  ev.v.user.id = 7;
  xvt_win_dispatch_event(w, &ev);
  EXPECT_THAT(Take(), ElementsAre("1 user 7"));
}

TEST_F(Lifecycle, PixmapsAreInTheRegistryAndOutliveTheirParent) {
  XvtWindow top = Doc(1);
  // Width comes before height here, so 40, 30 shows up below as right 40 and bottom 30.
  XvtWindow pm = xvtk_pmap_create(top, 1, 40, 30, 0);
  ASSERT_NE(pm, NULL_WIN);
  EXPECT_TRUE(xvt_vobj_is_valid(pm));
  EXPECT_EQ(xvt_vobj_get_type(pm), W_PIXMAP);
  XvtRect r;
  xvt_vobj_get_client_rect(pm, &r);
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(r.right, 40);
  xvt_vobj_set_data(pm, 12);
  EXPECT_EQ(xvt_vobj_get_data(pm), 12);
  xvt_vobj_destroy(top);
  EXPECT_TRUE(xvt_vobj_is_valid(pm));
  // The parent link is cleared when the parent goes, so it never names a dead window. The pixmap
  // lives on until it is destroyed itself.
  EXPECT_EQ(xvt_vobj_get_parent(pm), NULL_WIN);
  xvt_vobj_destroy(pm);
  EXPECT_FALSE(xvt_vobj_is_valid(pm));
}

TEST_F(Lifecycle, ScreenLevelWindowsAndTheScreen) {
  XvtWindow screen = xvt_app_get_screen_win();
  EXPECT_TRUE(xvt_vobj_is_valid(screen));
  EXPECT_EQ(xvt_vobj_get_type(screen), W_SCREEN);
  XvtRect sr;
  xvt_vobj_get_client_rect(screen, &sr);
  EXPECT_EQ(sr.bottom, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
  EXPECT_EQ(sr.right, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
  XvtRect r = Rect(100, 100, 116, 116);
  XvtWindow popup = xvt_win_create(W_PLAIN, &r, "", 0, screen, WSF_NO_MENUBAR, Handler, 5);
  ASSERT_NE(popup, NULL_WIN);
  XvtRect c;
  xvt_vobj_get_client_rect(popup, &c);
  EXPECT_EQ(c.bottom, 16);
  EXPECT_EQ(c.right, 16);
  XvtWindow kids[8];
  const int n = xvt_win_get_children(screen, kids, 8);
  // Exactly one child: the task window, which is alive here, is not listed under the screen.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(kids[0], popup);
  // A popup takes no focus from the document windows.
  XvtWindow doc = Doc(1);
  xvt_scr_set_focus_vobj(doc);
  XvtWindow top = xvt_win_create(W_PLAIN, &r, "", 0, screen, 0, Handler, 6);
  EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);
  xvt_vobj_destroy(top);
}

TEST_F(Lifecycle, AttributesOfTheDisplay) {
  EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE), 5);
  EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_HORZ), 96);
  EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_VERT), 96);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), 0);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT), 0);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH), 0);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HEIGHT), 0);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_BUTTON_HEIGHT), 0);
  EXPECT_GT(xvt_vobj_get_attr(NULL_WIN, ATTR_LINE_HEIGHT), 0);
  // Only the low 24 bits are compared, so whatever the top byte of the colour holds does not
  // matter.
  EXPECT_EQ(static_cast<uint32_t>(xvt_vobj_get_attr(NULL_WIN, ATTR_BACK_COLOR)) & 0xFFFFFF, 0xFFFFFFu);
  xvt_vobj_set_attr(NULL_WIN, 10012, 147);
  EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, 10012), 147);
}

}  // namespace

namespace {

// The shared handler logs E_CLOSE and destroys nothing, so all three windows must still be alive
// afterwards. Closing is left to the handler.
TEST_F(Lifecycle, TheCloseBoxOnlyAsksTheHandler) {
  XvtWindow w = Doc(1);
  XvtRect r = Rect(50, 50, 80, 80);
  XvtWindow popup = xvt_win_create(W_DOC, &r, "p", 0, xvt_app_get_screen_win(), WSF_CLOSE, Handler, 2);
  xvt_win_set_handler(xvt_test_app(), Handler);  // its data word is 0
  Take();
  xvt_test_close_box(w);
  xvt_test_close_box(popup);
  xvt_test_close_box(xvt_test_app());
  EXPECT_THAT(Only(Take(), "close"), ElementsAre("1 close", "2 close", "0 close"));
  EXPECT_TRUE(xvt_vobj_is_valid(w));
  EXPECT_TRUE(xvt_vobj_is_valid(popup));
  EXPECT_TRUE(xvt_vobj_is_valid(xvt_test_app()));
}

}  // namespace

namespace {

// Nonzero makes QuitHandler agree to the quit.
long quitAnswer = 0;
// A quit can come in two steps: a query, which may be answered with xvt_app_allow_quit, and then
// the quit itself. The return value is 0 either way, so consent travels only through that call.
// Other events go to the shared handler.
long QuitHandler(XvtWindow w, XvtEvent* e) {
  if (e->type == E_QUIT) {
    Lines().push_back(e->v.quit.query ? "quit query" : "quit");
    if (e->v.quit.query && quitAnswer) xvt_app_allow_quit();
    return 0;
  }
  return Handler(w, e);
}

TEST_F(Lifecycle, TheSystemsQuitAsksTheTaskWindowFirst) {
  XvtWindow task = xvt_test_app();
  xvt_win_set_handler(task, QuitHandler);
  XvtWindow doc = Doc(1);
  xvt_test_step();
  Take();
  quitAnswer = 0;
  xvt_test_system_quit();
  // Without consent the sequence stops after the query, and nothing is destroyed.
  EXPECT_THAT(Take(), ElementsAre("quit query"));
  EXPECT_TRUE(xvt_vobj_is_valid(task));
  quitAnswer = 1;
  xvt_test_system_quit();
  // With consent the real quit follows the query, then the document goes before the task window,
  // whose data word is 0.
  EXPECT_THAT(Take(), ElementsAre("quit query", "quit", "1 destroy", "0 destroy"));
  EXPECT_FALSE(xvt_vobj_is_valid(doc));
  // The task window is gone after this, so the next test's SetUp depends on xvt_test_app()
  // supplying one again.
  EXPECT_EQ(xvt_app_get_task_win(), NULL_WIN);
}

TEST_F(Lifecycle, DialogsAreScreenWindowsOfTheirOwnThatGoWithTheirOwner) {
  XvtWindow owner = Doc(1);
  XvtRect r = Rect(100, 100, 200, 300);
  // Although owned by the document window, the dialog is placed on the screen: its client origin
  // maps to 100,100 and its size is 100 by 200.
  XvtWindow dlg = xvt_win_create(11, &r, "Find", 0, owner, 0, Handler, 2);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(xvt_vobj_get_type(dlg), 11);
  XvtRect c;
  xvt_vobj_get_client_rect(dlg, &c);
  EXPECT_EQ(c.bottom, 100);
  EXPECT_EQ(c.right, 200);
  // Placed in screen coordinates.
  XvtPoint p = Pt(0, 0);
  xvt_vobj_translate_points(dlg, xvt_app_get_screen_win(), &p, 1);
  EXPECT_EQ(p.v, 100);
  EXPECT_EQ(p.h, 100);
  // Created this way, a dialog of type 10 does not wait for an answer: the call returns at once,
  // even with no handler. It belongs to the task window, so destroying owner leaves it alone and
  // the test destroys it at the end.
  XvtWindow modal = xvt_win_create(10, &r, "Ask", 0, xvt_test_app(), 0, nullptr, 3);
  ASSERT_NE(modal, NULL_WIN);
  EXPECT_EQ(xvt_vobj_get_type(modal), 10);
  // Control types are not windows of their own.
  EXPECT_EQ(xvt_win_create(12, &r, "OK", 0, owner, 0, Handler, 4), NULL_WIN);
  Take();
  xvt_vobj_destroy(owner);
  EXPECT_THAT(Only(Take(), "destroy"), ElementsAre("2 destroy", "1 destroy"));
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  xvt_vobj_destroy(modal);
}

}  // namespace

namespace {

TEST_F(Lifecycle, AWindowDestroyedByItsFirstFocusEventIsNotReturned) {
  auto h = [](XvtWindow w, XvtEvent* e) -> long {
    Handler(w, e);
    if (e->type == E_FOCUS && e->v.focus.active) xvt_vobj_destroy(w);
    return 0;
  };
  XvtRect r = Rect(0, 0, 30, 30);
  // The first focus event arrives inside xvt_win_create, after create and size. A handler that
  // destroys the window there must make the call return NULL_WIN.
  EXPECT_EQ(xvt_win_create(W_DOC, &r, "", 0, xvt_test_app(), 0, h, 1), NULL_WIN);
  EXPECT_THAT(Take(), ElementsAre("1 create", "1 size 30x30", "1 focus in", "1 destroy"));
  // One more pass of the loop, to meet anything still waiting for the window that has gone.
  xvt_test_step();
}

}  // namespace
