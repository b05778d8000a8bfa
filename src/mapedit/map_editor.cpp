// The map editor's edits on its shape list: selection and the fields that
// show the selected shape's link, adding, deleting, moving and resizing
// shapes and polygon vertices, front-to-back order, the default area, and
// undo of all of these.
#include <algorithm>
#include <climits>
#include <cmath>

#include "base/encoding.h"
#include "mapedit/map_model.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// Flags of the editor the model reads.
constexpr uint32_t kMapFlagPickTransparent = 1u << 21;
// Undo keeps this many steps; the oldest go first.
constexpr size_t kMapUndoDepth = 200;
// Field texts as the shape takes them.
constexpr size_t kUrlFieldMax = 1005, kFragmentFieldMax = 99, kTargetFieldMax = 1025;

// Coordinates are stored as 16-bit values, so the callers form the new value as a long, test it
// here and cast it down afterwards.
bool Fits16(long v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Asks the view to redraw the box grown by widen on its four sides, or does nothing when no hook
// is set. The sums are made as long and clamped, so a box at the edge of the 16-bit range stays
// there instead of wrapping: 32766 widened by 5 gives 32767.
void Invalidate(MapEditor* ed, MapRect r, int widen) {
  if (!ed->ui.invalidate) return;
  auto clamp = [](long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); };
  ed->ui.invalidate(ed, MapRect{clamp(long{r.top} - widen), clamp(long{r.left} - widen),
                                clamp(long{r.bottom} + widen), clamp(long{r.right} + widen)});
}

MapRect Union(MapRect a, MapRect b) {
  return MapRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                 std::max(a.right, b.right)};
}

void OrderChanged(MapEditor* ed) {
  if (ed->ui.orderChanged) ed->ui.orderChanged(ed);
}

// Gives null for -1 and for an index past the list. The pointer goes into the shapes vector, so it
// must not be used after a shape is inserted or erased or the list is replaced.
MapShape* Selected(MapEditor* ed) {
  return ed->selected >= 0 && ed->selected < static_cast<int>(ed->shapes.size()) ? &ed->shapes[ed->selected]
                                                                                 : nullptr;
}

// The URL a shape takes from the URL and fragment fields: escaped, the
// fragment after a "#"; empty when the URL field is.
std::string FieldUrl(const MapEditor* ed) {
  // A fragment typed without a URL is dropped here.
  if (ed->urlField.empty()) return {};
  auto escape = [](const std::string& text) {
    const char* escaped = url_escape_8bit(text.c_str());
    return std::string(escaped ? escaped : text.c_str());
  };
  // The limit cuts the typed text before escaping, so the escaped result may be longer than the
  // limit.
  std::string url = escape(ed->urlField.substr(0, kUrlFieldMax));
  if (!ed->fragmentField.empty()) url += "#" + escape(ed->fragmentField.substr(0, kFragmentFieldMax));
  return url;
}

// A tip index after the shape at `from` went to `to` and the others in
// between made room.
int32_t FollowMove(int32_t tip, int from, int to) {
  if (tip < 0) return tip;
  if (tip == from) return to;
  // A move from 4 to 1 pushes the shapes at 1, 2 and 3 to 2, 3 and 4.
  if (from > to && tip >= to && tip < from) return tip + 1;
  // A move from 1 to 4 pulls the shapes at 2, 3 and 4 down to 1, 2 and 3.
  if (from < to && tip > from && tip <= to) return tip - 1;
  return tip;
}

// Takes the shape out and puts it back so that it ends at index `to`, counted in the list without
// it; the last index therefore inserts at the end. The callers check both indexes first. The undo
// step must be noted before the list changes, as it copies the list.
void MoveShapeIndex(MapEditor* ed, int from, int to) {
  MapEditorUndoNote(ed);
  MapShape s = std::move(ed->shapes[from]);
  ed->shapes.erase(ed->shapes.begin() + from);
  ed->shapes.insert(ed->shapes.begin() + to, std::move(s));
  ed->selected = static_cast<int16_t>(to);
  ed->tipShown = FollowMove(ed->tipShown, from, to);
  ed->tipPending = FollowMove(ed->tipPending, from, to);
  ed->flags |= kMapFlagModified;
  Invalidate(ed, MapShapeBox(ed->shapes[to]), MapEditorMargin(ed));
  OrderChanged(ed);
}

