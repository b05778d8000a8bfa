// Webize and folder listing: BROWSE jobs, the link pass and the idle queues.
#include "miniweb/webize.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "mapedit/map_file.h"
#include "miniweb/graph.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "miniweb/manifest.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// Turns a folder listing into the parts of a MiniWeb and then visits its pages one at a time for
// their links. WebizeStart submits the listing with a BrowseJob as the callback's user pointer,
// and ListingDone builds or refreshes the parts. A plain folder then goes straight to Finish,
// while other folders loop between NextPage and PageDone until no page is left. The job is heap
// memory owned by whichever callback is due next, so each path either hands it on or deletes it.
// Two idle tasks work beside this: one starts queued sub-folder passes and deletions, the other
// adds queued paths to open documents.
struct BrowseJob {
  std::string folder;
  // May outlive its document while a request is out, so the page callbacks pass it through
  // MiniWebFromData and go on only with a non-null result.
  MiniWebDoc* mw = nullptr;
  std::string current;         // the part being fetched in the link pass
  std::set<std::string> done;  // parts the link pass has fetched
  // The kBrowse bits given to WebizeStart, unchanged for the life of the job.
  uint32_t flags = 0;
  std::string realRoot;        // a local folder's real path (symlinks resolved)
};

// Raised once a listing request exists and lowered wherever a submitted job is deleted. Queued
// deletions wait until it is zero.
int gJobs = 0;

struct QueuedWebize {
  std::string path;
  // Handed on to the nested pass, so deeper folders are treated the same way.
  bool subWebs, subDirs;
};
// Taken from the back, so folders found by the latest pass are handled before older ones.
std::vector<QueuedWebize> gWebizeQueue;  // newest last
std::vector<std::string> gDeleteQueue;   // newest last
std::vector<std::string> gAddQueue;

// The order carries no weight: ChooseHome walks the parts and takes the first one whose name is in
// this table.
constexpr const char* kDefaultPages[] = {"index.htm",    "index.html",    "index.shtml",
                                          "home.htm",     "home.html",     "home.shtml",
                                          "welcome.html", "welcome.shtml", "welcome.htm"};

// Server-parsed pages pass this test too, because ListingDone rewrites their type to text/html.
bool IsHtml(const DocPart* p) { return p->mimeType && mystricmp(p->mimeType, "text/html") == 0; }
bool IsMap(const DocPart* p) { return p->mimeType && skip_prefix(kMapMimeType, p->mimeType); }

// A map file's links, read from its stored copy, become its part's links.
void MapFileUpdateLinksFromStream(const std::string& url, DocStream* s, MiniWebDoc* mw) {
  std::string bytes;
  char buf[8192];
  // Stops on zero or a negative count, so a failed read keeps the bytes that came before it.
  for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  MapFileRecordLinks(mw, url, bytes);
}

// A URL folder gets exactly one slash when it has none: "docs" and "docs/" at its end both lead to
// "docs/b.htm". Local folders leave the separator to path_join.
std::string Join(const std::string& folder, const char* name) {
  if (is_url(folder.c_str())) {
    std::string s = folder;
    if (s.empty() || s.back() != '/') s += '/';
    return s + name;
  }
  return path_join(folder.c_str(), name);
}

// An empty result means the path could not be resolved, for example because nothing exists there.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

void SetStatus(MiniWebDoc* mw, const char* text) {
  if (mw && mw->window && MiniWebHooksGet().windowStatus) MiniWebHooksGet().windowStatus(mw, text);
}

// The first part of the list serves as the home page. The list is singly linked, so the
// predecessor has to be found before the part can be unlinked.
void MoveToFront(MiniWebDoc* mw, DocPart* part) {
  if (!part || mw->firstPart == part) return;
  DocPart* prev = mw->firstPart;
  while (prev && prev->next != part) prev = prev->next;
  if (!prev) {
    MiniWebNote("Not in document");
    return;
  }
  prev->next = part->next;
  // Moving C in A, B, C gives C, A, B, so lastPart must fall back to B.
  if (mw->lastPart == part) mw->lastPart = prev;
  part->next = mw->firstPart;
  mw->firstPart = part;
}

