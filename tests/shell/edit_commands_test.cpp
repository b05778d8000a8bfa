// Editing through the page window: every command of the page menu bar
// reaching its entry (a recording of the calls), and a whole editing
// session driven through the window's own events down to the saved bytes.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "edit/copied_urls.h"
#include "edit/format.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "shell/busy.h"
#include "shell/clipboard_cmds.h"
#include "shell/dispatch.h"
#include "shell/menu_state.h"
#include "element_dialog_support.h"
#include "location_script.h"
#include "shell_harness.h"
#include "document/deferred_ids.h"
#include "document/para_check.h"
#include "document/paras.h"
#include "document/undo.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test_dlg.h"

namespace {

struct Call {
  std::string entry;
  long arg;
  bool shift;
};
std::vector<Call> calls;

void Collect(const std::vector<XvtMenuItem>& items, std::vector<long>* out) {
  for (const XvtMenuItem& it : items) {
    if (!it.children.empty()) Collect(it.children, out);
    else if (!it.separator && it.tag) out->push_back(it.tag);
  }
}

void Command(PageWindow* pw, long tag, bool shift = false) { MenuCommand(pw, tag, shift); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The pane point in the middle of the character at `offset` of leaf `leaf`.
XvtPoint PointAt(View* v, int leaf, int32_t offset) {
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (int i = 0; i < leaf && vp; ++i) vp = VparaNextLeaf(vp);
  ViewPosition pos;
  ViewGetPosition(v, nullptr, vp->para->id, offset, &pos);
  pos.flags = kPosText;
  ViewCompletePosition(v, &pos);
  XvtPoint at{};
  at.h = static_cast<short>(pos.x + 2 - v->scrollX);
  at.v = static_cast<short>(pos.y + pos.lineAscent / 2 + 1 - v->scrollY);
  return at;
}

class EditRun : public ShellRun {
 protected:
  void TearDown() override {
    PageCommandSetRecorder(nullptr);
    LocationAnswersDone();
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& html, const char* title) {
    page = userDir + "/page.html";
    WriteFile(page, html);
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows(title); }));
    return Window();
  }
  // Saves the page and gives its file without line ends and blanks (the
  // writer indents and breaks lines).
  std::string SavedFlat(PageWindow* pw) {
    Command(pw, 1073);  // Save
    TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }, 200);
    std::string body;
    for (char c : ReadFile(page))
      if (c != '\r' && c != '\n' && c != ' ') body += c;
    return body;
  }
  std::string page;
};

// The page as the writer gives it.
std::string Written(View* v) { return PageHtml(v); }

TEST_F(EditRun, EveryPageMenuCommandReachesItsEntry) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY><P>x</P></BODY></HTML>", "T");
  ASSERT_NE(pw, nullptr);
  XvtMenuBar* bar = xvt_res_get_menu(1053);
  ASSERT_NE(bar, nullptr);
  std::vector<long> tags;
  Collect(bar->menus, &tags);
  xvt_res_free_menu(bar);
  PageCommandSetRecorder([](const char* entry, long arg, bool shift) { calls.push_back({entry, arg, shift}); });
  std::vector<long> notAvailable;
  for (long tag : tags) {
    calls.clear();
    Command(pw, tag);
    ASSERT_EQ(calls.size(), 1u) << "command " << tag << " reached no entry";
    if (calls[0].entry == "not available") notAvailable.push_back(tag);
  }
  // The entries and arguments of a sample of the table, as the menu shows them.
  struct Want {
    long tag;
    const char* entry;
    long arg;
  } want[] = {
      {1073, "CmdSaveEntry", 0},      {1074, "CmdSaveAsEntry", 0},   {32026, "CmdUndo", 0},
      {1088, "CmdRedo", 0},           {32029, "CmdPaste", 0},        {1097, "CmdPaste", 0},
      {1121, "CmdTypeStyleEntry", 0}, {1122, "CmdTypeStyleEntry", 0x70}, {1123, "CmdTypeStyleEntry", 0x75},
      {1124, "CmdTypeStyleEntry", 0x7D}, {1127, "CmdTypeStyleEntry", 0x77}, {1140, "CmdTypeStyleEntry", 0x7E},
      {1142, "CmdFontBigger", 0},     {1143, "CmdFontSmaller", 0},   {1148, "TextColorApply", 0},
      {1163, "TextColorApply", 15},   {1166, "CmdHeading", 1},       {1171, "CmdHeading", 6},
      {1179, "CmdAlign", 0},          {1182, "CmdAlign", 3},         {1183, "CmdAlign", -1},
      {1059, "CmdOpenRecent", 0},     {1070, "CmdOpenRecent", 11},   {1105, "CmdLineBreak", 0},
      {1254, "CmdBackward", 0},       {1107, "CmdLink", 0},          {1202, "CmdCreateTable", 0},
      {1173, "CmdParagraphKind", 0x36}, {1174, "CmdParagraphKind", 0x38}, {1175, "CmdParagraphKind", 0x3A},
      {1099, "CmdFind", 0},           {1100, "CmdFindNext", 0},
      {1177, "CmdNewParagraph", 0},   {1186, "CmdList", 0x33},       {1187, "CmdList", 0x32},
      {1188, "CmdList", 0x31},        {1190, "CmdDefinitionTerm", 0}, {1191, "CmdDefinitionItem", 0},
      {32452, "HelpShowPage", 32452}, {1270, "HelpShowPage", 1270},
      {1245, "FontPrefsDialog", 142},
  };
  for (const Want& w : want) {
    calls.clear();
    Command(pw, w.tag);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry, w.entry) << w.tag;
    if (std::string(w.entry) != "not available") {
      EXPECT_EQ(calls[0].arg, w.arg) << w.tag;
    }
  }
  // Forced Line Break with Shift carries it to the entry.
  calls.clear();
  Command(pw, 1105, true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].shift);
  // No command of the page window answers "not available" any more.
  EXPECT_EQ(notAvailable, std::vector<long>{});
  std::printf("page window commands answering \"not available\": %zu of %zu\n", notAvailable.size(), tags.size());
  PageCommandSetRecorder(nullptr);
}

