// The frameset editor: hover zones over borders and edges, the drag with
// its outline and limits, and the edits a release makes (resize, add,
// delete), each one undo step of the frameset page.
#include "frames/frameset_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "document/page.h"
#include "document/undo.h"
#include "frames/frame_text.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/view.h"

using namespace frametext;

namespace {

// Each hook is tested before it is called, so one that is not installed just drops its effect: no
// status text, no pointer shape, no refusal of an edit, no question about saving.
FrameEditHooks editHooks;
constexpr const char* kAppName = "brelvo";

int ScrollBar() {
  const FrameHooks& h = FrameHooksGet();
  // The smallest cell sizes used by drags and splits are built on this width, so 16 pixels serve
  // until the hook is there.
  return h.scrollBarWidth ? h.scrollBarWidth() : 16;
}

void Status(View* v, const char* text) {
  if (editHooks.setStatus) editHooks.setStatus(v, text);
}

void PageState(View* v) {
  if (editHooks.showPageState) editHooks.showPageState(v);
  else Status(v, "");
}

// The edits ask this before they change any text. A view without a page or without frameset text
// counts as refused, so after a false answer the callers may read both without further checks.
bool Refused(View* v) {
  if (!v || !v->doc || !v->doc->framesetText) return true;
  return editHooks.editRefused && editHooks.editRefused(v->doc, v);
}

// A filler cell passes this test too. It may have no item of its own in the text (tagOffset is
// negative), so tagOffset must be checked before the item is read.
bool IsFrame(const FrameNode* n) { return n && n->rows == 0 && n->cols == 0 && !n->firstChild; }

// A cell's extent along x (vertical true) or y: a frame's rectangle lies 3
// pixels inside its cell.
int CellStart(const FrameNode* n, bool alongX) {
  return (alongX ? n->x : n->y) - (IsFrame(n) ? kFrameInset : 0);
}
// The end is the first pixel after the cell, where the next border starts: a frame with x 3 and
// width 194 has the cell from 0 to 200.
int CellEnd(const FrameNode* n, bool alongX) {
  return (alongX ? n->x + n->width : n->y + n->height) + (IsFrame(n) ? kFrameInset : 0);
}

// The node itself is counted. As serials run in pre-order, a node's serial plus this count is the
// serial that follows its whole subtree.
int Subtree(const FrameNode* n) {
  int count = 1;
  for (const FrameNode* c = n->firstChild; c; c = c->next) count += Subtree(c);
  return count;
}

FrameNode* ChildNumber(FrameNode* p, int i) {
  FrameNode* c = p ? p->firstChild : nullptr;
  while (c && i-- > 0) c = c->next;
  return c;
}

int ChildCount(const FrameNode* p) {
  int n = 0;
  for (const FrameNode* c = p->firstChild; c; c = c->next) ++n;
  return n;
}

FrameNode* ChildAt(FrameNode* p, int row, int col) {
  for (FrameNode* c = p->firstChild; c; c = c->next)
    if (c->row == row && c->col == col) return c;
  return nullptr;
}

// The FRAMESET whose own borders hold border index i.
FrameNode* BorderOwner(FrameNode* n, int i) {
  // Siblings are walked here and descendants by recursion. endBorder is exclusive, so a FRAMESET
  // without borders of its own matches no index and the search goes on into its children.
  for (; n; n = n->next) {
    if (!IsFrame(n) && i >= n->firstBorder && i < n->endBorder) return n;
    if (FrameNode* f = BorderOwner(n->firstChild, i)) return f;
  }
  return nullptr;
}

// Which entry border `local` of the FRAMESET follows, in the order the
// layout adds them: each column's vertical border, then the row borders of
// that column; the row borders of the last column at the end.
bool BorderEntry(const FrameNode* p, int local, bool* vertical, int* entry) {
  // With 2 columns and 2 rows, local 0 is the column border after entry 0, local 1 the row border
  // in the first column and local 2 the row border in the second; both row borders give entry 0.
  // With a single row or column the entry equals local, which the add and delete code counts on.
  int idx = 0;
  for (int i = 0; i < p->cols - 1; ++i) {
    if (idx++ == local) {
      *vertical = true;
      *entry = i;
      return true;
    }
    for (int j = 0; j < p->rows - 1; ++j)
      if (idx++ == local) {
        *vertical = false;
        *entry = j;
        return true;
      }
  }
  for (int j = 0; j < p->rows - 1; ++j)
    if (idx++ == local) {
      *vertical = false;
      *entry = j;
      return true;
    }
  return false;
}

// An entry's kind: its first "*" or "%", or none (pixels).
char EntryKind(const std::string& e) {
  for (char ch : e)
    if (ch == '*' || ch == '%') return ch;
  return 0;
}

bool EntryHasNumber(const std::string& e) { return std::strpbrk(e.c_str(), "0123456789") != nullptr; }

// The leading digits count and the result is at least 1: "30%" gives 30, while a bare "*" and "0"
// both give 1. The splits and merges can therefore treat a bare "*" as "1*".
long EntryNumber(const std::string& e) {
  const long v = std::atol(e.c_str());
  return v < 1 ? 1 : v;
}

std::string Fmt(const char* fmt, long a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// What a drag's outline bar is now: its position along the axis it moves
// on, its extent across, and the range of that position.
struct Bar {
  // Stays false when no cells were found beside the bar. A release then makes no edit, and before
  // and after must not be followed.
  bool valid = false;
  bool vertical = false;
  int pos = 0, from = 0, to = 0;
  int lo = 0, hi = 0;
  FrameNode* before = nullptr;  // the cells beside the bar
  FrameNode* after = nullptr;
};

FrameNode* Target(View* v) {
  // The drag keeps the target's serial, not its node, and looks the node up at each use. The
  // serial is -1 for a drag of a border itself, which has no target.
  return v->frameTargetSerial >= 0 ? FrameTreeFindBySerial(v->frameTree, v->frameTargetSerial) : nullptr;
}

const FrameBorder* SelectedBorder(const View* v) {
  const int b = v->hoveredFrameBorder;
  return b >= 0 && b < v->frameBorderCount ? &v->frameBorders[b] : nullptr;
}

// Works the bar out afresh from the view's drag state and sets the delete
// and cancelled flags.
Bar ComputeBar(View* v) {
  Bar bar;
  v->frameDeleteMode = false;
  v->frameOutlineCancelled = false;
  const FrameBorder* border = SelectedBorder(v);
  const int mode = v->frameEdgeMode;
  const int W = v->windowWidth, H = v->windowHeight;
  // The strips beside a border set both a border and an edge mode, so the border is tested first
  // and gives the starting place. The edge mode alone means an outer edge of the window.
  if (border) {
    bar.vertical = border->left == border->right;
    bar.pos = bar.vertical ? border->left : border->top;
    bar.from = bar.vertical ? border->top : border->left;
    bar.to = bar.vertical ? border->bottom + 1 : border->hitExtent;
  } else if (mode != kFrameEdgeNone) {
    bar.vertical = mode == kFrameEdgeLeft || mode == kFrameEdgeRight;
    bar.pos = mode == kFrameEdgeRight ? W - 7 : mode == kFrameEdgeBottom ? H - 7 : 0;
    bar.from = 0;
    bar.to = bar.vertical ? H : W;
  } else {
    return bar;
  }
  FrameNode* target = Target(v);
  // A new frame splits just the target, so the bar is cut down to the target's extent even when
  // the border it started from is longer.
  if (target) {
    bar.from = bar.vertical ? target->y : target->x;
    bar.to = bar.vertical ? target->y + target->height : target->x + target->width;
  }
  // The whole drag offset is added to the starting place each time, so a limit applied in one step
  // leaves no trace in the next and the bar follows the pointer again as soon as it can.
  bar.pos += bar.vertical ? v->frameDragDx : v->frameDragDy;

  // The cells beside the bar: those of the border in its FRAMESET, else the
  // first (left, top) or last (right, bottom) cell of the node split.
  if (border) {
    FrameNode* owner = BorderOwner(v->frameTree, v->hoveredFrameBorder);
    bool vertical = false;
    int entry = 0;
    if (owner && BorderEntry(owner, v->hoveredFrameBorder - owner->firstBorder, &vertical, &entry)) {
      // In a grid the first row's or first column's cells stand for the whole column or row, since
      // one entry sizes all the cells along it.
      bar.before = vertical ? ChildAt(owner, 0, entry) : ChildAt(owner, entry, 0);
      bar.after = vertical ? ChildAt(owner, 0, entry + 1) : ChildAt(owner, entry + 1, 0);
    }
  } else if (target) {
    FrameNode* cell = target;
    if (!IsFrame(target) && target->firstChild) {
      cell = target->firstChild;
      if (mode == kFrameEdgeRight || mode == kFrameEdgeBottom)
        while (cell->next) cell = cell->next;
    }
    bar.before = bar.after = cell;
  }
  if (!bar.before || !bar.after) return bar;
  bar.valid = true;
  // Both limits are places of the bar itself. Between borders at 200 and 400 the cell before
  // starts at 206, so lo goes back to 200, and hi is 400. At the window's start lo stays 0; at its
  // far side hi is drawn in by 6 so that the bar still fits inside.
  bar.lo = CellStart(bar.before, bar.vertical);
  if (bar.lo != 0) bar.lo -= kFrameGap;
  bar.hi = CellEnd(bar.after, bar.vertical);
  if (bar.hi == (bar.vertical ? W : H)) bar.hi -= kFrameGap;

  if (mode != kFrameEdgeNone) {
    // An edge drag taken back out of the cell it began in adds nothing.
    if (FrameNode* d = FrameNodeAtPoint(v->frameTree, v->frameDownX, v->frameDownY)) {
      // The constants undo the frame's inset and the bar's thickness, so the test asks whether the
      // bar went back past where it started. From a border at 200 the frame after it starts at
      // 209, and 209 - 9 is 200; the frame before it ends at 197, and 197 + 3 is 200. This must
      // run before the limits below, which would move the position.
      const int dStart = bar.vertical ? d->x : d->y;
      const int dSize = bar.vertical ? d->width : d->height;
      if (mode == kFrameEdgeRight || mode == kFrameEdgeBottom)
        v->frameOutlineCancelled = bar.pos > dStart + dSize + (border ? 3 : -4);
      else
        v->frameOutlineCancelled = bar.pos < dStart - (border ? 9 : 3);
    }
    // With a 16-pixel scroll bar g is 32: a new frame dragged from a border at 200 keeps the bar
    // at 232 or more to the right, or at 168 or less to the left.
    const int g = ScrollBar() + 16;
    const int ref = border ? (bar.vertical ? border->left : border->top) : 0;
    if (mode == kFrameEdgeLeft || mode == kFrameEdgeTop) {
      bar.pos = std::max(bar.pos, ref + g);
    } else {
      const int far = border ? ref : (bar.vertical ? W : H);
      bar.pos = std::min(bar.pos, far - g);
    }
  } else if (bar.pos <= bar.lo || bar.pos >= bar.hi) {
    // Pushed onto or past the neighbouring border: releasing deletes.
    bar.pos = std::clamp(bar.pos, bar.lo, bar.hi);
    v->frameDeleteMode = true;
  } else {
    // The cells' needed sizes hold the bar back until the pointer passes lo or hi, where the
    // branch above takes over. The limit of the cell after the bar is applied last, so it wins
    // when there is no room for both.
    const int nb = border ? (bar.vertical ? bar.before->neededWidth : bar.before->neededHeight) : ScrollBar() + 22;
    const int na = border ? (bar.vertical ? bar.after->neededWidth : bar.after->neededHeight) : ScrollBar() + 22;
    bar.pos = std::max(bar.pos, bar.lo + nb - kFrameGap);
    bar.pos = std::min(bar.pos, bar.hi - na + kFrameGap);
  }
  return bar;
}

// The drag outline: a dotted rectangle over the frameset and its frames.
// The frames are child windows above the frameset's own window, so the
// outline's four sides are thin child windows of their own, stacked above
// them; one drag runs at a time.
struct OutlineWindows {
  View* owner = nullptr;
  XvtWindow side[4] = {NULL_WIN, NULL_WIN, NULL_WIN, NULL_WIN};
};
OutlineWindows outline;

void PaintSide(XvtWindow win) {
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  xvt_dwin_clear(win, XVT_COLOR_WHITE);
  XvtCPen pen;
  pen.width = 1;
  pen.style = XVT_PEN_DOT;
  pen.color = XVT_COLOR_BLACK;
  xvt_dwin_set_cpen(win, &pen);
  // A side is a strip one pixel thick, so comparing its width with its height tells which way the
  // dotted line must run.
  const bool across = r.right - r.left >= r.bottom - r.top;
  xvt_dwin_draw_set_pos(win, XvtPoint{0, 0});
  xvt_dwin_draw_line(win, across ? XvtPoint{0, r.right} : XvtPoint{r.bottom, 0});
}

long OutlineSideEvent(XvtWindow win, XvtEvent* ev) {
  if (ev->type == E_UPDATE || ev->type == E_SIZE) PaintSide(win);
  return 0;
}

void DestroyOutline() {
  for (XvtWindow& w : outline.side) {
    // The sides are children of the view's window and may have gone with it, so a handle is
    // checked before it is destroyed.
    if (w && xvt_vobj_is_valid(w)) xvt_vobj_destroy(w);
    w = NULL_WIN;
  }
  outline.owner = nullptr;
}

void DrawOutline(View* v) {
  if (!v->win) return;
  // Sides made for another view are children of that view's window and cannot be reused here.
  if (outline.owner != v) DestroyOutline();
  outline.owner = v;
  // frameOutline holds left, top, right, bottom, while an XvtRect is filled as top, left, bottom,
  // right. FrameEditOutlineRect makes the same swap.
  const short l = v->frameOutline[0], t = v->frameOutline[1], r = v->frameOutline[2], b = v->frameOutline[3];
  const XvtRect sides[4] = {{t, l, b, static_cast<short>(l + 1)},
                            {t, static_cast<short>(r - 1), b, r},
                            {t, l, static_cast<short>(t + 1), r},
                            {static_cast<short>(b - 1), l, b, r}};
  for (int i = 0; i < 4; ++i) {
    XvtWindow& w = outline.side[i];
    if (w && !xvt_vobj_is_valid(w)) w = NULL_WIN;
    if (!w) {
      w = xvt_win_create(W_NO_BORDER, &sides[i], "", 0, v->win, WSF_NONE, OutlineSideEvent, 0);
      if (!w) continue;
    } else {
      xvt_vobj_move(w, &sides[i]);
    }
    PaintSide(w);
    xvt_vobj_set_visible(w, true);
  }
}

void EraseOutline(View* v) {
  if (!v->frameOutlineShown) return;
  // The windows are hidden but kept, so the next drag step moves them instead of creating them
  // again. DestroyOutline frees them when the drag ends.
  if (outline.owner == v)
    for (XvtWindow w : outline.side)
      if (w && xvt_vobj_is_valid(w)) xvt_vobj_set_visible(w, false);
  v->frameOutlineShown = false;
}

// Computes the bar, says what a release would do when delete mode changes,
// and draws the outline unless it is cancelled.
Bar ShowBar(View* v) {
  // Read before ComputeBar, which clears the flag and sets it anew. Comparing the two values
  // changes the status text just when delete mode turns on or off, not at each pointer move.
  const bool wasDelete = v->frameDeleteMode;
  EraseOutline(v);
  Bar bar = ComputeBar(v);
  if (!bar.valid) return bar;
  if (v->frameDeleteMode && !wasDelete) Status(v, "Delete frame");
  else if (!v->frameDeleteMode && wasDelete) {
    if (v->frameOutlineCancelled) PageState(v);
    else Status(v, FrameEditHoverText(v));
  }
  if (!v->frameOutlineCancelled) {
    const int16_t a = static_cast<int16_t>(bar.pos), b = static_cast<int16_t>(bar.pos + kFrameGap);
    if (bar.vertical) {
      v->frameOutline[0] = a;
      v->frameOutline[2] = b;
      v->frameOutline[1] = static_cast<int16_t>(bar.from);
      v->frameOutline[3] = static_cast<int16_t>(bar.to);
    } else {
      v->frameOutline[1] = a;
      v->frameOutline[3] = b;
      v->frameOutline[0] = static_cast<int16_t>(bar.from);
      v->frameOutline[2] = static_cast<int16_t>(bar.to);
    }
    DrawOutline(v);
    v->frameOutlineShown = true;
  }
  return bar;
}

void Rebuild(DocInfo* page, int32_t deletePos, int32_t deleteSerial, int32_t insertPos, int32_t newPos,
             int32_t count) {
  const FrameHooks& h = FrameHooksGet();
  // Several views may show the same page, each with its own tree over the one frameset text. An
  // edit must reach all of those trees, or their stored offsets would no longer fit the text.
  for (View* v = page->views; v; v = v->nextView) {
    if (!v->frameTree) continue;
    FrameTreeReparse(v, deletePos, deleteSerial, insertPos, newPos, count);
    v->needsFormat = true;
    if (h.markNeedsFormat) h.markNeedsFormat(v);
  }
}

std::string StartItem(int code, const std::string& attrs) {
  std::string out(attrs.size() + 8, '\0');
  // Writing starts at offset 0, so the end that comes back is also the item's length, and the
  // spare room is cut off.
  const int n = html_put_tag(out.data(), 0, code, attrs.c_str());
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string EndItem(int code) {
  char buf[8];
  html_make_end_tag(buf, code);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

std::string EmptyFrame() { return StartItem(TAG_FRAME, ""); }

// Where the cell's text ends: after its FRAME item or FRAMESET element; a
// filler's is its edit offset.
int32_t CellTextEnd(const DocInfo* page, const FrameNode* cell) {
  // A filler takes up no text, so its start and end are the same edit offset. The offsets are
  // those of the current text, so callers must ask before they replace anything.
  if (cell->tagOffset < 0) return cell->editOffset;
  const char* p = page->framesetText + cell->tagOffset;
  if (IsFrame(cell)) return cell->tagOffset + html_item_len(p);
  return static_cast<int32_t>(html_skip_element(p) - page->framesetText);
}

// Every percentage entry of the FRAMESET set to its cell's size now.
void RespecPercents(FrameNode* p, bool alongX, std::vector<std::string>* entries) {
  const int n = static_cast<int>(entries->size());
  // T is the room left for cells once the gaps between n entries are taken out. At width 606 with
  // two entries T is 600, and a cell of 150 pixels becomes 25%. The size is raised to at least T /
  // 100 first, so that a tiny cell does not round down to 0%.
  const long T = (alongX ? p->width : p->height) - kFrameGap * n + kFrameGap;
  if (T <= 0) return;
  for (int i = 0; i < n; ++i) {
    std::string& e = (*entries)[static_cast<size_t>(i)];
    if (EntryKind(e) != '%') continue;
    FrameNode* cell = alongX ? ChildAt(p, 0, i) : ChildAt(p, i, 0);
    if (!cell) continue;
    long size = CellEnd(cell, alongX) - CellStart(cell, alongX);
    size = std::max(size, T / 100);
    e = Fmt("%ld%%", (size * 100 + T / 2) / T);
  }
}

std::string SpecAttrName(bool alongX) { return alongX ? "COLS" : "ROWS"; }

// The FRAMESET start item of p with its COLS (ROWS) set to spec.
bool SetSpec(DocInfo* page, FrameNode* p, bool alongX, const std::string& spec) {
  // This points into the frameset text. The new item and the old length are both taken before the
  // replacement, after which the pointer must not be used.
  const char* item = page->framesetText + p->tagOffset;
  const std::string fresh = ItemWithAttr(item, SpecAttrName(alongX).c_str(), spec.c_str());
  return ReplaceRaw(page, p->tagOffset, p->tagOffset + html_item_len(item), fresh.data(),
                    static_cast<int32_t>(fresh.size()));
}

// Entries of a FRAMESET split in two by a new frame wrapped round an old
// one, from the bar's place in the cell.
std::string HalvesOf(int pos, int start, int w) {
  // For a frame, start is 3 pixels inside its cell, so adding 3 measures from the cell's edge.
  // With start 3, w 606 and the bar at 150 this gives 150 of 600, so "25%,75%". The clamp to 1 to
  // 99 keeps both halves above zero, and their sum is 100.
  long q = w - 6 > 0 ? ((static_cast<long>(pos) - start + 3) * 100 + (w - 6) / 2) / (w - 6) : 50;
  q = std::clamp(q, 1L, 99L);
  return Fmt("%ld%%", q) + "," + Fmt("%ld%%", 100 - q);
}

bool Ask(const char* title, const char* text) {
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = title;
  box.text = text;
  box.buttons[0] = "Yes";
  box.buttons[1] = "No";
  box.nbuttons = 2;
  return xvt_dm_run_box(box) == 1;
}

// The frame views of a node's subtree offer their pages for saving.
bool QuerySaveTree(FrameNode* n) {
  // The first refusal ends the walk and, through DeleteCell, the whole deletion, before any text
  // has changed.
  if (n->view && editHooks.querySave && !editHooks.querySave(n->view)) return false;
  for (FrameNode* c = n->firstChild; c; c = c->next)
    if (!QuerySaveTree(c)) return false;
  return true;
}

// Entries k and k + 1 of a ROWS or COLS list made one.
std::string MergeEntries(std::vector<std::string> entries, int k, long sizeA, long sizeB, long L) {
  if (k < 0 || k + 1 >= static_cast<int>(entries.size())) return Join(entries);
  const std::string a = entries[static_cast<size_t>(k)], b = entries[static_cast<size_t>(k + 1)];
  const char ka = EntryKind(a), kb = EntryKind(b);
  const bool single = entries.size() == 2;
  std::string merged;
  // Entries of one kind are added: "100,200,*" merged at 0 gives "312,*", and "20%,30%,*" gives
  // "50%,*". When these two are the whole list, the one left takes all the room as "100%" or "1*",
  // except that pixel entries stay a pixel number.
  if (ka == kb) {
    const long sum = EntryNumber(a) + EntryNumber(b);
    if (ka == 0) merged = Fmt("%ld", sum + 12);
    else if (ka == '%') merged = single ? "100%" : Fmt("%ld%%", sum);
    else merged = single ? "1*" : Fmt("%ld*", sum);
  } else if (single && (ka == '*' || kb == '*')) {
    merged = "*";
  } else if (single && (ka == '%' || kb == '%')) {
    merged = "100%";
  } else {
    // Unlike kinds cannot be added, so the measured sizes decide. With "25%,100,*", sizes 144 and
    // 94 and L 600, d is 250 and the merged entry is 42%. Without a percentage in the pair the
    // result is a plain pixel count.
    const long d = sizeA + sizeB + 12;
    if ((ka == '%' || kb == '%') && L > 0) merged = Fmt("%ld%%", (d * 100 + L / 2) / L);
    else merged = Fmt("%ld", d);
  }
  entries[static_cast<size_t>(k)] = merged;
  entries.erase(entries.begin() + k + 1);
  return Join(entries);
}

// Removes one cell of a single-row or single-column FRAMESET and merges
// its entry with its neighbour's (entries k and k + 1).
bool DeleteCell(View* v, FrameNode* p, FrameNode* cell, int k) {
  DocInfo* page = v->doc;
  // Both questions come before any change, so answering no leaves the page and its undo list as
  // they were.
  if (!Ask("Frame Destroy", "Did you intend to destroy the frame?")) return false;
  if (!QuerySaveTree(cell)) return false;
  // The cell's node and place are read before the text changes under them.
  const int32_t serial = cell->serial;
  const int count = Subtree(cell);
  const bool alongX = p->rows == 1;
  const long L = alongX ? p->width : p->height;
  FrameNode* na = alongX ? ChildAt(p, 0, k) : ChildAt(p, k, 0);
  FrameNode* nb = alongX ? ChildAt(p, 0, k + 1) : ChildAt(p, k + 1, 0);
  const long sizeA = na ? (alongX ? na->width : na->height) : 0;
  const long sizeB = nb ? (alongX ? nb->width : nb->height) : 0;
  const int32_t pOffset = p->tagOffset;
  std::vector<std::string> entries = SplitSpec(ItemAttr(page->framesetText + pOffset, SpecAttrName(alongX).c_str()));
  // The percentages are brought up to the sizes on screen while the nodes still describe the old
  // layout; the merge then adds up what the user sees.
  if (!entries.empty()) RespecPercents(p, alongX, &entries);
  if (cell->tagOffset >= 0) {
    const int32_t end = CellTextEnd(page, cell);
    if (!ReplaceRaw(page, cell->tagOffset, end, "", 0)) return false;
  }
  if (entries.empty()) {
    ReportInternalError("Can't find ROW/COL spec");
  } else {
    // The FRAMESET's start item comes before the cell: its offset holds.
    SetSpec(page, p, alongX, MergeEntries(entries, k, sizeA, sizeB, L));
  }
  // This runs even when the size list was not found: the cell's text has been taken out by then,
  // and the trees must be rebuilt to match.
  FramesetDeleteNodes(page, serial, -1, count, false);
  PageSetModified(page, true);
  return true;
}

}  // namespace

void FrameEditHooksInstall(const FrameEditHooks& hooks) { editHooks = hooks; }
const FrameEditHooks& FrameEditHooksGet() { return editHooks; }

FrameNode* FrameNodeAtPoint(FrameNode* n, int32_t x, int32_t y) {
  // Neighbouring cells leave the 6-pixel border between them uncovered, so a point on a border
  // gives null. A filler cell can be returned, and its view may be null.
  for (; n; n = n->next) {
    if (IsFrame(n)) {
      if (x >= n->x - kFrameInset && x < n->x + n->width + kFrameInset && y >= n->y - kFrameInset &&
          y < n->y + n->height + kFrameInset)
        return n;
    } else if (x >= n->x && x < n->x + n->width && y >= n->y && y < n->y + n->height) {
      if (FrameNode* f = FrameNodeAtPoint(n->firstChild, x, y)) return f;
    }
  }
  return nullptr;
}

FrameNode* FrameEditTarget(View* v, int32_t x, int32_t y, bool control) {
  if (!v || !v->frameTree) return nullptr;
  FrameNode* n = FrameNodeAtPoint(v->frameTree, x, y);
  if (!n) return nullptr;
  const int mode = v->frameEdgeMode;
  const bool sideways = mode == kFrameEdgeLeft || mode == kFrameEdgeRight;
  // A sideways drag adds a column, which needs a FRAMESET of one row; an up or down drag needs one
  // of a single column. Where the parent does not fit, the frame itself is returned and AddFrame
  // wraps it in a new FRAMESET.
  auto oneLine = [&](const FrameNode* p) { return p && (sideways ? p->rows == 1 : p->cols == 1); };
  if (oneLine(n->parent)) n = n->parent;
  if (control) {
    // On to the outermost such FRAMESET whose edge the pointer is on.
    while (oneLine(n->parent)) {
      const bool onEdge = sideways ? (x < n->x + 3 || x >= n->x + n->width - 3)
                                   : (y < n->y + 3 || y >= n->y + n->height - 3);
      if (!onEdge) break;
      n = n->parent;
    }
  }
  return n;
}

const char* FrameEditHoverText(const View* v) {
  if (!v) return "";
  if (v->hoveredFrameBorder == kFrameBorderSelectSet) return "Select Frameset";
  if (v->hoveredFrameBorder == kFrameBorderNoCell) return "";
  if (v->frameEdgeMode != kFrameEdgeNone)
    return "Drag out new frame (or shift-click to select frameset, right click for info)";
  return "Resize (or Delete) frame(s)";
}

int FrameEditPointerKind(const View* v) {
  if (!v) return kFramePointerArrow;
  if (v->hoveredFrameBorder == kFrameBorderSelectSet || v->hoveredFrameBorder == kFrameBorderNoCell)
    return kFramePointerArrow;
  if (v->frameEdgeMode != kFrameEdgeNone) return kFramePointerCross;
  const FrameBorder* b = SelectedBorder(v);
  if (!b) return kFramePointerArrow;
  return b->left == b->right ? kFramePointerLeftRight : kFramePointerUpDown;
}

void FrameEditHover(View* v, const FramePointer& p) {
  // During a drag the hovered border and the edge mode describe what is being dragged, so they
  // must not change until the button is released.
  if (!v || !v->frameTree || v->frameDragging) return;
  const int oldBorder = v->hoveredFrameBorder;
  const int oldEdge = v->frameEdgeMode;
  v->frameEdgeMode = kFrameEdgeNone;
  v->hoveredFrameBorder = kFrameBorderNone;
  const int x = p.x, y = p.y;
  for (int i = 0; i < v->frameBorderCount; ++i) {
    const FrameBorder& b = v->frameBorders[i];
    if (b.left == b.right) {
      const int bx = b.left;
      // For a border at x 200, 197 to 199 is the right edge of the cell before it, 200 to 205 the
      // border itself for resizing, and 206 to 208 the left edge of the cell after it. The first
      // border that matches wins where zones overlap.
      if (y < b.top || y > b.bottom || x < bx - 3 || x >= bx + 9) continue;
      if (x < bx) v->frameEdgeMode = kFrameEdgeRight;
      else if (x >= bx + 6) v->frameEdgeMode = kFrameEdgeLeft;
    } else {
      const int by = b.top;
      if (x < b.left || x >= b.hitExtent || y < by - 3 || y >= by + 9) continue;
      if (y < by) v->frameEdgeMode = kFrameEdgeBottom;
      else if (y >= by + 6) v->frameEdgeMode = kFrameEdgeTop;
    }
    v->hoveredFrameBorder = static_cast<int16_t>(i);
    break;
  }
  if (v->hoveredFrameBorder == kFrameBorderNone) {
    if (x <= 2) v->frameEdgeMode = kFrameEdgeLeft;
    else if (y <= 2) v->frameEdgeMode = kFrameEdgeTop;
    else if (x >= v->windowWidth - 3) v->frameEdgeMode = kFrameEdgeRight;
    else if (y >= v->windowHeight - 3) v->frameEdgeMode = kFrameEdgeBottom;
  }
  // Both special values replace the border index but leave the edge mode set. FrameEditButtonDown
  // depends on that: it enters its edge branch and there either returns for shift or reports that
  // no cell was found.
  if (v->frameEdgeMode != kFrameEdgeNone) {
    if (p.shift) v->hoveredFrameBorder = kFrameBorderSelectSet;
    else if (!FrameEditTarget(v, x, y, p.control)) v->hoveredFrameBorder = kFrameBorderNoCell;
  }
  if (v->hoveredFrameBorder == oldBorder && v->frameEdgeMode == oldEdge) return;
  if (editHooks.setPointer) editHooks.setPointer(v, FrameEditPointerKind(v));
  Status(v, FrameEditHoverText(v));
}

bool FrameEditButtonDown(View* v, const FramePointer& p) {
  if (!v || !v->frameTree) return false;
  // The state is worked out again for the exact point and the keys held now, as the last hover may
  // have been elsewhere or without shift.
  FrameEditHover(v, p);
  if (v->hoveredFrameBorder == kFrameBorderNone && v->frameEdgeMode == kFrameEdgeNone) return false;
  if (v->activeFrame) FrameActivate(v);  // the frameset itself becomes selected
  v->frameTargetSerial = -1;
  if (v->frameEdgeMode != kFrameEdgeNone) {
    if (p.shift) return true;
    if (p.rightButton) {
      // The info box is for the frame right under the pointer, so the climb to an enclosing
      // FRAMESET that a drag would make is not wanted here.
      FrameNode* n = FrameNodeAtPoint(v->frameTree, p.x, p.y);
      if (!n || !n->view) {
        Status(v, "Can't figure out where you want new frame to be created");
        xvt_scr_beep();
      } else if (editHooks.openFrameInfo) {
        editHooks.openFrameInfo(n->view);
      }
      return true;
    }
    FrameNode* t = FrameEditTarget(v, p.x, p.y, p.control);
    if (!t) {
      Status(v, "Can't figure out where you want new frame to be created");
      xvt_scr_beep();
      return true;
    }
    v->frameTargetSerial = t->serial;
  } else if (p.rightButton) {
    return true;
  }
  v->frameDragDx = v->frameDragDy = 0;
  v->frameDownX = p.x;
  v->frameDownY = p.y;
  v->frameDragging = true;
  v->frameDeleteMode = false;
  v->frameOutlineShown = false;
  // The pointer is trapped so that moves over the frames' child windows still reach this view.
  // FrameEditButtonUp and FrameEditCancel release it.
  if (v->win) xvt_win_trap_pointer(v->win);
  ShowBar(v);
  return true;
}

void FrameEditDragStep(View* v, int32_t x, int32_t y) {
  if (!v || !v->frameDragging) return;
  const FrameBorder* border = SelectedBorder(v);
  const bool vertical = border ? border->left == border->right
                               : (v->frameEdgeMode == kFrameEdgeLeft || v->frameEdgeMode == kFrameEdgeRight);
  // Just the movement across the bar counts. Sliding along it leaves both offsets as they were,
  // and the early return below saves a redraw.
  const int dx = vertical ? x - v->frameDownX : 0;
  const int dy = vertical ? 0 : y - v->frameDownY;
  if (dx == v->frameDragDx && dy == v->frameDragDy) return;
  v->frameDragDx = dx;
  v->frameDragDy = dy;
  ShowBar(v);
}

void FrameEditCancel(View* v) {
  if (!v || !v->frameDragging) return;
  EraseOutline(v);
  if (outline.owner == v) DestroyOutline();
  v->frameDragging = false;
  v->frameDeleteMode = false;
  v->frameOutlineCancelled = false;
  xvt_win_release_pointer();
}

bool FrameEditOutlineRect(const View* v, XvtRect* out) {
  if (!v || !v->frameDragging || !v->frameOutlineShown || outline.owner != v) return false;
  *out = XvtRect{v->frameOutline[1], v->frameOutline[0], v->frameOutline[3], v->frameOutline[2]};
  return true;
}

void FrameEditViewGoes(View* v) {
  // The outline keeps a plain pointer to its view, which must be dropped before the view is gone.
  if (v && outline.owner == v) DestroyOutline();
}

namespace {

bool Resize(View* v, const Bar& bar) {
  DocInfo* page = v->doc;
  if (Refused(v)) return false;
  FrameNode* owner = BorderOwner(v->frameTree, v->hoveredFrameBorder);
  bool vertical = false;
  int entry = 0;
  if (!owner || !BorderEntry(owner, v->hoveredFrameBorder - owner->firstBorder, &vertical, &entry) ||
      (vertical ? owner->cols : owner->rows) < 2) {
    ReportInternalError("Could not find FRAMESET to resize");
    return false;
  }
  const char* item = page->framesetText + owner->tagOffset;
  // The item must state its sizes: an empty list leaves no entry to rewrite and is reported, as is
  // one longer than 299 characters.
  const std::string spec = ItemAttr(item, SpecAttrName(vertical).c_str());
  if (spec.empty() || spec.size() > 299) {
    ReportInternalError(vertical ? "No COLS in FRAMESET" : "No ROWS in FRAMESET");
    return false;
  }
  const int L = vertical ? owner->width : owner->height;
  int16_t sizes[kFrameMaxEntries];
  // The sizes of all entries are worked out here because the other "*" entries may have to be
  // rewritten further down.
  const int n = FrameSpecParse(spec.c_str(), L, nullptr, !vertical, ScrollBar() + 10, sizes);
  std::vector<std::string> entries = SplitSpec(spec);
  while (static_cast<int>(entries.size()) < n) entries.push_back("*");
  const long T = L - kFrameGap * (n - 1);
  const int k = entry + 1;  // entries k - 1 and k lie before and after the border
  if (k >= n || T <= 0) return false;
  // The new sizes from where the cells begin and end: the border's own bar
  // lies between them.
  const long before = bar.pos - CellStart(bar.before, vertical);
  const long after = CellEnd(bar.after, vertical) - bar.pos - kFrameGap;
  if (before < 1 || after < 1) return false;
  const char kindA = EntryKind(entries[static_cast<size_t>(k - 1)]);
  const char kindB = EntryKind(entries[static_cast<size_t>(k)]);
  // Each entry keeps its own kind. A "*" entry gets its pixel size as its weight, and a percentage
  // is rounded against T, the room without the gaps.
  auto write = [&](char kind, long size) {
    if (kind == '*') return Fmt("%ld*", size);
    if (kind == '%') return Fmt("%ld%%", (size * 100 + T / 2) / T);
    return Fmt("%ld", size);
  };
  for (int i = 0; i < n; ++i) {
    std::string& e = entries[static_cast<size_t>(i)];
    // Once one "*" entry holds a pixel count, the others must too, or their shares would collapse.
    // With "*,*,2*" in 412 pixels the sizes are 100, 100 and 200; moving the first border from 100
    // to 150 writes "150*,50*,200*".
    if (i == k - 1) e = write(kindA, before);
    else if (i == k) e = write(kindB, after);
    else if ((kindA == '*' || kindB == '*') && EntryKind(e) == '*') e = Fmt("%ld*", sizes[i]);
  }
  const std::string fresh = ItemWithAttr(item, SpecAttrName(vertical).c_str(), Join(entries).c_str());
  // The text of the page changes: it is marked modified so that the move is
  // saved and a close asks about it.
  return FramesetReplaceText(page, owner->tagOffset, owner->tagOffset + html_item_len(item), fresh.data(),
                             static_cast<int32_t>(fresh.size()));
}

bool AddFrame(View* v, FrameNode* N, const Bar& bar) {
  DocInfo* page = v->doc;
  if (Refused(v)) return false;
  const int mode = v->frameEdgeMode;
  const bool alongX = mode == kFrameEdgeLeft || mode == kFrameEdgeRight;
  const bool afterSplit = mode == kFrameEdgeRight || mode == kFrameEdgeBottom;
  const int pos = bar.pos;
  if (!IsFrame(N)) {
    if (N->rows > 1 && N->cols > 1) {
      xvt_dm_post_error("This FRAMESET is too complex for %s to add a frame", kAppName);
      return false;
    }
    // A target that is a FRAMESET gets one more cell, so a full one is turned down before any text
    // is touched.
    if (N->rows >= kFramesetMaxCells || N->cols >= kFramesetMaxCells) {
      xvt_dm_post_error("You may not put more than %d frames into a frameset", kFramesetMaxCells);
      return false;
    }
  }
  const std::string name = SpecAttrName(alongX);
  if (IsFrame(N)) {
    // The frame is wrapped into a new FRAMESET of two cells.
    const int start = alongX ? N->x : N->y;
    const int w = alongX ? N->width : N->height;
    std::string attrs = " " + name + "=\"" + HalvesOf(pos, start, w) + "\"";
    // A filler has no item to move into the new FRAMESET, so an empty FRAME item is written in its
    // place and the text goes in at the edit offset without replacing anything.
    const std::string old = N->tagOffset >= 0
                                ? std::string(page->framesetText + N->tagOffset,
                                              static_cast<size_t>(html_item_len(page->framesetText + N->tagOffset)))
                                : EmptyFrame();
    std::string text = StartItem(TAG_FRAMESET, attrs);
    text += afterSplit ? old + EmptyFrame() : EmptyFrame() + old;
    text += EndItem(TAG_FRAMESET);
    const int32_t at = N->tagOffset >= 0 ? N->tagOffset : N->editOffset;
    const int32_t end = N->tagOffset >= 0 ? N->tagOffset + static_cast<int32_t>(old.size()) : at;
    const int32_t serial = N->serial;
    if (!ReplaceRaw(page, at, end, text.data(), static_cast<int32_t>(text.size()))) return false;
    // In pre-order the new FRAMESET takes the old frame's serial. Its first cell is at serial + 1
    // and its second at serial + 2, so the new frame's place depends on the side it was dragged
    // from.
    FramesetInsertNodes(page, serial, serial + 1 + (afterSplit ? 1 : 0), 0, false);
    PageSetModified(page, true);
    return true;
  }
  const int cells = ChildCount(N);
  if (cells <= 1) {
    FrameNode* first = N->firstChild;
    if (!first) {
      ReportInternalError("Bad FS Parsing");
      return false;
    }
    const int32_t nOffset = N->tagOffset;
    const char* item = page->framesetText + nOffset;
    // Both places lie after the FRAMESET's start item. The frame is put in first and the start
    // item rewritten second, so nOffset stays right for both steps.
    const int32_t at = afterSplit ? CellTextEnd(page, first) : nOffset + html_item_len(item);
    const int start = alongX ? N->x : N->y;
    const int w = alongX ? N->width : N->height;
    const std::string fresh = ItemWithAttr(item, name.c_str(), HalvesOf(pos, start, w).c_str());
    const int32_t insertAt = first->serial + (afterSplit ? Subtree(first) : 0);
    const std::string frame = EmptyFrame();
    if (!ReplaceRaw(page, at, at, frame.data(), static_cast<int32_t>(frame.size()))) return false;
    ReplaceRaw(page, nOffset, nOffset + html_item_len(page->framesetText + nOffset), fresh.data(),
               static_cast<int32_t>(fresh.size()));
    FramesetInsertNodes(page, insertAt, -1, 0, false);
    PageSetModified(page, true);
    return true;
  }
  // A FRAMESET of one row (or column): a cell beside the chosen one.
  int i = 0;
  // For a single row or column this is one less than the number of cells. Without a border of its
  // own under the pointer, the choice is the first cell, or the last once the decrement below has
  // been applied.
  const int own = N->endBorder - N->firstBorder;
  const int sel = v->hoveredFrameBorder;
  if (sel < 0) {
    i = afterSplit ? own + 1 : 0;
  } else if (sel < N->firstBorder || sel >= N->endBorder) {
    i = afterSplit ? own + 1 : 0;
    bool inside = false;
    for (FrameNode* a = N->parent; a && !inside; a = a->parent) inside = sel >= a->firstBorder && sel <= a->endBorder;
    if (!inside) {
      ReportInternalError("FS Border mixup");
      i = 0;
    }
  } else {
    // This is the cell after the border, which a left or top edge drag splits; a right or bottom
    // one steps back to the cell before it. With firstBorder 2 and sel 3 that is cell 2 or cell 1.
    i = sel - N->firstBorder + 1;
  }
  if (afterSplit) --i;
  FrameNode* cell = ChildNumber(N, i);
  const int32_t nOffset = N->tagOffset;
  const char* item = page->framesetText + nOffset;
  const std::string spec = ItemAttr(item, name.c_str());
  if (!cell || spec.empty() || spec.size() > 299) {
    ReportInternalError("Bad FS Parsing");
    return false;
  }
  if (spec.size() >= 281) {
    XvtModalBox box;
    box.kind = XvtBoxKind::Note;
    box.title = "Too many frames";
    box.text = "You are attempting to put too many frames in this frameset.  Don't.";
    box.buttons[0] = "OK";
    box.nbuttons = 1;
    xvt_dm_run_box(box);
    return false;
  }
  std::vector<std::string> entries = SplitSpec(spec);
  while (static_cast<int>(entries.size()) < cells) entries.push_back("*");
  // The percentages are first set to the cells' present sizes, so that the split below shares out
  // what is on screen.
  RespecPercents(N, alongX, &entries);
  const int index = alongX ? cell->col : cell->row;
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    ReportInternalError("Bad FS Parsing");
    return false;
  }
  const std::string e = entries[static_cast<size_t>(index)];
  const long v0 = EntryNumber(e);
  const int S = ScrollBar();
  const long cellStart = CellStart(cell, alongX);
  const long cellSize = CellEnd(cell, alongX) - cellStart;
  // f is the size of the first of the two new cells, measured from the cell's start to the bar
  // whichever side the drag came from, and never below the scroll bar's width plus 10.
  const long f = std::max<long>(pos - cellStart, S + 10);
  const long eSize = cellSize - kFrameGap;
  std::string split;
  switch (EntryKind(e)) {
    case 0:
      // With an entry of 300 and f at 100 this writes "100,188"; the second part is kept at the
      // same least size as the first.
      split = Fmt("%ld", f) + "," + Fmt("%ld", std::max<long>(v0 - f - 12, S + 10));
      break;
    case '%': {
      // One more cell means one more gap, so a gap is taken out for each present cell. At width
      // 612 with two cells o is 600; a 50% entry split at f 150 becomes "25%,25%". The two parts
      // add up to the old entry, so the other entries keep their shares.
      const long o = (alongX ? N->width : N->height) - kFrameGap * cells;
      const long whole = std::max<long>(v0, 2);
      long u = o > 0 ? (f * 100 + o / 2) / o : whole / 2;
      u = std::clamp(u, 1L, whole - 1);
      split = Fmt("%ld%%", u) + "," + Fmt("%ld%%", whole - u);
      break;
    }
    default:
      // A weight that is not already the pixel size is shared out in proportion: "40*" over an
      // eSize of 400 with f at 100 becomes "10*,28*". Neither part drops below 1.
      if (v0 == eSize || !EntryHasNumber(e) || eSize <= 0)
        split = Fmt("%ld*", std::max(f, 1L)) + "," + Fmt("%ld*", std::max(eSize - f - 12, 1L));
      else
        split = Fmt("%ld*", std::max(f * v0 / eSize, 1L)) + "," +
                Fmt("%ld*", std::max((eSize - f - 12) * v0 / eSize, 1L));
      break;
  }
  // The string holds two entries with a comma between them, so Join writes a list one entry longer
  // without the vector growing.
  entries[static_cast<size_t>(index)] = split;
  const int32_t at = afterSplit ? CellTextEnd(page, cell) : (cell->tagOffset >= 0 ? cell->tagOffset : cell->editOffset);
  // Before the cell, the new node takes the cell's own serial; after it, the serial following its
  // whole subtree. Cell 4 with three nodes in its subtree gives 7.
  const int32_t insertAt = cell->serial + (afterSplit ? Subtree(cell) : 0);
  const std::string frame = EmptyFrame();
  if (!ReplaceRaw(page, at, at, frame.data(), static_cast<int32_t>(frame.size()))) return false;
  // The item is read again because the insertion changed the text and the earlier pointer may be
  // stale. Its offset still holds, as the cell lies after it.
  const std::string fresh = ItemWithAttr(page->framesetText + nOffset, name.c_str(), Join(entries).c_str());
  ReplaceRaw(page, nOffset, nOffset + html_item_len(page->framesetText + nOffset), fresh.data(),
             static_cast<int32_t>(fresh.size()));
  FramesetInsertNodes(page, insertAt, -1, 0, false);
  PageSetModified(page, true);
  return true;
}

bool DeleteByDrag(View* v) {
  if (Refused(v)) return false;
  FrameNode* p = BorderOwner(v->frameTree, v->hoveredFrameBorder);
  if (!p || ChildCount(p) < 2) {
    ReportInternalError("All confused, not a frameset");
    return false;
  }
  if (p->rows > 1 && p->cols > 1) {
    xvt_dm_post_error("This FRAMESET is too complex for %s to delete a set of elements", kAppName);
    return false;
  }
  // In a single row or column, border k lies between cells k and k + 1, and these are also the two
  // entries that get merged.
  const int k = v->hoveredFrameBorder - p->firstBorder;
  // The cell the bar was pushed across is the one that goes: the cell after the border for a drag
  // right or down, the one before it otherwise.
  const bool towardsAfter = p->cols > 1 ? v->frameDragDx > 0 : v->frameDragDy > 0;
  FrameNode* cell = ChildNumber(p, towardsAfter ? k + 1 : k);
  if (!cell) return false;
  return DeleteCell(v, p, cell, k);
}

}  // namespace

void FrameEditButtonUp(View* v, const FramePointer& p) {
  if (!v) return;
  if (!v->frameDragging) {
    FrameEditHover(v, p);
    return;
  }
  DocInfo* page = v->doc;
  // The head of the undo list is remembered so that all records the edit adds can be joined into
  // one step below.
  UndoRecord* top = page ? page->undoList : nullptr;
  FrameEditDragStep(v, p.x, p.y);
  EraseOutline(v);
  if (outline.owner == v) DestroyOutline();
  v->frameDragging = false;
  xvt_win_release_pointer();
  // The bar is worked out again without ShowBar, which would bring the outline back. It also sets
  // the delete and cancelled flags that choose the edit.
  const Bar bar = ComputeBar(v);
  // A resize needs more than 6 pixels of movement in all, so a plain click on a border does not
  // rewrite its sizes.
  const bool moved = std::abs(p.x - v->frameDownX) + std::abs(p.y - v->frameDownY) > 6;
  if (page && page->framesetText && bar.valid) {
    if (v->frameDeleteMode) {
      DeleteByDrag(v);
    } else if (v->frameEdgeMode == kFrameEdgeNone) {
      if (moved && v->hoveredFrameBorder >= 0) Resize(v, bar);
    } else if (!v->frameOutlineCancelled) {
      if (FrameNode* target = Target(v)) AddFrame(v, target, bar);
    }
  }
  v->frameOutlineCancelled = false;
  v->frameDeleteMode = false;
  v->frameTargetSerial = -1;
  if (page && page->undoList != top) UndoGroupSince(page, false, top);
  PageState(v);
  // The borders may have moved: the hover state is found again.
  v->hoveredFrameBorder = kFrameBorderNone;
  v->frameEdgeMode = kFrameEdgeNone;
  FrameEditHover(v, p);
}

void FramesetInsertNodes(DocInfo* page, int32_t insertPos, int32_t newPos, int32_t count, bool redo) {
  if (!page) return;
  // The record pushed is the opposite action, deleting what is now inserted; FramesetDeleteNodes
  // pushes the insertion in the same way. An undo therefore finds the step that takes the change
  // back.
  UndoPush(page, redo, kUndoFrameDeleteNodes, count, insertPos, -1, newPos, nullptr, nullptr);
  Rebuild(page, -1, -1, insertPos, newPos, count);
}

void FramesetDeleteNodes(DocInfo* page, int32_t deletePos, int32_t deleteSerial, int32_t count, bool redo) {
  if (!page) return;
  UndoPush(page, redo, kUndoFrameInsertNodes, count, deletePos, -1, deleteSerial, nullptr, nullptr);
  Rebuild(page, deletePos, deleteSerial, -1, -1, count);
}

bool FrameCanDelete(const View* frame) {
  FrameNode* n = FrameNodeOfView(frame);
  // The first enclosing FRAMESET with more than one cell decides. A FRAMESET with a single cell is
  // passed over, as it would go together with its frame, and a grid ends the search because one
  // cell cannot be taken out of it.
  for (; n && n->parent; n = n->parent) {
    FrameNode* p = n->parent;
    if (p->rows > 1 && p->cols > 1) return false;
    if (ChildCount(p) > 1) return true;
  }
  return false;
}

bool FrameDeleteView(View* frame) {
  View* fs = FramesetViewOf(frame);
  FrameNode* n = FrameNodeOfView(frame);
  if (!fs || !n || Refused(fs)) {
    if (!fs || !n) xvt_scr_beep();
    return false;
  }
  // The frame is the sole content of such a FRAMESET, so the climb makes the FRAMESET itself the
  // thing to delete rather than leave it empty.
  while (n->parent && ChildCount(n->parent) < 2) {
    if (n->parent->rows > 1 && n->parent->cols > 1) return false;
    n = n->parent;
  }
  FrameNode* p = n->parent;
  if (!p || (p->rows > 1 && p->cols > 1)) {
    xvt_scr_beep();
    return false;
  }
  int j = 0;
  for (FrameNode* c = p->firstChild; c && c != n; c = c->next) ++j;
  DocInfo* page = fs->doc;
  UndoRecord* top = page->undoList;
  // The entry is merged with that of the cell before it, or with the next one when the first cell
  // goes: cell 2 merges entries 1 and 2, cell 0 merges entries 0 and 1.
  const bool done = DeleteCell(fs, p, n, j > 0 ? j - 1 : 0);
  if (page->undoList != top) UndoGroupSince(page, false, top);
  // The deleted frame may have been the active one, so after a deletion the frameset's own view
  // becomes active.
  if (done) FrameActivate(fs);
  return done;
}
