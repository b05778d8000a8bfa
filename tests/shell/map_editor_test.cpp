// The image-map editor opened on a page's picture: drawing a shape and
// saving writes the MAP into the page and points the picture at it in one
// undo step; a map the page already has is opened and replaced in place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "base/mem.h"
#include "images/cache.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/writers.h"
#include "location_script.h"
#include "mapedit/map_model.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/dlg_controls.h"
#include "shell/map_editor.h"
#include "shell/task_commands.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "transfer/image_fetch.h"
#include "view/image_map.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

std::function<void(XvtWindow)> script;

// A loopback server answering every GET with one picture: its first bytes
// at once, the rest only once released and a moment later, so that the
// picture is still arriving when the test acts.
struct ArrivingPicture {
  explicit ArrivingPicture(std::string bytes, std::string mime = "image/gif")
      : body(std::move(bytes)), type(std::move(mime)) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] {
      for (int c; !stop && (c = accept(fd, nullptr, nullptr)) >= 0;) {
        char buf[2048];
        (void)!read(c, buf, sizeof buf);
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n";
        const size_t first = body.size() / 3;
        (void)!write(c, head.data(), head.size());
        (void)!write(c, body.data(), first);
        sentFirst = true;
        while (!released && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)!write(c, body.data() + first, body.size() - first);
        close(c);
      }
    });
  }
  ~ArrivingPicture() {
    stop = true;
    shutdown(fd, SHUT_RDWR);
    close(fd);
    thread.join();
  }
  std::string Url(const char* name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
  std::string body;
  std::string type;
  int fd = -1;
  int port = 0;
  std::atomic<bool> sentFirst{false}, released{false}, stop{false};
  std::thread thread;
};

// The page's HTML on one line (the writer breaks long lines at blanks).
std::string Flat(std::string html) {
  for (char& c : html)
    if (c == '\n') c = ' ';
  return html;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

class MapEditorRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    xvt_dlg_set_modal_script(RunScript);
    xvt_test_reset_boxes();
  }
  void TearDown() override {
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    ShellRun::TearDown();
  }
  PageWindow* OpenPage(const std::string& body) {
    std::ofstream(userDir + "/rose.gif", std::ios::binary)
        << FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif");  // 48 x 32
    const std::string page = userDir + "/page.html";
    std::ofstream(page, std::ios::binary) << "<HTML><HEAD><TITLE>M</TITLE></HEAD><BODY>" << body << "</BODY></HTML>";
    Start({page});
    EXPECT_TRUE(TickUntil([&] { return Shows("M"); }));
    return Window();
  }
  // Selects the first picture of the page (whose source has that name).
  void SelectPicture(View* v, const char* name = "rose.gif") {
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      const std::string text(vp->para->text, vp->para->length);
      const size_t src = text.find(name);
      if (src == std::string::npos) continue;
      const int32_t img = static_cast<int32_t>(text.rfind('\x7F', src));
      ViewSelectRange(v, vp->para->id, img, vp->para->id, img + html_item_len(vp->para->text + img));
      return;
    }
    ADD_FAILURE() << "no picture";
  }
  // Draws a rectangle in the pane from one pane point to another.
  void Drag(XvtWindow pane, XvtPoint from, XvtPoint to) {
    xvt_test_mouse_down(pane, from);
    xvt_test_mouse_move(pane, XvtPoint{static_cast<short>((from.v + to.v) / 2), static_cast<short>((from.h + to.h) / 2)});
    xvt_test_mouse_move(pane, to);
    xvt_test_mouse_up(pane, to);
    xvt_test_step();
  }
  // Save Map with the dialog answered by its Save button.
  void SaveMap(XvtWindow win, const char* name = nullptr) {
    bool ran = false;
    script = [&](XvtWindow dlg) {
      ran = true;
      EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 7))) << "Save Map offers no Don't Save";
      if (name) CtlSetText(dlg, 6, name);
      xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    };
    xvt_test_char(MapEditorPaneOf(win), 's', XVT_TEST_CONTROL);
    xvt_test_step();
    script = nullptr;
    EXPECT_TRUE(ran) << "the save dialog";
  }
};

TEST_F(MapEditorRun, ARectangleDrawnAndSavedBecomesTheMapOfThePicture) {
  PageWindow* pw = OpenPage("<P>A <IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32> rose");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  const std::string before = PageHtml(v);
  SelectPicture(v);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN) << "Element > Image Map opens the editor";
  MapEditor* ed = MapEditorOf(win);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->mapWidth, 48);
  EXPECT_EQ(ed->mapHeight, 32);
  EXPECT_TRUE(ed->shapes.empty());
  // The rectangle tool from the tool column, then a drag over the picture.
  xvt_test_click(win, XvtPoint{static_cast<short>(60 + 39), 13});
  EXPECT_EQ(ed->tool, MapToolRect);
  XvtWindow pane = MapEditorPaneOf(win);
  Drag(pane, XvtPoint{4, 5}, XvtPoint{20, 30});
  ASSERT_EQ(ed->shapes.size(), 1u);
  EXPECT_EQ(ed->shapes[0].left, 5);
  EXPECT_EQ(ed->shapes[0].top, 4);
  EXPECT_EQ(ed->shapes[0].right, 30);
  EXPECT_EQ(ed->shapes[0].bottom, 20);
  CtlSetText(win, 2, "petal.html");
  SaveMap(win);
  const std::string after = Flat(PageHtml(v));
  EXPECT_NE(after.find("USEMAP=\"#rose\""), std::string::npos) << after;
  EXPECT_NE(after.find("ISMAP"), std::string::npos) << after;
  EXPECT_NE(after.find("<MAP NAME=rose>"), std::string::npos) << after;
  EXPECT_NE(after.find("<AREA SHAPE=RECT HREF=\"petal.html\" COORDS=\"5,4,30,20\">"), std::string::npos) << after;
  EXPECT_FALSE(ed->flags & kMapFlagModified);
  // The page's view finds the new map under the picture.
  EXPECT_NE(ImageMapFind(v, "#rose"), nullptr);
  // One Undo takes the whole save back.
  MenuCommand(pw, 32026);
  EXPECT_EQ(PageHtml(v), before);
}

