// Our writers read back by Pillow: GIF, PNG and BMP give the same pixels,
// JPEG within a tolerance; the GIF writer's table and code rules; a failed
// save leaves the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>

#include "image_test_util.h"
#include "images/writers.h"
#include "platform/testing/xvt_test.h"

using namespace imgtest;

namespace {

// Makes an 8-bit picture whose palette may be larger than the set of indexes in use, as with 256
// colours and 3 used. used must not exceed colours, nor colours 256.
XvtImage Indexed(int w, int h, int colours, int used) {
  XvtColor clut[256];
  // Entry 1 is 0x112337. From entry 238 on the sum passes 24 bits, and the mask drops the excess.
  for (int i = 0; i < colours; ++i) clut[i] = static_cast<XvtColor>(i * 0x010307 + 0x102030) & 0xFFFFFF;
  XvtImage im = ImageCreate(8, w, h, false, colours, clut);
  for (int y = 0; y < h; ++y) {
    unsigned char* r = xvt_image_get_scanline(im, static_cast<short>(y));
    for (int x = 0; x < w; ++x) r[x] = static_cast<unsigned char>((x * 7 + y * 3) % used);
  }
  return im;
}

// Width must stay within 64 and height within 52: red is x * 4 and green y * 5 without a mask, so
// larger values would spill into the neighbouring channel.
XvtImage TrueColour(int w, int h) {
  XvtImage im = ImageCreate(32, w, h, false, 0, nullptr);
  for (int y = 0; y < h; ++y) {
    auto* r = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, static_cast<short>(y)));
    for (int x = 0; x < w; ++x) r[x] = static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | ((x + y) * 3 & 0xFF);
  }
  return im;
}

// Reports the first differing pixel as a failure and also returns the count. frame picks one frame
// of an animation; the default leaves the choice to the decoding helper.
int CompareWithPillow(XvtImage im, const std::string& path, int tol, int frame = -1) {
  Rgba ref;
  EXPECT_TRUE(PillowDecode(path, &ref, frame));
  std::string first;
  const int bad = Compare(im, ref, tol, &first);
  if (bad) ADD_FAILURE() << path << ": " << first;
  return bad;
}

}  // namespace

TEST(ImageWriters, PillowReadsBackWhatWeWrote) {
  if (OracleDir().empty()) return;
  const std::string dir = TempDir();
  struct Case {
    const char* name;
    XvtImage image;
    int tolerance;
  };
  // The lossless formats must match exactly, so only the two JPEG cases have a tolerance.
  Case cases[] = {{"c3.gif", Indexed(13, 9, 256, 3), 0},      {"c200.gif", Indexed(31, 17, 256, 200), 0},
                  {"c16.bmp", Indexed(13, 9, 16, 16), 0},     {"c17.bmp", Indexed(14, 9, 17, 17), 0},
                  {"rgb.bmp", TrueColour(15, 7), 0},          {"c5.png", Indexed(11, 6, 5, 5), 0},
                  {"c200.png", Indexed(23, 5, 200, 200), 0},  {"rgb.png", TrueColour(19, 12), 0},
                  {"rgb.jpg", TrueColour(32, 24), 10},        {"grey.jpg", nullptr, 3}};
  // The grey picture is filled in after the table is built, so its index must follow if cases are
  // added or moved.
  cases[9].image = ImageCreate(8, 16, 16, true, 256, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) xvt_image_get_scanline(cases[9].image, static_cast<short>(y))[x] = static_cast<unsigned char>(x * 16);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    ImageObject* obj = ImageFromXvt(c.image);
    const std::string ext = std::strrchr(c.name, '.') + 1;
    bool ok = false;
    if (ext == "gif") ok = GifWriteFile(obj, path.c_str(), false, false, nullptr);
    if (ext == "bmp") ok = BmpWriteFile(obj, path.c_str());
    if (ext == "png") ok = PngWriteFile(obj, path.c_str(), false);
    // This writer returns a number, 1 for success, where the others return a bool.
    if (ext == "jpg") ok = JpegWriteFile(obj, path.c_str(), 90, false) == 1;
    ASSERT_TRUE(ok);
    // The comparison must come before the release, because obj holds c.image.
    EXPECT_EQ(CompareWithPillow(c.image, path, c.tolerance), 0);
    ImageRelease(obj);
  }
  // A 256-grey picture is written as one component; 16 colours as 4 bits.
  EXPECT_EQ(ReadBytes(dir + "/grey.jpg")[0], 0xFF);
  const std::vector<unsigned char> b16 = ReadBytes(dir + "/c16.bmp"), b17 = ReadBytes(dir + "/c17.bmp");
  EXPECT_EQ(b16[28], 4);
  // File header, info header and 16 palette entries of four bytes each: the pixels start at 118.
  EXPECT_EQ(b16[10], 14 + 40 + 64);
  // Seventeen colours no longer fit in 4 bits, so the next depth is 8.
  EXPECT_EQ(b17[28], 8);
  // Three colours of a 256-colour palette: a 4-entry table, code size 2.
  const std::vector<unsigned char> g3 = ReadBytes(dir + "/c3.gif");
  // The top bit says that a global table follows, and the low three bits, here 1, give its size as
  // 2 << 1, or 4 entries.
  EXPECT_EQ(g3[10], 0x81);
  // 13 bytes of header and screen, 12 of table and 10 of image descriptor put the code size at
  // offset 35. This also shows that no extension block comes between them.
  EXPECT_EQ(g3[13 + 12 + 10], 2);
}

