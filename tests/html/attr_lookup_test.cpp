// Looking one attribute up in an attribute text: the same answers as reading
// the whole list, whatever the case, quoting, spacing or junk of the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/namevalue.h"
#include "html/lhtml.h"

namespace {

struct Found {
  bool found = false;
  std::string value;
};

Found Lookup(const std::string& attrs, const char* name, int size = 256) {
  std::string buf(static_cast<size_t>(size), 'x');
  Found f;
  f.found = html_find_attr(attrs.data(), static_cast<int>(attrs.size()), TAG_TD, buf.data(), size, name,
                           nullptr) != nullptr;
  f.value = buf.c_str();
  return f;
}

// The first entry of that name in the whole list, its value cut to a buffer
// of `size` bytes.
Found FromList(const std::string& attrs, const char* name, int size = 256) {
  NameValueList* list = html_attr_list_parse(TAG_TD, attrs.c_str());
  Found f;
  for (int i = 0; list && i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    if (e.name && mystricmp(e.name, name) == 0) {
      f.found = true;
      f.value = e.value ? e.value : "";
      break;
    }
  }
  nvlist_free(list);
  if (f.value.size() > static_cast<size_t>(size - 1)) f.value.resize(static_cast<size_t>(size - 1));
  return f;
}

TEST(HtmlAttrLookup, Cases) {
  struct Case {
    const char* attrs;
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"WIDTH=50", "WIDTH", true, "50"},
      {"width=50", "WIDTH", true, "50"},
      {"WIDTH=50", "width", true, "50"},
      {"WiDtH = \"50%\"", "WIDTH", true, "50%"},
      {"widths=1 WIDTH=2", "WIDTH", true, "2"},
      {"WID=1 WIDTH=2", "WIDTH", true, "2"},
      {"WIDTH=1 WIDTH=2", "WIDTH", true, "1"},
      {"NOWRAP ALIGN=left", "NOWRAP", true, ""},
      {"NOWRAP ALIGN=left", "ALIGN", true, "left"},
      {"ALIGN=", "ALIGN", true, ""},
      {"TITLE='it&#39;s' ALT=\"say &quot;hi&quot;\"", "TITLE", true, "it's"},
      {"TITLE='it&#39;s' ALT=\"say &quot;hi&quot;\"", "ALT", true, "say \"hi\""},
      {"ALT=\"a b\" B=c", "B", true, "c"},
      {"ALT=\"open B=c", "B", false, ""},
      {"\"junk\" COLSPAN=3", "COLSPAN", true, "3"},
      {"= ROWSPAN=2", "ROWSPAN", true, "2"},
      {"= = ROWSPAN=2", "ROWSPAN", false, ""},  // the second "=" gives the first its value
      {"ALIGN=center", "ALIGNX", false, ""},
      {"ALIGN=center", "ALIG", false, ""},
      {"", "ALIGN", false, ""},
      {"\t\n ALIGN\t=\nright", "ALIGN", true, "right"},
      {"data-x.y=1", "DATA-X.Y", true, "1"},
      {"\xe9t\xe9=1 A=2", "A", true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attrs) + " / " + c.name);
    const Found f = Lookup(c.attrs, c.name);
    EXPECT_EQ(f.found, c.found);
    EXPECT_EQ(f.value, c.value);
    const Found l = FromList(c.attrs, c.name);
    EXPECT_EQ(f.found, l.found);
    EXPECT_EQ(f.value, l.value);
  }
}

TEST(HtmlAttrLookup, ShortBuffersAndPositions) {
  EXPECT_EQ(Lookup("BGCOLOR=\"#FFCC00\"", "BGCOLOR", 4).value, "#FF");
  EXPECT_EQ(Lookup("T=\"&quot;&quot;&quot;\"", "T", 3).value, "\"\"");
  EXPECT_EQ(Lookup("A=1", "A", 1).value, "");
  const std::string attrs = "  X=1 ALIGN = \"left\" Y=2";
  const char* after = nullptr;
  const char* at = html_find_attr(attrs.data(), static_cast<int>(attrs.size()), TAG_TD, nullptr, 0, "align", &after);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at - attrs.data(), 6);
  EXPECT_EQ(after - attrs.data(), 20);
  // Only the given length is read.
  EXPECT_FALSE(Lookup(std::string("A=1 B=2").substr(0, 4), "B").found);
}

