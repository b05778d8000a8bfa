// The Applet dialog of a page window (Element > Java Applet): an APPLET
// with its PARAM list written at the caret and undone to the page it was,
// an applet at the selection read into the fields and replaced, and the
// size check that changes nothing.
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <string>

#include "../net/peers.h"
#include "crud/queries.h"
#include "document/page.h"
#include "edit/text_edit.h"
#include "element_dialog_support.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/net/sock.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/applet_dialog.h"
#include "shell_harness.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// The page's leaves as HTML, items with their attribute texts as held.
std::string Body(View* v) {
  std::string out;
  for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    if (!vp->para || !vp->para->text) continue;
    const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
    out += "<P>";
    for (size_t i = 0; i < t.size(); i += static_cast<size_t>(edit_text::UnitLen(t, i))) {
      int code = 0;
      if (edit_text::IsEnd(t, i, &code)) out += std::string("</") + html_tag_name(code) + ">";
      else if (edit_text::IsItem(t, i))
        out += std::string("<") + html_tag_name(html_item_code(t.c_str() + i)) +
               std::string(t.c_str() + i + 4, static_cast<size_t>(html_item_attr_len(t.c_str() + i))) + ">";
      else out += t[i];
    }
  }
  return out;
}

void CaretAfter(View* v, const std::string& word, bool selectWord = false) {
  for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    if (!vp->para || !vp->para->text) continue;
    const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
    const size_t at = t.find(word);
    if (at == std::string::npos) continue;
    const int32_t end = static_cast<int32_t>(at + word.size());
    ViewSelectRange(v, vp->para->id, selectWord ? static_cast<int32_t>(at) : end, vp->para->id, end);
    return;
  }
  ADD_FAILURE() << "no " << word;
}

// Selects from behind the first `from` to the last `to` of the first leaf.
void SelectBetween(View* v, const std::string& from, const std::string& to) {
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  while (vp && !(vp->para && vp->para->text)) vp = VparaNextLeaf(vp);
  ASSERT_NE(vp, nullptr);
  const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
  const int32_t a = static_cast<int32_t>(t.find(from) + from.size());
  const int32_t b = static_cast<int32_t>(t.rfind(to));
  ViewSelectRange(v, vp->para->id, a, vp->para->id, b);
}

class AppletDialogRun : public ShellRun {
 protected:
  PageWindow* OpenPage(const std::string& body) {
    const std::string page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>E</TITLE></HEAD><BODY>" << body << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("E"); }));
    return Window();
  }
  XvtWindow Open(PageWindow* pw) {
    MenuCommand(pw, 1115);
    return AppletDialogOf(pw);
  }
  void AddParam(XvtWindow dlg, const std::string& text) {
    DlgSetText(dlg, 18, text);
    DlgClick(dlg, 23);
  }
};

TEST_F(AppletDialogRun, WritesTheAppletAtTheCaretAsOneStep) {
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = Body(v);
  CaretAfter(v, "one ");
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_FALSE(DlgEnabled(dlg, 1)) << "OK needs a class";
  DlgSetText(dlg, 6, "lib/Clock.class");
  EXPECT_TRUE(DlgEnabled(dlg, 1));
  DlgSetText(dlg, 10, "0");
  AddParam(dlg, "color=blue");
  AddParam(dlg, "speed=3");
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  DlgClick(dlg, 1);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Bad width"), std::string::npos) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(Body(v), before);
  ASSERT_TRUE(xvt_vobj_is_valid(dlg));
  DlgSetText(dlg, 10, "150");
  DlgSetText(dlg, 11, "90px");
  DlgClick(dlg, 13);  // Middle
  DlgClick(dlg, 1);
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  EXPECT_EQ(Body(v), "<P>one <APPLET CODE=Clock.class CODEBASE=\"lib/\" WIDTH=150 HEIGHT=90px ALIGN=Middle>\n"
                     "<PARAM NAME=color VALUE=blue>\n<PARAM NAME=speed VALUE=3></APPLET>two");
  MenuCommand(pw, 32026);  // Undo
  Tick();
  EXPECT_EQ(Body(v), before);
}

