// Saving a page: one PUT of the written page to the target URL, through the
// request path (the local file handler writes atomically; a server gets an
// HTTP PUT). The completion records the save point or reports the failure
// with the target and the server's own words, and the page stays modified.
#pragma once
#include <cstdint>
#include <string>

struct DocInfo;
struct View;
struct DocStream;

// Formats: 0 HTML, 1 plain text (one line per paragraph), 2 formatted
// text (the view's layout on 80 columns), 3 Java source (plain text as
// "text/java"), 4 RTF, 5 HTML sent to a link service with the field "Url"
// naming the page (its answer goes to the autoLinksAnswer hook; the page
// stays as it was); any other is refused with a message.
// With `wait` the result is whether the request completed, else 0.
// The body's MIME type for a save format; null for a format with no writer.
const char* SaveFormatType(int format);
int PageSaveToURL(DocInfo* doc, const char* url, int writeBase, int wait, View* window, int format);
// One line from a server's answer page (title, headings and text).
std::string ServerErrorSummary(DocStream* stream);
// The same summary from answer bytes (tests).
std::string ServerErrorSummaryText(const std::string& page);
