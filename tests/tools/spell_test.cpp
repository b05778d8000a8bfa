// The spelling dictionary filter, its file and generator, the word lists,
// their files and edit pages, and the suggestions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "tools/spell.h"

namespace {

// The hook installed in SetUp is a lambda that captures nothing, so the collected text must live
// somewhere it can reach without a capture. Each message is stored with a newline after it, which
// lets a test compare both the text and the number of messages.
std::string& Messages() {
  static std::string m;
  return m;
}

// Gives each test its own temporary folder, an empty message log and a default spelling state. The
// state is shared by the whole process, so it is reset both before and after a test; otherwise
// words learned in one test would be known in the next.
class SpellTest : public ::testing::Test {
 protected:
  std::string dir_;
  void SetUp() override {
    html_init_tables();
    Messages().clear();
    SpellSetMessageHook([](const char* t) { Messages() += std::string(t) + "\n"; });
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char d[] = "/tmp/spelltestXXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir_ = d;
    SpellState& s = SpellStateGet();
    s = SpellState{};
  }
  void TearDown() override {
    SpellSetMessageHook(nullptr);
    std::system(("rm -rf " + dir_).c_str());
    SpellStateGet() = SpellState{};
  }
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is returned and read. Binary mode keeps bytes and line ends as given.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Read(const std::string& path) {
    std::string s;
    xvt_fsys_read_file(path.c_str(), &s);
    return s;
  }
};

TEST(SpellHashTest, MatchesAnIndependentComputation) {
  // Values from a separate implementation of the eight update rules (signed
  // bytes, 32-bit wrap, absolute value, modulo N).
  struct Case {
    // The accented word is written as two adjacent literals because c is a hex digit and would
    // otherwise be taken into the \xe9 escape. For the one-letter word all eight results are 97,
    // the code of the letter a.
    const char* word;
    uint32_t n;
    uint32_t want[8];
  } cases[] = {
      {"a", 134439, {97, 97, 97, 97, 97, 97, 97, 97}},
      {"hello", 134439, {73704, 8437, 41853, 114445, 133660, 98716, 84627, 19091}},
      {"hello", 1000003, {215529, 411754, 86327, 370674, 258906, 223962, 475295, 409759}},
      {"\xe9" "cole", 134439, {112329, 107883, 128142, 83191, 64971, 130453, 79326, 119313}},
      {"zzzzzzzzzz", 1000003, {541026, 451198, 184538, 2637, 662664, 661573, 235404, 64891}},
  };
  for (const Case& c : cases) {
    uint32_t got[8];
    SpellHash(c.word, std::strlen(c.word), c.n, got);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], c.want[i]) << c.word << " " << i;
  }
}

