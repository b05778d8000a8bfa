// A page saved without an edit and opened again lays out exactly as it did
// before it was written: every vpara, line, object and table row in the
// same place, and the same pixels drawn. The pages are the fixture pages,
// pages of the benchmarks' generator and small cases that once moved.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tools/page_snapshot/page_render.h"
#include "common/page_gen.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "layout_boxes.h"
#include "layout_test_util.h"
#include "platform/testing/xvt_test.h"

namespace {

// The page as saving writes it: indented and filled, no BASE added.
std::string Saved(DocInfo* doc) {
  std::string out;
  PageWriteHtml(
      doc, 0, kHtmlWriteIndent, 1,
      [](void* d, int c) {
        static_cast<std::string*>(d)->push_back(static_cast<char>(c));
        return c;
      },
      &out);
  return out;
}

// A laid-out page written down: its boxes, its height and the shape of its
// tree.
struct Shown {
  std::string boxes;
  int32_t height = 0;
  std::string shape;
};

// Where two texts first differ, with some of each around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i > 60 ? i - 60 : 0;
  return "before " + a.substr(from, 160) + "\nafter  " + b.substr(from, 160);
}

struct PageCase {
  std::string name;
  std::string html;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class SaveReloadTest : public LayoutTest, public ::testing::WithParamInterface<PageCase> {
 protected:
  // Drawn once first, so that the objects are placed.
  Shown Show(View* v) {
    XvtWindow offscreen = xvtk_pmap_create(NULL_WIN, 1, v->windowWidth, v->windowHeight, 0);
    if (v->topState->offscreen) xvt_vobj_destroy(v->topState->offscreen);
    v->topState->offscreen = offscreen;
    ViewRedrawAll(v);
    Shown s;
    layout_boxes::Boxes(v->vparaRoot, &s.boxes);
    s.height = v->documentHeight;
    layout_boxes::Shape(v->doc->root, &s.shape);
    return s;
  }

  // Lays the page out, saves it, opens the saved text and lays that out:
  // "" when both show the same, else where they part. What the layout
  // reports of a page (a form inside a form, nesting past the limit) is
  // answered and left aside: the saved page is the page as it was read.
  std::string Mismatch(const std::string& html, int width, std::string* saved) {
    xvt_dm_set_script([](const XvtModalBox&) { return 1; });
    View* before = Layout(html, width, 600);
    const Shown a = Show(before);
    *saved = Saved(before->doc);
    View* after = Layout(*saved, width, 600);
    const Shown b = Show(after);
    std::string r;
    if (a.shape != b.shape) r += "tree:\n" + FirstDifference(a.shape, b.shape) + "\n";
    if (a.boxes != b.boxes) r += "layout:\n" + FirstDifference(a.boxes, b.boxes) + "\n";
    if (a.height != b.height)
      r += "height " + std::to_string(a.height) + " became " + std::to_string(b.height) + "\n";
    return r;
  }

  // The two pages drawn whole: "" when every pixel is the same.
  static std::string PixelMismatch(const std::string& html, const std::string& saved, int width) {
    xvt_dm_set_script([](const XvtModalBox&) { return 1; });
    page_render::Picture pa, pb;
    std::string error;
    if (!page_render::Render(html, width, &pa, &error)) return "cannot draw the page: " + error;
    if (!page_render::Render(saved, width, &pb, &error)) {
      xvt_vobj_destroy(pa.pixmap);
      return "cannot draw the saved page: " + error;
    }
    XvtTestImage ia, ib;
    std::string r;
    if (!xvt_test_window_image(pa.pixmap, &ia) || !xvt_test_window_image(pb.pixmap, &ib)) {
      r = "no picture";
    } else if (ia.width != ib.width || ia.height != ib.height) {
      r = "drawn " + std::to_string(ia.width) + " x " + std::to_string(ia.height) + ", saved " +
          std::to_string(ib.width) + " x " + std::to_string(ib.height);
    } else {
      for (int y = 0; y < ia.height && r.empty(); ++y)
        for (int x = 0; x < ia.width; ++x)
          if ((ia.at(x, y) & 0xFFFFFFu) != (ib.at(x, y) & 0xFFFFFFu)) {
            r = "first differing pixel at " + std::to_string(x) + "," + std::to_string(y);
            break;
          }
    }
    xvt_vobj_destroy(pa.pixmap);
    xvt_vobj_destroy(pb.pixmap);
    return r;
  }
};

TEST_P(SaveReloadTest, SavedPageLaysOutAsBefore) {
  const PageCase& c = GetParam();
  // The hand-checkable font and the desktop's own (the test font alone on
  // large pages, which take long under the sanitizers); a wide window and
  // a narrow one, where lines and cells wrap.
  const bool large = c.html.size() > 20000;
  for (bool testFont : {true, false}) {
    if (large && !testFont) continue;
    xvtk_font_set_test_override(testFont);
    for (int width : {600, 180}) {
      SCOPED_TRACE(std::string(testFont ? "test font" : "desktop font") + ", width " + std::to_string(width));
      std::string saved;
      const std::string r = Mismatch(c.html, width, &saved);
      EXPECT_EQ(r, "") << "saved as\n" << saved;
      if (r.empty()) {
        EXPECT_EQ(PixelMismatch(c.html, saved, width), "") << "saved as\n" << saved;
      }
    }
  }
}

// Small pages with what the writer lays out for people (line ends and
// indentation around rules, breaks, maps, controls and paragraphs) next
// to text. A map, controls or a rule between words once came back with
// blanks beside them; in front of a rule in a narrow cell such a blank
// opened a line of its own.
const PageCase kSmallCases[] = {
    {"ImageThenRule", "<p><img src=a.gif width=20 height=20></p><hr>"},
    {"ImageAloneThenRule", "<P><IMG SRC=\"a.gif\"></P><HR><P>after</P>"},
    {"RuleInCell", "<TABLE BORDER=1><TR><TD>a<TD><HR>b</TD><TD>c<BR>d</TD></TR></TABLE>"},
    {"SecondParagraphs", "<UL><LI>one<LI><P>two<P>three words here</UL><BLOCKQUOTE><P>x<P>y</BLOCKQUOTE>"},
    {"JustifiedIndented",
     "<BLOCKQUOTE><P>first<P ALIGN=JUSTIFY>words that wrap over more than one line of the narrow window "
     "and are spread to both edges of it when justified</BLOCKQUOTE>"},
    {"JustifiedCell",
     "<TABLE><TR><TD><P>x<P ALIGN=JUSTIFY>a cell of words that wrap and are spread to both edges"
     "</TD><TD>other</TD></TR></TABLE>"},
    {"MapBetweenWords", "<P>text<MAP NAME=m><AREA HREF=a COORDS=\"0,0,1,1\"></MAP>more</P>"},
    {"ControlsInText", "<FORM><P>x<INPUT NAME=a>y<SELECT NAME=s><OPTION>a<OPTION>b</SELECT>z</FORM>"},
    {"CentredRule", "<P ALIGN=CENTER>x<HR>y</P><P ALIGN=RIGHT>a<BR>b</P>"},
    {"RulesInNarrowCells", "<TABLE BORDER=1><TR><TD>a<HR><HR>b</TD><TD><B>x<HR></B>y</TD>"
                           "<TD>t<TEXTAREA NAME=t>a b</TEXTAREA><HR></TD></TR></TABLE>"},
};

std::vector<PageCase> FixturePages() {
  std::vector<PageCase> out;
  namespace fs = std::filesystem;
  const fs::path root(BRELVO_FIXTURES);
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".html" && ext != ".htm") continue;
    paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    std::string name = fs::relative(p, root).string();
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back({name, s.str()});
  }
  return out;
}

std::vector<PageCase> GeneratedPages() {
  std::vector<PageCase> out;
  for (size_t bytes : {1500u, 5000u, 12000u})
    for (uint64_t seed : {1u, 7u, 32u})
      out.push_back({"Generated" + std::to_string(bytes) + "Seed" + std::to_string(seed),
                     BenchGeneratePage(bytes, seed)});
  out.push_back({"Generated40000Seed32", BenchGeneratePage(40000, 32)});
  return out;
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Small, SaveReloadTest, ::testing::ValuesIn(kSmallCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Fixtures, SaveReloadTest, ::testing::ValuesIn(FixturePages()), CaseName);
INSTANTIATE_TEST_SUITE_P(Generated, SaveReloadTest, ::testing::ValuesIn(GeneratedPages()), CaseName);

}  // namespace
