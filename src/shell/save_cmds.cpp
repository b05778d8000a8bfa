#include "shell/save_cmds.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/internal_error.h"
#include "base/path.h"
#include "base/url.h"
#include "crud/credential.h"
#include "crud/mime.h"
#include "document/filenames.h"
#include "document/page.h"
#include "document/services.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/frame_windows.h"
#include "shell/location_chooser.h"
#include "shell/location_options.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/save_links.h"
#include "shell/source_window.h"
#include "transfer/page_save.h"
#include "view/view.h"

namespace {

// The built-in rows of the chooser, in the order of the save formats.
struct SaveAsRow {
  const char* name;
  const char* patterns;
};
constexpr SaveAsRow kSaveAsRows[kSaveAsBuiltInRows] = {
    {"HTML", "*.html *.htm"},
    {"Text without linebreaks", "*.txt"},
    {"Text", "*.txt"},
    {"Java", "*.java"},
    {"Rich Text Format", "*.rtf"},
};

std::vector<SaveAsFilter> gFilters;  // empty at start: no filters built in

// The Save As options as the last Save As left them (the image mode also
// lives in the preferences).
struct RememberedOptions {
  bool set = false;
  bool linksFull = false;
  bool useBase = false;
};
RememberedOptions gRemembered;

XvtSaveOptions DefaultOptions(const DocInfo* doc) {
  XvtSaveOptions o;
  o.images = PrefsGet().saveImages >= 0 && PrefsGet().saveImages <= 2 ? PrefsGet().saveImages : kSaveImagesRelative;
  o.appletsFull = true;
  // A page on a server keeps working links when saved elsewhere; a local
  // page or one of a MiniWeb keeps its relative links.
  o.linksFull = doc->url && is_url(doc->url) && !doc->miniWeb;
  if (gRemembered.set) {
    o.linksFull = gRemembered.linksFull;
    o.useBase = gRemembered.useBase;
  }
  return o;
}

void RememberOptions(const XvtSaveOptions& o) {
  gRemembered = {true, o.linksFull, o.useBase};
  if (PrefsGet().saveImages != o.images) {
    PrefsGet().saveImages = o.images;
    PrefsChanged();
  }
}

bool FileExists(const char* path) {
  XvtFileAttr attr;
  return !is_url(path) && xvt_fsys_get_file_attr(path, &attr) && attr.exists;
}

struct SaveAsChooserOwner {
  View* view;
  bool saved;
};

int SaveAsChooserChosen(void* owner, const char* path, LocationRequest* r);

}  // namespace

const std::vector<SaveAsFilter>& SaveAsFiltersGet() { return gFilters; }

void SaveAsFiltersSet(std::vector<SaveAsFilter> table) {
  // A table other than the preferences' is written back with them.
  const auto& stored = PrefsGet().tables[kTableSaveFilters];
  bool same = stored.size() == table.size();
  for (size_t i = 0; same && i < table.size(); ++i)
    same = stored[i].first == table[i].name && stored[i].second == table[i].filter;
  if (!same) PrefsChanged();
  gFilters = std::move(table);
}

int SaveAsFormatOf(const char* path, const DocInfo* doc) {
  std::string ext = path ? path : "";
  const size_t dot = ext.rfind('.');
  if (dot == std::string::npos || ext.find('/', dot) != std::string::npos) return 0;
  ext = ext.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "rtf") return 4;
  if (ext == "java") return 3;
  if (ext == "txt" || ext == "text") return doc && (doc->flags2 & kDoc2PlainText) ? 1 : 2;
  return 0;
}

int SaveService(DocInfo* doc, const char* url, int wait, View* view, int format) {
  return PageSaveToURL(doc, url, 0, wait, view, format);
}

