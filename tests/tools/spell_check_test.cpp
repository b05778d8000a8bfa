// Spell checking pages: the unknown words offered in page order from the
// caret, wrapping once and ending where the check began with the right
// closing message; stored replacements made silently; the replacement that
// keeps each position's capitalisation and the tags inside a word; one undo
// step per dialog action; Learn written to the learned list and known
// after the lists are read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../edit/edit_page_test.h"
#include "document/undo.h"
#include "platform/sys/xvt_fsys.h"
#include "tools/spell.h"
#include "tools/spell_check.h"
#include "view/selection_view.h"

namespace {

std::vector<std::string> offered;
std::vector<std::string> notes;

constexpr const char* kWords[] = {"the", "cat", "sat", "on", "a", "mat", "of", "world", "words", "receive",
                                  "it", "here", "is", "big", "dog", "and", "red", "ran"};

class SpellCheckTest : public EditPageTest {
 protected:
  std::string dir_;
  void SetUp() override {
    EditPageTest::SetUp();
    char d[] = "/tmp/spellcheckXXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir_ = d;
    SpellState& st = SpellStateGet();
    st = SpellState{};
    std::vector<uint8_t> filter(40000, 0);
    for (const char* w : kWords) SpellDictAdd(&filter, w, std::strlen(w));
    const std::string bytes = SpellDictFileBytes(filter);
    const std::string path = dir_ + "/diction.spl";
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_TRUE(SpellDictLoad(&st.dict, path.c_str()));
    st.learned.path = dir_ + "/Learned.hsh";
    st.replaces.path = dir_ + "/Replaces.rpl";
    st.loaded = true;
    offered.clear();
    notes.clear();
    SpellCheckUi ui;
    ui.showWord = [](SpellCheckState* s) { offered.push_back(s->shown); };
    ui.note = [](SpellCheckState*, const char* t) { notes.push_back(t); };
    SpellCheckSetUi(ui);
  }
  void TearDown() override {
    SpellCheckSetUi(SpellCheckUi{});
    SpellStateGet() = SpellState{};
    std::remove((dir_ + "/diction.spl").c_str());
    std::remove((dir_ + "/Learned.hsh").c_str());
    std::remove((dir_ + "/Replaces.rpl").c_str());
    rmdir(dir_.c_str());
    EditPageTest::TearDown();
  }
  static void CaretIn(View* v, size_t leaf, int32_t offset) {
    vpara* vp = Leaves(v)[leaf];
    ViewSelectRange(v, vp->para->id, offset, vp->para->id, offset);
  }
  // Skips every word offered until the check ends.
  static void SkipAll(SpellCheckState* s) {
    for (int guard = 0; guard < 100 && !(s->flags & kSpellEnded); ++guard) SpellDlgSkip(s, s->shown.c_str());
  }
  static std::string Selected(View* v) {
    if (SelectionIsCaret(v->selection)) return "";
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    return std::string(a.vp->para->text + a.offset, static_cast<size_t>(b.offset - a.offset));
  }
};

TEST_F(SpellCheckTest, OffersUnknownWordsInOrderFromTheCaretWrappingOnce) {
  struct Case {
    const char* html;
    size_t leaf;
    int32_t offset;
    std::vector<std::string> words;
    const char* note;
  } cases[] = {
      // From the middle of "dgo" (its start), on to the end, then round.
      {"<P>the cta sat</P><P>a big dgo ran</P><P>rde mat</P>", 1, 7, {"dgo", "rde", "cta"},
       "No more misspelled words found"},
      // From the top: once through, no word twice.
      {"<P>the cta sat</P><P>a big dgo ran</P><P>rde mat</P>", 0, 0, {"cta", "dgo", "rde"},
       "No more misspelled words found"},
      // A word before the caret in the start paragraph comes after the wrap.
      {"<P>cta sat dgo</P>", 0, 8, {"dgo", "cta"}, "No more misspelled words found"},
      // Nothing unknown: one round and the plain message.
      {"<P>the cat sat</P><P>on a mat</P>", 1, 3, {}, "No misspelled words found"},
      // One letter and 98 letters are never offered; 97 are; digits end a word.
      {"<P>x q the cat99 zz</P>", 0, 0, {"zz"}, "No more misspelled words found"},
      // Tags inside a word keep it one word; a picture splits it.
      {"<P>wor<B>ld</B> wro<I>ng</I> mo<IMG SRC=\"p.gif\">ld</P>", 0, 0, {"wrong", "mo", "ld"},
       "No more misspelled words found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    offered.clear();
    notes.clear();
    SpellStateGet().skip = SpellWordList{};
    View* v = Page(c.html);
    CaretIn(v, c.leaf, c.offset);
    SpellCheckState s;
    s.view = v;
    SpellCheckStart(&s);
    SkipAll(&s);
    EXPECT_EQ(offered, c.words);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], c.note);
    EXPECT_TRUE(s.flags & kSpellEnded);
  }
}

TEST_F(SpellCheckTest, LongWordsAreNeverOfferedAndTheOfferedWordIsSelected) {
  const std::string w97(97, 'q'), w98(98, 'q');
  View* v = Page("<P>" + w98 + " " + w97 + " the</P>");
  SpellCheckState s;
  s.view = v;
  SpellCheckStart(&s);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], w97);
  EXPECT_EQ(Selected(v), w97);
  EXPECT_EQ(s.wordLength, 97);
}

