// The part hash, lookups, open list and folder registries.
#include <cstring>

#include "platform/testing/xvt_test.h"
#include "mw_fixture.h"

using mwtest::MiniWebTest;

namespace {

TEST(MiniWebHash, BucketsFollowTheFirstTwoBytesAndTheHostOfHttpNames) {
  struct Case {
    const char* name;
    int bucket;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 'a' & 31},
      {"ab.html", ('a' ^ 'b') & 31},
      {"AB.html", ('a' ^ 'b') & 31},  // the case bit is masked out
      {"http://www.x.com/", ('x' ^ '.') & 31},
      {"http://abcd", ('h' ^ 't') & 31},   // 11 bytes: the first two
      {"http://abcde", ('h' ^ 't') & 31},  // 12 bytes would reach the terminator
      {"http://abcdef", ('e' ^ 'f') & 31},
  };
  for (const Case& c : cases) EXPECT_EQ(DocPartBucket(c.name), c.bucket) << (c.name ? c.name : "null");
}

TEST_F(MiniWebTest, ShortNamesAreStoredLowerCaseAndFoundInAnyCase) {
  MiniWebDoc* mw = DocNew("/site");
  // Must be set before the first part is added, because the name type decides the form in which a
  // name is stored.
  mw->nameType = 0;
  DocPart* p = DocAddPart(mw, "Index.HTM", nullptr, nullptr);
  EXPECT_STREQ(p->name, "index.htm");
  EXPECT_STREQ(p->mimeType, "text/html");
  // kPartExternal is in the mask but not in the expected value, so the check also proves that the
  // part is not external.
  EXPECT_EQ(p->flags & (kPartPresent | kPartNeedsPlace | kPartNeedsRedraw | kPartExternal),
            kPartPresent | kPartNeedsPlace | kPartNeedsRedraw);
  EXPECT_EQ(DocFindPart(mw, "INDEX.htm"), p);
  EXPECT_EQ(DocFindPart(mw, "/site/iNdEx.HtM"), p);
}

TEST_F(MiniWebTest, ExactNamesDifferingInCaseAreTwoPartsInOneBucket) {
  MiniWebDoc* mw = DocNew("/site");
  DocPart* a = DocAddPart(mw, "Page.html", nullptr, nullptr);
  DocPart* b = DocAddPart(mw, "page.html", nullptr, nullptr);
  EXPECT_NE(a, b);
  // The hash ignores case, 'P' ^ 'a' and 'p' ^ 'a' both masking to 17, so telling the two apart is
  // left to the name comparison within the bucket.
  EXPECT_EQ(DocPartBucket(a->name), DocPartBucket(b->name));
  EXPECT_EQ(DocFindPart(mw, "Page.html"), a);
  EXPECT_EQ(DocFindPart(mw, "page.html"), b);
  EXPECT_EQ(DocFindPart(mw, "PAGE.html"), nullptr);
}

TEST_F(MiniWebTest, RootFilesAreBareNamesAndOthersWholePathsOrUrls) {
  MiniWebDoc* mw = DocNew("/site/");
  EXPECT_STREQ(mw->root, "/site");
  struct Case {
    const char* added;
    const char* stored;
    bool external;
  } cases[] = {
      {"/site/a.html", "a.html", false},
      {"sub/b.html", "sub/b.html", true},
      {"/site/sub/c.html", "/site/sub/c.html", true},
      {"../d.html", "../d.html", true},
      {"..", "..", true},
      {"http://h/e.html", "http://h/e.html", true},
      {"pic.gif", "pic.gif", false},
  };
  // Only a file directly in the root becomes a bare name. A file in a subfolder counts as external
  // even though it lies below the root, and an external part is not marked present. Whatever form
  // is stored, the spelling used for adding must find the part again.
  for (const Case& c : cases) {
    DocPart* p = DocAddPart(mw, c.added, nullptr, nullptr);
    EXPECT_STREQ(p->name, c.stored) << c.added;
    EXPECT_EQ((p->flags & kPartExternal) != 0, c.external) << c.added;
    EXPECT_EQ((p->flags & kPartPresent) != 0, !c.external) << c.added;
    EXPECT_EQ(DocFindPart(mw, c.added), p) << c.added;
  }
  EXPECT_STREQ(DocFindPart(mw, "pic.gif")->mimeType, "image/gif");
}

TEST_F(MiniWebTest, AHostUrlIsFoundWithOrWithoutItsSlash) {
  MiniWebDoc* mw = DocNew("/site");
  DocPart* a = DocAddPart(mw, "http://one.example", nullptr, nullptr);
  DocPart* b = DocAddPart(mw, "http://two.example/", nullptr, nullptr);
  EXPECT_EQ(DocFindPart(mw, "http://one.example/"), a);
  EXPECT_EQ(DocFindPart(mw, "http://two.example"), b);
  // Only the slash right after the host is optional. Any further path makes it a different name.
  EXPECT_EQ(DocFindPart(mw, "http://two.example/x"), nullptr);
}

