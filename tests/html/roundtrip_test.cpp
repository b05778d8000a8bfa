// Round trips that once failed, script and style content kept as read,
// quote characters inside quoted values, the attribute text limit, and the
// callback writer and position-aware reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "html/lhtml.h"

namespace {
int Sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return c;
}
std::string Write(HtmlDoc* d) {
  std::string out;
  html_write_doc(d, 0, kHtmlWriteIndent, 0, Sink, &out);
  return out;
}
std::string RoundTrip(const std::string& in) {
  HtmlDoc* d = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
  std::string out = Write(d);
  html_free_doc(d);
  return out;
}
}  // namespace

// Each input once gave a second write that differed from the first.
TEST(HtmlRoundTrip, FixedPoints) {
  const char* cases[] = {
      "<PRE><TABLE>\r\r",                          // empty last line of a preformatted cell
      "<PRE><ISINDEX",                             // line end after ISINDEX read as a line
      "<PRE><XMP>\n<ISINDEX>n",                    // element left open by a line nothing continued
      "<PRE>f<FRAMESET>\nH",                       // FRAMESET inside a text
      "><FRAMESET",                                // FRAMESET item left unclosed in a text
      "<div><p><NOFRAMES",                         // NOFRAMES at a text's start
      "<TABLE><p><!",                              // text that is only a comment
      "<TABLE><P><A HREF",                         // empty anchor opening a text
      "<ol><P><A HREF>  </A>x",                    // anchor with only blanks
      "<BQ><!><HTML",                              // comment before an empty paragraph
      "<dl><dt><!><HEAD",
      "<HEAD><ISINDEX><dl><dd><ISINDEX><",         // first written child after a form left out
      "<FRAMESET><TEXTAREA><TD>E\n</HTML",         // TEXTAREA of the frameset, not of the text
      "<FRAMESET COLS=1><FRAME><NOFRAMES><BODY>x</BODY></NOF\">\n"
      "<NOFRAMES><BODY>y>\n</FRAMESET>\n</HTML>\n",  // </HTML> inside the frameset
      "<FRAMESET><TITLE>t<HEAD>",                  // frameset cut short with elements open
      "<SCRIPT",                                   // script cut short
      "<Script>a<b",
      "<STYLE>p{}",
      "<H1><SCRIPT>\n</SCRIPT>\xFF\xFF</<</ \xC0</<</\n",  // indentation before a script's end tag
      "<BASE HREF=;\"'",                           // generated values holding both quotes
      "<ISINDEX PROMPT=b\"'",
      "<BODY><ISINDEX PROMPT='say \"hi\" it&#39;s'>",
      "B;\n?\x11{><\xE9\">\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9",  // quote cut off by ">" changed a width
      "&>\n<&quot>\x13",                          // a quote decoded outside quotes
      "<TABLE>H<CAPTION><ISINDEX",                 // ISINDEX directly in a TABLE
      "<HEAD><ISINDEX><TABLE><ISINDEX",
      "<A HREF><FORM><HEAD> C",                    // blank after an anchor opening a text
      "<FRAMESET> <TR>\n<FRAMESEt></FRAMESET>/\n</HTML>\n",  // blanks around a dropped end tag
      "<TABLE><A\"\n>&\n&>&>",                     // line end inside a quote the tag's end left open
      "<TABLE><TBODY",                             // empty section
      "<A HREF=x><H3>a<TABLE><TD><!-- c -->b",     // comment after an anchor carried into a cell
      "<HEAD><ISINDEX><TABLE>L<ISINDEX",           // form left out after a cell's last text
      "<TABLE>a<CAPTION>c</CAPTION><COLGROUP><TR><TD>b",  // COLGROUP after a section
      "<TABLE>\x01<CAPTION>C</CAPTION><COLGROUP SPAN=2></COLGROUP><COLGROUP>",

  };
  for (const char* in : cases) {
    std::string w1 = RoundTrip(in);
    EXPECT_EQ(RoundTrip(w1), w1) << in;
  }
}

