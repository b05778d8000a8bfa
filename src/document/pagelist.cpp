// The page list: finding pages, closing and purging them, the modified
// state, deferred saves, renames and the names of new pages.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/path.h"
#include "base/url.h"
#include "document/page.h"
#include "document/paras.h"
#include "document/services.h"
#include "document/urls.h"
#include "platform/toolkit/xvt_dm.h"

// Keeps the open pages on one singly linked list and carries a page from lookup or creation
// through loading, change tracking, saving and closing. Lookups resolve the address first and then
// compare it with the records; the fetch functions turn a miss into a new record and hand it to
// the loader. Views, windows, MiniWebs, undo lists and disk saves are reached through the function
// pointers of DocServicesGet(), which are tested before use because a service may be absent. Bits
// in flags and flags2 are the shared state through which the save question, deferred saves and
// purges steer one another. Closing first unlinks the page and detaches its views, and then frees
// the record.
extern DocInfo* gPageListHead;

namespace {

// These three counters number new pages that belong to no MiniWeb. They go up with each name
// tried, so a number is not handed out again until PageNamesReset sets them back to 1.
int gPageCounter = 1;
int gFramesetCounter = 1;
int gFrameCounter = 1;
bool gSavePassRunning = false;

char* dup_str(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* p = static_cast<char*>(myalloc(n + 1));
  std::memcpy(p, s, n);
  return p;
}

// A null address equals nothing, not even another null, so a page whose firstUrl has been dropped
// can't match through it.
bool same_url(const char* a, const char* b) { return a && b && url_compare(a, b) == 0; }

// Compares two sets of form data without regard to order: the counts must agree and each entry of
// a must turn up somewhere in b. Null equals only null, so an empty list and no list are different
// requests. A null name or value counts as "".
bool post_equal(const NameValueList* a, const NameValueList* b) {
  if (!a || !b) return a == b;
  if (a->count != b->count) return false;
  for (int i = 0; i < a->count; ++i) {
    const NameValue& e = a->entries[i];
    bool found = false;
    for (int j = 0; j < b->count && !found; ++j) {
      const NameValue& f = b->entries[j];
      found = std::strcmp(e.name ? e.name : "", f.name ? f.name : "") == 0 &&
              std::strcmp(e.value ? e.value : "", f.value ? f.value : "") == 0;
    }
    if (!found) return false;
  }
  return true;
}

std::string last_component(const char* path) {
  if (!path) return "";
  std::string c = path_lastname(path);
  // A directory's last part can carry its slash: "docs/" becomes "docs", while a lone "/" is kept
  // because it would otherwise end up empty.
  if (c.size() > 1 && c.back() == '/') c.pop_back();
  return c;
}

void retitle(DocInfo* doc) {
  DocServices& s = DocServicesGet();
  if (s.docRetitleViews) s.docRetitleViews(doc);
}

void refresh_menus(DocInfo* doc) {
  DocServices& s = DocServicesGet();
  if (s.docRefreshMenus) s.docRefreshMenus(doc);
}

// A page is ordinary when nothing marks it as made, failed or special.
bool is_ordinary(const DocInfo* d) {
  return !(d->flags & (kDocLoadFailed | kDocNotEditable | kDocUntitled)) && !d->postData &&
         !(d->flags2 & kDoc2PlainText);
}

// Calls f on every page; f may close the page it is given.
template <typename F>
void for_each_page(F f) {
  // The walk runs over a snapshot, since f may free the page and with it the next pointer. Before
  // each call the pointer is looked up in the live list again, because f may also have led to the
  // closing of a page further on. Pages added during the walk are not in the snapshot.
  std::vector<DocInfo*> pages;
  for (DocInfo* d = gPageListHead; d; d = d->next) pages.push_back(d);
  for (DocInfo* d : pages) {
    bool listed = false;
    for (DocInfo* e = gPageListHead; e && !listed; e = e->next) listed = e == d;
    if (listed) f(d);
  }
}

}  // namespace

DocInfo* PageListHead() { return gPageListHead; }

// Matches the resolved address against both url and firstUrl, so a page is also found under the
// address it was first asked for. The first match in list order wins, and a null url is resolved
// as "".
DocInfo* PageFind(const char* url, const char* base, const char* base2) {
  std::string r = UrlResolveString(url ? url : "", base, base2, nullptr);
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (same_url(d->url, r.c_str()) || same_url(d->firstUrl, r.c_str())) return d;
  return nullptr;
}

// Like PageFind, but the form data must agree too: the same address posted with other values is
// another page. With formData null, only pages without post data match.
DocInfo* PageFindWithPost(const char* url, const char* base, const char* base2,
                          const NameValueList* formData) {
  std::string r = UrlResolveString(url ? url : "", base, base2, nullptr);
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if ((same_url(d->url, r.c_str()) || same_url(d->firstUrl, r.c_str())) && post_equal(d->postData, formData))
      return d;
  return nullptr;
}

DocInfo* PageFindLoaded(const char* url, const char* base, const char* base2) {
  std::string r = UrlResolveString(url ? url : "", base, base2, nullptr);
  // The first page whose url matches decides the answer: if it has no content yet the result is
  // null, and the search doesn't go on. firstUrl is not looked at here.
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (same_url(d->url, r.c_str())) return (d->flags & kDocHasContent) ? d : nullptr;
  return nullptr;
}

DocInfo* PageFindByTitle(const char* title, const DocInfo* except) {
  if (!title) return nullptr;
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (d != except && d->title && std::strcmp(d->title, title) == 0) return d;
  return nullptr;
}

// Relative addresses are resolved against the page's own url and its baseHref; without a page both
// bases are null.
char* PageResolveUrl(const char* url, const DocInfo* doc) {
  return UrlResolveDup(url, doc ? doc->url : nullptr, doc ? doc->baseHref : nullptr);
}

