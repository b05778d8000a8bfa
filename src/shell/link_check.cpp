#include "shell/link_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crud/task.h"
#include "document/page.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/urls.h"
#include "edit/copied_urls.h"
#include "edit/format.h"
#include "html/lhtml.h"
#include "miniweb/graph.h"
#include "miniweb/graph_draw.h"
#include "miniweb/miniweb.h"
#include "miniweb/relink.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/element_dialogs.h"
#include "shell/help.h"
#include "shell/menu_state.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "transfer/probes.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr long kLinkCheckDialog = 117;
constexpr long kStartDelay = 100;  // ms from opening to the first step of the walk
constexpr int kLinkMax = 400;      // a link's HREF as the walk reads it
constexpr int kAnchorMax = 40;     // the anchor-name field's part of a bad link
enum : short { kChange = 1, kDone = 2, kStop = 3, kNext = 4, kHelp = 5, kLink = 6, kBrowse = 7, kAbsRel = 8,
               kTarget = 9, kAnchor = 10, kStatus = 14 };

// The dialog's data; the dialog owns it and frees it with itself.
struct LinkCheckState {
  PageWindow* pw = nullptr;     // the page window checked, or
  MiniWebDoc* miniWeb = nullptr;  // the MiniWeb whose parts are checked
  XvtWindow dlg = NULL_WIN;
  int32_t paraId = 0;       // where the walk resumes in the page
  int32_t resume = 0;
  int32_t linkOffset = 0;   // the last bad link's anchor item
  ViewSelection saved{};    // the View's selection when that link was selected
  bool savedValid = false;
  bool foundAny = false;
  int badCount = 0;
  int32_t stop = 0;         // set by Stop (and Done during a probe): the probe watches it
  bool done = false;
  bool probing = false;
  bool changeAllowed = false;
  bool closeWhenStopped = false;
  bool lockSet = false;     // this dialog set the page's lock
  DocPart* current = nullptr;
  DocPart* next = nullptr;
  long timer = 0;
  int absRel = 2;
};

std::vector<std::unique_ptr<LinkCheckState>> g_states;
// The last dialog destroyed: a walk that returns from a probe looks here to
// notice that its dialog went away meanwhile.
XvtWindow g_lastDestroyed = NULL_WIN;
LinkCheckState* g_opening = nullptr;

LinkCheckState* StateOf(XvtWindow dlg) {
  if (!dlg) return nullptr;
  for (auto& s : g_states)
    if (s->dlg == dlg) return s.get();
  return nullptr;
}

bool Alive(XvtWindow dlg) { return dlg && dlg != g_lastDestroyed && xvt_vobj_is_valid(dlg) && StateOf(dlg); }

XvtWindow Ctl(XvtWindow dlg, short id) { return dlg ? xvt_win_get_ctl(dlg, id) : NULL_WIN; }
void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

