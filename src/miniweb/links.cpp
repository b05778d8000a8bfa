// Link extraction into the MiniWeb graph and the bindings of pages to parts.
// Links are entered twice (the source's out-link and the target's in-link,
// with the same bits); every removal takes both out and drops a ghost that
// nothing refers to any more, through a work list, so chains of ghosts and
// cycles of links never recurse deeply or loop.
#include "miniweb/links.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "miniweb/graph.h"

namespace {

// Turns the references found in a page into edges between the parts of a MiniWeb, and keeps those
// edges right as pages are bound, edited and deleted. Two walkers, one for frames and head LINKs
// and one for the body, hand each reference to a callback; extraction passes a callback that ends
// in add_link, which finds or makes the target part and enters the link on both sides. Updates
// work by mark and sweep: the seen bits are cleared, the page is walked again, and links left
// unmarked are removed. Removals collect candidate ghosts in a work vector, which must go to
// drop_unreferenced only after the loops over link lists have ended, because that call frees
// parts.
MiniWebLinkHooks gLinkHooks;

constexpr int kAttrMax = 300;   // attribute values read
constexpr int kHeadMax = 800;   // frame SRC and head LINK values
constexpr int kCodeMax = 600;   // APPLET CODE joined with CODEBASE

// The attribute names and their kinds run in parallel, so the third kind of IMG (plain) belongs to
// USEMAP while its neighbours are embedded. Searches stop at the row with code -1, and
// element_links uses only the first row that matches a tag.
const LinkAttrRow kRows[] = {
    {TAG_A, {"HREF"}, {kLinkAttrPlain}},
    {TAG_FORM, {"ACTION"}, {kLinkAttrPlain}},
    {TAG_IMG, {"SRC", "X-ALTSRC", "USEMAP", "DYNSRC"},
     {kLinkAttrEmbedded, kLinkAttrEmbedded, kLinkAttrPlain, kLinkAttrEmbedded}},
    {TAG_INPUT, {"SRC", "X-ALTSRC"}, {kLinkAttrEmbedded, kLinkAttrEmbedded}},
    {TAG_BODY, {"BACKGROUND"}, {kLinkAttrEmbedded}},
    {TAG_EMBED, {"SRC"}, {kLinkAttrObject}},
    {TAG_APPLET, {"CODEBASE"}, {kLinkAttrObject}},
    {TAG_OBJECT, {"CODE", "DATA"}, {kLinkAttrObject, kLinkAttrObject}},
    {TAG_AREA, {"HREF"}, {kLinkAttrPlain}},
    {TAG_PARAM, {"VALUEREF", "VALUE"}, {kLinkAttrByType, kLinkAttrByType}},
    {-1, {nullptr}, {0}},
};

// Copies one attribute value into out through a temporary buffer of max characters plus the
// terminator. When the attribute is not found, out keeps its former content, so callers must test
// the result before using it.
bool attr(const char* attrs, int len, int code, const char* name, std::string* out, int max) {
  if (!attrs) return false;
  std::vector<char> buf(static_cast<size_t>(max) + 1);
  if (!html_find_attr(attrs, len, code, buf.data(), max + 1, name, nullptr)) return false;
  *out = buf.data();
  return true;
}

// The search starts at the paragraph itself and climbs through its parents, so an anchor nested
// deep inside a list item still counts as being in the list.
bool in_list_para(const Para* p) {
  for (; p; p = p->parent)
    if (p->code == TAG_DL || p->code == TAG_OL || p->code == TAG_UL) return true;
  return false;
}

using LinkFn = void (*)(void* data, const PageLinkRef& link);

// The links of one element of the table.
void element_links(int code, const char* attrs, int len, const Para* para, LinkFn fn, void* data) {
  std::string v, base;
  // An applet gives one link made from two attributes, so it is handled apart from the table and
  // its CODEBASE row is never reached here. Without CODE there is no link; without CODEBASE, or
  // with an empty one, CODE is used as written.
  if (code == TAG_APPLET) {
    if (!attr(attrs, len, code, "CODE", &v, kAttrMax)) return;
    if (attr(attrs, len, code, "CODEBASE", &base, kAttrMax) && !base.empty()) {
      std::vector<char> joined(kCodeMax + 1);
      url_join(base.c_str(), v.c_str(), joined.data(), joined.size());
      v = joined.data();
    }
    fn(data, {v.c_str(), false, false, false});
    return;
  }
  for (const LinkAttrRow* r = kRows; r->code >= 0; ++r) {
    if (r->code != code) continue;
    std::string type;
    bool hasType = code == TAG_PARAM && attr(attrs, len, code, "TYPE", &type, kAttrMax);
    // The bound of five is needed beside the null test, because a row that filled all its slots
    // would have no terminating null.
    for (int i = 0; i < 5 && r->attrs[i]; ++i) {
      int kind = r->kinds[i];
      // PARAM says what its value is through TYPE. With "image/gif" the link is embedded, with a
      // type starting "application/java" it is an object, and with another type it is plain.
      // Without TYPE only VALUEREF is taken as a reference, since a bare VALUE may be ordinary
      // text.
      if (kind == kLinkAttrByType) {
        if (!hasType) {
          if (std::strcmp(r->attrs[i], "VALUE") == 0) continue;
          kind = kLinkAttrPlain;
        } else if (skip_prefix("image/", type.c_str())) {
          kind = kLinkAttrEmbedded;
        } else if (skip_prefix("application/java", type.c_str())) {
          kind = kLinkAttrObject;
        } else {
          kind = kLinkAttrPlain;
        }
      }
      if (!attr(attrs, len, code, r->attrs[i], &v, kAttrMax)) continue;
      // Only the embedded kind reaches the callback as a flag; object and plain links look the
      // same from here on.
      fn(data, {v.c_str(), code == TAG_A && in_list_para(para), kind == kLinkAttrEmbedded,
                code == TAG_FORM});
    }
    return;
  }
}

bool table_code(int code) {
  if (code == TAG_APPLET) return true;
  for (const LinkAttrRow* r = kRows; r->code >= 0; ++r)
    if (r->code == code) return true;
  return false;
}

// Every element of the body, in document order (pre-order, iterative).
void walk_body(DocInfo* page, LinkFn fn, void* data) {
  if (page->bodyAttrs)
    element_links(TAG_BODY, page->bodyAttrs, static_cast<int>(std::strlen(page->bodyAttrs)), nullptr, fn,
                  data);
  for (Para* p = page->root; p;) {
    if (p->Attrs() && table_code(p->code))
      element_links(p->code, p->Attrs(), static_cast<int>(std::strlen(p->Attrs())), p, fn, data);
    if (p->text) {
      const char* end = p->text + p->length;
      // The text is a run of items whose length comes from html_item_len. A length of zero or less
      // ends the scan, since q would otherwise stop advancing, and a tag that would run past the
      // end of the text is not read.
      for (const char* q = p->text; q < end && *q;) {
        int n = html_item_len(q);
        if (n <= 0) break;
        if (static_cast<unsigned char>(*q) == kTagByte && q + n <= end) {
          int code = html_item_code(q);
          if (code != TAG_END && table_code(code))
            element_links(code, q + 4, html_item_attr_len(q), p, fn, data);
        }
        q += n;
      }
    }
    // Goes down to the first child if there is one. Otherwise it climbs until a paragraph has a
    // next sibling, and the walk ends when the climb runs out of parents. This needs no stack, but
    // relies on correct parent pointers.
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
}

// Frames and head LINKs.
void walk_head(DocInfo* page, LinkFn fn, void* data) {
  std::string v;
  if (const char* fs = page->framesetText) {
    const char* end = fs + html_text_len(fs);
    for (const char* q = fs; q < end;) {
      int n = html_item_len(q);
      if (n <= 0 || q + n > end) break;
      if (static_cast<unsigned char>(*q) == kTagByte && html_item_code(q) == TAG_FRAME &&
          attr(q + 4, html_item_attr_len(q), TAG_FRAME, "SRC", &v, kHeadMax))
        fn(data, {v.c_str(), false, true, false});
      q += n;
    }
  }
  for (char** l = page->links; l && *l; ++l) {
    int len = static_cast<int>(std::strlen(*l));
    std::string rel;
    // A head LINK without REL is passed over entirely. For REL=UP the HREF is not reported as a
    // link, because bind_relations keeps that relation in part->up; its SRC is still reported.
    if (!attr(*l, len, TAG_LINK, "REL", &rel, kHeadMax)) continue;
    if (mystricmp(rel.c_str(), "UP") != 0 && attr(*l, len, TAG_LINK, "HREF", &v, kHeadMax))
      fn(data, {v.c_str(), false, false, false});
    if (attr(*l, len, TAG_LINK, "SRC", &v, kHeadMax)) fn(data, {v.c_str(), false, true, false});
  }
}

// ---- The graph side ----

struct Extract {
  MiniWebDoc* mw;
  DocPart* part;
};

// Marks both entries of the link from a to b: the out-link held by a and the in-link held by b.
// Two pages that link to each other have four entries, so a full change takes two calls, one for
// each direction. An entry that is absent is skipped.
void set_mutual(DocPart* a, DocPart* b, bool on) {
  for (PartLink* l : {PartLinkFind(a->outLinks, b), PartLinkFind(b->inLinks, a)}) {
    if (!l) continue;
    if (on)
      l->flags |= kLinkMutual | kLinkChanged;
    else
      l->flags &= ~kLinkMutual;
  }
}

// Next and style sheet relations count here too, because they are entered in inLinks, while Up
// relations are entered in children. Icon and help pointers do not keep a part alive; unlink_part
// clears them instead.
bool referenced(const DocPart* p) { return p->inLinks || p->children; }

// Ghost parts that nothing refers to any more go; the work list keeps the
// cascade flat.
void drop_unreferenced(MiniWebDoc* mw, std::vector<DocPart*>* work);

// Takes source out of one of target's reference lists and queues target if that was its last
// reference. Pages and parts with a bound record are never queued. Nothing is freed here, so
// callers may go on using target.
void remove_in_ref(PartLink** list, DocPart* target, DocPart* source, std::vector<DocPart*>* work) {
  if (PartLinkRemove(list, source) && !referenced(target) && !(target->flags & kPartPresent) &&
      !target->bound)
    work->push_back(target);
}

void remove_out_link(MiniWebDoc* mw, DocPart* src, DocPart* target, std::vector<DocPart*>* work) {
  (void)mw;
  PartLink* l = PartLinkFind(src->outLinks, target);
  if (!l) return;
  // Read before the entry is removed. If the link was mutual, the link in the other direction
  // survives but must lose its mutual bit.
  bool mutual = l->flags & kLinkMutual;
  PartLinkRemove(&src->outLinks, target);
  if (mutual) set_mutual(target, src, false);
  remove_in_ref(&target->inLinks, target, src, work);
}

// Enters one reference of x.part, or refreshes the link if that target is already linked, so
// several anchors to one target share a single link whose flags are the union of theirs.
void add_link(Extract& x, const char* reference, bool inList, bool embedded, bool formAction) {
  MiniWebDoc* mw = x.mw;
  DocPart* p = x.part;
  std::string ref = reference ? reference : "";
  // The fragment is cut, so "page.html#a" and "page.html" lead to the same part. A bare "#top"
  // becomes empty and is taken further down as a link from the page to itself.
  size_t hash = ref.rfind('#');
  if (hash != std::string::npos) ref.resize(hash);
  if (!is_url(ref.c_str())) {
    // A reference into a subfolder also links the folder. For "sub/pic.gif" the first part is
    // "sub", which gets its own link and the folder type. "../x" and "/abs/x" are left out, the
    // latter because its first piece "/abs" still holds a slash. The inner call goes only one
    // level deep, as "sub" has no slash left.
    size_t slash = ref.find('/', 1);
    if (ref.size() > 1 && slash != std::string::npos) {
      std::string first = ref.substr(0, slash);
      if (first != "." && first != ".." && first.find('/') == std::string::npos) {
        add_link(x, first.c_str(), false, false, false);
        DocPart* dir = DocFindPart(mw, first.c_str());
        if (dir && !skip_prefix("application/x-wendd", dir->mimeType)) {
          myfree(dir->mimeType);
          dir->mimeType = mystrdup("application/x-wenddir");
        }
      }
    }
  }
  DocPart* t = ref.empty() ? p : DocFindPart(mw, ref.c_str());
  if (!t) t = DocAddGhost(mw, ref.c_str());
  uint32_t add = (inList ? kLinkInList : 0) | (embedded ? kLinkEmbedded : 0) | (formAction ? kLinkForm : 0);
  if (PartLink* l = PartLinkFind(p->outLinks, t)) {
    l->flags |= kLinkSeen | add | kLinkChanged;
    if (PartLink* in = PartLinkFind(t->inLinks, p)) in->flags |= add;
    // While a part is being relinked its links already exist, so the mutual bits are set again
    // here in both directions if the target links back.
    if ((p->flags & kPartRelinking) && t != p && PartLinkFind(t->outLinks, p)) {
      set_mutual(p, t, true);
      set_mutual(t, p, true);
    }
    return;
  }
  // If the target already links here, the existing pair of entries is marked mutual now and the
  // new pair is created so. A link to itself never counts as mutual.
  bool back = t != p && PartLinkFind(t->outLinks, p) != nullptr;
  if (back) set_mutual(t, p, true);
  if (t->up == p) t->flags |= kPartUpLinksHere;
  DocMarkModified(mw);
  p->outLinks = PartLinkNew(t, p->outLinks, inList, embedded, back, formAction);
  t->inLinks = PartLinkNew(p, t->inLinks, inList, embedded, back, formAction);
}

void extract_cb(void* data, const PageLinkRef& l) {
  add_link(*static_cast<Extract*>(data), l.ref, l.inList, l.embedded, l.formAction);
}

// Up, Next and style sheet of the page (Algorithm of head links, steps 3 to 5).
void bind_relations(MiniWebDoc* mw, DocInfo* page, DocPart* part, std::vector<DocPart*>* work) {
  DocPart* up = nullptr;
  if (page->upHref && *page->upHref) {
    up = DocFindPart(mw, page->upHref);
    if (!up) up = DocAddGhost(mw, page->upHref);
  }
  if (up != part->up) {
    if (part->up) {
      remove_in_ref(&part->up->children, part->up, part, work);
      GraphRelayout(mw);
    }
    part->up = up;
    if (up) {
      DocMarkModified(mw);
      // The entry only records the relation, so its flags are cleared and it carries no link bits.
      // The Next and style entries below are treated alike.
      up->children = PartLinkNew(part, up->children, false, false, false, false);
      up->children->flags = 0;
    }
  }
  if (up && PartLinkFind(up->outLinks, part))
    part->flags |= kPartUpLinksHere;
  else
    part->flags &= ~kPartUpLinksHere;
  // Unlike Up and the style sheet, a Next page that is not known yet gets no ghost; the relation
  // simply stays empty.
  DocPart* next = page->nextHref && *page->nextHref ? DocFindPart(mw, page->nextHref) : nullptr;
  if (next != part->nextPage) {
    if (part->nextPage) remove_in_ref(&part->nextPage->inLinks, part->nextPage, part, work);
    part->nextPage = next;
    if (next) {
      next->inLinks = PartLinkNew(part, next->inLinks, false, false, false, false);
      next->inLinks->flags = 0;
    }
  }
  DocPart* style = nullptr;
  if (page->styleHref && *page->styleHref && !is_url(page->styleHref)) {
    style = DocFindPart(mw, page->styleHref);
    if (!style) style = DocAddGhost(mw, page->styleHref);
  }
  if (style != part->stylePart) {
    if (part->stylePart) remove_in_ref(&part->stylePart->inLinks, part->stylePart, part, work);
    part->stylePart = style;
    if (style) {
      style->inLinks = PartLinkNew(part, style->inLinks, false, false, false, false);
      style->inLinks->flags = 0;
    }
  }
}

void head_links(MiniWebDoc* mw, DocInfo* page, DocPart* part, std::vector<DocPart*>* work) {
  if (mw->flags & kMwPlainFolder) return;
  Extract x{mw, part};
  walk_head(page, extract_cb, &x);
  bind_relations(mw, page, part, work);
}

// Links are put in at the front of the list, so a page that links to a, b, c builds c, b, a.
// Reversing in place restores page order.
void reverse_links(PartLink** list) {
  PartLink* prev = nullptr;
  for (PartLink* l = *list; l;) {
    PartLink* n = l->next;
    l->next = prev;
    prev = l;
    l = n;
  }
  *list = prev;
}

// Takes a part out of the part list, the window and the hash, and frees it.
void free_removed(MiniWebDoc* mw, DocPart* part) {
  if (gLinkHooks.linkCheckerForget) gLinkHooks.linkCheckerForget(part);
  DocPart* prev = nullptr;
  for (DocPart* p = mw->firstPart; p; prev = p, p = p->next) {
    if (p != part) continue;
    if (prev)
      prev->next = p->next;
    else
      mw->firstPart = p->next;
    if (mw->lastPart == p) mw->lastPart = prev;
    break;
  }
  GraphForgetPart(mw, part);
  if (MiniWebHooksGet().windowForgetPart) MiniWebHooksGet().windowForgetPart(mw, part);
  DocUnhashPart(mw, part);
  DocFreePart(part);
}

// Removes the part's links and references (steps 1 to 3 of deleting a part).
void unlink_part(MiniWebDoc* mw, DocPart* part, std::vector<DocPart*>* work) {
  while (part->outLinks) remove_out_link(mw, part, part->outLinks->part, work);
  if (part->up) remove_in_ref(&part->up->children, part->up, part, work);
  if (part->stylePart) remove_in_ref(&part->stylePart->inLinks, part->stylePart, part, work);
  if (part->nextPage) remove_in_ref(&part->nextPage->inLinks, part->nextPage, part, work);
  part->up = part->stylePart = part->nextPage = nullptr;
  // Icon and help pointers have no entry on the target's side, so every part has to be searched
  // for them.
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (p->iconPart == part) p->iconPart = nullptr;
    if (p->helpPart == part) p->helpPart = nullptr;
  }
  // Cleared only after the links are gone, so a page that links to itself is not queued by its own
  // removal.
  part->flags &= ~kPartPresent;
}

// Each round takes one part, tests it again and frees it. Freeing ghost B, whose Up is ghost C,
// takes B out of C's children; if B was the last one, C joins the list and goes in a later round.
// The hash test comes first because a queued pointer may no longer belong to the MiniWeb, and
// nothing of the part may be read before it.
void drop_unreferenced(MiniWebDoc* mw, std::vector<DocPart*>* work) {
  while (!work->empty()) {
    DocPart* p = work->back();
    work->pop_back();
    // Still in the MiniWeb, still unreferenced, and not a page or bound record.
    if (!DocPartHashed(mw, p) || referenced(p) || (p->flags & kPartPresent) || p->bound) continue;
    // Remove duplicates of p still queued before freeing it.
    for (auto& w : *work)
      if (w == p) w = nullptr;
    std::vector<DocPart*> more;
    unlink_part(mw, p, &more);
    free_removed(mw, p);
    for (DocPart* m : more)
      if (m) work->push_back(m);
    std::erase(*work, nullptr);
  }
}

// A removed link calls for a whole new layout, while added links only need the new parts placed
// and the window's links refreshed.
void place_or_relayout(MiniWebDoc* mw, bool removed) {
  if (removed) {
    GraphRelayout(mw);
    DocMarkModified(mw);
  } else {
    GraphPlaceNewParts(mw);
    if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
  }
}

MiniWebDoc* page_miniweb(DocInfo* page) {
  if (!page || !page->miniWebRoot) return nullptr;
  MiniWebDoc* mw = page->miniWeb ? page->miniWeb : DocFindOpen(page->miniWebRoot);
  if (mw && !page->miniWeb) page->miniWeb = mw;
  return mw;
}

void window_pages_changed(MiniWebDoc* mw) {
  if (mw->window && MiniWebHooksGet().windowPagesChanged) MiniWebHooksGet().windowPagesChanged(mw);
}

}  // namespace

