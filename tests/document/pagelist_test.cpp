// The page list: lookups, posted pages, names of new pages, purges, the
// save question and the book-keeping after saves, with stand-ins for the
// upper layers' views, MiniWebs and undo records.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/namevalue.h"
#include "doc_fixture.h"
#include "platform/testing/xvt_test.h"

using namespace doctest;

// Stand-ins for the records of the upper layers.
struct View {
  View* next = nullptr;
  bool live = false;
};
struct MiniWebDoc {
  int nametype = 0;
  std::string root;
  bool longNames = false;
  std::vector<std::string> parts;
};
struct UndoRecord {
  UndoRecord* next = nullptr;
};

namespace {

// Puts each new record in front, so the head stands for the newest edit and a count of 0 gives a
// null list. FreeAllButNewest relies on that order.
UndoRecord* MakeUndoList(int n) {
  UndoRecord* head = nullptr;
  for (int i = 0; i < n; ++i) head = new UndoRecord{head};
  return head;
}
int UndoLength(const UndoRecord* r) {
  int n = 0;
  for (; r; r = r->next) ++n;
  return n;
}
// Reads the next pointer before deleting a record, since it is gone afterwards. A null list is
// accepted and does nothing.
void FreeUndo(UndoRecord* r) {
  while (r) {
    UndoRecord* next = r->next;
    delete r;
    r = next;
  }
}
// Keeps the head, which is the newest record, and frees the rest. The result tells whether
// anything was freed: a list of 3 becomes 1 and gives true, while an empty list or a single record
// gives false.
bool FreeAllButNewest(UndoRecord* r) {
  if (!r || !r->next) return false;
  FreeUndo(r->next);
  r->next = nullptr;
  return true;
}

struct Calls {
  std::vector<std::string> log;
  // The tests use 1 for Save, 2 for Cancel and 3 for Don't Save. Cancel is the default, so a test
  // must ask for a save explicitly.
  int askAnswer = 2;
  bool saveClears = true;
  bool saveAsNames = false;
};
// Set in SetUp and cleared in TearDown, so the lambdas made by Services may run only between those
// two points.
Calls* calls = nullptr;

// Builds a fresh table on each call, so a test can add services to its own copy and install that.
// Idle, fetch, window and MiniWeb binding services are not filled in here; the tests that need
// idle or binding services add them.
DocServices Services() {
  DocServices s;
  s.undoFreeList = FreeUndo;
  s.undoFreeAllButNewest = FreeAllButNewest;
  s.viewNext = [](View* v) { return v->next; };
  s.viewIsLive = [](View* v) { return v->live; };
  s.viewCountsAsLive = [](View* v) { return v->live; };
  s.pageDetachView = [](View* v, XvtWindowRec*) { return v->next; };
  s.viewShowModified = [](View*) { calls->log.push_back("view shows modified"); };
  s.askSaveChanges = [](const char* url) {
    calls->log.push_back(std::string("ask ") + url);
    return calls->askAnswer;
  };
  s.pageSaveToUrl = [](DocInfo* doc, const char* url, int wait, View*, int format) {
    // The tests compare this line as a whole string, so its wording, spacing and field order must
    // stay in step with the expectations below.
    calls->log.push_back("save " + std::string(url) + " wait " + std::to_string(wait) + " format " +
                         std::to_string(format));
    if (calls->saveClears) doc->flags &= ~kDocModified;
    return 1;
  };
  s.pageSaveAs = [](DocInfo* doc, XvtWindowRec*) {
    calls->log.push_back("save as");
    // Only kDocUntitled is cleared. The modified flag stays as it was, unlike in the ordinary save
    // above.
    if (calls->saveAsNames) doc->flags &= ~kDocUntitled;
    return calls->saveAsNames ? 1 : 0;
  };
  s.autosaveDelete = [](DocInfo*) { calls->log.push_back("autosave deleted"); };
  s.spellReloadWordList = [](const char* path) { calls->log.push_back(std::string("reload ") + path); };
  s.miniWebNameType = [](MiniWebDoc* mw) { return mw->nametype; };
  s.miniWebRoot = [](MiniWebDoc* mw) { return mw->root.c_str(); };
  s.miniWebLongNames = [](MiniWebDoc* mw) { return mw->longNames; };
  // Hands the names over one at a time with the caller's own pointer ud passed back untouched, so
  // the caller can collect them without a capturing callback.
  s.miniWebForEachPartName = [](MiniWebDoc* mw, void (*cb)(void*, const char*), void* ud) {
    for (const auto& p : mw->parts) cb(ud, p.c_str());
  };
  return s;
}

class PageList : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    calls = &calls_;
    DocServicesInstall(Services());
    // mkdtemp replaces the X characters in place, so the template must be a writable array. The
    // slash added at the end lets tests append a bare file name to dir_.
    char tmpl[] = "/tmp/brelvo-pages-XXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/";
  }
  void TearDown() override {
    // The views are locals of the test body, which has already returned. Their pointers are
    // cleared before the base class tears down, so that no page still refers to a dead view.
    for (DocInfo* d = PageListHead(); d; d = d->next) d->views = nullptr;
    DocTest::TearDown();
    std::system(("rm -rf '" + dir_ + "'").c_str());
    calls = nullptr;
  }
  DocInfo* Page(const std::string& url) { return PageNew(url.c_str(), "", nullptr, nullptr); }
  // Compares addresses only and never looks inside doc, so it may be asked about a page that a
  // purge has already freed.
  bool Listed(const DocInfo* doc) {
    for (DocInfo* d = PageListHead(); d; d = d->next)
      if (d == doc) return true;
    return false;
  }
  Calls calls_;
  std::string dir_;
};

