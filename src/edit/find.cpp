// Find and replace over a page's tagged text, and the window steps around it.
#include "edit/find.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/services.h"
#include "document/undo.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Searches the tagged text of a page's paragraphs and selects or replaces what matches. The window
// calls handle page windows here and pass other kinds to the hooks registered for them. A page
// search walks the paragraph tree from the selection, matches within one paragraph at a time,
// selects the hit and records the outcome through FindSetState. That recorded state decides
// whether the next search starts over from the page's edge and whether a replace may touch the
// selection. The pattern, replacement and options are shared by all windows.
FindState g_settings;
FindUiHooks g_ui;
// Indexed by the numeric value of FindWindowKind, so those values must stay within 0 to 2.
FindModeHooks g_modes[3];

constexpr unsigned char kNbsp = 0xA0;

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == kNbsp; }
// The bound keeps the locale out of it: bytes from 0x80 up, accented letters among them, are not
// punctuation. The underscore is, so foo_bar counts as two words.
bool IsPunct(unsigned char c) { return c < 0x80 && std::ispunct(c); }
// A character that ends a word on either side of it.
bool IsSeparator(unsigned char c) { return IsBlank(c) || IsPunct(c); }

// Upper case lowered, in the page's character set (Windows-1252).
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 is the multiplication sign and has no small form; 0xDF, the sharp s, is already small and
  // lies outside the range.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  // These three letters have their small forms 16 higher, so 0x8A becomes 0x9A.
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  return c;
}

bool Same(unsigned char a, unsigned char b, bool ignoreCase) { return ignoreCase ? Fold(a) == Fold(b) : a == b; }

// One paragraph's tagged text and the walks over its units.
struct Text {
  const char* t;
  int32_t n;
  unsigned char At(int32_t i) const { return static_cast<unsigned char>(t[i]); }
  bool Item(int32_t i) const { return i < n && At(i) == kTagByte; }
  // At least 1, so that a walk moves on even when the item length comes back as 0.
  int32_t Unit(int32_t i) const { return Item(i) ? std::max(1, html_item_len(t + i)) : 1; }
  bool Visible(int32_t i) const { return Item(i) && ParaItemVisible(t + i); }
  // Where a word stops: the end, a blank, punctuation or a visible item.
  bool Break(int32_t i) const { return i >= n || Visible(i) || (!Item(i) && IsSeparator(At(i))); }
  int32_t SkipItems(int32_t i) const {
    while (Item(i)) i += Unit(i);
    return i;
  }
  // Hidden items do not end a word: an f, a bold tag and then oo are passed as one word, while a
  // picture between them would stop the walk.
  int32_t SkipWord(int32_t i) const {
    while (i < n && !Break(i)) i += Unit(i);
    return i;
  }
  // To the first character of the next word.
  int32_t SkipToWord(int32_t i) const {
    while (i < n && (Item(i) || Break(i))) i += Unit(i);
    return i;
  }
  // The match of the pattern from character i: its end, else -1. Tag items
  // are skipped; with `foldBlanks` a blank on either side stands for the
  // whole run of blanks that follows it.
  int32_t MatchAt(int32_t i, const std::string& pat, bool ignoreCase, bool foldBlanks) const {
    size_t j = 0;
    while (j < pat.size()) {
      // Items are skipped before a pattern character and not after the last one, so the returned
      // end lies right behind the last matched character and tags following it stay out of the
      // match.
      i = SkipItems(i);
      if (i >= n) return -1;
      const unsigned char c = At(i), p = static_cast<unsigned char>(pat[j]);
      // For the text "a", two blanks, "b" and the pattern "a b": after the a both i and j are 1,
      // the blanks take j to 2 and i to 3, then b matches and the end is 4.
      if (foldBlanks && (IsBlank(c) || IsBlank(p))) {
        if (!IsBlank(c) || !IsBlank(p)) return -1;
        ++i, ++j;
        while (j < pat.size() && IsBlank(static_cast<unsigned char>(pat[j]))) ++j;
        for (;;) {
          const int32_t k = SkipItems(i);
          if (k < n && IsBlank(At(k))) i = k + 1;
          else break;
        }
        continue;
      }
      if (!Same(c, p, ignoreCase)) return -1;
      ++i, ++j;
    }
    return i;
  }
  // The whole-word rule behind a match.
  bool WordEndsAt(int32_t i) const {
    while (Item(i) && !Visible(i)) i += Unit(i);
    return i >= n || Visible(i) || IsSeparator(At(i));
  }
};

