// A page's own style sheet (LINK REL=STYLE): fetched once from the server
// or read from disk, and the page laid out in its fonts; a missing, wrong
// or malformed sheet says so and leaves the page as it was. The Font
// Preferences dialog shows the preferred fonts, and OK lays the pages out
// in the new ones and keeps them in the preference file.
#include <fstream>

#include "../net/peers.h"
#include "platform/net/sock.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_font.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/style.h"

namespace {

uint32_t RealTicks() { return WallClockTicks(); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Page(const char* title, const char* styleHref) {
  std::string head = std::string("<HTML><HEAD><TITLE>") + title + "</TITLE>";
  if (styleHref) head += std::string("<LINK REL=STYLE HREF=\"") + styleHref + "\">";
  return head + "</HEAD><BODY><P>Words in the normal style of the sheet<P>and more of them</BODY></HTML>";
}

// A sheet whose normal paragraphs are 24-point Arial.
const char kBigSheet[] = "STYLE\r\nNormal: \"Arial\" 24 0x0 0 0 11 0 \"-\"\r\n";

class StyleSheetRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    std::string error;
    const TickSource old = net_set_tick_source(RealTicks);
    peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    www = peer->dir() + "/www/";
    Write(www + "plain.html", Page("Plain", nullptr));
  }
  void TearDown() override {
    ShellRun::TearDown();
    peer.reset();
  }
  // Opens a URL in the first window and waits until it shows, laid out.
  void Open(const std::string& url, const char* title) {
    PageWindow* pw = Window();
    XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
    xvt_vobj_set_title(loc, "");
    ASSERT_TRUE(xvt_test_ctl_type(loc, url.c_str()));
    ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
    ASSERT_TRUE(TickUntil([&] { return Shows(title) && !crud_busy(); })) << url;
    ASSERT_TRUE(Shows(title));
  }
  // The height of the plain page, laid out in the default sheet.
  int PlainHeight() {
    Start({peer->base() + "/plain.html"});
    EXPECT_TRUE(TickUntil([&] { return Shows("Plain"); }));
    return Window() ? Window()->view->documentHeight : 0;
  }
  std::unique_ptr<TestPeer> peer;
  std::string www;
};

long NormalSize(const View* v) { return xvt_font_get_size(v->styleSheet->paraStyles[kParaNormal].font); }

TEST_F(StyleSheetRun, ServersSheetIsFetchedOnceAndThePageLaidOutInIt) {
  Write(www + "big.stl", kBigSheet);
  Write(www + "styled.html", Page("Styled", "big.stl"));
  Write(www + "again.html", Page("Again", "/big.stl"));
  const int plain = PlainHeight();
  ASSERT_GT(plain, 0);
  Open(peer->base() + "/styled.html", "Styled");
  View* v = Window()->view;
  ASSERT_NE(v->styleSheet, BuiltinStyleSheet());
  EXPECT_EQ(std::string(v->styleSheet->path), peer->base() + "/big.stl");
  EXPECT_EQ(NormalSize(v), 24);
  char family[64] = {};
  xvt_font_get_family(v->styleSheet->paraStyles[kParaNormal].font, family, sizeof family);
  EXPECT_STREQ(family, "Arial");
  EXPECT_EQ(v->doc->styleSheet, v->styleSheet);
  EXPECT_GT(v->documentHeight, plain + 10);  // two lines of 24 points instead of 12
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  // A second page naming the same sheet shares it: no second fetch.
  StyleSheet* first = v->styleSheet;
  Open(peer->base() + "/again.html", "Again");
  EXPECT_EQ(Window()->view->styleSheet, first);
  int sheets = 0;
  for (StyleSheet* s = BuiltinStyleSheet(); s; s = s->next) sheets += s->path && std::string(s->path).find("big.stl") != std::string::npos;
  EXPECT_EQ(sheets, 1);
}

TEST_F(StyleSheetRun, LocalSheetIsReadWithThePage) {
  Write(userDir + "/big.stl", kBigSheet);
  Write(userDir + "/local.html", Page("Local", "big.stl"));
  Start({userDir + "/local.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Local"); }));
  View* v = Window()->view;
  EXPECT_EQ(NormalSize(v), 24);
  EXPECT_EQ(std::string(v->styleSheet->path), userDir + "/big.stl");
}

