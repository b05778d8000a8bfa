/*
 * Moves the network settings between the Prefs record and the dialog's controls.
 * NetworkPrefsDlgEvent handles the hints and passes every event on to NetworkPrefsDlgBody, which
 * fills the controls on creation, checks edits as they are typed and calls NetPrefsApply on OK or
 * close. That call tests the name server before it stores anything, so a refusal leaves the
 * preferences untouched and the dialog open. While there is no proxy, the tick of the always-proxy
 * box is parked in a file-level variable, which NetPrefsFill has to set before it runs
 * NetPrefsProxyChanged.
 */
#include "shell/network_prefs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/hint.h"
#include "shell/prefs.h"

namespace {

constexpr long kDialog = 134;
// The name server fields need consecutive ids from kNs1 to kNs4, because filling, checking and
// storing reach them by counting.
enum : short {
  kOk = 1, kCancel = 2, kHelp = 3, kMailAddress = 4, kMailHost = 5, kNs1 = 6, kNs4 = 9, kProxy = 10,
  kAlwaysProxy = 11, kNeverProxy = 12, kSocksHost = 13, kDontSocks = 14,
};
constexpr uint32_t kHintDelay = 3000;

struct HintRow {
  long dialog;
  short ctl;
  const char* text;
};
const char kNameServerHint[] =
    "For smoother operation, enter the IP address (255.255.255.255)\nof your local DNS nameserver";
const HintRow kHints[] = {
    {kDialog, 4, "Your own e-mail address (like jo@example.org),\nused as a return address on outgoing mail,\n"
                 "and for HTTP and FTP identification"},
    {kDialog, 5, "A system that accepts and forwards your e-mail\n(like mail.example.org)"},
    {kDialog, 6, kNameServerHint},
    {kDialog, 7, kNameServerHint},
    {kDialog, 8, kNameServerHint},
    {kDialog, 9, kNameServerHint},
    {kDialog, 10, "Use this server (like proxy.example.org:8080)\nas a proxy for non-HTTP requests"},
    {kDialog, 12, "Do not proxy these domains (like example.org),\nsince they are also on the inside of the firewall"},
    {kDialog, 13, "Use SOCKS with this firewall (like firewall.example.org)\nto access the outside net"},
    {kDialog, 14, "Do not use SOCKS for these domains (like example.org),\n"
                  "since they are also on the inside of the firewall"},
};

int rememberedAlways = -1;  // "Always Proxy" while the proxy field is empty; -1: none
// Set while NetPrefsOctetCheck runs, so that control events raised by its own message or
// correction do not start a second check.
bool inOctetCheck = false;

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
bool On(XvtWindow dlg, short id) { return xvt_ctl_is_checked(Ctl(dlg, id)); }
// Reads at most `max` characters. The buffer has one more for the ending zero, and the resize cuts
// the unused zeros, without which empty() would never be true.
std::string Text(XvtWindow dlg, short id, int max = 400) {
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  xvt_vobj_get_title(Ctl(dlg, id), buf.data(), max + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}
void SetText(XvtWindow dlg, short id, const std::string& text) { xvt_vobj_set_title(Ctl(dlg, id), text.c_str()); }

bool AllDigits(const char* s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

// A row must match both dialog and control. A control without one, such as the always-proxy box
// (11), gives null, and the event handler then hides the hint.
const char* NetworkPrefsHint(long resource, short ctl) {
  for (const HintRow& r : kHints)
    if (r.dialog == resource && r.ctl == ctl) return r.text;
  return nullptr;
}

void NetPrefsExceptEnable(XvtWindow dlg) { xvt_vobj_set_enabled(Ctl(dlg, kNeverProxy), On(dlg, kAlwaysProxy)); }

void NetPrefsProxyChanged(XvtWindow dlg) {
  if (!Text(dlg, kProxy).empty()) {
    xvt_vobj_set_enabled(Ctl(dlg, kAlwaysProxy), true);
    // With -1 nothing is parked, so further typing in a filled field leaves the user's own tick
    // alone.
    if (rememberedAlways >= 0) xvt_ctl_set_checked(Ctl(dlg, kAlwaysProxy), rememberedAlways != 0);
    rememberedAlways = -1;
    NetPrefsExceptEnable(dlg);
  } else {
    // Without a proxy there is nothing to proxy always: the box is kept
    // aside until a proxy is typed again.
    if (xvt_vobj_is_enabled(Ctl(dlg, kAlwaysProxy))) rememberedAlways = On(dlg, kAlwaysProxy) ? 1 : 0;
    // The tick is parked only while the box is still enabled; a second event on the empty field
    // would otherwise park the cleared state. A ticked box thus parks 1, and typing a proxy again
    // ticks it once more.
    xvt_ctl_set_checked(Ctl(dlg, kAlwaysProxy), false);
    xvt_vobj_set_enabled(Ctl(dlg, kAlwaysProxy), false);
    xvt_vobj_set_enabled(Ctl(dlg, kNeverProxy), false);
  }
}

void NetPrefsFill(XvtWindow dlg) {
  const Prefs& p = PrefsGet();
  SetText(dlg, kMailAddress, p.mailAddress);
  SetText(dlg, kMailHost, p.mailHost);
  SetText(dlg, kProxy, p.proxy);
  xvt_ctl_set_checked(Ctl(dlg, kAlwaysProxy), p.alwaysProxy != 0);
  SetText(dlg, kNeverProxy, p.neverProxy);
  SetText(dlg, kSocksHost, p.socksHost);
  SetText(dlg, kDontSocks, p.dontSocks);
  // The variable outlives the dialog, so a value from an earlier opening has to be replaced before
  // NetPrefsProxyChanged uses it below.
  rememberedAlways = p.alwaysProxy != 0 ? 1 : 0;
  // The name server's four parts, one to a field.
  std::string ns = p.nameServer;
  for (short id = kNs1; id <= kNs4; ++id) {
    const size_t dot = ns.find('.');
    SetText(dlg, id, ns.substr(0, dot));
    ns = dot == std::string::npos ? std::string() : ns.substr(dot + 1);
  }
  xvt_scr_set_focus_vobj(Ctl(dlg, kMailAddress));
  NetPrefsProxyChanged(dlg);
}

// Corrects one name server field after an edit: "256" and "-5" become "0", "12a" becomes "12", "a"
// becomes empty, and an empty field is left alone. A number too long for a long is clamped by
// strtol and so also ends as "0".
void NetPrefsOctetCheck(XvtWindow dlg, short ctl) {
  if (inOctetCheck) return;
  inOctetCheck = true;
  const std::string text = Text(dlg, ctl, 200);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  const bool number = end != text.c_str();
  if (number && (v < 0 || v > 255)) {
    ErrorMsgRes(527);
    SetText(dlg, ctl, "0");
  } else if (*end) {
    // What follows the number is no part of it.
    ErrorMsgRes(527);
    SetText(dlg, ctl, number ? text.substr(0, static_cast<size_t>(end - text.c_str())) : std::string());
  }
  inOctetCheck = false;
}

bool NetPrefsNameServerValid(const char* parts[4]) {
  for (int i = 0; i < 4; ++i) {
    const char* s = parts[i] ? parts[i] : "";
    if (!AllDigits(s)) return false;
    int v = 0;
    // Stopping as soon as the value passes 255 keeps a long run of digits from overflowing the
    // int.
    for (; *s && v <= 255; ++s) v = v * 10 + (*s - '0');
    if (v > 255) return false;
  }
  return true;
}

bool NetPrefsApply(XvtWindow dlg) {
  std::string part[4];
  const char* parts[4];
  for (int i = 0; i < 4; ++i) {
    part[i] = Text(dlg, static_cast<short>(kNs1 + i), 200);
    parts[i] = part[i].c_str();
  }
  // All four parts are tested before the first preference is written, so a failure changes
  // nothing.
  if (!NetPrefsNameServerValid(parts)) {
    ErrorMsgRes(527);
    return false;
  }
  std::string ns;
  for (int i = 0; i < 4; ++i) ns += (i ? "." : "") + (part[i].empty() ? std::string("0") : part[i]);
  Prefs& p = PrefsGet();
  p.nameServer = ns;
  p.mailAddress = Text(dlg, kMailAddress);
  p.mailHost = Text(dlg, kMailHost);
  p.proxy = Text(dlg, kProxy);
  p.alwaysProxy = On(dlg, kAlwaysProxy) ? 1 : 0;
  p.neverProxy = Text(dlg, kNeverProxy);
  p.socksHost = Text(dlg, kSocksHost);
  p.dontSocks = Text(dlg, kDontSocks);
  // The network layer goes the new way from the next request on.
  PrefsApplyNetwork();
  PrefsChanged();
  return true;
}

long NetworkPrefsDlgBody(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      NetPrefsFill(dlg);
      DlgSetControlFont(dlg);
      DlgInitDone(dlg);
      break;
    case E_CLOSE:
      // Closing the window applies, as OK does.
      if (!NetPrefsApply(dlg)) break;
      xvt_vobj_destroy(dlg);
      PrefsWriteFile();
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      // Focus moves arrive as control events too; without this test, merely tabbing through a
      // field would run the checks meant for typing.
      const bool edited = !ev->v.ctl.ci.focus_change;
      switch (id) {
        case kOk:
          if (!NetPrefsApply(dlg)) break;
          xvt_vobj_destroy(dlg);
          PrefsWriteFile();
          break;
        case kCancel: xvt_vobj_destroy(dlg); break;
        case kHelp: HelpButton(dlg); break;
        case kProxy:
          if (edited) NetPrefsProxyChanged(dlg);
          break;
        case kAlwaysProxy:
          // The handler flips the tick itself, and the exceptions field then follows the new
          // state.
          xvt_ctl_set_checked(Ctl(dlg, kAlwaysProxy), !On(dlg, kAlwaysProxy));
          NetPrefsExceptEnable(dlg);
          break;
        default:
          if (id >= kNs1 && id <= kNs4 && edited) NetPrefsOctetCheck(dlg, id);
          break;
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

long NetworkPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  if (ev->type == E_CONTROL) {
    const XvtControlInfo& ci = ev->v.ctl.ci;
    // Only a field that gains the focus shows its hint; losing the focus, typing or clicking hides
    // it.
    const char* text = ci.focus_change && ci.active ? NetworkPrefsHint(kDialog, ev->v.ctl.id) : nullptr;
    if (text) {
      HintShow(dlg, ev->v.ctl.id, text);
    } else {
      if (!ci.focus_change) HintSetDelay(kHintDelay);
      HintHide();
    }
  } else if (ev->type == E_DESTROY) {
    HintHide();
  }
  return NetworkPrefsDlgBody(dlg, ev);
}

bool NetworkPrefsDialog() { return OpenModalDialog(kDialog, 0); }

void NetworkPrefsDialogPlain() {
  if (DlgCreateRes(kDlgModal, kDialog, 0, NetworkPrefsDlgBody, 0) == NULL_WIN) xvt_dm_post_error("Can't open dialog");
}
