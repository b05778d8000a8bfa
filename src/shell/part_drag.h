// A MiniWeb part dragged out of its window with the toolkit's drag and
// drop. The drag carries the part under a private type (its URL with its
// name, title, type and the button that dragged it), so that a page window,
// a frame or another MiniWeb window takes it, of this program or of another
// copy of it; other programs get the part's URL.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct DocPart;
struct MiniWebWin;

constexpr const char* kPartDragType = "application/x-brelvo-part";

struct PartDragItem {
  std::string url;
  std::string name;
  std::string title;
  std::string mimeType;
  short button = 0;  // XVT_BUTTON_LEFT, RIGHT or MIDDLE
};

// The payload: one line per field (url, name, title, type, button).
std::string PartDragEncode(const PartDragItem& item);
bool PartDragDecode(const std::string& bytes, PartDragItem* item);

// Drags the selected part out of its MiniWeb window while the button is
// held; returns when it is let go. Let go where no window of the program
// is, the part's page opens in a new page window.
void PartDragOut(MiniWebWin* w, DocPart* part, short button);
// The window a part is being dragged out of, or null.
MiniWebWin* PartDragSource();

// Drop targets: a page window's pane (a part let go with the first button
// shows there, in the frame under the pointer; with another button, or a
// Java class, it goes into the page as a link, picture or applet), and a
// MiniWeb window's pane (the part is imported into that MiniWeb; let go
// over its own window, nothing happens).
void PartDropsOnPagePane(XvtWindow pane);
void PartDropsOnMiniWebPane(XvtWindow pane);
