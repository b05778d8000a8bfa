// A MIDI player without a MIDI device: streams exist and take their segments,
// nothing ever plays.
#include "orxmidi/orxmidi.h"

#include <cstring>
#include <set>

namespace {
std::set<uint32_t> g_streams;
// KxMDShutDown leaves this counter running, so a handle from before a shutdown does not match a
// newly opened stream until the 32-bit count wraps.
uint32_t g_last = 0;
bool Known(uint32_t s) { return g_streams.count(s) != 0; }
}  // namespace

extern "C" {

int32_t KxMDStartUp() { return 0; }
int32_t KxMDShutDown() {
  // Streams still open are forgotten here; later calls with their handles answer KXMD_BADSTREAM.
  g_streams.clear();
  return 0;
}
// First word: 0, no MIDI device present.
int32_t KxMDStatus(void* block, int32_t size) {
  if (block && size > 0) std::memset(block, 0, size_t(size));
  return 0;
}
int32_t KxMDOpen(uint32_t* stream) {
  if (!stream) return KXMD_BADSTREAM;
  *stream = ++g_last;
  g_streams.insert(*stream);
  return 0;
}
// erase returns how many entries it removed, so closing the same handle twice fails the second
// time.
int32_t KxMDClose(uint32_t s) { return g_streams.erase(s) ? 0 : KXMD_BADSTREAM; }
int32_t KxMDInputSegment(uint32_t s, int32_t, const void*, int32_t) { return Known(s) ? 0 : KXMD_BADSTREAM; }
int32_t KxMDSetEOFMark(uint32_t s) { return Known(s) ? 0 : KXMD_BADSTREAM; }
int32_t KxMDSetPlayParameters(uint32_t s, const void*, int32_t) { return Known(s) ? 0 : KXMD_BADSTREAM; }
// An unknown handle is told apart from the missing device, so callers can distinguish the two
// failures.
int32_t KxMDGetDevice(uint32_t s) { return Known(s) ? KXMD_NOTAVAILABLE : KXMD_BADSTREAM; }
int32_t KxMDReleaseDevice(uint32_t s) { return Known(s) ? 0 : KXMD_BADSTREAM; }
int32_t KxMDStartPlay(uint32_t s, int32_t) { return Known(s) ? KXMD_NOTAVAILABLE : KXMD_BADSTREAM; }
int32_t KxMDTerminatePlay(uint32_t s, int32_t* position) {
  // The position is written even when the handle is unknown.
  if (position) *position = 0;
  return Known(s) ? 0 : KXMD_BADSTREAM;
}
int32_t KxMDHeartbeat() { return 0; }
// The 24-byte report: idle, position 0, nothing buffered.
int32_t KxMDGetReport(uint32_t s, void* block, int32_t size) {
  if (block && size > 0) std::memset(block, 0, size_t(size));
  return Known(s) ? 0 : KXMD_BADSTREAM;
}
int32_t KxMDGetVolume(uint32_t* words) {
  // The caller must provide room for two words; both are zeroed although the call reports failure.
  if (words) words[0] = words[1] = 0;
  return KXMD_NOTAVAILABLE;
}
int32_t KxMDSetVolume(const uint32_t*) { return KXMD_NOTAVAILABLE; }

}  // extern "C"