// Borrows the paragraph's buffer, so the result must not be used after the paragraph is edited.
Text TextOf(const Para* p) { return Text{p->text, static_cast<int32_t>(p->length)}; }
bool HasText(const Para* p) { return p && p->text && p->length > 0; }

// Document order over the paragraph tree.
const Para* NextPara(const Para* p) {
  // A parent comes before its children; when a branch is used up, the climb stops at the first
  // ancestor with a next sibling. Null means the end of the page.
  if (p->child) return p->child;
  for (; p; p = p->parent)
    if (p->next) return p->next;
  return nullptr;
}
// The last node in document order, found by taking the last sibling on every level down. It is
// where a backward search from the bottom begins.
const Para* LastDeepest(const Para* p) {
  for (;;) {
    while (p->next) p = p->next;
    if (!p->child) return p;
    p = p->child;
  }
}
// The previous node in document order, given the root of the tree.
const Para* PrevInOrder(const Para* root, const Para* p) {
  // Nodes are reached from the first sibling on, so the one before p is found by scanning from
  // there. Top-level paragraphs have no parent, hence the need for the root.
  const Para* first = p->parent ? p->parent->child : root;
  if (first == p) return p->parent;
  const Para* prev = first;
  while (prev && prev->next != p) prev = prev->next;
  if (!prev) return nullptr;
  // The last descendant of the previous sibling comes right before p in document order, not the
  // sibling itself.
  while (prev->child) {
    prev = prev->child;
    while (prev->next) prev = prev->next;
  }
  return prev;
}

// Where the search starts: the end (forward) or start of the selection.
void SearchStart(View* view, bool forward, const Para** para, int32_t* offset) {
  *para = nullptr;
  *offset = 0;
  const ViewPosition* at = &view->caretPos;
  ViewPosition first, second;
  if (!SelectionIsCaret(view->selection)) {
    SelectionOrdered(view->selection, &first, &second);
    // Starting past the selected match in the search direction keeps Find Next from finding the
    // same one again. When no paragraph is found the outputs stay null and 0, and the callers
    // start from the page's edge.
    at = forward ? &second : &first;
  }
  if (at->vp && at->vp->para) {
    *para = at->vp->para;
    *offset = std::clamp<int32_t>(at->offset, 0, at->vp->para->length);
  }
}

void Status(FindWindow* fw, const char* text) {
  if (g_ui.status) g_ui.status(fw, text);
}

// "Search: " or "Not Found: " and the pattern, cut to 99 characters.
std::string PatternMessage(long id, const char* lead) {
  char head[64] = {};
  xvt_res_get_str(id, head, sizeof head);
  std::string s = std::string(lead) + head + g_settings.pattern;
  if (s.size() > 99) s.resize(99);
  return s;
}

// Takes the snapshot that FindNoteSelection compares against: view, newest undo record and
// selection. An id of -1 stands for no paragraph; a caret fills both ends with the same position.
void Remember(FindWindow* fw) {
  View* v = fw->view;
  fw->selView = v;
  fw->undoTop = v && v->doc ? v->doc->undoList : nullptr;
  fw->selCaret = !v || SelectionIsCaret(v->selection);
  const ViewPosition& a = v && !fw->selCaret ? v->selection.anchor : v ? v->caretPos : ViewPosition{};
  const ViewPosition& e = v && !fw->selCaret ? v->selection.end : a;
  fw->selIds[0] = a.vp && a.vp->para ? a.vp->para->id : -1;
  fw->selIds[1] = e.vp && e.vp->para ? e.vp->para->id : -1;
  fw->selOffsets[0] = a.offset;
  fw->selOffsets[1] = e.offset;
}

