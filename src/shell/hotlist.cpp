/*
 * Keeps one in-memory list of pages, labels and separators, mirrors it in a list box, and stores
 * it as numbered ini values. The first use loads the list from the file; after that memory is the
 * authority. An edit changes the entries, marks them changed and refills the box when the window
 * is open, which also sets the buttons again. Window events lead to the same public commands,
 * which act on the box's selected index, so box rows and entries must stay in the same order.
 * Adding a page writes the file at once; other edits wait for quit.
 */
#include "shell/hotlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/path.h"
#include "document/page.h"
#include "platform/sys/xvt_ini.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/link_clipboard.h"
#include "shell/pagewin.h"
#include "shell/save_cmds.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

constexpr long kHotlistWindow = 112;
// Ids 1 to 9 also index g_list.enabled, which has ten slots; kList lies outside it and must not be
// passed to Enable.
enum : short { kFetch = 1, kClose = 2, kCopy = 3, kUp = 4, kDown = 5, kHelpButton = 6, kAddLabel = 7,
               kAddSeparator = 8, kRemove = 9, kList = 11 };
constexpr size_t kValueMax = 500;

// The state shared by all functions here. Its win is set during E_CREATE and cleared on E_DESTROY,
// so code that runs without a window must expect NULL_WIN.
Hotlist g_list;

// An ini value is one line, so text is cut at the first line feed and then to 500 bytes.
std::string CutValue(std::string v) {
  const size_t lf = v.find('\n');
  if (lf != std::string::npos) v.resize(lf);
  if (v.size() > kValueMax) v.resize(kValueMax);
  return v;
}

XvtWindow ListBox() { return g_list.win ? xvt_win_get_ctl(g_list.win, kList) : NULL_WIN; }

// The state is remembered even when the window or the control is absent.
void Enable(short id, bool on) {
  if (g_list.win)
    if (XvtWindow c = xvt_win_get_ctl(g_list.win, id)) xvt_vobj_set_enabled(c, on);
  g_list.enabled[id] = on;
}

// Open and copy need a page line; moving and removing work on labels and separators too. With
// three entries and index 2 selected, Up is enabled and Down is not, since 2 < 3 - 1 fails. With
// no selection all five are off.
void UpdateButtons() {
  const int s = HotlistSelected();
  const int n = static_cast<int>(g_list.entries.size());
  const bool page = s >= 0 && s < n && !(g_list.entries[static_cast<size_t>(s)].flags & (kHotlistSeparator | kHotlistLabel));
  Enable(kFetch, page);
  Enable(kCopy, page);
  Enable(kUp, s > 0);
  Enable(kDown, s >= 0 && s < n - 1);
  Enable(kRemove, s >= 0);
}

// Rebuilds the whole box, so the old selection is lost and the caller names the new one; -1, or an
// index out of range, selects nothing. Without a window it does nothing, which lets callers change
// the entries first and call this regardless.
void Refill(int select) {
  XvtWindow list = ListBox();
  if (!list) return;
  xvt_list_clear(list);
  for (size_t i = 0; i < g_list.entries.size(); ++i)
    xvt_list_add(list, static_cast<int>(i), HotlistLineText(g_list.entries[i]).c_str());
  if (select >= 0 && select < static_cast<int>(g_list.entries.size())) xvt_list_set_sel(list, select, true);
  UpdateButtons();
}

void Create(XvtWindow win) {
  // Must come first: ListBox, and through it Refill, finds the controls by this handle.
  g_list.win = win;
  HotlistLoad();
  DlgSetControlFont(win);
  Refill(g_list.entries.empty() ? -1 : 0);
  if (XvtWindow list = ListBox()) xvt_scr_set_focus_vobj(list);
}

