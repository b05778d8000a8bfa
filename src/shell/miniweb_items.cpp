// The MiniWeb window's item commands on the selected part: Copy URL, Copy,
// Cut, Delete and Paste, and the import service behind Paste, the drop of
// a part onto another MiniWeb window and the model's DocImport.
#include "shell/miniweb_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "crud/request.h"
#include "crud/task.h"
#include "crud/mime.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/copied_urls.h"
#include "html/lhtml.h"
#include "images/image.h"
#include "images/writers.h"
#include "mapedit/map_file.h"
#include "miniweb/graph.h"
#include "miniweb/graph_draw.h"
#include "miniweb/links.h"
#include "miniweb/page_parts.h"
#include "miniweb/publish.h"
#include "miniweb/miniweb.h"
#include "miniweb/webize.h"
#include "miniweb/lifecycle.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/link_clipboard.h"
#include "shell/location_chooser.h"
#include "shell/location_options.h"
#include "shell/edit_permission.h"
#include "shell/messages.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/url_copy.h"
#include "transfer/probes.h"

namespace {

constexpr const char* kHlnk = "HLNK";
constexpr const char* kXlnk = "XLNK";

void Beep() { xvt_scr_beep(); }

MiniWebDoc* DocOf(MiniWebWin* w) { return w ? GraphViewDoc(&w->view) : nullptr; }

bool IsSubWeb(const DocPart* p) { return p && p->mimeType && strncasecmp(p->mimeType, "application/x-wendd", 19) == 0; }

DocInfo* BoundPage(const DocPart* p) {
  return p && p->bound && *static_cast<int32_t*>(p->bound) == kDocInfoKind ? static_cast<DocInfo*>(p->bound) : nullptr;
}
MiniWebDoc* BoundWeb(const DocPart* p) {
  return p && p->bound && *static_cast<int32_t*>(p->bound) == kMiniWebKind ? static_cast<MiniWebDoc*>(p->bound)
                                                                           : nullptr;
}

// A part's name that stays inside the MiniWeb's folder: relative, with no
// empty, "." or ".." component. Only such names are written or deleted.
bool NameInside(const std::string& name) {
  if (name.empty() || name[0] == '/' || is_url(name.c_str())) return false;
  size_t start = 0;
  while (true) {
    const size_t end = name.find('/', start);
    const std::string comp = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (comp.empty() || comp == "." || comp == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// A local path for a "file:" URL; anything else as it is.
std::string LocalOf(const std::string& url) {
  if (url.rfind("file://", 0) == 0) return url_unescape(url.c_str() + 7);
  return url;
}

bool NameFree(MiniWebDoc* mw, const std::string& name) {
  DocPart* p = DocFindPart(mw, name.c_str());
  if (p && (p->flags & kPartPresent)) return false;
  return is_url(mw->root) || !fsys_exists(DocPartAddress(mw, name.c_str()).c_str());
}

// A name for a second copy of a file in the same folder: "page1.html", "page2.html", ...
std::string FreshName(MiniWebDoc* mw, const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = ext ? name.substr(0, dot) : name;
  const std::string tail = ext ? name.substr(dot) : "";
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = stem + std::to_string(n) + tail;
    if (NameFree(mw, candidate)) return candidate;
  }
  return "";
}

// The target's name in the MiniWeb after the questions: "" when the import
// ends here (*declined tells a refusal from a failure).
std::string TargetName(MiniWebDoc* mw, const char* source, std::string name, bool* declined) {
  *declined = false;
  if (!NameInside(name)) {
    MiniWebBadNameMsg(name.c_str(), mw);
    return "";
  }
  DocPart* existing = DocFindPart(mw, name.c_str());
  if (!existing || !(existing->flags & kPartPresent)) return name;
  if (source && CopiedUrlIsLatest(source, nullptr)) return FreshName(mw, name);
  if (IsSubWeb(existing)) {
    MsgError("You must delete a MiniWeb before you may save on top of it");
    return "";
  }
  const char* last = path_lastname(name.c_str());
  if (AlertBox("Save", "Save", "Cancel", nullptr, nullptr, nullptr, "File %.100s already exists, save anyway?",
               last ? last : name.c_str()) != 1) {
    *declined = true;
    return "";
  }
  return name;
}

// The bytes were written under name in the MiniWeb's folder: the part is
// made (or a ghost becomes present) and, for a page, its links are read.
void BindWritten(MiniWebDoc* mw, const std::string& name, const std::string& bytes, const char* type) {
  DocPart* p = DocFindPart(mw, name.c_str());
  if (!p) {
    p = DocAddPart(mw, name.c_str(), type, nullptr);
  } else {
    p->flags |= kPartPresent;
    if (!p->mimeType && type) p->mimeType = mystrdup(type);
  }
  if (p && p->mimeType && mystricmp(p->mimeType, "text/html") == 0 && !p->bound) {
    // Read for its title and links only; an open page of the URL binds later.
    if (HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr)) {
      DocInfo* page = PageFromHtmlDoc(nullptr, h, false);
      html_free_doc(h);
      if (page) {
        myfree(page->url);
        page->url = mystrdup(DocPartAddress(mw, name.c_str()).c_str());
        page->miniWebRoot = mystrdup(mw->root);
        DocBindPage(mw, name.c_str(), page);
        if (DocPart* q = DocFindPart(mw, name.c_str())) q->bound = nullptr;
        page->miniWeb = nullptr;
        PageFree(page);
      }
    }
  }
  // A map file's shapes lead somewhere: its part gets their links.
  if (p && p->mimeType && mystricmp(p->mimeType, kMapMimeType) == 0)
    MapFileRecordLinks(mw, DocPartAddress(mw, name.c_str()), bytes);
  GraphPlaceNewParts(mw);
  if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
  if (MiniWebHooksGet().windowPagesChanged) MiniWebHooksGet().windowPagesChanged(mw);
  DocMarkModified(mw);
}

// Writes the bytes as the part name of the MiniWeb: 1, or -1 (said).
int WriteInto(MiniWebDoc* mw, const std::string& name, const std::string& bytes, std::string type) {
  if (type.empty()) type = mime_type_of(name.c_str()) ? mime_type_of(name.c_str()) : "";
  const std::string target = DocPartAddress(mw, name.c_str());
  if (!UrlPutWait(target.c_str(), bytes, type.c_str()).Ok()) {
    MsgErrorFormat("Cannot save %.200s", target.c_str());
    return -1;
  }
  BindWritten(mw, name, bytes, type.empty() ? nullptr : type.c_str());
  return 1;
}

// The part's name of a target under the MiniWeb's root (its last name when
// it lies elsewhere).
std::string NameOfTarget(const MiniWebDoc* mw, const char* target) {
  std::string root = mw->root;
  if (!root.empty() && root.back() != '/') root += '/';
  if (target && std::strncmp(target, root.c_str(), root.size()) == 0) return target + root.size();
  const char* last = target ? path_lastname(target) : nullptr;
  return last ? last : "";
}

// Puts a file of the MiniWeb on the clipboard as "XLNK" with its bytes in
// the clipboard file, so that it can be pasted after it is deleted.
bool KeepFileOnClipboard(const std::string& path, const char* title) {
  const UrlAnswer got = UrlFetchWait(path.c_str());
  if (!got.Fetched() || !xvt_fsys_write_file_atomic(MiniWebClipFilePath().c_str(), got.bytes.data(), got.bytes.size()))
    return false;
  if (!xvtk_cb_open(true)) return false;
  std::string item = title && *title ? title : path;
  item += '\0';
  item += path;
  item += '\0';
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(path.size()), path.c_str());
  xvtk_cb_put_data(CB_APPL, kXlnk, static_cast<long>(item.size()), item.data());
  xvtk_cb_close();
  return true;
}

void Relaid(MiniWebWin* w, MiniWebDoc* mw) {
  GraphRelayout(mw);
  if (w) {
    MiniWebWinFillPageList(w);
    MiniWebWinUpdateMenus(w);
  }
}

// A DELETE was answered: an open page of the URL closes, and its part
// leaves the open MiniWeb of its folder (a ghost stays while links name it).
void Deleted(const char* url) {
  if (!url) return;
  if (DocInfo* page = PageFind(url, nullptr, nullptr)) PageCloseNoAsk(page);
  MiniWebDoc* mw = DocFindContaining(url);
  if (!mw) return;
  const std::string name = NameOfTarget(mw, url);
  DocPart* p = name.empty() ? nullptr : DocFindPart(mw, name.c_str());
  if (!p || (p->flags & kPartExternal)) return;
  DocDeletePart(mw, p, true);
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) Relaid(w, mw);
}

