// A page named on the command line opens in a page window, through the
// program's own start-up: its title, its location, and a pane that draws
// exactly what the page snapshot tool draws for the same page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../tools/page_snapshot/page_render.h"
#include "platform/toolkit/xvt_ctl.h"
#include "shell_harness.h"
#include "view/view.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ShellRun, CommandLinePageShowsAsTheSnapshotToolDrawsIt) {
  const std::string page = Fixture("first.html");
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  PageWindow* pw = Window();
  EXPECT_EQ(xvt_test_shown_title(pw->win), "First Page");
  char loc[512] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(pw->bar, kBarLocationList), loc, sizeof loc);
  EXPECT_EQ(std::string(loc), page);

  XvtTestImage shown;
  ASSERT_TRUE(xvt_test_window_image(pw->pane, &shown));
  ASSERT_GT(shown.width, 100);
  ASSERT_GT(shown.height, 100);
  page_render::Picture pic;
  std::string error;
  ASSERT_TRUE(page_render::Render(ReadFile(page), shown.width, &pic, &error)) << error;
  XvtTestImage drawn;
  ASSERT_TRUE(xvt_test_window_image(pic.pixmap, &drawn));
  xvt_vobj_destroy(pic.pixmap);
  ASSERT_GE(drawn.height, shown.height);
  int differ = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (shown.at(x, y) != drawn.at(x, y)) ++differ;
  EXPECT_EQ(differ, 0) << "of " << shown.width << " x " << shown.height;
  // The page's text is there, not an empty pane.
  int dark = 0;
  for (uint32_t p : shown.pixels) dark += (p & 0xFF) < 0x60;
  EXPECT_GT(dark, 500);
}

}  // namespace
