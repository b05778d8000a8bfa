// Readers of outside bytes (the style file, CSS declarations) over mangled
// input: no crash, no read past a buffer (the sanitizers watch), and a
// sheet that still writes and reads back.
#include <random>
#include <string>

#include "platform/toolkit/xvt_font.h"
#include "view/css.h"
#include "view/view.h"
#include "view_test_util.h"

namespace {

using RobustnessTest = ViewTest;

std::string Mangle(std::mt19937& rng, std::string s) {
  const int edits = static_cast<int>(rng() % 8) + 1;
  const char pool[] = "\"\\:;0x-+ \r\n\t%.\xAD\x7F";
  for (int i = 0; i < edits && !s.empty(); ++i) {
    const size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = pool[rng() % (sizeof pool - 1)]; break;
      case 1: s.erase(at, rng() % 20); break;
      case 2: s.insert(at, std::string(rng() % 400, static_cast<char>('a' + rng() % 26))); break;
      default: s[at] = static_cast<char>(rng() % 256); break;
    }
  }
  return s;
}

TEST_F(RobustnessTest, MangledStyleFilesReadAndRoundTrip) {
  std::mt19937 rng(1234);
  const std::string base = StyleSheetWriteText(BuiltinStyleSheet());
  for (int i = 0; i < 300; ++i) {
    std::string text = Mangle(rng, base);
    if (i % 3 == 0) text = "STYLE\n" + text;  // mostly past the first line
    StyleSheet* s = StyleSheetNew("m.stl", NULL_WIN);
    for (int k = 0; k < 2; ++k) xvt_test_push_answer(1);
    if (StyleSheetReadText(s, "m.stl", text.data(), text.size())) {
      // Whatever was read writes out as a file that reads back to itself.
      const std::string out = StyleSheetWriteText(s);
      StyleSheet* again = StyleSheetNew("n.stl", NULL_WIN);
      for (int k = 0; k < 2; ++k) xvt_test_push_answer(1);
      ASSERT_TRUE(StyleSheetReadText(again, "n.stl", out.data(), out.size()));
      EXPECT_EQ(StyleSheetWriteText(again), out) << text;
      StyleSheetUnload(again);
    }
    StyleSheetUnload(s);
    xvt_test_reset_boxes();  // drops the answers no box used
    if (HasFailure()) break;
  }
}

TEST_F(RobustnessTest, MangledDeclarations) {
  std::mt19937 rng(99);
  const std::string base =
      "font: bold italic 14pt/16pt \"Times New Roman\", serif; color: #ff0000; margin: 1in 2em 3% 4px 5mm; "
      "font-size: larger; text-indent: -2pc; text-align: justify; font-family: 'a;b', Arial";
  View v;
  v.windowWidth = 640;
  for (int i = 0; i < 500; ++i) {
    const std::string text = Mangle(rng, base);
    XvtFont f = xvt_font_create();
    xvt_font_set_size(f, 12);
    CssParaSettings s;
    const char* c = CssApplyDeclarations(text.c_str(), &v, f, &s);
    if (c) {
      EXPECT_LT(std::string(c).size(), 39u);
    }
    EXPECT_GE(xvt_font_get_size(f), 6);
    EXPECT_LE(xvt_font_get_size(f), 1000);
    xvt_font_destroy(f);
  }
}

}  // namespace