const LinkAttrRow* LinkAttrTable() { return kRows; }
MiniWebLinkHooks& MiniWebLinkHooksGet() { return gLinkHooks; }

void PageForEachLink(DocInfo* page, LinkFn fn, void* data) {
  if (!page) return;
  walk_head(page, fn, data);
  walk_body(page, fn, data);
}

// Takes the part out of the chains joined by layoutLink and out of the sorted list. Without a
// window there is nothing to do.
void GraphForgetPart(MiniWebDoc* mw, DocPart* part) {
  MiniWebWindow* w = mw->window;
  if (!w) return;
  auto unlink = [part](DocPart** head) {
    for (DocPart** pp = head; *pp; pp = &(*pp)->layoutLink)
      if (*pp == part) {
        *pp = part->layoutLink;
        return;
      }
  };
  for (auto& h : w->columnHeads) unlink(&h);
  // The part's own layoutLink is still intact after the unlinking, so a cursor standing on it can
  // move to the following part.
  for (auto& c : w->columnCursors)
    if (c == part) c = part->layoutLink;
  unlink(&w->externals);
  unlink(&w->orphans);
  std::erase(w->sorted, part);
  // The sorted list must end with a null, which is put back if it is missing.
  if (w->sorted.empty() || w->sorted.back()) w->sorted.push_back(nullptr);
}

