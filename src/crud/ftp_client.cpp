/*
 * Carries out one request on an FTP server as a step-driven task over a control and a data
 * connection. ftp_request_start splits the URL into host, port, path and login, checks them and
 * hangs an FtpTask on the request. Outside a transfer, Step reads a reply, compares it with the
 * awaited digit and lets Act send the next command: login, TYPE, PASV, then the one for the
 * request type. Download fills a document writer, Upload drains the request's body, and Finish
 * hands over the key of the resulting page. The data connection can open only after PASV is
 * answered, since the reply names its port.
 */
#include "crud/ftp_client.h"

#include <cctype>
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
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "platform/net/sock.h"

namespace {

constexpr uint32_t kFtpListing = 1u << 0;
constexpr uint32_t kFtpFinalReply = 1u << 1;
constexpr uint32_t kFtpWad = 1u << 2;
constexpr uint32_t kFtpNeedCredentials = 1u << 3;
constexpr size_t kTranscriptMax = 4096;

int32_t Doc401() {
  DocWriter* w = crud_new_doc(401, "*/*");
  return crud_finish(w);
}

// The request pointer is kept and its status text written to while the task runs, so the request
// must outlive the task. writer_ and body_ are owned here: the code that finishes, discards or
// closes one also sets the member to null, so the destructor releases just what was left open.
class FtpTask : public Task {
 public:
  FtpTask(CrudRequest* r, std::string host_name, int port, std::string p) : Task(nullptr), request(r), path(std::move(p)) {
    host = std::move(host_name);
    control = new ConnectionTask(this, host.c_str(), port, r->status, 0);
    control->flags |= kConnLog;
    expect = 2;
  }

  int Step() override {
    if (state == 0) {
      if (!control->conn_ok()) return Finish(crud_internal_page(500, "notfound.htm", "couldn't find server"));
      if (flags & kFtpNeedCredentials) return Finish(Doc401());
    }
    if (state == 7) return Transfer();
    // Act runs in the same step as the accepted reply; the state already names the action that
    // comes next. A refusal that has another way on, such as RETR on a folder, makes CheckReply
    // send a command of its own, and the step ends before Act.
    if (expect != 0) {
      int r = ReadReply();
      if (r <= 0) return r < 0 ? 0 : Wait(0);  // finished, or no full reply yet
      if (int done = CheckReply(); done) return done > 0 ? Progress(0) : 0;
    }
    return Act();
  }

  CrudRequest* request;
  ConnectionTask* control = nullptr;
  ConnectionTask* data = nullptr;
  std::string host, path;
  bool has_user = false, has_password = false;
  std::string user, password;
  // The action Act takes once the awaited reply is in: 0 greeting, 1 send USER, 2 send PASS, 3
  // send TYPE, 4 send PASV, 5 open the data connection, 6 begin the transfer, 7 transferring, 8
  // finish, 10 send NLST, 11 send LIST, 12 finish a MKD, 13 enter a bundle's folder. A plain GET
  // runs from 0 to 7 in order.
  int state = 0;
  // First digit the next reply must have; 0 means no reply is awaited and -1 that whatever reply
  // comes will do.
  int expect = 0;
  std::string transcript;
  std::string reply;
  int reply_lines_ = 0, reply_bytes_ = 0;
  uint32_t flags = 0;

 protected:
  ~FtpTask() override {
    if (writer_) crud_discard(writer_);
    if (body_) crud_close(body_);
  }

