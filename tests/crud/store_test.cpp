// The document store: growth and spill, failure pages, lines, references,
// the URL cache and its expiry.
#include <cstring>

#include "crud/crud_util.h"
#include "crud/mime.h"
#include "crud_test_util.h"

namespace {

int64_t g_clock = 1000000;
int64_t FakeClock() { return g_clock; }

class StoreTest : public CrudTest {
 protected:
  void SetUp() override {
    CrudTest::SetUp();
    g_clock = 1000000;
    crud_set_clock(FakeClock);
  }
};

TEST_F(StoreTest, ByteWritesSpillAtTheGrowthPastHalfTheLimit) {
  DocWriter* w = crud_new_doc(200, "text/plain");
  for (int i = 0; i < 16384; ++i) crud_putc(w, 'a' + i % 26);
  EXPECT_EQ(w->document->storage, 0);
  EXPECT_EQ(w->capacity, 16384);
  crud_putc(w, 'z');  // asks for 32768: moves to a file
  EXPECT_EQ(w->document->storage, 1);
  ASSERT_NE(w->document->path, nullptr);
  std::string path = w->document->path;
  int32_t key = crud_finish(w);
  std::string text = DocText(key);
  ASSERT_EQ(text.size(), 16385u);
  EXPECT_EQ(text[16384], 'z');
  EXPECT_EQ(text[27], 'b');
  EXPECT_FALSE(PathExists(path));  // the last reader freed it with its file
}

TEST_F(StoreTest, InfoLengthChoosesMemoryOrFile) {
  struct Case {
    int32_t length;
    int storage_at_open;
  } cases[] = {{40000, 1}, {20000, 0}};
  for (const Case& c : cases) {
    CrudDocInfo info{};
    info.status = 200;
    info.mime_type = "text/plain";
    info.length = c.length;
    DocWriter* w = crud_new_doc_info(&info);
    EXPECT_EQ(w->document->storage, c.storage_at_open) << c.length;
    std::string block(19999, 'x');
    crud_write(w, block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(w->document->storage, c.storage_at_open) << c.length;
    crud_putc(w, 'y');
    crud_putc(w, 'y');  // reaches the 20000 capacity: asks for 40000
    EXPECT_EQ(w->document->storage, 1) << c.length;
    EXPECT_EQ(DocText(crud_finish(w)).size(), 20001u);
  }
}

TEST_F(StoreTest, FinishSniffsAnUntypedDocument) {
  DocWriter* w = crud_new_doc(200, nullptr);
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0};
  crud_write(w, gif, sizeof gif);
  EXPECT_EQ(DocType(crud_finish(w)), "image/gif");
}

const char* NoTempName(const char*, char*, size_t) { return nullptr; }

TEST_F(StoreTest, FailedWriterGivesTheOutOfResourcesPageNotThePartialData) {
  crud_set_tempname_hook(NoTempName);
  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "text/html";
  info.length = 50000;
  xvt_test_push_answer(1);
  DocWriter* w = crud_new_doc_info(&info);
  EXPECT_EQ(crud_puts(w, "partial"), -1);
  int32_t key = crud_finish(w);
  EXPECT_EQ(DocStatus(key), 500);
  EXPECT_NE(crud_find_doc(key)->flags & kDocFailedWriter, 0u);
  std::string text = DocText(key);
  EXPECT_EQ(text.find("partial"), std::string::npos);
  EXPECT_NE(text.find("<TITLE>Out of Resources</TITLE>"), std::string::npos);
  EXPECT_NE(text.find("perhaps you are low on local disk space?"), std::string::npos);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("can't access disk?"), std::string::npos);
}

// Data past 2 GB (the most a document's length holds) is refused as too
// long, by a byte or a block write alike; the disk is not blamed.
std::string g_reported;
int Reported(const char* text) {
  g_reported += std::string(text) + "\n";
  return 0;
}

