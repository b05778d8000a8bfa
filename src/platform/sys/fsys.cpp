/*
 * Wraps the POSIX file calls for attributes, folders, whole-file reads and writes, and temporary
 * files. Most functions answer false, null or an empty string on failure, and null paths are
 * caught before the system calls. Whole-file writes go through the xvt_fsys_atomic_ functions, and
 * whole-file reads through xvt_fsys_open_regular, which accepts regular files only.
 */
#include "platform/sys/xvt_fsys.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool xvt_fsys_get_file_attr(const char* path, XvtFileAttr* attr) {
  XvtFileAttr a;
  struct stat st;
  if (path && ::stat(path, &st) == 0) {
    a.exists = true;
    a.isDir = S_ISDIR(st.st_mode);
    a.readable = ::access(path, R_OK) == 0;
    a.writable = ::access(path, W_OK) == 0;
    a.readOnly = (st.st_mode & 0222) == 0;
    a.size = st.st_size;
    a.modified = st.st_mtime;
  }
  // A missing path still overwrites attr, with the defaults, so no old values remain.
  if (attr) *attr = a;
  return a.exists;
}

std::string xvt_fsys_get_dir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool xvt_fsys_set_dir(const char* path) { return path && ::chdir(path) == 0; }

bool xvt_fsys_mkdir_all(const char* path) {
  if (!path || !*path) return false;
  std::string p(path);
  // "a/b/c" makes "a", "a/b" and "a/b/c" in turn. Starting at 1 skips the empty part before a
  // leading '/'.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  // EEXIST was accepted above even for a plain file, so the result has to be checked to be a
  // folder.
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool xvt_fsys_rmdir(const char* path) { return path && ::rmdir(path) == 0; }
bool xvt_fsys_remove(const char* path) { return path && ::unlink(path) == 0; }
bool xvt_fsys_rename(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool xvt_fsys_list_dir(const char* path, std::vector<std::string>* names) {
  DIR* d = path ? ::opendir(path) : nullptr;
  if (!d) return false;
  std::vector<std::string> out;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.emplace_back(e->d_name);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting by bytes makes the list repeatable. names is left alone
  // on failure.
  std::sort(out.begin(), out.end());
  if (names) *names = std::move(out);
  return true;
}

bool xvt_fsys_write_file_atomic(const char* path, const void* data, size_t size) {
  XvtAtomicFile f;
  if (!xvt_fsys_atomic_open(&f, path, 0)) return false;
  // The result can be ignored because a failed write is remembered in f and makes the commit fail.
  xvt_fsys_atomic_write(&f, data, size);
  return xvt_fsys_atomic_commit(&f) == 0;
}

bool xvt_fsys_read_file(const char* path, std::string* out) {
  FILE* f = xvt_fsys_open_regular(path);
  if (!f) return false;
  std::string s;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  // fread returns 0 at the end and on an error alike; out is replaced only after a complete read.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok && out) *out = std::move(s);
  return ok;
}

FILE* xvt_fsys_open_regular(const char* path) {
  if (!path) return nullptr;
  // Opened without waiting, so a FIFO without a writer cannot hold the program.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A folder says so; a FIFO or device is simply not something we read.
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "rb");
  // On success the FILE owns fd and fclose closes it; only a failed fdopen leaves it to be closed
  // here.
  if (!f) ::close(fd);
  return f;
}

std::string xvt_fsys_program_dir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return xvt_fsys_get_dir();
  // readlink adds no terminating zero, so the length must be passed.
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string xvt_fsys_temp_file(const char* dir, const char* prefix, const char* suffix) {
  std::string d = dir && *dir ? dir : "";
  if (d.empty()) {
    const char* t = std::getenv("TMPDIR");
    d = t && *t ? t : "/tmp";
  }
  std::string sfx = suffix ? suffix : "";
  std::string tmpl = d + "/" + (prefix ? prefix : "brl") + "XXXXXX" + sfx;
  // mkstemps writes the chosen letters over the X's in place, so it needs a writable,
  // zero-terminated copy. It also creates the file, which stays on disk, empty, for the caller to
  // fill or remove.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemps(name.data(), static_cast<int>(sfx.size()));
  if (fd < 0) return {};
  ::close(fd);
  return std::string(name.data());
}
