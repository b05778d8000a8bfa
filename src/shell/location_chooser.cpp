/*
 * Runs the chooser for files and folders, local or on a server. A LocationRequest carries one
 * chooser from LocationDlgOpen to its callback, and its kind picks captions, filters and rules.
 * Control events edit the path field or call ListFolder, which asks the browser layer for a
 * listing under a ticket; LocationListingDone later fills the lists or tries another folder.
 * Accepting copies the path field into the request and runs the callback, whose nonzero result
 * closes the dialog. Answers and callbacks can outlast a request, so pointers kept across them are
 * checked against g_live.
 */
#include "shell/location_chooser.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/encoding.h"
#include "base/path.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "resources/res.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/pair_prefs.h"

namespace {

constexpr long kDialog = 107;
enum : short {
  kDefault = 1, kRealCancel = 2, kMain = 3, kCancel = 4, kScan = 5, kOptions = 6, kCreateDirButton = 7,
  kHelp = 8, kPath = 9, kFiles = 10, kAncestors = 11, kDirs = 12, kTypes = 13, kRoots = 14,
  kPathLabel = 15, kStatus = 18,
};
constexpr size_t kPathMax = 999;

const char* const kRowsOpen[] = {"HTML", "Image", "Sound", "Video", "All Files", nullptr};
const char* const kRowsDelete[] = {"MiniWeb or HTML Page", "HTML", "MiniWeb", "All Files", nullptr};
const char* const kRowsImage[] = {"Image", "gif", "jpeg", "xbm", "All Files", nullptr};
const char* const kRowsImportPage[] = {"HTML", "Image", "All Files", nullptr};
const char* const kRowsNone[] = {nullptr};

struct KindInfo {
  long mainCaption;          // string-table id of the main button's caption
  const char* const* rows;   // the file-type rows
  // A modeless kind has at most one dialog, which a second open raises, and its request owns a
  // path buffer. A modal kind works in the caller's buffer.
  bool modeless;
  long options;              // the options dialog, 0 for none
};

// Indexed by LocationKind; 7, 8 and 15 have slots but no command opens them.
const KindInfo kKinds[kLocationKinds] = {
    {567, kRowsOpen, true, 116},    {57, kRowsDelete, true, 0},     {571, kRowsOpen, false, 110},
    {669, kRowsNone, false, 110},   {669, kRowsNone, false, 127},   {669, kRowsImage, false, 0},
    {669, kRowsOpen, false, 0},     {669, kRowsOpen, false, 0},     {669, kRowsOpen, false, 0},
    {669, kRowsOpen, false, 0},     {0, kRowsNone, true, 130},      {571, kRowsImportPage, false, 110},
    {563, kRowsDelete, false, 0},   {679, kRowsOpen, false, 0},     {681, kRowsOpen, false, 0},
    {669, kRowsOpen, false, 0},     {669, kRowsNone, false, 0},     {669, kRowsNone, false, 151},
};

// What the program remembers of each kind while it runs.
struct KindMemory {
  // Taken from the path field when a dialog closes; empty until then, which makes LocationDlgOpen
  // look at other kinds.
  std::string folder;
  int typeRow = 0;
  XvtWindow dialog = NULL_WIN;
};
// Indexed by kind. The dialog member is filled in for modeless kinds alone; modal dialogs are
// found through g_byDialog.
KindMemory g_kinds[kLocationKinds];
bool g_kindsReady = false;

// Page import starts on row 2 of its list, "All Files". The flag keeps later opens from
// overwriting the row the user chose, until LocationChooserReset clears it.
void KindsReady() {
  if (g_kindsReady) return;
  g_kindsReady = true;
  g_kinds[kLocImportPage].typeRow = 2;
}

// The last successful listing: its folder and entries.
struct CachedEntry {
  std::string name;
  std::string type;
};
// Holds together with the folder and entries below. PathExists answers from them without asking
// the server again.
bool g_cacheValid = false;
std::string g_cacheFolder;
std::vector<CachedEntry> g_cache;

// The requests still allocated: entered in LocationDlgOpen and taken out just before each delete.
// Tickets and callbacks hold bare pointers, so Live() looks here before they are used.
std::set<LocationRequest*> g_live;
std::map<XvtWindow, LocationRequest*> g_byDialog;
// Listings and MKDIRs under way: ticket -> the request that asked.
std::map<uint32_t, LocationRequest*> g_listings;
std::map<uint32_t, LocationRequest*> g_mkdirs;
LocationRequest* g_opening = nullptr;  // the request whose dialog is being created

// ---- The request layer's browser

struct BrowseJob {
  uint32_t ticket;
  bool mkdir;
  std::string url;
  bool dav = false;  // asked again with PROPFIND
};

uint32_t CrudStart(CrudRequest* r, bool mkdir, const char* url, uint32_t again = 0, bool dav = false);

// A web server that does not know BROWSE (501, 405, 400) may be a WebDAV
// server: the listing is asked again with PROPFIND under the same ticket.
bool AskWebDav(const BrowseJob& job, int32_t status) {
  // A job already asked with PROPFIND does not qualify, so one listing is asked for at most twice.
  if (job.mkdir || job.dav || (status != 501 && status != 405 && status != 400)) return false;
  if (job.url.rfind("http://", 0) != 0 && job.url.rfind("https://", 0) != 0) return false;
  CrudRequest* r = crud_browse(job.url.c_str());
  if (!r) return false;
  r->flags |= kReqDavListing;
  // The old ticket is passed on, so the chooser's entry in g_listings stays good and its wait goes
  // on. True tells JobDone to report nothing for the first answer.
  return CrudStart(r, false, job.url.c_str(), job.ticket, true) != 0;
}
// Incremented before use, so the first ticket is 1 and 0 is free to mean that nothing was started.
uint32_t g_nextTicket = 0;
std::map<uint32_t, CrudRequest*> g_crudJobs;

// Called once with the answer; the cleanup is not called after it.
void JobDone(void* user, int32_t key) {
  auto* job = static_cast<BrowseJob*>(user);
  const uint32_t ticket = job->ticket;
  const bool mkdir = job->mkdir;
  // Erased before AskWebDav, which may enter a new request under this same ticket; erasing
  // afterwards would lose that one, and CrudAbort could not find it.
  g_crudJobs.erase(ticket);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  // No stream for the answer counts as 401, the same as a request freed without one.
  int32_t status = s ? info.status : 401;
  if (s && AskWebDav(*job, status)) {
    crud_close(s);
    delete job;
    return;
  }
  delete job;
  // The type is copied into a string before crud_close, since info describes the stream being
  // closed.
  std::string type = s && info.mime_type ? info.mime_type : "text/plain";
  std::string body;
  if (s) {
    char buf[8192];
    for (int32_t n; (n = crud_read(s, buf, sizeof buf)) > 0;) body.append(buf, static_cast<size_t>(n));
    crud_close(s);
  }
  if (mkdir) LocationMkdirDone(ticket, status);
  else LocationListingDone(ticket, status, type.c_str(), body);
}

void JobCleanup(void* user) {
  auto* job = static_cast<BrowseJob*>(user);
  g_crudJobs.erase(job->ticket);
  // A request freed without an answer counts as refused.
  const uint32_t ticket = job->ticket;
  const bool mkdir = job->mkdir;
  delete job;
  if (mkdir) LocationMkdirDone(ticket, 401);
  else LocationListingDone(ticket, 401, "text/plain", std::string());
}

uint32_t CrudStart(CrudRequest* r, bool mkdir, const char* url, uint32_t again, bool dav) {
  if (!r) return 0;
  auto* job = new BrowseJob{again ? again : ++g_nextTicket, mkdir, url ? url : "", dav};
  // Copied out before the job is handed over, because JobDone and JobCleanup delete it.
  const uint32_t ticket = job->ticket;
  g_crudJobs[ticket] = r;
  crud_submit(r, JobDone, JobCleanup, job, nullptr);
  return ticket;
}

uint32_t CrudBrowse(const char* url) { return CrudStart(crud_browse(url), false, url); }
uint32_t CrudMkdir(const char* url) { return CrudStart(crud_mkdir(url), true, url); }
void CrudAbort(uint32_t ticket) {
  auto it = g_crudJobs.find(ticket);
  if (it != g_crudJobs.end()) crud_abort(it->second);
}

const LocationBrowser kCrudBrowser{CrudBrowse, CrudAbort, CrudMkdir};
// LocationSetBrowser swaps this for another set of functions. Each of its members may be null and
// is tested before use.
const LocationBrowser* g_browser = &kCrudBrowser;

// ---- Paths

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

std::string Title(XvtWindow ctl) {
  char buf[kPathMax + 1] = {};
  xvt_vobj_get_title(ctl, buf, sizeof buf);
  return buf;
}

std::string ListRow(XvtWindow ctl, int row) {
  char buf[kPathMax + 1] = {};
  if (!xvt_list_get_elt(ctl, row, buf, sizeof buf)) return std::string();
  return buf;
}

// A file: URL counts as a local path here, so the rules for local folders apply to it.
bool IsUrl(const std::string& p) { return url_has_scheme(p.c_str()) && p.rfind("file:", 0) != 0; }

// Where the path below a URL's host begins ("http://h/x" -> 6 + len("h")).
size_t UrlPathStart(const std::string& p) {
  size_t s = p.find("://");
  if (s == std::string::npos) return 0;
  size_t slash = p.find('/', s + 3);
  return slash == std::string::npos ? p.size() : slash;
}

// The folder part of a path, with its trailing separator.
std::string FolderOf(const std::string& p) {
  const size_t start = IsUrl(p) ? UrlPathStart(p) : 0;
  size_t s = p.rfind('/');
  if (s == std::string::npos || s < start) return IsUrl(p) ? p + "/" : std::string();
  return p.substr(0, s + 1);
}

std::string LastName(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

bool EndsInSeparator(const std::string& p) { return !p.empty() && p.back() == '/'; }

std::string WithSeparator(std::string p) {
  if (!EndsInSeparator(p)) p += '/';
  return p;
}

// The result ends in a separator, so a relative name can be appended as it is. The root stands in
// when the directory cannot be read.
std::string WorkingDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "/";
  return WithSeparator(buf);
}

// A name a file can have here: not empty, no separator or control
// character, not "." or "..", and short enough for the file system.
bool ValidFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // Read as unsigned bytes, so the bytes of a UTF-8 name, 128 and up, do not fall below 32 and are
  // allowed.
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == 127) return false;
  return true;
}

