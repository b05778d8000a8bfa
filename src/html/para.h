// The paragraph node: one block element of a page's body. Block elements
// are nodes; the inline content of a text node is one TaggedText buffer.
#pragma once
#include <cstdint>

struct Para {
  // Pointers first, then the narrower fields, so that the node has no
  // padding inside: a page holds one per block element.
  Para* next;     // next sibling; null for the last
  Para* parent;   // enclosing node; null at the top level
  Para* child;    // first child; null for a leaf
  char* text;     // owned TaggedText, NUL-terminated; null for most containers
  char* attrs;    // owned attribute text of the start tag; null when none
  char** itemsBefore;     // owned list of items (comments, unknown tags) before the start tag
  char** itemsBeforeEnd;  // the same before the end tag
  int32_t id;         // pre-order serial number
  uint32_t flags;     // kParaFromIsindex, kParaImplicit, kParaCentred
  uint16_t length;    // bytes of text, NUL excluded
  uint16_t capacity;  // edits grow the buffer before length reaches it; the
                      // buffer always holds capacity + 1 bytes
  uint8_t code;       // tag code
};

// Para flag bits.
constexpr uint32_t kParaFromIsindex = 1u << 0;  // FORM made from ISINDEX
constexpr uint32_t kParaImplicit = 1u << 1;     // continues the previous node; no start tag
constexpr uint32_t kParaCentred = 1u << 2;      // a centring item stood just before it

// A zero-filled, unlinked node; codes 0x50 and up get an empty text buffer
// of capacity 9.
Para* ParaNew(int code, Para* parent);
// Frees a sibling chain with every subtree, texts, attribute texts and item
// lists. Iterative, so any depth is safe.
void html_free_paras(Para* first);
// Frees a null-terminated list of owned strings.
void html_free_list(char** list);
