// Mouse drags in a page pane through the program's own start-up: a
// picture's handles resize it (WIDTH and HEIGHT written, one undo step
// back to the exact bytes), a selected range dragged elsewhere moves (or
// with Control is copied) there, and the pointer says what a press would do.
#include <fstream>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "images/cache.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/pane.h"
#include "shell/win_lookup.h"
#include "shell/winutil.h"
#include "shell_harness.h"
#include "view/cursor_keys.h"
#include "view/inline_object.h"

namespace {

constexpr long kCmdUndo = 32026;

// A w x h picture of one colour.
bool WritePicture(const std::string& path, int w, int h, XvtColor colour) {
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, w, h, 0);
  if (!pm) return false;
  XvtCBrush brush;
  brush.color = colour;
  xvt_dwin_set_cbrush(pm, &brush);
  XvtCPen pen;
  pen.color = colour;
  xvt_dwin_set_cpen(pm, &pen);
  XvtRect all{0, 0, static_cast<short>(h), static_cast<short>(w)};
  xvt_dwin_draw_rect(pm, &all);
  const bool ok = xvtk_dwin_write_png(pm, path.c_str());
  xvt_vobj_destroy(pm);
  return ok;
}

class PaneDrag : public ShellRun {
 protected:
  // Opens a page of this body (a picture pic.png beside it) and waits for it.
  PageWindow* Open(const std::string& body, const char* file = "drag.html") {
    const std::string page = userDir + "/" + file;
    FILE* f = std::fopen(page.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fprintf(f, "<HTML><HEAD><TITLE>Drag</TITLE></HEAD><BODY>%s</BODY></HTML>\n", body.c_str());
    std::fclose(f);
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("Drag"); }, 300));
    return Window();
  }
  static const InlineObject* Picture(View* v) {
    for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
      for (int i = 0; i < vp->objectCount; ++i)
        if (vp->objects[i].kind == kObjImage) return &vp->objects[i];
    return nullptr;
  }
  // The pane point of a visible unit of a leaf, inside its line.
  static XvtPoint UnitPoint(View* v, int leaf, int unit) {
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    for (int i = 0; i < leaf; ++i) vp = VparaNextLeaf(vp);
    ViewPosition p;
    p.vp = vp;
    int32_t off = 0;
    for (int n = 0; n < unit && off < vp->para->length; ++n)
      off += static_cast<unsigned char>(vp->para->text[off]) == kTagByte ? html_item_len(vp->para->text + off) : 1;
    while (off < vp->para->length && static_cast<unsigned char>(vp->para->text[off]) == kTagByte)
      off += html_item_len(vp->para->text + off);
    p.offset = off;
    p.flags = kPosText;
    ViewCompletePosition(v, &p);
    return XvtPoint{static_cast<short>(p.y - v->scrollY + p.lineAscent), static_cast<short>(p.x - v->scrollX + 1)};
  }
  // A press, moves in steps and a release, as a hand drags.
  void Drag(XvtWindow pane, XvtPoint from, XvtPoint to, int mods = 0) {
    xvt_test_clock_advance(400);  // no double click with what went before
    xvt_test_mouse_down(pane, from, XVT_BUTTON_LEFT, mods);
    for (int i = 1; i <= 4; ++i)
      xvt_test_mouse_move(pane,
                          XvtPoint{static_cast<short>(from.v + (to.v - from.v) * i / 4),
                                   static_cast<short>(from.h + (to.h - from.h) * i / 4)},
                          mods);
    xvt_test_mouse_up(pane, to, XVT_BUTTON_LEFT, mods);
    Tick(2);
  }
  static std::string Tag(View* v) {
    const std::string w = PageHtml(v);
    const size_t a = w.find("<IMG"), b = w.find('>', a);
    return a == std::string::npos ? "" : w.substr(a, b - a + 1);
  }
  static std::string Body(View* v) {
    std::string w = PageHtml(v);
    size_t a = w.find("<BODY");
    a = w.find('>', a) + 1;
    std::string out;
    for (char c : w.substr(a, w.find("</BODY>") - a))
      if (c != '\n' && c != '\r') out += c;
    return out;
  }
};

