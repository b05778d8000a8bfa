// Page Attributes: the BODY colours and background image, the PICS
// content-rating label (with the SafeSurf rating dialog), the page
// bulletin and the page's toolbar links (its LINK REL items, which the
// glyph bar shows). Its OK is one undo step.
#pragma once
#include <string>

#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct DocInfo;

constexpr long kPageAttrDialog = 133;
constexpr long kSafeSurfDialog = 141;

long BodyAttrDlgEvent(XvtWindow dlg, XvtEvent* ev);
long SafeSurfDlgEvent(XvtWindow dlg, XvtEvent* ev);

// Format > Page Attributes...: opens the window's dialog or raises it.
void CmdPageAttributes(PageWindow* pw);
// The window goes: its dialog goes with it.
void PageAttrDialogsForget(PageWindow* pw);
XvtWindow PageAttrDialogOf(PageWindow* pw);

// The identifying URL of the rating service written into labels.
extern const char* const RatingServiceUrl;
constexpr int kRatingCategories = 11;
// The label of the levels (0-9 each); "" when all are 0. `now` is the
// local time of the label, `mail` the address to name (or "").
std::string SafeSurfLabel(const int levels[kRatingCategories], const char* mail, time_t now);
// The levels a label gives (0 where it says nothing); false when it is no
// label of the service.
bool SafeSurfLevels(const char* label, int levels[kRatingCategories]);

// The page's LINK items rebuilt into its window's glyph bar (installed at
// start-up as the head-changed hook).
void PageHeadChanged(DocInfo* doc);
