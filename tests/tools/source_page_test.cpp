// Page to source and back: the written source parses to the same tree and
// bytes, a source edit shows in the parsed page, parse errors select their
// text and can be ignored or abort, and the caret maps both ways.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/page.h"
#include "html/lhtml.h"
#include "tools/source_edit.h"
#include "tools/source_page.h"

namespace {

// Siblings are walked by the loop and children by recursion one space deeper, so indentation alone
// shows the nesting. The id is part of each line, so two dumps match only if paragraph ids agree
// too, not just codes, attributes and text. Text is taken by length rather than up to a
// terminator. A null p adds nothing.
void Dump(const Para* p, int depth, std::string* out) {
  for (; p; p = p->next) {
    *out += std::string(depth, ' ') + std::to_string(p->code) + " id" + std::to_string(p->id);
    if (p->Attrs()) *out += std::string(" [") + p->Attrs() + "]";
    if (p->text) *out += " '" + std::string(p->text, p->length) + "'";
    *out += "\n";
    Dump(p->child, depth + 1, out);
  }
}

std::string Written(HtmlDoc* d) {
  std::string out;
  html_write_string(d, 0, 0, &out);
  return out;
}

// Owns doc until destruction. The parsed HtmlDoc is freed as soon as the page has been built from
// it, so everything the tests read afterwards comes from doc alone. A copy of a Page would hold
// the same pointer and free it again, so keep each one as a single local.
struct Page {
  DocInfo* doc = nullptr;
  explicit Page(const std::string& html) {
    HtmlDoc* parsed = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    doc = PageFromHtmlDoc(nullptr, parsed, false);
    html_free_doc(parsed);
  }
  ~Page() { PageFree(doc); }
  // The n-th paragraph with text in document order.
  Para* TextPara(int n) const {
    std::vector<Para*> stack{doc->root};
    std::vector<Para*> order;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(Para*)> walk = [&](Para* p) {
      for (; p; p = p->next) {
        // Paragraphs without text, or with zero length, take no number. This keeps the indices
        // used by the tests independent of pure containers such as lists and table rows.
        if (p->text && p->length) order.push_back(p);
        walk(p->child);
      }
    };
    walk(doc->root);
    return n < static_cast<int>(order.size()) ? order[n] : nullptr;
  }
  std::string Tree() const {
    std::string out;
    Dump(doc->root, 0, &out);
    return out;
  }
  std::string Bytes() const {
    HtmlDoc temp{};
    PageToHtmlDoc(&temp, doc, false);
    return Written(&temp);
  }
};

// The caret test counts paragraphs in this page: 0 is the heading, 1 "First bold words.", 2 and 3
// the list items, 4 the "cell" cell. Inserting text before any of these shifts its cases. The
// unclosed LI elements, the entity and the doubled spaces in PRE are there to be carried through
// the round trip.
const char* const kPage =
    "<HTML><HEAD><TITLE>Round</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">"
    "<H1>Head &amp; more</H1><P>First <B>bold</B> words.</P>"
    "<UL><LI>one<LI>two</UL><TABLE BORDER><TR><TD>cell</TD><TD>x</TD></TR></TABLE>"
    "<PRE>  pre  text\n line</PRE><P>Last</P></BODY></HTML>";

}  // namespace

TEST(SourcePage, PageToSourceToPageKeepsTreeAndBytes) {
  for (const char* html : {kPage, "<P>only", "<HTML><BODY><!-- c --><P>a b</P><HR><ADDRESS>me</ADDRESS></BODY></HTML>"}) {
    Page page(html);
    SourceEditor ed;
    SrcFillFromPage(&ed, page.doc, {});
    EXPECT_GT(ed.lines.count, 1) << html;
    // With no callback the parse has nobody to ask about errors, so a document is expected
    // straight away.
    SrcParseResult r = SrcParseText(&ed, nullptr, nullptr);
    ASSERT_NE(r.doc, nullptr);
    DocInfo* again = PageFromHtmlDoc(nullptr, r.doc, false);
    html_free_doc(r.doc);
    std::string tree;
    Dump(again->root, 0, &tree);
    // The tree comparison covers structure and ids, the byte comparison below covers what is
    // written out.
    EXPECT_EQ(tree, page.Tree()) << html;
    HtmlDoc temp{};
    PageToHtmlDoc(&temp, again, false);
    EXPECT_EQ(Written(&temp), page.Bytes()) << html;
    PageFree(again);
  }
}

