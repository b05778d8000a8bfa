// The FTP client: files, folder listings (as pages or BROWSE lines), STOR
// of pages and of wad bundles entry by entry, DELE and MKD, passive mode.
#pragma once
#include <cstdint>
#include <string>

struct CrudRequest;
struct DocWriter;

// `rest` is the text after "ftp://" or "aftp://" of the request's URL.
int32_t ftp_request_start(CrudRequest* r, const char* rest);
// One LIST or NLST line as a line of the x-wendbrowse listing.
void ftp_listing_line(DocWriter* w, const char* line);
// The same into a text (for tests and the fuzz target); false when the
// line is dropped.
bool ftp_listing_text(const char* line, std::string* out);
// The port of a PASV reply ("227 ... (h1,h2,h3,h4,p1,p2)"), or 0 when the
// reply does not hold six numbers. The address in it is never used.
int ftp_pasv_port(const char* reply);
// The first digit of a reply line, or -1 for a continuation line, an empty
// line or one that does not begin with a digit.
int ftp_reply_digit(const char* line);
// Whether a text may go into a command: no CR, LF or other control byte.
bool ftp_safe_argument(const char* text);
