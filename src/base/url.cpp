// URL and local path utilities (see url.h).
#include "base/url.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"

namespace {

// Copies text into a caller buffer, cut to fit and terminated.
char* copy_out(const char* text, size_t len, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  // One byte is kept for the terminator: with size 4, "abcdef" becomes "abc". The memmove below
  // lets the text lie in the same buffer.
  if (len > size - 1) len = size - 1;
  if (len) std::memmove(buf, text, len);
  buf[len] = '\0';
  return buf;
}
char* copy_out(const std::string& s, char* buf, size_t size) {
  return copy_out(s.data(), s.size(), buf, size);
}

bool starts_with_scheme_word(const char* t) {
  static const char* const words[] = {"mailto:", "pop:", "news:"};
  for (const char* w : words)
    if (skip_prefix(w, t)) return true;
  return false;
}

// Offset where the path of a URL begins (the first "/" after "://" and the
// host), or the length when there is none; 0 for texts without "://".
size_t host_end(const std::string& s) {
  size_t p = s.find("://");
  if (p == std::string::npos) return 0;
  size_t slash = s.find('/', p + 3);
  return slash == std::string::npos ? s.size() : slash;
}

}  // namespace

const char* skip_prefix(const char* prefix, const char* text) {
  if (!prefix || !text) return text;
  size_t n = std::strlen(prefix);
  // Null means "no match" here, while a null argument above gives the text back, so a caller that
  // passes null cannot tell the two apart by testing for null alone.
  if (mystrnicmp(prefix, text, n) != 0) return nullptr;
  return text + n;
}

int is_url(const char* text) {
  if (!text) return 0;
  if (starts_with_scheme_word(text) || skip_prefix("http:", text) || skip_prefix("ftp:", text))
    return 1;
  // Only the first "/" counts: "file:/x" is a URL, but "a/b:/c" is a local path because its first
  // "/" follows "a".
  const char* slash = std::strchr(text, '/');
  return slash && slash > text && slash[-1] == ':';
}

int url_has_scheme(const char* text) {
  if (!text) return 0;
  if (starts_with_scheme_word(text)) return 1;
  const char* slash = std::strchr(text, '/');
  return slash && slash > text && slash[-1] == ':' && slash[1] == '/';
}

int url_kind(const char* text) {
  if (!text) return 0;
  if (starts_with_scheme_word(text)) return 2;
  const char* slash = std::strchr(text, '/');
  if (slash && slash > text && slash[-1] == ':') return slash[1] == '/' ? 2 : 1;
  if (skip_prefix("http:", text) || skip_prefix("ftp:", text)) return 1;
  return 0;
}

int path_has_drive(const char* path) { return path && path[0] == kLocalSep; }

const char* path_basename(const char* s) {
  if (!s) return s;
  // A "?" starts a query only in a URL; in a local path it is a character.
  // The query begins at the first "?", and may itself hold "/" and "?".
  const char* q = is_url(s) ? std::strchr(s, '?') : nullptr;
  const char* end = q ? q : s + std::strlen(s);
  for (const char* p = end; p > s; --p)
    if (p[-1] == '/' || p[-1] == kLocalSep) return p;
  return s;
}

// For "/a/b/" the basename is the empty text at the end; stepping back from there gives "b/". A
// lone "/" has nothing before it and comes back as "/".
const char* path_lastname(const char* s) {
  const char* b = path_basename(s);
  if (!b || *b || b == s) return b;
  // Trailing separator: step back over it to the component before.
  const char* p = b - 1;
  while (p > s && p[-1] != '/' && p[-1] != kLocalSep) --p;
  return p;
}

int url_is_folder(const char* s) {
  if (!s) return 0;
  if (!*path_basename(s)) return 1;
  const char* rest = skip_prefix("http://", s);
  if (!rest) rest = skip_prefix("ftp://", s);
  return rest && !std::strchr(rest, '/');
}

int path_is_folder(const char* s) {
  if (!s || !*s) return 0;
  return s[std::strlen(s) - 1] == (is_url(s) ? '/' : kLocalSep);
}

int url_compare(const char* a, const char* b) {
  // A null sorts before any text, and two nulls are equal.
  if (!a || !b) return (a != nullptr) - (b != nullptr);
  int d = std::strcmp(a, b);
  if (d == 0 || !is_url(a) || !is_url(b)) return d;
  size_t la = std::strlen(a), lb = std::strlen(b);
  if (la == lb + 1 && a[la - 1] == '/' && std::strncmp(a, b, lb) == 0) return 0;
  if (lb == la + 1 && b[lb - 1] == '/' && std::strncmp(a, b, la) == 0) return 0;
  return d;
}

