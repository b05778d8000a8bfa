// The frame tree of a frameset view: the measure pass makes, reuses or
// drops nodes in document order (with the edit hints of the frameset
// editor), the layout pass places them, lays out the FRAME leaves and adds
// the borders.
#include <algorithm>
#include <cstring>
#include <string>
#include <cstdlib>
#include <strings.h>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "view/view.h"

namespace {

// Keeps a tree of cells matched to the FRAMESET text by walking the text twice. FrameTreeReparse
// first runs MeasureFrameset, which settles which nodes exist and how much room they need, then
// LayoutFrameset, which gives them rectangles, pages and views. Layout takes nodes purely by
// position, so both passes must accept and skip the same items in the same order. Serials number
// the nodes in document order and tie the edit hints to them. Window work goes through the
// installed hooks, which are tested before each call.
FrameHooks hooks;

bool TopShowsFrames(const View* view) { return view && (view->frameFlags & kViewShowFrames); }

// The cursor both passes share. next is the node after last, or the first child of parent when
// last is null, and LinkToNext depends on this. A nested FRAMESET moves the cursor into its
// children and must put it back behind itself.
struct FrameParseState {
  View* view = nullptr;
  View* top = nullptr;
  FrameNode* parent = nullptr;
  FrameNode* next = nullptr;   // the next existing node that may be reused
  FrameNode* last = nullptr;   // the last node made or reused
  // The edit hints, -1 when unset. deletePos, insertPos and newPos are compared with the serial
  // about to be given out, deleteSerial with the one a node got in an earlier pass. count is how
  // many nodes to delete or insert.
  int32_t deletePos = -1, deleteSerial = -1, insertPos = -1, newPos = -1, count = 0;
  int32_t serial = 0;
  int smallest = 0;
  int depth = 0;  // FRAMESETs open in the pass, the root one included
  int frameViews = 0;  // in the whole window, kept up as views are made
};

// Whether a FRAMESET inside the one being walked is passed over: one nested
// deeper than kFrameMaxSetDepth counts as no cell (a filler takes its
// place), so a page of FRAMESETs inside FRAMESETs ends cleanly.
bool TooDeep(const FrameParseState& st) { return st.depth >= kFrameMaxSetDepth; }

// Goes through unsigned char because a byte of 128 or more in a signed char would be negative and
// never equal its code.
unsigned U(const char* p, int i) { return static_cast<unsigned char>(p[i]); }
bool IsItem(const char* p) { return U(p, 0) == kTagByte; }
bool IsStart(const char* p, int code) { return IsItem(p) && U(p, 3) == static_cast<unsigned>(code); }
// An end item has TAG_END as its code and the code of the tag it closes in the first attribute
// byte, so the length is checked before that byte is read.
bool IsEnd(const char* p, int code) {
  return IsItem(p) && U(p, 3) == TAG_END && html_item_attr_len(p) >= 1 && U(p, 4) == static_cast<unsigned>(code);
}

// limit leaves out the closing null, hence the extra byte. A missing attribute and an empty one
// both come back as an empty text.
std::string Attr(const char* item, const char* name, int limit) {
  std::string buf(static_cast<size_t>(limit) + 1, '\0');
  if (!html_item_attr(item, buf.data(), limit + 1, name)) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Without the hook this is 16 + 10 = 26 pixels.
int Smallest() { return (hooks.scrollBarWidth ? hooks.scrollBarWidth() : 16) + 10; }

// The link that leads to st.next: from the last node, the parent or the root.
FrameNode** LinkToNext(FrameParseState& st) {
  // last has to be tested first: with a sibling already taken, the parent's firstChild would lead
  // back to the start of the list.
  if (st.last) return &st.last->next;
  if (st.parent) return &st.parent->firstChild;
  return &st.view->frameTree;
}

// Links the node in front of st.next but leaves the cursor alone; TakeNode moves it afterwards.
FrameNode* NewNode(FrameParseState& st) {
  auto* n = new FrameNode();
  n->parent = st.parent;
  n->next = st.next;
  *LinkToNext(st) = n;
  return n;
}

// Takes st.next out of the tree alone, its children (if any) in its place.
void DropOne(FrameParseState& st) {
  FrameNode* n = st.next;
  FrameNode** link = LinkToNext(st);
  FrameNode* after = n->next;
  if (FrameNode* c = n->firstChild) {
    FrameNode* lastChild = c;
    // The children move up one level, so each needs the new parent, and the last one is joined to
    // what followed the dropped node.
    for (FrameNode* k = c; k; k = k->next) {
      k->parent = st.parent;
      lastChild = k;
    }
    lastChild->next = after;
    *link = c;
  } else {
    *link = after;
  }
  // FrameTreeFree also frees children and following siblings, so both links must be cut or the
  // nodes just moved up would go too.
  n->firstChild = nullptr;
  n->next = nullptr;
  FrameTreeFree(n, false);
  st.next = *link;
}

void DropNext(FrameParseState& st) {
  if (st.count < 1) {
    DropOne(st);
    // Each drop uses up one hint, deletePos before deleteSerial, so that TakeNode can drop twice
    // in one call when both are set.
    if (st.deletePos == -1) st.deleteSerial = -1;
    else st.deletePos = -1;
    return;
  }
  FrameNode** link = LinkToNext(st);
  // Whole subtrees go until count nodes are freed. With count 3, a FRAMESET holding two plain
  // frames frees 3 nodes and ends the loop.
  while (st.count >= 1 && *link) {
    FrameNode* n = *link;
    *link = n->next;
    n->next = nullptr;
    st.count -= FrameTreeFree(n, false);
  }
  st.deletePos = -1;
  st.next = *link;
}

// Takes the node of the next FRAMESET start item, FRAME item or filler cell.
FrameNode* TakeNode(FrameParseState& st, bool frameset) {
  FrameNode* node = nullptr;
  const int32_t s = st.serial;
  // st.next has not been renumbered yet, so its serial is still the old one and can be matched
  // with deleteSerial.
  if (s == st.deletePos || (st.next && st.next->serial == st.deleteSerial && st.deleteSerial >= 0)) {
    if (st.next) DropNext(st);
    if (st.next && st.deleteSerial >= 0 && st.next->serial == st.deleteSerial) DropNext(st);
    node = st.next ? st.next : NewNode(st);
  } else if (s == st.insertPos && st.count > 0) {
    node = NewNode(st);
    // The position moves along with the serial: count 2 at position 5 gives new nodes to serials 5
    // and 6, and then the hint is cleared.
    ++st.insertPos;
    if (--st.count == 0) st.insertPos = -1;
  } else if (s == st.insertPos) {
    if (frameset && st.next) {
      // The existing frame is wrapped into a new FRAMESET.
      FrameNode* wrapped = st.next;
      FrameNode** link = LinkToNext(st);
      node = new FrameNode();
      node->parent = st.parent;
      node->next = wrapped->next;
      *link = node;
      // The wrapped frame becomes an only child. Its old siblings already follow the new FRAMESET,
      // and keeping this link would put them in both lists.
      wrapped->next = nullptr;
      wrapped->parent = node;
      node->firstChild = wrapped;
    } else {
      node = NewNode(st);
    }
    st.insertPos = -1;
  } else if (s == st.newPos) {
    // newPos needs no clearing: serials only rise within a pass, so it can match only once.
    node = NewNode(st);
  } else {
    node = st.next ? st.next : NewNode(st);
  }
  node->serial = st.serial++;
  // Every node starts at the smallest size. RowCount and the end of MeasureFrameset raise it for a
  // FRAMESET, while a leaf keeps it.
  node->neededWidth = node->neededHeight = static_cast<int16_t>(st.smallest);
  st.last = node;
  st.next = node->next;
  return node;
}

// Counts a measured child into its row.
struct RowCount {
  int r = 0, c = 0, rowWidth = 0, rowHeight = 0, total = 0;
  void Add(FrameNode* parent, FrameNode* child) {
    rowWidth += child->neededWidth;
    rowHeight = std::max<int>(rowHeight, child->neededHeight);
    child->row = static_cast<int16_t>(r);
    child->col = static_cast<int16_t>(c);
    // A full row closes here: the widest row sets the parent's needed width and the row heights
    // add up in total. Rows 52 and 78 wide give 78. cols is at least 1, as FrameSpecCount never
    // returns less.
    if (++c >= parent->cols) {
      parent->neededWidth = static_cast<int16_t>(std::min(32767, std::max<int>(parent->neededWidth, rowWidth)));
      total += rowHeight;
      ++r;
      c = 0;
      rowWidth = rowHeight = 0;
    }
  }
};

// p stands on the FRAMESET start item. The result is the position after its end item, or the end
// of the text when there is none. On return st.last is this FRAMESET's node, which the caller
// counts as one cell.
const char* MeasureFrameset(FrameParseState& st, const char* text, const char* p) {
  FrameNode* node = TakeNode(st, true);
  FrameNode* savedParent = st.parent;
  st.parent = node;
  st.next = node->firstChild;
  st.last = nullptr;
  // Only the number of entries matters here; pixel sizes wait for the layout pass, which needs the
  // children's minimums first.
  node->rows = static_cast<int16_t>(FrameSpecCount(Attr(p, "ROWS", 399).c_str()));
  node->cols = static_cast<int16_t>(FrameSpecCount(Attr(p, "COLS", 399).c_str()));
  RowCount rc;
  p += html_item_len(p);
  while (*p && !IsEnd(p, TAG_FRAMESET)) {
    // Items beyond rows times cols cells take no node and no serial. A nested FRAMESET is skipped
    // whole, or its end item would be taken for this one's.
    if (rc.r >= node->rows) {
      p = IsStart(p, TAG_FRAMESET) ? html_skip_element(p) : p + html_item_len(p);
      continue;
    }
    if (IsStart(p, TAG_FRAMESET) && TooDeep(st)) {
      p = html_skip_element(p);
    } else if (IsStart(p, TAG_FRAMESET)) {
      ++st.depth;
      p = MeasureFrameset(st, text, p);
      --st.depth;
      rc.Add(node, st.last);
    } else if (IsStart(p, TAG_FRAME)) {
      rc.Add(node, TakeNode(st, false));
      p += html_item_len(p);
    } else {
      p += html_item_len(p);
    }
  }
  if (*p) p += html_item_len(p);
  // Cells without an item still get nodes, so the grid is always full and the last row is counted
  // too.
  while (rc.r < node->rows) {
    FrameNode* filler = TakeNode(st, false);
    filler->editOffset = static_cast<int32_t>(p - text);
    rc.Add(node, filler);
  }
  node->neededHeight = static_cast<int16_t>(std::min(32767, std::max(rc.total, st.smallest)));
  // A node deleted at the end of the list has no item after it to trigger the drop in TakeNode, so
  // it is dropped here.
  if (st.next && (st.serial == st.deletePos || (st.deleteSerial >= 0 && st.next->serial == st.deleteSerial)))
    DropNext(st);
  // Nodes left over mean that the hints did not fit the change in the text.
  if (st.next) ReportInternalError("FS parsing mixup");
  st.parent = savedParent;
  st.last = node;
  st.next = node->next;
  return p;
}

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Stores a node's rectangle; a cell narrower than its insets gets an empty
// one rather than a negative size.
void NodePlace(FrameNode* node, int x, int y, int w, int h, int32_t offset) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  x = Clamp16(x);
  y = Clamp16(y);
  w = Clamp16(w);
  h = Clamp16(h);
  // The flags compare against the old rectangle, so they are worked out before it is overwritten,
  // and after clamping: an unclamped 40000 would differ from the stored 32767 at every layout.
  node->flags = 0;
  if (node->x != x || node->y != y) node->flags |= kFrameNodeMoved;
  if (node->width != w || node->height != h) node->flags |= kFrameNodeResized;
  node->x = static_cast<int16_t>(x);
  node->y = static_cast<int16_t>(y);
  node->width = static_cast<int16_t>(w);
  node->height = static_cast<int16_t>(h);
  node->tagOffset = offset;
  node->editOffset = offset;
}

void BorderAdd(View* view, const FrameBorder& b) {
  if (!view->frameBorders) view->frameBorderCapacity = 0;
  if (view->frameBorderCount >= view->frameBorderCapacity) {
    // The capacity is a 16-bit number. Growing by tens it stops at 32760, and further borders are
    // dropped, as they are when memory runs out.
    if (view->frameBorderCapacity > 32767 - 10) return;
    const int cap = view->frameBorderCapacity + 10;
    auto* grown = static_cast<FrameBorder*>(myalloc(sizeof(FrameBorder) * static_cast<size_t>(cap)));
    if (!grown) return;
    for (int i = 0; i < view->frameBorderCount; ++i) grown[i] = view->frameBorders[i];
    myfree(view->frameBorders);
    view->frameBorders = grown;
    view->frameBorderCapacity = static_cast<int16_t>(cap);
  }
  view->frameBorders[view->frameBorderCount++] = b;
}

void AddBorders(View* view, const char* item, int x, int y, int w, int h, const int16_t* widths, int cols,
                const int16_t* heights, int rows) {
  // -1 stands for no colour of its own, for a missing BORDERCOLOR and for one that ColourFromStyle
  // answers with -1.
  int32_t colour = -1;
  const std::string bc = Attr(item, "BORDERCOLOR", 39);
  if (!bc.empty()) {
    const Colour c = ColourFromStyle(bc.c_str(), true);
    if (c != -1) colour = c & 0xFFFFFF;
  }
  const int right = x + w;
  auto seg = [&](int top, int left, int bottom, int rgt, int hit) {
    FrameBorder b;
    b.top = Clamp16(top);
    b.left = Clamp16(left);
    b.bottom = Clamp16(bottom);
    b.right = Clamp16(rgt);
    b.hitExtent = Clamp16(hit);
    b.colour = colour;
    BorderAdd(view, b);
  };
  int cx = x;
  // Each column but the last adds the vertical line on its right and its own pieces of the
  // horizontal lines; the last column's pieces follow in the second loop. Two columns by two rows
  // give one vertical and two horizontal segments.
  for (int i = 0; i < cols - 1; ++i) {
    const int bx = cx + widths[i];
    seg(y, bx, y + h - 1, bx, bx);
    int cy = y;
    for (int j = 0; j < rows - 1; ++j) {
      const int hy = cy + heights[j];
      seg(hy, cx, hy, cx + widths[i] - 1, right);
      cy += heights[j] + kFrameGap;
    }
    cx += widths[i] + kFrameGap;
  }
  int cy = y;
  for (int j = 0; j < rows - 1; ++j) {
    const int hy = cy + heights[j];
    seg(hy, cx, hy, right - 1, right);
    cy += heights[j] + kFrameGap;
  }
}

// Whether page is shown by view or by a frame parent above it, or the
// chain is already as deep as frames may nest.
bool PageContainsFrame(View* view, DocInfo* page) {
  int depth = 0;
  for (View* v = view; v; v = v->frameParent, ++depth)
    if (v->doc == page || depth >= kFrameMaxNesting) return true;
  return false;
}

// A view without a frame parent is at 0, a frame directly in it at 1.
int Nesting(View* view) {
  int depth = 0;
  for (View* v = view; v && v->frameParent; v = v->frameParent) ++depth;
  return depth;
}

// Makes the uneditable page a frame gets when its SRC may not be shown; null when the hook is
// missing or makes none.
DocInfo* LockedFramePage(View* view) {
  DocInfo* page = hooks.newFramePage ? hooks.newFramePage(view->doc) : nullptr;
  if (page) page->flags |= kDocNotEditable;
  return page;
}

// Also counts the frames of frameset pages shown inside frames, since kFrameMaxPerWindow is for
// the whole window.
int CountFrameViews(const FrameNode* n) {
  int count = 0;
  for (; n; n = n->next) {
    if (n->view) count += 1 + CountFrameViews(n->view->frameTree);
    count += CountFrameViews(n->firstChild);
  }
  return count;
}

// Gives a leaf its rectangle, page, view and attributes. item is null for a filler cell, which
// then counts as having no attributes.
void LayoutLeaf(FrameParseState& st, FrameNode* node, const char* item, int32_t offset, int x, int y, int w,
                int h) {
  NodePlace(node, x, y, w, h, offset);
  // Goes on with the clamped values, so the window gets the same rectangle as the node.
  x = node->x;
  y = node->y;
  w = node->width;
  h = node->height;
  View* v = st.view;
  DocInfo* p = v->doc;
  View* f = node->view;
  // Past the window's cap a new cell stays empty: no view, no fetch.
  if (!f && st.frameViews >= kFrameMaxPerWindow) {
    if (node->firstChild) {
      // Counted before the tree is freed, while its views can still be found.
      st.frameViews -= CountFrameViews(node->firstChild);
      FrameTreeFree(node->firstChild, false);
      node->firstChild = nullptr;
      node->rows = node->cols = 0;
    }
    return;
  }
  if (node->firstChild) {
    // A FRAMESET that became a FRAME loses its children.
    FrameTreeFree(node->firstChild, false);
    node->firstChild = nullptr;
    node->rows = node->cols = 0;
  }
  // The page is chosen in a fixed order: the one the user navigated to, the one SRC names, the
  // untouched untitled page already there, the new page another view shows in this cell, and last
  // a fresh page.
  DocInfo* page = nullptr;
  std::string load;
  const std::string src = item ? Attr(item, "SRC", 599) : std::string();
  std::string fragment;
  if (f && (f->frameFlags & kViewFrameNavigated) && f->doc) {
    page = f->doc;
  } else if (!src.empty()) {
    std::string bare = src;
    // The address ends at the first '#' but the fragment starts after the last one: "a.htm#b#c"
    // gives page "a.htm" and fragment "c".
    if (size_t hash = src.rfind('#'); hash != std::string::npos) {
      fragment = src.substr(hash + 1);
      bare = src.substr(0, src.find('#'));
    }
    DocInfo* found = PageFind(bare.c_str(), p->url, p->baseHref);
    // A page not open yet is created here but fetched only further down, once there is a view to
    // load it into. load stays empty for a page already open, so that one is not fetched again.
    if (!found && Nesting(v) + 1 < kFrameMaxNesting) {
      page = PageNew(bare.c_str(), p->url, p->baseHref, nullptr);
      if (page) load = page->url ? page->url : "";
    } else if (!found || PageContainsFrame(v, found)) {
      // A frame may not show a page that contains it, nor nest past the limit.
      page = f ? f->doc : LockedFramePage(v);
    } else {
      page = found;
    }
  } else if (f && f->doc && (f->doc->flags & kDocUntitled) && !(f->doc->flags & kDocModified) &&
             !f->doc->framesetText) {
    // Keeping the untouched page spares each new layout from making another one.
    page = f->doc;
  }
  if (!page) {
    // Two views of one frameset number their cells alike, so an equal serial and tag offset mean
    // the same cell, and both views then share its new page.
    for (View* other = p->views; other && !page; other = other->nextView) {
      if (other == v || !other->frameTree) continue;
      FrameNode* shared = FrameTreeFindBySerial(other->frameTree, node->serial);
      if (shared && shared->tagOffset == node->tagOffset && shared->view && shared->view->doc &&
          (shared->view->doc->flags & kDocNewPage))
        page = shared->view->doc;
    }
  }
  if (!page) page = hooks.newFramePage ? hooks.newFramePage(p) : nullptr;
  if (!page) return;
  bool redraw = false;
  // Scroll bars are on unless SCROLLING is "No" in any case; "Auto" or a missing attribute keeps
  // them.
  const bool scroll = Attr(item ? item : "", "SCROLLING", 20).empty() ||
                      strcasecmp(Attr(item ? item : "", "SCROLLING", 20).c_str(), "No") != 0;
  const bool shown = TopShowsFrames(st.top);
  if (f && f->doc != page && hooks.setDocument) hooks.setDocument(f, page);
  if (!f) {
    f = hooks.makeFrameView ? hooks.makeFrameView(v, page, x, y, w, h, scroll, shown) : nullptr;
    if (!f) return;
    ++st.frameViews;
    if (scroll) f->frameFlags |= kViewFrameScrollBars;
    if (!fragment.empty()) {
      myfree(f->pendingFragment);
      f->pendingFragment = mystrdup(fragment.c_str());
    }
  } else {
    // Cleared first because NAME is read again below; a name taken out of the item would otherwise
    // stay on the view.
    FrameViewSetName(f, nullptr);
    const bool had = (f->frameFlags & kViewFrameScrollBars) != 0;
    if (scroll) f->frameFlags |= kViewFrameScrollBars;
    else f->frameFlags &= ~kViewFrameScrollBars;
    if (shown && (node->flags & (kFrameNodeMoved | kFrameNodeResized)) && hooks.moveFrameWindows)
      hooks.moveFrameWindows(f, x, y, w, h);
    redraw = (node->flags & kFrameNodeResized) || had != scroll;
  }
  node->view = f;
  if (!load.empty() && hooks.loadFrame) {
    std::string url = load;
    if (!fragment.empty()) url += "#" + fragment;
    hooks.loadFrame(f, url.c_str(), p->url);
  }
  const std::string name = item ? Attr(item, "NAME", 200) : std::string();
  if (!name.empty()) FrameViewSetName(f, name.c_str());
  const std::string mw = item ? Attr(item, "MARGINWIDTH", 20) : std::string();
  const std::string mh = item ? Attr(item, "MARGINHEIGHT", 20) : std::string();
  // atoi turns a value that is not a number into 0; the defaults are for a missing or empty
  // attribute only.
  const int32_t marginW = mw.empty() ? 18 : std::atoi(mw.c_str());
  const int32_t marginH = mh.empty() ? 15 : std::atoi(mh.c_str());
  if (marginW != f->marginWidth || marginH != f->marginHeight) {
    f->marginWidth = marginW;
    f->marginHeight = marginH;
    if (hooks.markNeedsFormat) hooks.markNeedsFormat(f);
  } else if (redraw && hooks.markNeedsFormat) {
    hooks.markNeedsFormat(f);
  }
}

// Expects st.next to be the node the measure pass took for this item, and leaves the cursor behind
// it again. Returns the same text position as MeasureFrameset would.
const char* LayoutFrameset(FrameParseState& st, const char* text, const char* p, int x, int y, int w, int h) {
  FrameNode* node = st.next;
  if (!node) {
    ReportInternalError("Bad FSing");
    return html_skip_element(p);
  }
  NodePlace(node, x, y, w, h, static_cast<int32_t>(p - text));
  if (node->view) {
    // A FRAME that became a FRAMESET: its view goes, with the frames of a
    // frameset page it showed.
    View* f = node->view;
    // The parent's activeFrame is cleared before the view is destroyed, or it would point at a
    // view that is gone.
    if (f->frameParent && f->frameParent->activeFrame == f) f->frameParent->activeFrame = nullptr;
    FrameTreeFree(f->frameTree, false);
    f->frameTree = nullptr;
    FrameViewForget(f);
    if (hooks.destroyFrameView) hooks.destroyFrameView(f, false);
    node->view = nullptr;
  }
  View* v = st.view;
  node->firstBorder = node->endBorder = v->frameBorderCount;
  FrameNode* savedParent = st.parent;
  st.parent = node;
  st.last = nullptr;
  st.next = node->firstChild;
  int16_t heights[kFrameMaxEntries], widths[kFrameMaxEntries];
  // FrameSpecParse reads the node's cols and its children's needed sizes, so the measure pass has
  // to have run.
  const int rows = FrameSpecParse(Attr(p, "ROWS", 299).c_str(), h, node, true, st.smallest, heights);
  const int cols = FrameSpecParse(Attr(p, "COLS", 299).c_str(), w, node, false, st.smallest, widths);
  node->rows = static_cast<int16_t>(rows);
  node->cols = static_cast<int16_t>(cols);
  // Added before any child is laid out, so this FRAMESET's own borders are one unbroken run from
  // firstBorder up to, but not including, endBorder.
  AddBorders(v, p, x, y, w, h, widths, cols, heights, rows);
  node->endBorder = v->frameBorderCount;
  int r = 0, c = 0, cx = x, cy = y;
  // Moves to the next cell: right by the column's width and the gap, or back to x and down one row
  // after the last column. heights[r] must be read before r goes up.
  auto advance = [&](FrameNode* child) {
    if (child) {
      child->row = static_cast<int16_t>(r);
      child->col = static_cast<int16_t>(c);
    }
    cx += widths[c] + kFrameGap;
    if (++c >= cols) {
      cx = x;
      c = 0;
      cy += heights[r] + kFrameGap;
      ++r;
    }
  };
  const char* start = p;
  p += html_item_len(p);
  bool bad = false;
  while (*p && !IsEnd(p, TAG_FRAMESET)) {
    if (r >= rows || bad) {
      p = IsStart(p, TAG_FRAMESET) ? html_skip_element(p) : p + html_item_len(p);
      continue;
    }
    if (IsStart(p, TAG_FRAMESET) && TooDeep(st)) {
      p = html_skip_element(p);
    } else if (IsStart(p, TAG_FRAMESET)) {
      if (!st.next) {
        ReportInternalError("Bad FSing");
        // p stays where it is; the next round then takes the skipping branch up to the end item,
        // so the caller goes on at the right place.
        bad = true;
        continue;
      }
      ++st.depth;
      // A nested FRAMESET fills its whole cell, while a FRAME is set in by kFrameInset on each
      // side.
      p = LayoutFrameset(st, text, p, cx, cy, widths[c], heights[r]);
      --st.depth;
      advance(st.last);
    } else if (IsStart(p, TAG_FRAME)) {
      FrameNode* leaf = st.next;
      if (!leaf) {
        ReportInternalError("Bad FSing");
        bad = true;
        continue;
      }
      LayoutLeaf(st, leaf, p, static_cast<int32_t>(p - text), cx + kFrameInset, cy + kFrameInset,
                 widths[c] - 2 * kFrameInset, heights[r] - 2 * kFrameInset);
      st.last = leaf;
      st.next = leaf->next;
      advance(leaf);
      p += html_item_len(p);
    } else {
      p += html_item_len(p);
    }
  }
  (void)start;
  // The offset of the end item, or of the end of the text without one: where a filler cell's FRAME
  // would be inserted.
  const int32_t endOffset = static_cast<int32_t>(p - text);
  if (*p) p += html_item_len(p);
  while (r < rows && !bad) {
    FrameNode* filler = st.next;
    if (!filler) {
      ReportInternalError("Bad FSing");
      break;
    }
    LayoutLeaf(st, filler, nullptr, -1, cx + kFrameInset, cy + kFrameInset, widths[c] - 2 * kFrameInset,
               heights[r] - 2 * kFrameInset);
    if (endOffset < 0) ReportInternalError("Bleet!");
    // Set after LayoutLeaf, because NodePlace has just put the filler's -1 in both offsets.
    filler->editOffset = endOffset;
    st.last = filler;
    st.next = filler->next;
    advance(filler);
  }
  st.parent = savedParent;
  st.last = node;
  st.next = node->next;
  return p;
}

}  // namespace