std::string Unescaped(const std::string& s) {
  const char* u = url_unescape(s.c_str());
  return u ? u : s;
}

std::string StringOf(long id) {
  const char* t = ResStringText(id);
  return t ? t : "";
}

// "~" marks the mnemonic in the string table; buttons take "&".
std::string ButtonText(long id) {
  std::string s = StringOf(id);
  std::replace(s.begin(), s.end(), '~', '&');
  return s;
}

bool IsHtml(const std::string& t) { return t == "text/html" || t == "text/x-server-parsed-html"; }
constexpr const char* kDirType = "application/x-wenddir";
constexpr const char* kDocType = "application/x-wenddoc";

// The row's name of the kind's file-type combo ("All Files" when it has none).
std::string RowName(const LocationRequest* r, int row) {
  const char* const* rows = kKinds[r->kind].rows;
  int n = 0;
  while (rows[n]) ++n;
  // The saving kinds list files of all types whatever row is chosen, so names already taken show
  // in the list.
  if (r->kind == kLocSaveAs || r->kind == kLocSaveMiniWeb || r->kind == kLocImageSaveAs || n == 0)
    return "All Files";
  if (row < 0 || row >= n) row = 0;
  return rows[row];
}

int TypeRowOf(XvtWindow dlg) {
  int row = xvt_list_get_sel_index(Ctl(dlg, kTypes));
  return row < 0 ? 0 : row;
}

// Whether a listed file of `type` goes to the files list.
bool FileShown(const LocationRequest* r, const std::string& row, const std::string& name, const std::string& type) {
  // Two kinds decide before the row is looked at: Java classes go by type or by ".class" in the
  // name, and Webize hides files because ReadListing fills its files list with folders.
  if (r->kind == kLocJavaClass) return type == "application/java" || name.find(".class") != std::string::npos;
  if (r->kind == kLocWebize) return false;
  if (row == "All Files") return true;
  if (row == "HTML") return IsHtml(type);
  if (row == "MiniWeb or HTML Page") return IsHtml(type);
  // MiniWebs are listed as a kind of folder and reach the files list through MiniWebsShown, so no
  // plain file matches this row.
  if (row == "MiniWeb") return false;
  if (row == "Image") return type.rfind("image/", 0) == 0;
  if (row == "gif") return type == "image/gif";
  if (row == "jpeg") return type == "image/jpeg";
  if (row == "xbm") return type == "image/x-xbitmap";
  if (row == "Sound") return type.rfind("audio/", 0) == 0;
  if (row == "Video") return type.rfind("video/", 0) == 0;
  return true;
}

// Decides about the files list alone; the folder list gets each MiniWeb in any case, so that it
// can be entered.
bool MiniWebsShown(const LocationRequest* r, const std::string& row) {
  if (r->kind == kLocImportPage) return false;
  if (r->kind == kLocWebize) return true;
  return row == "All Files" || row == "MiniWeb" || row == "MiniWeb or HTML Page";
}

void SetLists(XvtWindow dlg, bool on) {
  xvt_vobj_set_enabled(Ctl(dlg, kFiles), on);
  xvt_vobj_set_enabled(Ctl(dlg, kDirs), on);
}

// Compares the address without following it, so it can be asked about a pointer whose request is
// already deleted.
LocationRequest* Live(LocationRequest* r) { return r && g_live.count(r) ? r : nullptr; }

// ---- The main button and the typed entry

