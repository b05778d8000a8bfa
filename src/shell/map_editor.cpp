/*
 * Runs the image map editor window: a picture with link shapes drawn over it, a tool column, link
 * fields, and the dialog that saves the shapes into the page, a map file or both. Each window has
 * one MapWin record in g_maps, and events look it up there by address or by window. User input
 * becomes calls on the MapEditor model, which answers through callbacks that repaint the pane,
 * refill the fields and enable menu items. A record must stand in g_maps before its window is
 * created, because E_CREATE looks for it, and it leaves the list on E_DESTROY. A save writes into
 * the page only after checking that the page is still shown and that the IMG still stands at the
 * stored offsets.
 */
#include "shell/help.h"
#include "shell/task_commands.h"
#include "shell/map_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "document/page.h"
#include "document/urls.h"
#include "document/undo.h"
#include "crud/mime.h"
#include "edit/format.h"
#include "edit/inspect.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "images/cache.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/writers.h"
#include "mapedit/map_file.h"
#include "mapedit/map_image.h"
#include "mapedit/map_model.h"
#include "mapedit/map_upload.h"
#include "miniweb/links.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "document/para_edit.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/element_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/image_save_dialog.h"
#include "shell/location_chooser.h"
#include "shell/alert.h"
#include "shell/messages.h"
#include "shell/pagewin.h"
#include "shell/winutil.h"
#include "view/edit.h"
#include "view/image_map.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Controls of window 138 and dialog 136.
constexpr short kUrlField = 2, kFragmentField = 6, kTargetList = 7;
constexpr short kSaveOk = 1, kSaveCancel = 2, kServerCheck = 3, kClientCheck = 4, kFileField = 5, kNameField = 6,
                kDontSave = 7;
// The tool column's width and the pane's place under the fields.
constexpr int kColumnWidth = 26, kPaneTop = 60;

// The tool column, top to bottom: its buttons' place, picture and action.
enum ToolAction { kToolPointer, kToolRect, kToolCircle, kToolPolygon, kToolDelete, kToolDeleteAll, kToolZoomIn,
                  // The order of the actions matters. ColumnClick refuses those before kToolZoomIn
                  // when there is no map, and DrawColumn takes those up to kToolPolygon as indexes
                  // into its table of drawing tools, so a new action must go on the right side of
                  // both.
                  kToolZoomOut, kToolOrdering };
struct ToolButton {
  int y, height;
  long picture;
  ToolAction action;
};
// The y values count from kPaneTop, not from the top of the window. The rows leave gaps, for
// example 104 to 106 and 192 to 212; a click in a gap finds no button, and the zoom percentage is
// written in the larger one.
constexpr ToolButton kTools[] = {
    {0, 26, 7000, kToolPointer},  {26, 26, 7010, kToolRect},       {52, 26, 7020, kToolCircle},
    {78, 26, 7030, kToolPolygon}, {106, 26, 7080, kToolDelete},    {132, 26, 7120, kToolDeleteAll},
    {160, 16, 7040, kToolZoomIn}, {176, 16, 7050, kToolZoomOut},   {212, 20, 7060, kToolOrdering},
};

// The state of one editor window. The model's owner field and the window data of the pane, popup
// and tip all hold this record's address, so it must not move; g_maps therefore keeps it through a
// unique_ptr. A page's picture sets view, a map file opened alone sets mapPath, and a picture that
// is only looked at has neither.
struct MapWin {
  MapEditor ed;
  XvtWindow win = NULL_WIN, pane = NULL_WIN;
  PageWindow* pw = nullptr;
  View* view = nullptr;
  DocInfo* doc = nullptr;  // the page the view showed when the editor opened
  // The IMG item in the page: its paragraph and offsets.
  int32_t imgPara = -1, imgStart = 0, imgEnd = 0;
  // The picture cache's entry. Nothing here releases it; the copy that may be changed and must be
  // closed is picture.
  ImageEntry* entry = nullptr;
  MapImage picture;      // the picture and its frames, copied on the first change
  std::string src;       // the IMG's SRC as written
  // Why dialog 136 was opened: true for Save Map, which hides the Don't Save button, false when
  // the window is being closed with unsaved changes.
  bool saveMapCommand = false;
  std::string mapPath;   // opened on a map file: where it is saved back (a path or a URL)
  // True while the program itself writes the URL, fragment and target fields. E_CONTROL returns at
  // once then, so a control event raised by the writing is not taken for typing and committed back
  // into a shape.
  bool loadingFields = false;
  // The pointer's last image point in a drag, and whether a drawing tool
  // drags a rubber band.
  int lastX = 0, lastY = 0;
  bool rubber = false;
  // Set by the Transparent Color command. While it is set a button down in the pane does nothing
  // more than stop the frames and hide the tip, and the next button up takes the colour instead of
  // ending a drag.
  bool pickTransparent = false;
  long animTimer = 0;  // Animate's timer while the frames play
  XvtWindow orderPopup = NULL_WIN;  // the Ordering button's popup while it is open
  int orderHot = -1;                // its highlighted line
  // The shape tip: the pane's 250 ms wait and the tip window with its text.
  long tipTimer = 0;
  XvtWindow tipWin = NULL_WIN;
  std::string tipText;
  // The playback count that MapImageAnimateTick keeps between timer events; Animate puts it back
  // to 0 at each start.
  int ticks = 0;  // the next button up in the pane picks the transparent colour
  bool standardNoticeShown = false;  // the frames went onto the standard palette once
  // An editor given up before its window opened still gives its picture back.
  ~MapWin() { MapImageClose(&picture); }
};

// Owns the record of each editor. Erasing an entry destroys its MapWin, whose destructor closes
// the picture, so pointers to the record are dead from then on.
std::vector<std::unique_ptr<MapWin>> g_maps;

// Compares addresses only and never reads through p, so it can be asked about a record that is
// already destroyed. Callbacks and code that has just run a dialog use it to learn whether their
// record still exists.
MapWin* Live(const void* p) {
  for (const auto& m : g_maps)
    if (m.get() == p) return m.get();
  return nullptr;
}

// Accepts the editor's window or its pane, so the handlers of both, and the public functions
// further down, can use the same lookup.
MapWin* OfWindow(XvtWindow win) {
  for (const auto& m : g_maps)
    if (m->win == win || m->pane == win) return m.get();
  return nullptr;
}

// Gives null while a record is not yet in g_maps. The model's callbacks then return early, so
// shapes can be read into a new model before it has a window.
MapWin* OfEditor(MapEditor* ed) { return Live(ed->owner); }

bool PictureArriving(const char* url) {
  const ImageEntry* e = ImageCacheLookup(nullptr, url, nullptr);
  return e && (e->flags & kEntryQueued);
}

// Looks for the pointer itself in the list of open page windows before anyone reads through it, so
// a window that closed in the meantime gives false, as does null.
bool WindowOpen(const PageWindow* pw) {
  const auto& all = PageWindows();
  return pw && std::find(all.begin(), all.end(), pw) != all.end();
}

// The cache's entry of a picture: one already loaded as it is, else loaded
// now; one still arriving is waited for, with the wait pointer over the
// page's window. While it arrives the windows go on (the page may change or
// close): the caller looks at them again after.
ImageEntry* PictureEntry(const char* url, View* view) {
  // The page window is wanted only for the wait pointer. When the picture is not queued, or there
  // is no view, pw stays null and both cursor changes are skipped.
  PageWindow* pw = PictureArriving(url) && view ? PageWindowOfView(view) : nullptr;
  const int cursor = pw ? xvt_win_get_cursor(pw->win) : 0;
  if (pw) xvt_win_set_cursor(pw->win, CURSOR_WAIT);
  ImageEntry* e = ImageGetSync(nullptr, url, nullptr, view);
  // The page window may have closed during ImageGetSync, so it is looked up again before its old
  // pointer shape is put back.
  if (WindowOpen(pw)) xvt_win_set_cursor(pw->win, cursor);
  return e;
}

// A page's picture or a map file: there is a map to draw and save.
bool HasMap(const MapWin* m) { return m->view || !m->mapPath.empty(); }

// The pane's rectangle for a window client size.
XvtRect PaneRect(XvtWindow win) {
  XvtRect r{};
  xvt_vobj_get_client_rect(win, &r);
  // The pane keeps at least 30 by 160 pixels however small the window gets. A client area 400 wide
  // and 300 high gives a pane from (26, 60) to (400, 300); one only 70 high still gives a bottom
  // of 90.
  return XvtRect{static_cast<short>(kPaneTop), static_cast<short>(kColumnWidth),
                 static_cast<short>(std::max<int>(r.bottom, kPaneTop + 30)),
                 static_cast<short>(std::max<int>(r.right, kColumnWidth + 160))};
}

// ---- The model's window side

void Invalidate(MapEditor* ed, const MapRect& area) {
  MapWin* m = OfEditor(ed);
  if (!m || !m->pane) return;
  int l = 0, t = 0, r = 0, b = 0;
  // The far corner is taken one image pixel further on, so that when magnified the whole square of
  // the last pixel is covered. The margin of 2 makes room for the 2-pixel pen, and the limits -1
  // and 32000 keep the values within a short.
  MapImageToPane(ed, area.left, area.top, &l, &t);
  MapImageToPane(ed, area.right + 1, area.bottom + 1, &r, &b);
  const XvtRect rect{static_cast<short>(std::max(t - 2, -1)), static_cast<short>(std::max(l - 2, -1)),
                     static_cast<short>(std::min(b + 2, 32000)), static_cast<short>(std::min(r + 2, 32000))};
  xvt_dwin_invalidate_rect(m->pane, &rect);
}

void FieldsChanged(MapEditor* ed) {
  MapWin* m = OfEditor(ed);
  if (!m || !m->win) return;
  // The flag must surround all three writes; otherwise a change event from the URL field with
  // nothing selected would make E_CONTROL offer a default shape.
  m->loadingFields = true;
  CtlSetTextIfChanged(m->win, kUrlField, ed->urlField);
  CtlSetTextIfChanged(m->win, kFragmentField, ed->fragmentField);
  CtlSetTextIfChanged(m->win, kTargetList, ed->targetField);
  m->loadingFields = false;
}

void OrderChanged(MapEditor* ed) {
  MapWin* m = OfEditor(ed);
  if (!m || !m->win) return;
  const MapOrderState st = MapEditorOrderState(ed);
  // The state has one answer per direction: Bring to Front and Bring Forward share forward, Send
  // Backward and Send to Back share backward. Delete needs a selected shape, Delete All needs a
  // shape at all.
  xvt_menu_set_item_enabled(m->win, 1442, st.forward);
  xvt_menu_set_item_enabled(m->win, 1443, st.forward);
  xvt_menu_set_item_enabled(m->win, 1444, st.backward);
  xvt_menu_set_item_enabled(m->win, 1445, st.backward);
  xvt_menu_set_item_enabled(m->win, 1432, ed->selected >= 0);
  xvt_menu_set_item_enabled(m->win, 1433, !ed->shapes.empty());
  xvt_menu_update(m->win);
}

// A new editor record whose model reports to its window.
std::unique_ptr<MapWin> NewMapWin() {
  auto m = std::make_unique<MapWin>();
  // The model finds its window again through owner, which OfEditor checks against g_maps. Without
  // it each callback would be dropped and the pane, fields and menus would not follow the model.
  m->ed.owner = m.get();
  m->ed.ui.invalidate = Invalidate;
  m->ed.ui.fieldsChanged = FieldsChanged;
  m->ed.ui.orderChanged = OrderChanged;
  return m;
}

// The fields' texts into the model, then into the selected shape.
void CommitFields(MapWin* m) {
  // Call this before the selection changes: once another shape is selected, the text still in the
  // fields would be committed to that one. The numbers are the sizes passed for reading each
  // field.
  m->ed.urlField = CtlText(m->win, kUrlField, 1006);
  m->ed.fragmentField = CtlText(m->win, kFragmentField, 100);
  m->ed.targetField = CtlText(m->win, kTargetList, 1026);
  MapEditorCommitFields(&m->ed);
}

void HideTip(MapWin* m);

void SetTool(MapWin* m, int tool) {
  HideTip(m);
  // Leaving the polygon tool ends a polygon that has points already, so they do not hang on under
  // another tool. This has to come before the new tool is stored, since the test needs the old
  // one.
  if (m->ed.tool == MapToolPolygon && tool != MapToolPolygon && !m->ed.newPoints.empty()) MapEditorEndPolygon(&m->ed);
  m->ed.tool = tool;
  static const long items[] = {1436, 1438, 1439, 1440};
  // The check mark compares a position in items with the tool's number, so items must stay in the
  // order pointer, rectangle, circle, polygon.
  for (int i = 0; i < 4; ++i) xvt_menu_set_item_checked(m->win, items[i], i == tool);
  xvt_menu_update(m->win);
  const XvtRect column{static_cast<short>(kPaneTop), 0, 32000, static_cast<short>(kColumnWidth)};
  xvt_dwin_invalidate_rect(m->win, &column);
}

