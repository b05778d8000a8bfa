// Colour values, named colours and the two value parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/colour.h"

namespace {

// Drives the colour parsers with tables of text and expected values, because the same text gives
// different colours by different rules. Name lookup and ColourFromStyle may return a
// standard-colour index in the byte above the RGB value, as in 0x01FF0000 for red, while
// ColourFromAttr returns plain RGB. The last test takes the colour list through a callback and
// then measures how far apart two colours are.
TEST(Colour, Names) {
  EXPECT_EQ(ColourByName("RED"), 0x01FF0000);
  EXPECT_EQ(ColourByName("Aqua"), 0x0400FFFF);
  EXPECT_EQ(ColourByName("silver"), 0x0AC0C0C0);
  EXPECT_EQ(ColourByName("reddish"), -1);
  EXPECT_EQ(ColourByName(nullptr), -1);
  EXPECT_TRUE(ColourNameAtStart("Navy blue"));
  EXPECT_FALSE(ColourNameAtStart("#000080"));
}

TEST(Colour, FromStyle) {
  struct Case {
    const char* text;
    Colour withFlag;
    Colour without;
  } cases[] = {
      {"#F80", 0xFF8800, 0xFF8800},  // three digits: d x 17
      {"F80", 0xFF8800, 0xFF8800},
      {"#ff8000", 0xFF8000, 0xFF8000},
      {"#FFFF80000000", 0xFF8000, 0xFF8000},  // twelve digits: high bytes
      {"RED", 0x01FF0000, 0x01FF0000},
      {"rgb(300,-5,7)", 0xFF0007, 0xFF0007},  // clamped
      {"rgb(50%,100%,0%)", 0x7FFF00, 0x7FFF00},
      {"rgb( 1, 2, 3 )", 0x010203, 0x010203},
      {"12 34 56", 0x0C2238, 0x0C2238},
      {"ff 80 0", 0xFF8000, 0xFF8000},
      {"#12345", -1, kColourBlack},  // five digits fail
      {"", -1, kColourBlack},
      {"#ggg", -1, kColourBlack},
      {"99999999999999999999 1 1", 0xFF0101, 0xFF0101},  // no overflow
  };
  // The text is the same in both calls, so the flag alone decides what bad input gives: -1 when
  // true, black when false. A caller passing false can't tell "#ggg" from a real black.
  for (const auto& c : cases) {
    EXPECT_EQ(ColourFromStyle(c.text, true), c.withFlag) << c.text;
    EXPECT_EQ(ColourFromStyle(c.text, false), c.without) << c.text;
  }
}

// The attribute rule multiplies a single digit by 16, so "#fc0" gives F0, C0, 00, where the style
// rule would give FF, CC, 00.
TEST(Colour, FromAttr) {
  const Colour dflt = 0x123456;
  struct Case {
    const char* value;
    Colour want;
  } cases[] = {
      {"#FFF", 0xF0F0F0},  // three digits: d x 16
      {"#fc0", 0xF0C000},
      {"F80", 0xF08000},
      {"red", 0xFF0000},  // the named colour, without its index byte
      {"12 34 56", 0x0C2238},
      {"#ffcc00", 0xFFCC00},
      {"ffcc00", 0xFFCC00},
      {"#FFFF80000000", 0xFF8000},
      {"#fzz", 0xF00000},  // digits that do not read stay 0
      {"", dflt},
      {"bogus", dflt},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourFromAttr(c.value, dflt), c.want) << c.value;
  EXPECT_EQ(ColourFromAttr(nullptr, dflt), dflt);
}

void Collect(void* list, const char* name) { static_cast<std::vector<std::string>*>(list)->push_back(name); }

TEST(Colour, ListAndDistance) {
  std::vector<std::string> names;
  ColourListFill(Collect, &names, true);
  ASSERT_EQ(names.size(), 21u);  // 23 names less the three second spellings, plus Normal
  EXPECT_EQ(names[7], "darkgray");
  EXPECT_EQ(names[8], "gray");
  EXPECT_EQ(names[9], "lightgray");
  EXPECT_EQ(names.back(), "Normal");
  // The channels weigh differently: blue 0x13 counts 19 x 1, red 4 counts 4 x 6 = 24 and green 1
  // counts 3. The limit for close colours lies between 19 and 24.
  EXPECT_EQ(ColourDistance(kColourBlack, 0x000013), 19);
  EXPECT_TRUE(ColoursClose(kColourBlack, 0x000013));
  EXPECT_EQ(ColourDistance(kColourBlack, 0x040000), 24);
  EXPECT_FALSE(ColoursClose(kColourBlack, 0x040000));
  EXPECT_EQ(ColourDistance(0x000100, 0), 3);
}

}  // namespace
