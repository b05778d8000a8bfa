/*
 * Keeps numbered documents in memory or in temporary files, and hands them from writers to
 * readers. A writer fills a document and crud_finish publishes it under a key; readers open it by
 * key or cached URL and are counted in refs. Published documents sit on the live list or the cache
 * list: a live one is destroyed when its last reader closes, a cached one stays until it is
 * flushed or expires. A writer that failed is finished too, but yields an error page in place of
 * its data. Lists, hooks and the format buffer are shared without locks, so calls must not overlap
 * between threads.
 */
#include "crud/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "crud/crud_util.h"
#include "crud/mime.h"
#include "platform/sys/xvt_fsys.h"

// Linked through the documents' own next field, so a document can be on one list at a time; its
// list field says which.
struct StoreList {
  CrudDocument* head = nullptr;
};

namespace {

// Published documents outside the cache. One that is still being written is on neither list until
// Publish runs.
StoreList g_live;
StoreList g_cache;
// Starts at 1 because 0 stands for "no document" in lookups and results.
int32_t g_next_key = 1;
CrudTextHook g_log_hook = nullptr;
CrudTextHook g_report_hook = nullptr;
CrudTempNameHook g_temp_hook = crud_default_tempname;
// Compared with the capacity asked for, not the bytes held. As writers ask for double, a document
// moves to disk at about half of this: crud_putc grows 512, 1024 and so on to 16384, and the next
// request, 32768, spills.
constexpr int32_t kMemoryLimit = 32767;

void ListUnlink(CrudDocument* d) {
  if (!d->list) return;
  // Walks the links rather than the documents, so removing the head needs no special case.
  CrudDocument** link = &d->list->head;
  while (*link && *link != d) link = &(*link)->next;
  if (*link) *link = d->next;
  d->list = nullptr;
  d->next = nullptr;
}

// The document must be off any list first, since its next field is overwritten.
void ListPush(StoreList* l, CrudDocument* d) {
  d->list = l;
  d->next = l->head;
  l->head = d;
}

// Does not look at refs or writing: callers must know that no stream or writer still points here.
// Unlinking comes first so that no list is left pointing to freed memory.
void Destroy(CrudDocument* d) {
  ListUnlink(d);
  myfree(d->mime_type);
  myfree(d->ext_hint);
  myfree(d->wenddoc);
  myfree(d->locked_by);
  myfree(d->cache_url);
  myfree(d->data);
  if (d->path) {
    if (!(d->flags & kDocKeepFile)) unlink(d->path);
    myfree(d->path);
  }
  myfree(d);
}

CrudDocument* FindIn(StoreList* l, int32_t key) {
  for (CrudDocument* d = l->head; d; d = d->next)
    if (d->key == key) return d;
  return nullptr;
}

char* DupOrNull(const char* s) { return s ? mystrdup(s) : nullptr; }

// The document is on no list yet. Fields not set here, such as refs, list and data, are read later
// as they are, so the block has to start zeroed.
CrudDocument* NewDocument(int32_t status, const char* type) {
  auto* d = static_cast<CrudDocument*>(myalloc(sizeof(CrudDocument)));
  d->key = g_next_key++;
  if (g_next_key <= 0) g_next_key = 1;
  d->status = status;
  d->mime_type = mystrdup(type && *type ? type : (type ? "" : "*/*"));
  d->date = crud_now();
  return d;
}

// Closes the writer but leaves the document attached: later writes return -1, and crud_finish sees
// open at 0 and answers with an error page.
void Fail(DocWriter* w, const char* text) {
  ReportInternalError(text);
  if (w->file) {
    fclose(w->file);
    w->file = nullptr;
  }
  w->open = 0;
}

// Opens the spill file the temporary-name hook has just made; a link put
// in its place is never followed (the hook's folder need not be private).
FILE* OpenSpill(const char* path) {
  int fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  // When fdopen fails, the descriptor still belongs to this function.
  if (!f) close(fd);
  return f;
}

// The data passed the most a document holds (its length is 32-bit): the
// answer is refused as too long, which is no fault of memory or disk.
constexpr char kTooLongText[] = "The answer is too long: a document holds at most 2 GB.";
void FailTooLong(DocWriter* w) {
  if (g_report_hook) g_report_hook(kTooLongText);
  else ReportInternalError(kTooLongText);
  if (w->file) {
    fclose(w->file);
    w->file = nullptr;
  }
  // Lets crud_finish choose the "too long" page instead of blaming memory or disk.
  w->too_long = 1;
  w->open = 0;
}

// Moves the writer's memory data into a temporary file.
bool MoveToFile(DocWriter* w) {
  CrudDocument* d = w->document;
  // Set before anything can fail, so that crud_finish blames the disk even when no file was ever
  // opened and storage is still 0.
  w->moved = 1;
  char name[256];
  const char* p = g_temp_hook ? g_temp_hook(d->ext_hint, name, sizeof name) : nullptr;
  FILE* f = OpenSpill(p);
  if (!f) {
    Fail(w, "can't access disk?");
    return false;
  }
  // Recorded before the data is copied, so that Destroy removes the file if the copy fails.
  d->path = mystrdup(p);
  d->storage = 1;
  w->file = f;
  if (w->position > 0 && fwrite(d->data, 1, w->position, f) != static_cast<size_t>(w->position)) {
    myfree(d->data);
    d->data = nullptr;
    Fail(w, "can't write to disk?");
    return false;
  }
  myfree(d->data);
  d->data = nullptr;
  return true;
}

// Makes room for c bytes in total, or switches the document to a file. After a success callers
// must look at storage again, because data may be gone and w->file in use.
bool AskCapacity(DocWriter* w, int64_t c) {
  CrudDocument* d = w->document;
  if (c > kMemoryLimit) {
    if (d->storage == 1) return true;
    return MoveToFile(w);
  }
  if (c == 0) c = 1;
  auto* grown = static_cast<unsigned char*>(myrealloc(d->data, static_cast<size_t>(c)));
  // A failed realloc leaves the old block alone; it stays in d->data and Destroy frees it.
  if (!grown) {
    Fail(w, "out of memory?");
    return false;
  }
  d->data = grown;
  w->capacity = static_cast<int32_t>(c);
  return true;
}

// Meant for a fresh document: only mime_type is freed first, as NewDocument has set it, and the
// other strings are simply assigned.
void InitFromInfo(CrudDocument* d, const CrudDocInfo* info) {
  d->status = info->status;
  myfree(d->mime_type);
  d->mime_type = mystrdup(info->mime_type ? info->mime_type : "*/*");
  d->length = info->length;
  d->ext_hint = DupOrNull(info->ext_hint);
  d->date = info->date;
  d->last_modified = info->last_modified;
  d->expires = info->expires;
  // The same four bits that OpenOn hands back to readers.
  d->flags = info->flags & 0xF;
  d->wenddoc = DupOrNull(info->wenddoc);
  d->locked_by = DupOrNull(info->locked_by);
}

// Pushes the bytes buffered for the spill file to the disk; a failure (a
// full disk) fails the writer, so a short file is never taken as the data.
bool FlushSpill(DocWriter* w) {
  // A memory document has nothing to flush, so the answer is just whether the writer still works.
  if (!w->file || !w->open) return w->open != 0;
  if (fflush(w->file) == 0 && !ferror(w->file)) return true;
  Fail(w, "can't write to disk?");
  return false;
}

// Appends to the spill file. A large block (a body read off the network)
// goes straight to the descriptor after what is buffered, in one call, rather
// than being split by the stream's small buffer into a copy and two writes.
constexpr int32_t kDirectSpillWrite = 16384;
bool SpillWrite(DocWriter* w, const void* bytes, int32_t count) {
  if (count < kDirectSpillWrite) return fwrite(bytes, 1, count, w->file) == static_cast<size_t>(count);
  // Buffered bytes must reach the file before the direct write, or the blocks would land out of
  // order.
  if (fflush(w->file) != 0 || ferror(w->file)) return false;
  const int fd = fileno(w->file);
  const char* p = static_cast<const char*>(bytes);
  for (int32_t left = count; left > 0;) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    // write may take only part of the block; the loop goes on with the rest, and only an error or
    // no progress gives up.
    if (n <= 0) return false;
    p += n;
    left -= static_cast<int32_t>(n);
  }
  return true;
}

