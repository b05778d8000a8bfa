// The paragraph node: one block element of a page's body. Block elements
// are nodes; the inline content of a text node is one TaggedText buffer.
#pragma once
#include <cstddef>
#include <cstdint>

// What few nodes carry: the start tag's attribute text and the items kept
// around the tags. Owned by its node, made on first write.
struct ParaExtra {
  char* attrs;            // owned attribute text of the start tag; null when none
  char** itemsBefore;     // owned list of items (comments, unknown tags) before the start tag
  char** itemsBeforeEnd;  // the same before the end tag
};

struct Para {
  // Pointers first, then the narrower fields, so that the node has no
  // padding inside: a page holds one per block element.
  Para* next;         // next sibling; null for the last
  Para* parent;       // enclosing node; null at the top level
  Para* child;        // first child; null for a leaf
  char* text;         // owned TaggedText, NUL-terminated; null for most containers
  ParaExtra* extra;   // owned; null until an attribute text or item list is set
  int32_t id;         // pre-order serial number
  uint32_t flags;     // kParaFromIsindex, kParaImplicit, kParaCentred
  uint16_t length;    // bytes of text, NUL excluded
  uint16_t capacity;  // edits grow the buffer before length reaches it; the
                      // buffer always holds capacity + 1 bytes
  uint8_t code;       // tag code

  char* Attrs() const { return extra ? extra->attrs : nullptr; }
  char** ItemsBefore() const { return extra ? extra->itemsBefore : nullptr; }
  char** ItemsBeforeEnd() const { return extra ? extra->itemsBeforeEnd : nullptr; }
  // Each takes what it is given as the node's own (the old value is the
  // caller's to free); a null on a node without the record makes none.
  void SetAttrs(char* a);
  void SetItemsBefore(char** list);
  void SetItemsBeforeEnd(char** list);
  // The record for writing, made on first use.
  ParaExtra& ExtraMut();
};
// A page holds one node per block element: keep it in the allocator's
// 64-byte size class.
static_assert(sizeof(void*) != 8 || sizeof(Para) <= 56);

// Para flag bits.
constexpr uint32_t kParaFromIsindex = 1u << 0;  // FORM made from ISINDEX
constexpr uint32_t kParaImplicit = 1u << 1;     // continues the previous node; no start tag
constexpr uint32_t kParaCentred = 1u << 2;      // a centring item stood just before it

// A zero-filled node from the node slabs; nodes are made here and freed
// with ParaFreeNode (after ParaFreeOwned), which also takes a node made
// by myalloc; never free a node with myfree.
Para* ParaAlloc();
void ParaFreeNode(Para* p);
// Slabs the nodes and their extra records occupy (for tests).
size_t ParaSlabCount();
// A zero-filled, unlinked node; codes 0x50 and up get an empty text buffer
// of capacity 9.
Para* ParaNew(int code, Para* parent);
// Frees what one node owns (text, attribute text, item lists), not the
// node itself nor its children.
void ParaFreeOwned(Para* p);
// Frees a sibling chain with every subtree, texts, attribute texts and item
// lists. Iterative, so any depth is safe.
void html_free_paras(Para* first);
// Frees a null-terminated list of owned strings.
void html_free_list(char** list);
