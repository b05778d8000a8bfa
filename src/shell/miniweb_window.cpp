// The MiniWeb window: the record behind each window, its three areas, the
// view modes and zoom ladder, the keys, and the graph pane's pointer. The
// drawing itself is src/miniweb/graph_draw.cpp.
#include "shell/miniweb_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/encoding.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "miniweb/display_filter.h"
#include "miniweb/graph.h"
#include "miniweb/lifecycle.h"
#include "miniweb/links.h"
#include "miniweb/manifest.h"
#include "miniweb/miniweb.h"
#include "miniweb/relink.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/help.h"
#include "shell/link_check.h"
#include "shell/messages.h"
#include "shell/miniweb_cmds.h"
#include "shell/miniweb_items.h"
#include "shell/miniweb_menu.h"
#include "shell/miniweb_wide.h"
#include "shell/save_cmds.h"
#include "shell/server_cmds.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/part_drag.h"
#include "shell/url_drops.h"
#include "shell/win_lookup.h"
#include "view/view.h"

namespace {

// The live windows. Create adds a record before its child windows exist, and Destroyed takes it
// out before deleting it, so a pointer found here still has its record behind it.
std::vector<MiniWebWin*> g_windows;
// The window last created, raised or focused. When it is destroyed, the last entry of g_windows
// takes its place, or null when none is left.
MiniWebWin* g_current = nullptr;
// It is set only around the window creation in MiniWebWinOpen, because the create event carries no
// MiniWeb of its own.
MiniWebDoc* g_opening = nullptr;  // the MiniWeb of the window being created

constexpr short kHomePageList = 1;
constexpr int kStatusHeight = 28;
constexpr int kStripTools = 28;  // the tool bar's row; the "Home Page:" row follows

// A control height below 24 is taken as 24, and 4 pixels of margin are added. A height of 20 gives
// a row of 28 and so a strip of 56; a height of 30 gives 34 and 62.
int RowHeight() { return std::max<int>(static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HEIGHT)), 24) + 4; }
int StripHeight() { return kStripTools + RowHeight(); }
int SbarWidth() { return std::max<int>(static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH)), 1); }

// The tool bar of the strip: tip, command the button sends, image, or a separator.
struct StripButton {
  // A null tip marks a separator, which the drawing and the hit test both skip.
  const char* tip;
  // Sent as the tag of a command event to the MiniWeb window, so a button takes the same path
  // through Command as a menu item with that tag.
  long command;
  long image;
};
// The order here is the order on the screen. StripButtonLeft adds up the widths of the entries
// before a button, and stripButtonDown is compared with an index into this table, so an entry put
// in the middle shifts both.
const StripButton kStripButtons[] = {
    {"New MiniWeb in this MiniWeb", 1307, 700}, {"New Page in MiniWeb", 1308, 710}, {"Open", 1004, 720},
    {nullptr, 0, 0},
    {"Import File", 1300, 730}, {"Save As", 1298, 740},
    {nullptr, 0, 0},
    {"Cut", 32027, 410}, {"Copy", 32028, 420}, {"Paste", 32029, 430},
    {nullptr, 0, 0},
    {"View as Web", kMwCmdWeb, 750}, {"View by Name", kMwCmdName, 760}, {"View by Title", kMwCmdTitle, 770},
    {nullptr, 0, 0},
    {"Webize Directory", 1344, 780},
    {nullptr, 0, 0},
    {"Check Links", 1346, 4560}, {"Spell Check", 1228, 5720},
    {nullptr, 0, 0},
    {"Stop", 1365, 540},
};
constexpr int kStripButtonCount = static_cast<int>(sizeof kStripButtons / sizeof kStripButtons[0]);
constexpr int kShowContainingLeft = 5;

// The left edge of each button (x from 46, after the Show Containing button).
int StripButtonLeft(int i) {
  // The first button starts at 5 + 36 + 8 = 49. A button takes 24 (23 wide and a gap of 1) and a
  // separator 6, so the separator after the first three buttons starts at 49 + 72 = 121 and
  // "Import File", after it, at 127.
  int x = kShowContainingLeft + 36 + 8;
  for (int k = 0; k < i; ++k) x += kStripButtons[k].tip ? 24 : 6;
  return x;
}

// Gives the index into kStripButtons, or -1 for a separator, the one-pixel gap between buttons or
// a point outside the row. The box tested is the one DrawStrip draws: 2 to 25 down and 23 wide,
// with the far edges left out.
int StripButtonAt(XvtPoint p) {
  if (p.v < 2 || p.v >= 2 + 23) return -1;
  for (int i = 0; i < kStripButtonCount; ++i)
    if (kStripButtons[i].tip && p.h >= StripButtonLeft(i) && p.h < StripButtonLeft(i) + 23) return i;
  return -1;
}

// Create stores the record in the view's owner; the graph code hands back only the view, and this
// leads from there to the window.
MiniWebWin* OfView(GraphView* v) { return static_cast<MiniWebWin*>(v->owner); }

// Only the address is compared and nothing is read through it, so this can be asked about a record
// that may have been deleted, for example after a command that closes the window.
bool Registered(const MiniWebWin* w) { return std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end(); }

int Mode(const MiniWebWin* w) { return GraphViewMode(&w->view); }

void SetScrollBarsOf(GraphView* v) { MiniWebWinSetScrollBars(OfView(v)); }
// The layout calls back with its own address only, and the window is found by comparing it with
// the layout embedded in each view. The scroll position is clamped because the new layout may be
// smaller than the old one.
void AfterLayout(MiniWebWindow* lw) {
  for (MiniWebWin* w : g_windows)
    if (&w->view.layout == lw) {
      GraphClampScroll(&w->view);
      MiniWebWinSetScrollBars(w);
    }
}
void InvalidateLayout(MiniWebWindow* lw) {
  for (MiniWebWin* w : g_windows)
    if (&w->view.layout == lw) GraphInvalidateView(&w->view);
}

// A root of up to 150 characters is shown whole. A longer one is cut to its last path component,
// at most 150 characters of it, after "..."; a MiniWeb without a root gets the bare prefix.
void SetTitle(MiniWebWin* w) {
  const MiniWebDoc* mw = GraphViewDoc(&w->view);
  std::string root = mw && mw->root ? mw->root : "";
  std::string title = "MiniWeb: ";
  if (root.size() >= 151) {
    std::string last = path_lastname(root.c_str()) ? path_lastname(root.c_str()) : root.c_str();
    title = "MiniWeb: ..." + last.substr(0, 150);
  } else {
    title += root;
  }
  w->title = title;
  xvt_vobj_set_title(w->win, title.c_str());
}

// ---- Status pane ----

long StatusEvent(XvtWindow win, XvtEvent* ev) {
  // The pane's data holds the address of the window's record, and Registered decides whether that
  // record still exists before anything is read from it.
  MiniWebWin* w = PointerOf<MiniWebWin>(xvt_vobj_get_data(win));
  if (ev->type == E_UPDATE && w && Registered(w)) {
    xvt_dwin_clear(win, XVT_COLOR_LTGRAY);
    xvt_dwin_set_fore_color(win, XVT_COLOR_BLACK);
    int leading = 0, ascent = 12, descent = 3;
    xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
    // This centres the text by its baseline: with an ascent of 12 and a descent of 3 it is (28 +
    // 12 - 3) / 2 = 18 pixels down.
    xvt_dwin_draw_text(win, 6, (kStatusHeight + ascent - descent) / 2, w->statusText.c_str(), -1);
  }
  return 0;
}

// ---- Tool strip ----

void DrawStrip(MiniWebWin* w) {
  XvtWindow s = w->strip;
  xvt_dwin_clear(s, XVT_COLOR_LTGRAY);
  const MiniWebDoc* mw = GraphViewDoc(&w->view);
  // The Show Containing MiniWeb button with the mark of a changed or unchanged MiniWeb.
  XvtRect sc{kStripTools, kShowContainingLeft, kStripTools + 28, kShowContainingLeft + 36};
  XvtCPen pen;
  xvt_dwin_set_cpen(s, &pen);
  XvtCBrush face;
  face.color = XVT_COLOR_LTGRAY;
  xvt_dwin_set_cbrush(s, &face);
  xvt_dwin_draw_rect(s, &sc);
  if (XvtImage mark = GraphModifiedMarkIcon(mw && (mw->flags & kMwModifiedMark))) {
    XvtRect d{static_cast<short>(sc.top + 2), static_cast<short>(sc.left + 10), static_cast<short>(sc.top + 18),
              static_cast<short>(sc.left + 26)};
    xvt_dwin_draw_image(s, mark, &d, nullptr);
  }
  for (int i = 0; i < kStripButtonCount; ++i) {
    const StripButton& b = kStripButtons[i];
    if (!b.tip) continue;
    const short x = static_cast<short>(StripButtonLeft(i));
    XvtRect r{2, x, 25, static_cast<short>(x + 23)};
    // The three view buttons look pressed according to the MiniWeb's mode rather than the last
    // click, so a change made from the menu shows here too. The tree and MIME modes have no
    // button, and none of the three is down then.
    const bool down = (b.command == kMwCmdWeb && Mode(w) == kGraphWeb) ||
                      (b.command == kMwCmdName && Mode(w) == kGraphName) ||
                      (b.command == kMwCmdTitle && Mode(w) == kGraphTitle) || w->stripButtonDown == i;
    // The colour has to be settled before the image is fetched below, since the fetch is given the
    // same colour as the button's face.
    face.color = down ? 0x00A0A0A0 : XVT_COLOR_LTGRAY;
    xvt_dwin_set_cbrush(s, &face);
    xvt_dwin_draw_rect(s, &r);
    if (XvtImage img = xvt_res_get_image(b.image, face.color)) {
      short iw = 0, ih = 0;
      xvt_image_get_dimensions(img, &iw, &ih);
      // The image is centred in the 23-pixel button: one 16 high leaves (23 - 16) / 2 = 3 above
      // it, so it runs from 5 to 21.
      XvtRect d{static_cast<short>(r.top + (23 - ih) / 2), static_cast<short>(r.left + (23 - iw) / 2), 0, 0};
      d.bottom = static_cast<short>(d.top + ih);
      d.right = static_cast<short>(d.left + iw);
      xvt_dwin_draw_image(s, img, &d, nullptr);
      // Each draw loads its own image, so it is released here; without this every repaint would
      // leave one behind for each button.
      xvt_image_destroy(img);
    }
  }
  xvt_dwin_set_fore_color(s, XVT_COLOR_BLACK);
  int leading = 0, ascent = 12, descent = 3;
  xvt_dwin_get_font_metrics(s, &leading, &ascent, &descent);
  xvt_dwin_draw_text(s, kShowContainingLeft + 44, kStripTools + (RowHeight() + ascent - descent) / 2, "Home Page:", -1);
}

void PickHomePage(MiniWebWin* w);

