/*
 * Reads mail over POP3 for "pop:user@host" URLs. pop_request_start takes the URL apart, gets the
 * password from the request's credential and either answers at once with a document or hands the
 * request a PopTask. The task's Step reads the server's lines and drives a login, followed by one
 * message as plain text or an HTML list of messages. That output goes to one open document,
 * created after the login is accepted and then finished, or discarded on failure.
 */
#include "crud/pop3_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/connection_task.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/request.h"
#include "crud/store.h"
#include "platform/net/sock.h"

namespace {

constexpr size_t kFieldMax = 127;

int32_t Doc401() {
  DocWriter* w = crud_new_doc(401, "*/*");
  return crud_finish(w);
}

// A CR or LF in a name would end the command line early and make the rest a command of its own, so
// control characters are refused; bytes above 0x7F pass.
bool Safe(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// step_ names the line being waited for: 1 the greeting, 2 to 4 the replies to USER, PASS and
// RETR, 5 message text, 6 the reply to STAT or NOOP, 7 the reply to TOP and the headers after it.
// The request is held by plain pointer and its status written to, so it must outlive the task's
// steps.
class PopTask : public Task {
 public:
  PopTask(CrudRequest* r, std::string h, std::string u, std::string p, int n)
      : Task(nullptr), request(r), host(std::move(h)), user(std::move(u)), password(std::move(p)), number(n) {
    connection = new ConnectionTask(this, host.c_str(), 110, r->status, 0);
    // Message lines of any length come through whole, in pieces.
    connection->flags |= kConnLog | kConnLinePieces;
  }

  int Step() override {
    if (step_ == 0) {
      if (!connection->conn_ok()) return Finish(crud_internal_page(500, "contact.htm", "couldn't contact server"));
      step_ = 1;
      return Wait(0);
    }
    char buf[kConnBufferSize];
    int n = connection->conn_read(buf, sizeof buf);
    if (n == kConnNothing) return Wait(0);
    if (n < 0) return Finish(Failed("the mail server closed the connection"));
    if (step_ == 5 && !awaiting_reply_) return MessagePiece(buf, n, connection->line_complete);
    // Replies and listing lines are taken whole, up to the reply limit.
    pending_.append(buf, static_cast<size_t>(n));
    if (!connection->line_complete) {
      if (pending_.size() > static_cast<size_t>(kConnMaxReplyBytes))
        return Finish(Failed("the mail server sent a line too long to read"));
      return Progress(0);
    }
    std::string line = std::move(pending_);
    pending_.clear();
    if (awaiting_reply_) {
      awaiting_reply_ = false;
      snprintf(request->status, sizeof request->status, "%s", line.c_str());
      if (!line.empty() && line[0] == '-') {
        connection->conn_write_line("QUIT");
        // A refusal up to the PASS reply counts as a failed login; a later one becomes an error
        // page with the server's line.
        if (step_ < 4) return Finish(Doc401());
        return Finish(Failed(line));
      }
    }
    switch (step_) {
      case 1:
        return Command("USER " + user, 2);
      case 2:
        return Command("PASS " + password, 3);
      case 3:
        if (number > 0) {
          writer_ = crud_new_doc(200, "text/plain");
          return Command("RETR " + std::to_string(number), 4);
        }
        writer_ = crud_new_doc(200, "text/html");
        crud_printf(writer_, "<HTML><HEAD><TITLE>%s's mail</TITLE></HEAD>", crud_html_escape(user.c_str()).c_str());
        crud_puts(writer_, "<BODY><H1>new messages</H1><UL>");
        // The replies to STAT and NOOP share step 6; this flag tells NextEntry that the line
        // carries the message count.
        stat_line_ = true;
        return Command("STAT", 6);
      case 4:  // the RETR reply was accepted; the message follows
        step_ = 5;
        return Wait(0);
      case 6:
        return NextEntry(line);
      case 7:
        return HeaderLine(line);
    }
    return Finish(Failed("unexpected state"));
  }

  CrudRequest* request;
  std::string host, user, password;
  int number;
  ConnectionTask* connection;

 protected:
  ~PopTask() override {
    if (writer_) crud_discard(writer_);
  }

 private:
  // `next` is the step that handles the reply, not the one sending. With awaiting_reply_ set, the
  // next whole line is tested for a leading "-" before that step sees it.
  int Command(const std::string& text, int next) {
    connection->conn_write_line(text.c_str());
    awaiting_reply_ = true;
    step_ = next;
    return Progress(0);
  }

  int32_t Failed(const std::string& line) {
    if (writer_) crud_discard(writer_);
    writer_ = nullptr;
    std::string l = crud_html_escape(line.c_str());
    DocWriter* w = crud_new_doc(500, "text/html");
    crud_printf(w, "<HTML><HEAD><TITLE>%s</TITLE></HEAD>", l.c_str());
    crud_printf(w, "<BODY><H1>%s</H1></BODY></HTML>", l.c_str());
    return crud_finish(w);
  }

  int Done() {
    connection->conn_write_line("QUIT");
    DocWriter* w = writer_;
    // Cleared first so the destructor cannot discard a document already finished.
    writer_ = nullptr;
    return Finish(crud_finish(w));
  }

  static void Keep(std::string* field, const std::string& line) { *field = line.substr(0, kFieldMax); }

  // One piece of a message line (a whole line unless it is longer than the
  // connection's buffer): kept byte for byte but for the line end and the
  // dot the server doubled at the line's start; a lone "." ends the message.
  int MessagePiece(const char* piece, int n, bool complete) {
    // The old flag is needed after the update: only a piece that opens a line may end the message
    // or lose a dot. "..x" becomes ".x", but a long line's second piece beginning with ".." stays
    // whole.
    bool start = at_line_start_;
    at_line_start_ = complete;
    if (start && complete && n == 1 && piece[0] == '.') return Done();
    if (start && n >= 2 && piece[0] == '.' && piece[1] == '.') {
      piece++;
      n--;
    }
    crud_write(writer_, piece, n);
    if (complete) crud_write(writer_, "\n", 1);
    return Progress(crud_publish(writer_));
  }

  int NextEntry(const std::string& line) {
    if (stat_line_) {
      stat_line_ = false;
      int count = 0, size = 0;
      // "+OK 3 1200" gives 3, so TOP runs for messages 1 to 3 and the fourth call closes the list.
      // A reply without a number leaves count_ at 0 and the list empty.
      if (sscanf(line.c_str(), "+OK %d %d", &count, &size) >= 1) count_ = count < 0 ? 0 : count;
    }
    current_++;
    if (current_ > count_) {
      crud_puts(writer_, "</UL></BODY></HTML>");
      return Done();
    }
    subject_.clear();
    from_.clear();
    date_.clear();
    header_lines_ = 0;
    header_bytes_ = 0;
    return Command("TOP " + std::to_string(current_) + " 0", 7);
  }

  int HeaderLine(const std::string& line) {
    // The accepted reply to TOP comes through here too: it counts as a header line but matches no
    // field. The lone "." ends the headers and lets the entry be written.
    if (line != ".") {
      // A message's headers are bounded like any reply, so no server keeps the listing waiting for ever.
      header_bytes_ += line.size() + 2;
      if (++header_lines_ > kConnMaxReplyLines || header_bytes_ > static_cast<size_t>(kConnMaxReplyBytes))
        return Finish(Failed("the mail server sent too many header lines"));
      if (mystrnicmp(line.c_str(), "From:", 5) == 0) Keep(&from_, line);
      else if (mystrnicmp(line.c_str(), "Subject:", 8) == 0) Keep(&subject_, line);
      else if (mystrnicmp(line.c_str(), "Date:", 5) == 0) Keep(&date_, line);
      return Wait(0);
    }
    std::string u = crud_html_escape(crud_href_escape(user.c_str()).c_str());
    std::string h = crud_html_escape(crud_href_escape(host.c_str()).c_str());
    crud_printf(writer_, "<LI><B><A HREF=\"pop:%s@%s/%d\">%s</A></B><BR>%s<BR>%s", u.c_str(), h.c_str(), current_,
                crud_html_escape(subject_.empty() ? "(no subject)" : subject_.c_str()).c_str(),
                crud_html_escape(from_.c_str()).c_str(), crud_html_escape(date_.c_str()).c_str());
    std::string reply = pop_reply_address(from_.c_str());
    crud_printf(writer_, "<BR><I><A HREF=\"mailto:%s\">reply...</A></I>\n",
                crud_html_escape(crud_href_escape(reply.c_str()).c_str()).c_str());
    // NOOP changes nothing on the server; its reply brings Step back to NextEntry for the next
    // message.
    return Command("NOOP", 6);
  }

  DocWriter* writer_ = nullptr;
  int step_ = 0;
  // Starts true because the server speaks first, with its greeting.
  bool awaiting_reply_ = true;
  bool stat_line_ = false;
  bool at_line_start_ = true;
  std::string pending_;
  int header_lines_ = 0;
  size_t header_bytes_ = 0;
  int current_ = 0, count_ = 0;
  std::string subject_, from_, date_;
};

}  // namespace

// "From: A B <ab@host>" gives "ab@host" by the brackets; "From: ab@host (A B)" has none and gives
// its first word after the field name.
std::string pop_reply_address(const char* from) {
  if (!from) return std::string();
  std::string f = from;
  size_t lt = f.find('<'), gt = f.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && lt < gt) return f.substr(lt + 1, gt - lt - 1);
  size_t p = mystrnicmp(f.c_str(), "From:", 5) == 0 ? 5 : 0;
  while (p < f.size() && f[p] == ' ') p++;
  size_t e = f.find(' ', p);
  return f.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

int32_t pop_request_start(CrudRequest* r) {
  if (r->type != kCrudGet || !r->url) return crud_error_page("not yet implemented");
  const char* rest = skip_prefix("pop:", r->url);
  const char* at = rest ? strchr(rest, '@') : nullptr;
  if (!at) return crud_error_page("use as pop:user@host");
  std::string user(rest, static_cast<size_t>(at - rest));
  std::string host = at + 1;
  int number = 0;
  size_t slash = host.find('/');
  if (slash != std::string::npos) {
    // Text that is no number gives 0, which like a negative number selects the list: only a number
    // above 0 fetches a message.
    number = atoi(host.c_str() + slash + 1);
    host.resize(slash);
  }
  if (!r->credential || !r->credential->value || !*r->credential->value) return Doc401();
  unsigned char buf[256];
  int n = base64_decode(r->credential->value, buf, 255);
  std::string decoded(reinterpret_cast<char*>(buf), static_cast<size_t>(n < 0 ? 0 : n));
  size_t colon = decoded.find(':');
  // The split is at the first colon, so the password itself may hold colons; without a colon it is
  // empty. The part before the colon is ignored in favour of the URL's user name.
  std::string password = colon == std::string::npos ? "" : decoded.substr(colon + 1);
  if (!Safe(user) || !Safe(password) || !Safe(host) || user.empty() || host.empty())
    return crud_error_page("the user name, password or host cannot be sent to a mail server");
  if (user.size() > 200 || password.size() > 200) return crud_error_page("the user name or password is too long");
  r->task = new PopTask(r, host, user, password, number);
  return 0;
}