 private:
  // Reads reply lines: 1 with a whole reply in `reply`, 0 while it is not
  // all there, -1 when the task finished (the server went away).
  int ReadReply() {
    for (;;) {
      if (!control->conn_ready()) return 0;
      char line[4096];
      int n = control->conn_read(line, sizeof line);
      if (n == kConnNothing) return 0;
      if (n < 0 && n != kConnLineTooLong) {
        Finish(crud_internal_page(500, "contact.htm", "couldn't contact server"));
        return -1;
      }
      // Greeting and continuation lines are bounded: a server cannot keep
      // the request waiting with "220-" lines for ever.
      reply_bytes_ += n >= 0 ? n + 2 : kConnBufferSize;
      if (++reply_lines_ > kConnMaxReplyLines || reply_bytes_ > kConnMaxReplyBytes) {
        Finish(crud_error_page("the server sent too many reply lines"));
        return -1;
      }
      if (n == kConnLineTooLong) continue;  // dropped whole, never read as a reply
      snprintf(request->status, sizeof request->status, "%.255s", line);
      if (transcript.size() < kTranscriptMax) {
        transcript += "\n";
        transcript += line;
        if (transcript.size() > kTranscriptMax) transcript.resize(kTranscriptMax);
      }
      // A line that ends a reply gets out of the loop: "220-Welcome" is added to the transcript
      // and reading goes on, "220 Ready" becomes the reply. The counters restart here, so the
      // limits hold for one reply and not for the session.
      if (ftp_reply_digit(line) >= 0) {
        reply = line;
        reply_lines_ = reply_bytes_ = 0;
        return 1;
      }
    }
  }

  // Compares the reply with what was expected: 0 to go on with the state's
  // action, 1 when the step is over (progress), -1 when the task finished.
  int CheckReply() {
    int digit = ftp_reply_digit(reply.c_str());
    if (expect == -1 || digit == expect) {
      transcript.clear();
      expect = 0;
      return 0;
    }
    // State 3 means PASS has been sent, so a refusal here is a failed login and is answered with
    // 401 instead of the error page.
    if (state == 3) {
      Finish(Doc401());
      return -1;
    }
    if (state == 2 && digit == 2) {  // logged in without a password
      transcript.clear();
      expect = 0;
      state = 3;
      return 0;
    }
    // A refused RETR may mean that the path is a folder. The open data connection is switched to
    // lines, and CWD followed by NLST uses it without a new PASV. kFtpListing is set first, so a
    // second refusal fails this test and ends in ErrorPage instead of trying again.
    if (state == 6 && request->type == kCrudGet && !(flags & kFtpListing)) {
      flags |= kFtpListing;
      if (data) data->flags |= kConnLineMode | kConnBuffered;
      Command("CWD " + path, 2, 10);
      transcript.clear();
      return 1;
    }
    Finish(ErrorPage());
    return -1;
  }

  int32_t ErrorPage() {
    DocWriter* w = crud_new_doc(500, "text/html");
    std::string r = crud_html_escape(reply.c_str()), t = crud_html_escape(transcript.c_str());
    crud_puts(w, "<HTML><HEAD><TITLE>");
    crud_puts(w, r.c_str());
    crud_puts(w, "</TITLE></HEAD><BODY><H1>");
    crud_puts(w, r.c_str());
    crud_puts(w, "</H1><PRE>");
    crud_puts(w, t.c_str());
    crud_puts(w, "</PRE></BODY></HTML>");
    return crud_finish(w);
  }

  void Command(const std::string& text, int expect_digit, int next) {
    control->conn_write_line(text.c_str());
    expect = expect_digit;
    state = next;
  }

