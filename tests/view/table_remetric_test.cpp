// Re-layout of a table after an edit in a cell, checked against a full
// layout of the edited page.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "base/mem.h"
#include "layout_test_util.h"
#include "view/table.h"
#include "view/table_remetric.h"

namespace {

class TableRemetricTest : public LayoutTest {
 protected:
  static void Dump(vpara* vp, int depth, std::ostringstream& out) {
    for (; vp; vp = vp->next) {
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << (vp->para ? vp->para->code : -1) << " y=" << vp->y
          << " h=" << vp->height << " v=" << vp->valignOffset;
      for (int k = 0; k < vp->lineCount; k++)
        out << " [" << vp->lineY[k] << " " << vp->lineLeft[k] << "-" << vp->lineRight[k] << " w" << vp->lineWidth[k]
            << "]";
      if (const TableMetrics* m = vp->table) {
        out << " x=" << m->x << " w=" << m->width << " cols";
        for (int j = 0; j < m->columns; j++) out << " " << m->columnX[j] << "+" << m->columnWidth[j];
        out << " rows";
        for (int r = 0; r < m->rows; r++) out << " " << m->rowY[r] << "+" << m->rowHeight[r];
      }
      out << "\n";
      Dump(vp->firstChild, depth + 1, out);
    }
  }
  static std::string Dump(View* v) {
    std::ostringstream out;
    Dump(v->vparaRoot, 0, out);
    out << "doc " << v->documentHeight;
    return out.str();
  }
  static vpara* LeafOf(View* v, const char* text) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && std::strcmp(vp->para->text, text) == 0) return vp;
    return nullptr;
  }
  static void SetText(Para* p, const char* text) {
    myfree(p->text);
    p->text = mystrdup(text);
    p->length = static_cast<uint16_t>(std::strlen(text));
    p->capacity = p->length;
  }
  static std::string Replace(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
  }
  // Edits `from` to `to` in the page and re-lays the cell out; expects the
  // result of a full layout of the edited page.
  vpara* EditAndCompare(const std::string& html, const char* from, const char* to, View** out = nullptr) {
    View* v = Layout(html);
    vpara* leaf = LeafOf(v, from);
    EXPECT_NE(leaf, nullptr);
    if (!leaf) return nullptr;
    SetText(leaf->para, to);
    vpara* cell = leaf->para->code == TAG_P ? leaf->parent : leaf;
    vpara* t = ViewRemetricTable(v, cell, cell);
    View* full = Layout(Replace(html, std::string(">") + from + "<", std::string(">") + to + "<"));
    EXPECT_EQ(Dump(v), Dump(full));
    if (out) *out = v;
    return t;
  }
};

const char kPage[] =
    "<p>before</p><table><tr><td width=200>short<td>b<tr><td>c<td>d</table><p>after the table</p>";

TEST_F(TableRemetricTest, EditWithinTheColumnWidthReflowsOnlyTheRows) {
  View* v = Layout(kPage);
  vpara* other = LeafOf(v, "d");
  ASSERT_NE(other, nullptr);
  other->itemNumber = 4242;  // a mark a re-measure of that cell would not keep
  const int16_t otherMin = other->minWidth;
  other->minWidth = 1234;
  vpara* leaf = LeafOf(v, "short");
  const char* longer = "aaaa bbbb cccc dddd eeee ffff";  // 212 px: two lines at 200
  SetText(leaf->para, longer);
  vpara* t = ViewRemetricTable(v, leaf->parent, leaf->parent);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(other->minWidth, 1234) << "the other cells are moved, not measured";
  other->minWidth = otherMin;
  EXPECT_TRUE(leaf->parent->flags & kVparaRedraw);
  View* full = Layout(Replace(kPage, ">short<", std::string(">") + longer + "<"));
  EXPECT_EQ(Dump(v), Dump(full));
  EXPECT_EQ(t->table->rowHeight[0], 30);
}

TEST_F(TableRemetricTest, EditThatWidensAColumnMovesTheColumnsRight) {
  View* v = nullptr;
  vpara* t = EditAndCompare("<p>before</p><table><tr><td>a<td>b<td>c<tr><td>d<td>e<td>f</table><p>after</p>", "a",
                            "a much wider cell", &v);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(TableRemetricTest, NestedAndCentredTablesTakeTheFullPath) {
  EditAndCompare("<p>x</p><table><tr><td>outer<td><table><tr><td>in<td>z</table></table><p>after</p>", "in",
                 "inner text grown wide");
  EditAndCompare("<p>x</p><table align=center><tr><td>a<td>b</table><p>after</p>", "a", "a centred edit");
  EditAndCompare("<p>x</p><table><caption>cap</caption><tr><td>a<td>b</table><p>after</p>", "cap",
                 "a caption edited");
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(TableRemetricTest, OutermostChangedClearsThePendingBits) {
  View* v = Layout("<table><tr><td><table><tr><td>in</table></table>");
  vpara* leaf = LeafOf(v, "in");
  vpara* inner = VparaEnclosingTable(leaf);
  vpara* outer = VparaEnclosingTable(inner);
  ASSERT_NE(outer, nullptr);
  TableRelayoutUp(v, leaf->parent, nullptr);
  EXPECT_TRUE(inner->table->frameRules & kTableRelayoutPending);
  EXPECT_EQ(TableOutermostChanged(leaf), outer);
  EXPECT_FALSE(inner->table->frameRules & kTableRelayoutPending);
  xvt_test_push_answer(1);
  EXPECT_EQ(RemetricTable(v, v->vparaRoot, nullptr), nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Error: Internal Error: Bad call to RemetricTable");
}

}  // namespace
