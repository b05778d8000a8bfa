// Frameset pages in a page window, through the real start-up: the frames
// get views and windows of their own and load their pages, "Show Frames"
// switches to the NOFRAMES page and back, a followed TARGET link loads one
// frame only, and closing the window asks about a modified frame page.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "document/deferred_ids.h"
#include "frames/frames.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/dispatch.h"
#include "shell/frame_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/menu_state.h"
#include "shell/pane.h"
#include "shell_harness.h"
#include "view/draw.h"
#include "view/inline_object.h"

namespace {

class FramesRun : public ShellRun {
 protected:
  static std::string Site(const char* name) { return std::string(BRELVO_FIXTURES) + "/frames/" + name; }
  static std::vector<View*> Frames(View* top) {
    std::vector<View*> out;
    std::vector<FrameNode*> stack{top->frameTree};
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->view) out.push_back(n->view);
        if (n->firstChild) stack.push_back(n->firstChild);
      }
    }
    return out;
  }
  static bool Loaded(View* f, const char* title) {
    return f && f->doc && f->doc->title && std::string(f->doc->title) == title && !(f->doc->flags & kDocLoading);
  }
  // The window on the fixture site's frameset, both frames loaded.
  PageWindow* OpenSite() {
    Start({Site("index.html")});
    EXPECT_TRUE(TickUntil([&] { return Shows("Frame Site"); }));
    PageWindow* pw = Window();
    EXPECT_TRUE(TickUntil([&] {
      PagePaneRefresh(pw);
      auto f = Frames(pw->view);
      return f.size() == 2 && Loaded(f[0], "Navigation") && Loaded(f[1], "Home");
    }));
    return pw;
  }
};

TEST_F(FramesRun, FramesLoadIntoWindowsOfTheirOwn) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  auto frames = Frames(top);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(FrameViewName(frames[0]), std::string("nav"));
  for (View* f : frames) {
    EXPECT_EQ(f->frameParent, top);
    EXPECT_NE(f->win, pw->pane);
    EXPECT_TRUE(xvt_vobj_is_visible(f->win));
  }
  EXPECT_EQ(top->frameBorderCount, 1);
  EXPECT_TRUE(ViewShowsFrames(top));
  // The frameset itself is selected until a click in a frame makes that
  // frame the active one (and its ring is drawn).
  EXPECT_EQ(top->activeFrame, nullptr);
  xvt_test_click(frames[0]->win, XvtPoint{80, 150});
  Tick();
  EXPECT_EQ(top->activeFrame, frames[0]);
  EXPECT_TRUE(FrameIsActive(frames[0]));
  EXPECT_FALSE(FrameIsActive(frames[1]));

  // Show Frames off: the NOFRAMES page in the pane, the frame windows hidden.
  MenuCommand(pw, 1200, false);
  Tick();
  PagePaneRefresh(pw);
  EXPECT_FALSE(ViewShowsFrames(top));
  for (View* f : frames) EXPECT_FALSE(xvt_vobj_is_visible(f->win));
  EXPECT_NE(top->vparaRoot, nullptr) << "the NOFRAMES body is laid out";
  // And on again: the same frames come back; the frameset itself is active.
  MenuCommand(pw, 1200, false);
  Tick();
  PagePaneRefresh(pw);
  EXPECT_TRUE(ViewShowsFrames(top));
  EXPECT_EQ(Frames(top), frames);
  for (View* f : frames) EXPECT_TRUE(xvt_vobj_is_visible(f->win));
  EXPECT_EQ(top->activeFrame, nullptr);
}

