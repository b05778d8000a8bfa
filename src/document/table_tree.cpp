// Structural table changes in the paragraph tree with their undo records
// (see table_tree.h).
#include "document/table_tree.h"

#include <cstring>
#include <vector>

#include "base/mem.h"
#include "document/deferred_ids.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "html/para.h"

namespace {

// Only these three parts hold rows; a TR found anywhere else under a table is outside the row
// numbering.
bool IsGroup(int code) { return code == TAG_THEAD || code == TAG_TBODY || code == TAG_TFOOT; }

// The link that points at p (its parent's child field or the page root,
// then along the siblings).
Para** LinkTo(DocInfo* doc, Para* p) {
  // A node without a parent is looked for among the root's siblings. The result is the address of
  // the pointer itself, so a caller can replace or unlink p without treating the first child as a
  // special case.
  Para** at = p->parent ? &p->parent->child : &doc->root;
  while (*at && *at != p) at = &(*at)->next;
  // The walk can also end at a null pointer, meaning p is not in the chain its parent names;
  // callers take the null result as a refusal.
  return *at == p ? at : nullptr;
}

// Links node (and its subtree) as child `index` of parent; past the end it
// goes last.
void LinkAt(Para* parent, int32_t index, Para* node) {
  // An index of 0 or less puts the node first. With three children, index 1 puts it between the
  // first two and index 9 puts it last.
  Para** at = &parent->child;
  for (int32_t i = 0; i < index && *at; i++) at = &(*at)->next;
  node->parent = parent;
  // The node's old sibling pointer is overwritten, so node must be unlinked and single; nodes
  // chained behind it would be lost.
  node->next = *at;
  *at = node;
}

// Unlinks p from its siblings; it keeps its parent pointer for the record.
bool Unlink(DocInfo* doc, Para* p) {
  Para** at = LinkTo(doc, p);
  if (!at) return false;
  *at = p->next;
  // Clearing the sibling pointer makes the removed node stand alone, so nothing that later walks
  // from it can run on into the page.
  p->next = nullptr;
  return true;
}

// Both links are cut before the node is queued for freeing, so the queued subtree does not lead
// back into the page. A caller that needs its parent or position must read them first.
void Freed(Para* p) {
  p->parent = nullptr;
  p->next = nullptr;
  ParaFreeLater(p);
}

// The result is a new[] array. A caller that fails before its UndoPush must delete[] it; otherwise
// the array is passed on to the record.
char* Owned(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// A lookup by id that leaves waiting ids alone: the records name tables,
// whose ids the changes inside them never move, so the walk meets the
// table before any node whose id waits.
Para* FindById(DocInfo* doc, int32_t id) {
  Para* p = doc->root;
  while (p) {
    if (p->id == id) return p;
    if (p->id > id) return nullptr;
    // Ids ascend in document order, so if the next sibling starts at or before id, this whole
    // subtree can be skipped without looking inside. With siblings 5, 9 and 20, a search for 12
    // moves to 9 and then descends there.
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

// ---- Encoding ---------------------------------------------------------------------

const char kHex[] = "0123456789ABCDEF";

void PutHex(std::string* out, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 15]);
  }
}

// Upper-case hex without leading zeros, so 31 is written as 1F; the character that follows ends
// the number when it is read back.
void PutNumber(std::string* out, uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  *out += buf;
}

// A field: its byte count, ':', its bytes in hex; a null string is "-".
void PutField(std::string* out, const char* bytes, size_t n, bool present) {
  if (!present) {
    *out += '-';
    return;
  }
  PutNumber(out, static_cast<uint32_t>(n));
  *out += ':';
  PutHex(out, bytes, n);
}

// A list is its count followed by its fields in brackets, so one item "AB" gives "1[2:4142]". A
// null list is "-" and an empty one "0[]".
void PutList(std::string* out, char* const* list) {
  if (!list) {
    *out += '-';
    return;
  }
  size_t n = 0;
  while (list[n]) ++n;
  PutNumber(out, static_cast<uint32_t>(n));
  *out += '[';
  for (size_t i = 0; i < n; i++) PutField(out, list[i], static_cast<size_t>(html_text_len(list[i])), true);
  *out += ']';
}

// A cursor over encoded text. The bad flag is sticky: nothing resets it, so Decode can read
// several parts in a row and check once before using them.
struct Reader {
  const char* p;
  bool bad = false;
  bool Take(char c) {
    if (*p != c) {
      bad = true;
      return false;
    }
    ++p;
    return true;
  }
  uint32_t Number() {
    uint32_t v = 0;
    bool any = false;
    for (;; ++p) {
      // strchr also matches the terminating zero of kHex, so the end of the text needs its own
      // test in the next line.
      const char* h = std::strchr(kHex, *p);
      if (!*p || !h) break;
      v = v * 16 + static_cast<uint32_t>(h - kHex);
      any = true;
      // Seven hex digits up to 7FFFFFF are accepted; a larger value marks the input bad. The loop
      // still consumes the remaining digits.
      if (v > 0x7FFFFFF) bad = true;
    }
    if (!any) bad = true;
    return v;
  }
  // The bytes of a field in a myalloc'd buffer of n + 1 bytes (at least
  // `room` + 1), or null for "-".
  char* Field(size_t* n, size_t room = 0) {
    *n = 0;
    if (*p == '-') {
      ++p;
      return nullptr;
    }
    const uint32_t len = Number();
    if (bad || !Take(':')) return nullptr;
    // The larger of len and room decides the size, plus one byte for the terminator. A text of 3
    // bytes read with room 9 gets 10 bytes, which leaves space for typing.
    char* out = static_cast<char*>(myalloc((len > room ? len : room) + 1));
    for (uint32_t i = 0; i < len; i++) {
      // The second digit is looked at only if the first is there, so text that breaks off in the
      // middle of a byte is never read past its end.
      const char* a = p[0] ? std::strchr(kHex, p[0]) : nullptr;
      const char* b = a && p[1] ? std::strchr(kHex, p[1]) : nullptr;
      if (!a || !b) {
        bad = true;
        myfree(out);
        return nullptr;
      }
      out[i] = static_cast<char>((a - kHex) * 16 + (b - kHex));
      p += 2;
    }
    *n = len;
    return out;
  }
  char** List() {
    if (*p == '-') {
      ++p;
      return nullptr;
    }
    const uint32_t count = Number();
    if (bad || !Take('[')) return nullptr;
    auto** out = static_cast<char**>(myalloc((count + 1) * sizeof(char*)));
    for (uint32_t i = 0; i < count && !bad; i++) {
      size_t n = 0;
      out[i] = Field(&n);
      // A null item would end the list early for anyone walking it, so "-" is refused here
      // although it is valid for a single field.
      if (!out[i]) bad = true;
    }
    if (!bad) Take(']');
    return out;  // null-terminated: myalloc zero-fills
  }
};

}  // namespace

