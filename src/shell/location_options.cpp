/*
 * Runs the option dialogs that set format, link, recursion and image choices on a LocationRequest,
 * and keeps the file name's extension in step with the chosen format. A dialog gets its request as
 * window data, fills its controls from it on creation and writes them back only on OK; Cancel and
 * close just destroy the window. The kLocOptionsOpen flag is the shared state: creation sets it,
 * OK clears it, and AskOn reads what is left of it as the outcome. The three Ask functions run a
 * dialog on a temporary request without a chooser, so name fixing has nothing to change there.
 * Otherwise an open chooser's path field is read and corrected directly.
 */
#include "shell/location_options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crud/mime.h"
#include "document/services.h"
#include "miniweb/miniweb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "resources/res.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/help.h"
#include "shell/location_chooser.h"
#include "shell/save_cmds.h"
#include "transfer/input_filter.h"

namespace {

// Control ids count only within one dialog and overlap between them: 3 is the help button here but
// the first check box in dialogs 127 and 130.
enum : short { kOk = 1, kCancel = 2, kHelpButton = 3 };
// File Format (116) and Options (110).
enum : short { kFormatList = 4, kImagesNone = 5, kImagesRelative = 6, kImagesAll = 7, kLinksFull = 8,
               kAppletsFull = 11, kUseBase = 12 };
// MiniWeb Save Options (127) and Webize Options (130): the two check boxes.
enum : short { kCheckFirst = 3, kCheckSecond = 4 };
// Image Options (151).
enum : short { kImageList = 4, kProgressive = 6, kQualityLabel = 7, kQuality = 8, kDither = 9 };
// Belongs to the chooser window in LocationRequest::dialog, not to an options dialog, where 9 is
// the dither box of Image Options.
constexpr short kChooserPath = 9;  // the chooser's path field
constexpr int kChooserPathMax = 999;

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

// The request stays the opener's property; closing a dialog does not free it. A dialog without one
// gives null, which the handlers test before use.
LocationRequest* RequestOf(XvtWindow dlg) { return reinterpret_cast<LocationRequest*>(xvt_vobj_get_data(dlg)); }

// A missing string becomes an empty row instead of being dropped, because the list rows are
// translated to format numbers by position.
std::string StringOf(long id) {
  const char* t = ResStringText(id);
  return t ? t : "";
}

// Replaces the whole list. An index outside the rows, such as -1, leaves nothing selected.
void Fill(XvtWindow list, const std::vector<std::string>& rows, int selected) {
  xvt_list_clear(list);
  for (const std::string& r : rows) xvt_list_add(list, -1, r.c_str());
  if (selected >= 0 && selected < static_cast<int>(rows.size())) xvt_list_set_sel(list, selected, true);
}

// No selection counts as row 0, so OK always stores a usable format.
int RowOf(XvtWindow dlg, short id) {
  const int row = xvt_list_get_sel_index(Ctl(dlg, id));
  return row < 0 ? 0 : row;
}

// Whether the extension (with its dot) names that type and is short.
bool ShortExtensionOf(const std::string& ext, const char* type) {
  // The length includes the dot: ".htm" and ".jpg" (4) may pass, while ".html" (5), a lone dot and
  // an empty extension do not.
  if (ext.size() > 4 || ext.size() < 2) return false;
  // The lookup works on file names, so a dummy stem is put before the extension.
  const std::string probe = "x" + ext;
  const char* t = mime_type_of(probe.c_str());
  return t && std::string(t) == type;
}

// Decides between ".htm" and ".html", or ".jpg" and ".jpeg". A path outside any MiniWeb, or a
// lookup service that is not installed, gives false and so the long form.
bool InShortNamedMiniWeb(const std::string& path) {
  DocServices& s = DocServicesGet();
  const MiniWebDoc* mw = s.miniWebContaining ? s.miniWebContaining(path.c_str()) : nullptr;
  return mw && mw->nameType == 0;
}

void Done(XvtWindow dlg) { xvt_vobj_destroy(dlg); }

// A check box's click toggles it.
void Toggle(XvtWindow dlg, short id) { CtlSetChecked(dlg, id, !CtlChecked(dlg, id)); }

// ---- File Format (116)

void FileFormatDlgInit(XvtWindow dlg) {
  LocationRequest* r = RequestOf(dlg);
  if (!r) return;
  r->flags |= kLocOptionsOpen;
  std::vector<std::string> rows = {StringOf(483), StringOf(429), StringOf(433)};
  for (const auto& f : InputFilterTableGet()) rows.push_back(f.first);
  // Rows and format numbers differ after row 1: format 3 is row 2, and the input filters start at
  // row 3 with 13 subtracted. Format 17, for example, selects row 4.
  int row = r->format == 3 ? 2 : r->format >= kFetchInputFilter ? r->format - 13 : r->format;
  Fill(Ctl(dlg, kFormatList), rows, row);
}

void FileFormatDlgOk(XvtWindow dlg) {
  LocationRequest* r = RequestOf(dlg);
  if (r) {
    const int row = xvt_list_get_sel_index(Ctl(dlg, kFormatList));
    // The inverse of the mapping in FileFormatDlgInit, and the two must change together: row 2
    // gives 3, row 4 gives 4 + 13 = 17, no selection gives 0.
    r->format = row < 0 ? 0 : row == 2 ? 3 : row >= 3 ? row + 13 : row;
    r->flags &= ~kLocOptionsOpen;
    r->optionsStored = true;
  }
  Done(dlg);
}

// ---- Options (110)

void SaveOptionsDlgFormatChanged(XvtWindow dlg) {
  // Row 0 is HTML, and no selection is treated the same. The image, link and base choices are
  // shown for HTML alone.
  const bool html = xvt_list_get_sel_index(Ctl(dlg, kFormatList)) <= 0;
  for (short id : {kImagesNone, kImagesRelative, kImagesAll, kLinksFull, kAppletsFull, kUseBase})
    if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_visible(c, html);
}

void SaveOptionsDlgInit(XvtWindow dlg) {
  LocationRequest* r = RequestOf(dlg);
  if (!r) return;
  r->flags |= kLocOptionsOpen;
  std::vector<std::string> rows = {StringOf(429)};
  // Other formats are offered only for a Save As with an open chooser; SaveOptionsAsk has no
  // chooser and so lists HTML alone. Here the row is the format number itself, so the order must
  // match LocationNameForFormat: 3 is Java, 4 is RTF, and filters begin at 5.
  if (r->kind == kLocSaveAs && r->dialog) {
    rows.push_back(StringOf(431));
    rows.push_back(StringOf(433));
    rows.push_back("Java");
    rows.push_back("Rich Text Format");
    for (const SaveAsFilter& f : SaveAsFiltersGet()) rows.push_back(f.name);
  }
  // A stored format with no row in this list, for instance 4 when only HTML is offered, falls back
  // to HTML.
  const int format = r->format >= 0 && r->format < static_cast<int>(rows.size()) ? r->format : 0;
  Fill(Ctl(dlg, kFormatList), rows, format);
  // The two-bit field can hold 3, but there are only three radio buttons; 3 shows as "none".
  const int mode = static_cast<int>((r->flags & kLocImageSaveMask) >> kLocImageSaveShift);
  DlgCheckRadio(dlg, static_cast<short>(kImagesNone + (mode <= 2 ? mode : 0)), kImagesNone, kImagesAll);
  CtlSetChecked(dlg, kLinksFull, r->flags & kLocFullUrls);
  CtlSetChecked(dlg, kAppletsFull, r->flags & kLocAppletUrls);
  CtlSetChecked(dlg, kUseBase, r->flags & kLocUseBase);
  // Has to follow Fill, since it reads the list's selection to decide which controls are visible.
  SaveOptionsDlgFormatChanged(dlg);
}

void SaveOptionsDlgOk(XvtWindow dlg) {
  LocationRequest* r = RequestOf(dlg);
  if (r) {
    r->format = RowOf(dlg, kFormatList);
    // Renames at once in the chooser's path field, so the user sees the new extension when the
    // options close.
    LocationFixExtension(r, r->format, false);
    // Modes are 0 none, 1 relative and 2 all, the same order as the radio button ids. They are
    // read whatever the format, even when the buttons are hidden.
    const uint32_t mode = CtlChecked(dlg, kImagesAll) ? 2u : CtlChecked(dlg, kImagesRelative) ? 1u : 0u;
    r->flags = (r->flags & ~kLocImageSaveMask) | (mode << kLocImageSaveShift);
    r->flags = CtlChecked(dlg, kLinksFull) ? r->flags | kLocFullUrls : r->flags & ~kLocFullUrls;
    r->flags = CtlChecked(dlg, kAppletsFull) ? r->flags | kLocAppletUrls : r->flags & ~kLocAppletUrls;
    r->flags = CtlChecked(dlg, kUseBase) ? r->flags | kLocUseBase : r->flags & ~kLocUseBase;
    r->flags &= ~kLocOptionsOpen;
    r->optionsStored = true;
  }
  Done(dlg);
}

// ---- MiniWeb Save Options (127) and Webize Options (130)

struct TwoChecks {
  // The request flag behind each check box, in the order of kCheckFirst and kCheckSecond.
  uint32_t first, second;
};
// Both dialogs share one set of handlers and differ only in these pairs. The recurse-parts flag is
// the second box in both.
constexpr TwoChecks kMiniWebChecks{kLocFullUrls, kLocRecurseParts};
constexpr TwoChecks kWebizeChecks{kLocRecurseDirs, kLocRecurseParts};

void ChecksInit(XvtWindow dlg, const TwoChecks& c) {
  LocationRequest* r = RequestOf(dlg);
  if (!r) return;
  r->flags |= kLocOptionsOpen;
  CtlSetChecked(dlg, kCheckFirst, r->flags & c.first);
  CtlSetChecked(dlg, kCheckSecond, r->flags & c.second);
}

// Only the two flags of the pair and kLocOptionsOpen change; the request's other bits survive.
void ChecksOk(XvtWindow dlg, const TwoChecks& c) {
  if (LocationRequest* r = RequestOf(dlg)) {
    r->flags = CtlChecked(dlg, kCheckFirst) ? r->flags | c.first : r->flags & ~c.first;
    r->flags = CtlChecked(dlg, kCheckSecond) ? r->flags | c.second : r->flags & ~c.second;
    r->flags &= ~kLocOptionsOpen;
    r->optionsStored = true;
  }
  Done(dlg);
}

// Common handler of both dialogs. It has no help branch, because id 3 is a check box here.
long ChecksEvent(XvtWindow dlg, XvtEvent* ev, const TwoChecks& c) {
  switch (ev->type) {
    case E_CREATE:
      ChecksInit(dlg, c);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == kOk) ChecksOk(dlg, c);
      else if (ev->v.ctl.id == kCancel) Done(dlg);
      else if (ev->v.ctl.id == kCheckFirst || ev->v.ctl.id == kCheckSecond) Toggle(dlg, ev->v.ctl.id);
      break;
    case E_CLOSE: Done(dlg); break;
    default: break;
  }
  return 0;
}

