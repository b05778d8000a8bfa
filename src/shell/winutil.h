// Small window services the rest of the program shares.
#pragma once
#include "platform/toolkit/xvt_types.h"

// The program's pointer kinds (0 to 23) as toolkit pointers: the arrow, the
// cross-hair or one of the program's cursors (1400 to 1414).
int CursorForKind(int kind);
void WinSetCursorKind(XvtWindow win, int kind);