// A hostile site: a 40x40 frameset whose every frame is a page of its own
// that is a 10x10 frameset again, written to a folder and opened as a user
// would. The window holds at most kFrameMaxPerWindow frames and fetches no
// page for the cells past it.
TEST_F(FramesRun, AHostileFramesetStopsAtTheWindowsCap) {
  const std::string dir = userDir + "/hostile";
  std::filesystem::create_directories(dir);
  auto grid = [](int n, const std::string& prefix) {
    std::string spec;
    for (int i = 0; i < n; ++i) spec += i ? ",*" : "*";
    std::string html = "<HTML><HEAD><TITLE>Many</TITLE></HEAD><FRAMESET ROWS=\"" + spec + "\" COLS=\"" + spec + "\">";
    for (int i = 0; i < n * n; ++i) html += "<FRAME SRC=" + prefix + std::to_string(i) + ".html>";
    return html + "</FRAMESET></HTML>";
  };
  std::ofstream(dir + "/index.html") << grid(40, "p");
  for (int i = 0; i < 1600; ++i)
    std::ofstream(dir + "/p" + std::to_string(i) + ".html") << grid(10, "q" + std::to_string(i) + "_");
  Start({dir + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Many"); }));
  PageWindow* pw = Window();
  std::function<int(FrameNode*, int*)> count = [&](FrameNode* n, int* loading) {
    int views = 0;
    for (; n; n = n->next) {
      if (View* f = n->view) {
        ++views;
        if (f->doc && (f->doc->flags & kDocLoading)) ++*loading;
        views += count(f->frameTree, loading);
      }
      views += count(n->firstChild, loading);
    }
    return views;
  };
  int loading = 0;
  ASSERT_LE(count(pw->view->frameTree, &loading), kFrameMaxPerWindow);
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    loading = 0;
    return count(pw->view->frameTree, &loading) > 0 && loading == 0;
  }));
  EXPECT_EQ(count(pw->view->frameTree, &loading), kFrameMaxPerWindow);
  int pages = 0;
  for (DocInfo* d = PageListHead(); d; d = d->next) ++pages;
  EXPECT_LE(pages, kFrameMaxPerWindow + 4) << "no page is made for a cell past the cap";
}

// The frame items of the Format menu follow the window, step by step: the
// items that act on a frame want an active frame shown as a frame, Delete
// Frame a frame that can go, and Show Frames names what it will do.
TEST_F(FramesRun, FrameItemsFollowTheActiveFrame) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool frameItems, deleteFrame, showFrames;
    bool print;
    const char* title;
  };
  const Step steps[] = {
      {"the frameset selected", [] {}, false, false, true, false, "Hide &Frames"},
      {"the content frame active", [&] { xvt_test_click(Frames(top)[1]->win, XvtPoint{80, 150}); }, true, true,
       true, false, "Hide &Frames"},
      {"Select Frameset", [&] { MenuCommand(pw, 1505); }, false, false, true, false, "Hide &Frames"},
      {"the navigation frame active", [&] { xvt_test_click(Frames(top)[0]->win, XvtPoint{80, 150}); }, true, true,
       true, false, "Hide &Frames"},
      {"Show Frames off", [&] { MenuCommand(pw, 1200); }, false, false, true, true, "Show &Frames"},
      {"Show Frames on", [&] { MenuCommand(pw, 1200); }, false, false, true, false, "Hide &Frames"},
      {"the last frame left", [&] {
         xvt_test_click(Frames(top)[1]->win, XvtPoint{80, 150});
         Tick();
         xvt_test_reset_boxes();
         for (int i = 0; i < 2; ++i) xvt_test_push_answer(1);
         MenuCommand(pw, 1489);
         Tick();
         xvt_test_reset_boxes();
         xvt_test_click(Frames(top)[0]->win, XvtPoint{80, 150});
       },
       true, false, true, false, "Hide &Frames"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    Tick();
    for (long item : {1197L, 1198L, 1505L}) EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, item), st.frameItems) << item;
    EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, 1489), st.deleteFrame);
    EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, 1200), st.showFrames);
    EXPECT_EQ(xvt_menu_is_item_enabled(pw->win, 1081), st.print);
    char title[40] = {};
    xvt_menu_get_item_title(pw->win, 1200, title, sizeof title);
    EXPECT_STREQ(title, st.title);
  }
  ASSERT_EQ(Frames(top).size(), 1u);
}

// A page without a frameset has no frame items to offer.
TEST_F(FramesRun, APlainPageGreysTheFrameItems) {
  Start({Site("plain.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("Plain Page"); }));
  PageWindow* pw = Window();
  PageWinUpdateMenus(pw);
  for (long item : {1197L, 1198L, 1505L, 1489L, 1200L}) EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, item)) << item;
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1081)) << "Print";
}

