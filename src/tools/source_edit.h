// The HTML source editor's model: the line list with a lexer state at the
// start of every line, the selection, the one edit operation with its undo
// and redo history, caret keys, mouse selection and dragging, scrolling
// arithmetic. It knows no window: what it needs from one (repainting,
// scrolling pixels, the clipboard, questions, beeps) goes through a
// SourceEditHost, so the whole editor runs in tests without a display.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UndoRecord;

// ---- Lexer -------------------------------------------------------------------

enum SourceLexState : int {
  kSrcNormal = 0, kSrcBroket = 1, kSrcEndBroket = 2, kSrcTag = 3, kSrcEndTag = 4,
  kSrcAttribute = 5, kSrcEqual = 6, kSrcValue = 7, kSrcValueDbl = 8, kSrcValueSngl = 9,
  kSrcComment = 10, kSrcFakeComment = 11, kSrcEntity = 12, kSrcEntityInValue = 13,
  kSrcEntityInValueDbl = 14, kSrcEntityInValueSngl = 15, kSrcSemicolon = 16,
  kSrcSemiInValue = 17, kSrcSemiInValueDbl = 18, kSrcSemiInValueSngl = 19,
};
constexpr int kSrcPreCategory = 20;
constexpr int kSrcCategoryCount = 21;
constexpr int kSrcStateMask = 0x3F;
constexpr int kSrcInPre = 0x4000;
constexpr int kSrcInTextarea = 0x2000;

// The state word after `count` bytes of a line of `len` bytes, starting from
// `state`. Tag names are looked up in the whole line. `conform`: a ">" inside
// a quoted value does not end the tag.
int SrcLex(const char* text, int len, int state, int count, bool conform);
// Colour category of a state word.
int SrcCategory(int state);
const char* SrcCategoryName(int category);

// ---- Line list ---------------------------------------------------------------

struct SourceLine {
  char* text = nullptr;   // NUL-terminated, `capacity` + 1 bytes
  uint32_t length = 0;
  uint32_t capacity = 0;
  uint32_t width = 0;     // display columns (tabs to multiples of 8)
  SourceLine* next = nullptr;
  SourceLine* prev = nullptr;
  int startState = 0;
};

struct SourceLineList {
  SourceLine* first = nullptr;
  SourceLine* last = nullptr;
  uint32_t flags = 0;         // bit 0: widest is stale
  int widest = 0;
  int widestCount = 0;        // lines as wide as widest (so a narrowing rarely rescans)
  int count = 0;
  SourceLine* cached = nullptr;
  int cachedIndex = -1;
  bool conform = false;       // the lexer's Conform setting for this text
};

SourceLine* SrcLineAt(SourceLineList* list, int index);
// Inserts a line holding bytes after `after` (at the head for none).
SourceLine* SrcInsertLineAfter(SourceLineList* list, SourceLine* after, std::string_view bytes);
SourceLine* SrcAppendLine(SourceLineList* list, std::string_view bytes);
// Deletes the lines strictly between p and q (none: from the head / to the end).
void SrcDeleteLinesBetween(SourceLineList* list, SourceLine* p, SourceLine* q);
// Replaces bytes from..to of the line by n bytes; false (and an internal
// error) when the result would be negative.
bool SrcSpliceLine(SourceLineList* list, SourceLine* line, int from, int to, const char* bytes, int n);
void SrcRecomputeWidest(SourceLineList* list);
int SrcWidest(SourceLineList* list);
void SrcFreeLines(SourceLineList* list);
int SrcLineWidth(const char* text, int len);
// The state word at the end of a line.
int SrcLineEndState(const SourceLineList* list, const SourceLine* line);
// Colour runs of a line: maximal stretches of one category.
struct SrcRun {
  int start;
  int length;
  int category;
};
std::vector<SrcRun> SrcLineRuns(const SourceLineList* list, const SourceLine* line);

// ---- The editor ----------------------------------------------------------------

// What the editor needs from its window. Every member has a harmless
// default, so a model without a window (tests, the benchmark) works.
class SourceEditHost {
 public:
  virtual ~SourceEditHost() = default;
  // Lines first..last (last -1: to the window's bottom) need repainting.
  virtual void SrcRepaintLines(int first, int last) { (void)first; (void)last; }
  // The selection changed from the old to the new one (as the window shows it).
  virtual void SrcSelectionShown() {}
  // The scroll offsets moved by dy, dx pixels.
  virtual void SrcScrolled(int dy, int dx) { (void)dy; (void)dx; }
  virtual void SrcScrollBarsChanged() {}
  virtual void SrcUndoMenus(bool undo, bool redo) { (void)undo; (void)redo; }
  virtual void SrcBeep() {}
  virtual bool SrcAskIrreversible() { return true; }
  virtual bool SrcEditRefused() { return false; }
  virtual void SrcInternalError(const char* text) { (void)text; }
  virtual bool SrcClipboardPut(const std::string& text) { clip = text; return true; }
  virtual bool SrcClipboardGet(std::string* text) { *text = clip; return true; }
  virtual void SrcOpenFind() {}
  virtual bool SrcForwardDelete() { return false; }
  virtual void SrcStartClickTimer() {}
  virtual void SrcStopClickTimer() {}
  virtual void SrcCapturePointer(bool on) { (void)on; }
  virtual void SrcDragCursor(bool dragging) { (void)dragging; }
  // Text queued by the page pane's type-ahead (key code 500).
  virtual std::string SrcTypeAheadTake() { return {}; }
  std::string clip;
};

