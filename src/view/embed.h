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
  // Idle passes: with them an animation file is read a frame a pass (without
  // them at once); the window is told while its reads run, so Stop can end
  // them.
  void (*idleAdd)(void (*callback)(void*), void* arg) = nullptr;
  void (*idleRemove)(void (*callback)(void*), void* arg) = nullptr;
  void (*busy)(View* view, bool reading) = nullptr;
  // A frame decoded in slices (formats whose few bytes can make very many
  // pixels): begin gives a job over the file's bytes (null: read it whole);
  // step decodes the next slice and answers 1 while more is to come, else 0
  // with the picture (or null) and the job freed; cancel frees a job.
  void* (*sliceBegin)(const char* path, const char* mime) = nullptr;
  int (*sliceStep)(void* job, XvtImage* image) = nullptr;
  void (*sliceCancel)(void* job) = nullptr;
};
void EmbedHooksInstall(const EmbedHooks& hooks);
const EmbedHooks& EmbedHooksGet();
// Shows the messages the EMBED handler's readers left (each text once)
// through the message hook; called outside any layout or redraw.
void EmbedPostMessages();

// Reads the whole file at once.
AnimatedImage* AnimationFileRead(const char* path);
// The same in steps: Begin checks the header (null, with the message, when
// it cannot be used); each Step reads and decodes one entry and answers 1
// while more may follow; Finish gives the animation (null, with the message,
// when no frame read) and frees the reader; Cancel frees it and what it
// read. A frame whose reader decodes in slices takes several steps. Every frame stays decoded, so the frames count against the memory
// budget of pictures: a frame that does not fit ends the reading and the
// animation is refused (Refused is then true and Finish gives null).
struct AnimationReader;
AnimationReader* AnimationReadBegin(const char* path);
int AnimationReadStep(AnimationReader* reader);
bool AnimationReadRefused(const AnimationReader* reader);
AnimatedImage* AnimationReadFinish(AnimationReader* reader);
void AnimationReadCancel(AnimationReader* reader);
// Animation files still being read on the idle passes, for one view (all
// with null); Stop ends them (their objects show the cross). Both answer
// how many.
int EmbedReadsPending(const View* view);
int EmbedStopReads(const View* view);
void AnimatedImageFree(AnimatedImage* anim);
int EmbedItemHandler(View* view, vpara* vp, const char* item, int mode, int x, int baseline, int16_t* lineAscent);
EmbedObject* EmbedCreate(View* view, vpara* vp, const char* src, int width, int height, int32_t textOffset);
void EmbedLoad(EmbedObject* obj);
EmbedObject* EmbedBind(EmbedObject* obj, const char* path);
EmbedObject* EmbedFind(vpara* vp, int32_t textOffset);
void EmbedRemove(vpara* vp, int index);
void EmbedFreeAll(vpara* vp);
