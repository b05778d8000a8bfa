// Name/value lists, form encoding, URL escapes and base64.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/namevalue.h"

TEST(NameValue, GrowthAndLookup) {
  NameValueList* l = nvlist_new("f", "http://h/cgi", 0);
  // A new list has room for 8 entries. The eighth add fills it without growing, and the ninth
  // doubles the capacity to 16.
  EXPECT_EQ(l->capacity, 8);
  for (int i = 0; i < 8; ++i) nvlist_add(l, ("n" + std::to_string(i)).c_str(), "v", 0, 0);
  EXPECT_EQ(l->capacity, 8);
  nvlist_add(l, "n8", "v", 0, 0);
  EXPECT_EQ(l->capacity, 16);
  EXPECT_STREQ(nvlist_get(l, "n3"), "v");
  EXPECT_EQ(nvlist_get(l, "N3"), nullptr);
  nvlist_set(l, "n3", "w", 1, 2, nullptr);
  EXPECT_STREQ(nvlist_get(l, "n3"), "w");
  nvlist_remove(l, "n3");
  EXPECT_EQ(nvlist_get(l, "n3"), nullptr);
  // Nine entries less the removed one leave 8, which also shows that nvlist_set replaced the value
  // of n3 in place instead of appending a second n3.
  EXPECT_EQ(l->count, 8);
  NameValueList* c = nvlist_copy(l);
  EXPECT_STREQ(nvlist_get(c, "n8"), "v");
  nvlist_free(c);
  nvlist_free(l);
}

TEST(Encoding, FormEncoding) {
  NameValueList* l = nvlist_new("f", "http://h/cgi", 0);
  nvlist_add(l, "a b", "x/y:z", 0, 0);
  nvlist_add(l, "e", nullptr, 0, 0);
  nvlist_add(l, nullptr, "only", 0, 0);
  // With kind 0 the query follows the list's URL and a '?'; with kind 1 only the encoded pairs are
  // returned. A null value still gets its '=', while a null name leaves the bare value.
  EXPECT_STREQ(formdata_to_query(l), "http://h/cgi?a+b=x%2Fy%3Az&e=&only");
  l->kind = 1;
  EXPECT_STREQ(formdata_to_query(l), "a+b=x%2Fy%3Az&e=&only");
  nvlist_add(l, "big", std::string(5000, 'x').c_str(), 0, 0);
  // A 5000-byte value is refused with null, not cut short.
  EXPECT_EQ(formdata_to_query(l), nullptr);
  nvlist_free(l);
  NameValueList* d = formdata_decode(nullptr, "a+b=x%2fy&noval&c=");
  ASSERT_EQ(d->count, 3);
  EXPECT_STREQ(d->entries[0].name, "a b");
  EXPECT_STREQ(d->entries[0].value, "x/y");
  // A piece without '=' decodes to a value with a null name, the reverse of how formdata_to_query
  // writes such an entry.
  EXPECT_EQ(d->entries[1].name, nullptr);
  EXPECT_STREQ(d->entries[1].value, "noval");
  nvlist_free(d);
}

TEST(Encoding, UrlEscapes) {
  const char* plain = "http://h/a b";
  // Compares pointers: a space alone causes no copy. Once an 8-bit byte forces escaping, as in the
  // next check, the space becomes %20 too, and an existing %41 stays as it is.
  EXPECT_EQ(url_escape_8bit(plain), plain);
  EXPECT_STREQ(url_escape_8bit("http://h/caf\xE9 x%41"), "http://h/caf%E9%20x%41");
  EXPECT_STREQ(url_unescape("a%2fb%2Fc+d"), "a/b/c+d");
  EXPECT_STREQ(url_unescape("a%00b"), "a%00b");  // never cut the text short
  const char* none = "abc";
  EXPECT_EQ(url_unescape(none), none);
}

TEST(Encoding, Base64) {
  char out[32];
  // Seven bytes make two full groups of three and one byte over, so 3 * 4 = 12 characters, the
  // last two being padding.
  EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("user:pw"), 7, out), 12);
  EXPECT_STREQ(out, "dXNlcjpwdw==");
  // Every tail length pads correctly (the Basic credential of the web clients).
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"},
               {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}};
  for (const Case& c : cases) {
    int n = static_cast<int>(strlen(c.in));
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.in), n, out), static_cast<int>(strlen(c.want)));
    EXPECT_STREQ(out, c.want) << c.in;
  }
  unsigned char buf[16];
  EXPECT_EQ(base64_decode("  QQ==", buf, 16), 1);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(base64_decode("\tQUI=", buf, 16), 2);
  // The third byte is a guard: with a maximum of 2 it must keep its 0xEE.
  unsigned char small[3] = {0, 0, 0xEE};
  EXPECT_EQ(base64_decode("QUJDREVG", small, 2), 2);  // stops at the maximum
  EXPECT_EQ(small[2], 0xEE);
}
