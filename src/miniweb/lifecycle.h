// The MiniWeb life cycle: making, opening (by its manifest through the
// request layer), saving, closing with its questions, deleting what a
// MiniWeb owns, and binding the open pages of its folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "miniweb/miniweb.h"

struct CrudDocInfo;
struct DocStream;

// Opens the MiniWeb at root (a folder or its "document.wdd"): the open one,
// else its manifest is fetched; with wait the request is run to its end and
// null comes back when no MiniWeb loaded.
MiniWebDoc* DocOpenEx(const char* root, void* window, bool wait);
MiniWebDoc* DocOpen(const char* root, void* window);
// Reads a manifest answer into the record: 1 when it loaded.
int DocLoadDone(MiniWebDoc* mw, DocStream* stream, const CrudDocInfo* info);
// Binds the open pages of the root folder that belong to no MiniWeb, and
// the open MiniWebs directly inside it as sub-MiniWebs.
void DocAdoptOpen(MiniWebDoc* mw);

// The root a new MiniWeb gets: in the parent's folder (a name that is
// neither a part nor a path), else in folder (a name that is neither on
// disk nor the root of an open MiniWeb).
std::string NewMiniWebRoot(MiniWebDoc* parent, const char* folder);
// Makes a new MiniWeb (written out at once); null when it could not be.
MiniWebDoc* NewMiniWeb(MiniWebDoc* parent, bool firstPage, const char* name);
// A new MiniWeb in the working folder with a first page in a page window.
MiniWebDoc* NewMiniWebWithPage();
// Where new MiniWebs without a parent go (the working folder by default).
void MiniWebSetWorkingFolder(const char* folder);

// Saves every changed page and then the manifest; whether all completed.
bool DocSaveAll(MiniWebDoc* mw);
// A save asked for inside a task step (where it may not wait): the window's
// Save (or Save As) runs on the next idle pass.
void DocSaveDeferred(MiniWebDoc* mw, bool saveAs);
void DocSaveDone(MiniWebDoc* mw);
// Writes the manifest (local file, or PUT to the server); whether it was.
bool MiniWebSaveManifest(MiniWebDoc* mw);
void DocForgetChanges(MiniWebDoc* mw);
// 1 when the MiniWeb was closed, 0 when it stays open.
int DocClose(MiniWebDoc* mw);
int DocCloseAllForExit();
// Deletes the files the MiniWeb owns, sub-folders first, then its root.
// Only names that lie inside the root are deleted, a link is deleted as a
// link, and the root only when nothing else is left in it. Its open pages
// are closed first without questions. What stays is added to failed (an
// address, with the reason for a folder).
void DocDeleteFiles(MiniWebDoc* mw, void* window, std::vector<std::string>* failed = nullptr);
// Moves the record to a new root (after a Save As of the whole MiniWeb):
// its old parent lets go of it; with absoluteRefs its external parts named
// relatively (with dottedOnly, only names beginning "." or "/") get the
// absolute names they had from the old root; its pages' URLs follow (their
// BASE dropped); a never-saved MiniWeb's old folder goes; the MiniWeb of
// the new folder gets a part for it, selected in its window.
void DocRelocate(MiniWebDoc* mw, const char* newRoot, bool absoluteRefs, bool dottedOnly);
// Moves every child and in-link of `from` to `to` (each with its link
// bits; a source linking to both keeps one link with the bits of both, its
// Next and Style names follow), then removes `from` from the MiniWeb.
void DocPartTransferLinks(MiniWebDoc* mw, DocPart* from, DocPart* to);

// Shows the MiniWeb's window through the window hook, or says it cannot.
void MiniWebShowWindow(MiniWebDoc* mw);
// The one place that waits for a request of the life cycle: its status
// (1401 when it ended without an answer) and its answer's bytes and type.
struct MiniWebAnswer {
  int32_t status = 1401;
  std::string type;
  std::string body;
};
MiniWebAnswer MiniWebRequestWait(struct CrudRequest* r, void* owner);
