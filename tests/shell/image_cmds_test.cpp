// Pictures in the page window: Get Attribute on a picture with a map, the
// picture placer's options, importing from a web server, and URLs dropped
// on a page.
#include <fstream>
#include <sstream>

#include "html/lhtml.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "shell_harness.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

void Command(PageWindow* pw, long tag) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = tag;
  xvt_win_dispatch_event(pw->win, &ev);
  xvt_test_step();
}

std::string Written(View* v) {
  std::string out;
  PageWriteHtml(v->doc, 0, 0, 0,
                [](void* d, int c) {
                  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                  return 0;
                },
                &out);
  return out;
}

class ImageRun : public ShellRun {
 protected:
  PageWindow* OpenPage(const std::string& body) {
    page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY>" << body << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("I"); }));
    return Window();
  }
  std::string page;
};

// A picture with a client-side map, or linked to a map file, is edited as
// a map (the map editor's answer); a linked picture otherwise edits its
// link.
TEST_F(ImageRun, GetAttributeOnAPictureWithAMap) {
  struct Case {
    const char* body;
    bool map;
  } cases[] = {
      {"<P><A HREF=\"areas.wdm\"><IMG SRC=\"a.gif\" ISMAP></A> x", true},
      {"<P><IMG SRC=\"a.gif\" USEMAP=\"#m\"> x", true},
      {"<P><A HREF=\"x.html\"><IMG SRC=\"a.gif\" ISMAP></A> x", false},
  };
  std::string body;
  for (const Case& c : cases) body += c.body;
  PageWindow* pw = OpenPage(body);
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_NE(vp, nullptr);
    const std::string text(vp->para->text, vp->para->length);
    const int32_t img = static_cast<int32_t>(text.rfind('\x7F', text.find("a.gif")));
    ViewSelectRange(v, vp->para->id, 0, vp->para->id, static_cast<int32_t>(text.find(" x")));
    xvt_test_reset_boxes();
    if (!c.map) xvt_test_push_prompt_text("y.html");
    xvt_test_push_answer(1);
    Command(pw, 1102);
    if (c.map) {
      ASSERT_FALSE(xvt_test_boxes_seen().empty());
      EXPECT_NE(xvt_test_boxes_seen().back().find("Image Map is not available in this version"), std::string::npos)
          << xvt_test_boxes_seen().back();
      // The picture is what is selected now.
      ViewPosition a, b;
      SelectionOrdered(v->selection, &a, &b);
      EXPECT_EQ(a.offset, img);
      EXPECT_EQ(b.offset, img + html_item_len(vp->para->text + img));
    } else {
      EXPECT_NE(Written(v).find("<A HREF=\"y.html\">"), std::string::npos) << Written(v);
    }
    vp = VparaNextLeaf(vp);
  }
}

}  // namespace
