// AutoLinks: the page is sent to the link service of a server of the
// system's own kind ("/Ry/WendLink"), which answers with ranges of the
// page's text that could become links and, for each, the pages they could
// link to. The AutoLinks dialog (modeless, one per page window) goes
// through them: Apply makes a link, Undo takes the last one back, Show Page
// opens a candidate. The page is held against other edits meanwhile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

struct DocInfo;
struct DocStream;
struct PageWindow;
struct View;

// One suggested anchor: a range of a paragraph's tagged text (offsets
// count tag bytes) and its candidate pages.
struct AutoLinkRow {
  int32_t paraId = 0;
  int32_t offset = 0;
  int32_t length = 0;
  std::string anchorText;         // the range's characters, tag items left out
  std::vector<std::string> links;  // per candidate: the HREF to write
  std::vector<std::string> titles;  // what the candidate list shows
  std::vector<std::string> opens;   // what Show Page opens
  int applied = 0;  // 0, or the applied count when this dialog linked it
};

// The answer read line by line: groups of a suggestion line
// "id,offset,length,score, address", an address to open and a title.
struct AutoLinkAnswer {
  std::vector<AutoLinkRow> rows;
  int errors = 0;  // lines that were not suggestions, rows that do not fit
};
void AutoLinkParseText(const char* bytes, size_t size, AutoLinkAnswer* out);

// Completes the rows against the page the view shows: false (the whole
// answer rejected) when a paragraph is not shown there; a range that does
// not fit its paragraph is counted as an error and dropped.
bool AutoLinkBindRows(View* view, AutoLinkAnswer* answer);

// Asks a server (the Destination dialog) for suggestions for the page.
void AutoLinksCommand(PageWindow* pw);
// The answer of the link service arrived (from the page-save completion).
void AutoLinkStart(DocStream* answer, View* view);

long AutoLinksDlgEvent(XvtWindow dlg, XvtEvent* ev);
// The page window goes: its dialog goes without touching the page.
void AutoLinksForget(PageWindow* pw);
XvtWindow AutoLinksDialogOf(PageWindow* pw);
// The rows of a dialog (tests).
const std::vector<AutoLinkRow>* AutoLinksRowsOf(XvtWindow dlg);

// Installs the save completion's hook for the link service's answers.
void AutoLinksHooksInstall();
