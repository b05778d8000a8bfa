// The submission of a browsed form: which values go under which names in
// which order, by which method, to which URL and into which window; and the
// values of the last form touched, kept so that the page shows them again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "base/namevalue.h"
#include "crud/crud_util.h"
#include "crud/queries.h"
#include "document/page.h"
#include "document/urls.h"
#include "forms/forms.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "transfer/fetch.h"
#include "view/position.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Collects the values of a form's fields into a name and value list, sends it to the form's
// action, and puts kept values back into the fields. BuildInto makes the list and leaves it on the
// view as pendingSubmit, together with the form's id. FormSubmit adds the pressed button to that
// list and sends a copy, while FormStashValues only keeps it. FormViewActivated later finds the
// form by the id and refills it. The view owns the list, and each new build frees the one before.
constexpr int kTextLimit = 4096;

// An absent attribute and an empty one both give an empty string. Where the difference matters, as
// for ACTION and TARGET, FormHasAttr is asked first.
std::string FormAttr(const vpara* formVp, const char* name, int size) {
  const char* attrs = formVp && formVp->para ? formVp->para->Attrs() : nullptr;
  if (!attrs) return {};
  std::vector<char> buf(static_cast<size_t>(size));
  if (!html_attr(attrs, TAG_FORM, buf.data(), size, name)) return {};
  return buf.data();
}

bool FormHasAttr(const vpara* formVp, const char* name) {
  const char* attrs = formVp && formVp->para ? formVp->para->Attrs() : nullptr;
  char buf[8];
  return attrs && html_attr(attrs, TAG_FORM, buf, sizeof buf, name);
}

