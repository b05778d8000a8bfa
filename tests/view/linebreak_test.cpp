// The line breaker with the test font: at 12 points a byte is 8 px wide, a
// blank 4, ascent 10, descent 3, leading 2 (a line of plain text is 15 high,
// its descent counted with the leading is 5). A page of width w gives a
// top-level paragraph the band 18 .. w - 19, so w - 37 px of room.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layout_test_util.h"
#include "base/mem.h"
#include "document/paras.h"
#include "view/inline_object.h"
#include "view/style.h"

namespace {

std::string Tag(const char* name, const char* attrs = nullptr) {
  char buf[1200];
  html_make_tag_attrs(buf, html_tag_code(name), attrs ? attrs : "");
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}
std::string End(const char* name) {
  char buf[8];
  html_make_end_tag(buf, html_tag_code(name));
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

struct Line {
  std::string text;
  int width;
  int gaps;
};

class LineBreakTest : public LayoutTest {
 protected:
  // The lines of the first leaf paragraph with text.
  static vpara* FirstText(View* v) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && vp->para->length) return vp;
    return nullptr;
  }
  static std::vector<Line> Lines(vpara* vp) {
    std::vector<Line> out;
    for (int k = 0; k < vp->lineCount; ++k)
      out.push_back({LineText(vp, k), vp->lineWidth[static_cast<size_t>(k)], vp->lineGaps[static_cast<size_t>(k)]});
    return out;
  }
  static std::string Dump(const std::vector<Line>& lines) {
    std::string s;
    for (const Line& l : lines) s += "[" + l.text + "] w" + std::to_string(l.width) + " g" + std::to_string(l.gaps) + "\n";
    return s;
  }

  // A leaf paragraph of `text` in a view `width` wide, with the Normal
  // style pushed, ready for LineBreak without the paragraph formatter.
  struct Bench {
    View* view = nullptr;
    Para* para = nullptr;
    vpara vp;
  };
  Bench& MakeBench(const std::string& text, int width) {
    benches.push_back(std::make_unique<Bench>());
    Bench& b = *benches.back();
    b.view = MakePage("<p>x</p>", width, 200);
    b.para = ParaNew(TAG_P, nullptr);
    myfree(b.para->text);
    b.para->text = static_cast<char*>(myalloc(text.size() + 1));
    std::memcpy(b.para->text, text.data(), text.size() + 1);
    b.para->length = static_cast<uint16_t>(text.size());
    b.para->capacity = static_cast<uint16_t>(text.size());
    b.vp.para = b.para;
    ViewPushFont(b.view, BuiltinStyleSheet()->paraStyles[kParaNormal].font);
    ViewPushStyle(b.view, 0, nullptr, 0, 1);
    b.view->paraFontDepth = b.view->fontDepth;
    b.view->paraStyleDepth = b.view->styleDepth;
    return b;
  }
  // The wrapped loop of the formatter: open a line with the font's metrics,
  // break it, go on below it.
  static void Wrap(Bench& b) {
    View* v = b.view;
    vpara* vp = &b.vp;
    const char* p = vp->para->text;
    int32_t y = 0;
    bool forced = false;
    while (*p || forced) {
      int leading = 0, ascent = 0, descent = 0;
      ViewFontMetrics(v, &leading, &ascent, &descent);
      const bool objects = OnlyObjectsFollow(p);
      if (!VparaAddLine(vp, p, y)) break;
      int n = vp->lineCount;
      const size_t k = static_cast<size_t>(n - 1);
      vp->lineAscent[k] = static_cast<int16_t>(objects ? 0 : ascent);
      vp->lineDescent[k] = static_cast<int16_t>(objects ? 0 : descent + leading);
      if (!*p) break;
      p = LineBreak(v, vp, &n, p, kInlineBuild, &y, &forced);
      const size_t last = static_cast<size_t>(n - 1);
      y = vp->lineY[last] + vp->lineAscent[last] + vp->lineDescent[last];
    }
  }
  void TearDown() override {
    for (auto& b : benches) {
      ViewRestoreNesting(b->view, 0, 0, false);
      b->vp.para = nullptr;
      html_free_paras(b->para);
    }
    benches.clear();
    LayoutTest::TearDown();
  }
  std::vector<std::unique_ptr<Bench>> benches;
};

