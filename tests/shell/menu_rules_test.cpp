// The page window's paragraph, table and element items follow where the
// selection stands: what may be inserted or formatted there, what the table
// around it allows, what is selected, and nothing on a read-only page.
#include <fstream>

#include "html/lhtml.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/menu_state.h"
#include "shell/toolbar.h"
#include "shell_harness.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// Leaves in page order.
const char* const kPage =
    "<HTML><HEAD><TITLE>R</TITLE></HEAD><BODY>"
    "<P>para</P>"                                       // 0
    "<H2>head</H2>"                                     // 1
    "<UL><LI>item</UL>"                                 // 2
    "<PRE>pre</PRE>"                                    // 3
    "<DL><DT>term<DD>said</DL>"                         // 4, 5
    "<TABLE ALIGN=center><TR VALIGN=bottom><TD ROWSPAN=2 VALIGN=top>cell<TH>head</TABLE>"  // 6, 7
    "<TABLE><TR><TD>plain</TABLE>"                      // 8
    "<P><IMG SRC=\"a.gif\"> and <A HREF=\"x.html\">link</A></P>"  // 9
    "<P>x<SUP>up</SUP>y<SUB>dn</SUB>"                     // 10
    "<OL><LI><UL><LI>in</UL></OL>"                        // 11
    "</BODY></HTML>";

class MenuRulesRun : public ShellRun {
 protected:
  PageWindow* Open() {
    const std::string page = userDir + "/rules.html";
    std::ofstream(page, std::ios::binary) << kPage;
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("R"); }));
    return Window();
  }
  static vpara* Leaf(View* v, int i) {
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    for (; i > 0 && vp; --i) vp = VparaNextLeaf(vp);
    return vp;
  }
  // Selects from offset `a` of leaf `la` to offset `b` of leaf `lb`
  // (-1: the leaf's end) and brings the menus up to date.
  static void Select(PageWindow* pw, int la, int32_t a, int lb, int32_t b) {
    vpara* x = Leaf(pw->view, la);
    vpara* y = Leaf(pw->view, lb);
    ViewSelectRange(pw->view, x->para->id, a < 0 ? x->para->length : a, y->para->id, b < 0 ? y->para->length : b);
    PageWinUpdateMenus(pw);
  }
  static std::string Title(PageWindow* pw, long item) {
    char t[64] = {};
    xvt_menu_get_item_title(pw->win, item, t, sizeof t);
    return t;
  }
};

// Item states as one letter each: enabled "e", ticked "x" (as well), off "-".
std::string States(PageWindow* pw, std::initializer_list<long> items) {
  std::string out;
  for (long item : items) {
    if (!xvt_menu_is_item_enabled(pw->win, item)) out += '-';
    else out += xvt_menu_is_item_checked(pw->win, item) ? 'x' : 'e';
  }
  return out;
}

TEST_F(MenuRulesRun, ParagraphAndTableItemsFollowTheSelection) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  struct Case {
    const char* where;
    int la, a, lb, b;
    const char* para;   // New, Create Table, Form, Bulleted, BlockQuote, Preformatted, Hdg 1, Term
    const char* table;  // Alter, Background, Center, Merge, Split, Normal, Header, V Align Row, Cell
    const char* rowCell;  // the row's Top, Middle, Bottom, Baseline, the cell's Top, Middle, Bottom
    const char* center;   // Center Table's title
  } cases[] = {
      {"caret in a P", 0, 1, 0, 1, "eeeeeee-", "---------", "", "Cente&r Table"},
      {"caret inside a heading", 1, 1, 1, 1, "------e-", "---------", "", "Cente&r Table"},
      {"caret at a heading's end", 1, -1, 1, -1, "---eeee-", "---------", "", "Cente&r Table"},
      {"caret in a list item", 2, 1, 2, 1, "eeexeee-", "---------", "", "Cente&r Table"},
      {"caret in PRE", 3, 1, 3, 1, "--------", "---------", "", "Cente&r Table"},
      {"the whole PRE", 3, 0, 3, -1, "----ex--", "---------", "", "Cente&r Table"},
      {"caret in a term", 4, 1, 4, 1, "---e---x", "---------", "", "Cente&r Table"},
      {"caret in a definition", 5, 1, 5, 1, "eeeeeeee", "---------", "", "Cente&r Table"},
      {"caret in a spanned TD", 6, 1, 6, 1, "eeeeeee-", "eeeeexeee", "eexexee", "Uncente&r Table"},
      {"caret in a TH", 7, 1, 7, 1, "eeeeeee-", "eeee-exee", "eexeexe", "Uncente&r Table"},
      {"caret in a plain table", 8, 1, 8, 1, "eeeeeee-", "eeee-xeee", "exeeexe", "Cente&r Table"},
      {"a range from a P into a heading", 0, 1, 1, 2, "eeeeeee-", "---------", "", "Cente&r Table"},
      {"caret in a list inside a list", 11, 1, 11, 1, "eeexeee-", "---------", "", "Cente&r Table"},
  };
  for (const Case& c : cases) {
    Select(pw, c.la, c.a, c.lb, c.b);
    EXPECT_EQ(States(pw, {1177, 1202, 1192, 1186, 1173, 1174, 1166, 1190}), c.para) << c.where;
    EXPECT_EQ(States(pw, {1203, 1523, 1483, 1211, 1210, 1213, 1214, 1216, 1221}), c.table) << c.where;
    if (c.rowCell[0]) {
      EXPECT_EQ(States(pw, {1217, 1218, 1219, 1220, 1222, 1223, 1224}), c.rowCell) << c.where;
    }
    EXPECT_EQ(Title(pw, 1483), c.center) << c.where;
    EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1187)) << c.where;  // only the innermost list
  }
}

