// Spell checking a page view: the word walk, silent replacements, the
// capitalisation-keeping replacement and the dialog's steps.
#include "tools/spell_check.h"

#include <algorithm>
#include <cstring>

#include "document/page.h"
#include "document/paras.h"
#include "document/undo.h"
#include "edit/para_range.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "base/internal_error.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "tools/spell.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Walks the words of a page from the caret onward, goes round once at the end of the page, and
// stops where it began. Known words are passed, words with a stored replacement are changed
// silently, and any other word is selected and shown with suggestions. The dialog's commands act
// on that word and then call SpellFindNext to go on from the selection. Progress is kept in the
// caller's SpellCheckState and in the view's caret, while the UI callbacks and the undo nesting
// depth are shared by the whole file.
SpellCheckUi g_ui;

// Valid only at the start of a letter or item. Bytes inside an item can look like anything, which
// is why the scans here step forward by UnitLen.
bool IsItem(const Para* p, int32_t i) {
  return i < p->length && static_cast<unsigned char>(p->text[i]) == kTagByte;
}
// At least 1, so that scanning loops advance even if the item length comes back as 0 or less.
int32_t UnitLen(const Para* p, int32_t i) { return IsItem(p, i) ? std::max(1, html_item_len(p->text + i)) : 1; }
bool IsLetterAt(const Para* p, int32_t i) {
  return i < p->length && !IsItem(p, i) && SpellIsLetter(static_cast<unsigned char>(p->text[i]));
}
// Such an item does not end a word: letters before and after it are read together by ReadWord.
bool InvisibleItem(const Para* p, int32_t i) { return IsItem(p, i) && !ParaItemVisible(p->text + i); }
bool HasText(const Para* p) { return p && p->text && p->length > 0; }

bool IsUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
unsigned char Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // 0xDF and 0xFF have no capital in Latin-1 and are returned unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

// Document order over the paragraph tree.
Para* NextInOrder(Para* p) {
  // Children come first, then the next sibling, then the next sibling of the nearest ancestor that
  // has one. p must not be null.
  if (p->child) return p->child;
  for (; p; p = p->parent)
    if (p->next) return p->next;
  return nullptr;
}
Para* NextWithText(Para* p) {
  for (p = p ? NextInOrder(p) : nullptr; p && !HasText(p); p = NextInOrder(p)) {
  }
  return p;
}
Para* FirstWithText(DocInfo* doc) {
  Para* p = doc ? doc->root : nullptr;
  return p && !HasText(p) ? NextWithText(p) : p;
}

// The start of the word the offset lies in: just after the last non-letter
// or visible item before it.
int32_t WordStartBefore(const Para* p, int32_t offset) {
  // Scans from the start of the paragraph because items cannot be recognised backwards. In "see
  // teh" with offset 6 the blank at 3 sets the start to 4.
  int32_t start = 0;
  for (int32_t i = 0; i < offset && i < p->length; i += UnitLen(p, i))
    if (!IsLetterAt(p, i) && !InvisibleItem(p, i)) start = i + UnitLen(p, i);
  // A visible item reaching across the offset would put the start behind it; the smaller value is
  // taken then.
  return std::min(start, offset);
}

// Where the caret stands: its paragraph (with text) and offset.
bool CaretAt(View* v, Para** para, int32_t* offset) {
  *para = nullptr;
  *offset = 0;
  // Without a caret in a paragraph that has text, the first paragraph with text is used from
  // offset 0. The result is false only when the page has none.
  if (v->caretPos.vp && v->caretPos.vp->para && v->caretPos.vp->para->text) {
    *para = v->caretPos.vp->para;
    *offset = std::clamp<int32_t>(v->caretPos.offset, 0, (*para)->length);
    return true;
  }
  *para = FirstWithText(v->doc);
  return *para != nullptr;
}

// The end is wanted to move on past a shown word, the beginning to check the selected text itself.
void CollapseSelection(View* v, bool toEnd) {
  if (SelectionIsCaret(v->selection)) return;
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  const ViewPosition& at = toEnd ? b : a;
  if (at.vp && at.vp->para) ViewSelectRange(v, at.vp->para->id, at.offset, at.vp->para->id, at.offset);
}