struct Case {
  const char* name;
  const char* html;
  int width;
  std::vector<Line> lines;
};

// Figures: room = width - 37; a word of n bytes is 8n wide; a blank run in
// front of a word adds 4.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // xx(16) + blank + aaaa-(40) = 60; bbbbbbbb (64) would end at 124 > 100:
      // the break comes after the soft hyphen, which stays on the first line.
      {"soft hyphen", "<p>xx aaaa&shy;bbbbbbbb</p>", 137,
       {{"xx aaaa\xAD", 60, 1}, {"bbbbbbbb", 64, 1}}},
      // The part after a soft hyphen joins its word without a blank: x (8),
      // blank (4), aa- (24), bb (16).
      {"soft hyphen kept", "<p>x aa&shy;bb</p>", 600, {{"x aa\xAD" "bb", 52, 1}}},
      // A break point at the line start never ends a line: the word of 128
      // overflows the 100 px, the next word starts a new line.
      {"over-long word", "<p>aaaaaaaaaaaaaaaa bb</p>", 137, {{"aaaaaaaaaaaaaaaa ", 128, 1}, {"bb", 16, 1}}},
      // aa bb = 36; cc would end at 56 > 50. Two blank runs on the first line.
      {"wrapped gaps", "<p>aa bb cc dd</p>", 87, {{"aa bb ", 36, 2}, {"cc dd", 36, 1}}},
      // The NOBR run bb cc dd (56) ends at 76 > 60 behind aa: it moves as a
      // whole; ee (56 + 4 + 16 = 76) breaks after it.
      {"nobr", "<p>aa <nobr>bb cc dd</nobr> ee</p>", 97,
       {{"aa ", 16, 1}, {"<>bb cc dd<> ", 56, 3}, {"ee", 16, 1}}},
      // A NOBR starting inside a word is no break point: the whole word aabb
      // moves down (a break in front of the NOBR would leave aa on the
      // first line, outside its width).
      {"nobr inside a word", "<p>xx aa<nobr>bb cc</nobr></p>", 87, {{"xx ", 16, 1}, {"aa<>bb cc<>", 52, 1}}},
      // WBR inside NOBR allows no break: 96 px overflow the 60.
      {"nobr with wbr", "<p>aa <nobr>bbbb<wbr>cccc<wbr>dddd</nobr></p>", 97,
       {{"aa ", 16, 1}, {"<>bbbb<>cccc<>dddd<>", 96, 1}}},
      // Outside NOBR each WBR is a break: 32 + 32 > 60.
      {"wbr", "<p>aaaa<wbr>bbbb<wbr>cccc</p>", 97, {{"aaaa<>", 32, 0}, {"bbbb<>", 32, 0}, {"cccc", 32, 1}}},
      // NOWRAP: one line of 76 in 30 px of room.
      {"nowrap", "<p nowrap>aa bb cc dd</p>", 67, {{"aa bb cc dd", 76, 1}}},
      // BR ends a line, an empty one too; lines it ends count one gap (not
      // justified).
      {"br", "<p>aa bb cc<br><br>dd</p>", 600, {{"aa bb cc<>", 56, 1}, {"<>", 0, 1}, {"dd", 16, 1}}},
      // HR mid-line: the line before it, the rule's own line, the rest.
      {"hr mid-line", "<p>aa <hr> bb</p>", 600, {{"aa ", 16, 1}, {"<> ", 0, 0}, {"bb", 16, 1}}},
      // TAB INDENT=2: 18 + 2 * ((2 + 10 + 3) / 2) = 32; b then starts at 32,
      // ending 22 px right of the band's left edge 18.
      {"tab", "<p>a<tab indent=2>b</p>", 600, {{"a<>b", 22, 1}}},
      // A stop left of the current x (25 < 18 + 48) ends the line; the tab is
      // taken again on the next line: 25 - 18 + 8 = 15.
      {"tab behind", "<p>aaaaaa<tab indent=1>b</p>", 600, {{"aaaaaa", 48, 0}, {"<>b", 15, 1}}},
      // SPACER: horizontal adds its size; vertical ends the line like a BR.
      {"spacer horizontal", "<p>a<spacer type=horizontal size=30>b</p>", 600, {{"a<>b", 46, 1}}},
      {"spacer vertical", "<p>a<spacer type=vertical size=20>b</p>", 600, {{"a<>", 8, 1}, {"b", 8, 1}}},
  };
  return cases;
}

