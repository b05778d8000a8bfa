// Page refreshes: a page's Refresh header or META refresh schedules a fetch
// of its target (or of the page itself) once its delay has passed.
#pragma once
#include <ctime>
#include <string>

struct View;

// Schedules the view's refresh from `text` ("delay" or "delay; URL=target"),
// or, without a text, from the page's first META refresh. A text without a
// delay clears what was scheduled.
void MetaRefreshSet(View* view, const char* text);
// When the view's refresh is due (0: none) and where it goes (tests).
time_t MetaRefreshDeadline(const View* view);
const char* MetaRefreshUrl(const View* view);
// Splits a refresh text: false when it has no delay; otherwise the delay in
// seconds and the target as written ("" for the page itself, at most 254
// characters).
bool MetaRefreshParse(const char* text, long* delay, std::string* target);
// Fetches the window's page again, as the Reload command does.
void PageWindowReload(View* view);
