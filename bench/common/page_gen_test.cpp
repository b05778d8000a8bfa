// The benchmarks' page generator: the exact size asked for, whole tags and
// balanced blocks at every size, every construct the benchmarks rely on, and
// the same bytes everywhere (a fixed fingerprint of the 1 MB page).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/page_gen.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Start and end tags that must pair up (a cut never splits a block).
const std::pair<const char*, const char*> kBlocks[] = {
    {"<TABLE ", "</TABLE>"}, {"<UL>", "</UL>"}, {"<OL>", "</OL>"}, {"<DL>", "</DL>"},
    {"<P>", "</P>"},         {"<PRE>", "</PRE>"}, {"<FONT ", "</FONT>"}, {"<B>", "</B>"},
    {"<I>", "</I>"},         {"<A ", "</A>"},   {"<H2>", "</H2>"},     {"<CENTER>", "</CENTER>"}};

// FNV-1a, 64 bits.
uint64_t Fingerprint(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST(PageGen, ExactSizeWithWholeTagsAndBalancedBlocks) {
  for (size_t size : {size_t{200}, size_t{201}, size_t{999}, size_t{4097}, size_t{65536}, size_t{333333}}) {
    const std::string page = BenchGeneratePage(size);
    ASSERT_EQ(page.size(), size);
    EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u) << size;
    EXPECT_EQ(page.substr(page.size() - 15), "</BODY></HTML>\n") << size;
    EXPECT_EQ(Count(page, "<"), Count(page, ">")) << size;
    for (const auto& [open, close] : kBlocks)
      EXPECT_EQ(Count(page, open), Count(page, close)) << open << " at " << size;
  }
}

TEST(PageGen, HoldsEveryConstructOfAPeriodPage) {
  const std::string page = BenchGeneratePage(100000);
  for (const char* what : {"<H2>", "<H3>", "<P>", "<UL><LI>", "<OL><LI>", "<DL><DT>", "<DD>", "<TABLE BORDER=1",
                           "<TH>", "<TD ALIGN=", "<TD VALIGN=TOP><TABLE", "<A HREF=\"#s", "<A HREF=\"http://",
                           "<A NAME=", "<FONT SIZE=", "<FONT FACE=", "<B>", "<I>", "<CENTER>", "<PRE>", "<HR>"})
    EXPECT_NE(page.find(what), std::string::npos) << what;
}

TEST(PageGen, TheSameBytesEverywhere) {
  EXPECT_EQ(BenchGeneratePage(50000), BenchGeneratePage(50000));
  EXPECT_NE(BenchGeneratePage(50000, 1), BenchGeneratePage(50000, 2));
  // A change of this value means the benchmarks' pages changed: figures from
  // before and after no longer compare.
  EXPECT_EQ(Fingerprint(BenchGeneratePage(1000000)), 7402929524481283641ull);
}

}  // namespace
