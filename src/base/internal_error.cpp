/*
 * Runs the registered hook, if there is one, before the box; null text shows as empty.
 */
#include "base/internal_error.h"

#include "platform/toolkit/xvt_dm.h"

namespace {
InternalErrorHook hook = nullptr;
}

void ReportInternalErrorSetHook(InternalErrorHook beforeReport) { hook = beforeReport; }

void ReportInternalError(const char* text) {
  if (hook) hook();
  xvt_dm_post_error("Internal Error: %s", text ? text : "");
}
