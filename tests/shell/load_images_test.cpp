// "Load Images" asks for the page's pictures again and leaves the page
// itself, with its edits, as it is.
#include <string>

#include "images/image.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "shell_harness.h"
#include "view/inline_object.h"

namespace {

constexpr long kCmdLoadImages = 1259;

// A 20 x 20 picture of one colour.
bool WritePicture(const std::string& path, XvtColor colour) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 20, 20, 0);
  if (!pm) return false;
  XvtCBrush brush;
  brush.color = colour;
  xvt_dwin_set_cbrush(pm, &brush);
  XvtCPen pen;
  pen.color = colour;
  xvt_dwin_set_cpen(pm, &pen);
  XvtRect all{0, 0, 20, 20};
  xvt_dwin_draw_rect(pm, &all);
  const bool ok = xvtk_dwin_write_png(pm, path.c_str());
  xvt_vobj_destroy(pm);
  return ok;
}

// The pane pixel in the middle of the page's first picture.
uint32_t PicturePixel(PageWindow* pw) {
  PagePaneRefresh(pw);
  View* v = pw->view;
  for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].kind == kObjImage) {
        const InlineObject& o = vp->objects[i];
        return xvt_test_pixel(pw->pane, o.x + o.width / 2 - v->scrollX,
                              static_cast<int>(o.y) + o.height / 2 - v->scrollY);
      }
  return 0xFFFFFFFFu;
}

TEST_F(ShellRun, LoadImagesReadsThePicturesAgainAndKeepsTheEdits) {
  const std::string pic = userDir + "/pic.png", page = userDir + "/pictures.html";
  ASSERT_TRUE(WritePicture(pic, 0xFF0000u));
  FILE* f = std::fopen(page.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<HTML><HEAD><TITLE>Pictures</TITLE></HEAD><BODY><P>A picture: <IMG SRC=\"pic.png\" WIDTH=20 "
             "HEIGHT=20></BODY></HTML>\n",
             f);
  std::fclose(f);
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures") && PicturePixel(Window()) == 0xFF0000u; }, 300));
  PageWindow* pw = Window();
  DocInfo* doc = pw->view->doc;
  PageSetModified(doc, true);  // as an edit leaves it
  ASSERT_TRUE(WritePicture(pic, 0x0000FFu));
  xvt_test_reset_boxes();
  MenuCommand(pw, kCmdLoadImages);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << "asked: " << xvt_test_boxes_seen()[0];
  EXPECT_TRUE(TickUntil([&] { return PicturePixel(pw) == 0x0000FFu; }, 300)) << std::hex << PicturePixel(pw);
  EXPECT_EQ(pw->view->doc, doc) << "the page itself stays";
  EXPECT_TRUE(doc->flags & kDocModified) << "with its edits";
}

}  // namespace

namespace {

constexpr long kCmdReload = 1258;

// Reload brings the page and its pictures again: a picture changed on disk
// since the page was shown shows as it is now.
TEST_F(ShellRun, ReloadReadsThePicturesAgain) {
  const std::string pic = userDir + "/pic.png", page = userDir + "/pictures.html";
  ASSERT_TRUE(WritePicture(pic, 0xFF0000u));
  FILE* f = std::fopen(page.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<HTML><HEAD><TITLE>Pictures</TITLE></HEAD><BODY><P>A picture: <IMG SRC=\"pic.png\" WIDTH=20 "
             "HEIGHT=20></BODY></HTML>\n",
             f);
  std::fclose(f);
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures") && PicturePixel(Window()) == 0xFF0000u; }, 300));
  PageWindow* pw = Window();
  ASSERT_TRUE(WritePicture(pic, 0x0000FFu));
  xvt_test_reset_boxes();
  MenuCommand(pw, kCmdReload);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << "asked: " << xvt_test_boxes_seen()[0];
  EXPECT_TRUE(TickUntil([&] { return Shows("Pictures") && PicturePixel(pw) == 0x0000FFu; }, 300))
      << std::hex << PicturePixel(pw);
}

}  // namespace
