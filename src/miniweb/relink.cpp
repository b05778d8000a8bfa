// Relink after a rename. The pages are rewritten in their HTML text, not
// through a parse and a fresh write: only the attribute values that name the
// old reference change, so an author's layout, comments and spelling of the
// other tags survive the rename untouched.
#include "miniweb/relink.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/store.h"
#include "crud/request.h"
#include "document/page.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "miniweb/graph_draw.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "platform/sys/xvt_fsys.h"

namespace {

constexpr size_t kValueMax = 1024;  // longer values are never a reference here

struct Attr {
  std::string name;        // upper case
  size_t start = 0;        // the whole attribute, from its name
  size_t end = 0;          // just after its value (or name)
  size_t valueStart = 0, valueEnd = 0;
  char quote = 0;          // '"', '\'' or 0
  bool hasValue = false;
  std::string value;
};

struct Edit {
  size_t start, end;
  std::string text;
};

bool name_char(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != '=' && c != '>' && c != '<' && c != '/';
}

// The attributes of the tag whose name ends at i; i ends after the closing '>'
// (or at the end of the text).
std::vector<Attr> read_attrs(const std::string& s, size_t& i) {
  std::vector<Attr> out;
  const size_t n = s.size();
  while (i < n) {
    while (i < n && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '/')) ++i;
    if (i >= n) break;
    if (s[i] == '>') {
      ++i;
      break;
    }
    Attr a;
    a.start = i;
    while (i < n && name_char(s[i])) a.name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    if (a.name.empty()) {  // a stray character
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j < n && s[j] == '=') {
      ++j;
      while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      a.hasValue = true;
      if (j < n && (s[j] == '"' || s[j] == '\'')) {
        a.quote = s[j];
        a.valueStart = ++j;
        while (j < n && s[j] != a.quote) ++j;
        a.valueEnd = j;
        if (j < n) ++j;
      } else {
        a.valueStart = j;
        while (j < n && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '>') ++j;
        a.valueEnd = j;
      }
      a.value = s.substr(a.valueStart, a.valueEnd - a.valueStart);
      i = j;
    }
    a.end = i;
    out.push_back(std::move(a));
  }
  return out;
}

const Attr* find(const std::vector<Attr>& attrs, const char* name) {
  for (const Attr& a : attrs)
    if (a.hasValue && a.name == name) return &a;
  return nullptr;
}

// The value written back: in the attribute's own quotes, or in double quotes
// when it had none and the new value could not stand bare.
std::string quoted(const Attr& a, const std::string& v) {
  if (a.quote) return v;
  if (v.find_first_of(" \t\r\n>\"'") == std::string::npos && !v.empty()) return v;
  return "\"" + v + "\"";
}

// The new value of a link attribute, or nothing when it does not name oldRef
// (exactly, or followed by "#" and a fragment).
bool relinked_value(const std::string& v, const std::string& oldRef, const std::string& newRef,
                    std::string* out) {
  if (v.size() > kValueMax || v.compare(0, oldRef.size(), oldRef) != 0) return false;
  if (v.size() == oldRef.size()) {
    *out = newRef;
    return true;
  }
  if (v[oldRef.size()] != '#') return false;
  *out = newRef + v.substr(oldRef.size());
  return true;
}

// The link attributes of a tag: the link table's row, and the frame and head
// link elements that the extraction also follows.
std::vector<const char*> link_attrs(const std::string& tag, const std::vector<Attr>& attrs) {
  if (tag == "FRAME" || tag == "IFRAME") return {"SRC"};
  if (tag == "LINK") return {"HREF", "SRC"};
  const int code = html_tag_code(tag.c_str());
  std::vector<const char*> out;
  if (code < 0) return out;
  for (const LinkAttrRow* r = LinkAttrTable(); r->code >= 0; ++r) {
    if (r->code != code) continue;
    for (int k = 0; k < 5 && r->attrs[k]; ++k) {
      // A PARAM's VALUE is a reference only when the PARAM gives its TYPE.
      if (r->kinds[k] == kLinkAttrByType && std::strcmp(r->attrs[k], "VALUE") == 0 && !find(attrs, "TYPE"))
        continue;
      out.push_back(r->attrs[k]);
    }
  }
  return out;
}

