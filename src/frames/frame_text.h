// The frameset text helpers the frame edits share: ROWS and COLS entries,
// attributes of tag items, and the recorded byte-range replacement.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DocInfo;

namespace frametext {

// The comma-separated entries of a ROWS or COLS text (blanks trimmed, at
// most 40, a trailing comma dropped).
std::vector<std::string> SplitSpec(const std::string& spec);
std::string Join(const std::vector<std::string>& entries);
// The value of the item's attribute (at most 399 bytes), empty when none.
std::string ItemAttr(const char* item, const char* name);
// The item with attribute `name` set to value (dropped when value is null).
std::string ItemWithAttr(const char* item, const char* name, const char* value);
// Replaces bytes [start, end) of the frameset text by n bytes and records
// the old ones for undo (kind 25, no refresh flag); the trees are left for
// the caller to rebuild.
bool ReplaceRaw(DocInfo* page, int32_t start, int32_t end, const char* bytes, int32_t n);

}  // namespace frametext
