// The web scheme handler: FTP for ftp: and aftp: URLs, the local file
// handler for URLs under LocalServer, the URL cache for plain GETs, and
// the HTTP client with the method the request asks for.
#pragma once
#include <cstdint>

struct CrudRequest;
struct DocStream;

// The handler for crud_set_web_handler: 0 when a protocol task was
// started, else the key of the document that answers the request.
int32_t web_request(CrudRequest* r);
int32_t web_get(CrudRequest* r);
void prepare_write(CrudRequest* r);
int64_t stream_last_modified(DocStream* s);
