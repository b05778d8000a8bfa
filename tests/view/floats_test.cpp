// Floats and cell margins, on hand-made vparas and objects: no layout runs.
// The page is 600 px wide with the default margin 18, so the page band is
// [18, 581].
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "layout_test_util.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/floats.h"
#include "view/inline_object.h"

namespace {

// Checks how floats are stacked, kept in anchor order, moved, removed and drawn, and what margins
// they and table cells leave for text. The fixture owns the paragraphs, vparas and objects, and
// the view's float lists are plain links through those objects. A test therefore creates a float,
// places it through the view, then reads the list heads and coordinates back. Links into fixture
// or test storage have to be cut before that storage goes. The table fixture adds a hand-set
// column grid, while the layout fixture near the end runs a real layout and compares its line
// bands with the floats it placed.
class FloatsTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    view = MakePage("<p>x</p>", 600, 400);
    xvt_dwin_set_font_size(view->drawWindow, 12);
    objects.reserve(64);  // entries never move unless a test moves them
    body = NewVpara(NewPara(1, TAG_P));
  }
  // The list heads point at entries of the fixture's own vector, so they are cleared before the
  // base class takes the page down; otherwise the view would still link to objects it does not
  // own.
  void TearDown() override {
    view->leftFloats = view->rightFloats = nullptr;
    view->marquees = view->animatedImages = view->liveObjects = nullptr;
    LayoutTest::TearDown();
  }

  // Text and length stay unset, so a test that needs text positions must supply them itself. The
  // attribute pointer stays good because a deque does not move its elements when it grows at the
  // end, and even a short string's characters stay where they are.
  Para* NewPara(int32_t id, int code, const char* attrs = nullptr) {
    paras.emplace_back();
    Para* p = &paras.back();
    p->id = id;
    p->code = static_cast<uint8_t>(code);
    if (attrs) {
      attrTexts.emplace_back(attrs);
      extras.push_back({attrTexts.back().data(), nullptr, nullptr});
      p->extra = &extras.back();
    }
    return p;
  }
  // Sets the upward link but does not add the vpara to its parent's child list. Code under test
  // can climb from a cell to its table here, but cannot walk down from the table.
  vpara* NewVpara(Para* p, vpara* parent = nullptr) {
    vps.emplace_back();
    vpara* vp = &vps.back();
    vp->para = p;
    vp->parent = parent;
    return vp;
  }
  // Makes an object that is in no list yet; placing it is what links it. The object is not entered
  // in the vpara's own object array either, which is why the tests of moved arrays build their
  // blocks by hand.
  InlineObject* Float(Para* p, int32_t offset, int w, int h, bool left) {
    objects.emplace_back();
    InlineObject* f = &objects.back();
    f->kind = kObjImage;
    f->para = p;
    f->offset = offset;
    f->width = static_cast<int16_t>(w);
    f->height = static_cast<int16_t>(h);
    f->flags = left ? kObjLeftFloat : kObjRightFloat;
    return f;
  }
  // The cap of 100 turns a chain that loops back on itself into a failed comparison instead of a
  // test that never ends.
  static std::vector<InlineObject*> List(InlineObject* head) {
    std::vector<InlineObject*> out;
    for (; head && out.size() < 100; head = head->nextFloat) out.push_back(head);
    return out;
  }

  View* view = nullptr;
  vpara* body = nullptr;
  std::deque<Para> paras;
  std::deque<std::string> attrTexts;
  std::deque<ParaExtra> extras;  // the nodes' attribute texts, borrowed from attrTexts
  std::deque<vpara> vps;
  // Lists and tests hold raw pointers into this vector, so one test may create at most the 64
  // floats reserved in SetUp; one more would reallocate and leave those pointers dangling.
  std::vector<InlineObject> objects;
};

// The right edge is the last pixel inside the margin, width - 1 - margin: for 40 that is 600 - 1 -
// 40 = 559. A value of -1 gives the default 18, other negatives count as 0, and large values are
// cut at 10000, which puts the right edge at 599 - 10000 = -9401, left of the left one.
TEST_F(FloatsTest, PageMarginsComeFromLeftMarginOrTheViewDefault) {
  struct Case {
    int32_t leftMargin;
    int left, right;
  } cases[] = {{-1, 18, 581}, {40, 40, 559}, {0, 0, 599}, {-7, 0, 599}, {999999, 10000, -9401}};
  for (const Case& c : cases) {
    view->doc->leftMargin = c.leftMargin;
    int right = 0;
    EXPECT_EQ(ViewCellMargins(view, body, &right), c.left) << c.leftMargin;
    EXPECT_EQ(right, c.right) << c.leftMargin;
  }
}

// Both floats ask for y 100. The first takes 100 to 140, so the second goes to 140 and ends at 140
// + 30 = 170, the new float bottom. The y asked for is kept apart from the y given, and repeating
// the same request must not raise the moved flag.
TEST_F(FloatsTest, TwoLeftFloatsOfOneParagraphStack) {
  InlineObject* a = Float(body->para, 5, 50, 40, true);
  InlineObject* b = Float(body->para, 10, 60, 30, true);
  ViewPlaceLeftFloat(view, body, a, 100);
  ViewPlaceLeftFloat(view, body, b, 100);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{a, b}));
  EXPECT_EQ(a->x, 18);
  EXPECT_EQ(a->y, 100);
  EXPECT_EQ(b->x, 18);
  EXPECT_EQ(b->y, 140);
  EXPECT_EQ(b->requestedY, 100);
  EXPECT_TRUE(view->layoutFlags & kLayoutFloatsMoved);
  EXPECT_EQ(view->floatBottom, 170);
  EXPECT_EQ(view->floatBottomIsLeft, 1);

  // Placing them again where they are moves nothing.
  view->layoutFlags = 0;
  ViewPlaceLeftFloat(view, body, a, 100);
  ViewPlaceLeftFloat(view, body, b, 100);
  EXPECT_FALSE(view->layoutFlags & kLayoutFloatsMoved);
  EXPECT_EQ(List(view->leftFloats).size(), 2u);
}

