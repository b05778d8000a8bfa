// Local files and folders, user and program folders, temporary names and
// file-name rules (see path.h).
#include "base/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/encoding.h"
#include "base/url.h"

namespace {

char* copy_out(const std::string& s, char* buf, size_t size) {
  if (!buf || size == 0) return buf;
  size_t len = std::min(s.size(), size - 1);
  if (len) std::memcpy(buf, s.data(), len);
  buf[len] = '\0';
  return buf;
}

// The path with one trailing separator taken off (the root "/" stays).
std::string without_trailing_sep(const char* path) {
  std::string s(path);
  if (s.size() > 1 && s.back() == kLocalSep) s.pop_back();
  return s;
}

bool stat_of(const char* path, struct stat* st) {
  if (!path || !*path) return false;
  return ::stat(without_trailing_sep(path).c_str(), st) == 0;
}

// %XX decoding of a name before its rules are tested.
std::string unescape(const std::string& s) {
  const char* u = url_unescape(s.c_str());
  return u ? std::string(u) : s;
}

// 8-bit bytes (and then the reserved characters of URLs) as %XX; a text of
// 7-bit bytes stays as it is, and so does one too long to escape.
std::string escape_8bit(const std::string& s) {
  const char* e = url_escape_8bit(s.c_str());
  return e ? std::string(e) : s;
}

std::string g_userDir;
UserDirIniHook g_iniHook = nullptr;
std::string g_programDir;

// Makes a folder and the folders above it.
bool make_folders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == kLocalSep) {
      std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return fsys_isdir(path.c_str());
}

}  // namespace

int fsys_isdir(const char* path) {
  struct stat st;
  return stat_of(path, &st) && S_ISDIR(st.st_mode);
}

int fsys_exists(const char* path) { return path && *path && ::access(path, F_OK) == 0; }
int fsys_writable(const char* path) { return path && *path && ::access(path, W_OK) == 0; }
int fsys_readable(const char* path) { return path && *path && ::access(path, R_OK) == 0; }

int path_folder_writable(const char* path) {
  if (!path || is_url(path)) return 0;
  const char* slash = std::strrchr(path, kLocalSep);
  std::string dir = slash ? std::string(path, static_cast<size_t>(slash - path)) : ".";
  if (dir.empty()) dir = "/";
  return ::access(dir.c_str(), W_OK) == 0;
}

int64_t fsys_file_size(const char* path) {
  struct stat st;
  return stat_of(path, &st) ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t fsys_mtime(const char* path) {
  struct stat st;
  return stat_of(path, &st) ? static_cast<int64_t>(st.st_mtime) : -1;
}

int fsys_path_to_spec(const char* path, FsysSpec* spec) {
  if (!path || !spec) return 0;
  const char* slash = std::strrchr(path, kLocalSep);
  if (!slash) {
    char cwd[4096];
    spec->dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    spec->name = path;
  } else {
    spec->dir.assign(path, static_cast<size_t>(slash - path));
    if (spec->dir.empty()) spec->dir = "/";
    spec->name = slash + 1;
  }
  return 1;
}

int fsys_unlink(const char* path) { return path && ::unlink(path) == 0; }
int fsys_mkdir(const char* path) { return path && ::mkdir(path, 0777) == 0; }
int fsys_rmdir(const char* path) {
  return path && ::rmdir(without_trailing_sep(path).c_str()) == 0;
}

int fsys_walkdir(const char* folder, FsysWalkCallback callback, void* data) {
  // Callers test with fsys_isdir first; a non-folder is refused, not fatal.
  if (!fsys_isdir(folder)) return 0;
  int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (saved < 0) return 0;
  if (::chdir(folder) != 0) {
    ::close(saved);
    return 0;
  }
  std::vector<std::string> names;
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names)
    if (callback) callback(data, n.c_str());
  if (::fchdir(saved) != 0) {
    // The folder we came from is gone; stay where we are.
  }
  ::close(saved);
  return static_cast<int>(names.size());
}

