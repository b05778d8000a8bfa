// The page window's command dispatcher: every command number of the page
// menu bar reaches its command entry, one table in menu order. Commands of
// parts of the program this version does not have answer with the
// command's name and "is not available in this version".
#pragma once
#include <vector>

struct PageWindow;

struct PageCommand {
  long first;          // command number (a range: first to last)
  long last;
  const char* entry;   // the entry's name
  void (*run)(PageWindow* pw, long arg, bool shift);
  long arg;            // fixed argument; for a range, added to (command - first)
  bool available;      // false: the "not available" answer
};

// The table, in the order of the menu.
const std::vector<PageCommand>& PageCommands();
// The row that holds the command, or null.
const PageCommand* PageCommandFind(long command);
// Runs the command of a page window's menu, accelerator or forwarding
// window; numbers the table does not hold go to the task window.
void PageWinDispatch(PageWindow* pw, long command, bool shift);

// Tests: while set, the dispatcher records the entry and its argument
// instead of running it.
using PageCommandRecorder = void (*)(const char* entry, long arg, bool shift);
void PageCommandSetRecorder(PageCommandRecorder recorder);
