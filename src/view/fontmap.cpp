// Family mapping, the installed-family list and the FONT FACE cache.
#include "view/fontmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// Null until FontFamilyList fills it, once; the vector is not changed after that, so the c_str
// pointers handed out from it stay good.
std::vector<std::string>* families = nullptr;
XvtWindow junkWindow = NULL_WIN;

// None means no pattern was matched; FontFamilyMap then falls back to courier, as it does for
// Mono.
enum class FaceClass { None, Serif, Sans, Mono };

// Rows are tried from the top and the first hit wins, so a longer name must stand before one it
// contains: "lucidatypewriter" before "lucida", "sans-serif" before "serif".
struct Pattern {
  const char* text;
  FaceClass cls;
  // Style bits added to the caller's when this row is hit, even if a generic family ends up being
  // used.
  uint32_t bits;
  // False skips the search for an installed family containing the text and leaves the choice to
  // the generic family of the class.
  bool seekReplacement;
  // Compares the whole name; as a substring, "Roman" would also hit any longer name containing it.
  bool onlyWhenEqual;
};

// Read down the first pair of columns of the table, then the second, then the third.
constexpr Pattern kPatterns[] = {
    {"Century Sch", FaceClass::Serif, 0, true, false},
    {"Avant Garde", FaceClass::Sans, 0, true, false},
    {"Bookman", FaceClass::Serif, 0, true, false},
    {"NHelvetica", FaceClass::Sans, 0, true, false},
    {"Helvetica", FaceClass::Sans, 0, true, false},
    {"Palatino", FaceClass::Serif, 0, true, false},
    {"times", FaceClass::Serif, 0, true, false},
    {"Courier", FaceClass::Mono, 0, true, false},
    {"Zapf Chancery", FaceClass::Serif, 0x2, true, false},
    {"lucidatypewriter", FaceClass::Mono, 0, true, false},
    {"lucidabright", FaceClass::Serif, 0, true, false},
    {"lucida", FaceClass::Sans, 0, true, false},
    {"charter", FaceClass::Serif, 0, true, false},
    {"terminal", FaceClass::Mono, 0, true, false},
    {"Chicago", FaceClass::Sans, 0x1, true, false},
    {"Monaco", FaceClass::Mono, 0, true, false},
    {"New York", FaceClass::Serif, 0, false, false},
    {"Geneva", FaceClass::Sans, 0, false, false},
    {"Arial", FaceClass::Sans, 0, true, false},
    {"Impact Bold", FaceClass::Sans, 0x1, true, false},
    {"MS Sans Serif", FaceClass::Sans, 0, true, false},
    {"Book Rounded", FaceClass::Serif, 0, true, false},
    {"Book Antiqua", FaceClass::Serif, 0, true, false},
    {"Footlight MT Light", FaceClass::Serif, 0, true, false},
    {"MS Linedraw", FaceClass::Serif, 0, true, false},
    {"MS Serif", FaceClass::Serif, 0, true, false},
    {"Roman", FaceClass::Serif, 0, false, true},
    {"Wide Latin", FaceClass::Serif, 0, true, false},
    {"Gothic", FaceClass::Sans, 0, true, false},
    {"Bembo", FaceClass::Serif, 0, true, false},
    {"Bodoni", FaceClass::Serif, 0, true, false},
    {"Caslon", FaceClass::Serif, 0, true, false},
    {"Cheltenham", FaceClass::Serif, 0, true, false},
    {"ChelthmITC", FaceClass::Serif, 0, true, false},
    {"Eurostyle", FaceClass::Sans, 0, true, false},
    {"Futura", FaceClass::Sans, 0, true, false},
    {"Galliard", FaceClass::Serif, 0, true, false},
    {"Garamond", FaceClass::Serif, 0, true, false},
    {"Gill Sans", FaceClass::Sans, 0, true, false},
    {"Goudy", FaceClass::Serif, 0, true, false},
    {"Grotesque", FaceClass::Serif, 0, true, false},
    {"Melior", FaceClass::Serif, 0, true, false},
    {"Optima", FaceClass::Sans, 0, true, false},
    {"Univers", FaceClass::Sans, 0, true, false},
    {"sans-serif", FaceClass::Sans, 0, true, false},
    {"serif", FaceClass::Serif, 0, true, false},
    {"cursive", FaceClass::Serif, 0x2, true, false},
    {"monospace", FaceClass::Mono, 0, true, false},
};

