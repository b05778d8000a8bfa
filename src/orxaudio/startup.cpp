// orxaudio's engine record: start-up and shut-down, settings and the profile,
// memory bookkeeping, status, volume and the self-test entry.
#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "orxaudio/engine.h"
#include "platform/sys/xvt_ini.h"

namespace kxa {

// Null means not started. Start-up sets it before it probes the device or allocates, because Alloc
// and Free find their table through it, and the last shut-down clears it after everything that
// depends on it is gone.
Engine* g_engine = nullptr;
namespace {
// Nothing resets this, so later start-ups answer KXA_OldErr without trying again.
bool g_oldErr = false;  // an earlier start-up could not allocate the engine
}

// Finds a free table row before calling calloc, so a full table of 200 rows fails without
// allocating. The memory is zeroed, and start-up relies on that: a slot whose id is 0 counts as
// free.
void* Alloc(size_t n) {
  Engine* e = g_engine;
  if (!e) return nullptr;
  int slot = -1;
  for (int i = 0; i < kMemEntries && slot < 0; ++i)
    if (!e->mem[i].block) slot = i;
  if (slot < 0) return nullptr;
  // The totals count the rounded size: Alloc(10) adds 32 to curBytes.
  size_t size = n < 32 ? 32 : n;
  void* p = std::calloc(1, size);
  if (!p) return nullptr;
  e->mem[slot] = {p, size};
  e->curBytes += size;
  e->curHandles += 1;
  if (e->curBytes > e->maxBytes) e->maxBytes = e->curBytes;
  if (e->curHandles > e->maxHandles) e->maxHandles = e->curHandles;
  return p;
}

// Frees only a block that the table lists. Null and unlisted pointers are ignored, so cleanup
// paths can pass a pointer that was never filled.
void Free(void* p) {
  Engine* e = g_engine;
  if (!e || !p) return;
  for (auto& m : e->mem)
    if (m.block == p) {
      std::free(p);
      e->curBytes -= m.size;
      e->curHandles -= 1;
      m = {};
      return;
    }
}

namespace {

// orxsdec lives beside this library and is loaded by that absolute path.
int HookDecoder(Engine* e) {
  // Looking up the address of a function in this library gives the path this library was loaded
  // from.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&HookDecoder), &info) || !info.dli_fname) return KXA_CodeCheck;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  // /a/liborxaudio.so becomes /a/liborxsdec.so, and a bare file name becomes ./liborxsdec.so.
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/liborxsdec.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return KXA_CodeCheck;
  SdecApi& a = e->sd;
  a.lib = lib;
  bool ok = true;
  // A missing name only clears ok and the lookups go on; Hook is called after them, and only when
  // the whole table is filled.
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
    ok = ok && fn;
  };
  get(a.Hook, "KxaDecodeHook");
  get(a.Unhook, "KxaDecodeUnhook");
  get(a.HeaderUnpack, "KxaSpeechHeaderUnpack");
  get(a.WorkSpaceNeeded, "KxaDecodeWorkSpaceNeeded");
  get(a.Create, "KxaDecodeCreate");
  get(a.Destroy, "KxaDecodeDestroy");
  get(a.Block, "KxaDecodeBlock");
  get(a.Query, "KxaDBlockQuery");
  int st = ok ? a.Hook() : KXA_CodeCheck;
  // Wiping the table also clears lib, so the UnhookDecoder call in start-up's failure path does
  // not close the library a second time.
  if (st != 0) {
    dlclose(lib);
    a = SdecApi{};
    return st;
  }
  e->decoderHooked = true;
  return 0;
}

// Unhook lives in the library, so it must run before dlclose. It is skipped when the hook never
// succeeded.
void UnhookDecoder(Engine* e) {
  if (e->decoderHooked) e->sd.Unhook();
  if (e->sd.lib) dlclose(e->sd.lib);
  e->sd = SdecApi{};
  e->decoderHooked = false;
}

// The rows keep their old pointers, so the engine record has to be deleted straight after this and
// Free must not be called in between.
void FreeAll(Engine* e) {
  for (auto& m : e->mem)
    if (m.block) std::free(m.block);
}

// Leading decimal digits; none give 0.
long Digits(const char* v) {
  // A sign or a space ends the number at once: "-5" gives 0, while "12ms" gives 12.
  long n = 0;
  for (; v && *v >= '0' && *v <= '9'; ++v) n = n * 10 + (*v - '0');
  return n;
}

}  // namespace

