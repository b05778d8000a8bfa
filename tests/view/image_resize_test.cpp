// Drag-resizing a selected image by its handles: the size follows the
// handle held, stops at an inner box of 1 by 1, is written into the tag as
// WIDTH and HEIGHT in one undo step, and a page that may not be edited
// keeps its size.
#include <gtest/gtest.h>

#include <string>

#include "edit_test_util.h"
#include "layout_test_util.h"
#include "view/caret.h"
#include "view/selection_view.h"

namespace {

class ImageResizeTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  // A page with one image, selected as an element.
  View* Page(const std::string& img) {
    View* v = Layout("<P>ab " + img + " cd</P>", 400, 300);
    ViewSetFocus(v);
    vpara* vp = Leaves(v)[0];
    const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
    const size_t at = t.find('\x7f');
    const int32_t len = html_item_len(vp->para->text + at);
    ViewSelectRange(v, vp->para->id, static_cast<int32_t>(at), vp->para->id, static_cast<int32_t>(at) + len);
    ViewSelectImage(v, &v->selection);
    return v;
  }
  static InlineObject* Image(View* v) { return &Leaves(v)[0]->objects[0]; }
  static std::string Tag(View* v) {
    const std::string w = edit_check::Written(v->doc);
    const size_t a = w.find("<IMG"), b = w.find('>', a);
    return w.substr(a, b - a + 1);
  }
};

TEST_F(ImageResizeTest, HandlesSetTheSizeWrittenIntoTheTag) {
  struct Case {
    const char* what;
    int handle;
    bool proportional;
    int dx, dy;
    const char* tag;
  };
  // The image's inner box is 20 x 10.
  const Case cases[] = {
      {"bottom handle", 1, false, 7, 5, "<IMG SRC=\"p.gif\" WIDTH=20 HEIGHT=15 HSPACE=2 VSPACE=2>"},
      {"right handle", 2, false, 7, 5, "<IMG SRC=\"p.gif\" WIDTH=27 HEIGHT=10 HSPACE=2 VSPACE=2>"},
      {"corner", 3, false, 7, 5, "<IMG SRC=\"p.gif\" WIDTH=27 HEIGHT=15 HSPACE=2 VSPACE=2>"},
      {"corner, proportional", 3, true, 20, 30, "<IMG SRC=\"p.gif\" WIDTH=40 HEIGHT=20 HSPACE=2 VSPACE=2>"},
      {"far to the upper left", 3, true, -500, -500, "<IMG SRC=\"p.gif\" WIDTH=1 HEIGHT=1 HSPACE=2 VSPACE=2>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View* v = Page("<IMG SRC=\"p.gif\" WIDTH=20 HEIGHT=10 HSPACE=2 VSPACE=2>");
    const std::string before = edit_check::Written(v->doc);
    InlineObject* o = Image(v);
    // The box holds the spaces (and the border) twice.
    ASSERT_EQ(o->width - 2 * o->hspace, 20);
    ASSERT_EQ(o->height - 2 * o->vspace, 10);
    // The drag starts on the corner handle's place, in document terms.
    v->pointerX = o->x + o->width;
    v->pointerY = o->y + o->height;
    v->resizeHandle = static_cast<int16_t>(c.handle);
    ImageResizeBegin(v);
    EXPECT_TRUE(v->resizing);
    const int x = v->pointerX - v->scrollX + c.dx, y = v->pointerY - v->scrollY + c.dy;
    ImageResizeTrack(v, x - 1, y - 1, c.proportional);
    ViewImageResizeDrag(v, x, y, c.proportional);
    EXPECT_FALSE(v->resizing);
    EXPECT_EQ(Tag(v), c.tag);
    EXPECT_EQ(UndoCount(v->doc->undoList), 1);
    EXPECT_TRUE(v->selection.anchor.flags & kSelElement);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
    EXPECT_EQ(edit_check::Written(v->doc), before);
  }
}

TEST_F(ImageResizeTest, APageThatMayNotBeEditedKeepsItsSize) {
  View* v = Page("<IMG SRC=\"p.gif\" WIDTH=20 HEIGHT=10>");
  const std::string before = edit_check::Written(v->doc);
  ViewSetEditRefusedHook([](View*) { return true; });
  InlineObject* o = Image(v);
  v->pointerX = o->x + o->width;
  v->pointerY = o->y + o->height;
  v->resizeHandle = 3;
  ImageResizeBegin(v);
  ViewImageResizeDrag(v, v->pointerX - v->scrollX + 9, v->pointerY - v->scrollY + 9, false);
  ViewSetEditRefusedHook(nullptr);
  EXPECT_FALSE(v->resizing);
  EXPECT_EQ(v->resizeHandle, 0);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(v->doc->undoList, nullptr);
}

}  // namespace
