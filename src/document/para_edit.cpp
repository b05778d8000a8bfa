// The paragraph-tree side of inserting tagged text at a selection.
#include "document/para_edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/deferred_ids.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"

bool typingInProgress = false;
bool nestingReportsOff = false;

namespace {

bool IsItem(const char* p) { return static_cast<unsigned char>(*p) == kTagByte; }
int ItemLen(const char* p) { return std::max(1, html_item_len(p)); }
bool BlockCode(int code) { return code >= 0x30 && code <= 0x53; }
bool IsEndItem(const char* p) { return IsItem(p) && html_item_code(p) == TAG_END; }
int EndCode(const char* p) { return html_item_attr_len(p) >= 1 ? static_cast<unsigned char>(p[4]) : -1; }
bool IsBlockEnd(const char* p) { return IsEndItem(p) && BlockCode(EndCode(p)); }
bool IsBlockStart(const char* p) { return IsItem(p) && !IsEndItem(p) && BlockCode(html_item_code(p)); }

// A start item's attribute text (owned copy, null when it has none).
char* ItemAttrs(const char* item) {
  const int n = html_item_attr_len(item);
  if (n <= 0) return nullptr;
  char* a = static_cast<char*>(myalloc(static_cast<size_t>(n) + 1));
  std::memcpy(a, item + 4, static_cast<size_t>(n));
  a[n] = 0;
  return a;
}

struct Nest {
  std::vector<int> codes;
  std::vector<std::string> items;
};

Nest NestingAt(const Para* p, int offset) {
  Nest n;
  TagNesting t;
  html_nesting_at(p, offset, &t);
  for (int i = 0; i < t.count; ++i) {
    n.codes.push_back(t.codes[i]);
    n.items.emplace_back(t.items[i], static_cast<size_t>(html_item_len(t.items[i])));
  }
  myfree(t.codes);
  myfree(t.items);
  return n;
}

void EndItem(std::string* out, int code) {
  char buf[8];
  html_make_end_tag(buf, code);
  out->append(buf, static_cast<size_t>(html_item_len(buf)));
}

// Sets a node's text to the given bytes.
void SetText(Para* p, const std::string& s) {
  const size_t need = s.size();
  if (!p->text || need >= p->capacity) {
    const size_t cap = need + 10;
    char* t = static_cast<char*>(myalloc(cap + 1));
    myfree(p->text);
    p->text = t;
    p->capacity = static_cast<uint16_t>(cap);
  }
  std::memcpy(p->text, s.data(), need);
  p->text[need] = 0;
  p->length = static_cast<uint16_t>(need);
}

bool Replaying(const DocInfo* doc) {
  return doc && (doc->flags & kDocReplaying) && !(doc->flags2 & kDoc2AdjustWhileReplaying);
}

void TooBig() { xvt_dm_post_error("This selection is too big, try only the last paragraph."); }

Para* LastChild(Para* p) {
  Para* c = p ? p->child : nullptr;
  while (c && c->next) c = c->next;
  return c;
}

// Links `node` after `prev`, or as the first child of `parent`, or in front
// of the top level.
void Link(DocInfo* doc, Para* node, Para* prev, Para* parent) {
  if (prev) {
    node->parent = prev->parent;
    node->next = prev->next;
    prev->next = node;
  } else if (parent) {
    node->parent = parent;
    node->next = parent->child;
    parent->child = node;
  } else {
    node->parent = nullptr;
    node->next = doc->root;
    doc->root = node;
  }
}

bool TakesText(int code) {
  return code == TAG_P || code == TAG_CAPTION || code == 0x53 || code == TAG_TABLE || code == TAG_TR ||
         code == TAG_THEAD || code == TAG_TBODY || code == TAG_TFOOT || code == TAG_COLGROUP || code == TAG_COL;
}

bool ListItemCode(int c) { return c == TAG_DD || c == TAG_DT || c == TAG_LI; }

// Whether the element that the block start item at p opens is still open
// where [p, end) ends (the text ends inside it).
bool OpensBlock(const char* p, const char* end) {
  int depth = 0;
  while (p < end && *p) {
    if (IsBlockStart(p)) {
      ++depth;
    } else if (IsBlockEnd(p)) {
      if (--depth <= 0) return false;
    }
    p += IsItem(p) ? ItemLen(p) : 1;
  }
  return depth > 0;
}

// Whether the text may build on inside an existing node: it holds other
// nodes, not text (a table built by an edit carries an empty text).
bool Enterable(const Para* n) { return n && (!n->text || (n->length == 0 && n->child)); }

// Comments and unknown tags between blocks are kept on the nodes beside
// them (before a start tag, after an end tag) as the parser keeps them.
char** ItemsJoin(char** a, char** b) {
  if (!b) return a;
  if (!a) return b;
  size_t n = 0, m = 0;
  while (a[n]) ++n;
  while (b[m]) ++m;
  auto** out = static_cast<char**>(myalloc((n + m + 1) * sizeof(char*)));
  std::memcpy(out, a, n * sizeof(char*));
  std::memcpy(out + n, b, m * sizeof(char*));
  out[n + m] = nullptr;
  myfree(a);
  myfree(b);
  return out;
}

// The run of non-block items at p, as a list, when a block item follows it
// (of the kind `beforeEnd` asks for); p moves past the run. Null otherwise,
// p unchanged: items followed by text belong to that text.
char** TakeItemsBetweenBlocks(const char*& p, const char* end, bool beforeEnd) {
  const char* q = p;
  size_t n = 0;
  while (q < end && IsItem(q) && !IsBlockStart(q) && !IsBlockEnd(q)) {
    q += ItemLen(q);
    ++n;
  }
  if (!n || q >= end || !(beforeEnd ? IsBlockEnd(q) : IsBlockStart(q))) return nullptr;
  auto** list = static_cast<char**>(myalloc((n + 1) * sizeof(char*)));
  for (size_t i = 0; i < n; ++i) {
    const int len = ItemLen(p);
    list[i] = static_cast<char*>(myalloc(static_cast<size_t>(len) + 1));
    std::memcpy(list[i], p, static_cast<size_t>(len));
    list[i][len] = 0;
    p += len;
  }
  list[n] = nullptr;
  return list;
}

// After `closed`'s end item: the items that stand before the next end item
// are kept after its end tag.
void TakeItemsAfterEnd(Para* closed, const char*& p, const char* end) {
  if (char** items = TakeItemsBetweenBlocks(p, end, true))
    closed->SetItemsBeforeEnd(ItemsJoin(closed->ItemsBeforeEnd(), items));
}

// Builds nodes for text [p, end) after prev (or under container); the tail
// goes at the end of the last node. Returns the last node built.
Para* Build(DocInfo* doc, ParaEdit* e, Para* container, Para* prev, const char* p, const char* end,
            const std::string& tail) {
  Para* parent = container;
  Para* last = nullptr;
  int guard = 0;
  while (++guard < 100000) {
    if (prev && p < end && IsBlockEnd(p)) {
      p += ItemLen(p);
      TakeItemsAfterEnd(prev, p, end);
    }
    while (p < end && IsBlockEnd(p) && parent && (!prev || !prev->next)) {
      const int code = EndCode(p);
      const int pc = parent->code;
      if (code == pc || (ListItemCode(code) && ListItemCode(pc)) ||
          (pc <= TAG_TD && (code == TAG_TD || code == TAG_TH))) {
        prev = parent;
        parent = parent->parent;
        p += ItemLen(p);
        TakeItemsAfterEnd(prev, p, end);
        continue;
      }
      break;
    }
    while (p < end && IsBlockEnd(p)) p += ItemLen(p);
    if (p >= end) break;
    // Items before a start tag go with the node it makes; when the text
    // reopens an element that is still there, that element kept its own.
    char** before = TakeItemsBetweenBlocks(p, end, false);
    // The text reopens the element that follows: build on inside it.
    Para* after = prev ? prev->next : nullptr;
    if (IsBlockStart(p) && Enterable(after) && html_item_matches(p, after) && OpensBlock(p, end)) {
      html_free_list(before);
      p += ItemLen(p);
      Para* into = after;
      while (IsBlockStart(p) && Enterable(into->child) && html_item_matches(p, into->child) &&
             OpensBlock(p, end)) {
        p += ItemLen(p);
        into = into->child;
      }
      parent = into;
      prev = nullptr;
      continue;
    }
    int code = TAG_P;
    char* attrs = nullptr;
    if (IsBlockStart(p)) {
      code = html_item_code(p);
      attrs = ItemAttrs(p);
      p += ItemLen(p);
    }
    if (!ParaChildAllowed(code, parent)) {
      if (ListItemCode(code)) {
        myfree(attrs);
        html_free_list(before);
        continue;
      }
      code = TAG_P;
    }
    Para* node = ParaNew(code, parent);
    node->SetAttrs(attrs);
    node->SetItemsBefore(before);
    Link(doc, node, prev, parent);
    // Lines of preformatted text are implicit paragraphs, as the parser makes them.
    if (code == TAG_P && html_in_pre(node)) node->flags |= kParaImplicit;
    last = node;
    e->structural = true;
    if (TakesText(code)) {
      const char* q = p;
      while (q < end && *q && !(IsItem(q) && (IsBlockStart(q) || IsBlockEnd(q)))) q += IsItem(q) ? ItemLen(q) : 1;
      SetText(node, std::string(p, static_cast<size_t>(q - p)));
      p = q;
      if (code >= 0x30 && code <= 0x4F) {
        parent = node;
        prev = nullptr;
      } else {
        prev = node;
      }
    } else {
      parent = node;
      prev = nullptr;
    }
  }
  if (!last) return nullptr;
  // The text lands in the last node that holds text.
  Para* textNode = last;
  if (!textNode->text) {
    Para* p2 = ParaNew(TAG_P, textNode);
    Link(doc, p2, nullptr, textNode);
    textNode = p2;
  }
  e->caretOffset = e->endOffset = textNode->length;
  if (!tail.empty()) {
    std::string s(textNode->text, textNode->length);
    s += tail;
    SetText(textNode, s);
  }
  return textNode;
}

// Every id of the subtree at or below `limit`.
bool SubtreeWithin(const Para* p, int32_t limit) {
  if (p->id > limit) return false;
  for (const Para* c = p->child; c; c = c->next)
    if (!SubtreeWithin(c, limit)) return false;
  return true;
}

bool IsAncestorOrSelf(const Para* a, const Para* p) {
  for (; p; p = p->parent)
    if (p == a) return true;
  return false;
}

void Unlink(DocInfo* doc, Para* node) {
  Para** slot = node->parent ? &node->parent->child : &doc->root;
  while (*slot && *slot != node) slot = &(*slot)->next;
  if (*slot) *slot = node->next;
  node->next = nullptr;
  node->parent = nullptr;
}

}  // namespace

