// Client-side image maps: which AREA a point of the image gives, for every
// shape, on and off its edges, with the map defined after its image.
#include <gtest/gtest.h>

#include <string>

#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"
#include "view/draw.h"
#include "view/image_map.h"
#include "view/inline_object.h"

namespace {

// The tests lay out a page holding an image and its map, find the image's object, and build a link
// area that names it. ImageMapFind gives the map for an address, the test stores it in the view's
// mapItem, and ImageMapShowArea then works out the area under a point. The outcome is read back
// from the view (areaUrl, areaTarget and the outline) and from lastStatus, which the status hook
// fills. A map has to be stored before a point is asked for, or the call reports an error.
std::string lastStatus;

class ImageMapTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // The string outlives each test, so a text from an earlier test must not be seen here.
    lastStatus.clear();
    ImageMapHooks h;
    h.setStatus = [](View*, const char* text) { lastStatus = text; };
    ImageMapHooksInstall(h);
  }
  void TearDown() override {
    // Hooks stay installed beyond the fixture, so empty ones are put back before the base class
    // tears down.
    ImageMapHooksInstall(ImageMapHooks());
    LayoutTest::TearDown();
  }
  // The page's image and a link area naming it.
  InlineObject* Image(View* v, LinkArea* area) {
    ViewRedrawAll(v);  // objects take their places when lines are walked
    for (vpara* vp : Leaves(v))
      for (int i = 0; i < vp->objectCount; i++)
        if (vp->objects[i].kind == kObjImage) {
          // The paragraph and the item's offset in it are what tie the link area to its image.
          area->para = vp->objects[i].para;
          area->itemOffset = vp->objects[i].offset;
          return &vp->objects[i];
        }
    // Null when the page laid out no image; the callers assert on this before they use the object.
    return nullptr;
  }
};

// The image asks for #M while the map is named m, so names match without case. The circ area has
// no radius and must match nothing, the AREA without SHAPE counts as a rectangle, and the default
// area takes the points that no other area holds.
const char kMapPage[] =
    "<p><img src=m.gif usemap=\"#M\" width=100 height=100 hspace=5 vspace=7>"
    "<map name=m>"
    "<area shape=rect coords=\"10,10,30,30\" href=rect.html>"
    "<area shape=circle coords=\"60, 20, 10\" href=circle.html target=right>"
    "<area shape=poly coords=\"10,50 40,50 10,80\" href=poly.html>"
    "<area shape=circ coords=\"80,80\" href=never.html>"
    "<area coords=\"50,50,60,60\">"
    "<area shape=RECTANGLE coords=\"85,40,95,45\" href=word.html>"
    "<area shape=default href=default.html>"
    "</map>";