// The pane of a window showing frames has nothing to scroll: its bars go
// and the frames take their room; Show Frames off brings them back with
// the NOFRAMES page, on takes them away again. A plain page keeps them.
TEST_F(FramesRun, TheFramesetPaneHasNoScrollBars) {
  PageWindow* pw = OpenSite();
  Tick(2);
  const short bar = static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH));
  auto client = [&] {
    XvtRect r{};
    xvt_vobj_get_client_rect(pw->pane, &r);
    return r;
  };
  const XvtRect framed = client();
  struct Step {
    const char* what;
    bool showFrames;
  } steps[] = {{"frames", true}, {"Show Frames off", false}, {"Show Frames on", true}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.showFrames != ViewShowsFrames(pw->view)) MenuCommand(pw, 1200);
    Tick(2);
    PagePaneRefresh(pw);
    ASSERT_EQ(ViewShowsFrames(pw->view), st.showFrames);
    EXPECT_EQ(xvtk_sbar_is_shown(pw->pane, VSCROLL), !st.showFrames);
    EXPECT_EQ(xvtk_sbar_is_shown(pw->pane, HSCROLL), !st.showFrames);
    const XvtRect r = client();
    EXPECT_EQ(r.right, st.showFrames ? framed.right : framed.right - bar);
    EXPECT_EQ(r.bottom, st.showFrames ? framed.bottom : framed.bottom - bar);
    if (st.showFrames) {
      // The frames fill the whole pane: the last frame ends an inset short
      // of its right edge.
      auto frames = Frames(pw->view);
      ASSERT_EQ(frames.size(), 2u);
      FrameNode* n = FrameNodeOfView(frames[1]);
      EXPECT_EQ(n->x + n->width + kFrameInset, r.right);
    }
  }
}

// A link whose TARGET names the content frame: the content frame shows the
// page, the navigation frame and the window stay; a relayout (a resize)
// keeps it there.
TEST_F(FramesRun, TargetLinkLoadsOneFrame) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  auto frames = Frames(top);
  ASSERT_EQ(frames.size(), 2u);
  View* nav = frames[0];
  View* content = frames[1];
  EXPECT_EQ(FrameResolveTarget(nav, "content"), content);
  const XvtWindow contentWin = content->win;
  // A click on the navigation page's first link ("Second", TARGET content).
  ASSERT_GE(ViewLinkAt(nav, 0, 0), -1);  // collects the link areas
  ASSERT_GT(nav->linkCount, 0);
  const LinkArea& a = nav->linkAreas[0];
  xvt_test_click(nav->win, XvtPoint{static_cast<short>((a.top + a.bottom) / 2 - nav->scrollY),
                                    static_cast<short>((a.left + a.right) / 2 - nav->scrollX)});
  // The page comes as a step of the frame's history: a view after the
  // frame's first one, in the frame's window.
  ASSERT_TRUE(TickUntil([&] { return Loaded(Frames(top)[1], "Second"); }));
  View* shown = Frames(top)[1];
  EXPECT_EQ(shown->back, content);
  EXPECT_EQ(shown->win, contentWin);
  EXPECT_TRUE(Loaded(content, "Home"));
  EXPECT_EQ(PageWindows().size(), 1u);
  EXPECT_EQ(pw->view, top);
  EXPECT_TRUE(Loaded(nav, "Navigation"));
  top->needsFormat = true;
  PagePaneRefresh(pw);
  EXPECT_EQ(Frames(top)[1], shown);
  EXPECT_TRUE(Loaded(shown, "Second")) << "a rebuild went back to the frame's SRC";
}

// A window made shorter (its width kept) lays the frames out again: the
// frames' windows follow the new height.
TEST_F(FramesRun, AShorterWindowResizesTheFrames) {
  PageWindow* pw = OpenSite();
  View* content = Frames(pw->view)[1];
  XvtRect before{};
  xvt_vobj_get_client_rect(content->win, &before);
  XvtRect outer{};
  xvt_vobj_get_outer_rect(pw->win, &outer);
  XvtPoint at{0, 0};
  xvt_vobj_translate_points(pw->win, xvt_vobj_get_parent(pw->win), &at, 1);
  XvtRect r{at.v, at.h, static_cast<short>(at.v + (outer.bottom - outer.top) - 100),
            static_cast<short>(at.h + (outer.right - outer.left))};
  const int oldWidth = pw->view->windowWidth;
  xvt_vobj_move(pw->win, &r);
  xvt_test_step();
  PagePaneRefresh(pw);
  ASSERT_EQ(pw->view->windowWidth, oldWidth);
  XvtRect after{};
  xvt_vobj_get_client_rect(content->win, &after);
  EXPECT_LT(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(Frames(pw->view)[1], content);
}

// Reload of the frameset fetches its frames' pages again.
TEST_F(FramesRun, ReloadFetchesTheFramesAgain) {
  const std::string site = userDir + "/site";
  std::filesystem::create_directories(site);
  for (const char* f : {"index.html", "nav.html", "home.html"})
    std::filesystem::copy_file(Site(f), site + "/" + f);
  Start({site + "/index.html"});
  PageWindow* pw = Window();
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    auto f = Frames(pw->view);
    return f.size() == 2 && Loaded(f[1], "Home");
  }));
  View* content = Frames(pw->view)[1];
  std::ofstream(site + "/home.html", std::ios::trunc)
      << "<HTML><HEAD><TITLE>Home Again</TITLE></HEAD><BODY><P>changed</P></BODY></HTML>\n";
  MenuCommand(pw, 1258, false);  // Reload
  EXPECT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    auto f = Frames(pw->view);
    return f.size() == 2 && Loaded(f[1], "Home Again");
  }));
  EXPECT_EQ(Frames(pw->view)[1], content) << "the frame keeps its view";
}