void relink_applet(const std::string& s, const std::vector<Attr>& attrs, const std::string& oldRef,
                   const std::string& newRef, std::vector<Edit>* edits) {
  const Attr* code = find(attrs, "CODE");
  if (!code || code->value.size() > kValueMax) return;
  const Attr* base = find(attrs, "CODEBASE");
  std::string target = code->value;
  if (base && !base->value.empty()) {
    std::vector<char> joined(2 * kValueMax + 8);
    url_join(base->value.c_str(), code->value.c_str(), joined.data(), joined.size());
    target = joined.data();
  }
  if (target != oldRef) return;
  const size_t cut = newRef.find_last_of('/');
  const std::string last = cut == std::string::npos ? newRef : newRef.substr(cut + 1);
  const std::string folder = cut == std::string::npos ? std::string() : newRef.substr(0, cut + 1);
  edits->push_back({code->valueStart, code->valueEnd, quoted(*code, last)});
  if (base && folder.empty()) {
    // The class now lies beside the page: the old folder must not be kept.
    size_t from = base->start;
    while (from > 0 && std::isspace(static_cast<unsigned char>(s[from - 1]))) --from;
    edits->push_back({from, base->end, ""});
  } else if (base) {
    edits->push_back({base->valueStart, base->valueEnd, quoted(*base, folder)});
  } else if (!folder.empty()) {
    edits->push_back({code->end, code->end, " CODEBASE=\"" + folder + "\""});
  }
}

// Where the raw text of a SCRIPT, STYLE, XMP or PLAINTEXT element ends: no tags inside.
size_t skip_raw(const std::string& s, size_t i, const std::string& tag) {
  if (tag == "PLAINTEXT") return s.size();
  const std::string close = "</" + tag;
  for (size_t j = i; j + close.size() <= s.size(); ++j)
    if (s[j] == '<' && strncasecmp(s.c_str() + j, close.c_str(), close.size()) == 0) return j;
  return s.size();
}

// The files of a MiniWeb: on disk, or on its server through the request
// layer (GET, PUT, DELETE), waited for one by one.
bool remote_path(const std::string& path) { return is_url(path.c_str()); }

std::string part_path(const std::string& root, const char* name) {
  if (!remote_path(root)) return path_join(root.c_str(), name);
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + name;
}

bool read_file(const std::string& path, std::string* bytes) {
  if (!remote_path(path)) return xvt_fsys_read_file(path.c_str(), bytes);
  crud_flush_url(path.c_str());  // the server's bytes, not a copy kept from before
  MiniWebAnswer a = MiniWebRequestWait(crud_get(path.c_str(), nullptr), nullptr);
  if (a.status < 200 || a.status > 299) return false;
  *bytes = std::move(a.body);
  return true;
}

// 1 the file is there, 0 it is not, -1 the server did not say.
int file_exists(const std::string& path) {
  if (!remote_path(path)) {
    XvtFileAttr a;
    return xvt_fsys_get_file_attr(path.c_str(), &a) && a.exists ? 1 : 0;
  }
  crud_flush_url(path.c_str());
  const int32_t status = MiniWebRequestWait(crud_get(path.c_str(), nullptr), nullptr).status;
  return status >= 200 && status <= 299 ? 1 : status == 404 || status == 410 ? 0 : -1;
}

