// orxdec through its exports: the foreign path against reference decodes,
// the DIBs and mask it hands out, multi-image streams, the Orx framing with
// streams from the test encoder, and the status codes of the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decode_params.h"
#include "dib_rgb.h"
#include "orx_encoder.h"
#include "orx_layered_encoder.h"
#include "orx_layered_stream.h"
#include "orxdec_feed.h"
#include "orxdec/orxdec.h"
#include "orxdec/resample.h"

using namespace orxtest;

namespace {

// A file that can't be opened gives an empty Bytes, not an error, so a missing fixture shows up
// later as a failed decode or comparison.
Bytes ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
std::string Fixture(const std::string &name) { return std::string(BRELVO_FIXTURES) + "/orxread/" + name; }

// ---- the foreign path -----------------------------------------------------------

struct ForeignCase {
  const char *file;
  uint32_t depth;
  // The tolerance is the largest difference allowed in a colour byte. Dropping the low three bits
  // of a byte changes it by at most 7, hence 7 for the 16-bit case. The JPEG cases get 1, since
  // two decoders may round differently; the other lossless ones must match exactly.
  int tolerance;  // 16-bit output keeps five bits a channel
};

// Decodes each of the 11 files with three chunk settings and with and without incremental display,
// 66 runs in all. Neither the cutting of the input nor the display mode may change the final
// pixels.
TEST(OrxdecForeign, SamePixelsAsReferenceDecodes) {
  const ForeignCase cases[] = {
      {"baseline.jpg", 24, 1}, {"progressive.jpg", 32, 1}, {"grey.jpg", 24, 1},   {"plain.gif", 8, 0},
      {"interlaced.gif", 24, 0}, {"transparent.gif", 32, 0}, {"bits1.bmp", 8, 0}, {"bits4.bmp", 24, 0},
      {"bits24.bmp", 24, 0},   {"rle8.bmp", 8, 0},          {"bits32.bmp", 16, 7},
  };
  for (const ForeignCase &c : cases) {
    for (size_t chunk : {size_t(0), size_t(1), size_t(100)}) {
      for (uint32_t flags : {0u, uint32_t(KX_F_INCREMENTAL)}) {
        SCOPED_TRACE(::testing::Message() << c.file << " chunk " << chunk << " flags " << flags);
        KxDecompressorHandle d = nullptr;
        KxDecompressParams p = Params(c.depth, flags);
        ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
        Fed r = Feed(d, ReadFile(Fixture(c.file)), chunk);
        EXPECT_EQ(r.last_rc, 0u);
        EXPECT_EQ(r.info.end, 1);
        EXPECT_GT(r.updates, 0);
        ASSERT_NE(r.image, nullptr);
        // DibRgb turns a DIB of whatever depth into RGB bytes, so the same .0.rgb reference serves
        // the 8, 16, 24 and 32-bit cases.
        EXPECT_LE(MaxDiff(DibRgb(r.image), ReadFile(Fixture(std::string(c.file) + ".0.rgb"))), c.tolerance);
        // Destroying the decompressor doesn't free the DIBs it handed out: they belong to the
        // caller, who frees them afterwards. The other tests keep this order too.
        KxDestroyDecompressor(d);
        KxGlobalFree(r.image);
        if (r.mask) KxGlobalFree(r.mask);
      }
    }
  }
}

// Has Pillow read the DIB as an independent check, so that a mistake shared by the decoder and
// DibRgb can't hide.
TEST(OrxdecForeign, DibReadBackByPillow) {
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(8);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Fed r = Feed(d, ReadFile(Fixture("plain.gif")));
  ASSERT_NE(r.image, nullptr);
  size_t size = KxGlobalSize(r.image);
  auto *dib = static_cast<const uint8_t *>(KxGlobalLock(r.image));
  // A file header in front of the packed DIB makes it a BMP file.
  std::string bmp = std::string(BRELVO_BINARY_DIR) + "/orxdec_dib_test.bmp";
  std::string out = bmp + ".rgb";
  {
    // The inner scope closes the file, and so flushes it, before Python opens it.
    std::ofstream f(bmp, std::ios::binary);
    // The pixel offset is 14 bytes of file header, 40 of info header and 256 palette entries of 4
    // bytes, 1078 in all. It counts on a full 256-entry palette in the DIB, however few colours
    // the GIF uses.
    uint32_t file_size = static_cast<uint32_t>(14 + size), offset = 14 + 40 + 256 * 4, zero = 0;
    // The 14-byte header is written field by field, because a struct with these members would get
    // padding after the two-byte signature. The integers go out in host order, which must be
    // little-endian for a BMP.
    f.write("BM", 2);
    f.write(reinterpret_cast<const char *>(&file_size), 4);
    f.write(reinterpret_cast<const char *>(&zero), 4);
    f.write(reinterpret_cast<const char *>(&offset), 4);
    f.write(reinterpret_cast<const char *>(dib), static_cast<std::streamsize>(size));
  }
  // The dib pointer is good only while the handle is locked, so the unlock comes after the last
  // write from it.
  KxGlobalUnlock(r.image);
  // Needs /usr/bin/python3 with Pillow installed. An exception in the script gives a nonzero exit
  // status, which the assertion on system() catches.
  std::string cmd = "/usr/bin/python3 -c \"from PIL import Image; import sys; "
                    "open(sys.argv[2],'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" " +
                    bmp + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadFile(out), ReadFile(Fixture("plain.gif.0.rgb")));
  std::remove(bmp.c_str());
  std::remove(out.c_str());
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image);
}

// Decodes one GIF twice, to a mask and to 8-bit indices, and compares them pixel by pixel: a mask
// bit must be 0 exactly where the index is the transparent one.
TEST(OrxdecForeign, MaskClearWhereTransparent) {
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(24, KX_F_MASK);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Bytes gif = ReadFile(Fixture("transparent.gif"));
  Fed r = Feed(d, gif);
  ASSERT_NE(r.mask, nullptr);
  EXPECT_EQ(r.info.transparent_index, 3);
  // The same file at 8 bits shows which pixels hold index 3.
  KxDecompressorHandle d8 = nullptr;
  KxDecompressParams p8 = Params(8);
  ASSERT_EQ(KxInitDecompress(&d8, &p8), 0u);
  Fed r8 = Feed(d8, gif);
  auto *m = static_cast<const uint8_t *>(KxGlobalLock(r.mask));
  auto *ix = static_cast<const uint8_t *>(KxGlobalLock(r8.image));
  // Byte 14 is the low byte of the bit count in the DIB's info header.
  EXPECT_EQ(m[14], 1);  // 1 bit a pixel
  // The two palette entries follow the 40-byte header, 4 bytes each, so 40 + 4 is the first byte
  // of entry 1, and the mask's pixels start at 48.
  EXPECT_EQ(m[40 + 4], 255);  // white at index 1
  int clear = 0;
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) {
      // A row of 61 one-bit pixels is padded to 8 bytes, and the leftmost pixel is the top bit.
      // For x = 10 that is byte 1, shifted right by 5.
      bool opaque = (m[48 + y * 8 + x / 8] >> (7 - x % 8)) & 1;
      // Rows of 61 bytes are padded to 64, after the 40-byte header and the 1024-byte palette.
      // Here and in the mask, y counts stored rows, so both sides run in the same order and no
      // flip is needed.
      bool transparent = ix[40 + 1024 + y * 64 + x] == 3;
      ASSERT_EQ(opaque, !transparent) << x << "," << y;
      clear += transparent;
    }
  // Without at least one transparent pixel the loop would pass on a mask that is opaque
  // throughout.
  EXPECT_GT(clear, 0);
  KxGlobalUnlock(r.mask);
  KxGlobalUnlock(r8.image);
  KxDestroyDecompressor(d);
  KxDestroyDecompressor(d8);
  KxGlobalFree(r.image), KxGlobalFree(r.mask), KxGlobalFree(r8.image);
}

// Drives the decoder by hand instead of through Feed, because each image has to be fetched between
// two calls, before the decoder goes on to the next.
TEST(OrxdecForeign, MultiImageModeReportsEachImage) {
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(24, KX_F_MULTI);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Bytes gif = ReadFile(Fixture("animated.gif"));
  size_t pos = 0;
  int images = 0;
  std::vector<KxHandle> taken;
  // The limit of 100 rounds ends the loop if the decoder stops making progress. The <= permits a
  // call with no new bytes, so that images still to be reported after the last input can come out.
  for (int guard = 0; guard < 100 && pos <= gif.size(); ++guard) {
    int32_t updated = 0;
    ASSERT_EQ(KxDecompressImageBlock(d, gif.data() + pos, static_cast<uint32_t>(gif.size() - pos), &updated), 0u);
    KxDecompressInfo info{};
    info.size = sizeof info;
    KxGetDecompressInfo(d, &info);
    // A call may take fewer bytes than it was offered, for instance when it stops at a finished
    // image. The next call therefore starts at what was consumed, not at the end of the block.
    pos += static_cast<size_t>(info.consumed);
    if (updated) {
      KxHandle img = nullptr;
      KxGetImage(d, &img);
      ASSERT_NE(img, nullptr);
      // The count of images so far names the reference file, so the three images must also arrive
      // in file order.
      EXPECT_EQ(MaxDiff(DibRgb(img), ReadFile(Fixture("animated.gif." + std::to_string(images) + ".rgb"))), 0);
      EXPECT_EQ(info.delay, 70);
      taken.push_back(img);  // orxdec unlocks taken DIBs at the step to the next image
      ++images;
    }
    if (info.end) break;
  }
  EXPECT_EQ(images, 3);
  KxDestroyDecompressor(d);
  for (KxHandle h : taken) KxGlobalFree(h);
}

