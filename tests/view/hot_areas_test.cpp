// Line alignment and justification, link areas, image areas and named
// anchors, on view paragraphs built by hand (12-point test font).
#include <cstring>
#include <string>

#include "base/mem.h"
#include "objects_test_util.h"
#include "view/draw.h"
#include "view/spacing.h"

namespace {

class HotAreaTest : public ObjectTest {
 protected:
  // A vpara of `lines` lines, all `lineWidth` wide with `gaps` blank runs.
  HandPara* Lines(const std::string& text, int lines, int align, int lineWidth, int gaps) {
    HandPara* h = Hand(text);
    for (int i = 0; i < lines; ++i) {
      EXPECT_TRUE(VparaAddLine(&h->vp, h->para.text, 15 * i));
      h->vp.lineWidth[static_cast<size_t>(i)] = static_cast<int16_t>(lineWidth);
      h->vp.lineGaps[static_cast<size_t>(i)] = static_cast<int16_t>(gaps);
    }
    h->vp.align = align;
    return h;
  }
  std::string Url(int i) { return view->linkAreas[i].url; }
};

TEST_F(HotAreaTest, LineAlignment) {
  const std::string centre = Tag("B") + " " + std::string("\x7f\x00\x00\x67", 4) + "text";
  struct Case {
    const char* name;
    std::string text;
    int align, line, lines, width, lineWidth, gaps, openCentres;
    int x, extra, remainder;
  } cases[] = {
      {"left", "text", 0, 0, 1, 500, 100, 3, 0, 18, 0, 0},
      {"centre", "text", 1, 0, 1, 500, 100, 3, 0, 218, 0, 0},
      {"right", "text", 2, 0, 1, 500, 100, 3, 0, 418, 0, 0},
      // 401 free pixels over three blank runs: two gaps of 200, one more on the first.
      {"justified", "a b c ", 3, 0, 2, 500, 99, 3, 0, 18, 200, 1},
      {"justified last line", "a b c", 3, 1, 2, 500, 99, 3, 0, 18, 0, 0},
      {"justified, ended by BR", "a b c", 3, 0, 2, 500, 99, 1, 0, 18, 0, 0},
      {"justified, overfull", "a b c", 3, 0, 2, 500, 600, 3, 0, 18, 0, 0},
      // Wider than the band: never left of the left limit.
      {"centre, too wide", "text", 1, 0, 1, 300, 500, 1, 0, 18, 0, 0},
      {"right, too wide", "text", 2, 0, 1, 300, 500, 1, 0, 18, 0, 0},
      // A centring item among the invisible items that begin the line.
      {"centring item", centre, 0, 0, 1, 500, 100, 1, 0, 218, 0, 0},
      {"centring item after text", "ab" + std::string("\x7f\x00\x00\x67", 4), 0, 0, 1, 500, 100, 1, 0, 18, 0, 0},
      {"centring open from before", "text", 2, 0, 1, 500, 100, 1, 1, 218, 0, 0},
  };
  for (const Case& c : cases) {
    HandPara* h = Lines(c.text, c.lines, c.align, c.lineWidth, c.gaps);
    view->centreDepth = c.openCentres;
    int extra = -1, remainder = -1;
    const int x = LineAlign(view, &h->vp, c.line, 18, c.width, h->para.text, 18, &extra, &remainder);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(extra, c.extra) << c.name;
    EXPECT_EQ(remainder, c.remainder) << c.name;
    EXPECT_EQ(view->centreDepth, c.openCentres) << c.name << ": the centring depth comes back";
  }
}

TEST_F(HotAreaTest, LinkWrappedOverTwoLines) {
  const std::string a = Tag("A", "HREF=\"http://h/x.html\"");
  HandPara* h = Hand("see " + a + "two lines" + EndTag("A") + " more");
  const char* open = h->At(4);
  const char* close = h->At(4 + a.size() + 9);
  // Line 1: the link opens at x 50 and the line ends at 120.
  LinkLineStart(view, 18, 0, 15);
  EXPECT_EQ(LineItemHotAreas(view, &h->vp, open, 50, 0, 15), open + a.size());
  EXPECT_EQ(view->styleDepth, 1);
  LinkLineEnd(view, 120);
  // Line 2: it goes on from the left edge and closes at 60.
  LinkLineStart(view, 18, 15, 30);
  LineItemHotAreas(view, &h->vp, close, 60, 15, 30);
  LinkLineEnd(view, 100);
  EXPECT_EQ(view->styleDepth, 0);
  EXPECT_EQ(view->openLinkUrl, nullptr);
  ASSERT_EQ(view->linkCount, 2);
  const LinkArea& first = view->linkAreas[0];
  const LinkArea& second = view->linkAreas[1];
  EXPECT_EQ(Url(0), "http://h/x.html");
  EXPECT_EQ(Url(1), "http://h/x.html");
  EXPECT_NE(first.url, second.url);  // each area owns its copy
  EXPECT_EQ(first.left, 50);
  EXPECT_EQ(first.right, 120);
  EXPECT_EQ(first.top, 0);
  EXPECT_EQ(first.bottom, 15);
  EXPECT_EQ(second.left, 18);
  EXPECT_EQ(second.right, 60);
  EXPECT_EQ(second.top, 15);
  EXPECT_EQ(second.bottom, 30);
  for (const LinkArea* l : {&first, &second}) {
    EXPECT_EQ(l->para, &h->para);
    EXPECT_EQ(l->itemOffset, 4);
    EXPECT_EQ(l->flags, 0u);
  }
}

TEST_F(HotAreaTest, LinkAreaFlagsAndTableLimit) {
  const std::string img = Tag("IMG", "SRC=i.gif");
  const std::string a = Tag("A", "HREF=u");
  HandPara* h = Hand(img + a);
  LinkAreaAdd(view, "i.gif", h->At(0), &h->para, true, 0, 10, 0, 10);
  LinkAreaAdd(view, "#map", h->At(0), &h->para, false, 0, 10, 0, 10);
  LinkAreaAdd(view, "u", h->At(img.size()), &h->para, false, 0, 10, 0, 10);
  LinkAreaAdd(view, "far", nullptr, nullptr, false, -40000, 40000, 0, 10);
  ASSERT_EQ(view->linkCount, 4);
  EXPECT_EQ(view->linkAreas[0].flags, kLinkAreaImage);
  EXPECT_EQ(view->linkAreas[1].flags, kLinkAreaUsemap);
  EXPECT_EQ(view->linkAreas[2].flags, 0u);
  EXPECT_EQ(view->linkAreas[2].itemOffset, static_cast<int32_t>(img.size()));
  EXPECT_EQ(view->linkAreas[3].left, -32768);
  EXPECT_EQ(view->linkAreas[3].right, 32767);
  // The table stops growing at 2320 entries (2320 x 28 + 560 = 65520 bytes):
  // later areas are dropped.
  for (int i = 0; i < 3000; ++i) LinkAreaAdd(view, "u", nullptr, nullptr, false, i, i + 1, 0, 1);
  EXPECT_EQ(view->linkCapacity, 2320);
  EXPECT_EQ(view->linkCount, 2320);
  ViewClearLinksAndAnchors(view);
  EXPECT_EQ(view->linkCount, 0);
  EXPECT_EQ(view->linkAreas, nullptr);
}

TEST_F(HotAreaTest, AnchorNamedTwiceKeepsTheLaterPlace) {
  const std::string first = Tag("A", "NAME=x");
  const std::string map = Tag("MAP", "NAME=m");
  const std::string id = Tag("A", "ID=i");
  const std::string second = Tag("A", "NAME=x");
  HandPara* h = Hand(first + "one" + EndTag("A") + map + EndTag("MAP") + id + EndTag("A") + second + "two");
  view->viewFlags = 0;
  size_t at = 0;
  LineItemHotAreas(view, &h->vp, h->At(at), 30, 0, 15);
  EXPECT_TRUE(view->viewFlags & kViewFlagEditHook);
  at = first.size() + 3 + EndTag("A").size();
  LineItemHotAreas(view, &h->vp, h->At(at), 40, 0, 15);
  at += map.size() + EndTag("MAP").size();
  LineItemHotAreas(view, &h->vp, h->At(at), 50, 0, 15);
  at += id.size() + EndTag("A").size();
  HandPara* later = Hand(second + "two");
  LineItemHotAreas(view, &later->vp, later->At(0), 70, 45, 60);
  ViewRestoreNesting(view, 0, 0, false);
  ASSERT_EQ(view->anchorCount, 3);
  const int x = ViewFindAnchor(view, "x");
  ASSERT_GE(x, 0);
  EXPECT_EQ(view->anchors[x].y, 45);
  EXPECT_EQ(view->anchors[x].x, 70);
  EXPECT_EQ(view->anchors[x].para, &later->para);
  EXPECT_EQ(view->anchors[x].offset, 0);
  EXPECT_GE(ViewFindAnchor(view, "m"), 0);
  EXPECT_GE(ViewFindAnchor(view, "i"), 0);
  EXPECT_EQ(ViewFindAnchor(view, "X"), -1);  // names match with case
  EXPECT_EQ(ViewFindAnchor(view, nullptr), -1);
  // An empty name names nothing.
  EXPECT_EQ(AnchorAdd(view, "", h->At(0), 0, &h->para, 0), -1);
  EXPECT_EQ(view->anchorCount, 3);
}

TEST_F(HotAreaTest, AnchorOffsetsBeyondSixteenBits) {
  std::string text(40000, 'a');
  HandPara* h = Hand(text);
  const int i = AnchorAdd(view, "far", h->At(35000), 10, &h->para, 99999);
  ASSERT_GE(i, 0);
  EXPECT_EQ(view->anchors[i].offset, -1);
  EXPECT_EQ(view->anchors[i].x, 32767);
  const int j = AnchorAdd(view, "near", h->At(300), 10, &h->para, 5);
  EXPECT_EQ(view->anchors[j].offset, 300);
}

TEST_F(HotAreaTest, InlineImageMapClosesTheLink) {
  const std::string a = Tag("A", "HREF=u");
  const std::string img = Tag("IMG", "SRC=i.gif USEMAP=#m");
  HandPara* h = Hand(a + "ab" + img + "cd" + EndTag("A"));
  const char* item = h->At(a.size() + 2);
  int16_t asc = 0, desc = 0;
  InlineObjectMeasure(view, &h->vp, item, kInlineBuild, 0, 0, &asc, &desc);
  // Placed at x 34 on a baseline at 40: box 26 x 24 from y 18, the picture
  // itself from y 20 to 40.
  InlineObjectMeasure(view, &h->vp, item, kInlinePlace, 34, 40, &asc, &desc);
  LineItemHotAreas(view, &h->vp, h->At(0), 18, 0, 30);
  LineItemHotAreas(view, &h->vp, item, 34, 0, 30);
  EXPECT_EQ(view->openLinkUrl, nullptr);
  ViewRestoreNesting(view, 0, 0, false);
  ASSERT_EQ(view->linkCount, 2);
  EXPECT_EQ(Url(0), "u");
  EXPECT_EQ(view->linkAreas[0].right, 34);
  EXPECT_EQ(Url(1), "#m");
  EXPECT_EQ(view->linkAreas[1].flags, kLinkAreaUsemap);
  EXPECT_EQ(view->linkAreas[1].left, 37);
  EXPECT_EQ(view->linkAreas[1].right, 57);
  EXPECT_EQ(view->linkAreas[1].top, 0);
  EXPECT_EQ(view->linkAreas[1].bottom, 40);
  EXPECT_EQ(view->linkAreas[1].itemOffset, static_cast<int32_t>(a.size() + 2));
}

TEST_F(HotAreaTest, InlineImageWithoutAnEntryHasNoArea) {
  HandPara* h = Hand("a" + Tag("IMG", "SRC=i.gif") + "b");
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, nullptr, nullptr);
  LineItemHotAreas(view, &h->vp, h->At(1), 26, 0, 30);
  EXPECT_EQ(view->linkCount, 0);
}

