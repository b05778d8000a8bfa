// The HTML source window (see source_window.h): the window record, its
// drawing of the editor's coloured lines through the toolkit, its events
// and menu, and applying the text back to the page.
#include "shell/source_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/undo.h"
#include "edit/find.h"
#include "html/lhtml.h"
#include "miniweb/links.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/edit_permission.h"
#include "shell/find_dialog.h"
#include "shell/location_chooser.h"
#include "shell/messages.h"
#include "shell/miniweb_wide.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/print_cmds.h"
#include "shell/quit.h"
#include "shell/url_copy.h"
#include "tools/source_edit.h"
#include "tools/source_page.h"
#include "crud/credential.h"
#include "crud/store.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"
#include "view/cursor_keys.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr long kSourceWindowRes = 106;
constexpr int kSourceKind = 6661;

// Window flags beyond the editor's own.
constexpr uint32_t kSwBoldWider = 0x100;
constexpr uint32_t kSwItalicWider = 0x200;
constexpr uint32_t kSwCheck = 0x20000;
constexpr uint32_t kSwFind = 0x40000;          // a MiniWeb-wide find step runs on the window
constexpr uint32_t kSwReplaceAll = 0x80000;    // a MiniWeb-wide replace-all step runs on the window
constexpr uint32_t kSwEditRefused = 0x200000;  // an edit was refused during a replace-all step
constexpr uint32_t kSwStartTimer = 0x400000;   // the next update starts the step's short timer
constexpr uint32_t kSwFileLines = 0x800000;    // the lines are the file's (no mismatch warning)

// The fetch kinds of a MiniWeb-wide find and replace all in HTML source,
// and how long a step waits after its window is first drawn.
constexpr int32_t kKindFindHtml = 12, kKindReplaceHtml = 13;
constexpr int kStepDelayMs = 50;

struct CategoryLook {
  XvtColor color;
  uint32_t style;  // 1 Bold, 2 Italic, 16 Underline, 32768 Reverse
};
constexpr XvtColor kBlack = 0x07000000, kBlue = 0x030000FF, kDarkGrey = 0x08404040;
CategoryLook looks[kSrcCategoryCount] = {
    {kBlack, 0},      {kBlue, 0},     {kBlue, 0},     {kBlue, 0},     {kBlue, 0},
    {0xC00060, 0},    {0xC00060, 0},  {kBlack, 0},    {kBlack, 0},    {kBlack, 0},
    {0x006000, 2},    {0x006000, 2},  {kBlack, 2},    {kBlack, 2},    {kBlack, 2},
    {kBlack, 2},      {kBlack, 2},    {kBlack, 2},    {kBlack, 2},    {kBlack, 2},
    {kDarkGrey, 0},
};

struct SourceWindow final : SourceEditHost {
  int kind = kSourceKind;
  XvtWindow win = NULL_WIN;
  PageWindow* pw = nullptr;
  View* view = nullptr;
  SourceEditor ed;
  XvtFont font = nullptr;
  uint32_t flags = 0;
  long timer = 0;
  XvtColor background = XVT_COLOR_WHITE;
  SrcPos shownStart, shownEnd;
  bool parsing = false;
  std::vector<std::string> problems;
  FindWindow fw;  // its find state; the settings are everyone's
  XvtPrintRecord* printRec = nullptr;  // made by the first Print or Print Setup

  SourceWindow() {
    ed.host = this;
    fw.kind = FindWindowKind::kSource;
    fw.owner = this;
  }

  // ---- what the editor asks of its window
  XvtRect LinesRect(int first, int last) const {
    const int top = ed.topMargin + first * ed.lineHeight - ed.vOffset;
    const int bottom = last < 0 ? ed.height : ed.topMargin + (last + 1) * ed.lineHeight - ed.vOffset;
    return XvtRect{static_cast<short>(std::clamp(top, 0, 32000)), 0,
                   static_cast<short>(std::clamp(bottom, 0, 32000)), static_cast<short>(ed.width)};
  }
  void SrcRepaintLines(int first, int last) override {
    if (!win) return;
    XvtRect r = LinesRect(first, last);
    if (r.bottom > r.top) xvt_dwin_invalidate_rect(win, &r);
  }
  void SrcSelectionShown() override {
    if (!win) return;
    const int first = std::min(shownStart.line, ed.selStart.line);
    const int last = std::max(shownEnd.line, ed.selEnd.line);
    shownStart = ed.selStart;
    shownEnd = ed.selEnd;
    SrcRepaintLines(first, last);
  }
  void SrcScrolled(int, int) override {
    if (win) xvt_dwin_invalidate_rect(win, nullptr);
  }
  void SrcScrollBarsChanged() override {
    if (!win) return;
    const SrcScrollBars b = SrcUpdateScrollBars(&ed);
    xvtk_sbar_set_range(win, VSCROLL, 0, b.vMax);
    xvtk_sbar_set_proportion(win, VSCROLL, b.vThumb);
    xvtk_sbar_set_pos(win, VSCROLL, b.vPos);
    xvtk_sbar_set_range(win, HSCROLL, 0, b.hMax);
    xvtk_sbar_set_proportion(win, HSCROLL, b.hThumb);
    xvtk_sbar_set_pos(win, HSCROLL, b.hPos);
  }
  void SrcUndoMenus(bool undo, bool redo) override {
    if (!win) return;
    xvt_menu_set_item_enabled(win, 32026, undo);
    xvt_menu_set_item_enabled(win, 1088, redo);
  }
  void SrcBeep() override { xvt_scr_beep(); }
  bool SrcAskIrreversible() override {
    return AlertBox(nullptr, "Proceed", "Cancel", nullptr, nullptr, nullptr,
                    "Warning: This operation cannot be undone.  Proceed anyway?") == 1;
  }
  bool SrcEditRefused() override {
    if (!view || !ViewIsLive(view) || !view->doc) return true;
    // The page's parse-error question is held back: the problems are
    // looked at here.
    DocInfo* doc = view->doc;
    const uint32_t reported = doc->flags2 & kDoc2ProblemsReported;
    doc->flags2 |= kDoc2ProblemsReported;
    const bool refused = DocEditRefused(doc, view);
    if (!reported) doc->flags2 &= ~kDoc2ProblemsReported;
    if (refused && (flags & kSwReplaceAll)) flags |= kSwEditRefused;
    return refused;
  }
  void SrcInternalError(const char* text) override { ReportInternalError(text); }
  bool SrcClipboardPut(const std::string& text) override {
    if (!xvtk_cb_open(true)) return false;
    const bool ok = xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(text.size()), text.data());
    xvtk_cb_close();
    return ok;
  }
  bool SrcClipboardGet(std::string* text) override {
    if (!xvtk_cb_open(false)) return false;
    long size = 0;
    const char* data = nullptr;
    if (xvtk_cb_has_format(CB_APPL, "HLNK")) {
      // A link: its two strings, the second being the URL.
      data = xvtk_cb_get_data(CB_APPL, "HLNK", &size);
      if (data) {
        const size_t first = strnlen(data, static_cast<size_t>(size));
        if (first + 1 < static_cast<size_t>(size)) {
          *text = std::string(data + first + 1, strnlen(data + first + 1, size - first - 1));
          xvtk_cb_close();
          return true;
        }
      }
    }
    data = xvtk_cb_get_data(CB_TEXT, nullptr, &size);
    if (data) text->assign(data, static_cast<size_t>(size));
    xvtk_cb_close();
    return data != nullptr;
  }
  bool SrcForwardDelete() override { return deleteKeyForward; }
  void SrcStartClickTimer() override {
    if (timer) xvt_timer_destroy(timer);
    timer = xvt_timer_create(win, 300);
  }
  void SrcStopClickTimer() override {
    if (timer) xvt_timer_destroy(timer);
    timer = 0;
  }
  void SrcCapturePointer(bool on) override {
    if (on) xvt_win_trap_pointer(win);
    else xvt_win_release_pointer();
  }
  void SrcDragCursor(bool dragging) override { xvt_win_set_cursor(win, dragging ? CURSOR_ARROW : CURSOR_IBEAM); }
};

