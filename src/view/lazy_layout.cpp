// Deferred layout of a long insertion's paragraphs above the window (see
// lazy_layout.h).
#include "view/lazy_layout.h"

#include <algorithm>
#include <cstring>

#include "document/page.h"
#include "document/deferred_ids.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/edit_internal.h"
#include "view/page_y.h"
#include "view/position.h"
#include "view/scroll.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Fewer new paragraphs than this are laid out at once.
constexpr size_t kLazyAtLeast = 64;
// How many are laid out first to tell the height of the others.
constexpr size_t kLazySample = 16;

struct LazyRun {
  View* view = nullptr;
  std::vector<vpara*> bare;  // in page order; from `next` on not laid out
  size_t next = 0;
  void (*format)(View*, vpara*) = nullptr;
};
std::vector<LazyRun> runs;

LazyRun* RunOf(const View* view) {
  for (LazyRun& r : runs)
    if (r.view == view) return &r;
  return nullptr;
}

void Drop(const View* view) {
  runs.erase(std::remove_if(runs.begin(), runs.end(), [&](const LazyRun& r) { return r.view == view; }),
             runs.end());
}

// Text alone, no items: laid out anywhere it gives the same lines, and
// nothing of it (anchors, objects, links) is placed on the page.
bool PlainText(const Para* p) {
  return p && p->text && !p->child && !std::memchr(p->text, kTagByte, static_cast<size_t>(p->length));
}

}  // namespace

vpara* ViewLinkInsertedLazily(View* view, vpara* vp, const std::vector<vpara*>& made, void (*format)(View*, vpara*)) {
  const size_t n = made.size();
  if (n < kLazyAtLeast || !format || RunOf(view) || view->windowHeight <= 0)
    return VparasLinkAfter(view, vp, made, format);
  vpara* last = VparasLinkAfter(view, vp, made, nullptr);
  // Each is placed below the one before and then laid out, in order.
  vpara* prev = vp;
  size_t at = 0;
  auto layOut = [&](size_t upTo) {
    for (; at < upTo; ++at) {
      made[at]->y = prev->y + prev->height;
      format(view, made[at]);
      prev = made[at];
    }
  };
  // A few first, whose heights stand for those left bare.
  layOut(kLazySample);
  int64_t sampled = 0;
  for (size_t k = 0; k < kLazySample; ++k) sampled += made[k]->height;
  const int32_t estimate = static_cast<int32_t>(std::max<int64_t>(sampled / kLazySample, 1));
  // From the end up, what the window may show once it went to the caret
  // in the last: a window and a half, and some to spare.
  const size_t tail = std::min(n - at, static_cast<size_t>(view->windowHeight) * 3 / 2 / estimate + 8);
  const size_t bareEnd = n - tail;
  bool plain = bareEnd > at;
  for (size_t k = at; k < bareEnd && plain; ++k) plain = PlainText(made[k]->para);
  if (plain) {
    LazyRun r;
    r.view = view;
    r.format = format;
    for (; at < bareEnd; ++at) {
      made[at]->y = prev->y + prev->height;
      made[at]->height = estimate;
      r.bare.push_back(made[at]);
      prev = made[at];
    }
    runs.push_back(std::move(r));
  }
  layOut(n);
  return last;
}

bool ViewLazyLayoutPending(const View* view) { return RunOf(view) != nullptr; }

bool DocLazyLayoutPending(DocInfo* doc) {
  if (!doc || runs.empty()) return false;
  for (View* v = doc->views; v; v = v->nextView)
    if (RunOf(v)) return true;
  return false;
}

bool ViewLazyLayoutWithin(const View* view, int32_t top, int32_t bottom) {
  const LazyRun* r = RunOf(view);
  if (!r || r->next >= r->bare.size()) return false;
  const vpara* a = r->bare[r->next];
  const vpara* b = r->bare.back();
  return a->y < bottom && b->y + b->height > top;
}

bool ViewLazyLayoutSlice(View* view, int count) {
  DocRenumberDeferred(view ? view->doc : nullptr);
  LazyRun* r = RunOf(view);
  if (!r) return false;
  const size_t from = r->next;
  if (from >= r->bare.size()) {
    Drop(view);
    return false;
  }
  int32_t bottom = 0;  // of the slice before it was laid out
  int32_t shift = 0;
  vpara* done = nullptr;
  for (int k = 0; k < count && r->next < r->bare.size(); ++k) {
    vpara* vp = r->bare[r->next++];
    const int32_t before = vp->height;
    bottom = vp->y + before;
    vp->y += shift;  // the bare ones follow one another
    r->format(view, vp);
    shift += vp->height - before;
    done = vp;
  }
  const bool more = r->next < r->bare.size();
  if (!more) Drop(view);
  if (shift != 0) {
    ViewShiftFollowing(view, done, shift);
    ViewInvalidatePositions(view);
    // Above the window: the window keeps showing what it showed.
    if (bottom <= view->scrollY) view->scrollY += shift;
    ViewUpdateScrollbars(view);
  }
  return more;
}

void DocLazyLayoutFinish(DocInfo* doc) {
  DocRenumberDeferred(doc);
  if (!DocLazyLayoutPending(doc)) return;
  for (View* v = doc->views; v; v = v->nextView)
    while (ViewLazyLayoutSlice(v, 1 << 30)) {
    }
}

void ViewLazyLayoutForget(View* view) {
  if (!runs.empty()) Drop(view);
}
