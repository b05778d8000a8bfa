// The page document record: making, filling, writing and freeing it.
#include "document/page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "document/paras.h"
#include "document/services.h"
#include "document/urls.h"

// Makes, fills, copies, writes and frees page records, and holds the defaults a new record starts
// from. PageNew puts its record at the head of the page list; PageFromHtmlDoc moves parsed content
// into a record, and PageToHtmlDoc maps it back, lending the fields to the writers without
// copying. Colours, margins, link texts and background are derived from bodyAttrs by
// PageApplyBodyAttrs, which has to run again when that text changes. Freeing is layered: PageFree
// calls PageFreeAll, which calls PageFreeContent. None of them touches the list, so a listed
// record must be unlinked before PageFree.
Colour docDefaultBgColor = kColourLightGrey;
Colour docDefaultTextColor = kColourBlack;
bool docDefaultTextSettled = false;
bool docScreenHasColours = true;
StyleSheet* docDefaultStyleSheet = nullptr;
DocInfo* gPageListHead = nullptr;

namespace {

time_t SystemClock() { return std::time(nullptr); }
DocClock gClock = SystemClock;

// Only the text is copied; the terminator relies on myalloc handing out zeroed memory, as do the
// other allocations in this file that leave bytes unset. Null gives null.
char* dup_str(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* p = static_cast<char*>(myalloc(n + 1));
  std::memcpy(p, s, n);
  return p;
}
char* dup_string(const std::string& s) { return dup_str(s.c_str()); }

// The copy is made before the old string is freed, so value may point into the field itself. A
// null value clears the field.
void set_str(char** field, const char* value) {
  char* copy = dup_str(value);
  myfree(*field);
  *field = copy;
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A comment item: 0x7F, 0, length, 0x20, then the text.
char* comment_item(const char* text) {
  size_t n = std::strlen(text);
  // The length has to fit the single byte item[2], so longer text is cut.
  if (n > 255) n = 255;
  // Four header bytes, the text and a final zero: "abc" takes 8 bytes, with 3 in the length byte.
  char* item = static_cast<char*>(myalloc(n + 5));
  item[0] = static_cast<char>(kTagByte);
  item[1] = 0;
  item[2] = static_cast<char>(n);
  item[3] = static_cast<char>(TAG_COMMENT);
  std::memcpy(item + 4, text, n);
  return item;
}

struct tm local_now() {
  time_t t = gClock();
  struct tm when {};
  localtime_r(&t, &when);
  return when;
}

const char kLastModified[] = "-- BV: Last modified: ";

bool is_last_modified(const char* item) {
  if (!item || static_cast<unsigned char>(item[0]) != kTagByte || item[3] != TAG_COMMENT) return false;
  size_t n = static_cast<size_t>(html_item_attr_len(item));
  // sizeof counts the terminator, hence the - 1. The length is tested first so that memcmp does
  // not read past a short item.
  return n >= sizeof kLastModified - 1 && std::memcmp(item + 4, kLastModified, sizeof kLastModified - 1) == 0;
}

// Takes ownership of item. If the list cannot grow, the item is freed and the old list comes back
// unchanged. The block may move, so callers must store the result.
char** list_append(char** list, char* item) {
  size_t n = 0;
  while (list && list[n]) ++n;
  // One slot for the new item and one for the closing null: a list of 3 grows to 5 slots.
  auto** grown = static_cast<char**>(myrealloc(list, (n + 2) * sizeof(char*)));
  if (!grown) {
    myfree(item);
    return list;
  }
  grown[n] = item;
  grown[n + 1] = nullptr;
  return grown;
}

// Takes a field over, or copies it, freeing what the destination held.
template <typename T>
void move_field(T** dst, T** src, bool copy, T* (*dup)(T*)) {
  // Both sides may share one pointer, as after PageToHtmlDoc without copying; going on would free
  // the value being kept.
  if (*dst == *src) return;
  T* value = copy ? dup(*src) : *src;
  if (!copy) *src = nullptr;
  // The record's own lists and strings are replaced; free the old ones.
  if constexpr (std::is_same_v<T, char*>) {
    // T is char* when the field is a list of strings, whose items must be freed along with the
    // array. The other fields are single blocks.
    html_free_list(*dst);
  } else {
    myfree(*dst);
  }
  *dst = value;
}

char* dup_c(char* s) { return dup_str(s); }
char** dup_list(char** l) { return StrListDup(l); }
char** dup_tagged(char** l) { return TaggedListDup(l); }
uint16_t* dup_codes(uint16_t* l) { return CodeListDup(l); }
char* dup_frameset(char* s) {
  if (!s) return nullptr;
  // Tagged items contain zero bytes, the second byte of each header for one, so strlen would stop
  // too early.
  size_t n = static_cast<size_t>(html_text_len(s));
  char* p = static_cast<char*>(myalloc(n + 1));
  std::memcpy(p, s, n);
  return p;
}

void move_bytes(uint8_t** dst, uint8_t** src, const uint16_t* codes, bool copy) {
  if (*dst == *src) return;
  // A byte list carries no terminator of its own; its length is the count of the code list beside
  // it. The count is needed only for a copy.
  uint8_t* value = copy ? ByteListDup(*src, CodeListCount(codes)) : *src;
  if (!copy) *src = nullptr;
  myfree(*dst);
  *dst = value;
}

// Undo records are freed through the service hook. The field ends up null either way, so a second
// call does nothing.
void free_undo(UndoRecord** list) {
  if (!*list) return;
  DocServices& s = DocServicesGet();
  if (s.undoFreeList) {
    s.undoFreeList(*list);
  } else {
    ReportInternalError("no undo service to free the undo lists");
  }
  *list = nullptr;
}

}  // namespace

// Null restores the system clock.
void DocClockSet(DocClock clock) { gClock = clock ? clock : SystemClock; }

char* PageCreatorComment(int which, const struct tm& when) {
  char text[120];
  // tm_mon counts from 0, so 4 gives "May"; a value outside 0 to 11 falls back to "Jan" instead of
  // indexing past the table.
  const char* month = kMonths[when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0];
  int year = when.tm_year + 1900;
  switch (which) {
    case 0: std::snprintf(text, sizeof text, "-- Created with %s/2.0 --", "Tessmor"); break;
    case 1: std::snprintf(text, sizeof text, "-- BV: Created on: %d-%s-%d --", when.tm_mday, month, year); break;
    // The text must keep starting with kLastModified, because is_last_modified finds the stamp by
    // that prefix. Values of which other than 0 and 1 end up here.
    default: std::snprintf(text, sizeof text, "-- BV: Last modified: %d-%s-%d --", when.tm_mday, month, year); break;
  }
  return comment_item(text);
}

// Does not look for an existing record with the same URL; each call adds another one to the list.
// A null url is resolved as an empty string.
DocInfo* PageNew(const char* url, const char* base, const char* base2, const char* extra) {
  std::string resolved = UrlResolveString(url ? url : "", base, base2, nullptr);
  auto* doc = static_cast<DocInfo*>(myalloc(sizeof(DocInfo)));
  doc->kind = kDocInfoKind;
  doc->url = dup_string(resolved);
  // A second copy, not a shared pointer, since PageFree frees url and firstUrl separately.
  doc->firstUrl = dup_string(resolved);
  if (extra && *extra) doc->extraText = dup_str(extra);
  doc->mimeType = dup_str("text/html");
  doc->bgColor = docDefaultBgColor;
  doc->textColor = docDefaultTextColor;
  // -1 means the page sets no margin; 0 is a real value that BODY may give.
  doc->leftMargin = -1;
  doc->topMargin = -1;
  doc->styleSheet = docDefaultStyleSheet;
  struct tm now = local_now();
  // Three comments and the closing null, which is the untouched fourth slot.
  char** items = static_cast<char**>(myalloc(4 * sizeof(char*)));
  for (int i = 0; i < 3; ++i) items[i] = PageCreatorComment(i, now);
  doc->headItems = items;
  doc->next = gPageListHead;
  gPageListHead = doc;
  DocServices& s = DocServicesGet();
  // The record is complete and listed by now, so the refill can already find it.
  if (s.openPagesDlgRefill) s.openPagesDlgRefill();
  if (s.idleTaskAdd) {
    s.idleTaskAdd(PagesIdlePurge);
    if (s.autosaveIdle) s.idleTaskAdd(s.autosaveIdle);
  }
  return doc;
}

void PageInitBlank(DocInfo* doc, bool pre, bool frameset) {
  if (!doc) return;
  // Head items already present, such as those from PageNew, are kept; only a record without them
  // gets the first creator comment.
  if (!doc->headItems) {
    doc->headItems = static_cast<char**>(myalloc(2 * sizeof(char*)));
    doc->headItems[0] = PageCreatorComment(0, local_now());
  }
  Para* p = ParaNew(TAG_P, nullptr);
  // An empty text buffer of capacity 10.
  myfree(p->text);
  // 11 bytes hold the capacity of 10 and a terminator.
  p->text = static_cast<char*>(myalloc(11));
  p->capacity = 10;
  p->length = 0;
  // A preformatted page gets a PRE block as root with the empty paragraph as its child, linked in
  // both directions. Otherwise the paragraph itself is the root.
  if (pre) {
    Para* block = ParaNew(TAG_PRE, nullptr);
    block->child = p;
    p->parent = block;
    p->id = 1;
    html_free_paras(doc->root);
    doc->root = block;
  } else {
    html_free_paras(doc->root);
    doc->root = p;
  }
  if (!doc->title) PageSetDefaultTitle(doc);
  if (frameset) {
    // Each item is 0x7F, 0, a length and a tag. The last has length 1, its one byte naming the tag
    // being closed, so the sizes are 4 + 4 + 5 = 13.
    static const unsigned char kFrameset[13] = {0x7F, 0, 0, TAG_FRAMESET, 0x7F, 0, 0, TAG_FRAME,
                                                0x7F, 0, 1, TAG_END, TAG_FRAMESET};
    myfree(doc->framesetText);
    doc->framesetText = static_cast<char*>(myalloc(sizeof kFrameset + 1));
    std::memcpy(doc->framesetText, kFrameset, sizeof kFrameset);
    doc->flags2 |= kDoc2Frameset;
  }
  doc->flags |= kDocHasContent;
}

DocInfo* PageNewFilled(const char* url, const char* base, const char* base2, const char* extra,
                       bool pre, bool frameset) {
  DocInfo* doc = PageNew(url, base, base2, extra);
  PageInitBlank(doc, pre, frameset);
  return doc;
}

DocInfo* PageNewBlank(const char* url, const char* title, bool frameset) {
  // A null title asks for the preformatted form.
  DocInfo* doc = PageNewFilled(url, "", nullptr, nullptr, title == nullptr, frameset);
  // PageInitBlank has given the page a default title; this replaces it, and a null title leaves
  // the page with none.
  set_str(&doc->title, title);
  doc->flags |= kDocHasContent | kDocEditApproved | kDocBlankMade | kDocNewPage;
  doc->flags &= ~kDocModified;
  return doc;
}

// Carries over the title, BODY attributes, style and paragraph tree only. The head items are the
// fresh creator comments from PageNew, and the new record is listed under the source's URL.
DocInfo* PageNewFromDoc(DocInfo* src) {
  if (!src) return nullptr;
  DocInfo* doc = PageNew(src->url, "", nullptr, nullptr);
  set_str(&doc->title, src->title);
  set_str(&doc->bodyAttrs, src->bodyAttrs);
  set_str(&doc->styleHref, src->styleHref);
  // The sheet is shared, not owned: the freeing functions only clear this pointer.
  doc->styleSheet = src->styleSheet;
  doc->root = ParaCopyTreeFlags(src->root, nullptr);
  doc->flags |= kDocHasContent;
  doc->flags &= ~kDocModified;
  PageApplyBodyAttrs(doc);
  return doc;
}

DocInfo* PageFromHtmlDoc(DocInfo* doc, HtmlDoc* h, bool copy) {
  if (!h) return doc;
  // A record made here is not put into the page list, unlike one from PageNew.
  if (!doc) doc = static_cast<DocInfo*>(myalloc(sizeof(DocInfo)));
  doc->kind = kDocInfoKind;
  // A parse that was given no address keeps the record's own.
  if (h->url) move_field(&doc->url, &h->url, copy, dup_c);
  if (h->url2) move_field(&doc->miniWebRoot, &h->url2, copy, dup_c);
  // From here on a null field in the parse replaces the old value too, so a page parsed without a
  // title loses its former one.
  move_field(&doc->title, &h->title, copy, dup_c);
  move_field(&doc->oldTitles, &h->oldTitles, copy, dup_list);
  move_field(&doc->styleHref, &h->styleSheet, copy, dup_c);
  move_field(&doc->upHref, &h->upUrl, copy, dup_c);
  move_field(&doc->nextHref, &h->nextUrl, copy, dup_c);
  move_field(&doc->links, &h->links, copy, dup_list);
  move_field(&doc->baseHref, &h->baseHref, copy, dup_c);
  move_field(&doc->baseTarget, &h->baseTarget, copy, dup_c);
  move_field(&doc->leadingItems, &h->leadingComments, copy, dup_list);
  move_field(&doc->headItems, &h->headItems, copy, dup_tagged);
  move_bytes(&doc->problemBytes, &h->headErrorArgs, h->headErrors, copy);
  move_field(&doc->problemCodes, &h->headErrors, copy, dup_codes);
  move_bytes(&doc->problemBytes2, &h->endErrorArgs, h->endErrors, copy);
  move_field(&doc->problemCodes2, &h->endErrors, copy, dup_codes);
  move_field(&doc->trailingItems, &h->outerComments, copy, dup_list);
  move_field(&doc->bodyAttrs, &h->bodyAttrs, copy, dup_c);
  move_field(&doc->extraBodyAttrs, &h->oldBodyAttrs, copy, dup_list);
  move_field(&doc->framesetText, &h->frameset, copy, dup_frameset);
  // When the tree is already shared, it must be neither copied nor released.
  if (doc->root != h->body) {
    Para* body = copy ? ParaCopyTreeWhole(h->body, nullptr) : h->body;
    if (!copy) h->body = nullptr;
    if (doc->root) ParaFreeLater(doc->root);
    doc->root = body;
  }
  move_field(&doc->isindexPrompt, &h->isindexAttrs, copy, dup_c);
  doc->parserValue = h->user;
  // Clears the bit as well as setting it, so that a refill leaves no state from the previous
  // parse.
  auto setFlag = [](uint32_t* word, uint32_t bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); };
  setFlag(&doc->flags, kDocHasIsindex, h->flags & kDocIsindex);
  setFlag(&doc->flags, kDocHadProblems, h->flags & kDocErrors);
  setFlag(&doc->flags, kDocFlag11, h->flags & kDocPageFlag);
  // The record's frameset bit comes from the parser's kDocNoframes bit, and PageToHtmlDoc maps it
  // back the same way.
  setFlag(&doc->flags2, kDoc2Frameset, h->flags & kDocNoframes);
  // Has to follow the moves above, since it reads bodyAttrs, url and baseHref.
  PageApplyBodyAttrs(doc);
  return doc;
}