TEST_F(PaneDrag, APicturesHandlesResizeItInOneUndoStep) {
  ASSERT_TRUE(WritePicture(userDir + "/pic.png", 20, 10, 0x00A000u));
  PageWindow* pw = Open("<P>ab <IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=10 HSPACE=2 VSPACE=2> cd</P>");
  View* v = pw->view;
  ASSERT_TRUE(TickUntil([&] {
    const InlineObject* o = Picture(v);
    return o && o->imageEntry && (o->imageEntry->flags & kEntryLoaded);
  }, 300));
  const std::string before = PageHtml(v);
  struct Case {
    const char* what;
    int handle;  // 2 bottom, 3 right, 4 corner
    int dx, dy;
    int mods;
    int pointer;  // the pointer kind over the handle
    const char* tag;
  };
  const Case cases[] = {
      {"bottom handle", 2, 7, 5, 0, 10, "<IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=15 HSPACE=2 VSPACE=2>"},
      {"right handle", 3, 7, 5, 0, 11, "<IMG SRC=\"pic.png\" WIDTH=27 HEIGHT=10 HSPACE=2 VSPACE=2>"},
      {"corner", 4, 7, 5, 0, 6, "<IMG SRC=\"pic.png\" WIDTH=27 HEIGHT=15 HSPACE=2 VSPACE=2>"},
      {"corner with Shift keeps the proportions", 4, 20, 30, XVT_TEST_SHIFT, 6,
       "<IMG SRC=\"pic.png\" WIDTH=40 HEIGHT=20 HSPACE=2 VSPACE=2>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InlineObject* o = Picture(v);
    ASSERT_NE(o, nullptr);
    // A double click on the picture selects it, with its frame and handles.
    xvt_test_clock_advance(400);
    const XvtPoint mid{static_cast<short>(o->y + o->height / 2 - v->scrollY),
                       static_cast<short>(o->x + o->width / 2 - v->scrollX)};
    xvt_test_double_click(pw->pane, mid);
    Tick(2);
    ASSERT_TRUE(v->selection.anchor.flags & kSelElement);
    const int l = o->x + o->width - o->hspace - v->scrollX, m = o->y + o->height - o->vspace - v->scrollY;
    const int cx = o->x + o->width / 2 - v->scrollX, cy = o->y + o->height / 2 - v->scrollY;
    const XvtPoint on = c.handle == 4   ? XvtPoint{static_cast<short>(m + 4), static_cast<short>(l + 4)}
                        : c.handle == 3 ? XvtPoint{static_cast<short>(cy), static_cast<short>(l + 4)}
                                        : XvtPoint{static_cast<short>(m + 4), static_cast<short>(cx)};
    ASSERT_EQ(ImageHandleAt(v, on.h, on.v), c.handle);
    xvt_test_mouse_move(pw->pane, on);
    EXPECT_EQ(xvt_test_cursor_of(pw->pane), CursorForKind(c.pointer));
    Drag(pw->pane, on, XvtPoint{static_cast<short>(on.v + c.dy), static_cast<short>(on.h + c.dx)}, c.mods);
    EXPECT_EQ(Tag(v), c.tag);
    EXPECT_TRUE(v->selection.anchor.flags & kSelElement) << "the picture stays selected";
    MenuCommand(pw, kCmdUndo);
    Tick(2);
    EXPECT_EQ(PageHtml(v), before);
  }
}

TEST_F(PaneDrag, ASelectedRangeDraggedElsewhereMovesOrIsCopied) {
  struct Case {
    const char* what;
    int toLeaf, toUnit;  // the drop: before this visible unit
    int mods;
    const char* body;
  };
  const Case cases[] = {
      {"to another paragraph", 1, 5, 0, "<P>one three<P>four two five"},
      {"further on in its paragraph", 0, 13, 0, "<P>one three two<P>four five"},
      {"with Control: a copy", 1, 5, XVT_TEST_CONTROL, "<P>one two three<P>four two five"},
      {"into itself: only the caret moves", 0, 6, 0, "<P>one two three<P>four five"},
  };
  PageWindow* pw = Open("<P>one two three</P><P>four five</P>");
  View* v = pw->view;
  const std::string before = PageHtml(v);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Double click on "two".
    xvt_test_clock_advance(400);
    xvt_test_double_click(pw->pane, UnitPoint(v, 0, 5));
    Tick(2);
    ASSERT_FALSE(SelectionIsCaret(v->selection));
    const XvtPoint from = UnitPoint(v, 0, 5);
    xvt_test_mouse_move(pw->pane, from);
    EXPECT_EQ(xvt_test_cursor_of(pw->pane), CursorForKind(22)) << "the pointer says it may be dragged";
    Drag(pw->pane, from, UnitPoint(v, c.toLeaf, c.toUnit), c.mods);
    EXPECT_EQ(Body(v), c.body);
    if (v->doc->undoList) {
      MenuCommand(pw, kCmdUndo);
      Tick(2);
    }
    EXPECT_EQ(PageHtml(v), before);
    EXPECT_EQ(v->doc->undoList, nullptr) << "one undo step";
  }
}

