// Floats of the page and of table cells: the sorted left and right lists of
// every container, placing floats into them, the free band a line gets
// between them, CLEAR, cell margins from the table's columns, and keeping
// the lists pointing at the right entries when an object array changes.
#include "view/floats.h"

#include <algorithm>
#include <cstdint>

#include "base/mem.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/inline_object.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kMeasuringRight = 32000;  // the right edge while tables are measured
constexpr int kMaxMargin = 10000;

bool Measuring(const View* view) { return (view->layoutFlags & kLayoutMeasuringTables) != 0; }

int32_t ClampTo32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int64_t Bottom(const InlineObject* f) { return static_cast<int64_t>(f->y) + f->height; }

bool IsCell(const vpara* vp) {
  if (!vp->para) return false;
  int code = vp->para->code;
  return code == TAG_TH || code == TAG_TD || code == TAG_CAPTION;
}

// Serial id of a float's paragraph; a float without one sorts last.
int32_t IdOf(const Para* p) { return p ? p->id : INT32_MAX; }

// Whether float f is anchored before the text position (para, offset).
bool AnchorBefore(const InlineObject* f, const Para* para, int32_t offset) {
  int32_t a = IdOf(f->para), b = IdOf(para);
  return a < b || (a == b && f->offset < offset);
}

// Whether float f is anchored after the text position (para, offset).
bool AnchorAfter(const InlineObject* f, const Para* para, int32_t offset) {
  int32_t a = IdOf(f->para), b = IdOf(para);
  return a > b || (a == b && f->offset > offset);
}

InlineObject* LastOf(InlineObject* f) {
  while (f && f->nextFloat) f = f->nextFloat;
  return f;
}

const char* SkipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  return s;
}

// A decimal number at s (after blanks, with an optional sign): its value
// cut to [lo, hi] and the rest of the text through *end; false when no
// digit stands there.
bool ParseNumber(const char* s, int64_t lo, int64_t hi, int64_t* out, const char** end) {
  s = SkipBlanks(s);
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (v < INT64_MAX / 20) v = v * 10 + (*s - '0');
  }
  if (negative) v = -v;
  *out = std::clamp(v, lo, hi);
  if (end) *end = s;
  return true;
}

// COLSPAN of a cell's start tag: at least 1, at most `limit`.
int CellColspan(const vpara* cell, int limit) {
  if (!cell->para || !cell->para->Attrs()) return 1;
  char buf[400];
  if (!html_attr(cell->para->Attrs(), cell->para->code, buf, sizeof buf, "COLSPAN")) return 1;
  int64_t n = 1;
  if (!ParseNumber(buf, INT32_MIN, INT32_MAX, &n, nullptr) || n < 1) return 1;
  return static_cast<int>(std::min<int64_t>(n, std::max(limit, 1)));
}

bool HasColumns(const TableMetrics* t) {
  return t && t->columns > 0 && !t->columnX.empty() && !t->columnWidth.empty();
}

void PageMargins(View* view, int* left, int* right) {
  int32_t m = view->doc ? view->doc->leftMargin : -1;
  if (m == -1) m = view->pageMargin;
  m = std::clamp<int32_t>(m, 0, kMaxMargin);
  *left = m;
  *right = ClampTo32(static_cast<int64_t>(view->windowWidth) - m - 1);
}

// Moves the native control of a float (an applet's window) to its place.
void FloatSetY(View* view, InlineObject* f, int32_t y) {
  f->y = y;
  const InlineObjectHooks& hooks = InlineObjectHooksGet();
  if (f->nativeControl != NULL_WIN && hooks.formControlPlace)
    hooks.formControlPlace(view, f, view->scrollY, view->scrollX);
}

// Unlinks f from the list at *head; true when it was there.
bool Unlink(InlineObject** head, InlineObject* f) {
  for (InlineObject** p = head; *p; p = &(*p)->nextFloat) {
    if (*p == f) {
      *p = f->nextFloat;
      return true;
    }
  }
  return false;
}

// The tag item of a float's anchor, or null when the anchor no longer
// names one.
const char* AnchorItem(const InlineObject* f) {
  if (!f->para || !f->para->text || f->offset < 0 || f->offset >= f->para->length) return nullptr;
  const char* item = f->para->text + f->offset;
  return static_cast<unsigned char>(*item) == kTagByte ? item : nullptr;
}

