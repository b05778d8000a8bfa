// Frameset pages until frames are built: their NOFRAMES content, or an
// empty page, and never an internal error.
#include <gtest/gtest.h>

#include <string>

#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"
#include "view/draw.h"

namespace {

class FramesetTest : public LayoutTest {};

TEST_F(FramesetTest, ShowsNoframesContentOrAnEmptyPage) {
  struct {
    const char* html;
    const char* text;  // the first laid-out text, or null for an empty page
  } cases[] = {
      {"<html><frameset cols=\"50%,50%\"><frame src=a.html><frame src=b.html>"
       "<noframes><body><p>No frames here</body></noframes></frameset></html>",
       "No frames here"},
      {"<html><frameset rows=\"*,*\"><frame src=a.html><frame src=b.html></frameset></html>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    for (bool framesShown : {false, true}) {
      View* v = MakePage(c.html, 300, 200);
      if (framesShown) v->frameFlags |= kViewShowFrames;
      ViewRelayout(v);
      ViewRedrawAll(v);
      std::string first;
      for (vpara* leaf : Leaves(v))
        if (leaf->para && leaf->para->text && leaf->para->length) {
          first.assign(leaf->para->text, leaf->para->length);
          break;
        }
      if (c.text) EXPECT_EQ(first, c.text);
      else EXPECT_EQ(first, "");
      EXPECT_TRUE(xvt_test_boxes_seen().empty()) << xvt_test_boxes_seen()[0];
    }
  }
}

}  // namespace
