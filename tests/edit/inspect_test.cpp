// Selection inspection: the element found at or around the selection and
// its run, how a selection covers a link, and a position's place in its
// paragraph.
#include <gtest/gtest.h>

#include <string>

#include "edit_page_test.h"
#include "edit/format.h"
#include "edit/inspect.h"
#include "edit/text_edit.h"
#include "view/selection_view.h"

namespace {

class InspectTest : public EditPageTest {
 protected:
  // Selects visible units [from, to) of leaf 0 (a caret when equal).
  static void Select(View* v, int from, int to) {
    vpara* vp = Leaves(v)[0];
    ViewSelectRange(v, vp->para->id, ParaVisibleOffset(vp->para, from), vp->para->id,
                    from == to ? ParaVisibleOffset(vp->para, to) : ParaVisibleEnd(vp->para, to));
  }
  // The run's text with items shown by tag name.
  static std::string RunText(const SelRun& r) {
    if (!r.vp) return "<none>";
    const std::string t(r.vp->para->text + r.start, static_cast<size_t>(r.end - r.start));
    std::string out;
    for (size_t i = 0; i < t.size();) {
      if (edit_text::IsItem(t, i)) {
        int code = 0;
        const bool end = edit_text::IsEnd(t, i, &code);
        if (!end) code = static_cast<unsigned char>(t[i + 3]);
        out += std::string(end ? "</" : "<") + html_tag_name(code) + ">";
        i += static_cast<size_t>(edit_text::UnitLen(t, i));
      } else {
        out += t[i++];
      }
    }
    return out;
  }
};

TEST_F(InspectTest, FindsTheElementAndItsRun) {
  struct Case {
    const char* page;
    int from, to;
    int code;
    const char* run;
    int coverage;
  } cases[] = {
      // A caret inside a link finds the link around it.
      {"<P>a <A HREF=x>link <B>b</B></A> c", 4, 4, TAG_A, "<A>link <B>b</B></A>", 1},
      // Exactly the link's text: the link, wholly covered.
      {"<P>a <A HREF=x>link</A> c", 2, 6, TAG_A, "<A>link</A>", 2},
      // More than the link.
      {"<P>a <A HREF=x>link</A> c", 0, 8, TAG_A, "<A>link</A>", 1},
      {"<P>a b c", 0, 5, TAG_A, "<none>", 0},
      {"<P>a <IMG SRC=i.gif> c", 0, 5, TAG_IMG, "<IMG>", 0},
      // Images need a range.
      {"<P>a <IMG SRC=i.gif> c", 2, 2, TAG_IMG, "<none>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    View* v = Page(c.page);
    Select(v, c.from, c.to);
    SelRun run;
    SelFindElement(v, c.code, &run);
    EXPECT_EQ(RunText(run), c.run);
    EXPECT_EQ(SelLinkCoverage(v), c.coverage);
  }
}

TEST_F(InspectTest, ElementsOfASelectionAndSelectingALink) {
  View* v = Page("<P><A NAME=top>t</A> <IMG SRC=i.gif> <A HREF=x>link</A> <APPLET CODE=a.class></APPLET>");
  vpara* vp = Leaves(v)[0];
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, vp->para->length);
  SelElements e;
  SelGetElements(v, &e);
  EXPECT_EQ(RunText(e.anchor), "<A>t</A>");
  EXPECT_EQ(RunText(e.image), "<IMG>");
  EXPECT_EQ(RunText(e.link), "<A>link</A>");
  EXPECT_NE(e.applet.vp, nullptr);
  // A caret in the link: the link's run becomes the selection, then stays.
  View* w = Page("<P>a <A HREF=x>link</A> c");
  Select(w, 3, 3);
  EXPECT_EQ(SelSelectLink(w), 1);
  EXPECT_EQ(SelLinkCoverage(w), 2);
  EXPECT_EQ(SelSelectLink(w), 2);
  Select(w, 0, 1);
  EXPECT_EQ(SelSelectLink(w), 0);
}

TEST_F(InspectTest, PositionsInTheirParagraph) {
  View* v = Page("<P> <B>ab</B> ");
  vpara* vp = Leaves(v)[0];
  ViewPosition at = v->caretPos;
  at.vp = vp;
  const std::string t(vp->para->text, vp->para->length);
  struct Case {
    int32_t offset;
    bool start, end;
  } cases[] = {
      {0, true, false},
      {static_cast<int32_t>(t.find('a')), true, false},
      {static_cast<int32_t>(t.find('b')), false, false},
      {static_cast<int32_t>(t.find('b') + 1), false, true},
      {vp->para->length, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    at.offset = c.offset;
    EXPECT_EQ(PosAtParaStart(at), c.start);
    EXPECT_EQ(PosAtParaEnd(at), c.end);
  }
  EXPECT_TRUE(ViewHasContent(v));
}

}  // namespace
