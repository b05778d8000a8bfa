// orxplay's inner records: the libraries below, the record reader, the note
// record, the image track and the player record.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "orxplay/orxplay.h"

namespace kxp {

// Calls into the libraries below, resolved from the copies beside this one.
struct TimedApi {  // orxaudio and orxmidi share one shape of stream calls
  int32_t (*Open)(uint32_t*);
  int32_t (*Close)(uint32_t);
  int32_t (*Input)(uint32_t, int32_t, const void*, int32_t);
  int32_t (*SetEOF)(uint32_t);
  int32_t (*SetParams)(uint32_t, const void*, int32_t);
  int32_t (*GetDevice)(uint32_t);
  int32_t (*ReleaseDevice)(uint32_t);
  int32_t (*StartPlay)(uint32_t, int32_t);
  int32_t (*Terminate)(uint32_t, int32_t*);
  int32_t (*Heartbeat)();
  int32_t (*GetReport)(uint32_t, void*, int32_t);
  int32_t (*StartUp)();
  int32_t (*ShutDown)();
  int32_t (*Status)(void*, int32_t);
};
struct DecApi {
  uint32_t (*CreateContext)(DecompressContext**, const KxDecompressParams*);
  uint32_t (*DestroyContext)(DecompressContext*);
  uint32_t (*Create)(KxDecompressorHandle*, DecompressContext*, const KxDecompressParams*);
  uint32_t (*Block)(KxDecompressorHandle, const uint8_t*, uint32_t, int32_t*);
  uint32_t (*GetImage)(KxDecompressorHandle, KxHandle*);
  uint32_t (*GetMask)(KxDecompressorHandle, KxHandle*);
  uint32_t (*GetInfo)(KxDecompressorHandle, KxDecompressInfo*);
  uint32_t (*ImageInfo)(const uint8_t*, uint32_t, KxImageInfo*);
  uint32_t (*Destroy)(KxDecompressorHandle);
  void* (*Lock)(KxHandle);
  uint32_t (*Unlock)(KxHandle);
  // the lossless decompressor
  uint32_t (*LlQuery)(const uint8_t*, uint32_t, KxLosslessStatus*);
  uint32_t (*LlCreate)(LosslessDecompressor**);
  uint32_t (*LlReset)(LosslessDecompressor*);
  uint32_t (*LlBlock)(LosslessDecompressor*, const uint8_t*, uint32_t, uint8_t*, uint32_t, KxLosslessStatus*);
  uint32_t (*LlPartitionReset)(LosslessDecompressor*);
  uint32_t (*LlDestroy)(LosslessDecompressor*);
};
struct ShowApi {
  int32_t (*StreamInfo)(const void*, int32_t, void*);
  int32_t (*Open)(uint32_t*, const void*);
  int32_t (*Input)(uint32_t, const void*, int32_t);
  int32_t (*Close)(uint32_t);
  int32_t (*Start)(uint32_t);
  int32_t (*Stop)(uint32_t);
  int32_t (*Pause)(uint32_t);
  int32_t (*Resume)(uint32_t);
  int32_t (*Sound)(uint32_t, int32_t);
  int32_t (*SetTime)(uint32_t, int32_t);
  int32_t (*GetTime)(uint32_t, int32_t*);
  int32_t (*GetReport)(uint32_t, void*);
  int32_t (*GetImage)(uint32_t, void**);
};
struct Libraries {
  bool loaded = false;
  DecApi dec{};
  TimedApi audio{}, midi{};
  int32_t (*AudioDoTest)(void*, int32_t) = nullptr;
  ShowApi show{};
};
// Loads every library below once; false when one of them is missing.
bool LoadLibraries();
Libraries& Libs();

// Codes of the libraries below in this library's terms.
int32_t TranslateDec(uint32_t code);
int32_t TranslateShow(int32_t code);

// ---- stream records ----
constexpr int kFiller = 999;
constexpr size_t kRecordBuffer = 36000;

struct Record {
  const uint8_t* at;
  int type;
  size_t total;
  const uint8_t* payload;
  size_t length;
};

// Splits the record at p (avail bytes held): false while it is incomplete.
bool SplitRecord(const uint8_t* p, size_t avail, Record* r);

class RecordReader {
 public:
  bool Create(size_t size);
  void Destroy();
  size_t Append(const uint8_t* data, size_t n);
  bool Next(Record* r);
  bool Empty() const { return read_ == fill_; }

 private:
  uint8_t* buf_ = nullptr;
  size_t size_ = 0, fill_ = 0, read_ = 0, header_ = 8;
};

// A big-endian number of 7-bit groups; false when malformed or cut short.
bool ReadNumber(const uint8_t*& p, const uint8_t* end, uint32_t* v);

struct Note {
  int version;
  bool lengthsAbsent, hasImage, hasAudio, hasMidi;
  uint32_t audioBacklog, midiBacklog, audioLength, midiLength, count, mode, modeValue;
  bool hasAudioParams;
  uint32_t maxBacklog, originalBacklog, breakBacklog;
  bool bothFlag;
};
bool ParseNote(const uint8_t* p, size_t n, Note* note);
// Finds and parses the first note record of a whole stream: 0 found, 1 none, -1 malformed.
int FindNote(const uint8_t* data, size_t n, Note* note, bool* sawType64);

// ---- the player ----
struct ImageHolder {
  KxHandle handle;
  int32_t width, height, bits;
};

struct ImageTrack {
  KxDecompressParams params;
  struct Context {
    DecompressContext* handle;
    int uses;
  } * context;
  KxDecompressorHandle dec;
  bool produced;
  ImageHolder image, mask;
};

struct ImageProgress {
  bool valid, changed;
  int32_t transparent;
  int32_t left, top, right, bottom;
  int32_t complete;
  uint32_t tag;
};

struct SharedPalette {
  uint8_t entries[1024];
  uint32_t count;
  int uses;
};

struct TimedTrack {
  bool present, open, device, playing, pending, eofSent;
  int32_t pendingPos;
  uint32_t id;
  int32_t params[5];
};

struct VolumeEvent {
  uint32_t time;
  int32_t audio, midi;
  bool audioAbsolute, midiAbsolute;
};

}  // namespace kxp

struct KxPlayer {
  uint32_t records;
  KxpOpenParams params;
  uint8_t* paletteTable;
  uint32_t paletteCount;
  bool paletteSharing;
  kxp::SharedPalette* shared;
  uint32_t show;
  uint8_t* showImage4;  // the 4-bit copy of the show's picture, for depth 4
  const uint8_t* showSource;  // the show's picture that copy is made from
  kxp::Note note;
  bool noteSeen;
  bool noImage, showMode, decided, foreign, eof, consumed, startPending, pausePending;
  kxp::ImageTrack* track;
  bool imageKnown, newImage;
  int32_t transparent;
  int32_t left, top, right, bottom;
  uint32_t tag;
  int32_t complete;
  kxp::RecordReader reader;
  uint8_t* probe;
  size_t probeFill;
  uint64_t fed;
  // timed tracks
  bool timed, hasTimed, playing, paused, released, endReached;
  int32_t kept;
  kxp::TimedTrack audio, midi;
  kxp::VolumeEvent volume[20];
  int volumeCount;
  intptr_t uiLong;
};
