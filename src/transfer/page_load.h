// Turning the bytes of a fetched document into the page record windows show:
// HTML parsed as it is, anything else shown as preformatted text.
#pragma once
#include <cstddef>
#include <cstdint>

struct DocStream;
struct CrudDocInfo;
struct DocInfo;
struct HtmlDoc;
struct NameValueList;
struct View;

DocInfo* PageLoadFromStream(DocStream* stream, const CrudDocInfo* info, const char* url, const char* askedUrl,
                            int32_t kind, NameValueList* form, bool partial, View* window, bool framesetReset);
// Where a local page may be shown from its first part: the offset (at
// least `target`) of a block's start tag outside every table, form,
// preformatted text, map and object, before which the parse of the first
// `n` bytes alone gives the same paragraphs as the whole page's parse; 0
// when there is none (frames, raw text modes, comments or quotes the
// scan does not follow, or no such block in the bytes).
size_t FirstScreenCut(const char* bytes, size_t n, size_t target);
// The page record from the first part of a page (bytes up to such a cut),
// shown while the rest is still to come: locked as a page still arriving
// (kDocLoading), marked kDoc2RestPending. PageLoadFromStream with the whole
// page makes it complete.
DocInfo* PageLoadFirstPart(const char* bytes, size_t n, const CrudDocInfo* info, const char* url,
                           const char* askedUrl, int32_t kind, View* window);
void PageFinishLoad(HtmlDoc* parsed, DocInfo* doc, const CrudDocInfo* info, bool writable, bool framesetReset);

// The character source that shows plain text: "<PRE>", the bytes with "&"
// and "<" written as references, "</PRE>".
struct TextSource {
  int32_t state = 0;
  DocStream* stream = nullptr;
};
int strand2html(void* source);

// A new copy of `url` resolved against `base` (null for a null URL).
char* UrlResolveCopy(const char* base, const char* url);

// Queues background fetches of the HTML pages the paragraphs link to (in
// page order, without fragments), resolved against the page's URL and BASE.
struct Para;
void PrefetchLinks(const Para* para, const char* url, const char* base);
void PrefetchURL(const char* url, const char* base, const char* link);
