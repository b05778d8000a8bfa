// Attribute access, attribute lists, open-element nesting inside a text, the
// ready-made readers for the parser, and the log line.
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "platform/toolkit/xvt_dm.h"
#include "html/lhtml.h"

// Reads and rewrites the attribute text of tag items, finds the tags open at an offset in a
// paragraph, feeds text to the parser byte by byte and hands log lines to a hook. Lookups end in
// html_find_attr, which splits the text with NextSpan and has Found copy the value. The list
// functions take another path: ScanAttr and ValueText fill a NameValueList, and
// html_attr_list_write turns it back into attribute text. An item starts with kTagByte and has its
// attribute text from byte 4. The cache of split attributes is per thread, while the log hook is
// one global.
HtmlLogHook htmlLogHook = nullptr;

namespace {
// Takes an unsigned char because std::isalnum is undefined for the negative values that bytes
// above 127 can have as plain char.
inline bool NameChar(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }
inline bool Space(unsigned char c) { return html_isspace(c); }
// Lowers ASCII letters only, as mystricmp does.
inline unsigned char FoldByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// One attribute of an attribute text, as the scanner sees it.
struct AttrScan {
  const char* start;  // where the attribute begins
  std::string name;   // upper-cased
  bool hasValue = false;
  const char* value = nullptr;  // value bytes without quotes
  size_t valueLen = 0;
  const char* after = nullptr;  // just after the value (after its closing quote)
  char quote = 0;               // the value's quote character, 0 when bare
};

// A quoted value holds its own quote character as a reference ("&quot;" or
// "&#39;"), the one escape that quoted values have: the tokenizer keeps such
// a reference as written, since decoding it would end the value early.
std::string ValueText(const AttrScan& a) {
  std::string v;
  if (!a.hasValue) return v;
  const char* ref = a.quote == '"' ? "&quot;" : a.quote == '\'' ? "&#39;" : nullptr;
  size_t refLen = ref ? std::strlen(ref) : 0;
  for (size_t i = 0; i < a.valueLen;) {
    // Only the reference of the enclosing quote is decoded: "5&quot; x" gives 5" x, but &#39;
    // inside double quotes stays as written.
    if (ref && a.valueLen - i >= refLen && std::memcmp(a.value + i, ref, refLen) == 0) {
      v.push_back(a.quote);
      i += refLen;
    } else {
      v.push_back(a.value[i++]);
    }
  }
  return v;
}

// Reads the attribute at p (white space before it skipped); false at the end.
bool ScanAttr(const char*& p, const char* end, size_t maxName, AttrScan& a) {
  while (p < end && Space(static_cast<unsigned char>(*p))) ++p;
  if (p >= end) return false;
  a.start = p;
  a.name.clear();
  a.hasValue = false;
  a.value = nullptr;
  a.valueLen = 0;
  a.quote = 0;
  while (p < end && NameChar(static_cast<unsigned char>(*p)) && a.name.size() < maxName)
    a.name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p++))));
  // A byte that cannot be in a name becomes a name of its own, so the callers' loops end on any
  // input. DATA_X, for example, scans as the three attributes DATA, _ and X.
  if (a.name.empty()) a.name.push_back(*p++);  // always advance
  // q looks ahead for an equals sign while p stays at the end of the name. Without a value,
  // `after` therefore excludes the white space that follows: for "NOWRAP  WIDTH=5" it is 6 bytes
  // from the start.
  const char* q = p;
  while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
  if (q < end && *q == '=') {
    ++q;
    while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
    a.hasValue = true;
    if (q < end && (*q == '"' || *q == '\'')) {
      char quote = *q++;
      a.quote = quote;
      a.value = q;
      while (q < end && *q != quote) ++q;
      a.valueLen = static_cast<size_t>(q - a.value);
      // An unclosed quote makes the rest of the text the value, and then there is no closing quote
      // to step over.
      if (q < end) ++q;
    } else {
      a.value = q;
      while (q < end && !Space(static_cast<unsigned char>(*q))) ++q;
      a.valueLen = static_cast<size_t>(q - a.value);
    }
    p = q;
  }
  a.after = p;
  return true;
}

