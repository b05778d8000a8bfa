// The frame views the frames layer's tests hand to it: plain views of the
// frame's page, listed in `made` (a destroyed one leaves a null there), and
// moved from page to page as a frame's page changes.
#pragma once
#include <vector>

#include "document/page.h"
#include "view/view.h"

namespace frame_test_views {

inline std::vector<View*> made;

inline View* MakeFrameView(View* parent, DocInfo* page, int, int, int w, int h, bool, bool) {
  View* v = ViewNew(page);
  v->frameParent = parent;
  v->windowWidth = w;
  v->windowHeight = h;
  made.push_back(v);
  return v;
}

inline void DestroyFrameView(View* v, bool) {
  for (auto& m : made)
    if (m == v) m = nullptr;
  ViewFree(v);
}

// The frame view moves from its page's views to the new page's.
inline void SetDocument(View* f, DocInfo* page) {
  if (DocInfo* old = f->doc)
    for (View** p = &old->views; *p; p = &(*p)->nextView)
      if (*p == f) {
        *p = f->nextView;
        break;
      }
  f->doc = page;
  f->nextView = page->views;
  page->views = f;
}

}  // namespace frame_test_views
