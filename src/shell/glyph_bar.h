// The glyph bar: a row of buttons right of the tool bar, one per LINK of
// the page's head that has an HREF and a REL (Next, Previous, Up, Home,
// Index, ...). A REL the program knows shows its built-in picture; the
// button's tip is the LINK's TITLE, else its REL; a click opens the link
// in its TARGET (this window, or a new one for "_blank").
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct ImageEntry;
struct PageWindow;
struct View;

// One glyph button.
struct GlyphButton {
  std::string rel;     // the REL name (matched without regard to case)
  std::string url;     // HREF resolved against the page
  std::string target;  // TARGET, "" for this window
  std::string tip;     // TITLE, else REL
  long picture = 0;    // the built-in picture, 0 none
  ImageEntry* entry = nullptr;  // the LINK's own picture (SRC), from the image cache
  bool arrived = false;         // ... and it was drawn since it came
  XvtWindow win = NULL_WIN;
};

// The picture of a built-in REL name ("Next" 3010, ...), 0 when none.
long GlyphRelPicture(const char* rel);
// Builds the window's glyph buttons again from its current page's LINK
// items: buttons of the same REL are kept and moved, the rest made or
// destroyed. Run after a layout of the window's current view and when the
// window's current view changes.
void ViewBuildGlyphs(View* view);
// A glyph whose picture (SRC) came since it was last drawn takes it:
// run from the idle work while any glyph waits for its picture.
void GlyphImagesIdle(void*);
// Destroys the window's glyph buttons.
void ViewFreeGlyphs(PageWindow* pw);
// The glyph buttons of a window, left to right (tests).
const std::vector<GlyphButton>& PageWindowGlyphs(PageWindow* pw);
// The size in points of a button's caption: 14, 12 when fewer than 10
// pixels of the button (less 6) fall to a character, 10 when fewer than 7.
int ButtonCaptionPoints(int buttonWidth, int length);
// The click action of a glyph button.
void GlyphButtonClick(XvtWindow button);
// Geometry: 24 x 24 at y 2, 26 pixels apart from the tool bar's right end.
constexpr int kGlyphSize = 24;
constexpr int kGlyphStep = 26;
