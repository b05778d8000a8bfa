/*
 * Sends one mail over a connection to port 25, driven as a task whose Step runs again and again
 * until it finishes the request. smtp_request_start checks the addresses and the subject, then
 * hangs the task on the request. From there step_ picks the next command and expect_ holds the
 * first digit of the awaited reply, so each round either reads a reply line or, with nothing
 * awaited, acts. The body is sent in portions and may take many rounds. A refused command ends the
 * task with an error page built from the server's own words.
 */
#include "crud/smtp_client.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "crud/connection_task.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/net_settings.h"
#include "crud/request.h"
#include "crud/store.h"
#include "platform/net/sock.h"

namespace {

// Caps the continuation text kept for the error page; further lines are still read and counted,
// but not stored.
constexpr size_t kTranscriptMax = 4096;

class SmtpTask : public Task {
 public:
  // The has_ flags keep a null pointer apart from an empty string: a null text makes Message read
  // request->body instead, while an empty text sends a mail with no body.
  SmtpTask(CrudRequest* r, const char* u, const char* d, const char* s, const char* t, const std::string& host)
      : Task(nullptr), request(r), user(u), domain(d), has_subject(s != nullptr), subject(s ? s : ""),
        has_text(t != nullptr), text(t ? t : "") {
    connection = new ConnectionTask(this, host.c_str(), 25, r->status, 0);
    connection->flags |= kConnLog;
  }

  int Step() override {
    if (step_ == 0) {
      if (!connection->conn_ok()) {
        const bool set = !crud_net_settings()->mail_host.empty();
        return Finish(crud_internal_page(500, "mailhost.htm",
                                         set ? "please set a *valid* mail host (Tools->Preferences->Network)"
                                             : "please set a mail host (Tools->Preferences->Network)"));
      }
      step_ = 1;
      // The server speaks first in SMTP, so its greeting is awaited before any command goes out.
      expect_ = 2;
      return Wait(0);
    }
    if (expect_) {
      char line[4096];
      int n = connection->conn_read(line, sizeof line);
      if (n == kConnNothing) return Wait(0);
      // Greeting and continuation lines are bounded, so a server cannot keep
      // the mail waiting for ever; a line too long to hold is dropped whole.
      reply_bytes_ += n >= 0 ? n + 2 : kConnBufferSize;
      // Both counters cover one whole reply with all its continuation lines; they restart once a
      // final line is accepted.
      if (++reply_lines_ > kConnMaxReplyLines || reply_bytes_ > kConnMaxReplyBytes)
        return Finish(ErrorPage("the server sent too many reply lines"));
      if (n == kConnLineTooLong) return Progress(0);
      if (n < 0) line[0] = '\0';  // closed: an empty reply, never the one expected
      std::string reply(line);
      snprintf(request->status, sizeof request->status, "%.255s", reply.c_str());
      // A dash after the three digits, as in "250-SIZE", means more lines follow, so expect_ stays
      // set and the next round reads on.
      if (reply.size() >= 4 && reply[3] == '-') {
        if (transcript_.size() < kTranscriptMax) transcript_ += reply.substr(0, kTranscriptMax - transcript_.size()) + "\n";
        return Progress(0);
      }
      // Any answer to VRFY will do: many servers rightly refuse to verify.
      if (expect_ > 0 && (reply.empty() || reply[0] != '0' + expect_)) return Finish(ErrorPage(reply));
      // Cleared after each accepted reply, so an error page shows only the continuation lines of
      // the reply that failed.
      transcript_.clear();
      expect_ = 0;
      reply_lines_ = reply_bytes_ = 0;
    }
    return Act();
  }

  CrudRequest* request;
  std::string user, domain;
  bool has_subject;
  std::string subject;
  bool has_text;
  std::string text;
  ConnectionTask* connection;

 protected:
  // body_ is still set here only when the task ends in the middle of a message; Message clears it
  // after its own close.
  ~SmtpTask() override {
    if (body_) crud_close(body_);
  }

