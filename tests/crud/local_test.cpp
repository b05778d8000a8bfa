// The local file handler end to end through crud_get/crud_put/crud_submit,
// driven only by ticks: files, listings, saves with the version check,
// deletes, browse, mkdir, image maps, bundles and the LocalBase mapping.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <cstring>
#include <string>

#include "base/namevalue.h"
#include "crud/local.h"
#include "crud_test_util.h"

namespace {

// Tests lay out files in a temporary folder, send requests and check both the answer and what is
// on disk afterwards. Get and Put build a request and hand it to Run, which submits it, ticks
// until idle and returns the Outcome. Body turns text into a stored document, and its key is what
// a put carries. The order of calls matters: a Get records the version of the file, and a later
// put or delete of that path is checked against it. The mapping tests at the end call
// localcrud_mapped directly and look at the key it returns.
class LocalTest : public CrudTest {
 protected:
  // Submit gets a pointer to the local o, so the ticks must reach idle before this returns. The
  // count of 1 catches a request that did not complete as well as one that completed twice.
  Outcome Run(CrudRequest* r) {
    Outcome o;
    Submit(r, &o);
    TickUntilIdle();
    EXPECT_EQ(o.completed, 1);
    return o;
  }
  Outcome Get(const std::string& path) { return Run(crud_get(path.c_str(), nullptr)); }
  // The type decides what a put does with the document: text/html is saved as a file,
  // application/x-wendwad is unpacked as a bundle into the folder named by the path.
  int32_t Body(const std::string& text, const char* type = "text/html") {
    DocWriter* w = crud_new_doc(200, type);
    crud_write(w, text.data(), static_cast<int32_t>(text.size()));
    return crud_finish(w);
  }
  // Does no Get of its own. Without an earlier Get of the same path the save is unversioned and
  // replaces whatever file is there.
  Outcome Put(const std::string& path, const std::string& text) {
    return Run(crud_put(path.c_str(), nullptr, nullptr, Body(text)));
  }
  // Moves a file's modification time, as another program's save would.
  static void Touch(const std::string& path, long delta) {
    struct stat st;
    stat(path.c_str(), &st);
    // The access time is kept. The step is in whole seconds, as utime cannot set anything finer.
    struct utimbuf t = {st.st_atime, st.st_mtime + delta};
    utime(path.c_str(), &t);
  }
  static int CountEntries(const std::string& folder) {
    std::vector<std::string> names;
    local_list_folder(folder.c_str(), &names);
    // The list includes "." and "..", so an empty folder gives 0.
    return static_cast<int>(names.size()) - 2;
  }
  TempDir dir;
};

TEST_F(LocalTest, GetOfAnHtmlFile) {
  const std::string page = "<HTML><BODY><P>Hello</P></BODY></HTML>\n";
  WriteFile(dir / "page.html", page);
  Outcome o = Get(dir / "page.html");
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.type, "text/html");
  EXPECT_EQ(o.length, static_cast<int32_t>(page.size()));
  EXPECT_EQ(o.text, page);
  // Reading the file is what leaves this version behind for later puts and deletes to compare
  // with.
  EXPECT_NE(version_get((dir / "page.html").c_str()), nullptr);
}

TEST_F(LocalTest, HeadGivesLengthAndDateWithoutData) {
  WriteFile(dir / "a.txt", "12345");
  CrudRequest* r = crud_get((dir / "a.txt").c_str(), nullptr);
  r->flags |= kReqHead;
  // The callback lambda captures nothing, so what it finds has to go into statics.
  static CrudDocInfo seen;
  static std::string data;
  crud_submit(
      r,
      [](void*, int32_t key) {
        DocStream* s = crud_open(key, &seen);
        char b[8];
        int32_t n = crud_read(s, b, sizeof b);
        // A result of zero or below must become a count of 0: -1 turned into a size_t would ask
        // for a huge string.
        data.assign(b, n > 0 ? n : 0);
        crud_close(s);
      },
      nullptr, nullptr, nullptr);
  TickUntilIdle();
  EXPECT_EQ(seen.status, 200);
  EXPECT_EQ(seen.length, 5);
  EXPECT_NE(seen.last_modified, 0);
  EXPECT_EQ(data, "");
}

TEST_F(LocalTest, MissingFileIs404WithCreateHint) {
  Outcome o = Get(dir / "nothere.html");
  EXPECT_EQ(o.status, 404);
  EXPECT_NE(o.text.find("couldn't find"), std::string::npos);
}

