// The page window's tool bar: the strip draws each shown button with its
// picture, a click sends the button's menu command to its window, disabled
// buttons take no click, the shown rows follow the preference file, and
// docking moves the strip to the main window's bottom edge (remembered in
// the preferences).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"
#include "shell/dispatch.h"
#include "shell/dock.h"
#include "shell/toolbar.h"
#include "shell/dialog_table.h"
#include "shell/link_check.h"
#include "shell_harness.h"
#include "transfer/fetch.h"

namespace {

constexpr int kReload = 23, kStop = 22, kBackward = 20, kCheckLinks = 76, kBold = 11;
constexpr long kCmdBold = 1122;  // the Bold item, ticked and enabled by the selection

class Toolbar : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
    xvt_test_step();
  }
  // The middle of a button in the strip.
  static XvtPoint Middle(int id) {
    XvtRect r{};
    EXPECT_TRUE(ToolbarButtonRect(id, &r)) << id;
    return XvtPoint{static_cast<short>((r.top + r.bottom) / 2), static_cast<short>((r.left + r.right) / 2)};
  }
  // Pixels of the button's picture area that differ from the picture, drawn
  // as it is (ink) or disabled (on this direct-colour display every ink
  // colour half way to white), moved by `down` pixels right and down when
  // the button is drawn pressed.
  static int PictureDiffers(XvtWindow strip, int id, long picture, bool greyed, int down = 0) {
    XvtTestImage shown;
    EXPECT_TRUE(xvt_test_window_image(strip, &shown));
    ResPicture pic;
    EXPECT_TRUE(ResPictureGet(picture, &pic));
    XvtRect r{};
    EXPECT_TRUE(ToolbarButtonRect(id, &r));
    const int x0 = r.left + (kToolbarButtonSize - pic.width) / 2 + down,
              y0 = r.top + (kToolbarButtonSize - pic.height) / 2 + down;
    int differ = 0, ink = 0;
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        const uint32_t want = pic.pixels[static_cast<size_t>(y) * pic.width + x];
        const uint32_t paler = ((((want >> 16) & 0xFF) + 255) / 2) << 16 | ((((want >> 8) & 0xFF) + 255) / 2) << 8 |
                               ((want & 0xFF) + 255) / 2;
        const uint32_t expect = want == kResTransparent ? 0xCCCCCC : greyed ? paler : want;
        ink += want != kResTransparent;
        differ += (shown.at(x0 + x, y0 + y) & 0xFFFFFF) != expect;
      }
    EXPECT_GT(ink, 10) << "picture " << picture << " has no ink";
    return differ;
  }
};

// The disabled picture of a button, worked out by hand on small pictures:
// half way to white on a direct-colour display; on a palette display the
// dark pixels at odd (row + column) take the picture's light grey (the
// last of 0xC0C0C0, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA it uses, else its
// brightest pure grey, else its largest colour); 6R + 3G + B < 1700 is dark.
TEST(ButtonDisabledPicture, HalfWayToWhiteOrADitherOfTheLightGrey) {
  constexpr uint32_t T = 0xFF000000u, kFaceGrey = 0xCCCCCC;
  struct Case {
    const char* name;
    long display;
    int width;
    std::vector<uint32_t> up, want;
  } cases[] = {
      {"direct colour: half way to white, the face stays", 5, 3,
       {0x000000, T, 0x804020}, {0x7F7F7F, T, 0xBF9F8F}},
      {"palette: the face's grey is the light grey", 3, 3,
       {0x000000, T, 0x000000,
        0x000000, 0x000000, 0x999999},
       {0x000000, T, 0x000000,
        kFaceGrey, 0x000000, kFaceGrey}},
      {"palette: the last light grey used wins, light pixels stay", 3, 4,
       {0xAAAAAA, 0xC0C0C0, 0x000000, 0x000000}, {0xAAAAAA, 0xC0C0C0, 0x000000, 0xC0C0C0}},
      {"palette: no light grey, the brightest pure grey", 3, 2,
       {0x000000, 0xFF0000,
        0x808080, 0xFFFFFF},
       {0x000000, 0xFFFFFF,
        0xFFFFFF, 0xFFFFFF}},
      {"palette: no grey at all, the largest colour", 3, 2,
       {0x0000FF, 0x0000FF,
        0x0000FF, 0x00FF00},
       {0x0000FF, 0x00FF00,
        0x00FF00, 0x00FF00}},
      {"palette: just below and at 1700", 3, 3,
       {0x000000, 0xC89631, 0x000000,
        0xAAAAAA, 0x000000, 0xC89632},
       {0x000000, 0xAAAAAA, 0x000000,
        0xAAAAAA, 0x000000, 0xC89632}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ButtonDisabledPixels(c.up, c.width, c.display, T, kFaceGrey), c.want);
  }
}