std::string SaveAsProposedName(DocInfo* doc, View* view) {
  if (!doc) return "";
  std::string name = doc->url ? doc->url : "";
  PageWindow* pw = view ? PageWindowOfView(view) : nullptr;
  if (pw && pw->view == view && view->doc == doc) {
    // What the location field shows, edited or not.
    char text[768] = {};
    if (XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList)) xvt_vobj_get_title(loc, text, sizeof text);
    if (char* nl = std::strpbrk(text, "\r\n")) *nl = 0;
    if (text[0]) name = text;
  }
  if (!name.empty() && (url_is_folder(name.c_str()) || path_is_folder(name.c_str()))) {
    char buf[768];
    const char* file = url_html_name(name.c_str(), buf, sizeof buf, 0);
    if (!path_is_folder(name.c_str())) name += '/';
    name += file ? file : "";
  }
  const char* mime = name.empty() ? nullptr : mime_type_of(name.c_str());
  const bool keep = (mime && skip_prefix("text/java", mime)) || (doc->flags2 & kDoc2PlainText);
  if (!name.empty() && !keep && !(mime && skip_prefix("text/html", mime))) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += ".html";
  }
  const bool miniWebNew = (doc->flags & (kDocNewPage | kDocUntitled)) && doc->miniWeb;
  if (doc->url && name == doc->url && !miniWebNew) return "";
  return name;
}

int PageSaveAsChosen(View* view, const char* path, const SaveAsRequest& request, std::string* retry) {
  if (!view || !view->doc || !path || !*path) return 1;
  DocInfo* doc = view->doc;
  DocServices& s = DocServicesGet();
  *retry = path;
  const bool mailto = skip_prefix("mailto:", path) != nullptr;
  if (!mailto) {
    MiniWebDoc* mw = s.miniWebContaining ? s.miniWebContaining(path) : nullptr;
    if (mw && FileNameInvalid(path, mw, nullptr, 0)) {
      MiniWebBadNameMsg(path, mw);
      char fixed[1024];
      std::snprintf(fixed, sizeof fixed, "%s", path);
      *retry = FileNameFix(fixed, sizeof fixed, mw, nullptr, 0);
      return 0;
    }
    if (request.format != 0 && FileExists(path) && AskFileExists(path) != 1) return 0;
  }
  if (!doc->url || url_compare(path, doc->url) != 0) version_set(path, nullptr);
  const int format = request.format;
  if (format == 0) {
    if (doc->flags & kDocLoading) {
      MsgLockedNoSaveAs();
      return 0;
    }
    if (!mailto) doc->flags2 |= kDoc2SaveWithLinks;
    const XvtSaveOptions& o = request.options;
    DocInfo* saving = PageSaveWithLinks(doc, path, o.images, o.linksFull, o.appletsFull, o.useBase, view);
    doc->flags2 &= ~kDoc2SaveWithLinks;
    if (!saving) return 0;
    doc->flags2 &= ~kDoc2PlainText;  // written as HTML, it is an HTML page now
    return 1;
  }
  if (format < kSaveAsBuiltInRows) {
    if (!SaveFormatType(format)) {
      xvt_dm_post_error("Saving as %s is not available in this version", kSaveAsRows[format].name);
      return 0;
    }
    // A save that fails once started says so itself; the chooser closes.
    PageSaveToURL(doc, path, 0, 1, view, format);
    return 1;
  }
  // A filter the user named: the system has nothing behind it yet.
  ReportInternalError("Filtered SaveAs NotYetImplemented");
  return 1;
}

int PageSaveAs(DocInfo* doc, View* view) {
  if (!doc) return 0;
  if (!view) view = doc->views;
  if (!view) {
    ReportInternalError("No view in PageSaveAs");
    return 0;
  }
  if (doc->url && skip_prefix("mailto:", doc->url)) {
    MsgMayNotSave();
    return 0;
  }
  // The chooser starts from the page's options; its Options dialog
  // chooses the format and the link and image handling.
  const XvtSaveOptions o = DefaultOptions(doc);
  LocationRequest preset;
  preset.format = (doc->flags2 & kDoc2PlainText) ? 1 : 0;
  if (const char* mime = doc->url ? mime_type_of(doc->url) : nullptr; mime && skip_prefix("text/java", mime))
    preset.format = 3;
  preset.flags = (static_cast<uint32_t>(o.images) << kLocImageSaveShift) | (o.linksFull ? kLocFullUrls : 0u) |
                 (o.appletsFull ? kLocAppletUrls : 0u) | (o.useBase ? kLocUseBase : 0u);
  SaveAsChooserOwner owner{view, false};
  const std::string name = SaveAsProposedName(doc, view);
  char path[1024] = {};
  // Saved under its own name: the chooser starts in the page's folder with
  // no name in the field, so a plain Enter overwrites nothing.
  if (name.empty() && doc->url && !is_url(doc->url)) {
    const char* slash = std::strrchr(doc->url, '/');
    if (slash && static_cast<size_t>(slash - doc->url + 1) < sizeof path)
      std::memcpy(path, doc->url, static_cast<size_t>(slash - doc->url + 1));
  }
  LocationDlgOpen(&owner, 553, path, sizeof path, kLocSaveAs, SaveAsChooserChosen, name.c_str(), &preset);
  return owner.saved ? 1 : 0;
}