namespace {
// Shared body of the two public fetch calls. A page already listed is returned as it is, even if
// wait is set and it is still loading. Otherwise a new record is made and its fetch started; with
// wait the call returns after the load has ended, and gives null if it failed.
DocInfo* find_or_fetch(const char* url, const char* base, const char* base2, const char* extra, bool wait) {
  std::string frag;
  std::string r = UrlResolveString(url ? url : "", base, base2, &frag);
  // The address is fully resolved by now, so the lookup gets an empty base. It comes before the
  // service test, which lets known pages be found even when nothing can be fetched.
  if (DocInfo* d = PageFind(r.c_str(), "", nullptr)) return d;
  DocServices& s = DocServicesGet();
  if (!s.pageFetch || (wait && !s.pageEnsureFetch)) {
    ReportInternalError("no fetch service in PageFindOrFetch");
    return nullptr;
  }
  DocInfo* doc = PageNew(r.c_str(), "", nullptr, extra);
  doc->flags |= kDocLoading;
  s.pageFetch(doc, !wait);
  // The whole fragment, however long, waits in the view for the page.
  if (doc->views && !frag.empty() && s.viewSetPendingAnchor) s.viewSetPendingAnchor(doc->views, frag.c_str());
  if (wait) {
    if (!s.pageEnsureFetch(doc)) {
      // The wait itself failed, so the new record is closed here; the caller gets null and has
      // nothing to clean up.
      PageClose(doc);
      return nullptr;
    }
    // The load ended but the page is no use to the caller. The record is not closed here; it is
    // marked as failed, which lets PagesIdlePurge close it once it is unmodified and has no live
    // view.
    if (doc->flags & (kDocLoadFailed | kDocClosing)) {
      doc->flags |= kDocLoadFailed;
      return nullptr;
    }
  }
  return doc;
}
}  // namespace

DocInfo* PageFindOrFetch(const char* url, const char* base, const char* base2, const char* extra) {
  return find_or_fetch(url, base, base2, extra, false);
}
DocInfo* PageFindOrFetchSync(const char* url, const char* base, const char* base2, const char* extra) {
  return find_or_fetch(url, base, base2, extra, true);
}

// Takes the page off the list and detaches its views, but leaves the record to the caller. The
// result tells whether the page was on the list; PageClose frees the record only if it was.
bool PageUnlink(DocInfo* doc, XvtWindowRec* keepWindow) {
  if (!doc) return false;
  // Walking the links rather than the pages makes the head no special case: link points either at
  // gPageListHead or at the next field of the page before doc.
  DocInfo** link = &gPageListHead;
  while (*link && *link != doc) link = &(*link)->next;
  bool listed = *link == doc;
  if (listed) *link = doc->next;
  doc->next = nullptr;
  DocServices& s = DocServicesGet();
  // Comes after the unlinking, so that a refill that walks the list no longer meets this page.
  if (s.openPagesDlgRefill) s.openPagesDlgRefill();
  if (doc->views) {
    if (s.pageDetachView) {
      // The detach call hands back the view to go on with, so v is not read again after it has
      // been detached.
      for (View* v = doc->views; v;) v = s.pageDetachView(v, keepWindow);
    } else {
      ReportInternalError("no view service to detach the views of a page");
    }
  }
  doc->views = nullptr;
  return listed;
}

void PageClose(DocInfo* doc) {
  if (!PageUnlink(doc, nullptr)) return;
  // The MiniWeb must let go of the page before PageFree, or it would keep a pointer to a freed
  // record.
  if (doc->miniWeb) {
    DocServices& s = DocServicesGet();
    if (s.miniWebUnbindPage) s.miniWebUnbindPage(doc);
    doc->miniWeb = nullptr;
    myfree(doc->miniWebRoot);
    doc->miniWebRoot = nullptr;
  }
  PageFree(doc);
}

// The purges close unmodified pages when this gives false, so doubt has to come out as true. A
// page without views is the clear case of false.
bool PageHasLiveView(const DocInfo* doc) {
  if (!doc || !doc->views) return false;
  DocServices& s = DocServicesGet();
  // Without the view layer nothing can tell; count the views as live.
  if (!s.viewCountsAsLive || !s.viewNext) return true;
  for (View* v = doc->views; v; v = s.viewNext(v))
    if (s.viewCountsAsLive(v)) return true;
  return false;
}

// Closes without the save question, so changes are lost. The page's part in its MiniWeb and its
// autosave copy are removed first, while the record still exists to identify them.
void PageCloseNoAsk(DocInfo* doc) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  if (doc->miniWeb && s.miniWebDeletePage) s.miniWebDeletePage(doc);
  if (s.autosaveDelete) s.autosaveDelete(doc);
  PageClose(doc);
}

// Picks the format number handed to pageSaveToUrl: 3 for Java source, 1 for plain text, 0 for the
// rest. A known MIME type settles the Java question, and the ".java" ending counts only when there
// is none. Java is tested first, so a Java page that is also flagged as plain text gives 3.
int PageSaveFormat(const DocInfo* doc) {
  if (!doc) return 0;
  DocServices& s = DocServicesGet();
  const char* mime = s.mimeTypeOf && doc->url ? s.mimeTypeOf(doc->url) : nullptr;
  if (mime ? skip_prefix("text/java", mime) != nullptr
           : (doc->url && std::strlen(doc->url) > 5 &&
              std::strcmp(doc->url + std::strlen(doc->url) - 5, ".java") == 0))
    return 3;
  if (doc->flags2 & kDoc2PlainText) return 1;
  return 0;
}

// Returns 1 when the caller may go on and 0 when it must stop, because the user cancelled, the
// save didn't succeed or a service is missing. An unmodified page passes without a question. Set
// closing only if the page is about to go away, as it discards the page's changes and autosave
// copy.
int PageSaveAsk(DocInfo* doc, View* view, bool closing) {
  if (!doc) return 1;
  DocServices& s = DocServicesGet();
  if (doc->flags & kDocModified) {
    if (!s.askSaveChanges) {
      ReportInternalError("no save question in PageSaveAsk");
      return 0;
    }
    switch (s.askSaveChanges(doc->url)) {
      case 1:
        if (doc->flags & kDocUntitled) {
          if (!s.pageSaveAs) {
            ReportInternalError("no Save As in PageSaveAsk");
            return 0;
          }
          s.pageSaveAs(doc, nullptr);
          // Save As has no result to test; the untitled bit going away is the sign that it worked.
          // If it is still set, the modified bit stays too and the test below returns 0.
          if (!(doc->flags & kDocUntitled)) doc->flags &= ~kDocModified;
        } else {
          if (!s.pageSaveToUrl) {
            ReportInternalError("no save service in PageSaveAsk");
            return 0;
          }
          // Saved in the page's own format, as every other save path does.
          s.pageSaveToUrl(doc, doc->url, 1, view, PageSaveFormat(doc));
        }
        doc->flags2 |= kDoc2AskedSave2;
        // A save may still be under way in the window's requests. The flags below tell the outcome
        // only after those have been waited for.
        if (s.waitForWindowRequests) s.waitForWindowRequests(view);
        if (doc->flags & (kDocUntitled | kDocModified)) return 0;
        break;
      case 3:
        // A caller that isn't closing, such as PageReloadInPlace, gets its 1 here with the page's
        // state untouched.
        if (closing) PageForgetChanges(doc);
        return 1;
      default:
        return 0;
    }
    return 1;
  }
  if (closing) PageForgetChanges(doc);
  return 1;
}