void FrameHooksInstall(const FrameHooks& h) { hooks = h; }
const FrameHooks& FrameHooksGet() { return hooks; }

View* FrameTopView(View* view) {
  // The guard ends the walk after 1000 steps even if the parent links form a ring.
  int guard = 0;
  while (view && view->frameParent && guard++ < 1000) view = view->frameParent;
  return view;
}

void FrameTreeReparse(View* view, int32_t deletePos, int32_t deleteSerial, int32_t insertPos, int32_t newPos,
                      int32_t count) {
  // Does nothing for a page without frameset text, or with text that does not begin with a
  // FRAMESET.
  if (!view || !view->doc || !view->doc->framesetText) return;
  const char* text = view->doc->framesetText;
  if (!IsStart(text, TAG_FRAMESET)) return;
  FrameParseState st;
  st.view = view;
  st.top = FrameTopView(view);
  st.next = view->frameTree;
  st.deletePos = deletePos;
  st.deleteSerial = deleteSerial;
  st.insertPos = insertPos;
  st.newPos = newPos;
  st.count = count;
  st.smallest = Smallest();
  st.depth = 1;
  MeasureFrameset(st, text, text);
  // Nodes left after the root FRAMESET (a root that was deleted) go.
  if (view->frameTree && view->frameTree->next) {
    FrameTreeFree(view->frameTree->next, false);
    view->frameTree->next = nullptr;
  }
  // Layout adds all borders again from zero; the array and its capacity are kept for reuse.
  view->frameBorderCount = 0;
  st.parent = nullptr;
  st.next = view->frameTree;
  st.last = nullptr;
  st.depth = 1;
  // Counted from the top view and after the measure pass, so frames just dropped no longer use up
  // the window's cap.
  st.frameViews = CountFrameViews(st.top ? st.top->frameTree : nullptr);
  LayoutFrameset(st, text, text, 0, 0, view->windowWidth, view->windowHeight);
}

