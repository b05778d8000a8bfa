// Shared checks of the editing tests and the edit-script fuzzer: the page
// written out, the tree and view checkers, and the comparison of the
// incremental layout with a full layout of the same tree.
#pragma once
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "document/page.h"
#include "document/para_check.h"
#include "html/para.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace edit_check {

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
    if (vp->firstChild) {
      *out += "{";
      Geometry(vp->firstChild, out);
      *out += "}";
    }
  }
}

// The view's geometry against a fresh view of the same document laid out whole.
inline std::string LayoutMismatch(View* v) {
  DocInfo* doc = v->doc;
  View* fresh = ViewNew(doc);
  fresh->topState = new TopWindowState();
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, v->windowWidth, 50, 0);
  page_render::UsePane(fresh, pane, v->windowWidth, v->windowHeight);
  ViewRelayout(fresh);
  std::string a, b;
  Geometry(v->vparaRoot, &a);
  Geometry(fresh->vparaRoot, &b);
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
  std::string r = ParaTreeCheck(v->doc->root);
  if (!r.empty()) return "tree: " + r;
  r = ViewCheck(v);
  if (!r.empty()) return "view: " + r;
  return LayoutMismatch(v);
}

}  // namespace edit_check
