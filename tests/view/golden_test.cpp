// Golden images: small fixture pages laid out and drawn with the test font
// at 400 pixels wide, compared pixel for pixel with the pictures kept beside
// them. To make them again after a deliberate change of the drawing:
//   BRELVO_UPDATE_GOLDENS=1 ./test_view --gtest_filter='*GoldenTest*'
// and look at each picture before keeping it. A picture that differs is
// written to the build folder as golden-<page>.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../tools/page_snapshot/page_render.h"
#include "layout_test_util.h"
#include "platform/toolkit/xvt_image.h"

namespace {

constexpr int kGoldenWidth = 400;

std::string PagesDir() { return std::string(BRELVO_FIXTURES) + "/view/pages/"; }

bool UpdatingGoldens() {
  const char* v = std::getenv("BRELVO_UPDATE_GOLDENS");
  return v && std::string(v) == "1";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class GoldenTest : public LayoutTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GoldenTest, DrawnPageMatchesItsPicture) {
  const std::string name = GetParam();
  const std::string html = ReadFile(PagesDir() + name + ".html");
  ASSERT_FALSE(html.empty()) << "fixture page " << name << ".html is missing";

  page_render::Picture pic;
  std::string error;
  ASSERT_TRUE(page_render::Render(html, kGoldenWidth, &pic, &error)) << error;
  struct PixmapOwner {
    XvtWindow w;
    ~PixmapOwner() { xvt_vobj_destroy(w); }
  } owner{pic.pixmap};
  EXPECT_FALSE(pic.cut);
  EXPECT_EQ(pic.height, pic.layoutHeight) << "the picture is as tall as the laid-out page";
  EXPECT_EQ(pic.width, kGoldenWidth);

  const std::string golden = PagesDir() + name + ".png";
  if (UpdatingGoldens()) {
    ASSERT_TRUE(xvtk_dwin_write_png(pic.pixmap, golden.c_str())) << "cannot write " << golden;
    std::printf("wrote %s (%d x %d)\n", golden.c_str(), pic.width, pic.height);
    return;
  }

  XvtTestImage got;
  ASSERT_TRUE(xvt_test_window_image(pic.pixmap, &got));
  XvtImage want = xvtk_image_read_png(golden.c_str());
  ASSERT_NE(want, nullptr) << golden << " is missing or unreadable; BRELVO_UPDATE_GOLDENS=1 makes it";
  short ww = 0, wh = 0;
  xvt_image_get_dimensions(want, &ww, &wh);

  // On a difference the drawn picture is kept in the build folder for a look.
  const std::string actual = std::string(BRELVO_BINARY_DIR) + "/golden-" + name + ".png";
  bool same = ww == got.width && wh == got.height;
  if (!same) {
    ADD_FAILURE() << name << ": drawn " << got.width << " x " << got.height << ", golden " << ww << " x "
                  << wh << "; drawn picture in " << actual;
  } else {
    int differing = 0, firstX = -1, firstY = -1;
    uint32_t firstGot = 0, firstWant = 0;
    for (int y = 0; y < got.height; ++y) {
      for (int x = 0; x < got.width; ++x) {
        const uint32_t g = got.at(x, y) & 0xFFFFFFu;
        const uint32_t w = xvt_image_get_pixel(want, static_cast<short>(x), static_cast<short>(y)) & 0xFFFFFFu;
        if (g == w) continue;
        if (differing++ == 0) {
          firstX = x;
          firstY = y;
          firstGot = g;
          firstWant = w;
        }
      }
    }
    same = differing == 0;
    if (!same) {
      char first[96];
      std::snprintf(first, sizeof first, "first at (%d, %d): drawn %06X, golden %06X", firstX, firstY,
                    firstGot, firstWant);
      ADD_FAILURE() << name << ": " << differing << " pixels differ, " << first << "; drawn picture in "
                    << actual;
    }
  }
  if (!same) xvtk_dwin_write_png(pic.pixmap, actual.c_str());
  xvt_image_destroy(want);
}

// text: FONT, B, I, U, a centred line, a justified paragraph.
// lists: nested bullets and numbers, a rule, letters from START.
// float: a left float placeholder with text around it, BR CLEAR.
// pre: a PRE block with tabs, a centred half-width rule.
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest, ::testing::Values<std::string>("text", "lists", "float", "pre", "tablegrid", "tablerules"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The platform's PNG files that the goldens rest on: pixels survive a round
// trip; a failed write leaves no file; what is not a whole PNG reads as null.
class PngFileTest : public ViewTest {};

TEST_F(PngFileTest, PixelsSurviveRoundTripAndBadFilesReadAsNull) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 7, 5, 0);
  ASSERT_NE(pm, NULL_WIN);
  XvtDrawTools tools;
  xvt_dwin_get_draw_ctools(pm, &tools);
  tools.brush.color = 0x00123456;
  tools.brush.pattern = XVT_PAT_SOLID;
  tools.pen.pattern = XVT_PAT_HOLLOW;
  xvt_dwin_set_draw_ctools(pm, &tools);
  XvtRect r;
  r.top = 1;
  r.left = 2;
  r.bottom = 4;
  r.right = 6;
  xvt_dwin_draw_rect(pm, &r);
  XvtTestImage drawn;
  ASSERT_TRUE(xvt_test_window_image(pm, &drawn));

  const std::string dir = std::string(BRELVO_BINARY_DIR) + "/png-file-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/a.png";
  ASSERT_TRUE(xvtk_dwin_write_png(pm, file.c_str()));
  XvtImage back = xvtk_image_read_png(file.c_str());
  ASSERT_NE(back, nullptr);
  short w = 0, h = 0;
  xvt_image_get_dimensions(back, &w, &h);
  ASSERT_EQ(w, 7);
  ASSERT_EQ(h, 5);
  for (short y = 0; y < h; ++y)
    for (short x = 0; x < w; ++x)
      ASSERT_EQ(xvt_image_get_pixel(back, x, y), drawn.at(x, y) & 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(xvt_image_get_pixel(back, 3, 2), 0x123456u);
  xvt_image_destroy(back);

  // Unwritable places fail without leaving anything behind.
  EXPECT_FALSE(xvtk_dwin_write_png(pm, (dir + "/no/such/folder/b.png").c_str()));
  EXPECT_FALSE(xvtk_dwin_write_png(pm, dir.c_str()));
  EXPECT_FALSE(xvtk_dwin_write_png(NULL_WIN, file.c_str()));
  xvt_vobj_destroy(pm);
  EXPECT_FALSE(xvtk_dwin_write_png(pm, file.c_str())) << "a destroyed pixmap";

  // Not PNG, cut short, missing.
  const std::string whole = ReadFile(file);
  ASSERT_GT(whole.size(), 40u);
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {{"html.png", "<HTML><BODY>not a picture</BODY></HTML>"},
             {"cut.png", whole.substr(0, whole.size() / 2)},
             {"header-only.png", whole.substr(0, 8)},
             {"empty.png", ""}};
  for (const auto& b : bad) {
    const std::string path = dir + "/" + b.name;
    std::ofstream(path, std::ios::binary) << b.bytes;
    EXPECT_EQ(xvtk_image_read_png(path.c_str()), nullptr) << b.name;
  }
  EXPECT_EQ(xvtk_image_read_png((dir + "/missing.png").c_str()), nullptr);
  EXPECT_EQ(xvtk_image_read_png(nullptr), nullptr);
}

}  // namespace