void FloatInsert(View* view, vpara* vp, InlineObject* f, int32_t y) {
  const int32_t oldY = f->y;
  const int64_t oldBottom = Bottom(f);
  const int16_t oldWidth = f->width;

  if ((f->flags & kObjNew) && f->imageEntry) {
    if (const char* item = AnchorItem(f)) {
      InlineObjectSetBox(vp, f, item, view);
      int right = 0;
      int left = ViewCellMargins(view, vp, &right);
      if (f->flags & kObjRightFloat) f->x = right - f->width;
      f->x = std::max<int32_t>(f->x, left);
    }
  }
  InlineObject** left = nullptr;
  InlineObject** rightList = nullptr;
  ViewFloatListsOf(view, vp, &left, &rightList);
  if (!(f->flags & kObjFloats)) {
    // Its ALIGN no longer floats it: it leaves the lists.
    if (Unlink(left, f) || Unlink(rightList, f)) view->layoutFlags |= kLayoutFloatsMoved;
    return;
  }
  const bool isLeft = (f->flags & kObjLeftFloat) != 0;
  InlineObject** head = isLeft ? left : rightList;
  // A float whose ALIGN changed sides leaves the other list.
  Unlink(isLeft ? rightList : left, f);

  f->requestedY = y;
  // The last float before this one in anchor order. The float itself is
  // passed over, so that one that stands out of order is moved to its place
  // instead of being linked in twice.
  InlineObject* prev = nullptr;
  for (InlineObject* cur = *head; cur; cur = cur->nextFloat) {
    if (cur == f) continue;
    if (!AnchorBefore(cur, f->para, f->offset)) break;
    prev = cur;
  }
  if (prev) y = ClampTo32(std::max<int64_t>(y, Bottom(prev)));

  InlineObject** slot = prev ? &prev->nextFloat : head;
  const bool inPlace = *slot == f;
  if (!inPlace) {
    Unlink(head, f);
    slot = prev ? &prev->nextFloat : head;
    f->nextFloat = *slot;
    *slot = f;
  }

  FloatSetY(view, f, y);

  if (!inPlace || f->y != oldY || Bottom(f) != std::max<int64_t>(oldBottom, y) ||
      f->width != oldWidth) {
    ViewNoteFloatBottom(view, f);
    view->layoutFlags |= kLayoutFloatsMoved;
  }
}

// Steps a CLEAR walk's list past floats that end at or above y; a float
// anchored after the CLEAR's position ends the list.
InlineObject* ClearAdvance(InlineObject* f, int64_t y, const Para* para, int32_t offset) {
  while (f && Bottom(f) <= y) f = f->nextFloat;
  if (f && AnchorAfter(f, para, offset)) return nullptr;
  return f;
}

bool Covers(const InlineObject* f, int64_t y) { return f && f->y <= y; }

void DrawFloatList(View* view, InlineObject* f, int32_t top, int32_t bottom) {
  while (f && Bottom(f) < top) f = f->nextFloat;
  for (; f && f->y < bottom; f = f->nextFloat) {
    if (f->kind == kObjImage || f->kind == kObjImageInput || f->kind == kObjPicture)
      ViewDrawImage(view, f);
  }
}

short ClampShort(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, -16000, 16000)); }

// Whether p points at one of the first `count` entries of block; its index.
bool InBlock(const InlineObject* p, const InlineObject* block, int count, int* index) {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(block);
  if (!block || count <= 0 || a < b || a >= b + sizeof(InlineObject) * static_cast<size_t>(count))
    return false;
  *index = static_cast<int>((a - b) / sizeof(InlineObject));
  return true;
}

// Walks one chain through its link field, fixing every slot before it is
// followed (the old entries must not be read).
template <typename Fix>
void FixChain(InlineObject** head, InlineObject* InlineObject::*link, Fix fix) {
  for (InlineObject** slot = head; *slot; slot = &((*slot)->*link)) {
    if (!fix(slot)) break;
  }
}

