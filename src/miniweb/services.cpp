// The MiniWeb entries of the document core's services: what page records
// ask of their MiniWeb (naming, binding, modified state, deletion).
#include "document/services.h"

#include "base/url.h"
#include "document/page.h"
#include "miniweb/graph.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"

namespace {

// Null yields 2 here but false in long_names, so without a MiniWeb neither answer can be derived
// from the other.
int name_type(MiniWebDoc* mw) { return mw ? mw->nameType : 2; }
const char* root(MiniWebDoc* mw) { return mw ? mw->root : nullptr; }
bool long_names(MiniWebDoc* mw) { return mw && mw->nameType != 0; }

// The next link is read only after cb returns, so cb must not free the part it was called for; a
// null name is passed on unchecked.
void for_each_part_name(MiniWebDoc* mw, void (*cb)(void* ud, const char* name), void* ud) {
  if (!mw) return;
  for (DocPart* p = mw->firstPart; p; p = p->next) cb(ud, p->name);
}

// The new state is ignored: a page turning modified or clean takes the same path, and the
// MiniWeb's mark is updated even when no part matches the URL.
void page_modified(DocInfo* doc, bool) {
  MiniWebDoc* mw = doc->miniWeb;
  if (!mw) return;
  if (DocPart* p = DocFindPart(mw, doc->url)) {
    p->flags |= kPartNeedsRedraw;
    if (MiniWebHooksGet().redrawPart) MiniWebHooksGet().redrawPart(mw, p);
  }
  DocUpdateModifiedMark(mw);
}

void delete_page(DocInfo* doc) {
  MiniWebDoc* mw = doc->miniWeb;
  if (!mw || !doc->url) return;
  DocPart* p = DocFindPart(mw, doc->url);
  // Cleared before DocDeletePage runs, and only if the part holds this very record; another record
  // bound there stays.
  if (p && p->bound == doc) p->bound = nullptr;
  DocDeletePage(mw, doc->url);
  doc->miniWeb = nullptr;
}

// A null name leaves the page's naming untouched; otherwise it is named before it is added.
void add_new_page(MiniWebDoc* mw, DocInfo* doc, const char* name) {
  if (name) PageSetMiniWebName(doc, mw, name);
  DocAddNewPage(mw, doc);
}

void bind_page(MiniWebDoc* mw, DocInfo* doc) {
  if (!mw || !doc->url) return;
  DocBindPage(mw, doc->url, doc);
  DocMarkModified(mw);
}

// Unlike bind_page, this needs an existing part and does not itself mark the MiniWeb modified.
void part_take_page(MiniWebDoc* mw, DocInfo* doc) {
  DocPart* p = DocFindPart(mw, doc->url);
  if (!p) return;
  p->bound = doc;
  DocBindPage(mw, doc->url, doc);
}

}  // namespace

void MiniWebFillDocServices(DocServices* s) {
  s->miniWebNameType = name_type;
  s->miniWebRoot = root;
  s->miniWebLongNames = long_names;
  s->miniWebForEachPartName = for_each_part_name;
  s->miniWebUnbindPage = DocUnbindPage;
  s->miniWebPageModified = page_modified;
  s->miniWebDeletePage = delete_page;
  s->miniWebAddNewPage = add_new_page;
  s->miniWebContaining = DocFindContaining;
  s->miniWebBindPage = bind_page;
  s->miniWebFindOpen = DocFindOpen;
  s->miniWebPartTakePage = part_take_page;
  s->miniWebPageAttrChanged = DocPageAttrChanged;
}
