// Fuzz target: any bytes as an imported page. The body comes out as
// well-made tagged text whose items stay whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "edit/format.h"
#include "html/lhtml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string body = HtmlBodyTagged(bytes);
  if (!html_tagged_valid(body.data(), body.size())) std::abort();
  return 0;
}
