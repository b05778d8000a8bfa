// Page Attributes: the BODY colours and background, the PICS label, the
// bulletin and the toolbar links written into the page as its saved bytes
// show them, read back into the dialog from the saved file, and the whole
// OK undone in one step; the colour fields' typing rule; the SafeSurf
// label and its dialog.
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/page.h"
#include "document/undo.h"
#include "edit/page_head.h"
#include "element_dialog_support.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/glyph_bar.h"
#include "shell/page_attrs.h"
#include "platform/sys/xvt_fsys.h"
#include "shell_harness.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// The head and the BODY tag of a page as the writer gives them.
std::string HeadAndBody(View* v) {
  const std::string html = PageHtml(v);
  const size_t end = html.find('>', html.find("<BODY"));
  return html.substr(0, end + 1);
}

void SelectRow(XvtWindow dlg, short id, int row) {
  xvt_list_set_sel(xvt_win_get_ctl(dlg, id), row, true);
  XvtEvent ev{};
  ev.type = E_CONTROL;
  ev.v.ctl.id = id;
  xvt_win_dispatch_event(dlg, &ev);
  xvt_test_step();
}

class PageAttrRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    xvt_test_clock_set_time(1798371000);  // Sun, 27-Dec-26 11:30:00 UTC
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& head, const std::string& body) {
    page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>A</TITLE>" << head << "</HEAD>" << body
                                          << "<P>text</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("A"); }));
    return Window();
  }
  XvtWindow Open(PageWindow* pw) {
    MenuCommand(pw, 1195);
    return PageAttrDialogOf(pw);
  }
  std::string page;
};

// What the fields are given is what the page holds afterwards, what a
// new window reads back from the saved file, and one Undo takes it all
// back to the bytes there were.
TEST_F(PageAttrRun, FieldsRoundTripThroughTheSavedPageAndUndoInOneStep) {
  PageWindow* pw = OpenPage("<LINK REL=Contents HREF=\"toc.html\">",
                            "<BODY BGCOLOR=white LEFTMARGIN=4 BACKGROUND=\"old.gif\">");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  const int undos = UndoCount(v->doc->undoList);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 5), "white");
  EXPECT_EQ(DlgText(dlg, 7), "old.gif");
  EXPECT_EQ(DlgText(dlg, 11), "");
  // REL=Contents is the Table of Contents.
  SelectRow(dlg, 19, 1);
  EXPECT_EQ(DlgText(dlg, 20), "toc.html");
  // The new values.
  DlgSetText(dlg, 5, "#102030");
  DlgSetText(dlg, 11, "navy");
  DlgSetText(dlg, 13, "#0000ff");
  DlgSetText(dlg, 15, "#551a8b");
  DlgSetText(dlg, 7, "");
  const std::string label = "(PICS-1.0 \"http://www.classify.org/safesurf/\" l r (SS~~000 2))";
  DlgSetText(dlg, 17, label);
  SelectRow(dlg, 19, 6);  // Next
  DlgSetText(dlg, 20, "next.html");
  DlgSetText(dlg, 23, "The next page");
  xvt_dlg_set_modal_script([](XvtWindow b) {
    DlgSetText(b, 4, "Moved to a new server");
    DlgClick(b, 1);
  });
  DlgClick(dlg, 3);  // Bulletin...
  xvt_dlg_set_modal_script(nullptr);
  DlgClick(dlg, 1);
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  EXPECT_EQ(UndoCount(v->doc->undoList), undos + 1) << "one step";
  const std::string head = HeadAndBody(v);
  // The label is the first head item.
  EXPECT_NE(head.find("<HEAD>\n<META http-equiv=\"PICS-Label\" content='" + label + "'>\n"), std::string::npos)
      << head;
  EXPECT_NE(head.find("<META http-equiv=Bulletin-Text content=\"Moved to a new server\">\n"
                      "<META http-equiv=Bulletin-Date content=\"Sun, 27-Dec-26 11:30:00\">\n"),
            std::string::npos)
      << head;
  EXPECT_NE(head.find("<LINK REL=Contents HREF=\"toc.html\">\n<LINK REL=Next HREF=\"next.html\" TITLE=\"The next page\">"),
            std::string::npos)
      << head;
  EXPECT_NE(head.find("<BODY BGCOLOR=\"#102030\" TEXT=navy LINK=\"#0000ff\" VLINK=\"#551a8b\" LEFTMARGIN=4>"),
            std::string::npos)
      << head;
  // The glyph bar shows the new link.
  auto glyph = [&](const char* rel) {
    for (const GlyphButton& g : PageWindowGlyphs(pw))
      if (g.rel == rel) return true;
    return false;
  };
  EXPECT_TRUE(glyph("Next"));
  // Undone in one step to the bytes there were, the glyph bar with it;
  // redone in one step.
  MenuCommand(pw, 32026);
  Tick();
  EXPECT_EQ(PageHtml(v), before);
  EXPECT_FALSE(glyph("Next"));
  MenuCommand(pw, 1088);
  Tick();
  EXPECT_EQ(HeadAndBody(v), head);
  EXPECT_TRUE(glyph("Next"));
  // Saved and read again in a window of its own: the dialog shows the values.
  MenuCommand(pw, 1073);
  ASSERT_TRUE(TickUntil([&] { return !(v->doc->flags & kDocModified); }, 200));
  const std::string saved = FileBytes(page);
  ASSERT_TRUE(PageWinClose(pw));
  Tick();
  while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  ASSERT_EQ(saved.find("<META http-equiv=\"PICS-Label\""), saved.find("<META"));
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows("A"); }));
  pw = Window();
  dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 5), "#102030");
  EXPECT_EQ(DlgText(dlg, 11), "navy");
  EXPECT_EQ(DlgText(dlg, 13), "#0000ff");
  EXPECT_EQ(DlgText(dlg, 15), "#551a8b");
  EXPECT_EQ(DlgText(dlg, 7), "");
  EXPECT_EQ(DlgText(dlg, 17), label);
  EXPECT_EQ(PageHttpEquiv(pw->view->doc, "Bulletin-Text", 1024), "Moved to a new server");
  SelectRow(dlg, 19, 6);
  EXPECT_EQ(DlgText(dlg, 20), "next.html");
  EXPECT_EQ(DlgText(dlg, 23), "The next page");
  SelectRow(dlg, 19, 1);
  EXPECT_EQ(DlgText(dlg, 20), "toc.html");
  DlgClick(dlg, 2);
}

