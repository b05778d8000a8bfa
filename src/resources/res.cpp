// Lookups in the compiled resource tables.
#include "resources/res.h"

#include <cstring>

#include "base/mem.h"
#include "resources/res_data.h"

using namespace resdata;

namespace {

// Returns the table's own entry, or null when the id is absent. The result points into static
// data, so callers must not free or change it.
const StrEntry* findString(long id) {
  // The compiler emits the entries sorted by id.
  size_t lo = 0, hi = kStringCount;
  // Narrows to the first entry whose id is not below the wanted one. With ids 10, 20, 30 and a
  // search for 20, mid is 1, hi becomes 1, then entry 0 is too small and lo ends at 1. The search
  // relies on ascending order.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kStrings[mid].id < id) lo = mid + 1;
    else hi = mid;
  }
  // An id above the last one leaves lo equal to kStringCount, so the bound must be tested before
  // the entry is read.
  return lo < kStringCount && kStrings[lo].id == id ? &kStrings[lo] : nullptr;
}

// Copies one run of sibling nodes and calls itself for each node's children, so a whole menu tree
// is rebuilt from the flat table. `first` is an index into kMenuNodes, not into the parent's list.
void copyMenuNodes(int first, int count, std::vector<XvtMenuItem>& out) {
  out.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const MenuNode& n = kMenuNodes[first + k];
    XvtMenuItem item;
    item.tag = n.tag;
    item.text = n.text;
    item.separator = (n.flags & 1) != 0;
    // The table stores "disabled", the record stores "enabled", so this bit is inverted: flags 6
    // gives a checked item that is disabled.
    item.enabled = (n.flags & 2) == 0;
    item.checked = (n.flags & 4) != 0;
    // A count of -1 marks a plain item; 0 is a drop-down with nothing in it. Both end up with
    // empty children.
    if (n.child_count >= 0) copyMenuNodes(n.first_child, n.child_count, item.children);
    out.push_back(std::move(item));
  }
}

XvtRect rectOf(short top, short left, short bottom, short right) {
  XvtRect r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

// A plain scan from the start, which needs no order in the table; the first entry with the id
// wins.
const PictureEntry* findPicture(long id) {
  for (size_t k = 0; k < kPictureCount; ++k)
    if (kPictures[k].id == id) return &kPictures[k];
  return nullptr;
}

// Accepts the null that findPicture returns for an unknown id, so callers can pass its result
// straight in. On failure `out` is left untouched.
bool fillPicture(const PictureEntry* p, ResPicture* out) {
  if (!p || !out) return false;
  out->id = p->id;
  out->kind = static_cast<ResPictureKind>(p->kind);
  out->width = static_cast<short>(p->width);
  out->height = static_cast<short>(p->height);
  out->hot_x = static_cast<short>(p->hot_x);
  out->hot_y = static_cast<short>(p->hot_y);
  // The cast comes first so that the product is computed in size_t rather than int.
  const size_t total = static_cast<size_t>(p->width) * p->height;
  out->pixels.clear();
  out->pixels.reserve(total);
  // Expands the run pairs: runs {3, A, 2, B} with run_count 2 become A A A B B. run_count counts
  // pairs, hence the index 2 * r.
  for (int r = 0; r < p->run_count; ++r)
    out->pixels.insert(out->pixels.end(), p->runs[2 * r], p->runs[2 * r + 1]);
  // The compiler checks the sizes; keep the record whole whatever the table says.
  out->pixels.resize(total, kResTransparent);
  return true;
}

}  // namespace

char* xvt_res_get_str(long id, char* buf, long size) {
  if (!buf || size < 1) return nullptr;
  const StrEntry* e = findString(id);
  if (!e) {
    buf[0] = '\0';
    return nullptr;
  }
  // Leaves room for the NUL: a text of 8 bytes and a size of 5 copy 4 bytes and put the NUL in
  // buf[4]. Texts are single-byte Windows-1252, so a cut never splits a character.
  size_t n = e->length < static_cast<size_t>(size - 1) ? e->length : static_cast<size_t>(size - 1);
  std::memcpy(buf, e->text, n);
  buf[n] = '\0';
  return buf;
}

// Hands out the table's text without copying it, so it is neither cut to a buffer size nor to be
// freed.
const char* ResStringText(long id, size_t* length) {
  const StrEntry* e = findString(id);
  if (length) *length = e ? e->length : 0;
  return e ? e->text : nullptr;
}

