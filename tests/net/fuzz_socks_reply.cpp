// Fuzz target: any bytes as a SOCKS server's reply, arriving in chunks of
// any size. The connection goes on only after a whole reply granting the
// request (its second byte 90), with every byte after the reply kept in
// order for the answer that follows; a refusal says "socks error N", and a
// reply cut short says the server could not be contacted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fed_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + data[0] % 16;
  const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  auto* c = new FedConnection(in, chunk);
  c->flags |= kConnSocksPending | kConnLinePieces;
  int stepped = 0;
  for (int guard = 0; guard < 100000 && !stepped; ++guard) stepped = c->Step();
  if (!stepped) std::abort();  // a peer that has closed is always an answer
  const bool broken = (c->flags & kConnBroken) != 0;
  if (c->flags & kConnSocksPending) std::abort();
  if (in.size() < 8) {
    if (!broken || std::strcmp(c->text(), "couldn't contact socks server") != 0) std::abort();
  } else if (static_cast<unsigned char>(in[1]) != 90) {
    char want[32];
    std::snprintf(want, sizeof want, "socks error %d", static_cast<unsigned char>(in[1]));
    if (!broken || std::strcmp(c->text(), want) != 0) std::abort();
  } else {
    // Granted: what was received after the reply waits, whole and in order.
    if (broken) std::abort();
    const size_t unread = static_cast<size_t>(c->in_fill - c->in_pos);
    if (c->at() != 8 + unread || in.compare(8, unread, c->in + c->in_pos, unread) != 0) std::abort();
  }
  c->Close();
  return 0;
}
