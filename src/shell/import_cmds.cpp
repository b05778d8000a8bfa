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
#include "shell/location_options.h"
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

bool IsLocal(const char* path) { return path && (!is_url(path) || std::strncmp(path, "file:", 5) == 0); }

std::string LocalPath(const char* path) {
  if (path && std::strncmp(path, "file://", 7) == 0) return Unescaped(path + 7);
  return path ? path : "";
}

// A picture the imported page names, copied beside this page: its new
// name there, or empty when it is not copied (not a local file, or another
// file of that name is there already).
std::string CopyBeside(const char* full, const char* pageUrl) {
  if (!IsLocal(full) || !pageUrl || !IsLocal(pageUrl)) return std::string();
  const std::string from = LocalPath(full);
  const char* name = path_basename(from.c_str());
  if (!name || !*name) return std::string();
  const std::string page = LocalPath(pageUrl);
  const std::string to = page.substr(0, page.rfind('/') + 1) + name;
  std::string bytes, there;
  if (!xvt_fsys_read_file(from.c_str(), &bytes)) return std::string();
  if (xvt_fsys_read_file(to.c_str(), &there)) return there == bytes ? std::string(name) : std::string();
  return xvt_fsys_write_file_atomic(to.c_str(), bytes.data(), bytes.size()) ? std::string(name) : std::string();
}

// The links of an imported page's body as the import options ask: each
// reaches from this page (relative to it), or, made full, the place it
// had in the imported page; pictures may be copied beside this page.
// Full URLs are made only from a page on a server (a local file name is
// no address for a reader of the page elsewhere).
std::string RelocateImported(const std::string& tagged, const char* from, View* view, const ImportOptions& o) {
  const char* pageUrl = view->doc->url ? view->doc->url : "";
  const bool web = from && !IsLocal(from);
  const bool sameFolder = from && path_same_dir_strict(from, pageUrl);
  std::string out;
  for (size_t i = 0; i < tagged.size();) {
    const size_t n = static_cast<size_t>(edit_text::UnitLen(tagged, i));
    if (!edit_text::IsItem(tagged, i) || edit_text::IsEnd(tagged, i)) {
      out.append(tagged, i, n);
      i += n;
      continue;
    }
    const int code = static_cast<unsigned char>(tagged[i + 3]);
    const char* name = code == TAG_A ? "HREF" : code == TAG_IMG ? "SRC" : code == TAG_APPLET ? "CODEBASE" : nullptr;
    std::string item = tagged.substr(i, n);
    char value[2048];
    if (name && html_item_attr(item.c_str(), value, sizeof value, name) && value[0] && value[0] != '#') {
      const bool relative = !is_url(value) && value[0] != '/';
      char* full = UrlResolveDup(value, from, nullptr);
      std::string now;
      if (code == TAG_IMG && full && ((o.imageMode == 1 && relative && !sameFolder) || o.imageMode == 2))
        now = CopyBeside(full, pageUrl);
      const bool makeFull = web && relative &&
                            (code == TAG_APPLET ? o.appletsFull : code == TAG_IMG ? o.imageMode == 0 && o.linksFull
                                                                                  : o.linksFull);
      if (now.empty() && makeFull && full) now = full;
      if (now.empty() && full) {
        char* rel = UrlMakeRelative(full, pageUrl, view->doc->baseHref);
        if (rel) now = rel;
        myfree(rel);
      }
      if (!now.empty() && now != value) {
        const std::string attrs(item, 4);
        item = edit_text::StartItem(code, edit_text::AttrsWith(code, attrs.c_str(), name, now.c_str()).c_str());
      }
      myfree(full);
    }
    out += item;
    i += n;
  }
  return out;
}

// The blocks an imported file's bytes make: a page's body with its links
// reaching from this page (or as the chosen options say), other text a
// paragraph per line.
std::string ImportBlocks(View* view, const char* from, const std::string& bytes, bool html,
                         const ImportOptions* options) {
  if (html && options) return RelocateImported(HtmlBodyTagged(bytes), from, view, *options);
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
bool ImportUrl(View* view, const char* url, const ImportOptions* options) {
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
  return InsertBlocks(view, url, ImportBlocks(view, url, a.bytes, html, options));
}

}  // namespace

bool ViewImportPath(View* view, const char* path, const ImportOptions* options) {
  if (!view || !view->doc || !path || !*path || ViewEditRefused(view)) return false;
  if (is_url(path) && std::strncmp(path, "file:", 5) != 0) return ImportUrl(view, path, options);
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
  return InsertBlocks(view, path,
                      ImportBlocks(view, path, bytes, ext == "htm" || ext == "html" || ext == "shtml", options));
}

namespace {

// The chooser's OK: the file or URL goes into the page at its caret, with
// the options chosen in its Options dialog (without a choice there, the
// links are made to reach from this page, as ever).
int ImportFileChosen(void* owner, const char* path, LocationRequest* r) {
  View* v = static_cast<View*>(owner);
  if (!v || !ViewIsLive(v) || !path || !*path) return 1;
  ImportOptions options;
  if (r) {
    options.imageMode = static_cast<int>((r->flags & kLocImageSaveMask) >> kLocImageSaveShift);
    options.linksFull = r->flags & kLocFullUrls;
    options.appletsFull = r->flags & kLocAppletUrls;
  }
  // The chooser escapes 8-bit characters; a local name is read unescaped.
  ViewImportPath(v, is_url(path) ? path : Unescaped(path).c_str(), r && r->optionsStored ? &options : nullptr);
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
