// Applets of page views: the placeholder child windows the Java process
// puts applet windows into, the applet inline objects, their messages on
// the wire, the windows kept across a re-layout, and the replies that act
// on a view (a new size, a page to show).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "applets/applets.h"
#include "applets/applets_internal.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "document/page.h"
#include "html/para.h"
#include "document/urls.h"
#include "forms/forms.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_win.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/edit_internal.h"
#include "view/history.h"
#include "view/inline_object.h"
#include "view/position.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// A placeholder window: its view and the id it has on the wire (kept, so
// the messages of a window the pane took with it still name it).
struct Placeholder {
  XvtWindow win = NULL_WIN;
  // Null for a detached applet's window, and for a page applet whose view ViewGone has cleared.
  View* view = nullptr;
  // Fixed when the window is created. It is looked up through this table, so a message that names
  // a window has to be sent before its record is erased; afterwards the handle reads as 0.
  uint32_t handle = 0;
};
std::vector<Placeholder> placeholders;
// Shared by page and detached windows, so their table handles don't collide: the first is
// 0x40000000 | 1 = 0x40000001.
uint32_t nextIndexHandle = 1;

// The saved applet windows of a view (View::applets).
struct AppletWindowEntry {
  // NULL_WIN marks a free slot, which ReleaseApplet fills again before it grows the list.
  XvtWindow win = NULL_WIN;
  // With offset, the key by which the next layout finds its window again; the pointer is compared
  // here, not followed.
  Para* para = nullptr;
  int32_t offset = 0;
};
using SavedList = std::vector<AppletWindowEntry>;

// The list is made on the first release of a started applet, so callers that pass make = false
// must expect null. The view owns it until ViewGone deletes it.
SavedList* Saved(View* view, bool make) {
  if (!view->applets && make) view->applets = new SavedList();
  return static_cast<SavedList*>(view->applets);
}

// The result points into the vector and is good only until a placeholder is added or erased.
Placeholder* PlaceholderOf(XvtWindow win) {
  for (Placeholder& p : placeholders)
    if (p.win == win) return &p;
  return nullptr;
}

bool IsItem(const char* p) { return p && static_cast<unsigned char>(p[0]) == kTagByte; }

// Checks the object's offset against the paragraph as it is now, and that an item still starts
// there. Callers must take null as "no markup to read".
const char* ObjectItem(const InlineObject* obj) {
  if (!obj->para || !obj->para->text || obj->offset < 0 || obj->offset >= obj->para->length) return nullptr;
  const char* p = obj->para->text + obj->offset;
  return IsItem(p) ? p : nullptr;
}

// The document's own URL wins over the view's; the result can be null when neither is set.
const char* PageUrlOf(const View* view) {
  if (view->doc && view->doc->url) return view->doc->url;
  return view->pageUrl;
}
const char* PageBaseOf(const View* view) { return view->doc ? view->doc->baseHref : nullptr; }

// "file:" in front of a local path.
std::string AsUrl(const char* s) {
  // Null gives an empty string rather than a bare "file:"; "/tmp/a.html" becomes
  // "file:/tmp/a.html".
  if (!s) return "";
  if (is_url(s)) return s;
  return std::string("file:") + s;
}

// Reads up to size characters; the extra byte is for the terminator. A missing attribute and an
// empty one both return "", so callers that must tell them apart pass present.
std::string Attr(const char* item, const char* name, int size, bool* present = nullptr) {
  std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
  const bool found = html_item_attr(item, buf.data(), size + 1, name) != 0;
  if (present) *present = found;
  return found ? buf.data() : "";
}

int SizeAttr(const char* item, const char* name, int dflt) {
  bool present = false;
  const std::string v = Attr(item, name, 49, &present);
  if (!present) return dflt;
  // Text that does not start with a number counts as 0 and is raised to 1, "50%" gives 50, and
  // 99999 is cut to 32000. The default is for a missing attribute, not for a bad one.
  const int n = std::atoi(v.c_str());
  return std::clamp(n, 1, 32000);
}

