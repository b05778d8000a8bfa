// Writing and reading the manifest. The reader takes a damaged file as far
// as it is sound: a line it cannot read is skipped whole and counted, every
// name it meets gets a part, and it always moves forward, so no input makes
// it loop.
#include "miniweb/manifest.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "document/urls.h"
#include "miniweb/graph.h"
#include "platform/sys/xvt_fsys.h"

namespace {

constexpr size_t kMaxQuoted = 900;       // names, types, references
constexpr size_t kMaxTitle = 899;        // part titles kept
constexpr size_t kMaxHeaderValue = 999;  // title=, style=, template=
constexpr size_t kMaxManifestBytes = 64u << 20;
// Most parts one manifest may make: lookups walk 32 hash chains, so far
// more parts would make reading crawl (and no graph of 16-bit coordinates
// shows them).
constexpr size_t kMaxManifestParts = 50000;

size_t gPartsLeft = 0;

int gLastDamage = 0;

// ---- Writing ----

struct Out {
  ManifestSink sink;
  void* data;
  bool ok = true;
  void put(int c) {
    if (sink(data, c) == -1) ok = false;
  }
  void text(const char* s) {
    for (; s && *s; ++s) put(static_cast<unsigned char>(*s));
  }
  void number(long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", v);
    text(buf);
  }
  // A header value: the rest of its line, so line ends inside become blanks.
  void line_value(const char* s) {
    for (; s && *s; ++s) put(*s == '\n' || *s == '\r' ? ' ' : static_cast<unsigned char>(*s));
  }
  // A title in quotes: every quote and backslash escaped.
  void quoted_title(const char* s) {
    put('"');
    for (; s && *s; ++s) {
      if (*s == '"' || *s == '\\') put('\\');
      put(static_cast<unsigned char>(*s));
    }
    put('"');
  }
  // A name in quotes. A quote inside is escaped, and so is a backslash that
  // the reader would otherwise take for an escape (before a quote, before a
  // backslash, or last); any other backslash stands as it is.
  void quoted_name(const char* s) {
    put('"');
    for (; s && *s; ++s) {
      if (*s == '"' || (*s == '\\' && (s[1] == '"' || s[1] == '\\' || s[1] == 0))) put('\\');
      put(static_cast<unsigned char>(*s));
    }
    put('"');
  }
};

bool is_page(const DocPart* p) { return (p->flags & kPartPresent) && !(p->flags & kPartExternal); }

bool ghost_listed(const DocPart* p) {
  if (p->flags & kPartPresent) return false;
  if (p->flags & kPartFixed) return true;
  return skip_prefix(p->mimeType ? p->mimeType : "", mime_type_of(p->name)) == nullptr;
}

void write_entry(Out& o, const DocPart* p, bool page) {
  o.quoted_name(p->name);
  o.text(" Up=");
  o.quoted_name(p->up ? p->up->name : "");
  o.text(" Style=");
  o.quoted_name(p->stylePart ? p->stylePart->name : "");
  o.text(" Title=");
  o.quoted_title(p->title);
  o.text(" Type=");
  o.quoted_name(p->mimeType);
  o.put(' ');
  if (page && p->nextPage) {
    o.text("Next=");
    o.quoted_name(p->nextPage->name);
    o.put(' ');
  }
  o.put(page ? '1' : '0');
  if (p->flags & kPartFixed) {
    o.put(' ');
    o.number(p->iconLeft);
    o.put(' ');
    o.number(p->iconTop);
  }
  o.put('\n');
}

std::string reference(MiniWebDoc* mw, const DocPart* t, bool absoluteRefs, bool dottedOnly) {
  if (!absoluteRefs || !(t->flags & kPartExternal) || is_url(t->name)) return t->name;
  if (dottedOnly && t->name[0] != '.' && t->name[0] != '/') return t->name;
  std::string base = path_join(mw->root ? mw->root : "", "a");
  return UrlResolveString(t->name, base.c_str(), nullptr, nullptr);
}

int string_sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return 0;
}

// ---- Reading ----

struct In {
  const char* p;
  const char* end;
  MiniWebDoc* mw;
  int damage = 0;

