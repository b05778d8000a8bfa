// Pictures by number and name, and the built-in pages and images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_image.h"
#include "resources/res.h"

namespace {

// Checks the pictures, cursors, pages and GIF files that are built into the program. Pictures are
// fetched by number or name as a ResPicture, whose see-through pixels hold kResTransparent; the
// image tests turn the same picture into a toolkit image and expect the background colour at those
// places. Built-in files are loaded by name as bytes with a length. For the GIFs, decodeGif turns
// those bytes into the pixel form of a ResPicture, so the two can be compared directly.
TEST(ResPictures, CursorsHaveHotSpotsInsideAndOpaquePixels) {
  for (long id = 1400; id <= 1414; ++id) {
    ResPicture p;
    ASSERT_TRUE(ResPictureGet(id, &p)) << id;
    EXPECT_EQ(p.kind, ResPictureKind::Cursor) << id;
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 32);
    // Coordinates count from 0, so a hot spot equal to the width would already lie outside.
    EXPECT_LT(p.hot_x, p.width);
    EXPECT_LT(p.hot_y, p.height);
    size_t opaque = 0;
    for (uint32_t px : p.pixels) opaque += px != kResTransparent;
    EXPECT_GT(opaque, 20u) << id;
    EXPECT_LT(opaque, p.pixels.size()) << id;  // a cursor shows what lies beneath it
  }
}

TEST(ResPictures, EveryNumberedPictureTheProgramLoadsExists) {
  // Tool bar images of the page window and the MiniWeb window.
  const long kToolbar[] = {700, 4700, 5791, 720, 4720, 740, 4730, 4740, 4710, 5788, 5789, 410, 420, 430, 428,
                           426, 5100, 5110, 4550, 4510, 4530, 4500, 4520, 4540, 5790, 4600, 4610, 4000, 4010,
                           4020, 4030, 4040, 5310, 5300, 5400, 5410, 5510, 5530, 5550, 5560, 5570, 4100, 4110,
                           5740, 4200, 4210, 4220, 4230, 4240, 4250, 4300, 4310, 4320, 4330, 4400, 4410, 4420,
                           5796, 5797, 5700, 5710, 5794, 5795, 5792, 5793, 5210, 4800, 4890, 4870, 4880, 4860,
                           4810, 4820, 4830, 4840, 4850, 5780, 5785, 5784, 5787, 5786, 5782, 5781, 5783, 5200,
                           5720, 4560, 780, 434, 5730, 5750, 5760, 5770, 4900, 4910, 4750, 440, 520, 530, 540,
                           710, 730, 750, 760, 770};
  for (long id : kToolbar) {
    ResPicture p;
    // EXPECT lets the loop go on, so one run lists every missing number.
    EXPECT_TRUE(ResPictureGet(id, &p)) << id;
    EXPECT_EQ(p.width, 16) << id;
  }
  // Bar, MiniWeb, glyph bar, busy animation, map editor, alert icons.
  std::vector<long> others = {1230, 1240, 1250, 1260, 1200, 1210, 1220, 1225, 3010, 3020, 3030, 3040, 3050,
                              3060, 3070, 5000, 5060, 5070, 5080, 5090, 1000, 809, 810};
  // From 2000 to 2120 in tens, both ends included: thirteen pictures.
  for (long id = 2000; id <= 2120; id += 10) others.push_back(id);
  for (long id = 7000; id <= 7120; id += 10) others.push_back(id);
  for (long id : others) {
    ResPicture p;
    EXPECT_TRUE(ResPictureGet(id, &p)) << id;
  }
}

TEST(ResPictures, MessageBoxIconsAre32Square) {
  for (long id : {809, 810}) {
    ResPicture p;
    ASSERT_TRUE(ResPictureGet(id, &p));
    EXPECT_EQ(p.kind, ResPictureKind::Icon);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 32);
  }
}