  int Act() {
    switch (state) {
      case 0:
        state = 1;
        return Act();
      case 1:
        if (has_user && !has_password) return Finish(Doc401());
        Command("USER " + (has_user ? user : std::string("anonymous")), 3, 2);
        return Progress(0);
      case 2: {
        std::string pass = has_password ? password : "";
        // Just the anonymous login gets here without a password, because state 1 stops a named
        // user who has none. It sends a mail address, the credential's if that has one.
        if (!has_password) {
          const char* from = request->credential && request->credential->from ? request->credential->from : user_mail_address(1);
          pass = from ? from : "";
        }
        if (!ftp_safe_argument(pass.c_str())) return Finish(crud_error_page("the password cannot be sent"));
        Command("PASS " + pass, 2, 3);
        return Progress(0);
      }
      case 3:
        Command("TYPE i", 2, 4);
        return Progress(0);
      case 4:
        Command("PASV", 2, 5);
        return Progress(0);
      case 5:
        return OpenDataAndSend();
      case 6:
        if (!data || !data->conn_ok()) return Finish(crud_error_page("couldn't contact PASV"));
        state = 7;
        expect = 0;
        return Transfer();
      case 8:
        return Final("Deleted");
      case 10:
        Command("NLST", 1, 6);
        return Progress(0);
      case 11:
        Command("LIST", 1, 6);
        return Progress(0);
      case 12:
        return Final("Created");
      case 13:
        Command("CWD " + path, 2, 4);
        return Progress(0);
    }
    return Finish(crud_error_page("request not implemented"));
  }

  int Final(const char* what) {
    snprintf(request->status, sizeof request->status, "%s", reply.c_str());
    // A key already set wins: the page of an upload, a finished download or the page for an
    // unsupported type was made earlier and only waited for the server's last reply. Without one,
    // this was DELE or MKD, and the page is built from that reply.
    if (!result_key_) {
      std::string p = crud_html_escape(path.c_str()), r = crud_html_escape(reply.c_str());
      DocWriter* w = crud_new_doc(200, "text/html");
      crud_printf(w, "<HTML><HEAD><TITLE>%s</TITLE></HEAD>", what);
      crud_printf(w, "<BODY><H1>%s %s</H1><PRE>%s</PRE></BODY></HTML>", what, p.c_str(), r.c_str());
      result_key_ = crud_finish(w);
    }
    return Finish(result_key_);
  }

  int OpenDataAndSend() {
    int port = ftp_pasv_port(reply.c_str());
    // The data connection goes where the control connection goes: a
    // server cannot send our data to another host.
    uint32_t peer = control->conn_peer_address();
    if (port <= 0 || !peer) return Finish(crud_error_page("couldn't contact PASV"));
    // A bundle upload gets here twice before its first entry: the first data connection goes
    // unused because MKD is sent instead of STOR, and the CWD after it is followed by a new PASV.
    if (data) data->Destroy(1);
    // By name (the dotted text), so a SOCKS server carries it like the
    // control connection.
    char dotted[32];
    snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", peer >> 24, (peer >> 16) & 255, (peer >> 8) & 255, peer & 255);
    data = new ConnectionTask(this, dotted, port, request->status, 0);
    bool buffered = request->type == kCrudGet || request->type == kCrudBrowse;
    data->flags &= ~kConnLineMode;
    if (!buffered) data->flags &= ~kConnBuffered;
    switch (request->type) {
      case kCrudCreate:
      case kCrudPut:
        return StartUpload();
      case kCrudGet:
        Command("RETR " + path, 1, 6);
        return Progress(0);
      case kCrudDelete:
        Command("DELE " + path, 2, 8);
        return Progress(0);
      case kCrudBrowse:
        data->flags |= kConnLineMode;
        Command("CWD " + path, 2, 11);
        return Progress(0);
      case kCrudMkdir:
        Command("MKD " + path, 2, 12);
        return Progress(0);
      default:
        result_key_ = crud_error_page("request not implemented");
        Command("QUIT", 2, 8);
        return Progress(0);
    }
  }

