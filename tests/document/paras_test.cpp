// The paragraph tree: copies, deferred freeing, numbering, the invariant
// checker, block-item scans, the editor's item tests and the export buffer.
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/para_check.h"
#include "doc_fixture.h"
#include "platform/testing/xvt_test.h"

using namespace doctest;

namespace {

// Builds a tag item: the tag byte, the attribute length as two bytes with the high one first, the
// code, then the attributes. An item is thus 4 bytes plus its attributes; " TYPE=1" gives length
// bytes 0 and 7 and 11 bytes in all.
std::string Item(int code, const std::string& attrs = "") {
  std::string s;
  s += static_cast<char>(kTagByte);
  s += static_cast<char>(attrs.size() >> 8);
  s += static_cast<char>(attrs.size() & 0xFF);
  s += static_cast<char>(code);
  return s + attrs;
}
// An end item is 5 bytes: its length is 1, its code is FD, and the one attribute byte names the
// tag being closed. The explicit count of 4 is needed because the literal holds a zero byte.
std::string End(int code) { return std::string("\x7F\x00\x01\xFD", 4) + static_cast<char>(code); }

// Copies by count, because items contain zero bytes at which a string copy would stop. The buffer
// has one byte more than capacity says, and both fields are 16 bits wide, so texts must stay below
// 65536 bytes.
void SetText(Para* p, const std::string& text) {
  myfree(p->text);
  p->text = static_cast<char*>(myalloc(text.size() + 1));
  std::memcpy(p->text, text.data(), text.size());
  p->length = static_cast<uint16_t>(text.size());
  p->capacity = static_cast<uint16_t>(text.size());
}

class Paras : public DocTest {
 protected:
  void TearDown() override {
    // Tests that parse nothing leave tree_ null, and this call is made for them too.
    html_free_paras(tree_);
    DocTest::TearDown();
  }
  Para* ParseBody(const char* file) {
    HtmlDoc* h = Parse(ReadFile(std::string(BRELVO_FIXTURES) + "/document/" + file));
    Para* body = h->body;
    // The body is taken out of the document before the document is freed, so the tree outlives it.
    // tree_ then owns it until TearDown; a second call in one test would overwrite that pointer.
    h->body = nullptr;
    html_free_doc(h);
    tree_ = body;
    return body;
  }
  Para* tree_ = nullptr;
};

struct Flat {
  int id, code;
  uint32_t flags;
  std::string text, attrs;
  size_t before, beforeEnd;
};
size_t Count(char** l) {
  size_t n = 0;
  while (l && l[n]) ++n;
  return n;
}
// Lists the tree with each parent before its children and siblings in order, using a stack instead
// of recursion. Roots and children go on in reverse, so the first is popped first: A with children
// c and d, followed by B, gives A, c, d, B.
std::vector<Flat> Flatten(const Para* p) {
  std::vector<Flat> out;
  std::vector<const Para*> todo;
  for (; p; p = p->next) todo.insert(todo.begin(), p);
  while (!todo.empty()) {
    const Para* n = todo.back();
    todo.pop_back();
    out.push_back({n->id, n->code, n->flags, n->text ? std::string(n->text, n->length) : "<none>",
                   n->Attrs() ? n->Attrs() : "", Count(n->ItemsBefore()), Count(n->ItemsBeforeEnd())});
    std::vector<const Para*> kids;
    for (const Para* c = n->child; c; c = c->next) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
  }
  return out;
}

TEST_F(Paras, NewNodes) {
  Para* h7 = ParaNew(TAG_H7, nullptr);
  EXPECT_EQ(h7->text, nullptr);
  Para* p = ParaNew(TAG_P, h7);
  ASSERT_NE(p->text, nullptr);
  EXPECT_EQ(p->capacity, 9);
  EXPECT_EQ(p->length, 0);
  EXPECT_EQ(p->parent, h7);
  // p names h7 as its parent but was never linked in as its child, so freeing h7 would not reach
  // it and each is freed alone.
  html_free_paras(p);
  html_free_paras(h7);
}

// The three copies differ in what they carry over. The whole copy keeps flags and itemsBeforeEnd,
// the plain one clears both, and the last keeps the implicit flag but drops the centred flag and
// the items before.
TEST_F(Paras, CopiesOfATree) {
  Para* body = ParseBody("saved_before.html");
  ASSERT_EQ(ParaTreeCheck(body), "");
  std::vector<Flat> orig = Flatten(body);
  ASSERT_GT(orig.size(), 5u);

  Para* whole = ParaCopyTreeWhole(body, nullptr);
  std::vector<Flat> w = Flatten(whole);
  // The sizes must agree before the loop runs, because it indexes both lists with the same i.
  ASSERT_EQ(w.size(), orig.size());
  for (size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].text, orig[i].text);
    EXPECT_EQ(w[i].flags, orig[i].flags);
    EXPECT_EQ(w[i].beforeEnd, orig[i].beforeEnd);
  }
  Para* edit = ParaCopyTree(body, nullptr);
  std::vector<Flat> e = Flatten(edit);
  ASSERT_EQ(e.size(), orig.size());
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].id, orig[i].id);
    EXPECT_EQ(e[i].code, orig[i].code);
    EXPECT_EQ(e[i].text, orig[i].text);
    EXPECT_EQ(e[i].attrs, orig[i].attrs);
    EXPECT_EQ(e[i].before, orig[i].before);
    EXPECT_EQ(e[i].flags, 0u);  // flags and itemsBeforeEnd start empty
    EXPECT_EQ(e[i].beforeEnd, 0u);
  }
  body->flags |= kParaImplicit | kParaCentred;
  Para* fresh = ParaCopyTreeFlags(body, nullptr);
  EXPECT_EQ(fresh->flags, kParaImplicit);
  EXPECT_EQ(fresh->ItemsBefore(), nullptr);
  EXPECT_EQ(ParaTreeCheck(edit), "");
  EXPECT_EQ(ParaCopyTree(nullptr, nullptr), nullptr);
  // A copied text buffer has room for capacity + 1 bytes and is terminated.
  for (Para* p = edit; p; p = p->next) {
    if (p->text) {
      EXPECT_EQ(p->text[p->length], '\0');
    }
  }
  html_free_paras(whole);
  html_free_paras(edit);
  html_free_paras(fresh);
}

