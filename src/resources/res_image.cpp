// Pictures of the resource tables as toolkit images.
#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"

XvtImage xvt_res_get_image(long id, XvtColor background) {
  ResPicture pic;
  if (!ResPictureGet(id, &pic)) return nullptr;
  XvtImage image = xvt_image_create(XVT_IMAGE_RGB, pic.width, pic.height, 0);
  if (!image) return nullptr;
  const uint32_t fill = xvt_color_get_rgb(background);
  // Row by row: the banner is built at every start, before the first page.
  for (short y = 0; y < pic.height; ++y) {
    // Each row's address is asked from the image, so nothing is assumed about how its rows are
    // spaced. One pixel is one 32-bit word.
    auto* row = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(image, y));
    const uint32_t* from = pic.pixels.data() + static_cast<size_t>(y) * pic.width;
    for (short x = 0; x < pic.width; ++x) {
      const uint32_t p = from[x];
      // The transparent mark must be tested first, because its top byte is also non-zero and it
      // would otherwise be converted as a colour. A pixel such as 0x00112233 is stored as it is.
      row[x] = p == kResTransparent ? fill : (p >> 24) ? xvt_color_get_rgb(p) : p;
    }
  }
  return image;
}

int ResCursorsRegister() {
  int n = 0;
  for (long id = 1400; id <= 1414; ++id) {
    ResPicture pic;
    // Numbers with no picture, or with one that isn't a cursor, are skipped and not counted.
    if (!ResPictureGet(id, &pic) || pic.kind != ResPictureKind::Cursor) continue;
    std::vector<uint32_t> argb(pic.pixels.size());
    // Turns the mark into real alpha: transparent becomes 0, and black, 0x00000000, becomes opaque
    // 0xFF000000.
    for (size_t k = 0; k < argb.size(); ++k)
      argb[k] = pic.pixels[k] == kResTransparent ? 0u : (0xFF000000u | pic.pixels[k]);
    XvtPoint hot;
    hot.v = pic.hot_y;
    hot.h = pic.hot_x;
    if (xvt_cursor_register(static_cast<int>(id), argb.data(), pic.width, pic.height, hot)) ++n;
  }
  return n;
}
