// The compiled resource tables, as the resource compiler (rescomp.py) emits
// them into the build folder. Internal to src/resources/.
#pragma once
#include <cstddef>
#include <cstdint>

namespace resdata {

struct StrEntry {
  long id;
  const char* text;
  size_t length;  // texts may hold any byte but NUL
};

// A menu item. A drop-down or sub-menu has child_count >= 0 (its children
// are kMenuNodes[first_child .. first_child + child_count)); an item -1.
struct MenuNode {
  short tag;
  const char* text;
  unsigned flags;  // 1 separator, 2 disabled, 4 checked
  int first_child;
  int child_count;
};

struct AccelEntry {
  short key;
  unsigned char modifiers;
  short tag;
};

struct MenuBarEntry {
  short id;
  int first_menu;
  int menu_count;
  int first_accel;
  int accel_count;
};

struct CtlEntry {
  short kind;
  short top, left, bottom, right;
  const char* text;
  short id;
  uint32_t flags;
  short icon;
};

struct WinEntry {
  short kind;
  short top, left, bottom, right;
  const char* text;
  short id;
  uint32_t flags;
  short menubar;
  int first_ctl;
  int ctl_count;
};

// Pixels are 0x00RRGGBB; 0xFF000000 marks a transparent pixel.
constexpr uint32_t kTransparent = 0xFF000000u;

struct PictureEntry {
  long id;
  int kind;  // 1 image, 2 icon, 3 cursor
  int width, height;
  int hot_x, hot_y;
  const uint32_t* runs;  // pairs of (count, pixel), rows top to bottom
  int run_count;
  const char* name;  // bitmaps loaded by name, else null
};

struct VelmEntry {
  const char* name;
  const unsigned char* bytes;
  size_t length;
};

extern const StrEntry kStrings[];
extern const size_t kStringCount;
extern const MenuNode kMenuNodes[];
extern const AccelEntry kAccels[];
extern const MenuBarEntry kMenuBars[];
extern const size_t kMenuBarCount;
extern const CtlEntry kCtls[];
extern const WinEntry kWins[];
extern const size_t kWinCount;
extern const PictureEntry kPictures[];
extern const size_t kPictureCount;
extern const VelmEntry kVelm[];
extern const size_t kVelmCount;

}  // namespace resdata