// The user's profile: BRELVO_PROFILE, else win.ini in the user folder.
std::string ProfilePath() {
  if (const char* p = std::getenv("BRELVO_PROFILE")) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME")) base = std::string(h) + "/.local/share";
  // With HOME=/home/u and no XDG_DATA_HOME this is /home/u/.local/share/brelvo/win.ini. An empty
  // XDG_DATA_HOME counts as unset.
  return base + "/brelvo/win.ini";
}

// Passes each key through KxASet and ignores the answer. The fallback "0" is refused for
// SampleSize and SampleRate, which leaves them as they were, and selects the built-in default for
// the three backlogs.
void ReadProfile(const char* path) {
  static const char* const kNames[] = {"SampleSize", "SampleRate", "MaxBacklog", "OriginalBacklog",
                                       "BreakBacklog", "TestOutput"};
  for (const char* name : kNames) {
    char value[81];
    xvt_ini_get_string(path, "KXAWv10", name, std::strcmp(name, "TestOutput") == 0 ? "" : "0", value,
                       sizeof value);
    KxASet(name, value);
  }
}

}  // namespace kxa

using namespace kxa;

extern "C" {

// Only the first call builds the engine; later ones raise the count, and each needs its own
// KxAShutDown.
int32_t KxAStartUp() {
  if (g_engine) {
    g_engine->count += 1;
    return 0;
  }
  if (g_oldErr) return KXA_OldErr;
  Engine* e = new (std::nothrow) Engine;
  if (!e) {
    g_oldErr = true;
    return KXA_MemErr;
  }
  g_engine = e;
  // FreeDevice and the decoder's Unhook run while the engine still exists; the memory table is
  // released after them and the record last.
  auto fail = [&](int st) {
    if (e->device) FreeDevice();
    UnhookDecoder(e);
    FreeAll(e);
    delete e;
    g_engine = nullptr;
    return st;
  };
  // No device is no failure: it only leaves the device unusable.
  int st = ProbeDevice();
  // After any other probe failure the engine still stores and decodes streams, but KxAStartPlay
  // answers KXA_HardwareFail.
  if (st == KXA_MemErr) return fail(st);
  e->deviceUsable = st == 0;
  e->slots = static_cast<Slot*>(Alloc(sizeof(Slot) * kSlots));
  if (!e->slots) return fail(KXA_MemErr);
  if ((st = HookDecoder(e)) != 0) return fail(st);
  e->scratch = static_cast<uint8_t*>(Alloc(1024));
  e->segWork = static_cast<uint8_t*>(Alloc(kChunkBytes));
  if (!e->scratch || !e->segWork) return fail(KXA_MemErr);
  e->count = 1;
  e->initialised = true;
  return 0;
}

// Clearing the holder first makes StopPlay close the device instead of only resetting it. The play
// must stop before the slots go, because it points into their chunks, and before the decoder
// library is unloaded, because StopPlay destroys the decoder through it.
int32_t KxAShutDown() {
  Engine* e = g_engine;
  if (!e) return 0;
  if (--e->count > 0) return 0;
  e->holder = 0;
  StopPlay(KXA_STOP_TERMINATED);
  if (e->device) FreeDevice();
  FreeSlots();
  UnhookDecoder(e);
  FreeAll(e);
  delete e;
  g_engine = nullptr;
  return 0;
}

// Names match without regard to case. The backlogs are copied when a play starts, so a change here
// does not affect the one already running.
int32_t KxASet(const char* name, const char* value) {
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  if (!name) return KXA_BadData;
  if (!value) value = "";
  long v = Digits(value);
  if (!strcasecmp(name, "SampleSize")) {
    if (v != 8 && v != 16) return KXA_BadData;
    e->sampleSize = int(v);
  } else if (!strcasecmp(name, "SampleRate")) {
    // Rates are given in short form: 8, 11 and 22 stand for 8000, 11025 and 22050 Hz.
    if (v != 8 && v != 11 && v != 22) return KXA_BadData;
    e->sampleRate = int(v);
  } else if (!strcasecmp(name, "MaxBacklog")) {
    e->maxBacklog = v ? int(v) : 1000;
  } else if (!strcasecmp(name, "OriginalBacklog")) {
    e->originalBacklog = v ? int(v) : 4500;
  } else if (!strcasecmp(name, "BreakBacklog")) {
    e->breakBacklog = v ? int(v) : 6000;
  } else if (!strcasecmp(name, "TestOutput")) {
    size_t n = std::strlen(value);
    // 80 characters, an added backslash and the terminator fill the 82-byte testOutput exactly.
    if (n > 80) return KXA_BadData;
    if (n == 0) {
      e->testOutputOn = false;
      e->testOutput[0] = 0;
    } else {
      std::memcpy(e->testOutput, value, n + 1);
      if (value[n - 1] != '\\') std::strcat(e->testOutput, "\\");
      e->testOutputOn = true;
    }
  } else {
    return KXA_BadData;
  }
  return 0;
}

// The block is cleared before the engine is checked, so it holds zeros even when the answer is
// KXA_InitErr.
int32_t KxAStatus(void* block, int32_t size) {
  if (block && size > 0) std::memset(block, 0, size_t(size));
  Engine* e = g_engine;
  if (!e) return KXA_InitErr;
  if (!block || size <= 0) return 0;
  int32_t w[8] = {e->deviceUsable ? 1 : 0, e->formats, 0, 0, 0, 0, 0, 0};
  const PlayState& p = e->play;
  if (p.playing && p.deviceActive && e->device) {
    int pos = 0;
    PlayClock(&pos);
    // The clock does not include the part skipped at the start: base 1200 and clock 480 give
    // position 1680.
    pos += p.base;
    w[2] = 1;
    w[3] = int32_t(p.id);
    // Never reports more than is stored: a clock reading of 5100 against 5000 ms buffered gives
    // 5000.
    w[4] = pos < p.slot->buffered ? pos : p.slot->buffered;
    w[5] = p.slot->buffered - p.decoded;
    w[6] = e->device->rate == 11025 ? 11 : e->device->rate == 22050 ? 22 : 8;
    w[7] = e->device->bps * 8;
  }
  std::memcpy(block, w, size_t(size < 32 ? size : 32));
  return 0;
}

// The preset 0x8000 stays in both words when there is no engine or device, or when the driver call
// fails.
int32_t KxAGetVolume(uint32_t* words) {
  if (!words) return KXA_BadData;
  words[0] = words[1] = 0x8000;
  Engine* e = g_engine;
  if (!e || !e->device) return KXA_InitErr;
  uint32_t l = 0, r = 0;
  if (xvt_wave_get_volume(e->device->number, &l, &r) != WAVE_OK) return KXA_SysErr;
  words[0] = l;
  words[1] = e->device->channels == 1 ? l : r;
  return 0;
}

int32_t KxASetVolume(const uint32_t* words) {
  Engine* e = g_engine;
  if (!e || !e->device) return KXA_InitErr;
  if (!words) return KXA_BadData;
  return xvt_wave_set_volume(e->device->number, words[0], words[1]) == WAVE_OK ? 0 : KXA_SysErr;
}

// The four words follow the order of kCodes: 1, 4, 2, 8. The first failure ends the run; its word
// becomes 100 and the later ones stay 0.
int32_t KxADoTest(void* block, int32_t size) {
  if (block && size > 0) std::memset(block, 0, size_t(size));
  if (!g_engine) return KXA_InitErr;
  static const int kCodes[4] = {1, 4, 2, 8};
  int32_t loads[4] = {0, 0, 0, 0};
  int answer = 0;
  for (int i = 0; i < 4 && answer == 0; ++i) {
    int load = 100;
    answer = SelfTest(kCodes[i], &load);
    loads[i] = answer ? 100 : load;
  }
  if (block && size > 0) std::memcpy(block, loads, size_t(size < 16 ? size : 16));
  return answer;
}

}  // extern "C"

namespace {
// Load-time start-up and its profile; the matching shut-down at unload.
// (Only the process-wide pair: Linux has no per-thread attach.)
__attribute__((constructor)) void OrxAudioLoad() {
  // This load-time start-up counts as one user, so a caller's matched start-up and shut-down pair
  // does not tear the engine down. The profile is read only on success, since KxASet needs the
  // engine.
  if (KxAStartUp() == 0) kxa::ReadProfile(kxa::ProfilePath().c_str());
}
__attribute__((destructor)) void OrxAudioUnload() { KxAShutDown(); }
}  // namespace