void CheckMainButton(LocationRequest* r) {
  if (!r->dialog) return;
  std::string p = Title(Ctl(r->dialog, kPath));
  bool on = LocationMayAccept(r->kind, p.c_str());
  // Bit 0x100 mirrors the button's state in the request.
  r->flags = (r->flags & ~0x100u) | (on ? 0x100u : 0u);
  xvt_vobj_set_enabled(Ctl(r->dialog, kMain), on);
}

// Selects the files-list row of the typed name, when the typed path lies in
// the listed folder.
void SelectTypedEntry(LocationRequest* r) {
  if (!r->dialog || (r->flags & kLocNotice)) return;
  XvtWindow files = Ctl(r->dialog, kFiles);
  std::string p = Title(Ctl(r->dialog, kPath));
  // The request's copy follows the field on each edit, cut to the size of the buffer.
  snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", p.c_str());
  for (int i = 0, n = xvt_list_count_all(files); i < n; ++i) xvt_list_set_sel(files, i, false);
  r->selectedRow = -1;
  // A path outside the listed folder turns the lists off, since their rows do not belong to it. An
  // empty listed folder needs its own test because it is a prefix of any path.
  if (p.compare(0, r->listed.size(), r->listed) != 0 || r->listed.empty()) {
    SetLists(r->dialog, false);
    r->flags &= ~kLocListsEnabled;
    return;
  }
  std::string rest = p.substr(r->listed.size());
  SetLists(r->dialog, true);
  r->flags |= kLocListsEnabled;
  // With "/a/" listed and "/a/b/c" typed, "b/c" is left, which lies deeper than any row.
  if (rest.find('/') != std::string::npos) return;
  const int n = xvt_list_count_all(files);
  if (rest.empty() || n == 0) return;
  // The list is sorted: the nearest row at or after the name.
  int lo = 0, hi = n;
  // Finds the first row not below the name. With rows a, c, e and "c" typed: mid 1 sets hi to 1,
  // mid 0 sets lo to 1, and row 1 matches. This needs the list's order to agree with the byte
  // order of std::string.
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (ListRow(files, mid) < rest) lo = mid + 1;
    else hi = mid;
  }
  if (lo < n && ListRow(files, lo) == rest) {
    xvt_list_set_sel(files, lo, true);
    r->selectedRow = lo;
  }
}

// ---- Listing

void ShowNotice(LocationRequest* r, bool refusedHere) {
  // refusedHere is true when the listing could not even be started, and false when an answer came
  // but was no use.
  XvtWindow dlg = r->dialog;
  xvt_vobj_set_title(Ctl(dlg, kStatus), "* Can't Browse:");
  XvtWindow files = Ctl(dlg, kFiles);
  xvt_list_clear(files);
  xvt_list_clear(Ctl(dlg, kDirs));
  // The files list is sorted: the rows are prefixed so that they stay in
  // the order they read.
  const std::vector<std::string> rows =
      refusedHere ? std::vector<std::string>{StringOf(587), StringOf(589), StringOf(591)}
                  : std::vector<std::string>{"Couldn't", "browse", "this server."};
  // Fewer leading blanks sort later: two blank rows, then the three words.
  xvt_list_add(files, -1, std::string(6, ' ').c_str());
  xvt_list_add(files, -1, std::string(7, ' ').c_str());
  // The three rows get 5, 4 and 3 blanks, after the blank rows of 7 and 6. A blank sorts before a
  // letter, so they read downwards in this order.
  for (size_t i = 0; i < rows.size(); ++i) xvt_list_add(files, -1, (std::string(5 - i, ' ') + rows[i]).c_str());
  // While this is set, the rows are text and not files: SelectTypedEntry and
  // LocationDlgDirSelected stop at it. The next successful listing clears it.
  r->flags |= kLocNotice;
  r->flags &= ~kLocListsEnabled;
  SetLists(dlg, false);
}

void FillAncestors(LocationRequest* r) {
  XvtWindow anc = Ctl(r->dialog, kAncestors);
  xvt_list_clear(anc);
  std::string f = r->listed;
  const size_t root = IsUrl(f) ? UrlPathStart(f) : 0;
  std::vector<std::string> rows;
  while (!f.empty()) {
    rows.push_back(f);
    if (f.size() <= root + 1) break;
    std::string up = f.substr(0, f.size() - 1);
    size_t s = up.rfind('/');
    if (s == std::string::npos || s < root) break;
    f = up.substr(0, s + 1);
  }
  for (const std::string& row : rows) xvt_list_add(anc, -1, row.c_str());
  if (!rows.empty()) xvt_list_set_sel(anc, 0, true);
}

// The drives and sites row of the listed folder's root: the longest root
// that the folder lies in.
void SelectRoot(LocationRequest* r) {
  XvtWindow roots = Ctl(r->dialog, kRoots);
  int best = -1;
  size_t bestLen = 0;
  for (int i = 0, n = xvt_list_count_all(roots); i < n; ++i) {
    const std::string root = ListRow(roots, i);
    // For "/home/u/x/" both "/" and "/home/u/" match and the longer one wins. An empty row matches
    // too, but its length 0 does not beat bestLen.
    if (r->listed.compare(0, root.size(), root) == 0 && root.size() > bestLen) {
      best = i;
      bestLen = root.size();
    }
  }
  if (best >= 0) xvt_list_set_sel(roots, best, true);
}

void ListFolder(LocationRequest* r, std::string folder) {
  XvtWindow dlg = r->dialog;
  if (!dlg) return;
  // The parameter is a copy because it is changed here and LocationDlgRelist passes r->listed
  // itself. The call returns before the answer is in; the lists stay empty until
  // LocationListingDone.
  folder = WithSeparator(folder);
  std::string name = LastName(Title(Ctl(dlg, kPath)));
  // The name in the path field is carried along to the new folder. A saving kind swaps one that no
  // file can have, such as "..", for "NewName"; an empty name stays empty.
  if ((r->kind == kLocSaveAs || r->kind == kLocSaveMiniWeb || r->kind == kLocImageSaveAs) && !name.empty() &&
      !ValidFileName(name))
    name = "NewName";
  r->listed = folder;
  XvtWindow path = Ctl(dlg, kPath);
  const std::string text = folder + name;
  xvt_vobj_set_title(path, text.c_str());
  xvt_ctl_set_text_sel(path, static_cast<int>(text.size()), static_cast<int>(text.size()));
  xvt_vobj_set_title(Ctl(dlg, kStatus), "(reading...)");
  FillAncestors(r);
  SelectRoot(r);
  // Until the answer comes, LocationDlgDirSelected beeps instead of choosing a row.
  r->flags |= kLocListing;
  xvt_list_clear(Ctl(dlg, kFiles));
  xvt_list_clear(Ctl(dlg, kDirs));
  // The listing under way is dropped: its answer, whenever it comes, is
  // no longer the one shown.
  if (r->listing) {
    // The ticket is cleared before the abort, so that an answer delivered during the abort no
    // longer matches r->listing and is dropped.
    const uint32_t old = r->listing;
    r->listing = 0;
    ++r->ignoredAnswers;
    if (g_browser->abort) g_browser->abort(old);
  }
  const char* escaped = url_escape_8bit(folder.c_str());
  // A browser without a browse function and a request that cannot start both give 0, which ends in
  // the notice.
  const uint32_t ticket = g_browser->browse ? g_browser->browse(escaped ? escaped : folder.c_str()) : 0;
  if (!ticket) {
    r->flags &= ~kLocListing;
    ShowNotice(r, true);
    return;
  }
  r->listing = ticket;
  g_listings[ticket] = r;
}

