/*
 * Runs the windows that author form elements: a dialog for each kind of field, the Form dialog,
 * the TEXTAREA window and the floating palette that opens the field windows. FormWinOpen notes the
 * page window and kind, the new window's creation event registers a record in g_wins, and later
 * events find that record by window handle. FormDialogsFollow compares each window with the field
 * at the page's selection and refills it when another field is there. Applying collects the
 * controls into a field structure and hands it to the form authoring code. Destroying a window
 * removes its record.
 */
#include "shell/form_dialogs.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "document/filenames.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/format.h"
#include "forms/form_author.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "miniweb/links.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/deselect.h"
#include "shell/dialog_table.h"
#include "shell/frame_dialogs.h"
#include "shell/help.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/tool_tips.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kKinds = static_cast<int>(FormWin::kCount);
enum : short { kOk = 1, kCancel = 2 };

// One open authoring window: whose it is, and the field it shows (the
// paragraph id and offsets of its run; -1 for none).
struct AuthorWin {
  PageWindow* pw = nullptr;
  FormWin kind = FormWin::kForm;
  XvtWindow win = NULL_WIN;
  // False until the first fill. Without it, a window opened where there is no field would find -1
  // equal to its initial -1 and never get its default contents.
  bool filled = false;
  int32_t paraId = -1, start = -1, end = -1;
  bool runSelected = false;  // the field was the selection when the window last looked
  FormSelectFields select;  // the Selection List dialog's rows
};
// Records are held by value, so adding or erasing one can move the others: an AuthorWin pointer or
// reference holds only until the next Register or Unregister.
std::vector<AuthorWin> g_wins;
// Set while an opener creates a window: for whom and of which kind.
PageWindow* g_openingPw = nullptr;
// Has a meaning only while g_openingPw is set; FormWinOpen clears the page window afterwards but
// leaves the last kind here.
FormWin g_openingKind = FormWin::kForm;

AuthorWin* Rec(XvtWindow win) {
  for (AuthorWin& w : g_wins)
    if (w.win == win) return &w;
  return nullptr;
}

// Finds the one open window of this kind for the page window. Records whose window is no longer
// valid are passed over, so a new window can be opened in their place.
AuthorWin* Slot(PageWindow* pw, FormWin kind) {
  for (AuthorWin& w : g_wins)
    if (w.pw == pw && w.kind == kind && w.win != NULL_WIN && xvt_vobj_is_valid(w.win)) return &w;
  return nullptr;
}

// The record of a window being created: its handler's first event.
// A window opened through the dialog table alone (no page window) is of
// its handler's kind.
// The slot of TopWindowState::elementDialogs a field dialog takes; -1
// for the Form dialog and the palette, which edit no one element.
int SlotOf(FormWin kind) {
  switch (kind) {
    case FormWin::kRadio: return kDlgRadioButton;
    case FormWin::kCheckbox: return kDlgCheckbox;
    case FormWin::kSubmit: return kDlgSubmitButton;
    case FormWin::kReset: return kDlgResetButton;
    case FormWin::kText: return kDlgTextField;
    case FormWin::kTextArea: return kDlgTextArea;
    case FormWin::kSelect: return kDlgSelectionList;
    case FormWin::kImage: return kDlgImageField;
    default: return -1;
  }
}

bool Live(PageWindow* pw);

// Points into the page window's own table, or is null when the kind has no slot or the page window
// has gone. Live is asked before pw->top is read, because the record may outlast its page window.
XvtWindow* SlotIn(const AuthorWin& w) {
  const int slot = SlotOf(w.kind);
  return slot >= 0 && w.pw && Live(w.pw) && w.pw->top ? &w.pw->top->elementDialogs[slot] : nullptr;
}

// Returns the record already there, or adds one. The opener's kind wins over the fallback, which
// matters where one handler serves two kinds: a Reset dialog arrives with the fallback kSubmit but
// is recorded as kReset.
AuthorWin* Register(XvtWindow win, FormWin fallback) {
  if (AuthorWin* w = Rec(win)) return w;
  AuthorWin w;
  w.pw = g_openingPw;
  w.kind = g_openingPw ? g_openingKind : fallback;
  w.win = win;
  // The page's clicks ask before they take the field from the dialog.
  if (XvtWindow* slot = SlotIn(w)) *slot = win;
  g_wins.push_back(w);
  return &g_wins.back();
}

void Unregister(XvtWindow win) {
  for (size_t i = 0; i < g_wins.size(); ++i)
    if (g_wins[i].win == win) {
      // The slot is cleared only if it still names this window, so a slot that another window has
      // since taken is left alone.
      if (XvtWindow* slot = SlotIn(g_wins[i]); slot && *slot == win) *slot = NULL_WIN;
      g_wins.erase(g_wins.begin() + static_cast<long>(i));
      return;
    }
}

// Compares addresses only and reads nothing through pw, so it can be asked about a page window
// that was already deleted.
bool Live(PageWindow* pw) {
  for (PageWindow* p : PageWindows())
    if (p == pw) return true;
  return false;
}

// The active frame comes before the window's top view, so in a frameset the dialogs work on the
// frame in use. Null when the page window has gone; callers must check.
View* ViewOf(const AuthorWin& w) {
  if (!w.pw || !Live(w.pw)) return nullptr;
  if (View* frame = FrameActiveOf(w.pw)) return frame;
  return w.pw->view;
}

XvtWindow Ctl(XvtWindow win, short id) { return xvt_win_get_ctl(win, id); }