TEST_F(HotAreaTest, FloatingImages) {
  const std::string a = Tag("A", "HREF=link.html");
  const std::string map = Tag("IMG", "SRC=m.gif ALIGN=left USEMAP=#nav");
  const std::string plain = Tag("IMG", "SRC=p.gif ALIGN=right");
  HandPara* h = Hand(a + map + plain + EndTag("A"));
  const char* mapItem = h->At(a.size());
  const char* plainItem = h->At(a.size() + map.size());
  InlineObjectMeasure(view, &h->vp, mapItem, kInlineBuild, 0, 0, nullptr, nullptr);
  InlineObjectMeasure(view, &h->vp, plainItem, kInlineBuild, 0, 0, nullptr, nullptr);
  ASSERT_EQ(h->vp.objectCount, 2);
  InlineObject* m = &h->vp.objects[0];
  InlineObject* p = &h->vp.objects[1];
  m->x = 0;
  m->y = 100;
  p->x = 500;
  p->y = 100;
  // Outside any link the plain float (no image entry yet) has no area.
  EXPECT_EQ(InlineObjectMeasure(view, &h->vp, plainItem, kInlineHotAreas, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(view->linkCount, 0);
  // In the link: the map float gets its map, the plain one the link.
  LineItemHotAreas(view, &h->vp, h->At(0), 18, 90, 120);
  InlineObjectMeasure(view, &h->vp, mapItem, kInlineHotAreas, 0, 0, nullptr, nullptr);
  InlineObjectMeasure(view, &h->vp, plainItem, kInlineHotAreas, 0, 0, nullptr, nullptr);
  ASSERT_EQ(view->linkCount, 2);
  EXPECT_EQ(Url(0), "#nav");
  EXPECT_EQ(view->linkAreas[0].flags, kLinkAreaUsemap);
  EXPECT_EQ(view->linkAreas[0].left, 4);
  EXPECT_EQ(view->linkAreas[0].right, 24);
  EXPECT_EQ(view->linkAreas[0].top, 104);
  EXPECT_EQ(view->linkAreas[0].bottom, 124);
  EXPECT_EQ(Url(1), "link.html");
  EXPECT_EQ(view->linkAreas[1].flags, 0u);
  EXPECT_EQ(view->linkAreas[1].itemOffset, 0);
  EXPECT_EQ(view->linkAreas[1].left, 504);
  ViewRestoreNesting(view, 0, 0, false);
}

// An image cache stand-in whose entries are loaded.
uint32_t loaded(const ImageEntry*) { return kImageLoaded; }
int entryTag = 0;
ImageEntry* EntryFor(View*, const char*, bool) { return reinterpret_cast<ImageEntry*>(&entryTag); }
const char* EntryUrl(const ImageEntry*) { return "http://h/img/p.gif"; }
bool EntrySize(const ImageEntry*, int* w, int* h) {
  *w = *h = 20;
  return true;
}

TEST_F(HotAreaTest, LoadedImagesGetImageAreas) {
  InlineObjectHooks hooks;
  hooks.imageEntryFor = EntryFor;
  hooks.imageEntryFlags = loaded;
  hooks.imageEntryUrl = EntryUrl;
  hooks.imageEntrySize = EntrySize;
  InlineObjectHooksInstall(hooks);
  const std::string inl = Tag("IMG", "SRC=p.gif");
  const std::string flt = Tag("IMG", "SRC=p.gif ALIGN=left");
  HandPara* h = Hand("a" + inl + flt);
  InlineObjectMeasure(view, &h->vp, h->At(1), kInlineBuild, 0, 0, nullptr, nullptr);
  InlineObjectMeasure(view, &h->vp, h->At(1 + inl.size()), kInlineBuild, 0, 0, nullptr, nullptr);
  LineItemHotAreas(view, &h->vp, h->At(1), 8, 0, 30);
  InlineObjectMeasure(view, &h->vp, h->At(1 + inl.size()), kInlineHotAreas, 0, 0, nullptr, nullptr);
  ASSERT_EQ(view->linkCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Url(i), "http://h/img/p.gif");
    EXPECT_EQ(view->linkAreas[i].flags, kLinkAreaImage);
  }
  EXPECT_EQ(view->linkAreas[0].left, 11);
  EXPECT_EQ(view->linkAreas[0].right, 31);
}

TEST_F(HotAreaTest, OpenLinkFollowsNewLines) {
  // Nothing happens to the link state while no link is open.
  LinkLineStart(view, 18, 0, 15);
  LinkLineEnd(view, 200);
  EXPECT_EQ(view->linkCount, 0);
  // A link that ends where it began adds no area; a new A ends the open one.
  LinkOpen(view, "a.html", 40, 0, 15, nullptr, nullptr);
  LinkFlush(view, 40, false);
  EXPECT_EQ(view->linkCount, 0);
  LinkOpen(view, "b.html", 90, 0, 15, nullptr, nullptr);
  LinkFlush(view, 130, true);
  ASSERT_EQ(view->linkCount, 2);
  EXPECT_EQ(Url(0), "a.html");
  EXPECT_EQ(view->linkAreas[0].right, 90);
  EXPECT_EQ(Url(1), "b.html");
  EXPECT_EQ(view->openLinkUrl, nullptr);
  // Clearing while a link is still open frees it too.
  LinkOpen(view, "c.html", 0, 0, 15, nullptr, nullptr);
  ViewClearLinksAndAnchors(view);
  EXPECT_EQ(view->openLinkUrl, nullptr);
}

}  // namespace

