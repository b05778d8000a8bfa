// The General Preferences dialog: editing switches, the HTML dialect
// (lenient or strict HTML 3.2), spaces, file names, what opens at start-up,
// the image method and the autosave interval.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Opens the dialog (modal); OK stores the settings and writes the file.
void GeneralPrefsDialog();
// The dialog's handler (its row of the dialog table).
long GeneralPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev);
void GeneralPrefsFill(XvtWindow dlg);
// Enables the home page field exactly while "Home Page:" is ticked.
void GeneralPrefsHomeEnable(XvtWindow dlg);
// Stores the settings; false (the autosave field selected, the dialog left
// open) when the autosave interval is no number of minutes.
bool GeneralPrefsApply(XvtWindow dlg);

// The strict HTML setting in effect for the parser and the writer; when it
// changes, every page window's page is laid out again.
void ConformSetInEffect(int conform);