  bool eof() const { return p >= end; }
  int peek() const { return p < end ? static_cast<unsigned char>(*p) : -1; }
  void bad() {
    mw->flags |= kMwBadManifest;
    ++damage;
  }
  // One LF, one CR LF or one CR; any other character stays.
  void end_line() {
    if (peek() == '\r') {
      ++p;
      if (peek() == '\n') ++p;
    } else if (peek() == '\n') {
      ++p;
    }
  }
  bool at_line_end() const { return eof() || *p == '\n' || *p == '\r'; }
  void skip_line() {
    while (!at_line_end()) ++p;
    end_line();
  }
  void skip_blanks() {
    while (!eof() && (*p == ' ' || *p == '\t')) ++p;
  }
  void skip_space() {
    while (!eof() && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  bool literal(const char* s) {
    size_t n = std::strlen(s);
    if (static_cast<size_t>(end - p) < n || std::memcmp(p, s, n) != 0) return false;
    p += n;
    return true;
  }
  // A blank in the grammar: any run of blanks and tabs (at least one).
  bool blank() {
    if (eof() || (*p != ' ' && *p != '\t')) return false;
    skip_blanks();
    return true;
  }
  // The text up to the next unescaped quote, after the opening quote. A
  // backslash escapes a quote or a backslash (titles: any character).
  // Beyond `limit` bytes the rest is skipped. False at the end of input.
  bool quoted(std::string* out, size_t limit, bool titleEscapes) {
    out->clear();
    bool cut = false;
    while (!eof()) {
      char c = *p++;
      if (c == '"') {
        if (cut) bad();
        return true;
      }
      if (c == '\\' && !eof() && (titleEscapes || *p == '"' || *p == '\\')) c = *p++;
      if (out->size() < limit)
        out->push_back(c);
      else
        cut = true;
    }
    return false;
  }
  // The rest of the line (for header values).
  std::string rest_of_line() {
    std::string v;
    bool cut = false;
    while (!at_line_end()) {
      if (v.size() < kMaxHeaderValue)
        v.push_back(*p);
      else
        cut = true;
      ++p;
    }
    if (cut) bad();
    end_line();
    return v;
  }
  bool number(long* v) {
    const char* q = p;
    bool neg = false;
    if (q < end && (*q == '-' || *q == '+')) neg = *q++ == '-';
    if (q >= end || !std::isdigit(static_cast<unsigned char>(*q))) return false;
    long n = 0;
    while (q < end && std::isdigit(static_cast<unsigned char>(*q))) {
      if (n < 100000000) n = n * 10 + (*q - '0');
      ++q;
    }
    p = q;
    *v = neg ? -n : n;
    return true;
  }
};

// The part of the name, made as a ghost when missing; null once the read
// has made as many parts as it may.
DocPart* find_or_ghost(MiniWebDoc* mw, const std::string& name) {
  if (DocPart* p = DocFindPart(mw, name.c_str())) return p;
  if (!gPartsLeft) return nullptr;
  --gPartsLeft;
  return DocAddGhost(mw, name.c_str());
}

void set_pending(char** slot, const std::string& name) {
  myfree(*slot);
  *slot = name.empty() ? nullptr : mystrdup(name.c_str());
}

// One page or ghost entry, after its opening quote. False when the entry
// broke off (the caller skips the rest of its line).
bool read_entry(In& in, bool pageSection) {
  std::string name, s;
  if (!in.quoted(&name, kMaxQuoted, false)) return false;
  DocPart* part = DocFindPart(in.mw, name.c_str());
  if (!part) {
    if (!gPartsLeft) return false;
    --gPartsLeft;
    part = DocAddPart(in.mw, name.c_str(), nullptr, nullptr);
  }
  if (!pageSection) part->flags &= ~kPartPresent;
  if (!in.blank() || !in.literal("Up=\"") || !in.quoted(&s, kMaxQuoted, false)) return false;
  set_pending(&part->pendingUp, s);
  if (!in.blank() || !in.literal("Style=\"") || !in.quoted(&s, kMaxQuoted, false)) return false;
  set_pending(&part->pendingStyle, s);
  if (!in.blank() || !in.literal("Title=\"") || !in.quoted(&s, kMaxTitle, true)) return false;
  if (!s.empty()) {
    myfree(part->title);
    part->title = mystrdup(s.c_str());
  }
  if (!in.blank() || !in.literal("Type=\"") || !in.quoted(&s, kMaxQuoted, false)) return false;
  myfree(part->mimeType);
  if (mystricmp(s.c_str(), "text/x-server-parsed-html") == 0)
    part->mimeType = mystrdup("text/html");
  else if (s.empty())
    part->mimeType = mystrdup(mime_type_of(part->name));
  else
    part->mimeType = mystrdup(s.c_str());
  in.skip_blanks();
  if (in.literal("Next=\"")) {
    if (!in.quoted(&s, kMaxQuoted, false)) return false;
    set_pending(&part->pendingNext, s);
    in.skip_blanks();
  }
  long nums[3];
  int count = 0;
  while (count < 3 && in.number(&nums[count])) {
    ++count;
    in.skip_blanks();
  }
  if (count == 3) {
    part->flags |= kPartFixed;
    GraphSetIconPos(part, nums[1], nums[2]);
  } else if (count != 1) {
    in.bad();
  }
  // Without a number the section tells: a page entry is a page.
  bool present = count > 0 ? (nums[0] & 1) != 0 : pageSection;
  // Only a name in the root folder can be a page of this MiniWeb.
  if (present && !(part->flags & kPartExternal))
    part->flags |= kPartPresent;
  else
    part->flags &= ~kPartPresent;
  if (!in.at_line_end()) return false;
  in.end_line();
  return true;
}

void read_entries(In& in, bool pageSection) {
  while (in.peek() == '"') {
    ++in.p;
    if (!read_entry(in, pageSection)) {
      in.bad();
      in.skip_line();
    }
  }
}

// targets: the source's out-link targets so far (a block may list many).
void add_read_link(DocPart* src, DocPart* target, long number, std::unordered_set<DocPart*>* targets) {
  uint32_t flags = static_cast<uint32_t>(number) & kLinkSavedBits;
  if (number & 16) flags |= kLinkKind7;
  if (!targets->insert(target).second) {
    PartLink* l = PartLinkFind(src->outLinks, target);
    // A target listed twice is one link with both sets of flags.
    if (l) l->flags |= flags;
    if (PartLink* b = PartLinkFind(target->inLinks, src)) b->flags |= flags;
    return;
  }
  src->outLinks = PartLinkNew(target, src->outLinks, false, false, false, false);
  src->outLinks->flags = flags;
  target->inLinks = PartLinkNew(src, target->inLinks, false, false, false, false);
  target->inLinks->flags = flags;
}

// The Refs section, after its heading. True when it ended at a line end
// (an Extensions section may follow).
bool read_refs(In& in) {
  while (!in.eof()) {
    int c = in.peek();
    if (c == '\n' || c == '\r') return true;
    if (c != '"') {
      in.bad();
      in.skip_line();
      continue;
    }
    ++in.p;
    std::string name, ref;
    if (!in.quoted(&name, kMaxQuoted, false)) {
      in.bad();
      return false;
    }
    DocPart* src = DocFindPart(in.mw, name.c_str());
    std::unordered_set<DocPart*> targets;
    if (src)
      for (PartLink* l = src->outLinks; l; l = l->next) targets.insert(l->part);
    if (!in.at_line_end()) {
      in.bad();
      in.skip_line();
    } else {
      in.end_line();
    }
    while (in.peek() == '\t') {
      ++in.p;
      long number = 0;
      bool ok = in.number(&number);
      in.skip_blanks();
      ok = ok && in.literal("\"") && in.quoted(&ref, kMaxQuoted, false);
      if (!ok) {
        in.bad();
        in.skip_line();
        continue;
      }
      DocPart* target = src ? find_or_ghost(in.mw, ref) : nullptr;
      if (target) add_read_link(src, target, number, &targets);
      if (src && !target) in.bad();
      if (!in.at_line_end()) in.bad();
      in.skip_line();
    }
  }
  return false;
}

void read_extensions(In& in) {
  while (in.peek() == '"') {
    ++in.p;
    std::string name, word, value;
    if (!in.quoted(&name, kMaxQuoted, false)) {
      in.bad();
      return;
    }
    DocPart* part = DocFindPart(in.mw, name.c_str());
    while (!in.at_line_end()) {
      in.skip_blanks();
      word.clear();
      while (!in.at_line_end() && *in.p != ' ' && *in.p != '\t' && *in.p != '=') word.push_back(*in.p++);
      if (in.peek() != '=') {
        if (word.empty() && !in.at_line_end()) ++in.p;
        continue;
      }
      ++in.p;
      value.clear();
      if (in.peek() == '"') {
        ++in.p;
        if (!in.quoted(&value, kMaxQuoted, false)) {
          in.bad();
          return;
        }
      } else {
        while (!in.at_line_end() && *in.p != ' ' && *in.p != '\t') value.push_back(*in.p++);
      }
      if (!part || value.empty()) continue;
      if (mystricmp(word.c_str(), "Icon") == 0 && !(part->iconPart = find_or_ghost(in.mw, value))) in.bad();
      if (mystricmp(word.c_str(), "Help") == 0 && !(part->helpPart = find_or_ghost(in.mw, value))) in.bad();
    }
    // An LF followed by a CR ends the entry too.
    if (in.peek() == '\n' && in.p + 1 < in.end && in.p[1] == '\r')
      in.p += 2;
    else
      in.end_line();
  }
}

DocPart* resolve_pending(MiniWebDoc* mw, char** slot) {
  if (!*slot) return nullptr;
  std::string name = *slot;
  myfree(*slot);
  *slot = nullptr;
  return find_or_ghost(mw, name);
}

void resolve_names(MiniWebDoc* mw) {
  // The parts these names make are the read's too, but a name without a
  // part left to make simply resolves to none.
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (DocPart* up = resolve_pending(mw, &p->pendingUp)) {
      p->up = up;
      if (PartLinkFind(up->outLinks, p)) p->flags |= kPartUpLinksHere;
      up->children = PartLinkNew(p, up->children, false, false, false, false);
      up->children->flags = 0;
    }
    if (DocPart* n = resolve_pending(mw, &p->pendingNext)) {
      p->nextPage = n;
      n->inLinks = PartLinkNew(p, n->inLinks, false, false, false, false);
      n->inLinks->flags = 0;
    }
    if (DocPart* s = resolve_pending(mw, &p->pendingStyle)) {
      p->stylePart = s;
      s->inLinks = PartLinkNew(p, s->inLinks, false, false, false, false);
      s->inLinks->flags = 0;
    }
  }
}

}  // namespace

