// Save As of a picture through the location chooser and its Image Options:
// the name proposed, the format chosen there or taken from the typed name,
// the file written by the writers, and an existing file kept unless the
// user agrees.
#include <fstream>
#include <sstream>
#include <string>

#include "images/convert.h"
#include "images/image.h"
#include "location_script.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/image_save_dialog.h"
#include "shell/location_chooser.h"
#include "shell_harness.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ImageObject* Picture(bool trueColour) {
  XvtColor clut[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  XvtImage im = trueColour ? ImageCreate(32, 6, 4, false, 0, nullptr) : ImageCreate(8, 6, 4, false, 4, clut);
  return ImageFromXvt(im);
}

TEST(ImageSaveName, TheProposedNameNamesAWebFormat) {
  struct Case {
    const char* path;
    bool trueColour;
    std::string proposed;
  };
  const Case cases[] = {
      {"/d/pic.gif", true, "/d/pic.gif"},     {"/d/pic.png", false, "/d/pic.png"},
      {"/d/pic.jpg", false, "/d/pic.jpg"},    {"/d/pic.bmp", false, "/d/pic.gif"},
      {"/d/pic.bmp", true, "/d/pic.jpeg"},    {"/d/pic", true, "/d/pic.jpeg"},
      {"/d.x/pic.tar.gz", false, "/d.x/pic.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageSaveProposedName(c.path, c.trueColour), c.proposed) << c.path;
}

class ImageSaveRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    LocationChooserReset();
    Start({});
  }
  void TearDown() override {
    LocationAnswersDone();
    LocationChooserReset();
    ShellRun::TearDown();
  }
};

TEST_F(ImageSaveRun, WritesTheFormatChosenOrNamedAndKeepsAnOldFileUnlessAsked) {
  ImageObject* rgb = Picture(true);
  ImageObject* indexed = Picture(false);
  struct Case {
    ImageObject* image;
    std::string answer;  // "ROW\t" chooses the row in the Image Options
    const char* file;
    std::string magic;
  };
  const Case cases[] = {
      {rgb, "2\t/a.jpeg", "/a.jpeg", "\x89PNG"},     // PNG chosen, the name typed after it
      {indexed, "/b.bmp", "/b.bmp", "BM"},           // no choice: the typed name decides
      {rgb, "/c", "/c", "\xFF\xD8\xFF"},              // no extension: a true-colour picture is JPEG
      {indexed, "/d", "/d", "GIF89a"},
      {indexed, "0\t/e.png", "/e.png", "GIF8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t tab = c.answer.find('\t');
    const std::string row = tab == std::string::npos ? "" : c.answer.substr(0, tab + 1);
    const std::string name = userDir + c.answer.substr(tab == std::string::npos ? 0 : tab + 1);
    PushLocationAnswer((row + name).c_str());
    EXPECT_EQ(ImageSaveAsDialog(c.image, (userDir + "/pic.gif").c_str()), 1);
    EXPECT_EQ(Bytes(userDir + c.file).rfind(c.magic, 0), 0u) << Bytes(userDir + c.file).substr(0, 8);
  }
  // Typed first, then PNG chosen: the name follows the format.
  const std::string f = userDir + "/f.gif";
  xvt_dlg_set_modal_script([](XvtWindow d) {
    if (LocationDlgRequest(d)) {
      char dir[1000] = {};
      xvt_vobj_get_title(xvt_win_get_ctl(d, 9), dir, sizeof dir);
      std::string name = dir;
      name = name.substr(0, name.rfind('/') + 1) + "f.gif";
      xvt_vobj_set_title(xvt_win_get_ctl(d, 9), name.c_str());
      xvt_test_ctl_click(xvt_win_get_ctl(d, 6));
      xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
      return;
    }
    xvt_test_ctl_click_row(xvt_win_get_ctl(d, 4), 2);
    xvt_test_ctl_click(xvt_win_get_ctl(d, 1));
  });
  EXPECT_EQ(ImageSaveAsDialog(rgb, (userDir + "/pic.gif").c_str()), 1);
  xvt_dlg_set_modal_script(nullptr);
  EXPECT_EQ(Bytes(f), "");
  EXPECT_EQ(Bytes(userDir + "/f.png").rfind("\x89PNG", 0), 0u);
  // An existing file: "Cancel" keeps the chooser open and the file as it
  // was; the chooser is then cancelled.
  const std::string old = userDir + "/old.gif";
  std::ofstream(old, std::ios::binary) << "old";
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);
  PushLocationAnswer(old.c_str());
  PushLocationAnswer(nullptr);
  EXPECT_EQ(ImageSaveAsDialog(indexed, old.c_str()), 0);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("already exists"), std::string::npos) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(Bytes(old), "old");
  // A folder that is not there: the writer says so, the chooser stays.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  PushLocationAnswer((userDir + "/none/x.gif").c_str());
  PushLocationAnswer(nullptr);
  EXPECT_EQ(ImageSaveAsDialog(indexed, nullptr), 0);
  EXPECT_FALSE(xvt_test_boxes_seen().empty());
  ImageRelease(rgb);
  ImageRelease(indexed);
}

}  // namespace