TEST_F(LineBreakTest, LinesOfTheCases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    View* v = Layout(c.html, c.width);
    vpara* vp = FirstText(v);
    ASSERT_NE(vp, nullptr);
    const std::vector<Line> got = Lines(vp);
    EXPECT_EQ(got.size(), c.lines.size()) << Dump(got);
    if (got.size() != c.lines.size()) continue;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.lines[i].text) << "line " << i << "\n" << Dump(got);
      EXPECT_EQ(got[i].width, c.lines[i].width) << "line " << i << "\n" << Dump(got);
      EXPECT_EQ(got[i].gaps, c.lines[i].gaps) << "line " << i << "\n" << Dump(got);
    }
  }
}

TEST_F(LineBreakTest, LineHeightsAndWidthsOfBreaks) {
  // The over-long word sets the narrowest width; the widest line the maximum.
  View* v = Layout("<p>aaaaaaaaaaaaaaaa bb</p>", 137);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(vp->minWidth, 128);
  EXPECT_EQ(vp->maxWidth, 128);
  EXPECT_EQ(v->contentWidth, 18 + 128);

  // HR: 6 points above (8 px at 96 dpi), 9 px + 2 points of thickness
  // (2 px) below.
  v = Layout("<p>aa <hr> bb</p>", 600);
  vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 3);
  EXPECT_EQ(vp->lineY[1] - vp->lineY[0], 15);
  EXPECT_EQ(vp->lineAscent[1], 8);
  EXPECT_EQ(vp->lineDescent[1], 11);
  EXPECT_EQ(vp->lineY[2] - vp->lineY[1], 19);

  // The vertical spacer adds its 20 to the descent of 5.
  v = Layout("<p>a<spacer type=vertical size=20>b</p>", 600);
  vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_EQ(vp->lineDescent[0], 25);
  EXPECT_EQ(vp->lineY[1] - vp->lineY[0], 35);
}