long StripEvent(XvtWindow win, XvtEvent* ev) {
  MiniWebWin* w = PointerOf<MiniWebWin>(xvt_vobj_get_data(win));
  if (!w || !Registered(w)) return 0;
  switch (ev->type) {
    case E_UPDATE: DrawStrip(w); break;
    case E_MOUSE_DOWN: {
      const XvtPoint p = ev->v.mouse.where;
      // The same rectangle as DrawStrip gives this button. It is tested apart from the others
      // because it is not in kStripButtons and sits in the lower row.
      if (p.v >= kStripTools && p.v < kStripTools + 28 && p.h >= kShowContainingLeft &&
          p.h < kShowContainingLeft + 36) {
        // Show Containing MiniWeb: the open MiniWeb whose root holds this one's.
        MiniWebDoc* mw = GraphViewDoc(&w->view);
        // Only a MiniWeb other than this one counts as the containing one. Finding none, or
        // getting this one back, ends in the message.
        MiniWebDoc* outer = mw && mw->root ? DocFindContaining(mw->root) : nullptr;
        if (outer && outer != mw)
          MiniWebWinOpen(outer);
        else
          MsgError("Cannot open MiniWeb");
        break;
      }
      const int i = StripButtonAt(p);
      if (i >= 0) {
        // The press is turned into a command event, so the rename in progress and other special
        // cases are handled in Command and not a second time here.
        XvtEvent cmd;
        cmd.type = E_COMMAND;
        cmd.v.cmd.tag = kStripButtons[i].command;
        xvt_win_dispatch_event(w->win, &cmd);
        // The command may have destroyed the window, so the record is checked before it is used.
        // The redraw lets the pressed look follow a changed view mode.
        if (Registered(w)) xvt_dwin_invalidate_rect(w->strip, nullptr);
      }
      break;
    }
    case E_MOUSE_MOVE: {
      const int i = StripButtonAt(ev->v.mouse.where);
      // The tip stays when the pointer leaves the button; the next text set in the status line
      // replaces it.
      if (i >= 0) MiniWebWinSetStatus(w, kStripButtons[i].tip);
      break;
    }
    case E_CONTROL:
      if (ev->v.ctl.id == kHomePageList) PickHomePage(w);
      break;
    // Keys that reach the strip are handed to the graph pane, so the shortcuts and the name editor
    // go on working there.
    case E_CHAR: xvt_win_dispatch_event(w->pane, ev); break;
    default: break;
  }
  return 0;
}

// The parts the "Home Page:" list names, in MiniWeb order.
std::vector<DocPart*> HomePages(MiniWebDoc* mw) {
  // MiniWebWinFillPageList writes its rows from this result and PickHomePage indexes a fresh one
  // with the selected row, so the order and the choice of parts must be the same for both.
  std::vector<DocPart*> out;
  if (!mw) return out;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    const char* t = p->mimeType ? p->mimeType : "";
    const bool html = strncasecmp(t, "text/html", std::strlen(t)) == 0;
    // The first part is taken whatever its type or state, which keeps row 0 of the list as the
    // current home page. External parts and ghosts further on are left out.
    if (p == mw->firstPart || ((p->flags & kPartPresent) && !(p->flags & kPartExternal) && html)) out.push_back(p);
  }
  return out;
}

// True while MiniWebWinFillPageList rebuilds the list, so that an event caused by its own clearing
// and selecting is not taken for a pick by the user.
bool g_filling = false;

void PickHomePage(MiniWebWin* w) {
  if (g_filling) return;
  XvtWindow list = xvt_win_get_ctl(w->strip, kHomePageList);
  const int i = xvt_list_get_sel_index(list);
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  std::vector<DocPart*> pages = HomePages(mw);
  // A list without a selection gives a negative row, and one filled before parts went away may
  // give a row past the end. Without a MiniWeb the vector is empty and this test catches it too,
  // so mw can be used after it.
  if (i < 0 || static_cast<size_t>(i) >= pages.size()) {
    MsgError("Couldn't find first page");
    MiniWebWinFillPageList(w);
    return;
  }
  DocPart* p = pages[static_cast<size_t>(i)];
  if (p != mw->firstPart) {
    // The picked part becomes the first one of the MiniWeb: its home page.
    DocPart** link = &mw->firstPart;
    // link is the pointer that leads to the picked part, so unlinking needs no special case; prev
    // is kept for lastPart alone. With parts A, B, C and C picked, lastPart becomes B and the
    // order is C, A, B.
    DocPart* prev = nullptr;
    while (*link && *link != p) {
      prev = *link;
      link = &(*link)->next;
    }
    if (*link) {
      *link = p->next;
      if (mw->lastPart == p) mw->lastPart = prev;
      p->next = mw->firstPart;
      mw->firstPart = p;
      DocMarkModified(mw);
    }
  }
  // The list is built again because the order has changed: the picked page is now row 0, the row
  // that gets selected.
  MiniWebWinFillPageList(w);
  GraphRelayout(mw);
  GraphScrollPartIntoView(&w->view, mw->firstPart);
}

// ---- Pointer ----

void SetHover(MiniWebWin* w, XvtPoint pt) {
  GraphView* v = &w->view;
  DocPart* row = nullptr;
  bool own = false;
  DocPart* was = v->hovered;
  DocPart* now = GraphPartAt(v, pt, &row, &own);
  v->hovered = now;
  v->hoveredRow = row;
  if (own)
    v->flags |= kMwwOwnLinkRow;
  else
    v->flags &= ~kMwwOwnLinkRow;
  // The text is written only when another part comes under the pointer or the tip flag is set. A
  // result shown by a command therefore stays while the pointer moves about on the same part.
  if (now != was || (v->flags & kMwwTipStatus)) {
    if (now)
      MiniWebWinSetStatus(w, now->title && *now->title ? now->title : now->name);
    else
      MiniWebWinDefaultStatus(w);
  }
}

// The label follows the distance the icon really moved, not the one asked for: left - dl is the
// old iconLeft, and iconLeft is read again after GraphSetIconPos. An icon sent from 100 to 130
// that ends up at 120 moves its label by 20.
void MovePartTo(DocPart* p, int left, int top) {
  const int dl = left - p->iconLeft, dt = top - p->iconTop;
  GraphSetIconPos(p, left, top);
  p->labelLeft = static_cast<int16_t>(GraphClamp(p->labelLeft + (p->iconLeft - (left - dl))));
  p->labelRight = static_cast<int16_t>(GraphClamp(p->labelRight + (p->iconLeft - (left - dl))));
  p->labelTop = static_cast<int16_t>(GraphClamp(p->labelTop + (p->iconTop - (top - dt))));
  p->labelBottom = static_cast<int16_t>(GraphClamp(p->labelBottom + (p->iconTop - (top - dt))));
}

// The outline is taken off by drawing it once more at the place kept in moveOutline. This must
// therefore come before moveOutline changes or the part under it is drawn anew.
void RemoveOutline(MiniWebWin* w) {
  GraphView* v = &w->view;
  if (v->outlineShown && v->hovered) GraphDrawMoveOutline(v, v->selected ? v->selected : v->hovered, v->moveOutline);
  v->outlineShown = false;
}

// Undoes a move with the icon and label corners PaneMouseDown saved. The callers follow it with
// GraphPartLabel, which works the label out again.
void ReturnToDownPlace(MiniWebWin* w, DocPart* p) {
  MovePartTo(p, w->downIcon.h, w->downIcon.v);
  p->labelLeft = w->downLabel.h;
  p->labelTop = w->downLabel.v;
  p->labelRight = static_cast<int16_t>(p->labelLeft + (p->labelRight - p->labelLeft));
}


void Beep() { xvt_scr_beep(); }

// ---- In-place rename of a label ----

void RenameChanged(MiniWebWin* w) {
  // The label is worked out again after each edit because its box depends on the name's length,
  // and the hit tests for the caret use that box.
  DocPart* p = w->view.renamed;
  if (p) GraphPartLabel(&w->view.layout, p);
  GraphInvalidateView(&w->view);
}

// The edit works directly on the part's own name, and savedName keeps the stored form for a cancel
// and for comparing at the commit. While renamed is set, p->name is the user's unfinished text.
void RenameStart(MiniWebWin* w, DocPart* p, XvtPoint pt) {
  GraphView* v = &w->view;
  v->renamed = p;
  v->selected = nullptr;  // no part is selected while its name is edited
  v->savedName = p->name ? p->name : "";
  p->flags |= kPartWholeName;
  // The name is edited in plain form: one stored as my%20page.html is shown as my page.html.
  const char* plain = url_unescape(p->name ? p->name : "");
  if (plain && v->savedName != plain) {
    myfree(p->name);
    p->name = mystrdup(plain);
  }
  // The whole name starts out selected, so the first character typed replaces it.
  v->renameStart = 0;
  v->renameEnd = static_cast<int16_t>(std::strlen(p->name));
  RenameChanged(w);
  // Only the anchor for a drag comes from the press. The selection stays the whole name until
  // PaneMouseMove sees a real movement.
  v->renameAnchor = static_cast<int16_t>(GraphRenameOffsetAt(v, pt.h));
}

// The common end of a commit and a cancel: it leaves p->name as it finds it and puts the label
// back to its normal form. Nothing happens when no name is being edited.
void RenameEnd(MiniWebWin* w) {
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  if (!p) return;
  v->renamed = nullptr;
  p->flags &= ~kPartWholeName;
  v->savedName.clear();
  GraphPartLabel(&v->layout, p);
  GraphInvalidateView(v);
  // RenameStart cleared the selection, so selecting the part again counts as a change, and its
  // mark and the menus are brought up to date.
  MiniWebWinSetSelection(w, p);
}

void RenameCancel(MiniWebWin* w) {
  GraphView* v = &w->view;
  if (DocPart* p = v->renamed) {
    myfree(p->name);
    // The old name must be back before RenameEnd, which empties savedName and makes the label from
    // p->name.
    p->name = mystrdup(v->savedName.c_str());
  }
  RenameEnd(w);
}

// Replaces the selected characters with the text and puts the caret after it; an empty text
// deletes the selection. In "index.html" with 0 to 5 selected, "home" gives "home.html" and the
// caret stands at 4.
void RenameInsert(MiniWebWin* w, const std::string& text) {
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  if (!p) return;
  std::string name = p->name ? p->name : "";
  // Both offsets are limited to the name's length, so substr cannot be asked for a start beyond
  // the end.
  const size_t a = std::min<size_t>(v->renameStart, name.size()), b = std::min<size_t>(v->renameEnd, name.size());
  name = name.substr(0, a) + text + name.substr(b);
  myfree(p->name);
  p->name = mystrdup(name.c_str());
  v->renameStart = v->renameEnd = static_cast<int16_t>(a + text.size());
  RenameChanged(w);
}