MiniWebWin* LiveWindow(void* owner) {
  for (MiniWebWin* x : MiniWebWindows())
    if (x == owner) return x;
  return nullptr;
}

// The Import chooser's answer: the file is imported with the chooser's
// options and the chooser closes.
int ImportChosen(void* owner, const char* path, LocationRequest* request) {
  MiniWebWin* w = LiveWindow(owner);
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !path || !*path) return 1;
  const uint32_t f = request ? request->flags : 0;
  DocImport(mw, path, static_cast<int>((f & kLocImageSaveMask) >> 2), (f & kLocFullUrls) ? 1 : 0,
            (f & kLocAppletUrls) ? 1 : 0);
  Relaid(w, mw);
  return 1;
}

char g_importPath[1001];

// The part a chosen icon or help file names: the file's part when it lies
// directly in the MiniWeb's folder, else an external part of its full
// address (found, else made). Null for a path that cannot be a part.
DocPart* ChosenPart(MiniWebDoc* mw, const char* path) {
  std::string full = LocalOf(path);
  if (!is_url(full.c_str()) && full[0] != '/') full = path_join(mw->root, full.c_str());
  if (!is_url(full.c_str()) && !DocNameInRoot(mw, full.c_str())) {
    // The manifest keeps local parts by their names in the folder only.
    MsgErrorFormat("%.200s is not in the MiniWeb's folder", full.c_str());
    return nullptr;
  }
  if (DocPart* p = DocFindPart(mw, full.c_str())) return p;
  return DocAddPart(mw, full.c_str(), nullptr, nullptr);
}

