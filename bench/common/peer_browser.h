// A period browser as a benchmark peer: Dillo (from Debian) started on a
// page file under its own Xvfb display, timed until it settles. Shared by
// the benchmarks that compare against it; everything answers -1 or false
// when Dillo or Xvfb is not installed.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts a program with extra environment entries; its standard output
// goes to outFd (or /dev/null when negative). -1 when it cannot start.
pid_t BenchSpawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int outFd);
// Kills a started program and waits for it.
void BenchStop(pid_t pid);
// Runs a program to its end and gives what it wrote to standard output; a
// program still running after `deadlineMs` is killed. False then, or when
// it could not start or did not exit with status 0.
bool BenchRunChild(const std::vector<std::string>& args, double deadlineMs, std::string* out);
// Whether a program is on the PATH.
bool BenchHave(const char* program);
// Milliseconds from starting Dillo on the page file to the last moment it
// used the CPU before staying idle for half a second; -1 when it cannot
// run here. `home` is a scratch folder for its settings. `cpuMs`, when
// given, gets the processor time Dillo used in all (-1 when unknown).
double BenchDilloSettle(const std::string& page, const std::string& home, double* cpuMs = nullptr);
// Processor time a running process has used, all its threads, in
// milliseconds (the scheduler's nanosecond count); -1 when it is gone.
double BenchProcessCpuMs(pid_t pid);
// The display (":N") of the benchmarks' own Xvfb, started on first use; the
// same one BenchDilloSettle runs Dillo on. Empty when Xvfb cannot run here.
std::string BenchXvfbDisplay();
// Stops the Xvfb display BenchDilloSettle started, if any.
void BenchStopXvfb();
