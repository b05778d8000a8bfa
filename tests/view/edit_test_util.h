// Shared checks of the editing tests and the edit-script fuzzer: the page
// written out, the tree and view checkers, and the comparison of the
// incremental layout with a full layout of the same tree.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "document/para_check.h"
#include "layout_boxes.h"
#include "document/selection.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "html/lhtml.h"
#include "view/selection_view.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace edit_check {

// The undo services of the page records, as the program installs them.
inline void InstallUndoServices() {
  DocServices s = DocServicesGet();
  UndoServicesFill(&s);
  DocServicesInstall(s);
}

inline std::string Written(DocInfo* doc) {
  std::string out;
  PageWriteHtml(
      doc, 0, 0, 0,
      [](void* d, int c) {
        static_cast<std::string*>(d)->push_back(static_cast<char>(c));
        return 0;
      },
      &out);
  return out;
}

inline std::vector<const InlineObject*> ObjectsInTextOrder(const vpara* vp) {
  return layout_boxes::ObjectsByOffset(vp);
}

inline void Geometry(const vpara* vp, std::string* out) {
  for (; vp; vp = vp->next) {
    *out += std::to_string(vp->para ? vp->para->id : -1) + "@" + std::to_string(vp->y) + "+" +
            std::to_string(vp->height) + "[";
    for (int k = 0; k < vp->lineCount; k++) {
      const size_t l = static_cast<size_t>(k);
      *out += std::to_string(vp->lineStart[l] - vp->para->text) + ":" + std::to_string(vp->lineY[l]) + "/" +
              std::to_string(vp->lineAscent[l]) + "/" + std::to_string(vp->lineDescent[l]) + "/" +
              std::to_string(vp->lineWidth[l]) + " ";
    }
    *out += "]";
    for (const InlineObject* o : ObjectsInTextOrder(vp)) *out += "o" + std::to_string(o->offset) + " ";
    const VparaRare& r = vp->rare();
    for (int i = 0; i < r.embedCount; i++) *out += "e@" + std::to_string(r.embeds[i].y) + " ";
    // A table's own border colours, which drawing reads.
    if (vp->Table())
      *out += "b" + std::to_string(r.borderColour) + "/" + std::to_string(r.borderLight) + "/" +
              std::to_string(r.borderDark) + " ";
    if (vp->Table())
      for (int32_t row = 0; row < vp->Table()->rows && row < static_cast<int32_t>(vp->Table()->rowY.size()); row++)
        *out += "r@" + std::to_string(vp->Table()->rowY[static_cast<size_t>(row)]) + " ";
    if (vp->firstChild) {
      *out += "{";
      Geometry(vp->firstChild, out);
      *out += "}";
    }
  }
}

// Drawing places an object (x and y, -1000 each until then): the tops of
// the objects placed in both trees of the same shape.
inline void PlacedObjects(const vpara* a, const vpara* b, std::string* outA, std::string* outB) {
  for (; a && b; a = a->next, b = b->next) {
    const std::vector<const InlineObject*> oa = ObjectsInTextOrder(a), ob = ObjectsInTextOrder(b);
    for (size_t i = 0; i < oa.size() && i < ob.size(); i++)
      if (oa[i]->x > -1000 && ob[i]->x > -1000) {
        *outA += " object " + std::to_string(oa[i]->offset) + "@" + std::to_string(oa[i]->y);
        *outB += " object " + std::to_string(ob[i]->offset) + "@" + std::to_string(ob[i]->y);
      }
    PlacedObjects(a->firstChild, b->firstChild, outA, outB);
  }
}

inline bool HoldsObjects(const vpara* vp) {
  for (; vp; vp = vp->next)
    if (vp->objectCount > 0 || HoldsObjects(vp->firstChild)) return true;
  return false;
}

// The view's geometry against a fresh view of the same document laid out whole.
inline std::string LayoutMismatch(View* v) {
  DocInfo* doc = v->doc;
  View* fresh = ViewNew(doc);
  fresh->topState = new TopWindowState();
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, v->windowWidth, 50, 0);
  page_render::UsePane(fresh, pane, v->windowWidth, v->windowHeight);
  ViewRelayout(fresh);
  // Drawn where the view is, so that the objects it drew are placed (the
  // view's own stay where its edits moved them); without objects drawing
  // places nothing.
  ViewScrollTo(fresh, v->scrollX, v->scrollY);
  if (HoldsObjects(fresh->vparaRoot)) {
    // One off-screen pixmap of the window's size serves every comparison.
    static XvtWindow offscreen = NULL_WIN;
    static int offscreenWidth = 0, offscreenHeight = 0;
    if (!offscreen || offscreenWidth != v->windowWidth || offscreenHeight != v->windowHeight) {
      if (offscreen) xvt_vobj_destroy(offscreen);
      offscreen = xvtk_pmap_create(NULL_WIN, 1, v->windowWidth, v->windowHeight, 0);
      offscreenWidth = v->windowWidth;
      offscreenHeight = v->windowHeight;
    }
    // The scroll above may have drawn through a pixmap of its own.
    if (fresh->topState->offscreen) xvt_vobj_destroy(fresh->topState->offscreen);
    fresh->topState->offscreen = offscreen;
    ViewRedrawAll(fresh);
    fresh->topState->offscreen = NULL_WIN;
  }
  std::string a, b;
  Geometry(v->vparaRoot, &a);
  Geometry(fresh->vparaRoot, &b);
  if (a == b) PlacedObjects(v->vparaRoot, fresh->vparaRoot, &a, &b);
  if (a == b && v->documentHeight != fresh->documentHeight) a += " height " + std::to_string(v->documentHeight);
  ViewFreeLayout(fresh);
  if (fresh->topState->offscreen) xvt_vobj_destroy(fresh->topState->offscreen);
  delete fresh->topState;
  ViewFree(fresh);
  xvt_vobj_destroy(pane);
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i > 40 ? i - 40 : 0;
  return "incremental " + a.substr(from, 120) + "\nfull        " + b.substr(from, 120);
}

