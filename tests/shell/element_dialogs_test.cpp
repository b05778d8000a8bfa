// The Image, Link and E-mail Link dialogs of a page window: what their
// fields make of the element at the selection (the written tag checked byte
// for byte, and undone to the page it was), how the modeless ones follow
// the selection and put it back with Select Only, and the Abs/Rel button.
#include <fstream>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/undo.h"
#include "edit/copied_urls.h"
#include "edit/inspect.h"
#include "edit/text_edit.h"
#include "frames/frames.h"
#include "element_dialog_support.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/menu_state.h"
#include "shell_harness.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

// The page's leaf paragraphs as HTML, "<P>" in front of each: items as
// their tags with their attribute texts exactly as held.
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

// Where the nth element of `code` lies in the page's leaves (for A up to
// behind its end item).
SelRun FindElement(View* v, int code, int nth = 0) {
  for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
    if (!vp->para || !vp->para->text) continue;
    const std::string t(vp->para->text, static_cast<size_t>(vp->para->length));
    for (size_t i = 0; i < t.size(); i += static_cast<size_t>(edit_text::UnitLen(t, i))) {
      if (!edit_text::IsStartOf(t, i, code) || nth-- > 0) continue;
      size_t end = i + static_cast<size_t>(edit_text::UnitLen(t, i));
      if (code == TAG_A)
        while (end < t.size() && !edit_text::IsEndOf(t, end, TAG_A)) end += static_cast<size_t>(edit_text::UnitLen(t, end));
      if (code == TAG_A && end < t.size()) end += static_cast<size_t>(edit_text::UnitLen(t, end));
      return SelRun{vp, static_cast<int32_t>(i), static_cast<int32_t>(end)};
    }
  }
  return SelRun{};
}

// A pane point on the offset of a leaf.
XvtPoint PointAt(View* v, int leaf, int32_t offset) {
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (int i = 0; i < leaf && vp; ++i) vp = VparaNextLeaf(vp);
  ViewPosition pos;
  ViewGetPosition(v, nullptr, vp->para->id, offset, &pos);
  pos.flags = kPosText;
  ViewCompletePosition(v, &pos);
  return XvtPoint{static_cast<short>(pos.y + pos.lineAscent / 2 + 1 - v->scrollY),
                  static_cast<short>(pos.x + 2 - v->scrollX)};
}

void Select(View* v, const SelRun& r) { ViewSelectRange(v, r.vp->para->id, r.start, r.vp->para->id, r.end); }

// The caret just behind the text `word` of the first leaf holding it.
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

class ElementDialogRun : public ShellRun {
 protected:
  PageWindow* OpenPage(const std::string& body) {
    page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>E</TITLE></HEAD><BODY>" << body << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("E"); }));
    return Window();
  }
  XvtWindow Open(PageWindow* pw, long command, long resource) {
    MenuCommand(pw, command);
    return ElemDialogOf(pw, resource);
  }
  // Undo takes the page back to what it was, byte for byte.
  void ExpectUndoneTo(PageWindow* pw, const std::string& before) {
    MenuCommand(pw, 32026);
    Tick();
    EXPECT_EQ(Body(pw->view), before);
  }
  std::string page;
};

