// Printing a page window's page into a PDF file through the real start-up:
// the printed page against the page drawn on the screen, a page wider than
// the paper in strips, the paths that print nothing, the page-setup dialog
// (with its picture), and the bulletin dialog and digit fields that dialogs
// share.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../platform/pdf_tools.h"
#include "base/mem.h"
#include "images/cache.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_print.h"
#include "shell/bulletin_dialog.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/print_cmds.h"
#include "shell_harness.h"
#include "view/inline_object.h"
#include "view/position.h"

namespace {

constexpr long kCmdPageSetup = 1080;
constexpr long kCmdPrint = 1081;

int PdfPages(const std::string& pdf) {
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfText(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  return RunCommand("pdftotext -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
}

// Luminance below this is ink (text is black, the screen's page grey, the
// paper white: edge pixels blend differently, hence a tolerance below).
bool Ink(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 30 + g * 59 + b * 11) / 100 < 100;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

template <typename Pixel>
Box InkBox(int width, int fromY, int toY, Pixel pixel) {
  Box b;
  for (int y = fromY; y < toY; ++y)
    for (int x = 0; x < width; ++x)
      if (Ink(pixel(x, y))) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

class Print : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    xvt_test_reset_boxes();
    if (!Exists("/usr/bin/pdftoppm") || !Exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    // A desktop's real printer never gets a test page: a stand-in lpstat
    // that knows no printer comes first on the PATH.
    const std::string bin = userDir + "/noprinter";
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "'").c_str()), 0);
    FILE* f = std::fopen((bin + "/lpstat").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\nexit 1\n", f);
    std::fclose(f);
    ASSERT_EQ(std::system(("chmod +x '" + bin + "/lpstat'").c_str()), 0);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath.empty()) setenv("PATH", oldPath.c_str(), 1);
    ShellRun::TearDown();
  }
  std::string oldPath;
  PageWindow* Open(const char* fixture, const char* title) {
    Start({Fixture(fixture)});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }, 200));
    return Window();
  }
  std::string Pdf(const char* name) const { return userDir + "/" + name; }
};

// The printed page is the page as the screen shows it: the same words and
// picture at the same places (at 96 dots per inch one printer dot is one screen
// pixel), below the title the print run puts at the top of every page.
TEST_F(Print, PrintedPageShowsWhatTheScreenShows) {
  PageWindow* pw = Open("print.html", "Print Page");
  ASSERT_NE(pw, nullptr);
  const std::string pdf = Pdf("print.pdf");
  xvt_test_push_chooser(pdf.c_str());
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->statusText, "Printing done");
  ASSERT_TRUE(Exists(pdf));
  EXPECT_EQ(xvt_test_choosers_seen().back(), "save: Print to File");
  EXPECT_EQ(PdfPages(pdf), 1);
  const std::string words = PdfText(pdf, 1);
  for (const char* w : {"Print Page", "Printed words", "quick brown fox", "five dozen"})
    EXPECT_NE(words.find(w), std::string::npos) << w << " in:\n" << words;

  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + userDir + "/page'").c_str()), 0);
  XvtImage printed = xvtk_image_read_png((userDir + "/page.png").c_str());
  ASSERT_NE(printed, nullptr);
  short pw_ = 0, ph = 0;
  xvt_image_get_dimensions(printed, &pw_, &ph);
  EXPECT_EQ(pw_, 816);  // Letter at 96 dots per inch
  EXPECT_EQ(ph, 1056);
  auto paper = [&](int x, int y) { return xvt_image_get_pixel(printed, static_cast<short>(x), static_cast<short>(y)); };

  PagePaneRefresh(pw);
  XvtTestImage screen;
  ASSERT_TRUE(xvt_test_window_image(pw->pane, &screen));
  const Box shown = InkBox(screen.width, 0, screen.height, [&](int x, int y) { return screen.at(x, y); });
  ASSERT_FALSE(shown.empty());

  // The title line comes first; the page follows below a blank gap.
  int y = 0;
  while (y < ph && InkBox(pw_, y, y + 1, paper).empty()) ++y;
  ASSERT_LT(y, 40) << "the title heads the page";
  for (int blank = 0; y < ph && blank < 8; ++y) blank = InkBox(pw_, y, y + 1, paper).empty() ? blank + 1 : 0;
  const Box body = InkBox(pw_, y, ph, paper);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.right - body.left, shown.right - shown.left);
  EXPECT_EQ(body.bottom - body.top, shown.bottom - shown.top);
  EXPECT_EQ(body.left, shown.left);
  int differ = 0, all = 0;
  for (int dy = 0; dy <= shown.bottom - shown.top; ++dy)
    for (int dx = 0; dx <= shown.right - shown.left; ++dx, ++all)
      if (Ink(screen.at(shown.left + dx, shown.top + dy)) != Ink(paper(body.left + dx, body.top + dy))) ++differ;
  EXPECT_LT(differ, all / 25) << differ << " of " << all << " pixels differ";
  // The picture prints in its own colours at the same place.
  const InlineObject* pic = nullptr;
  for (vpara* vp = pw->view->vparaRoot; vp && !pic; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount && !pic; ++i)
      if (vp->objects[i].kind == kObjImage) pic = &vp->objects[i];
  ASSERT_NE(pic, nullptr);
  ASSERT_TRUE(pic->imageEntry && (pic->imageEntry->flags & kEntryLoaded)) << "the picture is shown";
  int same = 0, samples = 0;
  for (int sy = 1; sy < 8; ++sy)
    for (int sx = 1; sx < 8; ++sx, ++samples) {
      const int x = pic->x + pic->width * sx / 8 - pw->view->scrollX;
      const int y = static_cast<int>(pic->y) + pic->height * sy / 8 - pw->view->scrollY;
      const uint32_t a = screen.at(x, y), b = paper(x - shown.left + body.left, y - shown.top + body.top) & 0xFFFFFF;
      bool near = true;
      for (int shift : {0, 8, 16}) near &= std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 24;
      same += near;
    }
  EXPECT_GE(same, samples * 4 / 5) << same << " of " << samples << " samples of the picture match";
  xvt_image_destroy(printed);
}