TEST_F(EditRun, ClickSelectTypeFormatUndoAndSave) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>Edit</TITLE></HEAD><BODY><P>Hello world here</P></BODY></HTML>", "Edit");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  // Double-click the word "world".
  xvt_test_double_click(pw->pane, PointAt(v, 0, 7));
  xvt_test_step();
  ASSERT_FALSE(SelectionIsCaret(v->selection));
  Command(pw, 1122);  // Bold
  // Typing replaces the selected word, in bold.
  xvt_test_type(pw->pane, "big world");
  Tick();
  xvt_test_key(pw->pane, XvtTestKey::Enter);
  Tick();
  xvt_test_type(pw->pane, "Title");
  Tick();
  Command(pw, 1167);  // Heading 2
  Tick();
  // A link on "Hello", its URL typed into the question.
  xvt_test_double_click(pw->pane, PointAt(v, 0, 2));
  Tick();
  Command(pw, 1107);
  XvtWindow link = ElemDialogOf(pw, kLinkDialog);
  ASSERT_NE(link, NULL_WIN);
  DlgSetText(link, 6, "a.html");
  DlgClick(link, 1);
  Tick();
  const std::string linked = PageHtml(v);
  EXPECT_NE(linked.find("<A HREF=\"a.html\">Hello</A>"), std::string::npos) << linked;
  Command(pw, 32026);  // Undo: the link
  Command(pw, 32026);  // Undo: the heading
  Command(pw, 1088);   // Redo: the heading again
  Tick();
  EXPECT_TRUE(v->doc->flags & kDocModified);
  Command(pw, 1073);   // Save
  TickUntil([&] { return !(v->doc->flags & kDocModified); }, 200);
  EXPECT_FALSE(v->doc->flags & kDocModified);
  std::string saved = ReadFile(page);
  // The stamp carries the day of the save.
  const size_t at = saved.find("<!-- BV: Last modified: ");
  ASSERT_NE(at, std::string::npos) << saved;
  saved.replace(at, saved.find(" -->", at) - at, "<!-- BV: Last modified: DAY");
  EXPECT_EQ(saved,
            "<HTML>\n<HEAD>\n<!-- BV: Last modified: DAY -->\n  <TITLE>Edit</TITLE>\n</HEAD>\n<BODY>\n"
            "<P>\nHello <B>big world</B>\n<H2>\n  Title here\n</H2>\n</BODY></HTML>\n");
  EXPECT_EQ(std::string(pw->statusText), "Saved");
  // Read back, the page writes the same bytes: the same tree.
  const std::string bytes = ReadFile(page);
  HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  DocInfo* again = PageFromHtmlDoc(nullptr, h, true);
  html_free_doc(h);
  std::string rewritten;
  PageWriteHtml(again, 0, 1, 0,
                [](void* d, int c) {
                  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                  return 0;
                },
                &rewritten);
  EXPECT_EQ(rewritten, bytes);
  PageFree(again);
}