View* ViewOf(const LinkCheckState* s) { return s->pw ? s->pw->view : nullptr; }
DocInfo* DocOf(const LinkCheckState* s) {
  View* v = ViewOf(s);
  return v ? v->doc : nullptr;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

const char* Str(long id, const char* fallback) {
  const char* t = ResStringText(id);
  return t && *t ? t : fallback;
}

// The status, in the dialog and in the owner window's status line, drawn
// at once.
void SetStatus(LinkCheckState* s, const std::string& text) {
  CtlSetText(s->dlg, kStatus, text);
  if (s->pw && s->pw->view) ViewSetStatus(s->pw->view, text.c_str());
}

void RefreshMenus(const DocInfo* doc) {
  for (PageWindow* pw : PageWindows())
    if (pw && pw->view && pw->view->doc == doc) PageWinUpdateMenus(pw);
}

// Change is allowed exactly while a bad link is shown, no probe runs and
// the walk has not ended.
void EditChanged(LinkCheckState* s) {
  if (s->pw) {
    const std::string link = CtlText(s->dlg, kLink, kLinkMax + 1);
    UrlFieldUpdateAbsRel(link.c_str(), DocOf(s), Ctl(s->dlg, kAbsRel), true, &s->absRel);
  }
  Enable(s->dlg, kChange, s->changeAllowed && !s->probing && !s->done);
}

void Paused(LinkCheckState* s) {
  s->changeAllowed = true;
  for (short id : {kChange, kBrowse, kNext}) Enable(s->dlg, id, true);
  Enable(s->dlg, kStop, false);
}

void Finished(LinkCheckState* s) {
  const char* text = s->badCount ? Str(143, "No more links found.")
                     : s->foundAny ? Str(145, "No bad links found.")
                                   : Str(147, "No links found.");
  s->done = true;
  s->changeAllowed = false;
  SetStatus(s, text);
  for (short id : {kChange, kBrowse, kNext, kStop}) Enable(s->dlg, id, false);
}

// ---- The probe -----------------------------------------------------------

// Reachable without a probe: an open page of that address, or an open
// MiniWeb whose root it is.
bool KnownWithoutProbe(const char* url, const std::string& resolved) {
  if (PageFind(url, nullptr, nullptr)) return true;
  if (!resolved.empty() && PageFind(resolved.c_str(), nullptr, nullptr)) return true;
  return !resolved.empty() && DocFindOpen(resolved.c_str()) != nullptr;
}

int Test(LinkCheckState* s, const char* url, const char* pageUrl, const char* pageBase) {
  if (strncasecmp(url, "mailto:", 7) == 0) return 1;
  const XvtWindow dlg = s->dlg;
  s->probing = true;
  SetStatus(s, Printf(Str(133, "Searching for %.60s"), url));
  std::string frag;
  const std::string resolved = UrlResolveString(url, pageUrl, pageBase, &frag);
  int result = 1;
  if (!KnownWithoutProbe(url, resolved)) {
    if (s->pw && s->pw->win) xvt_win_set_cursor(s->pw->win, CURSOR_WAIT);
    Enable(dlg, kStop, true);
    // Never from inside a task pass (the walk waits for the next tick
    // there): the probe's loop would run tasks inside tasks.
    if (InRunTasks()) return -1;
    // 1 found, 0 not (also when stopped), -2 the server failed or timed out.
    URLProbe probe;
    probe.url = resolved.c_str();
    probe.stop = &s->stop;
    probe.window = s->pw ? s->pw->view : nullptr;
    result = URLProbeWait(&probe);
    // The dialog may have gone during the probe: its state with it.
    if (result == -1 || !Alive(dlg)) return -1;
    if (s->stop && s->closeWhenStopped) {
      s->probing = false;
      WinDestroyKeepPlace(dlg);
      return -1;
    }
    if (s->pw && s->pw->win) xvt_win_set_cursor(s->pw->win, CURSOR_ARROW);
  }
  if (result == 1) SetStatus(s, Printf(Str(137, "Found %.40s.  Searching for more links..."), url));
  else if (s->stop) SetStatus(s, Printf("Aborted on %.60s", url));
  else if (result == -2) SetStatus(s, Printf("Timeout/Bad Server on %.60s", url));
  else SetStatus(s, Printf(Str(139, "Could not find %.60s"), url));
  if (result == -2) result = 0;
  s->probing = false;
  return result;
}

// ---- The walk of a page ------------------------------------------------------

// The next vpara in document order that shows a paragraph.
vpara* NextVpara(vpara* vp) { return VparaNext(vp); }

// Shows a bad link: selects its anchor, fills the fields.
void ShowBad(LinkCheckState* s, View* v, vpara* vp, int32_t start, int32_t end, const std::string& href,
             const char* item) {
  s->badCount++;
  s->paraId = vp->para->id;
  s->linkOffset = start;
  s->resume = end;
  ViewSelectRange(v, s->paraId, start, s->paraId, end);
  s->saved = v->selection;
  s->savedValid = true;
  std::string link = href, anchor;
  if (const size_t hash = href.rfind('#'); hash != std::string::npos) {
    link = href.substr(0, hash);
    anchor = href.substr(hash + 1, kAnchorMax);
  }
  CtlSetText(s->dlg, kLink, link);
  CtlSetText(s->dlg, kAnchor, anchor);
  char target[256] = {};
  html_item_attr(item, target, sizeof target, "TARGET");
  CtlSetText(s->dlg, kTarget, target);
  Paused(s);
  EditChanged(s);
}

int WalkPage(LinkCheckState* s) {
  const XvtWindow dlg = s->dlg;
  s->changeAllowed = false;
  for (short id : {kBrowse, kChange, kNext}) Enable(dlg, id, false);
  SetStatus(s, Str(141, "Searching for links..."));
  View* v = ViewOf(s);
  DocInfo* doc = DocOf(s);
  if (!v || !doc) return -1;
  vpara* vp = s->paraId ? ViewFindVpara(v, nullptr, s->paraId) : v->vparaRoot;
  if (!vp) vp = v->vparaRoot;
  const std::string pageUrl = doc->url ? doc->url : "";
  const std::string pageBase = doc->baseHref ? doc->baseHref : "";
  for (; vp; vp = NextVpara(vp), s->resume = 0) {
    Para* para = vp->para;
    if (!para || !para->text) continue;
    s->paraId = para->id;
    for (int32_t off = s->resume; off < para->length;) {
      const char* p = para->text + off;
      if (static_cast<unsigned char>(*p) != kTagByte) {
        ++off;
        continue;
      }
      const int len = html_item_len(p);
      char href[kLinkMax + 1] = {};
      if (html_item_code(p) == TAG_A && html_item_attr(p, href, sizeof href, "HREF") > 0 && *href) {
        s->foundAny = true;
        const int32_t end = static_cast<int32_t>(html_skip_element(p) - para->text);
        const int r = Test(s, href, pageUrl.c_str(), pageBase.empty() ? nullptr : pageBase.c_str());
        if (r < 0 || !Alive(dlg)) return -1;
        // A probe may have let the page change: start the paragraph again.
        if (ViewOf(s) != v || !ViewFindVpara(v, nullptr, para->id) || para->length < end) return WalkPage(s);
        if (r == 0) {
          ShowBad(s, v, vp, off, end, href, para->text + off);
          return 0;
        }
      }
      off += len > 0 ? len : 1;
    }
  }
  Finished(s);
  return 0;
}

// ---- The walk of a MiniWeb's parts --------------------------------------------

std::string PartUrl(const MiniWebDoc* mw, const DocPart* part) {
  if (!part->name) return "";
  if (part->flags & kPartExternal) return part->name;
  const std::string base = MiniWebBaseUrl(mw);
  return UrlResolveString(part->name, base.c_str(), nullptr, nullptr);
}

int WalkMiniWeb(LinkCheckState* s) {
  const XvtWindow dlg = s->dlg;
  s->changeAllowed = false;
  for (short id : {kBrowse, kChange, kNext}) Enable(dlg, id, false);
  SetStatus(s, Str(141, "Searching for links..."));
  // The MiniWeb may have been closed since the dialog opened.
  if (!MiniWebFromData(s->miniWeb)) {
    s->next = s->current = nullptr;
    s->miniWeb = nullptr;
  }
  while (DocPart* part = s->next) {
    s->next = part->next;
    // Parts that are in the folder are there: only ghosts and external
    // references are tested.
    if ((part->flags & kPartPresent) && !(part->flags & kPartExternal)) continue;
    const std::string url = PartUrl(s->miniWeb, part);
    if (url.empty()) continue;
    s->foundAny = true;
    const int r = Test(s, url.c_str(), nullptr, nullptr);
    if (r < 0 || !Alive(dlg)) return -1;
    if (r == 0) {
      s->current = part;
      if (MiniWebWin* w = MiniWebWinOfDoc(s->miniWeb)) MiniWebWinSelectPart(w, part);
      s->badCount++;
      CtlSetText(dlg, kLink, url);
      CtlSetText(dlg, kAnchor, "");
      CtlSetText(dlg, kTarget, "");
      Paused(s);
      Enable(dlg, kChange, true);
      return 1;
    }
  }
  s->next = nullptr;
  Finished(s);
  return 0;
}

int Walk(LinkCheckState* s) {
  s->stop = 0;
  return s->miniWeb ? WalkMiniWeb(s) : WalkPage(s);
}

void StartTimer(LinkCheckState* s) {
  if (s->timer) xvt_timer_destroy(s->timer);
  s->timer = xvt_timer_create(s->dlg, kStartDelay);
}

void Next(LinkCheckState* s) {
  s->stop = 0;
  for (short id : {kLink, kAnchor, kTarget}) CtlSetText(s->dlg, id, "");
  if (InRunTasks()) StartTimer(s);
  else Walk(s);
}

// ---- Change --------------------------------------------------------------------

// Puts the lock back on every way out of a change.
struct Relock {
  LinkCheckState* s;
  DocInfo* doc;
  ~Relock() {
    if (doc && s->lockSet) doc->flags |= kDocLoading;
  }
};

void ChangeLink(LinkCheckState* s) {
  View* v = ViewOf(s);
  DocInfo* doc = DocOf(s);
  if (!v || !doc || !s->changeAllowed) return;
  {
    if (s->lockSet) doc->flags &= ~kDocLoading;
    Relock relock{s, doc};
    if (ViewEditRefused(v)) return;
    // The bad link must still be where it was found.
    vpara* vp = ViewFindVpara(v, nullptr, s->paraId);
    bool there = s->savedValid && vp && vp == s->saved.anchor.vp && vp->para && vp->para->text &&
                 vp->para->length >= s->saved.end.offset && s->linkOffset < vp->para->length;
    if (there) {
      const char* item = vp->para->text + s->linkOffset;
      there = static_cast<unsigned char>(*item) == kTagByte && html_item_code(item) == TAG_A &&
              html_skip_element(item) - vp->para->text == s->resume;
    }
    if (!there) {
      SetStatus(s, Str(151, "Too many changes made to page; link can not be found."));
      xvt_dm_post_error("%s", Str(151, "Too many changes made to page; link can not be found."));
      return;
    }
    ViewSelectRange(v, s->paraId, s->linkOffset, s->paraId, s->resume);
    std::string link = CtlText(s->dlg, kLink, kLinkMax);
    const std::string anchor = CtlText(s->dlg, kAnchor, kLinkMax);
    if (!anchor.empty() && link.size() + anchor.size() < 398) link += "#" + anchor;
    if (link.empty()) {
      if (AlertBox("Remove Link", "OK", "Cancel", nullptr, nullptr, nullptr, "Remove Link?") != 1) return;
      ViewUnlink(v);
    } else {
      const std::string target = CtlText(s->dlg, kTarget, 255);
      if (!ViewMakeLink(v, link.c_str(), nullptr, nullptr, target.empty() ? nullptr : target.c_str())) {
        if (XvtWindow c = Ctl(s->dlg, kLink)) xvt_scr_set_focus_vobj(c);
        return;
      }
    }
  }
  // The changed link is tested again.
  s->resume = s->linkOffset;
  s->savedValid = false;
  Next(s);
}

// The name a MiniWeb keeps for an address typed or chosen: relative to its
// root when inside it, else the full address (an external reference).
std::string NameInMiniWeb(const MiniWebDoc* mw, const std::string& typed) {
  const std::string base = MiniWebBaseUrl(mw);
  const std::string full = UrlResolveString(typed.c_str(), base.c_str(), nullptr, nullptr);
  std::string root = mw->root ? mw->root : "";
  if (!root.empty() && root.back() != '/') root += '/';
  if (!root.empty() && full.size() > root.size() && full.compare(0, root.size(), root) == 0)
    return full.substr(root.size());
  return full.empty() ? typed : full;
}

void FocusLink(LinkCheckState* s) {
  if (XvtWindow c = Ctl(s->dlg, kLink)) xvt_scr_set_focus_vobj(c);
}

// Change in a MiniWeb renames the bad part to the address in the link
// field; the pages that refer to it are relinked, and the part is tested
// again under its new name.
void ChangePart(LinkCheckState* s) {
  MiniWebDoc* mw = s->miniWeb && MiniWebFromData(s->miniWeb) ? s->miniWeb : nullptr;
  DocPart* part = s->current;
  if (!mw || !part || !part->name || !s->changeAllowed) return;
  std::string typed = CtlText(s->dlg, kLink, kLinkMax);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
  while (!typed.empty() && (typed[0] == ' ' || typed[0] == '\t')) typed.erase(0, 1);
  if (typed.empty()) {
    xvt_dm_post_error("Please give the page a name");
    return FocusLink(s);
  }
  const std::string oldName = part->name;
  const std::string name = NameInMiniWeb(mw, typed);
  if (name != oldName) {
    // A ghost of that name is merged into the part by the relink; a part
    // that exists under it (or under it in another case) is not.
    DocPart* clash = DocRenameClash(mw, part, name.c_str());
    DocPart* found = DocFindPart(mw, name.c_str());
    if (found && found != part && found != clash) {
      xvt_dm_post_error("This name is already in use, please choose another");
      return FocusLink(s);
    }
    if (clash && (clash->flags & kPartPresent)) {
      // The bad part named one that exists: it goes into that part, and the
      // pages that linked to it link there; the walk goes on after it.
      DocPart* after = part->next;
      const RelinkResult r = DocRelinkOnto(mw, part, clash, oldName.c_str());
      if (!r.error.empty()) {
        xvt_dm_post_error("Cannot rename %.200s to %.200s: %.300s", oldName.c_str(), name.c_str(), r.error.c_str());
        return FocusLink(s);
      }
      DocMarkModified(mw);
      GraphRelayout(mw);
      const std::string note = RelinkSummary(r, oldName.c_str(), name.c_str(), false);
      if (!r.notRelinked.empty()) xvt_dm_post_error("%s", note.c_str());
      if (MiniWebWin* w = MiniWebWinOfDoc(mw)) MiniWebWinSetStatus(w, note.c_str());
      s->next = after;
      s->current = nullptr;
      return Next(s);
    }
    const uint32_t oldFlags = part->flags;
    myfree(part->name);
    part->name = mystrdup(name.c_str());
    DocRehashPart(mw, part, part->name, oldName.c_str());
    if (is_url(name.c_str()) || name[0] == '/') part->flags |= kPartExternal;
    else part->flags &= ~kPartExternal;
    const RelinkResult r = DocRelinkPart(mw, part, oldName.c_str());
    if (!r.error.empty()) {
      DocRehashPart(mw, part, oldName.c_str(), part->name);
      myfree(part->name);
      part->name = mystrdup(oldName.c_str());
      part->flags = oldFlags;
      xvt_dm_post_error("Cannot rename %.200s to %.200s: %.300s", oldName.c_str(), name.c_str(), r.error.c_str());
      return FocusLink(s);
    }
    DocMarkModified(mw);
    const std::string note = RelinkSummary(r, oldName.c_str(), name.c_str());
    if (!r.notRelinked.empty()) xvt_dm_post_error("%s", note.c_str());
    if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
      // The part's label shows its new name.
      GraphPartLabel(&w->view.layout, part);
      GraphInvalidateView(&w->view);
      MiniWebWinSetStatus(w, note.c_str());
    }
  }
  // The part is tested again, under its new name.
  s->next = part;
  s->current = nullptr;
  Next(s);
}

