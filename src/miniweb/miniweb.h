// The MiniWeb model: one record per open site (its root folder or server
// directory, its parts and the links between them), the 32-bucket part hash,
// the list of open MiniWebs, the registries of known roots and of folders
// known not to be MiniWebs, and the lookups everyone uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DocInfo;
struct DocPart;
struct MiniWebWindow;
struct ImageObject;
struct DisplayFilter;

constexpr int32_t kMiniWebKind = 6660;
constexpr int kPartBuckets = 32;

// Graph modes (kept in the record and the manifest).
constexpr int kGraphTree = 0;
constexpr int kGraphWeb = 1;
constexpr int kGraphName = 2;
constexpr int kGraphTitle = 3;
constexpr int kGraphMime = 4;

struct MiniWebDoc {
  int32_t kind;          // always 6660
  char* root;            // no trailing separator, no trailing "document.wdd"
  char* title;
  DocPart* firstPart;    // the home page
  DocPart* lastPart;
  int32_t graphMode;
  uint32_t flags;
  char* style;
  char* templ;           // stationery page of new pages
  int32_t nameType;      // 0 short, 1 long, 2 exact
  MiniWebWindow* window;
  MiniWebDoc* nextOpen;
  MiniWebDoc* parent;
  int32_t lastLayoutMode;
  DisplayFilter* displayFilter;
  DocPart* hash[kPartBuckets];
  // An index of the same names beside the buckets, so that lookups in
  // large MiniWebs do not walk long chains (owned; model.cpp keeps it).
  struct PartIndex* index;
};

// MiniWebDoc flags.
constexpr uint32_t kMwModified = 1u << 0;
constexpr uint32_t kMwServerFlag = 1u << 1;
constexpr uint32_t kMwNeverSaved = 1u << 2;
constexpr uint32_t kMwDeleting = 1u << 3;
constexpr uint32_t kMwModifiedMark = 1u << 4;
constexpr uint32_t kMwSaveAsStarted = 1u << 5;
constexpr uint32_t kMwSaveCompleted = 1u << 6;
constexpr uint32_t kMwLoaded = 1u << 7;
constexpr uint32_t kMwCloseRequested = 1u << 8;
constexpr uint32_t kMwSaveRequested = 1u << 9;
constexpr uint32_t kMwSaveRequestedAs = 1u << 10;
constexpr uint32_t kMwBadManifest = 1u << 11;
constexpr uint32_t kMwMapLinksAdded = 1u << 12;
constexpr uint32_t kMwListLinksFrom = 1u << 13;
constexpr uint32_t kMwListLinksTo = 1u << 14;
constexpr uint32_t kMwHideExternal = 1u << 15;
constexpr uint32_t kMwHideGhosts = 1u << 16;
constexpr uint32_t kMwPagesApproved = 1u << 17;  // its pages may be edited without asking
constexpr uint32_t kMwPlainFolder = 1u << 18;

struct PartLink {
  DocPart* part;   // target (out-links), source (in-links) or child (children)
  PartLink* next;
  uint32_t flags;
};

// PartLink flags.
constexpr uint32_t kLinkInList = 1u << 0;
constexpr uint32_t kLinkEmbedded = 1u << 1;
constexpr uint32_t kLinkMutual = 1u << 2;
constexpr uint32_t kLinkForm = 1u << 3;
constexpr uint32_t kLinkChanged = 1u << 5;
constexpr uint32_t kLinkSeen = 1u << 6;
constexpr uint32_t kLinkKind7 = 1u << 7;
constexpr uint32_t kLinkKind8 = 1u << 8;
constexpr uint32_t kLinkKind9 = 1u << 9;
constexpr uint32_t kLinkSavedBits = kLinkInList | kLinkEmbedded | kLinkMutual | kLinkForm;

struct DocPart {
  DocPart* next;
  char* name;
  char* title;
  char* mimeType;
  DocPart* up;
  DocPart* nextPage;
  DocPart* stylePart;
  DocPart* layoutLink;
  PartLink* outLinks;
  PartLink* inLinks;
  PartLink* children;
  int16_t iconTop, iconLeft, iconBottom, iconRight;
  int16_t labelTop, labelLeft, labelBottom, labelRight;
  int32_t row;
  int16_t span;
  int16_t level;
  double angle;
  uint32_t flags;
  void* bound;  // DocInfo (6659) or MiniWebDoc (6660), not owned
  ImageObject* iconImage;
  DocPart* iconPart;
  DocPart* helpPart;
  DocPart* hashChain;
  // Pending names of a manifest being read (Up, Next, Style), owned.
  char* pendingUp;
  char* pendingNext;
  char* pendingStyle;
};

// DocPart flags.
constexpr uint32_t kPartFixed = 1u << 0;
constexpr uint32_t kPartPlaced = 1u << 1;
constexpr uint32_t kPartChained = 1u << 2;
constexpr uint32_t kPartPresent = 1u << 3;
constexpr uint32_t kPartExternal = 1u << 4;
constexpr uint32_t kPartNeedsPlace = 1u << 5;
constexpr uint32_t kPartNeedsRedraw = 1u << 6;
constexpr uint32_t kPartUpChanged = 1u << 7;
constexpr uint32_t kPartStyleChanged = 1u << 8;
constexpr uint32_t kPartLinksStale = 1u << 9;
constexpr uint32_t kPartHidden = 1u << 10;
constexpr uint32_t kPartUpLinksHere = 1u << 11;
constexpr uint32_t kPartListed = 1u << 12;
constexpr uint32_t kPartWholeName = 1u << 14;
constexpr uint32_t kPartIconPending = 1u << 15;
constexpr uint32_t kPartRelinking = 1u << 16;

// ---- Records ----

