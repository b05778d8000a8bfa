// Pictures in the page window: Get Attribute on a picture with a map, the
// picture placer's options, importing from a web server, and URLs dropped
// on a page.
#include <fstream>

#include "../net/peers.h"
#include "platform/net/sock.h"

#include "html/lhtml.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_win.h"
#include "element_dialog_support.h"
#include "shell/applet_dialog.h"
#include "shell/dialog_table.h"
#include "shell/image_place.h"
#include "location_script.h"
#include "shell_harness.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

void CopyFile(const std::string& from, const std::string& to) { std::ofstream(to, std::ios::binary) << FileBytes(from); }

// The page without line ends and blanks (the writer breaks long lines).
std::string Flat(const std::string& html) {
  std::string out;
  for (char c : html)
    if (c != '\r' && c != '\n' && c != ' ') out += c;
  return out;
}

const std::string kRose = std::string(BRELVO_FIXTURES) + "/images/page/rose.gif";  // 48 x 32
const std::string kTile = std::string(BRELVO_FIXTURES) + "/images/page/tile.gif";  // 12 x 8

class ImageRun : public ShellRun {
 protected:
  PageWindow* OpenPage(const std::string& body) {
    page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY>" << body << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("I"); }));
    return Window();
  }
  std::string page;
};

// A picture with a client-side map, or linked to a map file, is edited as
// a map (the map editor's answer); a linked picture otherwise edits its
// link.
TEST_F(ImageRun, GetAttributeOnAPictureWithAMap) {
  struct Case {
    const char* body;
    bool map;
  } cases[] = {
      {"<P><A HREF=\"areas.wdm\"><IMG SRC=\"a.gif\" ISMAP></A> x", true},
      {"<P><IMG SRC=\"a.gif\" USEMAP=\"#m\"> x", true},
      {"<P><A HREF=\"x.html\"><IMG SRC=\"a.gif\" ISMAP></A> x", false},
  };
  std::string body;
  for (const Case& c : cases) body += c.body;
  PageWindow* pw = OpenPage(body);
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_NE(vp, nullptr);
    const std::string text(vp->para->text, vp->para->length);
    const int32_t img = static_cast<int32_t>(text.rfind('\x7F', text.find("a.gif")));
    ViewSelectRange(v, vp->para->id, 0, vp->para->id, static_cast<int32_t>(text.find(" x")));
    xvt_test_reset_boxes();
    if (c.map) xvt_test_push_answer(1);
    MenuCommand(pw, 1102);
    if (c.map) {
      ASSERT_FALSE(xvt_test_boxes_seen().empty());
      // The map editor's answer: the picture of this page is no file.
      EXPECT_NE(xvt_test_boxes_seen().back().find("This is not a valid image file."), std::string::npos)
          << xvt_test_boxes_seen().back();
      // The picture is what is selected now.
      ViewPosition a, b;
      SelectionOrdered(v->selection, &a, &b);
      EXPECT_EQ(a.offset, img);
      EXPECT_EQ(b.offset, img + html_item_len(vp->para->text + img));
    } else {
      XvtWindow link = ElemDialogOf(pw, kLinkDialog);
      ASSERT_NE(link, NULL_WIN);
      DlgSetText(link, 6, "y.html");
      DlgClick(link, 1);
      EXPECT_NE(PageHtml(v).find("<A HREF=\"y.html\">"), std::string::npos) << PageHtml(v);
    }
    vp = VparaNextLeaf(vp);
  }
}

// The Image command: a picture from another folder is offered to be copied
// beside the page (the last answer the next default), a picture read again
// from its file when it changed, and a different file of the same name
// beside the page replaced only when the user says so.
TEST_F(ImageRun, PlacingAPictureCopiesAndReadsItAgain) {
  xvt_fsys_mkdir_all((userDir + "/pics").c_str());
  const std::string pic = userDir + "/pics/pic.gif";
  CopyFile(kRose, pic);
  ImageImportRemember(true);  // as the user last chose
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  auto place = [&](int copy) {
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    ViewSelectRange(v, vp->para->id, vp->para->length, vp->para->id, vp->para->length);
    XvtWindow dlg = ImageDialogPlace(pw, "pics/pic.gif", copy, false);
    ASSERT_NE(dlg, NULL_WIN);
    if (copy < 0) {
      // Offered, and on as the user last chose; then turned off.
      EXPECT_TRUE(DlgEnabled(dlg, 13));
      EXPECT_TRUE(DlgChecked(dlg, 13));
      DlgClick(dlg, 13);
    }
    DlgClick(dlg, 1);
    Tick();
  };
  place(-1);
  EXPECT_NE(Flat(PageHtml(v)).find("<IMGSRC=\"pics/pic.gif\"WIDTH=48HEIGHT=32>"), std::string::npos) << PageHtml(v);
  // The file changed: its new size, though the old picture is cached and shown.
  CopyFile(kTile, pic);
  place(0);
  EXPECT_NE(Flat(PageHtml(v)).find("<IMGSRC=\"pics/pic.gif\"WIDTH=12HEIGHT=8>"), std::string::npos) << PageHtml(v);
  EXPECT_FALSE(std::ifstream(userDir + "/pic.gif").good());
  // Copied: SRC names the copy beside the page.
  place(1);
  EXPECT_TRUE(FileBytes(userDir + "/pic.gif") == FileBytes(kTile));
  EXPECT_NE(Flat(PageHtml(v)).find("<IMGSRC=\"pic.gif\"WIDTH=12HEIGHT=8>"), std::string::npos) << PageHtml(v);
  // Another picture of that name: kept when the user says so.
  CopyFile(kRose, pic);
  xvt_test_push_answer(2);  // Keep
  place(1);
  bool asked = false;
  for (const std::string& b : xvt_test_boxes_seen()) asked |= b.find("pic.gif is already in the page's folder") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_TRUE(FileBytes(userDir + "/pic.gif") == FileBytes(kTile));
}