TEST_F(EditRun, PlainLinesPasteAsParagraphsInOneUndo) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>P</TITLE></HEAD><BODY><P>start</P></BODY></HTML>", "P");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, 5, vp->para->id, 5);
  ASSERT_TRUE(xvtk_cb_open(true));
  const std::string lines = "one\r\ntwo\r\nthree";
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(lines.size()), lines.data());
  xvtk_cb_close();
  const int before = v->doc->undoList ? 1 : 0;
  const int64_t layouts = ViewFullLayoutCount();
  Command(pw, 32029);
  // The new paragraphs were laid out alone.
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  DocFormatPendingViews(v->doc);
  int leaves = 0;
  for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l)) ++leaves;
  EXPECT_EQ(leaves, 3);
  EXPECT_EQ(UndoCount(v->doc->undoList), before + 1);
  Command(pw, 32026);
  DocFormatPendingViews(v->doc);
  leaves = 0;
  for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l)) ++leaves;
  EXPECT_EQ(leaves, 1);
  // Copy puts plain text and the tagged form at once.
  ViewSelectAll(v);
  Command(pw, 32028);
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "start");
  EXPECT_GE(xvt_test_clipboard_types().size(), 2u);
}

// A long paste through the Paste command: what it left far above the
// window is laid out by the program's idle pass, the page's ids put right
// on the way, and the window keeps showing the caret where it did.
TEST_F(EditRun, ALongPasteIsFinishedByTheIdlePass) {
  std::string html = "<HTML><HEAD><TITLE>L</TITLE></HEAD><BODY>";
  for (int i = 0; i < 40; ++i) html += "<P>paragraph " + std::to_string(i) + "</P>";
  PageWindow* pw = OpenPage(html + "</BODY></HTML>", "L");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (int i = 0; i < 20 && VparaNextLeaf(vp); ++i) vp = VparaNextLeaf(vp);
  ViewCaretAt(v, vp, 3);
  std::string lines;
  for (int i = 0; i < 1500; ++i) lines += "pasted line " + std::to_string(i) + (i % 3 ? " with more words" : "") + "\r\n";
  ASSERT_TRUE(xvtk_cb_open(true));
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(lines.size()), lines.data());
  xvtk_cb_close();
  const int64_t layouts = ViewFullLayoutCount();
  Command(pw, 32029);
  ViewCompletePosition(v, &v->caretPos);
  const int32_t caretInWindow = v->caretPos.y - v->scrollY;
  EXPECT_GE(caretInWindow, 0);
  EXPECT_LT(caretInWindow, v->paneHeight);
  for (int i = 0; i < 100 && (ViewLazyLayoutPending(v) || DocIdsDeferred(v->doc)); ++i) WinStatusIdle(nullptr);
  EXPECT_FALSE(ViewLazyLayoutPending(v));
  EXPECT_FALSE(DocIdsDeferred(v->doc));
  EXPECT_EQ(ViewFullLayoutCount(), layouts);
  EXPECT_EQ(ParaTreeCheck(v->doc->root), "");
  ViewCompletePosition(v, &v->caretPos);
  EXPECT_EQ(v->caretPos.y - v->scrollY, caretInWindow);
  int leaves = 0;
  for (vpara* l = VparaFirstLeaf(v->vparaRoot); l; l = VparaNextLeaf(l)) {
    ++leaves;
    EXPECT_GT(l->lineCount, 0) << "leaf " << leaves << " has no lines";
    if (l->lineCount == 0) break;
  }
  EXPECT_EQ(leaves, 40 + 1499);  // the first line joins the paragraph pasted into
}

