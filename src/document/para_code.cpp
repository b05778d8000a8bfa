#include "document/para_code.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/para.h"

namespace {

// The saved form: the code as two hex digits, then the attribute text.
char* SavedForm(int code, const char* attrs) {
  std::string s;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", code & 0xFF);
  s = hex;
  if (attrs) s += attrs;
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

void ParaSetCodeRecorded(DocInfo* doc, Para* para, int code, const char* attrs, bool redo) {
  if (!doc || !para) return;
  UndoPush(doc, redo, kUndoParaCode, para->id, 0, para->id, 0, SavedForm(para->code, para->Attrs()), nullptr);
  para->code = static_cast<uint8_t>(code);
  myfree(para->Attrs());
  para->SetAttrs(attrs && *attrs ? mystrdup(attrs) : nullptr);
}

void ParaCodeReplay(DocInfo* doc, int paraId, const char* saved, bool redo) {
  if (!doc || !saved || std::strlen(saved) < 2) return;
  Para* para = DocFindPara(doc, paraId);
  if (!para || para->id != paraId) return;
  const char hex[3] = {saved[0], saved[1], 0};
  const int code = static_cast<int>(std::strtol(hex, nullptr, 16));
  ParaSetCodeRecorded(doc, para, code, saved + 2, redo);
}

namespace {

// The link that points at `p` (its parent's child field, the page root or
// the previous sibling's next field).
Para** LinkTo(DocInfo* doc, Para* p) {
  Para** at = p->parent ? &p->parent->child : &doc->root;
  while (*at && *at != p) at = &(*at)->next;
  return *at == p ? at : nullptr;
}

char* LevelSaved(char kind, int code, const char* attrs) {
  char* inner = SavedForm(code, attrs);
  const size_t n = std::strlen(inner);
  char* out = new char[n + 2];
  out[0] = kind;
  std::memcpy(out + 1, inner, n + 1);
  delete[] inner;
  return out;
}

}  // namespace

Para* ParaWrapRecorded(DocInfo* doc, Para* para, int code, const char* attrs, bool redo) {
  return ParaWrapRunRecorded(doc, para, para, code, attrs, redo);
}

Para* ParaWrapRunRecorded(DocInfo* doc, Para* first, Para* last, int code, const char* attrs, bool redo) {
  if (!doc || !first || !last) return nullptr;
  // last must be first or one of its following siblings.
  Para* end = first;
  while (end && end != last) end = end->next;
  if (!end) return nullptr;
  Para** at = LinkTo(doc, first);
  if (!at) return nullptr;
  Para* c = ParaNew(code, first->parent);
  if (attrs && *attrs) c->SetAttrs(mystrdup(attrs));
  c->next = last->next;
  c->child = first;
  *at = c;
  last->next = nullptr;
  for (Para* p = first; p; p = p->next) p->parent = c;
  PageRenumberParas(doc);
  UndoPush(doc, redo, kUndoParaLevel, c->id, 0, c->id, 0, LevelSaved('U', 0, nullptr), nullptr);
  return c;
}

namespace {

// Numbers top and its subtree in document order from `next` on; the id
// after the last one given.
int32_t NumberSubtree(Para* top, int32_t next) {
  for (Para* p = top; p;) {
    p->id = next++;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p != top && !p->next) p = p->parent;
    if (p == top) break;
    p = p->next;
  }
  return next;
}

}  // namespace

Para* ParaWrapRunRecordedLocal(DocInfo* doc, Para* first, Para* last, int code, const char* attrs, bool redo) {
  if (!doc || !first || !last) return nullptr;
  Para* end = first;
  while (end && end != last) end = end->next;
  if (!end) return nullptr;
  Para** at = LinkTo(doc, first);
  if (!at) return nullptr;
  const int32_t id = first->id;
  Para* c = ParaNew(code, first->parent);
  if (attrs && *attrs) c->SetAttrs(mystrdup(attrs));
  c->next = last->next;
  c->child = first;
  *at = c;
  last->next = nullptr;
  for (Para* p = first; p; p = p->next) p->parent = c;
  // The container takes the first child's id and its subtree is numbered
  // on from there; the nodes after it wait for one numbering of the page.
  NumberSubtree(c, id);
  DocDeferRenumber(doc);
  UndoPush(doc, redo, kUndoParaLevel, c->id, 0, c->id, 0, LevelSaved('U', 0, nullptr), nullptr);
  return c;
}

Para* ParaUnwrapRecorded(DocInfo* doc, Para* container, bool redo) {
  if (!doc || !container || !container->child || container->child->next) return nullptr;
  return ParaUnwrapAllRecorded(doc, container, redo);
}

namespace {
Para* UnwrapAll(DocInfo* doc, Para* container, bool redo, bool local);
}  // namespace

Para* ParaUnwrapAllRecorded(DocInfo* doc, Para* container, bool redo) {
  return UnwrapAll(doc, container, redo, false);
}

Para* ParaUnwrapAllRecordedLocal(DocInfo* doc, Para* container, bool redo) {
  return UnwrapAll(doc, container, redo, true);
}

namespace {

Para* UnwrapAll(DocInfo* doc, Para* container, bool redo, bool local) {
  if (!doc || !container || !container->child) return nullptr;
  Para** at = LinkTo(doc, container);
  if (!at) return nullptr;
  Para* child = container->child;
  Para* last = child;
  for (Para* p = child; p; p = p->next) {
    p->parent = container->parent;
    last = p;
  }
  last->next = container->next;
  *at = child;
  container->child = nullptr;
  container->next = nullptr;
  const int code = container->code;
  std::string attrs = container->Attrs() ? container->Attrs() : "";
  const int32_t id = container->id;
  ParaFreeLater(container);
  if (local) {
    // The children's subtrees take the ids from the container's on; the
    // nodes after them wait for one numbering of the page.
    int32_t next = id;
    for (Para* top = child;; top = top->next) {
      next = NumberSubtree(top, next);
      if (top == last) break;
    }
    DocDeferRenumber(doc);
  } else {
    PageRenumberParas(doc);
  }
  // The last child's id rides in the end id, so the replay wraps the same run.
  char* saved = LevelSaved('W', code, attrs.c_str());
  UndoPush(doc, redo, kUndoParaLevel, child->id, 0, last->id, 0, saved, nullptr);
  return child;
}

}  // namespace

void ParaLevelReplay(DocInfo* doc, int paraId, const char* saved, bool redo, int lastId) {
  if (!doc || !saved || !*saved) return;
  Para* para = DocFindPara(doc, paraId);
  if (!para || para->id != paraId) return;
  if (saved[0] == 'U') {
    ParaUnwrapAllRecorded(doc, para, redo);
  } else if (saved[0] == 'W' && std::strlen(saved) >= 3) {
    const char hex[3] = {saved[1], saved[2], 0};
    Para* last = lastId >= 0 ? DocFindPara(doc, lastId) : para;
    if (!last || last->id != (lastId >= 0 ? lastId : paraId)) last = para;
    ParaWrapRunRecorded(doc, para, last, static_cast<int>(std::strtol(hex, nullptr, 16)), saved + 3, redo);
  }
}
