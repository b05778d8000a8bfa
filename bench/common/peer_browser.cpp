/*
 * Runs other programs for the benchmarks and measures them through pipes and /proc. A pid from
 * BenchSpawn must later be reaped, by BenchStop or a waitpid that returns it, or the ended child
 * stays as a zombie. BenchDilloSettle runs the browser on an Xvfb server that is started on first
 * use and shared through xvfb and xDisplay; xvfb above 0 means it was started, and it is kept
 * until BenchStopXvfb.
 */
#include "common/peer_browser.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of a process in clock ticks, or -1 when it is gone.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(in, s);
  // The program name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one. The first after it is the state; the 12th and 13th are the user and
  // system ticks.
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> f;
  size_t at = close + 2;
  while (at < s.size()) {
    size_t sp = s.find(' ', at);
    if (sp == std::string::npos) sp = s.size();
    f.push_back(s.substr(at, sp - at));
    at = sp + 1;
  }
  if (f.size() < 13) return -1;
  return std::atol(f[11].c_str()) + std::atol(f[12].c_str());
}

pid_t xvfb = -1;
std::string xDisplay;

bool StartXvfb() {
  if (xvfb > 0) return true;
  if (!BenchHave("Xvfb")) return false;
  for (int n = 77; n < 99; ++n) {
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(sock.c_str(), F_OK) == 0) continue;
    xvfb = BenchSpawn({"Xvfb", ":" + std::to_string(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, -1);
    // The socket file appearing is the sign that the server is up; 200 waits of 20 ms allow it 4
    // seconds.
    for (int i = 0; i < 200 && access(sock.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (access(sock.c_str(), F_OK) != 0) {
      BenchStop(xvfb);
      xvfb = -1;
      return false;
    }
    xDisplay = ":" + std::to_string(n);
    return true;
  }
  return false;
}

}  // namespace

pid_t BenchSpawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int outFd) {
  std::vector<char*> argv;
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& e : extraEnv) envs.push_back(e);
  std::vector<char*> envp;
  // Pointers are taken once the list is complete: adding a string can move the others, and their
  // text with them.
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

void BenchStop(pid_t pid) {
  // kill would take -1 as every process it may signal and 0 as the caller's own group, so a failed
  // start stops here.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool BenchRunChild(const std::vector<std::string>& args, double deadlineMs, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = BenchSpawn(args, {}, fds[1]);
  // While this copy of the write end is open, read would not report the end of the output when the
  // child closes its own.
  close(fds[1]);
  if (pid <= 0) {
    close(fds[0]);
    return false;
  }
  const auto t0 = Clock::now();
  bool ended = false;
  char buf[4096];
  for (;;) {
    const double left = deadlineMs - MsSince(t0);
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // The cast cuts off the fraction: 0.4 ms left would become 0 and make the loop spin, so 1 is
    // added.
    const int ready = poll(&p, 1, static_cast<int>(left) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    out->append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (!ended) {
    BenchStop(pid);
    return false;
  }
  // Its output is closed; it exits now, or is made to by the deadline.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 || MsSince(t0) > deadlineMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  BenchStop(pid);
  return false;
}

bool BenchHave(const char* program) {
  const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Must run before the process is reaped, as its /proc folder goes away then. Adds up the threads
// present now; 2,500,000 ns come out as 2.5 ms.
double BenchProcessCpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  unsigned long long total = 0;
  bool any = false;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    unsigned long long ns = 0;
    if (in >> ns) {
      total += ns;
      any = true;
    }
  }
  closedir(dir);
  return any ? static_cast<double>(total) / 1e6 : -1;
}

double BenchDilloSettle(const std::string& page, const std::string& home, double* cpuMs) {
  if (cpuMs) *cpuMs = -1;
  if (!BenchHave("dillo") || !StartXvfb()) return -1;
  mkdir(home.c_str(), 0700);
  const auto t0 = Clock::now();
  const pid_t pid = BenchSpawn({"dillo", page}, {"DISPLAY=" + xDisplay, "HOME=" + home}, -1);
  if (pid <= 0) return -1;
  long last = -1;
  double lastChange = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long cpu = CpuTicks(pid);
    const double now = MsSince(t0);
    if (cpu < 0) break;
    // Each change moves the mark that is returned, so the half second of quiet is not counted:
    // with the last change seen at 820 ms, the loop stops just after 1320 and gives 820.
    if (cpu != last) {
      last = cpu;
      lastChange = now;
    }
    if (now - lastChange > 500 && now > 300) break;
    if (now > 60000) break;
  }
  if (cpuMs) *cpuMs = BenchProcessCpuMs(pid);
  BenchStop(pid);
  return lastChange;
}

std::string BenchXvfbDisplay() { return StartXvfb() ? xDisplay : std::string(); }

void BenchStopXvfb() {
  if (xvfb <= 0) return;
  // Asked to end, the server takes its socket and lock file away; killed,
  // it leaves them, and after some runs no display number is free.
  kill(xvfb, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    // This also reaps the server, so BenchStop is left for one still running after 100 waits of 20
    // ms, 2 seconds.
    ended = waitpid(xvfb, nullptr, WNOHANG) == xvfb;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) BenchStop(xvfb);
  xvfb = -1;
  // For ":77" this is 77, and the files are X77 and .X77-lock; unlink simply fails when the server
  // has already removed them.
  const std::string n = xDisplay.size() > 1 ? xDisplay.substr(1) : "";
  if (!n.empty()) {
    unlink(("/tmp/.X11-unix/X" + n).c_str());
    unlink(("/tmp/.X" + n + "-lock").c_str());
  }
}