int OutLinkCount(const DocPart* p) {
  int n = 0;
  for (PartLink* l = p->outLinks; l; l = l->next) ++n;
  return n;
}

// Picks by default name, then by number of outgoing links, then the first listed HTML page, then
// any listed part. A document that was already open and whose first part is still listed skips the
// first two rules, so a home page chosen earlier stays.
void ChooseHome(MiniWebDoc* mw, bool wasOpen) {
  bool chosen = false;
  if (!wasOpen || !mw->firstPart || !(mw->firstPart->flags & kPartListed)) {
    DocPart* best = nullptr;
    for (DocPart* p = mw->firstPart; p && !best; p = p->next)
      if ((p->flags & kPartListed) && IsHtml(p) && WebizeDefaultPageName(p->name)) best = p;
    if (!best) {
      // Starting at zero means a page without links cannot win here; with no links at all the
      // choice falls to the loops below.
      int most = 0;
      for (DocPart* p = mw->firstPart; p; p = p->next)
        if ((p->flags & kPartListed) && IsHtml(p) && OutLinkCount(p) > most) most = OutLinkCount(p), best = p;
    }
    if (best) MoveToFront(mw, best), chosen = true;
  }
  if (chosen) return;
  // When the current first part is itself a listed HTML page, this finds it at once and
  // MoveToFront changes nothing.
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if ((p->flags & kPartListed) && IsHtml(p)) return MoveToFront(mw, p);
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (p->flags & kPartListed) return MoveToFront(mw, p);
}

// Ends a job, also when its document has gone; then only the count and the memory are settled.
void Finish(BrowseJob* job) {
  MiniWebDoc* mw = MiniWebFromData(job->mw);
  if (mw) {
    // Parts neither in the folder nor linked from anywhere go.
    std::vector<DocPart*> gone;
    // Collected first and deleted afterwards, since deleting during the walk would pull the next
    // pointer from under the loop.
    for (DocPart* p = mw->firstPart; p; p = p->next)
      if (!(p->flags & kPartListed) && !p->inLinks && !p->children && !p->bound) gone.push_back(p);
    for (DocPart* p : gone) DocDeletePart(mw, p, true);
    if (MiniWebHooksGet().windowPagesChanged) MiniWebHooksGet().windowPagesChanged(mw);
    // Only a top-level pass keeps its document open. Listing a plain folder does not mark it as
    // modified.
    if (job->flags & kBrowseTopLevel) {
      GraphRelayout(mw);
      if (!(job->flags & kBrowsePlainFolder)) {
        SetStatus(mw, "Webization complete");
        mw->flags |= kMwModified;
        DocUpdateModifiedMark(mw);
      }
    } else {
      // A recursive pass saves what it found and closes the folder again.
      if (!(mw->flags & kMwPlainFolder)) MiniWebSaveManifest(mw);
      DocClose(mw);
    }
  }
  --gJobs;
  delete job;
}

// Declared early because PageDone and NextPage call each other in turn.
void NextPage(BrowseJob* job);

// Takes the answer for one part. A missing part, a failed status or another type is passed over,
// and the pass goes on with the next page.
void PageDone(void* user, int32_t key) {
  auto* job = static_cast<BrowseJob*>(user);
  MiniWebDoc* mw = MiniWebFromData(job->mw);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  // Looked up again by name, as the part may have been deleted while its page was being fetched.
  DocPart* part = mw ? DocFindPart(mw, job->current.c_str()) : nullptr;
  const char* type = info.mime_type ? info.mime_type : "";
  // Goes by the type of the answer, not by the type the listing gave the part.
  if (s && part && info.status == 200 && skip_prefix(kMapMimeType, type)) {
    MapFileUpdateLinksFromStream(Join(mw->root, part->name), s, mw);
  } else if (s && part && info.status == 200 &&
      (skip_prefix("text/html", type) || skip_prefix("text/x-server-parsed-html", type))) {
    std::string bytes;
    char buf[8192];
    for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    HtmlDoc* h = html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr);
    if (h) {
      // The page is read for its title and links only; an open page of the
      // same URL is bound instead when the user opens it.
      DocInfo* page = PageFromHtmlDoc(nullptr, h, false);
      html_free_doc(h);
      if (page) {
        myfree(page->url);
        // Set before the binding, so DocBindPage gets the page under its part's URL.
        page->url = mystrdup(Join(mw->root, part->name).c_str());
        page->miniWebRoot = mystrdup(mw->root);
        // The binding lasts just long enough to record title and links. Both pointers are cut
        // before PageFree, or the part would keep pointing to freed memory and NextPage and Finish
        // would treat it as an open page.
        DocBindPage(mw, part->name, page);
        part->bound = nullptr;
        page->miniWeb = nullptr;
        PageFree(page);
      }
    }
  }
  if (s) crud_close(s);
  // Either call may delete the job, so nothing may touch it after this.
  if (mw) NextPage(job);
  else Finish(job);
}

