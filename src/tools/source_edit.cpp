// The HTML source editor's model (see source_edit.h).
#include "tools/source_edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "document/undo.h"
#include "platform/toolkit/xvt_win.h"
#include "view/selection_view.h"

namespace {

// Decides how far a tag name or entity reaches in LexStep: letters and digits count, while "-" and
// "#" are let through by the states that accept them.
bool IsNameChar(unsigned char c) { return std::isalnum(c) != 0; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The element bit a tag name starting at text[i] names (white space first skipped).
int NamedElementBit(const char* text, int len, int i) {
  while (i < len && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  // Compares without case and refuses a match that runs on into another letter: "PRE>" gives the
  // bit for "pre", "prefix" gives 0. The length test first keeps the comparison inside the text.
  auto named = [&](const char* name, int bit) {
    const int n = static_cast<int>(std::strlen(name));
    if (len - i < n) return 0;
    for (int k = 0; k < n; ++k)
      if (std::tolower(static_cast<unsigned char>(text[i + k])) != name[k]) return 0;
    if (i + n < len && std::isalpha(static_cast<unsigned char>(text[i + n]))) return 0;
    return bit;
  };
  if (int b = named("pre", kSrcInPre)) return b;
  return named("textarea", kSrcInTextarea);
}

// One character's transition of the state number; bits kept in `elem`.
int LexStep(const char* text, int len, int i, int st, int* elem, bool conform) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // A second pass happens when a byte ends an entity without ";": the state is set back to the one
  // around the entity and the same byte is judged again. The other paths return on the first pass.
  for (;;) {
    switch (st) {
      // These two states colour a single character, the ">" or the ";". The next character is then
      // judged as ordinary text, hence the fall-through.
      case kSrcEndBroket:
      case kSrcSemicolon:
        st = kSrcNormal;
        [[fallthrough]];
      case kSrcNormal:
        if (c == '<') return kSrcBroket;
        if (c == '&') return kSrcEntity;
        return kSrcNormal;
      case kSrcBroket:
        if (c == '!') {
          // The two dashes must stand on the same line as the "!". A "<!" without them, such as a
          // doctype, becomes kSrcFakeComment, which runs to the next ">".
          if (i + 2 < len && text[i + 1] == '-' && text[i + 2] == '-') return kSrcComment;
          return kSrcFakeComment;
        }
        if (c == '>') return kSrcEndBroket;
        if (c == '/') {
          *elem &= ~NamedElementBit(text, len, i + 1);
          return kSrcEndTag;
        }
        // White space after "<" keeps the state, so in "< pre>" the name is still recognised when
        // its first letter arrives.
        if (IsSpace(c)) return kSrcBroket;
        *elem |= NamedElementBit(text, len, i);
        return kSrcTag;
      case kSrcTag:
      case kSrcEndTag:
        if (c == '>') return kSrcEndBroket;
        // The first character that cannot belong to the name moves on to the attributes, whether
        // it is a space or the "/" in "<br/>".
        if (!IsNameChar(c) && c != '-') return kSrcAttribute;
        return st;
      case kSrcAttribute:
        if (c == '=') return kSrcEqual;
        if (c == '>') return kSrcEndBroket;
        return st;
      case kSrcFakeComment:
        if (c == '>') return kSrcEndBroket;
        return st;
      case kSrcEqual:
        if (c == '\'') return kSrcValueSngl;
        if (c == '"') return kSrcValueDbl;
        if (c == '&') return kSrcEntityInValue;
        if (c == '>') return kSrcEndBroket;
        if (IsSpace(c)) return kSrcAttribute;
        return kSrcValue;
      case kSrcSemiInValue:
        st = kSrcValue;
        [[fallthrough]];
      case kSrcValue:
        if (c == '>') return kSrcEndBroket;
        if (IsSpace(c)) return kSrcAttribute;
        if (c == '&') return kSrcEntityInValue;
        return st;
      case kSrcSemiInValueDbl:
        st = kSrcValueDbl;
        [[fallthrough]];
      case kSrcValueDbl:
        // The closing quote goes to kSrcValue and not to kSrcAttribute, so that the quote is
        // coloured as part of the value. A following space or ">" then leaves the value as it
        // would an unquoted one.
        if (c == '"') return kSrcValue;
        if (c == '&') return kSrcEntityInValueDbl;
        // Without conform a ">" ends the tag even between quotes, so a forgotten closing quote
        // does not colour the rest of the document as a value. With conform the value runs on
        // until its quote.
        if (c == '>' && !conform) return kSrcEndBroket;
        return st;
      case kSrcSemiInValueSngl:
        st = kSrcValueSngl;
        [[fallthrough]];
      case kSrcValueSngl:
        if (c == '\'') return kSrcValue;
        if (c == '&') return kSrcEntityInValueSngl;
        if (c == '>' && !conform) return kSrcEndBroket;
        return st;
      case kSrcComment:
        // At the first dash of "-->" the comment becomes kSrcFakeComment, which colours the dashes
        // and ends at the ">". In "<!-->" the dash right after "!" already meets this test, so
        // that comment closes at once.
        if (c == '-' && i + 2 < len && text[i + 1] == '-' && text[i + 2] == '>') return kSrcFakeComment;
        return st;
      // An entity ends at ";" or at the first byte that cannot be part of
      // it; that byte is then taken by the state around the entity, so a
      // ">" right after "&amp" still ends its tag and a space its value.
      case kSrcEntity:
        if (c == ';') return kSrcSemicolon;
        // "#" is accepted at each place in the entity, not just after "&". The entity has no
        // length limit and its name is not looked up.
        if (c == '#' || IsNameChar(c)) return st;
        st = kSrcNormal;
        continue;
      case kSrcEntityInValue:
        if (c == ';') return kSrcSemiInValue;
        if (c == '#' || IsNameChar(c)) return st;
        st = kSrcValue;
        continue;
      case kSrcEntityInValueDbl:
        if (c == ';') return kSrcSemiInValueDbl;
        if (c == '#' || IsNameChar(c)) return st;
        st = kSrcValueDbl;
        continue;
      case kSrcEntityInValueSngl:
        if (c == ';') return kSrcSemiInValueSngl;
        if (c == '#' || IsNameChar(c)) return st;
        st = kSrcValueSngl;
        continue;
      default:
        return st;
    }
  }
}

}  // namespace

// Runs the lexer over the first count characters and returns the state number and element bits
// packed in one int, the same form as startState. len stays the full length for the look-ahead:
// with "<!--" and count 2 the result is kSrcComment, while a len cut to 2 would give
// kSrcFakeComment.
int SrcLex(const char* text, int len, int state, int count, bool conform) {
  int elem = state & (kSrcInPre | kSrcInTextarea);
  int st = state & kSrcStateMask;
  if (count > len) count = len;
  for (int i = 0; i < count; ++i) st = LexStep(text, len, i, st, &elem, conform);
  return st | elem;
}

// Ordinary text inside pre or textarea gets a category of its own. Tags, entities and comments in
// there keep their usual one, since the element bits matter just for kSrcNormal.
int SrcCategory(int state) {
  const int st = state & kSrcStateMask;
  if (st == kSrcNormal && (state & (kSrcInPre | kSrcInTextarea))) return kSrcPreCategory;
  return st;
}

const char* SrcCategoryName(int category) {
  // The category number is the index here, so the order must follow the state numbers, with the
  // extra pre category at its own index.
  static const char* const names[kSrcCategoryCount] = {
      "Normal", "Broket", "EndBroket", "Tag", "EndTag", "Attribute", "Equal",
      "Value", "ValueDbl", "ValueSngl", "Comment", "FakeComment", "Entity",
      "EntityInValue", "EntityInValueDbl", "EntityInValueSngl", "Semicolon",
      "SemiInValue", "SemiInValueDbl", "SemiInValueSngl", "Pre"};
  return category >= 0 && category < kSrcCategoryCount ? names[category] : "";
}

// ---- Line list ---------------------------------------------------------------

int SrcLineWidth(const char* text, int len) {
  int cols = 0;
  // A tab moves to the next multiple of 8: from column 3 it goes to 8, and from column 8 to 16.
  for (int i = 0; i < len; ++i) cols = text[i] == '\t' ? (cols / 8 + 1) * 8 : cols + 1;
  return cols;
}

int SrcLineEndState(const SourceLineList* list, const SourceLine* line) {
  // No line means the state at the start of a document, which is 0. The line end is not a
  // character to the lexer, so the state after the last character passes unchanged to the next
  // line.
  if (!line) return 0;
  return SrcLex(line->text, static_cast<int>(line->length), line->startState, static_cast<int>(line->length),
                list->conform);
}

SourceLine* SrcLineAt(SourceLineList* list, int index) {
  if (index < 0 || index >= list->count) return nullptr;
  SourceLine* l;
  int at;
  const int n = list->count;
  auto fromFirst = [&] { l = list->first; at = 0; };
  auto fromLast = [&] { l = list->last; at = n - 1; };
  auto fromCache = [&] { l = list->cached; at = list->cachedIndex; };
  const int c = list->cached ? list->cachedIndex : -1;
  if (c < 0) {
    if (index < n - index) fromFirst(); else fromLast();
  } else if (index < c) {
    if (index < c - index) fromFirst(); else fromCache();
  } else {
    if (index - c < n - index) fromCache(); else fromLast();
  }
  while (at < index) { l = l->next; ++at; }
  while (at > index) { l = l->prev; --at; }
  list->cached = l;
  list->cachedIndex = index;
  return l;
}

// Keeps the widest width and the number of lines that have it. Bit 1 of flags means the two are
// stale; they are then left alone, because SrcRecomputeWidest will count the lines afresh.
static void NoteWidth(SourceLineList* list, int w) {
  if (list->flags & 1) return;
  if (w > list->widest) {
    list->widest = w;
    list->widestCount = 1;
  } else if (w == list->widest) {
    ++list->widestCount;
  }
}

static void DropWidth(SourceLineList* list, int w) {
  if (list->flags & 1) return;
  // When the last line of the widest width goes, the next widest is not known, so the pair is
  // marked stale and not searched for here. With widths 80, 80 and 40, dropping one 80 leaves a
  // count of 1, and dropping the other sets the flag.
  if (w == list->widest && --list->widestCount <= 0) list->flags |= 1;
}

// For a new line: a buffer already in l->text would not be freed. Capacity leaves 10 spare bytes
// so that some typing fits without a new buffer, and it does not count the closing zero, which has
// its own extra byte.
static void SetBytes(SourceLine* l, const char* bytes, size_t n) {
  l->capacity = static_cast<uint32_t>(n + 10);
  l->text = new char[l->capacity + 1];
  if (n) std::memcpy(l->text, bytes, n);
  l->text[n] = 0;
  l->length = static_cast<uint32_t>(n);
  l->width = static_cast<uint32_t>(SrcLineWidth(l->text, static_cast<int>(n)));
}

// Copies the bytes into a new line owned by the list; a null after puts it in front. The new
// line's start state comes from the line before it, but the lines below keep theirs, so an
// insertion in the middle needs Recolour afterwards.
SourceLine* SrcInsertLineAfter(SourceLineList* list, SourceLine* after, std::string_view bytes) {
  auto* l = new SourceLine();
  SetBytes(l, bytes.data(), bytes.size());
  l->prev = after;
  l->next = after ? after->next : list->first;
  if (l->next) l->next->prev = l; else list->last = l;
  if (after) after->next = l; else list->first = l;
  l->startState = after ? SrcLineEndState(list, after) : 0;
  ++list->count;
  NoteWidth(list, static_cast<int>(l->width));
  // Indexes from this line on have shifted, so a cached pair could now name the wrong line.
  list->cached = nullptr;
  list->cachedIndex = -1;
  return l;
}

SourceLine* SrcAppendLine(SourceLineList* list, std::string_view bytes) {
  // On an empty list last is null, which makes the new line the first one. Lines appended in order
  // need no recolouring, as each takes its start state from a finished predecessor.
  return SrcInsertLineAfter(list, list->last, bytes);
}

// Frees the lines strictly between p and q. A null p starts at the first line, a null q runs
// through the last, and both null empty the list. q must come after p, or the loop frees through
// to the end. The start state of q is not updated.
void SrcDeleteLinesBetween(SourceLineList* list, SourceLine* p, SourceLine* q) {
  SourceLine* l = p ? p->next : list->first;
  while (l && l != q) {
    // The link must be read before the line is freed.
    SourceLine* next = l->next;
    DropWidth(list, static_cast<int>(l->width));
    delete[] l->text;
    delete l;
    --list->count;
    l = next;
  }
  if (p) p->next = q; else list->first = q;
  if (q) q->prev = p; else list->last = p;
  list->cached = nullptr;
  list->cachedIndex = -1;
}

// Replaces the bytes from "from" up to but not including "to" with n new ones. In a line of 5
// bytes, replacing 1 to 3 by 4 bytes gives 5 - 2 + 4 = 7. A bad range returns false with the line
// untouched. The new bytes must not lie in the line's own buffer, which may be freed or shifted
// before they are copied. Later start states are left to the caller.
bool SrcSpliceLine(SourceLineList* list, SourceLine* line, int from, int to, const char* bytes, int n) {
  const int64_t newLen = static_cast<int64_t>(line->length) - (to - from) + n;
  if (newLen < 0 || from < 0 || to < from || to > static_cast<int>(line->length)) return false;
  if (newLen > line->capacity) {
    const auto cap = static_cast<uint32_t>(newLen + 10);
    char* t = new char[cap + 1];
    std::memcpy(t, line->text, line->length + 1);
    delete[] line->text;
    line->text = t;
    line->capacity = cap;
  }
  // The old and new places of the tail can overlap, hence memmove. The extra byte carries the
  // closing zero along.
  std::memmove(line->text + from + n, line->text + to, line->length - to + 1);
  if (n) std::memcpy(line->text + from, bytes, n);
  line->length = static_cast<uint32_t>(newLen);
  // The old width has to be taken out before it is overwritten, or the count of widest lines would
  // go wrong.
  DropWidth(list, static_cast<int>(line->width));
  line->width = static_cast<uint32_t>(SrcLineWidth(line->text, static_cast<int>(line->length)));
  NoteWidth(list, static_cast<int>(line->width));
  return true;
}

void SrcRecomputeWidest(SourceLineList* list) {
  // Starting from width 0 lets empty lines count as the widest ones when the list holds nothing
  // wider. An empty list ends with 0 and 0.
  int w = 0, count = 0;
  for (SourceLine* l = list->first; l; l = l->next) {
    if (static_cast<int>(l->width) > w) { w = static_cast<int>(l->width); count = 1; }
    else if (static_cast<int>(l->width) == w) ++count;
  }
  list->widest = w;
  list->widestCount = count;
  list->flags &= ~1u;
}

int SrcWidest(SourceLineList* list) {
  // The recount walks the whole list, so it is put off until the width is asked for; a series of
  // edits then pays for it once.
  if (list->flags & 1) SrcRecomputeWidest(list);
  return list->widest;
}

void SrcFreeLines(SourceLineList* list) {
  SrcDeleteLinesBetween(list, nullptr, nullptr);
  // Deleting the lines can leave the stale flag set, so the totals are reset after it. The conform
  // setting is kept.
  list->widest = 0;
  list->widestCount = 0;
  list->flags = 0;
}

// The runs follow each other without gaps and neighbours differ in category. A line "a<b>"
// starting in the normal state gives four runs of one byte: Normal, Broket, Tag, EndBroket. An
// empty or null line gives none.
std::vector<SrcRun> SrcLineRuns(const SourceLineList* list, const SourceLine* line) {
  std::vector<SrcRun> runs;
  if (!line) return runs;
  int elem = line->startState & (kSrcInPre | kSrcInTextarea);
  int st = line->startState & kSrcStateMask;
  const int len = static_cast<int>(line->length);
  for (int i = 0; i < len; ++i) {
    st = LexStep(line->text, len, i, st, &elem, list->conform);
    const int cat = SrcCategory(st | elem);
    if (!runs.empty() && runs.back().category == cat) ++runs.back().length;
    else runs.push_back({i, 1, cat});
  }
  return runs;
}

// ---- The editor ----------------------------------------------------------------

SourceEditor::~SourceEditor() {
  SrcFreeLines(&lines);
  UndoFreeChain(undo);
  UndoFreeChain(redo);
}

namespace {

int LineLen(SourceEditor* ed, int index) {
  // This goes through SrcLineAt and so moves the cache. An index past the last line counts as
  // length 0.
  SourceLine* l = SrcLineAt(&ed->lines, index);
  return l ? static_cast<int>(l->length) : 0;
}

void UpdateUndoMenus(SourceEditor* ed, bool hadUndo, bool hadRedo) {
  // Callers note before their change whether each list had records. The host is told just when one
  // of the lists went from empty to filled or back.
  if (hadUndo != (ed->undo != nullptr) || hadRedo != (ed->redo != nullptr))
    ed->host->SrcUndoMenus(ed->undo != nullptr, ed->redo != nullptr);
}

char* CopyText(const std::string& s) {
  // The result becomes the saved text of an undo record, which owns it. It is read back as a
  // zero-terminated string.
  char* t = new char[s.size() + 1];
  std::memcpy(t, s.data(), s.size());
  t[s.size()] = 0;
  return t;
}

// Splits at CR, LF or CRLF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The pieces are views into the text and live no longer than it does. There is at least one: ""
  // gives one empty piece, "a\r\nb" gives "a" and "b", and "a\n" gives "a" and an empty piece.
  std::vector<std::string_view> pieces;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      pieces.push_back(text.substr(begin, i - begin));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      begin = i + 1;
    }
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

// Re-lexes start states from line `first` + 1 through `through`, then on
// while they keep changing; returns the last line whose start state moved
// (or `through`), and whether colouring spilled past `through`.
int Recolour(SourceEditor* ed, int first, int through, bool* spilled) {
  SourceLineList* list = &ed->lines;
  SourceLine* l = SrcLineAt(list, first);
  int at = first;
  int last = through;
  *spilled = false;
  while (l && l->next) {
    const int next = SrcLineEndState(list, l);
    // Past the edited lines, an unchanged start state ends the walk: a line's colours depend on
    // its start state and its own text, so the lines below are right already. Typing "<!--" runs
    // on through the lines it turns into comment; typing a letter in plain text mostly stops here
    // at once.
    if (at >= through && l->next->startState == next) break;
    if (at >= through) {
      *spilled = true;
      last = at + 1;
    }
    l->next->startState = next;
    l = l->next;
    ++at;
  }
  return last;
}

// The range from a to b is the text to be replaced when the step is replayed, and saved is what
// goes back there, null for nothing. The record takes ownership of saved. The id fields hold line
// numbers in these records.
UndoRecord* NewRecord(int kind, SrcPos a, SrcPos b, char* saved) {
  auto* r = new UndoRecord();
  r->kind = kind;
  r->startId = a.line;
  r->startOffset = a.col;
  r->endId = b.line;
  r->endOffset = b.col;
  r->saved = saved;
  return r;
}

// The range from begin to caret is the text just put in, and removed is what stood there before.
// This takes ownership of removed: it is either stored in a record or freed after a merge.
void RecordUndo(SourceEditor* ed, SrcPos begin, SrcPos caret, char* removed, bool typing, bool redo) {
  const bool hadUndo = ed->undo != nullptr, hadRedo = ed->redo != nullptr;
  UndoRecord* top = ed->undo;
  // Joining needs typing directly after a typing step: kSrcNewStep, set by caret moves, mouse
  // presses and replays, forces a new record.
  if (typing && !(ed->flags & kSrcNewStep) && !redo && top && top->kind == 1) {
    const SrcPos second{top->endId, top->endOffset};
    const SrcPos firstPos{top->startId, top->startOffset};
    // The character was typed exactly where the step ended, so just its end moves: a step from
    // column 0 to 3 becomes 0 to 4.
    if (!removed && begin == second) {
      top->endId = caret.line;
      top->endOffset = caret.col;
      return;
    }
    // A single Backspace just left of the step's end. A removed line end is longer than one byte
    // or a control character, so joining two lines starts a record of its own.
    if (removed && std::strlen(removed) == 1 &&
        (static_cast<unsigned char>(removed[0]) >= 32) && caret == begin && caret.line == second.line &&
        caret.col + 1 == second.col) {
      if (SrcPosLess(firstPos, second)) {
        // The Backspace takes back a character this step typed: the step
        // simply inserted one byte less.
        top->endOffset = caret.col;
        delete[] removed;
      } else {
        // A run of Backspaces over older text: the step grows leftwards and
        // keeps the removed bytes in their order.
        top->endOffset = caret.col;
        top->startOffset = caret.col;
        // With "abc", Backspace on "c" leaves a record at column 2 that saves "c". Backspace on
        // "b" moves it to column 1 and saves "bc", which one undo puts back.
        const size_t old = top->saved ? std::strlen(top->saved) : 0;
        char* s = new char[old + 2];
        s[0] = removed[0];
        if (old) std::memcpy(s + 1, top->saved, old);
        s[old + 1] = 0;
        delete[] top->saved;
        delete[] removed;
        top->saved = s;
      }
      return;
    }
  }
  UndoRecord* r = NewRecord(typing ? 1 : 0, begin, caret, removed);
  // A step recorded while undoing goes to the redo list and leaves the undo list alone. Other new
  // records make the redo list pointless, because its positions belong to the text as it was
  // before, so it is freed.
  if (redo) {
    r->next = ed->redo;
    ed->redo = r;
  } else {
    r->next = ed->undo;
    ed->undo = r;
    UndoFreeChain(ed->redo);
    ed->redo = nullptr;
  }
  // The new record is now open to be joined by the next typed character.
  ed->flags &= ~kSrcNewStep;
  UpdateUndoMenus(ed, hadUndo, hadRedo);
}

// Line number n, one past the last line, is a valid position here and stands for the place after
// the whole text; further down is brought back to it. With 3 lines, {5, 2} becomes {3, 0}. At line
// n the column is limited by the length of the last line, and a negative line gives the very
// start.
SrcPos ClampPos(SourceEditor* ed, SrcPos p) {
  const int n = ed->lines.count;
  if (p.line < 0) return {0, 0};
  if (p.line >= n) return {n, p.line == n ? std::min(p.col, n ? LineLen(ed, n - 1) : 0) : 0};
  return {p.line, std::clamp(p.col, 0, LineLen(ed, p.line))};
}

}  // namespace

