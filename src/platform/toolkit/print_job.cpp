// Print records and print jobs: pages drawn into a page-sized drawable and
// collected into a PDF document, written to a file or spooled to a printer.
#include <QDir>
#include <QFont>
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
#include <vector>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/draw_internal.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_print.h"
#include "platform/toolkit/xvt_wdef.h"

// A print job runs a caller's function that draws pages into one page-sized window, and turns each
// closed page into a page of a PDF. The record holds the settings; the job holds the state of the
// run, reached through a single file-wide pointer. Inside the job the order is create window, open
// page, take the band, draw, close page. The first opened page starts the document. When the
// function returns, the PDF is finished, then spooled or renamed into place, and the page count is
// kept for later queries.
struct XvtPrintRecord {
  // The setters and getters check this mark through xvt_print_is_valid; with a wrong value they do
  // nothing or return a default.
  uint32_t magic = 0x50525452;  // 'PRTR'
  XvtPaper paper = XvtPaper::Letter;
  int dpi = 96;
  std::string pdf_file;   // empty: print on the printer
  std::string printer;    // empty: the default printer
  // This flag alone does not redirect a job: startDocument looks only at pdf_file, so a path must
  // be set before printing.
  bool to_file = false;   // prints into a PDF file the caller names
};

namespace {

// A run of text drawn into the print window, kept to go into the page as
// text over its picture.
struct TextRun {
  QPoint at;  // the baseline's start
  QString family;
  int ppem = 0;
  QString text;
};

// Lives on the stack of xvt_print_start_thread for one run. The member order matters: destruction
// goes backwards, so the painter goes before its writer, and the writer before the file it writes
// to. The temporary file is removed with the job, after the spooler command has returned.
struct Job {
  XvtPrintRecord* rec = nullptr;
  XvtWindowRec* win = nullptr;
  QString path;                       // the PDF being written (for the spooler)
  std::unique_ptr<QTemporaryFile> temp;
  XvtAtomicFile out;                  // the PDF file asked for, renamed over it when complete
  std::unique_ptr<QFile> file;        // writes into `out`
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPainter> painter;
  // Counts closed pages, not opened ones.
  int pages = 0;
  bool page_open = false;
  int bands_given = 0;
  XvtRect band;
  // Once set it stays set, so one failed page makes the whole job report failure even if later
  // pages succeed.
  bool failed = false;
  std::vector<TextRun> text;  // of the open page
};

// Null when no job runs; this is also the guard against starting a second one.
Job* job = nullptr;
int lastPages = 0;

QPageSize::PageSizeId sizeId(XvtPaper p) {
  switch (p) {
    case XvtPaper::A4: return QPageSize::A4;
    case XvtPaper::Legal: return QPageSize::Legal;
    default: return QPageSize::Letter;
  }
}

// Page size in pixels at the record's resolution, rounded to nearest. Letter is 8.5 by 11 inches,
// so at 96 dpi it is 816 by 1056.
QSize pageDots(const XvtPrintRecord* rec) {
  const QSizeF inch = QPageSize(sizeId(rec->paper)).size(QPageSize::Inch);
  return QSize(static_cast<int>(inch.width() * rec->dpi + 0.5), static_cast<int>(inch.height() * rec->dpi + 0.5));
}

bool startDocument(Job* j) {
  // Called for each opened page, but only the first call builds the document.
  if (j->writer) return true;
  if (j->rec->pdf_file.empty()) {
    j->temp = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/brelvo-print-XXXXXX.pdf");
    if (!j->temp->open()) return false;
    j->path = j->temp->fileName();
    // Only the unique name is needed, since the writer opens the path itself. Closing does not
    // delete the file; destroying the QTemporaryFile does.
    j->temp->close();
    j->writer = std::make_unique<QPdfWriter>(j->path);
  } else {
    // Written beside the target and renamed when complete, so a failed job
    // never leaves half a document in place of an earlier good one.
    if (!xvt_fsys_atomic_open(&j->out, j->rec->pdf_file.c_str(), 0)) return false;
    j->file = std::make_unique<QFile>();
    // The descriptor stays with `out`, whose commit or abort comes later, so QFile must not close
    // it.
    if (!j->file->open(j->out.fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
      j->file.reset();
      xvt_fsys_atomic_abort(&j->out);
      return false;
    }
    j->writer = std::make_unique<QPdfWriter>(j->file.get());
  }
  j->writer->setPageSize(QPageSize(sizeId(j->rec->paper)));
  // With no margins and the writer at the record's dpi, one window pixel is one PDF unit and the
  // page picture fills the sheet from its corner.
  j->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  j->writer->setResolution(j->rec->dpi);
  j->writer->setCreator("Brelvo");
  j->painter = std::make_unique<QPainter>();
  if (!j->painter->begin(j->writer.get())) {
    // Both go back to null so that the end of the job sees no document to finish. An opened target
    // file is left for xvt_print_start_thread to abort.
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
  // The "--" ends the options, so the path can only be read as a file name.
  args << "--" << j->path;
  // Waits for lp to exit; a failure to start or a crash gives a negative value and so counts as
  // not spooled.
  return QProcess::execute(lp, args) == 0;
}

}  // namespace

XvtPrintRecord* xvt_print_create(int* size) {
  if (size) *size = static_cast<int>(sizeof(XvtPrintRecord));
  auto* rec = new XvtPrintRecord;
  // Without a default printer the record starts out aimed at a file. The check runs lpstat, so
  // creating a record can block for a few seconds.
  rec->to_file = !xvt_print_has_printer();
  return rec;
}

bool xvt_print_has_printer() {
  // "lpstat -d" names the default destination when CUPS has one.
  const QString lpstat = QStandardPaths::findExecutable("lpstat");
  if (lpstat.isEmpty()) return false;
  QProcess p;
  p.start(lpstat, {"-d"});
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  // The exit code alone is not enough: the output must also name a default destination.
  return p.exitCode() == 0 && p.readAllStandardOutput().contains("system default destination:");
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

XvtPaper xvt_print_get_paper(const XvtPrintRecord* rec) {
  return xvt_print_is_valid(rec) ? rec->paper : XvtPaper::Letter;
}

const char* xvt_print_get_pdf_file(const XvtPrintRecord* rec) {
  return xvt_print_is_valid(rec) ? rec->pdf_file.c_str() : "";
}

bool xvt_print_wants_file(const XvtPrintRecord* rec) {
  return xvt_print_is_valid(rec) && (rec->to_file || !rec->pdf_file.empty());
}

void xvt_print_set_wants_file(XvtPrintRecord* rec, bool file) {
  if (!xvt_print_is_valid(rec)) return;
  rec->to_file = file;
  // A remaining path would make xvt_print_wants_file answer true and startDocument write a file,
  // so choosing the printer has to drop it.
  if (!file) rec->pdf_file.clear();
}

namespace {

// The page-setup dialog: the paper list and where the pages go. It writes
// the record only on OK.
struct PageSetupRun {
  XvtPrintRecord* rec = nullptr;
  bool printer = false;  // the system has a printer
  // Set only by OK, so Cancel and closing the window both read as a refusal.
  bool confirmed = false;
};

// The order must match the values of XvtPaper, because the dialog casts between list index and
// enum in both directions.
constexpr const char* kPaperNames[] = {"Letter", "A4", "Legal"};

long pageSetupEvent(XvtWindow dlg, XvtEvent* ev) {
  auto* run = reinterpret_cast<PageSetupRun*>(xvt_vobj_get_data(dlg));
  if (!run) return 0;
  switch (ev->type) {
    case E_CREATE: {
      XvtWindow paper = xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PAPER);
      for (int i = 0; i < 3; ++i) xvt_list_add(paper, i, kPaperNames[i]);
      xvt_list_set_sel(paper, static_cast<int>(run->rec->paper), true);
      XvtWindow group[2] = {xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PRINTER), xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_FILE)};
      xvt_vobj_set_enabled(group[0], run->printer);
      // Without a printer the file choice is forced, here and again on OK, whatever the record
      // says.
      const bool file = !run->printer || xvt_print_wants_file(run->rec);
      xvt_ctl_check_radio_button(group[file ? 1 : 0], group, 2);
      break;
    }
    case E_CONTROL:
      if (ev->v.ctl.id == XVT_PAGE_SETUP_PRINTER || ev->v.ctl.id == XVT_PAGE_SETUP_FILE) {
        XvtWindow group[2] = {xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PRINTER), xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_FILE)};
        xvt_ctl_check_radio_button(xvt_win_get_ctl(dlg, ev->v.ctl.id), group, 2);
      } else if (ev->v.ctl.id == 1) {
        const int sel = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_PAPER));
        // With no valid selection the record keeps its paper.
        if (sel >= 0 && sel < 3) run->rec->paper = static_cast<XvtPaper>(sel);
        const bool file = !run->printer || xvt_ctl_is_checked(xvt_win_get_ctl(dlg, XVT_PAGE_SETUP_FILE));
        xvt_print_set_wants_file(run->rec, file);
        run->confirmed = true;
        xvt_vobj_destroy(dlg);
      } else if (ev->v.ctl.id == 2) {
        xvt_vobj_destroy(dlg);
      }
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}

