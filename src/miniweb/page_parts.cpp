// The part of a page, its title, and pages and MiniWebs put into a MiniWeb.
#include "miniweb/page_parts.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "document/services.h"
#include "miniweb/graph.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// Pages already told that their title is another page's (by URL).
std::set<std::string> gTitleWarned;

}  // namespace

DocPart* PageFindPartAlias(DocInfo* page) { return PageFindPart(page); }

void PageTitleChanged(DocInfo* page) {
  if (!page) return;
  const std::string key = page->url ? page->url : "";
  // The URL is remembered only once a duplicate has been found, so a page with a unique title is
  // looked up again at its next change. Pages without a URL share the empty key, so one notice
  // covers them all.
  if (page->title && *page->title && !gTitleWarned.count(key)) {
    if (DocInfo* other = PageFindByTitle(page->title, page)) {
      gTitleWarned.insert(key);
      xvt_dm_post_note("This title already exists, (%.100s).", other->url ? other->url : "");
    }
  }
  MiniWebDoc* mw = page->miniWeb;
  // PageFindPart is called here for its effect: it can open the page's MiniWeb, which is why
  // page->miniWeb is read a second time.
  if (!mw && page->miniWebRoot && PageFindPart(page)) mw = page->miniWeb;
  if (mw) DocPageAttrChanged(mw, page, 7);
}

const char* DocPageFileName(MiniWebDoc* mw, const char* nameOrUrl, char* buf, size_t size) {
  std::string name = nameOrUrl ? path_lastname(nameOrUrl) : "";
  const size_t q = name.find_first_of("?#");
  if (q != std::string::npos) name.resize(q);
  if (name.empty()) name = "index";
  const char* type = mime_type_of(name.c_str());
  // A name of another type is cut at its first dot before the extension goes on, so "a.b.gif"
  // becomes "a.html", or "a.htm" for name type 0. A dot in first place is kept, so the name can't
  // become empty.
  if (!type || std::strcmp(type, "text/html") != 0) {
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += (mw && mw->nameType == 0) ? ".htm" : ".html";
  }
  std::snprintf(buf, size, "%s", name.c_str());
  return buf;
}

int DocSavePageInto(MiniWebDoc* mw, DocInfo* page, const char* name, int imageMode, int relativeLinks,
                    int relativeApplets) {
  if (!mw || !page || !mw->root) return 0;
  // The user is asked only when the page comes from outside this MiniWeb. Cancel, or closing the
  // box in another way, returns 0 before anything has been changed.
  if (imageMode == -1) {
    imageMode = 0;
    if (page->miniWeb != mw) {
      XvtModalBox box;
      box.kind = XvtBoxKind::Ask;
      box.title = "Save";
      box.text = "Insert inlined images along with the page?";
      box.buttons[0] = "Save Local";
      box.buttons[1] = "Cancel";
      box.buttons[2] = "Save All";
      box.nbuttons = 3;
      xvt_dm_before_ask();
      switch (xvt_dm_run_box(box)) {
        case 1: imageMode = 1; break;
        case 3: imageMode = 2; break;
        default: return 0;
      }
      relativeApplets = 1;
    }
  }
  if (relativeLinks < 0) relativeLinks = 0;
  if (relativeApplets < 0) relativeApplets = 1;
  char file[512];
  DocPageFileName(mw, name ? name : page->url, file, sizeof file);
  const std::string target = DocPartAddress(mw, file);
  // The page already has the target address, so nothing is written. It is bound only if no part
  // has that name yet, which leaves an existing binding alone.
  if (page->url && url_compare(target.c_str(), page->url) == 0) {
    if (!DocFindPart(mw, file)) DocBindPage(mw, file, page);
    GraphPlaceNewParts(mw);
    DocMarkModified(mw);
    return 1;
  }
  // The page is saved under its new name, which binds it to the part.
  DocServices& ds = DocServicesGet();
  if (!ds.pageSaveToUrl || !ds.pageSaveToUrl(page, target.c_str(), 1, nullptr, 0)) return 0;
  (void)imageMode;  // the pictures go along only through a save with link relocation
  // The address is compared again because the save can change page->url. Only a page that now has
  // the target address joins this MiniWeb; for another page the result is still 1, but its MiniWeb
  // and root stay as they were. The page owns its root string, so the old one is freed and a copy
  // is stored.
  if (page->url && url_compare(target.c_str(), page->url) == 0) {
    page->miniWeb = mw;
    myfree(page->miniWebRoot);
    page->miniWebRoot = mystrdup(mw->root);
    DocBindPage(mw, file, page);
    GraphPlaceNewParts(mw);
    DocMarkModified(mw);
  }
  return 1;
}

int DocImportMiniWeb(MiniWebDoc* mw, MiniWebDoc* other) {
  if (!mw || !other) return -1;
  // A whole MiniWeb goes across by an upload with its save options, which
  // the shell asks.
  if (!MiniWebLinkHooksGet().importMiniWeb) {
    xvt_dm_post_error("Importing a MiniWeb into another is not available in this version");
    return -1;
  }
  return MiniWebLinkHooksGet().importMiniWeb(mw, other);
}
