/*
 * Picks a handler for a request by the prefix of its target and builds the short pages that
 * handlers answer with. Each page follows one path: crud_new_doc opens a writer, crud_puts or
 * crud_write fills it, and crud_finish gives the value the handler returns. Mail, mailbox and web
 * requests end in function pointers installed from outside, and with none installed the answer is
 * a 501 page. Those pointers, the page loader and the message buffer are global to the process.
 */
#include "crud/dispatch.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/url.h"
#include "crud/crud_util.h"
#include "crud/form_access.h"
#include "crud/local.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "platform/net/sock.h"

namespace {

// While this is null, BuiltinPage answers with an error page and crud_internal_page writes its
// message directly.
CrudResourceLoader g_loader = nullptr;

int32_t BuiltinPage(const char* rest) {
  int32_t status = 200;
  const char* name = rest;
  if (const char* plus = strchr(rest, '+')) {
    std::string num(rest, plus - rest);
    char* end = nullptr;
    long v = strtol(num.c_str(), &end, 10);
    // Only the statuses of a found, a missing and a failed page: anything
    // else (a 302, a 401) would make the page steer the request task.
    if (num.empty() || *end || (v != 200 && v != 404 && v != 500)) return crud_error_page("couldn't find internal resource");
    status = static_cast<int32_t>(v);
    name = plus + 1;
  }
  if (g_loader && *name) {
    size_t len = 0;
    const unsigned char* data = g_loader(name, &len);
    if (data) {
      DocWriter* w = crud_new_doc(status, mime_type_of(name));
      crud_write(w, data, static_cast<int32_t>(len));
      return crud_finish(w);
    }
  }
  return crud_error_page("couldn't find internal resource");
}

// A mail address as a page and a mail command may carry it: printable,
// no blanks, quotes, angle brackets or separators of other fields.
bool AddressOk(const char* a) {
  // An "@" is not required, since SplitAddress supplies a host when there is none.
  if (!a || !*a) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(a); *p; ++p)
    if (*p <= 32 || *p >= 127 || strchr("<>\"'(),;:\\[]`", *p)) return false;
  return true;
}

// Splits at the first "@": "joe@h" gives "joe" and "h", and "joe" alone gives "joe" and
// "localhost".
void SplitAddress(const char* address, std::string* user, std::string* host) {
  const char* at = strchr(address, '@');
  if (at) {
    user->assign(address, at - address);
    host->assign(at + 1);
  } else {
    user->assign(address);
    host->assign("localhost");
  }
}

// The form posts back to the same mailto: address. Its field names, bv_subject and bv_body, must
// match those MailHandler asks for, or the submission is no longer recognised as a plain message.
int32_t MailCompose(const char* address) {
  std::string a = crud_html_escape(address);
  std::string from = crud_html_escape(user_mail_address(1));
  DocWriter* w = crud_new_doc(202, "text/html");
  crud_puts(w, "<HTML><HEAD><TITLE>Send E-mail</TITLE></HEAD><BODY BGCOLOR=#ffffff>");
  crud_puts(w, "<H2 align=left>E-mail Message</H2>");
  crud_puts(w, ("<FORM ACTION=\"mailto:" + a + "\">").c_str());
  crud_puts(w, "<TABLE BORDER=2 RULES=NONE BORDERCOLOR=#000000");
  crud_puts(w, " CELLPADDING=\"0\" BGCOLOR=#cccccc>");
  crud_puts(w, ("<TR><TD><B>From:</B></TD><TD><CODE>" + from + "</CODE></TD></TR>").c_str());
  crud_puts(w, ("<TR><TD><B>To:</B></TD><TD><CODE>" + a + "</CODE></TD></TR>").c_str());
  crud_puts(w, "<TR><TD><B>Subject:</B></TD>");
  crud_puts(w, "<TD><INPUT TYPE=\"text\" NAME=\"bv_subject\" SIZE=\"60\"></TD></TR>");
  crud_puts(w, "<TR><TD valign=\"Top\"><INPUT TYPE=submit VALUE=\"Send\"></TD>");
  crud_puts(w, "<TD><INPUT NAME=\"bv_body\" SIZE=60,20></TD></TR>");
  crud_puts(w, "</TABLE></FORM>");
  return crud_finish(w);
}

int32_t MailHandler(CrudRequest* r, const char* target) {
  const char* address = skip_prefix("mailto:", target);
  // These requests have no meaning for a mail address and are refused before the address is looked
  // at.
  if ((r->type == kCrudGet && (r->flags & kReqHead)) || r->type == kCrudDelete || r->type == kCrudBrowse ||
      r->type == kCrudMkdir)
    return crud_error_page("error in mailto");
  std::string user, host;
  // A GET with a URL asks for the compose page. A GET without one is taken as a submitted form,
  // and its fields are read from r->form.
  if (r->type == kCrudGet && r->url) {
    if (!AddressOk(address)) return crud_error_page("usage: mailto:user@host");
    return MailCompose(address);
  }
  if (r->type == kCrudGet) {
    if (!address || !*address || !AddressOk(address)) return crud_error_page("usage: mailto:user@host");
    SplitAddress(address, &user, &host);
    const char* subject = crud_form_get(r->form, "bv_subject");
    const char* body = crud_form_get(r->form, "bv_body");
    // Exactly the two fields of the compose page make an ordinary mail. A form with a third field,
    // or without one of the two, is encoded as a whole and sent under a fixed marker subject.
    if (crud_form_count(r->form) == 2 && subject && body)
      return smtp_send(user.c_str(), host.c_str(), subject, body, r);
    std::string encoded;
    if (!crud_form_mail_body(r->form, &encoded)) return crud_error_page("error in mailto");
    return smtp_send(user.c_str(), host.c_str(), "\x01kludge\x01", encoded.c_str(), r);
  }
  if (r->type == kCrudCreate || r->type == kCrudPut) {
    if (!AddressOk(address)) return crud_error_page("usage: mailto:user@host");
    SplitAddress(address, &user, &host);
    // Subject and body are null here, so a mail sender must accept nulls and take the content from
    // the request.
    return smtp_send(user.c_str(), host.c_str(), nullptr, nullptr, r);
  }
  return crud_error_page("error in mailto");
}