// Reads at most size characters, with one more byte for the terminator, then cuts the string at
// the first zero byte. A missing control gives an empty string.
std::string Text(XvtWindow win, short id, int size = 300) {
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  if (XvtWindow c = Ctl(win, id)) xvt_vobj_get_title(c, buf.data(), size + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void SetText(XvtWindow win, short id, const std::string& text) {
  if (XvtWindow c = Ctl(win, id)) xvt_vobj_set_title(c, text.c_str());
}

bool Checked(XvtWindow win, short id) {
  XvtWindow c = Ctl(win, id);
  return c && xvt_ctl_is_checked(c);
}

void SetChecked(XvtWindow win, short id, bool on) {
  if (XvtWindow c = Ctl(win, id)) xvt_ctl_set_checked(c, on);
}

void Toggle(XvtWindow win, short id) { SetChecked(win, id, !Checked(win, id)); }

void Enable(XvtWindow win, short id, bool on) {
  if (XvtWindow c = Ctl(win, id)) xvt_vobj_set_enabled(c, on);
}

void Focus(XvtWindow win, short id) {
  if (XvtWindow c = Ctl(win, id)) {
    xvt_ctl_set_text_sel(c, 0, -1);
    xvt_scr_set_focus_vobj(c);
  }
}

// The field a kind of dialog edits, as the finder names it.
struct Wanted {
  int code;
  const char* type;
};
// The type separates the kinds that share the INPUT tag; it is null for TEXTAREA and SELECT, where
// the tag alone is enough. Code 0 stands for windows that edit no single field.
Wanted WantedOf(FormWin kind) {
  switch (kind) {
    case FormWin::kRadio: return {TAG_INPUT, "Radio"};
    case FormWin::kCheckbox: return {TAG_INPUT, "Checkbox"};
    case FormWin::kSubmit: return {TAG_INPUT, "Submit"};
    case FormWin::kReset: return {TAG_INPUT, "Reset"};
    case FormWin::kText: return {TAG_INPUT, "Text"};
    case FormWin::kImage: return {TAG_INPUT, "Image"};
    case FormWin::kTextArea: return {TAG_TEXTAREA, nullptr};
    case FormWin::kSelect: return {TAG_SELECT, nullptr};
    default: return {0, nullptr};
  }
}

// The Select Only button of each field dialog.
short SelectOnlyId(FormWin kind) {
  switch (kind) {
    case FormWin::kRadio:
    case FormWin::kCheckbox: return 3;
    case FormWin::kText: return 4;
    case FormWin::kSelect:
    case FormWin::kSubmit:
    case FormWin::kReset: return 5;
    case FormWin::kImage: return 12;
    default: return 0;
  }
}

// ---- Filling from the field at the selection --------------------------------

void FillRadio(AuthorWin& w, View* v, const SelRun& run) {
  FormRadioFields f;
  f.radio = w.kind == FormWin::kRadio;
  // With no such field in the run the dialog proposes a new one: a radio button takes the last
  // group name and a proposed value, a checkbox starts with the value "on".
  if (!FormRadioRead(run, &f)) {
    f.radio = w.kind == FormWin::kRadio;
    if (f.radio) {
      f.name = FormRadioLastName();
      f.value = FormRadioProposeValue(v, f.name, Text(w.win, 7, 100));
    } else {
      f.value = "on";
    }
  }
  SetText(w.win, 5, f.label);
  SetText(w.win, 6, f.name);
  SetText(w.win, 7, f.value);
  SetChecked(w.win, 8, f.checked);
  // The same condition is kept in the edit callback of RadioDlgEvent; change both together, or OK
  // will be right on filling and wrong after typing.
  Enable(w.win, kOk, !f.name.empty() && !f.value.empty());
}

void FillSubmit(AuthorWin& w, const SelRun& run) {
  FormSubmitFields f;
  f.submit = w.kind == FormWin::kSubmit;
  FormSubmitRead(run, &f);
  SetText(w.win, 4, f.label);
  Enable(w.win, kOk, !f.label.empty());
}

void FillText(AuthorWin& w, const SelRun& run) {
  FormTextFields f;
  FormTextRead(run, &f);
  SetText(w.win, 5, f.name);
  SetText(w.win, 6, f.value);
  // Control 7 is the plain text button and 8 the password one; ApplyText looks at 8 alone.
  DlgCheckRadio(w.win, f.password ? 8 : 7, 7, 8);
  SetText(w.win, 9, f.size);
  SetText(w.win, 10, f.maxLength);
  Enable(w.win, kOk, !f.name.empty());
}

// The Abs button reads "Rel" while the location is a full address.
void ImageAbsRelCaption(XvtWindow win) {
  const std::string src = Text(win, 5, 500);
  SetText(win, 7, url_has_scheme(src.c_str()) || path_has_drive(src.c_str()) ? "Rel" : "Abs");
}

// Abs/Rel: the location made absolute against the page, or relative to it.
void ImageAbsRel(AuthorWin& w) {
  View* v = ViewOf(w);
  const std::string src = Text(w.win, 5, 500);
  if (!v || !v->doc || src.empty()) {
    xvt_scr_beep();
    return;
  }
  const bool absolute = url_has_scheme(src.c_str()) || path_has_drive(src.c_str());
  // Both converters return a string that is freed here with myfree. A null result leaves the
  // location as typed.
  if (char* other = absolute ? UrlMakeRelative(src.c_str(), v->doc->url, v->doc->baseHref)
                             : PageResolveUrl(src.c_str(), v->doc)) {
    SetText(w.win, 5, other);
    myfree(other);
  }
  ImageAbsRelCaption(w.win);
}

void FillImage(AuthorWin& w, const SelRun& run) {
  FormImageFields f;
  FormImageRead(run, &f);
  SetText(w.win, 4, f.name);
  SetText(w.win, 5, f.src);
  // The alignment 0, 1 or 2 maps to buttons 8, 9 and 10, so 1 checks button 9. ApplyImage does the
  // reverse.
  DlgCheckRadio(w.win, static_cast<short>(8 + f.align), 8, 10);
  ImageAbsRelCaption(w.win);
  Enable(w.win, kOk, !f.name.empty() && !f.src.empty());
}

// This control is not found until TextAreaWinEvent has created it, so filling and applying both
// test for null.
XvtWindow TextAreaEdit(XvtWindow win) { return Ctl(win, 123); }

void FillTextArea(AuthorWin& w, const SelRun& run) {
  FormTextAreaFields f;
  FormTextAreaRead(run, &f);
  SetText(w.win, 6, f.name);
  SetText(w.win, 7, f.rows);
  SetText(w.win, 8, f.cols);
  if (XvtWindow edit = TextAreaEdit(w.win)) xvt_vobj_set_title(edit, f.text.c_str());
  // In this window button 10 applies and 1 is not OK, unlike the field dialogs.
  Enable(w.win, 10, !f.name.empty());
}

// Rebuilds the list from select.rows, which is the real data. List row i must stay rows[i], as the
// selected index is used directly on the vector. The star marks a preselected option and is for
// display only; it never enters the stored text.
void SelectShowRows(AuthorWin& w) {
  XvtWindow list = Ctl(w.win, 13);
  if (!list) return;
  xvt_list_clear(list);
  for (size_t i = 0; i < w.select.rows.size(); ++i) {
    const std::string shown = (w.select.rows[i].second ? "* " : "  ") + w.select.rows[i].first;
    xvt_list_add(list, static_cast<int>(i), shown.c_str());
  }
}

int SelectedRow(XvtWindow win) {
  XvtWindow list = Ctl(win, 13);
  return list ? xvt_list_get_sel_index(list) : -1;
}

// The row selection changed: the row's text and flag into the fields, and
// the buttons that need a row and the move buttons set.
void SelectShowRow(AuthorWin& w) {
  const int row = SelectedRow(w.win);
  const bool has = row >= 0 && static_cast<size_t>(row) < w.select.rows.size();
  SetText(w.win, 7, has ? w.select.rows[static_cast<size_t>(row)].first : "");
  SetChecked(w.win, 8, has && w.select.rows[static_cast<size_t>(row)].second);
  Enable(w.win, 9, has);
  Enable(w.win, 10, has);
  const int n = static_cast<int>(w.select.rows.size());
  // Up needs a row above and Down a row below: with three rows and row 0 selected, button 11 is
  // off and 12 is on. A single row can move neither way.
  Enable(w.win, 11, has && n >= 2 && row > 0);
  Enable(w.win, 12, has && n >= 2 && row < n - 1);
  // Button 3 is this dialog's OK. It needs a name and at least one row, so it is set again
  // whenever rows come or go.
  Enable(w.win, 3, !Text(w.win, 6).empty() && n > 0);
}

void FillSelect(AuthorWin& w, const SelRun& run) {
  FormSelectRead(run, &w.select);
  SetText(w.win, 6, w.select.name);
  SetText(w.win, 14, w.select.size);
  SetChecked(w.win, 15, w.select.multiple);
  SetChecked(w.win, 8, false);
  SelectShowRows(w);
  SelectShowRow(w);
}

// The names of the frames of the window's frameset, nested ones too.
void FrameNames(const FrameNode* n, std::vector<std::string>* out) {
  for (; n; n = n->next) {
    if (n->view && n->view->frameName && *n->view->frameName) out->push_back(n->view->frameName);
    if (n->view) FrameNames(n->view->frameTree, out);
    FrameNames(n->firstChild, out);
  }
}

void FillForm(AuthorWin& w, View* v) {
  const Para* form = FormParaAtSelection(v);
  const int32_t id = form ? form->id : -1;
  // The same form as last time leaves the controls alone, so what the user has typed survives the
  // repeated calls that come with menu updates. An id of -1 means that the selection is in no
  // form.
  if (w.filled && id == w.paraId) return;
  w.filled = true;
  w.paraId = id;
  FormFormFields f;
  FormFormRead(form, &f);
  SetText(w.win, 4, f.action);
  DlgCheckRadio(w.win, f.post ? 6 : 5, 5, 6);
  if (XvtWindow target = Ctl(w.win, 10)) {
    xvt_list_clear(target);
    // The window's frames by name, then the names every window knows.
    std::vector<std::string> names;
    if (w.pw && w.pw->view) FrameNames(w.pw->view->frameTree, &names);
    for (const char* name : {"_blank", "_self", "_top", "_parent", ""}) names.push_back(name);
    int i = 0;
    for (const std::string& name : names) xvt_list_add(target, i++, name.c_str());
    xvt_vobj_set_title(target, f.target.c_str());
  }
  Enable(w.win, kOk, !f.action.empty());
}

// The field at the selection; a new one there fills the dialog, the same
// one only sets Select Only.
void Follow(AuthorWin& w) {
  View* v = ViewOf(w);
  if (!v) return;
  if (w.kind == FormWin::kForm) return FillForm(w, v);
  if (w.kind == FormWin::kPalette) return;
  const Wanted want = WantedOf(w.kind);
  SelRun run;
  FormFindField(v, want.code, want.type, &run);
  const int32_t id = run.vp && run.vp->para ? run.vp->para->id : -1;
  const int32_t start = run.vp ? run.start : -1, end = run.vp ? run.end : -1;
  if (!w.filled || id != w.paraId || start != w.start || end != w.end) {
    // A click inside a field may select only part of it; the view is given the whole run before
    // the dialog shows it.
    if (run.vp) FormSnapToRun(v, run);
    w.filled = true;
    w.paraId = id;
    w.start = start;
    w.end = end;
    switch (w.kind) {
      case FormWin::kRadio:
      case FormWin::kCheckbox: FillRadio(w, v, run); break;
      case FormWin::kSubmit:
      case FormWin::kReset: FillSubmit(w, run); break;
      case FormWin::kText: FillText(w, run); break;
      case FormWin::kImage: FillImage(w, run); break;
      case FormWin::kTextArea: FillTextArea(w, run); break;
      case FormWin::kSelect: FillSelect(w, run); break;
      default: break;
    }
  }
  // Worked out on each pass, even without a refill, as the selection can leave the field while the
  // dialog still shows it. Select Only is enabled in just that case, and FormDialogHeld reports
  // the field only while this is true.
  w.runSelected = run.vp && FormRunIsSelection(v, run);
  if (const short only = SelectOnlyId(w.kind)) Enable(w.win, only, run.vp && !w.runSelected);
}

// Select Only: the shown field becomes the selection again.
void SelectShown(AuthorWin& w) {
  View* v = ViewOf(w);
  // The paragraph can have been deleted since the dialog was filled, so its id is looked up again
  // before the stored offsets are used.
  if (!v || w.paraId < 0 || !ViewFindVpara(v, nullptr, w.paraId)) {
    xvt_scr_beep();
    return;
  }
  ViewSelectRange(v, w.paraId, w.start, w.paraId, w.end);
  w.runSelected = true;
  if (const short only = SelectOnlyId(w.kind)) Enable(w.win, only, false);
}

// The focus back to the page when a field dialog goes.
void FocusPage(PageWindow* pw) {
  // When the page window itself is closing, it or its pane may already have gone; then the focus
  // is left where it is.
  if (pw && Live(pw) && pw->pane && xvt_vobj_is_valid(pw->pane)) xvt_scr_set_focus_vobj(pw->pane);
}

void Close(XvtWindow win) { WinDestroyKeepPlace(win); }

// Translates a fault to the control that holds the value, whose id differs by dialog: a bad size
// is control 14 in the Selection List and 9 in the Text Field dialog. 0 means that there is no
// control to go to.
short BadControl(FormWin kind, FormBadField bad) {
  switch (bad) {
    case FormBadField::kName:
      return kind == FormWin::kText ? 5 : kind == FormWin::kTextArea || kind == FormWin::kSelect ? 6
             : kind == FormWin::kImage                                                         ? 4
                                                                                               : 6;
    case FormBadField::kSize: return kind == FormWin::kSelect ? 14 : 9;
    case FormBadField::kMaxLength: return 10;
    case FormBadField::kRows: return 7;
    case FormBadField::kCols: return 8;
    case FormBadField::kAction: return 4;
    case FormBadField::kLabel: return kind == FormWin::kRadio || kind == FormWin::kCheckbox ? 5 : 4;
    default: return 0;
  }
}

// After an apply: closes on success, else the focus goes to the field at fault.
void Done(AuthorWin& w, bool ok, FormBadField bad) {
  if (ok) {
    // Destroying the window removes its record, so w must not be used after this call.
    Close(w.win);
    return;
  }
  if (const short id = BadControl(w.kind, bad)) Focus(w.win, id);
}

void ApplyRadio(AuthorWin& w) {
  FormRadioFields f;
  f.radio = w.kind == FormWin::kRadio;
  f.label = Text(w.win, 5, 99);
  f.name = Text(w.win, 6, 100);
  f.value = Text(w.win, 7, 100);
  f.checked = Checked(w.win, 8);
  FormBadField bad;
  Done(w, FormRadioApply(ViewOf(w), f, &bad), bad);
}

void ApplySubmit(AuthorWin& w) {
  FormSubmitFields f;
  f.submit = w.kind == FormWin::kSubmit;
  f.label = Text(w.win, 4, 100);
  FormBadField bad;
  Done(w, FormSubmitApply(ViewOf(w), f, &bad), bad);
}

void ApplyText(AuthorWin& w) {
  FormTextFields f;
  f.name = Text(w.win, 5, 100);
  f.value = Text(w.win, 6, 100);
  f.password = Checked(w.win, 8);
  f.size = Text(w.win, 9, 40);
  f.maxLength = Text(w.win, 10, 40);
  FormBadField bad;
  Done(w, FormTextApply(ViewOf(w), f, &bad), bad);
}

void ApplyImage(AuthorWin& w) {
  FormImageFields f;
  f.name = Text(w.win, 4, 100);
  f.src = Text(w.win, 5, 500);
  // Button 10 is not asked: when neither 8 nor 9 is checked the alignment is 2.
  f.align = Checked(w.win, 8) ? 0 : Checked(w.win, 9) ? 1 : 2;
  FormBadField bad;
  Done(w, FormImageApply(ViewOf(w), f, &bad), bad);
}

void ApplyTextArea(AuthorWin& w) {
  // OK is disabled without a name, but this test also keeps an empty name out whichever way the
  // call came.
  if (Text(w.win, 6, 100).empty()) return;
  FormTextAreaFields f;
  f.name = Text(w.win, 6, 100);
  f.rows = Text(w.win, 7, 40);
  f.cols = Text(w.win, 8, 40);
  if (XvtWindow edit = TextAreaEdit(w.win)) {
    std::string buf(65000, '\0');
    xvt_vobj_get_title(edit, buf.data(), static_cast<int>(buf.size()));
    // Assigned through c_str so that the text ends at its first zero byte; assigning buf itself
    // would carry all 65000 bytes into the field.
    f.text = buf.c_str();
  }
  FormBadField bad;
  Done(w, FormTextAreaApply(ViewOf(w), f, &bad), bad);
}

// The row text or Select box holds an edit not yet put into the list:
// asks whether to put it in first; false when the user cancels.
bool SelectUnusedChanges(AuthorWin& w) {
  const int row = SelectedRow(w.win);
  const std::string text = Text(w.win, 7, 300);
  const bool flag = Checked(w.win, 8);
  const bool has = row >= 0 && static_cast<size_t>(row) < w.select.rows.size();
  if (!has && (text.empty() && !flag)) return true;
  if (has && w.select.rows[static_cast<size_t>(row)].first == text &&
      w.select.rows[static_cast<size_t>(row)].second == flag)
    return true;
  const int answer = has ? AlertBox("Unused changes", "Change", "Cancel", "Don't Change", nullptr, nullptr, "%s",
                                    "Change the item you selected?")
                         : AlertBox("Unused changes", "Add", "Cancel", "Don't Add", nullptr, nullptr, "%s",
                                    "Add the new items you typed in?");
  if (answer == 2) return false;
  if (answer == 1) {
    // Read from the box first, so that the row functions, which get the whole structure, work with
    // the setting now on the screen.
    w.select.multiple = Checked(w.win, 15);
    if (has) FormSelectChangeRow(&w.select, row, text, flag);
    else FormSelectAddRow(&w.select, -1, text, flag);
  }
  return true;
}

// Each question can stop the apply before the page is touched: the lost VALUE attributes first,
// then the unused edit, then FormSelectFixSelection. The dialog stays open in those cases, with
// its rows kept in w.select.
void ApplySelect(AuthorWin& w) {
  View* v = ViewOf(w);
  if (!v) return;
  // Here the first button is Cancel, so the answer 1 stops, the opposite of its meaning in
  // SelectUnusedChanges.
  if (w.select.hadValues &&
      AlertBox("Losing Information", "Cancel", "Proceed", nullptr, nullptr, nullptr, "%s",
               "This tag originally had VALUE attributes on one or more of its OPTIONs.\nThey will be lost if you "
               "proceed.") == 1)
    return;
  if (!SelectUnusedChanges(w)) return;
  w.select.name = Text(w.win, 6, 100);
  w.select.size = Text(w.win, 14, 40);
  w.select.multiple = Checked(w.win, 15);
  if (!FormSelectFixSelection(&w.select)) return;
  // The call above may alter the rows through its pointer, and the dialog stays open if the apply
  // fails, so the list is brought in line first.
  SelectShowRows(w);
  FormBadField bad;
  Done(w, FormSelectApply(v, w.select, &bad), bad);
}

// Serves both Add and Change. Empty text is refused for a new row but allowed for a change, so an
// option's text can be blanked.
void SelectAdd(AuthorWin& w, bool change) {
  const std::string text = Text(w.win, 7, 300);
  if (text.empty() && !change) {
    xvt_scr_beep();
    return;
  }
  w.select.multiple = Checked(w.win, 15);
  const int row = SelectedRow(w.win);
  if (change) FormSelectChangeRow(&w.select, row, text, Checked(w.win, 8));
  else FormSelectAddRow(&w.select, row, text, Checked(w.win, 8));
  SelectShowRows(w);
  SetText(w.win, 7, "");
  SetChecked(w.win, 8, false);
  // Run after the list is rebuilt, so that the row buttons and OK match the new rows and the
  // selection that is left.
  SelectShowRow(w);
  Focus(w.win, 7);
}

void SelectDelete(AuthorWin& w) {
  const int row = SelectedRow(w.win);
  // Covers both no selection (-1) and an index past the end, either of which would make the erase
  // below invalid.
  if (row < 0 || static_cast<size_t>(row) >= w.select.rows.size()) {
    xvt_scr_beep();
    return;
  }
  w.select.rows.erase(w.select.rows.begin() + row);
  SelectShowRows(w);
  SelectShowRow(w);
}

// Swaps the selected row with its neighbour; by is -1 for up and 1 for down. With three rows,
// moving row 2 down gives 3, which is not below n, so it beeps and changes nothing.
void SelectMove(AuthorWin& w, int by) {
  const int row = SelectedRow(w.win);
  const int to = row + by;
  const int n = static_cast<int>(w.select.rows.size());
  if (row < 0 || to < 0 || to >= n) {
    xvt_scr_beep();
    return;
  }
  std::swap(w.select.rows[static_cast<size_t>(row)], w.select.rows[static_cast<size_t>(to)]);
  SelectShowRows(w);
  // The rebuilt list needs its selection set again. It goes to the new place, so repeated clicks
  // carry the same row along.
  if (XvtWindow list = Ctl(w.win, 13)) xvt_list_set_sel(list, to, true);
  SelectShowRow(w);
}

void ApplyForm(AuthorWin& w) {
  View* v = ViewOf(w);
  if (!v || !v->doc) return;
  FormFormFields f;
  f.action = Text(w.win, 4, 300);
  f.post = Checked(w.win, 6);
  f.target = Text(w.win, 10, 100);
  // Inside a MiniWeb the ACTION has to be a name the MiniWeb accepts. This is checked before
  // FormFormApply, so a refused name leaves the page unchanged and the dialog open.
  if (v->doc->miniWeb && !f.action.empty() && FileNameInvalid(f.action.c_str(), v->doc->miniWeb, nullptr, 0)) {
    MiniWebBadNameMsg(f.action.c_str(), v->doc->miniWeb);
    Focus(w.win, 4);
    return;
  }
  FormBadField bad;
  Para* form = nullptr;
  if (!FormFormApply(v, f, &bad, &form)) {
    if (bad == FormBadField::kAction) {
      // OK stays off until the action is edited; the callback in FormDlgEvent then enables it
      // again for any text that is not empty.
      Enable(w.win, kOk, false);
      Focus(w.win, 4);
    }
    return;
  }
  // A MiniWeb keeps the page's links, the form's ACTION among them.
  PageFormElementChanged(v->doc, form);
  // Copied out because closing the window erases the record w refers to, and the palette still has
  // to be opened for this page window.
  PageWindow* pw = w.pw;
  Close(w.win);
  FormWinOpen(pw, FormWin::kPalette);
  // The first form made in a view shows the borders, so that the form
  // can be seen; once only, so that a user who turns them off keeps that.
  static std::set<const View*> bordersShown;
  if (!(v->viewFlags & kViewFlagStructure) && bordersShown.insert(v).second) ViewToggleBorders(v);
}

// The common part of every field dialog's handler.
long FieldDlgEvent(XvtWindow dlg, XvtEvent* ev, FormWin kind, void (*apply)(AuthorWin&),
                   void (*edited)(AuthorWin&, short)) {
  // Takes what is alike in the dialogs: registering, OK, Cancel, Select Only and the cleanup.
  // Other control events go to edited, except focus changes, which alter no value. The kind passed
  // in is only the fallback for Register.
  switch (ev->type) {
    case E_CREATE: {
      AuthorWin* w = Register(dlg, kind);
      DlgSetControlFont(dlg);
      // Comes after Register, which makes the record, and while the controls already exist, as
      // filling writes straight into them.
      Follow(*w);
      break;
    }
    case E_CONTROL: {
      AuthorWin* w = Rec(dlg);
      if (!w) break;
      const short id = ev->v.ctl.id;
      if (id == kOk) {
        // A successful apply closes the dialog and with it the record, so nothing after this call
        // may use w.
        apply(*w);
      } else if (id == kCancel) {
        Close(dlg);
      } else if (id == SelectOnlyId(w->kind)) {
        SelectShown(*w);
      } else if (!ev->v.ctl.ci.focus_change) {
        edited(*w, id);
      }
      break;
    }
    case E_CLOSE:
      Close(dlg);
      break;
    case E_DESTROY: {
      HelpDetachWindow(dlg);
      AuthorWin* w = Rec(dlg);
      // Read before Unregister erases the record. The focus moves last, once the dialog no longer
      // counts as open.
      PageWindow* pw = w ? w->pw : nullptr;
      Unregister(dlg);
      FocusPage(pw);
      break;
    }
    default:
      break;
  }
  return 0;
}

void HelpOr(XvtWindow dlg, short id, short help) {
  if (id == help) HelpButton(dlg);
}

}  // namespace

long RadioDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  // Done before the common handler fills the fields, because the title and caption depend only on
  // what is being opened. A window opened without a page window is a radio button.
  if (ev->type == E_CREATE) {
    // One resource for both: the title and the box say which.
    const bool radio = !g_openingPw || g_openingKind != FormWin::kCheckbox;
    xvt_vobj_set_title(dlg, radio ? "Radio" : "Checkbox");
    SetText(dlg, 8, radio ? "Default" : "Checked");
  }
  const long r = FieldDlgEvent(dlg, ev, FormWin::kRadio, ApplyRadio, [](AuthorWin& w, short id) {
    // The callback runs on each edit: name and value together decide OK, and a click on box 8 has
    // its check mark flipped here.
    if (id == 5 || id == 6 || id == 7) Enable(w.win, kOk, !Text(w.win, 6).empty() && !Text(w.win, 7).empty());
    else if (id == 8) Toggle(w.win, 8);
    else HelpOr(w.win, id, 4);
  });
  if (ev->type == E_CREATE) {
    // A dialog that already has a name puts the cursor in the value, the part that differs within
    // a radio group.
    Focus(dlg, Text(dlg, 6).empty() ? 6 : 7);
    // The button found is selected in the page, label and all.
    if (AuthorWin* w = Rec(dlg))
      if (w->paraId >= 0) SelectShown(*w);
  }
  return r;
}

long SubmitDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  if (ev->type == E_CREATE)
    xvt_vobj_set_title(dlg, g_openingPw && g_openingKind == FormWin::kReset ? "Reset Button" : "Submit Button");
  // The fallback kind is kSubmit; a Reset dialog shares this handler and is told apart by the kind
  // in its record.
  const long r = FieldDlgEvent(dlg, ev, FormWin::kSubmit, ApplySubmit, [](AuthorWin& w, short id) {
    if (id == 4) Enable(w.win, kOk, !Text(w.win, 4).empty());
    else HelpOr(w.win, id, 3);
  });
  if (ev->type == E_CREATE) Focus(dlg, 4);
  return r;
}

long TextFieldDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  const long r = FieldDlgEvent(dlg, ev, FormWin::kText, ApplyText, [](AuthorWin& w, short id) {
    if (id == 5) Enable(w.win, kOk, !Text(w.win, 5).empty());
    else if (id == 7 || id == 8) DlgCheckRadio(w.win, id, 7, 8);
    else HelpOr(w.win, id, 3);
  });
  if (ev->type == E_CREATE) Focus(dlg, 5);
  return r;
}

long ImageFieldDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  const long r = FieldDlgEvent(dlg, ev, FormWin::kImage, ApplyImage, [](AuthorWin& w, short id) {
    if (id == 4 || id == 5) {
      Enable(w.win, kOk, !Text(w.win, 4).empty() && !Text(w.win, 5).empty());
      // Typing a location can change it between relative and absolute, so the button's caption is
      // checked at each edit.
      if (id == 5) ImageAbsRelCaption(w.win);
    } else if (id == 7) {
      ImageAbsRel(w);
    }
    else if (id >= 8 && id <= 10) DlgCheckRadio(w.win, id, 8, 10);
    else if (id == 11) Toggle(w.win, 11);
    else if (id == 6 || id == 16) MsgError("This button of the Image Field dialog is not available in this version");
    else HelpOr(w.win, id, 3);
  });
  if (ev->type == E_CREATE) Focus(dlg, 5);
  return r;
}

long SelectListDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  // Button 1 is Add here and 3 is OK: the common handler's OK is 1.
  if (ev->type == E_CONTROL) {
    AuthorWin* w = Rec(dlg);
    if (!w) return 0;
    const short id = ev->v.ctl.id;
    switch (id) {
      case 1: SelectAdd(*w, false); return 0;
      case 3: ApplySelect(*w); return 0;
      case 4: HelpButton(dlg); return 0;
      case 9: SelectAdd(*w, true); return 0;
      case 10: SelectDelete(*w); return 0;
      case 11: SelectMove(*w, -1); return 0;
      case 12: SelectMove(*w, 1); return 0;
      case 13: SelectShowRow(*w); return 0;
      case 8:
      case 15: Toggle(dlg, id); return 0;
      case 6:
        // Follows the rule in SelectShowRow: a name and at least one row. The two must agree.
        if (!ev->v.ctl.ci.focus_change) Enable(dlg, 3, !Text(dlg, 6).empty() && !w->select.rows.empty());
        return 0;
      case 7:
        if (!ev->v.ctl.ci.focus_change) Enable(dlg, 1, !Text(dlg, 7).empty());
        return 0;
      default: break;
    }
  }
  const long r = FieldDlgEvent(dlg, ev, FormWin::kSelect, ApplySelect, [](AuthorWin&, short) {});
  if (ev->type == E_CREATE) Focus(dlg, 6);
  return r;
}

long FormDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  if (ev->type == E_CONTROL) {
    const short id = ev->v.ctl.id;
    // Action method buttons are switched here and go no further; the common handler sees the
    // action text, OK and Cancel.
    if (id == 5 || id == 6) {
      DlgCheckRadio(dlg, id, 5, 6);
      return 0;
    }
    if (id == 3) {
      HelpButton(dlg);
      return 0;
    }
  }
  const long r = FieldDlgEvent(dlg, ev, FormWin::kForm, ApplyForm, [](AuthorWin& w, short id) {
    if (id == 4) Enable(w.win, kOk, !Text(w.win, 4).empty());
  });
  if (ev->type == E_CREATE) Focus(dlg, 4);
  return r;
}

namespace {

// The keys its one-line fields give the TEXTAREA window: Escape closes,
// Enter applies once there is a name, Tab and Shift+Tab go round the
// fields and buttons (OK only once there is a name); from anywhere else
// Tab beeps.
void TextAreaWinKey(XvtWindow win, XvtEvent* ev) {
  const int ch = ev->v.chr.ch;
  if (ch == 27) {
    Close(win);
    return;
  }
  XvtWindow focus = xvt_scr_get_focus_vobj();
  if (!focus || xvt_vobj_get_parent(focus) != win) return;  // the window's own keys are left alone
  const short at = xvt_ctl_get_id(focus);
  // Tested at each key, so Enter and the place of OK in the Tab order follow the name as it stands
  // now.
  const bool named = !Text(win, 6).empty();
  if (ch == 13) {
    if (named)
      if (AuthorWin* w = Rec(win)) ApplyTextArea(*w);
    return;
  }
  if (ch != 9 && ch != K_BTAB) return;
  std::vector<short> ring = {6, 7, 8, 10, 11, 12};
  // Index 3 is id 10, the OK button, which is disabled without a name and so must not be given the
  // focus.
  if (!named) ring.erase(ring.begin() + 3);
  const auto it = std::find(ring.begin(), ring.end(), at);
  if (it == ring.end()) {
    xvt_scr_beep();
    return;
  }
  const size_t i = static_cast<size_t>(it - ring.begin()), n = ring.size();
  // With all six ids, Tab on 12 (index 5) gives 6 % 6 = 0, control 6; Shift+Tab there gives index
  // 4. The n is added before subtracting because i is unsigned: from index 0, (0 + 6 - 1) % 6 is
  // 5, whereas i - 1 would wrap to a huge number.
  const short next = ring[ch == K_BTAB || ev->v.chr.shift ? (i + n - 1) % n : (i + 1) % n];
  if (XvtWindow c = Ctl(win, next)) xvt_scr_set_focus_vobj(c);
}

}  // namespace