void SrcClearUndo(SourceEditor* ed) {
  const bool hadUndo = ed->undo != nullptr, hadRedo = ed->redo != nullptr;
  UndoFreeChain(ed->undo);
  UndoFreeChain(ed->redo);
  ed->undo = ed->redo = nullptr;
  UpdateUndoMenus(ed, hadUndo, hadRedo);
}

void SrcSetText(SourceEditor* ed, std::string_view text) {
  // The old lines go first, so text must not be a view into them.
  SrcFreeLines(&ed->lines);
  auto pieces = SplitLines(text);
  // A final line end does not open one more (empty) line.
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  for (auto p : pieces) SrcAppendLine(&ed->lines, p);
  ed->selStart = ed->selEnd = ed->anchor = {0, 0};
  // Assigned, not or-ed: this also drops the changed and spilled marks and a mouse action in
  // progress.
  ed->flags = kSrcCaretOnly | kSrcNewStep;
  ed->vOffset = ed->hOffset = 0;
  ed->rememberedX = -1;
  // The old records hold positions in the text that has just been replaced.
  SrcClearUndo(ed);
  ed->host->SrcRepaintLines(0, -1);
  ed->host->SrcScrollBarsChanged();
}

// Puts lineEnd between the lines but not after the last one. An end past the last line is taken
// back to the end of that line, so a caller that wants the final line end adds it, as SrcCopyCmd
// does. Reversed ranges and an empty document give an empty string.
std::string SrcGetRange(SourceEditor* ed, SrcPos from, SrcPos to, const char* lineEnd) {
  std::string out;
  const int n = ed->lines.count;
  if (to.line >= n) to = {n - 1, n ? LineLen(ed, n - 1) : 0};
  if (from.line >= n || n == 0 || SrcPosLess(to, from)) return out;
  SourceLine* l = SrcLineAt(&ed->lines, from.line);
  for (int at = from.line; l && at <= to.line; ++at, l = l->next) {
    const int a = at == from.line ? std::min(from.col, static_cast<int>(l->length)) : 0;
    const int b = at == to.line ? std::min(to.col, static_cast<int>(l->length)) : static_cast<int>(l->length);
    if (b > a) out.append(l->text + a, b - a);
    if (at < to.line) out += lineEnd;
  }
  return out;
}