// "File to link to...": the chosen file as the page (or, in a MiniWeb, a
// page at its root) refers to it goes into the link field.
void Browse(LinkCheckState* s) {
  std::string chosen;
  bool ok = false;
  if (s->pw) {
    ok = BrowseLinkTarget(DocOf(s), &chosen);
  } else if (s->miniWeb && MiniWebFromData(s->miniWeb)) {
    std::string base = MiniWebBaseUrl(s->miniWeb);
    DocInfo atRoot{};  // stands for a page at the root: only its address is read
    atRoot.url = base.data();
    ok = BrowseLinkTarget(&atRoot, &chosen);
  }
  if (!ok) return FocusLink(s);
  CtlSetText(s->dlg, kLink, chosen);
  EditChanged(s);
  FocusLink(s);
}

// ---- Life of the dialog ----------------------------------------------------------

void Create(XvtWindow dlg, LinkCheckState* s) {
  s->dlg = dlg;
  if (g_lastDestroyed == dlg) g_lastDestroyed = NULL_WIN;
  DlgSetControlFont(dlg);
  CtlSetText(dlg, kStatus, "Initializing...");
  if (s->pw) {
    if (DocInfo* doc = DocOf(s); doc && !(doc->flags & kDocLoading)) {
      doc->flags |= kDocLoading;
      s->lockSet = true;
      RefreshMenus(doc);
    }
    FrameTargetListFill(Ctl(dlg, kTarget), ViewOf(s));
  } else if (s->miniWeb) {
    s->next = s->miniWeb->firstPart;
    for (short id : {kAnchor, kTarget}) xvt_vobj_set_visible(Ctl(dlg, id), false);
  }
  StartTimer(s);
  for (short id : {kStop, kNext, kBrowse}) Enable(dlg, id, false);
  EditChanged(s);
  if (XvtWindow c = Ctl(dlg, kLink)) xvt_scr_set_focus_vobj(c);
}