void ReadListing(LocationRequest* r, const std::string& body) {
  XvtWindow dlg = r->dialog;
  xvt_vobj_set_title(Ctl(dlg, kStatus), StringOf(661).c_str());
  r->flags &= ~kLocHasManifest;
  g_cacheValid = true;
  g_cacheFolder = r->listed;
  g_cache.clear();
  const std::string row = RowName(r, TypeRowOf(dlg));
  XvtWindow files = Ctl(dlg, kFiles);
  XvtWindow dirs = Ctl(dlg, kDirs);
  std::istringstream in(body);
  std::string line;
  std::vector<std::string> dirRows;
  while (std::getline(in, line)) {
    if (line.size() > 255) line.resize(255);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each line is a type, a blank and a name. The split is at the first blank, so "text/html my
    // page.html" keeps the blank in its name.
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string type = line.substr(0, blank);
    std::string name = line.substr(blank + 1);
    if (name.empty()) continue;
    // The wildcard says nothing about the file, so the type is worked out from the name.
    if (type == "*/*") type = mime_type_of(name.c_str());
    // Cached before any filter, so PathExists also knows the names that the chosen row hides.
    g_cache.push_back({name, type});
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Compared without regard to case. The manifest sets a flag for the folder and stays out of
    // both lists.
    if (lower == "document.wdd") {
      r->flags |= kLocHasManifest;
      continue;
    }
    if (name == ".") continue;
    if (type == kDirType) {
      dirRows.push_back(name);
      // Webize picks a directory, so plain folders go to the files list as well, where a row can
      // be chosen.
      if (r->kind == kLocWebize) xvt_list_add(files, -1, name.c_str());
    } else if (type == kDocType) {
      dirRows.push_back(name);
      if (MiniWebsShown(r, row)) xvt_list_add(files, -1, name.c_str());
    } else if (FileShown(r, row, name, type)) {
      xvt_list_add(files, -1, name.c_str());
    }
  }
  // ".." first, then the folders in order.
  std::sort(dirRows.begin(), dirRows.end(), [](const std::string& a, const std::string& b) {
    // Comparing ".." with itself must give false, as std::sort needs a strict order; hence the
    // test of b instead of a plain true.
    if (a == "..") return b != "..";
    if (b == "..") return false;
    return a < b;
  });
  for (const std::string& d : dirRows) xvt_list_add(dirs, -1, d.c_str());
  r->selectedRow = -1;
  r->flags &= ~kLocNotice;
  SetLists(dlg, true);
  r->flags |= kLocListsEnabled;
  const int n = xvt_list_count_all(files);
  // Used once, then cleared; 0 means that nothing is to be selected again. The row is held to the
  // end of the list: row 5 of a list that now has five rows selects row 4.
  if (r->reselectRow > 0 && n > 0) {
    xvt_list_set_sel(files, std::min(r->reselectRow, n - 1), true);
    r->reselectRow = 0;
  } else {
    SelectTypedEntry(r);
  }
  // After one good listing, a later failure no longer sends a save chooser to the working
  // directory.
  r->flags &= ~(kLocFirstSaveListing | 0x2u);
}

void FailedListing(LocationRequest* r) {
  XvtWindow dlg = r->dialog;
  // A folder that came from a typed name falls back to its parent, the first folder of a save
  // falls back to the working directory, and the rest get the notice, as ftp does at once. Each
  // fallback clears its flag before listing again, so repeated failures end at the notice.
  const bool ftp = r->listed.rfind("ftp://", 0) == 0;
  if (!ftp && (r->flags & kLocFolderTyped)) {
    // The typed name was no folder: it goes back to being a name.
    r->flags &= ~kLocFolderTyped;
    std::string p = Title(Ctl(dlg, kPath));
    if (EndsInSeparator(p)) {
      // With the slash gone, "/a/notes/" reads "/a/notes", and ListFolder keeps "notes" as the
      // name when it lists "/a/".
      p.pop_back();
      xvt_vobj_set_title(Ctl(dlg, kPath), p.c_str());
    }
    std::string listedNoSep = r->listed.substr(0, r->listed.size() - 1);
    if (IsUrl(listedNoSep) && UrlPathStart(listedNoSep) < listedNoSep.size()) {
      ListFolder(r, FolderOf(listedNoSep));
      return;
    }
    std::string parent = FolderOf(listedNoSep);
    if (!IsUrl(listedNoSep) && !parent.empty()) {
      r->listed = parent;
      ListFolder(r, parent);
      return;
    }
  } else if (!ftp && (r->kind == kLocSaveAs || r->kind == kLocSaveMiniWeb || r->kind == kLocImageSaveAs) &&
             (r->flags & (kLocFirstSaveListing | 0x2u))) {
    // A Save As whose start folder cannot be listed starts in the working
    // directory instead.
    r->flags &= ~(kLocFirstSaveListing | 0x2u);
    ListFolder(r, r->workingDir);
    return;
  }
  ShowNotice(r, false);
}

// ---- Accepting and closing

int RunCallback(LocationRequest* r) {
  // Stops a second accept while the first callback is still running; LocationDlgClose refuses on
  // the same flag.
  if (r->flags & kLocInCallback) {
    xvt_dm_post_note("Waiting for the network, sorry");
    return 0;
  }
  r->flags |= kLocInCallback;
  const char* escaped = url_escape_8bit(r->path);
  // Copied to a string first, because snprintf must not read from the buffer it writes to.
  std::string chosen = escaped ? escaped : r->path;
  snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", chosen.c_str());
  int close = r->callback ? r->callback(r->owner, r->path, r) : 1;
  // The callback may have ended the request, so this is asked before r is touched again. The 0
  // tells the caller that there is nothing to close.
  if (!Live(r)) return 0;
  r->flags &= ~kLocInCallback;
  return close;
}

void Remember(LocationRequest* r) {
  if (!r->dialog) return;
  KindMemory& m = g_kinds[r->kind];
  // Taken from the field and not from the listed folder, so a folder that was typed but not listed
  // is remembered too. The dialog must still exist.
  std::string folder = FolderOf(Title(Ctl(r->dialog, kPath)));
  if (!folder.empty()) m.folder = folder;
  m.typeRow = TypeRowOf(r->dialog);
}

// ---- Creating a directory