  // Called after each PASV of an upload. The first call opens the body: a single document goes out
  // as one STOR, while a bundle first gets its folder. Later calls, with body_ open, read the next
  // entry's header lines; body_ then stands at the entry's first data byte, and Upload must take
  // exactly remaining_ bytes so that the next header is found.
  int StartUpload() {
    if (!body_) {
      CrudDocument* b = request->body ? crud_find_doc(request->body) : nullptr;
      if (!b || (b->flags & kDocFailedWriter) || !(body_ = crud_open(request->body, nullptr)))
        return Finish(crud_error_page("internal data error"));
      if (b->mime_type && mystrnicmp(b->mime_type, "application/x-wendwad", 21) == 0 && !(flags & kFtpWad)) {
        flags |= kFtpWad;
        // -1 accepts even a refusal, because the folder may exist already; the CWD of state 13
        // shows whether it can be used.
        Command("MKD " + path, -1, 13);
        return Progress(0);
      }
      if (!(flags & kFtpWad)) {
        remaining_ = b->length;
        Command("STOR " + path, 1, 6);
        return Progress(0);
      }
    }
    // The next entry of the bundle.
    std::string name;
    long length = -1;
    char line[1024];
    bool any = false, overlong = false;
    for (;;) {
      int32_t n = crud_readline(body_, line, sizeof line);
      if (n < 0) break;
      any = true;
      // A cut header would name another file: the bundle is malformed.
      if (n >= static_cast<int32_t>(sizeof line)) overlong = true;
      if (line[0] == '\0') break;
      if (strncmp(line, "Content-Name: ", 14) == 0) name = line + 14;
      else if (strncmp(line, "Content-Length: ", 16) == 0) length = strtol(line + 16, nullptr, 10);
    }
    // No line at all is the regular end of the bundle: the entries before it have been stored and
    // acknowledged, and the data connection opened for a further one is closed unused.
    if (!any) {
      crud_close(body_);
      body_ = nullptr;
      if (data) {
        data->Destroy(1);
        data = nullptr;
      }
      return Finish(crud_status_page_fmt(206, "Success", "%s modified", path.c_str()));
    }
    if (name.empty() || length < 0 || overlong) return Finish(crud_status_page_fmt(500, "Update Failed", "the bundle for %s is malformed", path.c_str()));
    if (!crud_safe_relative_name(name.c_str()) || !ftp_safe_argument(name.c_str()))
      return Finish(crud_status_page_fmt(500, "Update Failed", "the bundle entry %s has a name that is refused", name.c_str()));
    remaining_ = length;
    Command("STOR " + name, 1, 6);
    return Progress(0);
  }

  int Transfer() {
    if (request->type == kCrudCreate || request->type == kCrudPut) return Upload();
    bool progressed = false;
    if (data) {
      for (int i = 0; i < 16 && data; i++) {
        int r = Download(&progressed);
        if (r != 1) {
          if (r < 0) return 0;  // finished
          break;
        }
      }
    }
    // The control reply of the transfer may come before or after the data.
    if (!(flags & kFtpFinalReply)) {
      if (control->conn_ready()) {
        int r = ReadReply();
        if (r < 0) return 0;
        if (r > 0) {
          // A transfer the server reports as failed must not pass for a whole file: the open
          // writer is discarded, or the finished document dropped, and the server's words are
          // shown instead.
          if (ftp_reply_digit(reply.c_str()) != 2) {
            if (writer_) crud_discard(writer_);
            writer_ = nullptr;
            if (result_key_) crud_drop_unused(result_key_);
            return Finish(ErrorPage());
          }
          flags |= kFtpFinalReply;
          progressed = true;
        }
      }
    }
    if (!data) {
      if (flags & kFtpFinalReply) {
        snprintf(request->status, sizeof request->status, "%s", transcript.c_str());
        return Finish(result_key_);
      }
      // The data ended before the final reply came. Step now waits for a 2xx in state 8, and Final
      // returns the document already held in result_key_.
      state = 8;
      expect = 2;
      return Progress(0);
    }
    if (writer_ && progressed) return Progress(crud_publish(writer_));
    return Wait(0);
  }

