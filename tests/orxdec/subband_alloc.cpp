// The decoder's allocation pair for the codec blocks compiled into the
// tests (the library keeps its own hidden).
#include <cstdlib>
#include <cstring>

#include "orxdec/decoder.h"

namespace orxdec {

void *DxAlloc(size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }
void DxFree(void *p) { std::free(p); }

}  // namespace orxdec