// Plain text to tagged paragraphs: each line break (CR LF, CR or LF) is a
// paragraph break except a last one, a tab is a blank, the tag byte and
// NUL go.
TEST(PlainText, LinesBecomeParagraphs) {
  const std::string p = edit_text::EndItem(TAG_P) + edit_text::StartItem(TAG_P);
  const struct {
    std::string plain, tagged;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour", "one" + p + "two" + p + "three" + p + "four"},
      {"a\tb", "a b"},
      {"last line\r\n", "last line"},
      {"\r\n\r\nx", p + p + "x"},
      {std::string("k\x7F" "e\0y", 5) + "\n", "key"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainToTagged(c.plain), c.tagged) << c.plain;
}

TEST_F(EditRun, ABoldRunPastedIntoAnotherFolderKeepsItsFormatAndLinks) {
  std::system(("mkdir -p '" + userDir + "/a' '" + userDir + "/b/c'").c_str());
  const std::string one = userDir + "/a/one.html", two = userDir + "/b/c/two.html";
  WriteFile(one, "<HTML><HEAD><TITLE>One</TITLE></HEAD><BODY><P><B>bold <A HREF=\"t.html\">link</A></B> rest</P>"
                 "</BODY></HTML>");
  WriteFile(two, "<HTML><HEAD><TITLE>Two</TITLE></HEAD><BODY><P>end</P></BODY></HTML>");
  Start({one, two});
  ASSERT_TRUE(TickUntil([&] { return Shows("One", 0) && Shows("Two", 1); }));
  View* a = Window(0)->view;
  View* b = Window(1)->view;
  vpara* va = VparaFirstLeaf(a->vparaRoot);
  ViewSelectRange(a, va->para->id, ParaVisibleOffset(va->para, 0), va->para->id, ParaVisibleEnd(va->para, 9));
  Command(Window(0), 32028);  // Copy
  vpara* vb = VparaFirstLeaf(b->vparaRoot);
  ViewSelectRange(b, vb->para->id, 0, vb->para->id, 0);
  // Into another folder the save options are asked: taken as offered.
  xvt_dlg_set_modal_script([](XvtWindow d) { xvt_test_ctl_click(xvt_win_get_ctl(d, 1)); });
  Command(Window(1), 32029);  // Paste
  xvt_dlg_set_modal_script(nullptr);
  const std::string out = Written(b);
  EXPECT_NE(out.find("<B>bold <A HREF=\"../../a/t.html\">link</A></B>end"), std::string::npos) << out;
  // Plain text and HTML source went with it for other programs, the link
  // reaching its target from anywhere.
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "bold link");
  EXPECT_EQ(xvt_test_clipboard_html_utf8(), "<B>bold <A HREF=\"file://" + userDir + "/a/t.html\">link</A></B>");
}

TEST_F(EditRun, MenuItemsFollowTheSelection) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>M</TITLE></HEAD><BODY><H2><B>bold</B> plain</H2></BODY></HTML>", "M");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  xvt_test_click(pw->pane, PointAt(v, 0, 5));
  Tick();
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1122));   // Bold
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1123));  // Italic
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1167));   // Heading 2
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, 32026));  // nothing to undo
  xvt_test_type(pw->pane, "x");
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 32026));
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, 1088));
  Command(pw, 32026);
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1088));
  xvt_test_click(pw->pane, PointAt(v, 0, 13));
  Tick();
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1122));
}

// Enter typed at the end of a list item opens the next item.
TEST_F(EditRun, EnterInAListItemOpensTheNextItem) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>E</TITLE></HEAD><BODY><UL><LI>one</UL><P>end</BODY></HTML>", "E");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  xvt_test_click(pw->pane, PointAt(v, 0, 2));
  xvt_test_key(pw->pane, XvtTestKey::End);
  xvt_test_key(pw->pane, XvtTestKey::Enter);
  xvt_test_type(pw->pane, "two");
  const std::string body = SavedFlat(pw);
  EXPECT_NE(body.find("<BODY><UL><LI>one<LI>two</UL><P>end</BODY>"), std::string::npos) << body;
}

// The Tab key types a tab in preformatted text and a space elsewhere.
TEST_F(EditRun, TabKeyTypesATabInPreformattedText) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY><PRE>ab</PRE><P>cd</BODY></HTML>", "T");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  xvt_test_click(pw->pane, PointAt(v, 0, 0));
  xvt_test_key(pw->pane, XvtTestKey::End);
  xvt_test_key(pw->pane, XvtTestKey::Tab);
  xvt_test_type(pw->pane, "x");
  xvt_test_click(pw->pane, PointAt(v, 1, 0));
  xvt_test_key(pw->pane, XvtTestKey::End);
  xvt_test_key(pw->pane, XvtTestKey::Tab);
  xvt_test_type(pw->pane, "y");
  const std::string body = SavedFlat(pw);
  EXPECT_NE(body.find("<PRE>ab\tx</PRE><P>cdy</BODY>"), std::string::npos) << body;
  EXPECT_NE(ReadFile(page).find("cd y"), std::string::npos);  // the blank SavedFlat dropped
}