// A chosen icon or help part was set: new parts placed, lines redrawn.
void PartRefChanged(MiniWebWin* w, MiniWebDoc* mw, DocPart* p) {
  DocMarkModified(mw);
  GraphPlaceNewParts(mw);
  if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
  GraphDrawPartInPlace(&w->view, p);
  if (w->view.selected == p) GraphDrawSelectionMark(&w->view, p);
  GraphInvalidateView(&w->view);
}

int IconChosen(void* owner, const char* path, LocationRequest*) {
  MiniWebWin* w = LiveWindow(owner);
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p || !path || !*path) return 1;
  if (!is_url(path) && is_url(mw->root)) {
    // Making a local picture into a server MiniWeb's icon file would mean
    // writing it there.
    MsgError("You may not link to a local file from a remote system");
    return 0;
  }
  p->flags &= ~kPartIconPending;
  p->iconImage = nullptr;  // the icons are the window's shared images
  DocPart* icon = ChosenPart(mw, path);
  if (!icon) return 0;
  p->iconPart = icon;
  PartRefChanged(w, mw, p);
  return 1;
}

int HelpChosen(void* owner, const char* path, LocationRequest*) {
  MiniWebWin* w = LiveWindow(owner);
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p || !path || !*path) return 1;
  if (!is_url(path) && is_url(mw->root)) {
    MsgError("You may not link to a local file from a remote system");
    return 0;
  }
  DocPart* help = ChosenPart(mw, path);
  if (!help) return 0;
  p->helpPart = help;
  PartRefChanged(w, mw, p);
  return 1;
}

char g_saveAsPath[1001];

// Where a MiniWeb is saved as: its own root saves it in place; anything
// else, after the questions, receives the whole MiniWeb as one bundle and
// the MiniWeb moves there once it arrived.
int SaveAsChosen(void* owner, const char* path, LocationRequest* request) {
  MiniWebWin* w = LiveWindow(owner);
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !mw->root || !path || !*path) return 1;
  std::string target = LocalOf(path);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (url_compare(target.c_str(), mw->root) == 0) {
    mw->flags |= kMwSaveAsStarted;
    DocSaveAll(mw);
    return 1;
  }
  const int exists = PathExists(target.c_str());
  if (exists < 0) return 0;  // cannot tell: the chooser stays
  int options = kWadRelocate;
  if (exists == 1) {
    MiniWebDoc* there = DocFindOpen(target.c_str());
    DocInfo* page = PageFind(target.c_str(), nullptr, nullptr);
    const bool edits = (there && (there->flags & kMwModified)) || (page && (page->flags & kDocModified));
    const int answer =
        edits ? AlertBox("MiniWeb exists", "Cancel", "Save", nullptr, nullptr, nullptr,
                         "There are outstanding edits on the file (%.100s)\nSaving over it will lose those "
                         "changes.\nSave anyway?",
                         target.c_str())
              : AlertBox("MiniWeb exists", "Cancel", "Save", nullptr, nullptr, nullptr,
                         "A file (or MiniWeb) with this name (%.100s) already exists,\ndo you want to save anyway?",
                         target.c_str());
    if (answer != 2) return 0;
    if (there && there != mw) {
      if (MiniWebHooksGet().closeWindow) MiniWebHooksGet().closeWindow(there);
      DocDiscard(there);
    }
    if (page) PageCloseNoAsk(page);
  } else {
    options |= kWadCreate;
  }
  const uint32_t f = request ? request->flags : 0;
  // Links of a local MiniWeb cannot become full URLs.
  const bool makeAbsolute = is_url(mw->root) && (f & kLocFullUrls);
  // Recursion matters only with sub-MiniWebs open inside this one.
  bool subs = false;
  for (DocPart* p = mw->firstPart; p && !subs; p = p->next) subs = BoundWeb(p) != nullptr;
  const bool recursive = subs && (f & kLocRecurseParts) != 0;
  mw->flags |= kMwSaveAsStarted;
  if (!MiniWebUploadWadDefault(mw, target.c_str(), options, makeAbsolute, recursive, nullptr, nullptr)) {
    mw->flags &= ~kMwSaveAsStarted;
    return 0;
  }
  return 1;
}

