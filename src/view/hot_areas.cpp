// Line alignment and justification, and the hot areas (links, image maps,
// images) and named anchors collected from laid-out lines.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "platform/toolkit/xvt_mem.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "view/inline_object.h"
#include "view/spacing.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Grows a table whose entry count the layout bounds; its bytes may pass
// the 64 KB of one ordinary block (freed with myfree all the same).
void* GrowTable(void* block, size_t bytes) {
  return block ? xvtv_mem_realloc(block, bytes) : xvtv_mem_zalloc(bytes);
}

// Bytes are read as unsigned so that comparisons with kTagByte and item codes hold where plain
// char is signed.
unsigned char U(const char* p, int i) { return static_cast<unsigned char>(p[i]); }

// Out-of-range values saturate instead of wrapping: 40000 becomes 32767, where a bare cast would
// give -25536.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// A closing item reports the code of the element it closes, taken from its byte 4, with `*end`
// set. A closing A therefore gives TAG_A and true. A TAG_END without attribute bytes gives -1.
int ItemCode(const char* item, bool* end) {
  int code = html_item_code(item);
  *end = code == TAG_END;
  if (*end) code = html_item_attr_len(item) >= 1 ? U(item, 4) : -1;
  return code;
}

// The whole value of an attribute, or false when absent.
bool AttrString(const char* item, const char* name, std::vector<char>* out) {
  // The item's whole attribute length plus a terminator bounds the length of a single value, so no
  // fixed limit is needed. The buffer holds at least one byte, which lets callers read its first
  // element.
  const size_t size = static_cast<size_t>(html_item_attr_len(item)) + 1;
  out->assign(size, '\0');
  return html_item_attr(item, out->data(), static_cast<int>(size), name) != 0;
}

const char* ObjectItem(const InlineObject* obj) {
  // The offset is checked against the paragraph's length before the text is read; the result is
  // null unless a tag item begins there.
  if (!obj->para || !obj->para->text || obj->offset < 0 || obj->offset >= obj->para->length) return nullptr;
  const char* p = obj->para->text + obj->offset;
  return U(p, 0) == kTagByte ? p : nullptr;
}

// An image whose entry is neither queued nor loading (and exists) can be
// picked as an image.
bool ImageAreaWanted(const InlineObject* obj) {
  const InlineObjectHooks& h = InlineObjectHooksGet();
  if (!obj->imageEntry) return false;
  // With no flags hook installed the flags count as 0, so an existing entry is wanted.
  const uint32_t flags = h.imageEntryFlags ? h.imageEntryFlags(obj->imageEntry) : 0;
  return !(flags & kImageQueued);
}

const char* ImageUrl(const InlineObject* obj) {
  const InlineObjectHooks& h = InlineObjectHooksGet();
  const char* url = h.imageEntryUrl ? h.imageEntryUrl(obj->imageEntry) : nullptr;
  return url ? url : obj->name;
}

}  // namespace

// ---- Alignment ------------------------------------------------------------------

int LineAlign(View* view, vpara* vp, int line, int leftLimit, int width, const char* lineText, int x,
              int* gapExtra, int* gapRemainder) {
  // Both outputs are cleared before the argument checks, so a caller that adds them to its gaps
  // gets zeros on every path that does not justify.
  if (gapExtra) *gapExtra = 0;
  if (gapRemainder) *gapRemainder = 0;
  if (!view || !vp || line < 0 || line >= vp->lineCount) return std::max(x, leftLimit);
  // The scan below changes the view's centring depth just to learn how this line begins; the saved
  // value goes back before returning.
  const int32_t savedCentre = view->centreDepth;
  // A centring item among the blanks and invisible items that begin the
  // line centres it.
  for (const char* p = lineText; p && *p;) {
    const unsigned char c = U(p, 0);
    if (c == kTagByte) {
      bool end = false;
      const int code = ItemCode(p, &end);
      if (code == TAG_CENTRE_ITEM) {
        if (!end) {
          ++view->centreDepth;
          break;
        }
        // A closing item takes effect only at a depth above zero, so an unmatched one cannot make
        // the depth negative.
        if (view->centreDepth > 0) --view->centreDepth;
      } else if (ParaItemVisible(p)) {
        break;
      }
      // At least one byte is passed, so a span of zero cannot hold the loop in place.
      p += std::max(1, ParaItemSpan(p));
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else {
      break;
    }
  }
  const size_t l = static_cast<size_t>(line);
  // Centring in force overrides the paragraph's own alignment. Below, 1 centres, 2 aligns right
  // and 3 justifies; other values leave the line at `x`.
  const int align = view->centreDepth > 0 ? 1 : vp->align;
  // With width 500, line width 380 and x 10, 120 is free: centring gives 70 and right alignment
  // 130. The value is negative for a line wider than the space, and the final max then keeps the
  // start at or right of leftLimit.
  const int64_t free = static_cast<int64_t>(width) - vp->lineWidth[l];
  int64_t result = x;
  if (align == 1) {
    result += free / 2;
  } else if (align == 2) {
    result += free;
  } else if (align == 3 && line != vp->lineCount - 1 && free > 0) {
    // The paragraph's last line is not stretched. The free space is shared among one fewer than
    // lineGaps: 42 pixels with a count of 5 give 10 extra for each of 4 gaps and a remainder of 2.
    // A count of 1 or less would divide by zero or less, so it is skipped.
    const int gaps = vp->lineGaps[l];
    if (gaps > 1) {
      if (gapExtra) *gapExtra = static_cast<int>(free / (gaps - 1));
      if (gapRemainder) *gapRemainder = static_cast<int>(free % (gaps - 1));
    }
  }
  view->centreDepth = savedCentre;
  return static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(result, leftLimit), INT32_MIN, INT32_MAX));
}