// Decodes as ValueText does, but into a fixed buffer that is cut to size - 1 bytes and always
// terminated. A decoded reference counts as one byte: "a&quot;b" with size 3 gives a and the
// double quote. An attribute without a value gives an empty string.
void CopyValue(const AttrScan& a, char* buf, int size) {
  if (!buf || size <= 0) return;
  size_t n = 0;
  const size_t room = static_cast<size_t>(size - 1);
  if (a.hasValue) {
    const char* ref = a.quote == '"' ? "&quot;" : a.quote == '\'' ? "&#39;" : nullptr;
    const size_t refLen = ref ? std::strlen(ref) : 0;
    for (size_t i = 0; i < a.valueLen && n < room;) {
      if (ref && a.valueLen - i >= refLen && std::memcmp(a.value + i, ref, refLen) == 0) {
        buf[n++] = a.quote;
        i += refLen;
      } else {
        buf[n++] = a.value[i++];
      }
    }
  }
  buf[n] = 0;
}

// Characters that make html_attr_list_write quote a value.
bool NeedsQuotes(const char* v) {
  // An empty value has to be written as a pair of quotes. The scanners skip white space after the
  // equals sign, so in "ALT= WIDTH=5" they would take WIDTH=5 as the value of ALT.
  if (!*v) return true;
  for (const char* p = v; *p; ++p)
    if (*p == ' ' || *p == '\t' || std::strchr("!\"#$%'()*+,/:;<=>?@[\\]^`{|}~", *p)) return true;
  return false;
}

// Appends to two parallel arrays that share count and capacity, growing both by 10 entries when
// they are full. The item pointer is stored as it is, so it is good only while the paragraph's
// text stays in place.
void Push(TagNesting* nest, unsigned char code, const char* item) {
  if (nest->count >= nest->capacity) {
    int cap = nest->capacity + 10;
    auto* c = static_cast<unsigned char*>(myrealloc(nest->codes, static_cast<size_t>(cap)));
    auto* i = static_cast<const char**>(myrealloc(nest->items, sizeof(char*) * static_cast<size_t>(cap)));
    // Each successful result is stored before the failure check, because the old pointer is no
    // longer valid once its block has been reallocated, even if the other array could not grow.
    if (c) nest->codes = c;
    if (i) nest->items = i;
    if (!c || !i) xvt_dm_post_fatal_exit("out of memory");
    nest->capacity = static_cast<uint16_t>(cap);
  }
  nest->codes[nest->count] = code;
  nest->items[nest->count] = item;
  ++nest->count;
}
}  // namespace

namespace {

// Whether the attribute name bytes [n, n + len) equal `name` as mystricmp
// sees them (ASCII letters folded, a NUL ending either side).
bool NameIs(const char* n, size_t len, const char* name) {
  // The bytes have no terminator of their own, so the end of the span counts as a NUL. ALIGN
  // against ALIGNX differs at index 5, where NUL meets X, and `name` is never read past its own
  // terminator.
  for (size_t i = 0;; ++i) {
    const unsigned char c = i < len ? static_cast<unsigned char>(n[i]) : 0;
    const unsigned char q = static_cast<unsigned char>(name[i]);
    if (FoldByte(c) != FoldByte(q)) return false;
    if (!c) return true;
  }
}

// One attribute of a text by offsets from its start, so that it holds for
// every copy of the same bytes.
struct AttrSpan {
  uint32_t start, nameLen, value, valueLen, after;
  char quote;
  bool hasValue;
  unsigned char first;  // the name's first byte, folded
};

// The scan of ScanAttr without building the upper-cased name.
bool NextSpan(const char* attrs, const char*& p, const char* end, AttrSpan& a) {
  // A name longer than this is cut here, and its remaining bytes are scanned as the next
  // attribute.
  constexpr size_t kMaxName = 799;
  while (p < end && Space(static_cast<unsigned char>(*p))) ++p;
  if (p >= end) return false;
  const char* start = p;
  while (p < end && NameChar(static_cast<unsigned char>(*p)) && static_cast<size_t>(p - start) < kMaxName) ++p;
  // Must step at least one byte, or the loops in html_find_attr would never end on a byte such as
  // an underscore.
  if (p == start) ++p;  // always advance
  a.start = static_cast<uint32_t>(start - attrs);
  a.nameLen = static_cast<uint32_t>(p - start);
  a.first = FoldByte(static_cast<unsigned char>(*start));
  a.hasValue = false;
  a.quote = 0;
  a.value = a.valueLen = 0;
  const char* q = p;
  while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
  if (q < end && *q == '=') {
    ++q;
    while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
    a.hasValue = true;
    const char* v = q;
    if (q < end && (*q == '"' || *q == '\'')) {
      a.quote = *q++;
      v = q;
      while (q < end && *q != a.quote) ++q;
      a.valueLen = static_cast<uint32_t>(q - v);
      if (q < end) ++q;
    } else {
      while (q < end && !Space(static_cast<unsigned char>(*q))) ++q;
      a.valueLen = static_cast<uint32_t>(q - v);
    }
    a.value = static_cast<uint32_t>(v - attrs);
    p = q;
  }
  a.after = static_cast<uint32_t>(p - attrs);
  return true;
}

// Layout asks one element for several attributes in a row (a cell for
// NOWRAP, CLEAR, ALIGN, BGCOLOR and its border colours, again when it is
// placed), so the last attribute text looked in is kept split into its
// attributes. It is known by its bytes, not its address: a text edited in
// place, or a new one at the same address, is split afresh.
struct SplitCache {
  std::string text;
  std::vector<AttrSpan> spans;
};
constexpr size_t kMaxCachedText = 2048;

// Applies the offsets to the caller's own text, so the returned pointer and `after` point there
// and never into the cache's copy. That lets html_replace_attr write through the result.
const char* Found(const char* attrs, const AttrSpan& s, char* buf, int size, const char** after) {
  AttrScan a;
  a.hasValue = s.hasValue;
  a.quote = s.quote;
  a.value = attrs + s.value;
  a.valueLen = s.valueLen;
  CopyValue(a, buf, size);
  if (after) *after = attrs + s.after;
  return attrs + s.start;
}

}  // namespace

