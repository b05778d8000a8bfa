/*
 * Carries links between pages through the clipboard in two forms written together: the bare URL as
 * text, and the "HLNK" form that adds a title. Copying looks at the selection for a link or
 * anchor, then an image, then falls back to the page itself, and hands one URL to a single writer.
 * Pasting reads the private form alone, makes the URL relative to the receiving page and passes it
 * to the view as an image or a link.
 */
#include "shell/link_clipboard.h"

#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/copied_urls.h"
#include "edit/format.h"
#include "edit/inspect.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/import_cmds.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr const char* kLinkForm = "HLNK";
constexpr const char* kUntitled = "This page has not been saved to a user defined name. Please save it.";

// A missing paragraph, a missing attribute and an empty one all come back as "", so callers test
// for empty and nothing else.
std::string ItemAttr(const SelRun& run, const char* name) {
  if (!run.vp || !run.vp->para || !run.vp->para->text) return "";
  char value[501] = {};
  return html_item_attr(run.vp->para->text + run.start, value, sizeof value, name) ? value : "";
}

std::string Absolute(const DocInfo* doc, const std::string& ref) {
  char* full = UrlResolveDup(ref.c_str(), doc->url, doc->baseHref);
  std::string out = full ? full : ref;
  myfree(full);
  const size_t hash = ref.find('#');
  if (hash != std::string::npos && out.find('#') == std::string::npos) out += ref.substr(hash);
  return out;
}

bool IsRemote(const char* url) { return url && std::strstr(url, "://") && std::strncmp(url, "file:", 5) != 0; }

}  // namespace

bool ClipboardCopyLink(const char* url, const char* title) {
  if (!url || !*url || !xvtk_cb_open(true)) {
    xvt_scr_beep();
    return false;
  }
  const std::string t = title && *title ? title : url;
  std::string link = t;
  link += '\0';
  link += url;
  link += '\0';
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(std::strlen(url)), url);
  xvtk_cb_put_data(CB_APPL, kLinkForm, static_cast<long>(link.size()), link.data());
  xvtk_cb_close();
  CopiedUrlRemember(url, title);  // its title may come back in a URL field
  return true;
}

void ViewCopyUrl(View* view) {
  DocInfo* doc = view ? view->doc : nullptr;
  if (!doc) {
    xvt_scr_beep();
    return;
  }
  SelRun run;
  if (SelFindElement(view, TAG_A, &run)) {
    // NAME counts only when HREF is empty, so an element with both is copied as a link.
    const std::string href = ItemAttr(run, "HREF"), name = ItemAttr(run, "NAME");
    if (!href.empty()) {
      ClipboardCopyLink(Absolute(doc, href).c_str(), ItemAttr(run, "TITLE").c_str());
      return;
    }
    if (name.empty()) {
      xvt_scr_beep();
      return;
    }
    if ((doc->flags & kDocUntitled) || !doc->url) {
      xvt_dm_post_error("%s", kUntitled);
      return;
    }
    ClipboardCopyLink((std::string(doc->url) + "#" + name).c_str(), doc->title);
    return;
  }
  if (SelFindElement(view, TAG_IMG, &run)) {
    const std::string src = ItemAttr(run, "SRC");
    if (src.empty()) xvt_scr_beep();
    else ClipboardCopyLink(Absolute(doc, src).c_str(), nullptr);
    return;
  }
  if ((doc->flags & kDocUntitled) || !doc->url) {
    xvt_dm_post_error("%s", kUntitled);
    return;
  }
  ClipboardCopyLink(doc->url, doc->title);
}

bool ClipboardPasteLink(View* view) {
  // False leaves the clipboard open for the caller to try another form. Past this line it is
  // closed on every path and the result is true, even when the link is refused.
  if (!view || !view->doc || !xvtk_cb_has_format(CB_APPL, kLinkForm)) return false;
  long size = 0;
  const char* d = xvtk_cb_get_data(CB_APPL, kLinkForm, &size);
  // Copied before the clipboard is closed, so nothing below leans on its memory.
  const std::string bytes = d && size > 0 ? std::string(d, static_cast<size_t>(size)) : std::string();
  xvtk_cb_close();
  const size_t nul = bytes.find('\0');
  const std::string title = bytes.substr(0, nul);
  std::string url = nul == std::string::npos ? "" : bytes.substr(nul + 1);
  url = url.substr(0, url.find('\0'));
  DocInfo* doc = view->doc;
  if (url.empty()) {
    xvt_scr_beep();
    return true;
  }
  if (IsRemote(doc->url) && !IsRemote(url.c_str()) && url.find(':') == std::string::npos) {
    xvt_dm_post_error("You may not make a link from a remote page to a local one");
    return true;
  }
  char* rel = doc->url ? UrlMakeRelative(url.c_str(), doc->url, doc->baseHref) : nullptr;
  // A null or empty relative form leaves the whole URL in place, so the reference inserted is not
  // empty.
  const std::string ref = rel && *rel ? rel : url;
  myfree(rel);
  // A title equal to the URL is the default that copying filled in, so it is passed on as no
  // title.
  if (ImportIsImageName(url.c_str())) ViewInsertImage(view, ref.c_str(), nullptr);
  else ViewMakeLink(view, ref.c_str(), title == url ? nullptr : title.c_str(), title == url ? nullptr : title.c_str(),
                    nullptr);
  return true;
}