// A text changed in place, or the same bytes elsewhere, between lookups:
// each lookup reads the bytes it is given now.
TEST(HtmlAttrLookup, TextChangedBetweenLookups) {
  char text[] = "ALIGN=left WIDTH=10";
  const int len = static_cast<int>(std::strlen(text));
  char buf[32];
  ASSERT_TRUE(html_find_attr(text, len, TAG_TD, buf, sizeof buf, "WIDTH", nullptr));
  EXPECT_STREQ(buf, "10");
  std::memcpy(text + 11, "HEIGHT=9", 8);  // "ALIGN=left HEIGHT=9" now, the same length
  EXPECT_FALSE(html_find_attr(text, len, TAG_TD, buf, sizeof buf, "WIDTH", nullptr));
  ASSERT_TRUE(html_find_attr(text, len, TAG_TD, buf, sizeof buf, "HEIGHT", nullptr));
  EXPECT_STREQ(buf, "9");
  text[6] = 'r', text[7] = 'i', text[8] = 'g', text[9] = 'h';
  ASSERT_TRUE(html_find_attr(text, len, TAG_TD, buf, sizeof buf, "ALIGN", nullptr));
  EXPECT_STREQ(buf, "righ");
  // The same bytes at another address give places in that copy.
  std::string copy = std::string("xx") + text;
  const char* after = nullptr;
  const char* at = html_find_attr(copy.data() + 2, len, TAG_TD, nullptr, 0, "HEIGHT", &after);
  EXPECT_EQ(at, copy.data() + 13);
  EXPECT_EQ(after, copy.data() + 2 + len);
  // Shorter and longer texts sharing a start.
  EXPECT_FALSE(html_find_attr(text, 10, TAG_TD, buf, sizeof buf, "HEIGHT", nullptr));
  ASSERT_TRUE(html_find_attr(text, 10, TAG_TD, buf, sizeof buf, "ALIGN", nullptr));
  EXPECT_STREQ(buf, "righ");
  const std::string longer = std::string(text) + " " + std::string(3000, 'Q') + "=1 LAST=yes";
  ASSERT_TRUE(html_find_attr(longer.data(), static_cast<int>(longer.size()), TAG_TD, buf, sizeof buf, "last", nullptr));
  EXPECT_STREQ(buf, "yes");
}

// Attribute texts made of a small alphabet of names, values, quotes, blanks
// and junk: every lookup agrees with the whole list.
TEST(HtmlAttrLookup, AgreesWithTheListOnMixedTexts) {
  static const char* const kPieces[] = {"ALIGN", "align", "AlIgN", "WIDTH", "W", "=", " ", "\t", "\"", "'",
                                        "x", "50%", "&quot;", "&#39;", "-", ".", "!", "\xe9", "NOWRAP", "\n"};
  static const char* const kNames[] = {"ALIGN", "width", "W", "NOWRAP", "X", "!"};
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string attrs;
    const uint32_t pieces = next(12);
    for (uint32_t i = 0; i < pieces; ++i) attrs += kPieces[next(sizeof kPieces / sizeof *kPieces)];
    for (const char* name : kNames) {
      SCOPED_TRACE("[" + attrs + "] " + name);
      const int size = 1 + static_cast<int>(next(12));
      const Found f = Lookup(attrs, name, size), l = FromList(attrs, name, size);
      ASSERT_EQ(f.found, l.found);
      ASSERT_EQ(f.value, l.value);
    }
  }
}

}  // namespace