// May run several times for one document: the length moves on, but it is listed once and stays on
// the list it is on. crud_finish_dropped passes false because it sets the length itself.
void Publish(DocWriter* w, bool set_length) {
  CrudDocument* d = w->document;
  if (set_length) d->length = w->position;
  if (!d->list) ListPush(&g_live, d);
}

void Release(CrudDocument* d) {
  d->was_read = 1;
  if (--d->refs <= 0) {
    d->refs = 0;
    // Cached documents outlive their readers, and one still being written is left for its writer
    // to finish or discard.
    if (d->list != &g_cache && !d->writing) Destroy(d);
  }
}

void TakeOutOfCache(CrudDocument* d) {
  ListUnlink(d);
  // Open readers keep the document: it moves to the live list, where the last Release destroys it.
  if (d->refs > 0) {
    ListPush(&g_live, d);
  } else {
    Destroy(d);
  }
}

// The strings put into info still belong to the document, so they are valid only as long as it is.
DocStream* OpenOn(CrudDocument* d, CrudDocInfo* info) {
  auto* s = static_cast<DocStream*>(myalloc(sizeof(DocStream)));
  s->open = 1;
  s->document = d;
  ++d->refs;
  if (info) {
    info->status = d->status;
    info->mime_type = d->mime_type;
    info->length = d->length;
    info->last_modified = d->last_modified;
    info->expires = crud_expiry_time(d);
    info->flags = d->flags & 0xF;
    info->wenddoc = d->wenddoc;
    info->locked_by = d->locked_by;
  }
  return s;
}

