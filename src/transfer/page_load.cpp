/*
 * Turns a stored stream or a block of memory into a page record ready to show. PageLoadFromStream
 * and PageLoadFirstPart differ in their reader and both lead to PageLoadParsed, which finds or
 * makes the record and parses the bytes as HTML, or as preformatted text through strand2html.
 * PageFinishLoad then swaps the new content in and sets the edit, failure and style state.
 * FirstScreenCut finds where a page can be split so that its start can be loaded as a first part;
 * a later whole load of the same record clears the marks the partial one left.
 */
#include "transfer/page_load.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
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

// Only the start is compared, so "text/html; charset=utf-8" counts as HTML too.
bool IsHtmlType(const char* type) {
  return type && (skip_prefix("text/html", type) || skip_prefix("text/x-server-parsed-html", type));
}

// A failed read and the end of the stream both give 0, so a broken stream is parsed as far as it
// came.
int ReadBlock(void* ud, char* buf, int size) {
  const int32_t n = crud_read(static_cast<DocStream*>(ud), buf, size);
  return n > 0 ? static_cast<int>(n) : 0;
}

// Bytes in memory for the parser, a block at a time.
struct MemorySource {
  const char* at;
  size_t left;
};

int ReadMemory(void* ud, char* buf, int size) {
  auto* m = static_cast<MemorySource*>(ud);
  // The last block may be short, and every call after it gives 0, which ends the input.
  const size_t n = std::min(m->left, static_cast<size_t>(size > 0 ? size : 0));
  std::memcpy(buf, m->at, n);
  m->at += n;
  m->left -= n;
  return static_cast<int>(n);
}

// The tag name after "<" or "</" at `p` (letters and digits), upper case.
std::string TagNameAt(const char* p, const char* end) {
  std::string name;
  // The longest name compared in this code is BLOCKQUOTE, at 10 letters, so stopping at 12 cannot
  // turn a longer name into a match.
  while (p < end && name.size() < 12 && std::isalnum(static_cast<unsigned char>(*p)))
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p++))));
  return name;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// Finds the first case-insensitive `what` at or after `p`, or null.
const char* FindNoCase(const char* p, const char* end, const char* what) {
  const size_t n = std::strlen(what);
  for (; p + n <= end; ++p)
    if (mystrnicmp(p, what, n) == 0) return p;
  return nullptr;
}

// A URL with a scheme other than file: or internal: (a server's).
bool IsNetworkUrl(const char* url) {
  if (!url) return false;
  const char* colon = std::strchr(url, ':');
  // At least two letters must stand before the colon, so a drive such as "C:" is not taken for a
  // scheme.
  if (!colon || colon - url < 2) return false;
  for (const char* p = url; p < colon; ++p)
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
  return !skip_prefix("file:", url) && !skip_prefix("internal:", url);
}

// The page record from what `reader` gives: PageLoadFromStream's work.
DocInfo* PageLoadParsed(HtmlBlockReader reader, void* source, const CrudDocInfo* info, const char* url,
                        const char* askedUrl, int32_t kind, NameValueList* form, bool partial, View* window,
                        bool framesetReset);

bool SameText(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

void SetText(char** field, const char* text) {
  // The old text is freed before the new one is copied, so text must not point into the field's
  // own string.
  myfree(*field);
  *field = text ? mystrdup(text) : nullptr;
}

}  // namespace

