// The edit gate through the page window: each kind of page typed into (or
// made bold) with the question answered as a user would, the page changed
// or left alone, the box shown, and what the answer leaves for the next
// edit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "../net/peers.h"
#include "base/mem.h"
#include "miniweb/miniweb.h"
#include "platform/net/sock.h"
#include "shell/alert.h"
#include "shell/edit_permission.h"
#include "shell_harness.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/vpara.h"

namespace {

constexpr const char* kPage = "<HTML><HEAD><TITLE>Gate</TITLE></HEAD><BODY><P>text</P></BODY></HTML>";
constexpr const char* kFrameset =
    "<HTML><HEAD><TITLE>Gate</TITLE></HEAD><FRAMESET COLS=\"50%,50%\"><FRAME SRC=\"a.html\">"
    "<FRAME SRC=\"b.html\"></FRAMESET></HTML>";

constexpr const char* kLocalProtected =
    "Protected page: You will not be able to save this page\n(though you may save it as something "
    "else).\nEdit it anyway?";
constexpr const char* kServerProtected =
    "Protected page: You will probably not be able save this protected page\n(though you may be able "
    "to save it as something else).\nEdit it anyway?";
constexpr const char* kLockedByAnn = "Protected page: This page is locked by ann\nDo you want to edit it?";
constexpr const char* kMayNot = "Warning: You may not modify this page";
constexpr const char* kLocked = "Warning: This page is temporarily locked, you may not change it now.";
constexpr const char* kFrames = "Warning: You may not modify the contents of this page while showing frames";

enum class Page {
  New,           // made in the program, not saved yet
  Writable,      // a local file the user may write
  ReadOnly,      // a local file the user may not write
  Server,        // a server's copy (the server takes no PUT)
  ServerLocked,  // a server's copy someone else holds the lock of
  LoadFailed,    // the server answered 404
  Saving,        // held while a save writes it out
  Frames,        // a frameset shown as its frames
  MiniWeb,       // a server's copy in a MiniWeb whose pages were approved
};

struct Row {
  const char* name;
  Page page;
  int answer;          // the button pressed in the box; 0 when no box is expected
  const char* box;     // "title: text" of the box, or null
  bool changed;        // the edit was made
  bool asksAgain;      // the next edit meets the same box
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"NewPage", Page::New, 0, nullptr, true, false},
    {"WritableFile", Page::Writable, 0, nullptr, true, false},
    {"ReadOnlyFileEdit", Page::ReadOnly, 1, kLocalProtected, true, false},
    {"ReadOnlyFileDontEdit", Page::ReadOnly, 2, kLocalProtected, false, true},
    {"ServerPageEdit", Page::Server, 1, kServerProtected, true, false},
    {"ServerPageDontEdit", Page::Server, 2, kServerProtected, false, true},
    {"ServerPageLockedByAnother", Page::ServerLocked, 1, kLockedByAnn, true, false},
    {"LoadFailed", Page::LoadFailed, 1, kMayNot, false, true},
    {"TemporarilyLocked", Page::Saving, 1, kLocked, false, true},
    {"FramesShown", Page::Frames, 1, kFrames, false, true},
    {"ApprovedMiniWeb", Page::MiniWeb, 0, nullptr, true, false},
};

// How many characters the edits typed are in the page's HTML.
size_t Typed(const std::string& html) { return static_cast<size_t>(std::count(html.begin(), html.end(), 'z')); }

// Stand in for the frames layer: with them a frameset page shows as frames
// (no frames are made; the frames' plain pane is the window's own pane).
void NoFrameTree(View*) {}
XvtWindow SamePane(View* view, bool) { return view->screenWindow; }

