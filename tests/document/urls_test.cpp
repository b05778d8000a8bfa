// URL resolution and relative URLs, with web and local (POSIX) bases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/urls.h"

namespace {

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

std::string Resolve(const char* a, const char* b, const char* p, std::string* frag = nullptr) {
  char out[2048], f[512];
  std::strcpy(f, "stale");
  UrlResolve(a, b, p, out, f, sizeof out, sizeof f);
  if (frag) *frag = f;
  return out;
}

std::string Relative(const char* t, const char* b, const char* p = nullptr) {
  char* r = UrlMakeRelative(t, b, p);
  std::string s = r ? r : "(null)";
  myfree(r);
  return s;
}

const char* const kWeb = "http://h/a/b/c.html";
const char* const kLocal = "/home/u/site/index.html";

TEST(UrlResolve, AgainstAWebBase) {
  struct Case {
    const char* address;
    const char* want;
    const char* frag;
  } cases[] = {
      {"x.html", "http://h/a/b/x.html", ""},
      {"../x.html", "http://h/a/x.html", ""},
      {"../../../../x.html", "http://h/x.html", ""},  // "../" above the root is dropped
      {"./x.html", "http://h/a/b/x.html", ""},
      {"//other/p/q.html", "http://other/p/q.html", ""},  // base's scheme, own host
      {"//other", "http://other/", ""},
      {"#sec", "http://h/a/b/c.html", "sec"},
      {"x.html#sec", "http://h/a/b/x.html", "sec"},
      {"/root.html", "http://h/root.html", ""},  // a path from "/" is server-root here
      {"sub/", "http://h/a/b/sub/", ""},
      {"sub/./", "http://h/a/b/sub/", ""},
      {".", "http://h/a/b/", ""},
      {"..", "http://h/a/", ""},
      {"http://Other", "http://Other/", ""},
      {"http://Other?q", "http://Other/?q", ""},
      {"http://h/~joe", "http://h/~joe/", ""},
      {"http://h/~joe/x", "http://h/~joe/x", ""},
      {"http://h/a/./b/../c", "http://h/a/c", ""},
      {"http://h/../c", "http://h/c", ""},
      {"  x.html", "http://h/a/b/x.html", ""},
      {"x\r\n.html", "http://h/a/b/x.html", ""},
      {"mailto:a@b", "mailto:a@b", ""},
      {"http:x.html", "http://h/a/b/x.html", ""},
      // A query alone keeps the base's document (and drops the base's query).
      {"?q=2", "http://h/a/b/c.html?q=2", ""},
      {"?q=2#s", "http://h/a/b/c.html?q=2", "s"},
      // A page from the web never reaches a local file through a link.
      {"file:///etc/passwd", "file:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    std::string frag;
    EXPECT_EQ(Resolve(c.address, kWeb, nullptr, &frag), c.want) << c.address;
    EXPECT_EQ(frag, c.frag) << c.address;
  }
}

TEST(UrlResolve, PreferredBase) {
  EXPECT_EQ(Resolve("x.html", kWeb, "http://o/d/"), "http://o/d/x.html");
  EXPECT_EQ(Resolve("x.html", kWeb, "sub/"), "http://h/a/b/x.html");  // a relative BASE is ignored
  EXPECT_EQ(Resolve("x.html", kWeb, ""), "http://h/a/b/x.html");
  // A local BASE on a page from the web is ignored.
  EXPECT_EQ(Resolve("x.html", kWeb, "/etc/"), "http://h/a/b/x.html");
  EXPECT_EQ(Resolve("x.html", kWeb, "file:///etc/"), "http://h/a/b/x.html");
  // On a local page, a local BASE counts.
  EXPECT_EQ(Resolve("x.html", kLocal, "/other/"), "/other/x.html");
  EXPECT_EQ(Resolve("x.html", kLocal, "file:///other/"), "/other/x.html");
  EXPECT_EQ(Resolve("x.html", kLocal, "http://o/d/e.html"), "http://o/d/x.html");
  EXPECT_EQ(Resolve("x.html", nullptr, "http://o/d/"), "http://o/d/x.html");
}

TEST(UrlResolve, AgainstALocalBase) {
  struct Case {
    const char* address;
    const char* want;
    const char* frag;
  } cases[] = {
      {"x.html", "/home/u/site/x.html", ""},
      {"../x.html", "/home/u/x.html", ""},
      {"../../../../x", "/x", ""},
      {"/etc/motd", "/etc/motd", ""},  // a path from "/" is local here
      {"sub/", "/home/u/site/sub/", ""},
      {"sub/a/../b.html", "/home/u/site/sub/b.html", ""},
      {"#top", "/home/u/site/index.html", "top"},
      {"file:///home/u/a.html", "/home/u/a.html", ""},
      {"FILE:///home/u/a.html", "/home/u/a.html", ""},
      {"file:/home/u/a.html", "/home/u/a.html", ""},
      {"file://host/pub/x", "ftp://host/pub/x", ""},  // a file address with a host is FTP
      {"http://h/x", "http://h/x", ""},
  };
  for (const auto& c : cases) {
    std::string frag;
    EXPECT_EQ(Resolve(c.address, kLocal, nullptr, &frag), c.want) << c.address;
    EXPECT_EQ(frag, c.frag) << c.address;
  }
}

TEST(UrlResolve, WithoutBase) {
  std::string cwd = Cwd();
  std::string frag;
  // No base at all: the address keeps its "#", and the fragment is still set.
  EXPECT_EQ(Resolve("x.html#f", nullptr, nullptr, &frag), cwd + "/x.html#f");
  EXPECT_EQ(frag, "");
  EXPECT_EQ(Resolve("/a/./b/../c", nullptr, nullptr), "/a/c");
  EXPECT_EQ(Resolve("file:///tmp/x", nullptr, nullptr), "/tmp/x");
  EXPECT_EQ(Resolve("http://h/p", nullptr, nullptr), "http://h/p");
  // An empty base normalises on its own.
  EXPECT_EQ(Resolve("sub/../x.html#f", "", nullptr, &frag), cwd + "/x.html");
  EXPECT_EQ(frag, "f");
  EXPECT_EQ(Resolve("http://h", "", nullptr), "http://h/");
  EXPECT_EQ(Resolve("/srv/www/", "", nullptr), "/srv/www/");
}

TEST(UrlResolve, BuffersAndFragments) {
  std::string longFrag(300, 'f');
  std::string addr = "x.html#" + longFrag;
  char* dup = UrlResolveDup(addr.c_str(), kWeb, nullptr);
  EXPECT_EQ(std::string(dup), "http://h/a/b/x.html#" + longFrag);  // kept whole
  myfree(dup);
  std::string frag;
  std::string whole = UrlResolveString(addr.c_str(), kWeb, nullptr, &frag);
  EXPECT_EQ(frag, longFrag);
  char small[8], f[4];
  UrlResolve(addr.c_str(), kWeb, nullptr, small, f, sizeof small, sizeof f);
  EXPECT_STREQ(small, "http://");
  EXPECT_STREQ(f, "fff");
  char* plain = UrlResolveDup("x.html", kWeb, nullptr);
  EXPECT_STREQ(plain, "http://h/a/b/x.html");
  myfree(plain);
}

TEST(UrlMakeRelative, Cases) {
  struct Case {
    const char* target;
    const char* base;
    const char* want;
  } cases[] = {
      {"http://h/a/b.html", "http://h/a/b.html", "b.html"},  // a page against itself
      {"http://h/a/c.html", "http://h/a/b.html", "c.html"},
      {"http://h/x/c.html", "http://h/a/b.html", "../x/c.html"},
      {"http://o/a/b.html", "http://h/a/b.html", "http://o/a/b.html"},  // two hosts
      {"http://h/a/s/t.html", "http://h/a/b.html", "s/t.html"},
      {"http://h/a/c.html", "http://h/a/", "c.html"},
      {"http://h/c.html", "http://h/a/s/b.html", "../../c.html"},
      {"http://h/a/", "http://h/a/b.html", "./"},
      {"http://h/a/s/", "http://h/a/b.html", "s/"},
      {"http://h/", "http://h/a/b.html", "../"},
      {"/home/u/x/c.html", "/home/u/a/b.html", "../x/c.html"},
      {"/home/u/a/b.html", "/home/u/a/b.html", "b.html"},
      {"/etc/x", "/home/u/a.html", "/etc/x"},  // only the root in common
      {"/home/u/a.html", "http://h/a.html", "/home/u/a.html"},
      {"rel/a.html", "/home/u/a.html", "rel/a.html"},
      {"http://h/a/x:y.html", "http://h/a/b.html", "./x:y.html"},
      {"http://h/y", "http://h/y/z", "../y"},  // a file named like the base's folder
      {"http://h/c/?q", "http://h/c/?q/", "./?q"},  // a "/" inside a query names no folder
      {"http://h/a?x=1/2", "http://h/b.html", "a?x=1/2"},
      {"/y?/yx/", "/y?/a/b", "../yx/"},  // "?" is a file-name character locally
  };
  for (const auto& c : cases) {
    std::string rel = Relative(c.target, c.base);
    EXPECT_EQ(rel, c.want) << c.target << " from " << c.base;
    // Targets and bases of one kind come back whole.
    bool oneKind = (c.target[0] == '/') == (c.base[0] == '/');
    if (oneKind) {
      EXPECT_EQ(Resolve(rel.c_str(), c.base, nullptr), c.target) << rel << " against " << c.base;
    }
  }
  EXPECT_EQ(Relative("http://h/x/c.html", "http://h/q/r.html", "http://h/x/"), "c.html");
  char* toDir = UrlMakeRelativeToDir("http://h/a/x/c.html", "http://h/a/x");
  EXPECT_STREQ(toDir, "c.html");
  myfree(toDir);
  toDir = UrlMakeRelativeToDir("/home/u/x/c.html", "/home/u/x/");
  EXPECT_STREQ(toDir, "c.html");
  myfree(toDir);
}

// A file: URL of this machine and a local path name the same place, either
// way round; a file: URL with a host, or against a web page, stays whole.
TEST(UrlMakeRelative, FileUrlsAgainstLocalPaths) {
  struct Case {
    const char* target;
    const char* base;
    const char* want;
    bool sameRoot;
  } cases[] = {
      {"file:///home/u/a/c.html", "/home/u/a/b.html", "c.html", true},
      {"file:/home/u/a/c.html", "/home/u/a/b.html", "c.html", true},
      {"file:///home/u/x/pic.gif", "/home/u/a/b.html", "../x/pic.gif", true},
      {"file:///home/u/a/s/", "/home/u/a/b.html", "s/", true},
      {"/home/u/a/c.html", "file:///home/u/a/b.html", "c.html", true},
      {"/home/u/x/c.html", "file:/home/u/a/", "../x/c.html", true},
      {"file:///home/u/a/c.html", "file:///home/u/a/b.html", "c.html", true},
      {"file:///etc/x", "/home/u/a.html", "file:///etc/x", false},  // only the root in common
      {"file://host/home/u/a/c.html", "/home/u/a/b.html", "file://host/home/u/a/c.html", false},
      {"file:///home/u/a/c.html", "http://h/home/u/a/b.html", "file:///home/u/a/c.html", false},
  };
  for (const auto& c : cases) {
    const std::string rel = Relative(c.target, c.base);
    EXPECT_EQ(rel, c.want) << c.target << " from " << c.base;
    EXPECT_EQ(UrlSameRoot(c.target, c.base, nullptr), c.sameRoot) << c.target << " and " << c.base;
    if (c.sameRoot) {
      // Read back against the same base it is the same file.
      char path[512];
      EXPECT_EQ(Resolve(rel.c_str(), c.base, nullptr), FileUrlToPath(path, c.target, sizeof path))
          << rel << " against " << c.base;
    }
  }
}

TEST(UrlSameRoot, Cases) {
  EXPECT_TRUE(UrlSameRoot("http://h/a", "http://h/b", nullptr));
  EXPECT_FALSE(UrlSameRoot("http://h/a", "http://o/a", nullptr));
  EXPECT_TRUE(UrlSameRoot("/home/a", "/home/b", nullptr));
  EXPECT_FALSE(UrlSameRoot("/etc/a", "/home/b", nullptr));  // a lone "/" does not count
  EXPECT_FALSE(UrlSameRoot("/a", "http://h/a", nullptr));
  EXPECT_TRUE(UrlSameRoot("http://o/a", "http://h/b", "http://o/c"));
}

TEST(FileUrlToPath, Cases) {
  char out[64];
  EXPECT_STREQ(FileUrlToPath(out, "file:///home/u/x", sizeof out), "/home/u/x");
  EXPECT_STREQ(FileUrlToPath(out, "file:/x", sizeof out), "/x");
  EXPECT_STREQ(FileUrlToPath(out, "file:x", sizeof out), "x");
  EXPECT_STREQ(FileUrlToPath(out, "file:///home/u/x", 6), "/home");
}

}  // namespace