// With Server Map File ticked the map is also written as a map file beside
// the page, and the picture becomes a link to it.
TEST_F(MapEditorRun, AMapFileIsWrittenBesideThePageAndLinked) {
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32> rose");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  SelectPicture(v);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditorOf(win)->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{4, 5}, XvtPoint{20, 30});
  CtlSetText(win, 2, "petal.html");
  script = [&](XvtWindow dlg) {
    EXPECT_EQ(CtlText(dlg, 5, 200), "rose.wdm");
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 3));
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  };
  MapEditorCmdSaveMap(win);
  script = nullptr;
  EXPECT_EQ(FileBytes(userDir + "/rose.wdm"), ";Image=rose.gif\nrect petal.html 5,4 30,20\n");
  const std::string after = Flat(PageHtml(v));
  EXPECT_NE(after.find("<A HREF=\"rose.wdm\"><IMG"), std::string::npos) << after;
  EXPECT_NE(after.find("<MAP NAME=rose>"), std::string::npos) << after;
  // Saved again: the link is not doubled.
  MapEditorOf(win)->flags |= kMapFlagModified;
  script = [&](XvtWindow dlg) { xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1)); };
  MapEditorCmdSaveMap(win);
  script = nullptr;
  const std::string again = Flat(PageHtml(v));
  EXPECT_EQ(Count(again, "<A HREF"), 1u) << again;
  EXPECT_EQ(Count(again, "<MAP"), 1u) << again;
}

// A map the page already gives the picture opens in the editor, and a save
// under the same name replaces it where it stands.
TEST_F(MapEditorRun, TheExistingMapIsOpenedAndReplacedInPlace) {
  PageWindow* pw = OpenPage(
      "<P><IMG SRC=\"rose.gif\" USEMAP=\"#m\" WIDTH=48 HEIGHT=32> rose</P>"
      "<P>between</P>"
      "<MAP NAME=\"m\"><AREA SHAPE=CIRCLE COORDS=\"10,10,5\" HREF=\"c.html\" TARGET=\"main\">"
      "<AREA SHAPE=RECT COORDS=\"20,0,40,20\" HREF=\"r.html\"></MAP>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  SelectPicture(v);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 2u);
  EXPECT_EQ(ed->shapes[0].kind, MapShapeCircle);
  EXPECT_EQ(ed->shapes[0].target, "main");
  EXPECT_EQ(ed->clientName, "m");
  // The rectangle goes; the map is saved under its old name.
  MapEditorSelectShape(ed, 1);
  xvt_test_key(MapEditorPaneOf(win), XvtTestKey::Delete);
  ASSERT_EQ(ed->shapes.size(), 1u);
  SaveMap(win);
  const std::string after = Flat(PageHtml(v));
  EXPECT_EQ(after.find("r.html"), std::string::npos) << after;
  const size_t map = after.find("<MAP NAME=m>");
  ASSERT_NE(map, std::string::npos) << after;
  EXPECT_EQ(Count(after, "<MAP"), 1u) << "one MAP: " << after;
  EXPECT_LT(after.find("between"), map) << "where it stood: " << after;
  EXPECT_NE(after.find("COORDS=\"10,10,5\""), std::string::npos) << after;
}

// A picture asked for as a page opens in the editor to be looked at: no
// page holds it, so no map is drawn or saved.
TEST_F(MapEditorRun, APictureAskedAsAPageOpensAlone) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  FollowURL((userDir + "/rose.gif").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  MapEditor* ed = MapEditorOf(win);
  EXPECT_EQ(ed->mapWidth, 48);
  EXPECT_EQ(ed->mapHeight, 32);
  EXPECT_TRUE(Shows("M")) << "the page window keeps its page";
  EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(win, 2)));
  EXPECT_FALSE(xvt_menu_is_item_enabled(win, 1073));
  ed->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{2, 2}, XvtPoint{20, 30});
  EXPECT_TRUE(ed->shapes.empty()) << "nothing to draw on";
  // A picture that does not load says so, and no editor opens.
  std::ofstream(userDir + "/bad.gif") << "GIF89a not really";
  xvt_test_push_answer(1);
  MapEditorOpenImage(pw->view, (userDir + "/bad.gif").c_str(), false);
  EXPECT_EQ(MapEditorWindows().size(), 1u);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Bad image: This image did not load");
}

// The editor's items shared with the main window (new pages, Copy File,
// Delete, the server forms, preferences, history, hot list, About) reach the
// main window's commands under its numbers (recorded, not run).
std::vector<std::pair<std::string, long>> g_mainCalls;
TEST_F(MapEditorRun, TheItemsSharedWithTheMainWindowReachItsCommands) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  FollowURL((userDir + "/rose.gif").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  struct Case {
    long tag;
    const char* entry;
  } cases[] = {{1482, "NewFrameSetCmd"},      {1077, "CopyFileCommand"},    {1078, "DeleteCommand"},
               {1233, "ServerSearchCommand"}, {1235, "ServerAdminCommand"}, {1454, "GeneralPrefsDialog"},
               {1461, "AnimationChooser"},    {1261, "GlobalHistoryDialog"}, {1262, "HotlistWinOpen"},
               {1275, "CmdAbout"},            {1085, "CmdQuit"},            {1308, "NewPageCmd"},
               {1307, "NewMiniWebCommand"},   {1004, "OpenCommand"}};
  TaskCommandSetRecorder([](const char* entry, long arg) { g_mainCalls.emplace_back(entry, arg); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    g_mainCalls.clear();
    XvtEvent ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = c.tag;
    xvt_win_dispatch_event(win, &ev);
    ASSERT_EQ(g_mainCalls.size(), 1u);
    EXPECT_EQ(g_mainCalls[0].first, c.entry);
  }
  TaskCommandSetRecorder(nullptr);
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen().front();
}

// The page window went on to another page while the editor was open: the
// save says so and changes nothing, and the dialog stays for Cancel.
TEST_F(MapEditorRun, SavingAfterThePageWentAwaySaysSo) {
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32>");
  ASSERT_NE(pw, nullptr);
  SelectPicture(pw->view);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditor* ed = MapEditorOf(win);
  ed->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{2, 2}, XvtPoint{20, 30});
  ASSERT_EQ(ed->shapes.size(), 1u);
  std::ofstream(userDir + "/other.html") << "<HTML><HEAD><TITLE>Other</TITLE></HEAD><BODY><P>o</BODY></HTML>";
  FollowURL((userDir + "/other.html").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return Shows("Other"); }));
  bool stayed = false;
  script = [&](XvtWindow dlg) {
    xvt_test_push_answer(1);
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
    xvt_test_step();
    stayed = xvt_vobj_is_valid(dlg);
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 2));
  };
  MapEditorCmdSaveMap(win);
  script = nullptr;
  EXPECT_TRUE(stayed) << "the dialog stays after the refusal";
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find("The image is no longer in the page"), std::string::npos)
      << xvt_test_boxes_seen().back();
  EXPECT_TRUE(ed->flags & kMapFlagModified) << "nothing was saved";
  EXPECT_EQ(PageHtml(pw->view).find("<MAP"), std::string::npos);
}

