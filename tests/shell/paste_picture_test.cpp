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
#include "miniweb/miniweb.h"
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

// The number of a "pict<n>.<ext>" path.
int NumberOf(const std::string& path) {
  const size_t at = path.rfind("pict");
  return at == std::string::npos ? -1 : std::atoi(path.c_str() + at + 4);
}
std::string Pict(int n, const char* ext) { return "pict" + std::to_string(n) + "." + ext; }

TEST_F(PastePictureRun, APictureIsSavedBesideThePageAndPutIn) {
  const std::string page = userDir + "/page.html";
  std::ofstream(page) << "<HTML><HEAD><TITLE>Pictures</TITLE></HEAD><BODY><P>Words here.</P></BODY></HTML>";
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("Pictures"); }));
  PageWindow* pw = Window();
  // The names count on from the last one given, whatever its kind.
  const int k = NumberOf(UniqueImageFileName(userDir, nullptr, "pict", "gif"));
  ASSERT_GE(k, 0);
  struct Case {
    bool many;
    std::string file;
  } cases[] = {{false, Pict(k + 1, "gif")}, {true, Pict(k + 2, "jpg")}, {false, Pict(k + 3, "gif")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TypeAtStart(pw, "");
    xvt_test_clipboard_set_system("image/png", Png(40, 40, c.many));
    MenuCommand(pw, 32029);  // Paste
    const std::string saved = userDir + "/" + c.file;
    EXPECT_TRUE(fsys_exists(saved.c_str())) << c.file;
    std::string html = PageHtml(pw->view);
    for (char& ch : html)
      if (ch == '\n') ch = ' ';  // the writer's line breaks
    EXPECT_NE(html.find("<IMG SRC=\"" + c.file + "\" WIDTH=40 HEIGHT=40 ALIGN=Bottom ALT=\"[Image]\">"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Words here."), std::string::npos);
    EXPECT_STREQ(pw->statusText, "");
  }
  // The files are pictures of their kinds.
  const std::string gif = userDir + "/" + Pict(k + 1, "gif"), jpg = userDir + "/" + Pict(k + 2, "jpg");
  EXPECT_GT(FileBytes(gif).size(), 20u);
  EXPECT_EQ(FileBytes(gif).substr(0, 6), "GIF89a");
  EXPECT_EQ(FileBytes(jpg).substr(0, 2), "\xFF\xD8");
  // Undo takes the last picture out again.
  MenuCommand(pw, 32026);
  EXPECT_EQ(PageHtml(pw->view).find(Pict(k + 3, "gif")), std::string::npos);
}

// A name is passed over while a file has it or the MiniWeb holds it (its
// file not written yet); every name tried steps the one counter.
TEST_F(PastePictureRun, NamesSkipFilesAndMiniWebParts) {
  MiniWebDoc* mw = DocNew(userDir.c_str());
  const int k = NumberOf(UniqueImageFileName(userDir, mw, "pict", "gif"));
  ASSERT_GE(k, 0);
  std::ofstream(userDir + "/" + Pict(k + 1, "gif")) << "taken";
  std::ofstream(userDir + "/" + Pict(k + 2, "gif")) << "taken";
  ASSERT_NE(DocAddPart(mw, (userDir + "/" + Pict(k + 3, "gif")).c_str(), nullptr, nullptr), nullptr);
  EXPECT_EQ(UniqueImageFileName(userDir, mw, "pict", "gif"), userDir + "/" + Pict(k + 4, "gif"));
  EXPECT_EQ(UniqueImageFileName(userDir, mw, "pict", "jpg"), userDir + "/" + Pict(k + 5, "jpg"));
  // Without the MiniWeb only the files count.
  std::ofstream(userDir + "/" + Pict(k + 6, "gif")) << "taken";
  EXPECT_EQ(UniqueImageFileName(userDir, nullptr, "pict", "gif"), userDir + "/" + Pict(k + 7, "gif"));
  DocDestroy(mw);
}

}  // namespace