void FrameTreeBuild(View* view) {
  if (!view) return;
  // Without hints, existing nodes are reused purely by their position in the text.
  FrameTreeReparse(view, -1, -1, -1, -1, 0);
  if (!view->frameTree || view->activeFrame) return;
  View* current = FrameTopView(view);
  // Follows activeFrame to the innermost active view. Only when that is neither this view nor one
  // in its tree is the last leaf activated.
  if (current && current->activeFrame) {
    for (View* v = current; v; v = v->activeFrame) current = v;
  }
  if (current == view || FrameViewInTree(view, current)) return;
  if (View* last = FrameTreeLastLeafView(view->frameTree)) FrameActivate(last);
}

// Frees the node with its children, the siblings after it and the trees of frameset pages shown in
// them, and returns the number of nodes, which DropNext subtracts. To free one subtree alone,
// clear its next first.
int FrameTreeFree(FrameNode* node, bool keepWindows) {
  int freed = 0;
  while (node) {
    FrameNode* next = node->next;
    if (node->firstChild) freed += FrameTreeFree(node->firstChild, keepWindows);
    if (View* v = node->view) {
      // Done while the parent can still be reached through v, so no activeFrame is left pointing
      // at the destroyed view.
      if (v->frameParent && v->frameParent->activeFrame == v) v->frameParent->activeFrame = nullptr;
      if (v->frameTree) {
        freed += FrameTreeFree(v->frameTree, keepWindows);
        v->frameTree = nullptr;
      }
      FrameViewForget(v);
      if (hooks.destroyFrameView) hooks.destroyFrameView(v, keepWindows);
    }
    delete node;
    ++freed;
    node = next;
  }
  return freed;
}