bool TaggedIsBlockItem(const char* p) { return p && (IsBlockStart(p) || IsBlockEnd(p)); }

bool ParaChildAllowed(int code, const Para* parent) {
  const int pc = parent ? parent->code : -1;
  switch (pc) {
    case TAG_OL:
    case TAG_UL:
    case 0x30:
    case 0x34:
      return code == TAG_LI;
    case TAG_DL:
      return code == TAG_DT || code == TAG_DD;
    case TAG_TABLE:
      return code == TAG_THEAD || code == TAG_TBODY || code == TAG_TFOOT || code == TAG_CAPTION ||
             code == TAG_COLGROUP;
    case TAG_COLGROUP:
      return code == TAG_COL;
    case TAG_THEAD:
    case TAG_TBODY:
    case TAG_TFOOT:
      return code == TAG_TR;
    case TAG_TR:
      return code == TAG_TD || code == TAG_TH;
    default:
      return !(code == TAG_LI || code == TAG_DD || code == TAG_DT || code == TAG_TR || code == TAG_THEAD ||
               code == TAG_TBODY || code == TAG_TFOOT || code == TAG_COLGROUP || code == TAG_COL ||
               code == TAG_CAPTION || code == TAG_TD || code == TAG_TH);
  }
}

void ParaReplaceText(DocInfo* doc, ParaEdit* e, const char* text, int len, bool typing) {
  Para* node = e->first;
  if (!node || !node->text) {
    e->refused = true;
    return;
  }
  const int32_t length = node->length;
  const int32_t off = std::clamp<int32_t>(e->firstOffset, 0, length);
  const int32_t pos =
      e->second == node ? std::clamp<int32_t>(e->secondOffset, off, length) : length;
  std::string body(text ? text : "", text ? static_cast<size_t>(std::max(len, 0)) : 0);
  std::string close, reopen;
  if (!(typing && off == pos) && !Replaying(doc)) {
    Nest a = NestingAt(node, off);
    Nest b = NestingAt(node, pos);
    // A start item that repeats the element already open there is dropped.
    while (!a.codes.empty() && !body.empty() && IsItem(body.data()) && html_item_attr_len(body.data()) == 0 &&
           html_item_code(body.data()) == a.codes.back() && html_item_attr_len(a.items.back().data()) == 0 &&
           html_item_code(body.data()) != TAG_END) {
      body.erase(0, static_cast<size_t>(ItemLen(body.data())));
      a.codes.pop_back();
      a.items.pop_back();
    }
    size_t shared = 0;
    const bool keepAll = typing || body.empty();
    while (shared < a.codes.size() && shared < b.codes.size() && a.codes[shared] == b.codes[shared] &&
           a.items[shared] == b.items[shared] && (keepAll || a.codes[shared] == TAG_A))
      ++shared;
    for (size_t i = a.codes.size(); i-- > shared;) EndItem(&close, a.codes[i]);
    for (size_t i = shared; i < b.codes.size(); i++) reopen += b.items[i];
    // Elements open at off stay around typed text: the closes go after it.
    if (keepAll) body += close;
    else body = close + body;
  } else if (typing) {
    // nothing to repair
  }
  const int64_t newLen = static_cast<int64_t>(length) - (pos - off) + static_cast<int64_t>(body.size()) +
                         static_cast<int64_t>(reopen.size());
  if (newLen > kParaTextMax) {
    TooBig();
    e->refused = true;
    e->endOffset = e->second == node ? e->secondOffset : pos;
    e->caretOffset = off;
    return;
  }
  std::string s(node->text, static_cast<size_t>(off));
  s += body;
  const size_t caret = s.size() - ((typing || !text || len == 0) ? 0 : 0);
  s += reopen;
  const size_t endOff = s.size();
  s.append(node->text + pos, static_cast<size_t>(length - pos));
  SetText(node, s);
  // The caret goes after the text itself, before any closing items.
  const size_t closeLen = (body.size() >= static_cast<size_t>(std::max(len, 0))) ? 0 : 0;
  (void)closeLen;
  e->caretOffset = static_cast<int32_t>(caret);
  e->endOffset = static_cast<int32_t>(endOff);
}

