// Changing a paragraph's text in the tree alone (no edit, no refresh), as
// the re-layout tests and fuzzers do before laying the view out again.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "html/para.h"

// The text holds tag items, NUL bytes included: copied by length. False
// (the text kept) when memory runs out.
inline bool SetParaText(Para* p, const std::string& text) {
  char* copy = static_cast<char*>(myalloc(text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  myfree(p->text);
  p->text = copy;
  p->length = static_cast<uint16_t>(text.size());
  p->capacity = p->length;
  return true;
}
