// Page popups: when the pointer rests on a link of a page, a small light
// blue window beside it shows the link's URL; when it rests on the
// selection, a light red one shows the selection's HTML source. A request
// names a delay, a fill routine and its data; the popup opens 10 pixels
// right of and 8 below the pointer once the delay has passed with the
// pointer still and the focus where it was, and goes as soon as the pointer
// moves, a key is typed, a button pressed or the focus changes. Everything
// runs from idle callbacks: a move only compares positions. Nothing opens
// while the "PagePopups" setting is 0.
#pragma once
#include <string>

#include "platform/toolkit/xvt_types.h"

struct View;

// Modes of a fill routine: size and place the popup, draw it, it goes.
constexpr int kPopupCreate = 0;
constexpr int kPopupDraw = 1;
constexpr int kPopupDestroy = 2;
using PopupFill = void (*)(XvtWindow popup, int mode);

// Colours: link popups (the default), source popups, button tips.
constexpr XvtColor kPopupLinkColour = 0xCCCCFF;
constexpr XvtColor kPopupSourceColour = 0xFFCCCC;
// The rest before a link popup and before a source popup.
constexpr long kLinkPopupDelay = 750;
constexpr long kSourcePopupDelay = 2000;
// The source text: at most this many bytes of source, then "...".
constexpr size_t kSourcePopupMax = 359;

// Requests a popup: the popup's data is `data`; for TextPopupFill it is the
// text (copied). A request for what is open already changes nothing;
// anything else replaces the open popup.
void PopupSchedule(long delayMs, PopupFill fill, const void* data);
// The fill routines: a text (split at line feeds), a View's selection.
void TextPopupFill(XvtWindow popup, int mode);
void SourcePopupFill(XvtWindow popup, int mode);
// The popup for a link's URL and for a View's selection.
void PopupScheduleLink(const char* url);
void PopupScheduleSource(View* view);

// The open popup (NULL_WIN for none), its text, and whether a request
// waits (tests).
XvtWindow PopupWindow();
const std::string& PopupText();
bool PopupPending();
// Destroys an open popup and forgets a waiting request.
void PopupCancel();

// The source popup's text for a View's selection (see SourcePopupFill).
std::string SourcePopupText(View* view);
