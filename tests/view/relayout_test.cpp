// A re-layout of a view that was laid out before gives exactly what a fresh
// view of the same tree gives, when the text around an object's tag item
// changed between the two: whether the item stands alone in its paragraph
// decides the object's border and so its box.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "edit_test_util.h"
#include "layout_test_util.h"
#include "para_text_util.h"
#include "view/caret.h"
#include "view/edit.h"
#include "view/inline_object.h"

namespace {

// How the paragraph's text is changed.
enum class Change {
  Append,  // a letter after the item: it no longer stands alone
  Strip,   // the letter before the item removed: it now stands alone
};
// Through which path.
enum class Path {
  Direct,  // the text replaced in the tree, then the view laid out again whole
  Edit,    // the editing core and its refresh
};

struct Case {
  const char* name;
  const char* page;
  Change change;
};

const Case kCases[] = {
    {"cell", "<P>top</P><TABLE BORDER=1><TR><TD><IMG SRC=\"a.gif\"><TD>b</TABLE><P>below</P>", Change::Append},
    {"paragraph", "<P>top</P><P><IMG SRC=\"a.gif\"></P><P>below</P>", Change::Append},
    {"nested table",
     "<TABLE BORDER=1><TR><TD>out<TABLE BORDER=1><TR><TD><IMG SRC=\"a.gif\"></TABLE></TABLE><P>below</P>",
     Change::Append},
    {"left float in a cell", "<TABLE BORDER=1><TR><TD><IMG SRC=\"a.gif\" ALIGN=LEFT><TD>b</TABLE><P>below</P>",
     Change::Append},
    {"cell made lone", "<TABLE BORDER=1><TR><TD>x<IMG SRC=\"a.gif\"><TD>b</TABLE><P>below</P>", Change::Strip},
    {"paragraph made lone", "<P>x<IMG SRC=\"a.gif\"></P><P>below</P>", Change::Strip},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Every object's box, which the line geometry alone does not show for a
// float (its border is drawn, not laid out).
void Boxes(const vpara* vp, std::string* out) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; i++) {
      const InlineObject& o = vp->objects[i];
      *out += "o" + std::to_string(o.offset) + ":" + std::to_string(o.width) + "x" + std::to_string(o.height) + "/" +
              std::to_string(o.ascent) + "/b" + std::to_string(o.border) + "/h" + std::to_string(o.hspace) + "/v" +
              std::to_string(o.vspace) + " ";
    }
    if (vp->firstChild) {
      *out += "{";
      Boxes(vp->firstChild, out);
      *out += "}";
    }
  }
}

class Relayout : public LayoutTest, public ::testing::WithParamInterface<std::tuple<Case, Path>> {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  // The leaf whose text holds the image's tag item.
  static vpara* ImageLeaf(View* v) {
    for (vpara* vp : Leaves(v))
      if (vp->para && vp->para->text && std::memchr(vp->para->text, kTagByte, vp->para->length)) return vp;
    return nullptr;
  }
  // The boxes of a second window of the same page, laid out afresh.
  std::string FreshBoxes(View* v) {
    View* fresh = SecondView(v, v->windowWidth, v->windowHeight);
    std::string out;
    Boxes(fresh->vparaRoot, &out);
    CloseSecondView(fresh);
    return out;
  }
};

TEST_P(Relayout, EqualsAFreshLayout) {
  const auto& [c, path] = GetParam();
  View* v = Layout(c.page, 300, 400);
  ViewSetFocus(v);
  ViewRedrawAll(v);
  vpara* leaf = ImageLeaf(v);
  ASSERT_NE(leaf, nullptr);
  Para* p = leaf->para;
  std::string text(p->text, static_cast<size_t>(p->length));
  if (path == Path::Direct) {
    // What changes: [start, end) of the new text stands where `removed` was.
    int32_t start = 0, end = 0;
    const char* removed = "";
    if (c.change == Change::Append) {
      start = p->length;
      end = start + 1;
      text += 'x';
    } else {
      removed = "x";
      text.erase(0, 1);
    }
    ASSERT_TRUE(SetParaText(p, text));
    // The objects after the change move with their items, as after every edit.
    ViewsShiftObjectOffsets(v->doc, p->id, start, end, removed);
    ViewRelayout(v);
  } else {
    const int32_t id = p->id;
    if (c.change == Change::Append) {
      ViewSelectRange(v, id, p->length, id, p->length);
      ViewTypeChar(v, 'x');
    } else {
      ViewSelectRange(v, id, 0, id, 1);
      ViewInsertText(v, "", 0, false, false);
    }
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
  }
  EXPECT_EQ(edit_check::LayoutMismatch(v), "");
  std::string boxes;
  Boxes(v->vparaRoot, &boxes);
  EXPECT_EQ(boxes, FreshBoxes(v));
}

INSTANTIATE_TEST_SUITE_P(Cases, Relayout,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Path::Direct, Path::Edit)),
                         [](const auto& info) {
                           std::string n;
                           for (const char* s = std::get<0>(info.param).name; *s; s++)
                             n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                           return n + (std::get<1>(info.param) == Path::Direct ? "_direct" : "_edit");
                         });

}  // namespace
