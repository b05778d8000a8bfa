// Tags read from blocks of any size give the same document as tags read a
// character at a time: the block reader takes runs of attribute text
// straight from the block, and the runs may end anywhere in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "platform/testing/xvt_test.h"

// Parses each page through OneChar for a reference, then through Block at seven chunk sizes, and
// expects equal Outcomes. Source travels as the callbacks' user pointer, holding the read position
// and gathering reports. Parse flattens the document into strings and flags before freeing it, so
// results can be compared afterwards. All of this runs under both settings of the global
// htmlConform.
extern int htmlConform;

namespace {

int Sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return c;
}

// Everything the parse leaves behind: the tree with its attributes and
// texts, the written document, the flags and the reports given.
struct Outcome {
  std::string tree, written, reports;
  uint32_t flags = 0;
};

void Dump(const Para* p, std::string* out) {
  for (; p; p = p->next) {
    *out += std::to_string(p->code) + "#" + std::to_string(p->id) + "/" + std::to_string(p->flags);
    if (const char* a = p->Attrs()) *out += " [" + std::string(a) + "]";
    // Copied by item length, not as a C string, so a zero byte inside an item ends neither the
    // copy nor the loop.
    if (p->text)
      for (const char* t = p->text; *t; t += html_item_len(t)) out->append(t, static_cast<size_t>(html_item_len(t)));
    *out += "\n";
    // A first child and a next sibling can carry the same id, so without the braces two different
    // trees could dump alike.
    if (p->child) {
      *out += "{\n";
      Dump(p->child, out);
      *out += "}\n";
    }
  }
}

struct Source {
  const std::string* text;
  size_t at = 0;
  int chunk = 0;  // bytes a block holds at most
  std::string reports;
};

// The cast keeps byte 0xFF as 255, distinct from the -1 that ends the input.
int OneChar(void* ud) {
  auto* s = static_cast<Source*>(ud);
  return s->at < s->text->size() ? static_cast<unsigned char>((*s->text)[s->at++]) : -1;
}

// Gives the least of what is left, what buf holds and chunk. With 10 bytes left, room enough and
// chunk 7, the calls return 7, 3 and then 0, the end of input.
int Block(void* ud, char* buf, int size) {
  auto* s = static_cast<Source*>(ud);
  const size_t n = std::min({s->text->size() - s->at, static_cast<size_t>(size), static_cast<size_t>(s->chunk)});
  std::memcpy(buf, s->text->data() + s->at, n);
  s->at += n;
  return static_cast<int>(n);
}

// Reports are appended in order, so a missing, repeated or reordered one makes the strings differ.
void Report(void* ud, int code, int arg) {
  static_cast<Source*>(ud)->reports += std::to_string(code) + ":" + std::to_string(arg) + " ";
}

// chunk 0: a character at a time.
Outcome Parse(const std::string& html, int chunk) {
  Source src{&html, 0, chunk, {}};
  // Chunk 0 must not reach Block, which would return 0 at once and end the input.
  HtmlDoc* doc = chunk ? html_parse_blocks(nullptr, Block, &src, Report) : html_parse(nullptr, OneChar, &src, Report);
  Outcome o;
  if (!doc) return o;
  Dump(doc->body, &o.tree);
  html_write_doc(doc, 0, kHtmlWriteIndent, 0, Sink, &o.written);
  o.flags = doc->flags;
  o.reports = src.reports;
  html_free_doc(doc);
  return o;
}

