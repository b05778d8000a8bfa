// The map editor's geometry: which shape a pane point hits at every zoom,
// the handles around a selected box, vertex and edge finding.
#include <gtest/gtest.h>

#include "mapedit/map_model.h"

namespace {

MapShape Rect(int l, int t, int r, int b, const char* url = "") {
  MapShape s;
  s.kind = MapShapeRect;
  s.left = static_cast<int16_t>(l), s.top = static_cast<int16_t>(t);
  s.right = static_cast<int16_t>(r), s.bottom = static_cast<int16_t>(b);
  s.url = url;
  return s;
}

MapShape Circle(int cx, int cy, int r, const char* url = "") {
  MapShape s = Rect(cx - r, cy - r, cx + r, cy + r, url);
  s.kind = MapShapeCircle;
  return s;
}

MapShape Poly(std::initializer_list<MapPair> xy, const char* url = "") {
  MapShape s = MapPolygonFrom(std::vector<MapPair>(xy));
  s.url = url;
  return s;
}

MapPair P(int x, int y) { return MapPair{static_cast<int16_t>(y), static_cast<int16_t>(x)}; }

// Zoom levels from 1/4 to 8 as the scale each gives, numerator over
// denominator.
struct Zoom {
  int level, num, den;
};
constexpr Zoom kZooms[] = {{-2, 1, 4}, {-1, 1, 2}, {0, 1, 1}, {1, 2, 1}, {2, 4, 1}, {3, 8, 1}};

class MapHit : public ::testing::Test {
 protected:
  void SetUp() override {
    ed.mapWidth = 200;
    ed.mapHeight = 160;
    // Front to back: a rectangle, a circle, a triangle, the default area.
    ed.shapes = {Rect(8, 16, 40, 32, "rect"), Circle(64, 64, 16, "circle"),
                 Poly({P(96, 8), P(144, 8), P(96, 56)}, "tri"), Rect(0, 0, 200, 160, "default")};
    ed.shapes.back().kind = MapShapeDefault;
  }
  // The shape a pane point over image point (x, y) hits, scrolled by (ox, oy).
  std::string HitAt(int x, int y) {
    int px = 0, py = 0;
    MapImageToPane(&ed, x, y, &px, &py);
    int ix = 0, iy = 0;
    MapPaneToImage(&ed, px, py, &ix, &iy);
    EXPECT_EQ(ix, x) << "the pane point maps back to the image point";
    EXPECT_EQ(iy, y);
    const int i = MapEditorShapeAt(&ed, ix, iy);
    return i < 0 ? "none" : ed.shapes[i].url;
  }
  MapEditor ed;
};

// Every point lies on a multiple of 4 so that the pane holds it exactly
// at a quarter of the size.
TEST_F(MapHit, EachKindAtEveryZoom) {
  struct Case {
    int x, y;
    const char* hit;
    const char* what;
  } const cases[] = {
      {20, 24, "rect", "inside the rectangle"},
      {8, 16, "rect", "its top-left corner: edges are inside"},
      {40, 32, "rect", "its bottom-right corner"},
      {44, 24, "default", "just right of it"},
      {64, 64, "circle", "the circle's centre"},
      {80, 64, "circle", "on its rim"},
      {64, 48, "circle", "on its rim at the top"},
      {76, 76, "default", "in its box, outside the circle"},
      {104, 16, "tri", "inside the triangle"},
      {100, 48, "tri", "inside the triangle, by its slanted edge"},
      {128, 40, "default", "in its box, past the slanted edge"},
      {196, 156, "default", "only the default area"},
  };
  for (const Zoom& z : kZooms) {
    ASSERT_TRUE(MapEditorSetZoom(&ed, z.level));
    for (const auto& origin : {P(0, 0), P(8, 16)}) {
      ed.originX = origin.x, ed.originY = origin.y;
      for (const Case& c : cases)
        EXPECT_EQ(HitAt(c.x, c.y), c.hit) << c.what << " at zoom " << z.num << "/" << z.den << ", origin "
                                          << origin.x << "," << origin.y;
    }
  }
  EXPECT_FALSE(MapEditorSetZoom(&ed, 4));
  EXPECT_FALSE(MapEditorSetZoom(&ed, -4));
}

TEST_F(MapHit, ZoomedAndPanePointsScale) {
  for (const Zoom& z : kZooms) {
    MapEditorSetZoom(&ed, z.level);
    ed.originX = 16, ed.originY = 8;
    int px = 0, py = 0;
    MapImageToPane(&ed, 48, 40, &px, &py);
    EXPECT_EQ(px, (48 - 16) * z.num / z.den) << z.level;
    EXPECT_EQ(py, (40 - 8) * z.num / z.den) << z.level;
    // Above and left of the image: still the same scale, rounded down.
    EXPECT_EQ(MapZoom(&ed, -8), -8 * z.num / z.den) << z.level;
    EXPECT_EQ(MapUnzoom(&ed, -1), z.den > 1 ? -z.den : -1) << z.level;
  }
}

// A vertex a little outside a polygon's box still takes the point, ahead of
// the shapes behind it.
TEST_F(MapHit, NearAVertex) {
  struct Case {
    int x, y;
    const char* hit;
  } const cases[] = {
      {146, 9, "tri"},       // 2 right of a vertex and 1 down, outside the box
      {144, 6, "tri"},       // 2 above it
      {144, 5, "default"},   // 3 above: near, but outside the box widened by 2
      {147, 8, "default"},   // 3 right: likewise
      {146, 11, "default"},  // 2 and 3 off: 13 > 9
  };
  for (int level : {0, 1, 3}) {
    MapEditorSetZoom(&ed, level);
    for (const Case& c : cases) EXPECT_EQ(HitAt(c.x, c.y), c.hit) << c.x << "," << c.y << " zoom " << level;
  }
  EXPECT_EQ(MapShapeVertexAt(ed.shapes[2], 144, 8), 1);
  EXPECT_EQ(MapShapeVertexAt(ed.shapes[2], 120, 30), -1);
  EXPECT_FALSE(MapShapeNearVertex(ed.shapes[0], 8, 16)) << "only polygons have vertices";
}

TEST_F(MapHit, DegenerateShapes) {
  const MapShape dot = Rect(10, 10, 10, 10), ring = Circle(30, 30, 0);
  EXPECT_TRUE(MapShapeContains(dot, 10, 10));
  EXPECT_FALSE(MapShapeContains(dot, 11, 10));
  EXPECT_FALSE(MapShapeContains(dot, 10, 9));
  EXPECT_TRUE(MapShapeContains(ring, 30, 30));
  EXPECT_FALSE(MapShapeContains(ring, 31, 30));
  MapShape empty;
  empty.kind = MapShapePolygon;
  EXPECT_FALSE(MapShapeContains(empty, 0, 0));
}

// Handles sit just outside the box, each one handle's size wide (the zoomed
// pixel, at least 5).
TEST_F(MapHit, HandlesAtEveryZoom) {
  const MapShape& s = ed.shapes[0];  // 8,16 to 40,32
  for (const Zoom& z : kZooms) {
    MapEditorSetZoom(&ed, z.level);
    const int l = s.left * z.num / z.den, t = s.top * z.num / z.den;
    const int r = s.right * z.num / z.den, b = s.bottom * z.num / z.den;
    const int size = std::max(z.num, 5);
    const int midX = l + (r - l - size) / 2, midY = t + (b - t - size) / 2;
    struct Case {
      int x, y;
      MapHandle handle;
      const char* what;
    } const cases[] = {
        {l - 1, t - 1, 0, "above left"},
        {l - size, t - size, 0, "a handle's size out"},
        {l - size - 1, t - 1, -1, "further out"},
        {r + 1, t - 1, 1, "above right"},
        {r + size, b + size, 2, "below right"},
        {l - 1, b + 1, 3, "below left"},
        {l - 1, midY, 4, "left middle"},
        {l - 1, midY + size - 1, 4, "left middle, last row"},
        // At small zooms the middle band reaches down to the corner's.
        {l - 1, midY + size, midY + size > b ? 3 : -1, "below the left middle"},
        {r + 1, midY, 5, "right middle"},
        {midX, t - 1, 6, "top middle"},
        {midX + size, t - 1, -1, "past the top middle"},
        {midX, b + 1, 7, "bottom middle"},
        {l, t, -1, "on the box's corner"},
        {(l + r) / 2, (t + b) / 2, -1, "inside"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(MapShapeHandleAt(&ed, s, c.x, c.y), c.handle) << c.what << " at zoom " << z.num << "/" << z.den;
  }
}

TEST(MapSegment, DistanceToEdges) {
  // Beside the segment: the perpendicular distance squared.
  EXPECT_NEAR(MapSegmentDistance(P(5, 3), P(0, 0), P(10, 0)), 9, 1e-9);
  // Past its end: the distance to the nearer end.
  EXPECT_NEAR(MapSegmentDistance(P(20, 0), P(0, 0), P(10, 0)), 100, 1e-9);
  // A segment of one point.
  EXPECT_NEAR(MapSegmentDistance(P(3, 4), P(0, 0), P(0, 0)), 25, 1e-9);
}

TEST(MapSegment, EdgeNearTheButtonDown) {
  MapEditor ed;
  ed.mapWidth = ed.mapHeight = 100;
  ed.shapes = {Poly({P(10, 10), P(50, 10), P(50, 50), P(10, 50)})};
  ed.selected = 0;
  struct Case {
    int x, y, edge;
  } const cases[] = {{30, 11, 0}, {49, 30, 1}, {30, 52, 2}, {8, 30, 3}, {30, 30, -1}, {30, 14, -1}};
  for (const Case& c : cases) {
    for (int level : {0, 2}) {
      MapEditorSetZoom(&ed, level);
      ed.downX = static_cast<int16_t>(MapZoom(&ed, c.x));
      ed.downY = static_cast<int16_t>(MapZoom(&ed, c.y));
      ed.edge = -1;
      EXPECT_EQ(MapEditorEdgeAt(&ed), c.edge >= 0) << c.x << "," << c.y;
      EXPECT_EQ(ed.edge, c.edge) << c.x << "," << c.y;
    }
  }
  // Near a corner the nearer of its two edges takes the point.
  ed.downX = static_cast<int16_t>(MapZoom(&ed, 50));
  ed.downY = static_cast<int16_t>(MapZoom(&ed, 12));
  ASSERT_TRUE(MapEditorEdgeAt(&ed));
  EXPECT_EQ(ed.edge, 1);
}

}  // namespace
