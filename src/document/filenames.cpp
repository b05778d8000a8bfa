// Files in the user and program folders, file-name rules, low-memory purge.
#include "document/filenames.h"

#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/page.h"
#include "document/services.h"
#include "platform/sys/xvt_fsys.h"

namespace {

// Builds paths in the user and program folders, asks the platform for file attributes, and checks
// or rewrites names against the naming rules. The check and the rewrite first cut off the
// fragment, then naming_type picks the rule set and name_invalid or name_fix applies it. The Esc
// variants escape 8-bit bytes and pass the result to the plain ones. The low-memory purge works
// through hooks of the DocServices table, and a hook that is not set is skipped.
char* dup_string(const std::string& s) {
  char* p = static_cast<char*>(myalloc(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// A null name gives the folder with its separator. An empty folder still gets one here, unlike in
// DirFileToPath.
std::string joined(const std::string& folder, const char* name) {
  std::string out = folder;
  if (out.empty() || out.back() != kLocalSep) out += kLocalSep;
  out += name ? name : "";
  return out;
}

// The naming type the name is checked against: the MiniWeb's for names
// that are relative or lie inside its folder, else none (-1).
int naming_type(const char* name, MiniWebDoc* mw) {
  if (!mw) return -1;
  DocServices& s = DocServicesGet();
  if (!s.miniWebNameType || !s.miniWebRoot) {
    ReportInternalError("no MiniWeb naming service in FileNameInvalid");
    return -1;
  }
  // "pics/a.htm" counts as relative; "../a.htm" does not, so it must pass the root test below.
  bool relative = !is_url(name) && !path_has_drive(name) && std::strncmp(name, "..", 2) != 0;
  if (relative) return s.miniWebNameType(mw);
  const char* root = s.miniWebRoot(mw);
  if (root && path_is_under(name, root)) return s.miniWebNameType(mw);
  return -1;
}

bool is_local_target(const char* base) { return !base || !is_url(base); }

}  // namespace

bool DirFileToPath(const FsysSpec& spec, char* buf, size_t size) {
  if (!buf || size == 0) return false;
  std::string out;
  if (spec.dir != ".") {
    out = spec.dir;
    if (!out.empty() && out.back() != kLocalSep) out += kLocalSep;
  }
  out += spec.name;
  // The terminator counts too: "a/b" needs a size of 4. On failure buf is left untouched.
  if (out.size() + 1 > size) return false;
  std::memcpy(buf, out.c_str(), out.size() + 1);
  return true;
}

bool PathHasAttr(const char* path, PathAttr attr) {
  XvtFileAttr a;
  // A failed query answers false for whichever attribute was asked.
  if (!path || !xvt_fsys_get_file_attr(path, &a)) return false;
  switch (attr) {
    case kPathExists: return a.exists;
    case kPathIsDir: return a.isDir;
    case kPathReadable: return a.readable;
    case kPathWritable: return a.writable;
  }
  return false;
}

char* UserDirPath(const char* name) { return dup_string(joined(UserDirFolder(), name)); }
char* ProgramDirPath(const char* name) { return dup_string(joined(ProgramDirFolder(), name)); }

bool FileNameInvalid(const char* name, MiniWebDoc* mw, const char* base, int flags) {
  if (!name) return true;
  std::string n(name);
  size_t hash = n.rfind('#');
  // Only the last "#" cuts: "a#b#c" is checked as "a#b".
  if (hash != std::string::npos) n.resize(hash);
  return name_invalid(n.c_str(), naming_type(n.c_str(), mw), is_local_target(base), flags) != 0;
}

bool FileNameInvalidAny(const char* name, MiniWebDoc* mw, const char* base, int flags) {
  return FileNameInvalid(name, mw, base, flags);
}

char* FileNameFix(char* name, size_t size, MiniWebDoc* mw, const char* base, int flags) {
  if (!name || size == 0) return name;
  std::string all(name);
  size_t hash = all.find('#');
  std::string frag = hash == std::string::npos ? "" : all.substr(hash);
  // With no "#" the count is npos, which takes the whole string. "a#b#c" splits into "a" and
  // "#b#c".
  std::string n = all.substr(0, hash);
  // Room for fixing: names can grow only by %XX escapes.
  std::string work(n);
  // A 10-character name gets 46 bytes, zero-filled past its end.
  work.resize(n.size() * 3 + 16, '\0');
  name_fix(work.data(), work.size(), naming_type(n.c_str(), mw), is_local_target(base), flags);
  std::string out = std::string(work.c_str()) + frag;
  // One byte is kept for the terminator, so an overlong result loses its end, the fragment first.
  size_t len = out.size() < size - 1 ? out.size() : size - 1;
  std::memcpy(name, out.data(), len);
  name[len] = '\0';
  return name;
}

bool FileNameInvalidEsc(const char* name, MiniWebDoc* mw, const char* base, int flags) {
  const char* e = url_escape_8bit(name);
  return FileNameInvalid(e ? e : name, mw, base, flags);
}

char* FileNameFixEsc(char* name, size_t size, MiniWebDoc* mw, const char* base, int flags) {
  if (!name || size == 0) return name;
  const char* e = url_escape_8bit(name);
  std::string escaped = e ? e : name;
  std::string work(escaped);
  work.resize(escaped.size() * 3 + 16, '\0');
  FileNameFix(work.data(), work.size(), mw, base, flags);
  // Escaping once more after the fix means the buffer receives the escaped form whatever the fix
  // wrote.
  const char* again = url_escape_8bit(work.c_str());
  std::string out = again ? again : work.c_str();
  size_t len = out.size() < size - 1 ? out.size() : size - 1;
  std::memcpy(name, out.data(), len);
  name[len] = '\0';
  return name;
}

bool MemoryPurge(int level) {
  DocServices& s = DocServicesGet();
  if (s.credentialClearAll) s.credentialClearAll();
  if (s.crudFlushAll) s.crudFlushAll();
  if (s.imageCacheAgeAll) s.imageCacheAgeAll();
  bool freed = false;
  // The steps above do not count towards the result. The |= operator does not short-circuit, so
  // later steps run even after one has freed something.
  if (s.imageCachePurge) freed |= s.imageCachePurge();
  freed |= PagesPurge(level);
  if (s.viewsReleaseHidden) freed |= s.viewsReleaseHidden();
  return freed;
}
