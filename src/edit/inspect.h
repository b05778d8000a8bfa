// Questions asked of a page view's selection: which link, anchor, image or
// applet stands at or around it and where its run of tagged text lies, how
// a selection covers a link, and where a position stands in its paragraph.
#pragma once
#include <cstdint>

struct View;
struct vpara;
struct ViewPosition;

// An element's run in one vpara's text: from its start item to just behind
// it (behind the matching end item for A, APPLET and OBJECT).
struct SelRun {
  vpara* vp = nullptr;
  int32_t start = 0;
  int32_t end = 0;
};

// The first element of `code` at or in the selection; for A also a link
// that encloses it (and a caret inside one). Other codes need a range.
// The vpara that holds it, or null.
vpara* SelFindElement(View* view, int code, SelRun* run);

// The first image, named anchor (A with NAME, or ID), link (A with HREF)
// and applet at or in the selection; empty runs have no vpara.
struct SelElements {
  SelRun image, anchor, link, applet;
};
void SelGetElements(View* view, SelElements* out);

// 0 no link at the selection, 1 the selection overlaps a link or spans
// more than it, 2 the selection is exactly one link.
int SelLinkCoverage(View* view);
// 0 no link, 2 the link's run is already the selection, 1 it was made so.
int SelSelectLink(View* view);
// Makes the run the selection.
void SelSelectRun(View* view, const SelRun& run);

// Only blanks and invisible items before (after) the position in its
// paragraph.
bool PosAtParaStart(const ViewPosition& pos);
bool PosAtParaEnd(const ViewPosition& pos);
// The view shows anything at all.
bool ViewHasContent(View* view);
