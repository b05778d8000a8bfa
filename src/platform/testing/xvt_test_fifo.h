// A FIFO for tests of readers that must refuse one: it lives in a private
// folder, and should a reader wait on it after all, a writer opened after
// a few seconds frees the reader, so a failing test ends instead of hanging.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class TestFifo {
 public:
  explicit TestFifo(const char* name) {
    char tmpl[] = "/tmp/brelvo-fifo-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    path_ = dir_ + "/" + name;
    if (mkfifo(path_.c_str(), 0600) != 0) path_.clear();
    unblock_ = std::thread([this] {
      for (int i = 0; !done_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i < 100 || path_.empty()) continue;
        int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // frees a reader that waits, if any
        if (fd >= 0) close(fd);
      }
    });
  }
  ~TestFifo() {
    done_ = true;
    unblock_.join();
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  TestFifo(const TestFifo&) = delete;
  TestFifo& operator=(const TestFifo&) = delete;
  // The FIFO's path; empty when it could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
  std::atomic<bool> done_{false};
  std::thread unblock_;
};
