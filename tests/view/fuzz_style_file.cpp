// Fuzzes the style file reader (sheets may come from the network).
#include <cstddef>
#include <cstdint>

#include "platform/testing/xvt_test.h"
#include "view/style.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (xvt_test_app(), true);
  (void)started;
  StyleSheet* s = StyleSheetNew("fuzz.stl", NULL_WIN);
  for (int i = 0; i < 2; ++i) xvt_test_push_answer(1);
  StyleSheetReadText(s, "fuzz.stl", reinterpret_cast<const char*>(data), size);
  (void)StyleSheetWriteText(s);
  StyleSheetUnload(s);
  xvt_test_reset_boxes();
  return 0;
}
