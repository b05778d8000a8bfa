// EMBED elements: an image or an animation file shown next to the text,
// bound to a reader by the extension of its SRC; the busy animation while
// the data is not there, a cross when nothing can show it. Also the
// animation file, a container of frames of other picture formats.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt_types.h"
#include "view/page_y.h"

struct View;
struct vpara;

struct AnimatedImage {
  XvtImage* frames = nullptr;
  int32_t frameCount = 0;
  int16_t width = 0;
  int16_t height = 0;
};

struct EmbedObject {
  int32_t x;
  PageY y;  // the baseline the object stands on
  int16_t width, height;
  char* url;
  void (*draw)(EmbedObject* obj, XvtWindow win, const XvtRect* box);
  void (*animate)(EmbedObject* obj, XvtWindow win, const XvtRect* box);
  void (*destroy)(EmbedObject* obj);
  void* data;
  int32_t textOffset;
};

// Services of the layers above: a reader by MIME type ("image/gif",
// "image/jpeg", "image/x-xbitmap", or null for the toolkit's own reader), the
// local file holding a fetched URL's data, starting a background fetch, and
// showing a message (one that the EMBED handler's readers give waits for
// EmbedPostMessages). Unset, readers give nothing, fetches do not start and
// messages go to the standard error stream.
struct EmbedHooks {
  XvtImage (*readImage)(const char* path, const char* mime) = nullptr;
  bool (*localFile)(const char* url, char* path, size_t size) = nullptr;
  void (*fetch)(View* view, const char* url) = nullptr;
  void (*message)(const char* text) = nullptr;
};
void EmbedHooksInstall(const EmbedHooks& hooks);
const EmbedHooks& EmbedHooksGet();
// Shows the messages the EMBED handler's readers left (each text once)
// through the message hook; called outside any layout or redraw.
void EmbedPostMessages();

AnimatedImage* AnimationFileRead(const char* path);
void AnimatedImageFree(AnimatedImage* anim);
int EmbedItemHandler(View* view, vpara* vp, const char* item, int mode, int x, int baseline, int16_t* lineAscent);
EmbedObject* EmbedCreate(View* view, vpara* vp, const char* src, int width, int height, int32_t textOffset);
void EmbedLoad(EmbedObject* obj);
EmbedObject* EmbedBind(EmbedObject* obj, const char* path);
EmbedObject* EmbedFind(vpara* vp, int32_t textOffset);
void EmbedRemove(vpara* vp, int index);
void EmbedFreeAll(vpara* vp);
