// What a fetch's answer becomes besides a page: a ".prf" file is offered to
// the preferences (read, declined, or shown), pictures asked for as pages
// say that this version cannot show them yet, a manifest that is none opens nothing,
// a fetch carrying a copy destination is copied there,
// and an EMBED object's data is fetched in the background.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/mem.h"
#include "crud/queries.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_proc.h"
#include "shell/busy.h"
#include "shell/external_viewer.h"
#include "shell/prefs.h"
#include "mapedit/map_model.h"
#include "shell/map_editor.h"
#include "shell_harness.h"
#include "transfer/fetch.h"
#include "view/embed.h"

namespace {

class FetchAnswers : public ShellRun {
 protected:
  void OpenFirst() {
    Start({Fixture("first.html")});
    ASSERT_TRUE(TickUntil([&] { return Shows("First Page"); }));
  }
  std::string WriteFile(const char* name, const std::string& bytes) {
    const std::string path = userDir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool SawBox(const std::string& text) {
    for (const std::string& b : xvt_test_boxes_seen())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FetchAnswers, APreferenceFileIsReadDeclinedOrShown) {
  OpenFirst();
  PageWindow* pw = Window();
  ASSERT_EQ(PrefsGet().animation, 0);
  const std::string prf = WriteFile("site.prf", "0 1 0\r\nAnimation: 1\r\n");

  xvt_test_push_answer(2);  // Cancel: nothing happens
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("Would you like to read this file into your preferences " + prf));
  EXPECT_EQ(PrefsGet().animation, 0);
  EXPECT_TRUE(Shows("First Page"));

  xvt_test_push_answer(1);  // Read: the settings change and are written
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_EQ(PrefsGet().animation, 1);
  EXPECT_EQ(BusyAnimKind(), 1);
  std::stringstream written;
  written << std::ifstream(PrefsPath()).rdbuf();
  EXPECT_NE(written.str().find("Animation: 1"), std::string::npos);
  EXPECT_TRUE(Shows("First Page"));

  xvt_test_push_answer(3);  // Display: shown like any page
  FollowURL(prf.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return pw->view->doc && pw->view->doc->url && std::string(pw->view->doc->url) == prf; },
                        200));
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

TEST_F(FetchAnswers, AnswersThisVersionCannotUseSaySo) {
  OpenFirst();
  PageWindow* pw = Window();
  View* shown = pw->view;
  const std::string gif = WriteFile(
      "dot.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                             "\x01\x00\x00\x02\x02\x44\x01\x00;",
                             35));
  FollowURL(gif.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  // The picture opens in the image-map editor; the window keeps its page.
  ASSERT_EQ(MapEditorWindows().size(), 1u);
  EXPECT_EQ(MapEditorOf(MapEditorWindows()[0])->mapWidth, 1);
  EXPECT_EQ(pw->view, shown);

  // A manifest that is none is no MiniWeb, and shows nothing.
  const std::string manifest = WriteFile("site.wdoc", "not read here\n");
  const size_t before = xvt_test_boxes_seen().size();
  OpenURL(manifest.c_str(), pw->view, 0, kFetchMiniWeb, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_EQ(xvt_test_boxes_seen().size(), before);
  EXPECT_EQ(pw->view, shown);

  // A fetch that carries a copy destination is a copy: the answer is put
  // there, and the window goes on showing its page.
  const size_t boxes = xvt_test_boxes_seen().size();
  CrudRequest* r = StartFetchJob(Fixture("second.html").c_str(), pw->view, 0, kFetchBrowse, nullptr);
  ASSERT_NE(r, nullptr);
  static_cast<FetchJob*>(r->user)->copy_dest = mystrdup((userDir + "/copy.html").c_str());
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  std::stringstream copied, original;
  copied << std::ifstream(userDir + "/copy.html", std::ios::binary).rdbuf();
  original << std::ifstream(Fixture("second.html"), std::ios::binary).rdbuf();
  EXPECT_EQ(copied.str(), original.str());
  EXPECT_EQ(xvt_test_boxes_seen().size(), boxes);
  EXPECT_EQ(pw->view, shown);
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

// An answer this program cannot show goes to the viewer the preferences
// name for its type, with the kept file as one argument of its own; a
// viewer that cannot be started is said so and the answer is offered for
// saving instead.
TEST_F(FetchAnswers, AnUnshownAnswerGoesToItsViewer) {
  OpenFirst();
  PageWindow* pw = Window();
  const std::string bytes = "%!PS-Adobe-3.0\n% not shown here\n";
  const std::string doc = WriteFile("paper.ai", bytes);
  const std::string out = userDir + "/viewer-args";
  const std::string viewer = WriteFile("viewer.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0-args.tmp\"\n"
                                                    "mv \"$0-args.tmp\" \"$0-args\"\n");
  chmod(viewer.c_str(), 0755);
  PrefsGet().tables[kTableViewers] = {{"application/postscript", viewer + " \"-page one\" -q"}};
  FollowURL(doc.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  const std::string argsFile = viewer + "-args";
  for (int i = 0; i < 500 && access(argsFile.c_str(), F_OK) != 0; ++i) usleep(10000);
  std::stringstream got;
  got << std::ifstream(argsFile).rdbuf();
  std::vector<std::string> args;
  for (std::string line; std::getline(got, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 3u) << got.str();
  EXPECT_EQ(args[0], "-page one");
  EXPECT_EQ(args[1], "-q");
  std::stringstream handed;
  handed << std::ifstream(args[2], std::ios::binary).rdbuf();
  EXPECT_EQ(handed.str(), bytes);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());

  PrefsGet().tables[kTableViewers] = {{"application/postscript", "/nonexistent/viewer -q"}};
  xvt_test_push_answer(1);  // the viewer could not be started
  xvt_test_push_answer(2);  // and saving is declined
  FollowURL(doc.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("Couldn't spawn external viewer /nonexistent/viewer -q"));
  EXPECT_TRUE(SawBox("Can't display paper.ai.  Attempt to save it locally?"));
  EXPECT_TRUE(Shows("First Page"));
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
}

// Saving an answer to disk: a target that cannot be written asks again, and
// the copy is whole or not there at all.
TEST_F(FetchAnswers, AnUnshownAnswerIsSavedWhereTheUserSays) {
  OpenFirst();
  PageWindow* pw = Window();
  PrefsGet().tables[kTableViewers].clear();
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::string doc = WriteFile("tool.bin", bytes);
  const std::string target = userDir + "/saved/tool copy.bin";
  xvt_test_push_answer(1);                                           // save it locally
  xvt_test_push_chooser((userDir + "/missing/folder/x.bin").c_str());  // cannot be written
  xvt_test_push_answer(1);                                           // try again
  xvt_test_push_chooser(target.c_str());
  mkdir((userDir + "/saved").c_str(), 0755);
  if (xvt_proc_find("xdg-open")) xvt_test_push_answer(2);  // not opened now
  FollowURL(doc.c_str(), pw->view, nullptr);
  ASSERT_TRUE(TickUntil([&] { return !crud_busy(); }, 200));
  EXPECT_TRUE(SawBox("Can't display tool.bin.  Attempt to save it locally?"));
  EXPECT_TRUE(SawBox("You do not have write access to"));
  std::stringstream saved;
  saved << std::ifstream(target, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), bytes);
  EXPECT_EQ(xvt_test_pending_answers(), 0u);
  EXPECT_TRUE(Shows("First Page"));
}

TEST(ExternalViewer, CommandWordsAndDrivePaths) {
  struct Case {
    const char* viewer;
    std::vector<std::string> words;
  } cases[] = {
      {"xv", {"xv", "/tmp/a b;rm -rf x"}},
      {"  gv  -antialias ", {"gv", "-antialias", "/tmp/a b;rm -rf x"}},
      {"\"/opt/My Viewer/run\" --x=\"a b\"", {"/opt/My Viewer/run", "--x=a b", "/tmp/a b;rm -rf x"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewerCommand(c.viewer, "/tmp/a b;rm -rf x"), c.words) << c.viewer;
  char drive[] = "C:\\\\dir\\file";
  EXPECT_STREQ(FixDriveDoubleSlash(drive), "C:\\dir\\file");
  char plain[] = "/home/u/file";
  EXPECT_STREQ(FixDriveDoubleSlash(plain), "/home/u/file");
}

TEST_F(FetchAnswers, AnEmbedObjectFetchesItsDataInTheBackground) {
  OpenFirst();
  PageWindow* pw = Window();
  SilentServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/tune.mid";
  ASSERT_NE(EmbedHooksGet().fetch, nullptr);
  EmbedHooksGet().fetch(pw->view, url.c_str());
  CrudRequest* r = FindPageFetch(url.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(static_cast<FetchJob*>(r->user)->flags & kFetchBackground);
  EXPECT_EQ(pw->view->doc->url, std::string(Fixture("first.html")));
  AbortWindowRequests(pw->view, 1, nullptr);
  Tick(3);
}

}  // namespace
