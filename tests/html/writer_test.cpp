// The writer: escapes, wrapping, indentation, omitted tags, generated values
// and the safe file write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "html/lhtml.h"

namespace {
// Parses small pages, writes them back and compares the text, so parser and writer are tested
// together. The sinks get their target through the void pointer: Sink appends single bytes to a
// string, and BlockSink records whole blocks and can fail on a chosen call. Formatting tests
// mostly go through Body, which keeps just the part between the body tags. The file tests check
// result codes and the state left on disk, and the block tests take the per-byte output as
// reference.
int Sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return c;
}
std::string Write(HtmlDoc* d, int writeBase = 0) {
  std::string out;
  html_write_doc(d, writeBase, kHtmlWriteIndent, 0, Sink, &out);
  return out;
}
std::string RoundTrip(const std::string& in) {
  HtmlDoc* d = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
  std::string out = Write(d);
  html_free_doc(d);
  return out;
}
std::string Body(const std::string& in) {
  std::string w = RoundTrip(in);
  size_t a = w.find("<BODY>\n") + 7;
  // A paragraph tag directly after the body line is dropped, so the expected strings for bare text
  // need not carry it.
  if (w.compare(a, 4, "<P>\n") == 0) a += 4;
  size_t b = w.find("</BODY>");
  return w.substr(a, b - a);
}
}  // namespace

TEST(HtmlWriter, Escapes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\xE9", "&eacute;\n"}, {"\x96", "&#150;\n"}, {"\xAD", "&#173;\n"},
      {"a&lt;b", "a&lt;b\n"},    {"\"q\"", "\"q\"\n"}, {"&{js};", "&{js};\n"},
  };
  // 0xE9 is written by name, 0x96 and 0xAD as decimal numbers. A '<' in text has to be escaped
  // again, or it would read back as markup, while plain quotes stay as they are.
  for (const Case& c : cases) EXPECT_EQ(Body(c.in), c.out) << c.in;
  // This is a global setting: at 2 both the accented letter and '<' go out raw. It must return to
  // 0, or later tests in the same process would see unescaped output.
  htmlNoTrans = 2;
  EXPECT_EQ(Body("\xE9&lt;"), "\xE9<\n");
  htmlNoTrans = 0;
  char buf[16];
  EXPECT_STREQ(html_char_escape(0xE9, buf), "&eacute;");
  EXPECT_STREQ(html_char_escape(150, buf), "&#150;");
  EXPECT_STREQ(html_char_escape('-', buf), "-");
}

TEST(HtmlWriter, FillsTo80Columns) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "word ";
  std::string body = Body(text);
  std::istringstream lines(body);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    ++n;
  }
  // 200 words of 5 characters make 1000, about 13 lines at 80 columns. The count shows that the
  // text was really wrapped and that the loop above had lines to check.
  EXPECT_GT(n, 5);
  std::string longWord(120, 'x');
  // A word wider than the line is neither cut nor joined to its neighbours; it gets a line to
  // itself.
  EXPECT_NE(Body("a " + longWord + " b").find("\n" + longWord + "\n"), std::string::npos);
}

TEST(HtmlWriter, TagsAndIndentation) {
  // The end tag of LI is left out on writing, whereas the table case below gains the TD and TR end
  // tags its input lacks.
  EXPECT_EQ(Body("<UL><LI>one</UL>"), "<UL>\n  <LI>\n    one\n</UL>\n");
  EXPECT_EQ(Body("<DIR><LI>x</DIR>"), "<UL>\n  <LI>\n    x\n</UL>\n");
  EXPECT_EQ(Body("<BQ>q</BQ>"), "<BLOCKQUOTE>\n  q\n</BLOCKQUOTE>\n");
  EXPECT_EQ(Body("<TABLE><TR><TD>x</TABLE>"), "<TABLE>\n  <TR>\n    <TD>x</TD>\n  </TR>\n</TABLE>\n");
  // Inside PRE the double blank and the line break survive and no indentation is added, since
  // either change would show on the page.
  EXPECT_EQ(Body("<PRE>a  b\n c</PRE>"), "<PRE>a  b\n c\n</PRE>\n");
  std::string deep, expect;
  for (int i = 0; i < 21; ++i) deep += "<DIV>";
  std::string out = Body(deep + "x");
  // Level 21: 21 + 20 = 41 columns, five tabs and a blank.
  EXPECT_NE(out.find("\n\t\t\t\t\t x\n"), std::string::npos) << out;
}

