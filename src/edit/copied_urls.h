// The links copied lately: the newest seven copies of a link to the
// clipboard, kept for the run so that the element dialogs can turn a
// link's title typed or pasted into a URL field back into its URL. And
// the base against which windows that show no page (MiniWeb windows, the
// link checker, the map editor) make and resolve relative links.
#pragma once
#include <string>

struct MiniWebDoc;

constexpr int kCopiedUrlSlots = 7;

// A link was copied to the clipboard (its URL as the title when it has none).
void CopiedUrlRemember(const char* url, const char* title);
// The URL of the newest copy whose title is exactly the text, else the text.
std::string CopiedUrlForTitle(const char* text);
// Whether the newest copy is of the URL (joined with the name when given);
// one trailing "/" does not matter.
bool CopiedUrlIsLatest(const char* url, const char* name);
// The copies, newest first (tests).
int CopiedUrlCount();
void CopiedUrlsForget();

// The MiniWeb's root joined with the file name "a"; "" when there is none.
std::string MiniWebBaseUrl(const MiniWebDoc* miniWeb);
