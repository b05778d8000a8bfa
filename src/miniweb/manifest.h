// The MiniWeb manifest "document.wdd" ("application/x-wenddoc"): the text
// that keeps a MiniWeb's pages, icon positions, ghosts, links, icon and help
// parts between runs and on servers.
#pragma once
#include <cstddef>
#include <string>

#include "miniweb/miniweb.h"

constexpr const char kManifestFileName[] = "document.wdd";
constexpr const char kManifestMimeType[] = "application/x-wenddoc";

// The character sink: returns -1 on failure.
using ManifestSink = int (*)(void* data, int c);

// Writes the manifest text character by character. Every character is
// offered even after a failure; the result is 1 when the sink took them
// all, 0 when any failed.
int DocWriteManifest(MiniWebDoc* mw, ManifestSink sink, void* data, bool absoluteRefs,
                     bool dottedOnly);
// The manifest text as a string.
std::string DocManifestText(MiniWebDoc* mw, bool absoluteRefs = false, bool dottedOnly = false);
// Writes the manifest of a local MiniWeb into its root folder, beside and
// renamed over the old one; false when it could not be written (the old file stays).
bool DocSaveManifestLocal(MiniWebDoc* mw);

// Results of reading.
constexpr int kManifestRead = 1;
constexpr int kManifestCannotOpen = 0;
constexpr int kManifestBadHeader = -1;

// Reads a local manifest into mw (a new record without root when null).
// Sets *result to kManifestRead, kManifestCannotOpen or kManifestBadHeader
// and returns the record read into (null when the file could not be opened;
// the given record, flagged bad-manifest, for a wrong first line).
MiniWebDoc* DocReadManifest(MiniWebDoc* mw, const char* path, int* result);
// The same over bytes in memory; `what` names them in the note about
// damaged lines.
MiniWebDoc* DocReadManifestBytes(MiniWebDoc* mw, const char* bytes, size_t length,
                                 const char* what, int* result);
// How many damaged lines or values the last read skipped.
int DocManifestLastDamage();