// The frames of an animation opened alone: stepped through, one removed,
// and saved with Save Image As; the cache's picture keeps both frames.
TEST_F(MapEditorRun, AnAnimationsFramesAreEditedAndSaved) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  auto* frames = static_cast<XvtImage*>(myalloc(3 * sizeof(XvtImage)));
  auto* delays = static_cast<int16_t*>(myalloc(3 * sizeof(int16_t)));
  const XvtColor colours[] = {0xFF0000, 0x0000FF};
  for (int i = 0; i < 2; ++i) {
    frames[i] = xvt_image_create(XVT_IMAGE_RGB, 6, 4, 0);
    for (short y = 0; y < 4; ++y)
      for (short x = 0; x < 6; ++x) xvt_image_set_pixel(frames[i], x, y, colours[i]);
    delays[i] = static_cast<int16_t>(20 + i);
  }
  frames[2] = nullptr;
  ImageObject* made = ImageNew(&ImageOpsXvt);
  ImageSetFrames(made, frames, delays);
  const std::string anim = userDir + "/anim.gif";
  ASSERT_TRUE(GifWriteFile(made, anim.c_str(), false, false, made->delays));
  ImageRelease(made);
  FollowURL(anim.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  const ImageEntry* entry = ImageCacheLookup(nullptr, anim.c_str(), nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->image->frameCount, 2);
  command(1514);  // Next Frame: the blue one
  command(1081);  // Previous Frame: the red one again
  command(1391);  // Remove Frame: the red one goes
  EXPECT_EQ(entry->image->frameCount, 2) << "the cached picture is not the one edited";
  // Save Image As goes through the location chooser, GIF chosen in its
  // Image Options.
  const std::string saved = userDir + "/red.gif";
  PushLocationAnswer(("0\t" + saved).c_str());
  xvt_test_push_answer(1);  // a frame read as true colour: GIF goes on
  command(32026);  // Save Image As
  LocationAnswersDone();
  xvt_dlg_set_modal_script(RunScript);
  XvtImage back = GifReadFile(saved.c_str());
  ASSERT_NE(back, nullptr) << "the picture was saved";
  EXPECT_EQ(xvt_image_get_pixel(back, 2, 2) & 0xFFFFFF, 0x0000FFu) << "the blue frame is what is left";
  xvt_image_destroy(back);
  EXPECT_EQ(entry->image->frameCount, 2) << "saving elsewhere leaves the cached picture alone";
  command(1391);  // the only frame left is not removed
  EXPECT_GE(xvt_test_beep_count(), 1);
}

