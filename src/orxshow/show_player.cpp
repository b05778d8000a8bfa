// A slide-show player that finds no show in any stream.
#include "orxshow/orxshow.h"

#include <cstring>

namespace {
// Zeroes a block whose first word gives its size, keeping that word.
void ClearSized(void* block, int32_t cap) {
  int32_t size = 0;
  std::memcpy(&size, block, 4);
  if (size > cap) size = cap;
  if (size > 4) std::memset(static_cast<char*>(block) + 4, 0, size_t(size - 4));
}
}  // namespace

extern "C" {

// Word 12 set: the header question is settled; word 16 zero: not a show.
int32_t KxSGetStreamInfo(const void* data, int32_t length, void* info) {
  if (!data || length < 0 || !info) return KXS_BADARG;
  ClearSized(info, 96);
  int32_t size = 0;
  std::memcpy(&size, info, 4);
  if (size >= 16) {
    int32_t one = 1;
    std::memcpy(static_cast<char*>(info) + 12, &one, 4);
  }
  return 0;
}
int32_t KxSOpen(uint32_t* show, const void*) {
  if (show) *show = 0;
  return KXS_NOTAVAILABLE;
}
int32_t KxSInputStream(uint32_t, const void*, int32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSClose(uint32_t) { return 0; }
int32_t KxSStartShow(uint32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSStopShow(uint32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSPauseShow(uint32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSResumeShow(uint32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSSound(uint32_t, int32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSSetTimePosition(uint32_t, int32_t) { return KXS_NOTAVAILABLE; }
int32_t KxSGetTimePosition(uint32_t, int32_t* ms) {
  if (ms) *ms = 0;
  return KXS_NOTAVAILABLE;
}
int32_t KxSGetReport(uint32_t, void* report) {
  if (report) ClearSized(report, 88);
  return KXS_NOTAVAILABLE;
}
int32_t KxSGetImage(uint32_t, void** dib) {
  if (dib) *dib = nullptr;
  return KXS_NOTAVAILABLE;
}

}  // extern "C"