// Cut, Copy, Paste and Clear while a name is edited act on the name's text.
void RenameClipboard(MiniWebWin* w, long tag) {
  // Command calls this only while a name is being edited, so renamed is used without a test.
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  const std::string name = p->name ? p->name : "";
  const size_t a = std::min<size_t>(v->renameStart, name.size()), b = std::min<size_t>(v->renameEnd, name.size());
  // With nothing selected, a cut or copy leaves the clipboard as it was.
  if ((tag == 32027 || tag == 32028) && b > a && xvtk_cb_open(true)) {
    xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(b - a), name.data() + a);
    xvtk_cb_close();
  }
  if (tag == 32027 || tag == 1315) RenameInsert(w, "");
  if (tag != 32029 || !xvtk_cb_open(false)) return;
  long size = 0;
  std::string text;
  if (const char* data = xvtk_cb_get_data(CB_TEXT, nullptr, &size))
    for (long i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == '\r' || c == '\n') break;  // one line of a name
      // The same characters are let in as from the keyboard: printable ASCII, and a slash only for
      // an external part. Pasting "a/b.html" into a local name puts in "ab.html".
      if (c >= 32 && c <= 126 && (c != '/' || (p->flags & kPartExternal))) text += c;
    }
  xvtk_cb_close();
  RenameInsert(w, text);
}

// The name being edited is that of a part that exists: the renamed ghost or
// external part goes into it, and the pages that linked to the old name now
// link to it.
void RenameOnto(MiniWebWin* w, DocPart* onto) {
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  MiniWebDoc* mw = GraphViewDoc(v);
  // Both names are copied first: RenameCancel empties savedName, and the messages need the texts
  // after the parts have been worked on.
  const std::string saved = v->savedName;
  const std::string name = onto->name ? onto->name : "";
  // The part keeps its old name in the MiniWeb until it goes.
  RenameCancel(w);
  // The rename has been cancelled by now and the part has its old name again, so an error here
  // leaves nothing in the name to put back.
  const RelinkResult r = DocRelinkOnto(mw, p, onto, saved.c_str());
  if (!r.error.empty()) {
    MsgErrorFormat("Cannot rename %.200s to %.200s: %.300s", saved.c_str(), name.c_str(), r.error.c_str());
    return;
  }
  DocMarkModified(mw);
  GraphRelayout(mw);
  MiniWebWinSelectPart(w, onto);
  const std::string note = RelinkSummary(r, saved.c_str(), name.c_str(), false);
  if (!r.notRelinked.empty()) MsgError(note.c_str());
  MiniWebWinSetStatus(w, note.c_str());
}

// Ends the edit of a name and carries it out. Unchanged and empty names, a clash with an existing
// file and a refused change of extension all go back through RenameCancel; a ghost or external
// part given an existing name goes to RenameOnto.
void RenameCommit(MiniWebWin* w) {
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  if (!p || (v->flags & kMwwCommitting)) return;
  // The alerts below can let other events in, and a second commit of the same name must not start
  // from one of them. PaneMouseDown also refuses presses while this is set.
  v->flags |= kMwwCommitting;
  // Takes the flag off again on each of the returns below, the early ones included.
  struct Clear {
    GraphView* v;
    ~Clear() { v->flags &= ~kMwwCommitting; }
  } clear{v};
  MiniWebDoc* mw = GraphViewDoc(v);
  // A copy, because both RenameCancel and RenameEnd empty savedName while the old name is still
  // needed for the rehash, the relink and the messages.
  const std::string saved = v->savedName;
  const std::string name = p->name ? p->name : "";
  if (name == saved) return RenameCancel(w);
  if (name.empty()) {
    MsgError("Please give the page a name");
    return RenameCancel(w);
  }
  // A ghost of that name gives way to the part (the relink merges it); a
  // part that exists under it keeps its name, and a ghost or external part
  // given its name is merged into it.
  DocPart* other = DocRenameClash(mw, p, name.c_str());
  // Local means a part with a file of its own in the MiniWeb. Only such a part is refused an
  // existing name; a ghost or external one can be merged, as it has no file to lose.
  const bool local = (p->flags & kPartPresent) && !(p->flags & kPartExternal);
  if (other && (other->flags & kPartPresent)) {
    if (local) {
      MsgError("This name is already in use, please choose another");
      return RenameCancel(w);
    }
    return RenameOnto(w, other);
  }
  if (local) {
    const char* oldType = p->mimeType ? p->mimeType : "";
    const char* newType = mime_type_of(name.c_str());
    // The user is asked only when the new extension has a known type that differs from the part's.
    // A part without a type gives a length of 0, compares as equal and raises no question. Any
    // answer but the second button, "Use Anyway", cancels.
    if (newType && strncasecmp(oldType, newType, std::strlen(oldType)) != 0 &&
        AlertBox("Bad extension", "Abort", "Use Anyway", nullptr, nullptr, nullptr, "%s",
                 "Changing the extension will change how the server interprets this file") != 2)
      return RenameCancel(w);
  }
  // The name was changed in place while typing, so the lookup by name still has the old one. It is
  // brought up to date before the relink.
  DocRehashPart(mw, p, p->name, saved.c_str());
  // The file is written under the new name, the pages that refer to it are
  // relinked, and the old file goes only when all of them were saved.
  const RelinkResult r = DocRelinkPart(mw, p, saved.c_str());
  if (!r.error.empty()) {
    // The same call with the names swapped undoes the rehash. It comes before RenameCancel, which
    // frees the edited name and puts the old one back in the part.
    DocRehashPart(mw, p, saved.c_str(), name.c_str());
    MsgErrorFormat("Cannot rename %.200s to %.200s: %.300s", saved.c_str(), name.c_str(), r.error.c_str());
    return RenameCancel(w);
  }
  DocMarkModified(mw);
  RenameEnd(w);
  const std::string note = RelinkSummary(r, saved.c_str(), name.c_str());
  // Pages that could not be relinked are worth a message box; otherwise the summary in the status
  // line is enough.
  if (!r.notRelinked.empty()) MsgError(note.c_str());
  MiniWebWinSetStatus(w, note.c_str());
}

// Keys while a name is edited; whether the key was taken.
bool RenameKey(MiniWebWin* w, int ch) {
  GraphView* v = &w->view;
  DocPart* p = v->renamed;
  if (!p) return false;
  const int len = static_cast<int>(std::strlen(p->name ? p->name : ""));
  switch (ch) {
    case 13: RenameCommit(w); return true;
    case 27: RenameCancel(w); return true;
    case 8:
      // With only a caret, the character before it is first taken into the selection and then
      // deleted like one. In "page" with the caret at 4, the selection becomes 3 to 4 and "pag" is
      // left. At the start the key does nothing.
      if (v->renameStart == v->renameEnd) {
        if (v->renameStart == 0) return true;
        --v->renameStart;
      }
      RenameInsert(w, "");
      return true;
    case 127:
      if (v->renameStart == v->renameEnd) {
        if (v->renameEnd >= len) return true;
        ++v->renameEnd;
      }
      RenameInsert(w, "");
      return true;
    case K_LEFT:
      // With a selection, the arrow only collapses it to its left end; the caret moves by a
      // character from the next press on. The right arrow does the same at the other end.
      if (v->renameStart != v->renameEnd)
        v->renameEnd = v->renameStart;
      else if (v->renameStart > 0)
        v->renameStart = v->renameEnd = static_cast<int16_t>(v->renameStart - 1);
      GraphInvalidateView(v);
      return true;
    case K_RIGHT:
      if (v->renameStart != v->renameEnd)
        v->renameStart = v->renameEnd;
      else if (v->renameEnd < len)
        v->renameStart = v->renameEnd = static_cast<int16_t>(v->renameEnd + 1);
      GraphInvalidateView(v);
      return true;
    default: break;
  }
  if (ch == '/' && !(p->flags & kPartExternal)) {
    Beep();  // names of local parts hold no folder separator
    return true;
  }
  if (ch >= 32 && ch <= 126) {
    RenameInsert(w, std::string(1, static_cast<char>(ch)));
    return true;
  }
  // Tab is left to PaneKey, which commits the name and goes on to the next part.
  if (ch == 9) return false;
  Beep();
  return true;
}

bool InLabelBox(MiniWebWin* w, DocPart* p, XvtPoint pt) {
  const XvtRect r = GraphLabelBox(&w->view, p);
  return pt.h >= r.left && pt.h < r.right && pt.v >= r.top && pt.v < r.bottom;
}

void PaneMouseDown(MiniWebWin* w, XvtEvent* ev) {
  GraphView* v = &w->view;
  if (v->flags & kMwwMoving) return;
  if (v->flags & kMwwCommitting) {
    Beep();
    return;
  }
  const XvtPoint pt = ev->v.mouse.where;
  // With the pointer trapped, the moves and the release still come here when the pointer leaves
  // the pane, which dragging a part out depends on. PaneMouseUp lets it go.
  xvt_win_trap_pointer(w->pane);
  // The part under the pointer is looked up afresh, since the selection below is made from
  // v->hovered and there may have been no move event just before the press.
  SetHover(w, pt);
  if (v->renamed) {
    if (InLabelBox(w, v->renamed, pt)) {
      // A press in the name places the caret; a drag selects from there.
      v->renameAnchor = static_cast<int16_t>(GraphRenameOffsetAt(v, pt.h));
      v->renameStart = v->renameEnd = v->renameAnchor;
      GraphInvalidateView(v);
      v->flags |= kMwwButtonDown;
      v->down = pt;
      v->clickState = 1;
      v->dragX = v->dragY = -1;
      return;
    }
    // A press outside the edited name commits it before anything is selected.
    RenameCommit(w);
    if (v->renamed) return;  // the commit asked and the rename goes on
  }
  MiniWebWinSelectPart(w, v->hovered);
  if (!v->hovered) {
    // A dragX of -1 says that the press hit no part; PaneMouseMove then drags nothing.
    v->dragX = v->dragY = -1;
  } else if (GraphListMode(Mode(w))) {
    v->dragX = static_cast<int16_t>(pt.h + v->hScroll);
    v->dragY = static_cast<int16_t>(pt.v + v->vScroll - v->hovered->row);
  } else {
    // The distance from the icon's corner to the pointer in zoomed pixels, kept so that the icon
    // does not jump to the pointer. With an icon at 200, zoom 1/2, no scroll and a press at 110,
    // it is 110 - 100 = 10.
    v->dragX = static_cast<int16_t>(pt.h + v->hScroll - (v->hovered->iconLeft / v->zoomDiv) * v->zoomMul);
    v->dragY = static_cast<int16_t>(pt.v + v->vScroll - (v->hovered->iconTop / v->zoomDiv) * v->zoomMul);
    // XvtPoint takes the vertical value first, so top comes before left here. ReturnToDownPlace
    // reads them back when the move is given up.
    w->downIcon = XvtPoint{v->hovered->iconTop, v->hovered->iconLeft};
    w->downLabel = XvtPoint{v->hovered->labelTop, v->hovered->labelLeft};
  }
  // 1 stands for a single press; the double-click event makes it 2, and PaneMouseUp opens the part
  // for a 2 only.
  v->clickState = 1;
  v->flags |= kMwwButtonDown;
  v->down = pt;
  // A click on the selected part's label (at full size, or in a list) edits its name.
  DocPart* p = v->selected;
  // The part under the pointer has just been selected above, so a single press on its label is
  // enough to start editing. A zoomDiv of 1 also covers the enlarged views; only in reduced ones
  // do labels take no edit.
  if (p && InLabelBox(w, p, pt) && (v->zoomDiv == 1 || GraphListMode(Mode(w)))) {
    const char* t = p->mimeType ? p->mimeType : "";
    if (strncasecmp(t, "application/x-wenddir", 21) == 0 || strncasecmp(t, "application/x-wenddoc", 21) == 0) {
      // The press is ended before the message comes up. Otherwise the pane would keep the pointer
      // and treat the moves after the message as a drag.
      v->flags &= ~(kMwwButtonDown | kMwwMoving);
      xvt_win_release_pointer();
      MsgError("You may not rename subwebs");
      return;
    }
    RenameStart(w, p, pt);
  }
}