TEST_F(Paras, DeferredFreeingTakesAHundredAtATime) {
  Para* root = ParaNew(TAG_UL, nullptr);
  // link points at the place where the next node belongs: first root->child, then the next field
  // of the latest item, so the first item needs no special case.
  Para** link = &root->child;
  for (int i = 0; i < 249; ++i) {
    Para* li = ParaNew(TAG_LI, root);
    *link = li;
    link = &li->next;
  }
  Para* extra = ParaNew(TAG_P, nullptr);
  root->next = extra;
  ParaFreeLater(root);
  // The sibling after the root is queued along with the tree: 1 list, 249 items and 1 paragraph
  // make 251. Three rounds then leave 151, 51 and 0.
  EXPECT_EQ(ParaPendingCount(), 251u);
  ParaFreePending();
  EXPECT_EQ(ParaPendingCount(), 151u);
  ParaFreePending();
  ParaFreePending();
  EXPECT_EQ(ParaPendingCount(), 0u);
}

TEST_F(Paras, NumberingAndTheChecker) {
  Para* body = ParseBody("plain_page.htm");
  for (Para* p = body; p; p = p->next) p->id = 99;
  EXPECT_NE(ParaTreeCheck(body), "");
  ParaRenumber(body);
  EXPECT_EQ(ParaTreeCheck(body), "");
  std::vector<Flat> f = Flatten(body);
  // Numbers start at 0 and run parent first, the same order in which Flatten lists the nodes, so a
  // node's position is its id.
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].id, static_cast<int>(i));

  // Broken trees the checker must name.
  struct Broken {
    const char* what;
    void (*breakIt)(Para* p);
  } cases[] = {
      {"end item without its start", [](Para* p) { SetText(p, "a" + End(TAG_B)); }},
      {"block item inside a text", [](Para* p) { SetText(p, Item(TAG_LI) + "x"); }},
      {"malformed tag items", [](Para* p) { SetText(p, std::string("ab\x7F\x00", 4)); }},
      {"text not terminated", [](Para* p) { p->text[p->length] = 'x'; }},
      {"capacity below length", [](Para* p) { p->capacity = 0; }},
      {"text node without text", [](Para* p) {
         myfree(p->text);
         p->text = nullptr;
         p->length = p->capacity = 0;
       }},
  };
  for (const auto& c : cases) {
    // Every case starts from a new paragraph that the checker accepts, so the complaint afterwards
    // can only come from the one thing breakIt changed.
    Para* p = ParaNew(TAG_P, nullptr);
    SetText(p, "fine " + Item(TAG_B) + "bold" + End(TAG_B));
    ASSERT_EQ(ParaTreeCheck(p), "") << c.what;
    c.breakIt(p);
    if (p->text && std::string(c.what) == "text not terminated") {
      EXPECT_NE(ParaTreeCheck(p).find(c.what), std::string::npos) << ParaTreeCheck(p);
      // The terminator is put back once the checker has reported, so the text is properly ended
      // again before the paragraph is freed.
      p->text[p->length] = '\0';
    } else {
      EXPECT_NE(ParaTreeCheck(p).find(c.what), std::string::npos) << ParaTreeCheck(p);
    }
    html_free_paras(p);
  }
  Para* a = ParaNew(TAG_UL, nullptr);
  Para* b = ParaNew(TAG_P, nullptr);  // a child that names no parent
  a->child = b;
  // The number is already the right one for a first child, which leaves the absent parent pointer
  // as the only fault to report.
  b->id = 1;
  EXPECT_NE(ParaTreeCheck(a).find("parent"), std::string::npos);
  html_free_paras(a);
}

