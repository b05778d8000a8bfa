// The HTML source window through the program's own start-up: Tools > HTML
// Source opens it on the page's HTML, Parse rebuilds the page as one undo
// step, the close question, parse errors, and "View Problems" of the edit
// gate showing the page file's problems.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/undo.h"
#include "edit/find.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/commands.h"
#include "shell/edit_permission.h"
#include "shell/find_dialog.h"
#include "shell/source_window.h"
#include "../platform/pdf_tools.h"
#include "location_script.h"
#include "shell_harness.h"
#include "tools/source_edit.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/position.h"

namespace {

class SourceWin : public ShellRun {
 protected:
  PageWindow* Open(const char* html) {
    const std::string path = userDir + "/page.html";
    std::ofstream(path, std::ios::binary) << html;
    Start({path});
    EXPECT_TRUE(TickUntil([&] { return Shows("Src"); }));
    return Window();
  }
  // Puts text before the source line holding `marker`.
  static void InsertBefore(SourceEditor* ed, const char* marker, const char* text) {
    int line = 0;
    for (SourceLine* l = ed->lines.first; l; l = l->next, ++line)
      if (std::string(l->text, l->length).find(marker) != std::string::npos) break;
    ASSERT_LT(line, ed->lines.count);
    SrcSetSelection(ed, line, 0, line, 0);
    for (const char* c = text; *c; ++c) SrcWinKey(ed, *c == '\n' ? 13 : static_cast<unsigned char>(*c), false, false);
  }
};

constexpr const char* kPage =
    "<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY><P>First</P><P>Last words</P></BODY></HTML>";

TEST_F(SourceWin, ParseRebuildsThePageAsOneUndoStep) {
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  const std::string before = PageHtml(pw->view);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  ASSERT_NE(win, NULL_WIN);
  SourceEditor* ed = SrcWinEditor(win);
  ASSERT_NE(ed, nullptr);
  EXPECT_NE(SrcGetText(ed).find("Last words"), std::string::npos);
  InsertBefore(ed, "</BODY>", "<P>Added here</P>\n");
  EXPECT_TRUE(ed->flags & kSrcChanged);
  xvt_test_reset_boxes();
  ASSERT_TRUE(SrcApplyWindow(win));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  const std::string after = PageHtml(pw->view);
  EXPECT_NE(after.find("Added here"), std::string::npos) << after;
  EXPECT_LT(after.find("Last words"), after.find("Added here"));
  EXPECT_TRUE(pw->view->doc->flags & kDocModified);
  EXPECT_FALSE(ed->flags & kSrcChanged);
  // One Undo of the page takes the whole rebuild back, Redo puts it again.
  ASSERT_NE(pw->view->doc->undoList, nullptr);
  EXPECT_EQ(pw->view->doc->undoList->kind, kUndoSourceApply);
  CmdUndo(pw);
  EXPECT_EQ(PageHtml(pw->view), before);
  ViewUndoRedo(pw->view, false);
  EXPECT_EQ(PageHtml(pw->view), after);
}

TEST_F(SourceWin, TheCloseQuestionAppliesCancelsOrIgnores) {
  const struct {
    int answer;        // "Apply", "Cancel", "Ignore"
    bool stillOpen;
    bool pageChanged;
  } kCases[] = {{2, true, false}, {3, false, false}, {1, false, true}};
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    const std::string before = PageHtml(pw->view);
    if (!SrcWinOf(pw)) MenuCommand(pw, 1226);
    XvtWindow win = SrcWinOf(pw);
    ASSERT_NE(win, NULL_WIN);
    InsertBefore(SrcWinEditor(win), "</BODY>", "<P>Maybe</P>\n");
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    SrcAskApplyWindow(win);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], "Apply Changes: Apply changes in HTML window to page.html?");
    EXPECT_EQ(SrcWinOf(pw) != NULL_WIN, c.stillOpen);
    EXPECT_EQ(PageHtml(pw->view) != before, c.pageChanged);
    if (SrcWinOf(pw)) {
      // Nothing left to apply once the text is given back: no question.
      xvt_test_push_answer(3);
      SrcAskApplyWindow(SrcWinOf(pw));
    }
  }
  // An unchanged window closes without asking.
  MenuCommand(pw, 1226);
  xvt_test_reset_boxes();
  SrcAskApplyWindow(SrcWinOf(pw));
  EXPECT_EQ(SrcWinOf(pw), NULL_WIN);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// Closing the page window asks about a changed source window first:
