// Creating and freeing view records.
#include "view/view.h"

#include "view/caret.h"

#include <new>

#include "base/mem.h"
#include "base/namevalue.h"
#include "document/page.h"
#include "platform/toolkit/xvt_win.h"
#include "view/layout.h"
#include "view/inline_object.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/style.h"

// Makes view records, ties them into their document's list and takes them apart again. ViewNew
// puts a view at the head of doc->views, and ViewFree unlinks it before releasing its layout,
// hooks' windows and tables. ViewFreeTables serves as one step of that teardown but also works
// alone, so it resets what it frees.
bool ViewShowFramesPref = false;

View* ViewNew(DocInfo* doc) {
  View* view = new (std::nothrow) View();
  if (!view) return nullptr;
  view->doc = doc;
  if (doc) {
    view->nextView = doc->views;
    doc->views = view;
  }
  // The document's own sheet wins, then DefaultStyleSheet; the built-in one is fetched only when
  // both are null.
  view->styleSheet = (doc && doc->styleSheet) ? doc->styleSheet : DefaultStyleSheet;
  if (!view->styleSheet) view->styleSheet = BuiltinStyleSheet();
  view->selection.anchor.flags |= kSelCaret;
  long dx = xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_HORZ);
  long dy = xvt_vobj_get_attr(NULL_WIN, ATTR_PPI_VERT);
  // A zero or negative answer leaves the record's default of 96.
  if (dx > 0) view->dpiX = static_cast<int32_t>(dx);
  if (dy > 0) view->dpiY = static_cast<int32_t>(dy);
  view->frameFlags = kViewFrameInit;
  // A frameset page with its text present shows frames even when the preference is off.
  bool framesetPage = doc && (doc->flags2 & kDoc2Frameset) && doc->framesetText;
  if (ViewShowFramesPref || framesetPage) view->frameFlags |= kViewShowFrames;
  return view;
}

void ViewFreeTables(View* view) {
  if (!view) return;
  ViewClearLinksAndAnchors(view);
  myfree(view->savedLineStarts);
  view->savedLineStarts = nullptr;
  view->savedLineStartCount = 0;
  myfree(view->clickedUrl);
  view->clickedUrl = nullptr;
  nvlist_free(view->pendingSubmit);
  view->pendingSubmit = nullptr;
  myfree(view->areaUrl);
  myfree(view->areaTarget);
  // Nulled because the record may live on, and a second call would otherwise free the same strings
  // twice.
  view->areaUrl = view->areaTarget = nullptr;
  view->mapItem = nullptr;
  view->mapDocument = nullptr;
  myfree(view->pendingFragment);
  view->pendingFragment = nullptr;
  ViewStacksFree(view);
}

void ViewFree(View* view) {
  if (!view) return;
  // A freed view never keeps the caret focus.
  if (caretView == view) caretView = nullptr;
  if (view->doc) {
    // Walking the links rather than the views lets the head and later entries be unlinked alike.
    for (View** p = &view->doc->views; *p; p = &(*p)->nextView) {
      if (*p == view) {
        *p = view->nextView;
        break;
      }
    }
  }
  ViewFreeLayout(view);
  // Applet windows the layout kept go with the view.
  if (InlineObjectHooksGet().appletViewGone) InlineObjectHooksGet().appletViewGone(view);
  ViewLineStateForgetView(view);
  ViewFreeTables(view);
  // The frame fields the frame tree fills.
  myfree(view->frameBorders);
  myfree(view->frameName);
  view->kind = 0;
  delete view;
}

View* ViewFromData(void* data) {
  if (!data) return nullptr;
  View* view = static_cast<View*>(data);
  // Reads kind through the cast, so data must point to readable memory at least that large.
  return view->kind == kViewKind ? view : nullptr;
}
