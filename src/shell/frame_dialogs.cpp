/*
 * Runs two modeless dialogs per page window, one editing a frame's attributes and one its width
 * and height within the frameset. A command picks the innermost active frame and either reloads
 * the open dialog or creates a new one, handing the window and frame to its E_CREATE handler
 * through two globals. The handler records them in a shared table, which later events look up by
 * dialog handle. OK checks that the frame still belongs to the window, validates the fields,
 * rewrites the frameset's markup, reformats and closes. Other entry points retarget the dialogs
 * when the active view changes, keep the frame menu items current and drop a window's entry when
 * it goes.
 */
#include "shell/dlg_controls.h"
#include "shell/frame_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/undo.h"
#include "document/urls.h"
#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/edit_permission.h"
#include "shell/help.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "view/draw.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

constexpr long kInfoDialog = 144;
constexpr long kSizeDialog = 145;
enum : short { kOk = 1, kCancel = 2 };
// Control ids as the event handler receives them. kInfoAbs is the button whose title switches
// between Abs and Rel.
enum : short { kInfoUrl = 3, kInfoBrowse = 4, kInfoAbs = 5, kInfoName = 6, kInfoNoScroll = 7, kInfoNoResize = 8,
               kInfoMarginWidth = 9, kInfoMarginHeight = 10 };
// Frame Size: the fields of a direction in the order pixels, percent,
// relative, then its three unit buttons in the same order, and its group.
enum : short { kSizeWidthPixels = 3, kSizeWidthRelative = 5, kSizeWidthPixelsButton = 6, kSizeHeightPixels = 9,
               kSizeHeightRelative = 11, kSizeHeightPixelsButton = 12, kSizeHeightGroup = 15, kSizeWidthGroup = 16 };

// The open frame dialogs of each page window and the frame each edits.
struct FrameDialogs {
  PageWindow* pw = nullptr;
  // NULL_WIN means not open. E_CREATE fills a slot and E_DESTROY clears it, while the entry itself
  // stays until FrameDialogsForget.
  XvtWindow info = NULL_WIN, size = NULL_WIN;
  // The frames being edited, not owned. They can go while a dialog is open, so the apply functions
  // pass them through Usable before reading them.
  View* infoView = nullptr;
  View* sizeView = nullptr;
};
std::vector<FrameDialogs> g_dialogs;
// Set while a command creates a dialog: the window and frame it is for.
PageWindow* g_opening = nullptr;
View* g_openingView = nullptr;

// Finds the window's entry, or adds one when make is true; otherwise returns null. The result
// points into the vector, so adding or erasing an entry can invalidate it: look it up again rather
// than keep it.
FrameDialogs* EntryOf(PageWindow* pw, bool make) {
  for (FrameDialogs& d : g_dialogs)
    if (d.pw == pw) return &d;
  if (!make) return nullptr;
  g_dialogs.push_back(FrameDialogs{});
  g_dialogs.back().pw = pw;
  return &g_dialogs.back();
}

// Finds the entry by either dialog's handle. It returns null once the slot has been cleared, and
// the event handlers then ignore the event.
FrameDialogs* EntryOfDialog(XvtWindow dlg) {
  for (FrameDialogs& d : g_dialogs)
    if (d.info == dlg || d.size == dlg) return &d;
  return nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

void SetField(XvtWindow dlg, short id, const char* text) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_title(c, text);
}

void SelectField(XvtWindow dlg, short id) {
  if (XvtWindow c = Ctl(dlg, id)) {
    xvt_ctl_set_text_sel(c, 0, -1);
    xvt_scr_set_focus_vobj(c);
  }
}