TEST_F(FloatsTest, InsertionKeepsAnchorOrderByParagraphThenOffset) {
  Para* later = NewPara(7, TAG_P);
  // The ids 0, 1 and 7 give the paragraph order. This float's offset 90 is larger than the 30 of
  // the one in paragraph 1, yet it comes first, so the offset decides only within one paragraph.
  Para* earlier = NewPara(0, TAG_P);
  InlineObject* c = Float(later, 0, 10, 10, false);
  InlineObject* b = Float(body->para, 30, 10, 10, false);
  InlineObject* a = Float(earlier, 90, 10, 10, false);
  // Placed from last anchor to first, so that each new float has to go in at the head of the list.
  // None finds a float ahead of it, and all three stay at y 0.
  ViewPlaceRightFloat(view, body, c, 0);
  ViewPlaceRightFloat(view, body, b, 0);
  ViewPlaceRightFloat(view, body, a, 0);
  EXPECT_EQ(List(view->rightFloats), (std::vector<InlineObject*>{a, b, c}));
  EXPECT_EQ(a->x, 571);
  // Each float was placed below the ones already before it.
  EXPECT_EQ(c->y, 0);
  EXPECT_EQ(b->y, 0);
  EXPECT_EQ(a->y, 0);
}

TEST_F(FloatsTest, AFloatWhoseAnchorMovedIsRelinkedNotDoubled) {
  InlineObject* a = Float(body->para, 5, 50, 40, true);
  InlineObject* b = Float(body->para, 10, 50, 20, true);
  ViewPlaceLeftFloat(view, body, a, 0);
  ViewPlaceLeftFloat(view, body, b, 0);
  a->offset = 20;  // an edit moved a's tag behind b's
  // Placed again in the new anchor order. The float at offset 10 no longer has the other ahead of
  // it and keeps y 0; the one now at offset 20 follows and starts at its bottom, 20.
  ViewPlaceLeftFloat(view, body, b, 0);
  ViewPlaceLeftFloat(view, body, a, 0);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{b, a}));
  EXPECT_EQ(b->y, 0);
  EXPECT_EQ(a->y, 20);

  // ALIGN changed from LEFT to RIGHT: the float changes lists.
  a->flags = kObjRightFloat;
  // Placing on the right must also take the float out of the left list. Both lists use the same
  // link field, so an object left in both would join the two chains.
  ViewPlaceRightFloat(view, body, a, 0);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{b}));
  EXPECT_EQ(List(view->rightFloats), (std::vector<InlineObject*>{a}));
}

// Aligned right, the wide float would start at 581 - 700 = -119, so it is held at the left margin
// 18 instead. The narrow one fits at 581 - 100 = 481 and goes below it, at y 10.
TEST_F(FloatsTest, RightFloatWiderThanItsContainerSitsAtTheLeftMargin) {
  InlineObject* wide = Float(body->para, 1, 700, 10, false);
  ViewPlaceRightFloat(view, body, wide, 0);
  EXPECT_EQ(wide->x, 18);
  InlineObject* narrow = Float(body->para, 2, 100, 10, false);
  ViewPlaceRightFloat(view, body, narrow, 0);
  EXPECT_EQ(narrow->x, 481);
  EXPECT_EQ(narrow->y, 10);
}

TEST_F(FloatsTest, WhileTablesAreMeasuredEveryMarginIsZeroTo32000) {
  InlineObject* l = Float(body->para, 1, 100, 50, true);
  InlineObject* r = Float(body->para, 2, 100, 50, false);
  ViewPlaceLeftFloat(view, body, l, 0);
  ViewPlaceRightFloat(view, body, r, 0);
  // With this flag set, the page margins and the two floats already beside the band 0 to 20 are
  // left out of account. A new right float is then set against 32000, giving x 32000 - 100 =
  // 31900.
  view->layoutFlags |= kLayoutMeasuringTables;
  int right = 0;
  EXPECT_EQ(ViewCellMargins(view, body, &right), 0);
  EXPECT_EQ(right, 32000);
  EXPECT_EQ(ViewMarginsAt(view, body, 0, 20, nullptr, &right), 0);
  EXPECT_EQ(right, 32000);
  InlineObject* m = Float(body->para, 3, 100, 50, false);
  ViewPlaceRightFloat(view, body, m, 0);
  EXPECT_EQ(m->x, 31900);
}

