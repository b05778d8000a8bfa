// The paragraph tree of a page: copying, numbering and deferred freeing of
// nodes, list copies, block-item scans of tagged text, the editor's item
// tests, and the shared export buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "html/para.h"

struct DocInfo;

// Deep copy of a sibling chain: texts (capacity + 1 bytes), attributes,
// itemsBefore, ids and codes; flags and itemsBeforeEnd start empty.
Para* ParaCopyTree(const Para* first, Para* parent);
// The copy made for a new page from an existing one: texts, attributes, ids,
// codes and the fromIsindex and implicit flags; no item lists.
Para* ParaCopyTreeFlags(const Para* first, Para* parent);
// A copy that keeps everything (flags and both item lists), so that a page
// record copied from a parsed document writes the same bytes.
Para* ParaCopyTreeWhole(const Para* first, Para* parent);
// Hands a whole chain to the deferred free list.
void ParaFreeLater(Para* first);
// Idle callback: frees at most 100 nodes of the deferred list.
void ParaFreePending();
// Nodes waiting on the deferred list.
size_t ParaPendingCount();
// Numbers every node of the chain in pre-order from 0.
void ParaRenumber(Para* root);
// Numbers `from` as id and every node after it in document order on from
// there (the nodes before it keep theirs).
void ParaRenumberFrom(Para* from, int32_t id);
void PageRenumberParas(DocInfo* doc);
// While on, nodes linked into PRE, LISTING or PLAINTEXT by insertion get
// the implicit flag.
extern bool implicitMode;
void ParaSetImplicitMode(bool on);

// Copies of null-terminated string lists, lists of tagged texts and
// zero-terminated 16-bit and byte arrays; null gives null. Long texts are
// copied whole.
char** StrListDup(char* const* list);
char** TaggedListDup(char* const* list);
uint16_t* CodeListDup(const uint16_t* list);
// The argument bytes of a code list: count entries and the closing 0.
uint8_t* ByteListDup(const uint8_t* list, size_t count);
size_t CodeListCount(const uint16_t* list);
// Frees a string list made by these.
void StrListFree(char** list);

// Block items in tagged text (a block code, or the end of one).
int TaggedFirstBlockItem(const char* text);
const char* TaggedAfterLastBlockItem(const char* text);
int TaggedLastBlockItem(const char* text);

// The "Show Java Windows" preference the item tests read (default on).
extern int showJavaWindows;
bool ParaItemIsJavaApplet(const char* p);
bool ParaItemVisible(const char* p);
bool ParaItemInlineVisible(const char* p);
int ParaItemSpan(const char* p);

// The shared export buffer (grows by 1024 up to 65503 bytes, never beyond).
struct ParaOutBufRec {
  char* data;
  uint32_t length;
  uint32_t capacity;
  uint32_t prefixLength;
  bool truncated;  // a byte was dropped at the cap since the last reset
};
extern ParaOutBufRec ParaOutBuf;
constexpr uint32_t kParaOutBufMax = 65503;
void ParaBufReset();
void ParaBufPutc(int byte);
void ParaBufPuts(const char* s);
void ParaBufPutn(const char* bytes, size_t n);
void ParaBufNewline();
void ParaBufStartTag(int code, const char* attrs);
void ParaBufEndTag(int code);
// Ends the result with a NUL that always fits (dropping the last byte if it
// must) and returns it.
const char* ParaBufFinish();
uint32_t ParaBufLen();
void ParaBufFree();
