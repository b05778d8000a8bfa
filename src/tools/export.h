// Saving a page as text: formatted text on an 80-column page (the view's
// layout: indents, list bullets and numbers, alignment, placeholders for
// images, form controls and rules), plain text (the paragraphs' text), and
// Rich Text Format through the page view's own style machinery.
//
// Every writer stops at the first byte the sink refuses and returns 0; 1
// when every byte went out.
#pragma once
#include <string>

struct DocInfo;
struct View;
struct vpara;

// The byte sink: non-zero (or -1) on failure.
using ExportSink = int (*)(void* data, int c);

int TextWritePlain(DocInfo* page, bool crlf, ExportSink sink, void* data);
int TextWriteFormatted(DocInfo* page, bool crlf, ExportSink sink, void* data, View* view);
int RtfWritePage(DocInfo* page, bool crlf, ExportSink sink, void* data, View* view);

// Where "Save Failed!" goes when the RTF sink refuses a byte (the shell
// installs its note box); without one it goes to the standard error.
using ExportNoteHook = void (*)(const char* text);
void ExportSetNoteHook(ExportNoteHook hook);

// The placeholder text of a visible tag item in formatted text ("" for none).
std::string TextItemPlaceholder(const char* item);
// A layout length in pixels as columns of 5 points.
int TextColumns(const View* view, int pixels);

// The writers into a string (tests and tools).
std::string TextPlainString(DocInfo* page, bool crlf);
std::string TextFormattedString(DocInfo* page, bool crlf, View* view);
std::string RtfString(DocInfo* page, bool crlf, View* view);
