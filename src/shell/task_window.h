// The task window's own work: its smallest size, the cache folder the
// document store keeps its temporary files in, and files dropped from the
// desktop on the main window or on a page.
#pragma once
#include <cstddef>
#include <string>

#include "platform/toolkit/xvt_types.h"

struct View;

constexpr short kTaskMinWidth = 320;
constexpr short kTaskMinHeight = 340;

// Makes the cache folder (or empties it) and gives the document store its
// temporary names there.
void AppSetupFolders();
std::string CacheFolder();
// A new file in the cache folder named "%08d.ext" (ext: at most three
// characters, "tmp" by default), made exclusively; its path in the buffer,
// or null.
const char* CacheTempName(const char* ext, char* buffer, size_t size);
// Opens dropped files: the first in the view (none: a new window), every
// other in a new window.
void DropFilesOpen(const char* const* paths, int count, View* view);
// The page pane takes dropped files.
void PaneAcceptDrops(XvtWindow pane);
// Minimum size and drops of the task window, the cache folder.
void TaskWindowInstall();
