// Saving a page under a new name with its links relocated: as the Save As
// options ask, the images it uses are copied beside the new page, relative
// links and applet code bases become full URLs, and a BASE pointing back to
// the old place is written. Every rewrite of a tag is recorded on the
// page's undo list and folded into one step, which a failed save takes back.
#pragma once
#include <string>

#include <cstdint>

struct DocInfo;
struct MiniWebDoc;
struct Para;
struct View;

// Image modes: which linked images (and image maps) are copied beside the
// saved page.
enum SaveImagesMode : int { kSaveImagesNone = 0, kSaveImagesRelative = 1, kSaveImagesAll = 2 };

// Saves the page itself under newUrl with relocation and waits for the
// save. Returns the page being saved, or null when the save did not start
// (a question answered "Don't Save", a name already open, a cancel). A
// relink (the pages that refer to a renamed MiniWeb part) asks nothing
// about the name and writes no BASE; `miniWeb` is the MiniWeb that holds
// newUrl when the caller knows it (else it is looked up).
DocInfo* PageSaveWithLinks(DocInfo* page, const char* newUrl, int imageMode, bool linksFull, bool appletsFull,
                           bool useBase, View* window, bool relink = false, MiniWebDoc* miniWeb = nullptr);
// Every paragraph's own tag, then each tag item of its text, in document
// order (then, without a range, the page's BODY attributes with no
// paragraph). The callback gets the tag code and its attribute text; a 0
// from it ends the walk with 0, else the walk gives 1.
using PageTagFn = int (*)(DocInfo* page, Para* para, int code, int attrLength, const char* attrs, void* data);
struct PageTagRange {
  int32_t firstId, firstOffset;  // the first paragraph and where its items start
  int32_t lastId, lastOffset;    // the last and where its items end
};
int PageWalkTags(DocInfo* page, PageTagFn fn, void* data, const PageTagRange* range = nullptr);
// Relocates the page's links for a page at newUrl without saving it, as a
// Save As with these options would; the rewrites are one undo step. Whether
// anything changed.
bool PageRelocateLinks(DocInfo* page, const char* newUrl, MiniWebDoc* miniWeb, int imageMode, bool linksFull,
                       bool appletsFull);
// Before a page is published to `url`: its relative links with a folder
// part (with onlyDotSlash, only those beginning with "." or "/") become
// full, resolved against the page's own address, fragments kept; links
// without a folder part stay. The rewrites are one undo step that
// UndoSaveAsTop takes back.
bool PageAbsolutizeDirLinks(const char* url, DocInfo* page, bool onlyDotSlash);
// The links of a fragment of tagged text dropped or pasted into the view's
// page from the page at sourceUrl (with its BASE, or null), relocated for
// the view's page: when the pages lie in different folders and the text
// holds relative links, the save options are asked (pictures copied beside
// the page, links or applet code made full); links they leave as written
// are made relative to the view's page. True with the text ready to go in
// (unchanged when nothing needed doing); false when the user cancelled.
bool RelocateTextLinks(View* view, std::string* text, const char* sourceUrl, const char* sourceBase);
// Appends " NAME=value" (or " NAME" for an empty value) for an attribute
// the attribute text holds and gives the new end; the buffer unchanged
// when it has none. The buffer must hold the value and the name plus 8.
char* AttrAppend(char* buf, const char* attrs, int length, int code, const char* name);
// Takes the newest record off the page's undo list and reverts it without
// recording: the link rewrites of a Save As whose save failed.
void UndoSaveAsTop(DocInfo* page);