// One word read at i: its letters lower-cased (at most kSpellWordStore), the
// count of letters and the offset just after its last letter.
struct Word {
  std::string letters;
  std::string asShown;
  int count = 0;
  int32_t end = 0;
};
Word ReadWord(const Para* p, int32_t i) {
  Word w;
  // The end moves with letters only, so invisible items after the last letter stay outside the
  // word and are not touched by a replacement.
  w.end = i;
  while (i < p->length) {
    if (IsLetterAt(p, i)) {
      const unsigned char c = static_cast<unsigned char>(p->text[i]);
      if (w.count < kSpellWordStore) {
        w.letters += static_cast<char>(SpellLower(c));
        w.asShown += static_cast<char>(c);
      }
      // Counting goes on after the stored text is full, which lets the caller recognise an
      // overlong word by its count.
      ++w.count;
      ++i;
      w.end = i;
    } else if (InvisibleItem(p, i)) {
      i += UnitLen(p, i);
    } else {
      break;
    }
  }
  return w;
}

// Past non-letters and whole tag items to the next letter.
int32_t SkipToWord(const Para* p, int32_t i) {
  while (i < p->length && !IsLetterAt(p, i)) i += UnitLen(p, i);
  return i;
}

void Reset(SpellCheckState* s) {
  s->suggestions.clear();
  // With this flag set, SpellDlgSkip starts a new check instead of skipping a word.
  s->flags |= kSpellEnded;
  s->flags &= ~(kSpellReplaceOn | kSpellGuessOn);
  s->shown.clear();
  if (g_ui.reset) g_ui.reset(s);
}

// Runs the dialog's change of the page as one undo step (the outermost
// one of nested steps folds them all).
int g_stepDepth = 0;
class OneStep {
 public:
  // Only the outermost step gets a document. Nested ones have a null doc_ and do no more than
  // count the depth up and down.
  explicit OneStep(SpellCheckState* s) : s_(s), doc_(g_stepDepth++ == 0 && s->view ? s->view->doc : nullptr) {
    if (!doc_) return;
    s_->flags |= kSpellChanging;
    UndoBreakTyping(doc_);
    since_ = doc_->undoList;
  }
  ~OneStep() {
    --g_stepDepth;
    if (!doc_) return;
    // The records are grouped only if at least two were added: with none the head is still since_,
    // and with one its next is since_.
    if (doc_->undoList != since_ && doc_->undoList && doc_->undoList->next != since_)
      UndoGroupSince(doc_, false, since_);
    UndoBreakTyping(doc_);
    s_->flags &= ~kSpellChanging;
  }
  // A copy would lower the depth a second time on destruction.
  OneStep(const OneStep&) = delete;
  OneStep& operator=(const OneStep&) = delete;

 private:
  SpellCheckState* s_;
  DocInfo* doc_;
  UndoRecord* since_ = nullptr;
};

}  // namespace

void SpellCheckSetUi(const SpellCheckUi& ui) { g_ui = ui; }

