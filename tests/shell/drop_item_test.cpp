// Items dropped on a page: a picture becomes an IMG where it lands, a page
// a link reading the item's title, a Java class opens the Applet dialog
// with the class in its field and changes nothing in the page.
#include <string>

#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/applet_dialog.h"
#include "shell/dialog_table.h"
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
    const char* applet;   // the Applet dialog's class field after the drop (null: no dialog)
  };
  const std::string pic = userDir + "/art/pic.gif";
  const Case cases[] = {
      {"a picture", pic, {"pic.gif", nullptr, "image/gif"}, true, "<IMG SRC=\"art/pic.gif\" ALIGN=Bottom>", false,
       nullptr},
      {"a page, with its title", userDir + "/other.html", {"other.html", "The Other", "text/html"}, true,
       "<A HREF=\"other.html\">The Other</A>", false, nullptr},
      {"a Java class", userDir + "/Clock.class", {"Clock.class", nullptr, nullptr}, false, "", false, "Clock.class"},
      {"a Java type", userDir + "/clock", {"clock", nullptr, "application/java-vm"}, false, "", false, "clock"},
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
    XvtWindow applet = AppletDialogOf(pw);
    EXPECT_EQ(applet != NULL_WIN, c.applet != nullptr);
    if (applet) {
      char cls[300] = {};
      xvt_vobj_get_title(xvt_win_get_ctl(applet, 6), cls, sizeof cls);
      EXPECT_STREQ(cls, c.applet);
      WinDestroyKeepPlace(applet);
      Tick();
    }
    if (*c.written) {
      EXPECT_NE(PageHtml(v).find(c.written), std::string::npos) << PageHtml(v);
      MenuCommand(pw, 32026);  // Undo
      Tick(2);
    }
    EXPECT_EQ(PageHtml(v), before);
  }
}

}  // namespace