int DocWriteManifest(MiniWebDoc* mw, ManifestSink sink, void* data, bool absoluteRefs,
                     bool dottedOnly) {
  Out o{sink, data};
  o.text("wenddoc 1.0\ngraph=");
  o.number(mw->graphMode);
  o.text("\nnametype=");
  o.number(mw->nameType);
  o.text("\ntitle=");
  o.line_value(mw->title);
  o.text("\nstyle=");
  o.line_value(mw->style);
  o.text("\ntemplate=");
  o.line_value(mw->templ);
  o.text("\nPages:\n");
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (is_page(p)) write_entry(o, p, true);
  o.text("Ghosts:\n");
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (ghost_listed(p)) write_entry(o, p, false);
  o.text("Refs:\n");
  bool extensions = false;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (p->iconPart || p->helpPart) extensions = true;
    if (!is_page(p)) continue;
    o.quoted_name(p->name);
    o.put('\n');
    for (PartLink* l = p->outLinks; l; l = l->next) {
      o.put('\t');
      o.number((l->flags & kLinkSavedBits) | ((l->flags & kLinkKind7) ? 16 : 0));
      o.put(' ');
      o.quoted_name(reference(mw, l->part, absoluteRefs, dottedOnly).c_str());
      o.put('\n');
    }
  }
  if (extensions) {
    o.text("\nExtensions:\n");
    for (DocPart* p = mw->firstPart; p; p = p->next) {
      if (!p->iconPart && !p->helpPart) continue;
      o.quoted_name(p->name);
      o.text(": ");
      if (p->iconPart) {
        o.text("Icon=");
        o.quoted_name(p->iconPart->name);
        o.put(' ');
      }
      if (p->helpPart) {
        o.text("Help=");
        o.quoted_name(p->helpPart->name);
        o.put(' ');
      }
      o.put('\n');
    }
  }
  return o.ok ? 1 : 0;
}