bool PageFindNext(FindWindow* fw) {
  View* v = fw->view;
  const FindState& s = g_settings;
  if (!v || !v->doc || s.pattern.empty()) {
    xvt_scr_beep();
    return false;
  }
  Status(fw, PatternMessage(103, s.forward ? "+" : "-").c_str());
  // The whole-word options apply only at a pattern edge that is itself a word character. For "(a"
  // the start rule is dropped and the end rule kept.
  const bool ws = s.wordStart && SearchWordStartFlag(s.pattern);
  const bool we = s.wordEnd && SearchWordEndFlag(s.pattern);
  // The wrap flag is set by an earlier miss, so a search repeated after "not found" starts from
  // the top, or from the bottom when going backward.
  const bool hit = s.forward ? SearchForward(v, s.pattern, s.ignoreCase, ws, we, fw->wrap)
                             : SearchBackward(v, s.pattern, s.ignoreCase, ws, we, fw->wrap);
  if (g_ui.updateMenus) g_ui.updateMenus(fw);
  v->viewFlags &= ~kViewFlagMenusStale;
  if (hit) {
    Status(fw, "");
    FindSetState(fw, 2);
    // Must follow FindSetState, which clears this flag.
    fw->lastMatch = true;
    return true;
  }
  Status(fw, PatternMessage(105, "").c_str());
  if (!SelectionIsCaret(v->selection)) {
    ViewPosition first, second;
    SelectionOrdered(v->selection, &first, &second);
    // The selection collapses to its far edge in the search direction, before FindSetState takes
    // its snapshot, so that the snapshot describes the caret and the wrap state survives the next
    // FindNoteSelection.
    const ViewPosition& to = s.forward ? second : first;
    if (to.vp && to.vp->para) ViewSelectRange(v, to.vp->para->id, to.offset, to.vp->para->id, to.offset);
  }
  FindSetState(fw, 1);
  return false;
}

// The title's matches replaced, left to right; their number.
int ReplaceInTitle(FindWindow* fw) {
  View* v = fw->view;
  DocInfo* doc = v->doc;
  // Comes before the title is read, so that the search sees what the hook commits.
  if (g_ui.commitTitle) g_ui.commitTitle(v);
  if (!doc->title || !*doc->title) return 0;
  const FindState& s = g_settings;
  const bool ws = s.wordStart && SearchWordStartFlag(s.pattern);
  const bool we = s.wordEnd && SearchWordEndFlag(s.pattern);
  const std::string old = doc->title;
  std::string out;
  int count = 0;
  int from = 0;
  for (;;) {
    const int at = SourceFindInLine(old.c_str(), static_cast<int>(old.size()), from, s.pattern, s.ignoreCase, ws, we);
    if (at < 0) break;
    out.append(old, static_cast<size_t>(from), static_cast<size_t>(at - from));
    out += s.replacement;
    // Continues in the old title behind the match, so replaced text is not searched again and
    // matches do not overlap. Title "aaa", pattern "aa", replacement "b": one match at 0, from
    // becomes 2, the rest "a" is appended, giving "ba".
    from = at + static_cast<int>(s.pattern.size());
    ++count;
  }
  if (!count) return 0;
  out.append(old, static_cast<size_t>(from), std::string::npos);
  if (g_ui.setTitle) {
    g_ui.setTitle(doc, v, out.c_str());
  } else {
    char* saved = new char[old.size() + 1];
    std::memcpy(saved, old.c_str(), old.size() + 1);
    // The old title goes to the undo record before the new one is put in place.
    UndoRecordHeader(doc, false, kUndoTitle, saved);
    myfree(doc->title);
    doc->title = out.empty() ? nullptr : mystrdup(out.c_str());
    PageSetModified(doc, true);
    if (DocServicesGet().docRetitleViews) DocServicesGet().docRetitleViews(doc);
  }
  return count;
}