// The Image dialog reads the selected IMG into its fields and writes them
// back over it, keeping what it does not show.
TEST_F(ElementDialogRun, ImageDialogFieldsToTheWrittenTag) {
  struct Edit {
    short id;
    const char* text;  // a field's new text, or null to click the control
  };
  struct Case {
    const char* img;
    // What the dialog shows: location, description, width, height, the
    // alignment button that is on, Show Link Border.
    const char* src;
    const char* alt;
    const char* width;
    const char* height;
    short align;
    bool border;
    std::vector<Edit> edits;
    const char* written;
  } cases[] = {
      // TEXTTOP reads as Top and an untouched dialog writes it as Top.
      {"<IMG SRC=\"a.gif\" ALIGN=TEXTTOP WIDTH=10 HEIGHT=20 ALT=\"old one\" HSPACE=3>", "a.gif", "old one", "10", "20",
       7, true, {}, "<IMG SRC=\"a.gif\" ALIGN=Top WIDTH=10 HEIGHT=20 ALT=\"old one\" HSPACE=3>"},
      // Bottom removes ALIGN; an emptied description removes ALT.
      {"<IMG SRC=\"a.gif\" ALIGN=ABSMIDDLE ALT=x WIDTH=1 HEIGHT=2>", "a.gif", "x", "1", "2", 8, true,
       {{9, nullptr}, {16, ""}}, "<IMG SRC=\"a.gif\" WIDTH=1 HEIGHT=2>"},
      // Right and Left; the border off writes BORDER=0, a border kept at 3
      // stays 3; ISMAP and USEMAP go back as they came.
      {"<IMG SRC=\"m.gif\" ISMAP USEMAP=\"#m\" BORDER=3 WIDTH=4 HEIGHT=4>", "m.gif", "", "4", "4", 9, true,
       {{11, nullptr}}, "<IMG SRC=\"m.gif\" ISMAP USEMAP=\"#m\" BORDER=3 WIDTH=4 HEIGHT=4 ALIGN=Right>"},
      {"<IMG SRC=\"m.gif\" ALIGN=left WIDTH=4 HEIGHT=4>", "m.gif", "", "4", "4", 10, true, {{17, nullptr}},
       "<IMG SRC=\"m.gif\" ALIGN=Left WIDTH=4 HEIGHT=4 BORDER=0>"},
      // BORDER=0 shows the border off; turned on it is the default 1, not written.
      {"<IMG SRC=\"m.gif\" BORDER=0 WIDTH=4 HEIGHT=4>", "m.gif", "", "4", "4", 9, false, {{17, nullptr}},
       "<IMG SRC=\"m.gif\" WIDTH=4 HEIGHT=4>"},
      // A new size and description typed in.
      {"<IMG SRC=\"m.gif\" WIDTH=4 HEIGHT=4>", "m.gif", "", "4", "4", 9, true,
       {{14, "40"}, {15, "30"}, {16, "a \"pic\""}}, "<IMG SRC=\"m.gif\" WIDTH=40 HEIGHT=30 ALT='a \"pic\"'>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.img);
    PageWindow* pw = OpenPage(std::string("<P>x ") + c.img + " y");
    ASSERT_NE(pw, nullptr);
    View* v = pw->view;
    const std::string before = Body(v);
    Select(v, FindElement(v, TAG_IMG));
    XvtWindow dlg = Open(pw, 1110, kImageDialog);
    ASSERT_NE(dlg, NULL_WIN);
    EXPECT_EQ(DlgText(dlg, 4), c.src);
    EXPECT_EQ(DlgText(dlg, 16), c.alt);
    EXPECT_EQ(DlgText(dlg, 14), c.width);
    EXPECT_EQ(DlgText(dlg, 15), c.height);
    for (short id = 7; id <= 11; ++id) EXPECT_EQ(DlgChecked(dlg, id), id == c.align) << "alignment " << id;
    EXPECT_EQ(DlgChecked(dlg, 17), c.border);
    for (const Edit& e : c.edits) {
      if (e.text) DlgSetText(dlg, e.id, e.text);
      else DlgClick(dlg, e.id);
    }
    DlgClick(dlg, 1);
    Tick();
    EXPECT_FALSE(xvt_vobj_is_valid(dlg)) << "OK closes the dialog";
    EXPECT_EQ(Body(v), std::string("<P>x ") + c.written + " y");
    ExpectUndoneTo(pw, before);
    ASSERT_TRUE(PageWinClose(pw));
    Tick();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// A new location for an IMG with a size asks once whether the size goes:
// Reset empties the fields, Retain is not asked again.
TEST_F(ElementDialogRun, ChangingTheLocationAsksOnceAboutTheSize) {
  PageWindow* pw = OpenPage("<P>x <IMG SRC=\"a.gif\" WIDTH=10 HEIGHT=20> y");
  ASSERT_NE(pw, nullptr);
  Select(pw->view, FindElement(pw->view, TAG_IMG));
  XvtWindow dlg = Open(pw, 1110, kImageDialog);
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_reset_boxes();
  xvt_test_push_answer(2);  // Retain
  DlgSetText(dlg, 4, "b.gif");
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("You have changed the image, but retained the old width and height."),
            std::string::npos)
      << xvt_test_boxes_seen()[0];
  DlgSetText(dlg, 4, "c.gif");
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u) << "Retain is not asked again";
  EXPECT_EQ(DlgText(dlg, 14), "10");
  DlgClick(dlg, 2);  // Cancel
  // Asked afresh in a new dialog, and Reset empties the size.
  dlg = Open(pw, 1110, kImageDialog);
  ASSERT_NE(dlg, NULL_WIN);
  xvt_test_push_answer(1);  // Reset
  DlgSetText(dlg, 4, "b.gif");
  EXPECT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_EQ(DlgText(dlg, 14), "");
  EXPECT_EQ(DlgText(dlg, 15), "");
  DlgClick(dlg, 1);
  Tick();
  EXPECT_EQ(Body(pw->view), "<P>x <IMG SRC=\"b.gif\"> y");
}

// The Link dialog: the page part and the fragment in their fields, joined
// again with one "#"; a new link at a caret reads its URL; a caret inside
// a link changes that link.
TEST_F(ElementDialogRun, LinkDialogFieldsToTheWrittenTag) {
  struct Case {
    const char* body;
    const char* select;  // a word to select (or, starting with "|", to put the caret behind)
    const char* url;     // what the dialog shows
    const char* anchor;
    const char* target;
    const char* newUrl;  // typed in (null: left as shown)
    const char* newAnchor;
    const char* written;
  } cases[] = {
      {"<P>go here now", "here", "", "", "", "b.html", "sec", "<P>go <A HREF=\"b.html#sec\">here</A> now"},
      {"<P>go here now", "here", "", "", "", "b.html", "#sec", "<P>go <A HREF=\"b.html#sec\">here</A> now"},
      // An existing link loads; its TITLE is dropped, TARGET kept.
      {"<P>a <A HREF=\"p.html#frag\" TITLE=\"t\" TARGET=right>link</A> b", "link", "p.html", "frag", "right", nullptr,
       nullptr, "<P>a <A HREF=\"p.html#frag\" TARGET=right>link</A> b"},
      // Only the last "#" splits.
      {"<P>a <A HREF=\"q.html#x#y\">link</A> b", "link", "q.html#x", "y", "", nullptr, "z",
       "<P>a <A HREF=\"q.html#x#z\">link</A> b"},
      // At a caret: the link reads its URL and anchor.
      {"<P>go now", "|go ", "", "", "", "c.html", "x", "<P>go <A HREF=\"c.html#x\">c.html#x</A>now"},
      // A caret inside a link edits that link, not a link inside it.
      {"<P>a <A HREF=\"old.html\">inside</A> b", "|ins", "old.html", "", "", "new.html", nullptr,
       "<P>a <A HREF=\"new.html\">inside</A> b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    PageWindow* pw = OpenPage(c.body);
    ASSERT_NE(pw, nullptr);
    View* v = pw->view;
    const std::string before = Body(v);
    if (c.select[0] == '|') CaretAfter(v, c.select + 1);
    else CaretAfter(v, c.select, true);
    XvtWindow dlg = Open(pw, 1107, kLinkDialog);
    ASSERT_NE(dlg, NULL_WIN);
    EXPECT_EQ(DlgText(dlg, 6), c.url);
    EXPECT_EQ(DlgText(dlg, 9), c.anchor);
    EXPECT_EQ(DlgText(dlg, 10), c.target);
    EXPECT_EQ(DlgEnabled(dlg, 1), c.url[0] != 0) << "OK needs a URL or an anchor";
    if (c.newUrl) DlgSetText(dlg, 6, c.newUrl);
    if (c.newAnchor) DlgSetText(dlg, 9, c.newAnchor);
    DlgClick(dlg, 1);
    Tick();
    EXPECT_FALSE(xvt_vobj_is_valid(dlg));
    EXPECT_EQ(Body(v), c.written);
    ExpectUndoneTo(pw, before);
    ASSERT_TRUE(PageWinClose(pw));
    Tick();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// A bulletin given through the Link dialog goes on the link with the
// time it was written, in the same undo step as the link.
TEST_F(ElementDialogRun, LinkBulletinGoesOnTheLinkInTheSameStep) {
  xvt_test_clock_set_time(1798371000);  // Sun, 27-Dec-26 11:30:00 UTC
  PageWindow* pw = OpenPage("<P>go here now");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = Body(v);
  CaretAfter(v, "here", true);
  XvtWindow dlg = Open(pw, 1107, kLinkDialog);
  ASSERT_NE(dlg, NULL_WIN);
  DlgSetText(dlg, 6, "b.html");
  xvt_dlg_set_modal_script([](XvtWindow b) {
    DlgSetText(b, 4, "New!");
    DlgClick(b, 1);
  });
  DlgClick(dlg, 3);
  xvt_dlg_set_modal_script(nullptr);
  DlgClick(dlg, 1);
  Tick();
  EXPECT_EQ(Body(v), "<P>go <A HREF=\"b.html\" Bulletin-Text=\"New!\" Bulletin-Date=\"Sun, 27-Dec-26 11:30:00\">here</A> now");
  ExpectUndoneTo(pw, before);
}

// E-mail Link: a mailto: link's address in the field; a new one at a
// caret reads the address; OK only with an address.
TEST_F(ElementDialogRun, EmailLinkDialogWritesMailto) {
  struct Case {
    const char* body;
    const char* select;
    const char* shown;
    const char* typed;
    const char* written;
  } cases[] = {
      {"<P>write now", "|write ", "", "me@x.org", "<P>write <A HREF=\"mailto:me@x.org\">me@x.org</A>now"},
      {"<P>write to me now", "to me", "", "me@x.org", "<P>write <A HREF=\"mailto:me@x.org\">to me</A> now"},
      {"<P>a <A HREF=\"MAILTO:old@x.org\">mail</A> b", "|ma", "old@x.org", "new@x.org",
       "<P>a <A HREF=\"mailto:new@x.org\">mail</A> b"},
      // A link that is no mail link shows an empty field.
      {"<P>a <A HREF=\"p.html\">page</A> b", "page", "", "me@x.org", "<P>a <A HREF=\"mailto:me@x.org\">page</A> b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    PageWindow* pw = OpenPage(c.body);
    ASSERT_NE(pw, nullptr);
    View* v = pw->view;
    const std::string before = Body(v);
    if (c.select[0] == '|') CaretAfter(v, c.select + 1);
    else CaretAfter(v, c.select, true);
    bool ran = false;
    static const Case* current;
    static bool* seen;
    current = &c;
    seen = &ran;
    xvt_dlg_set_modal_script([](XvtWindow dlg) {
      *seen = true;
      EXPECT_EQ(DlgText(dlg, 3), current->shown);
      EXPECT_EQ(DlgEnabled(dlg, 1), current->shown[0] != 0);
      DlgSetText(dlg, 3, "");
      EXPECT_FALSE(DlgEnabled(dlg, 1));
      DlgSetText(dlg, 3, current->typed);
      EXPECT_TRUE(DlgEnabled(dlg, 1));
      DlgClick(dlg, 1);
    });
    MenuCommand(pw, 1484);
    xvt_dlg_set_modal_script(nullptr);
    Tick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Body(v), c.written);
    ExpectUndoneTo(pw, before);
    ASSERT_TRUE(PageWinClose(pw));
    Tick();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

// The open dialogs follow the selection from element to element whenever
// the window updates its menus; with the selection moved off the element,
// Select Only puts it back on exactly that element.
TEST_F(ElementDialogRun, DialogsFollowTheSelectionAndSelectOnlyPutsItBack) {
  PageWindow* pw = OpenPage(
      "<P>one <A HREF=\"first.html\">first</A> two <A HREF=\"second.html#s\" TARGET=f>second</A> three"
      "<P><IMG SRC=\"a.gif\" ALT=A> and <IMG SRC=\"b.gif\" ALT=B WIDTH=7 HEIGHT=8> end");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  Select(v, FindElement(v, TAG_A, 0));
  XvtWindow link = Open(pw, 1107, kLinkDialog);
  ASSERT_NE(link, NULL_WIN);
  Select(v, FindElement(v, TAG_IMG, 0));
  XvtWindow image = Open(pw, 1110, kImageDialog);
  ASSERT_NE(image, NULL_WIN);
  EXPECT_EQ(DlgText(link, 6), "first.html");
  EXPECT_EQ(DlgText(image, 4), "a.gif");
  EXPECT_FALSE(DlgEnabled(image, 25)) << "the selection is the image already";
  // A second command raises the same dialog.
  EXPECT_EQ(Open(pw, 1107, kLinkDialog), link);
  // The caret moved into the second link by the keys: the Link dialog follows.
  const SelRun second = FindElement(v, TAG_A, 1);
  xvt_test_click(pw->pane, PointAt(v, 0, 1));  // the caret into the page: the keys edit
  Tick();
  ViewSelectRange(v, second.vp->para->id, second.start - 1, second.vp->para->id, second.start - 1);
  for (int i = 0; i < 3; ++i) xvt_test_key(pw->pane, XvtTestKey::Right);
  Tick();
  EXPECT_EQ(DlgText(link, 6), "second.html");
  EXPECT_EQ(DlgText(link, 9), "s");
  EXPECT_EQ(DlgText(link, 10), "f");
  EXPECT_EQ(DlgText(image, 4), "a.gif") << "no image at a caret: the Image dialog keeps its own";
  EXPECT_TRUE(DlgEnabled(link, 5));
  // Select Only: exactly the second link.
  DlgClick(link, 5);
  ASSERT_FALSE(SelectionIsCaret(v->selection));
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  EXPECT_EQ(a.vp, second.vp);
  EXPECT_EQ(a.offset, second.start);
  EXPECT_EQ(b.offset, second.end);
  EXPECT_FALSE(DlgEnabled(link, 5));
  // The second image selected from the keyboard's side: its menus update.
  Select(v, FindElement(v, TAG_IMG, 1));
  PageWinUpdateMenus(pw);
  EXPECT_EQ(DlgText(image, 4), "b.gif");
  EXPECT_EQ(DlgText(image, 16), "B");
  EXPECT_EQ(DlgText(image, 14), "7");
  EXPECT_EQ(DlgText(link, 6), "second.html") << "no link there: the Link dialog keeps its own";
  // Text selected beside it: Select Only goes back to the image.
  CaretAfter(v, "and", true);
  PageWinUpdateMenus(pw);
  EXPECT_TRUE(DlgEnabled(image, 25));
  DlgClick(image, 25);
  const SelRun img = FindElement(v, TAG_IMG, 1);
  SelectionOrdered(v->selection, &a, &b);
  EXPECT_EQ(a.offset, img.start);
  EXPECT_EQ(b.offset, img.end);
  // Its paragraph gone (joined to the one before), Select Only is off.
  const int32_t imageParaId = img.vp->para->id;
  vpara* first = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, first->para->id, first->para->length, imageParaId, 0);
  xvt_test_key(pw->pane, XvtTestKey::Delete);
  Tick();
  ASSERT_EQ(ViewFindVpara(v, nullptr, imageParaId), nullptr) << Body(v);
  EXPECT_FALSE(DlgEnabled(image, 25));
  // The window goes: its dialogs go with it.
  xvt_test_push_answer(3);  // Don't Save
  ASSERT_TRUE(PageWinClose(pw));
  Tick();
  EXPECT_FALSE(xvt_vobj_is_valid(link));
  EXPECT_FALSE(xvt_vobj_is_valid(image));
}

// In a frame the Link dialog offers the frames of its frameset and the
// reserved targets.
TEST_F(ElementDialogRun, TargetListNamesTheFramesOfTheFrameset) {
  Start({std::string(BRELVO_FIXTURES) + "/frames/index.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("Frame Site"); }));
  PageWindow* pw = Window();
  FrameNode* second = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    PagePaneRefresh(pw);
    second = pw->view->frameTree ? pw->view->frameTree->firstChild : nullptr;
    if (second) second = second->next;
    return second && second->view && second->view->win && second->view->doc &&
           !(second->view->doc->flags & kDocLoading);
  }));
  xvt_test_click(second->view->win, XvtPoint{150, 80});
  Tick();
  XvtWindow dlg = Open(pw, 1107, kLinkDialog);
  ASSERT_NE(dlg, NULL_WIN);
  XvtWindow list = xvt_win_get_ctl(dlg, 10);
  std::vector<std::string> rows;
  char row[64];
  for (int i = 0; i < xvt_list_count_all(list); ++i) rows.push_back(xvt_list_get_elt(list, i, row, sizeof row));
  EXPECT_EQ(rows, (std::vector<std::string>{"", "nav", "content", "_blank", "_self", "_top", "_parent"}));
}

// Abs/Rel: a relative location becomes the full one (its fragment dropped)
// and back; a location on another root cannot be converted; a local path
// in a page from a server cannot either.
TEST_F(ElementDialogRun, AbsRelConvertsTheLocationField) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  XvtWindow dlg = Open(pw, 1107, kLinkDialog);
  ASSERT_NE(dlg, NULL_WIN);
  DlgSetText(dlg, 6, "sub/x.html#f");
  EXPECT_TRUE(DlgEnabled(dlg, 8));
  EXPECT_EQ(DlgText(dlg, 8), "Abs");
  DlgClick(dlg, 8);
  EXPECT_EQ(DlgText(dlg, 6), userDir + "/sub/x.html");
  EXPECT_EQ(DlgText(dlg, 8), "Rel");
  DlgClick(dlg, 8);
  EXPECT_EQ(DlgText(dlg, 6), "sub/x.html");
  EXPECT_EQ(DlgText(dlg, 8), "Abs");
  // Browse...: the chosen file, relative to the page.
  xvt_test_push_chooser((userDir + "/sub/b.html").c_str());
  DlgClick(dlg, 7);
  EXPECT_EQ(DlgText(dlg, 6), "sub/b.html");
  ASSERT_FALSE(xvt_test_choosers_seen().empty());
  EXPECT_EQ(xvt_test_choosers_seen().back(), "open: File to link to...");
  DlgSetText(dlg, 6, "http://elsewhere.example/a.html");
  EXPECT_FALSE(DlgEnabled(dlg, 8));
  DlgSetText(dlg, 6, "");
  EXPECT_FALSE(DlgEnabled(dlg, 8));

  struct Case {
    const char* page;
    const char* field;
    bool checkDrive;
    int state;
  } cases[] = {
      {"http://h.example/d/p.html", "/home/me/pic.gif", true, 2},
      {"http://h.example/d/p.html", "http://h.example/d/e/pic.gif", true, 0},
      {"http://h.example/d/p.html", "e/pic.gif", true, 1},
      {"http://h.example/d/p.html", "http://other.example/pic.gif", false, 2},
      {"/home/me/site/p.html", "/home/me/site/e/pic.gif", true, 0},
      {"/home/me/site/p.html", "", false, 2},
  };
  for (const Case& c : cases) {
    DocInfo doc{};
    doc.url = const_cast<char*>(c.page);
    EXPECT_EQ(UrlFieldAbsRelState(c.field, &doc, c.checkDrive), c.state) << c.page << " " << c.field;
  }
}

}  // namespace

namespace {

// A MAP that follows its picture is not the picture's: a selection that
// runs from the IMG over the MAP behind it (and on) becomes the IMG alone
// when the Image dialog loads it, and OK rewrites the IMG, the MAP kept.
TEST_F(ElementDialogRun, ImageDialogLeavesTheMapBehindThePicture) {
  const std::string map = "<MAP NAME=\"m\"><AREA HREF=\"a.html\" COORDS=\"0,0,5,5\"></MAP>";
  PageWindow* pw = OpenPage("<P>x <IMG SRC=\"m.gif\" USEMAP=\"#m\" WIDTH=4 HEIGHT=4>" + map + " y");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = Body(v);
  const SelRun img = FindElement(v, TAG_IMG);
  const SelRun mapStart = FindElement(v, TAG_MAP);
  ASSERT_NE(mapStart.vp, nullptr);
  ASSERT_EQ(mapStart.start, img.end);
  // The selection: the picture and the whole MAP element behind it.
  const std::string t(img.vp->para->text, static_cast<size_t>(img.vp->para->length));
  size_t end = static_cast<size_t>(mapStart.start);
  while (end < t.size() && !edit_text::IsEndOf(t, end, TAG_MAP)) end += static_cast<size_t>(edit_text::UnitLen(t, end));
  ASSERT_LT(end, t.size());
  end += static_cast<size_t>(edit_text::UnitLen(t, end));
  // Ending just behind the MAP, and further on in the text behind it.
  for (const size_t past : {end, end + 2}) {
    SCOPED_TRACE(past);
    Select(v, SelRun{img.vp, img.start, static_cast<int32_t>(past)});
    XvtWindow dlg = Open(pw, 1110, kImageDialog);
    ASSERT_NE(dlg, NULL_WIN);
    EXPECT_EQ(DlgText(dlg, 4), "m.gif");
    // The selection is the picture alone now.
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    EXPECT_EQ(a.offset, img.start);
    EXPECT_EQ(b.offset, img.end);
    DlgSetText(dlg, 16, "map");
    DlgClick(dlg, 1);
    Tick();
    EXPECT_EQ(Body(v), "<P>x <IMG SRC=\"m.gif\" USEMAP=\"#m\" WIDTH=4 HEIGHT=4 ALT=map>" + map + " y");
    ExpectUndoneTo(pw, before);
  }
}

}  // namespace

namespace {

// The title of a link copied lately, typed or pasted into a location
// field, stands for that link's URL: in the Link dialog (the anchor name
// going on the URL) and the Image dialog. Any other text is kept as typed.
TEST_F(ElementDialogRun, ACopiedLinksTitleStandsForItsUrl) {
  CopiedUrlsForget();
  CopiedUrlRemember("http://example.org/old.html", "The Page");
  CopiedUrlRemember("http://example.org/b.html", "The Page");  // the newest of that title wins
  CopiedUrlRemember("http://example.org/p.gif", "A Picture");
  struct Case {
    const char* body;
    int code;          // the element selected (0: the word "here")
    long command;
    long resource;
    short field;       // the location field
    const char* typed;
    const char* written;
  } cases[] = {
      {"<P>go here now", 0, 1107, kLinkDialog, 6, "The Page", "<P>go <A HREF=\"http://example.org/b.html#sec\">here</A> now"},
      {"<P>go here now", 0, 1107, kLinkDialog, 6, "The page", "<P>go <A HREF=\"The page#sec\">here</A> now"},
      {"<P>x <IMG SRC=\"m.gif\" WIDTH=4 HEIGHT=4> y", TAG_IMG, 1110, kImageDialog, 4, "A Picture",
       "<P>x <IMG SRC=\"http://example.org/p.gif\" WIDTH=4 HEIGHT=4> y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    PageWindow* pw = OpenPage(c.body);
    ASSERT_NE(pw, nullptr);
    View* v = pw->view;
    const std::string before = Body(v);
    if (c.code) Select(v, FindElement(v, c.code));
    else CaretAfter(v, "here", true);
    XvtWindow dlg = Open(pw, c.command, c.resource);
    ASSERT_NE(dlg, NULL_WIN);
    if (c.code == TAG_IMG) xvt_test_push_answer(2);  // a new location: the size is retained
    DlgSetText(dlg, c.field, c.typed);
    if (c.resource == kLinkDialog) DlgSetText(dlg, 9, "sec");
    DlgClick(dlg, 1);
    Tick();
    EXPECT_EQ(Body(v), c.written);
    ExpectUndoneTo(pw, before);
    ASSERT_TRUE(PageWinClose(pw));
    Tick();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
  CopiedUrlsForget();
}

}  // namespace
