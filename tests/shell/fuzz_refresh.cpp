// Fuzz target: any bytes as a page's refresh text. The split never fails
// badly: a delay from 0 to a day and a target of at most 254 characters
// without the quote that closed it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/refresh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  long delay = -1;
  std::string target;
  if (!MetaRefreshParse(text.c_str(), &delay, &target)) return 0;
  if (delay < 0 || delay > 86400 || target.size() > 254) std::abort();
  return 0;
}