// Without KX_F_MULTI the decoder reports its end after the first image of an animation, and a
// further call succeeds without taking or changing anything.
TEST(OrxdecForeign, WithoutMultiImageStopsAfterFirst) {
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(24);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Fed r = Feed(d, ReadFile(Fixture("animated.gif")));
  EXPECT_EQ(r.info.end, 1);
  EXPECT_EQ(MaxDiff(DibRgb(r.image), ReadFile(Fixture("animated.gif.0.rgb"))), 0);
  // Starts as 1, so that the 0 expected below proves that the call writes it.
  int32_t updated = 1;
  Bytes more(10, 0);
  EXPECT_EQ(KxDecompressImageBlock(d, more.data(), 10, &updated), 0u);
  EXPECT_EQ(updated, 0);
  KxDecompressInfo info{};
  info.size = sizeof info;
  KxGetDecompressInfo(d, &info);
  EXPECT_EQ(info.consumed, 0);  // ended: nothing more is taken
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image);
}

// ---- the Orx framing --------------------------------------------------------------

TEST(OrxdecStream, FramingOverEveryHeaderFormAndPiece) {
  // OrxRecord's last argument is the number of header bytes, 1 to 3, and the stream uses all three
  // forms. No record carries picture data, so the run tests the framing alone.
  Bytes s = OrxHeader();
  OrxRecord(s, 0, {}, 1);                 // filler, one-byte form
  s.insert(s.end(), {0x00, 0x00});        // empty filler record
  OrxRecord(s, 27, {1, 10, 20, 30}, 2);   // background colour, two-byte form
  OrxRecord(s, 57, Bytes(600, 'n'), 3);   // a note, three-byte form
  OrxRecord(s, 91, Bytes(40, 0), 3);      // screen record
  OrxRecord(s, 11, {}, 1);                // end
  // Pieces of 1, 3 and 7 bytes cut through record headers as well as payloads, so the decoder has
  // to keep a partly read record between calls.
  for (size_t chunk : {size_t(0), size_t(1), size_t(3), size_t(7)}) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Bytes data = s;
    data.insert(data.end(), {1, 2, 3});  // beyond the end record
    Fed r = Feed(d, data, chunk);
    EXPECT_EQ(r.last_rc, 0u) << chunk;
    EXPECT_EQ(r.info.end, 1) << chunk;
    // The decoder stops right behind the end record: the three bytes added after it are left to
    // the caller, whatever the piece size.
    EXPECT_EQ(r.fed, s.size()) << chunk;
    EXPECT_EQ(r.image, nullptr);
    KxDestroyDecompressor(d);
  }
}

// Each bad stream must fail with its own code, and that code must stick: the info block,
// KxGetImage and any further input report the same one.
TEST(OrxdecStream, StreamErrorsLatch) {
  struct Case {
    const char *name;
    Bytes data;
    uint32_t code;
  } cases[] = {
      {"version byte 2 above 4", OrxHeader(5, 12), KX_ERR_VERSION2},
      {"version byte 3 below 12", OrxHeader(4, 11), KX_ERR_VERSION3},
      {"bad background record", [] { Bytes s = OrxHeader(); OrxRecord(s, 37, {2, 0, 0, 0}); return s; }(),
       KX_ERR_DATA},
      {"empty subband header", [] { Bytes s = OrxHeader(); OrxRecord(s, 64, {}); return s; }(), KX_ERR_DATA},
      {"a layered header after a subband one", [] {
         Bytes s = OrxHeader();
         OrxRecord(s, 64, {21, 0, 4, 0, 4, 0});
         OrxRecord(s, 22, {0x00, 0x02, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0});
         return s;
       }(), KX_ERR_DATA},
      {"neither Orx nor a known file", Bytes(400, 'z'), KX_ERR_FOREIGN_UNKNOWN},
      {"arithmetic-coded JPEG", ReadFile(Fixture("arithmetic.jpg")), KX_ERR_FOREIGN_UNSUPPORTED},
      {"corrupt GIF data", [] {
         Bytes g = ReadFile(Fixture("plain.gif"));
         // Only bytes from 400 on are overwritten, so the headers and colour table stay readable
         // and the error arises while decoding pixels. The last two bytes are kept as well.
         for (size_t i = 400; i < g.size() - 2; ++i) g[i] = 0xFF;  // inside the image data
         return g;
       }(), KX_ERR_DATA},
  };
  for (const Case &c : cases) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, c.data);
    EXPECT_EQ(r.last_rc, c.code) << c.name;
    EXPECT_EQ(r.info.error, 1) << c.name;
    EXPECT_EQ(r.info.error_code, int32_t(c.code)) << c.name;
    KxHandle img = reinterpret_cast<KxHandle>(1);
    EXPECT_EQ(KxGetImage(d, &img), c.code) << c.name;
    int32_t updated = 0;
    // One more byte is offered to the failed decompressor. It must return the old code and not
    // begin a new stream.
    EXPECT_EQ(KxDecompressImageBlock(d, c.data.data(), 1, &updated), c.code) << c.name;
    KxDestroyDecompressor(d);
  }
}

TEST(OrxdecStream, WholeStreamModeRefusesPartialRecords) {
  Bytes s = OrxHeader();
  OrxRecord(s, 57, Bytes(50, 'n'));
  // Leaves 40 of the 50 payload bytes. Without KX_F_WHOLE the rest could arrive with a later call;
  // with it, a record that isn't complete in the block is an error.
  s.resize(s.size() - 10);
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(24, KX_F_WHOLE);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  EXPECT_EQ(Feed(d, s).last_rc, uint32_t(KX_ERR_DATA));
  KxDestroyDecompressor(d);
}

// The probe tells apart input too short to judge, a good start that breaks off, a different format
// and an unsupported version. The miniature offset is the position just behind the first type 7
// record.
TEST(OrxdecStream, ProbesAndMiniatureOffset) {
  struct Case {
    Bytes data;
    uint32_t code;
  } probes[] = {
      {{'K'}, KX_ERR_SHORT_PROBE}, {{'K', 'X', 4}, KX_ERR_INCOMPLETE}, {{'G', 'I', 'F', '8'}, KX_ERR_DATA},
      {OrxHeader(), 0},            {OrxHeader(5, 12), KX_ERR_VERSION2}, {OrxHeader(4, 3), KX_ERR_VERSION3},
  };
  for (const Case &c : probes)
    EXPECT_EQ(KxQueryOrxImage(c.data.data(), static_cast<uint32_t>(c.data.size())), c.code);

  Bytes s = OrxHeader();
  OrxRecord(s, 5, {}, 1);
  OrxRecord(s, 9, Bytes(300, 1), 2);
  OrxRecord(s, 40, Bytes(700, 2), 3);
  OrxRecord(s, 7, {}, 1);
  // Taken after the type 7 record and before the type 3 one, so a search that ran on to a later
  // record would give a larger offset.
  size_t expected = s.size();
  OrxRecord(s, 3, Bytes(10, 3));
  uint32_t offset = 0;
  EXPECT_EQ(KxGetMiniatureOffset(s.data(), static_cast<uint32_t>(s.size()), &offset), 0u);
  EXPECT_EQ(offset, expected);
  // The type 7 record is one byte long, so dropping two bytes removes it and the last payload byte
  // of the record before it. The search then runs out of data.
  EXPECT_EQ(KxGetMiniatureOffset(s.data(), static_cast<uint32_t>(expected - 2), &offset),
            uint32_t(KX_ERR_INCOMPLETE));
  // Hand-made header bytes: 0x85 0x47 = two-byte form, type 7, payload 5 | (0x40 << 1) = 133.
  Bytes h = OrxHeader();
  // Written by hand, so that the length rules are checked apart from OrxRecord, which could share
  // a mistake with the decoder.
  h.insert(h.end(), {0x85, 0x47});
  h.resize(h.size() + 133, 0);
  EXPECT_EQ(KxGetMiniatureOffset(h.data(), static_cast<uint32_t>(h.size()), &offset), 0u);
  EXPECT_EQ(offset, 8u + 2 + 133);
  // 0x05 0x01 0x07 = three-byte form, type 7, payload 5 + 128 - 1 = 132.
  Bytes t = OrxHeader();
  t.insert(t.end(), {0x05, 0x01, 0x07});
  // The payload must be present in full, as the search steps over it. The stream comes to 8 + 3 +
  // 132 = 143 bytes.
  t.resize(t.size() + 132, 0);
  EXPECT_EQ(KxGetMiniatureOffset(t.data(), static_cast<uint32_t>(t.size()), &offset), 0u);
  EXPECT_EQ(offset, 8u + 3 + 132);
}