// Save Frame As writes the frame shown, alone, in the format chosen in the
// chooser's Image Options; the animation and the cached picture keep every
// frame.
TEST_F(MapEditorRun, SaveFrameAsWritesTheFrameShownAlone) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  auto* frames = static_cast<XvtImage*>(myalloc(4 * sizeof(XvtImage)));
  auto* delays = static_cast<int16_t*>(myalloc(4 * sizeof(int16_t)));
  const XvtColor colours[] = {0xFF0000, 0x0000FF, 0x00FF00};
  for (int i = 0; i < 3; ++i) {
    frames[i] = xvt_image_create(XVT_IMAGE_RGB, 6, 4, 0);
    for (short y = 0; y < 4; ++y)
      for (short x = 0; x < 6; ++x) xvt_image_set_pixel(frames[i], x, y, colours[i]);
    delays[i] = 10;
  }
  frames[3] = nullptr;
  ImageObject* made = ImageNew(&ImageOpsXvt);
  ImageSetFrames(made, frames, delays);
  const std::string anim = userDir + "/three.gif";
  ASSERT_TRUE(GifWriteFile(made, anim.c_str(), false, false, made->delays));
  ImageRelease(made);
  FollowURL(anim.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  command(1514);  // Next Frame: the blue one
  struct Case {
    const char* answer;  // the Image Options row, then the name
    const char* file;
    const char* magic;
    bool asked;  // true colour written as GIF asks first
  };
  const Case cases[] = {{"2\t/blue", "/blue", "\x89PNG", false}, {"0\t/blue.gif", "/blue.gif", "GIF8", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string answer = std::string(c.answer).replace(std::string(c.answer).find('\t') + 1, 0, userDir);
    PushLocationAnswer(answer.c_str());
    if (c.asked) xvt_test_push_answer(1);  // go on
    command(1521);  // Save Frame As
    LocationAnswersDone();
    const std::string bytes = FileBytes(userDir + c.file);
    EXPECT_EQ(bytes.rfind(c.magic, 0), 0u) << bytes.substr(0, 8);
  }
  const std::string gif = FileBytes(userDir + "/blue.gif");
  EXPECT_LE(Count(gif, std::string("\x21\xF9\x04", 3)), 1u) << "one frame only";
  EXPECT_EQ(gif.find("NETSCAPE"), std::string::npos) << "not an animation";
  XvtImage back = GifReadFile((userDir + "/blue.gif").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(xvt_image_get_pixel(back, 2, 2) & 0xFFFFFF, 0x0000FFu) << "the frame shown";
  xvt_image_destroy(back);
  const ImageEntry* entry = ImageCacheLookup(nullptr, anim.c_str(), nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->image->frameCount, 3);
}

// Transparent Color: the next click in the pane names the colour of the
// frame shown (its palette index); a click outside the picture takes it
// away. The saved picture carries it; the cached one never does.
TEST_F(MapEditorRun, TransparentColorIsPickedInThePane) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const XvtColor clut[] = {0x000000, 0xFF0000, 0x0000FF};
  XvtImage im = ImageCreate(8, 8, 4, false, 3, clut);
  for (short y = 0; y < 4; ++y)
    for (short x = 0; x < 8; ++x) xvt_image_set_index(im, x, y, x < 4 ? 1 : 2);  // red left, blue right
  ImageObject* made = ImageFromXvt(im);
  const std::string pic = userDir + "/halves.gif";
  ASSERT_TRUE(GifWriteFile(made, pic.c_str(), false, false, nullptr));
  ImageRelease(made);
  FollowURL(pic.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  XvtWindow pane = MapEditorPaneOf(win);
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  const ImageEntry* entry = ImageCacheLookup(nullptr, pic.c_str(), nullptr);
  ASSERT_NE(entry, nullptr);
  struct Case {
    XvtPoint click;  // in the pane (v, h), the picture at 100% from its corner
    bool leftHidden, rightHidden;
  };
  const Case cases[] = {
      {{2, 6}, false, true},     // on blue
      {{1, 1}, true, false},     // on red
      {{10, 20}, false, false}  // outside: no transparent colour
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    command(1518);  // Transparent Color
    xvt_test_mouse_down(pane, c.click);
    xvt_test_mouse_up(pane, c.click);
    xvt_test_step();
    const std::string saved = userDir + "/t" + std::to_string(n++) + ".gif";
    PushLocationAnswer(("0\t" + saved).c_str());
    command(32026);  // Save Image As
    LocationAnswersDone();
    XvtImage back = GifReadFile(saved.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ImagePixelHidden(back, 1, 1), c.leftHidden);
    EXPECT_EQ(ImagePixelHidden(back, 6, 2), c.rightHidden);
    xvt_image_destroy(back);
    EXPECT_FALSE(ImagePixelHidden(entry->image->image, 1, 1) || ImagePixelHidden(entry->image->image, 6, 2))
        << "the cached picture is left alone";
  }
  EXPECT_EQ(MapEditorOf(win)->shapes.size(), 0u) << "the picks drew nothing";
}

// An indexed picture of its own colour written as a GIF of the tests' own
// (one frame, or frames with delays).
void WriteGif(const std::string& path, short w, short h, const std::vector<XvtColor>& colours,
              const std::vector<int16_t>& delays) {
  const size_t n = colours.size();
  auto* frames = static_cast<XvtImage*>(myalloc((n + 1) * sizeof(XvtImage)));
  auto* d = static_cast<int16_t*>(myalloc((n + 1) * sizeof(int16_t)));
  for (size_t i = 0; i < n; ++i) {
    const XvtColor clut[] = {0x000000, colours[i]};
    frames[i] = ImageCreate(8, w, h, false, 2, clut);
    for (short y = 0; y < h; ++y)
      for (short x = 0; x < w; ++x) xvt_image_set_index(frames[i], x, y, 1);
    d[i] = i < delays.size() ? delays[i] : 0;
  }
  frames[n] = nullptr;
  ImageObject* made = ImageNew(&ImageOpsXvt);
  ImageSetFrames(made, frames, d);
  EXPECT_TRUE(GifWriteFile(made, path.c_str(), false, false, n > 1 ? made->delays : nullptr));
  ImageRelease(made);
}

// Animate plays the frames on a 50 ms timer, each for the fewest ticks that
// cover its delay (0: one tick, 7 hundredths: two); any edit stops it.
TEST_F(MapEditorRun, AnimatePlaysEachFrameForItsDelayUntilAnEdit) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const std::string anim = userDir + "/play.gif";
  WriteGif(anim, 4, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {7, 0, 10});
  FollowURL(anim.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  ASSERT_EQ(MapEditorFrameCount(win), 3);
  const int timers = xvt_test_timer_count();
  command(1117);  // Animate
  EXPECT_EQ(xvt_test_timer_count(), timers + 1);
  const int expected[] = {0, 1, 2, 2, 0, 0, 1};
  std::vector<int> shown;
  for (size_t i = 0; i < std::size(expected); ++i) {
    xvt_test_clock_advance(50);
    shown.push_back(MapEditorFrameShown(win));
  }
  EXPECT_EQ(shown, std::vector<int>(std::begin(expected), std::end(expected)));
  command(1514);  // Next Frame: an edit stops the playing
  EXPECT_EQ(MapEditorFrameShown(win), 2);
  EXPECT_EQ(xvt_test_timer_count(), timers);
  xvt_test_clock_advance(500);
  EXPECT_EQ(MapEditorFrameShown(win), 2);
  command(1117);  // Animate again, then Stop Animation
  command(1117);
  EXPECT_EQ(xvt_test_timer_count(), timers);
}

// Add Frame: a picture of the same size chosen in the location chooser goes
// in after the frame shown; a still picture becomes a two-frame animation
// (delays 10 and 0); a picture of another size is refused by its size.
TEST_F(MapEditorRun, AddFrameMakesAnAnimationOfPicturesOfOneSize) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const std::string still = userDir + "/still.gif", same = userDir + "/same.gif", other = userDir + "/other.gif";
  WriteGif(still, 6, 4, {0xFF0000}, {});
  WriteGif(same, 6, 4, {0x0000FF}, {});
  WriteGif(other, 5, 4, {0x00FF00}, {});
  FollowURL(still.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  ASSERT_EQ(MapEditorFrameCount(win), 1);
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // the size box
  PushLocationAnswer(other.c_str());
  PushLocationAnswer(nullptr);  // the chooser stays open after a refusal: cancelled
  command(1255);
  LocationAnswersDone();
  EXPECT_EQ(MapEditorFrameCount(win), 1);
  bool sized = false;
  for (const std::string& box : xvt_test_boxes_seen())
    sized |= box.find("This one is 5x4 instead of 6x4") != std::string::npos;
  EXPECT_TRUE(sized) << "the size is named";
  PushLocationAnswer(same.c_str());
  PushLocationAnswer(nullptr);  // the chooser stays open for more frames: Done
  command(1255);
  LocationAnswersDone();
  ASSERT_EQ(MapEditorFrameCount(win), 2);
  EXPECT_EQ(MapEditorFrameShown(win), 1) << "the new frame is shown";
  const ImageEntry* entry = ImageCacheLookup(nullptr, still.c_str(), nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->image->frames, nullptr) << "the cached picture stays still";
  const std::string saved = userDir + "/two.gif";
  PushLocationAnswer(("0\t" + saved).c_str());
  command(32026);
  LocationAnswersDone();
  const std::string gif = FileBytes(saved);
  // Graphic control blocks: the delays 10 and 0, little-endian after the
  // block's flags byte.
  const size_t first = gif.find(std::string("\x21\xF9\x04", 3));
  ASSERT_NE(first, std::string::npos);
  const size_t second = gif.find(std::string("\x21\xF9\x04", 3), first + 1);
  ASSERT_NE(second, std::string::npos) << "two frames";
  EXPECT_EQ(static_cast<unsigned char>(gif[first + 4]), 10u);
  EXPECT_EQ(static_cast<unsigned char>(gif[second + 4]), 0u);
  XvtImage back = GifReadFile(saved.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(xvt_image_get_pixel(back, 1, 1) & 0xFFFFFF, 0x0000FFu) << "the frame added comes last";
  xvt_image_destroy(back);
}

// Add Frame's chooser takes one picture after another, its buttons read
// Next and Done once a picture was taken; a picture whose colours cannot
// share the frames' palette puts every frame on the standard palette, said
// once for the editor.
TEST_F(MapEditorRun, AddFrameGoesOnWithNextAndDoneAndSaysTheStandardPaletteOnce) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const std::string still = userDir + "/still.gif", blue = userDir + "/blue.gif", rgb = userDir + "/rgb.png",
                    rgb2 = userDir + "/rgb2.png";
  WriteGif(still, 6, 4, {0xFF0000}, {});
  WriteGif(blue, 6, 4, {0x0000FF}, {});
  for (const std::string& path : {rgb, rgb2}) {
    ImageObject* o = ImageNew(&ImageOpsXvt);
    o->image = xvt_image_create(XVT_IMAGE_RGB, 6, 4, 0);
    for (short y = 0; y < 4; ++y)
      for (short x = 0; x < 6; ++x) xvt_image_set_pixel(o->image, x, y, path == rgb ? 0x336699u : 0x996633u);
    ASSERT_TRUE(PngWriteFile(o, path.c_str(), false));
    ImageRelease(o);
  }
  FollowURL(still.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  XvtWindow win = MapEditorWindows()[0];
  XvtEvent ev;
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1255;
  xvt_test_reset_boxes();
  location_script::ButtonsSeen().clear();
  xvt_test_push_answer(1);  // the standard palette notice, once
  for (const std::string& path : {blue, rgb, rgb2}) PushLocationAnswer(path.c_str());
  PushLocationAnswer(nullptr);
  xvt_win_dispatch_event(win, &ev);
  LocationAnswersDone();
  EXPECT_EQ(MapEditorFrameCount(win), 4);
  const std::vector<std::string>& buttons = location_script::ButtonsSeen();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_NE(buttons[0], "Next/Done") << "before the first picture the chooser is as usual";
  for (size_t i = 1; i < buttons.size(); ++i) EXPECT_EQ(buttons[i], "Next/Done") << i;
  int notices = 0;
  for (const std::string& box : xvt_test_boxes_seen())
    notices += box.find("This animation will now use the standard color table") != std::string::npos;
  EXPECT_EQ(notices, 1) << "said once for the editor";
  ASSERT_NE(MapEditorOf(win), nullptr);
}

// The frame items follow the picture: none for a still one; for an
// animation Move Frame Up is off on the first frame and Move Frame Down on
// the last.
TEST_F(MapEditorRun, TheFrameItemsFollowTheFrameShown) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const std::string still = userDir + "/still.gif", anim = userDir + "/anim3.gif";
  WriteGif(still, 4, 4, {0xFF0000}, {});
  WriteGif(anim, 4, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {7, 0, 10});
  const long frameItems[] = {1254, 1117, 1391, 1514, 1081, 1521};
  auto state = [&](XvtWindow win) {
    std::string s;
    for (long item : frameItems) s += xvt_menu_is_item_enabled(win, item) ? '1' : '0';
    s += ' ';
    s += xvt_menu_is_item_enabled(win, 1509) ? 'U' : '-';
    s += xvt_menu_is_item_enabled(win, 1088) ? 'D' : '-';
    return s;
  };
  FollowURL(still.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return MapEditorWindows().size() == 1; }, 400));
  EXPECT_EQ(state(MapEditorWindows()[0]), "000000 --") << "a still picture";
  FollowURL(anim.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return MapEditorWindows().size() == 2; }, 400));
  XvtWindow win = MapEditorWindows()[1];
  auto command = [&](long tag) {
    XvtEvent ev;
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    xvt_win_dispatch_event(win, &ev);
  };
  struct Step {
    long command;  // 0: none
    int frame;
    const char* state;
  } steps[] = {
      {0, 0, "111111 -D"},    {1514, 1, "111111 UD"}, {1514, 2, "111111 U-"}, {1509, 1, "111111 UD"},
      {1088, 2, "111111 U-"}, {1391, 1, "111111 U-"}, {1081, 0, "111111 -D"}, {1391, 0, "000000 --"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.command);
    if (st.command) command(st.command);
    EXPECT_EQ(MapEditorFrameShown(win), st.frame);
    EXPECT_EQ(state(win), st.state);
  }
}