// Makes sure the stream's file is open at its position.
bool StreamFile(DocStream* s) {
  CrudDocument* d = s->document;
  if (d->storage != 1 || !d->path) return false;
  if (!s->file) {
    // The spill file is our own: read through a mapping of it ("m"), with
    // no system call per block; a file that grew is mapped again.
    s->file = fopen(d->path, "rbm");
    if (!s->file) return false;
    // The stream's position is the truth, not the file's: a file opened late or again after a
    // rewind is set to it.
    if (fseek(s->file, s->position, SEEK_SET) != 0) return false;
  }
  return true;
}

// Shared by crud_printf, crud_log and crud_report, so a hook must copy its text if it needs it
// after another of these calls.
char g_fmt_buffer[4096];

}  // namespace

// ---- writing ----

DocWriter* crud_new_doc(int32_t status, const char* mime_type) {
  auto* w = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
  w->document = NewDocument(status, mime_type ? mime_type : "*/*");
  // Keeps the document alive when readers of a published part close it before the writer is done.
  w->document->writing = 1;
  w->open = 1;
  return w;
}

DocWriter* crud_writer_open_info(DocWriter* w, const CrudDocInfo* info, int32_t tag) {
  if (!w || !info) return nullptr;
  // Whatever w held is wiped, so it must not be a writer in use. crud_finish and crud_discard free
  // w, so it has to come from the heap.
  memset(w, 0, sizeof *w);
  w->document = NewDocument(info->status, "*/*");
  InitFromInfo(w->document, info);
  w->document->tag = tag;
  w->document->writing = 1;
  w->open = 1;
  // Makes room for the announced length up front; above 32767 bytes the document starts in a file.
  // If this fails the writer comes back closed, and crud_finish turns that into an error page.
  if (info->length > 0) AskCapacity(w, info->length);
  return w;
}

DocWriter* crud_new_doc_info(const CrudDocInfo* info) {
  auto* w = static_cast<DocWriter*>(myalloc(sizeof(DocWriter)));
  return crud_writer_open_info(w, info, 2);
}