void Zoom(MapWin* m, int step) {
  // Zooming in and out are two separate counts that are joined here into one signed level. With
  // zoomIn 2 and zoomOut 0, a step of -1 asks for level 1; with both at 0 it asks for -1. The
  // model may refuse a level, and then nothing is repainted.
  const int level = m->ed.zoomIn - m->ed.zoomOut + step;
  if (!MapEditorSetZoom(&m->ed, level)) {
    xvt_scr_beep();
    return;
  }
  xvt_dwin_invalidate_rect(m->pane, nullptr);
  // The window itself is repainted too, because the column shows the zoom as a percentage.
  xvt_dwin_invalidate_rect(m->win, nullptr);
}

// ---- Drawing

XvtRect PaneBox(const MapEditor* ed, int l, int t, int r, int b) {
  int pl = 0, pt = 0, pr = 0, pb = 0;
  MapImageToPane(ed, l, t, &pl, &pt);
  MapImageToPane(ed, r, b, &pr, &pb);
  // The corners given are the first and last pixels of a shape, while a toolkit rectangle ends one
  // past its last pixel, hence the + 1. If the image corners 10 and 19 map to themselves, the
  // rectangle runs from 10 to 20.
  return XvtRect{static_cast<short>(pt), static_cast<short>(pl), static_cast<short>(pb + 1),
                 static_cast<short>(pr + 1)};
}

void SetPen(XvtWindow w, XvtColor colour, int width, bool filled) {
  // Each call starts from the default tools, so nothing of an earlier pen or brush carries over.
  // An outline needs the hollow brush, or the shape's inside would cover the picture.
  XvtDrawTools t = xvt_dwin_default_ctools();
  t.pen.color = colour;
  t.pen.width = static_cast<short>(width);
  t.brush.pattern = filled ? XVT_PAT_SOLID : XVT_PAT_HOLLOW;
  t.brush.color = colour;
  xvt_dwin_set_draw_ctools(w, &t);
}

void DrawShape(XvtWindow w, const MapEditor* ed, const MapShape& s, XvtColor colour) {
  SetPen(w, colour, 2, false);
  const XvtRect box = PaneBox(ed, s.left, s.top, s.right, s.bottom);
  if (s.kind == MapShapeCircle) {
    xvt_dwin_draw_oval(w, &box);
  } else if (s.kind == MapShapePolygon) {
    std::vector<XvtPoint> pts;
    for (const MapPair& p : s.points) {
      int x = 0, y = 0;
      MapImageToPane(ed, p.x, p.y, &x, &y);
      // Both XvtPoint and MapPair take the vertical value first; swapping them would mirror the
      // polygon.
      pts.push_back(XvtPoint{static_cast<short>(y), static_cast<short>(x)});
    }
    if (!pts.empty()) xvt_dwin_draw_polyline(w, pts.data(), static_cast<int>(pts.size()));
  } else {
    xvt_dwin_draw_rect(w, &box);
  }
}

// The handles of the selected shape, just outside its box.
void DrawHandles(XvtWindow w, const MapEditor* ed, const MapShape& s) {
  SetPen(w, XVT_COLOR_BLACK, 1, true);
  // A handle is as large as one magnified image pixel but at least 5: zoomIn 3 gives 8, zoomIn 0
  // to 2 give 5.
  const int size = std::max(1 << ed->zoomIn, 5);
  const int l = MapZoom(ed, s.left) - MapZoom(ed, ed->originX), t = MapZoom(ed, s.top) - MapZoom(ed, ed->originY);
  const int r = MapZoom(ed, s.right) - MapZoom(ed, ed->originX), b = MapZoom(ed, s.bottom) - MapZoom(ed, ed->originY);
  const int mx = l + (r - l - size) / 2, my = t + (b - t - size) / 2;
  // The four corners come first, clockwise from the top left, then the middles of the left, right,
  // top and bottom sides. With l 100, r 140 and size 5, the left handles start at 95, the right
  // ones at 141 and the middle ones at 100 + 35 / 2 = 117.
  const int xs[] = {l - size, r + 1, r + 1, l - size, l - size, r + 1, mx, mx};
  const int ys[] = {t - size, t - size, b + 1, b + 1, my, my, t - size, b + 1};
  for (int i = 0; i < 8; ++i) {
    const XvtRect h{static_cast<short>(ys[i]), static_cast<short>(xs[i]), static_cast<short>(ys[i] + size),
                    static_cast<short>(xs[i] + size)};
    xvt_dwin_draw_rect(w, &h);
  }
}

void DrawPane(MapWin* m) {
  MapEditor* ed = &m->ed;
  xvt_dwin_clear(m->pane, XVT_COLOR_LTGRAY);
  const XvtRect image = PaneBox(ed, 0, 0, ed->mapWidth - 1, ed->mapHeight - 1);
  if (m->picture.image) {
    if (m->picture.image->frames) ImageDrawFrame(m->pane, m->picture.image, m->picture.frame, &image, nullptr);
    else ImageDraw(m->pane, m->picture.image, &image, nullptr);
  }
  // Drawn from the last shape to the first, so shape 0 ends up on top of the others. The decrement
  // inside the test keeps the unsigned index from running below 0, also when the list is empty.
  for (size_t i = ed->shapes.size(); i-- > 0;)
    DrawShape(m->pane, ed, ed->shapes[i], static_cast<int>(i) == ed->selected ? 0xFF0000 : 0x0000FF);
  if (ed->selected >= 0 && ed->selected < static_cast<int>(ed->shapes.size()))
    DrawHandles(m->pane, ed, ed->shapes[ed->selected]);
  if (m->rubber) {
    MapShape band;
    // downX and downY are in zoomed pixels and lastX and lastY in image pixels, so the press point
    // is converted before the two are put together.
    const int x0 = MapUnzoom(ed, ed->downX), y0 = MapUnzoom(ed, ed->downY);
    band.kind = ed->tool == MapToolCircle ? MapShapeCircle : MapShapeRect;
    if (ed->tool == MapToolCircle) {
      // A circle grows around the point of the press, and the pointer lies on its rim. From (10,
      // 10) to (13, 14) the radius is 5 and the box runs from 5 to 15 both ways.
      const int r = static_cast<int>(std::hypot(m->lastX - x0, m->lastY - y0));
      band.left = static_cast<int16_t>(x0 - r), band.right = static_cast<int16_t>(x0 + r);
      band.top = static_cast<int16_t>(y0 - r), band.bottom = static_cast<int16_t>(y0 + r);
    } else {
      band.left = static_cast<int16_t>(std::min(x0, m->lastX)), band.right = static_cast<int16_t>(std::max(x0, m->lastX));
      band.top = static_cast<int16_t>(std::min(y0, m->lastY)), band.bottom = static_cast<int16_t>(std::max(y0, m->lastY));
    }
    DrawShape(m->pane, ed, band, XVT_COLOR_BLACK);
  }
  if (!ed->newPoints.empty()) {
    MapShape open;
    open.kind = MapShapePolygon;
    open.points = ed->newPoints;
    // The pointer's last place is added to a copy of the points, so the next side follows the
    // pointer without becoming part of the polygon.
    open.points.push_back(MapPair{static_cast<int16_t>(m->lastY), static_cast<int16_t>(m->lastX)});
    DrawShape(m->pane, ed, open, XVT_COLOR_BLACK);
  }
  // The default tools go back in, so later drawing in the pane does not inherit the last shape's
  // pen.
  const XvtDrawTools plain = xvt_dwin_default_ctools();
  xvt_dwin_set_draw_ctools(m->pane, &plain);
}

void DrawColumn(MapWin* m) {
  xvt_dwin_clear(m->win, xvt_vobj_get_attr(m->win, ATTR_BACK_COLOR));
  static const int toolOf[] = {MapToolPointer, MapToolRect, MapToolCircle, MapToolPolygon};
  for (const ToolButton& b : kTools) {
    const XvtRect r{static_cast<short>(kPaneTop + b.y), 1, static_cast<short>(kPaneTop + b.y + b.height - 1),
                    static_cast<short>(kColumnWidth - 1)};
    // The comparison with kToolPolygon comes first and guards the index: toolOf has only four
    // entries, and the delete, zoom and ordering actions lie beyond them.
    const bool down = b.action <= kToolPolygon && m->ed.tool == toolOf[b.action];
    SetPen(m->win, down ? XVT_COLOR_BLACK : XVT_COLOR_GRAY, down ? 2 : 1, false);
    xvt_dwin_draw_rect(m->win, &r);
    static ImageObject* pictures[std::size(kTools)] = {};
    // The pictures are loaded once and shared by all editor windows, with the button's place in
    // kTools as the index. One that could not be loaded stays null and is tried again at the next
    // repaint.
    ImageObject*& pic = pictures[&b - kTools];
    if (!pic) pic = ImageFromResource(b.picture);
    if (pic) {
      short w = 0, h = 0;
      ImageGetSize(pic, &w, &h);
      // The scale is a whole percentage and never above 100, so small pictures are centred, not
      // enlarged. A 48 by 48 picture in a button 26 high gives 24 / 48 both ways, so 50, and is
      // drawn 24 by 24. A size of 0 is divided by as 1.
      const int scale = std::min(1.0, std::min((b.height - 2) / double(h ? h : 1), 24.0 / (w ? w : 1))) * 100;
      const int dw = w * scale / 100, dh = h * scale / 100;
      const XvtRect dest{static_cast<short>(r.top + (b.height - dh) / 2), static_cast<short>(1 + (24 - dw) / 2),
                         static_cast<short>(r.top + (b.height - dh) / 2 + dh), static_cast<short>(1 + (24 - dw) / 2 + dw)};
      ImageDraw(m->win, pic, &dest, nullptr);
    }
  }
  // The zoom as a percentage below the buttons.
  const int level = m->ed.zoomIn - m->ed.zoomOut;
  // Each level doubles or halves: level 2 shows 400%, level -1 shows 50%, and level -3 shows 12%
  // because the shift drops the fraction.
  const std::string zoom = std::to_string(level >= 0 ? 100 << level : 100 >> -level) + "%";
  const XvtDrawTools plain = xvt_dwin_default_ctools();
  xvt_dwin_set_draw_ctools(m->win, &plain);
  xvt_dwin_draw_text(m->win, 1, kPaneTop + 206, zoom.c_str(), static_cast<int>(zoom.size()));
}

// ---- The ordering popup: the four order changes beside the Ordering
// button, black where they apply.