int CreateDirCallback(void* owner, const char* path, LocationRequest*) {
  // The owner is the chooser whose button opened this one, and it may be gone by now. Returning 1
  // closes the directory chooser, 0 keeps it open.
  auto* outer = Live(static_cast<LocationRequest*>(owner));
  if (!outer) return 1;
  std::string dir = path;
  while (dir.size() > 1 && EndsInSeparator(dir)) dir.pop_back();
  if (IsHtml(mime_type_of(dir.c_str()))) {
    // 1 "Cancel" keeps the dialog open.
    if (xvt_dm_post_ask("Cancel", "Create", nullptr, "really want to use this name (%.100s) for a directory",
                        dir.c_str()) != 2)
      return 0;
  }
  const uint32_t ticket = g_browser->mkdir ? g_browser->mkdir(dir.c_str()) : 0;
  if (!ticket) {
    std::string u = Unescaped(dir);
    // The last 100 bytes are shown, as the new name stands at the end of the path.
    if (u.size() > 100) u = u.substr(u.size() - 100);
    xvt_dm_post_error(StringOf(663).c_str(), u.c_str());
    return 1;
  }
  g_mkdirs[ticket] = outer;
  // The outer request's defaultName carries the folder to LocationMkdirDone, which lists it or
  // names it in the error.
  outer->defaultName = dir;
  return 1;
}

}  // namespace

// ---- Public

const char* LocationMainCaption(int32_t kind, long caption) {
  // The pointer returned is into this one string and holds until the next call that builds a
  // caption.
  static std::string text;
  if (kind == kLocWebize) return "Webize";
  long id = caption == 695 ? 669 : kKinds[kind < 0 || kind >= kLocationKinds ? 0 : kind].mainCaption;
  text = ButtonText(id);
  return text.c_str();
}

bool LocationMayAccept(int32_t kind, const char* path_c) {
  const std::string path = path_c ? path_c : "";
  if (path.empty()) return false;
  const bool localFolder = !IsUrl(path) && EndsInSeparator(path);
  switch (kind) {
    case kLocImport: case kLocImage: case 8: case kLocImportPage: case kLocCopySource:
      return !localFolder;
    case kLocSaveAs: case kLocSaveMiniWeb: case kLocCopyDest: case kLocImageSaveAs:
      // Unescaped before the check, so "a%2Fb" is seen as "a/b" and refused.
      return !EndsInSeparator(path) && ValidFileName(Unescaped(LastName(path)));
    case kLocCreateDir:
      return ValidFileName(Unescaped(LastName(path)));
    default:
      return true;
  }
}

