/*
 * Fetches or sends one document over HTTP/1.0 as a step-driven task. http_request_start takes the
 * URL apart, chooses between the origin server and the proxy and hangs an HttpTask on the request.
 * Its first step writes the request line and headers, later ones feed a body through Upload, and
 * Response then reads the answer line by line up to the blank line. From there Body moves raw
 * blocks into a document writer until the server closes. h_ gathers the parsed headers and must be
 * complete before OpenWriter passes them to the new document.
 */
#include "crud/http_client.h"
#include "crud/dav_listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/connection_task.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/mime.h"
#include "crud/net_settings.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "platform/net/sock.h"

namespace {

constexpr int kBlocksPerStep = 16;

const char* ValueAfter(const char* line, size_t name_length) {
  const char* v = line + name_length;
  while (*v && (static_cast<unsigned char>(*v) <= ' ')) v++;
  return v;
}

bool HasLineBreak(const char* s) { return s && strpbrk(s, "\r\n"); }

// The request target with blanks and control bytes escaped, so the request
// line always has exactly three words.
std::string EscapeTarget(const std::string& t) {
  // A percent sign is left as it is, so text escaped before is not escaped twice: "/a b" and
  // "/a%20b" both give "/a%20b".
  std::string out;
  for (unsigned char c : t) {
    if (c <= ' ' || c == 0x7F) {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The result points into keep, so keep must outlive it. A dot before the last slash belongs to a
// host or folder name: "/a.b/c" gives null, "/a/c.html#top" gives "html".
const char* ExtensionHint(const char* url, std::string* keep) {
  if (!url) return nullptr;
  const char* dot = strrchr(url, '.');
  const char* slash = strrchr(url, '/');
  if (!dot || (slash && dot < slash)) return nullptr;
  *keep = dot + 1;
  size_t cut = keep->find_first_of("?#");
  if (cut != std::string::npos) keep->resize(cut);
  return keep->c_str();
}

class HttpTask : public Task {
 public:
  HttpTask(CrudRequest* r, const char* m, std::string target, std::string h, int p, std::string origin_host,
           int origin_port, bool refuse, bool proxied)
      : Task(nullptr),
        request(r),
        method(m),
        path(std::move(target)),
        host(std::move(h)),
        port(p),
        origin_host_(std::move(origin_host)),
        origin_port_(origin_port),
        proxied_(proxied) {
    connection = new ConnectionTask(this, host.c_str(), port, r->status, refuse ? 1 : 0);
    connection->flags |= kConnLog;
  }

  int Step() override {
    steps++;
    if (steps == 1) return SendRequest();
    if (uploading_) return Upload();
    return Response();
  }

  CrudRequest* request;
  // Like request, kept as a bare pointer: the text must stay valid until the task ends, since
  // FinishWriter still compares it after the last byte has come.
  const char* method;
  std::string path;
  ConnectionTask* connection = nullptr;
  std::string host;
  int port;

 protected:
  ~HttpTask() override {
    // Needed when the task goes away in the middle of an upload. EndUpload clears gauge_ and
    // body_, so nothing is ended or closed twice.
    if (gauge_ && TaskHooksGet()->progress_end) TaskHooksGet()->progress_end();
    if (body_) crud_close(body_);
    if (writer_) crud_discard(writer_);
  }

 private:
  int SendRequest() {
    CrudRequest* r = request;
    if (!connection->conn_ok()) return Finish(crud_internal_page(500, "notfound.htm", "couldn't find server"));
    const NetSettings* s = crud_net_settings();
    std::string line = crud_format("%s %s HTTP/1.0", method, EscapeTarget(path).c_str());
    if (line.size() > 4000) return Finish(crud_error_page("the URL is too long to be sent"));
    Credential* c = r->credential;
    const char* from = c && c->from ? c->from : user_mail_address(0);
    Credential* proxy_cred = proxied_ ? credential_for_url("your HTTP proxy") : nullptr;
    const char* accept = r->accept ? r->accept : "*/*";
    const char* values[] = {accept, r->referer, r->derived_from, from, c ? c->scheme : nullptr, c ? c->value : nullptr,
                          proxy_cred ? proxy_cred->scheme : nullptr, proxy_cred ? proxy_cred->value : nullptr,
                          r->if_match, r->if_unmodified_since};
    // A CR or LF inside a value would end its header line and start another. The test stands
    // before the first write, so a request refused here has sent nothing.
    for (const char* v : values) {
      if (HasLineBreak(v)) return Finish(crud_error_page("a header of the request holds a line break"));
    }
    connection->conn_write_line(line.c_str());
    // The server, not the proxy: a proxy forwards to the origin named here.
    connection->conn_write_line(crud_format("Host: %s:%d", origin_host_.c_str(), origin_port_).c_str());
    if (!s->user_agent.empty()) connection->conn_write_line(("User-Agent: " + s->user_agent).c_str());
    if (r->flags & kReqServerParsed) connection->conn_write_line("Accept: text/x-server-parsed-html");
    connection->conn_write_line(crud_format("Accept: %s", accept).c_str());
    connection->conn_write_line("Accept: application/x-wenddoc");
    if (from && *from) connection->conn_write_line(crud_format("From: %s", from).c_str());
    // Cleared first, so that afterwards the flag tells whether this very sending carried the proxy
    // credential.
    r->flags &= ~kReqProxyCredentialSent;
    if (proxy_cred && ((proxy_cred->scheme && *proxy_cred->scheme) || (proxy_cred->value && *proxy_cred->value))) {
      connection->conn_write_line(crud_format("Proxy-Authorization: %s %s", proxy_cred->scheme ? proxy_cred->scheme : "",
                                              proxy_cred->value ? proxy_cred->value : "")
                                      .c_str());
      r->flags |= kReqProxyCredentialSent;
    }
    if (c && ((c->scheme && *c->scheme) || (c->value && *c->value)))
      connection->conn_write_line(
          crud_format("Authorization: %s %s", c->scheme ? c->scheme : "", c->value ? c->value : "").c_str());
    if (r->referer) connection->conn_write_line(crud_format("Referer: %s", r->referer).c_str());
    if ((r->flags & kReqConditional) && r->if_modified_since)
      connection->conn_write_line(crud_format("If-Modified-Since: %s", format_http_date(r->if_modified_since)).c_str());
    if (r->derived_from) connection->conn_write_line(crud_format("Derived-From: %s", r->derived_from).c_str());
    if (strcmp(method, "PROPFIND") == 0) connection->conn_write_line("Depth: 1");
    // At most one of the two conditions goes out, and If-Match comes first: HTTP has a server
    // ignore If-Unmodified-Since beside it.
    if (r->if_match) {
      connection->conn_write_line(crud_format("If-Match: %s", r->if_match).c_str());
    } else if (r->if_unmodified_since) {
      connection->conn_write_line(crud_format("If-Unmodified-Since: %s", r->if_unmodified_since).c_str());
    }
    if (r->body) {
      CrudDocument* b = crud_find_doc(r->body);
      if (!b || (b->flags & kDocFailedWriter)) return Finish(crud_error_page("internal data error"));
      if (b->mime_type && *b->mime_type) connection->conn_write_line(crud_format("Content-Type: %s", b->mime_type).c_str());
      connection->conn_write_line(crud_format("Content-Length: %ld", static_cast<long>(b->length)).c_str());
      body_ = crud_open(r->body, nullptr);
      if (!body_) return Finish(crud_error_page("internal data error"));
    }
    connection->conn_write_line("");
    if (body_) {
      uploading_ = true;
      connection->flags |= kConnWantWrite;
      // A gauge over the main window follows the body as it goes.
      const TaskHooks* hooks = TaskHooksGet();
      if (hooks->progress_start && !gauge_) {
        hooks->progress_start(static_cast<long>(crud_find_doc(r->body)->length), path.c_str());
        gauge_ = true;
      }
      return Upload();
    }
    return Waiting();
  }

  int Waiting() {
    snprintf(request->status, sizeof request->status, "%s", "connected, waiting for reply");
    return Wait(0);
  }

  // Sends the body a little per step while the connection takes it; an
  // answer that arrives early (a refusal) ends the upload.
  int Upload() {
    // Unread input or a broken connection ends the sending; Response then reads the server's early
    // answer or reports the loss.
    if (connection->conn_ready() && (connection->flags & kConnBroken || connection->in_fill > connection->in_pos)) {
      EndUpload();
      return Response();
    }
    char block[4096];
    // Fills the send queue to about half and then waits, so a large body is read from the store
    // only as fast as the server takes it.
    while (connection->conn_unsent() < kConnSendQueueMax / 2) {
      int32_t n = crud_read(body_, block, sizeof block);
      if (n <= 0) {
        EndUpload();
        connection->conn_flush();
        return Waiting();
      }
      // A short write means the connection takes no more. Its input is still read, as the server
      // may have said why before closing.
      if (connection->conn_write(block, n) < n) {
        EndUpload();
        return Response();
      }
      // Cancel in the gauge ends the request here.
      const TaskHooks* hooks = TaskHooksGet();
      if (gauge_ && hooks->progress_step && hooks->progress_step(n)) {
        EndUpload();
        return Finish(crud_error_page("the upload was cancelled"));
      }
    }
    return Wait(0);
  }

  void EndUpload() {
    if (gauge_ && TaskHooksGet()->progress_end) TaskHooksGet()->progress_end();
    gauge_ = false;
    uploading_ = false;
    connection->flags &= ~kConnWantWrite;
    if (body_) crud_close(body_);
    body_ = nullptr;
  }

  // Turns the gathered headers into the new document's properties. status_ and h_ must be final by
  // now: EndOfHeaders fills in missing dates and changes a redirect to itself into a 403 before
  // calling this.
  void OpenWriter() {
    CrudDocInfo info{};
    info.status = status_;
    info.mime_type = h_.mime_type.empty() ? nullptr : h_.mime_type.c_str();
    info.length = h_.length;
    // ext_hint points into this string, which therefore has to live until the writer is opened
    // below.
    std::string ext;
    info.ext_hint = ExtensionHint(request->url, &ext);
    info.date = h_.date;
    info.last_modified = h_.last_modified;
    info.expires = h_.expires;
    info.flags = h_.doc_flags;
    info.wenddoc = h_.wenddoc.empty() ? nullptr : h_.wenddoc.c_str();
    info.locked_by = h_.locked_by.empty() ? nullptr : h_.locked_by.c_str();
    writer_ = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
    crud_writer_open_info(writer_, &info, 2);
  }

  int FinishWriter() {
    // writer_ is cleared before finishing, or the destructor would discard a writer that is
    // already finished. A 207 to PROPFIND is then read back from the store and replaced by a
    // listing.
    DocWriter* w = writer_;
    writer_ = nullptr;
    const int32_t key = crud_finish(w);
    if (status_ == 207 && strcmp(method, "PROPFIND") == 0) return Finish(DavListing(key));
    return Finish(key);
  }

  // A WebDAV folder's multistatus answer as the listing BROWSE gives.
  int32_t DavListing(int32_t key) {
    std::string xml;
    if (DocStream* st = crud_open(key, nullptr)) {
      char buf[8192];
      for (int32_t n; (n = crud_read(st, buf, sizeof buf)) > 0;) xml.append(buf, static_cast<size_t>(n));
      crud_close(st);
    }
    DocWriter* out = crud_new_doc(200, "application/x-wendbrowse");
    crud_puts(out, DavListingToBrowse(xml, UrlPath()).c_str());
    return crud_finish(out);
  }

  // Ends with an error for a body that did not come whole: the part that
  // came is marked failed for anyone already reading it, and never cached.
  int CutOff(const char* why) {
    if (CrudDocument* d = writer_->document) {
      d->status = 500;
      d->flags |= kDocFailedWriter;
    }
    crud_discard(writer_);
    writer_ = nullptr;
    int32_t key = crud_error_page(why);
    // The error page stands for a page that failed: a save refuses it.
    if (CrudDocument* e = crud_find_doc(key)) e->flags |= kDocFailedWriter;
    return Finish(key);
  }

  int FinishDropped() {
    DocWriter* w = writer_;
    writer_ = nullptr;
    return Finish(crud_finish_dropped(w));
  }

  // From here conn_read gives raw blocks instead of lines. The switch must come after the last
  // header line has been read, and state_ 2 sends later steps straight to Body.
  void StartBody() {
    connection->flags &= ~kConnLineMode;
    note_body_start(connection);
    state_ = 2;
  }

  int Response() {
    if (state_ == 2) return Body();
    char line[4096];
    int n = connection->conn_read(line, sizeof line);
    if (n == kConnNothing) return Wait(0);
    // Status, interim and header lines all count against the header limits,
    // so no stream of lines keeps the request waiting for ever.
    if (n >= 0 || n == kConnLineTooLong) {
      // conn_read gives the length without the line end, so 2 are added for it: a line of 7
      // characters counts 9. A line too long to hold has no known length and counts as a full
      // buffer.
      header_bytes_ += n >= 0 ? n + 2 : kConnBufferSize;
      if (++header_lines_ > kHttpMaxHeaderLines || header_bytes_ > kHttpMaxHeaderBytes)
        return Finish(crud_error_page("the server sent too many header lines"));
    }
    if (n == kConnLineTooLong) {
      // Dropped whole: a header line too long to hold is no header at all.
      if (state_ == 1 || status_ == 100) return Wait(0);
      return Finish(crud_error_page("the server sent a line too long to read"));
    }
    // Blanks ending a header line are no part of its value.
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
    if (state_ == 0) return StatusLine(line, n);
    if (n < 0)  // closed before the headers ended
      return Finish(crud_internal_page(500, "contact.htm", "couldn't contact server"));
    if (n > 0) {
      HeaderLine(line);
      return Wait(0);
    }
    return EndOfHeaders();
  }

  // An interim 100 leaves state_ at 0, so the lines after it are skipped until the next status
  // line; a code above 100 starts the headers. For "HTTP/1.1 100", a blank line and "HTTP/1.1 200
  // OK", the blank line is passed over by the test for 100, and the 200 moves on to the headers.
  int StatusLine(const char* line, int n) {
    if (n < 0) return Finish(crud_internal_page(500, "contact.htm", "couldn't contact server"));
    int code = http_parse_status(line);
    if (code >= 0) {
      status_ = code;
      if (code > 100) state_ = 1;
      return Wait(0);
    }
    if (status_ == 100) return Wait(0);  // what follows an interim answer
    // No status line: a body without headers, first line included.
    connection->conn_unread_line();
    h_ = HttpHeaderState();
    h_.date = crud_now();
    h_.expires = h_.date + 10;
    OpenWriter();
    if (request->flags & kReqHead) return FinishDropped();
    StartBody();
    return Progress(crud_publish(writer_));
  }

  // h_ outlives the line, so has_refresh and has_version are cleared once acted on; without that
  // each later header would store them again. has_length stays set, because Body compares the
  // length with the bytes received, and saw_version stays for NoteValidators.
  void HeaderLine(const char* line) {
    http_parse_header(line, &h_);
    if (h_.has_length) request->content_length = h_.length;
    if (h_.has_refresh) {
      myfree(request->refresh);
      request->refresh = mystrdup(h_.refresh.c_str());
      h_.has_refresh = false;
    }
    if (h_.grisby) request->flags |= kReqGrisby;
    if (h_.has_version) {
      if (request->url) version_set(request->url, h_.version.c_str());
      h_.has_version = false;
    }
  }

  // What the server said of the version it has now, for the next save:
  // from a page it served, or from a save it took. The Version header of
  // servers that send one is the only version they go by.
  void NoteValidators() {
    CrudRequest* r = request;
    if (!r->url || status_ < 200 || status_ > 299) return;
    // Just a plain page or a save changes what is noted: HEAD, OPTIONS, form and lock requests
    // return without touching it.
    const bool page = r->type == kCrudGet && !(r->flags & (kReqHead | kReqOptions)) && !r->form;
    const bool save = (r->type == kCrudPut || r->type == kCrudCreate) && !(r->flags & (kReqLock | kReqUnlock));
    if (!page && !save) return;
    if (h_.saw_version) {
      validator_forget(r->url);
      return;
    }
    if (page) {
      validator_set(r->url, h_.etag.c_str(), h_.last_modified_text.c_str());
      return;
    }
    // A save: the server's new ETag or time; a server that names neither
    // keyed on time has the file as of this answer's date.
    const char* stamp = h_.last_modified_text.c_str();
    if (!*stamp && !r->if_match && r->if_unmodified_since) stamp = h_.date_text.c_str();
    validator_set(r->url, h_.etag.c_str(), stamp);
  }

  int EndOfHeaders() {
    CrudRequest* r = request;
    NoteValidators();
    if (status_ == 304 && (r->flags & kReqConditional)) {
      snprintf(r->status, sizeof r->status, "%s", "Not Modified");
      return Finish(0);
    }
    if (h_.date == 0) h_.date = crud_now();
    // Without Expires, the end of freshness is worked out from Last-Modified, or set to 10 after
    // the date: date 1000 gives 1010. The date is filled in first because both ways use it.
    if (h_.expires == 0) h_.expires = h_.last_modified ? expiry_heuristic(h_.last_modified, h_.date) : h_.date + 10;
    bool had_location = !h_.location.empty();
    bool to_itself = false;
    if (had_location && (status_ == 301 || status_ == 302)) {
      std::string loc = h_.location;
      // The value may stand in angle brackets: "</a>" has 4 characters, and the 2 from index 1 are
      // "/a".
      if (loc.size() >= 2 && loc[0] == '<') loc = loc.substr(1, loc.size() - 2);
      std::string absolute = crud_url_resolve(r->url ? r->url : "", loc.c_str());
      std::string url_path = UrlPath();
      bool same = http_same_resource(origin_host_written_.c_str(), url_path.c_str(), absolute.c_str());
      // "/docs" sent to "/docs/" counts as the same resource, yet it is a real step forward and is
      // followed. "/docs/" sent to "/docs" or to itself would go round in circles, so it becomes a
      // 403 page.
      bool adds_slash = !absolute.empty() && absolute.back() == '/' && (url_path.empty() || url_path.back() != '/');
      if (!same || adds_slash) {
        // Tag 2 (from the wire): the request task follows such a redirect
        // only to another web URL.
        CrudDocInfo info{};
        info.status = 302;
        info.mime_type = absolute.c_str();
        return Finish(crud_finish(crud_new_doc_info(&info)));
      }
      status_ = 403;
      to_itself = true;
    }
    OpenWriter();
    // Only a redirect that pointed back at itself gets this text.
    if (to_itself)
      crud_puts(writer_, "Not found.  Page redirects to itself.");
    if (r->flags & kReqHead) return FinishDropped();
    StartBody();
    return Wait(0);
  }

  int Body() {
    bool got = false;
    // Reads what has arrived, in large blocks, and makes it visible to
    // readers once per step.
    if (block_.empty()) block_.resize(65536);
    char* block = block_.data();
    for (int i = 0; i < kBlocksPerStep; i++) {
      int n = connection->conn_read(block, static_cast<int>(block_.size()));
      if (n == kConnNothing) break;
      if (n > 0) {
        crud_write(writer_, block, n);
        body_bytes_ += n;
        got = true;
        continue;
      }
      // Reached when the connection gives no more data. A close is the regular end of an HTTP/1.0
      // answer, so the page counts as whole unless the connection is marked broken or fewer bytes
      // came than announced: with a Content-Length of 500 and 480 received, it is cut off.
      transfer_status(connection, request->status, request->content_length);
      if (connection->flags & kConnBroken) {
        // The server went silent: what came is not the whole answer.
        return CutOff("the server stopped sending");
      }
      // A close before the announced length is a lost connection, not the end of the page.
      if (h_.has_length && body_bytes_ < h_.length) return CutOff("the connection closed before the whole page came");
      if (writer_->document && strcmp(writer_->document->mime_type, "*/*") == 0) {
        const char* type = mime_type_of(UrlPath().c_str());
        if (type && strcmp(type, "*/*") != 0) {
          myfree(writer_->document->mime_type);
          writer_->document->mime_type = mystrdup(type);
        }
      }
      return FinishWriter();
    }
    transfer_status(connection, request->status, request->content_length);
    return got ? Progress(crud_publish(writer_)) : Wait(0);
  }

  // Taken from the request's URL and not from path, because path holds the whole URL when a proxy
  // is used. path serves as the fallback for other schemes, and a URL without a slash after the
  // host gives "/".
  std::string UrlPath() const {
    const char* u = request->url ? request->url : "";
    const char* rest = skip_prefix("http://", u);
    if (!rest || rest == u) rest = skip_prefix("https://", u);
    if (!rest || rest == u) return path;
    const char* slash = strchr(rest, '/');
    return slash ? std::string(slash) : std::string("/");
  }

 public:
  // origin_host_ goes into the Host header without a port, beside origin_port_.
  // origin_host_written_ keeps a port as the URL wrote it, so that a redirect back to the same
  // text is recognised.
  std::string origin_host_, origin_host_written_;
  int origin_port_;
  bool proxied_;

 private:
  DocWriter* writer_ = nullptr;
  DocStream* body_ = nullptr;
  bool uploading_ = false;
  bool gauge_ = false;  // this upload opened the progress gauge
  HttpHeaderState h_;
  int status_ = 0;
  // Where Response is in the answer: 0 awaits the status line, 1 reads headers, 2 reads the body.
  // It only goes up.
  int state_ = 0;
  int steps = 0;
  long body_bytes_ = 0;
  int header_lines_ = 0;
  int header_bytes_ = 0;
  std::vector<char> block_;
};

}  // namespace

// Gives -1 for a line that is no HTTP/1.0 or 1.1 status line, 0 for one without a number, else the
// number: "HTTP/1.1 200 OK" gives 200. At most 4 digits are read, so the value stays below 10000.
int http_parse_status(const char* line) {
  if (!line || (mystrnicmp(line, "HTTP/1.0", 8) != 0 && mystrnicmp(line, "HTTP/1.1", 8) != 0)) return -1;
  const char* p = line + 8;
  while (*p == ' ') p++;
  if (*p < '0' || *p > '9') return 0;
  long v = 0;
  for (int i = 0; i < 4 && *p >= '0' && *p <= '9'; i++) v = v * 10 + (*p++ - '0');
  return static_cast<int>(v);
}

// Matches the start of the line against each name with its colon, so a longer name that merely
// begins the same does not match. A repeated text or date header replaces the earlier value, and
// Location and URI share one slot. False means the header is not in the table and s is unchanged.
bool http_parse_header(const char* line, HttpHeaderState* s) {
  struct Name {
    const char* name;
    int id;
  };
  static const Name names[] = {{"Content-Length:", 0}, {"Content-Type:", 1}, {"Date:", 2},       {"Expires:", 3},
                               {"Last-Modified:", 4},  {"Location:", 5},     {"URI:", 5},        {"Locked-By:", 6},
                               {"X-WendDoc:", 7},      {"Refresh:", 8},      {"Server:", 9},     {"Allow:", 10},
                               {"Version:", 11},       {"Content-Version:", 11}, {"ETag:", 12}};
  for (const Name& n : names) {
    size_t len = strlen(n.name);
    if (mystrnicmp(line, n.name, len) != 0) continue;
    const char* v = ValueAfter(line, len);
    switch (n.id) {
      case 0: {
        long value = strtol(v, nullptr, 10);
        s->length = value < 0 ? 0 : (value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value));
        s->has_length = true;
        break;
      }
      case 1: s->mime_type = v; break;
      case 2:
        s->date = parse_http_date(v);
        s->date_text = v;
        break;
      case 3: s->expires = parse_http_date(v); break;
      case 4:
        s->last_modified = parse_http_date(v);
        s->last_modified_text = v;
        break;
      case 5: s->location = v; break;
      case 6: s->locked_by = v; break;
      case 7: s->wenddoc = v; break;
      case 8:
        s->refresh = v;
        s->has_refresh = true;
        break;
      case 9:
        if (mystrnicmp(v, "Grisby", 6) == 0) {
          s->doc_flags |= kDocGrisby;
          s->grisby = true;
        }
        break;
      case 10:
        if (mystristr(v, "PUT")) s->doc_flags |= kDocPutAllowed;
        if (mystristr(v, "LOCK")) s->doc_flags |= kDocLockAllowed;
        break;
      case 11:
        s->version = v;
        s->has_version = true;
        s->saw_version = true;
        break;
      case 12: s->etag = v; break;
    }
    return true;
  }
  return false;
}

// The host is matched as a prefix, and what remains of location must be the path, give or take one
// closing slash. With host "h" and path "/a", a remainder of "/a/" matches, while "h:80/a" leaves
// ":80/a" and does not. An https location is never the same.
bool http_same_resource(const char* host, const char* path, const char* location) {
  const char* rest = skip_prefix("http://", location);
  if (!rest || rest == location) return false;
  size_t hl = strlen(host);
  if (mystrnicmp(rest, host, hl) != 0) return false;
  std::string a = rest + hl, b = path;
  if (a == b) return true;
  if (a + "/" == b || b + "/" == a) return true;
  return false;
}

// Returns an error page's key when the URL or the settings rule the request out, or 0 once a task
// is started; the task then brings the answer.
int32_t http_request_start(CrudRequest* r, const char* method, const char* url) {
  const NetSettings* s = crud_net_settings();
  if (!url) return crud_error_page("no URL to fetch");
  int port = 80;
  bool refuse = false;
  const char* rest = nullptr;
  if (const char* t = skip_prefix("http://", url); t && t != url) {
    rest = t;
  } else if (const char* t2 = skip_prefix("https://", url); t2 && t2 != url) {
    rest = t2;
    port = 443;
    refuse = true;
  }
  if (skip_prefix("file:", url)) return crud_error_page("file: URLs are local files, not fetched from the web");
  std::string host_written, host, path = url;
  bool proxied = false;
  if (rest) {
    const char* slash = strchr(rest, '/');
    host_written.assign(rest, slash ? static_cast<size_t>(slash - rest) : strlen(rest));
    path = slash ? slash : "/";
    size_t cut = path.find('#');
    if (cut != std::string::npos) path.resize(cut);
    if ((r->flags & kReqOptions) && path == "/*") path = "*";
    // A user name in the URL is not part of the host.
    size_t at = host_written.rfind('@');
    if (at != std::string::npos) host_written.erase(0, at + 1);
    host = host_written;
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
      char* end = nullptr;
      // The text after the colon must be a whole number from 1 to 65535: "h:8080" gives 8080 and
      // "h:80x" is refused. "h:" leaves nothing to read and keeps the scheme's port.
      long p = strtol(host.c_str() + colon + 1, &end, 10);
      if (end && *end == '\0' && p > 0 && p < 65536) port = static_cast<int>(p);
      else if (host.size() > colon + 1) return crud_error_page("the URL has a bad port number");
      host.resize(colon);
    }
    if (host.empty()) return crud_internal_page(500, "notfound.htm", "couldn't find server");
    proxied = s->always_proxy && !host_list_match(host.c_str(), s->never_proxy.c_str());
  } else {
    proxied = true;
  }
  std::string origin_host = host;
  int origin_port = port;
  std::string target = path;
  std::string conn_host = host;
  int conn_port = port;
  if (proxied) {
    if (s->proxy.empty()) return crud_error_page("please set a proxy server (Tools->Preferences->Network)");
    conn_host = s->proxy;
    size_t colon = conn_host.rfind(':');
    if (colon != std::string::npos) {
      int p = atoi(conn_host.c_str() + colon + 1);
      if (p > 0 && p < 65536) conn_port = p;
      conn_host.resize(colon);
    }
    target = url;
    size_t cut = target.find('#');
    if (cut != std::string::npos) target.resize(cut);
    if (!rest) {
      // Another scheme through the proxy: its host is whatever the URL names.
      std::string h = crud_url_host_part(url);
      size_t p = h.find("://");
      // The Host header names the host of the proxied URL, or the proxy's when none can be found;
      // a part like "h:70" is split into h and 70 below.
      origin_host = p == std::string::npos ? conn_host : h.substr(p + 3);
      origin_port = conn_port;
      size_t c2 = origin_host.find(':');
      if (c2 != std::string::npos) {
        origin_port = atoi(origin_host.c_str() + c2 + 1);
        origin_host.resize(c2);
      }
    }
  }
  auto* t = new HttpTask(r, method, target, conn_host, conn_port, origin_host, origin_port, refuse, proxied);
  t->origin_host_written_ = host_written;
  r->task = t;
  return 0;
}
