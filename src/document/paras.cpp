// The paragraph tree (see paras.h).
#include "document/paras.h"

#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/services.h"
#include "html/lhtml.h"

bool implicitMode = false;
int showJavaWindows = 1;
// Until ParaBufFinish runs, length leaves the terminating NUL out; afterwards it counts it, so
// ParaBufLen for "ab" gives 2 before and 3 after.
ParaOutBufRec ParaOutBuf = {nullptr, 0, 0, 0, false};

namespace {

// The length is passed in because tagged text can hold zero bytes inside an item header, where
// strlen would stop short.
char* dup_bytes(const char* s, size_t n) {
  char* p = static_cast<char*>(myalloc(n + 1));
  if (n) std::memcpy(p, s, n);
  return p;  // zero-filled, so terminated
}
char* dup_str(const char* s) { return s ? dup_bytes(s, std::strlen(s)) : nullptr; }

enum class CopyMode { Edit, NewPage, Whole };

Para* copy_node(const Para* s, Para* parent, CopyMode mode) {
  Para* c = ParaAlloc();
  c->parent = parent;
  c->length = s->length;
  c->capacity = s->capacity;
  if (s->text) {
    // Room for the text and its NUL even if capacity fell short of it.
    size_t room = (s->capacity > s->length ? s->capacity : s->length) + 1u;
    // With length 10 and capacity 4 this allocates 11 bytes. Just the length bytes are copied, so
    // the closing NUL and any spare room come from the zero fill of myalloc.
    c->text = static_cast<char*>(myalloc(room));
    std::memcpy(c->text, s->text, s->length);
  }
  c->SetAttrs(dup_str(s->Attrs()));
  c->id = s->id;
  c->code = s->code;
  if (mode == CopyMode::NewPage) {
    c->flags = s->flags & (kParaFromIsindex | kParaImplicit);
  } else {
    c->SetItemsBefore(TaggedListDup(s->ItemsBefore()));
  }
  if (mode == CopyMode::Whole) {
    c->flags = s->flags;
    c->SetItemsBeforeEnd(TaggedListDup(s->ItemsBeforeEnd()));
  }
  return c;
}

// Copies iteratively, so a deep tree cannot exhaust the stack.
Para* copy_chain(const Para* first, Para* parent, CopyMode mode) {
  Para* head = nullptr;
  // One sibling chain still to copy: its first source node, the already copied parent, and the
  // link that must receive the first copy. The slots point into nodes or at head, not into the
  // vector, so they stay valid when jobs grows.
  struct Job {
    const Para* src;
    Para* parent;
    Para** slot;
  };
  std::vector<Job> jobs{{first, parent, &head}};
  while (!jobs.empty()) {
    // Taken by value, since the push_back below may reallocate the vector while this chain is
    // still being walked.
    Job j = jobs.back();
    jobs.pop_back();
    Para** slot = j.slot;
    for (const Para* s = j.src; s; s = s->next) {
      Para* c = copy_node(s, j.parent, mode);
      *slot = c;
      slot = &c->next;
      if (s->child) jobs.push_back({s->child, c, &c->child});
    }
  }
  return head;
}

// Head of the deferred list, threaded through the nodes' own next links. Child links stay intact
// until ParaFreePending reaches the node.
Para* pendingFree = nullptr;

}  // namespace

Para* ParaCopyTree(const Para* first, Para* parent) { return copy_chain(first, parent, CopyMode::Edit); }
Para* ParaCopyTreeFlags(const Para* first, Para* parent) {
  return copy_chain(first, parent, CopyMode::NewPage);
}
Para* ParaCopyTreeWhole(const Para* first, Para* parent) {
  return copy_chain(first, parent, CopyMode::Whole);
}

// Everything reachable from first through next goes along, and the last next link is overwritten.
// A caller that wants to give up one node must therefore cut it from its following siblings first.
void ParaFreeLater(Para* first) {
  if (!first) return;
  Para* last = first;
  while (last->next) last = last->next;
  last->next = pendingFree;
  pendingFree = first;
}

