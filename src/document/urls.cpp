// URL resolution and relative URLs (see urls.h).
#include "document/urls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/url.h"

namespace {

char* copy_out(const std::string& s, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  if (n) std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return buf;
}

char* dup_string(const std::string& s) {
  // Not through mystrndup: an address is never cut.
  char* p = static_cast<char*>(myalloc(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

bool is_file_url(const char* s) { return s && skip_prefix("file:", s) != nullptr; }

// A base that names a page on the web (or any other non-local scheme).
bool is_web(const char* s) { return s && *s && is_url(s) && !is_file_url(s); }

// A base or address that names a local file.
bool is_local_absolute(const char* s) {
  return s && (path_has_drive(s) || is_file_url(s));
}

std::string append_component(const std::string& base, const std::string& comp) {
  std::vector<char> buf(base.size() + comp.size() + 4);
  path_append(base.c_str(), comp.c_str(), buf.data(), buf.size());
  return std::string(buf.data());
}

// Offset just after the "//host" of a text with "://", else 0.
size_t host_end_of(const std::string& s) {
  size_t p = s.find("://");
  if (p == std::string::npos) return 0;
  size_t slash = s.find('/', p + 3);
  return slash == std::string::npos ? s.size() : slash;
}

// Takes "." and ".." segments out of the path part of an address.
std::string remove_dot_segments(const std::string& r) {
  bool web = r.find("://") != std::string::npos;
  size_t start = web ? host_end_of(r) : 0;
  size_t end = web ? r.find('?', start) : std::string::npos;
  if (end == std::string::npos) end = r.size();
  std::string path = r.substr(start, end - start);
  if (path.find('.') == std::string::npos) return r;
  std::vector<std::string> segs;
  size_t pos = 0;
  for (;;) {
    size_t next = path.find('/', pos);
    segs.push_back(path.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  std::vector<std::string> out;
  bool endedInDots = false;
  for (size_t i = 0; i < segs.size(); ++i) {
    const std::string& s = segs[i];
    endedInDots = false;
    if (s == ".") {
      endedInDots = i + 1 == segs.size();
      continue;
    }
    if (s == "..") {
      // The empty segment before a leading "/" is the root, not a segment.
      if (out.size() > 1 || (out.size() == 1 && !out[0].empty())) out.pop_back();
      endedInDots = i + 1 == segs.size();
      continue;
    }
    out.push_back(s);
  }
  std::string joined;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) joined += '/';
    joined += out[i];
  }
  if (out.size() == 1 && out[0].empty()) joined = "/";
  if (endedInDots && !joined.empty() && joined.back() != '/') {
    // A web folder keeps its "/"; a local path names the folder without it.
    if (web) joined += '/';
  } else if (endedInDots && !web && joined.size() > 1 && joined.back() == '/') {
    joined.pop_back();
  }
  return r.substr(0, start) + joined + r.substr(end);
}

std::string file_url_to_path(const std::string& s) {
  const char* rest = skip_prefix("file:", s.c_str());
  if (!rest) return s;
  if (*rest != '/') return rest;
  while (rest[1] == '/') ++rest;
  return rest;
}

std::string full_path(const std::string& s) {
  std::vector<char> buf(s.size() + 4096 + 2);
  path_full(s.c_str(), buf.data(), buf.size());
  return std::string(buf.data());
}

}  // namespace

std::string UrlResolveString(const char* address, const char* base, const char* preferred,
                             std::string* fragOut) {
  std::string frag;
  if (!address) address = "";
  while (*address == ' ' || *address == '\t') ++address;
  std::string r;
  bool webBase = is_web(base);
  bool keepFileUrl = false;
  if (!base && !preferred) {
    // No base at all: the address normalises on its own, "#" and all.
    r = address;
  } else {
    std::string a(address);
    size_t hash = a.find('#');
    if (hash != std::string::npos) {
      frag = a.substr(hash + 1);
      a.resize(hash);
    }
    if (url_kind(a.c_str()) == 2) {
      r = a;
      if (!skip_prefix("mailto:", r.c_str()) && r.find("://") != std::string::npos) {
        size_t hs = r.find("://") + 3;
        size_t he = r.find_first_of("/?", hs);
        if (he == std::string::npos) {
          r += '/';
        } else if (r[he] == '?') {
          r.insert(he, "/");
        } else if (r.compare(he, 2, "/~") == 0) {
          size_t qe = r.find('?', he);
          size_t pathEnd = qe == std::string::npos ? r.size() : qe;
          if (r.find('/', he + 1) >= pathEnd) r.insert(pathEnd, "/");
        }
      }
      // A page from the web gets no local file through a "file:" link.
      keepFileUrl = webBase && is_file_url(r.c_str());
    } else {
      bool prefAbs = preferred && *preferred &&
                     (url_has_scheme(preferred) || path_has_drive(preferred));
      if (prefAbs && webBase && is_local_absolute(preferred)) prefAbs = false;
      std::string b;
      if (prefAbs) {
        b = preferred;
      } else if (base && *base) {
        b = base;
      } else if (preferred && *preferred && !is_local_absolute(preferred)) {
        b = preferred;
      }
      if (a.empty()) {
        r = b;
      } else {
        std::string rest = a;
        // Scheme: the address's own, else the base's.
        if (url_kind(rest.c_str()) == 1) {
          size_t colon = rest.find(':');
          r = rest.substr(0, colon + 1);
          rest.erase(0, colon + 1);
        } else if (is_url(b.c_str())) {
          size_t colon = b.find(':');
          if (colon != std::string::npos) r = b.substr(0, colon + 1);
        }
        // Host: the address's own "//host", else the base's.
        bool hasHost = false;
        bool ownHost = false;
        if (rest.compare(0, 2, "//") == 0) {
          ownHost = true;
          size_t he = rest.find('/', 2);
          if (he == std::string::npos) he = rest.size();
          r += rest.substr(0, he);
          rest.erase(0, he);
          hasHost = true;
        } else if (size_t p = b.find("://"); p != std::string::npos) {
          r += b.substr(p + 1, host_end_of(b) - (p + 1));
          hasHost = true;
        }
        // The base's path.
        std::string bp;
        if (size_t p = b.find("://"); p != std::string::npos) {
          bp = b.substr(host_end_of(b));
        } else if (is_url(b.c_str())) {
          bp = b.substr(b.find(':') + 1);
        } else {
          bp = b;
        }
        if (ownHost && rest.empty()) {
          r += '/';  // "//host" alone names the host's root
        } else if (!rest.empty() && rest[0] == '?' && hasHost) {
          // A query alone asks the base's own document.
          std::string path = bp.substr(0, bp.find('?'));
          if (path.empty()) path = "/";
          r += path + rest;
        } else if (!rest.empty() && rest[0] == '/') {
          r += rest;
        } else if (r.empty() && bp.empty()) {
          r += rest;
        } else {
          std::string dir = bp;
          if (hasHost && dir.empty()) dir = "/";
          // Cut back to the folder; in a URL the last component holds the query.
          size_t q = is_url(b.c_str()) ? dir.find('?') : std::string::npos;
          size_t slash = dir.rfind('/', q == std::string::npos ? std::string::npos : q);
          dir.resize(slash == std::string::npos ? 0 : slash + 1);
          r += dir;
          size_t pos = 0;
          while (pos <= rest.size()) {
            size_t next = rest.find('/', pos);
            if (next == std::string::npos) next = rest.size();
            std::string comp = rest.substr(pos, next - pos);
            if (!comp.empty() && comp != ".") r = append_component(r, comp);
            pos = next + 1;
          }
          // "sub/", "." and ".." name folders, and keep saying so.
          std::string lastSeg = rest.substr(rest.rfind('/') + 1);
          bool folder = (!rest.empty() && rest.back() == '/') || lastSeg == "." || lastSeg == "..";
          if (folder && (r.empty() || r.back() != '/')) r += '/';
          size_t h = r.find('#');
          if (h != std::string::npos) r.resize(h);
        }
      }
    }
    r = remove_dot_segments(r);
  }
  // Line ends never belong to an address.
  std::string clean;
  for (char c : r)
    if (c != '\r' && c != '\n') clean += c;
  r = clean;
  if (is_file_url(r.c_str()) && !keepFileUrl) {
    if (skip_prefix("file:///", r.c_str()) || url_kind(r.c_str()) != 2) {
      r = full_path(file_url_to_path(r));
    } else {
      r = "ftp://" + r.substr(7);  // a file address with a host
    }
  } else if (!is_url(r.c_str())) {
    r = full_path(r);
  }
  if (fragOut) *fragOut = frag;
  return r;
}

char* UrlResolve(const char* address, const char* base, const char* preferred, char* result,
                 char* frag, size_t rsize, size_t fsize) {
  std::string f;
  std::string r = UrlResolveString(address, base, preferred, &f);
  copy_out(r, result, rsize);
  copy_out(f, frag, fsize);
  return result;
}

char* UrlResolveDup(const char* address, const char* base, const char* preferred) {
  std::string f;
  std::string r = UrlResolveString(address, base, preferred, &f);
  if (!f.empty()) r += "#" + f;
  return dup_string(r);
}

namespace {

std::vector<std::string> prefixes_of(const char* path) {
  std::vector<std::string> out;
  std::vector<char> buf(std::strlen(path) + 1);
  for (int n = 0; path_prefix(path, n, buf.data(), buf.size()); ++n) out.emplace_back(buf.data());
  return out;
}

// Whether the text names a folder: it ends with "/" outside any query.
bool ends_as_folder(const char* s) {
  size_t n = std::strlen(s);
  if (!n || s[n - 1] != '/') return false;
  return !(is_url(s) && std::strchr(s, '?'));
}

// The text of component k, given the prefixes through it.
std::string component_text(const std::vector<std::string>& pre, size_t k) {
  if (k == 0) return pre[0];
  std::string c = pre[k].substr(pre[k - 1].size());
  size_t i = 0;
  while (i < c.size() && c[i] == '/') ++i;
  return c.substr(i);
}

// A "file:" URL of this machine ("file:///x", "file:/x") names the same
// place as the local path "/x": when the other address is a local path the
// two are compared as paths. Anything else is left as it is.
std::string as_local_path(const char* s, const char* other) {
  if (!s || !other || !is_file_url(s) || is_url(other) || !path_has_drive(other)) return s ? s : "";
  const char* rest = skip_prefix("file:", s);
  if (rest[0] != '/' || (rest[1] == '/' && rest[2] != '/')) return s;  // no path, or a host
  return file_url_to_path(s);
}

}  // namespace

char* UrlMakeRelative(const char* target, const char* base, const char* preferred) {
  if (!target) return nullptr;
  const char* given = target;
  const char* b = preferred && *preferred ? preferred : base;
  if (!b) return dup_string(target);
  const std::string localTarget = as_local_path(target, b), localBase = as_local_path(b, target);
  target = localTarget.c_str();
  b = localBase.c_str();
  bool urls = is_url(target) && is_url(b);
  bool paths = path_has_drive(target) && path_has_drive(b);
  if (!urls && !paths) return dup_string(given);
  std::vector<std::string> tp = prefixes_of(target), bpre = prefixes_of(b);
  size_t i = 0;
  while (i < tp.size() && i < bpre.size() && component_text(tp, i) == component_text(bpre, i)) ++i;
  if (i == 0 || (i == 1 && target[0] == '/' && b[0] == '/')) return dup_string(given);
  // The base's last component is a file unless the base ends with "/"
  // (outside a query).
  size_t folders = ends_as_folder(b) ? bpre.size() : bpre.size() - 1;
  // Nor is the target's own last component, unless the target is a folder.
  size_t tFolders = ends_as_folder(target) ? tp.size() : tp.size() - 1;
  size_t shared = std::min({i, folders, tFolders});
  std::string out;
  for (size_t k = shared; k < folders; ++k) out += "../";
  std::string rest;
  for (size_t k = shared; k < tp.size(); ++k) {
    if (!rest.empty()) rest += '/';
    rest += component_text(tp, k);
  }
  if (!rest.empty() && ends_as_folder(target)) rest += '/';
  // A first component with ":" would read as a scheme.
  if (out.empty() && !rest.empty()) {
    size_t colon = rest.find(':'), slash = rest.find('/');
    if (colon != std::string::npos && colon < slash) out = "./";
    // A leading "?" would read as a query on the base's own document.
    if (rest[0] == '?' && is_url(target)) out = "./";
  }
  out += rest;
  if (out.empty()) out = "./";  // the base's own folder
  return dup_string(out);
}

char* UrlMakeRelativeToDir(const char* target, const char* base) {
  if (!base || !*base || base[std::strlen(base) - 1] == '/') return UrlMakeRelative(target, base, nullptr);
  char joined[1024];
  url_join(base, "x", joined, sizeof joined);
  return UrlMakeRelative(target, joined, nullptr);
}

bool UrlSameRoot(const char* address, const char* base, const char* preferred) {
  const char* b = preferred && *preferred ? preferred : base;
  if (!address || !b) return false;
  const std::string localAddress = as_local_path(address, b), localBase = as_local_path(b, address);
  address = localAddress.c_str();
  b = localBase.c_str();
  if (is_url(address) != is_url(b)) return false;
  std::vector<std::string> ap = prefixes_of(address), bp = prefixes_of(b);
  if (ap.empty() || bp.empty()) return false;
  if (!ap[0].empty()) return ap[0] == bp[0];
  if (!bp[0].empty()) return false;
  // Both begin with "/": the root alone does not count.
  return ap.size() > 1 && bp.size() > 1 && component_text(ap, 1) == component_text(bp, 1);
}

char* FileUrlToPath(char* result, const char* address, size_t size) {
  return copy_out(file_url_to_path(address ? address : ""), result, size);
}
