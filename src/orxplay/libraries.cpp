// The libraries below orxplay, loaded by absolute path from this library's own
// folder (never through the search path), and their codes in orxplay's terms.
#include <dlfcn.h>

#include <string>

#include "orxplay/player.h"

namespace kxp {

namespace {
// The one table for the whole process. LoadLibraries fills it and Libs returns a reference to it
// without checking the load, so a caller must have seen LoadLibraries answer true before using the
// pointers.
Libraries g_libs;
// Set before the first attempt, so a failure is remembered too: later calls answer false at once
// and never retry.
bool g_tried = false;

// Asks dladdr which file holds this very function and swaps that file's name for the given one:
// /a/b/liborxplay.so gives /a/b/liborxdec.so. A path without a slash gives "./" plus the name; a
// failed lookup gives an empty string.
std::string Beside(const char* name) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&Beside), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

// A library that failed to open must not reach dlsym: on Linux a null handle means RTLD_DEFAULT
// and would search the whole process for the name.
template <class F>
bool Get(void* lib, F& fn, const char* name) {
  fn = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  return fn != nullptr;
}

// The sound and MIDI libraries offer the same calls under different prefixes, so one routine
// serves both: "KxA" and "Open" look up KxAOpen. Each joined name is a temporary that lives until
// its Get call returns, which is long enough for dlsym.
bool LoadTimed(void* lib, TimedApi& a, const char* p) {
  auto n = [&](const char* rest) { return std::string(p) + rest; };
  bool ok = true;
  // The &= does not short-circuit, so every pointer gets set, to an address or to null, even after
  // an earlier miss.
  ok &= Get(lib, a.Open, n("Open").c_str());
  ok &= Get(lib, a.Close, n("Close").c_str());
  ok &= Get(lib, a.Input, n("InputSegment").c_str());
  ok &= Get(lib, a.SetEOF, n("SetEOFMark").c_str());
  ok &= Get(lib, a.SetParams, n("SetPlayParameters").c_str());
  ok &= Get(lib, a.GetDevice, n("GetDevice").c_str());
  ok &= Get(lib, a.ReleaseDevice, n("ReleaseDevice").c_str());
  ok &= Get(lib, a.StartPlay, n("StartPlay").c_str());
  ok &= Get(lib, a.Terminate, n("TerminatePlay").c_str());
  ok &= Get(lib, a.Heartbeat, n("Heartbeat").c_str());
  ok &= Get(lib, a.GetReport, n("GetReport").c_str());
  ok &= Get(lib, a.StartUp, n("StartUp").c_str());
  ok &= Get(lib, a.ShutDown, n("ShutDown").c_str());
  ok &= Get(lib, a.Status, n("Status").c_str());
  return ok;
}
}  // namespace

Libraries& Libs() { return g_libs; }