void FramesetFreeTrees(DocInfo* page) {
  if (!page) return;
  for (View* v = page->views; v; v = v->nextView) {
    FrameTreeFree(v->frameTree, false);
    v->frameTree = nullptr;
    v->activeFrame = nullptr;
  }
}

void FramesetRelayoutViews(DocInfo* page) {
  if (!page) return;
  for (View* v = page->views; v; v = v->nextView) {
    if (!v->frameTree) continue;
    FrameTreeReparse(v, -1, -1, -1, -1, 0);
    if (hooks.markNeedsFormat) hooks.markNeedsFormat(v);
  }
}

void FrameTreeSetVisible(FrameNode* node, bool visible) {
  for (; node; node = node->next) {
    if (node->firstChild) FrameTreeSetVisible(node->firstChild, visible);
    if (node->view && hooks.showFrameWindow) hooks.showFrameWindow(node->view, visible);
  }
}

// Searches nested FRAMESETs but not the trees of frameset pages shown in the frames. view must not
// be null, since an empty cell would match it.
FrameNode* FrameTreeFindByView(FrameNode* node, const View* view) {
  for (; node; node = node->next) {
    if (node->view == view) return node;
    if (FrameNode* f = FrameTreeFindByView(node->firstChild, view)) return f;
  }
  return nullptr;
}

