// The page document record: one per page the program holds, shown or not,
// with its URL, head, BODY attributes, paragraph tree, views, undo lists and
// state flags; and the process-wide list of them (newest first).
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "document/colour.h"
#include "html/lhtml.h"

struct View;
struct MiniWebDoc;
struct UndoRecord;
struct ImageEntry;
struct StyleSheet;
struct XvtWindowRec;
struct CrudRequest;
struct NameValueList;

constexpr int32_t kDocInfoKind = 6659;

struct DocInfo {
  int32_t kind;             // always 6659
  DocInfo* next;            // next record of the document list
  char* url;                // resolved
  char* firstUrl;           // the URL it was made or last named under; lookups match it too
  char* miniWebRoot;
  MiniWebDoc* miniWeb;
  char* mimeType;
  char* title;
  char** oldTitles;
  char* extraText;
  char* styleHref;
  StyleSheet* styleSheet;
  char* upHref;
  char* nextHref;
  char** links;
  char* baseHref;
  char* baseTarget;
  char** leadingItems;
  char** headItems;         // TaggedText items; the creator comments live here
  uint16_t* problemCodes;   // zero-terminated
  uint8_t* problemBytes;
  uint16_t* problemCodes2;
  uint8_t* problemBytes2;
  char** trailingItems;
  char* bodyAttrs;
  char** extraBodyAttrs;
  uint32_t flags;
  uint32_t flags2;
  char* framesetText;       // TaggedText, items only
  Para* root;
  char* isindexPrompt;
  int32_t parserValue;
  View* views;
  void* printRecord;
  UndoRecord* undoList;
  UndoRecord* redoList;
  XvtWindowRec* loadWindow;
  CrudRequest* loadRequest;
  NameValueList* postData;
  Colour bgColor;
  Colour textColor;
  char* linkText;
  char* vlinkText;
  ImageEntry* background;
  NameValueList* saveMeta;
  NameValueList* imageRenames;  // old image URL -> new, left by Save As with link relocation
  char saveMessage[200];
  int32_t leftMargin;
  int32_t topMargin;
  char* lockedBy;
};

// flags
constexpr uint32_t kDocHasIsindex = 1u << 0;
constexpr uint32_t kDocEditApproved = 1u << 2;
constexpr uint32_t kDocModified = 1u << 3;
constexpr uint32_t kDocNewPage = 1u << 4;
constexpr uint32_t kDocUntitled = 1u << 5;
constexpr uint32_t kDocHasContent = 1u << 6;
constexpr uint32_t kDocHadProblems = 1u << 7;
constexpr uint32_t kDocBlankMade = 1u << 8;
constexpr uint32_t kDocLoading = 1u << 9;
constexpr uint32_t kDocSavedOnce = 1u << 10;
constexpr uint32_t kDocFlag11 = 1u << 11;
constexpr uint32_t kDocLoadFailed = 1u << 12;
constexpr uint32_t kDocFetching = 1u << 14;
constexpr uint32_t kDocReplaying = 1u << 15;
constexpr uint32_t kDocDiscardPending = 1u << 18;
constexpr uint32_t kDocRefetchPending = 1u << 19;
constexpr uint32_t kDocServerCopy = 1u << 20;
constexpr uint32_t kDocSaveRequested = 1u << 21;
constexpr uint32_t kDocSaveAsRequested = 1u << 22;
constexpr uint32_t kDocSaveCommitted = 1u << 23;
constexpr uint32_t kDocSaveAsRewrite = 1u << 24;
constexpr uint32_t kDocPendingModified = 1u << 25;
constexpr uint32_t kDocTypingRecorded = 1u << 26;
constexpr uint32_t kDocSingleParagraphEdit = 1u << 27;
constexpr uint32_t kDocClosing = 1u << 28;
constexpr uint32_t kDocNotEditable = 1u << 29;
constexpr uint32_t kDocInserting = 1u << 30;
// flags2
constexpr uint32_t kDoc2SimpleListsInsert = 1u << 4;
constexpr uint32_t kDoc2KeepLoaded = 1u << 5;
constexpr uint32_t kDoc2AdjustWhileReplaying = 1u << 6;
constexpr uint32_t kDoc2ShownPartial = 1u << 7;  // last shown while still arriving
constexpr uint32_t kDoc2ImageRenamesPending = 1u << 8;
constexpr uint32_t kDoc2PlainText = 1u << 9;
constexpr uint32_t kDoc2AutosaveDue = 1u << 10;
constexpr uint32_t kDoc2Frameset = 1u << 11;
constexpr uint32_t kDoc2ShownByFetch = 1u << 12;
constexpr uint32_t kDoc2BgFixed = 1u << 13;
constexpr uint32_t kDoc2AskedSave = 1u << 14;
constexpr uint32_t kDoc2AskedSave2 = 1u << 15;
constexpr uint32_t kDoc2SaveWithLinks = 1u << 16;
constexpr uint32_t kDoc2PageBusy = 1u << 17;
constexpr uint32_t kDoc2ProblemsReported = 1u << 18;  // the parser's mending was told once
// A local page shown from its first part while the whole is parsed on a
// later idle pass; that first part ends at a block outside every table,
// form and frameset, so what its first screen shows is the whole page's.
constexpr uint32_t kDoc2RestPending = 1u << 19;
// Set once a pane has painted such a page (the rest may be parsed then).
constexpr uint32_t kDoc2FirstScreenShown = 1u << 20;

