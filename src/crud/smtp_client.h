// The SMTP client: one message for the mailto: handler (the composition
// form, a form posted to a mailto: action, a page written to mailto:).
#pragma once
#include <cstdint>

struct CrudRequest;

// The subject that marks `text` as form-encoded data.
constexpr const char* kSmtpFormSentinel = "\x01kludge\x01";

// Starts the SmtpTask (to MailHost, else to the recipient's domain) as the
// request's protocol task and returns 0, or returns an error page's key
// when an address or the subject cannot be sent safely.
int32_t smtp_request_start(const char* user, const char* domain, const char* subject, const char* text,
                           CrudRequest* r);
// The first digit of a final reply line, -1 for a continuation line
// ("250-...") or a line that does not begin with a digit.
int smtp_reply_code(const char* line);
// Whether a text may stand in an address: no blank, no angle bracket, no
// control byte, not empty.
bool smtp_safe_address_part(const char* text);
// The mail date of a time: "Sat, 19 Dec 2026 03:44:03 +0000".
const char* smtp_mail_date(int64_t t);