bool put_file(const std::string& url, const std::string& bytes) {
  const char* type = mime_type_of(url.c_str());
  DocWriter* w = crud_new_doc(200, type && *type ? type : "application/octet-stream");
  if (!w) return false;
  if (crud_write(w, bytes.data(), static_cast<int32_t>(bytes.size())) < 0) {
    crud_discard(w);
    return false;
  }
  const int32_t key = crud_finish(w);
  DocStream* held = crud_open(key, nullptr);
  const int32_t status = MiniWebRequestWait(crud_put(url.c_str(), nullptr, nullptr, key), nullptr).status;
  if (held) crud_close(held);
  crud_flush_url(url.c_str());
  return status >= 200 && status <= 299;
}

bool remove_file(const std::string& path) {
  if (!remote_path(path)) return xvt_fsys_remove(path.c_str());
  const int32_t status = MiniWebRequestWait(crud_delete(path.c_str()), nullptr).status;
  crud_flush_url(path.c_str());
  return status >= 200 && status <= 299;
}

// A new file (the renamed part's), written whole.
bool write_new_file(const std::string& path, const std::string& bytes) {
  if (!remote_path(path)) return xvt_fsys_write_file_atomic(path.c_str(), bytes.data(), bytes.size());
  return put_file(path, bytes);
}

bool write_page(const std::string& path, const std::string& text, std::string* why) {
  if (remote_path(path)) {
    if (!put_file(path, text)) {
      *why = "the server did not take it";
      return false;
    }
    return true;
  }
  XvtFileAttr a;
  if (!xvt_fsys_get_file_attr(path.c_str(), &a) || !a.exists) {
    *why = "it is missing";
    return false;
  }
  if (!a.writable || a.readOnly) {
    *why = "it is read-only";
    return false;
  }
  if (!xvt_fsys_write_file_atomic(path.c_str(), text.data(), text.size())) {
    *why = "it could not be written";
    return false;
  }
  return true;
}

bool is_html_part(const DocPart* p) {
  const char* type = p->mimeType && *p->mimeType ? p->mimeType : mime_type_of(p->name ? p->name : "");
  return type && strncasecmp(type, "text/html", 9) == 0;
}

bool refers_to(const DocPart* q, const DocPart* part) {
  return PartLinkFind(q->outLinks, part) || q == part->up || PartLinkFind(part->children, q);
}

DocInfo* bound_page(DocPart* p) {
  auto* doc = static_cast<DocInfo*>(p->bound);
  return doc && doc->kind == kDocInfoKind ? doc : nullptr;
}

// Walks the page's tags (comments and the text of SCRIPT, STYLE, XMP,
// PLAINTEXT and LISTING skipped), lets `onTag` add its edits for each, and
// makes them: the number of tags that changed.
template <typename OnTag>
int EditTags(std::string* html, OnTag&& onTag) {
  const std::string& s = *html;
  std::vector<Edit> edits;
  int changed = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t lt = s.find('<', i);
    if (lt == std::string::npos) break;
    if (s.compare(lt, 4, "<!--") == 0) {
      const size_t e = s.find("-->", lt + 4);
      i = e == std::string::npos ? s.size() : e + 3;
      continue;
    }
    i = lt + 1;
    if (i >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i]))) continue;
    std::string tag;
    while (i < s.size() && name_char(s[i])) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    std::vector<Attr> attrs = read_attrs(s, i);
    const size_t before = edits.size();
    onTag(s, tag, attrs, &edits);
    if (edits.size() != before) ++changed;
    if (tag == "SCRIPT" || tag == "STYLE" || tag == "XMP" || tag == "PLAINTEXT" || tag == "LISTING")
      i = skip_raw(s, i, tag);
  }
  if (edits.empty()) return 0;
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
  for (const Edit& e : edits) html->replace(e.start, e.end - e.start, e.text);
  return changed;
}

}  // namespace

