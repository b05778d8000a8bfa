// Window and dialog definitions: titles, the control numbers that the event
// handlers switch on with the labels the handlers name, and a sane layout.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/res.h"

namespace {

// Loads window and dialog definitions by id and compares them with tables of expected titles,
// control numbers, kinds, labels, flags and menu bars. A definition arrives as one array: the
// window first, then its controls, then an entry of kind W_NONE. load() splits such an array into
// a Defs, which owns it and points into it, and control() looks up one control by number. The last
// tests need no expected values: they walk the known window ids to check the layout, and check how
// the array ends.
struct DefsDeleter {
  void operator()(XvtWinDef* d) const { xvt_res_free_win_def(d); }
};
using DefsPtr = std::unique_ptr<XvtWinDef, DefsDeleter>;

// The pointers in controls and window refer to the array held by owner, so they are good only as
// long as the Defs lives. Moving a Defs keeps them valid, since the array itself stays where it
// is.
struct Defs {
  DefsPtr owner;
  std::vector<const XvtWinDef*> controls;
  // Null means that there is no definition for the id; controls is empty then.
  const XvtWinDef* window = nullptr;
};

// Gives back a Defs with a null window for an unknown id, so callers test window before they use
// it or let control() come back with null.
Defs load(long id) {
  Defs d;
  d.owner.reset(xvt_res_get_win_def(id));
  if (!d.owner) return d;
  d.window = d.owner.get();
  // Element 0 is the window itself, so the controls begin at the second element. The walk has no
  // count to go by and relies on the W_NONE entry to stop.
  for (const XvtWinDef* p = d.owner.get() + 1; p->kind != W_NONE; ++p) d.controls.push_back(p);
  return d;
}

// Returns the first control with this number, or null. Numbers above zero are unique within a
// window, which the layout test checks; zero and negative numbers may repeat, so looking one of
// those up would find just the first.
const XvtWinDef* control(const Defs& d, short id) {
  for (const XvtWinDef* c : d.controls)
    if (c->id == id) return c;
  return nullptr;
}

struct TitleCase {
  long id;
  const char* title;
};

// The dialog table's titles, then the dialogs and windows outside it.
const TitleCase kTitles[] = {
    {116, "File Format"}, {127, "MiniWeb Save Options"}, {130, "Webize Options"}, {110, "Options"},
    {151, "Image Options"}, {107, "Open"}, {108, "Destination"}, {129, "Table"}, {146, "Email Link"},
    {115, "Link"}, {113, "Image"}, {124, "Find / Replace"}, {117, "Check Links"}, {114, "Radio Button"},
    {121, "Selection List"}, {119, "Text Field"}, {105, "Image Field"}, {109, "Authentication"},
    {133, "Page Attributes"}, {131, "Display Control"}, {111, "Form"}, {137, "Applet"}, {136, "Image Map Save"},
    {141, "SafeSurf"}, {142, "Font Preferences"}, {145, "Frame Size"}, {144, "Frame Info"},
    {135, "General Preferences"}, {125, "Extensions / Mime"}, {132, "Configure Toolbar"},
    {134, "Network Preferences"}, {147, "Bulletin"}, {104, "Global History"}, {128, "Merge Cell"},
    {149, "Table Background Color"}, {139, "Spell Check"}, {140, "Spell Options"}, {143, "Download..."},
    {118, "AutoLinks"}, {123, "Submit Button"}, {112, "Hot List"},
};

// A missing dialog ends the test, while a wrong title is only reported and the next dialog is
// still checked. The id stored in the definition must also be the one it was asked for by.
TEST(ResWinDefs, DialogsHaveTheirTitles) {
  for (const TitleCase& c : kTitles) {
    Defs d = load(c.id);
    ASSERT_TRUE(d.window) << c.id;
    EXPECT_EQ(d.window->text, c.title) << c.id;
    EXPECT_EQ(d.window->id, c.id);
  }
}

// Control number and label (nullptr: any label, e.g. an edit field).
struct Ctl {
  short id;
  short kind;
  const char* label;
};

// Lists the controls that must be there, not all that may be: a control in the definition without
// a row here does not fail the test. Gaps in the numbers, such as 3 in dialog 131, are therefore
// harmless.
struct DialogCase {
  long id;
  std::vector<Ctl> controls;
};

// Short names keep the rows below readable. L, LB and LE are easily mixed up: L is WC_LBOX, LB is
// WC_LISTBUTTON and LE is WC_LISTEDIT, and the test compares the kind exactly.
constexpr short B = WC_PUSHBUTTON, C = WC_CHECKBOX, R = WC_RADIOBUTTON, E = WC_EDIT, L = WC_LBOX,
                LB = WC_LISTBUTTON, LE = WC_LISTEDIT, T = WC_TEXT, G = WC_GROUPBOX;

// Labels are compared exactly, so the trailing blank in "&All " and "&Collapsed " and the leading
// tab in "\tHot List:" belong to the expected text. Dialog 112 marks its mnemonics with "~" where
// other dialogs use "&". The last two rows, 122 and 138, are windows with a menu bar, which the
// menu bar test loads too.
std::vector<DialogCase> dialogCases() {
  return {
      {116, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, L, nullptr}}},
      {127, {{1, B, "OK"}, {2, B, "Cancel"}, {3, C, "Relative links to full URL"}, {4, C, "Recursively Save Sub-Webs"}}},
      {130, {{1, B, "OK"}, {2, B, "Cancel"}, {3, C, "&Directories"}, {4, C, "&Sub-Webs"}}},
      {110, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, L, nullptr}, {5, R, "&None"}, {6, R, "&Relative"},
             {7, R, "&All "}, {8, C, "Relative Links to &Full URL"}, {11, C, "Relative &Java Applets to Full URL"},
             {12, C, "Use &Base when possible"}}},
      {151, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "Help"}, {4, L, nullptr}, {6, C, "Progressive"},
             {7, T, "Quality:"}, {8, E, nullptr}, {9, C, "Dither"}}},
      {107, {{1, B, "Default"}, {2, B, "Real Cancel"}, {3, B, "Ope&n"}, {4, B, "Cancel"}, {5, B, "&Scan"},
             {6, B, "&Options..."}, {7, B, "&Create Dir..."}, {8, B, "&Help"}, {9, E, nullptr}, {10, L, nullptr},
             {11, LE, nullptr}, {12, L, nullptr}, {13, LB, nullptr}, {14, LE, nullptr}, {15, T, nullptr},
             {16, T, nullptr}, {17, T, nullptr}, {18, T, "Directories:"}, {19, T, nullptr}}},
      {108, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, LE, nullptr}}},
      {129, {{1, B, "OK"}, {2, B, "Cancel"}, {3, E, nullptr}, {4, E, nullptr}, {5, C, "&Visible Borders"},
             {6, E, nullptr}, {7, E, nullptr}, {8, R, "&Above Table"}, {9, R, "&Below Table"}, {10, E, nullptr},
             {11, E, nullptr}, {15, T, "Border Size:"}}},
      {146, {{1, B, "OK"}, {2, B, "Cancel"}, {3, E, nullptr}}},
      {115, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Bulletin..."}, {4, B, "&Help"}, {5, B, "Select Only"},
             {6, E, nullptr}, {7, B, "Browse..."}, {8, B, "Abs"}, {9, E, nullptr}, {10, LE, nullptr}}},
      {113, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, B, "Browse..."}, {6, B, "Abs"},
             {7, R, "&Top"}, {8, R, "&Middle"}, {9, R, "&Bottom"}, {10, R, "&Left"}, {11, R, "&Right"},
             {13, C, "&Import Image"}, {14, E, nullptr}, {15, E, nullptr}, {16, E, nullptr},
             {17, C, "Show Link Border"}, {18, C, "Image Map"}, {25, B, "Select Only"}, {26, B, "Image &Map"},
             {29, B, "Preview..."}}},
      {124, {{1, B, "Find"}, {2, B, "Close"}, {3, B, "&Replace"}, {4, B, "Replace &All"}, {5, B, "&Help"},
             {6, E, nullptr}, {7, E, nullptr}, {8, C, "&Whole Words"}, {9, C, "&Match Case"},
             {10, C, "Search &Backward"}, {14, T, nullptr}}},
      {117, {{1, B, "Change"}, {2, B, "Done"}, {3, B, "Stop"}, {4, B, "&Next"}, {5, B, "&Help"}, {6, E, nullptr},
             {7, B, "Browse..."}, {8, B, "Abs"}, {9, LE, nullptr}, {10, E, nullptr}, {14, T, nullptr}}},
      {114, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "Select Only"}, {4, B, "Help"}, {5, E, nullptr}, {6, E, nullptr},
             {7, E, nullptr}, {8, C, "&Default in group"}}},
      {121, {{1, B, "&Add"}, {2, B, "Cancel"}, {3, B, "OK"}, {4, B, "&Help"}, {5, B, "Select Only"}, {6, E, nullptr},
             {7, E, nullptr}, {8, C, nullptr}, {9, B, "&Change"}, {10, B, "D&elete"}, {11, B, "&Up"},
             {12, B, "&Down"}, {13, L, nullptr}, {14, E, nullptr}, {15, C, nullptr}}},
      {119, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, B, "Select Only"}, {5, E, nullptr},
             {6, E, nullptr}, {7, R, "&Text"}, {8, R, "&Password"}, {9, E, nullptr}, {10, E, nullptr}}},
      {105, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, E, nullptr}, {6, B, "Browse..."},
             {7, B, "Abs"}, {8, R, nullptr}, {9, R, nullptr}, {10, R, nullptr}, {11, C, "&Import Image"},
             {12, B, "Select &Only"}, {16, B, "Preview..."}}},
      {109, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, E, nullptr}, {6, T, nullptr},
             {7, T, "Name:"}, {8, T, "Password:"}, {9, T, nullptr}}},
      {133, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Bulletin..."}, {4, B, "&Help"}, {5, E, nullptr},
             {6, B, "Pick..."}, {7, E, nullptr}, {8, B, "Browse..."}, {9, B, "Abs"}, {10, C, "Import Image"},
             {11, E, nullptr}, {12, B, "Pick..."}, {13, E, nullptr}, {14, B, "Pick..."}, {15, E, nullptr},
             {16, B, "Pick..."}, {17, E, nullptr}, {18, B, "Safe Surf..."}, {19, LB, nullptr}, {20, E, nullptr},
             {21, B, "Browse..."}, {22, B, "Abs"}, {23, E, nullptr}}},
      {131, {{1, B, "Apply"}, {2, B, "Done"}, {4, L, nullptr}, {5, E, nullptr}, {6, C, "E&xternal files"},
             {7, C, "&Ghost files"}, {8, B, "&Add"}, {9, B, "&Remove"}, {10, B, "&Help"}, {11, B, "&Show All"}}},
      {111, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, R, "&GET"}, {6, R, "&POST"},
             {10, LE, nullptr}}},
      {137, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "Display..."}, {4, B, "Select Only"}, {5, B, "&Help"},
             {6, E, nullptr}, {7, B, "Browse..."}, {8, B, "Abs"}, {9, E, nullptr}, {10, E, nullptr},
             {11, E, nullptr}, {12, R, "&Top"}, {13, R, "&Middle"}, {14, R, "&Bottom"}, {15, R, "&Left"},
             {16, R, "&Right"}, {18, E, nullptr}, {19, R, "Normal"}, {20, R, "Image"}, {21, R, "Link"},
             {22, L, nullptr}, {23, B, "&Add"}, {24, B, "&Change"}, {25, B, "R&emove"}}},
      {136, {{1, B, "Save"}, {2, B, "Cancel"}, {3, C, "Server Map File:"}, {4, C, "Client Map Name:"},
             {5, E, nullptr}, {6, E, nullptr}, {7, B, "Don't Save"}}},
      {141, {{1, B, "OK"}, {2, B, "Cancel"}, {3, LB, nullptr}, {4, LB, nullptr}, {5, LB, nullptr}, {6, LB, nullptr},
             {7, LB, nullptr}, {8, LB, nullptr}, {9, LB, nullptr}, {10, LB, nullptr}, {11, LB, nullptr},
             {12, LB, nullptr}, {13, LB, nullptr}}},
      {142, {{1, B, "OK"}, {2, B, "Cancel"}, {5, LB, nullptr}, {6, LB, nullptr}, {7, LB, nullptr}, {8, LB, nullptr}}},
      {145, {{1, B, "OK"}, {2, B, "Cancel"}, {3, E, nullptr}, {4, E, nullptr}, {5, E, nullptr}, {6, R, "Pi&xels"},
             {7, R, "Pe&rcent"}, {8, R, "Re&lative"}, {9, E, nullptr}, {10, E, nullptr}, {11, E, nullptr},
             {12, R, "Pixel&s"}, {13, R, "Percen&t"}, {14, R, "Relati&ve"}, {15, G, "Height"}, {16, G, "Width"}}},
      {144, {{1, B, "OK"}, {2, B, "Cancel"}, {3, E, nullptr}, {4, B, "Browse..."}, {5, B, "Abs"}, {6, E, nullptr},
             {7, C, "Disable &Scrolling"}, {8, C, "Disable &Resize"}, {9, E, nullptr}, {10, E, nullptr}}},
      {135, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, C, "Load Remote &Images"},
             {5, C, "Pre&fetch Pages"}, {6, C, "Show &Java Windows"}, {7, C, "&Unix Style Delete"},
             {8, C, "Edit Comple&x Lists"}, {9, E, nullptr}, {10, R, "&Netscape"}, {11, R, "&HTML 3.2"},
             {13, R, "&Collapsed "}, {14, R, "N&onbreaking"}, {16, C, "Show Frames"}, {17, R, "&DOS"},
             {18, R, "&Macintosh"}, {19, R, "&Posix"}, {21, R, "Home Page"}, {22, R, "Web"}, {23, R, "Both"},
             {25, R, "Home Page:"}, {26, R, "Blank Page"}, {27, R, "Blank MiniWeb"}, {28, R, "Nothing"},
             {29, E, nullptr}, {39, R, "Never Load"}, {40, R, "Always Load"},
             {42, R, "Trans. GIF, ORX, Progressive JPEG"}, {43, R, "Photoshop4 JPEG"}}},
      {125, {{1, B, "&Add"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, L, nullptr}, {6, B, "&Change"},
             {7, B, "&Delete"}, {8, E, nullptr}, {9, B, "&Browse..."}, {10, T, nullptr}, {11, L, nullptr},
             {12, T, nullptr}, {14, B, "Done"}}},
      {132, {{1, B, "OK"}, {2, B, "Cancel"}, {4, L, nullptr}, {7, B, "Default"}, {8, B, "&Revert"}}},
      {134, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, E, nullptr}, {6, E, nullptr},
             {7, E, nullptr}, {8, E, nullptr}, {9, E, nullptr}, {10, E, nullptr},
             {11, C, "&Always Proxy, except these domains"}, {12, E, nullptr}, {13, E, nullptr}, {14, E, nullptr}}},
      {147, {{1, B, "OK"}, {2, B, "Cancel"}}},
      {104, {{1, B, "Fetch"}, {2, B, "Close"}, {3, B, "Copy URL"}, {4, B, "&Help"}, {5, L, nullptr},
             {6, T, "History List:"}}},
      {118, {{1, B, "Apply"}, {2, B, "Done"}, {3, B, "&Show Page"}, {4, B, "&Undo"}, {5, B, "&Help"},
             {6, L, nullptr}, {7, L, nullptr}}},
      {128, {{1, B, "OK"}, {2, B, "Cancel"}, {3, E, nullptr}, {4, E, nullptr}}},
      {149, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "Help"}, {5, E, nullptr}, {6, R, "Table as a whole"},
             {7, R, "This row"}, {8, R, "This Column"}, {9, R, "This cell"}}},
      {139, {{1, B, "Replace"}, {2, B, "Done"}, {3, E, nullptr}, {4, L, nullptr}, {5, B, "&Guess"}, {6, B, "&Learn"},
             {7, B, "S&kip"}, {8, C, "&Always Replace"}, {9, B, "Options..."}, {10, T, "No Suggestions"}}},
      {140, {{1, B, "Done"}, {3, B, "Select..."}, {4, B, "Edit..."}, {5, B, "Select..."}, {6, B, "Edit..."},
             {7, E, nullptr}}},
      {123, {{1, B, "OK"}, {2, B, "Cancel"}, {3, B, "&Help"}, {4, E, nullptr}, {5, B, "Select Only"}}},
      {143, {{1, B, "Stop"}, {2, T, nullptr}, {3, T, nullptr}}},
      {112, {{1, B, "Fetch"}, {2, B, "Close"}, {3, B, "Copy URL"}, {4, B, "Move ~Up"}, {5, B, "Move ~Down"},
             {6, B, "~Help"}, {7, B, "Add ~Label"}, {8, B, "~Add Separator"}, {9, B, "~Remove"},
             {10, T, "\tHot List:"}, {11, L, nullptr}}},
      {122, {{2, WC_HSCROLL, nullptr}, {3, WC_VSCROLL, nullptr}, {6, E, nullptr}, {7, E, nullptr}, {8, E, nullptr},
             {10, B, "OK"}, {11, B, nullptr}, {12, B, nullptr}}},
      {138, {{1, T, nullptr}, {2, E, nullptr}, {3, B, nullptr}, {4, T, nullptr}, {5, T, nullptr}, {6, E, nullptr},
             {7, LB, nullptr}}},
  };
}

