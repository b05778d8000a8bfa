// Controls of dialogs and windows: push buttons, check boxes, radio buttons,
// edit fields, static texts, list boxes, list buttons, list edits, group
// boxes, icons, scroll bars and the multi-line text edit.
//
// A control is a window handle of its own: xvt_vobj_set_title / get_title
// set and read its label or text, xvt_vobj_set_enabled / set_visible /
// move / destroy / set_data work on it, xvt_scr_set_focus_vobj gives it the
// keyboard focus. It reports to its window with E_CONTROL: v.ctl.id is its
// number, v.ctl.ci says what happened (an edit field's text change has
// focus_change false; its focus change has focus_change true and `active`
// telling gained or lost; a list box click has dbl_click false, a double
// click true; a scroll bar gives `what` and `pos`). Check boxes and radio
// buttons never tick themselves: the handler sets the state it wants.
#pragma once
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"

// Makes one control from a definition in a window; NULL_WIN on failure.
XvtWindow xvt_ctl_create_def(const XvtWinDef* def, XvtWindow win, XvtData data);
// The control with that number in a window, else NULL_WIN.
XvtWindow xvt_win_get_ctl(XvtWindow win, short id);
short xvt_ctl_get_id(XvtWindow ctl);
// The controls of a window in creation order (up to `max`); returns the count.
int xvt_win_get_ctls(XvtWindow win, XvtWindow* out, int max);

// Check boxes and radio buttons.
void xvt_ctl_set_checked(XvtWindow ctl, bool checked);
bool xvt_ctl_is_checked(XvtWindow ctl);
// Ticks `ctl` and unticks every other control of the group.
void xvt_ctl_check_radio_button(XvtWindow ctl, const XvtWindow* group, int count);

// Push buttons: whether Enter in the dialog presses it.
void xvt_ctl_set_default(XvtWindow ctl, bool is_default);

// Edit fields (and list edits): selection of characters first..last
// (last excluded; -1 means the end of the text).
void xvt_ctl_set_text_sel(XvtWindow ctl, int first, int last);
void xvt_ctl_get_text_sel(XvtWindow ctl, int* first, int* last);
// Edit fields: with a character other than 0 the field hides what is typed,
// showing a "*" for each character, and its text cannot be copied or cut
// from it; 0 shows the text again.
void xvt_ctl_set_password_char(XvtWindow ctl, char ch);
// Replaces the selection (at the caret: inserts) as typing would, so the
// field's own Undo takes it back; the caret ends after the new text.
void xvt_ctl_replace_text_sel(XvtWindow ctl, const char* text);
// The field's own Undo (or Redo); false when it has nothing to take back.
bool xvt_ctl_edit_undo(XvtWindow ctl, bool redo);

// The font of a control's text (the window's controls all at once with
// xvt_win_set_ctl_font).
void xvt_ctl_set_font(XvtWindow ctl, XvtFont font);
void xvt_win_set_ctl_font(XvtWindow win, XvtFont font);

// Lists: list boxes, list buttons and list edits. Rows are counted from 0;
// index -1 adds at the end (a sorted list puts the row in its place).
bool xvt_list_add(XvtWindow ctl, int index, const char* text);
bool xvt_list_rem(XvtWindow ctl, int index);
void xvt_list_clear(XvtWindow ctl);
int xvt_list_count_all(XvtWindow ctl);
// Copies at most size - 1 bytes and a NUL; null for a row that is not there.
char* xvt_list_get_elt(XvtWindow ctl, int index, char* buf, int size);
void xvt_list_set_sel(XvtWindow ctl, int index, bool selected);
bool xvt_list_is_sel(XvtWindow ctl, int index);
int xvt_list_count_sel(XvtWindow ctl);
// The first selected row, or -1.
int xvt_list_get_sel_index(XvtWindow ctl);

// Scroll bar controls.
void xvt_ctl_sbar_set_range(XvtWindow ctl, int min, int max);
void xvt_ctl_sbar_set_pos(XvtWindow ctl, int pos);
int xvt_ctl_sbar_get_pos(XvtWindow ctl);
void xvt_ctl_sbar_set_proportion(XvtWindow ctl, int proportion);

// Icon controls: the picture shown (the caller keeps the image).
void xvt_ctl_set_image(XvtWindow ctl, XvtImage image);

// Where icon controls get their pictures by number (the program's
// resources); the toolkit destroys each image after taking its pixels.
using XvtIconLoader = XvtImage (*)(long id);
void xvt_ctl_set_icon_loader(XvtIconLoader loader);

// Text and background colours of a control (0x00RRGGBB); the bar's fields
// and browsed form fields in a page use them.
void xvt_ctl_set_colors(XvtWindow ctl, XvtColor fore, XvtColor back);

// Multi-line text edits: whether long lines wrap at the control's width.
void xvt_ctl_set_word_wrap(XvtWindow ctl, bool wrap);
// The text of a multi-line text edit as it shows: each displayed line (a
// wrapped line counts as several) followed by a newline, the last one left
// off. At most size - 1 bytes and a NUL; the length copied.
int xvt_ctl_get_shown_lines(XvtWindow ctl, char* buf, int size);

// Metrics of the native controls, for laying them out in a page.
enum XvtCtlMetric : int {
  XVT_CTLM_RADIO = 1,     // side of a radio button without a label
  XVT_CTLM_CHECKBOX = 2,  // side of a check box without a label
  XVT_CTLM_LIST_ROW = 3,  // height of one row of a list box
  XVT_CTLM_LIST_FRAME = 4,  // what a list box's frame adds to the height of its rows
};
int xvt_ctl_get_metric(int which);

// The control drawn by its own painting into a new RGB image, each pixel
// made scale_x by scale_y pixels (for a printed or scaled page); the
// picture comes from the control's state, never from the screen. Null when
// the control has no size or memory runs out.
XvtImage xvt_ctl_render_image(XvtWindow ctl, int scale_x, int scale_y);

// The editing commands of a text control (edit field or multi-line text
// edit) done by the control itself, as its own keys do them; false when the
// control is no text control. A password field copies and cuts nothing.
enum XvtCtlEditOp : int {
  XVT_EDIT_COPY = 1,
  XVT_EDIT_CUT = 2,
  XVT_EDIT_PASTE = 3,
  XVT_EDIT_CLEAR = 4,
  XVT_EDIT_SELECT_ALL = 5,
  XVT_EDIT_UNDO = 6,
  XVT_EDIT_REDO = 7,
};
bool xvt_ctl_edit_op(XvtWindow ctl, int op);
