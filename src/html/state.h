// Working state of one parse, shared by the tokenizer, the document steps
// and the paragraph tree builder. Private to the library.
#pragma once
#include <string>
#include <vector>

#include "html/lhtml.h"

// State flag bits.
constexpr unsigned kStCentring = 1u << 0;
constexpr unsigned kStHtmlImplied = 1u << 3;
constexpr unsigned kStBodyImplied = 1u << 4;
constexpr unsigned kStCapture = 1u << 5;
constexpr unsigned kStTooComplex = 1u << 7;
constexpr unsigned kStSsiComment = 1u << 8;
constexpr unsigned kStInternalReported = 1u << 9;  // one internal-error box per parse

constexpr int kBlockSize = 4096;
constexpr int kMaxAttrText = 32800;
constexpr int kMaxCommentText = 61600;
constexpr int kMaxNameLength = 79;
constexpr int kMaxDigits = 19;
// Memory in proportion to the input: every node but a few takes input of
// its own, and the items a continuing text copies from the one before (a
// preformatted line reopens what the line before left open) are limited to
// this many bytes per input byte, over a small allowance. Parsing N bytes
// so makes at most 2 N + 16 nodes holding at most 256 N + 256 KB bytes.
constexpr size_t kReopenBytesPerInputByte = 16;
constexpr size_t kReopenAllowance = 65536;

struct OpenEntry {
  int code;
  int offset;  // of its start item in the text being built, or -1
};

// Where a list of the document ends, so that adding to it takes constant
// time (a page may carry thousands of head items).
struct ListEnd {
  char*** list = nullptr;    // the field holding the list
  char** block = nullptr;    // its allocation when last seen
  size_t count = 0;          // items in it
  size_t capacity = 0;       // pointers the block holds, the terminating null included
};

struct HtmlState {
  HtmlErrorCallback errorCb = nullptr;
  void* ud = nullptr;
  std::vector<unsigned char> pushback;  // token bytes given back; the last comes out first
  std::vector<OpenEntry> stack;         // open elements, innermost last
  int raw = 0;
  int nextId = 0;
  HtmlDoc* doc = nullptr;
  Para* filling = nullptr;  // text node being filled, for the position-aware reader
  int fillCount = 0;
  HtmlCharReader charReader = nullptr;
  HtmlLineReader lineReader = nullptr;
  HtmlBlockReader blockReader = nullptr;
  bool haveChar = false;
  int pushedChar = 0;
  std::vector<char> block;
  int blockPos = 0, blockCount = 0, lastBlockSize = kBlockSize;
  bool eof = false;
  std::string pendingAnchor;  // a whole A item, or empty
  unsigned flags = 0;
  int levels = 0;  // active html_build_paras calls
  bool error12 = false;
  size_t bytesIn = 0;        // input bytes read so far
  size_t reopenedBytes = 0;  // item bytes copied into continuing texts so far
  std::string textBuf;       // the text being read, reused from text to text
  bool textBufBusy = false;
  // What a tag read so far and its attribute text, reused from tag to tag
  // (tags are read one at a time, never one inside another).
  std::string tagText, tagAttrs;
  std::vector<ListEnd> listEnds;  // of the document's lists added to in this parse
  ListEnd nodeListEnd{};          // of the node list added to last

  int depth() const { return static_cast<int>(stack.size()); }
  int top() const { return stack.empty() ? -1 : stack.back().code; }
};

// Tokenizer (tokenizer.cpp).
int html_read_char(HtmlState* s);
int html_next_token_slow(HtmlState* s);
// The next token: a text byte, kTagByte before an item's header, -1 at the
// end. A plain text byte of the current block (none given back, no
// reference or tag starting) is taken inline; the rest goes the long way.
inline int html_next_token(HtmlState* s) {
  if (s->pushback.empty() && !s->haveChar && s->blockPos < s->blockCount) {
    const unsigned char c = static_cast<unsigned char>(s->block[static_cast<size_t>(s->blockPos)]);
    if (c != 0 && c < 0x7F && c != '&' && c != '<') {
      ++s->blockPos;
      ++s->bytesIn;
      return c;
    }
  }
  return html_next_token_slow(s);
}
void html_push_token(HtmlState* s, int byte);
void html_push_item(HtmlState* s, int code, int attrLen);
void html_push_bytes(HtmlState* s, const char* bytes, size_t n);  // n bytes, first comes out first
void html_push_open(HtmlState* s, int code);
bool html_pop_end(HtmlState* s, int attrLen, int expected);
void html_report(HtmlState* s, int code, int arg);
void html_internal(HtmlState* s, const char* text);
// Reads n attribute bytes of an item whose header was read.
void html_read_attrs(HtmlState* s, int n, std::string* out);
void html_skip_attrs(HtmlState* s, int n);
// Reads the header of an item after its 0x7F: returns the code, sets *len.
int html_read_header(HtmlState* s, int* len);
// Skips white-space character tokens; the first other token is given back.
void html_skip_ws_tokens(HtmlState* s);
// The next token without taking it: -1 end, 0..255 a character, or 256 + code
// for an item (len and, for an end item, the ended code through *ended).
int html_peek(HtmlState* s, int* len, int* ended);

// Document steps (parser.cpp).
void html_record(HtmlState* s, int code, int arg);  // 10, 12, 13, 14
void html_read_head_item(HtmlState* s, int code, int attrLen);
void html_parse_body(HtmlState* s);
void html_make_isindex_form(HtmlState* s, Para* form, const char* isindexAttrs);
// Appends m items to a list that lasts the whole parse (the document's or a
// node's), in time for the m items only while end still describes it.
void html_list_append(ListEnd* end, char*** list, char* const* items, size_t m);
// Adds one item to a list the document owns, which nothing else changes
// during the parse: constant time per item.
void html_doc_list_add(HtmlState* s, char*** list, char* item);
char* html_item_string(int code, const std::string& attrs);

// Tree builder (paras.cpp).
Para* html_build_paras(HtmlState* s, Para* parent);
Para* html_new_para(HtmlState* s, int code, Para* parent);
int html_read_frameset(HtmlState* s, int attrLen);
