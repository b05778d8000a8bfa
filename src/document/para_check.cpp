// The paragraph tree's invariant checker (see para_check.h).
#include "document/para_check.h"

#include <cstring>
#include <vector>

#include "html/lhtml.h"

namespace {

std::string where(const Para* p, int expectId) {
  return "node " + std::to_string(expectId) + " (id " + std::to_string(p->id) + ", code " +
         std::to_string(p->code) + "): ";
}

// The result is "" for a sound text, else the first fault found. A null text passes only for codes
// below TAG_P, which can be pure containers.
std::string check_text(const Para* p) {
  if (!p->text) return p->code >= TAG_P ? "text node without text" : "";
  if (p->length >= kMaxTaggedText) return "length " + std::to_string(p->length) + " reaches the limit";
  // This precedes the read at text[length]: SetText allocates capacity + 1 bytes, so a length
  // equal to the capacity still leaves room for the terminator.
  if (p->capacity < p->length) return "capacity below length";
  if (p->text[p->length] != '\0') return "text not terminated at its length";
  if (!html_tagged_valid(p->text, p->length)) return "malformed tag items";
  int open = 0;
  for (const char* q = p->text; q < p->text + p->length;) {
    if (static_cast<unsigned char>(*q) == kTagByte) {
      int code = static_cast<unsigned char>(q[3]);
      bool endItem = code == TAG_END;
      // An end item names the element it closes in its first attribute byte; -1 stands for an end
      // item that carries none.
      int ended = endItem && html_item_attr_len(q) >= 1 ? static_cast<unsigned char>(q[4]) : -1;
      if ((!endItem && html_is_block(code)) || (endItem && html_is_block(ended)))
        return "block item inside a text";
      if (endItem) {
        // Only the depth is counted: codes are not paired, and items still open at the end of the
        // text pass.
        if (--open < 0) return "end item without its start";
      } else if (html_tag_has_end(code)) {
        ++open;
      }
      // Four bytes precede the attributes, so an item with two attribute bytes advances q by 6.
      q += html_item_attr_len(q) + 4;
    } else {
      ++q;
    }
  }
  return "";
}

}  // namespace

// A null root passes as an empty tree.
std::string ParaTreeCheck(const Para* root) {
  int expect = 0;
  // Pre-order walk: a node, its children, then its next sibling.
  for (const Para* p = root; p; p = p->next) {
    if (p->parent) return where(p, expect) + "top-level node with a parent";
  }
  std::vector<const Para*> pending;
  for (const Para* p = root; p; p = p->next) pending.push_back(p);
  // Iterative pre-order using an explicit stack of siblings (pushed in reverse).
  std::vector<const Para*> todo(pending.rbegin(), pending.rend());
  while (!todo.empty()) {
    const Para* p = todo.back();
    todo.pop_back();
    if (p->id != expect) return where(p, expect) + "id out of pre-order";
    std::string t = check_text(p);
    if (!t.empty()) return where(p, expect) + t;
    std::vector<const Para*> kids;
    for (const Para* c = p->child; c; c = c->next) {
      if (c->parent != p) return where(c, expect + 1) + "child whose parent is another node";
      kids.push_back(c);
    }
    // Reversed so that the first child is popped next, before p's own later siblings. For A with
    // children B and C, then D, the pops run A, B, C, D and must carry ids 0 to 3.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
    ++expect;
  }
  return "";
}
