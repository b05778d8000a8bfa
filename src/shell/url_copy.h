// Whole files through the request layer, waited for: a GET of a local path
// or URL, a PUT of bytes to one (a local file is replaced whole, a server
// gets one PUT), and a copy from one to the other.
#pragma once
#include <string>

struct View;

struct UrlAnswer {
  int status = 0;    // the answer's status; 0 when no request could be made
  std::string type;  // its MIME type
  std::string bytes;
  // A request that succeeded (a PUT may answer 204).
  bool Ok() const { return status >= 200 && status <= 299; }
  // A fetch that brought content.
  bool Fetched() const { return Ok() && status != 204; }
};

UrlAnswer UrlFetchWait(const char* url);
UrlAnswer UrlPutWait(const char* url, const std::string& bytes, const char* type);
// Copies `from` to `to` (the fetched document is put as it came, never
// read into memory); the answer of the step that failed, else the PUT's.
// `window` is the window the requests report to, or null.
UrlAnswer CopyURL(const char* from, const char* to, View* window = nullptr);
