// Tree nodes and their extra records come from slabs and go back to them
// when the tree is freed.
#include <gtest/gtest.h>

#include <string>

#include "base/mem.h"
#include "html/lhtml.h"

namespace {

TEST(ParaNodes, APageFillsSlabsAndFreeingItGivesThemBack) {
  const size_t before = ParaSlabCount();
  std::string html;
  for (int i = 0; i < 3000; ++i) html += "<P ALIGN=CENTER>p" + std::to_string(i) + "<UL><LI>x</UL>";
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  ASSERT_TRUE(d && d->body);
  EXPECT_GT(ParaSlabCount(), before + 10);
  size_t nodes = 0, withAttrs = 0;
  for (const Para* p = d->body; p; p = p->next) {
    ++nodes;
    EXPECT_EQ(p->parent, nullptr);
    if (p->Attrs() && std::string(p->Attrs()).find("CENTER") != std::string::npos) ++withAttrs;
  }
  EXPECT_GE(nodes, 6000u);
  EXPECT_EQ(withAttrs, 3000u);
  html_free_doc(d);
  EXPECT_EQ(ParaSlabCount(), before);

  // A node or extra record made by the plain allocator is freed by the
  // same calls.
  auto* stray = static_cast<Para*>(myalloc(sizeof(Para)));
  stray->extra = static_cast<ParaExtra*>(myalloc(sizeof(ParaExtra)));
  stray->extra->attrs = mystrdup(" ALIGN=RIGHT");
  Para* own = ParaNew(TAG_P, nullptr);
  own->SetAttrs(mystrdup(" ALIGN=LEFT"));
  own->child = stray;
  html_free_paras(own);
  EXPECT_EQ(ParaSlabCount(), before);
}

}  // namespace
