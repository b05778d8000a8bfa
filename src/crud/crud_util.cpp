/*
 * Decodes, resolves, normalises and checks URLs and paths as plain text, and escapes text for
 * pages. The two ways of handling ".." differ: crud_url_resolve hands its path to RemoveDots,
 * which ignores a ".." that has nothing left to remove, while crud_normalize_path fails when a
 * relative path climbs too far, and crud_path_within counts that failure as outside. Results are
 * returned by value or through `out`; the one piece of shared state is the clock hook, which
 * crud_now calls and crud_set_clock replaces.
 */
#include "crud/crud_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "base/url.h"

// The result points into the caller's text, so it lives only as long as that text does: for
// "abcdef" and 2 it is the address of "ef". A null text gives an empty string.
const char* str_tail(const char* text, size_t n) {
  if (!text) return "";
  size_t len = strlen(text);
  return len > n ? text + (len - n) : text;
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool crud_unescape_path(const char* text, std::string* out, bool refuse_separators) {
  out->clear();
  if (!text) return true;
  for (const char* p = text; *p; ++p) {
    // The terminating zero is no hex digit, so a "%" at the end stops the test before p[2] is read
    // past the string. A "%" without two hex digits is copied as it stands: "5%" stays "5%".
    if (*p == '%' && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
      int v = HexValue(p[1]) * 16 + HexValue(p[2]);
      // On a refusal `out` keeps what was decoded so far, so callers must look at the result
      // before they use it.
      if (v == 0) return false;
      if (refuse_separators && (v == '/' || v == '\\')) return false;
      out->push_back(static_cast<char>(v));
      p += 2;
    } else {
      out->push_back(*p);
    }
  }
  return true;
}

std::string crud_url_host_part(const char* url) {
  if (!url) return "";
  const char* s = strstr(url, "://");
  if (!s) return "";
  const char* slash = strchr(s + 3, '/');
  return slash ? std::string(url, slash - url) : std::string(url);
}

bool crud_is_web_url(const char* url) {
  return url && (skip_prefix("http://", url) || skip_prefix("ftp://", url));
}

// Whether the text starts with a scheme ("letters:") before any "/".
static bool HasScheme(const std::string& t) {
  // A "/" stops the scan, so "a/b:c" has no scheme, while "mailto:x" stops at the colon with i = 6
  // and has one.
  size_t i = 0;
  while (i < t.size() && (isalnum(static_cast<unsigned char>(t[i])) || t[i] == '+' || t[i] == '-' || t[i] == '.')) ++i;
  return i > 0 && i < t.size() && t[i] == ':' && isalpha(static_cast<unsigned char>(t[0]));
}

// Removes dot segments from the path part of a URL or a local path; `root`
// is the part that is never climbed above.
static std::string RemoveDots(const std::string& root, const std::string& path) {
  std::vector<std::string> segs;
  size_t i = 0;
  bool absolute = !path.empty() && path[0] == '/';
  if (absolute) i = 1;
  std::string cur;
  bool trailing = false;
  // Runs one step past the end so that the last segment is handled like the others. For
  // "/a/b/../c" the list grows to a, b, loses b, gains c, and the result is the root plus "/a/c".
  // Empty segments are kept, which is how the final "/" of "a/b/" survives.
  for (; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      trailing = false;
      if (cur == "..") {
        if (!segs.empty()) segs.pop_back();
        trailing = true;
      } else if (cur == ".") {
        trailing = true;
      } else {
        segs.push_back(cur);
      }
      cur.clear();
    } else {
      cur.push_back(path[i]);
    }
  }
  std::string out = root;
  if (absolute) out += "/";
  for (size_t k = 0; k < segs.size(); ++k) {
    if (k) out += "/";
    out += segs[k];
  }
  // A path that ends in a dot segment names a folder, so "/a/b/.." becomes "/a/" and not "/a".
  if (trailing && !segs.empty()) out += "/";
  return out;
}