// These are the same eight kinds that TableTreeReplay handles; a new kind has to be added in both
// places. The grid size kind is left out because it is never recorded.
bool UndoKindIsTable(int32_t kind) {
  return kind == kUndoTableAddCell || kind == kUndoTableRemoveCell || kind == kUndoContainerAddFirst ||
         kind == kUndoContainerRemoveFirst || kind == kUndoTableDeleteRow || kind == kUndoTableInsertRow ||
         kind == kUndoTableDissolved || kind == kUndoTableRebuilt;
}

Para* TableTreeRow(Para* table, int32_t row) {
  if (!table || row < 0) return nullptr;
  for (Para* g = table->child; g; g = g->next) {
    if (!IsGroup(g->code)) continue;
    // The tag is tested first, so row counts down on TR nodes alone. With one row in THEAD and
    // three in TBODY, row 2 is the second row of TBODY.
    for (Para* tr = g->child; tr; tr = tr->next)
      if (tr->code == TAG_TR && row-- == 0) return tr;
  }
  return nullptr;
}

// The inverse of TableTreeRow, with the same group and TR tests; the two must stay in step, since
// records store this number and replay looks it up. A row that is not directly in a group of this
// table gives -1.
int32_t TableTreeRowIndex(const Para* table, const Para* tr) {
  if (!table) return -1;
  int32_t r = 0;
  for (const Para* g = table->child; g; g = g->next) {
    if (!IsGroup(g->code)) continue;
    for (const Para* t = g->child; t; t = t->next) {
      if (t->code != TAG_TR) continue;
      if (t == tr) return r;
      ++r;
    }
  }
  return -1;
}

int32_t TableTreeRowCount(const Para* table) {
  int32_t n = 0;
  for (const Para* g = table ? table->child : nullptr; g; g = g->next)
    if (IsGroup(g->code))
      for (const Para* t = g->child; t; t = t->next) n += t->code == TAG_TR;
  return n;
}

