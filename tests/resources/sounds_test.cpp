// The sounds the program plays are written beside it as wave files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(ResSounds, TheTwoSoundsAreBesideTheProgramAsWaveFiles) {
  for (const char* name : {"drop.wav", "filedone.wav"}) {
    std::ifstream f(std::string(BRELVO_BINARY_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(f) << name;
    char head[44] = {};
    f.read(head, sizeof head);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(std::string(head, 4), "RIFF") << name;
    EXPECT_EQ(std::string(head + 8, 4), "WAVE") << name;
    EXPECT_EQ(std::string(head + 36, 4), "data") << name;
  }
}

}  // namespace