std::vector<SourceWindow*> windows;
SourceWindow* parsingWindow = nullptr;

SourceWindow* Of(XvtWindow win) {
  for (SourceWindow* sw : windows)
    if (sw->win == win) return sw;
  return nullptr;
}

SourceWindow* OfPage(PageWindow* pw) {
  for (SourceWindow* sw : windows)
    if (sw->pw == pw) return sw;
  return nullptr;
}

const char* BaseName(const char* url) {
  if (!url) return "";
  const char* slash = std::strrchr(url, '/');
  return slash && slash[1] ? slash + 1 : url;
}

// ---- Drawing ---------------------------------------------------------------

void SetLook(SourceWindow* sw, int category) {
  const CategoryLook& look = looks[category];
  uint32_t style = look.style;
  bool reverse = (style & 32768) != 0;
  uint32_t fontStyle = 0;
  if (style & 1) {
    if (sw->flags & kSwBoldWider) reverse = true;
    else fontStyle |= XVT_FS_BOLD;
  }
  if (style & 2) {
    if (!(sw->flags & kSwItalicWider)) fontStyle |= XVT_FS_ITALIC;
  }
  xvt_dwin_set_font_style(sw->win, fontStyle);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(sw->win, &t);
  t.mode = XVT_DRAW_COPY;
  t.fore_color = reverse ? sw->background : look.color;
  t.back_color = reverse ? look.color : sw->background;
  t.opaque_text = true;
  xvt_dwin_set_draw_ctools(sw->win, &t);
}

void FillRect(XvtWindow win, const XvtRect& r, XvtColor color, int mode) {
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(win, &t);
  XvtDrawTools saved = t;
  t.pen.pattern = XVT_PAT_HOLLOW;
  t.brush.pattern = XVT_PAT_SOLID;
  t.brush.color = color;
  t.mode = mode;
  xvt_dwin_set_draw_ctools(win, &t);
  xvt_dwin_draw_rect(win, &r);
  xvt_dwin_set_draw_ctools(win, &saved);
}

int LineTop(SourceWindow* sw, int line) { return sw->ed.topMargin + line * sw->ed.lineHeight - sw->ed.vOffset; }
int ColX(SourceWindow* sw, int line, int col) {
  return sw->ed.leftMargin + SrcColumnX(&sw->ed, line, col) - sw->ed.hOffset;
}

void DrawLine(SourceWindow* sw, int index, SourceLine* l, const XvtRect& clip) {
  SourceEditor& ed = sw->ed;
  const int top = LineTop(sw, index);
  const int base = top + ed.ascent;
  const int right = ed.width - ed.leftMargin;
  int cols = 0;
  for (const SrcRun& run : SrcLineRuns(&ed.lines, l)) {
    SetLook(sw, run.category);
    int i = run.start;
    const int end = run.start + run.length;
    while (i < end) {
      if (l->text[i] == '\t') {
        cols = (cols / 8 + 1) * 8;
        ++i;
        continue;
      }
      int j = i;
      while (j < end && l->text[j] != '\t') ++j;
      const int x = ed.leftMargin + cols * ed.charWidth - ed.hOffset;
      if (x < clip.right && x + (j - i) * ed.charWidth > clip.left && x < right)
        xvt_dwin_draw_text(sw->win, x, base, l->text + i, j - i);
      cols += j - i;
      i = j;
    }
  }
}

void InvertSpan(SourceWindow* sw, int line, int x0, int x1) {
  const int top = LineTop(sw, line);
  x0 = std::max(x0, sw->ed.leftMargin);
  x1 = std::min(x1, sw->ed.width - sw->ed.leftMargin);
  if (x1 <= x0) return;
  XvtRect r{static_cast<short>(std::max(top, sw->ed.topMargin)), static_cast<short>(x0),
            static_cast<short>(top + sw->ed.lineHeight), static_cast<short>(x1)};
  if (r.bottom > r.top) FillRect(sw->win, r, XVT_COLOR_BLACK, XVT_DRAW_XOR);
}

void DrawSelection(SourceWindow* sw) {
  SourceEditor& ed = sw->ed;
  const int rightEdge = ed.width - ed.leftMargin;
  if (ed.flags & kSrcCaretOnly) {
    const SrcPos c = ed.selStart;
    const int x = ColX(sw, c.line, c.col);
    InvertSpan(sw, c.line, x, x + 2);
    return;
  }
  const SrcPos s = ed.selStart, e = ed.selEnd;
  const int firstVisible = std::max(s.line, ed.vOffset / std::max(1, ed.lineHeight) - 1);
  const int lastVisible = std::min(e.line, (ed.vOffset + ed.height) / std::max(1, ed.lineHeight) + 1);
  for (int line = firstVisible; line <= lastVisible; ++line) {
    const int x0 = line == s.line ? ColX(sw, line, s.col) : ed.leftMargin;
    const int x1 = line == e.line ? ColX(sw, line, e.col) : rightEdge;
    InvertSpan(sw, line, x0, x1);
  }
}