std::string SrcGetText(SourceEditor* ed, const char* lineEnd) {
  std::string out;
  for (SourceLine* l = ed->lines.first; l; l = l->next) {
    out.append(l->text, l->length);
    // No line end follows the last line. As SrcSetText drops a final line end, a text set as "a\n"
    // comes back as "a".
    if (l->next) out += lineEnd;
  }
  return out;
}

int SrcStateAt(SourceEditor* ed, int line, int col) {
  SourceLine* l = SrcLineAt(&ed->lines, line);
  // Past the last line the state is the one the document ends in, and for an empty document 0.
  if (!l) return ed->lines.last ? SrcLineEndState(&ed->lines, ed->lines.last) : 0;
  return SrcLex(l->text, static_cast<int>(l->length), l->startState, col, ed->lines.conform);
}

// The start must not come after the end; callers put the two in order. A caret also moves the
// anchor, but a range leaves it where it was, so callers that need it at a certain end set it
// afterwards. The positions are stored without clamping.
void SrcSetSelection(SourceEditor* ed, int sl, int sc, int el, int ec) {
  ed->selStart = {sl, sc};
  ed->selEnd = {el, ec};
  if (ed->selStart == ed->selEnd) {
    ed->flags |= kSrcCaretOnly;
    ed->anchor = ed->selStart;
  } else {
    ed->flags &= ~kSrcCaretOnly;
  }
  if (!(ed->flags & kSrcQuietSelection)) ed->host->SrcSelectionShown();
}