constexpr const char* kOrderLines[] = {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"};

bool OrderApplies(const MapWin* m, int line) {
  const MapOrderState st = MapEditorOrderState(&m->ed);
  // A line of -1, which stands for no line under the pointer, never applies, so callers can pass
  // on what lineAt gives them.
  return line >= 0 && line < 4 && (line < 2 ? st.forward : st.backward);
}

int OrderLineHeight(XvtWindow w) {
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
  return leading + ascent + descent;
}

void CloseOrderPopup(MapWin* m) {
  if (!m->orderPopup) return;
  xvt_win_release_pointer();
  XvtWindow w = m->orderPopup;
  // The handle is cleared before the window is destroyed, so events the popup still gets while it
  // goes away no longer match orderPopup and are ignored.
  m->orderPopup = NULL_WIN;
  m->orderHot = -1;
  xvt_vobj_destroy(w);
}

long OrderPopupEvent(XvtWindow w, XvtEvent* ev) {
  MapWin* m = Live(PointerOf<void>(xvt_vobj_get_data(w)));
  if (!m || m->orderPopup != w) return 0;
  // At least 1, because lineAt divides by it.
  const int lh = std::max(1, OrderLineHeight(w));
  XvtRect client{};
  xvt_vobj_get_client_rect(w, &client);
  auto lineAt = [&](XvtPoint p) {
    if (p.h < 0 || p.h >= client.right || p.v < 0 || p.v >= 4 * lh) return -1;
    return p.v / lh;
  };
  switch (ev->type) {
    case E_UPDATE: {
      xvt_dwin_clear(w, XVT_COLOR_WHITE);
      int leading = 0, ascent = 0, descent = 0;
      xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
      for (int i = 0; i < 4; ++i) {
        const bool on = OrderApplies(m, i);
        if (i == m->orderHot && on) {
          const XvtRect r{static_cast<short>(i * lh), 0, static_cast<short>((i + 1) * lh), client.right};
          SetPen(w, XVT_COLOR_BLACK, 1, true);
          xvt_dwin_draw_rect(w, &r);
        }
        xvt_dwin_set_fore_color(w, i == m->orderHot && on ? XVT_COLOR_WHITE : on ? XVT_COLOR_BLACK : XVT_COLOR_GRAY);
        xvt_dwin_draw_text(w, 3, i * lh + leading + ascent, kOrderLines[i], static_cast<int>(std::strlen(kOrderLines[i])));
      }
      return 0;
    }
    case E_MOUSE_MOVE: {
      const int line = lineAt(ev->v.mouse.where);
      // A line that does not apply counts as no line, so it is not highlighted. The popup is
      // repainted only when the highlighted line changes, not on each movement.
      const int hot = OrderApplies(m, line) ? line : -1;
      if (hot != m->orderHot) {
        m->orderHot = hot;
        xvt_dwin_invalidate_rect(w, nullptr);
      }
      return 0;
    }
    case E_MOUSE_DOWN:
      // The popup has the pointer trapped, so a press elsewhere arrives here and closes it.
      if (lineAt(ev->v.mouse.where) < 0) CloseOrderPopup(m);
      return 0;
    case E_MOUSE_UP: {
      const int line = lineAt(ev->v.mouse.where);
      // The popup opens on the button down in the column, so the release of that same click
      // arrives here as well. It lies on no line, and staying open lets the user choose with a
      // second click as well as by dragging.
      if (!OrderApplies(m, line)) return 0;  // stays open
      MapEditor* ed = &m->ed;
      CloseOrderPopup(m);
      switch (line) {
        case 0: MapEditorBringToFront(ed); break;
        case 1: MapEditorBringForward(ed); break;
        case 2: MapEditorSendBackward(ed); break;
        default: MapEditorSendToBack(ed); break;
      }
      OrderChanged(ed);
      xvt_dwin_invalidate_rect(m->pane, nullptr);
      return 0;
    }
    default: return 0;
  }
}

void OpenOrderPopup(MapWin* m, const ToolButton& b) {
  CloseOrderPopup(m);
  const int width = xvt_dwin_get_text_width(m->win, "Bring Backward", 14) + 6;
  const int lh = OrderLineHeight(m->win);
  const XvtRect r{static_cast<short>(kPaneTop + b.y), static_cast<short>(kColumnWidth + 1),
                  static_cast<short>(kPaneTop + b.y + 4 * lh), static_cast<short>(kColumnWidth + 1 + width)};
  m->orderHot = -1;
  m->orderPopup = xvt_win_create(W_PLAIN, &r, "", 0, m->win, WSF_NONE, OrderPopupEvent, DataOf(m));
  // The trap brings presses outside the popup to OrderPopupEvent, which closes it on them.
  // CloseOrderPopup, or E_DESTROY of the editor window, gives the pointer back.
  if (m->orderPopup) xvt_win_trap_pointer(m->orderPopup);
}

void ColumnClick(MapWin* m, XvtPoint at) {
  if (at.h >= kColumnWidth || at.v < kPaneTop) return;
  for (const ToolButton& b : kTools) {
    if (at.v < kPaneTop + b.y || at.v >= kPaneTop + b.y + b.height) continue;
    // A picture alone is only looked at: it has no map to draw.
    if (!HasMap(m) && b.action < kToolZoomIn) {
      xvt_scr_beep();
      return;
    }
    switch (b.action) {
      case kToolPointer: SetTool(m, MapToolPointer); break;
      case kToolRect: SetTool(m, MapToolRect); break;
      case kToolCircle: SetTool(m, MapToolCircle); break;
      case kToolPolygon: SetTool(m, MapToolPolygon); break;
      case kToolDelete: MapEditorDeleteShape(&m->ed); break;
      case kToolDeleteAll: MapEditorDeleteAllShapes(&m->ed); break;
      case kToolZoomIn: Zoom(m, 1); break;
      case kToolZoomOut: Zoom(m, -1); break;
      case kToolOrdering: OpenOrderPopup(m, b); break;
    }
    OrderChanged(&m->ed);
    return;
  }
}

// ---- The picture's frames

constexpr int kAnimTickMs = 50;

void StopAnimation(MapWin* m) {
  // Does nothing when no frames are playing, so any command can call it first without asking.
  if (!m->animTimer) return;
  xvt_timer_destroy(m->animTimer);
  m->animTimer = 0;
  xvt_menu_set_item_title(m->win, 1117, "&Animate\tCtrl+M");
  xvt_menu_update(m->win);
}

// The frame items: the frame commands for an animation of two frames or
// more, Move Frame Up and Down where the frame shown can move.
void FrameMenus(MapWin* m) {
  const int n = MapImageFrameCount(&m->picture);
  const bool animation = n >= 2;
  for (long item : {1254L, 1117L, 1391L, 1514L, 1081L, 1521L}) xvt_menu_set_item_enabled(m->win, item, animation);
  // Up needs a frame before the one shown and Down one after it. With three frames, frame 0
  // enables only Down, frame 1 both and frame 2 only Up.
  xvt_menu_set_item_enabled(m->win, 1509, animation && m->picture.frame > 0);
  xvt_menu_set_item_enabled(m->win, 1088, animation && m->picture.frame < n - 1);
  xvt_menu_update(m->win);
}

void FrameChanged(MapWin* m) {
  FrameMenus(m);
  xvt_dwin_invalidate_rect(m->pane, nullptr);
  // The column is repainted along with the pane, from kPaneTop down; 32000 simply reaches past any
  // window's bottom.
  const XvtRect column{static_cast<short>(kPaneTop), 0, 32000, static_cast<short>(kColumnWidth)};
  xvt_dwin_invalidate_rect(m->win, &column);
}

void StepFrame(MapWin* m, int step) {
  const int n = MapImageFrameCount(&m->picture);
  if (n < 2) {
    xvt_scr_beep();
    return;
  }
  // The frames wrap round both ways. Adding n first keeps the remainder from being negative: with
  // four frames, one step back from frame 0 gives (0 - 1 + 4) % 4 = 3.
  MapImageShowFrame(&m->picture, (m->picture.frame + step + n) % n);
  FrameChanged(m);
}

void AskFrameDelay(MapWin* m) {
  if (MapImageFrameCount(&m->picture) < 2) {
    xvt_scr_beep();
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", MapImageDelay(&m->picture, m->picture.frame));
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Frame Delay";
  box.text = "Delay of this frame, in hundredths of a second:";
  box.buttons[0] = "OK";
  box.buttons[1] = "Cancel";
  box.nbuttons = 2;
  box.edit_text = text;
  box.edit_size = sizeof text;
  // The box answers with the number of its button counted from 1, so anything but 1 means that OK
  // was not chosen and the delay stays.
  if (xvt_dm_run_box(box) != 1) return;
  char* end = nullptr;
  const long delay = std::strtol(text, &end, 10);
  // An empty text leaves end at the start, and text such as "10ms" leaves something after the
  // number; both are refused. The range itself is left to MapImageSetDelay, whose refusal shows
  // the same message.
  if (end == text || *end || !MapImageSetDelay(&m->picture, m->picture.frame, static_cast<int>(delay)))
    MsgError("The delay must be a number of hundredths of a second from 0 to 32767");
}

// The picture's own path (a local file for a "file:" address), proposed by
// the chooser.
std::string PicturePath(const MapWin* m) {
  // The address the cache loaded is preferred to the SRC, which stands as written in the page and
  // may be relative.
  const char* url = m->entry && m->entry->url ? m->entry->url : m->src.c_str();
  if (std::strncmp(url, "file:", 5) == 0) {
    char path[1024] = {};
    if (FileUrlToPath(path, url, sizeof path) && *path) return path;
  }
  return url;
}

// Save Image As: the picture with every frame, through the location
// chooser and its Image Options.
void SaveImageAs(MapWin* m) {
  StopAnimation(m);
  if (!m->picture.image) {
    xvt_scr_beep();
    return;
  }
  // The changes count as saved only when the dialog reports success; after a cancel the picture
  // stays modified.
  if (ImageSaveAsDialog(m->picture.image, PicturePath(m).c_str())) m->picture.modified = false;
}

// Save Frame As: the frame shown, alone, through the same chooser. The
// picture it is wrapped in for the writers borrows the frame.
void SaveFrameAs(MapWin* m) {
  StopAnimation(m);
  XvtImage frame = MapImageFrame(&m->picture, m->picture.frame);
  if (MapImageFrameCount(&m->picture) < 2 || !frame) {
    xvt_scr_beep();
    return;
  }
  // The wrapper lives on the stack and is valid only during the dialog below. Its frames and
  // delays start out null, so it counts as a single picture, and only the transparency flag is
  // taken from the animation.
  ImageObject one{};
  one.ops = &ImageOpsXvt;
  one.image = frame;
  one.refs = 1;
  one.flags = m->picture.image->flags & kImageTransparent;
  ImageSaveAsDialog(&one, PicturePath(m).c_str());
}

// Animate / Stop Animation: the frames play on a timer, each for its delay.
void Animate(MapWin* m) {
  if (m->animTimer) {
    StopAnimation(m);
    return;
  }
  // Fewer than two frames leave nothing to play, so the timer is not created.
  if (MapImageFrameCount(&m->picture) < 2) {
    xvt_scr_beep();
    return;
  }
  m->ticks = 0;
  m->animTimer = xvt_timer_create(m->win, kAnimTickMs);
  xvt_menu_set_item_title(m->win, 1117, "Stop &Animation\tCtrl+M");
  xvt_menu_update(m->win);
}

// A picture chosen in Add Frame's chooser goes in after the frame shown,
// every frame of an animation in order.
int AddFrameChosen(void* owner, const char* path, LocationRequest* request) {
  // The window may have closed while the chooser stood open, so the owner is looked up before use.
  // A missing owner or an empty path returns 1; the other ways out return 0.
  MapWin* m = Live(owner);
  if (!m || !path || !*path) return 1;
  // The chooser stays open for the next frame, whatever this one gave.
  struct StepButtons {
    LocationRequest* r;
    ~StepButtons() { LocationDlgSetStepButtons(r); }
  } steps{request};
  ImageEntry* entry = PictureEntry(path, m->view);
  if (!entry || (entry->flags & kEntryBroken) || !(entry->flags & kEntryLoaded) || !entry->image) {
    MsgError("This image has been corrupted or is not in a known format");
    return 0;
  }
  short w = 0, h = 0, nw = 0, nh = 0;
  ImageGetSize(m->picture.image, &w, &h);
  ImageGetSize(entry->image, &nw, &nh);
  // The frames of one animation share one size, so a picture that differs by even one pixel is
  // refused before anything is copied.
  if (w != nw || h != nh) {
    MsgErrorFormat("The new frame must be the same size as the old.  This one is %dx%d instead of %dx%d.", nw, nh, w,
                   h);
    return 0;
  }
  ImageObject* src = entry->image;
  std::vector<XvtImage> add;
  // The list of frames ends with a null. Each frame is duplicated because the cache keeps its own
  // picture, while the copies are handed over to the editor's animation.
  if (src->ops == &ImageOpsXvt && src->frames) {
    for (int i = 0; src->frames[i]; ++i) add.push_back(ImageDuplicate(src->frames[i]));
  } else {
    add.push_back(src->ops == &ImageOpsXvt && src->image ? ImageDuplicate(src->image) : ImageToXvt(src));
  }
  for (size_t i = 0; i < add.size(); ++i) {
    const bool delayed = src->frames && src->delays;
    if (!MapImageInsertFrame(&m->picture, add[i])) {
      // When one frame is refused, the duplicates not yet handed over are freed here. Frames added
      // before it stay in the picture, so FrameChanged still runs after the loop.
      for (size_t j = i + 1; j < add.size(); ++j) xvt_image_destroy(add[j]);
      MsgError("The frame could not be added");
      break;
    }
    // This counts on the insert having made the new frame the one shown: the delay goes to it, and
    // the next insert follows it, which keeps an added animation in order.
    if (delayed) MapImageSetDelay(&m->picture, m->picture.frame, src->delays[i]);
    // The change to the standard colours is told once per editor window, even when an animation
    // brings many frames.
    if (m->picture.toStandard && !m->standardNoticeShown) {
      m->standardNoticeShown = true;
      XvtModalBox box;
      box.kind = XvtBoxKind::Note;
      box.title = "Standard Color Table";
      box.text = "This animation will now use the standard color table";
      box.buttons[0] = "OK";
      box.nbuttons = 1;
      xvt_dm_run_box(box);
    }
  }
  FrameChanged(m);
  return 0;
}

void AddFrameCmd(MapWin* m) {
  StopAnimation(m);
  std::string folder = PicturePath(m);
  // Keeps everything up to and including the last slash, so that the chooser starts in the
  // picture's folder: "/a/b/pic.gif" becomes "/a/b/". Without a slash the folder is empty.
  folder.resize(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/') + 1);
  if (folder.size() > 499) folder.resize(499);
  char path[1024] = {};
  LocationDlgOpen(m, 411, path, sizeof path, kLocImage, AddFrameChosen, folder.c_str());
}

// ---- Keys

void SelectStep(MapWin* m, int step) {
  const int n = static_cast<int>(m->ed.shapes.size());
  if (!n) {
    xvt_scr_beep();
    return;
  }
  // Must come before the selection moves, so that the text in the fields goes to the shape it was
  // typed for.
  CommitFields(m);
  int i = m->ed.selected;
  // With nothing selected a step forward takes the first shape and a step back the last; otherwise
  // it wraps round. With three shapes, one step on from shape 2 gives (2 + 1 + 3) % 3 = 0.
  i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
  MapEditorSelectShape(&m->ed, i);
}

void HideTip(MapWin* m);
void ShowTip(MapWin* m);

// The pane uses this to leave the tip open for these keys: ReorderByKey reads from tipShown which
// shape the tip belongs to, and HideTip would have reset it.
bool IsReorderKey(int ch) { return ch == K_LHOME || ch == K_HOME || ch == K_LEND || ch == K_END; }

// A reorder by key: the open tip is opened again for its shape, which now
// has another number.
void ReorderByKey(MapWin* m, void (*reorder)(MapEditor*)) {
  MapEditor* ed = &m->ed;
  const int tipped = ed->tipShown;
  const bool hadTip = tipped >= 0 && tipped < static_cast<int>(ed->shapes.size());
  // A copy, not a reference: HideTip resets the index and the reorder moves the shapes, so the
  // shape can afterwards be found only by its contents.
  const MapShape shape = hadTip ? ed->shapes[tipped] : MapShape{};
  HideTip(m);
  reorder(ed);
  if (!hadTip) return;
  // The shape the tip was for; when equal shapes stand both ways round,
  // the one nearest its old place.
  int found = -1;
  // With the tip on number 2 and equal shapes at 0 and 3, the one at 3 is taken because it is one
  // place away, not two. At equal distance the lower number stays.
  for (int i = 0; i < static_cast<int>(ed->shapes.size()); ++i)
    if (ed->shapes[i] == shape && (found < 0 || std::abs(i - tipped) < std::abs(found - tipped))) found = i;
  if (found < 0) return;
  // ShowTip reads the shape to show from tipPending. It is called directly, so the tip comes back
  // without the usual wait.
  ed->tipPending = found;
  ShowTip(m);
}

void Key(MapWin* m, const XvtEvent* ev) {
  const int ch = ev->v.chr.ch;
  // Without a map only zooming, closing and saving the picture make sense; the other keys would
  // change or save shapes.
  if (!HasMap(m) && ch != 5 && ch != 18 && ch != 17 && ch != 26) {
    xvt_scr_beep();
    return;
  }
  MapEditor* ed = &m->ed;
  switch (ch) {
    case 5: Zoom(m, 1); return;    // Ctrl+E
    case 18: Zoom(m, -1); return;  // Ctrl+R
    // Closing may destroy the record, so nothing may touch m or ed after this call.
    case 17: MapEditorClose(m->win); return;  // Ctrl+Q
    case 19: MapEditorCmdSaveMap(m->win); return;  // Ctrl+S
    case 26: SaveImageAs(m); return;  // Ctrl+Z
    case K_UNDO:  // the keyboard's Undo: the last change of the shapes taken back
      if (!MapEditorUndo(ed)) xvt_scr_beep();
      OrderChanged(ed);
      return;
    case K_UP: MapEditorNudge(ed, 0, -1); return;
    case K_DOWN: MapEditorNudge(ed, 0, 1); return;
    case K_RIGHT: MapEditorNudge(ed, 1, 0); return;
    case K_LEFT: MapEditorNudge(ed, -1, 0); return;
    case K_PREV: SelectStep(m, -1); return;
    case K_NEXT: SelectStep(m, 1); return;
    case K_LHOME: ReorderByKey(m, MapEditorBringToFront); return;
    case K_HOME: ReorderByKey(m, MapEditorBringForward); return;  // with Control
    case K_LEND: ReorderByKey(m, MapEditorSendToBack); return;
    case K_END: ReorderByKey(m, MapEditorSendBackward); return;
    case 8:
    case 127: MapEditorDeleteShape(ed); OrderChanged(ed); return;
    default:
      // Return ends the polygon being drawn, like a double click in the pane; in any other state
      // it is an unknown key and beeps.
      if (ch == '\r' && ed->tool == MapToolPolygon && !ed->newPoints.empty()) {
        MapEditorEndPolygon(ed);
        return;
      }
      xvt_scr_beep();
  }
}

// ---- The pane's mouse

// ---- The shape tip

constexpr long kTipRestMs = 250;

void HideTip(MapWin* m) {
  // Also cancels a tip that is still waiting, so a timer started over one shape cannot bring up a
  // tip after the pointer, the tool or the shapes have changed.
  if (m->tipTimer) xvt_timer_destroy(m->tipTimer);
  m->tipTimer = 0;
  if (m->tipWin) xvt_vobj_destroy(m->tipWin);
  m->tipWin = NULL_WIN;
  m->tipText.clear();
  // Both indexes must be reset; Hover does nothing while either still names the shape under the
  // pointer.
  m->ed.tipShown = m->ed.tipPending = -1;
}

long TipEvent(XvtWindow tip, XvtEvent* ev) {
  MapWin* m = Live(PointerOf<void>(xvt_vobj_get_data(tip)));
  if (!m || ev->type != E_UPDATE) return 0;
  xvt_dwin_clear(tip, 0xFFFFCC);
  // The index is checked again, because the shapes may have changed since the tip was opened. A
  // shape without a URL shows its text in italics.
  const bool nowhere = m->ed.tipShown >= 0 && m->ed.tipShown < static_cast<int>(m->ed.shapes.size()) &&
                       m->ed.shapes[m->ed.tipShown].url.empty();
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(tip, &leading, &ascent, &descent);
  xvt_dwin_set_fore_color(tip, 0x000000);
  xvt_dwin_set_back_color(tip, 0xFFFFCC);
  // The text starts with the shape's number, so the first ". " is the one behind it, whatever the
  // URL contains. "3. Nowhere" splits into "3. " and "Nowhere", and only the second part may be
  // italic.
  const size_t dot = m->tipText.find(". ");
  const std::string number = dot == std::string::npos ? m->tipText : m->tipText.substr(0, dot + 2);
  xvt_dwin_draw_text(tip, 3, 3 + ascent, number.c_str(), static_cast<int>(number.size()));
  if (dot != std::string::npos) {
    const int x = 3 + xvt_dwin_get_text_width(tip, number.c_str(), static_cast<int>(number.size()));
    if (nowhere) xvt_dwin_set_font_style(tip, XVT_FS_ITALIC);
    const std::string rest = m->tipText.substr(dot + 2);
    xvt_dwin_draw_text(tip, x, 3 + ascent, rest.c_str(), static_cast<int>(rest.size()));
  }
  return 0;
}

// After the pointer rested on a shape: its number and where it links.
void ShowTip(MapWin* m) {
  MapEditor* ed = &m->ed;
  if (m->tipTimer) xvt_timer_destroy(m->tipTimer);
  m->tipTimer = 0;
  const int i = ed->tipPending;
  // Shapes may have been deleted while the timer ran, so the waiting index can lie past the end.
  if (i < 0 || i >= static_cast<int>(ed->shapes.size())) return;
  // The fields may hold new text for the very shape the tip is about, so they are committed before
  // its URL is read.
  CommitFields(m);
  const MapShape& sh = ed->shapes[i];
  std::string url = sh.url.empty() ? std::string() : std::string(url_unescape(sh.url.c_str()));
  // A long address keeps its last 50 characters, where the file name and fragment stand.
  if (url.size() > 50) url = url.substr(url.size() - 50);
  m->tipText = std::to_string(i + 1) + ". " + (sh.url.empty() ? std::string("Nowhere") : url);
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(m->pane, &leading, &ascent, &descent);
  const int w = xvt_dwin_get_text_width(m->pane, m->tipText.c_str(), static_cast<int>(m->tipText.size())) + 6;
  const int h = ascent + descent + 6;
  XvtRect pane{};
  xvt_vobj_get_client_rect(m->pane, &pane);
  const XvtRect box = PaneBox(ed, sh.left, sh.top, sh.right, sh.bottom);
  const int margin = ed->zoomIn > 0 ? (1 << ed->zoomIn) + 1 : 6;
  int x = box.right + margin;
  // The tip goes to the right of the shape, or to its left when it would pass the pane's edge.
  // With a right edge of 300, margin 6 and width 80 it would reach 386; in a pane 350 wide it
  // moves to the left, but not below 0.
  if (x + w > pane.right) x = std::max(0, box.left - margin - w);
  int y = box.bottom + margin;
  if (y + h > pane.bottom) {
    // Above the shape when there is no room below, and level with its middle when there is no room
    // above either.
    y = box.top - margin - h;
    if (y < 0) y = box.top + (box.bottom - box.top - h) / 2;
  }
  const XvtRect r{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + h), static_cast<short>(x + w)};
  ed->tipShown = i;
  ed->tipPending = -1;
  // A new window may take the keyboard focus. When one of the editor's fields had it, it goes back
  // there, so a tip does not interrupt typing.
  XvtWindow focus = xvt_scr_get_focus_vobj();
  m->tipWin = xvt_win_create(W_PLAIN, &r, "", 0, m->pane, WSF_NONE, TipEvent, DataOf(m));
  if (focus && focus != m->pane && xvt_vobj_get_parent(focus) == m->win) xvt_scr_set_focus_vobj(focus);
}

// The pointer at rest with the pointer tool: the shape under it waits for
// its tip.
void Hover(MapWin* m, int x, int y) {
  MapEditor* ed = &m->ed;
  if (ed->tool != MapToolPointer) return;
  const int i = MapEditorShapeAt(ed, x, y);
  if (i < 0) {
    HideTip(m);
    return;
  }
  // A shape already waiting or shown is left alone. Otherwise each small movement over it would
  // start the wait again or make the open tip flicker.
  if (i == ed->tipPending || i == ed->tipShown) return;
  HideTip(m);
  ed->tipPending = i;
  m->tipTimer = xvt_timer_create(m->pane, kTipRestMs);
}

// Transparent Color: the pointer becomes the picker and the next button up
// in the pane names the colour.
void TransparentCmd(MapWin* m) {
  if (!m->entry || !m->entry->image || m->entry->image->ops != &ImageOpsXvt) {
    xvt_scr_beep();  // an Orx picture takes no transparent colour
    return;
  }
  StopAnimation(m);
  // Only marks the state and changes the pointer; the colour is read at the next button up in the
  // pane, by PickTransparent.
  m->pickTransparent = true;
  WinSetCursorKind(m->pane, 23);
}

// The pick: a point of the map, in the picture's own pixels when the page
// shows it at another size.
void PickTransparent(MapWin* m, const XvtEvent* ev) {
  MapEditor* ed = &m->ed;
  m->pickTransparent = false;
  WinSetCursorKind(m->pane, 1);
  const int x = MapUnzoom(ed, ev->v.mouse.where.h + MapZoom(ed, ed->originX));
  const int y = MapUnzoom(ed, ev->v.mouse.where.v + MapZoom(ed, ed->originY));
  short w = 0, h = 0;
  ImageGetSize(m->picture.image, &w, &h);
  int px = -1, py = -1;
  // The map has the page's size and the picture its own, so the point is scaled. On a map 200 wide
  // over a picture 100 wide, x 50 gives pixel 25. Outside the map both values stay -1.
  if (x >= 0 && y >= 0 && x < ed->mapWidth && y < ed->mapHeight && ed->mapWidth > 0 && ed->mapHeight > 0)
    px = x * w / ed->mapWidth, py = y * h / ed->mapHeight;
  if (!MapImageSetTransparentAt(&m->picture, px, py)) xvt_scr_beep();
  FrameChanged(m);
}

void PaneMouseDown(MapWin* m, const XvtEvent* ev, bool dbl) {
  MapEditor* ed = &m->ed;
  StopAnimation(m);
  HideTip(m);
  if (m->pickTransparent) return;  // the button up picks
  if (!HasMap(m)) return;
  xvt_scr_set_focus_vobj(m->pane);
  // The origin is added while still in zoomed pixels, which gives the place on the whole zoomed
  // picture and not just in the visible part. The press point is kept in this form, because the
  // handles are also tested in zoomed pixels.
  const int zx = ev->v.mouse.where.h + MapZoom(ed, ed->originX), zy = ev->v.mouse.where.v + MapZoom(ed, ed->originY);
  ed->downX = static_cast<int16_t>(zx), ed->downY = static_cast<int16_t>(zy);
  const int x = MapUnzoom(ed, zx), y = MapUnzoom(ed, zy);
  m->lastX = x, m->lastY = y;
  // The press may change the selection, so the typed text goes to the old shape first.
  CommitFields(m);
  switch (ed->tool) {
    case MapToolRect:
    case MapToolCircle:
      MapEditorDeselect(ed);
      m->rubber = true;
      break;
    case MapToolPolygon:
      // A double click ends the polygon and adds no point of its own.
      if (dbl) {
        MapEditorEndPolygon(ed);
      } else {
        if (ed->newPoints.empty()) MapEditorDeselect(ed);
        ed->newPoints.push_back(MapPair{static_cast<int16_t>(y), static_cast<int16_t>(x)});
      }
      xvt_dwin_invalidate_rect(m->pane, nullptr);
      // A polygon is made of separate clicks, not of a drag, so this returns before the pointer is
      // trapped and an undo group is opened.
      return;
    default: {
      const MapShape* s = ed->selected >= 0 ? &ed->shapes[ed->selected] : nullptr;
      // What lies under the press is tried in order: an edge with Control, a handle, a vertex,
      // then a whole shape. The handles come before the shapes because they stand outside the box,
      // where another shape may lie.
      const MapHandle h = s ? MapShapeHandleAt(ed, *s, zx, zy) : -1;
      if (s && ev->v.mouse.control && MapEditorEdgeAt(ed)) {
        MapEditorInsertVertex(ed);
        break;
      }
      if (h >= 0) {
        ed->handle = h;
      } else {
        ed->handle = -1;
        const int vertex = s ? MapShapeVertexAt(*s, x, y) : -1;
        if (vertex >= 0) {
          MapEditorSelectVertex(ed, vertex);
        } else {
          // A press on empty ground gives -1, which differs from the selected index and so clears
          // the selection.
          const int i = MapEditorShapeAt(ed, x, y);
          if (i != ed->selected) MapEditorSelectShape(ed, i);
          ed->vertex = -1;
        }
      }
      break;
    }
  }
  ed->flags |= kMapFlagMouseDown;
  // Opened at the press and closed in PaneMouseUp, so all the small steps of a drag are taken back
  // by one undo.
  MapEditorUndoGroupBegin(ed);
  xvt_win_trap_pointer(m->pane);
}

void PaneMouseMove(MapWin* m, const XvtEvent* ev) {
  MapEditor* ed = &m->ed;
  const int x = MapUnzoom(ed, ev->v.mouse.where.h + MapZoom(ed, ed->originX));
  const int y = MapUnzoom(ed, ev->v.mouse.where.v + MapZoom(ed, ed->originY));
  // With no button held the movement only drives the tip and the line from the last polygon point
  // to the pointer.
  if (!(ed->flags & kMapFlagMouseDown)) {
    if (HasMap(m)) Hover(m, x, y);
    if (ed->tool == MapToolPolygon && !ed->newPoints.empty()) {
      m->lastX = x, m->lastY = y;
      xvt_dwin_invalidate_rect(m->pane, nullptr);
    }
    return;
  }
  const int dx = x - m->lastX, dy = y - m->lastY;
  // Movements within the same image pixel change nothing; when magnified there are many of them.
  if (!dx && !dy) return;
  if (m->rubber) {
    m->lastX = x, m->lastY = y;
    xvt_dwin_invalidate_rect(m->pane, nullptr);
    return;
  }
  bool moved = false;
  // A vertex goes before a handle and a handle before the whole shape, matching what PaneMouseDown
  // picked.
  if (ed->vertex >= 0) moved = MapEditorMoveVertex(ed, dx, dy);
  else if (ed->handle >= 0) moved = MapEditorResizeShape(ed, dx, dy);
  else if (ed->selected >= 0) moved = MapEditorMoveShape(ed, dx, dy);
  // A refused step keeps the old point, so the shape catches up later.
  if (moved) m->lastX = x, m->lastY = y;
}

void PaneMouseUp(MapWin* m, const XvtEvent* ev) {
  MapEditor* ed = &m->ed;
  if (m->pickTransparent) {
    PickTransparent(m, ev);
    return;
  }
  // A release without a press that began a drag is ignored; this is also how each click of the
  // polygon tool ends.
  if (!(ed->flags & kMapFlagMouseDown)) return;
  ed->flags &= ~kMapFlagMouseDown;
  xvt_win_release_pointer();
  PaneMouseMove(m, ev);
  MapEditorUndoGroupEnd(ed);
  if (!m->rubber) return;
  m->rubber = false;
  const int x0 = MapUnzoom(ed, ed->downX), y0 = MapUnzoom(ed, ed->downY);
  MapShape s;
  if (ed->tool == MapToolCircle) {
    const int r = static_cast<int>(std::hypot(m->lastX - x0, m->lastY - y0));
    s.kind = MapShapeCircle;
    s.left = static_cast<int16_t>(x0 - r), s.right = static_cast<int16_t>(x0 + r);
    s.top = static_cast<int16_t>(y0 - r), s.bottom = static_cast<int16_t>(y0 + r);
    // A kind of 0 marks a shape too small to keep. A circle needs a radius of at least 2, so that
    // a shaky click leaves nothing behind.
    if (r < 2) s.kind = 0;
  } else {
    // A rectangle is cut to the map: on a map 200 wide, a drag that ends at 230 gives a right side
    // of 199.
    s.left = static_cast<int16_t>(std::clamp(std::min(x0, m->lastX), 0, ed->mapWidth - 1));
    s.right = static_cast<int16_t>(std::clamp(std::max(x0, m->lastX), 0, ed->mapWidth - 1));
    s.top = static_cast<int16_t>(std::clamp(std::min(y0, m->lastY), 0, ed->mapHeight - 1));
    s.bottom = static_cast<int16_t>(std::clamp(std::max(y0, m->lastY), 0, ed->mapHeight - 1));
    // Dropped only when it is small both ways, so a thin strip 1 wide and 20 high is kept.
    if (s.right - s.left < 2 && s.bottom - s.top < 2) s.kind = 0;
  }
  xvt_dwin_invalidate_rect(m->pane, nullptr);
  // A click without a drag draws nothing.
  if (s.kind) {
    MapEditorAddShape(ed, s);
    OrderChanged(ed);
    // The new shape is the one to give a link to, so the keyboard goes straight to the URL field.
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(m->win, kUrlField));
  }
}

// ---- Opening

std::string AttrOf(const char* item, const char* name, int size = 1025) {
  std::vector<char> buf(static_cast<size_t>(size), '\0');
  // An item without the attribute gives an empty string, so callers cannot tell a missing
  // attribute from an empty one.
  if (!html_item_attr(item, buf.data(), size, name)) return {};
  return buf.data();
}

// The MAP's HREFs stay as written: the map in use is the page's own.
std::string KeepHref(void*, const char* href) { return href; }

// The paragraph and offset of an item pointer into the page's text.
bool FindItem(Para* p, const char* item, int32_t* id, int32_t* offset) {
  // Walks the paragraphs and goes down into each one's children before its next sibling. The item
  // must lie inside a paragraph's own text, start included and end excluded.
  for (; p; p = p->next) {
    if (p->text && item >= p->text && item < p->text + p->length) {
      *id = p->id;
      *offset = static_cast<int32_t>(item - p->text);
      return true;
    }
    if (FindItem(p->child, item, id, offset)) return true;
  }
  return false;
}

// Whether the page the editor opened on is still shown where it was: the
// page window may have closed, or gone on to another page.
bool PageLive(const MapWin* m) {
  if (!m->view || !m->pw) return false;
  const auto& all = PageWindows();
  // The pointer is looked for among the open windows before pw->view is read, because the page
  // window may be gone. The view is checked in the same way before its doc is read.
  if (std::find(all.begin(), all.end(), m->pw) == all.end()) return false;
  if (m->view != m->pw->view && m->view != FramesCommandView(m->pw) && !ViewIsLive(m->view)) return false;
  // The view can outlive the page: once another page is loaded in it, the document differs and the
  // stored paragraph and offsets no longer mean anything.
  return m->view->doc == m->doc;
}

// A local path for a "file:" address; anything else as it is.
std::string LocalOrUrl(std::string url) {
  if (url.rfind("file://", 0) == 0) return url.substr(7);
  if (url.rfind("file:", 0) == 0) return url.substr(5);
  return url;
}

const char* ImgItem(MapWin* m, Para** para) {
  if (!PageLive(m) || !m->view->doc) return nullptr;
  Para* p = DocFindPara(m->view->doc, m->imgPara);
  if (!p || !p->text || m->imgStart >= p->length) return nullptr;
  // The place is kept as paragraph and offset, not as a pointer, since edits can move the text.
  // After an edit something else may stand there, so the byte and the item code are checked before
  // it is used as an IMG.
  const char* item = p->text + m->imgStart;
  if (static_cast<unsigned char>(*item) != kTagByte || html_item_code(item) != TAG_IMG) return nullptr;
  if (para) *para = p;
  return item;
}

// The link around the picture, when there is one: a link to a map file
// that holds exactly the picture gives the editor the file's shapes (unless
// the page's own MAP gave them); any other link is offered for removal, as
// a save replaces it. False when the author keeps the link: nothing opens.
bool LoadLinkedMap(MapWin* m, Para* para, int32_t imgStart) {
  TagNesting nest;
  html_nesting_at(para, imgStart, &nest);
  const char* anchor = nullptr;
  for (int i = 0; i < nest.count; ++i)
    if (nest.codes[i] == TAG_A) anchor = nest.items[i];
  // These are the arrays of the nesting only. The anchor points into the paragraph's text and
  // stays usable after they are freed.
  myfree(nest.codes);
  myfree(nest.items);
  if (!anchor) return true;
  const std::string href = AttrOf(anchor, "HREF", 1025);
  const char* type = href.empty() ? nullptr : mime_type_of(href.c_str());
  bool keep = false;
  if (type && skip_prefix(kMapMimeType, type)) {
    // The file's address without its fragment is kept even when the shapes are not read from the
    // file, so that the save dialog proposes the same name.
    m->ed.mapUrl = href.substr(0, href.find('#'));
    m->ed.flags |= kMapFlagServerWanted;
    const char* img = para->text + imgStart;
    char end[8];
    html_make_end_tag(end, TAG_A);
    // The link holds exactly the picture when the IMG begins where the A item ends and is followed
    // at once by the 5 bytes of the end tag. The length test comes before memcmp, so the
    // comparison stays inside the paragraph.
    const bool exact = anchor + html_item_len(anchor) == img &&
                       img + html_item_len(img) + 5 <= para->text + para->length &&
                       std::memcmp(img + html_item_len(img), end, 5) == 0;
    keep = !m->ed.shapes.empty();  // the page's MAP has them: the file is not read
    if (!keep && exact) {
      char* full = PageResolveUrl(m->ed.mapUrl.c_str(), m->view->doc);
      std::string bytes;
      const bool fetched = full && MapFileFetch(full, m->view, &bytes);
      MapFileReport report;
      if (fetched && MapFileParse(&m->ed, bytes, true, &report)) {
        keep = true;
        // At most three messages, so that a badly damaged file does not bring up one box after
        // another.
        for (size_t i = 0; i < report.refused.size() && i < 3; ++i) MsgError(report.refused[i].c_str());
        if (m->ed.flags & kMapFlagFileIgnored) MsgError(MapFileIgnoredMessage(full, AppName()).c_str());
      }
      myfree(full);
    }
  }
  if (keep) return true;
  XvtModalBox box;
  box.kind = XvtBoxKind::Ask;
  box.title = "Remove Link";
  box.text = "This image is already in a link (or an anchor).  Remove it?";
  box.buttons[0] = "Cancel";
  box.buttons[1] = "Remove";
  box.nbuttons = 2;
  // Button 2 is Remove. It only gives leave here; the link itself is taken out by ApplyToPage when
  // the map is saved, so closing without saving leaves the page as it was.
  return xvt_dm_run_box(box) == 2;
}

// Browse: the link chosen in "File to link to...", as the page (or the map
// file opened alone) refers to it, goes into the URL field and the shape.
void BrowseUrl(MapWin* m) {
  if (!HasMap(m)) {
    xvt_scr_beep();
    return;
  }
  const DocInfo* doc = PageLive(m) ? m->view->doc : nullptr;
  // With a view but no live page there is nothing the link could be relative to. Without a view
  // the editor stands on a map file, and doc is null for the rest of the method.
  if (m->view && !doc) {
    MsgError("The image is no longer in the page");
    return;
  }
  std::string url;
  if (!BrowseLinkTarget(doc, &url)) return;
  if (!doc) {
    if (is_url(m->mapPath.c_str()) && !is_url(url.c_str())) {
      MsgError("You may not link to a local file from a remote one");
      return;
    }
    // In a map file alone the link is made relative to the file's own place; when that gives
    // nothing, it stays as chosen.
    if (char* rel = UrlMakeRelative(url.c_str(), m->mapPath.c_str(), nullptr)) {
      url = rel;
      myfree(rel);
    }
  }
  m->loadingFields = true;
  CtlSetText(m->win, kUrlField, url);
  m->loadingFields = false;
  // A link without a shape would be lost, so with nothing selected the model is offered it as the
  // default area; otherwise it goes to the selected shape.
  if (m->ed.selected < 0) {
    // As when the link is typed with nothing selected: the default area.
    m->ed.urlField = url;
    MapEditorOfferDefault(&m->ed);
    OrderChanged(&m->ed);
  } else {
    CommitFields(m);
  }
}

}  // namespace