void DrawRect(SourceWindow* sw, XvtRect r) {
  SourceEditor& ed = sw->ed;
  XvtRect area{static_cast<short>(ed.topMargin), static_cast<short>(ed.leftMargin), static_cast<short>(ed.height),
               static_cast<short>(ed.width - ed.leftMargin)};
  XvtRect all{0, 0, static_cast<short>(ed.height), static_cast<short>(ed.width)};
  xvt_dwin_set_clip(sw->win, &all);
  FillRect(sw->win, r, sw->background, XVT_DRAW_COPY);
  r.top = std::max(r.top, area.top);
  r.left = std::max(r.left, area.left);
  r.bottom = std::min(r.bottom, area.bottom);
  r.right = std::min(r.right, area.right);
  if (r.bottom <= r.top || r.right <= r.left) return;
  xvt_dwin_set_clip(sw->win, &r);
  xvt_dwin_set_font(sw->win, sw->font);
  const int lh = std::max(1, ed.lineHeight);
  int first = std::max(0, (r.top - ed.topMargin + ed.vOffset) / lh);
  const int last = std::min(ed.lines.count - 1, (r.bottom - ed.topMargin + ed.vOffset) / lh);
  SourceLine* l = SrcLineAt(&ed.lines, first);
  for (int i = first; l && i <= last; ++i, l = l->next) DrawLine(sw, i, l, r);
  DrawSelection(sw);
  xvt_dwin_set_clip(sw->win, &all);
}

// ---- Filling from the page, applying back ----------------------------------

void FillFromPage(SourceWindow* sw) {
  View* view = sw->view;
  SrcPageSelection sel;
  const ViewSelection& vs = view->selection;
  auto pagePos = [](const ViewPosition& p) {
    SrcPagePos out;
    if ((p.flags & kPosText) && p.vp && p.vp->para) out = {p.vp->para, p.offset};
    return out;
  };
  sel.caretOnly = (vs.anchor.flags & kSelCaret) != 0;
  sel.start = pagePos(vs.anchor);
  sel.end = sel.caretOnly ? sel.start : pagePos(vs.end);
  if (!sel.caretOnly && sel.start.para && sel.end.para &&
      (sel.end.para->id < sel.start.para->id ||
       (sel.end.para == sel.start.para && sel.end.offset < sel.start.offset)))
    std::swap(sel.start, sel.end);
  SrcFillFromPage(&sw->ed, view->doc, sel);
  sw->shownStart = sw->ed.selStart;
  sw->shownEnd = sw->ed.selEnd;
  sw->SrcUndoMenus(false, false);
}

SrcErrorAnswer AskParseError(void* ud, SourceEditor*, int code, int arg) {
  auto* sw = static_cast<SourceWindow*>(ud);
  xvt_dwin_update(sw->win);
  const std::string text = SrcErrorMessage(code, arg);
  sw->problems.push_back(text);
  switch (AlertBox("Error", "Ignore", "Abort", "Ignore All", nullptr, nullptr, "%s", text.c_str())) {
    case 2: return SrcErrorAnswer::kAbort;
    case 3: return SrcErrorAnswer::kIgnoreAll;
    default: return SrcErrorAnswer::kIgnore;
  }
}

std::string PageHtml(DocInfo* doc) {
  std::string out;
  auto append = [](void* data, const char* bytes, size_t n) {
    static_cast<std::string*>(data)->append(bytes, n);
    return 0;
  };
  PageWriteHtmlBlocks(doc, doc->baseHref ? 1 : 0, kHtmlWriteIndent, append, &out);
  return out;
}

char* SavedCopy(const std::string& s) {
  char* t = new char[s.size() + 1];
  std::memcpy(t, s.data(), s.size() + 1);
  return t;
}

// The page takes the parsed document's content; its undo lists stay (the
// rebuild is recorded by the caller as one step).
void RebuildPage(DocInfo* doc, HtmlDoc* parsed) {
  UndoRecord* undo = doc->undoList;
  UndoRecord* redo = doc->redoList;
  doc->undoList = doc->redoList = nullptr;
  myfree(parsed->url);
  parsed->url = nullptr;
  const bool writable = (doc->flags & kDocEditApproved) != 0;
  // The views' selections point into the layout that goes with the old
  // paragraphs: let go of them first.
  for (View* v = doc->views; v; v = v->nextView) {
    v->selection = ViewSelection{};
    v->selection.anchor.flags = kSelCaret;
    v->caretPos = ViewPosition{};
    v->sparePos = ViewPosition{};
    v->savedSel = ViewSavedSelection{};
  }
  // The page stays bound to its MiniWeb: the load's completion would take
  // the binding from a transfer's answer, and there is none here.
  char* miniWebRoot = doc->miniWebRoot ? mystrdup(doc->miniWebRoot) : nullptr;
  PageFinishLoad(parsed, doc, nullptr, writable, true);
  myfree(doc->miniWebRoot);
  doc->miniWebRoot = miniWebRoot;
  if (writable) doc->flags |= kDocEditApproved;
  html_free_doc(parsed);
  doc->undoList = undo;
  doc->redoList = redo;
  // The parse's own problems are what the source window showed.
  if (doc->flags & kDocHadProblems) doc->flags2 |= kDoc2ProblemsReported;
  for (View* v = doc->views; v; v = v->nextView) {
    ViewFreeLayout(v);
    v->needsFormat = true;
  }
  DocFormatPendingViews(doc);
}

void RedrawPageViews(DocInfo* doc) {
  for (View* v = doc->views; v; v = v->nextView) ViewRedrawAll(v);
}

// The page's undo of a rebuild from source: the saved HTML parsed into the
// page again; the page as it is now goes to the other list.
void ReplaySourceApply(DocInfo* doc, UndoRecord* r, bool redo) {
  const char* saved = r->saved ? r->saved : "";
  HtmlDoc* parsed = html_parse_bytes(saved, std::strlen(saved), nullptr, nullptr);
  if (!parsed) {
    xvt_scr_beep();
    return;
  }
  const std::string now = PageHtml(doc);
  RebuildPage(doc, parsed);
  PageUpdateLinks(doc, nullptr);
  UndoPush(doc, redo, kUndoSourceApply, 0, 0, 0, 0, SavedCopy(now), nullptr);
  PageSetModified(doc, true);
  RedrawPageViews(doc);
}

// Where the page caret goes for a source position the parser passed at
// `offset` of `para`: never inside a tag item (moved on past it) and never
// past the text, which the parser may have trimmed after it passed (a
// source caret inside the end tag after a paragraph's last word).
int32_t ParaOffsetFor(const Para* para, int32_t offset) {
  const int32_t length = para && para->text ? static_cast<int32_t>(para->length) : 0;
  offset = std::clamp<int32_t>(offset, 0, length);
  for (int32_t at = 0; para && at < offset;) {
    if (static_cast<unsigned char>(para->text[at]) != kTagByte) {
      ++at;
      continue;
    }
    const int32_t end = at + html_item_attr_len(para->text + at) + 4;
    if (offset < end) return std::min(end, length);
    at = end;
  }
  return offset;
}