class ServerImageRun : public ImageRun {
 protected:
  void SetUp() override {
    ImageRun::SetUp();
    ImageImportRemember(false);  // Don't Copy offered first
    std::string error;
    const TickSource old = net_set_tick_source(WallClockTicks);
    peer = TestPeer::Start("grisby", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(peer, nullptr) << error;
    root = peer->dir() + "/root";
    std::ofstream(root + "/part.html", std::ios::binary)
        << "<HTML><BODY><H2>in</H2><P><A HREF=\"x.html\">x</A></BODY></HTML>";
    std::ofstream(root + "/notes.txt", std::ios::binary) << "first\nsecond\n";
    std::ofstream(root + "/data.bin", std::ios::binary) << "raw";
    CopyFile(kRose, root + "/pic.gif");
  }
  void TearDown() override {
    LocationAnswersDone();
    ImageRun::TearDown();
    peer.reset();
  }
  // The URL typed into the Import chooser.
  void Import(PageWindow* pw, const std::string& url, std::initializer_list<int> more = {}) {
    PushLocationAnswer(url.c_str());
    for (int a : more) xvt_test_push_answer(a);
    MenuCommand(pw, 1076);
    Tick();
  }
  std::unique_ptr<TestPeer> peer;
  std::string root;
};

// Import from a server: a page's body with its links reaching there, text
// a paragraph per line, a missing file said so, another type only when the
// user agrees; a picture there copied beside the page.
TEST_F(ServerImageRun, ImportsFromTheServerAndCopiesItsPictures) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string base = peer->base();
  vpara* first = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, first->para->id, first->para->length, first->para->id, first->para->length);
  Import(pw, base + "/part.html");
  Import(pw, base + "/notes.txt");
  xvt_test_reset_boxes();
  Import(pw, base + "/missing.html", {1});
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Cannot read " + base + "/missing.html"), std::string::npos)
      << xvt_test_boxes_seen().back();
  xvt_test_reset_boxes();
  Import(pw, base + "/data.bin", {2});  // Cancel
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("Import it as text?"), std::string::npos);
  // A picture on the server, copied here (offered, Don't Copy first).
  vpara* last = VparaFirstLeaf(v->vparaRoot);
  while (VparaNextLeaf(last)) last = VparaNextLeaf(last);
  ViewSelectRange(v, last->para->id, last->para->length, last->para->id, last->para->length);
  ImageDialogPlace(pw, base + "/pic.gif", 1);
  Tick();
  EXPECT_TRUE(FileBytes(userDir + "/pic.gif") == FileBytes(kRose));
  const std::string out = Flat(PageHtml(v));
  const std::string want =
      "<P>x<H2>in</H2><P><AHREF=\"" + base + "/x.html\">x</A><P>first<P>second<IMGSRC=\"pic.gif\"WIDTH=48HEIGHT=32>";
  EXPECT_NE(out.find(want), std::string::npos) << out;
  EXPECT_EQ(out.find("raw"), std::string::npos);
}

// A picture from a server that is not here yet gets its size written into
// the page when it arrives; the caret behind it stays behind it.
TEST_F(ServerImageRun, APicturesSizeIsWrittenWhenItArrives) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, vp->para->length, vp->para->id, vp->para->length);
  const std::string url = peer->base() + "/pic.gif";
  ImageDialogPlace(pw, url, 0);
  EXPECT_NE(Flat(PageHtml(v)).find("<IMGSRC=\"" + url + "\">"), std::string::npos) << PageHtml(v);
  const std::string sized = "<IMGSRC=\"" + url + "\"WIDTH=48HEIGHT=32>";
  ASSERT_TRUE(TickUntil([&] { return Flat(PageHtml(v)).find(sized) != std::string::npos; })) << PageHtml(v);
  ViewTypeChar(v, 'z');
  EXPECT_NE(Flat(PageHtml(v)).find("<P>x" + sized + "z"), std::string::npos) << PageHtml(v);
}

