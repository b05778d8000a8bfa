// Undo recording: the push with its modified-state bookkeeping, the typing
// merge and grouping.
#include "document/undo.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/services.h"
#include "html/lhtml.h"

namespace {

// Keeps a document's undo and redo history as two linked lists, newest record first, where a group
// record owns a nested list of its own. Changes enter through UndoPush, which fills a record,
// marks whether the document was clean before it, and drops the redo list when the change is a new
// edit. Typing first tries to extend the newest typing record and is pushed only when it does not
// fit. A command that makes several records notes the newest one beforehand and folds whatever
// came after it into one group. Text changes within one paragraph are also reported to an optional
// shift hook.
UndoShiftHook shiftHook = nullptr;

int TaggedLength(const char* s) { return s ? html_text_len(s) : 0; }

void Shift(DocInfo* doc, int32_t id, int32_t start, int32_t end, const char* removed) {
  if (shiftHook) shiftHook(doc, id, start, end, removed ? removed : "");
}

// Selects the records whose text change stays within one paragraph, which are the ones UndoPush
// reports to the shift hook. A null saved passes; saved text holding a block item does not.
bool SingleParaText(int32_t kind, int32_t startId, int32_t endId, const char* saved) {
  return (kind == kUndoReplace || kind == kUndoTyping || kind == kUndoTagEdit) && startId == endId &&
         (!saved || TaggedFirstBlockItem(saved) == -1);
}

void UpdateMenus(DocInfo* doc) {
  DocServices& s = DocServicesGet();
  if (s.docRefreshMenus) s.docRefreshMenus(doc);
}

// The newest record, descending into groups.
UndoRecord* Innermost(UndoRecord* r) {
  while (r && r->kind == kUndoGroup && r->group) r = r->group;
  // A group without members is returned itself, and an empty list gives null.
  return r;
}

bool HasTagItem(const char* s) {
  if (!s) return false;
  // Advancing by at least one byte keeps the loop from stalling if an item length comes back as
  // zero.
  for (const char* p = s; *p; p += std::max(1, html_item_len(p)))
    if (static_cast<unsigned char>(*p) == kTagByte) return true;
  return false;
}

}  // namespace

void UndoSetShiftHook(UndoShiftHook hook) { shiftHook = hook; }

namespace {
UndoFramesetHook framesetHook = nullptr;
}  // namespace
void UndoSetFramesetHook(UndoFramesetHook hook) { framesetHook = hook; }
UndoFramesetHook UndoFramesetHookGet() { return framesetHook; }

namespace {
UndoSourceHook sourceHook = nullptr;
}  // namespace
void UndoSetSourceHook(UndoSourceHook hook) { sourceHook = hook; }
UndoSourceHook UndoSourceHookGet() { return sourceHook; }

// Owns saved and group from the moment of the call, so both are freed even when there is no
// document. The returned record belongs to the list and must not be freed by the caller.
UndoRecord* UndoPush(DocInfo* doc, bool redo, int32_t kind, int32_t startId, int32_t startOffset, int32_t endId,
                     int32_t endOffset, char* saved, UndoRecord* group) {
  if (!doc) {
    delete[] saved;
    UndoFreeChain(group);
    return nullptr;
  }
  UndoRecord* r = new UndoRecord();
  if (redo) {
    // With redo set, the undo list is left alone, because undoing one change must not discard the
    // older ones.
    const bool update = !doc->redoList || !doc->undoList;
    r->next = doc->redoList;
    doc->redoList = r;
    if (update) UpdateMenus(doc);
  } else {
    const bool wasEmpty = !doc->undoList;
    const bool hadRedo = doc->redoList != nullptr;
    // The document was clean before this change if nothing was recorded and kDocSavedOnce is
    // unset, or if the newest record is the save point. This has to be read before the new record
    // becomes the list head.
    if ((wasEmpty && !(doc->flags & kDocSavedOnce)) || (doc->undoList && (doc->undoList->flags & kUndoSavePoint)))
      r->flags |= kUndoWasClean;
    r->next = doc->undoList;
    doc->undoList = r;
    UndoFreeChain(doc->redoList);
    doc->redoList = nullptr;
    if (wasEmpty || hadRedo) UpdateMenus(doc);
  }
  r->kind = kind;
  r->startId = startId;
  r->startOffset = startOffset;
  r->endId = endId;
  r->endOffset = endOffset;
  r->group = group;
  r->saved = saved;
  doc->flags &= ~kDocTypingRecorded;
  if (SingleParaText(kind, startId, endId, saved)) Shift(doc, startId, startOffset, endOffset, saved);
  return r;
}

