// Printing: a print record per document (the page setup), the print job
// that calls back into the program, pages drawn in bands into a print
// window, and the printed document written as PDF: to a file, or handed to
// the system's printer spooler.
//
// A print window is a drawable like a pixmap: every drawing call works on
// it. Each page is one band covering the whole page.
#pragma once
#include "platform/toolkit/xvt_win.h"

struct XvtPrintRecord;

// Page sizes of a print record.
enum class XvtPaper { Letter, A4, Legal };

// A new record for the default printer, Letter paper, 96 dots per inch;
// its size in bytes goes to *size when given. The caller frees it.
XvtPrintRecord* xvt_print_create(int* size);
void xvt_print_destroy(XvtPrintRecord* rec);
// Whether the record was made by this toolkit and suits the printer it names.
bool xvt_print_is_valid(const XvtPrintRecord* rec);
// Where the record prints: a PDF file (path), or a printer by name (null or
// "" for the system's default printer).
void xvt_print_set_pdf_file(XvtPrintRecord* rec, const char* path);
void xvt_print_set_printer(XvtPrintRecord* rec, const char* printer);
void xvt_print_set_paper(XvtPrintRecord* rec, XvtPaper paper);

XvtPaper xvt_print_get_paper(const XvtPrintRecord* rec);
// The PDF file the record prints to ("" for none yet).
const char* xvt_print_get_pdf_file(const XvtPrintRecord* rec);
// Whether the record prints into a PDF file (the user asked for one in the
// page setup, or the system had no printer when it was made) rather than
// on the printer. The caller names the file before printing.
bool xvt_print_wants_file(const XvtPrintRecord* rec);
void xvt_print_set_wants_file(XvtPrintRecord* rec, bool file);
// Whether the system has a printer to print to: a CUPS default destination.
bool xvt_print_has_printer();

// The page-setup dialog (paper size; the printer or a PDF file): 1 when the
// user confirmed it, 0 when cancelled. While tests script the modal
// dialogs it is handed to that script; while only the modal boxes are
// scripted it asks as a box (1 OK, 2 Cancel).
bool xvt_dm_post_page_setup(XvtPrintRecord* rec);
// Its controls: the paper list and the two destination radio buttons.
constexpr short XVT_PAGE_SETUP_PAPER = 3;
constexpr short XVT_PAGE_SETUP_PRINTER = 4;
constexpr short XVT_PAGE_SETUP_FILE = 5;

// Escape 4000 of a print record: the page's height and width in dots and
// its vertical and horizontal resolution in dots per inch. Returns 1, or 0
// for another code or a record that is not valid.
constexpr int XVT_ESC_GET_PRINTER_INFO = 4000;
long xvt_app_escape(int code, XvtPrintRecord* rec, long* page_height, long* page_width, long* vres, long* hres);

// Runs the print job: `job` draws the pages and returns whether it wants
// them printed. The document goes out when the job returns true (and is
// dropped otherwise). Returns whether it was printed.
using XvtPrintJob = bool (*)(long data);
bool xvt_print_start_thread(XvtPrintJob job, long data);
// Inside the job: the print window, then per page open, bands, close.
XvtWindow xvt_print_create_win(XvtPrintRecord* rec, const char* title);
// False when the page cannot be started (no job, no print window).
bool xvt_print_open_page(XvtPrintRecord* rec);
// The next band of the open page in print-window coordinates, null after
// the last one.
const XvtRect* xvt_print_get_next_band();
// Ends the page; false when it could not be written.
bool xvt_print_close_page(XvtPrintRecord* rec);

// What the last job did: the PDF written (or spooled) and its page count.
int xvt_print_last_page_count();