TEST(ResWinDefs, EveryNamedControlIsThereWithItsKindAndLabel) {
  for (const DialogCase& dc : dialogCases()) {
    // Held for the whole round, because def below points into the array that d owns.
    Defs d = load(dc.id);
    ASSERT_TRUE(d.window) << dc.id;
    for (const Ctl& c : dc.controls) {
      const XvtWinDef* def = control(d, c.id);
      // The first missing control ends the whole test; a wrong kind or label is reported and the
      // remaining controls are still compared.
      ASSERT_NE(def, nullptr) << "dialog " << dc.id << " control " << c.id;
      EXPECT_EQ(def->kind, c.kind) << "dialog " << dc.id << " control " << c.id;
      // A row without a label still has its number and kind checked above.
      if (c.label) {
        EXPECT_EQ(def->text, c.label) << "dialog " << dc.id << " control " << c.id;
      }
    }
  }
}

TEST(ResWinDefs, DefaultButtonsAndHiddenControls) {
  struct Flagged {
    long dialog;
    short control;
    uint32_t flag;
  };
  // Each row asks for one flag, so a control that needs two has two rows: button 1 of dialog 107
  // is both the default and invisible.
  const Flagged kFlagged[] = {
      {124, 1, CTL_FLAG_DEFAULT}, {107, 1, CTL_FLAG_DEFAULT}, {107, 1, CTL_FLAG_INVISIBLE},
      {107, 2, CTL_FLAG_INVISIBLE}, {139, 1, CTL_FLAG_DEFAULT}, {139, 1, CTL_FLAG_DISABLED},
      {139, 10, CTL_FLAG_INVISIBLE}, {137, 4, CTL_FLAG_INVISIBLE}, {113, 18, CTL_FLAG_INVISIBLE},
      {125, 11, CTL_FLAG_INVISIBLE}, {131, 4, CTL_FLAG_MULTIPLE}, {132, 4, CTL_FLAG_MULTIPLE},
      {107, 10, CTL_FLAG_SORTED}, {109, 5, CTL_FLAG_PASSWORD}, {121, 1, CTL_FLAG_DEFAULT},
      {117, 1, CTL_FLAG_DEFAULT}, {104, 1, CTL_FLAG_DEFAULT},
  };
  for (const Flagged& f : kFlagged) {
    Defs d = load(f.dialog);
    // An unknown dialog has no controls, so it gives null here and is caught by the same check as
    // an unknown control.
    const XvtWinDef* c = control(d, f.control);
    ASSERT_NE(c, nullptr) << f.dialog << "/" << f.control;
    // Tests one bit and ignores the others, so a control may carry more flags than the table
    // names.
    EXPECT_TRUE(c->flags & f.flag) << f.dialog << "/" << f.control << " flag " << f.flag;
  }
}

