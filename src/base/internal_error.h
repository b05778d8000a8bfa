// The report for states that should never occur. Every layer calls it; the
// shell registers a hook that lets go of any pointer capture first.
#pragma once

// Shows "Internal Error: %s" in the toolkit's error box and returns.
void ReportInternalError(const char* text);

using InternalErrorHook = void (*)();
void ReportInternalErrorSetHook(InternalErrorHook beforeReport);