// Text dragged into another page leaves its own page and arrives with its
// links made right for the page it went to.
TEST_F(PaneDrag, TextDroppedInAnotherPageKeepsItsLinksRight) {
  std::system(("mkdir -p '" + userDir + "/sub'").c_str());
  const std::string a = userDir + "/sub/a.html", b = userDir + "/b.html";
  std::ofstream(userDir + "/Dunmarq.prf") << "Location: 0,0,300,360, 1024,768 1 0\r\n";
  std::ofstream(a) << "<HTML><HEAD><TITLE>Page A</TITLE></HEAD><BODY><P>see <A HREF=\"x.html\">there</A> "
                      "now</P></BODY></HTML>";
  std::ofstream(b) << "<HTML><HEAD><TITLE>Page B</TITLE></HEAD><BODY><P>Words here</P></BODY></HTML>";
  Start({a, b});
  ASSERT_TRUE(TickUntil([&] { return Shows("Page A", 0) && Shows("Page B", 1); }));
  PageWindow* pa = Window(0);
  PageWindow* pb = Window(1);
  XvtRect left{0, 0, 360, 300}, right{0, 320, 360, 620};
  xvt_vobj_move(pa->win, &left);
  xvt_vobj_move(pb->win, &right);
  xvt_test_step();
  PagePaneRefresh(pa);
  PagePaneRefresh(pb);
  View* va = pa->view;
  View* vb = pb->view;
  // "see there now": the link's word selected.
  vpara* vp = VparaFirstLeaf(va->vparaRoot);
  const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
  const int32_t from = static_cast<int32_t>(t.find("there")), to = from + 5;
  ViewSelectRange(va, vp->para->id, from, vp->para->id, to);
  ASSERT_FALSE(SelectionIsCaret(va->selection));
  const XvtPoint press = UnitPoint(va, 0, 6);
  // The drop: after "Words" in B, in A's pane coordinates.
  XvtPoint drop = UnitPoint(vb, 0, 5);
  xvt_vobj_translate_points(pb->pane, pa->pane, &drop, 1);
  // Into another folder the save options are asked: taken as offered.
  xvt_dlg_set_modal_script([](XvtWindow d) { xvt_test_ctl_click(xvt_win_get_ctl(d, 1)); });
  Drag(pa->pane, press, drop);
  xvt_dlg_set_modal_script(nullptr);
  EXPECT_EQ(Body(va), "<P>see now");
  EXPECT_EQ(Body(vb), "<P>Words <A HREF=\"sub/x.html\">there</A> here");
}

// A picture that shows is part of the page to select and drag, no link to
// its own file; a picture in a link is that link, inline or floating.
TEST_F(PaneDrag, APictureThatShowsIsNoLinkToItsFile) {
  ASSERT_TRUE(WritePicture(userDir + "/pic.png", 20, 10, 0x00A000u));
  PageWindow* pw = Open("<P>plain <IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=10> <A HREF=\"in.html\">in <IMG "
                        "SRC=\"pic.png\" WIDTH=20 HEIGHT=10></A></P><P><A HREF=\"float.html\"><IMG SRC=\"pic.png\" "
                        "WIDTH=20 HEIGHT=10 ALIGN=left></A>text beside</P>");
  View* v = pw->view;
  ASSERT_TRUE(TickUntil([&] {
    const InlineObject* o = Picture(v);
    return o && o->imageEntry && (o->imageEntry->flags & kEntryLoaded);
  }, 300));
  PagePaneRefresh(pw);
  std::vector<std::string> found;
  for (vpara* vp = v->vparaRoot; vp; vp = VparaNext(vp))
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].kind == kObjImage) {
        const InlineObject& o = vp->objects[i];
        const int at = ViewLinkAt(v, o.x + o.width / 2, o.y + o.height / 2);
        found.push_back(at < 0 ? "" : v->linkAreas[at].url);
      }
  EXPECT_EQ(found, (std::vector<std::string>{"", "in.html", "float.html"}));
}

