// The resource compiler: a good file compiles; a malformed one is refused
// with its file, line number and what is wrong, and leaves no output behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the resource compiler as a child process on small source texts and checks its exit status,
// its messages and the file it writes. Each text goes into its own numbered subfolder of a fresh
// temporary folder, and the compilers are started together before the first result is read. A
// CompileRun brings back status and merged output; the written file stays on disk and is found
// through the same index. A single compile uses index 0, so a second one in the same test meets
// what the first left behind.
struct CompileRun {
  int status = -1;
  std::string output;
};

class RescompTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rescomp_test_XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  CompileRun compile(const std::string& text, const std::string& name = "t.res.txt") {
    // Index 0 is also the default of out() and outExists(), so a test that compiles one text can
    // ask for its output without naming a folder.
    return std::move(compileAll({text}, name)[0]);
  }

  // Compiles each text on its own, all at once (one compiler start costs far
  // more than the compile), each in its own folder: "<dir>/<i>/".
  std::vector<CompileRun> compileAll(const std::vector<std::string>& texts,
                                     const std::string& name = "t.res.txt") {
    std::vector<FILE*> pipes;
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string sub = folder(i);
      // The result is not looked at: a second compile in one test finds the folder already there,
      // with the earlier out.cpp still in it.
      mkdir(sub.c_str(), 0700);
      // The stream is a temporary, closed at the end of this statement, so the text is written out
      // before the compiler is started on it.
      std::ofstream(sub + name) << texts[i];
      std::string cmd = std::string("'") + BRELVO_PYTHON + "' '" + BRELVO_RESCOMP + "' '" + out(i) + "' '" +
                        sub + name + "' 2>&1";
      pipes.push_back(popen(cmd.c_str(), "r"));
    }
    std::vector<CompileRun> runs(texts.size());
    // Each pipe is read to its end before pclose, because a child with more output than the pipe
    // holds waits until someone reads it. Results keep the order of the texts.
    for (size_t i = 0; i < pipes.size(); ++i) {
      // A run that could not be started keeps status -1, which differs from both the 0 and the 1
      // that the tests expect.
      if (!pipes[i]) continue;
      char buf[512];
      while (size_t n = fread(buf, 1, sizeof buf, pipes[i])) runs[i].output.append(buf, n);
      int st = pclose(pipes[i]);
      runs[i].status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return runs;
  }

  std::string folder(size_t i) const { return dir_ + "/" + std::to_string(i) + "/"; }
  std::string out(size_t i = 0) const { return folder(i) + "out.cpp"; }
  bool outExists(size_t i = 0) const {
    struct stat st;
    return stat(out(i).c_str(), &st) == 0;
  }

  std::string dir_;
};

TEST_F(RescompTest, GoodFileCompiles) {
  CompileRun r = compile(
      "# a comment\n"
      "string 5 \"caf\xC3\xA9 \\\"quoted\\\"\\tand a tab\"\n"
      "menubar 7\n"
      "  menu \"&File\"\n"
      "    item 1 \"&Open\\tCtrl+O\"\n"
      "    sep\n"
      "    menu \"Sub\" id=9\n"
      "      item 2 \"Two\" disabled checked\n"
      "    end\n"
      "  end\n"
      "  accel 2 \"Shift+F1\"\n"
      "end\n"
      "dialog 3 \"Title\" modeless\n"
      "  text -1 \"Name:\" w=40\n"
      "  | edit 4 w=100 password\n"
      "  group \"Box\"\n"
      "    check 5 \"&Tick\"\n"
      "  endgroup\n"
      "  side button 1 \"OK\" default\n"
      "end\n"
      "image 8 w=2 h=2\n"
      "  pal . none\n"
      "  pal # #FF0000\n"
      "  \".#\"\n"
      "  \"#.\"\n"
      "end\n"
      "velm \"x.gif\" gif=8\n");
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(outExists());
  std::ifstream f(out());
  std::string cpp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // the e-acute is one Windows-1252 byte, 0xE9
  EXPECT_NE(cpp.find("caf\\351 \\\"quoted\\\"\\011and a tab"), std::string::npos);
  EXPECT_NE(cpp.find("kVelm"), std::string::npos);
}

struct BadCase {
  const char* text;
  int line;            // the line the message must name
  const char* message; // part of the message
};

