// orxread's exports: the environment, the reader table and the queue of rows
// handed out one per call.
#include <cstdlib>
#include <cstring>

#include "orxread/orxread.h"
#include "orxread/reader.h"

namespace orxread {
namespace {

// Finds the format reader for the data, feeds it the caller's bytes and hands back finished rows
// one per KxfirInput call. A format may complete many rows in one call; QueueRow puts them in a
// linked queue inside KxfirReader. KxfirInput drops the row it handed out last time, decodes, then
// reports the queue's head, and it reports the end of a frame or image only once the queue is
// empty. Memory comes from g_env, so KxSetEnvironment belongs before the first KxfirCreate: blocks
// are released through whatever function is set at that moment.
void *HeapAllocate(size_t bytes) { return std::malloc(bytes); }
void HeapRelease(void *p) { std::free(p); }
void ByteMove(void *to, const void *from, size_t bytes) { std::memmove(to, from, bytes); }

KxEnvironment g_env = {sizeof(KxEnvironment), HeapAllocate, HeapRelease};

// The caller gets no count with this table, so the entry with a zero size marks its end.
const ReaderCaps kCaps[] = {
    {sizeof(ReaderCaps), KX_TAG_ORX, 0, ".orx", "Marbeck"},
    {sizeof(ReaderCaps), KX_TAG_JPEG, 0, ".jpg", "Joint Photographics Expert Group"},
    {sizeof(ReaderCaps), KX_TAG_GIF, 0, ".gif", "Graphics Image Format"},
    {sizeof(ReaderCaps), KX_TAG_BMP, 0, ".bmp", "Windows Bitmap"},
    {0, 0, 0, nullptr, nullptr},
};

// With KX_TAG_AUTO the readers are tried in this order. The zero tag stops the loop in
// KxfirCreate.
const ReaderEntry kReaders[] = {
    {KX_TAG_BMP, BmpCreate, BmpInput, BmpDestroy},
    {KX_TAG_GIF, GifCreate, GifInput, GifDestroy},
    {KX_TAG_JPEG, JpegCreate, JpegInput, JpegDestroy},
    {0, nullptr, nullptr, nullptr},
};

// Fewer bytes than this may still belong to a later reader when one asks for more.
constexpr uint32_t kProbeBytes = 128;

// One allocation holds the record and its pixels. The pixels array is the start of a tail whose
// length is chosen at allocation, so it has to stay the last member.
struct QueuedRow {
  QueuedRow *next;
  uint64_t capacity;  // pixel bytes the element can hold
  KxfirFrame frame;
  uint8_t pixels[1];
};

}  // namespace
}  // namespace orxread

// image_ended and frame_ended hold back decoding while rows still wait in the queue. The first
// stays set; the second is cleared once KXFIR_FRAME_DONE has been returned.
struct KxfirReader {
  orxread::ReaderInfo info;
  void *format;
  const orxread::ReaderEntry *entry;
  bool image_ended;
  bool frame_ended;
  KxfirFrame frame;
  orxread::QueuedRow *head;
  orxread::QueuedRow *tail;
  orxread::QueuedRow *spare;  // the last element handed out, kept for the next row
};

