/*
 * Draws a frame animation in each page window's bar and runs the idle work that keeps pages laid
 * out. All windows share one current frame set, chosen by kind and measured by frameCount,
 * frameWidth and frameHeight, while each window keeps its own position in pw->busy, where -1 means
 * at rest. BusyInstall hooks the animation into the layout and adds WinStatusIdle as an idle task,
 * which shows request status, steps the animation and calls ViewFormatIdle for the windows' views.
 * Whatever changes kind has to call BusyAnimLoadFrames before the next draw, because the sizes do
 * not follow by themselves.
 */
#include "shell/busy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/path.h"
#include "crud/queries.h"
#include "crud/task.h"
#include "document/page.h"
#include "document/deferred_ids.h"
#include "document/paras.h"
#include "images/image.h"
#include "images/readers.h"
#include "images/view_hooks.h"
#include "platform/sys/xvt_clock.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/fetch_answers.h"
#include "shell/messages.h"
#include "shell/glyph_bar.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/prefs.h"
#include "view/draw.h"
#include "view/embed.h"
#include "view/history.h"
#include "view/layout.h"
#include "view/lazy_layout.h"
#include "view/view.h"

namespace {

constexpr int kMaxFrames = kBusyAnimMaxFrames;
constexpr XvtColor kBevelDark = 0x808080;
constexpr XvtColor kBevelLight = 0xFFFFFF;
constexpr XvtColor kBarGrey = 0xCCCCCC;

struct FrameSet {
  std::vector<XvtImage> frames;  // sets 1 and 2; set 0 keeps its strip in frames[0]
  bool loaded = false;
};

int kind = kBusyAnimStrip;
// Kept for the whole run (frames of the first two sets load once).
FrameSet* const sets = new FrameSet[3];
XvtImage stateImage540 = nullptr;  // loaded beside the strip
std::string animPath;
int frameCount = 0;
int frameWidth = 0;
int frameHeight = 0;
int statusCalls = 0;

// The image from ImageBrokenXvt() does not belong to the set and is left alone. Clearing loaded
// lets the set be filled again later.
void DestroyFrames(FrameSet& s) {
  for (XvtImage im : s.frames)
    if (im && im != ImageBrokenXvt()) xvt_image_destroy(im);
  s.frames.clear();
  s.loaded = false;
}

void LoadStrip() {
  FrameSet& s = sets[kBusyAnimStrip];
  if (s.loaded) return;
  if (XvtImage strip = xvt_res_get_image(1000)) s.frames.push_back(strip);
  if (!stateImage540) stateImage540 = xvt_res_get_image(540);
  // Set even when the picture was not found, so a missing resource is not looked up again at each
  // draw. The empty set then counts 0 frames and nothing is drawn.
  s.loaded = true;
}

void LoadSeparate() {
  FrameSet& s = sets[kBusyAnimFrames];
  if (s.loaded) return;
  // Up to 13 frames, 2000 to 2120 in tens. A missing number is skipped and the later frames move
  // up.
  for (long id = 2000; id <= 2120; id += 10)
    if (XvtImage im = xvt_res_get_image(id)) s.frames.push_back(im);
  s.loaded = true;
}

// The strip's frame width: string 703, 30 when it reads 0, at most the strip.
int StripFrameWidth(short stripWidth) {
  char text[32] = {};
  // Stays 0 when the string is missing or is no number, which then also ends at 30.
  short w = 0;
  if (xvt_res_get_str(703, text, sizeof text)) std::sscanf(text, "%hd", &w);
  if (w <= 0) w = 30;
  return std::min<int>(w, stripWidth);
}

void ForEachWindowRedraw() {
  const std::vector<PageWindow*> all = PageWindows();
  for (PageWindow* pw : all) BusyAnimDraw(pw, false);
}

void DrawLine(XvtWindow w, int x0, int y0, int x1, int y1, XvtColor colour) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = colour;
  xvt_dwin_set_cpen(w, &pen);
  // XvtPoint takes the vertical value first, hence y before x.
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y0), static_cast<short>(x0)});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y1), static_cast<short>(x1)});
}

// The frame's top-left corner in the bar.
XvtPoint FramePlace(PageWindow* pw) {
  XvtRect r{};
  xvt_vobj_get_client_rect(pw->bar, &r);
  const int row = PageBarRowHeight();
  // With the bar's right edge at 600 and frames 30 wide, the slot is 38, so the frame runs from
  // 565 to 595. That leaves room for the bevel one pixel outside it on both sides.
  const int left = r.right - pw->animSlot + 3;
  // A row of 30 and a frame of 24 put the frame 3 below kBarToolRow, centred. A frame taller than
  // the row starts 3 below it as well, instead of at a negative offset.
  const int top = row >= frameHeight ? kBarToolRow + (row - frameHeight) / 2 : kBarToolRow + 3;
  return XvtPoint{static_cast<short>(top), static_cast<short>(left)};
}

