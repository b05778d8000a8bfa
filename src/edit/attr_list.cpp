// Attribute lists of the element at the selection, and tag items made from
// them: the dialogs that edit an element read it, change the entries they
// show and write it back, so attributes they do not show survive.
#include "edit/attr_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/namevalue.h"
#include "edit/inspect.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// The item at the start of the selection (or at the caret); null when
// plain text or nothing stands there.
const char* ItemAtSelectionStart(View* view) {
  ViewPosition at;
  if (view->selection.anchor.vp || view->caretPos.vp) {
    if (SelectionIsCaret(view->selection)) {
      at = view->caretPos;
    } else {
      ViewPosition b;
      SelectionOrdered(view->selection, &at, &b);
    }
  } else {
    at.vp = VparaFirstLeaf(view->vparaRoot);
    at.offset = 0;
  }
  const Para* p = at.vp ? at.vp->para : nullptr;
  if (!p || !p->text || at.offset < 0 || at.offset >= p->length) return nullptr;
  const char* item = p->text + at.offset;
  return static_cast<unsigned char>(*item) == kTagByte ? item : nullptr;
}

}  // namespace

NameValueList* SelElementAttrsTyped(View* view, int code, const char* typeName) {
  if (!view) return nullptr;
  if (code == 0) {
    const char* item = ItemAtSelectionStart(view);
    return item ? html_item_attr_list(item) : nullptr;
  }
  SelRun run;
  if (SelFindElement(view, code, &run) && run.vp->para && run.vp->para->text) {
    const char* item = run.vp->para->text + run.start;
    char type[32] = {};
    if (!typeName || (html_item_attr(item, type, sizeof type, "TYPE") && mystricmp(type, typeName) == 0)) {
      SelSelectRun(view, run);
      return html_item_attr_list(item);
    }
  }
  return html_attr_list_new(code);
}

NameValueList* SelElementAttrs(View* view, int code) { return SelElementAttrsTyped(view, code, nullptr); }

void AttrListSet(NameValueList* list, const char* name, const char* value, bool present) {
  nvlist_set(list, name, value, 0, present ? 1 : 0, mystricmp);
}

void AttrListSetInt(NameValueList* list, const char* name, int number, bool present) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  AttrListSet(list, name, text, present);
}

void ViewInsertTagItem(View* view, const NameValueList* list, const char* content, int length, bool typing) {
  if (!view || !list) return;
  char* buf = html_attr_list_alloc(list, (content && length > 0 ? length : 0) + 8);
  const int n = html_attr_list_make_item(list, buf, content, length);
  ViewInsertText(view, buf, n, false, typing);
  myfree(buf);
}
