/* Loads liborxdec.so by path, binds its exports by name and drives a table of
 * cases, each reaching one status code, as a C caller would. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "orxdec/orxdec.h"

/* Runs one library file through its C interface without linking to it, so a missing export shows
   as a null pointer from dlsym. The arguments are the library's path and a folder of sample
   pictures. The normal run takes table rows through init, one feeding call, image fetch, destroy
   and free, then tries the query function and the lossless calls; the "alone" run makes its few
   checks and ends. Mismatches are counted, and their sum decides the exit status. */
typedef uint32_t (*InitFn)(KxDecompressorHandle *, const KxDecompressParams *);
typedef uint32_t (*BlockFn)(KxDecompressorHandle, const uint8_t *, uint32_t, int32_t *);
typedef uint32_t (*DestroyFn)(KxDecompressorHandle);
typedef uint32_t (*QueryFn)(const uint8_t *, uint32_t);
typedef uint32_t (*GetImageFn)(KxDecompressorHandle, KxHandle *);
typedef uint32_t (*FreeFn)(KxHandle);
typedef uint32_t (*VersionFn)(char *);

/* Returns the number of bytes read, and 0 when the file can't be opened, so a missing sample
   reaches the decoder as empty input instead of stopping the run. A file longer than cap is cut
   off at cap without notice. */
static uint32_t Load(const char *dir, const char *name, uint8_t *buf, uint32_t cap) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  uint32_t n = (uint32_t)fread(buf, 1, cap, f);
  fclose(f);
  return n;
}

/* With a third argument "alone" the library was copied to a folder without
 * liborxread.so: foreign input must answer that the reader is missing. */
static int Alone(void *lib, const char *dir) {
  InitFn init = (InitFn)dlsym(lib, "KxInitDecompress");
  BlockFn block = (BlockFn)dlsym(lib, "KxDecompressImageBlock");
  DestroyFn destroy = (DestroyFn)dlsym(lib, "KxDestroyDecompressor");
  typedef uint32_t (*CapsFn)(const ReaderCaps **);
  CapsFn caps = (CapsFn)dlsym(lib, "KxGetDecompressCaps");
  if (!init || !block || !destroy || !caps) return 1;
  int failures = 0;
  const ReaderCaps *list = NULL;
  /* Without the reader the list holds the Orx entry alone; an entry of size 0 ends it. */
  if (caps(&list) != 0 || !list || list[0].tag != KX_TAG_ORX || list[1].size != 0) {
    fprintf(stderr, "caps without orxread\n");
    ++failures;
  }
  static uint8_t buf[1 << 16];
  uint32_t n = Load(dir, "plain.gif", buf, sizeof buf);
  KxDecompressParams p;
  memset(&p, 0, sizeof p);
  p.size = sizeof p;
  p.depth = 24;
  KxDecompressorHandle d = NULL;
  if (init(&d, &p) != 0) return 1;
  int32_t updated = 0;
  uint32_t rc = block(d, buf, n, &updated);
  if (rc != KX_NO_READER) {
    fprintf(stderr, "gif without orxread: %#x\n", rc);
    ++failures;
  }
  destroy(d);
  return failures;
}

