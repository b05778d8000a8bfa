// Inline objects: boxes from IMG attributes, the measuring step of every
// walk, marquees and spacers, the object array, form and image services,
// and the drawing of images with their borders. Figures use the 12-point
// test font (ascent 10, descent 3, leading 2, 8 px a byte, blank 4) in a
// 600 x 400 view whose page margin is 18 and top margin 15.
#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/paras.h"
#include "objects_test_util.h"
#include "view/draw.h"
#include "view/floats.h"
#include "view/style.h"

namespace {

// Inline objects are checked on paragraphs built by hand, for the most part through
// InlineObjectMeasure, whose mode says whether an object is made, found again, placed or drawn.
// Building adds an entry to the vpara's object array, placing stores its position from a baseline,
// and drawing paints it less the scroll offsets, so drawing tests run these steps in that order.
// Pending floats and the view's marquees are chains of pointers into that array and must follow
// when it grows or is released. Forms, images and applets are reached through hooks; the fakes
// here leave what they were given in globals for the tests to read.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

// Content size of an object: its box without the spaces on both sides.
int ContentW(const InlineObject* o) { return o->width - 2 * o->hspace; }
int ContentH(const InlineObject* o) { return o->height - 2 * o->vspace; }

// No image hooks are used here, so a size missing from the tag falls back to the 20 x 20
// placeholder. For a plain image the box is 20 + 2 x 2 = 24 high, and less the space of 2 below
// that gives the ascent of 22.
TEST_F(ObjectTest, ImageBoxFromAttributes) {
  // Serves as the parent of the inTable case, where 50% must stay the plain number 50 and not
  // become 282.
  HandPara* table = Hand("", TAG_TABLE);
  struct Case {
    const char* attrs;
    bool lone;     // the IMG is all its paragraph holds
    bool inTable;
    // cw and ch leave out the spaces. valign is 0 for top, 1 for middle and 2 for bottom or
    // baseline.
    int cw, ch, hspace, vspace, border, valign, ascent;
    uint32_t flags;  // of kObjFloats, kObjPercent, kObjUsemap, kObjBothSizes, kObjIsmap
  } cases[] = {
      // A placeholder of 20 x 20; border 2 widens the spaces to 3 and 2;
      // bottom alignment: the ascent is the box height less the space below.
      {"SRC=a.gif", false, false, 20, 20, 3, 2, 2, 2, 22, 0},
      // Alone in its paragraph: no border.
      {"SRC=a.gif", true, false, 20, 20, 0, 0, 0, 2, 20, 0},
      {"SRC=a.gif USEMAP=#m", true, false, 20, 20, 3, 2, 2, 2, 22, kObjUsemap},
      {"WIDTH=50 HEIGHT=30", false, false, 50, 30, 3, 2, 2, 2, 32, kObjBothSizes},
      // 50% of 600 - 2 x 18.
      {"WIDTH=50%", false, false, 282, 20, 3, 2, 2, 2, 22, kObjPercent},
      // 25% of 400 - 15, with a blank before the sign.
      {"WIDTH=10 HEIGHT=\"25 %\"", false, false, 10, 96, 3, 2, 2, 2, 98, kObjPercent | kObjBothSizes},
      // In a table the percentage is left to the table layout.
      {"WIDTH=50% HEIGHT=40", false, true, 50, 40, 3, 2, 2, 2, 42, kObjPercent},
      // Floats get 4 pixels of space all round and keep them with a border.
      {"ALIGN=left", false, false, 20, 20, 4, 4, 2, 2, 24, kObjLeftFloat},
      {"ALIGN=RIGHT HSPACE=7", false, false, 20, 20, 7, 4, 2, 2, 24, kObjRightFloat},
      {"ALIGN=top", false, false, 20, 20, 3, 2, 2, 0, 10, 0},
      {"ALIGN=TextTop", false, false, 20, 20, 3, 2, 2, 0, 10, 0},
      // Middle: 24 / 2 + 10 / 2 - 3 / 2.
      {"ALIGN=absmiddle", false, false, 20, 20, 3, 2, 2, 1, 16, 0},
      {"ALIGN=baseline", false, false, 20, 20, 3, 2, 2, 2, 22, 0},
      {"BORDER=0", false, false, 20, 20, 0, 0, 0, 2, 20, 0},
      // Border 5 adds 6 to HSPACE and 5 to VSPACE.
      {"BORDER=5 VSPACE=1 HSPACE=2", false, false, 20, 20, 8, 6, 5, 2, 26, 0},
      // Page sizes are clamped: nothing wraps 16 bits.
      {"WIDTH=99999999 HEIGHT=-5", false, false, 10000, 20, 3, 2, 2, 2, 22, 0},
      {"WIDTH=40000%", false, false, 10000, 20, 3, 2, 2, 2, 22, kObjPercent},
      {"BORDER=-4 HSPACE=-9 VSPACE=99999", false, false, 20, 20, 0, 1000, 0, 2, 1020, 0},
      {"WIDTH=0 HEIGHT=0", false, false, 1, 1, 3, 2, 2, 2, 3, kObjBothSizes},
      {"ISMAP", false, false, 20, 20, 3, 2, 2, 2, 22, kObjIsmap},
  };
  // Other flags, such as kObjNew, may be set as well and are kept out of the comparison.
  const uint32_t mask = kObjFloats | kObjPercent | kObjUsemap | kObjBothSizes | kObjIsmap;
  for (const Case& c : cases) {
    const std::string img = Tag("IMG", c.attrs);
    // The trailing x keeps the image from being alone in its paragraph, which would drop the
    // border and its spaces.
    HandPara* h = Hand(c.lone ? img : img + "x");
    // The parent has to be set before the object is made, because the percentage is worked out, or
    // left alone, at that moment.
    if (c.inTable) h->vp.parent = &table->vp;
    InlineObject* o = ImgObjectCreate(view, &h->vp, h->At(0), "http://h/a.gif", false);
    ASSERT_NE(o, nullptr) << c.attrs;
    EXPECT_EQ(o->kind, kObjImage);
    EXPECT_STREQ(o->name, "http://h/a.gif");
    EXPECT_EQ(ContentW(o), c.cw) << c.attrs;
    EXPECT_EQ(ContentH(o), c.ch) << c.attrs;
    EXPECT_EQ(o->hspace, c.hspace) << c.attrs;
    EXPECT_EQ(o->vspace, c.vspace) << c.attrs;
    EXPECT_EQ(o->border, c.border) << c.attrs;
    EXPECT_EQ(o->valign, c.valign) << c.attrs;
    EXPECT_EQ(o->ascent, c.ascent) << c.attrs;
    EXPECT_EQ(o->flags & mask, c.flags) << c.attrs;
    EXPECT_EQ(o->para, &h->para);
    EXPECT_EQ(o->offset, 0);
  }
}

TEST_F(ObjectTest, FloatingImageMeasuresNothingAndWaitsOnce) {
  const std::string text = "a" + Tag("IMG", "SRC=f.gif ALIGN=LEFT") + "b";
  HandPara* h = Hand(text);
  // The figures the line has reached so far: the font's ascent, and its descent of 3 with the
  // leading of 2. A float must leave both as they are.
  int16_t ascent = 10, descent = 5;
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &ascent, &descent), 0);
  ASSERT_EQ(h->vp.objectCount, 1);
  InlineObject* o = &h->vp.objects[0];
  // The float returns width 0 and waits on the vpara's pending chain for a place beside the text.
  EXPECT_EQ(h->vp.PendingFloats(), o);
  // Measured again in a re-layout: found by its offset, met, still pending once.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineRelayout, 0, 0, &ascent, &descent), 0);
  EXPECT_EQ(h->vp.objectCount, 1);
  EXPECT_TRUE(o->flags & kObjMet);
  EXPECT_EQ(h->vp.PendingFloats(), o);
  // Had the second pass put the object on the chain again, it would be linked to itself here.
  EXPECT_EQ(o->pendingNext, nullptr);
  EXPECT_EQ(ascent, 10);
  EXPECT_EQ(descent, 5);
}

