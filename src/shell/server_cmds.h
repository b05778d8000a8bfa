// The page window's commands that act on a page on its server: Lock and
// Unlock; and the hooks the probes and deletes of the request layer use.
#pragma once
#include <cstddef>
#include <string>

#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct View;

void LockCommand(PageWindow* pw);
void UnlockCommand(PageWindow* pw);
// The server's administration forms under "/Ry/": a page's versions, the
// page helpers, and its permission record (a GET form to a new window).
void ServerVersionsCommand(PageWindow* pw);
void ServerHelpersAdminCommand(PageWindow* pw);
void ServerPermissionsCommand(PageWindow* pw);
// The permission record of an address (a MiniWeb window's root).
void ServerPermissionsAt(const char* address);
// Delete: a chooser (kept open for further deletions) that deletes the
// chosen page on its server or disk after its questions.
void DeleteCommand(PageWindow* pw);
// The same chooser from a window without a page (a MiniWeb window),
// starting at a path.
void DeleteCommandAt(const char* start);
// File > Copy File: a chooser for the file to copy (it stays open for
// further copies, with Next and Done), then one for where it goes.
// `start` is the chooser's default name (a page's URL, a MiniWeb's root).
void CopyFileCommand(View* window, const char* start);

// Search Server and Administer Server: the server's search picker or
// administration form on a server the Destination dialog chooses.
void ServerSearchCommand(PageWindow* pw);
void ServerAdminCommand(PageWindow* pw);

// The Destination dialog (108): a server chosen from the known sites or
// typed; 1 with the server in buf (and added to the known sites), 0 when
// cancelled. The caption string names what it is for and sets the title.
int DestinationAsk(long captionId, char* buf, size_t size);
long DestinationDlgEvent(XvtWindow dlg, XvtEvent* ev);
// The server part of an address (up to the first "/" after "://", or the
// whole address) and its path (the rest from that "/", "" when none).
struct ServerAddress {
  std::string server, path;
};
bool ServerAddressSplit(const char* address, ServerAddress* out);
// Installs the probe hooks (busy animation, known sites, lock refresh,
// what a DELETE does to open pages).
void ServerCmdsHooksInstall();
