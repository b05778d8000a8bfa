// Applet parameters: the ".param" grammar and the Java source scan read
// from fixtures, their dialog pages, Retain, the size check, and APPLET
// insertion undone to the exact bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tools/page_snapshot/page_render.h"
#include "applets/applet_params.h"
#include "edit/text_edit.h"
#include "view/position.h"
#include "base/mem.h"
#include "document/filenames.h"
#include "document/page.h"
#include "document/services.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/selection_view.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Reads in binary so line ends reach the parsers unchanged. A fixture that cannot be opened gives
// an empty string, not an error, so a wrong path shows up as failed expectations further on.
std::string Fixture(const char* name) {
  std::ifstream in(std::string(BRELVO_FIXTURES) + "/applets/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Turns the entry indices of a page into names, in page order, so a page can be compared as one
// list. Each index must lie within the entries; nothing checks it here.
std::vector<std::string> Names(const std::vector<ParamEntry>& e, const std::vector<int>& idx) {
  std::vector<std::string> out;
  for (int i : idx) out.push_back(e[static_cast<size_t>(i)].name);
  return out;
}

// Nine different names (one asked twice, a call with no quoted name
// skipped) fill two pages: eight, then the ninth.
TEST(AppletJavaScan, NineNamesGiveTwoPages) {
  const auto e = AppletJavaScan(Fixture("Ticker.java"));
  EXPECT_EQ(AppletParamPageCount(e), 2);
  EXPECT_EQ(Names(e, AppletParamPage(e, 0)), (std::vector<std::string>{"message", "speed", "colour", "width2",
                                                                       "font", "size", "align", "border"}));
  // Pages count from 0, so page 1 is the second one, holding only the ninth name.
  EXPECT_EQ(Names(e, AppletParamPage(e, 1)), (std::vector<std::string>{"target"}));
  // The source scan gives no title of its own here, so the title is built from the applet name
  // passed in; the description file below takes it from a title record instead.
  EXPECT_EQ(AppletParamPageTitle(e, 1, "Ticker"), "Parameters for Ticker");
  // The scan yields names without values; a value arrives only when the page's own list is merged
  // in.
  for (const ParamEntry& p : e) EXPECT_FALSE(p.hasValue) << p.name;
}

TEST(AppletParamFile, RecordsKindsAndChoices) {
  const auto e = AppletParamFileRead(Fixture("Ticker.param"));
  // One expected record. A null value stands for hasValue being false, and then the value text
  // itself is not compared.
  struct Want {
    const char* name;
    ParamKind kind;
    const char* value;  // null: none
    bool copy;
  };
  // The rows stand in file order, and the checks after the loop address entries by position (3 is
  // the choice list, 4 the picture, 6 the link), so a row added in the middle shifts those
  // numbers. Names are compared exactly: "align " keeps its trailing blank.
  const Want want[] = {
      {"Ticker settings", kParamTitle, nullptr, false},
      {"What the ticker shows and how.", kParamTextLine, nullptr, false},
      {"message", kParamText, "Hello there", false},
      {"align ", kParamChoice, "centre", false},
      {"picture", kParamImageUrl, "dot.gif", true},  // the first letter of "imageurl"
      {"background", kParamImageUrl, nullptr, true},
      {"link", kParamUrl, "next.html", false},        // the first letter of "url"
      {"heading", kParamTitle, nullptr, false},       // "t": title before text
      {"", kParamPageBreak, nullptr, false},
      {"More", kParamTitle, nullptr, false},
      {"plain", kParamText, nullptr, false},
      {"loose", kParamText, nullptr, false},
      {"{odd} stays a parameter", kParamText, nullptr, false},
  };
  // Has to stop the test on a mismatch, because the loop runs over the parsed entries and indexes
  // the table with the same counter.
  ASSERT_EQ(e.size(), std::size(want));
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(e[i].name, want[i].name);
    EXPECT_EQ(e[i].kind, want[i].kind);
    EXPECT_EQ(e[i].hasValue, want[i].value != nullptr);
    if (want[i].value) EXPECT_EQ(e[i].value, want[i].value);
    // Only the copy bit is compared, so other flags on an entry do not matter to this test.
    EXPECT_EQ((e[i].flags & kParamCopy) != 0, want[i].copy);
  }
  // The brace list: three items trimmed, the default among them.
  EXPECT_EQ(e[3].choices, (std::vector<std::string>{"left", "centre", "right"}));
  // The type text is kept apart from the kind. Entry 6 shows that a type can be present and empty,
  // which differs from having none, so hasType must be tested as well as type.
  EXPECT_EQ(e[4].type, "image");
  EXPECT_TRUE(e[6].hasType);
  EXPECT_EQ(e[6].type, "");
  // A title record names its page; {next} starts another.
  EXPECT_EQ(AppletParamPageCount(e), 2);
  // Page 0 holds two title records, "Ticker settings" and later "heading"; the later one names the
  // page. The title after the page break, "More", belongs to page 1.
  EXPECT_EQ(AppletParamPageTitle(e, 0, "Ticker"), "heading");
  EXPECT_EQ(AppletParamPageTitle(e, 1, "Ticker"), "More");
}

TEST(AppletParamFile, KindWordPrefixes) {
  struct Case {
    const char* line;
    ParamKind kind;
  };
  // The word in braces is matched as a prefix of a kind word, in a fixed order. An empty word fits
  // the first, imageurl; "t" fits title before text, while "te" can only be text. "imageurls" is
  // longer than the kind word and "x" begins none, so both fall back to a plain text parameter.
  // Blanks around the word are ignored.
  const Case cases[] = {
      {"p={}", kParamImageUrl},     {"p={i}", kParamImageUrl}, {"p={imageurl}", kParamImageUrl},
      {"p={ima}", kParamImageUrl},  {"p={u}", kParamUrl},      {"p={url}", kParamUrl},
      {"p={t}", kParamTitle},       {"p={te}", kParamTextLine}, {"p={text}", kParamTextLine},
      {"p={imageurls}", kParamText}, {"p={x} v", kParamText},  {"p={ url } v", kParamUrl},
  };
  for (const Case& c : cases) {
    const auto e = AppletParamFileRead(c.line);
    ASSERT_EQ(e.size(), 1u) << c.line;
    EXPECT_EQ(e[0].kind, c.kind) << c.line;
  }
}

// A parameter of the page that the description does not name is not shown
// but kept with Retain; without Retain OK drops it. An empty described
// parameter is not listed; the list's values replace the described ones.
TEST(AppletParamMerge, RetainKeepsAnUndescribedParameter) {
  // Each entry is the parameter text, whether it has a type, and the type. Of these names only
  // "speed" is among the nine the scan finds; "extra" and "flag" are undescribed, and "flag" also
  // has no "=" and so no value.
  const std::vector<AppletListEntry> list = {{"speed=9", false, ""}, {"extra=kept", true, "text/plain"},
                                             {"flag", false, ""}};
  for (bool retain : {false, true}) {
    // Scanned afresh for each pass, because the merge changes the entries in place.
    auto e = AppletJavaScan(Fixture("Ticker.java"));
    AppletParamMerge(&e, list, "", "", "");
    EXPECT_TRUE(AppletParamHasMarked(e));
    // The undescribed entries stay in the vector but belong to no page, so every page has to be
    // searched to show that "extra" is not offered.
    for (int page = 0; page < AppletParamPageCount(e); ++page)
      for (const std::string& n : Names(e, AppletParamPage(e, page))) EXPECT_NE(n, "extra");
    // The eight described names without a value are left out either way. Retain decides only about
    // the two marked ones: without it one text comes back, with it three, in the order of the
    // page's list.
    const auto back = AppletParamWriteBack(e, retain);
    std::vector<std::string> texts;
    for (const auto& b : back) texts.push_back(b.text);
    if (retain) EXPECT_EQ(texts, (std::vector<std::string>{"speed=9", "extra=kept", "flag"}));
    else EXPECT_EQ(texts, (std::vector<std::string>{"speed=9"}));
    // The type has to survive both the merge and the write-back, so it is looked up on the entry
    // that came in with one.
    if (retain) EXPECT_EQ(back[1].type, "text/plain");
  }
}

TEST(AppletParamMerge, NameWidthHeightTakeTheDialogFields) {
  auto e = AppletParamFileRead("Name=x\nWIDTH\nheight=5\nother=1\n");
  // The last three arguments are the dialog's name, width and height. They replace the entries of
  // those names whatever their case, and the written text keeps the file's spelling. WIDTH had no
  // value and gains 120; the empty height field leaves height=5 alone.
  AppletParamMerge(&e, {}, "clock", "120", "");
  const auto back = AppletParamWriteBack(e, false);
  std::vector<std::string> texts;
  for (const auto& b : back) texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Name=clock", "WIDTH=120", "height=5", "other=1"}));
}

TEST(AppletSizeField, BadWidthCases) {
  struct Case {
    const char* text;
    bool ok;
  };
  // An empty field is accepted as no size given, but a single blank is refused, since it is not
  // empty and holds no number. Leading blanks, a plus sign and trailing letters are tolerated: "
  // 40px" counts as 40. What is read must be above zero.
  const Case cases[] = {{"", true},      {"1", true},   {"150", true}, {" 40px", true}, {"+3", true},
                        {"0", false},    {"00", false}, {"-5", false}, {"px", false},   {" ", false}};
  for (const Case& c : cases) EXPECT_EQ(AppletSizeFieldOk(c.text), c.ok) << '"' << c.text << '"';
}

class AppletInsertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    StyleInit(nullptr);
    xvtk_font_set_test_override(true);
    ViewLineStateForgetAll();
    // The copy must be taken before the next line fills undo entries into the live table in place;
    // TearDown installs this copy again so later tests see the services as they were.
    saved = DocServicesGet();
    UndoServicesFill(&DocServicesGet());
  }
  void TearDown() override {
    // A test that ends before Show has built a view leaves nothing to free.
    if (view) {
      // The pane is read out first because the view is gone after FreeView, and the pane window
      // has to be destroyed separately.
      XvtWindow pane = view->screenWindow;
      page_render::FreeView(view, view->topState);
      if (pane) xvt_vobj_destroy(pane);
    }
    ViewLineStateForgetAll();
    while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
    xvtk_font_set_test_override(false);
    xvt_test_destroy_windows();
    DocServicesInstall(saved);
  }
  // Parses the text and lays it out in a 600 by 400 pane without drawing it. Call it once in a
  // test: TearDown frees only the view stored last.
  void Show(const std::string& html) {
    DocInfo* doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    // The URL belongs to the document, so the old one is released and the new one allocated with
    // the matching base/mem.h functions.
    myfree(doc->url);
    doc->url = mystrdup("/tmp/applet-insert.html");
    view = ViewNew(doc);
    view->topState = new TopWindowState();
    // The rectangle runs top, left, bottom, right, so height comes before width here, while
    // UsePane takes width first.
    XvtRect r{0, 0, 400, 600};
    XvtWindow win = xvt_win_create(W_DOC, &r, "insert", 0, xvt_test_app(), 0, nullptr, 0);
    page_render::UsePane(view, win, 600, 400);
    view->window = win;
    ViewRelayout(view);
  }
  // Writes the paragraph tree depth first as each code in brackets followed by its bytes, so a
  // change of structure shows as well as a change of text. The stored length is used, not a
  // terminator.
  static void Texts(const Para* p, std::string* out) {
    for (; p; p = p->next) {
      *out += "[" + std::to_string(p->code) + "]";
      if (p->text) out->append(p->text, p->length);
      Texts(p->child, out);
    }
  }
  std::string All() {
    std::string s;
    Texts(view->doc->root, &s);
    return s;
  }
  // The first laid-out paragraph with text, or null. The tests ask again after an insertion
  // instead of keeping the earlier pointer, since an edit can replace the layout.
  vpara* FirstText() {
    for (vpara* vp = view->vparaRoot; vp; vp = VparaNext(vp))
      if (vp->para && vp->para->text && vp->para->length) return vp;
    return nullptr;
  }
  View* view = nullptr;
  DocServices saved;
};