// A title still being typed in the Title field is the page's title before
// the page is printed, and heads the printed page.
TEST_F(Print, TheTitleTypedInTheFieldHeadsThePrintedPage) {
  PageWindow* pw = Open("print.html", "Print Page");
  ASSERT_NE(pw, nullptr);
  XvtWindow field = xvt_win_get_ctl(pw->bar, kBarTitleField);
  xvt_scr_set_focus_vobj(field);
  Tick(2);
  xvt_test_char(field, 'a', XVT_TEST_CONTROL);  // the field's whole text
  xvt_test_type(field, "Retitled Page");
  const std::string pdf = Pdf("retitled.pdf");
  xvt_test_push_chooser(pdf.c_str());
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->view->doc->title, "Retitled Page");
  const std::string words = PdfText(pdf, 1);
  EXPECT_NE(words.find("Retitled Page"), std::string::npos) << words;
  EXPECT_EQ(words.find("Print Page"), std::string::npos) << words;
}

// A page wider than the paper goes out in strips: each page of the page's
// height is printed as three sheets side by side, the left one with the
// first column and the middle one with the last.
TEST_F(Print, WidePageIsPrintedInStrips) {
  PageWindow* pw = Open("print_wide.html", "Wide Page");
  ASSERT_NE(pw, nullptr);
  const std::string pdf = Pdf("wide.pdf");
  xvt_test_push_chooser(pdf.c_str());
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->statusText, "Printing done");
  const PrintRunStats run = PrintLastRun();
  EXPECT_EQ(run.strips, 3);  // a table 2000 pixels wide on paper 816 wide
  EXPECT_GE(run.pages, 6) << "at least two pages down";
  EXPECT_EQ(run.pages % 3, 0);
  EXPECT_EQ(PdfPages(pdf), run.pages);
  const std::string left = PdfText(pdf, 1), middle = PdfText(pdf, 2);
  EXPECT_NE(left.find("row 0 left"), std::string::npos) << left;
  EXPECT_EQ(left.find("far right"), std::string::npos) << left;
  EXPECT_NE(middle.find("far right 0"), std::string::npos) << middle;
  EXPECT_EQ(middle.find("row 0 left"), std::string::npos) << middle;
  // The next row of sheets goes on down the page.
  const std::string below = PdfText(pdf, 4);
  EXPECT_NE(below.find("left"), std::string::npos) << below;
  EXPECT_EQ(below.find("row 0 left"), std::string::npos) << below;
}

