#include "shell/save_cmds.h"

#include <cctype>
#include <string>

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

bool PageSaveAsPath(DocInfo* doc, View* view, const char* path) {
  if (!doc || !path || !*path) return false;
  const int format = SaveAsFormatOf(path);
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
  if (xvt_dm_post_file_save("htm", "Save As", dir.c_str(), NameOf(doc->url).c_str(), path, sizeof path) != 1 ||
      !path[0])
    return 0;
  View* view = doc->views;
  return PageSaveAsPath(doc, view, path) ? 1 : 0;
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
