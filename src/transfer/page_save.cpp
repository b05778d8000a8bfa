#include "transfer/page_save.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "platform/toolkit/xvt_dm.h"
#include "tools/export.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

struct SaveJob {
  DocInfo* doc = nullptr;
  std::string url;         // the escaped target
  View* window = nullptr;
  DocStream* body = nullptr;
  int32_t status = 1401;   // no answer yet
  bool committed = true;   // the body is the page's own text form
  bool exported = false;   // a copy in another format or a mail: the page stays as it was
  bool suggestions = false;  // format 5: the page sent to a link service, its answer the suggestions
  NameValueList* form = nullptr;  // format 5's one field, "Url"
};

void SetStatus(View* v, const char* text) {
  const TransferHooks& h = TransferHooksGet();
  if (v && h.setStatus && (!h.viewIsLive || h.viewIsLive(v))) h.setStatus(v, text);
}

// Whether the page is still open: its window may have closed it while the
// request ran (the request then ends after the page is gone).
bool PageStillOpen(const DocInfo* doc) {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d == doc) return true;
  return false;
}

void SaveJobFree(SaveJob* job) {
  if (job->body) crud_close(job->body);
  nvlist_free(job->form);
  if (job->doc && PageStillOpen(job->doc)) job->doc->flags &= ~(1u << 16);
  delete job;
}

// The failure: the page keeps its modified state and the user is told the
// target and the reason.
void SaveJobFailed(void* user) {
  auto* job = static_cast<SaveJob*>(user);
  DocInfo* doc = job->doc;
  if (!PageStillOpen(doc)) {
    // Closed with its window: nobody is left to tell.
    job->doc = nullptr;
    SaveJobFree(job);
    return;
  }
  if (job->suggestions) {
    // The page was only sent for suggestions: it stays as it was, idle again.
    PageSaveFailed(doc, nullptr, nullptr, true);
    xvt_dm_post_error("AutoLinking failed!");
    const TransferHooks& h = TransferHooksGet();
    if (h.autoLinksAnswer) h.autoLinksAnswer(doc, job->window, nullptr);
    SaveJobFree(job);
    return;
  }
  PageSaveFailed(doc, nullptr, nullptr, true);
  const char* reason = doc->saveMessage[0] ? doc->saveMessage : "No answer";
  SetStatus(job->window, reason);
  xvt_dm_post_error("Save of %.80s failed\n%.160s", job->url.c_str(), reason);
  SaveJobFree(job);
}

void PageSaveDone(void* user, int32_t key) {
  auto* job = static_cast<SaveJob*>(user);
  CrudDocInfo info{};
  DocStream* s = crud_open(key, &info);
  const int32_t status = s ? info.status : 1401;
  if (!PageStillOpen(job->doc)) {
    if (s) crud_close(s);
    job->doc = nullptr;
    SaveJobFree(job);
    return;
  }
  if (job->suggestions) {
    const bool ok = status >= 200 && status < 300 && info.mime_type &&
                    skip_prefix("application/x-wendlinks", info.mime_type);
    if (!ok) {
      if (s) crud_close(s);
      SaveJobFailed(job);
      return;
    }
    const TransferHooks& h = TransferHooksGet();
    if (h.autoLinksAnswer) {
      h.autoLinksAnswer(job->doc, job->window, s);
    } else {
      job->doc->flags &= ~kDocLoading;
      xvt_dm_post_error("Link suggestions cannot be shown in this version");
    }
    crud_close(s);
    SaveJobFree(job);
    return;
  }
  if (status >= 200 && status < 300) {
    if (!job->exported) PageSaved(job->doc, job->url.c_str(), job->window, job->committed);
    if (!job->exported && job->doc->lockedBy && !(info.locked_by && *info.locked_by)) {
      const size_t n = job->url.size();
      xvt_dm_post_error("The lock on %.80s has been broken", job->url.c_str() + (n > 80 ? n - 80 : 0));
      myfree(job->doc->lockedBy);
      job->doc->lockedBy = nullptr;
    }
    SetStatus(job->window, "Saved");
    if (s) crud_close(s);
    SaveJobFree(job);
    return;
  }
  std::string summary = s ? ServerErrorSummary(s) : std::string();
  if (status == 409 || status == 412) {
    // The server's copy changed since the page was loaded (409 from a
    // server that keeps versions, 412 from one that was sent the ETag or
    // date it served): never written over without the user's word.
    if (s) crud_close(s);
    const int answer = xvt_dm_post_ask(
        "Save Anyway", "Cancel", nullptr,
        "The copy of %.80s on the server has been changed since this page was loaded.\nSave over it?",
        job->url.c_str());
    DocInfo* doc = job->doc;
    View* window = job->window;
    const std::string url = job->url;
    if (answer == 1) {
      // The next PUT names no version, so the server takes it.
      version_forget_prefix(url.c_str());
      validator_forget(url.c_str());
      SaveJobFree(job);
      PageSaveToURL(doc, url.c_str(), 0, 0, window, 0);
      return;
    }
    PageSaveFailed(doc, nullptr, nullptr, true);
    SetStatus(window, "Not saved");
    SaveJobFree(job);
    return;
  }
  if (summary.empty()) summary = "Status " + std::to_string(status);
  std::snprintf(job->doc->saveMessage, sizeof job->doc->saveMessage, "%s", summary.c_str());
  job->status = status;
  if (s) crud_close(s);
  // The request is finished: its cleanup will not run again.
  SaveJobFailed(job);
}