std::string DocManifestText(MiniWebDoc* mw, bool absoluteRefs, bool dottedOnly) {
  std::string s;
  DocWriteManifest(mw, string_sink, &s, absoluteRefs, dottedOnly);
  return s;
}

bool DocSaveManifestLocal(MiniWebDoc* mw) {
  if (!mw || !mw->root || is_url(mw->root) || (mw->flags & kMwPlainFolder)) return false;
  std::string text = DocManifestText(mw);
  std::string path = path_join(mw->root, kManifestFileName);
  if (!xvt_fsys_write_file_atomic(path.c_str(), text.data(), text.size())) return false;
  mw->flags &= ~kMwModified;
  DocUpdateModifiedMark(mw);
  return true;
}

MiniWebDoc* DocReadManifestBytes(MiniWebDoc* mw, const char* bytes, size_t length,
                                 const char* what, int* result) {
  gLastDamage = 0;
  In probe{bytes, bytes + length, mw};
  // The first line: the identifier and a line end.
  bool header = probe.literal("wenddoc 1.0") && !probe.eof() && (*probe.p == '\n' || *probe.p == '\r');
  if (!header) {
    if (mw) mw->flags |= kMwBadManifest;
    if (result) *result = kManifestBadHeader;
    return mw;
  }
  if (!mw) mw = DocNew(nullptr);
  gPartsLeft = kMaxManifestParts;
  In in{probe.p, probe.end, mw};
  in.end_line();
  int nameTypeRead = 2;
  mw->nameType = 2;  // names compare exactly while reading
  long v = 0;
  if (in.literal("graph=")) {
    if (in.number(&v) && v >= kGraphTree && v <= kGraphMime) {
      mw->graphMode = mw->lastLayoutMode = static_cast<int32_t>(v);
    } else {
      in.bad();
    }
    in.skip_line();
  }
  in.skip_space();
  if (in.peek() == 'n') {
    if (in.literal("nametype=") && in.number(&v) && v >= 0 && v <= 2)
      nameTypeRead = static_cast<int>(v);
    else
      in.bad();
    in.skip_line();
  }
  struct {
    const char* key;
    char** slot;
  } headers[] = {{"title=", &mw->title}, {"style=", &mw->style}, {"template=", &mw->templ}};
  for (auto& h : headers) {
    if (!in.literal(h.key)) continue;
    std::string value = in.rest_of_line();
    if (!value.empty()) {
      myfree(*h.slot);
      *h.slot = mystrdup(value.c_str());
    }
  }
  bool refsAtLineEnd = false;
  in.skip_space();
  if (in.literal("Pages:")) {
    in.end_line();
    read_entries(in, true);
    if (in.peek() == 'G' && in.literal("Ghosts:")) {
      in.end_line();
      read_entries(in, false);
    }
    // Lines the sections could not take are skipped up to the Refs heading.
    while (!in.eof() && !in.literal("Refs:")) {
      in.bad();
      in.skip_line();
    }
    in.end_line();
    refsAtLineEnd = read_refs(in);
  } else {
    in.bad();
  }
  if (refsAtLineEnd) {
    in.skip_space();
    if (in.literal("Extensions:")) {
      in.end_line();
      read_extensions(in);
    }
    in.skip_space();
    if (!in.eof()) in.bad();
  }
  resolve_names(mw);
  mw->nameType = nameTypeRead;
  mw->flags |= kMwLoaded;
  if (mw->root) {
    if (MiniWebDoc* parent = DocFindContaining(mw->root)) {
      if (parent != mw) {
        mw->parent = parent;
        if (DocPart* p = DocFindPart(parent, mw->root)) p->bound = mw;
      }
    }
    PagesBindToMiniWeb(mw);
  }
  gLastDamage = in.damage;
  if (in.damage) {
    char text[1200];
    std::snprintf(text, sizeof text,
                  "The MiniWeb manifest %.900s is damaged: %d line(s) or value(s) could not be "
                  "read and were left out.",
                  what ? what : "", in.damage);
    MiniWebNote(text);
  }
  if (result) *result = kManifestRead;
  return mw;
}

MiniWebDoc* DocReadManifest(MiniWebDoc* mw, const char* path, int* result) {
  XvtFileAttr attr;
  std::string bytes;
  if (!path || !xvt_fsys_get_file_attr(path, &attr) || !attr.exists || attr.isDir ||
      attr.size > static_cast<long long>(kMaxManifestBytes) || !xvt_fsys_read_file(path, &bytes)) {
    if (result) *result = kManifestCannotOpen;
    return nullptr;
  }
  return DocReadManifestBytes(mw, bytes.data(), bytes.size(), path, result);
}

int DocManifestLastDamage() { return gLastDamage; }
