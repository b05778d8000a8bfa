// A picture on the clipboard pasted into a page: it is saved as a file of
// its own beside the page ("pict1.gif" for a picture of at most 256
// colours, "pict1.jpg", quality 75, for any other) and an IMG of it goes
// in at the caret.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct View;

// The first "<folder>/<prefix><n>.<ext>" (n from 1) that no file has.
std::string UniqueImageFileName(const std::string& folder, const char* prefix, const char* ext);
// Saves and inserts the picture (which it destroys); false when nothing
// was inserted (the status line or a message says why).
bool PastePicture(View* view, XvtImage picture);
