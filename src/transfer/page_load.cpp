#include "transfer/page_load.h"

#include <cctype>
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "transfer/fetch.h"
#include "view/layout.h"
#include "view/style.h"
#include "view/view.h"

namespace {

bool IsHtmlType(const char* type) {
  return type && (skip_prefix("text/html", type) || skip_prefix("text/x-server-parsed-html", type));
}

int ReadBlock(void* ud, char* buf, int size) {
  const int32_t n = crud_read(static_cast<DocStream*>(ud), buf, size);
  return n > 0 ? static_cast<int>(n) : 0;
}

// A URL with a scheme other than file: or internal: (a server's).
bool IsNetworkUrl(const char* url) {
  if (!url) return false;
  const char* colon = std::strchr(url, ':');
  if (!colon || colon - url < 2) return false;
  for (const char* p = url; p < colon; ++p)
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
  return !skip_prefix("file:", url) && !skip_prefix("internal:", url);
}

bool SameText(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

void SetText(char** field, const char* text) {
  myfree(*field);
  *field = text ? mystrdup(text) : nullptr;
}

}  // namespace

int strand2html(void* source) {
  auto* s = static_cast<TextSource*>(source);
  static const char kOpen[] = "<PRE>";
  static const char kClose[] = "</PRE>";
  switch (s->state) {
    case 0: case 1: case 2: case 3: case 4:
      return kOpen[s->state++];
    case 5: {
      const int c = s->stream ? crud_getc(s->stream) : -1;
      if (c < 0) {
        s->state = 31;
        return '<';
      }
      if (c == '&') {
        s->state = 10;
        return '&';
      }
      if (c == '<') {
        s->state = 20;
        return '&';
      }
      return c;
    }
    case 10: s->state = 11; return '#';
    case 11: s->state = 12; return '3';
    case 12: s->state = 13; return '8';
    case 13: s->state = 5; return ';';
    case 20: s->state = 21; return '#';
    case 21: s->state = 22; return '6';
    case 22: s->state = 23; return '0';
    case 23: s->state = 5; return ';';
    case 31: case 32: case 33: case 34: case 35:
      return kClose[s->state++ - 30];
    case 36:
      return -1;
    default:
      ReportInternalError("strand2html has reached an impossible state");
      s->state = 0;
      return -1;
  }
}

char* UrlResolveCopy(const char* base, const char* url) {
  if (!url) return nullptr;
  char out[256];
  char frag[64];
  UrlResolve(url, base, nullptr, out, frag, sizeof out, sizeof frag);
  return mystrdup(out);
}

void PageFinishLoad(HtmlDoc* parsed, DocInfo* doc, const CrudDocInfo* info, bool writable, bool framesetReset) {
  (void)framesetReset;
  void* miniWeb = doc->miniWeb;
  // Views laid out over the old paragraphs let go of them first.
  for (View* v = doc->views; v; v = v->nextView) {
    ViewFreeLayout(v);
    v->needsFormat = true;
  }
  PageFreeContent(doc);
  myfree(doc->miniWebRoot);
  doc->miniWebRoot = nullptr;
  doc->miniWeb = static_cast<MiniWebDoc*>(miniWeb);
  PageFromHtmlDoc(doc, parsed, false);
  PageApplyBodyAttrs(doc);
  if (writable) doc->flags |= kDocEditApproved;
  else doc->flags &= ~kDocEditApproved;
  if (info && info->status != 200) {
    doc->flags |= kDocLoadFailed;
    doc->flags &= ~kDocEditApproved;
  } else {
    doc->flags &= ~kDocLoadFailed;
  }
  if (info) {
    doc->miniWebRoot = info->wenddoc ? UrlResolveCopy(doc->url, info->wenddoc) : nullptr;
    SetText(&doc->lockedBy, info->locked_by);
  }
  doc->flags |= kDocHasContent;
  doc->flags &= ~kDocFetching;
  // The page's own sheet (read now when local, fetched once when not),
  // else the default.
  StyleSheet* sheet = nullptr;
  if (doc->styleHref && *doc->styleHref) {
    // A page from a server never makes the program read a local file.
    std::string frag;
    const std::string where = UrlResolveString(doc->styleHref, doc->url, doc->baseHref, &frag);
    if (IsNetworkUrl(doc->url) && !IsNetworkUrl(where.c_str()))
      DebugLog("style: %s names the local %s; not read\n", doc->url, where.c_str());
    else
      sheet = StyleSheetGet(doc->styleHref, doc->url, doc->baseHref);
  }
  doc->styleSheet = sheet ? sheet : docDefaultStyleSheet;
  for (View* v = doc->views; v; v = v->nextView) v->styleSheet = doc->styleSheet;
}

DocInfo* PageLoadFromStream(DocStream* stream, const CrudDocInfo* info, const char* url, const char* askedUrl,
                            int32_t kind, NameValueList* form, bool partial, View* window, bool framesetReset) {
  const TransferHooks& h = TransferHooksGet();
  DocInfo* doc = PageFindWithPost(url, "", nullptr, form);
  if (askedUrl && skip_prefix("internal:", url)) url = askedUrl;
  if (window && h.setStatus) h.setStatus(window, "Parsing...");
  char* lockedBefore = nullptr;
  bool existedWithBody = false;
  if (!doc && askedUrl) doc = PageFind(askedUrl, "", nullptr);
  if (!doc) {
    doc = PageNew(url, "", nullptr, nullptr);
  } else {
    lockedBefore = doc->lockedBy;
    doc->lockedBy = nullptr;
    existedWithBody = doc->root != nullptr;
  }
  SetText(&doc->firstUrl, askedUrl);
  const bool renamed = !SameText(doc->url, url);
  SetText(&doc->url, url);
  if (renamed && h.retitleViews) h.retitleViews(doc);
  if (doc->postData != form) {
    nvlist_free(doc->postData);
    doc->postData = form;
  }
  const char* type = info ? info->mime_type : nullptr;
  bool plain = false;
  HtmlDoc* parsed = nullptr;
  if (kind == kFetchAsHtml || ((kind == kFetchBrowse || FetchKindIsCommand(kind)) && IsHtmlType(type))) {
    parsed = html_parse_blocks(nullptr, ReadBlock, stream, nullptr);
    const char* last = path_basename(url);
    if (!partial && url && std::strchr(url, ':') && last && std::strncmp(last, ".odo.", 5) == 0) {
      plain = true;
      doc->flags &= ~kDocHadProblems;
    }
  } else {
    TextSource src;
    src.stream = stream;
    parsed = html_parse(nullptr, strand2html, &src, nullptr);
    plain = true;
  }
  if (partial) doc->flags2 |= kDoc2ShownPartial;
  else doc->flags2 &= ~kDoc2ShownPartial;
  PageFinishLoad(parsed, doc, info, info && (info->flags & 1u), framesetReset);
  // Links are fetched ahead once, when the whole page is there.
  if (const TransferHooks& h = TransferHooksGet(); !partial && !plain && h.prefetchPages && h.prefetchPages()) {
    crud_prefetch(nullptr);  // these go before the prefetches queued earlier
    PrefetchLinks(doc->root, doc->url, doc->baseHref);
  }
  if (parsed) html_free_doc(parsed);
  if (plain) doc->flags2 |= kDoc2PlainText;
  else doc->flags2 &= ~kDoc2PlainText;
  if (partial) doc->flags |= kDocLoading;
  else doc->flags &= ~kDocLoading;
  (void)existedWithBody;
  myfree(lockedBefore);
  if (window && h.setStatus) h.setStatus(window, "");
  return doc;
}