TEST(ImageWriters, GifInterlacedAnimatedAndTransparentRoundTrip) {
  if (OracleDir().empty()) return;
  const std::string dir = TempDir();
  // Interlaced, with a transparent index.
  XvtImage im = Indexed(21, 19, 256, 40);
  ImageSetTransparent(im, 7);
  ImageObject* obj = ImageFromXvt(im);
  const std::string path = dir + "/interlaced.gif";
  ASSERT_TRUE(GifWriteFile(obj, path.c_str(), false, true, nullptr));
  ImageSetBackgroundColour(0xFFFFFF);
  std::vector<XvtImage> back = GifFrames(ReadBytes(path));
  ASSERT_EQ(back.size(), 1u);
  // -1 means no transparent index. Only its presence is checked, not that it is still 7.
  EXPECT_NE(ImageGetTransparent(back[0]), -1);
  // Pixels other than the transparent ones are the same.
  int differ = 0;
  for (short y = 0; y < 19; ++y)
    for (short x = 0; x < 21; ++x)
      if (xvt_image_get_index(im, x, y) != 7 && xvt_image_get_pixel(back[0], x, y) != xvt_image_get_pixel(im, x, y)) ++differ;
  EXPECT_EQ(differ, 0);
  Rgba ref;
  ASSERT_TRUE(PillowDecode(path, &ref));
  std::string first;
  EXPECT_EQ(Compare(im, ref, 0, &first), 0) << first;
  xvt_image_destroy(back[0]);
  ImageRelease(obj);

  // An animation of three frames without delays: 10 each, looping 1000 times.
  auto* frames = static_cast<XvtImage*>(myalloc(4 * sizeof(XvtImage)));
  // The frames use 5, 6 and 7 colours, so their pixels differ and a frame written in the wrong
  // place would show.
  for (int i = 0; i < 3; ++i) frames[i] = Indexed(9, 7, 256, 5 + i);
  frames[3] = nullptr;
  ImageObject* anim = ImageNew(&ImageOpsXvt);
  ImageSetFrames(anim, frames, nullptr);
  const std::string apath = dir + "/anim.gif";
  ASSERT_TRUE(GifWriteFile(anim, apath.c_str(), false, false, nullptr));
  const std::vector<unsigned char> bytes = ReadBytes(apath);
  // After the name come a block of length 3, the number 1, the loop count 0x03E8 (1000) low byte
  // first, and the closing 0.
  const unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0xE8, 0x03, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), loop, loop + sizeof loop), bytes.end());
  int gce = 0;
  // Looks for graphic control blocks with a delay of 10. The flag byte at i + 3 is not compared.
  for (size_t i = 0; i + 5 < bytes.size(); ++i)
    if (bytes[i] == 0x21 && bytes[i + 1] == 0xF9 && bytes[i + 2] == 4 && bytes[i + 4] == 10 && bytes[i + 5] == 0) ++gce;
  EXPECT_EQ(gce, 3);
  // The frames belong to anim, so they are compared before it is released.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CompareWithPillow(frames[i], apath, 0, i), 0) << "frame " << i;
  ImageRelease(anim);
  ImageSetBackgroundColour(0xC0C0C0);
}

