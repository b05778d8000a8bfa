#include "base/mem.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_mem.h"

int debugFlag = 0;

// Blocks of any size are served whole and without a word to the user: what
// asks for a big block is often page content (a long script in the head),
// and a box about memory would tell the reader nothing they can act on.
void* myalloc(size_t size) {
  if (size > kMaxBlock) DebugLog("large block of %zu bytes\n", size);
  void* p = xvtv_mem_zalloc(size);
  if (!p) xvt_dm_post_fatal_exit("out of memory");
  return p;
}

void* myrealloc(void* block, size_t size) {
  if (size > kMaxBlock) DebugLog("large block of %zu bytes\n", size);
  if (!block) return xvtv_mem_zalloc(size);
  return xvtv_mem_realloc(block, size);
}

void myfree(void* block) {
  if (block) xvtv_mem_free(block);
}

char* mystrndup(const char* bytes, size_t n) {
  n = std::min(n, kMaxStringCopy);
  char* p = static_cast<char*>(myalloc(n + 1));
  if (n) std::memcpy(p, bytes, n);
  p[n] = '\0';
  return p;
}

char* mystrdup(const char* s) { return s ? mystrndup(s, std::strlen(s)) : nullptr; }

namespace {
// Lowers ASCII letters only; bytes above 127 compare as they are.
inline int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

int mystricmp(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int d = fold(*x) - fold(*y);
    if (d || !*x) return d;
  }
}

int mystrnicmp(const char* a, const char* b, size_t n) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (; n; --n, ++x, ++y) {
    int d = fold(*x) - fold(*y);
    if (d || !*x) return d;
  }
  return 0;
}

const char* mystristr(const char* text, const char* word) {
  if (!text || !word || !*text) return nullptr;
  size_t n = std::strlen(word);
  for (const char* p = text; *p; ++p)
    if (mystrnicmp(p, word, n) == 0) return p;
  return nullptr;
}

int DebugLog(const char* fmt, ...) {
  if (!debugFlag) return 0;
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  int r = std::printf("%s", line);
  std::fflush(stdout);
  return r;
}

bool MemoryLow(long) { return false; }

XvtRect PointClamp16(const Rect32& r) {
  auto clamp = [](int32_t v) { return static_cast<short>(std::clamp<int32_t>(v, -16000, 16000)); };
  XvtRect out;
  out.top = clamp(r.top);
  out.bottom = clamp(r.bottom);
  out.left = r.left;
  out.right = r.right;
  return out;
}
