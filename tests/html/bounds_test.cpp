// Hostile pages: bounded stack and memory for every input, "<" that is not
// markup, huge paragraphs and head items.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"

namespace {
std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TreeSize {
  size_t nodes = 0;
  size_t bytes = 0;  // node records and owned texts
};

TreeSize Measure(const Para* p) {
  TreeSize t;
  while (p) {
    ++t.nodes;
    t.bytes += sizeof(Para) + (p->text ? p->capacity + 1u : 0u) + (p->extra ? sizeof(ParaExtra) : 0u);
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  return t;
}

int Sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return c;
}

std::string Write(HtmlDoc* doc) {
  std::string out;
  html_write_doc(doc, 0, kHtmlWriteIndent, 0, Sink, &out);
  return out;
}

// The text of the body's text nodes, items left out, one "|" per node.
std::string Texts(const Para* p) {
  std::string out;
  while (p) {
    if (p->text) {
      for (const char* t = p->text; *t; t += html_item_len(t))
        if (static_cast<unsigned char>(*t) != kTagByte) out += *t;
      out += '|';
    }
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  return out;
}

std::string BodyTexts(const std::string& html) {
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  std::string out = Texts(d->body);
  html_free_doc(d);
  return out;
}

// Answers the one box deep nesting may raise.
void AnswerBoxes() {
  for (int i = 0; i < 4; ++i) xvt_test_push_answer(1);
}
}  // namespace

// Runs fn on a thread with a stack of that many bytes.
template <typename Fn>
void OnSmallStack(size_t bytes, Fn fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<Fn*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Runs of tags that make nothing, and very deep nesting, are read and
// written without recursion that grows with the input: 1 MB of stack does.
TEST(HtmlBounds, LongRunsAndDeepNestingKeepTheStackFlat) {
  const std::string cases[] = {
      "<P>x" + Repeat("</B>", 30000),
      "<P>x" + Repeat("</ZZ>", 30000),
      "<P>x" + Repeat("<!>", 30000),
      Repeat("<DIV>", 20000) + "x",
      Repeat("<BLOCKQUOTE>", 20000) + "x",
      Repeat("<UL>", 20000) + "x",
      Repeat("<B>", 100000) + "x",
      Repeat("<TABLE><TR><TD>", 5000) + "x",
  };
  for (const std::string& html : cases) {
    AnswerBoxes();
    std::string w;
    OnSmallStack(1 << 20, [&] {
      HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
      w = Write(d);
      html_free_doc(d);
    });
    EXPECT_FALSE(w.empty()) << html.substr(0, 24);
    xvt_test_reset_boxes();
  }
}

// Parsing N bytes makes at most 2 N + 16 nodes holding at most 256 N +
// 256 KB bytes, whatever the bytes are.
TEST(HtmlBounds, TreeGrowsInProportionToInput) {
  const std::string cases[] = {
      Repeat("<TABLE>", 100),
      Repeat("<TABLE>", 1000),
      Repeat("<UL>", 500),
      Repeat("<DL>", 500) + Repeat("</DL>", 500),
      Repeat("<TABLE><TR>", 300) + "x",
      Repeat("<DIV><TABLE>", 300),
      "<PRE>" + Repeat("<B>", 2000) + Repeat("\n", 20000),
      "<PRE><B CLASS=\"" + std::string(30000, 'c') + "\">" + Repeat("\n", 5000),
  };
  for (const std::string& html : cases) {
    AnswerBoxes();
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    TreeSize t = Measure(d->body);
    EXPECT_LE(t.nodes, 2 * html.size() + 16) << html.substr(0, 24);
    EXPECT_LE(t.bytes, 256 * html.size() + 262144) << html.substr(0, 24);
    html_free_doc(d);
    xvt_test_reset_boxes();
  }
}

// "<" begins markup only before a letter, "/", "!" or "?"; otherwise it is
// text, and the writer escapes it.
TEST(HtmlBounds, LessThanNotBeforeANameIsText) {
  struct Case {
    const char* html;
    const char* texts;
  } cases[] = {
      {"<PRE><><><></PRE>", "<><><>|"},
      {"<<< NAME >>>", "<<< NAME >>>|"},
      {"a < b > c", "a < b > c|"},
      {"I <3 you<P>next", "I <3 you|next|"},
      {"x <= y", "x <= y|"},
      {"end <", "end <|"},
      {"a <B>bold</B> b", "a bold b|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyTexts(c.html), c.texts) << c.html;
    HtmlDoc* d = html_parse_bytes(c.html, std::strlen(c.html), nullptr, nullptr);
    std::string w = Write(d);
    html_free_doc(d);
    // Written back, the text reads the same and the page is a fixed point.
    EXPECT_EQ(BodyTexts(w), c.texts) << w;
    HtmlDoc* again = html_parse_bytes(w.data(), w.size(), nullptr, nullptr);
    EXPECT_EQ(Write(again), w);
    html_free_doc(again);
  }
}

// A paragraph of any size written and read back gives the same tree.
TEST(HtmlBounds, HugeParagraphsAreFixedPoints) {
  const std::string cases[] = {
      "<P>" + Repeat("<BR>", 16000),
      "<P>" + Repeat("a<BR>", 16000),
      "<P>" + Repeat("<B>b</B>", 12000),
      "<P>" + std::string(200000, 'x'),
      "<P>" + Repeat("word ", 40000),
      "<PRE>" + Repeat("<BR>", 16000) + "</PRE>",
      // Short, but deeply indented when written.
      Repeat("<BLOCKQUOTE>", 150) + "<P>" + Repeat("x<BR>", 6000),
      Repeat("<DL><DD>", 60) + Repeat("a ", 12000),
      "<DL><DT>x<DD>y<P>" + Repeat("<BR>", 8700),
  };
  for (const std::string& html : cases) {
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    std::string w1 = Write(d);
    html_free_doc(d);
    d = html_parse_bytes(w1.data(), w1.size(), nullptr, nullptr);
    std::string w2 = Write(d);
    html_free_doc(d);
    ASSERT_EQ(w1.size(), w2.size()) << html.substr(0, 24) << " (" << html.size() << " bytes)";
    EXPECT_TRUE(w1 == w2) << html.substr(0, 24);
  }
}

// Pages that nest past the limit come back the same when written and read
// again: nothing past the limit nests any deeper.
TEST(HtmlBounds, PagesPastTheNestingLimitAreFixedPoints) {
  const std::string cases[] = {
      Repeat("<TABLE>", 100),
      Repeat("<TABLE>", 101) + "x",
      Repeat("<TABLE><TR><TD>", 101) + "x<UL><LI>y</UL>",
      Repeat("<UL>", 450) + "x",
      Repeat("<DL><DD>", 210) + "x<ISINDEX>",
      Repeat("<DIV>", 399) + "<TABLE><CAPTION>c</TABLE>",
      Repeat("<BLOCKQUOTE>", 398) + "<UL></UL><TABLE></TABLE>",
      "<PRE>" + Repeat("<TABLE><TR><TD>", 101) + "a<X><TABLE>\nb\n<DIV>c\nd",
  };
  for (const std::string& html : cases) {
    AnswerBoxes();
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    std::string w1 = Write(d);
    html_free_doc(d);
    d = html_parse_bytes(w1.data(), w1.size(), nullptr, nullptr);
    std::string w2 = Write(d);
    html_free_doc(d);
    EXPECT_TRUE(w1 == w2) << html.substr(0, 24) << " (" << html.size() << " bytes)";
    xvt_test_reset_boxes();
  }
}

// Preformatted cells whose lines are read at the nesting limit, where a P
// tag makes no node: an empty last line, written as its P tag alone, was
// lost on the second read (found by the HTML fuzzer). One level above the
// limit the same cells are written as they always were.
TEST(HtmlBounds, EmptyLastLineOfACellAtTheNestingLimit) {
  struct Case {
    const char* before;   // <DL> puts the cell's lines at the limit, <DIV> one level above it
    const char* cell;
    const char* written;  // how the cell ends when written, or null
  } cases[] = {
      {"<DL>", "\n<DL>\n", nullptr},
      {"<DL>", "\n<P>\n", nullptr},
      {"<DL>", "x\n<P>\n", nullptr},
      {"<DL>", "</TD>", nullptr},
      {"<DIV>", "\n<P>\n", "<TD><P>\n<P></TD>"},
      {"<DIV>", "x\n<P>\n", "<TD>x\n<P></TD>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.cell);
    AnswerBoxes();
    const std::string html = "<PRE>" + std::string(c.before) + Repeat("<TABLE>", 99) + c.cell;
    HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    const std::string w1 = Write(d);
    html_free_doc(d);
    d = html_parse_bytes(w1.data(), w1.size(), nullptr, nullptr);
    const std::string w2 = Write(d);
    html_free_doc(d);
    EXPECT_EQ(BodyTexts(w1), BodyTexts(html));
    EXPECT_TRUE(w1 == w2) << w1.substr(w1.size() - 400) << "\nread and written again:\n" << w2.substr(w2.size() - 400);
    if (c.written) {
      EXPECT_NE(w1.find(c.written), std::string::npos) << w1.substr(w1.size() - 400);
    }
    xvt_test_reset_boxes();
  }
}

// A head item of any size is kept whole and raises no box.
TEST(HtmlBounds, LargeHeadItemsRaiseNoBox) {
  std::string script(100000, 'v');
  std::string html = "<HTML><HEAD>" + Repeat("<META NAME=a>", 9000) + "<SCRIPT>" + script + "</SCRIPT><STYLE>" +
                     script + "</STYLE></HEAD>x";
  size_t before = xvt_test_boxes_seen().size();
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  std::string w = Write(d);
  html_free_doc(d);
  EXPECT_EQ(xvt_test_boxes_seen().size(), before);
  EXPECT_NE(w.find("<SCRIPT>" + script + "</SCRIPT>"), std::string::npos);
  EXPECT_NE(w.find("<STYLE>" + script + "</STYLE>"), std::string::npos);
}

// Thousands of head items, links, titles and comments after the page are
// all kept, in order (the lists grow by doubling, not by one).
TEST(HtmlBounds, LongDocumentListsKeepEveryItem) {
  std::string html = "<HTML><HEAD>";
  for (int i = 0; i < 3000; ++i) {
    html += "<META NAME=m" + std::to_string(i) + "><LINK REL=r" + std::to_string(i) + "><TITLE>t" +
            std::to_string(i) + "</TITLE>";
  }
  html += "</HEAD><BODY>x</BODY></HTML>";
  for (int i = 0; i < 3000; ++i) html += "<!-- c" + std::to_string(i) + " -->";
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  auto count = [](char** l) {
    size_t n = 0;
    while (l && l[n]) ++n;
    return n;
  };
  ASSERT_EQ(count(d->headItems), 3000u);
  ASSERT_EQ(count(d->links), 3000u);
  ASSERT_EQ(count(d->oldTitles), 2999u);
  ASSERT_EQ(count(d->outerComments), 3000u);
  char buf[16];
  for (int i : {0, 1, 7, 8, 9, 2999}) {
    EXPECT_TRUE(html_item_attr(d->headItems[i], buf, sizeof buf, "NAME"));
    EXPECT_EQ(std::string(buf), "m" + std::to_string(i));
    EXPECT_EQ(std::string(d->oldTitles[i < 2999 ? i : 0]), "t" + std::to_string(i < 2999 ? i : 0));
    EXPECT_NE(std::string(d->outerComments[i]).find("c" + std::to_string(i) + " "), std::string::npos);
  }
  EXPECT_STREQ(d->title, "t2999");
  html_free_doc(d);
}

// Long runs of comments between nodes and before end tags are all kept, in
// order, where they stood (each added in constant time: these pages took
// minutes when every comment was added by counting the list).
TEST(HtmlBounds, LongCommentRunsKeepEveryComment) {
  const int n = 60000;
  struct Case {
    std::string html;
    bool beforeEnd;  // the comments end up before the paragraph's end
  } cases[] = {
      {"<BODY><P>x</P>" + Repeat("<!--c-->", n) + "<P>y", false},
      {"<BODY><DIV><P>x</P>" + Repeat("<!--c-->", n) + "</DIV><P>y", true},
  };
  for (const Case& c : cases) {
    HtmlDoc* d = html_parse_bytes(c.html.data(), c.html.size(), nullptr, nullptr);
    ASSERT_TRUE(d->body && d->body->next);
    ASSERT_TRUE(!c.beforeEnd || d->body->child);
    char** list = c.beforeEnd ? d->body->child->ItemsBeforeEnd() : d->body->next->ItemsBefore();
    size_t count = 0;
    while (list && list[count]) {
      EXPECT_EQ(html_item_code(list[count]), TAG_COMMENT);
      ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(n)) << c.beforeEnd;
    std::string w = Write(d);
    html_free_doc(d);
    HtmlDoc* again = html_parse_bytes(w.data(), w.size(), nullptr, nullptr);
    EXPECT_EQ(Write(again), w);
    html_free_doc(again);
  }
}

// Tens of thousands of paragraphs in one cell are written as read (the
// writer asked, for every one, whether it was the cell's first by walking
// all the paragraphs before it).
TEST(HtmlBounds, ManySiblingsAreWrittenBack) {
  const std::string html = "<TABLE><TR><TD>" + Repeat("<LI>x", 60000);
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  std::string w = Write(d);
  html_free_doc(d);
  size_t ps = 0;
  for (size_t at = w.find("<P>"); at != std::string::npos; at = w.find("<P>", at + 3)) ++ps;
  EXPECT_EQ(ps, 59999u);  // the first paragraph of the cell needs no tag
  HtmlDoc* again = html_parse_bytes(w.data(), w.size(), nullptr, nullptr);
  EXPECT_EQ(Write(again), w);
  html_free_doc(again);
}
