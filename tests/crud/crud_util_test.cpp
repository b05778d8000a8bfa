// The path and URL forms the handlers rely on for safety.
#include <string>

#include "crud/crud_util.h"
#include "crud_test_util.h"

namespace {

// Pins how references are resolved against a base, how containment in a folder is decided, which
// outside names are accepted, and how text is unescaped and escaped. The tests call plain
// functions on text and use no fixture, so the layer is neither reset nor ticked.
TEST(CrudUtilTest, ResolveAgainstUrlsAndPaths) {
  // The base loses its last component first: "../up.html" against "/srv/site/map.wdm" drops the
  // file, then "site", giving "/srv/up.html". A lone "#top" or "?q=2" is added to the whole base
  // instead.
  struct Case {
    const char* base;
    const char* rel;
    const char* want;
  } cases[] = {
      {"http://h/a/b.html", "c.html", "http://h/a/c.html"},
      {"http://h/a/b.html", "../c.html", "http://h/c.html"},
      {"http://h/a/b.html", "../../../c.html", "http://h/c.html"},  // never above the host
      {"http://h/a/b.html", "/x/y", "http://h/x/y"},
      {"http://h/a/b.html", "//other/z", "http://other/z"},
      {"http://h/a/b.html", "http://k/q?x=1#f", "http://k/q?x=1#f"},
      {"http://h/a/b.html", "#top", "http://h/a/b.html#top"},
      {"http://h/a/b.html", "?q=2", "http://h/a/b.html?q=2"},
      {"http://h", "p.html", "http://h/p.html"},
      {"/srv/site/map.wdm", "page.html#s", "/srv/site/page.html#s"},
      {"/srv/site/map.wdm", "../up.html", "/srv/up.html"},
      {"/srv/site/map.wdm", "/abs.html", "/abs.html"},
      {"/srv/site/", "./sub/./p.html", "/srv/site/sub/p.html"},
      {"http://h/a/", "mailto:x@y", "mailto:x@y"},
  };
  for (const Case& c : cases) EXPECT_EQ(crud_url_resolve(c.base, c.rel), c.want) << c.base << " + " << c.rel;
}

TEST(CrudUtilTest, ContainmentIsByComponents) {
  // Dot components are worked out before comparing: "/srv/base/a/../../base/b" climbs to "/srv"
  // and comes back inside.
  struct Case {
    const char* base;
    const char* path;
    bool within;
  } cases[] = {
      {"/srv/base", "/srv/base", true},        {"/srv/base", "/srv/base/a/b", true},
      {"/srv/base/", "/srv/base/a", true},     {"/srv/base", "/srv/base2/a", false},
      {"/srv/base", "/srv/base/../x", false},  {"/srv/base", "/srv/base/a/../../base/b", true},
      {"/srv/base", "/srv", false},            {"/", "/anything", true},
      {"/srv/base", "/srv/base/a:b/c", true},  {"/", "relative", false},
      {"site", "site/a:b", true},              {"site", "sitex", false},
  };
  for (const Case& c : cases) EXPECT_EQ(crud_path_within(c.base, c.path), c.within) << c.base << " " << c.path;
}

TEST(CrudUtilTest, NamesFromOutside) {
  // ".." is refused as a component, not as two characters within a name.
  for (const char* ok : {"a.html", "sub/b.gif", "x..y.html", ".hidden"}) EXPECT_TRUE(crud_safe_relative_name(ok)) << ok;
  for (const char* bad : {"", "/abs", "..", "../x", "a/../../x", "a\\b", "C:x", "a//b", "a/", "./a", "a/.", "tab\there"})
    EXPECT_FALSE(crud_safe_relative_name(bad)) << bad;
}

TEST(CrudUtilTest, UnescapeRefusesNulAndEncodedSeparators) {
  std::string out;
  EXPECT_TRUE(crud_unescape_path("a%20b%2e%41", &out, true));
  EXPECT_EQ(out, "a b.A");
  EXPECT_TRUE(crud_unescape_path("50%", &out, true));  // a lone "%" stays
  EXPECT_EQ(out, "50%");
  // A NUL would end the text early for C functions, so it is refused even where encoded separators
  // are allowed.
  EXPECT_FALSE(crud_unescape_path("a%00b", &out, false));
  EXPECT_FALSE(crud_unescape_path("a%2fb", &out, true));
  EXPECT_FALSE(crud_unescape_path("a%5Cb", &out, true));
  EXPECT_TRUE(crud_unescape_path("a%2fb", &out, false));
  EXPECT_EQ(out, "a/b");
}

TEST(CrudUtilTest, EscapesForPages) {
  EXPECT_EQ(crud_html_escape("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
  // A raw "#" or "?" in a link would start a fragment or a query.
  EXPECT_EQ(crud_href_escape("a b#c?.html"), "a%20b%23c%3F.html");
}

}  // namespace
