// The MiniWeb life cycle on temporary folders: new MiniWebs and their
// names, opening by the manifest, the questions of closing, and deleting
// only what a MiniWeb owns.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/mem.h"
#include "crud/task.h"
#include "life_fixture.h"

using namespace mwtest;

namespace {

class Life : public LifeTest {};

bool HasNote(const std::string& text) { return Notes().find(text) != std::string::npos; }

TEST_F(Life, NewMiniWebTwiceAfterAnMw1GivesMw2AndMw3) {
  Write("mw1/keep.txt", "not a MiniWeb\n");
  MiniWebDoc* a = NewMiniWeb(nullptr, false, nullptr);
  MiniWebDoc* b = NewMiniWeb(nullptr, false, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(a->root), dir_ + "/mw2");
  EXPECT_EQ(std::string(b->root), dir_ + "/mw3");
  // Each is written out at once, and was never saved by the user.
  EXPECT_TRUE(Exists("mw2/document.wdd"));
  EXPECT_TRUE(Exists("mw3/document.wdd"));
  EXPECT_TRUE(a->flags & kMwNeverSaved);
  EXPECT_EQ(DocFindOpen((dir_ + "/mw3").c_str()), b);
  // Nobody installed the window: said, and the MiniWeb is made anyway.
  EXPECT_TRUE(HasNote("The MiniWeb window is not available in this version"));
}

TEST_F(Life, SubMiniWebNamesFollowTheParentsNameType) {
  struct Case {
    int nameType;
    const char* part;  // a part the parent has already
    const char* want;
  };
  const Case cases[] = {{0, nullptr, "mw1"}, {1, nullptr, "MW1"}, {2, "MW1", "MW2"}, {0, "mw1", "mw2"}};
  for (const Case& c : cases) {
    MiniWebDoc* parent = DocNew((dir_ + "/parent").c_str());
    parent->nameType = c.nameType;
    if (c.part) DocAddPart(parent, c.part, "application/x-wenddoc", nullptr);
    EXPECT_EQ(NewMiniWebRoot(parent, nullptr), dir_ + "/parent/" + c.want) << c.nameType;
    DocDiscard(parent);
  }
}

TEST_F(Life, AFolderWithoutManifestOpensToNothingAndIsNotAskedAgain) {
  Write("plain/a.html", "<title>A</title>");
  const std::string root = dir_ + "/plain";
  EXPECT_EQ(DocOpen(root.c_str(), nullptr), nullptr);
  EXPECT_EQ(DocFindOpen(root.c_str()), nullptr);
  EXPECT_TRUE(DocIsNotMiniWeb(root.c_str()));
  // A manifest written now is not seen: no second request is sent.
  MiniWebDoc* made = DocNew(root.c_str());
  DocAddPart(made, "a.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  EXPECT_EQ(DocOpen(root.c_str(), nullptr), nullptr);
}

TEST_F(Life, AnUnreadableManifestDoesNotMarkTheFolderForTheRun) {
  // A manifest that cannot be read (here a pipe of that name: 403) is no
  // proof that the folder is not a MiniWeb.
  Write("site/a.html", "a");
  ASSERT_EQ(mkfifo((dir_ + "/site/document.wdd").c_str(), 0600), 0);
  const std::string root = dir_ + "/site";
  EXPECT_EQ(DocOpen(root.c_str(), nullptr), nullptr);
  EXPECT_FALSE(DocIsNotMiniWeb(root.c_str()));
  unlink((root + "/document.wdd").c_str());
  MiniWebDoc* made = DocNew(root.c_str());
  DocAddPart(made, "a.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  MiniWebDoc* mw = DocOpen(root.c_str(), nullptr);
  ASSERT_NE(mw, nullptr);
  EXPECT_TRUE(mw->flags & kMwLoaded);
  EXPECT_NE(DocFindPart(mw, "a.html"), nullptr);
}

TEST_F(Life, OpeningBindsTheOpenPagesOfItsFolder) {
  const std::string root = dir_ + "/site";
  Write("site/a.html", "x");
  MiniWebDoc* made = DocNew(root.c_str());
  DocAddPart(made, "a.html", "text/html", nullptr);
  ASSERT_TRUE(DocSaveManifestLocal(made));
  DocDiscard(made);
  DocInfo* inside = PageNew((root + "/a.html").c_str(), "", nullptr, nullptr);
  DocInfo* outside = PageNew((dir_ + "/b.html").c_str(), "", nullptr, nullptr);
  MiniWebDoc* mw = DocOpen((root + "/").c_str(), nullptr);
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(inside->miniWeb, mw);
  EXPECT_EQ(DocFindPart(mw, "a.html")->bound, inside);
  EXPECT_EQ(outside->miniWeb, nullptr);
  // Opened again: the same record, no new request.
  EXPECT_EQ(DocOpen((root + "/document.wdd").c_str(), nullptr), mw);
}

TEST_F(Life, ClosingANeverSavedMiniWebOffersSaveCancelDelete) {
  MiniWebDoc* mw = NewMiniWeb(nullptr, false, nullptr);
  ASSERT_NE(mw, nullptr);
  const std::string root = mw->root;
  Write("mw1/a.html", "<title>A</title>");
  DocAddPart(mw, "a.html", "text/html", nullptr);
  DocMarkModified(mw);

  xvt_test_push_answer(2);  // Cancel: it stays open
  EXPECT_EQ(DocClose(mw), 0);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen().back().find(root + " has been modified, save it?"), std::string::npos);
  EXPECT_EQ(DocFindOpen(root.c_str()), mw);

  xvt_test_push_answer(3);  // Delete: its folder goes
  EXPECT_EQ(DocClose(mw), 1);
  Run();
  EXPECT_EQ(DocFindOpen(root.c_str()), nullptr);
  EXPECT_FALSE(Exists("mw1"));
}

TEST_F(Life, ClosingASavedUnchangedMiniWebKeepsTheRecord) {
  MiniWebDoc* mw = NewMiniWeb(nullptr, false, nullptr);
  ASSERT_NE(mw, nullptr);
  DocAddPart(mw, "a.html", "text/html", nullptr);
  mw->flags &= ~kMwNeverSaved;
  DocMarkModified(mw);
  xvt_test_push_answer(1);  // Save
  EXPECT_EQ(DocClose(mw), 1);
  EXPECT_EQ(DocFindOpen(mw->root), mw);
  EXPECT_FALSE(mw->flags & kMwModifiedMark);
  // The manifest on disk has the part.
  std::string text;
  ASSERT_TRUE(xvt_fsys_read_file((std::string(mw->root) + "/document.wdd").c_str(), &text));
  EXPECT_NE(text.find("a.html"), std::string::npos);
  EXPECT_EQ(DocClose(mw), 1);  // unchanged: no question
}

TEST_F(Life, DeleteRemovesOnlyWhatTheMiniWebOwns) {
  const std::string root = dir_ + "/site";
  Write("site/a.html", "a");
  Write("site/sub/s.html", "s");
  Write("site/theirs.txt", "not a part");
  Write("outside.html", "outside the root");
  Write("other/abs.html", "absolute");
  MiniWebDoc* mw = DocNew(root.c_str());
  DocAddPart(mw, "a.html", "text/html", nullptr);
  DocAddPart(mw, "sub", "application/x-wenddir", nullptr);
  // Names a manifest from elsewhere might carry: never deleted.
  DocAddPart(mw, "../outside.html", "text/html", nullptr)->flags |= kPartPresent;
  DocAddPart(mw, (dir_ + "/other/abs.html").c_str(), "text/html", nullptr)->flags |= kPartPresent;
  DocAddPart(mw, "ghost.html", "text/html", nullptr)->flags &= ~kPartPresent;
  ASSERT_TRUE(DocSaveManifestLocal(mw));
  DocDeleteFiles(mw, nullptr);
  Run();
  EXPECT_FALSE(Exists("site/a.html"));
  EXPECT_FALSE(Exists("site/sub"));
  EXPECT_FALSE(Exists("site/document.wdd"));
  EXPECT_TRUE(Exists("site/theirs.txt"));
  EXPECT_TRUE(Exists("outside.html"));
  EXPECT_TRUE(Exists("other/abs.html"));
}

// A MiniWeb moved to a new root (after its Save As): its external parts
// named relatively from the old root get the absolute names they meant
// there (one that is then another part's name merges into it, its links
// with it); with the dotted-names rule a bare name stays; the old folder
// of a never-saved MiniWeb goes; the MiniWeb of the new folder gets a part
// bound to it.
TEST_F(Life, RelocatingMakesOutsideNamesAbsoluteAndLeavesNoFolderBehind) {
  MiniWebDoc* holder = DocNew(dir_.c_str());
  MiniWebDoc* mw = NewMiniWeb(nullptr, false, nullptr);
  ASSERT_NE(mw, nullptr);
  ASSERT_TRUE(Exists("mw1/document.wdd"));
  const std::string old = mw->root;
  DocPart* index = DocAddPart(mw, "index.html", "text/html", nullptr);
  auto external = [&](const std::string& name) {
    DocPart* p = DocAddPart(mw, name.c_str(), "text/html", nullptr);
    p->flags = (p->flags | kPartExternal) & ~kPartPresent;
    return p;
  };
  DocPart* logo = external("../pictures/logo.gif");
  DocPart* up = external("../x.html");
  DocPart* absolute = external(dir_ + "/x.html");
  DocPart* bare = external("plain.html");
  for (DocPart* target : {logo, up, bare}) {
    index->outLinks = PartLinkNew(target, index->outLinks, false, false, false, false);
    target->inLinks = PartLinkNew(index, target->inLinks, true, false, false, false);
  }
  DocRelocate(mw, (dir_ + "/moved").c_str(), true, true);
  Run();
  EXPECT_EQ(std::string(mw->root), dir_ + "/moved");
  EXPECT_STREQ(logo->name, (dir_ + "/pictures/logo.gif").c_str());
  EXPECT_EQ(DocFindPart(mw, (dir_ + "/pictures/logo.gif").c_str()), logo);
  EXPECT_EQ(DocFindPart(mw, "../pictures/logo.gif"), nullptr);
  EXPECT_STREQ(bare->name, "plain.html") << "no dot: not counted as outside";
  // "../x.html" was the absolute part's own file: one part now, links and all.
  EXPECT_EQ(DocFindPart(mw, "../x.html"), nullptr);
  ASSERT_NE(PartLinkFind(index->outLinks, absolute), nullptr);
  PartLink* in = PartLinkFind(absolute->inLinks, index);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->flags & kLinkInList) << "the link keeps its bits";
  (void)up;
  // Nothing is left where the never-saved MiniWeb was made.
  EXPECT_FALSE(Exists("mw1/document.wdd"));
  EXPECT_FALSE(Exists("mw1"));
  (void)old;
  // The MiniWeb of the new folder holds it as a sub-MiniWeb.
  DocPart* sub = DocFindPart(holder, "moved");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->bound, mw);
  EXPECT_STREQ(sub->mimeType, "application/x-wenddoc");
  EXPECT_EQ(mw->parent, holder);
  EXPECT_TRUE(holder->flags & kMwModified);
}

