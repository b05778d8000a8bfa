// Copies: a GET of the source whose answer is PUT to the destination, each
// step a request of its own so the program goes on meanwhile. Copies into
// and out of the clip file carry the MiniWeb window's cut, copy and paste;
// the PUT step also writes style sheets to their URLs.
#pragma once
#include <cstdint>

struct CrudDocInfo;
struct DocInfo;
struct DocStream;
struct FetchJob;
struct MiniWebDoc;
struct View;

// FetchJob flags of a copy.
constexpr uint32_t kFetchToClip = 1u << 2;
constexpr uint32_t kFetchFromClip = 1u << 3;
constexpr uint32_t kFetchNoIntercept = 1u << 7;
constexpr uint32_t kFetchDeleteSource = 1u << 9;

// The user data of a PUT of a stored document.
struct PutJob {
  DocStream* body = nullptr;  // the document sent
  MiniWebDoc* context = nullptr;
  char* dest = nullptr;       // owned
  char* source = nullptr;     // owned; rename copies only
  char* put_url = nullptr;    // owned: where the PUT goes (the same text as dest)
  char* mime_type = nullptr;  // owned
  View* window = nullptr;     // for status texts, or null
  uint32_t flags = 0;         // bit 0 rename copy
};

// What belongs to the layers above: saving a page open in the editor
// (it is copied as the editor has it, links relocated), making the new file
// known to its MiniWeb, and the MiniWeb window's rename steps. Unset hooks
// are said in the debug log; an unset page save copies the stored file.
struct CopyHooks {
  // Saves the open page to `dest`; false when it could not start.
  bool (*savePageTo)(DocInfo* page, const char* dest, MiniWebDoc* context, View* window) = nullptr;
  // A copy into a MiniWeb arrived: its part is found or added and shown.
  void (*miniWebCopied)(MiniWebDoc* context, const char* dest, const char* mime) = nullptr;
  // A rename copy of the MiniWeb window went on (done) or failed.
  void (*renameStep)(MiniWebDoc* context, bool done) = nullptr;
  // The MiniWeb's window (the context's window), or null.
  View* (*contextWindow)(MiniWebDoc* context) = nullptr;
};
void CopyHooksInstall(const CopyHooks& hooks);

// The general copy; returns 1.
int CopyURLToFile(const char* source, const char* dest, MiniWebDoc* context, bool toClip, bool fromClip,
                  View* window, bool noIntercept, bool deleteSource, const char* mimeType);
int CopyURL(const char* source, const char* dest, MiniWebDoc* context, View* window);
int CopyURLNoIntercept(const char* source, const char* dest, MiniWebDoc* context, View* window);
int CopyFileToURLAs(const char* file, const char* dest, MiniWebDoc* context, View* window, const char* mimeType);
int CopyURLToClipFile(const char* url, MiniWebDoc* context);
int CopyClipFileToURL(const char* url, MiniWebDoc* context);
// The clip file's path (a new text, myfree) and the type of what was last
// copied into it (null: nothing yet).
char* ClipFilePath();
const char* ClipFileMimeType();

// The copy completion (the fetched source arrived).
void CopyFetchDone(FetchJob* job, DocStream* stream, const CrudDocInfo* info);
// PUT of the job's body to its put_url; the job is freed at its end.
void PutDocument(PutJob* job);
void PutDone(void* job, int32_t key);
void PutFailed(void* job);
