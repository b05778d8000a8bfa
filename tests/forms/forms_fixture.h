// Set-up of the forms tests: a page laid out in a real (off-screen) window,
// so its fields are native controls, with the forms layer's hooks in place
// and the window's control events and keys handed to the forms layer as the
// page pane does. Submissions are recorded instead of sent.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "base/encoding.h"
#include "base/namevalue.h"
#include "document/page.h"
#include "forms/forms.h"
#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "view/inline_object.h"
#include "view/draw.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/style.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

struct SentForm {
  std::string query;  // the pairs as the web layer encodes them
  bool post = false;
  std::string action;
  View* into = nullptr;
  bool newWindow = false;
};

inline std::vector<SentForm>& SentForms() {
  static std::vector<SentForm> sent;
  return sent;
}

inline View*& FixtureView() {
  static View* v = nullptr;
  return v;
}

// The pairs of a list without the GET form's "action?" in front.
inline std::string PairsOf(const NameValueList* list) {
  NameValueList* copy = nvlist_copy(list);
  copy->kind = 1;
  const char* q = formdata_to_query(copy);
  std::string s = q ? q : "";
  nvlist_free(copy);
  return s;
}

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    xvt_test_reset_boxes();
    StyleInit(nullptr);
    xvtk_font_set_test_override(true);
    ViewLineStateForgetAll();
    FormControlMetricsReset();
    FormsInstallViewHooks();
    FormsHooks h;
    h.send = [](NameValueList* list, View* into, bool newWindow, const char*) {
      SentForm s;
      s.query = PairsOf(list);
      s.post = list->kind != 0;
      s.action = list->value ? list->value : "";
      s.into = into;
      s.newWindow = newWindow;
      SentForms().push_back(s);
      nvlist_free(list);
    };
    FormsHooksInstall(h);
    SentForms().clear();
  }
  void TearDown() override {
    FixtureView() = nullptr;
    for (View* v : views) {
      XvtWindow pane = v->screenWindow;
      page_render::FreeView(v, v->topState);
      if (pane) xvt_vobj_destroy(pane);
    }
    views.clear();
    FixtureView() = nullptr;
    InlineObjectHooksInstall(InlineObjectHooks{});
    FormsHooksInstall(FormsHooks{});
    ViewLineStateForgetAll();
    while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
    xvtk_font_set_test_override(false);
    xvt_test_destroy_windows();
  }

  static long PaneEvents(XvtWindow win, XvtEvent* ev) {
    View* v = FixtureView();
    if (!v || v->win != win) return 0;
    if (ev->type == E_CONTROL) FormControlEvent(v, ev, ev->v.ctl.ci.win);
    if (ev->type == E_CHAR) FormControlEvent(v, ev, xvt_scr_get_focus_vobj());
    return 0;
  }

  // The page laid out in a window of width x height with url as its address.
  View* Show(const std::string& html, const char* url = "http://example.test/dir/page.html", int width = 600,
             int height = 400) {
    DocInfo* doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    if (url) {
      myfree(doc->url);
      doc->url = mystrdup(url);
    }
    View* v = ViewNew(doc);
    v->topState = new TopWindowState();
    XvtRect r{0, 0, static_cast<short>(height), static_cast<short>(width)};
    XvtWindow win = xvt_win_create(W_DOC, &r, "form", 0, xvt_test_app(), 0, PaneEvents, 0);
    page_render::UsePane(v, win, width, height);
    v->window = win;
    views.push_back(v);
    FixtureView() = v;
    ViewRelayout(v);
    Draw(v);
    return v;
  }
  // Drawing the page places its controls.
  static void Draw(View* v) {
    XvtRect all{0, 0, static_cast<short>(v->windowHeight), static_cast<short>(v->windowWidth)};
    ViewDrawRect(v, &all, true);
  }
  // A click on a control as the toolkit reports it to the page's window.
  static void Press(View* v, InlineObject* o) {
    XvtEvent ev;
    ev.type = E_CONTROL;
    ev.v.ctl.id = o->controlId;
    ev.v.ctl.ci.type = xvt_vobj_get_type(o->nativeControl);
    ev.v.ctl.ci.win = o->nativeControl;
    PaneEvents(v->win, &ev);
  }

  // The first FORM vpara of the view.
  static vpara* FirstForm(vpara* vp) {
    for (; vp; vp = vp->next) {
      if (vp->para && vp->para->code == TAG_FORM) return vp;
      if (vpara* f = FirstForm(vp->firstChild)) return f;
    }
    return nullptr;
  }
  static InlineObject* Field(vpara* form, const char* name) {
    for (int i = 0; form && i < form->objectCount; ++i)
      if (form->objects[i].name && std::string(form->objects[i].name) == name) return &form->objects[i];
    return nullptr;
  }
  static std::string Text(InlineObject* o) {
    char buf[4097] = "";
    if (o && o->nativeControl) xvt_vobj_get_title(o->nativeControl, buf, sizeof buf);
    return buf;
  }

  std::vector<View*> views;
};