// The part's name is already in the done set, so NextPage moves on and does not ask for it again.
void PageCleanup(void* user) {
  auto* job = static_cast<BrowseJob*>(user);
  // Freed unanswered: passed over.
  if (MiniWebFromData(job->mw)) NextPage(job);
  else Finish(job);
}

// Submits at most one fetch and returns; its callback calls here again. The walk restarts at the
// first part each time because the list may change between answers, and the done set keeps it from
// repeating a page.
void NextPage(BrowseJob* job) {
  MiniWebDoc* mw = MiniWebFromData(job->mw);
  if (!mw) return Finish(job);
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    // A bound part has an open page and needs no fetch.
    if (!(p->flags & kPartListed) || !(p->flags & kPartPresent) || (p->flags & kPartExternal) || p->bound) continue;
    if (!IsHtml(p) && !IsMap(p)) continue;
    if (job->done.count(p->name)) continue;
    // Marked before the request is made, so a part whose request cannot be created or goes
    // unanswered is tried once only.
    job->done.insert(p->name);
    job->current = p->name;
    const std::string url = Join(mw->root, p->name);
    std::string text = "Checking links in " + std::string(p->name).substr(0, 150) + "...";
    SetStatus(mw, text.c_str());
    CrudRequest* r = crud_get(url.c_str(), nullptr);
    if (!r) continue;
    crud_submit(r, PageDone, PageCleanup, job, mw->window);
    return;
  }
  Finish(job);
}

// Whether a listed entry may become a part: a local entry whose real path
// leaves the folder (a symlink out of it) is not followed.
bool EntryInside(const BrowseJob* job, const char* name) {
  // Empty for a folder on a server, whose entries have no local path to resolve.
  if (job->realRoot.empty()) return true;
  const std::string real = RealPath(Join(job->folder, name));
  // Also drops a link whose target does not exist.
  if (real.empty()) return false;
  // With the root /srv/docs, an entry resolving to /srv/docs/a.htm passes and one resolving to
  // /srv/other does not. A link back to /srv/docs itself is refused too.
  return path_is_under(real.c_str(), job->realRoot.c_str()) && real != job->realRoot;
}