// Returns where the attribute begins, or null when it is absent. An attribute without a value also
// leaves buf empty, so only the return value tells the two apart. When a name occurs twice the
// first one wins. `after` is written only on a hit.
const char* html_find_attr(const char* attrs, int length, int /*code*/, char* buf, int size,
                           const char* name, const char** after) {
  if (buf && size > 0) buf[0] = 0;
  if (!attrs || !name || length <= 0) return nullptr;
  const size_t n = static_cast<size_t>(length);
  const char* end = attrs + n;
  const char* p = attrs;
  AttrSpan s;
  // Long texts are scanned directly up to the first match, which bounds both the copy kept and the
  // comparison made on each call.
  if (n > kMaxCachedText) {
    while (NextSpan(attrs, p, end, s))
      if (NameIs(attrs + s.start, s.nameLen, name)) return Found(attrs, s, buf, size, after);
    return nullptr;
  }
  thread_local SplitCache cache;
  // The cache starts empty and n is above zero here, so the first call on a thread always splits.
  // Later calls with the same bytes go straight to the spans.
  if (cache.text.size() != n || std::memcmp(cache.text.data(), attrs, n) != 0) {
    cache.text.assign(attrs, n);
    cache.spans.clear();
    while (NextSpan(attrs, p, end, s)) cache.spans.push_back(s);
  }
  const unsigned char first = FoldByte(static_cast<unsigned char>(name[0]));
  for (const AttrSpan& a : cache.spans)
    if (a.first == first && NameIs(attrs + a.start, a.nameLen, name)) return Found(attrs, a, buf, size, after);
  return nullptr;
}

const char* html_item_find_attr(const char* item, char* buf, int size, const char* name,
                                const char** after) {
  if (buf && size > 0) buf[0] = 0;
  if (!item || static_cast<unsigned char>(item[0]) != kTagByte) return nullptr;
  return html_find_attr(item + 4, html_item_attr_len(item), html_item_code(item), buf, size, name,
                        after);
}

int html_item_attr(const char* item, char* buf, int size, const char* name) {
  return html_item_find_attr(item, buf, size, name, nullptr) != nullptr;
}

int html_attr(const char* attrs, int code, char* buf, int size, const char* name) {
  if (buf && size > 0) buf[0] = 0;
  if (!attrs) return 0;
  return html_find_attr(attrs, static_cast<int>(std::strlen(attrs)), code, buf, size, name,
                        nullptr) != nullptr;
}

