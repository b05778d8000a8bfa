#include "shell/import_cmds.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/alert.h"
#include "shell/clipboard_cmds.h"
#include "shell/image_place.h"
#include "shell/location_chooser.h"
#include "shell/url_copy.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

std::string Unescaped(const char* s) {
  const char* u = url_unescape(s);
  return u ? u : s;
}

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

namespace {

// The blocks an imported file's bytes make: a page's body with its links
// reaching from this page, other text a paragraph per line.
std::string ImportBlocks(View* view, const char* from, const std::string& bytes, bool html) {
  if (html) return RewriteLinks(HtmlBodyTagged(bytes), from, nullptr, view->doc->url, view->doc->baseHref);
  const std::string text = PlainToTagged(bytes);
  return text.empty() ? std::string() : edit_text::StartItem(TAG_P) + text + edit_text::EndItem(TAG_P);
}

bool InsertBlocks(View* view, const char* from, const std::string& blocks) {
  if (blocks.empty()) {
    xvt_dm_post_error("There is nothing to import in %.200s", from);
    return false;
  }
  ViewInsertBlocksAfter(view, blocks);
  return true;
}

// A page or text on a server, fetched now; a picture there is only named.
bool ImportUrl(View* view, const char* url) {
  if (ImportIsImageName(url)) return ViewPlaceImage(view, NameFromPage(view->doc, url).c_str(), nullptr, false, false);
  const UrlAnswer a = UrlFetchWait(url);
  if (!a.Fetched()) {
    AlertBox("Cannot read", "OK", nullptr, nullptr, nullptr, nullptr, "Cannot read %.100s", url);
    return false;
  }
  const bool html = strncasecmp(a.type.c_str(), "text/html", 9) == 0;
  if (!html && strncasecmp(a.type.c_str(), "text", 4) != 0 &&
      AlertBox("Unknown file type", "Yes", "Cancel", nullptr, nullptr, nullptr,
               "Don't know how to import %.80s.  Import it as text?", url) != 1)
    return false;
  return InsertBlocks(view, url, ImportBlocks(view, url, a.bytes, html));
}

}  // namespace

bool ViewImportPath(View* view, const char* path) {
  if (!view || !view->doc || !path || !*path || ViewEditRefused(view)) return false;
  if (is_url(path) && std::strncmp(path, "file:", 5) != 0) return ImportUrl(view, path);
  const std::string ext = Extension(path);
  if (ImportIsImageName(path)) {
    // A picture from another folder is brought beside the page.
    const bool outside = view->doc->url && !path_same_dir_strict(path, view->doc->url);
    return ViewPlaceImage(view, NameFromPage(view->doc, path).c_str(), nullptr, true, outside);
  }
  std::string bytes;
  if (!xvt_fsys_read_file(path, &bytes)) {
    xvt_dm_post_error("Cannot read the file %.200s", path);
    return false;
  }
  return InsertBlocks(view, path, ImportBlocks(view, path, bytes, ext == "htm" || ext == "html" || ext == "shtml"));
}

namespace {

// The chooser's OK: the file or URL goes into the page at its caret.
int ImportFileChosen(void* owner, const char* path, LocationRequest*) {
  View* v = static_cast<View*>(owner);
  if (!v || !ViewIsLive(v) || !path || !*path) return 1;
  // The chooser escapes 8-bit characters; a local name is read unescaped.
  ViewImportPath(v, is_url(path) ? path : Unescaped(path).c_str());
  return 1;
}

}  // namespace

void CmdImport(PageWindow* pw) {
  View* v = FramesCommandView(pw);
  if (!v || ViewEditRefused(v)) return;
  // The file or URL, typed into the chooser or picked from its lists; the
  // chooser starts beside the page.
  char path[500] = {};
  LocationDlgOpen(v, 549, path, sizeof path, kLocImportPage, ImportFileChosen, v->doc ? v->doc->url : nullptr);
}