// Also paints the detached window, which is created with 0 as its data instead of a view; without
// a view and document the box is white.
long PlaceholderEvent(XvtWindow win, XvtEvent* ev) {
  if (ev->type == E_UPDATE) {
    XvtRect r;
    xvt_vobj_get_client_rect(win, &r);
    View* view = ViewFromData(reinterpret_cast<void*>(xvt_vobj_get_data(win)));
    XvtCBrush brush;
    brush.color = static_cast<XvtColor>(view && view->doc ? view->doc->bgColor : XVT_COLOR_WHITE);
    xvt_dwin_set_cbrush(win, &brush);
    XvtCPen pen;
    xvt_dwin_set_cpen(win, &pen);
    // A box with a cross, until the applet's own window covers it.
    xvt_dwin_draw_rect(win, &r);
    // Points are given row first, then column. The far corner is one less than bottom and right so
    // that the diagonals end inside the box.
    xvt_dwin_draw_set_pos(win, XvtPoint{r.top, r.left});
    xvt_dwin_draw_line(win, XvtPoint{static_cast<short>(r.bottom - 1), static_cast<short>(r.right - 1)});
    xvt_dwin_draw_set_pos(win, XvtPoint{static_cast<short>(r.bottom - 1), r.left});
    xvt_dwin_draw_line(win, XvtPoint{r.top, static_cast<short>(r.right - 1)});
  }
  return 0;
}

// View id 1 and handle 0x2a give "Stop: 0x1 0x2a". The window must still have its placeholder
// record, so this comes before AppletWindowDestroy.
void SendPair(const char* keyword, View* view, XvtWindow win) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s: 0x%lx 0x%lx\n", keyword, static_cast<unsigned long>(AppletViewId(view)),
                static_cast<unsigned long>(AppletWindowHandle(win)));
  AppletSend(buf);
}

// Every applet object of the view, in tree order.
template <typename F>
void ForEachApplet(vpara* vp, F&& f) {
  // Siblings are walked by the loop and children by recursion. f gets a pointer into the objects
  // array, so it may change an object but must not add or remove any.
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i)
      if (vp->objects[i].kind == kObjApplet) f(vp, &vp->objects[i]);
    ForEachApplet(vp->firstChild, f);
  }
}

// The page view's release of one applet object: a running applet is
// stopped and its window kept for the next layout; one not running goes.
void ReleaseApplet(View* view, InlineObject* obj) {
  XvtWindow win = obj->nativeControl;
  // The object gives the window up first: from here it belongs to the saved list or is destroyed,
  // and a second release finds nothing to do.
  obj->nativeControl = NULL_WIN;
  if (!win) return;
  if (obj->flags & kObjStarted) {
    AppletSendStop(view, win);
    if (xvt_vobj_is_valid(win)) xvt_vobj_set_visible(win, false);
    SavedList* list = Saved(view, true);
    auto it = std::find_if(list->begin(), list->end(), [](const AppletWindowEntry& e) { return !e.win; });
    if (it == list->end()) {
      list->push_back({win, obj->para, obj->offset});
    } else {
      *it = {win, obj->para, obj->offset};
    }
  } else {
    // No Destroy message is needed: an applet that is not started was never announced with Init.
    AppletWindowDestroy(win);
  }
}

// A view going away: its kept windows are destroyed and its id forgotten.
void ViewGone(View* view) {
  // Has to run before AppletViewForget: the Destroy messages carry the view's id, and asking for
  // it after it was forgotten would hand out a new one.
  AppletDestroySaved(view);
  delete Saved(view, false);
  view->applets = nullptr;
  // The records stay, without their view, because the windows' handles are still looked up in
  // them.
  for (Placeholder& p : placeholders)
    if (p.view == view) p.view = nullptr;
  AppletViewForget(view);
}

}  // namespace

uint32_t AppletWindowHandle(XvtWindow win) {
  if (Placeholder* p = PlaceholderOf(win)) return p->handle;
  return 0;
}