// Reads one entry per line as type, blank, name. On failure it ends the job, for a manifest in a
// visible plain listing it opens the MiniWeb instead, and otherwise it passes the job to Finish or
// NextPage.
void ListingDone(void* user, int32_t key) {
  auto* job = static_cast<BrowseJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const char* type = s && info.mime_type ? info.mime_type : "";
  if (!s || info.status != 200 || std::strcmp(type, "application/x-wendbrowse") != 0) {
    if (s) crud_close(s);
    // A plain path that gives no listing is tried as an ordinary page.
    if ((job->flags & kBrowsePlainFolder) && MiniWebHooksGet().openPage) MiniWebHooksGet().openPage(job->folder.c_str());
    else if (!(job->flags & kBrowseHidden)) xvt_dm_post_error("Can't find directory");
    --gJobs;
    delete job;
    return;
  }
  std::string body;
  char buf[8192];
  for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) body.append(buf, static_cast<size_t>(n));
  crud_close(s);

  // Searched for only now, as the folder may have been opened or closed since the request was
  // sent.
  MiniWebDoc* mw = DocFindOpen(job->folder.c_str());
  const bool wasOpen = mw != nullptr;
  const bool plain = (job->flags & kBrowsePlainFolder) != 0;
  if (mw) {
    DocResetParts(mw);
    if (plain) mw->flags |= kMwPlainFolder;
    else mw->flags &= ~kMwPlainFolder;
  } else {
    mw = DocNew(job->folder.c_str());
    mw->nameType = 2;
    if (plain) {
      // Applies to a new document only; one that was open keeps its graph mode.
      mw->graphMode = kGraphWeb;
      mw->flags |= kMwPlainFolder;
    }
  }
  job->mw = mw;
  const bool local = !is_url(job->folder.c_str());
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find('\n', pos);
    if (end == std::string::npos) end = body.size();
    // Longer lines are cut to 511 bytes, but pos still moves past the whole line, so the rest is
    // not read as another entry.
    std::string line = body.substr(pos, std::min<size_t>(end - pos, 511));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first blank, so names may contain blanks: "text/html my page.htm" gives the
    // name "my page.htm".
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string mime = line.substr(0, blank);
    const std::string name = line.substr(blank + 1);
    // Only direct entries of the folder count, so a name with a slash is dropped.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    const bool manifest = local ? mystricmp(name.c_str(), kManifestFileName) == 0 : name == kManifestFileName;
    if (manifest) {
      // The document is discarded only if this job created it. In other listings the manifest is
      // just skipped and does not become a part.
      if (plain && !(job->flags & kBrowseHidden)) {
        // A MiniWeb after all: opened by its manifest instead.
        if (!wasOpen) DocDiscard(mw);
        MiniWebDoc* opened = DocOpenEx(job->folder.c_str(), nullptr, false);
        if (opened) MiniWebShowWindow(opened);
        --gJobs;
        delete job;
        return;
      }
      continue;
    }
    if (!EntryInside(job, name.c_str())) continue;
    // No definite type was given, so the name decides.
    if (mime == "*/*") mime = mime_type_of(name.c_str());
    if (mime == "text/x-server-parsed-html") mime = "text/html";
    DocPart* p = wasOpen ? DocFindPart(mw, name.c_str()) : nullptr;
    if (p) {
      // Found in the folder now, so the part can no longer count as external.
      p->flags |= kPartListed | kPartPresent;
      p->flags &= ~kPartExternal;
      myfree(p->mimeType);
      p->mimeType = mystrdup(mime.c_str());
    } else {
      p = DocAddPart(mw, name.c_str(), mime.c_str(), nullptr);
      p->flags |= kPartListed;
    }
  }
  ChooseHome(mw, wasOpen);
  // A hidden job still shows a document that already has a window.
  if (!(job->flags & kBrowseHidden) || mw->window) MiniWebShowWindow(mw);
  if (plain) {
    DocAdoptOpen(mw);
    Finish(job);
    return;
  }
  SetStatus(mw, "Checking Links...");
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (!(p->flags & kPartListed)) continue;
    if (IsHtml(p)) {
      // An open page that belongs to no MiniWeb is bound directly and marked done, which saves its
      // fetch.
      if (DocInfo* d = PageFind(Join(mw->root, p->name).c_str(), "", nullptr)) {
        if (!d->miniWeb) {
          d->miniWeb = mw;
          if (!d->miniWebRoot) d->miniWebRoot = mystrdup(mw->root);
          DocBindPage(mw, p->name, d);
          job->done.insert(p->name);
        }
      }
    } else if (p->mimeType && ((std::strcmp(p->mimeType, "application/x-wenddoc") == 0 && (job->flags & kBrowseSubWebs)) ||
                               (std::strcmp(p->mimeType, "application/x-wenddir") == 0 && (job->flags & kBrowseSubDirs)))) {
      // Queued, not started here; the idle task begins the nested listing later.
      gWebizeQueue.push_back({Join(mw->root, p->name), (job->flags & kBrowseSubWebs) != 0, (job->flags & kBrowseSubDirs) != 0});
      // The same idle task serves both the webize and the delete queue.
      DeleteQueueStart();
    }
  }
  NextPage(job);
}

