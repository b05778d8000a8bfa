// Text and RTF export of laid-out fixture pages: formatted text against
// hand-checked files, plain text against pandoc's reading of our RTF.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_snapshot/page_render.h"
#include "platform/testing/xvt_test.h"
#include "tools/export.h"

namespace {

// Binary mode keeps CR LF pairs as they are, which the exact comparisons need. A file that cannot
// be opened reads as an empty string, so it shows up as a mismatch and not as an error here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A page laid out off screen, 800 pixels wide, with the test font.
struct Laid {
  DocInfo* doc = nullptr;
  View* view = nullptr;
  TopWindowState* top = nullptr;
  XvtWindow pane = NULL_WIN;
  explicit Laid(const std::string& html) {
    // The comma expression in a static initialiser makes the style sheets once per process, before
    // the first view is laid out, however many pages the tests build.
    static bool style = (StyleInit(nullptr), true);
    (void)style;
    // The override has to be on before the layout below, since line breaks follow from the
    // measured widths. It is one switch for the whole process.
    xvtk_font_set_test_override(true);
    doc = page_render::ParsePage(html.data(), html.size());
    doc->flags |= kDocHasContent;
    view = ViewNew(doc);
    top = new TopWindowState();
    view->topState = top;
    pane = xvtk_pmap_create(NULL_WIN, 1, 800, 600, 0);
    page_render::UsePane(view, pane, 800, 600);
    ViewRelayout(view);
  }
  // The view is pointed away from the pane before the pane is destroyed, so that freeing the view
  // never meets a dead window. FreeView also frees the top state and the page. The font override
  // goes off even if another Laid is still alive, so export all pages that live together before
  // one of them goes.
  ~Laid() {
    page_render::UsePane(view, NULL_WIN, 800, 0);
    xvt_vobj_destroy(pane);
    page_render::FreeView(view, top);
    xvtk_font_set_test_override(false);
  }
};

const std::string kFixtures = BRELVO_FIXTURES "/tools/";

// Expected files are rewritten with BRELVO_UPDATE_GOLDENS=1 (then checked by hand).
void Golden(const std::string& name, const std::string& got) {
  // The temporary stream is closed at the end of this statement, so the comparison below already
  // reads the new file and passes. An update run therefore proves nothing about the text.
  if (std::getenv("BRELVO_UPDATE_GOLDENS")) std::ofstream(kFixtures + name, std::ios::binary) << got;
  EXPECT_EQ(got, ReadFile(kFixtures + name)) << name;
}

TEST(ExportTest, FormattedTextMatchesTheCheckedFile) {
  Laid page(ReadFile(kFixtures + "export-text.html"));
  Golden("export-text.formatted.txt", TextFormattedString(page.doc, false, page.view));
  Golden("export-text.plain.txt", TextPlainString(page.doc, false));
  Laid lists(ReadFile(kFixtures + "export-lists.html"));
  Golden("export-lists.formatted.txt", TextFormattedString(lists.doc, true, lists.view));
}

}  // namespace

namespace {

// Gives what the command writes to standard output. The exit status is dropped, and a command that
// cannot start looks like one that printed nothing, so callers must check for an empty result.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Splits at any run of white space, so indentation and spacing do not count in a comparison.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Windows-1252 bytes as UTF-8 (pandoc writes UTF-8).
std::string Utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0xA0) {
      // From 0xA0 up the byte equals its code point, which takes two bytes in UTF-8: 0xE9 becomes
      // 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // The Windows-1252 letters and marks of 0x80..0x9F.
      static const uint16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                         0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
      unsigned u = kHigh[c - 0x80] ? kHigh[c - 0x80] : '?';
      if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        // Code points from 0x800 need three bytes: 0x80 maps to 0x20AC and is written as 0xE2 0x82
        // 0xAC.
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
  }
  return out;
}

