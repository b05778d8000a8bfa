// The POP3 reader: "pop:user@host" as a page listing the mailbox, and
// "pop:user@host/n" as message n in plain text.
#pragma once
#include <cstdint>
#include <string>

struct CrudRequest;

int32_t pop_request_start(CrudRequest* r);
// The reply address of a From line: the text between the first "<" and the
// last ">", else the first word after "From:".
std::string pop_reply_address(const char* from_line);