template <typename Fix>
void FixAllChains(View* view, vpara* vp, Fix fix) {
  InlineObject** left = nullptr;
  InlineObject** right = nullptr;
  ViewFloatListsOf(view, vp, &left, &right);
  FixChain(left, &InlineObject::nextFloat, fix);
  FixChain(right, &InlineObject::nextFloat, fix);
  if (vp->rareFields) FixChain(&vp->rareFields->pendingFloats, &InlineObject::pendingNext, fix);
  FixChain(&view->marquees, &InlineObject::nextFloat, fix);
  FixChain(&view->animatedImages, &InlineObject::nextAnimated, fix);
  FixChain(&view->liveObjects, &InlineObject::nextLive, fix);
}

}  // namespace

vpara* ViewContainer(const View* view, vpara* vp) {
  const ViewLayoutLevel& level = view->layoutLevel;
  for (; vp; vp = vp->parent) {
    if (IsCell(vp)) return vp;
    if (vp == level.parent) return level.container;
  }
  return nullptr;
}

bool ViewInPre(const View* view, const Para* p) {
  const ViewLayoutLevel& level = view->layoutLevel;
  for (; p; p = p->parent) {
    if (p->code == TAG_PRE || p->code == TAG_LISTING || p->code == TAG_PLAINTEXT) return true;
    if (p == level.para) return level.pre;
  }
  return false;
}

InlineObject** ViewFloatLists(View* view, vpara* vp, bool left) {
  InlineObject** l = nullptr;
  InlineObject** r = nullptr;
  ViewFloatListsOf(view, vp, &l, &r);
  return left ? l : r;
}

vpara* ViewFloatListsOf(View* view, vpara* vp, InlineObject*** left, InlineObject*** right) {
  vpara* cell = ViewContainer(view, vp);
  if (left) *left = cell ? &cell->rareMut().leftFloats : &view->leftFloats;
  if (right) *right = cell ? &cell->rareMut().rightFloats : &view->rightFloats;
  return cell;
}

vpara* ViewFloatListsRead(View* view, vpara* vp, InlineObject* const** left, InlineObject* const** right) {
  static InlineObject* const kNoFloats = nullptr;
  vpara* cell = ViewContainer(view, vp);
  const VparaRare* r = cell ? cell->rareFields.get() : nullptr;
  if (left) *left = !cell ? &view->leftFloats : r ? &r->leftFloats : &kNoFloats;
  if (right) *right = !cell ? &view->rightFloats : r ? &r->rightFloats : &kNoFloats;
  return cell;
}

int ViewCellMargins(View* view, vpara* vp, int* right) {
  int l = 0, r = kMeasuringRight;
  if (Measuring(view)) {
    if (right) *right = r;
    return l;
  }
  vpara* cell = ViewContainer(view, vp);
  // A table not laid out yet (no columns) gives its cells the margins of
  // the table's own container.
  while (cell) {
    vpara* table = nullptr;
    bool caption = cell->para->code == TAG_CAPTION && cell->parent && cell->parent->para &&
                   cell->parent->para->code == TAG_TABLE;
    if (caption) {
      table = cell->parent;
    } else {
      vpara* up = cell->parent ? cell->parent->parent : nullptr;
      up = up ? up->parent : nullptr;
      if (up && up->para && up->para->code == TAG_TABLE) table = up;
    }
    if (!table) {
      ViewReportLayoutError(view, "Table cell not in a table");
      cell = nullptr;
      break;
    }
    const TableMetrics* t = table->Table();
    if (caption && t) {
      l = ClampTo32(t->x);
      r = ClampTo32(static_cast<int64_t>(t->x) + t->width);
      break;
    }
    if (!caption && HasColumns(t)) {
      int n = std::min<int>({t->columns, static_cast<int>(t->columnX.size()),
                             static_cast<int>(t->columnWidth.size())});
      int first = std::clamp<int>(cell->column, 0, n - 1);
      int last = std::min<int64_t>(static_cast<int64_t>(first) + CellColspan(cell, n) - 1, n - 1);
      // A cell in the grid spans the columns the grid gave it.
      if (const TableCellPlace* place = TablePlaceOf(t, cell)) {
        first = std::clamp<int>(place->column, 0, n - 1);
        last = std::clamp<int>(place->columnEnd - 1, first, n - 1);
      }
      l = ClampTo32(static_cast<int64_t>(t->x) + t->columnX[first]);
      r = ClampTo32(static_cast<int64_t>(t->x) + t->columnX[last] + t->columnWidth[last]);
      break;
    }
    cell = ViewContainer(view, table->parent);
  }
  if (!cell) PageMargins(view, &l, &r);
  if (right) *right = r;
  return l;
}