// Whether the field holds a whole number of 0 or more (or nothing); else its
// text is selected, with a beep.
bool DlgFieldIsCount(XvtWindow dlg, short id) {
  // Accepts leading and trailing spaces around one run of at most 8 digits: " 12 " and a blank
  // field pass, while "-5", "1 2" and "123456789" do not. The limit keeps the later conversion to
  // long in range.
  const std::string t = CtlText(dlg, id, 40);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == t.size() && (digits > 0 || t.find_first_not_of(' ') == std::string::npos) && digits < 9) return true;
  SelectField(dlg, id);
  xvt_scr_beep();
  return false;
}

// Searches siblings by the loop, nested framesets through firstChild, and framesets loaded inside
// a frame through that view's own frameTree. The view sought is compared by address and never
// dereferenced, so a pointer to a view that has gone can be passed.
bool InTree(const FrameNode* n, const View* v) {
  for (; n; n = n->next) {
    if (n->view == v || InTree(n->firstChild, v)) return true;
    if (n->view && InTree(n->view->frameTree, v)) return true;
  }
  return false;
}

View* FrameActiveIn(PageWindow* pw);

// Whether the dialog's frame is still a frame of its window (frame views
// live in the window's frame trees, not in its history chain).
bool Usable(PageWindow* pw, View* v) {
  // The top view must be live before its trees are walked. The active frame is tried first, then
  // the whole tree.
  if (!pw || !v || !pw->view || !ViewIsLive(pw->view)) return false;
  return FrameActiveIn(pw) == v || InTree(pw->view->frameTree, v);
}

// The Abs button reads "Rel" while the URL field holds a full address.
void UpdateAbsRel(XvtWindow dlg) {
  // The button names the form a click would convert to: "a.html" gives "Abs", while an address
  // with a scheme or a drive letter gives "Rel".
  const std::string src = CtlText(dlg, kInfoUrl, 1000);
  const bool absolute = url_has_scheme(src.c_str()) || path_has_drive(src.c_str());
  SetField(dlg, kInfoAbs, absolute ? "Rel" : "Abs");
}

// Fills the controls from the frame's present attributes, replacing whatever was typed. The button
// title is refreshed last because it depends on the URL field.
void InfoLoad(XvtWindow dlg, View* frame) {
  FrameInfoFields f;
  FrameInfoRead(frame, &f);
  SetField(dlg, kInfoUrl, f.src);
  SetField(dlg, kInfoName, f.name);
  SetField(dlg, kInfoMarginWidth, f.marginWidth);
  SetField(dlg, kInfoMarginHeight, f.marginHeight);
  if (XvtWindow c = Ctl(dlg, kInfoNoScroll)) xvt_ctl_set_checked(c, f.noScroll);
  if (XvtWindow c = Ctl(dlg, kInfoNoResize)) xvt_ctl_set_checked(c, f.noResize);
  UpdateAbsRel(dlg);
}

// Converts the URL field in place, in the direction the button shows. Both conversions work
// against the page of the frameset holding the frame, not the page inside the frame. An empty
// field, or a conversion that yields nothing, leaves the text as it was.
void InfoAbsRel(XvtWindow dlg, View* frame) {
  View* fs = FramesetViewOf(frame);
  if (!fs || !fs->doc) return;
  const std::string src = CtlText(dlg, kInfoUrl, 1000);
  if (src.empty()) return;
  const bool absolute = url_has_scheme(src.c_str()) || path_has_drive(src.c_str());
  char* other = absolute ? UrlMakeRelative(src.c_str(), fs->doc->url, fs->doc->baseHref)
                         : PageResolveUrl(src.c_str(), fs->doc);
  if (other) {
    SetField(dlg, kInfoUrl, other);
    // Both conversions hand back a string that the caller must release with myfree.
    myfree(other);
  }
  UpdateAbsRel(dlg);
}