int RelinkHtmlText(std::string* html, const std::string& oldRef, const std::string& newRef) {
  if (!html || oldRef.empty() || oldRef == newRef) return 0;
  return EditTags(html, [&](const std::string& s, const std::string& tag, const std::vector<Attr>& attrs,
                             std::vector<Edit>* edits) {
    if (tag == "APPLET") {
      relink_applet(s, attrs, oldRef, newRef, edits);
    } else {
      for (const char* name : link_attrs(tag, attrs)) {
        for (const Attr& a : attrs) {
          std::string v;
          if (a.hasValue && a.name == name && relinked_value(a.value, oldRef, newRef, &v))
            edits->push_back({a.valueStart, a.valueEnd, quoted(a, v)});
        }
      }
    }
  });
}

DocPart* DocRenameClash(MiniWebDoc* mw, const DocPart* part, const char* name) {
  if (!mw || !name) return nullptr;
  for (DocPart* q = mw->firstPart; q; q = q->next)
    if (q != part && q->name && std::strcmp(q->name, name) == 0) return q;
  return nullptr;
}

namespace {

// Rewrites every present HTML page that links to the part or is its child
// from oldName to newName (the part itself read from newPath); pages with
// unsaved changes or that cannot be read or written are named in r.
void RelinkReferrers(MiniWebDoc* mw, DocPart* part, const std::string& root, const char* oldName,
                     const std::string& newName, const std::string& newPath, RelinkResult* r,
                     const std::vector<DocPart*>* only = nullptr) {
  for (DocPart* q = mw->firstPart; q; q = q->next) {
    if (!q->name || !(q->flags & kPartPresent) || (q->flags & kPartExternal) || !is_html_part(q)) continue;
    if (!refers_to(q, part)) continue;
    if (only && std::find(only->begin(), only->end(), q) == only->end()) continue;
    const std::string path = q == part ? newPath : part_path(root, q->name);
    DocInfo* doc = bound_page(q);
    if (doc && (doc->flags & kDocModified)) {
      r->notRelinked.push_back(std::string(q->name) + ": it has unsaved changes");
      continue;
    }
    std::string text;
    if (!read_file(path, &text)) {
      r->notRelinked.push_back(std::string(q->name) + ": it cannot be read");
      continue;
    }
    if (RelinkHtmlText(&text, oldName, newName) == 0) continue;
    std::string why;
    if (!write_page(path, text, &why)) {
      r->notRelinked.push_back(std::string(q->name) + ": " + why);
      continue;
    }
    r->relinked.push_back(q->name);
    // An open page shows its saved text again; its links to the part stay as
    // they were in the graph (the part itself was renamed, not replaced).
    if (doc) PageReloadInPlace(doc);
  }
}

}  // namespace

RelinkResult DocRelinkPart(MiniWebDoc* mw, DocPart* part, const char* oldName) {
  RelinkResult r;
  if (!mw || !part || !part->name || !oldName) {
    r.error = "Nothing to relink";
    return r;
  }
  const std::string root = mw->root ? mw->root : "";
  const std::string newName = part->name;
  const std::string oldPath = part_path(root, oldName);
  const std::string newPath = part_path(root, newName.c_str());
  const bool hasFile = (part->flags & kPartPresent) && !(part->flags & kPartExternal);
  // A ghost of the new name is where links already lead: the part takes its
  // place. A part that exists under that name is never merged away.
  DocPart* ghost = DocRenameClash(mw, part, newName.c_str());
  if (ghost && (ghost->flags & kPartPresent)) {
    r.error = "This name is already in use, please choose another";
    return r;
  }

  // The new file first: until every page is relinked both names work.
  if (hasFile) {
    const int there = file_exists(newPath);
    if (there != 0) {
      r.error = there > 0 ? "A file named " + newName + " is already there"
                          : "The server did not say whether " + newName + " is there";
      return r;
    }
    std::string bytes;
    if (!read_file(oldPath, &bytes) || !write_new_file(newPath, bytes)) {
      r.error = "Cannot write " + newName;
      return r;
    }
  }
  // Only once the file is there, so that a failed rename keeps the ghost.
  if (ghost) DocPartTransferLinks(mw, ghost, part);
  // An open page of the part now lives under the new name.
  if (DocInfo* doc = bound_page(part); doc && hasFile) {
    char* url = DocPartUrl(mw, part);
    if (url) {
      myfree(doc->url);
      doc->url = url;
    }
  }

  RelinkReferrers(mw, part, root, oldName, newName, newPath, &r);

  if (hasFile && r.notRelinked.empty()) {
    r.fileMoved = remove_file(oldPath);
    if (!r.fileMoved) r.notRelinked.push_back(std::string(oldName) + ": the old file could not be deleted");
  }
  return r;
}