namespace {

// Takes `len` bytes at `at` out of the paragraph but for the `keep` bytes
// starting `keepAt` into them, as one undo step: its replay puts back the
// whole run at once, so that no state on the way has an end item without
// its start (or the other way round).
void RemoveAround(DocInfo* doc, Para* para, int32_t at, int32_t len, int32_t keepAt, int32_t keep, bool redo,
                  int32_t* offset) {
  if (!para || !para->text || len <= 0 || at < 0) return;
  if (at + len > para->length) {
    ReportInternalError("tlen negative in RemoveAt");
    len = std::max<int32_t>(0, para->length - at);
    keep = 0;
    if (len == 0) return;
  }
  keepAt = std::clamp<int32_t>(keepAt, 0, len);
  keep = std::clamp<int32_t>(keep, 0, len - keepAt);
  char* saved = new char[static_cast<size_t>(len) + 1];
  std::memcpy(saved, para->text + at, static_cast<size_t>(len));
  saved[len] = 0;
  if (keep) std::memmove(para->text + at, saved + keepAt, static_cast<size_t>(keep));
  std::memmove(para->text + at + keep, para->text + at + len, static_cast<size_t>(para->length - at - len) + 1);
  const int32_t gone = len - keep;
  para->length = static_cast<uint16_t>(para->length - gone);
  if (offset) {
    if (*offset >= at + len) *offset -= gone;
    else if (*offset > at) *offset = at;
  }
  UndoRecordTagEdit(doc, redo, para->id, at, para->id, at + keep, saved);
}

}  // namespace