// Frames and head links are entered before the body, so after the reversal they stand first in the
// out-links. Folders opened without a manifest graph (kMwPlainFolder) are left alone.
void DocBindLinks(DocInfo* page, DocPart* part, MiniWebDoc* mw) {
  if (!page || !part || !mw || (mw->flags & kMwPlainFolder)) return;
  std::vector<DocPart*> work;
  head_links(mw, page, part, &work);
  Extract x{mw, part};
  walk_body(page, extract_cb, &x);
  reverse_links(&part->outLinks);
  drop_unreferenced(mw, &work);
}

// Makes page the bound record of the named part. If the part is already a page, its old out-links
// and relations are removed first, while in-links from other pages stay and keep pointing to it. A
// null page is allowed and gives a part without title or links.
DocPart* DocBindPage(MiniWebDoc* mw, const char* name, DocInfo* page) {
  if (!mw || !name) return nullptr;
  DocPart* part = DocFindPart(mw, name);
  if (part && (part->flags & kPartPresent)) DocDeletePart(mw, part, false);
  if (!part) part = DocAddPart(mw, name, page ? page->mimeType : nullptr, page);
  part->bound = page;
  if (!(part->flags & kPartExternal)) part->flags |= kPartPresent;
  part->flags |= kPartNeedsRedraw;
  myfree(part->title);
  part->title = page && page->title ? mystrdup(page->title) : nullptr;
  if (page) {
    page->miniWeb = mw;
    if (!page->miniWebRoot && mw->root) page->miniWebRoot = mystrdup(mw->root);
    DocPart* first = mw->firstPart;
    // Happens only when the first part is neither bound nor HTML: a list of logo.gif, index.html
    // becomes index.html, logo.gif. The part is known to stand somewhere behind first, so the
    // search for its predecessor ends.
    if (first != part && !first->bound && mystricmp(first->mimeType, "text/html") != 0) {
      // The page becomes the home page.
      DocPart* prev = first;
      while (prev->next != part) prev = prev->next;
      prev->next = part->next;
      if (mw->lastPart == part) mw->lastPart = prev;
      part->next = first;
      mw->firstPart = part;
    }
    if (!(part->flags & kPartExternal)) DocBindLinks(page, part, mw);
  }
  window_pages_changed(mw);
  return part;
}

