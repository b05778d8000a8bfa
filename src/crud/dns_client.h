// The program's own DNS client: one A query over TCP to the NameServer's
// port 53, answers kept in a cache of 16 names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writes the address of a dotted name or a cached name at once; otherwise
// starts a DnsTask that later writes the address or 0xFFFFFFFF into *out
// (unless dns_cancel(out) was called first).
void dns_lookup(const char* name, char* status, uint32_t* out);
// The lookup that would write into *out never will.
void dns_cancel(uint32_t* out);

// The query message for a name: false when the name cannot be put into one
// (an empty or overlong label, or a message past `size`).
bool dns_build_query(const char* name, uint16_t id, unsigned char* message, size_t size, size_t* length);
// The A record's address in an answer to the query with that id, or
// 0xFFFFFFFF for an error reply, no answer, another id, or a malformed
// message (read only within `length`).
uint32_t dns_parse_answer(const unsigned char* message, size_t length, uint16_t id);

// Test support: empties the cache and starts the ids again at 0xDEAD.
void dns_test_reset();
int dns_cache_count();