// Typing, deleting, pasting, dropping, undo and redo change the lines through this one routine. It
// replaces the selection with text, then recolours, records the inverse, repaints and sets the
// caret, in that order. The text must not point into the lines, whose buffers are freed on the
// way.
void SrcEditText(SourceEditor* ed, std::string_view text, bool typing, bool redo) {
  SourceLineList* list = &ed->lines;
  const bool quiet = (ed->flags & kSrcQuietSelection) != 0;
  // Cleared on entry, so that the quiet selection made by DeleteWith is not shown but the caret
  // set at the end is.
  ed->flags &= ~kSrcQuietSelection;
  if (ed->flags & kSrcCaretOnly) ed->selEnd = ed->selStart;
  SrcPos s = ed->selStart, e = ed->selEnd;
  // A caret past the last line has no line to edit, so an empty one is added. This is also how an
  // empty document gets its first line.
  if (s.line >= list->count || s.line < 0) {
    SrcAppendLine(list, {});
    s = {list->count - 1, 0};
    if (SrcPosLess(e, s)) e = s;
  }
  if (e.line >= list->count) e = {list->count - 1, static_cast<int>(list->last->length)};
  s = ClampPos(ed, s);
  e = ClampPos(ed, e);
  // What the edit removes, for undo.
  char* removed = nullptr;
  bool record = true;
  if (!(s == e)) {
    int64_t bytes = 0;
    SourceLine* l = SrcLineAt(list, s.line);
    for (int at = s.line; l && at <= e.line; ++at, l = l->next) {
      // Adds up the size before copying the text, counting two bytes for each line end. The sum is
      // 64 bits wide because a selection can cover many long lines.
      bytes += (at == e.line ? e.col : static_cast<int>(l->length)) - (at == s.line ? s.col : 0);
      if (at < e.line) bytes += 2;
    }
    if (bytes < 63536) {
      removed = CopyText(SrcGetRange(ed, s, e));
    } else if (!ed->host->SrcAskIrreversible()) {
      // On refusal the text stays as it is and the selection shrinks to a caret at its end.
      SrcSetSelection(ed, e.line, e.col, e.line, e.col);
      return;
    } else {
      // After an edit that is not recorded, the positions in the older records would no longer
      // match the text, so both lists have to go.
      SrcClearUndo(ed);
      record = false;
    }
  }
  const int oldCount = list->count;
  const int oldWidest = list->widest;
  auto pieces = SplitLines(text);
  SourceLine* first = SrcLineAt(list, s.line);
  SourceLine* last = s.line == e.line ? first : SrcLineAt(list, e.line);
  SrcPos caret;
  SourceLine* caretLine = first;
  bool ok = true;
  if (pieces.size() == 1) {
    if (first == last) {
      ok = SrcSpliceLine(list, first, s.col, e.col, text.data(), static_cast<int>(text.size()));
    } else {
      // The tail is copied before its line is freed. With "abc" and "def", replacing from {0, 1}
      // to {1, 2} by "X" makes the first line "aX", adds the tail "f" to give "aXf", and deletes
      // the second line.
      const std::string tail(last->text + e.col, last->length - e.col);
      ok = SrcSpliceLine(list, first, s.col, static_cast<int>(first->length), text.data(),
                         static_cast<int>(text.size())) &&
           SrcSpliceLine(list, first, static_cast<int>(first->length), static_cast<int>(first->length),
                         tail.data(), static_cast<int>(tail.size()));
      SrcDeleteLinesBetween(list, first, last->next);
    }
    caret = {s.line, s.col + static_cast<int>(text.size())};
  } else {
    const std::string tail(last->text + e.col, last->length - e.col);
    // Read now, because the next step may free last.
    SourceLine* after = last->next;
    if (first != last) SrcDeleteLinesBetween(list, first, after);
    ok = SrcSpliceLine(list, first, s.col, static_cast<int>(first->length), pieces[0].data(),
                       static_cast<int>(pieces[0].size()));
    SourceLine* at = first;
    for (size_t k = 1; k + 1 < pieces.size(); ++k) at = SrcInsertLineAfter(list, at, pieces[k]);
    std::string lastPiece(pieces.back());
    const int col = static_cast<int>(lastPiece.size());
    lastPiece += tail;
    caretLine = SrcInsertLineAfter(list, at, lastPiece);
    caret = {s.line + static_cast<int>(pieces.size()) - 1, col};
  }
  // The failure is reported, yet the steps below still run.
  if (!ok) ed->host->SrcInternalError("Line length wrong in edit operation");
  // Keep the line just edited at hand: the next keystroke looks it up
  // again, and a walk from either end would cost the document's length.
  list->cached = caretLine;
  list->cachedIndex = caret.line;
  bool spilled = false;
  // The first edited line keeps its own start state, as nothing above it changed. The lines below
  // it may not, and they are put right before the host is asked to repaint.
  ed->lastRecoloured = Recolour(ed, s.line, caret.line, &spilled);
  if (spilled) ed->flags |= kSrcSpilled; else ed->flags &= ~kSrcSpilled;
  if (record) RecordUndo(ed, s, caret, removed, typing, redo);
  else delete[] removed;
  ed->flags |= kSrcChanged;
  // With another line count the lines below have moved on the screen and need repainting to the
  // end. Otherwise it stops at the last recoloured line unless colours spilled over.
  if (list->count != oldCount) {
    ed->host->SrcRepaintLines(s.line, -1);
  } else {
    ed->host->SrcRepaintLines(s.line, spilled ? -1 : ed->lastRecoloured);
  }
  // A stale width may turn out different, so it counts as a change here without being worked out.
  if (list->count != oldCount || list->widest != oldWidest || (list->flags & 1))
    ed->host->SrcScrollBarsChanged();
  (void)quiet;
  SrcSetSelection(ed, caret.line, caret.col, caret.line, caret.col);
  ed->rememberedX = -1;
  SrcWinShowCaret(ed);
}