DocPart* PageFindPart(DocInfo* page) {
  if (!page || !page->miniWebRoot) return nullptr;
  MiniWebDoc* mw = page_miniweb(page);
  if (!mw) {
    mw = DocOpenContaining(page->url, nullptr);
    if (mw) page->miniWeb = mw;
  }
  if (!mw) return nullptr;
  DocPart* part = DocFindPart(mw, page->url);
  // Marks the links as out of date, so the next PageUpdateLinks walks the whole page even when it
  // is given a single element.
  if (part) part->flags |= kPartLinksStale;
  return part;
}

void PageUpdateLinks(DocInfo* page, Para* element) {
  MiniWebDoc* mw = page_miniweb(page);
  if (!mw || (mw->flags & kMwPlainFolder)) return;
  DocPart* part = DocFindPart(mw, page->url);
  if (!part) return;
  Extract x{mw, part};
  std::vector<DocPart*> work;
  // Full pass, taken when the stored links may be out of date or no element is given: only a walk
  // over the whole page can show that a link has gone.
  if ((part->flags & kPartLinksStale) || !element) {
    for (PartLink* l = part->outLinks; l; l = l->next) l->flags &= ~kLinkSeen;
    walk_body(page, extract_cb, &x);
    head_links(mw, page, part, &work);
    bool removed = false;
    for (PartLink* l = part->outLinks; l;) {
      // The successor is saved first because the call below takes l out of the list. Target parts
      // are only queued there, and are freed after the loop.
      PartLink* n = l->next;
      if (!(l->flags & kLinkSeen)) {
        remove_out_link(mw, part, l->part, &work);
        removed = true;
      }
      l = n;
    }
    drop_unreferenced(mw, &work);
    part->flags &= ~kPartLinksStale;
    place_or_relayout(mw, removed);
    return;
  }
  // One element: its links are added, none removed.
  Para one = *element;
  one.next = nullptr;
  one.child = nullptr;
  DocInfo view{};
  view.root = &one;
  walk_body(&view, extract_cb, &x);
  place_or_relayout(mw, false);
}

