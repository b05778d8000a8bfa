#include "shell/quit.h"

#include <cstdio>
#include <cstdlib>

#include "applets/applets.h"
#include "crud/credential.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "miniweb/lifecycle.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/alert.h"
#include "shell/hotlist.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/startup.h"

namespace {

int quitCount = 0;
bool quitting = false;
int exitCount = 0;
void (*exitHook)(int status) = nullptr;

void QuitIdle(void*) { AppQuit(); }

bool PasswordPromptBlocks() {
  if (!AuthPending()) return false;
  if (AuthHooksGet()->raise) AuthHooksGet()->raise();
  xvt_dm_post_warning("Please give a username/password (or cancel)");
  return true;
}

// The end of every quit: no idle work any more, settings kept, exit.
void Finish() {
  quitting = true;
  IdleTasksSuspend();
  AppExit();
}

}  // namespace

bool AppQuitting() { return quitting; }
int AppQuitCount() { return quitCount; }
void AppSetExitHook(void (*hook)(int status)) {
  exitHook = hook;
  // A test that ends one run of the program starts the next afresh.
  if (quitting) IdleTasksResume();
  quitting = false;
  quitCount = 0;
  exitCount = 0;
}

void AppQuit() {
  if (InRunTasks()) {
    IdleTaskAdd(QuitIdle, nullptr);
    return;
  }
  IdleTaskRemove(QuitIdle, nullptr);
  const int before = quitCount++;
  if (before == 0) {
    if (PasswordPromptBlocks()) {
      --quitCount;
      return;
    }
    IdleStepWhileDocsBusy();
    const int saves = CountPendingSaves();
    if (saves > 0) {
      AlertBox("Wait for Save", "OK", nullptr, nullptr, nullptr, nullptr,
               "There are %d outstanding saves or downloads, which will be waited for.", saves);
    } else if (crud_busy()) {
      AlertBox("Waiting for network", "OK", nullptr, nullptr, nullptr, nullptr, "%s",
               "There are outstanding network operations, which will be waited for.");
    }
    // A second Exit answered inside a nested loop may have ended the run.
    if (quitting) return;
    PrefsTakePlacement();
    if (!WinRegistryCloseAll()) {
      quitCount = 0;
      return;
    }
    // Then the MiniWebs, each with its own questions; one kept open keeps
    // the program running.
    if (!DocCloseAllForExit()) {
      quitCount = 0;
      return;
    }
    if (quitting) return;
    TimingReport();
    IdleStepWhileDocsBusy();
    RunTasksUntilDone();
    if (quitting) return;
    // The Java process is told to end; what the closing windows send after is dropped.
    AppletHostExit();
    WinRegistryDestroyAll();
    AppletHostStop();
    crud_flush_url(nullptr);
    PrefsSave();
    HotlistSaveAtQuit();
    AppShutdownSubsystems();
  } else {
    if (PasswordPromptBlocks()) return;
    const int saves = CountPendingSaves();
    int answer = 2;
    if (saves > 0) {
      answer = AlertBox("Wait for Save", "Wait", "Exit", nullptr, nullptr, nullptr,
                        "There are %d outstanding saves, if you exit these will be aborted, exit anyway or wait",
                        saves);
    } else if (crud_busy()) {
      answer = AlertBox("Waiting for network", "Wait", "Exit", nullptr, nullptr, nullptr, "%s",
                        "There are outstanding network operations, if you exit these will be aborted, exit "
                        "anyway or wait");
    }
    if (answer == 1) return;
    // An impatient Exit still keeps the settings.
    PrefsTakePlacement();
    PrefsSave();
    HotlistSaveAtQuit();
    AppletHostExit();
    AppletHostStop();
  }
  Finish();
}

void AppExit() {
  ++exitCount;
  if (exitHook) {
    exitHook(0);
    return;
  }
  if (exitCount == 1) AppPlatformCleanup();
  std::fflush(nullptr);
  // The windows are gone and the settings written; nothing is left to run.
  std::_Exit(0);
}

void AppAbort() {
  if (exitHook) {
    exitHook(1);
    return;
  }
  std::_Exit(1);
}