// Root may write any file: the program then runs as another user while it
// reads the read-only one, as the user it stands for would.
class AsOtherUser {
 public:
  AsOtherUser() : switched_(geteuid() == 0) {
    if (switched_) {
      EXPECT_EQ(setresuid(65534, 65534, 0), 0);
    }
  }
  ~AsOtherUser() {
    if (switched_) {
      EXPECT_EQ(setresuid(0, 0, 0), 0);
    }
  }
  AsOtherUser(const AsOtherUser&) = delete;
  AsOtherUser& operator=(const AsOtherUser&) = delete;

 private:
  bool switched_;
};

class EditGate : public ShellRun {
 protected:
  void TearDown() override {
    for (DocInfo* d = PageListHead(); d; d = d->next) d->miniWeb = nullptr;
    ShellRun::TearDown();
    server.reset();
  }
  void StartServer() {
    std::string error;
    // The peer is waited for in real time; the program runs on the test clock.
    const TickSource old = net_set_tick_source(WallClockTicks);
    server = TestPeer::Start("http", "127.0.0.1", PickFreePort(), {}, &error);
    net_set_tick_source(old);
    ASSERT_NE(server, nullptr) << error;
  }
  // The URL of a page put on the server.
  std::string Served(const char* name, const char* html) {
    std::ofstream(server->dir() + "/www/" + name, std::ios::binary) << html;
    return server->base() + "/" + name;
  }
  std::string LocalFile(const char* name, const char* html) {
    const std::string path = userDir + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return path;
  }
  // Starts the program on the page and waits until the window shows it.
  PageWindow* OpenShown(const std::string& where) {
    Start({where});
    EXPECT_TRUE(TickUntil([&] { return Shows("Gate"); }));
    return Window();
  }
  PageWindow* OpenRow(Page page) {
    switch (page) {
      case Page::New: {
        Start({});
        DocInfo* doc = PageNewUntitled(nullptr, userDir.c_str(), 0);
        EXPECT_NE(PageWinOpen(doc), nullptr);
        Tick();
        return PageWindowOfView(doc->views);
      }
      case Page::Writable: return OpenShown(LocalFile("page.html", kPage));
      case Page::ReadOnly: {
        const std::string path = LocalFile("page.html", kPage);
        chmod(userDir.c_str(), 0755);
        chmod(path.c_str(), 0444);
        AsOtherUser other;
        return OpenShown(path);
      }
      case Page::Server:
      case Page::ServerLocked:
      case Page::MiniWeb: {
        StartServer();
        if (!server) return nullptr;
        PageWindow* pw = OpenShown(Served("page.html", kPage));
        // What a load that reported the server's lock owner leaves.
        if (pw && page == Page::ServerLocked) {
          myfree(pw->view->doc->lockedBy);
          pw->view->doc->lockedBy = mystrdup("ann");
        }
        if (pw && page == Page::MiniWeb) {
          miniWeb.kind = kMiniWebKind;
          miniWeb.flags = kMwPagesApproved;
          pw->view->doc->miniWeb = &miniWeb;
        }
        return pw;
      }
      case Page::LoadFailed: {
        StartServer();
        if (!server) return nullptr;
        Start({server->base() + "/missing.html"});
        EXPECT_TRUE(TickUntil([&] {
          return Window() && Window()->view->doc && (Window()->view->doc->flags & kDocLoadFailed) &&
                 !(Window()->view->doc->flags & kDocLoading);
        }));
        return Window();
      }
      case Page::Saving: {
        PageWindow* pw = OpenShown(LocalFile("page.html", kPage));
        if (pw) pw->view->doc->flags |= kDocLoading;  // as a save holds the page
        return pw;
      }
      case Page::Frames: {
        PageWindow* pw = OpenShown(LocalFile("frames.html", kFrameset));
        if (!pw) return nullptr;
        LayoutHooks frames = LayoutHooksGet();
        frames.frameTreeBuild = NoFrameTree;
        frames.makePaneWindow = SamePane;
        LayoutHooksInstall(frames);
        WinRegistryReleaseDoc(pw->view->doc);
        Tick();
        return pw;
      }
    }
    return nullptr;
  }
  // An edit as the user makes it: a character typed at the start of the
  // first paragraph, or Bold where the page shows no text of its own.
  void EditOnce(PageWindow* pw) {
    View* v = pw->view;
    if (ViewShowsFrames(v)) {
      MenuCommand(pw, 1122);  // Bold
      return;
    }
    vpara* vp = VparaFirstLeaf(v->vparaRoot);
    ViewSelectRange(v, vp->para->id, 0, vp->para->id, 0);
    xvt_test_char(pw->pane, 'z');
  }
  std::unique_ptr<TestPeer> server;
  MiniWebDoc miniWeb{};
};

