// Pages behind a password, through the program's own start-up against the
// lighttpd peer (/private/ wants alice:secret): the Authentication dialog
// comes up, hides the password, and OK with the right pair shows the page;
// a wrong password asks again saying so; Cancel shows the server's refusal.
#include <chrono>
#include <string>

#include "../net/peers.h"
#include "crud/credential.h"
#include "crud/net_settings.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/general_prefs.h"
#include "transfer/fetch.h"
#include "shell/auth_dialog.h"
#include "shell_harness.h"

namespace {

XvtWindow Ctl(short id) { return xvt_win_get_ctl(AuthDialogWindow(), id); }
std::string Text(short id) {
  char buf[256] = {};
  xvt_vobj_get_title(Ctl(id), buf, sizeof buf);
  return buf;
}

class AuthRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    std::string error;
    const TickSource old = net_set_tick_source(WallClockTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    url = peer->base() + "/private/page.html";
  }
  void TearDown() override {
    ShellRun::TearDown();
    CredentialTestReset();
    crud_net_settings_reset();
    peer.reset();
  }
  // The dialog is up and shows the prompt for the page.
  bool Asking() { return AuthPending() && AuthDialogWindow() != NULL_WIN; }
  // Types the pair into the open dialog and presses the button.
  void Answer(const char* name, const char* password, short button) {
    xvt_vobj_set_title(Ctl(4), "");
    ASSERT_TRUE(xvt_test_ctl_type(Ctl(4), name));
    xvt_vobj_set_title(Ctl(5), "");
    ASSERT_TRUE(xvt_test_ctl_type(Ctl(5), password));
    if (button) {
      ASSERT_TRUE(xvt_test_ctl_click(Ctl(button)));
    }
    xvt_test_step();
  }
  bool PageHolds(const char* text) {
    PageWindow* pw = Window();
    if (!pw || !pw->view || !pw->view->doc || (pw->view->doc->flags & kDocLoading)) return false;
    return PageHtml(pw->view).find(text) != std::string::npos;
  }
  std::unique_ptr<TestPeer> peer;
  std::string url;

  // Run as the modal script: in General Preferences, the page behind the
  // password is asked for; its prompt comes up modal in turn and is
  // answered there.
  static inline AuthRun* running = nullptr;
  static inline bool promptWasModal = false, helpShown = true, answered = false;
  static void ModalScript(XvtWindow dlg) {
    char title[64] = {};
    xvt_vobj_get_title(dlg, title, sizeof title);
    if (std::string(title) == "Authentication") {
      promptWasModal = AuthDialogWindow() == dlg && xvt_dlg_modal_depth() == 2;
      helpShown = xvt_vobj_is_visible(Ctl(3));
      running->Answer("alice", "secret", 1);
      answered = true;
      return;
    }
    FollowURL(running->url.c_str(), running->Window()->view, nullptr);
    running->TickUntil([] { return answered; });
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));  // Cancel
  }
};

TEST_F(AuthRun, RightPasswordShowsThePageWrongOneAsksAgain) {
  Start({url});
  ASSERT_TRUE(TickUntil([&] { return Asking(); })) << "no password prompt came up";
  EXPECT_EQ(Text(6), "Security for " + url);
  EXPECT_EQ(Text(1), "OK");
  EXPECT_EQ(Text(9), "");

  // The password field shows a "*" for each letter typed, never the letters.
  Answer("alice", "wrong", 0);
  EXPECT_EQ(xvt_test_ctl_shown_text(Ctl(5)), "*****");
  EXPECT_EQ(xvt_test_ctl_shown_text(Ctl(4)), "alice");

  Answer("alice", "wrong", 1);
  ASSERT_TRUE(TickUntil([&] { return Asking() && Text(1) == "Retry"; })) << "a refused password was not asked again";
  EXPECT_EQ(Text(9), "Authentication failed.  Retry?");
  EXPECT_EQ(Text(4), "alice");

  Answer("alice", "secret", 1);
  ASSERT_TRUE(TickUntil([&] { return PageHolds("secret page"); })) << "the page did not show";
  EXPECT_FALSE(AuthPending());
  EXPECT_EQ(AuthDialogWindow(), NULL_WIN);
}

TEST_F(AuthRun, CancelShowsTheServersRefusal) {
  Start({url});
  ASSERT_TRUE(TickUntil([&] { return Asking(); })) << "no password prompt came up";
  ASSERT_TRUE(xvt_test_ctl_click(Ctl(2)));
  xvt_test_step();
  EXPECT_EQ(AuthDialogWindow(), NULL_WIN);
  ASSERT_TRUE(TickUntil([&] { return PageHolds("401"); })) << "the refusal did not show";
  EXPECT_FALSE(PageHolds("secret page"));
  EXPECT_FALSE(AuthPending());
}

}  // namespace

namespace {

// A proxy that wants its own password (tinyproxy, bob:proxypw): the prompt
// is for "your HTTP proxy", and the page comes through it once answered.
TEST_F(AuthRun, AProxyPasswordIsAskedForTheProxy) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  auto proxy = TestPeer::Start("proxy", "127.0.0.1", PickFreePort(), {"auth"}, &error);
  net_set_tick_source(old);
  ASSERT_NE(proxy, nullptr) << error;
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  NetSettings* s = crud_net_settings();
  s->proxy = "127.0.0.1:" + std::to_string(proxy->port());
  s->always_proxy = 1;
  PageWindow* pw = Window();
  XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
  xvt_vobj_set_title(loc, "");
  ASSERT_TRUE(xvt_test_ctl_type(loc, (peer->base() + "/index.html").c_str()));
  ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  ASSERT_TRUE(TickUntil([&] { return Asking(); })) << "no password prompt came up";
  EXPECT_EQ(Text(6), "Security for your HTTP proxy");
  Answer("bob", "proxypw", 1);
  ASSERT_TRUE(TickUntil([&] { return Shows("Index"); })) << "the page did not come through the proxy";
  EXPECT_FALSE(AuthPending());
}

}  // namespace

namespace {

// A prompt that comes while another modal dialog holds the input is modal
// itself (a modeless one could never get a key), without its Help button.
TEST_F(AuthRun, WhileAModalDialogIsUpThePromptIsModal) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  running = this;
  promptWasModal = false;
  helpShown = true;
  answered = false;
  xvt_dlg_set_modal_script(ModalScript);
  GeneralPrefsDialog();
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_TRUE(answered) << "no password prompt came up";
  EXPECT_TRUE(promptWasModal);
  EXPECT_FALSE(helpShown);
  ASSERT_TRUE(TickUntil([&] { return PageHolds("secret page"); })) << "the page did not show";
  EXPECT_FALSE(AuthPending());
}

// Exit while the prompt is up: the program says why it cannot and stays.
TEST_F(AuthRun, ExitWaitsForThePrompt) {
  Start({url});
  ASSERT_TRUE(TickUntil([&] { return Asking(); })) << "no password prompt came up";
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  AppQuit();
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Please give a username/password (or cancel)"), std::string::npos);
  EXPECT_EQ(exitStatus, -1);
  EXPECT_TRUE(Asking());
  ASSERT_TRUE(xvt_test_ctl_click(Ctl(2)));
  xvt_test_step();
  EXPECT_FALSE(AuthPending());
}

}  // namespace