TEST_F(AppletDialogRun, ReadsTheSelectedAppletAndReplacesIt) {
  PageWindow* pw = OpenPage("<P>a <APPLET CODE=Old.class CODEBASE=\"c/\" NAME=n WIDTH=20 HEIGHT=10 ALIGN=right>"
                            "<PARAM NAME=p VALUE=1> <PARAM NAME=q VALUEREF=r.txt>alt</APPLET> b");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  SelectBetween(v, "a ", " b");
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(DlgText(dlg, 6), "c/Old.class");
  EXPECT_EQ(DlgText(dlg, 9), "n");
  EXPECT_EQ(DlgText(dlg, 10), "20");
  EXPECT_EQ(DlgText(dlg, 11), "10");
  EXPECT_TRUE(DlgChecked(dlg, 16));
  XvtWindow list = xvt_win_get_ctl(dlg, 22);
  ASSERT_EQ(xvt_list_count_all(list), 2);
  char row[100];
  EXPECT_STREQ(xvt_list_get_elt(list, 1, row, sizeof row), "q=r.txt");
  DlgSetText(dlg, 6, "New.class");
  DlgClick(dlg, 1);
  Tick();
  // The VALUEREF parameter comes back as a VALUE; the content stays.
  EXPECT_EQ(Body(v), "<P>a <APPLET CODE=New.class NAME=n WIDTH=20 HEIGHT=10 ALIGN=Right>\n<PARAM NAME=p VALUE=1>\n"
                     "<PARAM NAME=q VALUE=r.txt>alt</APPLET> b");
}

}  // namespace

namespace {

struct ParamScript {
  int pages = 0;
  std::string titles;
  bool prevEnabledFirst = true, nextEnabledFirst = false, retainShown = false;
  std::string speedShown;
};
ParamScript script;

XvtWindow Control(XvtWindow dlg, int id) { return xvt_win_get_ctl(dlg, static_cast<short>(id)); }

// The user of the parameter dialog: the first page shows the described
// values, "message" is typed and Next pressed; on the second "target" is
// typed, Retain ticked and OK pressed.
void RunParamPages(XvtWindow dlg) {
  char title[300] = {};
  xvt_vobj_get_title(dlg, title, sizeof title);
  script.titles += std::string(title) + "|";
  if (script.pages++ == 0) {
    script.prevEnabledFirst = xvt_vobj_is_enabled(Control(dlg, 3));
    script.nextEnabledFirst = xvt_vobj_is_enabled(Control(dlg, 4));
    script.retainShown = Control(dlg, 5) != NULL_WIN;
    char speed[100] = {};
    xvt_vobj_get_title(Control(dlg, 2001), speed, sizeof speed);
    script.speedShown = speed;
    xvt_vobj_set_title(Control(dlg, 2000), "Hi");
    xvt_test_ctl_click(Control(dlg, 4));
  } else {
    xvt_vobj_set_title(Control(dlg, 2009), "_top");
    xvt_test_ctl_click(Control(dlg, 5));
    xvt_test_ctl_click(Control(dlg, 1));
  }
}

// The class's Java source beside the page describes nine parameters: the
// parameter dialog comes up with two pages, shows the page's own value,
// and its answers (and, with Retain, the undescribed parameter) go into
// the Applet dialog's list.
TEST_F(AppletDialogRun, ParameterDialogPagesFromTheJavaSource) {
  std::ifstream src(std::string(BRELVO_FIXTURES) + "/applets/Ticker.java", std::ios::binary);
  std::ofstream(userDir + "/Ticker.java", std::ios::binary) << src.rdbuf();
  PageWindow* pw = OpenPage("<P>a <APPLET CODE=Ticker.class><PARAM NAME=speed VALUE=3>"
                            "<PARAM NAME=extra VALUE=1></APPLET> b");
  ASSERT_NE(pw, nullptr);
  SelectBetween(pw->view, "a ", " b");
  script = ParamScript();
  xvt_dlg_set_modal_script(RunParamPages);
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_TRUE(TickUntil([] { return script.pages >= 2; }));
  Tick();
  xvt_dlg_set_modal_script(nullptr);
  EXPECT_EQ(script.titles, "Parameters for Ticker|Parameters for Ticker|");
  EXPECT_FALSE(script.prevEnabledFirst);
  EXPECT_TRUE(script.nextEnabledFirst);
  EXPECT_TRUE(script.retainShown);
  EXPECT_EQ(script.speedShown, "3");
  XvtWindow list = xvt_win_get_ctl(dlg, 22);
  std::vector<std::string> rows;
  for (int i = 0; i < xvt_list_count_all(list); ++i) {
    char row[200];
    rows.push_back(xvt_list_get_elt(list, i, row, sizeof row));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"message=Hi", "speed=3", "target=_top", "extra=1"}));
}

}  // namespace