// "Cancel" keeps both open, "Apply" gives the text to the page.
TEST_F(SourceWin, ClosingThePageWindowAsksAboutTheSource) {
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  InsertBefore(SrcWinEditor(win), "</BODY>", "<P>Kept</P>\n");
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel
  EXPECT_FALSE(PageWinClose(pw));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Apply Changes: Apply changes in HTML window to page.html?");
  EXPECT_EQ(SrcWinOf(pw), win);
  EXPECT_EQ(PageHtml(pw->view).find("Kept"), std::string::npos);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // Apply
  xvt_test_push_answer(2);  // the page, now modified, is asked about: don't save
  PageWinClose(pw);
  ASSERT_GE(xvt_test_boxes_seen().size(), 1u);
  EXPECT_FALSE(xvt_vobj_is_valid(win));
}

// Save with unapplied source text asks first: "Cancel" saves nothing and
// keeps the window; "Ignore" saves the page without the text, "Apply" with
// it. Either way the window goes and the page caret stays where the author
// left it, not where the source caret was.
TEST_F(SourceWin, SavingAPageAsksAboutUnappliedSource) {
  const struct {
    int answer;  // "Apply", "Cancel", "Ignore"
    bool saved;
    bool withText;
  } kCases[] = {{2, false, false}, {3, true, false}, {1, true, true}};
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  const std::string path = userDir + "/page.html";
  auto fileText = [&] {
    std::stringstream file;
    file << std::ifstream(path, std::ios::binary).rdbuf();
    return file.str();
  };
  TypeAtStart(pw, "X");  // a page edit, so that the page is modified
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    View* v = pw->view;
    vpara* last = VparaFirstLeaf(v->vparaRoot);
    while (VparaNextLeaf(last)) last = VparaNextLeaf(last);
    ASSERT_NE(last, nullptr);
    const int32_t caretId = last->para->id;
    ViewSelectRange(v, caretId, 3, caretId, 3);
    if (!SrcWinOf(pw)) MenuCommand(pw, 1226);
    XvtWindow win = SrcWinOf(pw);
    ASSERT_NE(win, NULL_WIN);
    SourceEditor* ed = SrcWinEditor(win);
    InsertBefore(ed, "</BODY>", "<P>From source</P>\n");
    SrcSetSelection(ed, 0, 0, 0, 0);
    const std::string before = fileText();
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    MenuCommand(pw, 1073);  // Save
    TickUntil([&] { return !(pw->view->doc->flags & kDocModified); }, 200);
    ASSERT_GE(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], "Apply Changes: Apply changes in HTML window to page.html?");
    const std::string after = fileText();
    EXPECT_EQ(after != before, c.saved) << after;
    EXPECT_EQ(after.find("From source") != std::string::npos, c.withText) << after;
    EXPECT_EQ(SrcWinOf(pw) != NULL_WIN, !c.saved);
    EXPECT_TRUE(SelectionIsCaret(pw->view->selection));
    EXPECT_EQ(PositionParaId(pw->view->caretPos), caretId);
    EXPECT_EQ(pw->view->caretPos.offset, 3);
  }
}

// Goto Line warns once that the lines are the writer's; "Reload" puts the
// file's own lines in; the answer is read as a number and limited.
TEST_F(SourceWin, GotoLineWarnsAboutPrettyPrintedLines) {
  PageWindow* pw = Open("<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY>\n<P>a\n<P>b\n</BODY></HTML>\n");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  SourceEditor* ed = SrcWinEditor(win);
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1492;
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Reload: the file's lines
  xvt_test_push_prompt_text("3");
  xvt_test_push_answer(1);
  xvt_win_dispatch_event(win, &ev);
  ASSERT_GE(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0].rfind("Line Number Mismatch: ", 0), 0u);
  EXPECT_EQ(SrcGetText(ed), "<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY>\n<P>a\n<P>b\n</BODY></HTML>");
  EXPECT_EQ(ed->selStart, (SrcPos{2, 0}));
  // No second warning; numbers beyond the text go to the place after it.
  const struct {
    const char* answer;
    SrcPos to;
  } kLines[] = {{"1", {0, 0}}, {"  -7", {0, 0}}, {"99", {4, 0}}, {"2x", {1, 0}}, {"none", {0, 0}}};
  for (const auto& c : kLines) {
    xvt_test_reset_boxes();
    xvt_test_push_prompt_text(c.answer);
    xvt_test_push_answer(1);
    xvt_win_dispatch_event(win, &ev);
    EXPECT_EQ(xvt_test_boxes_seen().size(), 1u) << c.answer;
    EXPECT_EQ(ed->selStart, c.to) << c.answer;
  }
}