// ---- Image Options (151)

void ImageOptionsDlgFormatChanged(XvtWindow dlg) {
  // Runs after each change of the list and once at creation. The request may be null, in which
  // case dithering stays disabled.
  LocationRequest* r = RequestOf(dlg);
  const int row = xvt_list_get_sel_index(Ctl(dlg, kImageList));
  xvt_vobj_set_enabled(Ctl(dlg, kQualityLabel), row == kImageJpeg);
  xvt_vobj_set_enabled(Ctl(dlg, kQuality), row == kImageJpeg);
  // Dithering reduces colours to a palette, so it applies only when an image without one is saved
  // as GIF.
  xvt_vobj_set_enabled(Ctl(dlg, kDither), row == kImageGif && r && r->trueColour);
  // BMP has no progressive form, so the box is cleared as well as disabled and OK cannot store a
  // stale tick. Going back to another format enables it but does not restore the tick.
  if (row == kImageBmp) CtlSetChecked(dlg, kProgressive, false);
  xvt_vobj_set_enabled(Ctl(dlg, kProgressive), row != kImageBmp);
}

void ImageOptionsDlgInit(XvtWindow dlg) {
  LocationRequest* r = RequestOf(dlg);
  if (!r) return;
  r->flags |= kLocOptionsOpen;
  // The chooser's field is preferred to the stored path because the user may have typed a new name
  // since.
  const std::string path = r->dialog ? CtlText(r->dialog, kChooserPath, kChooserPathMax)
                                     : std::string(r->path ? r->path : "");
  // Must come before the check boxes are filled: with format -1 the guess stores a format in the
  // request and also sets or clears kLocProgressive, which is read below. That stays in the
  // request even after Cancel.
  const int32_t format = ImageSaveFormatGuess(r, path.c_str());
  // Row order must equal the kImage constants, since the row is stored as the format and compared
  // with them.
  Fill(Ctl(dlg, kImageList), {"GIF", "JPEG", "PNG", "BMP"}, format);
  CtlSetChecked(dlg, kProgressive, r->flags & kLocProgressive);
  CtlSetChecked(dlg, kDither, r->flags & kLocDither);
  CtlSetText(dlg, kQuality, std::to_string(r->quality));
  ImageOptionsDlgFormatChanged(dlg);
}