void RemoveAt(DocInfo* doc, Para* para, int32_t at, int32_t len, bool redo, int32_t* offset) {
  RemoveAround(doc, para, at, len, 0, 0, redo, offset);
}

void SqueezeOutNoOps(DocInfo* doc, Para* para, bool redo, int32_t* offset) {
  if (!doc || !para || !para->text || Replaying(doc)) return;
  for (int pass = 0; pass < 1000; pass++) {
    bool changed = false;
    std::vector<int32_t> stack;  // offsets of the open start items
    int32_t i = 0;
    while (i < para->length) {
      const char* t = para->text;
      if (!IsItem(t + i)) {
        ++i;
        continue;
      }
      const int n = ItemLen(t + i);
      const int code = html_item_code(t + i);
      if (code != TAG_END) {
        if (html_tag_has_end(code)) stack.push_back(i);
        i += n;
        continue;
      }
      if (BlockCode(EndCode(t + i))) {
        i += n;
        continue;
      }
      if (stack.empty()) {
        if (!nestingReportsOff) ReportInternalError("HTML Tag nesting has reached an impossible state in SqueezeOutNoOps");
        i += n;
        continue;
      }
      const int32_t open = stack.back();
      stack.pop_back();
      const int openCode = html_item_code(t + open);
      const bool keep = openCode == TAG_APPLET || openCode == TAG_OBJECT || ParaItemVisible(t + open);
      const int openLen = ItemLen(t + open);
      if (!keep && open + openLen == i) {
        // An empty element: both items go.
        RemoveAt(doc, para, open, openLen + n, redo, offset);
        i = open;
        changed = true;
        continue;
      }
      // Closed and opened again at once with the same start item.
      int32_t next = i + n;
      while (next < para->length && IsItem(para->text + next) && html_item_code(para->text + next) == TAG_COMMENT)
        next += ItemLen(para->text + next);
      if (!keep && next < para->length && IsItem(para->text + next) &&
          html_item_code(para->text + next) == openCode && ItemLen(para->text + next) == openLen &&
          std::memcmp(para->text + next, para->text + open, static_cast<size_t>(openLen)) == 0) {
        // The end item, the comments between and the start item as one
        // step; the comments stay.
        RemoveAround(doc, para, i, next + openLen - i, n, next - i - n, redo, offset);
        stack.push_back(open);  // the element stays open
        changed = true;
        continue;
      }
      i += n;
    }
    if (!changed) break;
  }
}