char g_refPath[500];

// The chooser for a part's icon (kind 5) or help (kind 6), starting at its
// present one, in the MiniWeb's folder.
void ChooseRef(MiniWebWin* w, bool icon) {
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p) return Beep();
  DocPart* now = icon ? p->iconPart : p->helpPart;
  char* url = now ? DocPartUrl(mw, now) : nullptr;
  std::snprintf(g_refPath, sizeof g_refPath, "%s", url ? url : "");
  myfree(url);
  std::string folder = mw->root;
  if (folder.empty() || folder.back() != '/') folder += '/';
  LocationDlgOpen(w, icon ? 695 : 697, g_refPath, sizeof g_refPath, icon ? kLocImage : kLocLinkTarget,
                  icon ? IconChosen : HelpChosen, folder.c_str());
}

}  // namespace

void MiniWebImportCommand(MiniWebWin* w) {
  if (!DocOf(w)) return Beep();
  g_importPath[0] = 0;
  LocationDlgOpen(w, 549, g_importPath, sizeof g_importPath, kLocImport, ImportChosen, nullptr);
}

void MiniWebPageTitleCommand(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p) return;
  DocInfo* page = nullptr;
  const std::string name = p->name ? p->name : "";
  if (p->mimeType && mystricmp(p->mimeType, "text/html") == 0) {
    // The title is the page's own: the page is read (without a window) when
    // it is not open, and bound to its part so that Save All writes it.
    page = BoundPage(p);
    const std::string url = (p->flags & kPartExternal) ? name : DocPartAddress(mw, name.c_str());
    if (!page) page = PageFindOrFetchSync(url.c_str(), nullptr, nullptr, nullptr);
    if (!page || (page->flags & kDocLoadFailed)) {
      MsgErrorFormat("Cannot read %.200s", url.c_str());
      return;
    }
    if (!(p->flags & kPartExternal) && !page->miniWeb) {
      page->miniWeb = mw;
      myfree(page->miniWebRoot);
      page->miniWebRoot = mystrdup(mw->root);
      DocBindPage(mw, name.c_str(), page);
    }
    if (DocEditRefused(page, nullptr)) return;
  }
  const char* now = page ? page->title : p->title;
  std::string buf = now ? now : "";
  buf.resize(buf.size() + 201, '\0');
  if (!PromptBox("Page Title", "Please supply a brief descriptive line for this page:", buf.data(),
                 static_cast<long>(buf.size())))
    return;
  const std::string text = buf.c_str();
  if (page) {
    DocSetTitle(page, nullptr, text.c_str());
    PageTitleChanged(page);
  } else {
    myfree(p->title);
    p->title = text.empty() ? nullptr : mystrdup(text.c_str());
    MiniWebWinFillPageList(w);
  }
  DocMarkModified(mw);
  if (mw->graphMode >= kGraphName) GraphRelayout(mw);
  else GraphInvalidateView(&w->view);
}

XvtImage IconFromImage(XvtImage src) {
  if (!src) return nullptr;
  short sw = 0, sh = 0;
  xvt_image_get_dimensions(src, &sw, &sh);
  if (sw <= 0 || sh <= 0) return nullptr;
  const bool indexed = xvt_image_get_format(src) == XVT_IMAGE_CL8;
  XvtImage icon = xvt_image_create(indexed ? XVT_IMAGE_CL8 : XVT_IMAGE_RGB, 32, 32, 0);
  if (!icon) return nullptr;
  // The background is the graph pane's: white, as one more palette entry
  // while the palette has room (else its first entry).
  long bgIndex = 0;
  if (indexed) {
    XvtColor colours[256] = {};
    int n = std::min(xvt_image_get_clut(src, colours, 256), 256);
    if (n < 256) {
      colours[n] = XVT_COLOR_WHITE;
      bgIndex = n++;
    }
    xvt_image_set_ncolors(icon, n);
    xvt_image_set_clut(icon, colours, n);
  }
  const int longer = std::max(sw, sh);
  const int dw = sw == longer ? 32 : (sw * 32 + 16) / longer;
  const int dh = sh == longer ? 32 : (sh * 32 + 16) / longer;
  const int ox = (32 - dw) / 2, oy = (32 - dh) / 2;
  for (short y = 0; y < 32; ++y)
    for (short x = 0; x < 32; ++x) {
      const bool inside = x >= ox && x < ox + dw && y >= oy && y < oy + dh;
      const short sx = static_cast<short>(inside ? (x - ox) * sw / dw : 0);
      const short sy = static_cast<short>(inside ? (y - oy) * sh / dh : 0);
      if (indexed) xvt_image_set_index(icon, x, y, inside ? xvt_image_get_index(src, sx, sy) : bgIndex);
      else xvt_image_set_pixel(icon, x, y, inside ? xvt_image_get_pixel(src, sx, sy) : XVT_COLOR_WHITE);
    }
  return icon;
}

