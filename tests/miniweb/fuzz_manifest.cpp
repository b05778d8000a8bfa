// Fuzz target: the manifest reader over any bytes, then write, read again
// rounds: what we write reads back whole and settles, every layout mode
// lays the model out, and nothing crashes, leaks or loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/graph.h"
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
    // Whatever the links and Up parts form (cycles, self links, deep
    // chains), every layout mode ends and keeps the 16-bit bounds.
    MiniWebWindow w;
    GraphAttachWindow(mw, &w);
    for (int mode = 0; mode <= 4; ++mode) {
      GraphLayout(&w, mode);
      for (DocPart* p = mw->firstPart; p; p = p->next)
        if (p->iconLeft < 0 || p->iconTop < 0 || p->iconRight - p->iconLeft != 32) std::abort();
      if (w.extentWidth > 32735 || w.extentHeight > 32735) std::abort();
    }
    GraphDetachWindow(mw);
  }
  DocDestroyAll();
  return 0;
}