TEST_F(EditRun, TermAndDefinitionAreTickedInADefinitionList) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>D</TITLE></HEAD><BODY><DL><DT>term<DD>said</DL></BODY></HTML>", "D");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* a = VparaFirstLeaf(v->vparaRoot);
  vpara* b = VparaNextLeaf(a);
  for (vpara* at : {a, b}) {
    ViewSelectRange(v, at->para->id, 1, at->para->id, 1);
    PageWinUpdateMenus(pw);
    EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1188));
    EXPECT_EQ(xvt_menu_is_item_checked(pw->win, 1190), at == a);
    EXPECT_EQ(xvt_menu_is_item_checked(pw->win, 1191), at == b);
  }
}

TEST_F(EditRun, ListsAndQuotesFromTheMenuTickAndSave) {
  const std::string html = "<HTML><HEAD><TITLE>L</TITLE></HEAD><BODY><P>one</P><P>two</P></BODY></HTML>";
  PageWindow* pw = OpenPage(html, "L");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* a = VparaFirstLeaf(v->vparaRoot);
  vpara* b = VparaNextLeaf(a);
  ViewSelectRange(v, a->para->id, 0, b->para->id, b->para->length);
  Command(pw, 1186);  // Bulleted List
  Tick();
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1186));
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1187));
  Command(pw, 1187);  // Numbered List over the whole list: it changes kind
  Tick();
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1187));
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1186));
  Command(pw, 32026);
  Command(pw, 32026);
  Tick();
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1186));
  Command(pw, 1088);  // Redo: the bulleted list again
  Tick();
  EXPECT_TRUE(xvt_menu_is_item_checked(pw->win, 1186));
  const std::string body = SavedFlat(pw);
  EXPECT_NE(body.find("<BODY><UL><LI>one<LI>two</UL><P></BODY>"), std::string::npos) << body;
}

// Import, Image, Exit Format and Show Border from the menus, each one undo
// step, saved as the page's bytes.
TEST_F(EditRun, ImportImageExitFormatAndBorderFromTheMenu) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY><UL><LI>one</UL></BODY></HTML>", "I");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  xvt_fsys_mkdir_all((userDir + "/other").c_str());
  WriteFile(userDir + "/other/part.html", "<HTML><BODY><H2>in</H2><P><A HREF=\"x.html\">x</A></BODY></HTML>");
  WriteFile(userDir + "/notes.txt", "first\nsecond\n");
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, 3, vp->para->id, 3);
  Command(pw, 1117);  // Exit Format: a paragraph after the list
  Tick();
  ViewTypeChar(v, 'z');
  PushLocationAnswer((userDir + "/other/part.html").c_str());
  Command(pw, 1076);  // Import a page: its body after the paragraph, links still reaching
  Tick();
  PushLocationAnswer((userDir + "/notes.txt").c_str());
  Command(pw, 1076);  // Import text: a paragraph per line
  Tick();
  const std::string rose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";
  ImageDialogPlace(pw, rose, 0);  // Image, with its size; the picture stays where it is
  Tick();
  EXPECT_EQ(UndoCount(v->doc->undoList), 5);  // Exit Format, z, two imports, the image
  char title[64] = {};
  Command(pw, 1193);
  EXPECT_STREQ(xvt_menu_get_item_title(pw->win, 1193, title, sizeof title), "Hide &Border");
  Command(pw, 1193);
  EXPECT_STREQ(xvt_menu_get_item_title(pw->win, 1193, title, sizeof title), "Show &Border");
  const std::string body = SavedFlat(pw);
  const std::string want = "<BODY><UL><LI>one</UL><P>z<H2>in</H2><P><AHREF=\"other/x.html\">x</A><P>first<P>second"
                           "<IMGSRC=\"" + rose + "\"WIDTH=48HEIGHT=32></BODY>";
  EXPECT_NE(body.find(want), std::string::npos) << body;
}

