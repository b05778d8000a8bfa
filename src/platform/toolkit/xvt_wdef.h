// Plain records that describe windows, dialogs, controls, menu bars and
// accelerators. The resource tables hand them out; the toolkit builds real
// windows and menus from them; code can also fill them at run time (the
// message box builds its dialog this way).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"
#include "platform/toolkit/xvt_win.h"

// Kinds of dialogs and controls. Windows use the types of xvt_win.h (W_DOC,
// W_PLAIN, ...); the numbers of the modal dialog, push button, edit field,
// static text and icon are the ones callers fill into control definitions
// by hand; the others follow in the same series.
enum XvtCtlType : short {
  WD_MODAL = 10,      // modal dialog
  WD_MODELESS = 11,   // modeless dialog
  WC_PUSHBUTTON = 12,
  WC_RADIOBUTTON = 13,
  WC_CHECKBOX = 14,
  WC_HSCROLL = 15,
  WC_VSCROLL = 16,
  WC_EDIT = 17,
  WC_TEXT = 18,       // static text
  WC_LBOX = 19,       // list box
  WC_LISTBUTTON = 20, // drop-down list
  WC_LISTEDIT = 21,   // editable drop-down list (combo box)
  WC_GROUPBOX = 22,
  WC_TEXTEDIT = 23,   // multi-line text-edit ("tx") control
  WC_ICON = 24,
};

// Control flags (the `flags` word of a control definition).
constexpr uint32_t CTL_FLAG_DISABLED = 0x1;
constexpr uint32_t CTL_FLAG_INVISIBLE = 0x2;
constexpr uint32_t CTL_FLAG_CHECKED = 0x4;
constexpr uint32_t CTL_FLAG_DEFAULT = 0x8;     // the dialog's default button
constexpr uint32_t CTL_FLAG_MULTIPLE = 0x10;   // list box: several rows may be selected
constexpr uint32_t CTL_FLAG_SORTED = 0x20;     // list box or list button: rows kept sorted
constexpr uint32_t CTL_FLAG_PASSWORD = 0x40;   // edit field: shows a password character
constexpr uint32_t CTL_FLAG_READONLY = 0x80;   // edit field or text edit: not editable
constexpr uint32_t CTL_FLAG_BORDER = 0x100;    // icon or static text drawn with a frame

// One window, dialog or control. A definition array holds the window or
// dialog first, then its controls, and ends with an entry of kind W_NONE.
// Rectangles are in pixels: a window's in its parent (or on the screen), a
// control's in its window's client area. Texts are Windows-1252 bytes.
struct XvtWinDef {
  short kind = W_NONE;  // an XvtWinType or an XvtCtlType
  XvtRect rect;
  std::string text;     // title or label
  short id = 0;         // resource number of a window, control number of a control
  uint32_t flags = 0;   // WSF_* (xvt_win.h) for windows and dialogs, CTL_FLAG_* for controls
  short menubar = 0;    // windows: menu bar resource, 0 for none
  short icon = 0;       // icon controls: icon resource number
};
using XvtWinDefs = std::vector<XvtWinDef>;

// Modifier bits of accelerators and key events.
constexpr uint8_t XVT_MOD_SHIFT = 0x1;
constexpr uint8_t XVT_MOD_CONTROL = 0x2;
constexpr uint8_t XVT_MOD_ALT = 0x4;

// Keys of accelerators: printable keys by their upper-case ASCII code, the
// others by these numbers.
constexpr short XVT_ACCEL_KEY_RETURN = 13;
constexpr short XVT_ACCEL_KEY_TAB = 9;
constexpr short XVT_ACCEL_KEY_BACKSPACE = 8;
constexpr short XVT_ACCEL_KEY_ESCAPE = 27;
constexpr short XVT_ACCEL_KEY_DELETE = 127;
constexpr short XVT_ACCEL_KEY_F1 = 1001;  // F1 to F12 are 1001 to 1012

// One accelerator: a key with modifiers that sends the command `tag`.
struct XvtAccel {
  short key = 0;
  uint8_t modifiers = 0;
  short tag = 0;
};

// One menu item. A drop-down menu or sub-menu has children; a separator has
// no text. `tag` is the command number (for a sub-menu its own number, by
// which it is enabled as a whole; 0 when it has none).
struct XvtMenuItem {
  short tag = 0;
  std::string text;     // with "&" or "~" before the mnemonic, "\t" before the accelerator hint
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<XvtMenuItem> children;
};

// A menu bar: its drop-down menus in order and its accelerators.
struct XvtMenuBar {
  short id = 0;
  std::vector<XvtMenuItem> menus;
  std::vector<XvtAccel> accels;
};