TEST_F(Paras, BlockItemScans) {
  std::string text = "ab" + Item(TAG_B) + "c" + End(TAG_B) + Item(TAG_LI, " TYPE=1") + "d" + End(TAG_LI) + "e";
  // Counts 2 letters, a 4-byte start item, 1 letter and a 5-byte end item, which puts the list
  // item at offset 12. The list item takes 11 bytes and its letter 1, so the last block item is
  // the end item at 24.
  int firstBlock = static_cast<int>(std::string("ab").size() + Item(TAG_B).size() + 1 + End(TAG_B).size());
  EXPECT_EQ(TaggedFirstBlockItem(text.c_str()), firstBlock);
  int lastBlock = firstBlock + static_cast<int>(Item(TAG_LI, " TYPE=1").size() + 1);
  EXPECT_EQ(TaggedLastBlockItem(text.c_str()), lastBlock);
  // 5 is the size of an end item, so the result points at the final "e".
  EXPECT_EQ(TaggedAfterLastBlockItem(text.c_str()), text.c_str() + lastBlock + 5);
  std::string inline_only = "x" + Item(TAG_FONT, " SIZE=2") + "y" + End(TAG_FONT);
  EXPECT_EQ(TaggedFirstBlockItem(inline_only.c_str()), -1);
  EXPECT_EQ(TaggedAfterLastBlockItem(inline_only.c_str()), inline_only.c_str());
  // With no block item this scan returns 0 where the first one returns -1, so 0 can also mean a
  // block item at the very start.
  EXPECT_EQ(TaggedLastBlockItem(inline_only.c_str()), 0);
  // Items are passed whole: a zero byte in an item's length (256 bytes of
  // attributes) or a tag byte inside its attributes starts nothing.
  const std::string longAttrs = Item(TAG_P, " TITLE=\"" + std::string(246, 'a') + "\x7F\"");
  // The attributes are 8 bytes of name and opening quote, 246 letters, the tag byte and the
  // closing quote: 256 in all, stored as length bytes 1 and 0.
  ASSERT_EQ(longAttrs[1], 1);
  ASSERT_EQ(longAttrs[2], 0);
  const std::string after = std::string(5000, 'w') + longAttrs + "z" + Item(TAG_H1 + 1) + "q";
  EXPECT_EQ(TaggedFirstBlockItem(after.c_str()), 5000);
  EXPECT_EQ(TaggedLastBlockItem(after.c_str()), static_cast<int>(5000 + longAttrs.size() + 1));
}