// Pointers already in h are overwritten without being freed, so pass one that is empty or owns
// nothing.
HtmlDoc* PageToHtmlDoc(HtmlDoc* h, DocInfo* doc, bool copy) {
  if (!h) h = static_cast<HtmlDoc*>(myalloc(sizeof(HtmlDoc)));
  if (!doc) return h;
  auto s = [copy](char* v) { return copy ? dup_str(v) : v; };
  auto l = [copy](char** v) { return copy ? StrListDup(v) : v; };
  h->url = s(doc->url);
  h->url2 = s(doc->miniWebRoot);
  h->title = s(doc->title);
  h->oldTitles = l(doc->oldTitles);
  h->styleSheet = s(doc->styleHref);
  h->upUrl = s(doc->upHref);
  h->nextUrl = s(doc->nextHref);
  h->links = l(doc->links);
  h->baseHref = s(doc->baseHref);
  h->baseTarget = s(doc->baseTarget);
  h->leadingComments = l(doc->leadingItems);
  // Head items hold a zero byte in their header, so a plain string copy would cut them short.
  h->headItems = copy ? TaggedListDup(doc->headItems) : doc->headItems;
  h->headErrors = copy ? CodeListDup(doc->problemCodes) : doc->problemCodes;
  h->headErrorArgs = copy ? ByteListDup(doc->problemBytes, CodeListCount(doc->problemCodes)) : doc->problemBytes;
  h->endErrors = copy ? CodeListDup(doc->problemCodes2) : doc->problemCodes2;
  h->endErrorArgs = copy ? ByteListDup(doc->problemBytes2, CodeListCount(doc->problemCodes2)) : doc->problemBytes2;
  h->outerComments = l(doc->trailingItems);
  h->bodyAttrs = s(doc->bodyAttrs);
  h->oldBodyAttrs = l(doc->extraBodyAttrs);
  h->frameset = copy ? dup_frameset(doc->framesetText) : doc->framesetText;
  h->body = copy ? ParaCopyTreeWhole(doc->root, nullptr) : doc->root;
  h->isindexAttrs = s(doc->isindexPrompt);
  h->user = doc->parserValue;
  // Rebuilt from the four bits below; other flags that h held are dropped.
  h->flags = 0;
  if (doc->flags & kDocHasIsindex) h->flags |= kDocIsindex;
  if (doc->flags & kDocHadProblems) h->flags |= kDocErrors;
  if (doc->flags & kDocFlag11) h->flags |= kDocPageFlag;
  if (doc->flags2 & kDoc2Frameset) h->flags |= kDocNoframes;
  return h;
}

