// Map files and client-side MAP elements: hand-written bytes read into
// shapes and written back, malformed lines refused without losing the
// rest.
#include <gtest/gtest.h>

#include <string>

#include "html/lhtml.h"
#include "mapedit/map_file.h"

namespace {

// Turns one shape into a line of text, so a failed comparison shows kind, link, box, points and
// target together. An empty link prints as "-" to keep the fields apart, and the target appears
// only when there is one.
std::string Describe(const MapShape& s) {
  // Indexed directly by the shape's kind, so the order of these names must match the numeric
  // values of the kinds.
  static const char* const kinds[] = {"?", "rect", "circle", "poly", "default"};
  std::string out = std::string(kinds[s.kind]) + " " + (s.url.empty() ? "-" : s.url) + " " + std::to_string(s.left) +
                    "," + std::to_string(s.top) + "," + std::to_string(s.right) + "," + std::to_string(s.bottom);
  for (const MapPair& p : s.points) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  if (!s.target.empty()) out += " target " + s.target;
  return out;
}

// One line per shape in list order, so comparing the result also checks how many shapes there are
// and which lies in front.
std::string Shapes(const MapEditor& ed) {
  std::string out;
  for (const MapShape& s : ed.shapes) out += Describe(s) + "\n";
  return out;
}

TEST(MapFile, ReadsEachShape) {
  MapEditor ed;
  // The rectangle's corners come in the wrong order and must be sorted. The circle is a centre and
  // a point on its rim: 53,54 is 3 and 4 away from 50,50, so the radius is 5 and the box 45 to 55.
  // The first polygon is left open and gains a closing pair; the second is closed already and must
  // not gain another.
  const std::string file =
      "rect a.html 30,40 10,20\n"
      "circle b.html 50,50 53,54\n"
      "poly \"\" 0,0 10,0 10,10\n"
      "point p.html 7,8\n"
      "RECTANGLE r.html 1,2\t3,4\n"
      "polygon q.html 0,0, 5,0, 5,5, 0,0\n"
      "default home.html\n";
  MapFileReport report;
  ASSERT_TRUE(MapFileParse(&ed, file, false, &report));
  // Neither the file nor the fresh editor gives a size, so the default area falls back to 2000 by
  // 2000.
  EXPECT_EQ(Shapes(ed),
            "rect a.html 10,20,30,40\n"
            "circle b.html 45,45,55,55\n"
            "poly - 0,0,10,10 0,0 10,0 10,10 0,0\n"
            "rect p.html 7,8,7,8\n"
            "rect r.html 1,2,3,4\n"
            "poly q.html 0,0,5,5 0,0 5,0 5,5 0,0\n"
            "default home.html 0,0,2000,2000\n");
  EXPECT_EQ(report.shapes, 7);
  EXPECT_TRUE(report.refused.empty());
  EXPECT_TRUE(ed.flags & kMapFlagFileRead);
  EXPECT_FALSE(ed.flags & kMapFlagFileIgnored);
  // An image size of -1 cannot equal the map's 0 by 0, so the size lines are written. The circle's
  // rim point comes back straight right of the centre, 55,50 instead of 53,54, and the point has
  // become a rectangle with equal corners.
  EXPECT_EQ(MapFileWrite(&ed, -1, -1),
            ";Width=0\n;Height=0\n"
            "rect a.html 10,20 30,40\n"
            "circle b.html 50,50 55,50\n"
            "poly \"\" 0,0 10,0 10,10 0,0\n"
            "rect p.html 7,8 7,8\n"
            "rect r.html 1,2 3,4\n"
            "poly q.html 0,0 5,0 5,5 0,0\n"
            "default home.html\n");
}

// What the writer writes reads back to the same shapes and the same bytes.
TEST(MapFile, RoundTrip) {
  // Already in the writer's own form: sorted corners, a rim point right of the centre, a closed
  // polygon and "" for no link. Any other spelling would read correctly but fail the byte
  // comparison below.
  const std::string file =
      ";Image=pics/map.gif\n"
      ";Width=320\n"
      ";Height=200\n"
      "rect a.html#top 0,0 99,49\n"
      "circle http://example.com/b.html 160,100 190,100\n"
      "poly c.html 10,150 60,150 35,190 10,150\n"
      "default \"\"\n";
  MapEditor ed;
  ASSERT_TRUE(MapFileParse(&ed, file, false, nullptr));
  EXPECT_EQ(ed.imageUrl, "pics/map.gif");
  EXPECT_EQ(ed.mapWidth, 320);
  EXPECT_EQ(ed.mapHeight, 200);
  EXPECT_EQ(ed.shapes.back().right, 320) << "the default area takes the size read before it";
  // 100 by 100 differs from the map's 320 by 200, which is what makes the writer include the size
  // lines.
  EXPECT_EQ(MapFileWrite(&ed, 100, 100), file);
  // At the image's own size the size lines are left out.
  EXPECT_EQ(MapFileWrite(&ed, 320, 200).find(";Width"), std::string::npos);
  MapEditor again;
  ASSERT_TRUE(MapFileParse(&again, MapFileWrite(&ed, 100, 100), false, nullptr));
  EXPECT_EQ(Shapes(again), Shapes(ed));
  // With an image loaded already, the file's image and size do not count.
  MapEditor loaded;
  loaded.mapWidth = 50, loaded.mapHeight = 40;
  // With true as the third argument the file's image and size lines are passed over, so the
  // default area takes the editor's width of 50, not 320.
  ASSERT_TRUE(MapFileParse(&loaded, file, true, nullptr));
  EXPECT_EQ(loaded.imageUrl, "");
  EXPECT_EQ(loaded.mapWidth, 50);
  EXPECT_EQ(loaded.shapes.back().right, 50);
}

// CR LF has to count as one line end: read as two, it would leave a blank line between the shapes
// and end the map after "a". The last line needs no line end at all.
TEST(MapFile, LineEndsAndTheEnd) {
  struct Case {
    const char* bytes;
    const char* shapes;
  } const cases[] = {
      {"rect a 1,1 2,2\r\nrect b 3,3 4,4\r\n", "a b"},
      {"rect a 1,1 2,2\rrect b 3,3 4,4", "a b"},
      {"rect a 1,1 2,2   \t\nrect b 3,3 4,4", "a b"},
      {"rect a 1,1 2,2\n\nrect b 3,3 4,4\n", "a"},  // a blank line ends the map
      {"rect a 1,1 2,2\n  \t\nrect b 3,3 4,4\n", "a"},
      {"rect a 1,1 2,2\r\n\r\nrect b 3,3 4,4\n", "a"},
  };
  for (const Case& c : cases) {
    MapEditor ed;
    ASSERT_TRUE(MapFileParse(&ed, c.bytes, false, nullptr)) << c.bytes;
    std::string urls;
    for (const MapShape& s : ed.shapes) urls += (urls.empty() ? "" : " ") + s.url;
    EXPECT_EQ(urls, c.shapes) << c.bytes;
  }
}

// A malformed line between two good ones: refused with a message naming
// the line and the fault, and both good shapes kept.
TEST(MapFile, MalformedLinesAreRefusedAndTheRestKept) {
  // The text in why is only a part of the message. In the polygon "0,0 5,5 0,0" the last pair
  // merely repeats the first, so three pairs are still too few. The line of 800 digits is refused
  // for its length, not for its number.
  struct Case {
    std::string line;
    const char* why;
  } const cases[] = {
      {"rect x.html 1,2", "\"rectangle\" needs 2 points, found 1"},
      {"rect x.html 1,2 3,4 5,6", "\"rectangle\" needs 2 points, found 3"},
      {"circle x.html 5,5", "\"circle\" needs 2 points, found 1"},
      {"poly x.html 0,0 5,5", "\"polygon\" needs at least 3 points, found 2"},
      {"poly x.html 0,0 5,5 0,0", "\"polygon\" needs at least 3 points"},
      {"point x.html 1,1 2,2", "\"point\" needs 1 point, found 2"},
      {"triangle x.html 0,0 5,0 5,5", "\"triangle\" is not a shape"},
      {"rect x.html 1,2 3,abc", "\"abc\" is not a number"},
      {"rect x.html 1,2 3,4x", "\"4x\" is not a number"},
      {"rect x.html 1,2 3,99999", "the number \"99999\" is too large"},
      {"rect", "has no URL"},
      {"  rect x.html 1,2 3,4", "starts with a blank"},
      {";Width=wide", "\"wide\" is not a number"},
      {";Height=10 20", "the size is not one number"},
      {"rect x.html " + std::string(800, '1'), "longer than 800 bytes"},
  };
  for (const Case& c : cases) {
    MapEditor ed;
    MapFileReport report;
    // The bad line is always the second, which fixes the number in the message, and the circle
    // after it shows that reading goes on.
    const std::string file = "rect a.html 1,1 5,5\n" + c.line + "\ncircle b.html 20,20 25,20\n";
    // Refused lines alone do not make the parse fail as long as some shape was read; the report
    // and the flag tell of them.
    EXPECT_TRUE(MapFileParse(&ed, file, false, &report)) << c.line;
    ASSERT_EQ(ed.shapes.size(), 2u) << c.line;
    EXPECT_EQ(ed.shapes[0].url, "a.html");
    EXPECT_EQ(ed.shapes[1].url, "b.html");
    ASSERT_EQ(report.refused.size(), 1u) << c.line;
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(report.refused[0].rfind("Line 2 of the map file was not read: ", 0), 0u) << report.refused[0];
    EXPECT_NE(report.refused[0].find(c.why), std::string::npos) << report.refused[0];
    EXPECT_TRUE(ed.flags & kMapFlagFileIgnored);
  }
}

TEST(MapFile, NothingButIgnoredLinesIsNoMap) {
  MapEditor ed;
  MapFileReport report;
  // The unknown comment line counts as ignored and the unknown shape as refused. Neither gives a
  // shape, so the parse fails and the file-read flag stays clear.
  EXPECT_FALSE(MapFileParse(&ed, ";made by hand\nsquare x 1,1 2,2\n", false, &report));
  EXPECT_EQ(report.ignored, 1);
  EXPECT_EQ(report.refused.size(), 1u);
  EXPECT_FALSE(ed.flags & kMapFlagFileRead);
  // An empty file is an empty map.
  MapEditor empty;
  EXPECT_TRUE(MapFileParse(&empty, "", false, nullptr));
  EXPECT_TRUE(empty.shapes.empty());
  EXPECT_EQ(MapFileIgnoredMessage("areas.wdm", "brelvo"),
            "areas.wdm features, not supported by brelvo, have been ignored.");
}

// Builds a tag as the page text holds it: the marker byte, the length of the attributes in two
// bytes with the high one first, the tag code, then the attributes. The length leaves out the four
// bytes in front, so " NAME=m1" gives 0 and 8.
std::string Item(int code, const std::string& attrs) {
  std::string item = {static_cast<char>(kTagByte), static_cast<char>(attrs.size() >> 8),
                      static_cast<char>(attrs.size() & 0xFF), static_cast<char>(code)};
  return item + attrs;
}

// An end tag carries one byte of data, the code of the element it closes, hence the length of 1.
const std::string kMapEnd = {static_cast<char>(kTagByte), 0, 1, static_cast<char>(TAG_END), static_cast<char>(TAG_MAP)};

TEST(ClientMap, WritesTheMapElement) {
  MapEditor ed;
  ed.mapWidth = 100, ed.mapHeight = 80;
  // Two default areas, neither at the back. Reading keeps the first at index 0, which is why the
  // rectangle is shapes[1] below.
  ASSERT_TRUE(MapFileParse(&ed,
                           "default first.html\n"
                           "rect a.html 10,20 30,40\n"
                           "circle \"\" 50,50 55,50\n"
                           "default second.html\n"
                           "poly c.html 0,0 10,0 10,10\n",
                           true, nullptr));
  ed.shapes[1].target = "main frame";
  // Only the first default area is written, and it moves behind the other shapes. The circle
  // becomes centre and radius, 55 - 50 = 5, and a shape without a link gets NOHREF.
  const std::string expected =
      Item(TAG_MAP, " NAME=m1") + "\n" +
      "    " + Item(TAG_AREA, " SHAPE=RECT HREF=\"a.html\" TARGET=\"main frame\" COORDS=\"10,20,30,40\"") + "\n" +
      "    " + Item(TAG_AREA, " SHAPE=CIRCLE NOHREF COORDS=\"50,50,5\"") + "\n" +
      "    " + Item(TAG_AREA, " SHAPE=POLYGON HREF=\"c.html\" COORDS=\"0,0, 10,0, 10,10, 0,0\"") + "\n" +
      "    " + Item(TAG_AREA, " SHAPE=DEFAULT HREF=\"first.html\"") + "\n" + kMapEnd;
  EXPECT_EQ(MapClientBuild(&ed, "m1"), expected);
}

// Hand-written AREAs as a page holds them, read into shapes, written and
// read again to the same shapes.
TEST(ClientMap, ReadsAreasAndRoundTrips) {
  // The attributes vary on purpose: lower-case names, missing quotes, swapped corners, CIRC for
  // CIRCLE, and an AREA without SHAPE, which is read as a rectangle.
  const std::string text =
      Item(TAG_MAP, " NAME=\"m\"") + "\n" + Item(TAG_AREA, " SHAPE=rect COORDS=\"30,40,10,20\" HREF=\"a.html\"") +
      Item(TAG_AREA, " shape=CIRC coords=\"50,60,7\" href=b.html target=_top") +
      Item(TAG_AREA, " SHAPE=POLY COORDS=\"0,0 20,0 20,20\" NOHREF") +
      Item(TAG_AREA, " COORDS=\"1,1,4,4\" HREF=\"none-given.html\"") +
      Item(TAG_AREA, " SHAPE=CIRCLE COORDS=\"5,5\" HREF=\"bad.html\"") +  // one point: no circle
      Item(TAG_AREA, " SHAPE=DEFAULT HREF=\"d.html\"") + kMapEnd + Item(TAG_AREA, " COORDS=\"9,9,9,9\" HREF=after");
  MapEditor ed;
  ed.mapWidth = 64, ed.mapHeight = 48;
  // Six AREAs stand before the end tag and the circle without a radius is dropped, leaving five;
  // the one after the end tag is not read. The text holds zero bytes in its lengths, so the reader
  // must step by those lengths and not stop at the first zero.
  EXPECT_EQ(MapReadClientAreas(&ed, text.c_str(), nullptr, nullptr, nullptr), 5);
  // The circle's box is its centre 50,60 less and plus the radius 7. The default area takes the
  // editor's 64 by 48.
  const std::string shapes =
      "rect a.html 10,20,30,40\n"
      "circle b.html 43,53,57,67 target _top\n"
      "poly - 0,0,20,20 0,0 20,0 20,20 0,0\n"
      "rect none-given.html 1,1,4,4\n"
      "default d.html 0,0,64,48\n";
  EXPECT_EQ(Shapes(ed), shapes);
  MapEditor again;
  again.mapWidth = 64, again.mapHeight = 48;
  const std::string written = MapClientBuild(&ed, "m");
  EXPECT_EQ(MapReadClientAreas(&again, written.c_str(), nullptr, nullptr, nullptr), 5);
  EXPECT_EQ(Shapes(again), shapes);
  // HREFs go through the caller's resolver.
  MapEditor resolved;
  // Without a resolver the links above were kept as written. Here each gets a prefix, so an empty
  // link passed through it would show up as "../" on the NOHREF polygon.
  MapReadClientAreas(
      &resolved, text.c_str(), nullptr, [](void*, const char* href) { return std::string("../") + href; }, nullptr);
  EXPECT_EQ(resolved.shapes[0].url, "../a.html");
  EXPECT_EQ(resolved.shapes[2].url, "") << "NOHREF stays without a link";
}

}  // namespace