Para* TableTreeChildAt(Para* parent, int32_t index) {
  if (!parent || index < 0) return nullptr;
  Para* c = parent->child;
  while (c && index-- > 0) c = c->next;
  return c;
}

int32_t TableTreeChildIndex(const Para* child) {
  if (!child || !child->parent) return -1;
  int32_t i = 0;
  for (const Para* c = child->parent->child; c; c = c->next, i++)
    if (c == child) return i;
  return -1;
}

// The search starts at the parent, so a TABLE passed in yields the table around it, not itself.
Para* TableTreeTableOf(Para* p) {
  for (p = p ? p->parent : nullptr; p; p = p->parent)
    if (p->code == TAG_TABLE) return p;
  return nullptr;
}

Para* TableTreeNewCell(int code, const char* attrs) {
  Para* cell = ParaNew(code, nullptr);
  // The cell gets its own copy of the text, so attrs stays with the caller. Null and empty text
  // both leave the cell without attributes.
  if (attrs && *attrs) cell->SetAttrs(mystrdup(attrs));
  cell->child = ParaNew(TAG_P, cell);
  return cell;
}

bool TableTreeInsertCell(DocInfo* doc, bool redo, Para* tr, int32_t index, Para* cell) {
  Para* table = TableTreeTableOf(tr);
  if (!doc || !tr || !cell || !table) return false;
  const int32_t row = TableTreeRowIndex(table, tr);
  LinkAt(tr, index, cell);
  DocDeferRenumber(doc);
  // The index is read back from the tree because LinkAt may have stopped early: index 9 in a row
  // of three cells is recorded as 3, the place undo must look at.
  UndoPush(doc, redo, kUndoTableAddCell, table->id, row, TableTreeChildIndex(cell), 0, nullptr, nullptr);
  PageSetModified(doc, true);
  return true;
}

bool TableTreeRemoveCell(DocInfo* doc, bool redo, Para* cell) {
  Para* tr = cell ? cell->parent : nullptr;
  Para* table = TableTreeTableOf(tr);
  if (!doc || !tr || !table) return false;
  // Row, index and encoded text are taken while the cell is still linked; after Unlink the index
  // search would find nothing and give -1.
  const int32_t row = TableTreeRowIndex(table, tr);
  const int32_t index = TableTreeChildIndex(cell);
  char* saved = Owned(TableTreeEncode(cell));
  if (!Unlink(doc, cell)) {
    delete[] saved;
    return false;
  }
  Freed(cell);
  DocDeferRenumber(doc);
  // Reading the code here relies on the freeing being deferred, as the cell has already been
  // queued.
  UndoPush(doc, redo, kUndoTableRemoveCell, table->id, row, index, cell->code == TAG_TH, saved, nullptr);
  PageSetModified(doc, true);
  return true;
}

bool TableTreeInsertRow(DocInfo* doc, bool redo, Para* group, int32_t index, Para* tr) {
  Para* table = group ? group->parent : nullptr;
  if (!doc || !tr || !table || table->code != TAG_TABLE) return false;
  LinkAt(group, index, tr);
  DocDeferRenumber(doc);
  // The group's index counts all children of the table, not just groups. In a table with a
  // CAPTION, a THEAD and a TBODY, the first row of TBODY is recorded as 2 and 0.
  UndoPush(doc, redo, kUndoTableInsertRow, table->id, TableTreeChildIndex(group), TableTreeChildIndex(tr), 0,
           nullptr, nullptr);
  PageSetModified(doc, true);
  return true;
}

bool TableTreeRemoveRow(DocInfo* doc, bool redo, Para* tr) {
  Para* group = tr ? tr->parent : nullptr;
  Para* table = group ? group->parent : nullptr;
  if (!doc || !table || table->code != TAG_TABLE) return false;
  // Both indices must be read before Unlink and Freed, which break the links they are counted
  // from.
  const int32_t g = TableTreeChildIndex(group), index = TableTreeChildIndex(tr);
  char* saved = Owned(TableTreeEncode(tr));
  if (!Unlink(doc, tr)) {
    delete[] saved;
    return false;
  }
  Freed(tr);
  DocDeferRenumber(doc);
  UndoPush(doc, redo, kUndoTableDeleteRow, table->id, g, index, 0, saved, nullptr);
  PageSetModified(doc, true);
  return true;
}