void PageFormElementChanged(DocInfo* page, Para* element) {
  if (!element || element->code != TAG_FORM) return;
  MiniWebDoc* mw = page_miniweb(page);
  if (!mw) return;
  // A changed ACTION can leave the old target without a link, which the pass for one element would
  // not notice, so the whole page is walked again.
  if (DocPart* part = DocFindPart(mw, page->url)) part->flags |= kPartLinksStale;
  PageUpdateLinks(page, nullptr);
}

void DocAddNewPage(MiniWebDoc* mw, DocInfo* page) {
  if (!mw || !page || !page->url) return;
  page->flags2 |= 1u << 2;  // re-save pending
  DocBindPage(mw, path_basename(page->url), page);
  GraphPlaceNewParts(mw);
  if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
  DocMarkModified(mw);
}

// The old url is freed before the new path is built, so name must not point into page->url.
void PageSetMiniWebName(DocInfo* page, MiniWebDoc* mw, const char* name) {
  if (!page || !mw || !name || !mw->root) return;
  myfree(page->miniWebRoot);
  page->miniWebRoot = mystrdup(mw->root);
  page->miniWeb = mw;
  myfree(page->url);
  page->url = mystrdup(path_join(mw->root, name).c_str());
  PageRefreshViews(page);
}

// Returns 1 when the file was bound here, 0 when it was a page already and -1 on failure;
// otherwise the result of the import service. With root "/web", source "a.html" gives
// "/web/a.html" for both paths and is bound in place, while "/tmp/a.html" or "sub/a.html" differs
// from the target and goes to the service.
int DocImport(MiniWebDoc* mw, const char* source, int imageMode, int relativeLinks, int relativeApplets) {
  if (!mw || !source || !mw->root) return -1;
  std::string target = path_join(mw->root, path_basename(source));
  std::string full = source;
  if (!is_url(source) && source[0] != '/') full = path_join(mw->root, source);
  if (full == target) {
    DocPart* p = DocFindPart(mw, target.c_str());
    if (p && (p->flags & kPartPresent)) return 0;
    DocInfo* page = PageFind(target.c_str(), nullptr, nullptr);
    DocBindPage(mw, target.c_str(), page);
    GraphPlaceNewParts(mw);
    if (MiniWebHooksGet().updateLinks) MiniWebHooksGet().updateLinks(mw);
    DocMarkModified(mw);
    return 1;
  }
  if (!gLinkHooks.import) {
    ReportInternalError("no import service installed in DocImport");
    return -1;
  }
  return gLinkHooks.import(mw, source, target.c_str(), imageMode, relativeLinks, relativeApplets);
}