// An inline image can raise the line's figures but not lower them: 22 replaces the ascent of 10,
// while the 2 below the baseline leave the descent at 5. The width is 20 with a space of 3 on both
// sides.
TEST_F(ObjectTest, InlineImageRaisesTheLine) {
  struct Case {
    const char* attrs;
    int width, ascent, descent;
  } cases[] = {
      {"SRC=i.gif", 26, 22, 5},                 // 24 high, 22 above the baseline, 2 below
      {"SRC=i.gif ALIGN=top", 26, 10, 14},      // the font's ascent; the rest hangs below
      {"SRC=i.gif ALIGN=middle", 26, 16, 8},
  };
  for (const Case& c : cases) {
    HandPara* h = Hand("a" + Tag("IMG", c.attrs) + "b");
    // Reset for each case, since the call changes them in place.
    int16_t ascent = 10, descent = 5;
    EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &ascent, &descent), c.width)
        << c.attrs;
    EXPECT_EQ(ascent, c.ascent) << c.attrs;
    EXPECT_EQ(descent, c.descent) << c.attrs;
    // An image that stands in the line must not wait as a float too.
    EXPECT_EQ(h->vp.PendingFloats(), nullptr);
    // Mode 3 finds the same object and never makes another.
    EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineMeasure, 0, 0, nullptr, nullptr), c.width);
    EXPECT_EQ(h->vp.objectCount, 1);
  }
  // Mode 3 on an item that has no object yet makes none.
  HandPara* fresh = Hand(Tag("IMG", "SRC=n.gif") + "x");
  // Width 0 tells the caller that nothing stands here yet.
  EXPECT_EQ(InlineObjectMeasure(view, &fresh->vp, fresh->At(0), kInlineMeasure, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(fresh->vp.objectCount, 0);
}

TEST_F(ObjectTest, PlacingStoresTheBoxTop) {
  HandPara* h = Hand("a" + Tag("IMG", "SRC=i.gif") + "b");
  int16_t a = 0, d = 0;
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &a, &d);
  // The y passed in is the line's baseline, not the top of the box: with an ascent of 22 the top
  // is stored as 78.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlinePlace, 40, 100, &a, &d), 26);
  const InlineObject* o = &h->vp.objects[0];
  EXPECT_EQ(o->x, 40);
  EXPECT_EQ(o->y, 100 - 22);
}

