// Fuzz target: any bytes as clipboard text and as the tagged form from
// another program. Plain text always becomes well-made tagged text; tagged
// text that passes the check keeps its shape when its links are rewritten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/lhtml.h"
#include "shell/clipboard_cmds.h"
#include "shell/clipboard_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string tagged = PlainToTagged(bytes);
  if (!html_tagged_valid(tagged.data(), tagged.size())) std::abort();
  if (html_tagged_valid(bytes.data(), bytes.size())) {
    const std::string moved = RewriteLinks(bytes, "/a/b/one.html", nullptr, "/a/c/two.html", nullptr);
    if (!html_tagged_valid(moved.data(), moved.size())) std::abort();
    TaggedToPlain(moved.data(), moved.size());
    TaggedToHtmlSource(moved.data(), moved.size(), "/a/c/two.html", nullptr);
  }
  return 0;
}