// A frame of the animation file: `length` bytes of `type` read by the reader
// for that type through a private temporary file.
XvtImage ReadFrame(FILE* f, long length, const char* type) {
  const std::string tmp = xvt_fsys_temp_file(nullptr, "brelvo-anim-", ".img");
  if (tmp.empty()) return nullptr;
  FILE* out = std::fopen(tmp.c_str(), "wb");
  bool whole = out != nullptr;
  char buf[4096];
  // A file that ends early gives got == 0 and clears whole, so a cut frame never reaches the
  // reader. A full copy takes exactly length bytes and leaves f at the next frame's header line.
  for (long left = length; whole && left > 0;) {
    const size_t want = static_cast<size_t>(std::min<long>(left, sizeof buf));
    const size_t got = std::fread(buf, 1, want, f);
    if (got == 0 || std::fwrite(buf, 1, got, out) != got) whole = false;
    left -= static_cast<long>(got);
  }
  // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
  if (out && std::fclose(out) != 0) whole = false;
  XvtImage im = whole ? ReadImageOfType(tmp.c_str(), type) : nullptr;
  std::remove(tmp.c_str());
  return im;
}

// The frames of an animated GIF file (null when it has fewer than two).
std::vector<XvtImage> GifFrames(const char* path) {
  std::vector<XvtImage> out;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!ImageReadWholeFile(path, kImageMaxFileBytes, &data, &size)) return out;
  MemorySource mem;
  mem.data = data;
  mem.size = size;
  if (GifImageBuilder* b = GifBuilderNew(mem.source())) {
    GifBuilderNoProgressive(b);
    // Pumped while it reads on: bytes after the trailer, or a frame that
    // cannot go on, leave the rest of the data unread.
    size_t before = 0;
    XvtImage last = nullptr;
    do {
      before = mem.position;
      last = GifBuilderPump(b);
    } while (last && !GifBuilderFailed(b) && mem.position < mem.size && mem.position != before);
    int16_t* delays = nullptr;
    if (XvtImage* frames = GifBuilderTakeFrames(b, &delays)) {
      // The array ends with a null and its images pass to this function. Of 70 frames, 60 are kept
      // and the loop below destroys the other 10; the array itself is freed separately.
      for (int i = 0; frames[i] && static_cast<int>(out.size()) < kMaxFrames; ++i) out.push_back(frames[i]);
      for (int i = static_cast<int>(out.size()); frames[i]; ++i) xvt_image_destroy(frames[i]);
      std::free(frames);
      std::free(delays);
    } else if (last && last != ImageBrokenXvt()) {
      // A still picture is no animation; the last frame the pump gave is ours.
      xvt_image_destroy(last);
    }
    // The builder reads through mem, which points into data, so it goes before the bytes do.
    GifBuilderDelete(b);
  }
  delete[] data;
  return out;
}

void FormatRestoreStatus(View* view);

}  // namespace

void BusyAnimLoadFrames() {
  if (kind == kBusyAnimStrip) LoadStrip();
  else if (kind == kBusyAnimFrames) LoadSeparate();
  FrameSet& s = sets[kind];
  // Zeroed before the early return, so a set without frames reserves no slot in the bar and draws
  // nothing.
  frameCount = frameWidth = frameHeight = 0;
  if (s.frames.empty()) return;
  short w = 0, h = 0;
  xvt_image_get_dimensions(s.frames[0], &w, &h);
  frameHeight = h;
  if (kind == kBusyAnimStrip) {
    frameWidth = StripFrameWidth(w);
    // A strip 300 wide with frames of 30 holds 10. Pixels left over at the right end are not used.
    frameCount = frameWidth > 0 ? w / frameWidth : 0;
  } else {
    // The first frame sets the size for the whole set: the others are drawn into a rectangle of
    // its width and height.
    frameWidth = w;
    frameCount = static_cast<int>(s.frames.size());
  }
}

void BusyAnimSetKind(int set) {
  kind = set == kBusyAnimFrames || set == kBusyAnimFile ? set : kBusyAnimStrip;
  // BusyAnimLoadFrames has no path to load a file set from, so that set can be chosen only after
  // BusyAnimLoad has filled it.
  if (kind == kBusyAnimFile && !sets[kBusyAnimFile].loaded) kind = kBusyAnimStrip;
  BusyAnimLoadFrames();
}