bool Apply(SourceWindow* sw) {
  View* view = sw->view && ViewIsLive(sw->view) ? sw->view : nullptr;
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) {
    MsgError("The page of this HTML source window is no longer shown");
    return false;
  }
  sw->problems.clear();
  parsingWindow = sw;
  SrcParseResult r = SrcParseText(&sw->ed, AskParseError, sw);
  parsingWindow = nullptr;
  if (!r.doc) return false;
  if (sw->flags & kSwCheck) {
    html_free_doc(r.doc);
    return false;
  }
  const int32_t startId = r.startPara ? r.startPara->id : -1;
  const int32_t endId = r.endPara ? r.endPara->id : startId;
  const int32_t startOffset = ParaOffsetFor(r.startPara, r.startOffset);
  const int32_t endOffset = r.endPara ? ParaOffsetFor(r.endPara, r.endOffset) : startOffset;
  const std::string before = PageHtml(doc);
  RebuildPage(doc, r.doc);
  // A page of a MiniWeb: its links in the graph are those of the new text.
  PageUpdateLinks(doc, nullptr);
  UndoPush(doc, false, kUndoSourceApply, 0, 0, 0, 0, SavedCopy(before), nullptr);
  PageSetModified(doc, true);
  if (startId >= 0) ViewSelectRange(view, startId, startOffset, endId, endOffset);
  RedrawPageViews(doc);
  sw->ed.flags &= ~kSrcChanged;
  return true;
}

void CloseWindow(SourceWindow* sw) { WinDestroyKeepPlace(sw->win); }

bool AskApply(SourceWindow* sw) {
  if (sw->ed.flags & kSrcChanged) {
    xvt_vobj_raise(sw->win);
    const bool live = sw->view && ViewIsLive(sw->view) && sw->view->doc;
    const char* name = BaseName(live ? sw->view->doc->url : nullptr);
    const int answer = AlertBox("Apply Changes", "Apply", "Cancel", "Ignore", nullptr, nullptr,
                                "Apply changes in HTML window to %s?", name);
    if (answer == 2) return false;
    if (answer == 1 && !Apply(sw)) return false;
  }
  CloseWindow(sw);
  return true;
}

bool ReadOriginal(SourceWindow* sw);

void GotoLine(SourceWindow* sw) {
  if (!(sw->flags & kSwFileLines) && !(sw->ed.flags & kSrcChanged)) {
    switch (AlertBox("Line Number Mismatch", "OK", "Reload", "Cancel", nullptr, nullptr, "%s",
                     "This file has been pretty-printed and the line numbers shown here may not match those in "
                     "the original file.\nYou may reload the file to see the original lines.")) {
      case 1: sw->flags |= kSwFileLines; break;
      case 2:
        if (!ReadOriginal(sw)) {
          MsgError("Reloading the file of this page is not available in this version");
          return;
        }
        break;
      default: return;
    }
  }
  char buf[41];
  std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(sw->ed.selStart.line) + 1);
  if (!PromptBox("Goto Line", "Line Number?", buf, sizeof buf)) return;
  const long n = std::strtol(buf, nullptr, 10) - 1;
  const int line = static_cast<int>(std::clamp<long>(n, 0, sw->ed.lines.count));
  SrcSetSelection(&sw->ed, line, 0, line, 0);
  SrcWinShowCaret(&sw->ed);
}

// Reloads the page's file into the window (its lines then are the file's):
// a page without a file gets the skeleton of an empty page.
void Reload(SourceWindow* sw, bool withoutSsi) {
  (void)withoutSsi;  // the server's includes are its business: both fetch the file as served
  View* view = sw->view && ViewIsLive(sw->view) ? sw->view : nullptr;
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) return;
  if (((doc->flags & kDocModified) || (sw->ed.flags & kSrcChanged)) &&
      AlertBox("Lose changes", "Reload", "Cancel", nullptr, nullptr, nullptr, "%s",
               "Reloading will lose your changes.  Reload anyway?") != 1)
    return;
  if (!doc->url || !*doc->url) {
    SrcSelectAll(&sw->ed);
    std::string text = "<HTML>";
    if (doc->title && *doc->title) text += std::string("\n<HEAD>\n  <TITLE>") + doc->title + "</TITLE>\n</HEAD>";
    text += "\n<BODY>\n<P>\n</BODY>\n</HTML>";
    SrcReplaceSelection(&sw->ed, text);
    return;
  }
  crud_flush_url(doc->url);
  xvt_scr_set_busy_cursor();
  SubmitURL(doc->url, view, 0, kFetchSource, nullptr);
}