// Lays the new text over the old letter by letter, taking the case from each old letter: "Teh"
// with "the" gives "The", "TEH" gives "THE". Returns the offset after the new text, or -1 when
// nothing could be replaced.
int32_t SpellReplaceWord(DocInfo* doc, int undoMode, vpara* vp, int32_t offset, const char* text, int32_t length) {
  if (!doc || !vp || !vp->para || !vp->para->text) return -1;
  Para* p = vp->para;
  offset = std::clamp<int32_t>(offset, 0, p->length);
  length = std::clamp<int32_t>(length, 0, p->length - offset);
  const std::string with = text ? text : "";
  std::string out;
  size_t k = 0;
  bool lastUpper = false;
  int32_t overwrittenEnd = 0;  // bytes of `out` up to the last overwritten letter
  const int32_t end = offset + length;
  for (int32_t i = offset; i < end;) {
    if (IsItem(p, i)) {
      const int32_t n = UnitLen(p, i);
      // Items inside the word are copied through, so formatting that starts or ends in mid-word is
      // kept.
      out.append(p->text + i, static_cast<size_t>(std::min(n, end - i)));
      i += n;
      continue;
    }
    const unsigned char old = static_cast<unsigned char>(p->text[i]);
    if (k < with.size()) {
      const unsigned char c = static_cast<unsigned char>(with[k++]);
      lastUpper = IsUpper(old);
      out += static_cast<char>(lastUpper ? Upper(c) : c);
      overwrittenEnd = static_cast<int32_t>(out.size());
    }
    // Letters past the new text are dropped; the tags between them stay.
    ++i;
  }
  std::string rest = with.substr(std::min(k, with.size()));
  // Extra letters follow the case of the last overwritten one: "TEH" with "them" gives "THEM", but
  // "Teh" gives "Them".
  if (lastUpper)
    for (char& c : rest) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  // Inserted directly after the last overwritten letter, so the added letters stay in front of any
  // items that follow it.
  out.insert(static_cast<size_t>(overwrittenEnd), rest);

  // The change is recorded as a text record of the page, which undo and
  // redo replay like any other; `undoMode` 1 (a replay) is not needed here.
  (void)undoMode;
  // The head of the undo list before the change, used below to tell how many records the change
  // added.
  UndoRecord* since = doc->undoList;
  ViewSelection range;
  range.anchor.vp = range.end.vp = vp;
  range.anchor.offset = offset;
  range.end.offset = p->length;
  range.anchor.flags = range.end.flags = kPosText;
  editInfo = EditInfo();
  editInfo.startId = p->id;
  // The old length has to be noted before ParaReplaceRange changes the paragraph; the new one is
  // filled in after it, and the range end is renewed for the same reason.
  editInfo.oldEndOffset = p->length;
  ViewsNoteEdit(doc, &range);
  const int32_t after = ParaReplaceRange(doc, p, offset, length, out.data(), static_cast<int32_t>(out.size()));
  range.end.offset = p->length;
  editInfo.newEndOffset = p->length;
  // Done even if the replacement failed, so that the views finish the edit announced by
  // ViewsNoteEdit.
  ViewsRelayoutEdit(doc, &range);
  ViewsRedrawEdit(doc, &range, 0);
  if (after < 0) {
    xvt_scr_beep();
    return -1;
  }
  UndoRecord* top = doc->undoList;
  if (top != since && top && top->next != since) UndoGroupSince(doc, false, since);
  PageSetModified(doc, true);
  return after;
}

void SpellCheckStart(SpellCheckState* s) {
  if (!s) return;
  SpellListsLoad();
  View* v = s->view;
  if (!v || !v->doc) return;
  // Collapsing to the beginning makes the check include the selected text.
  CollapseSelection(v, false);
  Para* p = nullptr;
  int32_t offset = 0;
  if (!CaretAt(v, &p, &offset)) return;
  // Moves back to the start of the word so that a caret in mid-word does not cause its second half
  // to be checked alone. This place is also where the round ends.
  offset = WordStartBefore(p, offset);
  // SpellFindNext takes its starting point from the caret, so it must be set first.
  ViewSelectRange(v, p->id, offset, p->id, offset);
  s->startId = p->id;
  s->startOffset = offset;
  s->flags &= ~(kSpellWrapped | kSpellReplaced | kSpellShown | kSpellEnded);
  SpellFindNext(s);
}

void SpellCheckStartAtTop(SpellCheckState* s) {
  View* v = s ? s->view : nullptr;
  if (!v || !v->doc) return;
  Para* first = FirstWithText(v->doc);
  if (!first) {
    SpellCheckEnd(s);  // a page without words is done at once
    return;
  }
  ViewSelectRange(v, first->id, 0, first->id, 0);
  SpellCheckStart(s);
}

