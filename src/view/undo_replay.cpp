// Undo and redo: the newest record of a list is replayed on the view; the
// replay records its own inverse on the other list.
#include <cstring>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/services.h"
#include "document/undo.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_win.h"
#include "view/para_attrs.h"
#include "view/caret.h"
#include "document/para_code.h"
#include "document/table_tree.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/table_remetric.h"
#include "view/vpara.h"


namespace {

void ReplayText(View* view, UndoRecord* r, bool redo) {
  DocInfo* doc = view->doc;
  ViewSelectRange(view, r->startId, r->startOffset, r->endId, r->endOffset);
  doc->flags |= kDocReplaying;
  const char* saved = r->saved ? r->saved : "";
  const int len = html_text_len(saved);
  if (len == 0 && SelectionIsCaret(view->selection)) {
    // Nothing to take out and nothing to put back: the inverse is the same
    // empty step, so that redo still has its place.
    UndoRecordTagEdit(doc, redo, r->startId, r->startOffset, r->endId, r->endOffset, nullptr);
  } else {
    ViewInsertTextCore(view, saved, len, redo, false, true, true);
  }
  doc->flags &= ~kDocReplaying;
}

char** HeaderField(DocInfo* doc, int kind) {
  switch (kind) {
    case kUndoTitle: return &doc->title;
    case kUndoUpLink: return &doc->upHref;
    case kUndoMiniWebRoot: return &doc->miniWebRoot;
    case kUndoStyleLink: return &doc->styleHref;
    default: return nullptr;
  }
}

// Groups being replayed: table records inside one leave the layout to its end.
int groupDepth = 0;
bool tableReplayed = false;
// The one row a replay put in or took out since the views were last laid
// out, while nothing else changed the tree: the views take that row alone.
struct PendingRow {
  Para* table = nullptr;
  Para* row = nullptr;
  bool added = false;
} pendingRow;

// Brings the views up to date after records that changed the tree alone.
void FormatAfterTables(DocInfo* doc) {
  const PendingRow p = pendingRow;
  pendingRow = PendingRow{};
  if (p.row && p.added) {
    TableTreeNumberNew(doc, p.row);
    ViewsTableRowInserted(doc, p.table, p.row);
  } else if (p.row) {
    ViewsTableRowRemoved(doc, p.table, p.row);
  }
  DocFormatPendingViews(doc);
}

void ReplayGroup(View* view, UndoRecord* g, bool redo) {
  DocInfo* doc = view->doc;
  // A group reads and sets the selection: the views are brought up to
  // date first after records that changed the tree alone.
  if (tableReplayed) {
    tableReplayed = false;
    FormatAfterTables(doc);
  }
  UndoRecord* since = redo ? doc->redoList : doc->undoList;
  const bool savedSwitch = nestingReportsOff;
  int32_t sId, sOff, eId, eOff;
  if (SelectionIsCaret(view->selection)) {
    sId = eId = PositionParaId(view->caretPos);
    sOff = eOff = view->caretPos.offset;
  } else {
    sId = PositionParaId(view->selection.anchor);
    sOff = view->selection.anchor.offset;
    eId = PositionParaId(view->selection.end);
    eOff = view->selection.end.offset;
  }
  ViewHideSelection(view, &view->selection);
  // A group of many runs (a long paste) defers the views' layout to its end.
  const bool deferred = (g->flags & kUndoChunkyReplay) && ChunkyEnter(doc) == 0;
  nestingReportsOff = true;
  ++groupDepth;
  UndoRecord* r = g->group;
  g->group = nullptr;
  // A frame tree rebuild with hints must see the frameset text the other
  // records bring back: the first node record is replayed last.
  UndoRecord* held = nullptr;
  for (UndoRecord** link = &r; *link; link = &(*link)->next) {
    if ((*link)->kind == kUndoFrameInsertNodes || (*link)->kind == kUndoFrameDeleteNodes) {
      held = *link;
      *link = held->next;
      held->next = nullptr;
      break;
    }
  }
  while (r) {
    UndoRecord* next = r->next;
    r->next = nullptr;
    if (!next && !held) nestingReportsOff = savedSwitch;
    UndoIt(view, r, redo);
    r = next;
  }
  nestingReportsOff = savedSwitch;
  if (held) UndoIt(view, held, redo);
  if (--groupDepth == 0 && tableReplayed) {
    tableReplayed = false;
    FormatAfterTables(doc);
  }
  UndoRecord* top = redo ? doc->redoList : doc->undoList;
  if (top != since) {
    UndoGroupSinceSel(doc, redo, since, sId, sOff, eId, eOff);
    UndoRecord* folded = redo ? doc->redoList : doc->undoList;
    if (folded && folded->kind == kUndoGroup) folded->flags |= g->flags & kUndoChunkyReplay;
  }
  if (deferred) {
    ChunkyLeave(doc);
    DocFormatPendingViews(doc);
  }
  if (g->startOffset != -1) {
    if (tableReplayed) {
      tableReplayed = false;
      FormatAfterTables(doc);
    }
    ViewSelectRange(view, g->startId, g->startOffset, g->endId, g->endOffset);
  }
}

FramesetEditRefusedHook framesetRefused = nullptr;

}  // namespace

void ViewSetFramesetEditRefusedHook(FramesetEditRefusedHook hook) { framesetRefused = hook; }