namespace {

// Through the whole layout: the page's lines walked for hot areas.
class LaidOutHotAreaTest : public LayoutTest {};

TEST_F(LaidOutHotAreaTest, WrappedLinkAndNamedAnchors) {
  View* v = Layout("<P>Start <A HREF=\"http://h/x.html\">one two three four five six seven eight</A> end"
                   "<P><A NAME=here>named</A> and <A NAME=here>again</A>",
                   200, 400);
  ViewCollectHotAreas(v);
  // In a 200-pixel pane: "Start one two three" | "four five six seven" |
  // "eight end": the link starts after "Start " (18 + 44) and each line's
  // part ends after its last word.
  ASSERT_EQ(v->linkCount, 3);
  const int left[] = {62, 18, 18}, right[] = {158, 158, 58};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(v->linkAreas[i].url, "http://h/x.html");
    EXPECT_EQ(v->linkAreas[i].left, left[i]) << i;
    EXPECT_EQ(v->linkAreas[i].right, right[i]) << i;
    EXPECT_LT(v->linkAreas[i].top, v->linkAreas[i].bottom);
    if (i > 0) {
      EXPECT_EQ(v->linkAreas[i].top, v->linkAreas[i - 1].bottom);
    }
  }
  // One anchor, at the second NAME: after "named and " (18 + 40 + 4 + 24 + 4).
  ASSERT_EQ(v->anchorCount, 1);
  EXPECT_EQ(v->anchors[0].x, 90);
  EXPECT_GE(v->anchors[0].y, v->linkAreas[2].bottom);  // the next paragraph
}

TEST_F(LaidOutHotAreaTest, FloatingImageTakesNoRoomInItsLine) {
  View* v = Layout("<P>ab<IMG SRC=f.gif ALIGN=left WIDTH=40 HEIGHT=40>cd", 600, 400);
  std::vector<vpara*> leaves = Leaves(v);
  ASSERT_FALSE(leaves.empty());
  vpara* vp = leaves[0];
  ASSERT_EQ(vp->objectCount, 1);
  EXPECT_TRUE(vp->objects[0].flags & kObjLeftFloat);
  ASSERT_GE(vp->lineCount, 1);
  // "abcd" only: four bytes of 8 pixels.
  EXPECT_EQ(vp->lineWidth[0], 32);
}

}  // namespace