TEST_F(PageList, FindsByFirstUrlAfterRedirect) {
  DocInfo* doc = Page("http://h/old.html");
  // The page owns its address, so the old string is freed and replaced by an allocated copy.
  // firstUrl is left alone and still holds old.html, which is what the first lookup below must
  // match.
  myfree(doc->url);
  doc->url = mystrdup("http://h/new.html");  // a redirect gave the page another address
  EXPECT_EQ(PageFind("http://h/old.html", nullptr, nullptr), doc);
  EXPECT_EQ(PageFind("new.html", "http://h/x.html", nullptr), doc);
  EXPECT_EQ(PageFind("http://h/old.html/", nullptr, nullptr), doc);  // one trailing "/" is no difference
  EXPECT_EQ(PageFind("http://h/other.html", nullptr, nullptr), nullptr);
  EXPECT_EQ(PageFindLoaded("http://h/new.html", nullptr, nullptr), nullptr);  // no content yet
  doc->flags |= kDocHasContent;
  EXPECT_EQ(PageFindLoaded("http://h/new.html", nullptr, nullptr), doc);
  doc->title = mystrdup("Home");
  EXPECT_EQ(PageFindByTitle("Home", nullptr), doc);
  // The second argument names a page to leave out of the search. As doc is the only page with this
  // title, nothing is found.
  EXPECT_EQ(PageFindByTitle("Home", doc), nullptr);
}

// The list belongs to the caller. A list used only for asking is freed by the test, while one
// stored in a page's postData is left to the page.
NameValueList* Form(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  NameValueList* list = nvlist_new(nullptr, nullptr, 8);
  for (const auto& [n, v] : pairs) nvlist_add(list, n, v, 0, 0);
  return list;
}

// Three pages share one address and differ only in their form data, so a lookup by address alone
// could not tell them apart. Data that matches no page, q=3 here, must give null and not fall back
// to the plain page.
TEST_F(PageList, PostedPagesAreKeptApart) {
  const char* url = "http://h/cgi-bin/q";
  DocInfo* plain = Page(url);
  DocInfo* one = Page(url);
  one->postData = Form({{"q", "1"}, {"x", "y"}});
  DocInfo* two = Page(url);
  two->postData = Form({{"q", "2"}});
  NameValueList* ask = Form({{"x", "y"}, {"q", "1"}});  // another order
  EXPECT_EQ(PageFindWithPost(url, nullptr, nullptr, ask), one);
  nvlist_free(ask);
  ask = Form({{"q", "2"}});
  EXPECT_EQ(PageFindWithPost(url, nullptr, nullptr, ask), two);
  nvlist_free(ask);
  ask = Form({{"q", "3"}});
  EXPECT_EQ(PageFindWithPost(url, nullptr, nullptr, ask), nullptr);
  nvlist_free(ask);
  // Without form data the search must pass over the two posted pages and return the one that has
  // none.
  EXPECT_EQ(PageFindWithPost(url, nullptr, nullptr, nullptr), plain);
}