// A new size: the list takes the room, the column of buttons keeps its
// distance from the right edge.
void Layout(XvtWindow win) {
  XvtWindow list = xvt_win_get_ctl(win, kList);
  XvtWindow copy = xvt_win_get_ctl(win, kCopy);
  if (!list || !copy) return;
  XvtRect client{}, lr{}, cr{};
  xvt_vobj_get_client_rect(win, &client);
  xvt_vobj_get_outer_rect(list, &lr);
  xvt_vobj_get_outer_rect(copy, &cr);
  const int margin = 10;
  // The copy button stands for the whole column. With a client right edge of 400 and the button's
  // at 370, dx is 400 - 370 - 10 = 20: the list grows by 20 and every button moves right by 20.
  int dx = client.right - cr.right - margin;
  // Never narrower than a usable list.
  dx = std::max(dx, 120 - (lr.right - lr.left));
  // The list keeps a height of at least 60, even if it then reaches below the client area.
  const int bottom = std::max<int>(client.bottom - margin, lr.top + 60);
  if (dx == 0 && bottom == lr.bottom) return;
  XvtRect nl = lr;
  nl.right = static_cast<short>(lr.right + dx);
  nl.bottom = static_cast<short>(bottom);
  xvt_vobj_move(list, &nl);
  for (short id : {kFetch, kClose, kCopy, kUp, kDown, kHelpButton, kAddLabel, kAddSeparator, kRemove}) {
    XvtWindow b = xvt_win_get_ctl(win, id);
    if (!b) continue;
    XvtRect r{};
    xvt_vobj_get_outer_rect(b, &r);
    r.left = static_cast<short>(r.left + dx);
    r.right = static_cast<short>(r.right + dx);
    xvt_vobj_move(b, &r);
  }
}

// Both indexes must be valid; the callers check them. Selecting `to` keeps the selection on the
// moved line, so repeated moves carry it further.
void Swap(int from, int to) {
  std::swap(g_list.entries[static_cast<size_t>(from)], g_list.entries[static_cast<size_t>(to)]);
  g_list.changed = true;
  Refill(to);
}

}  // namespace

Hotlist& HotlistGet() { return g_list; }

// The window goes first, while g_list still holds its handle; the next use then loads the file
// again.
void HotlistReset() {
  if (g_list.win && xvt_vobj_is_valid(g_list.win)) xvt_vobj_destroy(g_list.win);
  g_list = Hotlist{};
}

std::string HotlistIniPath() { return UserDirFolder() + "/dunmarq.ini"; }

std::string UrlWithoutCredentials(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t host = scheme + 3;
  const size_t end = url.find_first_of("/?#", host);
  const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < host || (end != std::string::npos && at > end)) return url;
  return url.substr(0, host) + url.substr(at + 1);
}

// Splits at the first space: the address before it, the date text after it. A "+" or "-" right
// after that space marks a separator or a label, so " -" is a label with no address. A mark at the
// very start is accepted as well, and a value without a space is all address.
HotlistEntry HotlistParse(const std::string& raw, const std::string& rawTitle) {
  HotlistEntry e;
  const std::string v = CutValue(raw);
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    e.flags = v[0] == '+' ? kHotlistSeparator : kHotlistLabel;
    e.text = v.substr(1);
  } else if (const size_t sp = v.find(' '); sp != std::string::npos) {
    e.url = v.substr(0, sp);
    size_t rest = sp + 1;
    if (rest < v.size() && (v[rest] == '+' || v[rest] == '-')) {
      e.flags = v[rest] == '+' ? kHotlistSeparator : kHotlistLabel;
      ++rest;
    }
    e.text = v.substr(rest);
  } else {
    e.url = v;
  }
  e.url = UrlWithoutCredentials(e.url);
  e.title = CutValue(rawTitle);
  if (e.title.empty()) e.title = "Untitled";
  return e;
}

// The space is written even when the address is empty, because HotlistParse looks for the mark
// behind it. An entry with both flags is stored as a separator.
std::string HotlistValue(const HotlistEntry& e) {
  const char* mark = e.flags & kHotlistSeparator ? "+" : e.flags & kHotlistLabel ? "-" : "";
  return UrlWithoutCredentials(e.url) + " " + mark + e.text;
}

// A number whose values are missing still gives an entry, titled "Untitled", so later entries keep
// their places.
std::vector<HotlistEntry> HotlistRead(const char* file) {
  std::vector<HotlistEntry> out;
  const long n = xvt_ini_get_int(file, kHotlistSection, "NumEntries", 0);
  // A damaged count cannot make the reader run on for ever.
  for (long i = 0; i < n && i < 100000; ++i) {
    const std::string key = std::to_string(i);
    const std::string value = xvt_ini_get(file, kHotlistSection, ("default" + key).c_str(), "");
    const std::string title = xvt_ini_get(file, kHotlistSection, ("Title" + key).c_str(), "");
    out.push_back(HotlistParse(value, title));
  }
  return out;
}

