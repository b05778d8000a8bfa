// The block codec's coding blocks: code-table descriptions, the decoders
// built from them with their symbol rules, symbol runs, DCT coefficients,
// the sign fold, and the quantisation and level tables.
#pragma once

#include <cstdint>

#include "orxdec/entropy.h"

namespace orxdec {

constexpr uint32_t kBlockBadTable = 9;  // a description that cannot be a code
constexpr uint32_t kBlockBadCode = 6;   // bits that match no code, or a run past the block

// One code-table slot: counts of the code lengths 1 to 16 and the symbols in
// the order read.
struct BlockSlot {
  uint16_t count[kMaxCodeLength + 1];
  uint8_t symbols[256];
  uint32_t total;
};

// A decoder built from a slot; a zero run that went past the last request
// is written first by the next.
struct BlockCode {
  PrefixCode code;
  bool built;
  uint32_t zeros;
};

enum class BlockRule { kDc, kAc, kGeneral };

// Reads one description MSB first; 0 or kBlockBadTable. Running out of bits
// shows in r.overrun.
uint32_t BlockCodeTableRead(BitReader &r, BlockSlot *slot);
// 0, or non-zero when the slot breaks the rule or is not a code; with
// `tolerate_incomplete` a code with unused space is kept.
uint32_t BlockCodeBuild(const BlockSlot &slot, BlockRule rule, bool tolerate_incomplete, BlockCode *code);

// `count` symbols: literals 1 to 239, 240 one zero, 241 to 255 runs of 2 to
// 16 zeros. In wide mode a literal of 8 or more takes 3 more bits. 0 or
// kBlockBadCode.
uint32_t BlockSymbolsDecode(BitReader &r, BlockCode &code, uint16_t *out, bool wide, uint32_t count);

// `blocks` blocks of `ac` AC coefficients each, 64 zigzag slots a block.
// `dc` may be null (no DC symbols). 0 or kBlockBadCode.
uint32_t BlockCoefficientsDecode(BitReader &r, const BlockCode *dc, const BlockCode &ac, uint32_t blocks,
                                 uint32_t count, int16_t *out);

// Even v -> v/2, odd v -> -(v+1)/2.
inline int32_t BlockSignFold(uint32_t v) { return (v & 1u) ? -static_cast<int32_t>((v + 1) / 2) : static_cast<int32_t>(v / 2); }

// Natural index of zigzag position k.
extern const uint8_t kBlockZigzag[64];
// The base quantisation table in zigzag order.
extern const uint16_t kBlockBaseQuant[64];

void BlockQuantTable(uint32_t quality, uint16_t out[64]);

// Reconstruction levels of the 63 AC positions.
struct BlockLevels {
  uint8_t count[63];
  int16_t level[63][35];
};
void BlockLevelsBuild(uint32_t quality, BlockLevels *t);
// Level v (v >= 0) of AC position j; beyond the table the levels go on in
// the same steps.
int32_t BlockLevelOf(const BlockLevels &t, uint32_t quality, uint32_t j, uint32_t v);

}  // namespace orxdec