// Returns true with a word selected and shown, false when the check has ended or cannot run.
// Started in paragraph 3 of 5 at offset 10, it reads 3 from there, 4, 5, 1, 2 and then 3 up to
// offset 10.
bool SpellFindNext(SpellCheckState* s) {
  if (!s) return false;
  s->suggestions.clear();
  View* v = s->view;
  if (!v || !v->doc) return false;
  CollapseSelection(v, true);
  Para* p = nullptr;
  int32_t i = 0;
  if (!CaretAt(v, &p, &i)) {
    SpellCheckEnd(s);
    return false;
  }
  OneStep step(s);  // the silent replacements of this stretch
  for (;;) {
    i = SkipToWord(p, i);
    const bool inStart = p->id == s->startId;
    if (i < p->length) {
      // After the wrap, a word at or past the starting offset has been read already.
      if ((s->flags & kSpellWrapped) && inStart && i >= s->startOffset) break;
      const int32_t from = i;
      const Word w = ReadWord(p, i);
      i = w.end;
      s->current = w.letters;
      // Known words are passed before replacements are looked up, so a stored pair has no effect
      // on a word the dictionary accepts.
      if (w.count < kSpellMinWord || w.count > kSpellMaxWord || SpellWordKnown(w.letters.c_str())) continue;
      if (const char* with = SpellReplacementFor(w.letters.c_str())) {
        vpara* vp = ViewFindVpara(v, nullptr, p->id);
        // The pointer belongs to the list entry, so the text is copied before the page is changed.
        const std::string copy = with;
        const int32_t at = SpellReplaceWord(v->doc, -1, vp, from, copy.c_str(), w.end - from);
        s->flags |= kSpellReplaced;
        // Continuing after the new text means it is not checked itself; a replacement that is
        // unknown or has its own pair cannot cause a loop. On failure i stays at the end of the
        // old word.
        if (at >= 0) i = at;
        // The refresh may have rebuilt the paragraph's view.
        vp = ViewFindVpara(v, nullptr, p->id);
        if (!vp || !vp->para) break;
        p = vp->para;
        continue;
      }
      s->flags |= kSpellShown;
      s->shown = w.asShown;
      // A length in paragraph bytes, including items inside the word, and so possibly more than
      // its number of letters.
      s->wordLength = w.end - from;
      ViewSelectRange(v, p->id, from, p->id, w.end);
      if (!SelectionIsCaret(v->selection)) {
        ViewPosition at = v->selection.end;
        // The end is scrolled to first and the start last, so the start has the final say if both
        // do not fit.
        ViewScrollIntoView(v, &at);
        ViewPosition start = v->selection.anchor;
        ViewScrollIntoView(v, &start);
      }
      v->viewFlags &= ~kViewFlagMenusStale;
      // The suggestions are filled in before showWord is called, so the dialog can list them at
      // once.
      s->suggestions = SpellGuess(w.letters.c_str(), s->current.c_str());
      s->flags &= ~(kSpellReplaceOn | kSpellGuessOn | kSpellEnded);
      if (g_ui.showWord) g_ui.showWord(s);
      return true;
    }
    // Having gone round, leaving the start paragraph ends the check: what
    // follows it was read before the wrap.
    if ((s->flags & kSpellWrapped) && inStart) break;
    Para* next = NextWithText(p);
    if (!next) {
      // Reaching the end a second time stops the check even if the start paragraph is no longer
      // met on the way.
      if (s->flags & kSpellWrapped) break;
      s->flags |= kSpellWrapped;
      next = FirstWithText(v->doc);
      if (!next) break;
    }
    p = next;
    i = 0;
  }
  // Where the check ended, so that a new one starts at its beginning.
  if (s->startId >= 0 && ViewFindVpara(v, nullptr, s->startId))
    ViewSelectRange(v, s->startId, s->startOffset, s->startId, s->startOffset);
  SpellCheckEnd(s);
  return false;
}

// The replaced and shown flags are left set, as they choose the closing text; the next
// SpellCheckStart clears them. In a MiniWeb check the page-done callback takes the place of the
// note.
void SpellCheckEnd(SpellCheckState* s) {
  s->flags &= ~kSpellWrapped;
  Reset(s);
  if ((s->flags & kSpellMiniWeb) && g_ui.miniWebPageDone) {
    g_ui.miniWebPageDone(s);
    return;
  }
  const char* text =
      s->flags & (kSpellReplaced | kSpellShown) ? "No more misspelled words found" : "No misspelled words found";
  if (g_ui.note) g_ui.note(s, text);
}