// Takes a bullet, or a word ending in a full stop whose body is all digits, all roman letters of
// one case, or a single byte: "12.", "iv." and "a." pass, "Iv." does not. Ordinary words such as
// "mix." pass too, so ask only about the first word of a line.
bool IsListSign(const std::string& w) {
  if (w == "\u2022") return true;
  // A lone "." must go here, because an empty body would pass the digit test below.
  if (w.size() < 2 || w.back() != '.') return false;
  std::string body = w.substr(0, w.size() - 1);
  auto all = [&body](const char* set) { return body.find_first_not_of(set) == std::string::npos; };
  return all("0123456789") || all("ivxlcdm") || all("IVXLCDM") || body.size() == 1;
}

// Words of a text without rule lines and, for pandoc's text, the list sign
// that begins a line.
std::vector<std::string> Comparable(const std::string& text, bool signs) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> words = Words(line);
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      // Words made only of hyphens are dropped wherever they stand, so a single "-" in the running
      // text is not compared either.
      if (w.find_first_not_of('-') == std::string::npos) continue;
      if (signs && i == 0 && IsListSign(w)) continue;
      out.push_back(w);
    }
  }
  return out;
}

TEST(ExportTest, PandocReadsOurRtfAsOurPlainText) {
  std::vector<std::string> pages = {kFixtures + "export-text.html"};
  for (const char* n : {"01-simple.html", "06-font-center.html", "09-entities.html", "11-pre.html",
                        "14-uppercase-lowercase.html", "15-links.html", "17-definition.html", "21-wrap.html"})
    pages.push_back(std::string(BRELVO_FIXTURES "/html/") + n);
  for (const std::string& path : pages) {
    Laid page(ReadFile(path));
    std::string rtf = RtfString(page.doc, true, page.view);
    char tmp[] = "/tmp/exportXXXXXX";
    int fd = mkstemp(tmp);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, rtf.data(), rtf.size()), static_cast<ssize_t>(rtf.size()));
    close(fd);
    // Without wrapping, a paragraph stays on one line. A word in mid-sentence then cannot land at
    // the start of a line and be taken for a list sign.
    std::string theirs = RunCommand(std::string("pandoc -f rtf -t plain --wrap=none ") + tmp);
    std::remove(tmp);
    ASSERT_FALSE(theirs.empty()) << "pandoc gave nothing for " << path << " (scripts/setup installs pandoc)";
    // Only pandoc's side loses its list signs; our plain text is compared with every leading word
    // in place, after its bytes are turned into UTF-8.
    EXPECT_EQ(Comparable(theirs, true), Comparable(Utf8(TextPlainString(page.doc, false)), false)) << path;
  }
}

TEST(ExportTest, RtfWordsLineBreaksAndEscapes) {
  {
    Laid page("<p>x</p>");
    std::string rtf = RtfString(page.doc, false, page.view);
    EXPECT_EQ(rtf.find("\\header"), std::string::npos);  // no title, no header
    EXPECT_EQ(rtf.find('\r'), std::string::npos);        // a web target: LF line ends
    // Position 0 is required, so nothing may come before the RTF opening.
    EXPECT_EQ(rtf.find("{\\rtf0 \\ansi {\\deff0 {\\fonttbl {\\f0 \\fnil "), 0u);
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "\n}\n");
  }
  {
    // The header keeps 100 characters of the title, counted before escaping: five t, the brace and
    // 94 more t. The escaped brace makes that 101 bytes in the file.
    std::string title(120, 't');
    title[5] = '{';
    Laid page("<title>" + title + "</title><p>a <b>bold</b> b " + std::string(400, 'w') + "</p><p>  </p>");
    std::string rtf = RtfString(page.doc, true, page.view);
    EXPECT_NE(rtf.find("ttttt\\{" + std::string(94, 't') + "\\par}\r\n"), std::string::npos);
    EXPECT_NE(rtf.find("{\\plain\\b bold}"), std::string::npos);
    // No line is longer than 299 bytes; the long run is broken inside.
    std::istringstream lines(rtf);
    size_t longest = 0;
    for (std::string l; std::getline(lines, l);) longest = std::max(longest, l.size());
    EXPECT_LE(longest, 300u);  // 299 and the CR
    // The run of 400 starts on a line of its own and fills it with 299, which leaves 101 for what
    // follows.
    EXPECT_NE(rtf.find("\r\n" + std::string(299, 'w')), std::string::npos);
    // A paragraph of white space only: its words, then the end.
    EXPECT_NE(rtf.find("\\fi0 \\par}"), std::string::npos);
  }
}

