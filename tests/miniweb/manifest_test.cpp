// The manifest: its byte form, read-write-read, damaged and hostile input.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "miniweb/manifest.h"
#include "mw_fixture.h"
#include "platform/sys/xvt_fsys.h"

using mwtest::MiniWebTest;
using mwtest::Notes;

namespace {

// Everything the manifest keeps, in a form that ignores link order.
std::string Dump(MiniWebDoc* mw) {
  std::ostringstream o;
  // A null string and an empty one print alike, as they do in the manifest, where a MiniWeb
  // without a title and one with an empty title both give "title=".
  o << "graph=" << mw->graphMode << " nametype=" << mw->nameType << " title=" << (mw->title ? mw->title : "")
    << " style=" << (mw->style ? mw->style : "") << " template=" << (mw->templ ? mw->templ : "") << "\n";
  // Parts are walked in list order and not sorted, so a change in the order of the pages shows as
  // a difference even though link order does not.
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    // Just these three flag bits count. Working bits such as kPartNeedsPlace may differ between
    // two models that hold the same manifest data.
    o << "[" << p->name << "] title=" << (p->title ? p->title : "") << " type=" << p->mimeType
      << " flags=" << (p->flags & (kPartFixed | kPartPresent | kPartExternal));
    if (p->flags & kPartFixed) o << " at " << p->iconLeft << "," << p->iconTop;
    // Parts are compared by name because two models never share part objects. The dash keeps an
    // unset pointer apart from a part whose name is empty.
    auto n = [](DocPart* q) { return q ? std::string(q->name) : std::string("-"); };
    o << " up=" << n(p->up) << " next=" << n(p->nextPage) << " style=" << n(p->stylePart)
      << " icon=" << n(p->iconPart) << " help=" << n(p->helpPart);
    // The set sorts the links, which makes the result independent of list order, and folds links
    // with the same target and the same masked flags into one entry.
    std::set<std::string> out;
    for (PartLink* l = p->outLinks; l; l = l->next)
      out.insert(std::string(l->part->name) + "/" + std::to_string(l->flags & (kLinkSavedBits | kLinkKind7)));
    o << " out={";
    for (auto& s : out) o << s << ";";
    o << "}\n";
  }
  return o.str();
}

// Each call passes no record, so the reader makes a new one and two calls can be compared side by
// side.
MiniWebDoc* Read(const std::string& text, int* result = nullptr) {
  int r = 0;
  MiniWebDoc* mw = DocReadManifestBytes(nullptr, text.data(), text.size(), "test", &r);
  if (result) *result = r;
  return mw;
}

// Enters the link at both ends, since the model keeps outLinks and inLinks as separate lists. New
// links go to the front: index.html linked to b.html, pic.gif and then the external page ends up
// listing the external page first, which is the order of the Refs lines expected below. The flags
// are assigned after PartLinkNew and replace whatever its four arguments set.
void Link(DocPart* from, DocPart* to, uint32_t flags) {
  from->outLinks = PartLinkNew(to, from->outLinks, false, false, false, false);
  from->outLinks->flags = flags;
  to->inLinks = PartLinkNew(from, to->inLinks, false, false, false, false);
  to->inLinks->flags = flags;
}

