// The page document record: new records, blank bodies, BODY attributes,
// the creator comments, and opening and saving a page file.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/para_check.h"
#include "doc_fixture.h"

using namespace doctest;

namespace {

// Follows a page record from creation through blank bodies, BODY attributes and date stamps to
// opening, saving and copying. The main path is bytes to HtmlDoc to DocInfo and back to bytes, and
// the HTML writer's own output is the standard the page record's output must match. Records made
// by PageNew join a global page list, which the fixture empties, while those made by
// PageFromHtmlDoc with a null record must be freed by the test. Stamps take their date from the
// fixture's clock, so a test that moves the clock decides what the next stamp says.
std::string CommentText(const char* item) {
  EXPECT_EQ(static_cast<unsigned char>(item[0]), kTagByte);
  EXPECT_EQ(item[1], 0);
  EXPECT_EQ(static_cast<unsigned char>(item[3]), TAG_COMMENT);
  // The text starts after the four-byte item head and is copied by its stored length, so no
  // terminating zero is relied on.
  return std::string(item + 4, static_cast<size_t>(html_item_attr_len(item)));
}

// A null list counts as empty; otherwise the list ends at its first null pointer.
size_t ListCount(char** list) {
  size_t n = 0;
  while (list && list[n]) ++n;
  return n;
}

size_t Occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after a hit, so overlapping matches count too.
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

class PageRecord : public DocTest {};

TEST_F(PageRecord, NewRecordHasTheCreatorComments) {
  DocInfo* doc = PageNew("x.html", "http://h/a/b.html", nullptr, "extra");
  EXPECT_EQ(doc->kind, kDocInfoKind);
  EXPECT_STREQ(doc->url, "http://h/a/x.html");
  EXPECT_STREQ(doc->firstUrl, "http://h/a/x.html");
  EXPECT_STREQ(doc->extraText, "extra");
  EXPECT_STREQ(doc->mimeType, "text/html");
  EXPECT_EQ(doc->leftMargin, -1);
  EXPECT_EQ(doc->topMargin, -1);
  EXPECT_EQ(doc->bgColor, docDefaultBgColor);
  EXPECT_EQ(PageListHead(), doc);
  // The order matters to the later tests: the modified stamp is the third item, index 2.
  ASSERT_EQ(ListCount(doc->headItems), 3u);
  EXPECT_EQ(CommentText(doc->headItems[0]), "-- Created with Tessmor/2.0 --");
  EXPECT_EQ(CommentText(doc->headItems[1]), "-- BV: Created on: 5-Mar-1997 --");
  EXPECT_EQ(CommentText(doc->headItems[2]), "-- BV: Last modified: 5-Mar-1997 --");
  DocInfo* second = PageNew("y.html", "", nullptr, "");
  EXPECT_EQ(second->extraText, nullptr);  // an empty extra text is not kept
  EXPECT_EQ(PageListHead(), second);
  // New records go to the front of the list, so the older page follows the newer one.
  EXPECT_EQ(second->next, doc);
}

TEST_F(PageRecord, BlankBodies) {
  DocInfo* fs = PageNewBlank("/site/fs.html", "Frames", true);
  ASSERT_NE(fs->framesetText, nullptr);
  EXPECT_EQ(html_text_len(fs->framesetText), 13);
  const unsigned char want[13] = {0x7F, 0, 0, 3, 0x7F, 0, 0, 4, 0x7F, 0, 1, 0xFD, 3};
  // The text holds zero bytes, the first at its second position, so a string comparison would stop
  // there; the bytes are compared by length.
  EXPECT_EQ(std::memcmp(fs->framesetText, want, 13), 0);
  EXPECT_TRUE(fs->flags2 & kDoc2Frameset);
  ASSERT_NE(fs->root, nullptr);
  EXPECT_EQ(fs->root->code, TAG_P);
  EXPECT_EQ(fs->root->length, 0);
  EXPECT_EQ(fs->root->capacity, 10);
  EXPECT_EQ(fs->root->next, nullptr);
  EXPECT_STREQ(fs->title, "Frames");
  // kDocModified is in the mask but not in the expected value: a new blank page must not count as
  // changed.
  EXPECT_EQ(fs->flags & (kDocHasContent | kDocEditApproved | kDocBlankMade | kDocNewPage | kDocModified),
            kDocHasContent | kDocEditApproved | kDocBlankMade | kDocNewPage);
  EXPECT_EQ(ParaTreeCheck(fs->root), "");

  DocInfo* pre = PageNewBlank("/site/Test.java", nullptr, false);  // no title: a PRE body
  ASSERT_NE(pre->root, nullptr);
  EXPECT_EQ(pre->root->code, TAG_PRE);
  ASSERT_NE(pre->root->child, nullptr);
  EXPECT_EQ(pre->root->child->code, TAG_P);
  // The PRE body holds an empty-page paragraph as its child, and the numbering starts with that
  // child at 1.
  EXPECT_EQ(pre->root->child->id, 1);
  EXPECT_EQ(ParaTreeCheck(pre->root), "");

  DocInfo* plain = PageNew("/site/new.html", "", nullptr, nullptr);
  html_free_list(plain->headItems);
  // The pointer must be cleared after the free, since PageInitBlank looks at the list next and
  // would otherwise work on freed memory.
  plain->headItems = nullptr;
  PageInitBlank(plain, false, false);
  ASSERT_EQ(ListCount(plain->headItems), 1u);
  EXPECT_EQ(CommentText(plain->headItems[0]), "-- Created with Tessmor/2.0 --");
  // Without a title the page gets a request for one, with the file name taken from its address.
  EXPECT_STREQ(plain->title, "Please title this page. (new.html)");
}

TEST_F(PageRecord, BodyAttributes) {
  struct Case {
    const char* attrs;
    Colour bg;
    Colour text;
    int left;
    bool fixed;
  } cases[] = {
      {"BGCOLOR=\"#FFF\"", 0xF0F0F0, docDefaultTextColor, -1, false},
      {"BGCOLOR=red TEXT=\"12 34 56\"", 0xFF0000, 0x0C2238, -1, false},
      {"BGCOLOR=\"\" LEFTMARGIN=x5", docDefaultBgColor, docDefaultTextColor, -1, false},
      {"LEFTMARGIN=10 BGPROPERTIES=FIXED", docDefaultBgColor, docDefaultTextColor, 10, true},
      {"LEFTMARGIN=99999999999999999999", docDefaultBgColor, docDefaultTextColor, 32767, false},
  };
  // An unreadable margin such as "x5" leaves -1, meaning unset, and one too long for an integer is
  // held at 32767. An empty BGCOLOR keeps the default colour.
  for (const auto& c : cases) {
    DocInfo* doc = PageNew("/site/p.html", "", nullptr, nullptr);
    // The record gets an allocated copy, never the literal, because it owns this field.
    doc->bodyAttrs = mystrdup(c.attrs);
    PageApplyBodyAttrs(doc);
    EXPECT_EQ(doc->bgColor, c.bg) << c.attrs;
    EXPECT_EQ(doc->textColor, c.text) << c.attrs;
    EXPECT_EQ(doc->leftMargin, c.left) << c.attrs;
    EXPECT_EQ((doc->flags2 & kDoc2BgFixed) != 0, c.fixed) << c.attrs;
  }
  DocInfo* doc = PageNew("/site/p.html", "", nullptr, nullptr);
  doc->bodyAttrs = mystrdup("LINK=\"#0000FF\" VLINK=purple BGCOLOR=red");
  docScreenHasColours = false;  // a screen without colours ignores BODY attributes
  PageApplyBodyAttrs(doc);
  // The switch is global, so it must go back on before the next call and for the tests that
  // follow. The second call then reads the same attributes, which the first one left in place.
  docScreenHasColours = true;
  EXPECT_EQ(doc->bgColor, docDefaultBgColor);
  EXPECT_EQ(doc->linkText, nullptr);
  PageApplyBodyAttrs(doc);
  EXPECT_STREQ(doc->linkText, "#0000FF");
  EXPECT_STREQ(doc->vlinkText, "purple");
}

TEST_F(PageRecord, LastModifiedStampIsReplaced) {
  DocInfo* doc = PageNew("/site/p.html", "", nullptr, nullptr);
  DocClockSet(March6);
  PageStampModified(doc);
  // Stamping twice on one day must still leave three comments, as an existing stamp is replaced in
  // its place and not added to.
  PageStampModified(doc);
  ASSERT_EQ(ListCount(doc->headItems), 3u);
  EXPECT_EQ(CommentText(doc->headItems[2]), "-- BV: Last modified: 6-Mar-1997 --");
  html_free_list(doc->headItems);
  doc->headItems = nullptr;
  PageStampModified(doc);  // none yet: a list is made
  ASSERT_EQ(ListCount(doc->headItems), 1u);
  EXPECT_EQ(CommentText(doc->headItems[0]), "-- BV: Last modified: 6-Mar-1997 --");
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (std::string dir : {std::string(BRELVO_FIXTURES) + "/html", std::string(BRELVO_FIXTURES) + "/document"}) {
    // A folder that can't be opened is passed over; the caller's minimum of three files catches a
    // missing corpus.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The length test keeps both substr calls in range: a name of five characters or more
        // allows size - 5 to be zero at the least. A bare ".htm" is therefore left out, and
        // "a.htm" is taken.
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".htm" || n.substr(n.size() - 5) == ".html"))
          files.push_back(dir + "/" + n);
      }
      closedir(d);
    }
  }
  // Directory order isn't fixed, so sorting makes the files run in the same order every time.
  std::sort(files.begin(), files.end());
  return files;
}