TEST_F(StoreTest, AnswerPastTwoGigabytesIsTooLongNotADiskFault) {
  struct Case {
    const char* what;
    int32_t position;  // where the writer stands (as if that much was written)
    bool byte;
  } cases[] = {{"block", INT32_MAX - 10, false}, {"byte", INT32_MAX, true}, {"exact block", INT32_MAX - 100, false}};
  crud_set_report_hook(Reported);
  for (const Case& c : cases) {
    g_reported.clear();
    CrudDocInfo info{};
    info.status = 200;
    info.mime_type = "text/plain";
    info.length = 100000;  // spills to a file at once
    DocWriter* w = crud_new_doc_info(&info);
    ASSERT_EQ(w->document->storage, 1);
    w->position = c.position;
    const std::string block(100, 'x');
    const int rc = c.byte ? crud_putc(w, 'x') : crud_write(w, block.data(), static_cast<int32_t>(block.size()));
    if (c.position == INT32_MAX - 100) {
      EXPECT_EQ(rc, 100) << c.what;  // up to the limit itself is still held
      EXPECT_EQ(crud_putc(w, 'x'), -1) << c.what;
    } else {
      EXPECT_EQ(rc, -1) << c.what;
    }
    const int32_t key = crud_finish(w);
    EXPECT_EQ(DocStatus(key), 500) << c.what;
    const std::string text = DocText(key);
    EXPECT_NE(text.find("<TITLE>Answer Too Long</TITLE>"), std::string::npos) << c.what;
    EXPECT_EQ(text.find("disk"), std::string::npos) << c.what;
    EXPECT_NE(g_reported.find("The answer is too long"), std::string::npos) << c.what;
    EXPECT_EQ(g_reported.find("disk"), std::string::npos) << c.what;
    EXPECT_TRUE(xvt_test_boxes_seen().empty()) << c.what;
  }
  crud_set_report_hook(nullptr);
}

// A byte that cannot reach the disk is reported as a failure, whatever its
// value: 255 must not read as the byte written.
TEST_F(StoreTest, ByteWriteToAFullDiskFailsForEveryByteValue) {
  for (int byte : {0xFF, int('a'), 0}) {
    CrudDocInfo info{};
    info.status = 200;
    info.mime_type = "text/plain";
    info.length = 100000;  // spills to a file at once
    DocWriter* w = crud_new_doc_info(&info);
    ASSERT_EQ(w->document->storage, 1);
    FILE* full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    FILE* spill = w->file;
    w->file = full;
    xvt_test_push_answer(1);  // "can't write to disk?"
    EXPECT_EQ(crud_putc(w, byte), -1) << byte;
    EXPECT_EQ(crud_putc(w, 'b'), -1) << byte;  // the writer stays closed
    fclose(spill);
    EXPECT_EQ(DocStatus(crud_finish(w)), 500) << byte;
  }
}

// Writes of every size to a spill file, small ones buffered and large ones
// (a body read off the network in big blocks) written straight through,
// with readers looking in between: the document holds every byte in order.
TEST_F(StoreTest, SpillFileKeepsSmallAndLargeWritesInOrder) {
  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "application/octet-stream";
  info.length = 1 << 20;  // spills to a file at once
  DocWriter* w = crud_new_doc_info(&info);
  ASSERT_EQ(w->document->storage, 1);
  const int32_t sizes[] = {1, 16383, 16384, 3, 65536, 4095, 262144, 7, 100000, 16385, 2};
  std::string expected;
  unsigned seed = 7;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    std::string block(static_cast<size_t>(sizes[i]), '\0');
    for (char& c : block) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    if (i == 3) {
      crud_putc(w, 'p');
      expected += 'p';
    }
    ASSERT_EQ(crud_write(w, block.data(), sizes[i]), sizes[i]) << sizes[i];
    expected += block;
    if (i % 3 == 2) {  // readers see what came so far, whole
      const int32_t key = crud_publish(w);
      ASSERT_NE(key, 0);
      EXPECT_EQ(DocText(key), expected) << "after " << sizes[i];
    }
  }
  const std::string text = DocText(crud_finish(w));
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

