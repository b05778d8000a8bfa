/*
 * Keeps the table of tool bar buttons, draws the strip of those that are shown and turns clicks
 * into menu commands of the page window. The shown flags in the table decide everything:
 * preferences set them, ToolbarLayout derives the places from them, and drawing, hit tests and
 * state checks all work on that layout. A button takes its state from its menu item; ToolbarDraw
 * records what it drew and ToolbarSync repaints only what differs. A change of the flags therefore
 * needs a rebuild of the strips in all page windows. The MiniWeb button of a page's bar is handled
 * separately at the end.
 */
#include "shell/toolbar.h"

#include <algorithm>
#include <cstring>

#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "document/page.h"
#include "view/view.h"
#include "shell/dock.h"
#include "shell/glyph_bar.h"
#include "shell/miniweb_window.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/state_icon.h"
#include "shell/tool_tips.h"

namespace {

constexpr XvtColor kFace = 0xCCCCCC;
constexpr XvtColor kShadow = 0x666666;
constexpr XvtColor kLight = 0xFFFFFF;

// name, command, id, flags, picture, dialog word
ToolbarButton table[kToolbarRows] = {
    {"New MiniWeb", 1307, 31, 0, 700, 0},
    {"New Page", 1308, 30, 0, 4700, 0},
    {"New FrameSet", 1056, 151, 0, 5791, 0},
    {"Open", 1004, 32, 0, 720, 0},
    {"Save", 1073, 34, kToolbarFocusBack, 4720, 0},
    {"Save As", 1074, 37, 0, 740, 0},
    {"Copy File", 1077, 35, 0, 4730, 0},
    {"Delete File", 1078, 36, 0, 4740, 0},
    {"Print", 1081, 33, kToolbarFocusBack, 4710, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Undo", 32026, 149, kToolbarFocusBack, 5788, 0},
    {"Redo", 1088, 150, kToolbarFocusBack, 5789, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Cut", 32027, 1, kToolbarShown | kToolbarFocusBack, 410, 0},
    {"Copy", 32028, 2, kToolbarShown | kToolbarFocusBack, 420, 0},
    {"Paste", 32029, 3, kToolbarShown | kToolbarFocusBack, 430, 0},
    {"Copy URL", 1096, 4, kToolbarShown | kToolbarFocusBack, 428, 0},
    {"Paste URL", 1097, 5, kToolbarFocusBack, 426, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Find / Replace", 1099, 100, 0, 5100, 0},
    {"Find Next", 1100, 101, 0, 5110, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Get Attributes", 1102, 75, 0, 4550, 0},
    {"Link", 1107, 71, kToolbarShown, 4510, 0},
    {"Unlink", 1113, 73, kToolbarFocusBack, 4530, 0},
    {"Image", 1110, 70, kToolbarShown, 4500, 0},
    {"Image Map", 1111, 72, 0, 4520, 0},
    {"Anchor", 1108, 74, 0, 4540, 0},
    {"Java Applet", 1115, 148, 0, 5790, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Horizontal Rule", 1104, 80, kToolbarShown | kToolbarFocusBack, 4600, 0},
    {"Forced Line Break", 1105, 81, kToolbarFocusBack, 4610, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Plain", 1121, 10, kToolbarFocusBack, 4000, 0},
    {"Bold", 1122, 11, kToolbarFocusBack, 4010, 0},
    {"Italic", 1123, 12, kToolbarFocusBack, 4020, 0},
    {"Underline", 1124, 13, kToolbarFocusBack, 4030, 0},
    {"Fixed Pitch", 1125, 16, kToolbarFocusBack, 4040, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Deleted Text", 1127, 121, kToolbarFocusBack, 5310, 0},
    {"New Text", 1128, 120, kToolbarFocusBack, 5300, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Subscript", 1130, 122, kToolbarFocusBack, 5400, 0},
    {"Superscript", 1131, 123, kToolbarFocusBack, 5410, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Code", 1134, 125, kToolbarFocusBack, 5510, 0},
    {"Emphasis", 1136, 127, kToolbarFocusBack, 5530, 0},
    {"Sample", 1138, 129, kToolbarFocusBack, 5550, 0},
    {"Strong Emphasis", 1139, 130, kToolbarFocusBack, 5560, 0},
    {"Variable", 1140, 131, kToolbarFocusBack, 5570, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Bigger Font Size", 1142, 14, kToolbarShown | kToolbarFocusBack, 4100, 0},
    {"Smaller Font Size", 1143, 15, kToolbarShown | kToolbarFocusBack, 4110, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Custom Color", 1146, 113, kToolbarShown | kToolbarFocusBack, 5740, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Heading 1", 1166, 53, kToolbarFocusBack, 4200, 0},
    {"Heading 2", 1167, 54, kToolbarFocusBack, 4210, 0},
    {"Heading 3", 1168, 55, kToolbarFocusBack, 4220, 0},
    {"Heading 4", 1169, 56, kToolbarFocusBack, 4230, 0},
    {"Heading 5", 1170, 57, kToolbarFocusBack, 4240, 0},
    {"Heading 6", 1171, 58, kToolbarFocusBack, 4250, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Align Left", 1179, 60, kToolbarShown | kToolbarFocusBack, 4300, 0},
    {"Align Center", 1180, 61, kToolbarShown | kToolbarFocusBack, 4310, 0},
    {"Align Right", 1181, 62, kToolbarFocusBack, 4320, 0},
    {"Align Flush", 1182, 63, kToolbarFocusBack, 4330, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Bulleted List", 1186, 50, kToolbarShown | kToolbarFocusBack, 4400, 0},
    {"Numbered List", 1187, 51, kToolbarShown | kToolbarFocusBack, 4410, 0},
    {"Definition List", 1188, 52, kToolbarFocusBack, 4420, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Block Quote", 1173, 156, kToolbarFocusBack, 5796, 0},
    {"Preformatted Paragraph", 1174, 157, kToolbarFocusBack, 5797, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Form", 1192, 64, 0, 5700, 0},
    {"Show/Hide Borders", 1193, 65, kToolbarFocusBack, 5710, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Frame Size", 1197, 154, 0, 5794, 0},
    {"Frame Info", 1198, 155, 0, 5795, 0},
    {"Select FrameSet", 1505, 152, 0, 5792, 0},
    {"Show/Hide Frames", 1200, 153, kToolbarFocusBack, 5793, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Page Attributes", 1195, 111, kToolbarShown, 5210, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Create Table", 1202, 90, kToolbarShown, 4800, 0},
    {"Insert Row", 1204, 96, kToolbarFocusBack, 4890, 0},
    {"Delete Row", 1205, 97, kToolbarFocusBack, 4870, 0},
    {"Insert Column", 1206, 98, kToolbarFocusBack, 4880, 0},
    {"Delete Column", 1207, 99, kToolbarFocusBack, 4860, 0},
    {"Alter Table", 1208, 91, 0, 4810, 0},
    {"Split Cell", 1210, 92, kToolbarFocusBack, 4820, 0},
    {"Merge Cell", 1211, 93, 0, 4830, 0},
    {"Normal Cell", 1213, 94, kToolbarFocusBack, 4840, 0},
    {"Header Cell", 1214, 95, kToolbarFocusBack, 4850, 0},
    {"Center Table", 1483, 140, kToolbarFocusBack, 5780, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"VAlign Row Top", 1217, 145, kToolbarFocusBack, 5785, 0},
    {"VAlign Row Middle", 1218, 144, kToolbarFocusBack, 5784, 0},
    {"VAlign Row Baseline", 1220, 147, kToolbarFocusBack, 5787, 0},
    {"VAlign Row Bottom", 1219, 146, kToolbarFocusBack, 5786, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"VAlign Cell Top", 1222, 142, kToolbarFocusBack, 5782, 0},
    {"VAlign Cell Middle", 1223, 141, kToolbarFocusBack, 5781, 0},
    {"VAlign Cell Bottom", 1224, 143, kToolbarFocusBack, 5783, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Show HTML", 1226, 110, kToolbarShown, 5200, 0},
    {"Spell Check", 1228, 112, kToolbarShown, 5720, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Check Links", 1231, 76, kToolbarShown, 4560, 0},
    {"--------", 0, -1, kToolbarShown, 0, 0},
    {"Webize Directory", 1230, 117, 0, 780, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Search Server", 1233, 41, 0, 434, 0},
    {"Administer Server", 1235, 45, 0, 5730, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Lock Page", 1237, 114, kToolbarFocusBack, 5750, 0},
    {"Unlock Page", 1238, 115, kToolbarFocusBack, 5760, 0},
    {"Page Permissions", 1240, 116, 0, 5770, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Hot List", 1262, 43, 0, 4900, 0},
    {"Add to Hot List", 1263, 44, kToolbarFocusBack, 4910, 0},
    {"--------", 0, -1, 0, 0, 0},
    {"Load Images", 1259, 24, kToolbarFocusBack, 4750, 0},
    {"Reload Page", 1258, 23, kToolbarShown | kToolbarFocusBack, 440, 0},
    {"Backward", 1254, 20, kToolbarShown | kToolbarFocusBack, 520, 0},
    {"Forward", 1255, 21, kToolbarShown | kToolbarFocusBack, 530, 0},
    {"Stop", 1256, 22, kToolbarShown | kToolbarFocusBack, 540, 0},
};

// Separators share one name and command 0; the negative id is what tells them apart from buttons.
bool IsSeparator(const ToolbarButton& b) { return b.id < 0; }

// The pictures, made once per row and kept for the run: as drawn, and the
// disabled form for a disabled button.
struct Pictures {
  // Stays null when the row has no usable picture; DrawButton then draws the bevel alone.
  XvtImage up = nullptr;
  XvtImage greyed = nullptr;
  // Set before loading, so a picture that cannot be had is not looked for again at each paint.
  bool tried = false;
};
Pictures& PicturesOf(int row) {
  // The array is never freed, so the images stay usable until the program ends.
  static Pictures* all = new Pictures[kToolbarRows];
  Pictures& p = all[row];
  if (!p.tried) {
    p.tried = true;
    ResPicture pic;
    if (table[row].upImage && ResPictureGet(table[row].upImage, &pic) && pic.width > 0 && pic.height > 0) {
      p.up = xvt_res_get_image(table[row].upImage, kFace);
      // Worked out from the resource's own pixels, where transparent ones can still be told from
      // face-coloured ones; in the image made above they are already filled with the face colour.
      const std::vector<uint32_t> off = ButtonDisabledPixels(
          pic.pixels, pic.width, xvt_vobj_get_attr(NULL_WIN, ATTR_DISPLAY_TYPE), kResTransparent, kFace);
      p.greyed = xvt_image_create(XVT_IMAGE_RGB, pic.width, pic.height, 0);
      for (short y = 0; y < pic.height; ++y)
        for (short x = 0; x < pic.width; ++x) {
          const uint32_t c = off[static_cast<size_t>(y) * pic.width + x];
          // Transparent pixels get the colour the strip is cleared with, so the picture blends
          // into the button.
          xvt_image_set_pixel(p.greyed, x, y, c == kResTransparent ? kFace : c);
        }
    }
  }
  return p;
}

// Coordinates come with the vertical one first, as in XvtPoint.
void Line(XvtWindow w, XvtColor c, int v0, int h0, int v1, int h1) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = c;
  xvt_dwin_set_cpen(w, &pen);
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(v0), static_cast<short>(h0)});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(v1), static_cast<short>(h1)});
}

// In the strip's own coordinates, starting at its top. Right and bottom are exclusive, which is
// why DrawButton takes 1 off for the bevel.
XvtRect ButtonBox(short left) {
  return XvtRect{0, left, static_cast<short>(kToolbarButtonSize), static_cast<short>(left + kToolbarButtonSize)};
}

void DrawButton(XvtWindow w, int row, short left, bool enabled, bool pressed) {
  const XvtRect r = ButtonBox(left);
  const int b = r.bottom - 1, rt = r.right - 1;
  // A raised bevel, sunk while the button is held down.
  const XvtColor lit = pressed ? kShadow : kLight, dark = pressed ? kLight : kShadow;
  // Four lines form the bevel: left and top in the first colour, right and bottom in the second.
  // Swapping the two colours makes the button look sunk.
  Line(w, lit, b, r.left, 0, r.left);
  Line(w, lit, 0, r.left, 0, rt);
  Line(w, dark, 0, rt, b, rt);
  Line(w, dark, b, rt, b, r.left);
  Pictures& p = PicturesOf(row);
  XvtImage im = enabled ? p.up : p.greyed;
  if (!im) return;
  short iw = 0, ih = 0;
  xvt_image_get_dimensions(im, &iw, &ih);
  // Centred in the button, and one pixel further right and down while pressed, so that the picture
  // moves with the bevel.
  const short x = static_cast<short>(left + (kToolbarButtonSize - iw) / 2 + (pressed ? 1 : 0));
  const short y = static_cast<short>((kToolbarButtonSize - ih) / 2 + (pressed ? 1 : 0));
  XvtRect dest{y, x, static_cast<short>(y + ih), static_cast<short>(x + iw)};
  xvt_dwin_draw_image(w, im, &dest, nullptr);
}

}  // namespace

// Works in two ways: on a direct-colour display each pixel is lightened; on others a checkerboard
// of a light grey already in the picture is laid over the dark parts, which adds no new colour.
// Transparent pixels stay as they are in both.
std::vector<uint32_t> ButtonDisabledPixels(const std::vector<uint32_t>& up, int width, long displayType,
                                           uint32_t transparent, uint32_t face) {
  std::vector<uint32_t> out = up;
  if (displayType == ATTR_DISPLAY_DIRECT) {
    for (uint32_t& c : out)
      if (c != transparent) {
        // Each channel goes halfway to white: 0 becomes 127, 0x66 (102) becomes 178 and 0xCC (204)
        // becomes 229.
        const uint32_t r = (((c >> 16) & 0xFF) + 255) / 2, g = (((c >> 8) & 0xFF) + 255) / 2, b = ((c & 0xFF) + 255) / 2;
        c = (r << 16) | (g << 8) | b;
      }
    return out;
  }
  // The picture's colours in the order they first appear (the face where
  // it shows through): the brightest pure grey, the last of the light
  // greys a button face uses, and the largest colour value.
  std::vector<uint32_t> colours;
  for (uint32_t c : up) {
    // The top byte is dropped, so that equal colours are listed once. The face stands in for
    // transparency because it is seen there.
    c = c == transparent ? face : (c & 0xFFFFFF);
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  bool haveGrey = false, haveLight = false;
  uint32_t grey = 0, light = 0, largest = 0;
  for (uint32_t c : colours) {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // The low byte is enough for the comparison, as all three channels of a grey are equal.
    if (r == g && g == b && (!haveGrey || r > (grey & 0xFF))) grey = c, haveGrey = true;
    // No comparison of brightness here: the last of these greys in order of appearance wins.
    if (c == 0xC0C0C0 || c == 0xCCCCCC || c == 0xBBBBBB || c == 0xAAAAAA) light = c, haveLight = true;
    largest = std::max(largest, c);
  }
  // An opaque picture of only 0xFF0000 and 0x000080 has no grey, so the largest value, 0xFF0000,
  // serves as grey and then as light grey too.
  if (!haveGrey) grey = largest;
  if (!haveLight) light = grey;
  // Every other pixel (odd row + column) that is dark turns light grey.
  for (size_t i = 0; width > 0 && i < out.size(); ++i) {
    // Pixels are stored row by row. The loop runs only for a positive width, so the division is
    // never by zero.
    const size_t x = i % static_cast<size_t>(width), y = i / static_cast<size_t>(width);
    if ((x + y) % 2 == 0 || out[i] == transparent) continue;
    const uint32_t c = out[i];
    // The weights 6, 3 and 1 give at most 2550. Grey 0x808080 gives 1280 and is replaced, 0xAAAAAA
    // gives exactly 1700 and stays, and pure red gives 1530 and is replaced.
    if (6 * ((c >> 16) & 0xFF) + 3 * ((c >> 8) & 0xFF) + (c & 0xFF) < 1700) out[i] = light;
  }
  return out;
}

namespace {

// A button is as usable as its menu item (inside menus that are on).
bool CommandEnabled(const PageWindow* pw, const ToolbarButton& b) {
  return xvt_menu_is_item_choosable(pw->win, b.command);
}

// What a button shows of its item: bit 0 usable, bit 1 ticked (the button
// stays down, as a ticked style or heading does, whether usable or not).
char ButtonState(const PageWindow* pw, const ToolbarButton& b) {
  // For example, 3 is a usable ticked item, and 2 a ticked one that cannot be chosen, which is
  // drawn sunk with the greyed picture.
  return static_cast<char>((CommandEnabled(pw, b) ? 1 : 0) | (xvt_menu_is_item_checked(pw->win, b.command) ? 2 : 0));
}

void ToolbarDraw(PageWindow* pw) {
  XvtWindow w = pw->toolbar;
  xvt_dwin_clear(w, kFace);
  int width = 0;
  const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
  // Sized to the layout, with separators left at 0. ToolbarSync relies on the entries matching the
  // places one to one.
  pw->toolEnabled.assign(places.size(), 0);
  for (size_t i = 0; i < places.size(); ++i) {
    const ToolbarButton& b = table[places[i].row];
    if (IsSeparator(b)) continue;
    const char state = ButtonState(pw, b);
    const bool on = state & 1;
    pw->toolEnabled[i] = state;
    // A ticked item looks sunk in any case; a held button only while it is usable.
    DrawButton(w, places[i].row, places[i].left, on, (state & 2) || (static_cast<int>(i) == pw->toolPressed && on));
  }
}

// The placed button under a point of the strip, or -1.
int PlaceAt(XvtPoint at) {
  int width = 0;
  const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
  for (size_t i = 0; i < places.size(); ++i) {
    // A separator has a place in the layout but no box to hit, so a point on it gives -1, as does
    // the pixel between two buttons.
    if (IsSeparator(table[places[i].row])) continue;
    const XvtRect r = ButtonBox(places[i].left);
    if (at.h >= r.left && at.h < r.right && at.v >= r.top && at.v < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void SendCommand(PageWindow* pw, const ToolbarButton& b) {
  // Window and pane are copied first, because the command may destroy the page window and pw with
  // it.
  XvtWindow win = pw->win;
  XvtWindow pane = pw->pane;
  XvtEvent ev;
  ev.type = E_COMMAND;
  ev.v.cmd.tag = b.command;
  xvt_win_dispatch_event(win, &ev);
  // The command may have closed the window.
  if (xvt_vobj_is_valid(pane) && PageWindowOf(win)) xvt_scr_set_focus_vobj(pane);
}

long ToolbarEvent(XvtWindow win, XvtEvent* ev) {
  // Done before the page window is looked at, so a tip or wait is dropped even when that window is
  // already gone.
  if (ev->type == E_DESTROY) TipButtonGone(win);
  auto* pw = PointerOf<PageWindow>(xvt_vobj_get_data(win));
  if (!pw || !PageWindowOf(pw->win)) return 0;
  int width = 0;
  switch (ev->type) {
    case E_UPDATE: ToolbarDraw(pw); break;
    case E_MOUSE_DOWN: {
      // A press ends both a shown tip and a running wait, so none appears while the button is
      // held.
      TipCancel();
      const int i = PlaceAt(ev->v.mouse.where);
      const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
      // A disabled button takes no click, nor does a paragraph-style button
      // that is down: the paragraph already is what it would make it.
      if (i < 0 || !CommandEnabled(pw, table[places[static_cast<size_t>(i)].row])) break;
      const ToolbarButton& b = table[places[static_cast<size_t>(i)].row];
      if (ToolbarParagraphStyle(b) && xvt_menu_is_item_checked(pw->win, b.command)) {
        // The press does nothing to the paragraph, but the focus still goes to the page, as after
        // a command.
        if (xvt_vobj_is_valid(pw->pane)) xvt_scr_set_focus_vobj(pw->pane);
        break;
      }
      // An index into the layout, not a table row. The command itself is sent on release.
      pw->toolPressed = i;
      xvt_dwin_invalidate_rect(win, nullptr);
      break;
    }
    case E_MOUSE_UP: {
      const int pressed = pw->toolPressed;
      // Cleared before any of the early exits, so the button comes up however the release ends.
      pw->toolPressed = -1;
      if (pressed < 0) break;
      xvt_dwin_invalidate_rect(win, nullptr);
      if (PlaceAt(ev->v.mouse.where) != pressed) break;  // released elsewhere: no click
      const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
      const ToolbarButton& b = table[places[static_cast<size_t>(pressed)].row];
      // Asked again, since the item may have been disabled between press and release.
      if (CommandEnabled(pw, b)) SendCommand(pw, b);
      break;
    }
    case E_MOUSE_MOVE: {
      // The button's name is its tip, shown in the status line.
      const int i = PlaceAt(ev->v.mouse.where);
      const ToolbarButton* b = i >= 0 ? &table[ToolbarLayout(&width)[static_cast<size_t>(i)].row] : nullptr;
      pw->pointerInPane = false;
      if (b && !IsSeparator(*b)) {
        StatusLineSetText(pw, b->name);
        // Marks the text in the status line as the strip's own; when the pointer leaves the
        // buttons, the page's state is shown again only if that mark is still there.
        pw->statusFrom = win;
        // While a button is held down the pointer shows no tips.
        if (pw->toolPressed < 0)
          TipHover(win, ButtonBox(ToolbarLayout(&width)[static_cast<size_t>(i)].left), b->name, ToolbarEvent);
      } else {
        TipLeave(win);
        // Off the buttons the name goes again.
        if (pw->statusFrom == win && pw->view) ViewShowPageState(pw->view);
      }
      break;
    }
    case E_TIMER: TipTimer(win, ev->v.timer.id); break;
    // Also reached from a shown tip: TipHover is given ToolbarEvent as the key hook, so a key
    // typed at the tip goes on to the page window.
    case E_CHAR: PageWinEvent(pw->win, ev); break;
    default: break;
  }
  return 0;
}

}  // namespace

// The table itself, not a copy: a change to a row's flags takes effect at the next layout, while
// strips already created keep their width until rebuilt.
ToolbarButton* ToolbarTable() { return table; }

// Compares the start of the name, so "Align" covers the four alignment buttons while "VAlign Row
// Top" does not match.
bool ToolbarParagraphStyle(const ToolbarButton& b) {
  for (const char* word : {"Heading", "Block Quote", "Preformatted", "Align"})
    if (std::strncmp(b.name, word, std::strlen(word)) == 0) return true;
  return false;
}

const ToolbarButton* ToolbarFindById(int id) {
  // The test for a negative id keeps -1 from finding the first separator.
  for (const ToolbarButton& b : table)
    if (b.id == id && id >= 0) return &b;
  return nullptr;
}

void ToolbarApplyPrefs() {
  // The built-in choice is saved only at the first call, because the flags are overwritten below
  // and later calls would take a user's choice for the default.
  static bool remembered = false;
  if (!remembered) {
    for (ToolbarButton& b : table)
      if (b.flags & kToolbarShown) b.dialog |= kToolbarDefaultShown;
    remembered = true;
  }
  Prefs& p = PrefsGet();
  for (ToolbarButton& b : table) {
    b.flags &= ~kToolbarShown;
    // Defaults apply only while no list has been read from the preferences. An empty list that was
    // read means an empty tool bar.
    if (!p.toolbarRead && (b.dialog & kToolbarDefaultShown)) b.flags |= kToolbarShown;
  }
  if (p.toolbarRead) {
    // Each name is looked for after the last one found first, then from the
    // start, so that the usual in-order list costs one pass.
    int last = -1;
    for (const std::string& name : p.toolbar) {
      // Starts just after the last match and ends on that row itself, so each row is tried once.
      // "Cut", "--------", "Link" take rows 13, 18 and 23.
      for (int k = 1; k <= kToolbarRows; ++k) {
        const int i = (last + k) % kToolbarRows;
        // A row already shown is passed over, so repeated separator names take successive
        // separators. A name that matches no row is ignored and leaves the starting point alone.
        if (name == table[i].name && !(table[i].flags & kToolbarShown)) {
          table[i].flags |= kToolbarShown;
          last = i;
          break;
        }
      }
    }
  }
  // The list is written back in table order, which drops unknown names and surplus repeats.
  p.toolbar.clear();
  for (const ToolbarButton& b : table)
    if (b.flags & kToolbarShown) p.toolbar.push_back(b.name);
  // From here on the list counts as read, so another call follows it instead of the defaults.
  p.toolbarRead = true;
}

bool ToolbarSetShown(const char* name, bool shown) {
  bool found = false;
  for (ToolbarButton& b : table) {
    // Separators cannot be switched by name, because they all have the same one.
    if (std::strcmp(b.name, name) != 0 || IsSeparator(b)) continue;
    b.flags = shown ? (b.flags | kToolbarShown) : (b.flags & ~kToolbarShown);
    found = true;
    break;
  }
  if (!found) return false;
  Prefs& p = PrefsGet();
  p.toolbar.clear();
  for (const ToolbarButton& b : table)
    if (b.flags & kToolbarShown) p.toolbar.push_back(b.name);
  p.toolbarRead = true;
  // The flags, the list in the preferences and the strips on screen must agree, so all three are
  // updated even if the button already had the wanted state.
  PrefsChanged();
  ToolbarRebuildAll();
  return true;
}

// Computed from the flags at each call, in table order. Separators are among the places, so
// callers must skip them, and an index is good only until the flags change.
std::vector<ToolbarPlace> ToolbarLayout(int* width) {
  std::vector<ToolbarPlace> out;
  int x = 4;
  for (int i = 0; i < kToolbarRows; ++i) {
    if (!(table[i].flags & kToolbarShown)) continue;
    out.push_back(ToolbarPlace{i, static_cast<short>(x)});
    // A button takes its size plus a pixel of space, a separator 6 pixels. The first place starts
    // at 4.
    x += IsSeparator(table[i]) ? 6 : kToolbarButtonSize + 1;
  }
  // The width includes 6 pixels after the last place and is given even when nothing is shown.
  if (width) *width = x + 6;
  return out;
}

void ToolbarCreateForWindow(PageWindow* pw) {
  int width = 0;
  ToolbarLayout(&width);
  const bool docked = BarsDocked();
  // Docked strips live in the main window, others in the page window's own bar.
  XvtWindow parent = docked ? xvt_app_get_task_win() : pw->bar;
  XvtRect r{static_cast<short>(kToolbarTop), 0, static_cast<short>(kToolbarTop + kToolbarButtonSize),
            static_cast<short>(width)};
  // An index from an earlier strip may mean another button in the new layout.
  pw->toolPressed = -1;
  // Stop starts disabled (item and button) unless the window is busy already.
  if (pw->busy < 0) xvt_menu_set_item_enabled(pw->win, kCmdStop, false);
  pw->toolbar = xvt_win_create(W_NO_BORDER, &r, "", 0, parent, docked ? WSF_DOCKED : WSF_NONE, ToolbarEvent,
                               DataOf(pw));
  // A docked strip shows once its window's bars are docked.
  if (docked) xvt_vobj_set_visible(pw->toolbar, false);
}

void ToolbarRebuild(PageWindow* pw) {
  // Told while the strip still exists, so that the docking code does not keep a window about to be
  // destroyed.
  BarsForget(pw->toolbar);
  if (pw->toolbar) xvt_vobj_destroy(pw->toolbar);
  pw->toolbar = NULL_WIN;
  ToolbarCreateForWindow(pw);
  // The glyph bar starts where the tool bar ends.
  if (pw->view) ViewBuildGlyphs(pw->view);
}

void ToolbarRebuildAll() {
  for (PageWindow* pw : PageWindows()) ToolbarRebuild(pw);
  // Needed after the loop because docked strips are created hidden; docking the active window's
  // bars brings its strip back.
  BarsDockActive();
}

void ToolbarSync(PageWindow* pw) {
  if (!pw || !xvt_vobj_is_valid(pw->toolbar)) return;
  int width = 0;
  const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
  // Different sizes mean the strip has not been drawn yet or the layout has changed since. The
  // places cannot be compared one by one, so all of it is repainted.
  if (pw->toolEnabled.size() != places.size()) {
    xvt_dwin_invalidate_rect(pw->toolbar, nullptr);
    return;
  }
  for (size_t i = 0; i < places.size(); ++i) {
    const ToolbarButton& b = table[places[i].row];
    // The record is not updated here but by ToolbarDraw, so it keeps describing what is on the
    // screen.
    if (IsSeparator(b) || ButtonState(pw, b) == pw->toolEnabled[i]) continue;
    XvtRect r = ButtonBox(places[i].left);
    xvt_dwin_invalidate_rect(pw->toolbar, &r);
  }
}

// Gives the rectangle in the strip's coordinates. For a button that is not shown, the result is
// false and out is left untouched.
bool ToolbarButtonRect(int id, XvtRect* out) {
  int width = 0;
  for (const ToolbarPlace& p : ToolbarLayout(&width))
    if (table[p.row].id == id && id >= 0) {
      *out = ButtonBox(p.left);
      return true;
    }
  return false;
}

// Answers from the state recorded at the last drawing, not from the menu. It is false for a button
// that is not shown and before the first drawing.
bool ToolbarButtonEnabled(PageWindow* pw, int id) {
  int width = 0;
  const std::vector<ToolbarPlace> places = ToolbarLayout(&width);
  for (size_t i = 0; i < places.size() && i < pw->toolEnabled.size(); ++i)
    if (table[places[i].row].id == id) return (pw->toolEnabled[i] & 1) != 0;
  return false;
}

// ---- The MiniWeb button: the page's MiniWeb, or its folder ----

namespace {

constexpr int kMiniWebButtonId = 200;
constexpr long kMiniWebButtonImage = 1230;

PageWindow* ButtonWindow(XvtWindow button) {
  return PointerOf<PageWindow>(xvt_vobj_get_data(button));
}

// A missing view or document counts as a page without a MiniWeb.
const char* ButtonCaption(const View* view) {
  return view && view->doc && view->doc->miniWeb ? "Show MiniWeb" : "Show Folder";
}

long MiniWebButtonEvent(XvtWindow win, XvtEvent* ev) {
  PageWindow* pw = ButtonWindow(win);
  // The pointer is only compared with the list of existing page windows, so one that is no longer
  // in the list is never followed.
  if (!pw || std::find(PageWindows().begin(), PageWindows().end(), pw) == PageWindows().end()) return 0;
  switch (ev->type) {
    case E_UPDATE: {
      xvt_dwin_clear(win, 0x00C0C0C0);
      XvtRect r{};
      xvt_vobj_get_client_rect(win, &r);
      XvtCPen pen;
      pen.color = 0x00808080;
      xvt_dwin_set_cpen(win, &pen);
      XvtCBrush hollow;
      // Keeps the rectangle from filling the area just cleared, so only its frame is drawn.
      hollow.pattern = XVT_PAT_HOLLOW;
      xvt_dwin_set_cbrush(win, &hollow);
      xvt_dwin_draw_rect(win, &r);
      if (XvtImage img = xvt_res_get_image(kMiniWebButtonImage, 0x00C0C0C0)) {
        short w = 0, h = 0;
        xvt_image_get_dimensions(img, &w, &h);
        XvtRect d{static_cast<short>((r.bottom - h) / 2), static_cast<short>((r.right - w) / 2), 0, 0};
        d.bottom = static_cast<short>(d.top + h);
        d.right = static_cast<short>(d.left + w);
        xvt_dwin_draw_image(win, img, &d, nullptr);
        // Loaded and released at each paint, unlike the strip's pictures, which are kept.
        xvt_image_destroy(img);
      }
      break;
    }
    case E_MOUSE_MOVE: {
      char caption[32] = {};
      // The window title doubles as the caption, so the status line follows whatever
      // ViewUpdateMiniWebButton last set.
      xvt_vobj_get_title(win, caption, sizeof caption);
      StatusLineSetText(pw, caption);
      break;
    }
    case E_MOUSE_UP: MiniWebButtonClick(win); break;
    case E_CHAR:
      // Typing goes on in the page.
      xvt_scr_set_focus_vobj(pw->pane);
      PageWinEvent(pw->win, ev);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

void MiniWebButtonCreate(PageWindow* pw) {
  const int row = PageBarRowHeight();
  // Centres the button, 24 pixels high, in the row below the tool row's start: with a row height
  // of 30 the top is 33 below kBarToolRow.
  const short top = static_cast<short>(kBarToolRow + row + (row - 24) / 2);
  XvtRect r{top, 5, static_cast<short>(top + 24), 5 + 29};
  XvtWindow b = xvt_win_create(W_NO_BORDER, &r, ButtonCaption(pw->view), 0, pw->bar, WSF_NONE, MiniWebButtonEvent,
                               DataOf(pw));
  if (b) xvt_win_set_cursor(b, 3);
  // May be null if the window could not be made; ViewUpdateMiniWebButton checks for that.
  pw->miniWebButton = b;
}

void MiniWebButtonClick(XvtWindow button) {
  PageWindow* pw = ButtonWindow(button);
  if (!pw || !pw->view || !pw->view->doc) return;
  MiniWebShowContaining(pw->view->doc);
}

void ViewUpdateMiniWebButton(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  // A view that is not the window's current one must not change the caption.
  if (!pw || !pw->miniWebButton || pw->view != view) return;
  char caption[32] = {};
  xvt_vobj_get_title(pw->miniWebButton, caption, sizeof caption);
  // The title is set only when it differs, which spares needless updates. The buffer has to hold
  // either caption whole, or the two would never compare equal.
  if (std::strcmp(caption, ButtonCaption(view)) != 0) xvt_vobj_set_title(pw->miniWebButton, ButtonCaption(view));
}
