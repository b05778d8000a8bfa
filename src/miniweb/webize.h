// Webize and folder listing: a folder (local or on a server) listed with a
// BROWSE request becomes a MiniWeb (every entry a part, the home page
// chosen, every page fetched in turn and its links extracted), or a plain
// folder MiniWeb that only lists its files; sub-folders can be webized
// recursively on idle passes, and folders are deleted once nothing is
// pending on them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "miniweb/miniweb.h"

// BrowseJob flags.
constexpr uint32_t kBrowseSubDirs = 1u << 0;
constexpr uint32_t kBrowseSubWebs = 1u << 1;
constexpr uint32_t kBrowseTopLevel = 1u << 2;
constexpr uint32_t kBrowsePlainFolder = 1u << 3;
constexpr uint32_t kBrowseHidden = 1u << 4;

// Starts a listing job for the folder; false when no request could start.
bool WebizeStart(const char* folder, uint32_t flags);
// The chooser's answer (or a test's): regenerates after asking when a
// MiniWeb is there already; 1 when the listing was started.
int WebizeChosen(void* owner, const char* path, bool subWebs, bool subDirs, bool topLevel);
// A top-level webize without recursion (a folder opened that has no manifest).
void WebizeFolder(const char* path);
// Opens the folder of the path as a plain folder.
void DocOpenFolder(const char* path);
// The MiniWeb of the folder, listing it hidden and waiting when none is open.
MiniWebDoc* DocOpenFolderSync(const char* path, void* window);
// The part of a path in the open MiniWeb of its folder.
DocPart* DocFindPartOfPath(const char* path);
// Jobs still listing or fetching (for waits and tests).
int WebizeJobsRunning();

void WebizeQueueDir(const char* path);
void DeleteQueueAdd(const char* url);
void DeleteQueueStart();
// Whether a path is a default page name ("index.html", "home.htm", ...).
bool WebizeDefaultPageName(const char* name);
// A map file's links, read from its text, become the links of its part
// (url: the map file as the MiniWeb names it).
void MapFileRecordLinks(MiniWebDoc* mw, const std::string& url, std::string_view bytes);