TEST(ResWinDefs, ModelessAndModalKinds) {
  // The Defs is a temporary that lives until the comparison is done, and its array is freed right
  // after. An id belongs in one of the two lists at most, since a window has a single kind.
  for (long id : {107, 115, 113, 105, 124, 117, 131, 104, 118, 139, 140, 143, 111, 114, 119, 121, 123, 133, 137})
    EXPECT_EQ(load(id).window->kind, WD_MODELESS) << id;
  for (long id : {116, 127, 130, 110, 151, 108, 129, 146, 109, 141, 142, 145, 144, 135, 125, 132, 134, 147, 128, 149, 136})
    EXPECT_EQ(load(id).window->kind, WD_MODAL) << id;
}

TEST(ResWinDefs, WindowsNameTheirMenuBars) {
  // The window's id comes first, its menu bar's number second.
  const std::pair<long, short> kBars[] = {{101, 1053}, {102, 1276}, {106, 1381}, {122, 1406}, {138, 1413}};
  for (auto [win, bar] : kBars) {
    Defs d = load(win);
    ASSERT_TRUE(d.window) << win;
    EXPECT_EQ(d.window->menubar, bar) << win;
    // The number in the window is not enough: the menu bar it names has to load as well. It is
    // freed by hand, because DefsPtr takes care of definitions only.
    XvtMenuBar* mb = xvt_res_get_menu(bar);
    EXPECT_NE(mb, nullptr);
    xvt_res_free_menu(mb);
  }
  Defs palette = load(120);
  ASSERT_TRUE(palette.window);
  // Width and height are taken as differences, so the window may stand anywhere as long as it
  // measures 152 by 76.
  EXPECT_EQ(palette.window->rect.right - palette.window->rect.left, 152);
  EXPECT_EQ(palette.window->rect.bottom - palette.window->rect.top, 76);
}