// Gives the parser one character per call and -1 at the end, keeping its place in state: 0 to 4
// write the opening tag, 5 copies the text, 10 to 13 and 20 to 23 finish an escape, and 31 to 36
// close. The text "a<b" comes out as "<PRE>a&#60;b</PRE>", so nothing in it is read as markup.
int strand2html(void* source) {
  auto* s = static_cast<TextSource*>(source);
  static const char kOpen[] = "<PRE>";
  static const char kClose[] = "</PRE>";
  switch (s->state) {
    case 0: case 1: case 2: case 3: case 4:
      return kOpen[s->state++];
    case 5: {
      // Without a stream the text counts as empty and only the two tags come out.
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
      // State 31 gives index 1, the "/", because the "<" was already returned when the text ended.
      return kClose[s->state++ - 30];
    case 36:
      return -1;
    default:
      ReportInternalError("strand2html has reached an impossible state");
      s->state = 0;
      return -1;
  }
}

// Returns the offset of the first block tag at or after target that lies outside every counted
// element, or 0 for no cut. With target 10, "<P>one</P><P>two" gives 10, the start of the second
// paragraph. Whatever the scan cannot follow with certainty also gives 0, so the page is then left
// whole.
size_t FirstScreenCut(const char* bytes, size_t n, size_t target) {
  const char* const begin = bytes;
  const char* const end = bytes + n;
  // Open elements the cut must lie outside of: tables, forms and the
  // controls, preformatted text, maps and embedded objects.
  int open = 0;
  for (const char* p = begin; p < end;) {
    if (*p != '<') {
      ++p;
      continue;
    }
    // Kept because p moves past the tag before the cut is decided, and the cut goes in front of
    // the tag.
    const char* tag = p;
    if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      // A plain comment only: "--" inside it or no end gives up.
      const char* close = p + 4;
      while (close + 1 < end && !(close[0] == '-' && close[1] == '-')) ++close;
      if (close + 2 >= end || close[2] != '>') return 0;
      p = close + 3;
      continue;
    }
    if (end - p >= 3 && p[1] == '!' && p[2] != '-') {
      // A declaration such as the DOCTYPE ends at its first ">".
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
      if (!close) return 0;
      p = close + 1;
      continue;
    }
    if (end - p >= 2 && (p[1] == '!' || p[1] == '?')) return 0;
    const bool closing = p + 1 < end && p[1] == '/';
    const std::string name = TagNameAt(p + (closing ? 2 : 1), end);
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
      ++p;  // a "<" that starts no tag is text
      continue;
    }
    // Where the tag ends; a quoted value holding "<" or ">" gives up.
    const char* q = p + 1;
    char quote = 0;
    for (; q < end; ++q) {
      if (quote) {
        if (*q == quote) quote = 0;
        else if (*q == '<' || *q == '>') return 0;
      } else if (*q == '"' || *q == '\'') {
        quote = *q;
      } else if (*q == '>') {
        break;
      }
    }
    // The bytes stop inside this tag and no place to cut came before it.
    if (q >= end) return 0;
    p = q + 1;
    // Frames, and the modes where tags are text, are not cut at all.
    if (OneOf(name, {"FRAMESET", "FRAME", "NOFRAMES", "PLAINTEXT", "XMP", "LISTING"})) return 0;
    if (!closing && OneOf(name, {"SCRIPT", "STYLE"})) {
      // Script text may hold strings such as "<P>", so the scan jumps to the closing tag, which
      // the next round reads like any other tag.
      const char* close = FindNoCase(p, end, name == "SCRIPT" ? "</SCRIPT" : "</STYLE");
      if (!close) return 0;
      p = close;
      continue;
    }
    if (OneOf(name, {"TABLE", "FORM", "SELECT", "TEXTAREA", "PRE", "MAP", "APPLET", "OBJECT"})) {
      if (closing) {
        // A stray closing tag must not take the count below 0, or the next TABLE would bring it
        // back to 0 and a cut inside that table would be allowed.
        open = std::max(0, open - 1);
      } else {
        // A block that starts outside everything is a place to cut.
        if (open == 0 && static_cast<size_t>(tag - begin) >= target && name != "SELECT" && name != "TEXTAREA" &&
            name != "MAP" && name != "APPLET" && name != "OBJECT")
          return static_cast<size_t>(tag - begin);
        ++open;
      }
      continue;
    }
    if (!closing && open == 0 && static_cast<size_t>(tag - begin) >= target &&
        OneOf(name, {"P", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL", "DL", "HR", "BLOCKQUOTE", "DIV",
                     "CENTER", "ADDRESS"}))
      return static_cast<size_t>(tag - begin);
  }
  return 0;
}

DocInfo* PageLoadFirstPart(const char* bytes, size_t n, const CrudDocInfo* info, const char* url,
                           const char* askedUrl, int32_t kind, View* window) {
  MemorySource src{bytes, n};
  DocInfo* doc = PageLoadParsed(ReadMemory, &src, info, url, askedUrl, kind, nullptr, true, window, false);
  // Marks the record as waiting for the rest of its bytes. Both bits are cleared when
  // PageLoadParsed runs for the whole page.
  if (doc) doc->flags2 = (doc->flags2 | kDoc2RestPending) & ~kDoc2FirstScreenShown;
  return doc;
}

char* UrlResolveCopy(const char* base, const char* url) {
  if (!url) return nullptr;
  char out[256];
  char frag[64];
  UrlResolve(url, base, nullptr, out, frag, sizeof out, sizeof frag);
  return mystrdup(out);
}