void SrcReplaceSelection(SourceEditor* ed, std::string_view text) { SrcEditText(ed, text, false, false); }

namespace {

// Replays one record; the inverse goes to the redo list when `redo`.
void Replay(SourceEditor* ed, UndoRecord* r, bool redo) {
  if (!r) {
    ed->host->SrcBeep();
    return;
  }
  if (r->kind == 0 || r->kind == 1) {
    // Undoing is an ordinary edit: the range the step put in is selected and replaced by what it
    // removed. For "abc" typed at {0, 0} the record covers columns 0 to 3 with nothing saved. Undo
    // deletes them, and the inverse put on the redo list covers {0, 0} to {0, 0} and saves "abc".
    SrcSetSelection(ed, r->startId, r->startOffset, r->endId, r->endOffset);
    // Keeps the inverse from joining an earlier typing step.
    ed->flags |= kSrcNewStep;
    SrcEditText(ed, r->saved ? std::string_view(r->saved) : std::string_view(), false, redo);
  } else if (r->kind == kUndoGroup) {
    UndoRecord* noted = redo ? ed->redo : ed->undo;
    // The members run from newest to oldest, the order in which undo must take them back. Each
    // puts its own inverse on the other list, and these are then gathered into one group, so the
    // next redo or undo also takes them together.
    for (UndoRecord* g = r->group; g; g = g->next) Replay(ed, g, redo);
    SrcUndoGroupSince(ed, redo, noted);
  } else {
    ed->host->SrcBeep();
  }
}

}  // namespace

// Makes one step out of the records added since noted was the head of the list; null stands for a
// list that was empty then. With C, B, A in the list and A noted, the result is a group holding C
// and B, followed by A.
void SrcUndoGroupSince(SourceEditor* ed, bool redoList, UndoRecord* noted) {
  UndoRecord** list = redoList ? &ed->redo : &ed->undo;
  // With fewer than two new records there is nothing to group.
  if (*list == noted || ((*list)->next == noted)) return;
  UndoRecord* r = *list;
  UndoRecord* prevOfNoted = nullptr;
  for (; r && r != noted; r = r->next) prevOfNoted = r;
  // If noted is no longer in the list, the records added since cannot be told apart, so the list
  // stays as it was.
  if (r != noted) {
    ed->host->SrcInternalError(redoList ? "Undo Multiple is in an impossible state(2)"
                                        : "Undo Multiple is in an impossible state");
    return;
  }
  UndoRecord* group = *list;
  // Cuts the new records off from noted, so that freeing or replaying the group does not run on
  // into older steps.
  prevOfNoted->next = nullptr;
  auto* g = new UndoRecord();
  g->kind = kUndoGroup;
  g->group = group;
  g->next = noted;
  *list = g;
}

void SrcUndoCmd(SourceEditor* ed) {
  UndoRecord* r = ed->undo;
  if (!r) {
    ed->host->SrcBeep();
    return;
  }
  const bool hadUndo = true, hadRedo = ed->redo != nullptr;
  // The record leaves the list before it is replayed, and its link is cut so that UndoFreeChain
  // frees this one alone. It must outlive Replay, which reads its saved text.
  ed->undo = r->next;
  r->next = nullptr;
  Replay(ed, r, true);
  UndoFreeChain(r);
  UpdateUndoMenus(ed, hadUndo, hadRedo);
}

void SrcRedoCmd(SourceEditor* ed) {
  UndoRecord* r = ed->redo;
  if (!r) {
    ed->host->SrcBeep();
    return;
  }
  const bool hadUndo = ed->undo != nullptr, hadRedo = true;
  // Replaying records a new undo step, and RecordUndo then frees the redo list. The remaining
  // records are therefore set aside and put back afterwards.
  UndoRecord* rest = r->next;
  r->next = nullptr;
  ed->redo = nullptr;
  Replay(ed, r, false);
  UndoFreeChain(r);
  UndoFreeChain(ed->redo);
  ed->redo = rest;
  UpdateUndoMenus(ed, hadUndo, hadRedo);
}

// ---- Caret movement ------------------------------------------------------------

int SrcColumnX(SourceEditor* ed, int line, int col) {
  SourceLine* l = SrcLineAt(&ed->lines, line);
  if (!l) return 0;
  // Pixels from the left edge of the text, before margin and scrolling. A column past the line's
  // end counts as the end.
  return SrcLineWidth(l->text, std::min(col, static_cast<int>(l->length))) * ed->charWidth;
}

int SrcNearestColumn(SourceEditor* ed, int line, int x) {
  SourceLine* l = SrcLineAt(&ed->lines, line);
  if (!l) return 0;
  int cols = 0;
  for (int i = 0; i < static_cast<int>(l->length); ++i) {
    const int next = l->text[i] == '\t' ? (cols / 8 + 1) * 8 : cols + 1;
    const int left = cols * ed->charWidth, right = next * ed->charWidth;
    // The boundary lies in the middle of each character: with 8-pixel characters, x = 3 gives
    // column 0 and x = 4 column 1. A tab at the line start is 64 pixels wide and so splits at 32.
    if (x < left + (right - left + 1) / 2) return i;
    cols = next;
  }
  return static_cast<int>(l->length);
}

namespace {

unsigned char ByteAt(SourceEditor* ed, SrcPos p) {
  SourceLine* l = SrcLineAt(&ed->lines, p.line);
  // At or past the line end the answer is 0. The column must not be negative.
  return l && p.col < static_cast<int>(l->length) ? static_cast<unsigned char>(l->text[p.col]) : 0;
}

}  // namespace

// Goes back over white space, line starts included, and then to the start of the run of bytes of
// one CharClass. From column 5 in "foo  bar" it skips to column 3 and then, if the letters share a
// class, to 0.
SrcPos SrcWordLeft(SourceEditor* ed, SrcPos p) {
  const int n = ed->lines.count;
  if (n == 0) return {0, 0};
  if (p.line >= n) p = {n - 1, LineLen(ed, n - 1)};
  // Skip white space leftwards, across line starts.
  for (;;) {
    if (p.col == 0) {
      if (p.line == 0) return {0, 0};
      p = {p.line - 1, LineLen(ed, p.line - 1)};
      continue;
    }
    if (!IsSpace(ByteAt(ed, {p.line, p.col - 1}))) break;
    --p.col;
  }
  // The loop above leaves here with p.col above 0, so there is a byte to the left to classify.
  const int cls = CharClass(ByteAt(ed, {p.line, p.col - 1}));
  while (p.col > 0 && CharClass(ByteAt(ed, {p.line, p.col - 1})) == cls) --p.col;
  return p;
}

// The mirror of SrcWordLeft: white space is skipped first, so the result is the end of the next
// word and not its start. If nothing but white space follows, it is the position past the last
// line.
SrcPos SrcWordRight(SourceEditor* ed, SrcPos p) {
  const int n = ed->lines.count;
  if (p.line >= n) return {n, 0};
  for (;;) {
    if (p.col >= LineLen(ed, p.line)) {
      if (p.line + 1 >= n) return {n, 0};
      p = {p.line + 1, 0};
      continue;
    }
    if (!IsSpace(ByteAt(ed, p))) break;
    ++p.col;
  }
  const int cls = CharClass(ByteAt(ed, p));
  const int len = LineLen(ed, p.line);
  while (p.col < len && CharClass(ByteAt(ed, p)) == cls) ++p.col;
  return p;
}

