// Files in the user and program folders, the MiniWeb file-naming rules for
// names that may carry a fragment, and the low-memory purge.
#pragma once
#include <cstddef>

#include "base/path.h"

struct MiniWebDoc;

// Folder and name joined: "/" between them unless the folder ends with one;
// a folder of "." contributes nothing. False when it does not fit in size.
bool DirFileToPath(const FsysSpec& spec, char* buf, size_t size);
// What PathHasAttr can ask of a path.
enum PathAttr { kPathExists, kPathIsDir, kPathReadable, kPathWritable };
bool PathHasAttr(const char* path, PathAttr attr);
// New strings (myalloc) naming a file in the user folder / program folder.
char* UserDirPath(const char* name);
char* ProgramDirPath(const char* name);

// Whether the name breaks the file-naming rules of the MiniWeb (or none);
// a fragment after the last "#" is ignored. flags selects the row that allows
// fragments and queries.
bool FileNameInvalid(const char* name, MiniWebDoc* mw, const char* base, int flags);
bool FileNameInvalidAny(const char* name, MiniWebDoc* mw, const char* base, int flags);
// Rewrites the name (a buffer of size bytes) to satisfy the same rules, the
// fragment after the first "#" kept after the fixed name.
char* FileNameFix(char* name, size_t size, MiniWebDoc* mw, const char* base, int flags);
// The same on the name with its 8-bit bytes written as %XX; FileNameFixEsc
// leaves the escaped form in the buffer.
bool FileNameInvalidEsc(const char* name, MiniWebDoc* mw, const char* base, int flags);
char* FileNameFixEsc(char* name, size_t size, MiniWebDoc* mw, const char* base, int flags);

// Frees what can be rebuilt; true when the image purge, the page purge or the
// release of hidden views freed anything.
bool MemoryPurge(int level);