TEST_F(FloatsTest, MarginsAtABand) {
  // Text "0123456789..." of the paragraph; floats anchored at offsets 4 and 8.
  char text[] = "0123456789abcdef";
  // The position passed to the margin query is a pointer into this text, and its distance from the
  // start is what gets compared with the anchors' offsets. The paragraph must therefore point at
  // the same array.
  body->para->text = text;
  body->para->length = static_cast<uint16_t>(std::strlen(text));
  InlineObject* l = Float(body->para, 4, 50, 40, true);   // [18, 68) x [100, 140)
  InlineObject* r = Float(body->para, 8, 100, 60, false);  // [481, 581) x [100, 160)
  ViewPlaceLeftFloat(view, body, l, 100);
  ViewPlaceRightFloat(view, body, r, 100);
  // A float counts from its top, touched by the band's bottom edge, up to but not including its
  // bottom: 0 to 100 is narrowed by floats at 100, while a band from 140 is free of the one ending
  // there. With a position given, a float counts if its anchor is at or before it, so position 4
  // sees the float at 4 but not the one at 8.
  struct Case {
    int32_t top, bottom;
    int pos;  // offset of the text position, -1 none
    int left, right;
  } cases[] = {
      {0, 20, -1, 18, 581},     // above both
      {0, 100, -1, 68, 481},    // the band's bottom touches their tops
      {90, 110, -1, 68, 481},   // beside both
      {140, 150, -1, 18, 481},  // the left one ended at 140
      {160, 170, -1, 18, 581},  // below both
      {90, 110, 3, 18, 581},    // both anchored after the position
      {90, 110, 4, 68, 581},    // the left one anchored at it
      {90, 110, 8, 68, 481},
  };
  for (const Case& c : cases) {
    int right = 0;
    const char* pos = c.pos < 0 ? nullptr : text + c.pos;
    EXPECT_EQ(ViewMarginsAt(view, body, c.top, c.bottom, pos, &right), c.left)
        << c.top << ".." << c.bottom << " at " << c.pos;
    EXPECT_EQ(right, c.right) << c.top << ".." << c.bottom << " at " << c.pos;
  }
  // The array is local to this test and the paragraph outlives it, so the pointer is taken back.
  body->para->text = nullptr;
}

TEST_F(FloatsTest, AFloatOfALaterParagraphDoesNotNarrowTheCurrentLine) {
  char text[] = "words";
  body->para->text = text;
  body->para->length = 5;
  Para* next = NewPara(2, TAG_P);
  InlineObject* f = Float(next, 0, 80, 40, true);
  ViewPlaceLeftFloat(view, body, f, 0);
  int right = 0;
  // The position is the very end of the text, past every offset in this paragraph, and the float
  // of paragraph 2 still does not count. Without a position it does, moving the left edge to 18 +
  // 80 = 98.
  EXPECT_EQ(ViewMarginsAt(view, body, 0, 20, text + 5, &right), 18);
  EXPECT_EQ(ViewMarginsAt(view, body, 0, 20, nullptr, &right), 98);
  body->para->text = nullptr;
}

// The float covers its first row and not the row after its last: 100 and 139 hit, 99 and 140 miss.
TEST_F(FloatsTest, FloatAtAY) {
  InlineObject* l = Float(body->para, 1, 50, 40, true);
  ViewPlaceLeftFloat(view, body, l, 100);
  struct Case {
    int32_t y;
    int at;
  } cases[] = {{99, 0}, {100, 1}, {139, 1}, {140, 0}};
  for (const Case& c : cases) EXPECT_EQ(ViewFloatAt(view, body, c.y), c.at) << c.y;
}

TEST_F(FloatsTest, ClearByNameAndByWidth) {
  // Widths given in en are multiplied by the width of an n, so the numbers below hold only while
  // that is 8 px: 20en is 160 and fits beside the right float, 21en is 168 and does not.
  ASSERT_EQ(xvt_dwin_get_text_width(view->drawWindow, "n", 1), 8);
  // Left [18, 168) x [100, 140); right [181, 581) x [100, 160).
  InlineObject* l = Float(body->para, 1, 150, 40, true);
  InlineObject* r = Float(body->para, 2, 400, 60, false);
  ViewPlaceLeftFloat(view, body, l, 100);
  ViewPlaceRightFloat(view, body, r, 100);
  ASSERT_EQ(r->x, 181);
  // The result is the distance to move down from y. For the width 20, the 13 px between the floats
  // are too few, but at 140 the left one ends and 181 - 18 = 163 px are free, so the answer is 40.
  // From 164 on the right float has to end too, giving 60. An indent of 10 leaves 153, which 20en
  // no longer fits. A number too large to hold waits for both floats as well.
  struct Case {
    const char* value;
    int32_t y;
    int16_t leftIndent;
    int32_t height;
  } cases[] = {
      {nullptr, 100, 0, 0}, {"", 100, 0, 0},
      {"left", 100, 0, 40}, {"LEFT", 100, 0, 40}, {"right", 100, 0, 60}, {"all", 100, 0, 60},
      {"both", 90, 0, 0},  {"left", 150, 0, 0},  {"right", 150, 0, 10}, {"all", 160, 0, 0},
      // 13 px between the floats, then 163 px beside the right one.
      {"10", 100, 0, 0},    {"20", 100, 0, 40},   {"163", 100, 0, 40},  {"164", 100, 0, 60},
      {"20en", 100, 0, 40}, {"20 EN", 100, 0, 40}, {"21en", 100, 0, 60},
      // The paragraph's indent narrows the room beside the right float.
      {"20", 100, 10, 40},  {"20en", 100, 10, 60},
      {"99999999999999999999", 100, 0, 60},
  };
  for (const Case& c : cases) {
    body->leftIndent = c.leftIndent;
    // The clear stands at offset 50, behind both anchors, so neither float is skipped for coming
    // later.
    EXPECT_EQ(ViewClearHeight(view, body, 50, c.y, c.value), c.height)
        << (c.value ? c.value : "(none)") << " from " << c.y;
  }
}

