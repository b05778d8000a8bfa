// Fuzz target: any bytes as a page, laid out and drawn whole the way
// page_snapshot does it, with the test font. The first byte picks the
// width. Boxes raised by the layout are answered at once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "page_render.h"
#include "platform/toolkit/xvt_font.h"
#include "view/style.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  if (size < 1) return 0;
  const int width = 40 + data[0] * 4;  // 40..1060
  const std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
  page_render::Picture pic;
  std::string error;
  if (page_render::Render(html, width, &pic, &error)) xvt_vobj_destroy(pic.pixmap);
  return 0;
}
