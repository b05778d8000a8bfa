// URLs dropped on a page from another program: a picture becomes an IMG at
// the drop point, anything else a link there (on selected text when it lands
// inside the selection); a Java class opens the Applet dialog with it, and
// MiniWebs answer that this version does not have them.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct View;

// An item dropped on a page (a page or file of a site, by its name, title
// and type): a Java class puts the caret there and opens the Applet dialog
// with the class, a picture becomes an IMG there (its URL relative to the page),
// anything else a link there reading the item's title.
struct DropItem {
  const char* name = nullptr;
  const char* title = nullptr;
  const char* mimeType = nullptr;
};
// At a point of the view (document coordinates); false when nothing was
// put into the page.
bool ViewDropItem(View* view, int32_t x, int32_t y, const char* url, const DropItem& item);
// A URL dropped at a point of the view (document coordinates); false when
// nothing was put into the page.
bool ViewDropUrl(View* view, int32_t x, int32_t y, const char* url);
// The page pane's URL drop handler.
void PaneUrlsDropped(XvtWindow pane, XvtPoint where, const char* const* urls, int count);
