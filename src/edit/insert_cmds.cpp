// Insert commands: a tab, an image with its measured size, and a whole
// piece of tagged text (an imported file), each one undo step.
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/selection.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "images/cache.h"
#include "images/image.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

// The paragraph a tab goes into: the caret's, or the selection end's.
const Para* InsertionPara(View* view) {
  if (SelectionIsCaret(view->selection)) return view->caretPos.vp ? view->caretPos.vp->para : nullptr;
  ViewPosition a, b;
  SelectionOrdered(view->selection, &a, &b);
  return b.vp ? b.vp->para : nullptr;
}

}  // namespace

void ViewInsertTab(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  const Para* p = InsertionPara(view);
  // With no paragraph to look at (a null p), the tab falls through to the typed space below.
  if (p && html_in_pre(p)) {
    // Typing is broken off before and after the insertion, so the tab joins neither the characters
    // typed before it nor those typed after it in one undo step.
    UndoBreakTyping(view->doc);
    ViewInsertText(view, "\t", 1, false, true);
    UndoBreakTyping(view->doc);
    return;
  }
  // Outside preformatted text a tab is a space.
  ViewTypeChar(view, ' ');
}

// Both pointers must be valid, since they are zeroed before anything is checked. A false result
// does not promise zeros: a natural size of 40 by 0 returns false with *width already 40.
bool ImageMeasure(View* view, const char* src, int* width, int* height) {
  *width = *height = 0;
  if (!src || !*src) return false;
  // Without a page, or when resolving yields null, src is looked up as it stands. The resolved
  // string belongs to this function and is freed once the lookup is done.
  char* full = view && view->doc ? PageResolveUrl(src, view->doc) : nullptr;
  ImageEntry* e = ImageGetSync(nullptr, full ? full : src, nullptr, view);
  myfree(full);
  if (!e || !e->image || (e->flags & kEntryBroken)) return false;
  short w = 0, h = 0;
  ImageGetNaturalSize(e->image, &w, &h);
  *width = w;
  *height = h;
  return w > 0 && h > 0;
}

bool ViewInsertImage(View* view, const char* src, const char* alt) {
  int w = 0, h = 0;
  // A failed measurement can leave one side set, so both are cleared; the image then goes in
  // without a size.
  if (!ImageMeasure(view, src, &w, &h)) w = h = 0;
  return ViewInsertImageSized(view, src, alt, w, h);
}

bool ViewInsertImageSized(View* view, const char* src, const char* alt, int w, int h, const char* align) {
  if (!view || !view->doc || !src || !*src || ViewEditRefused(view)) return false;
  const char* escaped = url_escape_8bit(src);
  if (!escaped) return false;
  // The attribute list grows call by call: each AttrsWith takes the list so far and returns it
  // with one more attribute, starting from none.
  std::string attrs = AttrsWith(TAG_IMG, nullptr, "SRC", escaped);
  // Both sides must be known: 40 by 30 writes WIDTH and HEIGHT, 40 by 0 writes neither.
  if (w > 0 && h > 0) {
    attrs = AttrsWith(TAG_IMG, attrs.c_str(), "WIDTH", std::to_string(w).c_str());
    attrs = AttrsWith(TAG_IMG, attrs.c_str(), "HEIGHT", std::to_string(h).c_str());
  }
  if (align && *align) attrs = AttrsWith(TAG_IMG, attrs.c_str(), "ALIGN", align);
  if (alt && *alt) attrs = AttrsWith(TAG_IMG, attrs.c_str(), "ALT", alt);
  const std::string item = StartItem(TAG_IMG, attrs.c_str());
  UndoBreakTyping(view->doc);
  ViewInsertText(view, item.data(), static_cast<int>(item.size()), false, false);
  UndoBreakTyping(view->doc);
  return true;
}

void ViewInsertBlocksAfter(View* view, const std::string& blocks) {
  if (!view || !view->doc || blocks.empty() || ViewEditRefused(view)) return;
  DocInfo* doc = view->doc;
  ViewPosition a, b;
  if (SelectionIsCaret(view->selection)) b = view->caretPos;
  else SelectionOrdered(view->selection, &a, &b);
  if (!b.vp || !b.vp->para || !b.vp->para->text) {
    xvt_scr_beep();
    return;
  }
  // The blocks follow the paragraph: they go in at its end, closing it.
  const Para* p = b.vp->para;
  // Both ends are the same point, so the insertion below replaces nothing, even when a range was
  // selected before.
  ViewSelectRange(view, p->id, p->length, p->id, p->length);
  const std::string run = EndItem(p->code) + blocks;
  UndoBreakTyping(doc);
  // The newest record is remembered so that everything added after it can be grouped into one undo
  // step. Formatting runs before the grouping, so records it may add are included; if the top is
  // unchanged there is nothing to group.
  UndoRecord* top = doc->undoList;
  ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  DocFormatPendingViews(doc);
  if (doc->undoList != top) UndoGroupSince(doc, false, top);
  UndoBreakTyping(doc);
}

std::string HtmlBodyTagged(const std::string& bytes) {
  std::string out;
  HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
  if (!h) return out;
  const Para* last = h->body;
  // Finds the last paragraph in document order: along the siblings to the last, down to its child,
  // and again until there is neither. For a body holding a P and then a list of two items, it ends
  // at the second item, or deeper if that has children. A null body leaves the result empty.
  while (last && (last->next || last->child)) {
    while (last->next) last = last->next;
    if (last->child) last = last->child;
  }
  if (last) {
    // From the root: the first blocks' start tags are part of the copy.
    ParaRange r{nullptr, 0, last, last->length, false};
    const char* t = ParaSelectionCopyTagged(h->body, r, true);
    if (t) out.assign(t, static_cast<size_t>(html_text_len(t)));
  }
  // The range's end points into this document, so it is freed only after the text has been copied
  // into out.
  html_free_doc(h);
  return out;
}
