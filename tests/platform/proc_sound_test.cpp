// Other programs get their file as one argument, never through a shell;
// sounds play without waiting and stay silent when they cannot play.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_proc.h"

namespace {

// Starts real programs and judges them by what they leave behind: an exit status or a file in a
// directory made for each test. Run waits and reports the status, while start returns at once, so
// its effect has to be polled for. The sound player is a setting that outlives a test, so it is
// put back to null afterwards.
class ProcSound : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    char tmpl[] = "/tmp/proc_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    xvt_sound_set_player(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  static bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
  std::string dir_;
};

TEST_F(ProcSound, FileNameIsOneArgumentWhateverItHolds) {
  // Blanks, quotes, a semicolon and a $ would all mean something to a shell.
  const std::string name = dir_ + "/a b'c\";$(rm -rf x).txt";
  // The list holds the arguments without the program's name and ends with null.
  const char* args[] = {name.c_str(), nullptr};
  int status = -1;
  ASSERT_TRUE(xvt_proc_run("touch", args, 10000, &status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Exists(name));
}

TEST_F(ProcSound, RunReportsTheExitStatusAndMissingPrograms) {
  int status = -1;
  // Run succeeds because the program ran; its failure shows in the status alone.
  ASSERT_TRUE(xvt_proc_run("false", nullptr, 10000, &status));
  EXPECT_NE(status, 0);
  EXPECT_FALSE(xvt_proc_run("/nonexistent/program", nullptr, 1000, &status));
  EXPECT_FALSE(xvt_proc_start("no-such-program-anywhere", nullptr));
  EXPECT_FALSE(xvt_proc_find("no-such-program-anywhere"));
  EXPECT_TRUE(xvt_proc_find("sh"));
}

TEST_F(ProcSound, StartDoesNotWait) {
  const std::string marker = dir_ + "/started";
  const char* args[] = {marker.c_str(), nullptr};
  ASSERT_TRUE(xvt_proc_start("touch", args));
  // Polls for up to 200 * 10 ms = 2 seconds, since the program may still be starting.
  for (int k = 0; k < 200 && !Exists(marker); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Exists(marker));
}

TEST_F(ProcSound, SoundsAreSilentWhenTheyCannotPlay) {
  const std::string wav = dir_ + "/sound.wav";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // played.
  std::ofstream(wav) << "RIFF....WAVE";
  xvt_sound_set_player("/nonexistent/player");
  EXPECT_FALSE(xvt_sound_play(wav.c_str()));
  // This program ignores its arguments and exits with 0, so no real sound data is needed.
  xvt_sound_set_player("true");
  EXPECT_TRUE(xvt_sound_play(wav.c_str()));
  EXPECT_FALSE(xvt_sound_play((dir_ + "/missing.wav").c_str()));
  EXPECT_FALSE(xvt_sound_play(nullptr));
}

}  // namespace
