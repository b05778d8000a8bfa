/*
 * Walks tagged text one unit at a time and builds HTML source from it: a plain byte is escaped or
 * copied, and an item becomes a start or end tag. The link of an A or IMG item is first resolved
 * against the page's address, and nothing is kept between calls.
 */
#include "shell/clipboard_html.h"

#include <cstring>

#include "base/mem.h"
#include "document/urls.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"

using namespace edit_text;

namespace {

// The item's attribute text with its link made absolute.
std::string AbsoluteLinks(int code, const std::string& attrs, const char* url, const char* base) {
  const char* name = code == TAG_A ? "HREF" : code == TAG_IMG ? "SRC" : nullptr;
  if (!name || !url) return attrs;
  char value[2048];
  // An empty link and a bare fragment such as #top stay as written.
  if (!html_attr(attrs.c_str(), code, value, sizeof value, name) || !value[0] || value[0] == '#') return attrs;
  char* full = UrlResolveDup(value, url, base);
  std::string out = attrs;
  if (full && *full) {
    const std::string target = full[0] == '/' ? std::string("file://") + full : std::string(full);
    out = AttrsWith(code, attrs.c_str(), name, target.c_str());
  }
  myfree(full);
  return out;
}

}  // namespace

std::string TaggedToHtmlSource(const char* tagged, size_t len, const char* url, const char* base) {
  const std::string t(tagged ? tagged : "", tagged ? len : 0);
  std::string out;
  for (size_t i = 0; i < t.size();) {
    const size_t n = static_cast<size_t>(UnitLen(t, i));
    if (!IsItem(t, i)) {
      const char c = t[i];
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '\xA0') out += "&nbsp;";
      else if (c != '\0') out += c;
      i += n;
      continue;
    }
    int code = 0;
    const bool end = IsEnd(t, i, &code);
    // IsEnd supplies the code of an end item; a start item has it in its fourth byte, with the
    // attribute text from the fifth on.
    if (!end) code = static_cast<unsigned char>(t[i + 3]);
    const char* name = html_tag_name(code);
    // An item whose code has no name is left out, yet i still moves past it.
    if (name && *name) {
      if (end) {
        out += std::string("</") + name + ">";
      } else {
        const std::string attrs = n > 4 ? t.substr(i + 4, n - 4) : "";
        out += std::string("<") + name + AbsoluteLinks(code, attrs, url, base) + ">";
      }
    }
    i += n;
  }
  return out;
}