bool InsidePane(MiniWebWin* w, XvtPoint pt) {
  return pt.h >= 0 && pt.v >= 0 && pt.h < w->view.paneWidth && pt.v < w->view.paneHeight;
}

void PaneMouseMove(MiniWebWin* w, XvtEvent* ev) {
  GraphView* v = &w->view;
  const XvtPoint pt = ev->v.mouse.where;
  if (!(v->flags & kMwwButtonDown)) {
    SetHover(w, pt);
    return;
  }
  if (v->renamed) {
    const int moved = std::abs(pt.h - v->down.h) + std::abs(pt.v - v->down.v);
    // After RenameStart the whole name is selected, and a movement of up to 6 pixels keeps it so,
    // which spares the selection from an unsteady click. Once the selection is anything else, it
    // follows each move.
    if (moved > 6 || v->renameStart != 0 ||
        v->renameEnd != static_cast<int>(std::strlen(v->renamed->name ? v->renamed->name : ""))) {
      const int at = GraphRenameOffsetAt(v, pt.h);
      // The smaller offset is made the start, so a drag works both ways: anchor 5 and pointer at 2
      // select 2 to 5.
      v->renameStart = static_cast<int16_t>(std::min<int>(at, v->renameAnchor));
      v->renameEnd = static_cast<int16_t>(std::max<int>(at, v->renameAnchor));
      GraphInvalidateView(v);
    }
    return;
  }
  DocPart* p = v->selected;
  if (!p || v->dragX == -1) return;
  // The old outline goes first, because the code below moves the part and overwrites moveOutline.
  RemoveOutline(w);
  if (!InsidePane(w, pt)) {
    // Leaving the pane turns a move in the graph, or a press on a row of a list, into a drag to
    // somewhere else.
    if ((v->flags & kMwwMoving) || GraphListMode(Mode(w))) {
      if (v->flags & kMwwMoving) {
        // Dragging out must not change the part's place in the graph, so the move made so far is
        // undone before the toolkit's drag begins.
        ReturnToDownPlace(w, p);
        GraphPartLabel(&v->layout, p);
        GraphInvalidateView(v);
      }
      v->flags &= ~kMwwMoving;
      // The toolkit's drag takes it from here: the part goes where it is
      // let go, and the press ends with the drag.
      v->flags |= kMwwDraggingOut;
      PartDragOut(w, p, ev->v.mouse.button);
      // The drop may have closed this window and deleted its record, so nothing of w or v may be
      // used until this has been checked.
      if (!Registered(w)) return;
      // With the button flag off, a release that still arrives is ignored by PaneMouseUp and
      // cannot count as the end of a move.
      v->flags &= ~(kMwwDraggingOut | kMwwButtonDown);
      v->clickState = 0;
      return;
    }
    v->flags &= ~kMwwMoving;
    return;
  }
  if (v->flags & kMwwDraggingOut) {
    v->flags &= ~kMwwDraggingOut;
    xvt_win_set_cursor(w->pane, 0);
  }
  // The rows of a list have a fixed order, so inside the pane there is nothing to move.
  if (GraphListMode(Mode(w))) return;
  v->flags |= kMwwMoving;
  // Turns the pointer back into graph units, the reverse of the sum in PaneMouseDown. With an
  // offset of 10, zoom 1/2 and no scroll, a pointer at 150 puts the icon at (150 - 10) * 2 / 1 =
  // 280.
  const int left = (pt.h - v->dragX + v->hScroll) * v->zoomDiv / v->zoomMul;
  const int top = (pt.v - v->dragY + v->vScroll) * v->zoomDiv / v->zoomMul;
  MovePartTo(p, std::max(0, left), std::max(0, top));
  // The outline is taken from where the icon ended up after clamping, not from the pointer, and is
  // stored so that RemoveOutline can draw over exactly the same place.
  v->moveOutline = XvtPoint{static_cast<short>(GraphToPaneY(v, p->iconTop)), static_cast<short>(GraphToPaneX(v, p->iconLeft))};
  GraphDrawMoveOutline(v, p, v->moveOutline);
  v->outlineShown = true;
}

void PaneMouseUp(MiniWebWin* w, XvtEvent* ev) {
  GraphView* v = &w->view;
  const XvtPoint pt = ev->v.mouse.where;
  // The pointer is released before the button flag is tested, since PaneMouseDown traps it first
  // and can return without setting the flag.
  xvt_win_release_pointer();
  if (!(v->flags & kMwwButtonDown)) return;
  v->flags &= ~kMwwButtonDown;
  // A press that worked on the name neither moves nor opens the part, even when it was a double
  // click.
  if (v->renamed) {
    v->clickState = 0;
    return;
  }
  const int d = std::abs(pt.h - v->down.h) + std::abs(pt.v - v->down.v);
  DocPart* p = v->selected;
  MiniWebDoc* mw = GraphViewDoc(v);
  if ((v->flags & kMwwMoving) && p) {
    RemoveOutline(w);
    v->flags &= ~kMwwMoving;
    // The distance is the sum of both directions: 3 across and 3 down is 6 and counts as a move, 3
    // and 2 is 5 and puts the part back. A click with a small slip thus leaves the MiniWeb
    // unmodified.
    if (d >= 6) {
      // A real move: the part keeps its new place from now on.
      GraphPartLabel(&v->layout, p);
      p->flags |= kPartFixed;
      DocMarkModified(mw);
      // The extent only grows here, to 50 beyond the icon, so a part dropped near the edge can
      // still be scrolled to without a new layout.
      v->layout.extentWidth = std::max<int32_t>(v->layout.extentWidth, GraphClamp(p->iconRight + 50));
      v->layout.extentHeight = std::max<int32_t>(v->layout.extentHeight, GraphClamp(p->iconBottom + 50));
      MiniWebWinSetScrollBars(w);
    } else {
      ReturnToDownPlace(w, p);
      GraphPartLabel(&v->layout, p);
    }
    GraphInvalidateView(v);
  } else if (v->flags & kMwwDraggingOut) {
    v->flags &= ~kMwwDraggingOut;
    xvt_win_set_cursor(w->pane, 0);
  }
  SetHover(w, pt);
  // The part is opened on the release of the second click, not on the press. Holding Control keeps
  // it closed.
  if (v->clickState == 2 && v->selected) {
    v->clickState = 0;
    if (!ev->v.mouse.control) MiniWebWinOpenPart(w);
    return;
  }
  v->clickState = 0;
}

void PaneScroll(MiniWebWin* w, XvtEvent* ev, bool vertical) {
  GraphView* v = &w->view;
  int pos = vertical ? v->vScroll : v->hScroll;
  const int page = vertical ? v->paneHeight : v->paneWidth;
  // A line is 13 pixels and a page the full length of the pane, while the thumb gives the position
  // itself and not a step.
  switch (ev->v.scroll.what) {
    case XVT_SC_LINE_UP: pos -= 13; break;
    case XVT_SC_LINE_DOWN: pos += 13; break;
    case XVT_SC_PAGE_UP: pos -= page; break;
    case XVT_SC_PAGE_DOWN: pos += page; break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMBTRACK: pos = ev->v.scroll.pos; break;
    default: return;
  }
  if (vertical)
    GraphScrollTo(v, pos, v->hScroll);
  else
    GraphScrollTo(v, v->vScroll, pos);
}

void PaneKey(MiniWebWin* w, XvtEvent* ev) {
  const int ch = ev->v.chr.ch;
  const bool ctl = ev->v.chr.control;
  GraphView* v = &w->view;
  // Without Control the name editor gets the key first. With Control the key skips it and is taken
  // as a shortcut.
  if (!ctl && RenameKey(w, ch)) {
    MiniWebWinUpdateMenus(w);
    return;
  }
  // These keys leave the part or the window or start a larger command, so an edited name is
  // committed before any of them acts.
  if (ch == 9 || ch == 17 || ch == 20 || (ch == 23 && ev->v.chr.shift)) RenameCommit(w);
  // The clipboard keys, Open and Stop go as the menu items do.
  long command = 0;
  switch (ch) {
    case K_COPY: command = ctl ? kMwCmdCopyUrl : kMwCmdCopy; break;
    case K_CUT: command = kMwCmdCut; break;
    case K_PASTE: command = kMwCmdPaste; break;
    case K_OPEN: command = 1004; break;
    case K_STOP: command = 1365; break;
    case 5: command = kMwCmdFindPage; break;
    default: break;
  }
  // The event goes through the window's Command like a menu choice. As the command may close the
  // window, the menus are touched only if the record is still registered.
  if (command) {
    XvtEvent cmd;
    cmd.type = E_COMMAND;
    cmd.v.cmd.tag = command;
    xvt_win_dispatch_event(w->win, &cmd);
    if (Registered(w)) MiniWebWinUpdateMenus(w);
    return;
  }
  if ((ch == 'S' || ch == 's' || ch == 19) && ev->v.chr.shift) {
    PagesSaveAll(nullptr);
  } else if (ch == 19) {
    // Ctrl+S without Shift does nothing here.
  } else if (ch == 23 && ev->v.chr.shift) {
    MiniWebDoc* mw = GraphViewDoc(v);
    WebizeCommandAt(nullptr, mw && mw->root ? mw->root : "");
  } else if (ch == 17 && ev->v.chr.shift) {
    CmdQuit();
    return;
  } else if (ctl && ch == '+') {
    // The zoom functions return false when no further step was made, and the user hears that
    // instead of seeing nothing happen.
    if (!GraphZoomIn(v)) Beep();
  } else if (ctl && ch == '-') {
    if (!GraphZoomOut(v)) Beep();
  } else if (ctl && ch == '=') {
    GraphZoomNormal(v);
  } else if (ch == 9) {
    // After the last part, or when the selected one is not found, Tab starts again at the
    // MiniWeb's first part.
    DocPart* next = MiniWebWinNextPartOf(w, v->selected);
    MiniWebDoc* mw = GraphViewDoc(v);
    MiniWebWinSelectPart(w, next ? next : mw ? mw->firstPart : nullptr);
  } else if (ch == 17) {
    MiniWebWinCloseCommand(w);
  } else if (ch == 20) {
    XvtEvent cmd;
    cmd.type = E_COMMAND;
    cmd.v.cmd.tag = kMwCmdSetStationery;
    xvt_win_dispatch_event(w->win, &cmd);
  } else if (ch == ' ' && v->selected) {
    MiniWebWinOpenPart(w);
  } else if (ch == 8 || ch == 127) {
    MiniWebDeleteCommand(w);
  } else {
    Beep();
  }
  MiniWebWinUpdateMenus(w);
  (void)v;
}