// Q tags take the width of one byte, 8 pixels, for their sign, yet add nothing to the object
// array.
TEST_F(ObjectTest, QuotationSigns) {
  const std::string text = Tag("Q") + "q" + EndTag("Q");
  HandPara* h = Hand(text);
  const char* open = h->At(0);
  // The end tag follows the start item and the single byte q.
  const char* close = h->At(static_cast<size_t>(html_item_len(open)) + 1);
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, open, kInlineMeasure, 0, 0, nullptr, nullptr), 8);
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, close, kInlineBuild, 0, 0, nullptr, nullptr), 8);
  EXPECT_EQ(h->vp.objectCount, 0);
  // Drawn only in mode 4, at the document point less the scroll offsets.
  view->scrollX = 20;
  // Document point 120,60 is now window point 100,50, so the sign fills columns 100 to 107 above
  // the baseline at 50. Column 103 must be painted, while 99 and 108 on both sides stay white.
  view->scrollY = 10;
  InlineObjectMeasure(view, &h->vp, open, kInlineMeasure, 120, 60, nullptr, nullptr);
  // Passing a position in the measuring mode must not paint.
  EXPECT_EQ(Pixel(103, 45), kWhite);
  InlineObjectMeasure(view, &h->vp, open, kInlineDraw, 120, 60, nullptr, nullptr);
  EXPECT_NE(Pixel(103, 45), kWhite);
  EXPECT_EQ(Pixel(99, 45), kWhite);
  EXPECT_EQ(Pixel(108, 45), kWhite);
}

// Without WIDTH a marquee takes the full room of 600 - 2 x 18 = 564. Values out of range are
// pulled in: an amount of 0 becomes 1, 99999 becomes 10000, and a delay of 10 becomes 50. Words it
// does not know, such as bounce or up, leave the defaults.
TEST_F(ObjectTest, MarqueeAttributes) {
  struct Case {
    const char* attrs;
    // Loops are -1 for INFINITE; behaviour is 0 for scroll, 1 for slide and 2 for alternate.
    int amount, delay, loops, behaviour;
    // Signed, so that -1 can mean no BGCOLOR beside the colour values.
    int32_t background;
    bool right;
    int cw, ch;
  } cases[] = {
      {"", 6, 50, 1, 0, -1, false, 564, 20},
      {"SCROLLAMOUNT=0 SCROLLDELAY=10", 1, 50, 1, 0, -1, false, 564, 20},
      {"LOOP=INFINITE", 6, 50, -1, 0, -1, false, 564, 20},
      {"LOOP=3 SCROLLDELAY=120 SCROLLAMOUNT=99999", 10000, 120, 3, 0, -1, false, 564, 20},
      {"BEHAVIOR=slide", 6, 50, 1, 1, -1, false, 564, 20},
      {"BEHAVIOR=Alternate DIRECTION=Right", 6, 50, 1, 2, -1, true, 564, 20},
      {"BEHAVIOR=bounce DIRECTION=up", 6, 50, 1, 0, -1, false, 564, 20},
      {"BGCOLOR=red", 6, 50, 1, 0, 0xFF0000, false, 564, 20},
      {"WIDTH=100 HEIGHT=30", 6, 50, 1, 0, -1, false, 100, 30},
      {"WIDTH=50%", 6, 50, 1, 0, -1, false, 282, 20},
      // A marquee never floats: it is on the view's marquee chain instead.
      {"ALIGN=left", 6, 50, 1, 0, -1, false, 564, 20},
  };
  for (const Case& c : cases) {
    HandPara* h = Hand(Tag("MARQUEE", c.attrs) + "hi" + EndTag("MARQUEE"));
    InlineObject* o = MarqueeObjectCreate(view, &h->vp, h->At(0));
    ASSERT_NE(o, nullptr) << c.attrs;
    EXPECT_EQ(o->kind, kObjMarquee);
    EXPECT_EQ(o->marqueeAmount, c.amount) << c.attrs;
    EXPECT_EQ(o->marqueeDelay, c.delay) << c.attrs;
    EXPECT_EQ(o->marqueeLoops, c.loops) << c.attrs;
    EXPECT_EQ(o->marqueeBehaviour, c.behaviour) << c.attrs;
    EXPECT_EQ(o->background, c.background) << c.attrs;
    EXPECT_EQ((o->flags & kObjDirectionRight) != 0, c.right) << c.attrs;
    EXPECT_EQ(ContentW(o), c.cw) << c.attrs;
    EXPECT_EQ(ContentH(o), c.ch) << c.attrs;
    EXPECT_EQ(o->flags & kObjFloats, 0u) << c.attrs;
    // A new marquee goes to the head of the chain.
    EXPECT_EQ(view->marquees, o);
  }
  int chained = 0;
  // Marquees are linked through nextFloat, which is free for this because they do not float. The
  // paragraphs of earlier cases are still alive, so their marquees are still counted.
  for (InlineObject* m = view->marquees; m; m = m->nextFloat) ++chained;
  EXPECT_EQ(chained, 11);
}

TEST_F(ObjectTest, MarqueeContentIsMeasured) {
  // "ab", a blank run counted once, "cd" and a bold "ef": 16 + 4 + 16 + 16.
  const std::string text = Tag("MARQUEE") + "ab  \x01" "cd" + Tag("B") + "ef" + EndTag("B") +
                           EndTag("MARQUEE") + "after";
  HandPara* h = Hand(text);
  // The B inside the marquee changes the font and style stacks during the walk; both depths must
  // be back afterwards, or the rest of the line would be laid out in bold.
  const int fontDepth = view->fontDepth, styleDepth = view->styleDepth;
  int16_t a = 0, d = 0;
  const int w = InlineObjectMeasure(view, &h->vp, h->At(0), kInlineBuild, 0, 0, &a, &d);
  ASSERT_EQ(h->vp.objectCount, 1);
  const InlineObject* o = &h->vp.objects[0];
  // The caller gets the width of the marquee's box; the width of the text moving in it is kept
  // apart, in marqueeTextWidth.
  EXPECT_EQ(w, o->width);
  // The word after the end tag is not part of the content and adds nothing.
  EXPECT_EQ(o->marqueeTextWidth, 52);
  EXPECT_EQ(o->marqueeTextAscent, 10);
  EXPECT_EQ(o->marqueeTextDescent, 5);
  EXPECT_EQ(view->fontDepth, fontDepth);
  EXPECT_EQ(view->styleDepth, styleDepth);
  // Objects made while this flag is set are marked as inside a marquee, so it must not stay on
  // after the walk.
  EXPECT_FALSE(view->layoutFlags & kLayoutInMarquee);
}