// Nothing printed says so and never "Printing done"; the page is editable
// again afterwards (it is locked only while it prints).
TEST_F(Print, PrintingNothingLeavesThePageEditable) {
  PageWindow* pw = Open("print.html", "Print Page");
  ASSERT_NE(pw, nullptr);
  struct Case {
    const char* answer;  // of the file chooser; null cancels
    bool errorBox;
  } kCases[] = {{nullptr, false}, {"/nonexistent-folder/x.pdf", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer ? c.answer : "cancel");
    ViewSetStatus(pw->view, "");
    xvt_test_reset_boxes();
    xvt_test_push_chooser(c.answer);
    if (c.errorBox) xvt_test_push_answer(1);
    MenuCommand(pw, kCmdPrint);
    EXPECT_STREQ(pw->statusText, "Aborted");
    EXPECT_EQ(xvt_test_pending_answers(), 0u);
    if (c.errorBox) {
      ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
      EXPECT_NE(xvt_test_boxes_seen()[0].find("could not be printed to /nonexistent-folder/x.pdf"), std::string::npos)
          << xvt_test_boxes_seen()[0];
    }
    EXPECT_EQ(pw->view->doc->flags & kDocLoading, 0u) << "the page stays locked";
  }
  // No print window (the toolkit runs no print job now): nothing is printed
  // and the lock the run takes is given back.
  EXPECT_FALSE(PagePrintThread(reinterpret_cast<long>(pw->view)));
  EXPECT_EQ(pw->view->doc->flags & kDocLoading, 0u) << "the page stays locked";
  // And a good run after them prints.
  const std::string pdf = Pdf("after.pdf");
  xvt_test_push_chooser(pdf.c_str());
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->statusText, "Printing done");
  EXPECT_EQ(pw->view->doc->flags & kDocLoading, 0u);
}

// The page-setup dialog of the toolkit: its picture, and the paper chosen
// in it is the paper printed on; the next print offers the last file.
TEST_F(Print, PageSetupChoosesThePaper) {
  PageWindow* pw = Open("print.html", "Print Page");
  ASSERT_NE(pw, nullptr);
  static std::string picture;
  picture = std::string(BRELVO_BINARY_DIR) + "/page-setup.png";
  std::remove(picture.c_str());
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    char title[64] = {};
    xvt_vobj_get_title(dlg, title, sizeof title);
    EXPECT_STREQ(title, "Page Setup");
    EXPECT_TRUE(xvt_test_window_png(dlg, picture.c_str()));
    XvtWindow paper = xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PAPER);
    ASSERT_NE(paper, NULL_WIN);
    EXPECT_EQ(xvt_list_count_all(paper), 3);
    EXPECT_EQ(xvt_list_get_sel_index(paper), 0);  // Letter
    // Without a printer only a file can be chosen.
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_FILE)));
    xvt_list_set_sel(paper, 1, true);  // A4
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  });
  MenuCommand(pw, kCmdPageSetup);
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_NE(pw->view->doc->printRecord, nullptr);
  EXPECT_EQ(xvt_print_get_paper(static_cast<XvtPrintRecord*>(pw->view->doc->printRecord)), XvtPaper::A4);

  const std::string golden = std::string(BRELVO_FIXTURES) + "/shell/page_setup.png";
  const char* update = std::getenv("BRELVO_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    ASSERT_EQ(std::system(("cp '" + picture + "' '" + golden + "'").c_str()), 0);
  } else {
    XvtImage want = xvtk_image_read_png(golden.c_str());
    XvtImage got = xvtk_image_read_png(picture.c_str());
    ASSERT_NE(want, nullptr) << golden << " is missing; BRELVO_UPDATE_GOLDENS=1 makes it";
    ASSERT_NE(got, nullptr);
    short ww = 0, wh = 0, gw = 0, gh = 0;
    xvt_image_get_dimensions(want, &ww, &wh);
    xvt_image_get_dimensions(got, &gw, &gh);
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    int differ = 0;
    for (short y = 0; y < wh; ++y)
      for (short x = 0; x < ww; ++x)
        if ((xvt_image_get_pixel(want, x, y) & 0xFFFFFF) != (xvt_image_get_pixel(got, x, y) & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0) << "the dialog differs from " << golden << "; drawn in " << picture;
    xvt_image_destroy(want);
    xvt_image_destroy(got);
  }

  const std::string pdf = Pdf("a4.pdf");
  xvt_test_push_chooser(pdf.c_str());
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->statusText, "Printing done");
  EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").find("595 x 842 pts"), std::string::npos);

  // Cancel keeps the paper.
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    xvt_list_set_sel(xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PAPER), 2, true);
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  });
  MenuCommand(pw, kCmdPageSetup);
  xvt_dlg_set_modal_script(nullptr);
  EXPECT_EQ(xvt_print_get_paper(static_cast<XvtPrintRecord*>(pw->view->doc->printRecord)), XvtPaper::A4);
}

