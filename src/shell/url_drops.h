// URLs dropped on a page from another program: a picture becomes an IMG at
// the drop point, anything else a link there (on selected text when it lands
// inside the selection); Java classes and MiniWebs answer that this version
// does not have them.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;

// A URL dropped at a point of the view (document coordinates); false when
// nothing was put into the page.
bool ViewDropUrl(View* view, int32_t x, int32_t y, const char* url);
// The page pane's URL drop handler.
void PaneUrlsDropped(XvtWindow pane, XvtPoint where, const char* const* urls, int count);