bool SpellDlgReplace(SpellCheckState* s, const char* text, bool always) {
  View* v = s ? s->view : nullptr;
  if (!v || !v->doc || SelectionIsCaret(v->selection)) {
    xvt_scr_beep();
    return false;
  }
  std::string with;
  for (const char* c = text ? text : ""; *c && with.size() < 300; ++c)
    if (static_cast<unsigned char>(*c) != kTagByte) with += *c;
  // Stored before the search goes on, so later occurrences of the word are replaced silently,
  // within the same undo step.
  if (always) SpellAddReplacement(s->current.c_str(), with.c_str());
  s->flags |= kSpellReplaced;
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  {
    OneStep step(s);  // the word and the silent replacements after it
    const int32_t at = SpellReplaceWord(v->doc, -1, a.vp, a.offset, with.c_str(), s->wordLength);
    const int32_t id = a.vp && a.vp->para ? a.vp->para->id : -1;
    // The caret goes behind the new text so that SpellFindNext continues there and does not read
    // the replacement again.
    if (at >= 0 && id >= 0) ViewSelectRange(v, id, at, id, at);
    SpellFindNext(s);
  }
  return true;
}

// Learns the text passed in, which may differ from the word found on the page; the page itself is
// not changed.
void SpellLearnCmd(SpellCheckState* s, const char* text) {
  std::string w = text ? text : "";
  if (w.size() > 300) w.resize(300);
  SpellLearn(w.c_str());
  SpellFindNext(s);
}

// One button with several meanings: open the MiniWeb check when there is no view, start again
// after a finished check, and otherwise skip the word and go on.
void SpellDlgSkip(SpellCheckState* s, const char* text) {
  if (!s) return;
  if (!s->view) {
    if (s->flags & kSpellMiniWeb) SpellCheckMiniWebOpen(s->miniWebWindow);
    else ReportInternalError("Can't Spell");
    return;
  }
  if (s->flags & kSpellEnded) {
    s->flags &= ~kSpellEnded;
    // "Check" after a MiniWeb-wide check goes through the MiniWeb again.
    if (s->flags & kSpellMiniWeb) SpellCheckMiniWebOpen(s->miniWebWindow);
    else SpellCheckStart(s);
    return;
  }
  SpellSkipWord(text ? text : "");
  SpellFindNext(s);
}

void SpellGuessCmd(SpellCheckState* s, const char* text) {
  std::string w = text ? text : "";
  // Every extra letter adds many candidates for SpellGuess to try, so the length is bounded here.
  if (w.size() > 102) w.resize(102);
  std::string lower;
  for (char c : w) lower += static_cast<char>(SpellLower(static_cast<unsigned char>(c)));
  const uint32_t replace = s->flags & kSpellReplaceOn;
  s->suggestions = SpellGuess(lower.c_str(), s->current.c_str());
  s->flags = (s->flags & ~kSpellReplaceOn) | replace;
}

void SpellWordEdited(SpellCheckState* s, const char* text) {
  if (!s || !s->view) return;
  // Replacing needs a selected word on the page, as SpellDlgReplace refuses a bare caret.
  if (!SelectionIsCaret(s->view->selection)) s->flags |= kSpellReplaceOn;
  const size_t n = text ? std::strlen(text) : 0;
  // Guessing is offered for 2 to 99 bytes; an empty field, a single letter or a longer text turns
  // it off.
  if (n >= 2 && n <= 99) s->flags |= kSpellGuessOn;
  else s->flags &= ~kSpellGuessOn;
}

void SpellCheckMiniWebOpen(void* miniWebWindow) {
  if (g_ui.miniWebOpen) g_ui.miniWebOpen(miniWebWindow);
  else xvt_dm_post_error("Spell checking a whole MiniWeb is not available in this version");
}