TEST_F(PageList, DefaultNamesWithoutMiniWeb) {
  std::vector<std::string> names, titles;
  // A file that already exists is skipped.
  std::fclose(std::fopen((dir_ + "FrameSet3.html").c_str(), "wb"));
  // No page is opened and no file written between the calls, so only a running counter can move
  // the name on. It gives 1 and 2, finds 3 on disk and goes to 4.
  for (int i = 0; i < 3; ++i) {
    char *n = nullptr, *t = nullptr;
    // The last argument picks the kind of name: 0 a page, 1 a Java page, 2 a frame set and 3 a
    // frame. Both strings come back allocated and are freed with myfree once copied.
    PageDefaultName(&n, &t, nullptr, dir_.c_str(), 2);
    names.push_back(n);
    titles.push_back(t);
    myfree(n);
    myfree(t);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FrameSet1.html", "FrameSet2.html", "FrameSet4.html"}));
  EXPECT_EQ(titles[0], "Please title this page. (FrameSet 1)");
  // Pages and Java pages share a counter; an open page's name is skipped too.
  Page(dir_ + "Page2.html");
  char *n = nullptr, *t = nullptr;
  PageDefaultName(&n, &t, nullptr, dir_.c_str(), 1);
  EXPECT_STREQ(n, "Page1.java");
  myfree(n);
  myfree(t);
  PageDefaultName(&n, &t, nullptr, dir_.c_str(), 0);
  EXPECT_STREQ(n, "Page3.html");  // 1 went to the Java page, and Page2.html is open
  EXPECT_STREQ(t, "Please title this page. (Page 3)");
  myfree(n);
  myfree(t);
  // Frames count on their own: the page counter has already reached 3, yet the first frame gets
  // number 1.
  PageDefaultName(&n, &t, nullptr, dir_.c_str(), 3);
  EXPECT_STREQ(n, "Frame1.html");
  EXPECT_STREQ(t, "Please title this page. (Page 1)");  // frames are titled as pages
  myfree(n);
  myfree(t);
}

// In a MiniWeb the number follows from the names of its parts and not from the running counter:
// page1 and page2 lead to page3, and frame7 alone leads to frame8, so it is one above the highest
// and not the first gap.
TEST_F(PageList, DefaultNamesInAMiniWeb) {
  MiniWebDoc mw;
  // The title text takes the last folder of the root, so dir_ plus site/ shows up as "in site".
  mw.root = dir_ + "site/";
  mw.parts = {"page1.htm", "page2.htm", "index.htm", "frame7.htm"};
  char *n = nullptr, *t = nullptr;
  PageDefaultName(&n, &t, &mw, nullptr, 0);
  EXPECT_STREQ(n, "page3.htm");
  EXPECT_STREQ(t, "Please title this page. (Page 3 in site)");
  myfree(n);
  myfree(t);
  PageDefaultName(&n, &t, &mw, nullptr, 3);
  EXPECT_STREQ(n, "frame8.htm");
  EXPECT_STREQ(t, "Please title this page. (Frame 8 in site)");
  myfree(n);
  myfree(t);
  // Java pages are numbered together with ordinary pages here too. No part is a Java file, yet
  // page1.htm and page2.htm push the number to 3. With short names the extension is cut to jav.
  PageDefaultName(&n, &t, &mw, nullptr, 1);
  EXPECT_STREQ(n, "page3.jav");
  myfree(n);
  myfree(t);
  // Long names switch both the capitals and the extension: the result is FrameSet3.html, where
  // short names are lower case with three-letter extensions.
  mw.longNames = true;
  mw.parts = {"Page4.html", "FrameSet2.html"};
  PageDefaultName(&n, &t, &mw, nullptr, 2);
  EXPECT_STREQ(n, "FrameSet3.html");
  myfree(n);
  myfree(t);
}

TEST_F(PageList, UntitledPagesAndReparenting) {
  DocInfo* doc = PageNewUntitled(nullptr, dir_.c_str(), 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc->url), dir_ + "Page1.html");
  EXPECT_TRUE(doc->flags & kDocUntitled);
  EXPECT_STREQ(doc->title, "Please title this page. (Page 1)");

  // Moving an untitled page3.htm into a folder where page3.htm and page1.htm are open.
  std::string to = dir_ + "to/";
  Page(to + "page3.htm");
  Page(to + "page1.htm");
  DocInfo* moving = PageNew((dir_ + "page3.htm").c_str(), "", nullptr, nullptr);
  moving->flags |= kDocUntitled;
  // The old name page3.htm is taken in the new folder, so a new number is sought. 1 is taken as
  // well and 2 is the first one free.
  PageReparentNoName(moving, to.c_str(), nullptr);
  EXPECT_EQ(std::string(moving->url), to + "page2.htm");
  // Both addresses have to move, because PageFind also matches firstUrl and would otherwise still
  // find the page under its old folder.
  EXPECT_EQ(std::string(moving->firstUrl), to + "page2.htm");

  // A page that is not untitled is an internal error, and is moved all the same.
  xvt_test_push_answer(1);
  DocInfo* titled = Page(dir_ + "t.html");
  PageReparentNoName(titled, to.c_str(), nullptr);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: PageReparentNoName called badly");
}

