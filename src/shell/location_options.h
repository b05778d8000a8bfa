// The options dialogs of the location chooser: how a chosen file is to be
// read or written. File Format (116) for Open, Options (110) for a page
// Save As and imports, MiniWeb Save Options (127), Webize Options (130) and
// Image Options (151). Each works on the LocationRequest handed to it: Init
// marks the request's dialog as open, OK stores the choice and clears the
// mark, Cancel leaves the request as it was (the mark then tells the
// caller it was cancelled). The same dialogs open without a chooser when an
// operation needs only the options.
#pragma once
#include <cstdint>
#include <string>

#include "platform/toolkit/xvt_win.h"

struct LocationRequest;

// LocationRequest::flags of the options (beside those of the chooser).
constexpr int kLocImageSaveShift = 2;          // bits 2-3: 0 none, 1 relative, 2 all
constexpr uint32_t kLocOptionsOpen = 0x80000;  // set while an options dialog runs or when it was cancelled
constexpr uint32_t kLocProgressive = 0x800000;

// Image formats of an image Save As (rows of dialog 151).
enum : int32_t { kImageGif = 0, kImageJpeg = 1, kImagePng = 2, kImageBmp = 3 };

long FileFormatDlgEvent(XvtWindow dlg, XvtEvent* ev);
long SaveOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev);
long MiniWebSaveOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev);
long WebizeOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev);
long ImageOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev);

// The name with its extension made to follow a format: page formats (0
// HTML, 1 and 2 text, 3 Java, 4 RTF; others leave it) or, with `image`,
// the image formats. The extension runs from the first "." of the last
// component. `shortNames`: the name lies in an open MiniWeb of name type 0
// (".htm", ".jpg"). A name whose last component is empty is left alone.
std::string LocationNameForFormat(const std::string& name, int32_t format, bool image, bool shortNames);
// Fixes the extension of the name in the request's chooser path field (or,
// without a chooser, of the request's path) after a format choice; nothing
// for the import kinds 2 and 11.
void LocationFixExtension(LocationRequest* r, int32_t format, bool image);

// When the request's format is -1: the format of the path's extension, else
// JPEG for a true-colour image and GIF for others; progressive is then set
// except for JPEG and BMP. Returns the format.
int32_t ImageSaveFormatGuess(LocationRequest* r, const char* path);

// Dialog 110 without a chooser (only "HTML"), started with mode Relative,
// links kept relative and applets made full: the chosen image-save mode
// (0, 1, 2), or -1 when cancelled. The check boxes come back through the
// out arguments.
int SaveOptionsAsk(bool* linksFull, bool* appletsFull);
// Dialog 127, started with links relative and sub-webs saved: 1 or 0 for
// "Recursively Save Sub-Webs", -1 when cancelled.
int MiniWebSaveOptionsAsk(bool* linksFull);
// Dialog 130, started with directories webized and sub-webs not: 1 when
// OK; *dirs and *subWebs then hold the choice. 0 when cancelled.
int WebizeOptionsAsk(bool* dirs, bool* subWebs);
