// The parser: document structure, head, tokenizer states and the tree repairs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"

namespace {
std::vector<std::pair<int, int>> errors;
void Collect(void*, int code, int arg) { errors.emplace_back(code, arg); }

HtmlDoc* Parse(const std::string& s, bool cb = false) {
  errors.clear();
  return html_parse_bytes(s.data(), s.size(), cb ? Collect : nullptr, nullptr);
}

// One line per node: indentation, name, and the text with items as <X>.
void Dump(const Para* p, int depth, std::string* out) {
  for (; p; p = p->next) {
    out->append(static_cast<size_t>(depth) * 2, ' ');
    *out += html_tag_name(p->code);
    if (p->flags & kParaImplicit) *out += "+";
    if (p->Attrs()) *out += std::string("[") + p->Attrs() + "]";
    if (p->text) {
      *out += " \"";
      for (const char* t = p->text; *t; t += html_item_len(t)) {
        if (static_cast<unsigned char>(*t) == kTagByte) {
          int c = html_item_code(t);
          if (c == TAG_END)
            *out += std::string("</") + html_tag_name(static_cast<unsigned char>(t[4])) + ">";
          else if (c == TAG_COMMENT)
            *out += "<!>";
          else if (c == TAG_UNKNOWN)
            *out += "<?>";
          else
            *out += std::string("<") + html_tag_name(c) + ">";
        } else {
          *out += *t == '\n' ? '|' : *t;
        }
      }
      *out += "\"";
    }
    *out += "\n";
    Dump(p->child, depth + 1, out);
  }
}

std::string Tree(const std::string& html) {
  HtmlDoc* d = Parse(html);
  std::string out;
  Dump(d->body, 0, &out);
  html_free_doc(d);
  return out;
}

bool Has(int code) {
  for (auto& e : errors)
    if (e.first == code) return true;
  return false;
}
}  // namespace