  // One block or line from the data connection: 1 when there was one, 0
  // when nothing is there yet, 2 at the end of the data, -1 when finished.
  int Download(bool* progressed) {
    if (!data->connected_at) return 0;
    char block[4096];
    bool lines = (data->flags & kConnLineMode) != 0;
    int n;
    bool end;
    if (lines) {
      if (!data->conn_ready()) return 0;
      n = data->conn_read(block, sizeof block);
      if (n == kConnLineTooLong) return 1;  // no entry is that long: dropped whole
      // A line of length 0 is an empty line, so in line mode just a negative count ends the data;
      // in block mode 0 ends it too.
      end = n < 0;
    } else {
      n = data->conn_read(block, sizeof block);
      if (n == kConnNothing) return 0;
      end = n <= 0;
    }
    if (!end) {
      control->conn_touch();
      *progressed = true;
      // The document is opened with the first data, by which time a folder has been told from a
      // file. OpenAnswer leaves writer_ null when it has finished the task itself, as for HEAD.
      if (!writer_) OpenAnswer();
      if (!writer_) return -1;
      if (request->type == kCrudBrowse) {
        ftp_listing_line(writer_, block);
      } else if (flags & kFtpListing) {
        ListingEntry(block);
      } else {
        crud_write(writer_, block, n);
      }
      transfer_status(data, request->status, 0);
      return 1;
    }
    data->Destroy(1);
    data = nullptr;
    if (!writer_) OpenAnswer();
    if (!writer_) return -1;
    if ((flags & kFtpListing) && request->type != kCrudBrowse) crud_puts(writer_, "</UL><HR></BODY></HTML>");
    DocWriter* w = writer_;
    writer_ = nullptr;
    result_key_ = crud_finish(w);
    return 2;
  }

  void OpenAnswer() {
    if (request->type == kCrudBrowse) {
      writer_ = crud_new_doc(200, "application/x-wendbrowse");
      return;
    }
    if (flags & kFtpListing) {
      if (path.size() > 1 && path.back() == '/') path.pop_back();
      writer_ = crud_new_doc(200, "text/html");
      std::string h = crud_html_escape(host.c_str()), p = crud_html_escape(path.c_str());
      crud_printf(writer_, "<HTML><HEAD><TITLE>ftp://%s%s</TITLE>\n", h.c_str(), p.c_str());
      crud_printf(writer_, "</HEAD><BODY BGCOLOR=#ffffff><H2>ftp://%s%s</H2>", h.c_str(), p.c_str());
      size_t last = path.rfind('/');
      // /pub/docs has its last slash at index 4 and links to /pub; /pub has it at 0 and gets no
      // parent link.
      if (last != std::string::npos && last > 0) {
        std::string parent = crud_html_escape(path.substr(0, last).c_str());
        crud_printf(writer_, "up to <A HREF=\"ftp://%s%s%s\">parent</A>directory\n", UserAt().c_str(), h.c_str(),
                    parent.c_str());
      }
      crud_puts(writer_, "<HR><UL>");
      return;
    }
    writer_ = crud_new_doc(200, mime_type_of(path.c_str()));
    if (request->flags & kReqHead) {
      data->Destroy(1);
      data = nullptr;
      DocWriter* w = writer_;
      writer_ = nullptr;
      Finish(crud_finish_dropped(w));
    }
  }

  std::string UserAt() const {
    // The link names the user, never the password.
    return has_user ? crud_html_escape(crud_href_escape(user.c_str()).c_str()) + "@" : std::string();
  }

  void ListingEntry(const char* name) {
    if (!*name) return;
    std::string h = crud_html_escape(host.c_str());
    std::string p = crud_html_escape(path == "/" ? "" : path.c_str());
    std::string href = crud_html_escape(crud_href_escape(name).c_str());
    std::string text = crud_html_escape(name);
    crud_printf(writer_, "<LI><A HREF=\"ftp://%s%s%s/%s\">%s</A>\n", UserAt().c_str(), h.c_str(), p.c_str(),
                href.c_str(), text.c_str());
  }