// Import with the Options the chooser's Options dialog took: pictures the
// imported page names are copied beside this page (those named relatively
// from another folder, or all of them) or left where they are, and the
// links reach from this page.
TEST_F(EditRun, ImportTakesTheChosenImageOptions) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY><P>top</P></BODY></HTML>", "I");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string rose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";
  xvt_fsys_mkdir_all((userDir + "/other").c_str());
  const std::string gif = FileBytes(rose);
  for (const char* name : {"a.gif", "b.gif"}) WriteFile(userDir + "/other/" + name, gif);
  struct Case {
    const char* part;  // the imported page's body
    const char* words;
    const char* copied;  // the picture that must be beside the page now, or null
    const char* written;
  } cases[] = {
      {"<P><A HREF=\"x.html\">x</A><IMG SRC=\"a.gif\">", "images=1", "a.gif",
       "<AHREF=\"other/x.html\">x</A><IMGSRC=\"a.gif\""},
      {"<P><IMG SRC=\"b.gif\">", "images=0", nullptr, "<IMGSRC=\"other/b.gif\""},
      {"<P><IMG SRC=\"ROSE\">", "images=2", "rose.gif", "<IMGSRC=\"rose.gif\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::string body = c.part;
    if (const size_t at = body.find("ROSE"); at != std::string::npos) body.replace(at, 4, rose);
    const std::string part = userDir + "/other/part" + std::to_string(++n) + ".html";
    WriteFile(part, "<HTML><BODY>" + body + "</BODY></HTML>");
    vpara* last = VparaFirstLeaf(v->vparaRoot);
    while (VparaNextLeaf(last)) last = VparaNextLeaf(last);
    ViewSelectRange(v, last->para->id, last->para->length, last->para->id, last->para->length);
    PushLocationAnswer(("0\t" + part + "\t" + c.words).c_str());
    Command(pw, 1076);
    Tick();
    const std::string out = SavedFlat(pw);
    EXPECT_NE(out.find(c.written), std::string::npos) << out;
    if (c.copied) EXPECT_EQ(FileBytes(userDir + "/" + c.copied), gif);
  }
  EXPECT_FALSE(access((userDir + "/b.gif").c_str(), F_OK) == 0) << "no copy with None";
}

// Get Attribute asks the question that fits the selection: a caret in a
// link edits its URL, a selected image its file (measured again); the
// format items name the block the selection is in.
TEST_F(EditRun, GetAttributeEditsTheSelectedElement) {
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>G</TITLE></HEAD><BODY><H2>head</H2><P>a <A HREF=\"old.html\">link</A> "
      "<IMG SRC=\"none.gif\" ALT=\"pic\"></BODY></HTML>",
      "G");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* h = VparaFirstLeaf(v->vparaRoot);
  vpara* p = VparaNextLeaf(h);
  char title[64] = {};
  ViewSelectRange(v, h->para->id, 1, h->para->id, 1);
  PageWinUpdateMenus(pw);
  EXPECT_STREQ(xvt_menu_get_item_title(pw->win, 1117, title, sizeof title), "E&xit Heading Format");
  EXPECT_STREQ(xvt_menu_get_item_title(pw->win, 1118, title, sizeof title), "Remove Heading For&mat");
  EXPECT_FALSE(xvt_menu_is_item_enabled(pw->win, 1113));  // no link to unlink
  EXPECT_FALSE(xvt_menu_is_item_checked(pw->win, 1190));  // not a term
  const std::string t(p->para->text, p->para->length);
  const int32_t inLink = static_cast<int32_t>(t.find("ink"));
  ViewSelectRange(v, p->para->id, inLink, p->para->id, inLink);
  PageWinUpdateMenus(pw);
  EXPECT_TRUE(xvt_menu_is_item_enabled(pw->win, 1113));
  EXPECT_STREQ(xvt_menu_get_item_title(pw->win, 1117, title, sizeof title), "E&xit Format\tCtrl+M");
  Command(pw, 1102);  // the Link dialog, on the link
  XvtWindow link = ElemDialogOf(pw, kLinkDialog);
  ASSERT_NE(link, NULL_WIN);
  EXPECT_EQ(DlgText(link, 6), "old.html");
  DlgSetText(link, 6, "new.html");
  DlgClick(link, 1);
  Tick();
  p = VparaNextLeaf(VparaFirstLeaf(v->vparaRoot));
  const std::string u(p->para->text, p->para->length);
  const int32_t img = static_cast<int32_t>(u.rfind('\x7F', u.find("none.gif")));
  ViewSelectRange(v, p->para->id, img, p->para->id, p->para->length);
  const std::string rose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";
  Command(pw, 1102);  // the Image dialog, on the picture
  XvtWindow image = ElemDialogOf(pw, kImageDialog);
  ASSERT_NE(image, NULL_WIN);
  EXPECT_EQ(DlgText(image, 4), "none.gif");
  EXPECT_EQ(DlgText(image, 16), "pic");
  DlgSetText(image, 4, rose);
  if (DlgChecked(image, 13)) DlgClick(image, 13);
  DlgClick(image, 1);
  Tick();
  const std::string body = SavedFlat(pw);
  const std::string want = "<P>a<AHREF=\"new.html\">link</A><IMGSRC=\"" + rose + "\"ALT=picWIDTH=48HEIGHT=32>";
  EXPECT_NE(body.find(want), std::string::npos) << body;
}

