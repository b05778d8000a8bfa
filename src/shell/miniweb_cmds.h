// The shell's side of MiniWebs: the services and hooks installed at
// start-up, File > New MiniWeb, Tools > Webize, and what a fetch does with
// a manifest and with a page that lies in a MiniWeb's folder.
#pragma once

struct CrudDocInfo;
struct DocInfo;
struct DocStream;
struct FetchJob;
struct PageWindow;
struct View;

// Installs the MiniWeb entries of the document services and the MiniWeb
// hooks (not the window's, which its own block installs).
void MiniWebShellInstall();
void NewMiniWebCommand(PageWindow* pw);
void WebizeCommand(PageWindow* pw);
// The Webize chooser starting at a path (a MiniWeb window's root).
void WebizeCommandAt(void* owner, const char* start);
// File > Open chose a path: a folder (a local directory, or a URL ending in
// "/") opens as a MiniWeb: its manifest when it holds "document.wdd" (the
// chooser's listing tells for a server folder), else it is webized. False
// when the path is no folder and opens as a page.
bool MiniWebOpenChosenFolder(const char* path, bool listedHasManifest);
// A manifest arrived (kind 4, or a manifest's type for kind 0): its
// MiniWeb opens and the open pages of its folder are bound to it.
void MiniWebManifestFetched(FetchJob* job, DocStream* stream, const CrudDocInfo* info);
// A page was loaded and shown: it is bound to its open MiniWeb, or the
// manifest its answer names is fetched in the background.
void MiniWebPageLoaded(DocInfo* doc, View* view, const CrudDocInfo* info);
