// The HTTP/1.0 client: one request of the layer as one exchange, its
// answer stored as a new document of the store whatever its status.
#pragma once
#include <cstdint>
#include <string>

struct CrudRequest;
struct CrudDocInfo;

// Starts an HttpTask for the request (stored as its protocol task) and
// returns 0, or returns the key of a finished error document.
int32_t http_request_start(CrudRequest* r, const char* method, const char* url);

// The effect of one response header line on the answer's info and the
// request (pure, for tests and the fuzz target). Returns false for a line
// none of the known headers begins. `location` receives Location or URI.
struct HttpHeaderState {
  int32_t length = 0;
  std::string mime_type, wenddoc, locked_by, location, refresh, version;
  // An ordinary server's validators, as sent; whether a Version header came.
  std::string etag, last_modified_text, date_text;
  bool saw_version = false;
  int64_t date = 0, expires = 0, last_modified = 0;
  uint32_t doc_flags = 0;
  bool grisby = false;
  bool has_length = false, has_version = false, has_refresh = false;
};
bool http_parse_header(const char* line, HttpHeaderState* state);
// The status of a status line ("HTTP/1.0 200 OK"), or -1 when the line is
// not one.
int http_parse_status(const char* line);
// Whether a redirect location names the resource the request asked for
// (host and path, a trailing "/" aside).
bool http_same_resource(const char* host_port, const char* path, const char* location);

// The most header bytes an answer may send before its body.
constexpr int kHttpMaxHeaderBytes = 65536;  // = kConnMaxReplyBytes
constexpr int kHttpMaxHeaderLines = 1000;   // = kConnMaxReplyLines
