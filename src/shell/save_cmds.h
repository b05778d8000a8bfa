// Save and Save As of a page window: one PUT of the page to its URL, or to
// the place the location chooser gives, in the format chosen there (HTML
// with its links relocated as the options ask, plain text, formatted text,
// Java source, RTF) or through one of the user's Save As filters.
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_dm_choose.h"

struct PageWindow;
struct DocInfo;
struct XvtWindowRec;
struct View;

void CmdSaveEntry(PageWindow* pw);
void CmdSaveAsEntry(PageWindow* pw);
// Save All: every changed page that a window shows is saved, one without a
// name through Save As.
void PagesSaveAll(PageWindow* pw);
// The saving services of the page records (Save from the close question).
int SaveService(DocInfo* doc, const char* url, int wait, View* view, int format);
int SaveAsService(DocInfo* doc, XvtWindowRec* window);

// The chooser's format rows: 0 HTML, 1 text without line breaks, 2 text
// as the page shows it, 3 Java source, 4 RTF, then one per Save As filter.
constexpr int kSaveAsBuiltInRows = 5;
// The save format a chosen name asks for when no row was chosen: 4 for
// ".rtf", 3 for ".java", for ".txt" and ".text" 1 on a plain-text page and
// 2 otherwise, else 0.
int SaveAsFormatOf(const char* path, const DocInfo* doc = nullptr);

// The user's Save As filters: a format name and the filter that writes it.
struct SaveAsFilter {
  std::string name;
  std::string filter;
};
const std::vector<SaveAsFilter>& SaveAsFiltersGet();
void SaveAsFiltersSet(std::vector<SaveAsFilter> table);

// What the chooser brought back beside the path.
struct SaveAsRequest {
  int format = 0;
  XvtSaveOptions options;
};
// Asks where and how to save the page (view null: its first view) and
// saves it there; 1 when a save was made.
int PageSaveAs(DocInfo* doc, View* view);
// The chooser's answer: 1 when the chooser may close, 0 to keep it open
// (refused or not started; *retry then holds the name to show again).
int PageSaveAsChosen(View* view, const char* path, const SaveAsRequest& request, std::string* retry);
// The name the chooser starts from ("" for none).
std::string SaveAsProposedName(DocInfo* doc, View* view);