TEST(ResPictures, BusyStripHoldsWholeFramesOfTheStringTableWidth) {
  ResPicture strip;
  ASSERT_TRUE(ResPictureGet(1000, &strip));
  char buf[8];
  short width = 0;
  // The frame width is kept as text in string 703, apart from the strip itself. Changing one
  // without the other would cut the frames in the wrong places.
  ASSERT_EQ(std::sscanf(xvt_res_get_str(703, buf, sizeof buf), "%hd", &width), 1);
  EXPECT_EQ(strip.width % width, 0);
  EXPECT_GE(strip.width / width, 2);
  // the frames differ, or nothing would move
  auto frame = [&](int f) {
    std::vector<uint32_t> px;
    // Each row of the strip holds one row of every frame side by side, so frame f starts f * width
    // pixels into each row.
    for (int y = 0; y < strip.height; ++y)
      for (int x = 0; x < width; ++x) px.push_back(strip.pixels[y * strip.width + f * width + x]);
    return px;
  };
  EXPECT_NE(frame(0), frame(1));
}

TEST(ResPictures, SplashBitmapsByNameIgnoringCase) {
  ResPicture a, b;
  ASSERT_TRUE(ResPictureGetNamed("brelvo", &a));
  ASSERT_TRUE(ResPictureGetNamed("TESSMOR", &b));
  EXPECT_NE(a.pixels, b.pixels);
  EXPECT_FALSE(ResPictureGetNamed("dunmarq", &a));
  EXPECT_FALSE(ResPictureGetNamed(nullptr, &a));
}

// Every picture as an image: its own colours, and the background where it
// is transparent (a tagged toolkit colour given as the background included).
TEST(ResPictures, ImagesHoldThePicturesPixelsOverTheBackground) {
  // The three cases are a plain colour, a tagged toolkit colour whose low bytes are 0 although it
  // means white, and a colour with a filled top byte that must be ignored.
  const XvtColor backgrounds[] = {0x123456u, 0x0B000000u /* white, tagged */, 0xFF00FF00u};
  for (long id : ResPictureIds()) {
    ResPicture pic;
    ASSERT_TRUE(ResPictureGet(id, &pic)) << id;
    for (XvtColor bg : backgrounds) {
      XvtImage image = xvt_res_get_image(id, bg);
      ASSERT_NE(image, nullptr) << id;
      short w = 0, h = 0;
      xvt_image_get_dimensions(image, &w, &h);
      ASSERT_EQ(w, pic.width);
      ASSERT_EQ(h, pic.height);
      // The tagged white becomes 0xFFFFFF, where masking alone would give black; 0xFF00FF00
      // becomes 0x00FF00.
      const uint32_t fill = bg == 0x0B000000u ? 0xFFFFFFu : bg & 0xFFFFFFu;
      int wrong = 0;
      for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) {
          const uint32_t p = pic.pixels[static_cast<size_t>(y) * w + x];
          // Mismatches are counted, so that a bad picture gives one message and not one for each
          // pixel.
          wrong += xvt_image_get_pixel(image, x, y) != (p == kResTransparent ? fill : p);
        }
      EXPECT_EQ(wrong, 0) << "picture " << id << " over " << std::hex << bg;
      // A new image is made for each background, and the caller has to destroy it.
      xvt_image_destroy(image);
    }
  }
}

TEST(ResPictures, UnknownNumberIsRefused) {
  ResPicture p;
  EXPECT_FALSE(ResPictureGet(1, &p));
  EXPECT_EQ(xvt_res_get_image(1), nullptr);
}

TEST(ResBuiltin, PagesByNameIgnoringCase) {
  for (const char* name : {"velm.htm", "notfound.htm", "contact.htm", "mailhost.htm"}) {
    long len = 0;
    const unsigned char* bytes = ResBuiltinLoad(name, &len);
    ASSERT_NE(bytes, nullptr) << name;
    // Built from the length, so the check does not depend on a zero byte after the page.
    std::string page(reinterpret_cast<const char*>(bytes), static_cast<size_t>(len));
    // With a start position of 0, rfind can only match at the very beginning, so 0 means the page
    // starts with the tag.
    EXPECT_EQ(page.rfind("<HTML>", 0), 0u) << name;
    EXPECT_NE(page.find("<TITLE>"), std::string::npos) << name;
  }
  long len = 0;
  EXPECT_NE(ResBuiltinLoad("VELM.HTM", &len), nullptr);
  EXPECT_GT(len, 0);
}

