// Shared set-up of the life-cycle and webize tests: a temporary folder, the
// request layer reset, and the loop run until the MiniWeb jobs are done.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "crud/request.h"
#include "crud/task.h"
#include "miniweb/lifecycle.h"
#include "miniweb/manifest.h"
#include "miniweb/webize.h"
#include "mw_fixture.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test.h"

namespace mwtest {

class LifeTest : public MiniWebTest {
 protected:
  void SetUp() override {
    MiniWebTest::SetUp();
    CrudTestReset();
    char tmpl[] = "/tmp/mwlifeXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    MiniWebSetWorkingFolder(dir_.c_str());
  }
  void TearDown() override {
    Run();
    MiniWebTest::TearDown();
    CrudTestReset();
    MiniWebSetWorkingFolder(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Runs requests and idle passes until no MiniWeb job and no request is left (bounded).
  void Run() {
    for (int i = 0; i < 200000 && (WebizeJobsRunning() || crud_busy()); ++i) IdleStep();
  }
  std::string Write(const std::string& rel, const std::string& bytes) {
    const std::string path = dir_ + "/" + rel;
    const size_t slash = path.rfind('/');
    std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool Exists(const std::string& rel) {
    struct stat st;
    return lstat((dir_ + "/" + rel).c_str(), &st) == 0;
  }
  std::string dir_;
};

}  // namespace mwtest
