// Moving text between a page and its HTML source editor: the page written
// in its indented form into the editor's lines with the page selection
// carried over to the matching text, and the editor's text parsed back with
// the source selection carried to the paragraphs the parser builds.
#pragma once
#include <cstdint>
#include <string>

#include "tools/source_edit.h"

struct DocInfo;
struct HtmlDoc;
struct Para;

// A place in the page: a paragraph (by pointer, compared by id) and an
// offset into its tagged text; no paragraph: not known.
struct SrcPagePos {
  const Para* para = nullptr;
  int32_t offset = 0;
};
struct SrcPageSelection {
  SrcPagePos start, end;
  bool caretOnly = true;
};

// Replaces the editor's text by the page's HTML (undo forgotten) and puts
// the selection where `sel` maps to.
void SrcFillFromPage(SourceEditor* ed, DocInfo* doc, const SrcPageSelection& sel);

// What an error handler answers.
enum class SrcErrorAnswer { kIgnore, kAbort, kIgnoreAll };
// Told each parse error with the text the editor selected for it.
using SrcParseErrorFn = SrcErrorAnswer (*)(void* ud, SourceEditor* ed, int code, int arg);

struct SrcParseResult {
  HtmlDoc* doc = nullptr;  // owned by the caller; null when the parser gave nothing
  bool aborted = false;
  int errors = 0;
  // Where the source selection's ends went in the parsed tree.
  Para* startPara = nullptr;
  int32_t startOffset = 0;
  Para* endPara = nullptr;
  int32_t endOffset = 0;
};
// Parses the editor's text. The error handler may be null (errors only counted).
SrcParseResult SrcParseText(SourceEditor* ed, SrcParseErrorFn onError, void* ud);

// The message shown for a parse error: the code's text with the element's
// name ("[error]", "[unknown]", "[end tag]" for the library's own codes).
std::string SrcErrorMessage(int code, int arg);