TEST(ResBuiltin, MissingOrEmptyNameGivesNullAndZero) {
  // Starts at a value other than 0, so the check shows that the call itself resets the length on
  // failure.
  long len = 123;
  EXPECT_EQ(ResBuiltinLoad("nosuch.htm", &len), nullptr);
  EXPECT_EQ(len, 0);
  len = 5;
  EXPECT_EQ(ResBuiltinLoad("", &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(ResBuiltinLoad(nullptr, &len), nullptr);
  // The whole name must match; a known name with something after it is refused.
  EXPECT_EQ(ResBuiltinLoad("velm.htm/", &len), nullptr);
}

// A small GIF reader, enough to check the built-in images: one image,
// global colour table, optional transparency extension.
struct Gif {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // kResTransparent for the transparent index
};

// Reads the header and colour table, skips over extensions, joins the image's data blocks, unpacks
// the LZW codes into colour indices and maps these to colours. Pixels are appended, so out must
// start empty. A false result can leave the size already set.
bool decodeGif(const unsigned char* p, size_t n, Gif* out) {
  if (n < 13 || std::memcmp(p, "GIF89a", 6) != 0) return false;
  size_t pos = 6;
  // Sizes are stored low byte first: the bytes 0x20, 0x01 give 288.
  auto u16 = [&](size_t at) { return p[at] | (p[at + 1] << 8); };
  int flags = p[10];
  pos = 13;
  std::vector<uint32_t> clut;
  if (flags & 0x80) {
    // The low three bits give the table size as a power of two: 0 means 2 colours, 7 means 256, at
    // three bytes each.
    int size = 2 << (flags & 7);
    if (pos + 3 * size > n) return false;
    for (int k = 0; k < size; ++k) clut.push_back((p[pos + 3 * k] << 16) | (p[pos + 3 * k + 1] << 8) | p[pos + 3 * k + 2]);
    pos += 3 * size;
  }
  // No index is negative, so without a transparency extension every pixel keeps its colour.
  int trans = -1;
  while (pos < n && p[pos] == 0x21) {
    if (pos + 2 >= n) return false;
    if (p[pos + 1] == 0xF9 && (p[pos + 3] & 1)) trans = p[pos + 6];
    pos += 2;
    while (pos < n && p[pos]) pos += p[pos] + 1;
    ++pos;
  }
  if (pos + 10 > n || p[pos] != 0x2C) return false;
  out->width = u16(pos + 5);
  out->height = u16(pos + 7);
  pos += 10;
  int minCode = p[pos++];
  std::vector<unsigned char> data;
  // The data comes in blocks of at most 255 bytes, ended by a length of 0. They are joined first
  // because a code may begin in one block and end in the next.
  while (pos < n && p[pos]) {
    size_t len = p[pos];
    if (pos + 1 + len > n) return false;
    data.insert(data.end(), p + pos + 1, p + pos + 1 + len);
    pos += len + 1;
  }
  // LZW
  const int clear = 1 << minCode, eoi = clear + 1;
  int width = minCode + 1;
  std::vector<std::vector<int>> table;
  auto reset = [&] {
    table.clear();
    // The clear and end codes get empty slots, so that the next entry added receives the number
    // clear + 2. With minCode 2 these are 4 and 5, and the first new entry is 6.
    for (int k = 0; k < clear + 2; ++k) table.push_back(k < clear ? std::vector<int>{k} : std::vector<int>{});
    width = minCode + 1;
  };
  reset();
  size_t bit = 0;
  std::vector<int> prev;
  std::vector<int> indices;
  while (bit + width <= data.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit up and may cross byte borders, so they are gathered bit
    // by bit.
    for (int b = 0; b < width; ++b, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
    if (code == clear) {
      reset();
      // Without a previous entry, the first code after a clear adds nothing to the table.
      prev.clear();
      continue;
    }
    if (code == eoi) break;
    std::vector<int> entry;
    if (code < static_cast<int>(table.size())) entry = table[code];
    else if (code == static_cast<int>(table.size()) && !prev.empty()) {
      // The code names the entry that is only about to be added. It must be the previous run plus
      // its own first index: with minCode 2, the codes 1, 6 give 1 and then 1 1.
      entry = prev;
      entry.push_back(prev[0]);
    } else return false;
    indices.insert(indices.end(), entry.begin(), entry.end());
    if (!prev.empty() && table.size() < 4096) {
      std::vector<int> add = prev;
      add.push_back(entry[0]);
      table.push_back(add);
      // Codes grow by one bit as soon as the next number no longer fits: at 8 entries, 3 bits
      // reach only to 7, so 4 are read from then on. Growth stops at 12 bits, in step with the
      // limit of 4096 entries.
      if (static_cast<int>(table.size()) == (1 << width) && width < 12) ++width;
    }
    prev = entry;
  }
  // Too few or too many indices both fail, which also catches data that ended early.
  if (indices.size() != static_cast<size_t>(out->width) * out->height) return false;
  for (int i : indices) out->pixels.push_back(i == trans ? kResTransparent : clut.at(i));
  return true;
}

TEST(ResBuiltin, GifImagesDecodeToTheirPictures) {
  // Each GIF has a numbered picture with the same drawing; a change to one needs the same change
  // to the other.
  const std::pair<const char*, long> kGifs[] = {{"broken.gif", 2900}, {"image.gif", 2910}, {"question.gif", 2920}};
  for (auto [name, id] : kGifs) {
    long len = 0;
    const unsigned char* bytes = ResBuiltinLoad(name, &len);
    ASSERT_NE(bytes, nullptr) << name;
    Gif gif;
    ASSERT_TRUE(decodeGif(bytes, static_cast<size_t>(len), &gif)) << name;
    ResPicture pic;
    ASSERT_TRUE(ResPictureGet(id, &pic));
    EXPECT_EQ(gif.width, pic.width) << name;
    EXPECT_EQ(gif.height, pic.height) << name;
    EXPECT_EQ(gif.pixels, pic.pixels) << name;
  }
}

TEST(ResBuiltin, NamesAreListed) {
  std::vector<const char*> names = ResBuiltinNames();
  // Seven is the four pages and three GIFs that the tests here load by name.
  EXPECT_GE(names.size(), 7u);
}

}  // namespace

namespace {

TEST(ResPictures, ToolkitImageHasThePixelsWithTransparencyFilled) {
  ResPicture pic;
  ASSERT_TRUE(ResPictureGet(1240, &pic));
  XvtImage img = xvt_res_get_image(1240, 0x00123456);
  ASSERT_NE(img, nullptr);
  short w = 0, h = 0;
  xvt_image_get_dimensions(img, &w, &h);
  EXPECT_EQ(w, pic.width);
  EXPECT_EQ(h, pic.height);
  // Makes sure the picture has see-through pixels at all; without any, the fill would go untested
  // and the loop would still pass.
  bool sawTransparent = false;
  for (short y = 0; y < h; ++y)
    for (short x = 0; x < w; ++x) {
      uint32_t want = pic.pixels[y * w + x];
      if (want == kResTransparent) {
        sawTransparent = true;
        want = 0x00123456;
      }
      ASSERT_EQ(xvt_image_get_pixel(img, x, y) & 0xFFFFFF, want) << x << "," << y;
    }
  EXPECT_TRUE(sawTransparent);
  xvt_image_destroy(img);
}

TEST(ResPictures, CursorsRegisterWithTheToolkit) {
  xvt_test_app();
  // One for each cursor number from 1400 to 1414.
  EXPECT_EQ(ResCursorsRegister(), 15);
}

}  // namespace
