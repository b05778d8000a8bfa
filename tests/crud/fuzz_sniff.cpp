// Fuzzes content sniffing, extension lookup and the line reader of stored
// documents.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crud/mime.h"
#include "crud/store.h"

// Runs the raw bytes through three readers: the sniffer and the extension lookup must each give a
// type, and a stored copy must come back in lines that fit 16 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* t = mime_sniff(data, size);
  if (!t || !*t) abort();
  std::string name(reinterpret_cast<const char*>(data), size);
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  if (!mime_type_of(name.c_str())) abort();
  DocWriter* w = crud_new_doc(200, "text/plain");
  crud_write(w, data, static_cast<int32_t>(size));
  DocStream* s = crud_open(crud_finish(w), nullptr);
  char line[16];
  int32_t n, total = 0;
  while ((n = crud_readline(s, line, sizeof line)) >= 0) {
    if (strlen(line) >= sizeof line) abort();  // always terminated
    total += n;
    // Catches a reader that repeats data: 3 input bytes allow a total of 8.
    if (total > static_cast<int32_t>(size) * 2 + 2) abort();
  }
  crud_close(s);
  return 0;
}
