/*
 * Turns the program's pointer kinds into toolkit cursors through one table and sets the result on
 * a window.
 */
#include "shell/winutil.h"

#include "platform/toolkit/xvt_win.h"

int CursorForKind(int kind) {
  // Index: kind; value: the cursor (0 the arrow, 2 the cross-hair).
  static const int kCursors[] = {CURSOR_ARROW, CURSOR_ARROW, CURSOR_CROSS, 1402, 1400, 1401, 1410, 1411,
                                 1411,         1410,         1409,         1413, 1413, 1409, 1401, 1400,
                                 1408,         1407,         1403,         1404, 1405, 1406, 1412, 1414};
  // The limit follows the table's length, so -1 and 24 both give the arrow.
  if (kind < 0 || kind >= static_cast<int>(sizeof kCursors / sizeof kCursors[0])) return CURSOR_ARROW;
  return kCursors[kind];
}

void WinSetCursorKind(XvtWindow win, int kind) { xvt_win_set_cursor(win, CursorForKind(kind)); }