TEST_F(ObjectTest, MarqueeContentThatGrowsTheArray) {
  // Twelve images inside the marquee move the object array while the
  // marquee is measured; its figures still land in the right entry.
  std::string text = Tag("MARQUEE");
  for (int i = 0; i < 12; ++i) text += Tag("IMG", "SRC=m.gif") + "x";
  text += EndTag("MARQUEE");
  HandPara* h = Hand(text);
  int16_t a = 0, d = 0;
  InlineObjectMeasure(view, &h->vp, h->At(0), kInlineBuild, 0, 0, &a, &d);
  // The marquee's own entry and one for each of the twelve images.
  ASSERT_EQ(h->vp.objectCount, 13);
  // Looked up by its offset, because an entry pointer taken before the array moved would be stale.
  const InlineObject* m = InlineObjectFind(&h->vp, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, kObjMarquee);
  // Each image is 20 + 2 x 3 = 26 wide and is followed by one byte of 8.
  EXPECT_EQ(m->marqueeTextWidth, 12 * (26 + 8));
  EXPECT_EQ(m->marqueeTextAscent, 22);
  // Entry 0 is the marquee, so this is the first image made during the content walk.
  EXPECT_TRUE(h->vp.objects[1].flags & kObjInMarquee);
  EXPECT_EQ(view->marquees, m);  // the chain followed the move
}

