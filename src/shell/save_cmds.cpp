#include "shell/save_cmds.h"

#include <cctype>
#include <string>
#include <vector>

#include "document/filenames.h"
#include "document/page.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/pagewin.h"
#include "transfer/page_save.h"
#include "view/view.h"

namespace {

// The folder part of a local page's path ("" for other URLs).
std::string FolderOf(const char* url) {
  std::string u = url ? url : "";
  if (u.empty() || u.find("://") != std::string::npos) return "";
  const size_t slash = u.rfind('/');
  return slash == std::string::npos ? "" : u.substr(0, slash);
}

std::string NameOf(const char* url) {
  std::string u = url ? url : "";
  const size_t slash = u.rfind('/');
  return slash == std::string::npos ? u : u.substr(slash + 1);
}

// The chooser's format row, in the order of the save formats.
struct SaveAsRow {
  const char* name;
  const char* patterns;
  int format;
};
constexpr SaveAsRow kSaveAsRows[] = {
    {"HTML page", "*.html *.htm", 0},  {"Formatted text", "*.txt", 1}, {"Plain text", "*.txt", 2},
    {"Java source", "*.java", 3},      {"Rich Text Format", "*.rtf", 4},
};

std::string SaveAsRowName(int format) {
  for (const SaveAsRow& r : kSaveAsRows)
    if (r.format == format) return r.name;
  return "this format";
}

}  // namespace

int SaveAsFormatOf(const char* path) {
  std::string ext = path ? path : "";
  const size_t dot = ext.rfind('.');
  if (dot == std::string::npos || ext.find('/', dot) != std::string::npos) return 0;
  ext = ext.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "rtf") return 4;
  if (ext == "txt" || ext == "text") return 1;
  return 0;
}

int SaveService(DocInfo* doc, const char* url, int wait, View* view, int format) {
  return PageSaveToURL(doc, url, 0, wait, view, format);
}

bool PageSaveAsPath(DocInfo* doc, View* view, const char* path, int format) {
  if (!doc || !path || !*path) return false;
  if (format < 0) format = SaveAsFormatOf(path);
  if (!SaveFormatType(format)) {
    xvt_dm_post_error("Saving as %s is not available in this version", SaveAsRowName(format).c_str());
    return false;
  }
  // A copy in another format never replaces a file without asking.
  XvtFileAttr attr;
  if (format != 0 && xvt_fsys_get_file_attr(path, &attr) && attr.exists &&
      xvt_dm_post_ask("Save", "Cancel", nullptr, "File %.100s already exists, save anyway?", path) != 1)
    return false;
  PageSaveToURL(doc, path, 0, 1, view, format);
  return true;
}

int SaveAsService(DocInfo* doc, XvtWindowRec*) {
  if (!doc) return 0;
  std::string dir = FolderOf(doc->url);
  if (dir.empty()) dir = xvt_fsys_get_dir();
  char path[1024] = {};
  std::vector<std::string> labels;
  for (const SaveAsRow& r : kSaveAsRows)
    labels.push_back(std::string(r.name) + " (" + r.patterns + ")" +
                     (SaveFormatType(r.format) ? "" : " - not available in this version"));
  std::vector<const char*> rows;
  for (const std::string& l : labels) rows.push_back(l.c_str());
  // The row shown first: the page's own format; -1 back means "by the name".
  int row = -1;
  if (xvt_dm_post_file_save_format("Save As", dir.c_str(), NameOf(doc->url).c_str(), rows.data(),
                                   static_cast<int>(rows.size()), &row, path, sizeof path) != 1 ||
      !path[0])
    return 0;
  View* view = doc->views;
  return PageSaveAsPath(doc, view, path, row >= 0 ? kSaveAsRows[row].format : -1) ? 1 : 0;
}

void CmdSaveEntry(PageWindow* pw) {
  View* v = pw ? pw->view : nullptr;
  if (!v || !v->doc) return;
  DocInfo* doc = v->doc;
  if ((doc->flags & (kDocUntitled | kDocNewPage)) || !doc->url || !*doc->url) {
    CmdSaveAsEntry(pw);
    return;
  }
  PageSaveToURL(doc, doc->url, 0, 1, v, 0);
}

void CmdSaveAsEntry(PageWindow* pw) {
  View* v = pw ? pw->view : nullptr;
  if (!v || !v->doc) return;
  SaveAsService(v->doc, nullptr);
}
