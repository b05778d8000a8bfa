// Test encoder: Orx sound streams and segments in the sound block format of
// orxsdec.h, from 16-bit source samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxatest {

struct EncodeOptions {
  int codec = 1;            // 0: 8-bit PCM, 1: IMA ADPCM
  int rate = 2000;          // source rate in Hz (a multiple of 100)
  int blockMs = 240;
  int blocksPerRecord = 4;
  bool end = true;          // close with an end-of-sound block
  std::vector<int> breaks;  // indexes of data blocks flagged as break points
};

// The blocks (each with its length byte): the header, the data, the end.
std::vector<std::vector<uint8_t>> EncodeBlocks(const std::vector<int16_t>& src, const EncodeOptions& o);
// One type-55 payload of the given blocks.
std::vector<uint8_t> SegmentOf(const std::vector<std::vector<uint8_t>>& blocks, size_t from, size_t to);
// A whole stream: header "KX" 3 0, then type-55 records of blocksPerRecord blocks.
std::vector<uint8_t> EncodeStream(const std::vector<int16_t>& src, const EncodeOptions& o);
// Appends one record in the shortest header form.
void AppendRecord(std::vector<uint8_t>& out, int type, const std::vector<uint8_t>& payload);

std::vector<int16_t> Sine(int rate, int ms, double freq, double amplitude);

}  // namespace kxatest