// ---- the exports' parameters ------------------------------------------------------

TEST(OrxdecExports, ParameterCases) {
  // Room for 257 entries of 4 bytes, so that the case with one entry too many still points at real
  // memory.
  uint8_t palette[257 * 4] = {};
  struct Case {
    const char *name;
    // The resize value is a set of bits: 3 is 1 and 2 together, 5 is 1 and 4, and both pairs are
    // refused. Bit 2 also needs a target width.
    uint32_t depth, count, resize, longest, width;
    uint32_t code;
  } cases[] = {
      {"depth 12", 12, 0, 0, 0, 0, KX_ERR_PARAM},
      {"depth 4 with 17 entries", 4, 17, 0, 0, 0, KX_ERR_PARAM},
      {"257 entries", 8, 257, 0, 0, 0, KX_ERR_PARAM},
      {"resize 1 and 2", 24, 0, 3, 100, 100, KX_ERR_PARAM},
      {"resize 1 and 4", 24, 0, 5, 100, 100, KX_ERR_PARAM},
      {"resize 2 without width", 24, 0, 2, 0, 0, KX_ERR_PARAM},
      {"depth 32", 32, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    KxDecompressParams p = Params(c.depth);
    p.palette = c.count ? palette : nullptr;
    p.palette_count = c.count;
    p.resize_flags = c.resize, p.longest_side = c.longest, p.target_width = c.width;
    // Starts as a non-null dummy, so that the check below shows that a failing init sets the
    // handle to null.
    KxDecompressorHandle d = reinterpret_cast<KxDecompressorHandle>(1);
    EXPECT_EQ(KxInitDecompress(&d, &p), c.code) << c.name;
    EXPECT_EQ(d == nullptr, c.code != 0) << c.name;
    // For the refused cases this is a call with a null handle, which the export has to accept.
    KxDestroyDecompressor(d);
  }
  // A block of zeros has a size field of 0 as well.
  KxDecompressParams zero{};
  KxDecompressorHandle d = nullptr;
  EXPECT_EQ(KxInitDecompress(&d, &zero), uint32_t(KX_ERR_PARAM));
  DecompressContext *ctx = nullptr;
  EXPECT_EQ(KxCreateDecompressor(&d, ctx, nullptr), uint32_t(KX_ERR_PARAM));
  EXPECT_EQ(KxDestroyDecompressContext(nullptr), uint32_t(KX_ERR_PARAM));
}

// Callers state the size of the blocks they pass, and the library must neither read nor write past
// it. The test also goes the two-step way, a context first and a decompressor from it, where the
// other tests use KxInitDecompress.
TEST(OrxdecExports, ShortBlocksAndContexts) {
  // A parameter block of 40 bytes: the words from offset 40 read as 0.
  KxDecompressParams p = Params(24);
  p.background = 0xFFFFFF;
  p.size = 40;
  DecompressContext *ctx = nullptr;
  ASSERT_EQ(KxCreateDecompressContext(&ctx, &p), 0u);
  KxDecompressorHandle d = nullptr;
  ASSERT_EQ(KxCreateDecompressor(&d, ctx, nullptr), 0u);
  // The dummy value shows that KxGetImage stores a null handle, and does not merely return 0,
  // while there is no picture.
  KxHandle img = reinterpret_cast<KxHandle>(1);
  EXPECT_EQ(KxGetImage(d, &img), 0u);
  EXPECT_EQ(img, nullptr);  // no region yet
  Fed r = Feed(d, ReadFile(Fixture("bits8.bmp")));
  KxDecompressInfo small{};
  // Fills the block with a known pattern, so that a write beyond the stated 16 bytes would show in
  // reserved1.
  std::memset(&small, 0x55, sizeof small);
  small.size = 16;
  EXPECT_EQ(KxGetDecompressInfo(d, &small), 0u);
  EXPECT_EQ(small.size, 16u);
  EXPECT_EQ(small.end, 1);
  EXPECT_EQ(small.reserved1, 0x55555555);  // beyond 16 bytes nothing is written
  small.size = 0;
  EXPECT_EQ(KxGetDecompressInfo(d, &small), uint32_t(KX_ERR_PARAM));
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image);
  // The context is destroyed last, after the decompressor made from it.
  EXPECT_EQ(KxDestroyDecompressContext(ctx), 0u);

  char version[8] = {};
  EXPECT_EQ(KxGetDecoderVersion(version), 0u);
  EXPECT_STREQ(version, "1.2");
  // The string "1.2" ends with its zero at index 3, so this checks a byte behind the terminator.
  // The export writes at least five bytes, and a caller's buffer must have room for them.
  EXPECT_EQ(version[4], '0');
  EXPECT_EQ(KxGetMiniatureDIB(0, 0), uint32_t(KX_ERR_NOT_PROVIDED));
}

// Checks that the list of formats and the image information cover both the decoder's own format
// and the foreign ones that orxread handles.
TEST(OrxdecExports, CapsAndImageInfo) {
  const ReaderCaps *caps = nullptr;
  ASSERT_EQ(KxGetDecompressCaps(&caps), 0u);
  EXPECT_EQ(caps[0].tag, KX_TAG_ORX);
  EXPECT_EQ(caps[3].tag, KX_TAG_BMP);  // orxread's list, found next to this library
  Bytes jpg = ReadFile(Fixture("grey.jpg"));
  KxImageInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(KxGetImageInfo(jpg.data(), static_cast<uint32_t>(jpg.size()), &info), 0u);
  EXPECT_EQ(info.format_tag, KX_TAG_JPEG);
  EXPECT_EQ(info.width, 61);
  EXPECT_EQ(info.height, 37);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.screen_width, 61);
  Bytes orx = OrxHeader(4, 20);
  // Clearing the block drops the JPEG's values, and its size field too, which therefore has to be
  // set again.
  info = {};
  info.size = sizeof info;
  EXPECT_EQ(KxGetImageInfo(orx.data(), static_cast<uint32_t>(orx.size()), &info), 0u);
  EXPECT_EQ(info.format_tag, KX_TAG_ORX);
  EXPECT_EQ(info.version3, 20);
  Bytes junk(300, 'q');
  EXPECT_EQ(KxGetImageInfo(junk.data(), 300, &info), uint32_t(KX_ERR_FOREIGN_UNKNOWN));
}

// ---- the layered codec through the stream ---------------------------------------

std::vector<Bytes> Pattern(uint32_t w, uint32_t h, uint32_t mod, uint32_t seed) {
  std::vector<Bytes> rows(h, Bytes(w));
  // Makes a fixed, uneven picture from the arguments alone. With seed 11 and mod 256, x = 7 and y
  // = 3 give 2 * 11 + 1 * 7 + 21 % 5 = 30. The mod keeps values below a limit, such as 5 for
  // indices into a five-colour palette.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) rows[y][x] = static_cast<uint8_t>(((x / 3) * seed + (y / 2) * 7 + (x * y) % 5) % mod);
  return rows;
}

// The models used in these tests are 0 for palette indices, 2 for grey, 4 for one of three colour
// planes and 5 for interleaved channels, where the width counts samples and not pixels.
orxtest::LayerShape Plane(uint32_t model, uint32_t w, uint32_t h, uint8_t pred = 0, uint32_t literals = 256) {
  orxtest::LayerShape s;
  s.model = model, s.width = w, s.height = h, s.prediction = pred, s.literals = literals;
  // Five rows a record makes planes of more than five rows span several data records: 9 rows
  // become one of 5 and one of 4.
  s.lengths = 0x70, s.limits = 0xB3, s.rows_per_record = 5;
  return s;
}

// One stream, still without its end record, and the picture it must decode to.
struct LayeredCase {
  const char *name;
  Bytes stream;
  Bytes rgb;  // top-down
  int width, height;
};

// A plane resampled to the image's size as the decoder does it (plane rows
// of another size than plane 0's go through a resampler of their own).
std::vector<Bytes> PlaneToImage(const std::vector<Bytes> &rows, int w, int h, uint32_t flags) {
  orxdec::Resampler r;
  // Takes the width from the first row, so there must be at least one row and all must be equally
  // wide.
  const int sw = static_cast<int>(rows[0].size()), sh = static_cast<int>(rows.size());
  // The resampler works in this buffer, which the caller provides and which must live as long as
  // the resampler is used.
  Bytes cells(orxdec::ResamplerBytes(sw, 1)), row(static_cast<size_t>(w));
  // ResamplerInit takes heights before widths, source before target. EXPECT is used because an
  // ASSERT would not compile in a function that returns a value.
  EXPECT_TRUE(orxdec::ResamplerInit(&r, sh, sw, h, w, 1, flags, cells.data()));
  std::vector<Bytes> out;
  // Finished rows are taken until there are none before the next source row goes in, and a last
  // round collects what the final source row completes. Enlarging 8 rows to 15 yields more than
  // one row for some inputs.
  for (const Bytes &in : rows) {
    while (orxdec::ResamplerTake(&r, row.data())) out.push_back(row);
    orxdec::ResamplerFeed(&r, in.data());
  }
  while (orxdec::ResamplerTake(&r, row.data())) out.push_back(row);
  return out;
}

