// Relink after a rename: when a part of a MiniWeb gets a new name, every
// HTML page of the MiniWeb that refers to it is rewritten to the new name.
// References are compared as written in the page (no resolving); a fragment
// after the old name is kept; APPLET CODE joined with CODEBASE is matched and
// rewritten as a pair. The file work is ordered so that nothing is lost: the
// new file is written first, each referring page is replaced whole (an
// atomic replacement), and the old file goes only after every referring page
// was saved; when one could not be, the old file stays so that its links
// still lead somewhere, and the pages are named.
#pragma once
#include <string>
#include <vector>

#include "miniweb/miniweb.h"

// Rewrites the link attributes of an HTML text from oldRef to newRef; the
// number of attributes changed. Everything else is kept byte for byte.
int RelinkHtmlText(std::string* html, const std::string& oldRef, const std::string& newRef);

struct RelinkResult {
  std::vector<std::string> relinked;     // pages rewritten, in display order
  std::vector<std::string> notRelinked;  // pages that could not be (name: reason)
  bool fileMoved = false;                // the new file exists and the old is gone
  std::string error;                     // the new file could not be written
};

// The other part whose name is exactly `name` (the rename's clash), or null.
DocPart* DocRenameClash(MiniWebDoc* mw, const DocPart* part, const char* name);

// The relink of a part already rehashed from oldName to its new name: for a
// present local part its file is copied to the new name first; a ghost or
// external part of the new name is then merged into it (its in-links and
// children move to the part and it goes; a present one is refused); then every
// HTML page that links to the part or is its child (and the part itself when
// it links to itself) is rewritten, in MiniWeb order; then, when every page
// was saved, the old file is deleted. A server MiniWeb is refused here.
RelinkResult DocRelinkPart(MiniWebDoc* mw, DocPart* part, const char* oldName);

// A ghost or external part given the name of a part that exists: its
// in-links and children move to that part and it goes, and every page that
// linked to it is rewritten from oldName to the part's name. Refused, with
// nothing changed, while such a page has unsaved changes.
RelinkResult DocRelinkOnto(MiniWebDoc* mw, DocPart* from, DocPart* onto, const char* oldName);

// The line for the user after a relink ("Renamed A to B; ...").
// oldKept: the old name still stands for the pages not relinked.
std::string RelinkSummary(const RelinkResult& r, const char* oldName, const char* newName, bool oldKept = true);

// A page's HTML text made ready for another place: every relative link
// attribute whose address, resolved against oldPage, lies outside oldRoot
// becomes that full address (its fragment kept), since it would break once
// the page lies below another root; links that stay inside the MiniWeb,
// bare fragments and addresses with a scheme are kept as written. The
// links of a local page stay relative when newPage is a URL (a local path
// means nothing there). Only the changed values differ; the number of
// attributes changed.
int RelocateHtmlForTarget(std::string* html, const char* oldPage, const char* oldRoot, const char* newPage);
