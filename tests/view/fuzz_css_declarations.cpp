// Fuzzes the CSS declaration reader of STYLE attributes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "view/css.h"
#include "view/view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fonts need the toolkit; every box the reader shows is answered at once.
  static bool started = (xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "fuzz"),
                         xvt_dm_set_script([](const XvtModalBox&) { return 1; }), true);
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  View v;
  v.windowWidth = 640;
  XvtFont f = xvt_font_create();
  xvt_font_set_size(f, 12);
  CssParaSettings s;
  CssApplyDeclarations(text.c_str(), &v, f, &s);
  xvt_font_destroy(f);
  return 0;
}