// The temporary lives only for this call and borrows the record's fields, so the record must not
// be changed or freed while the sink runs. A null doc is written as an empty document.
int PageWriteHtml(DocInfo* doc, int writeBase, int options, int lineEnd, HtmlSink sink, void* data) {
  HtmlDoc temp{};
  PageToHtmlDoc(&temp, doc, false);  // shares every field; owns nothing
  return html_write_doc(&temp, writeBase, options, lineEnd, sink, data);
}

int PageWriteHtmlBlocks(DocInfo* doc, int writeBase, int options, HtmlBlockSink sink, void* data) {
  HtmlDoc temp{};
  PageToHtmlDoc(&temp, doc, false);  // shares every field; owns nothing
  return html_write_blocks(&temp, writeBase, options, sink, data);
}

// Copies the content but not the identity: dst keeps its URL, title, style link, base and previous
// or next links. The two must be different records, because problemCodes of dst is freed before
// that of src is read.
DocInfo* PageCopy(DocInfo* dst, DocInfo* src) {
  if (!dst || !src) return dst;
  dst->kind = kDocInfoKind;
  auto replaceList = [](char*** field, char** value) {
    html_free_list(*field);
    *field = value;
  };
  replaceList(&dst->leadingItems, StrListDup(src->leadingItems));
  replaceList(&dst->links, StrListDup(src->links));
  replaceList(&dst->headItems, TaggedListDup(src->headItems));
  replaceList(&dst->trailingItems, StrListDup(src->trailingItems));
  replaceList(&dst->extraBodyAttrs, StrListDup(src->extraBodyAttrs));
  myfree(dst->problemCodes);
  dst->problemCodes = CodeListDup(src->problemCodes);
  myfree(dst->problemCodes2);
  dst->problemCodes2 = CodeListDup(src->problemCodes2);
  myfree(dst->problemBytes);
  // The length must come from the source's codes, which match the bytes being copied.
  dst->problemBytes = ByteListDup(src->problemBytes, CodeListCount(src->problemCodes));
  myfree(dst->problemBytes2);
  dst->problemBytes2 = ByteListDup(src->problemBytes2, CodeListCount(src->problemCodes2));
  set_str(&dst->bodyAttrs, src->bodyAttrs);
  myfree(dst->framesetText);
  dst->framesetText = dup_frameset(src->framesetText);
  if (dst->root) ParaFreeLater(dst->root);
  dst->root = ParaCopyTreeWhole(src->root, nullptr);
  set_str(&dst->isindexPrompt, src->isindexPrompt);
  dst->parserValue = src->parserValue;
  dst->flags2 = (dst->flags2 & ~kDoc2Frameset) | (src->flags2 & kDoc2Frameset);
  // Only these bits follow the source. The others, kDocModified for one, stay as dst had them.
  const uint32_t kept = kDocHasIsindex | kDocHadProblems | kDocFlag11;
  dst->flags = (dst->flags & ~kept) | (src->flags & kept);
  DocServices& s = DocServicesGet();
  if (s.pageAttrRefresh) {
    s.pageAttrRefresh(dst);
  } else {
    PageApplyBodyAttrs(dst);  // no views to refresh; the record still gets its colours
  }
  return dst;
}

