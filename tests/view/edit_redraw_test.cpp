// The redraw after an edit that changes a paragraph's height: the window
// below the paragraph is moved by the change rather than drawn again, and
// the result is the picture a full redraw gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/services.h"
#include "edit_test_util.h"
#include "layout_test_util.h"
#include "two_colour_tile.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/draw.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/table.h"

namespace {

constexpr uint32_t kJunk = 0xFF00FF;

class EditRedrawTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  static XvtTestImage Shot(XvtWindow win) {
    XvtTestImage img;
    EXPECT_TRUE(xvt_test_window_image(win, &img));
    return img;
  }
  // Twelve short paragraphs after `body`, drawn, with the caret inside the
  // second one's first line.
  View* ParagraphsWithCaret(const std::string& body) {
    std::string html = body;
    for (int i = 0; i < 12; i++) html += "<P>paragraph " + std::to_string(i) + " with a few words in it</P>";
    View* v = Layout(html, 200, 400);
    ViewSetFocus(v);
    ViewRedrawAll(v);
    vpara* vp = Leaves(v)[1];
    ViewSelectRange(v, vp->para->id, 9, vp->para->id, 9);
    return v;
  }
  // A one-pixel mark of junk colour at window point (x, y).
  static void Mark(View* v, int x, int y) {
    const XvtRect mark{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + 1), static_cast<short>(x + 1)};
    xvt_dwin_set_clip(v->screenWindow, &mark);
    xvt_dwin_clear(v->screenWindow, kJunk);
    xvt_dwin_set_clip(v->screenWindow, nullptr);
  }
  // Types into the caret's paragraph vp until it has another line; the
  // characters typed.
  static int TypeALine(View* v, vpara* vp) {
    const int lines = vp->lineCount;
    int typed = 0;
    for (; vp->lineCount == lines && typed < 200; typed++) {
      ViewTypeChar(v, 'x');
      ChunkyIdleReset();
    }
    return typed;
  }
  static int CountDiff(const XvtTestImage& a, const XvtTestImage& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) n += a.pixels[i] != b.pixels[i];
    return n;
  }
};

TEST_F(EditRedrawTest, BandBelowMovesWithTheHeightChange) {
  View* v = ParagraphsWithCaret("<BODY BGCOLOR=\"#E0E0E0\">");
  vpara* vp = Leaves(v)[1];
  const int lines = vp->lineCount;
  // A mark low in the window, where no edit draws: a blit moves it, a
  // redraw would paint over it.
  const int markY = 300, markX = 190;
  Mark(v, markX, markY);
  const int typed = TypeALine(v, vp);
  ASSERT_GT(vp->lineCount, lines);
  const int delta = vp->lineY[static_cast<size_t>(lines)] - vp->lineY[static_cast<size_t>(lines) - 1];
  ViewEraseCaret(v);
  const XvtTestImage after = Shot(v->screenWindow);
  EXPECT_EQ(after.at(markX, markY + delta), kJunk);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // Apart from the mark, what the window shows is what a full redraw draws.
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(after, Shot(v->screenWindow)), 1);

  // Taking the line out again moves the band back up.
  for (int i = 0; i < typed; i++) {
    ViewDeleteBackward(v);
    ChunkyIdleReset();
  }
  EXPECT_EQ(vp->lineCount, lines);
  ViewEraseCaret(v);
  const XvtTestImage back = Shot(v->screenWindow);
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(back, Shot(v->screenWindow)), 0);
}


// A line added over a tiled page background: the window below is moved
// when the change is a multiple of the tile's height (the tiles stay in
// line), else drawn again; either way it shows what a full redraw draws.
TEST_F(EditRedrawTest, TiledBackgroundMovesOnlyByWholeTiles) {
  // A tile with its top half red and its bottom half blue: tiles out of
  // line show.
  struct Tile {
    Tile() {
      FakePicture::stacked = true;
      InlineObjectHooksInstall(FakePicture::Hooks());
    }
    ~Tile() {
      FakePicture::Reset();
      InlineObjectHooksInstall(InlineObjectHooks{});
    }
  } tileHooks;
  // The page's BACKGROUND resolves to the tile as the image cache would.
  const DocServices saved = DocServicesGet();
  DocServices services = saved;
  services.imageEntryFor = [](const char*) { return reinterpret_cast<ImageEntry*>(&FakePicture::entry); };
  DocServicesInstall(services);
  // The height of a line of the test font.
  View* probe = Layout("<P>one line<BR>and another</P>", 200, 400);
  const int line = Leaves(probe)[0]->lineY[1] - Leaves(probe)[0]->lineY[0];
  ASSERT_GT(line, 2);
  for (int tile : {line, line / 2 + 1, line + 1}) {
    SCOPED_TRACE("tile height " + std::to_string(tile));
    FakePicture::height = tile;
    const bool whole = line % tile == 0;
    View* v = ParagraphsWithCaret("<BODY BACKGROUND=\"tile.gif\">");
    ASSERT_EQ(ViewBackgroundTileHeight(v), tile);
    vpara* vp = Leaves(v)[1];
    const int lines = vp->lineCount;
    const int markY = 300, markX = 190;
    Mark(v, markX, markY);
    TypeALine(v, vp);
    ASSERT_EQ(vp->lineCount, lines + 1);
    ViewEraseCaret(v);
    const XvtTestImage after = Shot(v->screenWindow);
    const bool moved = after.at(markX, markY + line) == kJunk;
    EXPECT_EQ(moved, whole);
    ViewRedrawAll(v);
    ViewEraseCaret(v);
    EXPECT_EQ(CountDiff(after, Shot(v->screenWindow)), moved ? 1 : 0);
  }
  DocServicesInstall(saved);
}