// Reload puts the file's own lines in the window (after asking, when
// there are changes to lose), through the source fetch of the file.
TEST_F(SourceWin, ReloadFetchesTheFilesLines) {
  const char* file = "<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY>\n<P>one\n<P>two\n</BODY></HTML>\n";
  PageWindow* pw = Open(file);
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  SourceEditor* ed = SrcWinEditor(win);
  InsertBefore(ed, "</BODY>", "<P>mine\n");
  const std::string changed = SrcGetText(ed);
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1490;  // Reload with SSI
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Cancel: the changes stay
  xvt_win_dispatch_event(win, &ev);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0], "Lose changes: Reloading will lose your changes.  Reload anyway?");
  Tick(5);
  EXPECT_EQ(SrcGetText(ed), changed);
  xvt_test_push_answer(1);  // Reload
  xvt_win_dispatch_event(win, &ev);
  EXPECT_TRUE(TickUntil([&] { return SrcGetText(ed).find("mine") == std::string::npos; }));
  EXPECT_EQ(SrcGetText(ed), std::string(file, std::strlen(file) - 1));
  EXPECT_FALSE(ed->flags & kSrcChanged);
  EXPECT_EQ(ed->undo, nullptr);
}

// When the page window goes to another page, a changed source window asks
// once ("Apply" or "Ignore") and closes either way.
TEST_F(SourceWin, GoingToAnotherPageAsksAndClosesTheSource) {
  const struct {
    int answer;
    bool applied;
  } kCases[] = {{2, false}, {1, true}};
  const std::string other = userDir + "/other.html";
  std::ofstream(other, std::ios::binary) << "<HTML><HEAD><TITLE>Other</TITLE></HEAD><BODY><P>o</P></BODY></HTML>";
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  DocInfo* first = pw->view->doc;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    if (pw->view->doc != first) {
      SubmitURL((userDir + "/page.html").c_str(), pw->view, 0, kFetchBrowse, nullptr);
      ASSERT_TRUE(TickUntil([&] { return Shows("Src"); }));
    }
    MenuCommand(pw, 1226);
    XvtWindow win = SrcWinOf(pw);
    ASSERT_NE(win, NULL_WIN);
    InsertBefore(SrcWinEditor(win), "</BODY>", "<P>Carried</P>\n");
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    SubmitURL(other.c_str(), pw->view, 0, kFetchBrowse, nullptr);
    ASSERT_TRUE(TickUntil([&] { return Shows("Other"); }));
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], "Apply Changes: Apply changes in HTML window to page.html?");
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(SrcWinOf(pw), NULL_WIN);
    std::string html;
    PageWriteHtml(first, 0, 0, 0, [](void* d, int ch) { static_cast<std::string*>(d)->push_back(static_cast<char>(ch)); return 0; }, &html);
    EXPECT_EQ(html.find("Carried") != std::string::npos, c.applied) << html;
  }
}

// Parse with the source caret inside an end tag after a paragraph's last
// word (where a Replace All in the source leaves it): the page caret goes
// to the end of that paragraph's text, with no internal error.
TEST_F(SourceWin, ParseWithTheCaretInsideAnEndTagPutsThePageCaretAtTheTextsEnd) {
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  SourceEditor* ed = SrcWinEditor(win);
  ASSERT_NE(ed, nullptr);
  // The first end tag after the words, the caret two columns into it.
  int line = 0, col = -1;
  bool passed = false;
  for (SourceLine* l = ed->lines.first; l; l = l->next, ++line) {
    const std::string text(l->text, l->length);
    const size_t words = text.find("Last words");
    if (words != std::string::npos) passed = true;
    const size_t end = passed ? text.find("</", words == std::string::npos ? 0 : words) : std::string::npos;
    if (end != std::string::npos) {
      col = static_cast<int>(end) + 2;
      break;
    }
  }
  ASSERT_GE(col, 0) << SrcGetText(ed);
  SrcSetSelection(ed, line, col, line, col);
  xvt_test_reset_boxes();
  ASSERT_TRUE(SrcApplyWindow(win));
  Tick(3);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
  const ViewPosition& caret = pw->view->caretPos;
  ASSERT_NE(caret.vp, nullptr);
  ASSERT_NE(caret.vp->para, nullptr);
  EXPECT_EQ(std::string(caret.vp->para->text, caret.vp->para->length), "Last words");
  EXPECT_EQ(caret.offset, 10);
}

