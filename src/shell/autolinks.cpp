#include "shell/autolinks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "crud/store.h"
#include "document/page.h"
#include "edit/format.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "shell/server_cmds.h"
#include "shell/state_icon.h"
#include "transfer/fetch.h"
#include "transfer/page_save.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr long kAutoLinksDialog = 118;
constexpr size_t kLineMax = 1500;      // the longest answer line read
constexpr size_t kAnchorTextMax = 1470;
constexpr size_t kAnswerMax = 4u << 20;  // an answer is read no further
// More suggestions than a page could use are counted as errors, so that a
// runaway answer cannot stall the program.
constexpr size_t kRowsMax = 5000;
constexpr size_t kCandidatesMax = 500;
enum : short { kApply = 1, kDone = 2, kShowPage = 3, kUndo = 4, kHelp = 5, kAnchors = 6, kCandidates = 7 };

const char* Str(long id, const char* fallback) {
  const char* t = ResStringText(id);
  return t && *t ? t : fallback;
}

// ---- The answer ------------------------------------------------------------

// The answer's lines: ends of CR, LF or CR LF, trailing white space taken
// off, each cut at the longest line read.
std::vector<std::string> Lines(const char* bytes, size_t size) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < size) {
    size_t end = i;
    while (end < size && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    std::string line(bytes + i, std::min(end - i, kLineMax));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\f' ||
                             line.back() == '\v' || line.back() == '\0'))
      line.pop_back();
    lines.push_back(std::move(line));
    if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ++end;
    i = end + 1;
  }
  return lines;
}

// A decimal integer as "%d" reads it (leading blanks, a sign); false when
// there is none or it does not fit.
bool ReadInt(const char*& p, int32_t* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  p = end;
  return true;
}