// A word inserted early in a long paragraph re-wraps a few lines; the
// lines below, where the breaks line up with the old ones again, are
// neither drawn again nor moved, and the window shows what a full redraw
// draws.
TEST_F(EditRedrawTest, LinesWhereBreaksLineUpAgainAreNotDrawn) {
  std::string words;
  const char* sizes[] = {"a", "bbbb", "cc", "dddddd", "eee", "f", "gggg", "hh"};
  for (int i = 0; i < 90; i++) words += std::string(sizes[i % 8]) + " ";
  View* v = Layout("<BODY BGCOLOR=\"#E0E0E0\"><P>" + words + "</P><P>after</P>", 200, 400);
  ViewSetFocus(v);
  ViewRedrawAll(v);
  vpara* vp = Leaves(v)[0];
  ASSERT_GT(vp->lineCount, 8);
  const int lines = vp->lineCount;
  // A mark at the right end of every line, where a redraw paints page colour.
  const int markX = 198;
  auto markY = [&](int k) { return static_cast<int>(vp->y + vp->lineY[static_cast<size_t>(k)]) + 2 - v->scrollY; };
  for (int k = 0; k < lines; k++) Mark(v, markX, markY(k));
  ViewSelectRange(v, vp->para->id, 2, vp->para->id, 2);
  ViewInsertText(v, "wordy ", 6, false, false);
  ChunkyIdleReset();
  ASSERT_EQ(vp->lineCount, lines);
  ViewEraseCaret(v);
  const XvtTestImage after = Shot(v->screenWindow);
  int kept = 0, keptFrom = lines;
  for (int k = 0; k < lines; k++)
    if (after.at(markX, markY(k)) == kJunk) {
      ++kept;
      keptFrom = std::min(keptFrom, k);
    }
  // The first lines were drawn anew, the last ones were left alone.
  EXPECT_GT(keptFrom, 0);
  EXPECT_GT(kept, lines / 2);
  EXPECT_EQ(kept, lines - keptFrom);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(after, Shot(v->screenWindow)), kept);

  // A line's worth more adds lines: those that line up again are moved
  // down by the change, not drawn.
  for (int k = 0; k < lines; k++) Mark(v, markX, markY(k));
  std::vector<int> before;
  for (int k = 0; k < lines; k++) before.push_back(markY(k));
  const int32_t height = vp->height;
  ViewInsertText(v, "a bbbb cc dddddd eee f gggg hh ", 31, false, false);
  ChunkyIdleReset();
  ASSERT_GT(vp->lineCount, lines);
  const int delta = vp->height - height;
  ViewEraseCaret(v);
  const XvtTestImage grown = Shot(v->screenWindow);
  kept = 0;
  for (int k = 0; k < lines; k++) kept += grown.at(markX, before[static_cast<size_t>(k)] + delta) == kJunk;
  EXPECT_GT(kept, lines / 2);
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(grown, Shot(v->screenWindow)), kept);
}

// Typing into a table cell draws only what changed: the edited lines while
// the rows keep their heights (another row keeps a mark), the rows from the
// edited one down when it grows, with the page below the table moved.
// Either way the window shows what a full redraw draws.
TEST_F(EditRedrawTest, CellEditDrawsOnlyWhatChanged) {
  std::string html =
      "<BODY BGCOLOR=\"#E0E0E0\"><P>top</P><TABLE BORDER=1><TR><TD WIDTH=120>edit here<TD>b</TR>"
      "<TR><TD>second row<TD>c</TR></TABLE>";
  for (int i = 0; i < 8; i++) html += "<P>paragraph " + std::to_string(i) + "</P>";
  View* v = Layout(html, 300, 400);
  ViewSetFocus(v);
  ViewRedrawAll(v);
  vpara* vp = Leaves(v)[1];
  ASSERT_EQ(std::string(vp->para->text, vp->para->length), "edit here");
  vpara* table = VparaEnclosingTable(vp);
  ASSERT_NE(table, nullptr);
  const TableMetrics* m = table->Table();
  const int rowX = m->x + m->columnX[1] + m->columnWidth[1] - 4, rowY = m->rowY[1] + 3 - v->scrollY;
  const int belowY = table->y + table->height + 10 - v->scrollY, belowX = 290;
  Mark(v, rowX, rowY);
  Mark(v, belowX, belowY);
  ViewSelectRange(v, vp->para->id, 2, vp->para->id, 2);
  const int64_t layouts = ViewFullLayoutCount();
  ViewTypeChar(v, 'z');
  ChunkyIdleReset();
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  ViewEraseCaret(v);
  const XvtTestImage typed = Shot(v->screenWindow);
  EXPECT_EQ(typed.at(rowX, rowY), kJunk) << "the other row was drawn again";
  EXPECT_EQ(typed.at(belowX, belowY), kJunk);
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(typed, Shot(v->screenWindow)), 2);  // the two marks

  Mark(v, rowX, rowY);
  Mark(v, belowX, belowY);
  const int32_t height = table->height;
  TypeALine(v, vp);
  const int delta = table->height - height;
  ASSERT_GT(delta, 0);
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  ViewEraseCaret(v);
  const XvtTestImage grown = Shot(v->screenWindow);
  EXPECT_EQ(grown.at(belowX, belowY + delta), kJunk) << "the page below the table was moved";
  EXPECT_EQ(edit_check::AllChecks(v), "");
  ViewRedrawAll(v);
  ViewEraseCaret(v);
  EXPECT_EQ(CountDiff(grown, Shot(v->screenWindow)), 1);
}

}  // namespace
