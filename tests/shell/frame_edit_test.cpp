// Editing in a frameset window: the Element, Format, Table and Edit
// commands and the element and Page Attributes dialogs act on the page of
// the active frame (the one the user clicked and edits in), never on the
// frameset page around it; with the frameset itself selected they are
// the frameset page's again.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "element_dialog_support.h"
#include "frames/frames.h"
#include "shell/page_attrs.h"
#include "shell_harness.h"

namespace {

class FrameEditRun : public ShellRun {
 protected:
  static std::string Site(const char* name) { return std::string(BRELVO_FIXTURES) + "/frames/" + name; }
  // The window's frameset with both frames loaded; the content frame.
  View* OpenSite(PageWindow** out) {
    const std::string site = userDir + "/site";
    std::filesystem::create_directories(site);
    for (const char* f : {"index.html", "nav.html", "home.html"}) std::filesystem::copy_file(Site(f), site + "/" + f);
    Start({site + "/index.html"});
    PageWindow* pw = Window();
    *out = pw;
    View* content = nullptr;
    const bool shown = TickUntil([&] {
      PagePaneRefresh(pw);
      FrameNode* root = pw && pw->view ? pw->view->frameTree : nullptr;
      FrameNode* nav = root ? root->firstChild : nullptr;
      content = nav && nav->next ? nav->next->view : nullptr;
      return content && content->win && content->doc && content->doc->title &&
             std::string(content->doc->title) == "Home" && !(content->doc->flags & kDocLoading) &&
             !content->needsFormat;
    });
    return shown ? content : nullptr;
  }
  // Selects `word` in the first leaf of the view holding it.
  static bool SelectWord(View* v, const std::string& word) {
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      if (!vp->para || !vp->para->text) continue;
      const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
      const size_t at = t.find(word);
      if (at == std::string::npos) continue;
      ViewSelectRange(v, vp->para->id, static_cast<int32_t>(at), vp->para->id, static_cast<int32_t>(at + word.size()));
      return true;
    }
    return false;
  }
};

// Each command run with a word of the content frame selected: the frame's
// page takes the change, the frameset page is left as it was, and Undo
// (from the menu, as Ctrl+Z sends it) takes the frame's page back.
TEST_F(FrameEditRun, CommandsEditTheActiveFramesPage) {
  PageWindow* pw = nullptr;
  View* content = OpenSite(&pw);
  ASSERT_NE(content, nullptr);
  xvt_test_click(content->win, XvtPoint{80, 150});
  Tick();
  ASSERT_EQ(pw->view->activeFrame, content);
  const std::string frameset = PageHtml(pw->view);

  struct Case {
    const char* what;
    std::function<void()> run;
    const char* written;  // a piece of the frame's page afterwards
  } cases[] = {
      {"Bold", [&] { MenuCommand(pw, 1122); }, "<B>first</B>"},
      {"Bigger", [&] { MenuCommand(pw, 1142); }, "<BIG>first</BIG>"},
      {"Red", [&] { MenuCommand(pw, 1150); }, "<FONT COLOR=Red>first</FONT>"},
      {"Heading 2", [&] { MenuCommand(pw, 1167); }, "<H2>first\n</H2>"},
      {"Horizontal Rule", [&] { MenuCommand(pw, 1104); }, "<HR>"},
      {"Bulleted list", [&] { MenuCommand(pw, 1186); }, "<LI>"},
      {"Clear", [&] { MenuCommand(pw, 1093); }, "<P>The content page."},
      {"Cut", [&] { MenuCommand(pw, 32027); }, "<P>The content page."},
      {"Link dialog",
       [&] {
         MenuCommand(pw, 1107);
         XvtWindow dlg = ElemDialogOf(pw, kLinkDialog);
         ASSERT_NE(dlg, NULL_WIN);
         DlgSetText(dlg, 6, "second.html");
         DlgClick(dlg, 1);
       },
       "<A HREF=\"second.html\">first</A>"},
      {"Page Attributes",
       [&] {
         MenuCommand(pw, 1195);
         XvtWindow dlg = PageAttrDialogOf(pw);
         ASSERT_NE(dlg, NULL_WIN);
         DlgSetText(dlg, 5, "#FF0000");
         DlgClick(dlg, 1);
       },
       "BGCOLOR=\"#FF0000\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SelectWord(content, "first"));
    const std::string before = PageHtml(content);
    c.run();
    Tick();
    const std::string after = PageHtml(content);
    EXPECT_NE(after.find(c.written), std::string::npos) << after;
    EXPECT_EQ(PageHtml(pw->view), frameset) << "the frameset page was edited";
    MenuCommand(pw, 32026);  // Undo
    Tick();
    EXPECT_EQ(PageHtml(content), before);
    EXPECT_EQ(PageHtml(pw->view), frameset);
  }
}

// The Page Attributes dialog opened for one frame edits that frame's page
// even when another frame is clicked meanwhile; asked again, it reads the
// page of the frame now active.
TEST_F(FrameEditRun, PageAttributesKeepToTheFrameTheyWereOpenedFor) {
  PageWindow* pw = nullptr;
  View* content = OpenSite(&pw);
  ASSERT_NE(content, nullptr);
  View* nav = pw->view->frameTree->firstChild->view;
  xvt_test_click(content->win, XvtPoint{80, 150});
  Tick();
  MenuCommand(pw, 1195);
  XvtWindow dlg = PageAttrDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 5), "#CCFFCC") << "the content frame's BODY";
  const std::string navBefore = PageHtml(nav);
  xvt_test_click(nav->win, XvtPoint{20, 150});
  Tick();
  ASSERT_EQ(pw->view->activeFrame, nav);
  DlgSetText(dlg, 5, "#0000FF");
  DlgClick(dlg, 1);
  Tick();
  EXPECT_NE(PageHtml(content).find("BGCOLOR=\"#0000FF\""), std::string::npos);
  EXPECT_EQ(PageHtml(nav), navBefore);
  MenuCommand(pw, 1195);
  dlg = PageAttrDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 5), "#FFFFCC") << "the navigation frame's BODY";
}

}  // namespace