int crud_putc(DocWriter* w, int c) {
  if (!w) return 0;
  if (!w->open) return -1;
  CrudDocument* d = w->document;
  // position is 32-bit, so the limit is tested before it is raised.
  if (w->position == INT32_MAX) {
    FailTooLong(w);
    return -1;
  }
  if (d->storage != 1 && w->position == w->capacity) {
    if (!AskCapacity(w, w->capacity < 512 ? 512 : int64_t(w->capacity) * 2)) return -1;
  }
  unsigned char b = static_cast<unsigned char>(c);
  // Tested afresh because AskCapacity may just have moved the document to a file.
  if (d->storage == 1) {
    if (fputc(b, w->file) == EOF) {
      Fail(w, "can't write to disk?");
      return -1;
    }
  } else {
    d->data[w->position] = b;
  }
  ++w->position;
  return b;
}

int crud_write(DocWriter* w, const void* bytes, int32_t count) {
  if (!w) return 0;
  if (!w->open) return -1;
  if (count <= 0) return 0;
  CrudDocument* d = w->document;
  // Summed in 64 bits, as two large 32-bit values could overflow before the limit is tested.
  int64_t end = int64_t(w->position) + count;
  if (end > INT32_MAX) {
    FailTooLong(w);
    return -1;
  }
  if (d->storage != 1 && end >= w->capacity) {
    // Asks for twice the new end, so many small writes cause few reallocations. A first write of
    // 20000 bytes asks for 40000 and goes straight to a file.
    if (!AskCapacity(w, end < 512 ? 512 : end * 2)) return -1;
  }
  if (d->storage == 1) {
    if (!SpillWrite(w, bytes, count)) {
      Fail(w, "can't write to disk?");
      return -1;
    }
  } else {
    memcpy(d->data + w->position, bytes, count);
  }
  w->position += count;
  return count;
}

int crud_puts(DocWriter* w, const char* text) {
  if (!w) return 0;
  if (!w->open) return -1;
  if (!text) return 0;
  return crud_write(w, text, static_cast<int32_t>(strlen(text)));
}

int crud_printf(DocWriter* w, const char* fmt, ...) {
  if (!w) return 0;
  if (!w->open) return -1;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(g_fmt_buffer, sizeof g_fmt_buffer, fmt, ap);
  va_end(ap);
  if (n < 0) return -1;
  // vsnprintf returns the length the full text would have had. A text of 5000 bytes is cut to the
  // 4095 that the buffer holds, and only those are written.
  if (n >= static_cast<int>(sizeof g_fmt_buffer)) n = sizeof g_fmt_buffer - 1;
  return crud_write(w, g_fmt_buffer, n);
}

int32_t crud_copy_from_file(DocWriter* w, FILE* f) {
  if (!w || !f) return 0;
  // In large blocks: each read and each spill write is then one call (a
  // page of a megabyte took 256 of each, before its first screen).
  static unsigned char buf[4 * kDirectSpillWrite];
  int32_t total = 0;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    // A block that fails is not counted, so the total covers only blocks the writer accepted in
    // full.
    if (crud_write(w, buf, static_cast<int32_t>(n)) < 0) break;
    total += static_cast<int32_t>(n);
  }
  return total;
}