TEST(HtmlRoundTrip, ScriptAndStyleKeptAsRead) {
  struct Case {
    const char* in;
    const char* written;  // must appear in the output
  } cases[] = {
      {"<HEAD><SCRIPT>if (a<b && c) x = \"&amp;\";</SCRIPT></HEAD>x",
       "<SCRIPT>if (a<b && c) x = \"&amp;\";</SCRIPT>"},
      {"<HEAD><STYLE>p > b { font: \"&\" }\n  i {}</STYLE></HEAD>x",
       "<STYLE>p > b { font: \"&\" }\n  i {}</STYLE>"},
      {"<HEAD><script>document.write('</b>'); // </scriptx>\n</SCRIPT ></HEAD>x",
       "<SCRIPT>document.write('</b>'); // </scriptx>\n</SCRIPT>"},
      {"<P>a<SCRIPT>x<y\n  z</script>b", "<SCRIPT>x<y\n  z</SCRIPT>"},
      {"<PRE>a<SCRIPT>1\n2</SCRIPT>\nb</PRE>", "<SCRIPT>1\n2</SCRIPT>\nb"},
      {"<HEAD><SCRIPT>never closed <B>", "<SCRIPT>never closed <B></SCRIPT>"},
  };
  for (const Case& c : cases) {
    std::string w = RoundTrip(c.in);
    EXPECT_NE(w.find(c.written), std::string::npos) << c.in << "\n" << w;
    EXPECT_EQ(RoundTrip(w), w) << c.in;
  }
  // The content is one run of characters inside the head item.
  std::string head = "<HEAD><SCRIPT>a<b&c</SCRIPT>";
  HtmlDoc* d = html_parse_bytes(head.data(), head.size(), nullptr, nullptr);
  ASSERT_TRUE(d->headItems && d->headItems[0]);
  const char* item = d->headItems[0];
  EXPECT_EQ(html_item_code(item), TAG_SCRIPT);
  EXPECT_EQ(std::string(item + html_item_len(item), 5), "a<b&c");
  html_free_doc(d);
}

TEST(HtmlRoundTrip, QuoteInsideQuotedValue) {
  HtmlDoc* d = html_parse_bytes("<IMG ALT=\"say &quot;hi&quot;\" TITLE='it&#39;s'>", 48, nullptr, nullptr);
  char buf[32];
  ASSERT_TRUE(d->body);
  EXPECT_TRUE(html_item_attr(d->body->text, buf, sizeof buf, "ALT"));
  EXPECT_STREQ(buf, "say \"hi\"");
  EXPECT_TRUE(html_item_attr(d->body->text, buf, sizeof buf, "TITLE"));
  EXPECT_STREQ(buf, "it's");
  std::string w = Write(d);
  EXPECT_NE(w.find("ALT=\"say &quot;hi&quot;\" TITLE='it&#39;s'"), std::string::npos) << w;
  NameValueList* list = html_item_attr_list(d->body->text);
  EXPECT_TRUE(html_attr_list_get(list, buf, sizeof buf, "ALT"));
  EXPECT_STREQ(buf, "say \"hi\"");
  nvlist_free(list);
  html_free_doc(d);

  // A prompt holding both quote characters comes back whole.
  d = html_parse_bytes("<BODY><ISINDEX PROMPT='a \"b\"'>", 30, nullptr, nullptr);
  ASSERT_TRUE(d->body && d->body->child);
  std::string text(d->body->child->text, d->body->child->length);
  ASSERT_NE(text.find("a \"b\""), std::string::npos);
  text.insert(text.find("a \"b\"") + 1, "'");  // now: a' "b"
  myfree(d->body->child->text);
  d->body->child->text = static_cast<char*>(myalloc(text.size() + 1));
  std::memcpy(d->body->child->text, text.data(), text.size());
  d->body->child->length = static_cast<uint16_t>(text.size());
  d->body->child->capacity = static_cast<uint16_t>(text.size());
  w = Write(d);
  html_free_doc(d);
  d = html_parse_bytes(w.data(), w.size(), nullptr, nullptr);
  ASSERT_TRUE(d->body && d->body->child);
  EXPECT_NE(std::string(d->body->child->text, d->body->child->length).find("a' \"b\""), std::string::npos) << w;
  html_free_doc(d);
}