// Planes of different sizes: the data records in the order the decoder
// takes them (the first plane with no decoded row waiting, else the
// lowest-numbered plane still owed rows), found by running its row pump.
Bytes ScheduledLayeredStream(const std::vector<orxtest::LayerShape> &shapes, const std::vector<std::vector<Bytes>> &planes) {
  // The data records carry no plane number here, so their order alone must match what the decoder
  // expects. The function simulates the decoder's row flow and writes the record it would ask for
  // next.
  Bytes s = OrxHeader();
  std::vector<orxtest::LayerStream> enc;
  for (size_t k = 0; k < shapes.size(); ++k) enc.push_back(orxtest::EncodePlane(shapes[k], planes[k]));
  for (auto &e : enc) OrxRecord(s, 22, e.header);
  for (auto &e : enc) OrxRecord(s, 24, e.tables);
  const size_t n = shapes.size();
  const uint32_t W = shapes[0].width, H = shapes[0].height;
  // For each plane, produced counts the rows whose records are written, fed those passed on to its
  // resampler, and next is the index of its next data record.
  std::vector<uint32_t> produced(n), fed(n), next(n);
  std::vector<bool> scaled(n), has(n);
  std::vector<orxdec::Resampler> rs(n);
  std::vector<Bytes> cells(n), row(n, Bytes(W));
  // Starts at 1 because plane 0 sets the image's size and so is never scaled.
  for (size_t k = 1; k < n; ++k) {
    scaled[k] = shapes[k].width != W || shapes[k].height != H;
    cells[k].resize(orxdec::ResamplerBytes(static_cast<int>(shapes[k].width), 1));
    if (scaled[k])
      orxdec::ResamplerInit(&rs[k], static_cast<int>(shapes[k].height), static_cast<int>(shapes[k].width),
                            static_cast<int>(H), static_cast<int>(W), 1, shapes[k].flags & 0xF, cells[k].data());
  }
  uint32_t delivered = 0;
  // Tells whether plane k can supply the next image row. A scaled plane feeds its resampler until
  // a row comes out or its decoded rows run out; has[k] holds that row until the other planes have
  // theirs.
  auto ready = [&](size_t k) {
    if (!scaled[k]) return produced[k] > delivered;
    while (!has[k]) {
      if (orxdec::ResamplerTake(&rs[k], row[k].data())) has[k] = true;
      else if (fed[k] < produced[k]) orxdec::ResamplerFeed(&rs[k], planes[k][fed[k]++].data());
      else return false;
    }
    return true;
  };
  for (;;) {
    while (delivered < H) {
      bool all = true;
      // Stops at the first plane that isn't ready, leaving the later ones untouched. That matters,
      // because ready() advances fed, and fed decides which plane's record comes next.
      for (size_t k = 0; k < n && all; ++k) all = ready(k);
      if (!all) break;
      for (size_t k = 0; k < n; ++k) has[k] = false;
      ++delivered;
    }
    size_t k = n;
    // A plane has no decoded row waiting when all it produced was used: by its resampler if
    // scaled, else by the delivered rows. At the start nothing is produced, so the first records
    // go to planes 0, 1 and 2 in turn.
    for (size_t j = 0; j < n && k == n; ++j)
      if (produced[j] < shapes[j].height && produced[j] == (scaled[j] ? fed[j] : delivered)) k = j;
    for (size_t j = 0; j < n && k == n; ++j)
      if (produced[j] < shapes[j].height) k = j;
    if (k == n) break;
    OrxRecord(s, 25, enc[k].data[next[k]++]);
    // The last record of a plane may be shorter: a plane of 8 rows comes as 5 and then 3.
    produced[k] = std::min(produced[k] + shapes[k].rows_per_record, shapes[k].height);
  }
  return s;
}

// The order of the cases matters: PaletteImageKeepsItsIndicesAtEightBits takes the palette case by
// its index, 1. New cases belong at the end.
std::vector<LayeredCase> LayeredCases() {
  std::vector<LayeredCase> cases;
  {  // grey
    auto rows = Pattern(23, 9, 256, 11);
    Bytes rgb;
    for (auto &r : rows)
      for (uint8_t v : r) rgb.insert(rgb.end(), {v, v, v});
    cases.push_back({"grey", LayeredImageStream({Plane(2, 23, 9)}, {rows}), rgb, 23, 9});
  }
  {  // palette of 5 colours, the table raw (green, blue, red components)
    auto rows = Pattern(17, 12, 5, 3);
    // The first byte is the number of colours less one, so 4 stands for five colours; the tables
    // with two and three colours in later tests begin with 1 and 2.
    Bytes table = {4, 0x07};
    const uint8_t g[5] = {0, 50, 100, 150, 250}, b[5] = {9, 8, 7, 6, 5}, r[5] = {255, 0, 128, 64, 1};
    table.insert(table.end(), g, g + 5);
    table.insert(table.end(), b, b + 5);
    table.insert(table.end(), r, r + 5);
    Bytes rgb;
    // Index 2, for example, must come out as red 128, green 100, blue 7.
    for (auto &row : rows)
      for (uint8_t v : row) rgb.insert(rgb.end(), {r[v], g[v], b[v]});
    cases.push_back({"palette", LayeredImageStream({Plane(0, 17, 12, 0, 5)}, {rows}, table), rgb, 17, 12});
  }
  {  // three planes: green, blue, red
    std::vector<std::vector<Bytes>> planes = {Pattern(31, 14, 256, 5), Pattern(31, 14, 200, 9), Pattern(31, 14, 90, 2)};
    Bytes rgb;
    for (uint32_t y = 0; y < 14; ++y)
      for (uint32_t x = 0; x < 31; ++x) rgb.insert(rgb.end(), {planes[2][y][x], planes[0][y][x], planes[1][y][x]});
    // Each plane uses a different prediction, 1, 2 and 4, so one picture covers three of them.
    cases.push_back({"three_planes",
                     LayeredImageStream({Plane(4, 31, 14, 1), Plane(4, 31, 14, 2), Plane(4, 31, 14, 4)}, planes), rgb,
                     31, 14});
  }
  {  // three planes, blue and red at half the size (odd sizes), enlarged by interpolation
    // Half of 29 x 15 rounded up is 15 x 8.
    std::vector<std::vector<Bytes>> planes = {Pattern(29, 15, 256, 5), Pattern(15, 8, 200, 9), Pattern(15, 8, 90, 2)};
    // The expected colours come from the library's own resampler. This case therefore checks how
    // the planes are scheduled and joined, not the interpolation itself.
    const auto blue = PlaneToImage(planes[1], 29, 15, 0), red = PlaneToImage(planes[2], 29, 15, 0);
    Bytes rgb;
    for (uint32_t y = 0; y < 15; ++y)
      for (uint32_t x = 0; x < 29; ++x) rgb.insert(rgb.end(), {red[y][x], planes[0][y][x], blue[y][x]});
    cases.push_back({"subsampled",
                     ScheduledLayeredStream({Plane(4, 29, 15, 1), Plane(4, 15, 8, 2), Plane(4, 15, 8, 4)}, planes),
                     rgb, 29, 15});
  }
  {  // one interleaved plane, channels green, blue, red
    // A row holds 57 samples for 19 pixels, so pixel x has its green at 3x, its blue at 3x + 1 and
    // its red at 3x + 2.
    auto rows = Pattern(3 * 19, 6, 256, 13);
    Bytes rgb;
    for (auto &r : rows)
      for (uint32_t x = 0; x < 19; ++x) rgb.insert(rgb.end(), {r[x * 3 + 2], r[x * 3], r[x * 3 + 1]});
    cases.push_back({"interleaved", LayeredImageStream({Plane(5, 57, 6, 1)}, {rows}), rgb, 19, 6});
  }
  return cases;
}