TEST_F(SpellTest, DictionaryFileLoadsInChunksAndRefusesBadFiles) {
  // 70000 bytes: two whole chunks and one of 70000 % 32768.
  std::vector<uint8_t> filter(70000, 0);
  for (const char* w : {"apple", "banana", "cherry"}) SpellDictAdd(&filter, w, std::strlen(w));
  std::string bytes = SpellDictFileBytes(filter);
  // The header is 20 bytes here: two marker bytes, twelve of name and version, five digits for the
  // size and the newline.
  EXPECT_EQ(bytes.substr(0, 20), std::string("\x81\x01Tessmor 1.2-70000\n"));
  SpellDictionary d;
  ASSERT_TRUE(SpellDictLoad(&d, Write("d.spl", bytes).c_str()));
  ASSERT_EQ(d.chunks.size(), 3u);
  // 70000 is 2 * 32768 + 4464, so the last chunk holds 4464 bytes.
  EXPECT_EQ(d.chunks[2].size(), 70000u % 32768u);
  for (const char* w : {"apple", "banana", "cherry"}) EXPECT_TRUE(SpellDictHas(d, w, std::strlen(w)));
  EXPECT_FALSE(SpellDictHas(d, "grape", 5));
  EXPECT_EQ(Messages(), "");
  struct Bad {
    const char* what;
    std::string bytes;
    // The first five files fail on their first line. The short one has a good 20-byte header
    // promising 70000 bytes but only 39980 after it, so its data runs out inside the second chunk
    // and gives the other message.
    const char* message;
  } bad[] = {
      {"wrong magic", "\x81\x02Tessmor 1.2-10\n0123456789", "Dictionary file in wrong format"},
      {"no count", "\x81\x01Tessmor 1.2-\n", "Dictionary file in wrong format"},
      {"zero bytes", "\x81\x01Tessmor 1.2-0\n", "Dictionary file in wrong format"},
      {"huge", "\x81\x01Tessmor 1.2-99999999999\n", "Dictionary file in wrong format"},
      {"long first line", std::string("\x81\x01Tessmor 1.2-1") + std::string(100, '0') + "\n", "Dictionary file in wrong format"},
      {"short", bytes.substr(0, 40000), "Dictionary file not read"},
  };
  // The dictionary still holds the good file when the first bad one is tried, so a refused load
  // must also empty it: the size becomes 0 and "apple", accepted a moment ago, is no longer found.
  for (const Bad& b : bad) {
    Messages().clear();
    EXPECT_FALSE(SpellDictLoad(&d, Write("bad.spl", b.bytes).c_str())) << b.what;
    EXPECT_EQ(Messages(), std::string(b.message) + "\n") << b.what;
    EXPECT_EQ(d.size, 0u) << b.what;
    EXPECT_FALSE(SpellDictHas(d, "apple", 5)) << b.what;
  }
  Messages().clear();
  EXPECT_FALSE(SpellDictLoad(&d, (dir_ + "/none.spl").c_str()));
  EXPECT_EQ(Messages(), "Can't open spelling dictionary\n");
}

// The shipped dictionary made from the installed word list.
TEST_F(SpellTest, GeneratedDictionaryAcceptsTheListAndFewNonWords) {
  std::ifstream list(BRELVO_WORD_LIST);
  ASSERT_TRUE(list) << "no word list at " BRELVO_WORD_LIST " (scripts/setup installs wamerican)";
  std::string out1 = dir_ + "/one.spl", out2 = dir_ + "/two.spl";
  ASSERT_EQ(std::system((std::string(BRELVO_MKDICT " " BRELVO_WORD_LIST " ") + out1 + " > /dev/null").c_str()), 0);
  ASSERT_EQ(std::system((std::string(BRELVO_MKDICT " " BRELVO_WORD_LIST " ") + out2 + " > /dev/null").c_str()), 0);
  std::string bytes = Read(out1);
  EXPECT_EQ(bytes, Read(out2));  // the same bytes every time
  // The dictionary in the build folder must come from the same word list and generator, or this
  // comparison fails.
  EXPECT_EQ(bytes, Read(BRELVO_BINARY_DIR "/diction.spl"));
  SpellDictionary d;
  ASSERT_TRUE(SpellDictLoad(&d, out1.c_str()));
  // Every word of the list made of ASCII letters, lower-cased, is accepted.
  std::set<std::string> words;
  std::string line;
  size_t checked = 0;
  while (std::getline(list, line)) {
    bool plain = line.size() > 1;
    for (char& c : line) {
      // The cast is needed because isalpha is undefined for negative char values. The test against
      // 127 keeps the result to ASCII whatever the locale counts as a letter. A word with an
      // apostrophe is left out here, as is a single letter by the length test above.
      if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) plain = false;
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!plain) continue;
    words.insert(line);
    EXPECT_TRUE(SpellDictHas(d, line.data(), line.size())) << line;
    ++checked;
  }
  // Without this lower bound an empty or nearly empty list would pass, since the loop would have
  // checked almost nothing.
  EXPECT_GT(checked, 60000u);
  // Random letter strings that are no word of the list.
  std::mt19937 rng(42);
  // The seed is fixed, so every run tries the same strings. They have 4 to 9 letters, and strings
  // found in the list are skipped without being counted, so the rate is over exactly 300000 tries.
  size_t tried = 0, accepted = 0;
  while (tried < 300000) {
    std::string w(4 + rng() % 6, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    if (words.count(w)) continue;
    ++tried;
    if (SpellDictHas(d, w.data(), w.size())) ++accepted;
  }
  double rate = static_cast<double>(accepted) / static_cast<double>(tried);
  // The filter's parameters (n words in N bytes of eight bit arrays) predict
  // (1 - e^(-n/N))^8; mkdict sizes it for 0.1 %.
  size_t n = 73626;  // what mkdict reports for this list
  double predicted = SpellFilterRate(n, d.size);
  std::printf("dictionary: %u bytes, false-accept rate %.5f measured, %.5f predicted\n", d.size, rate, predicted);
  // At a rate of 0.1 % about 300 strings are accepted, with a spread of about 17, so a quarter
  // more leaves room for chance but still catches a poor hash.
  EXPECT_LE(rate, predicted * 1.25);
  EXPECT_LE(predicted, 0.00101);
}