TEST_F(Toolbar, DefaultRowsAndTheirWidths) {
  int width = 0;
  // Without a file the defaults are shown, and they are what a write keeps
  // (never an empty list that would hide every button next time).
  PrefsReset();
  PrefsReadFile(nullptr);
  EXPECT_EQ(PrefsGet().toolbar.size(), 31u);
  EXPECT_NE(PrefsFormat(PrefsGet()).find("Toolbar 31\r\nCut\r\n"), std::string::npos);
  const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
  EXPECT_EQ(places.size(), 31u);
  EXPECT_EQ(width, 4 + 23 * 24 + 8 * 6 + 6);
  // Every button names a picture that exists and a command of the menu bar.
  for (int i = 0; i < kToolbarRows; ++i) {
    const ToolbarButton& b = ToolbarTable()[i];
    if (b.id < 0) continue;
    ResPicture pic;
    EXPECT_TRUE(ResPictureGet(b.upImage, &pic)) << b.name;
    EXPECT_GT(b.command, 0) << b.name;
  }
  // No shown rows: an empty strip of 4 + 6.
  PrefsGet().toolbar.clear();
  ToolbarApplyPrefs();
  EXPECT_TRUE(ToolbarLayout(&width).empty());
  EXPECT_EQ(width, 10);
  // Two separators in a row leave 12 pixels; names out of order still count.
  PrefsGet().toolbar = {"Stop", "Cut", "No Such Button"};
  ToolbarApplyPrefs();
  EXPECT_EQ((std::vector<std::string>{"Cut", "Stop"}), PrefsGet().toolbar);
  PrefsGet().toolbar = {"Cut", "--------", "--------", "Stop"};
  ToolbarApplyPrefs();
  const std::vector<ToolbarPlace> two = ToolbarLayout(&width);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_STREQ(ToolbarTable()[two[0].row].name, "Cut");
  EXPECT_EQ(two[3].left - two[0].left, 24 + 12);
  EXPECT_STREQ(ToolbarTable()[two[3].row].name, "Stop");
  EXPECT_EQ((std::vector<std::string>{"Cut", "--------", "--------", "Stop"}), PrefsGet().toolbar);
}

TEST_F(Toolbar, ButtonsShowTheirPicturesGreyedWhenTheirItemIsDisabled) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_TRUE(xvt_vobj_is_valid(pw->toolbar));
  EXPECT_EQ(xvt_vobj_get_parent(pw->toolbar), pw->bar);
  ASSERT_TRUE(xvt_menu_is_item_enabled(pw->win, kCmdReload));
  xvt_menu_set_item_enabled(pw->win, kCmdStop, false);
  ToolbarSync(pw);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kReload, 440, false), 0);
  EXPECT_EQ(PictureDiffers(pw->toolbar, kStop, 540, true), 0);
  EXPECT_TRUE(ToolbarButtonEnabled(pw, kReload));
  EXPECT_FALSE(ToolbarButtonEnabled(pw, kStop));
  // The item turns on: the button follows on the next drawing.
  xvt_menu_set_item_enabled(pw->win, kCmdStop, true);
  ToolbarSync(pw);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kStop, 540, false), 0);
}