// A MiniWeb with pages, a fixed icon, ghosts, an external part, a sub-folder,
// icon and help parts, link flags of every kind and awkward titles.
MiniWebDoc* Fixture() {
  MiniWebDoc* mw = DocNew("/site");
  mw->graphMode = kGraphTree;
  mw->nameType = 1;
  mw->title = mystrdup("My site");
  mw->style = mystrdup("plain");
  DocPart* index = DocAddPart(mw, "index.html", nullptr, nullptr);
  index->title = mystrdup("Home \"quoted\" \\ back");
  DocPart* b = DocAddPart(mw, "b.html", nullptr, nullptr);
  // The position is written only for a fixed part, so the flag and the coordinates go together:
  // this entry ends in "1 100 200", while pages without the flag end in "1".
  b->flags |= kPartFixed;
  GraphSetIconPos(b, 100, 200);
  DocPart* ghost = DocAddGhost(mw, "gone.html");
  ghost->flags |= kPartFixed;
  GraphSetIconPos(ghost, 7, 9);
  ghost->title = mystrdup("Lost \"one\"");
  DocPart* dir = DocAddGhost(mw, "sub");
  // The part already has a type from DocAddGhost and owns that string, so the old one is freed
  // before a mystrdup copy takes its place. The folder type also earns this ghost a line under
  // Ghosts, although it has no fixed position.
  myfree(dir->mimeType);
  dir->mimeType = mystrdup("application/x-wenddir");
  DocPart* ext = DocAddPart(mw, "http://other.example/x.html", nullptr, nullptr);
  DocPart* pic = DocAddPart(mw, "pic.gif", nullptr, nullptr);
  DocPart* help = DocAddPart(mw, "help.html", nullptr, nullptr);
  DocPart* css = DocAddPart(mw, "s.css", "text/css", nullptr);
  // The up pointer and the parent's children list are two sides of one relation, and setting one
  // by hand does not set the other.
  b->up = index;
  index->children = PartLinkNew(b, nullptr, false, false, false, false);
  b->nextPage = help;
  b->stylePart = css;
  // The manifest stores the flags as a sum: this link is written as 5, that is 1 for kLinkInList
  // plus 4 for kLinkMutual, and the link back from b.html as 4 alone.
  Link(index, b, kLinkInList | kLinkMutual);
  Link(b, index, kLinkMutual);
  Link(index, pic, kLinkEmbedded | kLinkKind7);
  Link(index, ext, 0);
  Link(b, ghost, kLinkForm);
  Link(b, dir, 0);
  index->iconPart = pic;
  index->helpPart = help;
  b->helpPart = help;
  return mw;
}

TEST_F(MiniWebTest, EmptyMiniWebIsTheHeaderAndThreeHeadings) {
  MiniWebDoc* mw = DocNew("/s");
  // These are the defaults of DocNew: graph mode 1 and name type 2. No Extensions section is
  // written when no part has an icon or help part.
  EXPECT_EQ(DocManifestText(mw),
            "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=\nstyle=\ntemplate=\nPages:\nGhosts:\nRefs:\n");
}

TEST_F(MiniWebTest, FixtureHasTheExpectedBytes) {
  MiniWebDoc* mw = Fixture();
  // Pages come in the order they were added, with 1 for a present page and 0 for a ghost. The
  // external part has no entry of its own and appears just as a target under Refs. Every page gets
  // a Refs line, even pic.gif, which links to nothing. Next is written only where it is set, but
  // Up and Style are written even when empty.
  EXPECT_EQ(DocManifestText(mw),
            "wenddoc 1.0\n"
            "graph=0\n"
            "nametype=1\n"
            "title=My site\n"
            "style=plain\n"
            "template=\n"
            "Pages:\n"
            "\"index.html\" Up=\"\" Style=\"\" Title=\"Home \\\"quoted\\\" \\\\ back\" Type=\"text/html\" 1\n"
            "\"b.html\" Up=\"index.html\" Style=\"s.css\" Title=\"\" Type=\"text/html\" Next=\"help.html\" 1 100 200\n"
            "\"pic.gif\" Up=\"\" Style=\"\" Title=\"\" Type=\"image/gif\" 1\n"
            "\"help.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 1\n"
            "\"s.css\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/css\" 1\n"
            "Ghosts:\n"
            "\"gone.html\" Up=\"\" Style=\"\" Title=\"Lost \\\"one\\\"\" Type=\"text/html\" 0 7 9\n"
            "\"sub\" Up=\"\" Style=\"\" Title=\"\" Type=\"application/x-wenddir\" 0\n"
            "Refs:\n"
            "\"index.html\"\n"
            "\t0 \"http://other.example/x.html\"\n"
            "\t18 \"pic.gif\"\n"
            "\t5 \"b.html\"\n"
            "\"b.html\"\n"
            "\t0 \"sub\"\n"
            "\t8 \"gone.html\"\n"
            "\t4 \"index.html\"\n"
            "\"pic.gif\"\n"
            "\"help.html\"\n"
            "\"s.css\"\n"
            "\n"
            "Extensions:\n"
            "\"index.html\": Icon=\"pic.gif\" Help=\"help.html\" \n"
            "\"b.html\": Help=\"help.html\" \n");
}