TEST_F(SpellCheckTest, StoredReplacementsAreMadeSilentlyAndTheCheckGoesOn) {
  SpellAddReplacement("recieve", "receive");
  View* v = Page("<P>I recieve it. Recieve <B>it</B> here xqz.</P>");
  SpellCheckState s;
  s.view = v;
  SpellCheckStart(&s);
  // "I" is one letter; both forms of the stored word are replaced, the
  // capital kept, and the first word the lists do not know is offered.
  EXPECT_EQ(offered, std::vector<std::string>{"xqz"});
  EXPECT_EQ(Body(v), "<P>I receive it. Receive <B>it</B> here xqz.");
  EXPECT_EQ(Selected(v), "xqz");
  EXPECT_TRUE(s.flags & kSpellReplaced);
  EXPECT_EQ(edit_check::AllChecks(v), "");
  SkipAll(&s);
  EXPECT_EQ(notes, std::vector<std::string>{"No more misspelled words found"});
}

TEST_F(SpellCheckTest, ReplaceKeepsCapitalisationAndTagsAndUndoesInOneStep) {
  struct Case {
    const char* html;
    const char* with;
    const char* body;
  } cases[] = {
      {"<P>Teh cat</P>", "the", "<P>The cat"},
      {"<P>TEH cat</P>", "theirs", "<P>THEIRS cat"},
      {"<P>Teh cat</P>", "theirs", "<P>Theirs cat"},
      {"<P>Dgoo ran</P>", "dog", "<P>Dog ran"},
      {"<P>wo<B>rdz</B> ran</P>", "words", "<P>wo<B>rds</B> ran"},
      {"<P>wo<B>rdzz</B> ran</P>", "word", "<P>wo<B>rd</B> ran"},
      {"<P>the xyz ran</P>", "", "<P>the  ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    offered.clear();
    View* v = Page(c.html);
    const std::string before = edit_check::Written(v->doc);
    CaretIn(v, 0, 0);
    SpellCheckState s;
    s.view = v;
    SpellCheckStart(&s);
    ASSERT_EQ(offered.size(), 1u);
    const int depth = UndoCount(v->doc->undoList);
    EXPECT_TRUE(SpellDlgReplace(&s, c.with, false));
    EXPECT_EQ(Body(v), c.body);
    EXPECT_EQ(edit_check::AllChecks(v), "");
    EXPECT_TRUE(s.flags & kSpellEnded);
    ViewUndo(v);
    EXPECT_EQ(edit_check::Written(v->doc), before);
    EXPECT_EQ(UndoCount(v->doc->undoList), depth);
    EXPECT_EQ(edit_check::AllChecks(v), "");
  }
}

TEST_F(SpellCheckTest, AlwaysReplaceChangesEveryLaterOccurrenceAsOneUndoStep) {
  View* v = Page("<P>a cta sat</P><P>Cta ran and <I>CTA</I></P><P>the dgo</P>");
  const std::string before = edit_check::Written(v->doc);
  CaretIn(v, 0, 0);
  SpellCheckState s;
  s.view = v;
  SpellCheckStart(&s);
  ASSERT_EQ(offered, std::vector<std::string>{"cta"});
  ASSERT_TRUE(SpellDlgReplace(&s, "cat", true));
  // The pair is remembered: the later ones go without asking.
  EXPECT_EQ(offered, (std::vector<std::string>{"cta", "dgo"}));
  EXPECT_EQ(Body(v), "<P>a cat sat<P>Cat ran and <I>CAT</I><P>the dgo");
  EXPECT_STREQ(SpellReplacementFor("cta"), "cat");
  SpellDlgSkip(&s, s.shown.c_str());
  EXPECT_EQ(notes, std::vector<std::string>{"No more misspelled words found"});
  ViewUndo(v);
  EXPECT_EQ(edit_check::Written(v->doc), before);
  EXPECT_EQ(edit_check::AllChecks(v), "");
}

TEST_F(SpellCheckTest, LearnedWordsAreWrittenAndKnownWhenTheListsAreReadAgain) {
  View* v = Page("<P>the brelvo cat zqx</P>");
  SpellCheckState s;
  s.view = v;
  SpellCheckStart(&s);
  ASSERT_EQ(offered, std::vector<std::string>{"brelvo"});
  SpellLearnCmd(&s, s.shown.c_str());
  EXPECT_EQ(offered, (std::vector<std::string>{"brelvo", "zqx"}));
  SpellListsSave();
  // As at the next start of the program: the lists come from their files.
  SpellState& st = SpellStateGet();
  const SpellDictionary dict = st.dict;
  const std::string learned = st.learned.path, replaces = st.replaces.path;
  st = SpellState{};
  st.learned.path = learned;
  st.replaces.path = replaces;
  SpellListsLoad();
  st.dict = dict;
  EXPECT_TRUE(SpellWordKnown("brelvo"));
  EXPECT_FALSE(SpellWordKnown("zqx"));
  offered.clear();
  SpellCheckState again;
  again.view = v;
  CaretIn(v, 0, 0);
  SpellCheckStart(&again);
  EXPECT_EQ(offered, std::vector<std::string>{"zqx"});
}

TEST_F(SpellCheckTest, CheckAfterTheEndStartsAgainAndReplaceWithoutAWordBeeps) {
  View* v = Page("<P>the cta</P>");
  SpellCheckState s;
  s.view = v;
  SpellCheckStart(&s);
  SkipAll(&s);
  ASSERT_TRUE(s.flags & kSpellEnded);
  EXPECT_FALSE(SpellDlgReplace(&s, "cat", false));
  EXPECT_EQ(Body(v), "<P>the cta");
  // "Check": a new round, with the skip list of this dialog still in force.
  notes.clear();
  SpellDlgSkip(&s, "");
  EXPECT_EQ(notes, std::vector<std::string>{"No misspelled words found"});
  SpellCheckState none;
  EXPECT_FALSE(SpellDlgReplace(&none, "x", false));
}

}  // namespace