bool TableTreeInsertFirst(DocInfo* doc, bool redo, Para* container, Para* node) {
  if (!doc || !container || !node) return false;
  LinkAt(container, 0, node);
  DocDeferRenumber(doc);
  // The place is always child 0, so the container's id alone identifies it; it fills both the
  // start and the end of the record.
  UndoPush(doc, redo, kUndoContainerAddFirst, container->id, 0, container->id, 0, nullptr, nullptr);
  PageSetModified(doc, true);
  return true;
}

bool TableTreeRemoveFirst(DocInfo* doc, bool redo, Para* container) {
  Para* first = container ? container->child : nullptr;
  if (!doc || !first) return false;
  // The node is encoded before it is unlinked and queued, so that the record can restore the whole
  // first child with its subtree.
  char* saved = Owned(TableTreeEncode(first));
  Unlink(doc, first);
  Freed(first);
  DocDeferRenumber(doc);
  UndoPush(doc, redo, kUndoContainerRemoveFirst, container->id, 0, container->id, 0, saved, nullptr);
  PageSetModified(doc, true);
  return true;
}

namespace {

// A nested TABLE is not listed, so it moves out of its cell whole, with its own rows intact.
bool DissolvesAway(int code) {
  return code == TAG_TH || code == TAG_TD || code == TAG_TR || code == TAG_THEAD || code == TAG_TBODY ||
         code == TAG_TFOOT || code == TAG_COLGROUP;
}

// The nodes the children of p become, in order; the parts that go are
// freed (later: views may still point at them).
void Flatten(Para* p, std::vector<Para*>* out) {
  Para* c = p->child;
  // The children are detached first, so freeing p later takes only the emptied shell and not the
  // nodes that live on in the page.
  p->child = nullptr;
  while (c) {
    Para* next = c->next;
    c->next = nullptr;
    if (DissolvesAway(c->code)) {
      const size_t before = out->size();
      Flatten(c, out);
      // Nothing was added by this part, so a P stands in for it. A row with two empty cells gives
      // two P nodes, one for each cell, and none for the row itself.
      if (out->size() == before) out->push_back(ParaNew(TAG_P, nullptr));
      Freed(c);
    } else {
      if (c->code == TAG_COL || c->code == TAG_CAPTION) {
        if (!c->text) {
          // A P holds text: a COL made one gets an empty buffer first.
          c->text = static_cast<char*>(myalloc(10));
          // The capacity leaves out the terminator: 9 usable bytes in a buffer of 10, the same
          // minimum that TableTreeDecode gives a text.
          c->capacity = 9;
          c->length = 0;
        }
        c->code = TAG_P;
      }
      out->push_back(c);
    }
    c = next;
  }
}

}  // namespace

Para* TableTreeDissolve(DocInfo* doc, bool redo, Para* table) {
  if (!doc || !table || table->code != TAG_TABLE) return nullptr;
  Para** at = LinkTo(doc, table);
  if (!at) return nullptr;
  // The table's id goes into the record and is looked up in the page's numbering when undone, so
  // waiting ids have to be settled before it is read.
  DocRenumberDeferred(doc);
  const int32_t id = table->id;
  // Encoding must come before Flatten, which empties the table and turns its CAPTION and COL nodes
  // into P.
  char* saved = Owned(TableTreeEncode(table));
  std::vector<Para*> nodes;
  Flatten(table, &nodes);
  if (nodes.empty()) nodes.push_back(ParaNew(TAG_P, nullptr));
  for (size_t i = 0; i < nodes.size(); i++) {
    nodes[i]->parent = table->parent;
    // The last node takes over the table's next sibling. This has to happen before Freed clears
    // that pointer.
    nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1] : table->next;
  }
  *at = nodes.front();
  Freed(table);
  PageRenumberParas(doc);
  // The first node now stands where the table stood in document order, so the table's old id names
  // it after renumbering. The node count tells TableTreeRebuild how many siblings to replace.
  UndoPush(doc, redo, kUndoTableDissolved, id, static_cast<int32_t>(nodes.size()), id, 0, saved, nullptr);
  PageSetModified(doc, true);
  return nodes.front();
}