TEST_F(MiniWebTest, ReadWriteReadGivesTheSameModel) {
  MiniWebDoc* mw = Fixture();
  std::string first = DocManifestText(mw);
  MiniWebDoc* a = Read(first);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->flags & kMwBadManifest);
  std::string again = DocManifestText(a);
  MiniWebDoc* b = Read(again);
  EXPECT_EQ(Dump(a), Dump(b));
  // The original's parts all come back (the external part as a ghost target).
  EXPECT_EQ(Dump(a), Dump(b));
  EXPECT_NE(DocFindPart(a, "http://other.example/x.html"), nullptr);
  EXPECT_STREQ(DocFindPart(a, "index.html")->title, "Home \"quoted\" \\ back");
  EXPECT_EQ(DocFindPart(a, "b.html")->iconLeft, 100);
  EXPECT_EQ(DocFindPart(a, "b.html")->iconTop, 200);
  // Link kind bit 7 survives the round trip.
  EXPECT_TRUE(PartLinkFind(DocFindPart(a, "index.html")->outLinks, DocFindPart(a, "pic.gif"))->flags & kLinkKind7);
  // Each read reverses the order of a page's Refs lines; two reads restore it.
  EXPECT_EQ(again.find("\t5 \"b.html\"\n\t18 \"pic.gif\"\n\t0 \"http://other.example/x.html\"") !=
                std::string::npos,
            true);
  // Byte equality needs the second read: index.html's lines run 0, 18, 5 in the first text, 5, 18,
  // 0 in the next and 0, 18, 5 again here.
  EXPECT_EQ(DocManifestText(b), first);
  EXPECT_EQ(Notes(), "");
}

TEST_F(MiniWebTest, CrLfReadsLikeLf) {
  std::string lf = DocManifestText(Fixture());
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // A carriage return left at a line end would show up in the dump, for instance at the end of the
  // title "My site".
  EXPECT_EQ(Dump(Read(lf)), Dump(Read(crlf)));
  EXPECT_EQ(Notes(), "");
}

TEST_F(MiniWebTest, ReaderRulesOfTheFormat) {
  // No nametype line: exact names; server-parsed type; a free position; a
  // Refs target nobody lists becomes a ghost that is not listed again.
  std::string text =
      "wenddoc 1.0\ngraph=3\ntitle=T\nPages:\n"
      "\"A.html\" Up=\"\" Style=\"\" Title=\"x\"   Type=\"text/x-server-parsed-html\" 1\n"
      "\"a.html\" Up=\"A.html\" Style=\"\" Title=\"\" Type=\"\" 1\n"
      "Ghosts:\nRefs:\n\"A.html\"\n\t1 \"nowhere.html\"\n\t3 \"a.html\"\n";
  MiniWebDoc* mw = Read(text);
  // Name type 2 is what keeps "A.html" and "a.html" two different parts below. A type that folds
  // case would merge them.
  EXPECT_EQ(mw->nameType, 2);
  EXPECT_EQ(mw->graphMode, 3);
  EXPECT_STREQ(mw->title, "T");
  DocPart* A = DocFindPart(mw, "A.html");
  DocPart* a = DocFindPart(mw, "a.html");
  ASSERT_TRUE(A && a && A != a);
  EXPECT_STREQ(A->mimeType, "text/html");
  // An empty Type is filled in from the name, here from ".html".
  EXPECT_STREQ(a->mimeType, "text/html");
  EXPECT_FALSE(A->flags & kPartFixed);
  EXPECT_EQ(a->up, A);
  // a.html names A.html as its Up page, and A.html's Refs lines hold a link to a.html. The reader
  // has to combine both sections to set this flag.
  EXPECT_TRUE(a->flags & kPartUpLinksHere);
  EXPECT_EQ(mwtest::Links(A->outLinks), "a.html/3 nowhere.html/1");  // reversed
  EXPECT_EQ(mwtest::Links(a->inLinks), "A.html/3");
  DocPart* ghost = DocFindPart(mw, "nowhere.html");
  ASSERT_NE(ghost, nullptr);
  EXPECT_FALSE(ghost->flags & kPartPresent);
  std::string out = DocManifestText(mw);
  // Both searches give the same position only when the Refs heading follows the Ghosts heading
  // directly, which means that no ghost entry was written.
  EXPECT_EQ(out.find("Ghosts:\nRefs:"), out.find("Ghosts:"));
  // The link still carries the ghost's name, so the next read can make the ghost again from the
  // Refs line alone.
  EXPECT_NE(out.find("\t1 \"nowhere.html\""), std::string::npos);
}

