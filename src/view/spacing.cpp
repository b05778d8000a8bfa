// TAB and SPACER items in a line.
#include "view/spacing.h"

#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kMaxAnchors = 32000;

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

int Clamp16(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int>(v);
}

}  // namespace

int AnchorFind(const View* view, const char* name) {
  if (!view || !name) return -1;
  for (int i = 0; i < view->anchorCount; i++)
    if (view->anchors[i].name && std::strcmp(view->anchors[i].name, name) == 0) return i;
  return -1;
}

int AnchorAdd(View* view, const char* name, int32_t position, int32_t x, int32_t y) {
  if (!view || !name) return -1;
  int found = AnchorFind(view, name);
  if (found >= 0) return found;
  if (view->anchorCount >= kMaxAnchors) return -1;
  if (view->anchorCount >= view->anchorCapacity) {
    int cap = view->anchorCapacity + 20;
    if (cap > kMaxAnchors) cap = kMaxAnchors;
    void* grown = myrealloc(view->anchors, static_cast<size_t>(cap) * sizeof(ViewAnchor));
    if (!grown) return -1;
    view->anchors = static_cast<ViewAnchor*>(grown);
    view->anchorCapacity = static_cast<int16_t>(cap);
  }
  char* copy = mystrdup(name);
  if (!copy) return -1;
  const int i = view->anchorCount++;
  view->anchors[i] = ViewAnchor{copy, position, x, y};
  return i;
}

int TabStop(View* view, vpara* vp, const char* item, int x, int bandLeft) {
  if (!view || !vp || !item) return -1;
  char name[256];
  if (html_item_attr(item, name, sizeof name, "ID") && name[0]) {
    const int32_t pos = vp->para && vp->para->text ? static_cast<int32_t>(item - vp->para->text) : 0;
    AnchorAdd(view, name, pos, x, vp->y);
  }
  if (html_item_attr(item, name, sizeof name, "TO")) {
    const int i = AnchorFind(view, name);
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
