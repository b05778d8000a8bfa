// Fuzzes the reader of WebDAV multistatus answers: every line it makes is
// "<type> <name>" with a name free of separators and control characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crud/dav_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  const std::string out = DavListingToBrowse(xml, "/dav/");
  size_t at = 0;
  while (at < out.size()) {
    const size_t nl = out.find('\n', at);
    if (nl == std::string::npos) abort();
    const std::string line = out.substr(at, nl - at);
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 >= line.size()) abort();
    for (size_t i = space + 1; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == '/' || c < 0x20 || c == 0x7F) abort();
    }
    at = nl + 1;
  }
  return 0;
}
