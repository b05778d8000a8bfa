// Links of a fragment of tagged text that lands in a page in another
// folder (a paste or a drop): the save options are asked, pictures are
// copied beside the page or links and applet code bases made full as they
// say, and what they leave as written is made relative to the new page;
// the same folder or a fragment without relative links asks nothing; a
// cancel takes nothing in. Then a paste between pages of two folders.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/clipboard_cmds.h"
#include "shell/save_links.h"
#include "shell_harness.h"

namespace {

enum : short { kOk = 1, kCancel = 2, kImagesNone = 5, kImagesRelative = 6, kLinksFull = 8, kAppletsFull = 11 };

std::function<void(XvtWindow)> g_script;
int g_asked = 0;
void RunScript(XvtWindow dlg) {
  ++g_asked;
  if (g_script) g_script(dlg);
}

class RelocateText : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    xvt_test_reset_boxes();
    ASSERT_EQ(std::system(("mkdir -p '" + userDir + "/a' '" + userDir + "/b/c'").c_str()), 0);
    one = userDir + "/a/one.html";
    two = userDir + "/b/c/two.html";
    Write(one, "<HTML><HEAD><TITLE>One</TITLE></HEAD><BODY><P><A HREF=\"t.html\">link</A> <IMG SRC=\"pic.gif\">"
               "</P></BODY></HTML>");
    Write(userDir + "/a/pic.gif", "GIF89a-not-really");
    Write(two, "<HTML><HEAD><TITLE>Two</TITLE></HEAD><BODY><P>end</P></BODY></HTML>");
    xvt_dlg_set_modal_script(RunScript);
    g_asked = 0;
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    g_script = nullptr;
    ShellRun::TearDown();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The attribute texts of the fragment's start items, in order (the links
// a relocation rewrote come after the tag's other attributes).
  static std::vector<std::string> Attrs(const std::string& t) {
    std::vector<std::string> out;
    for (size_t i = 0; i < t.size();) {
      const size_t n = static_cast<size_t>(edit_text::UnitLen(t, i));
      if (edit_text::IsItem(t, i) && !edit_text::IsEnd(t, i)) {
        std::string a = t.substr(i + 4, n - 4);
        a.erase(0, a.find_first_not_of(' '));
        out.push_back(a);
      }
      i += n ? n : 1;
    }
    return out;
  }
  std::string one, two;
};

// The fragment, as the copy of a page in a/ would hand it over.
std::string Fragment() {
  using edit_text::EndItem;
  using edit_text::StartItem;
  return StartItem(TAG_A, "HREF=\"t.html#part\"") + "link" + EndItem(TAG_A) + " " +
         StartItem(TAG_A, "HREF=\"#top\"") + "top" + EndItem(TAG_A) + " " +
         StartItem(TAG_A, "HREF=\"http://example.com/x.html\"") + "far" + EndItem(TAG_A) + " " +
         StartItem(TAG_IMG, "SRC=\"pic.gif\" ALT=\"p\"") + " " + StartItem(TAG_APPLET, "CODE=\"Tick.class\"") +
         EndItem(TAG_APPLET);
}