// Stops at the first failed write and puts the count last, after all entries have been written.
// Callers clear the changed mark only on true, so a failure leaves the list due for another try.
bool HotlistWrite(const char* file, const std::vector<HotlistEntry>& entries) {
  bool ok = xvt_ini_put_string(file, kHotlistSection, "", "");
  for (size_t i = 0; i < entries.size() && ok; ++i) {
    const std::string key = std::to_string(i);
    ok = xvt_ini_put_string(file, kHotlistSection, ("default" + key).c_str(), HotlistValue(entries[i]).c_str()) &&
         xvt_ini_put_string(file, kHotlistSection, ("Title" + key).c_str(), entries[i].title.c_str());
  }
  return ok && xvt_ini_put_string(file, kHotlistSection, "NumEntries", std::to_string(entries.size()).c_str());
}

void HotlistLoad() {
  if (g_list.loaded) return;
  // Set before reading and whatever is found, so a missing or empty file is not read again and
  // cannot replace entries added since.
  g_list.loaded = true;
  g_list.entries = HotlistRead(HotlistIniPath().c_str());
  g_list.changed = false;
}

std::string HotlistDateText() {
  const time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // The day is padded to two places, which keeps the length constant. The name tables keep the
  // text English in any locale.
  std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return buf;
}

std::string HotlistLineText(const HotlistEntry& e) {
  if (e.flags & (kHotlistSeparator | kHotlistLabel)) return e.title;
  char buf[512];
  // Each part is held to 200 bytes, so the line is at most 406 with its punctuation and fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "%.200s   (%.200s)", e.title.c_str(), e.text.c_str());
  return buf;
}

// Also -1 when the window is closed, so the move, remove, open and copy commands then find nothing
// selected.
int HotlistSelected() {
  XvtWindow list = ListBox();
  return list ? xvt_list_get_sel_index(list) : -1;
}

void HotlistAddEntry(const char* title, const char* url, bool separator, bool label) {
  // Loading comes first: otherwise an entry added before the window was ever opened would be
  // written over the stored list.
  HotlistLoad();
  HotlistEntry e;
  e.url = UrlWithoutCredentials(url ? url : "");
  if (title) {
    e.title = title;
  } else {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Untitled (%.70s)", e.url.c_str());
    e.title = buf;
  }
  if (!separator && !label) e.text = HotlistDateText();
  e.flags = (separator ? kHotlistSeparator : 0) | (label ? kHotlistLabel : 0);
  size_t at = g_list.entries.size();
  if (g_list.win) {
    const int s = HotlistSelected();
    at = s >= 0 ? static_cast<size_t>(s) : 0;
  }
  at = std::min(at, g_list.entries.size());
  g_list.entries.insert(g_list.entries.begin() + static_cast<long>(at), e);
  g_list.changed = true;
  if (g_list.win) Refill(static_cast<int>(at));
}

void HotlistMoveUp() {
  const int s = HotlistSelected();
  // Covers both no selection (-1) and the first line (0), which has nothing above it.
  if (s <= 0) {
    xvt_scr_beep();
    return;
  }
  Swap(s, s - 1);
}

void HotlistMoveDown() {
  const int s = HotlistSelected();
  if (s < 0 || s >= static_cast<int>(g_list.entries.size()) - 1) {
    xvt_scr_beep();
    return;
  }
  Swap(s, s + 1);
}

void HotlistRemove() {
  const int s = HotlistSelected();
  if (s < 0 || s >= static_cast<int>(g_list.entries.size())) return;
  g_list.entries.erase(g_list.entries.begin() + s);
  g_list.changed = true;
  const int n = static_cast<int>(g_list.entries.size());
  // The line that moved into the gap is selected, or the new last one: removing index 2 of three
  // leaves two entries and selects min(2, 1) = 1.
  Refill(n == 0 ? -1 : std::min(s, n - 1));
}

namespace {
// Null for no selection, a label or a separator. The pointer goes into the vector, so it is good
// only until the entries change.
const HotlistEntry* SelectedPage() {
  const int s = HotlistSelected();
  if (s < 0 || s >= static_cast<int>(g_list.entries.size())) return nullptr;
  const HotlistEntry& e = g_list.entries[static_cast<size_t>(s)];
  return e.flags & (kHotlistSeparator | kHotlistLabel) ? nullptr : &e;
}
}  // namespace