XvtMenuBar* xvt_res_get_menu(long id) {
  for (size_t k = 0; k < kMenuBarCount; ++k) {
    const MenuBarEntry& b = kMenuBars[k];
    if (b.id != id) continue;
    auto* bar = new XvtMenuBar;
    bar->id = b.id;
    copyMenuNodes(b.first_menu, b.menu_count, bar->menus);
    // All bars share one accelerator table; each bar owns the slice of accel_count entries
    // starting at first_accel.
    for (int a = 0; a < b.accel_count; ++a) {
      const AccelEntry& e = kAccels[b.first_accel + a];
      bar->accels.push_back(XvtAccel{e.key, e.modifiers, e.tag});
    }
    return bar;
  }
  return nullptr;
}

void xvt_res_free_menu(XvtMenuBar* bar) { delete bar; }

XvtWinDef* xvt_res_get_win_def(long id) {
  for (size_t k = 0; k < kWinCount; ++k) {
    const WinEntry& w = kWins[k];
    if (w.id != id) continue;
    // Two entries more than there are controls: the window in front and the end mark behind. With
    // 3 controls the array has 5 entries: 0 is the window, 1 to 3 are controls, 4 is W_NONE.
    auto* defs = new XvtWinDef[static_cast<size_t>(w.ctl_count) + 2];
    defs[0].kind = w.kind;
    defs[0].rect = rectOf(w.top, w.left, w.bottom, w.right);
    defs[0].text = w.text;
    defs[0].id = w.id;
    defs[0].flags = w.flags;
    defs[0].menubar = w.menubar;
    for (int c = 0; c < w.ctl_count; ++c) {
      const CtlEntry& e = kCtls[w.first_ctl + c];
      XvtWinDef& d = defs[c + 1];
      d.kind = e.kind;
      d.rect = rectOf(e.top, e.left, e.bottom, e.right);
      d.text = e.text;
      d.id = e.id;
      d.flags = e.flags;
      d.icon = e.icon;
    }
    defs[w.ctl_count + 1].kind = W_NONE;
    return defs;
  }
  return nullptr;
}

// Pairs with the new[] in xvt_res_get_win_def, so it must get the pointer to entry 0, not one to a
// control.
void xvt_res_free_win_def(XvtWinDef* defs) { delete[] defs; }

bool ResPictureGet(long id, ResPicture* out) { return fillPicture(findPicture(id), out); }

bool ResPictureGetNamed(const char* name, ResPicture* out) {
  if (!name) return false;
  // Pictures without a name are passed over before the comparison.
  for (size_t k = 0; k < kPictureCount; ++k)
    if (kPictures[k].name && mystricmp(kPictures[k].name, name) == 0)
      return fillPicture(&kPictures[k], out);
  return false;
}

const unsigned char* ResBuiltinLoad(const char* name, long* length) {
  // Cleared before any test, so every path that returns null also reports a length of 0.
  if (length) *length = 0;
  if (!name || !*name) return nullptr;
  for (size_t k = 0; k < kVelmCount; ++k) {
    if (mystricmp(kVelm[k].name, name) == 0) {
      if (length) *length = static_cast<long>(kVelm[k].length);
      return kVelm[k].bytes;
    }
  }
  return nullptr;
}

// Gives the ids in table order; nothing is sorted here.
std::vector<long> ResStringIds() {
  std::vector<long> ids;
  for (size_t k = 0; k < kStringCount; ++k) ids.push_back(kStrings[k].id);
  return ids;
}

std::vector<long> ResMenuBarIds() {
  std::vector<long> ids;
  for (size_t k = 0; k < kMenuBarCount; ++k) ids.push_back(kMenuBars[k].id);
  return ids;
}

std::vector<long> ResWindowIds() {
  std::vector<long> ids;
  for (size_t k = 0; k < kWinCount; ++k) ids.push_back(kWins[k].id);
  return ids;
}

std::vector<long> ResPictureIds() {
  std::vector<long> ids;
  for (size_t k = 0; k < kPictureCount; ++k) ids.push_back(kPictures[k].id);
  return ids;
}

// The names point into the table and stay valid for the whole run.
std::vector<const char*> ResBuiltinNames() {
  std::vector<const char*> names;
  for (size_t k = 0; k < kVelmCount; ++k) names.push_back(kVelm[k].name);
  return names;
}