TEST(ImageWriters, LongRunsFillTheStringTableAndStartAgain) {
  if (OracleDir().empty()) return;
  // Noise fills all 4096 codes several times over.
  XvtImage im = ImageCreate(8, 300, 200, false, 256, nullptr);
  uint32_t seed = 12345;
  for (short y = 0; y < 200; ++y) {
    unsigned char* r = xvt_image_get_scanline(im, y);
    for (int x = 0; x < 300; ++x) {
      seed = seed * 1103515245 + 12345;
      // Takes bits from 16 up, because the low bits of such a generator repeat after a short
      // period. The fixed seed gives the same noise on every run.
      r[x] = static_cast<unsigned char>((seed >> 16) % 251);
    }
  }
  ImageObject* obj = ImageFromXvt(im);
  const std::string path = TempDir() + "/noise.gif";
  ASSERT_TRUE(GifWriteFile(obj, path.c_str(), false, false, nullptr));
  EXPECT_EQ(CompareWithPillow(im, path, 0), 0);
  // The file is checked by two decoders: Pillow above and our own here.
  std::vector<XvtImage> back = GifFrames(ReadBytes(path));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(SameRows(back[0], im, 0, 200));
  xvt_image_destroy(back[0]);
  ImageRelease(obj);
}

TEST(ImageWriters, TrueColourGifGoesThroughTheStandardPalette) {
  XvtImage im = TrueColour(10, 10);
  ImageObject* obj = ImageFromXvt(im);
  unsigned char* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(GifEncode(obj, true, false, nullptr, &data, &size));
  std::vector<unsigned char> bytes(data, data + size);
  // The encoded buffer is released with std::free, not myfree, and only after its bytes have been
  // copied.
  std::free(data);
  std::vector<XvtImage> back = GifFrames(bytes);
  ASSERT_EQ(back.size(), 1u);
  // The expected picture comes from the palette conversion itself, so the test shows that the
  // encoder uses it, not that its colours are well chosen.
  XvtImage std = ImageToStandardPalette(im, true);
  EXPECT_TRUE(SameRows(back[0], std, 0, 10));
  xvt_image_destroy(std);
  xvt_image_destroy(back[0]);
  ImageRelease(obj);
}

TEST(ImageWriters, AFailedSaveLeavesTheOldFile) {
  const std::string dir = TempDir() + "/keep";
  // Clears what an earlier run may have left, so the test starts with an empty folder.
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  const std::string path = dir + "/old.png";
  {
    std::ofstream f(path);
    f << "old";
  }
  // The folder can be read and entered, but no entry can be made in it. old.png itself could still
  // be opened for writing, so a refused save shows that the writer needs a new file beside it.
  chmod(dir.c_str(), 0500);
  ImageObject* obj = ImageFromXvt(TrueColour(4, 4));
  // Root is not held back by permission bits, so the save would succeed and the check is left out.
  const bool root = geteuid() == 0;
  if (!root) {
    EXPECT_FALSE(PngWriteFile(obj, path.c_str(), false));
  }
  // Write permission must come back before the later steps, and for the next run to be able to
  // delete the folder.
  chmod(dir.c_str(), 0700);
  // Three bytes is the length of "old".
  EXPECT_EQ(ReadBytes(path).size(), 3u);
  // Nothing to encode: every writer fails and the old file stays.
  ImageObject* empty = ImageNew(&ImageOpsXvt);
  EXPECT_FALSE(PngWriteFile(empty, path.c_str(), false));
  EXPECT_FALSE(BmpWriteFile(empty, path.c_str()));
  EXPECT_EQ(JpegWriteFile(empty, path.c_str(), 75, false), 0);
  EXPECT_FALSE(GifWriteFile(empty, path.c_str(), false, false, nullptr));
  EXPECT_EQ(ReadBytes(path).size(), 3u);
  ImageRelease(empty);
  // A path that cannot be made at all fails without touching anything.
  EXPECT_FALSE(BmpWriteFile(obj, (dir + "/no/such/folder/x.bmp").c_str()));
  // Clears boxes seen earlier, so that the count of one below belongs to the GIF save alone. The
  // queued answer is for the box that save opens.
  xvt_test_reset_boxes();
  xvt_test_push_answer(1);
  EXPECT_FALSE(GifWriteFile(obj, (dir + "/no/such/folder/x.gif").c_str(), false, false, nullptr));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Internal Error: File create failed"), std::string::npos);
  ImageRelease(obj);
}

