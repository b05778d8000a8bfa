// The line-state cache against its oracle: for every line, the stacks a
// cached lookup gives equal those of replaying the items from the start of
// the paragraph, also when the nesting is deeper than the cache keeps.
#include <ostream>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"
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

struct Snapshot {
  long size;
  uint32_t style;
  XvtColor colour;
  int fontDepth, styleDepth;
  std::vector<int32_t> bits, colours;
  std::vector<int16_t> html, points;
  int32_t centre;
  int16_t nobr;
  std::string family;
  bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "size " << s.size << " style " << s.style << " colour " << s.colour << " depths " << s.fontDepth << "/"
      << s.styleDepth << " centre " << s.centre << " nobr " << s.nobr << " " << s.family << " bits";
  for (int32_t b : s.bits) *os << " " << b;
  *os << " html";
  for (int16_t h : s.html) *os << " " << h;
  *os << " colours";
  for (int32_t c : s.colours) *os << " " << c;
}

class LineStateTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    xvtk_font_set_test_override(true);
    ViewLineStateForgetAll();
  }
  void TearDown() override {
    ViewLineStateForgetAll();
    for (View* v : views) {
      ViewStacksFree(v);
      xvt_vobj_destroy(v->drawWindow);
      delete v;
    }
    ViewLineStateCacheEnabled = true;
    ViewTest::TearDown();
  }
  View* MakeView() {
    View* v = new View();
    v->drawWindow = xvtk_pmap_create(NULL_WIN, 1, 64, 64, 0);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(v->drawWindow, f);
    xvt_font_destroy(f);
    views.push_back(v);
    return v;
  }
  // A paragraph of `pieces`, one line starting at each piece.
  void MakePara(const std::vector<std::string>& pieces) {
    text.clear();
    std::vector<size_t> starts;
    for (const std::string& p : pieces) {
      starts.push_back(text.size());
      text += p;
    }
    para = Para{};
    para.text = text.data();
    para.length = static_cast<uint16_t>(text.size());
    vp = vpara{};
    vp.para = &para;
    for (size_t i = 0; i < starts.size(); i++) VparaAddLine(&vp, text.data() + starts[i], static_cast<int32_t>(i) * 20);
  }
  static Snapshot Snap(View* v) {
    Snapshot s;
    s.size = xvt_dwin_get_font_size(v->drawWindow);
    s.style = xvt_dwin_get_font_style(v->drawWindow);
    XvtDrawTools t;
    xvt_dwin_get_draw_ctools(v->drawWindow, &t);
    s.colour = t.fore_color & 0xFFFFFF;  // the high byte is the toolkit's tag, not colour
    s.fontDepth = v->fontDepth;
    s.styleDepth = v->styleDepth;
    for (int i = 0; i < v->styleDepth; i++) {
      s.bits.push_back(v->styleBitsStack[i]);
      s.colours.push_back(v->colourStack[i]);
      s.html.push_back(v->htmlSizeStack[i]);
      s.points.push_back(v->pointSizeStack[i]);
    }
    s.centre = v->centreDepth;
    s.nobr = v->nobrDepth;
    XvtFont f = xvt_dwin_get_font(v->drawWindow);
    s.family = FamilyOf(f);
    xvt_font_destroy(f);
    return s;
  }
  Snapshot Replay(int line) {
    View* v = MakeView();
    const char* end = line < vp.lineCount ? vp.lineStart[line] : text.data() + text.size();
    if (line > 0) ViewApplyTagsUpTo(v, text.data(), end);
    Snapshot s = Snap(v);
    return s;
  }
  // The state of `line` through the cache, on a fresh view and on the
  // same view again (a cache hit), each popped back afterwards.
  Snapshot Cached(View* v, int line) {
    const int fd = v->fontDepth, sd = v->styleDepth;
    XvtFont before = xvt_dwin_get_font(v->drawWindow);
    ViewSetLineState(v, &vp, line);
    Snapshot s = Snap(v);
    // Popping styles then fonts does not give back the window's font (a
    // font saved inside a style holds that style's size), so put it back.
    ViewRestoreNesting(v, fd, sd, false);
    xvt_dwin_set_font(v->drawWindow, before);
    xvt_font_destroy(before);
    return s;
  }

  std::vector<View*> views;
  std::string text;
  Para para{};
  vpara vp;
};