// Replaces the record's content with the parsed page. doc->url must already hold the final
// address, since the style sheet and the MiniWeb root are resolved against it. The caller keeps
// parsed and frees it afterwards.
void PageFinishLoad(HtmlDoc* parsed, DocInfo* doc, const CrudDocInfo* info, bool writable, bool framesetReset) {
  (void)framesetReset;
  // Held aside so that the record keeps its MiniWeb when its content is freed.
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
  // Comes after the writable test because it overrides it: a 404 answer is still shown, but marked
  // as failed and not editable.
  if (info && info->status != 200) {
    doc->flags |= kDocLoadFailed;
    doc->flags &= ~kDocEditApproved;
  } else {
    doc->flags &= ~kDocLoadFailed;
  }
  // Without info the MiniWeb root stays null and lockedBy is not touched.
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
    // The test uses the resolved address, so a relative name on a server's page counts as the
    // server's and is allowed, while a "file:" address there is refused.
    const std::string where = UrlResolveString(doc->styleHref, doc->url, doc->baseHref, &frag);
    if (IsNetworkUrl(doc->url) && !IsNetworkUrl(where.c_str()))
      DebugLog("style: %s names the local %s; not read\n", doc->url, where.c_str());
    else
      sheet = StyleSheetGet(doc->styleHref, doc->url, doc->baseHref);
  }
  doc->styleSheet = sheet ? sheet : docDefaultStyleSheet;
  // Each view holds its own pointer to the sheet and has to follow the record's.
  for (View* v = doc->views; v; v = v->nextView) v->styleSheet = doc->styleSheet;
}

DocInfo* PageLoadFromStream(DocStream* stream, const CrudDocInfo* info, const char* url, const char* askedUrl,
                            int32_t kind, NameValueList* form, bool partial, View* window, bool framesetReset) {
  return PageLoadParsed(ReadBlock, stream, info, url, askedUrl, kind, form, partial, window, framesetReset);
}

namespace {

DocInfo* PageLoadParsed(HtmlBlockReader reader, void* source, const CrudDocInfo* info, const char* url,
                        const char* askedUrl, int32_t kind, NameValueList* form, bool partial, View* window,
                        bool framesetReset) {
  // The text path reads through this stream, which a memory source does not have, so
  // PageLoadFirstPart suits only input that is parsed as HTML.
  auto* stream = reader == ReadBlock ? static_cast<DocStream*>(source) : nullptr;
  const TransferHooks& h = TransferHooksGet();
  // The lookup uses the address as given, before an internal: one is replaced by the asked
  // address. If it finds nothing, the asked address is tried, and only then is a new record made.
  DocInfo* doc = PageFindWithPost(url, "", nullptr, form);
  if (askedUrl && skip_prefix("internal:", url)) url = askedUrl;
  if (window && h.setStatus) h.setStatus(window, "Parsing...");
  char* lockedBefore = nullptr;
  bool existedWithBody = false;
  if (!doc && askedUrl) doc = PageFind(askedUrl, "", nullptr);
  if (!doc) {
    doc = PageNew(url, "", nullptr, nullptr);
  } else {
    // Taken off the record so that an old lock holder does not outlast the reload; the text is
    // freed at the end.
    lockedBefore = doc->lockedBy;
    doc->lockedBy = nullptr;
    existedWithBody = doc->root != nullptr;
  }
  SetText(&doc->firstUrl, askedUrl);
  // Compared before SetText replaces the old address, while the views are retitled after it so
  // that they see the new one.
  const bool renamed = !SameText(doc->url, url);
  SetText(&doc->url, url);
  if (renamed && h.retitleViews) h.retitleViews(doc);
  // The record takes over form. When it already holds this same list, freeing it would leave the
  // record with a dead pointer.
  if (doc->postData != form) {
    nvlist_free(doc->postData);
    doc->postData = form;
  }
  const char* type = info ? info->mime_type : nullptr;
  bool plain = false;
  HtmlDoc* parsed = nullptr;
  // kFetchAsHtml is parsed as HTML whatever the type says. Browse and command kinds need an HTML
  // type, and everything else is shown as preformatted text.
  if (kind == kFetchAsHtml || ((kind == kFetchBrowse || FetchKindIsCommand(kind)) && IsHtmlType(type))) {
    parsed = html_parse_blocks(nullptr, reader, source, nullptr);
    const char* last = path_basename(url);
    // Such a page is parsed as HTML yet counts as plain, so its links are not prefetched and it
    // gets kDoc2PlainText.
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
  // The lowest flag bit of the answer grants editing; without info the page is not editable.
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
  if (!partial) doc->flags2 &= ~(kDoc2RestPending | kDoc2FirstScreenShown);
  (void)existedWithBody;
  myfree(lockedBefore);
  if (window && h.setStatus) h.setStatus(window, "");
  return doc;
}

}  // namespace