// Resets every derived field before reading the text, so an attribute that was removed falls back
// to its default instead of keeping its old value.
void PageApplyBodyAttrs(DocInfo* doc) {
  if (!doc) return;
  doc->bgColor = docDefaultBgColor;
  doc->textColor = docDefaultTextColor;
  myfree(doc->linkText);
  doc->linkText = nullptr;
  myfree(doc->vlinkText);
  doc->vlinkText = nullptr;
  // The entry comes from the image service and is only pointed to, so it is dropped without being
  // freed.
  doc->background = nullptr;
  doc->leftMargin = -1;
  doc->topMargin = -1;
  doc->flags2 &= ~kDoc2BgFixed;
  // On a screen without colours the whole BODY text is ignored, margins included.
  if (!doc->bodyAttrs || !docScreenHasColours) return;
  char v[400];
  const char* a = doc->bodyAttrs;
  // All the lookups share the buffer v, so each value is converted or copied before the next one
  // overwrites it.
  if (html_attr(a, TAG_BODY, v, sizeof v, "BGCOLOR")) doc->bgColor = ColourFromAttr(v, docDefaultBgColor);
  if (html_attr(a, TAG_BODY, v, sizeof v, "TEXT")) doc->textColor = ColourFromAttr(v, docDefaultTextColor);
  if (html_attr(a, TAG_BODY, v, sizeof v, "LINK")) doc->linkText = dup_str(v);
  if (html_attr(a, TAG_BODY, v, sizeof v, "VLINK")) doc->vlinkText = dup_str(v);
  if (html_attr(a, TAG_BODY, v, sizeof v, "BACKGROUND")) {
    DocServices& s = DocServicesGet();
    if (s.imageEntryFor) {
      // A relative image address is resolved against the page's URL and its base, so both must be
      // set before this runs.
      std::string url = UrlResolveString(v, doc->url, doc->baseHref, nullptr);
      doc->background = s.imageEntryFor(url.c_str());
    }
  }
  if (html_attr(a, TAG_BODY, v, sizeof v, "BGPROPERTIES") && mystricmp(v, "fixed") == 0)
    doc->flags2 |= kDoc2BgFixed;
  // Margins saturate: a page's digits never overflow the conversion.
  auto margin = [](const char* text) {
    // strtol itself stops at the largest long, and the limit then applies: "40000" gives 32767,
    // "12px" gives 12.
    long n = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(n > 32767 ? 32767 : n);
  };
  // The first character must be a digit, so "-5" or an empty value leaves the margin at -1.
  if (html_attr(a, TAG_BODY, v, sizeof v, "LEFTMARGIN") && v[0] >= '0' && v[0] <= '9')
    doc->leftMargin = margin(v);
  if (html_attr(a, TAG_BODY, v, sizeof v, "TOPMARGIN") && v[0] >= '0' && v[0] <= '9')
    doc->topMargin = margin(v);
}

