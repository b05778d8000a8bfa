// Lays a page out in an off-screen view of a given width and draws all of
// it into a pixmap as tall as the laid-out page. Shared by the page_snapshot
// tool and the golden-image tests, so both show a page the same way; its
// steps (parsing a page, pointing a view at a pane, freeing it) serve the
// view tests and fuzz targets too. Needs the toolkit open and the style
// sheets initialised.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"

namespace page_render {

constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 10000;
constexpr int kMaxHeight = 32000;
// Pixmaps hold at most 64 M pixels; taller pages are cut to fit.
constexpr int64_t kMaxArea = int64_t{1} << 26;
// Height of the pane while the page is laid out (layout does not depend on it
// beyond scrolling back to the top).
constexpr int kLayoutPaneHeight = 600;

// The drawn page: `pixmap` (owned by the caller, NULL_WIN on failure) is
// `width` x `height`; `layoutHeight` is what the layout asked for, `cut`
// whether the picture is shorter than that.
struct Picture {
  XvtWindow pixmap = NULL_WIN;
  int width = 0;
  int height = 0;
  int32_t layoutHeight = 0;
  bool cut = false;
};

// For fuzz targets: the toolkit off screen, every box answered at once, the
// style sheets made; once per process.
inline void OpenForFuzzing(bool testFont) {
  static bool started = (xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "fuzz"),
                         xvt_dm_set_script([](const XvtModalBox&) { return 1; }), StyleInit(nullptr), true);
  (void)started;
  xvtk_font_set_test_override(testFont);
}

// A page record of the bytes (not in the page list), or null.
inline DocInfo* ParsePage(const char* bytes, size_t size) {
  HtmlDoc* h = html_parse_bytes(bytes, size, nullptr, nullptr);
  if (!h) return nullptr;
  DocInfo* doc = PageFromHtmlDoc(nullptr, h, true);
  html_free_doc(h);
  if (doc) doc->next = nullptr;
  return doc;
}

// Every paragraph of the tree that has a text (of at least one byte when
// `nonEmpty`).
inline std::vector<Para*> TextParas(Para* root, bool nonEmpty) {
  std::vector<Para*> stack, out;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    Para* p = stack.back();
    stack.pop_back();
    if (p->next) stack.push_back(p->next);
    if (p->child) stack.push_back(p->child);
    if (p->text && (!nonEmpty || p->length)) out.push_back(p);
  }
  return out;
}

// Points the view at `pane`, `height` pixels high.
inline void UsePane(View* v, XvtWindow pane, int width, int height) {
  v->win = v->scrolledPane = v->screenWindow = v->drawWindow = pane;
  v->paneWidth = static_cast<int16_t>(width);
  v->paneHeight = static_cast<int16_t>(std::min(height, 32767));
  v->windowWidth = width;
  v->windowHeight = height;
}

inline void FreeView(View* v, TopWindowState* top) {
  DocInfo* doc = v->doc;
  ViewFreeLayout(v);
  ViewFree(v);
  if (top) {
    if (top->offscreen) xvt_vobj_destroy(top->offscreen);
    if (top->tilePixmap) xvt_vobj_destroy(top->tilePixmap);
    delete top;
  }
  if (doc) PageFree(doc);
}

// False (with *error set) when the page cannot be parsed or a pixmap cannot
// be made. The width must lie in kMinWidth..kMaxWidth. Relative links and
// image sources resolve against `url` when given.
inline bool Render(const std::string& html, int width, Picture* out, std::string* error,
                   const char* url = nullptr) {
  *out = Picture{};
  if (width < kMinWidth || width > kMaxWidth) {
    *error = "width must be " + std::to_string(kMinWidth) + " to " + std::to_string(kMaxWidth);
    return false;
  }
  DocInfo* doc = ParsePage(html.data(), html.size());
  if (!doc) {
    *error = "the page could not be parsed";
    return false;
  }
  doc->flags |= kDocHasContent;
  if (url) {
    myfree(doc->url);
    doc->url = mystrdup(url);
    PageApplyBodyAttrs(doc);
  }
  View* v = ViewNew(doc);
  if (!v) {
    PageFree(doc);
    *error = "out of memory";
    return false;
  }
  auto* top = new TopWindowState();
  v->topState = top;
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, width, kLayoutPaneHeight, 0);
  if (!pane) {
    FreeView(v, top);
    *error = "no pixmap for the layout";
    return false;
  }
  UsePane(v, pane, width, kLayoutPaneHeight);
  ViewRelayout(v);

  // Draw into a pixmap as tall as the page; the layout stays as it is, since
  // the width does not change.
  const int64_t fit = std::min<int64_t>(kMaxHeight, kMaxArea / width);
  const int height = static_cast<int>(std::clamp<int64_t>(v->layoutHeight, 1, fit));
  xvt_vobj_destroy(pane);
  if (top->offscreen) {
    xvt_vobj_destroy(top->offscreen);
    top->offscreen = NULL_WIN;
  }
  pane = xvtk_pmap_create(NULL_WIN, 1, width, height, 0);
  if (!pane) {
    UsePane(v, NULL_WIN, width, 0);
    FreeView(v, top);
    *error = "no pixmap of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  UsePane(v, pane, width, height);
  XvtRect all;
  all.bottom = static_cast<short>(height);
  all.right = static_cast<short>(width);
  ViewDrawRect(v, &all, true);

  out->pixmap = pane;
  out->width = width;
  out->height = height;
  out->layoutHeight = v->layoutHeight;
  out->cut = v->layoutHeight > height;
  FreeView(v, top);
  return true;
}

}  // namespace page_render
