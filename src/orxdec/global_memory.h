// orxdec's own movable memory blocks (the DIBs it hands out).
#pragma once

#include <cstddef>

#include "orxdec/orxdec.h"

namespace orxdec {
KxHandle GlobalAllocZero(size_t bytes);
bool GlobalValid(KxHandle h);
}  // namespace orxdec