int PageCloseAsk(DocInfo* doc, View* view) { return PageSaveAsk(doc, view, true); }

// Settles what happens to a page whose changes are given up. A new or untitled page loses its
// MiniWeb part and nothing more is done; a modified server copy in a MiniWeb is fetched again to
// replace the discarded text. The record itself is not closed here.
void PageForgetChanges(DocInfo* doc) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  doc->flags |= kDocClosing;
  if (s.autosaveDelete) s.autosaveDelete(doc);
  if ((doc->flags & (kDocUntitled | kDocNewPage)) && doc->miniWeb) {
    if (s.miniWebDeletePage) s.miniWebDeletePage(doc);
    return;
  }
  if (doc->miniWeb && (doc->flags & kDocModified)) {
    if (doc->flags & kDocServerCopy) {
      // Set before the fetch starts. While it is on, PagesIdlePurge leaves kDocDiscardPending
      // alone and doesn't treat the page as discarded.
      doc->flags |= kDocRefetchPending;
      if (s.pageRefetchDiscarded) {
        s.pageRefetchDiscarded(doc);
      } else {
        ReportInternalError("no fetch service to replace discarded changes");
      }
      return;
    }
    PageSetModified(doc, false);
    doc->flags |= kDocModified;
  }
}

// Frees memory in growing steps and tells whether something was freed. Each level closes
// unmodified pages without views, and from 2 on also those with no live view. For pages that stay,
// level 3 trims the undo and redo lists and level 4 or more frees them whole. So at level 4 a
// modified page stays open but loses its undo history.
bool PagesPurge(int level) {
  bool freed = false;
  DocServices& s = DocServicesGet();
  for_each_page([&](DocInfo* d) {
    bool modified = d->flags & kDocModified;
    // The tests form one chain, so a page that has just been closed is not touched again by the
    // undo steps.
    if (!d->views && !modified) {
      PageClose(d);
      freed = true;
    } else if (level >= 2 && !modified && !PageHasLiveView(d)) {
      PageClose(d);
      freed = true;
    } else if (level >= 4) {
      // Goes over the addresses of the two fields rather than their values, so that the page's own
      // pointer is cleared once its list is freed.
      for (UndoRecord** list : {&d->undoList, &d->redoList}) {
        if (!*list) continue;
        if (s.undoFreeList) {
          s.undoFreeList(*list);
          *list = nullptr;
          freed = true;
        }
      }
    } else if (level == 3) {
      for (UndoRecord* list : {d->undoList, d->redoList})
        if (list && s.undoFreeAllButNewest) freed |= s.undoFreeAllButNewest(list);
    }
  });
  return freed;
}

// The gentle counterpart of PagesPurge: it closes unmodified failed or special pages that are out
// of use and leaves ordinary ones loaded. kDoc2KeepLoaded exempts a page altogether.
void PagesIdlePurge() {
  for_each_page([](DocInfo* d) {
    if (d->flags2 & kDoc2KeepLoaded) return;
    // A modified page is never closed here: its changes would be lost.
    bool modified = d->flags & kDocModified;
    // A discarded page is modified by definition, so without views it returns below unclosed and
    // keeps kDocDiscardPending, which the last line of this function would otherwise clear.
    bool discarded = (d->flags & kDocDiscardPending) && modified && !(d->flags & kDocRefetchPending);
    if ((!is_ordinary(d) || discarded) && !d->views) {
      if (!modified) PageClose(d);
      return;
    }
    // Unlike the case above, this one also covers failed pages that still have views, as long as
    // none of them is live.
    if ((d->flags & kDocLoadFailed) && !modified && !PageHasLiveView(d)) {
      PageClose(d);
      return;
    }
    if (!(d->flags & kDocRefetchPending)) d->flags &= ~kDocDiscardPending;
  });
}

// Changes the modified bit and tells the MiniWeb, the live views and the page's windows, but only
// on a real change. Setting the bit directly skips these notices.
void PageSetModified(DocInfo* doc, bool modified) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  // Set before the early return, so a further edit to a page that is already modified makes an
  // autosave due again.
  if (modified) doc->flags2 |= kDoc2AutosaveDue;
  // A pending change becomes a real one first. With it pending, a call with false therefore finds
  // the page modified, clears the bit and sends the notices.
  if (doc->flags & kDocPendingModified) {
    doc->flags |= kDocModified;
    doc->flags &= ~kDocPendingModified;
  }
  bool was = doc->flags & kDocModified;
  if (was == modified) return;
  // The frame is synced when an untitled page gets its first change, and before the bit is set, so
  // the service still sees the page as unmodified.
  if ((doc->flags & kDocUntitled) && !was && s.frameSyncSrcToPage) s.frameSyncSrcToPage(doc, 0);
  doc->flags = modified ? (doc->flags | kDocModified) : (doc->flags & ~kDocModified);
  if (doc->miniWeb && s.miniWebPageModified) s.miniWebPageModified(doc, modified);
  if (s.viewShowModified && s.viewNext && s.viewIsLive)
    for (View* v = doc->views; v; v = s.viewNext(v))
      if (s.viewIsLive(v)) s.viewShowModified(v);
  if (s.docShowModified) s.docShowModified(doc);
}