// A new record (graph mode Web, list-links-from set), pushed at the head of
// the list of open MiniWebs. root may be null (the manifest reader's record).
MiniWebDoc* DocNew(const char* root);
// The record behind an untyped pointer when it is an open MiniWeb, else null.
MiniWebDoc* MiniWebFromData(void* data);
// Makes root the record's root (trailing separator and "document.wdd" cut).
void DocSetRoot(MiniWebDoc* mw, const char* root);

// ---- Lookup and structure ----

int DocPartBucket(const char* name);
DocPart* DocFindPart(MiniWebDoc* mw, const char* name);
DocPart* DocAddPart(MiniWebDoc* mw, const char* name, const char* mimeType, void* bound);
// DocAddPart without the present flag.
DocPart* DocAddGhost(MiniWebDoc* mw, const char* name);
DocPart* DocRemovePartBucket(MiniWebDoc* mw, DocPart* part, const char* name);
void DocUnhashPart(MiniWebDoc* mw, DocPart* part);
void DocRehashPart(MiniWebDoc* mw, DocPart* part, const char* newName, const char* oldName);
PartLink* PartLinkNew(DocPart* part, PartLink* next, bool inList, bool embedded, bool mutual,
                      bool formAction);
int DocPartLinksOutside(DocPart* part, bool dottedOnly);
// Whether the name lies directly in the root folder (a bare name, or the root
// joined with one component).
bool DocNameInRoot(const MiniWebDoc* mw, const char* name);
// Where a part named in the MiniWeb is: the root joined with the name, with
// "/" under a URL root, as a local path join otherwise.
std::string DocPartAddress(const MiniWebDoc* mw, const char* name);
// Whether the part is in the MiniWeb's hash under its own name.
bool DocPartHashed(MiniWebDoc* mw, const DocPart* part);
// The number of parts (walks the list).
size_t DocPartCount(const MiniWebDoc* mw);

// ---- Open MiniWebs and folders ----

MiniWebDoc* DocFirst();
MiniWebDoc* DocFindOpen(const char* root);
char* DocRootOfUrl(const char* url);
MiniWebDoc* DocFindContaining(const char* url);
// Opening a MiniWeb that is not open belongs to the life cycle; until that is
// installed (MiniWebHooks::open) this finds open ones only.
MiniWebDoc* DocOpenContaining(const char* url, void* window);

// ---- Destruction ----

void DocFreePartLinks(DocPart* part);
void DocFreePart(DocPart* part);
void DocResetParts(MiniWebDoc* mw);
void DocFreeParts(MiniWebDoc* mw);
// Frees a MiniWeb record, taking it off the open list first (both alike).
void DocDestroy(MiniWebDoc* mw);
void DocDiscard(MiniWebDoc* mw);
void DocDestroyAll();

// ---- Registries ----

int DocIsKnownRoot(const char* path);
void DocRememberRoot(const char* folder, const char* entry);
int DocIsNotMiniWeb(const char* path);
void DocAddNotMiniWeb(const char* path);
void DocForgetDirectory(const char* path);
void DocRegistriesClear();

// ---- Modified state ----

void DocMarkModified(MiniWebDoc* mw);
void DocUpdateModifiedMark(MiniWebDoc* mw);

// ---- Link list helpers ----

// Removes (and frees) the first entry of the list that names part; whether one was there.
bool PartLinkRemove(PartLink** list, DocPart* part);
PartLink* PartLinkFind(PartLink* list, const DocPart* part);

// ---- Services of the layers above (life cycle, window, messages) ----
struct MiniWebHooks {
  // Opens (and loads, waiting) the MiniWeb rooted at root; null when none.
  MiniWebDoc* (*open)(const char* root, void* window) = nullptr;
  // One note for the user (a manifest that was read only in part, ...).
  void (*note)(const char* text) = nullptr;
  // The window's page list and menus follow the parts (Part window).
  void (*windowPagesChanged)(MiniWebDoc* mw) = nullptr;
  // The window drops its references to a part that goes.
  void (*windowForgetPart)(MiniWebDoc* mw, DocPart* part) = nullptr;
  // The window shows the modified mark.
  void (*windowModifiedMark)(MiniWebDoc* mw) = nullptr;
  // Redraws one part, and the changed links of the MiniWeb.
  void (*redrawPart)(MiniWebDoc* mw, DocPart* part) = nullptr;
  void (*updateLinks)(MiniWebDoc* mw) = nullptr;
  // Opens or raises the MiniWeb's window (null: the window is not built).
  void (*showWindow)(MiniWebDoc* mw) = nullptr;
  // Destroys the MiniWeb's window when it still exists.
  void (*closeWindow)(MiniWebDoc* mw) = nullptr;
  // The window's status line.
  void (*windowStatus)(MiniWebDoc* mw, const char* text) = nullptr;
  // A folder that cannot be listed is opened as a page instead.
  void (*openPage)(const char* url) = nullptr;
  // Makes a new page in the MiniWeb and shows it in a page window.
  void (*newPage)(MiniWebDoc* mw) = nullptr;
  // A closed MiniWeb goes to the top of the recent items.
  void (*recentItem)(const char* root) = nullptr;
  // Selects a part in the MiniWeb's window (when it has one).
  void (*selectPart)(MiniWebDoc* mw, DocPart* part) = nullptr;
  // Runs the MiniWeb window's Save or Save As (a save deferred to idle).
  void (*saveCommand)(MiniWebDoc* mw, bool saveAs) = nullptr;
};
MiniWebHooks& MiniWebHooksGet();
void MiniWebHooksInstall(const MiniWebHooks& hooks);
// Shows a note through the hook, or on the standard error when none is installed.
void MiniWebNote(const char* text);

struct DocServices;
// Fills the MiniWeb entries of the document core's services.
void MiniWebFillDocServices(DocServices* services);