 private:
  int32_t ErrorPage(const std::string& reply) {
    DocWriter* w = crud_new_doc(500, "text/html");
    // Reply and transcript come from the server, so both are escaped before they go into the page.
    std::string r = crud_html_escape(reply.c_str()), t = crud_html_escape(transcript_.c_str());
    crud_printf(w, "<HTML><HEAD><TITLE>%s</TITLE></HEAD>", r.c_str());
    crud_printf(w, "<BODY><H1>%s</H1><PRE>%s</PRE></BODY></HTML>", r.c_str(), t.c_str());
    return crud_finish(w);
  }

  // Sends a line and records what must come back: with expect 2, "250 OK" passes and "550 No" ends
  // the task. An expect of -1 accepts any final reply. Raising step_ here makes the next call of
  // Act take the following case.
  void Command(const std::string& line, int expect) {
    connection->conn_write_line(line.c_str());
    expect_ = expect;
    step_++;
  }

  int Act() {
    std::string address = user + "@" + domain;
    switch (step_) {
      case 1:
        Command("HELO dunmarq", 2);
        return Progress(0);
      case 2:
        // Without a mail host the connection goes to the recipient's own domain, where the user
        // name is enough; a relay needs the full address.
        Command("VRFY " + (crud_net_settings()->mail_host.empty() ? user : address), -1);
        return Progress(0);
      case 3:
        Command(std::string("MAIL FROM:<") + user_mail_address(1) + ">", 2);
        return Progress(0);
      case 4:
        Command("RCPT TO:<" + address + ">", 2);
        return Progress(0);
      case 5:
        Command("DATA", 3);
        return Progress(0);
      case 6:
        // step_ stays at 6 and expect_ at 0 until EndMessage, so this case is entered again for
        // each portion of a long body.
        return Message();
      case 7:
        Command("QUIT", 2);
        return Progress(0);
      default:
        return Finish(crud_message_page("mail sent to %s", crud_html_escape(address.c_str()).c_str()));
    }
  }

  // Writes body bytes with CR LF line ends and dot-stuffing.
  void Put(const char* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) {
      char c = bytes[i];
      if (c == '\r') continue;  // line ends are written as CR LF below
      // A lone dot would end the mail, so a leading dot is doubled: ".\n" goes out as "..\r\n".
      // line_start_ outlives the call, which catches a dot that opens a block when the previous
      // block ended a line.
      if (line_start_ && c == '.') out += '.';
      if (c == '\n') {
        out += "\r\n";
        line_start_ = true;
        continue;
      }
      out += c;
      line_start_ = false;
    }
    connection->conn_write(out.data(), static_cast<int>(out.size()));
  }

  int Message() {
    if (!header_sent_) {
      if (!has_text && request->body) {
        // The body is opened before the first header line is written, so an unreadable one ends
        // the task without half a header.
        body_ = crud_open(request->body, nullptr);
        CrudDocument* b = crud_find_doc(request->body);
        // A document with this flag holds the store's own failure page, which must not be mailed
        // as if it were the content.
        if (!body_ || !b || (b->flags & kDocFailedWriter)) return Finish(crud_error_page("internal data error"));
      }
      header_sent_ = true;
      connection->conn_write_line((std::string("Date: ") + smtp_mail_date(crud_now())).c_str());
      connection->conn_write_line((std::string("From: ") + user_mail_address(1)).c_str());
      connection->conn_write_line(("To: " + user + "@" + domain).c_str());
      // Form data is marked through the subject itself, so it gets its own content type and no
      // Subject line.
      if (has_subject && subject == kSmtpFormSentinel) {
        connection->conn_write_line("Content-Type: application/x-www-form-urlencoded");
      } else if (has_subject) {
        connection->conn_write_line(("Subject: " + subject).c_str());
        connection->conn_write_line("Content-Type: text/plain");
      } else {
        connection->conn_write_line("Content-Type: text/html");
      }
      connection->conn_write_line("");
      line_start_ = true;
      if (has_text) {
        Put(text.data(), text.size());
        // The closing dot has to stand on a line of its own, so text without a final line end gets
        // one.
        if (!text.empty() && text.back() != '\n') Put("\n", 1);
        return EndMessage();
      }
      if (!body_) return EndMessage();
      connection->flags |= kConnWantWrite;
    }
    char block[4096];
    // Stops at half the queue limit, which leaves room for the last block after line ends and
    // doubled dots have made it longer. The next round resumes from the stream's position.
    while (connection->conn_unsent() < kConnSendQueueMax / 2) {
      int32_t n = crud_read(body_, block, sizeof block);
      if (n <= 0) {
        if (!line_start_) Put("\n", 1);
        crud_close(body_);
        body_ = nullptr;
        connection->flags &= ~kConnWantWrite;
        return EndMessage();
      }
      Put(block, static_cast<size_t>(n));
    }
    return Wait(0);
  }

