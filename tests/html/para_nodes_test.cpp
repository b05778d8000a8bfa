// Tree nodes come from slabs and go back to them when the tree is freed.
#include <gtest/gtest.h>

#include <string>

#include "base/mem.h"
#include "html/lhtml.h"

namespace {

TEST(ParaNodes, APageFillsSlabsAndFreeingItGivesThemBack) {
  const size_t before = ParaSlabCount();
  std::string html;
  for (int i = 0; i < 3000; ++i) html += "<P>p" + std::to_string(i) + "<UL><LI>x</UL>";
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  ASSERT_TRUE(d && d->body);
  EXPECT_GT(ParaSlabCount(), before + 10);
  // Every node starts zeroed but for what the parser set.
  size_t nodes = 0;
  for (const Para* p = d->body; p; p = p->next) {
    ++nodes;
    EXPECT_EQ(p->parent, nullptr);
  }
  EXPECT_GE(nodes, 3000u);
  html_free_doc(d);
  EXPECT_EQ(ParaSlabCount(), before);

  // A node made by the plain allocator is freed by the same call.
  auto* stray = static_cast<Para*>(myalloc(sizeof(Para)));
  Para* own = ParaNew(TAG_P, nullptr);
  own->child = stray;
  html_free_paras(own);
  EXPECT_EQ(ParaSlabCount(), before);
}

}  // namespace
