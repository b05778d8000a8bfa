// Set-up shared by the inline-object and hot-area tests: a page view of
// 600 x 400 pixels in the 12-point test font (byte 8 px, blank 4, ascent
// 10, descent 3, leading 2) and view paragraphs built by hand around tagged
// text, so objects can be made, placed and drawn without a full layout.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "html/para.h"
#include "layout_test_util.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "view/embed.h"
#include "view/inline_object.h"
#include "view/stacks.h"
#include "view/view.h"
#include "view/vpara.h"

inline std::string Tag(const char* name, const char* attrs = "") {
  char buf[1200];
  html_make_tag_attrs(buf, html_tag_code(name), attrs);
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

inline std::string EndTag(const char* name) {
  char buf[16];
  html_make_end_tag(buf, html_tag_code(name));
  return std::string(buf, static_cast<size_t>(html_item_len(buf)));
}

// A paragraph node with its own text and the vpara that lays it out.
struct HandPara {
  explicit HandPara(const std::string& t, int code = TAG_P) : text(t) {
    para.text = text.data();
    para.length = static_cast<uint16_t>(text.size());
    para.code = static_cast<uint8_t>(code);
    vp.para = &para;
  }
  HandPara(const HandPara&) = delete;
  HandPara& operator=(const HandPara&) = delete;
  // The item that begins at byte `at` of the text.
  const char* At(size_t at) const { return para.text + at; }
  std::string text;
  Para para{};
  vpara vp;
};

class ObjectTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    InlineObjectHooksInstall(InlineObjectHooks{});
    view = MakePage("<P>x</P>", 600, 400);
    XvtFont f = xvt_font_create();
    xvt_font_set_family(f, "Times New Roman");
    xvt_font_set_size(f, 12);
    xvt_dwin_set_font(view->drawWindow, f);
    xvt_font_destroy(f);
    ViewForgetMeasureCaches();
    xvt_dwin_clear(view->drawWindow, 0xFFFFFF);
  }
  void TearDown() override {
    for (auto& h : paras) {
      VparaReleaseObjects(view, &h->vp);
      EmbedFreeAll(&h->vp);
    }
    paras.clear();
    InlineObjectHooksInstall(InlineObjectHooks{});
    LayoutTest::TearDown();
  }
  HandPara* Hand(const std::string& text, int code = TAG_P) {
    paras.push_back(std::make_unique<HandPara>(text, code));
    return paras.back().get();
  }
  uint32_t Pixel(int x, int y) { return xvt_dwin_get_pixel(view->drawWindow, x, y) & 0xFFFFFF; }

  View* view = nullptr;
  std::vector<std::unique_ptr<HandPara>> paras;
};
