// Transparency of GIF pictures: what no frame covers and what a frame's
// transparent pixels or its disposal leave clear is transparent (the page
// shows through), kept as a mask beside the colours, through every later
// frame, through drawing and through writing the picture again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "images/writers.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"

using namespace imgtest;

namespace {

// ---- GIF files made here, independently of the program's writer ----------

struct FrameSpec {
  // The frame's place on the logical screen, in pixels.
  int left, top, width, height;
  std::vector<XvtColor> local;  // empty: the global table
  int transparent;              // -1 none
  int disposal;
  // Digits limit a frame to indices 0 to 9, and the length must be width times height because
  // PutPixels writes what it is given.
  std::string pixels;  // one digit (the index) per pixel, row by row
};

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<unsigned char>& o, int v) {
  o.push_back(static_cast<unsigned char>(v & 0xFF));
  o.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// The smallest number of bits that can index n colours, at least 1: 2 colours give 1, 3 or 4 give
// 2, 5 give 3. The GIF headers store this number less one.
int TableBits(size_t n) {
  int bits = 1;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

// A GIF table must have a power of two entries, so the rest is filled with black: three colours
// are written as four entries.
void PutTable(std::vector<unsigned char>& o, const std::vector<XvtColor>& t) {
  const size_t n = size_t{1} << TableBits(t.size());
  for (size_t i = 0; i < n; ++i) {
    const XvtColor c = i < t.size() ? t[i] : 0;
    o.push_back(static_cast<unsigned char>(c >> 16));
    o.push_back(static_cast<unsigned char>(c >> 8));
    o.push_back(static_cast<unsigned char>(c));
  }
}

// LZW data of literal codes only: a clear code before the table would make
// the codes grow, so every code has minimum size + 1 bits.
void PutPixels(std::vector<unsigned char>& o, const std::string& pixels, int minSize) {
  // With a minimum size of 2, codes 0 to 3 are pixels, 4 clears the table, 5 ends the data, and
  // codes take 3 bits.
  const int clear = 1 << minSize, size = minSize + 1;
  std::vector<unsigned char> bytes;
  uint32_t acc = 0;
  int nbits = 0;
  // Packs codes from the low bit up. For pixels "01" at minimum size 2, the codes 4, 0, 1 and 5
  // give the bytes 0x44 and 0x0A, the last one padded with zero bits.
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += size;
    while (nbits >= 8) {
      bytes.push_back(static_cast<unsigned char>(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  int run = 0;
  for (char c : pixels) {
    if (run == 0) emit(clear);
    emit(c - '0');
    // A decoder adds a table entry for each code after the first following a clear. Clearing again
    // after clear - 2 pixels keeps the next entry below 2 * clear, where codes would widen. At
    // minimum size 2 that is every two pixels, so "012" is sent as 4, 0, 1, 4, 2, 5.
    if (++run == clear - 2) run = 0;
  }
  emit(clear + 1);
  if (nbits) bytes.push_back(static_cast<unsigned char>(acc));
  o.push_back(static_cast<unsigned char>(minSize));
  // GIF image data travels in blocks of at most 255 bytes, each led by its length; the zero length
  // written afterwards ends the list.
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    o.push_back(static_cast<unsigned char>(n));
    o.insert(o.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
  }
  o.push_back(0);
}

// Builds a whole file in the order the format demands: signature, screen size, global table, loop
// block, then per frame its control block, descriptor, optional local table and pixels. The sizes
// are written unchecked, so a case can claim a screen of 65535 by 65535.
std::vector<unsigned char> MakeGif(int screenW, int screenH, const std::vector<XvtColor>& global,
                                   const std::vector<FrameSpec>& frames) {
  std::vector<unsigned char> o = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(o, screenW);
  Put16(o, screenH);
  // The high bit says a global table follows, and the low three bits hold its size: 4 colours give
  // 0x81.
  o.push_back(static_cast<unsigned char>(0x80 | (TableBits(global.size()) - 1)));
  o.push_back(0);
  o.push_back(0);
  PutTable(o, global);
  // The looping extension, with a count of 0 for endless repetition, is written for animations
  // alone; a single frame stays a plain still picture.
  if (frames.size() > 1) {
    const unsigned char app[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    o.insert(o.end(), app, app + 19);
  }
  for (const FrameSpec& f : frames) {
    // Bit 0 says the transparent index counts, and the disposal starts at bit 2: transparent 0
    // with disposal 1 gives 5, no transparency with disposal 2 gives 8.
    const unsigned char flags =
        static_cast<unsigned char>((f.transparent >= 0 ? 1 : 0) | (f.disposal & 7) << 2);
    // The delay is 10 hundredths of a second. A transparent index of -1 is written as 0, which
    // readers ignore because bit 0 of the flags is clear.
    const unsigned char gce[8] = {0x21, 0xF9, 4, flags, 10, 0, static_cast<unsigned char>(std::max(f.transparent, 0)), 0};
    o.insert(o.end(), gce, gce + 8);
    o.push_back(',');
    Put16(o, f.left);
    Put16(o, f.top);
    Put16(o, f.width);
    Put16(o, f.height);
    const std::vector<XvtColor>& table = f.local.empty() ? global : f.local;
    o.push_back(static_cast<unsigned char>(f.local.empty() ? 0 : 0x80 | (TableBits(f.local.size()) - 1)));
    if (!f.local.empty()) PutTable(o, f.local);
    // The format allows no minimum code size below 2, even for a table of two colours.
    PutPixels(o, f.pixels, std::max(2, TableBits(table.size())));
  }
  o.push_back(';');
  return o;
}

// ---- What a frame should hold ----------------------------------------------

constexpr XvtColor R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// Rows of letters: '.' a transparent pixel, else the colour it shows.
std::string Describe(XvtImage im) {
  // Describes at most 12 columns and 8 rows, which bounds the text if a hostile screen size were
  // to get through.
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  std::string out;
  for (short y = 0; y < h && y < 8; ++y) {
    if (y) out += '/';
    for (short x = 0; x < w && x < 12; ++x) {
      // Tested before the colour, because a hidden pixel still has some colour stored under the
      // mask.
      if (ImagePixelHidden(im, x, y)) {
        out += '.';
        continue;
      }
      const XvtColor c = xvt_image_get_pixel(im, x, y);
      // A colour outside the five letters becomes '?', which appears in no expected string and so
      // fails the comparison.
      out += c == R ? 'R' : c == G ? 'G' : c == B ? 'B' : c == W ? 'W' : c == K ? 'K' : '?';
    }
  }
  return out;
}

// The same of another program's decode: '.' where its alpha is 0.
std::string Describe(const Rgba& ref) {
  std::string out;
  for (int y = 0; y < ref.height; ++y) {
    if (y) out += '/';
    for (int x = 0; x < ref.width; ++x) {
      // Four bytes per pixel, row by row: in a picture 3 wide, the pixel at x 2, y 1 starts at
      // byte (3 + 2) * 4 = 20.
      const unsigned char* p = &ref.pixels[(static_cast<size_t>(y) * ref.width + x) * 4];
      const XvtColor c = static_cast<XvtColor>(p[0]) << 16 | p[1] << 8 | p[2];
      // Only an alpha of 0 counts as transparent; a partly transparent pixel shows its colour
      // letter.
      out += p[3] == 0 ? '.' : c == R ? 'R' : c == G ? 'G' : c == B ? 'B' : c == W ? 'W' : c == K ? 'K' : '?';
    }
  }
  return out;
}

struct Case {
  const char* name;
  int screenW, screenH;
  std::vector<XvtColor> global;
  std::vector<FrameSpec> frames;
  // Its length is also the number of frames the decoder must give.
  std::vector<std::string> expected;  // per frame, rows joined by '/'
};

std::vector<Case> Cases() {
  // Pixel digits index the local table when there is one: "1" with {B, K} is K. In the case where
  // disposal clears, frame 0 shows RGB and is then wiped, K lands at column 0 for "K..", and B at
  // column 1 for "KB.". With disposal 3, "RBK" goes back to "R.." before the next frame makes it
  // "R.B".
  return {
      {"a first frame smaller than the screen leaves the rest transparent",
       5, 3, {R, G}, {{1, 1, 2, 1, {}, -1, 0, "01"}}, {"...../.RG../....."}},
      {"an animation's first frame smaller than the screen",
       3, 2, {R, G}, {{0, 0, 1, 1, {}, -1, 1, "0"}, {2, 1, 1, 1, {}, -1, 1, "1"}}, {"R../...", "R../..G"}},
      {"what a disposal clears stays transparent in later frames of another palette",
       3, 1, {R, G, B, W}, {{0, 0, 3, 1, {}, -1, 2, "012"}, {0, 0, 1, 1, {B, K}, -1, 1, "1"}, {1, 0, 1, 1, {B, K}, -1, 1, "0"}},
       {"RGB", "K..", "KB."}},
      {"a frame's transparent pixels stay transparent past frames without a transparent index",
       4, 1, {R, G}, {{0, 0, 4, 1, {}, 0, 1, "0111"}, {3, 0, 1, 1, {B, K}, -1, 1, "0"}, {2, 0, 1, 1, {B, K}, -1, 1, "1"}},
       {".GGG", ".GGB", ".GKB"}},
      {"real white pixels stay on a white page",
       3, 1, {W, R}, {{0, 0, 3, 1, {}, 1, 1, "010"}, {1, 0, 1, 1, {W, B}, -1, 1, "0"}, {1, 0, 1, 1, {B, W}, -1, 1, "0"}},
       {"W.W", "WWW", "WBW"}},
      {"disposal to the previous canvas brings its transparency back",
       3, 1, {R, G}, {{0, 0, 1, 1, {}, -1, 1, "0"}, {1, 0, 2, 1, {B, K}, -1, 3, "01"}, {2, 0, 1, 1, {B, K}, -1, 1, "0"}},
       {"R..", "RBK", "R.B"}},
      {"a hostile logical screen is bounded by the frame",
       65535, 65535, {R, G}, {{0, 0, 2, 1, {}, -1, 0, "01"}}, {"RG"}},
      {"a hostile logical screen keeps the frame's offset when it can",
       65535, 65535, {R, G}, {{3, 1, 2, 1, {}, -1, 0, "01"}}, {"...../...RG"}},
      {"a hostile logical screen and a far frame show the frame alone",
       65535, 65535, {R, G}, {{60000, 60000, 2, 2, {}, -1, 0, "0110"}}, {"RG/GR"}},
  };
}

std::vector<XvtImage> Frames(const std::vector<unsigned char>& bytes) { return GifFrames(bytes); }

// Empties the list as well, so no destroyed handle stays in it.
void Destroy(std::vector<XvtImage>& frames) {
  for (XvtImage f : frames) xvt_image_destroy(f);
  frames.clear();
}

// An animated object of decoded frames (or a still one of a single frame).
ImageObject* ObjectOf(const std::vector<unsigned char>& bytes) {
  // Returns null when nothing decodes. Otherwise the caller gets an object to pass to
  // ImageRelease, which also disposes of the frames and delays handed over here.
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderNoProgressive(b);
  XvtImage last = GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* frames = GifBuilderTakeFrames(b, &delays);
  ImageObject* obj = nullptr;
  if (frames) {
    obj = ImageNew(&ImageOpsXvt);
    ImageSetFrames(obj, frames, delays);
  } else if (last) {
    obj = ImageFromXvt(last);
  }
  // Deleted after the pictures have been taken out, since they outlive it.
  GifBuilderDelete(b);
  return obj;
}

class GifTransparency : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    // On a white page a clear pixel and a real white one could have the same colour, so only the
    // mask tells them apart.
    ImageSetBackgroundColour(0xFFFFFF);  // a white page
  }
  // The background colour is shared by the whole program, so it must not stay white for later
  // tests.
  void TearDown() override { ImageSetBackgroundColour(0xC0C0C0); }
};

}  // namespace

TEST_F(GifTransparency, UncoveredAndClearedPixelsAreTransparentInEveryFrame) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> gif = MakeGif(c.screenW, c.screenH, c.global, c.frames);
    std::vector<XvtImage> frames = Frames(gif);
    ASSERT_EQ(frames.size(), c.expected.size());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(Describe(frames[i]), c.expected[i]) << "frame " << i;
    Destroy(frames);
    // Arriving a byte at a time gives the same frames.
    MemorySource mem;
    mem.data = gif.data();
    // Stays false even when the last byte is in, so the decoder has to finish from the GIF's own
    // contents.
    mem.complete = false;
    GifImageBuilder* b = GifBuilderNew(mem.source());
    GifBuilderNoProgressive(b);
    // Pumps once for each prefix of the file, so decoding is interrupted at every byte boundary,
    // inside headers, tables and codes alike. These results are ignored; the picture is fetched
    // after the loop.
    for (size_t n = 1; n <= gif.size(); ++n) {
      mem.size = n;
      GifBuilderPump(b);
    }
    int16_t* delays = nullptr;
    XvtImage last = GifBuilderPump(b);
    XvtImage* taken = GifBuilderTakeFrames(b, &delays);
    // An animation comes back as a null-terminated array owned by the test; a single frame gives
    // no array, and the pump's own result is used.
    if (taken) {
      for (size_t i = 0; taken[i]; ++i) {
        ASSERT_LT(i, c.expected.size());
        EXPECT_EQ(Describe(taken[i]), c.expected[i]) << "frame " << i << " a byte at a time";
        xvt_image_destroy(taken[i]);
      }
      myfree(taken);
      myfree(delays);
    } else {
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(Describe(last), c.expected[0]) << "a byte at a time";
      xvt_image_destroy(last);
    }
    GifBuilderDelete(b);
  }
}

TEST_F(GifTransparency, ThePageShowsThroughWhereThePictureIsTransparent) {
  const std::vector<Case> cases = Cases();
  // Case 0 is a 5 by 3 picture with R and G at columns 1 and 2 of row 1 and everything else clear.
  ImageObject* obj = ObjectOf(MakeGif(cases[0].screenW, cases[0].screenH, cases[0].global, cases[0].frames));
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(obj->flags & kImageTransparent);
  // Whatever the page holds (a tile of its background picture, here a
  // colour the decoder never saw) is left where the picture is clear.
  XvtWindow pm = xvtk_pmap_create(xvt_test_app(), 1, 10, 6, 0);
  ASSERT_NE(pm, NULL_WIN);
  xvt_dwin_clear(pm, 0x123456);
  // Three rows by five columns, the picture's own size, so each picture pixel lands on the pixmap
  // pixel of the same position.
  XvtRect dest{0, 0, 3, 5};
  ImageDraw(pm, obj, &dest, nullptr);
  // Outside the frame the fill must survive: (0, 0) lies above it and (3, 1) just to its right.
  EXPECT_EQ(xvt_dwin_get_pixel(pm, 0, 0), 0x123456u);
  EXPECT_EQ(xvt_dwin_get_pixel(pm, 3, 1), 0x123456u);
  EXPECT_EQ(xvt_dwin_get_pixel(pm, 1, 1), R);
  EXPECT_EQ(xvt_dwin_get_pixel(pm, 2, 1), G);
  xvt_vobj_destroy(pm);
  ImageRelease(obj);
}

TEST_F(GifTransparency, AWrittenAnimationReadsBackFrameByFrame) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ImageObject* obj = ObjectOf(MakeGif(c.screenW, c.screenH, c.global, c.frames));
    ASSERT_NE(obj, nullptr);
    unsigned char* data = nullptr;
    size_t size = 0;
    // A still object has no frames, so no delays are passed for it.
    ASSERT_TRUE(GifEncode(obj, false, false, obj->frames ? obj->delays : nullptr, &data, &size));
    const std::vector<unsigned char> written(data, data + size);
    // The encoder's buffer is released with free, unlike the frame arrays, which go to myfree.
    std::free(data);
    std::vector<XvtImage> back = Frames(written);
    ASSERT_EQ(back.size(), c.expected.size());
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(Describe(back[i]), c.expected[i]) << "frame " << i;
    Destroy(back);
    ImageRelease(obj);
  }
}