TEST_F(LocalTest, FolderListingEscapesAndHidesDotNames) {
  WriteFile(dir / "b.html", "b");
  // This name must be escaped in two ways: percent codes in the HREF, so that "<" becomes %3C, and
  // entities in the visible text, so that it becomes &lt;.
  WriteFile(dir / "a<b>&c.html", "x");
  WriteFile(dir / ".hidden", "h");
  mkdir((dir / "sub").c_str(), 0777);
  Outcome o = Get(dir.path());
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.type, "text/html");
  EXPECT_NE(o.text.find("<H2>Local listing for " + dir.path() + ":</H2>"), std::string::npos);
  // The last part of a base address is dropped when a relative link is resolved, so "b.html" leads
  // to a file inside the folder. With the bare folder path as base it would lead to the parent.
  EXPECT_NE(o.text.find("<BASE HREF=\"" + dir.path() + "/listing\">"), std::string::npos);
  EXPECT_NE(o.text.find("<LI><A HREF=\"b.html\">b.html</A>\n"), std::string::npos);
  EXPECT_NE(o.text.find("<LI><A HREF=\"a%3Cb%3E%26c.html\">a&lt;b&gt;&amp;c.html</A>"), std::string::npos);
  EXPECT_EQ(o.text.find("<b>"), std::string::npos);
  EXPECT_EQ(o.text.find(".hidden"), std::string::npos);
  EXPECT_LT(o.text.find("a%3Cb"), o.text.find("b.html"));  // sorted
}

TEST_F(LocalTest, FolderWithManifestServesTheManifest) {
  // This name alone changes the answer for the folder: its contents are served under the
  // manifest's type, and no listing is made.
  WriteFile(dir / "document.wdd", "manifest");
  WriteFile(dir / "p.html", "page");
  Outcome o = Get(dir.path());
  EXPECT_EQ(o.text, "manifest");
  EXPECT_EQ(o.type, "application/x-wenddoc");
  CrudDocInfo info{};
  (void)info;
  // For a page beside a manifest the result is the folder with a slash at its end, not the path of
  // document.wdd.
  EXPECT_STREQ(folder_manifest_url((dir / "p.html").c_str(), nullptr), (dir.path() + "/").c_str());
}

TEST_F(LocalTest, PutThenGetReturnsTheNewBytes) {
  WriteFile(dir / "p.html", "old");
  // Records the version of "old", so the put below is a versioned one whose check passes.
  Get(dir / "p.html");
  Outcome put = Put(dir / "p.html", "<P>new</P>");
  EXPECT_EQ(put.status, 206);
  EXPECT_NE(put.text.find("modified"), std::string::npos);
  EXPECT_EQ(Get(dir / "p.html").text, "<P>new</P>");
  EXPECT_EQ(CountEntries(dir.path()), 1);  // no temporary file left beside it
}

TEST_F(LocalTest, PutAfterAnOutsideChangeIs409AndKeepsTheirVersion) {
  WriteFile(dir / "p.html", "mine");
  Get(dir / "p.html");
  WriteFile(dir / "p.html", "theirs");
  // The size has already changed from 4 to 6 bytes; the step of 100 seconds makes the time differ
  // too, however fast the two writes follow each other.
  Touch(dir / "p.html", 100);
  Outcome put = Put(dir / "p.html", "overwrite");
  EXPECT_EQ(put.status, 409);
  EXPECT_NE(put.text.find("has different version"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "p.html"), "theirs");
}

// Another program's save within the same second as the version read: the
// version holds the time to the nanosecond and the size, so it still differs.
TEST_F(LocalTest, PutAfterAnOutsideChangeInTheSameSecondIs409) {
  // Each row changes one half of the version. "mind" has the 4 bytes of "mine" and a time one
  // nanosecond later; "mine, theirs" has 12 bytes and the very same time.
  struct Case {
    const char* what;
    const char* theirs;
    long nanoDelta;
  } cases[] = {{"same size, other nanosecond", "mind", 1}, {"same time, other size", "mine, theirs", 0}};
  for (const Case& c : cases) {
    WriteFile(dir / "p.html", "mine");
    struct stat st;
    ASSERT_EQ(stat((dir / "p.html").c_str(), &st), 0);
    struct timespec t[2] = {st.st_atim, st.st_mtim};
    t[1].tv_nsec = t[1].tv_nsec == 999999999 ? 0 : t[1].tv_nsec;  // room for the step below
    // The time is pinned before the Get, so the recorded version holds exactly t. Writing the
    // other text moves the time, and the second utimensat puts it back to t plus the step. Without
    // that, the row with equal times would differ in both size and time.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "p.html").c_str(), t, 0), 0);
    Get(dir / "p.html");
    WriteFile(dir / "p.html", c.theirs);
    t[1].tv_nsec += c.nanoDelta;
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "p.html").c_str(), t, 0), 0);
    Outcome put = Put(dir / "p.html", "overwrite");
    EXPECT_EQ(put.status, 409) << c.what;
    EXPECT_EQ(ReadFile(dir / "p.html"), c.theirs) << c.what;
    unlink((dir / "p.html").c_str());
  }
}