void DocDeletePage(MiniWebDoc* mw, const char* name) {
  DocPart* p = DocFindPart(mw, name);
  if (p && (p->flags & kPartPresent)) DocDeletePart(mw, p, true);
}

// With remove false the part loses its links and its page state but keeps its bound record, as
// DocBindPage needs. With remove true it is also freed, unless other parts still refer to it; then
// it stays as a ghost.
void DocDeletePart(MiniWebDoc* mw, DocPart* part, bool remove) {
  if (!mw || !part) return;
  std::vector<DocPart*> work;
  unlink_part(mw, part, &work);
  // A part that is not a page can queue itself through a link to itself. It must not stay in the
  // list, since this function decides its fate and may free it before the list is worked off.
  for (auto& w : work)
    if (w == part) w = nullptr;
  std::erase(work, nullptr);
  if (remove) {
    // A removed page leaves the MiniWeb even while links keep its ghost.
    if (part->bound && *static_cast<int32_t*>(part->bound) == kDocInfoKind)
      static_cast<DocInfo*>(part->bound)->miniWeb = nullptr;
    // The bound record can also be something other than a page, which the number at its start
    // tells. Such a record stays bound and so keeps the part from being freed.
    if (part->bound && *static_cast<int32_t*>(part->bound) == kDocInfoKind) part->bound = nullptr;
    if (!referenced(part) && !part->bound) free_removed(mw, part);
  }
  drop_unreferenced(mw, &work);
  DocMarkModified(mw);
  GraphRelayout(mw);
}