namespace {

// The undo of a dissolve: the `count` nodes from `first` on give way to
// the table they were.
bool TableTreeRebuild(DocInfo* doc, bool redo, Para* first, int32_t count, const char* saved) {
  Para** at = first ? LinkTo(doc, first) : nullptr;
  if (!at || count < 1 || !saved) return false;
  // The whole run is checked before anything is decoded or linked, so a page with fewer than count
  // siblings left is refused unchanged.
  Para* last = first;
  for (int32_t i = 1; i < count; i++) {
    last = last->next;
    if (!last) return false;
  }
  Para* table = TableTreeDecode(saved);
  if (!table) return false;
  table->parent = first->parent;
  table->next = last->next;
  *at = table;
  for (Para* p = first; p;) {
    // The next pointer is read before Freed clears it, and the loop ends at last so that the
    // siblings after the run stay in the page.
    Para* next = p == last ? nullptr : p->next;
    Freed(p);
    p = next;
  }
  PageRenumberParas(doc);
  // The record is pushed after renumbering because the decoded table has no id of the page before
  // that.
  UndoPush(doc, redo, kUndoTableRebuilt, table->id, 0, table->id, 0, nullptr, nullptr);
  PageSetModified(doc, true);
  return true;
}

}  // namespace

void TableTreeRenumber(DocInfo* doc) { DocRenumberDeferred(doc); }

bool TableTreeIdsStale(const DocInfo* doc) { return DocIdsDeferred(doc); }

void TableTreeNumberNew(DocInfo* doc, Para* node) {
  if (!doc || !node) return;
  // The node before it: the last of its previous sibling's subtree, else its parent.
  Para* before = node->parent;
  for (Para* s = node->parent ? node->parent->child : doc->root; s && s != node; s = s->next) before = s;
  // If node is the first child, its parent comes right before it and already has the right id.
  // Descending from the parent would run into node itself.
  if (before && before != node->parent)
    while (before->child) {
      Para* c = before->child;
      while (c->next) c = c->next;
      before = c;
    }
  // If the previous row's last descendant is 41, the new row becomes 42 and its cells follow on.
  // The first node of the page gets 0.
  int32_t id = before ? before->id + 1 : 0;
  for (Para* p = node; p;) {
    p->id = id++;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && p != node && !p->next) p = p->parent;
    // Climbing stops at node, so its own next sibling is not numbered. Ids after the subtree may
    // now repeat ones given here, which is why the renumbering is still requested below.
    if (!p || p == node) break;
    p = p->next;
  }
  DocDeferRenumber(doc);
}

// Each kind is undone by the function for the opposite change, which pushes its own record on the
// list chosen by redo. Undo and redo therefore share this one path.
bool TableTreeReplay(DocInfo* doc, const UndoRecord* r, bool redo, Para** table, Para** row, bool* added) {
  if (!doc || !r) return false;
  // A dissolve's records name nodes outside any table: their ids must be the page's.
  if (r->kind == kUndoTableDissolved || r->kind == kUndoTableRebuilt) DocRenumberDeferred(doc);
  Para* at = FindById(doc, r->startId);
  if (!at) return false;
  const auto report = [&](Para* tr, bool in) {
    if (table) *table = at;
    if (row) *row = tr;
    if (added) *added = in;
  };
  switch (r->kind) {
    case kUndoTableAddCell: {
      // For table kinds, startOffset and endId carry indices rather than a text offset and an id:
      // here the row and the cell's place among the row's children.
      Para* cell = TableTreeChildAt(TableTreeRow(at, r->startOffset), r->endId);
      return cell && (cell->code == TAG_TD || cell->code == TAG_TH) && TableTreeRemoveCell(doc, redo, cell);
    }
    case kUndoTableRemoveCell: {
      Para* tr = TableTreeRow(at, r->startOffset);
      Para* cell = tr && r->saved ? TableTreeDecode(r->saved) : nullptr;
      if (!cell) return false;
      return TableTreeInsertCell(doc, redo, tr, r->endId, cell);
    }
    case kUndoTableInsertRow: {
      Para* tr = TableTreeChildAt(TableTreeChildAt(at, r->startOffset), r->endId);
      if (!tr || tr->code != TAG_TR || !TableTreeRemoveRow(doc, redo, tr)) return false;
      // The reported row is already unlinked and queued for freeing. It serves to tell which row
      // went, not to find its place in the table.
      report(tr, false);
      return true;
    }
    case kUndoTableDeleteRow: {
      Para* group = TableTreeChildAt(at, r->startOffset);
      Para* tr = group && r->saved ? TableTreeDecode(r->saved) : nullptr;
      if (!tr) return false;
      if (!TableTreeInsertRow(doc, redo, group, r->endId, tr)) return false;
      report(tr, true);
      return true;
    }
    case kUndoTableDissolved:
      return TableTreeRebuild(doc, redo, at, r->startOffset, r->saved);
    case kUndoTableRebuilt:
      return at->code == TAG_TABLE && TableTreeDissolve(doc, redo, at);
    case kUndoContainerAddFirst:
      return TableTreeRemoveFirst(doc, redo, at);
    case kUndoContainerRemoveFirst: {
      Para* node = r->saved ? TableTreeDecode(r->saved) : nullptr;
      return node && TableTreeInsertFirst(doc, redo, at, node);
    }
    default:
      return false;
  }
}