TEST_F(LocalTest, CreateAndUnversionedPutStatuses) {
  WriteFile(dir / "exists.html", "e");
  // No Get comes before these puts, so no version is known for the paths. The first row is refused
  // and leaves exists.html in place for the last one, which replaces it: 201 stands for a file
  // that was made, 206 for one that was replaced.
  struct Case {
    std::string path;
    bool create;
    int status;
  } cases[] = {
      {dir / "exists.html", true, 409},
      {dir / "new.html", true, 201},
      {dir / "fresh.html", false, 201},   // unversioned PUT of a new file
      {dir / "exists.html", false, 206},  // unversioned PUT of an existing one
  };
  for (const Case& c : cases) {
    int32_t body = Body("text");
    CrudRequest* r = c.create ? crud_put_new(c.path.c_str(), nullptr, nullptr, body)
                              : crud_put(c.path.c_str(), nullptr, nullptr, body);
    EXPECT_EQ(Run(r).status, c.status) << c.path << " create=" << c.create;
  }
  EXPECT_EQ(ReadFile(dir / "new.html"), "text");
}

// Gives no name for a temporary file, so a document that needs one for its data cannot be stored
// whole.
const char* NoTempName(const char*, char*, size_t) { return nullptr; }

TEST_F(LocalTest, FailedBodyIsNotSavedAsThePage) {
  WriteFile(dir / "p.html", "precious");
  crud_set_tempname_hook(NoTempName);
  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "text/html";
  info.length = 60000;
  // Queued ahead of the calls that can raise the box, as it needs its answer at once.
  xvt_test_push_answer(1);  // "can't access disk?"
  DocWriter* w = crud_new_doc_info(&info);
  crud_puts(w, "half");
  int32_t body = crud_finish(w);
  // The body exists but holds a failure. The put must notice that from the stored document and
  // answer 500; otherwise the 4 bytes "half" would replace the page.
  Outcome o = Run(crud_put((dir / "p.html").c_str(), nullptr, nullptr, body));
  EXPECT_EQ(o.status, 500);
  EXPECT_EQ(ReadFile(dir / "p.html"), "precious");
}

TEST_F(LocalTest, PutIntoAMissingFolderFailsVisibly) {
  Outcome o = Put(dir / "nofolder/p.html", "x");
  EXPECT_EQ(o.status, 500);
  EXPECT_NE(o.text.find("couldn't write"), std::string::npos);
  // A put makes no missing parents, unlike a bundle, whose entry pics/a.gif brings its folder
  // along.
  EXPECT_FALSE(PathExists(dir / "nofolder"));
}

TEST_F(LocalTest, ShortWriteLeavesTheOldFileWhole) {
  WriteFile(dir / "p.html", "precious");
  // Stored before the limit applies, so that all 200000 bytes are in the body and it is the save
  // itself that runs into the 4096-byte limit.
  int32_t body = Body(std::string(200000, 'n'));
  CrudRequest* r = crud_put((dir / "p.html").c_str(), nullptr, nullptr, body);
  Outcome o;
  Submit(r, &o);
  {
    // Lasts for this block, which covers the ticks. The old page survives because the new bytes go
    // to a separate file first and take its place when they are complete.
    FileSizeLimit full(4096);
    TickUntilIdle();
  }
  EXPECT_EQ(o.status, 403);
  EXPECT_NE(o.text.find("couldn't write"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "p.html"), "precious");
  EXPECT_EQ(CountEntries(dir.path()), 1);  // the partial file was removed
}

TEST_F(LocalTest, SpillThatCannotBeFlushedIsAFailureNeverSaved) {
  WriteFile(dir / "p.html", "precious");
  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "text/html";
  info.length = 100000;  // large enough to go to a file at once
  DocWriter* w = crud_new_doc_info(&info);
  // Storage 1 means the data is kept in a file. A document held in memory would not meet the limit
  // below, and the test would show nothing.
  ASSERT_EQ(w->document->storage, 1);
  int32_t body;
  {
    // The disk fills up with the last 1808 bytes still in the spill file's buffer.
    FileSizeLimit full(8192);
    xvt_test_push_answer(1);  // "can't write to disk?"
    std::string chunk(1000, 'x');
    for (int i = 0; i < 10; ++i) crud_write(w, chunk.data(), static_cast<int32_t>(chunk.size()));
    // Ten chunks make 10000 bytes against a limit of 8192. Buffered writes can seem to succeed, so
    // the loss may first show when finishing flushes the rest, and that result has to be checked
    // too.
    body = crud_finish(w);
  }
  // The failure replaces the status 200 given above and stays with the document, so the put can
  // still refuse it after the limit is gone.
  EXPECT_EQ(DocStatus(body), 500);
  Outcome o = Run(crud_put((dir / "p.html").c_str(), nullptr, nullptr, body));
  EXPECT_EQ(o.status, 500);
  EXPECT_EQ(ReadFile(dir / "p.html"), "precious");
}