void ParaFreePending() {
  // The limit counts nodes, not subtrees: a pending node with 250 descendants takes three calls,
  // freeing 100, 100 and 51.
  for (int n = 0; n < 100 && pendingFree; ++n) {
    Para* p = pendingFree;
    pendingFree = p->next;
    if (p->child) {
      Para* last = p->child;
      while (last->next) last = last->next;
      // The children move to the front of the list before their parent is freed, as its child link
      // is what leads to them. This flattens the tree step by step without recursion.
      last->next = pendingFree;
      pendingFree = p->child;
    }
    ParaFreeOwned(p);
    ParaFreeNode(p);
  }
}

size_t ParaPendingCount() {
  // Children of pending nodes are counted too: they go with their parents.
  size_t n = 0;
  std::vector<const Para*> stack;
  for (const Para* p = pendingFree; p; p = p->next) stack.push_back(p);
  while (!stack.empty()) {
    const Para* p = stack.back();
    stack.pop_back();
    ++n;
    for (const Para* c = p->child; c; c = c->next) stack.push_back(c);
  }
  return n;
}

void ParaRenumber(Para* root) { ParaRenumberFrom(root, 0); }

// Walks without a stack: down to the child if there is one, otherwise up through parent until a
// node has a next sibling. For A(B, C), D from 0 this gives A 0, B 1, C 2, D 3. The climb does not
// stop at the starting chain, so starting inside a subtree also renumbers what follows its
// ancestors.
void ParaRenumberFrom(Para* from, int32_t id) {
  Para* p = from;
  while (p) {
    p->id = id++;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
}

void PageRenumberParas(DocInfo* doc) {
  if (doc) ParaRenumber(doc->root);
}

void ParaSetImplicitMode(bool on) { implicitMode = on; }

char** StrListDup(char* const* list) {
  if (!list) return nullptr;
  size_t n = 0;
  while (list[n]) ++n;
  // The extra slot stays zero from the allocation and is the null that ends the list.
  auto** out = static_cast<char**>(myalloc((n + 1) * sizeof(char*)));
  for (size_t i = 0; i < n; ++i) out[i] = dup_str(list[i]);
  return out;
}

// Entries are measured with html_text_len, not strlen: an item with 5 attribute bytes has a zero
// high length byte right after its tag byte, so strlen would see a single byte.
char** TaggedListDup(char* const* list) {
  if (!list) return nullptr;
  size_t n = 0;
  while (list[n]) ++n;
  auto** out = static_cast<char**>(myalloc((n + 1) * sizeof(char*)));
  for (size_t i = 0; i < n; ++i)
    out[i] = dup_bytes(list[i], static_cast<size_t>(html_text_len(list[i])));
  return out;
}

size_t CodeListCount(const uint16_t* list) {
  size_t n = 0;
  while (list && list[n]) ++n;
  return n;
}

uint16_t* CodeListDup(const uint16_t* list) {
  if (!list) return nullptr;
  size_t n = CodeListCount(list);
  auto* out = static_cast<uint16_t*>(myalloc((n + 1) * sizeof(uint16_t)));
  std::memcpy(out, list, n * sizeof(uint16_t));
  return out;
}

uint8_t* ByteListDup(const uint8_t* list, size_t count) {
  if (!list) return nullptr;
  auto* out = static_cast<uint8_t*>(myalloc(count + 1));
  std::memcpy(out, list, count);
  return out;
}

void StrListFree(char** list) { html_free_list(list); }

namespace {
// p must point at the start of an item. An end item carries the code of the element it closes as
// its first attribute byte, p[4], which is read after checking that the byte exists.
bool is_block_item(const char* p) {
  int code = static_cast<unsigned char>(p[3]);
  if (code == TAG_END) return html_item_attr_len(p) >= 1 && html_is_block(static_cast<unsigned char>(p[4]));
  return html_is_block(code);
}

// The next item at or after p, or the terminating NUL: the plain bytes
// between items are passed in one scan (long pasted texts are mostly
// plain).
const char* next_item(const char* p) {
  static const char kTag[] = {static_cast<char>(kTagByte), 0};
  // Must start between items, never inside one, because header and attribute bytes would be
  // misread. The scans below keep to this by advancing a whole html_item_len each time.
  return p + std::strcspn(p, kTag);
}
}  // namespace

int TaggedFirstBlockItem(const char* text) {
  if (!text) return -1;
  for (const char* p = next_item(text); *p; p = next_item(p + html_item_len(p)))
    if (is_block_item(p)) return static_cast<int>(p - text);
  return -1;
}

// Returns the text itself when there is no block item. For "ab", a P start item without attributes
// and "cd", the result points 6 bytes in, at "cd".
const char* TaggedAfterLastBlockItem(const char* text) {
  if (!text) return text;
  const char* after = text;
  for (const char* p = next_item(text); *p; p = next_item(p + html_item_len(p)))
    if (is_block_item(p)) after = p + html_item_len(p);
  return after;
}

// Gives 0 both for no block item and for one at the very start, unlike TaggedFirstBlockItem, which
// gives -1 for none. Callers that must tell these apart need another test.
int TaggedLastBlockItem(const char* text) {
  if (!text) return 0;
  int last = 0;
  for (const char* p = next_item(text); *p; p = next_item(p + html_item_len(p)))
    if (is_block_item(p)) last = static_cast<int>(p - text);
  return last;
}

// TYPE decides alone when present; CODE is looked at in its absence, and an item with neither is
// not Java. Null or plain text gives true, so callers check for an item first.
bool ParaItemIsJavaApplet(const char* p) {
  if (!p || static_cast<unsigned char>(*p) != kTagByte) return true;
  char type[800];
  if (html_item_attr(p, type, sizeof type, "TYPE")) return mystricmp(type, "application/java") == 0;
  char code[800];
  if (!html_item_attr(p, code, sizeof code, "CODE")) return false;
  DocServices& s = DocServicesGet();
  const char* mime = s.mimeTypeOf ? s.mimeTypeOf(code) : nullptr;
  if (!mime) {
    // Without the MIME table the extension alone tells a Java class.
    const char* dot = std::strrchr(code, '.');
    return dot && mystricmp(dot, ".class") == 0;
  }
  return skip_prefix("application/java", mime) != nullptr;
}

// With showJavaWindows off, applets and objects of every type are hidden; with it on, an object
// must also be a Java applet. Plain bytes count as visible.
bool ParaItemVisible(const char* p) {
  if (!p || static_cast<unsigned char>(*p) != kTagByte) return true;
  int code = static_cast<unsigned char>(p[3]);
  if (code == TAG_APPLET) return showJavaWindows != 0;
  if (code == TAG_OBJECT) return showJavaWindows && ParaItemIsJavaApplet(p);
  return html_item_is_visible(p) != 0;
}

// Images, applets and objects aligned left or right are reported as not visible here, even though
// ParaItemVisible accepts them.
bool ParaItemInlineVisible(const char* p) {
  if (!ParaItemVisible(p)) return false;
  if (!p || static_cast<unsigned char>(*p) != kTagByte) return true;
  int code = static_cast<unsigned char>(p[3]);
  if (code == TAG_IMG || code == TAG_APPLET || code == TAG_OBJECT) {
    char align[40];
    if (html_item_attr(p, align, sizeof align, "ALIGN") &&
        (mystricmp(align, "left") == 0 || mystricmp(align, "right") == 0))
      return false;
  }
  return true;
}

// How far to step from p: 0 at the end, 1 for a plain byte, 16 for an item with 12 attribute
// bytes. With showJavaWindows off an APPLET spans just its start item, so its content is then
// stepped through piece by piece.
int ParaItemSpan(const char* p) {
  if (!p || !*p) return 0;
  if (static_cast<unsigned char>(*p) != kTagByte) return 1;
  int code = static_cast<unsigned char>(p[3]);
  // Script and style content is never shown: the element spans it whole.
  bool whole = code == TAG_MAP || code == TAG_MARQUEE || code == TAG_TEXTAREA || code == TAG_SELECT ||
               code == TAG_SCRIPT || code == TAG_STYLE ||
               (code == TAG_APPLET && showJavaWindows) ||
               (code == TAG_OBJECT && showJavaWindows && ParaItemIsJavaApplet(p));
  if (whole) return static_cast<int>(html_skip_element(p) - p);
  return html_item_attr_len(p) + 4;
}

// ---- The export buffer ----

namespace {
// Room for one more byte, keeping the last byte of the cap for the NUL.
bool buf_reserve(uint32_t need) {
  if (need > kParaOutBufMax) return false;
  if (need <= ParaOutBuf.capacity) return true;
  uint32_t cap = ParaOutBuf.capacity;
  while (cap < need) cap += 1024;
  // Steps of 1024 reach 65536, past the cap, so the last step is cut to 65503. That still covers
  // need, which was checked against the cap above.
  if (cap > kParaOutBufMax) cap = kParaOutBufMax;
  void* grown = myrealloc(ParaOutBuf.data, cap);
  // The record is untouched on failure, so the old data and capacity still match.
  if (!grown) return false;
  ParaOutBuf.data = static_cast<char*>(grown);
  ParaOutBuf.capacity = cap;
  return true;
}
}  // namespace

// Keeps the allocated block for the next export; ParaBufFree is what gives it up.
void ParaBufReset() {
  ParaOutBuf.length = 0;
  ParaOutBuf.prefixLength = 0;
  ParaOutBuf.truncated = false;
  if (buf_reserve(1)) ParaOutBuf.data[0] = '\0';
}

void ParaBufPutc(int byte) {
  // The last byte of the cap is kept for the NUL.
  if (ParaOutBuf.length + 2 > kParaOutBufMax || !buf_reserve(ParaOutBuf.length + 2)) {
    // Set when memory runs out as well as at the cap. The longest content is 65502 bytes, leaving
    // one for the NUL.
    ParaOutBuf.truncated = true;
    return;
  }
  ParaOutBuf.data[ParaOutBuf.length++] = static_cast<char>(byte);
  ParaOutBuf.data[ParaOutBuf.length] = '\0';
}

void ParaBufPuts(const char* s) {
  if (!s) return;
  for (; *s; ++s) ParaBufPutc(static_cast<unsigned char>(*s));
}

void ParaBufPutn(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) ParaBufPutc(static_cast<unsigned char>(bytes[i]));
}

