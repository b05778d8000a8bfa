// Page setup and printing of a page window's page: the page is laid out
// again at the printer's page size in a print view of its own and printed
// page by page, in horizontal strips where it is wider than the paper.
#pragma once

#include "platform/toolkit/xvt_print.h"

struct DocInfo;
struct PageWindow;
struct View;

// Runs a print job on a print record: checks the set-up (a warning, then
// -1 when still not valid), asks for the PDF's name when printing to a
// file (0 when that is cancelled), starts the job (-2 with a box when it
// failed); 1 when it printed.
int PrintRecordRun(XvtPrintRecord* rec, const DocInfo* doc, XvtPrintJob job, long data);
// The same with the PDF proposed in a folder under a name of the caller's
// (what is printed is not a page).
int PrintRecordRunAt(XvtPrintRecord* rec, const char* proposedDir, const char* proposedName, XvtPrintJob job,
                     long data);

// Makes the page's print record when it has none and runs the page-setup
// dialog on it.
void CmdPageSetup(PageWindow* pw);
// Prints the window's page; the status line says "Printing done" only when
// it was printed.
void CmdPrint(PageWindow* pw);
// Prints the view's page: true when it was printed. A cancelled choice or
// an invalid set-up says "Aborted" in the status line; a failed print run
// says so in a box. The page is editable again afterwards in every case.
bool PagePrint(View* view);
// The print job the toolkit runs: 1 when the pages were laid out and drawn,
// 0 when no print view could be made. `data` is the source view.
bool PagePrintThread(long data);
// A view of the source view's page laid out for the printer, or null.
View* PrintViewNew(View* source);
// Frees a print view with its window state (the print window stays the
// toolkit's).
void PrintViewFree(View* printView);

// What the last print run did (tests): pages opened, and strips per page.
struct PrintRunStats {
  int pages = 0;
  int strips = 0;
};
PrintRunStats PrintLastRun();

// The page records' print records are freed by the toolkit (start-up).
void PrintInstall();