// Keeps the leading digits: "8a5" is cut to "8" with a beep. An empty field is accepted while
// typing.
void ImageOptionsDlgQualityEdited(XvtWindow dlg) {
  const std::string t = CtlText(dlg, kQuality, 40);
  size_t n = 0;
  while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
  // Also ends the matter if setting the text below reports another edit, as the shortened text
  // holds digits only.
  if (n == t.size()) return;
  xvt_scr_beep();
  CtlSetText(dlg, kQuality, t.substr(0, n));
}

void ImageOptionsDlgOk(XvtWindow dlg) {
  if (LocationRequest* r = RequestOf(dlg)) {
    r->format = RowOf(dlg, kImageList);
    LocationFixExtension(r, r->format, true);
    r->flags = CtlChecked(dlg, kProgressive) ? r->flags | kLocProgressive : r->flags & ~kLocProgressive;
    r->flags = CtlChecked(dlg, kDither) ? r->flags | kLocDither : r->flags & ~kLocDither;
    // An empty field is stored as 0.
    r->quality = std::atoi(CtlText(dlg, kQuality, 40).c_str());
    r->flags &= ~kLocOptionsOpen;
    r->optionsStored = true;
  }
  Done(dlg);
}

// Runs an options dialog on a request of its own; true when it ended with OK.
bool AskOn(long resource, LocationRequest* r) {
  r->flags |= kLocOptionsOpen;  // stays when the dialog cannot be shown
  OpenModalDialog(resource, reinterpret_cast<XvtData>(r));
  // Only an OK handler clears the flag, so a flag still set means cancelled, closed or never
  // shown.
  const bool ok = !(r->flags & kLocOptionsOpen);
  r->flags &= ~kLocOptionsOpen;
  return ok;
}

}  // namespace