// Ends the writer and frees it whatever happened; the key returned leads to the data or to an
// error page.
int32_t crud_finish(DocWriter* w) {
  if (!w) return 0;
  if (w->open && w->file && FlushSpill(w)) {
    FILE* f = w->file;
    // Cleared before fclose, because Fail would otherwise close the same file a second time.
    w->file = nullptr;
    if (fclose(f) != 0) Fail(w, "can't write to disk?");
  }
  if (!w->open) {
    // The data is incomplete: drop it and answer the failure instead.
    CrudDocument* old = w->document;
    // Worked out now, since the old document may be destroyed a few lines below.
    bool on_disk = w->moved || old->storage == 1;
    const bool too_long = w->too_long != 0;
    if (w->file) fclose(w->file);
    old->writing = 0;
    // Readers of a published part keep the old document, now marked 500. The error page is a new
    // document, so its key differs from one that crud_publish gave out earlier.
    if (old->refs == 0) Destroy(old);
    else old->status = 500;
    w->file = nullptr;
    w->document = NewDocument(500, "text/html");
    w->document->flags |= kDocFailedWriter;
    w->document->writing = 1;
    w->position = w->capacity = 0;
    w->moved = 0;
    w->too_long = 0;
    // Opened again so that the crud_puts calls below can write the page.
    w->open = 1;
    if (too_long) {
      crud_puts(w, "<HTML><HEAD><TITLE>Answer Too Long</TITLE></HEAD>");
      crud_puts(w, "<BODY><H1>Answer Too Long</H1>");
      crud_puts(w, "the answer is longer than 2 GB, the most a document can hold.</BODY></HTML>");
    } else {
      crud_puts(w, "<HTML><HEAD><TITLE>Out of Resources</TITLE></HEAD>");
      crud_puts(w, "<BODY><H1>Out of Resources</H1>");
      crud_puts(w, on_disk ? "perhaps you are low on local disk space?</BODY></HTML>"
                           : "perhaps you are low on memory?</BODY></HTML>");
    }
  }
  // Read from the writer again, because a failure above has replaced the document.
  CrudDocument* d = w->document;
  Publish(w, true);
  if (strcmp(d->mime_type, "*/*") == 0) {
    const char* type = "*/*";
    if (d->storage == 1) {
      // Reads the file by its path, which works because the data was flushed and the file closed
      // at the top.
      type = mime_sniff_file_bytes(d->path, 256);
    } else if (d->storage == 0) {
      type = mime_sniff(d->data, d->length);
    }
    myfree(d->mime_type);
    d->mime_type = mystrdup(type);
  }
  if (w->file) fclose(w->file);
  d->writing = 0;
  int32_t key = d->key;
  myfree(w);
  return key;
}

// Lets readers open the document while it is still growing; calling it again moves the visible
// length on. The flush comes first so that the length never promises bytes the file does not have
// yet.
int32_t crud_publish(DocWriter* w) {
  if (!w || !w->open || !FlushSpill(w)) return 0;
  Publish(w, true);
  return w->document->key;
}

// Keeps the document's description but none of its data, marked by storage 3; crud_read then
// returns 0. On a writer that has failed it returns 0 and leaves w for crud_finish or crud_discard
// to free.
int32_t crud_finish_dropped(DocWriter* w) {
  if (!w || !w->open) return 0;
  CrudDocument* d = w->document;
  if (w->file) {
    fclose(w->file);
    w->file = nullptr;
  }
  if (d->path) {
    unlink(d->path);
    myfree(d->path);
    d->path = nullptr;
  }
  myfree(d->data);
  d->data = nullptr;
  d->storage = 3;
  // The larger of the announced length and the bytes written: 500 announced and 200 written stays
  // 500.
  if (w->position > d->length) d->length = w->position;
  Publish(w, false);
  d->writing = 0;
  int32_t key = d->key;
  myfree(w);
  return key;
}

void crud_discard(DocWriter* w) {
  if (!w) return;
  if (w->file) fclose(w->file);
  if (CrudDocument* d = w->document) {
    // Cleared first, so that if readers remain, the last Release may destroy the document.
    d->writing = 0;
    // A published document stays while readers hold it or the cache has it.
    if (d->refs == 0 && d->list != &g_cache) Destroy(d);
  }
  myfree(w);
}

// ---- reading ----

DocStream* crud_open(int32_t key, CrudDocInfo* info) {
  CrudDocument* d = crud_find_doc(key);
  return d ? OpenOn(d, info) : nullptr;
}

DocStream* crud_open_url(const char* url, CrudDocInfo* info) {
  if (!url) return nullptr;
  for (CrudDocument* d = g_cache.head; d; d = d->next)
    if (d->cache_url && strcmp(d->cache_url, url) == 0) return OpenOn(d, info);
  return nullptr;
}

