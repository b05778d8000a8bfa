// The Font Preferences dialog: the normal and fixed fonts (family and size)
// the built-in style sheet is made from. OK lays the pages out again in the
// new fonts and keeps them in the preference file.
#pragma once
#include "platform/toolkit/xvt_win.h"

// Opens the dialog (modal, through the dialog table).
void FontPrefsDialog();
// The dialog's handler (its row of the dialog table).
long FontPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev);
// Fills the family and size lists and selects the preferred fonts.
void FontPrefsFill(XvtWindow dlg);
// Takes the four selections into the preferences and the built-in sheet,
// writes the preference file and closes the dialog.
void FontPrefsApply(XvtWindow dlg);
