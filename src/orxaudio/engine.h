// The one process-wide engine of orxaudio and what its parts share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orxaudio/orxaudio.h"
#include "orxsdec/orxsdec.h"
#include "platform/sound/xvt_wave.h"

namespace kxa {

constexpr int kSlots = 128;
constexpr int kChunks = 40;
constexpr int kChunkBytes = 40000;
constexpr int kMemEntries = 200;
constexpr int kBuffers = 4;
constexpr int kBufferBytes = 44000;

// orxsdec, loaded from beside this library.
struct SdecApi {
  void* lib = nullptr;
  decltype(&KxaDecodeHook) Hook;
  decltype(&KxaDecodeUnhook) Unhook;
  decltype(&KxaSpeechHeaderUnpack) HeaderUnpack;
  decltype(&KxaDecodeWorkSpaceNeeded) WorkSpaceNeeded;
  decltype(&KxaDecodeCreate) Create;
  decltype(&KxaDecodeDestroy) Destroy;
  decltype(&KxaDecodeBlock) Block;
  decltype(&KxaDBlockQuery) Query;
};

struct Chunk {
  uint8_t* data;
  int used, cap, duration;
};

struct Report {
  int32_t state, position, buffered, endMarked, reason, error;
};

struct Slot {
  uint32_t id;
  int chunkCount, chunkCap;
  Chunk* chunks;
  int buffered, storedBytes;
  bool inputStarted, endMarked;
  int32_t state, reason, error, position;
  int32_t params[5];  // rate, size, max, original, break backlog
};

// A place among a stream's stored blocks.
struct Cursor {
  int chunk = 0, entry = 0;  // entry: offset of the current entry in the chunk
  int block = -1;            // offset of the next block in the entry's payload, -1 = entry not entered
};

struct PlayState {
  bool playing = false;
  uint32_t id = 0;
  Slot* slot = nullptr;
  bool deviceActive = false;
  bool decoderCreated = false;
  KxaDecoder* decoder = nullptr;
  KxaDecodeParams params{};
  uint8_t* work = nullptr;
  int workBytes = 0;
  KxaSoundHeader header{};
  Cursor cursor;
  int maxB = 0, origB = 0, breakB = 0;
  int stall = 1;
  int decoded = 0, base = 0;
  bool waiting = false, silentWaiting = false;
  const uint8_t* held = nullptr;
  int heldLen = 0;
};

struct Buffer {
  WaveHeader hdr{};
  uint8_t* data = nullptr;
  bool prepared = false;
  std::atomic<int> idle{1}, done{1};
  int length = 0, duration = 0, link = -1;
};

struct Device {
  bool valid = false;
  int number = 0, channels = 1, formats = 0;
  WaveDevice* handle = nullptr;
  std::atomic<bool> open{false};
  int rate = 0, bps = 1, blockBytes = 0, bufferBytes = 0;
  Buffer buf[kBuffers];
  int queue[kBuffers] = {}, queued = 0, last = -1;
  std::atomic<int> finished{0}, playingBuf{-1};
  std::atomic<uint32_t> startTime{0};
  int highest = 0;
  bool starved = false, waitingBacklog = false, drained = false;
};

struct MemEntry {
  void* block;
  size_t size;
};

struct Engine {
  int count = 0;
  bool initialised = false, deviceUsable = false, decoderHooked = false;
  int formats = 0;
  Slot* slots = nullptr;
  uint32_t lastId = 0;
  PlayState play;
  Device* device = nullptr;
  uint32_t holder = 0;
  uint8_t* scratch = nullptr;
  uint8_t* segWork = nullptr;
  int sampleSize = 0, sampleRate = 0, maxBacklog = 1000, originalBacklog = 4500, breakBacklog = 6000;
  char testOutput[82] = {};
  bool testOutputOn = false;
  MemEntry mem[kMemEntries] = {};
  size_t curBytes = 0, maxBytes = 0;
  int curHandles = 0, maxHandles = 0;
  SdecApi sd{};
};

extern Engine* g_engine;

// Memory of the engine's own work, listed in the engine's table.
void* Alloc(size_t n);
void Free(void* p);

// Stream engine.
Slot* FindSlot(uint32_t id);
int ProduceBlock(uint8_t* out, int blockBytes);
void StopPlay(int reason);
void FreeSlots();
bool NextBlock(const Slot& s, Cursor& c, const uint8_t** block, int* len);
int StoreRecords(Slot* s, const uint8_t* data, int length, int* used, bool sumOnly, int* sumMs);
int ReadRecordHeader(const uint8_t* p, int avail, int* headerLen, int* type, int* payloadLen);

// Wave output.
int ProbeDevice();
void FreeDevice();
int ChooseFormat(const Slot* s);
int FormatRate(int code);
int FormatBits(int code);
int StartOutput(int code);
void ServiceOutput();
int CloseDevice();
int ResetDevice();
int OpenDevice(int code);
int PlayClock(int* ms);
void DeviceCallback(WaveDevice* dev, uint32_t msg, void* user, WaveHeader* hdr, uintptr_t);

// Self-test clock in ms (0 without a counter); tests may replace it.
extern uint32_t (*g_testClock)();
int SelfTest(int code, int* load);

}  // namespace kxa