  int Upload() {
    if (!data) {
      // Waiting for the reply that ends the file.
      return Progress(0);
    }
    if (!data->connected_at) return Wait(0);
    if (!data->conn_ok()) return Finish(crud_error_page("couldn't contact PASV"));
    data->flags |= kConnWantWrite;
    char block[4096];
    // Stops filling at half the send queue, so a slow server makes the task wait instead of piling
    // the file up in memory. A read never asks for more than the entry holds: with 5000 bytes left
    // the requests are for 4096 and then 904.
    while (remaining_ > 0 && data->conn_unsent() < kConnSendQueueMax / 2) {
      int want = remaining_ < static_cast<long>(sizeof block) ? static_cast<int>(remaining_) : static_cast<int>(sizeof block);
      int32_t n = crud_read(body_, block, want);
      if (n <= 0 || data->conn_write(block, n) < n) {
        return Finish(crud_status_page_fmt(500, "Update Failed", "couldn't write, %s has become corrupted",
                                           request->url ? str_tail(request->url, 100) : ""));
      }
      remaining_ -= n;
      control->conn_touch();
    }
    data->conn_flush();
    if (data->flags & kConnBroken)
      return Finish(crud_status_page_fmt(500, "Update Failed", "couldn't write, %s has become corrupted",
                                         request->url ? str_tail(request->url, 100) : ""));
    if (remaining_ > 0 || data->conn_unsent() > 0) return Wait(0);
    data->Destroy(1);  // closing it ends the file on the server
    data = nullptr;
    if (flags & kFtpWad) {
      // The next entry gets its own PASV once this STOR is acknowledged.
      expect = 2;
      state = 4;
      return Progress(0);
    }
    crud_close(body_);
    body_ = nullptr;
    result_key_ = crud_message_page("%s updated on %s", crud_html_escape(path.c_str()).c_str(),
                                    crud_html_escape(host.c_str()).c_str());
    expect = 2;
    state = 8;
    return Progress(0);
  }

  DocWriter* writer_ = nullptr;
  DocStream* body_ = nullptr;
  long remaining_ = 0;
  int32_t result_key_ = 0;
};

}  // namespace

// A dash in the fourth place marks a reply that goes on: "226-More" gives -1, "226 Done" gives 2.
// A bare "226" has no fourth character and counts as a whole reply.
int ftp_reply_digit(const char* line) {
  if (!line || !isdigit(static_cast<unsigned char>(line[0]))) return -1;
  if (strlen(line) >= 4 && line[3] == '-') return -1;
  return line[0] - '0';
}

// Takes the first seven runs of digits, the reply code being the first. "227 Entering Passive Mode
// (1,2,3,4,19,137)" gives v[5] = 19 and v[6] = 137, so the port is 19 * 256 + 137 = 5001.
int ftp_pasv_port(const char* reply) {
  if (!reply) return 0;
  long v[7];
  int n = 0;
  const char* p = reply;
  while (*p && n < 7) {
    if (isdigit(static_cast<unsigned char>(*p))) {
      // Digits are added only while x is below 100000 and the rest of the run is skipped, so x
      // stays under 1000000 and cannot overflow a long, while the run still counts as one number.
      long x = 0;
      while (isdigit(static_cast<unsigned char>(*p)) && x < 100000) x = x * 10 + (*p++ - '0');
      while (isdigit(static_cast<unsigned char>(*p))) p++;
      v[n++] = x;
    } else {
      p++;
    }
  }
  if (n < 7) return 0;
  for (int i = 1; i < 7; i++)
    if (v[i] > 255) return 0;
  int port = static_cast<int>(v[5] * 256 + v[6]);
  return port > 0 ? port : 0;
}

bool ftp_safe_argument(const char* text) {
  if (!text) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    if (*p < 0x20 || *p == 0x7F) return false;
  return true;
}