// Returns the number of replacements, title included, or -1 when the page refuses edits, which
// sets that case apart from no match.
int PageReplaceAll(FindWindow* fw) {
  View* v = fw->view;
  if (!v || !v->doc) return 0;
  if (g_settings.pattern.empty()) {
    xvt_scr_beep();
    return 0;
  }
  if (ViewEditRefused(v)) return -1;
  DocInfo* doc = v->doc;
  const edit_text::SavedSel before = edit_text::SaveSelection(v);
  // Marks the newest undo step before the run; what is added above it is grouped at the end.
  UndoRecord* since = doc->undoList;
  UndoBreakTyping(doc);
  // Each replacement refreshes its own paragraph, never counted as a burst
  // of edits that would leave the layout for later.
  ChunkyHold hold(doc);
  int count = ReplaceInTitle(fw);
  const Para* first = doc->root;
  while (first && !HasText(first)) first = NextPara(first);
  if (first) ViewSelectRange(v, first->id, 0, first->id, 0);
  // Clears a wrap left by an earlier miss. The loop then ends at the first miss, so the run passes
  // over the page once.
  FindSetState(fw, 0);
  const bool forward = g_settings.forward;
  // The run starts at the top, so it must go forward whatever direction the user chose; the choice
  // is put back at the end.
  g_settings.forward = true;
  // Each replacement moves the start of the next search past itself, so
  // the loop ends; the bound only guards against a page that keeps growing.
  for (int guard = 0; guard < 1000000 && PageFindNext(fw); ++guard) {
    if (!ReplaceSelection(v)) break;
    ++count;
  }
  if (count > 0) {
    // Groups only when at least two records lie above the mark; a single one is already one undo
    // step.
    if (doc->undoList != since && doc->undoList && doc->undoList->next != since) UndoGroupSince(doc, false, since);
    Status(fw, "");
  } else {
    // The caret was moved to the top for the search, so a run that changed nothing puts the old
    // selection back.
    edit_text::RestoreSelection(v, before);
  }
  FindSetState(fw, 0);
  g_settings.forward = forward;
  return count;
}

// Returns false so that a caller can report the missing mode and fail in one statement.
bool ModeMissing(FindWindow* fw) {
  const char* what = fw->kind == FindWindowKind::kSource ? "Find in the HTML source window"
                                                          : "Find and replace over a MiniWeb";
  xvt_dm_post_error("%s is not available in this version", what);
  return false;
}

const FindModeHooks& ModeOf(FindWindow* fw) { return g_modes[static_cast<int>(fw->kind)]; }

}  // namespace

FindState& FindSettings() { return g_settings; }
void FindSettingsReset() { g_settings = FindState{}; }
void FindSetUiHooks(const FindUiHooks& hooks) { g_ui = hooks; }
void FindSetModeHooks(FindWindowKind kind, const FindModeHooks& hooks) { g_modes[static_cast<int>(kind)] = hooks; }

void FindPatternEdited(const char* text) {
  g_settings.pattern.assign(text ? text : "");
  if (g_settings.pattern.size() > static_cast<size_t>(kFindFieldMax)) g_settings.pattern.resize(kFindFieldMax);
}

void FindReplacementEdited(const char* text) {
  std::string r;
  // The tag byte is left out because the replacement is inserted as tagged text, where it would
  // start an item. Dropped bytes do not count toward the limit.
  for (const char* p = text; p && *p && r.size() < static_cast<size_t>(kFindFieldMax); ++p)
    if (static_cast<unsigned char>(*p) != kTagByte) r += *p;
  g_settings.replacement = r;
}

void FindSetDirection(bool forward) { g_settings.forward = forward; }
void FindSetIgnoreCase(bool ignore) { g_settings.ignoreCase = ignore; }
void FindSetWordStart(bool on) { g_settings.wordStart = on; }
void FindSetWordEnd(bool on) { g_settings.wordEnd = on; }

bool FindCharIsWord(unsigned char c) { return c != kTagByte && !IsSeparator(c); }
bool SearchWordStartFlag(const std::string& p) { return !p.empty() && FindCharIsWord(static_cast<unsigned char>(p.front())); }
bool SearchWordEndFlag(const std::string& p) { return !p.empty() && FindCharIsWord(static_cast<unsigned char>(p.back())); }

bool FindNextEnabled() { return !g_settings.pattern.empty(); }

