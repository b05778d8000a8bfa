// The debug log of a run: with the -debug switch the program's start-up has
// the HTML library's repairs of a page written there; without it nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "shell_harness.h"

namespace {

class DebugLogRun : public ShellRun {
 protected:
  // Opens a page that needs mending with these switches; what the run
  // printed meanwhile.
  std::string OpenMended(const std::vector<std::string>& switches) {
    const std::string page = userDir + "/mended.html";
    std::ofstream(page) << "<HTML><HEAD><TITLE>Mended</TITLE></HEAD><BODY>\n"
                           "<P>An unknown &nosuchname; entity.</P></BODY></HTML>after the end\n";
    std::vector<std::string> args = switches;
    args.push_back(page);
    testing::internal::CaptureStdout();
    Start(args);
    const bool shown = TickUntil([&] { return Shows("Mended"); });
    AppSetDebugFlag(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown);
    return out;
  }
};

TEST_F(DebugLogRun, TheParsersRepairsOfAPageGoToTheDebugLog) {
  const std::string out = OpenMended({"-debug"});
  EXPECT_NE(out.find("HTML mended: Ampersand followed by an invalid escape sequence\n"), std::string::npos) << out;
  EXPECT_NE(out.find("HTML mended: Characters found after page end\n"), std::string::npos) << out;
}

TEST_F(DebugLogRun, WithoutTheDebugSwitchTheRepairsAreNotPrinted) {
  const std::string out = OpenMended({});
  EXPECT_EQ(out.find("HTML mended:"), std::string::npos) << out;
}

}  // namespace