long PaneEvent(XvtWindow win, XvtEvent* ev) {
  MiniWebWin* w = PointerOf<MiniWebWin>(xvt_vobj_get_data(win));
  if (!w || !Registered(w)) return 0;
  switch (ev->type) {
    case E_UPDATE: GraphPaneDraw(&w->view, &ev->v.update.rct); break;
    case E_SIZE: xvt_dwin_invalidate_rect(win, nullptr); break;
    case E_MOUSE_DOWN: PaneMouseDown(w, ev); break;
    case E_MOUSE_MOVE: PaneMouseMove(w, ev); break;
    case E_MOUSE_UP: PaneMouseUp(w, ev); break;
    case E_MOUSE_DBL:
      // The event only marks the double click; opening waits for PaneMouseUp. The button flag has
      // to be set here, or that function would return before it looks at the click state.
      w->view.clickState = 2;
      w->view.flags |= kMwwButtonDown;
      w->view.down = ev->v.mouse.where;
      if (DocPart* p = w->view.renamed; p && InLabelBox(w, p, ev->v.mouse.where)) {
        // A double click in the name selects all of it.
        w->view.renameAnchor = static_cast<int16_t>(GraphRenameOffsetAt(&w->view, ev->v.mouse.where.h));
        w->view.renameStart = 0;
        w->view.renameEnd = static_cast<int16_t>(std::strlen(p->name ? p->name : ""));
        GraphInvalidateView(&w->view);
      }
      break;
    case E_CHAR: PaneKey(w, ev); break;
    case E_VSCROLL: PaneScroll(w, ev, true); break;
    case E_HSCROLL: PaneScroll(w, ev, false); break;
    case E_FOCUS:
      if (ev->v.focus.active) g_current = w;
      break;
    default: break;
  }
  return 0;
}

// ---- Creation, size, destruction ----

XvtRect PaneRect(MiniWebWin* w) {
  XvtRect r{};
  xvt_vobj_get_client_rect(w->win, &r);
  const int sb = SbarWidth();
  const int top = StripHeight();
  // Room is kept below for the scroll bar and the status pane, and however small the window gets,
  // the pane stays at least 20 by 20. A client area of 800 by 600 with a strip of 56 and scroll
  // bars of 16 gives a right edge of 784 and a bottom of 600 - 28 - 16 = 556.
  const int bottom = std::max(top + 20, r.bottom - kStatusHeight - sb);
  return XvtRect{static_cast<short>(top), 0, static_cast<short>(bottom), static_cast<short>(std::max(20, r.right - sb))};
}

void Create(XvtWindow win) {
  // The window owns this record; Destroyed deletes it.
  auto* w = new MiniWebWin;
  w->win = win;
  // It is registered before the child windows are created, because their handlers ignore events
  // for a record that is not in the list.
  g_windows.push_back(w);
  g_current = w;
  xvt_vobj_set_data(win, DataOf(w));
  MiniWebDoc* mw = g_opening;
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  XvtRect sr{0, 0, static_cast<short>(StripHeight()), r.right};
  w->strip = xvt_win_create(W_NO_BORDER, &sr, "", 0, win, WSF_NONE, StripEvent, DataOf(w));
  XvtWinDef list;
  list.kind = WC_LISTBUTTON;
  list.id = kHomePageList;
  list.rect = XvtRect{static_cast<short>(kStripTools + 2), 130, static_cast<short>(kStripTools + 26), 430};
  xvt_ctl_create_def(&list, w->strip, 0);
  const XvtRect pr = PaneRect(w);
  w->pane = xvt_win_create(W_NO_BORDER, &pr, "", 0, win, WSF_HSCROLL | WSF_VSCROLL, PaneEvent, DataOf(w));
  PartDropsOnMiniWebPane(w->pane);
  const int sb = SbarWidth();
  XvtRect st{static_cast<short>(pr.bottom + sb), 0, static_cast<short>(pr.bottom + sb + kStatusHeight), r.right};
  w->status = xvt_win_create(W_NO_BORDER, &st, "", 0, win, WSF_NONE, StatusEvent, DataOf(w));
  GraphView* v = &w->view;
  v->owner = w;
  v->pane = w->pane;
  v->paneWidth = pr.right - pr.left;
  v->paneHeight = pr.bottom - pr.top;
  // The callbacks and sizes are in place before GraphAttachWindow and GraphLayout below, which
  // work with this layout.
  v->setScrollBars = SetScrollBarsOf;
  GraphViewMeasureOnPane(v);
  v->layout.afterLayout = AfterLayout;
  v->layout.invalidate = InvalidateLayout;
  v->layout.clientWidth = v->paneWidth;
  v->layout.clientHeight = v->paneHeight;
  // A window created outside MiniWebWinOpen has no MiniWeb and keeps its areas empty.
  if (!mw) return;
  // This comes first of the steps below: the title, the menus and the page list all find the
  // MiniWeb through the view, which has none until it is attached.
  GraphAttachWindow(mw, &v->layout);
  SetTitle(w);
  // With -2 only the menus are set to the MiniWeb's mode. The layout itself follows below, once
  // the fixed parts have their places.
  MiniWebWinSetViewMode(w, -2);
  MiniWebWinFillPageList(w);
  GraphPlaceFixedParts(mw);
  GraphLayout(&v->layout, mw->graphMode);
  MiniWebWinDefaultStatus(w);
  GraphScrollPartIntoView(v, mw->firstPart);
}

void Size(MiniWebWin* w) {
  // A size event can come while Create is still making the child windows, when the record is
  // registered but has no pane yet.
  if (!w->pane) return;
  XvtRect r{};
  xvt_vobj_get_client_rect(w->win, &r);
  // Below 200 by 100 the areas keep their last places instead of being squeezed into a window too
  // small for them.
  if (r.right < 200 || r.bottom < 100) return;
  XvtRect sr{0, 0, static_cast<short>(StripHeight()), r.right};
  xvt_vobj_move(w->strip, &sr);
  const XvtRect pr = PaneRect(w);
  const int sb = SbarWidth();
  XvtRect st{static_cast<short>(pr.bottom + sb), 0, static_cast<short>(pr.bottom + sb + kStatusHeight), r.right};
  xvt_vobj_move(w->status, &st);
  // The pane's top left corner does not depend on the window's size, so comparing width and height
  // is enough to tell whether it has to move.
  if (pr.right - pr.left != w->view.paneWidth || pr.bottom - pr.top != w->view.paneHeight) {
    xvt_vobj_move(w->pane, &pr);
    // The view and its layout each keep the pane's size, for scrolling and for laying out, and the
    // two must stay equal.
    w->view.paneWidth = w->view.layout.clientWidth = pr.right - pr.left;
    w->view.paneHeight = w->view.layout.clientHeight = pr.bottom - pr.top;
    GraphClampScroll(&w->view);
    MiniWebWinSetScrollBars(w);
  }
}

void Destroyed(XvtWindow win) {
  MiniWebWin* w = MiniWebWinOf(win);
  // MiniWebWinOf also finds the record for the pane's handle. Only the end of the main window may
  // delete it.
  if (!w || w->win != win) return;
  // The record leaves the list first, so events that the steps below set off in the child windows
  // find it unregistered and do nothing.
  g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
  if (g_current == w) g_current = g_windows.empty() ? nullptr : g_windows.back();
  MiniWebWideForget(w);
  if (MiniWebDoc* mw = GraphViewDoc(&w->view)) {
    // The MiniWeb is detached only if this window's layout is the one it is attached to.
    if (mw->window == &w->view.layout) GraphDetachWindow(mw);
  }
  if (w->displayDialog && xvt_vobj_is_valid(w->displayDialog)) {
    // The dialog loses its owner before it goes, so its own destroy event does not write into a
    // record about to be deleted.
    xvt_vobj_set_data(w->displayDialog, 0);
    xvt_vobj_destroy(w->displayDialog);
  }
  delete w;
}