char* fsys_tempname(char* buffer, size_t size) {
  static char lasting[kFsysPathMax];
  if (!buffer) {
    buffer = lasting;
    size = sizeof lasting;
  }
  std::string folder = UserDirFolder();
  std::string tmpl = folder + kLocalSep + "brv" + "XXXXXX" + ".tmp";
  if (tmpl.size() + 1 > size) return nullptr;
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return nullptr;
  ::close(fd);
  return copy_out(std::string(name.data()), buffer, size);
}

void fsys_set_file_type(const char*, const char*) {}
const char* fsys_file_type_of(const char*) { return nullptr; }

void UserDirSet(const char* folder) { g_userDir = folder ? without_trailing_sep(folder) : ""; }
void UserDirSetIniHook(UserDirIniHook hook) { g_iniHook = hook; }
void ProgramDirSet(const char* folder) { g_programDir = folder ? without_trailing_sep(folder) : ""; }

std::string ProgramDirFolder() {
  if (!g_programDir.empty()) return g_programDir;
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  const char* slash = std::strrchr(exe, kLocalSep);
  if (!slash) return ".";
  std::string dir(exe, static_cast<size_t>(slash - exe));
  return dir.empty() ? "/" : dir;
}

std::string UserDirFolder() {
  if (!g_userDir.empty()) return g_userDir;
  if (g_iniHook) {
    const char* ini = g_iniHook();
    if (ini && *ini && fsys_isdir(ini)) return without_trailing_sep(ini);
  }
  std::string prog = ProgramDirFolder();
  if (fsys_writable(prog.c_str())) return prog;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == kLocalSep) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    return prog;
  }
  std::string dir = without_trailing_sep(base.c_str()) + "/brelvo";
  make_folders(dir);
  return dir;
}

// ---- File-name rules ----

namespace {

struct NameRow {
  size_t limit;     // longest name (type 0: longest base)
  size_t extLimit;  // type 0 only: longest extension
  const char* banned;
  bool shortNames;  // type 0
  bool eightBit;    // bytes 160..255 allowed
};

NameRow row_for(int type, bool fragmentRow) {
  if (type == 0) return {8, 3, " \"#%'*+,/:;<=>?[]`|\\", true, false};
  if (type == 1) return {30, 0, " #%*/\\:", false, false};
  if (fragmentRow) return {1024, 0, "", false, true};
  return {255, 0, " #%*&/\\:", false, true};
}

bool char_allowed(unsigned char c, const NameRow& row) {
  if (c < 32 || c == 127) return false;
  if (c >= 128) return row.eightBit && c >= 160;
  if (std::strchr(row.banned, c)) return false;
  if (row.shortNames && c >= 'A' && c <= 'Z') return false;
  return true;
}

// A URL that names no file of its own: mail and news addresses, and URLs
// that end right after their host.
bool names_no_file(const std::string& s) {
  if (skip_prefix("mailto:", s.c_str()) || skip_prefix("news:", s.c_str())) return true;
  if (!is_url(s.c_str())) return false;
  size_t p = s.find("://");
  if (p == std::string::npos) return false;
  size_t slash = s.find('/', p + 3);
  return slash == std::string::npos || slash == s.size() - 1;
}

int effective_type(const std::string& s, int type) {
  return skip_prefix("file:///", s.c_str()) ? 2 : type;
}

bool wants_fragment_row(int type, bool fragment, const std::string& name) {
  return type != 0 && type != 1 && fragment && name.find_first_of("#?") != std::string::npos;
}

bool is_vowel(char c) { return std::strchr("aeiouAEIOU", c) && c; }

// Drops, walking from the end, each character equal to the one before it,
// until the text fits.
void drop_doubles(std::string& s, size_t limit) {
  for (bool changed = true; changed && s.size() > limit;) {
    changed = false;
    for (size_t i = s.size(); i-- > 1 && s.size() > limit;) {
      if (i < s.size() && s[i] == s[i - 1]) {
        s.erase(i, 1);
        changed = true;
      }
    }
  }
}

// Drops vowels, walking from the end, until the text fits.
void drop_vowels(std::string& s, size_t limit) {
  for (size_t i = s.size(); i-- > 0 && s.size() > limit;)
    if (is_vowel(s[i])) s.erase(i, 1);
}

}  // namespace

