/*
 * Drives one client request at a time to its end inside the test's own thread, and plays the
 * server when a test needs exact bytes. RunRequest submits the request and then alternates between
 * client tasks, lookups and the registered polls; a StubServer registers its Poll there, so both
 * sides advance in the same loop and neither may block. The callbacks fill the FetchResult and
 * keep a stream open on the answer, which the Doc functions then read by key. Those streams stay
 * open until ResetLayer or TearDown releases them.
 */
#include "net_harness.h"

#include "crud/pop3_reader.h"
#include "crud/smtp_client.h"

#include <cstring>

namespace {

std::vector<std::function<void()>> g_polls;
// Streams held on every answer so a test can read it as often as it likes.
std::vector<DocStream*> g_held;

void ReleaseHeld() {
  for (DocStream* s : g_held) crud_close(s);
  g_held.clear();
}

void OnComplete(void* user, int32_t key) {
  auto* r = static_cast<FetchResult*>(user);
  r->key = key;
  r->completed = true;
  if (DocStream* s = crud_open(key, nullptr)) g_held.push_back(s);
}

void OnCleanup(void* user) { static_cast<FetchResult*>(user)->cleaned = true; }

}  // namespace

StubServer::StubServer(Script script, uint32_t addr, int port) : script_(std::move(script)) {
  if (port) {
    listener_ = ListenAtRedirected(addr, port);
    port_ = listener_ >= 0 ? port : 0;
  } else {
    listener_ = sock_listen(&port_);
  }
  EXPECT_GE(listener_, 0) << "stub server cannot listen";
  // The poll captures this, so the stub must stay at its address for as long as the poll is
  // registered.
  HarnessAddPoll([this] { Poll(); });
}

StubServer::~StubServer() {
  // Comes first, so that no poll can reach a stub that is being destroyed. The list is emptied as
  // a whole, whoever registered the entries.
  HarnessClearPolls();
  for (Conn& c : conns_)
    if (c.socket >= 0) sock_close(c.socket);
  if (listener_ >= 0) sock_close(listener_);
}

void StubServer::Poll() {
  if (listener_ < 0) return;
  for (;;) {
    int s = sock_accept(listener_, nullptr);
    if (s < 0) break;
    Conn c;
    c.socket = s;
    c.next_at = get_ticks() + static_cast<uint32_t>(script_.pause_ms);
    if (script_.speak_first) c.answered = true;
    conns_.push_back(c);
    connections_++;
  }
  for (Conn& c : conns_) {
    if (c.done || c.socket < 0) continue;
    char buf[4096];
    long n;
    // Reading goes on after the answer has started, so received() also shows the commands a client
    // sends between chunks.
    while ((n = sock_recv(c.socket, buf, sizeof buf)) > 0) {
      c.in.append(buf, static_cast<size_t>(n));
      received_.append(buf, static_cast<size_t>(n));
    }
    if (!c.answered) {
      size_t end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      // A body announced by Content-Length is read too.
      size_t cl = c.in.find("Content-Length: ");
      // The body starts 4 bytes after the position found. With the blank line found at 60 and a
      // length of 5, the answer waits for 69 bytes. The same words inside a body are ignored, as
      // they lie beyond end.
      size_t want = end + 4;
      if (cl != std::string::npos && cl < end) want += static_cast<size_t>(atol(c.in.c_str() + cl + 16));
      if (c.in.size() < want) continue;
      c.answered = true;
      c.next_at = get_ticks() + static_cast<uint32_t>(script_.pause_ms);
    }
    // The signed difference survives a wrap of the tick counter: with next_at at 4 and the ticks
    // still at 0xFFFFFFF8, it is -12 and the chunk waits.
    while (c.next < script_.chunks.size() && static_cast<int32_t>(get_ticks() - c.next_at) >= 0) {
      const std::string& chunk = script_.chunks[c.next++];
      sock_write(c.socket, chunk.data(), static_cast<long>(chunk.size()));
      c.next_at = get_ticks() + static_cast<uint32_t>(script_.pause_ms);
    }
    if (c.next >= script_.chunks.size()) {
      if (!script_.endless.empty()) {
        sock_send(c.socket, script_.endless.data(), static_cast<long>(script_.endless.size()));
      } else if (!script_.hang) {
        sock_close(c.socket);
        c.socket = -1;
        c.done = true;
      }
    }
  }
}

void HarnessAddPoll(std::function<void()> fn) { g_polls.push_back(std::move(fn)); }
void HarnessClearPolls() { g_polls.clear(); }

FetchResult RunRequest(CrudRequest* r, int ms) {
  FetchResult result;
  crud_start_scheduler();
  crud_submit(r, OnComplete, OnCleanup, &result, nullptr);
  uint32_t start = get_ticks();
  // Cleanup without completion ends the wait too, so a caller that needs an answer has to check
  // completed.
  while (!result.completed && !result.cleaned && static_cast<int>(get_ticks() - start) < ms) {
    RunTasks();
    net_poll_lookups();
    for (auto& p : g_polls) p();
    sock_wait_any(2);
  }
  EXPECT_TRUE(result.completed || result.cleaned) << "request did not complete within " << ms << " ms";
  return result;
}

FetchResult FetchUrl(const std::string& url, int ms) { return RunRequest(crud_get(url.c_str(), nullptr), ms); }

void ResetLayer() {
  // The held streams are closed before the reset frees the documents they read from.
  ReleaseHeld();
  CrudTestReset();
  crud_set_web_handler(web_request);
  crud_set_pop_handler(pop_request_start);
  crud_set_mail_sender(smtp_request_start);
}

void NetClientTest::SetUp() {
  ResetLayer();
  crud_net_settings_reset();
  dns_test_reset();
  host_cache_reset();
  HarnessClearPolls();
  crud_set_web_handler(web_request);
  sock_set_timeout(5000);
  sock_set_mail_address(nullptr);
}

void NetClientTest::TearDown() {
  ReleaseHeld();
  CrudTestReset();
  HarnessClearPolls();
  crud_set_web_handler(nullptr);
  crud_net_settings_reset();
  sock_set_timeout(60000);
  host_lookup_hook = nullptr;
  net_set_resolver(nullptr);
  *AuthHooksGet() = AuthHooks();
  // The test body has ended by now and its local stubs are gone, so a socket still counted was
  // left open by something else.
  EXPECT_EQ(sock_table_used(), 0) << "sockets left open";
}

std::string DocData(int32_t key) {
  DocStream* s = crud_open(key, nullptr);
  if (!s) return "<none>";
  std::string out;
  char buf[4096];
  int32_t n;
  while ((n = crud_read(s, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  crud_close(s);
  return out;
}

int32_t DocStatusOf(int32_t key) {
  CrudDocument* d = crud_find_doc(key);
  return d ? d->status : -1;
}

std::string DocMime(int32_t key) {
  CrudDocument* d = crud_find_doc(key);
  return d && d->mime_type ? d->mime_type : "<none>";
}
