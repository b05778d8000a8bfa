// "Set downloading animation to...": a GIF or animation file chosen for the
// busy animation, loaded at once and kept in the preferences.
#pragma once

void BusyAnimChooseFile();
