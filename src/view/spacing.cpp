// TAB and SPACER items in a line.
#include "view/spacing.h"

#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "platform/toolkit/xvt_mem.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// A page number attribute, clamped so no walk can wrap a 16-bit width.
bool IntAttr(const char* item, const char* name, int* out) {
  char buf[40];
  if (!html_item_attr(item, buf, sizeof buf, name)) return false;
  long v = std::strtol(buf, nullptr, 10);
  if (v > kSpacingLimit) v = kSpacingLimit;
  if (v < -kSpacingLimit) v = -kSpacingLimit;
  *out = static_cast<int>(v);
  return true;
}

// Grows a table whose entry count the layout bounds; its bytes may pass
// the 64 KB of one ordinary block (freed with myfree all the same).
void* GrowTable(void* block, size_t bytes) {
  return block ? xvtv_mem_realloc(block, bytes) : xvtv_mem_zalloc(bytes);
}

int Clamp16(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int>(v);
}

}  // namespace

int ViewFindAnchor(const View* view, const char* name) {
  if (!view || !name) return -1;
  for (int i = 0; i < view->anchorCount; i++)
    if (view->anchors[i].name && std::strcmp(view->anchors[i].name, name) == 0) return i;
  return -1;
}

int AnchorAdd(View* view, const char* name, const char* item, int32_t y, Para* para, int x) {
  if (!view || !name || !name[0]) return -1;
  // The item's offset is kept in 16 bits; an item further on has none.
  int16_t offset = -1;
  if (item && para && para->text && item >= para->text && item - para->text <= 32767)
    offset = static_cast<int16_t>(item - para->text);
  int i = ViewFindAnchor(view, name);
  if (i < 0) {
    if (view->anchorCount >= kMaxAnchors) return -1;
    if (view->anchorCount >= view->anchorCapacity) {
      int cap = view->anchorCapacity + 5;
      if (cap > kMaxAnchors) cap = kMaxAnchors;
      void* grown = GrowTable(view->anchors, static_cast<size_t>(cap) * sizeof(AnchorEntry));
      if (!grown) return -1;
      view->anchors = static_cast<AnchorEntry*>(grown);
      view->anchorCapacity = static_cast<int16_t>(cap);
    }
    char* copy = mystrdup(name);
    if (!copy) return -1;
    i = view->anchorCount++;
    view->anchors[i] = AnchorEntry{};
    view->anchors[i].name = copy;
  }
  AnchorEntry& a = view->anchors[i];
  a.y = y;
  a.para = para;
  a.offset = offset;
  a.x = static_cast<int16_t>(Clamp16(x));
  view->viewFlags |= kViewFlagEditHook;
  return i;
}

int TabStop(View* view, vpara* vp, const char* item, int x, int bandLeft) {
  if (!view || !vp || !item) return -1;
  char name[256];
  // A TAB ID names a stop for later TABs; the first of a name is kept.
  if (html_item_attr(item, name, sizeof name, "ID") && name[0] && ViewFindAnchor(view, name) < 0)
    AnchorAdd(view, name, item, vp->y, vp->para, x);
  if (html_item_attr(item, name, sizeof name, "TO")) {
    const int i = ViewFindAnchor(view, name);
    if (i >= 0) return Clamp16(view->anchors[i].x);
  }
  int n = 0;
  if (IntAttr(item, "INDENT", &n)) {
    int leading = 0, ascent = 0, descent = 0;
    ViewFontMetrics(view, &leading, &ascent, &descent);
    const long step = (leading + ascent + descent) / 2;
    return Clamp16(static_cast<long>(bandLeft) + vp->leftIndent + static_cast<long>(n) * step);
  }
  return -1;
}

int SpacerMeasure(vpara* vp, const char* item, int line, bool addVertical) {
  if (!item) return 0;
  char type[40] = "";
  html_item_attr(item, type, sizeof type, "TYPE");
  int size = 10;
  IntAttr(item, "SIZE", &size);
  if (size < 0) size = 0;
  if (mystricmp(type, "Block") == 0) return -2;
  if (mystricmp(type, "Vertical") == 0 && addVertical) {
    if (vp && line >= 0 && line < vp->lineCount) {
      const size_t l = static_cast<size_t>(line);
      vp->lineDescent[l] = static_cast<int16_t>(Clamp16(static_cast<long>(vp->lineDescent[l]) + size));
    }
    return -1;
  }
  return size;
}
