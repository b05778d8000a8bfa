// The decompressor's parameter block for a depth and flags, for the tests.
#pragma once

#include "orxdec/orxdec.h"

inline KxDecompressParams Params(uint32_t depth, uint32_t flags = 0) {
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depth;
  p.flags = flags;
  return p;
}
