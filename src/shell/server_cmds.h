// The page window's commands that act on a page on its server: Lock and
// Unlock; and the hooks the probes and deletes of the request layer use.
#pragma once
#include <string>

struct PageWindow;

void LockCommand(PageWindow* pw);
void UnlockCommand(PageWindow* pw);
// The server's administration forms under "/Ry/": a page's versions, the
// page helpers, and its permission record (a GET form to a new window).
void ServerVersionsCommand(PageWindow* pw);
void ServerHelpersAdminCommand(PageWindow* pw);
void ServerPermissionsCommand(PageWindow* pw);
// The server part of an address (up to the first "/" after "://", or the
// whole address) and its path (the rest from that "/", "" when none).
struct ServerAddress {
  std::string server, path;
};
bool ServerAddressSplit(const char* address, ServerAddress* out);
// Installs the probe hooks (busy animation, known sites, lock refresh,
// what a DELETE does to open pages).
void ServerCmdsHooksInstall();