int name_invalid(const char* path, int type, int /*local*/, int fragment) {
  if (!path) return 1;
  std::string s = unescape(path);
  if (names_no_file(s)) return 0;
  type = effective_type(s, type);
  std::string name = path_basename(s.c_str());
  NameRow row = row_for(type, wants_fragment_row(type, fragment, name));
  if (row.shortNames) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    if (base.empty() || base.size() > row.limit) return 1;
    if (dot != std::string::npos) {
      std::string ext = name.substr(dot + 1);
      if (ext.size() > row.extLimit || ext.find('.') != std::string::npos) return 1;
    }
  } else if (name.size() > row.limit) {
    return 1;
  }
  for (unsigned char c : name)
    if (!char_allowed(c, row)) return 1;
  return 0;
}

char* name_fix(char* buf, size_t size, int type, int /*local*/, int fragment) {
  if (!buf || size == 0) return buf;
  std::string s = unescape(buf);
  if (names_no_file(s)) return buf;
  type = effective_type(s, type);
  size_t start = static_cast<size_t>(path_lastname(s.c_str()) - s.c_str());
  std::string name = s.substr(start);
  std::string trailing;
  if (!name.empty() && name.back() == kLocalSep) {
    name.pop_back();
    trailing = "/";
  }
  bool wasEmpty = name.empty();
  NameRow row = row_for(type, wants_fragment_row(type, fragment, name));

  // 1. Characters the type does not allow (upper-case letters are kept).
  std::string kept;
  for (unsigned char c : name) {
    if (c >= 128) continue;
    if (char_allowed(c, row) || (c >= 'A' && c <= 'Z')) kept += static_cast<char>(c);
  }
  name = kept;

  size_t dot = name.rfind('.');
  if (row.shortNames && dot != std::string::npos) {
    // 2. Short names: one "." at most, then shorten extension and base.
    std::string base = name.substr(0, dot), ext = name.substr(dot + 1);
    base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
    drop_doubles(ext, row.extLimit);
    drop_doubles(base, row.limit);
    drop_vowels(ext, row.extLimit);
    drop_vowels(base, row.limit);
    // 4. Cut what is still too long.
    if (ext.size() > row.extLimit) ext.resize(row.extLimit);
    if (base.size() > row.limit) base.resize(row.limit);
    name = base + "." + ext;
  } else {
    // 3. Other types, or no ".".
    drop_doubles(name, row.limit);
    drop_vowels(name, row.limit);
    // 4. Cut, keeping an extension where there is no separate limit.
    if (name.size() > row.limit && dot != std::string::npos && !row.shortNames) {
      dot = name.rfind('.');
      while (name.size() > row.limit && dot != std::string::npos && dot > 0) {
        name.erase(dot - 1, 1);
        --dot;
      }
    }
    if (name.size() > row.limit) name.resize(row.limit);
  }
  // 5. A short name may not begin with ".".
  if (row.shortNames && !name.empty() && name[0] == '.') name.insert(0, "_");
  // A name that lost every character would turn the file into its folder.
  if (name.empty() && !wasEmpty) name = "_";

  s = s.substr(0, start) + name + trailing;
  // 6. 8-bit bytes left in the folder part go back to their %XX form.
  s = escape_8bit(s);
  return copy_out(s, buf, size);
}

const char* url_html_name(const char* url, char* buf, size_t size, int type) {
  if (!url) return nullptr;
  if (!url_is_folder(url)) return path_basename(url);
  std::string comp = path_lastname(url);
  bool hadSep = !comp.empty() && comp.back() == '/';
  if (hadSep) comp.pop_back();
  std::string name;
  size_t last = comp.rfind('.');
  if (last != std::string::npos) {
    size_t prev = last == 0 ? std::string::npos : comp.rfind('.', last - 1);
    size_t from = prev == std::string::npos ? 0 : prev + 1;
    name = comp.substr(from, last - from);
  } else {
    size_t colon = comp.find(':');
    name = comp.substr(0, colon);
  }
  if (size >= name.size() + 6) name += ".html";
  copy_out(name, buf, size);
  return name_fix(buf, size, type, 1, 0);
}