TEST_F(SpellTest, ListFilesReadTheirEntryLinesOnly) {
  std::string text =
      "alpha beta\r\n"
      "one two three\r\n"
      "9lives\n"
      "\ttabbed\n"
      "&eacute;cole\n"
      "&xyz;\n"
      "&#233;t&#233;  \n"
      "Caps\n"
      "plain\n";
  SpellWordList l;
  SpellListRead(&l, Write("r.rpl", text).c_str());
  const SpellWordEntry* e = SpellListFind(l, "alpha");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->hasReplacement);
  EXPECT_EQ(e->replacement, "beta");
  // A line with more than two words gives no entry at all, not even its first pair. A line
  // beginning with a digit or a tab is dropped too.
  EXPECT_EQ(SpellListFind(l, "one"), nullptr);
  EXPECT_EQ(SpellListFind(l, "9lives"), nullptr);
  EXPECT_EQ(SpellListFind(l, "\ttabbed"), nullptr);
  EXPECT_NE(SpellListFind(l, "\xe9" "cole"), nullptr);
  EXPECT_EQ(l.buckets[25].size(), 2u);  // both words beginning with e-acute
  EXPECT_EQ(l.buckets[1].size(), 1u);   // "&xyz;" left undecoded goes to bucket 1
  EXPECT_EQ(l.buckets[1][0].word, "&xyz;");
  EXPECT_NE(SpellListFind(l, "caps"), nullptr);
  EXPECT_EQ(SpellListText(l).substr(0, 12), "alpha beta\r\n");
  // Written and read back: the same entries.
  ASSERT_TRUE(SpellListWrite(l, (dir_ + "/out.rpl").c_str()));
  SpellWordList back;
  SpellListRead(&back, (dir_ + "/out.rpl").c_str());
  // Sets are compared because the order of entries does not matter here. The bar keeps word and
  // replacement apart, so that "ab" with "c" differs from "a" with "bc".
  std::set<std::string> a, b;
  for (auto& bucket : l.buckets)
    for (auto& x : bucket) a.insert(x.word + "|" + x.replacement);
  for (auto& bucket : back.buckets)
    for (auto& x : bucket) b.insert(x.word + "|" + x.replacement);
  EXPECT_EQ(a, b);
}

