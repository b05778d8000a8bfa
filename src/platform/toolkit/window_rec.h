// Internal to the toolkit layer: the record behind every XvtWindow handle
// (top-level, child and popup windows, off-screen pixmaps, the measuring
// window) and its drawing surface. Not included above src/platform/.
#pragma once
#include <QImage>
#include <QRect>

#include <cstdint>

#include "platform/toolkit/xvt_types.h"

class QWidget;

enum class XvtWinKind {
  Task,      // the application's frame window
  Top,       // a top-level document window (inside the task window's child area)
  Child,     // a child window (pane, control host)
  Popup,     // a screen-level popup (tool tips, menus of our own)
  Dialog,    // a dialog (built by the toolkit-for-the-shell layer)
  Control,   // a native control
  Pixmap,    // an off-screen drawing target
  Measure,   // the hidden measuring window: metrics only, a tiny surface
};

// Pen, brush and mode of one surface. The public record of the same meaning
// is XvtDrawTools in xvt_draw.h; this is where a surface keeps its copy.
struct XvtDrawState;

// Drawing state shared by every kind of drawable. Drawing goes into `image`
// at any time; windows refresh the screen from it.
struct XvtSurface {
  QImage image;                 // backing image, QImage::Format_RGB32, device pixels = logical pixels
  XvtDrawState* state = nullptr;  // owned; created by surface_init, freed by surface_free
  // A size given by surface_resize and not made yet (-1: none). The image is
  // made at its first use, so the sizes a window passes through while it is
  // placed (created, then maximised, then fitted) cost nothing. keepWidth and
  // keepHeight: the part of the image every size passed through still held,
  // which is what the new image keeps.
  int pendingWidth = -1, pendingHeight = -1, keepWidth = 0, keepHeight = 0;
};

struct XvtWindowRec {
  uint32_t magic = 0x58565457;  // 'XVTW'; checked with the live registry, never trusted alone
  XvtWinKind kind = XvtWinKind::Child;
  XvtWindowRec* parent = nullptr;
  XvtSurface surface;
  QWidget* widget = nullptr;    // null for pixmaps and the measuring window
  XvtData data = 0;             // the window's user data word
  void* ext = nullptr;          // event handler, title, timers... (window layer's own record)
};

// The surface of a window (creates and frees its drawing state).
void surface_init(XvtSurface& s, int width, int height);
void surface_free(XvtSurface& s);
// Resizes the backing image, keeping the pixels that still fit. The new
// image is made when it is first used (surface_image).
void surface_resize(XvtSurface& s, int width, int height);
// The backing image at the size last given; every reader and writer of the
// pixels goes through it (DrawSurface does).
QImage& surface_image(XvtSurface& s);
// The size last given, made or not.
QSize surface_size(const XvtSurface& s);

// Called by drawing code after pixels in `r` (window coordinates) changed, so
// the window layer can refresh that part of the screen. A no-op for pixmaps.
void window_surface_touched(XvtWindowRec* w, const QRect& r);

// Liveness: whether a handle names a window that exists now.
bool window_is_live(const XvtWindowRec* w);

// Creates and registers a record that has no widget (pixmaps, measuring
// window); `window_destroy_bare` unregisters and frees it.
XvtWindowRec* window_create_bare(XvtWinKind kind, XvtWindowRec* parent, int width, int height);
void window_destroy_bare(XvtWindowRec* w);

// Added by the window layer for the drawing layer: after pixels inside `r`
// moved by (dx, dy), the part of the window's pending invalid region inside
// `r` moves with them (clipped to `r`), so what was waiting to be drawn is
// drawn where it now lies. A no-op for pixmaps, the measuring window and dead
// handles.
void window_scroll_invalid(XvtWindowRec* w, const QRect& r, int dx, int dy);