namespace {

// The chooser's OK: the format of the Options dialog, or when it was never
// confirmed, the one the typed name's extension asks for.
int SaveAsChooserChosen(void* owner, const char* path, LocationRequest* r) {
  auto* o = static_cast<SaveAsChooserOwner*>(owner);
  if (!o || !o->view || !o->view->doc) return 1;
  SaveAsRequest request;
  request.format = r->format;
  if (!r->optionsStored) {
    // A page name asks for HTML, a text, Java or RTF name for its format;
    // any other keeps the format the page starts with.
    const char* mime = mime_type_of(path);
    const int named = SaveAsFormatOf(path, o->view->doc);
    if (named != 0) request.format = named;
    else if (mime && skip_prefix("text/html", mime)) request.format = 0;
  }
  request.options.images = static_cast<int>((r->flags & kLocImageSaveMask) >> kLocImageSaveShift);
  request.options.linksFull = r->flags & kLocFullUrls;
  request.options.appletsFull = r->flags & kLocAppletUrls;
  request.options.useBase = r->flags & kLocUseBase;
  if (request.format == 0) RememberOptions(request.options);
  std::string retry;
  if (PageSaveAsChosen(o->view, path, request, &retry)) {
    o->saved = true;
    return 1;
  }
  if (!retry.empty() && retry != path) LocationDlgSetPath(r, retry.c_str());
  return 0;
}

// A page the parser had to mend asks before it is saved, once: "No" and
// "View Problems" keep it unsaved (the problems are looked at first).
bool SaveBadHtmlAllowed(DocInfo* doc) {
  if (!(doc->flags & kDocHadProblems) || (doc->flags2 & kDoc2ProblemsReported)) return true;
  if (AskSaveBadHtml(false) != 1) return false;
  doc->flags2 |= kDoc2ProblemsReported;
  return true;
}

}  // namespace

int SaveAsService(DocInfo* doc, XvtWindowRec*) { return PageSaveAs(doc, nullptr); }

void CmdSaveEntry(PageWindow* pw) {
  // In a frameset window the active frame's page is the one saved.
  View* v = FramesCommandView(pw);
  if (!v || !v->doc || !SrcApplyPending(v->doc)) return;
  DocInfo* doc = v->doc;
  if (!SaveBadHtmlAllowed(doc)) return;
  if ((doc->flags & (kDocUntitled | kDocNewPage | kDocLoadFailed | kDocNotEditable)) || !doc->url || !*doc->url) {
    CmdSaveAsEntry(pw);
    return;
  }
  // A page is written back in its own form (Java source, plain text, HTML).
  PageSaveToURL(doc, doc->url, 0, 1, v, PageSaveFormat(doc));
}

void PagesSaveAll(PageWindow* pw) {
  // The pages to save first: a save may open windows or end pages.
  std::vector<DocInfo*> docs;
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if ((d->flags & kDocModified) && d->views && !(d->flags & (kDocLoadFailed | kDocNotEditable))) docs.push_back(d);
  for (DocInfo* d : docs) {
    bool listed = false;
    for (DocInfo* p = PageListHead(); p; p = p->next) listed |= p == d;
    if (!listed || !d->views || !SrcApplyPending(d)) continue;
    if ((d->flags & (kDocNewPage | kDocUntitled)) || !d->url || !*d->url) {
      PageSaveAs(d, d->views);
      continue;
    }
    View* v = pw && pw->view && pw->view->doc == d ? pw->view : d->views;
    PageSaveToURL(d, d->url, 0, 0, v, PageSaveFormat(d));
  }
}

void CmdSaveAsEntry(PageWindow* pw) {
  View* v = FramesCommandView(pw);
  if (!v || !v->doc || !SrcApplyPending(v->doc)) return;
  if (!SaveBadHtmlAllowed(v->doc)) return;
  if (v->doc->flags & kDocLoading) {
    MsgLockedNoSaveAs();
    return;
  }
  PageSaveAs(v->doc, v);
}
