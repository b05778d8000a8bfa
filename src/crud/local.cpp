/*
 * Answers requests from the local file system and returns the key of a finished store document,
 * for failures as well as successes. The public entries decode or map a name and end in
 * LocalServe, which picks the handler by request type. The handlers share the recorded versions: a
 * GET notes the state of the file it read, a later PUT or DELETE compares that note with the disk,
 * and a successful change renews or clears it. A folder holding a manifest is treated as one
 * document, so reading, unpacking and deleting work on it as a unit. Several helpers return static
 * buffers, which the next call overwrites.
 */
#include "crud/local.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/crud_util.h"
#include "crud/dispatch.h"
#include "crud/form_access.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "platform/sys/xvt_fsys.h"

namespace {

// A regular file of this name turns its folder into one document: GET serves it instead of a
// listing, and browse and delete look for it too.
constexpr char kManifest[] = "document.wdd";
// Serves both as the version of a path that stat cannot reach and as the version a create expects,
// so the ordinary comparison passes for a create just when nothing is there.
constexpr char kNonexistent[] = "nonexistent";

bool StatPath(const std::string& p, struct stat* st) { return stat(p.c_str(), st) == 0; }
// stat follows links, so a link to a folder counts as a folder here; code that must tell them
// apart uses lstat first.
bool IsDir(const std::string& p) {
  struct stat st;
  return StatPath(p, &st) && S_ISDIR(st.st_mode);
}
// Also false for a dangling link, since stat looks at the link's target.
bool Exists(const std::string& p) {
  struct stat st;
  return StatPath(p, &st);
}

// "a/b.txt" gives "a", "/x" gives "/" and a bare "x" gives ".", so the result can always be passed
// to a system call.
std::string FolderOf(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return path.substr(0, s);
}

bool FolderWritable(const std::string& path) { return access(FolderOf(path).c_str(), W_OK) == 0; }

// Writes `count` bytes (all when negative) of the stream through the
// platform's exclusive temporary and renames it over `path` (a link at
// `path` is followed, unless `atomic_flags` says otherwise); with
// kXvtAtomicNoReplace an existing target is left alone. 0 done, 1 cannot
// make the file, 2 short write or data ended early, 3 the target exists.
int WriteAtomic(const std::string& path, DocStream* s, int64_t count, int atomic_flags) {
  XvtAtomicFile f;
  if (!xvt_fsys_atomic_open(&f, path.c_str(), atomic_flags)) return 1;
  char buf[4096];
  int64_t left = count;
  bool ok = true;
  while (count < 0 || left > 0) {
    int32_t want = sizeof buf;
    // Reading stops exactly at the count, because in a wad the next entry's header follows
    // directly. A count of 5000 asks for at most 4096 bytes first and never for more than what is
    // left.
    if (count >= 0 && left < want) want = static_cast<int32_t>(left);
    int32_t n = crud_read(s, buf, want);
    if (n <= 0) {
      if (count >= 0) ok = false;  // the data ended before its announced length
      break;
    }
    if (!xvt_fsys_atomic_write(&f, buf, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
    if (count >= 0) left -= n;
  }
  if (!ok) {
    // Dropping the temporary leaves whatever stood at the target as it was.
    xvt_fsys_atomic_abort(&f);
    return 2;
  }
  int rc = xvt_fsys_atomic_commit(&f);
  if (rc == 1) return 3;
  // errno has to be read before any other call can change it. A full disk, a quota, a size limit
  // or an I/O error counts as a short write (2); other failures, such as EACCES, count as 1.
  if (rc != 0) return errno == EIO || errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? 2 : 1;
  return 0;
}

// The version to check a PUT or DELETE against.
const char* ExpectedVersion(CrudRequest* r, const std::string& path) {
  // The version the request itself names wins, then the one recorded for the path, then the one
  // recorded for the URL. Null means none is known, and local_version_ok then accepts any state.
  if (r->derived_from) return r->derived_from;
  const char* v = version_get(path.c_str());
  if (!v && r->url) v = version_get(r->url);
  return v;
}

int32_t HtmlListing(const std::string& path, const char* url) {
  std::vector<std::string> names;
  local_list_folder(path.c_str(), &names);
  DocWriter* w = crud_new_doc(200, "text/html");
  local_write_html_listing(w, url, names);
  return crud_finish(w);
}

// Whether a folder holds a MiniWeb manifest.
bool HasManifest(const std::string& folder) {
  struct stat st;
  return StatPath(path_join(folder.c_str(), kManifest), &st) && S_ISREG(st.st_mode);
}

// Takes the path by value because a folder's path is replaced by that of its manifest. A regular
// file that opens gives 200, something else that exists gives 403, and a missing name gives a 404
// document. For a map with a form, the loaded document is only the input of the hit test.
int32_t LocalGet(CrudRequest* r, std::string path, const char* url) {
  bool no_data = (r->flags & (kReqHead | kReqOptions)) != 0;
  NameValueList* form = r->url ? r->form : nullptr;
  // A form has a meaning here only as a click on a map, so for other types it is refused before
  // the disk is read.
  if (r->form && !skip_prefix("application/x-wendmap", mime_type_of(path.c_str())))
    return crud_status_page_fmt(501, "No local form submission or searching",
                                "can't submit forms or search locally (yet!)", "");
  if (IsDir(path)) {
    // Without a manifest the listing is the answer; with one, the type, length and version below
    // are those of the manifest file.
    if (!HasManifest(path)) return HtmlListing(path, url);
    path = path_join(path.c_str(), kManifest);
  }
  std::string ext;
  {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // The dot must come after the last slash: "/a.b/c" has no extension, "/a/c.txt" has "txt".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
  }
  const char* wenddoc = folder_manifest_url(path.c_str(), url);
  // The returned pointer is a static buffer, so the text is copied before another call can
  // overwrite it.
  std::string wenddoc_copy = wenddoc ? wenddoc : "";
  struct stat st;
  FILE* f = nullptr;
  // The type is checked before opening, so pipes and devices fall through to the 403 answer below.
  if (StatPath(path, &st) && S_ISREG(st.st_mode)) f = xvt_fsys_open_regular(path.c_str());
  int32_t key;
  if (f) {
    // The document length is an int32_t, so a size above 2147483647 would not survive the cast
    // below.
    if (st.st_size > INT32_MAX) {
      fclose(f);
      return crud_status_page_fmt(500, "Retrieve Failed", "%s is too large", url);
    }
    CrudDocInfo info{};
    info.status = 200;
    info.mime_type = mime_type_of(path.c_str());
    info.length = static_cast<int32_t>(st.st_size);
    info.ext_hint = ext.empty() ? nullptr : ext.c_str();
    info.date = crud_now();
    info.last_modified = st.st_mtime;
    info.flags = (access(path.c_str(), W_OK) == 0 ? kDocWritable : 0) | kDocPutAllowed;
    info.wenddoc = wenddoc ? wenddoc_copy.c_str() : nullptr;
    crud_log("content-type: %s (%s)\n", info.mime_type, path.c_str());
    auto* w = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
    crud_writer_open_info(w, &info, 1);
    // Notes the state being handed out, so that a later PUT or DELETE notices a change made in
    // between. It runs before the HEAD exit, so a HEAD notes it too; a map click leaves the note
    // alone.
    if (!r->form) {
      version_set(path.c_str(), local_version(path.c_str()));
      crud_log("version: %s (%s)\n", local_version(path.c_str()), path.c_str());
    }
    if (no_data) {
      fclose(f);
      return crud_finish_dropped(w);
    }
    crud_copy_from_file(w, f);
    fclose(f);
    key = crud_finish(w);
  } else if (Exists(path)) {
    version_set(path.c_str(), nullptr);
    return crud_status_page_fmt(403, "Retrieve Failed", "couldn't read %s", url);
  } else {
    // Built by hand instead of through a status page because the info must carry flags: whether
    // the folder is writable tells the reader if the missing file could be created.
    CrudDocInfo info{};
    info.status = 404;
    info.mime_type = "text/html";
    info.flags = (FolderWritable(path) ? kDocWritable : 0) | kDocPutAllowed;
    info.wenddoc = wenddoc ? wenddoc_copy.c_str() : nullptr;
    info.date = crud_now();
    version_set(path.c_str(), nullptr);
    auto* w = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
    crud_writer_open_info(w, &info, 1);
    crud_page_head(w, "Retrieve Failed");
    std::string u = crud_html_escape(url);
    // The URL goes into HTML text, so it is escaped first.
    crud_printf(w, "couldn't find %s", u.c_str());
    crud_page_tail(w);
    key = crud_finish(w);
  }
  if (!r->form || !skip_prefix("application/x-wendmap", mime_type_of(path.c_str()))) return key;
  (void)form;
  // The click has to arrive as exactly one form value.
  const char* v = crud_form_count(r->form) == 1 ? crud_form_value_at(r->form, 0) : nullptr;
  int x, y;
  char tail;
  // The extra %c catches trailing text: "12,34" converts two items and passes, "12,34x" converts
  // three and "12" one, and both are refused.
  if (!v || sscanf(v, "%d,%d%c", &x, &y, &tail) != 2) {
    crud_drop_unused(key);
    return crud_error_page("bad mapping args");
  }
  int32_t answer = imagemap_hit(url, key, x, y);
  // The map document was needed just for the hit test and is dropped once that has read it.
  crud_drop_unused(key);
  return answer;
}

// Stores the request's body at the path, either unpacked as a folder or written as one file. A
// null `expected` skips the version check. Results past the open fall through to the single
// crud_close at the end, so a new branch must set `key` and not return.
int32_t LocalPut(CrudRequest* r, const std::string& path, const char* url, const char* expected) {
  CrudDocInfo info{};
  DocStream* body = crud_open(r->body, &info);
  if (!body) {
    ReportInternalError("Bad RID");
    return crud_status_page_fmt(403, "Create Failed", "can't create %s", url);
  }
  int32_t key;
  if (body->document->flags & kDocFailedWriter) {
    // The page could not be prepared; its error page is not the user's page.
    key = crud_status_page_fmt(500, "Update Failed", "nothing was written to %s", url);
  } else if (info.mime_type && skip_prefix("application/x-wendwad", info.mime_type)) {
    // An existing folder is unpacked into; an existing file in its place is refused.
    if (Exists(path) && !IsDir(path)) {
      key = crud_status_page_fmt(403, "Create Failed", "%s already exists", url);
    } else {
      // The result of mkdir is not needed: the IsDir test that follows also accepts a folder that
      // someone else made in the meantime.
      if (!Exists(path)) mkdir(path.c_str(), 0777);
      if (IsDir(path)) key = wad_unpack(body, path.c_str(), url);
      else key = crud_status_page_fmt(403, "Create Failed", "can't create %s", url);
    }
  } else if (!local_version_ok(path.c_str(), expected)) {
    key = crud_status_page_fmt(409, "Version Mismatch", "%s has different version", url);
  } else {
    // Must be taken before the write, after which the file exists in either case; it decides
    // between 201 and 206.
    bool existed = Exists(path);
    bool create = expected && strcmp(expected, kNonexistent) == 0;
    // The version check above and the rename are separate steps. For a create, the no-replace flag
    // turns a file that appeared between them into rc 3 and a 409 instead of overwriting it.
    int rc = IsDir(path) ? 1 : WriteAtomic(path, body, -1, create ? kXvtAtomicNoReplace : 0);
    if (rc == 1) {
      key = crud_status_page_fmt(500, "Update Failed", "couldn't write %s", url);
    } else if (rc == 2) {
      key = crud_status_page_fmt(403, "Update Failed", "couldn't write %s", url);
    } else if (rc == 3) {
      key = crud_status_page_fmt(409, "Version Mismatch", "%s has different version", url);
    } else {
      // Renews the note after our own write; with the old one, the next PUT would be refused as a
      // mismatch.
      version_set(path.c_str(), local_version(path.c_str()));
      if (create || !existed) key = crud_status_page_fmt(201, "Success", "%s created", url);
      else key = crud_status_page_fmt(206, "Success", "%s modified", url);
    }
  }
  crud_close(body);
  return key;
}

// Up to a few names of a list, and how many more there are.
std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < 5; ++i) out += (i ? ", " : "") + names[i];
  // Seven names come out as the first five followed by " and 2 more".
  if (names.size() > 5) out += crud_format(" and %zu more", names.size() - 5);
  return out;
}

// Tries link, folder and file in that order, as IsDir would follow a link to a folder. The version
// is compared for plain files; a folder goes by its manifest or by being empty.
int32_t LocalDelete(CrudRequest* r, const std::string& path, const char* url) {
  bool ok = false;
  FolderDeleteReport report;
  bool manifest = false;
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // A link goes as a link: what it points at is not this name's to delete.
    ok = unlink(path.c_str()) == 0;
  } else if (IsDir(path)) {
    manifest = HasManifest(path);
    // If emptying the document folder fails, or there is no manifest, rmdir still removes the
    // folder when it is empty.
    if (manifest && folder_delete_files(path.c_str(), &report) == 0) ok = true;
    else if (rmdir(path.c_str()) == 0) ok = true;
  } else if (local_version_ok(path.c_str(), ExpectedVersion(r, path)) && unlink(path.c_str()) == 0) {
    ok = true;
  }
  if (ok) {
    version_set(path.c_str(), nullptr);
    return crud_status_page_fmt(205, "Success", "%s deleted", url);
  }
  // A folder that stays: say what went and what is left.
  if (manifest) {
    // These files are gone although the folder stayed, so their recorded versions are cleared
    // under the full path that served as the key.
    for (const std::string& n : report.deleted) version_set(path_join(path.c_str(), n.c_str()).c_str(), nullptr);
    std::string why;
    // When subfolders are reported, folder_delete_files stopped before deleting anything, so this
    // reason comes first.
    if (!report.folders.empty()) why = "it holds the folder " + NameList(report.folders);
    else if (!report.kept.empty()) why = NameList(report.kept) + " could not be deleted";
    else why = "the folder could not be removed";
    std::string done = report.deleted.empty() ? "nothing was deleted" : "deleted " + NameList(report.deleted);
    std::string arg = crud_format("%s: %s; %s", url ? url : "", why.c_str(), done.c_str());
    return crud_status_page_fmt(403, "Failure", "couldn't delete %s", arg.c_str());
  }
  return crud_status_page_fmt(403, "Failure", "couldn't delete %s", url);
}