namespace {

void DeleteWith(SourceEditor* ed, SrcPos from, SrcPos to, bool typing) {
  // An empty range has to leave before the quiet flag is set, because SrcEditText is what clears
  // it again.
  if (from == to) return;
  ed->flags |= kSrcQuietSelection;
  SrcSetSelection(ed, from.line, from.col, to.line, to.col);
  SrcEditText(ed, {}, typing, false);
}

// With Shift the anchor is the fixed end and the selection spans from it to the new position, in
// whichever order they lie. Without Shift the selection becomes a caret there.
void Extend(SourceEditor* ed, SrcPos to, bool shift) {
  to = ClampPos(ed, to);
  if (!shift) {
    SrcSetSelection(ed, to.line, to.col, to.line, to.col);
  } else {
    const SrcPos a = ed->anchor;
    if (SrcPosLess(to, a)) SrcSetSelection(ed, to.line, to.col, a.line, a.col);
    else SrcSetSelection(ed, a.line, a.col, to.line, to.col);
    ed->anchor = a;
  }
  SrcShowPos(ed, to);
}

}  // namespace

void SrcWinKey(SourceEditor* ed, int code, bool shift, bool control, const char* text) {
  const int n = ed->lines.count;
  const bool caretOnly = (ed->flags & kSrcCaretOnly) != 0;
  // Where a caret key starts.
  auto startFor = [&](bool fromStart) {
    if (caretOnly) return ed->selStart;
    // With Shift the end away from the anchor moves: if the anchor is {0, 2} and the selection
    // ends at {0, 6}, the key starts from {0, 6}.
    if (shift) return ed->anchor == ed->selStart ? ed->selEnd : ed->selStart;
    return fromStart ? ed->selStart : ed->selEnd;
  };
  auto vertical = [&](SrcPos from, int lines) {
    // The x of the first vertical move is kept for those that follow, so passing a short line does
    // not lose the column. It is in pixels because tabs give the same column different places on
    // different lines.
    if (ed->rememberedX < 0) ed->rememberedX = SrcColumnX(ed, from.line, from.col);
    const int x = ed->rememberedX;
    int line = std::clamp(from.line + lines, 0, n);
    SrcPos to{line, line < n ? SrcNearestColumn(ed, line, x) : 0};
    // Going up from the first line keeps the caret where it is.
    if (lines < 0 && from.line == 0) to = from;
    ed->flags |= kSrcNewStep;
    Extend(ed, to, shift);
    ed->rememberedX = x;
  };
  auto move = [&](SrcPos to) {
    // Text typed after a caret move begins a new undo step.
    ed->flags |= kSrcNewStep;
    Extend(ed, to, shift);
    ed->rememberedX = -1;
  };
  const int page = std::max(1, ed->height / std::max(1, ed->lineHeight));
  switch (code) {
    case K_UP: case 0x10:
      vertical(startFor(code == K_UP), -1);
      return;
    case K_DOWN: case 0x0E:
      vertical(startFor(false), 1);
      return;
    case K_LEFT: case 0x02: {
      SrcPos p = startFor(code == K_LEFT);
      if (code == K_LEFT && control) { move(SrcWordLeft(ed, p)); return; }
      // Without Shift a range just collapses to the end chosen above, without a further step.
      if (!caretOnly && !shift) { move(p); return; }
      if (p.line >= n) p = {n, 0};
      if (p.col > 0) --p.col;
      else if (p.line > 0) p = {p.line - 1, LineLen(ed, p.line - 1)};
      move(p);
      return;
    }
    case K_RIGHT: case 0x06: {
      SrcPos p = startFor(false);
      if (code == K_RIGHT && control) { move(SrcWordRight(ed, p)); return; }
      if (!caretOnly && !shift) { move(p); return; }
      // Right at the end of the last line reaches the position past it, {n, 0}, and stays there.
      if (p.line < n) {
        if (p.col < LineLen(ed, p.line)) ++p.col;
        else p = {p.line + 1, 0};
      }
      move(p);
      return;
    }
    case K_PREV: {
      vertical(startFor(true), -page);
      SrcScrollTo(ed, ed->vOffset - ed->height, ed->hOffset);
      return;
    }
    case K_NEXT: {
      vertical(startFor(false), page);
      SrcScrollTo(ed, ed->vOffset + ed->height, ed->hOffset);
      return;
    }
    case K_LHOME: case 0x01:
      move({startFor(code == K_LHOME || code == 0x01).line, 0});
      return;
    case K_LEND: case 0x05: {
      const SrcPos p = startFor(false);
      move({p.line, p.line < n ? LineLen(ed, p.line) : 0});
      return;
    }
    case K_HOME:
      move(control ? SrcPos{0, 0} : SrcPos{startFor(true).line, 0});
      return;
    case K_END: {
      if (control) { move({n, 0}); return; }
      const SrcPos p = startFor(false);
      move({p.line, p.line < n ? LineLen(ed, p.line) : 0});
      return;
    }
    case K_WLEFT:
      move(SrcWordLeft(ed, startFor(true)));
      return;
    case K_WRIGHT:
      move(SrcWordRight(ed, startFor(false)));
      return;
    case K_COPY: SrcCopyCmd(ed); return;
    case K_CUT: SrcCut(ed); return;
    case K_PASTE: SrcPaste(ed); return;
    case K_UNDO: SrcUndoCmd(ed); return;
    case K_REDO: SrcRedoCmd(ed); return;
    case K_FIND: ed->host->SrcOpenFind(); return;
    default: break;
  }
  const bool deleteKey = code == 0x04 || code == 0x08 || code == 0x15 || code == 0x17 || code == 0x7F;
  if (deleteKey) {
    if (ed->host->SrcEditRefused()) return;
    if (!caretOnly) {
      // A backward delete counts as typing, so it can join a typing step; a forward one is
      // recorded as a step of its own. The host decides which of the two 0x7F is.
      SrcEditText(ed, {}, code == 0x08 || (code == 0x7F && !ed->host->SrcForwardDelete()), false);
      return;
    }
    SrcPos c = ed->selStart;
    bool backward = code == 0x08 || (code == 0x7F && !ed->host->SrcForwardDelete());
    if (code == 0x15) { DeleteWith(ed, {c.line, 0}, c, false); return; }
    if (code == 0x17) { DeleteWith(ed, SrcWordLeft(ed, c), c, false); return; }
    if (backward) {
      if (c.line >= n) {
        if (n == 0) return;
        c = {n, 0};
        DeleteWith(ed, {n - 1, LineLen(ed, n - 1)}, {n - 1, LineLen(ed, n - 1)}, true);
        return;
      }
      if (c.col > 0) DeleteWith(ed, {c.line, c.col - 1}, c, true);
      else if (c.line > 0) DeleteWith(ed, {c.line - 1, LineLen(ed, c.line - 1)}, c, true);
      return;
    }
    if (c.line >= n) return;
    // At the end of a line the range reaches the start of the next, which removes the line end and
    // joins the two.
    if (c.col < LineLen(ed, c.line)) DeleteWith(ed, c, {c.line, c.col + 1}, false);
    else if (c.line + 1 < n) DeleteWith(ed, c, {c.line + 1, 0}, false);
    return;
  }
  if (code == K_TEXT) {
    // Queued text is taken before the host is asked about editing, so a refusal drops it.
    // Otherwise the whole string goes in as one edit.
    std::string queued = text ? std::string(text) : ed->host->SrcTypeAheadTake();
    if (queued.empty() || ed->host->SrcEditRefused()) return;
    SrcEditText(ed, queued, true, false);
    return;
  }
  if ((code >= 0x20 && code <= 0xFF && code != 0x7F) || code == 9 || code == 13) {
    if (ed->host->SrcEditRefused()) return;
    // Return becomes a line feed, at which SrcEditText splits the line.
    const char c = code == 13 ? '\n' : static_cast<char>(code);
    SrcEditText(ed, std::string_view(&c, 1), true, false);
  }
}

