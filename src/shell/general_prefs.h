// The General Preferences dialog: editing switches, the HTML dialect
// (lenient or strict HTML 3.2), spaces, file names, what opens at start-up,
// the image method and the autosave interval.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Opens the dialog (modal); OK stores the settings and writes the file.
void GeneralPrefsDialog();
// The dialog's handler (its row of the dialog table).
long GeneralPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev);

// The strict HTML setting in effect for the parser and the writer; when it
// changes, every page window's page is laid out again.
void ConformSetInEffect(int conform);