// Swaps everything from the first dot of the last path component for the format's extension:
// "a.b/page.tar.gz" as HTML becomes "a.b/page.html". A name without a dot gets the extension
// appended.
std::string LocationNameForFormat(const std::string& name, int32_t format, bool image, bool shortNames) {
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // An empty name or one ending in a slash has no file part to rename.
  if (start >= name.size()) return name;
  const size_t dot = name.find('.', start);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  const std::string stem = name.substr(0, dot == std::string::npos ? name.size() : dot);
  const char* repl = nullptr;
  if (image) {
    switch (format) {
      case kImageGif: repl = ".gif"; break;
      case kImagePng: repl = ".png"; break;
      case kImageBmp: repl = ".bmp"; break;
      case kImageJpeg:
        // A short JPEG extension such as ".jpg" is kept even where long names are allowed. ".jpeg"
        // is too long to pass here, so it stays ".jpeg" with long names and becomes ".jpg" with
        // short ones.
        if (ShortExtensionOf(ext, "image/jpeg")) return name;
        repl = shortNames ? ".jpg" : ".jpeg";
        break;
      default: return name;
    }
  } else {
    switch (format) {
      case 0:
        // The same rule for HTML: ".htm" is kept everywhere, and ".html" is shortened only where
        // short names are needed.
        if (ShortExtensionOf(ext, "text/html")) return name;
        repl = shortNames ? ".htm" : ".html";
        break;
      case 1:
      case 2: repl = ".txt"; break;
      case 3: repl = ".java"; break;
      case 4: repl = ".rtf"; break;
      // Formats from 5 on are save filters with no extension known here, so the name stays as
      // typed.
      default: return name;
    }
  }
  return stem + repl;
}