void UseImageAsIcon(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p || !p->mimeType || strncasecmp(p->mimeType, "image", 5) != 0) return Beep();
  char* url = DocPartUrl(mw, p);
  const std::string source = url ? url : "";
  myfree(url);
  XvtImage image = nullptr;
  if (!is_url(source.c_str())) {
    image = GraphReadIconFile(source.c_str());
  } else if (const UrlAnswer got = UrlFetchWait(source.c_str()); got.Fetched()) {
    // The readers take files: the picture goes through a private copy
    // named with its extension.
    const char* dot = std::strrchr(p->name, '.');
    char temp[kFsysPathMax];
    if (fsys_tempname(temp, sizeof temp)) {
      const std::string copy = std::string(temp) + (dot ? dot : "");
      if (xvt_fsys_write_file_atomic(copy.c_str(), got.bytes.data(), got.bytes.size()))
        image = GraphReadIconFile(copy.c_str());
      std::remove(copy.c_str());
      std::remove(temp);
    }
  }
  if (!image) {
    MsgErrorFormat("Cannot read the picture %.200s", source.c_str());
    return;
  }
  DocSetPartIcon(w, p, image);
  xvt_image_destroy(image);
}

void DocSetPartIcon(MiniWebWin* w, DocPart* p, XvtImage image) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !p || !image) return;
  short sw = 0, sh = 0;
  xvt_image_get_dimensions(image, &sw, &sh);
  p->iconImage = nullptr;  // read again through the window's icon source
  p->flags &= ~kPartIconPending;
  if (sw == 32 && sh == 32) {
    p->iconPart = p;  // the picture is its own icon
    return PartRefChanged(w, mw, p);
  }
  XvtImage icon = IconFromImage(image);
  if (!icon) return;
  const bool indexed = xvt_image_get_format(icon) == XVT_IMAGE_CL8;
  const std::string name = FreshName(mw, indexed ? "icon.gif" : "icon.jpg");
  ImageObject* obj = ImageFromXvt(icon);
  if (!obj) {
    xvt_image_destroy(icon);
    return;
  }
  const std::string path = DocPartAddress(mw, name.c_str());
  const bool saved = !name.empty() && ImageSaveAs(obj, path.c_str(), indexed ? kSaveGif : kSaveJpeg, false, 75, false);
  ImageRelease(obj);
  if (!saved) {
    MsgErrorFormat("Cannot save %.200s", path.c_str());
    return;
  }
  DocPart* part = DocFindPart(mw, name.c_str());
  if (!part) part = DocAddPart(mw, name.c_str(), indexed ? "image/gif" : "image/jpeg", nullptr);
  part->flags |= kPartPresent;
  p->iconPart = part;
  PartRefChanged(w, mw, p);
}

int SaveMiniWebAs(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !mw->root) return 0;
  const bool neverSavedSub = mw->parent && (mw->flags & kMwNeverSaved);
  std::snprintf(g_saveAsPath, sizeof g_saveAsPath, "%s", neverSavedSub ? mw->root : "");
  mw->flags &= ~kMwSaveAsStarted;
  LocationDlgOpen(w, 553, g_saveAsPath, sizeof g_saveAsPath, kLocSaveMiniWeb, SaveAsChosen, mw->root);
  return (mw->flags & kMwSaveAsStarted) ? 1 : 0;
}

void MiniWebSaveCommand(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw) return Beep();
  // Inside a task step the save may not wait: it runs from the idle loop.
  if (InRunTasks()) return DocSaveDeferred(mw, (mw->flags & kMwNeverSaved) != 0);
  if (mw->flags & kMwNeverSaved) SaveMiniWebAs(w);
  else DocSaveAll(mw);
}

void MiniWebChooseIconCommand(MiniWebWin* w) { ChooseRef(w, true); }
void MiniWebChooseHelpCommand(MiniWebWin* w) { ChooseRef(w, false); }

