// Nesting list items one level deeper and taking a nested list out one
// level again, keeping every list's children items: a nested list lies in
// the item before it (or, with Complex Lists on, in an item of its own).
#include <string>
#include <vector>

#include "document/para_code.h"
#include "edit/para_step.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/cursor_keys.h"

namespace {

bool IsList(int code) { return code >= 0x30 && code <= TAG_UL; }
bool IsItem(int code) { return code == TAG_LI || code == TAG_DT || code == TAG_DD; }

Para* LastChild(Para* p) {
  Para* c = p ? p->child : nullptr;
  while (c && c->next) c = c->next;
  return c;
}

// An item moved into a list of another kind takes that kind's item code:
// LI in a UL or OL, DD (a term stays DT) in a DL.
void FitItem(DocInfo* doc, Para* item, int list) {
  if (!IsItem(item->code)) return;
  int want = item->code;
  if (list == TAG_DL && item->code == TAG_LI) want = TAG_DD;
  if (list != TAG_DL && item->code != TAG_LI) want = TAG_LI;
  if (want != item->code) ParaSetCodeRecorded(doc, item, want, item->Attrs(), false);
}

// Wraps first..last in a container of `code` with a copy of `attrs`.
Para* Rewrap(DocInfo* doc, Para* first, Para* last, int code, const std::string& attrs) {
  return ParaWrapRunRecorded(doc, first, last, code, attrs.empty() ? nullptr : attrs.c_str(), false);
}

}  // namespace

namespace edit_para {

Para* ListItemOf(Para* p, Para* list) {
  for (; p && p->parent; p = p->parent)
    if (p->parent == list) return p;
  return nullptr;
}

Para* NestItems(DocInfo* doc, Para* firstItem, Para* lastItem, int code) {
  Para* list = firstItem->parent;
  if (!list || lastItem->parent != list) return nullptr;
  Para* prev = nullptr;
  for (Para* c = list->child; c && c != firstItem; c = c->next) prev = c;
  const int itemCode = firstItem->code;
  if (complexListsPref == 0 && (!prev || !IsItem(prev->code) || !prev->child)) return nullptr;
  Para* made = ParaWrapRunRecorded(doc, firstItem, lastItem, code, nullptr, false);
  if (!made) return nullptr;
  if (complexListsPref != 0) {
    // The nested list gets an item of its own.
    ParaWrapRecorded(doc, made, IsItem(itemCode) ? itemCode : TAG_LI, nullptr, false);
  } else {
    // The nested list joins the content of the item before it.
    const int prevCode = prev->code;
    const std::string prevAttrs = prev->Attrs() ? prev->Attrs() : "";
    Para* content = ParaUnwrapAllRecorded(doc, prev, false);
    Rewrap(doc, content, made, prevCode, prevAttrs);
  }
  for (Para* c = made->child; c; c = c->next) FitItem(doc, c, code);
  return made;
}

bool OutdentList(DocInfo* doc, Para* list) {
  Para* item = list ? list->parent : nullptr;
  if (!item || !IsItem(item->code) || !item->parent || !IsList(item->parent->code) || !list->child) return false;
  const int outer = item->parent->code;
  const int itemCode = item->code;
  const std::string itemAttrs = item->Attrs() ? item->Attrs() : "";
  Para* before = nullptr;
  for (Para* c = item->child; c && c != list; c = c->next) before = c;
  Para* head = item->child;
  Para* after = list->next;
  Para* tail = LastChild(item);
  Para* lastItem = LastChild(list);
  ParaUnwrapAllRecorded(doc, item, false);
  // What stood before the list stays the item; its entries follow it.
  if (before) Rewrap(doc, head, before, itemCode, itemAttrs);
  std::vector<Para*> entries;
  for (Para* c = list->child; c; c = c->next) entries.push_back(c);
  ParaUnwrapAllRecorded(doc, list, false);
  for (Para* c : entries) FitItem(doc, c, outer);
  if (after) {
    // What followed the list in its item goes on in the last entry.
    if (IsItem(lastItem->code)) {
      const int lastCode = lastItem->code;
      const std::string lastAttrs = lastItem->Attrs() ? lastItem->Attrs() : "";
      Para* content = ParaUnwrapAllRecorded(doc, lastItem, false);
      Rewrap(doc, content ? content : after, tail, lastCode, lastAttrs);
    } else {
      Rewrap(doc, after, tail, itemCode, itemAttrs);
    }
  }
  return true;
}

}  // namespace edit_para
