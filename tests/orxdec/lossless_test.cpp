// The lossless decompressor through its exports: block and partition
// headers from hand-made bytes, stored and coded blocks from the test
// encoder, fed in pieces of any size, and its status codes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "orx_lossless_encoder.h"
#include "orxdec/orxdec.h"

using orxtest::Bytes;

namespace {

// The exports check the size member before they use the structure, so a plain zeroed status is
// refused. Tests that want a working call start from this one.
KxLosslessStatus Status() {
  KxLosslessStatus s{};
  s.size = sizeof s;
  return s;
}

// Lengths that do not fit in the first byte follow it low byte first: 0x10, 0x27 is 0x2710 =
// 10000, and 1, 0, 0, 1 is 0x01000001. An incomplete header gives its own code, so a caller can
// tell it from bad data.
TEST(Lossless, QueryReadsEveryHeaderForm) {
  struct Case {
    Bytes bytes;
    uint32_t rc;
    uint16_t window;
    uint32_t length, header;
  } cases[] = {
      {{0x00}, 0, 0xFFFF, 0, 1},
      {{0x64}, 0, 0xFFFF, 100, 1},
      {{0x65}, 0, 17, 7, 1},
      {{0xDF}, 0, 257, 129, 1},
      {{0xE1, 0x10, 0x27}, 0, 0xFFFF, 10000, 3},
      {{0xE5, 0x10, 0x27}, 0, 0, 10000, 3},
      {{0xFF, 1, 0, 0, 1}, 0, 8192, 0x01000001, 5},
      {{0xE1, 0x10}, KX_ERR_INCOMPLETE, 0, 0, 0},
      {{}, KX_ERR_INCOMPLETE, 0, 0, 0},
  };
  for (const auto &c : cases) {
    KxLosslessStatus s = Status();
    EXPECT_EQ(KxLosslessDecompressQuery(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &s), c.rc);
    if (c.rc) continue;
    EXPECT_EQ(s.window, c.window);
    EXPECT_EQ(s.output_length, c.length);
    EXPECT_EQ(s.block_consumed, c.header);
  }
  KxLosslessStatus bad{};
  // The header byte passed below is a valid one, so the wrong size is the sole reason for the
  // refusal.
  bad.size = 27;
  EXPECT_EQ(KxLosslessDecompressQuery(cases[0].bytes.data(), 1, &bad), uint32_t(KX_ERR_PARAM));
}

// Decodes `in` with input pieces of `in_piece` and output room of
// `out_piece` (0 = all at once), doing a partition reset whenever the
// current part is complete and more parts are expected.
uint32_t Decode(LosslessDecompressor *d, const Bytes &in, size_t in_piece, size_t out_piece, size_t parts,
                Bytes *out) {
  size_t pos = 0, done_parts = 0;
  // One more than the input's size takes everything in one go and stays above zero even for empty
  // input.
  if (!in_piece) in_piece = in.size() + 1;
  if (!out_piece) out_piece = 1 << 20;
  // The bound turns a decoder that stops making progress into a failed test rather than an endless
  // loop.
  for (int guard = 0; guard < 1000000; ++guard) {
    KxLosslessStatus s = Status();
    Bytes room(out_piece);
    uint32_t n = static_cast<uint32_t>(std::min(in_piece, in.size() - pos));
    uint32_t rc = KxLosslessDecompressBlock(d, in.data() + pos, n, room.data(), static_cast<uint32_t>(room.size()), &s);
    if (rc) return rc;
    // Input that the call did not consume is offered again in the next round, so a piece may be
    // taken in part.
    pos += s.call_consumed;
    out->insert(out->end(), room.begin(), room.begin() + s.call_produced);
    // A part of length zero does not count as finished here, which is why the empty block is
    // tested by hand and not through this helper.
    bool part_done = s.output_length > 0 && s.output_done == s.output_length;  // the parts here are never empty
    if (part_done && ++done_parts == parts) return 0;
    if (part_done) {
      if (uint32_t e = KxLosslessDecompressPartitionReset(d)) return e;
      continue;
    }
    // No progress with all input handed over means that the stream ended early. While input
    // remains, the loop goes on.
    if (s.call_consumed == 0 && s.call_produced == 0 && pos >= in.size()) return KX_ERR_INCOMPLETE;
  }
  return KX_ERR_INTERNAL;
}

// Kind 0 is text from seven words, kind 1 random bytes with next to nothing to copy, and any other
// kind runs of 500 equal bytes. The seed depends on the kind alone, so each run sees the same
// data.
Bytes Sample(int kind, size_t n) {
  std::mt19937 rng(static_cast<uint32_t>(kind) + 3);
  Bytes b;
  const std::string words[] = {"the ", "orx ", "image ", "stream ", "of ", "lossless ", "bytes "};
  while (b.size() < n) {
    if (kind == 0) {
      const std::string &w = words[rng() % 7];
      b.insert(b.end(), w.begin(), w.end());
    } else if (kind == 1) {
      b.push_back(static_cast<uint8_t>(rng()));
    } else {
      b.insert(b.end(), 500, static_cast<uint8_t>(rng() % 3));
    }
  }
  // The last word or run may overshoot n; the excess is cut off.
  b.resize(n);
  return b;
}

TEST(Lossless, StoredBlocksAndPartitions) {
  Bytes data = Sample(1, 258);
  // The second partition's length is split over two bytes: 0xC1, 0x02 stands for 0x102 = 258. With
  // pieces of one byte it arrives in two separate calls.
  Bytes in = {0x03, 'a', 'b', 'c', 0xC1, 0x02};
  in.insert(in.end(), data.begin(), data.end());
  Bytes want = {'a', 'b', 'c'};
  want.insert(want.end(), data.begin(), data.end());
  for (size_t piece : {size_t(0), size_t(1), size_t(5)}) {
    LosslessDecompressor *d = nullptr;
    ASSERT_EQ(KxLosslessDecompressCreate(&d), 0u);
    Bytes out;
    EXPECT_EQ(Decode(d, in, piece, piece, 2, &out), 0u) << piece;
    EXPECT_EQ(out, want) << piece;
    EXPECT_EQ(KxLosslessDecompressDestroy(d), 0u);
  }

  // A four-byte partition length, and the empty stored block.
  LosslessDecompressor *d = nullptr;
  ASSERT_EQ(KxLosslessDecompressCreate(&d), 0u);
  KxLosslessStatus s = Status();
  const Bytes empty = {0x00, 0xFE, 0x10, 0x27, 0x00};
  // The block is complete after its header byte, so the null output pointer is not needed for
  // anything.
  ASSERT_EQ(KxLosslessDecompressBlock(d, empty.data(), 1, nullptr, 10, &s), 0u);
  EXPECT_EQ(s.output_length, 0u);
  EXPECT_EQ(s.block_end, 1u);
  ASSERT_EQ(KxLosslessDecompressPartitionReset(d), 0u);
  ASSERT_EQ(KxLosslessDecompressBlock(d, empty.data() + 1, 4, nullptr, 0, &s), 0u);
  EXPECT_EQ(s.output_length, 10000u);
  // The length of 10000 has been read but none of its bytes delivered, and a reset in that state
  // would lose them.
  EXPECT_EQ(KxLosslessDecompressPartitionReset(d), uint32_t(KX_ERR_LL));  // output still owed
  KxLosslessDecompressDestroy(d);
}

TEST(Lossless, StatusCodesOfTheExports) {
  KxLosslessStatus s = Status();
  EXPECT_EQ(KxLosslessDecompressReset(nullptr), uint32_t(KX_ERR_LL_PARAM));
  EXPECT_EQ(KxLosslessDecompressPartitionReset(nullptr), uint32_t(KX_ERR_LL_PARAM));
  EXPECT_EQ(KxLosslessDecompressBlock(nullptr, nullptr, 0, nullptr, 0, &s), uint32_t(KX_ERR_LL_PARAM));
  EXPECT_EQ(KxLosslessDecompressDestroy(nullptr), 0u);
  LosslessDecompressor *d = nullptr;
  ASSERT_EQ(KxLosslessDecompressCreate(&d), 0u);
  KxLosslessStatus bad{};
  EXPECT_EQ(KxLosslessDecompressBlock(d, nullptr, 0, nullptr, 0, &bad), uint32_t(KX_ERR_PARAM));
  EXPECT_EQ(KxLosslessDecompressPartitionReset(d), 0u);  // nothing read: nothing to do
  const Bytes half = {0xE1, 0x10};
  // 0xE1 needs two length bytes and gets one. The call itself succeeds and keeps the partial
  // header; the reset after it is what fails.
  ASSERT_EQ(KxLosslessDecompressBlock(d, half.data(), 2, nullptr, 0, &s), 0u);
  EXPECT_EQ(KxLosslessDecompressPartitionReset(d), uint32_t(KX_ERR_LL));  // a header half read
  // A coded block whose code lengths do not make a code: latched bad data.
  ASSERT_EQ(KxLosslessDecompressReset(d), 0u);
  Bytes junk = orxtest::LosslessHeader(7, 50);
  junk.insert(junk.end(), 2100, 0xFF);
  Bytes out(64);
  EXPECT_EQ(KxLosslessDecompressBlock(d, junk.data(), static_cast<uint32_t>(junk.size()), out.data(), 64, &s),
            uint32_t(KX_ERR_DATA));
  // One byte is enough to get the same error again: the decoder stays failed until the full reset
  // below, after which a stored block decodes normally.
  EXPECT_EQ(KxLosslessDecompressBlock(d, junk.data(), 1, out.data(), 64, &s), uint32_t(KX_ERR_DATA));
  ASSERT_EQ(KxLosslessDecompressReset(d), 0u);
  const Bytes stored = {0x01, 'z'};
  ASSERT_EQ(KxLosslessDecompressBlock(d, stored.data(), 2, out.data(), 64, &s), 0u);
  EXPECT_EQ(s.call_produced, 1u);
  EXPECT_EQ(out[0], 'z');
  KxLosslessDecompressDestroy(d);
}

struct CodedCase {
  int kind;
  size_t size;
  uint32_t list;  // window list entry
  // Output sizes of the partitions; they add up to size.
  std::vector<size_t> parts;
};

TEST(Lossless, CodedBlocksFromTheEncoderInAnyPieces) {
  // Indexed by the list entry. The -1 of entry 0 is the 0xFFFF that the query reports in its
  // 16-bit window field.
  static const int32_t kWindow[8] = {-1, 0, 17, 65, 257, 1025, 4097, 8192};
  const CodedCase cases[] = {
      {0, 3000, 1, {3000}}, {0, 3000, 7, {3000}}, {1, 700, 2, {700}}, {2, 20000, 4, {20000}},
      {0, 5000, 6, {1000, 2500, 1500}}, {2, 9000, 5, {4000, 5000}},
  };
  for (const auto &c : cases) {
    Bytes data = Sample(c.kind, c.size);
    // The block header carries the length of the first partition; the encoder is given all the
    // sizes for the body.
    Bytes in = orxtest::LosslessHeader(c.list, static_cast<uint32_t>(c.parts[0]));
    Bytes body = orxtest::LosslessCodedBody(data, kWindow[c.list], c.parts);
    in.insert(in.end(), body.begin(), body.end());
    // Random data may grow by up to 600 bytes, so 700 must stay under 1300. The other kinds have
    // to shrink below half, which literals alone would not reach.
    EXPECT_LT(body.size(), c.kind == 1 ? c.size + 600 : c.size / 2);  // copies were used
    // Everything at once, single bytes, sizes that do not line up, and plenty of input against one
    // byte of room, which makes the decoder stop and resume in the middle of a copy.
    const std::pair<size_t, size_t> pieces[] = {{0, 0}, {1, 1}, {7, 13}, {3000, 1}};
    for (auto [ip, op] : pieces) {
      SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " window " << kWindow[c.list] << " pieces " << ip
                                        << "/" << op);
      LosslessDecompressor *d = nullptr;
      ASSERT_EQ(KxLosslessDecompressCreate(&d), 0u);
      Bytes out;
      EXPECT_EQ(Decode(d, in, ip, op, c.parts.size(), &out), 0u);
      EXPECT_EQ(out, data);
      KxLosslessDecompressDestroy(d);
    }
  }
}

}  // namespace
