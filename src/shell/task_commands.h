// The main window's command dispatcher: the menu bar shown while no page
// window is open has command numbers of its own (Exit is 1024 here, 1085 in
// a page window), and every other window passes the commands it does not
// hold here. One table in menu order, like the page window's; a row whose
// part of the program this version lacks answers with the command's name
// and "is not available in this version".
#pragma once
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct TaskCommand {
  long first;         // command number (a range: first to last)
  long last;
  const char* entry;  // the entry's name
  void (*run)(XvtWindow win, long arg);
  long arg;           // fixed argument; for a range, added to (command - first)
  bool available;     // false: the "not available" answer
};

// The table, in the order of the menu.
const std::vector<TaskCommand>& TaskCommands();
// The row that holds the command, or null.
const TaskCommand* TaskCommandFind(long command);
// Runs a command of the main window's menu bar (or one a window passed on).
void TaskWinCommand(XvtWindow win, long command);

// Tests: while set, the dispatcher records the entry and its argument
// instead of running it.
using TaskCommandRecorder = void (*)(const char* entry, long arg);
void TaskCommandSetRecorder(TaskCommandRecorder recorder);
