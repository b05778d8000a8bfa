#include "shell/import_cmds.h"

#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/alert.h"
#include "shell/clipboard_cmds.h"
#include "shell/pagewin.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

std::string Extension(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  std::string ext = dot ? dot + 1 : "";
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}


// The page's own name for a file: relative to the page when it can be.
std::string NameFromPage(const DocInfo* doc, const char* path) {
  char* rel = doc->url ? UrlMakeRelative(path, doc->url, doc->baseHref) : nullptr;
  std::string out = rel && *rel ? rel : path;
  myfree(rel);
  return out;
}

}  // namespace

bool ImportIsImageName(const char* path) {
  static const char* const kImages[] = {"gif", "jpg", "jpeg", "png", "bmp", "xbm", "tif", "tiff", "pnm", "ppm"};
  const std::string ext = Extension(path ? path : "");
  for (const char* e : kImages)
    if (ext == e) return true;
  return false;
}

bool ViewImportPath(View* view, const char* path) {
  if (!view || !view->doc || !path || !*path || ViewEditRefused(view)) return false;
  const std::string ext = Extension(path);
  if (ImportIsImageName(path)) return ViewInsertImage(view, NameFromPage(view->doc, path).c_str(), nullptr);
  std::string bytes;
  if (!xvt_fsys_read_file(path, &bytes)) {
    xvt_dm_post_error("Cannot read the file %.200s", path);
    return false;
  }
  std::string blocks;
  if (ext == "htm" || ext == "html" || ext == "shtml") {
    // Its links still reach their targets from this page.
    blocks = RewriteLinks(HtmlBodyTagged(bytes), path, nullptr, view->doc->url, view->doc->baseHref);
  } else {
    const std::string text = PlainToTagged(bytes);
    if (!text.empty()) blocks = edit_text::StartItem(TAG_P) + text + edit_text::EndItem(TAG_P);
  }
  if (blocks.empty()) {
    xvt_dm_post_error("There is nothing to import in %.200s", path);
    return false;
  }
  ViewInsertBlocksAfter(view, blocks);
  return true;
}

void CmdImport(PageWindow* pw) {
  View* v = pw ? pw->view : nullptr;
  if (!v || ViewEditRefused(v)) return;
  char path[1024] = {};
  const std::string dir = xvt_fsys_get_dir();
  if (xvt_dm_post_file_open(nullptr, "Import", dir.c_str(), path, sizeof path) != 1 || !path[0]) return;
  ViewImportPath(v, path);
}

void CmdImage(PageWindow* pw) {
  View* v = pw ? pw->view : nullptr;
  if (!v || ViewEditRefused(v)) return;
  char src[501] = {};
  if (!PromptBox("Image", "Image file or URL:", src, sizeof src) || !src[0]) return;
  ViewInsertImage(v, src, nullptr);
}