// This is a plain window, not a dialog, so it repeats the registering, filling and cleanup of
// FieldDlgEvent with its own ids: 10 applies, 11 closes and 12 gives help.
long TextAreaWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      AuthorWin* w = Register(win, FormWin::kTextArea);
      // The text area fills the room the two scroll bars bound; the text
      // edit scrolls itself, so the resource's bars stand aside.
      XvtWinDef def;
      def.kind = WC_TEXTEDIT;
      // The order is top, left, bottom, right: the edit is 330 wide and 222 high.
      def.rect = XvtRect{40, 10, 262, 340};
      def.id = 123;
      // Must come before Follow, which puts the field's text into this control; without it the
      // text would have nowhere to go.
      xvt_ctl_create_def(&def, win, 0);
      for (short bar : {2, 3})
        if (XvtWindow c = Ctl(win, bar)) xvt_vobj_set_visible(c, false);
      DlgSetControlFont(win);
      Follow(*w);
      Focus(win, 6);
      return 0;
    }
    case E_CONTROL: {
      AuthorWin* w = Rec(win);
      if (!w) return 0;
      switch (ev->v.ctl.id) {
        case 6:
          if (!ev->v.ctl.ci.focus_change) Enable(win, 10, !Text(win, 6).empty());
          break;
        case 10: ApplyTextArea(*w); break;
        case 11: Close(win); break;
        case 12: HelpButton(win); break;
        default: break;
      }
      return 0;
    }
    case E_CHAR:
      TextAreaWinKey(win, ev);
      return 0;
    case E_COMMAND:
      // Command 1408 closes this window; other menu commands are passed on to the task window, so
      // the menus keep working while this window is in front.
      if (ev->v.cmd.tag == 1408) Close(win);
      else xvt_win_dispatch_event(xvt_app_get_task_win(), ev);
      return 0;
    case E_UPDATE:
      xvt_dwin_clear(win, xvt_vobj_get_attr(win, ATTR_BACK_COLOR));
      return 0;
    case E_CLOSE: Close(win); return 0;
    case E_DESTROY: {
      HelpDetachWindow(win);
      AuthorWin* w = Rec(win);
      // Taken before Unregister, after which w points at an erased record.
      PageWindow* pw = w ? w->pw : nullptr;
      Unregister(win);
      FocusPage(pw);
      return 0;
    }
    default: return 0;
  }
}

