// Save All from the keys: Ctrl+Alt+S in one page window writes every changed
// page that a window shows back to its file, and leaves unchanged pages
// alone.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/xvt_test.h"
#include "shell_harness.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SaveAllRun : public ShellRun {};

TEST_F(SaveAllRun, CtrlAltSSavesEveryChangedPage) {
  const char* titles[] = {"One", "Two", "Three"};
  std::vector<std::string> paths;
  for (const char* t : titles) {
    paths.push_back(userDir + "/" + t + ".html");
    std::ofstream(paths.back(), std::ios::binary)
        << "<HTML><HEAD><TITLE>" << t << "</TITLE></HEAD><BODY><P>text</P></BODY></HTML>";
  }
  Start(paths);
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 3 && Shows("One", 0) && Shows("Two", 1) && Shows("Three", 2); }));
  const std::string unchanged = ReadAll(paths[2]);
  // The first two pages are typed into; the third stays as it was.
  for (size_t i = 0; i < 2; ++i) {
    TypeAtStart(Window(i), "New ");
    Tick();
    ASSERT_TRUE(Window(i)->view->doc->flags & kDocModified);
  }
  xvt_test_char(Window(2)->pane, 's', XVT_TEST_ALT | XVT_TEST_CONTROL);
  ASSERT_TRUE(TickUntil([&] {
    return !(Window(0)->view->doc->flags & kDocModified) && !(Window(1)->view->doc->flags & kDocModified);
  }));
  for (size_t i = 0; i < 2; ++i) EXPECT_NE(ReadAll(paths[i]).find("New text"), std::string::npos) << paths[i];
  EXPECT_EQ(ReadAll(paths[2]), unchanged);
  // The key typed nothing into the page it was pressed in.
  EXPECT_FALSE(Window(2)->view->doc->flags & kDocModified);
}

}  // namespace