int BusyAnimKind() { return kind; }

void BusyAnimNextKind() {
  // From the file set this goes to the strip, so the switch never leads back to the user's file.
  BusyAnimSetKind(kind == kBusyAnimStrip ? kBusyAnimFrames : kBusyAnimStrip);
  PrefsGet().animation = kind;
  PrefsChanged();
  ForEachWindowRedraw();
}

BusyAnimFileRead BusyAnimReadFile(const char* path) {
  BusyAnimFileRead r;
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    r.complaint = "Can't open animation file %.100s";
    r.fallback = kBusyAnimFrames;
    return r;
  }
  char line[501] = {};
  if (!std::fgets(line, sizeof line, f)) line[0] = 0;
  int count = 0;
  // The first line decides the format. For a GIF the handle is closed, because GifFrames reads the
  // whole file again from its path.
  if (std::strncmp(line, "GIF89", 5) == 0) {
    std::fclose(f);
    f = nullptr;
    r.frames = GifFrames(path);
    r.complaint = "Bad animated gif %.100s";
    r.fallback = kBusyAnimStrip;
  } else if (std::sscanf(line, "Dunmarq Animation 1.0: %d", &count) != 1) {
    r.fallback = kBusyAnimStrip;
  } else {
    count = std::clamp(count, 0, kMaxFrames);
    // Each frame is a text line with its length and type, followed by that many bytes. The count
    // limits the frames kept: one that ReadFrame could not turn into an image is left out and the
    // loop goes on.
    while (static_cast<int>(r.frames.size()) < count && std::fgets(line, sizeof line, f)) {
      long length = 0;
      char type[128] = {};
      // A length above 64 MB (67108864 bytes) or below 1 ends the reading, and the frames read so
      // far are kept. A line without a type passes with an empty one.
      if (std::sscanf(line, "%ld %127s", &length, type) < 1 || length <= 0 || length > (64L << 20)) break;
      if (XvtImage im = ReadFrame(f, length, type)) r.frames.push_back(im);
    }
  }
  if (f) std::fclose(f);
  return r;
}

bool BusyAnimLoad(const char* path) {
  BusyAnimFileRead r = BusyAnimReadFile(path);
  if (r.frames.empty()) {
    char text[400];
    std::snprintf(text, sizeof text, r.complaint, path ? path : "");
    MsgError(text);
    BusyAnimSetKind(r.fallback);
    return false;
  }
  // Reached only with new frames in hand, so a bad file leaves an earlier file set loaded,
  // although the fallback becomes the current kind. The path is not null here, since a null one
  // yields no frames.
  DestroyFrames(sets[kBusyAnimFile]);
  sets[kBusyAnimFile].frames = std::move(r.frames);
  sets[kBusyAnimFile].loaded = true;
  animPath = path;
  kind = kBusyAnimFile;
  BusyAnimLoadFrames();
  ForEachWindowRedraw();
  return true;
}

const std::string& BusyAnimPath() { return animPath; }

void BusyAnimFree() {
  // kind is kept and loaded is cleared, so a later draw loads the strip or the separate frames
  // again. The file set stays empty until the next BusyAnimLoad.
  for (int i = 0; i < 3; ++i) DestroyFrames(sets[i]);
  if (stateImage540) xvt_image_destroy(stateImage540);
  stateImage540 = nullptr;
  animPath.clear();
  frameCount = frameWidth = frameHeight = 0;
}

int BusyAnimFrameCount() { return frameCount; }
int BusyAnimFrameWidth() { return frameWidth; }
int BusyAnimFrameHeight() { return frameHeight; }
int BusyAnimSlotWidth() { return frameWidth > 0 ? frameWidth + 8 : 0; }

void BusyAnimFitBar(PageWindow* pw) {
  if (!pw || !xvt_vobj_is_valid(pw->bar)) return;
  if (!sets[kind].loaded) BusyAnimLoadFrames();
  // Every draw comes through here, so the bar is laid out again only when the slot's width has
  // changed.
  if (pw->animSlot == BusyAnimSlotWidth()) return;
  pw->animSlot = BusyAnimSlotWidth();
  PageBarRelayout(pw);
}

