// The busy animation in the bar: it steps every second idle pass while the
// window waits for a request, rests on its first frame afterwards, switches
// between its two built-in sets, loads a user's animation file, and the
// layout's "Formatting page..." gives the status line back when it ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/busy.h"
#include "shell/state_icon.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/embed.h"
#include "view/layout.h"
#include "view/view.h"

namespace {

class Busy : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  }
  // The frame's top-left corner in the bar of `pw`.
  static XvtPoint FrameCorner(PageWindow* pw) {
    XvtRect r{};
    xvt_vobj_get_client_rect(pw->bar, &r);
    const int row = PageBarRowHeight();
    const int h = BusyAnimFrameHeight();
    const int top = row >= h ? kBarToolRow + (row - h) / 2 : kBarToolRow + 3;
    return XvtPoint{static_cast<short>(top), static_cast<short>(r.right - pw->animSlot + 3)};
  }
  // Whether the bar shows frame `n` of the strip (set 0) pixel for pixel.
  static bool ShowsStripFrame(PageWindow* pw, int n) {
    ResPicture strip;
    if (!ResPictureGet(1000, &strip)) return false;
    const XvtPoint at = FrameCorner(pw);
    const int w = BusyAnimFrameWidth();
    for (int y = 0; y < BusyAnimFrameHeight(); ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t want = strip.pixels[static_cast<size_t>(y * strip.width + n * w + x)] & 0xFFFFFF;
        if ((xvt_test_pixel(pw->bar, at.h + x, at.v + y) & 0xFFFFFF) != want) return false;
      }
    return true;
  }
  std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = userDir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(Busy, AWaitingWindowStepsEverySecondPassAndRestsWhenStopped) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_EQ(BusyAnimKind(), kBusyAnimStrip);
  EXPECT_EQ(BusyAnimFrameWidth(), 30);
  EXPECT_EQ(BusyAnimFrameCount(), 8);
  EXPECT_EQ(pw->animSlot, 38);
  // The location list leaves the slot free.
  XvtRect bar{}, loc{};
  xvt_vobj_get_client_rect(pw->bar, &bar);
  xvt_vobj_get_outer_rect(xvt_win_get_ctl(pw->bar, kBarLocationList), &loc);
  EXPECT_LE(loc.right, bar.right - 5 - pw->animSlot);
  Tick();  // the load's request is over
  EXPECT_EQ(pw->busy, -1);
  EXPECT_TRUE(ShowsStripFrame(pw, 0));

  SilentServer server;
  FollowURL(server.Url().c_str(), pw->view, nullptr);
  std::vector<int> frames;
  for (int i = 0; i < 20; ++i) {
    Tick();
    frames.push_back(pw->busy);
  }
  // Once a step every second pass, wrapping after the last frame.
  int steps = 0;
  for (size_t i = 1; i < frames.size(); ++i)
    if (frames[i] != frames[i - 1]) {
      ++steps;
      EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 8) << i;
    }
  EXPECT_GE(steps, 9);
  EXPECT_LE(steps, 10);
  EXPECT_TRUE(ShowsStripFrame(pw, pw->busy));
  EXPECT_NE(std::string(pw->statusText).find(server.Url()), std::string::npos) << pw->statusText;

  WinStopBusyAnim(pw);
  EXPECT_EQ(pw->busy, -1);
  EXPECT_STREQ(pw->statusText, "");
  EXPECT_TRUE(ShowsStripFrame(pw, 0));
  WinStop(pw);
  Tick(3);
  EXPECT_EQ(pw->busy, -1);
  EXPECT_STREQ(pw->statusText, "Aborted");
}

TEST_F(Busy, NextKindSwitchesSetsAndKeepsTheChoice) {
  OpenFirst();
  PageWindow* pw = Window();
  BusyAnimNextKind();
  EXPECT_EQ(BusyAnimKind(), kBusyAnimFrames);
  EXPECT_EQ(BusyAnimFrameCount(), 13);
  EXPECT_EQ(PrefsGet().animation, 1);
  EXPECT_TRUE(PrefsChangedFlag());
  // Frame 0 of the separate set is image 2000.
  ResPicture first;
  ASSERT_TRUE(ResPictureGet(2000, &first));
  const XvtPoint at = FrameCorner(pw);
  for (int y = 0; y < first.height; y += 3)
    for (int x = 0; x < first.width; x += 3)
      ASSERT_EQ(xvt_test_pixel(pw->bar, at.h + x, at.v + y) & 0xFFFFFF,
                first.pixels[static_cast<size_t>(y * first.width + x)] & 0xFFFFFF);
  BusyAnimNextKind();
  EXPECT_EQ(BusyAnimKind(), kBusyAnimStrip);
  EXPECT_TRUE(ShowsStripFrame(pw, 0));
  BusyAnimSetKind(7);  // anything unknown is the strip
  EXPECT_EQ(BusyAnimKind(), kBusyAnimStrip);
}

