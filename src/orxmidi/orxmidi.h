// orxmidi: the MIDI player orxplay loads. This system has no MIDI output: the
// player accepts MIDI segments (so routing goes on) and plays nothing; taking
// the device or starting play answers KXMD_NOTAVAILABLE.
#pragma once
#include <cstdint>

extern "C" {

enum : int32_t { KXMD_NOMEM = 9993, KXMD_BADSTREAM = 9994, KXMD_NOTAVAILABLE = 9995 };

int32_t KxMDStartUp();
int32_t KxMDShutDown();
int32_t KxMDStatus(void* block, int32_t size);
int32_t KxMDOpen(uint32_t* stream);
int32_t KxMDClose(uint32_t stream);
int32_t KxMDInputSegment(uint32_t stream, int32_t type, const void* data, int32_t length);
int32_t KxMDSetEOFMark(uint32_t stream);
int32_t KxMDSetPlayParameters(uint32_t stream, const void* block, int32_t size);
int32_t KxMDGetDevice(uint32_t stream);
int32_t KxMDReleaseDevice(uint32_t stream);
int32_t KxMDStartPlay(uint32_t stream, int32_t position);
int32_t KxMDTerminatePlay(uint32_t stream, int32_t* position);
int32_t KxMDHeartbeat();
int32_t KxMDGetReport(uint32_t stream, void* block, int32_t size);
int32_t KxMDGetVolume(uint32_t* words);
int32_t KxMDSetVolume(const uint32_t* words);

}  // extern "C"