// The fetched text replaces the window's, the selection kept inside it.
void FillFromStream(View* view, DocStream* stream) {
  SourceWindow* sw = nullptr;
  for (SourceWindow* w : windows)
    if (w->view == view) sw = w;
  if (!sw || !stream) return;
  std::string bytes;
  char buf[4096];
  for (int32_t n; (n = crud_read(stream, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  SourceEditor* ed = &sw->ed;
  const SrcPos s = ed->selStart, e = ed->selEnd;
  SrcSetText(ed, bytes);
  auto keep = [&](SrcPos p) {
    if (p.line >= ed->lines.count) return SrcPos{ed->lines.count, 0};
    return SrcPos{p.line, std::min(p.col, static_cast<int>(SrcLineAt(&ed->lines, p.line)->length))};
  };
  const SrcPos ks = keep(s), ke = keep(e);
  SrcSetSelection(ed, ks.line, ks.col, ke.line, ke.col);
  ed->anchor = ks;
  sw->SrcUndoMenus(false, false);
  if (view->doc && (view->doc->flags & kDocModified)) ed->flags |= kSrcChanged;
  sw->flags |= kSwFileLines;
  if (sw->win) xvt_dwin_invalidate_rect(sw->win, nullptr);
}

// ---- Saving the raw text ---------------------------------------------------

// The chooser's OK: the window's lines as they stand (each ending in CR LF,
// nothing parsed or applied) are put at the chosen name.
int SaveRawChosen(void* owner, const char* path, LocationRequest* r) {
  auto* sw = static_cast<SourceWindow*>(owner);
  if (std::find(windows.begin(), windows.end(), sw) == windows.end() || !path || !*path) return 1;
  // A local name is looked up now: the chooser's listing may be older than
  // the file.
  XvtFileAttr attr;
  const int exists = is_url(path) ? PathExists(path) : xvt_fsys_get_file_attr(path, &attr) && attr.exists ? 1 : 0;
  if (exists < 0) {
    // Nothing is written where we cannot tell what is there.
    MsgErrorFormat("Cannot tell whether %.100s exists: the raw HTML is not saved", path);
    return 0;
  }
  if (exists == 1 && AskFileExists(path) != 1) {
    if (r && r->dialog) xvt_win_set_cursor(r->dialog, CURSOR_ARROW);
    return 0;
  }
  // The author chose this name: what we last knew of the file there does
  // not hold the put back.
  version_set(path, nullptr);
  std::string text;
  for (SourceLine* l = sw->ed.lines.first; l; l = l->next) {
    text.append(l->text, l->length);
    text += "\r\n";
  }
  xvt_scr_set_busy_cursor();
  const UrlAnswer answer = UrlPutWait(path, text, "text/html");
  if (answer.Ok()) xvt_dm_post_note("raw HTML of %.100s saved", path);
  else xvt_dm_post_error("raw HTML save of %.100s failed!", path);
  return 1;
}

void SaveRaw(SourceWindow* sw) {
  const bool live = sw->view && ViewIsLive(sw->view) && sw->view->doc;
  const char* url = live && sw->view->doc->url ? sw->view->doc->url : "";
  char path[768] = {};
  LocationDlgOpen(sw, 553, path, sizeof path, kLocSaveAs, SaveRawChosen, url);
}

// ---- Printing ---------------------------------------------------------------

int lastPrintPages = 0;

XvtPrintRecord* PrintRecord(SourceWindow* sw) {
  if (!sw->printRec) sw->printRec = xvt_print_create(nullptr);
  return sw->printRec;
}

// The print job: the lines in the monospaced font, black on white, a
// quarter inch in from the top and left, page after page; tabs every eight
// columns as on screen.
bool SourcePrintThread(long data) {
  auto* sw = reinterpret_cast<SourceWindow*>(data);
  lastPrintPages = 0;
  XvtPrintRecord* rec = sw->printRec;
  long pageHeight = 0, pageWidth = 0, vres = 0, hres = 0;
  if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rec, &pageHeight, &pageWidth, &vres, &hres) || pageHeight <= 0 ||
      pageWidth <= 0 || vres <= 0 || hres <= 0)
    return false;
  const DocInfo* doc = sw->view && ViewIsLive(sw->view) ? sw->view->doc : nullptr;
  const char* title = doc && doc->title && *doc->title ? doc->title : doc && doc->url ? doc->url : "";
  XvtWindow win = xvt_print_create_win(rec, title);
  if (!win) return false;
  const Prefs& prefs = PrefsGet();
  int size = prefs.monoSize > 0 ? prefs.monoSize : 10;
  if (size == 12) size = 11;
  XvtFont font = xvt_font_create();
  xvt_font_set_family(font, prefs.monoFont.c_str());
  xvt_font_set_size(font, size);
  xvt_dwin_set_font(win, font);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
  const int charWidth = std::max(1, xvt_dwin_get_text_width(win, "n", 1));
  const int lineHeight = std::max(1, leading + ascent + descent);
  const int top = static_cast<int>(vres / 4);
  const int left = std::max(0, static_cast<int>(hres / 4) - charWidth);
  const int textHeight = static_cast<int>(pageHeight - vres / 2);
  const int perPage = std::max(1, (textHeight - top) / lineHeight);
  XvtDrawTools t;
  xvt_dwin_get_draw_ctools(win, &t);
  t.fore_color = XVT_COLOR_BLACK;
  t.back_color = XVT_COLOR_WHITE;
  t.opaque_text = false;
  xvt_dwin_set_draw_ctools(win, &t);
  SourceLine* next = sw->ed.lines.first;
  while (next) {
    if (!xvt_print_open_page(rec)) break;
    ++lastPrintPages;
    SourceLine* first = next;
    SourceLine* after = first;
    for (int i = 0; after && i < perPage; ++i) after = after->next;
    while (const XvtRect* band = xvt_print_get_next_band()) {
      xvt_dwin_set_clip(win, band);
      int i = 0;
      for (SourceLine* l = first; l != after; l = l->next, ++i) {
        std::string text;
        for (uint32_t k = 0; k < l->length; ++k) {
          if (l->text[k] == '\t') text.append(8 - text.size() % 8, ' ');
          else text += l->text[k];
        }
        if (!text.empty())
          xvt_dwin_draw_text(win, left, top + i * lineHeight + ascent, text.data(), static_cast<int>(text.size()));
      }
    }
    next = after;
    if (!xvt_print_close_page(rec)) break;
  }
  xvt_font_destroy(font);
  return true;
}

void Print(SourceWindow* sw) {
  const DocInfo* doc = sw->view && ViewIsLive(sw->view) ? sw->view->doc : nullptr;
  if (!doc) {
    MsgError("The page of this HTML source window is no longer shown");
    return;
  }
  switch (PrintRecordRun(PrintRecord(sw), doc, SourcePrintThread, reinterpret_cast<long>(sw))) {
    case 1: xvt_dm_post_note("Printing done"); break;
    case -1: {
      char text[64] = {};
      xvt_res_get_str(371, text, sizeof text);  // "Aborted"
      xvt_dm_post_error("%s", text);
      break;
    }
    default: break;
  }
}

void Command(SourceWindow* sw, long tag) {
  SourceEditor* ed = &sw->ed;
  switch (tag) {
    case 1383: Reload(sw, true); break;
    case 1490: Reload(sw, false); break;
    case 1073: SaveRaw(sw); break;
    case 1388: xvt_dm_post_page_setup(PrintRecord(sw)); break;
    case 1081: Print(sw); break;
    case 1071: AskApply(sw); break;
    case 1391:
      if (Apply(sw)) xvt_dm_post_note("Done");
      break;
    case 1393: CmdQuit(); break;
    case 32026: SrcUndoCmd(ed); break;
    case 1088: SrcRedoCmd(ed); break;
    case 32027: SrcCut(ed); break;
    case 32028: SrcCopyCmd(ed); break;
    case 32029: SrcPaste(ed); break;
    case 1401: SrcClear(ed); break;
    case 1094: SrcSelectAll(ed); break;
    case 1099: CmdFindInSource(sw->win, &sw->fw); break;
    case 1100: FindNextInWindow(&sw->fw); break;
    case 1492: GotoLine(sw); break;
    default: {
      // The commands every window shares are the task window's.
      XvtEvent ev{};
      ev.type = E_COMMAND;
      ev.v.cmd.tag = tag;
      xvt_win_dispatch_event(xvt_app_get_task_win(), &ev);
      break;
    }
  }
}

// The text of a local page's file in place of the written one (its line
// numbers are the file's); false for a page from a server or no file.
bool ReadOriginal(SourceWindow* sw) {
  const char* url = sw->view->doc->url;
  if (!url) return false;
  const char* path = std::strncmp(url, "file://", 7) == 0 ? url + 7 : url;
  if (path[0] != '/') return false;
  std::string bytes;
  if (!xvt_fsys_read_file(path, &bytes)) return false;
  const SrcPos keep = sw->ed.selStart;
  SrcSetText(&sw->ed, bytes);
  const int line = std::min(keep.line, sw->ed.lines.count);
  SrcSetSelection(&sw->ed, line, 0, line, 0);
  sw->SrcUndoMenus(false, false);
  sw->flags |= kSwFileLines;
  return true;
}

// ---- Find and replace in the source's lines --------------------------------

SourceWindow* FindOwner(FindWindow* fw) {
  auto* sw = static_cast<SourceWindow*>(fw ? fw->owner : nullptr);
  return sw && std::find(windows.begin(), windows.end(), sw) != windows.end() ? sw : nullptr;
}

// The next match from the selection (from the top, or the bottom backward,
// when `fromTop`), selected and shown; false when there is none, the
// selection then collapsed to its end (forward) or start (backward).
bool SelectNextMatch(SourceWindow* sw, bool fromTop) {
  const FindState& f = FindSettings();
  SourceEditor* ed = &sw->ed;
  // "Whole Words" off finds the pattern inside words too.
  const bool ws = f.wordStart && SearchWordStartFlag(f.pattern), we = f.wordEnd && SearchWordEndFlag(f.pattern);
  const int n = static_cast<int>(f.pattern.size());
  auto select = [&](int line, int col) {
    SrcSetSelection(ed, line, col, line, col + n);
    SrcShowPos(ed, ed->selEnd);
    SrcWinShowCaret(ed);
    return true;
  };
  if (f.forward) {
    SrcPos from = fromTop ? SrcPos{0, 0} : ed->selEnd;
    SourceLine* l = SrcLineAt(&ed->lines, from.line);
    for (int line = from.line; l; l = l->next, ++line) {
      const int col = SourceFindInLine(l->text, static_cast<int>(l->length), line == from.line ? from.col : 0,
                                       f.pattern, f.ignoreCase, ws, we);
      if (col >= 0) return select(line, col);
    }
    SrcSetSelection(ed, ed->selEnd.line, ed->selEnd.col, ed->selEnd.line, ed->selEnd.col);
  } else {
    SrcPos from = ed->selStart;
    if (fromTop || from.line >= ed->lines.count) {
      const int last = ed->lines.count - 1;
      from = {last, last >= 0 ? static_cast<int>(SrcLineAt(&ed->lines, last)->length) : 0};
    }
    SourceLine* l = SrcLineAt(&ed->lines, from.line);
    for (int line = from.line; l; l = l->prev, --line) {
      // The last match that ends by the limit on this line.
      const int limit = line == from.line ? from.col : static_cast<int>(l->length);
      int best = -1;
      for (int at = 0;;) {
        const int col = SourceFindInLine(l->text, static_cast<int>(l->length), at, f.pattern, f.ignoreCase, ws, we);
        if (col < 0 || col + n > limit) break;
        best = col;
        at = col + 1;
      }
      if (best >= 0) return select(line, best);
    }
    SrcSetSelection(ed, ed->selStart.line, ed->selStart.col, ed->selStart.line, ed->selStart.col);
  }
  return false;
}

bool SourceFindNext(FindWindow* fw) {
  SourceWindow* sw = FindOwner(fw);
  if (!sw || FindSettings().pattern.empty()) {
    xvt_scr_beep();
    return false;
  }
  if (SelectNextMatch(sw, fw->wrap)) {
    fw->found = true;
    fw->wrap = false;
    FindSetState(fw, 2);
    return true;
  }
  xvt_scr_beep();
  // The state change itself turns the caption to "Wrap / Find".
  FindSetState(fw, 1);
  return false;
}

void SourceReplace(FindWindow* fw) {
  SourceWindow* sw = FindOwner(fw);
  if (!sw) return;
  if (!(sw->ed.flags & kSrcCaretOnly)) {
    if (sw->SrcEditRefused()) return;
    SrcReplaceSelection(&sw->ed, FindSettings().replacement);
  }
  SourceFindNext(fw);
}

int ReplaceAllInSource(FindWindow* fw) {
  SourceWindow* sw = FindOwner(fw);
  if (!sw) return 0;
  if (FindSettings().pattern.empty()) {
    xvt_scr_beep();
    return 0;
  }
  if (sw->SrcEditRefused()) return -1;
  SourceEditor* ed = &sw->ed;
  const SrcPos s = ed->selStart, e = ed->selEnd;
  FindState& f = FindSettings();
  const bool forward = f.forward;
  f.forward = true;
  UndoRecord* noted = ed->undo;
  SrcSetSelection(ed, 0, 0, 0, 0);
  fw->wrap = false;
  int count = 0;
  while (SelectNextMatch(sw, false)) {
    SrcReplaceSelection(ed, f.replacement);
    ++count;
  }
  // One step to undo them all.
  if (count > 1) SrcUndoGroupSince(ed, false, noted);
  if (count == 0) SrcSetSelection(ed, s.line, s.col, e.line, e.col);
  f.forward = forward;
  fw->wrap = false;
  FindSetState(fw, 0);
  return count;
}

// ---- The steps of a MiniWeb-wide find and replace all in HTML source -------

// Closes the window; changed text is offered to the page first ("Apply",
// "Ignore"), as when the page window goes on to another page.
void CloseAskNoCancel(SourceWindow* sw) {
  if (sw->ed.flags & kSrcChanged) {
    const bool live = sw->view && ViewIsLive(sw->view) && sw->view->doc;
    if (AlertBox("Apply Changes", "Apply", "Ignore", nullptr, nullptr, nullptr, "Apply changes in HTML window to %s?",
                 BaseName(live ? sw->view->doc->url : nullptr)) == 1)
      Apply(sw);
  }
  CloseWindow(sw);
}

// Runs the step the window was opened (or raised) for. Find: the next match
// from the selection is selected and the window stays; with none left the
// window closes and the walk goes on to the next page. Replace all: every
// match replaced and the text applied to the page as one undo step, then
// the window closes and the walk goes on; a page that may not be edited is
// left as it was. An apply the user aborted at a parse error keeps the
// window open with its text, and the walk stops there. False when the
// window is gone.
bool RunModeStep(SourceWindow* sw) {
  View* view = sw->view && ViewIsLive(sw->view) && sw->view->doc && sw->view->doc->url ? sw->view : nullptr;
  sw->flags &= ~kSwStartTimer;
  int32_t kind = 0;
  if (sw->flags & kSwFind) {
    sw->flags &= ~kSwFind;
    kind = kKindFindHtml;
    if (view && !FindSettings().pattern.empty() && SelectNextMatch(sw, false)) {
      // The match shows in front; the keyboard goes back to the MiniWeb's
      // Find dialog, so that its next Find goes on rather than typing over
      // the match.
      xvt_vobj_raise(sw->win);
      xvt_scr_set_focus_vobj(sw->win);
      MiniWebSourceMatched(view);
      return true;
    }
  } else if (sw->flags & kSwReplaceAll) {
    kind = kKindReplaceHtml;
    sw->flags &= ~kSwEditRefused;
    if (view) ReplaceAllInSource(&sw->fw);
    const bool refused = (sw->flags & kSwEditRefused) != 0;
    sw->flags &= ~(kSwReplaceAll | kSwEditRefused);
    if (view && !refused && (sw->ed.flags & kSrcChanged) && !Apply(sw)) {
      xvt_vobj_raise(sw->win);
      xvt_scr_set_focus_vobj(sw->win);
      MiniWebSourceStopped(view);
      return true;
    }
  } else {
    return true;
  }
  const std::string url = view ? view->doc->url : "";
  CloseAskNoCancel(sw);
  if (view) MiniWebOpPageDone(url.c_str(), view, kind);
  return false;
}

// A colour of the preference file in the toolkit's form: the eleven
// standard colours carry their standard-colour number in the top byte.
XvtColor NormalisedColor(uint32_t rgb) {
  static const struct {
    uint32_t rgb;
    uint32_t number;
  } kStandard[] = {{0x000000, 7}, {0xFF0000, 1}, {0x00FF00, 2}, {0x0000FF, 3}, {0x00FFFF, 4}, {0xFF00FF, 5},
                   {0xFFFF00, 6}, {0x404040, 8}, {0x808080, 9}, {0xC0C0C0, 10}, {0xFFFFFF, 11}};
  rgb &= 0xFFFFFF;
  for (const auto& c : kStandard)
    if (c.rgb == rgb) return (c.number << 24) | rgb;
  return rgb;
}

// The colours and styles of the preference file's "Source:" lines; black
// everywhere on a display without colour.
void ApplyColourPrefs() {
  for (const SourceStyle& st : PrefsGet().source) {
    for (int i = 0; i < kSrcCategoryCount; ++i) {
      if (strcasecmp(st.name.c_str(), SrcCategoryName(i)) != 0) continue;
      const uint32_t rgb = (static_cast<uint32_t>(st.red & 255) << 16) | ((st.green & 255) << 8) | (st.blue & 255);
      looks[i] = {NormalisedColor(rgb), st.style};
    }
  }
  if (xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE) == 0)
    for (CategoryLook& l : looks) l.color = kBlack;
}

