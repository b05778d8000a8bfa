// The map editor's edits: adding with the fields' link, moving and
// resizing with their limits, vertices, front-to-back order, the default
// area's offer, and undo.
#include <gtest/gtest.h>

#include <string>

#include "mapedit/map_model.h"
#include "platform/testing/xvt_test.h"

namespace {

MapShape Rect(int l, int t, int r, int b) {
  MapShape s;
  s.left = static_cast<int16_t>(l), s.top = static_cast<int16_t>(t);
  s.right = static_cast<int16_t>(r), s.bottom = static_cast<int16_t>(b);
  return s;
}

MapPair P(int x, int y) { return MapPair{static_cast<int16_t>(y), static_cast<int16_t>(x)}; }

std::string Box(const MapShape& s) {
  return std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) + "," +
         std::to_string(s.bottom);
}

std::string Points(const MapShape& s) {
  std::string out;
  for (const MapPair& p : s.points) out += (out.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
  return out;
}

// The URLs of the shapes front to back.
std::string Order(const MapEditor& ed) {
  std::string out;
  for (const MapShape& s : ed.shapes) out += (out.empty() ? "" : " ") + s.url;
  return out;
}

class MapEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ed.mapWidth = 100;
    ed.mapHeight = 80;
    ed.ui.invalidate = [](MapEditor* e, const MapRect& r) { static_cast<MapEdit*>(e->owner)->invalid.push_back(r); };
    ed.owner = this;
    xvt_test_reset_boxes();
  }
  // Adds a shape with the link typed into the URL field.
  void Add(MapShape s, const char* url) {
    ed.urlField = url;
    ed.fragmentField.clear();
    ed.targetField.clear();
    MapEditorAddShape(&ed, std::move(s));
  }
  MapEditor ed;
  std::vector<MapRect> invalid;
};

TEST_F(MapEdit, AddTakesTheFieldsAndGoesToTheFront) {
  ed.urlField = "caf\xE9.html";
  ed.fragmentField = "top";
  ed.targetField = "main";
  MapEditorAddShape(&ed, Rect(1, 2, 3, 4));
  ASSERT_EQ(ed.shapes.size(), 1u);
  EXPECT_EQ(ed.shapes[0].url, "caf%E9.html#top");
  EXPECT_EQ(ed.shapes[0].target, "main");
  EXPECT_EQ(ed.selected, 0);
  EXPECT_TRUE(ed.flags & kMapFlagModified);
  ed.urlField.clear();
  MapEditorAddShape(&ed, Rect(5, 6, 7, 8));
  EXPECT_EQ(ed.shapes[0].url, "") << "an empty URL field: no link";
  EXPECT_EQ(Box(ed.shapes[1]), "1,2,3,4");
  // Selecting the first again shows its link in the fields, unescaped.
  MapEditorSelectShape(&ed, 1);
  EXPECT_EQ(ed.urlField, "caf\xE9.html");
  EXPECT_EQ(ed.fragmentField, "top");
  EXPECT_EQ(ed.targetField, "main");
  MapEditorSelectShape(&ed, -1);
  EXPECT_EQ(ed.urlField + ed.fragmentField + ed.targetField, "");
}

TEST_F(MapEdit, CommitFieldsChangesTheSelectedShape) {
  Add(Rect(1, 1, 9, 9), "a.html");
  ed.flags = 0;
  MapEditorCommitFields(&ed);
  EXPECT_FALSE(ed.flags & kMapFlagModified) << "nothing changed";
  ed.urlField = "b.html";
  ed.targetField = "_top";
  MapEditorCommitFields(&ed);
  EXPECT_EQ(ed.shapes[0].url, "b.html");
  EXPECT_EQ(ed.shapes[0].target, "_top");
  EXPECT_TRUE(ed.flags & kMapFlagModified);
  ed.urlField.clear();
  MapEditorCommitFields(&ed);
  EXPECT_EQ(ed.shapes[0].url, "") << "an emptied field removes the link";
}

