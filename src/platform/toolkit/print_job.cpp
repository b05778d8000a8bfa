// Print records and print jobs: pages drawn into a page-sized drawable and
// collected into a PDF document, written to a file or spooled to a printer.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>
#include <string>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_print.h"

struct XvtPrintRecord {
  uint32_t magic = 0x50525452;  // 'PRTR'
  XvtPaper paper = XvtPaper::Letter;
  int dpi = 96;
  std::string pdf_file;   // empty: print on the printer
  std::string printer;    // empty: the default printer
};

namespace {

struct Job {
  XvtPrintRecord* rec = nullptr;
  XvtWindowRec* win = nullptr;
  QString path;                       // the PDF being written (for the spooler)
  std::unique_ptr<QTemporaryFile> temp;
  XvtAtomicFile out;                  // the PDF file asked for, renamed over it when complete
  std::unique_ptr<QFile> file;        // writes into `out`
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  int pages = 0;
  bool page_open = false;
  int bands_given = 0;
  XvtRect band;
  bool failed = false;
};

Job* job = nullptr;
int lastPages = 0;

QPageSize::PageSizeId sizeId(XvtPaper p) {
  switch (p) {
    case XvtPaper::A4: return QPageSize::A4;
    case XvtPaper::Legal: return QPageSize::Legal;
    default: return QPageSize::Letter;
  }
}

QSize pageDots(const XvtPrintRecord* rec) {
  const QSizeF inch = QPageSize(sizeId(rec->paper)).size(QPageSize::Inch);
  return QSize(static_cast<int>(inch.width() * rec->dpi + 0.5), static_cast<int>(inch.height() * rec->dpi + 0.5));
}

bool startDocument(Job* j) {
  if (j->writer) return true;
  if (j->rec->pdf_file.empty()) {
    j->temp = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/brelvo-print-XXXXXX.pdf");
    if (!j->temp->open()) return false;
    j->path = j->temp->fileName();
    j->temp->close();
    j->writer = std::make_unique<QPdfWriter>(j->path);
  } else {
    // Written beside the target and renamed when complete, so a failed job
    // never leaves half a document in place of an earlier good one.
    if (!xvt_fsys_atomic_open(&j->out, j->rec->pdf_file.c_str(), 0)) return false;
    j->file = std::make_unique<QFile>();
    if (!j->file->open(j->out.fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
      j->file.reset();
      xvt_fsys_atomic_abort(&j->out);
      return false;
    }
    j->writer = std::make_unique<QPdfWriter>(j->file.get());
  }
  j->writer->setPageSize(QPageSize(sizeId(j->rec->paper)));
  j->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  j->writer->setResolution(j->rec->dpi);
  j->writer->setCreator("Brelvo");
  j->painter = std::make_unique<QPainter>();
  if (!j->painter->begin(j->writer.get())) {
    j->painter.reset();
    j->writer.reset();
    return false;
  }
  return true;
}

// Hands a finished PDF to the spooler, with the file as one argument.
bool spool(const Job* j) {
  const QString lp = QStandardPaths::findExecutable("lp");
  if (lp.isEmpty()) return false;
  QStringList args;
  if (!j->rec->printer.empty()) args << "-d" << QString::fromLocal8Bit(j->rec->printer.c_str());
  args << "--" << j->path;
  return QProcess::execute(lp, args) == 0;
}

}  // namespace

XvtPrintRecord* xvt_print_create(int* size) {
  if (size) *size = static_cast<int>(sizeof(XvtPrintRecord));
  return new XvtPrintRecord;
}

void xvt_print_destroy(XvtPrintRecord* rec) {
  if (rec && rec->magic == 0x50525452) {
    rec->magic = 0;
    delete rec;
  }
}

bool xvt_print_is_valid(const XvtPrintRecord* rec) { return rec && rec->magic == 0x50525452 && rec->dpi > 0; }

void xvt_print_set_pdf_file(XvtPrintRecord* rec, const char* path) {
  if (xvt_print_is_valid(rec)) rec->pdf_file = path ? path : "";
}

void xvt_print_set_printer(XvtPrintRecord* rec, const char* printer) {
  if (xvt_print_is_valid(rec)) rec->printer = printer ? printer : "";
}

void xvt_print_set_paper(XvtPrintRecord* rec, XvtPaper paper) {
  if (xvt_print_is_valid(rec)) rec->paper = paper;
}

bool xvt_dm_post_page_setup(XvtPrintRecord* rec) {
  if (!xvt_print_is_valid(rec)) return false;
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Page Setup";
  const char* paper = rec->paper == XvtPaper::A4 ? "A4" : rec->paper == XvtPaper::Legal ? "Legal" : "Letter";
  std::string text = std::string("Paper: ") + paper + (rec->pdf_file.empty() ? "" : ", to " + rec->pdf_file);
  box.text = text.c_str();
  box.buttons[0] = "OK";
  box.buttons[1] = "Cancel";
  box.nbuttons = 2;
  return xvt_dm_run_box(box) == 1;
}

long xvt_app_escape(int code, XvtPrintRecord* rec, long* page_height, long* page_width, long* vres, long* hres) {
  if (code != XVT_ESC_GET_PRINTER_INFO || !xvt_print_is_valid(rec)) return 0;
  const QSize dots = pageDots(rec);
  if (page_height) *page_height = dots.height();
  if (page_width) *page_width = dots.width();
  if (vres) *vres = rec->dpi;
  if (hres) *hres = rec->dpi;
  return 1;
}

bool xvt_print_start_thread(XvtPrintJob fn, long data) {
  if (!fn || job) return false;  // one job at a time; a job never starts another
  Job j;
  job = &j;
  bool want = fn(data);
  if (j.page_open) xvt_print_close_page(j.rec);
  bool printed = false;
  if (j.painter) {
    j.painter->end();
    j.painter.reset();
    j.writer.reset();
    printed = want && !j.failed && j.pages > 0;
    if (printed && j.rec->pdf_file.empty()) {
      printed = spool(&j);
    }
  }
  if (j.file) {
    bool written = j.file->flush() && j.file->error() == QFileDevice::NoError;
    j.file->close();
    j.file.reset();
    if (printed && written) {
      printed = xvt_fsys_atomic_commit(&j.out) == 0;
    } else {
      xvt_fsys_atomic_abort(&j.out);
      printed = false;
    }
  }
  if (window_is_live(j.win)) window_destroy_bare(j.win);
  lastPages = printed ? j.pages : 0;
  job = nullptr;
  return printed;
}

XvtWindow xvt_print_create_win(XvtPrintRecord* rec, const char* title) {
  (void)title;
  if (!job || !xvt_print_is_valid(rec)) return NULL_WIN;
  if (window_is_live(job->win)) return job->win;
  job->rec = rec;
  const QSize dots = pageDots(rec);
  job->win = window_create_bare(XvtWinKind::Pixmap, nullptr, dots.width(), dots.height());
  return job->win;
}

bool xvt_print_open_page(XvtPrintRecord* rec) {
  if (!job || !window_is_live(job->win) || rec != job->rec || job->page_open) return false;
  if (!startDocument(job)) {
    job->failed = true;
    return false;
  }
  job->win->surface.image.fill(Qt::white);
  job->page_open = true;
  job->bands_given = 0;
  return true;
}

const XvtRect* xvt_print_get_next_band() {
  if (!job || !job->page_open || job->bands_given > 0) return nullptr;
  ++job->bands_given;
  const QSize dots = pageDots(job->rec);
  job->band = XvtRect{0, 0, static_cast<short>(dots.height()), static_cast<short>(dots.width())};
  return &job->band;
}

bool xvt_print_close_page(XvtPrintRecord* rec) {
  if (!job || !job->page_open || rec != job->rec || !window_is_live(job->win)) return false;
  job->page_open = false;
  if (job->pages > 0 && !job->writer->newPage()) {
    job->failed = true;
    return false;
  }
  job->painter->drawImage(QPoint(0, 0), job->win->surface.image);
  ++job->pages;
  return true;
}

int xvt_print_last_page_count() { return lastPages; }
