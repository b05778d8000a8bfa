// Spell checking a page: the walk over the words of a page view from the
// caret, wrapping once to where it began, with stored replacements made
// silently and each unknown word selected for the Spell Check dialog; the
// replacement of a word that keeps every position's capitalisation; and the
// dialog's steps (Replace, Learn, Skip, Guess) without the dialog itself,
// which the shell draws through the hooks below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DocInfo;
struct View;
struct vpara;

// SpellCheckState flags.
constexpr uint32_t kSpellReplaced = 0x1;     // a word was replaced since the check began
constexpr uint32_t kSpellShown = 0x2;        // a misspelled word was shown since the check began
constexpr uint32_t kSpellReplaceOn = 0x4;    // the Replace button is enabled
constexpr uint32_t kSpellGuessOn = 0x8;      // the Guess button is enabled
constexpr uint32_t kSpellEnded = 0x10;       // button 7 reads "Check"
constexpr uint32_t kSpellWrapped = 0x20;     // the scan went round to the start of the page
constexpr uint32_t kSpellMiniWeb = 0x40;     // a MiniWeb-wide check
constexpr uint32_t kSpellChanging = 0x80;    // the dialog itself is changing the page

// Words shorter or longer than these are never reported.
constexpr int kSpellMinWord = 2;
constexpr int kSpellMaxWord = 97;
// Letters of a word that are kept (the scan goes on to its end).
constexpr int kSpellWordStore = 99;

// The data of one Spell Check dialog.
struct SpellCheckState {
  std::vector<std::string> suggestions;
  View* view = nullptr;          // the page examined; none in a MiniWeb-wide check until a page comes
  std::string current;           // the last word examined, lower-cased
  uint32_t flags = 0;
  int32_t startId = -1;          // where the check began
  int32_t startOffset = 0;
  void* dialog = nullptr;        // the dialog window (the shell's)
  int32_t wordLength = 0;        // bytes of page text the selected word covers (its tags included)
  void* miniWebWindow = nullptr;
  std::string shown;             // the word as the page has it (field 3)
};

// What the dialog shows. Unset hooks show nothing (a check without a
// dialog, as the tests run it).
struct SpellCheckUi {
  void (*showWord)(SpellCheckState* s) = nullptr;   // s->shown into field 3, the list from s->suggestions
  void (*reset)(SpellCheckState* s) = nullptr;      // list emptied, field 3 empty, button 7 "Check"
  void (*note)(SpellCheckState* s, const char* text) = nullptr;  // the closing message
  // A MiniWeb-wide check finished its page; unset, the check ends here.
  void (*miniWebPageDone)(SpellCheckState* s) = nullptr;
  // A MiniWeb-wide check is started again from its MiniWeb window.
  void (*miniWebOpen)(void* miniWebWindow) = nullptr;
};
void SpellCheckSetUi(const SpellCheckUi& ui);

// Starts a check at the caret (moved back to the start of its word).
void SpellCheckStart(SpellCheckState* s);
// Starts a check at the top of the page (a page of a MiniWeb-wide check).
void SpellCheckStartAtTop(SpellCheckState* s);
// Goes on after the selection: true when a word is shown, false when the
// check is complete (the dialog reset and the closing message given).
bool SpellFindNext(SpellCheckState* s);
// The check is complete: the dialog reset and the closing message.
void SpellCheckEnd(SpellCheckState* s);

// Replaces `length` bytes of the paragraph's text at `offset` by `text`:
// each letter written over an upper-case one is upper-cased, the rest goes
// in after the overwritten span (all upper case when the last overwritten
// letter was), letters left over are removed; tags inside the word stay.
// Undo mode 1 records on the redo list. The offset just after the new text,
// or -1 when the paragraph would grow past its limit (nothing changed).
int32_t SpellReplaceWord(DocInfo* doc, int undoMode, vpara* vp, int32_t offset, const char* text, int32_t length);

// The dialog's steps. Replace puts `text` (0x7F bytes dropped, cut to 300)
// in place of the shown word, remembering the pair when `always`, and
// searches on; all it changes is one undo step. False (a beep) without a
// view or a shown word.
bool SpellDlgReplace(SpellCheckState* s, const char* text, bool always);
// Learn the word and search on.
void SpellLearnCmd(SpellCheckState* s, const char* text);
// Skip: the word joins the skip list, search on. After a finished check
// ("Check") it starts a new one.
void SpellDlgSkip(SpellCheckState* s, const char* text);
// Guess: suggestions for the text (cut to 102 bytes).
void SpellGuessCmd(SpellCheckState* s, const char* text);
// Field 3 changed: Replace enabled (once there is a selection), Guess while
// it holds 2 to 99 bytes.
void SpellWordEdited(SpellCheckState* s, const char* text);

// A MiniWeb-wide check starts again from its MiniWeb window (the hook the
// shell installs; without it, it says it cannot).
void SpellCheckMiniWebOpen(void* miniWebWindow);