// Copy URL copies the link at the selection (made absolute), a named
// anchor as the page's URL with its name, else the page's URL; Paste makes
// a copied link a link again, relative to the page it lands in.
TEST_F(EditRun, CopyUrlAndPasteTheLink) {
  std::system(("mkdir -p '" + userDir + "/sub'").c_str());
  PageWindow* pw = OpenPage(
      "<HTML><HEAD><TITLE>C</TITLE></HEAD><BODY><P>a <A HREF=\"sub/t.html#x\" TITLE=\"Tee\">link</A> "
      "<A NAME=\"here\">there</A> end</BODY></HTML>",
      "C");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* p = VparaFirstLeaf(v->vparaRoot);
  const std::string t(p->para->text, p->para->length);
  struct Case {
    const char* at;
    std::string url;
  } cases[] = {
      {"ink", userDir + "/sub/t.html#x"},
      {"here", page + "#here"},
      {"end", page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const int32_t o = static_cast<int32_t>(t.find(c.at) + (std::string(c.at) == "here" ? 6 : 1));
    ViewSelectRange(v, p->para->id, o, p->para->id, o);
    Command(pw, 1096);
    EXPECT_EQ(xvt_test_clipboard_text_utf8(), c.url);
  }
  // The link pasted at the end, relative to this page again, with its title.
  const int32_t inLink = static_cast<int32_t>(t.find("ink"));
  ViewSelectRange(v, p->para->id, inLink, p->para->id, inLink);
  Command(pw, 1096);
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), userDir + "/sub/t.html#x");
  // The copy is remembered: its title leads back to its URL.
  EXPECT_EQ(CopiedUrlForTitle("Tee"), userDir + "/sub/t.html#x");
  EXPECT_TRUE(CopiedUrlIsLatest((userDir + "/sub/t.html#x").c_str(), nullptr));
  p = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, p->para->id, p->para->length, p->para->id, p->para->length);
  Command(pw, 32029);
  Tick();
  std::string flat;
  for (char ch : Written(v))
    if (ch != '\r' && ch != '\n') flat += ch;
  EXPECT_NE(flat.find("end<A HREF=\"sub/t.html#x\" TITLE=Tee>Tee</A>"), std::string::npos) << flat;
}

TEST_F(EditRun, RuleAndLineBreaksFromTheMenu) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>R</TITLE></HEAD><BODY><P>ab</P></BODY></HTML>", "R");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, 1, vp->para->id, 1);
  Command(pw, 1105);        // Forced Line Break
  Command(pw, 1105, true);  // with Shift: CLEAR=ALL
  Command(pw, 1104);        // Horizontal Rule
  Tick();
  std::string out = PageHtml(v);
  EXPECT_NE(out.find("a<BR><BR CLEAR=ALL><HR>"), std::string::npos) << out;
  Command(pw, 32026);
  Command(pw, 32026);
  Command(pw, 32026);
  Tick();
  out = PageHtml(v);
  EXPECT_NE(out.find("<P>ab"), std::string::npos) << out;
}

}  // namespace

namespace {

// A burst of Enter and typed keys faster than the idle pass (chunky mode):
// no layout runs per key, every key lands where the caret is after the
// split before it, and the idle pass shows the page as typed.
TEST_F(EditRun, EnterAndTypingInABurstLandWhereTheCaretIs) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "<P>para " + std::to_string(i) + " words</P>";
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>B</TITLE></HEAD><BODY>" + body + "</BODY></HTML>", "B");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  xvt_test_click(pw->pane, PointAt(v, 5, 4));
  Tick();
  ASSERT_TRUE(SelectionIsCaret(v->selection));
  ASSERT_NE(v->caretPos.vp, nullptr);
  const int32_t id = v->caretPos.vp->para->id;
  const int32_t at = v->caretPos.offset;
  bool chunky = false;
  int64_t layouts = -1;
  for (int i = 0; i < 30; ++i) {
    xvt_test_key(pw->pane, XvtTestKey::Enter);
    xvt_test_type(pw->pane, "z");
    if (ChunkyIsOn() && !chunky) {
      chunky = true;
      layouts = ViewFullLayoutCount();
    }
  }
  ASSERT_TRUE(chunky) << "the burst turned chunky mode on";
  EXPECT_EQ(ViewFullLayoutCount(), layouts) << "no layout per key";
  ASSERT_NE(v->caretPos.vp, nullptr);
  EXPECT_EQ(v->caretPos.vp->para->id, id + 30);
  EXPECT_EQ(v->caretPos.offset, 1);
  Tick();
  EXPECT_FALSE(v->needsFormat);
  EXPECT_EQ(ViewCheck(v), "");
  // The split paragraph, 29 of "z", and the last "z" with the rest.
  const std::string text = "para 5 words";
  vpara* vp = ViewFindVpara(v, nullptr, id);
  ASSERT_NE(vp, nullptr);
  std::vector<std::string> got;
  for (int i = 0; i <= 30 && vp; ++i, vp = VparaNextLeaf(vp)) got.emplace_back(vp->para->text, vp->para->length);
  std::vector<std::string> want{text.substr(0, static_cast<size_t>(at))};
  for (int i = 0; i < 29; ++i) want.emplace_back("z");
  want.push_back("z" + text.substr(static_cast<size_t>(at)));
  EXPECT_EQ(got, want);
  // Joining paragraphs back gives nodes up; the idle passes free them once
  // the views have let go of them.
  for (int i = 0; i < 10; ++i) {
    xvt_test_key(pw->pane, XvtTestKey::Backspace);
    xvt_test_key(pw->pane, XvtTestKey::Backspace);
  }
  EXPECT_GT(ParaPendingCount(), 0u);
  Tick(3);
  EXPECT_EQ(ParaPendingCount(), 0u);
  EXPECT_EQ(ViewCheck(v), "");
}

}  // namespace

