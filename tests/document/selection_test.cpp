// Selection exports: text and HTML source, self-contained tagged text, and
// the size test used before an edit records its undo text.
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/selection.h"
#include "doc_fixture.h"
#include "platform/testing/xvt_test.h"

using namespace doctest;

namespace {

// An item is a marker byte, a two-byte length with the high byte first, the code, then the
// attributes. The length counts the attributes alone: " VALUE=3" gives 8 and an item of 12 bytes.
std::string Item(int code, const std::string& attrs = "") {
  std::string s;
  s += static_cast<char>(kTagByte);
  s += static_cast<char>(attrs.size() >> 8);
  s += static_cast<char>(attrs.size() & 0xFF);
  s += static_cast<char>(code);
  return s + attrs;
}
// The explicit count of 4 keeps the zero byte, which would otherwise end the literal. The length
// field is 1 for the tag code that follows 0xFD, so an end item takes 5 bytes.
std::string End(int code) { return std::string("\x7F\x00\x01\xFD", 4) + static_cast<char>(code); }

class Selection : public DocTest {
 protected:
  void TearDown() override {
    html_free_paras(root_);
    DocTest::TearDown();
  }
  // Codes from TAG_P up get their own text buffer; lower ones, such as UL and LI, ignore the text
  // argument. No terminator is written, so readers must go by length, which has to fit 16 bits.
  Para* Node(int code, Para* parent, const std::string& text = "", const char* attrs = nullptr) {
    Para* p = ParaNew(code, parent);
    if (code >= TAG_P) {
      myfree(p->text);
      p->text = static_cast<char*>(myalloc(text.size() + 1));
      std::memcpy(p->text, text.data(), text.size());
      p->length = p->capacity = static_cast<uint16_t>(text.size());
    }
    if (attrs) p->SetAttrs(mystrdup(attrs));
    // Walks to the empty link at the end of the sibling chain, so nodes stand in the order of the
    // calls. Without a parent they chain from root_.
    Para** link = parent ? &parent->child : &root_;
    while (*link) link = &(*link)->next;
    *link = p;
    return p;
  }
  // ParaBufLen counts one byte past the content, which is dropped here; the test for 0 keeps an
  // empty buffer from giving a huge length. Items contain zero bytes, so the length must be
  // passed.
  static std::string Result() { return std::string(ParaOutBuf.data, ParaBufLen() ? ParaBufLen() - 1 : 0); }
  Para* root_ = nullptr;
};

TEST_F(Selection, CaretOnlyIsEmpty) {
  Para* p = Node(TAG_P, nullptr, "text");
  ParaRange caret{p, 1, p, 1, true};
  EXPECT_STREQ(ParaSelectionToText(root_, caret, false, nullptr, nullptr), "");
  ParaSelectionCopyTagged(root_, caret, true);
  EXPECT_EQ(Result(), "");
  EXPECT_EQ(ParaOutBuf.prefixLength, 0u);
}

TEST_F(Selection, SiblingParagraphsAsTextAndHtml) {
  Para* a = Node(TAG_P, nullptr, "one < two");
  Para* b = Node(TAG_P, nullptr, "three");
  ParaRange all{a, 0, b, 5, false};
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, true, nullptr, nullptr)), "one &lt; two\r\n<P>three");
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, false, nullptr, nullptr)), "one < two\r\nthree");
  b->flags |= kParaImplicit;  // an implicit P writes no start tag
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, true, nullptr, nullptr)), "one &lt; two\r\nthree");
}

TEST_F(Selection, ItemsInText) {
  std::string text = "a" + Item(TAG_B) + "b" + End(TAG_B) + "\r\nc" + Item(TAG_TEXTAREA, " NAME=t") + "in" +
                     End(TAG_TEXTAREA) + "d";
  // The line break in the source comes out as one space in both forms. Plain text also drops the
  // TEXTAREA together with its content "in".
  Para* p = Node(TAG_P, nullptr, text);
  ParaRange all{p, 0, p, p->length, false};
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, true, nullptr, nullptr)),
            "a<B>b</B> c<TEXTAREA NAME=t>in</TEXTAREA>d");
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, false, nullptr, nullptr)), "ab cd");
}

// Gives the offset where a line starts, and -1 past the last one. The offsets fit "abc def ghi";
// the space before each break is not exported.
int LineStarts(void*, const Para*, int line) {
  static const int starts[] = {0, 4, 8};
  return line < 3 ? starts[line] : -1;
}

