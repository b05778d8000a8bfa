// The connection's line reader on arbitrary bytes arriving in arbitrary
// chunks, checked against a plain split of the input: every line comes
// back whole with only its line end taken off, or is reported too long,
// never split, in either reading mode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fed_connection.h"

namespace {

struct Line {
  std::string text;
  bool too_long;
};

// What the reader must give: lines split at LF, a CR before the LF taken
// off; one whose bytes (CR included) fill the buffer, or that does not fit
// the caller's room, is too long unless read in pieces.
std::vector<Line> Expected(const std::string& in, bool pieces, int room) {
  std::vector<Line> out;
  size_t start = 0;
  while (start < in.size()) {
    size_t nl = in.find('\n', start);
    bool complete = nl != std::string::npos;
    std::string raw = in.substr(start, (complete ? nl : in.size()) - start);
    std::string text = raw;
    if (complete && !text.empty() && text.back() == '\r') text.pop_back();
    bool too_long = !pieces && (raw.size() >= static_cast<size_t>(kConnBufferSize) ||
                                text.size() > static_cast<size_t>(room - 1));
    out.push_back({too_long ? "" : text, too_long});
    start = complete ? nl + 1 : in.size();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool pieces = data[0] & 1;
  const size_t chunk = 1 + (data[0] >> 1) * 64;
  const int room = 2 + data[1] * 24;
  std::string in(reinterpret_cast<const char*>(data + 2), size - 2);
  // A line without end past the reply limit gives the connection up (where
  // exactly depends on how the buffer met the line: within two buffers).
  size_t longest = 0, run = 0;
  for (char ch : in) {
    run = ch == '\n' ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  const size_t limit = static_cast<size_t>(kConnMaxReplyBytes);

  auto* c = new FedConnection(in, chunk);
  if (pieces) c->flags |= kConnLinePieces;
  std::vector<Line> got;
  std::string partial;
  std::vector<char> buffer(static_cast<size_t>(room));
  for (int guard = 0; guard < 1000000; ++guard) {
    if (!c->conn_ready()) continue;
    int n = c->conn_read(buffer.data(), room);
    if (n == kConnLineTooLong) {
      got.push_back({"", true});
      continue;
    }
    if (n < 0) break;
    partial.append(buffer.data(), static_cast<size_t>(n));
    if (c->line_complete) {
      got.push_back({partial, false});
      partial.clear();
    }
  }
  const bool broken = (c->flags & kConnBroken) != 0;
  c->Close();
  if (broken && (pieces || longest <= limit)) abort();
  if (!broken && !pieces && longest > limit + 2 * kConnBufferSize) abort();
  // Given up, what came before must still be right.
  std::vector<Line> want = Expected(in, pieces, room);
  if (broken ? got.size() > want.size() : got.size() != want.size()) abort();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].too_long != want[i].too_long || got[i].text != want[i].text) abort();
  return 0;
}