// A shape may hang over the image's edges but never leave the image.
TEST_F(MapEdit, MoveLimits) {
  struct Case {
    int dx, dy;
    bool moved;
    const char* box;
  } const cases[] = {
      {0, 0, false, "10,10,30,20"},   {-30, 0, false, "10,10,30,20"}, {-29, 0, true, "-19,10,1,20"},
      {90, 0, false, "10,10,30,20"},  {89, 0, true, "99,10,119,20"},  {0, -20, false, "10,10,30,20"},
      {0, -19, true, "10,-9,30,1"},   {0, 70, false, "10,10,30,20"},  {0, 69, true, "10,79,30,89"},
      {5, 7, true, "15,17,35,27"},
  };
  for (const Case& c : cases) {
    ed.shapes = {Rect(10, 10, 30, 20)};
    ed.selected = 0;
    invalid.clear();
    EXPECT_EQ(MapEditorMoveShape(&ed, c.dx, c.dy), c.moved) << c.dx << "," << c.dy;
    EXPECT_EQ(Box(ed.shapes[0]), c.box) << c.dx << "," << c.dy;
    EXPECT_EQ(invalid.empty(), !c.moved);
  }
  // A move redraws the old place and the new, with the margin for handles.
  ed.shapes = {Rect(10, 10, 30, 20)};
  invalid.clear();
  MapEditorMoveShape(&ed, 5, 0);
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid[0], (MapRect{4, 4, 26, 41}));
  // A polygon's points move with its box.
  ed.shapes = {MapPolygonFrom({P(10, 10), P(20, 10), P(15, 20)})};
  MapEditorMoveShape(&ed, -3, 4);
  EXPECT_EQ(Points(ed.shapes[0]), "7,14 17,14 12,24 7,14");
  EXPECT_EQ(Box(ed.shapes[0]), "7,14,17,24");
  ed.selected = -1;
  EXPECT_FALSE(MapEditorMoveShape(&ed, 1, 1)) << "nothing selected";
}

TEST_F(MapEdit, ResizeByEachHandle) {
  struct Case {
    MapHandle handle;
    int dx, dy;
    const char* box;
  } const cases[] = {
      {0, -2, -3, "8,7,30,20"},   {1, 4, -3, "10,7,34,20"},  {2, 4, 5, "10,10,34,25"}, {3, -2, 5, "8,10,30,25"},
      {4, -2, 9, "8,10,30,20"},   {5, 4, 9, "10,10,34,20"},  {6, 9, -3, "10,7,30,20"}, {7, 9, 5, "10,10,30,25"},
      {0, 20, 0, "10,10,30,20"},  // the left edge onto the right: refused
      {0, 25, 15, "10,10,30,20"}, // past the other corner: refused
      {2, -20, 0, "10,10,30,20"}, {7, 0, -10, "10,10,30,20"},
  };
  for (const Case& c : cases) {
    ed.shapes = {Rect(10, 10, 30, 20)};
    ed.selected = 0;
    ed.handle = c.handle;
    MapEditorResizeShape(&ed, c.dx, c.dy);
    EXPECT_EQ(Box(ed.shapes[0]), c.box) << "handle " << c.handle << " by " << c.dx << "," << c.dy;
  }
}

// A polygon's vertices scale about the corner that stays, rounded half up.
TEST_F(MapEdit, ResizeScalesPolygons) {
  struct Case {
    MapHandle handle;
    int dx, dy;
    const char* points;
  } const cases[] = {
      {2, 10, 10, "0,0 20,0 20,20 6,20 0,0"},  // twice the size from the top left
      {0, 5, 5, "5,5 10,5 10,10 7,10 5,5"},    // half the size towards the bottom right: 6.5 is 7
      {5, -5, 0, "0,0 5,0 5,10 2,10 0,0"},     // half the width, the height kept: 1.5 is 2
  };
  for (const Case& c : cases) {
    ed.shapes = {MapPolygonFrom({P(0, 0), P(10, 0), P(10, 10), P(3, 10)})};
    ed.selected = 0;
    ed.handle = c.handle;
    ASSERT_TRUE(MapEditorResizeShape(&ed, c.dx, c.dy)) << c.handle;
    EXPECT_EQ(Points(ed.shapes[0]), c.points) << "handle " << c.handle;
  }
}

TEST_F(MapEdit, NudgeKeepsACircleRound) {
  MapShape circle = Rect(20, 20, 40, 40);
  circle.kind = MapShapeCircle;
  struct Case {
    MapHandle handle;
    int dx, dy;
    const char* box;
  } const cases[] = {
      {-1, 1, 0, "21,20,41,40"},  // no handle: the circle moves
      {1, 1, 0, "20,19,41,40"},   {1, 0, 1, "20,21,39,40"}, {3, 1, 0, "21,20,40,39"},
      {0, 1, 0, "21,21,40,40"},   {2, 0, -1, "20,20,39,39"}, {5, 1, 0, "20,20,40,40"},
  };
  for (const Case& c : cases) {
    ed.shapes = {circle};
    ed.selected = 0;
    ed.vertex = -1;
    ed.handle = c.handle;
    MapEditorNudge(&ed, c.dx, c.dy);
    const MapShape& s = ed.shapes[0];
    EXPECT_EQ(Box(s), c.box) << "handle " << c.handle;
    EXPECT_EQ(s.right - s.left, s.bottom - s.top) << "still a square";
  }
}

