// Shared set-up of the resource-access tests: a clean layer per test, a
// private temporary folder, and helpers that tick the layer by hand.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crud/credential.h"
#include "crud/dispatch.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "platform/testing/xvt_test.h"

class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/crudtest-XXXXXX";
    path_ = mkdtemp(t.data()) ? t : "";
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (system(cmd.c_str()) != 0) {
      }
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A full disk, as far as this process can tell: while it lives, file writes
// past `bytes` fail (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  struct rlimit old_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline bool PathExists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The whole data of a document, or "<none>" when the key names none.
inline std::string DocText(int32_t key) {
  DocStream* s = crud_open(key, nullptr);
  if (!s) return "<none>";
  std::string out;
  char buf[512];
  int32_t n;
  while ((n = crud_read(s, buf, sizeof buf)) > 0) out.append(buf, n);
  crud_close(s);
  return out;
}

inline int32_t DocStatus(int32_t key) {
  CrudDocument* d = crud_find_doc(key);
  return d ? d->status : -1;
}

inline std::string DocType(int32_t key) {
  CrudDocument* d = crud_find_doc(key);
  return d ? d->mime_type : "<none>";
}

// What a request handed back: how often each callback ran and the answer.
struct Outcome {
  int completed = 0;
  int cleaned = 0;
  int32_t key = 0;
  int32_t status = -1;
  std::string type;
  std::string text;
  int32_t length = -1;
};

inline void OutcomeDone(void* user, int32_t key) {
  auto* o = static_cast<Outcome*>(user);
  ++o->completed;
  o->key = key;
  CrudDocInfo info{};
  if (DocStream* s = crud_open(key, &info)) {
    o->status = info.status;
    o->type = info.mime_type ? info.mime_type : "";
    o->length = info.length;
    char buf[512];
    int32_t n;
    while ((n = crud_read(s, buf, sizeof buf)) > 0) o->text.append(buf, n);
    crud_close(s);
  }
}

inline void OutcomeCleanup(void* user) { ++static_cast<Outcome*>(user)->cleaned; }

inline void Submit(CrudRequest* r, Outcome* o, void* owner = nullptr) {
  crud_submit(r, OutcomeDone, OutcomeCleanup, o, owner);
}

// Ticks the layer as the shell's timer would, at most n times, until the
// active and pending queues are empty.
inline int TickUntilIdle(int n = 50) {
  int ticks = 0;
  while (ticks < n) {
    IdleStep();
    ++ticks;
    if (!crud_busy()) break;
  }
  return ticks;
}

class CrudTest : public ::testing::Test {
 protected:
  void SetUp() override { CrudTestReset(); }
  void TearDown() override { CrudTestReset(); }
};