TEST_F(ObjectTest, Spacers) {
  HandPara* none = Hand(Tag("SPACER", "SIZE=30") + "x");
  // Without TYPE=block a spacer makes no object, even when it has a SIZE.
  EXPECT_EQ(SpacerObjectCreate(view, &none->vp, none->At(0)), nullptr);
  EXPECT_EQ(InlineObjectMeasure(view, &none->vp, none->At(0), kInlineBuild, 0, 0, nullptr, nullptr), 0);
  HandPara* vertical = Hand(Tag("SPACER", "TYPE=vertical") + "x");
  EXPECT_EQ(InlineObjectMeasure(view, &vertical->vp, vertical->At(0), kInlineRelayout, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(vertical->vp.objectCount, 0);

  HandPara* block = Hand(Tag("SPACER", "TYPE=block") + "x");
  int16_t a = 0, d = 0;
  // A block spacer without a size gets the same 20 x 20 box and spaces of 3 at the sides as an
  // image placeholder: 26.
  EXPECT_EQ(InlineObjectMeasure(view, &block->vp, block->At(0), kInlineBuild, 0, 0, &a, &d), 26);
  ASSERT_EQ(block->vp.objectCount, 1);
  EXPECT_EQ(block->vp.objects[0].kind, kObjSpacer);
  EXPECT_EQ(ContentW(&block->vp.objects[0]), 20);
  EXPECT_EQ(ContentH(&block->vp.objects[0]), 20);

  HandPara* floating = Hand("a" + Tag("SPACER", "TYPE=Block ALIGN=right"));
  // With ALIGN it behaves like a floating image: no width in the line, and a place on the pending
  // chain.
  EXPECT_EQ(InlineObjectMeasure(view, &floating->vp, floating->At(1), kInlineBuild, 0, 0, &a, &d), 0);
  ASSERT_EQ(floating->vp.objectCount, 1);
  EXPECT_EQ(floating->vp.PendingFloats(), &floating->vp.objects[0]);
}

TEST_F(ObjectTest, ObjectArrayGrowsAndChainsFollow) {
  std::string text;
  // The items only supply 25 different offsets; the kind of each object is chosen by the loop
  // below, not by the tag.
  for (int i = 0; i < 25; ++i) text += Tag("IMG") + "x";
  HandPara* h = Hand(text);
  // Taken in turn, so each kind appears five times among the 25 objects and all are checked after
  // the array has moved.
  const InlineObjectKind kinds[] = {kObjRadio, kObjText, kObjHidden, kObjSubmit, kObjImage};
  size_t at = 0;
  for (int i = 0; i < 25; ++i) {
    if (i == 1) {
      // Chains into the array before it moves.
      view->marquees = &h->vp.objects[0];
      h->vp.SetPendingFloats(&h->vp.objects[0]);
    }
    // From the fourth object on, the entries must carry kObjInMarquee.
    if (i == 3) view->layoutFlags |= kLayoutInMarquee;
    // Position 5,6, content 10 x 20 and a content ascent of 7; the call adds the spaces by itself.
    InlineObject* o = InlineObjectAdd(view, &h->vp, NULL_WIN, 1000 + i, 5, 6, 10, 20, 7, 0, "n", "v",
                                      kinds[i % 5], nullptr, &h->vp, h->At(at));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->offset, static_cast<int32_t>(at));
    // Steps over the item and the x behind it to the next item.
    at += static_cast<size_t>(html_item_len(h->At(at))) + 1;
  }
  view->layoutFlags &= ~kLayoutInMarquee;
  ASSERT_EQ(h->vp.objectCount, 25);
  // The array has room for more entries than it holds, so it need not move for each new object.
  EXPECT_EQ(h->vp.objectCapacity, 30);
  // Both chains still start at entry 0, at its address in the moved array.
  EXPECT_EQ(view->marquees, &h->vp.objects[0]);
  EXPECT_EQ(h->vp.PendingFloats(), &h->vp.objects[0]);
  // These chains were set by hand, so they are taken off again before the fixture goes away.
  view->marquees = nullptr;
  h->vp.SetPendingFloats(nullptr);
  for (int i = 0; i < 25; ++i) {
    const InlineObject& o = h->vp.objects[i];
    const bool hidden = o.kind == kObjHidden;
    // 10 + 2 x 3 wide and 20 + 2 x 3 high; a hidden field takes no room at all, though its spaces
    // are still stored.
    EXPECT_EQ(o.width, hidden ? 0 : 16);
    EXPECT_EQ(o.height, hidden ? 0 : 26);
    // The content ascent of 7 with the space of 3 above it.
    EXPECT_EQ(o.ascent, 10);
    EXPECT_EQ(o.hspace, 3);
    EXPECT_EQ(o.vspace, 3);
    EXPECT_STREQ(o.name, "n");
    // Text fields and images drop the value they were given; the other kinds used here keep a copy
    // of it.
    const bool keepsValue = o.kind == kObjRadio || o.kind == kObjHidden || o.kind == kObjSubmit;
    EXPECT_EQ(o.value != nullptr, keepsValue) << i;
    EXPECT_EQ((o.flags & kObjInMarquee) != 0, i >= 3) << i;
    EXPECT_EQ(o.controlId, 1000 + i);
  }
  EXPECT_EQ(InlineObjectFind(&h->vp, h->vp.objects[7].offset), &h->vp.objects[7]);
  // The offset must match the start of an item exactly; 3 falls inside the first one.
  EXPECT_EQ(InlineObjectFind(&h->vp, 3), nullptr);
}

int destroyed = 0;
// Counts calls and ignores its arguments, which is what lets the test pass a made-up window.
void CountDestroy(XvtWindow, InlineObjectKind) { ++destroyed; }

TEST_F(ObjectTest, ReleaseFreesAndUnlinks) {
  HandPara* h = Hand(Tag("MARQUEE") + "m" + EndTag("MARQUEE") + Tag("IMG", "ALIGN=left") + "x");
  InlineObjectHooks hooks;
  hooks.formControlDestroy = CountDestroy;
  InlineObjectHooksInstall(hooks);
  destroyed = 0;
  InlineObject* m = MarqueeObjectCreate(view, &h->vp, h->At(0));
  ASSERT_NE(m, nullptr);
  // The handle is just a value that is not null, so that release sees a control to destroy; it is
  // not a real window.
  InlineObject* c = InlineObjectAdd(view, &h->vp, reinterpret_cast<XvtWindow>(0x1234), 1, 0, 0, 10, 10, 0, 0,
                                    "field", "on", kObjCheckbox, nullptr, &h->vp, h->At(0));
  ASSERT_NE(c, nullptr);
  // Allocated with mystrdup because the object owns this text and its release frees it.
  c->ownedText = mystrdup("text");
  // Another vpara's marquee stays on the chain.
  HandPara* other = Hand(Tag("MARQUEE") + "o" + EndTag("MARQUEE"));
  InlineObject* kept = MarqueeObjectCreate(view, &other->vp, other->At(0));
  // The later marquee is at the head, so m sits behind it and must be unlinked from the middle of
  // the chain, not from its start.
  ASSERT_EQ(view->marquees, kept);
  VparaReleaseObjects(view, &h->vp);
  // One call: the checkbox has a window, the marquee has none.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(h->vp.objects, nullptr);
  EXPECT_EQ(h->vp.objectCount, 0);
  EXPECT_EQ(view->marquees, kept);
  // Would still point into the freed array if m had been left on the chain.
  EXPECT_EQ(kept->nextFloat, nullptr);
}

// A form layer stand-in: controls live in the vpara's own array.
InlineObjectKind FakeKindOf(const char*) { return kObjCheckbox; }
std::string madeName, madeValue;
int made = 0;
// Records what the measuring step passed in, then adds a 13 x 13 control with an ascent of 10 to
// the vpara's array. A null name or value is written as (null) to tell it from an empty string.
InlineObject* FakeCreate(View* v, vpara* vp, const char* item, InlineObjectKind kind, const char* name,
                         const char* value, bool) {
  ++made;
  madeName = name ? name : "(null)";
  madeValue = value ? value : "(null)";
  return InlineObjectAdd(v, vp, NULL_WIN, 0, 0, 0, 13, 13, 10, 0, name, value, kind, nullptr, vp, item);
}
// Finds the control by its offset, so later passes reuse it instead of creating another.
InlineObject* FakeFind(vpara* vp, int32_t offset) { return InlineObjectFind(vp, offset); }

TEST_F(ObjectTest, FormFieldsThroughTheFormsLayer) {
  HandPara* h = Hand("a" + Tag("INPUT", "TYPE=checkbox") + Tag("TEXTAREA") + "t" + EndTag("TEXTAREA"));
  // Without the forms layer a field is nothing.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(h->vp.objectCount, 0);
  InlineObjectHooks hooks;
  hooks.formControlKindOf = FakeKindOf;
  hooks.formControlCreate = FakeCreate;
  // Create and find work as a pair: if find did not return the first control, each pass would make
  // a new one and the count below would rise.
  hooks.formFindControlAt = FakeFind;
  InlineObjectHooksInstall(hooks);
  made = 0;
  int16_t a = 0, d = 0;
  // 13 with a space of 3 on both sides.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &a, &d), 19);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(madeName, "");      // no NAME: an empty one
  EXPECT_EQ(madeValue, "on");   // a check box without VALUE
  // The control's ascent of 10 and the space of 3 above it; the remaining 6 of its 19 pixels hang
  // below the baseline.
  EXPECT_EQ(a, 13);
  EXPECT_EQ(d, 6);
  // Found again, never made twice; a re-layout marks it met.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineMeasure, 0, 0, nullptr, nullptr), 19);
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineRelayout, 0, 0, nullptr, nullptr), 19);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(h->vp.objects[0].flags & kObjMet);
  // A re-layout makes a control that is missing.
  const size_t ta = 1 + static_cast<size_t>(html_item_len(h->At(1)));
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(ta), kInlineRelayout, 0, 0, nullptr, nullptr), 19);
  EXPECT_EQ(made, 2);
  // FakeKindOf calls this field a check box too, but the default value "on" is not supplied for a
  // TEXTAREA.
  EXPECT_EQ(madeValue, "(null)");
}

