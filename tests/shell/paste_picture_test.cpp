// A picture copied in another program and pasted into a page: it is saved
// beside the page under a new "pict" name (GIF for a picture of at most
// 256 colours, JPEG otherwise) and an IMG of it goes in at the caret; a
// second paste takes the next name; the page's own words stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/path.h"
#include "images/writers.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/paste_picture.h"
#include "shell_harness.h"

namespace {

// PNG bytes of a w x h picture: two colours, or a gradient of w*h colours.
std::string Png(int w, int h, bool many) {
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(w), static_cast<short>(h), 0);
  for (short y = 0; y < h; ++y)
    for (short x = 0; x < w; ++x)
      xvt_image_set_pixel(im, x, y, many ? static_cast<XvtColor>((x * 7) << 16 | (y * 7) << 8 | ((x + y) & 255))
                                         : ((x + y) % 2 ? 0xFF0000u : 0x0000FFu));
  unsigned char* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(PngEncode(im, false, &data, &size));
  std::string out(reinterpret_cast<char*>(data), size);
  std::free(data);
  xvt_image_destroy(im);
  return out;
}

class PastePictureRun : public ShellRun {};

TEST_F(PastePictureRun, APictureIsSavedBesideThePageAndPutIn) {
  const std::string page = userDir + "/page.html";
  std::ofstream(page) << "<HTML><HEAD><TITLE>Pictures</TITLE></HEAD><BODY><P>Words here.</P></BODY></HTML>";
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures"); }));
  PageWindow* pw = Window();
  struct Case {
    bool many;
    const char* file;
  } cases[] = {{false, "pict1.gif"}, {true, "pict1.jpg"}, {false, "pict2.gif"}};
  for (const Case& c : cases) {
    TypeAtStart(pw, "");
    xvt_test_clipboard_set_system("image/png", Png(40, 40, c.many));
    MenuCommand(pw, 32029);  // Paste
    const std::string saved = userDir + "/" + c.file;
    EXPECT_TRUE(fsys_exists(saved.c_str())) << c.file;
    const std::string html = PageHtml(pw->view);
    EXPECT_NE(html.find(std::string("SRC=\"") + c.file + "\""), std::string::npos) << html;
    EXPECT_NE(html.find("ALT=\"[Image]\""), std::string::npos) << html;
    EXPECT_NE(html.find("Words here."), std::string::npos);
    EXPECT_STREQ(pw->statusText, "");
  }
  // The files are pictures of their kinds.
  EXPECT_GT(FileBytes(userDir + "/pict1.gif").size(), 20u);
  EXPECT_EQ(FileBytes(userDir + "/pict1.gif").substr(0, 6), "GIF89a");
  EXPECT_EQ(FileBytes(userDir + "/pict1.jpg").substr(0, 2), "\xFF\xD8");
  // Undo takes the last picture out again.
  MenuCommand(pw, 32026);
  EXPECT_EQ(PageHtml(pw->view).find("pict2.gif"), std::string::npos);
}

TEST_F(PastePictureRun, NamesSkipFilesThatAreThere) {
  std::ofstream(userDir + "/pict1.gif") << "taken";
  std::ofstream(userDir + "/pict2.gif") << "taken";
  EXPECT_EQ(UniqueImageFileName(userDir, "pict", "gif"), userDir + "/pict3.gif");
  EXPECT_EQ(UniqueImageFileName(userDir, "pict", "jpg"), userDir + "/pict1.jpg");
}

}  // namespace