int ViewMarginsAt(View* view, vpara* vp, int32_t top, int32_t bottom, const char* pos, int* right) {
  if (Measuring(view)) {
    if (right) *right = kMeasuringRight;
    return 0;
  }
  int r = 0;
  int l = ViewCellMargins(view, vp, &r);
  InlineObject* const* left = nullptr;
  InlineObject* const* rightList = nullptr;
  ViewFloatListsRead(view, vp, &left, &rightList);

  // The anchor limit: floats anchored after pos leave this line alone.
  const Para* para = vp ? vp->para : nullptr;
  bool limited = false;
  int32_t t = 0;
  if (pos && para && para->text) {
    auto p = reinterpret_cast<uintptr_t>(pos);
    auto s = reinterpret_cast<uintptr_t>(para->text);
    if (p >= s && p <= s + para->length) {
      limited = true;
      t = static_cast<int32_t>(p - s);
    }
  }
  auto stops = [&](const InlineObject* f) {
    return !f->para || (limited && AnchorAfter(f, para, t));
  };

  InlineObject* f = *left;
  while (f && top >= Bottom(f)) f = f->nextFloat;
  for (; f && bottom >= f->y && !stops(f); f = f->nextFloat)
    l = ClampTo32(std::max<int64_t>(l, static_cast<int64_t>(f->x) + f->width));
  f = *rightList;
  while (f && top >= Bottom(f)) f = f->nextFloat;
  for (; f && bottom >= f->y && !stops(f); f = f->nextFloat) r = std::min<int32_t>(r, f->x);
  if (right) *right = r;
  return l;
}

void ViewPlaceLeftFloat(View* view, vpara* vp, InlineObject* obj, int32_t y) {
  if (!obj) return;
  obj->x = ViewCellMargins(view, vp, nullptr);
  FloatInsert(view, vp, obj, y);
}

void ViewPlaceRightFloat(View* view, vpara* vp, InlineObject* obj, int32_t y) {
  if (!obj) return;
  int right = 0;
  int left = ViewCellMargins(view, vp, &right);
  obj->x = std::max<int32_t>(right - obj->width, left);
  FloatInsert(view, vp, obj, y);
}

void VparaPlaceFloats(View* view, vpara* vp, int32_t a, int32_t b, int32_t c) {
  if (!vp) return;
  // Newest first on the chain: reverse it into the order met.
  InlineObject* met = nullptr;
  for (InlineObject* f = vp->PendingFloats(); f;) {
    InlineObject* next = f->pendingNext;
    f->pendingNext = met;
    met = f;
    f = next;
  }
  vp->SetPendingFloats(nullptr);
  const int32_t y = ClampTo32(static_cast<int64_t>(a) + b + c);
  for (InlineObject* f = met; f;) {
    InlineObject* next = f->pendingNext;
    f->pendingNext = nullptr;
    if (f->flags & kObjLeftFloat) ViewPlaceLeftFloat(view, vp, f, y);
    else if (f->flags & kObjRightFloat) ViewPlaceRightFloat(view, vp, f, y);
    f = next;
  }
}

void ViewRemoveFloat(View* view, vpara* vp, InlineObject* obj) {
  if (!obj) return;
  InlineObject** left = nullptr;
  InlineObject** right = nullptr;
  ViewFloatListsOf(view, vp, &left, &right);
  const bool isLeft = (obj->flags & kObjLeftFloat) != 0;
  // A float whose ALIGN changed since it was placed is still found in the
  // list it stands in, so that no list keeps a link to it.
  if (!Unlink(isLeft ? left : right, obj) && !Unlink(isLeft ? right : left, obj)) {
    ViewReportLayoutError(view, "Can't remove image, already gone");
    return;
  }
  // The removed float still links to its former successors, so the last
  // of that run is the one noted.
  ViewNoteFloatBottom(view, obj);
  obj->nextFloat = nullptr;
  view->layoutFlags |= kLayoutFloatsMoved;
}