int PutHtmlBlock(void* w, const char* bytes, size_t n) {
  return crud_write(static_cast<DocWriter*>(w), bytes, static_cast<int32_t>(n)) < 0 ? -1 : 0;
}
// The exporters' sink answers 0 for a byte taken; crud_putc gives the byte back.
int PutExport(void* w, int c) { return crud_putc(static_cast<DocWriter*>(w), c) == (c & 0xFF) ? 0 : -1; }

}  // namespace

const char* SaveFormatType(int format) {
  switch (format) {
    case 0: return "text/html";
    case 1:
    case 2: return "text/plain";
    case 3: return "text/java";
    case 4: return "text/rtf";
    case 5: return "text/html";
    default: return nullptr;
  }
}

int PageSaveToURL(DocInfo* doc, const char* url, int writeBase, int wait, View* window, int format) {
  if (!doc || !url || !*url) return 0;
  const char* type = SaveFormatType(format);
  if (!type) {
    xvt_dm_post_error("Saving in this format is not available in this version");
    return 0;
  }
  DocWriter* w = crud_new_doc(200, type);
  if (!w) {
    xvt_dm_post_error("Save of %.80s failed\n%.160s", url, "Out of Resources");
    return 0;
  }
  auto* job = new SaveJob;
  job->doc = doc;
  const char* escaped = url_escape_8bit(url);
  job->url = escaped ? escaped : url;
  job->window = window;
  job->suggestions = format == 5;
  // A text or RTF copy elsewhere leaves the page unsaved; a plain-text page
  // saved in place in its own format is saved.
  // A page mailed away stays where it was too.
  job->exported = (format != 0 || skip_prefix("mailto:", job->url.c_str())) &&
                  !(doc->url && url_compare(job->url.c_str(), doc->url) == 0);
  if (format == 5) job->exported = true;
  doc->saveMessage[0] = 0;
  // A local file gets CR LF line ends, a web target LF.
  const bool crlf = !is_url(job->url.c_str());
  View* view = window ? window : doc->views;
  if (format == 0 || format == 5) {
    if (doc->flags & kDocModified) PageStampModified(doc);
    if (format == 0) doc->flags &= ~kDocSaveCommitted;
    // The link service reads the text as written, without indentation.
    PageWriteHtmlBlocks(doc, writeBase, format == 0 ? kHtmlWriteIndent : 0, PutHtmlBlock, w);
  } else {
    // Java source is the page's plain text under its own type.
    const int ok = format == 4   ? RtfWritePage(doc, crlf, PutExport, w, view)
                   : format == 2 ? TextWriteFormatted(doc, crlf, PutExport, w, view)
                                 : TextWritePlain(doc, crlf, PutExport, w);
    if (!ok) {
      crud_discard(w);
      std::snprintf(doc->saveMessage, sizeof doc->saveMessage, "%s", "The page could not be written");
      SaveJobFailed(job);
      return 0;
    }
  }
  const int32_t key = crud_finish(w);
  job->body = crud_open(key, nullptr);
  CrudRequest* r = nullptr;
  if (job->suggestions) {
    // The service learns which page it reads from the one field "Url"; the
    // request goes to the form's address.
    job->form = nvlist_new("", job->url.c_str(), 1);
    nvlist_add(job->form, "Url", doc->url ? doc->url : "", 0, 0);
    r = crud_put(nullptr, credential_for_url(job->url.c_str()), job->form, key);
  } else {
    r = crud_put(job->url.c_str(), nullptr, nullptr, key);
  }
  if (!r) {
    std::snprintf(doc->saveMessage, sizeof doc->saveMessage, "%s", "The request could not be made");
    SaveJobFailed(job);
    return 0;
  }
  if (!job->suggestions) r->flags |= kReqGuardVersion;
  crud_submit(r, PageSaveDone, SaveJobFailed, job, window);
  return wait ? SyncLoop(r) : 0;
}