// ---- Clipboard ---------------------------------------------------------------

void SrcCopyCmd(SourceEditor* ed) {
  if (ed->flags & kSrcCaretOnly) return;
  std::string text = SrcGetRange(ed, ed->selStart, ed->selEnd);
  // A selection that reaches past the last line includes that line's end, which SrcGetRange leaves
  // out.
  if (ed->selEnd.line >= ed->lines.count) text += "\r\n";
  ed->host->SrcClipboardPut(text);
}

void SrcCut(SourceEditor* ed) {
  if (ed->host->SrcEditRefused() || (ed->flags & kSrcCaretOnly)) return;
  std::string text = SrcGetRange(ed, ed->selStart, ed->selEnd);
  if (ed->selEnd.line >= ed->lines.count) text += "\r\n";
  // The text is removed only once the clipboard has taken it.
  if (ed->host->SrcClipboardPut(text)) SrcEditText(ed, {}, false, false);
}

void SrcPaste(SourceEditor* ed) {
  std::string text;
  // The clipboard is read first, so with nothing to paste the host is not asked whether editing is
  // allowed.
  if (!ed->host->SrcClipboardGet(&text) || ed->host->SrcEditRefused()) return;
  SrcEditText(ed, text, false, false);
}

void SrcClear(SourceEditor* ed) {
  if (ed->flags & kSrcCaretOnly) return;
  if (ed->host->SrcEditRefused()) return;
  SrcEditText(ed, {}, false, false);
}

void SrcSelectAll(SourceEditor* ed) {
  const int n = ed->lines.count;
  // Ending on line n, past the last line, makes a copy of the whole text finish with a line end.
  SrcSetSelection(ed, 0, 0, n, n ? LineLen(ed, n - 1) : 0);
  ed->anchor = {0, 0};
}

// ---- Scrolling -----------------------------------------------------------------

void SrcScrollTo(SourceEditor* ed, int v, int h) {
  // Scrolling may go past the end by half a window: 100 lines of 16 pixels in a window of 400
  // allow 1600 - 200 = 1400.
  const int maxV = std::max(0, ed->lines.count * ed->lineHeight - ed->height / 2);
  const int maxH = std::max(0, SrcWidest(&ed->lines) * ed->charWidth - ed->width / 2);
  v = std::clamp(v, 0, maxV);
  h = std::clamp(h, 0, maxH);
  if (v == ed->vOffset && h == ed->hOffset) return;
  const int dy = v - ed->vOffset, dx = h - ed->hOffset;
  ed->vOffset = v;
  ed->hOffset = h;
  ed->host->SrcScrolled(dy, dx);
  ed->host->SrcScrollBarsChanged();
}

void SrcShowPos(SourceEditor* ed, SrcPos p) {
  int v = ed->vOffset, h = ed->hOffset;
  const int top = p.line * ed->lineHeight;
  const int textH = ed->height - ed->topMargin;
  const int textW = ed->width - 2 * ed->leftMargin;
  // A line already in view causes no scrolling. Otherwise it is placed a third of the way down: in
  // a window of 300, a line at 1000 gives an offset of 900, before SrcScrollTo clamps it.
  if (top < v || top + ed->lineHeight > v + textH) v = top - ed->height / 3;
  const int x = SrcColumnX(ed, p.line, p.col);
  if (x < h || x + ed->charWidth > h + textW) h = x - ed->width / 3;
  SrcScrollTo(ed, v, h);
}

void SrcWinShowCaret(SourceEditor* ed) { SrcShowPos(ed, ed->selStart); }

namespace {

void ScrollBy(SourceEditor* ed, bool vertical, int what, int thumb) {
  const int u = vertical ? ed->lineHeight : ed->charWidth;
  const int cur = vertical ? ed->vOffset : ed->hOffset;
  // The part of a unit scrolled off is taken into each step, so lines end up aligned. At offset 20
  // with 16-pixel lines, one line down moves 12 to 32 and one line up moves 20 to 0. A page is cut
  // to whole units for the same reason.
  const int r = u ? cur % u : 0;
  const int P = (vertical ? ed->height : ed->width) / u * u;
  int d = 0;
  switch (what) {
    case XVT_SC_LINE_UP: d = -u - r; break;
    case XVT_SC_LINE_DOWN: d = u - r; break;
    case XVT_SC_PAGE_UP: d = -r - P; break;
    case XVT_SC_PAGE_DOWN: d = P - r; break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMBTRACK:
      if (vertical) {
        const int64_t lines = static_cast<int64_t>(thumb) *
                              (ed->height / (2 * ed->lineHeight) + ed->lines.count) / 32767;
        d = static_cast<int>(lines * ed->lineHeight) - cur;
      } else {
        d = thumb * ed->charWidth - cur;
      }
      if (what == XVT_SC_THUMB) d -= r;
      break;
    default: return;
  }
  if (vertical) SrcScrollTo(ed, cur + d, ed->hOffset);
  else SrcScrollTo(ed, ed->vOffset, cur + d);
}

}  // namespace

void SrcVScroll(SourceEditor* ed, int what, int thumb) { ScrollBy(ed, true, what, thumb); }
void SrcHScroll(SourceEditor* ed, int what, int thumb) { ScrollBy(ed, false, what, thumb); }

SrcScrollBars SrcUpdateScrollBars(SourceEditor* ed) {
  SrcScrollBars b{};
  const int n = ed->lines.count;
  const int widest = SrcWidest(&ed->lines);
  // The range has half a window added to the lines, to match how far SrcScrollTo lets the text go.
  const int denom = std::max(1, n + ed->height / (2 * std::max(1, ed->lineHeight)));
  const int visible = std::clamp(ed->height / std::max(1, ed->lineHeight), 1, std::max(1, n - 1));
  b.vMax = 32767;
  // The vertical bar is scaled to 32767, whatever the line count: 20 visible lines out of a range
  // of 100 give a thumb of 6553. The horizontal bar below counts in columns instead.
  b.vThumb = static_cast<int>(static_cast<int64_t>(visible) * 32767 / denom);
  b.vPos = static_cast<int>(static_cast<int64_t>(ed->vOffset / std::max(1, ed->lineHeight)) * 32767 / denom);
  b.vPos = std::min(b.vPos, 32767 - b.vThumb);
  b.hMax = ed->width / (2 * std::max(1, ed->charWidth)) + widest;
  b.hThumb = std::clamp(ed->width / std::max(1, ed->charWidth), 1, std::max(1, widest - 1));
  b.hPos = std::min(ed->hOffset / std::max(1, ed->charWidth), std::max(0, b.hMax - b.hThumb));
  return b;
}

// ---- Mouse -----------------------------------------------------------------------