// Each page stands for one reason to be kept or closed: no view at all, unsaved changes, or only a
// view that is not live. Higher levels take more, and the undo lists shrink before they vanish.
TEST_F(PageList, PurgeLevels) {
  DocInfo* unshown = Page("/site/a.html");
  DocInfo* edited = Page("/site/b.html");
  edited->flags |= kDocModified;
  edited->undoList = MakeUndoList(3);
  edited->redoList = MakeUndoList(2);
  View hidden;  // a view that is not live
  DocInfo* background = Page("/site/c.html");
  background->views = &hidden;

  EXPECT_TRUE(PagesPurge(0));
  EXPECT_FALSE(Listed(unshown));
  EXPECT_TRUE(Listed(edited));
  EXPECT_TRUE(Listed(background));
  EXPECT_EQ(UndoLength(edited->undoList), 3);

  PagesPurge(3);  // background goes at level 2 already; edits keep their newest record
  EXPECT_FALSE(Listed(background));
  // The lists started with 3 and 2 records, so one left in each shows that both were cut down to
  // their newest by the undo service.
  EXPECT_EQ(UndoLength(edited->undoList), 1);
  EXPECT_EQ(UndoLength(edited->redoList), 1);
  PagesPurge(4);
  EXPECT_EQ(edited->undoList, nullptr);
  EXPECT_EQ(edited->redoList, nullptr);
  EXPECT_TRUE(Listed(edited));  // a modified page is never closed
}

// Each page carries a different mix of flags. Untitled and failed pages go, but a modified flag,
// kDoc2KeepLoaded or a live view holds a page back even when another flag speaks for closing it.
TEST_F(PageList, IdlePurgeNeverClosesAModifiedPage) {
  DocInfo* untitledEdited = Page("/site/new1.html");
  untitledEdited->flags |= kDocUntitled | kDocModified;
  DocInfo* untitled = Page("/site/new2.html");
  untitled->flags |= kDocUntitled;
  DocInfo* failed = Page("/site/missing.html");
  failed->flags |= kDocLoadFailed;
  DocInfo* ordinary = Page("/site/plain.html");
  DocInfo* discarded = Page("/site/gone.html");
  discarded->flags |= kDocDiscardPending | kDocModified;
  DocInfo* kept = Page("/site/kept.html");
  kept->flags |= kDocUntitled;
  kept->flags2 |= kDoc2KeepLoaded;
  View live{nullptr, true};
  DocInfo* shown = Page("/site/shown.html");
  shown->flags |= kDocDiscardPending;
  shown->views = &live;

  PagesIdlePurge();
  EXPECT_TRUE(Listed(untitledEdited));
  EXPECT_FALSE(Listed(untitled));
  EXPECT_FALSE(Listed(failed));
  EXPECT_TRUE(Listed(ordinary));  // ordinary pages wait for the memory purge
  EXPECT_TRUE(Listed(discarded));
  EXPECT_TRUE(Listed(kept));
  EXPECT_TRUE(Listed(shown));
  // A page that is on view again is no longer due to be discarded, so the purge drops the mark as
  // well as keeping the page.
  EXPECT_FALSE(shown->flags & kDocDiscardPending);
}