// Marks a change that isn't final yet. kDocModified stays as it was, and the MiniWeb is told that
// unchanged state; the next PageSetModified call turns the mark into a real change.
void PageSetPendingModified(DocInfo* doc, bool on) {
  if (!doc || ((doc->flags & kDocPendingModified) != 0) == on) return;
  doc->flags = on ? (doc->flags | kDocPendingModified) : (doc->flags & ~kDocPendingModified);
  DocServices& s = DocServicesGet();
  if (doc->miniWeb && s.miniWebPageModified) s.miniWebPageModified(doc, doc->flags & kDocModified);
  if (s.viewShowModified && s.viewNext && s.viewIsLive)
    for (View* v = doc->views; v; v = s.viewNext(v))
      if (s.viewIsLive(v)) s.viewShowModified(v);
  if (s.docShowModified) s.docShowModified(doc);
}

// Stores a copy of the name; null clears it. The copy is made before the old string is freed, so
// who may point at lockedBy itself.
void PageSetLockedBy(DocInfo* doc, const char* who) {
  if (!doc) return;
  char* copy = dup_str(who);
  myfree(doc->lockedBy);
  doc->lockedBy = copy;
  DocServices& s = DocServicesGet();
  if (s.docUpdateWindowItems) s.docUpdateWindowItems(doc);
  // The menus are refreshed only when the approval is new; later changes of the name reach the
  // window items alone.
  if (!(doc->flags & kDocEditApproved)) {
    doc->flags |= kDocEditApproved;
    refresh_menus(doc);
  }
}

// Does no saving itself: it marks the page and lets PagesSaveRequested do the work at idle time.
// Repeated requests merge into one, and the latest decides between Save and Save As.
void PageRequestSave(DocInfo* doc, bool saveAs) {
  if (!doc) return;
  doc->flags |= kDocSaveRequested;
  doc->flags = saveAs ? (doc->flags | kDocSaveAsRequested) : (doc->flags & ~kDocSaveAsRequested);
  DocServices& s = DocServicesGet();
  if (s.idleTaskAdd) {
    s.idleTaskAdd(PagesSaveRequested);
  } else {
    ReportInternalError("no idle service for a deferred save");
  }
}

void PagesSaveRequested() {
  // A save can take long enough for idle work to come round again. The guard keeps such a nested
  // call from starting a second pass inside the first.
  if (gSavePassRunning) return;
  gSavePassRunning = true;
  for_each_page([](DocInfo* d) {
    if (!(d->flags & kDocSaveRequested)) return;
    // Cleared before the save runs, so a save that fails isn't tried again on the next pass.
    d->flags &= ~kDocSaveRequested;
    PageSaveRequested(d);
  });
  gSavePassRunning = false;
  DocServices& s = DocServicesGet();
  if (s.idleTaskRemove) s.idleTaskRemove(PagesSaveRequested);
}

// Carries out one deferred request, by Save As if that was asked for, else to the page's own
// address. Without the needed service it reports an error, and the request is dropped because the
// caller has already cleared it.
void PageSaveRequested(DocInfo* doc) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  if (doc->flags & kDocSaveAsRequested) {
    if (s.pageSaveAs) {
      s.pageSaveAs(doc, nullptr);
    } else {
      ReportInternalError("no Save As service for a deferred save");
    }
    return;
  }
  if (!s.pageSaveToUrl) {
    ReportInternalError("no save service for a deferred save");
    return;
  }
  s.pageSaveToUrl(doc, doc->url, 0, doc->views, PageSaveFormat(doc));
}

// PagesSaveRequested clears the bit before it starts a save, so the page being saved no longer
// counts here.
bool PagesSaveRequestedAny() {
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (d->flags & kDocSaveRequested) return true;
  return false;
}

void PageDropUndoAfterSaveAs(DocInfo* doc) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  if (s.docClearUndo) {
    s.docClearUndo(doc);
  } else if (doc->undoList || doc->redoList) {
    ReportInternalError("no undo service to drop the undo lists");
  }
  doc->flags &= ~kDocSaveAsRewrite;
}

namespace {
// A word list is known by its extension, not by text inside its path.
bool is_word_list(const char* url) {
  // The slash test makes sure that the last dot is in the file name: "/lists/my.rpl" is a word
  // list, but in "/my.hsh/page" the text after the dot is "hsh/page", so it is not.
  const char* dot = std::strrchr(url, '.');
  return dot && std::strchr(dot, '/') == nullptr && (std::strcmp(dot, ".hsh") == 0 || std::strcmp(dot, ".rpl") == 0);
}
}  // namespace

// Settles a page after a save: undo, autosave copy, name, MiniWeb binding and flags. With
// committed false the page keeps its name and its modified state, and just the MiniWeb containing
// the target is told of it. With committed true it takes on the new address and becomes clean.
void PageSaved(DocInfo* doc, const char* url, View* /*view*/, bool committed) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  // Read now, because the commit step below clears both bits and still needs to know.
  bool wasNew = doc->flags & (kDocNewPage | kDocUntitled);
  // After a Save As rewrite the undo records no longer fit the page, so they are dropped; after a
  // plain save the lists stay and get a save point.
  if (!(doc->flags & kDocSaveAsRewrite)) {
    if (doc->undoList && s.undoMarkSavePoint) s.undoMarkSavePoint(doc);
  } else {
    PageDropUndoAfterSaveAs(doc);
  }
  if (s.autosaveDelete) s.autosaveDelete(doc);
  // A word list saved under its own local path has its words reloaded. It keeps its name, so the
  // rename and binding steps are skipped.
  if (url && same_url(url, doc->url) && !(doc->flags & (kDocLoadFailed | kDocNotEditable)) &&
      !is_url(url) && is_word_list(url)) {
    if (s.spellReloadWordList) s.spellReloadWordList(url);
  } else if (url) {
    if (!committed) {
      MiniWebDoc* mw = s.miniWebContaining ? s.miniWebContaining(url) : nullptr;
      if (mw && s.miniWebBindPage) s.miniWebBindPage(mw, doc);
    } else {
      PageRename(doc, url);
      if (s.docApplyImageRenames) s.docApplyImageRenames(doc);
    }
  }
  if (!(doc->flags2 & kDoc2SaveWithLinks) && s.frameSyncSrcToPage) s.frameSyncSrcToPage(doc, committed);
  doc->flags2 &= ~kDoc2SaveWithLinks;
  // The renamed images reach the layout only through a new format pass, so the views are marked
  // for one and the pending bit goes off.
  if (doc->flags2 & kDoc2ImageRenamesPending) {
    doc->flags2 &= ~kDoc2ImageRenamesPending;
    if (s.docMarkViewsNeedFormat) s.docMarkViewsNeedFormat(doc);
  }
  nvlist_free(doc->saveMeta);
  doc->saveMeta = nullptr;
  doc->flags &= ~kDocLoading;
  if (committed) {
    doc->flags &= ~(kDocUntitled | kDocNewPage);
    doc->flags |= kDocEditApproved | kDocSaveCommitted | kDocSavedOnce;
    refresh_menus(doc);
    // PageSetModified returns early when nothing changes. A new page saved without edits would
    // then send no notices, so it is marked modified first to make the call below count as a
    // change.
    if (wasNew) doc->flags |= kDocModified;
    PageSetModified(doc, false);
  }
}

