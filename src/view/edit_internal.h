// What the insertion tells the edit refresh about the change it made.
#pragma once
#include <cstdint>
#include <vector>

struct Para;
struct View;
struct vpara;

struct EditInfo {
  bool structural = false;    // paragraphs were made or removed
  int32_t startId = -1;       // the paragraph the change starts in
  int32_t startOffset = 0;
  int32_t oldEndOffset = 0;   // end of the replaced run before the change (same paragraph)
  int32_t newEndOffset = 0;   // end of the new run after it
  View* view = nullptr;       // the view the edit is made in
  bool rebuilt = false;       // that view's layout was built afresh
  Para* firstPara = nullptr;  // a structural insertion's first and last paragraphs
  Para* endPara = nullptr;
  bool redrawnWhole = false;  // that view's window is drawn whole by the refresh
};
extern EditInfo editInfo;

// layoutFlags bits: a kept range's anchor was its start (end).
constexpr uint32_t kLayoutKeptAtStart = 1u << 2;
constexpr uint32_t kLayoutKeptAtEnd = 1u << 3;

// While the view's layout is deferred: makes its vparas from the one of
// `first` to the one after `last` name the paragraphs an edit left there
// (bare, for the deferred layout to lay out); false, with the view as it
// was, where they are not plain sibling leaves.
bool ViewMirrorDeferredEdit(View* view, vpara* hint, Para* first, Para* last);

// `count` fresh vparas, or none when memory ran out.
std::vector<vpara*> VparasTake(int count);
// Links `made` behind vp as its next siblings, showing the paragraphs after
// vp's, each placed below the one before and laid out by `format` when
// given; the last of them.
vpara* VparasLinkAfter(View* view, vpara* vp, const std::vector<vpara*>& made, void (*format)(View*, vpara*));

// Whether the view is shown (no hook installed: every view is).
bool EditViewIsLive(View* view);