// An anchor at the very offset of the clear still counts: offset 10 gives the float's full 40,
// offset 9 gives 0.
TEST_F(FloatsTest, ClearIgnoresFloatsAnchoredAfterIt) {
  InlineObject* l = Float(body->para, 10, 150, 40, true);
  ViewPlaceLeftFloat(view, body, l, 100);
  EXPECT_EQ(ViewClearHeight(view, body, 9, 100, "all"), 0);
  EXPECT_EQ(ViewClearHeight(view, body, 10, 100, "all"), 40);
}

TEST_F(FloatsTest, RemovingAFloatTwiceOnlyReportsTheSecondTime) {
  InlineObject* a = Float(body->para, 1, 50, 40, true);
  InlineObject* b = Float(body->para, 2, 50, 40, true);
  ViewPlaceLeftFloat(view, body, a, 0);
  ViewPlaceLeftFloat(view, body, b, 0);
  view->layoutFlags = 0;
  // Reset so that the value checked after the removal must come from the removal itself. The
  // floats lie at 0 to 40 and 40 to 80, and the reported bottom is that of the follower, not of
  // the float taken out.
  view->floatBottom = 0;
  ViewRemoveFloat(view, body, a);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{b}));
  EXPECT_TRUE(view->layoutFlags & kLayoutFloatsMoved);
  EXPECT_EQ(view->floatBottom, 80);  // the last of the run a led
  EXPECT_EQ(a->nextFloat, nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());

  // The second removal brings up an error box, and its answer has to be queued before the call.
  xvt_test_push_answer(1);
  ViewRemoveFloat(view, body, a);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Can't remove image, already gone");
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{b}));
  // Once per page load: a third attempt is only logged.
  ViewRemoveFloat(view, body, a);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);

  // A float whose ALIGN no longer says LEFT still leaves the left list.
  b->flags = 0;
  // With no side left in its flags, the float can be found only by looking through the lists. No
  // new box appears, because it was still linked.
  ViewRemoveFloat(view, body, b);
  EXPECT_EQ(view->leftFloats, nullptr);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
}

TEST_F(FloatsTest, PendingFloatsArePlacedInTheOrderMet) {
  InlineObject* first = Float(body->para, 1, 30, 20, true);
  InlineObject* inlineImage = Float(body->para, 2, 30, 20, true);
  inlineImage->flags = 0;  // an image in the line, not a float
  InlineObject* second = Float(body->para, 3, 30, 20, true);
  InlineObject* right = Float(body->para, 4, 30, 20, false);
  // Newest first.
  body->SetPendingFloats(right);
  right->pendingNext = second;
  second->pendingNext = inlineImage;
  inlineImage->pendingNext = first;
  // The three numbers add up to the y asked for, 10 + 20 + 30 = 60. The second left float stacks
  // below the first at 80, while the right one starts at 60 on its own side.
  VparaPlaceFloats(view, body, 10, 20, 30);
  EXPECT_EQ(body->PendingFloats(), nullptr);
  for (InlineObject* f : {first, inlineImage, second, right}) EXPECT_EQ(f->pendingNext, nullptr);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{first, second}));
  EXPECT_EQ(List(view->rightFloats), (std::vector<InlineObject*>{right}));
  EXPECT_EQ(first->y, 60);
  EXPECT_EQ(second->y, 80);
  EXPECT_EQ(right->y, 60);
  EXPECT_EQ(inlineImage->nextFloat, nullptr);
}

TEST_F(FloatsTest, ChainsFollowTheObjectArrayWhenItMoves) {
  // Three entries: a left float, a marquee, a right float that is also pending.
  auto* old = static_cast<InlineObject*>(std::calloc(3, sizeof(InlineObject)));
  for (int i = 0; i < 3; ++i) new (&old[i]) InlineObject();
  old[0].flags = kObjLeftFloat;
  old[0].para = body->para;
  old[2].flags = kObjRightFloat;
  old[2].para = body->para;
  old[2].offset = 2;
  old[1].kind = kObjMarquee;
  body->objects = old;
  ViewPlaceLeftFloat(view, body, &old[0], 0);
  ViewPlaceRightFloat(view, body, &old[2], 0);
  view->marquees = &old[1];
  body->SetPendingFloats(&old[2]);

  auto* moved = static_cast<InlineObject*>(std::calloc(4, sizeof(InlineObject)));
  std::memcpy(static_cast<void*>(moved), old, 3 * sizeof(InlineObject));
  // The old block is scribbled over first, as if a reallocation had freed
  // it: following any of its links would land on garbage.
  std::memset(static_cast<void*>(old), 0xA5, 3 * sizeof(InlineObject));
  body->objects = moved;
  // Called once the vpara already points at the new block. The copied entries may still hold links
  // into the old one, so a link to old entry 2 has to become a link to new entry 2, worked out
  // from the old address and the count alone.
  ViewFloatsRelocate(view, body, old, 3);
  std::free(old);
  EXPECT_EQ(view->leftFloats, &moved[0]);
  EXPECT_EQ(view->rightFloats, &moved[2]);
  EXPECT_EQ(view->marquees, &moved[1]);
  EXPECT_EQ(body->PendingFloats(), &moved[2]);
  // Nothing happens when the block did not move.
  ViewFloatsRelocate(view, body, moved, 3);
  EXPECT_EQ(view->leftFloats, &moved[0]);
  // Every link into the block is cut before the block is freed, since teardown still visits the
  // view and the vpara.
  view->leftFloats = view->rightFloats = view->marquees = nullptr;
  body->SetPendingFloats(nullptr);
  body->objects = nullptr;
  std::free(moved);
}