TEST_F(Paras, ItemTests) {
  std::string applet = Item(TAG_APPLET, " CODE=Hello.class") + Item(TAG_PARAM, " NAME=a") + End(TAG_APPLET) + "z";
  showJavaWindows = 1;
  // While Java windows are shown, the span runs from the start item through the parameter to the
  // end item, leaving out only the final "z". With them off it covers the start item alone, 21
  // bytes.
  EXPECT_EQ(ParaItemSpan(applet.c_str()), static_cast<int>(applet.size() - 1));  // the whole element
  EXPECT_TRUE(ParaItemVisible(applet.c_str()));
  showJavaWindows = 0;
  EXPECT_EQ(ParaItemSpan(applet.c_str()), static_cast<int>(Item(TAG_APPLET, " CODE=Hello.class").size()));
  EXPECT_FALSE(ParaItemVisible(applet.c_str()));
  showJavaWindows = 1;
  std::string object = Item(TAG_OBJECT, " TYPE=\"application/JAVA\"");
  EXPECT_TRUE(ParaItemIsJavaApplet(object.c_str()));
  std::string other = Item(TAG_OBJECT, " TYPE=video/avi");
  EXPECT_FALSE(ParaItemIsJavaApplet(other.c_str()));
  // Ordinary text gives true as well, so a true result does not by itself prove that an item is
  // there.
  EXPECT_TRUE(ParaItemIsJavaApplet("x"));
  std::string img = Item(TAG_IMG, " SRC=a.gif ALIGN=Right");
  // An image aligned to the right does not stand in the line of text, and the value is matched
  // whatever its case. With ALIGN=middle the answer is simply that of ParaItemVisible.
  EXPECT_FALSE(ParaItemInlineVisible(img.c_str()));
  std::string img2 = Item(TAG_IMG, " SRC=a.gif ALIGN=middle");
  EXPECT_EQ(ParaItemInlineVisible(img2.c_str()), ParaItemVisible(img2.c_str()));
  EXPECT_EQ(ParaItemSpan(""), 0);
  EXPECT_EQ(ParaItemSpan("a"), 1);
}

TEST_F(Paras, ExportBufferIsCapped) {
  ParaBufReset();
  EXPECT_EQ(ParaBufLen(), 0u);
  ParaBufStartTag(TAG_LI, " TYPE=a");
  ParaBufEndTag(TAG_LI);
  ParaBufPuts(nullptr);
  ParaBufNewline();
  const char* r = ParaBufFinish();
  std::string want = Item(TAG_LI, " TYPE=a") + End(TAG_LI) + "\r\n";
  EXPECT_EQ(std::string(r, want.size()), want);
  // The length after finishing includes the terminating zero byte, hence one more than the bytes
  // written. The null string passed to ParaBufPuts added nothing.
  EXPECT_EQ(ParaBufLen(), want.size() + 1);
  ParaBufReset();
  std::string big(70000, 'x');
  ParaBufPutn(big.data(), big.size());
  r = ParaBufFinish();
  // 70000 bytes are cut to 65502, and the terminator makes 65503. The cut is silent except for the
  // truncated flag.
  EXPECT_EQ(ParaBufLen(), 65503u);
  EXPECT_EQ(std::strlen(r), 65502u);
  EXPECT_LE(ParaOutBuf.capacity, 65503u);
  EXPECT_TRUE(ParaOutBuf.truncated);  // the exports refuse such a result
}

TEST_F(Paras, ListCopiesAreWhole) {
  std::string longText(70000, 'c');
  char* list[] = {const_cast<char*>(longText.c_str()), const_cast<char*>("b"), nullptr};
  char** copy = StrListDup(list);
  EXPECT_EQ(std::strlen(copy[0]), 70000u);  // never cut
  EXPECT_STREQ(copy[1], "b");
  EXPECT_EQ(copy[2], nullptr);
  html_free_list(copy);
  std::string comment = Item(TAG_COMMENT, "-- hi --");  // holds a NUL byte
  char* tagged[] = {comment.data(), nullptr};
  char** tcopy = TaggedListDup(tagged);
  // Compared by size, because the high length byte of the item is 0 and a string comparison would
  // stop after the tag byte.
  EXPECT_EQ(std::memcmp(tcopy[0], comment.data(), comment.size()), 0);
  html_free_list(tcopy);
  uint16_t codes[] = {10, 14, 0};
  uint16_t* c = CodeListDup(codes);
  EXPECT_EQ(c[1], 14);
  EXPECT_EQ(c[2], 0);
  uint8_t args[] = {0, 7, 0};  // an argument byte may be 0
  // The code list ends at its 0, but argument bytes have no end mark since 0 is a valid value.
  // Their count therefore comes from the codes, 2 here.
  uint8_t* a = ByteListDup(args, CodeListCount(codes));
  EXPECT_EQ(a[1], 7);
  myfree(c);
  myfree(a);
  EXPECT_EQ(StrListDup(nullptr), nullptr);
}

}  // namespace
