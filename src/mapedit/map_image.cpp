// The map editor's picture and its frames, copied from the cache on the
// first change.
#include "mapedit/map_image.h"

#include <vector>

#include "base/mem.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/writers.h"

namespace {

// The frames of the shown picture: its frame list, or the picture itself.
std::vector<XvtImage> FramesOf(const ImageObject* im) {
  std::vector<XvtImage> out;
  if (!im) return out;
  if (im->frames)
    for (int i = 0; im->frames[i]; ++i) out.push_back(im->frames[i]);
  else if (im->image)
    out.push_back(im->image);
  return out;
}

// Replaces the copy's frames by `frames` and `delays` (taken over).
void SetFrames(MapImage* mi, const std::vector<XvtImage>& frames, const std::vector<int16_t>& delays) {
  ImageObject* im = mi->image;
  auto* list = static_cast<XvtImage*>(myalloc((frames.size() + 1) * sizeof(XvtImage)));
  auto* d = static_cast<int16_t*>(myalloc((frames.size() + 1) * sizeof(int16_t)));
  for (size_t i = 0; i < frames.size(); ++i) list[i] = frames[i], d[i] = delays[i];
  list[frames.size()] = nullptr;
  myfree(im->frames);
  myfree(im->delays);
  im->frames = nullptr;
  im->delays = nullptr;
  im->image = nullptr;
  ImageSetFrames(im, list, d);
}

// The first change: the picture becomes the editor's own copy.
bool MakeOwn(MapImage* mi) {
  if (mi->own) return true;
  const std::vector<XvtImage> from = FramesOf(mi->cached);
  if (from.empty()) return false;
  std::vector<XvtImage> copies;
  std::vector<int16_t> delays;
  for (size_t i = 0; i < from.size(); ++i) {
    XvtImage c = ImageDuplicate(from[i]);
    if (!c) {
      for (XvtImage done : copies) xvt_image_destroy(done);
      return false;
    }
    copies.push_back(c);
    delays.push_back(mi->cached->delays ? mi->cached->delays[i] : 10);
  }
  mi->image = ImageNew(&ImageOpsXvt);
  mi->image->flags = mi->cached->flags & kImageTransparent;
  mi->own = true;
  SetFrames(mi, copies, delays);
  return true;
}

std::vector<int16_t> DelaysOf(const ImageObject* im, size_t n) {
  std::vector<int16_t> d(n, 10);
  for (size_t i = 0; im && im->delays && i < n; ++i) d[i] = im->delays[i];
  return d;
}

// The frames of an animation share one palette where they can, so a
// writer or a player that keeps the first frame's colours shows every frame
// right: the new frame's palette is merged with the first frame's, then
// with every other's. When the colours will not fit one palette (or a
// frame is true colour) every frame goes onto the standard palette instead.
void MergeFramePalettes(MapImage* mi, std::vector<XvtImage>* frames, size_t added) {
  std::vector<XvtImage>& f = *frames;
  mi->toStandard = false;
  if (f.size() < 2 || added >= f.size()) return;
  XvtImage fresh = f[added];
  const size_t first = added == 0 ? 1 : 0;
  if (ImageMergePalettes(f[first], fresh)) {
    for (size_t i = 0; i < f.size(); ++i)
      if (i != first && i != added) ImageMergePalettes(f[i], fresh);
    return;
  }
  for (XvtImage& frame : f) {
    if (ImageIsStandardPalette(frame)) continue;
    XvtImage converted = ImageToStandardPalette(frame, true);
    if (!converted) continue;
    // Every frame of the copy is the editor's own (copied on the first change).
    xvt_image_destroy(frame);
    frame = converted;
  }
  mi->toStandard = true;
}

}  // namespace

void MapImageOpen(MapImage* mi, ImageObject* cached) {
  *mi = MapImage{};
  ImageRetain(cached);
  mi->cached = cached;
  mi->image = cached;
}

void MapImageClose(MapImage* mi) {
  if (mi->own && mi->image) ImageRelease(mi->image);
  ImageRelease(mi->cached);
  *mi = MapImage{};
}

int MapImageFrameCount(const MapImage* mi) { return static_cast<int>(FramesOf(mi->image).size()); }

int MapImageDelay(const MapImage* mi, int frame) {
  if (!mi->image || !mi->image->frames || frame < 0 || frame >= MapImageFrameCount(mi)) return 0;
  return mi->image->delays ? mi->image->delays[frame] : 10;
}

bool MapImageShowFrame(MapImage* mi, int frame) {
  if (frame < 0 || frame >= MapImageFrameCount(mi)) return false;
  mi->frame = frame;
  return true;
}

XvtImage MapImageFrame(const MapImage* mi, int frame) {
  const std::vector<XvtImage> frames = FramesOf(mi->image);
  return frame >= 0 && frame < static_cast<int>(frames.size()) ? frames[frame] : nullptr;
}