TEST_F(PageList, SaveQuestion) {
  DocInfo* doc = Page("/site/notes.txt");
  doc->flags |= kDocModified;
  doc->flags2 |= kDoc2PlainText;
  calls_.askAnswer = 2;  // Cancel
  EXPECT_EQ(PageCloseAsk(doc, nullptr), 0);
  EXPECT_TRUE(doc->flags & kDocModified);
  calls_.askAnswer = 1;  // Save: a plain-text page is saved as plain text
  EXPECT_EQ(PageCloseAsk(doc, nullptr), 1);
  EXPECT_EQ(calls_.log.back(), "save /site/notes.txt wait 1 format 1");
  EXPECT_TRUE(doc->flags2 & kDoc2AskedSave2);
  // A save that did not go through keeps the page.
  doc->flags |= kDocModified;
  calls_.saveClears = false;
  EXPECT_EQ(PageCloseAsk(doc, nullptr), 0);

  // An untitled page goes through Save As; cancelling it keeps the page open.
  DocInfo* fresh = Page("/site/Page1.html");
  fresh->flags |= kDocModified | kDocUntitled;
  EXPECT_EQ(PageCloseAsk(fresh, nullptr), 0);
  EXPECT_EQ(calls_.log.back(), "save as");
  calls_.saveAsNames = true;
  // This Save As names the page but leaves kDocModified set, and closing is allowed all the same.
  EXPECT_EQ(PageCloseAsk(fresh, nullptr), 1);

  // Don't Save while closing forgets the changes.
  DocInfo* drop = Page("/site/drop.html");
  drop->flags |= kDocModified;
  calls_.askAnswer = 3;
  EXPECT_EQ(PageCloseAsk(drop, nullptr), 1);
  EXPECT_TRUE(drop->flags & kDocClosing);
  EXPECT_EQ(calls_.log.back(), "autosave deleted");

  // An unmodified page is not asked about.
  size_t asked = calls_.log.size();
  DocInfo* clean = Page("/site/clean.html");
  EXPECT_EQ(PageSaveAsk(clean, nullptr, false), 1);
  EXPECT_EQ(calls_.log.size(), asked);
}