// Home and End reorder the selected shape; the tip open over a shape opens
// again with the number the shape has now.
TEST_F(MapEditorRun, ATipOpensAgainAfterAReorderByKey) {
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" USEMAP=\"#m\"><MAP NAME=\"m\">"
                            "<AREA SHAPE=RECT COORDS=\"0,0,10,10\" HREF=\"front.html\">"
                            "<AREA SHAPE=RECT COORDS=\"20,0,30,10\" HREF=\"back.html\"></MAP>");
  ASSERT_NE(pw, nullptr);
  SelectPicture(pw->view);
  CmdImageMap(pw);
  ASSERT_FALSE(MapEditorWindows().empty());
  XvtWindow win = MapEditorWindows()[0];
  XvtWindow pane = MapEditorPaneOf(win);
  MapEditor* ed = MapEditorOf(win);
  MapEditorSelectShape(ed, 1);
  xvt_test_mouse_move(pane, XvtPoint{5, 25});
  xvt_test_clock_advance(300);
  ASSERT_EQ(MapEditorTipText(win), "2. back.html");
  struct Step {
    XvtTestKey key;
    int control;
    int at;  // where the shape stands after the key
  } steps[] = {
      {XvtTestKey::Home, 0, 0},                 // to the front
      {XvtTestKey::End, 0, 1},                  // to the back
      {XvtTestKey::Home, XVT_TEST_CONTROL, 0},  // forward
      {XvtTestKey::End, XVT_TEST_CONTROL, 1},   // backward
  };
  int n = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(n++);
    xvt_test_key(pane, st.key, st.control);
    xvt_test_step();
    ASSERT_EQ(ed->shapes[static_cast<size_t>(st.at)].url, "back.html");
    EXPECT_EQ(MapEditorTipText(win), std::to_string(st.at + 1) + ". back.html");
  }
  xvt_test_key(pane, XvtTestKey::Right);
  EXPECT_EQ(MapEditorTipText(win), "") << "any other key closes the tip";
}