// OK with nothing changed leaves the page alone: no step, the LINK of an
// alias REL and the BODY as they were.
TEST_F(PageAttrRun, OkWithoutChangesChangesNothing) {
  PageWindow* pw = OpenPage("<LINK REL=Contents HREF=\"toc.html\" TARGET=side>", "<BODY bgcolor=White>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  const int undos = UndoCount(v->doc->undoList);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  SelectRow(dlg, 19, 1);
  SelectRow(dlg, 19, 3);
  DlgClick(dlg, 1);
  Tick();
  EXPECT_EQ(UndoCount(v->doc->undoList), undos);
  EXPECT_EQ(PageHtml(v), before);
  EXPECT_FALSE(v->doc->flags & kDocModified);
}

// Get Attribute with no element at the selection edits the page's own
// attributes.
TEST_F(PageAttrRun, GetAttributeOnPlainTextOpensPageAttributes) {
  PageWindow* pw = OpenPage("", "<BODY TEXT=red>");
  ASSERT_NE(pw, nullptr);
  vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
  ViewSelectRange(pw->view, vp->para->id, 1, vp->para->id, 1);
  MenuCommand(pw, 1102);
  XvtWindow dlg = PageAttrDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 11), "red");
}

// A background picture from another folder is copied beside the page
// when "Import Image" is on, and BACKGROUND names the copy.
TEST_F(PageAttrRun, AnImportedBackgroundIsCopiedBesideThePage) {
  PageWindow* pw = OpenPage("", "<BODY>");
  ASSERT_NE(pw, nullptr);
  xvt_fsys_mkdir_all((userDir + "/pics").c_str());
  const std::string rose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";
  std::ofstream(userDir + "/pics/back.gif", std::ios::binary) << FileBytes(rose);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  DlgSetText(dlg, 7, "pics/back.gif");
  EXPECT_TRUE(DlgEnabled(dlg, 10)) << "offered for a picture of another folder";
  if (!DlgChecked(dlg, 10)) DlgClick(dlg, 10);
  DlgSetText(dlg, 5, "#ffffff");
  DlgClick(dlg, 1);
  Tick();
  EXPECT_TRUE(FileBytes(userDir + "/back.gif") == FileBytes(rose));
  EXPECT_STREQ(pw->view->doc->bodyAttrs, " BGCOLOR=\"#ffffff\" BACKGROUND=back.gif");
  // In the page's own folder it is not offered.
  dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 7), "back.gif");
  EXPECT_FALSE(DlgEnabled(dlg, 10));
  EXPECT_FALSE(DlgChecked(dlg, 10));
}