// Both the list file and the edit page read back exactly the entries they
// hold, an empty replacement ("word&#32;" in a file) included.
TEST_F(SpellTest, ListsReadBackWhatTheyWrote) {
  SpellWordList read;
  SpellListRead(&read, Write("in.rpl", "word&#32;\r\nteh the\r\n").c_str());
  ASSERT_NE(SpellListFind(read, "word"), nullptr);
  EXPECT_TRUE(SpellListFind(read, "word")->hasReplacement);
  struct Entry {
    const char* word;
    const char* replacement;  // null: a word without one
  } entries[] = {{"word", ""}, {"teh", "the"}, {"plain", nullptr}, {"&amp", ""}, {"\xe9t\xe9", ""}, {"zed", "&"}};
  SpellWordList l;
  // An empty replacement and no replacement are different entries: the first passes a pointer to
  // an empty string, the second a null pointer. Both read back as empty text, so hasReplacement is
  // checked separately below.
  for (const Entry& e : entries) {
    std::string r = e.replacement ? e.replacement : "";
    SpellListAdd(&l, e.word, e.replacement ? &r : nullptr);
  }
  // The page writer takes its target from the list's own path, while SpellListWrite is given one,
  // so the two files do not overwrite each other.
  l.path = dir_ + "/page.rpl";
  ASSERT_TRUE(SpellListWrite(l, (dir_ + "/list.rpl").c_str()));
  ASSERT_TRUE(SpellListWritePage(&l, true, "Brelvo"));
  for (const std::string& path : {dir_ + "/list.rpl", l.path}) {
    SpellWordList back;
    SpellListRead(&back, path.c_str());
    for (const Entry& e : entries) {
      const SpellWordEntry* b = SpellListFind(back, e.word);
      ASSERT_NE(b, nullptr) << path << " " << e.word;
      EXPECT_EQ(b->hasReplacement, e.replacement != nullptr) << path << " " << e.word;
      EXPECT_EQ(b->replacement, e.replacement ? e.replacement : "") << path << " " << e.word;
    }
  }
}

TEST_F(SpellTest, EditPagesAreExactAndReadBackAsTheirEntries) {
  SpellWordList empty;
  EXPECT_EQ(SpellListPageText(empty, false, "Brelvo"),
            "<HTML><BODY><PRE>"
            "\tThis is a list of all the words Brelvo has learned (note there are\r\n"
            "\t some words which are built in to Brelvo, and you may not modify them)\r\n"
            "\t You may add as many words (one per line) as you wish.  Any line which cannot\r\n"
            "\t be parsed will be ignored.  Your additions need not be in alphabetical\r\n"
            "\t order, and case is ignored.\r\n"
            "\tYou must save the page before your changes take effect.\r\n"
            "\r\n"
            "</PRE></BODY></HTML>");
  SpellWordList l;
  std::string r1 = "color", r2 = "the";
  SpellListAdd(&l, "colour", &r1);
  SpellListAdd(&l, "teh", &r2);
  SpellListAdd(&l, "cab", nullptr);
  std::string page = SpellListPageText(l, true, "Brelvo");
  EXPECT_NE(page.find("\tThis is a list of all automatic replace combinations in Brelvo\r\n"), std::string::npos);
  // Only letters that have entries get a link and a heading. Under C, "cab" comes before "colour"
  // although it was added last, so the page is sorted.
  EXPECT_NE(page.find("<A HREF=#C>C</A> <A HREF=#T>T</A> \r\n\t<A NAME=C>C</A>\r\ncab\r\ncolour color\r\n"
                      "\t<A NAME=T>T</A>\r\nteh the\r\n</PRE></BODY></HTML>"),
            std::string::npos);
  l.path = dir_ + "/Replaces.rpl";
  l.changed = true;
  ASSERT_TRUE(SpellListWritePage(&l, true, "Brelvo"));
  EXPECT_FALSE(l.changed);
  SpellWordList back;
  SpellListRead(&back, l.path.c_str());
  // Only the lengths are compared, which does not depend on the order of the entries.
  EXPECT_EQ(SpellListText(back).size(), SpellListText(l).size());
  EXPECT_NE(SpellListFind(back, "colour"), nullptr);
  EXPECT_EQ(SpellListFind(back, "colour")->replacement, "color");
  EXPECT_NE(SpellListFind(back, "cab"), nullptr);
}

