// What pages ask of the MiniWeb they are in: the part of a page, a changed
// title, a page saved into a MiniWeb, and a MiniWeb imported into another.
#pragma once
#include "miniweb/miniweb.h"

// The page's part, as PageFindPart (opening its MiniWeb when needed).
DocPart* PageFindPartAlias(DocInfo* page);
// After the page's title was edited: a title another open page has already
// is said once for the page; the page's MiniWeb takes the new title.
void PageTitleChanged(DocInfo* page);
// Saves the page into the MiniWeb under name (or its own last name): 1 when
// saved or bound, 0 when cancelled or failed. -1 for imageMode or
// relativeLinks asks.
int DocSavePageInto(MiniWebDoc* mw, DocInfo* page, const char* name, int imageMode, int relativeLinks,
                    int relativeApplets);
// The target a page name gets in the MiniWeb: its last component, with an
// extension that gives "text/html" (".html", or ".htm" for name type 0).
const char* DocPageFileName(MiniWebDoc* mw, const char* nameOrUrl, char* buf, size_t size);
// Imports another MiniWeb as a sub-MiniWeb: -1 when cancelled or when it
// cannot be done.
int DocImportMiniWeb(MiniWebDoc* mw, MiniWebDoc* other);