TEST(HtmlRoundTrip, AttributeLimitHoldsThroughEscapes) {
  // Near the limit, "<" is written as "&lt;": reading it back must not lose
  // the bytes that the reference takes up before it is decoded.
  std::string value(32780, 'v');
  value += "<<<<";
  std::string page = "<IMG ALT=\"" + value + "\">";
  HtmlDoc* d = html_parse_bytes(page.data(), page.size(), nullptr, nullptr);
  ASSERT_TRUE(d->body && d->body->text);
  int len = html_item_attr_len(d->body->text);
  EXPECT_LE(len, 32800);
  std::string w1 = Write(d);
  html_free_doc(d);
  d = html_parse_bytes(w1.data(), w1.size(), nullptr, nullptr);
  EXPECT_EQ(html_item_attr_len(d->body->text), len);
  EXPECT_EQ(Write(d), w1);
  html_free_doc(d);

  std::string huge = "<IMG ALT=\"" + std::string(40000, '&') + "\">";
  d = html_parse_bytes(huge.data(), huge.size(), nullptr, nullptr);
  EXPECT_LE(html_item_attr_len(d->body->text), 32800);
  EXPECT_TRUE(d->flags & kDocErrors);
  html_free_doc(d);
}

namespace {
struct Traced {
  std::string out;
  std::vector<std::pair<const Para*, const char*>> where;
};
int Trace(void* ud, int c, Para* para, const char* pos) {
  auto* t = static_cast<Traced*>(ud);
  t->out.push_back(static_cast<char>(c));
  t->where.emplace_back(para, pos);
  return c;
}
}  // namespace

TEST(HtmlRoundTrip, CallbackWriterNamesTheSource) {
  HtmlDoc* d = html_parse_bytes("<HEAD><META NAME=k></HEAD><P>ab<B>c</B>", 39, nullptr, nullptr);
  Traced t;
  EXPECT_EQ(html_write_cb(d, 0, kHtmlWriteIndent, 0, Trace, &t), 1);
  EXPECT_EQ(t.out, Write(d));
  const Para* p = d->body;
  size_t a = t.out.find("ab");
  ASSERT_NE(a, std::string::npos);
  EXPECT_EQ(t.where[a].first, p);
  EXPECT_EQ(t.where[a].second, p->text);
  EXPECT_EQ(t.where[a + 1].second, p->text + 1);
  size_t b = t.out.find("<B>");
  EXPECT_EQ(t.where[b].second, p->text + 2);  // the item's first byte
  size_t m = t.out.find("<META");
  EXPECT_EQ(t.where[m].second, d->headItems[0]);
  EXPECT_EQ(t.where[0].second, nullptr);  // "<HTML>" stands for no text
  html_free_doc(d);

  auto failing = [](void* ud, int c, Para*, const char*) { return ++*static_cast<int*>(ud) > 5 ? -1 : c; };
  int calls = 0;
  d = html_parse_bytes("x", 1, nullptr, nullptr);
  EXPECT_EQ(html_write_cb(d, 0, 1, 0, failing, &calls), 0);
  EXPECT_EQ(calls, 6);
  html_free_doc(d);
}

namespace {
struct Lines {
  std::string in;
  size_t pos = 0;
  std::vector<std::pair<const Para*, int>> seen;  // node being filled and its count, per byte
};
int ReadLine(void* ud, Para* filling, int count) {
  auto* l = static_cast<Lines*>(ud);
  l->seen.emplace_back(filling, count);
  return l->pos < l->in.size() ? static_cast<unsigned char>(l->in[l->pos++]) : -1;
}
}  // namespace

TEST(HtmlRoundTrip, PositionAwareReader) {
  Lines l;
  l.in = "<P>ab<B>cd</B>\n<P>ef";
  HtmlDoc* d = html_parse_lines(nullptr, ReadLine, &l, nullptr);
  ASSERT_TRUE(d->body && d->body->next);
  EXPECT_STREQ(d->body->next->text, "ef");
  EXPECT_EQ(RoundTrip(l.in), Write(d));
  // While "d" is read, the first node is being filled and holds "ab", the
  // B item and "c": 2 + 4 + 1 bytes.
  size_t at = l.in.find("cd") + 1;
  ASSERT_LT(at, l.seen.size());
  EXPECT_EQ(l.seen[at].first, d->body);
  EXPECT_EQ(l.seen[at].second, 7);
  // Between nodes no node is being filled.
  EXPECT_EQ(l.seen[0].first, nullptr);
  html_free_doc(d);
}