// A large block that cannot reach the disk fails the writer as a small one does.
TEST_F(StoreTest, LargeWriteToAFullDiskFails) {
  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "text/plain";
  info.length = 100000;
  DocWriter* w = crud_new_doc_info(&info);
  ASSERT_EQ(w->document->storage, 1);
  FILE* full = fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  FILE* spill = w->file;
  w->file = full;
  xvt_test_push_answer(1);  // "can't write to disk?"
  std::string block(65536, 'x');
  EXPECT_EQ(crud_write(w, block.data(), 65536), -1);
  EXPECT_EQ(crud_write(w, block.data(), 10), -1);  // the writer stays closed
  fclose(spill);
  EXPECT_EQ(DocStatus(crud_finish(w)), 500);
}

// A temporary name where someone has put a link to one of the user's files.
std::string g_planted;
const char* PlantedTempName(const char*, char* buffer, size_t size) {
  snprintf(buffer, size, "%s", g_planted.c_str());
  return buffer;
}

TEST_F(StoreTest, ASpillFileIsNeverWrittenThroughALink) {
  TempDir dir;
  WriteFile(dir / "victim.html", "precious");
  g_planted = dir / "spill.tmp";
  ASSERT_EQ(symlink((dir / "victim.html").c_str(), g_planted.c_str()), 0);
  crud_set_tempname_hook(PlantedTempName);
  xvt_test_push_answer(1);  // "can't access disk?"
  DocWriter* w = crud_new_doc(200, "text/plain");
  std::string big(40000, 'x');
  crud_write(w, big.data(), static_cast<int32_t>(big.size()));
  EXPECT_EQ(DocStatus(crud_finish(w)), 500);
  EXPECT_EQ(ReadFile(dir / "victim.html"), "precious");
}

TEST_F(StoreTest, ReadlineHandlesEveryLineEnd) {
  DocWriter* w = crud_new_doc(200, "text/plain");
  crud_puts(w, "one  \r\ntwo\rthree\n   \n\n");
  DocStream* s = crud_open(crud_finish(w), nullptr);
  char buf[64];
  std::vector<std::string> lines;
  int32_t n;
  while ((n = crud_readline(s, buf, sizeof buf)) >= 0) {
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    lines.push_back(buf);
  }
  crud_close(s);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", ""}));
}

TEST_F(StoreTest, OverlongLineIsTerminatedAndReportsItsFullLength) {
  DocWriter* w = crud_new_doc(200, "text/plain");
  crud_puts(w, "abcdefghij\r\nnext\n");
  DocStream* s = crud_open(crud_finish(w), nullptr);
  char buf[4];
  EXPECT_EQ(crud_readline(s, buf, sizeof buf), 12);  // 10 letters and CR LF
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(crud_readline(s, buf, sizeof buf), 5);  // no room for the NUL: cut too
  EXPECT_STREQ(buf, "nex");
  crud_close(s);
}

TEST_F(StoreTest, ReferencesDecideLifetimeUnlessCached) {
  DocWriter* w = crud_new_doc(200, "text/html");
  crud_puts(w, "x");
  int32_t key = crud_finish(w);
  DocStream* a = crud_open(key, nullptr);
  DocStream* b = crud_open(key, nullptr);
  crud_close(a);
  EXPECT_NE(crud_find_doc(key), nullptr);
  crud_close(b);
  EXPECT_EQ(crud_find_doc(key), nullptr);

  w = crud_new_doc(200, "text/html");
  crud_puts(w, "y");
  key = crud_finish(w);
  crud_find_doc(key)->expires = g_clock + 10;
  crud_cache_doc(key, "http://h/p", nullptr);
  crud_close(crud_open(key, nullptr));
  crud_close(crud_open(key, nullptr));
  EXPECT_NE(crud_find_doc(key), nullptr);
  crud_expire();
  EXPECT_NE(crud_find_doc(key), nullptr);  // not expired yet
  g_clock += 11;
  crud_expire();
  EXPECT_EQ(crud_find_doc(key), nullptr);
}

TEST_F(StoreTest, UnreadCachedDocumentIsNeverSwept) {
  DocWriter* w = crud_new_doc(200, "text/html");
  int32_t key = crud_finish(w);
  crud_cache_doc(key, "http://h/old", nullptr);
  g_clock += 1000000;
  crud_expire();
  EXPECT_NE(crud_find_doc(key), nullptr);
}