TEST_F(SourceWin, AbortOnAParseErrorKeepsThePageAndTheText) {
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  const std::string before = PageHtml(pw->view);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  SourceEditor* ed = SrcWinEditor(win);
  InsertBefore(ed, "</BODY>", "<P>bad</B>\n");
  const std::string typed = SrcGetText(ed);
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Abort
  EXPECT_FALSE(SrcApplyWindow(win));
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(xvt_test_boxes_seen()[0].rfind("Error: ", 0), 0u) << xvt_test_boxes_seen()[0];
  // The offending text is selected, the user's text kept as typed.
  EXPECT_FALSE(ed->flags & kSrcCaretOnly);
  EXPECT_EQ(SrcGetText(ed), typed);
  EXPECT_TRUE(ed->flags & kSrcChanged);
  EXPECT_EQ(PageHtml(pw->view), before);
  // Ignore All applies it, mended, without further questions.
  xvt_test_reset_boxes();
  xvt_test_push_answer(3);
  EXPECT_TRUE(SrcApplyWindow(win));
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(PageHtml(pw->view).find("bad"), std::string::npos);
}

TEST_F(SourceWin, ViewProblemsShowsTheFilesProblemsWithoutRebuilding) {
  // A second BODY in the body is dropped by the parser.
  PageWindow* pw = Open("<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY><P>text</P><BODY></BODY></HTML>");
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  ASSERT_TRUE(doc->flags & kDocHadProblems);
  const std::string before = PageHtml(pw->view);
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // View Problems
  xvt_test_push_answer(3);  // Ignore All on the first problem
  EXPECT_TRUE(DocEditRefused(doc, pw->view));
  ASSERT_GE(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(xvt_test_boxes_seen()[1], "Error: HEAD, BODY, or HTML tag found inside BODY");
  XvtWindow win = SrcWinOf(pw);
  ASSERT_NE(win, NULL_WIN);
  // The window holds the file's own text, the problem's tag selected.
  SourceEditor* ed = SrcWinEditor(win);
  EXPECT_NE(SrcGetText(ed).find("<BODY></BODY>"), std::string::npos);
  EXPECT_EQ(SrcGetRange(ed, ed->selStart, ed->selEnd).substr(0, 5), "<BODY");
  EXPECT_EQ(PageHtml(pw->view), before);
  EXPECT_FALSE(doc->flags & kDocModified);
}

// The preference file's "Source:" lines colour the categories; the
// eleven standard colours are kept as the toolkit's standard ones.
TEST_F(SourceWin, SourceColourLinesOfThePreferencesColourTheText) {
  std::ofstream(userDir + "/" + kPrefsFileName, std::ios::binary)
      << "Menutype: 3\r\nSource: Tag: 255 0 0 Bold\r\nSource: Comment: #123456 Italic Underline\r\n";
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  ASSERT_NE(SrcWinOf(pw), NULL_WIN);
  EXPECT_EQ(SrcCategoryColor(kSrcTag), 0x01FF0000u);      // red, standard colour 1
  EXPECT_EQ(SrcCategoryColor(kSrcComment), 0x00123456u);  // a plain colour
  EXPECT_EQ(SrcCategoryColor(kSrcAttribute), 0x00C00060u);  // untouched default
}

TEST_F(SourceWin, FindNextAndReplaceAllWorkOnTheLines) {
  PageWindow* pw = Open("<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY><P>one word</P><P>two words, Word</P></BODY></HTML>");
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  SourceEditor* ed = SrcWinEditor(win);
  FindWindow* fw = SrcWinFindWindow(win);
  ASSERT_NE(fw, nullptr);
  FindSettingsReset();
  FindSettings().pattern = "word";
  FindSettings().wordStart = FindSettings().wordEnd = true;
  SrcSetSelection(ed, 0, 0, 0, 0);
  // Whole words, any case: "word" and "Word", not "words".
  std::vector<std::string> found;
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1100;  // Find Next
  for (int i = 0; i < 3; ++i) {
    xvt_win_dispatch_event(win, &ev);
    if (ed->flags & kSrcCaretOnly) break;
    found.push_back(SrcGetRange(ed, ed->selStart, ed->selEnd));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"word", "Word"}));
  EXPECT_EQ(fw->state, 1);  // the third found nothing
  // Backward from the end finds the last one first.
  FindSettings().forward = false;
  SrcSetSelection(ed, ed->lines.count, 0, ed->lines.count, 0);
  EXPECT_TRUE(FindNextInWindow(fw));
  EXPECT_EQ(SrcGetRange(ed, ed->selStart, ed->selEnd), "Word");
  FindSettings().forward = true;
  // Replace All: every match, one undo step of the source.
  const std::string before = SrcGetText(ed);
  FindSettings().replacement = "term";
  EXPECT_EQ(ReplaceAllInWindow(fw), 2);
  const std::string text = SrcGetText(ed);
  EXPECT_NE(text.find("one term"), std::string::npos) << text;
  EXPECT_NE(text.find("two words, term"), std::string::npos) << text;
  SrcUndoCmd(ed);
  EXPECT_EQ(SrcGetText(ed), before);
  FindSettingsReset();
}

