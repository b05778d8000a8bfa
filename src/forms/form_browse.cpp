// What the user does with a browsed form: clicks, keys and edits on its
// controls, radio groups, MAXLENGTH, the Reset button and clicks on image
// inputs and ISMAP images inside a form.
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "forms/forms.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "view/caret.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

FormsHooks formsHooks;

bool IsItem(const char* p) { return p && static_cast<unsigned char>(*p) == kTagByte; }

// Only the non-zero return counts; the small buffer is scratch space and its text is thrown away.
bool HasAttr(const char* item, const char* name) {
  char buf[8];
  return html_item_attr(item, buf, sizeof buf, name) != 0;
}

// Counts multi-line areas and password fields as well, so a form with one text field and one text
// area has two entries and Enter does not send it.
bool IsTextEntry(InlineObjectKind k) { return k == kObjText || k == kObjPassword || k == kObjTextArea; }

void GotFocus(View* view) {
  if (formsHooks.gotFocus) formsHooks.gotFocus(view);
}

// Searches depth first: a paragraph's own objects, then its children, then its next sibling. On a
// hit, `form` receives the paragraph that holds the object, which the caller still has to turn
// into the form with FormOf; without a hit it stays untouched.
InlineObject* FindIn(vpara* vp, XvtWindow control, vpara** form) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].nativeControl == control) {
        if (form) *form = vp;
        return &vp->objects[i];
      }
    if (InlineObject* o = FindIn(vp->firstChild, control, form)) return o;
  }
  return nullptr;
}

// Every tag item of the paragraphs at and below vp, children before the
// next sibling.
void ResetWalk(vpara* vp) {
  for (; vp; vp = vp->next) {
    Para* p = vp->para;
    if (p && p->text) {
      const char* end = p->text + p->length;
      for (const char* t = p->text; t < end && *t;) {
        if (!IsItem(t)) {
          ++t;
          continue;
        }
        // The returned pointer is past the whole item, which moves the loop on and keeps bytes
        // inside a tag from being scanned as text. OPTION items after a SELECT come through here
        // too and are merely stepped over.
        t = FormResetControl(vp, t, end);
      }
    }
    ResetWalk(vp->firstChild);
  }
}

// The image input or ISMAP image in a form under a document point.
bool ClickWalk(View* view, vpara* vp, int32_t x, int32_t y) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i) {
      InlineObject& o = vp->objects[i];
      if (o.kind != kObjImageInput && !(o.kind == kObjImage && (o.flags & kObjIsmap))) continue;
      // The sums are made in 64 bits so that large coordinates cannot overflow. The margins are
      // not clickable: with x 100, width 60 and hspace 5, the range is 105 up to but not including
      // 155, so a click at 105 gives dx 0 and one at 154 gives dx 49.
      const int64_t left = int64_t{o.x} + o.hspace, right = int64_t{o.x} + o.width - o.hspace;
      const int64_t top = int64_t{o.y} + o.vspace, bottom = int64_t{o.y} + o.height - o.vspace;
      if (x < left || x >= right || y < top || y >= bottom) continue;
      vpara* form = FormOf(vp);
      // An image outside any form does not end the search; a later image under the same point may
      // still take the click.
      if (!form) continue;
      const int dx = static_cast<int>(x - left), dy = static_cast<int>(y - top);
      if (o.kind == kObjImageInput) {
        const std::string name = o.name ? o.name : "";
        FormSubmit(form, name.c_str(), dx, dy, view, nullptr);
      } else {
        // An ISMAP image passes an empty name, unlike the null that the Enter key and the Submit
        // button pass.
        FormSubmit(form, "", dx, dy, view, nullptr);
      }
      return true;
    }
    if (ClickWalk(view, vp->firstChild, x, y)) return true;
  }
  return false;
}

}  // namespace

void FormsHooksInstall(const FormsHooks& hooks) { formsHooks = hooks; }
const FormsHooks& FormsHooksGet() { return formsHooks; }

InlineObject* FormObjectOfControl(View* view, XvtWindow control, vpara** form) {
  if (!view || !control) return nullptr;
  vpara* holder = nullptr;
  InlineObject* o = FindIn(view->vparaRoot, control, &holder);
  // FormOf may find no form, so a caller can get an object together with a null form and has to
  // test both.
  if (o && form) *form = FormOf(holder);
  return o;
}