void HotlistOpenEntry() {
  const HotlistEntry* e = SelectedPage();
  if (!e || e->url.empty()) {
    xvt_scr_beep();
    return;
  }
  // A copy, because the entry pointer would dangle if the list changed while the page is being
  // opened.
  const std::string url = e->url;
  OpenURL(url.c_str(), nullptr, kOpenNewWindow, kFetchBrowse, "Brelvo: Hotlist");
}

void HotlistCopyUrl() {
  const HotlistEntry* e = SelectedPage();
  if (!e) {
    xvt_scr_beep();
    return;
  }
  ClipboardCopyLink(e->url.c_str(), e->title.c_str());
}

void HotlistAddLabel() {
  // Room for 392 characters, which with the dashes and spaces around them makes a title of 400 at
  // most.
  char buf[393] = {};
  if (!PromptBox("Label Name", "Label Name?", buf, sizeof buf)) return;
  HotlistAddEntry(("--- " + std::string(buf) + " ---").c_str(), "", false, true);
}

void HotlistAddSeparator() { HotlistAddEntry(std::string(34, '-').c_str(), "", true, false); }

long HotlistWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: Create(win); break;
    case E_CLOSE: WinDestroyKeepPlace(win); break;
    case E_DESTROY:
      // Compared first, so the end of another window does not clear the handle of the current one.
      if (g_list.win == win) g_list.win = NULL_WIN;
      break;
    case E_SIZE: Layout(win); break;
    case E_CHAR:
      // Return opens, Backspace and Delete remove, and Ctrl-C copies the address.
      switch (ev->v.chr.ch) {
        case 13: HotlistOpenEntry(); break;
        case 8:
        case 127: HotlistRemove(); break;
        case 3: HotlistCopyUrl(); break;
        default: break;
      }
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kFetch: HotlistOpenEntry(); break;
        case kClose: WinDestroyKeepPlace(win); break;
        case kCopy: HotlistCopyUrl(); break;
        case kUp: HotlistMoveUp(); break;
        case kDown: HotlistMoveDown(); break;
        case kHelpButton: HelpButton(win); break;
        case kAddLabel: HotlistAddLabel(); break;
        case kAddSeparator: HotlistAddSeparator(); break;
        case kRemove: HotlistRemove(); break;
        case kList:
          if (ev->v.ctl.ci.dbl_click) HotlistOpenEntry();
          else UpdateButtons();
          break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}

void HotlistWinOpen() {
  if (g_list.win && xvt_vobj_is_valid(g_list.win)) {
    xvt_vobj_raise(g_list.win);
    return;
  }
  // A handle that is no longer valid is dropped here; Create stores the new one when E_CREATE
  // arrives.
  g_list.win = NULL_WIN;
  XvtWindow made = WinCreateRes(kHotlistWindow, xvt_app_get_task_win(), 0, HotlistWinEvent, 0);
  if (made == NULL_WIN) return;  // "Can't open window" was said
  xvt_vobj_raise(made);
}

void HotlistAddPage(PageWindow* pw) {
  if (!pw || !pw->view || !pw->view->doc) return;
  DocInfo* doc = pw->view->doc;
  if (doc->flags & kDocUntitled) {
    // A page that has no place yet gets one first; it stays out otherwise.
    CmdSaveAsEntry(pw);
    if (!PageWindowOfView(pw->view) || !pw->view->doc || (pw->view->doc->flags & kDocUntitled)) return;
    // Read again, since saving may have given the view another document.
    doc = pw->view->doc;
  }
  // An empty title is passed as null so that the line shows the address instead of a blank.
  HotlistAddEntry(doc->title && *doc->title ? doc->title : nullptr, doc->url ? doc->url : "", false, false);
  if (HotlistWrite(HotlistIniPath().c_str(), g_list.entries)) g_list.changed = false;
  StatusLineSetText(pw, "Added to hotlist");
}

void HotlistSaveAtQuit() {
  // A list that was never loaded is never marked changed, so quitting without using it leaves the
  // file alone.
  if (g_list.changed && HotlistWrite(HotlistIniPath().c_str(), g_list.entries)) g_list.changed = false;
}
