// The Display Control table of a MiniWeb: rows of MIME patterns that hide
// kinds of parts from its window (with the hide-external and hide-ghost
// flags), and applying it to the parts' hidden flags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "miniweb/miniweb.h"

constexpr uint32_t kFilterHidden = 0x1;
constexpr uint32_t kFilterBuiltIn = 0x2;
constexpr uint32_t kFilterCatchAll = 0x4;

struct DisplayFilterRow {
  std::string pattern;  // empty for a separator row
  std::string label;
  uint32_t flags = 0;
  bool separator() const { return pattern.empty(); }
};

struct DisplayFilter {
  std::vector<DisplayFilterRow> rows;
};

// The MiniWeb's table, made with the nine built-in rows when it has none.
DisplayFilter* DisplayFilterEnsure(MiniWebDoc* mw);
void DisplayFilterFree(MiniWebDoc* mw);
// The first row whose label or pattern is the text (at most 80 bytes of it), or -1.
int DisplayFilterFind(const MiniWebDoc* mw, const char* text);
// A hidden row of the user's for the text, before the trailing built-in
// rows but not above the eighth; its index, or -1 when the text is empty or
// already names a row.
int DisplayFilterAdd(MiniWebDoc* mw, const char* text);
// Removes a row the user added; false for a built-in row or a bad index.
bool DisplayFilterRemove(MiniWebDoc* mw, int index);
// The parts' hidden flags from the table and the hide flags.
void DisplayFilterApply(MiniWebDoc* mw);
// Wildcard match ("*" any run, "?" one byte), ignoring ASCII case.
bool DisplayFilterMatch(const char* pattern, const char* text);
