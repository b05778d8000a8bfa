/* Loads liborxread.so by path, binds its exports by name and runs a table of
 * status-code cases through them, as a C caller would. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orxread/orxread.h"

/* These types have to match the header's prototypes by hand, since dlsym returns an untyped
   pointer and the compiler cannot check the casts. */
typedef uint32_t (*SetEnvFn)(const KxEnvironment *);
typedef uint32_t (*CapsFn)(const ReaderCaps **);
typedef uint32_t (*CreateFn)(KxfirReader **, const KxfirOpenRecord *, KxfirFrame *, const uint8_t *, uint32_t,
                             uint32_t *);
typedef uint32_t (*InputFn)(KxfirReader *, KxfirFrame *, const uint8_t *, uint32_t);
typedef uint32_t (*DestroyFn)(KxfirReader *);
typedef uint32_t (*InfoFn)(KxfirFrame *, const uint8_t *, uint32_t);

/* Returns a static buffer that the next call overwrites and that must not be freed. A file beyond
   65536 bytes is cut there without notice, and one that cannot be opened gives NULL. */
static uint8_t *Load(const char *dir, const char *name, uint32_t *len) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  static uint8_t buf[1 << 16];
  *len = (uint32_t)fread(buf, 1, sizeof buf, f);
  fclose(f);
  return buf;
}

/* Takes the library path and the fixture folder. Exits with 2 when an argument is absent, 1 on any
   failure and 0 otherwise. */
int main(int argc, char **argv) {
  if (argc < 3) return 2;
  /* RTLD_NOW resolves the library's function references at load, so an unresolved one fails here
     and not in the middle of a case. */
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  SetEnvFn set_env = (SetEnvFn)dlsym(lib, "KxSetEnvironment");
  CapsFn caps = (CapsFn)dlsym(lib, "KxfirGetReaderCaps");
  CreateFn create = (CreateFn)dlsym(lib, "KxfirCreate");
  InputFn input = (InputFn)dlsym(lib, "KxfirInput");
  DestroyFn destroy = (DestroyFn)dlsym(lib, "KxfirDestroy");
  InfoFn info = (InfoFn)dlsym(lib, "KxfirGetInfo");
  if (!set_env || !caps || !create || !input || !destroy || !info) {
    fprintf(stderr, "missing export\n");
    return 1;
  }
  int failures = 0;
  KxEnvironment env = {sizeof env, malloc, free};
  /* Success is the size of the record, not 0 as with the other calls. The comma keeps the count
     and the message under the one if. */
  if (set_env(&env) != sizeof env) ++failures, fprintf(stderr, "KxSetEnvironment\n");
  const ReaderCaps *list = NULL;
  if (caps(&list) != 0 || !list || list[1].tag != KX_TAG_JPEG) ++failures, fprintf(stderr, "caps\n");

  /* Status cases: file, bytes kept (0 = all), frame size, expected status of create, then of the first input. */
  struct {
    const char *file;
    uint32_t keep;
    uint32_t frame_size;
    uint32_t create_status;
    /* Compared only when create returns 0, so the 0 in the failing rows has no effect. */
    uint32_t input_status;
  } cases[] = {
      {"bits8.bmp", 0, KXFIR_FRAME_FULL_SIZE, 0, 0},
      {"bits8.bmp", 20, KXFIR_FRAME_FULL_SIZE, KXFIR_NEED_DATA, 0},
      {"bits8.bmp", 0, KXFIR_FRAME_SHORT_SIZE - 1, KXFIR_ERR_PARAM, 0},
      {"plain.gif", 0, KXFIR_FRAME_FULL_SIZE, 0, 0},
      {"arithmetic.jpg", 0, KXFIR_FRAME_FULL_SIZE, KXFIR_UNSUPPORTED, 0},
      {"cmyk.jpg", 0, KXFIR_FRAME_FULL_SIZE, KXFIR_UNKNOWN_FORMAT, 0},
      {"baseline.jpg", 0, KXFIR_FRAME_FULL_SIZE, 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    uint32_t len = 0;
    uint8_t *data = Load(argv[2], cases[i].file, &len);
    if (!data) {
      fprintf(stderr, "missing fixture %s\n", cases[i].file);
      ++failures;
      continue;
    }
    /* Shortens the length passed on, not the buffer: the second case shows create the first 20
       bytes of the bitmap. */
    if (cases[i].keep) len = cases[i].keep;
    KxfirOpenRecord open = {sizeof open, 0, KX_TAG_AUTO};
    KxfirFrame frame;
    memset(&frame, 0, sizeof frame);
    /* Set after the memset, which would clear it. One byte under the short size must give
       KXFIR_ERR_PARAM. */
    frame.size = cases[i].frame_size;
    KxfirReader *r = NULL;
    uint32_t used = 0;
    uint32_t rc = create(&r, &open, &frame, data, len, &used);
    if (rc != cases[i].create_status) {
      fprintf(stderr, "case %zu (%s): create %#x, want %#x\n", i, cases[i].file, rc, cases[i].create_status);
      ++failures;
    }
    if (rc == 0) {
      /* Input starts after the bytes create used and gets all the rest at once, so this single
         call must already deliver a row. */
      rc = input(r, &frame, data + used, len - used);
      if (rc != cases[i].input_status || !frame.row_present) {
        fprintf(stderr, "case %zu: input %#x\n", i, rc);
        ++failures;
      }
      /* Tied to the actual status, so a reader is also released when create succeeds against
         expectation. */
      destroy(r);
    }
  }
  dlclose(lib);
  if (failures) fprintf(stderr, "%d failures\n", failures);
  /* Reduced to 1 because an exit status keeps eight bits, and a count of 256 would read as
     success. */
  return failures ? 1 : 0;
}