void crud_close(DocStream* s) {
  if (!s) return;
  // Closed before Release, which may delete the file and free the document.
  if (s->file) fclose(s->file);
  s->document->hold = 0;
  Release(s->document);
  myfree(s);
}

int32_t crud_stream_key(DocStream* s) { return s ? s->document->key : 0; }

int32_t crud_read(DocStream* s, void* buffer, int32_t count) {
  if (!s || count <= 0) return 0;
  CrudDocument* d = s->document;
  // The length is read on each call, so a stream sees what crud_publish has added since the last
  // one.
  int32_t left = d->length - s->position;
  if (d->storage == 3 || left <= 0) return 0;
  if (count > left) count = left;
  if (d->storage == 0) {
    memcpy(buffer, d->data + s->position, count);
  } else {
    if (!StreamFile(s)) return 0;
    count = static_cast<int32_t>(fread(buffer, 1, count, s->file));
  }
  s->position += count;
  return count;
}

int crud_getc(DocStream* s) {
  unsigned char c;
  if (!s) return -1;
  // c is unsigned, so a byte of 0xFF comes back as 255 and is not taken for the end.
  return crud_read(s, &c, 1) == 1 ? c : -1;
}

// Valid only right after a successful crud_getc, so the position is at least 1.
static void StreamBack(DocStream* s) {
  --s->position;
  if (s->file) fseek(s->file, s->position, SEEK_SET);
}

// Returns -1 only at the end of the data; an empty line gives 0. A fitting line loses its trailing
// blanks, so "ab  \n" gives 2.
int32_t crud_readline(DocStream* s, char* buffer, int32_t size) {
  if (!s || !buffer || size <= 0) return -1;
  int32_t n = 0, ending = 0;
  int c = crud_getc(s);
  if (c < 0) return -1;
  for (; c >= 0; c = crud_getc(s)) {
    if (c == '\n') {
      ending = 1;
      break;
    }
    if (c == '\r') {
      ending = 1;
      int d = crud_getc(s);
      // A carriage return may end a line alone, so a following byte other than a line feed is put
      // back for the next line.
      if (d == '\n') ending = 2;
      else if (d >= 0) StreamBack(s);
      break;
    }
    // Past the buffer the rest of the line is read and dropped.
    if (n < size) buffer[n] = static_cast<char>(c);
    ++n;
  }
  if (n >= size) {
    // Cut: the text keeps size - 1 bytes, and the result (the full length
    // with its line end) is at least the size, so the caller can tell.
    buffer[size - 1] = '\0';
    // With size 4, "abcdef\r\n" leaves "abc" in the buffer and returns 6 + 2 = 8.
    return n + ending;
  }
  while (n > 0 && strchr(" \t\r\n\v\f", buffer[n - 1])) --n;
  buffer[n] = '\0';
  return n;
}

int32_t crud_remaining(DocStream* s) {
  if (!s || s->document->storage == 3) return 0;
  return s->document->length - s->position;
}

int crud_rewind(DocStream* s) {
  if (!s) return 0;
  s->position = 0;
  // The next read opens the file afresh at position 0.
  if (s->file) {
    fclose(s->file);
    s->file = nullptr;
  }
  return 1;
}

int32_t crud_copy_to_file(DocStream* s, FILE* f) {
  if (!s || !f) return 0;
  unsigned char buf[4096];
  int32_t total = 0, n;
  while ((n = crud_read(s, buf, s->document->storage == 1 ? 256 : sizeof buf)) > 0) {
    if (fwrite(buf, 1, n, f) != static_cast<size_t>(n)) return -1;
    total += n;
  }
  return total;
}

