// Saving a MiniWeb to a server: its manifest alone ("document.wdd" PUT under
// the root), or every page and file with the manifest last packed into one
// wad bundle ("application/x-wendwad") sent with a single PUT to a target,
// where the server or the local file handler unpacks it entry by entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "miniweb/miniweb.h"

struct CrudRequest;
struct DocWriter;
struct View;

constexpr const char kWadMimeType[] = "application/x-wendwad";

// MiniWebUploadWad options.
constexpr int kWadCopy = 1 << 0;    // publish a copy: the MiniWeb stays where it is
constexpr int kWadCreate = 1 << 1;  // the target must not exist yet
constexpr int kWadRelocate = 1 << 2;  // Save As: once it arrived, the MiniWeb lives at the target

// One entry of a bundle: the three header lines, the empty line and the
// bytes. Returns 0 when the writer failed.
int WadPutEntry(DocWriter* w, const char* name, const char* type, const void* data, size_t length);

// PUTs the manifest to root (null: the MiniWeb's own) joined with
// "document.wdd"; status texts go to window. The request, or null.
CrudRequest* MiniWebSaveManifest(MiniWebDoc* mw, const char* root, View* window);

// The chain of one bundle upload: a HEAD of the target, a GET of every part
// that is not written from memory, then one PUT of the bundle. The first
// request, or null when refused. Each HTML page goes with its links that
// leave the MiniWeb made full against the old place (makeAbsolute or not:
// relative, they break below any other root); the pages themselves, in
// memory and at the old place, keep their links.
CrudRequest* MiniWebUploadWad(MiniWebDoc* mw, const char* target, int options, bool makeAbsolute, bool recursive,
                              View* window, void* location, bool keepParentFlag);
CrudRequest* MiniWebUploadWadDefault(MiniWebDoc* mw, const char* target, int options, bool makeAbsolute,
                                     bool recursive, View* window, void* location);

// The recursive save of sub-MiniWebs: an upload with recursion queues each
// bound sub-MiniWeb under the target joined with its part's name; when the
// upload of a folder ends, the records whose target lies directly in it
// are taken off the queue and, with go, uploaded with the same options.
void SaveBindQueueAdd(const char* target, MiniWebDoc* sub, const char* partName, int options, View* window);
void SaveBindQueueRun(const char* folder, bool go);
int SaveBindQueueCount();

// Whether a part's name may be an entry of a bundle: relative, below the
// MiniWeb's root, no "." or ".." component.
bool WadNameSafe(const char* name);

// Test support: the number of bundle uploads and manifest saves running.
int PublishJobsRunning();