// A selected picture dragged by its middle moves as a selected word does.
TEST_F(PaneDrag, ASelectedPictureDraggedMoves) {
  ASSERT_TRUE(WritePicture(userDir + "/pic.png", 20, 10, 0x00A000u));
  PageWindow* pw = Open("<P>ab <IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=10> cd</P><P>end here</P>");
  View* v = pw->view;
  ASSERT_TRUE(TickUntil([&] {
    const InlineObject* o = Picture(v);
    return o && o->imageEntry && (o->imageEntry->flags & kEntryLoaded);
  }, 300));
  const std::string before = PageHtml(v);
  const InlineObject* o = Picture(v);
  const XvtPoint mid{static_cast<short>(o->y + o->height / 2 - v->scrollY),
                     static_cast<short>(o->x + o->width / 2 - v->scrollX)};
  xvt_test_double_click(pw->pane, mid);
  Tick(2);
  ASSERT_TRUE(v->selection.anchor.flags & kSelElement);
  Drag(pw->pane, mid, UnitPoint(v, 1, 8));
  EXPECT_EQ(Body(v), "<P>ab cd<P>end here<IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=10>");
  MenuCommand(pw, kCmdUndo);
  Tick(2);
  EXPECT_EQ(PageHtml(v), before);
}

// Between the frames of a frameset: the drop goes to the frame's own page
// under the pointer, not to the frameset page around it.
TEST_F(PaneDrag, TextDraggedIntoAnotherFrameGoesToItsPage) {
  std::ofstream(userDir + "/index.html")
      << "<HTML><HEAD><TITLE>Frames</TITLE></HEAD><FRAMESET COLS=\"50%,*\"><FRAME SRC=\"a.html\" NAME=\"a\">"
         "<FRAME SRC=\"b.html\" NAME=\"b\"></FRAMESET></HTML>";
  std::ofstream(userDir + "/a.html") << "<HTML><HEAD><TITLE>A</TITLE></HEAD><BODY><P>one two three</P></BODY></HTML>";
  std::ofstream(userDir + "/b.html") << "<HTML><HEAD><TITLE>B</TITLE></HEAD><BODY><P>four five</P></BODY></HTML>";
  Start({userDir + "/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Frames"); }, 300));
  PageWindow* pw = Window();
  View* fa = nullptr;
  View* fb = nullptr;
  auto loaded = [](View* f, const char* t) {
    return f && f->doc && f->doc->title && std::string(f->doc->title) == t && !(f->doc->flags & kDocLoading) &&
           f->vparaRoot;
  };
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    FrameNode* set = pw->view->frameTree;
    if (!set || !set->firstChild || !set->firstChild->next) return false;
    fa = set->firstChild->view;
    fb = set->firstChild->next->view;
    return loaded(fa, "A") && loaded(fb, "B");
  }, 300));
  vpara* vp = VparaFirstLeaf(fa->vparaRoot);
  ViewSelectRange(fa, vp->para->id, 4, vp->para->id, 7);
  XvtPoint drop = UnitPoint(fb, 0, 9);
  xvt_vobj_translate_points(fb->win, fa->win, &drop, 1);
  Drag(fa->win, UnitPoint(fa, 0, 5), drop);
  EXPECT_EQ(Body(fa), "<P>one three");
  EXPECT_EQ(Body(fb), "<P>four five two");
}

