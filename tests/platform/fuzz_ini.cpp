// Fuzz target: any bytes as an ini file, read and then changed by one key.
// Reading never fails badly and fits the caller's buffer; after a key is
// set it reads back as set, and another key keeps its value.
//
// Input: the file, then after the last NUL byte four fields separated by
// "|": section, key, value, and another key read before and after (looked
// up in the same section and in the first field of that key as a section).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/xvt_fsys.h"
#include "platform/sys/xvt_ini.h"

namespace {

std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '|' && out.size() < 4) out.emplace_back();
    else out.back() += c;
  }
  out.resize(4);
  return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A name or value that the file's lines hold as given: no line end, no
// blank at either end (they are trimmed), none of the characters that
// make a line a header, a comment or a split.
bool Plain(const std::string& s, const char* refused) {
  if (s.empty() || Blank(s.front()) || Blank(s.back())) return false;
  for (char c : s)
    if (c == '\n' || c == '\0' || std::strchr(refused, c)) return false;
  return true;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/brelvo-ini-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.rfind('\0');
  const std::string file = nul == std::string::npos ? in : in.substr(0, nul);
  const std::vector<std::string> f = Fields(nul == std::string::npos ? "" : in.substr(nul + 1));
  const std::string &section = f[0], &key = f[1], &value = f[2], &other = f[3];
  if (!xvt_fsys_write_file_atomic(path.c_str(), file.data(), file.size())) return 0;

  char buf[64];
  const int n = xvt_ini_get_string(path.c_str(), section.c_str(), key.c_str(), "d", buf, sizeof buf);
  if (n < 0 || n >= static_cast<int>(sizeof buf) || buf[n] != '\0') std::abort();
  xvt_ini_get_int(path.c_str(), section.c_str(), key.c_str(), 0);

  // The change only for names and a value the format holds as given.
  if (!Plain(section, "[]") || !Plain(key, "=[];") || key[0] == ';') return 0;
  if (!value.empty() && (!Plain(value, "") || value.front() == '"' || value.front() == '\'')) return 0;
  const bool otherPlain = Plain(other, "=[];");
  const std::string before = otherPlain ? xvt_ini_get(path.c_str(), section.c_str(), other.c_str(), "\x01") : "";
  if (!xvt_ini_put_string(path.c_str(), section.c_str(), key.c_str(), value.c_str())) return 0;
  if (xvt_ini_get(path.c_str(), section.c_str(), key.c_str(), "\x01") != value) std::abort();
  if (otherPlain && !SameName(other, key) &&
      xvt_ini_get(path.c_str(), section.c_str(), other.c_str(), "\x01") != before)
    std::abort();
  return 0;
}