namespace {

void OpenImageMap(PageWindow* pw, bool mayWait) {
  View* view = pw ? FramesCommandView(pw) : nullptr;
  if (!view || !view->doc) return;
  // One editor for each page window: a second request brings the open one to the front.
  if (XvtWindow open = MapEditorWindowOf(pw)) {
    xvt_vobj_raise(open);
    return;
  }
  if (ViewEditRefused(view)) return;
  SelRun run;
  vpara* vp = SelFindElement(view, TAG_IMG, &run);
  if (!vp || !vp->para || !vp->para->text) {
    MsgError("No image selected");
    return;
  }
  const char* item = vp->para->text + run.start;
  char notImage[128];
  xvt_res_get_str(447, notImage, sizeof notImage);
  const std::string src = AttrOf(item, "SRC", 400);
  if (src.empty()) {
    MsgError(notImage);
    return;
  }
  char* full = PageResolveUrl(src.c_str(), view->doc);
  const std::string url = full ? full : src;
  myfree(full);
  // Waiting lets the page change or close, so the paragraph and item pointers found above could be
  // stale afterwards. The method therefore starts again from the selection, with mayWait false, so
  // that a picture still queued then ends in the message and not in another wait.
  if (PictureArriving(url.c_str())) {
    if (!mayWait) {
      MsgError(notImage);
      return;
    }
    // Opened once the picture is there, on what the window then shows.
    PictureEntry(url.c_str(), view);
    if (WindowOpen(pw)) OpenImageMap(pw, false);
    return;
  }
  ImageEntry* entry = PictureEntry(url.c_str(), view);
  if (!entry || (entry->flags & kEntryBroken) || !(entry->flags & kEntryLoaded)) {
    MsgError(notImage);
    return;
  }
  const std::string width = AttrOf(item, "WIDTH", 20), height = AttrOf(item, "HEIGHT", 20);
  // Shapes are stored in fixed pixels, which a picture sized in percent does not have.
  if (width.find('%') != std::string::npos || height.find('%') != std::string::npos) {
    MsgError("An image map is meaningless on a image whose size depends on the window's size");
    return;
  }
  auto m = NewMapWin();
  m->pw = pw;
  m->view = view;
  m->doc = view->doc;
  m->entry = entry;
  MapImageOpen(&m->picture, entry->image);
  m->src = src;
  m->imgPara = vp->para->id;
  m->imgStart = run.start;
  m->imgEnd = run.end;
  short w = 0, h = 0;
  ImageGetSize(entry->image, &w, &h);
  // The size in the page wins, because that is the size the visitor clicks on. WIDTH "200" on a
  // picture 100 wide gives a map 200 wide; a missing or non-numeric value gives 0 and so the
  // picture's own width.
  m->ed.mapWidth = static_cast<int16_t>(atoi(width.c_str()) > 0 ? atoi(width.c_str()) : w);
  m->ed.mapHeight = static_cast<int16_t>(atoi(height.c_str()) > 0 ? atoi(height.c_str()) : h);
  const std::string align = AttrOf(item, "ALIGN", 20);
  m->ed.align = !strcasecmp(align.c_str(), "TOP") || !strcasecmp(align.c_str(), "TEXTTOP")       ? "Top"
                : !strcasecmp(align.c_str(), "MIDDLE") || !strcasecmp(align.c_str(), "ABSMIDDLE") ? "Middle"
                : !strcasecmp(align.c_str(), "LEFT")                                              ? "Left"
                : !strcasecmp(align.c_str(), "RIGHT")                                             ? "Right"
                                                                                                  : "Bottom";
  // The map the page already gives the picture.
  const std::string usemap = AttrOf(item, "USEMAP");
  if (!usemap.empty()) {
    if (const char* map = ImageMapFind(view, usemap.c_str())) MapReadClientAreas(&m->ed, map, nullptr, KeepHref, nullptr);
    // "#nav" gives the name "nav" and marks the map as standing in this page. "other.html#nav"
    // gives the same name without that mark, and SaveOk then asks before the map moves here.
    if (const size_t hash = usemap.rfind('#'); hash != std::string::npos) {
      m->ed.clientName = usemap.substr(hash + 1);
      m->ed.flags |= kMapFlagClientWanted;
      if (usemap[0] == '#') m->ed.flags |= kMapFlagClientInPage;
    }
  }
  // Leaving here destroys the record, which closes its picture; nothing was registered or shown
  // yet.
  if (!LoadLinkedMap(m.get(), vp->para, run.start)) return;
  SelSelectRun(view, run);
  MapWin* rec = m.get();
  // The record must be in the list before the window is created, as E_CREATE destroys a window
  // whose record it cannot find. After the move only rec still points to it.
  g_maps.push_back(std::move(m));
  const std::string title = src.substr(src.find_last_of('/') == std::string::npos ? 0 : src.find_last_of('/') + 1);
  WinCreateExtra extra;
  extra.title = title.c_str();
  if (WinCreateResNear(138, NULL_WIN, xvt_app_get_task_win(), 0, MapEditorWinEvent, DataOf(rec), &extra) == NULL_WIN)
    std::erase_if(g_maps, [rec](const auto& p) { return p.get() == rec; });
}

}  // namespace

