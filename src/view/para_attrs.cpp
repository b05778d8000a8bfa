// Attribute-text and head-list changes with their undo records: the BODY
// attributes of Page Attributes, a paragraph's attributes, and the page's
// META and LINK items, each change one record that gives back the bytes
// that were there.
#include "view/para_attrs.h"

#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

void (*headChanged)(DocInfo*) = nullptr;

char* UndoCopy(const char* s) {
  const size_t n = s ? std::strlen(s) : 0;
  char* out = new char[n + 1];
  if (n) std::memcpy(out, s, n);
  out[n] = 0;
  return out;
}

void RedrawAll(DocInfo* doc) {
  for (View* v = doc->views; v; v = v->nextView) {
    v->needsFormat = true;
    if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
  }
  DocFormatPendingViews(doc);
}

// The two lists as one text: for each list, each entry as its bytes in
// hexadecimal followed by "," , the list ended by ";" (a null list by "-;").
// Head items are tagged text whose length bytes may be zero, so they are
// kept as digits.
void PutList(std::string* out, char* const* list, bool tagged) {
  static const char kHex[] = "0123456789abcdef";
  if (!list) {
    *out += "-;";
    return;
  }
  for (char* const* e = list; *e; ++e) {
    const size_t n = tagged ? static_cast<size_t>(html_text_len(*e)) : std::strlen(*e);
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>((*e)[i]);
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    }
    *out += ',';
  }
  *out += ';';
}

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

char** GetList(const char** p) {
  if (**p == '-') {
    *p += 2;
    return nullptr;
  }
  size_t count = 0;
  for (const char* q = *p; *q && *q != ';'; ++q) count += *q == ',';
  char** list = static_cast<char**>(myalloc((count + 1) * sizeof(char*)));
  size_t k = 0;
  while (**p && **p != ';') {
    const char* start = *p;
    while (**p && **p != ',') ++*p;
    const size_t n = static_cast<size_t>(*p - start) / 2;
    char* e = static_cast<char*>(myalloc(n + 1));
    for (size_t i = 0; i < n; ++i) e[i] = static_cast<char>(HexValue(start[2 * i]) * 16 + HexValue(start[2 * i + 1]));
    e[n] = 0;
    list[k++] = e;
    if (**p == ',') ++*p;
  }
  list[k] = nullptr;
  if (**p == ';') ++*p;
  return list;
}

void FreeList(char** list) {
  for (char** e = list; e && *e; ++e) myfree(*e);
  myfree(list);
}

}  // namespace

void ViewSetParaAttrs(View* view, vpara* vp, const char* attrs, bool redo) {
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) return;
  char* now = attrs && *attrs ? mystrdup(attrs) : nullptr;
  if (!vp) {
    UndoPush(doc, redo, kUndoParaAttrs, -1, 0, -1, 0, UndoCopy(doc->bodyAttrs), nullptr);
    myfree(doc->bodyAttrs);
    doc->bodyAttrs = now;
    PageApplyBodyAttrs(doc);
  } else {
    Para* p = vp->para;
    if (!p) {
      myfree(now);
      return;
    }
    UndoPush(doc, redo, kUndoParaAttrs, p->id, 0, p->id, 0, UndoCopy(p->Attrs()), nullptr);
    myfree(p->Attrs());
    p->SetAttrs(now);
  }
  RedrawAll(doc);
  PageSetModified(doc, true);
}

void DocSetHeadLists(DocInfo* doc, char** headItems, char** links, bool redo) {
  if (!doc) return;
  std::string kept;
  PutList(&kept, doc->headItems, true);
  PutList(&kept, doc->links, false);
  UndoPush(doc, redo, kUndoHeadItem, 0, 0, 0, 0, UndoCopy(kept.c_str()), nullptr);
  FreeList(doc->headItems);
  FreeList(doc->links);
  doc->headItems = headItems;
  doc->links = links;
  PageSetModified(doc, true);
  if (headChanged) headChanged(doc);
}

void DocHeadListsReplay(DocInfo* doc, const UndoRecord* r, bool redo) {
  if (!doc || !r || !r->saved) return;
  const char* p = r->saved;
  char** head = GetList(&p);
  char** links = GetList(&p);
  DocSetHeadLists(doc, head, links, redo);
}

void DocSetHeadChangedHook(void (*hook)(DocInfo* doc)) { headChanged = hook; }
