// The HTML library: character, entity and element tables, the TaggedText
// format and its walkers, the attribute API, the parser (tokenizer, document
// structure, paragraph tree with nesting repair) and the writer.
#pragma once
#include <string>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/encoding.h"
#include "base/namevalue.h"
#include "html/para.h"

// ---- Process-wide settings and hooks --------------------------------------

// "Conform": strict parsing and lean writing. "NoTrans": 2 turns the
// writer's entity escaping off. The shell sets both from the preferences.
extern int htmlConform;
extern int htmlNoTrans;

// Where html_log lines go; installed by the shell at start-up.
using HtmlLogHook = void (*)(const char* line);
extern HtmlLogHook htmlLogHook;
int html_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Every repair the parser reports (an error code and its element) also goes
// to the log as one line, "HTML mended: " and the code's text, whether or
// not the caller gave an error callback.
void html_log_repair(int code, int arg);

// ---- Tag codes -------------------------------------------------------------

enum : uint8_t {
  TAG_HTML = 0, TAG_BODY = 1, TAG_HEAD = 2, TAG_FRAMESET = 3, TAG_FRAME = 4, TAG_NOFRAMES = 5,
  TAG_ISINDEX = 16, TAG_LINK = 17, TAG_BASE = 18, TAG_META = 19, TAG_TITLE = 20,
  TAG_SCRIPT = 22, TAG_STYLE = 23,
  TAG_COMMENT = 0x20,
  TAG_DL = 49, TAG_OL = 50, TAG_UL = 51, TAG_TABLE = 53, TAG_BLOCKQUOTE = 54, TAG_LISTING = 55,
  TAG_PRE = 56, TAG_PLAINTEXT = 57, TAG_ADDRESS = 58, TAG_DIV = 59, TAG_CENTER = 60, TAG_DD = 61,
  TAG_DT = 62, TAG_LI = 63, TAG_TH = 64, TAG_TD = 65, TAG_TR = 66, TAG_THEAD = 67,
  TAG_TBODY = 68, TAG_TFOOT = 69, TAG_COLGROUP = 70, TAG_COL = 71, TAG_FORM = 72,
  TAG_H1 = 73, TAG_H7 = 79, TAG_P = 80, TAG_CAPTION = 82,
  TAG_A = 88, TAG_IMG = 89, TAG_EMBED = 90, TAG_APPLET = 91, TAG_PARAM = 92, TAG_OBJECT = 93,
  TAG_MAP = 94, TAG_AREA = 95, TAG_MARQUEE = 96, TAG_SPACER = 97, TAG_BR = 100,
  TAG_CENTRE_ITEM = 0x67, TAG_FONT = 104, TAG_HR = 108, TAG_TAB = 109, TAG_B = 112,
  TAG_Q = 136, TAG_INPUT = 160, TAG_TEXTAREA = 161, TAG_SELECT = 162, TAG_OPTION = 163,
  TAG_END = 0xFD, TAG_UNKNOWN = 0xFE, TAG_INTERNAL = 0xFF,
};

// Byte that begins a tag item inside TaggedText.
constexpr unsigned char kTagByte = 0x7F;
// Largest TaggedText buffer, NUL included.
constexpr int kMaxTaggedText = 65503;
// A text longer than this is split.
constexpr int kParaSplitLength = 64035;
// Nesting limit of the paragraph tree builders.
constexpr int kMaxNestLevels = 400;

// ---- Tables ----------------------------------------------------------------

struct HtmlEntity {
  const char* name;  // first character is a flag: '&' written by name, '@' numerically
  unsigned char code;
};
struct HtmlElement {
  const char* name;
  unsigned char code;
  unsigned char flags;  // bit 0: has an end tag
};
constexpr int kHtmlEntityCount = 107;
constexpr int kHtmlElementCount = 98;
extern const HtmlEntity HtmlEntityTable[kHtmlEntityCount];
extern const HtmlElement HtmlElementTable[kHtmlElementCount];
extern unsigned char HtmlCharClass[256];