// Opens a page file as the program does: parse, then the page record takes
// the parsed document over.
DocInfo* OpenPage(const std::string& path, const std::string& bytes) {
  DocInfo* doc = PageNew(path.c_str(), "", nullptr, nullptr);
  HtmlDoc* h = Parse(bytes);
  PageFromHtmlDoc(doc, h, false);
  // The false above moves the content into the record, but the HtmlDoc itself still has to be
  // freed here.
  html_free_doc(h);
  return doc;
}

TEST_F(PageRecord, OpenAndSaveMatchesTheWriter) {
  std::vector<std::string> files = CorpusFiles();
  ASSERT_GE(files.size(), 3u);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    std::string bytes = ReadFile(path);
    // What the HTML writer alone writes for this page, with the stamp the save adds.
    HtmlDoc* alone = Parse(bytes);
    alone->url = mystrdup(path.c_str());  // the address the page record has
    // Written before the stamp goes in, so that the unstamped bytes are there to compare with
    // later.
    std::string writerOnly = WriteHtmlDoc(alone);
    struct tm day {};
    time_t t = March5();
    localtime_r(&t, &day);
    char* stamp = PageCreatorComment(2, day);
    bool hadStamp = false;
    for (size_t i = 0; alone->headItems && alone->headItems[i]; ++i) {
      const char* item = alone->headItems[i];
      if (static_cast<unsigned char>(item[3]) == TAG_COMMENT &&
          CommentText(item).rfind("-- BV: Last modified: ", 0) == 0) {
        // The list owns its items, so the old comment is freed before the stamp takes its slot.
        // From then on html_free_doc releases the stamp with the rest.
        myfree(alone->headItems[i]);
        alone->headItems[i] = stamp;
        hadStamp = true;
        break;
      }
    }
    if (!hadStamp) {
      size_t n = ListCount(alone->headItems);
      // Room for the old items, the stamp and the closing null: three items need five slots, and
      // an absent list needs two.
      auto** grown = static_cast<char**>(myrealloc(alone->headItems, (n + 2) * sizeof(char*)));
      ASSERT_NE(grown, nullptr);
      grown[n] = stamp;
      grown[n + 1] = nullptr;
      alone->headItems = grown;
    }
    std::string writerStamped = WriteHtmlDoc(alone);
    html_free_doc(alone);

    DocInfo* doc = OpenPage(path, bytes);
    EXPECT_EQ(ParaTreeCheck(doc->root), "");
    EXPECT_TRUE(doc->flags2 & kDoc2Frameset || doc->root);
    PageStampModified(doc);
    std::string saved = WritePage(doc);
    // This compares the page record's route with the writer's, byte for byte, on the same input
    // and the same date.
    EXPECT_EQ(saved, writerStamped);
    EXPECT_EQ(Occurrences(saved, "BV: Last modified:"), 1u);
    if (!hadStamp) {
      // The save differs from the writer's bytes by the one stamp only.
      EXPECT_GT(saved.size(), writerOnly.size());
      EXPECT_EQ(Occurrences(writerOnly, "BV: Last modified:"), 0u);
    }

    // Saving the saved page again, a day later, replaces the stamp.
    DocClockSet(March6);
    // The saved bytes go in as a new file under the same address, so the stamp they carry must be
    // found and replaced after a parse.
    DocInfo* again = OpenPage(path, saved);
    PageStampModified(again);
    std::string resaved = WritePage(again);
    EXPECT_EQ(Occurrences(resaved, "BV: Last modified:"), 1u);
    EXPECT_EQ(Occurrences(resaved, "Last modified: 6-Mar-1997"), 1u);
    std::string back = resaved;
    size_t at = back.find("6-Mar-1997 --");
    // Both dates are ten characters long. Putting the first day back must restore the whole
    // earlier save, which shows that a second save changes nothing but the date.
    if (at != std::string::npos) back.replace(at, 10, "5-Mar-1997");
    EXPECT_EQ(back, saved);
    // The next file's expected stamp is made for 5 March, so the clock must return to that day
    // before the loop goes on.
    DocClockSet(March5);
    PageClose(again);
    PageClose(doc);
  }
}

