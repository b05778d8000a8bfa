// The Display Control table and its application to a MiniWeb's parts.
#include "miniweb/display_filter.h"

#include <cctype>
#include <cstring>

namespace {

// Order matters: DisplayFilterApply walks the rows from the top, so the catch-all comes last, when
// it is known whether a shown row matched. DisplayFilterAdd counts on the first seven rows ending
// with a separator.
const struct {
  const char* pattern;
  const char* label;
  uint32_t flags;
} kBuiltIn[] = {
    {"text/html", "Html files", kFilterBuiltIn},
    {"image/*", "Image files", kFilterBuiltIn},
    {"audio/*", "Audio files", kFilterBuiltIn},
    {"video/*", "Video files", kFilterBuiltIn},
    {"application/x-wendmap", "Image maps", kFilterBuiltIn},
    {"application/x-wendd*", "Sub Webs", kFilterBuiltIn},
    {"", "_________________", kFilterBuiltIn},
    {"", "_________________", kFilterBuiltIn},
    {"*/*", "Anything else", kFilterBuiltIn | kFilterCatchAll},
};

}  // namespace

// Both strings must be used up for a match. With "a*bc" on "abbc", the star first takes nothing,
// "c" fails against the second "b", and the match resumes one byte later with the star holding
// "b", which succeeds.
bool DisplayFilterMatch(const char* p, const char* t) {
  if (!p || !t) return false;
  // Iterative match with one back-track point for the last "*".
  const char *star = nullptr, *resume = nullptr;
  while (*t) {
    if (*p == '*') {
      star = p++;
      resume = t;
    } else if (*p && (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) ==
                                      std::tolower(static_cast<unsigned char>(*t)))) {
      ++p;
      ++t;
    } else if (star) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

DisplayFilter* DisplayFilterEnsure(MiniWebDoc* mw) {
  if (!mw) return nullptr;
  if (!mw->displayFilter) {
    mw->displayFilter = new DisplayFilter;
    for (const auto& r : kBuiltIn) mw->displayFilter->rows.push_back({r.pattern, r.label, r.flags});
  }
  return mw->displayFilter;
}

void DisplayFilterFree(MiniWebDoc* mw) {
  if (!mw) return;
  delete mw->displayFilter;
  mw->displayFilter = nullptr;
}

int DisplayFilterFind(const MiniWebDoc* mw, const char* text) {
  if (!mw || !mw->displayFilter || !text) return -1;
  // Cut at the same 80 bytes as in DisplayFilterAdd, so a long text added twice is recognised as a
  // duplicate.
  const std::string t(text, strnlen(text, 80));
  const auto& rows = mw->displayFilter->rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].label == t || (!rows[i].separator() && rows[i].pattern == t)) return static_cast<int>(i);
  return -1;
}

int DisplayFilterAdd(MiniWebDoc* mw, const char* text) {
  DisplayFilter* f = DisplayFilterEnsure(mw);
  if (!f || !text || !*text || DisplayFilterFind(mw, text) >= 0) return -1;
  const std::string t(text, strnlen(text, 80));
  // Before the trailing built-in rows (the second separator and the catch-all).
  size_t at = f->rows.size();
  while (at > 0 && (f->rows[at - 1].flags & kFilterBuiltIn)) --at;
  // In a fresh table the scan above runs past all nine built-in rows to 0, and this lifts it to 7.
  // The next row added stops the scan at 8, so the user's rows stay in the order they were added.
  if (at < 7) at = 7;  // after the first separator: the user's rows
  f->rows.insert(f->rows.begin() + static_cast<long>(at), DisplayFilterRow{t, t, kFilterHidden});
  return static_cast<int>(at);
}

bool DisplayFilterRemove(MiniWebDoc* mw, int index) {
  if (!mw || !mw->displayFilter) return false;
  auto& rows = mw->displayFilter->rows;
  if (index < 0 || static_cast<size_t>(index) >= rows.size() || (rows[static_cast<size_t>(index)].flags & kFilterBuiltIn))
    return false;
  rows.erase(rows.begin() + index);
  return true;
}

void DisplayFilterApply(MiniWebDoc* mw) {
  if (!mw) return;
  // Cleared before the table is looked at: without a table no part is hidden, whatever the hide
  // flags say.
  for (DocPart* p = mw->firstPart; p; p = p->next) p->flags &= ~kPartHidden;
  if (!mw->displayFilter) return;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    const bool external = p->flags & kPartExternal, ghost = !external && !(p->flags & kPartPresent);
    if ((external && (mw->flags & kMwHideExternal)) || (ghost && (mw->flags & kMwHideGhosts))) {
      p->flags |= kPartHidden;
      continue;
    }
    const char* type = p->mimeType ? p->mimeType : "";
    bool matched = false;
    for (const DisplayFilterRow& r : mw->displayFilter->rows) {
      if (r.separator() || !DisplayFilterMatch(r.pattern.c_str(), type)) continue;
      if (!(r.flags & kFilterHidden)) {
        matched = true;  // a shown kind: later rows may still hide it
        continue;
      }
      if ((r.flags & kFilterCatchAll) && matched) continue;
      p->flags |= kPartHidden;
      break;
    }
  }
}