// Overwrites a value inside the item without moving anything, so the item's length and every
// offset behind it stay valid. The attribute must already be there with a value of the same
// length; otherwise the item is left as it was and an internal error is reported.
void html_replace_attr(char* item, const char* name, const char* value) {
  const char* after = nullptr;
  const char* at = html_item_find_attr(item, nullptr, 0, name, &after);
  if (!at) {
    ReportInternalError("No replace attribute");
    return;
  }
  const char* v = std::strchr(at, '=');
  // For an attribute without a value strchr runs on into a later one: in "NOWRAP WIDTH=5" the sign
  // found for NOWRAP belongs to WIDTH and lies beyond `after`.
  if (!v || v >= after) {
    ReportInternalError("Bad replace attribute");
    return;
  }
  ++v;
  while (v < after && Space(static_cast<unsigned char>(*v))) ++v;
  if (v < after && *v == '"') ++v;
  const char* vend = after;
  if (vend > v && (vend[-1] == '"' || vend[-1] == '\'') && vend - 1 >= v) --vend;
  size_t oldLen = static_cast<size_t>(vend - v);
  size_t newLen = value ? std::strlen(value) : 0;
  if (!newLen || newLen != oldLen) {
    ReportInternalError("Bad replace attribute");
    return;
  }
  std::memcpy(const_cast<char*>(v), value, newLen);
}

// The list carries the tag's name, from which html_attr_list_make_item gets the code back.
NameValueList* html_attr_list_new(int code) { return nvlist_new(html_tag_name(code), "", 0); }

void html_attr_list_fill(NameValueList* list, const char* attrs, int length) {
  if (!list || !attrs) return;
  const char* p = attrs;
  const char* end = attrs + length;
  AttrScan a;
  while (ScanAttr(p, end, 1023, a)) {
    std::string v = ValueText(a);
    // A null value keeps a bare NOWRAP distinct from NOWRAP="", and html_attr_list_write relies on
    // it to leave out the equals sign.
    nvlist_add(list, a.name.c_str(), a.hasValue ? v.c_str() : nullptr, 0, 1);
  }
}

NameValueList* html_attr_list_parse(int code, const char* attrs) {
  NameValueList* list = html_attr_list_new(code);
  if (attrs) html_attr_list_fill(list, attrs, static_cast<int>(std::strlen(attrs)));
  return list;
}

NameValueList* html_item_attr_list(const char* item) {
  if (!item || static_cast<unsigned char>(item[0]) != kTagByte) return nullptr;
  NameValueList* list = html_attr_list_new(html_item_code(item));
  html_attr_list_fill(list, item + 4, html_item_attr_len(item));
  return list;
}

int html_attr_list_get(const NameValueList* list, char* buf, int size, const char* name) {
  if (buf && size > 0) buf[0] = 0;
  if (!list || !name) return 0;
  for (int i = 0; i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    // Entries with a zero aux2 count as absent here, and html_attr_list_alloc and
    // html_attr_list_write skip them too. Those two must agree on this, or the buffer would be
    // sized for other entries than are written.
    if (!e.aux2 || !e.name || mystricmp(e.name, name) != 0) continue;
    if (buf && size > 0) {
      size_t n = e.value ? std::strlen(e.value) : 0;
      if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
      if (n) std::memcpy(buf, e.value, n);
      buf[n] = 0;
    }
    return 1;
  }
  return 0;
}

// Sizes a buffer for the worst case of html_attr_list_write, plus `extra` bytes for the caller's
// own use. WIDTH=50 reserves 5 + 2 * 6 + 7 = 24 bytes though only 9 are written, counting the
// leading space. The terminator comes out of the fixed 68.
char* html_attr_list_alloc(const NameValueList* list, int extra) {
  size_t n = 68 + static_cast<size_t>(extra > 0 ? extra : 0);
  for (int i = 0; list && i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    if (!e.aux2) continue;
    size_t name = e.name ? std::strlen(e.name) : 0;
    // A value may grow by the &quot; escapes of a doubly quoted value.
    n += e.value ? name + std::strlen(e.value) * 6 + 7 : name + 1;
  }
  return static_cast<char*>(myalloc(n));
}