TEST_F(FloatsTest, ChainsFollowEntriesAfterARemoval) {
  InlineObject block[4];
  body->objects = block;
  body->objectCount = 4;
  body->objectCapacity = 4;
  for (int i = 0; i < 4; ++i) {
    block[i].para = body->para;
    block[i].offset = i * 10;
    block[i].width = 10;
    block[i].height = 10;
    block[i].flags = kObjLeftFloat;
  }
  block[3].flags = kObjRightFloat;
  ViewPlaceLeftFloat(view, body, &block[0], 0);
  ViewPlaceLeftFloat(view, body, &block[2], 0);
  ViewPlaceRightFloat(view, body, &block[3], 0);
  // Entry 1 is removed: 2 and 3 move down one place.
  block[1] = block[2];
  block[2] = block[3];
  body->objectCount = 3;
  // Runs after the entries have been shifted and the count lowered. Links to the places above the
  // gap go down by one: the left chain's link to entry 2 now means entry 1, and the right list's
  // head goes from 3 to 2.
  ViewFloatsRebase(view, body, 1, 1);
  EXPECT_EQ(List(view->leftFloats), (std::vector<InlineObject*>{&block[0], &block[1]}));
  EXPECT_EQ(List(view->rightFloats), (std::vector<InlineObject*>{&block[2]}));
  EXPECT_EQ(block[1].offset, 20);

  // A removed entry still linked ends its chain instead of leaving a stale link.
  ViewFloatsRebase(view, body, 0, 1);
  EXPECT_EQ(view->leftFloats, nullptr);
  EXPECT_EQ(List(view->rightFloats), (std::vector<InlineObject*>{&block[1]}));
  view->leftFloats = view->rightFloats = nullptr;
  body->objects = nullptr;
}

// A TABLE at x 100 with columns [0,50) [50,120) [120,200) [200,260).
class CellMarginsTest : public FloatsTest {
 protected:
  // Builds TABLE, TBODY and TR as a chain of parents, with the column grid filled in by hand where
  // a layout would have computed it. Column positions count from the table's x, so column 1 starts
  // at 100 + 50 = 150.
  void SetUp() override {
    FloatsTest::SetUp();
    table = NewVpara(NewPara(10, TAG_TABLE));
    metrics.x = 100;
    metrics.width = 260;
    metrics.columns = 4;
    metrics.columnX = {0, 50, 120, 200};
    metrics.columnWidth = {50, 70, 80, 60};
    table->SetTable(&metrics);
    group = NewVpara(NewPara(11, TAG_TBODY), table);
    row = NewVpara(NewPara(12, TAG_TR), group);
  }
  // The metrics are a member of this class and are destroyed before the base class's vparas, so
  // the table must let go of them first.
  void TearDown() override {
    table->SetTable(nullptr);
    FloatsTest::TearDown();
  }
  // The column is stored directly, unchecked, which lets a test give a cell a column outside the
  // grid.
  vpara* Cell(const char* attrs, int column) {
    vpara* cell = NewVpara(NewPara(13, TAG_TD, attrs), row);
    cell->column = static_cast<int16_t>(column);
    return cell;
  }
  TableMetrics metrics;
  vpara* table = nullptr;
  vpara* group = nullptr;
  vpara* row = nullptr;
};

