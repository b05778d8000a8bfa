// Main of every test executable: the toolkit runs offscreen and modal boxes
// are answered from the test's script.
#include <gtest/gtest.h>

#include <cstdlib>

void xvt_test_install_modal_script();

// Leaks inside system libraries that the toolkit loads (fonts, platform
// plugins) are theirs, not ours; everything else fails the test run.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6\nleak:libglib\nleak:libdbus\nleak:libgobject\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  xvt_test_install_modal_script();
  return RUN_ALL_TESTS();
}
