// The location chooser (dialog 107): the one dialog in which the user picks
// a file, folder or URL to open, save, import, link to or create. A caller
// describes one use in a LocationRequest; its LocationKind decides the
// captions, the file-type filter and what may be accepted. Folders are
// listed through BROWSE requests of the request layer, so local folders and
// server folders look the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

struct CrudRequest;

enum LocationKind : int32_t {
  kLocOpen = 0,
  kLocDelete = 1,
  kLocImport = 2,
  kLocSaveAs = 3,
  kLocSaveMiniWeb = 4,
  kLocImage = 5,
  kLocLinkTarget = 6,
  kLocMapLink = 9,
  kLocWebize = 10,
  kLocImportPage = 11,
  kLocCreateDir = 12,
  kLocCopySource = 13,
  kLocCopyDest = 14,
  kLocJavaClass = 16,
  kLocImageSaveAs = 17,
};
constexpr int kLocationKinds = 18;

// LocationRequest::flags
constexpr uint32_t kLocFirstSaveListing = 0x1;
constexpr uint32_t kLocImageSaveMask = 0xC;
constexpr uint32_t kLocFullUrls = 0x10;
constexpr uint32_t kLocRecurseParts = 0x20;
constexpr uint32_t kLocRecurseDirs = 0x40;
constexpr uint32_t kLocListing = 0x80;
constexpr uint32_t kLocButtonState = 0x300;
constexpr uint32_t kLocHasManifest = 0x2000;
constexpr uint32_t kLocOwned = 0x4000;
constexpr uint32_t kLocNotice = 0x8000;
constexpr uint32_t kLocFolderTyped = 0x10000;
constexpr uint32_t kLocInCallback = 0x20000;
constexpr uint32_t kLocUseBase = 0x40000;
constexpr uint32_t kLocAppletUrls = 0x100000;
constexpr uint32_t kLocListsEnabled = 0x200000;
constexpr uint32_t kLocDither = 0x1000000;

// The owner of an image Save As (kind 17) is the image to save, described
// by a record that begins with this one.
struct ImageSaveOwner {
  bool trueColour = false;  // no palette: JPEG is proposed, GIF may dither
};

struct LocationRequest;
// Gets the chosen path (URL-escaped for 8-bit characters); nonzero closes
// the dialog, 0 keeps it open.
using LocationCallback = int (*)(void* owner, const char* path, LocationRequest* request);

struct LocationRequest {
  long caption = 0;
  char* path = nullptr;
  int32_t pathSize = 0;
  int32_t kind = 0;
  LocationCallback callback = nullptr;
  void* owner = nullptr;
  int32_t format = 0;
  int32_t selectedRow = -1;
  uint32_t flags = 0;
  int32_t reselectRow = 0;
  uint32_t listing = 0;      // the pending listing's ticket, 0 for none
  CrudRequest* directoryRequest = nullptr;
  XvtWindow dialog = NULL_WIN;
  int32_t ignoredAnswers = 0;
  int32_t quality = 0;
  bool trueColour = false;   // the image to save has no palette (image Save As)
  bool optionsStored = false;  // an options dialog ended with OK
  std::string listed;        // the folder the lists show (or are reading)
  std::string workingDir;    // restored when the dialog closes
  std::string defaultName;
};

// Opens the chooser: for a modal kind returns the modal dialog's result (1
// when it ran), for a modeless one (Open, Delete, Webize) 1 once it shows.
// `preset`, when given, holds the options the chooser starts from in place
// of the kind's own: its format, quality and option bits (2-6, 18, 20, 23,
// 24).
int LocationDlgOpen(void* owner, long caption, char* path, int32_t size, int32_t kind, LocationCallback callback,
                    const char* defaultName, const LocationRequest* preset = nullptr);
// Puts a path into an open chooser's path field (a name refused by the
// callback, cleaned); the request's path for one without a dialog.
void LocationDlgSetPath(LocationRequest* request, const char* path);
// Brings an open chooser of the kind to the front: 1 when there was one.
int LocationDlgBringToFront(int32_t kind);
void LocationDlgClose(LocationRequest* request);
int LocationDlgCount();
bool LocationAnyModalOpen();
// The open chooser of a kind (modeless kinds and modal ones while they run).
XvtWindow LocationDlgOf(int32_t kind);
LocationRequest* LocationDlgRequest(XvtWindow dlg);

// The dialog's event handler and the steps it calls.
long ChooserDlgEvent(XvtWindow dlg, XvtEvent* ev);
void LocationDlgInit(XvtWindow dlg);
void LocationDlgDestroy(XvtWindow dlg);
void LocationDlgCancel(XvtWindow dlg);
// A chooser that takes one choice after another (its callback keeps it
// open): the accept button reads "Next" and the cancel button "Done".
void LocationDlgSetStepButtons(LocationRequest* request);
void LocationDlgPathEdited(XvtWindow dlg);
void LocationDlgDriveSelected(XvtWindow dlg);
void LocationDlgAncestorSelected(XvtWindow dlg);
void LocationDlgFileSelected(XvtWindow dlg);
void LocationDlgDirSelected(XvtWindow dlg, bool accept);
void LocationDlgOpenButton(XvtWindow dlg);
void LocationDlgApplySelection(XvtWindow dlg);
void LocationDlgRelist(XvtWindow dlg);
void LocationDlgCreateDir(XvtWindow dlg);
void LocationDlgAccept(XvtWindow dlg);
void LocationDlgOptions(XvtWindow dlg);

// The main button's caption and whether the kind may accept this path.
const char* LocationMainCaption(int32_t kind, long caption);
bool LocationMayAccept(int32_t kind, const char* path);

// The roots offered in the drives and sites combo: "/", the home folder,
// the desktop folder and the mount points that hold user data.
std::vector<std::string> LocationRoots();
// After them: the roots of the open MiniWebs (those with a window first),
// then the known sites.
std::vector<std::string> LocationSiteRoots();

// 1 exists, 0 does not, negative unknown; answered from the last listing
// when the path lies in its folder, else by looking.
int PathExists(const char* path);

// Listings go through these: the default starts a BROWSE request (a MKDIR
// for a new folder); tests install scripted ones. A start returns a ticket
// (0: refused at once); its answer is handed to LocationListingDone.
struct LocationBrowser {
  uint32_t (*browse)(const char* url) = nullptr;
  void (*abort)(uint32_t ticket) = nullptr;
  uint32_t (*mkdir)(const char* url) = nullptr;
};
void LocationSetBrowser(const LocationBrowser* browser);  // null: the request layer's
void LocationListingDone(uint32_t ticket, int32_t status, const char* type, const std::string& body);
void LocationMkdirDone(uint32_t ticket, int32_t status);

// Forgets the remembered folders, rows and the listing cache (tests).
void LocationChooserReset();