class EditGateRows : public EditGate, public testing::WithParamInterface<Row> {};

TEST_P(EditGateRows, ThePageChangesOnlyWhenItMayBeEdited) {
  const Row& row = GetParam();
  PageWindow* pw = OpenRow(row.page);
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(pw->view->doc, nullptr);
  ASSERT_EQ(row.page == Page::Frames, ViewShowsFrames(pw->view));
  const std::string before = PageHtml(pw->view);
  xvt_test_reset_boxes();

  if (row.answer) xvt_test_push_answer(row.answer);
  EditOnce(pw);
  std::vector<std::string> want;
  if (row.box) want.push_back(row.box);
  EXPECT_EQ(xvt_test_boxes_seen(), want);
  const std::string after = PageHtml(pw->view);
  EXPECT_EQ(Typed(after), Typed(before) + (row.changed ? 1 : 0)) << after;

  // The next edit: an "Edit" is remembered, a refusal asks again.
  xvt_test_reset_boxes();
  if (row.asksAgain) xvt_test_push_answer(row.answer);
  EditOnce(pw);
  want.clear();
  if (row.asksAgain) want.push_back(row.box);
  EXPECT_EQ(xvt_test_boxes_seen(), want);
  EXPECT_EQ(Typed(PageHtml(pw->view)), Typed(after) + (row.changed ? 1 : 0)) << PageHtml(pw->view);
  if (!row.changed) {
    EXPECT_EQ(PageHtml(pw->view), before);
  }
}

// "Edit" on one page of a MiniWeb approves the MiniWeb's other pages too.
TEST_F(EditGate, EditOnAPageApprovesItsMiniWebsOtherPages) {
  StartServer();
  ASSERT_NE(server, nullptr);
  Start({Served("one.html", kPage), Served("two.html", kPage)});
  ASSERT_TRUE(TickUntil([&] { return Shows("Gate", 0) && Shows("Gate", 1); }));
  miniWeb.kind = kMiniWebKind;
  PageWindow* one = Window(0);
  PageWindow* two = Window(1);
  ASSERT_NE(one->view->doc, two->view->doc);
  one->view->doc->miniWeb = two->view->doc->miniWeb = &miniWeb;
  xvt_test_reset_boxes();

  xvt_test_push_answer(1);  // Edit
  EditOnce(one);
  EXPECT_EQ(xvt_test_boxes_seen(), std::vector<std::string>{kServerProtected});
  EXPECT_TRUE(miniWeb.flags & kMwPagesApproved);
  xvt_test_reset_boxes();
  EditOnce(two);
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(Typed(PageHtml(two->view)), 1u);
  EXPECT_TRUE(two->view->doc->flags & kDocEditApproved);
}