void BusyAnimDraw(PageWindow* pw, bool step) {
  if (!pw || !xvt_vobj_is_valid(pw->bar)) return;
  if (!sets[kind].loaded) BusyAnimLoadFrames();
  BusyAnimFitBar(pw);
  if (frameCount <= 0) return;
  // With 4 frames the steps go -1, 0, 1, 2, 3, 0: the first step from rest shows frame 0.
  if (step) pw->busy = pw->busy < 0 || pw->busy + 1 >= frameCount ? 0 : pw->busy + 1;
  // The position may date from a larger set: 12 in a set of 10 draws frame 2.
  const int frame = pw->busy < 0 ? 0 : pw->busy % frameCount;
  const XvtPoint at = FramePlace(pw);
  XvtRect dest{at.v, at.h, static_cast<short>(at.v + frameHeight), static_cast<short>(at.h + frameWidth)};
  if (kind == kBusyAnimStrip) {
    XvtRect src{0, static_cast<short>(frame * frameWidth), static_cast<short>(frameHeight),
                static_cast<short>((frame + 1) * frameWidth)};
    XvtRect r{};
    xvt_vobj_get_client_rect(pw->bar, &r);
    XvtRect clip{static_cast<short>(kBarToolRow), static_cast<short>(r.right - pw->animSlot),
                 static_cast<short>(kBarToolRow + PageBarRowHeight()), r.right};
    // Keeps a frame taller than the row, and its bevel, inside the slot. The clip is lifted again
    // below, or later drawing in the bar would be cut to this area.
    xvt_dwin_set_clip(pw->bar, &clip);
    xvt_dwin_draw_image(pw->bar, sets[kBusyAnimStrip].frames[0], &dest, &src);
    const int x0 = at.h - 1, y0 = at.v - 1, x1 = at.h + frameWidth, y1 = at.v + frameHeight;
    DrawLine(pw->bar, x0, y0, x1, y0, kBevelDark);
    DrawLine(pw->bar, x0, y0, x0, y1, kBevelDark);
    DrawLine(pw->bar, x0, y1, x1 + 1, y1, kBevelLight);
    DrawLine(pw->bar, x1, y0, x1, y1, kBevelLight);
    xvt_dwin_set_clip(pw->bar, nullptr);
  } else {
    xvt_dwin_draw_image(pw->bar, sets[kind].frames[static_cast<size_t>(frame)], &dest, nullptr);
  }
}

void BusyAnimStep(PageWindow* pw) { BusyAnimDraw(pw, true); }

void WinStopBusyAnim(PageWindow* pw) {
  if (!pw) return;
  StatusLineSetText(pw, "");
  pw->busy = -1;
  BusyAnimDraw(pw, false);
}

void ViewFormatStart(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  // A view that is not the one its window shows must not touch that window's status line or
  // animation. Its flag stays clear, which ViewFormatEnd and ViewAnimTick rely on.
  if (!pw || pw->view != view) return;
  // Has to come before the new text is set, since FormatRestoreStatus puts this copy back.
  pw->formatStatus = pw->statusText;
  StatusLineSetText(pw, "Formatting page...");
  view->layoutFlags |= kLayoutFormatting;
  view->animTime = 0;
  // Remembers whether the animation was at rest, so that ViewFormatEnd knows whether to stop it.
  view->animFrame = pw->busy;
}

void ViewFormatEnd(View* view) {
  // Cleared ahead of the early return, so a view laid out while not shown is not laid out again at
  // each idle call.
  view->needsFormat = false;
  const bool was = (view->layoutFlags & kLayoutFormatting) != 0;
  view->layoutFlags &= ~kLayoutFormatting;
  PageWindow* pw = PageWindowOfView(view);
  if (!was || !pw || pw->view != view) return;
  // The page's head may have new LINK items.
  ViewBuildGlyphs(view);
  // An animation that was already running for a request goes on; only one started by the layout is
  // put back to rest.
  if (view->animFrame == -1) {
    pw->busy = -1;
    BusyAnimDraw(pw, false);
  }
  FormatRestoreStatus(view);
}

void ViewAnimTick(View* view, uint32_t nowMs) {
  if (!view || !(view->layoutFlags & kLayoutFormatting)) return;
  const uint32_t last = static_cast<uint32_t>(view->animTime);
  // The first tick only starts the clock, so a short layout shows no movement. Ticks at 1000, 1300
  // and 1401 start it, do nothing and step, as more than 400 must have passed.
  if (last && nowMs - last <= 400) return;
  if (!last) {
    view->animTime = static_cast<int32_t>(nowMs);
    return;
  }
  view->animTime = static_cast<int32_t>(nowMs);
  if (PageWindow* pw = PageWindowOfView(view); pw && pw->view == view) BusyAnimStep(pw);
}

