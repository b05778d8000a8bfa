// A picture on the clipboard pasted into a page: it is saved as a file of
// its own beside the page ("pict<n>.gif" for a picture of at most 256
// colours, "pict<n>.jpg", quality 75, for any other) and an IMG of it,
// ALIGN=Bottom, goes in at the caret.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct View;
struct MiniWebDoc;

// A new "<folder>/<prefix><n>.<ext>": n is one counter of the whole
// program, stepped for every name tried, and the name is neither a part
// of the MiniWeb (when given) nor a file there.
std::string UniqueImageFileName(const std::string& folder, MiniWebDoc* miniWeb, const char* prefix, const char* ext);
// Saves and inserts the picture (which it destroys); false when nothing
// was inserted (the status line or a message says why).
bool PastePicture(View* view, XvtImage picture);