std::vector<std::string> LocationSiteRoots() {
  std::vector<std::string> out;
  auto add = [&](const std::string& p) {
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  // Two passes put the MiniWebs that have a window ahead of those without; the known sites follow.
  // add() keeps the first of equal entries.
  for (int withWindow = 1; withWindow >= 0; --withWindow)
    for (MiniWebDoc* mw = DocFirst(); mw; mw = mw->nextOpen)
      if (mw->root && (mw->window != nullptr) == (withWindow == 1)) add(WithSeparator(mw->root));
  for (const std::string& site : SiteListGet()) add(site);
  return out;
}

std::vector<std::string> LocationRoots() {
  std::vector<std::string> roots{"/"};
  auto add = [&](std::string p) {
    // Folders that do not exist are left out. The separator is added before comparing, so
    // "/home/u" and "/home/u/" count as one root.
    if (p.empty() || !fsys_isdir(p.c_str())) return;
    p = WithSeparator(p);
    if (std::find(roots.begin(), roots.end(), p) == roots.end()) roots.push_back(p);
  };
  const char* home = getenv("HOME");
  if (home && *home) {
    add(home);
    const char* desk = getenv("XDG_DESKTOP_DIR");
    add(desk && *desk ? std::string(desk) : std::string(home) + "/Desktop");
  }
  // Mount points of devices that hold user data: not the system's own
  // pseudo file systems.
  std::ifstream mounts("/proc/mounts");
  std::string dev, dir, type, rest;
  // The getline takes the rest of the line, so the next round starts at the next device.
  while (mounts >> dev >> dir >> type && std::getline(mounts, rest)) {
    if (dev.rfind("/dev/", 0) != 0) continue;
    if (dir.rfind("/media", 0) == 0 || dir.rfind("/mnt", 0) == 0 || dir.rfind("/run/media", 0) == 0) add(dir);
  }
  return roots;
}

int PathExists(const char* path_c) {
  if (!path_c || !*path_c) return 0;
  std::string path = path_c;
  // Gives 1 or 0 when the folder is the one last listed, where a name that is absent is a sure no
  // even on a server. For any other URL the result is -1, not known.
  if (g_cacheValid && FolderOf(path) == g_cacheFolder) {
    const std::string name = LastName(path);
    if (name.empty()) return 1;
    for (const CachedEntry& e : g_cache)
      if (e.name == name) return 1;
    return 0;
  }
  if (IsUrl(path)) return -1;
  return fsys_exists(path.c_str()) ? 1 : 0;
}

void LocationSetBrowser(const LocationBrowser* browser) { g_browser = browser ? browser : &kCrudBrowser; }

void LocationListingDone(uint32_t ticket, int32_t status, const char* type, const std::string& body) {
  auto it = g_listings.find(ticket);
  LocationRequest* r = nullptr;
  if (it != g_listings.end()) {
    // The ticket is erased before the answer is handled, since handling it may start another
    // listing and add to this map.
    r = Live(it->second);
    g_listings.erase(it);
  }
  if (!r || !r->dialog) return;
  if (ticket != r->listing) {
    // The answer of a listing that a newer one replaced.
    if (r->ignoredAnswers > 0) --r->ignoredAnswers;
    return;
  }
  r->listing = 0;
  r->flags &= ~kLocListing;
  // The type is required along with the status, so an ordinary page sent with 200 for the folder
  // counts as a failed listing.
  if (status == 200 && type && strcmp(type, "application/x-wendbrowse") == 0) ReadListing(r, body);
  else FailedListing(r);
}

void LocationMkdirDone(uint32_t ticket, int32_t status) {
  auto it = g_mkdirs.find(ticket);
  if (it == g_mkdirs.end()) return;
  LocationRequest* r = Live(it->second);
  g_mkdirs.erase(it);
  if (!r || !r->dialog) return;
  const std::string dir = r->defaultName;
  // 200 to 298 other than 204 counts as created; the chooser then moves into the new folder and
  // keeps the typed name.
  if (status < 200 || status > 298 || status == 204) {
    std::string u = Unescaped(dir);
    if (u.size() > 100) u = u.substr(u.size() - 100);
    xvt_dm_post_error(StringOf(663).c_str(), u.c_str());
    return;
  }
  ListFolder(r, dir);
}

// Returns 1 when the dialog ran or was raised and 0 when it could not open. For a modal kind the
// path buffer must last until the return; a modeless kind returns while its dialog is still open.
int LocationDlgOpen(void* owner, long caption, char* path, int32_t size, int32_t kind, LocationCallback callback,
                    const char* defaultName, const LocationRequest* preset) {
  KindsReady();
  if (kind < 0 || kind >= kLocationKinds || !path || size <= 0) return 0;
  const KindInfo& k = kKinds[kind];
  // Raising keeps the open dialog's request: the new owner, callback and path are not taken over.
  if (k.modeless && g_kinds[kind].dialog != NULL_WIN) {
    xvt_vobj_raise(g_kinds[kind].dialog);
    return 1;
  }
  auto* r = new LocationRequest;
  r->caption = caption;
  r->kind = kind;
  r->callback = callback;
  r->owner = owner;
  r->flags = kLocAppletUrls | kLocFirstSaveListing | 0x200u | kLocDither;
  if (kind != kLocImport && kind != kLocSaveMiniWeb) r->flags |= kLocFullUrls;
  if (kind == kLocSaveMiniWeb) r->flags |= kLocRecurseParts;
  if (kind == kLocWebize) r->flags |= kLocRecurseDirs;
  if (kind == kLocImageSaveAs) {
    r->format = -1;
    r->quality = 75;
    // For this kind the owner must be an ImageSaveOwner or null.
    r->trueColour = owner && static_cast<const ImageSaveOwner*>(owner)->trueColour;
  }
  if (preset) {
    // The preset hands over option bits and nothing else, so state such as a listing under way or
    // a notice on show is not copied into the new request.
    constexpr uint32_t kOptionBits = kLocImageSaveMask | kLocFullUrls | kLocRecurseParts | kLocRecurseDirs |
                                     kLocUseBase | kLocAppletUrls | 0x800000u | kLocDither;
    r->format = preset->format;
    r->quality = preset->quality;
    r->flags = (r->flags & ~kOptionBits) | (preset->flags & kOptionBits);
  }
  r->defaultName = defaultName ? defaultName : "";
  // The buffer is the caller's for a modal kind; a modeless chooser keeps
  // its own copy.
  std::string start = Unescaped(path);
  if (k.modeless) {
    r->flags |= kLocOwned;
    // At least 1000 bytes, so the 999 characters of a full path field fit with their terminator.
    r->pathSize = static_cast<int32_t>(std::max<size_t>(kPathMax + 1, static_cast<size_t>(size)));
    r->path = new char[static_cast<size_t>(r->pathSize)]();
  } else {
    r->path = path;
    r->pathSize = size;
  }
  // The start folder: the kind's own, a related kind's, Open's, any.
  std::string folder = g_kinds[kind].folder;
  if (folder.empty() && kind == kLocLinkTarget) folder = g_kinds[kLocMapLink].folder;
  if (folder.empty() && kind == kLocMapLink) folder = g_kinds[kLocLinkTarget].folder;
  if (folder.empty() && kind == kLocImageSaveAs) folder = g_kinds[kLocSaveAs].folder;
  if (folder.empty()) folder = g_kinds[kLocOpen].folder;
  for (int i = 0; folder.empty() && i < kLocationKinds; ++i) folder = g_kinds[i].folder;
  // A remembered folder that begins with the MiniWeb's own location is not offered; the start then
  // comes from the default name.
  if (kind == kLocSaveMiniWeb && !r->defaultName.empty() && folder.rfind(r->defaultName, 0) == 0) folder.clear();
  const bool keepsName = kind == kLocSaveAs || kind == kLocSaveMiniWeb || kind == kLocCopyDest ||
                         kind == kLocImageSaveAs;
  // With "/docs/" remembered and "/a/x.html" as the default, a save starts at "/docs/x.html" and
  // an open at "/docs/".
  if (start.empty() && !folder.empty()) {
    start = WithSeparator(folder);
    if (keepsName && !r->defaultName.empty()) start += LastName(Unescaped(r->defaultName));
  }
  if (start.empty() && !r->defaultName.empty()) {
    start = Unescaped(r->defaultName);
    if (!keepsName) start = FolderOf(start);
  }
  snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", start.c_str());
  if (kind == kLocCopyDest) g_kinds[kind].typeRow = g_kinds[kLocCopySource].typeRow;
  // Registered before the dialog is created, because LocationDlgInit refuses a request that is not
  // live.
  g_live.insert(r);
  g_opening = r;
  if (k.modeless) {
    XvtWindow var = NULL_WIN;
    OpenModelessDialog(&var, kDialog, reinterpret_cast<XvtData>(r));
    g_opening = nullptr;
    // LocationDlgInit did not take the request up, so LocationDlgDestroy will not free it and it
    // is freed here.
    if (r->dialog == NULL_WIN) {
      g_live.erase(r);
      delete[] r->path;
      delete r;
      return 0;
    }
    return 1;
  }
  const bool ran = OpenModalDialog(kDialog, reinterpret_cast<XvtData>(r));
  g_opening = nullptr;
  // The modal dialog is gone: its request with it.
  if (Live(r)) {
    // LocationDlgDestroy frees modeless requests alone, going by kLocOwned. The path is not
    // deleted here, as it is the caller's.
    g_live.erase(r);
    delete r;
  }
  return ran ? 1 : 0;
}

void LocationDlgSetPath(LocationRequest* r, const char* path) {
  if (!Live(r) || !path) return;
  if (r->dialog) {
    // Setting the field goes through the same steps as typing, so the rows and the main button
    // follow.
    xvt_vobj_set_title(Ctl(r->dialog, kPath), Unescaped(path).c_str());
    LocationDlgPathEdited(r->dialog);
    return;
  }
  if (r->path && r->pathSize > 0) snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", path);
}

int LocationDlgBringToFront(int32_t kind) {
  if (kind < 0 || kind >= kLocationKinds || g_kinds[kind].dialog == NULL_WIN) return 0;
  xvt_vobj_raise(g_kinds[kind].dialog);
  return 1;
}

void LocationDlgClose(LocationRequest* r) {
  if (!Live(r)) return;
  if (r->flags & kLocInCallback) {
    xvt_dm_post_note("Waiting for the network");
    return;
  }
  // Must come before the dialog is destroyed, since it reads the controls.
  Remember(r);
  if (!r->workingDir.empty()) {
    // Puts back the working directory noted when the dialog opened. The slash is cut off, except
    // where the path is "/" itself.
    std::string wd = r->workingDir;
    if (wd.size() > 1) wd.pop_back();
    if (chdir(wd.c_str()) != 0) { /* the folder went: stay where we are */ }
  }
  // Comes last: destroying a modeless dialog deletes r.
  if (r->dialog) xvt_vobj_destroy(r->dialog);
}

int LocationDlgCount() { return static_cast<int>(g_byDialog.size()); }

bool LocationAnyModalOpen() {
  for (auto& [dlg, r] : g_byDialog)
    if (!kKinds[r->kind].modeless) return true;
  return false;
}

XvtWindow LocationDlgOf(int32_t kind) {
  if (kind < 0 || kind >= kLocationKinds) return NULL_WIN;
  if (g_kinds[kind].dialog) return g_kinds[kind].dialog;
  for (auto& [dlg, r] : g_byDialog)
    if (r->kind == kind) return dlg;
  return NULL_WIN;
}

LocationRequest* LocationDlgRequest(XvtWindow dlg) {
  auto it = g_byDialog.find(dlg);
  return it == g_byDialog.end() ? nullptr : it->second;
}

void LocationDlgInit(XvtWindow dlg) {
  // While LocationDlgOpen creates the dialog, the request is found in g_opening; otherwise the
  // window's own data is tried.
  LocationRequest* r = g_opening;
  if (!r) r = reinterpret_cast<LocationRequest*>(xvt_vobj_get_data(dlg));
  if (!Live(r)) return;
  r->dialog = dlg;
  g_byDialog[dlg] = r;
  const int kind = r->kind;
  const KindInfo& k = kKinds[kind];
  xvt_vobj_set_visible(Ctl(dlg, kOptions), k.options != 0);
  xvt_vobj_set_visible(Ctl(dlg, kCreateDirButton), kind == kLocSaveAs || kind == kLocSaveMiniWeb ||
                                                        kind == kLocCopyDest || kind == kLocImageSaveAs);
  xvt_vobj_set_visible(Ctl(dlg, kHelp), k.modeless);
  const bool rows = k.rows[0] != nullptr;
  xvt_vobj_set_visible(Ctl(dlg, kTypes), rows);
  const char* label = kind == kLocSaveAs ? "Page Location:" : kind == kLocSaveMiniWeb ? "MiniWeb Location:"
                      : kind == kLocImageSaveAs                ? "Image Location:"
                                                               : "Location:";
  xvt_vobj_set_title(Ctl(dlg, kPathLabel), label);
  r->workingDir = WorkingDir();
  std::string start = r->path;
  if (start.empty()) start = r->workingDir;
  else if (IsUrl(start)) {
    if (UrlPathStart(start) >= start.size()) start += "/";
  } else if (start[0] != '/') {
    start = r->workingDir + start;
  }
  // The file-type rows, the remembered one chosen.
  XvtWindow types = Ctl(dlg, kTypes);
  for (int i = 0; k.rows[i]; ++i) xvt_list_add(types, -1, k.rows[i]);
  if (rows) xvt_list_set_sel(types, g_kinds[kind].typeRow, true);
  // The roots, the open MiniWebs and known sites, then the start URL's
  // server unless a known site lies on it.
  XvtWindow roots = Ctl(dlg, kRoots);
  for (const std::string& root : LocationRoots()) xvt_list_add(roots, -1, root.c_str());
  for (const std::string& root : LocationSiteRoots()) xvt_list_add(roots, -1, root.c_str());
  if (IsUrl(start)) {
    std::string site = start.substr(0, UrlPathStart(start)) + "/";
    bool known = false;
    for (int i = 0, n = xvt_list_count_all(roots); i < n; ++i) known = known || ListRow(roots, i).rfind(site, 0) == 0;
    if (!known) xvt_list_add(roots, -1, site.c_str());
  }
  xvt_vobj_set_title(dlg, kind == kLocWebize ? "Webize Directory" : StringOf(r->caption).c_str());
  xvt_vobj_set_title(Ctl(dlg, kMain), LocationMainCaption(kind, r->caption));
  // Set before ListFolder, which reads the name to keep from this field.
  xvt_vobj_set_title(Ctl(dlg, kPath), start.c_str());
  ListFolder(r, FolderOf(start));
  // The name is selected, for a save up to its extension.
  XvtWindow path = Ctl(dlg, kPath);
  // Read back because ListFolder may have changed the name.
  std::string shown = Title(path);
  const int from = static_cast<int>(FolderOf(shown).size());
  int to = static_cast<int>(shown.size());
  if (kind == kLocSaveAs || kind == kLocImageSaveAs) {
    // For "/a/x.html", from is 3 and the dot at 4, so "x" is selected. In "/a/.profile" the dot is
    // at 3, not past from, and the whole name is selected.
    size_t dot = shown.rfind('.');
    if (dot != std::string::npos && static_cast<int>(dot) > from) to = static_cast<int>(dot);
  }
  xvt_ctl_set_text_sel(path, from, to);
  CheckMainButton(r);
  xvt_scr_set_focus_vobj(path);
  g_kinds[kind].dialog = k.modeless ? dlg : g_kinds[kind].dialog;
}

void LocationDlgDestroy(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  g_byDialog.erase(dlg);
  if (!r) return;
  if (g_kinds[r->kind].dialog == dlg) g_kinds[r->kind].dialog = NULL_WIN;
  if (r->listing && g_browser->abort) g_browser->abort(r->listing);
  r->listing = 0;
  // Drops the tickets of this request, so an answer that comes late finds no one to report to.
  for (auto* m : {&g_listings, &g_mkdirs})
    for (auto it = m->begin(); it != m->end();) it = it->second == r ? m->erase(it) : std::next(it);
  r->dialog = NULL_WIN;
  // A modeless request ends with its dialog. A modal one is still in use by LocationDlgOpen, which
  // frees it.
  if (r->flags & kLocOwned) {
    g_live.erase(r);
    delete[] r->path;
    delete r;
  }
}

void LocationDlgSetStepButtons(LocationRequest* request) {
  LocationRequest* r = Live(request);
  if (!r || !r->dialog) return;
  xvt_vobj_set_title(Ctl(r->dialog, kMain), "Next");
  xvt_vobj_set_title(Ctl(r->dialog, kCancel), "Done");
}

void LocationDlgCancel(XvtWindow dlg) {
  if (LocationRequest* r = LocationDlgRequest(dlg)) LocationDlgClose(r);
  else xvt_vobj_destroy(dlg);  // opened without a request: nothing to keep
}

void LocationDlgPathEdited(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  XvtWindow dirs = Ctl(dlg, kDirs);
  // A folder row left selected would win over the typed path, as the Open and Scan handlers look
  // at that list first.
  for (int i = 0, n = xvt_list_count_all(dirs); i < n; ++i) xvt_list_set_sel(dirs, i, false);
  SelectTypedEntry(r);
  CheckMainButton(r);
}

void LocationDlgDriveSelected(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  XvtWindow roots = Ctl(dlg, kRoots);
  int row = xvt_list_get_sel_index(roots);
  // With no row selected, the text in the control itself is taken as the root.
  std::string root = row >= 0 ? ListRow(roots, row) : Title(roots);
  if (root.empty()) return;
  // Going to another root drops the typed name, unlike a move to an ancestor or a subfolder.
  xvt_vobj_set_title(Ctl(dlg, kPath), WithSeparator(root).c_str());
  ListFolder(r, root);
}

void LocationDlgAncestorSelected(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  XvtWindow anc = Ctl(dlg, kAncestors);
  int row = xvt_list_get_sel_index(anc);
  // Row 0 is the folder already listed, and a negative row means no selection.
  if (row <= 0) return;
  std::string folder = ListRow(anc, row);
  std::string name = LastName(Title(Ctl(dlg, kPath)));
  xvt_vobj_set_title(Ctl(dlg, kPath), (folder + name).c_str());
  ListFolder(r, folder);
}

void LocationDlgFileSelected(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  // Serves the folder list, whatever the method's name says: a double click there, or Scan with a
  // folder selected.
  XvtWindow dirs = Ctl(dlg, kDirs);
  int row = xvt_list_get_sel_index(dirs);
  if (row < 0) return;
  std::string name = ListRow(dirs, row);
  std::string folder = r->listed;
  if (name == "..") {
    std::string up = folder.substr(0, folder.size() - 1);
    std::string parent = FolderOf(up);
    folder = parent.empty() ? folder : parent;
  } else {
    folder = WithSeparator(folder + name);
  }
  std::string typed = LastName(Title(Ctl(dlg, kPath)));
  xvt_vobj_set_title(Ctl(dlg, kPath), (folder + typed).c_str());
  ListFolder(r, folder);
}

// Serves the files list. A single click copies the row to the path field; a double click accepts
// what that field holds.
void LocationDlgDirSelected(XvtWindow dlg, bool accept) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  if (r->flags & kLocListing) {
    xvt_scr_beep();
    return;
  }
  XvtWindow dirs = Ctl(dlg, kDirs);
  for (int i = 0, n = xvt_list_count_all(dirs); i < n; ++i) xvt_list_set_sel(dirs, i, false);
  XvtWindow files = Ctl(dlg, kFiles);
  int row = xvt_list_get_sel_index(files);
  if (row < 0 || (r->flags & kLocNotice)) return;
  if (!accept) {
    const std::string p = r->listed + ListRow(files, row);
    xvt_vobj_set_title(Ctl(dlg, kPath), p.c_str());
    snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", p.c_str());
    r->selectedRow = row;
    CheckMainButton(r);
    return;
  }
  LocationDlgAccept(dlg);
}