TEST_F(Selection, BrokenLines) {
  Para* p = Node(TAG_P, nullptr, "abc def ghi");
  ParaRange all{p, 0, p, p->length, false};
  EXPECT_EQ(std::string(ParaSelectionToText(root_, all, false, LineStarts, nullptr)), "abc\r\ndef\r\nghi");
  ParaRange tail{p, 5, p, p->length, false};  // starts on the second line
  EXPECT_EQ(std::string(ParaSelectionToText(root_, tail, false, LineStarts, nullptr)), "ef\r\nghi");
}

TEST_F(Selection, AcrossListItems) {
  Para* ul = Node(TAG_UL, nullptr);
  Para* li1 = Node(TAG_LI, ul, "", " TYPE=disc");
  Para* p1 = Node(TAG_P, li1, "first");
  Para* li2 = Node(TAG_LI, ul, "", " VALUE=3");
  Para* p2 = Node(TAG_P, li2, "second");
  ParaRenumber(root_);
  ParaRange sel{p1, 2, p2, 3, false};
  ParaSelectionCopyTagged(root_, sel, false);
  // The UL holds both ends and is left out. Closing and reopening happens at LI and P level, and
  // both are closed again after "sec" although the selection stops inside the paragraph.
  std::string want = "rst" + End(TAG_P) + End(TAG_LI) + Item(TAG_LI, " VALUE=3") + Item(TAG_P) + "sec" +
                     End(TAG_P) + End(TAG_LI);
  EXPECT_EQ(Result(), want);
  // The limit is inclusive and counts the added tags: 42 bytes here, of which only 6 are selected
  // text.
  EXPECT_TRUE(ParaSelectionSizeAtLeast(root_, sel, false, want.size()));
  EXPECT_FALSE(ParaSelectionSizeAtLeast(root_, sel, false, want.size() + 1));
  EXPECT_EQ(std::string(ParaSelectionToText(root_, sel, true, nullptr, nullptr)),
            "rst\r\n\r\n<LI VALUE=3><P>sec");  // LI has no end tag to write
}

TEST_F(Selection, ReopensInlineTags) {
  std::string text = "x" + Item(TAG_B) + "bold" + End(TAG_B) + "y";
  Para* p = Node(TAG_P, nullptr, text);
  // With a 4-byte start item this is offset 7; two more letters and the 5-byte end item make
  // afterBold 14.
  int insideBold = 1 + 4 + 2;  // after "bo"
  int afterBold = insideBold + 2 + 5;
  ParaRange sel{p, insideBold, p, afterBold + 1, false};
  ParaSelectionCopyTagged(root_, sel, true);
  EXPECT_EQ(Result(), Item(TAG_B) + "ld" + End(TAG_B) + "y");
  // The prefix is the reopened B item, which stands before the first selected character.
  EXPECT_EQ(ParaOutBuf.prefixLength, 4u);
  ParaRange open{p, insideBold, p, insideBold + 1, false};  // ends inside the bold text
  ParaSelectionCopyTagged(root_, open, true);
  EXPECT_EQ(Result(), Item(TAG_B) + "l" + End(TAG_B));
}

TEST_F(Selection, TooBigIsRefusedNotCut) {
  // Each paragraph fits the 16-bit length, but the 80000 characters together are more than an
  // export takes. One paragraph alone passes below.
  Para* a = Node(TAG_P, nullptr, std::string(40000, 'a'));
  Para* b = Node(TAG_P, nullptr, std::string(40000, 'b'));
  ParaRange all{a, 0, b, b->length, false};
  xvt_test_push_answer(1);
  EXPECT_STREQ(ParaSelectionToText(root_, all, false, nullptr, nullptr), "");
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: This selection is too big, try only the last paragraph.");
  xvt_test_push_answer(1);
  ParaSelectionCopyTagged(root_, all, false);
  EXPECT_EQ(Result(), "");
  EXPECT_TRUE(ParaSelectionSizeAtLeast(root_, all, false, 64035));  // what callers test first
  ParaRange one{a, 0, a, a->length, false};
  EXPECT_EQ(std::strlen(ParaSelectionToText(root_, one, false, nullptr, nullptr)), 40000u);
}

}  // namespace