TEST_F(PageRecord, CopiesOwnTheirFields) {
  std::string bytes = ReadFile(std::string(BRELVO_FIXTURES) + "/document/saved_before.html");
  HtmlDoc* h = Parse(bytes);
  DocInfo* doc = PageFromHtmlDoc(nullptr, h, true);  // a new record, copying
  // The expected bytes have to be taken while the parsed document still exists, since the next
  // step frees it.
  std::string fromParsed = WriteHtmlDoc(h);
  html_free_doc(h);  // the record must not share anything with it
  doc->next = nullptr;
  EXPECT_EQ(doc->kind, kDocInfoKind);
  EXPECT_STREQ(doc->title, "Our Club");
  EXPECT_STREQ(doc->baseHref, "http://www.example.com/club/");
  EXPECT_EQ(doc->bgColor, 0xFFFFCC);
  EXPECT_EQ(doc->textColor, 0x000080);
  EXPECT_EQ(doc->leftMargin, 10);
  EXPECT_EQ(WritePage(doc), fromParsed);
  HtmlDoc* out = PageToHtmlDoc(nullptr, doc, true);
  EXPECT_EQ(WriteHtmlDoc(out), fromParsed);
  // The conversion copied as well, so freeing its result leaves doc whole for the PageCopy that
  // follows.
  html_free_doc(out);
  DocInfo* copy = PageNew("/site/copy.html", "", nullptr, nullptr);
  PageCopy(copy, doc);
  EXPECT_EQ(copy->bgColor, 0xFFFFCC);
  EXPECT_EQ(ParaTreeCheck(copy->root), "");
  // doc was never put on the list; free it by hand.
  PageFree(doc);
}

