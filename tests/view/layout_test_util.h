// Shared set-up of the layout and drawing tests: a page parsed from HTML
// and shown in a view whose windows are off-screen pixmaps of a given size,
// measured with the hand-checkable test font unless a test turns it off.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "view/layout.h"
#include "view/line_state.h"
#include "view/stacks.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"
#include "view_test_util.h"

// A page of the view's fixture folder.
inline std::string ReadFixturePage(const char* name) {
  std::ifstream in(std::string(BRELVO_FIXTURES) + "/view/pages/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LayoutTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    xvtk_font_set_test_override(true);
    ViewLineStateForgetAll();
  }
  void TearDown() override {
    for (View* v : views) FreeView(v);
    views.clear();
    ViewLineStateForgetAll();
    ViewTest::TearDown();
  }

  // A page of `html` in a view `width` x `height` pixels (not laid out yet).
  View* MakePage(const std::string& html, int width = 600, int height = 400) {
    DocInfo* doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    View* v = ViewNew(doc);
    v->topState = new TopWindowState();
    page_render::UsePane(v, xvtk_pmap_create(NULL_WIN, 1, width, height, 0), width, height);
    views.push_back(v);
    return v;
  }
  // A second window showing v's page, laid out.
  View* SecondView(View* v, int width = 300, int height = 400) {
    View* b = MakePage("", width, height);
    DocInfo* own = b->doc;
    own->views = b->nextView;
    ViewFreeLayout(b);
    PageFree(own);
    b->doc = v->doc;
    b->nextView = v->doc->views;
    v->doc->views = b;
    ViewRelayout(b);
    return b;
  }
  // Closes the newest view, a second window of a page that stays.
  void CloseSecondView(View* b) {
    views.pop_back();
    ViewFreeLayout(b);
    if (b->topState->offscreen) xvt_vobj_destroy(b->topState->offscreen);
    delete b->topState;
    XvtWindow pane = b->screenWindow;
    ViewFree(b);
    xvt_vobj_destroy(pane);
  }
  // The same, laid out.
  View* Layout(const std::string& html, int width = 600, int height = 400) {
    View* v = MakePage(html, width, height);
    ViewRelayout(v);
    return v;
  }
  // The leaf vparas of the view in document order.
  static std::vector<vpara*> Leaves(View* v) {
    std::vector<vpara*> out;
    Collect(v->vparaRoot, out);
    return out;
  }
  static void Collect(vpara* vp, std::vector<vpara*>& out) {
    for (; vp; vp = vp->next) {
      if (vp->firstChild) Collect(vp->firstChild, out);
      else out.push_back(vp);
    }
  }
  // The text of line k of a vpara, with tag items shown as "<>".
  static std::string LineText(vpara* vp, int k) {
    const char* s = vp->lineStart[k];
    const char* e = k + 1 < vp->lineCount ? vp->lineStart[k + 1] : vp->para->text + vp->para->length;
    std::string out;
    while (s < e && *s) {
      if (static_cast<unsigned char>(*s) == kTagByte) {
        out += "<>";
        s += html_item_len(s);
      } else {
        out += *s++;
      }
    }
    return out;
  }

  std::vector<View*> views;

 private:
  static void FreeView(View* v) {
    XvtWindow pane = v->screenWindow;
    page_render::FreeView(v, v->topState);
    if (pane) xvt_vobj_destroy(pane);
  }
};