namespace {

// The palette's buttons: picture, tip, and the window each opens.
struct PaletteButton {
  short id;  // its number
  long picture;
  const char* tip;
  FormWin opens;
};
// The position in this table is also the place on the palette, and the picture numbers must run
// from 6200 in steps of 10, as PalettePicture works out its cache index from them.
constexpr PaletteButton kPalette[] = {
    {1, 6200, "Create\nRadio\nButton", FormWin::kRadio},  {2, 6210, "Create\nTextField", FormWin::kText},
    {3, 6220, "Create\nSelection\nList", FormWin::kSelect}, {4, 6230, "Create\nReset\nButton", FormWin::kReset},
    {5, 6240, "Create\nCheckbox", FormWin::kCheckbox},   {6, 6250, "Create\nTextArea", FormWin::kTextArea},
    {7, 6260, "Create\nActive\nImage", FormWin::kImage},  {8, 6270, "Create\nSubmit\nButton", FormWin::kSubmit},
};

XvtImage PalettePicture(long id) {
  static XvtImage pictures[8] = {};
  // Picture 6230 gives (6230 - 6200) / 10 = 3. Each image is loaded at first use and kept for
  // later drawing; one that failed to load is tried again next time.
  const int i = static_cast<int>((id - 6200) / 10);
  if (i < 0 || i >= 8) return nullptr;
  if (!pictures[i]) pictures[i] = xvt_res_get_image(id);
  return pictures[i];
}

constexpr short kPaletteW = 38, kPaletteH = 37, kPaletteStep = 37;

// Four across and two down, each 38 by 37, 37 apart.
XvtRect PaletteBox(int i) {
  const short left = static_cast<short>((i % 4) * kPaletteStep), top = static_cast<short>((i / 4) * kPaletteStep);
  return XvtRect{top, left, static_cast<short>(top + kPaletteH), static_cast<short>(left + kPaletteW)};
}

int PaletteButtonAt(XvtPoint p) {
  for (int i = 0; i < 8; ++i) {
    const XvtRect r = PaletteBox(i);
    // Right and bottom are exclusive. In the column two boxes share, the lower index wins: h = 37
    // in the top row is button 0, not 1.
    if (p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom) return i;
  }
  return -1;
}

void PaletteLine(XvtWindow w, XvtColor c, int x0, int y0, int x1, int y1) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = c;
  xvt_dwin_set_cpen(w, &pen);
  // XvtPoint takes the vertical value first, so the x and y arguments change places here.
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y0), static_cast<short>(x0)});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y1), static_cast<short>(x1)});
}

// One button: a raised (or, held down, sunken) frame round its picture.
void PaletteDrawButton(XvtWindow w, int i, bool down) {
  const XvtRect r = PaletteBox(i);
  // Box edges are exclusive, so the last pixels inside are one less; the frame is drawn on those.
  const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  // Swapping the two colours is what makes the same four lines look sunken.
  const XvtColor light = down ? 0x666666 : 0xFFFFFF, dark = down ? 0xFFFFFF : 0x666666;
  PaletteLine(w, light, l, t, rr, t);
  PaletteLine(w, light, l, t, l, b);
  PaletteLine(w, dark, l, b, rr, b);
  PaletteLine(w, dark, rr, t, rr, b);
  if (XvtImage im = PalettePicture(kPalette[i].picture)) {
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(im, &iw, &ih);
    // A picture larger than 34 by 33 is cut so that it leaves the frame clear. A smaller one is
    // centred: 32 wide gives (38 - 32) / 2 = 3 from the left, or 4 while held down.
    const short cw = std::min<short>(iw, static_cast<short>(kPaletteW - 4)),
                ch = std::min<short>(ih, static_cast<short>(kPaletteH - 4));
    const short dx = static_cast<short>(l + (kPaletteW - cw) / 2 + (down ? 1 : 0)),
                dy = static_cast<short>(t + (kPaletteH - ch) / 2 + (down ? 1 : 0));
    XvtRect src{0, 0, ch, cw};
    XvtRect dst{dy, dx, static_cast<short>(dy + ch), static_cast<short>(dx + cw)};
    xvt_dwin_draw_image(w, im, &dst, &src);
  }
}

// The button held down (its window and index), and whether the pointer is
// still on it.
XvtWindow palettePushed = NULL_WIN;
// Counts only while palettePushed names a window; -1 means no button.
int palettePushedButton = -1;

void PaletteDraw(XvtWindow win) {
  xvt_dwin_clear(win, 0xC0C0C0);
  // The held button stays sunken even if the pointer moves off it; where the mouse is released
  // decides whether it acts.
  for (int i = 0; i < 8; ++i) PaletteDrawButton(win, i, palettePushed == win && palettePushedButton == i);
}

// Keys typed while a tip shows go to the palette, which takes none.
long PaletteKeyHook(XvtWindow, XvtEvent*) {
  xvt_scr_beep();
  return 0;
}

}  // namespace

long FormsPaletteEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      // The record ties the palette to its page window, which a click needs later. The palette has
      // no slot in the page's element dialogs.
      Register(win, FormWin::kPalette);
      xvt_vobj_set_title(win, "");
      break;
    case E_UPDATE:
      PaletteDraw(win);
      break;
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL: {
      TipCancel();
      const int i = PaletteButtonAt(ev->v.mouse.where);
      if (ev->v.mouse.button != XVT_BUTTON_LEFT || i < 0) break;
      palettePushed = win;
      palettePushedButton = i;
      // With the pointer trapped, the release arrives here even when it happens outside the
      // palette, so the pressed state gets cleared.
      xvt_win_trap_pointer(win);
      PaletteDraw(win);
      break;
    }
    case E_MOUSE_MOVE: {
      if (palettePushed == win) break;
      const int i = PaletteButtonAt(ev->v.mouse.where);
      if (i < 0) TipLeave(win);
      else TipHover(win, PaletteBox(i), kPalette[i].tip, PaletteKeyHook);
      break;
    }
    case E_MOUSE_UP: {
      if (palettePushed != win) break;
      xvt_win_release_pointer();
      const int i = palettePushedButton;
      // Cleared before the redraw, so the button comes up raised, and before a window is opened
      // from it.
      palettePushed = NULL_WIN;
      palettePushedButton = -1;
      PaletteDraw(win);
      AuthorWin* w = Rec(win);
      // Acts only when released over the button that was pressed; letting go elsewhere cancels the
      // click. The page window is read from the record before the call, which may add to g_wins
      // and move w.
      if (w && i >= 0 && PaletteButtonAt(ev->v.mouse.where) == i) FormWinOpen(w->pw, kPalette[i].opens);
      break;
    }
    case E_TIMER:
      TipTimer(win, ev->v.timer.id);
      break;
    case E_CHAR:
      xvt_scr_beep();
      break;
    case E_CLOSE:
      xvt_vobj_destroy(win);
      break;
    case E_DESTROY:
      TipButtonGone(win);
      // A palette destroyed with a button down must not leave its handle behind as the pressed
      // window.
      if (palettePushed == win) palettePushed = NULL_WIN;
      Unregister(win);
      break;
    default:
      break;
  }
  return 0;
}

