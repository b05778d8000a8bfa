// Context help: the program's help pages shown in its own page windows.
// Every request (F1, a dialog's Help button, the Help menu) ends in
// HelpShowPage, which opens the page from the "help" folder beside the
// program, or from the help location on the web when the folder lacks it.
// Which page depends on the window asking: each kind of window has its
// page, dialogs the one their dialog-table row names, the page window's
// menu items anchors in one page, and a page may name its own help page
// with LINK REL=help.
#pragma once
#include <string>

#include "platform/toolkit/xvt_win.h"

struct View;

// The base URL of the web copy of the help pages (ends in "/").
const std::string& HelpLocation();
void HelpLocationSet(const char* url);

// Where HelpShowPage(folder, page) opens the page: the page itself when it
// is a URL or an absolute path; the help folder's file when it exists; else
// the help location + folder + "/" + page. "" for "nohelp" or no page.
std::string HelpPageTarget(const char* folder, const std::string& page);
// Opens the help page in a page window (see HelpPageTarget).
void HelpShowPage(const char* folder, const std::string& page);

// The Help button of dialogs and windows: the window's page from the
// "refer" folder, or "refer.htm" there.
void HelpButton(XvtWindow win);

// The help page of the window (or of the top-level window holding it); ""
// when it has none. A modal dialog asking is closed first, through its own
// Cancel path, so that the help window it would hold off can be used.
std::string HelpPageForWindow(XvtWindow win);
// The page of a menu item (topic) of a window; "" for none.
std::string HelpPageForTopic(XvtWindow win, long topic);
// The page the view's page names with LINK REL=help (resolved against the
// page's address and BASE), else `fallback`. A page from the web never
// names a local file this way.
std::string HelpPageFromRelLink(const View* view, const char* fallback);

// The toolkit's event hook: a help event opens its page and answers 0
// (taken); every other event answers 1 (goes on to the window's handler).
long HelpEventHook(XvtWindow win, XvtEvent* ev);
// Makes HelpEventHook the toolkit's event hook (start-up).
void HelpInstall();

// The help menu commands of every menu bar: true when `command` was one.
bool HelpMenuCommand(long command);

// The native help layer's associations of windows, controls and menu items
// with topics, queued until a help file is open. Kinds: 1 window, 2 control
// (window and identifier), 3 menu item.
void HelpAssocQueue(XvtWindow win, long id, long topic, int kind);
// A window going away drops its queued associations.
void HelpDetachWindow(XvtWindow win);
// How many associations are queued (tests).
int HelpAssocQueued();
// Frees the queue (and closes a help file when one is open).
void HelpShutdown();
