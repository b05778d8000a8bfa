// Text encodings of the resource-access layer: form encoding, escaping of
// URLs with 8-bit characters, %XX unescaping, base64; and the translation
// between the local and the network (document) character sets, which both
// the HTML library and these encoders use.
#pragma once
#include <cstddef>

#include "base/namevalue.h"

// Character set translation, one code at a time (-1 stays -1), or a
// NUL-terminated string in place. Both directions are the identity here.
int html_char_to_net(int c);
int html_char_from_net(int c);
char* html_str_to_net(char* s);
char* html_str_from_net(char* s);

// A byte sink: nonzero when it took the byte.
using ByteSink = int (*)(void* ctx, int byte);

// Size of the shared result buffer of the encoders below.
constexpr size_t kEncodeBufferSize = 4096;

// The form encoding of a list: for a query form (kind 0) the action URL and
// "?" first. 1 when every byte was taken, 0 at the first refusal.
int formdata_encode(const NameValueList* list, ByteSink sink, void* ctx);
// The same into the shared buffer; null when it does not fit.
const char* formdata_to_query(const NameValueList* list);
// Adds the pairs of a form-encoded text; makes the list when null.
NameValueList* formdata_decode(NameValueList* list, const char* text);

// The text itself when null or 7-bit; else the escaped copy in the shared
// buffer, or null when it does not fit.
const char* url_escape_8bit(const char* text);
// The text itself when null or without "%"; else the decoded copy in the
// shared buffer. "%00" is kept as written, so a decoded text is never cut.
const char* url_unescape(const char* text);
int is_hex_digit(int c);

// Standard base64 with "=" padding, no line breaks, NUL-terminated; returns
// the characters written. out must hold 4 * ceil(length / 3) + 1 bytes.
int base64_encode(const unsigned char* bytes, int length, char* out);
// Decodes after leading blanks and tabs up to the first character outside the
// alphabet; never writes more than maximum bytes. Returns the byte count.
int base64_decode(const char* text, unsigned char* out, int maximum);
