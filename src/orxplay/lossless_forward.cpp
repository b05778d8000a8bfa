// The lossless decompressor of orxdec, offered through this library: the
// arguments pass unchanged, the answers come back in this library's codes.
#include "orxplay/player.h"

using namespace kxp;

namespace {

// A too-small caller's block means something else for query and block
// (where the caller gave the room) than for the other calls.
int32_t TranslateLossless(uint32_t code, bool sized) {
  switch (code) {
    case 0: return 0;
    case KX_ERR_MEMORY: return KXP_ERR_MEM;
    case KX_ERR_PARAM: return sized ? KXP_ERR_SMALLBLOCK : KXP_ERR_BADARG;
    case KX_ERR_LL_PARAM: return KXP_ERR_BADARG;
    case KX_ERR_DATA: return KXP_ERR_BADDATA;
    case KX_ERR_INCOMPLETE: case KX_ERR_LL: return KXP_ERR_NOTREADY;
    default: return KXP_ERR_CODECHECK;
  }
}

const DecApi* Dec() { return LoadLibraries() ? &Libs().dec : nullptr; }

}  // namespace

extern "C" {

int32_t KxpLosslessQuery(const uint8_t* data, uint32_t length, KxLosslessStatus* status) {
  const DecApi* d = Dec();
  return d ? TranslateLossless(d->LlQuery(data, length, status), true) : KXP_ERR_INIT;
}
int32_t KxpLosslessCreate(LosslessDecompressor** out) {
  const DecApi* d = Dec();
  return d ? TranslateLossless(d->LlCreate(out), false) : KXP_ERR_INIT;
}
uint32_t KxpLosslessDestroy(LosslessDecompressor* dec) {
  const DecApi* d = Dec();
  return d ? d->LlDestroy(dec) : uint32_t(KXP_ERR_INIT);
}
int32_t KxpLosslessReset(LosslessDecompressor* dec) {
  const DecApi* d = Dec();
  return d ? TranslateLossless(d->LlReset(dec), false) : KXP_ERR_INIT;
}
int32_t KxpLosslessBlock(LosslessDecompressor* dec, const uint8_t* input, uint32_t length, uint8_t* output,
                         uint32_t space, KxLosslessStatus* status) {
  const DecApi* d = Dec();
  return d ? TranslateLossless(d->LlBlock(dec, input, length, output, space, status), true) : KXP_ERR_INIT;
}
int32_t KxpLosslessPartitionReset(LosslessDecompressor* dec) {
  const DecApi* d = Dec();
  return d ? TranslateLossless(d->LlPartitionReset(dec), false) : KXP_ERR_INIT;
}

}  // extern "C"
