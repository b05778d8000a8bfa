// Fixture pages with GIF, JPEG, PNG and Orx images (inline, and tiled behind
// tables and cells) drawn with the test font and compared pixel for pixel
// with their pictures. To make the pictures again after a deliberate change:
//   BRELVO_UPDATE_GOLDENS=1 ./test_images --gtest_filter='*GoldenPage*'
// and look at it before keeping it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../tools/page_snapshot/page_render.h"
#include "images/cache.h"
#include "images/view_hooks.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_image.h"
#include "view/style.h"

class GoldenPage : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenPage, PageShowsItsPictures) {
  const std::string name = GetParam();
  xvt_test_app();
  StyleInit(nullptr);
  xvtk_font_set_test_override(true);
  ImagesInstallHooks();
  const std::string dir = std::string(BRELVO_FIXTURES) + "/images/page/";
  std::ifstream in(dir + name + ".html");
  std::stringstream html;
  html << in.rdbuf();
  page_render::Picture pic;
  std::string error;
  const std::string url = dir + name + ".html";
  ASSERT_TRUE(page_render::Render(html.str(), 400, &pic, &error, url.c_str())) << error;
  const std::string golden = dir + name + ".png";
  const char* update = std::getenv("BRELVO_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(xvtk_dwin_write_png(pic.pixmap, golden.c_str()));
  } else {
    XvtTestImage got;
    ASSERT_TRUE(xvt_test_window_image(pic.pixmap, &got));
    XvtImage want = xvtk_image_read_png(golden.c_str());
    ASSERT_NE(want, nullptr) << golden << " is missing; BRELVO_UPDATE_GOLDENS=1 makes it";
    short w = 0, h = 0;
    xvt_image_get_dimensions(want, &w, &h);
    ASSERT_EQ(w, got.width);
    ASSERT_EQ(h, got.height);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differ += (got.at(x, y) & 0xFFFFFF) != (xvt_image_get_pixel(want, static_cast<short>(x), static_cast<short>(y)) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
    if (differ) xvtk_dwin_write_png(pic.pixmap, (std::string(BRELVO_BINARY_DIR) + "/golden-" + name + ".png").c_str());
    xvt_image_destroy(want);
  }
  xvt_vobj_destroy(pic.pixmap);
  ImageCacheTestReset();
  xvtk_font_set_test_override(false);
  while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
}

// images: inline pictures of each kind, scaled and missing.
// tabletile: BACKGROUND pictures on a cell and on a table, a missing one.
// orx: an Orx picture (tests/images/orx_picture.h), inline and scaled.
INSTANTIATE_TEST_SUITE_P(Pages, GoldenPage, ::testing::Values<std::string>("images", "tabletile", "orx"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