TEST_F(MapEdit, Vertices) {
  const MapShape quad = MapPolygonFrom({P(10, 10), P(50, 10), P(50, 50), P(10, 50)});
  // Moving the first vertex moves the closing pair with it; off the image
  // it stays.
  ed.shapes = {quad};
  ed.selected = 0;
  ed.vertex = 0;
  EXPECT_TRUE(MapEditorMoveVertex(&ed, -4, -2));
  EXPECT_EQ(Points(ed.shapes[0]), "6,8 50,10 50,50 10,50 6,8");
  EXPECT_EQ(Box(ed.shapes[0]), "6,8,50,50");
  EXPECT_FALSE(MapEditorMoveVertex(&ed, -7, 0)) << "x would be -1";
  ed.vertex = 2;
  EXPECT_FALSE(MapEditorMoveVertex(&ed, 50, 0)) << "x would be the map's width";
  EXPECT_TRUE(MapEditorMoveVertex(&ed, 49, 29));
  EXPECT_EQ(Box(ed.shapes[0]), "6,8,99,79");

  struct Delete {
    MapShape shape;
    int vertex;
    size_t shapesLeft;
    const char* points;
  } const deletes[] = {
      {quad, 1, 1, "10,10 50,50 10,50 10,10"},
      {quad, 0, 1, "50,10 50,50 10,50 50,10"},
      // The closing pair is the first vertex, not the last one.
      {quad, 4, 1, "50,10 50,50 10,50 50,10"},
      {MapPolygonFrom({P(10, 10), P(50, 10), P(50, 50)}), 1, 0, ""},  // a triangle goes whole
  };
  for (const Delete& d : deletes) {
    ed.shapes = {d.shape};
    ed.selected = 0;
    ed.vertex = static_cast<int16_t>(d.vertex);
    MapEditorDeleteShape(&ed);
    ASSERT_EQ(ed.shapes.size(), d.shapesLeft) << d.vertex;
    if (d.shapesLeft) {
      EXPECT_EQ(Points(ed.shapes[0]), d.points) << d.vertex;
      EXPECT_EQ(ed.shapes[0].points.front(), ed.shapes[0].points.back()) << "still closed";
    }
  }
}

// A control-click on an edge adds a vertex there; the box takes it in even
// when it lies just outside.
TEST_F(MapEdit, InsertVertexOnAnEdge) {
  ed.shapes = {MapPolygonFrom({P(10, 10), P(50, 10), P(50, 50), P(10, 50)})};
  ed.selected = 0;
  ed.downX = 30, ed.downY = 8;
  ASSERT_TRUE(MapEditorEdgeAt(&ed));
  ASSERT_TRUE(MapEditorInsertVertex(&ed));
  EXPECT_EQ(Points(ed.shapes[0]), "10,10 30,8 50,10 50,50 10,50 10,10");
  EXPECT_EQ(ed.vertex, 1);
  EXPECT_EQ(Box(ed.shapes[0]), "10,8,50,50");
  EXPECT_EQ(MapEditorShapeAt(&ed, 30, 8), 0) << "the new vertex is part of the shape";
}

TEST_F(MapEdit, FrontToBackOrder) {
  using Op = void (*)(MapEditor*);
  struct Case {
    Op op;
    int selected;
    const char* order;
    int selectedAfter;
    int tipAfter;  // the tip was shown on shape "b" (index 1)
  } const cases[] = {
      {MapEditorBringToFront, 2, "c a b d", 0, 2},  {MapEditorBringToFront, 0, "a b c d", 0, 1},
      {MapEditorBringForward, 2, "a c b d", 1, 2},  {MapEditorBringForward, 1, "b a c d", 0, 0},
      {MapEditorSendBackward, 1, "a c b d", 2, 2},  {MapEditorSendBackward, 3, "a b c d", 3, 1},
      {MapEditorSendToBack, 0, "b c d a", 3, 0},    {MapEditorSendToBack, 1, "a c d b", 3, 3},
  };
  for (const Case& c : cases) {
    ed.shapes.clear();
    for (const char* name : {"a", "b", "c", "d"}) {
      MapShape s = Rect(0, 0, 10, 10);
      s.url = name;
      ed.shapes.push_back(s);
    }
    ed.selected = static_cast<int16_t>(c.selected);
    ed.tipShown = 1;
    c.op(&ed);
    EXPECT_EQ(Order(ed), c.order) << c.selected;
    EXPECT_EQ(ed.selected, c.selectedAfter) << c.order;
    EXPECT_EQ(ed.tipShown, c.tipAfter) << "the tip keeps naming shape b: " << c.order;
  }
}