void CmdImageMap(PageWindow* pw) { OpenImageMap(pw, true); }

void MapEditorOpenImage(View* view, const char* url, bool dialog) {
  (void)dialog;
  ImageEntry* entry = url ? PictureEntry(url, view) : nullptr;
  if (!entry || (entry->flags & kEntryBroken) || !(entry->flags & kEntryLoaded)) {
    XvtModalBox box;
    box.kind = XvtBoxKind::Note;
    box.title = "Bad image";
    box.text = "This image did not load";
    box.buttons[0] = "OK";
    box.nbuttons = 1;
    xvt_dm_run_box(box);
    return;
  }
  auto m = NewMapWin();
  m->entry = entry;
  MapImageOpen(&m->picture, entry->image);
  m->src = url;
  short w = 0, h = 0;
  ImageGetSize(entry->image, &w, &h);
  m->ed.mapWidth = w, m->ed.mapHeight = h;
  MapWin* rec = m.get();
  // Neither view nor mapPath is set in this record, so HasMap is false, and E_CREATE disables the
  // fields and the map commands.
  g_maps.push_back(std::move(m));
  const std::string title = rec->src.substr(rec->src.find_last_of('/') == std::string::npos ? 0 : rec->src.find_last_of('/') + 1);
  WinCreateExtra extra;
  extra.title = title.c_str();
  if (WinCreateResNear(138, NULL_WIN, xvt_app_get_task_win(), 0, MapEditorWinEvent, DataOf(rec), &extra) == NULL_WIN)
    std::erase_if(g_maps, [rec](const auto& p) { return p.get() == rec; });
}

