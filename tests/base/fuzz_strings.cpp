// Fuzzes the string routines with arbitrary bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/mem.h"

// Splits the input into two strings, at the first NUL or else in the middle, and traps when a
// property fails: a hit must begin with the searched word ignoring case, and equality must not
// depend on argument order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  size_t half = s.find('\0');
  if (half == std::string::npos) half = s.size() / 2;
  std::string a = s.substr(0, half), b = s.substr(half);
  const char* hit = mystristr(a.c_str(), b.c_str());
  if (hit && mystrnicmp(hit, b.c_str(), std::strlen(b.c_str())) != 0) __builtin_trap();
  if ((mystricmp(a.c_str(), b.c_str()) == 0) != (mystricmp(b.c_str(), a.c_str()) == 0)) __builtin_trap();
  char* c = mystrndup(a.data(), a.size());
  myfree(c);
  return 0;
}