TEST(HtmlParser, TreeRepairs) {
  struct Case {
    const char* html;
    const char* tree;
  } cases[] = {
      {"hello", "P \"hello\"\n"},
      {"<UL>text</UL>", "UL\n  LI\n    P \"text\"\n"},
      {"<TABLE>x</TABLE>", "TABLE\n  TBODY\n    TR\n      TD\n        P \"x\"\n"},
      {"<UL><DT CLASS=a>x</UL>", "UL\n  LI\n    P \"x\"\n"},
      {"<DL><LI>x</DL>", "DL\n  DT\n    P \"x\"\n"},
      {"<DIV><LI TYPE=disc>x</DIV>", "DIV\n  P[ TYPE=disc] \"x\"\n"},
      {"<TABLE><TR><TD>a<TD>b</TABLE>",
       "TABLE\n  TBODY\n    TR\n      TD\n        P \"a\"\n      TD\n        P \"b\"\n"},
      {"<H1>Title</H1>", "H1\n  P \"Title\"\n"},
      {"<PRE>\nA <B>b\nc</B>\n</PRE>", "PRE\n  P \"\"\n  P+ \"A <B>b</B>\"\n  P+ \"<B>c</B>\"\n"},
      {"<A HREF=x><H2>T</H2></A>", "H2\n  P \"<A>T</A>\"\n"},
      {"<TABLE BORDER=1><FORM ACTION=y><TR><TD>x</TD></TR></FORM></TABLE>",
       "FORM[ ACTION=y]\n  TABLE[ BORDER=1]\n    TBODY\n      TR\n        TD\n          P \"x\"\n"},
      {"<TABLE></TABLE>", "TABLE\n  TBODY\n    TR\n      TD\n        P \"\"\n"},
      {"<LISTING><B>x</B> &amp;</LISTING>", "LISTING\n  P \"<B>x</B> &amp;\"\n"},
      {"<PLAINTEXT><B>&amp;", "PLAINTEXT\n  P \"<B>&amp;\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tree(c.html), c.tree) << c.html;
}

TEST(HtmlParser, LateCaptionMovesFirstAndRenumbers) {
  HtmlDoc* d = Parse("<TABLE><TR><TD>a</TD></TR><CAPTION>c</CAPTION></TABLE>", true);
  Para* t = d->body;
  ASSERT_EQ(t->code, TAG_TABLE);
  EXPECT_EQ(t->child->code, TAG_CAPTION);
  EXPECT_EQ(t->child->id, t->id + 1);
  EXPECT_EQ(t->child->next->id, t->id + 2);
  EXPECT_TRUE(Has(18));
  html_free_doc(d);
}

TEST(HtmlParser, LongTextSplits) {
  std::string s(70000, 'x');
  HtmlDoc* d = Parse("<B>" + s);
  ASSERT_TRUE(d->body && d->body->next);
  EXPECT_EQ(d->body->code, TAG_P);
  EXPECT_GT(d->body->length, 64035);
  EXPECT_LT(d->body->length, 65503);
  EXPECT_FALSE(d->body->next->flags & kParaImplicit);
  EXPECT_TRUE(html_items_balanced(d->body->text, d->body->length));
  html_free_doc(d);
}

// Plain text goes into a paragraph in runs; the same text spelled with
// character references goes through one token at a time. Both must make
// the same nodes, split at the same places, whatever is open before them.
TEST(HtmlParser, TextRunsSplitAsTokensDo) {
  struct Case {
    std::string before;
    size_t count;
    const char* unit;
  };
  std::string manyOpen;  // enough open items for the length limit to come first
  for (int i = 0; i < 320; ++i) manyOpen += i % 2 ? "<I>" : "<B>";
  const Case cases[] = {
      {manyOpen, 66000, "w"},
      {"<B>", 70000, "x"},
      {"", 130000, "ab "},
      {"<B><I><A HREF=\"u\">", 66000, "y"},
      {"<P>  \n ", 64030, "z"},
      {"<PRE>", 500, "p q"},
      {"<TEXTAREA>", 65600, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 40) + " then " + std::to_string(c.count) + " of " + c.unit);
    std::string plain = c.before, spelled = c.before;
    for (size_t i = 0; i < c.count; ++i) {
      plain += c.unit;
      for (const char* u = c.unit; *u; ++u) spelled += "&#" + std::to_string(static_cast<unsigned char>(*u)) + ";";
    }
    HtmlDoc* a = Parse(plain);
    HtmlDoc* b = Parse(spelled);
    std::vector<std::string> ta, tb;
    auto collect = [](const Para* p, std::vector<std::string>* out, auto&& self) -> void {
      for (; p; p = p->next) {
        out->push_back(std::to_string(p->code) + ":" + (p->text ? std::string(p->text, p->length) : ""));
        self(p->child, out, self);
      }
    };
    collect(a->body, &ta, collect);
    collect(b->body, &tb, collect);
    EXPECT_GT(ta.size(), 0u);
    EXPECT_EQ(ta, tb);
    html_free_doc(a);
    html_free_doc(b);
  }
}

TEST(HtmlParser, DeepNestingReportedOnce) {
  std::string s;
  for (int i = 0; i < 450; ++i) s += "<DIV>";
  s += "x";
  xvt_test_push_answer(1);
  HtmlDoc* d = Parse(s);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("This page is too complex"), std::string::npos);
  html_free_doc(d);
}

