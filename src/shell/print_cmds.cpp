#include "shell/print_cmds.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/url.h"
#include "document/page.h"
#include "document/services.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_print.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/stacks.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/walk.h"

namespace {

constexpr int kScreenDpi = 96;
constexpr long kNotSetUp = 369;  // "This is not set up for the current printer."
constexpr long kAborted = 371;   // "Aborted"
// The view flag that keeps the image cache from starting loads for a view:
// a print view lives only during its run, so a fetch it started would
// report to a view that is gone. It prints the pictures as they are.
constexpr uint32_t kViewNoImageLoads = 0x1000;

PrintRunStats lastRun;

XvtPrintRecord* RecordOf(DocInfo* doc) { return static_cast<XvtPrintRecord*>(doc->printRecord); }

XvtPrintRecord* EnsureRecord(DocInfo* doc) {
  if (!doc->printRecord) doc->printRecord = xvt_print_create(nullptr);
  return RecordOf(doc);
}

void SayString(View* view, long id) {
  char text[256] = {};
  xvt_res_get_str(id, text, sizeof text);
  ViewSetStatus(view, text);
}

// The page's title for the print window and the PDF: its title, else its
// second name, else its URL.
const char* PageName(const DocInfo* doc) {
  if (doc->title && *doc->title) return doc->title;
  if (doc->miniWebRoot && *doc->miniWebRoot) return doc->miniWebRoot;
  return doc->url ? doc->url : "";
}

// Beside a local page, under its name with ".pdf"; elsewhere in the
// current folder.
void ProposedPdf(const DocInfo* doc, std::string* dir, std::string* name) {
  std::string url = doc->url ? doc->url : "";
  *dir = "";
  if (!url.empty() && !is_url(url.c_str())) {
    const size_t slash = url.rfind('/');
    if (slash != std::string::npos) {
      *dir = url.substr(0, slash);
      url = url.substr(slash + 1);
    }
  } else {
    const size_t slash = url.rfind('/');
    url = slash == std::string::npos ? "" : url.substr(slash + 1);
    const size_t cut = url.find_first_of("?#");
    if (cut != std::string::npos) url.resize(cut);
  }
  const size_t dot = url.rfind('.');
  if (dot != std::string::npos && dot > 0) url.resize(dot);
  *name = (url.empty() || (doc->flags & kDocUntitled) ? std::string("page") : url) + ".pdf";
  if (dir->empty()) *dir = xvt_fsys_get_dir();
}

// Puts the document's temporarily-locked flag back on every way out of a
// print run, so the page never stays locked after one.
class PrintLock {
 public:
  explicit PrintLock(DocInfo* doc) : doc_(doc), was_(doc->flags & kDocLoading) { doc_->flags |= kDocLoading; }
  ~PrintLock() {
    if (!was_) doc_->flags &= ~kDocLoading;
  }
  PrintLock(const PrintLock&) = delete;
  PrintLock& operator=(const PrintLock&) = delete;

 private:
  DocInfo* doc_;
  uint32_t was_;
};

}  // namespace

View* PrintViewNew(View* source) {
  if (!source || !source->doc) return nullptr;
  DocInfo* doc = source->doc;
  XvtPrintRecord* rec = RecordOf(doc);
  long pageHeight = 0, pageWidth = 0, vres = 0, hres = 0;
  if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rec, &pageHeight, &pageWidth, &vres, &hres) || pageWidth <= 0 ||
      pageHeight <= 0 || vres <= 0 || hres <= 0)
    return nullptr;
  View* v = ViewNew(nullptr);
  if (!v) return nullptr;
  const int32_t scrollX = source->scrollX, scrollY = source->scrollY;
  v->windowWidth = static_cast<int32_t>(pageWidth);
  // Half an inch less than the paper: the toolkit's band runs past it.
  v->windowHeight = static_cast<int32_t>(pageHeight - vres / 2);
  v->paneWidth = static_cast<int16_t>(std::min<long>(pageWidth, 32767));
  v->paneHeight = static_cast<int16_t>(std::min<long>(v->windowHeight, 32767));
  v->dpiX = static_cast<int32_t>(hres);
  v->dpiY = static_cast<int32_t>(vres);
  v->printScaleX = static_cast<int16_t>(std::max<long>(1, (hres + kScreenDpi / 2) / kScreenDpi));
  v->printScaleY = static_cast<int16_t>(std::max<long>(1, (vres + kScreenDpi / 2) / kScreenDpi));
  v->styleSheet = source->styleSheet;
  XvtWindow win = xvt_print_create_win(rec, PageName(doc));
  if (!win) {
    ViewFree(v);
    return nullptr;
  }
  v->topState = new TopWindowState();
  v->doc = doc;  // bound, but not one of the page's views
  v->window = v->win = v->drawWindow = v->screenWindow = v->scrolledPane = win;
  v->layoutFlags |= kLayoutPrintMode;
  v->flags |= kViewNoImageLoads;
  ViewPushDefaultStyle(v);
  int leading = 0, ascent = 0, descent = 0;
  ViewFontMetrics(v, &leading, &ascent, &descent);
  ViewRestoreNesting(v, 0, 0, false);
  v->headerHeight = 2 * (ascent + descent + leading);
  v->layoutTop = v->headerHeight;
  ViewRelayout(v);
  source->scrollX = scrollX;
  source->scrollY = scrollY;
  return v;
}