void MapEditorOpenMapFile(View* view, const char* url, const char* bytes, size_t size) {
  if (!url) return;
  auto m = NewMapWin();
  MapFileReport report;
  const bool read = MapFileParse(&m->ed, std::string_view(bytes ? bytes : "", bytes ? size : 0), false, &report);
  for (size_t i = 0; i < report.refused.size() && i < 3; ++i) MsgError(report.refused[i].c_str());
  if (read && (m->ed.flags & kMapFlagFileIgnored))
    MsgError(MapFileIgnoredMessage(url, AppName()).c_str());
  char notImage[128];
  xvt_res_get_str(447, notImage, sizeof notImage);
  if (!read || m->ed.imageUrl.empty()) {
    MsgError(notImage);
    return;
  }
  std::string frag;
  // The file names its picture relative to itself, so the address is resolved against the file's
  // URL and not against the page in the view.
  const std::string image = UrlResolveString(m->ed.imageUrl.c_str(), url, nullptr, &frag);
  ImageEntry* entry = PictureEntry(image.c_str(), view);
  if (!entry || (entry->flags & kEntryBroken) || !(entry->flags & kEntryLoaded)) {
    MsgError(notImage);
    return;
  }
  // Saved back where it was read: its folder or its server.
  const std::string path = LocalOrUrl(url);
  if (path.empty()) {
    MsgError(notImage);
    return;
  }
  m->mapPath = path;
  m->entry = entry;
  MapImageOpen(&m->picture, entry->image);
  m->src = m->ed.imageUrl;
  // Only the file name is kept. Without a slash find_last_of gives npos, and npos + 1 is 0, so the
  // whole path is taken.
  m->ed.mapUrl = path.substr(path.find_last_of('/') + 1);
  m->ed.flags |= kMapFlagServerWanted;
  short w = 0, h = 0;
  ImageGetSize(entry->image, &w, &h);
  // A size given in the file wins over the picture's own, because the shapes were drawn for it.
  if (m->ed.mapWidth <= 0) m->ed.mapWidth = w;
  if (m->ed.mapHeight <= 0) m->ed.mapHeight = h;
  MapWin* rec = m.get();
  g_maps.push_back(std::move(m));
  WinCreateExtra extra;
  extra.title = rec->ed.mapUrl.c_str();
  if (WinCreateResNear(138, NULL_WIN, xvt_app_get_task_win(), 0, MapEditorWinEvent, DataOf(rec), &extra) == NULL_WIN)
    std::erase_if(g_maps, [rec](const auto& p) { return p.get() == rec; });
}

std::vector<XvtWindow> MapEditorWindows() {
  // A separate list of handles, so a caller can close windows while going through it although each
  // closing changes g_maps.
  std::vector<XvtWindow> out;
  for (const auto& m : g_maps)
    if (m->win) out.push_back(m->win);
  return out;
}

XvtWindow MapEditorWindowOf(const PageWindow* pw) {
  for (const auto& m : g_maps)
    if (m->pw == pw && m->win) return m->win;
  return NULL_WIN;
}

MapEditor* MapEditorOf(XvtWindow win) {
  MapWin* m = OfWindow(win);
  return m ? &m->ed : nullptr;
}

XvtWindow MapEditorOrderPopupOf(XvtWindow win) {
  const MapWin* m = OfWindow(win);
  return m ? m->orderPopup : NULL_WIN;
}

std::string MapEditorTipText(XvtWindow win) {
  const MapWin* m = OfWindow(win);
  return m && m->tipWin ? m->tipText : std::string();
}

int MapEditorFrameShown(XvtWindow win) {
  const MapWin* m = OfWindow(win);
  return m ? m->picture.frame : -1;
}

int MapEditorFrameCount(XvtWindow win) {
  const MapWin* m = OfWindow(win);
  return m ? MapImageFrameCount(&m->picture) : 0;
}

XvtWindow MapEditorPaneOf(XvtWindow win) {
  MapWin* m = OfWindow(win);
  return m ? m->pane : NULL_WIN;
}

long MapPaneEvent(XvtWindow pane, XvtEvent* ev) {
  MapWin* m = OfWindow(pane);
  if (!m) return 0;
  switch (ev->type) {
    case E_UPDATE: DrawPane(m); break;
    case E_MOUSE_DOWN: PaneMouseDown(m, ev, false); break;
    case E_MOUSE_DBL: PaneMouseDown(m, ev, true); break;
    case E_MOUSE_MOVE: PaneMouseMove(m, ev); break;
    case E_MOUSE_UP: PaneMouseUp(m, ev); break;
    case E_CHAR:
      // A reorder key opens the tip again itself; any other key closes it.
      if (!IsReorderKey(ev->v.chr.ch)) HideTip(m);
      Key(m, ev);
      break;
    case E_TIMER:
      if (m->tipTimer && ev->v.timer.id == m->tipTimer) ShowTip(m);
      break;
    default: break;
  }
  return 0;
}