// The pointer resting 250 ms on a shape opens a tip with the shape's number
// and the last 50 characters of its link (or Nowhere); moving on to another
// shape starts the wait again, leaving every shape or a click closes it.
TEST_F(MapEditorRun, ATipNamesTheShapeUnderThePointerAfterARest) {
  const std::string longUrl = "http://example.com/" + std::string(60, 'a') + "/end.html";
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" USEMAP=\"#m\"><MAP NAME=\"m\">"
                            "<AREA SHAPE=RECT COORDS=\"0,0,10,10\" HREF=\"" + longUrl + "\">"
                            "<AREA SHAPE=RECT COORDS=\"20,0,30,10\" NOHREF></MAP>");
  ASSERT_NE(pw, nullptr);
  SelectPicture(pw->view);
  CmdImageMap(pw);
  ASSERT_FALSE(MapEditorWindows().empty());
  XvtWindow win = MapEditorWindows()[0];
  XvtWindow pane = MapEditorPaneOf(win);
  ASSERT_EQ(MapEditorOf(win)->shapes.size(), 2u);
  const std::string tail = "1. " + longUrl.substr(longUrl.size() - 50);
  struct Step {
    XvtPoint at;  // (v, h) in the pane, the picture at 100%
    uint32_t restMs;
    std::string tip;
  };
  const Step steps[] = {
      {{5, 5}, 200, ""},          // not rested long enough
      {{6, 6}, 60, tail},         // the same shape: the wait goes on
      {{5, 25}, 100, ""},         // another shape: the tip goes, the wait starts again
      {{5, 26}, 200, "2. Nowhere"},
      {{28, 2}, 300, ""},         // over no shape
  };
  int n = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(n++);
    xvt_test_mouse_move(pane, st.at);
    xvt_test_clock_advance(st.restMs);
    EXPECT_EQ(MapEditorTipText(win), st.tip);
  }
  xvt_test_mouse_move(pane, XvtPoint{5, 5});
  xvt_test_clock_advance(300);
  EXPECT_EQ(MapEditorTipText(win), tail);
  xvt_test_mouse_down(pane, XvtPoint{5, 5});
  EXPECT_EQ(MapEditorTipText(win), "") << "a click closes the tip";
  xvt_test_mouse_up(pane, XvtPoint{5, 5});
}

// The Ordering button opens a popup of the four order changes beside it:
// a button up on one that applies performs it and closes the popup, one on
// a line that does not apply leaves everything as it was, a button down
// outside closes it.
TEST_F(MapEditorRun, TheOrderingPopupPerformsOnlyWhatApplies) {
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" USEMAP=\"#m\"><MAP NAME=\"m\">"
                            "<AREA SHAPE=RECT COORDS=\"0,0,10,10\" HREF=\"front.html\">"
                            "<AREA SHAPE=RECT COORDS=\"5,5,20,20\" HREF=\"back.html\"></MAP>");
  ASSERT_NE(pw, nullptr);
  SelectPicture(pw->view);
  CmdImageMap(pw);
  ASSERT_FALSE(MapEditorWindows().empty());
  XvtWindow win = MapEditorWindows()[0];
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 2u);
  ASSERT_EQ(ed->shapes[1].url, "back.html");
  MapEditorSelectShape(ed, 1);  // the back one: it can only come forward
  const XvtPoint ordering{static_cast<short>(60 + 212 + 10), 12};  // the Ordering button of the tool column
  auto open = [&] {
    xvt_test_mouse_down(win, ordering);
    xvt_test_mouse_up(win, ordering);
    return MapEditorOrderPopupOf(win);
  };
  XvtWindow popup = open();
  ASSERT_NE(popup, NULL_WIN) << "the popup opens";
  XvtRect r{};
  xvt_vobj_get_client_rect(popup, &r);
  const short line = static_cast<short>(r.bottom / 4);
  auto lineAt = [&](int i) { return XvtPoint{static_cast<short>(i * line + line / 2), 5}; };
  xvt_test_mouse_move(popup, lineAt(3));
  xvt_test_mouse_up(popup, lineAt(3));  // Send to Back does not apply
  EXPECT_EQ(MapEditorOrderPopupOf(win), popup) << "stays open";
  EXPECT_EQ(ed->shapes[1].url, "back.html");
  xvt_test_mouse_move(popup, lineAt(0));
  xvt_test_mouse_up(popup, lineAt(0));  // Bring to Front
  EXPECT_EQ(MapEditorOrderPopupOf(win), NULL_WIN) << "closed after the change";
  EXPECT_EQ(ed->shapes[0].url, "back.html") << "brought to the front";
  popup = open();
  ASSERT_NE(popup, NULL_WIN);
  xvt_test_mouse_down(popup, XvtPoint{static_cast<short>(r.bottom + 40), static_cast<short>(r.right + 40)});
  EXPECT_EQ(MapEditorOrderPopupOf(win), NULL_WIN) << "a click outside closes it";
  EXPECT_EQ(ed->shapes[0].url, "back.html");
}

// A map file asked for as a page opens in the editor on the picture it
// names; a line it cannot read is refused by name and the rest is kept;
// Save Map writes the file back.
TEST_F(MapEditorRun, AMapFileOpensAndIsSavedBack) {
  PageWindow* pw = OpenPage("<P>x");
  ASSERT_NE(pw, nullptr);
  const std::string file = userDir + "/areas.wdm";
  std::ofstream(file) << ";Image=rose.gif\nrect a.html 1,1 10,10\nrect b.html 1,1\n";
  xvt_test_push_answer(1);  // the refused line
  xvt_test_push_answer(1);  // features ignored
  FollowURL(file.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !MapEditorWindows().empty(); }, 400));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 2u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Line 3 of the map file was not read"), std::string::npos)
      << xvt_test_boxes_seen()[0];
  EXPECT_NE(xvt_test_boxes_seen()[1].find("features, not supported by"), std::string::npos) << xvt_test_boxes_seen()[1];
  XvtWindow win = MapEditorWindows()[0];
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 1u);
  EXPECT_EQ(ed->mapWidth, 48) << "the picture's size";
  ed->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{20, 20}, XvtPoint{30, 40});
  ASSERT_EQ(ed->shapes.size(), 2u);
  CtlSetText(win, 2, "c.html");
  SaveMap(win);
  EXPECT_EQ(FileBytes(file), ";Image=rose.gif\nrect c.html 20,20 40,30\nrect a.html 1,1 10,10\n");
  EXPECT_TRUE(Shows("M")) << "the page window keeps its page";
}