// Answers with one line per entry, the type, a blank and the name, so a name may itself contain
// blanks.
int32_t LocalBrowse(const std::string& path, const char* url) {
  if (path == "\tDesktop") {
    DocWriter* w = crud_new_doc(200, "application/x-wendbrowse");
    return crud_finish(w);
  }
  std::vector<std::string> names;
  if (!IsDir(path) || !local_list_folder(path.c_str(), &names))
    return crud_status_page_fmt(403, "Browse Failed", "couldn't browse %s", url);
  DocWriter* w = crud_new_doc(200, "application/x-wendbrowse");
  for (const std::string& n : names) {
    // One entry a line: a name holding a line end cannot be listed.
    if (n.find_first_of("\r\n") != std::string::npos) continue;
    std::string full = path_join(path.c_str(), n.c_str());
    const char* type;
    // A subfolder with a manifest is shown as a document. "." and ".." stay plain folders even
    // where they hold one.
    if (IsDir(full)) type = (n != "." && n != ".." && HasManifest(full)) ? "application/x-wenddoc" : "application/x-wenddir";
    else type = mime_type_of(n.c_str());
    crud_printf(w, "%s %s\n", type, n.c_str());
  }
  return crud_finish(w);
}

// Makes one level only, as mkdir creates no parents; success is judged by whether a folder is
// there afterwards.
int32_t LocalMkdir(const std::string& path, const char* url) {
  if (Exists(path)) return crud_status_page_fmt(403, "Create Failed", "%s already exists", url);
  mkdir(path.c_str(), 0777);
  if (IsDir(path)) return crud_status_page_fmt(201, "Success", "%s created", url);
  return crud_status_page_fmt(403, "Create Failed", "can't create %s", url);
}

