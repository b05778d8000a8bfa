// Where a long local page may be cut to show its first screen before the
// rest is parsed: never inside a table, form, control, preformatted text,
// script or comment, never in a frameset or a raw text mode; and the parse
// of the part before the cut gives the whole page's first paragraphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/lhtml.h"
#include "transfer/page_load.h"

namespace {

// Paragraphs of text up to at least `bytes`, after the page's head.
std::string Filler(size_t bytes) {
  std::string out = "<HTML><HEAD><TITLE>Cut</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">\n";
  for (int i = 0; out.size() < bytes; ++i)
    out += "<P>paragraph " + std::to_string(i) + " with <B>some</B> words of text</P>\n";
  return out;
}

struct CutCase {
  const char* name;
  const char* rest;   // after the filler; the target lies `into` bytes into it
  size_t into;
  const char* cutAt;  // the text the cut comes before, or null: no cut
};

const CutCase kCutCases[] = {
    {"BeforeAParagraph", "<P>here</P><P>next", 1, "<P>next"},
    {"BeforeATable", "text <TABLE><TR><TD>cell</TABLE>", 1, "<TABLE>"},
    {"NotInsideATable", "<TABLE><TR><TD><P>in a cell<P>more<TR><TD>x</TABLE><H2>after</H2>", 3, "<H2>after"},
    {"NotInsideNestedTables",
     "<TABLE><TR><TD><TABLE><TR><TD><P>inner</TABLE><P>in the outer</TABLE><UL><LI>after</UL>", 3,
     "<UL><LI>after"},
    {"NotInsideAForm", "<FORM ACTION=x><P>a <INPUT NAME=a><P>b</FORM><P>after", 3, "<P>after"},
    {"NotInsideATextArea", "<FORM><TEXTAREA NAME=t><P>typed</TEXTAREA></FORM><HR>", 3, "<HR>"},
    {"NotInsideSelect", "<FORM><SELECT NAME=s><OPTION>a<P>b</SELECT></FORM><DL><DT>after", 3, "<DL><DT>after"},
    {"NotInsidePre", "<PRE>\nline\n<P>still pre</PRE><BLOCKQUOTE>after", 3, "<BLOCKQUOTE>after"},
    {"NotInsideAMap", "<MAP NAME=m><AREA HREF=a COORDS=\"0,0,1,1\"><P>x</MAP><H1>after", 3, "<H1>after"},
    {"TagsInACommentAreText", "<P>x <!-- <TABLE><P> --> y<P>after", 1, "<P>after"},
    {"TagsInAScriptAreText", "<SCRIPT>if (a<b) document.write('<P>x')</SCRIPT><P>after", 1, "<P>after"},
    {"LessThanAsText", "a < b and <P>after", 1, "<P>after"},
    {"InlineOpenAcrossTheCut", "<FONT SIZE=+1><P>a</P><P>b</P></FONT>", 1, "<P>a"},
    {"UpperAndLowerCase", "<table><tr><td><p>cell</table><p>after", 3, "<p>after"},
    {"AFrameset", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=a.html></FRAMESET><P>x", 1, nullptr},
    {"NoFrames", "<NOFRAMES><P>x</NOFRAMES><P>y", 1, nullptr},
    {"Plaintext", "<PLAINTEXT><P>x<P>y", 1, nullptr},
    {"Xmp", "<XMP><P>x</XMP><P>y", 1, nullptr},
    {"Listing", "<LISTING><P>x</LISTING><P>y", 1, nullptr},
    {"ACommentWithDashesInside", "<!-- a -- b --><P>after", 1, nullptr},
    {"AnUnendedComment", "<!-- never ends <P>after", 1, nullptr},
    {"AQuotedGreaterThan", "<IMG SRC=a.gif ALT=\"a>b\"><P>after", 1, nullptr},
    {"ATableToTheEnd", "<TABLE><TR><TD><P>a<P>b<P>c", 3, nullptr},
    {"NoBlockAfterTheTarget", "<B>bold</B> text <A HREF=x>link</A> only", 1, nullptr},
};

class FirstPartCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(FirstPartCut, LiesBeforeABlockOutsideEverything) {
  const CutCase& c = GetParam();
  const std::string filler = Filler(400);
  const std::string page = filler + c.rest + "\n</BODY></HTML>\n";
  const size_t cut = FirstScreenCut(page.data(), page.size(), filler.size() + c.into);
  if (!c.cutAt) {
    EXPECT_EQ(cut, 0u);
    return;
  }
  EXPECT_EQ(cut, page.find(c.cutAt, filler.size())) << page.substr(filler.size());
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstPartCut, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

std::string Written(const std::string& bytes) {
  HtmlDoc* doc = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
  std::string out;
  html_write_string(doc, 0, 0, &out);
  html_free_doc(doc);
  return out;
}

// The end tags the writer closes a cut page with, at its very end.
std::string WithoutClosingTags(std::string w) {
  for (;;) {
    while (!w.empty() && (w.back() == '\n' || w.back() == '\r' || w.back() == ' ')) w.pop_back();
    const size_t open = w.rfind("</");
    if (open == std::string::npos || w.back() != '>' || w.find('>', open) != w.size() - 1) return w;
    w.erase(open);
  }
}

// The cases with a cut.
std::vector<CutCase> CutPages() {
  std::vector<CutCase> out;
  for (const CutCase& c : kCutCases)
    if (c.cutAt) out.push_back(c);
  return out;
}

class FirstPartParse : public ::testing::TestWithParam<CutCase> {};

TEST_P(FirstPartParse, ThePartBeforeTheCutParsesAsTheWholePageBegins) {
  const CutCase& c = GetParam();
  html_init_tables();
  const std::string filler = Filler(400);
  const std::string page = filler + c.rest + "\n<P>the end</P></BODY></HTML>\n";
  const size_t cut = FirstScreenCut(page.data(), page.size(), filler.size() + c.into);
  ASSERT_GT(cut, 0u);
  const std::string part = WithoutClosingTags(Written(page.substr(0, cut)));
  const std::string whole = Written(page);
  EXPECT_EQ(whole.substr(0, part.size()), part) << "whole:\n" << whole;
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstPartParse, ::testing::ValuesIn(CutPages()),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