// Gives an image map a part of its own and refreshes its out-links by the same mark and sweep as a
// page. Area references that are only a fragment add no link.
void DocAddMapLinks(MiniWebDoc* mw, const char* mapPath, int count, const char* const* areaRefs,
                    const char* defaultRef, const char* imageSrc) {
  if (!mw || !mapPath || (mw->flags & kMwPlainFolder)) return;
  DocPart* part = DocFindPart(mw, mapPath);
  if (!part) part = DocAddPart(mw, mapPath, "application/x-wendmap", nullptr);
  if (!(part->flags & kPartExternal)) part->flags |= kPartPresent;
  for (PartLink* l = part->outLinks; l; l = l->next) l->flags &= ~kLinkSeen;
  Extract x{mw, part};
  if (imageSrc && *imageSrc) add_link(x, imageSrc, false, true, false);
  for (int i = 0; i < count && areaRefs; ++i)
    if (areaRefs[i] && *areaRefs[i] && areaRefs[i][0] != '#') add_link(x, areaRefs[i], false, false, false);
  if (defaultRef && *defaultRef) {
    std::string d = defaultRef;
    if (size_t h = d.rfind('#'); h != std::string::npos) d.resize(h);
    DocPart* t = d.empty() ? part : DocFindPart(mw, d.c_str());
    if (!t || !PartLinkFind(part->outLinks, t)) add_link(x, d.c_str(), false, false, false);
  }
  std::vector<DocPart*> work;
  bool removed = false;
  for (PartLink* l = part->outLinks; l;) {
    PartLink* n = l->next;
    if (!(l->flags & kLinkSeen)) {
      remove_out_link(mw, part, l->part, &work);
      removed = true;
    }
    l = n;
  }
  drop_unreferenced(mw, &work);
  place_or_relayout(mw, removed);
  DocMarkModified(mw);
  mw->flags |= kMwMapLinksAdded;
}