namespace {

// The picture resampled as the decoder's row pump does it.
Bytes ResampledRgb(const Bytes &rgb, int w, int h, int ow, int oh) {
  orxdec::Resampler r;
  Bytes cells(orxdec::ResamplerBytes(w, 3)), row(static_cast<size_t>(ow) * 3), out;
  // The picture goes through one resampler with three channels, and with other flags than a single
  // plane gets. The flags must match the decoder's, since the tests compare the bytes exactly.
  EXPECT_TRUE(orxdec::ResamplerInit(&r, h, w, oh, ow, 3, orxdec::kResampleEndRows | orxdec::kResampleStartCols,
                                    cells.data()));
  for (int y = 0; y < h; ++y) {
    orxdec::ResamplerFeed(&r, rgb.data() + static_cast<size_t>(y) * w * 3);
    while (orxdec::ResamplerTake(&r, row.data())) out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

// Every layered case is decoded at its own size and at two others, in three ways of cutting the
// input, and each run must give the exact picture.
TEST(OrxdecLayered, StreamsDecodeWholeAndByteByByte) {
  for (auto &c : LayeredCases()) {
    Bytes s = c.stream;
    OrxRecord(s, 11, {});
    // The second size enlarges both ways. The third can shrink one side and enlarge the other: the
    // 19 x 6 picture becomes 19 * 2 / 3 + 8 = 20 wide and 8 high.
    struct Size {
      int w, h;  // 0: no resizing
    } sizes[] = {{0, 0}, {c.width * 2, c.height * 3}, {c.width * 2 / 3 + 8, 8}};
    for (const Size &z : sizes)
      for (size_t chunk : {size_t(0), size_t(1), size_t(37)}) {
        // Incremental display runs along with the one-byte pieces only; it must not alter the
        // final picture.
        uint32_t flags = chunk == 1 ? uint32_t(KX_F_INCREMENTAL) : 0u;
        SCOPED_TRACE(::testing::Message() << c.name << " " << z.w << "x" << z.h << " chunk " << chunk);
        KxDecompressorHandle d = nullptr;
        KxDecompressParams p = Params(24, flags);
        // The value 6 joins the bits 2 and 4, and the tests pass it whenever they ask for an exact
        // target width and height.
        if (z.w) p.resize_flags = 6, p.target_width = uint32_t(z.w), p.target_height = uint32_t(z.h);
        ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
        Fed r = Feed(d, s, chunk);
        EXPECT_EQ(r.last_rc, 0u);
        EXPECT_EQ(r.info.end, 1);
        ASSERT_NE(r.image, nullptr);
        int w = 0, h = 0;
        // Resized rows come from the row pump's resamplers.
        EXPECT_EQ(DibRgb(r.image, &w, &h), z.w ? ResampledRgb(c.rgb, c.width, c.height, z.w, z.h) : c.rgb);
        EXPECT_EQ(w, z.w ? z.w : c.width);
        EXPECT_EQ(h, z.w ? z.h : c.height);
        KxDestroyDecompressor(d);
        KxGlobalFree(r.image);
      }
  }
}

// At 8 bits the stream's own five colours must become the DIB's palette, which the count of 5 and
// an exact colour match show.
TEST(OrxdecLayered, PaletteImageKeepsItsIndicesAtEightBits) {
  auto cases = LayeredCases();
  Bytes s = cases[1].stream;
  OrxRecord(s, 11, {});
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(8);
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Fed r = Feed(d, s);
  ASSERT_NE(r.image, nullptr);
  EXPECT_EQ(r.info.palette_count, 5);
  EXPECT_EQ(DibRgb(r.image), cases[1].rgb);
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image);
}

TEST(OrxdecLayered, RefinementLayersAreSkipped) {
  auto rows = Pattern(12, 4, 256, 7);
  Bytes s = LayeredImageStream({Plane(2, 12, 4)}, {rows}, {}, 33);
  // A layer header for the same 4 rows of 12 pixels. The two-byte numbers have their low byte
  // first, so bit 14 is the 0x40 in the second byte.
  Bytes refinement = {0x00, 0x42, 4, 0, 12, 0, 0, 0, 0, 0, 1, 0};  // bit 14 set
  OrxRecord(s, 33, refinement);
  // The table and data payloads here are made up. The decode must still return 0 with the first
  // layer's picture, which shows that their content is passed over.
  OrxRecord(s, 35, {0xFF, 0xFF, 0xFF, 0x00});
  OrxRecord(s, 36, {0x03, 0x12, 0x34});
  OrxRecord(s, 36, {0x55});
  // Types 29 to 31 serve incremental display only: without it they are not read.
  OrxRecord(s, 29, refinement);
  OrxRecord(s, 30, {0xFF, 0xFF, 0xFF, 0x00});
  OrxRecord(s, 31, {0x03, 0x12, 0x34});
  OrxRecord(s, 11, {});
  Bytes rgb;
  for (auto &row : rows)
    for (uint8_t v : row) rgb.insert(rgb.end(), {v, v, v});
  // Whole-stream mode turns incremental display off: refinements are skipped there too.
  for (uint32_t flags : {0u, uint32_t(KX_F_INCREMENTAL | KX_F_WHOLE)}) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24, flags);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, s);
    EXPECT_EQ(r.last_rc, 0u) << flags;
    EXPECT_EQ(r.info.end, 1) << flags;
    ASSERT_NE(r.image, nullptr);
    EXPECT_EQ(DibRgb(r.image), rgb) << flags;
    KxDestroyDecompressor(d);
    KxGlobalFree(r.image);
  }
}

// Refinement layers with incremental display: each replaces the picture's
// rows with its own once the layer before it is done, so the picture shows
// each layer in turn and ends as the last one.
TEST(OrxdecLayered, RefinementLayersReplaceThePictureInTurn) {
  // One layer as it goes into the stream, together with the picture expected once it has been
  // decoded.
  struct Layer {
    std::vector<orxtest::LayerShape> shapes;
    std::vector<std::vector<Bytes>> planes;
    // Chooses the record types for the layer: 29 to 31, or else the other set of refinement types.
    bool as_29_to_31;
    Bytes rgb;  // the picture after this layer
  };
  struct Case {
    const char *name;
    Bytes table;
    std::vector<Layer> layers;  // the first is the picture's own
    int width, height;
    int resize_w, resize_h;  // 0: none
  };
  auto grey_rgb = [](const std::vector<Bytes> &rows) {
    Bytes rgb;
    for (auto &r : rows)
      for (uint8_t v : r) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
  };
  // Takes the rows by value, so the source stays intact for the final layer. A mask of 0xE0 keeps
  // the top three bits: 127 becomes 96.
  auto coarse = [](std::vector<Bytes> rows, uint8_t keep) {
    for (auto &r : rows)
      for (auto &v : r) v &= keep;
    return rows;
  };
  // The planes come as green, blue, red, and the output is red, green, blue.
  auto planes_rgb = [](const std::vector<std::vector<Bytes>> &p) {
    Bytes rgb;
    for (size_t y = 0; y < p[0].size(); ++y)
      for (size_t x = 0; x < p[0][0].size(); ++x) rgb.insert(rgb.end(), {p[2][y][x], p[0][y][x], p[1][y][x]});
    return rgb;
  };
  std::vector<Case> cases;
  {  // grey: a posterised picture, a half-size plane enlarged, then the source
    // The middle layer is a different picture, not a coarser one, so a decoder that added layers
    // up instead of replacing rows would fail.
    auto src = Pattern(23, 9, 256, 11), half = Pattern(12, 5, 256, 4);
    cases.push_back({"grey", {},
                     {{{Plane(2, 23, 9)}, {coarse(src, 0xE0)}, false, grey_rgb(coarse(src, 0xE0))},
                      {{Plane(2, 12, 5)}, {half}, true, grey_rgb(PlaneToImage(half, 23, 9, 0))},
                      {{Plane(2, 23, 9)}, {src}, false, grey_rgb(src)}},
                     23, 9, 0, 0});
  }
  {  // three planes, refined through types 29 to 31
    std::vector<std::vector<Bytes>> src = {Pattern(31, 14, 256, 5), Pattern(31, 14, 200, 9), Pattern(31, 14, 90, 2)};
    std::vector<std::vector<Bytes>> low = {coarse(src[0], 0xF0), coarse(src[1], 0xF0), coarse(src[2], 0xF0)};
    const std::vector<orxtest::LayerShape> shapes = {Plane(4, 31, 14, 1), Plane(4, 31, 14, 2), Plane(4, 31, 14, 4)};
    cases.push_back({"three_planes", {},
                     {{shapes, low, false, planes_rgb(low)}, {shapes, src, true, planes_rgb(src)}}, 31, 14, 0, 0});
  }
  {  // a palette picture: the refinement repeats the image's colour table
    auto src = Pattern(17, 12, 5, 3);
    Bytes table = {4, 0x07};
    const uint8_t g[5] = {0, 50, 100, 150, 250}, b[5] = {9, 8, 7, 6, 5}, r[5] = {255, 0, 128, 64, 1};
    table.insert(table.end(), g, g + 5);
    table.insert(table.end(), b, b + 5);
    table.insert(table.end(), r, r + 5);
    auto rgb_of = [&](const std::vector<Bytes> &rows) {
      Bytes rgb;
      for (auto &row : rows)
        for (uint8_t v : row) rgb.insert(rgb.end(), {r[v], g[v], b[v]});
      return rgb;
    };
    // The mask 0x06 maps the indices 0 to 4 onto 0, 0, 2, 2 and 4, all still within the
    // five-colour table.
    auto base = coarse(src, 0x06);
    cases.push_back({"palette", table,
                     {{{Plane(0, 17, 12, 0, 5)}, {base}, false, rgb_of(base)},
                      {{Plane(0, 17, 12, 0, 5)}, {src}, false, rgb_of(src)}},
                     17, 12, 0, 0});
  }
  {  // resized output starts again with each layer
    // If the resampler kept rows or its position from the first layer, the second picture would
    // come out shifted or mixed.
    auto src = Pattern(23, 9, 256, 11);
    auto base = coarse(src, 0xC0);
    cases.push_back({"resized", {},
                     {{{Plane(2, 23, 9)}, {base}, false, ResampledRgb(grey_rgb(base), 23, 9, 40, 14)},
                      {{Plane(2, 23, 9)}, {src}, true, ResampledRgb(grey_rgb(src), 23, 9, 40, 14)}},
                     23, 9, 40, 14});
  }
  for (const Case &c : cases) {
    // The stream in pieces: the first layer, each refinement, the end record.
    std::vector<Bytes> pieces = {LayeredImageStream(c.layers[0].shapes, c.layers[0].planes, c.table)};
    for (size_t l = 1; l < c.layers.size(); ++l) {
      Bytes refinement;
      // A palette picture repeats its colour table before each refinement. It must be the same
      // table, as RefinementsOutOfOrderAreRefused shows.
      if (!c.table.empty()) OrxRecord(refinement, 34, c.table);
      orxtest::AppendRefinementLayer(refinement, c.layers[l].shapes, c.layers[l].planes, c.layers[l].as_29_to_31);
      pieces.push_back(refinement);
    }
    Bytes end;
    OrxRecord(end, 11, {});
    pieces.push_back(end);
    for (size_t chunk : {size_t(0), size_t(1), size_t(5), size_t(64)}) {
      SCOPED_TRACE(::testing::Message() << c.name << " chunk " << chunk);
      KxDecompressorHandle d = nullptr;
      KxDecompressParams p = Params(24, KX_F_INCREMENTAL);
      if (c.resize_w) p.resize_flags = 6, p.target_width = uint32_t(c.resize_w), p.target_height = uint32_t(c.resize_h);
      ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
      KxHandle image = nullptr;
      // Feeding one layer at a time allows the picture to be checked between layers. A single feed
      // would show only the last one.
      for (size_t l = 0; l < pieces.size(); ++l) {
        Fed r = Feed(d, pieces[l], chunk);
        ASSERT_EQ(r.last_rc, 0u) << "piece " << l;
        ASSERT_NE(r.image, nullptr);
        image = r.image;
        // The last piece holds just the end record, so the picture must stay that of the last
        // layer: with three layers, piece 3 still shows layer 2.
        const size_t shown = l < c.layers.size() ? l : c.layers.size() - 1;
        ASSERT_EQ(DibRgb(image), c.layers[shown].rgb) << "after piece " << l;
        if (l + 1 == pieces.size()) {
          EXPECT_EQ(r.info.end, 1);
        }
      }
      KxDestroyDecompressor(d);
      KxGlobalFree(image);
    }
    // Without incremental display the picture is the first layer's.
    Bytes whole;
    // The same records in one run, without KX_F_INCREMENTAL: the refinements must be stepped over
    // without an error.
    for (auto &piece : pieces) whole.insert(whole.end(), piece.begin(), piece.end());
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    if (c.resize_w) p.resize_flags = 6, p.target_width = uint32_t(c.resize_w), p.target_height = uint32_t(c.resize_h);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, whole, 7);
    EXPECT_EQ(r.last_rc, 0u) << c.name;
    EXPECT_EQ(r.info.end, 1) << c.name;
    ASSERT_NE(r.image, nullptr);
    EXPECT_EQ(DibRgb(r.image), c.layers[0].rgb) << c.name;
    KxDestroyDecompressor(d);
    KxGlobalFree(r.image);
  }
}