// ---- Process-wide settings of page records ----

// Default colours (the shell settles them at start-up), whether the screen
// shows colours (BODY attributes are ignored when not), and the process
// default style sheet.
extern Colour docDefaultBgColor;
extern Colour docDefaultTextColor;
extern bool docDefaultTextSettled;
extern bool docScreenHasColours;
extern StyleSheet* docDefaultStyleSheet;
// The clock of the creator and "Last modified" stamps; tests set their own.
using DocClock = time_t (*)();
void DocClockSet(DocClock clock);

// ---- The record (making, filling, writing, freeing) ----

DocInfo* PageNew(const char* url, const char* base, const char* base2, const char* extra);
void PageInitBlank(DocInfo* doc, bool pre, bool frameset);
DocInfo* PageNewFilled(const char* url, const char* base, const char* base2, const char* extra,
                       bool pre, bool frameset);
DocInfo* PageNewBlank(const char* url, const char* title, bool frameset);
DocInfo* PageNewFromDoc(DocInfo* doc);
// Fills doc (a new record when null) from the parsed document, copying its
// fields when copy is set and taking them over (clearing them in htmlDoc)
// otherwise.
DocInfo* PageFromHtmlDoc(DocInfo* doc, HtmlDoc* htmlDoc, bool copy);
// The reverse mapping; with copy unset the HtmlDoc shares the record's
// fields and must not be freed with html_free_doc.
HtmlDoc* PageToHtmlDoc(HtmlDoc* htmlDoc, DocInfo* doc, bool copy);
int PageWriteHtml(DocInfo* doc, int writeBase, int options, int lineEnd, HtmlSink sink,
                  void* data);
// The same bytes handed over a buffer at a time; 0 when the sink failed.
int PageWriteHtmlBlocks(DocInfo* doc, int writeBase, int options, HtmlBlockSink sink, void* data);
DocInfo* PageCopy(DocInfo* dst, DocInfo* src);
void PageApplyBodyAttrs(DocInfo* doc);
// Replaces the "Last modified" creator comment with today's date (or adds one).
void PageStampModified(DocInfo* doc);
void PageFreeContent(DocInfo* doc);
void PageFreeAll(DocInfo* doc);
void PageFree(DocInfo* doc);
// The creator comment texts for a date (tm in local time).
char* PageCreatorComment(int which, const struct tm& when);

// ---- The page list ----

DocInfo* PageListHead();
DocInfo* PageFind(const char* url, const char* base, const char* base2);
DocInfo* PageFindWithPost(const char* url, const char* base, const char* base2,
                          const NameValueList* formData);