void ViewNoteFloatBottom(View* view, InlineObject* obj) {
  InlineObject* last = LastOf(obj);
  if (!last) return;
  if (Bottom(last) > view->floatBottom) {
    view->floatBottom = ClampTo32(Bottom(last));
    view->floatBottomIsLeft = (last->flags & kObjLeftFloat) ? 1 : 0;
  }
}

int ViewFloatAt(View* view, vpara* vp, int32_t y) {
  InlineObject* const* lists[2] = {};
  ViewFloatListsRead(view, vp, &lists[0], &lists[1]);
  for (InlineObject* const* head : lists) {
    InlineObject* f = *head;
    while (f && y >= Bottom(f)) f = f->nextFloat;
    if (f && f->y <= y) return 1;
  }
  return 0;
}

int32_t ViewClearHeight(View* view, vpara* vp, int32_t offset, int32_t y, const char* value) {
  if (!value || !*value) return 0;
  int right = 0;
  int left = ViewCellMargins(view, vp, &right);
  const int64_t leftEdge = static_cast<int64_t>(left) + (vp ? vp->leftIndent : 0);
  InlineObject* const* leftList = nullptr;
  InlineObject* const* rightList = nullptr;
  ViewFloatListsRead(view, vp, &leftList, &rightList);
  const Para* para = vp ? vp->para : nullptr;

  int64_t Y = y;
  InlineObject* L = ClearAdvance(*leftList, Y, para, offset);
  InlineObject* R = ClearAdvance(*rightList, Y, para, offset);

  // A width wanted beside the floats when the value starts with a digit.
  int64_t n = 0;
  const char* rest = SkipBlanks(value);
  if (*rest < '0' || *rest > '9' || !ParseNumber(rest, 0, 100000, &n, &rest)) {
    // A side: "left", "right", or both for any other word.
    bool useLeft = mystricmp(value, "right") != 0;
    bool useRight = mystricmp(value, "left") != 0;
    for (;;) {
      int64_t next = Y;
      if (useLeft && Covers(L, next)) next = Bottom(L);
      if (useRight && Covers(R, next)) next = Bottom(R);
      if (next == Y) break;
      Y = next;
      L = ClearAdvance(L, Y, para, offset);
      R = ClearAdvance(R, Y, para, offset);
    }
    return ClampTo32(Y - y);
  }

  rest = SkipBlanks(rest);
  if ((rest[0] == 'e' || rest[0] == 'E') && (rest[1] == 'n' || rest[1] == 'N'))
    n *= xvt_dwin_get_text_width(view->drawWindow, "n", 1);
  // The walk moves down to the bottom of a float each time, so it ends.
  for (;;) {
    bool lc = Covers(L, Y), rc = Covers(R, Y);
    if (!lc && !rc) break;
    int64_t free;
    if (lc && rc) free = static_cast<int64_t>(R->x) - (static_cast<int64_t>(L->x) + L->width);
    else if (lc) free = static_cast<int64_t>(right) - L->x - L->width;
    else free = R->x - leftEdge;
    if (free >= n) break;
    Y = lc ? Bottom(L) : Bottom(R);
    L = ClearAdvance(L, Y, para, offset);
    R = ClearAdvance(R, Y, para, offset);
  }
  return ClampTo32(Y - y);
}

int32_t CellFloatExtent(View* view, vpara* vp, int* width) {
  vpara* cell = ViewContainer(view, vp);
  if (width) *width = 0;
  if (!cell) return 0;
  InlineObject* l = LastOf(cell->rare().leftFloats);
  InlineObject* r = LastOf(cell->rare().rightFloats);
  int64_t bottom = l ? Bottom(l) : 0;
  if (bottom < 1) bottom = 0;
  if (r) bottom = std::max(bottom, Bottom(r));
  if (width) *width = std::max<int>(l ? l->width : 0, r ? r->width : 0);
  return ClampTo32(bottom);
}

void ViewDocHeightWithFloats(View* view) {
  int64_t h = view->documentHeight;
  if (InlineObject* l = LastOf(view->leftFloats)) h = std::max(h, Bottom(l));
  if (InlineObject* r = LastOf(view->rightFloats)) h = std::max(h, Bottom(r));
  view->layoutHeight = ClampTo32(h);
}