TEST(SourcePage, AnAddedParagraphShowsInTheParsedPage) {
  Page page(kPage);
  SourceEditor ed;
  SrcFillFromPage(&ed, page.doc, {});
  const std::string text = SrcGetText(&ed);
  const size_t at = text.find("Last");
  ASSERT_NE(at, std::string::npos);
  // Put a new paragraph before the last one, typed as a user would.
  int line = 0;
  // The break skips the ++line step, so line ends as the index of the line holding "Last".
  for (SourceLine* l = ed.lines.first; l; l = l->next, ++line)
    if (std::string(l->text, l->length).find("Last") != std::string::npos) break;
  // The writer puts "<P>" on the line before the paragraph's text.
  ASSERT_EQ(std::string(SrcLineAt(&ed.lines, line - 1)->text), "<P>");
  SrcSetSelection(&ed, line - 1, 0, line - 1, 0);
  // The trailing line end pushes the old "<P>" down to a line of its own, so it still opens the
  // last paragraph.
  SrcReplaceSelection(&ed, "<P>Added by hand</P>\n");
  SrcParseResult r = SrcParseText(&ed, nullptr, nullptr);
  ASSERT_NE(r.doc, nullptr);
  const std::string out = Written(r.doc);
  EXPECT_NE(out.find("<P>Added by hand"), std::string::npos) << out;
  // An empty paragraph in front of the new one would show up as this sequence.
  EXPECT_EQ(out.find("<P>\n<P>Added"), std::string::npos) << out;
  EXPECT_LT(out.find("Added by hand"), out.find("Last"));
  html_free_doc(r.doc);
}

TEST(SourcePage, CaretMapsToTheSourceAndBack) {
  Page page(kPage);
  // Offsets count text bytes, not source bytes: in paragraph 1, offset 6 is just past "First ",
  // and the caret is expected before "<B>", which takes no place in the text.
  struct Case {
    int para;            // n-th paragraph with text
    int offset;          // into its text
    const char* before;  // the source line just before the caret ends so
    const char* after;   // ... and just after it begins so
  } cases[] = {
      {0, 0, "", "Head"},  // the heading's first byte, after the writer's indentation
      {0, 4, "Head", " &amp;"},
      {1, 0, "", "First"},
      {1, 6, "First ", "<B>bold"},
      {2, 1, "o", "ne"},   // a list item
      {4, 2, "<TD>ce", "ll</TD>"},  // a table cell
  };
  for (const Case& c : cases) {
    Para* p = page.TextPara(c.para);
    ASSERT_NE(p, nullptr) << c.para;
    SourceEditor ed;
    SrcPageSelection sel;
    sel.start = {p, c.offset};
    SrcFillFromPage(&ed, page.doc, sel);
    ASSERT_TRUE(ed.flags & kSrcCaretOnly);
    SourceLine* l = SrcLineAt(&ed.lines, ed.selStart.line);
    ASSERT_NE(l, nullptr);
    const std::string left(l->text, ed.selStart.col);
    const std::string right(l->text + ed.selStart.col, l->length - ed.selStart.col);
    const std::string before(c.before), after(c.after);
    // An ends-with test. The size check must come first, since the unsigned subtraction would wrap
    // on a shorter left part. An empty before accepts anything, including indentation.
    EXPECT_TRUE(left.size() >= before.size() && left.compare(left.size() - before.size(), before.size(), before) == 0)
        << c.para << "," << c.offset << ": '" << left << "|" << right << "'";
    EXPECT_EQ(right.substr(0, after.size()), after) << c.para << "," << c.offset;
    // And back: parsing takes the source caret to the same paragraph and offset.
    SrcParseResult r = SrcParseText(&ed, nullptr, nullptr);
    ASSERT_NE(r.doc, nullptr);
    ASSERT_NE(r.startPara, nullptr) << c.para;
    // Ids are compared, not pointers, because the parse builds a new document with its own
    // paragraphs.
    EXPECT_EQ(r.startPara->id, p->id) << c.para;
    EXPECT_EQ(r.startOffset, c.offset) << c.para;
    html_free_doc(r.doc);
  }
}