// The source window's own Find / Replace dialog: it searches the source's
// lines (not the page), its caption and status follow the search, Replace
// All rewrites the source only, and the dialog goes with the window.
TEST_F(SourceWin, FindReplaceDialogSearchesTheSource) {
  PageWindow* pw = Open("<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY><P>one cat</P><P>two cats</P></BODY></HTML>");
  ASSERT_NE(pw, nullptr);
  FindSettingsReset();
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  ASSERT_NE(win, NULL_WIN);
  SourceEditor* ed = SrcWinEditor(win);
  SrcSetSelection(ed, 0, 0, 0, 0);
  EXPECT_FALSE(xvt_menu_is_item_enabled(win, 1100));
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1099;
  xvt_test_reset_boxes();
  xvt_win_dispatch_event(win, &ev);
  xvt_test_step();
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  XvtWindow dlg = FindDialogOfSource(win);
  ASSERT_NE(dlg, NULL_WIN);
  EXPECT_EQ(FindDialogOf(pw), NULL_WIN);  // the page window's own is another
  auto ctl = [&](short id) { return xvt_win_get_ctl(dlg, id); };
  auto title = [](XvtWindow w) {
    char buf[200] = {};
    xvt_vobj_get_title(w, buf, sizeof buf);
    return std::string(buf);
  };
  ASSERT_TRUE(xvt_test_ctl_type(ctl(6), "cat"));
  xvt_test_step();
  EXPECT_TRUE(xvt_menu_is_item_enabled(win, 1100));
  const std::string pageBefore = PageHtml(pw->view);
  // Find: the first match in the source is selected; then the second.
  std::vector<std::string> found;
  for (int i = 0; i < 3; ++i) {
    xvt_test_ctl_click(ctl(1));
    if (ed->flags & kSrcCaretOnly) break;
    found.push_back(SrcGetRange(ed, ed->selStart, ed->selEnd) + "@" + std::to_string(ed->selStart.line));
    EXPECT_EQ(title(ctl(1)), "Find Next");
  }
  ASSERT_EQ(found.size(), 2u) << SrcGetText(ed);
  EXPECT_EQ(found[0].substr(0, 4), "cat@");
  EXPECT_NE(found[0], found[1]);
  EXPECT_NE(title(ctl(1)), "Find Next");  // the third found nothing
  EXPECT_EQ(PageHtml(pw->view), pageBefore);
  // Replace All: the source changes, the page waits for Parse.
  ASSERT_TRUE(xvt_test_ctl_type(ctl(7), "dog"));
  xvt_test_ctl_click(ctl(4));
  const std::string text = SrcGetText(ed);
  EXPECT_NE(text.find("one dog"), std::string::npos) << text;
  EXPECT_NE(text.find("two dogs"), std::string::npos) << text;
  EXPECT_TRUE(ed->flags & kSrcChanged);
  EXPECT_EQ(PageHtml(pw->view), pageBefore);
  // Opening it again raises the same dialog; closing the window takes it.
  xvt_win_dispatch_event(win, &ev);
  xvt_test_step();
  EXPECT_EQ(FindDialogOfSource(win), dlg);
  xvt_test_push_answer(3);  // Ignore
  SrcAskApplyWindow(win);
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  FindSettingsReset();
}

