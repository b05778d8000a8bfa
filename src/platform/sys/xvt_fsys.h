// Files and folders. Paths are POSIX paths held as bytes.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

// What xvt_fsys_get_file_attr reports of a path.
struct XvtFileAttr {
  bool exists = false;
  bool isDir = false;
  bool readable = false;
  bool writable = false;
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

// Writes the bytes to a new file beside `path`, checks every write, flushes,
// syncs and renames it over `path`: a failure leaves the old file as it was.
bool xvt_fsys_write_file_atomic(const char* path, const void* data, size_t size);

// Reads a whole file; false when it cannot be read.
bool xvt_fsys_read_file(const char* path, std::string* out);

// The folder of the running executable (the program folder).
std::string xvt_fsys_program_dir();

// A new empty file in `dir` (or $TMPDIR, else /tmp) whose name begins with
// `prefix` and ends with `suffix`, created exclusively; its path, or "" on failure.
std::string xvt_fsys_temp_file(const char* dir, const char* prefix, const char* suffix);