// Carries out a menu, button or key command. False means that nobody knows the tag, and
// MiniWebWinEvent then tells the user so.
bool Command(MiniWebWin* w, long tag) {
  GraphView* v = &w->view;
  switch (tag) {
    case kMwCmdWeb: MiniWebWinSetViewMode(w, kGraphWeb); return true;
    case kMwCmdTree: MiniWebWinSetViewMode(w, kGraphTree); return true;
    case kMwCmdName: MiniWebWinSetViewMode(w, kGraphName); return true;
    case kMwCmdTitle: MiniWebWinSetViewMode(w, kGraphTitle); return true;
    case kMwCmdMime: MiniWebWinSetViewMode(w, kGraphMime); return true;
    case kMwCmdCleanUp: MiniWebWinSetViewMode(w, -1); return true;
    case kMwCmdZoomIn:
      if (!GraphZoomIn(v)) Beep();
      // The mode stays as it is; this call brings the menu items into line with the new zoom step,
      // such as greying Zoom In at the top.
      MiniWebWinSetViewMode(w, -2);
      return true;
    case kMwCmdZoomOut:
      if (!GraphZoomOut(v)) Beep();
      MiniWebWinSetViewMode(w, -2);
      return true;
    case kMwCmdNormalSize:
      GraphZoomNormal(v);
      MiniWebWinSetViewMode(w, -2);
      return true;
    case kMwCmdSetStationery: {
      MiniWebDoc* mw = GraphViewDoc(v);
      DocPart* p = v->selected;
      // A ghost or external part has no file in the MiniWeb to copy from and is refused. With no
      // part selected, the stationery setting is cleared.
      if (p && (!(p->flags & kPartPresent) || (p->flags & kPartExternal))) {
        MsgError("Stationery file must be in the MiniWeb");
        return true;
      }
      myfree(mw->templ);
      mw->templ = p ? mystrdup(p->name) : nullptr;
      return true;
    }
    case kMwCmdClose: MiniWebWinCloseCommand(w); return true;
    case kMwCmdDisplayControl: DisplayControlOpen(w); return true;
    case 1346: LinkCheckMiniWebCommand(GraphViewDoc(v)); return true;  // Check Links
    case kMwCmdSetTitle:
      // A name being edited is settled before the command uses the part. If renamed is still set
      // afterwards, another commit is waiting for an answer, and the command is dropped. The cases
      // below follow the same pattern.
      if (v->renamed) RenameCommit(w);
      if (!v->renamed) MiniWebPageTitleCommand(w);
      return true;
    case kMwCmdMakeIcon:
      if (v->renamed) RenameCommit(w);
      if (!v->renamed) UseImageAsIcon(w);
      return true;
    case kMwCmdSetIcon:
    case kMwCmdSetHelp:
      if (v->renamed) RenameCommit(w);
      if (v->renamed) return true;
      if (tag == kMwCmdSetIcon) MiniWebChooseIconCommand(w);
      else MiniWebChooseHelpCommand(w);
      return true;
    case kMwCmdNewPage:
      if (v->renamed) RenameCommit(w);
      if (!v->renamed && MiniWebHooksGet().newPage) MiniWebHooksGet().newPage(GraphViewDoc(v));
      return true;
    case kMwCmdSave:
    case kMwCmdSaveAs:
      if (v->renamed) RenameCommit(w);
      if (v->renamed) return true;
      if (tag == kMwCmdSave) MiniWebSaveCommand(w);
      else SaveMiniWebAsCommand(w);
      return true;
    case kMwCmdImport:
      if (v->renamed) RenameCommit(w);
      if (!v->renamed) MiniWebImportCommand(w);
      return true;
    case kMwCmdCut:
    case kMwCmdCopy:
    case kMwCmdPaste:
    case kMwCmdClear:
    case kMwCmdCopyUrl:
    case kMwCmdPasteUrl:
      // During an edit the text commands work on the name. The two URL commands concern the part
      // itself, so for them the name is committed first.
      if (v->renamed && tag != kMwCmdCopyUrl && tag != kMwCmdPasteUrl) {
        RenameClipboard(w, tag == kMwCmdPasteUrl ? kMwCmdPaste : tag);
      } else {
        if (v->renamed) RenameCommit(w);
        if (v->renamed) return true;
        if (tag == kMwCmdCut) MiniWebCutCommand(w);
        else if (tag == kMwCmdCopy) MiniWebCopyCommand(w);
        else if (tag == kMwCmdClear) MiniWebDeleteCommand(w);
        else if (tag == kMwCmdCopyUrl) MiniWebCopyUrl(w);
        else MiniWebPaste(w);
      }
      // A cut, paste or delete can change what the clipboard and the selection allow, and could
      // also have ended the window, hence the check.
      if (Registered(w)) MiniWebWinUpdateMenus(w);
      return true;
    // The commands that go through every page of the MiniWeb.
    case kMwCmdPrintSetup: MiniWebWinPrintSetup(w); return true;
    case kMwCmdPrint: MiniWebWinPrintAll(w); return true;
    case kMwCmdPrintGraph:
      if (v->renamed) RenameCommit(w);
      if (!v->renamed) MiniWebWinPrintGraph(w);
      return true;
    case kMwCmdDelete:
    case 1078: {
      // The delete chooser starts at the selected part, else at the root.
      MiniWebDoc* mw = GraphViewDoc(v);
      // The address is the caller's to free. It is copied into start first, so it can go before
      // the chooser runs.
      char* url = mw && v->selected ? DocPartUrl(mw, v->selected) : nullptr;
      const std::string start = url ? url : (mw && mw->root ? std::string(mw->root) + "/" : std::string());
      myfree(url);
      DeleteCommandAt(start.c_str());
      return true;
    }
    case 1301:
    case 1077: {  // Copy File: the chooser's default name is the MiniWeb's root
      MiniWebDoc* mw = GraphViewDoc(v);
      CopyFileCommand(nullptr, mw && mw->root ? mw->root : "");
      return true;
    }
    case kMwCmdFind: MiniWebWinFind(w); return true;
    case kMwCmdFindNext: MiniWebWinFindNext(w); return true;
    case kMwCmdFindPage: MiniWebWinFindPage(w); return true;
    case kMwCmdSpellCheck: DocSpellCheckAll(w); return true;
    default: break;
  }
  // Whatever remains may work on the part under its name, so an edit is finished first. Stop is
  // the exception: it leaves the edit open.
  if (v->renamed && tag != 1365) RenameCommit(w);
  return MiniWebWinShellCommand(w, tag);
}

}  // namespace

// ---- Registry ----

const std::vector<MiniWebWin*>& MiniWebWindows() { return g_windows; }

// Finds the record from the main window or the graph pane; the strip and the status pane give
// null.
MiniWebWin* MiniWebWinOf(XvtWindow win) {
  for (MiniWebWin* w : g_windows)
    if (w->win == win || w->pane == win) return w;
  return nullptr;
}

// There is at most one window to find, since MiniWebWinOpen raises an existing one instead of
// making a second.
MiniWebWin* MiniWebWinOfDoc(const MiniWebDoc* mw) {
  if (!mw) return nullptr;
  for (MiniWebWin* w : g_windows)
    if (GraphViewDoc(&w->view) == mw) return w;
  return nullptr;
}

MiniWebWin* MiniWebWinCurrent() { return g_current; }

MiniWebWin* FindMiniWebWindowAtScreenPoint(XvtPoint screen) {
  // The frontmost first: the one the user sees there.
  XvtWindow order[64];
  const int n = xvtk_win_front_to_back(order, 64);
  // The pane's handle would also be found by MiniWebWinOf, so the entry must be the main window
  // itself. The loop after this one serves windows that are not among the 64 handles asked for.
  for (int i = 0; i < n; ++i)
    if (MiniWebWin* w = MiniWebWinOf(order[i]); w && w->win == order[i] && WinContainsPoint(w->win, screen)) return w;
  for (MiniWebWin* w : g_windows)
    if (WinContainsPoint(w->win, screen)) return w;
  return nullptr;
}

// ---- Operations ----

XvtWindow MiniWebWinOpen(MiniWebDoc* mw) {
  if (!mw) return NULL_WIN;
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    xvt_vobj_raise(w->win);
    g_current = w;
    return w->win;
  }
  // Create reads this while WinCreateResNear runs. It is cleared straight after, so that a window
  // made in another way does not pick up this MiniWeb.
  g_opening = mw;
  // It shows as the page windows do: maximised in the main window when they are.
  WinCreateExtra extra;
  XvtPlacement place;
  if (PageWindow* pw = PageWindowCurrent();
      pw && xvt_win_get_placement(pw->win, &place) && place.state == XvtShowState::Maximized)
    extra.flags |= WSF_MAXIMIZED;
  XvtWindow win =
      WinCreateResNear(kMiniWebWindowResource, NULL_WIN, xvt_app_get_task_win(), 0, MiniWebWinEvent, 0, &extra);
  g_opening = nullptr;
  if (!win) MsgError("Can't open window");
  return win;
}

void MiniWebWindowOpen(MiniWebDoc* mw) { MiniWebWinOpen(mw); }

long MiniWebWinEvent(XvtWindow win, XvtEvent* ev) {
  // The create event is handled before the lookup, because Create is what makes the record the
  // lookup would find.
  if (ev->type == E_CREATE) {
    Create(win);
    return 0;
  }
  MiniWebWin* w = MiniWebWinOf(win);
  if (!w) return 0;
  switch (ev->type) {
    case E_DESTROY: Destroyed(win); break;
    case E_SIZE: Size(w); break;
    case E_CLOSE: MiniWebWinCloseCommand(w); break;
    case E_FOCUS:
      if (ev->v.focus.active) {
        g_current = w;
        MiniWebWinUpdateMenus(w);
      }
      break;
    case E_CHAR: PaneKey(w, ev); break;
    case E_COMMAND:
      if (!Command(w, ev->v.cmd.tag)) {
        // The message names the command as the menu shows it, without the shortcut, the
        // accelerator marks and trailing dots: "&Find / Replace..." becomes "Find / Replace". A
        // tag with no menu item gives "This command".
        char title[128] = {};
        xvt_menu_get_item_title(win, ev->v.cmd.tag, title, sizeof title);
        std::string name;
        for (const char* p = title; *p && *p != '\t'; ++p)
          if (*p != '&' && *p != '~') name += *p;
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        if (name.empty()) name = "This command";
        MsgErrorFormat("%s is not available in MiniWeb windows in this version", name.c_str());
      }
      break;
    default: break;
  }
  return 0;
}

// The text is copied, so the caller may free its own at once. Setting a text also drops the tip
// flag, which lets SetHover leave the text alone until another part is under the pointer.
void MiniWebWinSetStatus(MiniWebWin* w, const char* text) {
  if (!w || !w->win) return;
  w->statusText = text ? text : "";
  w->view.flags &= ~kMwwTipStatus;
  if (w->status) xvt_dwin_invalidate_rect(w->status, nullptr);
}

void MiniWebWinDefaultStatus(MiniWebWin* w) {
  const MiniWebDoc* mw = w ? GraphViewDoc(&w->view) : nullptr;
  // The warning about a damaged manifest is the resting text, so it comes back whenever the
  // pointer leaves a part.
  MiniWebWinSetStatus(w, mw && (mw->flags & kMwBadManifest) ? "Document manifest has been corrupted" : "");
}

void MiniWebWinSetScrollBars(MiniWebWin* w) {
  if (!w || !w->pane) return;
  GraphView* v = &w->view;
  // The position is clamped before it is given to the bars, so they do not get one beyond the
  // extent.
  GraphClampScroll(v);
  const int ew = GraphPaneExtentWidth(v), eh = GraphPaneExtentHeight(v);
  // The range is at least one more than the pane, so it stays above the proportion: an extent of
  // 500 in a pane of 600 gives a range of 601.
  xvtk_sbar_set_range(w->pane, HSCROLL, 0, std::max(ew, v->paneWidth + 1));
  xvtk_sbar_set_proportion(w->pane, HSCROLL, v->paneWidth);
  xvtk_sbar_set_pos(w->pane, HSCROLL, v->hScroll);
  xvtk_sbar_set_range(w->pane, VSCROLL, 0, std::max(eh, v->paneHeight + 1));
  xvtk_sbar_set_proportion(w->pane, VSCROLL, v->paneHeight);
  xvtk_sbar_set_pos(w->pane, VSCROLL, v->vScroll);
}