// An empty service table must not pass for consent. Each call needing an absent service shows an
// error box and takes the cautious result: 0 for the close and null for the fetch.
TEST_F(PageList, MissingServicesRefuseVisibly) {
  DocServicesInstall(DocServices{});
  DocInfo* doc = Page("/site/a.html");
  doc->flags |= kDocModified;
  // The answer is queued before the call that raises the box, so that it is there when the box
  // asks for it.
  xvt_test_push_answer(1);
  EXPECT_EQ(PageCloseAsk(doc, nullptr), 0);  // the page stays
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: no save question in PageSaveAsk");
  xvt_test_push_answer(1);
  PageRequestSave(doc, false);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: no idle service for a deferred save");
  xvt_test_push_answer(1);
  EXPECT_EQ(PageFindOrFetch("http://h/x.html", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: no fetch service in PageFindOrFetch");
  EXPECT_EQ(PageFind("http://h/x.html", nullptr, nullptr), nullptr);  // nothing half-made is left
}

TEST_F(PageList, ModifiedStateAndDeferredSaves) {
  View live{nullptr, true};
  DocInfo* doc = Page("/site/Test.java");
  doc->views = &live;
  PageSetPendingModified(doc, true);
  // Drops whatever the pending change logged, so the comparison below counts only the notices of
  // the next call.
  calls_.log.clear();
  PageSetModified(doc, false);  // the pending change becomes a real one, then is cleared
  EXPECT_FALSE(doc->flags & kDocModified);
  EXPECT_FALSE(doc->flags & kDocPendingModified);
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"view shows modified"}));
  PageSetModified(doc, true);
  EXPECT_TRUE(doc->flags2 & kDoc2AutosaveDue);
  calls_.log.clear();
  PageSetModified(doc, true);  // no change: no notices
  EXPECT_TRUE(calls_.log.empty());

  std::vector<void (*)()> idle;
  DocServices s = Services();
  // The lambdas cannot capture the local vector, but they can use a static pointer without
  // capturing it. It is set again on every run, since the vector is new each time.
  static std::vector<void (*)()>* idleList;
  idleList = &idle;
  s.idleTaskAdd = [](void (*cb)()) { idleList->push_back(cb); };
  // The deferred save takes itself off the list while it runs, which is why the list is expected
  // to be empty after a single call.
  s.idleTaskRemove = [](void (*cb)()) { std::erase(*idleList, cb); };
  DocServicesInstall(s);
  PageRequestSave(doc, false);
  EXPECT_TRUE(PagesSaveRequestedAny());
  ASSERT_EQ(idle.size(), 1u);
  idle[0]();
  EXPECT_FALSE(PagesSaveRequestedAny());
  EXPECT_TRUE(idle.empty());
  // A deferred save passes wait 0, where the save made on closing a page passes wait 1.
  EXPECT_EQ(calls_.log.back(), "save /site/Test.java wait 0 format 3");  // Java source stays Java
  doc->views = nullptr;
}

TEST_F(PageList, SavedBookkeeping) {
  DocInfo* words = Page("/home/u/words.hsh");
  PageSaved(words, "/home/u/words.hsh", nullptr, true);
  EXPECT_EQ(calls_.log.back(), "reload /home/u/words.hsh");
  calls_.log.clear();
  DocInfo* notes = Page("/home/u/notes.hsh.html");  // not a word list, whatever its name holds
  PageSaved(notes, "/home/u/notes.hsh.html", nullptr, true);
  // Searching with rfind from position 0 matches only at the start of the line, so a file name
  // holding "reload" further on would not count.
  for (const auto& line : calls_.log) EXPECT_EQ(line.rfind("reload", 0), std::string::npos) << line;

  DocInfo* fresh = Page("/home/u/Page1.html");
  fresh->flags |= kDocUntitled | kDocNewPage | kDocLoading;
  PageSaved(fresh, "/home/u/kept.html", nullptr, true);
  EXPECT_STREQ(fresh->url, "/home/u/kept.html");
  EXPECT_EQ(fresh->firstUrl, nullptr);  // cleared once the page has another name
  EXPECT_EQ(fresh->flags & (kDocUntitled | kDocNewPage | kDocLoading | kDocModified), 0u);
  // The masked value is compared with all three flags together, since a plain truth test would
  // pass with just one of them set.
  EXPECT_EQ(fresh->flags & (kDocEditApproved | kDocSaveCommitted | kDocSavedOnce),
            kDocEditApproved | kDocSaveCommitted | kDocSavedOnce);
  EXPECT_EQ(PageFind("/home/u/kept.html", nullptr, nullptr), fresh);
}

}  // namespace