// Keyed by the face name as asked for, not by the family it mapped to. The entry owns both its
// name and its font.
struct FaceCacheEntry {
  char* name = nullptr;
  XvtFont font = nullptr;
  int32_t styleBits = 0;
  // Nonzero lets FontFaceList stop at this name before reaching the end of a list.
  int32_t exact = 0;
  FaceCacheEntry* next = nullptr;
};
FaceCacheEntry* faceBuckets[26] = {};

// Anything outside a to z is clamped: a digit or an empty name lands in bucket 0, "{" in bucket
// 25. The cast keeps bytes above 127 from reaching tolower as negative values.
int BucketOf(const char* name) {
  int c = std::tolower(static_cast<unsigned char>(name[0]));
  if (c < 'a') c = 'a';
  if (c > 'z') c = 'z';
  return c - 'a';
}

// The match is case-sensitive although the bucket is not, so "Arial" and "arial" share bucket 0
// but are separate entries.
FaceCacheEntry* CacheFind(const char* name) {
  for (FaceCacheEntry* e = faceBuckets[BucketOf(name)]; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// With mapped set, gives the family the toolkit settled on, so the font must have been through
// xvt_font_map first.
std::string Family(XvtFont f, bool mapped) {
  char buf[300] = "";
  if (mapped)
    xvt_font_get_family_mapped(f, buf, sizeof buf);
  else
    xvt_font_get_family(f, buf, sizeof buf);
  return buf;
}

// Returns the first match in sorted order, as a pointer into the family list. An empty part
// matches the first family.
const char* FirstInstalledContaining(const char* part) {
  FontFamilyList();
  for (const std::string& fam : *families)
    if (FontNameContains(fam.c_str(), part)) return fam.c_str();
  return nullptr;
}

long IgnoreEvents(XvtWindow, XvtEvent*) { return 0; }

}  // namespace

// Ignores case and spaces on both sides: "MS Sans Serif" becomes "mssansserif" and contains "Sans
// Serif". An empty part is found in any name; a null argument gives false.
bool FontNameContains(const char* name, const char* part) {
  if (!name || !part) return false;
  std::string a, b;
  for (const char* p = name; *p; ++p)
    if (*p != ' ') a += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  for (const char* p = part; *p; ++p)
    if (*p != ' ') b += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return a.find(b) != std::string::npos;
}

int FontFamilyList() {
  if (families) return static_cast<int>(families->size());
  families = new std::vector<std::string>;
  std::vector<const char*> names(400);
  long n = xvt_fmap_get_families(StyleGetJunkWindow(), names.data(), 400);
  // A count of exactly 400 may mean the list was cut off, so it is fetched again with room for
  // 1600.
  if (n == 400) {
    names.resize(1600);
    n = xvt_fmap_get_families(StyleGetJunkWindow(), names.data(), 1600);
  }
  for (long i = 0; i < n; ++i) {
    if (!names[i]) continue;
    std::string s = names[i];
    // The sort compares bytes, which would put lowercase names after "Z"; raising the first letter
    // keeps them among the others.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
    families->push_back(s);
  }
  std::sort(families->begin(), families->end());
  return static_cast<int>(families->size());
}

const char* FontFamilyListName(int index) {
  FontFamilyList();
  if (index < 0 || index >= static_cast<int>(families->size())) return nullptr;
  return (*families)[index].c_str();
}

// Made on first need and again if the window has since become invalid. Without a task window
// nothing is stored, so the next call tries again.
XvtWindow StyleGetJunkWindow() {
  if (junkWindow && xvt_vobj_is_valid(junkWindow)) return junkWindow;
  junkWindow = NULL_WIN;
  XvtWindow task = xvt_app_get_task_win();
  if (!task) return NULL_WIN;  // fonts map the same without it
  XvtRect r;
  r.top = -2;
  r.left = -2;
  r.bottom = 1;
  r.right = 1;
  junkWindow = xvt_win_create(W_DOC, &r, "Junk", 0, task, 2064, IgnoreEvents, 0);
  return junkWindow;
}

// Changes the font in place, in up to three attempts: the family as requested, an installed family
// with a similar name, then a generic one. A null font leaves both outputs untouched.
void FontFamilyMap(XvtFont font, uint32_t* styleBits, int* exact) {
  int exactLocal = 1;
  uint32_t bits = 0;
  if (!font) return;
  FontFamilyList();
  XvtWindow junk = StyleGetJunkWindow();
  xvt_font_map(font, junk);
  const std::string requested = Family(font, false);
  const std::string mapped = Family(font, true);
  // "Courier" mapped to "Courier New" passes here, and Helvetica served by Arial counts as exact
  // too. The style bits are left alone.
  if (FontNameContains(mapped.c_str(), requested.c_str()) ||
      (mystricmp(requested.c_str(), "helvetica") == 0 && mystricmp(mapped.c_str(), "Arial") == 0)) {
    if (exact) *exact = 1;
    return;
  }
  std::string family = requested;
  FaceClass cls = FaceClass::None;
  const char* replacement = FirstInstalledContaining(requested.c_str());
  // The table is consulted only when no installed family contains the requested name.
  if (!replacement) {
    for (const Pattern& p : kPatterns) {
      const bool hit = p.onlyWhenEqual ? mystricmp(requested.c_str(), p.text) == 0
                                       : FontNameContains(requested.c_str(), p.text);
      if (!hit) continue;
      cls = p.cls;
      bits = p.bits;
      if (p.seekReplacement) replacement = FirstInstalledContaining(p.text);
      break;
    }
  }
  if (replacement) {
    family = replacement;
    xvt_font_set_family(font, family.c_str());
    xvt_font_map(font, junk);
  }
  // A replacement that maps properly still counts as exact: "Helvetica Narrow" served by an
  // installed "Helvetica" reports 1.
  if (!FontNameContains(Family(font, true).c_str(), family.c_str())) {
    exactLocal = 0;
    const char* generic = "courier";
    if (cls == FaceClass::Serif) generic = "times";
    if (cls == FaceClass::Sans) generic = FirstInstalledContaining("helvetica") ? "helvetica" : "Arial";
    xvt_font_set_family(font, generic);
    xvt_font_map(font, junk);
  }
  // For "Zapf Chancery" with nothing similar installed, the font becomes times, 0x2 is added here
  // and exact is 0.
  if (styleBits) *styleBits |= bits;
  if (exact) *exact = exactLocal;
}

// Takes the first name in the comma-separated list that is cached as exact or installed; the last
// name is used untested if none before it qualifies. The font belongs to the cache, so callers
// must not destroy it. Unlike FontFamilyMap, this overwrites *styleBits.
XvtFont FontFaceList(const char* faceText, uint32_t* styleBits) {
  if (!faceText) faceText = "";
  FontFamilyList();
  std::string chosen;
  bool haveChoice = false;
  const char* p = faceText;
  std::string last;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* comma = std::strchr(p, ',');
    if (!comma) {
      last = p;
      break;
    }
    std::string name(p, comma);
    // An inexact entry does not end the search by itself, since a later name may be a better
    // match.
    if (FaceCacheEntry* e = CacheFind(name.c_str()); e && e->exact) {
      if (styleBits) *styleBits = static_cast<uint32_t>(e->styleBits);
      return e->font;
    }
    // The empty check matters for lists such as "a,,b": an empty name would match the first
    // installed family.
    if (!name.empty() && FirstInstalledContaining(name.c_str())) {
      chosen = name;
      haveChoice = true;
      break;
    }
    p = comma + 1;
  }
  if (!haveChoice) chosen = last;
  // Catches the last name and inexact entries, so each chosen name is mapped only once.
  if (FaceCacheEntry* e = CacheFind(chosen.c_str())) {
    if (styleBits) *styleBits = static_cast<uint32_t>(e->styleBits);
    return e->font;
  }
  auto* e = new FaceCacheEntry;
  e->name = mystrdup(chosen.c_str());
  e->font = xvt_font_create();
  xvt_font_set_family(e->font, chosen.c_str());
  uint32_t bits = 0;
  int exact = 0;
  FontFamilyMap(e->font, &bits, &exact);
  e->styleBits = static_cast<int32_t>(bits);
  e->exact = exact;
  const int b = BucketOf(e->name);
  e->next = faceBuckets[b];
  faceBuckets[b] = e;
  if (styleBits) *styleBits = bits;
  return e->font;
}

// Every font FontFaceList has returned becomes invalid here. The buckets end up null, so the cache
// can be filled again; the family list and the junk window are kept.
void FontFaceCacheFree() {
  for (FaceCacheEntry*& head : faceBuckets) {
    while (head) {
      FaceCacheEntry* e = head;
      // The head is moved on before the entry is deleted, because the link lives inside it.
      head = e->next;
      xvt_font_destroy(e->font);
      myfree(e->name);
      delete e;
    }
  }
}
