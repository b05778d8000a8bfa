#include "shell/field_edit.h"

#include <cstring>
#include <string>

#include "document/page.h"
#include "forms/forms.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/focus.h"
#include "shell/pagewin.h"
#include "view/view.h"

namespace {

// Most bytes a field's text may grow to by a paste.
constexpr size_t kFieldLimit = 499;
constexpr const char* kLinkForm = "HLNK";

std::string FieldText(XvtWindow field) {
  char buf[1024] = {};
  xvt_vobj_get_title(field, buf, sizeof buf);
  return buf;
}

// The selected characters; a location list with nothing selected gives its
// whole text, since its one line is the thing to copy.
std::string FieldSelection(XvtWindow field) {
  const std::string text = FieldText(field);
  int first = 0, last = 0;
  xvt_ctl_get_text_sel(field, &first, &last);
  if (first < 0) first = 0;
  if (last > static_cast<int>(text.size())) last = static_cast<int>(text.size());
  if (last > first) return text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first));
  return xvt_vobj_get_type(field) == WC_LISTEDIT ? text : std::string();
}

bool FieldCopy(XvtWindow field) {
  const std::string text = FieldSelection(field);
  if (text.empty()) return false;
  if (!xvtk_cb_open(true)) {
    xvt_scr_beep();
    return false;
  }
  const bool ok = xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(text.size()), text.data());
  xvtk_cb_close();
  return ok;
}

void FieldClear(XvtWindow field) {
  int first = 0, last = 0;
  xvt_ctl_get_text_sel(field, &first, &last);
  if (last > first) xvt_ctl_replace_text_sel(field, "");
}

// What a paste puts in a field: a copied link's URL, else the clipboard's
// text; control characters become blanks, as the field holds one line.
std::string ClipboardTextForField() {
  std::string text;
  if (!xvtk_cb_open(false)) return text;
  long size = 0;
  if (xvtk_cb_has_format(CB_APPL, kLinkForm)) {
    const char* d = xvtk_cb_get_data(CB_APPL, kLinkForm, &size);
    if (d && size > 0) {
      const std::string link(d, static_cast<size_t>(size));
      const size_t nul = link.find('\0');
      if (nul != std::string::npos) text = link.substr(nul + 1, link.find('\0', nul + 1) - nul - 1);
    }
  }
  if (text.empty() && xvtk_cb_has_format(CB_TEXT, nullptr)) {
    const char* d = xvtk_cb_get_data(CB_TEXT, nullptr, &size);
    if (d && size > 0) text.assign(d, static_cast<size_t>(size));
  }
  xvtk_cb_close();
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A line break (CR LF too) is one blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  return out;
}

void FieldPaste(PageWindow* pw, XvtWindow field) {
  std::string text = ClipboardTextForField();
  int first = 0, last = 0;
  xvt_ctl_get_text_sel(field, &first, &last);
  const size_t kept = FieldText(field).size() - static_cast<size_t>(last > first ? last - first : 0);
  // The field's text stays within its limit: the pasted text is cut.
  if (kept >= kFieldLimit) text.clear();
  else if (kept + text.size() > kFieldLimit) text.resize(kFieldLimit - kept);
  if (text.empty()) {
    xvt_scr_beep();
    return;
  }
  xvt_ctl_replace_text_sel(field, text.c_str());
  // A new title waits for its commit (Enter, Tab or leaving the field).
  if (field == xvt_win_get_ctl(pw->bar, kBarTitleField) && pw->view && pw->view->doc)
    PageSetPendingModified(pw->view->doc, true);
}

}  // namespace

namespace {

// The Edit commands on a form's field: done by the field itself, and a
// paste cut back to the field's MAXLENGTH.
void FormFieldEdit(View* view, XvtWindow field, FieldOp op) {
  int what = 0;
  switch (op) {
    case FieldOp::Copy: what = XVT_EDIT_COPY; break;
    case FieldOp::Cut: what = XVT_EDIT_CUT; break;
    case FieldOp::Clear: what = XVT_EDIT_CLEAR; break;
    case FieldOp::Paste: what = XVT_EDIT_PASTE; break;
    case FieldOp::SelectAll: what = XVT_EDIT_SELECT_ALL; break;
    case FieldOp::Undo: what = XVT_EDIT_UNDO; break;
    case FieldOp::Redo: what = XVT_EDIT_REDO; break;
  }
  if (!xvt_ctl_edit_op(field, what)) xvt_scr_beep();
  if (op == FieldOp::Paste) FormFieldChangedByPaste(view, field);
}

}  // namespace

bool FieldEditCommand(PageWindow* pw, FieldOp op) {
  const XvtWindow field = PageWinFocusControl(pw);
  if (!field) {
    View* view = nullptr;
    const XvtWindow focus = xvt_scr_get_focus_vobj();
    if (PageWinFormField(pw, focus, &view)) {
      FormFieldEdit(view, focus, op);
      return true;
    }
    return false;
  }
  switch (op) {
    case FieldOp::Copy: FieldCopy(field); break;
    case FieldOp::Cut:
      if (FieldCopy(field)) FieldClear(field);
      break;
    case FieldOp::Clear: FieldClear(field); break;
    case FieldOp::Paste: FieldPaste(pw, field); break;
    case FieldOp::SelectAll: xvt_ctl_set_text_sel(field, 0, -1); break;
    case FieldOp::Undo:
    case FieldOp::Redo:
      if (!xvt_ctl_edit_undo(field, op == FieldOp::Redo)) xvt_scr_beep();
      break;
  }
  return true;
}
