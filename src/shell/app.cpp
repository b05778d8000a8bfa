/*
 * Runs the program from start to end and handles the events of its task window. AppMain deals with
 * early options and a missing display, fills the configuration and hands control to the toolkit,
 * which calls TaskWinEvent. That creates the timer behind the tick hook, starts the program, and
 * passes on commands and quitting.
 */
#include "shell/app.h"

#include <cstdio>
#include <string>

#include "document/page.h"
#include "platform/toolkit/xvt_app.h"
#include "shell/alert.h"
#include "shell/cmdline.h"
#include "shell/commands.h"
#include "shell/dock.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/quit.h"
#include "shell/splash.h"
#include "shell/general_prefs.h"
#include "shell/help.h"
#include "shell/network_prefs.h"
#include "shell/pair_prefs.h"
#include "shell/anim_chooser.h"
#include "shell/startup.h"
#include "shell/task_commands.h"

// The numbers have a gap: slots 0, 1, 2 and 3 give 1006, 1415, 1008 and 1009. TaskRecentSlot
// inverts this by trying each slot, so the rule stands only here.
long TaskRecentItem(int slot) { return slot == 0 ? 1006 : slot == 1 ? 1415 : 1006 + slot; }

int TaskRecentSlot(long command) {
  for (int i = 0; i < kRecentMax; ++i)
    if (TaskRecentItem(i) == command) return i;
  return -1;
}

namespace {
constexpr long kTickInterval = 50;
long taskTimer = 0;
void (*tickHook)() = nullptr;
}  // namespace

void AppSetTickHook(void (*hook)()) { tickHook = hook; }

long AppTaskTimer() { return taskTimer; }

void CmdQuit() { AppQuit(); }

long TaskWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      taskTimer = xvt_timer_create(win, kTickInterval);
      AppInit();
      break;
    case E_DESTROY:
      xvt_timer_destroy(taskTimer);
      taskTimer = 0;
      HelpShutdown();
      break;
    case E_TIMER:
      // Other timers may report here too, so the id is compared; without a hook the tick is
      // dropped.
      if (ev->v.timer.id == taskTimer && tickHook) tickHook();
      break;
    case E_SIZE:
      BarsRelayoutLater();
      break;
    case E_CLOSE:
      CmdQuit();
      break;
    case E_COMMAND:
      TaskWinCommand(win, ev->v.cmd.tag);
      break;
    case E_QUIT:
      // The session is ending: the settings are kept, then the toolkit ends.
      if (ev->v.quit.query) {
        PrefsSave();
        xvt_app_allow_quit();
      }
      break;
    default:
      break;
  }
  return 0;
}

int AppMain(int argc, char** argv) {
  // Zero or more is an exit code and ends the program before a display is needed; a negative value
  // means carry on.
  const int early = AppEarlyOptions(argc, argv, stdout);
  if (early >= 0) return early;
  if (!xvtk_app_display_available()) {
    std::fprintf(stderr, "%s\n", kNoDisplayLine);
    return 1;
  }
  xvtk_app_set_no_display_message(kNoDisplayLine);
  static XvtConfig config;
  AppPreInit(argc, argv);
  // The configuration keeps pointers into this string, so it is static and must not change after
  // they are taken.
  static std::string name;
  name = AppName();
  config.menu_bar_id = 1000;
  config.about_box_id = 103;
  config.base_appl_name = name.c_str();
  config.appl_name = name.c_str();
  config.taskwin_title = name.c_str();
  AppSetTickHook(AppTick);
  xvt_app_create(argc, argv, 0, TaskWinEvent, &config);
  // Cleared once the toolkit returns, so no tick can run into the undoing below.
  AppSetTickHook(nullptr);
  AppPreInitUndo();
  return 0;
}