// Writes each attribute with a space before it and returns the position of the terminating NUL, so
// a caller can append there. There is no bounds check: buf must be as large as
// html_attr_list_alloc makes it.
char* html_attr_list_write(const NameValueList* list, char* buf) {
  char* out = buf;
  for (int i = 0; list && i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    if (!e.aux2) continue;
    *out++ = ' ';
    const char* name = e.name ? e.name : "";
    size_t n = std::strlen(name);
    std::memcpy(out, name, n);
    out += n;
    if (!e.value) continue;
    *out++ = '=';
    const char* v = e.value;
    // HREF and SRC are quoted even when the value, such as a plain word, would not need it.
    bool quote = NeedsQuotes(v) || mystricmp(name, "HREF") == 0 || mystricmp(name, "SRC") == 0;
    if (!quote) {
      n = std::strlen(v);
      std::memcpy(out, v, n);
      out += n;
      continue;
    }
    bool dq = std::strchr(v, '"') != nullptr;
    bool sq = std::strchr(v, '\'') != nullptr;
    // Single quotes are used only when the value holds a double quote and no single one. With
    // both, a"b'c becomes "a&quot;b'c", which ValueText reads back unchanged.
    char q = dq && !sq ? '\'' : '"';
    *out++ = q;
    for (const char* p = v; *p; ++p) {
      if (*p == '"' && q == '"') {  // both quote characters: the double one as &quot;
        std::memcpy(out, "&quot;", 6);
        out += 6;
      } else {
        *out++ = *p;
      }
    }
    *out++ = q;
  }
  *out = 0;
  return out;
}

// Builds the text in the worst-case buffer and returns a separate copy, which the caller owns.
char* html_attr_list_text(const NameValueList* list) {
  char* buf = html_attr_list_alloc(list, 0);
  html_attr_list_write(list, buf);
  char* s = mystrdup(buf);
  myfree(buf);
  return s;
}

// Writes the start tag and, when content is not null, the content and an end tag. Empty content
// still gets the end tag; null content gets none. The returned length leaves out the final NUL,
// for which `out` needs room.
int html_attr_list_make_item(const NameValueList* list, char* out, const char* content,
                             int contentLength) {
  int code = html_tag_code(list && list->name ? list->name : "");
  char* attrs = html_attr_list_alloc(list, 0);
  html_attr_list_write(list, attrs);
  int n = html_put_tag(out, 0, code, attrs);
  myfree(attrs);
  if (content) {
    if (contentLength > 0) std::memcpy(out + n, content, static_cast<size_t>(contentLength));
    n += contentLength > 0 ? contentLength : 0;
    html_make_end_tag(out + n, code);
    // An end tag item takes 5 bytes: the 4 before the attribute position and the code of the tag
    // it ends, which FindNesting reads at p[4].
    n += 5;
  }
  out[n] = 0;
  return n;
}

