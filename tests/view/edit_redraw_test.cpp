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
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/caret.h"
#include "view/cursor_keys.h"
#include "view/draw.h"
#include "view/inline_object.h"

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
  static int CountDiff(const XvtTestImage& a, const XvtTestImage& b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) n += a.pixels[i] != b.pixels[i];
    return n;
  }
};

TEST_F(EditRedrawTest, BandBelowMovesWithTheHeightChange) {
  std::string html = "<BODY BGCOLOR=\"#E0E0E0\">";
  for (int i = 0; i < 12; i++) html += "<P>paragraph " + std::to_string(i) + " with a few words in it</P>";
  View* v = Layout(html, 200, 400);
  ViewSetFocus(v);
  ViewRedrawAll(v);
  vpara* vp = Leaves(v)[1];
  const int lines = vp->lineCount;
  ViewSelectRange(v, vp->para->id, 9, vp->para->id, 9);
  // A mark low in the window, where no edit draws: a blit moves it, a
  // redraw would paint over it.
  const int markY = 300, markX = 190;
  const XvtRect mark{markY, markX, markY + 1, markX + 1};
  xvt_dwin_set_clip(v->screenWindow, &mark);
  xvt_dwin_clear(v->screenWindow, kJunk);
  xvt_dwin_set_clip(v->screenWindow, nullptr);
  int typed = 0;
  while (vp->lineCount == lines && typed < 200) {
    ViewTypeChar(v, 'x');
    ChunkyIdleReset();
    ++typed;
  }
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

// A page background picture `height` pixels high, its top half red and
// its bottom half blue, so that tiles out of line show.
struct StripedTile {
  static int height;
  static int entry;
  static uint32_t Flags(const ImageEntry*) { return kImageLoaded; }
  static ImageEntry* For(View*, const char*, bool) { return reinterpret_cast<ImageEntry*>(&entry); }
  static bool Size(const ImageEntry*, int* w, int* h) {
    *w = 16;
    *h = height;
    return true;
  }
  static bool Draw(XvtWindow win, const ImageEntry*, int, const XvtRect* dest) {
    XvtRect clip{};
    xvt_dwin_get_clip(win, &clip);
    const short mid = static_cast<short>(dest->top + (dest->bottom - dest->top) / 2);
    for (int half = 0; half < 2; half++) {
      XvtRect r{half ? mid : dest->top, dest->left, half ? dest->bottom : mid, dest->right};
      r.top = std::max(r.top, clip.top);
      r.left = std::max(r.left, clip.left);
      r.bottom = std::min(r.bottom, clip.bottom);
      r.right = std::min(r.right, clip.right);
      if (r.bottom <= r.top || r.right <= r.left) continue;
      xvt_dwin_set_clip(win, &r);
      xvt_dwin_clear(win, half ? 0x0000FF : 0xFF0000);
    }
    xvt_dwin_set_clip(win, &clip);
    return true;
  }
};
int StripedTile::height = 10;
int StripedTile::entry = 0;

// A line added over a tiled page background: the window below is moved
// when the change is a multiple of the tile's height (the tiles stay in
// line), else drawn again; either way it shows what a full redraw draws.
TEST_F(EditRedrawTest, TiledBackgroundMovesOnlyByWholeTiles) {
  InlineObjectHooks hooks;
  hooks.imageEntryFor = StripedTile::For;
  hooks.imageEntryFlags = StripedTile::Flags;
  hooks.imageEntrySize = StripedTile::Size;
  hooks.imageDrawFrame = StripedTile::Draw;
  InlineObjectHooksInstall(hooks);
  // The page's BACKGROUND resolves to the tile as the image cache would.
  const DocServices saved = DocServicesGet();
  DocServices services = saved;
  services.imageEntryFor = [](const char*) { return reinterpret_cast<ImageEntry*>(&StripedTile::entry); };
  DocServicesInstall(services);
  std::string html = "<BODY BACKGROUND=\"tile.gif\">";
  for (int i = 0; i < 12; i++) html += "<P>paragraph " + std::to_string(i) + " with a few words in it</P>";
  // The height of a line of the test font.
  View* probe = Layout("<P>one line<BR>and another</P>", 200, 400);
  const int line = Leaves(probe)[0]->lineY[1] - Leaves(probe)[0]->lineY[0];
  ASSERT_GT(line, 2);
  for (int tile : {line, line / 2 + 1, line + 1}) {
    SCOPED_TRACE("tile height " + std::to_string(tile));
    StripedTile::height = tile;
    const bool whole = line % tile == 0;
    View* v = Layout(html, 200, 400);
    ViewSetFocus(v);
    ASSERT_EQ(ViewBackgroundTileHeight(v), tile);
    ViewRedrawAll(v);
    vpara* vp = Leaves(v)[1];
    const int lines = vp->lineCount;
    ViewSelectRange(v, vp->para->id, 9, vp->para->id, 9);
    const int markY = 300, markX = 190;
    const XvtRect mark{markY, markX, markY + 1, markX + 1};
    xvt_dwin_set_clip(v->screenWindow, &mark);
    xvt_dwin_clear(v->screenWindow, kJunk);
    xvt_dwin_set_clip(v->screenWindow, nullptr);
    for (int typed = 0; vp->lineCount == lines && typed < 200; typed++) {
      ViewTypeChar(v, 'x');
      ChunkyIdleReset();
    }
    ASSERT_EQ(vp->lineCount, lines + 1);
    ViewEraseCaret(v);
    const XvtTestImage after = Shot(v->screenWindow);
    const bool moved = after.at(markX, markY + line) == kJunk;
    EXPECT_EQ(moved, whole);
    ViewRedrawAll(v);
    ViewEraseCaret(v);
    EXPECT_EQ(CountDiff(after, Shot(v->screenWindow)), moved ? 1 : 0);
  }
  InlineObjectHooksInstall(InlineObjectHooks{});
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
  for (int k = 0; k < lines; k++) {
    const XvtRect mark{static_cast<short>(markY(k)), markX, static_cast<short>(markY(k) + 1), markX + 1};
    xvt_dwin_set_clip(v->screenWindow, &mark);
    xvt_dwin_clear(v->screenWindow, kJunk);
  }
  xvt_dwin_set_clip(v->screenWindow, nullptr);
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
  for (int k = 0; k < lines; k++) {
    const XvtRect mark{static_cast<short>(markY(k)), markX, static_cast<short>(markY(k) + 1), markX + 1};
    xvt_dwin_set_clip(v->screenWindow, &mark);
    xvt_dwin_clear(v->screenWindow, kJunk);
  }
  xvt_dwin_set_clip(v->screenWindow, nullptr);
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

}  // namespace