bool FormControlEvent(View* view, XvtEvent* ev, XvtWindow control) {
  if (!view || !ev || !control || control == view->win) return false;
  // Only Enter and Tab, and control events of form controls, are the
  // form's: other keys typed into the page never look for a field.
  if (ev->type == E_CHAR && ev->v.chr.ch != 13 && ev->v.chr.ch != 9 && ev->v.chr.ch != K_BTAB) return false;
  if (ev->type == E_CONTROL && ev->v.ctl.id < 1000) return false;
  if (ev->type != E_CHAR && ev->type != E_CONTROL) return false;
  vpara* form = nullptr;
  InlineObject* obj = FormObjectOfControl(view, control, &form);
  // False leaves the event to the caller; from here on every path returns true.
  if (!obj || !form) return false;
  if (ev->type == E_CHAR) {
    const int ch = ev->v.chr.ch;
    // 1. Enter in the only text field of a form sends it.
    if (ch == 13) {
      int entries = 0;
      for (int i = 0; i < form->objectCount; ++i) entries += IsTextEntry(form->objects[i].kind);
      if (entries == 1) {
        FormSubmit(form, nullptr, 0, 0, view, nullptr);
        return true;
      }
    }
    // 2. Tab and Enter move to the next text field (Shift+Tab back), round
    // to the first (the last).
    view->currentForm = form;
    const int at = static_cast<int>(obj - form->objects);
    const int n = form->objectCount;
    const bool back = ch == K_BTAB;
    for (int step = 1; step < n; ++step) {
      // Adding n before the remainder keeps it from going negative. With n = 4, going back from 0
      // tries 3, 2, 1 and going forward from 3 tries 0, 1, 2. The start itself is never tried, so
      // with no other field the focus stays, yet the key still counts as handled.
      const int j = back ? (at - step + n) % n : (at + step) % n;
      InlineObject& o = form->objects[j];
      if ((o.kind == kObjText || o.kind == kObjPassword) && o.nativeControl) {
        xvt_scr_set_focus_vobj(o.nativeControl);
        GotFocus(view);
        break;
      }
    }
    return true;
  }
  const XvtControlInfo& ci = ev->v.ctl.ci;
  // 3. The recorded focused edit control lost the focus.
  if (ci.focus_change && !ci.active && view->focusMemory == control) view->focusMemory = NULL_WIN;
  // 4. The control's form becomes the current one; the control acts.
  view->currentForm = form;
  // Gaining or losing the focus arrives as a control event too, hence the focus_change tests:
  // without them, just moving through a check box would flip it and reaching Reset would clear the
  // form. Cases that break go on to ViewDropFocus; Submit and the text kinds return ahead of it.
  switch (obj->kind) {
    case kObjSelect:
      GotFocus(view);
      break;
    case kObjRange:
      FormRangeScroll(control, ci.what, ci.pos);
      break;
    case kObjSubmit:
      if (!ci.focus_change) FormSubmit(form, nullptr, 0, 0, view, obj);
      return true;
    case kObjReset:
      if (!ci.focus_change) FormResetToDefaults(form);
      break;
    case kObjRadio:
      if (!ci.focus_change) FormRadioCheck(form, obj);
      GotFocus(view);
      break;
    case kObjCheckbox:
      if (!ci.focus_change) xvt_ctl_set_checked(control, !xvt_ctl_is_checked(control));
      GotFocus(view);
      break;
    case kObjText:
    case kObjPassword:
    case kObjTextArea:
      if (!ci.focus_change) {
        if (obj->maxLength > 0 && obj->kind != kObjTextArea) FormTextFieldLimit(obj);
      } else if (ci.active) {
        GotFocus(view);
      }
      return true;
    default:
      break;
  }
  ViewDropFocus(view);
  return true;
}

void FormTextFieldLimit(InlineObject* obj) {
  if (!obj || !obj->nativeControl || obj->maxLength <= 0) return;
  char text[801];
  xvt_vobj_get_title(obj->nativeControl, text, sizeof text);
  if (static_cast<int>(std::strlen(text)) <= obj->maxLength) return;
  // The length test above proves this index lies inside the string. With maxLength 10 and 12
  // characters typed, the first 10 stay and the caret goes to position 10.
  text[obj->maxLength] = '\0';
  xvt_vobj_set_title(obj->nativeControl, text);
  xvt_ctl_set_text_sel(obj->nativeControl, obj->maxLength, obj->maxLength);  // the caret at the end
  xvt_scr_beep();
}

void FormFieldChangedByPaste(View* view, XvtWindow control) {
  InlineObject* obj = FormObjectOfControl(view, control, nullptr);
  // A text area is left alone here, as it is for typed input; a control that is not found gives
  // null and is ignored.
  if (obj && (obj->kind == kObjText || obj->kind == kObjPassword)) FormTextFieldLimit(obj);
}

void FormRangeScroll(XvtWindow control, int what, int pos) {
  if (!control) return;
  // Steps are relative to the current position: from 37, a page down gives 47 and a line up 36.
  // Only the thumb codes use `pos`, and an unknown code returns before anything is written.
  int p = xvt_ctl_sbar_get_pos(control);
  switch (what) {
    case XVT_SC_LINE_UP: p -= 1; break;
    case XVT_SC_LINE_DOWN: p += 1; break;
    case XVT_SC_PAGE_UP: p -= 10; break;
    case XVT_SC_PAGE_DOWN: p += 10; break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMBTRACK: p = pos; break;
    default: return;
  }
  xvt_ctl_sbar_set_pos(control, p);  // the scroll bar keeps it in its range
}