TEST_F(FramesRun, ClosingAsksAboutAModifiedFramePage) {
  PageWindow* pw = OpenSite();
  View* content = Frames(pw->view)[1];
  content->doc->flags |= kDocModified;
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel
  EXPECT_FALSE(PageWinClose(pw));
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("has been modified, save it?"), std::string::npos)
      << xvt_test_boxes_seen().back();
  EXPECT_EQ(Window(), pw);
  content->doc->flags &= ~kDocModified;
}

// Golden pictures: a frameset page drawn with the test font, the frames'
// windows put over their frameset's pane where they stand, compared pixel
// for pixel with the picture kept beside the fixture site. To make them
// again after a deliberate change of the drawing:
//   BRELVO_UPDATE_GOLDENS=1 ./test_shell --gtest_filter='*FramesGolden*'
// and look at each picture before keeping it. A picture that differs is
// written to the build folder as golden-frames-<page>.png.
class FramesGolden : public FramesRun, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    FramesRun::SetUp();
    xvtk_font_set_test_override(true);
  }
  void TearDown() override {
    FramesRun::TearDown();
    xvtk_font_set_test_override(false);
  }
  // The window's pixels, each frame window's backing image at its place.
  static void Compose(XvtWindow win, int dx, int dy, View* v, XvtTestImage* out) {
    XvtTestImage img;
    if (!xvt_test_window_image(win, &img)) return;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const int tx = x + dx, ty = y + dy;
        if (tx < out->width && ty < out->height)
          out->pixels[static_cast<size_t>(ty) * out->width + tx] = img.at(x, y) & 0xFFFFFFu;
      }
    if (!v) return;
    std::vector<FrameNode*> stack{v->frameTree};
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->firstChild) stack.push_back(n->firstChild);
        if (n->view && n->view->win) Compose(n->view->win, dx + n->x, dy + n->y, n->view, out);
      }
    }
  }
};