TEST(SourcePage, ACaretAtAParagraphEndGoesAfterItsText) {
  Page page("<P>alpha</P><P>beta</P>");
  Para* p = page.TextPara(0);
  ASSERT_NE(p, nullptr);
  SourceEditor ed;
  SrcPageSelection sel;
  // One past the last byte, so the caret belongs after the final "a" of "alpha" and not at the
  // start of "beta".
  sel.start = {p, p->length};
  SrcFillFromPage(&ed, page.doc, sel);
  SourceLine* l = SrcLineAt(&ed.lines, ed.selStart.line);
  const std::string left(l->text, ed.selStart.col);
  EXPECT_EQ(left.substr(left.size() - 5), "alpha") << l->text;
}

namespace {

struct Answers {
  std::vector<SrcErrorAnswer> answers;
  std::vector<std::string> shown;
  std::vector<std::string> selected;
};

// Reads the selection during the call, when it marks the text of the error being asked about.
// Answers are used up from the front, and once none are left every further error gets a plain
// Ignore.
SrcErrorAnswer Answer(void* ud, SourceEditor* ed, int code, int arg) {
  auto* a = static_cast<Answers*>(ud);
  a->shown.push_back(SrcErrorMessage(code, arg));
  a->selected.push_back(SrcGetRange(ed, ed->selStart, ed->selEnd));
  SrcErrorAnswer r = a->answers.empty() ? SrcErrorAnswer::kIgnore : a->answers.front();
  if (!a->answers.empty()) a->answers.erase(a->answers.begin());
  return r;
}

}  // namespace

TEST(SourcePage, ParseErrorsSelectTheirTextAndAnswersDecide) {
  SourceEditor ed;
  SrcSetText(&ed, "<HTML><BODY>\n<P>one</B>\n<P>two &bogus\n</BODY></HTML>");
  {
    Answers a;
    a.answers = {SrcErrorAnswer::kIgnoreAll};
    SrcParseResult r = SrcParseText(&ed, Answer, &a);
    ASSERT_NE(r.doc, nullptr);  // Ignore All: parsed, no more questions
    // Had the parser asked again, Answer would have recorded a second message, so a count of one
    // shows that Ignore All ended the questions.
    EXPECT_EQ(a.shown.size(), 1u);
    EXPECT_GE(r.errors, 1);
    EXPECT_FALSE(a.selected.at(0).empty());
    html_free_doc(r.doc);
  }
  {
    Answers a;
    a.answers = {SrcErrorAnswer::kAbort};
    SrcParseResult r = SrcParseText(&ed, Answer, &a);
    // An aborted parse hands back no document, so there is nothing to free here.
    EXPECT_EQ(r.doc, nullptr);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(a.shown.size(), 1u);
  }
  // The text itself is never changed by a parse.
  EXPECT_EQ(SrcGetText(&ed), "<HTML><BODY>\n<P>one</B>\n<P>two &bogus\n</BODY></HTML>");
}

TEST(SourcePage, ErrorMessagesNameTheElement) {
  EXPECT_EQ(SrcErrorMessage(3, TAG_B), "Missing termination tag, or a termination tag did not match the opening tag it should have: B");
  // Tag numbers 255 and 254 print as bracketed words instead of an element name. Code 12 shows no
  // element at all, and an unlisted code puts its own number in the message, which then ends with
  // a line end.
  EXPECT_EQ(SrcErrorMessage(4, 255), "An EOF was read before the closing >: [error]");
  EXPECT_EQ(SrcErrorMessage(12, 0), "Characters found after page end");
  EXPECT_EQ(SrcErrorMessage(99, 254), "Unknown error 99: [unknown]\n");
}
