// EMBED objects bound by extension, and the animation file.
#include <gtest/gtest.h>

#include <fstream>

#include "../tools/page_snapshot/page_render.h"
#include "image_test_util.h"
#include "images/cache.h"
#include "images/view_hooks.h"
#include "platform/testing/xvt_test.h"
#include "view/embed.h"
#include "view/style.h"
#include "view/vpara.h"

using namespace imgtest;

namespace {

// Filled by the message hook that the animation test installs. It lives outside the fixture so
// that the hook's lambda needs no capture, and SetUp empties it so that counts start at zero.
std::vector<std::string> messages;

// Writes a header with the announced count, then for each file a line of its size and name
// followed by its raw bytes. The announced count is independent of the list, so a test can promise
// more frames than it writes.
void WriteAnimation(const std::string& path, int announced, const std::vector<std::string>& files) {
  std::ofstream out(path, std::ios::binary);
  out << "Dunmarq Animation 1.0: " << announced << "\r\n";
  for (const std::string& f : files) {
    const std::vector<unsigned char> b = ReadBytes(f);
    out << b.size() << " " << f << "\n";
    // Nothing separates these bytes from the next entry, so the size written above is what tells a
    // reader where that entry starts.
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
}

class EmbedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    ImagesInstallHooks();
    messages.clear();
  }
};

}  // namespace

// Three entries with one unreadable give two frames, and five announced with two present also give
// two: frameCount follows what was read, not the header.
TEST_F(EmbedTest, AnimationFilesKeepTheFramesThatRead) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  const std::string tmp = TempDir();
  const std::string gif = dir + "/rose.gif", jpg = dir + "/base.jpg", junk = tmp + "/junk";
  // The unnamed stream closes at the end of the statement, so the text is on disk before
  // WriteAnimation reads it back.
  std::ofstream(junk + ".gif") << "not a picture";
  WriteAnimation(tmp + "/three.ani", 3, {gif, junk + ".gif", jpg});
  AnimatedImage* a = AnimationFileRead((tmp + "/three.ani").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frameCount, 2);
  EXPECT_EQ(a->width, 70);
  AnimatedImageFree(a);
  WriteAnimation(tmp + "/five.ani", 5, {gif, jpg});
  a = AnimationFileRead((tmp + "/five.ani").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frameCount, 2);
  AnimatedImageFree(a);
  std::ofstream(tmp + "/bad.ani") << "Some Animation 2.0: 3\n";
  // Replaces the installed hooks to collect the error texts. Neither file read below holds a
  // picture, so readImage can stay null.
  EmbedHooks h;
  h.message = [](const char* text) { messages.push_back(text); };
  h.readImage = nullptr;
  EmbedHooksInstall(h);
  EXPECT_EQ(AnimationFileRead((tmp + "/bad.ani").c_str()), nullptr);
  EXPECT_EQ(AnimationFileRead((tmp + "/none.ani").c_str()), nullptr);
  // Asserted before messages is indexed. Below, rfind from position 0 returning 0 means that the
  // text starts with the prefix.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("Bad animation file ", 0), 0u);
  EXPECT_EQ(messages[1].rfind("Can't open animation file ", 0), 0u);
  // Puts the regular hooks back. If an ASSERT leaves the test before this, the next SetUp of the
  // fixture does it.
  ImagesInstallHooks();
}

TEST_F(EmbedTest, BoundByExactExtensionElseACross) {
  const std::string& dir = OracleDir();
  if (dir.empty()) return;
  vpara vp;
  EmbedObject* gif = EmbedCreate(nullptr, &vp, (dir + "/rose.gif").c_str(), 30, 20, 5);
  ASSERT_NE(gif, nullptr);
  EXPECT_NE(gif->data, nullptr);
  EXPECT_EQ(gif->animate, nullptr);
  std::system(("cp " + dir + "/rose.gif " + TempDir() + "/ROSE.GIF").c_str());
  EmbedObject* caps = EmbedCreate(nullptr, &vp, (TempDir() + "/ROSE.GIF").c_str(), 30, 20, 9);
  EXPECT_EQ(caps->data, nullptr) << "the extension is compared exactly";
  EXPECT_EQ(EmbedFind(&vp, 9), caps);
  // The last argument of EmbedCreate is the id EmbedFind looks up; the array index follows
  // creation order, so id 5 is at 0 and id 9 at 1.
  EXPECT_EQ(EmbedFind(&vp, 5), &vp.rare().embeds[0]);
  // Drawn into a pixmap: the picture scaled into the box, a cross otherwise.
  XvtWindow pm = xvtk_pmap_create(NULL_WIN, 1, 40, 30, 0);
  XvtRect box;
  box.left = 0, box.top = 0, box.right = 30, box.bottom = 20;
  vp.rare().embeds[0].draw(&vp.rare().embeds[0], pm, &box);
  vp.rare().embeds[1].draw(&vp.rare().embeds[1], pm, &box);
  // Takes an index, not an id: 0 removes the object with id 5.
  EmbedRemove(&vp, 0);
  EXPECT_EQ(vp.rare().embedCount, 1);
  EmbedFreeAll(&vp);
  EXPECT_EQ(vp.rare().embeds, nullptr);
  xvt_vobj_destroy(pm);
}

TEST_F(EmbedTest, APageWithEmbedsLaysOutAndDraws) {
  StyleInit(nullptr);
  xvtk_font_set_test_override(true);
  const std::string page = std::string(BRELVO_FIXTURES) + "/images/page/images.html";
  const std::string html = "<P>before <EMBED SRC=\"rose.gif\" WIDTH=30 HEIGHT=20> after <EMBED SRC=\"x.ani\" WIDTH=10 "
                           "HEIGHT=10> <EMBED WIDTH=5></P>";
  page_render::Picture pic;
  std::string error;
  ASSERT_TRUE(page_render::Render(html, 300, &pic, &error, page.c_str())) << error;
  XvtTestImage got;
  ASSERT_TRUE(xvt_test_window_image(pic.pixmap, &got));
  // 20 is the height of the tallest embed, so the page must have left room for it.
  EXPECT_GE(got.height, 20);
  xvt_vobj_destroy(pic.pixmap);
  ImageCacheTestReset();
  xvtk_font_set_test_override(false);
  while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
}