// Moves a page to a new address: it leaves its old MiniWeb, takes the new url, and joins the
// MiniWeb that contains it, if there is one.
void PageRename(DocInfo* doc, const char* url) {
  if (!doc || !url) return;
  DocServices& s = DocServicesGet();
  bool special = doc->flags & (kDocLoadFailed | kDocNotEditable);
  // The same address means no work, except for a page marked as failed or not editable, which must
  // go on so that those marks are cleared below.
  if (same_url(url, doc->url) && !special) return;
  // A new page leaves no part behind in its old MiniWeb; another page's part
  // just loses the page.
  if (doc->miniWeb && (doc->flags & (kDocNewPage | kDocUntitled)) && s.miniWebDeletePage) {
    s.miniWebDeletePage(doc);
  } else if (doc->miniWeb && s.miniWebUnbindPage) {
    s.miniWebUnbindPage(doc);
  }
  doc->miniWeb = nullptr;
  myfree(doc->miniWebRoot);
  doc->miniWebRoot = nullptr;
  char* copy = dup_str(url);
  myfree(doc->url);
  doc->url = copy;
  retitle(doc);
  doc->flags |= kDocEditApproved;
  MiniWebDoc* mw = s.miniWebContaining ? s.miniWebContaining(url) : nullptr;
  if (mw && s.miniWebBindPage) {
    // The record's own side of the binding is filled in before the MiniWeb is told, so the service
    // meets a complete page.
    doc->miniWeb = mw;
    if (s.miniWebRoot) doc->miniWebRoot = dup_str(s.miniWebRoot(mw));
    s.miniWebBindPage(mw, doc);
  }
  doc->flags &= ~(kDocLoadFailed | kDocNotEditable);
  // PageFind also matches firstUrl, so keeping it would let the old address still find the renamed
  // page.
  myfree(doc->firstUrl);
  doc->firstUrl = nullptr;
}

// ---- Names and titles ----

void PageNamesReset() { gPageCounter = gFramesetCounter = gFrameCounter = 1; }

namespace {
// Carries the search state through the void* of the part name callback: the scan pattern going in
// and the largest number seen coming out. Starting at 0 makes the first name number 1.
struct HighestNumber {
  const char* pattern;
  int highest;
};
// With the pattern "Page%d%c", "Page12.html" gives 12, and "Page7" still counts because one
// converted field is enough. "Index.html" converts nothing and is passed over.
void note_number(void* ud, const char* name) {
  auto* h = static_cast<HighestNumber*>(ud);
  int n = 0;
  char tail;
  const char* base = path_basename(name);
  // The pattern's word, then digits (anything may follow them).
  if (std::sscanf(base, h->pattern, &n, &tail) >= 1 && n > h->highest) h->highest = n;
}
}  // namespace

// Finds a free name and a matching placeholder title for a new page. Kind 0 is a page, 1 Java
// source, 2 a frame set and 3 a frame; other values are taken as 0. Both results are fresh strings
// that the caller frees with myfree, as PageNewUntitled does.
void PageDefaultName(char** nameOut, char** titleOut, MiniWebDoc* mw, const char* dir, int kind) {
  DocServices& s = DocServicesGet();
  // Without a MiniWeb the long forms are used. A MiniWeb gets them only if its service says so,
  // and the short ones otherwise.
  bool longNames = !mw || (s.miniWebLongNames && s.miniWebLongNames(mw));
  static const char* const kLong[] = {"Page%d", "Page%d", "FrameSet%d", "Frame%d"};
  static const char* const kShort[] = {"page%d", "page%d", "frmst%d", "frame%d"};
  if (kind < 0 || kind > 3) kind = 0;
  int* counter = kind == 2 ? &gFramesetCounter : kind == 3 ? &gFrameCounter : &gPageCounter;
  int number;
  if (mw) {
    std::string pat = std::string(longNames ? kLong[kind] : kShort[kind]) + "%c";
    HighestNumber h{pat.c_str(), 0};
    if (s.miniWebForEachPartName) s.miniWebForEachPartName(mw, note_number, &h);
    // One past the highest number in use, so gaps are not filled: with Page1 and Page4 present the
    // next is Page5.
    number = h.highest + 1;
  } else {
    number = *counter;
  }
  const char* ext = kind == 1 ? (longNames ? "java" : "jav") : (longNames ? "html" : "htm");
  const char* word = kind == 2 ? "FrameSet" : (kind == 3 && mw) ? "Frame" : "Page";
  for (int tries = 0;; ++tries) {
    char name[64], title[200];
    // The same number 3 gives "Page3.html" for a page with long names and "frmst3.htm" for a frame
    // set with short ones.
    std::snprintf(name, sizeof name, (std::string(longNames ? kLong[kind] : kShort[kind]) + ".%s").c_str(),
                  number, ext);
    std::string full;
    if (mw) {
      const char* root = s.miniWebRoot ? s.miniWebRoot(mw) : nullptr;
      std::snprintf(title, sizeof title, "Please title this page. (%s %d in %.40s)", word, number,
                    last_component(root).c_str());
      std::vector<char> buf(std::strlen(root ? root : "") + sizeof name + 4);
      path_join(root, name, buf.data(), buf.size());
      full = buf.data();
    } else {
      std::snprintf(title, sizeof title, "Please title this page. (%s %d)", word, number);
      if (dir) {
        std::vector<char> buf(std::strlen(dir) + sizeof name + 4);
        path_sibling(dir, name, buf.data(), buf.size());
        full = buf.data();
      } else {
        full = name;
      }
    }
    // Advanced before the test, so a taken name leads straight to the next number. The session
    // counter moves along even when the name is accepted, which keeps two calls in a row from
    // giving the same name.
    ++number;
    if (!mw) ++*counter;
    std::string resolved = UrlResolveString(full.c_str(), "", nullptr, nullptr);
    // Both tests are needed: a file on disk may not be open, and an open page may not have been
    // saved yet.
    bool taken = (!is_url(resolved.c_str()) && fsys_exists(resolved.c_str())) ||
                 PageFind(full.c_str(), "", nullptr) != nullptr;
    // The try limit ends the loop even if no name is free; the last name built is then returned
    // although it is taken.
    if (!taken || tries > 100000) {
      *nameOut = dup_str(name);
      *titleOut = dup_str(title);
      return;
    }
  }
}

