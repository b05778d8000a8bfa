// Fuzzes the style file reader (sheets may come from the network).
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/style.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fonts need the toolkit; every box the reader shows is answered at once.
  static bool started = (xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "fuzz"),
                         xvt_dm_set_script([](const XvtModalBox&) { return 1; }), true);
  (void)started;
  StyleSheet* s = StyleSheetNew("fuzz.stl", NULL_WIN);
  StyleSheetReadText(s, "fuzz.stl", reinterpret_cast<const char*>(data), size);
  (void)StyleSheetWriteText(s);
  StyleSheetUnload(s);
  return 0;
}