void Setup(SourceWindow* sw) {
  xvt_win_set_cursor(sw->win, CURSOR_IBEAM);
  ApplyColourPrefs();
  sw->background = static_cast<XvtColor>(xvt_vobj_get_attr(NULL_WIN, ATTR_BACK_COLOR));
  if (!sw->background) sw->background = XVT_COLOR_WHITE;
  const Prefs& prefs = PrefsGet();
  sw->font = xvt_font_create();
  xvt_font_set_family(sw->font, prefs.monoFont.c_str());
  xvt_font_set_size(sw->font, prefs.monoSize > 0 ? prefs.monoSize : 10);
  xvt_dwin_set_font(sw->win, sw->font);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(sw->win, &leading, &ascent, &descent);
  const int width = xvt_dwin_get_text_width(sw->win, "n", 1);
  xvt_dwin_set_font_style(sw->win, XVT_FS_BOLD);
  if (xvt_dwin_get_text_width(sw->win, "n", 1) != width) sw->flags |= kSwBoldWider;
  xvt_dwin_set_font_style(sw->win, XVT_FS_ITALIC);
  if (xvt_dwin_get_text_width(sw->win, "n", 1) != width) sw->flags |= kSwItalicWider;
  xvt_dwin_set_font_style(sw->win, 0);
  sw->ed.charWidth = std::max(1, width);
  sw->ed.lineHeight = std::max(1, leading + ascent + descent);
  sw->ed.ascent = ascent;
  sw->ed.lines.conform = htmlConform != 0;
  XvtRect client{};
  xvt_vobj_get_client_rect(sw->win, &client);
  sw->ed.width = client.right - client.left;
  sw->ed.height = client.bottom - client.top;
  xvt_vobj_set_title(sw->win, BaseName(sw->view->doc ? sw->view->doc->url : nullptr));
  FillFromPage(sw);
  if (sw->flags & (kSwFind | kSwReplaceAll)) {
    // A step searches the whole text, from its start; it runs once the
    // window has been drawn (its first update starts the timer again), or
    // in any case soon, should the window never be drawn (a minimised
    // main window).
    SrcSetSelection(&sw->ed, 0, 0, 0, 0);
    sw->ed.anchor = sw->ed.selStart;
    sw->shownStart = sw->shownEnd = sw->ed.selStart;
    sw->flags |= kSwStartTimer;
    if (sw->timer) xvt_timer_destroy(sw->timer);
    sw->timer = xvt_timer_create(sw->win, kStepDelayMs);
  }
  xvt_menu_set_item_enabled(sw->win, 1100, FindNextEnabled());
  // A modified or new page has no file lines to mismatch.
  if (!sw->view->doc->url || (sw->view->doc->flags & kDocModified)) sw->flags |= kSwFileLines;
}

}  // namespace

