// Link extraction and part bindings: page documents bound to the parts of
// their MiniWeb, and every link of a page (anchors, forms, images,
// backgrounds, frames, embedded objects, applets, parameters, head links,
// Up, Next and style sheet) kept in the part's out-links and the targets'
// in-links as the page is edited, parsed and saved.
#pragma once
#include "miniweb/miniweb.h"

struct Para;

// Kinds of the link attribute table.
constexpr int kLinkAttrPlain = 0;
constexpr int kLinkAttrEmbedded = 1;
constexpr int kLinkAttrObject = 2;
constexpr int kLinkAttrByType = 3;

struct LinkAttrRow {
  int code;                 // tag code
  const char* attrs[5];     // null-terminated
  int kinds[5];
};
// The rows of the link attribute table (A, FORM, IMG, INPUT, BODY, EMBED,
// APPLET, OBJECT, AREA, PARAM), ended by a row with code -1. The same table
// drives relinking after a rename.
const LinkAttrRow* LinkAttrTable();

// One link of a page element as extraction sees it (reference as written,
// fragment kept) and its flags.
struct PageLinkRef {
  const char* ref;
  bool inList;
  bool embedded;
  bool formAction;
};
// Calls fn for every link of the page's elements (body, BODY, frames and
// head LINKs) in page order, the same walk the extraction makes.
void PageForEachLink(DocInfo* page, void (*fn)(void* data, const PageLinkRef& link), void* data);

void PageUpdateLinks(DocInfo* page, Para* element);
void PageFormElementChanged(DocInfo* page, Para* element);
DocPart* PageFindPart(DocInfo* page);
DocPart* DocBindPage(MiniWebDoc* mw, const char* name, DocInfo* page);
void DocBindLinks(DocInfo* page, DocPart* part, MiniWebDoc* mw);
void DocAddNewPage(MiniWebDoc* mw, DocInfo* page);
void PageSetMiniWebName(DocInfo* page, MiniWebDoc* mw, const char* name);
// Adds a file or URL to the MiniWeb. Only a file already in the MiniWeb's
// folder (bound without copying) and an open page saved there are handled
// here; copying and saving elsewhere go through MiniWebLinkHooks::import.
int DocImport(MiniWebDoc* mw, const char* source, int imageMode, int relativeLinks,
              int relativeApplets);
void DocDeletePage(MiniWebDoc* mw, const char* name);
void DocDeletePart(MiniWebDoc* mw, DocPart* part, bool remove);
void DocAddMapLinks(MiniWebDoc* mw, const char* mapPath, int count, const char* const* areaRefs,
                    const char* defaultRef, const char* imageSrc);
void DocPageAttrChanged(MiniWebDoc* mw, DocInfo* page, int kind);
void DocUnbindPage(DocInfo* page);
// The window drops a part that goes from its layout lists.
void GraphForgetPart(MiniWebDoc* mw, DocPart* part);

// Services of later layers for importing (copying files, saving pages with
// link relocation) and the link checker.
struct MiniWebLinkHooks {
  int (*import)(MiniWebDoc* mw, const char* source, const char* target, int imageMode,
                int relativeLinks, int relativeApplets) = nullptr;
  void (*linkCheckerForget)(DocPart* part) = nullptr;
  // Imports a whole MiniWeb as a sub-MiniWeb (its save options asked).
  int (*importMiniWeb)(MiniWebDoc* mw, MiniWebDoc* other) = nullptr;
};
MiniWebLinkHooks& MiniWebLinkHooksGet();