void PageStampModified(DocInfo* doc) {
  if (!doc) return;
  // The stamp passes to the head list on both paths, by replacement or by appending.
  char* stamp = PageCreatorComment(2, local_now());
  for (size_t i = 0; doc->headItems && doc->headItems[i]; ++i) {
    // Only the first match is replaced, and in its own slot, so the order of the head items stays
    // the same.
    if (is_last_modified(doc->headItems[i])) {
      myfree(doc->headItems[i]);
      doc->headItems[i] = stamp;
      return;
    }
  }
  // One zeroed slot makes an empty list, ready for list_append.
  if (!doc->headItems) doc->headItems = static_cast<char**>(myalloc(sizeof(char*)));
  doc->headItems = list_append(doc->headItems, stamp);
}

// Empties the record but leaves it usable for a reload: its URLs, MIME type, MiniWeb link, base
// target and leading and trailing items remain. Freed pointers are set to null, so calling it
// again frees nothing twice.
void PageFreeContent(DocInfo* doc) {
  if (!doc) return;
  free_undo(&doc->undoList);
  free_undo(&doc->redoList);
  for (char** s : {&doc->title, &doc->styleHref, &doc->upHref, &doc->nextHref, &doc->baseHref,
                   &doc->isindexPrompt, &doc->linkText, &doc->vlinkText, &doc->lockedBy,
                   &doc->bodyAttrs, &doc->framesetText}) {
    myfree(*s);
    *s = nullptr;
  }
  for (char*** l : {&doc->oldTitles, &doc->links, &doc->headItems}) {
    html_free_list(*l);
    *l = nullptr;
  }
  myfree(doc->problemCodes);
  myfree(doc->problemBytes);
  myfree(doc->problemCodes2);
  myfree(doc->problemBytes2);
  doc->problemCodes = doc->problemCodes2 = nullptr;
  doc->problemBytes = doc->problemBytes2 = nullptr;
  ParaFreeLater(doc->root);
  doc->root = nullptr;
  if (doc->printRecord) {
    DocServices& s = DocServicesGet();
    if (s.printDestroy) s.printDestroy(doc->printRecord);
    doc->printRecord = nullptr;
  }
  // Both are borrowed pointers, so they are cleared and not freed.
  doc->styleSheet = nullptr;
  doc->background = nullptr;
  doc->flags &= ~kDocHasContent;
}

