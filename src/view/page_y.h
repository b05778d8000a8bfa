// Document y coordinates of a laid-out page kept against the offset of a
// band: a run of vparas next to each other in document order, with the
// objects, embeds and table rows they hold. Moving everything below an edit
// moves the rest of the edited vpara's band one by one and adds to the
// offsets of the later bands, so that the cost of a line added by typing
// does not grow with the page.
#pragma once
#include <cstdint>

struct View;
struct vpara;

// Offsets of every band in use; band 0 is "no band" and stays 0.
extern int32_t* pageBandOffsets;

// Reads and writes as a plain document y; `band` names the offset added.
struct PageY {
  int32_t rel = 0;
  int32_t band = 0;
  PageY() = default;
  PageY(int32_t y) : rel(y) {}  // NOLINT: a y without a band
  operator int32_t() const { return rel + pageBandOffsets[band]; }  // NOLINT
  PageY& operator=(int32_t y) {
    rel = y - pageBandOffsets[band];
    return *this;
  }
  PageY& operator+=(int32_t d) {
    rel += d;
    return *this;
  }
  PageY& operator-=(int32_t d) {
    rel -= d;
    return *this;
  }
  // Moves the coordinate to band b, keeping its value.
  void Rebase(int32_t b) {
    const int32_t y = *this;
    band = b;
    *this = y;
  }
};

// Vparas a band holds after a full layout; tests may make it small.
extern int pageBandSize;

// Numbers the bands of a view's whole layout afresh (after a full layout),
// releasing the ones it held.
void ViewBandsNumber(View* view);
// Releases the view's bands; its coordinates keep their values without one.
void ViewBandsRelease(View* view);
// Moves everything after vp in document order (the objects of vp's
// ancestors below vp's old bottom too) by delta.
void ViewBandsShiftAfter(View* view, vpara* vp, int32_t delta);
// After vp's height changed by delta: its ancestors grow by it, everything
// after it moves (through the bands), with the named anchors below it and
// the document's height.
void ViewShiftFollowing(View* view, vpara* vp, int32_t delta);
// Puts vp's y and what it holds into band b, keeping their values.
void VparaSetBand(vpara* vp, int32_t band);
// The band a vpara made as the first child of parent (no previous sibling)
// or after sibling `previous` takes: the one of the vpara before it in
// document order.
int32_t VparaBandBefore(const vpara* parent, const vpara* previous);
// "" when bands rise in document order inside the view's range and what a
// vpara holds is in its band; else what is wrong.
const char* ViewBandsCheck(View* view);