// A refinement layer's rows are dithered afresh: the picture after it is
// the one that layer gives on its own, whatever the error diffusion of the
// layer before left over.
TEST(OrxdecLayered, RefinementIsDitheredAfresh) {
  // The first layer is the inverse of the second, 11 becoming 244. Its leftover dithering errors
  // thus differ widely from those of a fresh start and would change the result if carried over.
  auto src = Pattern(23, 9, 256, 11), base = src;
  for (auto &r : base)
    for (auto &v : r) v = static_cast<uint8_t>(255 - v);
  Bytes refined = LayeredImageStream({Plane(2, 23, 9)}, {base});
  orxtest::AppendRefinementLayer(refined, {Plane(2, 23, 9)}, {src}, true);
  OrxRecord(refined, 11, {});
  Bytes plain = LayeredImageStream({Plane(2, 23, 9)}, {src});
  OrxRecord(plain, 11, {});
  for (uint32_t depth : {8u, 4u}) {
    // Four evenly spaced greys, 4 bytes an entry, as the caller's palette for the 4-bit run. With
    // so few colours nearly all pixels depend on the dithering.
    static const uint8_t greys[4 * 4] = {0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255, 0};
    Bytes got[2];
    // Stream 0 reaches the picture through a refinement, stream 1 holds it as its only layer. Both
    // must give identical pixels.
    const Bytes *streams[2] = {&refined, &plain};
    for (int k = 0; k < 2; ++k) {
      KxDecompressorHandle d = nullptr;
      KxDecompressParams p = Params(depth, KX_F_INCREMENTAL | KX_F_DITHER | KX_F_FIXED_PAL);
      if (depth == 4) p.palette = greys, p.palette_count = 4;
      ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
      Fed r = Feed(d, *streams[k], 11);
      EXPECT_EQ(r.last_rc, 0u);
      ASSERT_NE(r.image, nullptr);
      got[k] = DibRgb(r.image);
      KxDestroyDecompressor(d);
      KxGlobalFree(r.image);
    }
    EXPECT_EQ(got[0], got[1]) << depth;
  }
}

// A stream given in random pieces shows the same pictures as one given whole.
TEST(OrxdecLayered, RefinedStreamInRandomPieces) {
  auto src = Pattern(23, 9, 256, 11), half = Pattern(12, 5, 256, 4), base = src;
  for (auto &r : base)
    for (auto &v : r) v &= 0xC0;
  Bytes s = LayeredImageStream({Plane(2, 23, 9)}, {base});
  orxtest::AppendRefinementLayer(s, {Plane(2, 12, 5)}, {half}, false);
  orxtest::AppendRefinementLayer(s, {Plane(2, 23, 9)}, {src}, true);
  OrxRecord(s, 11, {});
  Bytes want;
  for (auto &row : src)
    for (uint8_t v : row) want.insert(want.end(), {v, v, v});
  // The fixed seed gives the same pieces on each run, so a failing round can be repeated.
  std::mt19937 rng(38);
  for (int round = 0; round < 20; ++round) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24, KX_F_INCREMENTAL);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    size_t pos = 0;
    uint32_t rc = 0;
    KxDecompressInfo info{};
    while (pos < s.size() && !rc) {
      // Pieces are 1 to 40 bytes long, cut to what is left of the stream.
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(1 + rng() % 40, s.size() - pos));
      int32_t updated = 0;
      rc = KxDecompressImageBlock(d, s.data() + pos, n, &updated);
      info.size = sizeof info;
      KxGetDecompressInfo(d, &info);
      // Moves on by what the decoder took, so bytes it left are offered again at the start of the
      // next piece.
      pos += static_cast<size_t>(info.consumed);
      if (info.end) break;
    }
    ASSERT_EQ(rc, 0u) << round;
    EXPECT_EQ(info.end, 1) << round;
    KxHandle image = nullptr;
    KxGetImage(d, &image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(DibRgb(image), want) << round;
    KxDestroyDecompressor(d);
    KxGlobalFree(image);
  }
}

// A refinement that races the layer it refines, or that changes the
// picture's model or colours, is bad data.
TEST(OrxdecLayered, RefinementsOutOfOrderAreRefused) {
  auto src = Pattern(23, 9, 256, 11);
  const auto grey = orxtest::EncodePlane(Plane(2, 23, 9), src);
  struct Case {
    const char *name;
    // Each stream is built by a function that the loop calls for its own case.
    std::function<Bytes()> make;
  } cases[] = {
      {"before the first layer is done",
       [&] {
         Bytes s = OrxHeader();
         // Only the first of two data records is written, rows 0 to 4 of 9, so the layer is still
         // unfinished when the refinement header arrives.
         OrxRecord(s, 22, grey.header), OrxRecord(s, 24, grey.tables), OrxRecord(s, 25, grey.data[0]);
         OrxRecord(s, 29, grey.header);
         return s;
       }},
      {"no picture yet",
       [&] {
         Bytes s = OrxHeader();
         OrxRecord(s, 29, grey.header);
         return s;
       }},
      {"another model",
       [&] {
         Bytes s = LayeredImageStream({Plane(2, 23, 9)}, {src});
         // Only the header is needed: a model that differs from the picture's is refused before
         // any data.
         OrxRecord(s, 29, orxtest::LayerHeaderBytes(Plane(1, 23, 9)));
         return s;
       }},
      {"refinement tables without a refinement",
       [&] {
         Bytes s = LayeredImageStream({Plane(2, 23, 9)}, {src});
         OrxRecord(s, 30, grey.tables);
         return s;
       }},
      {"another colour table",
       [&] {
         // The tables differ in their last byte alone, the red of entry 1, 6 against 7. Even so
         // small a change must be refused.
         Bytes table = {1, 0x07, 1, 2, 3, 4, 5, 6}, other = {1, 0x07, 1, 2, 3, 4, 5, 7};
         auto rows = Pattern(17, 12, 2, 3);
         Bytes s = LayeredImageStream({Plane(0, 17, 12, 0, 2)}, {rows}, table);
         OrxRecord(s, 29, orxtest::LayerHeaderBytes(Plane(0, 17, 12, 0, 2)));
         OrxRecord(s, 34, other);
         return s;
       }},
  };
  for (const Case &c : cases) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24, KX_F_INCREMENTAL);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, c.make());
    EXPECT_EQ(r.last_rc, uint32_t(KX_ERR_DATA)) << c.name;
    KxDestroyDecompressor(d);
    // Some cases fail after a complete first layer and so have a picture to free; others have
    // none.
    if (r.image) KxGlobalFree(r.image);
  }
}

