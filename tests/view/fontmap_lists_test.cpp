// Family mapping, the FONT FACE cache, and list labels and TYPE values.
#include <string>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "html/lhtml.h"
#include "html/para.h"

#include "view/fontmap.h"
#include "view/lists.h"
#include "view_test_util.h"

namespace {

using FontMapTest = ViewTest;

// Each row maps a fresh font in place through FontFamilyMap, then reads the family back from that
// same font, so rows can't affect one another.
TEST_F(FontMapTest, FamiliesMapAsExpected) {
  struct Case {
    const char* requested;
    const char* family;
    uint32_t added;
    // 1 when an installed family matched, even by part of its name as with "dejavu"; 0 when a name
    // pattern or the final courier default chose the family.
    int exact;
  };
  const Case cases[] = {
      {"Times New Roman", "Times New Roman", 0, 1},
      {"Arial", "Arial", 0, 1},
      {"Courier New", "Courier New", 0, 1},
      {"Helvetica", "Helvetica", 0, 1},
      {"Liberation Sans", "Liberation Sans", 0, 1},
      {"dejavu", "DejaVu Sans", 0, 1},           // an installed family contains it
      {"Zapf Chancery", "times", 0x2, 0},       // serif, italic, nothing installed holds it
      {"Chicago", "Arial", 0x1, 0},  // no installed family holds "helvetica",
      {"Palatino Linotype", "times", 0, 0},
      {"lucidatypewriter", "courier", 0, 0},
      {"Gill Sans MT", "Arial", 0, 0},
      {"Roman", "times", 0, 0},
      {"Blackletter", "courier", 0, 0},         // no pattern: courier
  };
  for (const Case& c : cases) {
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, c.requested);
    uint32_t bits = 0;
    // Neither valid result, so a mapping that left exact unset would fail the check.
    int exact = -1;
    FontFamilyMap(f, &bits, &exact);
    EXPECT_EQ(FamilyOf(f), c.family) << c.requested;
    EXPECT_EQ(bits, c.added) << c.requested;
    EXPECT_EQ(exact, c.exact) << c.requested;
    xvt_font_destroy(f);
  }
}

TEST_F(FontMapTest, FaceListsChooseAndCache) {
  // Starts non-zero so that the 0 expected below shows FontFaceList overwrites the caller's value.
  uint32_t bits = 7;
  // The first listed name an installed family contains is chosen.
  XvtFont a = FontFaceList("Nonesuch, Liberation Sans, Times", &bits);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FamilyOf(a), "Liberation Sans");
  EXPECT_EQ(bits, 0u);
  // Compares handles, not names: the same list must give back the very same font. The test
  // destroys none of these fonts, because later lookups return them again.
  EXPECT_EQ(FontFaceList("Nonesuch, Liberation Sans, Times", &bits), a);
  // No name installed: the last one, mapped generically.
  XvtFont t = FontFaceList("Nonesuch, Other", &bits);
  EXPECT_EQ(FamilyOf(t), "courier");
  // A usable name already cached is taken at once from anywhere in a list.
  XvtFont arial = FontFaceList("Arial", &bits);
  EXPECT_EQ(FamilyOf(arial), "Arial");
  // Depends on the "Arial" lookup above having filled the cache.
  EXPECT_EQ(FontFaceList("Nonesuch, Arial, Times", &bits), arial);
  XvtFont z = FontFaceList("Nonesuch, Zapf Chancery", &bits);
  EXPECT_EQ(FamilyOf(z), "times");
  EXPECT_EQ(bits, 0x2u);
  EXPECT_EQ(FontFaceList("", &bits), FontFaceList("", &bits));
}

TEST(ListLabels, NumbersInEveryKind) {
  struct Case {
    long n;
    int kind;
    const char* text;
  };
  // Letters repeat rather than count in base 26: 28 gives (28 - 1) / 26 + 1 = 2 copies of letter
  // 27 % 26 = 1, counting from a = 0, hence "bb". Roman and letter kinds have no zero, so 0 leaves
  // just the "."; decimal prints zero and negatives.
  const Case cases[] = {
      {7, kListDecimal, "7."},        {-3, kListDecimal, "-3."},      {0, kListDecimal, "0."},
      {4, kListUpperRoman, "IV."},    {1994, kListUpperRoman, "MCMXCIV."}, {0, kListUpperRoman, "."},
      {3999, kListLowerRoman, "mmmcmxcix."}, {49, kListLowerRoman, "xlix."},
      {1, kListLowerAlpha, "a."},     {26, kListLowerAlpha, "z."},   {27, kListLowerAlpha, "aa."},
      {28, kListLowerAlpha, "bb."},   {53, kListLowerAlpha, "aaa."}, {2, kListUpperAlpha, "B."},
      {0, kListLowerAlpha, "."},
  };
  for (const Case& c : cases) {
    char buf[40];
    ListNumberText(nullptr, buf, sizeof buf, c.n, c.kind);
    EXPECT_STREQ(buf, c.text) << c.n << " kind " << c.kind;
  }
  // Letters stop where the buffer ends, leaving room for "." and the end.
  char small[5];
  // 79 needs four letters, but five bytes hold only three beside the "." and the terminator. The
  // Roman 3000 below fills the same buffer exactly.
  ListNumberText(nullptr, small, sizeof small, 79, kListLowerAlpha);  // "aaaa."
  EXPECT_STREQ(small, "aaa.");
  ListNumberText(nullptr, small, sizeof small, 3000, kListUpperRoman);
  EXPECT_STREQ(small, "MMM.");
}

