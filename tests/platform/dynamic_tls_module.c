/* A library with a thread-local slot, loaded with dlopen by the leak-check
 * test: like a picture codec a toolkit plugin pulls in, its block of
 * thread-local storage is allocated on first use in each thread. */
static __thread long slot;

long* dynamic_tls_slot(void) { return &slot; }