TEST_F(StyleSheetRun, APageFromAServerNeverHasALocalFileRead) {
  Write(userDir + "/big.stl", kBigSheet);
  Write(www + "sneaky.html", Page("Sneaky", ("file://" + userDir + "/big.stl").c_str()));
  Start({peer->base() + "/plain.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Plain"); }));
  Open(peer->base() + "/sneaky.html", "Sneaky");
  EXPECT_EQ(Window()->view->styleSheet, BuiltinStyleSheet());
  EXPECT_EQ(StyleSheetFind(("file://" + userDir + "/big.stl").c_str(), nullptr, nullptr), nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// Opening a sheet's URL while the sheet is being fetched does not take the
// sheet's fetch over as a page fetch: the sheet still gets its answer.
TEST_F(StyleSheetRun, OpeningTheSheetsUrlLeavesItsFetchAlone) {
  SilentServer slow;
  Start({peer->base() + "/plain.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Plain"); }));
  StyleSheet* sheet = StyleSheetGet(slow.Url().c_str(), nullptr, nullptr);
  ASSERT_NE(sheet, nullptr);
  Tick(3);
  xvt_test_push_answer(1);  // "... is already being loaded"
  EXPECT_EQ(StartFetchJob(slow.Url().c_str(), Window()->view, 0, kFetchBrowse, nullptr), nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  bool styleJob = false;
  for (CrudRequest* r = crud_active_queue(); r && r->type != kCrudQueueHead; r = r->next)
    if (r->on_complete == PageFetchDone && r->user) {
      auto* job = static_cast<FetchJob*>(r->user);
      styleJob |= job->style == sheet && (job->flags & kFetchBackground);
    }
  EXPECT_TRUE(styleJob);
  xvt_test_push_answer(1);  // the sheet's fetch fails when the server goes
}

struct BadSheet {
  const char* name;
  const char* href;
  const char* file;  // served under this name (null: nothing)
  const char* body;
  const char* said;  // the message, after "http://ADDR:PORT/"
};
void PrintTo(const BadSheet& c, std::ostream* os) { *os << c.name; }

class BadSheets : public StyleSheetRun, public testing::WithParamInterface<BadSheet> {};

TEST_P(BadSheets, SayWhyAndLeaveThePageInTheDefaultLook) {
  const BadSheet& c = GetParam();
  if (c.file) Write(www + c.file, c.body);
  Write(www + "styled.html", Page("Styled", c.href));
  const int plain = PlainHeight();
  xvt_test_push_answer(1);
  Open(peer->base() + "/styled.html", "Styled");
  View* v = Window()->view;
  ASSERT_TRUE(TickUntil([&] { return xvt_test_pending_answers() == 0 && Shows("Styled"); }));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find(peer->base() + "/" + c.said), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_EQ(v->styleSheet, BuiltinStyleSheet());
  EXPECT_EQ(v->doc->styleSheet, BuiltinStyleSheet());
  EXPECT_STREQ(v->doc->styleHref, c.href);  // the page still names it
  EXPECT_EQ(v->documentHeight, plain);
  for (StyleSheet* s = BuiltinStyleSheet()->next; s; s = s->next)
    EXPECT_EQ(std::string(s->path).find(c.href), std::string::npos) << "the sheet stays loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BadSheets,
    testing::Values(BadSheet{"Missing", "none.stl", nullptr, "", "none.stl for reading a style."},
                    BadSheet{"NotAStyle", "junk.stl", "junk.stl", "<HTML>no style</HTML>\n",
                             "junk.stl does not contain a style."},
                    BadSheet{"WrongType", "sheet.txt", "sheet.txt", kBigSheet, "sheet.txt for reading a style."}),
    [](const testing::TestParamInfo<BadSheet>& i) { return std::string(i.param.name); });

// --- Font Preferences -------------------------------------------------------