void LocationDlgApplySelection(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  XvtWindow dirs = Ctl(dlg, kDirs);
  std::string p = Title(Ctl(dlg, kPath));
  int row = xvt_list_get_sel_index(dirs);
  if (row >= 0) {
    LocationDlgFileSelected(dlg);
    return;
  }
  std::string last = LastName(p);
  const bool host = IsUrl(p) && UrlPathStart(p) >= p.size();
  if (!last.empty() && last.find('.') != std::string::npos && !host) {
    p = FolderOf(p);
  } else if (!last.empty()) {
    // A name without "." is taken for a folder.
    p = WithSeparator(p);
    // Lets FailedListing turn the entry back into a name when no such folder can be listed.
    r->flags |= kLocFolderTyped;
    xvt_vobj_set_title(Ctl(dlg, kPath), p.c_str());
  }
  ListFolder(r, FolderOf(p.empty() ? r->workingDir : p));
}

void LocationDlgOpenButton(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  // The order of the tests matters: a selected folder goes first, then a path ending in a
  // separator, then a name without a dot. What is left is taken for a file and accepted.
  if (xvt_list_get_sel_index(Ctl(dlg, kDirs)) >= 0) {
    LocationDlgApplySelection(dlg);
    return;
  }
  std::string p = Title(Ctl(dlg, kPath));
  const std::string last = LastName(p);
  if (EndsInSeparator(p)) {
    ListFolder(r, p);
    return;
  }
  // A name without "." is taken for a folder and listed; a name with one
  // is accepted when the kind allows it.
  if (!last.empty() && last.find('.') == std::string::npos && !(IsUrl(p) && UrlPathStart(p) >= p.size())) {
    LocationDlgApplySelection(dlg);
    return;
  }
  // Refreshed from the field first, so the test below goes by the path as it stands now.
  CheckMainButton(r);
  if (xvt_vobj_is_enabled(Ctl(dlg, kMain))) LocationDlgAccept(dlg);
}