TEST(ImageWriters, SaveAsAsksBeforeLosingWhatTheFormatCannotHold) {
  // The hook is a lambda without captures, so it can reach these variables only because they are
  // static.
  static std::vector<std::string> asked;
  static bool answer = false;
  ImageSetConfirmHook([](const char* title, const char*) {
    asked.push_back(title);
    return answer;
  });
  const std::string dir = TempDir();
  auto* frames = static_cast<XvtImage*>(myalloc(3 * sizeof(XvtImage)));
  frames[0] = Indexed(5, 5, 16, 4);
  frames[1] = Indexed(5, 5, 16, 3);
  frames[2] = nullptr;
  ImageObject* anim = ImageNew(&ImageOpsXvt);
  ImageSetFrames(anim, frames, nullptr);
  const std::string png = dir + "/anim-cancelled.png";
  // A file left by an earlier run would make the cancelled save look as if it had written
  // something.
  std::remove(png.c_str());
  // The hook answers false here, so the save must stop without creating the file. The same call
  // succeeds below once the answer is true.
  EXPECT_FALSE(ImageSaveAs(anim, png.c_str(), kSavePng, false, 75, false));
  EXPECT_EQ(asked, std::vector<std::string>{"No animations"});
  EXPECT_TRUE(ReadBytes(png).empty());
  answer = true;
  EXPECT_TRUE(ImageSaveAs(anim, png.c_str(), kSavePng, false, 75, false));
  EXPECT_FALSE(ReadBytes(png).empty());
  ImageRelease(anim);
  // Forgets the animation questions, so the next check sees only what the true colour save asks.
  asked.clear();
  ImageObject* rgb = ImageFromXvt(TrueColour(6, 6));
  EXPECT_TRUE(ImageSaveAs(rgb, (dir + "/tc.gif").c_str(), kSaveGif, false, 75, true));
  EXPECT_EQ(asked, std::vector<std::string>{"No true color"});
  // To a URL: a temporary file of the format's type is uploaded, then goes.
  static std::string uploadedMime, uploadedFile;
  // The hook reads the file while the upload is running, which proves that it exists and has
  // content at that moment. Its name is kept to check afterwards that it has gone.
  ImageSetUploadHook([](const char* file, const char* url, const char* mime) {
    uploadedMime = mime;
    uploadedFile = file;
    return std::string(url) == "http://h/pic.png" && !ReadBytes(file).empty();
  });
  EXPECT_TRUE(ImageSaveAs(rgb, "http://h/pic.png", kSavePng, false, 75, false));
  EXPECT_EQ(uploadedMime, "image/png");
  EXPECT_TRUE(ReadBytes(uploadedFile).empty()) << "the temporary file is removed";
  ImageSetUploadHook(nullptr);
  // With no upload hook set, saving to a URL fails.
  EXPECT_FALSE(ImageSaveAs(rgb, "http://h/pic.bmp", kSaveBmp, false, 75, false));
  ImageRelease(rgb);
  // The hook is global, so it is taken out to keep later tests from calling it.
  ImageSetConfirmHook(nullptr);
}