class FontPrefsRun : public ShellRun {
 protected:
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    StylePrefs() = StyleFontPrefs();
    StyleBuiltinSetFonts();
    ShellRun::TearDown();
  }
};

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
std::string Sel(XvtWindow dlg, short id) {
  XvtWindow l = Ctl(dlg, id);
  char buf[100] = {};
  const int i = xvt_list_get_sel_index(l);
  return i < 0 ? "" : xvt_list_get_elt(l, i, buf, sizeof buf);
}
int Row(XvtWindow dlg, short id, const char* text) {
  XvtWindow l = Ctl(dlg, id);
  char buf[100];
  for (int i = 0; i < xvt_list_count_all(l); ++i)
    if (std::string(xvt_list_get_elt(l, i, buf, sizeof buf)) == text) return i;
  return -1;
}

struct Shown {
  std::string normal, fixed, normalSize, fixedSize;
  int sizes = 0;
};
Shown shown;

TEST_F(FontPrefsRun, OkLaysThePagesOutInTheNewFontsAndKeepsThem) {
  Write(userDir + "/Dunmarq.prf", "");
  Write(userDir + "/p.html", Page("P", nullptr));
  Start({userDir + "/p.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("P"); }));
  PageWindow* pw = Window();
  const int before = pw->view->documentHeight;
  shown = Shown();
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    shown = {Sel(dlg, 6), Sel(dlg, 5), Sel(dlg, 8), Sel(dlg, 7), xvt_list_count_all(Ctl(dlg, 8))};
    xvt_list_set_sel(Ctl(dlg, 6), Row(dlg, 6, "Arial"), true);
    xvt_list_set_sel(Ctl(dlg, 8), Row(dlg, 8, "18"), true);
    xvt_list_set_sel(Ctl(dlg, 7), Row(dlg, 7, "14"), true);
    xvt_test_ctl_click(Ctl(dlg, 1));
  });
  MenuCommand(pw, 1245);
  // What the dialog showed: the preferred fonts.
  EXPECT_EQ(shown.normal, "Times New Roman");
  EXPECT_EQ(shown.fixed, "Courier New");
  EXPECT_EQ(shown.normalSize, "12");
  EXPECT_EQ(shown.fixedSize, "10");
  EXPECT_EQ(shown.sizes, 5);
  // The built-in sheet and the page follow; headings keep their sizes.
  StyleSheet* b = BuiltinStyleSheet();
  EXPECT_EQ(xvt_font_get_size(b->paraStyles[kParaNormal].font), 18);
  EXPECT_EQ(xvt_font_get_size(b->paraStyles[kParaPre].font), 14);
  EXPECT_EQ(xvt_font_get_size(b->paraStyles[kParaHeader1].font), 24);
  char family[64] = {};
  xvt_font_get_family(b->paraStyles[kParaNormal].font, family, sizeof family);
  EXPECT_STREQ(family, "Arial");
  PagePaneRefresh(pw);
  EXPECT_GT(pw->view->documentHeight, before);
  const std::string file = FileBytes(PrefsPath());
  EXPECT_NE(file.find("Normal Font: Arial-18\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Mono Font: Courier New-14\r\n"), std::string::npos) << file;
}

TEST_F(FontPrefsRun, CancelChangesNothingAndSizesRoundUp) {
  Write(userDir + "/Dunmarq.prf", "");
  Write(userDir + "/p.html", Page("P", nullptr));
  Start({userDir + "/p.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("P"); }));
  StylePrefs().normalSize = 13;  // between the offered sizes: the next one up
  StylePrefs().fixedSize = 40;   // above them all: the largest
  StylePrefs().fixedFamily = "liberation mono";
  shown = Shown();
  xvt_dlg_set_modal_script([](XvtWindow dlg) {
    shown = {Sel(dlg, 6), Sel(dlg, 5), Sel(dlg, 8), Sel(dlg, 7), 0};
    xvt_list_set_sel(Ctl(dlg, 8), 0, true);
    xvt_test_ctl_click(Ctl(dlg, 2));
  });
  MenuCommand(Window(), 1245);
  EXPECT_EQ(shown.normalSize, "14");
  EXPECT_EQ(shown.fixedSize, "18");
  EXPECT_EQ(shown.fixed, "Liberation Mono");
  EXPECT_EQ(StylePrefs().normalSize, 13);
  EXPECT_EQ(xvt_font_get_size(BuiltinStyleSheet()->paraStyles[kParaNormal].font), 12);
}

}  // namespace