// Mode 2 means a match is selected, 1 that the last search missed and the next one wraps, 0 a
// fresh start. In every mode lastMatch is cleared and the selection is remembered, so call this
// after the selection has its final place.
void FindSetState(FindWindow* fw, int mode) {
  if (!fw) return;
  if (mode == 2) {
    // Compares with the old state, which is why the state is assigned only at the end: repeated
    // hits do not set the button title again.
    if (fw->state != 2 && g_ui.buttonTitle) {
      char t[40] = {};
      std::snprintf(t, sizeof t, "%s", "Find Next");
      g_ui.buttonTitle(fw, t);
    }
    fw->found = true;
    fw->wrap = false;
  } else if (fw->wrap != (mode == 1) || (fw->kind == FindWindowKind::kPage && fw->found)) {
    fw->found = false;
    fw->wrap = mode == 1;
    if (g_ui.buttonTitle) {
      char t[40] = {};
      xvt_res_get_str(mode == 1 ? 101 : 99, t, sizeof t);
      g_ui.buttonTitle(fw, t);
    }
  }
  fw->state = mode;
  fw->lastMatch = false;
  Remember(fw);
}

void FindNoteSelection(FindWindow* fw) {
  if (!fw || fw->kind != FindWindowKind::kPage) return;
  // Works on a copy, so the remembered snapshot stays intact for the comparison.
  FindWindow now = *fw;
  Remember(&now);
  const bool same = now.selView == fw->selView && now.undoTop == fw->undoTop && now.selCaret == fw->selCaret &&
                    now.selIds[0] == fw->selIds[0] && now.selIds[1] == fw->selIds[1] &&
                    now.selOffsets[0] == fw->selOffsets[0] && now.selOffsets[1] == fw->selOffsets[1];
  // A moved selection, another view or a new undo record ends the find run: the match is
  // forgotten, so a following replace only searches.
  if (!same) FindSetState(fw, 0);
}

bool FindNextInWindow(FindWindow* fw) {
  if (!fw) return false;
  if (fw->kind == FindWindowKind::kPage) return PageFindNext(fw);
  if (!ModeOf(fw).findNext) return ModeMissing(fw);
  return ModeOf(fw).findNext(fw);
}

void ReplaceAndFindNext(FindWindow* fw) {
  if (!fw) return;
  if (fw->kind != FindWindowKind::kPage) {
    if (!ModeOf(fw).replace) ModeMissing(fw);
    else ModeOf(fw).replace(fw);
    return;
  }
  View* v = fw->view;
  // Only a match found by the last search is replaced. The first press after a fresh start
  // therefore just finds, and the next one replaces and goes on.
  if (v && fw->lastMatch && (!fw->wrap || !SelectionIsCaret(v->selection))) {
    if (!ReplaceSelection(v)) return;
  }
  FindNextInWindow(fw);
}

int ReplaceAllInWindow(FindWindow* fw) {
  if (!fw) return 0;
  if (fw->kind != FindWindowKind::kPage) {
    if (!ModeOf(fw).replaceAll) return ModeMissing(fw), 0;
    return ModeOf(fw).replaceAll(fw);
  }
  return PageReplaceAll(fw);
}

bool SearchForward(View* view, const std::string& pattern, bool ignoreCase, bool wordStart, bool wordEnd,
                   bool fromTop) {
  if (!view || !view->doc || !view->doc->root || pattern.empty()) return false;
  const Para* p = nullptr;
  int32_t from = 0;
  if (!fromTop) SearchStart(view, true, &p, &from);
  if (!p) {
    p = view->doc->root;
    from = 0;
  }
  // The start offset counts only in the first paragraph; later ones are searched from 0. A match
  // cannot run from one paragraph into the next.
  for (; p; p = NextPara(p), from = 0) {
    if (!HasText(p)) continue;
    const Text t = TextOf(p);
    int32_t i = std::min(from, t.n);
    if (wordStart && i > 0) i = t.SkipToWord(t.SkipWord(i));
    else i = t.SkipItems(i);
    while (i < t.n) {
      const int32_t end = t.MatchAt(i, pattern, ignoreCase, true);
      // A match that fails the word-end rule does not end the search; the walk goes on behind its
      // first character.
      if (end >= 0 && (!wordEnd || t.WordEndsAt(end))) {
        FindSelectMatch(view, p->id, i, end);
        return true;
      }
      if (wordStart) i = t.SkipToWord(t.SkipWord(i + t.Unit(i)));
      else i = t.SkipItems(i + t.Unit(i));
    }
  }
  return false;
}

