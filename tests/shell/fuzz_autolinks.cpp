// Fuzz target: any bytes as a link service's answer. The reading never
// fails badly: every row has at least one candidate with the three lists
// in step and no empty address, and every candidate line was read from a
// line of at most 1500 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/autolinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AutoLinkAnswer answer;
  AutoLinkParseText(reinterpret_cast<const char*>(data), size, &answer);
  for (const AutoLinkRow& r : answer.rows) {
    if (r.links.empty() || r.links.size() != r.titles.size() || r.links.size() != r.opens.size()) std::abort();
    for (size_t i = 0; i < r.links.size(); ++i)
      if (r.links[i].empty() || r.links[i].size() > 1500 || r.titles[i].size() > 1500 || r.opens[i].size() > 1500)
        std::abort();
  }
  if (answer.errors < 0) std::abort();
  return 0;
}