/* The lossless exports by name: a stored block, and their status codes. */
static int Lossless(void *lib) {
  typedef uint32_t (*LlQueryFn)(const uint8_t *, uint32_t, KxLosslessStatus *);
  typedef uint32_t (*LlCreateFn)(LosslessDecompressor **);
  typedef uint32_t (*LlObjectFn)(LosslessDecompressor *);
  typedef uint32_t (*LlBlockFn)(LosslessDecompressor *, const uint8_t *, uint32_t, uint8_t *, uint32_t,
                                KxLosslessStatus *);
  LlQueryFn ll_query = (LlQueryFn)dlsym(lib, "KxLosslessDecompressQuery");
  LlCreateFn ll_create = (LlCreateFn)dlsym(lib, "KxLosslessDecompressCreate");
  LlObjectFn ll_reset = (LlObjectFn)dlsym(lib, "KxLosslessDecompressReset");
  LlBlockFn ll_block = (LlBlockFn)dlsym(lib, "KxLosslessDecompressBlock");
  LlObjectFn ll_partition = (LlObjectFn)dlsym(lib, "KxLosslessDecompressPartitionReset");
  LlObjectFn ll_destroy = (LlObjectFn)dlsym(lib, "KxLosslessDecompressDestroy");
  if (!ll_query || !ll_create || !ll_reset || !ll_block || !ll_partition || !ll_destroy) return 1;
  int failures = 0;
  /* The first four bytes are a full stored block that yields "orx"; the last two begin another
     header and stop short of its end. */
  static const uint8_t stored[] = {0x03, 'o', 'r', 'x', 0xE1, 0x10};
  KxLosslessStatus st;
  memset(&st, 0, sizeof st);
  st.size = sizeof st;
  LosslessDecompressor *d = NULL;
  uint8_t out[8] = {0};
  /* One call after another: initialisers of a table run in no fixed order. */
  uint32_t q = ll_query(stored + 4, 2, &st);
  uint32_t c = ll_create(&d);
  uint32_t b = ll_block(d, stored, 4, out, sizeof out, &st);
  uint32_t bad = ll_reset(NULL);
  /* The reset makes the decompressor take the next two bytes as the start of new input. They leave
     it inside a header, the state in which the partition reset must answer KX_ERR_LL. */
  ll_reset(d);
  ll_block(d, stored + 4, 2, out, 8, &st);
  uint32_t half = ll_partition(d);
  uint32_t gone = ll_destroy(d);
  struct {
    const char *what;
    uint32_t got, want;
  } cases[] = {
      {"query short header", q, KX_ERR_INCOMPLETE}, {"create", c, 0},          {"stored block", b, 0},
      {"bad object", bad, KX_ERR_LL_PARAM},         {"header half read", half, KX_ERR_LL}, {"destroy", gone, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    if (cases[i].got != cases[i].want) {
      fprintf(stderr, "lossless %s: %#x, want %#x\n", cases[i].what, cases[i].got, cases[i].want);
      ++failures;
    }
  /* Checked after both block calls, so it also shows that the unfinished header left the first
     three output bytes alone. */
  if (memcmp(out, "orx", 3) != 0) ++failures;
  return failures;
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  if (argc > 3 && strcmp(argv[3], "alone") == 0) {
    void *alone = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!alone) {
      fprintf(stderr, "dlopen: %s\n", dlerror());
      return 1;
    }
    int failures = Alone(alone, argv[2]);
    dlclose(alone);
    return failures ? 1 : 0;
  }
  /* RTLD_NOW makes an unresolved symbol fail here and not in the middle of a case; RTLD_LOCAL
     keeps the library's names out of the global scope. */
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  InitFn init = (InitFn)dlsym(lib, "KxInitDecompress");
  BlockFn block = (BlockFn)dlsym(lib, "KxDecompressImageBlock");
  DestroyFn destroy = (DestroyFn)dlsym(lib, "KxDestroyDecompressor");
  QueryFn query = (QueryFn)dlsym(lib, "KxQueryOrxImage");
  GetImageFn get_image = (GetImageFn)dlsym(lib, "KxGetImage");
  FreeFn global_free = (FreeFn)dlsym(lib, "KxGlobalFree");
  VersionFn version = (VersionFn)dlsym(lib, "KxGetDecoderVersion");
  if (!init || !block || !destroy || !query || !get_image || !global_free || !version) {
    fprintf(stderr, "missing export\n");
    return 1;
  }
  int failures = 0;
  char text[8];
  /* strcmp runs only after a zero status, since text holds nothing before version has filled it. */
  if (version(text) != 0 || strcmp(text, "1.2") != 0) ++failures;

  /* This header differs from orx_end in the third byte, 5 for 4, and the next one in the fourth,
     11 for 12; the table expects a separate version status for each. */
  static const uint8_t orx_v5[] = {'K', 'X', 5, 12, 0, 0, 0, 0};
  static const uint8_t orx_v3[] = {'K', 'X', 4, 11, 0, 0, 0, 0};
  static const uint8_t orx_end[] = {'K', 'X', 4, 12, 0, 0, 0, 0, 0xCB};
  /* an empty subband-codec header record: bad data */
  static const uint8_t orx_codec[] = {'K', 'X', 4, 12, 0, 0, 0, 0, 1, 0, 64};
  /* four layer headers of a three-plane image: no slot for the fourth */
#define LAYER_HEADER 0x8C, 0x16, 0x00, 0x04, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0
  static const uint8_t orx_slots[] = {'K', 'X', 4, 12, 0, 0, 0, 0, LAYER_HEADER, LAYER_HEADER, LAYER_HEADER,
                                      LAYER_HEADER};
  static const uint8_t junk[300] = {'z'};
  /* file (or bytes), depth, expected status of the first feeding call; a
     source gamma (display 100) when given */
  struct {
    const char *file;
    const uint8_t *bytes;
    uint32_t length;
    uint32_t depth;
    /* When this is nonzero and init answers with it, the case ends there and status is not
       compared. */
    uint32_t init_status;
    uint32_t status;
    uint32_t gamma;
  } cases[] = {
      {"baseline.jpg", NULL, 0, 24, 0, 0, 0},
      {NULL, orx_end, sizeof orx_end, 24, 0, 0, 0},
      {NULL, orx_v5, sizeof orx_v5, 24, 0, KX_ERR_VERSION2, 0},
      {NULL, orx_v3, sizeof orx_v3, 24, 0, KX_ERR_VERSION3, 0},
      {NULL, orx_codec, sizeof orx_codec, 24, 0, KX_ERR_DATA, 0},
      {NULL, orx_slots, sizeof orx_slots, 24, 0, KX_ERR_INTERNAL, 0},
      {NULL, junk, sizeof junk, 24, 0, KX_ERR_FOREIGN_UNKNOWN, 0},
      {"arithmetic.jpg", NULL, 0, 24, 0, KX_ERR_FOREIGN_UNSUPPORTED, 0},
      {"baseline.jpg", NULL, 0, 12, KX_ERR_PARAM, 0, 0},
      {"baseline.jpg", NULL, 0, 4, 0, KX_ERR_PARAM, 0}, /* true colour onto 4 bits needs a palette */
      {"baseline.jpg", NULL, 0, 24, 0, 0, 250},
      {"baseline.jpg", NULL, 0, 24, KX_ERR_GAMMA, 0, 90}, /* no tone curve below 1.00 */
  };
  static uint8_t buf[1 << 16];
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const uint8_t *data = cases[i].bytes;
    uint32_t n = cases[i].length;
    if (cases[i].file) {
      n = Load(argv[2], cases[i].file, buf, sizeof buf);
      data = buf;
    }
    KxDecompressParams p;
    memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.depth = cases[i].depth;
    /* Zero leaves the gamma flag off. With the display at 100, a source of 250 stands for 2.50 and
       is accepted, while 90 stands for 0.90 and init refuses it. */
    if (cases[i].gamma) {
      p.flags |= KX_F_GAMMA;
      p.gamma_source = cases[i].gamma;
      p.gamma_display = 100;
    }
    KxDecompressorHandle d = NULL;
    uint32_t rc = init(&d, &p);
    if (rc != cases[i].init_status) {
      fprintf(stderr, "case %zu: init %#x\n", i, rc);
      ++failures;
    }
    if (rc) continue;
    int32_t updated = 0;
    rc = block(d, data, n, &updated);
    if (rc != cases[i].status) {
      fprintf(stderr, "case %zu: block %#x, want %#x\n", i, rc, cases[i].status);
      ++failures;
    }
    /* Reached after a failed feeding call too: img stays null unless get_image stores a handle,
       and the free below depends on that. */
    KxHandle img = NULL;
    get_image(d, &img);
    destroy(d); /* a taken DIB is the caller's once the decompressor is gone */
    if (img) global_free(img);
  }
  uint8_t one = 'K';
  /* Three probes fail for different reasons: one byte is too short to judge, three bytes begin a
     good header that isn't complete, and eight bytes of junk are enough to reject. */
  if (query(&one, 1) != KX_ERR_SHORT_PROBE) ++failures;
  if (query(orx_end, 3) != KX_ERR_INCOMPLETE) ++failures;
  if (query(junk, 8) != KX_ERR_DATA) ++failures;
  failures += Lossless(lib);
  /* The pointers from dlsym are dead after this, so the lossless calls come first. */
  dlclose(lib);
  if (failures) fprintf(stderr, "%d failures\n", failures);
  /* The count is folded to 1 because a process status keeps eight bits: 256 failures would
     otherwise read as success. */
  return failures ? 1 : 0;
}