void LocationDlgRelist(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r || r->listed.empty()) return;
  // The row is stored at once, so the next chooser of this kind starts with it. The folder is
  // asked for again, not filtered from the cache.
  g_kinds[r->kind].typeRow = TypeRowOf(dlg);
  ListFolder(r, r->listed);
}

void LocationDlgCreateDir(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  char buf[kPathMax + 1] = {};
  snprintf(buf, sizeof buf, "%s", r->listed.c_str());
  // This request is the owner, which CreateDirCallback gets back as its outer chooser.
  LocationDlgOpen(r, 673, buf, sizeof buf, kLocCreateDir, CreateDirCallback, nullptr);
}

void LocationDlgAccept(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r) return;
  std::string p = Title(Ctl(dlg, kPath));
  if (p.size() > kPathMax) p.resize(kPathMax);
  // Completed with the directory noted when the dialog opened, not with the process's current one.
  if (!IsUrl(p) && !p.empty() && p[0] != '/') p = r->workingDir + p;
  snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", p.c_str());
  if (!IsUrl(p)) g_kinds[r->kind].typeRow = TypeRowOf(dlg);
  if (RunCallback(r) && Live(r)) LocationDlgClose(r);
}

void LocationDlgOptions(XvtWindow dlg) {
  LocationRequest* r = LocationDlgRequest(dlg);
  if (!r || !kKinds[r->kind].options) return;
  // The options dialog gets the request itself, so it works on the same settings the callback will
  // see.
  OpenModalDialog(kKinds[r->kind].options, reinterpret_cast<XvtData>(r));
}

void LocationChooserReset() {
  for (KindMemory& m : g_kinds) m = KindMemory();
  g_kindsReady = false;
  g_cacheValid = false;
  g_cacheFolder.clear();
  g_cache.clear();
  // Answers still to come find no ticket and are ignored. Open dialogs keep their requests, as
  // g_live and g_byDialog are left alone.
  g_listings.clear();
  g_mkdirs.clear();
  g_browser = &kCrudBrowser;
}

long ChooserDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      LocationDlgInit(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL: {
      const auto& ci = ev->v.ctl.ci;
      switch (ev->v.ctl.id) {
        case kDefault: LocationDlgOpenButton(dlg); break;
        case kRealCancel:
        case kCancel: LocationDlgCancel(dlg); break;
        case kMain: LocationDlgAccept(dlg); break;
        case kScan: LocationDlgApplySelection(dlg); break;
        case kOptions: LocationDlgOptions(dlg); break;
        case kCreateDirButton: LocationDlgCreateDir(dlg); break;
        case kHelp: HelpButton(dlg); break;
        case kPath:
          // Focus moves arrive as the same control event; acting on them would drop a folder
          // selection without any edit.
          if (!ci.focus_change) LocationDlgPathEdited(dlg);
          break;
        case kFiles: LocationDlgDirSelected(dlg, ci.dbl_click); break;
        case kDirs:
          if (ci.dbl_click) LocationDlgFileSelected(dlg);
          else {
            // A single click on a folder just clears the files selection, so the two lists do not
            // both show a choice.
            XvtWindow files = Ctl(dlg, kFiles);
            for (int i = 0, n = xvt_list_count_all(files); i < n; ++i) xvt_list_set_sel(files, i, false);
          }
          break;
        case kAncestors:
          if (!ci.focus_change) LocationDlgAncestorSelected(dlg);
          break;
        case kTypes: LocationDlgRelist(dlg); break;
        case kRoots:
          if (!ci.focus_change) LocationDlgDriveSelected(dlg);
          break;
        default: break;
      }
      break;
    }
    case E_CHAR:
      if (ev->v.chr.ch == 27) LocationDlgCancel(dlg);
      break;
    case E_CLOSE:
      LocationDlgCancel(dlg);
      break;
    case E_DESTROY:
      LocationDlgDestroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}