// "" when the tree, the view and the layout are all sound.
inline std::string AllChecks(View* v) {
  // Ids left waiting by an edit are numbered as the full layout below
  // would number them; the tree is checked after that.
  DocRenumberDeferred(v->doc);
  std::string r = ParaTreeCheck(v->doc->root);
  if (!r.empty()) return "tree: " + r;
  r = ViewCheck(v);
  if (!r.empty()) return "view: " + r;
  return LayoutMismatch(v);
}

inline std::string StartItem(int code) {
  char buf[16];
  html_make_tag(buf, code);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

inline std::string EndItem(int code) {
  char buf[16];
  html_make_end_tag(buf, code);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

// Random edits for the property test and the edit-script fuzzer; `rng(n)`
// gives a number in [0, n).
// A random item boundary of a random leaf with text.
template <class Rng>
bool RandomPlace(View* v, Rng& rng, vpara** out, int32_t* off) {
  std::vector<vpara*> leaves;
  for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l))
    if (l->para && l->para->text) leaves.push_back(l);
  if (leaves.empty()) return false;
  vpara* vp = leaves[static_cast<size_t>(rng(static_cast<int>(leaves.size())))];
  std::vector<int32_t> bounds{0};
  const char* t = vp->para->text;
  for (int32_t i = 0; i < vp->para->length;) {
    i += static_cast<unsigned char>(t[i]) == kTagByte ? std::max(1, html_item_len(t + i)) : 1;
    bounds.push_back(i);
  }
  *out = vp;
  *off = bounds[static_cast<size_t>(rng(static_cast<int>(bounds.size())))];
  return true;
}

inline std::string editLog;

inline void DumpTree(const Para* p, std::string* out) {
  for (; p; p = p->next) {
    *out += "(" + std::to_string(p->code) + (p->flags & kParaImplicit ? "i" : "") + ":";
    if (p->text) *out += std::to_string(p->length);
    DumpTree(p->child, out);
    *out += ")";
  }
}
inline std::string Dump(DocInfo* d) {
  std::string s;
  DumpTree(d->root, &s);
  return s;
}

template <class Rng>
void RandomEdit(View* v, Rng& rng) {
  vpara* a = nullptr;
  int32_t ao = 0;
  if (!RandomPlace(v, rng, &a, &ao)) return;
  const int32_t aid = a->para->id;
  const int op = rng(7);
  editLog += "op " + std::to_string(op) + " at " + std::to_string(aid) + ":" + std::to_string(ao) + " [";
  for (int32_t i = 0; i < a->para->length; i++) {
    const unsigned char c = static_cast<unsigned char>(a->para->text[i]);
    if (c == kTagByte) {
      editLog += "<>";
      i += html_item_len(a->para->text + i) - 1;
    } else if (c < 32) {
      editLog += "\\" + std::to_string(c);
    } else {
      editLog += static_cast<char>(c);
    }
  }
  editLog += "]\n";
  static const char* words[] = {"x", "ab", "word ", " two", "q r s"};
  switch (op) {
    case 0:
    case 1: {  // typing
      ViewSelectRange(v, aid, ao, aid, ao);
      for (const char* w = words[rng(5)]; *w; ++w) ViewTypeChar(v, *w);
      break;
    }
    case 2: {  // a range inside one paragraph replaced by text
      vpara* b = a;
      int32_t bo = rng(a->para->length + 1);
      const char* t = a->para->text;
      int32_t s = 0;
      while (s < bo) s += static_cast<unsigned char>(t[s]) == kTagByte ? std::max(1, html_item_len(t + s)) : 1;
      bo = std::min<int32_t>(s, a->para->length);
      ViewSelectRange(v, aid, ao, b->para->id, bo);
      const char* w = words[rng(5)];
      ViewInsertText(v, w, static_cast<int>(std::strlen(w)) * rng(2), false, false);
      break;
    }
    case 3: {  // a range across paragraphs deleted
      vpara* b = nullptr;
      int32_t bo = 0;
      if (!RandomPlace(v, rng, &b, &bo)) return;
      editLog += "  to " + std::to_string(b->para->id) + ":" + std::to_string(bo) + "\n";
      ViewSelectRange(v, aid, ao, b->para->id, bo);
      if (!SelectionIsCaret(v->selection)) ViewInsertText(v, "", 0, false, false);
      break;
    }
    case 4: {  // a split
      const std::string split = EndItem(TAG_P) + StartItem(TAG_P);
      ViewSelectRange(v, aid, ao, aid, ao);
      ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
      break;
    }
    case 5: {  // pasted tagged text
      const std::string t = "p" + StartItem(TAG_B) + "bold" + EndItem(TAG_B) + " q";
      ViewSelectRange(v, aid, ao, aid, ao);
      ViewInsertText(v, t.data(), static_cast<int>(t.size()), false, false);
      break;
    }
    default: {  // a join: from inside one paragraph to the start of a later one
      vpara* b = VparaNextLeaf(a);
      if (!b || !b->para || !b->para->text) return;
      ViewSelectRange(v, aid, ao, b->para->id, 0);
      if (!SelectionIsCaret(v->selection)) ViewInsertText(v, "", 0, false, false);
      break;
    }
  }
}

}  // namespace edit_check
