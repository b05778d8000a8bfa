// Local files and folders, the user folder, temporary names and file-name rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/url.h"

namespace {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/brelvo-path-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string file(const char* name, const char* bytes = "x") const {
    std::string p = path_ + "/" + name;
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fputs(bytes, f);
      std::fclose(f);
    }
    return p;
  }

 private:
  std::string path_;
};

TEST(FileSystem, TestsOnFilesAndFolders) {
  TempFolder t;
  std::string f = t.file("a.html", "12345");
  EXPECT_TRUE(fsys_isdir(t.path().c_str()));
  EXPECT_TRUE(fsys_isdir((t.path() + "/").c_str()));  // one trailing separator ignored
  EXPECT_FALSE(fsys_isdir(f.c_str()));
  EXPECT_TRUE(fsys_isdir("/"));
  EXPECT_EQ(fsys_exists(f.c_str()), 1);
  EXPECT_EQ(fsys_readable(f.c_str()), 1);
  EXPECT_EQ(fsys_writable(f.c_str()), 1);
  EXPECT_EQ(fsys_exists((t.path() + "/none").c_str()), 0);
  EXPECT_EQ(fsys_exists(""), 0);
  EXPECT_EQ(fsys_file_size(f.c_str()), 5);
  EXPECT_GT(fsys_mtime(f.c_str()), 0);
  EXPECT_EQ(fsys_file_size((t.path() + "/none").c_str()), -1);
  EXPECT_EQ(path_folder_writable(f.c_str()), 1);
  EXPECT_EQ(path_folder_writable("http://h/a.html"), 0);

  std::string sub = t.path() + "/sub";
  EXPECT_EQ(fsys_mkdir(sub.c_str()), 1);
  EXPECT_EQ(fsys_rmdir((sub + "/").c_str()), 1);
  EXPECT_EQ(fsys_unlink(f.c_str()), 1);
  EXPECT_EQ(fsys_unlink(f.c_str()), 0);

  FsysSpec spec;
  ASSERT_EQ(fsys_path_to_spec("/home/u/x.html", &spec), 1);
  EXPECT_EQ(spec.dir, "/home/u");
  EXPECT_EQ(spec.name, "x.html");
  ASSERT_EQ(fsys_path_to_spec("/x.html", &spec), 1);
  EXPECT_EQ(spec.dir, "/");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(fsys_path_to_spec("x.html", &spec), 1);
  EXPECT_EQ(spec.dir, cwd);
  EXPECT_EQ(fsys_file_type_of("x"), nullptr);
}

struct WalkLog {
  std::vector<std::string> names;
  std::vector<int> present;  // whether the name was reachable relative to the current folder
};

void LogEntry(void* data, const char* name) {
  auto* log = static_cast<WalkLog*>(data);
  log->names.emplace_back(name);
  log->present.push_back(fsys_exists(name));
}

TEST(FileSystem, WalkIsSortedAndRunsInTheFolder) {
  TempFolder t;
  t.file("b");
  t.file("a");
  t.file("C");
  char before[1024];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  WalkLog log;
  EXPECT_EQ(fsys_walkdir(t.path().c_str(), LogEntry, &log), 5);
  EXPECT_EQ(log.names, (std::vector<std::string>{".", "..", "C", "a", "b"}));
  EXPECT_EQ(log.present, (std::vector<int>{1, 1, 1, 1, 1}));
  char after[1024];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  // Not a folder: refused without a call, not a crash.
  WalkLog none;
  EXPECT_EQ(fsys_walkdir((t.path() + "/a").c_str(), LogEntry, &none), 0);
  EXPECT_EQ(fsys_walkdir("/no/such/folder", LogEntry, &none), 0);
  EXPECT_TRUE(none.names.empty());
}

class UserFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    UserDirSet(nullptr);
    UserDirSetIniHook(nullptr);
    ProgramDirSet(nullptr);
    if (hadXdg_) {
      setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  void SetUp() override {
    const char* x = std::getenv("XDG_DATA_HOME");
    hadXdg_ = x != nullptr;
    if (x) oldXdg_ = x;
  }
  bool hadXdg_ = false;
  std::string oldXdg_;
  static std::string iniFolder;
  static const char* IniHook() { return iniFolder.c_str(); }
};
std::string UserFolder::iniFolder;

TEST_F(UserFolder, ChosenInOrder) {
  TempFolder t;
  // Writable program folder, nothing else given.
  ProgramDirSet(t.path().c_str());
  EXPECT_EQ(UserDirFolder(), t.path());
  // Program folder not writable: $XDG_DATA_HOME/brelvo, made on demand.
  ProgramDirSet("/nonexistent/brelvo-program");  // a folder nobody can write
  setenv("XDG_DATA_HOME", t.path().c_str(), 1);
  EXPECT_EQ(UserDirFolder(), t.path() + "/brelvo");
  EXPECT_TRUE(fsys_isdir((t.path() + "/brelvo").c_str()));
  // The ini file's setting wins over both.
  iniFolder = t.path() + "/brelvo";
  UserDirSetIniHook(IniHook);
  ProgramDirSet(t.path().c_str());
  EXPECT_EQ(UserDirFolder(), iniFolder);
  // "-userdir" wins over everything; its trailing separator is dropped.
  UserDirSet((t.path() + "/").c_str());
  EXPECT_EQ(UserDirFolder(), t.path());
}