FrameNode* FrameTreeFindBySerial(FrameNode* node, int32_t serial) {
  for (; node; node = node->next) {
    if (node->serial == serial) return node;
    if (FrameNode* f = FrameTreeFindBySerial(node->firstChild, serial)) return f;
  }
  return nullptr;
}

FrameNode* FrameNodeOfView(const View* view) {
  if (!view || !view->frameParent) return nullptr;
  // The node holds the view of the frame's history shown now; any view of
  // that history belongs to the same node.
  const View* oldest = view;
  // Goes back to the oldest view of the history and then forward through all of it. Both guards
  // end the walk should the links form a ring.
  for (int guard = 0; oldest->back && guard < 10000; ++guard) oldest = oldest->back;
  int guard = 0;
  for (const View* v = oldest; v && guard < 10000; v = v->forward, ++guard)
    if (FrameNode* n = FrameTreeFindByView(view->frameParent->frameTree, v)) return n;
  return nullptr;
}

// Takes the last sibling on each level and goes down to its children; null for an empty tree or a
// last cell without a view.
View* FrameTreeLastLeafView(FrameNode* node) {
  while (node) {
    while (node->next) node = node->next;
    if (!node->firstChild) break;
    node = node->firstChild;
  }
  return node ? node->view : nullptr;
}

bool FrameViewInTree(const View* view, const View* other) {
  if (!view || !other) return false;
  if (view == other) return true;
  return FrameTreeFindByView(view->frameTree, other) != nullptr;
}

const char* FrameViewName(const View* view) { return view ? view->frameName : nullptr; }

void FrameViewSetName(View* view, const char* name) {
  if (!view) return;
  // The old name is freed before the new one is copied, so name must not be the view's own
  // frameName.
  myfree(view->frameName);
  view->frameName = name ? mystrdup(name) : nullptr;
}

// Releases what the frame code keeps for a view, but not the view itself; callers run it just
// before destroyFrameView.
void FrameViewForget(View* view) {
  if (!view) return;
  FrameEditViewGoes(view);
  myfree(view->frameBorders);
  view->frameBorders = nullptr;
  view->frameBorderCount = 0;
  view->frameBorderCapacity = 0;
}