namespace {

// A link dragged with the right button makes a link where it is let go,
// pointing at the same page relative to this one; one Undo takes it away.
TEST_F(EditRun, ALinkDraggedWithTheRightButtonMakesALinkThere) {
  PageWindow* pw =
      OpenPage("<HTML><HEAD><TITLE>D</TITLE></HEAD><BODY><P>Go <A HREF=\"second.html\">there</A> now<P>aim here"
               "</BODY></HTML>",
               "D");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  XvtPoint on;
  ASSERT_TRUE(LinkPoint(v, "second.html", &on));
  const XvtPoint aim = PointAt(v, 1, 3);
  xvt_test_mouse_move(pw->pane, on);
  xvt_test_mouse_down(pw->pane, on, XVT_BUTTON_RIGHT);
  xvt_test_mouse_move(pw->pane, aim);
  xvt_test_mouse_up(pw->pane, aim, XVT_BUTTON_RIGHT);
  Tick();
  EXPECT_EQ(PageWindows().size(), 1u);  // nothing was followed
  const std::string body = SavedFlat(pw);
  const std::string link = "<AHREF=\"second.html\">" + userDir + "/second.html</A>";
  EXPECT_NE(body.find("<P>aim" + link + "here"), std::string::npos) << body;
  ViewUndo(v);
  EXPECT_EQ(SavedFlat(pw).find("<P>aim" + link), std::string::npos);
}

}  // namespace

namespace {

// Format > Text Color > Custom...: the colour chooser's answer becomes the
// FONT COLOR of the selection; a cancelled chooser changes nothing.
TEST_F(EditRun, CustomColourComesFromTheChooser) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>C</TITLE></HEAD><BODY><P>word</P></BODY></HTML>", "C");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  ViewSelectAll(v);
  xvt_test_push_chooser(nullptr);  // cancelled
  Command(pw, 1146);
  EXPECT_EQ(Written(v).find("COLOR"), std::string::npos) << Written(v);
  EXPECT_FALSE(v->doc->flags & kDocModified);
  xvt_test_push_chooser("#1A2B3C");
  Command(pw, 1146);
  EXPECT_NE(Written(v).find("<FONT COLOR=\"#1a2b3c\">word</FONT>"), std::string::npos) << Written(v);
}

// The chooser starts at the pages' default text colour (white where the
// window's drawing colour was taken for it), not at a fixed black.
TEST_F(EditRun, CustomColourStartsAtThePagesDefaultTextColour) {
  PageWindow* pw = OpenPage("<HTML><HEAD><TITLE>C</TITLE></HEAD><BODY><P>word</P></BODY></HTML>", "C");
  ASSERT_NE(pw, nullptr);
  ViewSelectAll(pw->view);
  const Colour saved = docDefaultTextColor;
  for (Colour start : {Colour(0x0BFFFFFF), Colour(0x07000000), Colour(0x00336699)}) {
    docDefaultTextColor = start;
    xvt_test_push_chooser(nullptr);
    Command(pw, 1146);
    ASSERT_FALSE(xvt_test_chooser_starts().empty());
    char want[8];
    std::snprintf(want, sizeof want, "#%06x", static_cast<unsigned>(start & 0xFFFFFF));
    EXPECT_EQ(xvt_test_chooser_starts().back(), want);
  }
  docDefaultTextColor = saved;
}

}  // namespace