// The order is the one on the screen for the list modes and the MiniWeb's own for the graph modes.
// Null asks for the first part; the last part, or one not in the list, gives null.
DocPart* MiniWebWinNextPartOf(MiniWebWin* w, DocPart* part) {
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  if (!mw) return nullptr;
  if (GraphListMode(mw->graphMode)) {
    const std::vector<DocPart*>& items = w->view.layout.sorted;
    if (!part) return items.empty() ? nullptr : items[0];
    for (size_t i = 0; i + 1 < items.size(); ++i)
      if (items[i] == part) return items[i + 1];
    return nullptr;
  }
  if (!part) return mw->firstPart;
  return part->next;
}

void MiniWebWinSetSelection(MiniWebWin* w, DocPart* part) {
  GraphView* v = &w->view;
  if (part == v->selected) return;
  if ((part == nullptr) != (v->selected == nullptr) || part) {
    // The menu item says what a URL copy would give: the MiniWeb without a selection, a subweb or
    // a page. The 19 characters compared are the common beginning of the two subweb types, so one
    // test covers both.
    const char* t = part && part->mimeType ? part->mimeType : "";
    const char* item = !part ? "Copy URL of MiniWeb\tShift+Ctrl+C"
                       : strncasecmp(t, "application/x-wendd", 19) == 0 ? "Copy URL of SubWeb\tShift+Ctrl+C"
                                                                        : "Copy URL of Page\tShift+Ctrl+C";
    xvt_menu_set_item_title(w->win, 1096, item);
  }
  // Drawing the mark a second time takes it off the old part. A hidden part is not on the screen
  // and has no mark to remove.
  if (v->selected && !(v->selected->flags & kPartHidden)) GraphDrawSelectionMark(v, v->selected);
  v->selected = part;
  if (part) {
    // The part is drawn before its mark, so the mark goes onto a fresh picture.
    GraphDrawPartInPlace(v, part);
    GraphDrawSelectionMark(v, part);
  }
  MiniWebWinUpdateMenus(w);
}

void MiniWebWinSelectPart(MiniWebWin* w, DocPart* part) {
  if (!w || part == w->view.selected) return;
  // Scrolling comes first so that the mark is drawn where the part finally stands.
  GraphScrollPartIntoView(&w->view, part);
  MiniWebWinSetSelection(w, part);
}

void MiniWebWinUpdateMenus(MiniWebWin* w) {
  if (!w || !w->win) return;
  DocPart* p = w->view.selected;
  for (long item : {1324L, 1325L, 1327L, 32028L, 1315L}) xvt_menu_set_item_enabled(w->win, item, p != nullptr);
  xvt_menu_set_item_enabled(w->win, 1326, p && p->mimeType && strncasecmp(p->mimeType, "image", 5) == 0);
  // What a part is bound to begins with a number telling its kind, which must be checked before
  // the pointer is used as a DocInfo. A page still untitled cannot be cut.
  bool untitled = p && p->bound && *static_cast<int32_t*>(p->bound) == kDocInfoKind &&
                  (static_cast<DocInfo*>(p->bound)->flags & kDocUntitled);
  xvt_menu_set_item_enabled(w->win, 32027, p && !untitled);
  const bool item = MiniWebClipboardHasItem();
  xvt_menu_set_item_enabled(w->win, kMwCmdPaste, item);
  xvt_menu_set_item_enabled(w->win, kMwCmdPasteUrl, item);
}

void MiniWebWinSetViewMode(MiniWebWin* w, int mode) {
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  if (!mw) return;
  GraphView* v = &w->view;
  const int old = mw->graphMode;
  const bool change = mode != -2;  // -2: only the menus follow the mode
  // Both negative values keep the mode: -1, sent by Clean Up, goes on to arrange the parts again,
  // while -2 stops once the menus are set.
  if (mode < 0) mode = old;
  mw->graphMode = mode;
  const bool list = GraphListMode(mode);
  xvt_menu_set_item_checked(w->win, kMwCmdTree, mode == kGraphTree);
  xvt_menu_set_item_checked(w->win, kMwCmdWeb, mode == kGraphWeb);
  xvt_menu_set_item_checked(w->win, kMwCmdName, mode == kGraphName);
  xvt_menu_set_item_checked(w->win, kMwCmdTitle, mode == kGraphTitle);
  xvt_menu_set_item_checked(w->win, kMwCmdMime, mode == kGraphMime);
  if (!list) {
    xvt_menu_set_item_checked(w->win, kMwCmdZoomIn, false);
    xvt_menu_set_item_checked(w->win, kMwCmdZoomOut, false);
    xvt_menu_set_item_title(w->win, kMwCmdZoomIn, "Zoom &In\tCtrl+E");
    xvt_menu_set_item_title(w->win, kMwCmdZoomOut, "Zoom &Out\tCtrl+R");
    // The zoom runs from 1/16 to 16, and the item for a direction is greyed when its end is
    // reached.
    xvt_menu_set_item_enabled(w->win, kMwCmdZoomIn, v->zoomMul < 16);
    xvt_menu_set_item_enabled(w->win, kMwCmdZoomOut, v->zoomDiv < 16);
    xvt_menu_set_item_enabled(w->win, kMwCmdNormalSize, true);
    v->flags |= kMwwZoomItems;
  } else {
    // In a list there is nothing to zoom, so the two items are lent to the link lists and renamed.
    // The branch above has to restore both the titles and the check marks.
    xvt_menu_set_item_title(w->win, kMwCmdZoomIn, "List Links To");
    xvt_menu_set_item_title(w->win, kMwCmdZoomOut, "List Links From");
    xvt_menu_set_item_checked(w->win, kMwCmdZoomIn, (mw->flags & kMwListLinksFrom) != 0);
    xvt_menu_set_item_checked(w->win, kMwCmdZoomOut, (mw->flags & kMwListLinksTo) != 0);
    xvt_menu_set_item_enabled(w->win, kMwCmdZoomIn, true);
    xvt_menu_set_item_enabled(w->win, kMwCmdZoomOut, true);
    xvt_menu_set_item_enabled(w->win, kMwCmdNormalSize, false);
    v->flags &= ~kMwwZoomItems;
  }
  if (w->strip) xvt_dwin_invalidate_rect(w->strip, nullptr);
  if (!change) return;
  // Going back from a list to the graph mode last laid out keeps the arrangement; a different
  // graph mode, or Clean Up in a graph, arranges anew. If the last layout was the web, Web to Name
  // to Web keeps the places, while Web to Tree does not.
  if (list || (GraphListMode(old) && mode == mw->lastLayoutMode))
    GraphRelayout(mw);
  else
    GraphCleanUp(mw);
  GraphClampScroll(v);
  MiniWebWinSetScrollBars(w);
  GraphScrollPartIntoView(v, v->selected ? v->selected : mw->firstPart);
}

void MiniWebWinFillPageList(MiniWebWin* w) {
  XvtWindow list = w && w->strip ? xvt_win_get_ctl(w->strip, kHomePageList) : NULL_WIN;
  if (!list) return;
  g_filling = true;
  xvt_list_clear(list);
  int i = 0;
  for (DocPart* p : HomePages(GraphViewDoc(&w->view)))
    xvt_list_add(list, i++, p->title && *p->title ? p->title : p->name ? p->name : "");
  // Row 0 is the MiniWeb's first part, so selecting it shows the present home page.
  if (i > 0) xvt_list_set_sel(list, 0, true);
  g_filling = false;
}

void MiniWebWinOpenPart(MiniWebWin* w) {
  GraphView* v = &w->view;
  DocPart* p = v->selected;
  MiniWebDoc* mw = GraphViewDoc(v);
  if (!p || !mw) return;
  char* url = DocPartUrl(mw, p);
  // A ghost is looked for on disk before it is opened. If its file is there by now, or it is
  // already bound to an open document, it becomes a present part and the MiniWeb counts as
  // modified.
  if (!(p->flags & (kPartPresent | kPartExternal))) {
    FILE* f = std::fopen(url, "rb");
    if (p->bound || f) {
      p->flags |= kPartPresent;
      GraphDrawPartInPlace(v, p);
      GraphDrawSelectionMark(v, p);
      DocMarkModified(mw);
    }
    if (f) std::fclose(f);
  }
  // A part with a help part opens that one instead of itself. Only one step is taken: a help part
  // of the help part is not followed.
  DocPart* target = p->helpPart ? p->helpPart : p;
  if (target != p) {
    myfree(url);
    url = DocPartUrl(mw, target);
  }
  const char* type = target->mimeType ? target->mimeType : "";
  // The number at the start of the bound object tells a MiniWeb from a page; the casts here and
  // below depend on testing it first.
  if (target->bound && *static_cast<int32_t*>(target->bound) == kMiniWebKind) {
    MiniWebWinOpen(static_cast<MiniWebDoc*>(target->bound));
  } else if (target->bound && *static_cast<int32_t*>(target->bound) == kDocInfoKind) {
    DocInfo* d = static_cast<DocInfo*>(target->bound);
    bool live = false;
    for (View* view = d->views; view && !live; view = view->nextView) live = ViewIsLive(view);
    if (!live) PageWinOpen(d);
  } else if ((target->flags & kPartPresent) && strncasecmp(type, "application/x-wendmap", 21) == 0) {
    MsgError("The image map editor is not available from MiniWeb windows in this version");
  } else if ((target->flags & (kPartPresent | kPartExternal)) || strncasecmp(type, "text/html", 9) == 0 ||
             strncasecmp(type, "text/java", 9) == 0) {
    // A ghost gets here only if its type begins with "text/html" or "text/java"; opening a ghost
    // of another type does nothing.
    PageWinOpenURL(url);
  }
  myfree(url);
}

void MiniWebWinCloseCommand(MiniWebWin* w) {
  if (!w) return;
  // HookCloseWindow sets this flag just before the window is destroyed, so a second close in the
  // meantime gets a message and does not start the life cycle again.
  if (w->view.flags & kMwwClosing) {
    MsgError("Please wait.  MiniWeb will close when I/O is finished.");
    return;
  }
  // Closing the MiniWeb (saving, asking) is the life cycle's; it drops the
  // window through its hook, and a cancelled close keeps both.
  if (MiniWebDoc* mw = GraphViewDoc(&w->view)) DocClose(mw);
  else xvt_vobj_destroy(w->win);
}

void MiniWebShowContaining(DocInfo* page) {
  MiniWebDoc* mw = page ? page->miniWeb : nullptr;
  // A page not yet tied to a MiniWeb is looked up by its address, and the MiniWeb containing it is
  // opened if need be.
  if (!mw && page && page->url) mw = DocOpenContaining(page->url, nullptr);
  if (!mw) {
    MsgError("Cannot open MiniWeb");
    return;
  }
  XvtWindow win = MiniWebWinOpen(mw);
  MiniWebWin* w = MiniWebWinOf(win);
  if (!w) return;
  // MiniWebWinSelectPart returns at once for the part already selected, so the selection is
  // cleared to make it scroll to the page in that case too.
  w->view.selected = nullptr;
  MiniWebWinSelectPart(w, DocFindPart(mw, page->url));
}

// ---- The model's window hooks ----