TEST(ListLabels, WidthInTheTestFont) {
  xvt_test_app();
  // The override makes widths independent of the installed fonts. It outlives the font, so it must
  // be switched off again at the end or later tests would measure with it.
  xvtk_font_set_test_override(true);
  XvtFont f = xvt_font_create();
  xvt_font_set_size(f, 12);
  char buf[40];
  EXPECT_EQ(ListNumberText(f, buf, sizeof buf, 12, kListDecimal), 24);  // three bytes of 8
  xvt_font_destroy(f);
  xvtk_font_set_test_override(false);
}

TEST(ListLabels, TypeValues) {
  // The first argument is the type in force, returned when TYPE is missing or unknown. Case
  // matters here, as "a" and "A" differ, while the bullet names below match in either case.
  EXPECT_EQ(ListNumberType(2, "a"), 3);
  EXPECT_EQ(ListNumberType(2, "A"), 4);
  EXPECT_EQ(ListNumberType(2, "i"), 1);
  EXPECT_EQ(ListNumberType(0, "I"), 2);
  EXPECT_EQ(ListNumberType(3, "1"), 0);
  EXPECT_EQ(ListNumberType(3, "x"), 3);
  EXPECT_EQ(ListNumberType(3, nullptr), 3);
  EXPECT_EQ(ListBulletType(1, "CIRCLE"), 2);
  EXPECT_EQ(ListBulletType(1, "square"), 3);
  EXPECT_EQ(ListBulletType(1, "Disk"), 0);
  EXPECT_EQ(ListBulletType(1, "disc"), 1);
}

}  // namespace

namespace {

// A list node with items, each item with one leaf paragraph.
struct ListTree {
  Para* list;
  // One leaf per child, in child order and including children that aren't LI, so an index fits
  // both this and the case's children. The tree owns the paragraphs.
  std::vector<Para*> leaves;
  ListTree(int code, const char* attrs, const std::vector<std::pair<int, const char*>>& children) {
    list = ParaNew(code, nullptr);
    if (attrs) list->SetAttrs(mystrdup(attrs));
    // Points at the slot the next child goes into: first the list's child, then each sibling's
    // next, so the first child needs no special case.
    Para** link = &list->child;
    for (const auto& [childCode, childAttrs] : children) {
      Para* c = ParaNew(childCode, list);
      if (childAttrs) c->SetAttrs(mystrdup(childAttrs));
      Para* leaf = ParaNew(TAG_P, c);
      c->child = leaf;
      leaves.push_back(leaf);
      *link = c;
      link = &c->next;
    }
  }
  // Frees the whole tree from its root. A copied ListTree would free it twice, so keep each one in
  // place.
  ~ListTree() { html_free_paras(list); }
};

TEST(ListItems, Numbering) {
  struct Case {
    const char* what;
    const char* listAttrs;
    std::vector<std::pair<int, const char*>> children;
    // Children that aren't LI hold a 0 here only to keep the indexes aligned; the loop skips them.
    std::vector<long> numbers;  // per child
  };
  // SKIP passes over numbers before the item takes its own: after 3, SKIP=2 gives 3 + 2 + 1 = 6,
  // and a bare SKIP counts as one, giving 8. A nested list uses up no number. An unreadable START
  // falls back to 1, an unreadable VALUE just continues the count, and a huge VALUE is capped at
  // 1000000000.
  const Case cases[] = {
      {"START and VALUE", "START=5", {{TAG_LI, nullptr}, {TAG_LI, "VALUE=10"}, {TAG_LI, nullptr}}, {5, 10, 11}},
      {"SKIP", nullptr, {{TAG_LI, nullptr}, {TAG_LI, nullptr}, {TAG_LI, nullptr}, {TAG_LI, "SKIP=2"}, {TAG_LI, "SKIP"}}, {1, 2, 3, 6, 8}},
      {"nested list", nullptr, {{TAG_LI, nullptr}, {TAG_UL, nullptr}, {TAG_LI, nullptr}}, {1, 0, 2}},
      {"SEQNUM", "SEQNUM=7", {{TAG_LI, nullptr}}, {7}},
      {"START not a number", "START=x", {{TAG_LI, nullptr}, {TAG_LI, "VALUE=y"}}, {1, 2}},
      {"huge VALUE", nullptr, {{TAG_LI, "VALUE=99999999999999999999"}, {TAG_LI, nullptr}}, {1000000000, 1000000001}},
  };
  for (const Case& c : cases) {
    ListTree t(TAG_OL, c.listAttrs, c.children);
    for (size_t i = 0; i < c.children.size(); ++i) {
      if (c.children[i].first != TAG_LI) continue;
      EXPECT_EQ(ListItemNumber(t.leaves[i]), c.numbers[i]) << c.what << " item " << i;
      EXPECT_TRUE(ListIsFirstDescendant(ListFindItem(t.leaves[i]), t.leaves[i]));
    }
  }
  // Outside any list there is no item to find, yet the number is still 1.
  Para* lone = ParaNew(TAG_P, nullptr);
  EXPECT_EQ(ListItemNumber(lone), 1);
  EXPECT_EQ(ListFindItem(lone), nullptr);
  html_free_paras(lone);
}

}  // namespace