// Builds one line in a fixed field order: view id, window handle, document base, background
// colour, CODE, resolved CODEBASE, width, height, NAME, then the parameters. item must point into
// the paragraph's text, since the parameters are read from beyond its end.
std::string AppletInitLine(View* view, const char* item, uint32_t viewId, uint32_t handle, int width,
                           int height) {
  auto quoted = [](const std::string& s) { return "\"" + s + "\" "; };
  char num[40];
  std::string line = "Init: ";
  std::snprintf(num, sizeof num, "0x%lx 0x%lx ", static_cast<unsigned long>(viewId),
                static_cast<unsigned long>(handle));
  line += num;
  const char* page = PageUrlOf(view);
  const char* base = PageBaseOf(view);
  line += quoted(AsUrl(base && *base ? base : (page ? page : "")));
  // The 32-bit step keeps a colour with its top bit set from being sign-extended where long is 64
  // bits.
  std::snprintf(num, sizeof num, "0x%lx ",
                static_cast<unsigned long>(static_cast<uint32_t>(view->doc ? view->doc->bgColor : 0xffffff)));
  line += num;
  line += quoted(Attr(item, "CODE", 599));
  bool hasBase = false;
  std::string codebase = Attr(item, "CODEBASE", 499, &hasBase);
  // An applet without CODEBASE loads from the directory of its page or base; an attribute that is
  // present but empty is passed on as it is.
  if (!hasBase) codebase = ".";
  char resolved[500], frag[100];
  UrlResolve(codebase.c_str(), page, base, resolved, frag, sizeof resolved, sizeof frag);
  line += quoted(AsUrl(resolved));
  std::snprintf(num, sizeof num, "%d %d ", width, height);
  line += num;
  line += quoted(Attr(item, "NAME", 599));
  // The PARAM items right after the APPLET item, white space between.
  const char* p = item + html_item_len(item);
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    // The first thing that is neither white space nor a PARAM item ends the list, so parameters
    // after other text are not sent.
    if (!IsItem(p) || html_item_code(p) != TAG_PARAM) break;
    bool hasName = false, hasRef = false, hasValue = false;
    const std::string name = Attr(p, "NAME", 91, &hasName);
    std::string value = Attr(p, "VALUEREF", 499, &hasRef);
    // VALUEREF wins over VALUE. A parameter with an empty value is sent as "", one without a name
    // or without either value is left out.
    if (!hasRef) value = Attr(p, "VALUE", 499, &hasValue);
    if (hasName && (hasRef || hasValue)) line += "\"" + name + "\"=\"" + value + "\" ";
    p += html_item_len(p);
  }
  line += "\n";
  return line;
}

void AppletSendInit(View* view, const char* item, XvtWindow win, int width, int height) {
  if (!view || !item) return;
  AppletSend(AppletInitLine(view, item, AppletViewId(view), AppletWindowHandle(win), width, height).c_str());
}
void AppletSendStart(View* view, XvtWindow win) { SendPair("Start", view, win); }
void AppletSendStop(View* view, XvtWindow win) { SendPair("Stop", view, win); }
void AppletSendReload(View* view, XvtWindow win) { SendPair("Reload", view, win); }
void AppletSendDestroy(View* view, XvtWindow win) { SendPair("Destroy", view, win); }

XvtWindow AppletWindowCreate(View* view, int width, int height, const char* item, bool sendInit) {
  if (!view || !view->win) return NULL_WIN;
  // Off the screen until the layout places it. Sizes from SizeAttr reach 32000 at most, and -9000
  // + 32000 = 23000 still fits a short.
  XvtRect r{-9000, -9000, static_cast<short>(-9000 + height), static_cast<short>(-9000 + width)};
  XvtWindow win = xvt_win_create(W_NO_BORDER, &r, "", 0, view->win, WSF_INVISIBLE, PlaceholderEvent,
                                 reinterpret_cast<XvtData>(view));
  if (!win) return NULL_WIN;
  Placeholder ph;
  ph.win = win;
  ph.view = view;
  ph.handle = xvt_vobj_get_native_id(win);
  // Where the display gives no ids, a table index names the window.
  if (!ph.handle) ph.handle = 0x40000000u | nextIndexHandle++;
  // Must come before AppletSendInit, which finds the handle in this table.
  placeholders.push_back(ph);
  // Without Init the window exists but the Java process does not know it; the flag makes
  // AppletStartPending send Init and Start later.
  if (sendInit) AppletSendInit(view, item, win, width, height);
  else if (view->topState) view->topState->pendingApplets = true;
  return win;
}