void Destroy(XvtWindow dlg) {
  for (size_t i = 0; i < g_states.size(); ++i) {
    LinkCheckState* s = g_states[i].get();
    if (s->dlg != dlg) continue;
    if (s->timer) xvt_timer_destroy(s->timer);
    if (DocInfo* doc = DocOf(s); doc && s->lockSet) {
      doc->flags &= ~kDocLoading;
      RefreshMenus(doc);
    }
    g_states.erase(g_states.begin() + static_cast<long>(i));
    break;
  }
  g_lastDestroyed = dlg;
}

void Close(XvtWindow dlg) {
  LinkCheckState* s = StateOf(dlg);
  if (s && s->probing) {
    s->stop = 1;
    s->closeWhenStopped = true;
    return;
  }
  WinDestroyKeepPlace(dlg);
}

LinkCheckState* Open(PageWindow* pw, MiniWebDoc* mw) {
  for (auto& s : g_states)
    if ((pw && s->pw == pw) || (mw && s->miniWeb == mw)) {
      if (s->dlg) xvt_vobj_raise(s->dlg);
      return s.get();
    }
  g_states.push_back(std::make_unique<LinkCheckState>());
  LinkCheckState* s = g_states.back().get();
  s->pw = pw;
  s->miniWeb = mw;
  g_opening = s;
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, kLinkCheckDialog, reinterpret_cast<XvtData>(s));
  g_opening = nullptr;
  if (!var || !xvt_vobj_is_valid(var) || !StateOf(var)) {
    for (size_t i = 0; i < g_states.size(); ++i)
      if (g_states[i].get() == s && !s->dlg) g_states.erase(g_states.begin() + static_cast<long>(i));
    return nullptr;
  }
  return s;
}

}  // namespace

long LinkCheckDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      if (LinkCheckState* s = g_opening) Create(dlg, s);
      break;
    case E_TIMER: {
      LinkCheckState* s = StateOf(dlg);
      if (!s || ev->v.timer.id != s->timer || InRunTasks()) break;
      xvt_timer_destroy(s->timer);
      s->timer = 0;
      Walk(s);
      break;
    }
    case E_CONTROL: {
      LinkCheckState* s = StateOf(dlg);
      if (ev->v.ctl.id == kDone) {
        Close(dlg);
        break;
      }
      if (!s) break;
      switch (ev->v.ctl.id) {
        case kChange:
          if (s->miniWeb) ChangePart(s);
          else ChangeLink(s);
          break;
        case kStop: s->stop = 1; break;
        case kNext: Next(s); break;
        case kHelp: HelpButton(dlg); break;
        case kBrowse: Browse(s); break;
        case kAbsRel:
          if (s->pw) UrlFieldToggleAbsRel(Ctl(dlg, kLink), DocOf(s), Ctl(dlg, kAbsRel), &s->absRel);
          EditChanged(s);
          break;
        case kLink:
        case kAnchor:
          if (!ev->v.ctl.ci.focus_change) EditChanged(s);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      Close(dlg);
      break;
    case E_DESTROY:
      Destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}

void LinkCheckCommand(PageWindow* pw) {
  if (!pw || !pw->view) return;
  DocInfo* doc = pw->view->doc;
  // Another window checks this page (or it is held otherwise): the gate
  // says why it may not start.
  if (!LinkCheckDialogOf(pw) && doc && (doc->flags & kDocLoading) && ViewEditRefused(pw->view)) return;
  Open(pw, nullptr);
}

void LinkCheckMiniWebCommand(MiniWebDoc* miniWeb) {
  if (miniWeb) Open(nullptr, miniWeb);
}

void LinkCheckPartGone(MiniWebDoc* miniWeb, DocPart* part) {
  for (auto& s : g_states) {
    if (s->miniWeb != miniWeb) continue;
    if (s->current == part) s->current = nullptr;
    if (s->next == part) s->next = part->next;
  }
}

void LinkCheckForget(PageWindow* pw) {
  for (auto& s : g_states)
    if (s->pw == pw && s->dlg) {
      XvtWindow d = s->dlg;
      if (s->probing) {
        s->stop = 1;
        s->closeWhenStopped = true;
        if (DocInfo* doc = DocOf(s.get()); doc && s->lockSet) doc->flags &= ~kDocLoading;
        s->lockSet = false;
        s->pw = nullptr;
        return;
      }
      WinDestroyKeepPlace(d);
      return;
    }
}

XvtWindow LinkCheckDialogOf(PageWindow* pw) {
  for (auto& s : g_states)
    if (pw && s->pw == pw) return s->dlg;
  return NULL_WIN;
}

XvtWindow LinkCheckDialogOfMiniWeb(MiniWebDoc* miniWeb) {
  for (auto& s : g_states)
    if (miniWeb && s->miniWeb == miniWeb) return s->dlg;
  return NULL_WIN;
}

int LinkCheckTest(XvtWindow dlg, const char* url, const char* pageUrl, const char* pageBase) {
  LinkCheckState* s = StateOf(dlg);
  if (!s || !url) return -1;
  return Test(s, url, pageUrl, pageBase);
}

int LinkCheckBadCount(XvtWindow dlg) {
  LinkCheckState* s = StateOf(dlg);
  return s ? s->badCount : 0;
}