  int EndMessage() {
    // Written directly rather than through Put, which would double the dot.
    connection->conn_write_line(".");
    expect_ = 2;
    step_++;
    return Progress(0);
  }

  int step_ = 0;
  int expect_ = 0;
  std::string transcript_;
  int reply_lines_ = 0, reply_bytes_ = 0;
  DocStream* body_ = nullptr;
  bool header_sent_ = false;
  bool line_start_ = true;
};

}  // namespace

int smtp_reply_code(const char* line) {
  if (!line || !isdigit(static_cast<unsigned char>(line[0]))) return -1;
  // The length test comes first so that index 3 is read only when it exists; a bare "250" counts
  // as final.
  if (strlen(line) >= 4 && line[3] == '-') return -1;
  return line[0] - '0';
}

bool smtp_safe_address_part(const char* text) {
  if (!text || !*text) return false;
  // Bytes are compared unsigned; as signed values, those from 0x80 up would be negative and
  // refused as control bytes.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    if (*p <= ' ' || *p == '<' || *p == '>' || *p == 0x7F || *p == '"' || *p == '\\' || *p == ',' || *p == ';')
      return false;
  return true;
}

// The result lives in a static buffer that the next call overwrites, so it has to be used or
// copied at once.
const char* smtp_mail_date(int64_t t) {
  // The HTTP date already has the day, month and four-digit year in mail
  // order; only the zone differs.
  static char buffer[48];
  std::string d = format_http_date(t);
  if (d.size() > 4 && d.compare(d.size() - 4, 4, " GMT") == 0) d.replace(d.size() - 4, 4, " +0000");
  snprintf(buffer, sizeof buffer, "%s", d.c_str());
  return buffer;
}

int32_t smtp_request_start(const char* user, const char* domain, const char* subject, const char* text,
                           CrudRequest* r) {
  // The strchr calls rely on the checks before them having ruled out null. An '@' is refused
  // because the two parts are later joined with one.
  if (!smtp_safe_address_part(user) || !smtp_safe_address_part(domain) || strchr(user, '@') || strchr(domain, '@'))
    return crud_error_page("this mail address cannot be used: it holds blanks, angle brackets or line breaks");
  const char* from = user_mail_address(1);
  const char* at = from ? strchr(from, '@') : nullptr;
  if (!from || !at || !smtp_safe_address_part(from))
    return crud_error_page("your mail address (Tools->Preferences->Network) cannot be used");
  // A line break would end the Subject line early and turn the rest into further header lines.
  if (subject && strpbrk(subject, "\r\n")) return crud_error_page("the subject of the mail holds a line break");
  const NetSettings* s = crud_net_settings();
  std::string host = s->mail_host.empty() ? domain : s->mail_host;
  // From here the answer comes from the task; the 0 returned below says that there is no page yet.
  r->task = new SmtpTask(r, user, domain, subject, text, host);
  return 0;
}