TEST_F(LineStateTest, EveryLineMatchesReplay) {
  MakePara({"one " + Tag("B") + "two ",
            Tag("FONT", "SIZE=\"+3\" COLOR=red") + "three " + Tag("I"),
            "four " + Tag("SUP") + Tag("SUB") + "x" + End("SUB"),
            End("SUP") + End("I") + Tag("FONT", "FACE=Courier") + Tag("BIG") + "five",
            End("BIG") + End("FONT") + End("FONT") + "six " + End("B"),
            "seven"});
  for (int pass = 0; pass < 2; pass++) {
    ViewLineStateCacheEnabled = pass == 0;
    View* v = MakeView();
    const Snapshot clean = Snap(v);
    for (int line = 0; line <= vp.lineCount; line++) {
      const Snapshot want = Replay(line);
      EXPECT_EQ(Cached(v, line), want) << "line " << line << " pass " << pass;
      EXPECT_EQ(Cached(v, line), want) << "again, line " << line << " pass " << pass;
      EXPECT_EQ(Snap(v), clean) << "popped back, line " << line;
    }
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(LineStateTest, DeeperThanTheCacheIsReplayedNotCut) {
  std::string deep;
  for (int i = 0; i < 300; i++) deep += Tag(i % 2 ? "I" : "B") + Tag("FONT", "FACE=Courier");
  std::string close;
  for (int i = 0; i < 300; i++) close += End("FONT") + End(i % 2 ? "B" : "I");
  MakePara({"a", deep + "b", "c" + close, "d"});
  View* v = MakeView();
  for (int line : {2, 2, 1, 2, 3, 2}) {
    const Snapshot want = Replay(line);
    const Snapshot got = Cached(v, line);
    EXPECT_EQ(got.styleDepth, want.styleDepth) << line;
    EXPECT_EQ(got, want) << "line " << line;
  }
  EXPECT_EQ(Replay(2).styleDepth, 600);  // B or I, and FONT, each push a style
  EXPECT_EQ(Replay(2).fontDepth, 300);
}

TEST_F(LineStateTest, LookupsByOffsetItemAndY) {
  const std::string hr = Tag("HR");
  MakePara({"alpha " + Tag("B"), hr + "beta " + Tag("I"), "gamma"});
  View* v = MakeView();
  auto depthAt = [&](auto fn) {
    fn();
    const int d = v->styleDepth;
    ViewRestoreNesting(v, 0, 0, false);
    return d;
  };
  const char* l1 = vp.lineStart[1];
  const char* l2 = vp.lineStart[2];
  EXPECT_EQ(depthAt([&] { ViewStateAtOffset(v, &vp, text.data() + 2); }), 0);
  EXPECT_EQ(depthAt([&] { ViewStateAtOffset(v, &vp, l1); }), 1);
  EXPECT_EQ(depthAt([&] { ViewStateAtOffset(v, &vp, l2 + 1); }), 2);
  // The rule opening line 1 counts as the line before; a later position does not.
  EXPECT_EQ(depthAt([&] { ViewStateAtItem(v, &vp, l1); }), 0);
  EXPECT_EQ(depthAt([&] { ViewStateAtItem(v, &vp, l1 + hr.size()); }), 1);
  EXPECT_EQ(depthAt([&] { ViewStateAtItem(v, &vp, l2); }), 2);
  EXPECT_EQ(depthAt([&] { ViewStateAtY(v, &vp, -5); }), 0);
  EXPECT_EQ(depthAt([&] { ViewStateAtY(v, &vp, 20); }), 1);
  EXPECT_EQ(depthAt([&] { ViewStateAtY(v, &vp, 1000); }), 2);
}

TEST_F(LineStateTest, ForgettingDropsTheEntry) {
  MakePara({Tag("B"), "x" + Tag("I"), "y"});
  View* v = MakeView();
  EXPECT_EQ(Cached(v, 2).styleDepth, 2);
  // The paragraph is broken again (line 2 now starts where line 1 did):
  // forgetting makes the lookup see it.
  vp.lineStart[2] = vp.lineStart[1];
  EXPECT_EQ(Cached(v, 2).styleDepth, 2);  // still the kept entry
  ViewLineStateForget(v, &vp);
  EXPECT_EQ(Cached(v, 2).styleDepth, 1);
  EXPECT_EQ(Cached(v, 2), Replay(2));
  ViewLineStateForget(v, nullptr);  // another pair: harmless
}

TEST_F(LineStateTest, RestoreLineStartPopsOrReplays) {
  MakePara({Tag("B") + "one " + Tag("I") + "two " + End("I") + "three"});
  View* v = MakeView();
  const char* t = text.data();
  // Break point after B: saved depths 1; now inside I: popped back to 1.
  ViewApplyTagsUpTo(v, t, t + text.find("two"));
  ViewRestoreLineStart(v, 0, 1, 1, &vp, t + text.find("one"));
  EXPECT_EQ(v->styleDepth, 1);
  EXPECT_EQ(Snap(v), (ViewRestoreNesting(v, 0, 0, false), ViewApplyTagsUpTo(v, t, t + text.find("one")), Snap(v)));
  ViewRestoreNesting(v, 0, 0, false);
  // The stack went below the saved depth after the break point (I closed
  // past a break saved inside it): rebuilt from the paragraph's start.
  ViewApplyTagsUpTo(v, t, t + text.find("three"));
  const std::string::size_type insideI = text.find("two");
  ViewRestoreLineStart(v, 0, 2, 1, &vp, t + insideI);
  Snapshot replay = Replay(0);
  {
    View* w = MakeView();
    ViewApplyTagsUpTo(w, t, t + insideI);
    replay = Snap(w);
  }
  EXPECT_EQ(Snap(v), replay);
  EXPECT_EQ(v->styleDepth, 2);
}

}  // namespace