// Where the system has a printer (a CUPS default destination) the page goes
// to it without a file chooser: the spooler gets the PDF as one argument.
// Stand-ins for lpstat and lp are found first on the PATH.
TEST_F(Print, WithAPrinterThePageGoesToTheSpooler) {
  const std::string bin = userDir + "/bin";
  ASSERT_EQ(std::system(("mkdir -p '" + bin + "'").c_str()), 0);
  const std::string spooled = userDir + "/spooled.pdf";
  {
    FILE* f = std::fopen((bin + "/lpstat").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\necho 'system default destination: desk'\n", f);
    std::fclose(f);
    f = std::fopen((bin + "/lp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\n[ \"$1\" = -- ] || exit 3\ncp \"$2\" '%s'\n", spooled.c_str());
    std::fclose(f);
  }
  ASSERT_EQ(std::system(("chmod +x '" + bin + "/lpstat' '" + bin + "/lp'").c_str()), 0);
  struct PathFirst {
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    explicit PathFirst(const std::string& dir) { setenv("PATH", (dir + ":" + old).c_str(), 1); }
    ~PathFirst() { setenv("PATH", old.c_str(), 1); }
  } path(bin);
  PageWindow* pw = Open("print.html", "Print Page");
  ASSERT_NE(pw, nullptr);
  // The set-up offers the printer, and chooses it.
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    XvtWindow printer = xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PRINTER);
    EXPECT_TRUE(xvt_vobj_is_enabled(printer));
    EXPECT_TRUE(xvt_ctl_is_checked(printer));
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  });
  MenuCommand(pw, kCmdPageSetup);
  xvt_dlg_set_modal_script(nullptr);
  const size_t choosers = xvt_test_choosers_seen().size();
  MenuCommand(pw, kCmdPrint);
  EXPECT_STREQ(pw->statusText, "Printing done");
  EXPECT_EQ(xvt_test_choosers_seen().size(), choosers) << "no file is asked for";
  ASSERT_TRUE(Exists(spooled));
  EXPECT_NE(PdfText(spooled, 1).find("quick brown fox"), std::string::npos);
}

// The bulletin dialog edits the text its owner keeps in its data word.
TEST_F(Print, BulletinDialogEditsItsOwnersText) {
  Start({});
  XvtRect r{10, 10, 100, 200};
  XvtWindow owner = xvt_win_create(W_DOC, &r, "owner", 0, task, 0, [](XvtWindow, XvtEvent*) -> long { return 0; }, 0);
  ASSERT_NE(owner, NULL_WIN);
  xvt_vobj_set_data(owner, reinterpret_cast<XvtData>(mystrdup("old words")));
  struct Case {
    const char* typed;  // replaces the field's text; null presses Cancel
    const char* after;  // the owner's text afterwards, null for none
  } kCases[] = {{"new words", "new words"}, {nullptr, "new words"}, {"", nullptr}};
  static const Case* current;
  static std::string shown;
  for (const Case& c : kCases) {
    current = &c;
    xvt_dlg_set_modal_script([](XvtWindow dlg) {
      XvtWindow field = xvt_win_get_ctl(dlg, kBulletinText);
      char text[200] = {};
      xvt_vobj_get_title(field, text, sizeof text);
      shown = text;
      if (!current->typed) {
        xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
        return;
      }
      xvt_vobj_set_title(field, current->typed);
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    });
    const std::string before = xvt_vobj_get_data(owner) ? reinterpret_cast<char*>(xvt_vobj_get_data(owner)) : "";
    EXPECT_TRUE(OpenModalDialog(kBulletinDialog, reinterpret_cast<XvtData>(owner)));
    xvt_dlg_set_modal_script(nullptr);
    EXPECT_EQ(shown, before);
    const char* now = reinterpret_cast<const char*>(xvt_vobj_get_data(owner));
    if (c.after) {
      ASSERT_NE(now, nullptr);
      EXPECT_STREQ(now, c.after);
    } else {
      EXPECT_EQ(now, nullptr);
    }
  }
  myfree(reinterpret_cast<char*>(xvt_vobj_get_data(owner)));
  xvt_vobj_destroy(owner);
}

// A digits-only field loses everything else, with a beep when it did.
TEST_F(Print, KeepDigitsCleansAField) {
  Start({});
  XvtWindow dlg = DlgCreateRes(kDlgModeless, kBulletinDialog, 0, BulletinDlgEvent, 0);
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow field = xvt_win_get_ctl(dlg, kBulletinText);
  const struct {
    const char* text;
    const char* kept;
    bool beeps;
  } kCases[] = {{"123", "123", false}, {"1a2 3x", "123", true}, {"abc", "", true}, {"", "", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    xvt_vobj_set_title(field, c.text);
    const int beeps = xvt_test_beep_count();
    EXPECT_EQ(CtlKeepDigits(dlg, kBulletinText), c.beeps);
    char text[100] = {};
    xvt_vobj_get_title(field, text, sizeof text);
    EXPECT_STREQ(text, c.kept);
    EXPECT_EQ(xvt_test_beep_count() - beeps, c.beeps ? 1 : 0);
  }
  EXPECT_FALSE(CtlKeepDigits(dlg, 99));  // no such control
  xvt_vobj_destroy(dlg);
}

}  // namespace
