// Local files and folders, the user and program folders, temporary names,
// and the rules that tell whether a file name suits a target file system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Room for a local path in the buffers these routines fill.
constexpr size_t kFsysPathMax = 1024;

// A file named by its folder and its name, as the toolkit's file calls
// take it. An empty folder means the current folder.
struct FsysSpec {
  std::string dir;
  std::string name;
};

// Nonzero when the path is a folder (one trailing separator ignored).
int fsys_isdir(const char* path);
// 1 when the path exists / may be written / may be read.
int fsys_exists(const char* path);
int fsys_writable(const char* path);
int fsys_readable(const char* path);
// Whether the folder of a local path (up to its last "/", "." when none) may
// be written; 0 for URLs.
int path_folder_writable(const char* path);
// The file's size in bytes, -1 when it cannot be read.
int64_t fsys_file_size(const char* path);
// The file's modification time (seconds since 1970), -1 when unknown.
int64_t fsys_mtime(const char* path);
// Splits a path into folder and name; the folder is the current one when the
// path has no separator. Returns 1, or 0 for a null path.
int fsys_path_to_spec(const char* path, FsysSpec* spec);
// Delete a file; create a folder; remove a folder (one trailing separator
// dropped). 1 on success, 0 on failure.
int fsys_unlink(const char* path);
int fsys_mkdir(const char* path);
int fsys_rmdir(const char* path);

// Calls the callback with every entry of the folder ("." and ".." included),
// sorted by name, while the folder is the current one; restores the current
// folder afterwards. Returns the number of entries; 0 (and no call) when the
// path is not a folder or cannot be made current.
using FsysWalkCallback = void (*)(void* data, const char* name);
int fsys_walkdir(const char* folder, FsysWalkCallback callback, void* data);

// A fresh temporary file in the user folder, ending in ".tmp". The file is
// created empty (so no other caller can take the same name) and its path
// written into the buffer; with no buffer, into storage that lasts until the
// next call. Null when no file could be made.
char* fsys_tempname(char* buffer, size_t size = kFsysPathMax);
// File type codes do not exist on this platform.
void fsys_set_file_type(const char* path, const char* code);
const char* fsys_file_type_of(const char* path);

// The user folder: set from "-userdir"; else the ini file's user-directory
// setting (through the hook the shell installs); else the program folder
// when it may be written; else $XDG_DATA_HOME/brelvo (default
// ~/.local/share/brelvo), created when missing.
void UserDirSet(const char* folder);
using UserDirIniHook = const char* (*)();
void UserDirSetIniHook(UserDirIniHook hook);
// The folder the user folder rule chose (without a trailing separator).
std::string UserDirFolder();
// The folder of the running executable (without a trailing separator);
// a test can override it.
std::string ProgramDirFolder();
void ProgramDirSet(const char* folder);

// Naming types of a target file system: 0 short names (8.3, lower case),
// 1 names up to 30 characters, 2 (and -1, and above) up to 255.
// 0 when the last component of the path suits the naming type, 1 when not.
// The local flag is kept for callers: local and URL separators are the same
// on this platform.
int name_invalid(const char* path, int type, int local, int fragment);
// Rewrites the last component in place so that it suits the naming type;
// the buffer holds size bytes. Returns the buffer.
char* name_fix(char* buf, size_t size, int type, int local, int fragment);
// A page file name for the URL: its last component when it does not name a
// folder (a pointer into the URL), else a name made from its last folder or
// host in the buffer.
const char* url_html_name(const char* url, char* buf, size_t size, int type);