// Refuses an SRC naming the frameset page of the frame or of any view that
// contains it.
bool FrameSrcCheck(View* fs, XvtWindow dlg) {
  const std::string src = CtlText(dlg, kInfoUrl, 1000);
  if (src.empty() || !fs->doc) return true;
  char* full = PageResolveUrl(src.c_str(), fs->doc);
  if (!full) return true;
  std::string bare = full;
  myfree(full);
  // The fragment is cut off before comparing, so "index.html#top" still counts as index.html and
  // is refused when that page is the frameset.
  if (size_t hash = bare.find('#'); hash != std::string::npos) bare.resize(hash);
  // Starts at the frameset itself and climbs through frameParent, so a page further up the nesting
  // is caught as well as the immediate one.
  for (View* v = fs; v; v = v->frameParent) {
    if (v->doc && v->doc->url && url_compare(bare.c_str(), v->doc->url) == 0) {
      AlertBox("Recursive Frameset", "OK", nullptr, nullptr, nullptr, nullptr, "%s",
               "A frame may not display the frameset containing it");
      SelectField(dlg, kInfoUrl);
      return false;
    }
  }
  return true;
}

void CopyField(XvtWindow dlg, short id, char* out, size_t size) {
  // The limit of size - 1 leaves room for the terminating zero in the fixed buffer.
  const std::string t = CtlText(dlg, id, static_cast<int>(size) - 1);
  std::snprintf(out, size, "%s", t.c_str());
}

// Handles OK in the info dialog. A frame no longer in the window just closes the dialog; each
// later refusal returns with it still open, so the entries can be corrected. Nothing in the
// document changes before FramesetReplaceTag, which is why the checks come first.
void InfoApply(XvtWindow dlg, FrameDialogs* d) {
  View* frame = d->infoView;
  if (!Usable(d->pw, frame)) {
    WinDestroyKeepPlace(dlg);
    return;
  }
  View* fs = FramesetViewOf(frame);
  if (DocEditRefused(fs->doc, fs)) return;
  if (!DlgFieldIsCount(dlg, kInfoMarginWidth) || !DlgFieldIsCount(dlg, kInfoMarginHeight)) return;
  if (!FrameSrcCheck(fs, dlg)) return;
  FrameInfoFields f;
  CopyField(dlg, kInfoUrl, f.src, sizeof f.src);
  CopyField(dlg, kInfoName, f.name, sizeof f.name);
  CopyField(dlg, kInfoMarginWidth, f.marginWidth, sizeof f.marginWidth);
  CopyField(dlg, kInfoMarginHeight, f.marginHeight, sizeof f.marginHeight);
  f.noScroll = CtlChecked(dlg, kInfoNoScroll);
  f.noResize = CtlChecked(dlg, kInfoNoResize);
  // Holds the attribute text plus a little room. FrameInfoItem returning false is reported as the
  // attributes being too long, and the tag is left alone.
  char item[kFrameItemAttrMax + 16];
  if (!FrameInfoItem(f, item, sizeof item)) {
    MsgErrorFormat("The frame's attributes are longer than %d characters", kFrameItemAttrMax);
    SelectField(dlg, kInfoUrl);
    return;
  }
  if (!FramesetReplaceTag(frame, item)) {
    MsgError("The frame's FRAME tag could not be found");
    return;
  }
  DocFormatPendingViews(fs->doc);
  if (PageWindow* pw = d->pw) xvt_dwin_invalidate_rect(pw->pane, nullptr);
  WinDestroyKeepPlace(dlg);
}


// Checks one of three consecutive unit buttons, passing the whole group so the other two are
// cleared. Units are 0 pixels, 1 percent, 2 relative, matching the order of the control ids.
void CheckUnit(XvtWindow dlg, short firstButton, int unit) {
  XvtWindow group[3];
  for (int i = 0; i < 3; ++i) group[i] = Ctl(dlg, static_cast<short>(firstButton + i));
  if (unit >= 0 && unit < 3 && group[unit]) xvt_ctl_check_radio_button(group[unit], group, 3);
}

// Returns the unit index of the checked button, falling back to pixels when none is checked.
int CheckedUnit(XvtWindow dlg, short firstButton) {
  for (int i = 0; i < 3; ++i)
    if (CtlChecked(dlg, static_cast<short>(firstButton + i))) return i;
  return 0;
}