TEST_P(FramesGolden, DrawnFramesetMatchesItsPicture) {
  const std::string name = GetParam();
  Start({Site((name + ".html").c_str())});
  PageWindow* pw = Window();
  ASSERT_NE(pw, nullptr);
  // Every frame's page arrived and is drawn.
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    auto frames = Frames(pw->view);
    if (frames.empty()) return false;
    for (View* f : frames) {
      if (!f->doc || (f->doc->flags & kDocLoading) || f->needsFormat) return false;
      if (f->doc->framesetText && !f->frameTree) return false;
    }
    for (View* f : frames) ViewRedrawAll(f);
    return true;
  }));
  Tick(3);
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->pane, &r);
  XvtTestImage got;
  got.width = r.right - r.left;
  got.height = r.bottom - r.top;
  got.pixels.assign(static_cast<size_t>(got.width) * got.height, 0);
  Compose(pw->pane, 0, 0, pw->view, &got);

  const std::string golden = Site(("golden-" + name + ".png").c_str());
  XvtImage drawn = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(got.width), static_cast<short>(got.height), 0);
  ASSERT_NE(drawn, nullptr);
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      xvt_image_set_pixel(drawn, static_cast<short>(x), static_cast<short>(y), static_cast<XvtColor>(got.at(x, y)));
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, got.width, got.height, 0);
  XvtRect all{0, 0, static_cast<short>(got.height), static_cast<short>(got.width)};
  xvt_dwin_draw_image(pm, drawn, &all, &all);
  xvt_image_destroy(drawn);
  struct PixmapOwner {
    XvtWindow w;
    ~PixmapOwner() { xvt_vobj_destroy(w); }
  } owner{pm};
  const char* update = std::getenv("BRELVO_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(xvtk_dwin_write_png(pm, golden.c_str()));
    std::printf("wrote %s (%d x %d)\n", golden.c_str(), got.width, got.height);
    return;
  }
  XvtImage want = xvtk_image_read_png(golden.c_str());
  ASSERT_NE(want, nullptr) << golden << " is missing; BRELVO_UPDATE_GOLDENS=1 makes it";
  short ww = 0, wh = 0;
  xvt_image_get_dimensions(want, &ww, &wh);
  int differing = 0;
  if (ww == got.width && wh == got.height) {
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        differing += got.at(x, y) != (xvt_image_get_pixel(want, static_cast<short>(x), static_cast<short>(y)) & 0xFFFFFFu);
  } else {
    differing = -1;
  }
  xvt_image_destroy(want);
  if (differing != 0) {
    const std::string actual = std::string(BRELVO_BINARY_DIR) + "/golden-frames-" + name + ".png";
    xvtk_dwin_write_png(pm, actual.c_str());
    ADD_FAILURE() << name << ": " << (differing < 0 ? std::string("the size differs") : std::to_string(differing) + " pixels differ")
                  << "; drawn picture in " << actual;
  }
}

// index: two frames side by side, the content frame active after a load.
// nested: a banner over two frames, a FRAMESET inside a FRAMESET.
// self: a frameset that includes itself, directly and through another
// page: the guard's locked empty pages where the loop would go on.
INSTANTIATE_TEST_SUITE_P(Site, FramesGolden, ::testing::Values<std::string>("index", "nested", "self"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

namespace {

// A page window's Frame Info dialog goes with the window.
TEST_F(FramesRun, ClosingTheWindowClosesItsFrameInfoDialog) {
  PageWindow* pw = OpenSite();
  auto frames = Frames(pw->view);
  ASSERT_EQ(frames.size(), 2u);
  xvt_test_click(frames[1]->win, XvtPoint{80, 150});
  Tick();
  CmdFrameInfo(pw);
  XvtWindow dlg = FrameInfoDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(xvt_vobj_is_valid(dlg));
  ASSERT_TRUE(PageWinClose(pw));
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
}

}  // namespace

namespace {

// Format > Select Frameset: from a frame to the frameset holding it (its
// dialogs close, as the frameset is no frame); with the frameset itself
// selected there is nothing further out: the item is greyed, and the
// command beeps.
TEST_F(FramesRun, SelectFramesetGoesFromTheFrameToItsFrameset) {
  PageWindow* pw = OpenSite();
  View* top = pw->view;
  auto frames = Frames(top);
  ASSERT_EQ(frames.size(), 2u);
  xvt_test_click(frames[1]->win, XvtPoint{80, 150});
  Tick();
  ASSERT_EQ(top->activeFrame, frames[1]);
  CmdFrameInfo(pw);
  XvtWindow dlg = FrameInfoDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  ASSERT_TRUE(xvt_menu_choose(pw->win, 1505));
  Tick();
  EXPECT_EQ(top->activeFrame, nullptr);
  EXPECT_FALSE(FrameIsActive(frames[1]));
  EXPECT_FALSE(xvt_vobj_is_valid(dlg)) << "the Frame Info dialog follows the selection out of the frames";
  // The item is greyed then; the command sent anyway beeps.
  EXPECT_FALSE(xvt_menu_is_item_choosable(pw->win, 1505));
  const int beeps = xvt_test_beep_count();
  MenuCommand(pw, 1505);
  EXPECT_EQ(xvt_test_beep_count(), beeps + 1);
  EXPECT_EQ(top->activeFrame, nullptr);
}

}  // namespace

namespace {

// A 20 x 20 picture of one colour.
bool WritePicture(const std::string& path, XvtColor colour) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 20, 20, 0);
  if (!pm) return false;
  XvtCBrush brush;
  brush.color = colour;
  xvt_dwin_set_cbrush(pm, &brush);
  XvtCPen pen;
  pen.color = colour;
  xvt_dwin_set_cpen(pm, &pen);
  XvtRect all{0, 0, 20, 20};
  xvt_dwin_draw_rect(pm, &all);
  const bool ok = xvtk_dwin_write_png(pm, path.c_str());
  xvt_vobj_destroy(pm);
  return ok;
}

// The frame pane's pixel in the middle of the frame page's first picture.
uint32_t FramePicturePixel(PageWindow* pw, View* f) {
  PagePaneRefresh(pw);
  for (vpara* vp = f->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].kind == kObjImage) {
        const InlineObject& o = vp->objects[i];
        return xvt_test_pixel(f->win, o.x + o.width / 2 - f->scrollX, static_cast<int>(o.y) + o.height / 2 - f->scrollY);
      }
  return 0xFFFFFFFFu;
}

