// Save and Save As of a page window: one PUT of the page to its URL, or to
// the place the location chooser gives.
#pragma once

struct PageWindow;
struct DocInfo;
struct XvtWindowRec;
struct View;

void CmdSaveEntry(PageWindow* pw);
void CmdSaveAsEntry(PageWindow* pw);
// The saving services of the page records (Save from the close question).
int SaveService(DocInfo* doc, const char* url, int wait, View* view, int format);
int SaveAsService(DocInfo* doc, XvtWindowRec* window);
// The save format a chosen name asks for: 4 (RTF) for ".rtf", 1 (text as
// the page shows it) for ".txt" and ".text", else 0 (HTML).
int SaveAsFormatOf(const char* path);
// Save As of a page to a chosen path in a format (the chooser's row; -1:
// by the name's extension); started or not. A format without a writer is
// refused with its reason.
bool PageSaveAsPath(DocInfo* doc, View* view, const char* path, int format = -1);