void DlgSetFieldInt(XvtWindow dlg, short id, long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", n);
  SetField(dlg, id, buf);
}

// The unit of an entry: 2 relative ("*"), 1 percent, 0 pixels; and its number.
int EntryUnit(const char* entry, long* number) {
  *number = std::strtol(entry, nullptr, 10);
  // "25%" gives unit 1 and number 25, "120" gives 0 and 120, and "3*" gives 2 and 3. A bare "*"
  // parses as 0 and is raised to 1, its meaning in a FRAMESET.
  if (std::strchr(entry, '*')) {
    if (*number < 1) *number = 1;
    return 2;
  }
  return std::strchr(entry, '%') ? 1 : 0;
}

void SizeLoadDirection(XvtWindow dlg, const char* entry, int avail, int pixels, short firstField, short firstButton,
                       short groupId) {
  // An empty entry means the frameset does not divide space in this direction. Its controls are
  // disabled and show the full extent: the available pixels, 100 percent and 1 relative.
  const bool has = entry[0] != 0;
  for (int i = 0; i < 3; ++i) {
    if (XvtWindow c = Ctl(dlg, static_cast<short>(firstField + i))) xvt_vobj_set_enabled(c, has);
    if (XvtWindow c = Ctl(dlg, static_cast<short>(firstButton + i))) xvt_vobj_set_enabled(c, has);
  }
  if (XvtWindow g = Ctl(dlg, groupId)) xvt_vobj_set_enabled(g, has);
  if (!has) {
    CheckUnit(dlg, firstButton, 0);
    DlgSetFieldInt(dlg, firstField, avail);
    DlgSetFieldInt(dlg, static_cast<short>(firstField + 1), 100);
    DlgSetFieldInt(dlg, static_cast<short>(firstField + 2), 1);
    return;
  }
  long number = 0;
  const int unit = EntryUnit(entry, &number);
  CheckUnit(dlg, firstButton, unit);
  DlgSetFieldInt(dlg, firstField, pixels);
  // Rounds to the nearest percent: a frame 210 pixels wide out of 640 gives (21000 + 320) / 640 =
  // 33. The max avoids dividing by zero when no space is available.
  DlgSetFieldInt(dlg, static_cast<short>(firstField + 1), (pixels * 100L + avail / 2) / std::max(1, avail));
  DlgSetFieldInt(dlg, static_cast<short>(firstField + 2), pixels);
  // Written after the three computed values so that the entry's own number replaces the one for
  // its unit. With "25%" the percent field shows 25 even if the laid-out size rounds to another
  // value.
  DlgSetFieldInt(dlg, static_cast<short>(firstField + unit), number);
  if (XvtWindow c = Ctl(dlg, static_cast<short>(firstField + unit))) xvt_scr_set_focus_vobj(c);
}

void SizeLoad(XvtWindow dlg, View* frame) {
  FrameSizeSpec spec;
  FrameGetSizeSpec(frame, &spec);
  SizeLoadDirection(dlg, spec.width, spec.availWidth, spec.frameWidth, kSizeWidthPixels, kSizeWidthPixelsButton,
                    kSizeWidthGroup);
  // Height is loaded second, so when both directions have an entry the focus ends in a height
  // field.
  SizeLoadDirection(dlg, spec.height, spec.availHeight, spec.frameHeight, kSizeHeightPixels,
                    kSizeHeightPixelsButton, kSizeHeightGroup);
}