// Ends a listing job whose request went away without an answer.
void ListingCleanup(void* user) {
  auto* job = static_cast<BrowseJob*>(user);
  if (!(job->flags & kBrowseHidden)) xvt_dm_post_error("Can't find directory");
  --gJobs;
  delete job;
}

// Each pass starts at most one webize and one deletion, then leaves the rest for the next idle
// turn.
void QueuesIdle(void*) {
  if (!gWebizeQueue.empty()) {
    // Copied and popped before the call, so the entry does not depend on the queue any longer.
    QueuedWebize q = gWebizeQueue.back();
    gWebizeQueue.pop_back();
    WebizeChosen(nullptr, q.path.c_str(), q.subWebs, q.subDirs, false);
  }
  for (size_t i = gDeleteQueue.size(); i-- > 0;) {
    // Any running job holds back all deletions, not just those of its own folder.
    if (IsURLPrefixBusy(gDeleteQueue[i].c_str()) || WebizeJobsRunning()) continue;
    const std::string url = gDeleteQueue[i];
    gDeleteQueue.erase(gDeleteQueue.begin() + static_cast<long>(i));
    CrudRequest* r = crud_delete(url.c_str());
    if (r) crud_submit(r, nullptr, nullptr, nullptr, nullptr);
    break;
  }
  // Stays registered while a deletion is still waiting, so that it is tried again.
  if (gWebizeQueue.empty() && gDeleteQueue.empty()) IdleTaskRemove(QueuesIdle, nullptr);
}

void AddIdle(void*) {
  std::vector<std::string> paths;
  // Swapped out, so paths queued during the loop land in a fresh queue; the last line then keeps
  // the task alive for them.
  paths.swap(gAddQueue);
  for (size_t i = paths.size(); i-- > 0;) {
    MiniWebDoc* mw = DocFindContaining(paths[i].c_str());
    if (!mw) continue;
    const char* last = path_lastname(paths[i].c_str());
    DocPart* p = DocFindPart(mw, last);
    // An unknown name becomes a part without a page, typed by its name. A known but absent one is
    // only marked present.
    if (!p) {
      p = DocBindPage(mw, last, nullptr);
      if (p) {
        myfree(p->mimeType);
        p->mimeType = mystrdup(mime_type_of(last));
      }
    } else if (!(p->flags & kPartPresent)) {
      p->flags |= kPartPresent | kPartNeedsRedraw;
    }
    DocMarkModified(mw);
  }
  if (gAddQueue.empty()) IdleTaskRemove(AddIdle, nullptr);
}

}  // namespace

// Compares the whole string without regard to case, so a name with a folder in front does not
// match.
bool WebizeDefaultPageName(const char* name) {
  if (!name) return false;
  for (const char* d : kDefaultPages)
    if (mystricmp(name, d) == 0) return true;
  return false;
}

bool WebizeStart(const char* folder, uint32_t flags) {
  if (!folder || !*folder) return false;
  auto* job = new BrowseJob;
  job->folder = folder;
  while (job->folder.size() > 1 && job->folder.back() == '/' && job->folder.compare(job->folder.size() - 3, 3, "://") != 0)
    job->folder.pop_back();
  job->flags = flags;
  // Resolved once here, as EntryInside compares each entry with it.
  if (!is_url(job->folder.c_str())) job->realRoot = RealPath(job->folder);
  CrudRequest* r = crud_browse(job->folder.c_str());
  if (!r) {
    delete job;
    return false;
  }
  // Counted before the submit, because both listing callbacks count down.
  ++gJobs;
  crud_submit(r, ListingDone, ListingCleanup, job, nullptr);
  return true;
}

int WebizeJobsRunning() { return gJobs; }

