/*
 * Moves the general preferences between the Prefs record and the dialog's controls.
 * GeneralPrefsFill loads the controls when the dialog is created, and clicks then change the
 * controls alone. GeneralPrefsApply checks the autosave field and copies everything back, and the
 * event handler destroys the dialog and writes the file after it succeeds. Radio buttons go
 * through kGroups, so a tick clears the others of its group. Two settings are also remembered as
 * they were at the first fill, to tell when a restart message is due.
 */
#include "shell/general_prefs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "html/lhtml.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "view/view.h"

namespace {

constexpr long kDialog = 135;
enum : short {
  kOk = 1, kCancel = 2, kHelp = 3, kLoadImages = 4, kPrefetch = 5, kShowJava = 6, kUnixDelete = 7,
  kComplexLists = 8, kAutosave = 9, kNetscape = 10, kHtml32 = 11, kCollapsed = 13, kNonbreaking = 14,
  kShowFrames = 16, kDos = 17, kMac = 18, kPosix = 19, kMwHome = 21, kMwWeb = 22, kMwBoth = 23,
  kStartHome = 25, kStartBlank = 26, kStartMiniWeb = 27, kStartNothing = 28, kHomePage = 29,
  kSsiNever = 39, kSsiAlways = 40, kOrx = 42, kJpeg = 43,
};

// The radio groups, each ticking one of its buttons.
const std::vector<std::vector<short>> kGroups = {
    {kNetscape, kHtml32}, {kCollapsed, kNonbreaking}, {kDos, kMac, kPosix}, {kMwHome, kMwWeb, kMwBoth},
    {kStartHome, kStartBlank, kStartMiniWeb, kStartNothing}, {kSsiNever, kSsiAlways}, {kOrx, kJpeg},
};

// Values that take effect only at the next start, as they were at this one.
int javaInEffect = -1;
// -1 means not yet recorded; the first GeneralPrefsFill sets it and later ones leave it.
int orxInEffect = -1;
// The stored setting when the dialog was last filled, so that an unchanged setting brings no
// second restart message.
int javaAtOpening = 0;

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
bool On(XvtWindow dlg, short id) { return xvt_ctl_is_checked(Ctl(dlg, id)); }
void Set(XvtWindow dlg, short id, bool on) { xvt_ctl_set_checked(Ctl(dlg, id), on); }

const std::vector<short>* GroupOf(short id) {
  for (const auto& g : kGroups)
    for (short b : g)
      if (b == id) return &g;
  return nullptr;
}

void Tick(XvtWindow dlg, short id) {
  const std::vector<short>* g = GroupOf(id);
  // An id outside the groups, such as a check box, is left alone.
  if (!g) return;
  std::vector<XvtWindow> buttons;
  for (short b : *g) buttons.push_back(Ctl(dlg, b));
  xvt_ctl_check_radio_button(Ctl(dlg, id), buttons.data(), static_cast<int>(buttons.size()));
}

}  // namespace

// The home page field is for the "Home Page:" start only.
void GeneralPrefsHomeEnable(XvtWindow dlg) { xvt_vobj_set_enabled(Ctl(dlg, kHomePage), On(dlg, kStartHome)); }

void GeneralPrefsFill(XvtWindow dlg) {
  const Prefs& p = PrefsGet();
  if (javaInEffect < 0) javaInEffect = p.showJava;
  if (orxInEffect < 0) orxInEffect = p.orx;
  javaAtOpening = p.showJava;
  xvt_vobj_set_enabled(Ctl(dlg, kUnixDelete), true);
  // The stored value runs the other way round: 0 is the ticked box, and Apply writes 1 for an
  // unticked one.
  Set(dlg, kUnixDelete, p.deleteMode == 0);
  Set(dlg, kLoadImages, p.loadImages != 0);
  Set(dlg, kPrefetch, p.prefetch != 0);
  Set(dlg, kComplexLists, p.complexLists != 0);
  Set(dlg, kShowJava, p.showJava != 0);
  Set(dlg, kShowFrames, p.showFrames != 0);
  // Values other than 1 and 2 show as kDos, which Apply then stores as 0.
  Tick(dlg, p.nameType == 1 ? kMac : p.nameType == 2 ? kPosix : kDos);
  // The numbers do not follow the order of the buttons: 0 blank, 1 MiniWeb, 2 home page, anything
  // else nothing. Apply must use the same mapping.
  Tick(dlg, p.startupType == 0   ? kStartBlank
            : p.startupType == 1 ? kStartMiniWeb
            : p.startupType == 2 ? kStartHome
                                 : kStartNothing);
  Tick(dlg, p.multipleSpaces ? kNonbreaking : kCollapsed);
  Tick(dlg, p.conform ? kHtml32 : kNetscape);
  Tick(dlg, p.ssi ? kSsiAlways : kSsiNever);
  Tick(dlg, p.orx == 1 ? kOrx : kJpeg);
  Tick(dlg, p.miniWebOpen == 1 ? kMwWeb : p.miniWebOpen == 2 ? kMwBoth : kMwHome);
  xvt_vobj_set_title(Ctl(dlg, kHomePage), p.homePage.c_str());
  xvt_vobj_set_title(Ctl(dlg, kAutosave), std::to_string(p.autoSaveFrequency).c_str());
  // Must follow the start-up tick above, since it reads whether kStartHome is on.
  GeneralPrefsHomeEnable(dlg);
}

