// Fuzz target: the manifest reader over any bytes, then write, read again
// rounds: what we write reads back whole and settles, and nothing
// crashes, leaks or loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    html_init_tables();
    DocServices s{};
    MiniWebFillDocServices(&s);
    DocServicesInstall(s);
    MiniWebHooks h{};
    h.note = [](const char*) {};
    MiniWebHooksInstall(h);
    return true;
  }();
  (void)init;
  int result = 0;
  auto round = [&result](const std::string& text) {
    MiniWebDoc* m = DocReadManifestBytes(nullptr, text.data(), text.size(), "again", &result);
    if (!m || result != kManifestRead || (m->flags & kMwBadManifest)) std::abort();
    return DocManifestText(m);
  };
  MiniWebDoc* mw = DocReadManifestBytes(nullptr, reinterpret_cast<const char*>(data), size, "fuzz", &result);
  if (mw && result == kManifestRead) {
    // What we write reads back whole; after one round the text is a fixed
    // point up to the order of Refs lines, which each read reverses.
    std::string t2 = round(DocManifestText(mw));
    std::string t4 = round(round(t2));
    if (t4 != t2) std::abort();
  }
  DocDestroyAll();
  return 0;
}
