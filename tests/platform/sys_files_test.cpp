/*
 * These tests run the file and ini helpers against real files in a temporary folder that is made
 * afresh for each test and deleted afterwards. The fixture's write and read helpers go through the
 * same atomic write and whole-file read that are being tested, so a fault there shows up in the
 * ini tests as well. The ini part checks lookups, edits and a failed save. The file part checks
 * attributes, listings, atomic replacement with its link and mode rules, the refusal of special
 * files, and temporary names. The last test uses no folder and looks beside the running
 * executable.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sys/xvt_fsys.h"
#include "platform/sys/xvt_ini.h"
#include "platform/testing/xvt_test_fifo.h"

namespace {

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/brelvo-sys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // The single quotes hand the path to the shell as one word.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const char* name) const { return dir + "/" + name; }
  // A failed ASSERT in a helper returns from the helper alone; the calling test is marked failed
  // but runs on.
  void write(const char* name, const std::string& text) {
    ASSERT_TRUE(xvt_fsys_write_file_atomic(path(name).c_str(), text.data(), text.size()));
  }
  // ASSERT needs a function returning void, so this helper uses EXPECT and returns whatever the
  // read left in the string.
  std::string read(const char* name) {
    std::string s;
    EXPECT_TRUE(xvt_fsys_read_file(path(name).c_str(), &s));
    return s;
  }
  std::string dir;
};

using IniFile = TempDir;

TEST_F(IniFile, ReadsSectionsAndKeysCaseInsensitively) {
  write("dunmarq.ini",
        "; comment\r\n[Local Settings]\r\nuser directory = /home/u/web \r\n\r\n[debug]\naux=3\nquoted=\"a b\"\n");
  std::string f = path("dunmarq.ini");
  // The file line ends in a blank and CR LF, and both must be gone from the value.
  EXPECT_EQ(xvt_ini_get(f.c_str(), "local settings", "User Directory"), "/home/u/web");
  EXPECT_EQ(xvt_ini_get_int(f.c_str(), "debug", "aux", 0), 3);
  EXPECT_EQ(xvt_ini_get(f.c_str(), "debug", "quoted"), "a b");
  EXPECT_EQ(xvt_ini_get(f.c_str(), "debug", "missing", "dflt"), "dflt");
  EXPECT_EQ(xvt_ini_get_int(f.c_str(), "nosection", "aux", 7), 7);
  EXPECT_EQ(xvt_ini_get(path("absent.ini").c_str(), "a", "b", "x"), "x");
  char small[4];
  // The value has 11 characters, but the result is 3: the number that fits in four bytes beside
  // the terminating NUL, not the full length.
  EXPECT_EQ(xvt_ini_get_string(f.c_str(), "local settings", "user directory", "", small, sizeof small), 3);
  EXPECT_STREQ(small, "/ho");
}

TEST_F(IniFile, WritesKeepOtherLinesAndRoundTrip) {
  write("a.ini", "[default]\nNumEntries=1\ndefault0=http://x/ 19 Dec\n\n[other]\nk=v\n");
  std::string f = path("a.ini");
  ASSERT_TRUE(xvt_ini_put_string(f.c_str(), "default", "NumEntries", "2"));
  // The leading blank does not survive: the value reads back below as "-Label".
  ASSERT_TRUE(xvt_ini_put_string(f.c_str(), "default", "default1", " -Label"));
  // The file has no [new] section yet, so this call has to create it along with the key.
  ASSERT_TRUE(xvt_ini_put_string(f.c_str(), "new", "x", "1"));
  EXPECT_EQ(xvt_ini_get(f.c_str(), "default", "NumEntries"), "2");
  EXPECT_EQ(xvt_ini_get(f.c_str(), "default", "default0"), "http://x/ 19 Dec");
  EXPECT_EQ(xvt_ini_get(f.c_str(), "default", "default1"), "-Label");
  EXPECT_EQ(xvt_ini_get(f.c_str(), "other", "k"), "v");
  EXPECT_EQ(xvt_ini_get(f.c_str(), "new", "x"), "1");
  // The new key lands inside its section, before the next one.
  std::string text = read("a.ini");
  // A missing "default1=" would give npos, the largest value, and fail the comparison too.
  EXPECT_LT(text.find("default1="), text.find("[other]"));
  // A null value deletes the key, so the lookup falls back to its default; a null key, further
  // down, deletes the whole section.
  ASSERT_TRUE(xvt_ini_put_string(f.c_str(), "default", "default1", nullptr));
  EXPECT_EQ(xvt_ini_get(f.c_str(), "default", "default1", "gone"), "gone");
  ASSERT_TRUE(xvt_ini_put_string(f.c_str(), "other", nullptr, nullptr));
  EXPECT_EQ(xvt_ini_get(f.c_str(), "other", "k", "gone"), "gone");
}

TEST_F(IniFile, FailedWriteLeavesTheOldFile) {
  write("ro.ini", "[s]\nk=old\n");
  // A file in a folder that cannot be written: the write fails and the old file stays.
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  bool root = geteuid() == 0;  // root writes anyway; then only check the value
  bool ok = xvt_ini_put_string(path("ro.ini").c_str(), "s", "k", "new");
  // Write permission has to be back before the checks, since TearDown cannot delete the folder's
  // contents without it.
  chmod(dir.c_str(), 0700);
  if (!root) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(xvt_ini_get(path("ro.ini").c_str(), "s", "k"), "old");
  } else {
    EXPECT_TRUE(ok);
  }
  // A missing parent folder is an error; saving an ini file does not create it.
  EXPECT_FALSE(xvt_ini_put_string(path("nofolder/x.ini").c_str(), "s", "k", "v"));
}

using Files = TempDir;

TEST_F(Files, AttributesFoldersAndListing) {
  write("f.txt", "hello");
  XvtFileAttr a;
  ASSERT_TRUE(xvt_fsys_get_file_attr(path("f.txt").c_str(), &a));
  EXPECT_FALSE(a.isDir);
  EXPECT_EQ(a.size, 5);
  EXPECT_TRUE(a.readable);
  EXPECT_GT(a.modified, 0);
  EXPECT_FALSE(xvt_fsys_get_file_attr(path("none").c_str(), &a));
  // The struct still held the values of f.txt, so a failed query must reset this flag and not
  // leave the struct untouched.
  EXPECT_FALSE(a.exists);

  ASSERT_TRUE(xvt_fsys_mkdir_all(path("a/b/c").c_str()));
  ASSERT_TRUE(xvt_fsys_get_file_attr(path("a/b/c").c_str(), &a));
  EXPECT_TRUE(a.isDir);
  std::vector<std::string> names;
  ASSERT_TRUE(xvt_fsys_list_dir(dir.c_str(), &names));
  // Comparing whole vectors fixes the order as well, and shows that "." and ".." are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "f.txt"}));
  EXPECT_FALSE(xvt_fsys_list_dir(path("none").c_str(), &names));

  ASSERT_TRUE(xvt_fsys_rename(path("f.txt").c_str(), path("g.txt").c_str()));
  EXPECT_EQ(read("g.txt"), "hello");
  EXPECT_TRUE(xvt_fsys_remove(path("g.txt").c_str()));
  EXPECT_TRUE(xvt_fsys_rmdir(path("a/b/c").c_str()));
}

TEST_F(Files, AtomicWriteReplacesAndLeavesNoStrays) {
  write("p.html", "old");
  write("p.html", std::string(100000, 'x'));
  EXPECT_EQ(read("p.html").size(), 100000u);
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  EXPECT_EQ(names, std::vector<std::string>{"p.html"});
}

TEST_F(Files, AtomicWriteFitsEveryLegalNameLength) {
  // 255 bytes is the usual Linux limit for one name. A temporary name made by simply lengthening
  // the target's would pass it for the longer entries here. Writing twice covers both creating and
  // replacing.
  for (size_t len : {1u, 200u, 247u, 248u, 249u, 252u, 255u}) {
    std::string name(len, 'n');
    write(name.c_str(), "first");
    write(name.c_str(), "second");
    EXPECT_EQ(read(name.c_str()), "second") << len;
    EXPECT_TRUE(xvt_fsys_remove(path(name.c_str()).c_str()));
  }
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  EXPECT_TRUE(names.empty());
  std::string too_long(256, 'n');
  EXPECT_FALSE(xvt_fsys_write_file_atomic(path(too_long.c_str()).c_str(), "x", 1));
}

TEST_F(Files, AtomicWriteKeepsTheModeAndWritesThroughLinks) {
  // The umask belongs to the whole process, so it is saved here and put back below. Under 022 a
  // file created with 0666 ends up as 0644, so neither 0600 nor 0666 can come out by default.
  mode_t old_mask = umask(022);
  write("private.ini", "secret");
  chmod(path("private.ini").c_str(), 0600);
  write("private.ini", "still secret");
  struct stat st;
  ASSERT_EQ(stat(path("private.ini").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A file with wider bits than the umask allows keeps them too.
  write("shared.txt", "a");
  chmod(path("shared.txt").c_str(), 0666);
  write("shared.txt", "b");
  ASSERT_EQ(stat(path("shared.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  umask(old_mask);

  // alias -> sub/link -> ../real.html: both links stay, the file they name changes.
  write("real.html", "old text");
  ASSERT_TRUE(xvt_fsys_mkdir_all(path("sub").c_str()));
  // A relative link target is resolved from the folder holding the link, so "../real.html" starts
  // at sub.
  ASSERT_EQ(symlink("../real.html", path("sub/link").c_str()), 0);
  ASSERT_EQ(symlink("sub/link", path("alias.html").c_str()), 0);
  write("alias.html", "new text");
  EXPECT_EQ(read("real.html"), "new text");
  struct stat lst;
  // lstat describes the link itself; stat would follow it and report a regular file even if the
  // link were intact.
  ASSERT_EQ(lstat(path("alias.html").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  ASSERT_EQ(lstat(path("sub/link").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  // Asked not to follow, a link is refused and what it names is left alone.
  XvtAtomicFile f;
  EXPECT_FALSE(xvt_fsys_atomic_open(&f, path("alias.html").c_str(), kXvtAtomicNoFollow));
  EXPECT_EQ(read("real.html"), "new text");
  // A loop of links is an error, not a hang.
  ASSERT_EQ(symlink("loop2", path("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", path("loop2").c_str()), 0);
  EXPECT_FALSE(xvt_fsys_write_file_atomic(path("loop1").c_str(), "x", 1));
}

TEST_F(Files, AtomicNoReplaceAndAbortLeaveTheTarget) {
  write("p.html", "kept");
  XvtAtomicFile f;
  ASSERT_TRUE(xvt_fsys_atomic_open(&f, path("p.html").c_str(), kXvtAtomicNoReplace));
  EXPECT_TRUE(xvt_fsys_atomic_write(&f, "new", 3));
  // Opening succeeded although the target exists; the no-replace rule takes effect at commit,
  // which answers 1 and leaves the old text.
  EXPECT_EQ(xvt_fsys_atomic_commit(&f), 1);
  ASSERT_TRUE(xvt_fsys_atomic_open(&f, path("p.html").c_str(), 0));
  EXPECT_TRUE(xvt_fsys_atomic_write(&f, "new", 3));
  xvt_fsys_atomic_abort(&f);
  EXPECT_EQ(read("p.html"), "kept");
  std::vector<std::string> names;
  xvt_fsys_list_dir(dir.c_str(), &names);
  EXPECT_EQ(names, std::vector<std::string>{"p.html"});
}

TEST_F(Files, ReadsRefuseWhatIsNoRegularFile) {
  TestFifo fifo("fifo");
  ASSERT_FALSE(fifo.path().empty());
  std::string s;
  // Without a writer on the FIFO a plain open would wait.
  EXPECT_FALSE(xvt_fsys_read_file(fifo.path().c_str(), &s));
  EXPECT_EQ(xvt_fsys_open_regular(fifo.path().c_str()), nullptr);
  EXPECT_EQ(xvt_fsys_open_regular(dir.c_str()), nullptr);
  // /dev/zero has no end, so a reader that waits for end of file would not return; it must be
  // refused by its type.
  EXPECT_FALSE(xvt_fsys_read_file("/dev/zero", &s));
  write("f.txt", "x");
  FILE* f = xvt_fsys_open_regular(path("f.txt").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
}

TEST_F(Files, TempFilesAreNewAndDistinct) {
  std::string a = xvt_fsys_temp_file(dir.c_str(), "crud", ".tmp");
  // The first file still exists, so the same arguments must yield another name.
  std::string b = xvt_fsys_temp_file(dir.c_str(), "crud", ".tmp");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  XvtFileAttr at;
  EXPECT_TRUE(xvt_fsys_get_file_attr(a.c_str(), &at));
  EXPECT_EQ(at.size, 0);
  EXPECT_TRUE(xvt_fsys_temp_file(path("none").c_str(), "x", "").empty());
}

TEST(ProgramDir, IsTheExecutablesFolder) {
  std::string d = xvt_fsys_program_dir();
  ASSERT_FALSE(d.empty());
  XvtFileAttr a;
  // This ties the test to an executable named test_platform; renaming the binary breaks it.
  EXPECT_TRUE(xvt_fsys_get_file_attr((d + "/test_platform").c_str(), &a));
}

}  // namespace