UndoRecord* UndoRecordTagEdit(DocInfo* doc, bool redo, int32_t startId, int32_t startOffset, int32_t endId,
                              int32_t endOffset, char* saved) {
  return UndoPush(doc, redo, kUndoTagEdit, startId, startOffset, endId, endOffset, saved, nullptr);
}

UndoRecord* UndoRecordInsert(DocInfo* doc, bool redo) {
  return UndoPush(doc, redo, kUndoInsertAtStart, 0, 0, 0, 0, nullptr, nullptr);
}

// For consecutive undo records of the same kind the first is kept and the new value freed, since
// the first already holds the value from before the whole run. Null is then returned although the
// change is covered.
UndoRecord* UndoRecordHeader(DocInfo* doc, bool redo, int32_t kind, char* value) {
  if (!doc) return nullptr;
  if (!redo && doc->undoList && doc->undoList->kind == kind) {
    delete[] value;
    return nullptr;
  }
  return UndoPush(doc, redo, kind, 0, 0, 0, 0, value, nullptr);
}

void UndoRecordTyping(DocInfo* doc, bool redo, int32_t startId, int32_t startOffset, int32_t endId,
                      int32_t endOffset, char* saved) {
  if (!doc) {
    delete[] saved;
    return;
  }
  // The merging paths below return without reaching UndoPush, so the flag is cleared here too.
  doc->flags &= ~kDocTypingRecorded;
  UndoRecord* outer = redo ? doc->redoList : doc->undoList;
  UndoRecord* r = Innermost(outer);
  // The boundary is read from the list head, where UndoBreakTyping sets it, and not from the
  // record found inside a group.
  const bool boundary = outer && (outer->flags & kUndoTypingBoundary);
  if (r && r->kind == kUndoTyping && !boundary && startId == endId) {
    const int savedLen = TaggedLength(saved);
    // Continued typing.
    if (r->endId == startId && r->endOffset == startOffset && savedLen == 0 && startOffset != endOffset) {
      // A run of 5 to 8 followed by typing from 8 to 9 becomes 5 to 9.
      r->endId = endId;
      r->endOffset = endOffset;
      delete[] saved;
      Shift(doc, startId, startOffset, endOffset, "");
      return;
    }
    // Deleting the last typed character.
    if (r->endId == startId && endOffset <= r->endOffset && r->endOffset == startOffset + 1 &&
        startOffset >= r->startOffset && endOffset - savedLen >= r->startOffset && savedLen == 1 &&
        startOffset == endOffset) {
      // The deleted character was typed within this run, so its text need not be kept. With a run
      // of 5 to 9, a deletion at 8 leaves 5 to 8. A run of 5 to 6 fails the test, as 5 - 1 is
      // below 5, and the deletion gets its own record.
      Shift(doc, startId, startOffset, endOffset, saved);
      r->endId = startId;
      r->endOffset = startOffset;
      delete[] saved;
      return;
    }
    // Deleting just before the typed run.
    if (r->endId == startId && startOffset == endOffset && endOffset <= r->endOffset && saved && !HasTagItem(saved) &&
        startOffset + savedLen == r->startOffset && r->startId == startId) {
      // The hook reads saved, so it runs before saved is freed.
      Shift(doc, startId, startOffset, endOffset, saved);
      const int oldLen = TaggedLength(r->saved);
      char* merged = new char[static_cast<size_t>(savedLen + oldLen) + 1];
      // The newly removed text stood to the left of what was removed earlier, so it goes first.
      std::memcpy(merged, saved, static_cast<size_t>(savedLen));
      if (r->saved) std::memcpy(merged + savedLen, r->saved, static_cast<size_t>(oldLen));
      merged[savedLen + oldLen] = 0;
      delete[] r->saved;
      delete[] saved;
      r->saved = merged;
      r->startId = r->endId = startId;
      // Uses the old start, so it must precede the next assignment. For a run of 5 to 9, deleting
      // the character at 4 gives 4 to 8.
      r->endOffset -= r->startOffset - startOffset;
      r->startOffset = startOffset;
      return;
    }
  }
  UndoPush(doc, redo, kUndoTyping, startId, startOffset, endId, endOffset, saved, nullptr);
}