std::string crud_url_resolve(const char* base_c, const char* rel_c) {
  std::string rel = rel_c ? rel_c : "";
  std::string base = base_c ? base_c : "";
  std::string frag;
  // The fragment is cut off before the query is looked for, so a "?" inside it stays in the
  // fragment, and dots in it are not taken for path segments.
  size_t h = rel.find('#');
  if (h != std::string::npos) {
    frag = rel.substr(h);
    rel.resize(h);
  }
  std::string out;
  if (HasScheme(rel) && rel.find("://") == std::string::npos && rel.compare(0, 5, "http:") != 0 &&
      rel.compare(0, 4, "ftp:") != 0) {
    return rel + frag;  // mailto:, internal: without slashes and the like
  }
  std::string host = crud_url_host_part(base.c_str());
  std::string query;
  size_t q = rel.find('?');
  if (q != std::string::npos) {
    query = rel.substr(q);
    rel.resize(q);
  }
  if (rel.find("://") != std::string::npos) {
    std::string rh = crud_url_host_part(rel.c_str());
    out = RemoveDots(rh, rel.substr(rh.size()));
  } else if (rel.compare(0, 2, "//") == 0 && !host.empty()) {
    std::string scheme = host.substr(0, host.find("://") + 1);
    std::string whole = scheme + rel;
    std::string rh = crud_url_host_part(whole.c_str());
    out = RemoveDots(rh, whole.substr(rh.size()));
  } else if (!rel.empty() && rel[0] == '/') {
    out = RemoveDots(host, rel);
  } else if (rel.empty()) {
    std::string b = base;
    size_t bh = b.find('#');
    if (bh != std::string::npos) b.resize(bh);
    if (!query.empty()) {
      size_t bq = b.find('?');
      if (bq != std::string::npos) b.resize(bq);
    }
    return b + query + frag;
  } else {
    std::string b = base;
    size_t bq = b.find_first_of("?#");
    if (bq != std::string::npos) b.resize(bq);
    std::string bpath = b.substr(host.size());
    size_t slash = bpath.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : bpath.substr(0, slash + 1);
    if (!host.empty() && dir.empty()) dir.push_back('/');  // "http://h" is the folder "http://h/"
    if (host.empty() && dir.empty()) {
      out = RemoveDots("", rel);
      // Dropping a leading "." can leave an empty first segment: ".//x" comes back as "/x", and
      // losing that slash keeps it a relative name.
      if (!out.empty() && out[0] == '/') out.erase(0, 1);
    } else {
      out = RemoveDots(host, dir + rel);
    }
  }
  return out + query + frag;
}

// Attribute values must stand in double quotes, as a single quote is copied unchanged. A null text
// gives an empty string.
std::string crud_html_escape(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(*p);
    }
  }
  return out;
}

// "/" is kept, so a name with folders stays a path; "a b%.txt" becomes "a%20b%25.txt". The four
// characters that crud_html_escape changes are percent-escaped already.
std::string crud_href_escape(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (!name) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    unsigned char c = *p;
    if (c <= 32 || c >= 127 || strchr("\"#%&'<>?\\`", c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return crud_html_escape(out.c_str());
}

// "/a/../../b" gives "/b", while "a/../../b" fails and leaves `out` untouched. A relative path
// with nothing left, such as "" or "a/..", becomes ".".
bool crud_normalize_path(const std::string& path, std::string* out) {
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> segs;
  size_t start = 0;
  while (start <= path.size()) {
    size_t e = path.find('/', start);
    if (e == std::string::npos) e = path.size();
    std::string seg = path.substr(start, e - start);
    if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
      else if (!absolute) return false;
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    start = e + 1;
  }
  std::string r = absolute ? "/" : "";
  for (size_t k = 0; k < segs.size(); ++k) {
    if (k) r += "/";
    r += segs[k];
  }
  if (r.empty()) r.push_back('.');
  *out = std::move(r);
  return true;
}

bool crud_path_within(const std::string& base, const std::string& path) {
  std::string b, p;
  if (!crud_normalize_path(base, &b) || !crud_normalize_path(path, &p)) return false;
  if (b == ".") return p == ".";  // path_is_under would take "." as "any bare name"
  return path_is_under(p.c_str(), b.c_str()) == 1;
}

bool crud_safe_relative_name(const char* name) {
  if (!name || !*name || name[0] == '/') return false;
  if (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    if (*p < 32 || *p == 127 || *p == '\\') return false;
  }
  const char* s = name;
  while (true) {
    const char* e = strchr(s, '/');
    size_t n = e ? static_cast<size_t>(e - s) : strlen(s);
    // An empty component means a doubled or a final slash, so "a//b" and "a/" are both refused.
    if (n == 0) return false;
    if ((n == 1 && s[0] == '.') || (n == 2 && s[0] == '.' && s[1] == '.')) return false;
    if (!e) break;
    s = e + 1;
  }
  return true;
}

static int64_t SystemClock() { return static_cast<int64_t>(time(nullptr)); }
static CrudClockHook g_clock = SystemClock;

int64_t crud_now() { return g_clock(); }

// Null puts the system clock back. The previous hook is returned so that the caller can restore it
// later.
CrudClockHook crud_set_clock(CrudClockHook hook) {
  CrudClockHook old = g_clock;
  g_clock = hook ? hook : SystemClock;
  return old;
}

// The text is cut at 4095 bytes, so longer output needs another way of building it.
std::string crud_format(const char* fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