// Serves an already decoded local path.
int32_t LocalServe(CrudRequest* r, const std::string& path, const char* url) {
  switch (r->type) {
    case kCrudCreate:
      // Expecting the nonexistent version makes the PUT path refuse an existing file with 409.
      return LocalPut(r, path, url, kNonexistent);
    case kCrudGet:
      return LocalGet(r, path, url);
    case kCrudPut:
      // Lock and unlock requests arrive as PUTs, so they are turned away before a body could be
      // written.
      if (r->flags & (kReqLock | kReqUnlock)) return crud_status_page(501, "LOCK/UNLOCK methods not supported");
      return LocalPut(r, path, url, ExpectedVersion(r, path));
    case kCrudDelete:
      return LocalDelete(r, path, url);
    case kCrudBrowse:
      return LocalBrowse(path, url);
    case kCrudMkdir:
      return LocalMkdir(path, url);
    default:
      return crud_error_page("unknown crud type in localcrud");
  }
}

// Integer reading for the map lines: optional blanks, sign, digits.
bool ReadInt(const char*& p, int* out) {
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops at nine digits, which keeps the result at or below 999999999 and inside an int.
    // Further digits are read past without effect: "12345678901" gives 123456789.
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

// Blanks may precede either number, but the comma must follow the first directly: "10, 20" is
// read, "10 ,20" is not. On failure `p` may already have moved.
bool ReadPoint(const char*& p, int* x, int* y) {
  if (!ReadInt(p, x)) return false;
  if (*p != ',') return false;
  ++p;
  return ReadInt(p, y);
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. The
// points must form a closed ring, last equal to first. In the square 0,0 10,0 10,10 0,10 the point
// 5,5 crosses only the right edge, so it is inside.
bool PolyHit(const std::vector<std::pair<int, int>>& pts, int x, int y) {
  bool inside = false;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    double x0 = pts[i].first, y0 = pts[i].second, x1 = pts[i + 1].first, y1 = pts[i + 1].second;
    bool a = y0 >= y, b = y1 >= y;
    // An edge with both ends on the same side of the row is not crossed. This drops horizontal
    // edges too, so y1 - y0 below is never zero.
    if (a == b) continue;
    if (x0 >= x && x1 >= x) {
      inside = !inside;
    } else if (x0 >= x || x1 >= x) {
      // Finds where the edge meets the point's row. For the edge 0,0 to 10,10 and the point 3,4
      // that is x = 4, right of the point, so it counts.
      double cx = x0 - (y0 - y) * (x1 - x0) / (y1 - y0);
      if (cx >= x) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

// Reads lines of a shape word, a target and its points, such as "rect a.html 0,0 10,10". The first
// shape holding the point wins, so order in the map matters. A default line is only remembered,
// the last one counting, and is returned when no shape hits; without one the result is empty.
std::string imagemap_target(DocStream* map, int x, int y) {
  char line[256];
  std::string fallback;
  int32_t n;
  while ((n = crud_readline(map, line, sizeof line)) >= 0) {
    if (n >= static_cast<int32_t>(sizeof line)) continue;  // an overlong line is no shape
    const char* rest;
    int kind;
    if ((rest = skip_prefix("rect", line))) kind = 0;
    else if ((rest = skip_prefix("circle", line))) kind = 1;
    else if ((rest = skip_prefix("poly", line))) kind = 2;
    else if ((rest = skip_prefix("default", line))) kind = 3;
    else continue;
    // The prefix match alone would also accept a longer word such as "rectangle"; the blank rules
    // that out.
    if (*rest != ' ') continue;
    ++rest;
    if (kind == 3) {
      fallback = rest;
      continue;
    }
    const char* blank = strchr(rest, ' ');
    if (!blank) continue;
    std::string target(rest, blank - rest);
    const char* p = blank + 1;
    bool hit = false;
    if (kind == 0 || kind == 1) {
      int ax, ay, bx, by;
      if (!ReadPoint(p, &ax, &ay) || !ReadPoint(p, &bx, &by)) continue;
      if (kind == 0) {
        // The corners may come in any order. The right and bottom edges are excluded, so two
        // rectangles sharing an edge do not both claim it.
        if (ax > bx) std::swap(ax, bx);
        if (ay > by) std::swap(ay, by);
        hit = ax <= x && x < bx && ay <= y && y < by;
      } else {
        // The second point lies on the rim, and squared distances avoid a root. For "0,0 3,4" the
        // radius squared is 25: the point 4,2 gives 20 and hits, 5,0 gives 25 and does not. The
        // squares need 64 bits, as a distance of 100000 already overflows 32.
        int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
        int64_t px = int64_t(ax) - x, py = int64_t(ay) - y;
        hit = px * px + py * py < dx * dx + dy * dy;
      }
    } else {
      std::vector<std::pair<int, int>> pts;
      int px, py;
      while (pts.size() < 256 && ReadPoint(p, &px, &py)) pts.emplace_back(px, py);
      if (pts.empty()) continue;
      // PolyHit walks pairs of neighbouring points, so without this the closing edge would be
      // missing.
      if (pts.back() != pts.front()) pts.push_back(pts.front());
      hit = PolyHit(pts, x, y);
    }
    if (hit) return target;
  }
  return fallback;
}

// Turns a click into a redirect. The map document stays the caller's to drop. An unreadable map,
// no target, or a target of two quote characters gives the no-content answer; a relative target is
// resolved against the map's own URL.
int32_t imagemap_hit(const char* map_url, int32_t map_key, int x, int y) {
  DocStream* s = crud_open(map_key, nullptr);
  std::string target = s ? imagemap_target(s, x, y) : "";
  if (s) crud_close(s);
  if (target.empty() || target == "\"\"") return crud_no_content();
  std::string result = crud_url_resolve(map_url, target.c_str());
  crud_log("%s:%s -> %s\n", target.c_str(), map_url ? map_url : "", result.c_str());
  return crud_redirect_page(result.c_str());
}

// Unpacks a series of entries, each made of header lines, an empty line and exactly the announced
// number of bytes, with the next header right behind them. The first bad entry ends the work with
// an error page, and entries already written stay on disk.
int32_t wad_unpack(DocStream* body, const char* folder, const char* url) {
  char line[256];
  std::string name, type;
  // Negative means unusable: -1 is no length seen, -2 a length that did not parse.
  int64_t length = -1;
  bool have_name = false;
  int32_t n;
  auto corrupt = [&](const std::string& what) {
    std::string arg = crud_format("%s (%s)", url ? url : "", what.c_str());
    return crud_status_page_fmt(500, "Update Failed", "couldn't write, %s has become corrupted", arg.c_str());
  };
  while ((n = crud_readline(body, line, sizeof line)) >= 0) {
    if (n >= static_cast<int32_t>(sizeof line)) return corrupt("overlong header line");
    if (n > 0) {
      if (const char* v = skip_prefix("Content-Name: ", line)) {
        name = v;
        have_name = true;
      } else if (const char* v = skip_prefix("Content-Type: ", line)) {
        type = v;
      } else if (const char* v = skip_prefix("Content-Length: ", line)) {
        char* end = nullptr;
        long long len = strtoll(v, &end, 10);
        // The whole value must be a number: "12" gives 12, while "12x", "-3" and an empty value
        // give -2.
        length = (end != v && *end == '\0' && len >= 0) ? len : -2;
      }
      continue;
    }
    // An empty line: the entry's data follows.
    if (!have_name) return corrupt("entry without a name");
    if (length < 0) return corrupt(name);
    // Checked before a folder or file is made for this entry, so a cut-off body leaves no trace of
    // it.
    if (length > crud_remaining(body)) return corrupt(name);
    std::string decoded;
    // The name is judged in its decoded form, the one that will reach the file system.
    if (!crud_unescape_path(name.c_str(), &decoded, true) || !crud_safe_relative_name(decoded.c_str()))
      return corrupt(name);
    std::string path = path_join(folder, decoded.c_str());
    if (!crud_path_within(folder, path)) return corrupt(name);
    // Folders of nested parts are made below the target as needed; an entry
    // never goes through a link, so it cannot land outside the target.
    for (size_t s = decoded.find('/'); s != std::string::npos; s = decoded.find('/', s + 1)) {
      // For "a/b/c" this visits "a" and then "a/b"; the last part is the file itself and is left
      // to WriteAtomic.
      std::string sub = path_join(folder, decoded.substr(0, s).c_str());
      struct stat st;
      if (lstat(sub.c_str(), &st) == 0) {
        // lstat reports a link as a link, so even one that points to a folder is refused here.
        if (!S_ISDIR(st.st_mode)) return corrupt(name);
      } else if (mkdir(sub.c_str(), 0777) != 0) {
        return corrupt(name);
      }
    }
    if (IsDir(path) || WriteAtomic(path, body, length, kXvtAtomicNoFollow) != 0) return corrupt(name);
    // The recorded version described the content just replaced.
    version_set(path.c_str(), nullptr);
    // Reset so that the next entry cannot inherit a name or length from this one.
    name.clear();
    type.clear();
    have_name = false;
    length = -1;
  }
  // The data ended inside an entry's header, before its empty line.
  if (have_name) return corrupt(name);
  return crud_status_page_fmt(206, "Success", "%s modified", url);
}

// Clears the list first, so it is empty on failure. The names include "." and "..", which callers
// filter as they need, and are sorted because readdir promises no order.
bool local_list_folder(const char* folder, std::vector<std::string>* names) {
  names->clear();
  DIR* d = opendir(folder);
  if (!d) return false;
  while (dirent* e = readdir(d)) names->push_back(e->d_name);
  closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

void local_write_html_listing(DocWriter* w, const char* url, const std::vector<std::string>& names) {
  std::string u = crud_html_escape(url);
  // Gives the page a base one level below the folder. With the URL "/a/b" the base is
  // "/a/b/listing", so the link "c" leads to "/a/b/c"; against "/a/b" itself it would lead to
  // "/a/c".
  std::string base = crud_html_escape(path_join(url, "listing").c_str());
  crud_puts(w, "<HTML><HEAD><TITLE>\n");
  crud_printf(w, "directory listing of '%s'", u.c_str());
  crud_printf(w, "</TITLE><BASE HREF=\"%s\">", base.c_str());
  crud_puts(w, "</HEAD><BODY BGCOLOR=#ffffff>\n");
  crud_printf(w, "<H2>Local listing for %s:</H2>", u.c_str());
  crud_puts(w, "Listing for <A HREF=\"..\">parent</A><HR><UL>\n");
  for (const std::string& n : names) {
    // Hides dot names, which also drops "." and ".."; the parent has its own link above.
    if (n.empty() || n[0] == '.') continue;
    std::string href = crud_href_escape(n.c_str());
    std::string text = crud_html_escape(n.c_str());
    crud_puts(w, "<LI><A HREF=\"");
    crud_puts(w, href.c_str());
    crud_puts(w, "\">");
    crud_puts(w, text.c_str());
    crud_puts(w, "</A>\n");
  }
  crud_puts(w, "</UL><HR></BODY></HTML>\n");
}

// The modification time to the nanosecond and the size: another program's
// save within the same second as ours still changes the version.
const char* local_version(const char* path) {
  // Shared by all calls: compare or copy the result before asking for another path. One second, no
  // nanoseconds and 16 bytes give "00000001.00000000.10".
  static char buf[64];
  struct stat st;
  if (!path || stat(path, &st) != 0) return kNonexistent;
  snprintf(buf, sizeof buf, "%08llX.%08lX.%llX", static_cast<unsigned long long>(st.st_mtim.tv_sec),
           static_cast<unsigned long>(st.st_mtim.tv_nsec), static_cast<unsigned long long>(st.st_size));
  return buf;
}

// A null `expected` accepts any state, and the nonexistent version accepts only a path that stat
// cannot reach.
int local_version_ok(const char* path, const char* expected) {
  if (!expected) return 1;
  return strcmp(local_version(path), expected) == 0;
}

const char* folder_manifest(const char* path) {
  static char buf[1024];
  if (!path || !IsDir(path) || !HasManifest(path)) return nullptr;
  snprintf(buf, sizeof buf, "%s", path_join(path, kManifest).c_str());
  return buf;
}

// Gives the URL of the document folder the path lies in, or null when that folder has no manifest.
// The URL is cut after its last slash, so "/docs/a/p.html" becomes "/docs/a/". The static result
// lasts until the next call.
const char* folder_manifest_url(const char* path, const char* url) {
  static char buf[1024];
  if (!path || !HasManifest(FolderOf(path))) return nullptr;
  std::string t = url ? url : path;
  size_t s = t.rfind('/');
  if (s == std::string::npos) return nullptr;
  snprintf(buf, sizeof buf, "%s", t.substr(0, s + 1).c_str());
  return buf;
}

// Sorts the entries before deleting any, so a folder with subfolders is left whole. Returns 0 only
// when the folder itself is gone; otherwise the report, which may be null, tells what went and
// what stayed.
int folder_delete_files(const char* folder, FolderDeleteReport* report) {
  FolderDeleteReport local;
  FolderDeleteReport& r = report ? *report : local;
  r = FolderDeleteReport{};
  std::vector<std::string> names;
  if (!local_list_folder(folder, &names)) return -1;
  std::vector<std::string> files;
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    std::string full = path_join(folder, n.c_str());
    struct stat st;
    // An entry that vanished since the listing needs no deleting. As lstat does not follow links,
    // a link to a folder is unlinked as a file.
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) r.folders.push_back(n);
    else files.push_back(n);
  }
  // A folder that holds folders cannot be removed: its files stay.
  if (!r.folders.empty()) return -1;
  for (const std::string& n : files) {
    if (unlink(path_join(folder, n.c_str()).c_str()) == 0) r.deleted.push_back(n);
    else r.kept.push_back(n);
  }
  return rmdir(folder) == 0 ? 0 : -1;
}

// Takes the decoded path as it stands, whereas localcrud_mapped holds it below a base folder. The
// raw path stands in for a null URL in the answers.
int32_t localcrud(CrudRequest* r, const char* path, const char* url) {
  std::string decoded;
  if (!crud_unescape_path(path, &decoded, true))
    return crud_status_page_fmt(403, "Retrieve Failed", "refused the escaped name %s", url);
  return LocalServe(r, decoded, url ? url : path);
}

int32_t localcrud_request(CrudRequest* r) {
  const char* t = crud_request_target(r);
  return localcrud(r, t, t);
}

namespace {

// The real path `path` has once links are resolved, where its missing tail
// (the names not made yet) is taken as it stands below the deepest part that
// exists; false when an existing part cannot be resolved (a dangling link).
bool RealPathOfNew(const std::string& path, std::string* out) {
  std::string existing = path, tail;
  struct stat st;
  // lstat makes a dangling link count as existing, so realpath fails on it below instead of the
  // link being taken for a name not made yet.
  while (lstat(existing.c_str(), &st) != 0) {
    size_t s = existing.rfind('/');
    if (s == std::string::npos || s == 0) return false;
    // With "/base/link" leading to "/other", the path "/base/link/new/x" leaves the tail "/new/x"
    // and comes out as "/other/new/x".
    tail = existing.substr(s) + tail;
    existing.resize(s);
  }
  char real[PATH_MAX];
  if (!realpath(existing.c_str(), real)) return false;
  *out = std::string(real) + tail;
  return true;
}

}  // namespace

// Returns false only for a name that cannot be decoded. A name leading outside still returns true,
// with the base folder in `out` and `climbs` set, so a caller about to change something must look
// at `climbs`.
bool local_map_path(const char* rest, const char* base_c, std::string* out, bool* climbs) {
  if (climbs) *climbs = false;
  std::string decoded;
  if (!crud_unescape_path(rest, &decoded, true)) return false;
  std::string base = base_c ? base_c : "";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Query and fragment are no part of a file name.
  size_t cut = decoded.find_first_of("?#");
  if (cut != std::string::npos) decoded.resize(cut);
  std::string joined = path_join(base.c_str(), decoded.c_str());
  std::string norm;
  // Settles ".." in the text first: below "/srv", the name "a/../../etc" becomes "/etc" and is
  // outside.
  bool inside = crud_normalize_path(joined, &norm) && crud_path_within(base, norm);
  // A link inside the base folder must not lead out of it either, whether
  // the name exists yet or is about to be made below a linked folder.
  if (inside) {
    char real_base[PATH_MAX];
    std::string real_path;
    // Both sides are resolved because the base may itself be reached through a link; a resolved
    // path would not match its unresolved name.
    inside = realpath(base.c_str(), real_base) && RealPathOfNew(norm, &real_path) &&
             crud_path_within(real_base, real_path);
  }
  if (!inside) {
    if (climbs) *climbs = true;
    *out = base;
    return true;
  }
  *out = norm;
  return true;
}

// Serves a name below a local base folder. A GET that leads outside gets the base folder itself,
// as a listing or its manifest.
int32_t localcrud_mapped(CrudRequest* r, const char* rest, const char* base, const char* url) {
  std::string path;
  bool climbs = false;
  if (!local_map_path(rest, base, &path, &climbs))
    return crud_status_page_fmt(403, "Retrieve Failed", "refused the escaped name %s", url);
  // Only reading may fall back to the base folder; a change aimed outside it is refused.
  if (climbs && r->type != kCrudGet)
    return crud_status_page_fmt(403, "Failure", "refused %s: it leads outside the local base", url);
  // Goes straight to LocalServe because the path is already decoded; passing it through localcrud
  // would decode it a second time.
  return LocalServe(r, path, url);
}