TEST_F(Busy, AnimationFilesLoadOrFallBackWithTheirMessage) {
  OpenFirst();
  PageWindow* pw = Window();
  const std::string xbm =
      "#define f_width 16\n#define f_height 4\nstatic char f_bits[] = {\n"
      "0xff,0xff,0x00,0x00,0xff,0xff,0x00,0x00};\n";
  std::string file = "Dunmarq Animation 1.0: 3\n";
  file += std::to_string(xbm.size()) + " image/x-xbitmap\n" + xbm;
  file += "5 image/gif\nnope!";  // unreadable: skipped
  file += std::to_string(xbm.size()) + " image/x-xbitmap\n" + xbm;
  const std::string good = WriteFile("good.anm", file);
  ASSERT_TRUE(BusyAnimLoad(good.c_str()));
  EXPECT_EQ(BusyAnimKind(), kBusyAnimFile);
  EXPECT_EQ(BusyAnimFrameCount(), 2);
  EXPECT_EQ(BusyAnimFrameWidth(), 16);
  EXPECT_EQ(BusyAnimFrameHeight(), 4);
  EXPECT_EQ(BusyAnimPath(), good);
  EXPECT_EQ(pw->animSlot, 24);

  struct Case {
    std::string path;
    const char* message;
    int fallback;
  };
  const Case cases[] = {
      {userDir + "/missing.anm", "Can't open animation file ", kBusyAnimFrames},
      {WriteFile("text.anm", "not an animation\n"), "Bad animation file ", kBusyAnimStrip},
      {WriteFile("empty.anm", "Dunmarq Animation 1.0: 2\n4 image/gif\nnope"), "Bad animation file ", kBusyAnimFrames},
      {WriteFile("still.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"), "Bad animated gif ", kBusyAnimStrip},
  };
  for (const Case& c : cases) {
    xvt_test_push_answer(1);
    EXPECT_FALSE(BusyAnimLoad(c.path.c_str())) << c.path;
    ASSERT_FALSE(xvt_test_boxes_seen().empty());
    EXPECT_NE(xvt_test_boxes_seen().back().find(std::string(c.message) + c.path), std::string::npos)
        << xvt_test_boxes_seen().back();
    EXPECT_EQ(BusyAnimKind(), c.fallback) << c.path;
  }
  // The file's frames stay loaded until another file replaces them.
  EXPECT_EQ(BusyAnimPath(), good);
}