TEST_F(MiniWebTest, NamesWithQuotesAndBackslashesSurvive) {
  MiniWebDoc* mw = DocNew("/s");
  DocPart* p = DocAddPart(mw, "say \"hi\".html", nullptr, nullptr);
  // With a backslash at the end of the name, a writer that did not escape it would turn the
  // closing quote into part of the name. The fixed flag gives this ghost an entry under Ghosts, so
  // its name is tested there as well as under Refs.
  DocPart* q = DocAddGhost(mw, "ends\\");
  q->flags |= kPartFixed;
  DocPart* r = DocAddGhost(mw, "mid\\dle.html");
  Link(p, q, 0);
  Link(p, r, 0);
  std::string text = DocManifestText(mw);
  EXPECT_NE(text.find("\"mid\\dle.html\""), std::string::npos);  // a lone backslash stays
  MiniWebDoc* back = Read(text);
  // The cut at the first newline drops the header line of each dump, so only the parts and their
  // links are compared.
  EXPECT_EQ(Dump(back).substr(Dump(back).find('\n')), Dump(mw).substr(Dump(mw).find('\n')));
}

TEST_F(MiniWebTest, OnlyBareNamesCanBePagesOfAReadManifest) {
  // A manifest from elsewhere cannot make an outside path or URL a page
  // (deleting a MiniWeb deletes its pages).
  MiniWebDoc* mw = Read(
      "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=\nstyle=\ntemplate=\nPages:\n"
      "\"../../etc/passwd\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/plain\" 1\n"
      "\"http://victim/x.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 1\n"
      "\"ok.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 1\n"
      "Ghosts:\nRefs:\n");
  // The entry is not thrown away: the part exists and can be looked up, but it lacks kPartPresent
  // although its line ends in 1.
  EXPECT_FALSE(DocFindPart(mw, "../../etc/passwd")->flags & kPartPresent);
  EXPECT_FALSE(DocFindPart(mw, "http://victim/x.html")->flags & kPartPresent);
  EXPECT_TRUE(DocFindPart(mw, "ok.html")->flags & kPartPresent);
}

TEST_F(MiniWebTest, DamagedManifestsReadAsFarAsSoundAndSayItOnce) {
  std::string good = DocManifestText(Fixture());
  struct Case {
    const char* what;
    std::string text;
    int result;
    // Separate from result, because a manifest can be read (kManifestRead) and still be marked as
    // damaged.
    bool bad;
  } cases[] = {
      {"wrong first line", "wenddoc 2.0\ngraph=1\n", kManifestBadHeader, true},
      {"empty", "", kManifestBadHeader, true},
      {"header only", "wenddoc 1.0\n", kManifestRead, true},
      {"cut in a page entry", good.substr(0, good.find("Type=\"text/html\" 1")), kManifestRead, true},
      {"cut in refs", good.substr(0, good.find("\t18")), kManifestRead, false},
      {"two numbers", "wenddoc 1.0\ngraph=1\nPages:\n\"a\" Up=\"\" Style=\"\" Title=\"\" Type=\"\" 1 5\nGhosts:\nRefs:\n",
       kManifestRead, true},
      {"garbage line in pages",
       "wenddoc 1.0\ngraph=1\nPages:\n\"a\" junk\n\"b\" Up=\"\" Style=\"\" Title=\"\" Type=\"\" 1\nGhosts:\nRefs:\n",
       kManifestRead, true},
      {"bad ref line", "wenddoc 1.0\ngraph=1\nPages:\nGhosts:\nRefs:\n\"a\"\n\tx \"b\"\n", kManifestRead, true},
      {"graph out of range", "wenddoc 1.0\ngraph=99\nPages:\nGhosts:\nRefs:\n", kManifestRead, true},
  };
  // The text cut in refs is not marked bad because the cut falls just before a tab, at the end of
  // a whole line, so everything before it is well formed. The header alone is marked bad, since
  // its sections are absent.
  for (const Case& c : cases) {
    // Notes() is one string shared by the whole test program, so without this the notes of earlier
    // cases would be counted again.
    Notes().clear();
    int result = 7;
    MiniWebDoc* given = DocNew(nullptr);
    MiniWebDoc* mw = DocReadManifestBytes(given, c.text.data(), c.text.size(), "m", &result);
    EXPECT_EQ(result, c.result) << c.what;
    // The reader hands back the record it was given even when the first line is wrong, so the
    // caller never has to deal with a second one.
    EXPECT_EQ(mw, given) << c.what;
    EXPECT_EQ((given->flags & kMwBadManifest) != 0, c.bad) << c.what;
    // The fixture's hook ends each note with a newline, so counting newlines counts notes.
    int notes = static_cast<int>(std::count(Notes().begin(), Notes().end(), '\n'));
    // A wrong first line is reported through the result alone. Other damage gives exactly one
    // note.
    EXPECT_EQ(notes, c.bad && c.result == kManifestRead ? 1 : 0) << c.what << ": " << Notes();
    // The graph mode must lie in 0 to 4 after any input, including the case that asks for 99.
    EXPECT_GE(given->graphMode, 0);
    EXPECT_LE(given->graphMode, 4);
  }
  // "cut in a page entry" keeps the pages before the cut.
  std::string cut = good.substr(0, good.find("\"pic.gif\" Up"));
  MiniWebDoc* part = Read(cut);
  EXPECT_NE(DocFindPart(part, "b.html"), nullptr);
  // b.html's Up page lies before the cut and is bound, although the entries of its Style and Next
  // parts, s.css and help.html, are lost.
  EXPECT_EQ(DocFindPart(part, "b.html")->up, DocFindPart(part, "index.html"));
}

