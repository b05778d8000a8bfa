// Printing: a job of two pages drawn into the print window gives a PDF of
// two pages of the record's paper size; failures leave no file behind.
#include <gtest/gtest.h>

#include "pdf_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_print.h"

namespace {

// Runs print jobs into a temporary directory and examines the resulting PDF with poppler's tools.
// A job is a function handed to the start call with one long, which carries a pointer to the job's
// data; the function's result decides whether a document is kept. Inside, the order is fixed:
// create the window, open a page, draw for each band until none is left, close the page. The
// caller reads the data back once the start call has returned, so it can live on the test's stack.
// The same page calls made with no job running must be refused.
struct JobData {
  XvtPrintRecord* rec;
  int pages;
  bool want;
  int bandsSeen;
};

// Draws every page before returning the wanted result, so a job with want set to false gives up
// after complete output, the case where a file is most likely to be left behind. A refused page
// call ends it earlier with false.
bool DrawPages(long data) {
  auto* d = reinterpret_cast<JobData*>(data);
  XvtWindow win = xvt_print_create_win(d->rec, "test");
  if (!win) return false;
  for (int p = 0; p < d->pages; ++p) {
    if (!xvt_print_open_page(d->rec)) return false;
    // Drawing is repeated for each band, and the page is closed after the null that ends them.
    while (const XvtRect* band = xvt_print_get_next_band()) {
      ++d->bandsSeen;
      // The order is top, left, bottom, right. The bottom edge moves down 40 per page, from 150 to
      // 190 on the second, so the pages differ. The casts are needed because short plus int is an
      // int, which braces will not narrow.
      XvtRect box{static_cast<short>(band->top + 50), static_cast<short>(band->left + 50),
                  static_cast<short>(band->top + 150 + 40 * p), static_cast<short>(band->left + 300)};
      xvt_dwin_draw_rect(win, &box);
      xvt_dwin_draw_text(win, 60, 200, "Page", 4);
    }
    if (!xvt_print_close_page(d->rec)) return false;
  }
  return d->want;
}

// Each test gets a new directory, so a file found in it was made by that test.
class PrintPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    char tmpl[] = "/tmp/print_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(PrintPdf, TwoPagesOfThePrintersSize) {
  // PDF points are 1/72 inch: Letter is 8.5 * 72 = 612 by 11 * 72 = 792, and A4, 210 by 297 mm,
  // rounds to 595 by 842.
  const struct {
    XvtPaper paper;
    const char* size;
  } kCases[] = {{XvtPaper::Letter, "612 x 792 pts"}, {XvtPaper::A4, "595 x 842 pts"}};
  for (const auto& c : kCases) {
    int size = 0;
    XvtPrintRecord* rec = xvt_print_create(&size);
    EXPECT_GT(size, 0);
    ASSERT_TRUE(xvt_print_is_valid(rec));
    // Both papers use one file name, so the second round also shows that a job replaces an earlier
    // document.
    const std::string pdf = dir_ + "/out.pdf";
    xvt_print_set_pdf_file(rec, pdf.c_str());
    xvt_print_set_paper(rec, c.paper);
    JobData d{rec, 2, true, 0};
    ASSERT_TRUE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&d)));
    EXPECT_EQ(d.bandsSeen, 2);  // one band a page
    EXPECT_EQ(xvt_print_last_page_count(), 2);
    std::string info = RunCommand("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
    xvt_print_destroy(rec);
  }
}

TEST_F(PrintPdf, EscapeGivesThePageInDotsAndTheResolution) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  long h = 0, w = 0, vres = 0, hres = 0;
  // Height comes before width in the argument list. With no paper set the record gives Letter: 8.5
  // * 96 = 816 and 11 * 96 = 1056 dots.
  ASSERT_EQ(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rec, &h, &w, &vres, &hres), 1);
  EXPECT_EQ(vres, 96);
  EXPECT_EQ(hres, 96);
  EXPECT_EQ(w, 816);   // 8.5 inches
  EXPECT_EQ(h, 1056);  // 11 inches
  EXPECT_EQ(xvt_app_escape(4001, rec, &h, &w, &vres, &hres), 0);
  xvt_print_destroy(rec);
  EXPECT_EQ(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, nullptr, &h, &w, &vres, &hres), 0);
}

TEST_F(PrintPdf, AJobThatGivesUpLeavesNoFileAndKeepsAnEarlierOne) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  const std::string pdf = dir_ + "/none.pdf";
  xvt_print_set_pdf_file(rec, pdf.c_str());
  JobData d{rec, 1, false, 0};
  EXPECT_FALSE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&d)));
  EXPECT_FALSE(Exists(pdf));
  EXPECT_FALSE(Exists(pdf + ".part"));
  // A good document stays when a later job on the same file fails.
  JobData good{rec, 1, true, 0};
  ASSERT_TRUE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&good)));
  // Three pages against the good job's one, so the page count tells which document is in the file.
  JobData bad{rec, 3, false, 0};
  EXPECT_FALSE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&bad)));
  EXPECT_NE(RunCommand("pdfinfo '" + pdf + "' 2>&1").find("Pages:           1"), std::string::npos);
  // The count is 0 after a failed job, although three pages were drawn and closed.
  EXPECT_EQ(xvt_print_last_page_count(), 0);
  xvt_print_destroy(rec);
}

