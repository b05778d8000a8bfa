// Parses arbitrary bytes, checks the paragraph tree's invariants, writes the
// document back and checks that parsing and writing that text again gives
// the same bytes. Parsing and writing run on a thread with 1 MB of stack
// (none of it may recurse with the input), and the tree of N input bytes
// holds at most 2 N + 16 nodes and 256 N + 256 KB bytes.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"

namespace {
int internalErrors = 0;

int Answer(const XvtModalBox& box) {
  // Only the nesting limit may speak; any other internal error is a finding.
  if (!std::strstr(box.text, "This page is too complex")) {
    std::fprintf(stderr, "unexpected box: %s: %s\n", box.title, box.text);
    ++internalErrors;
  }
  return 1;
}

int Sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return c;
}

std::string Write(HtmlDoc* doc) {
  std::string out;
  html_write_doc(doc, 0, kHtmlWriteIndent, 0, Sink, &out);
  return out;
}

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void CheckTree(const HtmlDoc* doc, size_t inputBytes) {
  int id = doc->body ? doc->body->id : 0;
  const Para* p = doc->body;
  int depth = 0;
  size_t nodes = 0, bytes = 0;
  while (p) {
    ++nodes;
    bytes += sizeof(Para) + (p->text ? p->capacity + 1u : 0u) + (p->extra ? sizeof(ParaExtra) : 0u);
    if (nodes > 2 * inputBytes + 16) Fail("more nodes than the input allows");
    if (bytes > 256 * inputBytes + 262144) Fail("more memory than the input allows");
    if (p->id != id++) Fail("ids not dense pre-order");
    if (p->text) {
      if (p->length >= kMaxTaggedText) Fail("text too long");
      if (p->text[p->length] != 0) Fail("text not NUL-terminated");
      if (!html_tagged_valid(p->text, p->length)) Fail("text not well-made");
      if (p->capacity < p->length) Fail("capacity below length");
    }
    if (p->code == TAG_P || p->code == TAG_CAPTION) {
      if (p->child) Fail("text node with children");
      if (!p->text) Fail("text node without text");
    }
    if (p->child) {
      if (p->child->parent != p) Fail("child's parent link");
      p = p->child;
      ++depth;
      if (depth > 2 * kMaxNestLevels + 8) Fail("tree too deep");
      continue;
    }
    while (p && !p->next) {
      p = p->parent;
      --depth;
    }
    if (p) {
      if (p->next->parent != p->parent) Fail("sibling's parent link");
      p = p->next;
    }
  }
}

struct Job {
  const uint8_t* data;
  size_t size;
};

void* RunOne(void* arg) {
  const Job* job = static_cast<const Job*>(arg);
  HtmlDoc* doc = html_parse_bytes(reinterpret_cast<const char*>(job->data), job->size, nullptr, nullptr);
  CheckTree(doc, job->size);
  std::string w1 = Write(doc);
  html_free_doc(doc);
  HtmlDoc* again = html_parse_bytes(w1.data(), w1.size(), nullptr, nullptr);
  CheckTree(again, w1.size());
  std::string w2 = Write(again);
  html_free_doc(again);
  if (w1 != w2) {
    size_t k = 0;
    while (k < w1.size() && k < w2.size() && w1[k] == w2[k]) ++k;
    std::fprintf(stderr, "not a fixed point at byte %zu\n--- first write:\n%s\n--- second write:\n%s\n", k,
                 w1.c_str(), w2.c_str());
    std::abort();
  }
  return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xvt_dm_set_script(Answer);
  internalErrors = 0;
  Job job{data, size};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  if (pthread_create(&thread, &attr, RunOne, &job) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (internalErrors) std::abort();
  return 0;
}
