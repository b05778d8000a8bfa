// Inline tag items applied to the stacks, with the test font at 12 points.
#include <string>

#include "html/lhtml.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view_test_util.h"

namespace {

std::string Tag(const char* name, const char* attrs = nullptr) {
  char buf[1200];
  html_make_tag_attrs(buf, html_tag_code(name), attrs ? attrs : "");
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}
std::string End(const char* name) {
  char buf[8];
  html_make_end_tag(buf, html_tag_code(name));
  return std::string(buf, 6 - 1);
}

class InlineTagsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    xvtk_font_set_test_override(true);
    view.drawWindow = xvtk_pmap_create(NULL_WIN, 1, 64, 64, 0);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(view.drawWindow, f);
    xvt_font_destroy(f);
  }
  void TearDown() override {
    ViewStacksFree(&view);
    xvt_vobj_destroy(view.drawWindow);
    ViewTest::TearDown();
  }
  // Applies the items of `text` one by one; returns the size after each.
  std::vector<long> Sizes(const std::string& text) {
    std::vector<long> out;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
      p = ViewApplyInlineTag(&view, p);
      out.push_back(xvt_dwin_get_font_size(view.drawWindow));
    }
    return out;
  }
  View view;
};

TEST_F(InlineTagsTest, FontSizesBigSmallSubSup) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<long> sizes;
  };
  const Case cases[] = {
      {"FONT SIZE=7 in SIZE=+3", Tag("FONT", "SIZE=\"+3\"") + Tag("FONT", "SIZE=7") + End("FONT") + End("FONT"),
       {20, 24, 20, 12}},
      {"FONT SIZE=-9", Tag("FONT", "SIZE=-9") + End("FONT"), {9, 12}},
      {"FONT without SIZE", Tag("FONT", "COLOR=red") + End("FONT"), {12, 12}},
      {"BIG SMALL", Tag("BIG") + Tag("SMALL") + End("SMALL") + End("BIG"), {14, 12, 14, 12}},
      {"SUB in SUP", Tag("SUP") + Tag("SUB") + End("SUB") + End("SUP"), {10, 10, 10, 12}},
      {"BASEFONT and Q", Tag("BASEFONT", "SIZE=7") + Tag("Q") + End("Q"), {12, 12, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sizes(c.text), c.sizes) << c.what;
    EXPECT_EQ(view.styleDepth, 0) << c.what;
    EXPECT_EQ(view.fontDepth, 0) << c.what;
  }
}

TEST_F(InlineTagsTest, AnchorsAndCharacterStyles) {
  // An A with neither HREF, NAME nor ID leaves both stacks as they were.
  EXPECT_EQ(Sizes(Tag("A") + End("A")).back(), 12);
  EXPECT_EQ(view.styleDepth, 0);
  // A link is underlined in the anchor colour; the page's link colour wins.
  view.linkText = "lime";
  ViewApplyInlineTag(&view, Tag("A", "HREF=\"x.html\"").c_str());
  EXPECT_EQ(xvt_dwin_get_font_style(view.drawWindow), kStyleUnderline);
  EXPECT_EQ(view.colourStack[0], 0x00FF00);
  ViewApplyInlineTag(&view, End("A").c_str());
  EXPECT_EQ(view.styleDepth, 0);
  // A character-style font of 14 points in 10-point text gives 12 points.
  StyleSheet* s = StyleSheetNew("t.stl", NULL_WIN);
  xvt_font_set_size(s->charStyles[3].font, 14);
  view.styleSheet = s;
  xvt_dwin_set_font_size(view.drawWindow, 10);
  EXPECT_EQ(Sizes(Tag("TT") + End("TT")), (std::vector<long>{12, 10}));
  EXPECT_EQ(view.fontDepth, 0);
  // An anchor style with a font pushes and pops it in step even when the
  // link state would choose another style at the end.
  s->charStyles[17].font = xvt_font_create();
  xvt_font_set_size(s->charStyles[17].font, 16);
  ViewSetLinkLoadedHook([](const View*, const char*) { return true; });
  EXPECT_EQ(Sizes(Tag("A", "HREF=y") + End("A")), (std::vector<long>{14, 10}));
  EXPECT_EQ(view.fontDepth, 0);
  ViewSetLinkLoadedHook(nullptr);
}

TEST_F(InlineTagsTest, SpanStyleNobrAndCentring) {
  EXPECT_EQ(Sizes(Tag("SPAN", "STYLE=\"font-size: 24px; font-weight: bold; color: blue\"") + End("SPAN")),
            (std::vector<long>{18, 12}));
  EXPECT_EQ(view.fontDepth, 0);
  ViewApplyInlineTag(&view, Tag("NOBR").c_str());
  ViewApplyInlineTag(&view, Tag("NOBR").c_str());
  EXPECT_EQ(view.nobrDepth, 2);
  ViewApplyInlineTag(&view, End("NOBR").c_str());
  ViewApplyInlineTag(&view, End("NOBR").c_str());
  ViewApplyInlineTag(&view, End("NOBR").c_str());  // an extra end does not go below 0
  EXPECT_EQ(view.nobrDepth, 0);
}

// The state reached by applying the tags of a text from its start to any
// item boundary equals the state reached by applying them in two stretches
// split at any earlier boundary.
TEST_F(InlineTagsTest, ApplyingUpToAPositionMatchesStepwise) {
  const std::string text = "ab" + Tag("B") + "cd" + Tag("FONT", "SIZE=+2") + "ef" + Tag("I") + "g" +
                           Tag("SUP") + End("SUP") + End("I") + End("FONT") + "h" + End("B") + "i";
  std::vector<size_t> bounds;
  for (const char* p = text.c_str(); ; p += html_item_len(p)) {
    bounds.push_back(static_cast<size_t>(p - text.c_str()));
    if (!*p) break;
  }
  struct State {
    long size;
    uint32_t style;
    int depth;
    bool operator==(const State&) const = default;
  };
  auto now = [&] {
    return State{xvt_dwin_get_font_size(view.drawWindow), xvt_dwin_get_font_style(view.drawWindow), view.styleDepth};
  };
  const char* t = text.c_str();
  for (size_t cut : bounds) {
    ViewApplyTagsUpTo(&view, t, t + cut);
    const State whole = now();
    ViewRestoreNesting(&view, 0, 0, false);
    EXPECT_EQ(now(), (State{12, 0, 0}));
    for (size_t mid : bounds) {
      if (mid > cut) break;
      ViewApplyTagsUpTo(&view, t, t + mid);
      ViewApplyTagsUpTo(&view, t + mid, t + cut);
      EXPECT_EQ(now(), whole) << "cut " << cut << " mid " << mid;
      ViewRestoreNesting(&view, 0, 0, false);
    }
  }
  ViewApplyTagsUpTo(&view, t, t + text.size());
  EXPECT_EQ(now(), (State{12, 0, 0}));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

}  // namespace