bool ftp_listing_text(const char* line, std::string* out) {
  out->clear();
  if (!line || !*line) return false;
  // A blank marks a LIST line, whose name is its last word: a line that starts with d and ends in
  // " pub" becomes "application/x-wenddir pub". A line without blanks is a bare NLST name, where a
  // closing slash marks a folder.
  const char* blank = strrchr(line, ' ');
  if (blank) {
    if (mystrnicmp(line, "total", 5) == 0) return false;
    const char* name = blank + 1;
    if (!*name) return false;
    const char* type = line[0] == 'd' ? "application/x-wenddir" : mime_type_of(name);
    *out = crud_format("%s %s\n", type, name);
    return true;
  }
  std::string name = line;
  if (name.back() == '/') {
    name.pop_back();
    if (name.empty()) return false;
    *out = "application/x-wenddir " + name + "\n";
    return true;
  }
  *out = crud_format("%s %s\n", mime_type_of(name.c_str()), name.c_str());
  return true;
}

void ftp_listing_line(DocWriter* w, const char* line) {
  std::string text;
  if (ftp_listing_text(line, &text)) crud_puts(w, text.c_str());
}

int32_t ftp_request_start(CrudRequest* r, const char* rest) {
  if (!rest) return crud_error_page("no URL to fetch");
  const char* slash = strchr(rest, '/');
  std::string host_part(rest, slash ? static_cast<size_t>(slash - rest) : strlen(rest));
  std::string raw_path = slash ? slash : "/";
  size_t cut = raw_path.find_first_of("#");
  if (cut != std::string::npos) raw_path.resize(cut);
  std::string path;
  // Checked after unescaping, because %0D%0A turns into a line break only there, and that would
  // end the command and start another.
  if (!crud_unescape_path(raw_path.c_str(), &path, false) || !ftp_safe_argument(path.c_str()))
    return crud_error_page("the URL holds characters that cannot be sent to an FTP server");
  bool has_user = false, has_password = false;
  std::string user, password, host = host_part;
  // The last @ divides login and host, so a password may hold one: u:p@q@h gives the login u:p@q
  // and the host h.
  size_t at = host_part.rfind('@');
  // The credential's value is base64 of user:password. Without a colon the whole text is the user
  // and the password is empty. got stays false when there is no value, and then user and password
  // are untouched.
  auto from_credential = [&](bool* got) {
    *got = false;
    if (!r->credential || !r->credential->value || !*r->credential->value) return;
    unsigned char buf[256];
    int n = base64_decode(r->credential->value, buf, 255);
    std::string text(reinterpret_cast<char*>(buf), static_cast<size_t>(n < 0 ? 0 : n));
    size_t colon = text.find(':');
    user = colon == std::string::npos ? text : text.substr(0, colon);
    password = colon == std::string::npos ? "" : text.substr(colon + 1);
    has_password = true;
    *got = true;
  };
  if (at != std::string::npos) {
    host = host_part.substr(at + 1);
    std::string u = host_part.substr(0, at);
    size_t colon = u.find(':');
    has_user = true;
    if (colon != std::string::npos) {
      user = u.substr(0, colon);
      password = u.substr(colon + 1);
      has_password = true;
    } else {
      user = u;
      bool got = false;
      std::string keep = user;
      from_credential(&got);
      if (!got) {
        user = keep;
        password.clear();
        has_password = true;  // an empty password
      }
    }
    std::string du, dp;
    if (crud_unescape_path(user.c_str(), &du, false)) user = du;
    if (crud_unescape_path(password.c_str(), &dp, false)) password = dp;
  } else {
    bool got = false;
    from_credential(&got);
    has_user = got;
  }
  if (!ftp_safe_argument(user.c_str()) || !ftp_safe_argument(password.c_str()))
    return crud_error_page("the user name or password cannot be sent to an FTP server");
  int port = 21;
  size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    int p = atoi(host.c_str() + colon + 1);
    if (p > 0 && p < 65536) port = p;
    host.resize(colon);
  }
  auto* t = new FtpTask(r, host, port, path);
  t->has_user = has_user;
  t->has_password = has_password;
  t->user = user;
  t->password = password;
  if (r->url && skip_prefix("aftp://", r->url) && !has_user) t->flags |= kFtpNeedCredentials;
  r->task = t;
  return 0;
}