bool Expect(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

// "id,offset,length,score," then an optional blank and the link address.
bool SuggestionLine(const std::string& line, int32_t* id, int32_t* offset, int32_t* length, std::string* link) {
  const char* p = line.c_str();
  if (!ReadInt(p, id) || !Expect(p, ',') || !ReadInt(p, offset) || !Expect(p, ',') || !ReadInt(p, length) ||
      !Expect(p, ','))
    return false;
  char* end = nullptr;
  const float score = std::strtof(p, &end);
  (void)score;  // the service's ranking; the order of the lines is what counts
  if (end == p) return false;
  p = end;
  if (!Expect(p, ',')) return false;
  if (*p == ' ') ++p;
  *link = p;
  return !link->empty();
}

// ---- The dialog's data ---------------------------------------------------------

struct AutoLinkState {
  PageWindow* pw = nullptr;
  View* view = nullptr;
  DocInfo* doc = nullptr;  // the page held while the dialog is open
  XvtWindow dlg = NULL_WIN;
  std::vector<AutoLinkRow> rows;
  int errors = 0;
  int applied = 0;      // links made and not taken back: the depth of this dialog's undo
  bool closing = false;  // the window goes: the page is left alone
};

std::vector<std::unique_ptr<AutoLinkState>> g_states;
AutoLinkState* g_opening = nullptr;

AutoLinkState* StateOf(XvtWindow dlg) {
  for (auto& s : g_states)
    if (dlg && s->dlg == dlg) return s.get();
  return nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return dlg ? xvt_win_get_ctl(dlg, id) : NULL_WIN; }
void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

bool WindowLive(PageWindow* pw) {
  return pw && std::find(PageWindows().begin(), PageWindows().end(), pw) != PageWindows().end();
}

void RefreshMenus(const DocInfo* doc) {
  for (PageWindow* pw : PageWindows())
    if (pw && pw->view && pw->view->doc == doc) PageWinUpdateMenus(pw);
}

// The page is idle again: its edits allowed, its menus and state shown so.
void PageIdle(DocInfo* doc, View* view) {
  if (!doc) return;
  doc->flags &= ~kDocLoading;
  RefreshMenus(doc);
  if (view) ViewShowPageState(view);
}

bool PageListed(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

// Whether the window still shows the page the suggestions are for; it may
// have gone to another page meanwhile (browsing is not an edit).
bool Current(const AutoLinkState* s) { return WindowLive(s->pw) && s->pw->view == s->view; }

int32_t ParaLength(View* v, int32_t id) {
  vpara* vp = v ? ViewFindVpara(v, nullptr, id) : nullptr;
  return vp && vp->para ? vp->para->length : -1;
}

// The n-th row without a link from this dialog.
AutoLinkRow* RowAt(AutoLinkState* s, int n) {
  if (n < 0) return nullptr;
  for (AutoLinkRow& r : s->rows)
    if (!r.applied && n-- == 0) return &r;
  return nullptr;
}

AutoLinkRow* SelectedRow(AutoLinkState* s) { return RowAt(s, xvt_list_get_sel_index(Ctl(s->dlg, kAnchors))); }

void ShowCandidates(AutoLinkState* s) {
  XvtWindow list = Ctl(s->dlg, kCandidates);
  xvt_list_clear(list);
  AutoLinkRow* row = SelectedRow(s);
  if (!row) {
    xvt_list_add(list, -1, "");
    Enable(s->dlg, kApply, false);
    Enable(s->dlg, kShowPage, false);
    return;
  }
  for (const std::string& t : row->titles) xvt_list_add(list, -1, t.c_str());
  ViewSelectRange(s->view, row->paraId, row->offset, row->paraId, row->offset + row->length);
  Enable(s->dlg, kApply, true);
  Enable(s->dlg, kShowPage, true);
  xvt_list_set_sel(list, 0, true);
}

// The rows not linked yet, in order, `select` chosen (else the first).
void ListAnchors(AutoLinkState* s, const AutoLinkRow* select) {
  XvtWindow list = Ctl(s->dlg, kAnchors);
  xvt_list_clear(list);
  int n = 0, chosen = 0;
  for (const AutoLinkRow& r : s->rows) {
    if (r.applied) continue;
    if (&r == select) chosen = n;
    xvt_list_add(list, -1, r.anchorText.c_str());
    ++n;
  }
  if (n == 0) xvt_list_add(list, -1, "");
  else xvt_list_set_sel(list, chosen, true);
  Enable(s->dlg, kUndo, s->applied > 0);
  ShowCandidates(s);
  ViewShowPageState(s->view);
}

void ShiftOffsets(AutoLinkState* s, int32_t paraId, int32_t offset, int32_t delta) {
  for (AutoLinkRow& r : s->rows)
    if (r.paraId == paraId && r.offset > offset) r.offset += delta;
}

// Lifts the page's hold for one change of this dialog's own and puts it
// back on every way out.
struct HoldLifted {
  DocInfo* doc;
  explicit HoldLifted(DocInfo* d) : doc(d) {
    if (doc) doc->flags &= ~kDocLoading;
  }
  ~HoldLifted() {
    if (doc) doc->flags |= kDocLoading;
  }
};

void MakeLink(AutoLinkState* s) {
  AutoLinkRow* row = SelectedRow(s);
  const int cand = xvt_list_get_sel_index(Ctl(s->dlg, kCandidates));
  if (!row || cand < 0 || static_cast<size_t>(cand) >= row->links.size() || !s->view || !s->view->doc) {
    xvt_scr_beep();
    return;
  }
  ViewSelectRange(s->view, row->paraId, row->offset, row->paraId, row->offset + row->length);
  const int32_t before = ParaLength(s->view, row->paraId);
  bool made;
  {
    HoldLifted lift(s->view->doc);
    made = ViewMakeLink(s->view, row->links[static_cast<size_t>(cand)].c_str(), nullptr, nullptr, nullptr);
  }
  if (!made) {
    xvt_scr_beep();
    return;
  }
  row->applied = ++s->applied;
  ShiftOffsets(s, row->paraId, row->offset, ParaLength(s->view, row->paraId) - before);
  ListAnchors(s, nullptr);
}

void Undo(AutoLinkState* s) {
  AutoLinkRow* row = nullptr;
  for (AutoLinkRow& r : s->rows)
    if (s->applied > 0 && r.applied == s->applied) row = &r;
  DocInfo* doc = s->view ? s->view->doc : nullptr;
  if (!row || !doc || !doc->undoList) {
    xvt_scr_beep();
    return;
  }
  const int32_t before = ParaLength(s->view, row->paraId);
  {
    HoldLifted lift(doc);
    ViewUndo(s->view);
  }
  ShiftOffsets(s, row->paraId, row->offset, ParaLength(s->view, row->paraId) - before);
  s->applied--;
  row->applied = 0;
  ListAnchors(s, row);
}

void ShowPage(AutoLinkState* s) {
  AutoLinkRow* row = SelectedRow(s);
  const int cand = xvt_list_get_sel_index(Ctl(s->dlg, kCandidates));
  if (!row || cand < 0 || static_cast<size_t>(cand) >= row->opens.size()) {
    xvt_scr_beep();
    return;
  }
  const std::string open = row->opens[static_cast<size_t>(cand)];
  const std::string link = row->links[static_cast<size_t>(cand)];
  OpenURL(open.c_str(), s->view, kOpenNewWindow, 0, "Brelvo: AutoLinking");
  char text[600];
  std::snprintf(text, sizeof text, Str(153, "Loading %s ..."), link.c_str());
  if (WindowLive(s->pw)) ViewSetStatus(s->view, text);
}

void Destroy(XvtWindow dlg) {
  for (size_t i = 0; i < g_states.size(); ++i) {
    AutoLinkState* s = g_states[i].get();
    if (s->dlg != dlg) continue;
    // The page is let go if it is still there; its view only when shown.
    if (!s->closing && PageListed(s->doc)) PageIdle(s->doc, Current(s) ? s->view : nullptr);
    g_states.erase(g_states.begin() + static_cast<long>(i));
    return;
  }
}

}  // namespace

void AutoLinkParseText(const char* bytes, size_t size, AutoLinkAnswer* out) {
  out->rows.clear();
  out->errors = 0;
  if (!bytes) return;
  const std::vector<std::string> lines = Lines(bytes, size);
  // Rows by paragraph and offset: a long answer is read in one pass.
  std::map<std::pair<int32_t, int32_t>, size_t> rowOf;
  for (size_t i = 0; i < lines.size();) {
    int32_t id = 0, offset = 0, length = 0;
    std::string link;
    if (!SuggestionLine(lines[i], &id, &offset, &length, &link)) {
      out->errors++;
      ++i;
      continue;
    }
    const std::string open = i + 1 < lines.size() && !lines[i + 1].empty() ? lines[i + 1] : link;
    const std::string title = i + 2 < lines.size() && !lines[i + 2].empty() ? lines[i + 2] : link;
    i += 3;
    auto found = rowOf.find(std::make_pair(id, offset));
    if ((found == rowOf.end() && out->rows.size() >= kRowsMax) ||
        (found != rowOf.end() && out->rows[found->second].links.size() >= kCandidatesMax)) {
      out->errors++;
      continue;
    }
    auto [at, added] = rowOf.emplace(std::make_pair(id, offset), out->rows.size());
    if (added) {
      out->rows.emplace_back();
      out->rows.back().paraId = id;
      out->rows.back().offset = offset;
      out->rows.back().length = length;  // the first line's length stays
    }
    AutoLinkRow* row = &out->rows[at->second];
    row->links.push_back(link);
    row->opens.push_back(open);
    row->titles.push_back(title);
  }
}

bool AutoLinkBindRows(View* view, AutoLinkAnswer* answer) {
  if (!view) return false;
  for (const AutoLinkRow& r : answer->rows)
    if (!ViewFindVpara(view, nullptr, r.paraId)) return false;
  std::vector<AutoLinkRow> kept;
  for (AutoLinkRow& r : answer->rows) {
    const vpara* vp = ViewFindVpara(view, nullptr, r.paraId);
    const Para* para = vp->para;
    bool fits = para && para->text && r.offset >= 0 && r.length >= 1 &&
                static_cast<int64_t>(r.offset) + r.length <= para->length;
    // Both ends must fall between items: a range never splits a tag.
    bool startOk = false, endOk = false;
    std::string text;
    for (int32_t off = 0; fits && off <= para->length;) {
      if (off == r.offset) startOk = true;
      if (off == r.offset + r.length) {
        endOk = true;
        break;
      }
      if (off == para->length) break;
      const char* p = para->text + off;
      int step = 1;
      if (static_cast<unsigned char>(*p) == kTagByte) {
        const int len = html_item_len(p);
        step = len > 0 ? len : 1;
      } else if (startOk && text.size() < kAnchorTextMax) {
        text += *p;
      }
      off += step;
    }
    if (!fits || !startOk || !endOk) {
      answer->errors++;
      continue;
    }
    r.anchorText = std::move(text);
    kept.push_back(std::move(r));
  }
  answer->rows = std::move(kept);
  return true;
}

void AutoLinkStart(DocStream* stream, View* view) {
  PageWindow* pw = view ? PageWindowOfView(view) : nullptr;
  DocInfo* doc = view ? view->doc : nullptr;
  std::string bytes;
  for (int c; stream && bytes.size() < kAnswerMax && (c = crud_getc(stream)) >= 0;) bytes += static_cast<char>(c);
  auto answer = std::make_unique<AutoLinkAnswer>();
  AutoLinkParseText(bytes.data(), bytes.size(), answer.get());
  if (!WindowLive(pw) || !AutoLinkBindRows(view, answer.get())) {
    xvt_dm_post_error("%s", Str(155, "Could not parse AutoLink data"));
    PageIdle(doc, WindowLive(pw) ? view : nullptr);
    return;
  }
  if (answer->rows.empty()) {
    xvt_dm_post_warning("%s", Str(157, "No potential links were found."));
    PageIdle(doc, view);
    return;
  }
  if (answer->errors) xvt_dm_post_warning("%s", Str(159, "Errors were found in the AutoLink input."));
  g_states.push_back(std::make_unique<AutoLinkState>());
  AutoLinkState* s = g_states.back().get();
  s->pw = pw;
  s->view = view;
  s->doc = doc;
  s->rows = std::move(answer->rows);
  s->errors = answer->errors;
  g_opening = s;
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, kAutoLinksDialog, reinterpret_cast<XvtData>(s));
  g_opening = nullptr;
  if (!var || !xvt_vobj_is_valid(var) || StateOf(var) != s) {
    for (size_t i = 0; i < g_states.size(); ++i)
      if (g_states[i].get() == s) g_states.erase(g_states.begin() + static_cast<long>(i));
    xvt_dm_post_error("Can't open dialog");
    PageIdle(doc, view);
  }
}