DocInfo* PageFindLoaded(const char* url, const char* base, const char* base2);
DocInfo* PageFindByTitle(const char* title, const DocInfo* except);
char* PageResolveUrl(const char* url, const DocInfo* doc);
// The first live view, its window brought to the front; null when none.
View* PageFirstLiveView(DocInfo* doc);
// Whether the URL names an image the image cache knows or an open MiniWeb.
bool UrlIsKnownResource(const char* url, const char* base, const char* base2);
DocInfo* PageFindOrFetch(const char* url, const char* base, const char* base2, const char* extra);
DocInfo* PageFindOrFetchSync(const char* url, const char* base, const char* base2,
                             const char* extra);
// Makes a page for the URL and starts its fetch without a window, unless one is open.
void PagePreload(const char* url);
// Loads the page synchronously into the window; null (and the page closed) on failure.
DocInfo* PageLoadInto(DocInfo* doc, XvtWindowRec* window);
// Replaces the page's content with a fresh load of its URL, keeping the record,
// its place and its views. A modified page is asked about first; the old
// content is freed; a failed load leaves the page as it was. True when reloaded.
bool PageReloadInPlace(DocInfo* doc);
// After a failed save: undo a Save As rewrite, clear the save state, tell the user.
void PageSaveFailed(DocInfo* doc, XvtWindowRec* window, const char* text, bool quiet);
// Takes the page out of the list and detaches its views; whether it was there.
bool PageUnlink(DocInfo* doc, XvtWindowRec* keepWindow);
void PageClose(DocInfo* doc);
bool PageHasLiveView(const DocInfo* doc);
void PageCloseNoAsk(DocInfo* doc);
// 0 when the page stays (cancelled or not saved), 1 otherwise.
int PageSaveAsk(DocInfo* doc, View* view, bool closing);
int PageCloseAsk(DocInfo* doc, View* view);
void PageCloseAskDetach(DocInfo* doc, View* view);
// A live view: its window to the front, returns status. No view: opens a
// page window unless status is set, returns 1.
int PageShowOrOpen(DocInfo* doc, int status);
// Every live view updates its MiniWeb button.
void PageRefreshViews(DocInfo* doc);
void PageForgetChanges(DocInfo* doc);
bool PagesPurge(int level);
void PagesIdlePurge();

void PageSetModified(DocInfo* doc, bool modified);
void PageSetPendingModified(DocInfo* doc, bool on);
void PageSetLockedBy(DocInfo* doc, const char* who);

void PageRequestSave(DocInfo* doc, bool saveAs);
void PagesSaveRequested();
void PageSaveRequested(DocInfo* doc);
bool PagesSaveRequestedAny();
// The save format of a page: 3 Java source, 1 plain text, 0 HTML. Every save
// path uses it, so a page is always written back in its own form.
int PageSaveFormat(const DocInfo* doc);
void PageSaved(DocInfo* doc, const char* url, View* view, bool committed);
void PageDropUndoAfterSaveAs(DocInfo* doc);
void PageRename(DocInfo* doc, const char* url);

// ---- Names and titles of new pages ----

// kind 0 page, 1 Java page, 2 frameset, 3 frame. name and title are new strings.
void PageDefaultName(char** name, char** title, MiniWebDoc* mw, const char* dir, int kind);
void PageSetDefaultTitle(DocInfo* doc);
DocInfo* PageNewUntitled(MiniWebDoc* mw, const char* dir, int kind);
void PageSetPathInDir(const char* dir, DocInfo* doc, const char* name);
void PageReparentNoName(DocInfo* doc, const char* dir, MiniWebDoc* mw);
// Restarts the per-kind counters of default names (start-up, and tests).
void PageNamesReset();

// ---- Bulk flag operations ----

void PagesClearAskedSave();
void PagesResetKeep();
void PagesClearKeep();
void PagesClearContentIfUnshown();
// Pages using the sheet fall back to the default (dropLinks: their style link goes too).
void PagesStyleChanged(StyleSheet* sheet, bool dropLinks);
// Pages without a MiniWeb that lie under its root join it.
void PagesBindToMiniWeb(MiniWebDoc* mw);
// Live views of pages whose URL begins with the prefix refresh their window items.
void PagesUpdateWindowItems(const char* prefix);