bool SearchBackward(View* view, const std::string& pattern, bool ignoreCase, bool wordStart, bool wordEnd,
                    bool fromBottom) {
  if (!view || !view->doc || !view->doc->root || pattern.empty()) return false;
  const Para* root = view->doc->root;
  const Para* p = nullptr;
  int32_t before = 0;
  if (!fromBottom) SearchStart(view, false, &p, &before);
  if (!p) {
    p = LastDeepest(root);
    before = p->length;
  }
  std::vector<int32_t> units;
  // The next paragraph back is searched from its full length, so only the first one is limited by
  // the selection.
  for (; p; p = PrevInOrder(root, p), before = p ? p->length : 0) {
    if (!HasText(p)) continue;
    const Text t = TextOf(p);
    units.clear();
    // An item's length can be read only from its front, so the unit starts are collected going
    // forward and then visited in reverse.
    for (int32_t i = 0; i < t.n; i += t.Unit(i)) units.push_back(i);
    for (size_t u = units.size(); u-- > 0;) {
      const int32_t at = units[u];
      // Only the start of a match must lie before the selection. With "abab", pattern "ab" and
      // before 2, units 3 and 2 are passed over, 1 fails and 0 matches.
      if (at >= before || t.Item(at)) continue;
      if (wordStart) {
        // Steps back over hidden tags to the unit that really precedes the character: a word start
        // needs a break there or the beginning of the paragraph.
        size_t k = u;
        while (k > 0 && t.Item(units[k - 1]) && !t.Visible(units[k - 1])) --k;
        if (k > 0 && !t.Break(units[k - 1])) continue;
      }
      const int32_t end = t.MatchAt(at, pattern, ignoreCase, false);
      if (end >= 0 && (!wordEnd || t.WordEndsAt(end))) {
        FindSelectMatch(view, p->id, at, end);
        return true;
      }
    }
  }
  return false;
}

void FindSelectMatch(View* view, int32_t paraId, int32_t start, int32_t end) {
  ViewSelectRange(view, paraId, start, paraId, end);
  if (!SelectionIsCaret(view->selection)) {
    ViewPosition at = view->selection.end;
    // The end is scrolled to first and the start last, so the start has the final say. Both calls
    // work on copies, not on the selection itself.
    ViewScrollIntoView(view, &at);
    ViewPosition from = view->selection.anchor;
    ViewScrollIntoView(view, &from);
  }
  ViewInvalidateMenus(view);
}

int SourceFindInLine(const char* line, int length, int from, const std::string& pattern, bool ignoreCase,
                     bool wordStart, bool wordEnd) {
  if (!line || pattern.empty()) return -1;
  const int plen = static_cast<int>(pattern.size());
  // Positions outside the line count as no word, so the line's ends are word boundaries.
  auto word = [&](int i) { return i >= 0 && i < length && FindCharIsWord(static_cast<unsigned char>(line[i])); };
  int i = std::max(0, from);
  while (i + plen <= length) {
    // With the word-start rule a match begins only where a word does.
    if (wordStart && word(i - 1)) {
      ++i;
      continue;
    }
    bool ok = true;
    for (int j = 0; j < plen && ok; ++j)
      ok = Same(static_cast<unsigned char>(line[i + j]), static_cast<unsigned char>(pattern[static_cast<size_t>(j)]),
                ignoreCase);
    if (ok && (!wordEnd || !word(i + plen))) return i;
    ++i;
  }
  return -1;
}

bool ReplaceSelection(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return false;
  const std::string& r = g_settings.replacement;
  // Typing is broken off before and after the insertion, so the replacement does not join
  // neighbouring typing in one undo step. An empty replacement passes a length of 0.
  UndoBreakTyping(view->doc);
  ViewInsertText(view, r.data(), static_cast<int>(r.size()), false, false);
  UndoBreakTyping(view->doc);
  ViewPlaceCaret(view);
  return true;
}