// The frameset text is written one item a line, indented; read again, that
// white space must not make it longer, or a frameset near the size limit
// loses its end to the body on the next save (a page the HTML fuzzer
// found). Script content in it stays as read.
TEST(HtmlRoundTrip, FramesetTextDoesNotGrowWhenReadAgain) {
  std::string big = "<FRAMESET ROWS=\"50%,*\"><FRAME SRC=a.html>";
  for (int i = 0; i < 9000; ++i) big += "<BR>";
  big += "</FRAMESET><NOFRAMES><BODY>body text</BODY></NOFRAMES>";
  auto framesetLength = [](const std::string& in) {
    HtmlDoc* d = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
    const int n = d->frameset ? html_text_len(d->frameset) : 0;
    html_free_doc(d);
    return n;
  };
  const std::string once = RoundTrip(big);
  EXPECT_EQ(framesetLength(once), framesetLength(big));
  EXPECT_EQ(RoundTrip(once), once);
  EXPECT_EQ(once.find("<P>\n<BR>"), std::string::npos) << "the frameset's end went into the body";

  const std::string spaced =
      "<FRAMESET ROWS=*>\n  <FRAME SRC=a>  x \n y<SCRIPT>a\n  b</SCRIPT>\n</FRAMESET>";
  const std::string w = RoundTrip(spaced);
  EXPECT_NE(w.find("<SCRIPT>a\n  b</SCRIPT>"), std::string::npos) << w;
  EXPECT_NE(w.find("x y"), std::string::npos) << w;
  EXPECT_EQ(RoundTrip(w), w);
}

namespace {
// Every node's element and the exact bytes of its text, nesting kept.
void TreeBytes(const Para* p, std::string* out) {
  for (; p; p = p->next) {
    *out += "(" + std::to_string(p->code);
    if (p->text) *out += ":" + std::string(p->text, static_cast<size_t>(p->length));
    TreeBytes(p->child, out);
    *out += ")";
  }
}
std::string Tree(const std::string& in) {
  HtmlDoc* d = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
  std::string out;
  TreeBytes(d->body, &out);
  html_free_doc(d);
  return out;
}
}  // namespace

// What the writer adds for people to read (line ends, indentation) must not
// come back as text: read again, each page gives the tree it was written
// from, byte for byte. Once the indentation after a paragraph's start tag
// came back as blanks opening its text, and the line ends written around
// form controls, maps and rules as blanks where the page had none.
// A cell's text opening with a tab and a blank, 17 tables deep: the first
// write kept the blank and the second dropped it (found by the HTML fuzzer
// from deep-table seeds).
TEST(HtmlRoundTrip, LeadingBlankOfADeepCellIsAFixedPoint) {
  const std::string tail = "<TD><P>\t a" + std::string(44, '"') + "<@TML>L>" + std::string(5, '"') + "<@TML>" +
                           std::string(24, '"') + "<@TML>L>";
  for (int depth : {17, 18, 24}) {
    std::string in;
    for (int i = 0; i < depth; ++i) in += "<TABLE>";
    in += tail;
    const std::string w1 = RoundTrip(in);
    EXPECT_EQ(RoundTrip(w1), w1) << depth << " tables deep";
  }
}

TEST(HtmlRoundTrip, WrittenLayoutIsNotReadAsText) {
  const char* cases[] = {
      "<p><img></p><hr>",
      "<blockquote><p>x<p>y</blockquote>",
      "<ul><li>a<ul><li>b</ul>c</ul>",
      "<table border><caption>c</caption><tr><th>h<td>d</table>",
      "<table><tr><td>a<p>b</td></tr></table>",
      "<div align=center>a<p>b</div>",
      "<dl><dt>a<dd><p>b<p>c</dl>",
      "<p>x<input name=a>y</p>",
      "<form><p>x<select name=s><option>a<option>b</select>y<input type=submit></form>",
      "<p>text<MAP NAME=m><AREA HREF=a COORDS=\"0,0,1,1\"><AREA HREF=b COORDS=\"1,1,2,2\"></MAP>more",
      "<table><tr><td>a<hr><hr>b</table>",
      "<p><b>x<hr></b> y",
  };
  for (const char* in : cases) {
    const std::string written = RoundTrip(in);
    EXPECT_EQ(Tree(written), Tree(in)) << in << "\nwritten as\n" << written;
    EXPECT_EQ(RoundTrip(written), written) << in;
  }
}