// Each node in pre-order: "(" depth code flags attrs text itemsBefore
// itemsBeforeEnd ")", numbers in hex, fields as PutField and PutList write
// them.
std::string TableTreeEncode(const Para* node) {
  std::string out;
  if (!node) return out;
  struct Job {
    const Para* p;
    uint32_t depth;
  };
  // An explicit stack is used instead of recursion, so deep nesting does not use up the call
  // stack. A row with two cells comes out as row, first cell with its contents, second cell.
  std::vector<Job> jobs{{node, 0}};
  while (!jobs.empty()) {
    const Job j = jobs.back();
    jobs.pop_back();
    const Para* p = j.p;
    out += '(';
    PutNumber(&out, j.depth);
    out += ',';
    PutNumber(&out, p->code);
    out += ',';
    PutNumber(&out, p->flags);
    out += ',';
    const char* a = p->Attrs();
    PutField(&out, a, a ? std::strlen(a) : 0, a != nullptr);
    // The text is measured by its stored length, so a zero byte inside it would survive, while the
    // attributes end at their terminator.
    PutField(&out, p->text, p->length, p->text != nullptr);
    PutList(&out, p->ItemsBefore());
    PutList(&out, p->ItemsBeforeEnd());
    out += ')';
    // Children pushed last first, so they come out in order.
    std::vector<const Para*> kids;
    for (const Para* c = p->child; c; c = c->next) kids.push_back(c);
    // The test runs before the decrement, so the unsigned index copes with a node without
    // children.
    for (size_t i = kids.size(); i-- > 0;) jobs.push_back({kids[i], j.depth + 1});
  }
  return out;
}

Para* TableTreeDecode(const char* text) {
  if (!text || *text != '(') return nullptr;
  Reader r{text};
  Para* root = nullptr;
  std::vector<Para*> last;  // the last node made at each depth
  while (*r.p == '(' && !r.bad) {
    ++r.p;
    const uint32_t depth = r.Number();
    r.Take(',');
    const uint32_t code = r.Number();
    r.Take(',');
    const uint32_t flags = r.Number();
    r.Take(',');
    // Checked before a node is made: the code must fit its byte, a depth may be at most one below
    // the previous node, and a second node at depth 0 would be another root.
    if (r.bad || code > 255 || depth > last.size() || (depth == 0 && root)) break;
    Para* p = ParaAlloc();
    p->code = static_cast<uint8_t>(code);
    p->flags = flags;
    size_t n = 0;
    char* attrs = r.Field(&n);
    if (attrs) p->SetAttrs(attrs);
    char* t = r.Field(&n, 9);
    if (t) {
      p->text = t;
      p->length = static_cast<uint16_t>(n);
      // Matches the buffer Field made with room 9, so even a text of 2 bytes has a capacity of 9.
      p->capacity = static_cast<uint16_t>(n > 9 ? n : 9);
    }
    char** before = r.List();
    if (before) p->SetItemsBefore(before);
    char** beforeEnd = r.List();
    if (beforeEnd) p->SetItemsBeforeEnd(beforeEnd);
    r.Take(')');
    // n still holds the text's byte count. Longer texts do not fit the 16-bit length, so the whole
    // input is refused; the node is linked first so that it is freed with the tree.
    if (n > 0xFFFF) r.bad = true;
    if (depth == 0) {
      root = p;
    } else {
      Para* parent = last[depth - 1];
      p->parent = parent;
      Para** at = &parent->child;
      while (*at) at = &(*at)->next;
      *at = p;
    }
    // Deeper entries belong to a finished branch and are dropped. For depths 0, 1, 2, 1 the list
    // shrinks to the root before the last node is added, so a following depth 2 attaches to that
    // node.
    last.resize(depth);
    last.push_back(p);
  }
  // Characters left over after the last node also count as damage. The result is then the complete
  // tree or null, never a part of it.
  if (r.bad || *r.p) {
    if (root) html_free_paras(root);
    return nullptr;
  }
  return root;
}