namespace {

void HookPagesChanged(MiniWebDoc* mw) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    MiniWebWinFillPageList(w);
    SetTitle(w);  // a Save As may have moved the root
  }
}

// The window may not exist. The null the lookup then gives is accepted by MiniWebWinSelectPart.
void HookSelectPart(MiniWebDoc* mw, DocPart* part) { MiniWebWinSelectPart(MiniWebWinOfDoc(mw), part); }

// A part about to go must not stay behind in the view. The four pointers are only cleared, with no
// drawing or renaming, since those would use the part.
void HookForgetPart(MiniWebDoc* mw, DocPart* part) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    GraphView* v = &w->view;
    if (v->selected == part) v->selected = nullptr;
    if (v->hovered == part) v->hovered = nullptr;
    if (v->hoveredRow == part) v->hoveredRow = nullptr;
    if (v->renamed == part) v->renamed = nullptr;
  }
}

void HookModifiedMark(MiniWebDoc* mw) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) xvt_dwin_invalidate_rect(w->strip, nullptr);
}

void HookRedrawPart(MiniWebDoc* mw, DocPart* part) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    GraphDrawPartInPlace(&w->view, part);
    // Drawing the part covers its selection mark, so the mark is put back afterwards.
    if (part == w->view.selected) GraphDrawSelectionMark(&w->view, part);
  }
}

void HookUpdateLinks(MiniWebDoc* mw) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) GraphUpdateLinksView(&w->view);
}

// The life cycle's window hooks: it shows and drops the window and writes
// into its status line.
void HookCloseWindow(MiniWebDoc* mw) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) {
    // The flag is set first because destroying the window leads to Destroyed, which deletes the
    // record; w must not be used after the next call.
    w->view.flags |= kMwwClosing;
    xvt_vobj_destroy(w->win);
  }
}

void HookWindowStatus(MiniWebDoc* mw, const char* text) {
  if (MiniWebWin* w = MiniWebWinOfDoc(mw)) MiniWebWinSetStatus(w, text);
}

}  // namespace

namespace {
// Custom icons of local parts, read once per address and kept while the
// program runs (parts share them).
XvtImage CustomIcon(GraphView*, const char* url) {
  // Never destroyed: the images stay reachable until the program ends.
  static auto* cache = new std::vector<std::pair<std::string, XvtImage>>;
  // Web addresses are turned away, so an icon is only read from a local file and drawing does not
  // wait for the network.
  if (!url || is_url(url)) return nullptr;
  for (const auto& [u, img] : *cache)
    if (u == url) return img;
  XvtImage img = GraphReadIconFile(url);
  // Only images that could be read are kept. A file that failed is tried again at the next draw,
  // so an icon that turns up later is found.
  if (img) cache->emplace_back(url, img);
  return img;
}
}  // namespace

void MiniWebWindowInstall() {
  GraphIconSource source;
  source.get = CustomIcon;
  GraphSetIconSource(source);
  // The present hooks are fetched, changed and put back as a whole, so the ones not set here, such
  // as newPage, keep what was installed before.
  MiniWebHooks h = MiniWebHooksGet();
  h.windowPagesChanged = HookPagesChanged;
  h.windowForgetPart = HookForgetPart;
  h.windowModifiedMark = HookModifiedMark;
  h.redrawPart = HookRedrawPart;
  h.updateLinks = HookUpdateLinks;
  h.showWindow = MiniWebWindowOpen;
  h.closeWindow = HookCloseWindow;
  h.windowStatus = HookWindowStatus;
  h.selectPart = HookSelectPart;
  MiniWebHooksInstall(h);
}

// ---- Display Control ----

namespace {

constexpr short kDcList = 4, kDcEdit = 5, kDcExternal = 6, kDcGhosts = 7, kDcApply = 1, kDcDone = 2, kDcAdd = 8,
                kDcRemove = 9, kDcHelp = 10, kDcShowAll = 11;

// Gives null when the MiniWeb window behind the dialog is gone. The address is looked up in the
// list and not followed.
MiniWebWin* DialogOwner(XvtWindow dlg) {
  MiniWebWin* w = PointerOf<MiniWebWin>(xvt_vobj_get_data(dlg));
  return w && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end() ? w : nullptr;
}

void DcUpdateButtons(XvtWindow dlg, MiniWebDoc* mw) {
  const std::string text = CtlText(dlg, kDcEdit, 81);
  const int row = DisplayFilterFind(mw, text.c_str());
  // Remove is offered only for a row the user added, Add only for a text that is not yet a row.
  // The filter is read only when a row was found, so it exists by then.
  const bool userRow = row >= 0 && !(mw->displayFilter->rows[static_cast<size_t>(row)].flags & kFilterBuiltIn);
  xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kDcRemove), userRow);
  xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, kDcAdd), row < 0 && !text.empty());
}

void DcFill(XvtWindow dlg, MiniWebDoc* mw) {
  XvtWindow list = xvt_win_get_ctl(dlg, kDcList);
  xvt_list_clear(list);
  const auto& rows = DisplayFilterEnsure(mw)->rows;
  // A row's place in the list equals its index in the filter, which DcSelectionChanged relies on.
  // Selected rows are the hidden ones.
  for (size_t i = 0; i < rows.size(); ++i) {
    xvt_list_add(list, static_cast<int>(i), rows[i].label.c_str());
    if (rows[i].flags & kFilterHidden) xvt_list_set_sel(list, static_cast<int>(i), true);
  }
}

void DcApply(XvtWindow dlg, MiniWebWin* w) {
  MiniWebDoc* mw = GraphViewDoc(&w->view);
  // The two boxes are read only here, so ticking one changes nothing until the filter is applied.
  // The hidden flags of the rows were already set as the list's selection changed.
  mw->flags = CtlChecked(dlg, kDcExternal) ? mw->flags | kMwHideExternal : mw->flags & ~kMwHideExternal;
  mw->flags = CtlChecked(dlg, kDcGhosts) ? mw->flags | kMwHideGhosts : mw->flags & ~kMwHideGhosts;
  DisplayFilterApply(mw);
  // A part that has just been hidden cannot stay selected or hovered. This has to come after the
  // filter has been applied, since that decides which parts are hidden.
  if (w->view.selected && (w->view.selected->flags & kPartHidden)) w->view.selected = nullptr;
  if (w->view.hovered && (w->view.hovered->flags & kPartHidden)) w->view.hovered = nullptr;
  GraphRelayout(mw);
}

// The list's selection is the set of hidden rows; separators take none.
void DcSelectionChanged(XvtWindow dlg, MiniWebDoc* mw) {
  XvtWindow list = xvt_win_get_ctl(dlg, kDcList);
  auto& rows = DisplayFilterEnsure(mw)->rows;
  bool putText = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool sel = xvt_list_is_sel(list, static_cast<int>(i));
    if (rows[i].separator()) {
      if (sel) xvt_list_set_sel(list, static_cast<int>(i), false);
      continue;
    }
    const bool hidden = rows[i].flags & kFilterHidden;
    // The event does not say which row changed, so each row's selection is compared with its flag
    // and only the ones that differ are switched.
    if (sel == hidden) continue;
    rows[i].flags ^= kFilterHidden;
    // The pattern of the first newly hidden row goes into the edit field, where Remove can act on
    // it; further ones in the same event do not overwrite it.
    if (sel && !putText) {
      CtlSetText(dlg, kDcEdit, rows[i].pattern);
      putText = true;
    }
  }
  DcUpdateButtons(dlg, mw);
}

}  // namespace

void DisplayControlOpen(MiniWebWin* w) {
  if (!w || !GraphViewDoc(&w->view)) return;
  OpenModelessDialog(&w->displayDialog, 131, DataOf(w));
}

long DisplayControlEvent(XvtWindow dlg, XvtEvent* ev) {
  MiniWebWin* w = DialogOwner(dlg);
  MiniWebDoc* mw = w ? GraphViewDoc(&w->view) : nullptr;
  // This comes before the owner is required: when the MiniWeb window goes first, it has already
  // cut the dialog loose and there is no record to write to.
  if (ev->type == E_DESTROY) {
    if (w) w->displayDialog = NULL_WIN;
    return 0;
  }
  // Closing is also handled ahead of the owner check, so a dialog whose window has gone can still
  // be shut.
  if (ev->type == E_CLOSE || (ev->type == E_CONTROL && ev->v.ctl.id == kDcDone)) {
    WinDestroyKeepPlace(dlg);
    return 0;
  }
  if (!w || !mw) return 0;
  switch (ev->type) {
    case E_CREATE:
      w->displayDialog = dlg;
      DcFill(dlg, mw);
      CtlSetChecked(dlg, kDcExternal, mw->flags & kMwHideExternal);
      CtlSetChecked(dlg, kDcGhosts, mw->flags & kMwHideGhosts);
      DcUpdateButtons(dlg, mw);
      xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, kDcEdit));
      break;
    case E_CLOSE: WinDestroyKeepPlace(dlg); break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kDcEdit:
          // A focus event leaves the text as it was, so the buttons need no update for it.
          if (!ev->v.ctl.ci.focus_change) DcUpdateButtons(dlg, mw);
          break;
        case kDcList:
          // A double click applies the filter at once; a single one only changes the hidden flags
          // of the rows.
          if (ev->v.ctl.ci.dbl_click)
            DcApply(dlg, w);
          else
            DcSelectionChanged(dlg, mw);
          break;
        case kDcExternal:
        // The box is flipped by hand, as the toolkit reports the click but leaves the check mark
        // to the program.
        case kDcGhosts: CtlSetChecked(dlg, ev->v.ctl.id, !CtlChecked(dlg, ev->v.ctl.id)); break;
        case kDcApply: DcApply(dlg, w); break;
        case kDcDone: WinDestroyKeepPlace(dlg); break;
        case kDcAdd: {
          const std::string text = CtlText(dlg, kDcEdit, 81);
          const int at = DisplayFilterAdd(mw, text.c_str());
          // A negative result means that no row was added, and the list is left as it is.
          if (at >= 0) {
            DcFill(dlg, mw);
            DcUpdateButtons(dlg, mw);
          }
          break;
        }
        case kDcRemove: {
          const std::string text = CtlText(dlg, kDcEdit, 81);
          if (DisplayFilterRemove(mw, DisplayFilterFind(mw, text.c_str()))) {
            DcFill(dlg, mw);
            DcUpdateButtons(dlg, mw);
          }
          break;
        }
        case kDcShowAll:
          // Only the rows are shown again. The boxes for external parts and ghosts keep their
          // state, and DcApply below still hides those parts if they are ticked.
          for (DisplayFilterRow& r : DisplayFilterEnsure(mw)->rows) r.flags &= ~kFilterHidden;
          DcFill(dlg, mw);
          DcApply(dlg, w);
          break;
        case kDcHelp: HelpButton(dlg); break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}
