/*
 * Looks up host names by asking one name server over TCP, without blocking the caller. dns_lookup
 * answers at once for a numeric address or a cached name; otherwise it starts a DnsTask, whose
 * Step sends the query, reads the two-byte length and then reads the message. The result goes into
 * the caller's slot, which must stay valid until it is written or dns_cancel is called. The cache,
 * the id counter and the list of live tasks are shared without locking.
 */
#include "crud/dns_client.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "crud/connection_task.h"
#include "crud/net_settings.h"
#include "platform/net/sock.h"

namespace {

constexpr int kCacheSize = 16;
constexpr size_t kMessageSize = 1024;

// An empty name marks a free slot.
struct Entry {
  std::string name;
  uint32_t address = 0;
};
Entry g_cache[kCacheSize];
int g_counter = 0;
uint16_t g_next_id = 0xDEAD;

class DnsTask;
// Holds the running lookups so that dns_cancel can find the one that writes to a given slot.
std::vector<DnsTask*> g_live;

// Slots are reused in a ring, so the 17th name replaces the first. Entries carry no expiry time
// and stay until they are overwritten or reset.
void CacheStore(const char* name, uint32_t address) {
  Entry& e = g_cache[g_counter % kCacheSize];
  e.name = name;
  e.address = address;
  g_counter++;
}

bool CacheFind(const char* name, uint32_t* out) {
  for (const Entry& e : g_cache) {
    if (!e.name.empty() && e.name == name) {
      *out = e.address;
      return true;
    }
  }
  return false;
}

class DnsTask : public Task {
 public:
  DnsTask(const char* n, char* st, uint32_t* out) : Task(nullptr), result_slot(out), name(n), status(st) {
    g_live.push_back(this);
    id = g_next_id++;
    connection = new ConnectionTask(this, host_address_parse(crud_net_settings()->name_server.c_str()), 53, st);
  }

  // `result` selects the phase: 0 once the connection attempt is over, 1 when the length should
  // have arrived, and the default case for the message itself. A short read in either reading
  // phase fails the lookup.
  int Step() override {
    switch (result) {
      case 0: {
        if (!connection->conn_ok()) {
          if (status) snprintf(status, kSockStatusSize, "%s", "couldn't find nameserver");
          return Fail();
        }
        if (status) snprintf(status, kSockStatusSize, "looking up '%s'...", name.c_str());
        size_t n = 0;
        if (!dns_build_query(name.c_str(), id, message, sizeof message, &n)) return Fail();
        // Over TCP a DNS message is preceded by its length, high byte first: 300 bytes are
        // announced as 1, 44.
        unsigned char prefix[2] = {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n & 255)};
        connection->conn_write(prefix, 2);
        connection->conn_write(message, static_cast<int>(n));
        connection->flags |= kConnLineMode;
        connection->want = 2;
        return Progress(1);
      }
      case 1: {
        unsigned char prefix[2];
        if (connection->conn_read(reinterpret_cast<char*>(prefix), 2) != 2) return Fail();
        length = (prefix[0] << 8) | prefix[1];
        // A reply shorter than the 12-byte header cannot be parsed, and one above 1024 bytes would
        // not fit `message`.
        if (length < 12 || length > static_cast<int>(sizeof message)) return Fail();
        connection->want = length;
        return Progress(2);
      }
      default: {
        if (connection->conn_read(reinterpret_cast<char*>(message), length) != length) return Fail();
        uint32_t a = dns_parse_answer(message, static_cast<size_t>(length), id);
        if (a == kAddressFailed) return Fail();
        Deliver(a);
        if (status)
          snprintf(status, kSockStatusSize, "found '%s' at %ld.%ld.%ld.%ld\n", name.c_str(), (long)(a >> 24),
                   (long)((a >> 16) & 255), (long)((a >> 8) & 255), (long)(a & 255));
        CacheStore(name.c_str(), a);
        return Done();
      }
    }
  }

  uint32_t* result_slot;

 protected:
  ~DnsTask() override {
    for (size_t i = 0; i < g_live.size(); i++)
      if (g_live[i] == this) g_live.erase(g_live.begin() + static_cast<long>(i));
  }

 private:
  int Fail() {
    Deliver(kAddressFailed);
    return Done();
  }
  // Lets go of the name server at once: a server that serves one TCP
  // connection at a time would otherwise keep the next lookup waiting.
  int Done() {
    if (connection) connection->Destroy(1);
    connection = nullptr;
    return Finish(0);
  }
  // Clears the slot after writing, so the caller's variable is written at most once; a cancelled
  // lookup finds it null and writes nothing.
  void Deliver(uint32_t a) {
    if (result_slot) *result_slot = a;
    result_slot = nullptr;
  }

