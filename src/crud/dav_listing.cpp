/*
 * Scans a multistatus body as text and writes one line for each entry directly inside the asked
 * folder. DavListingToBrowse finds the responses with Element, then searches inside each one for
 * its href, resource type and content type. Text and HrefPath turn the raw href into an unescaped
 * path, which is compared with the folder's path in the same form. Responses that give no usable
 * name are passed over without failing the listing.
 */
#include "crud/dav_listing.h"

#include <cctype>

#include "base/encoding.h"

namespace {

// The text of the first element named `local` (any namespace prefix)
// inside [from, to), or npos positions when there is none.
bool Element(const std::string& s, size_t from, size_t to, const std::string& local, size_t* start, size_t* end,
             bool* empty) {
  // A flat search that keeps no stack of open tags. The prefix is dropped, so "D:href" and "href"
  // are the same name, and letter case counts. The outputs may be used only when the result is
  // true.
  size_t p = from;
  while ((p = s.find('<', p)) != std::string::npos && p < to) {
    size_t q = p + 1;
    if (q < to && (s[q] == '/' || s[q] == '?' || s[q] == '!')) {
      p = q;
      continue;
    }
    size_t nameEnd = q;
    while (nameEnd < to && !std::isspace(static_cast<unsigned char>(s[nameEnd])) && s[nameEnd] != '>' &&
           s[nameEnd] != '/')
      ++nameEnd;
    std::string name = s.substr(q, nameEnd - q);
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
    const size_t close = s.find('>', nameEnd);
    // A tag that is cut off or runs past `to` ends the search as not found.
    if (close == std::string::npos || close >= to) return false;
    if (name == local) {
      *empty = s[close - 1] == '/';
      *start = close + 1;
      if (*empty) {
        *end = close + 1;
        return true;
      }
      // The matching end tag: the first "</...local>" after it.
      size_t e = *start;
      // The first end tag with the same local name closes the element, so this works for elements
      // that do not contain one of their own name.
      while ((e = s.find("</", e)) != std::string::npos && e < to) {
        size_t n = e + 2;
        size_t ne = s.find('>', n);
        if (ne == std::string::npos || ne >= to) return false;
        std::string en = s.substr(n, ne - n);
        const size_t c = en.find(':');
        if (c != std::string::npos) en = en.substr(c + 1);
        if (en == local) {
          *end = e;
          return true;
        }
        e = ne;
      }
      return false;
    }
    p = close;
  }
  return false;
}

std::string Text(const std::string& s, size_t a, size_t b) {
  std::string t = s.substr(a, b - a);
  // The few entities a server writes in a path or a type.
  const std::pair<const char*, char> entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'},
                                                   {"&apos;", '\''}};
  for (const auto& [name, c] : entities) {
    const std::string n = name;
    for (size_t at; (at = t.find(n)) != std::string::npos;) t.replace(at, n.size(), 1, c);
  }
  size_t i = 0, j = t.size();
  while (i < j && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  while (j > i && std::isspace(static_cast<unsigned char>(t[j - 1]))) --j;
  return t.substr(i, j - i);
}

// The path part of an href (a full URL or a path), unescaped.
std::string HrefPath(std::string href) {
  const size_t scheme = href.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = href.find('/', scheme + 3);
    href = slash == std::string::npos ? "/" : href.substr(slash);
  }
  const char* u = url_unescape(href.c_str());
  return u ? u : href;
}

}  // namespace

std::string DavListingToBrowse(const std::string& xml, const std::string& folderPath) {
  // The folder is brought to the form the hrefs get, unescaped, and ends in "/", so that "/docs/"
  // cannot match an entry of "/docs2".
  std::string folder = folderPath.empty() ? "/" : folderPath;
  if (folder.back() != '/') folder += '/';
  {
    const char* u = url_unescape(folder.c_str());
    if (u) folder = u;
  }
  std::string out;
  size_t pos = 0, start = 0, end = 0;
  bool empty = false;
  while (Element(xml, pos, xml.size(), "response", &start, &end, &empty)) {
    pos = end + 1;
    if (empty) continue;
    size_t hs, he, ts, te, rs, re;
    bool he_empty = false, te_empty = false, re_empty = false;
    // The searches stay between `start` and `end`, or a property missing here would be taken from
    // the next response.
    if (!Element(xml, start, end, "href", &hs, &he, &he_empty) || he_empty) continue;
    std::string path = HrefPath(Text(xml, hs, he));
    bool dir = false;
    if (Element(xml, start, end, "resourcetype", &rs, &re, &re_empty) && !re_empty) {
      size_t cs, ce;
      bool ce_empty = false;
      dir = Element(xml, rs, re, "collection", &cs, &ce, &ce_empty);
    }
    // A final slash marks a folder even when the server sent no collection element. It is removed
    // so that the name below comes out without it.
    if (path.size() > 1 && path.back() == '/') {
      path.pop_back();
      dir = true;
    }
    // With the folder "/docs/", the entry "/docs" is the folder itself and is left out, and
    // "/docs/a.txt" goes on as "a.txt".
    if (path + "/" == folder || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
      continue;
    const std::string name = path.substr(folder.size());
    bool bad = name.empty() || name == "." || name == "..";
    // A slash means an entry deeper than one level. A line break decoded from the href would split
    // the output line in two.
    for (unsigned char c : name) bad |= c == '/' || c < 0x20 || c == 0x7F;
    if (bad) continue;
    std::string type = "*/*";
    if (dir) {
      type = "application/x-wenddir";
    } else if (Element(xml, start, end, "getcontenttype", &ts, &te, &te_empty) && !te_empty) {
      std::string t = Text(xml, ts, te);
      const size_t semi = t.find(';');
      if (semi != std::string::npos) t.resize(semi);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      bool ok = !t.empty();
      for (unsigned char c : t) ok &= c > 0x20 && c != 0x7F;
      if (ok) type = t;
    }
    out += type + " " + name + "\n";
  }
  return out;
}
