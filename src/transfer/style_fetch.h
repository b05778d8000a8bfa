// A page's own style sheet named by a network URL: fetched once through the
// page-fetch machinery, read into its sheet when it arrives, and the views
// that display with it laid out again. An answer that is no style sheet
// says so and the sheet goes, so the pages keep the default look.
#pragma once
#include <cstdint>

struct CrudDocInfo;
struct DocStream;
struct FetchJob;
struct StyleSheet;
struct View;

// Fetches the sheet's URL once (bit 3 of its flags records that the fetch
// was started). The referer is the given text, else the URL of the
// window's page, else "Brelvo Load Style Map".
void StyleMapFetch(StyleSheet* sheet, View* window, const char* referer);
// The fetcher the style layer calls for a sheet named by a network URL
// (its flag already set); false when no request could be made.
bool StyleMapFetchStart(StyleSheet* sheet, const char* url, const char* referer);

// The completion of a style-sheet job (the job's `style` is set): a 2xx
// "application/x-wendstyle" answer is read into the sheet; anything else
// says "Cannot open %.100s for reading a style." and unloads the sheet.
void StyleFetchDone(FetchJob* job, DocStream* stream, const CrudDocInfo& info, int32_t status,
                    const char* url);
// The message and the unloading alone (a 204 answer).
void StyleFetchFailed(StyleSheet* sheet, const char* url);