// Writes the fuzz target's refinement seeds into $LAYERED_SEEDS: a control
// byte (24-bit output with incremental display, small or large pieces) and
// a stream with refinement layers of both record forms.
TEST(OrxdecLayered, WriteFuzzSeeds) {
  const char *dir = std::getenv("LAYERED_SEEDS");
  // Writing files is no part of a normal test run, so the test skips itself unless the variable is
  // set.
  if (!dir) GTEST_SKIP() << "set LAYERED_SEEDS to a folder to write the seeds";
  auto src = Pattern(23, 9, 256, 11), half = Pattern(12, 5, 256, 4);
  Bytes grey = LayeredImageStream({Plane(2, 23, 9)}, {src});
  orxtest::AppendRefinementLayer(grey, {Plane(2, 12, 5)}, {half}, false);
  orxtest::AppendRefinementLayer(grey, {Plane(2, 23, 9)}, {src}, true);
  OrxRecord(grey, 11, {});
  std::vector<std::vector<Bytes>> planes = {Pattern(13, 6, 256, 5), Pattern(13, 6, 200, 9), Pattern(13, 6, 90, 2)};
  const std::vector<orxtest::LayerShape> shapes = {Plane(4, 13, 6, 1), Plane(4, 13, 6, 2), Plane(4, 13, 6, 4)};
  Bytes colour = LayeredImageStream(shapes, planes);
  orxtest::AppendRefinementLayer(colour, shapes, planes, true);
  OrxRecord(colour, 11, {});
  const struct {
    const char *name;
    uint8_t control;
    // A reference, so the streams must stay alive and unchanged until the loop below has written
    // them.
    const Bytes &stream;
  } seeds[] = {{"layered_refine.orx", 0x06, grey}, {"layered_refine_planes.orx", 0x46, colour}};
  for (const auto &s : seeds) {
    // The braces make a vector of one element, the control byte. Round brackets would make that
    // many zero bytes instead.
    Bytes out{s.control};
    out.insert(out.end(), s.stream.begin(), s.stream.end());
    FILE *f = std::fopen((std::string(dir) + "/" + s.name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}

// Each case puts one broken sequence of records behind a good stream header. Since the code is
// compared too, the decoder has to fail for the stated reason.
TEST(OrxdecLayered, BadRecordsEndWithTheirCodes) {
  // A grey layer header for a 2 x 2 plane, height before width, small enough that raw rows can be
  // written out by hand.
  const Bytes grey = {0x00, 0x02, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char *name;
    Bytes records;  // after the stream header
    uint32_t code;
  } cases[] = {
      {"geometry after a header", [&] { Bytes s; OrxRecord(s, 22, grey); OrxRecord(s, 32, {0, 0, 2, 0, 2, 0}); return s; }(),
       KX_ERR_DATA},
      {"short geometry", [&] { Bytes s; OrxRecord(s, 32, {0, 0, 2}); return s; }(), KX_ERR_DATA},
      {"bad header", [&] { Bytes s; OrxRecord(s, 22, {0x00, 0x07, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}); return s; }(),
       KX_ERR_DATA},
      {"fourth header", [&] {
         Bytes s;
         Bytes tc = {0x00, 0x04, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0};
         // A picture has at most three planes, so the first three headers are taken and the fourth
         // is refused.
         for (int i = 0; i < 4; ++i) OrxRecord(s, 22, tc);
         return s;
       }(), KX_ERR_INTERNAL},
      {"data before code tables", [&] { Bytes s; OrxRecord(s, 22, grey); OrxRecord(s, 25, {0x00, 0x00}); return s; }(),
       KX_ERR_DATA},
      {"code tables without a header", [&] { Bytes s; OrxRecord(s, 24, {0, 0, 0, 0}); return s; }(), KX_ERR_DATA},
      {"raw rows beyond the plane", [&] { Bytes s; OrxRecord(s, 22, grey); OrxRecord(s, 25, {0x82, 1, 2, 3, 4, 5, 6}); return s; }(),
       KX_ERR_DATA},
      {"palette image without a table", [&] {
         Bytes s;
         OrxRecord(s, 22, {0x00, 0x00, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0});
         // Four raw bytes fill the 2 x 2 plane exactly, so the missing colour table is all that is
         // wrong here. The case of rows beyond the plane sends six.
         OrxRecord(s, 25, {0x81, 1, 2, 3, 4});
         return s;
       }(), KX_ERR_DATA},
      {"a plane over 128 times smaller than the image", [&] {
         Bytes s;
         OrxRecord(s, 22, {0x00, 0x04, 2, 0, 200, 0, 0, 0, 0, 0, 0, 0});
         OrxRecord(s, 22, {0x00, 0x04, 2, 0, 200, 0, 0, 0, 0, 0, 0, 0});
         // The widths are 200 against 1, a ratio of 200 where 128 is the limit; the heights are
         // equal.
         OrxRecord(s, 22, {0x00, 0x04, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0});
         OrxRecord(s, 24, {0, 0, 0, 0});
         return s;
       }(), KX_ERR_DATA},
  };
  for (const Case &c : cases) {
    Bytes s = OrxHeader();
    s.insert(s.end(), c.records.begin(), c.records.end());
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, s);
    EXPECT_EQ(r.last_rc, c.code) << c.name;
    KxDestroyDecompressor(d);
    if (r.image) KxGlobalFree(r.image);
  }
}

TEST(OrxdecLayered, YCbCrPlanesAndColourTables) {
  // The usual JPEG conversion from YCbCr, rounded and held to 0 to 255. With Cb and Cr at 128 the
  // result is a grey of value Y.
  auto ref = [](int y, int cb, int cr) {
    auto c = [](double v) { long r = std::lround(v); return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r); };
    return Bytes{c(y + 1.402 * (cr - 128)), c(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)), c(y + 1.772 * (cb - 128))};
  };
  // Three planes Y, Cb, Cr.
  std::vector<std::vector<Bytes>> planes = {Pattern(21, 7, 256, 5), Pattern(21, 7, 256, 9), Pattern(21, 7, 256, 2)};
  std::vector<orxtest::LayerShape> shapes = {Plane(4, 21, 7, 1), Plane(4, 21, 7, 1), Plane(4, 21, 7, 1)};
  // The flag 0x10 marks the planes as YCbCr. The geometry record below carries the same value.
  for (auto &shape : shapes) shape.flags = 0x10;
  Bytes want;
  for (uint32_t y = 0; y < 7; ++y)
    for (uint32_t x = 0; x < 21; ++x) {
      Bytes p = ref(planes[0][y][x], planes[1][y][x], planes[2][y][x]);
      want.insert(want.end(), p.begin(), p.end());
    }
  // A palette image whose table is YCbCr-coded, governed by the geometry record's flags.
  auto rows = Pattern(9, 4, 3, 1);
  Bytes table = {2, 0x07, 30, 128, 220, 128, 40, 200, 128, 250, 60};  // Y of 3, then Cb, then Cr
  Bytes pal_want;
  for (auto &r : rows)
    for (uint8_t v : r) {
      // Index 1 has Y 128, Cb 40 and Cr 250. Red comes to 299 and is cut to 255, green to 71, and
      // blue to -28, raised to 0.
      Bytes p = ref(table[2 + v], table[5 + v], table[8 + v]);
      pal_want.insert(pal_want.end(), p.begin(), p.end());
    }
  // The flags 0x10, then height 4 and width 9, low byte first. The layer header made by Plane sets
  // no such flag, so the conversion has to come from this record.
  Bytes geometry = {0x10, 0x00, 4, 0, 9, 0};
  Bytes pal = OrxHeader();
  // The geometry must stand before the first layer header; after one it is refused as bad data.
  OrxRecord(pal, 32, geometry);
  Bytes body = LayeredImageStream({Plane(0, 9, 4, 0, 3)}, {rows}, table);
  // Skips the 8-byte stream header of the encoded body, because pal already begins with one.
  pal.insert(pal.end(), body.begin() + 8, body.end());
  struct {
    Bytes stream, rgb;
  } cases[] = {{LayeredImageStream(shapes, planes), want}, {pal, pal_want}};
  for (auto &c : cases) {
    OrxRecord(c.stream, 11, {});
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24);
    ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, c.stream, 5);
    EXPECT_EQ(r.last_rc, 0u);
    ASSERT_NE(r.image, nullptr);
    // One step of difference is allowed, as the decoder may round its conversion differently.
    EXPECT_LE(MaxDiff(DibRgb(r.image), c.rgb), 1);
    KxDestroyDecompressor(d);
    KxGlobalFree(r.image);
  }
}