namespace {

// "Display..." opens the class's Java source in a page window of its own.
TEST_F(AppletDialogRun, DisplayOpensTheJavaSource) {
  std::ofstream(userDir + "/Ticker.java", std::ios::binary) << "class Ticker {}\n";
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  CaretAfter(pw->view, "one ");
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  DlgSetText(dlg, 6, "Ticker.class");
  DlgClick(dlg, 3);
  auto source = [&]() -> PageWindow* {
    for (PageWindow* p : PageWindows())
      if (p != pw && p->view && p->view->doc && p->view->doc->url &&
          std::string(p->view->doc->url).find("Ticker.java") != std::string::npos)
        return p;
    return nullptr;
  };
  EXPECT_TRUE(TickUntil([&] { return source() != nullptr; }));
}

}  // namespace

namespace {

struct RemoteSeen {
  int pages = 0;
  std::string title;
  bool centreChecked = false;
  bool nextEnabled = false;
};
RemoteSeen remoteSeen;

// Looks at the first page of the parameter dialog and cancels it.
void LookAndCancel(XvtWindow dlg) {
  char title[300] = {};
  xvt_vobj_get_title(dlg, title, sizeof title);
  if (remoteSeen.pages++ == 0) {
    remoteSeen.title = title;
    // Ticker.param's "align" (entry 3) lists left, centre, right.
    remoteSeen.centreChecked = Control(dlg, 3031) && DlgChecked(dlg, 3031);
    remoteSeen.nextEnabled = Control(dlg, 4) && xvt_vobj_is_enabled(Control(dlg, 4));
  }
  xvt_test_ctl_click(Control(dlg, 2));
}

// A class on a server: its ".param" file is fetched from there, and where
// the server has none, its ".java" source is fetched and scanned instead;
// either description drives the parameter dialog.
TEST_F(AppletDialogRun, DescriptionOfAClassOnAServer) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  net_set_tick_source(old);
  ASSERT_NE(peer, nullptr) << error;
  const std::string fixtures = std::string(BRELVO_FIXTURES) + "/applets/";
  const std::string www = peer->dir() + "/www/cls/";
  std::filesystem::create_directories(www);
  // Ticker has both files; Scroller only its Java source.
  std::filesystem::copy_file(fixtures + "Ticker.param", www + "Ticker.param");
  std::filesystem::copy_file(fixtures + "Ticker.java", www + "Ticker.java");
  std::filesystem::copy_file(fixtures + "Ticker.java", www + "Scroller.java");
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  CaretAfter(pw->view, "one ");
  struct Case {
    const char* cls;
    const char* title;
    bool centre, next;
  } cases[] = {
      {"Ticker.class", "heading", true, true},  // its last title entry names the page
      {"Scroller.class", "Parameters for Scroller", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    remoteSeen = RemoteSeen();
    xvt_dlg_set_modal_script(LookAndCancel);
    AppletDlgOpen(pw, (peer->base() + "/cls/" + c.cls).c_str());
    XvtWindow dlg = AppletDialogOf(pw);
    ASSERT_NE(dlg, NULL_WIN);
    EXPECT_TRUE(TickUntil([] { return remoteSeen.pages >= 1; }));
    Tick();
    xvt_dlg_set_modal_script(nullptr);
    EXPECT_EQ(remoteSeen.pages, 1);
    EXPECT_EQ(remoteSeen.title, c.title);
    EXPECT_EQ(remoteSeen.centreChecked, c.centre);
    EXPECT_EQ(remoteSeen.nextEnabled, c.next);
  }
}

// A class the server has no description of shows no parameter dialog.
TEST_F(AppletDialogRun, NoDescriptionOnTheServerShowsNoDialog) {
  std::string error;
  const TickSource old = net_set_tick_source(WallClockTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
  net_set_tick_source(old);
  ASSERT_NE(peer, nullptr) << error;
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  remoteSeen = RemoteSeen();
  xvt_dlg_set_modal_script(LookAndCancel);
  AppletDlgOpen(pw, (peer->base() + "/cls/Missing.class").c_str());
  ASSERT_NE(AppletDialogOf(pw), NULL_WIN);
  // Both fetches end (a 404 each) with no request left for the window.
  Tick(5);
  EXPECT_TRUE(TickUntil([&] { return !FindWindowRequest(pw->view); }));
  Tick(20);
  xvt_dlg_set_modal_script(nullptr);
  EXPECT_EQ(remoteSeen.pages, 0);
}

}  // namespace

namespace {

// What the scripted user met: the location chooser's start and title, the
// parameter dialog's title and its fields after browsing.
struct BrowseSeen {
  std::vector<std::string> chooserStarts, chooserTitles;
  std::string paramTitle, picture, link;
  std::string pick;          // typed into the next location chooser
  bool browseParams = false;  // browse the picture and the link, then OK
};
BrowseSeen browseSeen;

std::string Title(XvtWindow w) {
  char buf[1000] = {};
  xvt_vobj_get_title(w, buf, sizeof buf);
  return buf;
}

// The location chooser has its path field (9); the parameter dialog none.
void BrowseUser(XvtWindow dlg) {
  if (XvtWindow path = Control(dlg, 9)) {
    browseSeen.chooserStarts.push_back(Title(path));
    browseSeen.chooserTitles.push_back(Title(dlg));
    xvt_vobj_set_title(path, "");
    xvt_test_ctl_type(path, browseSeen.pick.c_str());
    xvt_test_step();
    xvt_test_ctl_click(Control(dlg, 3));
    return;
  }
  browseSeen.paramTitle = Title(dlg);
  if (!browseSeen.browseParams) {
    xvt_test_ctl_click(Control(dlg, 2));
    return;
  }
  // Ticker.param: "picture" (entry 4) is an image, "link" (entry 6) a URL.
  xvt_test_ctl_click(Control(dlg, 4004));
  browseSeen.picture = Title(Control(dlg, 2004));
  xvt_test_ctl_click(Control(dlg, 4006));
  browseSeen.link = Title(Control(dlg, 2006));
  xvt_test_ctl_click(Control(dlg, 1));
}

std::string linkChosen;
int ChooseLink(const char*, const char*, std::string* answer) {
  *answer = linkChosen;
  return XVT_FL_OK;
}

// "Browse..." of the Applet dialog: the class chooser starts at the folder
// of a page named in the field, its choice goes in relative to the page,
// and the chosen class's parameter file is read.
TEST_F(AppletDialogRun, BrowseChoosesTheClass) {
  std::filesystem::create_directories(userDir + "/lib");
  std::ofstream(userDir + "/lib/Clock.class", std::ios::binary) << "\xca\xfe\xba\xbe";
  std::ofstream(userDir + "/lib/Clock.param", std::ios::binary) << "{title}Clock\ncolor=red\n";
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  CaretAfter(pw->view, "one ");
  XvtWindow dlg = Open(pw);
  ASSERT_NE(dlg, NULL_WIN);
  DlgSetText(dlg, 6, "other.html");
  browseSeen = BrowseSeen();
  browseSeen.pick = userDir + "/lib/Clock.class";
  xvt_dlg_set_modal_script(BrowseUser);
  DlgClick(dlg, 7);
  EXPECT_TRUE(TickUntil([] { return !browseSeen.paramTitle.empty(); }));
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_EQ(browseSeen.chooserStarts.size(), 1u);
  EXPECT_EQ(browseSeen.chooserStarts[0], userDir + "/");
  EXPECT_EQ(browseSeen.chooserTitles[0], "Insert Java Class");
  EXPECT_EQ(DlgText(dlg, 6), "lib/Clock.class");
  EXPECT_EQ(browseSeen.paramTitle, "Clock");
}

// "Browse..." of an image parameter opens the image chooser, of a link
// parameter the link chooser; each choice goes into its field as the page
// refers to it, and the written PARAM takes the chosen file's type. OK
// copies the chosen picture next to the page.
TEST_F(AppletDialogRun, BrowseFillsImageAndLinkParameters) {
  std::ifstream src(std::string(BRELVO_FIXTURES) + "/applets/Ticker.param", std::ios::binary);
  std::ofstream(userDir + "/Ticker.param", std::ios::binary) << src.rdbuf();
  std::filesystem::create_directories(userDir + "/img");
  std::ofstream(userDir + "/img/dot2.gif", std::ios::binary) << "GIF89a";
  std::ofstream(userDir + "/next2.html", std::ios::binary) << "<P>n";
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  CaretAfter(v, "one ");
  browseSeen = BrowseSeen();
  browseSeen.pick = userDir + "/img/dot2.gif";
  browseSeen.browseParams = true;
  linkChosen = userDir + "/next2.html";
  xvt_dm_set_chooser_script(ChooseLink);
  xvt_dlg_set_modal_script(BrowseUser);
  AppletDlgOpen(pw, "Ticker.class");
  XvtWindow dlg = AppletDialogOf(pw);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_TRUE(TickUntil([] { return !browseSeen.paramTitle.empty(); }));
  Tick();
  xvt_dlg_set_modal_script(nullptr);
  xvt_dm_set_chooser_script(nullptr);
  EXPECT_EQ(browseSeen.chooserTitles, std::vector<std::string>{"Insert Image"});
  EXPECT_EQ(browseSeen.picture, "img/dot2.gif");
  EXPECT_EQ(browseSeen.link, "next2.html");
  DlgClick(dlg, 1);
  Tick();
  const std::string body = Body(v);
  // The picture (Copy is on for an image) is copied next to the page and
  // named there.
  EXPECT_NE(body.find("<PARAM NAME=picture VALUE=dot2.gif TYPE=\"image/gif\">"), std::string::npos) << body;
  EXPECT_TRUE(TickUntil([&] { return std::filesystem::exists(userDir + "/dot2.gif"); }));
  std::ifstream copied(userDir + "/dot2.gif", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "GIF89a");
  EXPECT_NE(body.find("<PARAM NAME=link VALUE=next2.html TYPE=\"text/html\">"), std::string::npos) << body;
}

}  // namespace

namespace {

struct LayoutSeen {
  std::vector<XvtRect> labels, fields;
  XvtRect dialog{};
  bool seen = false;
};
LayoutSeen layoutSeen;

XvtRect RectOf(XvtWindow w) {
  XvtRect r{};
  if (w) xvt_vobj_get_outer_rect(w, &r);
  return r;
}

void MeasureAndCancel(XvtWindow dlg) {
  for (int i = 0; i < 6; ++i) {
    layoutSeen.labels.push_back(RectOf(Control(dlg, 1000 + i)));
    layoutSeen.fields.push_back(RectOf(Control(dlg, 2000 + i)));
  }
  layoutSeen.dialog = RectOf(dlg);
  layoutSeen.seen = true;
  xvt_test_ctl_click(Control(dlg, 2));
}

// Two text parameters in a row share one row of the parameter dialog (the
// second pair 200 to the right of the first field); a parameter of another
// kind takes a row of its own and the next text one starts a new row. The
// dialog is centred across the screen.
TEST_F(AppletDialogRun, TextParametersShareRowsInPairs) {
  std::ofstream(userDir + "/Pairs.param", std::ios::binary)
      << "one=1\ntwo=2\nthree=3\nlink={u} x.html\nfour=4\nfive=5\n";
  PageWindow* pw = OpenPage("<P>one two");
  ASSERT_NE(pw, nullptr);
  CaretAfter(pw->view, "one ");
  layoutSeen = LayoutSeen();
  xvt_dlg_set_modal_script(MeasureAndCancel);
  AppletDlgOpen(pw, "Pairs.class");
  EXPECT_TRUE(TickUntil([] { return layoutSeen.seen; }));
  xvt_dlg_set_modal_script(nullptr);
  ASSERT_EQ(layoutSeen.fields.size(), 6u);
  const auto& f = layoutSeen.fields;
  const auto& l = layoutSeen.labels;
  const int labelColumn = l[0].right - l[0].left;
  const int shift = f[0].left + 200;
  // one | two
  EXPECT_EQ(f[1].top, f[0].top);
  EXPECT_EQ(l[1].left, shift + 10);
  EXPECT_EQ(f[1].left, shift + labelColumn + 15);
  // three alone, then the link, then four | five
  EXPECT_GT(f[2].top, f[0].top);
  EXPECT_EQ(f[2].left, f[0].left);
  EXPECT_GT(f[3].top, f[2].top);
  EXPECT_GT(f[4].top, f[3].top);
  EXPECT_EQ(f[5].top, f[4].top);
  EXPECT_EQ(f[5].left, f[1].left);
  const long screenW = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
  if (screenW > 0) {
    const int middle = (layoutSeen.dialog.left + layoutSeen.dialog.right) / 2;
    EXPECT_NEAR(middle, screenW / 2, 12);
  }
}

}  // namespace
