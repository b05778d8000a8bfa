// Strict ("conform") parsing and lean writing against the lenient default:
// each case reads and writes a page in both modes and looks for what the
// lenient mode keeps or repairs and the strict one does not.
#include <gtest/gtest.h>

#include <string>

#include "html/lhtml.h"

namespace {

int Sink(void* d, int c) {
  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
  return c;
}

std::string ReadAndWrite(const std::string& in, int conform) {
  htmlConform = conform;
  HtmlDoc* d = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
  std::string out;
  html_write_doc(d, 0, 0, 0, Sink, &out);
  html_free_doc(d);
  htmlConform = 0;
  return out;
}

TEST(HtmlConform, StrictReadingAndLeanWriting) {
  struct Case {
    const char* what;
    const char* html;
    const char* written;  // looked for in the written page
    bool lenient, strict;  // whether each mode writes it
  } cases[] = {
      {"earlier titles", "<TITLE>One</TITLE><TITLE>Two</TITLE>x", "<TITLE>One</TITLE>", true, false},
      {"earlier BODY tags", "<BODY BGCOLOR=white>a<BODY TEXT=red>x", "<BODY BGCOLOR=white>", true, false},
      {"a \">\" inside quotes", "<A HREF=\"a>b\">x</A>", "<A HREF=\"a&gt;b\">x</A>", false, true},
      {"content after the page's end", "<HTML><BODY>x</BODY></HTML><!--c--><B>tail</B>", "<B>tail</B>", true,
       false},
      {"SCRIPT in the body", "<P>x<SCRIPT>s()</SCRIPT>y", "<SCRIPT>s()</SCRIPT>\n</HEAD>", false, true},
      {"a link carried into the next paragraph", "<A HREF=u.html>one<P>two</A>", "<P><A HREF=u.html>two</A>",
       true, false},
      {"a link carried into a heading", "<P><A HREF=u.html>one<H2>two</H2>", "<H2><A HREF=u.html>two</A>", true,
       false},
  };
  for (const Case& c : cases) {
    for (int conform : {0, 1}) {
      const std::string out = ReadAndWrite(c.html, conform);
      EXPECT_EQ(out.find(c.written) != std::string::npos, conform ? c.strict : c.lenient)
          << c.what << (conform ? " (strict)\n" : " (lenient)\n") << out;
      // What a mode writes it reads back as the same page.
      EXPECT_EQ(ReadAndWrite(out, conform), out) << c.what << (conform ? " (strict)" : " (lenient)");
    }
  }
}

}  // namespace
