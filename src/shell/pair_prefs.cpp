/*
 * Edits a preference table as two parallel lists, where row i of the first and row i of the second
 * form one pair, so each insertion, removal and selection is made in both. The dialog's data word
 * picks the table. Changes stay in the lists until Done copies them to the preferences, tells the
 * table's owner and writes the file; Cancel just destroys the dialog. Known sites have their own
 * functions, which reload a shared vector from the preferences before they search or extend it.
 */
#include "shell/pair_prefs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "crud/mime.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/help.h"
#include "shell/messages.h"
#include "shell/prefs.h"

namespace {

constexpr long kDialog = 125;
enum : short {
  kAdd = 1, kCancel = 2, kHelp = 3, kFirst = 4, kFirstList = 5, kChange = 6, kDelete = 7, kSecond = 8,
  kBrowse = 9, kSecondLabel = 10, kSecondList = 11, kFirstLabel = 12, kDone = 14,
};
// Longest texts taken from a field or a list row, not counting the final NUL; the buffers are made
// one larger.
constexpr int kFirstMax = 100;
constexpr int kSecondMax = 400;

struct KindRow {
  const char* title;
  const char* firstLabel;
  const char* secondLabel;  // null: the second field and its label are hidden
  bool browse;
};
// Indexed by PairTableKind, so the rows must stay in the order of that enum.
const KindRow kKinds[] = {
    {"Pref (Extensions / MIME)", "Extension:", "MIME Type:", false},
    {"Pref (MIME / Viewer)", "MIME Type:", "External Viewer:", true},
    {"Pref (Save As Filters)", "File Format Name", "Filter:", true},
    {"Pref (Input Filters)", "File Format Name", "Filter:", true},
    {"Pref (MiniWeb Icons)", "MIME Type:", "Icon Location:", true},
    {"Site Preferences", "Site Location:", nullptr, false},
};

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
// A data word outside 0 to kPairSites falls back to table 0, so the result can index kKinds
// without another check.
int KindOf(XvtWindow dlg) {
  const long k = static_cast<long>(xvt_vobj_get_data(dlg));
  return k >= 0 && k <= kPairSites ? static_cast<int>(k) : 0;
}
std::string Text(XvtWindow dlg, short id, int max) {
  // The buffer starts zeroed, so strlen finds an end, and the result is empty, even if the call
  // writes nothing.
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  xvt_vobj_get_title(Ctl(dlg, id), buf.data(), max + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}
std::string Row(XvtWindow list, int i, int max) {
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  if (!xvt_list_get_elt(list, i, buf.data(), max + 1)) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}
void SetText(XvtWindow dlg, short id, const std::string& t) { xvt_vobj_set_title(Ctl(dlg, id), t.c_str()); }

// A typed pair is complete when both halves are there (for the sites, the
// first alone).
bool Complete(int kind, const std::string& first, const std::string& second) {
  return !first.empty() && (kind == kPairSites || !second.empty());
}

// The pairs of table `kind` as its owner holds them now.
std::vector<std::pair<std::string, std::string>> OwnerTable(int kind) {
  const Prefs& p = PrefsGet();
  std::vector<std::pair<std::string, std::string>> out;
  // With no pairs in the preferences, the table the request layer uses is listed instead. Done
  // saves every listed row, so those entries then become the preferences' own table.
  if (kind == kPairExtMime) {
    if (!p.tables[kTableExtMime].empty()) return p.tables[kTableExtMime];
    for (const MimeExt* e = mime_ext_table_get(); e && e->ext; ++e) out.emplace_back(e->ext, e->type ? e->type : "");
    return out;
  }
  // The dialog shows a site's URL in the first list, though the settings keep it as the second
  // half of a pair; SiteListGet and SiteListSet do the turning round.
  if (kind == kPairSites) {
    for (const std::string& s : SiteListGet()) out.emplace_back(s, "");
    return out;
  }
  // The dialog's kind serves directly as the preferences' table index, so the two numberings must
  // agree.
  return p.tables[kind];
}

// The request layer's copy of the extension/MIME table.
struct OwnedExtTable {
  // The rows hold pointers into these strings, so the vector must not reallocate once the rows are
  // built.
  std::vector<std::string> texts;
  std::vector<MimeExt> rows;
};
// Owns the table last handed to mime_ext_table_set, and keeps its strings alive after
// PairExtMimeToOwner returns.
std::unique_ptr<OwnedExtTable> extTable;

// The selection made the only one, in both lists.
void SelectOnly(XvtWindow dlg, int index) {
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  // Every row is set, not just the chosen one, so that earlier selections are cleared. The count
  // of the first list serves both, as they have equal length.
  for (int i = 0, n = xvt_list_count_all(a); i < n; ++i) {
    xvt_list_set_sel(a, i, i == index);
    xvt_list_set_sel(b, i, i == index);
  }
}

// The "." in front of an extension, and the icon that must be a local file.
// False when the pair is refused (after saying why).
bool NormalisePair(XvtWindow dlg, int kind, std::string* first, std::string* second, bool adding) {
  if (kind == kPairExtMime) {
    if (!first->empty() && (*first)[0] != '.') {
      first->insert(0, ".");
    } else if (adding && second->find(' ') != std::string::npos) {
      // The field gets the type without its spaces, "text / html" becoming "text/html", so that
      // pressing Add again can succeed.
      second->erase(std::remove(second->begin(), second->end(), ' '), second->end());
      SetText(dlg, kSecond, *second);
      MsgErrorFormat("%s does not support spaces in MIME types", AppName());
      return false;
    }
  }
  // An empty icon passes when changing, because PairDlgChange takes an incomplete pair as a
  // request to delete the entry; when adding it is refused.
  if (kind == kPairMiniWebIcons && (adding || !second->empty())) {
    std::string full = *second;
    // A relative name is taken from the current directory: "icons/a.gif" in "/home/u" is checked,
    // and stored, as "/home/u/icons/a.gif".
    if (!full.empty() && full[0] != '/') full = xvt_fsys_get_dir() + "/" + full;
    XvtFileAttr a;
    if (full.empty() || !xvt_fsys_get_file_attr(full.c_str(), &a) || !a.exists || a.isDir) {
      ErrorMsgRes(189);
      return false;
    }
    *second = full;
  }
  return true;
}

}  // namespace

// Brings the other list, the buttons and both fields into line with `list`. The text fields are
// overwritten, so whatever was typed there is lost; without a selection they are emptied and Add,
// Change and Delete are disabled.
void PairDlgSelectionChanged(XvtWindow dlg, short list) {
  XvtWindow from = Ctl(dlg, list);
  XvtWindow other = Ctl(dlg, list == kFirstList ? kSecondList : kFirstList);
  const int sel = xvt_list_get_sel_index(from);
  xvt_vobj_set_enabled(Ctl(dlg, kAdd), sel >= 0);
  xvt_vobj_set_enabled(Ctl(dlg, kChange), sel >= 0);
  xvt_vobj_set_enabled(Ctl(dlg, kDelete), sel >= 0);
  for (int i = 0, n = xvt_list_count_all(other); i < n; ++i) xvt_list_set_sel(other, i, i == sel);
  if (sel >= 0) {
    SetText(dlg, kFirst, Row(Ctl(dlg, kFirstList), sel, kFirstMax));
    SetText(dlg, kSecond, Row(Ctl(dlg, kSecondList), sel, kSecondMax));
  } else {
    SetText(dlg, kFirst, "");
    SetText(dlg, kSecond, "");
  }
}

// Only Add depends on the typed text; Change and Delete follow the selection.
void PairDlgTextChanged(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  xvt_vobj_set_enabled(Ctl(dlg, kAdd), Complete(kind, Text(dlg, kFirst, kFirstMax), Text(dlg, kSecond, kSecondMax)));
}

void PairDlgFill(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  const KindRow& k = kKinds[kind];
  xvt_vobj_set_title(dlg, k.title);
  SetText(dlg, kFirstLabel, k.firstLabel);
  if (k.secondLabel) {
    SetText(dlg, kSecondLabel, k.secondLabel);
  } else {
    xvt_vobj_set_visible(Ctl(dlg, kSecondLabel), false);
    xvt_vobj_set_visible(Ctl(dlg, kSecond), false);
  }
  xvt_vobj_set_visible(Ctl(dlg, kBrowse), k.browse);
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  // Index -1 appends, so both lists keep the table's order and matching row numbers.
  for (const auto& e : OwnerTable(kind)) {
    xvt_list_add(a, -1, e.first.c_str());
    xvt_list_add(b, -1, e.second.c_str());
  }
  PairDlgSelectionChanged(dlg, kFirstList);
  xvt_scr_set_focus_vobj(Ctl(dlg, kFirst));
}

void PairDlgBrowse(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  char path[1024] = {};
  const std::string dir = xvt_fsys_get_dir();
  // The sites' null label does not get here from the dialog, since Browse is hidden for that
  // table.
  const int r = xvt_dm_post_file_open(kind == kPairMiniWebIcons ? "gif" : "exe", kKinds[kind].secondLabel,
                                      dir.c_str(), path, sizeof path);
  if (r == XVT_FL_FAILED) {
    // A chooser that could not come up is no reason to end the program and
    // lose the user's pages: it is said, and the dialog stays.
    MsgError("Error getting file name.");
    return;
  }
  if (r != XVT_FL_OK || !path[0]) return;
  SetText(dlg, kSecond, path);
  PairDlgTextChanged(dlg);
}

void PairDlgAdd(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  std::string first = Text(dlg, kFirst, kFirstMax), second = Text(dlg, kSecond, kSecondMax);
  // Listed extensions carry their dot, so "htm" must become ".htm" before the search for an
  // existing entry.
  if (kind == kPairExtMime && !first.empty() && first[0] != '.') first.insert(0, ".");
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  // The same first element again changes that entry.
  for (int i = xvt_list_count_all(a) - 1; i >= 0; --i) {
    if (Row(a, i, kFirstMax) == first) {
      // The row is selected first because PairDlgChange works on the selection. With one set, it
      // cannot come back here.
      SelectOnly(dlg, i);
      PairDlgChange(dlg);
      return;
    }
  }
  first = Text(dlg, kFirst, kFirstMax);
  if (!NormalisePair(dlg, kind, &first, &second, true)) return;
  if (Complete(kind, first, second)) {
    // The new pair takes the selected row's index, or goes to the end when nothing is selected.
    // With five rows and no selection, `at` is -1 and the new row, number 5, is selected.
    int at = xvt_list_get_sel_index(a);
    if (at < 0) at = -1;
    xvt_list_add(a, at, first.c_str());
    xvt_list_add(b, at, kind == kPairSites ? "" : second.c_str());
    SelectOnly(dlg, at < 0 ? xvt_list_count_all(a) - 1 : at);
  }
  // Runs for an incomplete pair too, which puts the selected entry, or nothing, back in the
  // fields.
  PairDlgSelectionChanged(dlg, kFirstList);
}

void PairDlgDelete(XvtWindow dlg) {
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  const int sel = xvt_list_get_sel_index(a);
  if (sel < 0) return;
  xvt_list_rem(a, sel);
  xvt_list_rem(b, sel);
  PairDlgSelectionChanged(dlg, kFirstList);
}

// Replaces the selected entry with the typed pair. An incomplete pair deletes the entry instead,
// and with no selection the pair is added.
void PairDlgChange(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  std::string first = Text(dlg, kFirst, kFirstMax), second = Text(dlg, kSecond, kSecondMax);
  if (!NormalisePair(dlg, kind, &first, &second, false)) return;
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  const int sel = xvt_list_get_sel_index(a);
  if (!Complete(kind, first, second)) {
    PairDlgDelete(dlg);
    return;
  }
  if (sel < 0) {
    PairDlgAdd(dlg);
    return;
  }
  // Removing and inserting at the same index keeps the entry's place in the table.
  xvt_list_rem(a, sel);
  xvt_list_rem(b, sel);
  xvt_list_add(a, sel, first.c_str());
  xvt_list_add(b, sel, kind == kPairSites ? "" : second.c_str());
  SelectOnly(dlg, sel);
  PairDlgSelectionChanged(dlg, kFirstList);
}

bool PairDlgDone(XvtWindow dlg) {
  const int kind = KindOf(dlg);
  XvtWindow a = Ctl(dlg, kFirstList), b = Ctl(dlg, kSecondList);
  const std::string first = Text(dlg, kFirst, kFirstMax), second = Text(dlg, kSecond, kSecondMax);
  const int sel = xvt_list_get_sel_index(a);
  // Typed text counts as unused when no row is selected or it differs from the selected one. For
  // sites the second half is left out, as its field is hidden.
  const bool differs =
      sel < 0 || Row(a, sel, kFirstMax) != first || (kind != kPairSites && Row(b, sel, kSecondMax) != second);
  if (Complete(kind, first, second) && differs) {
    if (sel < 0) {
      const int answer = AlertBox("Unused changes", "Add", "Cancel", "Don't Add", nullptr, nullptr,
                                  "Add the new items you typed in?");
      // Button 2 is Cancel: nothing has been stored yet, and the dialog stays open. The third
      // button falls through and saves the lists without the typed pair.
      if (answer == 2) return false;
      if (answer == 1) PairDlgAdd(dlg);
    } else {
      // "Change" replaces the selected entry with the typed pair; "Don't
      // Change" drops the typing, as "Don't Add" does.
      const int answer = AlertBox("Unused changes", "Change", "Cancel", "Don't Change", nullptr, nullptr,
                                  "Change the old item you selected?");
      if (answer == 2) return false;
      if (answer == 1) PairDlgChange(dlg);
    }
  }
  std::vector<std::pair<std::string, std::string>> table;
  for (int i = 0, n = xvt_list_count_all(a); i < n; ++i)
    table.emplace_back(Row(a, i, kFirstMax), Row(b, i, kSecondMax));
  Prefs& p = PrefsGet();
  if (kind == kPairSites) {
    std::vector<std::string> sites;
    for (auto& e : table) sites.push_back(std::move(e.first));
    SiteListSet(std::move(sites));
  } else {
    p.tables[kind] = std::move(table);
    p.tableRead[kind] = true;
    // Must follow the assignment above, because it builds the request layer's table from the
    // preferences.
    if (kind == kPairExtMime) PairExtMimeToOwner();
    // The Save As filters' owner takes its table from the settings.
    if (kind == kPairSaveFilters) PrefsApply();
  }
  PrefsChanged();
  // The lists and fields go with the dialog, so everything needed from them has been copied by
  // now.
  xvt_vobj_destroy(dlg);
  PrefsWriteFile();
  return true;
}

long MimePrefsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      PairDlgFill(dlg);
      DlgSetControlFont(dlg);
      DlgInitDone(dlg);
      break;
    // Closing the window counts as Done and saves; only the Cancel button discards the edits.
    case E_CLOSE: PairDlgDone(dlg); break;
    case E_CONTROL: {
      // The fields also report focus changes, which leave the text as it was.
      const bool edited = !ev->v.ctl.ci.focus_change;
      switch (ev->v.ctl.id) {
        case kDone: PairDlgDone(dlg); break;
        case kAdd: PairDlgAdd(dlg); break;
        case kCancel: xvt_vobj_destroy(dlg); break;
        case kHelp: HelpButton(dlg); break;
        case kFirst:
        case kSecond:
          if (edited) PairDlgTextChanged(dlg);
          break;
        case kFirstList: PairDlgSelectionChanged(dlg, kFirstList); break;
        case kChange: PairDlgChange(dlg); break;
        case kDelete: PairDlgDelete(dlg); break;
        case kBrowse: PairDlgBrowse(dlg); break;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

// The kind travels in the dialog's data word, where KindOf reads it back.
void PairPrefsDialog(int kind) { OpenModalDialog(kDialog, static_cast<XvtData>(kind)); }

void PairExtMimeToOwner() {
  const auto& pairs = PrefsGet().tables[kTableExtMime];
  if (pairs.empty()) {
    // The built-in table is put back before the old rows are freed, so the request layer is not
    // left with pointers into them.
    mime_ext_table_set(nullptr);
    extTable.reset();
    return;
  }
  auto t = std::make_unique<OwnedExtTable>();
  // Room for both halves of every pair up front: a reallocation would move the strings and leave
  // the c_str pointers in `rows` dangling.
  t->texts.reserve(pairs.size() * 2);
  for (const auto& e : pairs) {
    t->texts.push_back(e.first);
    t->texts.push_back(e.second);
  }
  // Pair i has its extension at 2*i and its type at 2*i + 1, so pair 1 uses texts 2 and 3.
  for (size_t i = 0; i < pairs.size(); ++i) t->rows.push_back({t->texts[2 * i].c_str(), t->texts[2 * i + 1].c_str()});
  // A null extension ends the table; the loop in OwnerTable stops on it.
  t->rows.push_back({nullptr, nullptr});
  mime_ext_table_set(t->rows.data());
  extTable = std::move(t);  // the old table goes once the new one is in place
}

// ---- Known sites, kept in the settings' table as (none, URL) pairs.

namespace {
// A working copy of the preferences' table. SiteListGet returns a reference to it, so a later call
// of these functions can change what the caller sees.
std::vector<std::string> sites;

// A site is the same with or without its final "/".
std::string NoFinalSlash(std::string s) {
  // Takes off one slash at most.
  if (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

void SitesFromPrefs() {
  sites.clear();
  for (const auto& e : PrefsGet().tables[kTableSites])
    if (!e.second.empty()) sites.push_back(e.second);
  std::sort(sites.begin(), sites.end());
}

void SitesToPrefs() {
  auto& t = PrefsGet().tables[kTableSites];
  t.clear();
  for (const std::string& s : sites) t.emplace_back("", s);
  PrefsGet().tableRead[kTableSites] = true;
}
}  // namespace

const std::vector<std::string>& SiteListGet() {
  SitesFromPrefs();
  return sites;
}

// Does not report the change; the caller does, as PairDlgDone does with PrefsChanged. SiteListAdd
// reports its own.
void SiteListSet(std::vector<std::string> list) {
  sites = std::move(list);
  std::sort(sites.begin(), sites.end());
  SitesToPrefs();
}

void SiteListAdd(const char* url) {
  if (!url || !*url) return;
  const std::string bare = NoFinalSlash(url);
  SitesFromPrefs();
  for (const std::string& s : sites)
    if (NoFinalSlash(s) == bare) return;
  sites.push_back(url);
  std::sort(sites.begin(), sites.end());
  SitesToPrefs();
  PrefsChanged();
}

bool SiteListHas(const char* url) {
  if (!url || !std::strchr(url, ':')) return false;
  std::string site = url;
  const size_t scheme = site.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = site.find('/', scheme + 3);
    if (slash != std::string::npos) site.resize(slash);
  }
  SitesFromPrefs();
  for (const std::string& s : sites)
    if (NoFinalSlash(s) == site) return true;
  return false;
}