// Sends nothing itself. Callers that have announced the applet send Destroy first, while the
// handle can still be looked up.
void AppletWindowDestroy(XvtWindow win) {
  if (!win) return;
  placeholders.erase(std::remove_if(placeholders.begin(), placeholders.end(),
                                    [win](const Placeholder& p) { return p.win == win; }),
                     placeholders.end());
  // The record is removed even when the window has already been destroyed, so no stale entry is
  // left to match.
  if (!xvt_vobj_is_valid(win)) return;
  // The Java process's window outlives the placeholder: it ends on Destroy.
  xvt_win_detach_native_children(win);
  xvt_vobj_destroy(win);
}

void AppletDetachedReset();

// Drops the records without destroying the page windows; a detached window is destroyed by
// AppletDetachedReset.
void AppletPlaceholdersReset() {
  placeholders.clear();
  nextIndexHandle = 1;
  AppletDetachedReset();
}

// Reuses the window kept from the previous layout when paragraph and offset match, otherwise
// creates one from WIDTH and HEIGHT. Returns null when the view is in print mode or the object
// cannot be added.
InlineObject* AppletObjectCreate(View* view, vpara* vp, const char* item, const char* codeUrl) {
  if (!view || !vp || !vp->para || !item) return nullptr;
  // A printed or scaled view has no window for an applet.
  if (view->layoutFlags & kLayoutPrintMode) return nullptr;
  const int32_t offset = static_cast<int32_t>(item - vp->para->text);
  XvtWindow win = NULL_WIN;
  int width = 0, height = 0;
  bool started = false;
  if (SavedList* list = Saved(view, false)) {
    for (AppletWindowEntry& e : *list) {
      if (e.win && e.para == vp->para && e.offset == offset) {
        win = e.win;
        // Frees the slot, so the window now belongs to this object alone and AppletDestroySaved
        // will not destroy it.
        e = AppletWindowEntry();
        XvtRect r;
        // The size comes from the window, not from the markup, so a size the applet asked for
        // earlier survives the new layout.
        xvt_vobj_get_outer_rect(win, &r);
        width = r.right - r.left;
        height = r.bottom - r.top;
        // A kept applet was announced before: it gets Start again, but no second Init.
        started = true;
        break;
      }
    }
  }
  if (!win) {
    width = SizeAttr(item, "WIDTH", 40);
    height = SizeAttr(item, "HEIGHT", 20);
    const bool now = !AppletsHeldBack(view);
    win = AppletWindowCreate(view, width, height, item, now);
    started = win != NULL_WIN && now;
  }
  if (win) {
    // Follows Init for a new window; a held-back one gets neither until AppletStartAll.
    if (started) AppletSendStart(view, win);
    xvt_vobj_set_visible(win, true);
  }
  InlineObject* obj = InlineObjectAdd(view, vp, win, 0, -4000, -4000, width, height, height, 0, codeUrl, nullptr,
                                      kObjApplet, nullptr, vp, item);
  if (!obj) {
    if (win) {
      // Both messages need the placeholder record, so the window goes last.
      AppletSendStop(view, win);
      AppletSendDestroy(view, win);
      AppletWindowDestroy(win);
    }
    return nullptr;
  }
  if (started) obj->flags |= kObjStarted;
  InlineObjectSetBox(vp, obj, item, view);
  return obj;
}

void AppletStartAll(View* view) {
  if (!view) return;
  ForEachApplet(view->vparaRoot, [view](vpara*, InlineObject* o) {
    // Makes repeated calls harmless: an applet already running is not announced twice.
    if (o->flags & kObjStarted) return;
    const char* item = ObjectItem(o);
    if (!item || !o->nativeControl) return;
    // The object's width and height include the space on both sides: width 120 with hspace 10
    // gives the applet 100.
    AppletSendInit(view, item, o->nativeControl, o->width - 2 * o->hspace, o->height - 2 * o->vspace);
    o->flags |= kObjStarted;
    AppletSendStart(view, o->nativeControl);
  });
}