TEST(HtmlParser, DocumentAndHead) {
  HtmlDoc* d = Parse("");
  EXPECT_EQ(d->body, nullptr);
  EXPECT_EQ(d->flags & kDocErrors, 0u);
  EXPECT_EQ(d->endErrors, nullptr);
  html_free_doc(d);

  d = Parse("just text");
  EXPECT_EQ(d->flags & kDocErrors, 0u);
  html_free_doc(d);

  d = Parse("<HTML><HEAD><TITLE>One</TITLE><TITLE>Two  words</TITLE>"
            "<LINK REL=up HREF=u.htm><LINK REL=next HREF=n.htm><LINK REL=STYLE HREF=s.css>"
            "<BASE HREF=\"http://h/\" TARGET=f><META NAME=x><ISINDEX PROMPT=\"Find\"></HEAD>"
            "<BODY BGCOLOR=white>x</BODY></HTML>tail");
  EXPECT_STREQ(d->title, "Two words");
  ASSERT_TRUE(d->oldTitles);
  EXPECT_STREQ(d->oldTitles[0], "One");
  EXPECT_STREQ(d->upUrl, "u.htm");
  EXPECT_EQ(d->nextUrl, nullptr);  // "NEXT" is compared with its case
  EXPECT_STREQ(d->styleSheet, "s.css");
  ASSERT_TRUE(d->links && d->links[0] && d->links[1]);
  EXPECT_EQ(d->links[2], nullptr);
  EXPECT_STREQ(d->baseHref, "http://h/");
  EXPECT_STREQ(d->baseTarget, "f");
  EXPECT_TRUE(d->flags & kDocIsindex);
  EXPECT_STREQ(d->bodyAttrs, " BGCOLOR=white");
  ASSERT_TRUE(d->endErrors);
  EXPECT_EQ(d->endErrors[0], 12);
  Para* last = d->body;
  while (last->next) last = last->next;
  EXPECT_EQ(last->code, TAG_FORM);
  EXPECT_TRUE(last->flags & kParaFromIsindex);
  html_free_doc(d);

  d = Parse("<HEAD>text</HEAD>");
  ASSERT_TRUE(d->headErrors);
  EXPECT_EQ(d->headErrors[0], 10);
  EXPECT_EQ(d->headErrorArgs[0], 255);
  html_free_doc(d);
}

TEST(HtmlTokenizer, ReferencesAndAttributes) {
  struct Case {
    const char* html;
    const char* text;
    int error;  // expected to be reported, 0 for none
  } cases[] = {
      {"a &amp b", "a & b", 0},
      {"a &nosuch; b", "a &nosuch; b", 1},
      {"a &{x} b", "a &{x} b", 0},
      {"&frac12;", "&frac12;", 1},
      {"&#8212;&#65", "\x97" "A", 0},
  };
  for (const Case& c : cases) {
    HtmlDoc* d = Parse(c.html, true);
    ASSERT_TRUE(d->body) << c.html;
    EXPECT_STREQ(d->body->text, c.text) << c.html;
    EXPECT_EQ(Has(1), c.error == 1) << c.html;
    html_free_doc(d);
  }
  HtmlDoc* d = Parse("<IMG ALT=\"&frac12;\">", true);
  char buf[16];
  EXPECT_TRUE(html_item_attr(d->body->text, buf, sizeof buf, "ALT"));
  EXPECT_STREQ(buf, "\xBD");
  html_free_doc(d);

  d = Parse("<A HREF=\"a>b\">x</A>", true);
  EXPECT_TRUE(Has(21));
  html_free_doc(d);
  htmlConform = 1;
  d = Parse("<A HREF=\"a>b\">x</A>", true);
  EXPECT_FALSE(Has(21));
  EXPECT_TRUE(html_item_attr(d->body->text, buf, sizeof buf, "HREF"));
  EXPECT_STREQ(buf, "a>b");
  html_free_doc(d);
  htmlConform = 0;
}

TEST(HtmlTokenizer, CommentsAndEndTags) {
  EXPECT_EQ(Tree("<!-- a > b -->x"), "P \"x\"\n");
  HtmlDoc* d = Parse("<P>a<!- b >c");
  EXPECT_EQ(d->body->text[d->body->length - 1], 'c');  // an undashed comment ends at its first ">"
  html_free_doc(d);
  EXPECT_EQ(Tree("x</I>y"), "P \"xy\"\n");
  EXPECT_EQ(Tree("<UL><LI><B>x</UL>"), "UL\n  LI\n    P \"<B>x</B>\"\n");
  std::string name(85, 'Q');
  d = Parse("<" + name + ">x");
  ASSERT_TRUE(d->body);
  int len = html_item_attr_len(d->body->text);
  EXPECT_EQ(std::string(d->body->text + 4, 79), std::string(79, 'Q'));
  EXPECT_EQ(len, 85);
  html_free_doc(d);
}