// An image cache stand-in.
struct FakeEntry {
  uint32_t flags = kImageLoaded;
  int w = 40, h = 30;
  int loads = 0;
  int draws = 0;
  XvtRect dest{};
};
// One entry stands for every address. The pointer handed out is a mere token: the hooks below
// ignore it and read this variable.
FakeEntry fake;
ImageEntry* EntryFor(View*, const char*, bool) { return reinterpret_cast<ImageEntry*>(&fake); }
uint32_t EntryFlagsOf(const ImageEntry*) { return fake.flags; }
bool EntrySize(const ImageEntry*, int* w, int* h) {
  *w = fake.w;
  *h = fake.h;
  return true;
}
const char* EntryUrl(const ImageEntry*) { return "http://h/real.gif"; }
void EntryLoad(ImageEntry*, View*) { ++fake.loads; }
// Keeps the target rectangle and paints nothing, so the tests check the place by its figures and
// not by pixels.
bool DrawFrame(XvtWindow, const ImageEntry*, int, const XvtRect* dest) {
  ++fake.draws;
  fake.dest = *dest;
  return true;
}

class ImageHookTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // The entry is shared by the tests, so its flags, size and counters start afresh each time.
    fake = FakeEntry{};
    InlineObjectHooks hooks;
    hooks.imageEntryFor = EntryFor;
    hooks.imageEntryFlags = EntryFlagsOf;
    hooks.imageEntrySize = EntrySize;
    hooks.imageEntryUrl = EntryUrl;
    hooks.imageEntryLoad = EntryLoad;
    hooks.imageDrawFrame = DrawFrame;
    InlineObjectHooksInstall(hooks);
  }
};

TEST_F(ImageHookTest, SizeLoadingAndDrawing) {
  HandPara* h = Hand("a" + Tag("IMG", "SRC=real.gif") + "b");
  int16_t a = 0, d = 0;
  // The loaded picture's own 40 replaces the placeholder's 20, and the spaces add 6.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &a, &d), 46);
  InlineObject* o = &h->vp.objects[0];
  EXPECT_EQ(ContentH(o), 30);
  // 30 high with a space of 2 above; the 2 below hang under the baseline.
  EXPECT_EQ(o->ascent, 32);
  // A purged image is fetched again by layout passes, never by drawing.
  fake.flags = kImagePurged;
  // The purged entry is met while drawing, which must leave it alone.
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineDraw, 0, 0, nullptr, nullptr);
  EXPECT_EQ(fake.loads, 0);
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineRelayout, 0, 0, nullptr, nullptr);
  EXPECT_EQ(fake.loads, 1);
  // Drawn at its place less the scroll offsets, inside its spaces.
  fake.flags = kImageLoaded;
  view->scrollX = 5;
  view->scrollY = 20;
  // Placing comes before drawing because it stores the box top, 100 - 32 = 68.
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlinePlace, 10, 100, nullptr, nullptr);
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineDraw, 10, 100, nullptr, nullptr);
  ASSERT_EQ(fake.draws, 1);
  // In window terms the picture runs from 8,50 to 48,80: the box corner 10,68 moved in by the
  // spaces 3 and 2 and back by the scroll 5 and 20.
  EXPECT_EQ(fake.dest.left, 10 + 3 - 5);
  EXPECT_EQ(fake.dest.top, 100 - 32 + 2 - 20);
  EXPECT_EQ(fake.dest.right, 10 + 3 - 5 + 40);
  EXPECT_EQ(fake.dest.bottom, 100 - 32 + 2 - 20 + 30);
  // A broken image draws the placeholder instead.
  fake.flags = kImageFailed;
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineDraw, 10, 100, nullptr, nullptr);
  // Still the one call from before: a failed image does not reach the frame hook.
  EXPECT_EQ(fake.draws, 1);
  // This point lies inside the picture's rectangle and shows the grey fill of the placeholder.
  EXPECT_EQ(Pixel(30, 70), 0xC0C0C0u);
}

TEST_F(ImageHookTest, SizeFromTheTagScalesTheFrame) {
  HandPara* h = Hand("a" + Tag("IMG", "SRC=real.gif WIDTH=80 HEIGHT=60") + "b");
  int16_t a = 0, d = 0;
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &a, &d);
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlinePlace, 0, 100, nullptr, nullptr);
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineDraw, 0, 100, nullptr, nullptr);
  ASSERT_EQ(fake.draws, 1);
  // The tag's size wins over the entry's 40 x 30, and the frame is asked for at twice its size.
  EXPECT_EQ(fake.dest.right - fake.dest.left, 80);
  EXPECT_EQ(fake.dest.bottom - fake.dest.top, 60);
}