// Exchanges two shapes, where a is the selected one and b the place it goes to. The selection
// follows the shape to b.
void SwapShapes(MapEditor* ed, int a, int b) {
  MapEditorUndoNote(ed);
  std::swap(ed->shapes[a], ed->shapes[b]);
  ed->selected = static_cast<int16_t>(b);
  // The tip indexes name shapes by position, so a tip on either shape must change over with it;
  // others stay.
  for (int32_t* tip : {&ed->tipShown, &ed->tipPending}) *tip = *tip == a ? b : *tip == b ? a : *tip;
  ed->flags |= kMapFlagModified;
  Invalidate(ed, Union(MapShapeBox(ed->shapes[a]), MapShapeBox(ed->shapes[b])), MapEditorMargin(ed));
  OrderChanged(ed);
}

// Finds the first shape that acts as the default area. A plain rectangle that covers exactly the
// whole map counts as one too; -1 means there is none.
int DefaultAreaIndex(const MapEditor* ed) {
  for (size_t i = 0; i < ed->shapes.size(); ++i) {
    const MapShape& s = ed->shapes[i];
    if (s.kind == MapShapeDefault ||
        (s.kind == MapShapeRect && s.top == 0 && s.left == 0 && s.right == ed->mapWidth && s.bottom == ed->mapHeight))
      return static_cast<int>(i);
  }
  return -1;
}

// A result of 1 is taken as yes; whatever else the box returns counts as no.
bool AskYes(const char* question) {
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Default Rectangle";
  box.text = question;
  box.buttons[0] = "Yes";
  box.buttons[1] = "No";
  box.nbuttons = 2;
  return xvt_dm_run_box(box) == 1;
}

}  // namespace

// The list runs from front to back, so the first hit is the shape on top. Being near a vertex
// counts as a hit even when the shape does not contain the point. Gives -1 when nothing is hit.
int MapEditorShapeAt(const MapEditor* ed, int x, int y) {
  for (size_t i = 0; i < ed->shapes.size(); ++i)
    if (MapShapeContains(ed->shapes[i], x, y) || MapShapeNearVertex(ed->shapes[i], x, y)) return static_cast<int>(i);
  return -1;
}

