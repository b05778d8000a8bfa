// View paragraphs: the laid-out form of one paragraph node or table cell,
// with parallel per-line arrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "view/line_arrays.h"
#include "view/page_y.h"
#include "view/table.h"

struct Para;
struct InlineObject;
struct TableMetrics;
struct EmbedObject;
struct View;

// The fields few paragraphs use (embedded objects, the floats of table
// cells, colours, change bars, a table's layout record), kept out of line:
// a page holds tens of thousands of vparas and most would carry them
// unused.
struct VparaRare {
  EmbedObject* embeds = nullptr;
  int16_t embedCount = 0;
  int16_t embedCapacity = 0;
  int32_t background = -1;  // BGCOLOR, -1 none
  int32_t borderColour = -1;
  int32_t borderLight = -1;
  int32_t borderDark = -1;
  int32_t barTopY = 0;
  int32_t barBottomY = 0;
  InlineObject* leftFloats = nullptr;    // placed floats of a table cell
  InlineObject* rightFloats = nullptr;
  InlineObject* pendingFloats = nullptr;  // met on the line being broken, newest first
  TableMetrics* table = nullptr;          // layout record of a TABLE (owned by the vpara)
};

// What a vpara without its own rare record reads.
extern const VparaRare kVparaRareNone;

// The per-line arrays (lineStart, lineY, ... lineFlags) come from
// LineArrays: one block, indexed as vp->lineY[i]. The fields are ordered
// by size so that the record packs without holes: a page holds one per
// paragraph and cell.
struct vpara : LineArrays {
  // The narrow fields first: they fill the tail of LineArrays after its
  // lineCapacity.
  int16_t lineCount = 0;
  int16_t minWidth = 0;
  int16_t maxWidth = 0;
  int16_t firstIndent = 0;
  int16_t leftIndent = 0;
  int16_t spaceBefore = 0;
  int16_t valignOffset = 0;      // a cell's content moved down by its VALIGN
  int16_t prevValignOffset = 0;  // valignOffset when last set
  int16_t objectCount = 0;
  int16_t objectCapacity = 0;
  int16_t column = 0;
  int16_t row = 0;
  int8_t align = 0;   // 0 left, 1 centre, 2 right, 3 justify
  uint8_t flags = 0;  // kVpara* bits
  int32_t height = 0;
  PageY y;
  int32_t itemNumber = 0;  // the list number last drawn for this item
  int32_t tableCell = -1;  // index in its table's cell list, -1 none
  vpara* next = nullptr;
  vpara* parent = nullptr;
  Para* para = nullptr;
  vpara* firstChild = nullptr;
  InlineObject* objects = nullptr;
  std::unique_ptr<VparaRare> rareFields;  // null until a rare field is set

  // The rare fields for reading: the shared defaults when none were set.
  const VparaRare& rare() const { return rareFields ? *rareFields : kVparaRareNone; }
  // The rare fields for writing, made on first use.
  VparaRare& rareMut() {
    if (!rareFields) rareFields = std::make_unique<VparaRare>();
    return *rareFields;
  }
  // A TABLE's layout record, null for other vparas and before layout.
  TableMetrics* Table() const { return rareFields ? rareFields->table : nullptr; }
  void SetTable(TableMetrics* m);
  // The floats met on the line being broken, newest first.
  InlineObject* PendingFloats() const { return rareFields ? rareFields->pendingFloats : nullptr; }
  void SetPendingFloats(InlineObject* first);
};

// Sets one rare field; a default value on a vpara without a rare record
// leaves it without one.
template <typename T, typename V>
void VparaSetRare(vpara* vp, T VparaRare::*field, V value) {
  const T v = static_cast<T>(value);
  if (vp->rareFields || v != kVparaRareNone.*field) vp->rareMut().*field = v;
}

// A page holds one record per paragraph and cell: keep it in the allocator's
// 112-byte size class.
static_assert(sizeof(void*) != 8 || sizeof(vpara) <= 104);

inline void vpara::SetTable(TableMetrics* m) { VparaSetRare(this, &VparaRare::table, m); }
inline void vpara::SetPendingFloats(InlineObject* first) { VparaSetRare(this, &VparaRare::pendingFloats, first); }

// The border colours a vpara draws with, -1 none.
struct VparaBorderColours {
  int32_t colour = -1;
  int32_t light = -1;
  int32_t dark = -1;
};
// A table's or any vpara's own; a table part without colours of its own
// takes those of the nearest enclosing part that has them, else its
// table's, and keeps no record for them.
VparaBorderColours VparaBorders(const vpara* vp);

// vpara flags.
constexpr uint32_t kVparaCentring = 1u << 0;  // holds a centring item
constexpr uint32_t kVparaNowrap = 1u << 1;
constexpr uint32_t kVparaRemeasure = 1u << 3;
constexpr uint32_t kVparaRedraw = 1u << 4;
constexpr uint32_t kVparaOwnBorders = 1u << 5;  // a table part with border colours of its own
// The flags field holds eight bits.
static_assert(kVparaOwnBorders <= 0x80u);

// lineFlags bits.
constexpr uint8_t kLineChangeBar = 1u << 0;
constexpr uint8_t kLineChangeBarDrawn = 1u << 1;  // kept by the drawing code

// The layout record of a TABLE (TableMetrics) is in table.h.

// Most lines one view paragraph holds; the 16-bit count never wraps.
constexpr int kVparaMaxLines = 32000;

// Appends a line beginning at `start` at height `lineY`; false (and nothing
// added) when the paragraph already holds the most lines.
bool VparaAddLine(vpara* vp, const char* start, int32_t lineY);
// Both ends of line k (0-based): its start and the next line's start, or
// the end of the paragraph's text for the last line.
void VparaLineSpan(const vpara* vp, int line, const char** start, const char** end);
// Grows every line array together by 10 when `line` reached lineCapacity;
// false when the paragraph already holds the most lines.
bool VparaGrowLines(int line, vpara* vp);
// Shrinks the line arrays to the lines the paragraph holds (at least one).
void VparaTrimLines(vpara* vp);
// Frees a vpara chain with its children, inline objects and tables.
void VparaFreeList(View* view, vpara* first);

// Spare records: a released vpara is kept for the next layout to take
// again; the idle pass frees kVparaSparesPerPass of them a call.
constexpr int kVparaSparesPerPass = 20;
vpara* VparaTake();  // a fresh record, null when out of memory
void VparaPutSpare(vpara* vp);
void VparaFreeSpare();
size_t VparaSpareCount();
// The slabs records are cut from; one goes back to the allocator when all
// its records are freed.
size_t VparaSlabCount();
