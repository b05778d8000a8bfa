// URL and local path utilities: URL tests, components, joins and compares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/url.h"

namespace {

// Pins the results of the URL and local path helpers, mostly through tables of inputs and expected
// values run in a loop, with the input streamed into the message so that a failing row can be told
// from the rest. The tests share no state and can run in any order. Many rows come in pairs,
// because a URL and a local path are treated differently where a trailing "/", a "?" or a host is
// concerned. Helpers that fill a buffer get its size too, and small buffers check what happens
// when the text does not fit.
TEST(UrlTests, SkipPrefix) {
  const char* t = "HTTP://host/";
  // Letter case is ignored, and the result points into the text itself: "http:" has five
  // characters, so what is left starts at "//host/".
  EXPECT_EQ(skip_prefix("http:", t), t + 5);
  EXPECT_EQ(skip_prefix("ftp:", t), nullptr);
  EXPECT_EQ(skip_prefix("http:", static_cast<const char*>(nullptr)), nullptr);
  // A null prefix skips nothing and hands the text back, while a null text, one line up, gives
  // null.
  EXPECT_EQ(skip_prefix(nullptr, t), t);
  EXPECT_EQ(skip_prefix("http:", "htt"), nullptr);  // a short text is no match
}

TEST(UrlTests, KindsOfText) {
  struct Case {
    const char* text;
    // In these rows kind follows from the two flags before it: 0 when isUrl is 0, 1 for a URL
    // without an accepted scheme, 2 when hasScheme is 1. So "HTTP:page.html" has kind 1, but
    // "mailto:a@b" has kind 2 although it has no slashes either.
    int isUrl, hasScheme, kind, drive;
  } cases[] = {
      {"http://h/a", 1, 1, 2, 0},
      {"HTTP:page.html", 1, 0, 1, 0},  // scheme without slashes
      {"ftp:x", 1, 0, 1, 0},
      {"mailto:a@b", 1, 1, 2, 0},
      {"News:comp.x", 1, 1, 2, 0},
      {"pop://u@h/", 1, 1, 2, 0},
      {"internal://resource/x", 1, 1, 2, 0},
      {"x:/a", 1, 0, 1, 0},       // ":/" stands at the first "/"
      {"C:/dir/a", 1, 0, 1, 0},   // a Windows drive path written with "/" reads as a URL
      {"dir/a:b", 0, 0, 0, 0},    // ":" after the first "/" is a local path
      {"dir/x://y", 0, 0, 0, 0},
      {"/home/u/a.html", 0, 0, 0, 1},  // absolute local path
      {"a.html", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_url(c.text), c.isUrl) << c.text;
    EXPECT_EQ(url_has_scheme(c.text), c.hasScheme) << c.text;
    EXPECT_EQ(url_kind(c.text), c.kind) << c.text;
    EXPECT_EQ(path_has_drive(c.text), c.drive) << c.text;
  }
  // Null is answered like the empty text: no URL, kind 0.
  EXPECT_EQ(is_url(nullptr), 0);
  EXPECT_EQ(url_kind(nullptr), 0);
}

TEST(UrlTests, BasenameAndLastname) {
  struct Case {
    const char* text;
    const char* base;
    const char* last;
  } cases[] = {
      {"http://h/a/b.html", "b.html", "b.html"},
      {"http://h/a/", "", "a/"},
      {"http://h/a/b?x=1/2", "b?x=1/2", "b?x=1/2"},  // the query stays with its component
      {"/home/u/x.htm", "x.htm", "x.htm"},
      {"/home/u/", "", "u/"},
      {"name", "name", "name"},
      {"/", "", "/"},
      {"http://host", "host", "host"},
      {"/home/u/what?/x.html", "x.html", "x.html"},  // "?" is a file-name character locally
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(path_basename(c.text), c.base) << c.text;
    EXPECT_STREQ(path_lastname(c.text), c.last) << c.text;
  }
}

TEST(UrlTests, Folders) {
  EXPECT_EQ(url_is_folder("http://h/a/"), 1);
  EXPECT_EQ(url_is_folder("http://h"), 1);
  EXPECT_EQ(url_is_folder("ftp://h"), 1);
  EXPECT_EQ(url_is_folder("http://h/a"), 0);
  EXPECT_EQ(url_is_folder("/home/u/"), 1);
  EXPECT_EQ(url_is_folder("/home/u"), 0);
  EXPECT_EQ(path_is_folder("/home/u/"), 1);
  EXPECT_EQ(path_is_folder("http://h/a/"), 1);
  EXPECT_EQ(path_is_folder("http://h/a"), 0);
  EXPECT_EQ(path_is_folder(""), 0);
}

TEST(UrlTests, Compare) {
  EXPECT_EQ(url_compare("http://h/a/", "http://h/a"), 0);
  EXPECT_EQ(url_compare("http://h/a", "http://h/a/"), 0);
  // Just one trailing "/" is forgiven, so two against none still differ.
  EXPECT_NE(url_compare("http://h/a//", "http://h/a"), 0);  // one "/" only
  EXPECT_NE(url_compare("/home/u/", "/home/u"), 0);          // local paths exactly
  EXPECT_EQ(url_compare("/home/u", "/home/u"), 0);
  EXPECT_LT(url_compare("http://h/a", "http://h/b"), 0);
  // path_equal is looser than url_compare here: it forgives the trailing "/" of a local path as
  // well.
  EXPECT_EQ(path_equal("/home/u/", "/home/u"), 1);
  EXPECT_EQ(path_equal("/home/U", "/home/u"), 0);  // file names keep their case
  EXPECT_EQ(path_equal("http://h/A/", "http://h/A"), 1);
  EXPECT_EQ(path_equal(nullptr, "x"), 0);
}

TEST(UrlTests, Joins) {
  char buf[64];
  EXPECT_STREQ(path_join("http://h/a/", "x.html", buf, sizeof buf), "http://h/a/x.html");
  EXPECT_STREQ(path_join("/home/u", "x.html", buf, sizeof buf), "/home/u/x.html");
  EXPECT_STREQ(path_join("/home/u/", "x.html", buf, sizeof buf), "/home/u/x.html");
  // An empty or null folder adds no "/", as that would turn the relative name into the absolute
  // "/x.html".
  EXPECT_STREQ(path_join("", "x.html", buf, sizeof buf), "x.html");
  EXPECT_STREQ(path_join(nullptr, "x.html", buf, sizeof buf), "x.html");
  EXPECT_STREQ(url_join("http://h", "x", buf, sizeof buf), "http://h/x");
  // The sibling takes the place of the last component; with no folder part, the new name stands
  // alone.
  EXPECT_STREQ(path_sibling("/home/u/a.html", "b.html", buf, sizeof buf), "/home/u/b.html");
  EXPECT_STREQ(path_sibling("a.html", "b.html", buf, sizeof buf), "b.html");
  // Cut to the size and terminated, never past it.
  char small[8];
  // The non-zero fill makes a missing terminator show, since strlen would then count past the
  // expected 7.
  std::memset(small, 'Z', sizeof small);
  // With 8 bytes the folder gets 8 - 3 = 5 characters, "/abcd"; the "/", one character of the name
  // and the terminator take the other three.
  path_join("/abcdefgh", "ijk", small, sizeof small);
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_STREQ(small, "/abcd/i");  // the folder keeps size - 3 characters
}

TEST(UrlTests, JoinOfAnyLength) {
  std::string deep = "/" + std::string(5000, 'd');
  EXPECT_EQ(path_join(deep.c_str(), "x.html"), deep + "/x.html");  // never cut
  EXPECT_EQ(path_join("/home/u/", "x.html"), "/home/u/x.html");
  EXPECT_EQ(path_join("http://h", "x"), "http://h/x");
  EXPECT_EQ(path_join("", "x.html"), "x.html");
  EXPECT_EQ(path_join(nullptr, nullptr), "");
  // A null name counts as empty, but the separator is still written after a folder.
  EXPECT_EQ(path_join("/a", nullptr), "/a/");
}

TEST(UrlTests, Append) {
  struct Case {
    const char* base;
    const char* comp;
    const char* want;
  } cases[] = {
      {"http://h/a", "b", "http://h/a/b"},
      {"http://h/a/", "b", "http://h/a/b"},
      {"http://h/a/b", "..", "http://h/a"},
      {"http://h/a/b/", "..", "http://h/a"},
      {"http://h/a/b?q=1/2", "..", "http://h/a"},  // the query goes first
      {"http://h", "..", "http://h"},              // never above the host
      {"http://h/", "..", "http://h"},
      {"/a", "..", "/"},                           // never above the root
      {"/", "..", "/"},
      {"/home/u", "x", "/home/u/x"},
      {"a/b", "..", "a"},
      {"name", "..", ""},
  };
  char buf[64];
  for (const auto& c : cases) {
    EXPECT_EQ(path_append(c.base, c.comp, buf, sizeof buf), 0) << c.base;
    EXPECT_STREQ(buf, c.want) << c.base << " + " << c.comp;
  }
  char small[6];
  // "/abcd" and its terminator fill the 6 bytes exactly, while "/abcd/efg" would need 10. The call
  // reports failure, and the buffer holds the base alone, not a partly added component.
  EXPECT_NE(path_append("/abcd", "efg", small, sizeof small), 0);
  EXPECT_STREQ(small, "/abcd");
}

TEST(UrlTests, Prefix) {
  // n counts the components after the starting one, which is the host of a URL, the empty text
  // before the first "/" of an absolute path, or the first name of a relative path. So
  // "/home/u/a.html" gives "" for 0 and "/home" for 1. A trailing "/" starts no further component,
  // hence the failure of "/home/u/" at 3.
  struct Case {
    const char* path;
    int n;
    int ok;
    const char* want;
  } cases[] = {
      {"http://h/a/b.html", 0, 1, "http://h"},
      {"http://h/a/b.html", 1, 1, "http://h/a"},
      {"http://h/a/b.html", 2, 1, "http://h/a/b.html"},
      {"http://h/a/b.html", 3, 0, ""},
      {"http://h", 0, 1, "http://h"},
      {"http://h", 1, 0, ""},
      {"http://h//a", 1, 1, "http://h//a"},  // repeated "/" are skipped
      {"http://h/a?x=/y/z", 1, 1, "http://h/a?x=/y/z"},  // "?" ends the walk
      {"/home/u/a.html", 0, 1, ""},
      {"/home/u/a.html", 1, 1, "/home"},
      {"/home/u/a.html", 3, 1, "/home/u/a.html"},
      {"/home/u/", 2, 1, "/home/u"},
      {"/home/u/", 3, 0, ""},
      {"rel/x", 0, 1, "rel"},
  };
  for (const auto& c : cases) {
    char buf[64] = "";
    EXPECT_EQ(path_prefix(c.path, c.n, buf, sizeof buf), c.ok) << c.path << " " << c.n;
    // The buffer is compared on success alone; its content after a failure is not part of what is
    // checked.
    if (c.ok) {
      EXPECT_STREQ(buf, c.want) << c.path << " " << c.n;
    }
  }
}

TEST(UrlTests, FoldersOfTwoPaths) {
  EXPECT_EQ(path_same_dir("/a/b.html", "/a/c.html"), 1);
  EXPECT_EQ(path_same_dir("/a/b.html", "/b/c.html"), 0);
  EXPECT_EQ(path_same_dir("b.html", "/b/c.html"), 1);  // no folder part
  EXPECT_EQ(path_same_dir("http://h", "http://h/c.html"), 0);
  // The strict form differs from the plain one when a path has no folder part: here that is a
  // mismatch, not a wildcard.
  EXPECT_EQ(path_same_dir_strict("b.html", "/b/c.html"), 0);
  EXPECT_EQ(path_is_child("/a/b.html", "/a/"), 1);
  EXPECT_EQ(path_is_child("/a/b.html", "/a"), 1);
  // A child lies directly in the folder, whereas path_is_under accepts any depth and also the
  // folder itself.
  EXPECT_EQ(path_is_child("/a/s/b.html", "/a"), 0);
  EXPECT_EQ(path_is_child("b.html", "."), 1);
  EXPECT_EQ(path_is_child("http://h/a/b", "/a"), 0);  // kinds differ
  EXPECT_EQ(path_is_under("/a/s/b.html", "/a/"), 1);
  EXPECT_EQ(path_is_under("/a", "/a/"), 1);
  EXPECT_EQ(path_is_under("/ab/x", "/a"), 0);  // whole components only
  EXPECT_EQ(path_is_under("http://h/w/x", "http://h/w"), 1);
  EXPECT_EQ(path_is_under("http://h/wx", "http://h/w"), 0);
  EXPECT_EQ(path_is_under("x.html", "."), 1);
  EXPECT_EQ(path_is_under("/a/x", "http://h/a"), 0);
  EXPECT_EQ(path_is_under("/any/x", "/"), 1);
  // "/" holds absolute paths; a relative name is not placed under it.
  EXPECT_EQ(path_is_under("any", "/"), 0);
  EXPECT_EQ(path_is_under("x.html", ""), 0);  // an empty folder holds nothing
  EXPECT_EQ(path_is_under("", ""), 0);
}

TEST(UrlTests, FullPaths) {
  char cwd[1024];
  // The expected values below are built from cwd, so the test stops here if it cannot be read.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char buf[2048];
  EXPECT_STREQ(path_full("/a/./b/../c", buf, sizeof buf), "/a/c");
  // Doubled slashes collapse, but the final "/" stays, since it marks the path as a folder.
  EXPECT_STREQ(path_full("/a//b/", buf, sizeof buf), "/a/b/");
  EXPECT_STREQ(path_full("/../x", buf, sizeof buf), "/x");
  EXPECT_STREQ(path_full("http://h/./x", buf, sizeof buf), "http://h/./x");  // URLs copied
  EXPECT_EQ(std::string(path_full("x.html", buf, sizeof buf)), std::string(cwd) + "/x.html");
  EXPECT_EQ(path_is_current_dir("."), 1);
  EXPECT_EQ(path_is_current_dir("./"), 1);
  EXPECT_EQ(path_is_current_dir(cwd), 1);
  EXPECT_EQ(path_is_current_dir("/no/such/place"), 0);
  // A writable array, because the text is lowered in place. The byte above the ASCII range must
  // come through unchanged.
  char text[] = "MiXeD \xC9";
  EXPECT_STREQ(str_lower(text), "mixed \xC9");
}

}  // namespace