void html_init_tables();
void html_tables_free();
const HtmlEntity* html_entity_table();
// Code-to-entity index (the writer's): the stored name ("&..." or "@...") or null.
const char* html_entity_for_code(int code);

// ---- Characters ------------------------------------------------------------

// Tab, line feed, carriage return and blank (the same for every table).
inline int html_isspace(int c) {
  c &= 0xFF;
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
const char* html_skip_space(const char* p);
// End of a run of ordinary characters; the position itself at a NUL.
const char* html_word_end(const char* p, int keepSoftHyphen);
int html_entity_index(const char* name);
int html_entity_code(const char* name);
// Decimal character reference to a Windows-1252 code ('?' when it has none).
int html_numeric_char(const char* digits);

// ---- Elements --------------------------------------------------------------

int html_tag_index(const char* name);
int html_tag_code(const char* name);
// html_tag_code for a name of n letters and digits already in upper case
// (the tokenizer folds it as it reads).
int html_tag_code_upper(const char* upper, size_t n);
const char* html_tag_name(int code);
int html_tag_has_end(int code);
int html_is_block(int code);

// ---- Items -----------------------------------------------------------------

int html_item_len(const char* p);
int html_item_span(const char* p);
const char* html_skip_element(const char* p);
int html_text_len(const char* text);
const char* html_text_end(const char* text);
int html_item_code(const char* p);
// Attribute length N of the item at p.
inline int html_item_attr_len(const char* p) {
  return (static_cast<unsigned char>(p[1]) << 8) | static_cast<unsigned char>(p[2]);
}
int html_text_is_plain(const char* s);
char* html_make_tag(char* buf, int code);
char* html_make_tag_attrs(char* buf, int code, const char* attrs);
char* html_make_end_tag(char* buf, int code);
int html_put_tag(char* buf, int offset, int code, const char* attrs);
int html_is_form_field(const char* p);
int html_item_is_visible(const char* p);
int html_item_matches(const char* p, const Para* para);
int html_items_balanced(const char* text, int count);
int html_in_pre(const Para* p);
int html_para_within(const Para* p, int code);
// Whether len bytes form well-made TaggedText: every item lies whole inside
// them, no NUL stands inside, and no attribute text holds a NUL. Tagged text
// from outside the parser (clipboard, undo payloads) is checked with it first.
int html_tagged_valid(const char* text, size_t len);

// ---- Attributes (and attribute lists) ---------------------------------------
// A quoted value holds its own quote character as "&quot;" (or "&#39;" in
// single quotes); the readers below give it back decoded.

const char* html_find_attr(const char* attrs, int length, int code, char* buf, int size,
                           const char* name, const char** after);
int html_item_attr(const char* item, char* buf, int size, const char* name);
const char* html_item_find_attr(const char* item, char* buf, int size, const char* name,
                                const char** after);
int html_attr(const char* attrs, int code, char* buf, int size, const char* name);
void html_replace_attr(char* item, const char* name, const char* value);

NameValueList* html_attr_list_new(int code);
void html_attr_list_fill(NameValueList* list, const char* attrs, int length);
NameValueList* html_attr_list_parse(int code, const char* attrs);
NameValueList* html_item_attr_list(const char* item);
int html_attr_list_get(const NameValueList* list, char* buf, int size, const char* name);
char* html_attr_list_alloc(const NameValueList* list, int extra);
char* html_attr_list_write(const NameValueList* list, char* buf);
char* html_attr_list_text(const NameValueList* list);
int html_attr_list_make_item(const NameValueList* list, char* out, const char* content,
                             int contentLength);
struct HtmlNameEntry {
  const char* name;
  intptr_t unused;
};
char* html_strip_attrs(char* out, const char* attrs, int length, const HtmlNameEntry* names);
char* html_strip_item_attrs(char* out, const char* item, const HtmlNameEntry* names);

struct TagNesting {
  unsigned char* codes;
  const char** items;
  uint16_t count;
  uint16_t capacity;
};
const char* FindNesting(const Para* para, int offset, TagNesting* nest);
const char* html_nesting_at(const Para* para, int offset, TagNesting* nest);
int html_nesting_has(const Para* para, int offset, int code);

// ---- Parsed document -------------------------------------------------------

struct HtmlDoc {
  char* url;
  char* url2;             // carried for the page record
  char* title;
  char** oldTitles;
  char* styleSheet;
  char* upUrl;
  char* nextUrl;
  char** links;
  char* baseHref;
  char* baseTarget;
  char** leadingComments;
  char** headItems;       // TaggedText items
  uint16_t* headErrors;   // zero-terminated
  uint8_t* headErrorArgs;
  uint16_t* endErrors;
  uint8_t* endErrorArgs;
  char** outerComments;
  char* bodyAttrs;
  char** oldBodyAttrs;
  uint32_t flags;         // kDoc* bits
  char* frameset;         // TaggedText
  Para* body;
  char* isindexAttrs;
  int user;               // carried for the page record
};
constexpr uint32_t kDocIsindex = 1u << 0;
constexpr uint32_t kDocErrors = 1u << 1;
constexpr uint32_t kDocPageFlag = 1u << 2;
constexpr uint32_t kDocNoframes = 1u << 3;

using HtmlCharReader = int (*)(void* ud);
using HtmlLineReader = int (*)(void* ud, Para* filling, int count);
using HtmlBlockReader = int (*)(void* ud, char* buf, int size);
using HtmlErrorCallback = void (*)(void* ud, int code, int arg);
using HtmlSink = int (*)(void* data, int c);
// Takes n written bytes at once; -1 stops the writing as a failure.
using HtmlBlockSink = int (*)(void* data, const char* bytes, size_t n);
using HtmlWriteCallback = int (*)(void* ud, int c, Para* para, const char* pos);

// Error codes and the texts the source window shows ("%s" takes the element).
const char* html_error_text(int code);

HtmlDoc* html_parse(HtmlDoc* doc, HtmlCharReader reader, void* ud, HtmlErrorCallback cb);
HtmlDoc* html_parse_lines(HtmlDoc* doc, HtmlLineReader reader, void* ud, HtmlErrorCallback cb);
HtmlDoc* html_parse_blocks(HtmlDoc* doc, HtmlBlockReader reader, void* ud, HtmlErrorCallback cb);
// Convenience: parses len bytes of memory.
HtmlDoc* html_parse_bytes(const char* bytes, size_t len, HtmlErrorCallback cb, void* ud);
void html_free_doc(HtmlDoc* doc);

// ---- Writer ----------------------------------------------------------------

constexpr int kHtmlWriteIndent = 1;  // options bit 0
int html_write_doc(HtmlDoc* doc, int writeBase, int options, int lineEnd, HtmlSink sink,
                   void* data);
int html_write_cb(HtmlDoc* doc, int writeBase, int options, int lineEnd, HtmlWriteCallback cb,
                  void* ud);
// The bytes html_write_doc gives, handed over a buffer at a time (no call
// per byte); 0 when the sink failed.
int html_write_blocks(HtmlDoc* doc, int writeBase, int options, HtmlBlockSink sink, void* data);
// Writes beside the path and renames over it only when every byte, the flush
// and the close succeeded: -2 when it cannot be opened, 0 on a failed write
// (the old file stays), 1 on success.
int html_write_file(HtmlDoc* doc, const char* path, int writeBase);
// Appends the written document to *out (no call per byte); the result is
// html_write_doc's.
int html_write_string(HtmlDoc* doc, int writeBase, int options, std::string* out);
char* html_char_escape(int c, char* buf);

// ---- Readers for the parser --------------------------------------------------

struct Text2HtmlState {
  int step;
  FILE* file;
  const char* pending;  // rest of a text being returned
};
int text2html(void* state);
int html_string_reader(void* stringPointer);
int html_stream_reader(void* file);
