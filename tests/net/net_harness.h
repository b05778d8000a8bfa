// Shared set-up of the protocol client tests: a clean layer per test, a
// driver that runs task passes until a request completes (bounded in
// time), and a scripted in-process server for hostile and exact-byte cases.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crud/connection_task.h"
#include "crud/credential.h"
#include "crud/dispatch.h"
#include "crud/dns_client.h"
#include "crud/net_settings.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "crud/webcrud.h"
#include "peers.h"
#include "platform/net/sock.h"

// A server inside the test that answers each connection from a script:
// it reads the request (up to the blank line, or a given byte count), then
// sends the chunks, pausing `pause_ms` before each, and then closes or,
// with `hang`, keeps the connection open and silent.
class StubServer {
 public:
  struct Script {
    Script(std::vector<std::string> c = {}, int pause = 0, bool h = false, bool first = false, std::string e = "")
        : chunks(std::move(c)), pause_ms(pause), hang(h), speak_first(first), endless(std::move(e)) {}
    std::vector<std::string> chunks;
    int pause_ms = 0;
    bool hang = false;
    // Sends before the request has been read (a greeting).
    bool speak_first = false;
    // Keeps sending this chunk for ever (bounded by the test's timeout).
    std::string endless;
  };
  // Listens on 127.0.0.1 at a system-chosen port, or at addr:port.
  explicit StubServer(Script script, uint32_t addr = 0, int port = 0);
  ~StubServer();
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Everything received so far, over all connections.
  const std::string& received() const { return received_; }
  int connections() const { return connections_; }
  void Poll();

 private:
  struct Conn {
    int socket = -1;
    std::string in;
    bool answered = false;
    size_t next = 0;
    uint32_t next_at = 0;
    bool done = false;
  };
  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<Conn> conns_;
  std::string received_;
  int connections_ = 0;
};

// Every stub and hook the driver polls while it waits.
void HarnessAddPoll(std::function<void()> fn);
void HarnessClearPolls();

struct FetchResult {
  int32_t key = 0;
  bool completed = false;
  bool cleaned = false;
  std::string status;  // the request's last status text
};

// Submits the request and runs passes until it completes or `ms` pass.
FetchResult RunRequest(CrudRequest* r, int ms = 20000);
FetchResult FetchUrl(const std::string& url, int ms = 20000);

// Frees every request and document of the layer (answers held so far
// included) and installs the web handler again.
void ResetLayer();

class NetClientTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

std::string DocData(int32_t key);
int32_t DocStatusOf(int32_t key);
std::string DocMime(int32_t key);
