// Forms of a browsed page. A form has no record of its own: it is the FORM
// paragraph's vpara, and its fields are the inline objects in that vpara's
// array, in the order of their tags in the page. Every native control
// carries the FORM vpara as its data, so an event leads straight to its form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"
#include "view/inline_object.h"

struct View;
struct vpara;
struct NameValueList;
struct XvtEvent;

// ---- Controls ---------------------------------------------------------------

// The toolkit's measures the layout of controls is made from (measured once
// a run; tests may measure again after changing the fonts).
struct FormMetrics {
  int radioSize = 0;
  int checkboxSize = 0;
  int controlHeight = 0;  // edit fields, buttons and the closed drop-down list
  int listRowHeight = 0;
  int listFrame = 0;      // what a list box's frame adds to its rows
  int scrollBarWidth = 0;
  int systemAscent = 0;   // 10-point "system"
  int systemN = 0;        // width of "n" in it
  int courierLine = 0;    // 12-point "Courier": leading + ascent + descent
  int courierN = 0;
};
const FormMetrics& FormControlMetrics();
void FormControlMetricsReset();

// The FORM vpara at or above vp; null outside a form.
vpara* FormOf(vpara* vp);

InlineObjectKind FormControlKindOf(const char* item);
// Makes the field of a tag item in the FORM above tagVp (a picture of it in
// a printed view); null outside a form.
InlineObject* FormControlCreate(View* view, vpara* tagVp, const char* item, InlineObjectKind kind,
                                const char* name, const char* value, bool noLoad);
// The field of the form above vp whose tag lies at `offset` of vp's text.
InlineObject* FormFindControlAt(vpara* vp, int32_t offset);
// A field of the form above vp (of vp itself for images) by kind (13: any),
// NAME and, for radio buttons, check boxes and buttons, VALUE.
InlineObject* FormFindControlByName(vpara* vp, InlineObjectKind kind, const char* name, const char* value);
// Moves a field's control to its place in window coordinates; out of sight
// (at -16000) when that is beyond +-16000.
void FormControlPlace(View* view, InlineObject* obj, int32_t scrollY, int32_t scrollX);
void FormControlDestroy(XvtWindow control, InlineObjectKind kind);
// A picture of the live field at the same tag in another view of the page,
// for a printed view.
InlineObject* FormControlPicture(View* view, vpara* formVp, const char* item, InlineObjectKind kind,
                                 const char* name, const char* value, vpara* tagVp);

// The rows of the SELECT at `item` (the end of its paragraph's text at
// `end`): each row's text, whether OPTION said SELECTED, its VALUE if any.
struct FormOption {
  std::string text;
  bool selected = false;
  bool hasValue = false;
  std::string value;
};
std::vector<FormOption> FormOptionList(const char* item, const char* end, bool* hasValues);
// The text a TEXTAREA starts with: after its item up to the next item.
std::string TextAreaFill(const char* item, const char* end);
// MIN, MAX and VALUE of a range field put into its scroll bar.
void FormRangeSetup(XvtWindow control, const char* item);

// The forms layer's services of the page view, installed at start-up.
void FormsInstallViewHooks();

// ---- Browsing ----------------------------------------------------------------

// The page pane's handler calls it for control events of its controls and
// for Enter or Tab while one of them has the focus; true when it was one.
bool FormControlEvent(View* view, XvtEvent* ev, XvtWindow control);
void FormTextFieldLimit(InlineObject* obj);
void FormFieldChangedByPaste(View* view, XvtWindow control);
// A range field's scroll bar moved (line, page, thumb).
void FormRangeScroll(XvtWindow control, int what, int pos);
void FormRadioCheck(vpara* formVp, InlineObject* radio);
void FormRadioUncheck(XvtWindow control);
void FormResetToDefaults(vpara* formVp);
// Puts one field's default back; returns the point after its item.
const char* FormResetControl(vpara* vp, const char* item, const char* end);
// The field whose control that is, among the view's objects (and the form
// it belongs to); null for any other window.
InlineObject* FormObjectOfControl(View* view, XvtWindow control, vpara** form);
// 1 when a click at a window point hit an image input, or an ISMAP image
// inside a form, and the form was sent.
int FormClickImage(View* view, int32_t windowX, int32_t windowY);

// ---- Submission ----------------------------------------------------------------

bool FormIsIndexOnly(vpara* formVp);
void FormAddField(NameValueList* list, const char* name, const char* value);
// Builds the pairs of a form into the view's pending submission.
void FormBuildSubmission(vpara* formVp, const char* imageName, int clickX, int clickY, View* view);
void FormSubmit(vpara* formVp, const char* imageName, int clickX, int clickY, View* view,
                InlineObject* button);
// Keeps the values of the view's current form before its page is left.
void FormStashValues(View* view);
void FormRestoreValues(View* view, const NameValueList* list, vpara* formVp);
// The view is shown again: its kept values go back into their form.
void FormViewActivated(View* view);

// What the forms layer asks of the windows above it (installed at start-up).
struct FormsHooks {
  // The page window of the view holds the focus now (a control took it).
  void (*gotFocus)(View* view) = nullptr;
  // The "No reply address" question before a form goes to a mailto: URL.
  void (*mailtoWarning)(const char* url) = nullptr;
  // Sends a built list (taken) into a view (null: a new window); unset,
  // the request layer's SubmitFormToWindow sends it.
  void (*send)(NameValueList* list, View* into, bool newWindow, const char* referer) = nullptr;
};
void FormsHooksInstall(const FormsHooks& hooks);
const FormsHooks& FormsHooksGet();