void PageSetDefaultTitle(DocInfo* doc) {
  if (!doc) return;
  char title[200];
  if (doc->miniWebRoot) {
    // Each part is cut to 40 bytes, so the whole title stays well within the buffer however long
    // the path is.
    std::snprintf(title, sizeof title, "Please title this page. (%.40s in %.40s)",
                  last_component(doc->url).c_str(), last_component(doc->miniWebRoot).c_str());
  } else {
    std::snprintf(title, sizeof title, "Please title this page. (%.40s)", last_component(doc->url).c_str());
  }
  myfree(doc->title);
  doc->title = dup_str(title);
  retitle(doc);
}

// Gives the page the address of name beside dir. The path is built in buf before the old strings
// are freed, and url and firstUrl get separate copies because each is freed on its own.
void PageSetPathInDir(const char* dir, DocInfo* doc, const char* name) {
  if (!doc) return;
  char buf[1024];
  path_sibling(dir, name, buf, sizeof buf);
  myfree(doc->url);
  myfree(doc->firstUrl);
  doc->url = dup_str(buf);
  doc->firstUrl = dup_str(buf);
}

DocInfo* PageNewUntitled(MiniWebDoc* mw, const char* dir, int kind) {
  // Tested before anything is allocated, so a refusal leaves no half-made page behind. Callers
  // must expect null.
  if (MemoryLow(400000)) {
    xvt_dm_post_error("Memory Low: Can't make new page.  Close windows to free memory.");
    return nullptr;
  }
  // Remembered from before the page is made. If the default text colour gets settled during the
  // making, the page may have been set up with the earlier value and is given the settled one
  // below.
  bool settled = docDefaultTextSettled;
  char* name = nullptr;
  char* title = nullptr;
  PageDefaultName(&name, &title, mw, dir, kind);
  DocInfo* doc = PageNewBlank(name, kind == 1 ? nullptr : title, kind == 2);
  doc->flags |= kDocUntitled;
  DocServices& s = DocServicesGet();
  // A MiniWeb takes precedence over dir, which then matters only to the choice of name. With
  // neither, the page keeps the bare name as its address.
  if (mw) {
    if (s.miniWebAddNewPage) {
      s.miniWebAddNewPage(mw, doc, name);
    } else {
      ReportInternalError("no MiniWeb service to add a new page");
    }
  } else if (dir) {
    PageSetPathInDir(dir, doc, name);
  }
  if (!settled && docDefaultTextSettled) doc->textColor = docDefaultTextColor;
  myfree(name);
  myfree(title);
  return doc;
}

// Moves an untitled page to another directory or MiniWeb, keeping its file name unless an open
// page already has that address. A page that isn't untitled is reported as an error, but is still
// moved.
void PageReparentNoName(DocInfo* doc, const char* dir, MiniWebDoc* mw) {
  if (!doc) return;
  if (!(doc->flags & kDocUntitled)) ReportInternalError("PageReparentNoName called badly");
  std::string name = path_basename(doc->url ? doc->url : "");
  std::string candidate;
  auto place = [&](const std::string& n) {
    std::vector<char> buf(std::strlen(dir ? dir : "") + n.size() + 4);
    path_sibling(dir, n.c_str(), buf.data(), buf.size());
    return std::string(buf.data());
  };
  candidate = place(name);
  // The stem before the number and extension: "page3.htm" gives "page".
  size_t dot = name.rfind('.');
  std::string stemDigits = name.substr(0, dot);
  size_t stemEnd = stemDigits.size();
  while (stemEnd > 0 && stemDigits[stemEnd - 1] >= '0' && stemDigits[stemEnd - 1] <= '9') --stemEnd;
  std::string stem = stemDigits.substr(0, stemEnd);
  const char* ext = dot != std::string::npos && name.substr(dot) == ".html" ? "html" : "htm";
  // On a clash the numbering restarts at 1: "Page3.html" becomes "Page1.html", then "Page2.html"
  // and so on. Finding doc itself is no clash, as it may already be at that address. Files on disk
  // are not checked here.
  for (int n = 1;; ++n) {
    DocInfo* other = PageFind(candidate.c_str(), "", nullptr);
    if (!other || other == doc) break;
    candidate = place(stem + std::to_string(n) + "." + ext);
  }
  DocServices& s = DocServicesGet();
  // The old part is removed while the record still has its old address and MiniWeb.
  if (doc->miniWeb && s.miniWebDeletePage) s.miniWebDeletePage(doc);
  std::string resolved = UrlResolveString(candidate.c_str(), "", nullptr, nullptr);
  myfree(doc->url);
  myfree(doc->firstUrl);
  doc->url = dup_str(resolved.c_str());
  doc->firstUrl = dup_str(resolved.c_str());
  doc->miniWeb = mw;
  if (mw) {
    if (s.miniWebAddNewPage) {
      s.miniWebAddNewPage(mw, doc, path_basename(resolved.c_str()));
    } else {
      ReportInternalError("no MiniWeb service to add a new page");
    }
  }
  retitle(doc);
}

// ---- Bulk flag operations ----