// A map that stood on lines of its own keeps them: its line ends stand for
// white space the text has there.
TEST(HtmlRoundTrip, MapOnItsOwnLinesStaysThere) {
  const std::string w = RoundTrip("<p>text\n<MAP NAME=m>\n<AREA HREF=a>\n</MAP>\nmore");
  EXPECT_NE(w.find("<MAP NAME=m>\n"), std::string::npos) << w;
  EXPECT_NE(w.find("<AREA HREF=a>\n"), std::string::npos) << w;
  EXPECT_NE(w.find("</MAP>\n"), std::string::npos) << w;
  EXPECT_EQ(RoundTrip(w), w);
}

// Text and elements met in a COLGROUP or after a COL go to a cell of the
// table, as text met directly in a TABLE does: a COL's "content" was
// skipped (the text was gone when the page was written back), and what a
// COLGROUP held besides its COLs was kept there, where no table shows it.
TEST(HtmlRoundTrip, TextInAColumnGroupGoesToACell) {
  struct Case {
    const char* in;
    const char* body;  // the written page between <BODY> and </BODY>, unindented
  } cases[] = {
      {"<TABLE><COLGROUP><COL>x</TABLE>",
       "<TABLE><COLGROUP><COL>\n</COLGROUP><TR><TD>x</TD></TR></TABLE>"},
      {"<TABLE><COL>x<TR><TD>a</TABLE>",
       "<TABLE><COLGROUP><COL>\n</COLGROUP><TR><TD>x</TD></TR><TR><TD>a</TD></TR></TABLE>"},
      {"<TABLE><COLGROUP>x</TABLE>", "<TABLE><COLGROUP>\n</COLGROUP><TR><TD>x</TD></TR></TABLE>"},
      {"<TABLE><COLGROUP><COL><B>x</B> y</TABLE>",
       "<TABLE><COLGROUP><COL>\n</COLGROUP><TR><TD><B>x</B> y</TD></TR></TABLE>"},
      {"<TABLE><COLGROUP><COL><A HREF=u>x</A></TABLE>",
       "<TABLE><COLGROUP><COL>\n</COLGROUP><TR><TD><A HREF=u>x</A></TD></TR></TABLE>"},
      {"<TABLE><COLGROUP><P>x</TABLE>", "<TABLE><COLGROUP>\n</COLGROUP><TR><TD>x</TD></TR></TABLE>"},
      {"<TABLE><COLGROUP><UL><LI>z\n</UL></TABLE>",
       "<TABLE><COLGROUP>\n</COLGROUP><TR><TD><UL><LI>z\n</UL></TD></TR></TABLE>"},
      // A nested table in a cell: the text stays in that table, before the
      // outer cell's text that follows it.
      {"<TABLE><TR><TD><TABLE><COLGROUP><COL>x</TABLE>b</TABLE>",
       "<TABLE><TR><TD><TABLE><COLGROUP><COL>\n</COLGROUP><TR><TD>x</TD></TR></TABLE><P>b</TD></TR></TABLE>"},
      // COLs after white space and a comment stay in their group.
      {"<TABLE><COLGROUP> <COL>\n<!--c--><COL></TABLE>",
       "<TABLE><COLGROUP><COL>\n<!--c--><COL>\n</COLGROUP><TR><TD></TD></TR></TABLE>"},
      // In preformatted text the line ends between COLs are no cells.
      {"<PRE><TABLE><COLGROUP>\n<COL>\n</TABLE>",
       "<PRE><TABLE><COLGROUP><COL></COLGROUP><TR><TD></TD></TR></TABLE></PRE>"},
  };
  for (const Case& c : cases) {
    HtmlDoc* d = html_parse_bytes(c.in, std::strlen(c.in), nullptr, nullptr);
    std::string w;
    html_write_string(d, 0, 0, &w);
    html_free_doc(d);
    const size_t from = w.find("<BODY>"), to = w.find("</BODY>");
    ASSERT_NE(from, std::string::npos) << w;
    ASSERT_NE(to, std::string::npos) << w;
    std::string body = w.substr(from + 6, to - from - 6);
    while (!body.empty() && body.front() == '\n') body.erase(0, 1);
    while (!body.empty() && body.back() == '\n') body.pop_back();
    EXPECT_EQ(body, c.body) << c.in;
    const std::string indented = RoundTrip(c.in);
    EXPECT_EQ(RoundTrip(indented), indented) << c.in;
  }
}
