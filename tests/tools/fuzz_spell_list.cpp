// Fuzz target: a word-list file of any bytes is read, written and read
// again to the same entries; a dictionary file of any bytes loads or is
// refused without a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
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
  // Every entry written reads back as it was, in its bucket (reading puts
  // each entry at the head of its bucket, so the order within one turns).
  for (int i = 0; i < kSpellBuckets; ++i) {
    std::vector<std::string> x, y;
    for (const SpellWordEntry& e : a.buckets[i]) x.push_back(e.word + "\n" + e.replacement + (e.hasReplacement ? "+" : "-"));
    for (const SpellWordEntry& e : b.buckets[i]) y.push_back(e.word + "\n" + e.replacement + (e.hasReplacement ? "+" : "-"));
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    if (x != y) std::abort();
  }
  SpellDictionary d;
  if (SpellDictLoad(&d, in.c_str())) SpellDictHas(d, "word", 4);
  return 0;
}