std::string ServerErrorSummaryText(const std::string& page) {
  std::string line, title;
  size_t i = 0;
  auto blankLast = [&] { return !line.empty() && line.back() == ' '; };
  auto add = [&](char c) {
    if (line.size() >= 199) return;
    if (c == ' ' && (line.empty() || blankLast())) return;
    line += c;
  };
  while (i < page.size() && line.size() < 199) {
    const char c = page[i];
    if (c == '<') {
      size_t close = page.find('>', i);
      if (close == std::string::npos) close = page.size();
      std::string name;
      for (size_t k = i + 1; k < close && name.size() < 16 && !std::isspace(static_cast<unsigned char>(page[k])); ++k)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(page[k])));
      i = std::min(close + 1, page.size());
      if (name == "TITLE") {
        const size_t lt = page.find('<', i);
        title = page.substr(i, std::min<size_t>(99, (lt == std::string::npos ? page.size() : lt) - i));
        i = lt == std::string::npos ? page.size() : lt;
        if (i < page.size()) {
          const size_t end = page.find('>', i);
          i = end == std::string::npos ? page.size() : end + 1;
        }
        continue;
      }
      const bool breaks = (name.size() >= 2 && name[0] == 'H' && std::isdigit(static_cast<unsigned char>(name[1]))) ||
                          (name.size() >= 3 && name[0] == '/' && name[1] == 'H' &&
                           std::isdigit(static_cast<unsigned char>(name[2]))) ||
                          name == "P" || name.rfind("CEN", 0) == 0 || name.rfind("DIV", 0) == 0;
      if (breaks) add(' ');
      continue;
    }
    if (c == '&') {
      if (page.compare(i, 4, "&gt;") == 0) { add('>'); i += 4; continue; }
      if (page.compare(i, 4, "&lt;") == 0) { add('<'); i += 4; continue; }
      if (page.compare(i, 6, "&nbsp;") == 0) { add(' '); i += 6; continue; }
      add('&');
      if (i + 1 < page.size()) add(page[i + 1]);
      i += 2;
      continue;
    }
    add(std::isspace(static_cast<unsigned char>(c)) ? ' ' : c);
    ++i;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!title.empty() && line.find(title) == std::string::npos) line = (title + ": " + line).substr(0, 199);
  if (line.size() > 150) line = line.substr(0, 147) + "...";
  return line;
}

std::string ServerErrorSummary(DocStream* stream) {
  std::string page;
  for (int c; page.size() < 8192 && (c = crud_getc(stream)) >= 0;) page += static_cast<char>(c);
  return ServerErrorSummaryText(page);
}
