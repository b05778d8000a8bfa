// The image renames a Save As left on a page: the cache entry and every
// object of every view follow, names that did not change stay, and the
// views are laid out again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "base/namevalue.h"
#include "document/page.h"
#include "images/cache.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/image_renames.h"
#include "images/view_hooks.h"
#include "base/mem.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_win.h"
#include "view/inline_object.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Builds a page from HTML and lays it out in an off-screen 300 x 200 pane, so a test can reach the
// document, its view and the inline objects; the destructor frees the view and then the pane.
struct Shown {
  DocInfo* doc = nullptr;
  View* view = nullptr;
  XvtWindow pane = NULL_WIN;
  explicit Shown(const std::string& html) {
    doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    myfree(doc->url);
    doc->url = mystrdup("http://h/dir/page.html");
    view = ViewNew(doc);
    view->topState = new TopWindowState();
    pane = xvtk_pmap_create(NULL_WIN, 1, 300, 200, 0);
    page_render::UsePane(view, pane, 300, 200);
    ViewRelayout(view);
  }
  ~Shown() {
    page_render::FreeView(view, view->topState);
    xvt_vobj_destroy(pane);
  }
  // Walks the paragraphs in order, so indexes follow the IMG order in the HTML. The pointers lead
  // into each paragraph's own object array; collect them again after anything that may rebuild the
  // layout.
  std::vector<InlineObject*> Objects() const {
    std::vector<InlineObject*> out;
    for (vpara* vp = view->vparaRoot; vp; vp = VparaNext(vp))
      for (int i = 0; i < vp->objectCount; i++) out.push_back(&vp->objects[i]);
    return out;
  }
};

TEST(ImageRenames, ObjectsFollowTheMovedImage) {
  xvt_test_app();
  StyleInit(nullptr);
  xvtk_font_set_test_override(true);
  ImagesInstallHooks();
  ImageCacheHooks hooks;
  // This fetch does nothing and returns 0, so the entries get their pictures only from the
  // ImageEntrySetImage calls below. It goes in before the page is built, as laying it out can ask
  // for images.
  hooks.fetch = [](ImageEntry*, void*, int) { return 0; };
  ImageCacheHooksInstall(hooks);
  {
    Shown page("<P><IMG SRC=\"a.gif\"> and <IMG SRC=\"b.gif\"> and <IMG SRC=\"a.gif\"></P>");
    ImageEntry* a = ImageCacheLookup(nullptr, "http://h/dir/a.gif", nullptr);
    ImageEntry* b = ImageCacheLookup(nullptr, "http://h/dir/b.gif", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ImageEntrySetImage(a, ImageFromXvt(ImageCreate(32, 20, 10, false, 0, nullptr)), false);
    ImageEntrySetImage(b, ImageFromXvt(ImageCreate(32, 20, 10, false, 0, nullptr)), false);
    // Kept to check by pointer that the renamed entry carries this same picture, not a new one.
    ImageObject* picture = a->image;
    // Three objects but two URLs: objects 0 and 2 share entry a, and object 1 has b.
    ASSERT_EQ(page.Objects().size(), 3u);
    page.doc->imageRenames = nvlist_new(nullptr, nullptr, 8);
    // Each pair holds the old URL as its name and the new one as its value.
    nvlist_add(page.doc->imageRenames, "http://h/dir/a.gif", "http://h/img/a.gif", 0, 0);
    nvlist_add(page.doc->imageRenames, "http://h/dir/b.gif", "http://h/dir/b.gif", 0, 0);
    page.doc->flags2 |= kDoc2ImageRenamesPending;
    // Cleared so that finding it set afterwards can only be the work of the call below.
    page.view->needsFormat = false;

    DocApplyImageRenames(page.doc);

    EXPECT_EQ(page.doc->flags2 & kDoc2ImageRenamesPending, 0u);
    EXPECT_EQ(page.doc->imageRenames, nullptr);
    EXPECT_TRUE(page.view->needsFormat);
    ImageEntry* moved = ImageCacheLookup(nullptr, "http://h/img/a.gif", nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->image, picture);
    const std::vector<InlineObject*> objs = page.Objects();
    for (size_t i : {size_t(0), size_t(2)}) {
      EXPECT_EQ(objs[i]->imageEntry, moved) << i;
      ASSERT_NE(objs[i]->name, nullptr);
      EXPECT_STREQ(objs[i]->name, "http://h/img/a.gif");
    }
    // A pair naming the same URL twice leaves its image alone.
    EXPECT_EQ(objs[1]->imageEntry, b);
    EXPECT_STREQ(objs[1]->name, "http://h/dir/b.gif");
  }
  // The page went at the end of the block above, so its view is gone before the cache is emptied.
  ImageCacheTestReset();
  // Hooks are shared by the whole process; default ones replace the stub for later tests.
  ImageCacheHooksInstall(ImageCacheHooks{});
  xvtk_font_set_test_override(false);
  while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
}

}  // namespace