int32_t ViewEditFloatsBottom(View* view, vpara* vp, const ViewPosition* endPos, int32_t startOffset,
                             int32_t endOffset, int32_t y) {
  InlineObject* const* lists[2] = {};
  ViewFloatListsRead(view, vp, &lists[0], &lists[1]);
  if (view->floatBottom) ViewNoteFloatBottom(view, *lists[view->floatBottomIsLeft ? 0 : 1]);
  const Para* startPara = vp ? vp->para : nullptr;
  const Para* endPara = endPos && endPos->vp && endPos->vp->para ? endPos->vp->para : startPara;
  int64_t limit = y;
  for (InlineObject* const* head : lists) {
    for (InlineObject* f = *head; f; f = f->nextFloat) {
      if (AnchorBefore(f, startPara, startOffset)) continue;
      if (!AnchorBefore(f, endPara, endOffset)) break;
      // The redraw reaches the float's bottom.
      if (limit < Bottom(f)) limit = Bottom(f);
    }
  }
  return ClampTo32(limit);
}

int LineStartsLeftFloat(View* view, vpara* vp, const ViewPosition* pos, int32_t endOffset) {
  if (!pos) return 0;
  for (InlineObject* f = *ViewFloatLists(view, vp, true); f; f = f->nextFloat) {
    if (pos->vp && f->y == pos->y && f->para == pos->vp->para && f->offset >= pos->offset && f->offset < endOffset)
      return 1;
  }
  return 0;
}

void ViewFloatsRelocate(View* view, vpara* vp, InlineObject* oldBlock, int oldCount) {
  if (!vp || !oldBlock || oldBlock == vp->objects || !vp->objects) return;
  InlineObject* block = vp->objects;
  FixAllChains(view, vp, [&](InlineObject** slot) {
    int index = 0;
    if (InBlock(*slot, oldBlock, oldCount, &index)) *slot = block + index;
    return true;
  });
}

void ViewFloatsRebase(View* view, vpara* vp, int at, int n) {
  if (!vp || !vp->objects || at < 0 || n <= 0) return;
  InlineObject* block = vp->objects;
  FixAllChains(view, vp, [&](InlineObject** slot) {
    int index = 0;
    if (!InBlock(*slot, block, vp->objectCapacity, &index)) return true;
    if (index >= at + n) {
      *slot = block + (index - n);
      return true;
    }
    if (index >= at) {
      // An entry that is gone: its links went with it, so the chain ends
      // here until the next layout builds it again.
      DebugLog("floats: chain entry %d removed while still linked\n", index);
      *slot = nullptr;
      view->layoutFlags |= kLayoutFloatsMoved;
      return false;
    }
    return true;
  });
}

void ViewDrawFloatsInRect(View* view, vpara* vp, const XvtRect* r) {
  if (!r) return;
  InlineObject* const* lists[2] = {};
  ViewFloatListsRead(view, vp, &lists[0], &lists[1]);
  const int64_t top = static_cast<int64_t>(r->top) + view->scrollY;
  const int64_t bottom = static_cast<int64_t>(r->bottom) + view->scrollY;
  for (InlineObject* const* head : lists) {
    for (InlineObject* f = *head; f; f = f->nextFloat) {
      if (Bottom(f) < top) continue;
      if (f->y >= bottom) break;
      int64_t fl = static_cast<int64_t>(f->x) - view->scrollX;
      int64_t ft = static_cast<int64_t>(f->y) - view->scrollY;
      int64_t l = std::max<int64_t>(fl, r->left);
      int64_t t = std::max<int64_t>(ft, r->top);
      int64_t rr = std::min<int64_t>(fl + f->width, r->right);
      int64_t b = std::min<int64_t>(ft + f->height, r->bottom);
      if (l >= rr || t >= b) continue;
      XvtRect box;
      box.left = ClampShort(l);
      box.top = ClampShort(t);
      box.right = ClampShort(rr);
      box.bottom = ClampShort(b);
      xvt_dwin_draw_rect(view->drawWindow, &box);
    }
  }
}

void ViewDrawFloats(View* view, InlineObject* left, InlineObject* right, int32_t top, int32_t bottom) {
  DrawFloatList(view, left, top, bottom);
  DrawFloatList(view, right, top, bottom);
}
