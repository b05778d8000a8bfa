// liborxplay.so loaded by path with its exports resolved by name, the sound
// library's driven virtual device beside it, and helpers to build streams.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../orxdec/dib_rgb.h"
#include "orxplay/orxplay.h"

namespace kxptest {

using Bytes = std::vector<uint8_t>;

struct Api {
#define KXP_FN(name) decltype(&::name) name = nullptr;
  KXP_FN(KxpStartUp) KXP_FN(KxpShutDown) KXP_FN(KxpOpen) KXP_FN(KxpClose) KXP_FN(KxpInputStream)
  KXP_FN(KxpSetEOFMark) KXP_FN(KxpHeartBeat) KXP_FN(KxpGetReport) KXP_FN(KxpGetImage) KXP_FN(KxpGetMask)
  KXP_FN(KxpGetPalette) KXP_FN(KxpStartPlay) KXP_FN(KxpStopPlay) KXP_FN(KxpPausePlay) KXP_FN(KxpResumePlay)
  KXP_FN(KxpReleaseSound) KXP_FN(KxpResumeSound) KXP_FN(KxpSetPosition) KXP_FN(KxpGetPosition)
  KXP_FN(KxpSetUiHook) KXP_FN(KxpGetUiHook) KXP_FN(KxpSetUiReportHook) KXP_FN(KxpSetUiLong) KXP_FN(KxpGetUiLong)
  KXP_FN(KxpAlloc) KXP_FN(KxpFree) KXP_FN(KxpReAlloc) KXP_FN(KxpQueryStream) KXP_FN(KxpGetORXNote) KXP_FN(KxpDoTest)
  KXP_FN(KxpLosslessQuery) KXP_FN(KxpLosslessCreate) KXP_FN(KxpLosslessDestroy) KXP_FN(KxpLosslessReset)
  KXP_FN(KxpLosslessBlock) KXP_FN(KxpLosslessPartitionReset)
#undef KXP_FN
  // orxdec, for reference decodes and the DIBs
  uint32_t (*InitDecompress)(KxDecompressorHandle*, const KxDecompressParams*) = nullptr;
  uint32_t (*DecompressBlock)(KxDecompressorHandle, const uint8_t*, uint32_t, int32_t*) = nullptr;
  uint32_t (*DecGetImage)(KxDecompressorHandle, KxHandle*) = nullptr;
  uint32_t (*DestroyDecompressor)(KxDecompressorHandle) = nullptr;
  void* (*GlobalLock)(KxHandle) = nullptr;
  uint32_t (*GlobalUnlock)(KxHandle) = nullptr;
  uint32_t (*GlobalFree)(KxHandle) = nullptr;
  // orxaudio and its virtual device
  int32_t (*AStartUp)() = nullptr;
  int32_t (*AShutDown)() = nullptr;
  int32_t (*AStatus)(void*, int32_t) = nullptr;
  void (*UseVirtual)(const char*, bool) = nullptr;
  void (*Advance)(int) = nullptr;
};

// Loads the libraries once; a missing one fails the test that asks.
const Api& Lib();
// The libraries in another folder (copies loaded apart from the first ones).
Api LoadApi(const std::string& dir);

// A fresh player library over the driven virtual device recording to a file.
class PlayerTest : public ::testing::Test {
 protected:
  std::string wav;
  const Api& L = Lib();
  void SetUp() override;
  void TearDown() override;
  KxpPlayer Open(KxpOpenParams p);
  KxpReport Report(KxpPlayer pl);
  // Drives the device clock in steps with a heartbeat after each.
  void Run(KxpPlayer pl, int ms, int step = 100);
  // orxaudio's status words: [2] is 1 while a stream plays on the device.
  std::vector<int32_t> AudioStatus();
};

KxpOpenParams ProgramParams();  // the block the program fills
Bytes ReadFile(const std::string& path);
std::string Fixture(const std::string& name);
// A DIB's pixels as top-down RGB.
Bytes DibRgb(const Api& L, KxHandle h, int* w = nullptr, int* hh = nullptr);
// A number in the 7-bit group form.
void PutNumber(Bytes& out, uint32_t v);
// Samples of a 16-bit WAV file and its rate.
std::vector<int16_t> ReadWav(const std::string& path, int* rate);

}  // namespace kxptest
