// The preference file "Dunmarq.prf" in the user folder: every setting of the
// program with its default, the tool bar section, seven tables and the Open
// Recent list. Read at start-up (as far as it goes: a malformed or cut file
// leaves the defaults for the rest), written back at quit and whenever a
// setting changes, always beside the old file and renamed over it.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/xvt_types.h"

constexpr const char* kPrefsFileName = "Dunmarq.prf";
constexpr int kRecentMax = 12;
constexpr int kPrefsTableCount = 7;

// The seven tables, in file order.
enum PrefsTable {
  kTableExtMime = 0, kTableViewers, kTableSaveFilters, kTableInputFilters, kTableMiniWebIcons, kTableSites,
  kTableFileTypes
};

struct SourceStyle {
  std::string name;
  int red = 0, green = 0, blue = 0;
  unsigned style = 0;  // 1 Bold, 2 Italic, 16 Underline, 32768 Reverse
};

struct RecentEntry {
  std::string url;
  std::string title;  // empty: none
};

struct Prefs {
  // The header line.
  int deleteMode = 1;
  int loadImages = 1;
  int prefetch = 0;
  // Setting lines, in file order.
  std::string mailHost;
  long sockTimeout = 60000;
  std::string proxy;
  int alwaysProxy = 0;
  std::string neverProxy, socksHost, dontSocks, nameServer, mailAddress, localServer, localBase;
  std::string style;  // empty: the built-in sheet
  std::string learnedDict, replaceDict;  // empty: the defaults in the user folder
  std::string extraLetters;
  std::string normalFont = "times";
  long normalSize = 12;
  std::string monoFont = "Courier New";
  long monoSize = 10;
  bool fontsRead = false;
  int nameType = 2;
  int saveImages = 1;
  int pagePopups = 1;
  int toolTips = 1;
  long autoSaveFrequency = 30;
  int animation = 0;
  int complexLists = 0;
  int showFrames = 1;
  int showJava = 1;
  int conform = 0;
  int ssi = 1;
  int orx = 0;
  int miniWebOpen = 0;
  int noTrans = 0;
  long spellReplaces = 0;
  std::string animationFile;
  std::string java;  // the Java runtime applets run in (empty: $JAVA_HOME, else PATH)
  std::string homePage = "velm.htm";
  int startupType = 2;
  int multipleSpaces = 1;
  long mwebBack[3] = {0xbffffff, 0xffffcc, 0xffccff};
  int toolbarDocked = 0;  // the tool bar docked along the main window's bottom
  // Megabytes that decoded pictures and animations may take together; past
  // it a picture shows the broken-picture placeholder.
  long imageMemoryLimit = 512;
  std::vector<SourceStyle> source;
  // "Location": the main window's placement and the screen it was saved on.
  int left = 0, top = 0, right = 0, bottom = 0;
  int screenWidth = 0, screenHeight = 0;
  int showState = 1;
  int startMaximised = 1;
  bool locationRead = false;
  // Sections after the settings.
  bool toolbarRead = false;
  std::vector<std::string> toolbar;
  std::vector<std::pair<std::string, std::string>> tables[kPrefsTableCount];
  bool tableRead[kPrefsTableCount] = {};
  std::vector<RecentEntry> recent;
};

// The settings in effect.
Prefs& PrefsGet();
// Back to every default (a new run).
void PrefsReset();

// The file's text read into `p` (defaults first); never fails: what cannot
// be read keeps its default. `screenHeight` is the present screen's, for
// the default placement.
void PrefsParse(const std::string& text, Prefs* p, int screenHeight);
// The whole file's text for `p`, lines ending "\r\n".
std::string PrefsFormat(const Prefs& p);

void PrefsLoad();
// Reads and closes the file (null: no file), then applies the settings.
void PrefsReadFile(FILE* file);
// Writes the file when a setting changed or the main window moved; says
// "No write access to preferences." when it cannot be written.
void PrefsWriteFile();
void PrefsSave();
// The main window's present placement (and whether the page window is
// maximised) become the "Location" setting.
void PrefsTakePlacement();
void PrefsChanged();
bool PrefsChangedFlag();
FILE* PrefsOpenFile(const char* mode);
// The path the file is written to.
std::string PrefsPath();
// Hands the settings to the layers that use them (network, sockets, frames,
// fonts, the style sheet).
void PrefsApply();
// The network settings alone (proxy, SOCKS, name server, mail) to the
// network layer: the next request goes by them.
void PrefsApplyNetwork();
// Open Recent: the URL goes to the top (once), the list keeps 12.
void RecentAdd(const char* url, const char* title);
// Show Tool Tips and Show Page Popups: each inverts its setting and ticks
// its item on every menu bar.
void ToggleToolTips();
void TogglePagePopups();
// Ticks the two items on one window's menu bar from the settings.
void PrefsTickToggles(XvtWindow win);