// ---- Link areas -----------------------------------------------------------------

void LinkAreaAdd(View* view, const char* url, const char* item, Para* para, bool image, int left, int right,
                 int32_t top, int32_t bottom) {
  if (!view || !url) return;
  if (view->linkCount >= view->linkCapacity) {
    const int cap = view->linkCapacity + kLinkAreaGrowth;
    if (cap > kLinkAreaMaxCapacity) return;  // the table is full: the area is dropped
    void* grown = GrowTable(view->linkAreas, static_cast<size_t>(cap) * sizeof(LinkArea));
    // The old pointer, count and capacity change only after growth succeeds; on failure this area
    // is dropped.
    if (!grown) return;
    view->linkAreas = static_cast<LinkArea*>(grown);
    view->linkCapacity = static_cast<int16_t>(cap);
  }
  // The copy is made before the count goes up, so a failed copy leaves no half-filled entry. The
  // entry owns the string until ViewClearLinksAndAnchors frees it.
  char* copy = mystrdup(url);
  if (!copy) return;
  LinkArea& a = view->linkAreas[view->linkCount++];
  // The slot is reset first because the grown part of a reallocated table need not be zero.
  a = LinkArea{};
  a.top = top;
  a.bottom = bottom;
  // Horizontal edges are stored in 16 bits and are clamped; the vertical ones keep 32 bits for
  // long pages.
  a.left = Clamp16(left);
  a.right = Clamp16(right);
  a.url = copy;
  a.para = para;
  a.itemOffset = 0;
  // The offset is kept only for an item inside this paragraph's text, its terminator included;
  // otherwise it stays 0.
  if (item && para && para->text && item >= para->text && item < para->text + para->length + 1)
    a.itemOffset = static_cast<int32_t>(item - para->text);
  a.flags = 0;
  if (image) a.flags |= kLinkAreaImage;
  else if (item && U(item, 0) == kTagByte && html_item_code(item) == TAG_IMG) a.flags |= kLinkAreaUsemap;
}

void LinkOpen(View* view, const char* url, int left, int32_t top, int32_t bottom, const char* item, Para* para) {
  if (!view) return;
  if (url) {
    // A new link ends the one still open.
    if (view->openLinkUrl) LinkFlush(view, left, true);
    view->openLinkUrl = mystrdup(url);
    // After a failed copy no link is open, since the previous one was already closed above.
    if (!view->openLinkUrl) return;
    view->openLinkItem = item;
    view->openLinkPara = para;
  } else if (!view->openLinkUrl) {
    // A null URL means that an open link continues on a new line; with none open there is nothing
    // to place.
    return;
  }
  view->openLinkX = left;
  view->openLinkTop = top;
  view->openLinkBottom = bottom;
}

// Turns the stretch since the last flush into an area. A link opened at 40 on a line ending at 200
// gives 40 to 200; if the next line starts at 10 and the link closes at 90, a second area covers
// 10 to 90.
void LinkFlush(View* view, int x, bool close) {
  if (!view || !view->openLinkUrl) return;
  if (x != view->openLinkX) {
    LinkAreaAdd(view, view->openLinkUrl, view->openLinkItem, view->openLinkPara, false,
                std::min(view->openLinkX, x), std::max(view->openLinkX, x), view->openLinkTop,
                view->openLinkBottom);
    // Moving the start to `x` keeps a second flush at the same place from adding the stretch
    // again.
    view->openLinkX = x;
  }
  if (close) {
    myfree(view->openLinkUrl);
    view->openLinkUrl = nullptr;
    view->openLinkItem = nullptr;
    view->openLinkPara = nullptr;
  }
}

// The link stays open across the line break, and LinkLineStart then gives it the next line's
// position.
void LinkLineEnd(View* view, int x) { LinkFlush(view, x, false); }