void PageApplyStationery(MiniWebDoc* mw, DocInfo* page) {
  if (!mw || !page || !mw->root || !mw->templ || !*mw->templ) return;
  const std::string url = DocPartAddress(mw, mw->templ);
  if (page->url && url_compare(url.c_str(), page->url) == 0) return;
  // The new page is set aside as titled while the stationery is read, so
  // that the fetch does not take it for the untitled page it is.
  const uint32_t untitled = page->flags & kDocUntitled;
  page->flags &= ~kDocUntitled;
  // A stationery file that is gone is said so, not offered to be made.
  DocInfo* templ = PageFind(url.c_str(), nullptr, nullptr);
  if (!templ && URLExists(url.c_str()) == 1) templ = PageFindOrFetchSync(url.c_str(), nullptr, nullptr, nullptr);
  page->flags |= untitled;
  if (!templ || (templ->flags & kDocLoadFailed) || !(templ->flags & kDocHasContent)) {
    MsgError("Non-existant stationery file");
    return;
  }
  // The page keeps its own name and title; the content is the stationery's.
  char* title = page->title ? mystrdup(page->title) : nullptr;
  PageCopy(page, templ);
  myfree(page->title);
  page->title = title;
  page->flags |= kDocHasContent;
}

std::string MiniWebClipFilePath() { return path_join(UserDirFolder().c_str(), "clipbrd.dat"); }

bool MiniWebClipboardHasItem() {
  if (!xvtk_cb_open(false)) return false;
  const bool has = xvtk_cb_has_format(CB_APPL, kHlnk) || xvtk_cb_has_format(CB_APPL, kXlnk);
  xvtk_cb_close();
  return has;
}

void MiniWebCopyUrl(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !mw->root) return Beep();
  DocPart* p = w->view.selected;
  if (!p) {
    ClipboardCopyLink(mw->root, mw->title);
    return;
  }
  if (DocInfo* page = BoundPage(p); page && (page->flags & kDocUntitled)) {
    xvt_dm_post_note("This page has not been saved to a user defined name. Please save it.");
    return;
  }
  if (p->flags & kPartExternal) {
    ClipboardCopyLink(p->name, p->title);
    return;
  }
  ClipboardCopyLink(DocPartAddress(mw, p->name).c_str(), p->title);
}

void MiniWebCopyCommand(MiniWebWin* w) {
  if (!w || !w->view.selected) return Beep();
  MiniWebCopyUrl(w);
}

void MiniWebDeleteCommand(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  DocPart* p = w ? w->view.selected : nullptr;
  if (!mw || !p) return Beep();
  if ((p->flags & kPartExternal) || !(p->flags & kPartPresent)) {
    // Only the MiniWeb's record of it: gone when nothing refers to it.
    if (p->inLinks || p->children) return Beep();
    DocDeletePart(mw, p, true);
    return Relaid(w, mw);
  }
  const std::string name = p->name ? p->name : "";
  if (!NameInside(name)) {
    MsgErrorFormat("%.200s is not in the MiniWeb's folder; only its entry can be removed", name.c_str());
    return;
  }
  DocInfo* page = BoundPage(p);
  MiniWebDoc* sub = BoundWeb(p);
  bool confirmed = false;
  if ((page && (page->flags & (kDocModified | kDocPendingModified))) || (sub && (sub->flags & kMwModified))) {
    if (AlertBox("Delete changes", "Cancel", "Delete", nullptr, nullptr, nullptr, "%s",
                 "This item has been modified, delete it anyway?") != 2)
      return;
    confirmed = true;
  }
  const std::string path = DocPartAddress(mw, name.c_str());
  const bool folder = IsSubWeb(p) || sub || (!is_url(path.c_str()) && fsys_isdir(path.c_str()));
  if (CopiedUrlIsLatest(path.c_str(), nullptr)) {
    if (folder) {
      if (AlertBox("MiniWeb in Clipboard", "Cancel", "Delete", nullptr, nullptr, nullptr, "%s",
                   "This MiniWeb is in the Clipboard.  A subsequent attempt to Paste it will fail.  Delete it anyway?") !=
          2)
        return;
    } else if (!(page && (page->flags & (kDocUntitled | kDocNewPage)))) {
      KeepFileOnClipboard(path, p->title);
    }
  }
  if (page && (page->flags & (kDocUntitled | kDocNewPage))) {
    // Never written: closing the page is all there is to delete.
    PageCloseNoAsk(page);
    if (DocPart* q = DocFindPart(mw, name.c_str())) DocDeletePart(mw, q, true);
    return Relaid(w, mw);
  }
  if (folder) {
    if (AskDeleteFolder(path.c_str()) != 1) return;
    const bool opened = !sub;
    // A sub-MiniWeb by its manifest (only what it lists goes), a folder by its listing.
    if (!sub && p->mimeType && mystricmp(p->mimeType, "application/x-wenddoc") == 0)
      sub = DocOpenEx(path.c_str(), nullptr, true);
    else if (!sub)
      sub = DocOpenFolderSync(path.c_str(), nullptr);
    if (!sub) {
      MsgErrorFormat("Cannot Delete %.100s.", path.c_str());
      return;
    }
    DocDeleteFiles(sub, nullptr);
    if (!opened && MiniWebHooksGet().closeWindow) MiniWebHooksGet().closeWindow(sub);
    DocDiscard(sub);
    if (DocPart* q = DocFindPart(mw, name.c_str())) {
      q->bound = nullptr;
      DocDeletePart(mw, q, true);
    }
    return Relaid(w, mw);
  }
  // A file: asked once (the modified question counts), then deleted; the
  // answer to the DELETE removes the part.
  if (!confirmed && AskDeletePermanently(UrlTail(path.c_str(), 100).c_str()) != 1) return;
  DeleteURL(path.c_str());
}