// The entry the dialog asks for; empty when it is the entry there already.
std::string FrameSizeSpecFromDialog(const char* entry, XvtWindow dlg, short firstButton, short firstField) {
  const int unit = CheckedUnit(dlg, firstButton);
  long n = std::strtol(CtlText(dlg, static_cast<short>(firstField + unit), 40).c_str(), nullptr, 10);
  // Blank and 0 become 1, and a percentage is capped at 99: 150 with the percent button checked
  // yields "99%".
  if (n < 1) n = 1;
  if (unit == 1 && n > 99) n = 99;
  long old = 0;
  const int oldUnit = EntryUnit(entry, &old);
  // Compares unit and number rather than text, so "*" and "1*" count as the same entry and cause
  // no edit.
  if (oldUnit == unit && old == n && entry[0]) return {};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%ld%s", n, unit == 2 ? "*" : unit == 1 ? "%" : "");
  return buf;
}

// Handles OK in the size dialog. The frame's entries are read afresh here, and a direction is
// written only if it has an entry and the dialog asks for a different one. With no change the
// dialog simply closes, without reformatting.
void SizeApply(XvtWindow dlg, FrameDialogs* d) {
  View* frame = d->sizeView;
  if (!Usable(d->pw, frame)) {
    WinDestroyKeepPlace(dlg);
    return;
  }
  // The three width fields, then the three height fields. Fields of unchecked units are tested
  // too.
  for (short id : {3, 4, 5, 9, 10, 11})
    if (!DlgFieldIsCount(dlg, id)) return;
  View* fs = FramesetViewOf(frame);
  if (DocEditRefused(fs->doc, fs)) return;
  DocInfo* page = fs->doc;
  FrameSizeSpec spec;
  FrameGetSizeSpec(frame, &spec);
  // Remembers the top of the undo list so that records added below can be recognised.
  UndoRecord* since = page->undoList;
  bool changed = false;
  if (spec.width[0]) {
    const std::string w = FrameSizeSpecFromDialog(spec.width, dlg, kSizeWidthPixelsButton, kSizeWidthPixels);
    if (!w.empty()) changed |= FrameSetSpecEntry(frame, false, w.c_str());
  }
  if (spec.height[0]) {
    const std::string h = FrameSizeSpecFromDialog(spec.height, dlg, kSizeHeightPixelsButton, kSizeHeightPixels);
    if (!h.empty()) changed |= FrameSetSpecEntry(frame, true, h.c_str());
  }
  if (changed) {
    // True when more than one record was added, as when both width and height changed. They are
    // then grouped so the edit is undone as one step; a single new record has since as its next
    // and needs no grouping.
    if (page->undoList != since && page->undoList && page->undoList->next != since) {
      UndoGroupSince(page, false, since);
      UndoSetTopFlag(page, false);
    }
    DocFormatPendingViews(page);
    if (d->pw) xvt_dwin_invalidate_rect(d->pw->pane, nullptr);
  }
  WinDestroyKeepPlace(dlg);
}

View* FrameActiveIn(PageWindow* pw) { return FrameActiveOf(pw); }

}  // namespace

View* FrameActiveOf(PageWindow* pw) {
  // Follows activeFrame from the top view down to the innermost frame. Returns null when the
  // window shows no frame tree or no frame is active, and so never the top view itself. The guard
  // ends the walk after 1000 steps should the links form a loop.
  if (!pw || !pw->view || !pw->view->frameTree) return nullptr;
  View* v = pw->view;
  for (int guard = 0; v->activeFrame && guard < 1000; ++guard) v = v->activeFrame;
  return v == pw->view ? nullptr : v;
}

long FrameInfoDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      // Relies on g_opening and g_openingView, which are set just while OpenFrameDialog creates
      // the dialog.
      FrameDialogs* d = EntryOf(g_opening, true);
      d->info = dlg;
      d->infoView = g_openingView;
      DlgSetControlFont(dlg);
      InfoLoad(dlg, d->infoView);
      if (XvtWindow c = Ctl(dlg, kInfoName)) xvt_scr_set_focus_vobj(c);
      break;
    }
    case E_CONTROL: {
      FrameDialogs* d = EntryOfDialog(dlg);
      if (!d) break;
      switch (ev->v.ctl.id) {
        case kOk: InfoApply(dlg, d); break;
        case kCancel: WinDestroyKeepPlace(dlg); break;
        case kInfoAbs: InfoAbsRel(dlg, d->infoView); break;
        case kInfoBrowse: MsgError("Browsing for the frame's page is not available in this version"); break;
        case kInfoNoScroll:
        case kInfoNoResize:
          // The toolkit's check boxes leave the ticking to their owner.
          if (XvtWindow c = Ctl(dlg, ev->v.ctl.id); c && !ev->v.ctl.ci.focus_change)
            xvt_ctl_set_checked(c, !xvt_ctl_is_checked(c));
          break;
        case kInfoUrl:
          // Retitles the button as the address is edited; focus changes alone are skipped.
          if (!ev->v.ctl.ci.focus_change) UpdateAbsRel(dlg);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      if (FrameDialogs* d = EntryOfDialog(dlg)) {
        // Clearing the slot lets the next command create a new dialog instead of raising a
        // destroyed one.
        if (d->info == dlg) {
          d->info = NULL_WIN;
          d->infoView = nullptr;
        }
      }
      break;
    default:
      break;
  }
  return 0;
}

long FrameSizeDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      FrameDialogs* d = EntryOf(g_opening, true);
      d->size = dlg;
      d->sizeView = g_openingView;
      DlgSetControlFont(dlg);
      SizeLoad(dlg, d->sizeView);
      break;
    }
    case E_CONTROL: {
      FrameDialogs* d = EntryOfDialog(dlg);
      if (!d) break;
      // Typing in a field checks its unit's button: field 4 gives 4 - 3 = 1, percent. Focus
      // changes are excluded, so tabbing through the fields leaves the unit alone. A click on
      // button 13 likewise gives 13 - 12 = 1 for the height.
      const short id = ev->v.ctl.id;
      if (id == kOk) SizeApply(dlg, d);
      else if (id == kCancel) WinDestroyKeepPlace(dlg);
      else if (id >= kSizeWidthPixels && id <= kSizeWidthRelative && !ev->v.ctl.ci.focus_change)
        CheckUnit(dlg, kSizeWidthPixelsButton, id - kSizeWidthPixels);
      else if (id >= kSizeHeightPixels && id <= kSizeHeightRelative && !ev->v.ctl.ci.focus_change)
        CheckUnit(dlg, kSizeHeightPixelsButton, id - kSizeHeightPixels);
      else if ((id >= kSizeWidthPixelsButton && id <= kSizeWidthPixelsButton + 2) ||
               (id >= kSizeHeightPixelsButton && id <= kSizeHeightPixelsButton + 2))
        CheckUnit(dlg, id >= kSizeHeightPixelsButton ? kSizeHeightPixelsButton : kSizeWidthPixelsButton,
                  id - (id >= kSizeHeightPixelsButton ? kSizeHeightPixelsButton : kSizeWidthPixelsButton));
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      if (FrameDialogs* d = EntryOfDialog(dlg)) {
        if (d->size == dlg) {
          d->size = NULL_WIN;
          d->sizeView = nullptr;
        }
      }
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// Opens the window's Frame Info or Frame Size dialog for its active frame,
// or points the one already open at that frame and raises it.
void OpenFrameDialog(PageWindow* pw, bool info) {
  View* frame = FrameActiveOf(pw);
  if (!frame) {
    MsgError("There is no active frame");
    return;
  }
  FrameDialogs* d = EntryOf(pw, true);
  XvtWindow open = info ? d->info : d->size;
  // An open dialog is pointed at the present frame and reloaded, keeping one dialog of each kind
  // per window.
  if (open != NULL_WIN && xvt_vobj_is_valid(open)) {
    if (info) {
      d->infoView = frame;
      InfoLoad(open, frame);
    } else {
      d->sizeView = frame;
      SizeLoad(open, frame);
    }
    xvt_vobj_raise(open);
    return;
  }
  g_opening = pw;
  g_openingView = frame;
  // The handle returned here is not kept, since the E_CREATE handler has already stored it in the
  // table entry.
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, info ? kInfoDialog : kSizeDialog, 0);
  g_opening = nullptr;
  g_openingView = nullptr;
}

}  // namespace

