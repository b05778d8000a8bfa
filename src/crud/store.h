// The document store: every answer and every body of the layer is a
// reference-counted document named by an integer key, kept in memory while
// small and moved to a temporary file once it would outgrow 32767 bytes.
#pragma once
#include <cstdint>
#include <cstdio>

struct Credential;

// CrudDocument::flags
constexpr uint32_t kDocWritable = 1u << 0;
constexpr uint32_t kDocGrisby = 1u << 1;
constexpr uint32_t kDocPutAllowed = 1u << 2;
constexpr uint32_t kDocLockAllowed = 1u << 3;
constexpr uint32_t kDocKeepFile = 1u << 4;
// The document is the "Out of Resources" page that stands for a writer that
// failed: it must never be sent or saved as the user's data.
constexpr uint32_t kDocFailedWriter = 1u << 5;

struct StoreList;

struct CrudDocument {
  int32_t key;
  int32_t status;
  char* mime_type;
  int32_t length;
  char* ext_hint;
  int64_t date, last_modified, expires;
  uint32_t flags;
  char* wenddoc;
  char* locked_by;
  int32_t tag;
  int32_t storage;  // 0 memory, 1 temporary file, 3 dropped
  int32_t refs;
  int32_t was_read;
  unsigned char* data;
  char* path;
  StoreList* list;
  CrudDocument* next;
  char* cache_url;
  Credential* cache_credential;
  int32_t hold;
  int32_t writing;  // a writer is still open on it: releasing keeps it
};

struct CrudDocInfo {
  int32_t status;
  const char* mime_type;
  int32_t length;
  const char* ext_hint;
  int64_t date, last_modified, expires;
  uint32_t flags;
  const char* wenddoc;
  const char* locked_by;
};

struct DocWriter {
  int32_t open;
  CrudDocument* document;
  int32_t position;
  int32_t capacity;
  FILE* file;
  int32_t moved;  // the data went to a file before the writer failed
  int32_t too_long;  // the writer failed: the data passed 2 GB, a length's limit
};

struct DocStream {
  int32_t open;
  CrudDocument* document;
  int32_t position;
  int32_t capacity;
  FILE* file;
};

// Writing.
DocWriter* crud_new_doc(int32_t status, const char* mime_type);
DocWriter* crud_new_doc_info(const CrudDocInfo* info);
// `w` comes from myalloc: finishing frees it.
DocWriter* crud_writer_open_info(DocWriter* w, const CrudDocInfo* info, int32_t tag);
// The byte written (0-255), or -1 when the writer is closed or the write failed.
int crud_putc(DocWriter* w, int c);
int crud_puts(DocWriter* w, const char* text);
int crud_write(DocWriter* w, const void* bytes, int32_t count);
int crud_printf(DocWriter* w, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int32_t crud_copy_from_file(DocWriter* w, FILE* f);
int32_t crud_finish(DocWriter* w);
int32_t crud_publish(DocWriter* w);
int32_t crud_finish_dropped(DocWriter* w);
void crud_discard(DocWriter* w);

// Reading.
DocStream* crud_open(int32_t key, CrudDocInfo* info);
DocStream* crud_open_url(const char* url, CrudDocInfo* info);
void crud_close(DocStream* s);
int32_t crud_stream_key(DocStream* s);
int crud_getc(DocStream* s);
int32_t crud_read(DocStream* s, void* buffer, int32_t count);
int32_t crud_readline(DocStream* s, char* buffer, int32_t size);
int32_t crud_remaining(DocStream* s);
int crud_rewind(DocStream* s);
int32_t crud_copy_to_file(DocStream* s, FILE* f);
const char* crud_doc_file(DocStream* s, int keep);

// Keys, cache and expiry.
CrudDocument* crud_find_doc(int32_t key);
int32_t crud_cache_doc(int32_t key, const char* url, Credential* cred);
int32_t crud_cached_key(const char* url, Credential* cred, int allow_dropped);
int crud_flush_url(const char* url);
int crud_flush(const char* url);
void crud_expire();
int crud_is_fresh(const char* url);
int crud_cache_matches_file(const char* path);
int64_t crud_expiry_time(const CrudDocument* d);
// Frees a finished document that nobody holds or caches (an answer that no
// callback received); returns 1 when it was freed.
int crud_drop_unused(int32_t key);

// Message hooks and the temporary-name hook.
using CrudTextHook = int (*)(const char* text);
using CrudTempNameHook = const char* (*)(const char* ext_hint, char* buffer, size_t size);
CrudTextHook crud_set_log_hook(CrudTextHook hook);
CrudTextHook crud_set_report_hook(CrudTextHook hook);
CrudTempNameHook crud_set_tempname_hook(CrudTempNameHook hook);
// The default temporary-name hook: a new file made exclusively in a private
// folder under $TMPDIR (or /tmp), named with the extension hint.
const char* crud_default_tempname(const char* ext_hint, char* buffer, size_t size);
int crud_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int crud_report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Test support: destroys every document and empties both lists.
void StoreTestReset();
int StoreLiveCount();
