// The Orx picture the image tests show: three planes of the layered lossless
// codec made by the test encoder, with its pixels for comparison.
#pragma once

#include <string>

#include "orx_layered_stream.h"

namespace orxpicture {

constexpr int kWidth = 40, kHeight = 28;

// Red rises to the right, green downwards, blue in a checker of 8 x 8
// squares. The stream ends with the end record; rgb is top-down.
inline orxtest::Bytes Stream(orxtest::Bytes* rgb = nullptr) {
  std::vector<std::vector<orxtest::Bytes>> planes(3, std::vector<orxtest::Bytes>(kHeight, orxtest::Bytes(kWidth)));
  if (rgb) rgb->clear();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t r = uint8_t(x * 255 / (kWidth - 1)), g = uint8_t(y * 255 / (kHeight - 1));
      const uint8_t b = ((x / 8 + y / 8) % 2) ? 200 : 30;
      planes[0][y][x] = g, planes[1][y][x] = b, planes[2][y][x] = r;  // planes: green, blue, red
      if (rgb) rgb->insert(rgb->end(), {r, g, b});
    }
  std::vector<orxtest::LayerShape> shapes;
  for (uint8_t pred : {1, 2, 4}) {
    orxtest::LayerShape s;
    s.model = 4, s.width = kWidth, s.height = kHeight, s.prediction = pred;
    s.lengths = 0x70, s.limits = 0xB3, s.rows_per_record = 4;
    shapes.push_back(s);
  }
  orxtest::Bytes s = orxtest::LayeredImageStream(shapes, planes);
  orxtest::OrxRecord(s, 11, {});
  return s;
}

// Where the page fixture keeps it.
inline std::string FixturePath() { return std::string(BRELVO_FIXTURES) + "/images/page/picture.orx"; }

}  // namespace orxpicture