long SourceWinEvent(XvtWindow win, XvtEvent* ev) {
  SourceWindow* sw = Of(win);
  if (!sw) {
    if (ev->type == E_CREATE) {
      sw = reinterpret_cast<SourceWindow*>(xvt_vobj_get_data(win));
      if (sw) sw->win = win;
    }
    if (!sw) return 0;
  }
  SourceEditor* ed = &sw->ed;
  switch (ev->type) {
    case E_CREATE: break;
    case E_DESTROY: {
      FindSourceForget(win);
      if (sw->printRec) xvt_print_destroy(sw->printRec);
      if (sw->timer) xvt_timer_destroy(sw->timer);
      if (sw->font) xvt_font_destroy(sw->font);
      windows.erase(std::remove(windows.begin(), windows.end(), sw), windows.end());
      if (parsingWindow == sw) parsingWindow = nullptr;
      delete sw;
      break;
    }
    case E_SIZE:
      ed->width = ev->v.size.width;
      ed->height = ev->v.size.height;
      sw->SrcScrollBarsChanged();
      break;
    case E_UPDATE:
      DrawRect(sw, ev->v.update.rct);
      if (sw->flags & kSwStartTimer) {
        sw->flags &= ~kSwStartTimer;
        if (sw->timer) xvt_timer_destroy(sw->timer);
        sw->timer = xvt_timer_create(win, kStepDelayMs);
      }
      break;
    case E_CLOSE: AskApply(sw); break;
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
      SrcMouseDown(ed, ev->v.mouse.where.h, ev->v.mouse.where.v, ev->v.mouse.shift, ev->v.mouse.control,
                   ev->v.mouse.button == XVT_BUTTON_LEFT ? 0 : 1);
      break;
    case E_MOUSE_MOVE:
      SrcMouseMove(ed, ev->v.mouse.where.h, ev->v.mouse.where.v, ev->v.mouse.shift, ev->v.mouse.control);
      break;
    case E_MOUSE_UP:
      SrcMouseUp(ed, ev->v.mouse.where.h, ev->v.mouse.where.v, ev->v.mouse.shift, ev->v.mouse.control);
      break;
    case E_CHAR:
      SrcWinKey(ed, ev->v.chr.ch, ev->v.chr.shift, ev->v.chr.control, ev->v.chr.text);
      break;
    case E_VSCROLL: SrcVScroll(ed, ev->v.scroll.what, ev->v.scroll.pos); break;
    case E_HSCROLL: SrcHScroll(ed, ev->v.scroll.what, ev->v.scroll.pos); break;
    case E_TIMER:
      sw->SrcStopClickTimer();
      SrcClickTimerExpired(ed);
      if (sw->flags & (kSwFind | kSwReplaceAll)) RunModeStep(sw);
      break;
    case E_COMMAND: Command(sw, ev->v.cmd.tag); break;
    default: break;
  }
  return 0;
}

