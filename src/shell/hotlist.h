// The hot list: the user's favourite pages with label and separator lines,
// kept in the ini file's section "default" between runs, and the Hot List
// window that opens, orders, removes and copies them. Addresses never carry
// a user name or password into the list or its file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

struct PageWindow;

constexpr uint32_t kHotlistSeparator = 0x1;
constexpr uint32_t kHotlistLabel = 0x2;

struct HotlistEntry {
  std::string title;
  std::string text;  // a page's date of adding; empty for labels and separators
  std::string url;   // empty for labels and separators
  uint32_t flags = 0;
};

struct Hotlist {
  std::vector<HotlistEntry> entries;
  bool changed = false;
  bool loaded = false;
  XvtWindow win = NULL_WIN;
  bool enabled[10] = {};  // the remembered states of buttons 1, 3, 4, 5 and 9
};
Hotlist& HotlistGet();

// The ini file and its section.
std::string HotlistIniPath();
constexpr const char kHotlistSection[] = "default";

// One stored entry from its "default%d" and "Title%d" values.
HotlistEntry HotlistParse(const std::string& value, const std::string& title);
// The "default%d" value of an entry.
std::string HotlistValue(const HotlistEntry& e);
// Reads the entries of the file's section; none when it has none.
std::vector<HotlistEntry> HotlistRead(const char* file);
// Writes the entries; false when the file cannot be written.
bool HotlistWrite(const char* file, const std::vector<HotlistEntry>& entries);
// The list from its file, the first time.
void HotlistLoad();
// The 24-character local date and time of adding ("Sun Dec 27 14:05:09 2026").
std::string HotlistDateText();
// The address without the user name and password a URL may carry.
std::string UrlWithoutCredentials(const std::string& url);
// The list box's text of an entry.
std::string HotlistLineText(const HotlistEntry& e);

// Adds an entry (a page when neither flag): at the window's selection when
// it is open, else at the end. A null title reads "Untitled (URL)".
void HotlistAddEntry(const char* title, const char* url, bool separator, bool label);
void HotlistMoveUp();
void HotlistMoveDown();
void HotlistRemove();
void HotlistOpenEntry();
void HotlistCopyUrl();
void HotlistAddLabel();
void HotlistAddSeparator();

long HotlistWinEvent(XvtWindow win, XvtEvent* ev);
// Opens the Hot List window, or brings it to the front.
void HotlistWinOpen();
// Add To Hot List: the window's page joins the list, which is written.
void HotlistAddPage(PageWindow* pw);
// At quit: the list is written when it changed.
void HotlistSaveAtQuit();
// The selected index of the open window, -1 for none.
int HotlistSelected();
// Forgets the list (tests: as at a new start).
void HotlistReset();