void LinkLineStart(View* view, int left, int32_t top, int32_t bottom) {
  LinkOpen(view, nullptr, left, top, bottom, nullptr, nullptr);
}

void ViewClearLinksAndAnchors(View* view) {
  if (!view) return;
  // The strings go before the table that holds their pointers.
  for (int i = 0; i < view->linkCount; ++i) myfree(view->linkAreas[i].url);
  myfree(view->linkAreas);
  view->linkAreas = nullptr;
  view->linkCount = view->linkCapacity = 0;
  // The hovered link is an index into the table just freed, so it must not survive it.
  view->hoveredLink = -1;
  for (int i = 0; i < view->anchorCount; ++i) myfree(view->anchors[i].name);
  myfree(view->anchors);
  view->anchors = nullptr;
  view->anchorCount = view->anchorCapacity = 0;
  // A link still open is dropped without adding an area.
  myfree(view->openLinkUrl);
  view->openLinkUrl = nullptr;
  view->openLinkItem = nullptr;
  view->openLinkPara = nullptr;
}

// ---- Hot areas of a line -----------------------------------------------------------

const char* LineItemHotAreas(View* view, vpara* vp, const char* item, int x, int32_t top, int32_t bottom) {
  // The result is where the caller goes on: one byte further for ordinary text, the same place at
  // the terminator or for null.
  if (!view || !item || U(item, 0) != kTagByte) return item && *item ? item + 1 : item;
  Para* para = vp ? vp->para : nullptr;
  bool end = false;
  const int code = ItemCode(item, &end);
  std::vector<char> buf;
  // ID is tried only when NAME is absent, and an empty name makes no anchor.
  if ((code == TAG_A || code == TAG_MAP) && !end) {
    if ((AttrString(item, "NAME", &buf) || AttrString(item, "ID", &buf)) && buf[0])
      AnchorAdd(view, buf.data(), item, top, para, x);
  }
  if (code == TAG_A && end) {
    LinkFlush(view, x, true);
  } else if (code == TAG_A && AttrString(item, "HREF", &buf)) {
    LinkOpen(view, buf.data(), x, top, bottom, item, para);
  } else if (code == TAG_IMG && !end && vp && para && para->text) {
    InlineObject* obj = InlineObjectFind(vp, static_cast<int32_t>(item - para->text));
    if (obj && !(obj->flags & kObjFloats)) {
      // The object's width includes the space on both sides: x 100, width 60 and hspace 5 give an
      // area from 105 to 155.
      const int left = x + obj->hspace, right = x + obj->width - obj->hspace;
      if ((obj->flags & kObjUsemap) && AttrString(item, "USEMAP", &buf)) {
        // An image map takes the place of the link around it.
        LinkFlush(view, x, true);
        int32_t areaBottom = bottom;
        // A map area reaches down to the picture's lower edge when that lies below the line, but
        // obj->y counts only while obj->x is above -1000.
        if (obj->x > -1000) areaBottom = std::max<int32_t>(bottom, obj->y + obj->height - obj->vspace);
        LinkAreaAdd(view, buf.data(), item, para, false, left, right, top, areaBottom);
      } else if (ImageAreaWanted(obj)) {
        // The link around the picture is not flushed here, so its own stretch goes on across the
        // picture.
        LinkAreaAdd(view, ImageUrl(obj), item, para, true, left, right, top, bottom);
      }
    }
  }
  return ViewApplyInlineTag(view, item);
}

void ImageHotArea(View* view, InlineObject* obj) {
  if (!view || !obj) return;
  // The area is the picture without its surrounding space, reckoned from the object's own position
  // and not from a line's.
  const int left = obj->x + obj->hspace, right = obj->x + obj->width - obj->hspace;
  const int32_t top = obj->y + obj->vspace, bottom = obj->y + obj->height - obj->vspace;
  const char* item = ObjectItem(obj);
  std::vector<char> buf;
  if ((obj->flags & kObjUsemap) && item && AttrString(item, "USEMAP", &buf)) {
    LinkAreaAdd(view, buf.data(), item, obj->para, false, left, right, top, bottom);
  } else if (ImageAreaWanted(obj)) {
    LinkAreaAdd(view, ImageUrl(obj), item, obj->para, true, left, right, top, bottom);
    // In a link the picture is that link as well: the pane leads to the
    // picture's own file only while the picture does not show.
    if (view->openLinkUrl)
      LinkAreaAdd(view, view->openLinkUrl, view->openLinkItem, view->openLinkPara, false, left, right, top,
                  bottom);
  } else if (view->openLinkUrl) {
    // A picture that cannot be picked as an image still acts as part of the link around it.
    LinkAreaAdd(view, view->openLinkUrl, view->openLinkItem, view->openLinkPara, false, left, right, top,
                bottom);
  }
}