bool AppletsHeldBack(View* view) {
  if (!view) return false;
  if (view->doc && (view->doc->flags2 & kDoc2ShownPartial)) return true;
  return view->topState && view->topState->autoScrolling;
}

namespace {
// Starts the held-back applets of a view and of its frames; false when
// some view still holds its applets back.
bool StartUnheld(View* view) {
  bool all = true;
  if (AppletsHeldBack(view)) all = false;
  else AppletStartAll(view);
  // A null tree is fine, as the inner loop then does nothing. The stack holds first children still
  // to visit; siblings are followed by next.
  std::vector<FrameNode*> nodes{view->frameTree};
  while (!nodes.empty()) {
    FrameNode* n = nodes.back();
    nodes.pop_back();
    for (; n; n = n->next) {
      // The call stands before "&& all" so that one view still holding back does not keep the
      // later frames from being started. Skipping the view itself avoids endless recursion.
      if (n->view && n->view != view) all = StartUnheld(n->view) && all;
      if (n->firstChild) nodes.push_back(n->firstChild);
    }
  }
  return all;
}
}  // namespace

void AppletStartPending(View* view) {
  if (!view || !view->topState || !view->topState->pendingApplets) return;
  // The flag stays set while some frame is held back, so a later call tries again; applets started
  // meanwhile are skipped.
  if (StartUnheld(view)) view->topState->pendingApplets = false;
}

void AppletStopAll(View* view) {
  if (!view) return;
  // Every applet with a window is stopped before the first Reload or Destroy goes out.
  ForEachApplet(view->vparaRoot, [view](vpara*, InlineObject* o) {
    if (o->nativeControl) AppletSendStop(view, o->nativeControl);
  });
  std::vector<std::string> seen;
  ForEachApplet(view->vparaRoot, [view, &seen](vpara*, InlineObject* o) {
    if (!o->nativeControl) return;
    const std::string code = o->name ? o->name : "";
    // The first applet with a given name gets Reload and its repeats get Destroy: names A, A, B
    // send Reload, Destroy, Reload.
    if (std::find(seen.begin(), seen.end(), code) == seen.end()) {
      seen.push_back(code);
      AppletSendReload(view, o->nativeControl);
    } else {
      AppletSendDestroy(view, o->nativeControl);
    }
    AppletWindowDestroy(o->nativeControl);
    o->nativeControl = NULL_WIN;
    o->flags &= ~kObjStarted;
  });
}

void AppletDestroySaved(View* view) {
  if (!view) return;
  SavedList* list = Saved(view, false);
  if (!list) return;
  // The messages go out in a pass of their own, before the windows and the handles in their
  // records are removed. The emptied list stays with the view.
  for (AppletWindowEntry& e : *list)
    if (e.win) AppletSendDestroy(view, e.win);
  for (AppletWindowEntry& e : *list)
    if (e.win) AppletWindowDestroy(e.win);
  list->clear();
}

int AppletSavedCount(View* view) {
  SavedList* list = view ? Saved(view, false) : nullptr;
  if (!list) return 0;
  return static_cast<int>(std::count_if(list->begin(), list->end(), [](const AppletWindowEntry& e) { return e.win; }));
}

