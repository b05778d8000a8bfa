// Memory, string and log routines that every module calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

// Process-wide debug switch (ini file's debug switch or "-debug").
extern int debugFlag;

// A zero-filled block; never null (the program ends with "out of memory").
void* myalloc(size_t size);
// Null block: a new zero-filled one. Null on failure, the old block kept.
void* myrealloc(void* block, size_t size);
void myfree(void* block);
// A NUL-terminated copy of the first n bytes, n capped at 65534.
char* mystrndup(const char* bytes, size_t n);
char* mystrdup(const char* s);

// Case-insensitive comparisons that fold ASCII letters only.
int mystricmp(const char* a, const char* b);
int mystrnicmp(const char* a, const char* b, size_t n);
const char* mystristr(const char* text, const char* word);
inline char* mystristr(char* text, const char* word) {
  return const_cast<char*>(mystristr(static_cast<const char*>(text), word));
}

// Prints a line to standard output while debugFlag is set.
int DebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Whether less than that much memory is free; this system always has enough.
bool MemoryLow(long bytes);

// A rectangle with 32-bit vertical coordinates, as layout computes them.
struct Rect32 {
  int32_t top = 0;
  short left = 0;
  int32_t bottom = 0;
  short right = 0;
};
// The toolkit rectangle with top and bottom clamped to -16000..16000.
XvtRect PointClamp16(const Rect32& r);

// The largest block the program asks for in one piece; bigger requests are
// served whole (no caller overruns a short block) and only logged.
constexpr size_t kMaxBlock = 65535;
constexpr size_t kMaxStringCopy = 65534;
