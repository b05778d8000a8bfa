// The y bands of laid-out pages: one table of offsets for every view, each
// view holding one run of it.
#include "view/page_y.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "view/embed.h"
#include "view/inline_object.h"
#include "view/table.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view/walk.h"

namespace {

std::vector<int32_t>& Table() {
  static std::vector<int32_t>* t = new std::vector<int32_t>(1, 0);  // lives to the end
  return *t;
}
// Released runs (first, count), reused first fit.
std::vector<std::pair<int32_t, int32_t>>& FreeRuns() {
  static auto* f = new std::vector<std::pair<int32_t, int32_t>>();
  return *f;
}

int32_t Allocate(int32_t count) {
  std::vector<int32_t>& t = Table();
  auto& runs = FreeRuns();
  int32_t first = -1;
  for (size_t i = 0; i < runs.size(); i++) {
    if (runs[i].second < count) continue;
    first = runs[i].first;
    runs[i].first += count;
    runs[i].second -= count;
    if (runs[i].second == 0) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (first < 0) {
    first = static_cast<int32_t>(t.size());
    t.resize(t.size() + static_cast<size_t>(count), 0);
    pageBandOffsets = t.data();
  }
  std::fill(t.begin() + first, t.begin() + first + count, 0);
  return first;
}

void Release(int32_t first, int32_t count) {
  if (count <= 0) return;
  FreeRuns().emplace_back(first, count);
}

// The next vpara in document order after vp's subtree.
vpara* AfterSubtree(vpara* vp) {
  while (vp && !vp->next) vp = vp->parent;
  return vp ? vp->next : nullptr;
}

vpara* NextInOrder(vpara* vp) { return vp->firstChild ? vp->firstChild : AfterSubtree(vp); }

// Moves what vp holds, and vp, by delta.
void MoveVpara(vpara* w, int32_t delta) {
  w->y += delta;
  for (int i = 0; i < w->objectCount; i++) w->objects[i].y += delta;
  const VparaRare& r = w->rare();
  for (int i = 0; i < r.embedCount; i++) r.embeds[i].y += delta;
  if (w->Table())
    for (PageY& t : w->Table()->rowY) t += delta;
}

}  // namespace

namespace {
int32_t noBands[1] = {0};
}  // namespace
int32_t* pageBandOffsets = noBands;
int pageBandSize = 256;

void VparaSetBand(vpara* vp, int32_t band) {
  vp->y.Rebase(band);
  for (int i = 0; i < vp->objectCount; i++) vp->objects[i].y.Rebase(band);
  const VparaRare& r = vp->rare();
  for (int i = 0; i < r.embedCount; i++) r.embeds[i].y.Rebase(band);
  if (vp->Table())
    for (PageY& t : vp->Table()->rowY) t.Rebase(band);
}

int32_t VparaBandBefore(const vpara* parent, const vpara* previous) {
  if (!previous) return parent ? parent->y.band : 0;
  for (;;) {
    const vpara* c = previous->firstChild;
    if (!c) return previous->y.band;
    while (c->next) c = c->next;
    previous = c;
  }
}

void ViewBandsNumber(View* view) {
  if (!view) return;
  const int32_t oldFirst = view->bandFirst, oldCount = view->bandCount;
  int64_t n = 0;
  for (vpara* w = view->vparaRoot; w; w = NextInOrder(w)) ++n;
  const int per = std::max(pageBandSize, 1);
  const int32_t count = static_cast<int32_t>((n + per - 1) / per);
  const int32_t first = count > 0 ? Allocate(count) : 0;
  int64_t i = 0;
  for (vpara* w = view->vparaRoot; w; w = NextInOrder(w), ++i) VparaSetBand(w, first + static_cast<int32_t>(i / per));
  view->bandFirst = first;
  view->bandCount = count;
  Release(oldFirst, oldCount);
}

void ViewBandsRelease(View* view) {
  if (!view || view->bandCount == 0) return;
  for (vpara* w = view->vparaRoot; w; w = NextInOrder(w)) VparaSetBand(w, 0);
  Release(view->bandFirst, view->bandCount);
  view->bandFirst = view->bandCount = 0;
}

void ViewBandsShiftAfter(View* view, vpara* vp, int32_t delta) {
  if (!view || !vp || delta == 0) return;
  // vp's subtree (a table's rows and cells) may run on into later bands:
  // what follows starts in the band of its last vpara, not in vp's.
  const int32_t band = VparaBandBefore(vp->parent, vp);
  const bool banded = view->bandCount > 0 && band >= view->bandFirst && band < view->bandFirst + view->bandCount;
  // What the ancestors hold below vp (form controls of later paragraphs)
  // lies in their own bands, never after vp's.
  const int64_t oldBottom = static_cast<int64_t>(vp->y) + vp->height - delta;
  for (vpara* a = vp->parent; a; a = a->parent)
    for (int i = 0; i < a->objectCount; i++)
      if (a->objects[i].y >= oldBottom) a->objects[i].y += delta;
  vpara* w = AfterSubtree(vp);
  // The rest of vp's band one by one (all of the page when it has no bands).
  while (w && (!banded || w->y.band == band)) {
    MoveVpara(w, delta);
    w = NextInOrder(w);
  }
  if (!w) return;
  int32_t* off = pageBandOffsets;
  for (int32_t b = band + 1, end = view->bandFirst + view->bandCount; b < end; b++) off[b] += delta;
}

const char* ViewBandsCheck(View* view) {
  if (!view) return "";
  const int32_t lo = view->bandFirst, hi = view->bandFirst + view->bandCount;
  int32_t last = lo;
  for (vpara* w = view->vparaRoot; w; w = NextInOrder(w)) {
    const int32_t b = w->y.band;
    if (view->bandCount == 0 ? b != 0 : (b < lo || b >= hi)) return "vpara outside the view's bands";
    if (b < last) return "bands fall in document order";
    last = b;
    for (int i = 0; i < w->objectCount; i++)
      if (w->objects[i].y.band != b) return "object outside its vpara's band";
    const VparaRare& r = w->rare();
    for (int i = 0; i < r.embedCount; i++)
      if (r.embeds[i].y.band != b) return "embed outside its vpara's band";
    if (w->Table())
      for (const PageY& t : w->Table()->rowY)
        if (t.band != b) return "table row outside its table's band";
  }
  return "";
}