void PrintViewFree(View* printView) {
  if (!printView) return;
  TopWindowState* top = printView->topState;
  if (top) {
    if (top->offscreen) xvt_vobj_destroy(top->offscreen);
    if (top->tilePixmap) xvt_vobj_destroy(top->tilePixmap);
  }
  printView->doc = nullptr;  // never was in its list of views
  ViewFree(printView);
  delete top;
}

bool PagePrintThread(long data) {
  View* source = reinterpret_cast<View*>(data);
  lastRun = PrintRunStats{};
  if (!source || !source->doc) return false;
  DocInfo* doc = source->doc;
  XvtPrintRecord* rec = RecordOf(doc);
  // The page cannot be edited while it prints.
  PrintLock lock(doc);
  View* v = PrintViewNew(source);
  if (!v) return false;
  const int32_t width = std::max<int32_t>(1, v->contentWidth);
  const int32_t height = v->layoutHeight;
  bool ended = false;
  for (int32_t y = 0; y < height && !ended;) {
    int32_t printed = 0;
    int strips = 0;
    for (int32_t x = 0; x < width;) {
      if (!xvt_print_open_page(rec)) {
        ended = true;
        break;
      }
      ++lastRun.pages;
      ++strips;
      int32_t step = 0;
      printed = 0;
      while (const XvtRect* band = xvt_print_get_next_band()) {
        printed += ViewPrintBand(v, y, printed, x, band);
        step = band->right - band->left;
      }
      if (!xvt_print_close_page(rec)) {
        ended = true;
        break;
      }
      if (step <= 0) break;
      x += step;
    }
    lastRun.strips = std::max(lastRun.strips, strips);
    if (printed <= 0) break;
    y += printed;
  }
  PrintViewFree(v);
  return true;
}

int PrintRecordRun(XvtPrintRecord* rec, const DocInfo* doc, XvtPrintJob job, long data) {
  std::string dir, name;
  ProposedPdf(doc, &dir, &name);
  return PrintRecordRunAt(rec, dir.c_str(), name.c_str(), job, data);
}

int PrintRecordRunAt(XvtPrintRecord* rec, const char* proposedDir, const char* proposedName, XvtPrintJob job,
                     long data) {
  if (!xvt_print_is_valid(rec)) {
    char text[256] = {};
    xvt_res_get_str(kNotSetUp, text, sizeof text);
    xvt_dm_post_warning("%s", text);
    if (!xvt_print_is_valid(rec)) return -1;
  }
  if (xvt_print_wants_file(rec)) {
    // No printer (or the set-up asked for a file): the user names the PDF.
    std::string dir, name;
    const char* last = xvt_print_get_pdf_file(rec);
    if (last && *last) {
      const std::string l = last;
      const size_t slash = l.rfind('/');
      dir = slash == std::string::npos ? xvt_fsys_get_dir() : l.substr(0, slash);
      name = slash == std::string::npos ? l : l.substr(slash + 1);
    } else {
      dir = proposedDir && *proposedDir ? proposedDir : xvt_fsys_get_dir();
      name = proposedName && *proposedName ? proposedName : "page.pdf";
    }
    char path[1024] = {};
    if (xvt_dm_post_file_save("pdf", "Print to File", dir.c_str(), name.c_str(), path, sizeof path) != XVT_FL_OK ||
        !path[0])
      return 0;
    xvt_print_set_pdf_file(rec, path);
  }
  if (!xvt_print_start_thread(job, data)) {
    const char* file = xvt_print_get_pdf_file(rec);
    if (file && *file) MsgErrorFormat("The page could not be printed to %.900s", file);
    else MsgError("The page could not be printed");
    return -2;
  }
  return 1;
}

bool PagePrint(View* view) {
  if (!view || !view->doc) return false;
  DocInfo* doc = view->doc;
  ViewCommitTitle(view);
  if (PrintRecordRun(EnsureRecord(doc), doc, PagePrintThread, reinterpret_cast<long>(view)) != 1) {
    SayString(view, kAborted);
    return false;
  }
  return true;
}

void CmdPrint(PageWindow* pw) {
  if (!pw || !pw->view) return;
  if (PagePrint(pw->view)) ViewSetStatus(pw->view, "Printing done");
}

void CmdPageSetup(PageWindow* pw) {
  if (!pw || !pw->view || !pw->view->doc) return;
  xvt_dm_post_page_setup(EnsureRecord(pw->view->doc));
}

PrintRunStats PrintLastRun() { return lastRun; }

void PrintInstall() {
  DocServicesGet().printDestroy = [](void* rec) { xvt_print_destroy(static_cast<XvtPrintRecord*>(rec)); };
}