TEST_F(CellMarginsTest, ColumnsAndColspan) {
  // The right edge is the end of the last column spanned: from column 1 a span of 2 ends at 100 +
  // 200 = 300. Spans of zero, below zero or without a number count as one, and spans past the grid
  // stop at 360. A column number outside the grid goes to the nearest one, so 40 gives the last
  // and -3 the first.
  struct Case {
    const char* attrs;
    int column;
    int left, right;
  } cases[] = {
      {nullptr, 1, 150, 220},
      {"COLSPAN=2", 1, 150, 300},
      {"colspan=\"3\"", 1, 150, 360},
      {"COLSPAN=99999999999999", 1, 150, 360},  // cut at the last column
      {"COLSPAN=-5", 2, 220, 300},
      {"COLSPAN=0", 2, 220, 300},
      {"COLSPAN=wide", 0, 100, 150},
      {"COLSPAN=2", 3, 300, 360},
      {nullptr, 40, 300, 360},  // a column past the grid is the last one
      {nullptr, -3, 100, 150},
  };
  for (const Case& c : cases) {
    vpara* cell = Cell(c.attrs, c.column);
    int right = 0;
    EXPECT_EQ(ViewCellMargins(view, cell, &right), c.left) << (c.attrs ? c.attrs : "") << " " << c.column;
    EXPECT_EQ(right, c.right) << (c.attrs ? c.attrs : "") << " " << c.column;
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// A caption hangs directly under the table with no row or column of its own, so it gets 100 to 100
// + 260 = 360.
TEST_F(CellMarginsTest, CaptionsTakeTheTableWidth) {
  vpara* caption = NewVpara(NewPara(14, TAG_CAPTION), table);
  int right = 0;
  EXPECT_EQ(ViewCellMargins(view, caption, &right), 100);
  EXPECT_EQ(right, 360);
}

TEST_F(CellMarginsTest, ACellOutsideATableIsReportedOnceAndGetsThePageMargins) {
  vpara* stray = NewVpara(NewPara(20, TAG_TD), body);
  // One answer is queued for two calls: the second must return the same margins without another
  // box.
  xvt_test_push_answer(1);
  int right = 0;
  EXPECT_EQ(ViewCellMargins(view, stray, &right), 18);
  EXPECT_EQ(right, 581);
  EXPECT_EQ(ViewCellMargins(view, stray, &right), 18);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Table cell not in a table");
}

TEST_F(CellMarginsTest, ATableWithoutColumnsGivesItsOwnContainersMargins) {
  vpara* cell = Cell(nullptr, 2);
  // An inner table in that cell, not laid out yet.
  vpara* inner = NewVpara(NewPara(30, TAG_TABLE), cell);
  vpara* innerRow = NewVpara(NewPara(32, TAG_TR), NewVpara(NewPara(31, TAG_TBODY), inner));
  vpara* innerCell = NewVpara(NewPara(33, TAG_TD), innerRow);
  int right = 0;
  // The inner table has no columns to measure by, so the search climbs to the outer cell in column
  // 2, which gives 220 to 300. Once the outer table loses its grid as well, the climb ends at the
  // page margins. Neither case is reported, since the cell does have a table above it.
  EXPECT_EQ(ViewCellMargins(view, innerCell, &right), 220);
  EXPECT_EQ(right, 300);
  table->SetTable(nullptr);
  EXPECT_EQ(ViewCellMargins(view, innerCell, &right), 18);
  EXPECT_EQ(right, 581);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(CellMarginsTest, FloatsOfACellLiveInTheCell) {
  vpara* cell = Cell(nullptr, 1);  // [150, 220)
  vpara* inCell = NewVpara(NewPara(40, TAG_P), cell);
  InlineObject** l = nullptr;
  InlineObject** r = nullptr;
  // The result is the cell that owns the lists, or null when they are the view's own. The
  // paragraph inside the cell reaches the same lists as the cell would.
  EXPECT_EQ(ViewFloatListsOf(view, inCell, &l, &r), cell);
  EXPECT_EQ(l, &cell->rareMut().leftFloats);
  EXPECT_EQ(r, &cell->rareMut().rightFloats);
  EXPECT_EQ(ViewFloatListsOf(view, body, &l, &r), nullptr);
  EXPECT_EQ(l, &view->leftFloats);

  // Starts at -1 so that the 0 expected without floats has to be written by the call.
  int width = -1;
  EXPECT_EQ(CellFloatExtent(view, inCell, &width), 0);
  EXPECT_EQ(width, 0);
  InlineObject* a = Float(inCell->para, 1, 30, 25, true);
  InlineObject* b = Float(inCell->para, 2, 40, 10, false);
  ViewPlaceLeftFloat(view, inCell, a, 500);
  ViewPlaceRightFloat(view, inCell, b, 500);
  EXPECT_EQ(a->x, 150);
  EXPECT_EQ(b->x, 180);
  EXPECT_EQ(view->leftFloats, nullptr);
  // The extent is the lowest bottom, 500 + 25 = 525, and the width is that of the widest float,
  // 40, not the sum of 70.
  EXPECT_EQ(CellFloatExtent(view, inCell, &width), 525);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(CellFloatExtent(view, body, &width), 0);
  int right = 0;
  // The floats fill the cell exactly, 150 to 180 and 180 to 220, so both margins meet at 180 and
  // no room is left for text.
  EXPECT_EQ(ViewMarginsAt(view, inCell, 500, 505, nullptr, &right), 180);
  EXPECT_EQ(right, 180);
  // The cell's lists are not among those the fixture's teardown clears, so the test empties them
  // itself.
  cell->rareMut().leftFloats = cell->rareMut().rightFloats = nullptr;
}

// The layout height is the larger of the text's height and the lowest float's bottom: 300 without
// floats, then 250 + 150 = 400.
TEST_F(FloatsTest, DocumentHeightReachesTheLowestPageFloat) {
  view->documentHeight = 300;
  ViewDocHeightWithFloats(view);
  EXPECT_EQ(view->layoutHeight, 300);
  InlineObject* r = Float(body->para, 1, 30, 150, false);
  ViewPlaceRightFloat(view, body, r, 250);
  ViewDocHeightWithFloats(view);
  EXPECT_EQ(view->layoutHeight, 400);
}

TEST_F(FloatsTest, EditRedrawReachesTheFloatsOfTheRange) {
  Para* next = NewPara(2, TAG_P);
  InlineObject* a = Float(body->para, 5, 30, 100, true);   // y 0..100
  InlineObject* b = Float(body->para, 15, 30, 100, true);  // y 100..200
  InlineObject* c = Float(next, 3, 30, 300, false);        // y 0..300
  ViewPlaceLeftFloat(view, body, a, 0);
  ViewPlaceLeftFloat(view, body, b, 0);
  ViewPlaceRightFloat(view, body, c, 0);
  ViewPosition end;
  vpara endVp;
  end.vp = &endVp;
  // The range starts in the first paragraph and excludes its end offset, so a float anchored at 5
  // is reached by an end of 6 but not of 5. The result is the lowest bottom among the floats
  // reached, and never less than the y passed in.
  struct Case {
    Para* endPara;
    int32_t start, endOffset, y, result;
  } cases[] = {
      {body->para, 0, 5, 50, 50},    // a is at the range's end: not in it
      {body->para, 0, 6, 50, 100},   // a in it
      {body->para, 6, 20, 50, 200},  // b in it
      {body->para, 0, 20, 250, 250}, // already below both
      {next, 0, 4, 50, 300},         // c as well
  };
  for (const Case& k : cases) {
    endVp.para = k.endPara;
    EXPECT_EQ(ViewEditFloatsBottom(view, body, &end, k.start, k.endOffset, k.y), k.result)
        << k.start << ".." << k.endOffset;
  }
}

// A line starts a left float when the anchor lies from the line's offset up to, but not including,
// its end, and the float's y equals the line's. Anchor 5 is in 5 to 6 but not in 5 to 5, and a
// line at y 41 misses the float at 40.
TEST_F(FloatsTest, LineStartsLeftFloat) {
  InlineObject* a = Float(body->para, 5, 30, 20, true);
  ViewPlaceLeftFloat(view, body, a, 40);
  ViewPosition pos;
  pos.vp = body;
  pos.y = 40;
  pos.offset = 5;
  EXPECT_EQ(LineStartsLeftFloat(view, body, &pos, 6), 1);
  EXPECT_EQ(LineStartsLeftFloat(view, body, &pos, 5), 0);
  pos.offset = 6;
  EXPECT_EQ(LineStartsLeftFloat(view, body, &pos, 9), 0);
  pos.offset = 0;
  pos.y = 41;
  EXPECT_EQ(LineStartsLeftFloat(view, body, &pos, 9), 0);
}

TEST_F(FloatsTest, DrawFloatsInRectFillsOnlyTheOverlap) {
  XvtWindow win = view->drawWindow;
  xvt_dwin_clear(win, XVT_COLOR_WHITE);
  XvtDrawTools tools = xvt_dwin_default_ctools();
  // No outline is drawn, so the pixels tested on either side of an edge show the filled area
  // alone.
  tools.pen.pattern = XVT_PAT_HOLLOW;
  tools.brush.color = XVT_COLOR_BLACK;
  xvt_dwin_set_draw_ctools(win, &tools);
  InlineObject* f = Float(body->para, 1, 40, 40, true);  // [18, 58) x [120, 160) in the page
  ViewPlaceLeftFloat(view, body, f, 120);
  view->scrollY = 100;  // [18, 58) x [20, 60) in the window
  XvtRect r;
  r.left = 40;
  r.top = 0;
  r.right = 100;
  r.bottom = 30;
  // The rectangle is in window coordinates and the float in page coordinates. After scrolling by
  // 100 they share x 40 to 58 and y 20 to 30, and the pixels below test both sides of that area's
  // edges.
  ViewDrawFloatsInRect(view, body, &r);
  EXPECT_EQ(xvt_test_pixel(win, 40, 20), 0x000000u);
  EXPECT_EQ(xvt_test_pixel(win, 57, 29), 0x000000u);
  EXPECT_EQ(xvt_test_pixel(win, 39, 25), 0xFFFFFFu);  // float, left of the rectangle
  EXPECT_EQ(xvt_test_pixel(win, 45, 30), 0xFFFFFFu);  // float, below the rectangle
  EXPECT_EQ(xvt_test_pixel(win, 58, 25), 0xFFFFFFu);  // rectangle, right of the float
  EXPECT_EQ(xvt_test_pixel(win, 45, 19), 0xFFFFFFu);  // rectangle, above the float
  view->scrollY = 0;
}

}  // namespace

namespace {

TEST_F(FloatsTest, DrawFloatsDrawsTheImagesInTheBand) {
  XvtWindow win = view->drawWindow;
  xvt_dwin_clear(win, XVT_COLOR_WHITE);
  InlineObject* above = Float(body->para, 1, 40, 40, true);  // [18, 58) x [0, 40)
  InlineObject* inBand = Float(body->para, 2, 40, 40, false);  // [541, 581) x [100, 140)
  InlineObject* spacer = Float(body->para, 3, 40, 40, true);   // [18, 58) x [40, 80)
  spacer->kind = kObjSpacer;
  ViewPlaceLeftFloat(view, body, above, 0);
  ViewPlaceRightFloat(view, body, inBand, 100);
  ViewPlaceLeftFloat(view, body, spacer, 0);
  // The band is 41 to 120. The first float ends at 40, just above it, and the spacer, stacked from
  // 40 to 80, lies in it, so its blank pixel is due to its kind and not its place.
  ViewDrawFloats(view, view->leftFloats, view->rightFloats, 41, 120);
  EXPECT_NE(xvt_test_pixel(win, 560, 120), 0xFFFFFFu);  // the placeholder
  EXPECT_EQ(xvt_test_pixel(win, 30, 20), 0xFFFFFFu);    // ended above the band
  EXPECT_EQ(xvt_test_pixel(win, 30, 60), 0xFFFFFFu);    // a spacer draws nothing
}

}  // namespace

namespace {

// Floats through the whole layout: every line beside a float has its band
// narrowed to the float's edge, every line below it has the full band.
class FloatLayoutTest : public LayoutTest {
 protected:
  // Works out each line's band afresh from the view's float lists and compares it with what the
  // layout stored. Line tops are relative to the paragraph, so its y is added first. A left float
  // of width 100 at x 18, for example, must push the lines beside it to 118.
  static void ExpectBandsFollowFloats(View* v, vpara* vp) {
    // Without this the loop would pass on a paragraph that has no lines at all.
    ASSERT_GT(vp->lineCount, 0);
    for (int k = 0; k < vp->lineCount; ++k) {
      const int64_t top = static_cast<int64_t>(vp->y) + vp->lineY[k];
      const int64_t bottom = top + vp->lineAscent[k] + vp->lineDescent[k];
      int left = 18, right = 581;
      for (InlineObject* f = v->leftFloats; f; f = f->nextFloat)
        if (f->y < bottom && top < static_cast<int64_t>(f->y) + f->height) left = std::max<int>(left, f->x + f->width);
      for (InlineObject* f = v->rightFloats; f; f = f->nextFloat)
        if (f->y < bottom && top < static_cast<int64_t>(f->y) + f->height) right = std::min<int>(right, f->x);
      EXPECT_EQ(vp->lineLeft[k], left) << "line " << k << " " << LineText(vp, k);
      EXPECT_EQ(vp->lineRight[k], right) << "line " << k << " " << LineText(vp, k);
    }
  }
  static std::string Words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "word ";
    return s;
  }
};

TEST_F(FloatLayoutTest, TextFlowsBesideALeftAndARightFloat) {
  View* v = Layout("<p><img align=left width=100 height=60><img align=right width=80 height=100>" +
                       Words(120) + "</p>",
                   600, 400);
  ASSERT_NE(v->leftFloats, nullptr);
  ASSERT_NE(v->rightFloats, nullptr);
  EXPECT_EQ(v->leftFloats->x, 18);
  EXPECT_EQ(v->rightFloats->x + v->rightFloats->width, 581);
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 1u);
  ExpectBandsFollowFloats(v, leaves[0]);
  // The page must reach the bottom of the float even if the text beside it ends higher up.
  EXPECT_GE(v->layoutHeight, v->rightFloats->y + v->rightFloats->height);
}

TEST_F(FloatLayoutTest, BrClearLeftMovesTheNextLineBelowTheFloat) {
  View* v = Layout("<p><img align=left width=100 height=80>first<br clear=left>after</p>", 600, 400);
  ASSERT_NE(v->leftFloats, nullptr);
  const int64_t floatBottom = static_cast<int64_t>(v->leftFloats->y) + v->leftFloats->height;
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_EQ(leaves.size(), 1u);
  vpara* vp = leaves[0];
  ASSERT_EQ(vp->lineCount, 2);
  EXPECT_EQ(LineText(vp, 1), "after");
  // The line's own y is relative to the paragraph, the float's is not. Being below the float is
  // also what gives the line back its full left margin of 18.
  EXPECT_GE(vp->y + vp->lineY[1], floatBottom);
  EXPECT_EQ(vp->lineLeft[1], 18);
  ExpectBandsFollowFloats(v, vp);
}

}  // namespace