TEST_F(MapEdit, OrderState) {
  MapShape area = Rect(0, 0, 100, 80);
  area.kind = MapShapeDefault;
  const MapShape r = Rect(1, 1, 5, 5);
  struct Case {
    std::vector<MapShape> shapes;
    int selected;
    bool ordering, forward, backward;
  } const cases[] = {
      {{r, r, r}, -1, false, false, false},     {{r}, 0, false, false, false},
      {{r, r, r}, 0, true, false, true},        {{r, r, r}, 1, true, true, true},
      {{r, r, r}, 2, true, true, false},        {{area, r}, 1, false, false, false},
      {{r, r, area}, 1, true, true, false},     // the default area stays at the back
      {{r, r, area}, 2, false, false, false},   {{r, area}, 0, true, false, false},
  };
  for (const Case& c : cases) {
    ed.shapes = c.shapes;
    ed.selected = static_cast<int16_t>(c.selected);
    const MapOrderState st = MapEditorOrderState(&ed);
    EXPECT_EQ(st.ordering, c.ordering) << c.shapes.size() << " shapes, " << c.selected;
    EXPECT_EQ(st.forward, c.forward) << c.shapes.size() << " shapes, " << c.selected;
    EXPECT_EQ(st.backward, c.backward) << c.shapes.size() << " shapes, " << c.selected;
  }
}

TEST_F(MapEdit, OfferTheDefaultArea) {
  Add(Rect(10, 10, 20, 20), "a.html");
  MapEditorDeselect(&ed);
  // Yes: a default area at the back, the typed link kept for it.
  ed.urlField = "home.html";
  xvt_test_push_answer(1);
  MapEditorOfferDefault(&ed);
  ASSERT_EQ(ed.shapes.size(), 2u);
  EXPECT_EQ(ed.shapes[1].kind, MapShapeDefault);
  EXPECT_EQ(Box(ed.shapes[1]), "0,0,100,80");
  EXPECT_EQ(ed.selected, 1);
  EXPECT_EQ(ed.urlField, "home.html");
  MapEditorCommitFields(&ed);
  EXPECT_EQ(ed.shapes[1].url, "home.html");
  // Typing again with nothing selected asks about the area that exists.
  MapEditorDeselect(&ed);
  ed.urlField = "other.html";
  xvt_test_push_answer(1);
  MapEditorOfferDefault(&ed);
  EXPECT_EQ(ed.selected, 1);
  EXPECT_EQ(ed.urlField, "other.html");
  MapEditorDeselect(&ed);
  ed.urlField = "x";
  xvt_test_push_answer(2);
  MapEditorOfferDefault(&ed);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.urlField, "") << "No empties the URL field";
  ASSERT_EQ(xvt_test_boxes_seen().size(), 3u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Default Rectangle: Did you want to create a default rectangle?");
  EXPECT_EQ(xvt_test_boxes_seen()[1], "Default Rectangle: Did you intend to modify the default rectangle?");
}

TEST_F(MapEdit, EndPolygonNeedsThreePoints) {
  ed.newPoints = {P(1, 1), P(9, 1)};
  MapEditorEndPolygon(&ed);
  EXPECT_TRUE(ed.shapes.empty());
  EXPECT_TRUE(ed.newPoints.empty());
  ed.newPoints = {P(1, 1), P(9, 1), P(5, 7)};
  ed.urlField = "p.html";
  MapEditorEndPolygon(&ed);
  ASSERT_EQ(ed.shapes.size(), 1u);
  EXPECT_EQ(Points(ed.shapes[0]), "1,1 9,1 5,7 1,1");
  EXPECT_EQ(Box(ed.shapes[0]), "1,1,9,7");
  EXPECT_EQ(ed.shapes[0].url, "p.html");
}

// Every edit is one undo step; a drag's many moves are one.
TEST_F(MapEdit, Undo) {
  Add(Rect(10, 10, 20, 20), "a");
  Add(Rect(30, 30, 40, 40), "b");
  MapEditorUndoGroupBegin(&ed);
  for (int i = 0; i < 5; ++i) MapEditorMoveShape(&ed, 1, 1);
  MapEditorUndoGroupEnd(&ed);
  MapEditorSendToBack(&ed);
  MapEditorDeleteShape(&ed);  // "b", now at the back
  MapEditorSelectShape(&ed, 0);
  ed.urlField = "changed";
  MapEditorCommitFields(&ed);
  ASSERT_EQ(Order(ed), "changed");
  struct Step {
    const char* order;
    const char* front;  // the front shape's box
  } const steps[] = {
      {"a", "10,10,20,20"},    // the link back
      {"a b", "10,10,20,20"},  // the deleted shape back
      {"b a", "35,35,45,45"},  // the order back
      {"b a", "30,30,40,40"},  // the whole drag back
      {"a", "10,10,20,20"},    // the second shape gone
      {"", ""},
  };
  for (const Step& st : steps) {
    ASSERT_TRUE(MapEditorUndo(&ed)) << st.order;
    EXPECT_EQ(Order(ed), st.order);
    EXPECT_EQ(ed.shapes.empty() ? "" : Box(ed.shapes[0]), st.front) << st.order;
  }
  EXPECT_FALSE(MapEditorUndo(&ed));
}

}  // namespace