// Right and bottom edges count as outside the rectangle, so controls that merely touch do not
// overlap: with one from 0 to 10 and the next from 10 to 20, the test 10 < 10 fails.
bool overlaps(const XvtRect& a, const XvtRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The outer rectangle comes first; swapping the arguments changes the answer. Shared edges are
// allowed, so a control may reach right up to the border of the client area.
bool inside(const XvtRect& outer, const XvtRect& r) {
  return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

// Every definition lays out: visible controls lie inside the client area
// and, except for a group box and what it holds, never cover each other.
TEST(ResWinDefs, EveryDefinitionLaysOutCleanly) {
  // The ids come from the resources themselves, so a newly added window is checked here without a
  // change to any table above.
  for (long id : ResWindowIds()) {
    Defs d = load(id);
    ASSERT_TRUE(d.window) << id;
    const XvtRect& wr = d.window->rect;
    // Control positions are compared with an area that starts at 0,0, so the window's own position
    // is taken out. The height is given before the width because bottom comes before right in the
    // rectangle: a window 152 wide and 76 high gives {0, 0, 76, 152}.
    XvtRect client{0, 0, static_cast<short>(wr.bottom - wr.top), static_cast<short>(wr.right - wr.left)};
    EXPECT_GT(client.right, 0) << id;
    EXPECT_GT(client.bottom, 0) << id;
    // Made anew for each window, as different windows use the same control numbers.
    std::map<short, int> seen;
    for (const XvtWinDef* c : d.controls) {
      // Numbers of zero and below are left out, so several controls in one window may share them.
      if (c->id > 0) {
        EXPECT_EQ(++seen[c->id], 1) << "window " << id << " control " << c->id;
      }
      // The size is checked before invisible controls are skipped, so even a hidden control needs
      // a width and a height above zero. It may lie outside the client area, though.
      EXPECT_LT(c->rect.left, c->rect.right) << id << "/" << c->id;
      EXPECT_LT(c->rect.top, c->rect.bottom) << id << "/" << c->id;
      if (c->flags & CTL_FLAG_INVISIBLE) continue;
      EXPECT_TRUE(inside(client, c->rect)) << "window " << id << " control " << c->id;
    }
    // The inner loop starts after a, so each pair is compared once and no control with itself.
    for (size_t a = 0; a < d.controls.size(); ++a)
      for (size_t b = a + 1; b < d.controls.size(); ++b) {
        const XvtWinDef* x = d.controls[a];
        const XvtWinDef* y = d.controls[b];
        // Any pair with a group box is skipped, whether or not the box holds the other control.
        // Two controls inside the same box are still compared with each other.
        if (x->kind == WC_GROUPBOX || y->kind == WC_GROUPBOX) continue;
        // The flags are joined first, so one invisible control of the two is enough to skip the
        // pair. This lets a hidden control share its place with a visible one.
        if ((x->flags | y->flags) & CTL_FLAG_INVISIBLE) continue;
        EXPECT_FALSE(overlaps(x->rect, y->rect))
            << "window " << id << ": controls " << x->id << " '" << x->text << "' and " << y->id << " '" << y->text
            << "' overlap";
      }
  }
}

// Works on the bare array, without load(), and so has to free it itself.
TEST(ResWinDefs, DefinitionArraysEndWithKindNone) {
  XvtWinDef* defs = xvt_res_get_win_def(124);
  // Has to stop the test on null, because the loop below reads the array straight away.
  ASSERT_NE(defs, nullptr);
  // Counting starts at 1 to step over the window, so n ends up as the window plus its controls,
  // which is why 1 is added to the count from load().
  size_t n = 1;
  while (defs[n].kind != W_NONE) ++n;
  EXPECT_EQ(n, 1 + load(124).controls.size());
  xvt_res_free_win_def(defs);
  // An id without a definition gives null, which load() relies on to report an unknown window.
  EXPECT_EQ(xvt_res_get_win_def(99), nullptr);
}

}  // namespace