// A local picture placed in a page on the server is put there beside it.
TEST_F(ServerImageRun, ALocalPictureGoesToThePagesServer) {
  std::ofstream(root + "/page.html", std::ios::binary) << "<HTML><HEAD><TITLE>I</TITLE></HEAD><BODY><P>x</BODY></HTML>";
  Start({peer->base() + "/page.html"});
  ASSERT_TRUE(TickUntil([&] { return Shows("I"); }));
  PageWindow* pw = Window();
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  ViewSelectRange(v, vp->para->id, vp->para->length, vp->para->id, vp->para->length);
  xvt_test_push_answer(1);  // the server's copy is protected: "Edit", before the command
  ASSERT_FALSE(ViewEditRefused(v));
  xvt_test_reset_boxes();
  XvtWindow dlg = ImageDialogPlace(pw, kRose, -1, false);
  ASSERT_NE(dlg, NULL_WIN);
  // No choice: a server's page cannot show a local file.
  EXPECT_FALSE(DlgEnabled(dlg, 13));
  EXPECT_TRUE(DlgChecked(dlg, 13));
  DlgClick(dlg, 1);
  Tick();
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_TRUE(FileBytes(root + "/rose.gif") == FileBytes(kRose));
  EXPECT_NE(Flat(PageHtml(v)).find("<IMGSRC=\"rose.gif\"WIDTH=48HEIGHT=32>"), std::string::npos) << PageHtml(v);
}

}  // namespace

namespace {

// The pane point of a character of a leaf.
XvtPoint CharPoint(View* v, vpara* vp, int32_t offset) {
  ViewPosition pos;
  ViewGetPosition(v, nullptr, vp->para->id, offset, &pos);
  pos.flags = kPosText;
  ViewCompletePosition(v, &pos);
  return XvtPoint{static_cast<short>(pos.y + pos.lineAscent / 2 + 1 - v->scrollY),
                  static_cast<short>(pos.x + 1 - v->scrollX)};
}

// URLs dropped from another program: a link where they land (the selected
// text made the link when they land on it), a picture as an IMG; Java
// classes and MiniWebs are answered; text that is no URL is not taken.
TEST_F(ImageRun, DroppedUrlsBecomeLinksAndPictures) {
  PageWindow* pw = OpenPage("<P>Hello world");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  vpara* vp = VparaFirstLeaf(v->vparaRoot);
  const int32_t end = vp->para->length;
  EXPECT_TRUE(xvt_test_drop_text(pw->pane, CharPoint(v, vp, end), "http://example.org/a.html"));
  ViewSelectRange(v, vp->para->id, 0, vp->para->id, 5);
  EXPECT_TRUE(xvt_test_drop_urls(pw->pane, CharPoint(v, vp, 2), {"http://example.org/b.html"}));
  vp = VparaFirstLeaf(v->vparaRoot);
  // (a picture on a port where nothing answers: its fetch fails at once)
  EXPECT_TRUE(xvt_test_drop_urls(pw->pane, CharPoint(v, vp, vp->para->length), {"http://127.0.0.1:1/p.gif"}));
  const std::string before = PageHtml(v);
  xvt_test_reset_boxes();
  EXPECT_TRUE(xvt_test_drop_urls(pw->pane, CharPoint(v, vp, 1), {"http://example.org/Clock.class"}));
  // A manifest opens its MiniWeb (here none answers) and changes no page.
  EXPECT_TRUE(xvt_test_drop_urls(pw->pane, CharPoint(v, vp, 1), {"http://127.0.0.1:1/site.wdd"}));
  EXPECT_FALSE(xvt_test_drop_text(pw->pane, CharPoint(v, vp, 1), "just some words"));
  // The class opens the Applet dialog with it in its class field; the
  // manifest's MiniWeb opens in the background without a box.
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  XvtWindow applet = AppletDialogOf(pw);
  ASSERT_NE(applet, NULL_WIN);
  char cls[200] = {};
  xvt_vobj_get_title(xvt_win_get_ctl(applet, 6), cls, sizeof cls);
  EXPECT_STREQ(cls, "http://example.org/Clock.class");
  WinDestroyKeepPlace(applet);
  EXPECT_EQ(PageHtml(v), before);
  const std::string out = Flat(before);
  EXPECT_NE(out.find("<P><AHREF=\"http://example.org/b.html\">Hello</A>world"
                     "<AHREF=\"http://example.org/a.html\">http://example.org/a.html</A>"
                     "<IMGSRC=\"http://127.0.0.1:1/p.gif\"ALIGN=Bottom></BODY>"),
            std::string::npos)
      << before;
}

}  // namespace
