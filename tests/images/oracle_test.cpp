// Every reader against Debian's tools: fixtures made by ImageMagick, netpbm,
// cjpeg, libtiff's tools, gifsicle and Pillow, decoded by our readers and
// compared with the same tools' decode.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "image_test_util.h"

using namespace imgtest;

TEST(ImageOracle, EveryFixtureDecodesLikeTheTool) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  std::ifstream manifest(dir + "/manifest.txt");
  std::string line;
  int checked = 0;
  ImageSetBackgroundColour(0xFFFFFF);
  ImageSetForegroundColour(0x000000);
  while (std::getline(manifest, line)) {
    std::istringstream in(line);
    std::string file, reader, ref;
    int frame = 0, tol = 0;
    if (!(in >> file >> reader >> frame >> tol >> ref)) continue;
    SCOPED_TRACE(file + " frame " + std::to_string(frame));
    const std::vector<unsigned char> bytes = ReadBytes(dir + "/" + file);
    Rgba expected;
    ASSERT_TRUE(ReadRef(dir + "/" + ref, &expected));
    std::vector<XvtImage> images;
    if (reader == "gif") images = GifFrames(bytes);
    else if (XvtImage im = Decode(reader, bytes)) images.push_back(im);
    ASSERT_GT(images.size(), static_cast<size_t>(frame)) << "no picture";
    std::string first;
    EXPECT_EQ(0, Compare(images[frame], expected, tol, &first)) << first;
    if (reader == "gif") {
      // A GIF's transparency is where the tool's decode is transparent.
      int wrong = 0;
      for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
          const bool clear = expected.pixels[(static_cast<size_t>(y) * expected.width + x) * 4 + 3] == 0;
          if (clear != ImagePixelHidden(images[frame], x, y) && !wrong++)
            ADD_FAILURE() << "(" << x << "," << y << ") " << (clear ? "shown" : "transparent") << " here, not there";
        }
      EXPECT_EQ(wrong, 0);
    }
    for (XvtImage im : images) xvt_image_destroy(im);
    ++checked;
  }
  ImageSetBackgroundColour(0xC0C0C0);
  EXPECT_GT(checked, 40);
}
