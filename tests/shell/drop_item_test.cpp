// Items dropped on a page: a picture becomes an IMG where it lands, a page
// a link reading the item's title, a Java class asks for the applet
// dialog (which this version answers it does not have) and changes nothing.
#include <string>

#include "shell/url_drops.h"
#include "shell_harness.h"

namespace {

TEST_F(ShellRun, DroppedItemsBecomePicturesOrLinks) {
  const std::string page = userDir + "/drop.html";
  FILE* f = std::fopen(page.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<HTML><HEAD><TITLE>Drops</TITLE></HEAD><BODY><P>one two</P></BODY></HTML>\n", f);
  std::fclose(f);
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Drops"); }, 300));
  PageWindow* pw = Window();
  View* v = pw->view;
  const std::string before = PageHtml(v);
  struct Case {
    const char* what;
    std::string url;
    DropItem item;
    bool dropped;
    const char* written;  // what the page holds after the drop ("" unchanged)
    bool asked;           // a box was shown
  };
  const std::string pic = userDir + "/art/pic.gif";
  const Case cases[] = {
      {"a picture", pic, {"pic.gif", nullptr, "image/gif"}, true, "<IMG SRC=\"art/pic.gif\" ALIGN=Bottom>", false},
      {"a page, with its title", userDir + "/other.html", {"other.html", "The Other", "text/html"}, true,
       "<A HREF=\"other.html\">The Other</A>", false},
      {"a Java class", userDir + "/Clock.class", {"Clock.class", nullptr, nullptr}, false, "", true},
      {"a Java type", userDir + "/clock", {"clock", nullptr, "application/java-vm"}, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xvt_test_reset_boxes();
    if (c.asked) xvt_test_push_answer(1);
    // The drop lands at the start of the text.
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    ViewPosition p;
    p.vp = vp;
    p.flags = kPosText;
    ViewCompletePosition(v, &p);
    EXPECT_EQ(ViewDropItem(v, p.x, p.y + 1, c.url.c_str(), c.item), c.dropped);
    Tick(2);
    EXPECT_EQ(xvt_test_boxes_seen().size(), c.asked ? 1u : 0u);
    if (*c.written) {
      EXPECT_NE(PageHtml(v).find(c.written), std::string::npos) << PageHtml(v);
      MenuCommand(pw, 32026);  // Undo
      Tick(2);
    }
    EXPECT_EQ(PageHtml(v), before);
  }
}

}  // namespace
