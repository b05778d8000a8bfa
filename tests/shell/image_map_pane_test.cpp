// A client-side image map in the page pane: the AREA under the pointer
// shows its link in the status line, a click follows that link, and a
// point of the image outside every area is no link.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "shell/pane.h"
#include "shell_harness.h"

namespace {

class ImageMapPane : public ShellRun {
 protected:
  PageWindow* OpenMapPage(const char* imgExtra = "", const char* rightExtra = "") {
    for (const char* name : {"left", "right"})
      std::ofstream(userDir + "/" + name + ".html")
          << "<HTML><HEAD><TITLE>" << name << " page</TITLE></HEAD><BODY><P>" << name << "</P></BODY></HTML>";
    const std::string page = userDir + "/map.html";
    std::ofstream(page) << "<HTML><HEAD><TITLE>Map</TITLE></HEAD><BODY>\n"
                           "<P><IMG SRC=\"none.gif\" WIDTH=300 HEIGHT=100 BORDER=0 USEMAP=\"#two\""
                        << imgExtra << "></P>\n"
                           "<MAP NAME=\"two\">\n"
                           "<AREA SHAPE=RECT COORDS=\"0,0,99,99\" HREF=\"left.html\">\n"
                           "<AREA SHAPE=CIRCLE COORDS=\"250,50,40\" HREF=\"right.html\""
                        << rightExtra << ">\n"
                           "</MAP></BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("Map"); }));
    return Window();
  }
  // The pane point of image point (x, y).
  XvtPoint ImagePoint(View* v, int x, int y) {
    XvtPoint at{};
    EXPECT_TRUE(LinkPoint(v, "#two", &at));
    if (v->linksStale) ViewCollectHotAreas(v);
    const LinkArea& a = v->linkAreas[ViewLinkAt(v, at.h + v->scrollX, at.v + v->scrollY)];
    return XvtPoint{static_cast<short>(a.bottom - 100 + y - v->scrollY), static_cast<short>(a.left + x - v->scrollX)};
  }
};

TEST_F(ImageMapPane, TheAreaUnderThePointerIsTheLink) {
  PageWindow* pw = OpenMapPage();
  View* v = pw->view;
  struct Hover {
    int x, y;
    const char* status;  // what the status line shows
  } const hovers[] = {
      {50, 50, "left.html"},
      {250, 50, "right.html"},
      {160, 50, nullptr},  // between the areas: no link
      {5, 95, "left.html"},
  };
  for (const Hover& h : hovers) {
    xvt_test_mouse_move(pw->pane, ImagePoint(v, h.x, h.y));
    const std::string status = pw->statusText;
    if (h.status) {
      EXPECT_NE(status.find("Follow Link..."), std::string::npos) << h.x << "," << h.y << ": " << status;
      EXPECT_NE(status.find(h.status), std::string::npos) << h.x << "," << h.y << ": " << status;
      EXPECT_EQ(xvt_test_cursor_of(pw->pane), 1402) << "the hand";
    } else {
      EXPECT_EQ(status, "") << h.x << "," << h.y;
      EXPECT_NE(xvt_test_cursor_of(pw->pane), 1402);
    }
  }
}

TEST_F(ImageMapPane, AClickOnAnAreaFollowsItsLink) {
  struct Click {
    int x, y;
    const char* title;
  } const clicks[] = {{250, 60, "right page"}, {20, 20, "left page"}};
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.title);
    PageWindow* pw = OpenMapPage();
    const XvtPoint at = ImagePoint(pw->view, c.x, c.y);
    xvt_test_mouse_move(pw->pane, at);
    xvt_test_click(pw->pane, at);
    EXPECT_TRUE(TickUntil([&] { return Shows(c.title); }));
    TearDown();
    SetUp();
  }
}

// ISMAP beside USEMAP (as a saved map writes it): the area's own link is
// followed, with no point put after it as a query.
TEST_F(ImageMapPane, AClientMapWinsOverIsmap) {
  PageWindow* pw = OpenMapPage(" ISMAP");
  const XvtPoint at = ImagePoint(pw->view, 250, 60);
  xvt_test_mouse_move(pw->pane, at);
  xvt_test_click(pw->pane, at);
  ASSERT_TRUE(TickUntil([&] { return Shows("right page"); }));
  const std::string url = pw->view->doc->url;
  EXPECT_EQ(url.find('?'), std::string::npos) << url;
  EXPECT_EQ(url.substr(url.size() - 10), "right.html") << url;
}

// An area's TARGET decides where its page opens, as a link's does.
TEST_F(ImageMapPane, AnAreaOpensWhereItsTargetSays) {
  PageWindow* pw = OpenMapPage("", " TARGET=\"_blank\"");
  for (const int x : {20, 250}) {
    const XvtPoint at = ImagePoint(pw->view, x, 50);
    xvt_test_mouse_move(pw->pane, at);
    xvt_test_click(pw->pane, at);
    if (x == 20) {
      ASSERT_TRUE(TickUntil([&] { return Shows("left page"); })) << "no TARGET: the same window";
      ASSERT_EQ(PageWindows().size(), 1u);
      MenuCommand(pw, 1254);  // Back
      ASSERT_TRUE(TickUntil([&] { return Shows("Map"); }));
    } else {
      ASSERT_TRUE(TickUntil([&] { return PageWindows().size() == 2 && Shows("right page", 1); }));
      EXPECT_TRUE(Shows("Map", 0)) << "the map's page stays in its window";
    }
  }
}

TEST_F(ImageMapPane, AClickBetweenTheAreasFollowsNothing) {
  PageWindow* pw = OpenMapPage();
  const XvtPoint at = ImagePoint(pw->view, 160, 50);
  xvt_test_mouse_move(pw->pane, at);
  xvt_test_click(pw->pane, at);
  Tick(20);
  EXPECT_TRUE(Shows("Map"));
  EXPECT_EQ(pw->view->back, nullptr);
}

}  // namespace
