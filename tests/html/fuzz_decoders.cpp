// The decoders of outside text: base64, %XX unescaping, form decoding, and
// the attribute scanner. No input may make them read or write out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/mem.h"
#include "html/lhtml.h"

// Hands each input to the decoders one after another and mostly discards the results. Only the
// first base64 loop tests its results and aborts; elsewhere a fault has to show as a crash or a
// sanitizer report. Most calls see the text up to its first zero byte, while html_tagged_valid
// gets every byte by length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* s = text.c_str();
  for (int max : {0, 1, 2, 3, 7, 64}) {
    // The extra byte holds 0xEE and must survive, so a write just past max shows even without a
    // sanitizer.
    std::vector<unsigned char> out(static_cast<size_t>(max) + 1, 0xEE);
    int n = base64_decode(s, out.data(), max);
    if (n < 0 || n > max || out[static_cast<size_t>(max)] != 0xEE) std::abort();
  }
  std::vector<unsigned char> big(size + 4);
  int n = base64_decode(s, big.data(), static_cast<int>(big.size()));
  // Four characters for each three bytes begun, plus the NUL: n = 4 gives 4 * 2 + 1 = 9.
  std::vector<char> enc(static_cast<size_t>(4 * ((n + 2) / 3) + 1));
  base64_encode(big.data(), n, enc.data());
  url_unescape(s);
  url_escape_8bit(s);
  NameValueList* list = formdata_decode(nullptr, s);
  formdata_to_query(list);
  nvlist_free(list);
  char buf[16];
  html_find_attr(s, static_cast<int>(std::strlen(s)), 0, buf, sizeof buf, "HREF", nullptr);
  NameValueList* attrs = html_attr_list_parse(TAG_IMG, s);
  char* item = html_attr_list_alloc(attrs, 0);
  html_attr_list_write(attrs, item);
  myfree(item);
  nvlist_free(attrs);
  html_tagged_valid(text.data(), text.size());
  return 0;
}