namespace {
// Moves the records newer than since into one group that takes their place. With C, B, A from
// newest to oldest and since at A, the group holds C and B and its next is A. A null since folds
// the whole list.
void Fold(DocInfo* doc, bool redo, UndoRecord* since, bool always, int32_t sId, int32_t sOff, int32_t eId,
          int32_t eOff) {
  UndoRecord** list = redo ? &doc->redoList : &doc->undoList;
  UndoRecord* newest = *list;
  // Without always, a single new record stays as it is, because a group around it would add
  // nothing.
  if (!always && (newest == since || (newest && UndoChainHas(newest->next, since)))) return;
  UndoRecord* cut = nullptr;
  for (UndoRecord* r = newest; r; r = r->next) {
    if (r->next == since) {
      cut = r;
      break;
    }
  }
  if (!cut || newest == since) {
    // Reached when since is not on the list or, with always set, when nothing was recorded after
    // it. The list is unchanged at this point.
    ReportInternalError(redo ? "Undo Multiple is in an impossible state(2)" : "Undo Multiple is in an impossible state");
    return;
  }
  // Ending the chain here keeps since and older records out of the group, which would otherwise
  // free them a second time.
  cut->next = nullptr;
  *list = since;
  // The push must not free the redo list that holds the folded records'
  // origin: only an undo-list push frees it, and that is the list itself.
  UndoRecord* keepRedo = nullptr;
  if (!redo) {
    keepRedo = doc->redoList;
    doc->redoList = nullptr;
  }
  UndoPush(doc, redo, kUndoGroup, sId, sOff, eId, eOff, nullptr, newest);
  if (!redo) {
    UndoFreeChain(doc->redoList);
    doc->redoList = keepRedo;
  }
  // The group keeps the clean state of its oldest record.
  UndoRecord* oldest = newest;
  while (oldest->next) oldest = oldest->next;
  UndoRecord* g = *list;
  g->flags = (g->flags & ~kUndoWasClean) | (oldest->flags & kUndoWasClean);
}
}  // namespace

// Stores offsets of -1 in the group in place of a selection.
void UndoGroupSince(DocInfo* doc, bool redo, UndoRecord* since) {
  if (doc) Fold(doc, redo, since, false, 0, -1, 0, -1);
}

void UndoGroupSinceSel(DocInfo* doc, bool redo, UndoRecord* since, int32_t startId, int32_t startOffset,
                       int32_t endId, int32_t endOffset) {
  if (doc) Fold(doc, redo, since, true, startId, startOffset, endId, endOffset);
}

void UndoBreakTyping(DocInfo* doc) {
  if (doc && doc->undoList) doc->undoList->flags |= kUndoTypingBoundary;
}

void UndoSetTopFlag(DocInfo* doc, bool redo) {
  if (!doc) return;
  UndoRecord* r = redo ? doc->redoList : doc->undoList;
  if (r) r->flags |= kUndoFramesetRefresh;
}

// Walks next in a loop and recurses only into groups, so stack depth follows nesting and not the
// length of the history.
void UndoFreeChain(UndoRecord* first) {
  while (first) {
    UndoRecord* next = first->next;
    UndoFreeChain(first->group);
    delete[] first->saved;
    delete first;
    first = next;
  }
}

// Follows group links, not next. A null record matches only an empty chain, which is how Fold
// recognises a sole record when since is null.
bool UndoChainHas(const UndoRecord* first, const UndoRecord* record) {
  if (!record) return first == nullptr;
  for (const UndoRecord* r = first; r; r = r->group)
    if (r == record) return true;
  return false;
}

bool UndoTopIsFrameset(const UndoRecord* record) {
  const UndoRecord* r = record;
  while (r && r->kind == kUndoGroup && r->group) r = r->group;
  return r && (r->kind == 25 || r->kind == 26 || r->kind == 27);
}

void DocClearUndo(DocInfo* doc) {
  if (!doc) return;
  UndoFreeChain(doc->undoList);
  UndoFreeChain(doc->redoList);
  doc->undoList = doc->redoList = nullptr;
  UpdateMenus(doc);
}

// Earlier clean marks on both lists no longer describe the saved state, so they go first. The next
// UndoPush finds the new save point at the head and marks its record as made on a clean document.
void UndoMarkSavePoint(DocInfo* doc) {
  if (!doc) return;
  for (UndoRecord* list : {doc->undoList, doc->redoList})
    for (UndoRecord* r = list; r; r = r->next) r->flags &= ~(kUndoWasClean | kUndoSavePoint);
  if (doc->undoList) doc->undoList->flags |= kUndoSavePoint;
}

// Follows next only, so a group counts as one.
int UndoCount(const UndoRecord* first) {
  int n = 0;
  for (const UndoRecord* r = first; r; r = r->next) ++n;
  return n;
}

namespace {
// Returns true only if older records were actually freed.
bool FreeAllButNewest(UndoRecord* newest) {
  if (!newest || !newest->next) return false;
  UndoFreeChain(newest->next);
  newest->next = nullptr;
  return true;
}
}  // namespace

void UndoServicesFill(DocServices* s) {
  s->undoFreeList = UndoFreeChain;
  s->undoFreeAllButNewest = FreeAllButNewest;
  s->undoMarkSavePoint = UndoMarkSavePoint;
  s->docClearUndo = DocClearUndo;
}
