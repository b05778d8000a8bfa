// Graph pane drawing: golden pictures of a small fixture site in every mode
// and at zoom 1/3, 1/2 and 1 (test font), the line colours and heads, the
// icon choice, the zoom ladder and the hit tests. To make the pictures
// again after a deliberate change of the drawing:
//   BRELVO_UPDATE_GOLDENS=1 ./test_miniweb --gtest_filter='*GraphGolden*'
// and look at each before keeping it; a picture that differs is written to
// the build folder as mwgolden-<name>.png.
#include <cstdlib>
#include <string>

#include "miniweb/display_filter.h"
#include "miniweb/graph_draw.h"
#include "mw_fixture.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"

using mwtest::MiniWebTest;

namespace {

// The pane's size in pixels. The golden test compares width and height as well as colours, so
// another size fails each stored picture until the pictures are made again.
constexpr int kW = 560, kH = 520;

// Builds one small site and an offscreen pane for the tests below. They run the layout and set the
// scale, through Show or by hand, then either read pixels back from the pane or ask the hit test
// and icon functions directly. Pixel counts see what was drawn last, so a changed mode, zoom or
// filter needs a new draw first.
class GraphDrawTest : public MiniWebTest {
 protected:
  MiniWebDoc* mw_ = nullptr;
  GraphView v_;
  DocPart *home_, *a_, *b_, *img_, *css_, *ghost_, *ext_, *sub_;
  void SetUp() override {
    MiniWebTest::SetUp();
    // Switched on before the pane is made and measured, so that the measurements in the view
    // belong to the same font the pictures are drawn with.
    xvtk_font_set_test_override(true);
    mw_ = DocNew("/site");
    v_.pane = xvtk_pmap_create(NULL_WIN, 1, kW, kH, 0);
    // The view and its layout each hold a size; both must agree with the pixmap, or parts would be
    // placed for another width than the one drawn.
    v_.paneWidth = v_.layout.clientWidth = kW;
    v_.paneHeight = v_.layout.clientHeight = kH;
    GraphViewMeasureOnPane(&v_);
    GraphAttachWindow(mw_, &v_.layout);
    home_ = DocAddPart(mw_, "index.html", "text/html", nullptr);
    a_ = DocAddPart(mw_, "a.html", "text/html", nullptr);
    b_ = DocAddPart(mw_, "b.html", "text/html", nullptr);
    img_ = DocAddPart(mw_, "logo.gif", "image/gif", nullptr);
    css_ = DocAddPart(mw_, "site.css", "application/x-wendstyle", nullptr);
    ghost_ = DocAddGhost(mw_, "missing.html");
    // The part owns its type string, so the old one is freed and the new one is a heap copy, not
    // the literal. With an html type, the ghost can later be hidden by its flag alone, not by its
    // type.
    myfree(ghost_->mimeType);
    ghost_->mimeType = mystrdup("text/html");
    ext_ = DocAddPart(mw_, "http://example.com/x.html", "text/html", nullptr);
    ext_->flags |= kPartExternal;
    sub_ = DocAddPart(mw_, "sub", "application/x-wenddir", nullptr);
    Up(a_, home_);
    Up(b_, home_);
    Up(sub_, home_);
    Link(home_, a_);
    Link(home_, b_);
    // Link records a single direction, so a mutual pair takes two calls, each with the flag.
    Link(a_, b_, kLinkMutual);
    Link(b_, a_, kLinkMutual);
    Link(home_, img_, kLinkEmbedded);
    Link(a_, ghost_);
    Link(b_, ext_);
    Link(home_, sub_);
    // The style sheet hangs on this pointer alone and gets no Link. The list hit test still
    // expects a row for it under a.html.
    a_->stylePart = css_;
  }
  void TearDown() override {
    // The layout inside v_ is taken off the document while both still exist; the pane goes next
    // and the base class cleans up last. The font override is process-wide state, so it is
    // switched off for the tests that follow.
    GraphDetachWindow(mw_);
    xvt_vobj_destroy(v_.pane);
    xvtk_font_set_test_override(false);
    MiniWebTest::TearDown();
  }
  // Sets both sides of the relation: the child's pointer and a new entry at the end of the
  // parent's list. Children therefore stand in call order, here a.html, b.html, sub.
  void Up(DocPart* child, DocPart* parent) {
    child->up = parent;
    PartLink** tail = &parent->children;
    while (*tail) tail = &(*tail)->next;
    *tail = PartLinkNew(child, nullptr, false, false, false, false);
  }
  // Adds one link to both parts' lists with the same flags. The outgoing entry goes at the end,
  // the incoming one at the front, so after SetUp home_ links out in call order, while b_ lists a_
  // before home_ among its incoming links.
  void Link(DocPart* from, DocPart* to, uint32_t flags = 0) {
    PartLink** tail = &from->outLinks;
    while (*tail) tail = &(*tail)->next;
    *tail = PartLinkNew(to, nullptr, false, false, false, false);
    (*tail)->flags = flags;
    to->inLinks = PartLinkNew(from, to->inLinks, false, false, false, false);
    to->inLinks->flags = flags;
  }
  // Lays out and draws at scale mul/div, so div 2 and mul 1 give half size. Scrolling is set to 0
  // so that a layout position times the scale is directly a pane pixel, which the pixel checks
  // rely on.
  void Show(int mode, int div, int mul) {
    GraphLayout(&v_.layout, mode);
    v_.zoomDiv = static_cast<int16_t>(div);
    v_.zoomMul = static_cast<int16_t>(mul);
    v_.vScroll = v_.hScroll = 0;
    GraphPaneDraw(&v_, nullptr);
  }
  // Counts over a snapshot of the whole pane. The top byte of a pixel is masked off, so rgb must
  // have 0 there to match anything.
  int Count(uint32_t rgb) {
    XvtTestImage img;
    EXPECT_TRUE(xvt_test_window_image(v_.pane, &img));
    int n = 0;
    for (uint32_t p : img.pixels) n += (p & 0xFFFFFF) == rgb;
    return n;
  }
  // Right and bottom are outside the box, as usual for rectangles: left 10 and right 12 read
  // columns 10 and 11.
  int CountIn(uint32_t rgb, XvtRect r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += xvt_test_pixel(v_.pane, x, y) == rgb;
    return n;
  }
};

// The name serves twice: in the picture's file name, and with '-' replaced in the test's name. The
// scale is mul/div.
struct GoldenCase {
  const char* name;
  int mode, div, mul;
};

// Joins the shared site to a parameter, so every golden case draws the same parts and differs in
// mode and scale alone.
class GraphGoldenTest : public GraphDrawTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GraphGoldenTest, DrawnPaneMatchesItsPicture) {
  const GoldenCase c = GetParam();
  Show(c.mode, c.div, c.mul);
  const std::string golden = std::string(BRELVO_FIXTURES) + "/miniweb/golden-" + c.name + ".png";
  const char* upd = std::getenv("BRELVO_UPDATE_GOLDENS");
  // Just the value "1" rewrites the picture. The test then returns without comparing, so such a
  // run passes whatever was drawn.
  if (upd && std::string(upd) == "1") {
    ASSERT_TRUE(xvtk_dwin_write_png(v_.pane, golden.c_str())) << golden;
    return;
  }
  XvtTestImage got;
  ASSERT_TRUE(xvt_test_window_image(v_.pane, &got));
  XvtImage want = xvtk_image_read_png(golden.c_str());
  ASSERT_NE(want, nullptr) << golden << " is missing; BRELVO_UPDATE_GOLDENS=1 makes it";
  short ww = 0, wh = 0;
  xvt_image_get_dimensions(want, &ww, &wh);
  // Pixels are compared only when the sizes agree, which keeps both reads in range. With unequal
  // sizes this stays 0, which is why the verdict below checks width and height too.
  int differ = 0;
  if (ww == got.width && wh == got.height)
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        differ += (got.at(x, y) & 0xFFFFFF) !=
                  (xvt_image_get_pixel(want, static_cast<short>(x), static_cast<short>(y)) & 0xFFFFFF);
  xvt_image_destroy(want);
  const bool same = ww == got.width && wh == got.height && differ == 0;
  if (!same) {
    const std::string actual = std::string(BRELVO_BINARY_DIR) + "/mwgolden-" + c.name + ".png";
    xvtk_dwin_write_png(v_.pane, actual.c_str());
    ADD_FAILURE() << c.name << ": " << differ << " pixels differ; drawn picture in " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphGoldenTest,
                         ::testing::Values(GoldenCase{"tree", kGraphTree, 1, 1}, GoldenCase{"web", kGraphWeb, 1, 1},
                                           GoldenCase{"web-half", kGraphWeb, 2, 1},
                                           GoldenCase{"web-third", kGraphWeb, 3, 1},
                                           GoldenCase{"tree-third", kGraphTree, 3, 1},
                                           GoldenCase{"name", kGraphName, 1, 1}, GoldenCase{"title", kGraphTitle, 1, 1},
                                           GoldenCase{"mime", kGraphMime, 1, 1}),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "web-half" runs as web_half while its file stays
                           // golden-web-half.png.
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// What the pictures hold, checked without them: icons and lines are there
// in their colours, labels only at full size, empty squares at 1/3.
TEST_F(GraphDrawTest, LinesTakeTheirColoursAndLabelsFollowTheZoom) {
  Show(kGraphWeb, 1, 1);
  // The limits are low on purpose: they show that a colour is present without fixing the length of
  // a line, which the layout decides.
  EXPECT_GT(Count(0x00999933), 20) << "the mutual link between a and b is olive";
  EXPECT_GT(Count(0x00FF0000), 20) << "Up lines are red";
  EXPECT_GT(Count(0x000000FF), 10) << "the embedded picture's line is blue";
  EXPECT_GT(Count(0x00009933), 10) << "the external part's label and line are green";
  // The label of a.html lies under its icon at full size only.
  const XvtRect label = GraphLabelBox(&v_, a_);
  EXPECT_GT(CountIn(0x00000000, label), 5) << "a.html's label is drawn at 1/1";
  Show(kGraphWeb, 2, 1);
  // The box is asked for again because it depends on the view's scale. It exists at 1/2 although
  // no text is drawn in it.
  const XvtRect half = GraphLabelBox(&v_, a_);
  EXPECT_EQ(CountIn(0x00000000, half), 0) << "no labels at 1/2";
  const XvtRect icon = GraphIconBox(&v_, a_);
  EXPECT_EQ(icon.right - icon.left, 16);
  EXPECT_GT(CountIn(0x00000000, icon), 10) << "the icon is drawn at half size";
  Show(kGraphWeb, 3, 1);
  // At 1/3 each part is only the outline of a square of side 32 / 3.
  const int x = a_->iconLeft / 3, y = a_->iconTop / 3;
  // Integer division gives a side of 32 / 3 = 10, so x, y is the black corner of the outline and 4
  // pixels further in lies inside it, on white.
  EXPECT_EQ(xvt_test_pixel(v_.pane, x, y), 0x00000000u);
  EXPECT_EQ(xvt_test_pixel(v_.pane, x + 4, y + 4), 0x00FFFFFFu) << "the square is empty";
}

TEST_F(GraphDrawTest, ZoomLadderRunsFromOneSixteenthToSixteen) {
  GraphLayout(&v_.layout, kGraphWeb);
  std::string seen;
  // From 1/1 fifteen steps succeed and the sixteenth is refused, which adds "end". The bound stops
  // the loop even if zooming out never refused.
  for (int i = 0; i < 16; ++i) {
    if (!GraphZoomOut(&v_)) {
      seen += "end";
      break;
    }
    seen += std::to_string(v_.zoomMul) + "/" + std::to_string(v_.zoomDiv) + " ";
  }
  EXPECT_EQ(seen,
            "1/2 1/3 1/4 1/5 1/6 1/7 1/8 1/9 1/10 1/11 1/12 1/13 1/14 1/15 1/16 end");
  EXPECT_EQ(v_.zoomDiv, 16);
  // Fifteen steps bring the divisor from 16 back to 1; the next fifteen raise the multiplier from
  // 1 to 16.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(GraphZoomIn(&v_));
  EXPECT_EQ(v_.zoomDiv, 1);
  EXPECT_EQ(v_.zoomMul, 1);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(GraphZoomIn(&v_));
  EXPECT_EQ(v_.zoomMul, 16);
  EXPECT_FALSE(GraphZoomIn(&v_)) << "16 is the top of the ladder";
  EXPECT_TRUE(GraphZoomNormal(&v_));
  EXPECT_FALSE(GraphZoomNormal(&v_)) << "already at 1/1";
  // Scroll positions follow the scale: at 2/1, a position of 100 becomes 50 at 1/1.
  GraphZoomIn(&v_);
  // Extents far larger than the 560 x 520 pane leave room for the positions 50 and 30 expected
  // after the return to 1/1.
  v_.layout.extentWidth = v_.layout.extentHeight = 4000;
  v_.vScroll = 100;
  v_.hScroll = 60;
  GraphZoomNormal(&v_);
  EXPECT_EQ(v_.vScroll, 50);
  EXPECT_EQ(v_.hScroll, 30);
}

TEST_F(GraphDrawTest, PartsAreFoundUnderThePointerAtEveryScale) {
  GraphLayout(&v_.layout, kGraphWeb);
  for (int div : {1, 2}) {
    // Changing the scale needs no new layout: part positions are kept unscaled and the boxes are
    // worked out from the view. Nothing is drawn here, as the hit test does not look at pixels.
    v_.zoomDiv = static_cast<int16_t>(div);
    const XvtRect icon = GraphIconBox(&v_, b_);
    // XvtPoint takes the vertical coordinate first, so top comes before left.
    EXPECT_EQ(GraphPartAt(&v_, XvtPoint{static_cast<short>(icon.top + 2), static_cast<short>(icon.left + 2)}), b_)
        << "icon at 1/" << div;
    const XvtRect label = GraphLabelBox(&v_, b_);
    EXPECT_EQ(GraphPartAt(&v_, XvtPoint{static_cast<short>(label.top + 1), static_cast<short>(label.left + 1)}), b_)
        << "label at 1/" << div;
  }
  EXPECT_EQ(GraphPartAt(&v_, XvtPoint{static_cast<short>(kH - 1), static_cast<short>(kW - 1)}), nullptr);
  // In a list, the row of a part's link shows the linked part.
  GraphLayout(&v_.layout, kGraphName);
  DocPart* row = nullptr;
  bool own = false;
  // List rows are 17 pixels high: 17 steps from the part's own row to its first link row, and 3
  // more lands inside it. The loop above left zoomDiv at 2, yet y is not scaled, so the list is
  // expected to ignore the zoom.
  const short y = static_cast<short>(a_->row + 17 + 3);
  DocPart* linked = GraphPartAt(&v_, XvtPoint{y, 100}, &row, &own);
  EXPECT_EQ(row, a_);
  EXPECT_TRUE(own);
  EXPECT_EQ(linked, home_) << "a.html's first link row is its Up part";
  // One row further down. The style sheet is expected here although a.html also links to b.html
  // and the ghost.
  EXPECT_EQ(GraphPartAt(&v_, XvtPoint{static_cast<short>(y + 17), 100}, &row, &own), css_)
      << "then its style sheet";
}

TEST_F(GraphDrawTest, IconsFollowTypeKindAndRoot) {
  // For most types the row is the type's first row plus the kind: image starts at 3, so kind 2
  // gives 5, and directories start at 18, so kind 2 gives 20. The zip type has no row of its own
  // and breaks the pattern: kinds 0, 1, 2 give 32, 30, 31.
  struct Case {
    const char* type;
    int kind;
    int row;
  } cases[] = {
      {"text/html", 0, 0},       {"text/html", 1, 1},          {"text/html", 2, 2},
      {"image/gif", 0, 3},       {"image/png", 2, 5},          {"audio/wav", 1, 10},
      {"video/mpeg", 0, 12},     {"application/x-wenddir", 2, 20}, {"application/x-wenddoc", 0, 21},
      {"application/java", 1, 28}, {"application/x-wend-animation", 1, 13},
      {"text/x-server-parsed-html", 0, 0}, {"text/x-server-parsed-html", 1, 1},
      {"application/zip", 0, 32}, {"application/zip", 1, 30}, {"application/zip", 2, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphBuiltinRowFor(c.type, c.kind), c.row) << c.type << " kind " << c.kind;
  // The home page gets the root picture, another page the page picture.
  EXPECT_EQ(GraphIconFor(&v_, home_), GraphVariantIcon(kIconRoot));
  EXPECT_EQ(GraphIconFor(&v_, a_), GraphBuiltinIcon(0));
  EXPECT_EQ(GraphBuiltinIcon(18), GraphBuiltinIcon(20)) << "directories share one picture";
}

TEST_F(GraphDrawTest, UserIconTableComesBeforeTheBuiltInOne) {
  const std::string bmp = std::string(BRELVO_BINARY_DIR) + "/mw-user-icon.png";
  {
    XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 16, 16, 0);
    xvt_dwin_clear(pm, 0x0000FF00);
    ASSERT_TRUE(xvtk_dwin_write_png(pm, bmp.c_str()));
    xvt_vobj_destroy(pm);
  }
  // The first entry names just the major type and is expected to match image/gif. A pair of null
  // pointers ends the table. Its strings point into bmp, so both must live until the table is
  // taken out again.
  const GraphIconRow table[] = {{"image", bmp.c_str()}, {"text/plain", "/no/such/icon.gif"}, {nullptr, nullptr}};
  GraphSetIconTable(table);
  XvtImage img = GraphIconFor(&v_, img_);
  ASSERT_NE(img, nullptr);
  EXPECT_NE(img, GraphBuiltinIcon(3));
  short w = 0, h = 0;
  xvt_image_get_dimensions(img, &w, &h);
  EXPECT_EQ(w, 16);
  // A 16 x 16 picture is centred in the 32 x 32 square.
  Show(kGraphWeb, 1, 1);
  const XvtRect icon = GraphIconBox(&v_, img_);
  // Centring leaves (32 - 16) / 2 = 8 pixels on each side, so offset 16 falls on the green picture
  // and offset 2 on the margin.
  EXPECT_EQ(xvt_test_pixel(v_.pane, icon.left + 16, icon.top + 16), 0x0000FF00u);
  EXPECT_NE(xvt_test_pixel(v_.pane, icon.left + 2, icon.top + 2), 0x0000FF00u);
  // A row whose file cannot be read leaves the built-in icon in place.
  DocPart* txt = DocAddPart(mw_, "readme.txt", "text/plain", nullptr);
  EXPECT_EQ(GraphIconFor(&v_, txt), GraphBuiltinIcon(32));
  // The table is set for no particular view, so it would outlast this test; taking it out also
  // brings the built-in picture back.
  GraphSetIconTable(nullptr);
  EXPECT_EQ(GraphIconFor(&v_, img_), GraphBuiltinIcon(3));
}

}  // namespace

namespace {

// The Display Control table: a hidden row hides the parts of its kinds, a
// shown kind stays even under the hidden catch-all, and the hide flags
// take external parts and ghosts away whatever their type.
TEST_F(GraphDrawTest, DisplayControlRowsHideKindsOfParts) {
  // The tests below address rows by index: 1 is the images row and 8 the catch-all. f->rows is
  // indexed afresh each time, so rows added later leave no stale reference.
  DisplayFilter* f = DisplayFilterEnsure(mw_);
  ASSERT_EQ(f->rows.size(), 9u);
  EXPECT_EQ(f->rows[8].label, "Anything else");
  // Names come in the order the parts were added, each followed by a space, hence the trailing
  // space in the expected texts. The flag is what DisplayFilterApply last set, so each change of a
  // row needs that call first.
  auto hidden = [&] {
    std::string out;
    for (DocPart* p = mw_->firstPart; p; p = p->next)
      if (p->flags & kPartHidden) out += std::string(p->name) + " ";
    return out;
  };
  DisplayFilterApply(mw_);
  EXPECT_EQ(hidden(), "");
  f->rows[1].flags |= kFilterHidden;  // Image files
  DisplayFilterApply(mw_);
  EXPECT_EQ(hidden(), "logo.gif ");
  f->rows[1].flags &= ~kFilterHidden;
  f->rows[8].flags |= kFilterHidden;  // Anything else: the style sheet only
  DisplayFilterApply(mw_);
  EXPECT_EQ(hidden(), "site.css ");
  f->rows[8].flags &= ~kFilterHidden;
  // Both parts have the type text/html, whose row is shown, so these flags must win over the row.
  mw_->flags |= kMwHideExternal | kMwHideGhosts;
  DisplayFilterApply(mw_);
  EXPECT_EQ(hidden(), "missing.html http://example.com/x.html ");
  mw_->flags &= ~(kMwHideExternal | kMwHideGhosts);
  // A row of the user's goes between the separators, hidden; built-in rows stay.
  const int at = DisplayFilterAdd(mw_, "application/x-wendstyle");
  // The new row takes index 7 and pushes the later ones down, so from here on "Anything else" is
  // no longer rows[8].
  EXPECT_EQ(at, 7);
  EXPECT_EQ(DisplayFilterAdd(mw_, "application/x-wendstyle"), -1) << "already there";
  EXPECT_EQ(DisplayFilterAdd(mw_, ""), -1);
  DisplayFilterApply(mw_);
  EXPECT_EQ(hidden(), "site.css ");
  EXPECT_EQ(DisplayFilterAdd(mw_, "text/*"), 8) << "after the earlier row of the user's";
  EXPECT_FALSE(DisplayFilterRemove(mw_, DisplayFilterFind(mw_, "Html files")));
  EXPECT_TRUE(DisplayFilterRemove(mw_, DisplayFilterFind(mw_, "application/x-wendstyle")));
  EXPECT_EQ(DisplayFilterFind(mw_, "application/x-wendstyle"), -1);
  // Hidden parts are neither drawn nor found.
  f->rows[1].flags |= kFilterHidden;
  DisplayFilterApply(mw_);
  GraphLayout(&v_.layout, kGraphWeb);
  GraphPaneDraw(&v_, nullptr);
  const XvtRect icon = GraphIconBox(&v_, img_);
  EXPECT_EQ(GraphPartAt(&v_, XvtPoint{static_cast<short>(icon.top + 3), static_cast<short>(icon.left + 3)}), nullptr);
  // The link from home_ to logo.gif is the one embedded link in the site, so a single blue pixel
  // would mean it was still drawn.
  EXPECT_EQ(Count(0x000000FF), 0) << "no line to the hidden picture";
  // The matcher: "*" any run, "?" one byte, any case.
  struct M {
    // p is the pattern and t the text. The pattern must cover the whole text, so "text/html"
    // refuses "text/html2", and "*" also accepts an empty run.
    const char *p, *t;
    bool ok;
  } ms[] = {{"image/*", "IMAGE/GIF", true}, {"image/*", "images/gif", false}, {"*/*", "a/b", true},
            {"application/x-wendd*", "application/x-wenddir", true}, {"?ext/html", "text/html", true},
            {"text/html", "text/html2", false}, {"*", "", true}};
  for (const M& m : ms) EXPECT_EQ(DisplayFilterMatch(m.p, m.t), m.ok) << m.p << " ~ " << m.t;
}

}  // namespace
