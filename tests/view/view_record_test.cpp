// The view record: creation defaults, the document's list of views, the
// style sheet taken, show-frames, owned tables and recognising views.
#include <cstring>

#include "base/mem.h"
#include "document/page.h"
#include "view/inline_object.h"
#include "view/style.h"
#include "view/view.h"
#include "view_test_util.h"

namespace {

// Checks how view records are made, linked to a document and freed. ViewNew puts a view at the
// head of its document's `views` list and picks its style sheet and frame flags from that
// document, and ViewFree unlinks it and releases what it owns. The documents are plain zeroed
// structs, so a test sets just the fields that steer the choice it checks. Tests free their views
// before the document goes out of scope, since views and document point at each other.
class ViewRecordTest : public ViewTest {
 protected:
  void TearDown() override {
    // The preference is a global: an ASSERT that leaves the show-frames loop early would otherwise
    // leave it on for later tests.
    ViewShowFramesPref = false;
    ViewTest::TearDown();
  }
  DocInfo doc{};
};

TEST_F(ViewRecordTest, NewViewHasCreationDefaults) {
  View* v = ViewNew(&doc);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, 6657);
  EXPECT_EQ(v->doc, &doc);
  EXPECT_TRUE(v->selection.anchor.flags & kSelCaret);
  EXPECT_EQ(v->printScaleX, 1);
  EXPECT_EQ(v->printScaleY, 1);
  EXPECT_EQ(v->dpiX, 96);
  EXPECT_EQ(v->dpiY, 96);
  EXPECT_EQ(v->hoveredFrameBorder, -1);
  EXPECT_EQ(v->hoveredBorder, -1);
  EXPECT_EQ(v->pointerKind, -1);
  EXPECT_EQ(v->savedSel.paraId, -2);
  EXPECT_EQ(v->marginWidth, 18);
  EXPECT_EQ(v->marginHeight, 15);
  // Exact equality holds because the preference is off and the zeroed document has no frameset
  // text; otherwise kViewShowFrames would be set too.
  EXPECT_EQ(v->frameFlags, kViewFrameInit);
  EXPECT_EQ(v->vparaRoot, nullptr);
  EXPECT_EQ(v->fontDepth, 0);
  EXPECT_EQ(v->styleDepth, 0);
  ViewFree(v);
  EXPECT_EQ(doc.views, nullptr);
}

TEST_F(ViewRecordTest, ViewsLinkFirstAndUnlinkFromAnyPlace) {
  View* a = ViewNew(&doc);
  View* b = ViewNew(&doc);
  View* c = ViewNew(&doc);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(doc.views, c);
  EXPECT_EQ(c->nextView, b);
  EXPECT_EQ(b->nextView, a);
  // The list is c, b, a here, so c's link must skip to a; freeing the head next has to move
  // `doc.views` itself.
  ViewFree(b);  // middle
  EXPECT_EQ(doc.views, c);
  EXPECT_EQ(c->nextView, a);
  ViewFree(c);  // head
  EXPECT_EQ(doc.views, a);
  ViewFree(a);
  EXPECT_EQ(doc.views, nullptr);
  ViewFree(nullptr);
}

TEST_F(ViewRecordTest, TakesTheDocumentsSheetElseTheDefault) {
  View* plain = ViewNew(&doc);
  ASSERT_NE(plain, nullptr);
  // `doc` has no sheet of its own, so the loaded default applies, or the built-in one when none is
  // loaded.
  EXPECT_EQ(plain->styleSheet, DefaultStyleSheet ? DefaultStyleSheet : BuiltinStyleSheet());
  EXPECT_NE(plain->styleSheet, nullptr);
  StyleSheet own{};
  DocInfo styled{};
  styled.styleSheet = &own;
  View* v = ViewNew(&styled);
  ASSERT_NE(v, nullptr);
  // `own` lives on the stack: the view borrows the sheet and must not free it.
  EXPECT_EQ(v->styleSheet, &own);
  ViewFree(v);
  ViewFree(plain);
  // Without a document there is no list to join, yet a sheet must still be found.
  View* none = ViewNew(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_NE(none->styleSheet, nullptr);
  ViewFree(none);
}

TEST_F(ViewRecordTest, ShowFramesFromPreferenceOrFramesetText) {
  char text[] = "x";
  struct Case {
    bool pref;
    bool framesetFlag;
    bool hasText;
    bool shows;
  } cases[] = {
      {false, false, false, false},
      {true, false, false, true},
      {false, true, true, true},   // a frameset page shows frames whatever the preference
      {false, true, false, false}, // no raw frameset text
      {false, false, true, false},
  };
  // The table amounts to pref || (flag && text): flag set without text gives false || (true &&
  // false), so no frames.
  for (const Case& c : cases) {
    DocInfo d{};
    if (c.framesetFlag) d.flags2 |= kDoc2Frameset;
    if (c.hasText) d.framesetText = text;
    ViewShowFramesPref = c.pref;
    View* v = ViewNew(&d);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ((v->frameFlags & kViewShowFrames) != 0, c.shows)
        << c.pref << c.framesetFlag << c.hasText;
    EXPECT_TRUE(v->frameFlags & kViewFrameInit);
    ViewFree(v);
  }
}

TEST_F(ViewRecordTest, FreeingReleasesOwnedTables) {
  View* v = ViewNew(&doc);
  ASSERT_NE(v, nullptr);
  // Arrays and strings come from myalloc and mystrdup because the view takes them over and frees
  // them.
  v->anchors = static_cast<AnchorEntry*>(myalloc(2 * sizeof(AnchorEntry)));
  ASSERT_NE(v->anchors, nullptr);
  v->anchors[0] = {mystrdup("top"), 0};
  v->anchors[1] = {mystrdup("end"), 40};
  v->anchorCount = v->anchorCapacity = 2;
  v->linkAreas = static_cast<LinkArea*>(myalloc(sizeof(LinkArea)));
  v->linkAreas[0].url = mystrdup("http://h/b.html");
  v->linkCount = v->linkCapacity = 1;
  v->openLinkUrl = mystrdup("http://h/c.html");
  v->clickedUrl = mystrdup("http://h/a.html");
  v->pendingFragment = mystrdup("end");
  v->savedLineStarts = static_cast<int32_t*>(myalloc(4 * sizeof(int32_t)));
  v->savedLineStartCount = 4;
  // The pointers must be nulled as well as freed, or the later ViewFree would release them twice.
  ViewFreeTables(v);  // the record stays usable
  EXPECT_EQ(v->anchors, nullptr);
  EXPECT_EQ(v->anchorCount, 0);
  EXPECT_EQ(v->linkAreas, nullptr);
  EXPECT_EQ(v->linkCount, 0);
  EXPECT_EQ(v->openLinkUrl, nullptr);
  EXPECT_EQ(v->clickedUrl, nullptr);
  EXPECT_EQ(v->pendingFragment, nullptr);
  EXPECT_EQ(v->savedLineStarts, nullptr);
  // Filled again so that ViewFree has a string of its own to release.
  v->clickedUrl = mystrdup("again");
  ViewFree(v);  // leak checking catches anything left
}

TEST_F(ViewRecordTest, OnlyRecordsOfTheViewKindAreViews) {
  View* v = ViewNew(&doc);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ViewFromData(v), v);
  int32_t notView[4] = {6659, 0, 0, 0};  // a document record's kind
  EXPECT_EQ(ViewFromData(notView), nullptr);
  EXPECT_EQ(ViewFromData(nullptr), nullptr);
  ViewFree(v);
}

}  // namespace