TEST_F(StoreTest, CacheLookupHonoursCredentialAndDroppedData) {
  Credential* mine = credential_new("Basic", "abc");
  Credential* other = credential_new("Basic", "def");
  DocWriter* w = crud_new_doc(200, "text/html");
  crud_puts(w, "z");
  int32_t key = crud_cache_doc(crud_finish(w), "http://h/a", mine);
  EXPECT_EQ(crud_cached_key("http://h/a", other, 0), 0);
  EXPECT_EQ(crud_cached_key("http://h/a", nullptr, 0), key);
  EXPECT_EQ(crud_cached_key("http://h/a", mine, 0), key);

  CrudDocInfo info{};
  info.status = 200;
  info.mime_type = "text/html";
  info.length = 1234;
  DocWriter* h = crud_new_doc_info(&info);
  int32_t dropped = crud_cache_doc(crud_finish_dropped(h), "http://h/b", nullptr);
  EXPECT_EQ(crud_cached_key("http://h/b", nullptr, 0), 0);
  EXPECT_EQ(crud_cached_key("http://h/b", nullptr, 1), dropped);
  EXPECT_EQ(crud_find_doc(dropped)->length, 1234);
  DocStream* s = crud_open(dropped, nullptr);
  EXPECT_EQ(crud_getc(s), -1);
  EXPECT_EQ(crud_remaining(s), 0);
  crud_close(s);
  EXPECT_EQ(crud_flush_url(nullptr), 2);
  credential_free(mine);
  credential_free(other);
}

TEST_F(StoreTest, OnlyStatus200IsCached) {
  DocWriter* w = crud_new_doc(404, "text/html");
  int32_t key = crud_finish(w);
  crud_cache_doc(key, "http://h/x", nullptr);
  EXPECT_EQ(crud_cached_key("http://h/x", nullptr, 1), 0);
}

TEST_F(StoreTest, ExpiryHeuristicFromLastModified) {
  CrudDocument d{};
  d.date = 2000;
  d.last_modified = 1000;
  EXPECT_EQ(crud_expiry_time(&d), 3000);
  d.date = 0;  // no date: now stands in
  EXPECT_EQ(crud_expiry_time(&d), g_clock + (g_clock - 1000));
  d.last_modified = 0;
  d.date = 5;
  EXPECT_EQ(crud_expiry_time(&d), 5);
  d.expires = 4102444800;  // 2100: 64-bit times throughout
  EXPECT_EQ(crud_expiry_time(&d), 4102444800);
}

TEST_F(StoreTest, DocFileMovesMemoryDataAndKeepsReadingPosition) {
  DocWriter* w = crud_new_doc(200, "text/plain");
  crud_puts(w, "hello world");
  DocStream* s = crud_open(crud_finish(w), nullptr);
  char buf[6] = {};
  crud_read(s, buf, 5);
  const char* path = crud_doc_file(s, 1);
  ASSERT_NE(path, nullptr);
  std::string kept = path;
  EXPECT_EQ(ReadFile(kept), "hello world");
  char rest[16] = {};
  EXPECT_EQ(crud_read(s, rest, sizeof rest), 6);
  EXPECT_STREQ(rest, " world");
  crud_close(s);
  EXPECT_TRUE(PathExists(kept));  // the keep flag spares the file
  unlink(kept.c_str());
}

TEST_F(StoreTest, NullHandlesAreTolerated) {
  EXPECT_EQ(crud_putc(nullptr, 'a'), 0);
  EXPECT_EQ(crud_puts(nullptr, "a"), 0);
  EXPECT_EQ(crud_getc(nullptr), -1);
  EXPECT_EQ(crud_read(nullptr, nullptr, 3), 0);
  EXPECT_EQ(crud_finish(nullptr), 0);
  EXPECT_EQ(crud_open(12345, nullptr), nullptr);
  EXPECT_EQ(crud_find_doc(0), nullptr);
}

}  // namespace