// Other programs read what was written the same way: ImageMagick's
// coalesced frames against the frames decoded here.
TEST_F(GifTransparency, OtherProgramsReadTheWrittenAnimationAlike) {
  if (OracleDir().empty()) return;
  const std::string dir = TempDir();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ImageObject* obj = ObjectOf(MakeGif(c.screenW, c.screenH, c.global, c.frames));
    ASSERT_NE(obj, nullptr);
    const std::string path = dir + "/written.gif";
    ASSERT_TRUE(GifWriteFile(obj, path.c_str(), false, false, obj->frames ? obj->delays : nullptr));
    std::vector<XvtImage> ours = Frames(ReadBytes(path));
    ASSERT_EQ(ours.size(), c.expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      Rgba ref;
      ASSERT_TRUE(MagickCoalesced(path, static_cast<int>(i), &ref)) << "frame " << i;
      // Describe indexes the bytes by width and height, so the buffer must match them first.
      ASSERT_EQ(ref.width * ref.height, static_cast<int>(ref.pixels.size() / 4));
      const std::string theirs = Describe(ref);
      EXPECT_EQ(theirs, c.expected[i]) << "frame " << i;
      // Both decodes are held against the expected rows rather than each other, so a failure shows
      // which reader disagrees.
      EXPECT_EQ(Describe(ours[i]), c.expected[i]) << "frame " << i;
    }
    Destroy(ours);
    ImageRelease(obj);
  }
  std::system(("rm -rf " + dir).c_str());
}

// Saved as PNG, every frame keeps its transparency for other programs:
// Pillow's decode against the frame.
TEST_F(GifTransparency, FramesSavedAsPngKeepTheirTransparency) {
  if (OracleDir().empty()) return;
  const std::string dir = TempDir();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<XvtImage> frames = Frames(MakeGif(c.screenW, c.screenH, c.global, c.frames));
    ASSERT_EQ(frames.size(), c.expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      // The object gets a copy because releasing it frees its picture, while the original is still
      // described by the list and destroyed with it.
      ImageObject* one = ImageFromXvt(ImageDuplicate(frames[i]));
      const std::string path = dir + "/frame.png";
      ASSERT_TRUE(PngWriteFile(one, path.c_str(), false));
      ImageRelease(one);
      Rgba ref;
      // The file is overwritten for each frame, so it has to be decoded before the next one is
      // saved.
      ASSERT_TRUE(PillowDecode(path, &ref));
      const std::string theirs = Describe(ref);
      EXPECT_EQ(theirs, c.expected[i]) << "frame " << i;
    }
    Destroy(frames);
  }
  std::system(("rm -rf " + dir).c_str());
}
