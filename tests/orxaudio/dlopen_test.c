/* Loads liborxaudio.so by its absolute path and calls exports by name: a
   table of calls and the status each must answer. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* These signatures are written out because the test does not include the library's header. They
   must match the exports exactly, since neither the compiler nor dlsym can check them. */
typedef int32_t (*Fn0)(void);
typedef int32_t (*FnSet)(const char*, const char*);
typedef int32_t (*FnId)(uint32_t);
typedef int32_t (*FnOpen)(uint32_t*);
typedef int32_t (*FnSeg)(uint32_t, int32_t, const void*, int32_t);
typedef int32_t (*FnRep)(uint32_t, void*, int32_t);
typedef int32_t (*FnPos)(uint32_t, int32_t*);
typedef int32_t (*FnPcm)(void*, const void*, int32_t, void*, int32_t, int32_t*, int32_t*);

static void* lib;
/* Looks up one export and ends the program if it is missing, so no null function pointer is ever
   called. */
static void* sym(const char* name) {
  void* p = dlsym(lib, name);
  if (!p) {
    fprintf(stderr, "missing export %s\n", name);
    exit(1);
  }
  return p;
}

/* Takes the library's directory as its argument. Exits with 2 without one, with 1 when loading or
   a check fails, and with 0 when every status matches. */
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char path[4096];
  snprintf(path, sizeof path, "%s/liborxaudio.so", argv[1]);
  /* RTLD_NOW resolves the library's function references while loading, so a missing dependency
     fails here and not in the middle of a call. RTLD_LOCAL keeps its names out of the global
     scope. */
  lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  FnSet set = (FnSet)sym("KxASet");
  FnId close_ = (FnId)sym("KxAClose"), eof = (FnId)sym("KxASetEOFMark"), getdev = (FnId)sym("KxAGetDevice");
  FnOpen open_ = (FnOpen)sym("KxAOpen");
  FnSeg seg = (FnSeg)sym("KxAInputSegment");
  FnRep rep = (FnRep)sym("KxAGetReport");
  FnPos term = (FnPos)sym("KxATerminatePlay");
  FnPcm pcm = (FnPcm)sym("KxAPCMDecode");
  Fn0 hb = (Fn0)sym("KxAHeartbeat");
  uint32_t id = 0;
  int32_t block[8], pos;
  const uint8_t hdr[] = {4, 'H', 1, 1, 20};
  if (open_(&id) != 0) return 1;
  /* The calls run while the table is being filled, and their results are stored beside the
     expected statuses. Those are plain numbers, so a changed value in the library shows up here.
     The bad block is the 5-byte header cut to 3 bytes: its length byte promises 4 more but only 2
     follow. */
  struct {
    const char* what;
    int32_t got, want;
  } cases[] = {
      {"KxASet samplerate 22", set("samplerate", "22"), 0},
      {"KxASet SampleRate 16", set("SampleRate", "16"), 25981},
      {"KxASet unknown name", set("Loudness", "1"), 25981},
      {"KxAInputSegment header", seg(id, 55, hdr, 5), 0},
      {"KxAInputSegment bad block", seg(id, 55, hdr, 3), 25995},
      {"KxASetEOFMark", eof(id), 0},
      {"KxAInputSegment after end", seg(id, 55, hdr, 5), 30097},
      {"KxAGetReport", rep(id, block, 24), 0},
      {"KxAClose unknown", close_(999), 17806},
      {"KxAGetReport unknown", rep(999, block, 24), 17806},
      {"KxATerminatePlay unknown", term(999, &pos), 17806},
      {"KxAGetDevice unknown", getdev(999), 17806},
      {"KxAPCMDecode null", pcm(NULL, NULL, 0, NULL, 0, NULL, NULL), 30076},
      {"KxAHeartbeat", hb(), 0},
      {"KxAClose", close_(id), 0},
  };
  /* A mismatch does not end the loop, so one run reports all the wrong statuses. */
  int failed = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    if (cases[i].got != cases[i].want) {
      fprintf(stderr, "%s: %d, expected %d\n", cases[i].what, cases[i].got, cases[i].want);
      failed = 1;
    }
  /* The function pointers are dead after this, but the table already holds plain results. */
  dlclose(lib);
  return failed;
}
