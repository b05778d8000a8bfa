// Starting and stopping the test peers of tests/peers/ from a test: each
// runs in its own process group with a temporary folder, is waited for
// until its port answers (bounded), and is ended by the destructor.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TestPeer {
 public:
  // Runs tests/peers/run-<name>.sh DIR ADDR PORT ARGS... and waits up to
  // `wait_ms` for ADDR:PORT to accept a connection. On failure returns null
  // and says why in *error (with the tail of the peer's log). A privileged
  // port (a protocol's fixed one) is served from a free unprivileged port,
  // with the layer's connects to ADDR:PORT redirected there, so the peers
  // run as a normal user too.
  static std::unique_ptr<TestPeer> Start(const std::string& name, const std::string& addr, int port,
                                         const std::vector<std::string>& args, std::string* error,
                                         int wait_ms = 15000);
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& addr() const { return addr_; }
  // The port clients use, and the one the server listens on (they differ
  // for a fixed protocol port; a third party such as a SOCKS server must
  // be given the second).
  int port() const { return port_; }
  int listen_port() const { return listen_port_; }
  uint32_t address() const;
  // "http://ADDR:PORT"
  std::string base() const;
  // The peer's log output so far.
  std::string log() const;
  void Stop();

 private:
  TestPeer() = default;
  pid_t pid_ = -1;
  std::string dir_, addr_, name_;
  int port_ = 0;
  int listen_port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int PickFreePort();

// A listening socket for a stub standing in on addr:port: a privileged port
// is served from a free one with connects redirected (see TestPeer::Start).
int ListenAtRedirected(uint32_t address, int port);

// Whether addr:port accepts a TCP connection within the time.
bool PortAnswers(uint32_t address, int port, int wait_ms);

// A new empty folder under $TMPDIR (or /tmp), removed with its contents by
// RemoveTree.
std::string MakeTempDir(const char* prefix);
void RemoveTree(const std::string& path);
std::string ReadFileText(const std::string& path);
