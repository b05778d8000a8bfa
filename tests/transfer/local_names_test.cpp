// Local names for copies and downloads: a taken name grows by the next
// character of its sequence before its extension until its stem has eight
// characters, then changes its last one; every proposal is shown to the
// user; and a name from outside never becomes a path or an option.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "transfer/local_names.h"

namespace {

std::set<std::string> taken;
std::vector<std::string> proposed;
std::vector<std::string> edits;  // what the user types over each proposal ("" keeps it, "!" cancels)

bool HasPart(MiniWebDoc*, const char* name) { return taken.count(name) != 0; }
char* Ask(const char*, char* buf, long size) {
  proposed.push_back(buf);
  std::string edit = edits.empty() ? "" : edits.front();
  if (!edits.empty()) edits.erase(edits.begin());
  if (edit == "!") return nullptr;
  if (!edit.empty()) std::snprintf(buf, static_cast<size_t>(size), "%s", edit.c_str());
  return buf;
}

struct Case {
  const char* name;
  const char* dest;
  std::vector<std::string> taken;
  std::vector<std::string> edits;
  const char* result;  // null: cancelled
  std::vector<std::string> proposed;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UniqueName : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    LocalNameHooksInstall({HasPart, Ask});
    taken.clear();
    proposed.clear();
  }
  void TearDown() override { LocalNameHooksInstall({}); }
};

MiniWebDoc* const kWeb = nullptr;  // the parts taken are the test's

TEST_P(UniqueName, ProposesAFreeValidName) {
  const Case& c = GetParam();
  taken = {c.taken.begin(), c.taken.end()};
  edits = c.edits;
  char* got = UniqueLocalName(c.dest, kWeb);
  if (c.result) {
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.result);
  } else {
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(proposed, c.proposed);
  myfree(got);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UniqueName,
    testing::Values(
        Case{"Free", "/web/page.html", {}, {}, "/web/page.html", {"page.html"}},
        Case{"TakenGrowsBeforeItsExtension", "/web/a.html", {"a.html", "a0.html", "a01.html"}, {},
             "/web/a012.html", {"a012.html"}},
        Case{"NoExtension", "http://h/dir/readme", {"readme"}, {}, "http://h/dir/readme0", {"readme0"}},
        Case{"LongStemChangesItsLastCharacter", "/w/abcdefgh.gif", {"abcdefgh.gif", "abcdefg0.gif"}, {},
             "/w/abcdefg1.gif", {"abcdefg1.gif"}},
        Case{"StemReachesEight", "/w/abcdefg.txt", {"abcdefg.txt", "abcdefg0.txt"}, {}, "/w/abcdefg1.txt",
             {"abcdefg1.txt"}},
        // The user's answer is checked again: a taken one, then a path, then a good one.
        Case{"EditedAnswersAreCheckedAgain", "/w/x.html", {"x.html", "y.html"}, {"y.html", "../up.html", "z.html"},
             "/w/z.html", {"x0.html", "y0.html", "up.html"}},
        Case{"CancelChoosesNothing", "/w/x.html", {"x.html"}, {"!"}, nullptr, {"x0.html"}},
        // Outside names never leave the folder or look like options.
        Case{"DotDot", "http://h/a/..", {}, {}, "http://h/a/file", {"file"}},
        Case{"LeadingDash", "/w/-rf", {}, {}, "/w/rf", {"rf"}},
        Case{"Hidden", "/w/.profile", {}, {}, "/w/profile", {"profile"}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(UniqueNameLimits, EveryCharacterTakenEndsAtTheSequenceAndAsks) {
  LocalNameHooksInstall({HasPart, Ask});
  taken.clear();
  proposed.clear();
  // Every one-character change of the 8-character stem is taken: the
  // sequence ends (never read past) and the last one is proposed.
  taken.insert("abcdefgh.x");
  const char seq[] = "0123456789_abcdefghijklmnopqrstuvwxyz";
  for (const char* c = seq; *c; ++c) taken.insert(std::string("abcdefg") + *c + ".x");
  edits = {"", "free.x"};
  char* got = UniqueLocalName("/w/abcdefgh.x", kWeb);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "/w/free.x");
  ASSERT_EQ(proposed.size(), 2u);
  EXPECT_EQ(proposed[0], "abcdefgz.x");
  // A last component longer than the buffer is cut, never overrun.
  proposed.clear();
  edits = {};
  const std::string longName = "/w/" + std::string(400, 'n') + ".html";
  char* cut = UniqueLocalName(longName.c_str(), kWeb);
  ASSERT_NE(cut, nullptr);
  EXPECT_LE(std::strlen(cut), 3u + 255u);
  myfree(got);
  myfree(cut);
  LocalNameHooksInstall({});
}

TEST(UniqueNameLimits, WithoutAQuestionNothingIsChosen) {
  LocalNameHooksInstall({});
  EXPECT_EQ(UniqueLocalName("/w/a.html", nullptr), nullptr);
}

}  // namespace