bool MapImageRemoveFrame(MapImage* mi, int frame) {
  const int n = MapImageFrameCount(mi);
  if (n < 2 || frame < 0 || frame >= n || !MakeOwn(mi)) return false;
  std::vector<XvtImage> frames = FramesOf(mi->image);
  std::vector<int16_t> delays = DelaysOf(mi->image, frames.size());
  xvt_image_destroy(frames[frame]);
  frames.erase(frames.begin() + frame);
  delays.erase(delays.begin() + frame);
  SetFrames(mi, frames, delays);
  if (mi->frame >= static_cast<int>(frames.size())) mi->frame = static_cast<int>(frames.size()) - 1;
  mi->modified = true;
  return true;
}

bool MapImageMoveFrame(MapImage* mi, int from, int to) {
  const int n = MapImageFrameCount(mi);
  if (from < 0 || from >= n || to < 0 || to >= n || from == to || !MakeOwn(mi)) return false;
  std::vector<XvtImage> frames = FramesOf(mi->image);
  std::vector<int16_t> delays = DelaysOf(mi->image, frames.size());
  const XvtImage f = frames[from];
  const int16_t d = delays[from];
  frames.erase(frames.begin() + from);
  delays.erase(delays.begin() + from);
  frames.insert(frames.begin() + to, f);
  delays.insert(delays.begin() + to, d);
  SetFrames(mi, frames, delays);
  mi->frame = to;
  mi->modified = true;
  return true;
}

bool MapImageSetDelay(MapImage* mi, int frame, int hundredths) {
  const int n = MapImageFrameCount(mi);
  if (n < 2 || frame < 0 || frame >= n || hundredths < 0 || hundredths > 65535 / 2 || !MakeOwn(mi)) return false;
  mi->image->delays[frame] = static_cast<int16_t>(hundredths);
  mi->modified = true;
  return true;
}

bool MapImageInsertFrame(MapImage* mi, XvtImage picture) {
  if (!picture) return false;
  short w = 0, h = 0, pw = 0, ph = 0;
  XvtImage first = MapImageFrame(mi, 0);
  if (first) xvt_image_get_dimensions(first, &w, &h);
  xvt_image_get_dimensions(picture, &pw, &ph);
  if (!first || w != pw || h != ph || !MakeOwn(mi)) {
    xvt_image_destroy(picture);
    return false;
  }
  std::vector<XvtImage> frames = FramesOf(mi->image);
  std::vector<int16_t> delays = DelaysOf(mi->image, frames.size());
  const size_t at = static_cast<size_t>(mi->frame) + 1;
  int16_t delay = 0;
  if (frames.size() == 1) delays[0] = 10;
  else delay = at >= frames.size() ? delays.back() : delays[at];
  frames.insert(frames.begin() + static_cast<long>(at), picture);
  delays.insert(delays.begin() + static_cast<long>(at), delay);
  MergeFramePalettes(mi, &frames, at);
  SetFrames(mi, frames, delays);
  mi->frame = static_cast<int>(at);
  mi->modified = true;
  return true;
}

bool MapImageAnimateTick(MapImage* mi, int* ticks, int tickMs) {
  const int n = MapImageFrameCount(mi);
  if (n < 2) return false;
  ++*ticks;
  // Hundredths: a frame stays for the fewest ticks that cover its delay.
  if (*ticks * tickMs < MapImageDelay(mi, mi->frame) * 10) return false;
  *ticks = 0;
  mi->frame = (mi->frame + 1) % n;
  return true;
}

bool MapImageSetTransparentAt(MapImage* mi, int x, int y) {
  if (!mi->cached || mi->cached->ops != &ImageOpsXvt || !MakeOwn(mi)) return false;
  XvtImage frame = MapImageFrame(mi, mi->frame);
  if (!frame) return false;
  short w = 0, h = 0;
  xvt_image_get_dimensions(frame, &w, &h);
  int32_t value = -1;
  if (x >= 0 && y >= 0 && x < w && y < h) {
    const long v = xvt_image_get_index(frame, static_cast<short>(x), static_cast<short>(y));
    value = static_cast<int32_t>(xvt_image_get_format(frame) == XVT_IMAGE_RGB ? (v & 0xFFFFFF) : v);
  }
  // A mask would keep hiding what it hid: the colour alone decides now.
  if (xvtk_image_is_masked(frame)) xvtk_image_set_masked(frame, false);
  ImageSetTransparent(frame, value);
  if (value >= 0) mi->image->flags |= kImageTransparent;
  mi->modified = true;
  return true;
}

bool MapImageSave(MapImage* mi, const char* path, int format) {
  if (!mi->image || !path) return false;
  if (!ImageSaveAs(mi->image, path, format, false, 75, false)) return false;
  mi->modified = false;
  return true;
}