TEST_F(UserFolder, TempNamesAreFreshFilesThere) {
  TempFolder t;
  UserDirSet(t.path().c_str());
  char a[kFsysPathMax], b[kFsysPathMax];
  ASSERT_NE(fsys_tempname(a), nullptr);
  ASSERT_NE(fsys_tempname(b), nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(t.path() + "/", 0), 0u);
  EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".tmp");
  EXPECT_EQ(fsys_exists(a), 1);  // taken, so no other caller gets the same name
  const char* lasting = fsys_tempname(nullptr);
  ASSERT_NE(lasting, nullptr);
  EXPECT_EQ(fsys_exists(lasting), 1);
  char tiny[8];
  EXPECT_EQ(fsys_tempname(tiny, sizeof tiny), nullptr);
}

TEST(FileNames, Invalid) {
  struct Case {
    const char* name;
    int type;
    int fragment;
    int want;
  } cases[] = {
      {"page.htm", 0, 0, 0},
      {"page", 0, 0, 0},
      {"two.dots.htm", 0, 0, 1},
      {"ninechars.htm", 0, 0, 1},
      {"page.html", 0, 0, 1},
      {"Page.htm", 0, 0, 1},
      {".htm", 0, 0, 1},
      {"a+b.htm", 0, 0, 1},
      {"a&b.htm", 0, 0, 0},
      {"/home/u/Dir/page.htm", 0, 0, 0},  // only the last component counts
      {"caf\xE9.html", 2, 0, 0},          // Latin-1 letters under type 2
      {"caf\xE9.html", 1, 0, 1},
      {"caf\x85.html", 2, 0, 1},          // 128..159 never
      {"caf%E9.html", 2, 0, 0},           // %XX decoded first
      {"a%20b.html", 2, 0, 1},
      {"a b.html", 2, 0, 1},
      {"a&b.html", 2, 0, 1},
      {"a&b.html", 1, 0, 0},
      {"a\x01" "b", 2, 0, 1},
      {"x.html#sec 1", 2, 1, 0},  // the 1024 row with fragments allowed
      {"x.html#sec 1", 2, 0, 1},
      {"x.html#sec", 0, 1, 1},
      {"mailto:a b@c", 0, 0, 0},
      {"http://Host", 0, 0, 0},
      {"http://Host/", 0, 0, 0},
      {"file:///home/u/Long Page.html", 0, 0, 1},
      {"file:///home/u/LongPage.html", 0, 0, 0},  // file: URLs use type 2
      {"abcdefghijklmnopqrstuvwxyz1234", 1, 0, 0},
      {"abcdefghijklmnopqrstuvwxyz12345", 1, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_invalid(c.name, c.type, 1, c.fragment), c.want) << c.name << " type " << c.type;
  std::string n255(255, 'a'), n256(256, 'a');
  EXPECT_EQ(name_invalid(n255.c_str(), 2, 1, 0), 0);
  EXPECT_EQ(name_invalid(n256.c_str(), 2, 1, 0), 1);
  EXPECT_EQ(name_invalid(n256.c_str(), -1, 1, 0), 1);
}

TEST(FileNames, Fix) {
  struct Case {
    const char* name;
    int type;
    const char* want;
  } cases[] = {
      {"bookkeeper.html", 0, "bookeper.htm"},   // doubled letters first, extension kept
      {"information.html", 0, "informtn.htm"},  // then vowels from the end
      {".profile", 0, "_.prf"},                 // a leading "." gets "_"
      {"a.b.c", 0, "ab.c"},                     // one "." at most
      {"My File.HTM", 0, "MyFile.HTM"},         // upper-case letters are kept
      {"/home/u/my page.htm", 0, "/home/u/mypage.htm"},
      {"my file#1.html", 2, "myfile1.html"},
      {"caf\xE9.html", 2, "caf.html"},  // 8-bit bytes are dropped from the name
      {"a%20b.html", 2, "ab.html"},
      {"http://h/dir/", 2, "http://h/dir/"},
      {"###", 2, "_"},  // a name never disappears
      {"/caf\xE9/x y.html", 2, "/caf%E9/xy.html"},  // 8-bit bytes of the folder escaped
  };
  for (const auto& c : cases) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", c.name);
    EXPECT_STREQ(name_fix(buf, sizeof buf, c.type, 1, 0), c.want) << c.name;
  }
  // Without an extension limit the extension is kept and the base shortened.
  std::string base31 = "bcdfghjklmnpqrstvwxyzbcdfghjklm";  // no doubles, no vowels
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s.html", base31.c_str());
  EXPECT_EQ(std::string(name_fix(buf, sizeof buf, 1, 1, 0)), base31.substr(0, 25) + ".html");
  EXPECT_EQ(name_invalid(buf, 1, 1, 0), 0);
  // Lower-case names the fixer makes are valid.
  for (const char* n : {"bookkeeper.html", "information.html", ".profile", "a.b.c", "x?y*z.htm"}) {
    std::snprintf(buf, sizeof buf, "%s", n);
    name_fix(buf, sizeof buf, 0, 1, 0);
    EXPECT_EQ(name_invalid(buf, 0, 1, 0), 0) << n << " -> " << buf;
  }
}

TEST(FileNames, PageNamesFromUrls) {
  struct Case {
    const char* url;
    int type;
    const char* want;
  } cases[] = {
      {"http://www.example.com/", 2, "example.html"},
      {"http://www.example.com", 2, "example.html"},
      {"http://h/docs/", 2, "docs.html"},
      {"http://localhost:8080/", 2, "localhost.html"},
      {"http://www.example.com/", 0, "example.htm"},
      {"/home/u/site/", 2, "site.html"},
  };
  for (const auto& c : cases) {
    char buf[64];
    EXPECT_STREQ(url_html_name(c.url, buf, sizeof buf, c.type), c.want) << c.url;
  }
  const char* page = "http://h/a/page.htm";
  char buf[64];
  EXPECT_EQ(url_html_name(page, buf, sizeof buf, 2), page + 11);  // a pointer into the URL
}

}  // namespace
