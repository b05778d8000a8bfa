/*
 * Offers the normal and fixed fonts in two family lists and two size lists, and turns the
 * selections into the fonts of the built-in style sheet. The dialog's events arrive at
 * FontPrefsDlgEvent: creation fills the lists from StylePrefs, and OK runs FontPrefsApply, which
 * stores the choices, restyles the pages, writes the file and destroys the dialog. The fonts are
 * held twice, in StylePrefs and in Prefs, and an apply must set both. A list with nothing selected
 * leaves its old value in force.
 */
#include "shell/font_prefs.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/mem.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_font.h"
#include "shell/dialog_table.h"
#include "shell/prefs.h"
#include "view/style.h"

namespace {

constexpr long kDialog = 142;
enum : short { kOk = 1, kCancel = 2, kFixedFamily = 5, kNormalFamily = 6, kFixedSize = 7, kNormalSize = 8 };
constexpr long kSizes[] = {10, 11, 12, 14, 18};

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

// The families offered: those the toolkit draws with, and the Windows names
// that period pages and style files use (each drawn by its look-alike).
std::vector<std::string> Families() {
  std::vector<std::string> out = {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
  const char* shipped[32];
  const long n = xvt_fmap_get_families(NULL_WIN, shipped, 32);
  for (long i = 0; i < n; ++i) out.push_back(shipped[i]);
  // Sorted first, because unique drops only neighbouring equals; a toolkit family that repeats one
  // of the four names above is then listed once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  return !part.empty() && mystristr(text.c_str(), part.c_str()) != nullptr;
}

void FillFamilies(XvtWindow list, const std::string& current) {
  xvt_list_clear(list);
  const std::vector<std::string> all = Families();
  // Stays 0, the first family in sorted order, when the current name is empty or no row contains
  // it.
  int pick = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    xvt_list_add(list, -1, all[i].c_str());
    if (ContainsNoCase(all[i], current)) pick = static_cast<int>(i);
  }
  if (!all.empty()) xvt_list_set_sel(list, pick, true);
}

void FillSizes(XvtWindow list, long current) {
  xvt_list_clear(list);
  int pick = -1;
  const int count = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);
  for (int i = 0; i < count; ++i) {
    xvt_list_add(list, -1, std::to_string(kSizes[i]).c_str());
    // Takes the first size not below the current one: 13 selects 14. A current size of 20 finds
    // none, so the last row, 18, is selected.
    if (pick < 0 && kSizes[i] >= current) pick = i;
  }
  xvt_list_set_sel(list, pick < 0 ? count - 1 : pick, true);
}

// The selected row's text ("" when none is selected).
std::string Selected(XvtWindow list) {
  const int i = xvt_list_get_sel_index(list);
  if (i < 0) return "";
  char buf[200] = {};
  return xvt_list_get_elt(list, i, buf, sizeof buf) ? buf : "";
}

// Gives back keep when no row is selected or its text is not a positive number, so an apply cannot
// store a size of 0.
long SelectedSize(XvtWindow list, long keep) {
  const std::string text = Selected(list);
  const long v = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
  return v > 0 ? v : keep;
}

}  // namespace

void FontPrefsFill(XvtWindow dlg) {
  const StyleFontPrefs& sp = StylePrefs();
  FillFamilies(Ctl(dlg, kNormalFamily), sp.normalFamily);
  FillFamilies(Ctl(dlg, kFixedFamily), sp.fixedFamily);
  FillSizes(Ctl(dlg, kNormalSize), sp.normalSize);
  FillSizes(Ctl(dlg, kFixedSize), sp.fixedSize);
}

void FontPrefsApply(XvtWindow dlg) {
  StyleFontPrefs& sp = StylePrefs();
  const std::string normal = Selected(Ctl(dlg, kNormalFamily));
  const std::string fixed = Selected(Ctl(dlg, kFixedFamily));
  if (!normal.empty()) sp.normalFamily = normal;
  if (!fixed.empty()) sp.fixedFamily = fixed;
  sp.normalSize = SelectedSize(Ctl(dlg, kNormalSize), sp.normalSize);
  sp.fixedSize = SelectedSize(Ctl(dlg, kFixedSize), sp.fixedSize);
  Prefs& p = PrefsGet();
  p.normalFont = sp.normalFamily;
  p.normalSize = sp.normalSize;
  p.monoFont = sp.fixedFamily;
  p.monoSize = sp.fixedSize;
  p.fontsRead = true;
  // The built-in sheet takes the fonts and its pages are laid out again.
  StyleBuiltinSetFonts();
  PrefsChanged();
  PrefsWriteFile();
  // Destroyed last, since the selections are read from the dialog's own lists.
  xvt_vobj_destroy(dlg);
}

long FontPrefsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      FontPrefsFill(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == kOk) FontPrefsApply(dlg);
      else if (ev->v.ctl.id == kCancel) xvt_vobj_destroy(dlg);
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}

void FontPrefsDialog() { OpenModalDialog(kDialog, 0); }