namespace orxread {

// A zero-byte request still clears one byte, so RdAlloc has to provide at least one.
void *RdAllocZero(ReaderInfo *info, size_t bytes) {
  void *p = RdAlloc(info, bytes);
  if (p) std::memset(p, 0, bytes ? bytes : 1);
  return p;
}

// Leaves the palette, the option and the allocator functions alone, so GifCreate can call it on a
// record that is already prepared. The background starts at -1 because 0 would be black.
void RdClearFrameFields(ReaderInfo *info) {
  info->height = info->width = info->depth = 0;
  info->transparent = info->transparent_index = 0;
  info->passes = info->pass = 1;
  info->pass_height = info->pass_width = 0;
  info->row_step = 1;
  info->bottom_up = 0;
  info->palette_changed = info->loop_present = info->loop_count = 0;
  info->control_present = info->delay = 0;
  info->left = info->top = info->screen_width = info->screen_height = 0;
  info->disposal = 0;
  info->background = -1;
}

namespace {

// Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes. A width or depth that
// is not positive gives 0.
uint64_t RowBytes(const ReaderInfo &info) {
  if (info.width <= 0 || info.depth <= 0) return 0;
  return (static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.depth) + 7) / 8;
}

// The row fields and the consumed count stay zero here; QueueRow and KxfirInput fill them in.
void BuildFrame(KxfirFrame *f, const ReaderInfo &info, uint32_t tag) {
  std::memset(f, 0, sizeof *f);
  f->size = KXFIR_FRAME_FULL_SIZE;
  f->tag = tag;
  f->height = info.height;
  f->width = info.width;
  f->bottom_up = info.bottom_up;
  f->depth = info.depth;
  f->palette = info.palette;
  f->palette_count = info.palette_count;
  f->transparent = info.transparent;
  f->transparent_index = info.transparent_index;
  f->passes = info.passes;
  f->pass = info.pass;
  f->pass_height = info.pass_height;
  f->pass_width = info.pass_width;
  f->row_step = info.row_step ? info.row_step : 1;
  f->palette_changed = info.palette_changed;
  f->loop_present = info.loop_present;
  f->loop_count = info.loop_count;
  f->control_present = info.control_present;
  f->delay = info.delay;
  f->left = info.left;
  f->top = info.top;
  f->screen_width = info.screen_width;
  f->screen_height = info.screen_height;
  f->disposal = info.disposal;
  f->background = info.background;
}

// Copies at most the caller's size of a frame record and says how much was written.
void HandOut(KxfirFrame *to, const KxfirFrame &from) {
  uint32_t n = to->size < KXFIR_FRAME_FULL_SIZE ? to->size : KXFIR_FRAME_FULL_SIZE;
  std::memcpy(to, &from, n);
  to->size = n;
}

// Formats call this through info->row. Pixels are copied because a format may reuse its row buffer
// at once. With rows_kept set and the queue empty, the format's own pointer is passed on instead,
// and that row must then stay unchanged until the next KxfirInput.
uint32_t QueueRow(void *user, int32_t row_index, const uint8_t *pixels) {
  auto *r = static_cast<KxfirReader *>(user);
  uint64_t bytes = RowBytes(r->info);
  if (bytes > (1u << 30)) return RD_NO_MEMORY;
  bool kept = r->info.rows_kept && !r->head;
  uint64_t copy = kept ? 0 : bytes;
  QueuedRow *q = nullptr;
  // A spare that is too small stays where it is; PopRow releases it when another element takes its
  // place.
  if (r->spare && r->spare->capacity >= copy) {
    q = r->spare;
    r->spare = nullptr;
  } else {
    q = static_cast<QueuedRow *>(g_env.allocate(offsetof(QueuedRow, pixels) + copy + 1));
    if (!q) return RD_NO_MEMORY;
    q->capacity = copy;
  }
  q->next = nullptr;
  uint64_t capacity = q->capacity;
  BuildFrame(&q->frame, r->info, r->entry->tag);
  q->capacity = capacity;
  q->frame.row_index = row_index;
  q->frame.row_present = 1;
  q->frame.row = kept ? pixels : q->pixels;
  if (copy) std::memcpy(q->pixels, pixels, copy);
  if (r->tail) r->tail->next = q;
  else r->head = q;
  r->tail = q;
  return 0;
}

// The head is not freed but becomes the spare, which QueueRow may overwrite. A row pointer from
// KxfirInput is therefore good only until the next KxfirInput or KxfirDestroy.
void PopRow(KxfirReader *r) {
  QueuedRow *q = r->head;
  if (!q) return;
  r->head = q->next;
  if (!r->head) r->tail = nullptr;
  if (r->spare) g_env.release(r->spare);
  r->spare = q;
}

// Runs before every attempt in KxfirCreate, so nothing a failed reader wrote reaches the next one.
void StartInfo(ReaderInfo *info, uint32_t option) {
  std::memset(info, 0, sizeof *info);
  RdClearFrameFields(info);
  info->option = option;
  info->allocate = g_env.allocate;
  info->release = g_env.release;
  info->move = ByteMove;
  info->alloc_user = nullptr;
}

}  // namespace
}  // namespace orxread

