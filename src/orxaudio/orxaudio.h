// liborxaudio.so: plays the sound of Orx streams, decodes sound streams to PCM
// for callers, and measures this machine's decode speed. All exports answer a
// 32-bit status (0 = success, else one of KXA_*).
#pragma once
#include <cstdint>

extern "C" {

// Some exports also pass on a status from orxsdec unchanged, so a caller can meet numbers outside
// this list.
enum : int32_t {
  KXA_MemErr = 9593,
  KXA_IDUnknown = 17802,
  KXA_UnknownSound = 17806,
  KXA_OldErr = 25978,
  KXA_BadData = 25981,
  KXA_BadStream = 25995,
  KXA_InitErr = 30075,
  KXA_BadHandle = 30076,
  KXA_BadOpen = 30078,
  KXA_CodeCheck = 30081,
  KXA_BadHardware = 30082,
  KXA_NoDevice = 30083,
  KXA_HardwareFail = 30085,
  KXA_SysErr = 30087,
  KXA_SysFail = 30088,
  KXA_BadCaps = 30089,
  KXA_TooManySounds = 30093,
  // A segment does not fit one 40000-byte chunk; the largest payload a stream stores is 39996
  // bytes.
  KXA_CheckSeg = 30095,
  // The stream's own table of 40 chunks is full, whereas KXA_MemErr means that an allocation
  // failed.
  KXA_CellMemErr = 30096,
  // KxAInputSegment answers this once the end is marked; KxAInputStream then takes nothing and
  // answers 0.
  KXA_BadAppend = 30097,
  KXA_EOF = 30098,
  // The stored blocks ran out with no end block met. A raw decode can go on from the same place
  // after more input.
  KXA_OutOfData = 30099,
  KXA_DeviceActive = 30100,
  // Another stream holds the device, so only that stream may release it.
  KXA_DeviceHeld = 30101,
};

// Report states and stop reasons.
enum : int32_t { KXA_STATE_IDLE = 0, KXA_STATE_PLAYING = 1, KXA_STATE_STOPPED = 2 };
// END is set by the heartbeat when output has finished, ERROR by a failed KxAStartPlay, and
// TERMINATED when a call cuts a play short.
enum : int32_t { KXA_STOP_END = 1, KXA_STOP_ERROR = 2, KXA_STOP_TERMINATED = 4 };

struct KxAPCMSettings {
  int32_t size;
  int32_t startMs;
  int32_t sampleBits;  // 8 or 16; 0 = 16
  int32_t rate;        // 8000, 11025 or 22050; 0 = 8000
};

struct KxADeviceCaps {
  int32_t size;     // 12
  int32_t present;
  int32_t formats;  // format codes 1, 2, 4, 8, 16, 32
};

struct KxADeviceSettings {
  int32_t size;
  int32_t bufferCount;  // 0 = 4
  int32_t bufferBytes;  // 0 = a quarter second
  int32_t formatMask;   // 0 = every present format
};

struct KxADeviceReport {
  int32_t size;  // 16
  int32_t started;
  int32_t positionMs;
  int32_t freeBuffers;
};

struct KxaPcmDecoder;
struct KxaRawDecode;
struct KxaDirectDevice;

int32_t KxAStartUp();
int32_t KxAShutDown();
int32_t KxASet(const char* name, const char* value);
int32_t KxAHeartbeat();
// Reports take the caller's block size: a short block gets the leading words, a long one zeros
// after the last word.
int32_t KxAStatus(void* block, int32_t size);
int32_t KxAGetVolume(uint32_t* words);
int32_t KxASetVolume(const uint32_t* words);
int32_t KxADoTest(void* block, int32_t size);

// An id counts up from 1 and 0 stands for no stream, so 0 can mark an empty variable in the
// caller.
int32_t KxAOpen(uint32_t* id);
int32_t KxAClose(uint32_t id);
int32_t KxASetPlayParameters(uint32_t id, const void* block, int32_t size);
int32_t KxAInputSegment(uint32_t id, int32_t type, const void* data, int32_t length);
int32_t KxAInputStream(uint32_t id, const void* data, int32_t length, int32_t* used);
int32_t KxASetEOFMark(uint32_t id);
// The start is rounded up to whole blocks, so the reported position can begin after startMs.
int32_t KxAStartPlay(uint32_t id, int32_t startMs);
int32_t KxATerminatePlay(uint32_t id, int32_t* position);
// The position in the report counts from the start of the sound, including what startMs skipped.
int32_t KxAGetReport(uint32_t id, void* block, int32_t size);
int32_t KxAGetDevice(uint32_t id);
int32_t KxAReleaseDevice(uint32_t id);
int32_t KxAGetStreamInfo(const void* data, int32_t length, int32_t* playMs);
int32_t KxARawDecodeInit(uint32_t id, int32_t format, int32_t startMs, int32_t* blockSize, int32_t* skippedMs,
                         KxaRawDecode** handle);
// A buffer smaller than the blockSize from KxARawDecodeInit yields 0 bytes and status 0, so a loop
// over it makes no progress.
int32_t KxARawDecodeGetData(KxaRawDecode* handle, int32_t bufferSize, void* buffer, int32_t* produced);
int32_t KxARawDecodeDone(KxaRawDecode* handle);

int32_t KxAPCMOpen(KxaPcmDecoder** decoder, const KxAPCMSettings* settings);
int32_t KxAPCMDecode(KxaPcmDecoder* decoder, const void* data, int32_t length, void* output, int32_t outputSize,
                     int32_t* produced, int32_t* taken);
int32_t KxAPCMClose(KxaPcmDecoder* decoder);
int32_t KxAAuxOpen(KxaPcmDecoder** decoder);
int32_t KxAAuxDecode(KxaPcmDecoder* decoder, const void* data, int32_t length, int32_t capacity, int32_t* timeMs,
                     int32_t* breaks, int32_t* count, int32_t* taken);
int32_t KxAAuxClose(KxaPcmDecoder* decoder);

int32_t KxADeviceGetCaps(KxADeviceCaps* caps);
int32_t KxADeviceOpen(KxaDirectDevice** device, const KxADeviceSettings* settings);
int32_t KxADeviceInputPCM(KxaDirectDevice* device, const void* data, int32_t length, int32_t wholeBuffers,
                          int32_t* taken);
int32_t KxADeviceStartPlay(KxaDirectDevice* device);
int32_t KxADeviceStopPlay(KxaDirectDevice* device, int32_t* position);
int32_t KxADevicePausePlay(KxaDirectDevice* device);
int32_t KxADeviceResumePlay(KxaDirectDevice* device);
int32_t KxADeviceGetReport(KxaDirectDevice* device, KxADeviceReport* report);
int32_t KxADeviceClose(KxaDirectDevice* device);

}  // extern "C"
