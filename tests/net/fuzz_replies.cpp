// Server replies of every protocol client: HTTP status and header lines,
// FTP replies, PASV replies and listing lines, DNS answers, HTTP dates.
// The input is split into lines; each line goes through every parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crud/connection_task.h"
#include "crud/dns_client.h"
#include "crud/ftp_client.h"
#include "crud/http_client.h"
#include "crud/pop3_reader.h"
#include "crud/smtp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dns_parse_answer(data, size, static_cast<uint16_t>(size >= 2 ? (data[0] << 8) | data[1] : 0));
  std::string text(reinterpret_cast<const char*>(data), size);
  HttpHeaderState state;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const char* l = line.c_str();
    http_parse_status(l);
    http_parse_header(l, &state);
    http_same_resource("host", "/path", l);
    parse_http_date(l);
    ftp_reply_digit(l);
    ftp_pasv_port(l);
    std::string out;
    ftp_listing_text(l, &out);
    pop_reply_address(l);
    smtp_reply_code(l);
    start = end + 1;
  }
  return 0;
}