// A kept window is just resized off the screen. One in the current layout has its object's box
// changed and the paragraph laid out again, as for an edit.
void AppletResize(View* view, uint32_t handle, int width, int height) {
  // Sizes from another process are held to what a box can take.
  width = std::clamp(width, 1, 32000);
  height = std::clamp(height, 1, 32000);
  if (SavedList* list = Saved(view, false)) {
    for (AppletWindowEntry& e : *list) {
      if (e.win && AppletWindowHandle(e.win) == handle) {
        // For 100 by 50 this is top -250, left -300, bottom and right -200. The largest size
        // reaches -32200, still within a short.
        XvtRect r{static_cast<short>(-height - 200), static_cast<short>(-width - 200), -200, -200};
        xvt_vobj_move(e.win, &r);
        return;
      }
    }
  }
  vpara* foundVp = nullptr;
  InlineObject* found = nullptr;
  ForEachApplet(view->vparaRoot, [&](vpara* vp, InlineObject* o) {
    // The walk cannot stop early, so the test on found keeps the first match.
    if (!found && o->nativeControl && AppletWindowHandle(o->nativeControl) == handle) {
      found = o;
      foundVp = vp;
    }
  });
  if (!found) {
    std::fputs("Could not find applet to resize\n", stderr);
    return;
  }
  const char* item = ObjectItem(found);
  Para* para = found->para;
  if (!item || !para || !view->doc) return;
  // Kept apart from found, which may no longer be valid after the layout; paragraph and offset
  // find the new object below.
  const int32_t offset = found->offset;
  ViewSelection range;
  range.anchor.vp = range.end.vp = foundVp;
  range.anchor.offset = offset;
  range.end.offset = offset + html_item_len(item);
  range.anchor.flags = range.end.flags = kPosText;
  editInfo = EditInfo();
  editInfo.startId = para->id;
  // The old and new ends are equal because no text changes, only the size of the item.
  editInfo.oldEndOffset = editInfo.newEndOffset = para->length;
  ViewsNoteEdit(view->doc, &range);
  // The object's fields are 16 bits: 32000 with an hspace of 400 would be 32800 and is held to
  // 32767.
  found->width = static_cast<int16_t>(std::min(width + 2 * found->hspace, 32767));
  found->height = static_cast<int16_t>(std::min(height + 2 * found->vspace, 32767));
  InlineObjectSetBox(foundVp, found, item, view);
  ViewsRelayoutEdit(view->doc, &range);
  ViewsRedrawEdit(view->doc, &range, 0);
  // The layout may have rebuilt the paragraph's objects: place the one now there.
  vpara* vp = ViewFindVparaOfPara(view, para);
  if (InlineObject* now = vp ? InlineObjectFind(vp, offset) : nullptr) {
    if (now->nativeControl) FormControlPlace(view, now, view->scrollY, view->scrollX);
  }
}

// Goes back to a page already in the window's history when its URL matches exactly, and otherwise
// opens the URL.
void AppletShowPage(View* view, const char* url) {
  if (!view || !url) return;
  std::string target = url;
  // Local pages may be known by plain path, so "file:/tmp/a.html" is compared and opened as
  // "/tmp/a.html".
  if (target.size() >= 5 && strncasecmp(target.c_str(), "file:", 5) == 0) target.erase(0, 5);
  // The window's history, newest first.
  View* newest = view;
  while (newest->forward) newest = newest->forward;
  // If a page occurs more than once, its newest view is taken. When that is the view already
  // shown, nothing happens.
  for (View* v = newest; v; v = v->back) {
    const char* u = PageUrlOf(v);
    if (u && target == u) {
      if (v == view) return;
      // The form values are stashed while the view is still the one shown.
      FormStashValues(view);
      ViewReplace(v, view);
      return;
    }
  }
  // An applet of a page from a server may not have the program open the
  // user's local files.
  const char* page = PageUrlOf(view);
  const bool pageLocal = !page || !is_url(page) || strncasecmp(page, "file:", 5) == 0;
  // The prefix was removed above, so a local target is recognised here by not being a URL.
  if (!pageLocal && !is_url(target.c_str())) {
    DebugLog("Applets: a page from a server asked to show the local %s; refused\n", target.c_str());
    return;
  }
  OpenURL(target.c_str(), view, 0, 0, "Java Applet");
}

// ---- Hooks of the page view ----------------------------------------------------------

void AppletsInstallViewHooks() {
  // Starts from the installed hooks and replaces three, so those set by other code stay.
  InlineObjectHooks h = InlineObjectHooksGet();
  h.appletObjectCreate = AppletObjectCreate;
  h.appletRelease = ReleaseApplet;
  h.appletViewGone = ViewGone;
  InlineObjectHooksInstall(h);
}

// ---- Detached applets --------------------------------------------------------------------

namespace {

// There is one detached applet at a time. The record is owned here and freed when the window is
// destroyed or on reset.
struct Detached {
  XvtWindow win = NULL_WIN;
  NameValueList* record = nullptr;
  // Written with a "~" on the wire, which keeps these ids apart from view ids.
  uint32_t id = 0;
};
Detached current;
uint32_t nextDetachedId = 1;

void SendDetached(const char* keyword) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s: ~0x%lx 0x%lx\n", keyword, static_cast<unsigned long>(current.id),
                static_cast<unsigned long>(AppletWindowHandle(current.win)));
  AppletSend(buf);
}