// The main window's number of an item the editor's menus share with it.
static long MainWindowItem(long tag) {
  static const struct {
    long first, last, main;
  } kShared[] = {
      {1482, 1482, 1309}, {1077, 1077, 1019}, {1078, 1078, 1020}, {1233, 1233, 1026}, {1235, 1235, 1028},
      {1454, 1461, 1030}, {1261, 1261, 1039}, {1262, 1262, 1040}, {1275, 1275, 1052},
  };
  // A range keeps its order: 1456 is the third item of 1454 to 1461 and gives 1030 + 2 = 1032. A
  // number in no range is returned as it is.
  for (const auto& k : kShared)
    if (tag >= k.first && tag <= k.last) return k.main + (tag - k.first);
  return tag;
}
long MapEditorWinEvent(XvtWindow win, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      MapWin* m = Live(PointerOf<void>(xvt_vobj_get_data(win)));
      if (!m) {
        xvt_scr_beep();
        xvt_vobj_destroy(win);
        return 0;
      }
      // Until this is set OfWindow cannot find the record, so events that come earlier are
      // ignored. The pane comes next, since SetTool and the model's callbacks work on both
      // windows.
      m->win = win;
      const XvtRect r = PaneRect(win);
      m->pane = xvt_win_create(W_NO_BORDER, &r, "", 0, win, WSF_NONE, MapPaneEvent, DataOf(m));
      FrameTargetListFill(xvt_win_get_ctl(win, kTargetList), m->view);
      SetTool(m, MapToolPointer);
      MapEditorSelectShape(&m->ed, -1);
      OrderChanged(&m->ed);
      FrameMenus(m);
      if (!HasMap(m)) {
        // The picture alone: nothing of a map can be edited or saved.
        for (short id = 1; id <= 7; ++id)
          if (XvtWindow c = xvt_win_get_ctl(win, id)) xvt_vobj_set_enabled(c, false);
        for (long item : {1436L, 1438L, 1439L, 1440L, 1432L, 1433L, 1073L}) xvt_menu_set_item_enabled(win, item, false);
        xvt_menu_update(win);
      }
      return 0;
    }
    case E_SIZE: {
      MapWin* m = OfWindow(win);
      if (m && m->pane) {
        const XvtRect r = PaneRect(win);
        xvt_vobj_move(m->pane, &r);
      }
      return 0;
    }
    case E_UPDATE:
      if (MapWin* m = OfWindow(win)) DrawColumn(m);
      return 0;
    case E_MOUSE_DOWN:
      if (MapWin* m = OfWindow(win)) ColumnClick(m, ev->v.mouse.where);
      return 0;
    case E_CHAR:
      if (MapWin* m = OfWindow(win)) Key(m, ev);
      return 0;
    case E_CONTROL: {
      MapWin* m = OfWindow(win);
      // Text that the program itself puts into the fields must not be taken for input.
      if (!m || m->loadingFields) return 0;
      const short id = ev->v.ctl.id;
      if ((id == kUrlField || id == kFragmentField || id == kTargetList) && ev->v.ctl.ci.focus_change &&
          !ev->v.ctl.ci.active) {
        // A field that loses the focus commits all three, so the text is stored before a click
        // elsewhere changes the selection.
        CommitFields(m);
      } else if (id == kUrlField && !ev->v.ctl.ci.focus_change && m->ed.selected < 0) {
        // Typing a link with nothing selected offers the default area with it, so that a link can
        // be given before a shape is drawn.
        m->ed.urlField = CtlText(win, kUrlField, 1006);
        MapEditorOfferDefault(&m->ed);
        OrderChanged(&m->ed);
      } else if (id == kTargetList && !ev->v.ctl.ci.focus_change) {
        CommitFields(m);
      } else if (id == 3) {
        BrowseUrl(m);
      }
      return 0;
    }
    case E_COMMAND: {
      MapWin* m = OfWindow(win);
      if (!m) return 0;
      MapEditor* ed = &m->ed;
      // Any edit stops the frames playing.
      if (ev->v.cmd.tag != 1117) StopAnimation(m);
      switch (ev->v.cmd.tag) {
        case 1436: SetTool(m, MapToolPointer); break;
        case 1438: SetTool(m, MapToolRect); break;
        case 1439: SetTool(m, MapToolCircle); break;
        case 1440: SetTool(m, MapToolPolygon); break;
        case 1442: MapEditorBringToFront(ed); break;
        case 1443: MapEditorBringForward(ed); break;
        case 1444: MapEditorSendBackward(ed); break;
        case 1445: MapEditorSendToBack(ed); break;
        case 1447: Zoom(m, 1); break;
        case 1490: Zoom(m, -1); break;
        case 1432: MapEditorDeleteShape(ed); break;
        case 1433: MapEditorDeleteAllShapes(ed); break;
        case 1073: MapEditorCmdSaveMap(win); break;
        case 1071: MapEditorClose(win); break;
        case 32026: SaveImageAs(m); break;
        case 1514: StepFrame(m, 1); break;
        case 1081: StepFrame(m, -1); break;
        case 1391:
          if (!MapImageRemoveFrame(&m->picture, m->picture.frame)) xvt_scr_beep();
          FrameChanged(m);
          break;
        case 1509:
          if (!MapImageMoveFrame(&m->picture, m->picture.frame, m->picture.frame - 1)) xvt_scr_beep();
          FrameChanged(m);
          break;
        case 1088:
          if (!MapImageMoveFrame(&m->picture, m->picture.frame, m->picture.frame + 1)) xvt_scr_beep();
          FrameChanged(m);
          break;
        case 1254: AskFrameDelay(m); break;
        case 1521: SaveFrameAs(m); break;
        case 1518: TransparentCmd(m); break;
        case 1255: AddFrameCmd(m); break;
        case 1117: Animate(m); break;
        default: {
          // The items this window shares with the main window go there
          // under the main window's numbers.
          if (!HelpMenuCommand(ev->v.cmd.tag)) TaskWinCommand(xvt_app_get_task_win(), MainWindowItem(ev->v.cmd.tag));
          break;
        }
      }
      // The command may have closed this window and destroyed the record, so m is not used again
      // and the record is looked up afresh.
      if (MapWin* still = OfWindow(win)) OrderChanged(&still->ed);
      return 0;
    }
    case E_TIMER:
      if (MapWin* m = OfWindow(win); m && m->animTimer && ev->v.timer.id == m->animTimer &&
                                      MapImageAnimateTick(&m->picture, &m->ticks, kAnimTickMs))
        FrameChanged(m);
      return 0;
    case E_CLOSE: MapEditorClose(win); return 0;
    case E_DESTROY: {
      // The trapped pointer and the timers are given up by hand before the record goes; otherwise
      // the mouse would stay caught by a popup that is gone, and the timers would run on.
      if (MapWin* m = OfWindow(win)) {
        if (m->orderPopup) xvt_win_release_pointer();
        m->orderPopup = NULL_WIN;
        if (m->tipTimer) xvt_timer_destroy(m->tipTimer);
        m->tipTimer = 0;
        if (m->animTimer) xvt_timer_destroy(m->animTimer);
        m->animTimer = 0;
        MapImageClose(&m->picture);
      }
      // Must come last, because it destroys the record used above.
      std::erase_if(g_maps, [win](const auto& p) { return p->win == win; });
      return 0;
    }
    default: return 0;
  }
}

bool MapEditorClose(XvtWindow win) {
  MapWin* m = OfWindow(win);
  if (!m) return true;
  // Text still in a field may be the only change, so it is committed before the modified flag is
  // read.
  CommitFields(m);
  if (m->ed.flags & kMapFlagModified) {
    m->saveMapCommand = false;
    m->ed.flags &= ~kMapFlagOptionsCancelled;
    OpenModalDialog(136, DataOf(m));
    // The dialog runs its own events, so the record may be gone when it returns; only its address
    // is used until this check has passed.
    if (!Live(m)) return true;
    // Cancelling the dialog keeps the window open and returns false. Don't Save sets no flag, so
    // it falls through and the window closes without a save.
    if (m->ed.flags & kMapFlagOptionsCancelled) return false;
  }
  WinDestroyKeepPlace(win);
  return true;
}

void MapEditorCmdSaveMap(XvtWindow win) {
  MapWin* m = OfWindow(win);
  if (!m) return;
  if (!HasMap(m)) {
    xvt_scr_beep();
    return;
  }
  CommitFields(m);
  m->saveMapCommand = true;
  // The flag may still be set from an earlier cancel, so it is cleared before each run of the
  // dialog.
  m->ed.flags &= ~kMapFlagOptionsCancelled;
  OpenModalDialog(136, DataOf(m));
}

