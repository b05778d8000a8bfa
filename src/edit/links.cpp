// Links and named anchors at the selection, as A elements.
#include <cctype>
#include <string>

#include "base/encoding.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "document/undo.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

// Text typed or given as a link's content: escaped to plain characters,
// never read as markup.
std::string PlainContent(const char* text) {
  // The tag byte and line ends are dropped, not encoded, since a tag byte left in would start an
  // item. "a\r\nb" becomes "ab", and null gives "", so optional texts can be passed straight in.
  std::string out;
  for (const char* p = text; p && *p; ++p)
    if (static_cast<unsigned char>(*p) != kTagByte && *p != '\r' && *p != '\n') out += *p;
  return out;
}

// At a caret the start item, content and end item go in as one run. Over a range the item is
// applied to the text already there and `content` is not used.
void Place(View* view, const std::string& item, const std::string& content) {
  DocInfo* doc = view->doc;
  if (SelectionIsCaret(view->selection)) {
    const std::string run = item + content + EndItem(TAG_A);
    UndoBreakTyping(doc);
    ViewInsertText(view, run.data(), static_cast<int>(run.size()), false, false);
  } else {
    ViewApplyTypeStyle(view, item, false);
  }
}

}  // namespace

// Named anchors are A elements too, so the tag given here does not tell them from links.
void ViewUnlink(View* view) { ViewRemoveTypeStyle(view, TAG_A); }

bool ViewMakeLink(View* view, const char* url, const char* text, const char* title, const char* target) {
  if (!view || !view->doc || !url || ViewEditRefused(view)) return false;
  while (*url == ' ' || *url == '\t') ++url;
  DocInfo* doc = view->doc;
  // The head of the undo list is remembered; if it differs at the end, records were added and need
  // grouping.
  UndoRecord* top = doc->undoList;
  const SavedSel before = SaveSelection(view);
  if (!SelectionIsCaret(view->selection)) {
    // Old A elements are taken off first so that the new link does not nest with them. The saved
    // selection is then put back, so the link covers the range the user chose.
    ViewRemoveTypeStyle(view, TAG_A);
    RestoreSelection(view, before);
  }
  const char* escaped = url_escape_8bit(url);
  // Each AttrsWith call takes the attribute text so far and returns it with one more attribute.
  std::string attrs = AttrsWith(TAG_A, nullptr, "HREF", escaped ? escaped : url);
  if (title && *title) attrs = AttrsWith(TAG_A, attrs.c_str(), "TITLE", title);
  if (target && *target) attrs = AttrsWith(TAG_A, attrs.c_str(), "TARGET", target);
  std::string content = PlainContent(text);
  // The visible text falls back from `text` to `title` to the address, and a leading "mailto:" of
  // 7 characters is cut from the last. This matters only at a caret.
  if (content.empty()) content = PlainContent(title);
  if (content.empty()) {
    content = PlainContent(url);
    if (content.rfind("mailto:", 0) == 0) content = content.substr(7);
  }
  Place(view, StartItem(TAG_A, attrs.c_str()), content.substr(0, 256));
  // Stripping and linking become one undo step, which carries the selection as it was before both.
  if (doc->undoList != top)
    UndoGroupSinceSel(doc, false, top, before.startId, before.startOffset, before.endId, before.endOffset);
  UndoBreakTyping(doc);
  return true;
}

void ViewInsertAnchorNamed(View* view, const char* name) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  DocInfo* doc = view->doc;
  UndoRecord* top = doc->undoList;
  const SavedSel before = SaveSelection(view);
  if (!SelectionIsCaret(view->selection)) {
    // With a null or empty name this is all that happens to a range: its A elements go and no
    // anchor is put in.
    ViewRemoveTypeStyle(view, TAG_A);
    RestoreSelection(view, before);
  }
  if (name && *name) {
    const std::string attrs = AttrsWith(TAG_A, nullptr, "NAME", name);
    // An empty anchor keeps a body: an empty comment.
    const std::string comment = StartItem(TAG_COMMENT, "-- --");
    // Over a range the selected text is the anchor's body, so no comment is needed.
    Place(view, StartItem(TAG_A, attrs.c_str()), SelectionIsCaret(view->selection) ? comment : "");
  }
  if (doc->undoList != top)
    UndoGroupSinceSel(doc, false, top, before.startId, before.startOffset, before.endId, before.endOffset);
}