void LocationFixExtension(LocationRequest* r, int32_t format, bool image) {
  // An import names a file to be read, so changing its extension would point to a different one.
  if (!r || r->kind == kLocImport || r->kind == kLocImportPage) return;
  if (r->dialog) {
    const std::string name = CtlText(r->dialog, kChooserPath, kChooserPathMax);
    const std::string fixed = LocationNameForFormat(name, format, image, InShortNamedMiniWeb(name));
    // Writing only on a real difference leaves the field undisturbed when the extension already
    // fits.
    if (fixed != name) CtlSetText(r->dialog, kChooserPath, fixed);
    return;
  }
  if (!r->path || !r->path[0] || r->pathSize <= 0) return;
  const std::string name = r->path;
  const std::string fixed = LocationNameForFormat(name, format, image, InShortNamedMiniWeb(name));
  // The result must fit with its terminator: a buffer of 10 takes 9 characters. A longer name
  // leaves the old path whole instead of cutting it.
  if (fixed.size() < static_cast<size_t>(r->pathSize)) snprintf(r->path, static_cast<size_t>(r->pathSize), "%s", fixed.c_str());
}

// Only a format of -1 triggers a guess, which is then stored, so later calls return it and leave
// the progressive flag alone.
int32_t ImageSaveFormatGuess(LocationRequest* r, const char* path) {
  if (!r) return 0;
  if (r->format != -1) return r->format;
  const char* t = path && *path ? mime_type_of(path) : nullptr;
  const std::string type = t ? t : "";
  const std::string name = path ? path : "";
  const size_t slash = name.rfind('/');
  // The dot must lie after the last slash: "a.b/pic" has no extension and takes the default, JPEG
  // for a true-colour image and GIF otherwise.
  const bool hasExt = name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  if (hasExt && type == "image/jpeg") r->format = kImageJpeg;
  else if (hasExt && type == "image/png") r->format = kImagePng;
  else if (hasExt && type == "image/gif") r->format = kImageGif;
  else if (hasExt && type == "image/bmp") r->format = kImageBmp;
  else r->format = r->trueColour ? kImageJpeg : kImageGif;
  // The guess also sets the progressive default: off for JPEG and BMP, on for GIF and PNG.
  if (r->format == kImageJpeg || r->format == kImageBmp) r->flags &= ~kLocProgressive;
  else r->flags |= kLocProgressive;
  return r->format;
}

