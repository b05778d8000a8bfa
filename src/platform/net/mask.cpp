// Masking of credentials in lines that go to a log or a wire trace.
#include <cstring>
#include <string>

#include "base/mem.h"
#include "platform/net/sock.h"

namespace {

constexpr const char* kMask = "********";

bool startsWithNoCase(const char* line, size_t length, const char* word) {
  size_t n = strlen(word);
  return length >= n && mystrnicmp(line, word, n) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line with everything after its keep-point masked; a trailing CR stays.
std::string maskAfter(const char* line, size_t length, size_t keep) {
  bool cr = length > 0 && line[length - 1] == '\r';
  if (keep >= length - (cr ? 1 : 0)) return std::string(line, length);  // no value to hide
  std::string out(line, keep);
  out += kMask;
  if (cr) out += '\r';
  return out;
}

// Skips blanks, then (when `word` is set) one word and the blanks after it.
size_t skipValue(const char* line, size_t length, size_t i, bool word) {
  while (i < length && isBlank(line[i])) i++;
  if (!word) return i;
  size_t w = i;
  while (w < length && !isBlank(line[w]) && line[w] != '\r') w++;
  if (w >= length || line[w] == '\r') return i;  // a lone value: mask it whole
  while (w < length && isBlank(line[w])) w++;
  return w;
}

// Masks the password of every "scheme://user:password@" in the text.
void maskUrlPasswords(std::string* s) {
  size_t from = 0;
  for (;;) {
    size_t p = s->find("://", from);
    if (p == std::string::npos) return;
    size_t start = p + 3;
    size_t end = start;
    while (end < s->size()) {
      char c = (*s)[end];
      if (c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' ||
          c == '\'' || c == '>' || c == '<')
        break;
      end++;
    }
    size_t at = s->rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= start && at < end) {
      size_t colon = s->find(':', start);
      if (colon != std::string::npos && colon < at) {
        s->replace(colon + 1, at - colon - 1, kMask);
        end = colon + 1 + strlen(kMask) + 1;
      }
    }
    from = end > p + 3 ? end : p + 3;
  }
}

}  // namespace

std::string net_mask_line(const char* line, size_t length) {
  if (!line) return std::string();
  size_t lead = 0;
  while (lead < length && isBlank(line[lead])) lead++;
  const char* l = line + lead;
  size_t n = length - lead;
  // Header lines: the scheme word stays, the value goes.
  for (const char* h : {"Authorization:", "Proxy-Authorization:"}) {
    if (startsWithNoCase(l, n, h)) return maskAfter(line, length, skipValue(line, length, lead + strlen(h), true));
  }
  // Commands whose argument is a secret (FTP and POP3 PASS, SMTP AUTH with
  // its mechanism kept).
  if (startsWithNoCase(l, n, "PASS") && (n == 4 || isBlank(l[4]) || l[4] == '\r'))
    return maskAfter(line, length, skipValue(line, length, lead + 4, false));
  if (startsWithNoCase(l, n, "AUTH") && (n > 4 && isBlank(l[4])))
    return maskAfter(line, length, skipValue(line, length, lead + 4, true));
  std::string out(line, length);
  maskUrlPasswords(&out);
  return out;
}
