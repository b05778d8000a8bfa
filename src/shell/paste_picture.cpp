#include "shell/paste_picture.h"

#include <unordered_map>

#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "images/image.h"
#include "images/writers.h"
#include "miniweb/miniweb.h"
#include "base/path.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/image_place.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "view/view.h"

namespace {

// The page's folder, when it is a file of this computer ("" otherwise).
std::string PageFolder(const DocInfo* doc) {
  if (!doc || !doc->url || !*doc->url) return "";
  char path[1024] = {};
  if (doc->url[0] == '/') std::snprintf(path, sizeof path, "%s", doc->url);
  else if (!FileUrlToPath(path, doc->url, sizeof path)) return "";
  std::string p = path;
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  p.resize(slash == 0 ? 1 : slash);
  return p;
}

// A copy of the picture in at most 256 colours, or null when it has more
// (then it is a true-colour picture and goes to JPEG).
XvtImage IndexedCopy(XvtImage picture) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(picture, &w, &h);
  std::unordered_map<XvtColor, int> index;
  std::vector<XvtColor> clut;
  for (short y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(xvt_image_get_scanline(picture, y));
    for (short x = 0; row && x < w; ++x) {
      if (index.count(row[x])) continue;
      if (clut.size() == 256) return nullptr;
      index[row[x]] = static_cast<int>(clut.size());
      clut.push_back(row[x]);
    }
  }
  XvtImage out = xvt_image_create(XVT_IMAGE_CL8, w, h, 0);
  if (!out) return nullptr;
  while (clut.size() < 2) clut.push_back(0xFFFFFF);
  xvt_image_set_ncolors(out, static_cast<int>(clut.size()));
  xvt_image_set_clut(out, clut.data(), static_cast<int>(clut.size()));
  for (short y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(xvt_image_get_scanline(picture, y));
    unsigned char* to = xvt_image_get_scanline(out, y);
    for (short x = 0; row && to && x < w; ++x) to[x] = static_cast<unsigned char>(index[row[x]]);
  }
  return out;
}

}  // namespace

namespace {
// Counts every name tried, across pages and pastes, so that names given
// once are not offered again while the program runs.
int imageFileCounter = 0;
}  // namespace

std::string UniqueImageFileName(const std::string& folder, MiniWebDoc* miniWeb, const char* prefix, const char* ext) {
  for (;;) {
    std::string name = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + prefix +
                       std::to_string(imageFileCounter++) + "." + ext;
    // A name the MiniWeb holds is taken even while its file is not written
    // yet; a file on disk is never overwritten.
    if (miniWeb && DocFindPart(miniWeb, name.c_str())) continue;
    if (!fsys_exists(name.c_str())) return name;
  }
}

bool PastePicture(View* view, XvtImage picture) {
  if (!view || !view->doc) {
    if (picture) xvt_image_destroy(picture);
    return false;
  }
  ViewSetStatus(view, "Converting graphic format...");
  if (PageWindow* pw = PageWindowOfView(view)) xvt_dwin_update(pw->status);
  xvt_scr_set_busy_cursor();
  if (!picture) {
    ViewSetStatus(view, "Couldn't convert image");
    return false;
  }
  const std::string folder = PageFolder(view->doc);
  if (folder.empty()) {
    // Saved beside the page: a page elsewhere has no folder here to take it.
    xvt_image_destroy(picture);
    ViewSetStatus(view, "");
    MsgError("A picture can only be pasted into a page on this computer");
    return false;
  }
  XvtImage indexed = IndexedCopy(picture);
  const bool gif = indexed != nullptr;
  if (gif) {
    xvt_image_destroy(picture);
    picture = indexed;
  }
  const std::string path = UniqueImageFileName(folder, view->doc->miniWeb, "pict", gif ? "gif" : "jpg");
  ImageObject* obj = ImageFromXvt(picture);  // owns the picture from here
  const bool saved = obj && ImageSaveAs(obj, path.c_str(), gif ? kSaveGif : kSaveJpeg, false, 75, false);
  if (obj) ImageRelease(obj);
  else xvt_image_destroy(picture);
  if (!saved) {
    ViewSetStatus(view, "Couldn't convert image");
    return false;
  }
  const std::string name = path.substr(path.rfind('/') + 1);
  const bool placed = ViewPlaceImage(view, name.c_str(), "[Image]", false, false, "Bottom");
  ViewSetStatus(view, "");
  return placed;
}