// Finds the edge of the selected polygon under the point of the last press and leaves its number
// in ed->edge for MapEditorInsertVertex. When it returns false, ed->edge keeps its earlier value,
// so the result must be checked.
bool MapEditorEdgeAt(MapEditor* ed) {
  const MapShape* s = Selected(ed);
  if (!s || s->kind != MapShapePolygon || s->points.size() < 2) return false;
  const MapPair p{static_cast<int16_t>(MapUnzoom(ed, ed->downY)), static_cast<int16_t>(MapUnzoom(ed, ed->downX))};
  // The list ends with a copy of the first vertex, so a triangle has 4 pairs and edges 0 to 2. The
  // size test above keeps this subtraction from wrapping below zero.
  const size_t last = s->points.size() - 2;
  for (size_t i = 0; i <= last; ++i) {
    const double d = MapSegmentDistance(p, s->points[i], s->points[i + 1]);
    if (d >= 10) continue;
    // Near a vertex two edges are close: the nearer one takes the point.
    if (i < last && !(MapSegmentDistance(p, s->points[i + 1], s->points[i + 2]) > d)) continue;
    ed->edge = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

// An index out of range means no selection. The old shape is redrawn first, while ed->selected
// still names it, and the new one afterwards, so both lose or gain their marks.
void MapEditorSelectShape(MapEditor* ed, int index) {
  if (index < -1 || index >= static_cast<int>(ed->shapes.size())) index = -1;
  if (const MapShape* old = Selected(ed)) Invalidate(ed, MapShapeBox(*old), MapEditorMargin(ed));
  // A vertex number belongs to one shape, so it is dropped when the selection goes to another;
  // selecting the same shape again keeps it.
  if (index != ed->selected) ed->vertex = -1;
  ed->selected = static_cast<int16_t>(index);
  OrderChanged(ed);
  if (const MapShape* s = Selected(ed)) {
    const size_t hash = s->url.find('#');
    // Without a "#" the position is npos, and the whole URL is taken as the part before it.
    const std::string before = s->url.substr(0, hash);
    const char* plain = url_unescape(before.c_str());
    ed->urlField = plain ? plain : before;
    ed->fragmentField = hash == std::string::npos ? "" : s->url.substr(hash + 1);
    ed->targetField = s->target;
    Invalidate(ed, MapShapeBox(*s), MapEditorMargin(ed));
  } else {
    ed->urlField.clear();
    ed->fragmentField.clear();
    ed->targetField.clear();
  }
  // The hooks run last, so they find the new selection and field texts already in place.
  if (ed->ui.fieldsChanged) ed->ui.fieldsChanged(ed);
  if (ed->ui.selectionChanged) ed->ui.selectionChanged(ed);
}

// Unlike selecting -1, this leaves the field texts alone and clears the handle. MapEditorAddShape
// depends on that: it deselects first and then builds the new shape's link from the fields.
void MapEditorDeselect(MapEditor* ed) {
  if (const MapShape* old = Selected(ed)) Invalidate(ed, MapShapeBox(*old), MapEditorMargin(ed));
  ed->selected = ed->vertex = -1;
  ed->handle = -1;
  OrderChanged(ed);
  if (ed->ui.selectionChanged) ed->ui.selectionChanged(ed);
}

// An index that does not fit, or a selected shape that is no polygon, clears the vertex. The
// closing pair's index is accepted too; the vertex edits treat it as the first vertex.
void MapEditorSelectVertex(MapEditor* ed, int index) {
  const MapShape* s = Selected(ed);
  if (!s || s->kind != MapShapePolygon || index < 0 || index >= static_cast<int>(s->points.size())) index = -1;
  ed->vertex = static_cast<int16_t>(index);
  if (s) Invalidate(ed, MapShapeBox(*s), MapEditorMargin(ed));
}

// Puts the shape at the front with the link typed in the fields and selects it. Deselecting comes
// before the insertion because the old index would name a different shape afterwards. It also
// comes before the undo note, so undoing the addition leaves nothing selected.
void MapEditorAddShape(MapEditor* ed, MapShape shape) {
  MapEditorDeselect(ed);
  MapEditorUndoNote(ed);
  shape.url = FieldUrl(ed);
  shape.target = ed->targetField.substr(0, kTargetFieldMax);
  ed->shapes.insert(ed->shapes.begin(), std::move(shape));
  // The shapes behind the new one moved up by one index.
  for (int32_t* tip : {&ed->tipShown, &ed->tipPending})
    if (*tip >= 0) ++*tip;
  ed->flags |= kMapFlagModified;
  Invalidate(ed, MapShapeBox(ed->shapes.front()), MapEditorMargin(ed));
  MapEditorSelectShape(ed, 0);
}

bool MapEditorDeleteVertex(MapEditor* ed) {
  MapShape* s = Selected(ed);
  if (!s || s->kind != MapShapePolygon || ed->vertex < 0) return false;
  // A triangle loses no vertex: the shape goes as a whole.
  if (s->points.size() <= 4) return false;
  // The closing pair is the first vertex.
  size_t v = static_cast<size_t>(ed->vertex);
  if (v >= s->points.size() - 1) v = 0;
  MapEditorUndoNote(ed);
  const MapRect old = MapShapeBox(*s);
  // The closing pair must equal the first vertex again. Removing vertex 0 from A B C D A leaves B
  // C D A, and writing the first over the last gives B C D B.
  s->points.erase(s->points.begin() + static_cast<long>(v));
  s->points.back() = s->points.front();
  // The selection steps back to the vertex before, so repeated deletes walk along the outline;
  // from 0 it stays at 0.
  ed->vertex = static_cast<int16_t>(v > 0 ? v - 1 : 0);
  MapShapeUpdateBounds(*s);
  ed->flags |= kMapFlagModified;
  Invalidate(ed, old, MapEditorMargin(ed));
  return true;
}

// Deletes the selected vertex when that is possible, otherwise the whole shape. A triangle with a
// selected vertex therefore goes entirely, as MapEditorDeleteVertex refuses it before noting an
// undo step.
void MapEditorDeleteShape(MapEditor* ed) {
  const MapShape* s = Selected(ed);
  if (!s) return;
  ed->flags |= kMapFlagModified;
  if (ed->vertex >= 0 && MapEditorDeleteVertex(ed)) return;
  MapEditorUndoNote(ed);
  const int index = ed->selected;
  // The box is copied now because s no longer points at this shape after the erase.
  const MapRect old = MapShapeBox(*s);
  ed->shapes.erase(ed->shapes.begin() + index);
  // A tip on the deleted shape is dropped, and tips behind it move down by one.
  for (int32_t* tip : {&ed->tipShown, &ed->tipPending})
    *tip = *tip == index ? -1 : *tip > index ? *tip - 1 : *tip;
  // Cleared before the next selection: the same index now names another shape, and
  // MapEditorSelectShape would take it for unchanged and keep the old vertex.
  ed->selected = ed->vertex = -1;
  ed->handle = -1;
  Invalidate(ed, old, MapEditorMargin(ed));
  // The shape behind moves into the freed index and is selected: deleting 2 of 0 to 4 selects the
  // former 3, while deleting 4 selects nothing.
  MapEditorSelectShape(ed, index < static_cast<int>(ed->shapes.size()) ? index : -1);
}

void MapEditorDeleteAllShapes(MapEditor* ed) {
  // Noted before deselecting, so undo brings the selection back too. An empty list adds no step.
  if (!ed->shapes.empty()) MapEditorUndoNote(ed);
  MapEditorDeselect(ed);
  ed->shapes.clear();
  ed->tipShown = ed->tipPending = -1;
  ed->flags |= kMapFlagModified;
  Invalidate(ed, MapRect{0, 0, ed->mapHeight, ed->mapWidth}, MapEditorMargin(ed));
  MapEditorSelectShape(ed, -1);
}

// Moves the selected shape as a whole or not at all; the tests come before the undo note, so a
// refused move leaves no step. On a map 100 wide, a shape with its left edge at 90 may move right
// by 9 but not by 10.
bool MapEditorMoveShape(MapEditor* ed, int dx, int dy) {
  MapShape* s = Selected(ed);
  if (!s || (dx == 0 && dy == 0)) return false;
  // A shape may hang over the image's edges but never leave it.
  if (s->left + dx >= ed->mapWidth || s->top + dy >= ed->mapHeight || s->right + dx <= 0 || s->bottom + dy <= 0)
    return false;
  // The box stands for the vertices here: they are moved below without a test of their own.
  if (!Fits16(long{s->left} + dx) || !Fits16(long{s->right} + dx) || !Fits16(long{s->top} + dy) ||
      !Fits16(long{s->bottom} + dy))
    return false;
  MapEditorUndoNote(ed);
  const MapRect old = MapShapeBox(*s);
  s->left = static_cast<int16_t>(s->left + dx);
  s->right = static_cast<int16_t>(s->right + dx);
  s->top = static_cast<int16_t>(s->top + dy);
  s->bottom = static_cast<int16_t>(s->bottom + dy);
  for (MapPair& p : s->points) p = MapPair{static_cast<int16_t>(p.y + dy), static_cast<int16_t>(p.x + dx)};
  ed->flags |= kMapFlagModified;
  Invalidate(ed, Union(old, MapShapeBox(*s)), MapEditorMargin(ed));
  return true;
}

// Drags one handle of the selected shape. Handles 0 to 3 are the corners left-top, right-top,
// right-bottom and left-bottom; 4 to 7 are the left, right, top and bottom edges.
bool MapEditorResizeShape(MapEditor* ed, int dx, int dy) {
  MapShape* s = Selected(ed);
  if (!s || ed->handle < 0 || ed->handle > 7) return false;
  long l = s->left, t = s->top, r = s->right, b = s->bottom;
  // Which edges move; the corner across from the handle stays.
  switch (ed->handle) {
    case 0: l += dx, t += dy; break;
    case 1: r += dx, t += dy; break;
    case 2: r += dx, b += dy; break;
    case 3: l += dx, b += dy; break;
    case 4: l += dx; break;
    case 5: r += dx; break;
    case 6: t += dy; break;
    case 7: b += dy; break;
  }
  // Width and height must stay above zero, so a shape cannot be pulled through its opposite edge
  // and come out mirrored.
  if (!(l < r && t < b) || !Fits16(l) || !Fits16(t) || !Fits16(r) || !Fits16(b)) return false;
  const bool anchorRight = ed->handle == 0 || ed->handle == 3 || ed->handle == 4;
  const bool anchorBottom = ed->handle == 0 || ed->handle == 1 || ed->handle == 6;
  // The anchor is the edge that stays put. Sizes are measured from it and are negative when it is
  // the right or bottom edge; old and new size then share their sign, and the ratio stays
  // positive.
  const long ax = anchorRight ? s->right : s->left, ay = anchorBottom ? s->bottom : s->top;
  const long w = anchorRight ? s->left - ax : s->right - ax, nw = anchorRight ? l - ax : r - ax;
  const long h = anchorBottom ? s->top - ay : s->bottom - ay, nh = anchorBottom ? t - ay : b - ay;
  MapEditorUndoNote(ed);
  const MapRect old = MapShapeBox(*s);
  // Scales a vertex's distance from the anchor. Pulling the left edge of 10 to 50 out to -10 gives
  // anchor 50 and sizes -40 and -60, so x 30 becomes 50 - 20 * 60 / 40 = 20.
  auto scale = [](long v, long anchor, long from, long to) {
    // A polygon with no extent in this direction has no ratio; its vertices keep this coordinate,
    // and the division by zero is avoided.
    if (from == 0) return static_cast<int16_t>(v);
    const double moved = anchor + static_cast<double>(v - anchor) * to / from + 0.5;
    return static_cast<int16_t>(std::clamp<long>(static_cast<long>(moved), INT16_MIN, INT16_MAX));
  };
  for (MapPair& p : s->points) p = MapPair{scale(p.y, ay, h, nh), scale(p.x, ax, w, nw)};
  // The box takes the tested edges themselves, not values worked out again from the rounded
  // vertices.
  s->left = static_cast<int16_t>(l), s->top = static_cast<int16_t>(t);
  s->right = static_cast<int16_t>(r), s->bottom = static_cast<int16_t>(b);
  ed->flags |= kMapFlagModified;
  Invalidate(ed, Union(old, MapShapeBox(*s)), MapEditorMargin(ed));
  return true;
}

// Moves one vertex of the selected polygon. Unlike a whole shape, a vertex must stay within the
// map, from 0 to width or height less 1.
bool MapEditorMoveVertex(MapEditor* ed, int dx, int dy) {
  MapShape* s = Selected(ed);
  if (!s || s->kind != MapShapePolygon || ed->vertex < 0 || ed->vertex >= static_cast<int>(s->points.size()))
    return false;
  if (dx == 0 && dy == 0) return false;
  const size_t v = static_cast<size_t>(ed->vertex), last = s->points.size() - 1;
  const MapPair at = s->points[v];
  const int nx = at.x + dx, ny = at.y + dy;
  // The redraw margin doubles with each step of zoomOut: 5, 10, 20.
  const int ring = 5 << ed->zoomOut;
  if (nx < 0 || nx >= ed->mapWidth || ny < 0 || ny >= ed->mapHeight) {
    Invalidate(ed, MapRect{at.y, at.x, at.y, at.x}, ring);
    return false;
  }
  MapEditorUndoNote(ed);
  const MapPair moved{static_cast<int16_t>(ny), static_cast<int16_t>(nx)};
  // The neighbours are taken around the ring, passing over the duplicate pair. In A B C A, vertex
  // 0 has C at index 2 before it and B after it; index 3 is the same vertex and gets the same
  // neighbours.
  const MapPair prev = s->points[v == 0 ? (last > 0 ? last - 1 : 0) : v - 1];
  const MapPair next = s->points[v == last ? (last > 0 ? 1 : 0) : v + 1];
  s->points[v] = moved;
  // First and closing pair move together, or the outline would come open.
  if (v == 0 || v == last) s->points[0] = s->points[last] = moved;
  MapShapeUpdateBounds(*s);
  ed->flags |= kMapFlagModified;
  // Both edges that meet in the vertex change, so the area covers the old place, the new one and
  // the two neighbours.
  MapRect area{at.y, at.x, at.y, at.x};
  for (MapPair p : {moved, prev, next}) area = Union(area, MapRect{p.y, p.x, p.y, p.x});
  Invalidate(ed, area, ring);
  return true;
}

// Sends a small step to the most specific thing selected: the vertex, then the handle, then the
// whole shape.
void MapEditorNudge(MapEditor* ed, int dx, int dy) {
  if (ed->flags & kMapFlagPickTransparent) return;
  MapShape* s = Selected(ed);
  if (!s) {
    xvt_scr_beep();
    return;
  }
  if (ed->vertex >= 0) {
    MapEditorMoveVertex(ed, dx, dy);
    return;
  }
  if (ed->handle < 0) {
    MapEditorMoveShape(ed, dx, dy);
    return;
  }
  if (s->kind == MapShapeCircle) {
    // A circle keeps its square: a corner moves both ways at once.
    if (ed->handle >= 4) return;
    // One distance drives both directions, dx first when both are given. At corners 1 and 3 the
    // signs must differ: at corner 1, dx 2 gives dy -2, which makes the circle 2 wider and 2
    // higher.
    const int given = dx ? dx : dy;
    const int other = ed->handle == 1 || ed->handle == 3 ? -given : given;
    if (dx) dy = other;
    else dx = other;
  }
  MapEditorResizeShape(ed, dx, dy);
}

// Needs ed->edge from MapEditorEdgeAt and puts the press point into that edge.
bool MapEditorInsertVertex(MapEditor* ed) {
  MapShape* s = Selected(ed);
  if (!s || s->kind != MapShapePolygon || ed->edge < 0 || ed->edge > static_cast<int>(s->points.size()) - 2)
    return false;
  MapEditorUndoNote(ed);
  const MapPair p{static_cast<int16_t>(MapUnzoom(ed, ed->downY)), static_cast<int16_t>(MapUnzoom(ed, ed->downX))};
  const MapRect old = MapShapeBox(*s);
  // Edge i runs from pair i to i + 1, so the place is i + 1. Even for the last edge that is before
  // the closing pair, which stays last.
  s->points.insert(s->points.begin() + ed->edge + 1, p);
  ed->vertex = static_cast<int16_t>(ed->edge + 1);
  // The new vertex may lie just outside the old box: the box must hold it
  // for hit tests and redrawing.
  MapShapeUpdateBounds(*s);
  ed->flags |= kMapFlagModified;
  Invalidate(ed, Union(old, MapShapeBox(*s)), MapEditorMargin(ed));
  return true;
}

// A shape already in front is left alone, without an undo step.
void MapEditorBringToFront(MapEditor* ed) {
  if (ed->selected >= 1 && Selected(ed)) MoveShapeIndex(ed, ed->selected, 0);
}

void MapEditorBringForward(MapEditor* ed) {
  if (ed->selected >= 1 && Selected(ed)) SwapShapes(ed, ed->selected, ed->selected - 1);
}

// This tests for the end of the list alone; that a default area stays last is told by
// MapEditorOrderState.
void MapEditorSendBackward(MapEditor* ed) {
  if (ed->selected >= 0 && ed->selected < static_cast<int>(ed->shapes.size()) - 1)
    SwapShapes(ed, ed->selected, ed->selected + 1);
}

void MapEditorSendToBack(MapEditor* ed) {
  if (ed->selected >= 0 && ed->selected < static_cast<int>(ed->shapes.size()) - 1)
    MoveShapeIndex(ed, ed->selected, static_cast<int>(ed->shapes.size()) - 1);
}

// Says which order commands make sense for the selection; the early returns give the state as it
// starts out. With four shapes and a default area at index 3, the shape at 2 can go forward but
// not backward.
MapOrderState MapEditorOrderState(const MapEditor* ed) {
  MapOrderState st;
  const int n = static_cast<int>(ed->shapes.size()), sel = ed->selected;
  if (sel < 0 || sel >= n || n < 2) return st;
  if (n == 2 && ed->shapes[0].kind == MapShapeDefault) return st;
  if (ed->shapes[sel].kind == MapShapeDefault) return st;
  st.ordering = true;
  st.forward = sel > 0;
  // The default area stays behind every other shape.
  st.backward = sel < n - 1 && !(sel == n - 2 && ed->shapes[n - 1].kind == MapShapeDefault);
  return st;
}

void MapEditorCommitFields(MapEditor* ed) {
  MapShape* s = Selected(ed);
  if (!s) return;
  const std::string url = FieldUrl(ed);
  const std::string target = ed->targetField.substr(0, kTargetFieldMax);
  // Unchanged texts must not add an undo step or mark the map as modified.
  if (url == s->url && target == s->target) return;
  MapEditorUndoNote(ed);
  s->url = url;
  s->target = target;
  ed->flags |= kMapFlagModified;
}

// With nothing selected, typed link text has no shape to go to, so the user is asked about the
// default area. The flag stops a second question from opening while the first is still up.
void MapEditorOfferDefault(MapEditor* ed) {
  if (ed->askingDefault || Selected(ed)) return;
  ed->askingDefault = true;
  // What is being typed stays in the fields, to be committed to the area.
  const std::string url = ed->urlField, fragment = ed->fragmentField, target = ed->targetField;
  const int existing = DefaultAreaIndex(ed);
  bool yes;
  if (existing < 0) {
    yes = AskYes("Did you want to create a default rectangle?");
    if (yes) {
      MapShape area;
      area.kind = MapShapeDefault;
      area.right = ed->mapWidth;
      area.bottom = ed->mapHeight;
      MapEditorAddShape(ed, area);
      // MapEditorAddShape gave the area the typed link. It is taken off again, and the texts
      // return to the fields below, to be stored by MapEditorCommitFields.
      ed->shapes.front().url.clear();
      ed->shapes.front().target.clear();
      // Works on the selection, which the addition has just set to the new area at index 0.
      MapEditorSendToBack(ed);
    }
  } else {
    yes = AskYes("Did you intend to modify the default rectangle?");
    if (yes) MapEditorSelectShape(ed, existing);
  }
  if (yes) {
    ed->urlField = url, ed->fragmentField = fragment, ed->targetField = target;
  } else {
    ed->urlField.clear(), ed->fragmentField.clear(), ed->targetField.clear();
  }
  if (ed->ui.fieldsChanged) ed->ui.fieldsChanged(ed);
  ed->askingDefault = false;
}

// Ends the polygon being drawn. With fewer than 3 points it beeps and redraws where the points
// were.
void MapEditorEndPolygon(MapEditor* ed) {
  std::vector<MapPair> points = std::move(ed->newPoints);
  // A moved-from vector has no promised content, so it is cleared explicitly.
  ed->newPoints.clear();
  if (points.size() >= 3) {
    MapEditorAddShape(ed, MapPolygonFrom(points));
    return;
  }
  xvt_scr_beep();
  if (points.empty()) return;
  MapRect area{points[0].y, points[0].x, points[0].y, points[0].x};
  for (MapPair p : points) area = Union(area, MapRect{p.y, p.x, p.y, p.x});
  Invalidate(ed, area, MapEditorMargin(ed));
}

// Stores a copy of the whole shape list and the selection, so it must be called before a change.
// Inside a group the first call alone stores one, and a run of edits is undone in one step.
void MapEditorUndoNote(MapEditor* ed) {
  if (ed->undoGroup > 0) {
    if (ed->undoGroupNoted) return;
    ed->undoGroupNoted = true;
  }
  if (ed->undo.size() >= kMapUndoDepth) ed->undo.erase(ed->undo.begin());
  ed->undo.push_back(MapUndoStep{ed->shapes, ed->selected});
}

// Groups may nest; the outermost begin starts a new step.
void MapEditorUndoGroupBegin(MapEditor* ed) {
  if (ed->undoGroup++ == 0) ed->undoGroupNoted = false;
}

// An end without a begin is ignored, so the count cannot fall below zero.
void MapEditorUndoGroupEnd(MapEditor* ed) {
  if (ed->undoGroup > 0 && --ed->undoGroup == 0) ed->undoGroupNoted = false;
}

bool MapEditorCanUndo(const MapEditor* ed) { return !ed->undo.empty(); }

bool MapEditorUndo(MapEditor* ed) {
  if (ed->undo.empty()) return false;
  MapUndoStep step = std::move(ed->undo.back());
  ed->undo.pop_back();
  // Must come before the list is replaced: it redraws the old selection's box and drops the vertex
  // and handle, whose numbers may not fit the restored shapes.
  MapEditorDeselect(ed);
  ed->shapes = std::move(step.shapes);
  ed->tipShown = ed->tipPending = -1;
  ed->flags |= kMapFlagModified;
  Invalidate(ed, MapRect{0, 0, ed->mapHeight, ed->mapWidth}, MapEditorMargin(ed));
  // The stored index is range-checked there, and the fields are filled again from the restored
  // shape.
  MapEditorSelectShape(ed, step.selected);
  return true;
}