// At a caret: APPLET, each PARAM after a line feed, the end item; one undo
// step takes the page back to its exact bytes.
TEST_F(AppletInsertTest, CaretInsertionUndoneToTheExactBytes) {
  Show("<P>before after");
  vpara* vp = FirstText();
  ASSERT_NE(vp, nullptr);
  const std::string before = All();
  const std::string para(vp->para->text, vp->para->length);
  ViewCaretAt(view, vp, static_cast<int32_t>(para.find("after")));
  AppletFields f;
  f.classUrl = "classes/Ticker.class";
  f.width = "120";
  f.height = "40";
  f.align = 1;
  // Three shapes of parameter: a value containing quotes, a name with no value, and one with a
  // type.
  f.params = {{"message=Hi \"there\"", false, ""}, {"flag", false, ""}, {"pic=a.gif", true, "image/gif"}};
  ASSERT_EQ(AppletInsert(view, f), AppletInsertResult::kDone);
  const std::string now(FirstText()->para->text, FirstText()->para->length);
  // The expected bytes come from the same builder the insertion may use, so this find shows only
  // that the items stand together in the text; the attribute checks below show what they say.
  const std::string items = AppletStartItems(f) + edit_text::EndItem(TAG_APPLET);
  EXPECT_NE(now.find(items), std::string::npos);
  // What the items say, read back.
  const char* start = std::strstr(now.c_str(), items.c_str());
  char buf[100];
  ASSERT_NE(html_item_attr(start, buf, sizeof buf, "CODE"), 0);
  // The class URL is split after its last slash: "classes/Ticker.class" gives CODE "Ticker.class"
  // and CODEBASE "classes/".
  EXPECT_STREQ(buf, "Ticker.class");
  ASSERT_NE(html_item_attr(start, buf, sizeof buf, "CODEBASE"), 0);
  EXPECT_STREQ(buf, "classes/");
  ASSERT_NE(html_item_attr(start, buf, sizeof buf, "ALIGN"), 0);
  EXPECT_STREQ(buf, "Middle");
  // Stepping over the APPLET item by its length lands on the line feed, and one byte further on
  // the first PARAM.
  const char* param = start + html_item_len(start);
  ASSERT_EQ(*param, '\n');
  ++param;
  ASSERT_EQ(html_item_code(param), TAG_PARAM);
  ASSERT_NE(html_item_attr(param, buf, sizeof buf, "VALUE"), 0);
  // However the item writes the inner quotes, reading the attribute must give back the text that
  // was entered.
  EXPECT_STREQ(buf, "Hi \"there\"");
  EXPECT_TRUE(view->doc->flags & kDocModified);
  ViewUndo(view);
  EXPECT_EQ(All(), before);
}