Para* DocFindPara(DocInfo* doc, int32_t id) {
  if (!doc) return nullptr;
  DocRenumberDeferred(doc);
  Para* p = doc->root;
  while (p) {
    if (p->id >= id) return p;
    // Skip subtrees that end before the id.
    if (p->next && p->next->id <= id) {
      p = p->next;
      continue;
    }
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  return nullptr;
}

void ParaRemoveBetween(DocInfo* doc, Para* first, Para* second) {
  if (!doc || !first || !second || first == second) return;
  const int32_t limit = second->id;
  // Pre-order walk after `first`: remove whole subtrees that lie within.
  std::vector<Para*> doomed;
  Para* p = first;
  auto nextAfterSubtree = [](Para* q) {
    while (q && !q->next) q = q->parent;
    return q ? q->next : nullptr;
  };
  p = first->child ? first->child : nextAfterSubtree(first);
  while (p && p->id <= limit) {
    if (SubtreeWithin(p, limit) && !IsAncestorOrSelf(p, first)) {
      doomed.push_back(p);
      p = nextAfterSubtree(p);
      continue;
    }
    p = p->child ? p->child : nextAfterSubtree(p);
  }
  for (Para* d : doomed) {
    Unlink(doc, d);
    ParaFreeLater(d);
  }
}

int ParaInsertTagged(DocInfo* doc, ParaEdit* e, const char* text, int len, bool typing) {
  DocRenumberDeferred(doc);
  doc->flags &= ~kDocSingleParagraphEdit;
  e->refused = false;
  e->structural = false;
  int made = 0;
  if (!e->first) {
    // An empty page: a first top-level node.
    Para* node = ParaNew(TAG_P, nullptr);
    Link(doc, node, nullptr, nullptr);
    e->first = e->second = node;
    e->firstOffset = e->secondOffset = 0;
    e->structural = true;
    made = 1;
    PageRenumberParas(doc);
  }
  // An empty container gets a child to hold the text.
  while (e->first && !e->first->text && !e->first->child) {
    Para* c = e->first;
    int code = TAG_P;
    switch (c->code) {
      case TAG_DL: code = TAG_DT; break;
      case TAG_TABLE: code = TAG_TBODY; break;
      case TAG_THEAD: case TAG_TBODY: case TAG_TFOOT: code = TAG_TR; break;
      case TAG_TR: code = TAG_TD; break;
      default: code = c->code < 0x36 ? TAG_LI : TAG_P; break;
    }
    Para* node = ParaNew(code, c);
    Link(doc, node, nullptr, c);
    if (e->second == c) e->second = node;
    e->first = node;
    e->structural = true;
    PageRenumberParas(doc);
  }
  if (e->first && !e->first->text) {
    // A container with children: its first leaf.
    Para* p = e->first;
    while (p && !p->text && p->child) p = p->child;
    e->first = p;
    e->firstOffset = 0;
  }
  if (e->second && !e->second->text) {
    Para* p = e->second;
    while (p && !p->text && p->child) p = LastChild(p);
    e->second = p;
    e->secondOffset = p && p->text ? p->length : 0;
  }
  if (!e->first || !e->first->text) {
    e->refused = true;
    return made;
  }
  const std::string in(text ? text : "", text ? static_cast<size_t>(std::max(len, 0)) : 0);
  size_t firstBlock = in.size();
  for (size_t i = 0; i < in.size();) {
    if (TaggedIsBlockItem(in.data() + i)) {
      firstBlock = i;
      break;
    }
    i += IsItem(in.data() + i) ? static_cast<size_t>(ItemLen(in.data() + i)) : 1;
  }
  Para* first = e->first;
  if (e->second == first && firstBlock == in.size()) {
    if (e->firstOffset == e->secondOffset && typingInProgress) doc->flags |= kDocSingleParagraphEdit;
    ParaReplaceText(doc, e, in.data(), static_cast<int>(in.size()), typing);
    e->endPara = first;
    return made;
  }
  // The tail of the second node survives, re-opening the elements open there.
  Para* second = e->second ? e->second : first;
  std::string tail;
  size_t prefix = 0;
  const int32_t secondOff = std::clamp<int32_t>(e->secondOffset, 0, second->length);
  if (secondOff < second->length) {
    if (!Replaying(doc)) {
      Nest b = NestingAt(second, secondOff);
      for (const std::string& item : b.items) tail += item;
      prefix = tail.size();
    }
    tail.append(second->text + secondOff, static_cast<size_t>(second->length - secondOff));
  }
  // Size checks before anything changes: the kept head with the first run,
  // and the tail with the last run, must each fit a paragraph.
  const size_t lastRun =
      firstBlock < in.size() ? in.size() - static_cast<size_t>(TaggedLastBlockItem(in.c_str())) : 0;
  const size_t finalLen = firstBlock < in.size() ? lastRun + tail.size()
                                                 : static_cast<size_t>(e->firstOffset) + in.size() + tail.size();
  if (finalLen + 64 > static_cast<size_t>(kParaTextMax)) {
    TooBig();
    e->refused = true;
    return made;
  }
  ParaEdit head = *e;
  head.second = first;
  head.secondOffset = first->length;
  ParaReplaceText(doc, &head, in.data(), static_cast<int>(firstBlock), false);
  if (head.refused) {
    e->refused = true;
    return made;
  }
  if (second != first) {
    // Cut the second node's text so that what it kept is not in two places.
    second->length = static_cast<uint16_t>(secondOff);
    second->text[secondOff] = 0;
    // What followed the end tags of the first node and of its containers
    // that the selection leaves lies inside the selection and goes with it;
    // what followed the second node's end now follows the joined one.
    for (Para* n = first; n && !IsAncestorOrSelf(n, second); n = n->parent) {
      html_free_list(n->ItemsBeforeEnd());
      n->SetItemsBeforeEnd(nullptr);
    }
    first->SetItemsBeforeEnd(second->ItemsBeforeEnd());
    second->SetItemsBeforeEnd(nullptr);
    ParaRemoveBetween(doc, first, second);
    e->structural = true;
  }
  Para* endNode = first;
  if (firstBlock < in.size()) {
    // The first node's end moves to the end of the text built after it.
    char** afterEnd = first->ItemsBeforeEnd();
    first->SetItemsBeforeEnd(nullptr);
    Para* built = Build(doc, e, first->parent, first, in.data() + firstBlock, in.data() + in.size(), tail);
    Para* ends = built ? built : first;
    ends->SetItemsBeforeEnd(ItemsJoin(ends->ItemsBeforeEnd(), afterEnd));
    if (built) endNode = built;
    else {
      e->caretOffset = e->endOffset = first->length;
      if (!tail.empty()) {
        ParaEdit t;
        t.first = t.second = first;
        t.firstOffset = t.secondOffset = first->length;
        std::string s(first->text, first->length);
        s += tail;
        SetText(first, s);
      }
    }
  } else {
    e->caretOffset = e->endOffset = head.caretOffset;
    const int32_t at = head.endOffset;
    e->caretOffset = head.caretOffset;
    std::string s(first->text, first->length);
    s.insert(static_cast<size_t>(at), tail);
    SetText(first, s);
    e->endOffset = at;
  }
  e->endOffset += static_cast<int32_t>(prefix);
  // Only nodes from the first one on were made or removed.
  ParaRenumberInsertion(doc, first, endNode);
  e->endPara = endNode;
  return made;
}

bool ParaRemoveFirstTopLevel(DocInfo* doc, bool redo) {
  Para* first = doc ? doc->root : nullptr;
  if (!first) return false;
  // The only node goes only when it holds nothing: an empty page again.
  const bool emptyOnly = !first->next && !first->child && first->code == TAG_P && first->length == 0;
  if (!first->next && !emptyOnly) return false;
  doc->root = first->next;
  first->next = nullptr;
  ParaFreeLater(first);
  PageRenumberParas(doc);
  char start[16], end[16];
  html_make_tag(start, TAG_P);
  html_make_end_tag(end, TAG_P);
  const int a = html_item_len(start), b = html_item_len(end);
  char* saved = new char[static_cast<size_t>(a + b + 1)];
  std::memcpy(saved, start, static_cast<size_t>(a));
  std::memcpy(saved + a, end, static_cast<size_t>(b));
  saved[a + b] = 0;
  UndoRecordTagEdit(doc, redo, -1, 0, -1, 0, saved);
  return true;
}
