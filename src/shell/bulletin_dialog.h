// The bulletin text dialog (147): a longer text kept with the dialog that
// opened it. Its data is that owner window, whose own data word holds the
// text (null for none).
#pragma once
#include "platform/toolkit/xvt_win.h"

constexpr long kBulletinDialog = 147;
constexpr short kBulletinText = 4;
// At most this many bytes of the text are taken back.
constexpr int kBulletinMax = 1023;

long BulletinDlgEvent(XvtWindow dlg, XvtEvent* ev);
// Puts the owner's text (or an empty one) into the text field and gives it
// the focus.
void BulletinDlgFill(XvtWindow dlg);
// The field's text becomes the owner's new text (a copy; null when empty),
// the old one is freed, and the dialog goes.
void BulletinDlgApply(XvtWindow dlg);
