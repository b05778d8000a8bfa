// Files in the user and program folders, MiniWeb naming rules for names with
// fragments, and the low-memory purge.
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/filenames.h"
#include "doc_fixture.h"
#include "platform/testing/xvt_test.h"

using namespace doctest;

// Checks how file paths are built, how names are judged and repaired, and in which order memory is
// given back. The naming tests pass a name through the check or the fixer, with a MiniWeb or
// without one. The naming code reaches a MiniWeb through installed services only, so this small
// struct can stand for it, holding just the naming type and root that those services return.
// Services, folders and the purge log are global state: the fixture resets the services, but a
// test that sets a folder must clear it again.
struct MiniWebDoc {
  int nametype;
  const char* root;
};

namespace {

class FileNames : public DocTest {};

TEST_F(FileNames, DirFileToPath) {
  char buf[64];
  EXPECT_TRUE(DirFileToPath(FsysSpec{".", "a.html"}, buf, sizeof buf));
  EXPECT_STREQ(buf, "a.html");  // "." contributes nothing
  EXPECT_TRUE(DirFileToPath(FsysSpec{"/home/u", "a.html"}, buf, sizeof buf));
  EXPECT_STREQ(buf, "/home/u/a.html");
  EXPECT_TRUE(DirFileToPath(FsysSpec{"/", "a.html"}, buf, sizeof buf));
  EXPECT_STREQ(buf, "/a.html");
  char small[8];
  EXPECT_FALSE(DirFileToPath(FsysSpec{"/home/u", "a.html"}, small, sizeof small));
  EXPECT_TRUE(DirFileToPath(FsysSpec{"/a", "b.ht"}, small, sizeof small));  // 7 + NUL fits
  EXPECT_FALSE(DirFileToPath(FsysSpec{"/a", "b.htm"}, small, sizeof small));
}

// The returned path is allocated and must be released with myfree. A folder set with a trailing
// slash, as "/opt/brelvo/", still gives one slash before the name.
TEST_F(FileNames, UserAndProgramFolders) {
  UserDirSet("/tmp/brelvo-user");
  char* p = UserDirPath("clipfile");
  EXPECT_STREQ(p, "/tmp/brelvo-user/clipfile");
  myfree(p);
  UserDirSet(nullptr);
  ProgramDirSet("/opt/brelvo/");
  p = ProgramDirPath("default.stl");
  EXPECT_STREQ(p, "/opt/brelvo/default.stl");
  myfree(p);
  ProgramDirSet(nullptr);
  std::string longName(2000, 'n');  // never cut to a name of another file
  UserDirSet("/tmp/u");
  p = UserDirPath(longName.c_str());
  EXPECT_EQ(std::string(p), "/tmp/u/" + longName);
  myfree(p);
  UserDirSet(nullptr);
  EXPECT_TRUE(PathHasAttr("/", kPathIsDir));
  EXPECT_FALSE(PathHasAttr("/no/such/file", kPathExists));
}

// Only the part before the first '#' is subject to the naming rule, so the space goes from "my
// page" but stays in "Part 2", and a second '#' belongs to the fragment.
TEST_F(FileNames, FragmentsAreKept) {
  char buf[128];
  std::strcpy(buf, "my page.html#Part 2");
  FileNameFix(buf, sizeof buf, nullptr, nullptr, 0);
  EXPECT_STREQ(buf, "mypage.html#Part 2");
  std::strcpy(buf, "good.html#x#y");
  FileNameFix(buf, sizeof buf, nullptr, nullptr, 0);
  EXPECT_STREQ(buf, "good.html#x#y");
  EXPECT_FALSE(FileNameInvalid("good.html#frag ment", nullptr, nullptr, 0));
  EXPECT_TRUE(FileNameInvalid("bad name.html#frag", nullptr, nullptr, 0));
  EXPECT_FALSE(FileNameInvalidAny("good.html", nullptr, nullptr, 0));
}

TEST_F(FileNames, MiniWebNamingType) {
  DocServices s;
  s.miniWebNameType = [](MiniWebDoc* mw) { return mw->nametype; };
  s.miniWebRoot = [](MiniWebDoc* mw) { return mw->root; };
  DocServicesInstall(s);
  MiniWebDoc shortNames{0, "/home/u/site/"};
  EXPECT_TRUE(FileNameInvalid("longname.html", &shortNames, nullptr, 0));   // relative: the MiniWeb's rule
  EXPECT_FALSE(FileNameInvalid("page.htm", &shortNames, nullptr, 0));
  EXPECT_TRUE(FileNameInvalid("/home/u/site/sub/longname.html", &shortNames, nullptr, 0));  // inside it
  EXPECT_FALSE(FileNameInvalid("/home/u/other/longname.html", &shortNames, nullptr, 0));   // outside: none
  // Sharing the letters "/home/u/site" isn't enough to be inside the root; the match has to
  // include the slash after them.
  EXPECT_FALSE(FileNameInvalid("/home/u/sitex/longname.html", &shortNames, nullptr, 0));
  char buf[64];
  std::strcpy(buf, "information.html#top");
  FileNameFix(buf, sizeof buf, &shortNames, nullptr, 0);
  // Type 0 shortens the eleven-letter stem to eight and the extension to three, and leaves the
  // fragment as it was.
  EXPECT_STREQ(buf, "informtn.htm#top");
  // Without the MiniWeb's services the check says so and applies no rule.
  DocServicesInstall(DocServices{});
  // The answer must be queued before the check runs, because the check puts up a message box.
  xvt_test_push_answer(1);
  EXPECT_FALSE(FileNameInvalid("longname.html", &shortNames, nullptr, 0));
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: no MiniWeb naming service in FileNameInvalid");
}

TEST_F(FileNames, EscapedForms) {
  char buf[64];
  std::strcpy(buf, "caf\xE9.html");
  EXPECT_FALSE(FileNameInvalidEsc(buf, nullptr, nullptr, 0));
  FileNameFixEsc(buf, sizeof buf, nullptr, nullptr, 0);
  EXPECT_STREQ(buf, "caf.html");
  std::strcpy(buf, "/d\xE9j\xE0/a b.html");
  FileNameFixEsc(buf, sizeof buf, nullptr, nullptr, 0);
  // Accented bytes in the folder part come back as escapes, E9 as %E9, which takes three bytes for
  // one. The buffer needs room for that growth. The space in the last component is dropped.
  EXPECT_STREQ(buf, "/d%E9j%E0/ab.html");  // the escaped form stays in the buffer
}

// The service lambdas capture nothing, so they reach the test's local log through this pointer. It
// is valid only while that test's body runs.
std::vector<std::string>* purgeLog;

TEST_F(FileNames, MemoryPurgeOrder) {
  std::vector<std::string> log;
  purgeLog = &log;
  DocServices s;
  s.credentialClearAll = [] { purgeLog->push_back("credentials"); };
  s.crudFlushAll = [] { purgeLog->push_back("documents"); };
  s.imageCacheAgeAll = [] { purgeLog->push_back("age images"); };
  s.imageCachePurge = [] {
    purgeLog->push_back("purge images");
    return false;
  };
  s.viewsReleaseHidden = [] {
    purgeLog->push_back("hidden views");
    return false;
  };
  DocServicesInstall(s);
  // Both services that return a result report false and the page list is empty, so the purge has
  // nothing to claim.
  EXPECT_FALSE(MemoryPurge(0));  // nothing to free
  EXPECT_EQ(log, (std::vector<std::string>{"credentials", "documents", "age images", "purge images",
                                           "hidden views"}));
  PageNew("/site/unshown.html", "", nullptr, nullptr);
  EXPECT_TRUE(MemoryPurge(0));  // the page purge freed a page
  EXPECT_EQ(PageListHead(), nullptr);
}

}  // namespace