TEST_F(PrintPdf, APdfSavedThroughALinkKeepsLinkModeAndLongNames) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  const std::string real = dir_ + "/real.pdf", alias = dir_ + "/alias.pdf";
  // A link planted where a fixed temporary name would be is never written through.
  ASSERT_EQ(symlink((dir_ + "/victim").c_str(), (alias + ".part").c_str()), 0);
  // An existing file with a mode of its own is needed to see that the save keeps that mode and
  // replaces the text.
  std::system(("echo old > '" + real + "' && chmod 600 '" + real + "'").c_str());
  ASSERT_EQ(symlink("real.pdf", alias.c_str()), 0);
  xvt_print_set_pdf_file(rec, alias.c_str());
  JobData d{rec, 1, true, 0};
  ASSERT_TRUE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&d)));
  EXPECT_NE(RunCommand("pdfinfo '" + real + "' 2>&1").find("Pages:           1"), std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat(alias.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The planted link points at a file that does not exist; writing through it would have created
  // that file.
  EXPECT_FALSE(Exists(dir_ + "/victim"));
  // 251 + 4 = 255 bytes, the usual limit for a file name on Linux, leaving no room for a suffix on
  // a temporary name.
  const std::string longname = dir_ + "/" + std::string(251, 'p') + ".pdf";
  xvt_print_set_pdf_file(rec, longname.c_str());
  JobData again{rec, 1, true, 0};
  EXPECT_TRUE(xvt_print_start_thread(DrawPages, reinterpret_cast<long>(&again)));
  EXPECT_TRUE(Exists(longname));
  xvt_print_destroy(rec);
}

TEST_F(PrintPdf, PageCallsOutsideAJobAreRefused) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  // The record itself is good; the calls are refused because no job is running.
  EXPECT_EQ(xvt_print_create_win(rec, "x"), NULL_WIN);
  EXPECT_FALSE(xvt_print_open_page(rec));
  EXPECT_EQ(xvt_print_get_next_band(), nullptr);
  EXPECT_FALSE(xvt_print_close_page(rec));
  xvt_print_destroy(rec);
}

TEST_F(PrintPdf, PageSetupGoesThroughTheAnswerQueue) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  // Answers are queued before the dialog asks: 1 accepts the setup and 2 declines it.
  xvt_test_push_answer(1);
  EXPECT_TRUE(xvt_dm_post_page_setup(rec));
  xvt_test_push_answer(2);
  EXPECT_FALSE(xvt_dm_post_page_setup(rec));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(xvt_test_boxes_seen()[0].rfind("Page Setup: ", 0), 0u);
  xvt_print_destroy(rec);
}

}  // namespace

namespace {

// The words drawn into the print window are text in the document (a
// reader finds and copies them), Windows-1252 converted; what the clip
// hides is not there.
bool DrawWords(long data) {
  // Here the long is the print record itself, not a JobData.
  auto* rec = reinterpret_cast<XvtPrintRecord*>(data);
  XvtWindow win = xvt_print_create_win(rec, "words");
  if (!win || !xvt_print_open_page(rec)) return false;
  while (xvt_print_get_next_band()) {
    // A length of -1 takes the text up to its terminating zero.
    xvt_dwin_draw_text(win, 60, 100, "Visible words", -1);
    xvt_dwin_draw_text(win, 60, 140, "Caf\xE9 cr\xE8me", -1);
    // The clip covers y from 300 to 400 over the full 816 dots of width, so text at 200 falls
    // outside and text at 350 inside.
    XvtRect clip{300, 0, 400, 816};
    xvt_dwin_set_clip(win, &clip);
    xvt_dwin_draw_text(win, 60, 200, "Hidden words", -1);
    xvt_dwin_draw_text(win, 60, 350, "Shown below", -1);
    // Lifting the clip lets a further band start unclipped.
    xvt_dwin_set_clip(win, nullptr);
  }
  return xvt_print_close_page(rec);
}

TEST_F(PrintPdf, DrawnWordsAreTextInTheDocument) {
  XvtPrintRecord* rec = xvt_print_create(nullptr);
  const std::string pdf = dir_ + "/words.pdf";
  xvt_print_set_pdf_file(rec, pdf.c_str());
  ASSERT_TRUE(xvt_print_start_thread(DrawWords, reinterpret_cast<long>(rec)));
  const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Visible words"), std::string::npos) << text;
  // The single byte E9 must come out as the UTF-8 pair C3 A9, and E8 as C3 A8.
  EXPECT_NE(text.find("Caf\xC3\xA9 cr\xC3\xA8me"), std::string::npos) << text;
  EXPECT_NE(text.find("Shown below"), std::string::npos) << text;
  // Looking for the first word alone also catches text that was cut off part way.
  EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
  xvt_print_destroy(rec);
}

}  // namespace