// Editor flags (the window keeps the same bit set).
constexpr uint32_t kSrcCaretOnly = 0x1;
constexpr uint32_t kSrcChanged = 0x2;
constexpr uint32_t kSrcNewStep = 0x10;
constexpr uint32_t kSrcSpilled = 0x20;
constexpr uint32_t kSrcButtonDown = 0x40;
constexpr uint32_t kSrcDragging = 0x80;
constexpr uint32_t kSrcQuietSelection = 0x8000;

struct SrcPos {
  int line = 0;
  int col = 0;
  friend bool operator==(const SrcPos&, const SrcPos&) = default;
};
inline bool SrcPosLess(SrcPos a, SrcPos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

struct SourceEditor {
  SourceLineList lines;
  SrcPos selStart, selEnd, anchor;
  int rememberedX = -1;
  uint32_t flags = kSrcCaretOnly;
  UndoRecord* undo = nullptr;
  UndoRecord* redo = nullptr;
  int lastRecoloured = 0;
  // Metrics and scrolling (pixels).
  int width = 400, height = 300;
  int lineHeight = 16, ascent = 12, charWidth = 8;
  int leftMargin = 5, topMargin = 5;
  int vOffset = 0, hOffset = 0;
  // Mouse.
  int downX = 0, downY = 0;
  int clickCount = 0;
  bool clickPending = false;
  int grabX = 0, grabY = 0;
  SourceEditHost* host = nullptr;
  SourceEditHost ownHost;
  SourceEditor() { host = &ownHost; }
  ~SourceEditor();
  SourceEditor(const SourceEditor&) = delete;
  SourceEditor& operator=(const SourceEditor&) = delete;
};

// Replaces the whole text (line ends CR, LF or CRLF), forgetting undo.
void SrcSetText(SourceEditor* ed, std::string_view text);
// The text, lines joined with `lineEnd`.
std::string SrcGetText(SourceEditor* ed, const char* lineEnd = "\n");
std::string SrcGetRange(SourceEditor* ed, SrcPos from, SrcPos to, const char* lineEnd = "\r\n");
void SrcSetSelection(SourceEditor* ed, int startLine, int startCol, int endLine, int endCol);
void SrcEditText(SourceEditor* ed, std::string_view text, bool typing, bool redo);
void SrcReplaceSelection(SourceEditor* ed, std::string_view text);
void SrcUndoCmd(SourceEditor* ed);
void SrcRedoCmd(SourceEditor* ed);
// Folds the records pushed above `noted` into one group.
void SrcUndoGroupSince(SourceEditor* ed, bool redoList, UndoRecord* noted);
void SrcClearUndo(SourceEditor* ed);
// The state word at a position (the line lexed from its start state).
int SrcStateAt(SourceEditor* ed, int line, int col);

// Caret movement helpers.
SrcPos SrcWordLeft(SourceEditor* ed, SrcPos p);
SrcPos SrcWordRight(SourceEditor* ed, SrcPos p);
int SrcColumnX(SourceEditor* ed, int line, int col);  // text x (no margin, no offset)
int SrcNearestColumn(SourceEditor* ed, int line, int x);
void SrcWinKey(SourceEditor* ed, int code, bool shift, bool control, const char* text = nullptr);

// Clipboard commands.
void SrcCopyCmd(SourceEditor* ed);
void SrcCut(SourceEditor* ed);
void SrcPaste(SourceEditor* ed);
void SrcClear(SourceEditor* ed);
void SrcSelectAll(SourceEditor* ed);

// Mouse, in window coordinates.
void SrcMouseDown(SourceEditor* ed, int x, int y, bool shift, bool control, int button);
void SrcMouseMove(SourceEditor* ed, int x, int y, bool shift, bool control);
void SrcMouseUp(SourceEditor* ed, int x, int y, bool shift, bool control);
void SrcClickTimerExpired(SourceEditor* ed);
void SrcDropText(SourceEditor* ed, SrcPos drop, bool copy);

// Scrolling.
void SrcScrollTo(SourceEditor* ed, int v, int h);
void SrcWinShowCaret(SourceEditor* ed);
void SrcShowPos(SourceEditor* ed, SrcPos p);
void SrcVScroll(SourceEditor* ed, int what, int thumb);
void SrcHScroll(SourceEditor* ed, int what, int thumb);
struct SrcScrollBars {
  int vMax, vThumb, vPos, hMax, hThumb, hPos;
};
SrcScrollBars SrcUpdateScrollBars(SourceEditor* ed);