void MiniWebCutCommand(MiniWebWin* w) {
  DocPart* p = w ? w->view.selected : nullptr;
  if (!p) return Beep();
  if (IsSubWeb(p)) {
    MsgError("You may not Cut miniwebs.");
    return;
  }
  // A page never saved has no file to cut (the menu item is disabled too).
  if (DocInfo* page = BoundPage(p); page && (page->flags & kDocUntitled)) return Beep();
  MiniWebCopyCommand(w);
  MiniWebDeleteCommand(w);
}

void MiniWebPaste(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw || !mw->root || !xvtk_cb_open(false)) return Beep();
  std::string link, file;
  long size = 0;
  const char* form = xvtk_cb_has_format(CB_APPL, kHlnk)   ? kHlnk
                     : xvtk_cb_has_format(CB_APPL, kXlnk) ? kXlnk
                                                              : nullptr;
  if (const char* data = form ? xvtk_cb_get_data(CB_APPL, form, &size) : nullptr) {
    const size_t first = strnlen(data, static_cast<size_t>(size));
    if (first + 1 < static_cast<size_t>(size)) {
      const std::string url(data + first + 1, strnlen(data + first + 1, static_cast<size_t>(size) - first - 1));
      (form == kHlnk ? link : file) = url;
    }
  }
  xvtk_cb_close();
  if (!link.empty()) {
    // The file itself: no fragment, no query.
    if (size_t cut = link.find_first_of("#?"); cut != std::string::npos) link.resize(cut);
    link = LocalOf(link);
    const char* last = path_lastname(link.c_str());
    const std::string target = DocPartAddress(mw, last ? last : "");
    DocPart* here = last ? DocFindPart(mw, last) : nullptr;
    if (here && (here->flags & kPartPresent) && url_compare(link.c_str(), target.c_str()) == 0) {
      // Pasted where it was copied from: a second copy under a fresh name.
      if (!CopiedUrlIsLatest(link.c_str(), nullptr)) return Beep();
      MiniWebImportFile(mw, link.c_str(), target.c_str(), -1, -1, -1);
    } else {
      DocImport(mw, link.c_str(), -1, -1, -1);
    }
    return Relaid(w, mw);
  }
  if (!file.empty()) {
    std::string bytes;
    if (!xvt_fsys_read_file(MiniWebClipFilePath().c_str(), &bytes)) {
      MsgErrorFormat("Cannot paste %.200s: the clipboard file is gone", file.c_str());
      return;
    }
    const char* last = path_lastname(file.c_str());
    bool declined = false;
    const std::string name = TargetName(mw, nullptr, last ? last : "", &declined);
    if (name.empty()) return;
    WriteInto(mw, name, bytes, "");
    return Relaid(w, mw);
  }
  Beep();
}