// Ticks one button and clears the rest of its group. A null form is ignored, which
// FormResetControl relies on when it passes on the result of FormOf untested.
void FormRadioCheck(vpara* formVp, InlineObject* radio) {
  if (!formVp || !radio || !radio->nativeControl) return;
  std::vector<XvtWindow> group;
  const char* name = radio->name ? radio->name : "";
  for (int i = 0; i < formVp->objectCount; ++i) {
    InlineObject& o = formVp->objects[i];
    // The group includes the clicked button itself. Names are compared with case, and buttons
    // without a name count as one group under the empty name.
    if (o.kind == kObjRadio && o.nativeControl && std::strcmp(o.name ? o.name : "", name) == 0)
      group.push_back(o.nativeControl);
  }
  xvt_ctl_check_radio_button(radio->nativeControl, group.data(), static_cast<int>(group.size()));
}

void FormRadioUncheck(XvtWindow control) {
  // The toolkit here unticks one radio button by itself.
  if (control) xvt_ctl_set_checked(control, false);
}

// Puts one control back to what its tag says and returns the position after the tag on every path,
// since the callers' loops advance by it. `item` must point into the text of vp's paragraph, and
// `end` bounds the reading of what follows a SELECT or TEXTAREA.
const char* FormResetControl(vpara* vp, const char* item, const char* end) {
  const char* after = item + html_item_len(item);
  const int code = html_item_code(item);
  if (code != TAG_INPUT && code != TAG_SELECT && code != TAG_TEXTAREA) return after;
  // The control is looked up by the offset of its tag in the paragraph text.
  InlineObject* obj = FormFindControlAt(vp, static_cast<int32_t>(item - vp->para->text));
  if (!obj || !obj->nativeControl) return after;
  XvtWindow c = obj->nativeControl;
  char value[400];
  const bool hasValue = html_item_attr(item, value, sizeof value, "VALUE") != 0;
  // Without VALUE a text field is reset to empty.
  if (!hasValue) value[0] = '\0';
  switch (obj->kind) {
    case kObjCheckbox:
      xvt_ctl_set_checked(c, HasAttr(item, "CHECKED"));
      break;
    case kObjRadio:
      // If several buttons of a group carry CHECKED, the last one in the walk wins, because each
      // call clears the others.
      if (HasAttr(item, "CHECKED")) {
        vpara* form = FormOf(vp);
        FormRadioCheck(form, obj);
      } else if (xvt_ctl_is_checked(c)) {
        FormRadioUncheck(c);
      }
      break;
    case kObjRange:
      FormRangeSetup(c, item);
      break;
    case kObjText:
    case kObjPassword:
      xvt_vobj_set_title(c, value);
      break;
    case kObjTextArea:
      // The default of a TEXTAREA is the text after its tag, while an INPUT shown as a text area
      // has it in VALUE.
      if (code == TAG_TEXTAREA) {
        xvt_vobj_set_title(c, TextAreaFill(item, end).c_str());
      } else {
        xvt_vobj_set_title(c, value);
      }
      break;
    case kObjSelect: {
      const int rows = xvt_list_count_all(c);
      // Everything is deselected first; otherwise rows the user picked in a MULTIPLE list would
      // survive the reset.
      for (int i = 0; i < rows; ++i) xvt_list_set_sel(c, i, false);
      const std::vector<FormOption> options = FormOptionList(item, end, nullptr);
      bool any = false;
      for (size_t i = 0; i < options.size() && static_cast<int>(i) < rows; ++i)
        if (options[i].selected) {
          xvt_list_set_sel(c, static_cast<int>(i), true);
          any = true;
        }
      // A single-choice list must show a choice, so with three options and none selected row 0 is
      // taken; a MULTIPLE list stays without one.
      if (!any && !HasAttr(item, "MULTIPLE") && rows > 0) xvt_list_set_sel(c, 0, true);
      break;
    }
    default:
      break;
  }
  return after;
}

void FormResetToDefaults(vpara* formVp) {
  if (!formVp) return;
  // The FORM paragraph's own text, then everything below it.
  Para* p = formVp->para;
  if (p && p->text) {
    const char* end = p->text + p->length;
    for (const char* t = p->text; t < end && *t;) t = IsItem(t) ? FormResetControl(formVp, t, end) : t + 1;
  }
  // The walk starts at the first child because ResetWalk also follows siblings: started at the
  // form itself, it would reset the controls of the paragraphs after it.
  ResetWalk(formVp->firstChild);
}

int FormClickImage(View* view, int32_t windowX, int32_t windowY) {
  if (!view) return 0;
  // Object positions are in document coordinates, so the scroll offset is added: window y 30 with
  // scrollY 200 tests document y 230.
  const int32_t x = windowX + view->scrollX, y = windowY + view->scrollY;
  return ClickWalk(view, view->vparaRoot, x, y) ? 1 : 0;
}