XvtWinDef def(short kind, short top, short left, short bottom, short right, const char* text, short id,
              uint32_t flags = 0) {
  XvtWinDef d;
  d.kind = kind;
  d.rect = XvtRect{top, left, bottom, right};
  d.text = text;
  d.id = id;
  d.flags = flags;
  return d;
}

// Without the dialog script, a scripted test answers a box instead.
bool pageSetupBox(XvtPrintRecord* rec) {
  // Shows the current settings and asks for a yes or no; the record is not changed. Answer 1 is
  // the first button, OK.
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

}  // namespace

bool xvt_dm_post_page_setup(XvtPrintRecord* rec) {
  if (!xvt_print_is_valid(rec)) return false;
  // A box script without a dialog script means nobody could answer the real dialog, so the
  // question goes to the box script.
  if (xvt_dm_get_script() && !xvt_dlg_has_modal_script()) return pageSetupBox(rec);
  // The dialog gets a pointer to this local, so the create call below must not return before the
  // dialog is closed.
  PageSetupRun run;
  run.rec = rec;
  run.printer = xvt_print_has_printer();
  constexpr short kW = 320, kH = 108;
  const long sw = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
  const long sh = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
  // Centred across, a third of the free height down: a 1920 by 1080 screen gives left 800 and top
  // 324. A screen smaller than the dialog gives 0.
  const short left = static_cast<short>(sw > kW ? (sw - kW) / 2 : 0);
  const short top = static_cast<short>(sh > kH ? (sh - kH) / 3 : 0);
  XvtWinDefs defs;
  defs.push_back(def(WD_MODAL, top, left, static_cast<short>(top + kH), static_cast<short>(left + kW), "Page Setup", 0));
  defs.push_back(def(WC_TEXT, 14, 12, 34, 80, "Paper:", -1));
  defs.push_back(def(WC_LISTBUTTON, 10, 90, 34, 210, "", XVT_PAGE_SETUP_PAPER));
  defs.push_back(def(WC_TEXT, 50, 12, 70, 80, "Print to:", -1));
  defs.push_back(def(WC_RADIOBUTTON, 48, 90, 70, 210, "The &printer", XVT_PAGE_SETUP_PRINTER));
  defs.push_back(def(WC_RADIOBUTTON, 74, 90, 96, 210, "A PDF &file", XVT_PAGE_SETUP_FILE));
  defs.push_back(def(WC_PUSHBUTTON, 10, 226, 36, 308, "OK", 1, CTL_FLAG_DEFAULT));
  defs.push_back(def(WC_PUSHBUTTON, 44, 226, 70, 308, "Cancel", 2));
  // An empty definition ends the list.
  defs.push_back(XvtWinDef{});
  if (xvt_dlg_create_def(defs.data(), 0, pageSetupEvent, reinterpret_cast<XvtData>(&run)) == NULL_WIN) return false;
  return run.confirmed;
}

