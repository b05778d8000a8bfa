// Network Preferences (dialog 134): the return address, the mail host, the
// name server, the proxy with its exceptions and the SOCKS firewall. OK (or
// the close box) stores them, hands them to the network layer at once, so
// the next fetch goes the new way, and writes the preference file.
#pragma once
#include "platform/toolkit/xvt_win.h"

// The dialog's handler proper (no hints): what the task window opens it with.
long NetworkPrefsDlgBody(XvtWindow dlg, XvtEvent* ev);
// The row of the dialog table: the body with hints for the fields.
long NetworkPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev);
// The hint of control `ctl` of dialog `resource`, or null.
const char* NetworkPrefsHint(long resource, short ctl);

// Page window's menu: through the table, with hints.
bool NetworkPrefsDialog();
// Task window's menu: the body alone, without hints.
void NetworkPrefsDialogPlain();

void NetPrefsFill(XvtWindow dlg);
void NetPrefsProxyChanged(XvtWindow dlg);
void NetPrefsExceptEnable(XvtWindow dlg);
void NetPrefsOctetCheck(XvtWindow dlg, short ctl);
// False (string 527 shown, the dialog left open) when the name server is
// not four numbers of 0 to 255.
bool NetPrefsApply(XvtWindow dlg);
// Whether the text is a name server the dialog accepts ("" parts count 0):
// digits and "." only, each part 0 to 255.
bool NetPrefsNameServerValid(const char* parts[4]);