vpara* UndoIt(View* view, UndoRecord* r, bool redo) {
  if (!r) {
    xvt_scr_beep();
    return nullptr;
  }
  DocInfo* doc = view->doc;
  // Table records and paragraph code and level records change the tree
  // alone and leave the views for one layout after the last of them; any
  // other record reads the views, so they are brought up to date first.
  if (!UndoKindIsTable(r->kind) && r->kind != kUndoParaCode && r->kind != kUndoParaLevel && tableReplayed) {
    tableReplayed = false;
    FormatAfterTables(doc);
  }
  switch (r->kind) {
    case kUndoReplace:
    case kUndoTyping:
    case kUndoTagEdit:
      ReplayText(view, r, redo);
      break;
    case kUndoTitle:
    case kUndoUpLink:
    case kUndoMiniWebRoot:
    case kUndoStyleLink: {
      char** field = HeaderField(doc, r->kind);
      // The page's fields and the undo records own their strings through
      // different allocators: the values are copied across, not swapped.
      char* old = nullptr;
      if (*field) {
        const size_t n = std::strlen(*field);
        old = new char[n + 1];
        std::memcpy(old, *field, n + 1);
      }
      myfree(*field);
      *field = r->saved ? mystrdup(r->saved) : nullptr;
      delete[] r->saved;
      r->saved = nullptr;
      UndoRecordHeader(doc, redo, r->kind, old);
      if (r->kind == kUndoTitle && DocServicesGet().docRetitleViews) DocServicesGet().docRetitleViews(doc);
      break;
    }
    case kUndoGroup:
      ReplayGroup(view, r, redo);
      break;
    case kUndoInsertAtStart:
      RemoveFirstTopLevelPara(doc, redo);
      break;
    case kUndoParaCode:
    case kUndoParaLevel:
      if (r->kind == kUndoParaCode) ParaCodeReplay(doc, r->startId, r->saved, redo);
      else ParaLevelReplay(doc, r->startId, r->saved, redo, r->endId);
      for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
      // These change the tree alone too: in a group (a dissolved table's
      // thousands of unwraps) the views are laid out once, after the last.
      tableReplayed = groupDepth > 0;
      if (!tableReplayed) FormatAfterTables(doc);
      break;
    case kUndoParaAttrs: {
      vpara* vp = nullptr;
      if (r->startId != -1) {
        vp = ViewFindVpara(view, nullptr, r->startId);
        if (!vp) {
          xvt_scr_beep();
          break;
        }
      }
      ViewSetParaAttrs(view, vp, r->saved, redo);
      break;
    }
    case kUndoHeadItem:
      DocHeadListsReplay(doc, r, redo);
      break;
    case kUndoFramesetText:
    case kUndoFrameInsertNodes:
    case kUndoFrameDeleteNodes:
      if (UndoFramesetHook replay = UndoFramesetHookGet()) {
        r->next = nullptr;
        replay(doc, r, redo);
      } else {
        ReportInternalError("The frameset editor is not available in this version");
      }
      break;
    case kUndoSourceApply:
      if (UndoSourceHook replay = UndoSourceHookGet()) {
        r->next = nullptr;
        replay(doc, r, redo);
      } else {
        ReportInternalError("The HTML source window is not available in this version");
      }
      break;
    case kUndoTableAddCell:
    case kUndoTableRemoveCell:
    case kUndoTableInsertRow:
    case kUndoTableDeleteRow:
    case kUndoContainerAddFirst:
    case kUndoContainerRemoveFirst:
    case kUndoTableDissolved:
    case kUndoTableRebuilt:
    {
      Para* table = nullptr;
      Para* row = nullptr;
      bool added = false;
      if (!TableTreeReplay(doc, r, redo, &table, &row, &added))
        ReportInternalError("The table to undo is not where it was");
      const bool first = !tableReplayed && !pendingRow.row;
      if (row && first) {
        pendingRow = PendingRow{table, row, added};
      } else {
        for (View* v = doc->views; v; v = v->nextView) v->needsFormat = true;
      }
      tableReplayed = groupDepth > 0;
      if (!tableReplayed) FormatAfterTables(doc);
    }
      break;
    default:
      // The replays of the other kinds belong to the commands that record them.
      xvt_scr_beep();
      break;
  }
  if ((r->flags & kUndoWasClean) && redo) {
    PageSetModified(doc, false);
    if (doc->redoList) doc->redoList->flags |= kUndoWasClean;
  } else {
    PageSetModified(doc, true);
  }
  r->next = nullptr;
  UndoFreeChain(r);
  ViewSelection& sel = view->selection;
  if (!SelectionIsCaret(sel) && sel.anchor.vp == sel.end.vp && sel.anchor.offset == sel.end.offset) {
    view->caretPos = sel.anchor;
    view->caretPos.flags &= ~(kSelCaret | kSelShown | kSelElement);
    sel.anchor.flags |= kSelCaret;
  }
  ViewShowCaret(view, SelectionIsCaret(sel));
  ViewInvalidateMenus(view);
  return nullptr;
}

void ViewUndoRedo(View* view, bool undo) {
  if (!view || !view->doc) return;
  DocInfo* doc = view->doc;
  UndoRecord* r = undo ? doc->undoList : doc->redoList;
  if (r && UndoTopIsFrameset(r) && framesetRefused) {
    if (framesetRefused(doc, view)) return;
  } else if (r && ViewEditRefused(view)) {
    return;
  }
  DocLazyLayoutFinish(doc);
  if (!r) {
    xvt_scr_beep();
    return;
  }
  UndoRecord* aside = nullptr;
  if (undo) {
    doc->undoList = r->next;
  } else {
    aside = r->next;
    doc->redoList = nullptr;
  }
  r->next = nullptr;
  UndoIt(view, r, undo);
  if (!undo) {
    if (doc->redoList) {
      ReportInternalError("Redoes are in an impossible state");
      UndoFreeChain(doc->redoList);
    }
    doc->redoList = aside;
  }
}

void ViewUndo(View* view) { ViewUndoRedo(view, true); }

void ViewRedo(View* view) { ViewUndoRedo(view, false); }
