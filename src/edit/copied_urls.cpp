// The copied-link list and the MiniWeb base URL.
#include "edit/copied_urls.h"

#include <array>

#include "base/url.h"
#include "miniweb/miniweb.h"

namespace {

// Holds copied links in a fixed array used as a shift register: remembering one moves the others
// down a slot and drops the oldest. The lookups rely on the filled slots standing together at the
// front, which holds because an empty URL is not stored.
struct Copied {
  std::string url;
  std::string title;
};
// Slot 0 the newest; an empty URL ends the list.
std::array<Copied, kCopiedUrlSlots> g_copied;

}  // namespace

void CopiedUrlRemember(const char* url, const char* title) {
  if (!url || !*url) return;
  // Runs from the back so that each entry is moved on before its slot is overwritten.
  for (size_t i = g_copied.size() - 1; i > 0; --i) g_copied[i] = std::move(g_copied[i - 1]);
  g_copied[0].url = url;
  g_copied[0].title = title && *title ? title : url;
}

std::string CopiedUrlForTitle(const char* text) {
  const std::string t = text ? text : "";
  for (const Copied& c : g_copied) {
    if (c.url.empty()) break;
    // The comparison is exact, case included; of copies sharing a title the newest wins.
    if (c.title == t) return c.url;
  }
  return t;
}

bool CopiedUrlIsLatest(const char* url, const char* name) {
  if (!url || g_copied[0].url.empty()) return false;
  const std::string full = name && *name ? path_join(url, name) : std::string(url);
  return url_compare(g_copied[0].url.c_str(), full.c_str()) == 0;
}

int CopiedUrlCount() {
  int n = 0;
  while (n < kCopiedUrlSlots && !g_copied[static_cast<size_t>(n)].url.empty()) ++n;
  return n;
}

void CopiedUrlsForget() { g_copied = {}; }

std::string MiniWebBaseUrl(const MiniWebDoc* miniWeb) {
  if (!miniWeb || !miniWeb->root || !*miniWeb->root) return "";
  return path_join(miniWeb->root, "a");
}