// Copies the attributes whose names are not in `names`, a table ended by a null name. Each is
// copied or dropped together with the white space before it, so " A=1 B=2 C" without B gives " A=1
// C". Trailing white space is lost. The result is never longer than the input, so length + 1 bytes
// are enough, but `out` must not overlap attrs because memcpy is used.
char* html_strip_attrs(char* out, const char* attrs, int length, const HtmlNameEntry* names) {
  const char* p = attrs;
  const char* end = attrs + length;
  char* o = out;
  while (p < end) {
    const char* ws = p;
    while (p < end && Space(static_cast<unsigned char>(*p))) ++p;
    if (p >= end) {
      break;
    }
    const char* nameStart = p;
    while (p < end && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-')) ++p;
    if (p == nameStart) ++p;
    std::string name(nameStart, static_cast<size_t>(p - nameStart));
    // The value, if any, as html_find_attr reads it.
    const char* q = p;
    while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
    if (q < end && *q == '=') {
      ++q;
      while (q < end && Space(static_cast<unsigned char>(*q))) ++q;
      if (q < end && (*q == '"' || *q == '\'')) {
        char quote = *q++;
        while (q < end && *q != quote) ++q;
        if (q < end) ++q;
      } else {
        while (q < end && !Space(static_cast<unsigned char>(*q))) ++q;
      }
      p = q;
    }
    bool drop = false;
    for (const HtmlNameEntry* n = names; n && n->name; ++n)
      if (mystricmp(n->name, name.c_str()) == 0) drop = true;
    if (!drop) {
      std::memcpy(o, ws, static_cast<size_t>(p - ws));
      o += p - ws;
    }
  }
  *o = 0;
  return o;
}

char* html_strip_item_attrs(char* out, const char* item, const HtmlNameEntry* names) {
  if (!item || static_cast<unsigned char>(item[0]) != kTagByte) {
    *out = 0;
    return out;
  }
  return html_strip_attrs(out, item + 4, html_item_attr_len(item), names);
}

// Walks the text item by item from its start, pushing tags that have an end and popping at end
// tags, so what remains is open at the offset. An item that starts at the offset is not counted.
// The nest must have been initialised, as html_nesting_at does.
const char* FindNesting(const Para* para, int offset, TagNesting* nest) {
  if (!para || !para->text) return nullptr;
  const char* p = para->text;
  const char* stop = para->text + offset;
  while (p < stop && *p) {
    if (static_cast<unsigned char>(*p) == kTagByte) {
      int code = html_item_code(p);
      if (code == TAG_END) {
        int ended = static_cast<unsigned char>(p[4]);
        // The end of a block tag pops nothing. Other end tags remove the newest entry without
        // comparing codes, which relies on the text being properly nested.
        if (!html_is_block(ended)) {
          if (nest->count == 0)
            ReportInternalError("HTML Tag nesting has reached an impossible state in FindNesting");
          else
            --nest->count;
        }
      } else if (html_tag_has_end(code)) {
        Push(nest, static_cast<unsigned char>(code), p);
      }
    }
    p += html_item_len(p);
  }
  return p;
}

// Resets the nest without freeing it, so arrays from an earlier call must be released first.
// Afterwards the caller frees codes and items with myfree, as html_nesting_has does.
const char* html_nesting_at(const Para* para, int offset, TagNesting* nest) {
  nest->codes = nullptr;
  nest->items = nullptr;
  nest->count = nest->capacity = 0;
  return FindNesting(para, offset, nest);
}

int html_nesting_has(const Para* para, int offset, int code) {
  TagNesting n;
  html_nesting_at(para, offset, &n);
  int found = 0;
  for (int i = 0; i < n.count; ++i)
    if (n.codes[i] == code) found = 1;
  myfree(n.codes);
  myfree(n.items);
  return found;
}

// Returns one byte of the HTML per call and -1 at the end. A file holding a<b comes out as
// <PRE>a&#60;b</PRE>, and a null file as an empty PRE element. The state has to start at step 0.
int text2html(void* state) {
  auto* s = static_cast<Text2HtmlState*>(state);
  for (;;) {
    // Queued text goes out before the step is looked at, so the opening tag precedes the first
    // file byte and the closing tag precedes the -1.
    if (s->pending && *s->pending) return static_cast<unsigned char>(*s->pending++);
    switch (s->step) {
      case 0:
        s->pending = "<PRE>";
        s->step = 1;
        continue;
      case 1: {
        int c = s->file ? std::fgetc(s->file) : EOF;
        if (c == EOF) {
          s->pending = "</PRE>";
          s->step = 2;
          continue;
        }
        if (c == '&') {
          // The ampersand is returned at once and the rest of the reference is queued for the next
          // calls.
          s->pending = "#38;";
          return '&';
        }
        if (c == '<') {
          s->pending = "#60;";
          return '&';
        }
        return c;
      }
      case 2:
        s->step = 3;
        return -1;
      case 3:
        return -1;
      default:
        ReportInternalError("text2html has reached an impossible state");
        s->step = 3;
        return -1;
    }
  }
}

// Advances the caller's own string pointer, but not past the terminator, so further calls keep
// returning -1.
int html_string_reader(void* stringPointer) {
  assert(stringPointer);
  const char** sp = static_cast<const char**>(stringPointer);
  assert(*sp);
  if (!**sp) return -1;
  // The cast keeps a byte such as 0xFF from being returned as -1 and taken for the end.
  return static_cast<unsigned char>(*(*sp)++);
}

int html_stream_reader(void* file) {
  int c = std::fgetc(static_cast<FILE*>(file));
  // The C standard only promises that EOF is negative, while these readers signal the end with
  // exactly -1.
  return c == EOF ? -1 : c;
}

int html_log(const char* fmt, ...) {
  if (!htmlLogHook) return 0;
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf cuts the line to 1023 characters but returns the full length, so the result can be
  // larger than what the hook received.
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // The line is in a local buffer, so a hook that wants to keep it must copy it.
  htmlLogHook(line);
  return n;
}
