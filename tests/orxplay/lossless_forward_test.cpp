// The lossless decompressor through the player library's forwarders: a
// stored and a coded block decode as through orxdec itself, and orxdec's
// answers come back in the player's codes. Also the resizing of blocks.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "orx_lossless_encoder.h"
#include "player_fixture.h"

using namespace kxptest;

namespace {

// The size goes into the block itself, which lets a test claim a block too small for the library.
KxLosslessStatus Status(uint16_t size = sizeof(KxLosslessStatus)) {
  KxLosslessStatus s{};
  s.size = size;
  return s;
}

// Feeds `in` in pieces of `piece` bytes with room for everything.
int32_t Decode(const Api& L, LosslessDecompressor* d, const Bytes& in, size_t piece, Bytes* out) {
  // 65536 bytes are more than these tests produce. The buffer is trimmed to what was made once the
  // input is used up; an error returns before that.
  out->assign(1 << 16, 0);
  size_t pos = 0, made = 0;
  while (pos < in.size()) {
    KxLosslessStatus s = Status();
    uint32_t n = uint32_t(std::min(piece, in.size() - pos));
    if (int32_t rc = L.KxpLosslessBlock(d, in.data() + pos, n, out->data() + made, uint32_t(out->size() - made), &s))
      return rc;
    // A call may take less than it was offered, so the next one starts at the first byte not
    // consumed.
    pos += s.call_consumed;
    made += s.call_produced;
    // Without this stop, a decompressor that neither reads nor writes would loop forever. The
    // short output then shows up in the caller's comparison.
    if (s.call_consumed == 0 && s.call_produced == 0) break;
  }
  out->resize(made);
  return 0;
}

}  // namespace

TEST(OrxplayLossless, BlocksDecodeThroughTheForwarders) {
  const Api& L = Lib();
  ASSERT_TRUE(L.KxpLosslessBlock && L.KxpLosslessCreate && L.KxpLosslessDestroy) << dlerror();
  Bytes data(3000);
  // A ten-letter text repeated, with every byte raised by one after each 500: plenty of repeats to
  // code, but not one endless run.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t("forwarded "[i % 10] + (i / 500));
  Bytes coded = orxtest::LosslessHeader(1, uint32_t(data.size()));
  Bytes body = orxtest::LosslessCodedBody(data, 0, {data.size()});
  coded.insert(coded.end(), body.begin(), body.end());
  // A length byte of 5, then the five bytes as they are.
  Bytes stored = {0x05, 'a', 'b', 'c', 'd', 'e'};
  struct Case {
    const char* name;
    const Bytes& in;
    Bytes want;
  } cases[] = {{"stored", stored, {'a', 'b', 'c', 'd', 'e'}}, {"coded", coded, data}};
  for (const Case& c : cases)
    for (size_t piece : {size_t(1), size_t(7), c.in.size()}) {
      SCOPED_TRACE(::testing::Message() << c.name << " pieces of " << piece);
      LosslessDecompressor* d = nullptr;
      ASSERT_EQ(L.KxpLosslessCreate(&d), 0);
      // The query needs no decompressor: it reads the output length from the start of the block.
      KxLosslessStatus q = Status();
      ASSERT_EQ(L.KxpLosslessQuery(c.in.data(), uint32_t(c.in.size()), &q), 0);
      EXPECT_EQ(q.output_length, c.want.size());
      Bytes out;
      EXPECT_EQ(Decode(L, d, c.in, piece, &out), 0);
      EXPECT_EQ(out, c.want);
      EXPECT_EQ(L.KxpLosslessReset(d), 0);
      EXPECT_EQ(L.KxpLosslessDestroy(d), 0u);
    }
}

TEST(OrxplayLossless, AnswersAreThePlayersCodes) {
  const Api& L = Lib();
  ASSERT_TRUE(L.KxpLosslessQuery && L.KxpLosslessPartitionReset) << dlerror();
  const Bytes half = {0xE1, 0x10};
  // Two bytes of an unfinished header, and a status block that claims 27 bytes, which is too
  // short.
  KxLosslessStatus s = Status(), small = Status(27);
  // Too small a status block: the caller's block for query and block, a bad argument elsewhere.
  EXPECT_EQ(L.KxpLosslessQuery(half.data(), 2, &small), KXP_ERR_SMALLBLOCK);
  EXPECT_EQ(L.KxpLosslessQuery(half.data(), 2, &s), KXP_ERR_NOTREADY);
  EXPECT_EQ(L.KxpLosslessReset(nullptr), KXP_ERR_BADARG);
  EXPECT_EQ(L.KxpLosslessPartitionReset(nullptr), KXP_ERR_BADARG);
  EXPECT_EQ(L.KxpLosslessBlock(nullptr, nullptr, 0, nullptr, 0, &s), KXP_ERR_BADARG);
  EXPECT_EQ(L.KxpLosslessDestroy(nullptr), 0u);
  LosslessDecompressor* d = nullptr;
  ASSERT_EQ(L.KxpLosslessCreate(&d), 0);
  EXPECT_EQ(L.KxpLosslessBlock(d, nullptr, 0, nullptr, 0, &small), KXP_ERR_SMALLBLOCK);
  // With no room for output the call still succeeds, since it takes in header bytes only. This
  // leaves the decompressor in the middle of a header for the next check.
  ASSERT_EQ(L.KxpLosslessBlock(d, half.data(), 2, nullptr, 0, &s), 0);
  EXPECT_EQ(L.KxpLosslessPartitionReset(d), KXP_ERR_NOTREADY);  // a header half read
  // Drops the half header; otherwise the junk below would be read as its continuation.
  ASSERT_EQ(L.KxpLosslessReset(d), 0);
  // A header for 50 bytes followed by 0xFF bytes. The output has room for 64, so the refusal comes
  // from the data and not from a full buffer.
  Bytes junk = orxtest::LosslessHeader(7, 50);
  junk.insert(junk.end(), 2100, 0xFF);
  Bytes out(64);
  EXPECT_EQ(L.KxpLosslessBlock(d, junk.data(), uint32_t(junk.size()), out.data(), 64, &s), KXP_ERR_BADDATA);
  EXPECT_EQ(L.KxpLosslessDestroy(d), 0u);
}

TEST(OrxplayMemory, ReAllocKeepsTheBytesAndGivesAtLeast32) {
  const Api& L = Lib();
  ASSERT_TRUE(L.KxpAlloc && L.KxpReAlloc && L.KxpFree) << dlerror();
  auto* p = static_cast<char*>(L.KxpAlloc(nullptr, 10));
  ASSERT_NE(p, nullptr);
  // Nine letters and the terminator make the 10 bytes asked for.
  std::memcpy(p, "ten bytes", 10);
  // The block may move, so the old pointer is replaced by the answer.
  p = static_cast<char*>(L.KxpReAlloc(nullptr, p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "ten bytes");
  std::memset(p + 10, 'x', 4990);
  p = static_cast<char*>(L.KxpReAlloc(nullptr, p, 0));
  ASSERT_NE(p, nullptr);
  // Compared as memory because the terminator at index 9 would end a string comparison: 10 bytes
  // of text, then 22 of the fill.
  EXPECT_EQ(std::memcmp(p, "ten bytes\0xxxxxxxxxxxxxxxxxxxxxx", 32), 0);  // all 32 bytes are there
  L.KxpFree(nullptr, p);
}