// Under a resting pointer the keys take the selection away or make one:
// the pointer shape follows on the next idle pass.
TEST_F(PaneDrag, ThePointerFollowsASelectionTheKeysChange) {
  PageWindow* pw = Open("<P>one two three</P><P>four five</P>");
  View* v = pw->view;
  const XvtPoint on = UnitPoint(v, 0, 5);
  xvt_test_clock_advance(400);
  xvt_test_double_click(pw->pane, on);
  Tick(2);
  ASSERT_FALSE(SelectionIsCaret(v->selection));
  EXPECT_EQ(xvt_test_cursor_of(pw->pane), CursorForKind(22));
  xvt_test_key(pw->pane, XvtTestKey::Right);
  Tick(2);
  ASSERT_TRUE(SelectionIsCaret(v->selection));
  EXPECT_NE(xvt_test_cursor_of(pw->pane), CursorForKind(22)) << "no selection to drag under the pointer";
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, 4, vp->para->id, 7);
  Tick(2);
  EXPECT_EQ(xvt_test_cursor_of(pw->pane), CursorForKind(22)) << "a selection under the pointer again";
}

// A press on the selection whose release never came (a box took the
// pointer) leaves no drag behind: the next press and drag selects text.
TEST_F(PaneDrag, ADragCutShortLeavesNothingBehind) {
  PageWindow* pw = Open("<P>one two three</P><P>four five</P>");
  View* v = pw->view;
  xvt_test_clock_advance(400);
  xvt_test_double_click(pw->pane, UnitPoint(v, 0, 5));
  Tick(2);
  xvt_test_clock_advance(400);
  xvt_test_mouse_down(pw->pane, UnitPoint(v, 0, 5));
  WinEndPointerCapture();
  Tick(2);
  // A drag over "four".
  Drag(pw->pane, UnitPoint(v, 1, 0), UnitPoint(v, 1, 4));
  ASSERT_FALSE(SelectionIsCaret(v->selection));
  ViewPosition a, e;
  SelectionOrdered(v->selection, &a, &e);
  EXPECT_EQ(std::string(a.vp->para->text + a.offset, static_cast<size_t>(e.offset - a.offset)), "four");
  EXPECT_EQ(Body(v), "<P>one two three<P>four five");
}

// A picture of an image map resized: its size is written and the user is
// told that the map no longer fits it.
TEST_F(PaneDrag, ResizingAMapPictureSaysTheMapNoLongerFits) {
  ASSERT_TRUE(WritePicture(userDir + "/pic.png", 20, 10, 0x00A000u));
  PageWindow* pw = Open("<P><A HREF=\"map.cgi\"><IMG SRC=\"pic.png\" WIDTH=20 HEIGHT=10 ISMAP></A> text</P>");
  View* v = pw->view;
  ASSERT_TRUE(TickUntil([&] {
    const InlineObject* o = Picture(v);
    return o && o->imageEntry && (o->imageEntry->flags & kEntryLoaded);
  }, 300));
  const InlineObject* o = Picture(v);
  // The picture is a link: Control keeps the double click from following it.
  xvt_test_clock_advance(400);
  xvt_test_double_click(pw->pane,
                        XvtPoint{static_cast<short>(o->y + o->height / 2 - v->scrollY),
                                 static_cast<short>(o->x + o->width / 2 - v->scrollX)},
                        XVT_BUTTON_LEFT, XVT_TEST_CONTROL);
  Tick(2);
  ASSERT_TRUE(v->selection.anchor.flags & kSelElement);
  const int l = o->x + o->width - o->hspace - v->scrollX, m = o->y + o->height - o->vspace - v->scrollY;
  const XvtPoint corner{static_cast<short>(m + 4), static_cast<short>(l + 4)};
  ASSERT_EQ(ImageHandleAt(v, corner.h, corner.v), 4);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  Drag(pw->pane, corner, XvtPoint{static_cast<short>(corner.v + 5), static_cast<short>(corner.h + 10)});
  EXPECT_EQ(Tag(v), "<IMG SRC=\"pic.png\" WIDTH=30 HEIGHT=15 ISMAP>");
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("The image you just resized is in an image map.\nThe image map was not "
                                          "resized and is no longer appropriate.\nYou should regenerate it."),
            std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(pw->view, v) << "no link was followed";
}

}  // namespace
