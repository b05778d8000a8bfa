/* Linked into every sanitized executable of the build (tests, the program,
 * benchmarks, fuzz targets). ASAN_OPTIONS from the environment are read
 * after these and win.
 *
 * intercept_tls_get_addr=0: the runtime guesses the bounds of a dynamically
 * loaded library's thread-local block from the 16 bytes before it when the
 * block starts 16 bytes into a page. With the C library allocating those
 * blocks with malloc, those bytes are the allocator's own chunk header, and
 * the leak check at exit then scans gigabytes from a small address and dies
 * in its tracer ("Tracer caught signal 11"), after every assertion passed.
 * Whether a block lands there depends only on the heap's layout (installed
 * fonts, caches, the event dispatcher): it came and went with the machine's
 * state. Without the guess such blocks are not scanned at all, so a block
 * reachable only from one would be reported, never hidden; static
 * thread-local storage and every stack are still scanned. */
const char* __asan_default_options(void);
const char* __asan_default_options(void) { return "intercept_tls_get_addr=0"; }