// A COLGROUP left open ends at the next tag that is not a COL (it made
// implied COLs without end before).
TEST(HtmlParser, OpenColgroupEndsAtTheNext) {
  for (const char* html : {"<TABLE><COLGROUP>x<TR><TD>a</TABLE>", "<TABLE><COLGROUP><P>x<COLGD>y</TABLE>",
                           "<TABLE><COLGROUP><COL><UL><LI>z</UL><TR><TD>a</TABLE>"}) {
    const std::string t = Tree(html);
    EXPECT_NE(t.find("TABLE"), std::string::npos) << html;
    EXPECT_LT(t.size(), 400u) << html << "\n" << t;
  }
  const std::string tree = Tree("<TABLE><COLGROUP SPAN=2><COLGROUP><CAPTION>c</CAPTION><TR><TD>a</TABLE>");
  EXPECT_EQ(tree.find("COLGROUP\n    COL"), std::string::npos) << tree;
  size_t groups = 0;
  for (size_t at = tree.find("COLGROUP"); at != std::string::npos; at = tree.find("COLGROUP", at + 1)) ++groups;
  EXPECT_EQ(groups, 2u) << tree;
  EXPECT_NE(tree.find("  CAPTION"), std::string::npos) << tree;
  // Wherever it stands, a COLGROUP ends the cell, row and section it is
  // found in: the end tags written for them close no level when read.
  const std::string after = Tree("<TABLE><TR><TD>a</TD></TR></TBODY><COLGROUP></COLGROUP><TR><TD>b</TABLE>");
  EXPECT_NE(after.find("\n  COLGROUP"), std::string::npos) << after;
}