int path_equal(const char* a, const char* b) {
  if (!a || !b) return 0;
  size_t la = std::strlen(a), lb = std::strlen(b);
  char sa = is_url(a) ? '/' : kLocalSep, sb = is_url(b) ? '/' : kLocalSep;
  if (la && a[la - 1] == sa) --la;
  if (lb && b[lb - 1] == sb) --lb;
  return la == lb && std::strncmp(a, b, la) == 0;
}

char* path_join(const char* folder, const char* name, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  if (!name) name = "";
  if (!folder || !*folder) return copy_out(name, std::strlen(name), buf, size);
  char sep = is_url(folder) ? '/' : kLocalSep;
  std::string out(folder);
  // Cutting the folder first leaves room for the separator, one character of the name and the
  // terminator: with size 10 the folder keeps 7 characters. The result is built in a string of its
  // own, so the buffer may be the folder or the name itself.
  if (size >= 3 && out.size() > size - 3) out.resize(size - 3);
  if (out.back() != sep) out += sep;
  out += name;
  return copy_out(out, buf, size);
}

std::string path_join(const char* folder, const char* name) {
  if (!name) name = "";
  if (!folder || !*folder) return name;
  char sep = is_url(folder) ? '/' : kLocalSep;
  std::string out(folder);
  if (out.back() != sep) out += sep;
  out += name;
  return out;
}

char* url_join(const char* base, const char* name, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  if (!name) name = "";
  if (!base || !*base) return copy_out(name, std::strlen(name), buf, size);
  std::string out(base);
  if (size >= 3 && out.size() > size - 3) out.resize(size - 3);
  // Unlike path_join, this does not ask is_url, so a base that does not look like a URL is treated
  // the same way.
  if (out.back() != '/') out += '/';
  out += name;
  return copy_out(out, buf, size);
}

char* path_sibling(const char* path, const char* name, char* buf, size_t size) {
  if (!name) name = "";
  if (!path) return copy_out(name, std::strlen(name), buf, size);
  const char* b = path_basename(path);
  // The folder part keeps its separator, so "/a/b.htm" with "c.htm" gives "/a/c.htm"; a path
  // without a separator gives just the name.
  std::string out(path, static_cast<size_t>(b - path));
  out += name;
  return copy_out(out, buf, size);
}

int path_append(const char* base, const char* component, char* buf, size_t size) {
  if (!base) base = "";
  if (!component) component = "";
  bool url = is_url(base);
  char sep = url ? '/' : kLocalSep;
  std::string out(base);
  if (std::strcmp(component, "..") == 0) {
    // The query goes first, since a "/" inside it would otherwise be taken for a component
    // boundary.
    size_t q = url ? out.find('?') : std::string::npos;
    if (q != std::string::npos) out.resize(q);
    size_t floor = 0;  // the part that always stays
    if (url) {
      floor = host_end(out);
    } else if (!out.empty() && out[0] == kLocalSep) {
      floor = 1;
    }
    // A trailing separator is dropped before the last component is cut, so "/a/b/" and "/a/b" both
    // step up to "/a".
    if (out.size() > floor && out.back() == sep) out.pop_back();
    if (out.size() > floor) {
      size_t cut = out.rfind(sep);
      out.resize(cut == std::string::npos || cut < floor ? floor : cut);
    }
  } else {
    if (!out.empty() && out.back() == sep) out.pop_back();
    out += sep;
    out += component;
  }
  copy_out(out, buf, size);
  return std::strlen(base) + std::strlen(component) + 2 >= size;
}

namespace {

// Component boundaries as path_prefix counts them: end offsets of components
// 0, 1, 2 ... (each the offset just after the component).
std::vector<size_t> component_ends(const char* path) {
  std::vector<size_t> ends;
  std::string s(path);
  bool url = is_url(path);
  char sep = url ? '/' : kLocalSep;
  size_t pos;
  if (url) {
    size_t p = s.find("://");
    size_t from = p == std::string::npos ? 0 : p + 3;
    size_t slash = s.find('/', from);
    pos = slash == std::string::npos ? s.size() : slash;
  } else {
    size_t slash = s.find(sep);
    pos = slash == std::string::npos ? s.size() : slash;
  }
  ends.push_back(pos);
  while (pos < s.size()) {
    while (pos < s.size() && s[pos] == sep) ++pos;
    if (pos >= s.size()) break;
    size_t end = pos;
    while (end < s.size() && s[end] != sep) {
      // A query belongs to the component it starts in, with any "/" it holds, so that component
      // runs to the end of the URL.
      if (url && s[end] == '?') {
        end = s.size();
        break;
      }
      ++end;
    }
    ends.push_back(end);
    pos = end;
  }
  return ends;
}

}  // namespace

