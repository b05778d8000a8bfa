// The page window's commands that act on a page on its server: Lock and
// Unlock; and the hooks the probes and deletes of the request layer use.
#pragma once

struct PageWindow;

void LockCommand(PageWindow* pw);
void UnlockCommand(PageWindow* pw);
// Installs the probe hooks (busy animation, known sites, lock refresh,
// what a DELETE does to open pages).
void ServerCmdsHooksInstall();