// Save As of the source window writes its lines as they stand, unparsed
// and unapplied, each ending in CR LF; an existing file is asked about and
// kept on "Don't Save". The page is never touched.
TEST_F(SourceWin, SaveAsWritesTheRawLines) {
  PageWindow* pw = Open(kPage);
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  ASSERT_NE(win, NULL_WIN);
  SourceEditor* ed = SrcWinEditor(win);
  SrcSelectAll(ed);
  SrcReplaceSelection(ed, "<P>raw <B>unclosed\n&bogus;");
  const std::string pageBefore = PageHtml(pw->view);
  const std::string target = userDir + "/raw.html";
  auto read = [&] {
    std::stringstream file;
    file << std::ifstream(target, std::ios::binary).rdbuf();
    return file.str();
  };
  const struct {
    const char* name;
    int answer;  // to "already exists", 0 for none asked
    const char* expected;
    const char* box;
  } kCases[] = {
      {"new file", 0, "<P>raw <B>unclosed\r\n&bogus;\r\n", "raw HTML of "},
      {"exists, Don't Save", 2, "old", "already exists, save anyway?"},
      {"exists, Save", 1, "<P>raw <B>unclosed\r\n&bogus;\r\n", "already exists, save anyway?"},
  };
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1073;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.answer) std::ofstream(target, std::ios::binary) << "old";
    xvt_test_reset_boxes();
    if (c.answer) xvt_test_push_answer(c.answer);
    if (c.answer != 2) xvt_test_push_answer(1);  // the note that it is saved
    PushLocationAnswer(target.c_str());
    if (c.answer == 2) PushLocationAnswer(nullptr);  // the chooser stays: cancelled
    xvt_win_dispatch_event(win, &ev);
    TickUntil([] { return !crud_busy(); }, 200);
    EXPECT_EQ(read(), c.expected);
    ASSERT_GE(xvt_test_boxes_seen().size(), 1u);
    EXPECT_NE(xvt_test_boxes_seen()[0].find(c.box), std::string::npos) << xvt_test_boxes_seen()[0];
    EXPECT_EQ(PageHtml(pw->view), pageBefore);
    EXPECT_TRUE(ed->flags & kSrcChanged);
  }
}

// Print of the source window prints its lines as they stand (unapplied
// text included), page after page, into the PDF the user names when there
// is no printer.
TEST_F(SourceWin, PrintPrintsTheLinesPageAfterPage) {
  if (!Exists("/usr/bin/pdftotext") || !Exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  // No real printer ever gets a test page: an lpstat that knows none.
  const std::string bin = userDir + "/noprinter";
  ASSERT_EQ(std::system(("mkdir -p '" + bin + "' && printf '#!/bin/sh\\nexit 1\\n' > '" + bin +
                         "/lpstat' && chmod +x '" + bin + "/lpstat'").c_str()),
            0);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  std::string html = "<HTML><HEAD><TITLE>Src</TITLE></HEAD><BODY>";
  for (int i = 0; i < 120; ++i) html += "<P>para" + std::to_string(i) + "</P>";
  html += "</BODY></HTML>";
  PageWindow* pw = Open(html.c_str());
  ASSERT_NE(pw, nullptr);
  MenuCommand(pw, 1226);
  XvtWindow win = SrcWinOf(pw);
  ASSERT_NE(win, NULL_WIN);
  InsertBefore(SrcWinEditor(win), "</BODY>", "Unapplied\tline\n");
  const std::string pdf = userDir + "/source.pdf";
  xvt_test_reset_boxes();
  xvt_test_push_chooser(pdf.c_str());
  xvt_test_push_answer(1);  // "Printing done"
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1081;
  xvt_win_dispatch_event(win, &ev);
  xvt_test_step();
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(Exists(pdf));
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{"Note: Printing done"});
  const int pages = SrcWinLastPrintPages();
  EXPECT_GE(pages, 2);  // some 250 lines do not fit one page
  const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), pages);
  auto text = [&](int page) {
    const std::string p = std::to_string(page);
    return RunCommand("pdftotext -layout -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
  };
  const std::string first = text(1), last = text(pages);
  EXPECT_NE(first.find("<HTML>"), std::string::npos) << first;
  EXPECT_NE(first.find("para0"), std::string::npos) << first;
  EXPECT_EQ(first.find("para119"), std::string::npos);
  EXPECT_NE(last.find("para119"), std::string::npos) << last;
  EXPECT_NE(last.find("Unapplied"), std::string::npos) << last;
  EXPECT_NE(last.find("</HTML>"), std::string::npos) << last;
  EXPECT_EQ(PageHtml(pw->view).find("Unapplied"), std::string::npos);
}

}  // namespace
