// A page named on the command line opens in a page window, through the
// program's own start-up: its title, its location, and a pane that draws
// exactly what the page snapshot tool draws for the same page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/location_chooser.h"
#include "shell/alert.h"
#include "shell/splash.h"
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
  // The size checks keep the comparison below from passing on an empty picture, where its loops
  // would not run once.
  ASSERT_GT(shown.width, 100);
  ASSERT_GT(shown.height, 100);
  page_render::Picture pic;
  std::string error;
  // The page is rendered at the pane's own width, so that its lines break at the same places and
  // the pixels can be compared one for one.
  ASSERT_TRUE(page_render::Render(ReadFile(page), shown.width, &pic, &error)) << error;
  XvtTestImage drawn;
  ASSERT_TRUE(xvt_test_window_image(pic.pixmap, &drawn));
  // The pixmap can go here, since the comparison needs only the image already taken from it.
  xvt_vobj_destroy(pic.pixmap);
  // The loops run over the pane's size and read the same points in the rendered picture, so that
  // picture must be at least as tall as the pane. Rows below the pane are not compared.
  ASSERT_GE(drawn.height, shown.height);
  int differ = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (shown.at(x, y) != drawn.at(x, y)) ++differ;
  EXPECT_EQ(differ, 0) << "of " << shown.width << " x " << shown.height;
  // The page's text is there, not an empty pane.
  int dark = 0;
  // A pixel counts as dark when its lowest colour byte is below 0x60. Each comparison adds 0 or 1
  // to the sum.
  for (uint32_t p : shown.pixels) dark += (p & 0xFF) < 0x60;
  EXPECT_GT(dark, 500);
}

}  // namespace

namespace {

TEST_F(ShellRun, StatusLineRedrawsOnlyWhatChanged) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  PageWindow* pw = Window();
  StatusLineSetText(pw, "Loading 10%");
  // The count is taken after the first text is set, so draws made during start-up and loading
  // don't matter, only the differences from here on.
  const int draws = pw->statusDraws;
  StatusLineSetText(pw, "Loading 10%");
  EXPECT_EQ(pw->statusDraws, draws);  // the same text draws nothing
  StatusLineSetText(pw, "Loading 20%");
  EXPECT_EQ(pw->statusDraws, draws + 1);
  StatusLineSetText(pw, "two\nlines");
  EXPECT_STREQ(pw->statusText, "two lines");
  // A text of 400 characters is cut to 255 rather than refused.
  StatusLineSetText(pw, std::string(400, 'x').c_str());
  EXPECT_EQ(std::strlen(pw->statusText), 255u);
}

TEST_F(ShellRun, ClosedPagesGoToOpenRecentAndReopenFromTheMenu) {
  Start({Fixture("first.html"), Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("First Page", 0) && Shows("Second Page", 1); }));
  xvt_menu_choose(Window(1)->win, kCmdClose);
  ASSERT_EQ(PageWindows().size(), 1u);
  ASSERT_FALSE(PrefsGet().recent.empty());
  EXPECT_EQ(PrefsGet().recent[0].url, Fixture("second.html"));
  XvtWindow win = Window()->win;
  char title[128] = {};
  xvt_menu_get_item_title(win, kCmdRecentFirst, title, sizeof title);
  EXPECT_STREQ(title, "&1 Second Page");
  EXPECT_TRUE(xvt_menu_is_item_enabled(win, kCmdRecentFirst));
  // Just one page was closed, so the second place in the list has nothing to open and its item is
  // off.
  EXPECT_FALSE(xvt_menu_is_item_enabled(win, kCmdRecentFirst + 1));
  // The recent page comes in a window of its own; this one keeps its page.
  ASSERT_TRUE(xvt_menu_choose(win, kCmdRecentFirst));
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("Second Page", 1); }));
  EXPECT_TRUE(Shows("First Page", 0));
}

// File > Copy File: the source chooser stays for the next copy (Next,
// Done) and opens the destination chooser for each; an existing
// destination is replaced only when the user says so.
struct CopyStep {
  std::string from, to;
};
std::vector<CopyStep> g_copies;
// Carries the destination from the source chooser's run of CopyScript to the run for the
// destination chooser, which has no other way to know which step it serves.
std::string g_copyTo;
std::vector<std::string> g_copyTitles;
bool g_sourceStayed = false;
// Runs once for each chooser, and the runs nest: the click in `enter` on the source chooser opens
// the destination chooser, whose own run types g_copyTo and ends before the source's loop goes on.
// For one step the titles are therefore pushed source first, destination second. A dialog without
// a location request is left alone.
void CopyScript(XvtWindow d) {
  LocationRequest* r = LocationDlgRequest(d);
  if (!r) return;
  char title[200] = {};
  xvt_vobj_get_title(d, title, sizeof title);
  g_copyTitles.push_back(title);
  const auto enter = [&](const std::string& path) {
    XvtWindow field = xvt_win_get_ctl(d, 9);
    // The field is emptied first, or the typed path would be added to whatever the chooser offers
    // there.
    xvt_vobj_set_title(field, "");
    xvt_test_ctl_type(field, path.c_str());
    xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
  };
  if (r->kind == kLocCopySource) {
    for (const CopyStep& c : g_copies) {
      // A chooser that closed after an earlier copy can't take another path. Returning here leaves
      // g_sourceStayed false, which the test then reports.
      if (!xvt_vobj_is_valid(d)) return;
      // Must be set before `enter`, because the destination chooser is answered inside that call.
      g_copyTo = c.to;
      enter(c.from);
    }
    g_sourceStayed = xvt_vobj_is_valid(d);
  } else {
    enter(g_copyTo);
  }
  if (xvt_vobj_is_valid(d)) xvt_test_ctl_click(xvt_win_get_ctl(d, 4));  // Done, or Cancel when kept open
}

