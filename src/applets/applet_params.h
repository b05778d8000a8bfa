// Applet parameters: the descriptions of an applet's parameters (a
// ".param" file beside the class, or the getParameter names of its Java
// source), their pages in the parameter dialog, and the merge with the
// Applet dialog's list of NAME=VALUE entries and back. Inserting the APPLET
// element with its PARAM children as one undo step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct View;

enum ParamKind : int32_t {
  kParamText = 0,
  kParamChoice = 1,
  kParamImageUrl = 2,
  kParamUrl = 3,
  kParamTitle = 4,
  kParamTextLine = 5,
  kParamPageBreak = 6,
};

constexpr uint32_t kParamMarked = 1u << 0;  // in the page's list, not in the description
constexpr uint32_t kParamCopy = 1u << 1;    // copy the image next to the page

struct ParamEntry {
  std::string name;
  bool hasValue = false;
  std::string value;
  std::vector<std::string> choices;
  bool hasType = false;
  std::string type;
  uint32_t flags = 0;
  ParamKind kind = kParamText;
};

// One entry of the Applet dialog's parameter list: "name=value" or a name
// alone, with its type (none for a plain VALUE, empty for a VALUEREF
// without TYPE, else the TYPE).
struct AppletListEntry {
  std::string text;
  bool hasType = false;
  std::string type;
};

// Reads a parameter file (lines of at most 699 characters).
std::vector<ParamEntry> AppletParamFileRead(const std::string& text);
// The parameter names a Java source asks for, once each, a page break
// before every ninth.
std::vector<ParamEntry> AppletJavaScan(const std::string& source);

// The entries shown on dialog page `page` (from 0): indexes into `entries`
// between the page's break and the next, up to the first marked entry.
std::vector<int> AppletParamPage(const std::vector<ParamEntry>& entries, int page);
int AppletParamPageCount(const std::vector<ParamEntry>& entries);
// The dialog page's title: the last title entry of the page, else
// "Parameters for " and the class's base name.
std::string AppletParamPageTitle(const std::vector<ParamEntry>& entries, int page, const std::string& classBase);
// Whether the run shows a Retain check box (the list had entries the
// description does not name).
bool AppletParamHasMarked(const std::vector<ParamEntry>& entries);

// Before the dialog: Name, Width and Height take the Applet dialog's
// fields; the list's values replace the described ones, and list entries
// no description names are appended, marked.
void AppletParamMerge(std::vector<ParamEntry>* entries, const std::vector<AppletListEntry>& list,
                      const std::string& name, const std::string& width, const std::string& height);
// After OK: the list made again from the entries (marked ones only with
// Retain).
std::vector<AppletListEntry> AppletParamWriteBack(const std::vector<ParamEntry>& entries, bool retain);

// ---- Image parameters ----------------------------------------------------------

struct MiniWebDoc;
// What becomes of an image parameter's picture: copied next to the page
// under its base name (made a valid name for the page's MiniWeb) when it
// lies elsewhere and is to be copied, or is a local picture of a page on a
// server; the parameter then names the copy. Nothing is copied otherwise.
struct AppletImageCopy {
  bool copy = false;
  std::string source, dest;  // resolved; dest in the page's folder
  std::string value;         // what the parameter says afterwards
};
AppletImageCopy AppletParamImageCopyPlan(const char* pageUrl, const char* pageBase, const std::string& value,
                                         bool copyFlag, MiniWebDoc* miniWeb);
// Before the entries are written back: every image parameter that is kept
// is copied as planned (through the request layer, which reports its own
// failures) and takes its copy's name.
void AppletParamCopyImages(View* view, std::vector<ParamEntry>* entries, bool retain);

// ---- Insertion ------------------------------------------------------------------

struct AppletFields {
  std::string classUrl;  // field 6
  std::string name;
  std::string width;
  std::string height;
  int align = 2;  // 0 Top, 1 Middle, 2 Bottom, 3 Left, 4 Right
  std::vector<AppletListEntry> params;
};

// Whether a width or height field may be written: empty, or beginning
// (after white space and a sign) with a decimal number of at least 1.
bool AppletSizeFieldOk(const std::string& text);
// The APPLET start item and its PARAM items (each after a line feed).
std::string AppletStartItems(const AppletFields& f);

enum class AppletInsertResult { kDone, kRefused, kSpansParagraphs, kBadWidth, kBadHeight, kNoClass };
// Writes the APPLET element at the selection (or replaces the APPLET
// element the selection covers, keeping its content) as one undo step.
AppletInsertResult AppletInsert(View* view, const AppletFields& f);
