// Whole-file replacement: an exclusive temporary beside the target, renamed over it.
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/sys/xvt_fsys.h"

namespace {

constexpr size_t kNameMax = 255;
// Up to 40 links are followed. The loop makes one pass more, which must find something that is not
// a link.
constexpr int kLinkHops = 40;

// "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".".
std::string FolderOf(const std::string& p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? std::string("/") : p.substr(0, s);
}

std::string NameOf(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// ".<name>.<6 random letters>", the name cut so that the whole fits 255 bytes.
std::string TempName(const std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char r[6];
  if (getrandom(r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    // Used when the random source cannot answer at once. Time, process id and a counter make names
    // differ between processes and calls; a clash is still caught by O_EXCL at the open.
    static unsigned counter;
    unsigned long long v = static_cast<unsigned long long>(time(nullptr)) * 2654435761u ^ getpid() ^ ++counter * 40503u;
    for (unsigned char& c : r) {
      c = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  // Dot, 247 bytes of name, dot and 6 letters make 255.
  std::string t = "." + name.substr(0, kNameMax - 8) + ".";
  for (unsigned char c : r) t += kLetters[c % (sizeof kLetters - 1)];
  return t;
}

void CloseAll(XvtAtomicFile* f) {
  if (f->fd >= 0) ::close(f->fd);
  if (f->dirfd >= 0) ::close(f->dirfd);
  f->fd = f->dirfd = -1;
}

}  // namespace

std::string xvt_fsys_link_target(const char* path) {
  std::string p = path ? path : "";
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    struct stat st;
    // A path that does not exist is returned as it is, so a new file can be created, even one that
    // a dangling link points to.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string to(buf, static_cast<size_t>(n));
    // A relative target counts from the folder of the link: "/a/b" pointing to "c" becomes "/a/c".
    p = to[0] == '/' ? to : FolderOf(p) + "/" + to;
  }
  errno = ELOOP;
  return {};
}

bool xvt_fsys_atomic_open(XvtAtomicFile* f, const char* path, int flags) {
  *f = XvtAtomicFile();
  f->flags = flags;
  if (!path || !*path) {
    errno = ENOENT;
    return false;
  }
  std::string target = path;
  struct stat st;
  if (flags & kXvtAtomicNoFollow) {
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return false;
    }
  } else {
    // Following the link first means that the file behind it is replaced and the link itself
    // stays.
    target = xvt_fsys_link_target(path);
    if (target.empty()) return false;
  }
  f->name = NameOf(target);
  // A path ending in '/' has an empty name and is refused here too.
  if (f->name.empty() || f->name.size() > kNameMax) {
    errno = ENAMETOOLONG;
    return false;
  }
  // The temporary, the rename and the cleanup all go through this descriptor, so a later change of
  // working directory does not affect them.
  f->dirfd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f->dirfd < 0) return false;
  mode_t mode;
  if (::fstatat(f->dirfd, f->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      CloseAll(f);
      // Set after CloseAll, since close may change errno.
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // Only a name already taken is worth another try; any other error ends the loop. The file stays
  // 0600 until its final mode is set.
  for (int attempt = 0; attempt < 100 && f->fd < 0; ++attempt) {
    f->temp = TempName(f->name);
    f->fd = ::openat(f->dirfd, f->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (f->fd < 0 && errno != EEXIST) break;
  }
  if (f->fd < 0) {
    int e = errno;
    CloseAll(f);
    errno = e;
    return false;
  }
  // The mode is set on the open file, so the umask cannot narrow a kept mode.
  if (::fchmod(f->fd, mode) != 0) f->failed = true;
  // A failed mode change still answers true, but writes are then refused and commit removes the
  // temporary and returns -1. After true the caller must call commit or abort, or the temporary
  // stays behind.
  return true;
}

bool xvt_fsys_atomic_write(XvtAtomicFile* f, const void* data, size_t size) {
  if (f->fd < 0 || f->failed) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(f->fd, bytes, size);
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // where it stopped. Any other failure sticks in failed, and commit will not replace the
    // target.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->failed = true;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int xvt_fsys_atomic_commit(XvtAtomicFile* f) {
  if (f->fd < 0) {
    CloseAll(f);
    return -1;
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  bool ok = !f->failed && ::fsync(f->fd) == 0;
  if (::close(f->fd) != 0) ok = false;
  f->fd = -1;
  int rc = -1;
  if (ok) {
    // Returns 0 when the file is in place, 1 when NoReplace found the name taken, and -1 for any
    // other failure.
    if (f->flags & kXvtAtomicNoReplace) {
      if (::renameat2(f->dirfd, f->temp.c_str(), f->dirfd, f->name.c_str(), RENAME_NOREPLACE) == 0) rc = 0;
      else if (errno == EEXIST) rc = 1;
    } else if (::renameat(f->dirfd, f->temp.c_str(), f->dirfd, f->name.c_str()) == 0) {
      rc = 0;
    }
  }
  if (rc != 0) {
    // Keeps the cause of the failure, which the unlink could overwrite.
    int e = errno;
    ::unlinkat(f->dirfd, f->temp.c_str(), 0);
    errno = e;
  } else {
    ::fsync(f->dirfd);
  }
  CloseAll(f);
  return rc;
}

void xvt_fsys_atomic_abort(XvtAtomicFile* f) {
  // After a commit fd is -1, so an abort then removes nothing and does no harm.
  if (f->fd >= 0) {
    ::close(f->fd);
    f->fd = -1;
    ::unlinkat(f->dirfd, f->temp.c_str(), 0);
  }
  CloseAll(f);
}