TEST_F(LocalTest, SavesFitEveryNameLengthAndKeepTheMode) {
  // Lengths include ".html". A file name usually ends at 255 bytes, so a temporary name made by
  // adding to the page's own name would not fit for the longest ones. The first put makes the file
  // and the second replaces it, so both ways of saving are tried at each length.
  for (size_t len : {247u, 248u, 252u, 255u}) {
    std::string name(len - 5, 'n');
    name += ".html";
    EXPECT_EQ(Put(dir / name, "first").status, 201) << len;
    EXPECT_EQ(Put(dir / name, "second").status, 206) << len;
    EXPECT_EQ(ReadFile(dir / name), "second") << len;
    unlink((dir / name).c_str());
  }
  WriteFile(dir / "private.html", "mine");
  // A save that puts a new file in place of the old one would give it default permissions unless
  // the old mode is carried over, and a private page would become readable by others.
  chmod((dir / "private.html").c_str(), 0600);
  EXPECT_EQ(Put(dir / "private.html", "still mine").status, 206);
  struct stat st;
  ASSERT_EQ(stat((dir / "private.html").c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST_F(LocalTest, PutThroughASymlinkChangesItsTargetAndKeepsTheLink) {
  WriteFile(dir / "real.html", "old text");
  // The link text is relative, so it is resolved from the folder of the link and not from the
  // working directory.
  ASSERT_EQ(symlink("real.html", (dir / "alias.html").c_str()), 0);
  Outcome put = Put(dir / "alias.html", "new text");
  EXPECT_EQ(put.status, 206);
  EXPECT_EQ(ReadFile(dir / "real.html"), "new text");
  struct stat st;
  // lstat describes the link itself, where stat would describe real.html. Moving a finished
  // temporary file onto alias.html would leave a plain file here and the old text in real.html.
  ASSERT_EQ(lstat((dir / "alias.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get(dir / "alias.html").text, "new text");
}

TEST_F(LocalTest, MissingBodyIsABadRid) {
  xvt_test_push_answer(1);
  // No document is stored under this key in the test. A missing body gives 403 and one box,
  // whereas a body that exists but failed gives 500.
  Outcome o = Run(crud_put((dir / "p.html").c_str(), nullptr, nullptr, 99999));
  EXPECT_EQ(o.status, 403);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Bad RID"), std::string::npos);
}

TEST_F(LocalTest, LockAndFormsAreRefusedLocally) {
  WriteFile(dir / "p.html", "x");
  EXPECT_EQ(Run(crud_lock((dir / "p.html").c_str(), nullptr, nullptr, Body("x"))).status, 501);
  // An ordinary page refuses a form with 501; an image map takes one, as ImageMapTest shows.
  NameValueList* form = nvlist_new(nullptr, nullptr, 0);
  nvlist_add(form, "q", "1", 0, 0);
  Outcome o = Run(crud_get((dir / "p.html").c_str(), form));
  EXPECT_EQ(o.status, 501);
  EXPECT_NE(o.text.find("No local form submission or searching"), std::string::npos);
  // The list stays with the test, which frees it after Run because the request may use it during
  // the ticks.
  nvlist_free(form);
}

// A MiniWeb folder that cannot be removed says what happened to its files:
// one that holds a folder keeps every file; one whose removal fails after
// its files went says which were deleted.
TEST_F(LocalTest, FolderDeleteThatFailsSaysWhatWasDeleted) {
  mkdir((dir / "web").c_str(), 0777);
  WriteFile(dir / "web/document.wdd", "m");
  WriteFile(dir / "web/p.html", "p");
  // This inner folder is what blocks the delete. It must be noticed before the first file goes, or
  // the answer would be a failure with p.html already lost.
  mkdir((dir / "web/pictures").c_str(), 0777);
  Outcome o = Run(crud_delete((dir / "web").c_str()));
  EXPECT_EQ(o.status, 403);
  EXPECT_NE(o.text.find("couldn't delete " + dir.path() + "/web: it holds the folder pictures; nothing was deleted"),
            std::string::npos)
      << o.text;
  EXPECT_TRUE(PathExists(dir / "web/p.html"));
  EXPECT_TRUE(PathExists(dir / "web/document.wdd"));

  // With the folder emptied, the files go and the folder with them.
  rmdir((dir / "web/pictures").c_str());
  o = Run(crud_delete((dir / "web").c_str()));
  EXPECT_EQ(o.status, 205);
  EXPECT_FALSE(PathExists(dir / "web"));
}

TEST_F(LocalTest, DeleteVariants) {
  WriteFile(dir / "f.html", "x");
  mkdir((dir / "empty").c_str(), 0777);
  mkdir((dir / "web").c_str(), 0777);
  WriteFile(dir / "web/document.wdd", "m");
  WriteFile(dir / "web/p.html", "p");
  mkdir((dir / "full").c_str(), 0777);
  mkdir((dir / "full/sub").c_str(), 0777);
  WriteFile(dir / "changed.html", "c");
  Get(dir / "changed.html");
  Touch(dir / "changed.html", 50);
  // A folder can go when it is empty or when it holds a manifest and plain files; "full" has a
  // folder inside and no manifest. changed.html was read and then touched, so its version no
  // longer matches: a delete answers 403 there, while a put answers 409.
  struct Case {
    std::string path;
    int status;
    bool gone;
  } cases[] = {
      {dir / "f.html", 205, true},        {dir / "empty", 205, true}, {dir / "web", 205, true},
      {dir / "full", 403, false},         {dir / "changed.html", 403, false},
      {dir / "nothing.html", 403, false},
  };
  for (const Case& c : cases) {
    Outcome o = Run(crud_delete(c.path.c_str()));
    EXPECT_EQ(o.status, c.status) << c.path;
    if (c.gone) {
      EXPECT_FALSE(PathExists(c.path)) << c.path;
    }
  }
  EXPECT_TRUE(PathExists(dir / "changed.html"));
}

// A link to a MiniWeb folder is deleted as a link: the folder it points at
// keeps its files.
TEST_F(LocalTest, DeletingALinkNeverFollowsIt) {
  mkdir((dir / "elsewhere").c_str(), 0777);
  WriteFile(dir / "elsewhere/document.wdd", "m");
  WriteFile(dir / "elsewhere/p.html", "p");
  // The link leads to a folder that could itself be deleted with its files, so following it would
  // empty "elsewhere" and still answer 205.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()), 0);
  Outcome o = Run(crud_delete((dir / "link").c_str()));
  EXPECT_EQ(o.status, 205) << o.text;
  struct stat st;
  // Failure here means the link is gone; stat would have asked about the folder behind it.
  EXPECT_NE(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(PathExists(dir / "elsewhere/p.html"));
  EXPECT_TRUE(PathExists(dir / "elsewhere/document.wdd"));
}

TEST_F(LocalTest, BrowseListsTypedEntries) {
  WriteFile(dir / "a.gif", "g");
  WriteFile(dir / "notes", "n");
  mkdir((dir / "plain").c_str(), 0777);
  mkdir((dir / "site").c_str(), 0777);
  WriteFile(dir / "site/document.wdd", "m");
  Outcome o = Run(crud_browse(dir.path().c_str()));
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.type, "application/x-wendbrowse");
  EXPECT_EQ(o.text,
            "application/x-wenddir .\n"
            "application/x-wenddir ..\n"
            "image/gif a.gif\n"
            "*/* notes\n"
            "application/x-wenddir plain\n"
            "application/x-wenddoc site\n");
  // A file has no entries to list, so browsing it is refused and does not give an empty list.
  EXPECT_EQ(Run(crud_browse((dir / "a.gif").c_str())).status, 403);
  Outcome desk = Run(crud_browse("\tDesktop"));
  EXPECT_EQ(desk.status, 200);
  EXPECT_EQ(desk.text, "");
}

TEST_F(LocalTest, MkdirStatuses) {
  EXPECT_EQ(Run(crud_mkdir((dir / "new").c_str())).status, 201);
  EXPECT_TRUE(PathExists(dir / "new"));
  Outcome again = Run(crud_mkdir((dir / "new").c_str()));
  EXPECT_EQ(again.status, 403);
  EXPECT_NE(again.text.find("already exists"), std::string::npos);
  // Just the last folder of a path is made; "no/such" is missing, so nothing is created.
  EXPECT_EQ(Run(crud_mkdir((dir / "no/such/parent").c_str())).status, 403);
}

// ---- image maps ----

class ImageMapTest : public LocalTest {
 protected:
  void SetUp() override {
    LocalTest::SetUp();
    // The first rectangle names its far corner before its near one, so the order of corners must
    // not matter. The circle is given by its centre and a point on its rim, here a radius of 10.
    // The last rectangle has an empty target, and "default" takes the points that no shape holds.
    WriteFile(dir / "map.wdm",
              ";Width=200\n"
              ";Height=100\n"
              "rect rect.html 10,10 0,0\n"
              "circle circle.html 100,50 110,50\n"
              "poly poly.html 150,0 199,0 199,40 150,40\n"
              "rect \"\" 0,90 20,99\n"
              "default default.html\n");
    // Each page contains its own name, so the text of an answer tells which target was chosen.
    for (const char* n : {"rect.html", "circle.html", "poly.html", "default.html"}) WriteFile(dir / n, n);
  }
  // Sends the point as a form value without a name, as in "9,9", and returns the text of the page
  // that came back. The status is stored when the caller passes a place for it.
  std::string Hit(const char* point, int* status = nullptr) {
    NameValueList* form = nvlist_new(nullptr, nullptr, 0);
    nvlist_add(form, nullptr, point, 0, 0);
    Outcome o = Run(crud_get((dir / "map.wdm").c_str(), form));
    nvlist_free(form);
    if (status) *status = o.status;
    return o.text;
  }
};

TEST_F(ImageMapTest, HitsFollowTheShapes) {
  // The rectangle covers 0 to 9 both ways, so 9,9 is a hit and x = 10 falls to the default. The
  // polygon's left edge is vertical at x = 150: on row 20, 149 is outside and 160 inside.
  struct Case {
    const char* point;
    const char* page;
  } cases[] = {
      {"0,0", "rect.html"},     {"9,9", "rect.html"},        {"10,5", "default.html"},  // right edge is out
      {"109,50", "circle.html"}, {"110,50", "default.html"},  // 9 in, 10 out
      {"160,20", "poly.html"},  {"149,20", "default.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hit(c.point), c.page) << c.point;
}

TEST_F(ImageMapTest, EmptyTargetAndNoDefaultGiveNoContent) {
  int status = 0;
  // The point lies in the rectangle from 0,90 to 20,99. Its empty target ends the search with 204,
  // and the default line is not used.
  Hit("5,95", &status);
  EXPECT_EQ(status, 204);
  WriteFile(dir / "map.wdm", "rect a.html 0,0 1,1\n");
  // Outside the one small rectangle and with no default line, the point has no target at all.
  Hit("50,50", &status);
  EXPECT_EQ(status, 204);
}

TEST_F(ImageMapTest, BadArgumentsAreRefused) {
  // One number, letters in place of numbers, and three numbers: a point must be exactly two
  // numbers. This is an error and must not pass as a miss, which would serve the default page.
  for (const char* bad : {"12", "a,b", "1,2,3"}) {
    int status = 0;
    std::string text = Hit(bad, &status);
    EXPECT_EQ(status, 500) << bad;
    EXPECT_NE(text.find("bad mapping args"), std::string::npos) << bad;
  }
}

// ---- bundles ----

std::string Entry(const std::string& name, const std::string& data, const char* type = "text/html") {
  // The length counts the bytes of the data and nothing separates it from what follows, so the
  // reader finds the next entry by this number alone.
  return "Content-Name: " + name + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(data.size()) +
         "\r\n\r\n" + data;
}

TEST_F(LocalTest, BundleUnpacksEntryByEntry) {
  // The image data is given with its length of 8, as a plain C string would end at the zero byte
  // after 6. The entry of length 0 must still produce a file. Neither "site" nor "pics" exists
  // yet; unpacking makes both.
  std::string wad = Entry("index.html", "<P>index</P>") + Entry("pics/a.gif", std::string("GIF89a\0\1", 8), "image/gif") +
                    Entry("empty.html", "") + Entry("document.wdd", "manifest", "application/x-wenddoc");
  int32_t body = Body(wad, "application/x-wendwad");
  Outcome o = Run(crud_put((dir / "site").c_str(), nullptr, nullptr, body));
  EXPECT_EQ(o.status, 206);
  EXPECT_EQ(ReadFile(dir / "site/index.html"), "<P>index</P>");
  EXPECT_EQ(ReadFile(dir / "site/pics/a.gif"), std::string("GIF89a\0\1", 8));
  EXPECT_TRUE(PathExists(dir / "site/empty.html"));
  EXPECT_EQ(ReadFile(dir / "site/document.wdd"), "manifest");
}

TEST_F(LocalTest, BundleNamesCannotLeaveTheTargetFolder) {
  mkdir((dir / "site").c_str(), 0777);
  // Names are judged after percent codes are decoded. They are also refused for their form, even
  // where the file would stay inside: "./x.html" and "sub//x.html" do not climb.
  const char* names[] = {"../escape.html", "/tmp/abs.html", "a/../../escape.html", "..\\escape.html",
                         "%2e%2e/escape.html", "a%2Fb.html", "x%00.html", "sub//x.html", "ctl\x01.html", "./x.html"};
  for (const char* n : names) {
    int32_t body = Body(Entry(n, "evil"), "application/x-wendwad");
    Outcome o = Run(crud_put((dir / "site").c_str(), nullptr, nullptr, body));
    EXPECT_EQ(o.status, 500) << n;
    EXPECT_NE(o.text.find("has become corrupted"), std::string::npos) << n;
  }
  EXPECT_FALSE(PathExists(dir / "escape.html"));
  EXPECT_FALSE(PathExists("/tmp/abs.html"));
  // Zero entries also shows that a refused name leaves no folder behind, such as "sub" or "a".
  EXPECT_EQ(CountEntries(dir / "site"), 0);
}

TEST_F(LocalTest, BundleEntriesNeverFollowLinksInTheTarget) {
  mkdir((dir / "site").c_str(), 0777);
  mkdir((dir / "outside").c_str(), 0777);
  WriteFile(dir / "outside/victim.html", "theirs");
  // One link stands for a folder and one for a file. Through them pics/x.gif would make a new file
  // outside, and the other two names would overwrite victim.html. A put of a single page does
  // follow a link; bundle entries must not.
  symlink((dir / "outside").c_str(), (dir / "site/pics").c_str());
  symlink((dir / "outside/victim.html").c_str(), (dir / "site/evil.html").c_str());
  for (const char* n : {"pics/x.gif", "pics/victim.html", "evil.html"}) {
    Outcome o = Run(crud_put((dir / "site").c_str(), nullptr, nullptr, Body(Entry(n, "evil"), "application/x-wendwad")));
    EXPECT_EQ(o.status, 500) << n;
  }
  EXPECT_EQ(CountEntries(dir / "outside"), 1);
  EXPECT_EQ(ReadFile(dir / "outside/victim.html"), "theirs");
}

TEST_F(LocalTest, MalformedBundlesEndWithAnErrorNotAHang) {
  mkdir((dir / "site").c_str(), 0777);
  // In the "stale name" row the second entry has no Content-Name. The name of the entry before it
  // must not carry over, or "x" would overwrite the "ab" just written to a.html.
  struct Case {
    const char* what;
    std::string wad;
  } cases[] = {
      {"no name", "Content-Type: text/html\r\nContent-Length: 2\r\n\r\nab"},
      {"length beyond the data", "Content-Name: a.html\r\nContent-Length: 500\r\n\r\nab"},
      {"no length", "Content-Name: a.html\r\n\r\nab"},
      {"negative length", "Content-Name: a.html\r\nContent-Length: -4\r\n\r\nab"},
      {"stale name", Entry("a.html", "ab") + "Content-Length: 1\r\n\r\nx"},
      {"headers without data", "Content-Name: b.html\r\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(crud_put((dir / "site").c_str(), nullptr, nullptr, Body(c.wad, "application/x-wendwad")));
    EXPECT_EQ(o.status, 500) << c.what;
  }
  // the entry before the stale one was written and stays
  EXPECT_EQ(ReadFile(dir / "site/a.html"), "ab");
  WriteFile(dir / "file", "f");
  // The target exists as a plain file, so there is no folder to unpack into; this is 403, whereas
  // a damaged bundle is 500.
  EXPECT_EQ(Run(crud_put((dir / "file").c_str(), nullptr, nullptr, Body(Entry("a", "b"), "application/x-wendwad"))).status,
            403);
}

// ---- the LocalServer mapping ----

TEST_F(LocalTest, MappedUrlsStayInsideTheBaseFolder) {
  mkdir((dir / "base").c_str(), 0777);
  // The name begins with the whole of "base", so a check that merely compares the start of the
  // paths would let base2 through.
  mkdir((dir / "base2").c_str(), 0777);
  mkdir((dir / "base/sub").c_str(), 0777);
  WriteFile(dir / "base/sub/p.html", "inside");
  WriteFile(dir / "base2/secret.html", "outside");
  WriteFile(dir / "secret.html", "outside");
  symlink((dir.path()).c_str(), (dir / "base/link").c_str());
  std::string base = dir / "base";
  symlink((dir / "base2").c_str(), (dir / "base/linked").c_str());
  // The target of this link does not exist, so resolving the full path fails. That must not be
  // taken for a new file inside the base.
  symlink((dir / "nowhere").c_str(), (dir / "base/dangling").c_str());
  // There are three results. A path inside comes back with its dots resolved, even if its last
  // parts do not exist yet. A path that leads out comes back as the base itself with climbs set.
  // An escaped slash, backslash or zero byte makes the call fail.
  struct Case {
    const char* rest;
    std::string path;  // "" = refused
  } cases[] = {
      {"sub/p.html", base + "/sub/p.html"},
      {"sub/../sub/p.html", base + "/sub/p.html"},
      {"sub/new/deeper.html", base + "/sub/new/deeper.html"},
      {"../secret.html", base},
      {"sub/../../secret.html", base},
      {"%2e%2e/secret.html", base},
      {"../base2/secret.html", base},
      {"link/secret.html", base},
      {"linked/new.html", base},  // not made yet, below a link that leads out
      {"linked/new/deeper.html", base},
      {"dangling", base},
      {"dangling/x.html", base},
      {"sub%2F..%2F..%2Fsecret.html", ""},
      {"sub/p.html%00.gif", ""},
      {"..%5csecret.html", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    bool climbs = false;
    bool ok = local_map_path(c.rest, base.c_str(), &out, &climbs);
    if (c.path.empty()) {
      EXPECT_FALSE(ok) << c.rest;
    } else {
      EXPECT_TRUE(ok) << c.rest;
      EXPECT_EQ(out, c.path) << c.rest;
      // The flag is how a caller tells that the base was put in place of what was asked for; the
      // path alone does not say so.
      EXPECT_EQ(climbs, c.path == base) << c.rest;
    }
  }
  CrudRequest* r = crud_get("http://local/../secret.html", nullptr);
  EXPECT_NE(DocText(localcrud_mapped(r, "../secret.html", base.c_str(), r->url)).find("Local listing"), std::string::npos);
  // The same climb with its slash escaped is refused outright, while the plain form above falls
  // back to a listing of the base.
  EXPECT_EQ(DocStatus(localcrud_mapped(r, "%2e%2e%2fsecret.html", base.c_str(), r->url)), 403);
  crud_free_request(r);
}

TEST_F(LocalTest, MappedChangesThatLeadOutsideTheBaseAreRefused) {
  std::string base = dir / "base";
  mkdir(base.c_str(), 0777);
  mkdir((dir / "outside").c_str(), 0777);
  // The manifest makes the base a folder that can be deleted with its files, and index.html has
  // the same name as the bundle's entry. Falling back to the base, which is harmless for a read,
  // would let a climbing delete or bundle destroy these two.
  WriteFile(base + "/document.wdd", "manifest");
  WriteFile(base + "/index.html", "index");
  symlink((dir / "outside").c_str(), (base + "/linked").c_str());
  // One stored bundle serves two rows, as its key can be given to more than one request.
  int32_t wad = Body(Entry("index.html", "overwritten"), "application/x-wendwad");
  struct Case {
    const char* what;
    CrudRequest* r;
    const char* rest;
  } cases[] = {
      {"put below a link", crud_put("http://local/linked/new.html", nullptr, nullptr, Body("x")), "linked/new.html"},
      {"create below a link", crud_put_new("http://local/linked/c.html", nullptr, nullptr, Body("x")), "linked/c.html"},
      {"mkdir below a link", crud_mkdir("http://local/linked/newdir"), "linked/newdir"},
      {"wad below a link", crud_put("http://local/linked/site", nullptr, nullptr, wad), "linked/site"},
      {"delete climbing", crud_delete("http://local/../x"), "../x"},
      {"wad climbing", crud_put("http://local/../x", nullptr, nullptr, wad), "../x"},
      {"put climbing", crud_put("http://local/../x.html", nullptr, nullptr, Body("x")), "../x.html"},
      {"mkdir climbing", crud_mkdir("http://local/../d"), "../d"},
      {"browse climbing", crud_browse("http://local/../"), "../"},
  };
  for (const Case& c : cases) {
    int32_t key = localcrud_mapped(c.r, c.rest, base.c_str(), c.r->url);
    EXPECT_EQ(DocStatus(key), 403) << c.what;
    // These requests are not submitted, so the test frees them itself, after the handler has
    // returned its key.
    crud_free_request(c.r);
  }
  EXPECT_EQ(CountEntries(dir / "outside"), 0);
  EXPECT_EQ(ReadFile(base + "/index.html"), "index");
  EXPECT_TRUE(PathExists(base + "/document.wdd"));
  // Inside the base the same changes go through.
  CrudRequest* r = crud_put("http://local/new.html", nullptr, nullptr, Body("fine"));
  EXPECT_EQ(DocStatus(localcrud_mapped(r, "new.html", base.c_str(), r->url)), 201);
  crud_free_request(r);
  EXPECT_EQ(ReadFile(base + "/new.html"), "fine");
}

TEST_F(LocalTest, EscapedLocalPathsAreDecodedOnce) {
  WriteFile(dir / "a b.html", "spaced");
  EXPECT_EQ(Get(dir / "a%20b.html").text, "spaced");
  // Decoded, the name would hold a zero byte and a C path would end at "a", so it is refused
  // before any file is opened.
  EXPECT_EQ(Get(dir / "a%00b.html").status, 403);
}

}  // namespace