// A picture in a link to a map file opens with the file's shapes, and a
// save links it to the file again, once; a picture in any other link is
// offered for unlinking: kept, nothing opens; removed, the save takes the
// link away.
TEST_F(MapEditorRun, TheLinkAroundThePictureGivesItsMapOrIsRemoved) {
  std::ofstream(userDir + "/rose.wdm") << ";Image=rose.gif\nrect a.html 1,2 10,12\ncircle b.html 30,16 34,16\n";
  std::ofstream(userDir + "/bud.gif", std::ios::binary)
      << FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif");
  PageWindow* pw = OpenPage("<P><A HREF=\"rose.wdm\"><IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32></A> and "
                            "<A HREF=\"other.html\">see <IMG SRC=\"bud.gif\" WIDTH=48 HEIGHT=32></A>");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  SelectPicture(v);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN) << "no question for a link to the map file";
  MapEditor* ed = MapEditorOf(win);
  ASSERT_EQ(ed->shapes.size(), 2u) << "the map file's shapes";
  EXPECT_EQ(ed->shapes[0].url, "a.html");
  EXPECT_EQ(ed->shapes[1].kind, MapShapeCircle);
  EXPECT_EQ(ed->mapUrl, "rose.wdm");
  ed->shapes[0].url = "c.html";
  ed->flags |= kMapFlagModified;
  script = [&](XvtWindow dlg) {
    EXPECT_TRUE(CtlChecked(dlg, 3)) << "the map file is offered";
    EXPECT_EQ(CtlText(dlg, 5, 200), "rose.wdm");
    xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1));
  };
  MapEditorCmdSaveMap(win);
  script = nullptr;
  EXPECT_EQ(FileBytes(userDir + "/rose.wdm"), ";Image=rose.gif\nrect c.html 1,2 10,12\ncircle b.html 30,16 34,16\n");
  std::string html = Flat(PageHtml(v));
  EXPECT_EQ(Count(html, "<A HREF=\"rose.wdm\">"), 1u) << html;
  EXPECT_NE(html.find("<A HREF=\"rose.wdm\"><IMG SRC=\"rose.gif\""), std::string::npos) << html;
  MapEditorClose(win);

  // The second picture, in a link to a page with text beside it.
  auto selectSecond = [&] {
    for (vpara* vp = VparaFirstLeaf(v->vparaRoot); vp; vp = VparaNextLeaf(vp)) {
      const std::string text(vp->para->text, vp->para->length);
      const size_t src = text.find("bud.gif");
      if (src == std::string::npos) continue;
      const int32_t img = static_cast<int32_t>(text.rfind('\x7F', src));
      ViewSelectRange(v, vp->para->id, img, vp->para->id, img + html_item_len(vp->para->text + img));
    }
  };
  selectSecond();
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);  // Cancel: the link stays
  MenuCommand(pw, 1111);
  EXPECT_EQ(MapEditorWindowOf(pw), NULL_WIN);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("This image is already in a link (or an anchor).  Remove it?"),
            std::string::npos)
      << xvt_test_boxes_seen()[0];
  selectSecond();
  xvt_test_push_answer(2);  // Remove
  MenuCommand(pw, 1111);
  win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditorOf(win)->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{4, 5}, XvtPoint{20, 30});
  CtlSetText(win, 2, "petal.html");
  const std::string unsaved = PageHtml(v);
  SaveMap(win, "second");
  html = Flat(PageHtml(v));
  EXPECT_NE(html.find("<A HREF=\"other.html\">see </A><IMG SRC=\"bud.gif\""), std::string::npos) << html;
  EXPECT_NE(html.find("USEMAP=\"#second\""), std::string::npos) << html;
  EXPECT_EQ(Count(html, "other.html"), 1u) << html;
  // One Undo takes the link's removal back with the rest of the save.
  MenuCommand(pw, 32026);
  EXPECT_EQ(PageHtml(v), unsaved);
}

// Browse beside the URL field: the chosen file, as the page refers to it,
// becomes the selected shape's link; from a map file opened alone, as the
// map file refers to it.
TEST_F(MapEditorRun, BrowsePutsTheChosenFileOnTheShape) {
  PageWindow* pw = OpenPage("<P><IMG SRC=\"rose.gif\" WIDTH=48 HEIGHT=32>");
  ASSERT_NE(pw, nullptr);
  SelectPicture(pw->view);
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  MapEditor* ed = MapEditorOf(win);
  ed->tool = MapToolRect;
  Drag(MapEditorPaneOf(win), XvtPoint{4, 5}, XvtPoint{20, 30});
  ASSERT_EQ(ed->selected, 0);
  xvt_test_push_chooser((userDir + "/sub/b.html").c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(win, 3));
  xvt_test_step();
  ASSERT_FALSE(xvt_test_choosers_seen().empty());
  EXPECT_EQ(xvt_test_choosers_seen().back(), "open: File to link to...");
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  EXPECT_EQ(CtlText(win, 2, 500), "sub/b.html");
  EXPECT_EQ(ed->shapes[0].url, "sub/b.html");
  EXPECT_TRUE(ed->flags & kMapFlagModified);
  // Cancelled: nothing changes.
  xvt_test_push_chooser("");
  xvt_test_ctl_click(xvt_win_get_ctl(win, 3));
  xvt_test_step();
  EXPECT_EQ(ed->shapes[0].url, "sub/b.html");

  const std::string maps = userDir + "/maps";
  std::system(("mkdir -p '" + maps + "'").c_str());
  std::ofstream(maps + "/rose.gif", std::ios::binary) << FileBytes(userDir + "/rose.gif");
  std::ofstream(maps + "/areas.wdm") << ";Image=rose.gif\nrect a.html 1,1 10,10\n";
  FollowURL((maps + "/areas.wdm").c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return MapEditorWindows().size() == 2; }, 400));
  XvtWindow alone = MapEditorWindows()[1];
  MapEditor* led = MapEditorOf(alone);
  MapEditorSelectShape(led, 0);
  xvt_test_push_chooser((userDir + "/c.html").c_str());
  xvt_test_ctl_click(xvt_win_get_ctl(alone, 3));
  xvt_test_step();
  EXPECT_EQ(led->shapes[0].url, "../c.html");
}

