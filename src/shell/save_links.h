// Saving a page under a new name with its links relocated: as the Save As
// options ask, the images it uses are copied beside the new page, relative
// links and applet code bases become full URLs, and a BASE pointing back to
// the old place is written. Every rewrite of a tag is recorded on the
// page's undo list and folded into one step, which a failed save takes back.
#pragma once
#include <string>

struct DocInfo;
struct View;

// Image modes: which linked images (and image maps) are copied beside the
// saved page.
enum SaveImagesMode : int { kSaveImagesNone = 0, kSaveImagesRelative = 1, kSaveImagesAll = 2 };

// Saves the page itself under newUrl with relocation and waits for the
// save. Returns the page being saved, or null when the save did not start
// (a question answered "Don't Save", a name already open, a cancel).
DocInfo* PageSaveWithLinks(DocInfo* page, const char* newUrl, int imageMode, bool linksFull, bool appletsFull,
                           bool useBase, View* window);
// Takes the newest record off the page's undo list and reverts it without
// recording: the link rewrites of a Save As whose save failed.
void UndoSaveAsTop(DocInfo* page);