void PagesClearAskedSave() {
  for (DocInfo* d = gPageListHead; d; d = d->next) d->flags2 &= ~(kDoc2AskedSave | kDoc2AskedSave2);
}

// A single busy page puts off the clearing for the whole list.
void PagesResetKeep() {
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (d->flags2 & kDoc2PageBusy) return;
  PagesClearKeep();
}

// Without kDoc2KeepLoaded the pages are open to PagesIdlePurge again.
void PagesClearKeep() {
  for (DocInfo* d = gPageListHead; d; d = d->next) d->flags2 &= ~(kDoc2KeepLoaded | kDoc2AskedSave);
}

// The records stay on the list, but PageFindLoaded no longer returns them, so their content isn't
// taken as loaded.
void PagesClearContentIfUnshown() {
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (!PageHasLiveView(d)) d->flags &= ~kDocHasContent;
}

// ---- Preloads and reloads ----

void PagePreload(const char* url) {
  if (!url) return;
  std::string r = UrlResolveString(url, "", nullptr, nullptr);
  // Only url counts here: a page that merely has this address as its firstUrl doesn't stop the
  // preload.
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (same_url(d->url, r.c_str())) return;
  DocServices& s = DocServicesGet();
  if (!s.pageFetch) {
    ReportInternalError("no fetch service in PagePreload");
    return;
  }
  // The fetch is started without a window and not waited for, and the caller gets no handle to the
  // page.
  DocInfo* doc = PageNew(r.c_str(), "", nullptr, nullptr);
  s.pageFetch(doc, false);
}

// Loads a record and waits for the end. On failure the record has been closed and null is
// returned, so the caller must not touch doc again.
DocInfo* PageLoadInto(DocInfo* doc, XvtWindowRec* window) {
  if (!doc) return nullptr;
  DocServices& s = DocServicesGet();
  doc->loadWindow = window;
  if (!s.pageEnsureFetch) {
    ReportInternalError("no fetch service in PageLoadInto");
    PageClose(doc);
    return nullptr;
  }
  // The fetch runs without a window of its own (the record is loaded for
  // the caller, not shown), as a waited-for fetch always does.
  if (s.pageFetch && !doc->loadRequest) s.pageFetch(doc, false);
  if (!s.pageEnsureFetch(doc)) {
    PageClose(doc);
    return nullptr;
  }
  if (doc->flags & kDocHasContent) {
    if (s.styleSheetFetch) {
      s.styleSheetFetch(doc);
    } else if (!doc->styleSheet) {
      doc->styleSheet = docDefaultStyleSheet;
    }
    if (s.winRegistryReleaseDoc) s.winRegistryReleaseDoc(doc);
  }
  return doc;
}

namespace {
// Frees every field a record owns, leaving the record itself.
void free_owned(DocInfo* doc) {
  myfree(doc->baseTarget);
  html_free_list(doc->leadingItems);
  html_free_list(doc->trailingItems);
  html_free_list(doc->extraBodyAttrs);
  myfree(doc->mimeType);
  PageFreeContent(doc);
  myfree(doc->url);
  myfree(doc->firstUrl);
  myfree(doc->extraText);
  nvlist_free(doc->postData);
  nvlist_free(doc->saveMeta);
}
}  // namespace

// Loads the address into a second record and then moves its contents into this one. Pointers to
// doc held by its views and its MiniWeb therefore stay valid, and a failed load leaves the old
// contents in place. Returns false if the user cancelled or the load failed.
bool PageReloadInPlace(DocInfo* doc) {
  if (!doc) return false;
  DocServices& s = DocServicesGet();
  // Reloading throws the changes away: ask first (Save, Cancel, Don't Save).
  if ((doc->flags & kDocModified) && !PageSaveAsk(doc, doc->views, false)) return false;
  std::string url = doc->url ? doc->url : "";
  DocInfo* fresh = PageNew(url.c_str(), "", nullptr, doc->extraText);
  if (s.crudFlushUrl) s.crudFlushUrl(url.c_str());
  // On failure PageLoadInto has already closed the fresh record, so there is nothing to free on
  // this path.
  if (!PageLoadInto(fresh, doc->loadWindow)) {
    if (s.msgReloadFailed) {
      s.msgReloadFailed(url.c_str());
    } else {
      xvt_dm_post_error("Cannot reload file: %.100s", url.c_str());
    }
    return false;
  }
  // Must come before the copy: the fresh record leaves the list and loses its views, so only its
  // contents are carried over.
  PageUnlink(fresh, nullptr);
  if (s.viewsDropLayout) s.viewsDropLayout(doc);
  // These fields tie the record to the list, its views and its MiniWeb. The copy overwrites them,
  // so they are set aside and put back.
  DocInfo* next = doc->next;
  View* views = doc->views;
  MiniWebDoc* mw = doc->miniWeb;
  char* root = doc->miniWebRoot;
  doc->miniWebRoot = nullptr;
  free_owned(doc);
  // Copying the bytes hands the fresh record's strings and lists over to doc, which owns them from
  // here on.
  std::memcpy(static_cast<void*>(doc), fresh, sizeof(DocInfo));
  doc->next = next;
  doc->views = views;
  // The record keeps its MiniWeb binding: the MiniWeb's part still names it.
  myfree(doc->miniWebRoot);
  doc->miniWeb = mw;
  doc->miniWebRoot = root;
  // The fresh load bound its own record to the page's part: the part names
  // this one again before that record is freed.
  if (mw && s.miniWebPartTakePage) s.miniWebPartTakePage(mw, doc);
  // Frees only the empty shell. PageFree would also free the contents that doc now owns.
  myfree(fresh);
  if (s.winRegistryReleaseDoc) s.winRegistryReleaseDoc(doc);
  return true;
}