RelinkResult DocRelinkOnto(MiniWebDoc* mw, DocPart* from, DocPart* onto, const char* oldName) {
  RelinkResult r;
  if (!mw || !from || !onto || from == onto || !onto->name || !oldName) {
    r.error = "Nothing to relink";
    return r;
  }
  const std::string root = mw->root ? mw->root : "";
  // The part goes: a referring page whose links could not be rewritten now
  // would keep links to a name the MiniWeb no longer knows.
  std::vector<DocPart*> referrers;
  for (DocPart* q = mw->firstPart; q; q = q->next) {
    if (!q->name || !(q->flags & kPartPresent) || (q->flags & kPartExternal) || !is_html_part(q)) continue;
    if (!refers_to(q, from)) continue;
    DocInfo* doc = bound_page(q);
    if (doc && (doc->flags & kDocModified)) {
      r.error = std::string(q->name) + " links to it and has unsaved changes: save it first";
      return r;
    }
    referrers.push_back(q);
  }
  const std::string newName = onto->name;
  DocPartTransferLinks(mw, from, onto);
  RelinkReferrers(mw, onto, root, oldName, newName, part_path(root, newName.c_str()), &r, &referrers);
  return r;
}

std::string RelinkSummary(const RelinkResult& r, const char* oldName, const char* newName, bool oldKept) {
  std::string s = std::string("Renamed ") + oldName + " to " + newName;
  if (!r.relinked.empty()) s += "; relinked " + std::to_string(r.relinked.size()) + (r.relinked.size() == 1 ? " page" : " pages");
  if (!r.notRelinked.empty()) {
    s += "; not relinked: ";
    for (size_t i = 0; i < r.notRelinked.size(); ++i) s += (i ? ", " : "") + r.notRelinked[i];
    if (oldKept) s += std::string("; ") + oldName + " is kept for them";
  }
  return s;
}

namespace {

// The full address a link leaving the MiniWeb gets, or nothing when it stays.
bool leaving_value(const std::string& v, const std::string& oldPage, const std::string& root, std::string* out) {
  if (v.empty() || v[0] == '#' || v.size() > kValueMax || url_has_scheme(v.c_str())) return false;
  std::string frag;
  const std::string resolved = UrlResolveString(v.c_str(), oldPage.c_str(), nullptr, &frag);
  if (resolved.empty() || resolved == root ||
      (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 && resolved[root.size()] == '/'))
    return false;
  std::string full = resolved;
  if (v.find('#') != std::string::npos) full += "#" + frag;
  if (full == v) return false;
  *out = full;
  return true;
}

}  // namespace

int RelocateHtmlForTarget(std::string* html, const char* oldPage, const char* oldRoot, const char* newPage) {
  if (!html || !oldPage || !*oldPage || !oldRoot || !*oldRoot || !newPage) return 0;
  if (!is_url(oldPage) && is_url(newPage)) return 0;
  std::string root = oldRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string page = oldPage;
  return EditTags(html, [&](const std::string&, const std::string& tag, const std::vector<Attr>& attrs,
                             std::vector<Edit>* edits) {
    for (const char* name : link_attrs(tag, attrs)) {
      for (const Attr& a : attrs) {
        std::string v;
        if (a.hasValue && a.name == name && leaving_value(a.value, page, root, &v))
          edits->push_back({a.valueStart, a.valueEnd, quoted(a, v)});
      }
    }
  });
}