long DetachedEvent(XvtWindow win, XvtEvent* ev) {
  if (ev->type == E_UPDATE) return PlaceholderEvent(win, ev);
  if (ev->type == E_CLOSE) {
    // Closing goes through the same path as a close from the program, so Stop and Destroy are sent
    // first.
    AppletDetachedClose(win);
    return 1;
  }
  // The comparison keeps the end of some other window from freeing the current applet's record.
  if (ev->type == E_DESTROY && current.win == win) {
    nvlist_free(current.record);
    current = Detached();
  }
  return 0;
}

}  // namespace

// Takes over record, even when no window can be created. Its name is the applet's code, its value
// the code base, and its entries the parameters.
void AppletDetachedOpen(NameValueList* record, int x, int y, int width, int height) {
  if (!record) return;
  // Must come before current is overwritten, since the closing messages take their id and window
  // from it.
  if (current.win) AppletDetachedClose(current.win);
  XvtRect r{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + height),
            static_cast<short>(x + width)};
  XvtWindow win = xvt_win_create(W_DOC, &r, record->name ? record->name : "", 0, xvt_app_get_screen_win(),
                                 WSF_CLOSE | WSF_INVISIBLE, DetachedEvent, 0);
  if (!win) {
    nvlist_free(record);
    return;
  }
  current.win = win;
  current.record = record;
  current.id = nextDetachedId++;
  Placeholder ph;
  ph.win = win;
  ph.handle = xvt_vobj_get_native_id(win);
  if (!ph.handle) ph.handle = 0x40000000u | nextIndexHandle++;
  placeholders.push_back(ph);
  XvtRect client;
  // The applet is told the size of the client area, not of the outer window.
  xvt_vobj_get_client_rect(win, &client);
  const char* codebase = record->value ? record->value : "";
  char buf[80];
  std::string line = "Init: ";
  std::snprintf(buf, sizeof buf, "~0x%lx 0x%lx ", static_cast<unsigned long>(current.id),
                static_cast<unsigned long>(ph.handle));
  line += buf;
  // Same field order as AppletInitLine, with the code base also standing in as document base, a
  // white background and, further on, an empty NAME.
  line += "\"" + std::string(codebase) + "\" 0xffffff ";
  line += "\"" + std::string(record->name ? record->name : "") + "\" ";
  line += "\"" + std::string(codebase) + "\" ";
  std::snprintf(buf, sizeof buf, "%d %d ", client.right - client.left, client.bottom - client.top);
  line += buf;
  line += "\"\" ";
  for (int i = 0; i < record->count; ++i) {
    const NameValue& nv = record->entries[i];
    line += "\"" + std::string(nv.name ? nv.name : "") + "\"=\"" + std::string(nv.value ? nv.value : "") + "\" ";
  }
  line += "\n";
  AppletSend(line.c_str());
  SendDetached("Start");
  xvt_vobj_set_visible(win, true);
}

void AppletDetachedClose(XvtWindow win) {
  if (!win || win != current.win) return;
  xvt_vobj_set_visible(win, false);
  SendDetached("Stop");
  // Sent while the placeholder record still gives the handle; the record and current are cleared
  // by DetachedEvent when the window is destroyed.
  SendDetached("Destroy");
  AppletWindowDestroy(win);
}

XvtWindow AppletDetachedWindow() { return current.win; }

void AppletDetachedReset() {
  if (current.win && xvt_vobj_is_valid(current.win)) xvt_vobj_destroy(current.win);
  // If destroying the window has already run DetachedEvent, record is null by now and is not freed
  // twice.
  if (current.record) nvlist_free(current.record);
  current = Detached();
  nextDetachedId = 1;
}

void AppletDetachedReply(const std::string& line) {
  // A page request ends the detached applet; other replies leave its window open. The prefix is
  // matched exactly, case included.
  if (line.compare(0, 6, "Page: ") == 0 && current.win) AppletDetachedClose(current.win);
}