int WebizeChosen(void* owner, const char* path, bool subWebs, bool subDirs, bool topLevel) {
  if (!path || !*path) return 0;
  MiniWebDoc* mw = DocFindOpen(path);
  // Within a task run nothing is opened here, so the question is asked only for a MiniWeb that is
  // open already.
  if (!mw && topLevel && !InRunTasks()) mw = DocOpen(path, owner);
  if (mw && topLevel) {
    std::string shown = path;
    // Keeps the end of a long path: of 130 characters the first 30 go. The message then needs at
    // most 8 + 100 + 23 characters and a terminator.
    if (shown.size() > 100) shown = shown.substr(shown.size() - 100);
    char text[256];
    std::snprintf(text, sizeof text, "MiniWeb %.100s exists, regenerate it?", shown.c_str());
    XvtModalBox box;
    box.kind = XvtBoxKind::Ask;
    box.title = "MiniWeb exists";
    box.text = text;
    box.buttons[0] = "Regenerate";
    box.buttons[1] = "Cancel";
    box.nbuttons = 2;
    xvt_dm_before_ask();
    if (xvt_dm_run_box(box) != 1) return 0;
  }
  if (mw && mw->window && MiniWebHooksGet().windowStatus) MiniWebHooksGet().windowStatus(mw, "Searching directory...");
  uint32_t flags = (subWebs ? kBrowseSubWebs : 0) | (subDirs ? kBrowseSubDirs : 0) | (topLevel ? kBrowseTopLevel : 0);
  // Nested passes show no window of their own and post no error box.
  if (!topLevel) flags |= kBrowseHidden;
  return WebizeStart(path, flags) ? 1 : 0;
}

void WebizeFolder(const char* path) { WebizeStart(path, kBrowseTopLevel); }

void DocOpenFolder(const char* path) {
  if (!path) return;
  std::string s = path;
  if (!s.empty() && s.back() == '/') s.pop_back();
  else {
    size_t cut = s.rfind('/');
    // "/a/b.htm" gives "/a", while "/b.htm" gives "/" and not an empty name.
    if (cut != std::string::npos) s = cut == 0 ? "/" : s.substr(0, cut);
  }
  WebizeStart(s.c_str(), kBrowsePlainFolder | kBrowseTopLevel);
}

MiniWebDoc* DocOpenFolderSync(const char* path, void* window) {
  (void)window;
  if (MiniWebDoc* open = DocFindOpen(path)) return open;
  // Refused inside a task run, since the loop below runs tasks itself.
  if (InRunTasks() || !WebizeStart(path, kBrowsePlainFolder | kBrowseTopLevel | kBrowseHidden)) return nullptr;
  crud_start_scheduler();
  // Waits for all jobs, not just this one, and gives up when no request is pending or the step
  // limit is reached.
  for (int i = 0; i < 100000 && WebizeJobsRunning() && crud_busy(); ++i) RunTasksStep();
  return DocFindOpen(path);
}

DocPart* DocFindPartOfPath(const char* path) {
  MiniWebDoc* mw = DocFindContaining(path);
  return mw ? DocFindPart(mw, path_lastname(path)) : nullptr;
}

// Starts no listing: AddIdle later enters the path as a part of the open MiniWeb that contains it,
// or drops it when there is none.
void WebizeQueueDir(const char* path) {
  if (!path) return;
  gAddQueue.push_back(path);
  IdleTaskAdd(AddIdle, nullptr);
}

// Only queues; nothing is deleted until DeleteQueueStart has registered the idle task.
void DeleteQueueAdd(const char* url) {
  if (url) gDeleteQueue.push_back(url);
}

void DeleteQueueStart() { IdleTaskAdd(QueuesIdle, nullptr); }

void MapFileRecordLinks(MiniWebDoc* mw, const std::string& url, std::string_view bytes) {
  MapEditor ed;
  MapFileParse(&ed, bytes, false, nullptr);
  const MapFileLinkList links = MapFileLinks(&ed, url.c_str());
  // Borrows the strings in links.areas, so links must stay alive and unchanged until
  // DocAddMapLinks returns.
  std::vector<const char*> areas;
  for (const std::string& a : links.areas) areas.push_back(a.c_str());
  DocAddMapLinks(mw, url.c_str(), static_cast<int>(areas.size()), areas.data(), nullptr,
                 links.image.empty() ? nullptr : links.image.c_str());
}