// Returns the image mode 0 to 2, or -1 when not confirmed, in which case the outputs are
// untouched. The dialog starts with relative images and full applet URLs; either pointer may be
// null.
int SaveOptionsAsk(bool* linksFull, bool* appletsFull) {
  LocationRequest r;
  r.kind = kLocSaveAs;
  r.flags = (1u << kLocImageSaveShift) | kLocAppletUrls;
  if (!AskOn(110, &r)) return -1;
  if (linksFull) *linksFull = r.flags & kLocFullUrls;
  if (appletsFull) *appletsFull = r.flags & kLocAppletUrls;
  return static_cast<int>((r.flags & kLocImageSaveMask) >> kLocImageSaveShift);
}

// Returns 1 or 0 for recursing into parts, which starts ticked, and -1 when not confirmed; 0 is
// therefore a real answer.
int MiniWebSaveOptionsAsk(bool* linksFull) {
  LocationRequest r;
  r.kind = kLocSaveMiniWeb;
  r.flags = kLocRecurseParts;
  if (!AskOn(127, &r)) return -1;
  if (linksFull) *linksFull = r.flags & kLocFullUrls;
  return (r.flags & kLocRecurseParts) ? 1 : 0;
}

// Unlike the other two, 0 means not confirmed and 1 confirmed, with both choices delivered through
// the pointers. Directories start ticked, sub-webs do not.
int WebizeOptionsAsk(bool* dirs, bool* subWebs) {
  LocationRequest r;
  r.kind = kLocWebize;
  r.flags = kLocRecurseDirs;
  if (!AskOn(130, &r)) return 0;
  if (dirs) *dirs = r.flags & kLocRecurseDirs;
  if (subWebs) *subWebs = r.flags & kLocRecurseParts;
  return 1;
}

long FileFormatDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      FileFormatDlgInit(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL:
      // A double click on a format row both picks it and confirms.
      if (ev->v.ctl.id == kOk || (ev->v.ctl.id == kFormatList && ev->v.ctl.ci.dbl_click)) FileFormatDlgOk(dlg);
      else if (ev->v.ctl.id == kCancel) Done(dlg);
      else if (ev->v.ctl.id == kHelpButton) HelpButton(dlg);
      break;
    case E_CLOSE: Done(dlg); break;
    default: break;
  }
  return 0;
}

long SaveOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      SaveOptionsDlgInit(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      if (id == kOk) SaveOptionsDlgOk(dlg);
      else if (id == kCancel) Done(dlg);
      else if (id == kHelpButton) HelpButton(dlg);
      else if (id == kFormatList) SaveOptionsDlgFormatChanged(dlg);
      else if (id >= kImagesNone && id <= kImagesAll) DlgCheckRadio(dlg, id, kImagesNone, kImagesAll);
      else if (id == kLinksFull || id == kAppletsFull || id == kUseBase) Toggle(dlg, id);
      break;
    }
    case E_CLOSE: Done(dlg); break;
    default: break;
  }
  return 0;
}

long MiniWebSaveOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev) { return ChecksEvent(dlg, ev, kMiniWebChecks); }

long WebizeOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev) { return ChecksEvent(dlg, ev, kWebizeChecks); }

long ImageOptionsDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      ImageOptionsDlgInit(dlg);
      DlgSetControlFont(dlg);
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      if (id == kOk) ImageOptionsDlgOk(dlg);
      else if (id == kCancel) Done(dlg);
      else if (id == kHelpButton) HelpButton(dlg);
      else if (id == kImageList) ImageOptionsDlgFormatChanged(dlg);
      else if (id == kProgressive || id == kDither) Toggle(dlg, id);
      else if (id == kQuality && !ev->v.ctl.ci.focus_change) ImageOptionsDlgQualityEdited(dlg);
      break;
    }
    case E_CLOSE: Done(dlg); break;
    default: break;
  }
  return 0;
}