void SrcWinOpen(View* view, int mode) {
  if (!view || !view->doc) return;
  PageWindow* pw = PageWindowOfView(view);
  if (!pw) return;
  if (view->doc->flags & kDocLoading) {
    MsgErrorFormat("%s", "This page is temporarily locked, you may not change it now.");
    return;
  }
  // The lowest mode bit given counts.
  const uint32_t stepFlag = (mode & kSrcModeCheck) ? 0
                            : (mode & kSrcModeFind) ? kSwFind
                            : (mode & kSrcModeReplaceAll) ? kSwReplaceAll : 0;
  SourceWindow* sw = OfPage(pw);
  if (sw && stepFlag) {
    // The open window takes the step now, from its selection.
    sw->flags |= stepFlag;
    RunModeStep(sw);
    return;
  }
  if (!sw) {
    sw = new SourceWindow();
    sw->pw = pw;
    sw->view = pw->view ? pw->view : view;
    sw->flags |= stepFlag;
    if (mode & kSrcModeCheck) sw->flags |= kSwCheck;
    windows.push_back(sw);
    // Placed where the last one was closed, else cascaded; shown as the
    // resource asks ("Can't open window" when it cannot be made).
    XvtWindow win = WinCreateRes(kSourceWindowRes, xvt_app_get_task_win(), 0, SourceWinEvent,
                                 reinterpret_cast<XvtData>(sw));
    if (!win || !Of(win)) {
      windows.erase(std::remove(windows.begin(), windows.end(), sw), windows.end());
      if (!win) delete sw;
      return;
    }
    Setup(sw);
  }
  if (mode & kSrcModeCheck) {
    // The check parses the text for its problems and never rebuilds the
    // page. The problems are those of the file the page came from: a local
    // page's file is read again (the written text is already mended).
    if (!(sw->ed.flags & kSrcChanged) && !(sw->view->doc->flags & kDocModified)) ReadOriginal(sw);
    sw->flags |= kSwCheck;
    Apply(sw);
    sw->flags &= ~kSwCheck;
  }
  xvt_vobj_raise(sw->win);
  xvt_scr_set_focus_vobj(sw->win);
}

void SrcWinOpenCmd(PageWindow* pw) {
  if (pw) SrcWinOpen(pw->view, kSrcModeNormal);
}

bool SrcApplyWindow(XvtWindow win) {
  SourceWindow* sw = Of(win);
  return sw && Apply(sw);
}

bool SrcAskApplyWindow(XvtWindow win) {
  SourceWindow* sw = Of(win);
  return sw && AskApply(sw);
}

bool SrcWinPageClosing(PageWindow* pw) {
  SourceWindow* sw = OfPage(pw);
  return !sw || AskApply(sw);
}

int SrcApplyPending(DocInfo* doc) {
  if (!doc) return 1;
  SourceWindow* sw = nullptr;
  for (SourceWindow* w : windows)
    if (w->view && ViewIsLive(w->view) && w->view->doc == doc) sw = w;
  if (!sw) return 1;
  View* view = sw->view;
  // The apply moves the page caret to the source caret; a save leaves it
  // where the author had it.
  DocSaveSelections(doc);
  const ViewSavedSelection kept = view->savedSel;
  const bool done = AskApply(sw);
  for (View* v = doc->views; v; v = v->nextView) {
    if (!ViewIsLive(v)) continue;
    if (v == view) {
      v->savedSel = kept;
      ViewRelayout(v);
    }
    ViewRestoreSelection(v);
    ViewRedrawAll(v);
  }
  return done ? 1 : 0;
}

void SrcWinPageChanging(PageWindow* pw) {
  if (SourceWindow* sw = OfPage(pw)) CloseAskNoCancel(sw);
}

void SrcWinForget(PageWindow* pw) {
  if (SourceWindow* sw = OfPage(pw)) {
    sw->view = nullptr;
    sw->pw = nullptr;
    xvt_vobj_destroy(sw->win);
  }
}

int SrcWinLastPrintPages() { return lastPrintPages; }

XvtWindow SrcWinOf(PageWindow* pw) {
  SourceWindow* sw = OfPage(pw);
  return sw ? sw->win : NULL_WIN;
}

SourceEditor* SrcWinEditor(XvtWindow win) {
  SourceWindow* sw = Of(win);
  return sw ? &sw->ed : nullptr;
}

const std::vector<std::string>* SrcWinProblems(XvtWindow win) {
  SourceWindow* sw = Of(win);
  return sw ? &sw->problems : nullptr;
}

void SrcWinLogLine(const char* line) {
  if (parsingWindow && line) parsingWindow->problems.emplace_back(line);
}

unsigned SrcCategoryColor(int category) {
  return category >= 0 && category < kSrcCategoryCount ? looks[category].color : 0;
}

FindWindow* SrcWinFindWindow(XvtWindow win) {
  SourceWindow* sw = Of(win);
  return sw ? &sw->fw : nullptr;
}

XvtWindow SrcWinOfFind(FindWindow* fw) {
  SourceWindow* sw = FindOwner(fw);
  return sw ? sw->win : NULL_WIN;
}

void SourceWindowHooksInstall() {
  UndoSetSourceHook(ReplaySourceApply);
  TransferHooks th = TransferHooksGet();
  th.sourceFetched = FillFromStream;
  TransferHooksInstall(th);
  FindModeHooks find;
  find.findNext = SourceFindNext;
  find.replace = SourceReplace;
  find.replaceAll = ReplaceAllInSource;
  FindSetModeHooks(FindWindowKind::kSource, find);
}