// A deterministic mix of the markup the attribute reader treats apart.
std::string Mixed(uint32_t seed) {
  // Adding or removing a piece changes n, and with it the pages the seeds make.
  static const char* const kPieces[] = {
      "<A HREF=\"x.html\">", "<a href='y z'>", "<IMG SRC=p.gif WIDTH=10 ALT=\"a > b\">", "</A>", "</ a>",
      "<TD ALIGN=left\tVALIGN=top\n>", "<TABLE BORDER=1>", "</TABLE >", "<FONT SIZE=+1 COLOR=\"#FF0000\">",
      "<P ALIGN=\"&quot;x&quot;\">", "<INPUT VALUE=\"&#34;&amp;&lt;&copy\" NAME='q&#39;'>", "<B x=&amp y=&#>",
      "<FOO BAR=1>", "</FOO>", "<LISTING>", "</LISTING>", "<SCRIPT>if (a<b) x='</p>';</SCRIPT>", "<!-- c -->",
      "<P x=\"unterminated>", "text & more ", "\xe9\x80\xff", "<BR CLEAR=all>",
      "<OPTION SELECTED VALUE=\"  spaced   out  \">", "< notatag", "<3", "<P\n\n  ALIGN = center  >", "&nbsp;",
      "<TD WIDTH=\"50%\" BGCOLOR=#FFFFFF>", "<A NAME=\"\x80\x9f\">", "<TR>", "</TR>", "<H1>", "</H1>"};
  const size_t n = sizeof kPieces / sizeof kPieces[0];
  std::string out = "<HTML><BODY>";
  uint32_t r = seed * 2654435761u + 1;
  for (int i = 0; i < 300; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same page on every platform. The lowest bit
    // of r merely alternates, hence the shift before the remainder.
    r = r * 1664525u + 1013904223u;
    out += kPieces[(r >> 8) % n];
  }
  return out + "</BODY></HTML>";
}

TEST(HtmlReadPaths, BlocksOfAnySizeReadAsCharacters) {
  const std::string big(40000, 'v');  // past the attribute text limit
  // The test below picks pages 5 to 7 by index, so new pages belong after them.
  std::vector<std::string> pages = {
      "<P ALIGN=center CLASS=x>text</P>",
      "<A HREF=\"a b&amp;c&quot;d\">link</A>",
      "<IMG SRC=\"" + big + "\">after",
      "<IMG ALT=" + big + " SRC=x.gif>after",
      "<IMG ALT=" + big + ">after",
      "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P><IMG ALT=" + big + "></P></BODY></HTML>",
      "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P><IMG ALT=\"" + big + "\"></P></BODY></HTML>",
      "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P><IMG ALT=ok></P></BODY></HTML>",
      "<IMG ALT=\"" + big + "&amp;" + big + "\">after",
      "<IMG ALT=\"" + std::string(32795, 'w') + "&amp;&amp;&quot;tail\">after",
      "<A HREF=\"x>y\">quoted end</A>",
      "<A HREF='never closed>text</A> more <B>bold</B>",
      "<P ALIGN=center",
      "<FOO A=1 B=\"2\">unknown</FOO>",
      "<LISTING><B x=1>not a tag</B></LISTING>",
      "<INPUT VALUE=caf\xe9 NAME=n\x80m>",
      std::string("<INPUT VALUE=\"a\0b\x7f" "c\">", 15),
  };
  for (uint32_t seed = 1; seed <= 12; ++seed) pages.push_back(Mixed(seed));
  // The setting decides whether a ">" inside quotes ends the tag, so both ways of scanning a value
  // need comparing.
  for (int conform = 0; conform <= 1; ++conform) {
    htmlConform = conform;
    for (size_t i = 0; i < pages.size(); ++i) {
      const Outcome want = Parse(pages[i], 0);
      // Two failed parses would give equal, empty Outcomes and pass the comparisons; this catches
      // that.
      EXPECT_FALSE(want.written.empty()) << "page " << i;
      // Pages 5 and 6 must set kDocErrors; page 7, the same markup with a short ALT, must not,
      // which ties the flag to the length.
      if (i >= 5 && i <= 7) {  // only the long texts in these are errors
        EXPECT_EQ((want.flags & kDocErrors) != 0, i != 7) << "page " << i;
      }
      // Size 1 ends a block after every byte; 7 cuts page 0 after "<P ALIG", inside a name; the
      // last exceeds every page, leaving the parser's own buffer as the limit.
      for (int chunk : {1, 2, 3, 7, 61, 4096, 1 << 20}) {
        const Outcome got = Parse(pages[i], chunk);
        EXPECT_EQ(got.tree, want.tree) << "page " << i << " blocks of " << chunk << " conform " << conform;
        EXPECT_EQ(got.written, want.written) << "page " << i << " blocks of " << chunk << " conform " << conform;
        EXPECT_EQ(got.flags, want.flags) << "page " << i << " blocks of " << chunk << " conform " << conform;
        EXPECT_EQ(got.reports, want.reports) << "page " << i << " blocks of " << chunk << " conform " << conform;
      }
    }
  }
  // Other tests in the process share this global. The EXPECT checks above don't return early, so
  // the reset is reached even after a mismatch.
  htmlConform = 0;
}

}  // namespace
