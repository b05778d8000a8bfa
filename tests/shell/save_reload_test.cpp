// A page opened in the program, saved without an edit and opened again
// lays out as it did: the program's own start-up, style sheets, loading
// and saving to a local file.
#include <fstream>
#include <ostream>
#include <string>

#include "../../bench/common/page_gen.h"
#include "../tools/page_snapshot/page_render.h"
#include "../view/layout_boxes.h"
#include "save_support.h"
#include "shell_harness.h"
#include "transfer/page_save.h"
#include "view/draw.h"
#include "view/top_state.h"
#include "view/view.h"

namespace {

class SaveReloadRun : public ShellRun {
 protected:
  // A page of the program laid out and drawn in a pane of its own, 600
  // pixels wide, with the program's style sheets, fonts and form controls,
  // and written down. A pane of its own, so that the page window's size
  // (which a scroll bar may change) plays no part.
  static std::string Shown(DocInfo* doc) {
    View* v = ViewNew(doc);
    v->topState = new TopWindowState();
    XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, 600, 400, 0);
    page_render::UsePane(v, pane, 600, 400);
    ViewRelayout(v);
    v->topState->offscreen = xvtk_pmap_create(NULL_WIN, 1, 600, 400, 0);
    ViewRedrawAll(v);
    std::string out;
    layout_boxes::Shape(doc->root, &out);
    out += "\n";
    layout_boxes::Boxes(v->vparaRoot, &out);
    out += "\nheight " + std::to_string(v->documentHeight);
    // The page stays: it belongs to its window.
    ViewFreeLayout(v);
    TopWindowState* top = v->topState;
    ViewFree(v);
    if (top->offscreen) xvt_vobj_destroy(top->offscreen);
    delete top;
    xvt_vobj_destroy(pane);
    return out;
  }
};

struct HeldPage {
  const char* name;
  std::string html;
};
void PrintTo(const HeldPage& p, std::ostream* os) { *os << p.name; }

class SaveReloadPages : public SaveReloadRun, public ::testing::WithParamInterface<HeldPage> {};

const char kTitle[] = "Held page";
std::string Titled(const std::string& body) {
  return std::string("<HTML><HEAD><TITLE>") + kTitle + "</TITLE></HEAD><BODY>" + body + "</BODY></HTML>\n";
}

TEST_P(SaveReloadPages, APageSavedUneditedOpensAsItWas) {
  const std::string page = userDir + "/held.html", saved = userDir + "/saved.html";
  std::ofstream(page, std::ios::binary) << GetParam().html;
  Start({page});
  ASSERT_TRUE(TickUntil([&] { return Shows(kTitle); }));
  PageWindow* pw = Window();
  TickUntil([] { return !crud_busy(); }, 200);
  const std::string before = Shown(pw->view->doc);
  ASSERT_TRUE(PageSaveToURL(pw->view->doc, saved.c_str(), 0, 1, pw->view, 0));
  TickUntil([] { return !crud_busy(); }, 200);
  // Opened under another name, as File Open opens it, in a window of its
  // own: the saved page itself stays in memory under its name.
  const std::string copy = userDir + "/copy.html";
  std::ofstream(copy, std::ios::binary) << ReadFileBytes(saved);
  PageFindOrFetch(copy.c_str(), "", nullptr, "");
  ASSERT_TRUE(TickUntil([&] {
    PageWindow* w = PageWindows().size() > 1 ? Window(1) : nullptr;
    return w && w->view && w->view->doc && w->view->doc->url && copy == w->view->doc->url &&
           !(w->view->doc->flags & kDocLoading);
  }));
  TickUntil([] { return !crud_busy(); }, 200);
  EXPECT_EQ(Shown(Window(1)->view->doc), before) << "saved as\n" << ReadFileBytes(saved);
}

std::string GeneratedHeldPage() {
  std::string html = BenchGeneratePage(12000, 7);
  const size_t at = html.find("<TITLE>") + 7;
  return html.replace(at, html.find("</TITLE>") - at, kTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SaveReloadPages,
    ::testing::Values(
        HeldPage{"Generated", GeneratedHeldPage()},
        HeldPage{"ImageThenRule", Titled("<p><img src=a.gif></p><hr>")},
        // Controls and a map between words of table cells: once written
        // with line ends of the writer's own beside them, which came back
        // as blanks and widened the cells.
        HeldPage{"ControlsAndMapInCells",
                 Titled("<TABLE BORDER=1><TR><TD><FORM>x<INPUT NAME=a>y<SELECT NAME=s><OPTION>a<OPTION>b"
                        "</SELECT>z</FORM></TD><TD>text<MAP NAME=m><AREA HREF=a COORDS=\"0,0,1,1\"></MAP>more"
                        "</TD></TR></TABLE>")}),
    [](const ::testing::TestParamInfo<HeldPage>& info) { return std::string(info.param.name); });

}  // namespace