// The stream's background colour matches a palette entry, which thereby becomes transparent: the
// mask is 0 there, and the picture shows the caller's background in its place.
TEST(OrxdecLayered, MaskAndCallersBackgroundFromTheTransparentColour) {
  // The palette case's table; the background record names entry 2 (red 128, green 100, blue 7).
  auto rows = Pattern(17, 12, 5, 3);
  Bytes table = {4, 0x07, 0, 50, 100, 150, 250, 9, 8, 7, 6, 5, 255, 0, 128, 64, 1};
  Bytes s = OrxHeader();
  // The colour follows the leading 1 as blue, green, red, the reverse of the order in the RGB
  // buffers.
  OrxRecord(s, 27, {1, 7, 100, 128});
  Bytes body = LayeredImageStream({Plane(0, 17, 12, 0, 5)}, {rows}, table);
  s.insert(s.end(), body.begin() + 8, body.end());
  OrxRecord(s, 11, {});
  KxDecompressorHandle d = nullptr;
  KxDecompressParams p = Params(24, KX_F_MASK | KX_F_BACKGROUND);
  p.background = 0x0000FF00;  // green
  ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
  Fed r = Feed(d, s, 11);
  EXPECT_EQ(r.last_rc, 0u);
  EXPECT_EQ(r.info.transparent_index, 2);
  ASSERT_NE(r.image, nullptr);
  ASSERT_NE(r.mask, nullptr);
  Bytes rgb = DibRgb(r.image);
  auto *m = static_cast<const uint8_t *>(KxGlobalLock(r.mask));
  int clear = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 17; ++x) {
      // The mask is stored bottom-up, with rows of 17 bits padded to 4 bytes. Picture row 0 is
      // therefore stored row 11, at 48 + 44 = 92.
      const bool transparent = rows[y][x] == 2, opaque = (m[48 + (11 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(opaque, !transparent) << x << "," << y;
      if (transparent) {
        // The rgb buffer is top-down with 3 bytes a pixel, so it needs no flip.
        EXPECT_EQ(Bytes(rgb.begin() + (y * 17 + x) * 3, rgb.begin() + (y * 17 + x) * 3 + 3), (Bytes{0, 255, 0}));
      }
      clear += transparent;
    }
  EXPECT_GT(clear, 0);
  KxGlobalUnlock(r.mask);
  KxDestroyDecompressor(d);
  KxGlobalFree(r.image), KxGlobalFree(r.mask);
}

TEST(OrxdecLayered, PlaceholderShowsUntilTheRowsArrive) {
  // Headers, the placeholder fill (red 10, green 20, blue 30), code tables; then the data.
  auto stream = [](const std::vector<orxtest::LayerShape> &shapes, const std::vector<std::vector<Bytes>> &planes,
                   bool with_data) {
    Bytes s = OrxHeader();
    std::vector<orxtest::LayerStream> enc;
    for (size_t k = 0; k < shapes.size(); ++k) enc.push_back(orxtest::EncodePlane(shapes[k], planes[k]));
    for (auto &e : enc) OrxRecord(s, 22, e.header);
    OrxRecord(s, 28, {1, 30, 20, 10});
    for (auto &e : enc) OrxRecord(s, 24, e.tables);
    if (!with_data) return s;
    // Writes record r of each plane before going on to r + 1. That works because the planes here
    // have equal sizes and so equally many records; planes of different sizes need
    // ScheduledLayeredStream.
    for (size_t r = 0; r < enc[0].data.size(); ++r)
      for (auto &e : enc) OrxRecord(s, 25, e.data[r]);
    OrxRecord(s, 11, {});
    return s;
  };
  std::vector<std::vector<Bytes>> planes = {Pattern(13, 6, 256, 5), Pattern(13, 6, 200, 9), Pattern(13, 6, 90, 2)};
  struct {
    std::vector<orxtest::LayerShape> shapes;
    std::vector<std::vector<Bytes>> planes;
    // For the grey picture the fill must be 20, the mean of 10, 20 and 30 and so the grey with the
    // smallest squared distance from that colour.
    Bytes colour;  // what the placeholder shows
  } cases[] = {
      {{Plane(4, 13, 6, 1), Plane(4, 13, 6, 2), Plane(4, 13, 6, 4)}, planes, {10, 20, 30}},
      {{Plane(2, 13, 6)}, {planes[0]}, {20, 20, 20}},  // the nearest grey
  };
  for (auto &c : cases) {
    Bytes want;
    for (int i = 0; i < 13 * 6; ++i) want.insert(want.end(), c.colour.begin(), c.colour.end());
    for (uint32_t flags : {uint32_t(KX_F_INCREMENTAL), 0u}) {
      KxDecompressorHandle d = nullptr;
      KxDecompressParams p = Params(24, flags);
      ASSERT_EQ(KxInitDecompress(&d, &p), 0u);
      // The stream stops before any data record, so whatever the picture shows can only be the
      // fill.
      Fed r = Feed(d, stream(c.shapes, c.planes, false), 7);
      EXPECT_EQ(r.last_rc, 0u);
      if (flags) {
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(DibRgb(r.image), want);
      } else {
        EXPECT_EQ(r.image, nullptr);  // without incremental display the fill is not shown
      }
      KxDestroyDecompressor(d);
      if (r.image) KxGlobalFree(r.image);
    }
    // The rows replace the fill: the same picture as a stream without it.
    KxDecompressorHandle a = nullptr, b = nullptr;
    KxDecompressParams p = Params(24, KX_F_INCREMENTAL);
    ASSERT_EQ(KxInitDecompress(&a, &p), 0u);
    ASSERT_EQ(KxInitDecompress(&b, &p), 0u);
    Bytes plain = LayeredImageStream(c.shapes, c.planes);
    OrxRecord(plain, 11, {});
    // One stream has the fill and goes in by small pieces, the other has none. Equal pictures show
    // that no pixel of the fill is left.
    Fed ra = Feed(a, stream(c.shapes, c.planes, true), 9), rb = Feed(b, plain);
    ASSERT_NE(ra.image, nullptr);
    ASSERT_NE(rb.image, nullptr);
    EXPECT_EQ(DibRgb(ra.image), DibRgb(rb.image));
    KxDestroyDecompressor(a);
    KxDestroyDecompressor(b);
    KxGlobalFree(ra.image), KxGlobalFree(rb.image);
  }
}

}  // namespace

TEST(OrxdecForeign, ResizedMaskIsOpaqueOnlyWhereAllItsSourceWas) {
  Bytes gif = ReadFile(Fixture("transparent.gif"));
  auto decode = [&](uint32_t resize) {
    KxDecompressorHandle d = nullptr;
    KxDecompressParams p = Params(24, KX_F_MASK);
    // The target size is set in both calls, but with resize_flags 0 it has no effect and the
    // picture keeps its 61 x 37.
    p.resize_flags = resize, p.target_width = 30, p.target_height = 18;
    EXPECT_EQ(KxInitDecompress(&d, &p), 0u);
    Fed r = Feed(d, gif);
    KxHandle mask = nullptr;
    KxGetMask(d, &mask);
    EXPECT_NE(mask, nullptr);
    Bytes bits;
    if (mask) {
      auto *m = static_cast<const uint8_t *>(KxGlobalLock(mask));
      int32_t w, h;
      // Width and height stand at offsets 4 and 8 of the info header. memcpy reads them without a
      // cast that would need aligned memory.
      std::memcpy(&w, m + 4, 4);
      std::memcpy(&h, m + 8, 4);
      // Rows are padded to whole 32-bit words: 8 bytes for 61 pixels, 4 for 30.
      const int stride = (w + 31) / 32 * 4;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits.push_back((m[48 + (h - 1 - y) * stride + x / 8] >> (7 - x % 8)) & 1);
    }
    KxDestroyDecompressor(d);  // unlocks the DIBs it handed out; they are freed after it
    if (mask) KxGlobalFree(mask);
    if (r.image) KxGlobalFree(r.image);
    return bits;
  };
  Bytes full = decode(0), half = decode(6);  // 61 x 37 onto 30 x 18
  // The sizes are asserted before the loops, which index both buffers without further checks.
  ASSERT_EQ(full.size(), size_t(61 * 37));
  ASSERT_EQ(half.size(), size_t(30 * 18));
  int opaque = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) {
      bool all = true;
      // Each target pixel covers a block of source pixels, and the blocks meet without gaps or
      // overlap. Target row 0 covers source rows 0 and 1, and row 17 covers 34 to 36.
      for (int sy = y * 37 / 18; sy < (y + 1) * 37 / 18; ++sy)
        for (int sx = x * 61 / 30; sx < (x + 1) * 61 / 30; ++sx) all = all && full[sy * 61 + sx];
      EXPECT_EQ(half[y * 30 + x], all ? 1 : 0) << x << "," << y;
      opaque += all;
    }
  // Both kinds of pixel must occur; a mask all of one kind would prove little about the rule.
  EXPECT_GT(opaque, 0);
  EXPECT_LT(opaque, 30 * 18);
}
