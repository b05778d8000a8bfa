// Style sheets: how each kind of paragraph and inline text looks, the
// built-in "Normal" sheet, and the style file (reader and writer).
#pragma once
#include <cstdint>
#include <string>

#include "platform/toolkit/xvt_types.h"

// One word shared by fonts and the style stack.
constexpr uint32_t kStyleBold = 0x1;
constexpr uint32_t kStyleItalic = 0x2;
constexpr uint32_t kStyleFileUnderline = 0x10;  // how the style file writes an underline
constexpr uint32_t kStyleDashedUnderline = 0x8000;
constexpr uint32_t kStyleSubscript = 0x10000;
constexpr uint32_t kStyleSuperscript = 0x20000;
constexpr uint32_t kStyleUnderline = 0x40000;
constexpr uint32_t kStyleStrike = 0x80000;
constexpr uint32_t kStyleChangeBars = 0x100000;

constexpr int kParaStyleCount = 15;
constexpr int kCharStyleCount = 19;
constexpr int kListLevels = 4;

// Sheet flags.
constexpr uint32_t kSheetChanged = 0x1;
constexpr uint32_t kSheetRelayout = 0x2;
constexpr uint32_t kSheetNew = 0x4;
constexpr uint32_t kSheetFetchStarted = 0x8;

struct ImageCacheEntry;  // owned by the image subsystem

struct ParagraphStyle {
  XvtFont font = nullptr;  // owned
  int32_t spaceBefore = 0;  // points
  int32_t firstIndent = 0;  // points
  int32_t leftIndent = 0;   // points
  int32_t align = 0;        // 0 left, 1 centre, 2 right, 3 justify
  char* colour = nullptr;   // owned, or null
};

struct CharacterStyle {
  uint32_t styleBits = 0;
  XvtFont font = nullptr;  // owned, or null
  char* colour = nullptr;  // owned, or null
};

struct ListLevelStyle {
  int32_t bulletKind = 0;  // 0 disk, 1 square, 2 circle, 3 square outline
  char* bulletImageUrl = nullptr;  // owned, or null
  ImageCacheEntry* bulletImage = nullptr;
};

struct StyleSheet {
  char* path = nullptr;  // owned
  ParagraphStyle paraStyles[kParaStyleCount];
  CharacterStyle charStyles[kCharStyleCount];
  int32_t listNumberKinds[kListLevels] = {};
  ListLevelStyle listLevels[kListLevels];
  int32_t listSpacing[4] = {};  // first indent, left indent, above list, above item (points)
  int16_t hrSpaceAbove = 0;     // points
  int16_t hrSpaceBelow = 0;     // pixels
  char* hrImageUrl = nullptr;   // owned, or null
  ImageCacheEntry* hrImage = nullptr;
  uint32_t flags = 0;
  StyleSheet* next = nullptr;
};

// Paragraph style indices.
enum ParaStyleIndex {
  kParaNormal = 0, kParaHeader1, kParaHeader2, kParaHeader3, kParaHeader4, kParaHeader5,
  kParaHeader6, kParaBlockQuote, kParaPre, kParaDivision, kParaListing, kParaAddress,
  kParaTableEntry, kParaTableHeading, kParaCenter
};

// File keys of the paragraph and character styles, in index order.
extern const char* const kParaStyleKeys[kParaStyleCount];
extern const char* const kCharStyleKeys[kCharStyleCount];

// The preferred normal and fixed fonts the built-in sheet is made from.
struct StyleFontPrefs {
  std::string normalFamily = "Times New Roman";
  long normalSize = 12;
  std::string fixedFamily = "Courier New";
  long fixedSize = 10;
};
StyleFontPrefs& StylePrefs();

StyleSheet* BuiltinStyleSheet();
extern StyleSheet* DefaultStyleSheet;
extern StyleSheet* CurrentStyleSheet;

// Start-up: names and fills the built-in sheet; reads `path` (when given) as
// the sheet new pages use.
void StyleInit(const char* path);
void StyleBuiltinDefaults(StyleSheet* sheet);
// Applies the preferred fonts to the built-in sheet (heading sizes stay).
void StyleBuiltinSetFonts();
// A new sheet, a copy of the built-in one, appended to the list.
StyleSheet* StyleSheetNew(const char* path, XvtWindow win);
// Reads a style file into `sheet` (or a new sheet when null). Returns the
// sheet, or null with a message when the file cannot be read or is no style.
StyleSheet* StyleSheetRead(const char* path, XvtWindow win, StyleSheet* sheet, const char* referer);
// The same over bytes already in memory (`name` is shown in messages).
// Returns false (with a message) when the text is no style; `sheet` is then
// unchanged.
bool StyleSheetReadText(StyleSheet* sheet, const char* name, const char* text, size_t len);
// The style file text of a sheet.
std::string StyleSheetWriteText(const StyleSheet* sheet);
// Writes the sheet to a local file, replacing it only once the new file is
// complete. Returns 1, or 0 (with a message) on failure. Clears bit 0 of
// flags on success.
int StyleSheetWriteFile(const char* path, StyleSheet* sheet);
StyleSheet* StyleSheetFind(const char* styleUrl, const char* base, const char* secondBase);
StyleSheet* StyleSheetGet(const char* styleUrl, const char* base, const char* secondBase);
// Takes a sheet out of the list and frees it (never the built-in sheet).
void StyleSheetUnload(StyleSheet* sheet);
void StyleSheetUnloadPath(const char* path);
bool StyleSheetUsesImage(const StyleSheet* sheet, const ImageCacheEntry* entry);
void StyleFreeAll();

// Hooks for the layers above: fetching a sheet named by a network URL, and
// re-pointing documents and views before a sheet goes. Unset hooks refuse.
using StyleMapFetchHook = bool (*)(StyleSheet* sheet, const char* url, const char* referer);
using StyleSheetGoingHook = void (*)(StyleSheet* going, StyleSheet* replacement);
void StyleSetHooks(StyleMapFetchHook fetch, StyleSheetGoingHook going);

// The page windows belong to the shell: it lays out again the views that
// display with a sheet (refresh), and those whose sheet is flagged with bit 1
// of flags (apply). Unset hooks say so in the debug log and do nothing.
using StyleViewsHook = void (*)(StyleSheet* sheet);
void StyleSetViewHooks(StyleViewsHook refresh, StyleViewsHook apply);
// Every view that displays with the sheet is laid out again and redrawn.
void StyleSheetRefreshViews(StyleSheet* sheet);
// Every view whose sheet has kSheetRelayout set is laid out again; then the
// flag of CurrentStyleSheet is cleared.
void StyleSheetApply();

// Writing a sheet next to a page, copying its pictures there first. The
// naming and copying services belong to the shell; unset hooks make the
// copy fail (result 0).
// SaveAsLocalName: a local name (owned by the caller, myfree) for the
// picture next to `destUrl`, or null to skip it.
using StyleSaveAsLocalNameHook = char* (*)(const char* pictureUrl, const char* destUrl, void* context);
// CopyURL: copies `from` to `to`; a result below 1 ends the write.
using StyleCopyUrlHook = int (*)(const char* from, const char* to, void* context);
void StyleSetPictureHooks(StyleSaveAsLocalNameHook name, StyleCopyUrlHook copy);
// Writes the sheet to `destPath` (copying pictures first when asked).
// Returns 1, or the failing copy's result, or 0 when writing failed.
int StyleSheetWrite(const char* destPath, StyleSheet* sheet, bool copyPictures, void* context);
// Whether a local picture name stays inside the destination's folder.
bool StyleLocalNameIsSafe(const char* name);