TEST_F(RelocateText, TheSaveOptionsSayWhatBecomesOfEachLink) {
  Start({two});
  ASSERT_TRUE(TickUntil([&] { return Shows("Two"); }));
  View* v = Window()->view;
  const std::string a = userDir + "/a/";
  struct Case {
    const char* what;
    std::vector<short> clicks;  // in the options dialog, before OK
    std::vector<std::string> attrs;
    bool copied;
  } cases[] = {
      {"as offered: relative pictures copied, applets full",
       {},
       {"HREF=\"../../a/t.html#part\"", "HREF=\"#top\"", "HREF=\"http://example.com/x.html\"", "ALT=p SRC=\"pic.gif\"",
        "CODE=Tick.class CODEBASE=\"" + a + "\""},
       true},
      {"no pictures, links full",
       {kImagesNone, kLinksFull},
       {"HREF=\"" + a + "t.html#part\"", "HREF=\"#top\"", "HREF=\"http://example.com/x.html\"",
        "ALT=p SRC=\"" + a + "pic.gif\"", "CODE=Tick.class CODEBASE=\"" + a + "\""},
       false},
      {"no pictures, nothing full: everything relative to the new page",
       {kImagesNone, kAppletsFull},
       {"HREF=\"../../a/t.html#part\"", "HREF=\"#top\"", "HREF=\"http://example.com/x.html\"",
        "ALT=p SRC=\"../../a/pic.gif\"", "CODE=Tick.class CODEBASE=\"../../a/\""},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((userDir + "/b/c/pic.gif").c_str());
    g_asked = 0;
    g_script = [&](XvtWindow d) {
      for (short id : c.clicks) xvt_test_ctl_click(xvt_win_get_ctl(d, id));
      xvt_test_ctl_click(xvt_win_get_ctl(d, kOk));
    };
    std::string text = Fragment();
    ASSERT_TRUE(RelocateTextLinks(v, &text, one.c_str(), nullptr));
    EXPECT_EQ(g_asked, 1);
    EXPECT_TRUE(html_tagged_valid(text.data(), text.size()));
    EXPECT_EQ(Attrs(text), c.attrs);
    EXPECT_EQ(FileBytes(userDir + "/b/c/pic.gif") == "GIF89a-not-really", c.copied);
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

TEST_F(RelocateText, NothingIsAskedWhereNothingMovesAndACancelTakesNothing) {
  Start({two});
  ASSERT_TRUE(TickUntil([&] { return Shows("Two"); }));
  View* v = Window()->view;
  const std::string far = edit_text::StartItem(TAG_A, "HREF=\"http://example.com/\"") + "x" + edit_text::EndItem(TAG_A) +
                          edit_text::StartItem(TAG_A, "HREF=\"#top\"") + "y" + edit_text::EndItem(TAG_A);
  const std::string three = userDir + "/b/c/three.html";
  struct Case {
    const char* what;
    std::string text;
    const char* source;
  } cases[] = {
      {"from the same folder", Fragment(), three.c_str()},
      {"no link that a move concerns", far, one.c_str()},
      {"no page it came from", Fragment(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_asked = 0;
    std::string text = c.text;
    EXPECT_TRUE(RelocateTextLinks(v, &text, c.source, nullptr));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(g_asked, 0);
  }
  g_script = [](XvtWindow d) { xvt_test_ctl_click(xvt_win_get_ctl(d, kCancel)); };
  std::string text = Fragment();
  EXPECT_FALSE(RelocateTextLinks(v, &text, one.c_str(), nullptr));
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(std::ifstream(userDir + "/b/c/pic.gif").good()) << "nothing was copied";
}

// Copy in a page of a/ and Paste into one of b/c/: the options are asked
// once, the picture comes beside the page and the link still reaches its
// target; Cancel pastes nothing.
TEST_F(RelocateText, APasteIntoAnotherFolderAsksAndRelocates) {
  Start({one, two});
  ASSERT_TRUE(TickUntil([&] { return Shows("One", 0) && Shows("Two", 1); }));
  View* a = Window(0)->view;
  View* b = Window(1)->view;
  vpara* va = VparaFirstLeaf(a->vparaRoot);
  ViewSelectRange(a, va->para->id, 0, va->para->id, va->para->length);
  ASSERT_TRUE(ViewCopySelection(a));
  const std::string before = PageHtml(b);
  g_script = [](XvtWindow d) { xvt_test_ctl_click(xvt_win_get_ctl(d, kCancel)); };
  vpara* vb = VparaFirstLeaf(b->vparaRoot);
  ViewSelectRange(b, vb->para->id, 0, vb->para->id, 0);
  ViewPasteClipboard(b);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(PageHtml(b), before) << "a cancelled paste takes nothing in";
  g_script = [](XvtWindow d) { xvt_test_ctl_click(xvt_win_get_ctl(d, kOk)); };
  vb = VparaFirstLeaf(b->vparaRoot);
  ViewSelectRange(b, vb->para->id, 0, vb->para->id, 0);
  ViewPasteClipboard(b);
  EXPECT_EQ(g_asked, 2);
  const std::string out = PageHtml(b);
  EXPECT_NE(out.find("<A HREF=\"../../a/t.html\">link</A>"), std::string::npos) << out;
  EXPECT_NE(out.find("<IMG SRC=\"pic.gif\">"), std::string::npos) << out;
  EXPECT_EQ(FileBytes(userDir + "/b/c/pic.gif"), "GIF89a-not-really");
}

}  // namespace