TEST_F(Toolbar, AClickSendsTheButtonsCommandAndDisabledButtonsDoNothing) {
  OpenFirst();
  PageWindow* pw = Window();
  View* first = pw->view;
  // The button runs its item's command: Check Links opens its dialog.
  xvt_test_click(pw->toolbar, Middle(kCheckLinks));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  ASSERT_NE(LinkCheckDialogOf(pw), NULL_WIN);
  WinDestroyKeepPlace(LinkCheckDialogOf(pw));
  xvt_test_reset_boxes();
  // Backward is disabled on the first page: nothing happens.
  xvt_test_click(pw->toolbar, Middle(kBackward));
  xvt_test_click(pw->toolbar, Middle(kStop));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(pw->view, first);
  FollowURL(Fixture("second.html").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Second Page"); }));
  xvt_test_step();
  EXPECT_TRUE(ToolbarButtonEnabled(pw, kBackward));
  // Pressed on Backward, released on another button: no click.
  xvt_test_mouse_down(pw->toolbar, Middle(kBackward));
  xvt_test_mouse_up(pw->toolbar, Middle(kReload));
  EXPECT_NE(pw->view, first);
  xvt_test_click(pw->toolbar, Middle(kBackward));
  ASSERT_TRUE(Shows("First Page"));
  EXPECT_EQ(pw->view, first);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  // The pointer over a button shows its name in the status line.
  xvt_test_mouse_move(pw->toolbar, Middle(kReload));
  EXPECT_STREQ(pw->statusText, "Reload Page");
}

TEST_F(Toolbar, ATickedItemKeepsItsButtonDown) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_TRUE(ToolbarSetShown("Bold", true));
  xvt_test_step();
  ASSERT_EQ(PictureDiffers(pw->toolbar, kBold, 4010, false), 0);
  // Ticked (a bold run at the caret): down, usable or not.
  xvt_menu_set_item_checked(pw->win, kCmdBold, true);
  ToolbarSync(pw);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kBold, 4010, false, 1), 0);
  EXPECT_TRUE(ToolbarButtonEnabled(pw, kBold));
  xvt_menu_set_item_enabled(pw->win, kCmdBold, false);
  ToolbarSync(pw);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kBold, 4010, true, 1), 0);
  EXPECT_FALSE(ToolbarButtonEnabled(pw, kBold));
  // Unticked and usable again: up.
  xvt_menu_set_item_checked(pw->win, kCmdBold, false);
  xvt_menu_set_item_enabled(pw->win, kCmdBold, true);
  ToolbarSync(pw);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kBold, 4010, false), 0);
}

// A paragraph-style button that is down takes no push (the paragraph is
// already aligned or a heading); a type-style button that is down still
// sends its command (it takes the style off).
TEST_F(Toolbar, AParagraphStyleButtonThatIsDownTakesNoPush) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_TRUE(ToolbarSetShown("Bold", true));
  xvt_test_step();
  static std::vector<std::string> sent;
  sent.clear();
  PageCommandSetRecorder([](const char* entry, long, bool) { sent.push_back(entry); });
  struct Case {
    int id;
    long command;
    bool ticked;
    const char* expect;  // the entry reached, or "" for none
  } cases[] = {
      {60, 1179, false, "CmdAlign"},
      {60, 1179, true, ""},
      {kBold, kCmdBold, true, "CmdTypeStyleEntry"},
  };
  for (const Case& c : cases) {
    const ToolbarButton* b = ToolbarFindById(c.id);
    ASSERT_TRUE(b);
    EXPECT_EQ(ToolbarParagraphStyle(*b), c.id == 60);
    xvt_menu_set_item_enabled(pw->win, c.command, true);
    xvt_menu_set_item_checked(pw->win, c.command, c.ticked);
    ToolbarSync(pw);
    xvt_test_step();
    sent.clear();
    xvt_test_click(pw->toolbar, Middle(c.id));
    xvt_test_step();
    if (*c.expect) {
      ASSERT_EQ(sent.size(), 1u) << c.id << " ticked " << c.ticked;
      EXPECT_EQ(sent[0], c.expect);
    } else {
      EXPECT_TRUE(sent.empty()) << c.id << " ticked " << c.ticked;
    }
  }
  PageCommandSetRecorder(nullptr);
}

TEST_F(Toolbar, ShownRowsAreSavedAndReadBack) {
  OpenFirst();
  PageWindow* pw = Window();
  XvtRect r{};
  EXPECT_FALSE(ToolbarButtonRect(kBold, &r));
  ASSERT_TRUE(ToolbarSetShown("Bold", true));
  EXPECT_FALSE(ToolbarSetShown("No Such Button", true));
  ASSERT_TRUE(ToolbarButtonRect(kBold, &r));
  XvtRect strip{};
  xvt_vobj_get_client_rect(pw->toolbar, &strip);
  EXPECT_EQ(strip.right, 4 + 24 * 24 + 8 * 6 + 6);
  xvt_test_step();
  EXPECT_EQ(PictureDiffers(pw->toolbar, kBold, 4010, false), 0);
  const std::string text = PrefsFormat(PrefsGet());
  EXPECT_NE(text.find("\r\nBold\r\n"), std::string::npos);
  // A new run reading the file shows the same rows.
  Prefs fresh;
  PrefsParse(text, &fresh, 768);
  PrefsGet() = fresh;
  ToolbarSetShown("Bold", false);
  PrefsGet() = fresh;
  ToolbarApplyPrefs();
  EXPECT_TRUE(ToolbarButtonRect(kBold, &r));
}

