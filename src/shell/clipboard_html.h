// HTML source of a page selection, the form other programs take from the
// clipboard (text/html) beside plain text.
#pragma once
#include <cstddef>
#include <string>

// Tagged text as HTML source: characters escaped (&, <, >, byte 160 as
// &nbsp;), each item as its tag with its attribute text; links (A HREF,
// IMG SRC) made absolute against the page at url and base, a local path
// as a file: URL, so they still reach their targets from anywhere.
std::string TaggedToHtmlSource(const char* tagged, size_t len, const char* url, const char* base);