// A range becomes the applet's content; a selected applet is replaced
// with what it held kept; a zero width changes nothing.
TEST_F(AppletInsertTest, RangeBecomesContentAndZeroWidthIsRefused) {
  Show("<P>one two three");
  vpara* vp = FirstText();
  const std::string para(vp->para->text, vp->para->length);
  // The end offset is exclusive: "two" is three bytes long.
  const int32_t from = static_cast<int32_t>(para.find("two")), to = from + 3;
  // Both ends lie in one paragraph and carry kPosText, so the offsets are taken as positions in
  // its text.
  auto select = [&](vpara* p, int32_t a, int32_t b) {
    ViewSelection sel;
    sel.anchor.vp = sel.end.vp = p;
    sel.anchor.offset = a;
    sel.end.offset = b;
    sel.anchor.flags = sel.end.flags = kPosText;
    ViewSetSelection(view, &sel);
  };
  select(vp, from, to);
  const std::string before = All();
  AppletFields bad;
  bad.classUrl = "A.class";
  bad.width = "0";
  // The refusal must come before any edit, and it must leave no undo step either, or the two undos
  // at the end would not reach the starting bytes.
  EXPECT_EQ(AppletInsert(view, bad), AppletInsertResult::kBadWidth);
  EXPECT_EQ(All(), before);

  AppletFields f;
  f.classUrl = "A.class";
  f.params = {{"x=1", false, ""}};
  ASSERT_EQ(AppletInsert(view, f), AppletInsertResult::kDone);
  std::string now(FirstText()->para->text, FirstText()->para->length);
  const std::string element = AppletStartItems(f) + "two" + edit_text::EndItem(TAG_APPLET);
  ASSERT_NE(now.find(element), std::string::npos) << now;

  // Editing it: the whole element selected, new attributes and PARAMs, the
  // content kept.
  vp = FirstText();
  const int32_t at = static_cast<int32_t>(now.find(element));
  // The selection covers the element exactly, from its start items to its end item. That makes the
  // next insertion replace the applet instead of wrapping a second one around it.
  select(vp, at, at + static_cast<int32_t>(element.size()));
  AppletFields g;
  g.classUrl = "B.class";
  g.name = "b";
  g.params = {{"y=2", false, ""}};
  ASSERT_EQ(AppletInsert(view, g), AppletInsertResult::kDone);
  now.assign(FirstText()->para->text, FirstText()->para->length);
  EXPECT_NE(now.find(AppletStartItems(g) + "two" + edit_text::EndItem(TAG_APPLET)), std::string::npos) << now;
  EXPECT_EQ(now.find("A.class"), std::string::npos);
  ViewUndo(view);
  // One undo for each successful insertion: the first brings back the A.class element, the second
  // the plain text.
  ViewUndo(view);
  EXPECT_EQ(All(), before);
}

}  // namespace

