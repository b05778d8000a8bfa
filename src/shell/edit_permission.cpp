#include "shell/edit_permission.h"

#include <string>

#include "document/page.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/focus.h"
#include "shell/menu_state.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/source_window.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

// A box is about to show: a press held in the pane lets go first, so the
// box gets the mouse.
void LetGoOfPointer() { xvt_win_release_pointer(); }

// A refused edit ends the press that may have started it: the release that
// follows finds nothing held and edits nothing.
bool Refuse(View* view) {
  if (view) view->viewFlags &= ~kViewFlagMouseDown;
  return true;
}

// Tells why the page may not be changed, and refuses.
bool RefuseSaying(View* view, void (*message)()) {
  LetGoOfPointer();
  message();
  return Refuse(view);
}

// The page windows showing the page take up its new state in their menus.
void RefreshMenusOf(const DocInfo* doc) {
  for (PageWindow* pw : PageWindows())
    if (pw && pw->view && pw->view->doc == doc) PageWinUpdateMenus(pw);
}

// Whether the user agrees to edit a page that may not be saved back; the
// answer "Edit" holds for the page's life and for its MiniWeb's pages.
bool ApprovedNow(DocInfo* doc, View* view) {
  if (doc->flags & kDocEditApproved) return true;
  if (doc->miniWeb && (doc->miniWeb->flags & kMwPagesApproved)) {
    doc->flags |= kDocEditApproved;
    return true;
  }
  LetGoOfPointer();
  if (AskEditProtected(doc->url, doc->lockedBy) != 1) return false;
  doc->flags |= kDocEditApproved;
  if (doc->miniWeb) doc->miniWeb->flags |= kMwPagesApproved;
  if (view) view->viewFlags &= ~kViewFlagMouseDown;
  RefreshMenusOf(doc);
  return true;
}

// While the first-edit questions are up, what the user goes on typing is
// kept: it goes into the page after "Edit" (after the key that asked), and
// nowhere after a refusal. Questions asked inside one keep the outer's text.
class KeepTyping {
 public:
  explicit KeepTyping(View* view) : view_(view), was_(xvt_dm_keep_typing(true)) {}
  ~KeepTyping() {
    if (!was_) {
      xvt_dm_keep_typing(false);
      std::string typed = xvt_dm_take_typed();
      if (allowed_ && view_ && !typed.empty()) TypeAheadAdd(view_, typed.c_str());
    }
  }
  bool Allow() {
    allowed_ = true;
    return false;
  }

 private:
  View* view_;
  bool was_;
  bool allowed_ = false;
};

}  // namespace

bool DocEditRefused(DocInfo* doc, View* view) {
  if (!doc) return RefuseSaying(view, MsgMayNotModify);
  // Still arriving, or held while a save writes it out.
  if (doc->flags & kDocLoading) return RefuseSaying(view, MsgPageLocked);
  if (doc->flags & (kDocLoadFailed | kDocNotEditable)) return RefuseSaying(view, MsgMayNotModify);
  KeepTyping keep(view);
  if (!ApprovedNow(doc, view)) return Refuse(view);
  // The parser's mending of the page is told once, before its first edit.
  if (view && (doc->flags & kDocHadProblems) && !(doc->flags2 & kDoc2ProblemsReported)) {
    doc->flags2 |= kDoc2ProblemsReported;
    LetGoOfPointer();
    // Its "View Problems" refuses the edit and shows the problems in the
    // page's HTML source window, each with its text selected.
    const int answer = MsgBadHtmlFixed(false);
    if (answer != 1) {
      const bool refused = Refuse(view);
      if (answer == 2) SrcWinOpen(view, kSrcModeCheck);
      return refused;
    }
  }
  return keep.Allow();
}

bool ViewEditRefusedByGate(View* view) {
  if (view && ViewShowsFrames(view)) return RefuseSaying(view, MsgMayNotModifyFrames);
  return DocEditRefused(view ? view->doc : nullptr, view);
}

void EditPermissionInstall() { ViewSetEditRefusedHook(ViewEditRefusedByGate); }