TEST_F(SpellTest, LearnedWordsSurviveAFailedSaveAndReloadAfterAnEdit) {
  SpellState& s = SpellStateGet();
  s.loaded = true;
  // The folder does not exist, so the first save fails.
  s.learned.path = dir_ + "/no-such-folder/Learned.hsh";
  SpellLearn("Zebra");
  SpellListsSave();
  EXPECT_EQ(Messages(), "Cannot output spelling hash table\n");
  EXPECT_TRUE(s.learned.changed);  // kept, so the next save tries again
  s.learned.path = dir_ + "/Learned.hsh";
  SpellListsSave();
  EXPECT_FALSE(s.learned.changed);
  EXPECT_EQ(Read(s.learned.path), "zebra\r\n");
  EXPECT_TRUE(SpellWordKnown("zebra"));
  EXPECT_TRUE(SpellWordKnown("ZEBRA"));
  // The user edits the list file as a page and saves it.
  Write("Learned.hsh", "<HTML><BODY><PRE>\r\nyak\r\nzebu\r\n</PRE></BODY></HTML>");
  // The path is that of the learned list, so its entries are replaced by those of the page and not
  // merged: "zebra" is missing from the page and is forgotten.
  SpellListReloadIfList((dir_ + "/Learned.hsh").c_str());
  EXPECT_FALSE(SpellWordKnown("zebra"));
  EXPECT_TRUE(SpellWordKnown("zebu"));
  SpellSkipWord("qwerty");
  EXPECT_TRUE(SpellWordKnown("qwerty"));
  SpellSkipListClear();
  EXPECT_FALSE(SpellWordKnown("qwerty"));
  SpellAddReplacement("teh", "the");
  EXPECT_STREQ(SpellReplacementFor("Teh"), "the");
  EXPECT_EQ(SpellReplacementFor("none"), nullptr);
}

TEST_F(SpellTest, GuessesTryTheEditsInOrderAndSortThem) {
  SpellState& s = SpellStateGet();
  std::vector<uint8_t> filter(4099, 0);
  // The empty word is added on purpose, so that deleting the only letter of "a" gives an accepted
  // guess.
  for (const char* w : {"b", "", "ca", "ad", "ab", "basically", "form", "from"})
    SpellDictAdd(&filter, w, std::strlen(w));
  std::string path = Write("g.spl", SpellDictFileBytes(filter));
  ASSERT_TRUE(SpellDictLoad(&s.dict, path.c_str()));
  // One letter: 25 substitutions, the deletion (the empty word), insertions
  // after and before; those beginning like the current word first.
  EXPECT_EQ(SpellGuess("a", "a"), (std::vector<std::string>{"ab", "ad", "", "b", "ca"}));
  // "basically" is two letters longer than the typed word, so no single insertion reaches it.
  EXPECT_EQ(SpellGuess("basicly", "basicly"), (std::vector<std::string>{"basically"}));
  // Swapping the last two letters gives "form". "from" is also in the dictionary, but no single
  // swap of neighbours leads to it.
  EXPECT_EQ(SpellGuess("fomr", "fomr"), (std::vector<std::string>{"form"}));
  // The learned list counts, the skip list does not.
  SpellLearn("xa");
  SpellSkipWord("ya");
  // No guess begins with q, so none is moved to the front and the order is plain sorting. "ya" is
  // missing although it was skipped.
  EXPECT_EQ(SpellGuess("a", "q"), (std::vector<std::string>{"", "ab", "ad", "b", "ca", "xa"}));
  // The accented letter now joins those tried in edits, so the learned word below can be reached
  // by an insertion before "a".
  s.extraLetters = "\xe9";
  SpellLearn("\xe9" "a");
  auto g = SpellGuess("a", "a");
  EXPECT_NE(std::find(g.begin(), g.end(), std::string("\xe9" "a")), g.end());
}

}  // namespace