// Stores the dialog's settings; false (and the field selected) when the
// autosave interval is not a number of minutes.
bool GeneralPrefsApply(XvtWindow dlg) {
  char text[201] = {};
  xvt_vobj_get_title(Ctl(dlg, kAutosave), text, sizeof text);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older error would make a good
  // number fail.
  errno = 0;
  const long minutes = std::strtol(text, &end, 10);
  // Refuses an empty field, trailing text as in "10 min", negative numbers and overflow; 0 is
  // accepted. This comes before the first write to the preferences, so a refusal leaves them all
  // unchanged.
  if (end == text || *end || minutes < 0 || errno) {
    XvtWindow field = Ctl(dlg, kAutosave);
    xvt_ctl_set_text_sel(field, 0, 32767);
    xvt_scr_set_focus_vobj(field);
    return false;
  }
  Prefs& p = PrefsGet();
  p.autoSaveFrequency = minutes;
  p.deleteMode = On(dlg, kUnixDelete) ? 0 : 1;
  p.loadImages = On(dlg, kLoadImages);
  p.prefetch = On(dlg, kPrefetch);
  p.complexLists = On(dlg, kComplexLists);
  p.showJava = On(dlg, kShowJava);
  p.showFrames = On(dlg, kShowFrames);
  // Both tests are needed. With 1 in effect, changing 1 to 0 brings the message; opening again at
  // 0 and keeping it does not, nor does going back to 1, which needs no restart.
  if (p.showJava != javaAtOpening && p.showJava != javaInEffect)
    MsgErrorFormat("You must restart %s for changes to Show Java Windows to take effect", AppName());
  p.nameType = On(dlg, kMac) ? 1 : 0;
  if (On(dlg, kPosix)) p.nameType = 2;
  // With none of the three buttons on, kStartBlank is what remains, stored as 0.
  p.startupType = On(dlg, kStartMiniWeb) ? 1 : On(dlg, kStartHome) ? 2 : On(dlg, kStartNothing) ? 3 : 0;
  p.multipleSpaces = On(dlg, kNonbreaking);
  p.conform = On(dlg, kHtml32);
  p.ssi = On(dlg, kSsiAlways);
  p.orx = On(dlg, kOrx);
  if (p.orx != orxInEffect)
    MsgErrorFormat("You must restart %s for changes to Image Display Method to take effect", AppName());
  p.miniWebOpen = On(dlg, kMwHome) ? 0 : On(dlg, kMwWeb) ? 1 : 2;
  // The parser's setting and the frames switch are kept outside the preferences, so they are
  // brought into line here.
  ConformSetInEffect(p.conform);
  ViewShowFramesPref = p.showFrames != 0;
  char home[501] = {};
  xvt_vobj_get_title(Ctl(dlg, kHomePage), home, sizeof home);
  p.homePage = home;
  // Called once all the fields are stored. Writing the file is left to the caller.
  PrefsChanged();
  return true;
}

long GeneralPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      GeneralPrefsFill(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      if (id == kOk) {
        // A refused interval keeps the dialog open with the field selected.
        if (!GeneralPrefsApply(dlg)) break;
        xvt_vobj_destroy(dlg);
        PrefsWriteFile();
      } else if (id == kCancel) {
        xvt_vobj_destroy(dlg);
      } else if (id == kHelp) {
        HelpButton(dlg);
      } else if (id == kLoadImages || id == kPrefetch || id == kShowJava || id == kUnixDelete ||
                 id == kComplexLists || id == kShowFrames) {
        // The handler flips the box itself; the preferences stay as they are until Apply, so
        // Cancel has nothing to undo.
        Set(dlg, id, !On(dlg, id));
      } else if (GroupOf(id)) {
        Tick(dlg, id);
        // The tick may have moved to or from kStartHome, so the field is updated after it.
        GeneralPrefsHomeEnable(dlg);
      }
      break;
    }
    case E_CLOSE:
      // Closing the window applies, as OK does.
      if (!GeneralPrefsApply(dlg)) break;
      xvt_vobj_destroy(dlg);
      PrefsWriteFile();
      break;
    default:
      break;
  }
  return 0;
}

void ConformSetInEffect(int conform) {
  // Reduced to 0 or 1 first, so that two different nonzero values do not count as a change and
  // cause a needless new layout.
  conform = conform ? 1 : 0;
  if (htmlConform == conform) return;
  htmlConform = conform;
  // The flag is set before the pages are marked, so the new layout finds the new value.
  WinRegistryFlagAllNeedFormat();
}

void GeneralPrefsDialog() { OpenModalDialog(kDialog, 0); }
