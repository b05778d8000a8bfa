// Marking memory unreadable to the address sanitizer (records kept for
// reuse, free slots of a pool); nothing in other builds.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRELVO_ASAN 1
#endif

#ifdef BRELVO_ASAN
#include <sanitizer/asan_interface.h>
#define BRELVO_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define BRELVO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define BRELVO_POISON(p, n) ((void)(p), (void)(n))
#define BRELVO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