bool ViewFormatIdle(View* view) {
  if (!view || !view->win || !view->doc) return false;
  DocRenumberDeferred(view->doc);
  bool laid = false;
  if (PaneAwaitsScreen(view)) return false;
  // At most one of the three jobs is done in a call: a full layout, a slice of a deferred one, or
  // the jump to an anchor.
  if (view->needsFormat || (!view->vparaRoot && view->doc->root)) {
    ViewEnsureLayout(view);
    ViewRedrawAll(view);
    laid = true;
  } else if (ViewLazyLayoutPending(view)) {
    // A slice of what a long insertion left without lines; drawn when it
    // is in the window.
    const bool shown = ViewLazyLayoutWithin(view, view->scrollY, view->scrollY + view->windowHeight);
    // Whether the stretch is in the window is asked before this call, because the slice changes
    // what is still pending.
    ViewLazyLayoutSlice(view, kLazyLayoutSlice);
    if (shown) ViewRedrawAll(view);
    laid = true;
  } else if (view->pendingFragment) {
    // Comes last because the anchor's position is only settled once no layout is pending.
    ViewGoToPendingAnchor(view);
  }
  // A link that moved under the resting pointer (or away from it) shows.
  ViewHoverRefresh(view);
  return laid;
}

namespace {
// The test matches the one in ViewFormatIdle and the two have to agree. It covers all views of the
// listed pages, shown or not.
bool AnyViewAwaitsLayout() {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView)
      if (v->needsFormat || (!v->vparaRoot && d->root)) return true;
  return false;
}
}  // namespace

void WinStatusIdle(void*) {
  ++statusCalls;
  // What the EMBED readers had to say in the last layout, now that none runs.
  EmbedPostMessages();
  const std::vector<PageWindow*> all = PageWindows();
  for (PageWindow* pw : all) {
    View* view = pw->view;
    if (!view || pw->closing) continue;
    if (const char* text = WindowRequestStatus(view)) {
      StatusLineSetText(pw, text);
      // Steps on every second call, at half the pace of the idle task.
      if (statusCalls % 2 == 0) BusyAnimStep(pw);
    } else if (pw->busy != -1 && !(view->layoutFlags & kLayoutFormatting)) {
      // Nothing outstanding any more: the animation rests on its first frame.
      pw->busy = -1;
      BusyAnimDraw(pw, false);
    }
    ViewFormatIdle(view);
  }
  // Nodes that edits and closed pages gave up are freed once no view still
  // waits for the layout that lets go of them.
  if (ParaPendingCount() && !AnyViewAwaitsLayout()) ParaFreePending();
  // A laid-out tree was let go (a page left, a window closed): once every
  // view has its layout again, the pictures nobody shows any more go.
  // The same when the windows show other views (a page left stays in the
  // history with its layout, but nobody sees its pictures).
  static uint32_t purgedAt = 0;
  // These pointers are only compared, never followed, so they may outlive their views.
  static std::vector<View*> shownAt;
  std::vector<View*> shown;
  for (PageWindow* pw : all)
    if (!pw->closing) shown.push_back(pw->view);
  if ((ViewLayoutsFreed() != purgedAt || shown != shownAt) && !AnyViewAwaitsLayout()) {
    // Both marks are taken only when the purge runs. While some view awaits its layout they stay
    // old, so a later call still sees the change.
    purgedAt = ViewLayoutsFreed();
    shownAt = std::move(shown);
    ImagePurgeStep();
  }
}

int WinStatusIdleCalls() { return statusCalls; }

namespace {
// The literal has to match the one in ViewFormatStart. A text set by something else during the
// layout does not match and stays.
void FormatRestoreStatus(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw) return;
  // The layout's own text goes; what the window said before comes back.
  if (std::strcmp(pw->statusText, "Formatting page...") == 0) StatusLineSetText(pw, pw->formatStatus.c_str());
}

void LayoutBegin(View* view) { ViewFormatStart(view); }
void LayoutEnd(View* view) { ViewFormatEnd(view); }
void LayoutTick(View* view, int32_t) { ViewAnimTick(view, xvt_time_get_ticks()); }
}  // namespace

void BusyInstall() {
  // Starts from the hooks already installed and replaces three of them, so the others are kept.
  LayoutHooks lh = LayoutHooksGet();
  lh.layoutBegin = LayoutBegin;
  lh.layoutEnd = LayoutEnd;
  lh.animTick = LayoutTick;
  LayoutHooksInstall(lh);
  // With the file set preferred this gives the strip at first, as no file is loaded yet.
  // BusyAnimLoad then switches over if the file can be read.
  BusyAnimSetKind(PrefsGet().animation);
  if (PrefsGet().animation == kBusyAnimFile && !PrefsGet().animationFile.empty())
    BusyAnimLoad(PrefsGet().animationFile.c_str());
  IdleTaskAdd(WinStatusIdle, nullptr);
}