TEST_F(MiniWebTest, ManifestReaderRecordWithoutRootKeepsSubfolderNamesWhole) {
  // Without a root, a name with a folder is not cut to its last component,
  // so the reader's lookups find what it added.
  MiniWebDoc* mw = DocNew(nullptr);
  DocPart* p = DocAddPart(mw, "sub/x.html", nullptr, nullptr);
  // This second part is the one a lookup would wrongly return if "sub/x.html" were cut to
  // "x.html".
  DocAddPart(mw, "x.html", nullptr, nullptr);
  EXPECT_EQ(DocFindPart(mw, "sub/x.html"), p);
}

TEST_F(MiniWebTest, ServerParsedHtmlIsStoredAsHtmlAndUnknownTypesComeFromTheName) {
  MiniWebDoc* mw = DocNew("/s");
  EXPECT_STREQ(DocAddPart(mw, "a.shtml", "TEXT/X-Server-Parsed-HTML", nullptr)->mimeType, "text/html");
  EXPECT_STREQ(DocAddPart(mw, "b.gif", "*/*", nullptr)->mimeType, "image/gif");
  EXPECT_STREQ(DocAddPart(mw, "c.qqq9", nullptr, nullptr)->mimeType, "*/*");
}

TEST_F(MiniWebTest, RemovingAPartFromTheWrongBucketReportsAndChangesNothing) {
  MiniWebDoc* mw = DocNew("/s");
  DocPart* p = DocAddPart(mw, "ab.html", nullptr, nullptr);
  // The answer has to be queued before the call that puts up the message box.
  xvt_test_push_answer(1);
  // "zz.html" hashes to bucket 0 and "ab.html" to 3, so the part is not in the bucket this name
  // leads to.
  DocRemovePartBucket(mw, p, "zz.html");
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: Bucket mixup in DocRemovePartBucket");
  EXPECT_EQ(DocFindPart(mw, "ab.html"), p);
  // The new name comes before the old one. Only the bucket changes here, from 3 to 0; the part's
  // own name is not passed through this call.
  DocRehashPart(mw, p, "zz.html", "ab.html");
  EXPECT_EQ(mw->hash[DocPartBucket("zz.html")], p);
  EXPECT_EQ(mw->hash[DocPartBucket("ab.html")], nullptr);
}

TEST_F(MiniWebTest, OpenListFindsRootsWithSeparatorsAndManifestName) {
  MiniWebDoc* a = DocNew("/home/u/site");
  MiniWebDoc* b = DocNew("http://h/dir/");
  // New records go to the front of the open list, so the one made last is the first.
  EXPECT_EQ(DocFirst(), b);
  EXPECT_EQ(b->nextOpen, a);
  for (const char* q : {"/home/u/site", "/home/u/site/", "/home/u/site/document.wdd"})
    EXPECT_EQ(DocFindOpen(q), a) << q;
  for (const char* q : {"http://h/dir", "http://h/dir/", "http://h/dir/document.wdd"})
    EXPECT_EQ(DocFindOpen(q), b) << q;
  EXPECT_EQ(DocFindOpen("/home/u"), nullptr);
  EXPECT_EQ(DocFindContaining("/home/u/site/page.html"), a);
  // Containing means directly inside the root: page.html in the site matches, but a file one
  // folder further down does not.
  EXPECT_EQ(DocFindContaining("http://h/dir/x/y.html"), nullptr);
  EXPECT_EQ(MiniWebFromData(a), a);
  DocDiscard(a);
  // Once the record is discarded its old pointer gives null, so this call can tell a live MiniWeb
  // from a stale pointer.
  EXPECT_EQ(MiniWebFromData(a), nullptr);
  EXPECT_EQ(DocFirst(), b);
}

// A destroyed record leaves the open list wherever it stood on it, so that a
// later lookup walks live records only (the sanitizer build reports otherwise).
TEST_F(MiniWebTest, DestroyedMiniWebsLeaveTheOpenList) {
  // The list runs three, two, one, because each record is added at the front. The rounds therefore
  // remove the tail, the middle and the head in turn.
  for (int which = 0; which < 3; ++which) {
    const char* roots[] = {"/d/one", "/d/two", "/d/three"};
    MiniWebDoc* m[3];
    for (int i = 0; i < 3; ++i) m[i] = DocNew(roots[i]);
    DocDestroy(m[which]);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(DocFindOpen(roots[i]), i == which ? nullptr : m[i]) << which << " " << roots[i];
    EXPECT_EQ(DocFindOpen("/d/none"), nullptr);
    // The survivors must go before the next round, which makes records with the same roots and
    // expects an empty list.
    for (int i = 0; i < 3; ++i)
      if (i != which) DocDiscard(m[i]);
    EXPECT_EQ(DocFirst(), nullptr);
  }
}