TEST_F(ImageHookTest, ImageStillLoadingIsMeasuredAgain) {
  fake.flags = kImageQueued;
  HandPara* h = Hand("a" + Tag("IMG", "SRC=real.gif") + "b");
  InlineObject* o = ImgObjectCreate(view, &h->vp, h->At(1), "http://h/real.gif", false);
  ASSERT_NE(o, nullptr);
  // Set because the image is still queued, which tells a later layout to measure it again.
  EXPECT_TRUE(o->flags & kObjNew);
  fake.flags = kImageLoaded;
  // The real width becomes known only now; the re-layout must take it up: 100 + 6 = 106.
  fake.w = 100;
  int16_t a = 0, d = 0;
  // The same entry is measured anew, so o may still be used afterwards.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(1), kInlineRelayout, 0, 0, &a, &d), 106);
  EXPECT_FALSE(o->flags & kObjNew);
}

// The image of "a <IMG BORDER=3> b" placed at x 50, baseline 100: spaces 4
// and 3, box 28 x 26, ascent 23, so the picture covers x 54..73, y 80..99.
class BorderTest : public ObjectTest {
 protected:
  // Runs the whole path of build, place and draw for one image, with or without an open link
  // around it.
  void Draw(bool inLink) {
    const std::string a = Tag("A", "HREF=\"http://h/x.html\"");
    const std::string img = Tag("IMG", "SRC=b.gif BORDER=3");
    HandPara* h = Hand(a + img + EndTag("A"));
    view->linkText = "red";
    // Applies the A tag to put the link style in force while the image is drawn; measuring the
    // image alone would not do that.
    if (inLink) ViewApplyInlineTag(view, h->At(0));
    const char* item = h->At(a.size());
    int16_t asc = 0, desc = 0;
    InlineObjectMeasure(view, &h->vp, item, kInlineBuild, 50, 100, &asc, &desc);
    InlineObjectMeasure(view, &h->vp, item, kInlinePlace, 50, 100, &asc, &desc);
    InlineObjectMeasure(view, &h->vp, item, kInlineDraw, 50, 100, &asc, &desc);
    // Takes the link style off again, back to nesting depth 0.
    if (inLink) ViewRestoreNesting(view, 0, 0, false);
  }
};

TEST_F(BorderTest, ThreeNestedRectanglesInTheLinkColour) {
  Draw(true);
  // The three columns next to the picture on each side are painted. The space is 4 wide, one more
  // than the border, so columns 50 and 77 stay white.
  for (int x : {51, 52, 53, 74, 75, 76}) EXPECT_EQ(Pixel(x, 90), kRed) << x;
  // Above and below, the space of 3 is filled completely: rows 77 to 79 and 100 to 102.
  for (int y : {77, 78, 79, 100, 101, 102}) EXPECT_EQ(Pixel(60, y), kRed) << y;
  EXPECT_EQ(Pixel(50, 90), kWhite);
  EXPECT_EQ(Pixel(77, 90), kWhite);
  EXPECT_EQ(Pixel(60, 76), kWhite);
  EXPECT_EQ(Pixel(60, 103), kWhite);
  // The placeholder fills the picture's own box.
  EXPECT_EQ(Pixel(54, 90), 0x808080u);
  EXPECT_EQ(Pixel(60, 90), 0xC0C0C0u);
  EXPECT_EQ(Pixel(73, 99), 0x808080u);
}

// The border still widens the box, so the picture stands in the same place, but its frame is
// painted only within a link.
TEST_F(BorderTest, NoBorderOutsideALink) {
  Draw(false);
  for (int x : {50, 51, 52, 53, 74, 75, 76, 77}) EXPECT_EQ(Pixel(x, 90), kWhite) << x;
  for (int y : {77, 78, 79, 100, 101, 102}) EXPECT_EQ(Pixel(60, y), kWhite) << y;
  EXPECT_EQ(Pixel(60, 90), 0xC0C0C0u);
}

TEST_F(ObjectTest, BorderDrawing) {
  XvtRect r;
  r.left = 10;
  r.top = 10;
  r.right = 60;
  r.bottom = 20;
  // No underline in the bits, or no width: nothing.
  ViewDrawObjectBorder(view, &r, kStyleBold, 0x0000FF, 2);
  ViewDrawObjectBorder(view, &r, kStyleUnderline, 0x0000FF, 0);
  // Row 9 is where a frame around this box would run, one pixel outside its top of 10.
  EXPECT_EQ(Pixel(30, 9), kWhite);
  // A dashed underline gives a dashed frame one pixel outside the box.
  ViewDrawObjectBorder(view, &r, kStyleDashedUnderline, 0x0000FF, 1);
  int on = 0;
  // Counts the painted pixels along the top edge, 52 columns from 9 to 60. More than 20 means a
  // line is there, and fewer than 52 means it has gaps.
  for (int x = 9; x <= 60; ++x) on += Pixel(x, 9) == 0x0000FF;
  EXPECT_GT(on, 20);
  EXPECT_LT(on, 52);
  // The frame stays outside the box and must not paint its first row.
  EXPECT_EQ(Pixel(30, 10), kWhite);
  // Frames wholly left of the window are skipped; the drawing tools stay.
  XvtDrawTools before;
  // Taken before the skipped call, so that a changed pen or brush left behind by the early return
  // would show.
  xvt_dwin_get_draw_ctools(view->drawWindow, &before);
  XvtRect off;
  off.left = -100;
  off.top = 30;
  off.right = -20;
  off.bottom = 40;
  ViewDrawObjectBorder(view, &off, kStyleUnderline, 0x0000FF, 3);
  XvtDrawTools after;
  xvt_dwin_get_draw_ctools(view->drawWindow, &after);
  EXPECT_EQ(after.pen.color, before.pen.color);
  EXPECT_EQ(after.brush.pattern, before.brush.pattern);
}

