// Fuzz target: any bytes as a server's answer to a save. The summary is
// one line of at most 199 characters, whatever the page holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/page_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const std::string line = ServerErrorSummaryText(page);
  if (line.size() > 199) std::abort();
  return 0;
}
