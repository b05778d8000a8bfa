// The record reader and the note record, from hand-made bytes.
#include <gtest/gtest.h>

#include "orxplay/player.h"
#include "player_fixture.h"

using namespace kxp;
using kxptest::Bytes;

// Each buffer holds exactly one record, so the total must equal the buffer size, and the same
// bytes less one must be refused even where the header itself is complete.
TEST(OrxplayRecords, HeaderForms) {
  struct Case {
    Bytes bytes;
    int type;
    // Payload bytes without the header: the second case is 2 + 133 bytes, so length is 133 while
    // total is 135.
    size_t payload;
  } cases[] = {
      {{0xC5}, 5, 0},
      {[] { Bytes b = {0x85, 0x4C}; b.resize(2 + 133); return b; }(), 12, 133},
      {{0x00, 0x00}, kFiller, 0},
      {{0x01, 0x00, 0x38}, 56, 0},
      {[] { Bytes b = {0x05, 0x01, 200}; b.resize(3 + 132); return b; }(), 200, 132},
  };
  for (const Case& c : cases) {
    Record r{};
    ASSERT_TRUE(SplitRecord(c.bytes.data(), c.bytes.size(), &r));
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.length, c.payload);
    EXPECT_EQ(r.total, c.bytes.size());
    EXPECT_FALSE(SplitRecord(c.bytes.data(), c.bytes.size() - 1, &r));  // one byte short
  }
}

TEST(OrxplayRecords, ReaderHandsOutOnlyWholeRecordsAcrossAppends) {
  RecordReader rd;
  ASSERT_TRUE(rd.Create(64));
  // Eight header bytes, then a type 7 record with three payload bytes, then 0xCB, a type 11 record
  // with none.
  Bytes s = {'K', 'X', 4, 0, 0, 0, 0, 0, 0x83, 0x07, 1, 2, 3, 0xCB};
  Record r{};
  size_t at = 0;
  std::vector<int> types;
  while (at < s.size()) {
    // The position moves by what Append reports as taken, and Next is drained after each byte, so
    // type 7 can come out no earlier than the 13th byte.
    at += rd.Append(s.data() + at, 1);
    while (rd.Next(&r)) types.push_back(r.type);
  }
  EXPECT_EQ(types, (std::vector<int>{7, 11}));
  EXPECT_TRUE(rd.Empty());
  rd.Destroy();
}

TEST(OrxplayRecords, NumbersAndNotes) {
  // Seven bits a byte, high part first, a set top bit meaning more follows: 0x81 0x00 is 1 * 128 +
  // 0 = 128. In the second array that bit is set in all five bytes, so the number has no end.
  Bytes n1 = {0x81, 0x00}, bad = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t* p = n1.data();
  uint32_t v = 0;
  ASSERT_TRUE(ReadNumber(p, n1.data() + n1.size(), &v));
  EXPECT_EQ(v, 128u);
  p = bad.data();
  EXPECT_FALSE(ReadNumber(p, bad.data() + bad.size(), &v));
  Note note{};
  Bytes v1 = {1, 0x0C};  // version 1, audio and MIDI
  kxptest::PutNumber(v1, 4000);
  kxptest::PutNumber(v1, 2000);
  // Two numbers fill four fields: 4000 is expected in both backlogs and the audio length, 2000 in
  // the MIDI length.
  ASSERT_TRUE(ParseNote(v1.data(), v1.size(), &note));
  EXPECT_EQ(note.audioBacklog, 4000u);
  EXPECT_EQ(note.midiBacklog, 4000u);
  EXPECT_EQ(note.audioLength, 4000u);
  EXPECT_EQ(note.midiLength, 2000u);
  Bytes params = {2, 0x44, 0x00};
  kxptest::PutNumber(params, 900);
  for (uint32_t x : {0u, 1u, 2u, 3u}) params.push_back(uint8_t(x));  // flag byte, three numbers
  ASSERT_TRUE(ParseNote(params.data(), params.size(), &note));
  EXPECT_EQ(note.maxBacklog, 1u);
  EXPECT_EQ(note.breakBacklog, 3u);
  // The last entry ends in 0x81, a number whose next byte is absent.
  const Bytes malformed[] = {{}, {2}, {2, 0}, {3, 0, 0}, {1, 0x20, 4}, {1, 0, 7}, {2, 0x04, 0x01, 0x81}};
  for (const Bytes& m : malformed) EXPECT_FALSE(ParseNote(m.data(), m.size(), &note)) << m.size();
}