TEST_F(LineBreakTest, SubAndSuperscriptShiftTheLineBox) {
  // FONT SIZE=7 is 24 points: ascent 20, descent 6 + leading 4. SUB shrinks
  // it to 18 (ascent 15, descent 4 + 3) and lowers it by 24 - 18 = 6:
  // ascent 9, descent 13. SUP raises it: ascent 21, descent 1.
  struct {
    const char* html;
    int ascent, descent;
  } cases[] = {
      {"<p><font size=7>a<sub>b</sub>c</font></p>", 20, 13},
      {"<p><font size=7>a<sup>b</sup>c</font></p>", 21, 10},
      {"<p><font size=7>abc</font></p>", 20, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    View* v = Layout(c.html, 600);
    vpara* vp = FirstText(v);
    ASSERT_NE(vp, nullptr);
    ASSERT_EQ(vp->lineCount, 1);
    EXPECT_EQ(vp->lineAscent[0], c.ascent);
    EXPECT_EQ(vp->lineDescent[0], c.descent);
  }
}

TEST_F(LineBreakTest, MeasuringCacheDescribesTheLastLine) {
  View* v = Layout("<p>aa bb<br>ccc d&shy;ee</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_TRUE(LineMeasureCacheValid(v, vp->lineStart[1]));
  EXPECT_FALSE(LineMeasureCacheValid(v, vp->lineStart[0]));
  // Runs: "ccc", "d" with its soft hyphen, "ee".
  ASSERT_EQ(lineMeasureCache.runCount, 3);
  EXPECT_EQ(lineMeasureCache.runLength[0], 3);
  EXPECT_EQ(lineMeasureCache.runWidth[0], 24);
  EXPECT_EQ(lineMeasureCache.runLength[1], 2);
  EXPECT_EQ(lineMeasureCache.runWidth[1], 16);
  EXPECT_EQ(lineMeasureCache.runLength[2], 2);
  EXPECT_EQ(lineMeasureCache.runWidth[2], 16);
}

TEST_F(LineBreakTest, BackingUpDropsTheRunsAfterTheBreakPoint) {
  // One call of the breaker: aa and bb fit in 40 px, cc (ending at 56) does
  // not; the cache keeps the two runs of the line made.
  Bench& b = MakeBench("aa bb cc", 77);
  ASSERT_TRUE(VparaAddLine(&b.vp, b.para->text, 0));
  b.vp.lineAscent[0] = 10;
  b.vp.lineDescent[0] = 5;
  int n = 1;
  int32_t y = 0;
  bool forced = true;
  const char* next = LineBreak(b.view, &b.vp, &n, b.para->text, kInlineBuild, &y, &forced);
  EXPECT_EQ(next, b.para->text + 6);
  EXPECT_FALSE(forced);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(b.vp.lineWidth[0], 36);
  EXPECT_EQ(b.vp.lineLeft[0], 18);
  EXPECT_EQ(b.vp.lineRight[0], 77 - 19);
  EXPECT_TRUE(LineMeasureCacheValid(b.view, b.para->text));
  EXPECT_EQ(lineMeasureCache.runCount, 2);
}

TEST_F(LineBreakTest, MoreThan256RunsMakeTheCacheInvalid) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a" + Tag("B") + "b" + End("B") + " ";
  Bench& b = MakeBench(text, 30000);
  Wrap(b);
  ASSERT_EQ(b.vp.lineCount, 1);
  EXPECT_FALSE(LineMeasureCacheValid(b.view, b.vp.lineStart[0]));
  // 300 words of two runs (16) and 299 blanks.
  EXPECT_EQ(b.vp.lineWidth[0], 300 * 16 + 299 * 4);
}

TEST_F(LineBreakTest, LongNobrRunClampsInsteadOfWrapping) {
  // 5000 words of 32 px and 4999 blanks: 179996 px, far past 16 bits.
  std::string html = "<p><nobr>";
  for (int i = 0; i < 5000; ++i) html += i ? " aaaa" : "aaaa";
  html += "</nobr></p>";
  View* v = Layout(html, 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 1);
  EXPECT_EQ(vp->lineWidth[0], 32767);
  EXPECT_EQ(vp->maxWidth, 32767);
  EXPECT_GT(vp->minWidth, 0);
  EXPECT_EQ(v->contentWidth, 18 + 179996);
}

TEST_F(LineBreakTest, ParagraphStopsGrowingAtTheLineLimit) {
  // Each word overflows 3 px of room alone: one line per word, until the
  // last line allowed takes the rest (11 words: 8 + 10 * 12 = 128).
  std::string text;
  for (int i = 0; i < kVparaMaxLines + 10; ++i) text += i ? " a" : "a";
  Bench& b = MakeBench(text, 40);
  Wrap(b);
  ASSERT_EQ(b.vp.lineCount, kVparaMaxLines);
  const size_t last = kVparaMaxLines - 1;
  EXPECT_EQ(b.vp.lineWidth[0], 8);
  EXPECT_EQ(b.vp.lineWidth[last], 128);
  EXPECT_EQ(b.vp.lineY[last], static_cast<int32_t>(last) * 15);
  const char* s = nullptr;
  const char* e = nullptr;
  VparaLineSpan(&b.vp, static_cast<int>(last), &s, &e);
  EXPECT_EQ(e - s, 21);
}

TEST_F(LineBreakTest, ManyBreaksLayOutWithinTheLimit) {
  // 40000 BRs: more than one paragraph holds; every paragraph stays within
  // the line limit and the page's height adds up.
  std::string html = "<p>";
  for (int i = 0; i < 40000; ++i) html += "<br>";
  html += "x</p>";
  View* v = Layout(html, 600);
  long lines = 0;
  for (vpara* vp : Leaves(v)) {
    EXPECT_LE(vp->lineCount, kVparaMaxLines);
    EXPECT_GE(vp->height, 0);
    lines += vp->lineCount;
  }
  EXPECT_GE(lines, 40000);
  EXPECT_GT(v->documentHeight, 40000 * 15);
}

TEST_F(LineBreakTest, PreformattedTabStops) {
  // Stops at leftIndent + 18 + k * 32 (eight blanks of 4): the next one
  // right of x.
  Bench& b = MakeBench("x", 600);
  struct {
    int leftIndent, x, stop;
  } cases[] = {{0, 20, 50}, {0, 18, 50}, {0, 0, 18}, {0, 49, 50}, {0, 50, 82}, {10, 28, 60}, {10, 27, 28}};
  for (const auto& c : cases) {
    b.vp.leftIndent = static_cast<int16_t>(c.leftIndent);
    EXPECT_EQ(ViewPreTabStop(b.view, &b.vp, c.x), c.stop) << c.leftIndent << " " << c.x;
  }
}

TEST_F(LineBreakTest, OnlyObjectsFollow) {
  const std::string img = Tag("IMG", "SRC=\"a.gif\"");
  struct {
    std::string text;
    bool only;
  } cases[] = {
      {"  " + img + " ", true},
      {Tag("B") + img + End("B"), true},
      {img + Tag("BR") + "text", true},
      {img + " a", false},
      {Tag("BR") + img, false},
      {"", false},
      {"   ", false},
      {Tag("INPUT", "TYPE=text"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(OnlyObjectsFollow(c.text.c_str()), c.only) << c.text.size();
}

TEST_F(LineBreakTest, LineArraysGrowTogether) {
  vpara vp;
  EXPECT_TRUE(VparaGrowLines(0, &vp));
  EXPECT_EQ(vp.lineCapacity, 10);
  EXPECT_TRUE(VparaGrowLines(9, &vp));
  EXPECT_EQ(vp.lineCapacity, 10);
  vp.lineFlags[9] = 3;
  EXPECT_TRUE(VparaGrowLines(10, &vp));
  EXPECT_EQ(vp.lineCapacity, 20);
  for (auto size : {vp.lineStart.size(), vp.lineY.size(), vp.lineAscent.size(), vp.lineDescent.size(),
                    vp.lineWidth.size(), vp.lineGaps.size(), vp.lineLeft.size(), vp.lineRight.size(),
                    vp.lineFlags.size()})
    EXPECT_EQ(size, 20u);
  EXPECT_EQ(vp.lineFlags[9], 3);
  EXPECT_EQ(vp.lineFlags[10], 0);
  EXPECT_FALSE(VparaGrowLines(kVparaMaxLines, &vp));
  EXPECT_FALSE(VparaGrowLines(-1, &vp));
  // The arrays share one block: a copy is its own, a moved-from set is empty.
  vp.lineY[19] = -7;
  vp.lineLeft[5] = 12;
  {
    LineArrays copy = vp;
    EXPECT_EQ(copy.lineY.size(), 20u);
    EXPECT_EQ(copy.lineY[19], -7);
    EXPECT_EQ(copy.lineFlags[9], 3);
    copy.lineLeft[5] = 99;
    EXPECT_EQ(vp.lineLeft[5], 12);
    LineArrays moved = std::move(copy);
    EXPECT_TRUE(copy.lineY.empty());
    EXPECT_EQ(copy.lineCapacity, 0);
    EXPECT_EQ(moved.lineLeft[5], 99);
    EXPECT_TRUE(moved.ResizeLines(25));
    EXPECT_EQ(moved.lineRight.size(), 25u);
    EXPECT_EQ(moved.lineY[19], -7);
    EXPECT_EQ(moved.lineY[24], 0);
    // More lines than the 16-bit capacity holds: refused, nothing lost.
    EXPECT_FALSE(moved.ResizeLines(40000));
    EXPECT_EQ(moved.lineY.size(), 25u);
    EXPECT_EQ(moved.lineY[19], -7);
  }
  // After layout only the lines made are kept (at least one); growing
  // again goes on in steps of 10 from there.
  {
    vpara t;
    EXPECT_TRUE(VparaGrowLines(0, &t));
    t.lineCount = 3;
    t.lineY[2] = 41;
    VparaTrimLines(&t);
    EXPECT_EQ(t.lineCapacity, 3);
    EXPECT_EQ(t.lineFlags.size(), 3u);
    EXPECT_EQ(t.lineY[2], 41);
    EXPECT_TRUE(VparaGrowLines(3, &t));
    EXPECT_EQ(t.lineCapacity, 13);
    EXPECT_EQ(t.lineY[2], 41);
    t.lineCount = 0;
    VparaTrimLines(&t);
    EXPECT_EQ(t.lineCapacity, 1);
  }
  // Line spans: the last line reaches the end of the text.
  const char text[] = "abc def";
  Para para{};
  para.text = const_cast<char*>(text);
  para.length = 7;
  vp.para = &para;
  vp.lineCount = 2;
  vp.lineStart[0] = text;
  vp.lineStart[1] = text + 4;
  const char* s = nullptr;
  const char* e = nullptr;
  VparaLineSpan(&vp, 0, &s, &e);
  EXPECT_EQ(s, text);
  EXPECT_EQ(e, text + 4);
  VparaLineSpan(&vp, 1, &s, &e);
  EXPECT_EQ(s, text + 4);
  EXPECT_EQ(e, text + 7);
  VparaLineSpan(&vp, 2, &s, &e);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(e, nullptr);
}

// ---- Inline objects (need the object measurer) ----------------------------------

TEST_F(LineBreakTest, InlineImages) {
  // a (8) + blank (4) + image (20) + b (8): the blank counts once, in front
  // of the image, as it is drawn.
  View* v = Layout("<p>a <img src=\"x.gif\" width=20 height=20 hspace=0 vspace=0 border=0>b</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 1);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  EXPECT_EQ(vp->lineWidth[0], 40);

  // A line of nothing but an image starts at 0 and takes the image's height.
  v = Layout("<p>aa<br><img src=\"x.gif\" width=30 height=40 hspace=0 vspace=0 border=0></p>", 600);
  vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_EQ(vp->lineAscent[1], 40);
  EXPECT_EQ(vp->lineDescent[1], 0);
  EXPECT_EQ(vp->lineWidth[1], 30);
}

}  // namespace

namespace {

// Floats beside lines: a box of the given size with no spaces or border.
std::string Float(const char* side, int w, int h) {
  return "<img src=\"f.gif\" align=" + std::string(side) + " width=" + std::to_string(w) + " height=" +
         std::to_string(h) + " hspace=0 vspace=0 border=0>";
}

TEST_F(LineBreakTest, FloatsBesideLines) {
  // A left float of 50 at the line start is placed beside it: the line's
  // band starts at 18 + 50; a right one of 40 ends it at 581 - 40.
  View* v = Layout("<p>" + Float("left", 50, 30) + Float("right", 40, 30) + "aa bb</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  ASSERT_GE(vp->lineCount, 1);
  EXPECT_EQ(vp->lineLeft[0], 68);
  EXPECT_EQ(vp->lineRight[0], 541);
  EXPECT_EQ(vp->lineWidth[0], 36);
  EXPECT_EQ(vp->PendingFloats(), nullptr);
  ASSERT_NE(v->leftFloats, nullptr);
  EXPECT_EQ(v->leftFloats->x, 18);
  EXPECT_EQ(v->leftFloats->y, vp->y + vp->lineY[0]);
}

TEST_F(LineBreakTest, WordTooWideBesideAFloatMovesTheLineBelowIt) {
  // The float leaves 581 - 518 = 63 px beside the second line; its word of
  // 80 does not fit there, so the line drops to the float's bottom (30
  // below the first line's top) and takes the whole band.
  View* v = Layout("<p>" + Float("left", 500, 30) + "aaa<br>aaaaaaaaaa</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_EQ(vp->lineLeft[0], 518);
  EXPECT_EQ(vp->lineY[1] - vp->lineY[0], 30);
  EXPECT_EQ(vp->lineLeft[1], 18);
  EXPECT_EQ(vp->lineWidth[1], 80);
}

TEST_F(LineBreakTest, BrClearDropsBelowTheFloat) {
  // The float reaches 60 below the first line's top; the line is 15 high,
  // so CLEAR adds 45 to its descent of 5 and the next line starts clear.
  View* v = Layout("<p>" + Float("left", 50, 60) + "aa<br clear=left>bb</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_EQ(vp->lineDescent[0], 50);
  EXPECT_EQ(vp->lineY[1] - vp->lineY[0], 60);
  EXPECT_EQ(vp->lineLeft[1], 18);
}

}  // namespace

namespace {

TEST_F(LineBreakTest, FloatBesideANowrapLineWithoutBreakPoints) {
  // NOWRAP leaves no break point; the float placed on the line must not
  // make the breaker end the line at one: the word stays and overflows.
  View* v = Layout("<p nowrap>" + Float("left", 500, 30) + "aaaaaaaaaaaa bb</p>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  ASSERT_EQ(vp->lineCount, 1);
  EXPECT_EQ(vp->lineLeft[0], 518);
  EXPECT_EQ(vp->lineWidth[0], 96 + 4 + 16);
}

}  // namespace

namespace {

TEST_F(LineBreakTest, BreakInsideAFontRunKeepsTheStacksBalanced) {
  // Backing up to a break point inside FONT restores the stacks there; the
  // paragraph ends with them balanced (no nesting report).
  for (int width : {100, 200, 800}) {
    SCOPED_TRACE(width);
    xvt_test_reset_boxes();
    View* v = Layout(
        "<P>nulla ad <B>et lorem</B> <FONT SIZE=\"+1\" COLOR=\"#990000\">enim reprehenderit</FONT> magna</P>", width);
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
    EXPECT_EQ(v->fontDepth, 0);
    EXPECT_EQ(v->styleDepth, 0);
  }
}

TEST_F(LineBreakTest, HostileSizesMakeProgress) {
  // Every call takes at least one item or byte. The spacer (clamped to
  // 10000) overflows alone; x then goes to the vertical spacer's line; the
  // far tab stop (clamped to 32767) is a unit of its own after y, and z
  // follows it on the next line.
  View* v = Layout("<P><SPACER SIZE=99999999>x<SPACER TYPE=vertical SIZE=70000>y<TAB INDENT=99999>z</P>", 600);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  const std::vector<Line> got = Lines(vp);
  const std::vector<std::string> want = {"<>", "x<>", "y", "<>", "z"};
  ASSERT_EQ(got.size(), want.size()) << Dump(got);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].text, want[i]) << Dump(got);
  EXPECT_EQ(vp->lineWidth[0], 10000);
  for (int k = 0; k < vp->lineCount; ++k) {
    EXPECT_GE(vp->lineDescent[static_cast<size_t>(k)], 0);
    EXPECT_GE(vp->lineWidth[static_cast<size_t>(k)], 0);
  }
}

}  // namespace

namespace {

std::string Centre(bool end) {
  char buf[8];
  if (end) html_make_end_tag(buf, TAG_CENTRE_ITEM);
  else html_make_tag(buf, TAG_CENTRE_ITEM);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

TEST_F(LineBreakTest, CentringItemsEndLinesAroundTheCentredPart) {
  struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      // Content on both sides: the centred part is a line of its own.
      {"aa " + Centre(false) + "bb" + Centre(true) + " cc", {"aa ", "<>bb<> ", "cc"}},
      // Nothing but blanks around it: no line ends.
      {"  " + Centre(false) + "bb" + Centre(true) + " ", {"  <>bb<> "}},
  };
  for (const auto& c : cases) {
    Bench& b = MakeBench(c.text, 600);
    Wrap(b);
    EXPECT_TRUE(b.vp.flags & kVparaCentring);
    ASSERT_EQ(b.vp.lineCount, static_cast<int>(c.lines.size())) << c.text;
    for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(LineText(&b.vp, static_cast<int>(k)), c.lines[k]);
  }
}

}  // namespace

namespace {

TEST_F(LineBreakTest, ObjectMetAgainAfterBackingUpIsMadeOnce) {
  // The image (300) does not fit behind aa in 163 px: the line backs up in
  // front of it and the next line measures it again; the first layout must
  // not make a second object for the same item.
  View* v = Layout("<p>aa <img src=\"x.gif\" width=300 height=10 hspace=0 vspace=0 border=0>bb</p>", 200);
  vpara* vp = FirstText(v);
  ASSERT_NE(vp, nullptr);
  if (vp->objectCount == 0) GTEST_SKIP() << "no object measurer yet";
  ASSERT_EQ(vp->lineCount, 3);
  EXPECT_EQ(LineText(vp, 0), "aa ");
  EXPECT_EQ(LineText(vp, 1), "<>");
  EXPECT_EQ(vp->lineWidth[1], 300);
  EXPECT_EQ(vp->objectCount, 1);
}

}  // namespace