// Shared by all calls of crud_message_page; each call overwrites the text of the last, and longer
// messages are cut at 255 bytes.
char g_message[256];

}  // namespace

// The order matters: "mailto:", "pop:" and "news:" targets need no "://", so they must be
// recognised before the test that sends everything without it to the local handler.
int32_t crud_dispatch(CrudRequest* r) {
  const char* target = crud_request_target(r);
  if (!target) return crud_error_page("null URL");
  if (const char* rest = skip_prefix("internal://resource/", target)) return BuiltinPage(rest);
  if (skip_prefix("mailto:", target)) return MailHandler(r, target);
  if (skip_prefix("pop:", target)) return popcrud(r);
  // file: URLs name local files; they never go to a server or a proxy.
  if (const char* path = skip_prefix("file://", target)) {
    if (const char* rest = skip_prefix("localhost/", path)) path = rest - 1;
    if (*path != '/') return crud_status_page(501, "file: URLs naming another host are not supported");
    return localcrud(r, path, target);
  }
  if (skip_prefix("news:", target)) return crud_status_page(501, "news: URLs are not supported");
  if (!strstr(target, "://")) return localcrud_request(r);
  return webcrud(r);
}

// Opens a BODY that crud_page_tail has to close. The title is escaped here, so callers pass plain
// text; text escaped beforehand would show its entities.
void crud_page_head(DocWriter* w, const char* title) {
  std::string t = crud_html_escape(title);
  crud_puts(w, "<HEAD><TITLE>");
  crud_puts(w, t.c_str());
  crud_puts(w, "</TITLE></HEAD><BODY><H1>");
  crud_puts(w, t.c_str());
  crud_puts(w, "</H1>");
}

void crud_page_tail(DocWriter* w) { crud_puts(w, "</BODY>"); }

int32_t crud_status_page(int32_t status, const char* message) {
  DocWriter* w = crud_new_doc(status, "text/html");
  crud_page_head(w, message);
  crud_page_tail(w);
  return crud_finish(w);
}

int32_t crud_error_page(const char* message) { return crud_status_page(500, message); }

// `fmt` goes into the page as markup and may hold one %s, which receives the escaped argument. The
// finished text is cut at 1023 bytes. A null argument becomes an empty string.
int32_t crud_status_page_fmt(int32_t status, const char* title, const char* fmt, const char* arg) {
  DocWriter* w = crud_new_doc(status, "text/html");
  crud_page_head(w, title);
  std::string a = crud_html_escape(arg ? arg : "");
  char text[1024];
  snprintf(text, sizeof text, fmt, a.c_str());
  crud_puts(w, text);
  crud_page_tail(w);
  return crud_finish(w);
}

int32_t crud_message_page(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_message, sizeof g_message, fmt, ap);
  va_end(ap);
  return crud_status_page(200, g_message);
}

// For a 302 the second argument of crud_new_doc carries the target, where other pages pass their
// media type.
int32_t crud_redirect_page(const char* location) {
  DocWriter* w = crud_new_doc(302, location ? location : "");
  return crud_finish(w);
}

int32_t crud_no_content() {
  DocWriter* w = crud_new_doc(204, "");
  return crud_finish(w);
}

int32_t crud_internal_page(int32_t status, const char* page, const char* message) {
  if (g_loader) {
    char loc[300];
    snprintf(loc, sizeof loc, "internal://resource/%d+%s", status, page ? page : "");
    return crud_redirect_page(loc);
  }
  return crud_status_page(status, message);
}

// Like the other setters below, returns the previous value so that it can be put back; null
// uninstalls.
CrudResourceLoader crud_set_resource_loader(CrudResourceLoader loader) {
  CrudResourceLoader old = g_loader;
  g_loader = loader;
  return old;
}

// ---- handlers still to come with the protocol clients ----

static CrudHandler g_web_handler = nullptr;

CrudHandler crud_set_web_handler(CrudHandler handler) {
  CrudHandler old = g_web_handler;
  g_web_handler = handler;
  return old;
}

int32_t webcrud(CrudRequest* r) {
  if (g_web_handler) return g_web_handler(r);
  return crud_status_page(501, "web access is not available in this build");
}
static CrudHandler g_pop_handler = nullptr;
static CrudMailSender g_mail_sender = nullptr;

CrudHandler crud_set_pop_handler(CrudHandler handler) {
  CrudHandler old = g_pop_handler;
  g_pop_handler = handler;
  return old;
}

CrudMailSender crud_set_mail_sender(CrudMailSender sender) {
  CrudMailSender old = g_mail_sender;
  g_mail_sender = sender;
  return old;
}

int32_t popcrud(CrudRequest* r) {
  if (g_pop_handler) return g_pop_handler(r);
  return crud_status_page(501, "mailbox reading is not available in this build");
}

int32_t smtp_send(const char* user, const char* host, const char* subject, const char* body, CrudRequest* r) {
  if (g_mail_sender) return g_mail_sender(user, host, subject, body, r);
  return crud_status_page(501, "mail sending is not available in this build");
}


// Clears the four installed pointers, so a test does not inherit the handlers of the one before.
// The message buffer keeps its text.
void DispatchTestReset() {
  g_loader = nullptr;
  g_web_handler = nullptr;
  g_pop_handler = nullptr;
  g_mail_sender = nullptr;
}