TEST_F(MenuRulesRun, ElementItemsFollowWhatIsSelected) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  vpara* vp = Leaf(pw->view, 9);
  const std::string text(vp->para->text, vp->para->length);
  const int32_t imageEnd = html_item_len(vp->para->text);
  const int32_t inLink = static_cast<int32_t>(text.find("ink"));
  struct Case {
    const char* what;
    int32_t a, b;
    const char* states;  // Image Map, Get Attribute, Unlink
    const char* copyUrl;
  } cases[] = {
      {"the image", 0, imageEnd, "ee-", "Copy &URL in Selection\tShift+Ctrl+C"},
      {"a caret in the link", inLink, inLink, "-ee", "Copy &URL in Selection\tShift+Ctrl+C"},
      {"the image and the link", 0, -1, "e-e", "Copy &URL in Selection\tShift+Ctrl+C"},
      {"plain text", imageEnd + 1, imageEnd + 3, "-e-", "Copy &URL of Page\tShift+Ctrl+C"},
  };
  for (const Case& c : cases) {
    Select(pw, 9, c.a, 9, c.b);
    EXPECT_EQ(States(pw, {1111, 1102, 1113}), c.states) << c.what;
    EXPECT_EQ(Title(pw, 1096), c.copyUrl) << c.what;
  }
}

// A caret in a superscript leaves no subscript to start, and the reverse.
TEST_F(MenuRulesRun, SubscriptAndSuperscriptExcludeEachOther) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  const std::string text(Leaf(pw->view, 10)->para->text, Leaf(pw->view, 10)->para->length);
  struct Case {
    const char* at;
    const char* states;  // Subscript, Superscript
  } cases[] = {{"up", "-x"}, {"dn", "x-"}, {"x", "ee"}};
  for (const Case& c : cases) {
    const int32_t o = static_cast<int32_t>(text.find(c.at)) + 1;
    Select(pw, 10, o, 10, o);
    EXPECT_EQ(States(pw, {1130, 1131}), c.states) << c.at;
  }
}

// With strict HTML, headings stay out of list items and the rule out of
// headings; both stay where HTML 3.2 has them.
TEST_F(MenuRulesRun, StrictHtmlNarrowsHeadingsAndTheRule) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  struct Case {
    int leaf;
    int conform;
    const char* states;  // Hdg 1, Horizontal Rule
  } cases[] = {
      {2, 0, "ee"}, {2, 1, "-e"}, {1, 0, "ee"}, {1, 1, "e-"}, {0, 1, "ee"}, {6, 1, "ee"},
  };
  for (const Case& c : cases) {
    htmlConform = c.conform;
    Select(pw, c.leaf, 1, c.leaf, 1);
    EXPECT_EQ(States(pw, {1166, 1104}), c.states) << "leaf " << c.leaf << " conform " << c.conform;
  }
  htmlConform = 0;
}

TEST_F(MenuRulesRun, AReadOnlyPageHasNoEditingMenus) {
  PageWindow* pw = Open();
  ASSERT_NE(pw, nullptr);
  pw->view->doc->flags |= kDocNotEditable;
  Select(pw, 0, 1, 0, 1);
  for (long item : {1104L, 1122L, 1166L, 1202L, 1102L})
    EXPECT_FALSE(xvt_menu_choose(pw->win, item)) << item;  // their menus are off
  EXPECT_TRUE(xvt_menu_choose(pw->win, 32028));            // Copy still is not
  xvt_test_step();                                          // the tool bar follows
  EXPECT_FALSE(ToolbarButtonEnabled(pw, 70));               // Image
  EXPECT_TRUE(ToolbarButtonEnabled(pw, 2));                 // Copy
  pw->view->doc->flags &= ~kDocNotEditable;
  Select(pw, 0, 1, 0, 1);
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1101));
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1116));
}

}  // namespace