// Gives the path of the document's file, first moving a memory document to disk. The path belongs
// to the document, and keep decides whether Destroy later deletes the file.
const char* crud_doc_file(DocStream* s, int keep) {
  if (!s) return nullptr;
  CrudDocument* d = s->document;
  if (keep) d->flags |= kDocKeepFile;
  else d->flags &= ~kDocKeepFile;
  if (d->storage == 3) return nullptr;
  if (d->storage == 0) {
    char name[256];
    const char* p = g_temp_hook ? g_temp_hook(d->ext_hint, name, sizeof name) : nullptr;
    FILE* f = OpenSpill(p);
    if (!f) {
      ReportInternalError("can't access disk?");
      return nullptr;
    }
    bool ok = d->length == 0 || fwrite(d->data, 1, d->length, f) == static_cast<size_t>(d->length);
    // fclose stands first so that it runs even after a failed write.
    ok = (fclose(f) == 0) && ok;
    if (!ok) {
      unlink(p);
      ReportInternalError("can't write to disk?");
      return nullptr;
    }
    // The document switches to the file only once it is complete; until then a failure leaves the
    // memory data usable. Other open streams notice storage 1 at their next read and open the file
    // at their own positions.
    d->path = mystrdup(p);
    d->storage = 1;
    myfree(d->data);
    d->data = nullptr;
    if (s->file) fclose(s->file);
    s->file = nullptr;
    if (!StreamFile(s)) {
      ReportInternalError("can't access disk?");
      return nullptr;
    }
  }
  return d->path;
}

// ---- keys, cache, expiry ----

CrudDocument* crud_find_doc(int32_t key) {
  if (key == 0) return nullptr;
  CrudDocument* d = FindIn(&g_live, key);
  return d ? d : FindIn(&g_cache, key);
}

// The key comes back unchanged whether or not the document was cached; only one with status 200
// is. An older entry for the same URL stays, but the new one is put at the head and so is found
// first.
int32_t crud_cache_doc(int32_t key, const char* url, Credential* cred) {
  if (key <= 0 || !url) return key;
  CrudDocument* d = crud_find_doc(key);
  if (!d || d->status != 200) return key;
  ListUnlink(d);
  myfree(d->cache_url);
  d->cache_url = mystrdup(url);
  d->cache_credential = cred;
  ListPush(&g_cache, d);
  return key;
}

int32_t crud_cached_key(const char* url, Credential* cred, int allow_dropped) {
  if (!url) return 0;
  for (CrudDocument* d = g_cache.head; d; d = d->next) {
    if (!d->cache_url || strcmp(d->cache_url, url) != 0) continue;
    // A null cred matches an entry with any credential.
    if (cred && d->cache_credential != cred) continue;
    if (d->storage == 3 && !allow_dropped) continue;
    return d->key;
  }
  return 0;
}

// A null url empties the whole cache. Returns how many entries were taken out, including those
// that open readers keep alive.
int crud_flush_url(const char* url) {
  int n = 0;
  for (CrudDocument* d = g_cache.head; d;) {
    // Taken before the call below, which may free the document or relink it into the live list.
    CrudDocument* next = d->next;
    if (!url || (d->cache_url && strcmp(d->cache_url, url) == 0)) {
      TakeOutOfCache(d);
      ++n;
    }
    d = next;
  }
  return n;
}

int crud_flush(const char* url) { return crud_flush_url(url); }

int64_t crud_expiry_time(const CrudDocument* d) {
  if (d->expires) return d->expires;
  if (d->last_modified) {
    int64_t date = d->date;
    if (date == 0 || date < d->last_modified) date = crud_now();
    // Without a stated expiry, a document stays fresh for as long again as it had gone unchanged:
    // with date 1000 and last change 400 it expires at 1600.
    return date + (date - d->last_modified);
  }
  // With no dates to go by, it counts as expired as soon as its own date has passed.
  return d->date;
}

void crud_expire() {
  int64_t now = crud_now();
  for (CrudDocument* d = g_cache.head; d;) {
    CrudDocument* next = d->next;
    // A document nobody has read to a close yet is kept even past its expiry.
    if (d->was_read && crud_expiry_time(d) < now) TakeOutOfCache(d);
    d = next;
  }
}

int crud_is_fresh(const char* url) {
  if (!url) return 0;
  int64_t now = crud_now();
  for (CrudDocument* d = g_cache.head; d; d = d->next)
    if (d->cache_url && strcmp(d->cache_url, url) == 0 && d->storage != 3 && crud_expiry_time(d) >= now) return 1;
  return 0;
}

