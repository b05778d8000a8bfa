// The busy animation in each page window's bar (three frame sets: the strip,
// the separate frames, a user's animation file) and the windows' idle work:
// status text and animation steps while requests run, deferred layout and
// redraw of views, and the animation during a long layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct PageWindow;
struct View;

// The frame sets.
constexpr int kBusyAnimStrip = 0;
constexpr int kBusyAnimFrames = 1;
constexpr int kBusyAnimFile = 2;

// View layout flag: a layout is running (the animation may step inside it).
constexpr uint32_t kLayoutFormatting = 1u << 11;

// Loads the current set's frames when needed and takes their sizes.
void BusyAnimLoadFrames();
// Selects a set (anything but 0, 1 and 2 counts as 0) and loads it.
void BusyAnimSetKind(int set);
int BusyAnimKind();
// Switches between the strip and the separate frames, keeps the choice in
// the preferences and redraws every window's animation.
void BusyAnimNextKind();
// Loads a user's animation file as the third set; false (after the message)
// when it could not be read.
bool BusyAnimLoad(const char* path);
// What an animation file holds (an animation file or an animated GIF), read
// without a word to the user: the frames (the caller owns them; none when it
// could not be read), the message for that case and the set to fall back to.
constexpr int kBusyAnimMaxFrames = 60;
struct BusyAnimFileRead {
  std::vector<XvtImage> frames;
  const char* complaint = "Bad animation file %.100s";
  int fallback = kBusyAnimFrames;
};
BusyAnimFileRead BusyAnimReadFile(const char* path);
// The loaded animation file's path ("" for none).
const std::string& BusyAnimPath();
void BusyAnimFree();
int BusyAnimFrameCount();
int BusyAnimFrameWidth();
int BusyAnimFrameHeight();
// Width the animation reserves at the right end of the location row.
int BusyAnimSlotWidth();

// Makes room for the animation in the window's bar.
void BusyAnimFitBar(PageWindow* pw);
// Draws the window's current frame; with step, advances it first (a stopped
// animation draws frame 0).
void BusyAnimDraw(PageWindow* pw, bool step);
void BusyAnimStep(PageWindow* pw);
// Empties the status line and shows the resting frame.
void WinStopBusyAnim(PageWindow* pw);

// Around and inside a layout.
void ViewFormatStart(View* view);
void ViewFormatEnd(View* view);
void ViewAnimTick(View* view, uint32_t nowMs);

// The idle callback of the page windows: request status and animation.
void WinStatusIdle(void*);
// Lays out and redraws a view that needs it, refreshes stale link areas;
// true when it laid something out.
bool ViewFormatIdle(View* view);
// How often WinStatusIdle ran (tests).
int WinStatusIdleCalls();

// Installs the layout hooks and the idle callback.
void BusyInstall();