namespace {

// Takes pixels within the document, with margin and scrolling already worked in. Above the text
// gives the start, below it the position past the last line.
SrcPos PointPos(SourceEditor* ed, int tx, int ty) {
  const int n = ed->lines.count;
  if (ty < 0) return {0, 0};
  const int line = std::min(ty / std::max(1, ed->lineHeight), n);
  return {line, line < n ? SrcNearestColumn(ed, line, tx) : 0};
}

void AutoScroll(SourceEditor* ed, int x, int y) {
  int v = ed->vOffset, h = ed->hOffset;
  // The step grows with the distance outside the window: 20 pixels below gives 23 / 4 + 13 = 18.
  // The fixed part makes sure that a small distance scrolls too.
  if (y > ed->height) v += (y - ed->height + 3) / 4 + 13;
  else if (y < 0) v += y / 4 - 13;
  if (x > ed->width) h += (x - ed->width + 3) / 4 + 7;
  else if (x < 0) h += x / 4 - 7;
  if (v != ed->vOffset || h != ed->hOffset) SrcScrollTo(ed, v, h);
}

bool InsideSelection(SourceEditor* ed, SrcPos p) {
  if (ed->flags & kSrcCaretOnly) return false;
  // The start belongs to the selection and the end does not.
  return !SrcPosLess(p, ed->selStart) && SrcPosLess(p, ed->selEnd);
}

void SelectWord(SourceEditor* ed) {
  const SrcPos a = ed->anchor;
  if (a.line >= ed->lines.count) {
    SrcSetSelection(ed, a.line, 0, a.line, 0);
    return;
  }
  const int len = LineLen(ed, a.line);
  const int cls = CharClass(ByteAt(ed, a));
  int from = a.col, to = a.col;
  while (to < len && CharClass(ByteAt(ed, {a.line, to})) == cls) ++to;
  while (from > 0 && CharClass(ByteAt(ed, {a.line, from - 1})) == cls) --from;
  SrcSetSelection(ed, a.line, from, a.line, to);
  // SrcSetSelection does not move the anchor for a range, so it is set here, and a later extension
  // starts from the front of the word.
  ed->anchor = {a.line, from};
}

void SelectLine(SourceEditor* ed) {
  const int line = ed->anchor.line;
  SrcSetSelection(ed, line, 0, line, line < ed->lines.count ? LineLen(ed, line) : 0);
  ed->anchor = {line, 0};
}

}  // namespace

void SrcMouseDown(SourceEditor* ed, int x, int y, bool shift, bool control, int button) {
  (void)control;
  // Set before the branches, because SrcMouseMove, called below for an extension, does nothing
  // without the button flag.
  ed->flags |= kSrcButtonDown | kSrcNewStep;
  const int tx = x + ed->hOffset - ed->leftMargin, ty = y + ed->vOffset - ed->topMargin;
  ed->host->SrcStopClickTimer();
  const SrcPos p = PointPos(ed, tx, ty);
  if (shift || button == 1) {
    if (ed->flags & kSrcCaretOnly) {
      ed->anchor = ed->selStart;
      // Puts the press point far enough off that, for a tx of 0 or more, SrcMouseMove sees at
      // least 6 pixels of movement and extends the selection instead of setting a caret at the
      // anchor.
      ed->downX = -6;
    }
    SrcMouseMove(ed, x, y, true, control);
  } else if (!ed->clickPending && InsideSelection(ed, p)) {
    // While further clicks are awaited, a press in the selection does not start a drag, so the
    // third click on a word just selected still counts as a click.
    ed->flags |= kSrcDragging;
    ed->host->SrcDragCursor(true);
    ed->grabX = tx - SrcColumnX(ed, ed->selStart.line, ed->selStart.col);
    ed->grabY = ty - ed->selStart.line * ed->lineHeight;
    ed->downX = tx;
    ed->downY = ty;
  } else if (!ed->clickPending || std::abs(tx - ed->downX) + std::abs(ty - ed->downY) > 6) {
    // A press near the last one while clicks are pending skips this branch and keeps count and
    // anchor, which is how double and triple clicks add up.
    ed->clickCount = 0;
    ed->downX = tx;
    ed->downY = ty;
    ed->anchor = p;
    SrcSetSelection(ed, p.line, p.col, p.line, p.col);
  }
  ed->host->SrcCapturePointer(true);
}

void SrcMouseMove(SourceEditor* ed, int x, int y, bool shift, bool control) {
  (void)shift;
  (void)control;
  if (!(ed->flags & kSrcButtonDown)) return;
  // Scrolls first, since the document position below depends on the offsets it changes.
  AutoScroll(ed, x, y);
  if (ed->flags & kSrcDragging) return;
  const int tx = x + ed->hOffset - ed->leftMargin, ty = y + ed->vOffset - ed->topMargin;
  const SrcPos a = ed->anchor;
  // Up to 5 pixels of movement is still a click, so a shaking hand does not select text.
  if (std::abs(tx - ed->downX) + std::abs(ty - ed->downY) <= 5) {
    SrcSetSelection(ed, a.line, a.col, a.line, a.col);
  } else {
    const SrcPos p = PointPos(ed, tx, ty);
    if (SrcPosLess(p, a)) SrcSetSelection(ed, p.line, p.col, a.line, a.col);
    else SrcSetSelection(ed, a.line, a.col, p.line, p.col);
    ed->anchor = a;
    // A real drag ends the run of clicks.
    ed->clickCount = 0;
  }
}

void SrcMouseUp(SourceEditor* ed, int x, int y, bool shift, bool control) {
  ed->host->SrcCapturePointer(false);
  const int tx = x + ed->hOffset - ed->leftMargin, ty = y + ed->vOffset - ed->topMargin;
  if (ed->flags & kSrcDragging) {
    ed->flags &= ~(kSrcDragging | kSrcButtonDown);
    ed->host->SrcDragCursor(false);
    const SrcPos p = PointPos(ed, tx, ty);
    // Releasing on the selection itself moves nothing and leaves a caret at the anchor. The end is
    // tested apart because InsideSelection leaves it out.
    if (InsideSelection(ed, p) || p == ed->selEnd) {
      const SrcPos a = ed->anchor;
      SrcSetSelection(ed, a.line, a.col, a.line, a.col);
    } else {
      SrcDropText(ed, p, control);
    }
    return;
  }
  if (std::abs(tx - ed->downX) + std::abs(ty - ed->downY) < 6) {
    ++ed->clickCount;
    if (ed->clickCount < 4) {
      ed->clickPending = true;
      ed->host->SrcStartClickTimer();
    }
    const SrcPos a = ed->anchor;
    // In the text, clicks one to four give caret, word, line and everything. In the strip at the
    // left edge the first click takes the line and the next one everything.
    if (x > 2) {
      switch (ed->clickCount) {
        case 1: SrcSetSelection(ed, a.line, a.col, a.line, a.col); break;
        case 2: SelectWord(ed); break;
        case 3: SelectLine(ed); break;
        default: SrcSelectAll(ed); ed->clickCount = 0; ed->clickPending = false; break;
      }
    } else if (ed->clickCount == 1) {
      SelectLine(ed);
    } else {
      SrcSelectAll(ed);
      ed->clickCount = 0;
      ed->clickPending = false;
    }
  } else {
    // Takes in the final pointer position; the button flag must still be set for this, so it is
    // cleared after it.
    SrcMouseMove(ed, x, y, shift, control);
  }
  ed->flags &= ~kSrcButtonDown;
}

void SrcClickTimerExpired(SourceEditor* ed) {
  // The next press then begins a new count.
  ed->clickCount = 0;
  ed->clickPending = false;
}

void SrcDropText(SourceEditor* ed, SrcPos drop, bool copy) {
  // Remembers the head of the undo list, so that the removal and the insertion of a move become
  // one undo step.
  UndoRecord* noted = ed->undo;
  drop = ClampPos(ed, drop);
  const SrcPos s = ed->selStart, e = ed->selEnd;
  const std::string text = SrcGetRange(ed, s, e);
  if (!copy) {
    if (!SrcPosLess(drop, e)) {
      // Removing the selection shifts what follows it. In "abcdef" with columns 1 to 3 selected, a
      // drop at 5 becomes 1 + (5 - 3) = 3, which in "adef" is again the place before "f". A drop
      // on a later line just moves up by the lines removed.
      if (drop.line == e.line) drop = {s.line, s.col + (drop.col - e.col)};
      else drop.line -= e.line - s.line;
    }
    if (ed->host->SrcEditRefused()) return;
    SrcEditText(ed, {}, false, false);
  } else if (ed->host->SrcEditRefused()) {
    return;
  }
  SrcSetSelection(ed, drop.line, drop.col, drop.line, drop.col);
  SrcEditText(ed, text, false, false);
  SrcUndoGroupSince(ed, false, noted);
}
