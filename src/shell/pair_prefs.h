// The pair-table dialog (dialog 125) that edits six preference tables, and
// the known-sites list. The dialog's data says which table it edits; Done
// hands the edited table to its owner and writes the preference file.
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

enum PairTableKind {
  kPairExtMime = 0, kPairViewers = 1, kPairSaveFilters = 2, kPairInputFilters = 3, kPairMiniWebIcons = 4,
  kPairSites = 5,
};

long MimePrefsDlgEvent(XvtWindow dlg, XvtEvent* ev);
// Runs the dialog modal on table `kind`.
void PairPrefsDialog(int kind);

void PairDlgFill(XvtWindow dlg);
void PairDlgSelectionChanged(XvtWindow dlg, short list);
void PairDlgTextChanged(XvtWindow dlg);
void PairDlgBrowse(XvtWindow dlg);
void PairDlgAdd(XvtWindow dlg);
void PairDlgChange(XvtWindow dlg);
void PairDlgDelete(XvtWindow dlg);
// False when the dialog stays open (the question answered "Cancel").
bool PairDlgDone(XvtWindow dlg);

// Hands the preference file's extension/MIME table to the request layer
// (an empty one keeps the built-in table); run whenever it changes.
void PairExtMimeToOwner();

// Known sites: URLs kept sorted in byte order.
const std::vector<std::string>& SiteListGet();
void SiteListSet(std::vector<std::string> list);
void SiteListAdd(const char* url);
// Whether the URL's site (up to the first "/" after "://") is known.
bool SiteListHas(const char* url);