TEST(Dock, SmallMainWindowsGetNoInset) {
  EXPECT_TRUE(FrameIsSmall(XvtRect{0, 0, 400, 600}));
  EXPECT_TRUE(FrameIsSmall(XvtRect{0, 0, 500, 650}));
  EXPECT_FALSE(FrameIsSmall(XvtRect{0, 0, 501, 600}));
  EXPECT_FALSE(FrameIsSmall(XvtRect{0, 0, 400, 651}));
}

TEST_F(Toolbar, DockingMovesTheToolBarToTheMainWindowAndIsRemembered) {
  OpenFirst();
  PageWindow* one = Window();
  XvtWindow task = xvt_app_get_task_win();
  XvtRect client{}, area{};
  xvt_vobj_get_client_rect(task, &client);
  BarsSetDocked(true);
  EXPECT_EQ(xvt_vobj_get_parent(one->toolbar), task);
  EXPECT_EQ(BarsDockedFor(), one);
  EXPECT_TRUE(xvt_vobj_is_visible(one->toolbar));
  xvt_vobj_get_client_rect(task, &client);
  xvtk_child_area_get_rect(&area);
  const int inset = FrameIsSmall(client) ? 0 : kDockInset;
  EXPECT_EQ(area.top, client.top + inset);
  EXPECT_EQ(area.bottom, client.bottom - inset - kDockBottomHeight);
  XvtPoint at{0, 0};
  xvt_vobj_translate_points(one->toolbar, task, &at, 1);
  EXPECT_EQ(at.v, client.bottom - kDockBottomHeight + kToolbarTop);
  // The page window's own bar no longer holds it: its first row is empty.
  xvt_test_step();
  XvtPoint reload = Middle(kReload);
  EXPECT_EQ(xvt_test_pixel(one->bar, reload.h, reload.v + kToolbarTop) & 0xFFFFFF, 0xCCCCCCu);
  // The docked buttons still send their commands.
  xvt_test_click(one->toolbar, Middle(kCheckLinks));
  ASSERT_NE(LinkCheckDialogOf(one), NULL_WIN);
  WinDestroyKeepPlace(LinkCheckDialogOf(one));
  xvt_test_step();

  // A second window in front swaps the docked bar; the first is hidden.
  ASSERT_NE(PageWinOpen(nullptr), nullptr);
  PageWindow* two = Window(1);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(BarsDockedFor(), two);
  EXPECT_TRUE(xvt_vobj_is_visible(two->toolbar));
  EXPECT_FALSE(xvt_vobj_is_visible(one->toolbar));
  XvtEvent focus;
  focus.type = E_FOCUS;
  focus.v.focus.active = true;
  xvt_win_dispatch_event(one->win, &focus);
  EXPECT_EQ(BarsDockedFor(), one);
  EXPECT_TRUE(xvt_vobj_is_valid(two->toolbar));
  EXPECT_FALSE(xvt_vobj_is_visible(two->toolbar));
  // Closing the docked window docks the other one's bar.
  XvtWindow gone = one->toolbar;
  xvt_vobj_destroy(one->win);
  EXPECT_FALSE(xvt_vobj_is_valid(gone));
  EXPECT_EQ(BarsDockedFor(), two);
  EXPECT_TRUE(xvt_vobj_is_visible(two->toolbar));

  // The choice was written and a new run reads it back.
  PrefsReset();
  EXPECT_FALSE(BarsDocked());
  PrefsLoad();
  EXPECT_TRUE(BarsDocked());
  // Undocked again: the strip is back in the bar and the area fills the window.
  BarsSetDocked(false);
  EXPECT_EQ(xvt_vobj_get_parent(two->toolbar), two->bar);
  xvt_vobj_get_client_rect(task, &client);
  xvtk_child_area_get_rect(&area);
  EXPECT_EQ(area.bottom, client.bottom);
  PrefsReset();
  PrefsLoad();
  EXPECT_FALSE(BarsDocked());
}

}  // namespace