// A colour field keeps a named colour as typed, otherwise "#" and six
// hexadecimal digits, beeping at what it drops.
TEST_F(PageAttrRun, ColourFieldsTakeNamesOrSixHexDigits) {
  PageWindow* pw = OpenPage("", "<BODY>");
  ASSERT_NE(pw, nullptr);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  struct Case {
    const char* typed;
    const char* kept;
    int beeps;
  } cases[] = {
      {"#12zz34567", "#123456", 3},
      {"#aBc", "#aBc", 0},
      {"re", "re", 0},        // the start of "red"
      {"navy", "navy", 0},
      {"navyx", "a", 1},      // no name begins so: only its hexadecimal digits stay
      {"12345678", "123456", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DlgSetText(dlg, 13, "");
    const int beeps = xvt_test_beep_count();
    xvt_test_ctl_type(xvt_win_get_ctl(dlg, 13), c.typed);
    xvt_test_step();
    EXPECT_EQ(DlgText(dlg, 13), c.kept);
    EXPECT_EQ(xvt_test_beep_count() - beeps, c.beeps);
  }
  // Pick...: the chooser starts from the field's colour and writes its choice.
  xvt_test_push_chooser("#336699");
  DlgClick(dlg, 14);
  EXPECT_EQ(DlgText(dlg, 13), "#336699");
}

// The rating label: the service, the mail address, the local time with its
// standard offset, and the non-zero categories in order; all unrated is
// no label (and OK takes the page's label away).
TEST_F(PageAttrRun, SafeSurfLabelsAndTheirDialog) {
  struct Case {
    int levels[kRatingCategories];
    const char* mail;
    const char* label;
  } cases[] = {
      {{}, "", ""},
      {{2, 0, 0, 0, 0, 3}, "",
       "(PICS-1.0 \"http://www.classify.org/safesurf/\" l on \"2026.12.27T11:30+0000\" r (SS~~000 2 SS~~005 3))"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, "me@x.org",
       "(PICS-1.0 \"http://www.classify.org/safesurf/\" l by \"me@x.org\" on \"2026.12.27T11:30+0000\" r (SS~~00A 9))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeSurfLabel(c.levels, c.mail, 1798371000), c.label);
    if (!*c.label) continue;
    int back[kRatingCategories];
    ASSERT_TRUE(SafeSurfLevels(c.label, back));
    for (int i = 0; i < kRatingCategories; ++i) EXPECT_EQ(back[i], c.levels[i]) << i;
  }
  int none[kRatingCategories];
  EXPECT_FALSE(SafeSurfLevels("(PICS-1.0 \"http://other.example/\" r (SS~~000 2))", none));

  PageWindow* pw = OpenPage(
      "<META http-equiv=\"PICS-Label\" content='(PICS-1.0 \"http://www.classify.org/safesurf/\" l r (SS~~001 4))'>",
      "<BODY>");
  ASSERT_NE(pw, nullptr);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  // The dialog shows the page's levels; Age Range set, Profanity back to Unrated.
  xvt_dlg_set_modal_script([](XvtWindow s) {
    EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(s, 4)), 4);
    char row[128] = {};
    xvt_list_get_elt(xvt_win_get_ctl(s, 4), 4, row, sizeof row);
    EXPECT_STREQ(row, "Profanity: Non-Graphic-Artistic");
    EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(s, 3)), 0);
    xvt_list_set_sel(xvt_win_get_ctl(s, 3), 6, true);
    xvt_list_set_sel(xvt_win_get_ctl(s, 4), 0, true);
    DlgClick(s, 1);
  });
  DlgClick(dlg, 18);
  EXPECT_EQ(DlgText(dlg, 17),
            "(PICS-1.0 \"http://www.classify.org/safesurf/\" l on \"2026.12.27T11:30+0000\" r (SS~~000 6))");
  // All unrated: no label, and OK takes the page's away.
  xvt_dlg_set_modal_script([](XvtWindow s) {
    xvt_list_set_sel(xvt_win_get_ctl(s, 3), 0, true);
    DlgClick(s, 1);
  });
  DlgClick(dlg, 18);
  EXPECT_EQ(DlgText(dlg, 17), "");
  DlgClick(dlg, 1);
  Tick();
  EXPECT_EQ(HeadMetaFind(pw->view->doc, "PICS-Label"), -1);
  EXPECT_EQ(PageHtml(pw->view).find("PICS"), std::string::npos);
}

}  // namespace