TEST(ExportTest, WritersStopAtARefusedByteAndNeedAPageView) {
  Laid page(ReadFile(kFixtures + "export-text.html"));
  struct Count {
    int n = 0;
  };
  // Accepts 50 bytes and refuses the 51st. A count that stays at 51 shows that the writer made no
  // further call after the refusal.
  auto failing = [](void* d, int) { return ++static_cast<Count*>(d)->n > 50 ? 1 : 0; };
  Count a, b, c;
  // The hook is a lambda without captures, so the text it receives has to go into a static.
  static std::string note;
  ExportSetNoteHook([](const char* t) { note = t; });
  EXPECT_EQ(RtfWritePage(page.doc, true, failing, &a, page.view), 0);
  EXPECT_EQ(note, "Save Failed!");
  ExportSetNoteHook(nullptr);
  EXPECT_EQ(TextWriteFormatted(page.doc, true, failing, &b, page.view), 0);
  EXPECT_EQ(TextWritePlain(page.doc, true, failing, &c), 0);
  EXPECT_EQ(a.n, 51);
  EXPECT_EQ(b.n, 51);
  EXPECT_EQ(c.n, 51);
  // The view's stacks are as they were.
  int fd = page.view->fontDepth, sd = page.view->styleDepth;
  RtfString(page.doc, true, page.view);
  EXPECT_EQ(page.view->fontDepth, fd);
  EXPECT_EQ(page.view->styleDepth, sd);
  // The box comes up inside the next call, so its answer is queued first.
  xvt_test_push_answer(1);
  // The counter already stands at 51 and would refuse the first byte, so a result of 0 alone
  // proves little. The text of the box shows that the missing view was the cause.
  EXPECT_EQ(RtfWritePage(page.doc, true, failing, &a, nullptr), 0);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: No view in save RTF");
  xvt_test_push_answer(1);
  EXPECT_EQ(TextWriteFormatted(page.doc, true, failing, &a, nullptr), 0);
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Internal Error: No view in save Formatted Text");
}

TEST(ExportTest, TextEdgeCases) {
  Laid page("<p>one<br>two</p><p></p><p>x</p>");
  // The line break ends a line without a blank one, and the empty paragraph adds no second blank
  // line before the x.
  EXPECT_EQ(TextPlainString(page.doc, true), "one\r\ntwo\r\n\r\nx\r\n");
  std::string formatted = TextFormattedString(page.doc, false, page.view);
  EXPECT_NE(formatted.find("one\ntwo\n"), std::string::npos);
  char item[64];
  // An input without a type and a password field look alike, the type is matched in either case,
  // and a value replaces the button's default label. A tag that needs no placeholder gives an
  // empty text.
  struct Case {
    const char* attrs;
    int code;
    const char* text;
  } cases[] = {
      {"", TAG_INPUT, "[________]"},
      {" TYPE=submit", TAG_INPUT, "[Submit]"},
      {" TYPE=SUBMIT VALUE=Go", TAG_INPUT, "[Go]"},
      {" TYPE=reset", TAG_INPUT, "[Reset]"},
      {" TYPE=image", TAG_INPUT, "[Image]"},
      {" TYPE=password", TAG_INPUT, "[________]"},
      {"", TAG_IMG, "<Image>"},
      {"", TAG_SELECT, "[_______]v"},
      {"", TAG_TEXTAREA, "[________]"},
      {"", TAG_B, ""},
  };
  for (const Case& c : cases) {
    html_make_tag_attrs(item, c.code, c.attrs);
    EXPECT_EQ(TextItemPlaceholder(item), c.text) << c.attrs;
  }
}

}  // namespace