std::string AnchorNameFromSelection(View* view) {
  if (!view || SelectionIsCaret(view->selection)) return "";
  ViewPosition a = view->selection.anchor, b = view->selection.end;
  if (PositionBefore(b, a)) std::swap(a, b);
  if (!a.vp || !a.vp->para || !a.vp->para->text) return "";
  const std::string t(a.vp->para->text, a.vp->para->length);
  // A selection over several paragraphs gives only its part of the first one.
  const size_t end = a.vp == b.vp ? static_cast<size_t>(b.offset) : t.size();
  size_t i = static_cast<size_t>(a.offset);
  while (i < end && (IsItem(t, i) || std::isspace(static_cast<unsigned char>(t[i]))))
    i += static_cast<size_t>(UnitLen(t, i));
  std::string name;
  // Items inside the word are stepped over, so a partly bold word stays whole. "  Hello world"
  // gives "Hello", "(Note)" gives "", and the name stops at 20 characters.
  while (i < end && name.size() < 20) {
    if (IsItem(t, i)) {
      i += static_cast<size_t>(UnitLen(t, i));
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(t[i]))) break;
    name += t[i++];
  }
  return name;
}

namespace {

// Whether position p lies inside the view's range (not at a caret).
bool InsideSelection(View* view, const ViewPosition& p) {
  if (SelectionIsCaret(view->selection) || !p.vp || !p.vp->para) return false;
  ViewPosition a, b;
  SelectionOrdered(view->selection, &a, &b);
  if (!a.vp || !b.vp || !a.vp->para || !b.vp->para) return false;
  auto before = [](const ViewPosition& x, const ViewPosition& y) {
    // This relies on paragraph ids rising in document order; offsets decide only within one
    // paragraph.
    return x.vp->para->id < y.vp->para->id || (x.vp->para->id == y.vp->para->id && x.offset < y.offset);
  };
  // The start belongs to the range, the end does not: for 5 to 9, offset 5 is inside and 9
  // outside.
  return !before(p, a) && before(p, b);
}

}  // namespace

bool ViewCaretAtPoint(View* view, int32_t x, int32_t y) {
  if (!view || !view->doc || ViewEditRefused(view)) return false;
  ViewPosition p;
  p.x = x, p.y = y;
  ViewPositionFromPoint(view, &p, true, nullptr);
  if (!p.vp || !p.vp->para) return false;
  // A point inside the selected range leaves it as it is, so a dropped link wraps that text;
  // elsewhere the caret moves to the point.
  if (!InsideSelection(view, p)) ViewSelectRange(view, p.vp->para->id, p.offset, p.vp->para->id, p.offset);
  return true;
}

bool ViewDropLink(View* view, int32_t x, int32_t y, const char* url, const char* title) {
  if (!view || !view->doc || !url || !*url) return false;
  DocInfo* target = PageFind(url, "", nullptr);
  // A page still flagged untitled cannot be linked to: the user gets a note and nothing changes.
  if (target && (target->flags & kDocUntitled)) {
    char text[200];
    xvt_res_get_str(595, text, sizeof text);
    xvt_dm_post_note("%s", text);
    return false;
  }
  // This must come before ViewMakeLink, which works on whatever is selected.
  if (!ViewCaretAtPoint(view, x, y)) return false;
  // The link text is the given title, else the title of the page found for the address, else the
  // address itself.
  const char* text = title && *title ? title : target && target->title && *target->title ? target->title : url;
  char* relative = UrlMakeRelative(url, view->doc->url ? view->doc->url : "", view->doc->baseHref);
  const bool made = ViewMakeLink(view, relative ? relative : url, text, nullptr, nullptr);
  // The relative address belongs to this function and may go only after ViewMakeLink has used it.
  myfree(relative);
  return made;
}
