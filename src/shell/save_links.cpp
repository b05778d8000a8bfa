#include "shell/save_links.h"

#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/internal_error.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/request.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/filenames.h"
#include "document/page.h"
#include "document/para_edit.h"
#include "document/services.h"
#include "document/undo.h"
#include "document/urls.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "mapedit/map_file.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "shell/location_options.h"
#include "shell/messages.h"
#include "shell/url_copy.h"
#include "transfer/page_save.h"
#include "view/edit.h"
#include "view/view.h"

namespace {

// What an attribute's value names: a page or other link, an image, an
// applet or object's code, a parameter (its kind from the element's TYPE),
// a frame's page.
enum LinkKind : int { kLinkPage = 0, kLinkImage = 1, kLinkCode = 2, kLinkParam = 3, kLinkFrame = 4 };

struct LinkAttr {
  const char* name;
  int kind;
};
struct LinkRow {
  int code;
  LinkAttr attrs[4];
};
// The attributes of each element that hold links, in the order they are
// written back.
constexpr LinkRow kLinkAttrTable[] = {
    {TAG_A, {{"HREF", kLinkPage}}},
    {TAG_FORM, {{"ACTION", kLinkPage}}},
    {TAG_IMG, {{"SRC", kLinkImage}, {"X-ALTSRC", kLinkImage}, {"USEMAP", kLinkPage}, {"DYNSRC", kLinkImage}}},
    {TAG_INPUT, {{"SRC", kLinkImage}, {"X-ALTSRC", kLinkImage}}},
    {TAG_BODY, {{"BACKGROUND", kLinkImage}}},
    {TAG_EMBED, {{"SRC", kLinkCode}}},
    {TAG_APPLET, {{"CODEBASE", kLinkCode}}},
    {TAG_OBJECT, {{"CODE", kLinkCode}, {"DATA", kLinkCode}}},
    {TAG_AREA, {{"HREF", kLinkPage}}},
    {TAG_PARAM, {{"VALUEREF", kLinkParam}, {"VALUE", kLinkParam}}},
};
// The page head's LINK items and the frameset's FRAME items.
constexpr LinkRow kHeadLinkRow = {TAG_LINK, {{"HREF", kLinkPage}, {"SRC", kLinkImage}}};
constexpr LinkRow kFrameRow = {TAG_FRAME, {{"SRC", kLinkFrame}}};

const LinkRow* RowOf(int code) {
  for (const LinkRow& r : kLinkAttrTable)
    if (r.code == code) return &r;
  if (code == TAG_FRAME) return &kFrameRow;
  return nullptr;
}

// Records of the relocation that undo alone knows: kUndoParaAttrs with
// these ids stand for the page's BODY attributes, BASE HREF and BASE TARGET.
constexpr int32_t kBodyAttrsId = -1;
constexpr int32_t kBaseHrefId = -2;
constexpr int32_t kBaseTargetId = -3;

char* SavedCopy(const char* s, size_t n) {
  char* out = new char[n + 1];
  if (n) std::memcpy(out, s, n);
  out[n] = 0;
  return out;
}
char* SavedCopy(const char* s) { return SavedCopy(s ? s : "", s ? std::strlen(s) : 0); }

struct LinkRelocation {
  int imageMode = 0;
  bool linksFull = false;
  bool appletsFull = false;
  bool writesBase = false;
  bool sameFolder = false;
  MiniWebDoc* miniWeb = nullptr;
  std::string oldBase;
  std::string newUrl;
  NameValueList* saved = nullptr;  // resolved old URL -> the copy's name
  View* window = nullptr;
  bool rewritten = false;
  bool cancelled = false;
  // Publishing: links with a folder part become full, resolved against the
  // old base; with onlyDotSlash only those that begin with "." or "/".
  bool publish = false;
  bool onlyDotSlash = false;
  // A dropped or pasted fragment: links the options leave as written are
  // made relative to the page they land in, so that they still reach
  // their targets; newBase is that page's BASE.
  bool rebase = false;
  std::string newBase;
};

std::string Escaped(const std::string& s) {
  const char* e = url_escape_8bit(s.c_str());
  return e ? e : s;
}

// The name a copied resource gets beside the new page: 1 go on, -1 cancel.
int SaveAsLocalName(const std::string& resolved, LinkRelocation& c, std::string* name) {
  std::string base = path_basename(resolved.c_str());
  const size_t q = base.find_first_of("?#");
  if (q != std::string::npos) base.resize(q);
  if (base.empty()) return 0;
  char buf[1024];
  path_sibling(c.newUrl.c_str(), base.c_str(), buf, sizeof buf);
  if (c.miniWeb && FileNameInvalid(buf, c.miniWeb, nullptr, 0)) FileNameFix(buf, sizeof buf, c.miniWeb, nullptr, 0);
  *name = buf;
  if (is_url(buf)) return 1;
  XvtFileAttr attr;
  if (xvt_fsys_get_file_attr(buf, &attr) && attr.exists && resolved != *name) return AskFileExists(buf) == 1 ? 1 : -1;
  return 1;
}

// A map file copied beside the saved page: its shapes' relative links are
// made full against the map's old address, so each leads where it led.
// The copy is rewritten only when a link changed (a file that is no map,
// or one of full links only, stays byte for byte as copied).
void RelocateCopiedMap(const std::string& from, const std::string& copy) {
  std::string bytes;
  if (is_url(copy.c_str()) || !xvt_fsys_read_file(copy.c_str(), &bytes)) return;
  MapEditor ed;
  MapFileParse(&ed, bytes, false, nullptr);
  bool changed = false;
  for (MapShape& shape : ed.shapes) {
    const std::string& u = shape.url;
    if (u.empty() || u[0] == '#' || url_has_scheme(u.c_str())) continue;
    std::string frag;
    std::string full = UrlResolveString(u.c_str(), from.c_str(), nullptr, &frag);
    if (u.find('#') != std::string::npos) full += "#" + frag;
    if (full.empty() || full == u) continue;
    shape.url = full;
    changed = true;
  }
  if (!changed) return;
  // The size lines stay as the file had them: written only when read.
  const bool sized = ed.mapWidth > 0 || ed.mapHeight > 0;
  const std::string text = MapFileWrite(&ed, sized ? -1 : 0, 0);
  if (!xvt_fsys_write_file_atomic(copy.c_str(), text.data(), text.size()))
    xvt_dm_post_error("Can't relocate the links of %.80s", copy.c_str());
}

// Copies the resource a value names beside the new page; the value becomes
// the copy's name. 1 copied (or copied before), 0 left as it was, -1 cancel.
int SaveAsCopyResource(std::string* value, LinkRelocation& c) {
  std::string frag;
  const std::string resolved = UrlResolveString(value->c_str(), c.oldBase.c_str(), nullptr, &frag);
  if (const char* done = nvlist_get(c.saved, resolved.c_str())) {
    *value = Escaped(path_basename(done));
    return 1;
  }
  std::string name;
  const int r = SaveAsLocalName(resolved, c, &name);
  if (r <= 0) return r;
  if (name != resolved && !CopyURL(resolved.c_str(), name.c_str(), c.window).Ok()) {
    // A copy that failed keeps the link to the original, which still works.
    xvt_dm_post_error("Can't copy %.80s to %.80s", resolved.c_str(), name.c_str());
    return 0;
  }
  if (name != resolved) {
    const char* mime = mime_type_of(resolved.c_str());
    if (mime && skip_prefix(kMapMimeType, mime)) RelocateCopiedMap(resolved, name);
  }
  c.saved = nvlist_add(c.saved, resolved.c_str(), name.c_str(), 0, 1);
  *value = Escaped(path_basename(name.c_str()));
  return 1;
}

// The kind a parameter's value takes from its element's TYPE; -1 never changes.
int ParamKind(const char* attrs, int code, const char* name) {
  char type[128];
  if (!html_attr(attrs, code, type, sizeof type, "TYPE")) return std::strcmp(name, "VALUE") == 0 ? -1 : kLinkPage;
  if (skip_prefix("image/", type)) return kLinkImage;
  if (skip_prefix("application/java", type)) return kLinkCode;
  return kLinkPage;
}

// The relocated value, or the same text when nothing changes; -1 cancel.
int RelocateValue(int code, int kind, std::string* v, LinkRelocation& c) {
  if (kind < 0 || (!v->empty() && (*v)[0] == '#')) return 0;
  if (c.publish) {
    if (v->empty() || url_has_scheme(v->c_str()) || std::string(path_basename(v->c_str())) == *v) return 0;
    if (c.onlyDotSlash && (*v)[0] != '.' && (*v)[0] != '/') return 0;
    std::string frag;
    std::string resolved = UrlResolveString(v->c_str(), c.oldBase.c_str(), nullptr, &frag);
    if (v->find('#') != std::string::npos) resolved += "#" + frag;
    *v = Escaped(resolved);
    return 1;
  }
  const int m = c.imageMode;
  const bool isUrl = is_url(v->c_str()) != 0;
  const bool copyKind = kind == kLinkImage || kind == kLinkFrame;
  // An image map file goes with the page that uses it.
  const char* mime = code == TAG_A && !v->empty() ? mime_type_of(v->c_str()) : nullptr;
  const bool copy = (copyKind && ((m == kSaveImagesRelative && !isUrl && !c.sameFolder) || m == kSaveImagesAll)) ||
                    (mime && !c.sameFolder && !c.writesBase && skip_prefix("application/x-wendmap", mime));
  if (copy) return SaveAsCopyResource(v, c);
  const bool full = (kind == kLinkPage && c.linksFull) || (kind == kLinkImage && m == kSaveImagesNone && c.linksFull) ||
                    (kind == kLinkCode && c.appletsFull);
  if (full && !isUrl) {
    if (code == TAG_APPLET && v->empty()) {
      // An applet without a code base finds its code in the old page's folder.
      const size_t slash = c.oldBase.rfind('/');
      *v = Escaped(slash == std::string::npos ? c.oldBase : c.oldBase.substr(0, slash + 1));
      return 1;
    }
    std::string frag;
    std::string resolved = UrlResolveString(v->c_str(), c.oldBase.c_str(), nullptr, &frag);
    if (v->find('#') != std::string::npos) resolved += "#" + frag;
    *v = Escaped(resolved);
    return 1;
  }
  if (c.rebase && kind >= 0 && (!v->empty() || code == TAG_APPLET) && !url_has_scheme(v->c_str())) {
    // An applet without a code base finds its code in the old page's folder.
    const size_t slash = c.oldBase.rfind('/');
    const std::string oldDir = slash == std::string::npos ? "" : c.oldBase.substr(0, slash + 1);
    char* full = v->empty() ? (oldDir.empty() ? nullptr : mystrdup(oldDir.c_str()))
                            : UrlResolveDup(v->c_str(), c.oldBase.c_str(), nullptr);
    char* rel = full ? UrlMakeRelative(full, c.newUrl.c_str(), c.newBase.empty() ? nullptr : c.newBase.c_str()) : nullptr;
    const bool moved = rel && *v != rel;
    if (moved) *v = rel;
    myfree(rel);
    myfree(full);
    if (moved) return 1;
  }
  if (url_has_scheme(v->c_str()) || !c.miniWeb || !FileNameInvalidAny(v->c_str(), c.miniWeb, nullptr, 0)) return 0;
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s", v->c_str());
  FileNameFix(buf, sizeof buf, c.miniWeb, nullptr, kind == kLinkPage ? 1 : 0);
  *v = Escaped(buf);
  return 1;
}

// The tag's attribute text with its links relocated; false when nothing
// changed. The changed tag has every link attribute it holds written again
// after the others, in the table's order.
bool RelocateTag(int code, const char* attrs, LinkRelocation& c, std::string* out, const LinkRow* row = nullptr) {
  if (!row) row = RowOf(code);
  if (!row) return false;
  std::string values[4];
  bool present[4] = {}, changed = false;
  for (int k = 0; k < 4 && row->attrs[k].name && !c.cancelled; ++k) {
    const LinkAttr& a = row->attrs[k];
    char buf[1025];
    present[k] = html_attr(attrs ? attrs : "", code, buf, sizeof buf, a.name) != 0;
    if (!present[k] && code == TAG_APPLET) {
      buf[0] = 0;
      present[k] = true;  // an applet without a code base counts as an empty one
    } else if (!present[k]) {
      continue;
    }
    values[k] = buf;
    const int kind = a.kind == kLinkParam ? ParamKind(attrs ? attrs : "", code, a.name) : a.kind;
    const int r = RelocateValue(code, kind, &values[k], c);
    if (r < 0) c.cancelled = true;
    if (r > 0) changed = true;
  }
  if (!changed) return false;
  std::string text = attrs ? attrs : "";
  for (int k = 0; k < 4 && row->attrs[k].name; ++k) text = edit_text::AttrsWith(code, text.c_str(), row->attrs[k].name, nullptr);
  for (int k = 0; k < 4 && row->attrs[k].name; ++k)
    if (present[k] && !(code == TAG_APPLET && values[k].empty()))
      text = edit_text::AttrsWith(code, text.c_str(), row->attrs[k].name, values[k].c_str());
  *out = text;
  return true;
}

void SetParaText(Para* p, const std::string& s) {
  if (!p->text || s.size() >= p->capacity) {
    const size_t cap = s.size() + 6;
    char* t = static_cast<char*>(myalloc(cap + 1));
    myfree(p->text);
    p->text = t;
    p->capacity = static_cast<uint16_t>(cap);
  }
  std::memcpy(p->text, s.data(), s.size());
  p->text[s.size()] = 0;
  p->length = static_cast<uint16_t>(s.size());
}

// Relocates the tag items of a text in place; false when none changed.
bool RelocateItems(std::string* t, LinkRelocation& c) {
  bool changed = false;
  for (size_t i = 0; i < t->size() && !c.cancelled;) {
    const size_t n = static_cast<size_t>(edit_text::UnitLen(*t, i));
    std::string relocated;
    if (edit_text::IsItem(*t, i) && !edit_text::IsEnd(*t, i) &&
        RelocateTag(static_cast<unsigned char>((*t)[i + 3]), t->substr(i + 4, n - 4).c_str(), c, &relocated)) {
      const std::string item = edit_text::StartItem(static_cast<unsigned char>((*t)[i + 3]), relocated.c_str());
      t->replace(i, n, item);
      changed = true;
      i += item.size();
      continue;
    }
    i += n;
  }
  return changed;
}

// Relocates the tag items of one paragraph's text, each changed item
// recorded for undo.
void RelocateParaItems(DocInfo* doc, Para* p, LinkRelocation& c) {
  if (!p->text) return;
  std::string t(p->text, p->length);
  for (size_t i = 0; i < t.size() && !c.cancelled;) {
    const size_t n = static_cast<size_t>(edit_text::UnitLen(t, i));
    if (!edit_text::IsItem(t, i) || edit_text::IsEnd(t, i)) {
      i += n;
      continue;
    }
    const int code = static_cast<unsigned char>(t[i + 3]);
    const std::string oldItem = t.substr(i, n);
    const std::string attrs(oldItem, 4);
    std::string relocated;
    if (!RelocateTag(code, attrs.c_str(), c, &relocated)) {
      i += n;
      continue;
    }
    const std::string item = edit_text::StartItem(code, relocated.c_str());
    if (t.size() - n + item.size() > static_cast<size_t>(kParaTextMax)) {
      i += n;
      continue;
    }
    t.replace(i, n, item);
    SetParaText(p, t);
    UndoRecordTagEdit(doc, false, p->id, static_cast<int32_t>(i), p->id, static_cast<int32_t>(i + item.size()),
                      SavedCopy(oldItem.data(), oldItem.size()));
    doc->flags2 |= kDoc2ImageRenamesPending;
    c.rewritten = true;
    i += item.size();
  }
}

// The head's LINK items and the frameset's FRAME items, each change
// recorded for undo.
void RelocateHeadAndFrames(DocInfo* doc, LinkRelocation& c) {
  for (int i = 0; doc->links && doc->links[i] && !c.cancelled; ++i) {
    std::string relocated;
    if (!RelocateTag(TAG_LINK, doc->links[i], c, &relocated, &kHeadLinkRow)) continue;
    UndoPush(doc, false, kUndoHeadItem, i, 0, i, 0, SavedCopy(doc->links[i]), nullptr);
    myfree(doc->links[i]);
    doc->links[i] = mystrdup(relocated.c_str());
    c.rewritten = true;
  }
  if (!doc->framesetText || c.cancelled) return;
  const std::string old(doc->framesetText, static_cast<size_t>(html_text_len(doc->framesetText)));
  std::string t = old;
  if (!RelocateItems(&t, c)) return;
  UndoPush(doc, false, kUndoFramesetText, 0, 0, 0, 0, SavedCopy(old.data(), old.size()), nullptr);
  myfree(doc->framesetText);
  doc->framesetText = mystrndup(t.data(), t.size());
  c.rewritten = true;
}

// Every paragraph's own tag and tag items in document order, then BODY.
void RelocatePage(DocInfo* doc, LinkRelocation& c) {
  for (Para* p = doc->root; p && !c.cancelled;) {
    std::string relocated;
    if (RelocateTag(p->code, p->Attrs(), c, &relocated)) {
      UndoPush(doc, false, kUndoParaAttrs, p->id, 0, p->id, 0, SavedCopy(p->Attrs()), nullptr);
      myfree(p->Attrs());
      p->SetAttrs(relocated.empty() ? nullptr : mystrdup(relocated.c_str()));
      c.rewritten = true;
    }
    RelocateParaItems(doc, p, c);
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  std::string relocated;
  if (!c.cancelled && doc->bodyAttrs && RelocateTag(TAG_BODY, doc->bodyAttrs, c, &relocated)) {
    UndoPush(doc, false, kUndoParaAttrs, kBodyAttrsId, 0, kBodyAttrsId, 0, SavedCopy(doc->bodyAttrs), nullptr);
    myfree(doc->bodyAttrs);
    doc->bodyAttrs = mystrdup(relocated.c_str());
    c.rewritten = true;
  }
}

// Drops a BASE (HREF or TARGET) from the page, recorded so that a failed
// save brings it back.
void DropBase(DocInfo* doc, char** field, int32_t id) {
  if (!*field) return;
  UndoPush(doc, false, kUndoParaAttrs, id, 0, id, 0, SavedCopy(*field), nullptr);
  myfree(*field);
  *field = nullptr;
}

void RevertRecord(DocInfo* doc, UndoRecord* r) {
  switch (r->kind) {
    case kUndoGroup:
      for (UndoRecord* g = r->group; g; g = g->next) RevertRecord(doc, g);
      break;
    case kUndoTagEdit: {
      Para* p = DocFindPara(doc, r->startId);
      if (!p || p->id != r->startId || !p->text || r->endOffset > p->length || r->startOffset > r->endOffset) {
        ReportInternalError("UndoSaveAs: paragraph gone");
        break;
      }
      const std::string saved(r->saved ? r->saved : "", static_cast<size_t>(html_text_len(r->saved ? r->saved : "")));
      std::string t(p->text, p->length);
      const std::string removed = t.substr(static_cast<size_t>(r->startOffset),
                                           static_cast<size_t>(r->endOffset - r->startOffset));
      t.replace(static_cast<size_t>(r->startOffset), removed.size(), saved);
      SetParaText(p, t);
      ViewsShiftObjectOffsets(doc, p->id, r->startOffset, r->startOffset + static_cast<int32_t>(saved.size()),
                              removed.c_str());
      break;
    }
    case kUndoParaAttrs: {
      char* value = r->saved && *r->saved ? mystrdup(r->saved) : nullptr;
      if (r->startId == kBodyAttrsId || r->startId == kBaseHrefId || r->startId == kBaseTargetId) {
        char** field = r->startId == kBodyAttrsId ? &doc->bodyAttrs
                       : r->startId == kBaseHrefId ? &doc->baseHref
                                                   : &doc->baseTarget;
        myfree(*field);
        *field = value;
        break;
      }
      Para* p = DocFindPara(doc, r->startId);
      if (!p || p->id != r->startId) {
        myfree(value);
        ReportInternalError("UndoSaveAs: paragraph gone");
        break;
      }
      myfree(p->Attrs());
      p->SetAttrs(value);
      break;
    }
    case kUndoHeadItem: {
      int n = 0;
      while (doc->links && doc->links[n]) ++n;
      if (r->startId < 0 || r->startId >= n) {
        ReportInternalError("UndoSaveAs: head item gone");
        break;
      }
      myfree(doc->links[r->startId]);
      doc->links[r->startId] = mystrdup(r->saved ? r->saved : "");
      break;
    }
    case kUndoFramesetText: {
      const char* saved = r->saved ? r->saved : "";
      myfree(doc->framesetText);
      doc->framesetText = mystrndup(saved, static_cast<size_t>(html_text_len(saved)));
      break;
    }
    default:
      ReportInternalError("UndoSaveAs: Can't get here");
      break;
  }
}

// Relocates every tag of the page for the context, the rewrites folded
// into one undo step; whether anything changed.
bool RelocateWholePage(DocInfo* page, LinkRelocation& c) {
  UndoRecord* since = page->undoList;
  RelocateHeadAndFrames(page, c);
  RelocatePage(page, c);
  nvlist_free(c.saved);
  c.saved = nullptr;
  if (!c.rewritten) return false;
  page->flags |= kDocSaveAsRewrite;
  UndoGroupSince(page, false, since);
  for (View* v = page->views; v; v = v->nextView) v->needsFormat = true;
  DocFormatPendingViews(page);
  return true;
}

}  // namespace

// Whether a fragment holds a link that a move to another folder concerns:
// an A HREF, FORM ACTION, IMG SRC or APPLET CODEBASE without a scheme (a
// bare "#name" never changes), or an APPLET without a CODEBASE.
bool TextHasRelLinks(const std::string& t) {
  for (size_t i = 0; i < t.size();) {
    const size_t n = static_cast<size_t>(edit_text::UnitLen(t, i));
    if (edit_text::IsItem(t, i) && !edit_text::IsEnd(t, i)) {
      const int code = static_cast<unsigned char>(t[i + 3]);
      const char* name = code == TAG_A ? "HREF" : code == TAG_FORM ? "ACTION" : code == TAG_IMG ? "SRC"
                         : code == TAG_APPLET ? "CODEBASE" : nullptr;
      if (name) {
        const std::string attrs = t.substr(i + 4, n - 4);
        char value[1025];
        if (!html_attr(attrs.c_str(), code, value, sizeof value, name)) {
          if (code == TAG_APPLET) return true;
        } else if (value[0] && value[0] != '#' && !url_has_scheme(value)) {
          return true;
        }
      }
    }
    i += n ? n : 1;
  }
  return false;
}

bool RelocateTextLinks(View* view, std::string* text, const char* sourceUrl, const char* sourceBase) {
  DocInfo* doc = view ? view->doc : nullptr;
  if (!text || !doc || !doc->url || !sourceUrl || !*sourceUrl || path_same_dir_strict(sourceUrl, doc->url) ||
      !TextHasRelLinks(*text))
    return true;
  bool linksFull = false, appletsFull = false;
  const int mode = SaveOptionsAsk(&linksFull, &appletsFull);
  if (mode < 0) return false;
  LinkRelocation c;
  c.imageMode = mode;
  c.linksFull = linksFull;
  c.appletsFull = appletsFull;
  c.oldBase = sourceBase && *sourceBase ? sourceBase : sourceUrl;
  c.newUrl = doc->url;
  c.newBase = doc->baseHref ? doc->baseHref : "";
  c.miniWeb = doc->miniWeb;
  c.window = view;
  c.rebase = true;
  // A cancel while copying a picture ends the relocation; what was done
  // so far stays and the fragment still goes in.
  RelocateItems(text, c);
  nvlist_free(c.saved);
  return true;
}

int PageWalkTags(DocInfo* page, PageTagFn fn, void* data, const PageTagRange* range) {
  if (!page || !fn) return 1;
  bool inside = !range;
  for (Para* p = page->root; p;) {
    const bool first = range && p->id == range->firstId;
    if (first) inside = true;
    const bool last = range && p->id == range->lastId;
    if (inside) {
      const char* attrs = p->Attrs();
      if (!fn(page, p, p->code, attrs ? static_cast<int>(std::strlen(attrs)) : 0, attrs ? attrs : "", data)) return 0;
      const int32_t from = first ? range->firstOffset : 0;
      int32_t off = from;
      while (p->text && off < p->length) {
        if (last && off >= range->lastOffset) break;
        const char* item = p->text + off;
        if (static_cast<unsigned char>(*item) != kTagByte) {
          ++off;
          continue;
        }
        const int len = html_item_len(item);
        // The callback may grow the text: the walk goes on from the same
        // offset past the (possibly new) item.
        if (!fn(page, p, html_item_code(item), html_item_attr_len(item), item + 4, data)) return 0;
        if (!p->text || off >= p->length) break;
        const int now = html_item_len(p->text + off);
        off += now > 0 ? now : (len > 0 ? len : 1);
      }
    }
    if (last) return 1;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  if (!range && page->bodyAttrs)
    if (!fn(page, nullptr, TAG_BODY, static_cast<int>(std::strlen(page->bodyAttrs)), page->bodyAttrs, data)) return 0;
  return 1;
}

bool PageRelocateLinks(DocInfo* page, const char* newUrl, MiniWebDoc* miniWeb, int imageMode, bool linksFull,
                       bool appletsFull) {
  if (!page || !newUrl || !*newUrl) return false;
  LinkRelocation c;
  c.window = page->views;
  c.miniWeb = miniWeb;
  c.oldBase = page->baseHref && *page->baseHref ? page->baseHref : page->url ? page->url : "";
  c.newUrl = newUrl;
  c.sameFolder = path_same_dir_strict(c.oldBase.c_str(), newUrl) != 0;
  if (c.sameFolder) {
    if (imageMode == kSaveImagesRelative) imageMode = kSaveImagesNone;
    linksFull = appletsFull = false;
  }
  c.imageMode = imageMode;
  c.linksFull = linksFull;
  c.appletsFull = appletsFull;
  c.saved = nvlist_new(newUrl, nullptr, 4);
  return RelocateWholePage(page, c);
}

bool PageAbsolutizeDirLinks(const char* url, DocInfo* page, bool onlyDotSlash) {
  if (!page || !page->url) return false;
  LinkRelocation c;
  c.publish = true;
  c.onlyDotSlash = onlyDotSlash;
  c.oldBase = page->url;
  char buf[1024];
  c.newUrl = path_sibling(url && *url ? url : page->url, "a", buf, sizeof buf);
  return RelocateWholePage(page, c);
}

char* AttrAppend(char* buf, const char* attrs, int length, int code, const char* name) {
  if (!buf || !name) return buf;
  char value[1025];
  if (!html_find_attr(attrs, length, code, value, sizeof value, name, nullptr)) return buf;
  std::string text = *value ? edit_text::AttrsWith(code, "", name, value) : std::string(name);
  if (text.empty() || text[0] != ' ') text.insert(text.begin(), ' ');
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  return buf + text.size();
}

void UndoSaveAsTop(DocInfo* page) {
  if (!page || !page->undoList) return;
  UndoRecord* r = page->undoList;
  page->undoList = r->next;
  r->next = nullptr;
  RevertRecord(page, r);
  UndoFreeChain(r);
  for (View* v = page->views; v; v = v->nextView) v->needsFormat = true;
}

DocInfo* PageSaveWithLinks(DocInfo* page, const char* newUrl, int imageMode, bool linksFull, bool appletsFull,
                           bool useBase, View* window, bool relink, MiniWebDoc* miniWeb) {
  if (!page || !newUrl || !*newUrl) return nullptr;
  DocServices& s = DocServicesGet();
  UndoRecord* since = page->undoList;
  std::string target = newUrl;
  const bool mailto = skip_prefix("mailto:", newUrl) != nullptr;
  if (mailto) MailtoReplyWarning(newUrl);
  page->flags &= ~kDocSaveAsRewrite;
  bool moved = false;
  LinkRelocation c;
  c.window = window;
  c.miniWeb = mailto ? nullptr : miniWeb;
  if (mailto) {
    moved = true;
    imageMode = kSaveImagesNone;
    linksFull = false;
  } else if (!page->url || url_compare(newUrl, page->url) != 0) {
    moved = true;
    // A relink writes the page it was asked to write: the rename behind it
    // has settled where pages go.
    DocInfo* other = relink ? nullptr : PageFind(newUrl, nullptr, nullptr);
    if (other && other != page) {
      if (!other->views || !((other->flags & kDocModified) || PageHasLiveView(other))) PageClose(other);
      other = PageFind(newUrl, nullptr, nullptr);
      if (other && other != page) {
        MsgAlreadyOpen(newUrl);
        if (page->flags2 & kDoc2SaveWithLinks) return nullptr;
      }
    } else if (!relink) {
      // An existing file is replaced, renamed around or kept, as the user says.
      for (;;) {
        XvtFileAttr attr;
        if (is_url(target.c_str()) || !xvt_fsys_get_file_attr(target.c_str(), &attr) || !attr.exists) break;
        const int answer = AskFileExistsRename(target.c_str());
        if (answer == 1) break;
        if (answer != 3) return nullptr;
        char name[101];
        std::snprintf(name, sizeof name, "%s", path_basename(target.c_str()));
        if (!PromptRename(name, sizeof name) || !*name) return nullptr;
        char buf[1024];
        target = path_sibling(target.c_str(), name, buf, sizeof buf);
      }
    }
  }
  if (!mailto && !c.miniWeb && s.miniWebContaining) c.miniWeb = s.miniWebContaining(target.c_str());
  // Local paths have no URL a server could reach.
  if (page->url && !is_url(page->url) && is_url(target.c_str()) && linksFull) {
    if (AskLeaveLinksRelative() != 1) return nullptr;
    linksFull = appletsFull = false;
  }
  c.oldBase = page->url ? page->url : "";
  if (page->baseHref && (imageMode != kSaveImagesNone || linksFull || appletsFull)) {
    c.oldBase = page->baseHref;
    DropBase(page, &page->baseHref, kBaseHrefId);
    DropBase(page, &page->baseTarget, kBaseTargetId);
    c.rewritten = true;
    moved = true;
  }
  c.newUrl = target;
  c.sameFolder = path_same_dir_strict(c.oldBase.c_str(), target.c_str()) != 0;
  if (c.sameFolder) {
    if (imageMode == kSaveImagesRelative) imageMode = kSaveImagesNone;
    linksFull = appletsFull = false;
  }
  c.imageMode = imageMode;
  c.linksFull = linksFull;
  c.appletsFull = appletsFull;
  c.writesBase =
      mailto || (!c.miniWeb && moved && is_url(c.oldBase.c_str()) && !c.sameFolder && !relink && useBase);
  if (moved && (imageMode != kSaveImagesNone || linksFull || appletsFull || c.miniWeb) && !c.sameFolder) {
    page->flags |= kDocLoading;  // temporarily locked while its save runs
    c.saved = nvlist_new(target.c_str(), nullptr, 4);
    RelocateHeadAndFrames(page, c);
    RelocatePage(page, c);
    nvlist_free(page->imageRenames);
    page->imageRenames = c.saved;
    c.saved = nullptr;
    if (c.rewritten) {
      page->flags |= kDocSaveAsRewrite;
      UndoGroupSince(page, false, since);
      for (View* v = page->views; v; v = v->nextView) v->needsFormat = true;
    }
  } else if (c.rewritten) {
    page->flags |= kDocSaveAsRewrite;
    UndoGroupSince(page, false, since);
  }
  PageSaveToURL(page, target.c_str(), c.writesBase ? 1 : 0, 1, window, 0);
  page->flags &= ~kDocLoading;
  if (c.rewritten) DocFormatPendingViews(page);
  return page;
}