namespace {

struct PlacedControl {
  InlineObject* obj;
  int32_t x, y, scrollY, scrollX;
};
// Global because the hook below captures nothing. The coordinates are copied at the time of the
// call, which shows that the float already had its final place when the hook ran.
std::vector<PlacedControl> placedControls;

TEST_F(FloatsTest, AFloatingControlIsMovedWithItsFloat) {
  InlineObjectHooks saved = InlineObjectHooksGet();
  InlineObjectHooks hooks = saved;
  hooks.formControlPlace = [](View*, InlineObject* obj, int32_t scrollY, int32_t scrollX) {
    placedControls.push_back({obj, obj->x, obj->y, scrollY, scrollX});
  };
  InlineObjectHooksInstall(hooks);
  placedControls.clear();
  InlineObject* applet = Float(body->para, 1, 60, 30, false);
  applet->kind = kObjApplet;
  applet->nativeControl = view->drawWindow;  // any window stands for the applet's
  InlineObject* image = Float(body->para, 2, 60, 30, false);
  view->scrollY = 7;
  view->scrollX = 3;
  ViewPlaceRightFloat(view, body, applet, 50);
  ViewPlaceRightFloat(view, body, image, 50);
  // The hooks are shared beyond this test, so the saved ones go back before the checks: a failed
  // ASSERT leaves the test at once and would skip a later restore.
  InlineObjectHooksInstall(saved);
  // Two floats were placed but one call is expected, since the image has no native control. The
  // applet's position is x 581 - 60 = 521 and y 50 in the page, with the scroll offsets passed
  // separately and not subtracted.
  ASSERT_EQ(placedControls.size(), 1u);
  EXPECT_EQ(placedControls[0].obj, applet);
  EXPECT_EQ(placedControls[0].x, 521);
  EXPECT_EQ(placedControls[0].y, 50);
  EXPECT_EQ(placedControls[0].scrollY, 7);
  EXPECT_EQ(placedControls[0].scrollX, 3);
  // The window belongs to the view and was only lent to the applet, so the object gives it up
  // before teardown.
  applet->nativeControl = NULL_WIN;
  view->scrollY = view->scrollX = 0;
}

}  // namespace