// Kind 7 copies the title, and kinds 8 and 10 follow the Up and style sheet relations. Both of the
// latter rebind all three relations and differ only in which change they flag on the part. Other
// kinds do nothing.
void DocPageAttrChanged(MiniWebDoc* mw, DocInfo* page, int kind) {
  if (!mw || !page) return;
  DocPart* part = DocFindPart(mw, page->url);
  if (!part) return;
  std::vector<DocPart*> work;
  if (kind == 7) {
    myfree(part->title);
    part->title = page->title ? mystrdup(page->title) : nullptr;
    window_pages_changed(mw);
    if (mw->graphMode >= kGraphName && MiniWebHooksGet().redrawPart) MiniWebHooksGet().redrawPart(mw, part);
  } else if (kind == 8) {
    DocPart* before = part->up;
    bind_relations(mw, page, part, &work);
    if (part->up != before) part->flags |= kPartUpChanged;
  } else if (kind == 10) {
    DocPart* before = part->stylePart;
    bind_relations(mw, page, part, &work);
    if (part->stylePart != before) part->flags |= kPartStyleChanged;
  }
  drop_unreferenced(mw, &work);
}

void DocUnbindPage(DocInfo* page) {
  if (!page) return;
  MiniWebDoc* mw = page->miniWeb;
  if (mw && page->url) {
    DocPart* part = DocFindPart(mw, page->url);
    // The part may have been bound to another record since, so its pointer is cleared only if it
    // still names this page. The part and its links stay in the graph.
    if (part && part->bound == page) part->bound = nullptr;
  }
  page->miniWeb = nullptr;
  myfree(page->miniWebRoot);
  page->miniWebRoot = nullptr;
}