TEST_F(ObjectTest, OtherItemsAreNoObjects) {
  // An end tag of IMG is included: only the start tag stands for an image.
  const std::string items[] = {Tag("B"), Tag("EMBED", "SRC=x.mid"), EndTag("IMG"), Tag("BR")};
  for (const std::string& item : items) {
    HandPara* h = Hand(item + "x");
    EXPECT_EQ(InlineObjectMeasure(view, &h->vp, h->At(0), kInlineBuild, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(h->vp.objectCount, 0);
  }
  HandPara* text = Hand("plain");
  EXPECT_EQ(InlineObjectMeasure(view, &text->vp, text->At(0), kInlineBuild, 0, 0, nullptr, nullptr), 0);
}

}  // namespace

namespace {

std::string appletUrl;
// Keeps the resolved address and adds a 40 x 20 object, which the spaces widen to 46. The
// measuring step leaves position to a later pass, so the one given here is far off the page.
InlineObject* FakeApplet(View* v, vpara* vp, const char* item, const char* url) {
  appletUrl = url;
  return InlineObjectAdd(v, vp, NULL_WIN, 0, -4000, -4000, 40, 20, 20, 0, url, nullptr, kObjApplet, nullptr, vp,
                         item);
}

TEST_F(ObjectTest, AppletsAndTheirCode) {
  myfree(view->doc->url);
  view->doc->url = mystrdup("http://h/dir/page.html");
  // For APPLET the CODEBASE is put before the code, with a slash between when it has none. For
  // OBJECT it is ignored, and the TYPE decides whether there is an applet at all.
  struct Case {
    const char* tag;
    const char* attrs;
    const char* url;  // null: no object
  } cases[] = {
      {"APPLET", "CODE=A.class CODEBASE=\"http://other/cls\"", "http://other/cls/A.class"},
      {"APPLET", "CODE=A.class CODEBASE=classes", "http://h/dir/classes/A.class"},
      {"APPLET", "CODE=A.class", "http://h/dir/A.class"},
      {"OBJECT", "CODE=B.class TYPE=application/java CODEBASE=elsewhere", "http://h/dir/B.class"},
      {"OBJECT", "CODE=B.class TYPE=text/plain", nullptr},
  };
  // Without the applets layer an applet is nothing.
  HandPara* none = Hand("a" + Tag("APPLET", "CODE=A.class") + EndTag("APPLET"));
  EXPECT_EQ(InlineObjectMeasure(view, &none->vp, none->At(1), kInlineBuild, 0, 0, nullptr, nullptr), 0);
  InlineObjectHooks hooks;
  hooks.appletObjectCreate = FakeApplet;
  InlineObjectHooksInstall(hooks);
  for (const Case& c : cases) {
    HandPara* h = Hand("a" + Tag(c.tag, c.attrs) + EndTag(c.tag));
    // Emptied so that the address from the case before cannot pass for this one.
    appletUrl.clear();
    int16_t a = 0, d = 0;
    const int w = InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, &a, &d);
    if (!c.url) {
      EXPECT_EQ(w, 0) << c.attrs;
      EXPECT_EQ(h->vp.objectCount, 0) << c.attrs;
      continue;
    }
    EXPECT_EQ(w, 46) << c.attrs;
    EXPECT_EQ(appletUrl, c.url) << c.attrs;
    EXPECT_TRUE(h->vp.objects[0].flags & kObjNew);
  }
  // While Java windows are hidden the applet's content is laid out instead.
  showJavaWindows = 0;
  HandPara* hidden = Hand("a" + Tag("APPLET", "CODE=A.class") + EndTag("APPLET"));
  EXPECT_EQ(InlineObjectMeasure(view, &hidden->vp, hidden->At(1), kInlineBuild, 0, 0, nullptr, nullptr), 0);
  // A global that other tests read, so it is switched back; the check above is an EXPECT, which
  // does not leave the test early.
  showJavaWindows = 1;
}

}  // namespace

namespace {

// When a paragraph's objects go but its cell stays, the cell's float chain must lose that
// paragraph's entries and keep the others. Here the chain is f, then other, and other must become
// its head.
TEST_F(ObjectTest, FloatsOfAParagraphInACellThatStays) {
  HandPara* cell = Hand("", TAG_TD);
  HandPara* h = Hand("a" + Tag("IMG", "ALIGN=left") + "b");
  h->vp.parent = &cell->vp;
  InlineObject* f = ImgObjectCreate(view, &h->vp, h->At(1), "f.gif", false);
  ASSERT_NE(f, nullptr);
  // Stands for a float of another paragraph in the same cell.
  InlineObject other;
  f->nextFloat = &other;
  cell->vp.rareMut().leftFloats = f;
  VparaUnlinkCellFloats(view, &h->vp);
  EXPECT_EQ(cell->vp.rare().leftFloats, &other);
  // other lives on the stack, so the cell must not keep a pointer to it once the test returns.
  cell->vp.rareMut().leftFloats = nullptr;
}

}  // namespace
