// Tables, characters, entities, elements and item walkers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "html/lhtml.h"

// Checks the lookups between HTML names and numeric codes in both directions, then the calls that
// find word ends and measure text with tag items embedded in it. The first test runs
// html_init_tables before walking the tables row by row. The folded lookup takes a pointer and a
// length, and html_tag_code serves as its reference.
TEST(HtmlTables, CountsAndDuplicateRows) {
  html_init_tables();
  int dir = 0, amp = 0, at = 0;
  for (const HtmlElement& e : HtmlElementTable) dir += std::strcmp(e.name, "DIR") == 0;
  for (const HtmlEntity& e : HtmlEntityTable) (e.name[0] == '&' ? amp : at)++;
  EXPECT_EQ(kHtmlElementCount, 98);
  EXPECT_EQ(dir, 2);
  EXPECT_EQ(amp, 69);
  EXPECT_EQ(at, 38);
}

TEST(HtmlTables, ElementLookups) {
  struct Case {
    const char* name;
    // Case is ignored and several names may share a code, as BQ and blockquote share 54. An empty
    // or unknown name gives 0xFE.
    int code;
  } cases[] = {{"blockquote", 54}, {"BQ", 54}, {"dir", 51}, {"menu", 51}, {"", 0xFE},
               {"NOSUCH", 0xFE}, {"!--", 0x20}, {"td", 65}, {"XMP", 127}, {"h7", 79}};
  for (const Case& c : cases) EXPECT_EQ(html_tag_code(c.name), c.code) << c.name;
  EXPECT_STREQ(html_tag_name(54), "BLOCKQUOTE");
  EXPECT_STREQ(html_tag_name(51), "UL");
  EXPECT_STREQ(html_tag_name(119), "STRIKE");
  // The sum comes to 88.
  EXPECT_STREQ(html_tag_name(-128 + 0x80 - 128 + 128 + 88 - 0), "A");
  EXPECT_EQ(html_tag_name(0x67), nullptr);
  EXPECT_TRUE(html_tag_has_end(TAG_P));
  EXPECT_FALSE(html_tag_has_end(TAG_TD));
  EXPECT_FALSE(html_tag_has_end(0xFE));
}

// The tokenizer's lookup of a name it folded as it read: every name of the
// table, and names that are not (a letter more or less, a digit after),
// answer as html_tag_code answers.
TEST(HtmlTables, FoldedNameLookups) {
  std::vector<std::string> names;
  for (const HtmlElement& e : HtmlElementTable) {
    const std::string n = e.name;
    if (n == "!") continue;
    names.push_back(n);
    names.push_back(n + "X");
    names.push_back(n + "1");
    names.push_back(n.substr(0, n.size() - 1));
    names.push_back("X" + n);
  }
  for (const char* odd : {"", "Q", "Z", "H0", "H7", "H10", "TDTD", "TBODYS", "0", "9A"}) names.push_back(odd);
  // The reference is html_tag_code and not a fixed 0xFE, because a changed name may be an element
  // itself: BR cut short is B.
  for (const std::string& n : names)
    EXPECT_EQ(html_tag_code_upper(n.data(), n.size()), html_tag_code(n.c_str())) << '"' << n << '"';
}

TEST(HtmlTables, Entities) {
  EXPECT_EQ(html_entity_code("amp"), 38);
  EXPECT_EQ(html_entity_code("AMP"), 38);
  EXPECT_EQ(html_entity_code("AELIG"), 198);
  EXPECT_EQ(html_entity_code("aelig"), 230);
  EXPECT_EQ(html_entity_code("hyphen"), 173);
  EXPECT_EQ(html_entity_code("nosuch"), -1);
  EXPECT_STREQ(html_entity_for_code(168), "@die");
  EXPECT_STREQ(html_entity_for_code(186), "@masculine");
  EXPECT_STREQ(html_entity_for_code(173), "@hyphen");
  EXPECT_STREQ(html_entity_for_code(32), "@emsp");
  EXPECT_EQ(html_entity_for_code('"'), nullptr);
}

TEST(HtmlTables, NumericReferences) {
  struct Case {
    const char* digits;
    // 63 is '?', the answer for 0, 127, no digits, the euro sign's 8364 and a number too big for
    // an integer. The Unicode dash 8212 becomes the Windows-1252 byte 151, and 65abc is read up to
    // the a.
    int code;
  } cases[] = {{"8212", 151}, {"0", 63}, {"127", 63}, {"8364", 63}, {"65abc", 65},
               {"8482", 153}, {"", 63}, {"99999999999999999999", 63}, {"233", 233}};
  for (const Case& c : cases) EXPECT_EQ(html_numeric_char(c.digits), c.code) << c.digits;
}

TEST(HtmlTables, WordEnd) {
  const char* t = " ab";
  EXPECT_EQ(html_word_end(t, 0), t + 1);
  const char* nul = "";
  EXPECT_EQ(html_word_end(nul, 0), nul);  // never past the NUL
  const char* soft = "ab\xAD" "cd";
  EXPECT_EQ(html_word_end(soft, 0), soft + 2);
  // With 1 as second argument the soft hyphen counts into the word, so the end moves from 2 to 3.
  EXPECT_EQ(html_word_end(soft, 1), soft + 3);
}

TEST(HtmlItems, LongAttributeAndSpans) {
  std::string attrs(40000, 'x');
  std::string text;
  // A tag item takes 4 bytes beyond its attributes and is filled in place, so the string needs its
  // 40004 bytes beforehand.
  text.resize(4 + attrs.size());
  html_put_tag(text.data(), 0, TAG_IMG, attrs.c_str());
  text += "ab";
  EXPECT_EQ(html_item_len(text.c_str()), 40004);
  EXPECT_EQ(html_text_len(text.c_str()), 40006);
  char sel[64];
  char* p = html_make_tag_attrs(sel, TAG_SELECT, nullptr);
  // The returned pointer stands just past the 4-byte item, which makes the span 4 + 3 = 7.
  std::strcpy(p, "opt");
  EXPECT_EQ(html_item_span(sel), 7);  // to the end: no end item
  EXPECT_TRUE(html_tagged_valid(text.data(), text.size()));
  EXPECT_FALSE(html_tagged_valid(text.data(), 100));  // item runs past the buffer
}