// Keeps one window of each kind per page window: an open one is shown and raised, with its
// contents untouched. Otherwise a new one is created, and its creation event, which runs during
// the call, picks up the page window and kind from the two opening variables.
void FormWinOpen(PageWindow* pw, FormWin kind) {
  if (!pw || !Live(pw)) return;
  if (AuthorWin* open = Slot(pw, kind)) {
    // Hidden while the selection was outside a form, it shows again.
    xvt_vobj_set_visible(open->win, true);
    xvt_vobj_raise(open->win);
    return;
  }
  g_openingPw = pw;
  g_openingKind = kind;
  XvtWindow made = NULL_WIN;
  switch (kind) {
    case FormWin::kForm: OpenModelessDialog(&made, 111, 0); break;
    case FormWin::kRadio:
    case FormWin::kCheckbox: OpenModelessDialog(&made, 114, 0); break;
    case FormWin::kText: OpenModelessDialog(&made, 119, 0); break;
    case FormWin::kSelect: OpenModelessDialog(&made, 121, 0); break;
    case FormWin::kImage: OpenModelessDialog(&made, 105, 0); break;
    case FormWin::kSubmit:
    case FormWin::kReset:
      // Not in the dialog table: its opener names the handler.
      made = DlgCreateRes(kDlgModeless, 123, 0, SubmitDlgEvent, 0);
      if (made == NULL_WIN) xvt_dm_post_error("Can't open dialog");
      break;
    case FormWin::kTextArea: made = WinCreateRes(122, xvt_app_get_task_win(), 0, TextAreaWinEvent, 0); break;
    case FormWin::kPalette:
      // On the screen, so that it floats above the page windows and takes
      // no focus from the page being edited.
      made = PaletteWinCreate(pw->win, 120, xvt_app_get_screen_win(), 0, FormsPaletteEvent, 0);
      if (made != NULL_WIN) xvt_vobj_set_visible(made, true);
      break;
    default: break;
  }
  // Cleared even if nothing was created; a later window opened through the dialog table alone
  // would otherwise be recorded for this page window.
  g_openingPw = nullptr;
}

void CmdFormDialog(PageWindow* pw) { FormWinOpen(pw, FormWin::kForm); }

XvtWindow FormWinOf(PageWindow* pw, FormWin kind) {
  AuthorWin* w = Slot(pw, kind);
  return w ? w->win : NULL_WIN;
}

// Brings this page window's open authoring windows in line with its selection. A call that arrives
// while a pass is running returns at once.
void FormDialogsFollow(PageWindow* pw) {
  // Snapping the selection may update the menus again: one pass at a time.
  static bool following = false;
  if (!pw || following) return;
  following = true;
  for (size_t i = 0; i < g_wins.size(); ++i)
    if (g_wins[i].pw == pw && g_wins[i].win != NULL_WIN && xvt_vobj_is_valid(g_wins[i].win)) Follow(g_wins[i]);
  following = false;
}

namespace {
// Whether the tools were last shown, per page window.
std::vector<std::pair<PageWindow*, bool>> g_toolsShown;
}  // namespace

// Acts only when shown differs from the last call for this page window, so a window the user
// closed or moved is not disturbed at every menu update. The first call counts as a change either
// way.
void FormToolsShow(PageWindow* pw, bool shown) {
  if (!pw || !Live(pw)) return;
  auto it = std::find_if(g_toolsShown.begin(), g_toolsShown.end(), [pw](const auto& e) { return e.first == pw; });
  if (it != g_toolsShown.end() && it->second == shown) return;  // no change: the user's own arrangement stays
  if (it == g_toolsShown.end()) g_toolsShown.emplace_back(pw, shown);
  else it->second = shown;
  for (FormWin kind : {FormWin::kPalette, FormWin::kRadio, FormWin::kCheckbox, FormWin::kText, FormWin::kTextArea,
                       FormWin::kSelect, FormWin::kImage})
    if (AuthorWin* w = Slot(pw, kind)) xvt_vobj_set_visible(w->win, shown);
  // Into a form of a page being edited, the palette comes by itself.
  const DocInfo* doc = pw->view ? pw->view->doc : nullptr;
  // Reached only on a change to shown, so a palette the user closes stays closed until the
  // selection has left the form and come back. The page must be approved for editing and not
  // marked as uneditable.
  if (shown && !Slot(pw, FormWin::kPalette) && doc && (doc->flags & kDocEditApproved) &&
      !(doc->flags & kDocNotEditable))
    FormWinOpen(pw, FormWin::kPalette);
}

void FormDialogsForget(PageWindow* pw) {
  // Dropped with the window, since a later page window could be allocated at the same address and
  // would inherit the old state.
  g_toolsShown.erase(std::remove_if(g_toolsShown.begin(), g_toolsShown.end(), [pw](const auto& e) { return e.first == pw; }),
                     g_toolsShown.end());
  // The handles are collected first, because each destroyed window erases its own record from
  // g_wins and would upset a loop over it.
  std::vector<XvtWindow> wins;
  for (const AuthorWin& w : g_wins)
    if (w.pw == pw) wins.push_back(w.win);
  for (XvtWindow win : wins)
    if (win != NULL_WIN && xvt_vobj_is_valid(win)) WinDestroyKeepPlace(win);
  // Removes records that no destroy event took away, such as those whose window was already
  // invalid. Going backwards keeps the indexes still to be visited right after an erase.
  for (size_t i = g_wins.size(); i-- > 0;)
    if (g_wins[i].pw == pw) {
      if (XvtWindow* slot = SlotIn(g_wins[i]); slot && *slot == g_wins[i].win) *slot = NULL_WIN;
      g_wins.erase(g_wins.begin() + static_cast<long>(i));
    }
}

// Returns true for any dialog that edits one field, even when it holds nothing at the moment; then
// held is left empty. The position is given only if the field was the selection at the last Follow
// or Select Only.
bool FormDialogHeld(XvtWindow win, HeldElement* held) {
  const AuthorWin* w = Rec(win);
  if (!w || !held || SlotOf(w->kind) < 0) return false;
  *held = HeldElement{};
  if (w->runSelected && w->paraId >= 0) *held = HeldElement{w->paraId, w->start, w->end};
  return true;
}

void FormDialogsInstallHooks() {
  FormSetAskHook(
      [](const char* title, const char* c1, const char* c2, const char* c3, const char* text) {
        // The text goes through "%s", so a percent sign in it is shown as it is and not taken as a
        // format.
        return AlertBox(title, c1, c2, c3, nullptr, nullptr, "%s", text);
      },
      AppName());
}
