// The MiniWeb window's menu items that are not about its parts: new pages
// and MiniWebs in this one, Open and Open Recent, Exit, Webize, the server
// forms, preferences, history, hot list, help, and Stop.
#pragma once

struct MiniWebWin;

// Runs the item; false when it is none of these.
bool MiniWebWinShellCommand(MiniWebWin* w, long tag);
// Stop: the window's requests, a waiting probe and the page fetches of a
// walk through the MiniWeb's pages end.
void MiniWebWinStop(MiniWebWin* w);
// Installed at start-up: which page windows belong to a MiniWeb's walks.
void MiniWebMenuInstall();
