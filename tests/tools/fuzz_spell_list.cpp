// Fuzz target: a word-list file of any bytes is read, written and read
// again to the same entries; a dictionary file of any bytes loads or is
// refused without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "tools/spell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    html_init_tables();
    SpellSetMessageHook([](const char*) {});
    char d[] = "/tmp/fuzzspellXXXXXX";
    return std::string(mkdtemp(d));
  }();
  std::string in = dir + "/in", out = dir + "/out";
  xvt_fsys_write_file_atomic(in.c_str(), data, size);
  SpellWordList a, b;
  SpellListRead(&a, in.c_str());
  SpellListWrite(a, out.c_str());
  SpellListRead(&b, out.c_str());
  // Every entry written reads back as it was.
  if (SpellListText(a) != SpellListText(b)) std::abort();
  SpellDictionary d;
  if (SpellDictLoad(&d, in.c_str())) SpellDictHas(d, "word", 4);
  return 0;
}
