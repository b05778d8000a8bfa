// The program's own start-up inside a benchmark process, and keys posted to
// a page window's pane, each waited on for a bounded time: a benchmark that
// waits on the program reports a miss rather than spinning for ever.
#pragma once
#include <string>
#include <vector>

struct PageWindow;

// Starts the program as `brelvo -userdir USER PAGE` starts it (hooks,
// preferences, style sheets, command line) on the toolkit the caller has
// open, and runs its event loop until the first page window shows the page
// laid out, for at most `deadlineMs` of real time. The start-up banner is
// then closed, as a user's first click would close it: while it shows, a
// key only closes it. nullptr when the page did not show in time.
PageWindow* BenchOpenPage(const std::string& page, const std::string& userDir, double deadlineMs);

// Posts the key `key` (an E_CHAR code such as K_NEXT) to the pane and runs
// the event loop until the view has scrolled and the pane is repainted.
// The milliseconds that took, or -1 when it did not happen within
// `deadlineMs`.
double BenchScrollKey(PageWindow* pw, int key, double deadlineMs);

// Reads `fd` until the text `what` has come, the other end is closed, or
// `deadlineMs` of real time have passed, without ever blocking past the
// deadline. The milliseconds until `what` came, or -1.
double BenchReadUntil(int fd, const std::string& what, double deadlineMs);

// Runs `program -debug -userdir USER PAGE` as a process with `env` added to
// its environment and times it to its "first paint" line: the milliseconds,
// or -1 when it failed or has not said so within a minute (it is then
// stopped). `cpuMs`, when given, gets the processor time the program had
// used by then, all its threads (-1 when unknown): on a loaded machine it
// varies far less than the time on the clock.
double BenchFirstPaint(const std::string& program, const std::string& userDir, const std::string& page,
                       const std::vector<std::string>& env, double* cpuMs = nullptr);
