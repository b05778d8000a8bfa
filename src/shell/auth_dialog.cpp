#include "shell/auth_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "crud/credential.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_wdef.h"
#include "resources/res.h"
#include "shell/help.h"
#include "shell/dialog_table.h"
#include "shell/messages.h"

namespace {

constexpr long kDialog = 109;
enum : short { kOk = 1, kCancel = 2, kHelp = 3, kName = 4, kPassword = 5, kTitle = 6, kMessage = 9 };
// What is read of the fields: 63 characters of the name, 799 of the password.
constexpr int kNameMax = 64;
constexpr int kPasswordMax = 800;

XvtWindow g_dialog = NULL_WIN;
bool g_modal = false;
bool g_closing = false;  // the prompt itself destroys the dialog
bool g_created = false;  // the dialog came up for the prompt
// The password field's text, kept beside the field; wiped when it goes.
std::string g_password;

void Wipe(std::string* s) {
  std::fill(s->begin(), s->end(), '\0');
  s->clear();
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

void Fill(XvtWindow dlg) {
  AuthDialogText t;
  if (!AuthDialogFill(&t)) return;
  xvt_vobj_set_title(Ctl(dlg, kTitle), t.title);
  xvt_vobj_set_title(Ctl(dlg, kMessage), t.message);
  xvt_vobj_set_title(Ctl(dlg, kOk), t.ok_caption);
  XvtWindow password = Ctl(dlg, kPassword);
  xvt_ctl_set_password_char(password, '*');
  xvt_vobj_set_title(password, t.password);
  memset(t.password, 0, sizeof t.password);
  AuthDialogPasswordEdit(dlg);
  XvtWindow name = Ctl(dlg, kName);
  xvt_vobj_set_title(name, t.name);
  xvt_ctl_set_text_sel(name, 0, -1);
  xvt_scr_set_focus_vobj(name);
  // Help needs the other windows, which a modal dialog holds off.
  if (g_modal) xvt_vobj_set_visible(Ctl(dlg, kHelp), false);
}

void Ok(XvtWindow dlg) {
  char name[kNameMax] = {};
  xvt_vobj_get_title(Ctl(dlg, kName), name, sizeof name);
  AuthDialogPasswordEdit(dlg);
  std::string password = g_password;
  AuthDialogOk(name, password.c_str());  // closes the dialog when it is done
  Wipe(&password);
}

void Cancel(XvtWindow dlg) {
  // 0: the next queued prompt is shown in the same dialog.
  if (AuthDialogCancel() == 0 && g_dialog == dlg) Fill(dlg);
}

void OpenHook() {
  if (g_dialog != NULL_WIN) {
    xvt_vobj_raise(g_dialog);
    return;
  }
  // Modeless, so that the other windows go on; the table runs it modal
  // while another modal dialog holds the input, which a modeless one could
  // not get.
  g_modal = DialogModelessRunsModal();
  g_created = false;
  XvtWindow var = NULL_WIN;
  OpenModelessDialog(&var, kDialog, 0);
  if (!g_created) {
    // Nobody can answer the prompts: each request gets its answer as it is.
    while (AuthPending())
      if (AuthDialogCancel()) break;
  }
}

void CloseHook() {
  if (g_dialog == NULL_WIN) return;
  XvtWindow d = g_dialog;
  g_closing = true;
  WinDestroyKeepPlace(d);
  g_closing = false;
  g_dialog = NULL_WIN;
}

void RaiseHook() {
  if (g_dialog != NULL_WIN) xvt_vobj_raise(g_dialog);
}

}  // namespace

void AuthDialogPasswordEdit(XvtWindow dlg) {
  char text[kPasswordMax] = {};
  xvt_vobj_get_title(Ctl(dlg, kPassword), text, sizeof text);
  Wipe(&g_password);
  g_password.assign(text);
  memset(text, 0, sizeof text);
}

long AuthDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      g_dialog = dlg;
      g_created = true;
      Fill(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kOk: Ok(dlg); break;
        case kCancel: Cancel(dlg); break;
        case kHelp: HelpButton(dlg); break;
        case kPassword:
          if (!ev->v.ctl.ci.focus_change) AuthDialogPasswordEdit(dlg);
          break;
        default: break;
      }
      break;
    case E_CLOSE:
      Cancel(dlg);
      break;
    case E_DESTROY:
      Wipe(&g_password);
      if (g_dialog == dlg) g_dialog = NULL_WIN;
      // Gone another way (all windows closed): the prompts are given up, so
      // no request waits for an answer nobody can give.
      if (!g_closing)
        while (AuthPending())
          if (AuthDialogCancel()) break;
      break;
    default:
      break;
  }
  return 0;
}

XvtWindow AuthDialogWindow() { return g_dialog; }

void AuthDialogInstall() {
  AuthHooks* h = AuthHooksGet();
  h->open = OpenHook;
  h->close = CloseHook;
  h->raise = RaiseHook;
  h->beep = xvt_scr_beep;
}