// The block path writes the page record's bytes exactly as the per-byte one,
// with and without indentation and the BASE.
TEST_F(PageRecord, BlockWriteGivesThePerByteBytes) {
  std::string bytes = ReadFile(std::string(BRELVO_FIXTURES) + "/document/saved_before.html");
  HtmlDoc* h = Parse(bytes);
  DocInfo* doc = PageFromHtmlDoc(nullptr, h, true);
  html_free_doc(h);
  doc->next = nullptr;
  // Both switches take both values, giving four pairs, and the two writers must agree on every
  // one.
  for (int writeBase : {0, 1})
    for (int options : {0, 1}) {
      std::string perByte, blocks;
      PageWriteHtml(doc, writeBase, options, 0, AppendSink, &perByte);
      EXPECT_EQ(PageWriteHtmlBlocks(
                    doc, writeBase, options,
                    [](void* d, const char* b, size_t n) {
                      // A block comes with its length, which must be used in place of any search
                      // for a terminating zero.
                      static_cast<std::string*>(d)->append(b, n);
                      // The block callback returns 0 to go on, unlike AppendSink, which returns 1
                      // for a byte it took.
                      return 0;
                    },
                    &blocks),
                1);
      // Two empty results would also be equal, so this makes sure something was written before the
      // comparison.
      EXPECT_FALSE(perByte.empty());
      EXPECT_EQ(blocks, perByte) << writeBase << " " << options;
    }
  PageFree(doc);
}

}  // namespace