// A file that can't be opened gives an empty string, the same as an empty file, so the tests
// compare with text that is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return f ? s.str() : std::string();
}

TEST_F(ShellRun, CopyFileCopiesTheChosenFileWhereTheSecondChooserSays) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/copyfileXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, source = dir + "/source.txt", other = dir + "/other.txt", target = dir + "/target.txt";
  std::ofstream(source) << "the bytes to copy\n";
  std::ofstream(other) << "other bytes\n";
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  // Runs the menu command once with the given steps. An `answer` of 0 queues none, for a copy that
  // should ask nothing. Boxes and results are cleared first, so the checks after each call see
  // that copy alone.
  const auto copy = [&](std::vector<CopyStep> steps, int answer) {
    g_copies = std::move(steps);
    g_copyTitles.clear();
    g_sourceStayed = false;
    xvt_test_reset_boxes();
    if (answer) xvt_test_push_answer(answer);
    // The script has to be in place before the menu command, which runs the choosers before it
    // returns, and is taken out afterwards so that it drives no later dialog.
    xvt_dlg_set_modal_script(CopyScript);
    EXPECT_TRUE(xvt_menu_choose(Window()->win, 1077));  // File > Copy File
    xvt_dlg_set_modal_script(nullptr);
    // The files are read only once no task is busy, so that a copy still under way is not taken
    // for its result.
    EXPECT_TRUE(TickUntil([&] { return !crud_busy(); }));
  };
  copy({{source, target}}, 0);
  EXPECT_EQ(ReadAll(target), "the bytes to copy\n");
  ASSERT_EQ(g_copyTitles.size(), 2u);  // the source chooser, then the destination's
  for (const std::string& t : g_copyTitles) EXPECT_EQ(t, "Copy File");
  EXPECT_TRUE(g_sourceStayed) << "the source chooser stays for the next copy";
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(LocationDlgOf(kLocCopySource), NULL_WIN) << "Done closed it";
  // Onto the existing file: "Don't Save" keeps it, "Save" replaces it.
  copy({{other, target}}, 2);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("target.txt already exists, save anyway?"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(ReadAll(target), "the bytes to copy\n");
  copy({{other, target}}, 1);
  EXPECT_EQ(ReadAll(target), "other bytes\n");
  // rmdir removes only an empty directory, so the three files go first.
  for (const std::string& f : {source, other, target}) std::remove(f.c_str());
  rmdir(dir.c_str());
}

TEST_F(ShellRun, FileOpenShowsTheChosenPage) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  ASSERT_TRUE(xvt_menu_choose(Window()->win, kCmdOpen));
  // The location chooser: the name typed into its field, then Enter.
  XvtWindow dlg = LocationDlgOf(kLocOpen);
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow field = xvt_win_get_ctl(dlg, 9);
  xvt_vobj_set_title(field, "");
  xvt_test_ctl_type(field, Fixture("second.html").c_str());
  xvt_test_ctl_key(field, XvtTestDlgKey::Enter);
  xvt_test_step();
  EXPECT_EQ(LocationDlgOf(kLocOpen), NULL_WIN);
  ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("Second Page", 1); }));
}

}  // namespace

namespace {

TEST_F(ShellRun, AboutShowsTheSplashUntilAKeyOrClick) {
  Start({Fixture("second.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  char title[64] = {};
  xvt_menu_get_item_title(Window()->win, kCmdAboutPage, title, sizeof title);
  EXPECT_EQ(std::string(title), std::string("~About ") + AppName() + "...");
  ASSERT_TRUE(xvt_menu_choose(Window()->win, kCmdAboutPage));
  ASSERT_TRUE(SplashShown());
  PageWindow* pw = Window();
  // Taken before the key is sent. The key goes to the page's pane, so an unchanged scroll position
  // and beep count show that it closed the splash without also acting on the page.
  const int beeps = xvt_test_beep_count();
  xvt_test_key(pw->pane, XvtTestKey::Down);  // closes the splash, nothing else
  EXPECT_FALSE(SplashShown());
  EXPECT_EQ(pw->view->scrollY, 0);
  EXPECT_EQ(xvt_test_beep_count(), beeps);
}

}  // namespace