// All or nothing: one missing library or symbol makes the answer false, though the pointers
// already found stay in the table. The handles are not kept, so the libraries stay mapped.
bool LoadLibraries() {
  if (g_tried) return g_libs.loaded;
  g_tried = true;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // these symbols out of other libraries' lookups.
  void* dec = dlopen(Beside("liborxdec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* aud = dlopen(Beside("liborxaudio.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* mid = dlopen(Beside("liborxmidi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* show = dlopen(Beside("liborxshow.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  Libraries& L = g_libs;
  bool ok = true;
  DecApi& d = L.dec;
  ok &= Get(dec, d.CreateContext, "KxCreateDecompressContext");
  ok &= Get(dec, d.DestroyContext, "KxDestroyDecompressContext");
  ok &= Get(dec, d.Create, "KxCreateDecompressor");
  ok &= Get(dec, d.Block, "KxDecompressImageBlock");
  ok &= Get(dec, d.GetImage, "KxGetImage");
  ok &= Get(dec, d.GetMask, "KxGetMask");
  ok &= Get(dec, d.GetInfo, "KxGetDecompressInfo");
  ok &= Get(dec, d.ImageInfo, "KxGetImageInfo");
  ok &= Get(dec, d.Destroy, "KxDestroyDecompressor");
  ok &= Get(dec, d.Lock, "KxGlobalLock");
  ok &= Get(dec, d.Unlock, "KxGlobalUnlock");
  ok &= Get(dec, d.LlQuery, "KxLosslessDecompressQuery");
  ok &= Get(dec, d.LlCreate, "KxLosslessDecompressCreate");
  ok &= Get(dec, d.LlReset, "KxLosslessDecompressReset");
  ok &= Get(dec, d.LlBlock, "KxLosslessDecompressBlock");
  ok &= Get(dec, d.LlPartitionReset, "KxLosslessDecompressPartitionReset");
  ok &= Get(dec, d.LlDestroy, "KxLosslessDecompressDestroy");
  ok &= LoadTimed(aud, L.audio, "KxA");
  ok &= Get(aud, L.AudioDoTest, "KxADoTest");
  ok &= LoadTimed(mid, L.midi, "KxMD");
  ok &= Get(show, L.show.StreamInfo, "KxSGetStreamInfo");
  ok &= Get(show, L.show.Open, "KxSOpen");
  ok &= Get(show, L.show.Input, "KxSInputStream");
  ok &= Get(show, L.show.Close, "KxSClose");
  ok &= Get(show, L.show.Start, "KxSStartShow");
  ok &= Get(show, L.show.Stop, "KxSStopShow");
  ok &= Get(show, L.show.Pause, "KxSPauseShow");
  ok &= Get(show, L.show.Resume, "KxSResumeShow");
  ok &= Get(show, L.show.Sound, "KxSSound");
  ok &= Get(show, L.show.SetTime, "KxSSetTimePosition");
  ok &= Get(show, L.show.GetTime, "KxSGetTimePosition");
  ok &= Get(show, L.show.GetReport, "KxSGetReport");
  ok &= Get(show, L.show.GetImage, "KxSGetImage");
  L.loaded = ok;
  return ok;
}

// Several decoder codes fold into one answer, and an unlisted code becomes KXP_ERR_CODECHECK, so
// no raw decoder number gets out.
int32_t TranslateDec(uint32_t code) {
  switch (code) {
    case 0: return 0;
    case 4398: case 24880: return KXP_ERR_BADDATA;
    case 4411: case 4412: return KXP_ERR_RESOURCE;
    case 8492: return KXP_ERR_MEM;
    case 16685: case 16715: case 16751: return KXP_ERR_BADARG;
    case 20788: case 20789: case 24904: case 24905: return KXP_ERR_UNSUPPORTED;
    case 24888: case 33093: return KXP_ERR_NOTREADY;
    default: return KXP_ERR_CODECHECK;
  }
}

// Translate exactly once. The two number ranges overlap with different meanings: 31683 from the
// show library is KXP_ERR_RESOURCE, but in this library 31683 is KXP_ERR_MIDIDECODER. A second
// pass would turn KXP_ERR_NOTREADY (31679) into KXP_ERR_CODECHECK.
int32_t TranslateShow(int32_t code) {
  switch (code) {
    case 0: return 0;
    case 11193: return KXP_ERR_MEM;
    case 19391: case 31676: return KXP_ERR_BADARG;
    case 19402: case 19403: return KXP_ERR_POSITION;
    case 27578: return KXP_ERR_PREVIOUS;
    case 27581: return KXP_ERR_BADDATA;
    case 27584: case 27592: return KXP_ERR_UNSUPPORTED;
    case 12001: return KXP_ERR_UNSUPPORTED;  // this system's orxshow: "no slide show here"
    case 31675: return KXP_ERR_INIT;
    case 31683: return KXP_ERR_RESOURCE;
    case 31685: return KXP_ERR_NOTREADY;
    case 31686: return KXP_ERR_FULL;
    default: return KXP_ERR_CODECHECK;
  }
}

}  // namespace kxp