void AutoLinksCommand(PageWindow* pw) {
  View* view = pw ? pw->view : nullptr;
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) return;
  if (doc->flags & kDocLoading) {
    ViewSetStatus(view, "Wait for operation to finish");
    xvt_scr_beep();
    return;
  }
  if (ViewEditRefused(view)) return;
  if (doc->flags & kDocPendingModified) ViewCommitTitle(view);
  char server[500] = {};
  if (!DestinationAsk(365, server, sizeof server)) return;
  // The page may have gone busy while the dialog was up.
  if (!WindowLive(pw) || pw->view != view || (doc->flags & kDocLoading)) return;
  doc->flags |= kDocLoading;
  RefreshMenus(doc);
  std::string url = server;
  if (url.empty() || url.back() != '/') url += '/';
  url += "Ry/WendLink";
  PageSaveToURL(doc, url.c_str(), 0, 0, view, 5);
  if (WindowLive(pw)) {
    ViewSetStatus(view, Str(367, "Waiting for suggestions..."));
    WinShowBusy(view, true);
  }
}

long AutoLinksDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      if (AutoLinkState* s = g_opening) {
        s->dlg = dlg;
        DlgSetControlFont(dlg);
        ListAnchors(s, nullptr);
      }
      break;
    case E_CONTROL: {
      AutoLinkState* s = StateOf(dlg);
      if (ev->v.ctl.id == kDone) {
        WinDestroyKeepPlace(dlg);
        break;
      }
      if (!s) break;
      if (!Current(s) && ev->v.ctl.id != kHelp) {
        // The suggestions were for a page the window no longer shows.
        xvt_scr_beep();
        WinDestroyKeepPlace(dlg);
        break;
      }
      switch (ev->v.ctl.id) {
        case kApply: MakeLink(s); break;
        case kUndo: Undo(s); break;
        case kShowPage: ShowPage(s); break;
        case kHelp: HelpButton(dlg); break;
        case kAnchors:
          if (!ev->v.ctl.ci.focus_change) ShowCandidates(s);
          break;
        case kCandidates:
          if (ev->v.ctl.ci.dbl_click) MakeLink(s);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      Destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}

void AutoLinksForget(PageWindow* pw) {
  for (auto& s : g_states)
    if (s->pw == pw && s->dlg) {
      // The window's views go next: the dialog must not reach them; the
      // page itself is let go here while it is still there.
      if (PageListed(s->doc)) s->doc->flags &= ~kDocLoading;
      s->closing = true;
      WinDestroyKeepPlace(s->dlg);
      return;
    }
}

XvtWindow AutoLinksDialogOf(PageWindow* pw) {
  for (auto& s : g_states)
    if (pw && s->pw == pw) return s->dlg;
  return NULL_WIN;
}

const std::vector<AutoLinkRow>* AutoLinksRowsOf(XvtWindow dlg) {
  AutoLinkState* s = StateOf(dlg);
  return s ? &s->rows : nullptr;
}

void AutoLinksHooksInstall() {
  TransferHooks th = TransferHooksGet();
  th.autoLinksAnswer = [](DocInfo* doc, View* window, DocStream* answer) {
    // The window may have gone while the server thought: its view is only
    // looked at when still live.
    const TransferHooks& h = TransferHooksGet();
    const bool live = window && (h.viewIsLive ? h.viewIsLive(window) : ViewIsLive(window));
    PageWindow* pw = live ? PageWindowOfView(window) : nullptr;
    if (!WindowLive(pw)) pw = nullptr;
    if (pw) WinShowBusy(window, false);
    if (!answer) {
      // The failure was told; the page is idle again.
      RefreshMenus(doc);
      return;
    }
    if (!pw) {
      PageIdle(doc, nullptr);
      return;
    }
    AutoLinkStart(answer, window);
  };
  TransferHooksInstall(th);
}