// Load Images with a frame active reads that frame's pictures again (a
// picture changed on disk shows as it is now); the frameset itself has
// none to read.
TEST_F(FramesRun, LoadImagesInAFrameReadsThatFramesPictures) {
  const std::string pic = userDir + "/pic.png";
  ASSERT_TRUE(WritePicture(pic, 0xFF0000u));
  std::ofstream(userDir + "/set.html") << "<HTML><HEAD><TITLE>Set</TITLE></HEAD><FRAMESET COLS=\"*,*\">"
                                          "<FRAME SRC=\"left.html\"><FRAME SRC=\"pics.html\"></FRAMESET></HTML>";
  std::ofstream(userDir + "/left.html") << "<HTML><HEAD><TITLE>Left</TITLE></HEAD><BODY>L</BODY></HTML>";
  std::ofstream(userDir + "/pics.html") << "<HTML><HEAD><TITLE>Pics</TITLE></HEAD><BODY><P>A picture: "
                                           "<IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=20></BODY></HTML>";
  Start({userDir + "/set.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Set"); }));
  PageWindow* pw = Window();
  View* pics = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    auto f = Frames(pw->view);
    pics = f.size() == 2 ? f[1] : nullptr;
    return pics && Loaded(f[0], "Left") && Loaded(pics, "Pics") && FramePicturePixel(pw, pics) == 0xFF0000u;
  }, 300));
  xvt_test_click(pics->win, XvtPoint{150, 150});
  Tick();
  ASSERT_EQ(pw->view->activeFrame, pics);
  ASSERT_TRUE(WritePicture(pic, 0x0000FFu));
  xvt_test_reset_boxes();
  MenuCommand(pw, 1259);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << "asked: " << xvt_test_boxes_seen()[0];
  EXPECT_TRUE(TickUntil([&] { return FramePicturePixel(pw, pics) == 0x0000FFu; }, 300))
      << std::hex << FramePicturePixel(pw, pics);
}

// A long paste leaves a page's ids to be numbered before the next command
// reads them: with a frame active that is the frame's page.
TEST_F(FramesRun, ACommandNumbersTheActiveFramesDeferredIds) {
  PageWindow* pw = OpenSite();
  auto frames = Frames(pw->view);
  ASSERT_EQ(frames.size(), 2u);
  xvt_test_click(frames[1]->win, XvtPoint{80, 150});
  Tick();
  ASSERT_EQ(pw->view->activeFrame, frames[1]);
  DocDeferRenumber(frames[1]->doc);
  ASSERT_TRUE(DocIdsDeferred(frames[1]->doc));
  MenuCommand(pw, 1094);  // Select All
  EXPECT_FALSE(DocIdsDeferred(frames[1]->doc));
}

// Every menu item stands as a fresh refresh would set it once the frameset
// has loaded its frames: nothing computed before the frames existed stays.
TEST_F(FramesRun, TheMenusFollowTheFramesRightAfterTheLoad) {
  PageWindow* pw = OpenSite();
  auto states = [&] {
    std::vector<std::pair<long, bool>> out;
    for (long item = 1000; item < 1600; ++item) out.emplace_back(item, xvt_menu_is_item_enabled(pw->win, item));
    for (long item = 32000; item < 32100; ++item) out.emplace_back(item, xvt_menu_is_item_enabled(pw->win, item));
    return out;
  };
  const auto loaded = states();
  PageWinUpdateMenus(pw);
  const auto fresh = states();
  for (size_t i = 0; i < fresh.size(); ++i)
    EXPECT_EQ(loaded[i].second, fresh[i].second) << "item " << fresh[i].first;
}

}  // namespace