int path_prefix(const char* path, int n, char* buf, size_t size) {
  if (!path || n < 0) return 0;
  std::vector<size_t> ends = component_ends(path);
  // The last valid index is one below the number of ends; the buffer is left untouched when n is
  // beyond it.
  if (static_cast<size_t>(n) >= ends.size()) return 0;
  copy_out(path, ends[static_cast<size_t>(n)], buf, size);
  return 1;
}

int path_same_dir_strict(const char* a, const char* b) {
  if (!a || !b) return 0;
  // The lengths include the last separator, so comparing that many bytes compares whole folder
  // parts; two bare names have length 0 and match.
  size_t la = static_cast<size_t>(path_basename(a) - a);
  size_t lb = static_cast<size_t>(path_basename(b) - b);
  return la == lb && std::strncmp(a, b, la) == 0;
}

int path_same_dir(const char* a, const char* b) {
  if (!a || !b) return 0;
  if (is_url(a)) {
    std::string s(a);
    size_t p = s.find("://");
    if (p != std::string::npos && s.find('/', p + 3) == std::string::npos) return 0;
  }
  if (path_basename(a) == a || path_basename(b) == b) return 1;
  return path_same_dir_strict(a, b);
}

namespace {
// A lone "/" is kept, since without it the root folder would turn into an empty text.
std::string drop_trailing_sep(const char* s) {
  std::string out(s);
  char sep = is_url(s) ? '/' : kLocalSep;
  while (out.size() > 1 && out.back() == sep) out.pop_back();
  return out;
}
}  // namespace

int path_is_child(const char* path, const char* folder) {
  // A URL never matches a local folder, so both sides use the same separator below.
  if (!path || !folder || is_url(path) != is_url(folder)) return 0;
  if (std::strcmp(folder, ".") == 0) return path_basename(path) == path;
  std::string f = drop_trailing_sep(folder);
  const char* b = path_basename(path);
  if (b == path) return 0;
  // Leaving the separator off makes the text comparable with the stripped folder. For "/x" nothing
  // remains, so the root is put back as "/".
  std::string dir(path, static_cast<size_t>(b - path) - 1);  // without its separator
  if (dir.empty()) dir = "/";
  return dir == f;
}

int path_is_under(const char* path, const char* folder) {
  if (!path || !folder || is_url(path) != is_url(folder)) return 0;
  if (std::strcmp(folder, ".") == 0) return path_basename(path) == path;
  std::string f = drop_trailing_sep(folder);
  std::string p = drop_trailing_sep(path);
  if (f.empty()) return 0;  // no folder named: nothing lies under it
  // This compares a plain prefix; the last test then makes sure that it ends at a component
  // boundary. A folder "/" already ends with the separator, so it needs no further one after it.
  if (p.compare(0, f.size(), f) != 0) return 0;
  char sep = is_url(path) ? '/' : kLocalSep;
  // Whole components only: "/home/ab" does not lie under "/home/a".
  return p.size() == f.size() || f.back() == sep || p[f.size()] == sep;
}

// Works on the text alone: "/a/./b/../c/" gives the parts "a" and "c" and the result "/a/c/".
// Symbolic links are not followed, and the path need not exist.
char* path_full(const char* path, char* buf, size_t size) {
  if (!path) path = "";
  if (!*path || is_url(path)) return copy_out(path, std::strlen(path), buf, size);
  std::string in;
  if (path[0] != kLocalSep) {
    char cwd[4096];
    // Without a current folder the relative path is handed back unchanged.
    if (!getcwd(cwd, sizeof cwd)) return copy_out(path, std::strlen(path), buf, size);
    in = cwd;
    in += kLocalSep;
  }
  in += path;
  // Noted before the split, because the empty part that a trailing separator produces is dropped
  // in the loop.
  bool trailing = in.size() > 1 && in.back() == kLocalSep;
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= in.size()) {
    size_t next = in.find(kLocalSep, pos);
    if (next == std::string::npos) next = in.size();
    std::string part = in.substr(pos, next - pos);
    if (part == "..") {
      // At the root a ".." has nothing to remove and is ignored, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const auto& part : parts) {
    out += kLocalSep;
    out += part;
  }
  if (out.empty()) {
    out = "/";
  } else if (trailing) {
    out += kLocalSep;
  }
  return copy_out(out, buf, size);
}

int path_is_current_dir(const char* path) {
  if (!path || !*path || is_url(path)) return 0;
  char full[4096], cwd[4096];
  path_full(path, full, sizeof full);
  if (!getcwd(cwd, sizeof cwd)) return 0;
  // Both sides are stripped, because path_full keeps a trailing separator that getcwd does not
  // return.
  return drop_trailing_sep(full) == drop_trailing_sep(cwd);
}

char* str_lower(char* text) {
  if (!text) return text;
  // Bytes outside A to Z stay as they are, so multi-byte characters and the text's length do not
  // change.
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
  return text;
}