// Goes one step further than PageFreeContent, dropping the MIME type and the MiniWeb link, yet the
// record and its URLs survive.
void PageFreeAll(DocInfo* doc) {
  if (!doc) return;
  myfree(doc->miniWebRoot);
  myfree(doc->mimeType);
  PageFreeContent(doc);
  doc->miniWebRoot = nullptr;
  doc->mimeType = nullptr;
  doc->miniWeb = nullptr;
}

void PageFree(DocInfo* doc) {
  if (!doc) return;
  // Unbinding has to come first: PageFreeAll clears doc->miniWeb, and after that the binding could
  // no longer be seen.
  if (doc->miniWeb) {
    DocServices& s = DocServicesGet();
    if (s.miniWebUnbindPage) {
      s.miniWebUnbindPage(doc);
    } else {
      ReportInternalError("no MiniWeb service to unbind a page in PageFree");
    }
  }
  // What PageFreeContent leaves for a reload goes with the record.
  myfree(doc->baseTarget);
  html_free_list(doc->leadingItems);
  html_free_list(doc->trailingItems);
  html_free_list(doc->extraBodyAttrs);
  // Cleared at once, so the record holds no stale pointers while PageFreeAll works on it.
  doc->baseTarget = nullptr;
  doc->leadingItems = doc->trailingItems = doc->extraBodyAttrs = nullptr;
  PageFreeAll(doc);
  myfree(doc->url);
  myfree(doc->firstUrl);
  myfree(doc->extraText);
  nvlist_free(doc->postData);
  nvlist_free(doc->saveMeta);
  nvlist_free(doc->imageRenames);
  // The record goes last, after everything reached through it. Pointers to it held elsewhere, in
  // the list or in views, are not cleared here.
  myfree(doc);
}