TEST_F(ImageMapTest, ShapeTable) {
  View* v = Layout(kMapPage);
  LinkArea area;
  InlineObject* img = Image(v, &area);
  ASSERT_NE(img, nullptr);
  v->mapItem = ImageMapFind(v, "#M");
  ASSERT_NE(v->mapItem, nullptr);
  EXPECT_EQ(v->mapDocument, v->doc);
  // Edges belong to their area: 30,30 is in the rectangle and 31,30 is not; 70,20 is exactly 10
  // from the circle's centre. The triangle's slanted edge runs where x + y = 90, so 12,78 is on
  // it, while 39,79 is inside the bounding box but outside the shape.
  struct {
    int x, y;
    const char* url;  // null: an area without HREF
    const char* target;
  } cases[] = {
      {10, 10, "rect.html", nullptr},     {30, 30, "rect.html", nullptr},   {20, 20, "rect.html", nullptr},
      {31, 30, "default.html", nullptr},  {10, 9, "default.html", nullptr}, {60, 20, "circle.html", "right"},
      {70, 20, "circle.html", "right"},   {71, 20, "default.html", nullptr}, {60, 31, "default.html", nullptr},
      {15, 55, "poly.html", nullptr},     {12, 78, "poly.html", nullptr},   {39, 79, "default.html", nullptr},
      {80, 80, "default.html", nullptr},  {55, 55, nullptr, nullptr},       {50, 60, nullptr, nullptr},
      {90, 42, "word.html", nullptr},     {90, 5, "default.html", nullptr}, {-3, -3, "default.html", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Cleared for each case, so a text left by the one before cannot satisfy the check.
    lastStatus.clear();
    // An object's x and y are the corner of its outer box; adding the spaces leads to the
    // picture's own 0,0, which the coordinates count from.
    EXPECT_EQ(ImageMapShowArea(v, &area, img->x + img->hspace + c.x, img->y + img->vspace + c.y), 1);
    if (c.url) {
      ASSERT_NE(v->areaUrl, nullptr);
      EXPECT_STREQ(v->areaUrl, c.url);
      EXPECT_EQ(lastStatus, std::string("Follow Link...") + c.url);
    } else {
      // An area without HREF still takes the point: the default area's address must not show
      // through.
      EXPECT_EQ(v->areaUrl, nullptr);
      EXPECT_EQ(lastStatus, "");
    }
    if (c.target) EXPECT_STREQ(v->areaTarget, c.target);
    else EXPECT_EQ(v->areaTarget, nullptr);
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(ImageMapTest, MissingMapsGiveNoArea) {
  View* v = Layout(kMapPage);
  EXPECT_EQ(ImageMapFind(v, "#nomap"), nullptr);
  EXPECT_EQ(ImageMapFind(v, "other.html#m"), nullptr);  // not loaded: never fetched
  EXPECT_EQ(v->mapDocument, nullptr);
  // An address without # names no map.
  EXPECT_EQ(ImageMapFind(v, "nohash"), nullptr);
  // With no map in use, hovering is an internal error, reported once.
  LinkArea area;
  InlineObject* img = Image(v, &area);
  ASSERT_NE(img, nullptr);
  v->mapItem = nullptr;
  // The answer must be waiting before the call that raises the error box.
  xvt_test_push_answer(1);
  EXPECT_EQ(ImageMapShowArea(v, &area, img->x + 20, img->y + 20), 1);
  EXPECT_EQ(v->areaUrl, nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: No image map when doing client side image map");
}

TEST_F(ImageMapTest, PolygonsAndTheOutline) {
  const int16_t square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(PointInPolygon(5, 5, square, 4), 1);
  EXPECT_EQ(PointInPolygon(11, 5, square, 4), 0);
  EXPECT_EQ(PointInPolygon(5, -1, square, 4), 0);
  // With no points there is no inside.
  EXPECT_EQ(PointInPolygon(5, 5, square, 0), 0);
  // Moving within one area keeps its outline; leaving the areas erases it.
  View* v = Layout("<p><img src=m.gif usemap=#m width=50 height=50><map name=m>"
                   "<area coords=\"0,0,20,20\" href=a.html></map>");
  LinkArea area;
  InlineObject* img = Image(v, &area);
  ASSERT_NE(img, nullptr);
  v->mapItem = ImageMapFind(v, "#m");
  ImageMapShowArea(v, &area, img->x + 5, img->y + 5);
  EXPECT_TRUE(v->layoutFlags & kLayoutAreaOutlined);
  // The outline is kept in document terms: the area's 0,0,20,20 is shifted by the picture's place,
  // so its bottom is 20 below the picture's top.
  EXPECT_EQ(v->outlineLeft, img->x + img->hspace);
  EXPECT_EQ(v->outlineBottom, img->y + img->vspace + 20);
  ImageMapShowArea(v, &area, img->x + 6, img->y + 6);
  EXPECT_TRUE(v->layoutFlags & kLayoutAreaOutlined);
  // Well past the area's limit of 20, and this map has no default area to take the point.
  ImageMapShowArea(v, &area, img->x + 40, img->y + 40);
  EXPECT_FALSE(v->layoutFlags & kLayoutAreaOutlined);
  EXPECT_EQ(v->areaUrl, nullptr);
}

}  // namespace
