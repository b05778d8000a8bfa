// Style sheets: built-in values, the style file reader and writer, and the
// safety of reading a style file that came from outside.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "platform/testing/xvt_test_fifo.h"

#include "view/style.h"
#include "view_test_util.h"

namespace {

// Checks style sheets as they pass between memory, text and disk. ReadText fills a new sheet from
// text, StyleSheetWriteText turns a sheet back into text, and the file functions add opening,
// saving, fetching and picture copying around that. Comparing two written texts stands in for
// comparing sheets field by field. The hooks and the default sheet are global, so a test that sets
// hooks clears them at its end. Warnings go to message boxes: a test that expects one queues an
// answer first, and others check that none was shown.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The sheet starts with the values StyleSheetNew gives it and the text replaces only what its good
// lines name, so a test can recognise a refused line by the start value still being there. Skipped
// lines do not make the read itself fail.
StyleSheet* ReadText(const std::string& text, const char* name = "t.stl") {
  StyleSheet* s = StyleSheetNew(name, NULL_WIN);
  EXPECT_TRUE(StyleSheetReadText(s, name, text.data(), text.size()));
  return s;
}

using StyleFileTest = ViewTest;

TEST_F(StyleFileTest, BuiltinSheetHoldsTheTableValues) {
  const StyleSheet* b = BuiltinStyleSheet();
  EXPECT_STREQ(b->path, "Normal");
  EXPECT_EQ(b->flags & kSheetChanged, 0u);
  struct Row {
    int index;
    const char* family;
    long size;
    uint32_t bits;
    int spaceBefore, firstIndent, leftIndent, align;
  };
  const Row rows[] = {
      {kParaNormal, "Times New Roman", 12, 0, 11, 0, 0, 0},
      {kParaHeader1, "Times New Roman", 24, 1, 14, 0, 0, 0},
      {kParaHeader6, "Times New Roman", 9, 1, 9, 0, 0, 0},
      {kParaBlockQuote, "Times New Roman", 12, 0, 12, 24, 24, 0},
      {kParaPre, "Courier New", 10, 0, 10, 0, 0, 0},
      {kParaAddress, "Times New Roman", 12, 2, 12, 24, 24, 0},
      {kParaTableHeading, "Times New Roman", 12, 1, 0, 0, 0, 1},
      {kParaCenter, "Times New Roman", 12, 0, 0, 0, 0, 1},
  };
  for (const Row& r : rows) {
    const ParagraphStyle& p = b->paraStyles[r.index];
    EXPECT_EQ(FamilyOf(p.font), r.family) << r.index;
    EXPECT_EQ(xvt_font_get_size(p.font), r.size) << r.index;
    EXPECT_EQ(xvt_font_get_style(p.font), r.bits) << r.index;
    EXPECT_EQ(p.spaceBefore, r.spaceBefore) << r.index;
    EXPECT_EQ(p.firstIndent, r.firstIndent) << r.index;
    EXPECT_EQ(p.leftIndent, r.leftIndent) << r.index;
    EXPECT_EQ(p.align, r.align) << r.index;
    EXPECT_EQ(p.colour, nullptr);
  }
  // The character styles are indexed by what TagCharStyle returns, for example 12 for STRONG and
  // 16 for A.
  EXPECT_STREQ(b->charStyles[12].colour, "red");
  EXPECT_STREQ(b->charStyles[16].colour, "blue");
  EXPECT_EQ(b->charStyles[16].styleBits, kStyleUnderline);
  ASSERT_NE(b->charStyles[3].font, nullptr);
  EXPECT_EQ(FamilyOf(b->charStyles[3].font), "Courier New");
  EXPECT_EQ(xvt_font_get_size(b->charStyles[3].font), 12);
  // Levels count from 0 here but from 1 in the file, so listLevels[3] with kind 3 is written as
  // the line "4: 0 3", its number kind coming first.
  EXPECT_EQ(b->listLevels[1].bulletKind, 2);
  EXPECT_EQ(b->listLevels[3].bulletKind, 3);
  EXPECT_EQ(b->listSpacing[0], 30);
  EXPECT_EQ(b->hrSpaceAbove, 6);
  EXPECT_EQ(b->hrSpaceBelow, 9);
}

// Writing the built-in sheet and reading it back gives the same sheet, with
// the Windows family names kept as they were (not renamed to the fonts that
// stand in for them here).
TEST_F(StyleFileTest, WriteReadRoundTripKeepsEverythingAndFamilyNames) {
  const std::string first = StyleSheetWriteText(BuiltinStyleSheet());
  StyleSheet* s = ReadText(first);
  // Equal text covers every field the writer puts out, including those the checks below do not
  // name.
  EXPECT_EQ(StyleSheetWriteText(s), first);
  EXPECT_EQ(FamilyOf(s->paraStyles[kParaNormal].font), "Times New Roman");
  EXPECT_EQ(FamilyOf(s->paraStyles[kParaPre].font), "Courier New");
  // The order after the family is size, style bits, first indent, left indent, space before,
  // alignment and colour, with "-" for no colour. The 14 is therefore the space before, which the
  // table in the test above lists ahead of the indents.
  EXPECT_NE(first.find("Header1: \"Times New Roman\" 24 0x1 0 0 14 0 \"-\"\n"), std::string::npos) << first;
  // A character line writes underline as 0x40000, while a paragraph line writes the same style as
  // 0x10.
  EXPECT_NE(first.find("Anchor: \"blue\" 0x40000\n"), std::string::npos) << first;
  EXPECT_NE(first.find("TT: \"-\" \"Courier New\" 12 0x0\n"), std::string::npos) << first;
  EXPECT_NE(first.find("4: 0 3\nLists: 30 30 0 0\nHR: 6 9\n"), std::string::npos) << first;
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(StyleFileTest, FixtureFamiliesSurviveAReadAndWrite) {
  const std::string path = std::string(BRELVO_FIXTURES) + "/view/default.stl";
  StyleSheet* s = StyleSheetRead(path.c_str(), NULL_WIN, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(FamilyOf(s->paraStyles[kParaNormal].font), "Arial");
  EXPECT_EQ(FamilyOf(s->paraStyles[kParaHeader1].font), "Times New Roman");
  EXPECT_EQ(FamilyOf(s->paraStyles[kParaPre].font), "Courier New");
  EXPECT_EQ(xvt_font_get_style(s->paraStyles[kParaHeader2].font), kStyleBold | kStyleUnderline);
  EXPECT_EQ(s->listNumberKinds[1], 1);
  EXPECT_STREQ(s->listLevels[0].bulletImageUrl, "dot.gif");
  EXPECT_STREQ(s->hrImageUrl, "rule.gif");
  const std::string out = std::string(BRELVO_BINARY_DIR) + "/view_roundtrip.stl";
  ASSERT_EQ(StyleSheetWriteFile(out.c_str(), s), 1);
  // A successful write clears the changed flag; FailedWriteLeavesTheOldFile checks that a failed
  // one keeps it set.
  EXPECT_EQ(s->flags & kSheetChanged, 0u);
  StyleSheet* again = StyleSheetRead(out.c_str(), NULL_WIN, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(StyleSheetWriteText(again), Slurp(out));
  // Underline comes back as 0x40000 after being written as 0x10.
  EXPECT_NE(Slurp(out).find("Header2: \"Times New Roman\" 18 0x11 "), std::string::npos);
  std::remove(out.c_str());
}

TEST_F(StyleFileTest, FirstLineMustBeStyle) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The first line must be exactly STYLE, though it may end in CR LF: a leading blank or one
  // letter more is enough to refuse the file.
  const Case cases[] = {
      {"STYLE\r\nNormal: \"Arial\" 14 0x0 0 0 5 0 \"-\"\r\n", true},
      {"STYLE\n", true},
      {" STYLE\n", false},
      {"STYLES\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Boxes add up over the loop, so they are cleared for the count of one below to belong to this
    // case alone.
    xvt_test_reset_boxes();
    StyleSheet* s = StyleSheetNew("x.stl", NULL_WIN);
    if (!c.accepted) xvt_test_push_answer(1);
    EXPECT_EQ(StyleSheetReadText(s, "x.stl", c.text.data(), c.text.size()), c.accepted) << c.text;
    if (!c.accepted) {
      ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
      EXPECT_NE(xvt_test_boxes_seen()[0].find("x.stl does not contain a style."), std::string::npos);
    }
  }
}

TEST_F(StyleFileTest, CharacterLineForms) {
  StyleSheet* s = ReadText(
      "STYLE\n"
      "B: \"-\" 0x1\n"
      "TT: \"-\" \"Courier New\" 10 0x0\n"
      "I: 0x0 \"green\" \"Arial\" 0 0x10\n"
      "U: \"-\" 0x10\n");
  EXPECT_EQ(s->charStyles[0].font, nullptr);
  EXPECT_EQ(s->charStyles[0].styleBits, kStyleBold);
  EXPECT_EQ(s->charStyles[0].colour, nullptr);
  ASSERT_NE(s->charStyles[3].font, nullptr);
  EXPECT_EQ(xvt_font_get_size(s->charStyles[3].font), 10);
  ASSERT_NE(s->charStyles[1].font, nullptr);  // the older form
  // The line gives size 0, which comes out as 12 points, and the underline below is taken from the
  // last number, not from the leading 0x0.
  EXPECT_EQ(xvt_font_get_size(s->charStyles[1].font), 12);
  EXPECT_EQ(s->charStyles[1].styleBits, kStyleUnderline);
  EXPECT_STREQ(s->charStyles[1].colour, "green");
  EXPECT_EQ(s->charStyles[2].styleBits, kStyleUnderline);
}

TEST_F(StyleFileTest, MalformedLinesAreSkippedAndKeepEarlierValues) {
  StyleSheet* s = ReadText(
      "STYLE\n"
      "Normal: \"Arial\" 14\n"          // too few fields
      "Header1 \"Arial\" 14 0x0 0 0 0 0 \"-\"\n"  // no colon
      "normal: \"Arial\" 9 0x0 0 0 0 0 \"-\"\n"    // keys are exact
      "Unknown: 1 2 3\n"
      "Example1: anything\n"
      "Lists: 1 2\n"
      "3: x\n"
      "HR: 4 5 pic.gif\n"
      "\n");
  // Still the start value: neither the short line's 14 nor the 9 under the lower-case key was
  // taken.
  EXPECT_EQ(xvt_font_get_size(s->paraStyles[kParaNormal].font), 12);
  // A line with two of its four numbers is refused whole, so the 1 is not stored either.
  EXPECT_EQ(s->listSpacing[0], 30);
  EXPECT_EQ(s->hrSpaceAbove, 4);
  EXPECT_EQ(s->hrSpaceBelow, 5);
  EXPECT_STREQ(s->hrImageUrl, "pic.gif");
  // Malformed lines are skipped silently, unlike the over-long ones in the next test.
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

// Fields over the buffers of the format (colour 100, family and URL 300) and
// lines over 298 characters are refused whole, with one warning for the file;
// the good lines around them are read.
TEST_F(StyleFileTest, OverLongFieldsAndLinesAreRejectedWithOneMessage) {
  const std::string longColour(120, 'c');
  // With the seven characters in front of it this makes a line of 297, just inside both the limit
  // for a URL and the limit for a line.
  const std::string longUrl(290, 'u');
  std::string text = "STYLE\n";
  text += "Normal: \"Arial\" 14 0x0 0 0 5 0 \"" + longColour + "\"\n";
  text += "1: 1 1 " + longUrl + "\n";
  text += "Header1: \"" + std::string(400, 'x') + "\" 30 0x1 0 0 0 0 \"-\"\n";
  text += "Header2: \"Arial\" 20 0x1 0 0 0 0 \"-\"\n";
  // One answer is enough, because the two refused lines, Normal for its colour and Header1 for its
  // length, are counted into a single box.
  xvt_test_push_answer(1);
  StyleSheet* s = ReadText(text);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("2 style lines were too long and skipped."), std::string::npos)
      << xvt_test_boxes_seen()[0];
  // The size 14 on this line was valid, but the colour that does not fit discards the whole line.
  EXPECT_EQ(xvt_font_get_size(s->paraStyles[kParaNormal].font), 12);
  EXPECT_EQ(xvt_font_get_size(s->paraStyles[kParaHeader1].font), 24);
  EXPECT_EQ(xvt_font_get_size(s->paraStyles[kParaHeader2].font), 20);
  EXPECT_STREQ(s->listLevels[0].bulletImageUrl, longUrl.c_str());  // 290 fits
}

TEST_F(StyleFileTest, ValuesFromTheFileAreKeptInBounds) {
  StyleSheet* s = ReadText(
      "STYLE\n"
      "Normal: \"Arial\" 99999999 0x0 -99999999 99999999 2147483647 9 \"-\"\n"
      "Lists: 99999999 -5 0 0\n"
      "HR: 32767 99999\n"
      "1: 77 -3\n");
  EXPECT_LE(xvt_font_get_size(s->paraStyles[0].font), 1000);
  // Measures outside the range are moved to its nearest end: -99999999 becomes -10000 and
  // 2147483647 becomes 10000.
  EXPECT_EQ(s->paraStyles[0].firstIndent, -10000);
  EXPECT_EQ(s->paraStyles[0].leftIndent, 10000);
  EXPECT_EQ(s->paraStyles[0].spaceBefore, 10000);
  // Codes are treated differently from measures: an unknown alignment 9, or the kinds 77 and -3
  // below, becomes 0 and not the nearest valid code.
  EXPECT_EQ(s->paraStyles[0].align, 0);
  EXPECT_EQ(s->listSpacing[0], 10000);
  EXPECT_EQ(s->hrSpaceAbove, 1000);
  EXPECT_EQ(s->listNumberKinds[0], 0);
  EXPECT_EQ(s->listLevels[0].bulletKind, 0);
}

TEST_F(StyleFileTest, MissingFileAndNetworkSheets) {
  xvt_test_push_answer(1);
  EXPECT_EQ(StyleSheetRead("/nonexistent/none.stl", NULL_WIN, nullptr, nullptr), nullptr);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Cannot open /nonexistent/none.stl for reading a style."),
            std::string::npos);
  // A sheet named by a network URL is handed to the fetcher once and returned at once.
  static int fetches = 0;
  StyleSetHooks([](StyleSheet*, const char*, const char*) { return ++fetches > 0; }, nullptr);
  StyleSheet* s = StyleSheetRead("http://example.com/a.stl", NULL_WIN, nullptr, "http://example.com/");
  ASSERT_NE(s, nullptr);
  // Given s as its third argument, the read returns that same sheet and starts no second fetch,
  // which the count below confirms.
  EXPECT_EQ(StyleSheetRead("http://example.com/a.stl", NULL_WIN, s, nullptr), s);
  EXPECT_EQ(fetches, 1);
  // The relative name is resolved against the base address before the loaded sheets are searched.
  EXPECT_EQ(StyleSheetFind("a.stl", "http://example.com/", nullptr), s);
  StyleSetHooks(nullptr, nullptr);
}

TEST_F(StyleFileTest, UnloadFallsBackAndNeverFreesTheBuiltinSheet) {
  StyleSheet* s = StyleSheetNew("/tmp/one.stl", NULL_WIN);
  DefaultStyleSheet = s;
  // Setting DefaultStyleSheet alone is enough to change what CurrentStyleSheet gives.
  EXPECT_EQ(CurrentStyleSheet, s);
  static StyleSheet* replacedBy = nullptr;
  StyleSetHooks(nullptr, [](StyleSheet*, StyleSheet* r) { replacedBy = r; });
  StyleSheetUnloadPath("/tmp/one.stl");
  EXPECT_EQ(DefaultStyleSheet, BuiltinStyleSheet());
  EXPECT_EQ(CurrentStyleSheet, BuiltinStyleSheet());
  // The second hook is told which sheet takes over from the unloaded one.
  EXPECT_EQ(replacedBy, BuiltinStyleSheet());
  EXPECT_EQ(BuiltinStyleSheet()->next, nullptr);
  // Unloading the built-in sheet has no effect: it is the fallback for the others, so its path
  // must still be readable afterwards.
  StyleSheetUnload(BuiltinStyleSheet());
  EXPECT_STREQ(BuiltinStyleSheet()->path, "Normal");
  StyleSetHooks(nullptr, nullptr);
}

TEST_F(StyleFileTest, FailedWriteLeavesTheOldFile) {
  StyleSheet* s = StyleSheetNew("w.stl", NULL_WIN);
  xvt_test_push_answer(1);
  EXPECT_EQ(StyleSheetWriteFile("/nonexistent/dir/w.stl", s), 0);
  // A new sheet counts as changed, and a failed write must leave it so, or the unsaved state would
  // be forgotten.
  EXPECT_NE(s->flags & kSheetChanged, 0u);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
}

TEST_F(StyleFileTest, SaveKeepsModeLinksAndLongNamesAndIgnoresPlantedTemporaries) {
  char tmpl[] = "/tmp/brelvo-stl-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  StyleSheet* s = StyleSheetNew("w.stl", NULL_WIN);
  // A link planted where a fixed temporary name would be must not be written through.
  const std::string victim = dir + "/victim", path = dir + "/default.stl";
  { std::ofstream(victim) << "untouched"; }
  ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
  { std::ofstream(path) << "old"; }
  // A mode narrower than the usual default, so that a save which created a new file without
  // copying the mode would show up below.
  chmod(path.c_str(), 0600);
  EXPECT_EQ(StyleSheetWriteFile(path.c_str(), s), 1);
  EXPECT_EQ(Slurp(victim), "untouched");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Slurp(path).compare(0, 6, "STYLE\n"), 0);
  // Through a link the file it names is saved and the link stays.
  ASSERT_EQ(symlink("default.stl", (dir + "/alias.stl").c_str()), 0);
  // The first save already left a STYLE line in this file, so it is put back to "old" to let the
  // check below prove that the save through the link reached it.
  std::remove(path.c_str());
  { std::ofstream(path) << "old"; }
  EXPECT_EQ(StyleSheetWriteFile((dir + "/alias.stl").c_str(), s), 1);
  EXPECT_EQ(Slurp(path).compare(0, 6, "STYLE\n"), 0);
  // lstat looks at the link itself, where stat would follow it and report the regular file.
  ASSERT_EQ(lstat((dir + "/alias.stl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // File names are commonly limited to 255 bytes, so a temporary name made by adding to the full
  // name would not fit: 252 plus the four of ".tmp" is 256.
  for (size_t len : {248u, 252u, 255u}) {
    const std::string name = dir + "/" + std::string(len - 4, 's') + ".stl";
    EXPECT_EQ(StyleSheetWriteFile(name.c_str(), s), 1) << len;
  }
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(StyleFileTest, AFifoNamedAsStyleFileIsRefusedWithoutWaiting) {
  TestFifo fifo("style.stl");
  ASSERT_FALSE(fifo.path().empty());
  xvt_test_push_answer(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StyleSheetRead(fifo.path().c_str(), NULL_WIN, nullptr, nullptr), nullptr);
  // Opening a FIFO for reading normally waits until something opens it for writing, so the time
  // limit checks that the reader does not get caught in that wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("for reading a style"), std::string::npos);
}

}  // namespace

namespace {

// Filled by the copy hook below, whose lambda captures nothing and so needs a variable at this
// level.
std::vector<std::pair<std::string, std::string>> copies;

TEST_F(StyleFileTest, WriteCopiesPicturesBesideTheDestination) {
  StyleSheet* s = StyleSheetNew("/src/dir/a.stl", NULL_WIN);
  // The sheet holds these strings as its own allocated copies, and the write replaces them with
  // local names, as hrImageUrl shows below.
  s->listLevels[0].bulletImageUrl = mystrdup("dot.gif");
  s->listLevels[2].bulletImageUrl = mystrdup("skip.gif");
  s->hrImageUrl = mystrdup("http://example.com/pics/rule.gif");
  copies.clear();
  StyleSetPictureHooks(
      [](const char* url, const char*, void*) -> char* {
        // A null name means that this picture is not copied, and the sheet keeps its URL
        // unchanged.
        if (std::string(url) == "skip.gif") return nullptr;
        const char* base = std::strrchr(url, '/');
        return mystrdup(base ? base + 1 : url);
      },
      [](const char* from, const char* to, void*) {
        copies.emplace_back(from, to);
        return 1;
      });
  const std::string out = std::string(BRELVO_BINARY_DIR) + "/view_pictures.stl";
  ASSERT_EQ(StyleSheetWrite(out.c_str(), s, true, nullptr), 1);
  ASSERT_EQ(copies.size(), 2u);
  // A relative picture is looked up beside the sheet's own path, so dot.gif in /src/dir/a.stl is
  // read from /src/dir, while a full address is passed on as it stands.
  EXPECT_EQ(copies[0].first, "/src/dir/dot.gif");
  EXPECT_EQ(copies[0].second, std::string(BRELVO_BINARY_DIR) + "/dot.gif");
  EXPECT_EQ(copies[1].first, "http://example.com/pics/rule.gif");
  EXPECT_STREQ(s->hrImageUrl, "rule.gif");
  EXPECT_STREQ(s->listLevels[2].bulletImageUrl, "skip.gif");
  // Removed so that the check after the failing copy proves that no file was written, not that an
  // old one was found.
  std::remove(out.c_str());
  // A copy that fails ends the write with its result and writes nothing.
  StyleSetPictureHooks([](const char*, const char*, void*) { return mystrdup("x.gif"); },
                       [](const char*, const char*, void*) { return -1; });
  // The copy hook's -1 comes back unchanged, which tells a failed copy from the plain 0 of a
  // refused name.
  EXPECT_EQ(StyleSheetWrite(out.c_str(), s, true, nullptr), -1);
  EXPECT_FALSE(std::ifstream(out).good());
  // A name that would climb out of the destination's folder is refused.
  StyleSetPictureHooks([](const char*, const char*, void*) { return mystrdup("../../etc/x.gif"); },
                       [](const char*, const char*, void*) { return 1; });
  xvt_test_push_answer(1);
  EXPECT_EQ(StyleSheetWrite(out.c_str(), s, true, nullptr), 0);
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
  StyleSetPictureHooks(nullptr, nullptr);
  // A subfolder is accepted, and so is a name that merely begins with two dots, since only a whole
  // ".." part climbs.
  for (const char* name : {"a.gif", "pics/a.gif", "..a.gif"}) EXPECT_TRUE(StyleLocalNameIsSafe(name)) << name;
  // Backslashes count as separators too, and %2F and %5c are the escaped forms of slash and
  // backslash, so "..%2Fx" is refused like "../x".
  for (const char* name : {"", "/etc/x", "a/../../x", "..", "a\\..\\x", "..%2Fx", "%5c"})
    EXPECT_FALSE(StyleLocalNameIsSafe(name)) << name;
}

}  // namespace