using namespace orxread;

extern "C" {

// Returns how many bytes of the record were taken, 0 for none. A null function pointer leaves the
// current function in place.
uint32_t KxSetEnvironment(const KxEnvironment *env) {
  if (!env) return 0;
  uint32_t n = env->size < g_env.size ? env->size : g_env.size;
  // Field by field, so a short record never leaves half a pointer behind.
  uint32_t copied = sizeof env->size;
  if (n < copied) return 0;
  g_env.size = n;
  if (n >= offsetof(KxEnvironment, allocate) + sizeof(KxAllocateFn)) {
    if (env->allocate) g_env.allocate = env->allocate;
    copied = offsetof(KxEnvironment, allocate) + sizeof(KxAllocateFn);
  }
  if (n >= offsetof(KxEnvironment, release) + sizeof(KxReleaseFn)) {
    if (env->release) g_env.release = env->release;
    copied = offsetof(KxEnvironment, release) + sizeof(KxReleaseFn);
  }
  return copied;
}

uint32_t KxfirGetReaderCaps(const ReaderCaps **caps) {
  if (caps) *caps = kCaps;
  return 0;
}

// On success *consumed tells where the bytes for KxfirInput begin. On failure *out stays null and
// nothing is consumed, so the caller offers the data again from its start.
uint32_t KxfirCreate(KxfirReader **out, const KxfirOpenRecord *open, KxfirFrame *frame, const uint8_t *data,
                     uint32_t length, uint32_t *consumed) {
  if (!out || !open || !frame || !consumed) return KXFIR_ERR_PARAM;
  *out = nullptr;
  *consumed = 0;
  if (frame->size < KXFIR_FRAME_SHORT_SIZE) return KXFIR_ERR_PARAM;
  frame->tag = 0;
  auto *r = static_cast<KxfirReader *>(g_env.allocate(sizeof(KxfirReader)));
  if (!r) return KXFIR_ERR_MEMORY;
  std::memset(r, 0, sizeof *r);

  uint32_t status = KXFIR_UNKNOWN_FORMAT;
  for (const ReaderEntry *e = kReaders; e->tag; ++e) {
    if (open->tag != KX_TAG_AUTO && open->tag != e->tag) continue;
    StartInfo(&r->info, open->option);
    r->format = nullptr;
    uint32_t used = 0;
    uint32_t rc = e->create(&r->format, &r->info, data, length, &used);
    if (rc == 0) {
      r->entry = e;
      *consumed = used <= length ? used : length;
      status = 0;
      break;
    }
    // A failed create may leave a partly built state behind. The palette hangs on info and not on
    // that state, so it is released separately, before StartInfo wipes the pointer.
    if (r->format) e->destroy(&r->format, &r->info);
    if (r->info.palette) {
      g_env.release(r->info.palette);
      r->info.palette = nullptr;
    }
    // The reader knew the data but can't handle it, as with a GIF signature and an unknown
    // version, so the search ends here.
    if (rc == RD_UNSUPPORTED) {
      status = KXFIR_UNSUPPORTED;
      break;
    }
    if (rc == RD_NO_MEMORY) {
      status = KXFIR_ERR_MEMORY;
      break;
    }
    if (rc == RD_NEED_DATA) {
      status = KXFIR_NEED_DATA;
      // A request for more bytes proves little on short input: BmpCreate makes one for 20 bytes
      // that begin with GIF8. The search then goes on, and the status stays KXFIR_NEED_DATA unless
      // a later reader settles it.
      if (length >= kProbeBytes) {
        frame->tag = e->tag;
        break;
      }
      continue;
    }
    if (rc == RD_NOT_MINE) continue;
    status = KXFIR_ERR_PARAM;
    break;
  }
  if (status != 0) {
    g_env.release(r);
    return status;
  }
  BuildFrame(&r->frame, r->info, r->entry->tag);
  HandOut(frame, r->frame);
  *out = r;
  return 0;
}

// Returns 0 with row_present set for a row, and 0 with it clear when the input was taken but no
// row is ready. Null data is allowed and fetches rows that are already queued.
uint32_t KxfirInput(KxfirReader *r, KxfirFrame *frame, const uint8_t *data, uint32_t length) {
  if (!r || !frame || frame->size < KXFIR_FRAME_SHORT_SIZE) return KXFIR_ERR_PARAM;
  bool has_consumed = frame->size >= KXFIR_FRAME_CONSUMED_END;
  if (has_consumed) frame->consumed = 0;
  PopRow(r);

  uint32_t used = 0;
  uint32_t rc = 0;
  if (!r->image_ended && !r->frame_ended) {
    r->info.row_user = r;
    // Counts the whole input as used for a reader that doesn't report a figure.
    r->info.consumed = length;
    r->info.row = QueueRow;
    static const uint8_t kNone[1] = {0};
    // GifInput refuses a null pointer, so kNone takes the place of absent data.
    rc = r->entry->input(r->format, &r->info, data ? data : kNone, data ? length : 0);
    // A caller without room for the consumed count gets the first frame only.
    if (rc == RD_FRAME_DONE && !has_consumed) rc = RD_IMAGE_DONE;
    if (rc == 0 || rc == RD_IMAGE_DONE || rc == RD_FRAME_DONE)
      used = r->info.consumed <= length ? r->info.consumed : length;
    if (rc == RD_IMAGE_DONE) {
      r->image_ended = true;
      rc = 0;
    } else if (rc == RD_FRAME_DONE) {
      r->frame_ended = true;
      rc = 0;
    }
  }
  frame->row_present = 0;
  uint32_t result;
  if (rc == RD_NO_MEMORY) result = KXFIR_ERR_MEMORY;
  else if (rc == RD_NEED_DATA) result = KXFIR_NEED_DATA;
  else if (rc != 0) result = KXFIR_ERR_DATA;
  else if (r->image_ended) result = KXFIR_IMAGE_DONE;
  else if (r->frame_ended) result = KXFIR_FRAME_DONE;
  else result = 0;
  // Rows come before the end marks. If one call decodes the last 3 rows of an image, it and the
  // next two calls return a row each, and the call after those returns KXFIR_IMAGE_DONE.
  if (r->head && (result == 0 || result == KXFIR_IMAGE_DONE || result == KXFIR_FRAME_DONE)) {
    HandOut(frame, r->head->frame);
    result = 0;
  }
  // HandOut has just copied the queued frame's zero over this field, so the count must be written
  // after it.
  if (has_consumed && frame->size >= KXFIR_FRAME_CONSUMED_END) frame->consumed = static_cast<int32_t>(used);
  // The end of the frame has now been told, so the next call may decode the following frame.
  if (result == KXFIR_FRAME_DONE) r->frame_ended = false;
  return result;
}

// Each PopRow releases the former spare, so after the loop one element at most is left there. The
// format is destroyed before the reader because its info lives inside the reader.
uint32_t KxfirDestroy(KxfirReader *r) {
  if (!r) return 0;
  while (r->head) PopRow(r);
  if (r->spare) g_env.release(r->spare);
  if (r->format && r->entry) r->entry->destroy(&r->format, &r->info);
  if (r->info.palette) g_env.release(r->info.palette);
  g_env.release(r);
  return 0;
}

// A failed KxfirCreate has already released the reader, so only success needs KxfirDestroy. The
// caller must set frame->size beforehand, as for KxfirCreate.
uint32_t KxfirGetInfo(KxfirFrame *frame, const uint8_t *data, uint32_t length) {
  KxfirOpenRecord open = {sizeof(KxfirOpenRecord), 0, KX_TAG_AUTO};
  KxfirReader *r = nullptr;
  uint32_t used = 0;
  uint32_t rc = KxfirCreate(&r, &open, frame, data, length, &used);
  if (rc == 0) KxfirDestroy(r);
  return rc;
}

}  // extern "C"