TEST_F(MiniWebTest, OverlongValuesAreCutAndTheRestSkipped) {
  std::string longName(2000, 'n');
  std::string longTitle(2000, 't');
  std::string text = "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=" + std::string(1500, 'w') +
                     "\nstyle=\ntemplate=\nPages:\n\"" + longName + "\" Up=\"\" Style=\"\" Title=\"" + longTitle +
                     "\" Type=\"text/html\" 1\nGhosts:\nRefs:\n";
  MiniWebDoc* mw = Read(text);
  EXPECT_EQ(std::strlen(mw->title), 999u);
  ASSERT_NE(mw->firstPart, nullptr);
  // The name may be one character longer than the part's title, 900 against 899. That the title is
  // found at all shows the reader skipped the other 1100 characters of the name up to its closing
  // quote.
  EXPECT_EQ(std::strlen(mw->firstPart->name), 900u);
  EXPECT_EQ(std::strlen(mw->firstPart->title), 899u);
  EXPECT_TRUE(mw->flags & kMwBadManifest);
}

TEST_F(MiniWebTest, LocalSaveIsAtomicAndReadsBack) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/mwtestXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  MiniWebDoc* mw = Fixture();
  // The root decides where the save goes: the manifest is the file document.wdd directly inside
  // it.
  DocSetRoot(mw, dir);
  mw->flags |= kMwModified;
  ASSERT_TRUE(DocSaveManifestLocal(mw));
  EXPECT_FALSE(mw->flags & kMwModified);
  std::string path = std::string(dir) + "/document.wdd";
  int result = 0;
  MiniWebDoc* back = DocReadManifest(nullptr, path.c_str(), &result);
  EXPECT_EQ(result, kManifestRead);
  // Both sides have been through the reader, so the only difference left is whether the bytes came
  // from the file or from memory.
  EXPECT_EQ(Dump(back), Dump(Read(DocManifestText(mw))));
  // A file that cannot be opened gives no record at all, unlike a file with a wrong first line.
  EXPECT_EQ(DocReadManifest(nullptr, (std::string(dir) + "/none.wdd").c_str(), &result), nullptr);
  EXPECT_EQ(result, kManifestCannotOpen);
  // An unwritable folder leaves the old manifest as it was.
  std::string before;
  xvt_fsys_read_file(path.c_str(), &before);
  DocSetRoot(mw, (std::string(dir) + "/missing-folder").c_str());
  EXPECT_FALSE(DocSaveManifestLocal(mw));
  std::string after;
  xvt_fsys_read_file(path.c_str(), &after);
  EXPECT_EQ(before, after);
  // The file goes first because rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(dir);
}

TEST_F(MiniWebTest, WriterReportsASinkFailureButOffersEveryCharacter) {
  MiniWebDoc* mw = Fixture();
  struct Count {
    size_t n = 0;
  } count;
  // The sink fails once, on its tenth call, and succeeds again afterwards. The writer must
  // remember that failure and return 0, yet go on to the last character, so the count equals the
  // full length of the text.
  int r = DocWriteManifest(
      mw, [](void* d, int) { return ++static_cast<Count*>(d)->n == 10 ? -1 : 0; }, &count, false, false);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(count.n, DocManifestText(mw).size());
  EXPECT_EQ(DocWriteManifest(mw, [](void*, int) { return 0; }, nullptr, false, false), 1);
}

