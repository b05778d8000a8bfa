/*
 * Reads, writes and cleans dialog controls, and fills the list of frames a link can aim at. The
 * id-based helpers look the control up on each call and keep no state; without the control,
 * setters do nothing and readers answer empty or false. The target list is gathered from the frame
 * tree of the outermost view.
 */
#include "shell/dlg_controls.h"

#include <cstring>
#include <string>

#include "frames/frames.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_wdef.h"
#include "view/view.h"

// A kept text shorter than the original means something was dropped: "12a3" gives "123", 3 against
// 4. A repeat call on the cleaned text returns false without a beep.
bool CtlKeepDigits(XvtWindow dlg, short id) {
  XvtWindow ctl = xvt_win_get_ctl(dlg, id);
  if (ctl == NULL_WIN) return false;
  char text[100] = {};
  xvt_vobj_get_title(ctl, text, sizeof text);
  char kept[100] = {};
  size_t n = 0;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '9') kept[n++] = *p;
  if (n == std::strlen(text)) return false;
  xvt_scr_beep();
  xvt_vobj_set_title(ctl, kept);
  return true;
}

namespace {

// The loop walks siblings; recursion takes the children, then a frameset nested in the view. A
// null node ends it.
void FrameNamesAdd(XvtWindow ctl, const FrameNode* n) {
  for (; n; n = n->next) {
    if (n->view && n->view->frameName && *n->view->frameName) xvt_list_add(ctl, -1, n->view->frameName);
    FrameNamesAdd(ctl, n->firstChild);
    if (n->view) FrameNamesAdd(ctl, n->view->frameTree);
  }
}

}  // namespace

void FrameTargetListFill(XvtWindow ctl, View* view) {
  if (ctl == NULL_WIN || !view || xvt_vobj_get_type(ctl) != WC_LISTEDIT) return;
  char kept[512] = {};
  xvt_vobj_get_title(ctl, kept, sizeof kept);
  xvt_list_clear(ctl);
  xvt_list_add(ctl, -1, "");
  if (view->frameParent) {
    // Climbing to the outermost view lists the whole window's frames, not just this view's
    // neighbours.
    View* top = view;
    while (top->frameParent) top = top->frameParent;
    FrameNamesAdd(ctl, top->frameTree);
    for (const char* name : {"_blank", "_self", "_top", "_parent"}) xvt_list_add(ctl, -1, name);
  }
  xvt_vobj_set_title(ctl, kept);
}

std::string CtlText(XvtWindow dlg, short id, int size) {
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  if (XvtWindow c = xvt_win_get_ctl(dlg, id)) xvt_vobj_get_title(c, buf.data(), size + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void CtlSetText(XvtWindow dlg, short id, const std::string& text) {
  if (XvtWindow c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_title(c, text.c_str());
}

void CtlSetTextIfChanged(XvtWindow dlg, short id, const std::string& text) {
  XvtWindow c = xvt_win_get_ctl(dlg, id);
  if (!c) return;
  // Only the first 1023 bytes are compared, so a longer text is set every time.
  char now[1024] = {};
  xvt_vobj_get_title(c, now, sizeof now);
  if (text != now) xvt_vobj_set_title(c, text.c_str());
}

bool CtlChecked(XvtWindow dlg, short id) {
  XvtWindow c = xvt_win_get_ctl(dlg, id);
  return c && xvt_ctl_is_checked(c);
}

void CtlSetChecked(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = xvt_win_get_ctl(dlg, id)) xvt_ctl_set_checked(c, on);
}
