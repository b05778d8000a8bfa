#include "document/para_code.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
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
  UndoPush(doc, redo, kUndoParaCode, para->id, 0, para->id, 0, SavedForm(para->code, para->attrs), nullptr);
  para->code = static_cast<uint8_t>(code);
  myfree(para->attrs);
  para->attrs = attrs && *attrs ? mystrdup(attrs) : nullptr;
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
  if (!doc || !para) return nullptr;
  Para** at = LinkTo(doc, para);
  if (!at) return nullptr;
  Para* c = ParaNew(code, para->parent);
  if (attrs && *attrs) c->attrs = mystrdup(attrs);
  c->next = para->next;
  c->child = para;
  *at = c;
  para->next = nullptr;
  para->parent = c;
  PageRenumberParas(doc);
  UndoPush(doc, redo, kUndoParaLevel, c->id, 0, c->id, 0, LevelSaved('U', 0, nullptr), nullptr);
  return c;
}

Para* ParaUnwrapRecorded(DocInfo* doc, Para* container, bool redo) {
  if (!doc || !container || !container->child || container->child->next) return nullptr;
  Para** at = LinkTo(doc, container);
  if (!at) return nullptr;
  Para* child = container->child;
  child->parent = container->parent;
  child->next = container->next;
  *at = child;
  container->child = nullptr;
  container->next = nullptr;
  const int code = container->code;
  char* saved = LevelSaved('W', code, container->attrs);
  ParaFreeLater(container);
  PageRenumberParas(doc);
  UndoPush(doc, redo, kUndoParaLevel, child->id, 0, child->id, 0, saved, nullptr);
  return child;
}

void ParaLevelReplay(DocInfo* doc, int paraId, const char* saved, bool redo) {
  if (!doc || !saved || !*saved) return;
  Para* para = DocFindPara(doc, paraId);
  if (!para || para->id != paraId) return;
  if (saved[0] == 'U') {
    ParaUnwrapRecorded(doc, para, redo);
  } else if (saved[0] == 'W' && std::strlen(saved) >= 3) {
    const char hex[3] = {saved[1], saved[2], 0};
    ParaWrapRecorded(doc, para, static_cast<int>(std::strtol(hex, nullptr, 16)), saved + 3, redo);
  }
}
