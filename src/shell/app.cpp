#include "shell/app.h"

#include "platform/toolkit/xvt_app.h"
#include "shell/startup.h"

namespace {
constexpr long kTickInterval = 50;
long taskTimer = 0;
void (*tickHook)() = nullptr;
}  // namespace

void AppSetTickHook(void (*hook)()) { tickHook = hook; }

long AppTaskTimer() { return taskTimer; }

long TaskWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      taskTimer = xvt_timer_create(win, kTickInterval);
      break;
    case E_DESTROY:
      xvt_timer_destroy(taskTimer);
      taskTimer = 0;
      break;
    case E_TIMER:
      if (ev->v.timer.id == taskTimer && tickHook) tickHook();
      break;
    case E_CLOSE:
      xvt_app_destroy();
      break;
    case E_QUIT:
      if (ev->v.quit.query) xvt_app_allow_quit();
      break;
    default:
      break;
  }
  return 0;
}

int AppMain(int argc, char** argv) {
  static XvtConfig config;
  config.menu_bar_id = 1000;
  config.about_box_id = 103;
  config.base_appl_name = "Brelvo";
  config.appl_name = "Brelvo";
  config.taskwin_title = "Brelvo";
  AppPreInit();
  AppSetTickHook(AppTick);
  xvt_app_create(argc, argv, 0, TaskWinEvent, &config);
  AppSetTickHook(nullptr);
  AppPreInitUndo();
  return 0;
}
