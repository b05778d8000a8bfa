// Files and folders. Paths are POSIX paths held as bytes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// What xvt_fsys_get_file_attr reports of a path.
struct XvtFileAttr {
  bool exists = false;
  bool isDir = false;
  bool readable = false;
  bool writable = false;
  bool readOnly = false;  // no write permission in its mode (even for root)
  long long size = 0;
  time_t modified = 0;
};

bool xvt_fsys_get_file_attr(const char* path, XvtFileAttr* attr);

// The current folder, and changing it.
std::string xvt_fsys_get_dir();
bool xvt_fsys_set_dir(const char* path);

// Creates the folder and any missing parents.
bool xvt_fsys_mkdir_all(const char* path);
bool xvt_fsys_rmdir(const char* path);
bool xvt_fsys_remove(const char* path);
bool xvt_fsys_rename(const char* from, const char* to);

// The names in a folder (no "." or ".."), sorted bytewise; false when it cannot be read.
bool xvt_fsys_list_dir(const char* path, std::vector<std::string>* names);

// A file written whole beside its target and renamed over it, so a failure
// never leaves half a file in place of a good one. The temporary is created
// exclusively (never through a link planted at its name) in the target's
// folder under a name that fits the name limit whatever the target's length.
// A target that is a symlink is followed: the file it names is replaced and
// the link stays. The target's permission bits are kept; a new file gets
// 0666 less the umask.
enum : int {
  kXvtAtomicNoReplace = 1,  // commit fails with 1 when the target exists
  kXvtAtomicNoFollow = 2,   // a link at the target is refused, never followed
};
struct XvtAtomicFile {
  int fd = -1;
  int dirfd = -1;
  int flags = 0;
  bool failed = false;
  std::string name;  // the target's name within its folder (links followed)
  std::string temp;  // the temporary's name in the same folder
};
// Opens the temporary; false (with errno set) when it cannot be made or the
// target is not a regular file.
bool xvt_fsys_atomic_open(XvtAtomicFile* f, const char* path, int flags);
bool xvt_fsys_atomic_write(XvtAtomicFile* f, const void* data, size_t size);
// Syncs, closes and renames: 0 done, -1 failed (the target untouched), 1 the
// target exists under kXvtAtomicNoReplace.
int xvt_fsys_atomic_commit(XvtAtomicFile* f);
// Drops the temporary; the target is left as it was.
void xvt_fsys_atomic_abort(XvtAtomicFile* f);
// The file a path names once links are followed (up to 40); the path itself
// when it is no link; "" for a loop.
std::string xvt_fsys_link_target(const char* path);

// Writes the bytes through an XvtAtomicFile: a failure leaves the old file as it was.
bool xvt_fsys_write_file_atomic(const char* path, const void* data, size_t size);

// Reads a whole file; false when it cannot be read or is no regular file.
bool xvt_fsys_read_file(const char* path, std::string* out);
// Opens a regular file for reading ("rb"); null (errno EINVAL) for anything
// else, so a FIFO or device named as a file never blocks or feeds endless data.
FILE* xvt_fsys_open_regular(const char* path);

// The folder of the running executable (the program folder).
std::string xvt_fsys_program_dir();

// A new empty file in `dir` (or $TMPDIR, else /tmp) whose name begins with
// `prefix` and ends with `suffix`, created exclusively; its path, or "" on failure.
std::string xvt_fsys_temp_file(const char* dir, const char* prefix, const char* suffix);
