// Geometry on the map editor's shapes: zoom conversions, hit tests of each
// kind of shape, polygon vertices and edges, and the handles around a box.
#include <algorithm>
#include <array>
#include <climits>

#include "mapedit/map_model.h"
#include "view/image_map.h"

bool MapEditorSetZoom(MapEditor* ed, int level) {
  if (level < -3 || level > 3) return false;
  ed->zoomIn = static_cast<int16_t>(level > 0 ? level : 0);
  ed->zoomOut = static_cast<int16_t>(level < 0 ? -level : 0);
  return true;
}

// Shifts that round toward minus infinity, so a negative coordinate (a
// shape hanging over the image's top or left edge) scales like the others.
int MapZoom(const MapEditor* ed, int v) {
  const int up = v * (1 << ed->zoomIn);
  return up >= 0 ? up >> ed->zoomOut : -((-up + (1 << ed->zoomOut) - 1) >> ed->zoomOut);
}

int MapUnzoom(const MapEditor* ed, int v) {
  const int down = v >= 0 ? v >> ed->zoomIn : -((-v + (1 << ed->zoomIn) - 1) >> ed->zoomIn);
  return down * (1 << ed->zoomOut);
}

void MapPaneToImage(const MapEditor* ed, int paneX, int paneY, int* x, int* y) {
  *x = MapUnzoom(ed, paneX + MapZoom(ed, ed->originX));
  *y = MapUnzoom(ed, paneY + MapZoom(ed, ed->originY));
}

void MapImageToPane(const MapEditor* ed, int x, int y, int* paneX, int* paneY) {
  *paneX = MapZoom(ed, x) - MapZoom(ed, ed->originX);
  *paneY = MapZoom(ed, y) - MapZoom(ed, ed->originY);
}

int MapEditorMargin(const MapEditor* ed) { return std::max(6, (1 << ed->zoomIn) + 1); }

bool MapShapeContains(const MapShape& s, int x, int y) {
  if (x < s.left || x > s.right || y < s.top || y > s.bottom) return false;
  switch (s.kind) {
    case MapShapeCircle: {
      const int r = (s.right - s.left) / 2;
      const long dx = x - (s.left + r), dy = y - (s.top + r);
      return long{r} * r >= dx * dx + dy * dy;
    }
    case MapShapePolygon: {
      // The page view's even-odd rule, on its (x, y) order of points.
      std::vector<std::array<int16_t, 2>> xy;
      xy.reserve(s.points.size());
      for (const MapPair& p : s.points) xy.push_back({p.x, p.y});
      return PointInPolygon(x, y, reinterpret_cast<const int16_t(*)[2]>(xy.data()), static_cast<int>(xy.size()));
    }
    default: return true;
  }
}

int MapShapeVertexAt(const MapShape& s, int x, int y) {
  for (size_t i = 0; i < s.points.size(); ++i) {
    const long dx = x - s.points[i].x, dy = y - s.points[i].y;
    if (dx * dx + dy * dy <= 9) return static_cast<int>(i);
  }
  return -1;
}

bool MapShapeNearVertex(const MapShape& s, int x, int y) {
  if (s.kind != MapShapePolygon) return false;
  if (x < s.left - 2 || x > s.right + 2 || y < s.top - 2 || y > s.bottom + 2) return false;
  return MapShapeVertexAt(s, x, y) >= 0;
}

MapHandle MapShapeHandleAt(const MapEditor* ed, const MapShape& s, int x, int y) {
  const int size = std::max(1 << ed->zoomIn, 5);
  const int l = MapZoom(ed, s.left), t = MapZoom(ed, s.top), r = MapZoom(ed, s.right), b = MapZoom(ed, s.bottom);
  if (x < l - size || x > r + size || y < t - size || y > b + size) return -1;
  const int midY = t + (b - t - size) / 2, midX = l + (r - l - size) / 2;
  const bool bandY = y >= midY && y < midY + size, bandX = x >= midX && x < midX + size;
  if (x < l) return y < t ? 0 : y > b ? 3 : bandY ? 4 : -1;
  if (x > r) return y < t ? 1 : y > b ? 2 : bandY ? 5 : -1;
  if (y < t) return bandX ? 6 : -1;
  if (y > b) return bandX ? 7 : -1;
  return -1;
}

double MapSegmentDistance(MapPair p, MapPair a, MapPair b) {
  auto sq = [](MapPair u, MapPair v) {
    const double dx = u.x - v.x, dy = u.y - v.y;
    return dx * dx + dy * dy;
  };
  const double e = sq(a, b), h = sq(p, b), o = sq(p, a);
  // An edge of two equal vertices is a point: its distance is the point's.
  if (e == 0) return h;
  const double q = h - (e + h - o) * (e + h - o) / (4 * e);
  return q + e + 10 > h + o ? q : std::min(h, o);
}

void MapShapeUpdateBounds(MapShape& s) {
  if (s.kind != MapShapePolygon || s.points.size() < 2) return;
  int16_t top = INT16_MAX, left = INT16_MAX, bottom = INT16_MIN, right = INT16_MIN;
  // The first pair is repeated at the end: counting from the second is all.
  for (size_t i = 1; i < s.points.size(); ++i) {
    top = std::min(top, s.points[i].y);
    bottom = std::max(bottom, s.points[i].y);
    left = std::min(left, s.points[i].x);
    right = std::max(right, s.points[i].x);
  }
  s.top = top, s.left = left, s.bottom = bottom, s.right = right;
}

MapRect MapShapeBox(const MapShape& s) { return MapRect{s.top, s.left, s.bottom, s.right}; }

MapShape MapPolygonFrom(const std::vector<MapPair>& vertices) {
  MapShape s;
  s.kind = MapShapePolygon;
  s.points = vertices;
  if (!vertices.empty()) s.points.push_back(vertices.front());
  MapShapeUpdateBounds(s);
  return s;
}