int MiniWebImportFile(MiniWebDoc* mw, const char* source, const char* target, int imageMode, int relativeLinks,
                      int relativeApplets) {
  (void)imageMode, (void)relativeLinks, (void)relativeApplets;  // the file is copied as it is
  if (!mw || !mw->root || !source || !*source || !target) return -1;
  {
    // A MiniWeb (its folder or its manifest) goes in whole, as a sub-MiniWeb.
    std::string root = LocalOf(source);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const char* last = path_lastname(root.c_str());
    if (last && std::strcmp(last, "document.wdd") == 0) root.resize(root.size() - std::strlen(last) - 1);
    MiniWebDoc* other = DocFindOpen(root.c_str());
    if (!other && !is_url(root.c_str()) && fsys_isdir(root.c_str()) &&
        fsys_exists(path_join(root.c_str(), "document.wdd").c_str()))
      other = DocOpen(root.c_str(), nullptr);
    if (other) return DocImportMiniWeb(mw, other);
  }
  bool declined = false;
  const std::string name = TargetName(mw, source, NameOfTarget(mw, target), &declined);
  if (name.empty()) return declined ? 0 : -1;
  std::string from = LocalOf(source);
  if (!is_url(from.c_str()) && from[0] != '/') from = path_join(mw->root, from.c_str());
  // An open page is copied as it was last saved; it stays where it is.
  const UrlAnswer got = UrlFetchWait(from.c_str());
  if (!got.Fetched()) {
    MsgError("This doesn't exist, can't add it to MiniWeb");
    return -1;
  }
  std::string type = got.type;
  if (const size_t semi = type.find(';'); semi != std::string::npos) type.resize(semi);
  return WriteInto(mw, name, got.bytes, type);
}

int MiniWebImportMiniWeb(MiniWebDoc* mw, MiniWebDoc* other) {
  if (!mw || !other || !mw->root || !other->root) return -1;
  std::string inner = mw->root;
  if (inner.back() != '/') inner += '/';
  std::string outer = other->root;
  if (outer.back() != '/') outer += '/';
  if (other == mw || inner.rfind(outer, 0) == 0) {
    MsgError("Error: attempt to copy MiniWeb inside itself");
    return -1;
  }
  bool linksFull = false;
  const int recurse = MiniWebSaveOptionsAsk(&linksFull);
  if (recurse < 0) return -1;
  // Under its own folder name, or a new "mw%d" when a part has that name.
  const char* last = path_lastname(other->root);
  std::string name = last ? last : "";
  DocPart* taken = name.empty() ? nullptr : DocFindPart(mw, name.c_str());
  if (name.empty() || (taken && (taken->flags & kPartPresent)) ||
      (!is_url(mw->root) && fsys_exists(DocPartAddress(mw, name.c_str()).c_str()))) {
    const std::string root = NewMiniWebRoot(mw, nullptr);
    const char* fresh = path_lastname(root.c_str());
    name = fresh ? fresh : "";
  }
  if (name.empty()) return -1;
  bool subs = false;
  for (DocPart* p = other->firstPart; p && !subs; p = p->next) subs = BoundWeb(p) != nullptr;
  const std::string target = DocPartAddress(mw, name.c_str());
  const int before = PublishJobsRunning();
  if (InRunTasks() || !MiniWebUploadWadDefault(other, target.c_str(), kWadCopy | kWadCreate,
                                               linksFull && is_url(other->root), subs && recurse == 1, nullptr,
                                               nullptr))
    return -1;
  // The copy is waited for: the part stands for what arrived.
  crud_start_scheduler();
  for (int i = 0; i < 100000 && PublishJobsRunning() > before; ++i) RunTasksStep();
  if (!fsys_exists(path_join(target.c_str(), "document.wdd").c_str()) && !is_url(target.c_str())) return -1;
  DocPart* part = DocFindPart(mw, name.c_str());
  if (!part) part = DocAddPart(mw, name.c_str(), "application/x-wenddoc", nullptr);
  myfree(part->mimeType);
  part->mimeType = mystrdup("application/x-wenddoc");
  part->flags |= kPartPresent;
  GraphPlaceNewParts(mw);
  if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
  DocMarkModified(mw);
  return 1;
}

void SaveMiniWebAsCommand(MiniWebWin* w) {
  MiniWebDoc* mw = DocOf(w);
  if (!mw) return Beep();
  if (InRunTasks()) return DocSaveDeferred(mw, true);
  SaveMiniWebAs(w);
}

namespace {

// A deferred save runs the window's command; without a window only a
// MiniWeb that has a place of its own can be saved.
void SaveCommandLater(MiniWebDoc* mw, bool saveAs) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    if (saveAs) SaveMiniWebAsCommand(w);
    else MiniWebSaveCommand(w);
  } else if (!(mw->flags & kMwNeverSaved)) {
    DocSaveAll(mw);
  } else {
    MsgError("This MiniWeb has no window to choose where it is saved");
  }
}

}  // namespace

void MiniWebItemsInstall() {
  MiniWebHooks h = MiniWebHooksGet();
  h.saveCommand = SaveCommandLater;
  MiniWebHooksInstall(h);
  MiniWebLinkHooksGet().importMiniWeb = MiniWebImportMiniWeb;
  MiniWebLinkHooksGet().import = MiniWebImportFile;
  ProbeHooksGet().deleted = Deleted;
}
