// The back/forward chain of a page window's views and named anchors: a new
// view goes after the current one (dropping the forward history once the
// pages that would lose their last view have been asked about), a view is
// shown in place of another, and a view scrolls to a named anchor or to the
// first link to a URL.
#pragma once
#include <cstdint>

struct View;

// What the window layer provides: making a view the window's current one,
// running a callback on a later idle pass, whether a task step is running,
// refreshing the window's items and destroying a chain of views. Unset,
// the view layer does the least it can (no window to update).
struct ViewHistoryHooks {
  void (*activate)(View* view, View* previous) = nullptr;
  bool (*inTaskStep)() = nullptr;
  void (*later)(void (*callback)(void* data), void* data) = nullptr;
  void (*cancelLater)(void (*callback)(void* data), void* data) = nullptr;
  void (*updateWindowItems)(View* view) = nullptr;
  // Destroys `first` and every view after it; the views' windows stay.
  void (*destroyChain)(View* first) = nullptr;
  // "Save changes?" for a page losing its last view: false on Cancel.
  bool (*closeAsk)(View* view) = nullptr;
};
void ViewHistoryHooksInstall(const ViewHistoryHooks& hooks);

// How far above the anchor's line the window's top stays, in pixels.
constexpr int32_t kAnchorTopMargin = 52;

void AdjustBackFore(View* added, View* current);
int ViewChainCanDrop(View* first);
void ViewReplace(View* added, View* old);
void ViewGoToAnchor(View* view, const char* name);
void ViewGoToPendingAnchor(View* view);
// Scrolls to the first link whose resolved target equals `url`.
void ViewScrollToLink(View* view, const char* url);
