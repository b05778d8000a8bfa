// Images moved by a Save As, and the repaint of links to a page.
#pragma once

struct DocInfo;
struct ImageEntry;
struct View;

// Every object of every view of `doc` (and the page background) shown from
// an entry named `oldUrl` is shown from `entry` instead and takes its name.
// Nothing without an entry.
void ViewsRenameImage(DocInfo* doc, ImageEntry* entry, const char* oldUrl);
// Repaints `view` when one of its links shown in the window points at the
// URL of `doc`.
void ViewRepaintLinksTo(View* view, DocInfo* doc);