// A page the parser had to mend says so before its first edit, once:
// "OK" goes on with the edit, "View Problems" stops it and shows them.
TEST_F(EditGate, AMendedPageSaysSoOnceBeforeItsFirstEdit) {
  const struct {
    int answer;
    bool changed;
  } kAnswers[] = {{1, true}, {2, false}};
  // A second BODY in the body is dropped by the parser.
  const std::string page = LocalFile("page.html", "<HTML><HEAD><TITLE>Gate</TITLE></HEAD><BODY><P>text</P><BODY></BODY></HTML>");
  PageWindow* pw = OpenShown(page);
  ASSERT_NE(pw, nullptr);
  DocInfo* doc = pw->view->doc;
  ASSERT_TRUE(doc->flags & kDocHadProblems);
  const std::string note = std::string("Bad HTML: ") + AppName() + " has modified this page for HTML conformance.";
  // An edit that comes from no window is not told.
  EXPECT_FALSE(DocEditRefused(doc, nullptr));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  for (const auto& a : kAnswers) {
    SCOPED_TRACE(a.answer);
    doc->flags2 &= ~kDoc2ProblemsReported;
    const size_t typed = Typed(PageHtml(pw->view));
    xvt_test_reset_boxes();
    xvt_test_push_answer(a.answer);
    // "View Problems" opens the source window on them: "Ignore All" there.
    if (!a.changed) xvt_test_push_answer(3);
    EditOnce(pw);
    std::vector<std::string> boxes{note};
    if (!a.changed) boxes.push_back("Error: HEAD, BODY, or HTML tag found inside BODY");
    EXPECT_EQ(xvt_test_boxes_seen(), boxes);
    EXPECT_EQ(Typed(PageHtml(pw->view)), typed + (a.changed ? 1 : 0));
    // Told once: the next edit goes through without the note.
    xvt_test_reset_boxes();
    EditOnce(pw);
    EXPECT_TRUE(xvt_test_boxes_seen().empty());
    EXPECT_EQ(Typed(PageHtml(pw->view)), typed + (a.changed ? 2 : 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, EditGateRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What the user goes on typing while a first-edit question is up is kept:
// after "Edit" (or "OK") it follows the key that asked, in the order typed,
// before what is typed later; after a refusal nothing goes in.
const char* typedAtTheBox = "";
XvtModalScript answerScript = nullptr;
int TypeAtTheBox(const XvtModalBox& box) {
  xvt_dm_note_typed(typedAtTheBox);
  return answerScript(box);
}

TEST_F(EditGate, KeysTypedWhileTheQuestionIsUpReachThePageAfterIt) {
  const struct {
    const char* name;
    bool mended;  // the conformance note, else the protected-page question
    int answer;
    const char* inPage;  // what the paragraph then begins with
  } kCases[] = {
      {"protected page, Edit", false, 1, "zbcdetext"},
      {"protected page, Don't Edit", false, 2, "text"},
      {"mended page, OK", true, 1, "zbcdetext"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PageWindow* pw = nullptr;
    if (c.mended) {
      pw = OpenShown(LocalFile("mended.html",
                               "<HTML><HEAD><TITLE>Gate</TITLE></HEAD><BODY><P>text</P><BODY></BODY></HTML>"));
    } else {
      pw = OpenRow(Page::ReadOnly);
    }
    ASSERT_NE(pw, nullptr);
    xvt_test_reset_boxes();
    xvt_test_push_answer(c.answer);
    answerScript = xvt_dm_get_script();
    typedAtTheBox = "bcd";
    xvt_dm_set_script(TypeAtTheBox);
    EditOnce(pw);  // types "z": the question comes up, "bcd" is typed at it
    xvt_dm_set_script(answerScript);
    EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
    // A key typed after the answer comes after the kept ones.
    if (c.answer == 1) xvt_test_char(pw->pane, 'e');
    Tick(2);
    vpara* vp = VparaFirstLeaf(pw->view->vparaRoot);
    ASSERT_NE(vp, nullptr);
    const std::string para(vp->para->text, static_cast<size_t>(vp->para->length));
    EXPECT_EQ(para.substr(0, std::strlen(c.inPage)), c.inPage) << para;
    if (c.answer != 1) {
      EXPECT_EQ(para.find("bcd"), std::string::npos) << para;
    }
    WinRegistryDestroyAll();
    xvt_test_step();
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  }
}

}  // namespace
