// Find and replace: the settings every window shares, the search of a
// page's tagged text as the user sees it (tags skipped, a run of blanks
// matching one blank), the plain matcher of single lines, and the steps of
// Find Next, Replace and Replace All for each kind of window. Page windows
// are served here; the HTML source and MiniWeb windows plug their own steps
// in through the mode hooks.
#pragma once
#include <cstdint>
#include <string>

struct View;
struct DocInfo;
struct UndoRecord;

// What to find, what to put instead and how: one set for the whole program.
struct FindState {
  std::string pattern;      // empty until first typed
  std::string replacement;  // never holds a tag byte
  bool forward = true;
  bool ignoreCase = true;   // "&Match Case" off
  bool wordStart = false;   // "&Whole Words": both word flags together
  bool wordEnd = false;
  bool searchHtml = false;  // MiniWeb windows: search the pages' HTML source
};
FindState& FindSettings();
// Back to the settings the program starts with (tests).
void FindSettingsReset();

// Most characters the dialog's fields hand over.
constexpr int kFindFieldMax = 200;

enum class FindWindowKind { kPage, kSource, kMiniWeb };

// The find state of one window. The window's record keeps it; `view` is
// the page view a page window searches now (its active frame, or its page).
struct FindWindow {
  FindWindowKind kind = FindWindowKind::kPage;
  View* view = nullptr;
  void* owner = nullptr;     // the window's record, handed to the hooks
  int state = 0;             // 0 "Find", 1 failed ("Wrap / Find"), 2 matched ("Find Next")
  bool wrap = false;         // the next search starts at the top (bottom backward)
  bool found = false;        // the last search matched
  bool lastMatch = false;    // the selection is exactly the last match
  // The selection and the page's newest undo record when the state was
  // last set: any change of either returns the window to state 0.
  int32_t selIds[2] = {-2, -2};
  int32_t selOffsets[2] = {0, 0};
  bool selCaret = true;
  const UndoRecord* undoTop = nullptr;
  const View* selView = nullptr;
};

// What the window around the search shows: the status text (the status
// line and the dialog's field 14; "" restores the normal status), the
// caption of the dialog's first button, the menus after a search. Unset,
// nothing is shown (a window without a dialog or status line).
struct FindUiHooks {
  void (*status)(FindWindow* fw, const char* text) = nullptr;
  void (*buttonTitle)(FindWindow* fw, const char* title) = nullptr;
  void (*updateMenus)(FindWindow* fw) = nullptr;
  // A new page title (an undo step) and the commit of a pending title edit.
  void (*setTitle)(DocInfo* doc, View* view, const char* title) = nullptr;
  void (*commitTitle)(View* view) = nullptr;
};
void FindSetUiHooks(const FindUiHooks& hooks);

// The steps of the windows that search something else than a page view.
// A window kind whose hooks nobody installed says it cannot search yet.
struct FindModeHooks {
  bool (*findNext)(FindWindow* fw) = nullptr;
  void (*replace)(FindWindow* fw) = nullptr;
  int (*replaceAll)(FindWindow* fw) = nullptr;
};
void FindSetModeHooks(FindWindowKind kind, const FindModeHooks& hooks);

// The dialog's edits and check boxes.
void FindPatternEdited(const char* text);
void FindReplacementEdited(const char* text);
void FindSetDirection(bool forward);
void FindSetIgnoreCase(bool ignore);
void FindSetWordStart(bool on);
void FindSetWordEnd(bool on);
// The effective word flags: each side's rule holds only where the
// pattern begins (ends) with a word character.
bool SearchWordStartFlag(const std::string& pattern);
bool SearchWordEndFlag(const std::string& pattern);
bool FindCharIsWord(unsigned char c);

// 0 after a change of selection or settings, 1 after a failed search, 2
// after a match.
void FindSetState(FindWindow* fw, int mode);
// A page window's menus are brought up to date: when the selection or the
// page changed since the state was set, the state returns to 0.
void FindNoteSelection(FindWindow* fw);
// Whether Find Next has something to find.
bool FindNextEnabled();

// Find Next for any kind of window; true on a match.
bool FindNextInWindow(FindWindow* fw);
// "&Replace": the match the last Find selected is replaced, then Find Next.
void ReplaceAndFindNext(FindWindow* fw);
// Every match replaced (the page title's too), one undo step; the number of
// replacements, -1 when the page may not be edited.
int ReplaceAllInWindow(FindWindow* fw);

// Searches of a page view from the selection; the match is selected.
bool SearchForward(View* view, const std::string& pattern, bool ignoreCase, bool wordStart, bool wordEnd,
                   bool fromTop);
bool SearchBackward(View* view, const std::string& pattern, bool ignoreCase, bool wordStart, bool wordEnd,
                    bool fromBottom);
// Selects a match by paragraph id and offsets and scrolls it into view.
void FindSelectMatch(View* view, int32_t paraId, int32_t start, int32_t end);
// The plain matcher of one line (no tags, no folding of blanks): the
// column of the first match at or after `from`, else -1.
int SourceFindInLine(const char* line, int length, int from, const std::string& pattern, bool ignoreCase,
                     bool wordStart, bool wordEnd);
// The replacement put in place of the selection (refused when the page may
// not be edited); one undo step.
bool ReplaceSelection(View* view);