// An animated GIF read as the busy animation gives its frames whatever
// follows its trailer; bytes after it never keep the reader going. Read in
// a child process with an alarm, so a reader that spins fails the test.
// A still GIF gives none and keeps none (the leak checker sees the rest).
TEST_F(Busy, AnimatedGifWithBytesAfterItsTrailerGivesItsFrames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* still : {"small_i.gif", "transparent.gif"}) {
    const BusyAnimFileRead r = BusyAnimReadFile((std::string(BRELVO_FIXTURES) + "/fuzz/image_gif/" + still).c_str());
    EXPECT_TRUE(r.frames.empty()) << still;
    EXPECT_STREQ(r.complaint, "Bad animated gif %.100s") << still;
  }
  std::string gif;
  ASSERT_TRUE(xvt_fsys_read_file((std::string(BRELVO_FIXTURES) + "/fuzz/image_gif/anim.gif").c_str(), &gif));
  const std::string clean = WriteFile("clean.gif", gif);
  const std::string tails[] = {"junk after the trailer", std::string(1, '\0'), ";;;;", "GIF89a"};
  for (const std::string& tail : tails) {
    const std::string trailing = WriteFile("trailing.gif", gif + tail);
    EXPECT_EXIT(
        {
          alarm(20);
          const BusyAnimFileRead a = BusyAnimReadFile(clean.c_str());
          const BusyAnimFileRead b = BusyAnimReadFile(trailing.c_str());
          std::_Exit(a.frames.size() >= 2 && b.frames.size() == a.frames.size() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << tail;
  }
}

// An EMBED whose animation file cannot be read says so once the page is
// laid out, never from inside the layout (where the box would hold the page
// at "Formatting page..." and let the next pass begin under it), and once.
struct EmbedSaid {
  std::string text;
  bool formatting;
};
std::vector<EmbedSaid>* embedSaid = nullptr;
void (*embedShown)(const char*) = nullptr;

TEST_F(Busy, EmbedMessagesWaitUntilThePageIsLaidOut) {
  const std::string bad = WriteFile("bad.ani", "not an animation\n");
  const std::string page = WriteFile(
      "embed.html",
      "<HTML><HEAD><TITLE>Embed Page</TITLE></HEAD><BODY><P>Before <EMBED SRC=\"bad.ani\" WIDTH=60 HEIGHT=30> "
      "and again <EMBED SRC=\"bad.ani\" WIDTH=20 HEIGHT=20> after.</P></BODY></HTML>");
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  std::vector<EmbedSaid> said;
  embedSaid = &said;
  EmbedHooks h = EmbedHooksGet();
  embedShown = h.message;
  ASSERT_NE(embedShown, nullptr);
  h.message = [](const char* text) {
    bool formatting = false;
    for (PageWindow* pw : PageWindows())
      formatting |= (pw->view && (pw->view->layoutFlags & kLayoutFormatting)) ||
                    std::strcmp(pw->statusText, "Formatting page...") == 0;
    embedSaid->push_back({text, formatting});
    embedShown(text);
  };
  EmbedHooksInstall(h);
  xvt_test_push_answer(1);  // "Bad animation file ..."
  OpenURL(page.c_str(), Window()->view, 0, 0, nullptr);
  const bool shown = TickUntil([&] { return Shows("Embed Page") && !said.empty(); });
  Tick(5);
  h.message = embedShown;
  EmbedHooksInstall(h);
  embedSaid = nullptr;
  ASSERT_TRUE(shown);
  for (const EmbedSaid& e : said) EXPECT_FALSE(e.formatting) << e.text;
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text, "Bad animation file " + bad);
  EXPECT_NE(std::string(Window()->statusText), "Formatting page...");
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Bad animation file " + bad), std::string::npos);
}

TEST_F(Busy, FormattingGivesTheStatusLineBack) {
  OpenFirst();
  PageWindow* pw = Window();
  StatusLineSetText(pw, "done: somewhere");
  pw->view->needsFormat = true;
  std::vector<std::string> seen;
  LayoutHooks saved = LayoutHooksGet();
  static std::vector<std::string>* log = nullptr;
  static PageWindow* shown = nullptr;
  log = &seen;
  shown = pw;
  static void (*chained)(View*, int32_t) = saved.animTick;
  LayoutHooks spy = saved;
  spy.animTick = [](View* v, int32_t y) {
    log->push_back(shown->statusText);
    chained(v, y);
  };
  LayoutHooksInstall(spy);
  Tick();
  LayoutHooksInstall(saved);
  EXPECT_FALSE(pw->view->needsFormat);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Formatting page...");
  EXPECT_STREQ(pw->statusText, "done: somewhere");
  EXPECT_EQ(pw->busy, -1);
}

}  // namespace

namespace {

// The bar's page-state icon follows the page: saved, modified, untitled.
TEST_F(Busy, ThePageStateIconShowsWhatThePageIs) {
  Start({Fixture("first.html")});
  ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  PageWindow* pw = Window();
  auto shows = [&](long id) {
    ResPicture pic;
    if (!ResPictureGet(id, &pic)) return false;
    const XvtRect box = StateIconRect();
    const int left = box.left + (22 - pic.width) / 2, top = box.top + (22 - pic.height) / 2;
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        uint32_t want = pic.pixels[static_cast<size_t>(y * pic.width + x)];
        want = want == kResTransparent ? 0xCCCCCC : want & 0xFFFFFF;
        if ((xvt_test_pixel(pw->bar, left + x, top + y) & 0xFFFFFF) != want) return false;
      }
    return true;
  };
  EXPECT_EQ(ViewStateIconId(pw->view), kStateIconSaved);
  EXPECT_TRUE(shows(kStateIconSaved));
  pw->view->doc->flags |= kDocModified;
  WinRegistryReleaseDoc(pw->view->doc);
  EXPECT_TRUE(shows(kStateIconModified));
  pw->view->doc->flags &= ~kDocModified;
  pw->view->doc->flags |= kDocUntitled;
  ViewDrawStateIcon(pw->view);
  EXPECT_TRUE(shows(kStateIconUntitled));
  pw->view->doc->flags &= ~kDocUntitled;
}

}  // namespace
