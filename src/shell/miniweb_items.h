// The MiniWeb window's item commands: Copy URL, Copy, Cut, Delete and Paste
// of parts through the clipboard (a link as "HLNK", a deleted file kept in
// the program's clipboard file as "XLNK"), and the import service that
// copies a file or page into a MiniWeb's folder and makes it a part.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct DocInfo;
struct DocPart;
struct MiniWebDoc;
struct MiniWebWin;

// Copy URL: the selected part's URL and title as a link (the MiniWeb's root
// and title without a selection).
void MiniWebCopyUrl(MiniWebWin* w);
// Copy: Copy URL of the selected part; a beep without one.
void MiniWebCopyCommand(MiniWebWin* w);
// Delete (Clear, and the Backspace and Delete keys): the selected part and
// what the MiniWeb owns of it, after the questions.
void MiniWebDeleteCommand(MiniWebWin* w);
// Cut: Copy, then Delete; refused for sub-MiniWebs.
void MiniWebCutCommand(MiniWebWin* w);
// Paste (and Paste URL): a copied link is imported into the MiniWeb, a
// copied file that was deleted since is written back from the clipboard file.
void MiniWebPaste(MiniWebWin* w);
// Import (the strip's Import File): the chooser titled "Import"; the file
// chosen is imported into the MiniWeb.
void MiniWebImportCommand(MiniWebWin* w);
// Set Title: asks for the selected part's title; a page's title is set in
// the page (Undo takes it back), another part's in the MiniWeb.
void MiniWebPageTitleCommand(MiniWebWin* w);
// Set Icon and Set Help: the chooser ("Choose Icon File", "Choose Help
// Source"); the chosen file becomes the selected part's Icon or Help part.
void MiniWebChooseIconCommand(MiniWebWin* w);
void MiniWebChooseHelpCommand(MiniWebWin* w);
// A new page of the MiniWeb takes the content of its stationery page (when
// it has one): "Non-existant stationery file" when that cannot be read.
void PageApplyStationery(MiniWebDoc* mw, DocInfo* page);
// Save As of the whole MiniWeb ("Save As" chooser of kind 4): its own root
// saves it in place; another place gets every page and file and the
// manifest, and the MiniWeb moves there. 1 when a save was started.
int SaveMiniWebAs(MiniWebWin* w);
// Save: Save As for a MiniWeb never saved, else every changed page and the manifest.
void MiniWebSaveCommand(MiniWebWin* w);
// The window's Save As item; inside a task step it waits for the idle loop.
void SaveMiniWebAsCommand(MiniWebWin* w);
// Make Icon: the selected picture becomes its part's icon: itself when it
// is 32 by 32, else a 32 by 32 copy written beside it as "icon1.gif" (or
// ".jpg" for a true-colour picture), which becomes the Icon part.
void UseImageAsIcon(MiniWebWin* w);
void DocSetPartIcon(MiniWebWin* w, DocPart* part, XvtImage image);
// A 32 by 32 icon of the picture (new, the caller destroys it): scaled to
// fit keeping its proportions, centred on the pane's white.
XvtImage IconFromImage(XvtImage image);
// Whether the clipboard holds a link or a file that Paste takes.
bool MiniWebClipboardHasItem();

// Copies source (a local path or URL) into the MiniWeb's folder as target
// (a path or URL under the root) and makes it a part, its links read when
// it is a page: 1 when done, 0 when the user declined, -1 on failure (said).
int MiniWebImportFile(MiniWebDoc* mw, const char* source, const char* target, int imageMode, int relativeLinks,
                      int relativeApplets);
// Imports another MiniWeb as a sub-MiniWeb (after its save options): a copy
// of it under its folder name (or a new "mw%d"), waited for: 1 when it
// arrived, -1 when cancelled or refused.
int MiniWebImportMiniWeb(MiniWebDoc* mw, MiniWebDoc* other);
// The program's clipboard file (in the user folder).
std::string MiniWebClipFilePath();

// Installs the import service of the model and the completion of DELETE
// requests (open pages close, parts leave their MiniWeb).
void MiniWebItemsInstall();
