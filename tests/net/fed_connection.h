// A connection fed from a string, in chunks of at most `chunk` bytes, in
// place of a socket: the fuzz targets of the connection's readers drive it
// by hand. A peer that has sent everything has closed.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>

#include "crud/connection_task.h"
#include "platform/net/sock.h"

class FedConnection : public ConnectionTask {
 public:
  FedConnection(std::string bytes, size_t chunk)
      : ConnectionTask(nullptr, 0u, 0, status_), bytes_(std::move(bytes)), chunk_(chunk) {
    socket = 1;  // stands for a connected socket; nothing ever reaches the socket layer
  }
  void Close() {
    socket = -1;
    Destroy(1);
  }
  // Bytes handed to the connection so far, and its status text.
  size_t at() const { return at_; }
  const char* text() const { return status_; }

 protected:
  bool SourceReadable() override { return true; }
  long SourceReceive(char* buffer, long size) override {
    if (at_ >= bytes_.size()) return 0;
    size_t n = std::min({static_cast<size_t>(size), chunk_, bytes_.size() - at_});
    bytes_.copy(buffer, n, at_);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  char status_[kSockStatusSize] = "";
  std::string bytes_;
  size_t chunk_;
  size_t at_ = 0;
};