long xvt_app_escape(int code, XvtPrintRecord* rec, long* page_height, long* page_width, long* vres, long* hres) {
  // Returns 0 and leaves the outputs untouched for another code or an invalid record. Each output
  // pointer may be null.
  if (code != XVT_ESC_GET_PRINTER_INFO || !xvt_print_is_valid(rec)) return 0;
  const QSize dots = pageDots(rec);
  if (page_height) *page_height = dots.height();
  if (page_width) *page_width = dots.width();
  if (vres) *vres = rec->dpi;
  if (hres) *hres = rec->dpi;
  return 1;
}

// Runs fn to its end on the calling thread, despite the name, and returns true only if the
// document was spooled or put in place. That takes a true result from fn, at least one closed page
// and no failed page.
bool xvt_print_start_thread(XvtPrintJob fn, long data) {
  if (!fn || job) return false;  // one job at a time; a job never starts another
  Job j;
  job = &j;
  bool want = fn(data);
  // A page that fn left open is still drawn into the document and counted.
  if (j.page_open) xvt_print_close_page(j.rec);
  bool printed = false;
  if (j.painter) {
    // Ending the painter and destroying the writer completes the PDF, which must happen before lp
    // reads it or the file is flushed.
    j.painter->end();
    j.painter.reset();
    j.writer.reset();
    printed = want && !j.failed && j.pages > 0;
    if (printed && j.rec->pdf_file.empty()) {
      printed = spool(&j);
    }
  }
  if (j.file) {
    // The target is replaced only when both the job and the last write succeeded; otherwise the
    // abort leaves the earlier file in place.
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
  // A job has one window: later calls return it, and the record of the first call stays in force.
  if (window_is_live(job->win)) return job->win;
  job->rec = rec;
  const QSize dots = pageDots(rec);
  job->win = window_create_bare(XvtWinKind::Pixmap, nullptr, dots.width(), dots.height());
  return job->win;
}

bool xvt_print_open_page(XvtPrintRecord* rec) {
  // The record must be the one the window was made with, and the previous page must be closed.
  if (!job || !window_is_live(job->win) || rec != job->rec || job->page_open) return false;
  if (!startDocument(job)) {
    job->failed = true;
    return false;
  }
  // The same image serves each page, so the last page's drawing has to be wiped.
  job->win->surface.image.fill(Qt::white);
  job->text.clear();
  job->page_open = true;
  job->bands_given = 0;
  return true;
}

const XvtRect* xvt_print_get_next_band() {
  // The whole page is a single band: the first call after opening a page returns it, the next
  // returns null and ends the caller's loop.
  if (!job || !job->page_open || job->bands_given > 0) return nullptr;
  ++job->bands_given;
  const QSize dots = pageDots(job->rec);
  job->band = XvtRect{0, 0, static_cast<short>(dots.height()), static_cast<short>(dots.width())};
  return &job->band;
}

bool xvt_print_close_page(XvtPrintRecord* rec) {
  if (!job || !job->page_open || rec != job->rec || !window_is_live(job->win)) return false;
  // Cleared before anything can fail, so the end of the job does not try to close this page again.
  job->page_open = false;
  // A new PDF already has its first page, so a break is needed only from the second on: three
  // pages take two breaks.
  if (job->pages > 0 && !job->writer->newPage()) {
    job->failed = true;
    return false;
  }
  job->painter->drawImage(QPoint(0, 0), job->win->surface.image);
  // The words go over the picture as text that does not show (all but
  // transparent), so a reader of the document can find and copy them.
  job->painter->save();
  job->painter->setPen(QColor(255, 255, 255, 1));
  for (const TextRun& r : job->text) {
    QFont f(r.family);
    // Qt accepts only pixel sizes above zero.
    f.setPixelSize(std::max(1, r.ppem));
    job->painter->setFont(f);
    job->painter->drawText(r.at, r.text);
  }
  job->painter->restore();
  job->text.clear();
  ++job->pages;
  return true;
}

int xvt_print_last_page_count() { return lastPages; }

// Records a run of text drawn into the open page's window, so that xvt_print_close_page can lay it
// over the picture. Text for other windows, or drawn while no page is open, is ignored.
void PrintNoteText(XvtWindow win, const FontFace& face, int x, int y, const unsigned char* text, long len,
                   const QRect& clip) {
  if (!job || !job->page_open || win != job->win || face.test) return;
  // Here y is the baseline: a run is skipped if that lies above the clip, or if the top of its
  // letters lies below it.
  if (y < clip.top() || y - face.ascent > clip.bottom()) return;
  // Only the characters that lie inside the clip: a strip of a wide page
  // holds the words it shows.
  long off = x;
  long first = -1, last = -1, firstX = 0;
  for (long i = 0; i < len; ++i) {
    const int a = face.advance[text[i]];
    // A character counts only if it fits whole; the 1 is added because QRect's right edge is
    // inclusive. With x 90, advances of 10 and a clip from 100 to 199, character 0 is dropped, and
    // characters 1 to 10 are kept, starting at 100.
    if (off >= clip.left() && off + a <= clip.right() + 1) {
      if (first < 0) {
        first = i;
        firstX = off;
      }
      last = i;
    }
    off += a;
  }
  if (first < 0) return;
  std::string bytes(reinterpret_cast<const char*>(text + first), static_cast<size_t>(last - first + 1));
  TextRun r;
  r.at = QPoint(static_cast<int>(firstX), y);
  r.family = face.family;
  r.ppem = face.ppem;
  r.text = cp1252::ToQString(bytes.c_str());
  job->text.push_back(std::move(r));
}