std::string ControlText(XvtWindow c) {
  // One byte more than the limit leaves room for the closing null. The buffer starts as zeros, so
  // it reads as empty text if nothing is written.
  std::vector<char> buf(kTextLimit + 1);
  xvt_vobj_get_title(c, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

// The item a field was made from.
const char* ObjectItem(const InlineObject& o) {
  // The offset is checked against the text before it is used, and the byte there must start an
  // item; callers have to handle null.
  if (!o.para || !o.para->text || o.offset < 0 || o.offset >= o.para->length) return nullptr;
  const char* p = o.para->text + o.offset;
  return static_cast<unsigned char>(*p) == kTagByte ? p : nullptr;
}

// False means only that the object does not lead back to a SELECT tag. A row out of range or an
// option without VALUE returns true and leaves `text` as it was, so the caller's shown text is
// what gets submitted.
bool SelectRowValue(const InlineObject& o, int row, std::string* text) {
  const char* item = ObjectItem(o);
  if (!item || html_item_code(item) != TAG_SELECT) return false;
  const std::vector<FormOption> rows = FormOptionList(item, o.para->text + o.para->length, nullptr);
  if (row < 0 || row >= static_cast<int>(rows.size())) return true;
  if (rows[static_cast<size_t>(row)].hasValue) *text = rows[static_cast<size_t>(row)].value;
  return true;
}

// Whatever is neither a web address nor a mail address counts as local. A null address does not.
bool LocalTarget(const char* url) { return url && !crud_is_web_url(url) && !skip_prefix("mailto:", url); }

}  // namespace

// True when a single text field is the only one besides buttons and hidden fields. `text` reflects
// the last field counted, which is enough because the count must be 1.
bool FormIsIndexOnly(vpara* formVp) {
  if (!formVp) return false;
  int count = 0;
  bool text = false;
  for (int i = 0; i < formVp->objectCount; ++i) {
    const InlineObjectKind k = formVp->objects[i].kind;
    if (k == kObjSubmit || k == kObjReset || k == kObjHidden) continue;
    ++count;
    text = k == kObjText;
  }
  return count == 1 && text;
}

// Encodes a copy, because html_str_to_net changes its argument in place. A null value becomes
// empty text, while a null name is passed on as it is; the ISINDEX case uses that.
void FormAddField(NameValueList* list, const char* name, const char* value) {
  if (!list) return;
  char* v = mystrdup(value ? value : "");
  html_str_to_net(v);
  nvlist_add(list, name, v, 0, 0);
  myfree(v);
}

namespace {
void BuildInto(vpara* formVp, const char* imageName, int clickX, int clickY, View* view, bool abortFetches);
}

void FormBuildSubmission(vpara* formVp, const char* imageName, int clickX, int clickY, View* view) {
  BuildInto(formVp, imageName, clickX, clickY, view, true);
}

namespace {
// Works through the form in steps and hands over the list only at the end, so the view's earlier
// list stays until the new one is complete. A null `imageName` means that no image was clicked.
void BuildInto(vpara* formVp, const char* imageName, int clickX, int clickY, View* view, bool abortFetches) {
  if (!formVp || !formVp->para || !view) return;
  DocInfo* doc = view->doc;
  const char* pageUrl = doc && doc->url ? doc->url : "";
  // 1. The method.
  const std::string method = FormAttr(formVp, "METHOD", kTextLimit);
  // Every other METHOD, and a missing one, counts as GET.
  const bool post = mystricmp(method.c_str(), "POST") == 0;
  // 2. The action: resolved against the page; the page itself without one
  // (less its query, which the form's pairs take the place of).
  std::string action;
  int32_t formId = formVp->para->id;
  if (FormHasAttr(formVp, "ACTION")) {
    std::string frag;
    action = UrlResolveString(FormAttr(formVp, "ACTION", kTextLimit).c_str(), pageUrl, doc ? doc->baseHref : nullptr,
                              &frag);
  } else {
    action = pageUrl;
    // Marks a list built without ACTION; FormViewActivated does not restore from a list with this
    // id.
    formId = -1;
    // For "page.html?a=1#top" a GET leaves "page.html" and a POST leaves "page.html?a=1".
    const size_t cut = action.find_first_of(post ? "#" : "?#");
    if (cut != std::string::npos) action.resize(cut);
  }
  // The action is stored as the list's own value, and FormSubmit reads the target from there.
  NameValueList* list = nvlist_new(imageName, action.c_str(), 8);
  list->kind = post ? 1 : 0;
  // 3. The fields in the order of their tags.
  for (int i = 0; i < formVp->objectCount; ++i) {
    InlineObject& o = formVp->objects[i];
    const char* name = o.name ? o.name : "";
    XvtWindow c = o.nativeControl;
    switch (o.kind) {
      case kObjRadio:
      case kObjCheckbox:
        // An unchecked button adds no pair at all, and a checked one without a value sends "on".
        if (c && xvt_ctl_is_checked(c)) FormAddField(list, name, o.value ? o.value : "on");
        break;
      case kObjRange:
        if (c) FormAddField(list, name, std::to_string(xvt_ctl_sbar_get_pos(c)).c_str());
        break;
      case kObjPassword:
        if (c) FormAddField(list, name, ControlText(c).c_str());
        break;
      case kObjText:
        if (!c) break;
        // A GET form with just an ISINDEX field sends its text without a name. FormRestoreValues
        // turns the missing name back into "ISINDEX".
        if (!post && mystricmp(name, "ISINDEX") == 0 && FormIsIndexOnly(formVp))
          FormAddField(list, nullptr, ControlText(c).c_str());
        else
          FormAddField(list, name, ControlText(c).c_str());
        break;
      case kObjSelect: {
        if (!c) break;
        const int rows = xvt_list_count_all(c);
        // Each selected row adds a pair of its own under the same name, so a multiple choice of
        // three rows gives three pairs.
        for (int r = 0; r < rows; ++r) {
          if (!xvt_list_is_sel(c, r)) continue;
          char row[kTextLimit];
          // Starts with the text shown in the row; SelectRowValue replaces it only if the option
          // has a VALUE.
          std::string text = xvt_list_get_elt(c, r, row, sizeof row) ? row : "";
          if (!SelectRowValue(o, r, &text)) ReportInternalError("Expected a SELECT tag");
          FormAddField(list, name, text.c_str());
        }
        break;
      }
      case kObjTextArea: {
        if (!c) break;
        std::vector<char> buf(kTextLimit + 1);
        xvt_ctl_get_shown_lines(c, buf.data(), static_cast<int>(buf.size()));
        FormAddField(list, name, buf.data());
        break;
      }
      case kObjHidden:
        FormAddField(list, name, o.value ? o.value : "");
        break;
      // Submit and reset buttons add nothing here. FormSubmit adds the one that was pressed, so
      // the others are not sent.
      default:
        break;
    }
  }
  // 4. The point clicked in an image.
  if (imageName) {
    char n[128];
    // An image named "map" gives "map.x" and "map.y", and an empty name gives "x" and "y". The cut
    // at 90 characters keeps the name and its ending inside the buffer.
    if (*imageName) std::snprintf(n, sizeof n, "%.90s.x", imageName);
    else std::snprintf(n, sizeof n, "x");
    FormAddField(list, n, std::to_string(clickX).c_str());
    if (*imageName) std::snprintf(n, sizeof n, "%.90s.y", imageName);
    else std::snprintf(n, sizeof n, "y");
    FormAddField(list, n, std::to_string(clickY).c_str());
  }
  // 5. The window's fetches give way; the list is the view's now.
  // (Values kept while the page is left leave its fetches alone: the next
  // page may be arriving.)
  if (abortFetches && view->window) AbortWindowRequests(view, 3, nullptr);
  // The old list ends here, so a pointer taken from pendingSubmit must not be held across a build.
  nvlist_free(view->pendingSubmit);
  view->pendingSubmit = list;
  view->pendingFormId = formId;
  // With no current form FormStashValues does nothing, so it cannot replace the list just built
  // until a form becomes current again.
  view->currentForm = nullptr;
}
}  // namespace

// Builds the list first, since the checks below need the resolved action. The button is added
// after the fields, and the list is sent last.
void FormSubmit(vpara* formVp, const char* imageName, int clickX, int clickY, View* view, InlineObject* button) {
  if (!formVp || !view) return;
  FormBuildSubmission(formVp, imageName, clickX, clickY, view);
  NameValueList* list = view->pendingSubmit;
  if (!list || !list->value) return;
  const char* action = list->value;
  DocInfo* doc = view->doc;
  const char* pageUrl = doc && doc->url ? doc->url : nullptr;
  // Form data from a page of a server never goes to a local file.
  if (pageUrl && crud_is_web_url(pageUrl) && LocalTarget(action)) {
    char msg[400];
    // Both addresses are cut to 150 characters, so the message fits in the buffer with its end
    // intact.
    std::snprintf(msg, sizeof msg, "The form of %.150s may not be sent to the local %.150s.", pageUrl, action);
    xvt_dm_post_error("%s", msg);
    return;
  }
  // 2. A mail form asks once about the reply address.
  if (skip_prefix("mailto:", action) && FormsHooksGet().mailtoWarning) FormsHooksGet().mailtoWarning(action);
  // 3. The button pressed goes last.
  if (button && button->name && *button->name)
    FormAddField(list, button->name, button->value ? button->value : "submit");
  // 4. Into the frame or window TARGET names; without it, this view.
  View* into = view;
  int flags = 0;
  if (FormHasAttr(formVp, "TARGET")) {
    const std::string target = FormAttr(formVp, "TARGET", 100);
    View* t = FrameResolveTarget(view, target.c_str());
    // A name that matches no view asks for a new window. A result that means "load here", or this
    // very view, leaves `into` as it is.
    if (!t) {
      flags = kOpenNewWindow;
    } else if (t != FrameLoadHere() && t != view) {
      into = t;
      FrameActivate(into);  // the frame that loads is the active one, as for a link
    }
  }
  // 5. A copy goes; the view keeps the list it built.
  if (FormsHooksGet().send) FormsHooksGet().send(nvlist_copy(list), flags ? nullptr : into, flags != 0, pageUrl);
  else SubmitFormToWindow(nvlist_copy(list), into, flags, pageUrl);
}

// Keeps the values of the form last made current, without an image point and without stopping
// fetches. It does nothing if no form is current.
void FormStashValues(View* view) {
  if (!view || !view->currentForm) return;
  vpara* form = FormOf(static_cast<vpara*>(view->currentForm));
  if (!form) return;
  BuildInto(form, nullptr, 0, 0, view, false);
}

// Works from the list alone: it clears the choices, applies each pair, then gives single-choice
// lists a row if they ended without one.
void FormRestoreValues(View* view, const NameValueList* list, vpara* formVp) {
  (void)view;
  if (!list || !formVp || formVp->objectCount == 0) return;
  // 1. Selections and check boxes start empty.
  for (int i = 0; i < formVp->objectCount; ++i) {
    InlineObject& o = formVp->objects[i];
    if (!o.nativeControl) continue;
    // The list names only what was chosen. Without this step a box or row the reader had switched
    // off would come back as its tag first set it.
    if (o.kind == kObjSelect) {
      const int rows = xvt_list_count_all(o.nativeControl);
      for (int r = 0; r < rows; ++r) xvt_list_set_sel(o.nativeControl, r, false);
    } else if (o.kind == kObjCheckbox) {
      xvt_ctl_set_checked(o.nativeControl, false);
    }
  }
  // 2. Each pair back into its field.
  for (int i = 0; i < list->count; ++i) {
    const NameValue& e = list->entries[i];
    const char* value = e.value ? e.value : "";
    // The value goes along to pick the right button among radio buttons or check boxes of one
    // name. Pairs without a matching native control are passed over, such as the point of an image
    // click.
    InlineObject* o = FormFindControlByName(formVp, kObjAnyKind, e.name ? e.name : "ISINDEX", value);
    if (!o || !o->nativeControl) continue;
    XvtWindow c = o->nativeControl;
    switch (o->kind) {
      case kObjRadio:
        FormRadioCheck(formVp, o);
        break;
      case kObjCheckbox:
        xvt_ctl_set_checked(c, true);
        break;
      case kObjRange:
        xvt_ctl_sbar_set_pos(c, std::atoi(value));
        break;
      case kObjSelect: {
        const char* item = ObjectItem(*o);
        // The markup's VALUE is tried first and the shown text second, the same preference as when
        // the list was built. A saved "r" finds the option "Red" with VALUE "r"; without a VALUE
        // the saved "Red" is found by its text.
        int row = -1;
        if (item) {
          const std::vector<FormOption> rows = FormOptionList(item, o->para->text + o->para->length, nullptr);
          for (size_t r = 0; r < rows.size() && row < 0; ++r)
            if (rows[r].hasValue && rows[r].value == value) row = static_cast<int>(r);
        }
        const int n = xvt_list_count_all(c);
        for (int r = 0; r < n && row < 0; ++r) {
          char text[kTextLimit];
          if (xvt_list_get_elt(c, r, text, sizeof text) && std::strcmp(text, value) == 0) row = r;
        }
        // Adds to the selection made by earlier pairs, so several pairs of one name restore a
        // multiple choice.
        if (row >= 0) xvt_list_set_sel(c, row, true);
        break;
      }
      case kObjText:
      case kObjPassword:
      case kObjTextArea:
        // Typed text goes back as text: a text control never reads markup.
        xvt_vobj_set_title(c, value);
        break;
      default:
        break;
    }
  }
  // 3. A drop-down list always shows a row.
  for (int i = 0; i < formVp->objectCount; ++i) {
    InlineObject& o = formVp->objects[i];
    if (o.kind != kObjSelect || !o.nativeControl || xvt_list_count_sel(o.nativeControl) > 0) continue;
    const char* item = ObjectItem(o);
    char buf[8];
    // The test is for MULTIPLE and not for SIZE, so an open single-choice list also falls back to
    // its first row. A MULTIPLE list may stay empty.
    if (!(item && html_item_attr(item, buf, sizeof buf, "MULTIPLE")) && xvt_list_count_all(o.nativeControl) > 0)
      xvt_list_set_sel(o.nativeControl, 0, true);
  }
}

void FormViewActivated(View* view) {
  if (!view) return;
  // An id of -1 means the list was built for a form without ACTION, and its fields are left alone.
  if (view->pendingSubmit && view->pendingFormId != -1) {
    // The form is looked up by its paragraph id, so no vpara pointer has to outlive a new layout.
    // If it is not found, nothing is restored.
    vpara* form = ViewFindVpara(view, nullptr, view->pendingFormId);
    if (form) FormRestoreValues(view, view->pendingSubmit, form);
  }
  view->currentForm = nullptr;
}
