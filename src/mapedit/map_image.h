// The picture the map editor edits: its frames shown one at a time,
// removed, moved and given delays, and saved in one of the writers'
// formats. Until the first change it is the image cache's own picture;
// the first change makes a private copy, so pages showing the picture are
// not affected until it is saved.
#pragma once
#include <cstdint>

#include "platform/toolkit/xvt_types.h"

struct ImageObject;

struct MapImage {
  ImageObject* cached = nullptr;  // the cache entry's picture (one reference held)
  ImageObject* image = nullptr;   // what is shown: the cached one or the copy
  bool own = false;               // image is the editor's copy
  bool modified = false;
  int frame = 0;                  // the frame shown
  // The last frame inserted could not share a palette with the others: every
  // frame was put on the standard palette.
  bool toStandard = false;
};

// Holds a reference to the cached picture until closed: the cache may put
// a new object into its entry (a fetch again) and free the old one.
void MapImageOpen(MapImage* mi, ImageObject* cached);
void MapImageClose(MapImage* mi);
// Frames of an animation; a still picture is one frame.
int MapImageFrameCount(const MapImage* mi);
// Delay of a frame in hundredths of a second (0 for a still picture).
int MapImageDelay(const MapImage* mi, int frame);
bool MapImageShowFrame(MapImage* mi, int frame);
// The toolkit image of a frame (the picture itself when still), or null.
XvtImage MapImageFrame(const MapImage* mi, int frame);
// The edits; false (nothing changed) when they cannot apply: a frame out
// of range, the only frame removed, a negative or too long delay.
bool MapImageRemoveFrame(MapImage* mi, int frame);
bool MapImageMoveFrame(MapImage* mi, int from, int to);
bool MapImageSetDelay(MapImage* mi, int frame, int hundredths);
// Inserts a frame after the one shown and shows it; the picture is taken
// over. A still picture becomes a two-frame animation, its own frame shown
// for 10 hundredths and the new one for 0; a frame appended to an
// animation takes the delay of the frame before it, one put between two
// takes the delay of the frame it pushes back. The frames are given one
// palette (see toStandard). False, the picture destroyed, when the sizes
// differ or memory runs out.
bool MapImageInsertFrame(MapImage* mi, XvtImage picture);
// Shows the next frame (after the last, the first) once the shown one has
// had its delay: called every `tickMs` with `ticks` the caller's counter.
// True when the frame changed.
bool MapImageAnimateTick(MapImage* mi, int* ticks, int tickMs);
// The transparent colour of the frame shown becomes the value of the pixel
// at (x, y) of the picture (its palette index, or its colour for a true
// colour picture); a point outside the picture takes the transparent
// colour away. False, nothing changed, for a picture of another kind than
// the toolkit's (an Orx picture).
bool MapImageSetTransparentAt(MapImage* mi, int x, int y);
// Writes the picture (every frame) to a local path in an ImageSaveFormat.
bool MapImageSave(MapImage* mi, const char* path, int format);