// New MiniWeb asked for inside a task step makes nothing then (it would
// wait for requests there) and makes the MiniWeb on the next idle pass.
int g_madeInStep = -1;
class NewMiniWebStep : public Task {
 public:
  NewMiniWebStep() : Task(nullptr) {}
  int Step() override {
    g_madeInStep = NewMiniWeb(nullptr, false, nullptr) != nullptr;
    return Finish(0);
  }
};

TEST_F(Life, NewMiniWebInsideATaskStepIsMadeOnTheNextIdlePass) {
  g_madeInStep = -1;
  new NewMiniWebStep();
  RunTasks();
  EXPECT_EQ(g_madeInStep, 0);
  EXPECT_EQ(DocFindOpen((dir_ + "/mw1").c_str()), nullptr);
  EXPECT_FALSE(Exists("mw1"));
  IdleTasksRun();
  MiniWebDoc* mw = DocFindOpen((dir_ + "/mw1").c_str());
  ASSERT_NE(mw, nullptr);
  EXPECT_TRUE(Exists("mw1/document.wdd"));
  EXPECT_TRUE(mw->flags & kMwNeverSaved);
  IdleTasksRun();  // once only
  EXPECT_EQ(DocFindOpen((dir_ + "/mw2").c_str()), nullptr);
}

}  // namespace