  std::string name;
  char* status;
  ConnectionTask* connection;
  unsigned char message[kMessageSize];
  int length = 0;
  uint16_t id;
};

// Steps past a name: labels up to a zero byte, or a pointer (two bytes).
bool SkipName(const unsigned char* m, size_t length, size_t* pos) {
  size_t p = *pos;
  while (p < length) {
    unsigned char c = m[p];
    if (c == 0) {
      *pos = p + 1;
      return true;
    }
    // A pointer always ends a name, and its target does not matter when only stepping over it.
    if ((c & 0xC0) == 0xC0) {
      if (p + 2 > length) return false;
      *pos = p + 2;
      return true;
    }
    if (c > 63) return false;
    p += 1 + c;
  }
  return false;
}

}  // namespace

// Writes the name as labels with a length byte each: "a.bc" becomes 1 a 2 b c 0, and with the
// 12-byte header and the 4-byte tail the message has 22 bytes. One final dot is accepted; an empty
// name is refused.
bool dns_build_query(const char* name, uint16_t id, unsigned char* m, size_t size, size_t* length) {
  if (!name || size < 17) return false;
  size_t p = 0;
  const unsigned char header[12] = {static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id & 255), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  memcpy(m, header, 12);
  p = 12;
  const char* s = name;
  while (*s) {
    const char* dot = strchr(s, '.');
    size_t n = dot ? static_cast<size_t>(dot - s) : strlen(s);
    if (n == 0 || n > 63) return false;  // "a..b" or an overlong label
    // Besides the length byte and the label, keeps room for the closing zero and the four bytes of
    // type and class.
    if (p + 1 + n + 5 > size) return false;
    m[p++] = static_cast<unsigned char>(n);
    memcpy(m + p, s, n);
    p += n;
    s += n;
    if (*s == '.') s++;
  }
  if (p == 12) return false;
  m[p++] = 0;
  const unsigned char tail[4] = {0, 1, 0, 1};
  memcpy(m + p, tail, 4);
  p += 4;
  *length = p;
  return true;
}

uint32_t dns_parse_answer(const unsigned char* m, size_t length, uint16_t id) {
  if (length < 12) return kAddressFailed;
  if (((m[0] << 8) | m[1]) != id) return kAddressFailed;
  if (!(m[2] & 0x80)) return kAddressFailed;  // not a response
  // The low four bits are the response code; 3, for example, means that the name does not exist.
  if ((m[3] & 0x0F) != 0) return kAddressFailed;
  int questions = (m[4] << 8) | m[5];
  int answers = (m[6] << 8) | m[7];
  if (answers == 0) return kAddressFailed;
  size_t pos = 12;
  for (int q = 0; q < questions; q++) {
    if (!SkipName(m, length, &pos) || pos + 4 > length) return kAddressFailed;
    pos += 4;
  }
  // Other record types, such as an alias, are stepped over by their length, and the first IPv4
  // address wins. The ten bytes after the name are type, class, time to live and data length; the
  // time to live is not used.
  for (int a = 0; a < answers; a++) {
    if (!SkipName(m, length, &pos) || pos + 10 > length) return kAddressFailed;
    int type = (m[pos] << 8) | m[pos + 1];
    int klass = (m[pos + 2] << 8) | m[pos + 3];
    size_t rdlength = static_cast<size_t>((m[pos + 8] << 8) | m[pos + 9]);
    pos += 10;
    if (pos + rdlength > length) return kAddressFailed;
    if (type == 1 && klass == 1) {
      if (rdlength != 4) return kAddressFailed;
      uint32_t address = (static_cast<uint32_t>(m[pos]) << 24) | (m[pos + 1] << 16) | (m[pos + 2] << 8) | m[pos + 3];
      return address ? address : kAddressFailed;
    }
    pos += rdlength;
  }
  return kAddressFailed;
}

// For a numeric or cached name `out` is filled before the return and `status` is left alone. A
// null name starts a task that fails when its query is built.
void dns_lookup(const char* name, char* status, uint32_t* out) {
  if (!out) return;
  uint32_t a = host_address_parse(name);
  if (a) {
    *out = a;
    return;
  }
  if (name && CacheFind(name, out)) return;
  new DnsTask(name ? name : "", status, out);
}

// The task runs on and still caches its answer; only the delivery is dropped.
void dns_cancel(uint32_t* out) {
  for (DnsTask* t : g_live)
    if (t->result_slot == out) t->result_slot = nullptr;
}

void dns_test_reset() {
  for (Entry& e : g_cache) e = Entry();
  g_counter = 0;
  g_next_id = 0xDEAD;
}

int dns_cache_count() {
  int n = 0;
  for (const Entry& e : g_cache)
    if (!e.name.empty()) n++;
  return n;
}