namespace {

// Only the address of this record matters. It has none of the fields of a real StyleSheet, so code
// given the pointer may compare it but must not read through it.
struct StyleSheetStandIn {
  int unused = 0;
};

TEST_F(PageList, MiniWebBindingAndStyleSheets) {
  MiniWebDoc mw;
  mw.root = "/home/u/site/";
  DocInfo* inside = Page("/home/u/site/a/page.html");
  // The root ends in a slash, so /home/u/sitemap.html does not begin with /home/u/site/ although
  // the letters before the slash agree.
  DocInfo* beside = Page("/home/u/sitemap.html");  // begins with the same letters only
  PagesBindToMiniWeb(&mw);
  EXPECT_EQ(inside->miniWeb, &mw);
  EXPECT_STREQ(inside->miniWebRoot, "/home/u/site/");
  EXPECT_EQ(beside->miniWeb, nullptr);
  inside->miniWeb = nullptr;  // the stand-in MiniWeb cannot unbind pages
  myfree(inside->miniWebRoot);
  inside->miniWebRoot = nullptr;

  StyleSheetStandIn sheetRecord;
  auto* sheet = reinterpret_cast<StyleSheet*>(&sheetRecord);
  inside->styleSheet = sheet;
  inside->styleHref = mystrdup("site.stl");
  beside->styleSheet = sheet;
  PagesStyleChanged(sheet, true);
  EXPECT_EQ(inside->styleSheet, docDefaultStyleSheet);
  EXPECT_EQ(inside->styleHref, nullptr);
  EXPECT_TRUE(inside->flags & kDocModified);  // its style link went
  // This page used the sheet without a styleHref of its own, and it falls back to the default
  // sheet just like the linked one.
  EXPECT_EQ(beside->styleSheet, docDefaultStyleSheet);
}

TEST_F(PageList, ShowOrOpen) {
  DocInfo* doc = Page("/site/a.html");
  EXPECT_EQ(PageShowOrOpen(doc, 5), 1);  // no view and a status: nothing to open
  xvt_test_push_answer(1);
  EXPECT_EQ(PageShowOrOpen(doc, 0), 0);  // no window service: refused, and said so
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: no window service in PageShowOrOpen");
  View live{nullptr, true};
  doc->views = &live;
  // With a live view the status passed in comes back unchanged, 7 here, whereas the page without a
  // view turned status 5 into 1.
  EXPECT_EQ(PageShowOrOpen(doc, 7), 7);
  EXPECT_EQ(PageFirstLiveView(doc), &live);
  doc->views = nullptr;
}

}  // namespace

namespace {

// Both pointers serve lambdas that cannot capture. They refer to locals of the test below and hold
// only while its body runs.
std::vector<std::string>* mwLog;
MiniWebDoc* otherWeb;

TEST_F(PageList, SavingANewPageIntoAnotherMiniWebMovesItsPart) {
  std::vector<std::string> log;
  mwLog = &log;
  MiniWebDoc a, b;
  a.root = "/home/u/a/";
  b.root = "/home/u/b/";
  otherWeb = &b;
  DocServices s = Services();
  s.miniWebDeletePage = [](DocInfo* d) { mwLog->push_back(std::string("delete part ") + d->url); };
  // Logged so that a wrong choice would show: a new page has its part deleted from the old
  // MiniWeb, and no unbind line may appear.
  s.miniWebUnbindPage = [](DocInfo* d) { mwLog->push_back(std::string("unbind ") + d->url); };
  // 10 is the length of /home/u/b/, so the comparison covers the whole root with its closing
  // slash.
  s.miniWebContaining = [](const char* url) { return std::strncmp(url, "/home/u/b/", 10) == 0 ? otherWeb : nullptr; };
  s.miniWebBindPage = [](MiniWebDoc*, DocInfo* d) { mwLog->push_back(std::string("bind ") + d->url); };
  DocInfo* doc = Page("/home/u/a/page3.htm");
  doc->miniWeb = &a;
  doc->miniWebRoot = mystrdup(a.root.c_str());
  doc->flags |= kDocNewPage | kDocUntitled;
  DocServicesInstall(s);
  PageSaved(doc, "/home/u/b/page3.htm", nullptr, true);
  // The addresses prove the order. The part is deleted while the page still has its old address,
  // and binding happens only after the new one is in place.
  EXPECT_EQ(log, (std::vector<std::string>{"delete part /home/u/a/page3.htm", "bind /home/u/b/page3.htm"}));
  EXPECT_EQ(doc->miniWeb, &b);
  EXPECT_STREQ(doc->miniWebRoot, "/home/u/b/");
  EXPECT_EQ(doc->flags & (kDocNewPage | kDocUntitled), 0u);
  doc->miniWeb = nullptr;  // the stand-ins hold no parts to unbind at the end
}

}  // namespace