int crud_cache_matches_file(const char* path) {
  if (!path) return 0;
  XvtFileAttr attr;
  if (!xvt_fsys_get_file_attr(path, &attr) || !attr.exists) return 0;
  // Local files are cached under their path; an entry matches only if its recorded change time
  // equals the file's present one.
  for (CrudDocument* d = g_cache.head; d; d = d->next)
    if (d->cache_url && strcmp(d->cache_url, path) == 0 && d->storage != 3 &&
        d->last_modified == static_cast<int64_t>(attr.modified))
      return 1;
  return 0;
}

int crud_drop_unused(int32_t key) {
  CrudDocument* d = FindIn(&g_live, key);
  // Looks only at the live list, so a cached document is never dropped here, nor one with a reader
  // or an unfinished writer.
  if (!d || d->refs > 0 || d->writing) return 0;
  Destroy(d);
  return 1;
}

// ---- hooks ----

CrudTextHook crud_set_log_hook(CrudTextHook hook) {
  CrudTextHook old = g_log_hook;
  g_log_hook = hook;
  return old;
}

// Returns the hook that was set, so a caller can restore it. With null, crud_report does nothing
// and an overlong answer goes to ReportInternalError.
CrudTextHook crud_set_report_hook(CrudTextHook hook) {
  CrudTextHook old = g_report_hook;
  g_report_hook = hook;
  return old;
}

CrudTempNameHook crud_set_tempname_hook(CrudTempNameHook hook) {
  CrudTempNameHook old = g_temp_hook;
  g_temp_hook = hook;
  return old;
}

// Empty until the first temporary name is asked for, then the same folder for the rest of the
// process.
static std::string g_temp_dir;

static void RemoveTempDir() {
  // rmdir removes only an empty folder, so files kept through kDocKeepFile survive, and the folder
  // with them.
  if (!g_temp_dir.empty()) rmdir(g_temp_dir.c_str());
}

const char* crud_default_tempname(const char* ext_hint, char* buffer, size_t size) {
  if (!buffer || size == 0) return nullptr;
  if (g_temp_dir.empty()) {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/brelvo-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder for this user alone.
    if (!mkdtemp(templ.data())) return nullptr;
    g_temp_dir = templ;
    atexit(RemoveTempDir);
  }
  std::string suffix = ".tmp";
  // The hint becomes the file's extension, "htm" giving ".htm". Long hints and those with a path
  // separator are ignored, which keeps the name inside the folder.
  if (ext_hint && *ext_hint && strlen(ext_hint) < 16 && !strpbrk(ext_hint, "/\\")) suffix = std::string(".") + ext_hint;
  std::string p = xvt_fsys_temp_file(g_temp_dir.c_str(), "doc", suffix.c_str());
  // Equal is too long as well, since the closing zero needs a byte.
  if (p.empty() || p.size() >= size) return nullptr;
  memcpy(buffer, p.c_str(), p.size() + 1);
  return buffer;
}

int crud_log(const char* fmt, ...) {
  if (!g_log_hook) return 0;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_fmt_buffer, sizeof g_fmt_buffer, fmt, ap);
  va_end(ap);
  return g_log_hook(g_fmt_buffer);
}

int crud_report(const char* fmt, ...) {
  if (!g_report_hook) return 0;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_fmt_buffer, sizeof g_fmt_buffer, fmt, ap);
  va_end(ap);
  return g_report_hook(g_fmt_buffer);
}

// Destroys documents even while streams or writers point to them, so none of those may be used or
// closed afterwards.
void StoreTestReset() {
  while (g_live.head) Destroy(g_live.head);
  while (g_cache.head) Destroy(g_cache.head);
}

// Counts both lists; a document whose writer has not published it yet is not included.
int StoreLiveCount() {
  int n = 0;
  for (CrudDocument* d = g_live.head; d; d = d->next) ++n;
  for (CrudDocument* d = g_cache.head; d; d = d->next) ++n;
  return n;
}