TEST(MiniWebRoots, RootOfUrlStepsUpOneFolder) {
  struct Case {
    const char* url;
    const char* root;
  } cases[] = {
      {"http://h/a/page.html", "http://h/a/"},
      {"http://h/a/", "http://h/"},
      {"http://h/", nullptr},
      {"http://h", nullptr},
      {"/home/u/a.html", "/home/u/"},
      {"/a.html", "/"},
      {"a.html", nullptr},
  };
  for (const Case& c : cases) {
    char* r = DocRootOfUrl(c.url);
    if (c.root)
      EXPECT_STREQ(r, c.root) << c.url;
    else
      EXPECT_EQ(r, nullptr) << c.url;
    // The caller owns the returned string.
    myfree(r);
  }
}

TEST_F(MiniWebTest, RegistriesCutTrailingPartsAndIgnoreDotDot) {
  // If ".." were resolved here, the parent folder /srv would be registered as a root.
  DocRememberRoot("/srv/www", "..");
  EXPECT_FALSE(DocIsKnownRoot("/srv"));
  DocRememberRoot("/srv/www", ".");
  EXPECT_TRUE(DocIsKnownRoot("/srv/www/"));
  EXPECT_TRUE(DocIsKnownRoot("/srv/www/document.wdd"));
  DocRememberRoot("/srv/www", "site/");
  EXPECT_TRUE(DocIsKnownRoot("/srv/www/site"));
  DocRememberRoot("/srv/www", "9lives");  // below "a": the list of "b"
  EXPECT_TRUE(DocIsKnownRoot("/srv/www/9lives"));
  // This has to come before the DocRememberRoot call for the same folder, which then must leave
  // the folder unregistered.
  DocAddNotMiniWeb("http://h/plain/");
  EXPECT_TRUE(DocIsNotMiniWeb("http://h/plain"));
  EXPECT_TRUE(DocIsNotMiniWeb("http://h/plain/document.wdd"));
  DocRememberRoot("http://h", "plain");  // known not to be one
  EXPECT_FALSE(DocIsKnownRoot("http://h/plain"));
}

TEST_F(MiniWebTest, DestroyingAPartClearsTheBackReferencesOfBoundRecords) {
  MiniWebDoc* parent = DocNew("/s");
  MiniWebDoc* sub = DocNew("/s/mw1");
  DocInfo* page = Page("/s/a.html", "<title>T</title>x");
  DocPart* pp = DocAddPart(parent, "a.html", nullptr, page);
  EXPECT_STREQ(pp->title, "T");
  // The page's pointer back to its MiniWeb is set by hand, as is the parent pointer below; adding
  // a part with a bound record is not relied on for either.
  page->miniWeb = parent;
  DocPart* sp = DocAddPart(parent, "mw1", "application/x-wenddoc", sub);
  sub->parent = parent;
  // The inner MiniWeb goes first, while its parent is still there to be checked: the parent's part
  // must drop its pointer to the record. Discarding the parent then clears the pointer held by the
  // page, which outlives it.
  DocDiscard(sub);
  EXPECT_EQ(sp->bound, nullptr);
  DocDiscard(parent);
  EXPECT_EQ(page->miniWeb, nullptr);
}

TEST_F(MiniWebTest, ModifiedMarkFollowsStructureAndBoundPages) {
  MiniWebDoc* mw = DocNew("/s");
  DocInfo* page = Page("/s/a.html", "x");
  DocAddPart(mw, "a.html", nullptr, page);
  // The mark is worked out anew on each call, from the MiniWeb's own state and from the pages
  // bound to its parts, so a change in a page shows only after the next call.
  DocUpdateModifiedMark(mw);
  EXPECT_FALSE(mw->flags & kMwModifiedMark);
  page->flags |= kDocModified;
  DocUpdateModifiedMark(mw);
  EXPECT_TRUE(mw->flags & kMwModifiedMark);
  // The page is clean again before DocMarkModified, so the mark no longer depends on it.
  page->flags &= ~kDocModified;
  DocMarkModified(mw);
  EXPECT_TRUE(mw->flags & (kMwModified | kMwModifiedMark));
  MiniWebDoc* plain = DocNew("/p");
  // A plain folder does not take the modified flag, so DocMarkModified leaves it unset.
  plain->flags |= kMwPlainFolder;
  DocMarkModified(plain);
  EXPECT_FALSE(plain->flags & kMwModified);
}

}  // namespace
