/*
 * Finds the views affected by a style sheet and marks them for a new layout, or moves them to
 * another sheet. The style layer calls in through the hooks set at the end, and each entry walks
 * the page list and every page's chain of views.
 */
#include "shell/style_views.h"

#include "document/page.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "transfer/style_fetch.h"
#include "view/style.h"
#include "view/view.h"

namespace {

// Every view of every page, in each window's history too: a view of a page
// is on its page's chain of views.
template <class F>
void ForEachView(F f) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView) f(v);
}

void Relayout(View* v) {
  // No layout runs here: the mark waits on the view, and only a window's current view has its pane
  // invalidated.
  v->needsFormat = true;
  if (PageWindow* pw = PageWindowOfView(v); pw && pw->view == v && xvt_vobj_is_valid(pw->pane))
    xvt_dwin_invalidate_rect(pw->pane, nullptr);
}

}  // namespace

void StyleViewsRefresh(StyleSheet* sheet) {
  ForEachView([&](View* v) {
    if (v->styleSheet == sheet) Relayout(v);
  });
}

void StyleViewsApply(StyleSheet*) {
  ForEachView([&](View* v) {
    if (v->styleSheet && (v->styleSheet->flags & kSheetRelayout)) Relayout(v);
  });
}

void StyleViewsSwitch(StyleSheet* going, StyleSheet* replacement) {
  ForEachView([&](View* v) {
    if (v->styleSheet != going) return;
    // With no replacement, views fall back to the built-in sheet, while the pages below are left
    // with null.
    v->styleSheet = replacement ? replacement : BuiltinStyleSheet();
    Relayout(v);
  });
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d->styleSheet == going) d->styleSheet = replacement;
}

void StyleViewsInstall() {
  StyleSetHooks(StyleMapFetchStart, StyleViewsSwitch);
  StyleSetViewHooks(StyleViewsRefresh, StyleViewsApply);
}