// Cleans up after a failed save. The modified bit is left alone, so the page still counts as
// unsaved. With quiet set the same cleanup is done, but no message is shown.
void PageSaveFailed(DocInfo* doc, XvtWindowRec* window, const char* text, bool quiet) {
  if (!doc) return;
  DocServices& s = DocServicesGet();
  // A Save As may have rewritten the page before the save failed. The rewrite is undone and the
  // views formatted again, and the pending image renames go with it.
  if (doc->flags & kDocSaveAsRewrite) {
    if (s.undoSaveAsTop) {
      s.undoSaveAsTop(doc);
    } else {
      ReportInternalError("no undo service to revert a Save As rewrite");
    }
    if (s.docMarkViewsNeedFormat) s.docMarkViewsNeedFormat(doc);
    doc->flags2 &= ~kDoc2ImageRenamesPending;
  }
  // Renames can be pending only as part of a rewrite, and that case has cleared the bit above.
  // Reaching this point means the two flags disagree, so it is reported and the bit is reset.
  if (doc->flags2 & kDoc2ImageRenamesPending) {
    ReportInternalError("Inconsistant page & metrics where impossible");
    doc->flags2 &= ~kDoc2ImageRenamesPending;
  }
  doc->flags2 &= ~kDoc2SaveWithLinks;
  doc->flags &= ~(kDocLoading | kDocSaveAsRewrite);
  refresh_menus(doc);
  nvlist_free(doc->saveMeta);
  doc->saveMeta = nullptr;
  if (quiet) return;
  if (s.msgSaveFailed) {
    s.msgSaveFailed(doc, window, text);
  } else {
    // A null or empty text falls back to the message stored in the page, and both parts are cut to
    // a bounded length.
    xvt_dm_post_error("Save of %.80s failed\n%.160s", doc->url ? doc->url : "",
                      text && *text ? text : doc->saveMessage);
  }
}

// ---- Views, windows and MiniWebs of pages ----

namespace {
// Calls f on the live views of a page, or on none if the view services are missing. The next view
// is read from v after f returns, so f must not destroy the view it is given.
template <typename F>
void for_each_live_view(DocInfo* doc, F f) {
  DocServices& s = DocServicesGet();
  if (!doc || !s.viewNext || !s.viewIsLive) return;
  for (View* v = doc->views; v; v = s.viewNext(v))
    if (s.viewIsLive(v)) f(v);
}
}  // namespace

// The walk can't be broken off, so the first hit is kept and later ones are ignored. Besides
// returning the view, this brings it to the front.
View* PageFirstLiveView(DocInfo* doc) {
  View* found = nullptr;
  for_each_live_view(doc, [&](View* v) {
    if (!found) found = v;
  });
  DocServices& s = DocServicesGet();
  if (found && s.viewBringToFront) s.viewBringToFront(found);
  return found;
}

bool UrlIsKnownResource(const char* url, const char* base, const char* base2) {
  std::string r = UrlResolveString(url ? url : "", base, base2, nullptr);
  DocServices& s = DocServicesGet();
  if (s.imageCacheKnows && s.imageCacheKnows(r.c_str())) return true;
  return s.miniWebFindOpen && s.miniWebFindOpen(r.c_str());
}

// If the user agrees, the page leaves the list and its views are detached, with the view's window
// passed on as the one to keep. The record is not freed here.
void PageCloseAskDetach(DocInfo* doc, View* view) {
  if (PageCloseAsk(doc, view) != 1) return;
  DocServices& s = DocServicesGet();
  PageUnlink(doc, view && s.viewWindow ? s.viewWindow(view) : nullptr);
}

// For a page with views, status comes back unchanged after one of them is raised. Without views, a
// nonzero status gives 1 with nothing opened, while 0 opens a window and returns 1 or 0 for
// success or failure.
int PageShowOrOpen(DocInfo* doc, int status) {
  if (!doc) return 0;
  DocServices& s = DocServicesGet();
  if (doc->views) {
    // A live view is raised; with views but none live, the first one is.
    View* v = PageFirstLiveView(doc);
    if (!v && s.viewBringToFront) s.viewBringToFront(doc->views);
    return status;
  }
  if (!status) {
    if (!s.pageWinOpen) {
      ReportInternalError("no window service in PageShowOrOpen");
      return 0;
    }
    if (!s.pageWinOpen(doc)) return 0;
  }
  return 1;
}

void PageRefreshViews(DocInfo* doc) {
  DocServices& s = DocServicesGet();
  if (!s.viewUpdateMiniWebButton) return;
  for_each_live_view(doc, [&](View* v) { s.viewUpdateMiniWebButton(v); });
}

// Moves the pages that use this sheet to the default one. With dropLinks the link to the sheet
// goes too; that alters the page itself, so it becomes modified.
void PagesStyleChanged(StyleSheet* sheet, bool dropLinks) {
  DocServices& s = DocServicesGet();
  for (DocInfo* d = gPageListHead; d; d = d->next) {
    if (d->styleSheet != sheet) continue;
    if (dropLinks) {
      myfree(d->styleHref);
      d->styleHref = nullptr;
      PageSetModified(d, true);
    }
    d->styleSheet = docDefaultStyleSheet;
    if (d->miniWeb && s.miniWebPageAttrChanged) s.miniWebPageAttrChanged(d->miniWeb, d, 10);
  }
}

void PagesBindToMiniWeb(MiniWebDoc* mw) {
  DocServices& s = DocServicesGet();
  if (!mw || !s.miniWebRoot) return;
  const char* root = s.miniWebRoot(mw);
  if (!root) return;
  for (DocInfo* d = gPageListHead; d; d = d->next) {
    // Pages already bound keep their MiniWeb, even if they lie under this root.
    if (d->miniWeb || !d->url || !path_is_under(d->url, root)) continue;
    d->miniWeb = mw;
    myfree(d->miniWebRoot);
    d->miniWebRoot = dup_str(root);
    // The buttons are updated after miniWeb and miniWebRoot are set, so they can show the new
    // binding.
    PageRefreshViews(d);
    if (s.miniWebPartTakePage) s.miniWebPartTakePage(mw, d);
  }
}

void PagesUpdateWindowItems(const char* prefix) {
  DocServices& s = DocServicesGet();
  if (!prefix || !s.viewUpdateWindowItems) return;
  // The prefix is compared byte by byte, not by path parts: "/docs" also takes in "/docs2/a.html",
  // and an empty prefix matches each page that has an address.
  size_t n = std::strlen(prefix);
  for (DocInfo* d = gPageListHead; d; d = d->next)
    if (d->url && std::strncmp(d->url, prefix, n) == 0)
      for_each_live_view(d, [&](View* v) { s.viewUpdateWindowItems(v); });
}
