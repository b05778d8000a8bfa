// What the save tests share: a file's bytes, a page's HTML, and the publishing web
// server started on a free port with the real clock.
#pragma once
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../net/peers.h"
#include "document/page.h"
#include "platform/net/sock.h"

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline uint32_t RealTicks() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The server answers in real time; null (with the reason) when it did not start.
inline std::unique_ptr<TestPeer> StartPublishingServer(std::string* error) {
  const TickSource old = net_set_tick_source(RealTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("grisby", "127.0.0.1", PickFreePort(), {}, error);
  net_set_tick_source(old);
  return peer;
}

// Whether the web server can serve its WebDAV folder /dav/ (the module is
// installed).
inline bool WebDavAvailable() { return access("/usr/lib/lighttpd/mod_webdav.so", R_OK) == 0; }

// The web server (files under DIR/www, WebDAV under /dav/), answering in
// real time; null (with the reason) when it did not start.
inline std::unique_ptr<TestPeer> StartWebServer(std::string* error) {
  const TickSource old = net_set_tick_source(RealTicks);
  std::unique_ptr<TestPeer> peer = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, error);
  net_set_tick_source(old);
  return peer;
}

// The page as the HTML writer writes it (web line ends).
inline std::string PageHtml(DocInfo* doc, int lineEnd = 0) {
  std::string out;
  PageWriteHtml(doc, 0, 1, lineEnd,
                [](void* d, int c) {
                  static_cast<std::string*>(d)->push_back(static_cast<char>(c));
                  return 0;
                },
                &out);
  return out;
}

// A test fixture `Base` with the publishing server started for each test,
// its root holding the folder `Folder` (empty: none).
template <class Base>
class WithPublishingServer : public Base {
 protected:
  void StartServer(const char* folder) {
    std::string error;
    peer = StartPublishingServer(&error);
    ASSERT_NE(peer, nullptr) << error;
    if (*folder) std::system(("mkdir -p '" + peer->dir() + "/root/" + folder + "'").c_str());
  }
  void TearDown() override {
    Base::TearDown();
    peer.reset();
  }
  std::unique_ptr<TestPeer> peer;
};
