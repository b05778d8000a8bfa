// Undo records of a page: every change is recorded by paragraph ids, text
// offsets and the text it removed, on the page's undo list (or, while an
// undo is replayed, on its redo list). Typing merges into one record; a
// command's several records fold into one group.
#pragma once
#include <cstdint>

struct DocInfo;
struct DocServices;

enum UndoKind : int32_t {
  kUndoReplace = 0,
  kUndoTyping = 1,
  kUndoParaAttrs = 2,
  kUndoTypeStyle = 3,
  kUndoParaReinsert = 4,
  kUndoParaCode = 5,
  kUndoParaLevel = 6,
  kUndoTitle = 7,
  kUndoUpLink = 8,
  kUndoMiniWebRoot = 9,
  kUndoStyleLink = 10,
  kUndoGroup = 11,
  kUndoTagEdit = 12,
  kUndoInsertAtStart = 13,
  kUndoHeadItem = 21,
  kUndoSpelling = 24,
  kUndoFramesetText = 25,
  kUndoFrameInsertNodes = 26,  // startOffset insert position, endOffset new position, startId count
  kUndoFrameDeleteNodes = 27,  // startOffset delete position, endOffset delete serial, startId count
  kUndoSourceApply = 30,       // the page rebuilt from its HTML source; saved = the page's HTML before
};

struct UndoRecord {
  UndoRecord* next = nullptr;   // the next older record
  UndoRecord* group = nullptr;  // a group's records, newest first
  int32_t kind = 0;
  uint32_t flags = 0;           // kUndo* bits
  int32_t startId = 0;
  int32_t startOffset = 0;
  int32_t endId = 0;
  int32_t endOffset = 0;
  char* saved = nullptr;        // owned; the removed tagged text or previous value
};

constexpr uint32_t kUndoWasClean = 1u << 0;
constexpr uint32_t kUndoTypingBoundary = 1u << 1;
constexpr uint32_t kUndoSavePoint = 1u << 2;
constexpr uint32_t kUndoChunkyReplay = 1u << 3;
constexpr uint32_t kUndoFramesetRefresh = 1u << 4;

// Most bytes a replaced selection may hold and still be recorded.
constexpr int kUndoSelectionLimit = 64035;

// Takes ownership of saved and group.
UndoRecord* UndoPush(DocInfo* doc, bool redo, int32_t kind, int32_t startId, int32_t startOffset, int32_t endId,
                     int32_t endOffset, char* saved, UndoRecord* group);
UndoRecord* UndoRecordTagEdit(DocInfo* doc, bool redo, int32_t startId, int32_t startOffset, int32_t endId,
                              int32_t endOffset, char* saved);
UndoRecord* UndoRecordInsert(DocInfo* doc, bool redo);
UndoRecord* UndoRecordHeader(DocInfo* doc, bool redo, int32_t kind, char* value);
// Records typing, merging into the newest typing record when it continues it.
void UndoRecordTyping(DocInfo* doc, bool redo, int32_t startId, int32_t startOffset, int32_t endId,
                      int32_t endOffset, char* saved);
void UndoGroupSince(DocInfo* doc, bool redo, UndoRecord* since);
void UndoGroupSinceSel(DocInfo* doc, bool redo, UndoRecord* since, int32_t startId, int32_t startOffset,
                       int32_t endId, int32_t endOffset);
void UndoBreakTyping(DocInfo* doc);
void UndoSetTopFlag(DocInfo* doc, bool redo);
void UndoFreeChain(UndoRecord* first);
bool UndoChainHas(const UndoRecord* first, const UndoRecord* record);
bool UndoTopIsFrameset(const UndoRecord* record);
// Both lists emptied.
void DocClearUndo(DocInfo* doc);
// Clears wasClean everywhere and makes the newest undo record the save point.
void UndoMarkSavePoint(DocInfo* doc);
// Records in a chain, group members counted.
int UndoCount(const UndoRecord* first);
// Fills the undo services of the page records (freeing, save point, clearing).
void UndoServicesFill(DocServices* services);

// Process-wide switch: shifts of inline objects after a recorded text change
// are the view layer's (installed by it; unset, nothing to shift).
// Process-wide switch: the replay of frameset text records is the frame
// module's (installed at start-up; unset, such a record only beeps).
using UndoFramesetHook = void (*)(DocInfo* doc, UndoRecord* record, bool redo);
void UndoSetFramesetHook(UndoFramesetHook hook);
UndoFramesetHook UndoFramesetHookGet();
// Replays a page rebuilt from its source (the source window installs it).
using UndoSourceHook = void (*)(DocInfo* doc, UndoRecord* record, bool redo);
void UndoSetSourceHook(UndoSourceHook hook);
UndoSourceHook UndoSourceHookGet();

using UndoShiftHook = void (*)(DocInfo* doc, int32_t paraId, int32_t start, int32_t end, const char* removed);
void UndoSetShiftHook(UndoShiftHook hook);