namespace {

// Where an image parameter's picture goes: next to the page under its base
// name when it is to be copied from elsewhere, or when a page on a server
// uses a local picture; a picture already beside the page stays, and a
// different picture of that name beside a local page is not overwritten.
TEST(AppletImageCopy, PlansTheCopyNextToThePage) {
  // The process id keeps runs going on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "applet_copy_" + std::to_string(::getpid());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/p/img' '" + dir + "/local'").c_str()), 0);
  auto write = [](const std::string& path, const char* bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  write(dir + "/p/img/a.gif", "GIF89a-a");
  write(dir + "/p/img/same.gif", "GIF89a-same");
  write(dir + "/p/same.gif", "GIF89a-same");
  write(dir + "/p/img/other.gif", "GIF89a-new");
  // With other.gif and other2.gif both taken by different pictures, the copy of img/other.gif has
  // to move on to other3.gif. same.gif has equal bytes in both places, so it needs no copy and
  // only the value changes.
  write(dir + "/p/other.gif", "GIF89a-old");
  write(dir + "/p/other2.gif", "GIF89a-older");
  write(dir + "/local/pic.gif", "GIF89a-pic");
  const std::string page = dir + "/p/page.html";
  // The value in the page after planning is checked in every case; source and dest count only
  // where a copy is expected.
  struct Case {
    std::string page, value;
    bool copyFlag;
    bool copy;
    std::string source, dest, after;
  };
  const Case cases[] = {
      {page, "img/a.gif", true, true, dir + "/p/img/a.gif", dir + "/p/a.gif", "a.gif"},
      {page, "img/a.gif", false, false, "", "", "img/a.gif"},
      {page, "a.gif", true, false, "", "", "a.gif"},
      {page, "img/same.gif", true, false, "", "", "same.gif"},
      {page, "img/other.gif", true, true, dir + "/p/img/other.gif", dir + "/p/other3.gif", "other3.gif"},
      {"http://h.test/d/page.html", dir + "/local/pic.gif", false, true, dir + "/local/pic.gif",
       "http://h.test/d/pic.gif", "pic.gif"},
      {"http://h.test/d/page.html", "img/b.gif", false, false, "", "", "img/b.gif"},
      {"http://h.test/d/page.html", "http://o.test/x/c.gif?v=1", true, true, "http://o.test/x/c.gif?v=1",
       "http://h.test/d/c.gif", "c.gif"},
      {"", "img/a.gif", true, false, "", "", "img/a.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page + " " + c.value);
    const AppletImageCopy plan = AppletParamImageCopyPlan(c.page.c_str(), nullptr, c.value, c.copyFlag, nullptr);
    EXPECT_EQ(plan.copy, c.copy);
    EXPECT_EQ(plan.value, c.after);
    if (c.copy) {
      EXPECT_EQ(plan.source, c.source);
      EXPECT_EQ(plan.dest, c.dest);
    }
  }
  // A name the file system would not take is made one it takes.
  write(dir + "/p/img/my pic.gif", "GIF89a");
  // The replacement name is not fixed here: it need only pass the file name check, and the
  // destination must use that same name, or the page would point at a file that was never written.
  const AppletImageCopy fixed = AppletParamImageCopyPlan(page.c_str(), nullptr, "img/my pic.gif", true, nullptr);
  EXPECT_TRUE(fixed.copy);
  EXPECT_FALSE(FileNameInvalid(fixed.value.c_str(), nullptr, nullptr, 0)) << fixed.value;
  EXPECT_EQ(fixed.dest, dir + "/p/" + fixed.value);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