TEST_F(MapEditorRun, WithoutAPictureNothingOpens) {
  PageWindow* pw = OpenPage("<P>no picture here");
  ASSERT_NE(pw, nullptr);
  xvt_test_push_answer(1);
  MenuCommand(pw, 1111);
  EXPECT_EQ(MapEditorWindowOf(pw), NULL_WIN);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("No image selected"), std::string::npos) << xvt_test_boxes_seen()[0];
}

// Element > Image Map on a picture still arriving opens the editor once the
// picture is there; one that turns out not to be a picture is refused.
TEST_F(MapEditorRun, APictureStillArrivingIsWaitedFor) {
  ArrivingPicture good(FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif"));
  ArrivingPicture bad("GIF89a and then nothing a picture is made of, only words");
  PageWindow* pw = OpenPage("<P>A <IMG SRC=\"" + good.Url("late.gif") + "\"> and <IMG SRC=\"" + bad.Url("junk.gif") +
                            "\">");
  ASSERT_NE(pw, nullptr);
  View* v = pw->view;
  for (const ArrivingPicture* server : {&good, &bad}) {
    const std::string url = server->Url(server == &good ? "late.gif" : "junk.gif");
    ASSERT_TRUE(TickUntil([&] {
      const ImageEntry* e = ImageCacheLookup(nullptr, url.c_str(), nullptr);
      return server->sentFirst && e && (e->flags & kEntryQueued);
    })) << url << " is arriving";
  }

  SelectPicture(v, "late.gif");
  good.released = true;
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN) << "the editor opens on the picture once it is there";
  EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
  const MapEditor* ed = MapEditorOf(win);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->mapWidth, 48);
  EXPECT_EQ(ed->mapHeight, 32);
  xvt_test_close_box(win);
  xvt_test_step();

  SelectPicture(v, "junk.gif");
  bad.released = true;
  xvt_test_push_answer(1);
  MenuCommand(pw, 1111);
  EXPECT_EQ(MapEditorWindowOf(pw), NULL_WIN);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("not a valid image file"), std::string::npos) << xvt_test_boxes_seen()[0];
}

// A purge while a loaded picture is fetched again (as a page's reload
// does) leaves the entry alone: the GIF reader is still filling the
// entry's picture object, which the purge would free under it.
TEST_F(MapEditorRun, APurgeLeavesAPictureBeingFetchedAgain) {
  ArrivingPicture server(FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.gif"));
  ASSERT_NE(OpenPage("<P>x"), nullptr);
  server.released = true;
  const std::string url = server.Url("again.gif");
  ImageEntry* e = ImageGet(nullptr, url.c_str(), nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(TickUntil([&] { return (e->flags & kEntryLoaded) && !(e->flags & kEntryQueued); }));
  ASSERT_FALSE(ImageIsPlaceholder(e->image));
  const XvtImage first = e->image->image;
  server.released = false;
  server.sentFirst = false;
  ImageFetchIfModified(e, nullptr);
  ASSERT_TRUE(TickUntil([&] { return server.sentFirst && e->image->image != first; })) << "part of it arrived again";
  ImageCacheAgeAll();
  ImageCachePurge();
  EXPECT_FALSE(ImageIsPlaceholder(e->image)) << "the picture being fetched stays";
  server.released = true;
  ASSERT_TRUE(TickUntil([&] { return !(e->flags & kEntryQueued); }));
  short w = 0, h = 0;
  ImageGetSize(e->image, &w, &h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(e->flags & kEntryBroken);
}

// A JPEG fetched again is a new picture object in the cache while the
// editor is open on the old one: the editor keeps its picture, shows it,
// and copies it on the first change.
TEST_F(MapEditorRun, TheEditorKeepsItsPictureWhenTheCacheFetchesItAgain) {
  ArrivingPicture server(FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.jpg"), "image/jpeg");
  server.released = true;
  const std::string url = server.Url("rose.jpg");
  PageWindow* pw = OpenPage("<P>A <IMG SRC=\"" + url + "\"> rose");
  ASSERT_NE(pw, nullptr);
  ImageEntry* e = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    e = ImageCacheLookup(nullptr, url.c_str(), nullptr);
    return e && (e->flags & kEntryLoaded) && !(e->flags & kEntryQueued);
  }));
  ASSERT_FALSE(e->flags & kEntryBroken);
  short w = 0, h = 0;
  ImageGetSize(e->image, &w, &h);
  SelectPicture(pw->view, "rose.jpg");
  MenuCommand(pw, 1111);
  XvtWindow win = MapEditorWindowOf(pw);
  ASSERT_NE(win, NULL_WIN);
  const ImageObject* opened = e->image;
  ImageFetchIfModified(e, pw->view);
  ASSERT_TRUE(TickUntil([&] { return !(e->flags & kEntryQueued); }));
  ASSERT_NE(e->image, opened) << "the fetch made a new object";
  EXPECT_EQ(MapEditorFrameCount(win), 1) << "the editor still has its picture";
  // Drawing: the rectangle tool and a drag, the pane drawn again.
  MapEditor* ed = MapEditorOf(win);
  xvt_test_click(win, XvtPoint{static_cast<short>(60 + 39), 13});
  ASSERT_EQ(ed->tool, MapToolRect);
  Drag(MapEditorPaneOf(win), XvtPoint{4, 5}, XvtPoint{20, 30});
  EXPECT_EQ(ed->shapes.size(), 1u);
  // The first change copies the picture: a frame inserted from a file.
  const std::string extra = userDir + "/extra.jpg";
  std::ofstream(extra, std::ios::binary) << FileBytes(std::string(BRELVO_FIXTURES) + "/images/page/rose.jpg");
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  PushLocationAnswer(extra.c_str());
  PushLocationAnswer(nullptr);
  XvtEvent ev;
  ev.type = E_COMMAND;
  ev.v.cmd.tag = 1255;
  xvt_win_dispatch_event(win, &ev);
  LocationAnswersDone();
  EXPECT_EQ(MapEditorFrameCount(win), 2) << "the copy has the old picture and the new frame";
  // Closed (the map not asked for): the editor gives its picture back.
  ed->flags &= ~kMapFlagModified;
  xvt_test_close_box(win);
  xvt_test_step();
  EXPECT_EQ(MapEditorWindowOf(pw), NULL_WIN);
}

}  // namespace