TEST(HtmlWriter, HeadAndGeneratedValues) {
  HtmlDoc* d = html_parse_bytes("x", 1, nullptr, nullptr);
  d->url = strdup("http://h/a \"b\".htm");
  std::string w = Write(d, 1);
  // The URL holds double quotes, so the value is enclosed in single ones.
  EXPECT_NE(w.find("<BASE HREF='http://h/a \"b\".htm'>"), std::string::npos) << w;
  std::free(d->url);
  // A pointer left to freed memory could be read by the next Write or freed again with the
  // document.
  d->url = nullptr;
  EXPECT_EQ(Write(d).find("<HEAD>"), std::string::npos);
  html_free_doc(d);
  std::string page = "<HEAD><LINK REL=STYLE HREF=\"my style.css\"></HEAD>x";
  // Attributes come out in the writer's own order, HREF before REL, and the value with a blank
  // keeps its quotes while STYLE has none.
  EXPECT_NE(RoundTrip(page).find("<LINK HREF=\"my style.css\" REL=STYLE>"), std::string::npos);
  // Writing a second time must change nothing, otherwise a page would drift with each save.
  EXPECT_EQ(RoundTrip(RoundTrip(page)), RoundTrip(page));
  std::string isindex = "<ISINDEX PROMPT='say \"hi\"'>";
  EXPECT_NE(RoundTrip(isindex).find("PROMPT='say \"hi\"'"), std::string::npos);
  EXPECT_EQ(RoundTrip(RoundTrip(isindex)), RoundTrip(isindex));
}

// A generated value is never broken over lines, however long and blank it
// is: the BASE an autosave writes reads back as the page's URL.
TEST(HtmlWriter, GeneratedValuesReadBackWhole) {
  // Each URL is longer than 80 characters and has blanks, one also a hyphen, where filled text
  // could break. The third would also reveal a run of 100 blanks being collapsed.
  const std::string urls[] = {
      "http://example.org/" + std::string(60, 'd') + "- base h/page.html",
      "/home/user/My Pages/" + std::string(40, 'x') + " and more words after the blank.html",
      "http://h/" + std::string(100, ' ') + "blanks",
  };
  for (const std::string& url : urls) {
    HtmlDoc* d = html_parse_bytes("x", 1, nullptr, nullptr);
    d->url = strdup(url.c_str());
    d->baseTarget = strdup(("frame " + std::string(80, 't') + " two").c_str());
    // Copied now because d is freed before the comparison.
    const std::string target = d->baseTarget;
    const std::string w = Write(d, 1);
    html_free_doc(d);
    HtmlDoc* back = html_parse_bytes(w.data(), w.size(), nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->baseHref, nullptr) << w;
    EXPECT_EQ(std::string(back->baseHref), url) << w;
    ASSERT_NE(back->baseTarget, nullptr) << w;
    EXPECT_EQ(std::string(back->baseTarget), target) << w;
    html_free_doc(back);
  }
}

TEST(HtmlWriter, FileIsReplacedOnlyWhole) {
  std::string path = std::string(BRELVO_BINARY_DIR) + "/writer_test_page.html";
  {
    std::ofstream f(path);
    f << "old";
  }
  HtmlDoc* d = html_parse_bytes("<P>new", 6, nullptr, nullptr);
  EXPECT_EQ(html_write_file(d, path.c_str(), 0), 1);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("new"), std::string::npos);
  // A directory that does not exist gives -2, distinct from the 1 of a successful save.
  EXPECT_EQ(html_write_file(d, "/nonexistent-dir/x.html", 0), -2);
  html_free_doc(d);
  std::remove(path.c_str());
}

