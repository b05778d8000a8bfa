// Fuzz target: any bytes as a preference file. Reading never fails, and the
// settings written from what was read read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Prefs p;
  PrefsParse(text, &p, 768);
  const std::string once = PrefsFormat(p);
  Prefs q;
  PrefsParse(once, &q, 768);
  if (PrefsFormat(q) != once) std::abort();
  return 0;
}
