// The Global History dialog: every page the program holds, newest first,
// to open again in a new window or to copy as a link. Addresses are shown
// without the user name and password they may carry.
#pragma once
#include <string>

#include "platform/toolkit/xvt_win.h"

struct DocInfo;

long HistoryDlgEvent(XvtWindow dlg, XvtEvent* ev);
// Opens the dialog, or raises the one open.
void GlobalHistoryDialog();
// The list's text of a page: "URL (title)", or the URL alone for a page
// without a title or with an address of 401 characters or more.
std::string HistoryLineText(const DocInfo* doc);
// The open dialog is filled again (the document list changed).
void HistoryRefresh();
// The open dialog, or NULL_WIN.
XvtWindow HistoryDialog();