namespace {

// A name for the client map from the picture's file name: its letters,
// digits and "-" ("auto" when none), numbered while the page holds it.
std::string SuggestedName(MapWin* m) {
  // Shared by all editors and not reset, so the numbers may skip. "pics/my nav.gif" gives "mynav",
  // and if the page has that name already, "mynav" followed by the counter.
  static int counter = 0;
  std::string base = m->src.substr(m->src.find_last_of('/') == std::string::npos ? 0 : m->src.find_last_of('/') + 1);
  base = base.substr(0, base.rfind('.'));
  std::string name;
  for (char c : base)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name += c;
  if (name.empty()) name = "auto";
  std::string tried = name;
  while (PageLive(m) && ImageMapFindInView(m->view, tried.c_str())) tried = name + std::to_string(counter++);
  return tried;
}

std::string MapFileName(const MapWin* m) {
  std::string base = m->src.substr(m->src.find_last_of('/') == std::string::npos ? 0 : m->src.find_last_of('/') + 1);
  const size_t dot = base.rfind('.');
  // "pics/nav.gif" gives "nav.wdm"; a name without a dot just gets the ending added.
  return (dot == std::string::npos ? base : base.substr(0, dot)) + ".wdm";
}

// The IMG item rewritten for the saved map: the map's size, ISMAP, and
// USEMAP naming the client map (none when no client map is kept).
std::string NewImgItem(const char* item, const MapWin* m, const std::string& usemap) {
  NameValueList* list = html_item_attr_list(item);
  if (!list) return {};
  auto set = [&](const char* name, const char* value, bool present) {
    // The old attribute is removed first, since adding alone could leave the item with two of the
    // same name. The list may change its head, so it is assigned back.
    nvlist_remove(list, name);
    list = nvlist_add(list, name, value, 0, present ? 1 : 0);
  };
  set("WIDTH", std::to_string(m->ed.mapWidth).c_str(), true);
  set("HEIGHT", std::to_string(m->ed.mapHeight).c_str(), true);
  set("ISMAP", nullptr, true);
  set("USEMAP", usemap.c_str(), !usemap.empty());
  char* attrs = html_attr_list_alloc(list, 0);
  html_attr_list_write(list, attrs);
  std::string out(4, '\0');
  const size_t n = std::strlen(attrs);
  // An item begins with the tag byte, the length of its attributes in two bytes with the high one
  // first, and the tag's code. 300 bytes of attributes are written as 1 and 44.
  out[0] = static_cast<char>(kTagByte);
  out[1] = static_cast<char>((n >> 8) & 0xFF);
  out[2] = static_cast<char>(n & 0xFF);
  out[3] = static_cast<char>(TAG_IMG);
  out.append(attrs, n);
  myfree(attrs);
  nvlist_free(list);
  return out;
}

// The page takes the map: the IMG rewritten and the MAP put after it, or
// in place of the page's MAP of the same name; one undo step.
bool ApplyToPage(MapWin* m, const std::string& name, bool client, const std::string& serverFile) {
  Para* para = nullptr;
  const char* item = ImgItem(m, &para);
  View* view = m->view;
  if (!item) {
    MsgError("The image is no longer in the page");
    return false;
  }
  DocInfo* doc = view->doc;
  // The newest undo record before any change. Whatever is added after it is joined into one group,
  // also when the method gives up halfway, so that one undo takes the whole save back.
  UndoRecord* since = doc->undoList;
  // The link around the picture goes; a map file gets its own link below.
  if (html_nesting_has(para, m->imgStart, TAG_A)) {
    ViewSelectRange(view, m->imgPara, m->imgStart, m->imgPara, m->imgStart + html_item_len(item));
    ViewUnlink(view);
    SelRun run;
    vpara* vp = SelFindElement(view, TAG_IMG, &run);
    if (!vp || !vp->para || !vp->para->text || html_nesting_has(vp->para, run.start, TAG_A)) {
      if (doc->undoList != since) UndoGroupSince(doc, false, since);
      MsgError("The link around the image could not be removed");
      return false;
    }
    // Taking out the link moves the picture's offsets, so the IMG is found again through the
    // selection and its new place is stored before anything is built from it.
    m->imgPara = vp->para->id;
    m->imgStart = run.start;
    para = vp->para;
    item = para->text + run.start;
  }
  const std::string mapText = client ? MapClientBuild(&m->ed, name.c_str()) : "";
  // The page's own MAP of that name, replaced where it stands.
  int32_t mapPara = -1, mapStart = 0, mapEnd = 0;
  // An existing MAP is replaced only when the name is still the one the editor read from this
  // page; under a new name the map goes in after the picture and the old MAP stays.
  if (client && !m->ed.clientName.empty() && !strcasecmp(m->ed.clientName.c_str(), name.c_str()) &&
      (m->ed.flags & kMapFlagClientInPage)) {
    if (const char* old = ImageMapFindInView(view, name.c_str());
        old && static_cast<unsigned char>(*old) == kTagByte && html_item_code(old) == TAG_MAP &&
        FindItem(doc->root, old, &mapPara, &mapStart)) {
      mapEnd = mapStart + static_cast<int32_t>(html_skip_element(old) - old);
    } else {
      mapPara = -1;
    }
  }
  const std::string imgItem = NewImgItem(item, m, client ? "#" + name : "");
  if (imgItem.empty()) return false;
  std::string img = imgItem;
  size_t linkStart = 0;
  // With a map file the picture becomes a link to it.
  if (!serverFile.empty()) {
    NameValueList* a = html_attr_list_new(TAG_A);
    a = nvlist_add(a, "HREF", serverFile.c_str(), 0, 1);
    char* attrs = html_attr_list_text(a);
    nvlist_free(a);
    std::string start(4, '\0');
    // The A item is built with the same header as the IMG item above: tag byte, two length bytes,
    // code.
    const size_t n = attrs ? std::strlen(attrs) : 0;
    start[0] = static_cast<char>(kTagByte);
    start[1] = static_cast<char>((n >> 8) & 0xFF);
    start[2] = static_cast<char>(n & 0xFF);
    start[3] = static_cast<char>(TAG_A);
    if (attrs) start.append(attrs, n);
    myfree(attrs);
    char end[8];
    html_make_end_tag(end, TAG_A);
    img = start + img + std::string(end, 5);
    linkStart = start.size();
  }
  // Without an old MAP to replace, the new one goes in together with the picture, right behind it
  // or behind the end of its link.
  if (client && mapPara < 0) img += mapText;
  // Of the two places the later one is changed first, so that the stored offsets of the earlier
  // one still hold. With the IMG at 40 and the MAP at 200 in one paragraph, the MAP is replaced
  // first; with the MAP at 10, the picture is.
  const bool mapFirst = mapPara >= 0 && (mapPara > m->imgPara || (mapPara == m->imgPara && mapStart > m->imgStart));
  auto replaceMap = [&] {
    ViewSelectRange(view, mapPara, mapStart, mapPara, mapEnd);
    ViewInsertText(view, mapText.data(), static_cast<int>(mapText.size()), false, false);
  };
  if (mapFirst) replaceMap();
  const int32_t imgLength = html_item_len(item);
  ViewSelectRange(view, m->imgPara, m->imgStart, m->imgPara, m->imgStart + imgLength);
  ViewInsertText(view, img.data(), static_cast<int>(img.size()), false, false);
  if (mapPara >= 0 && !mapFirst) replaceMap();
  if (doc->undoList != since) UndoGroupSince(doc, false, since);
  // The picture is where the editor finds it next time, and selected.
  if (mapPara == m->imgPara && mapStart < m->imgStart)
    m->imgStart += static_cast<int32_t>(mapText.size()) - (mapEnd - mapStart);
  // A MAP before the picture in the same paragraph has already shifted the start by its growth:
  // 120 bytes replaced by 150 move it by 30. The A item now standing before the IMG adds its own
  // length.
  m->imgStart += static_cast<int32_t>(linkStart);
  m->imgEnd = m->imgStart + static_cast<int32_t>(imgItem.size());
  ViewSelectRange(view, m->imgPara, m->imgStart, m->imgPara, m->imgEnd);
  return true;
}

// The MiniWeb a page belongs to, or null.
MiniWebDoc* PageMiniWeb(DocInfo* doc) {
  if (!doc) return nullptr;
  if (doc->miniWeb) return doc->miniWeb;
  return doc->miniWebRoot ? DocFindOpen(doc->miniWebRoot) : nullptr;
}

// The map file's part of the MiniWeb takes the map's links: its shapes'
// and its picture's.
void MapFileUpdatePartLinks(MapWin* m, MiniWebDoc* mw, const std::string& mapUrl) {
  if (!mw) return;
  const MapFileLinkList links = MapFileLinks(&m->ed, mapUrl.c_str(), m->ed.imageUrl.empty() ? m->src.c_str() : nullptr);
  std::vector<const char*> areas;
  // These pointers refer to the strings in links, which must therefore live until the call below
  // is done.
  for (const std::string& a : links.areas) areas.push_back(a.c_str());
  DocAddMapLinks(mw, mapUrl.c_str(), static_cast<int>(areas.size()), areas.data(), nullptr,
                 links.image.empty() ? nullptr : links.image.c_str());
}

// The map file beside the page, sent where the page itself is saved: a
// PUT to its server, or through the local file handler into its folder.
bool SaveServerFile(MapWin* m, const std::string& file) {
  if (!PageLive(m) || !m->view->doc || !m->view->doc->url) {
    MsgError("The image is no longer in the page");
    return false;
  }
  char* full = PageResolveUrl(file.c_str(), m->view->doc);
  const std::string url = LocalOrUrl(full ? full : "");
  myfree(full);
  short w = 0, h = 0;
  if (m->entry) ImageGetSize(m->entry->image, &w, &h);
  // The file names the picture as the page does: both sit in its folder.
  const std::string keep = m->ed.imageUrl;
  // The page's SRC stands in only while the text is written; the old value is back before the
  // save, so a failed save leaves the model unchanged.
  if (m->ed.imageUrl.empty()) m->ed.imageUrl = m->src;
  const std::string text = MapFileWrite(&m->ed, m->entry ? w : -1, h);
  m->ed.imageUrl = keep;
  if (!MapFileSaveTo(text, url.c_str(), m->view)) return false;
  // Taken over only after the file was written, so the editor does not point to a file that was
  // refused.
  m->ed.mapUrl = file;
  m->ed.flags |= kMapFlagFileRead;
  MapFileUpdatePartLinks(m, PageMiniWeb(m->view->doc), url);
  return true;
}

// An editor opened on a map file writes the file back where it came from.
bool SaveMapFile(MapWin* m) {
  short w = 0, h = 0;
  if (m->entry) ImageGetSize(m->entry->image, &w, &h);
  const std::string text = MapFileWrite(&m->ed, m->entry ? w : -1, h);
  if (!MapFileSaveTo(text, m->mapPath.c_str(), nullptr)) return false;
  // Cleared only after the write succeeded; after a failure, closing the window still asks about
  // the changes.
  m->ed.flags &= ~kMapFlagModified;
  MapFileUpdatePartLinks(m, DocFindContaining(m->mapPath.c_str()), m->mapPath);
  return true;
}

bool SaveOk(XvtWindow dlg, MapWin* m) {
  if (!m->view) return SaveMapFile(m);
  const bool server = CtlChecked(dlg, kServerCheck), client = CtlChecked(dlg, kClientCheck);
  std::string name;
  if (client) {
    // The map was read from another page, and saving puts a copy into this one, so the user is
    // asked first. Any answer but OK leaves the dialog open.
    if ((m->ed.flags & kMapFlagClientWanted) && !(m->ed.flags & kMapFlagClientInPage)) {
      XvtModalBox box;
      box.kind = XvtBoxKind::Ask;
      box.title = "Client side map warning";
      box.text = "This client side map used to be in a different page, it will now be here, is that ok?";
      box.buttons[0] = "OK";
      box.buttons[1] = "Cancel";
      box.nbuttons = 2;
      if (xvt_dm_run_box(box) != 1) return false;
    }
    name = CtlText(dlg, kNameField, 200);
    if (name.empty()) {
      MsgError("The client side map name is invalid");
      xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, kNameField));
      return false;
    }
    // The map's own earlier name is allowed, whatever its case, because that MAP is the one being
    // replaced.
    if (strcasecmp(name.c_str(), m->ed.clientName.c_str()) != 0 && PageLive(m) && ImageMapFindInView(m->view, name.c_str())) {
      MsgErrorFormat("There is already something with the name \"%.100s\" in the page", name.c_str());
      xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, kNameField));
      return false;
    }
  }
  std::string file;
  if (server) {
    file = CtlText(dlg, kFileField, 201);
    // The link in the page is just this file name, so a path with a slash cannot be used.
    if (file.empty() || file.find('/') != std::string::npos) {
      MsgError("The file name is invalid, must be in same dir as page");
      xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, kFileField));
      return false;
    }
    // The file is written before the page is changed, so the page does not get a link to a file
    // that could not be saved.
    if (!SaveServerFile(m, file)) return false;
  }
  if (!ApplyToPage(m, name, client, file)) return false;
  // The page's MiniWeb part follows its new links (the map file among them).
  if (PageMiniWeb(m->view->doc)) PageUpdateLinks(m->view->doc, nullptr);
  m->ed.clientName = client ? name : m->ed.clientName;
  // The flags are rebuilt from what was just saved: a client map now stands in this page, whatever
  // it was before, and a choice left unticked is forgotten.
  m->ed.flags = (m->ed.flags & ~(kMapFlagClientWanted | kMapFlagServerWanted | kMapFlagClientInPage | kMapFlagModified)) |
                (client ? kMapFlagClientWanted | kMapFlagClientInPage : 0) | (server ? kMapFlagServerWanted : 0);
  return true;
}

void UpdateOk(XvtWindow dlg) {
  // OK is available only while at least one of the two places to save to is ticked.
  if (XvtWindow ok = xvt_win_get_ctl(dlg, kSaveOk))
    xvt_vobj_set_enabled(ok, CtlChecked(dlg, kServerCheck) || CtlChecked(dlg, kClientCheck));
}

}  // namespace

long MapSaveDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  MapWin* m = Live(PointerOf<void>(xvt_vobj_get_data(dlg)));
  switch (ev->type) {
    case E_CREATE:
      CtlSetChecked(dlg, kServerCheck, m && (m->ed.flags & kMapFlagServerWanted));
      // The client map is the default: it is unticked only when the picture uses a map file and no
      // client map.
      CtlSetChecked(dlg, kClientCheck, !m || !(m->ed.flags & kMapFlagServerWanted) || (m->ed.flags & kMapFlagClientWanted));
      if (m) {
        CtlSetText(dlg, kFileField, m->ed.mapUrl.empty() ? MapFileName(m) : m->ed.mapUrl);
        CtlSetText(dlg, kNameField, m->ed.clientName.empty() ? SuggestedName(m) : m->ed.clientName);
        if (m->saveMapCommand) xvt_vobj_set_visible(xvt_win_get_ctl(dlg, kDontSave), false);
        if (!m->view) {
          // A map file alone: no page to hold a client map; the file keeps its name.
          CtlSetChecked(dlg, kServerCheck, true);
          CtlSetChecked(dlg, kClientCheck, false);
          for (short id : {kServerCheck, kClientCheck, kFileField, kNameField})
            xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, id), false);
        }
      }
      UpdateOk(dlg);
      return 0;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kSaveOk:
          // SaveOk returns false after showing its message, and the dialog then stays open with
          // the entries as they were.
          if (m && SaveOk(dlg, m)) xvt_vobj_destroy(dlg);
          else if (!m) xvt_vobj_destroy(dlg);
          break;
        case kSaveCancel:
          if (m) m->ed.flags |= kMapFlagOptionsCancelled;
          xvt_vobj_destroy(dlg);
          break;
        // Leaves the cancelled flag clear, which tells MapEditorClose to go on and close the
        // window.
        case kDontSave: xvt_vobj_destroy(dlg); break;
        case kServerCheck:
        case kClientCheck:
          // The check boxes do not change by themselves here: the handler turns the mark over and
          // then brings the OK button up to date.
          CtlSetChecked(dlg, ev->v.ctl.id, !CtlChecked(dlg, ev->v.ctl.id));
          UpdateOk(dlg);
          break;
        default: break;
      }
      return 0;
    case E_CLOSE:
      // Closing the dialog by its frame counts as Cancel, so the editor window stays open.
      if (m) m->ed.flags |= kMapFlagOptionsCancelled;
      xvt_vobj_destroy(dlg);
      return 0;
    default: return 0;
  }
}