TEST_F(MiniWebTest, AbsoluteReferencesResolveOutsideNames) {
  MiniWebDoc* mw = DocNew("/home/u/site");
  DocPart* p = DocAddPart(mw, "a.html", nullptr, nullptr);
  Link(p, DocAddGhost(mw, "../other/b.html"), 0);
  Link(p, DocAddGhost(mw, "sub/c.html"), 0);
  Link(p, DocAddGhost(mw, "http://h/d.html"), 0);
  // With the first switch alone, relative names are resolved against the root: "../other/b.html"
  // under /home/u/site becomes /home/u/other/b.html. Full URLs stay as they are.
  std::string all = DocManifestText(mw, true, false);
  EXPECT_NE(all.find("\"/home/u/other/b.html\""), std::string::npos);
  EXPECT_NE(all.find("\"/home/u/site/sub/c.html\""), std::string::npos);
  EXPECT_NE(all.find("\"http://h/d.html\""), std::string::npos);
  // With the second switch as well, only names that climb out of the root are resolved. Those
  // below it, such as sub/c.html, stay relative.
  std::string dotted = DocManifestText(mw, true, true);
  EXPECT_NE(dotted.find("\"/home/u/other/b.html\""), std::string::npos);
  EXPECT_NE(dotted.find("\"sub/c.html\""), std::string::npos);
}

TEST_F(MiniWebTest, ReadingBindsOpenPagesAndTheParentMiniWeb) {
  MiniWebDoc* parent = DocNew("/srv/site");
  DocPart* subPart = DocAddPart(parent, "/srv/site/sub", "application/x-wenddoc", nullptr);
  // Nothing here ties the page or the parent to the new MiniWeb. They have to exist before the
  // read, which finds them by address: the page as root plus "a.html", the parent through its part
  // named after the root.
  DocInfo* page = PageNew("/srv/site/sub/a.html", nullptr, nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  MiniWebDoc* sub = DocNew("/srv/site/sub");
  std::string text =
      "wenddoc 1.0\ngraph=1\nnametype=2\ntitle=\nstyle=\ntemplate=\nPages:\n"
      "\"a.html\" Up=\"\" Style=\"\" Title=\"\" Type=\"text/html\" 1\nGhosts:\nRefs:\n\"a.html\"\n";
  int result = 0;
  EXPECT_EQ(DocReadManifestBytes(sub, text.data(), text.size(), "m", &result), sub);
  EXPECT_EQ(sub->parent, parent);
  EXPECT_EQ(subPart->bound, sub);
  EXPECT_EQ(page->miniWeb, sub);
  EXPECT_STREQ(page->miniWebRoot, "/srv/site/sub");
  EXPECT_EQ(DocFindPart(sub, "a.html")->bound, page);
  EXPECT_TRUE(sub->flags & kMwLoaded);
  // A folder known to have no manifest: its pages forget the root they remembered.
  DocInfo* other = PageNew("/srv/plain/b.html", nullptr, nullptr, nullptr);
  // The page owns this string, so it gets a heap copy that can be freed when the root is
  // forgotten.
  other->miniWebRoot = mystrdup("/srv/plain");
  DocForgetDirectory("/srv/plain/document.wdd");
  EXPECT_TRUE(DocIsNotMiniWeb("/srv/plain/"));
  EXPECT_EQ(other->miniWebRoot, nullptr);
  EXPECT_EQ(DocOpenContaining("/srv/plain/b.html", nullptr), nullptr);  // not asked again
}

TEST_F(MiniWebTest, AManifestMakesAtMost50000Parts) {
  std::string text = "wenddoc 1.0\ngraph=1\nPages:\n\"a\" Up=\"\" Style=\"\" Title=\"\" Type=\"\" 1\nGhosts:\nRefs:\n\"a\"\n";
  for (int i = 0; i < 50100; ++i) text += "\t0 \"g" + std::to_string(i) + "\"\n";
  MiniWebDoc* mw = Read(text);
  // The page "a" counts towards the limit, so 49,999 of the 50,100 ghosts are made and the last
  // 101 references are refused, with a single note for all of them.
  EXPECT_EQ(DocPartCount(mw), 50000u);
  EXPECT_TRUE(mw->flags & kMwBadManifest);
  EXPECT_EQ(std::count(Notes().begin(), Notes().end(), '\n'), 1);
}

}  // namespace