void CmdFrameInfo(PageWindow* pw) { OpenFrameDialog(pw, true); }
void CmdFrameSize(PageWindow* pw) { OpenFrameDialog(pw, false); }

// Called with the view that is now current. A view with a frameParent becomes the target of the
// open dialogs; any other view closes them. Destroying a dialog clears its slot but keeps the
// entry, so d stays usable for the second one.
void FrameDialogsFollow(View* view) {
  PageWindow* pw = view ? PageWindowOfView(view) : nullptr;
  FrameDialogs* d = pw ? EntryOf(pw, false) : nullptr;
  if (!d) return;
  const bool frame = view->frameParent != nullptr;
  if (d->info != NULL_WIN) {
    if (!frame) {
      WinDestroyKeepPlace(d->info);
    } else {
      d->infoView = view;
      InfoLoad(d->info, view);
    }
  }
  if (d->size != NULL_WIN) {
    if (!frame) {
      WinDestroyKeepPlace(d->size);
    } else {
      d->sizeView = view;
      SizeLoad(d->size, view);
    }
  }
}

void FrameMenusUpdate(PageWindow* pw) {
  if (!pw || !pw->win || !pw->view) return;
  View* top = pw->view;
  // Null unless the window is showing its frames, which disables the items that act on a frame.
  View* frame = ViewShowsFrames(top) ? FrameActiveOf(pw) : nullptr;
  xvt_menu_set_item_enabled(pw->win, 1197, frame != nullptr);
  xvt_menu_set_item_enabled(pw->win, 1198, frame != nullptr);
  xvt_menu_set_item_enabled(pw->win, 1505, frame != nullptr);
  xvt_menu_set_item_enabled(pw->win, 1489, frame && FrameCanDelete(frame));
  // Also enabled without an active frame when the page has frameset text, so a frameset whose
  // frames are hidden can be switched back.
  xvt_menu_set_item_enabled(pw->win, 1200, frame || (top->doc && top->doc->framesetText));
  // Printing lays out one page: not a frameset shown as its frames.
  xvt_menu_set_item_enabled(pw->win, 1081, !ViewShowsFrames(top));
  const char* title = top->frameFlags & kViewShowFrames ? "Hide &Frames" : "Show &Frames";
  char now[40] = {};
  xvt_menu_get_item_title(pw->win, 1200, now, sizeof now);
  // The title is set only when it differs, so repeated updates do not touch the menu needlessly.
  if (std::strcmp(now, title) != 0) xvt_menu_set_item_title(pw->win, 1200, title);
}

void FrameDialogsForget(PageWindow* pw) {
  FrameDialogs* d = EntryOf(pw, false);
  if (!d) return;
  // Dialogs are destroyed before the entry is erased, because their E_DESTROY handling looks the
  // entry up. After the erase d must not be used.
  if (d->info != NULL_WIN && xvt_vobj_is_valid(d->info)) WinDestroyKeepPlace(d->info);
  if (d->size != NULL_WIN && xvt_vobj_is_valid(d->size)) WinDestroyKeepPlace(d->size);
  for (size_t i = 0; i < g_dialogs.size(); ++i)
    if (g_dialogs[i].pw == pw) {
      g_dialogs.erase(g_dialogs.begin() + static_cast<long>(i));
      break;
    }
}

XvtWindow FrameInfoDialogOf(PageWindow* pw) {
  FrameDialogs* d = EntryOf(pw, false);
  return d ? d->info : NULL_WIN;
}
XvtWindow FrameSizeDialogOf(PageWindow* pw) {
  FrameDialogs* d = EntryOf(pw, false);
  return d ? d->size : NULL_WIN;
}
