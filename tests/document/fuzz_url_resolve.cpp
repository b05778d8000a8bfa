// Fuzzes URL resolution, relative URLs and the file-name rules. Beside not
// crashing, a target made relative to a base of the same root resolves back
// to itself.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/path.h"
#include "document/urls.h"

namespace {

// A normalised address from fuzz bytes: a root and components over a small
// alphabet (no "." or ".." components, which resolution takes out).
std::string Build(bool web, const uint8_t*& p, const uint8_t* end) {
  std::string s = web ? "http://h" : "";
  std::string comp;
  static const char alphabet[] = "abcxyz?";
  auto flush = [&]() {
    if (!comp.empty()) s += "/" + comp;
    comp.clear();
  };
  while (p < end && *p != 0xFF) {
    uint8_t c = *p++;
    if (c % 9 == 8) {
      flush();
    } else {
      comp += alphabet[c % 7];
    }
  }
  if (p < end) ++p;  // the separator between target and base
  bool folder = !comp.empty() && (comp.size() % 2 == 0);
  flush();
  if (folder || s.empty() || s == "http://h") s += "/";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  // Arbitrary address and base: no crash, terminated results in small buffers.
  size_t nul = raw.find('\0');
  std::string addr = raw.substr(0, nul);
  std::string base = nul == std::string::npos ? "" : raw.substr(nul + 1);
  base = base.substr(0, base.find('\0'));
  char out[64], frag[16];
  UrlResolve(addr.c_str(), base.c_str(), nullptr, out, frag, sizeof out, sizeof frag);
  if (std::strlen(out) >= sizeof out || std::strlen(frag) >= sizeof frag) __builtin_trap();
  myfree(UrlResolveDup(addr.c_str(), base.c_str(), addr.c_str()));
  myfree(UrlMakeRelative(addr.c_str(), base.c_str(), nullptr));
  char name[300];
  std::snprintf(name, sizeof name, "%s", addr.c_str());
  for (int type = -1; type <= 2; ++type) {
    name_invalid(name, type, 1, type & 1);
    char fixed[300];
    std::memcpy(fixed, name, sizeof name);
    name_fix(fixed, sizeof fixed, type, 1, 0);
    if (std::strlen(fixed) >= sizeof fixed) __builtin_trap();
  }

  // The round trip for targets and bases of one root.
  if (size < 1) return 0;
  bool web = data[0] & 1;
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  std::string target = Build(web, p, end);
  std::string b = Build(web, p, end);
  std::string normTarget = UrlResolveString(target.c_str(), "", nullptr, nullptr);
  std::string normBase = UrlResolveString(b.c_str(), "", nullptr, nullptr);
  if (normTarget != target || normBase != b) return 0;  // not a normalised pair
  char* rel = UrlMakeRelative(target.c_str(), b.c_str(), nullptr);
  std::string back = UrlResolveString(rel, b.c_str(), nullptr, nullptr);
  myfree(rel);
  if (back != target) __builtin_trap();
  return 0;
}