TEST(HtmlWriter, FileSavesFitLongNamesAndGoThroughLinks) {
  std::string dir = std::string(BRELVO_BINARY_DIR) + "/writer_test_names";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  HtmlDoc* d = html_parse_bytes("<P>new", 6, nullptr, nullptr);
  // The lengths count the file name with its 5 characters of ".html". 255 bytes is the usual limit
  // for one name, so a save that needed a longer name beside the page would fail here.
  for (size_t len : {248u, 249u, 255u}) {
    std::string path = dir + "/" + std::string(len - 5, 'p') + ".html";
    EXPECT_EQ(html_write_file(d, path.c_str(), 0), 1) << len;
  }
  std::string real = dir + "/real.html", alias = dir + "/alias.html";
  { std::ofstream(real) << "old"; }
  // An unusual mode, so that the check at the end can tell kept permissions from the defaults of a
  // newly created file.
  chmod(real.c_str(), 0600);
  ASSERT_EQ(symlink("real.html", alias.c_str()), 0);
  EXPECT_EQ(html_write_file(d, alias.c_str(), 0), 1);
  std::ifstream in(real);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("new"), std::string::npos);
  struct stat st;
  // lstat looks at the link itself and stat at its target. Had the save replaced the link,
  // alias.html would be a regular file and real.html would still say "old".
  ASSERT_EQ(lstat(alias.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  html_free_doc(d);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(HtmlWriter, SinkFailureStops) {
  HtmlDoc* d = html_parse_bytes("x", 1, nullptr, nullptr);
  int calls = 0;
  auto failing = [](void* data, int) {
    // Calls 1 to 3 return 0 and the fourth returns -1. The count staying at 4 proves that the
    // writer stopped there.
    return ++*static_cast<int*>(data) > 3 ? -1 : 0;
  };
  EXPECT_EQ(html_write_doc(d, 0, 1, 0, failing, &calls), 0);
  EXPECT_EQ(calls, 4);
  html_free_doc(d);
}

namespace {
struct Blocks {
  std::string bytes;
  int calls = 0;
  int failAt = -1;  // the call that fails, -1 none
  bool calledAfterFailure = false;
};
int BlockSink(void* data, const char* bytes, size_t n) {
  auto* b = static_cast<Blocks*>(data);
  // Before the increment, calls is the zero-based number of this call. With failAt 1, call 1 fails
  // and leaves calls at 2, so one more call would set the flag. The default -1 never matches.
  if (b->failAt >= 0 && b->calls > b->failAt) b->calledAfterFailure = true;
  if (b->calls++ == b->failAt) return -1;
  b->bytes.append(bytes, n);
  return 0;
}
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// A page far longer than one block: long filled text with references,
// preformatted text, a script and a table.
std::string LongPage() {
  std::string s = "<HTML><BODY>";
  for (int i = 0; i < 400; ++i) {
    s += "<P>Paragraph " + std::to_string(i) + " with &amp; and &eacute; and <B>bold words</B> that run on";
    s += " past the filling width so the writer breaks its lines &lt;here&gt; and there.\n";
    if (i % 50 == 0) s += "<PRE>  kept   as\n  it is</PRE><SCRIPT>if (a < b) x();</SCRIPT>";
    if (i % 70 == 0) s += "<TABLE BORDER=1><TR><TD>cell<TD WIDTH=\"50%\">other</TABLE>";
  }
  return s + "</BODY></HTML>";
}
}  // namespace

// The block path hands over exactly the bytes of the per-byte sink, with and
// without indentation, whether the page fits one block or needs many.
TEST(HtmlWriter, BlocksGiveTheBytesOfThePerByteSink) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (const char* name : {"01-simple.html", "02-lists.html", "03-table.html", "04-form.html", "05-frames.html",
                           "07-comments.html", "08-script.html", "09-entities.html", "10-badnesting.html"}) {
    const std::string text = FileText(std::string(BRELVO_SOURCE_DIR) + "/tests/fixtures/html/" + name);
    // An unreadable file comes back as an empty string, which would let the comparisons pass
    // without testing the fixture.
    ASSERT_FALSE(text.empty()) << name;
    pages.emplace_back(name, text);
  }
  pages.emplace_back("long page", LongPage());
  for (const auto& [name, text] : pages) {
    for (int options : {0, kHtmlWriteIndent}) {
      HtmlDoc* d = html_parse_bytes(text.data(), text.size(), nullptr, nullptr);
      std::string perByte, viaString;
      EXPECT_EQ(html_write_doc(d, 1, options, 0, Sink, &perByte), 1);
      Blocks b;
      EXPECT_EQ(html_write_blocks(d, 1, options, BlockSink, &b), 1) << name;
      EXPECT_EQ(html_write_string(d, 1, options, &viaString), 1);
      EXPECT_EQ(b.bytes, perByte) << name << " options " << options;
      EXPECT_EQ(viaString, perByte) << name << " options " << options;
      // With a single block the equality above would say nothing about text that crosses from one
      // block to the next.
      if (name == "long page") EXPECT_GT(b.calls, 1) << "the long page fits one block: make it longer";
      html_free_doc(d);
    }
  }
}

// A block sink that fails stops the writing: nothing more is handed over and
// the writer answers 0, whether the failure is on the first block or a later one.
TEST(HtmlWriter, BlockSinkFailureStops) {
  const std::string text = LongPage();
  HtmlDoc* d = html_parse_bytes(text.data(), text.size(), nullptr, nullptr);
  // Failing on call 1 needs a page of at least two blocks, hence the long one.
  for (int failAt : {0, 1}) {
    Blocks b;
    b.failAt = failAt;
    EXPECT_EQ(html_write_blocks(d, 0, kHtmlWriteIndent, BlockSink, &b), 0) << failAt;
    EXPECT_EQ(b.calls, failAt + 1);
    EXPECT_FALSE(b.calledAfterFailure);
  }
  html_free_doc(d);
}