const BadCase kBad[] = {
    {"string 5 \"unterminated\n", 1, "unterminated text"},
    {"string 5 \"a\"\nstring 5 \"b\"\n", 2, "string 5 already defined at"},
    {"string x \"a\"\n", 1, "string id must be a number"},
    {"strang 5 \"a\"\n", 1, "unknown statement \"strang\""},
    {"string 5 \"bad \\q escape\"\n", 1, "unknown escape"},
    {"string 5 \"\xE2\x82\xAC ok, \xE2\x88\x9E not\"\n", 1, "cannot be written in Windows-1252"},
    {"menubar 7\n  menu \"F\"\n    item 1 \"A\\tCtrl+Oops\"\n  end\nend\n", 3, "unknown key \"Oops\""},
    {"menubar 7\n  menu \"F\"\n    item 1 \"A\\tHyper+A\"\n  end\nend\n", 3, "unknown modifier \"Hyper\""},
    {"menubar 7\n  menu \"F\"\n    item 1 \"A\\tCtrl+A\"\n    item 2 \"B\\tCtrl+A\"\n  end\nend\n", 4,
     "accelerator used twice"},
    {"menubar 7\n  menu \"F\"\n    item 1 \"A\"\n", 2, "menu without end"},
    {"menubar 7\n  item 1 \"A\"\nend\n", 2, "a menu bar holds menus"},
    {"menubar 7\n  menu \"F\"\n    item 1 \"A\" bold\n  end\nend\n", 3, "unknown flag bold"},
    {"dialog 3 \"D\"\n  button 1 \"OK\"\n  button 1 \"Again\"\nend\n", 3, "control 1 used twice"},
    {"dialog 3 \"D\"\n  button 1 \"OK\" default\n  button 2 \"No\" default\nend\n", 3, "more than one default"},
    {"dialog 3 \"D\"\n  knob 1 \"OK\"\nend\n", 2, "unknown control kind \"knob\""},
    {"dialog 3 \"D\"\n  edit 1 w=wide\nend\n", 2, "width must be a number"},
    {"dialog 3 \"D\"\n  edit 1 at=1,2,3\nend\n", 2, "at= wants left,top,width,height"},
    {"dialog 3 \"D\"\n  group \"G\"\n    edit 1\nend\n", 4, "end where endgroup was expected"},
    {"dialog 3 \"D\"\n  icon 4\nend\n", 2, "icon wants res=N"},
    {"window 3 \"W\" menubar=44\nend\n", 1, "names menu bar 44, which does not exist"},
    {"window 3 \"W\" w=100 h=50\n  button 1 \"OK\" at=60,10,80,24\nend\n", 2, "lies outside the 100 x 50 client area"},
    {"image 8 w=2 h=2\n  pal . none\n  \"...\"\n  \"..\"\nend\n", 3, "row has 3 pixels, the picture is 2 wide"},
    {"image 8 w=2 h=2\n  pal . none\n  \".x\"\n  \"..\"\nend\n", 3, "no colour for \"x\""},
    {"image 8 w=2 h=3\n  pal . none\n  \"..\"\nend\n", 1, "has 1 rows, it is 3 high"},
    {"image 8 w=2 h=2\n  pal . #12345\nend\n", 2, "bad colour"},
    {"cursor 8 w=2 h=2 hot=5,0\n  pal . none\n  \"..\"\n  \"..\"\nend\n", 1, "hot spot 5 out of range"},
    {"glyph 8 \"A{\" w=16 h=16\n", 1, "the picture font has no \"{\""},
    {"velm \"missing.htm\" file=nowhere/missing.htm\n", 1, "cannot read nowhere/missing.htm"},
    {"velm \"a.gif\" gif=99\n", 1, "no image 99 for a.gif"},
    {"velm \"sub/a.htm\" file=x\n", 1, "bad built-in name"},
};

TEST_F(RescompTest, MalformedInputIsRefusedWithItsLine) {
  std::vector<std::string> texts;
  for (const BadCase& c : kBad) texts.push_back(c.text);
  const std::vector<CompileRun> runs = compileAll(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    const BadCase& c = kBad[i];
    const CompileRun& r = runs[i];
    EXPECT_EQ(r.status, 1) << c.text;
    std::string where = "t.res.txt:" + std::to_string(c.line) + ":";
    EXPECT_NE(r.output.find(where), std::string::npos) << "want " << where << " in: " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << "want '" << c.message << "' in: " << r.output;
    // Python also exits with status 1 after an uncaught exception, so the status alone would not
    // tell a proper refusal from a crash of the compiler.
    EXPECT_EQ(r.output.find("Traceback"), std::string::npos) << r.output;
    EXPECT_FALSE(outExists(i)) << c.text;  // nothing half-written takes the tables' place
  }
}

TEST_F(RescompTest, FailureKeepsAnEarlierGoodOutput) {
  ASSERT_EQ(compile("string 1 \"one\"\n").status, 0);
  ASSERT_TRUE(outExists());
  // The first output has to be read into memory before the next compile, since both runs are given
  // the same output path.
  std::ifstream before(out());
  std::string good((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  EXPECT_EQ(compile("string 1 \"one\"\nstring 1 \"again\"\n").status, 1);
  std::ifstream after(out());
  std::string kept((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, good);
}

}  // namespace
