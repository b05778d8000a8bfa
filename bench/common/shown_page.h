// A generated page shown in an offscreen pane of a fixed size (laid out at
// once unless the benchmark times that itself), as the view and editing
// benchmarks use it; and a caret in a plain paragraph near the middle of
// the page.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

// What an editing benchmark needs before its first page: the toolkit
// offscreen, message boxes answered (and shown on stderr), the built-in
// style sheet, and the undo services of the document layer.
inline void ShownEditingSetUp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "bench");
  xvt_dm_set_script([](const XvtModalBox& box) {
    std::fprintf(stderr, "box: %s: %s\n", box.title, box.text);
    return 1;
  });
  StyleInit(nullptr);
  DocServices s = DocServicesGet();
  UndoServicesFill(&s);
  DocServicesInstall(s);
}

// Sets a paragraph's text outright, as an edit would leave it, for
// benchmarks that time the re-layout alone. The text is copied by its
// length: an item's length bytes can be zero, so it is no C string.
inline void BenchSetParaText(Para* p, const std::string& text) {
  myfree(p->text);
  p->text = mystrndup(text.data(), text.size());
  p->length = static_cast<uint16_t>(text.size());
  p->capacity = p->length;
}

constexpr int kShownWidth = 800;
constexpr int kShownBand = 1000;

struct Shown {
  DocInfo* doc = nullptr;
  View* view = nullptr;
  TopWindowState* top = nullptr;
  XvtWindow pane = NULL_WIN;

  explicit Shown(const std::string& html, bool layOut = true) {
    HtmlDoc* h = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    doc = PageFromHtmlDoc(nullptr, h, true);
    html_free_doc(h);
    doc->next = nullptr;
    doc->flags |= kDocHasContent;
    view = ViewNew(doc);
    top = new TopWindowState();
    view->topState = top;
    pane = xvtk_pmap_create(NULL_WIN, 1, kShownWidth, kShownBand, 0);
    view->win = view->scrolledPane = view->screenWindow = view->drawWindow = pane;
    view->paneWidth = kShownWidth;
    view->paneHeight = kShownBand;
    view->windowWidth = kShownWidth;
    view->windowHeight = kShownBand;
    if (layOut) ViewRelayout(view);
  }
  ~Shown() {
    ViewFreeLayout(view);
    ViewFree(view);
    if (top->offscreen) xvt_vobj_destroy(top->offscreen);
    if (top->tilePixmap) xvt_vobj_destroy(top->tilePixmap);
    delete top;
    xvt_vobj_destroy(pane);
    PageFree(doc);
  }
  // A caret in the middle of a plain paragraph near the middle of the page,
  // shown in the window.
  void CaretInTheMiddle() {
    vpara* best = nullptr;
    for (vpara* vp = VparaFirstLeaf(view->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      if (!vp->para || vp->para->code != TAG_P || !vp->para->text || vp->para->length < 200 || VparaCell(vp)) continue;
      best = vp;
      if (vp->y >= view->documentHeight / 2) break;
    }
    if (!best) return;
    const char* t = best->para->text;
    int32_t at = best->para->length / 2;
    while (at > 0 && t[at - 1] != ' ') --at;  // a word's start, outside any item
    view->scrollY = std::max<int32_t>(0, best->y - kShownBand / 3);
    ViewSelectRange(view, best->para->id, at + 1, best->para->id, at + 1);
    ViewSetFocus(view);
    ViewRedrawAll(view);
  }
};

