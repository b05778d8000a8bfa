// Links and named anchors at the selection: the A element written with the
// writer's quoting, one undo step each, and typed text never read as markup.
#include <gtest/gtest.h>

#include <string>

#include "edit_page_test.h"
#include "edit/format.h"
#include "view/caret.h"
#include "view/selection_view.h"

namespace {

class LinksTest : public EditPageTest {
 protected:
  static void Select(View* v, int from, int to) {
    vpara* vp = Leaves(v)[0];
    ViewSelectRange(v, vp->para->id, ParaVisibleOffset(vp->para, from), vp->para->id, ParaVisibleEnd(vp->para, to));
  }
};

TEST_F(LinksTest, LinkOverARangeAndAtTheCaret) {
  View* v = Page("<P>see this page</P>");
  const std::string before = Body(v);
  Select(v, 4, 8);
  ASSERT_TRUE(ViewMakeLink(v, "t.html", nullptr, nullptr, nullptr));
  EXPECT_EQ(Body(v), "<P>see <A HREF=\"t.html\">this</A> page");
  EXPECT_EQ(edit_check::AllChecks(v), "");
  // A new link over the old one replaces it, in one step.
  Select(v, 4, 8);
  ASSERT_TRUE(ViewMakeLink(v, "say \"hi\".html", nullptr, "T", nullptr));
  EXPECT_EQ(Body(v), "<P>see <A HREF='say \"hi\".html' TITLE=T>this</A> page");
  ViewUndo(v);
  EXPECT_EQ(Body(v), "<P>see <A HREF=\"t.html\">this</A> page");
  ViewUndo(v);
  EXPECT_EQ(Body(v), before);
  // At a caret the URL becomes the text, without "mailto:"; markup in it
  // stays text.
  vpara* vp = Leaves(v)[0];
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
  ASSERT_TRUE(ViewMakeLink(v, "mailto:a@b.c", nullptr, nullptr, nullptr));
  EXPECT_EQ(Body(v), "<P><A HREF=\"mailto:a@b.c\">a@b.c</A>see this page");
  Select(v, 0, 5);
  ViewUnlink(v);
  EXPECT_EQ(Body(v), "<P>a@b.csee this page");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(LinksTest, NamedAnchors) {
  View* v = Page("<P>Intro text</P>");
  Select(v, 0, 5);
  EXPECT_EQ(AnchorNameFromSelection(v), "Intro");
  ViewInsertAnchorNamed(v, "Intro");
  EXPECT_EQ(Body(v), "<P><A NAME=Intro>Intro</A> text");
  // An empty name takes the anchor away.
  Select(v, 0, 5);
  ViewInsertAnchorNamed(v, "");
  EXPECT_EQ(Body(v), "<P>Intro text");
  // At a caret the anchor's body is an empty comment.
  vpara* vp = Leaves(v)[0];
  ViewSelectRange(v, vp->para->id, 5, vp->para->id, 5);
  ViewInsertAnchorNamed(v, "mid");
  EXPECT_EQ(Body(v), "<P>Intro<A NAME=mid><!-- --></A> text");
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

}  // namespace