// A caption or column group met in a block of a cell (a CENTER, a list,
// a FORM, a PRE) goes to the table, as one met in the cell itself does;
// left in the block, a caption was laid out as a cell outside any table
// ("Table cell not in a table", found by the table re-layout fuzzer).
TEST(HtmlParser, CaptionInABlockOfACellGoesToTheTable) {
  struct Case {
    const char* html;
    const char* tree;
  } cases[] = {
      {"<TABLE><TR><TD><CENTER><CAPTION>c</CAPTION>y</TABLE>",
       "TABLE\n  CAPTION \"c\"\n  TBODY\n    TR\n      TD\n        CENTER\n          P \"\"\n"
       "  TBODY\n    TR\n      TD\n        P \"y\"\n"},
      {"<TABLE><TR><TD><UL><LI>a<CAPTION>c</TABLE>",
       "TABLE\n  CAPTION \"c\"\n  TBODY\n    TR\n      TD\n        UL\n          LI\n            P \"a\"\n"},
      {"<TABLE><TR><TD><DL><CAPTION>c</TABLE>",
       "TABLE\n  CAPTION \"c\"\n  TBODY\n    TR\n      TD\n        DL\n          DT\n            P \"\"\n"},
      {"<TABLE><TR><TD><FORM>a<CAPTION>c</TABLE>",
       "TABLE\n  CAPTION \"c\"\n  TBODY\n    TR\n      TD\n        FORM\n          P \"a\"\n"},
      {"<TABLE><TR><TD><PRE>a<CAPTION>c</TABLE>",
       "TABLE\n  CAPTION \"c\"\n  TBODY\n    TR\n      TD\n        PRE\n          P \"a\"\n"},
      {"<TABLE><TR><TD><CENTER>a<COLGROUP><COL></TABLE>",
       "TABLE\n  TBODY\n    TR\n      TD\n        CENTER\n          P \"a\"\n  COLGROUP\n    COL\n"},
      // The nearest table takes it.
      {"<TABLE><TR><TD><TABLE><TR><TD><DIV>a<CAPTION>c</CAPTION></DIV></TABLE>z</TABLE>",
       "TABLE\n  TBODY\n    TR\n      TD\n        TABLE\n          CAPTION \"c\"\n          TBODY\n            TR\n"
       "              TD\n                DIV\n                  P \"a\"\n        P \"z\"\n"},
      // Outside a table it is text, as before.
      {"<CENTER><CAPTION>c</CAPTION>", "CENTER\n  P \"c\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tree(c.html), c.tree) << c.html;
}

// A "--#" comment (a server-side include) after the end of the page is
// content after the end: with more content behind it, it goes into the
// body with that content; right before the end of the input it makes no
// node and stays an outer comment (the parser gave it back for ever).
TEST(HtmlParser, IncludeCommentAfterTheEndOfThePage) {
  struct Case {
    std::string html;
    const char* tree;
    size_t outer;       // outer comments
    const char* kept;   // in the page as written
  } cases[] = {
      {"<P>x</HTML><!--#include virtual=\"a.html\" -->", "P \"x\"\n", 1, "<!--#include virtual=\"a.html\" -->"},
      {"<P>x</HTML>\n<!--#\xbe->\n", "P \"x\"\n", 1, "<!--#"},
      {"<P>x</HTML><!-- plain --><!--#echo var=\"D\" -->", "P \"x\"\n", 2, "<!--#echo var=\"D\" -->"},
      {"<P>x</HTML><!--#echo var=\"D\" --><P>more", "P \"x\"\nP \"more\"\n", 0, "<!--#echo var=\"D\" -->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    HtmlDoc* d = Parse(c.html);
    std::string tree;
    Dump(d->body, 0, &tree);
    EXPECT_EQ(tree, c.tree);
    size_t n = 0;
    while (d->outerComments && d->outerComments[n]) ++n;
    EXPECT_EQ(n, c.outer);
    // Written and read again, the page comes back the same.
    auto write = [](HtmlDoc* doc) {
      std::string out;
      html_write_doc(
          doc, 0, kHtmlWriteIndent, 0,
          [](void* data, int ch) {
            static_cast<std::string*>(data)->push_back(static_cast<char>(ch));
            return ch;
          },
          &out);
      return out;
    };
    const std::string once = write(d);
    EXPECT_NE(once.find(c.kept), std::string::npos) << once;
    html_free_doc(d);
    HtmlDoc* again = Parse(once);
    EXPECT_EQ(write(again), once);
    html_free_doc(again);
  }
}

namespace {
std::vector<std::string> logLines;
void CollectLog(const char* line) { logLines.emplace_back(line); }
}  // namespace

// Each repair reaches the library's log as a line of its own, named by the
// code's text and the element it concerns, with or without an error
// callback; a page that needs no mending logs nothing.
TEST(HtmlParser, RepairsGoToTheLog) {
  struct Case {
    const char* html;
    const char* line;  // null: nothing is logged
  } const cases[] = {
      {"<HTML><BODY><P>fine</P></BODY></HTML>", nullptr},
      {"<HTML><BODY><P>x &nosuchname; y</BODY></HTML>", "HTML mended: Ampersand followed by an invalid escape sequence"},
      {"<HTML><BODY><P><B>bold</B CLASS=x></BODY></HTML>", "HTML mended: A termination tag had attributes: B"},
      {"<HTML><HEAD><TITLE>t<B>b</B></TITLE></HEAD><BODY>x</BODY></HTML>",
       "HTML mended: Tag within a title tag: B"},
      {"<HTML><BODY><P>end</BODY></HTML>trailing words", "HTML mended: Characters found after page end"},
  };
  HtmlLogHook saved = htmlLogHook;
  htmlLogHook = CollectLog;
  for (bool withCallback : {false, true})
    for (const Case& c : cases) {
      logLines.clear();
      html_free_doc(Parse(c.html, withCallback));
      if (!c.line) {
        EXPECT_TRUE(logLines.empty()) << c.html << ": " << logLines[0];
        continue;
      }
      bool found = false;
      for (const std::string& l : logLines) found |= l == c.line;
      EXPECT_TRUE(found) << c.html << (withCallback ? " (callback)" : "") << " logged "
                         << (logLines.empty() ? "nothing" : logLines[0]);
    }
  htmlLogHook = nullptr;
  logLines.clear();
  html_free_doc(Parse("<HTML><BODY><P>end</BODY></HTML>trailing words"));
  EXPECT_TRUE(logLines.empty());
  htmlLogHook = saved;
}