void ParaBufNewline() {
  ParaBufPutc('\r');
  ParaBufPutc('\n');
}

// The attribute length is stored high byte first: 300 becomes 1 and 44. It is capped at 0xFFFF so
// that the two length bytes agree with the bytes that follow.
void ParaBufStartTag(int code, const char* attrs) {
  size_t n = attrs ? std::strlen(attrs) : 0;
  if (n > 0xFFFF) n = 0xFFFF;
  ParaBufPutc(kTagByte);
  ParaBufPutc(static_cast<int>(n >> 8));
  ParaBufPutc(static_cast<int>(n & 0xFF));
  ParaBufPutc(code);
  ParaBufPutn(attrs, n);
}

// An end item has an attribute length of 1, the closed code being that one byte, and so takes five
// bytes in all.
void ParaBufEndTag(int code) {
  ParaBufPutc(kTagByte);
  ParaBufPutc(0);
  ParaBufPutc(1);
  ParaBufPutc(TAG_END);
  ParaBufPutc(code);
}

// Call once, after the last byte: the NUL is counted in length, so anything put later lands behind
// it. The pointer belongs to the buffer and may go stale when the buffer grows or is freed.
const char* ParaBufFinish() {
  if (!buf_reserve(ParaOutBuf.length + 1)) return "";
  ParaOutBuf.data[ParaOutBuf.length++] = '\0';
  return ParaOutBuf.data;
}

uint32_t ParaBufLen() { return ParaOutBuf.length; }

void ParaBufFree() {
  myfree(ParaOutBuf.data);
  // Clearing the record lets the next ParaBufReset allocate afresh.
  ParaOutBuf = {nullptr, 0, 0, 0, false};
}
