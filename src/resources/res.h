// The program's resources: string table, menu bars with accelerators, window
// and dialog definitions, pictures (images, icons, cursors, bitmaps) and the
// built-in pages and images served under "internal://resource/". They are
// written in src/resources/*.res.txt and compiled in at build time.
//
// Lookups hand out plain records (platform/toolkit/xvt_wdef.h); the toolkit
// builds windows and menus from them. Texts are Windows-1252 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolkit/xvt_types.h"
#include "platform/toolkit/xvt_wdef.h"

// String table. Copies entry `id` into `buf` (at most size - 1 bytes, always
// NUL-terminated) and returns `buf`; an unknown id or a size below 1 returns
// null (with `buf` emptied when it has room).
char* xvt_res_get_str(long id, char* buf, long size);
// The entry itself, or null; its length goes to *length when given.
const char* ResStringText(long id, size_t* length = nullptr);

// A copy of menu bar `id` (null when there is none); free it with
// xvt_res_free_menu.
XvtMenuBar* xvt_res_get_menu(long id);
void xvt_res_free_menu(XvtMenuBar* bar);

// The definition of window or dialog `id`: an array holding the window
// itself, its controls, and a final entry of kind W_NONE; null when there is
// none. Free it with xvt_res_free_win_def.
XvtWinDef* xvt_res_get_win_def(long id);
void xvt_res_free_win_def(XvtWinDef* defs);

// Pictures by number (and bitmaps by name). Pixels are 0x00RRGGBB, rows top
// to bottom; transparent pixels hold kResTransparent.
constexpr uint32_t kResTransparent = 0xFF000000u;
enum class ResPictureKind { Image = 1, Icon = 2, Cursor = 3 };
struct ResPicture {
  long id = 0;
  ResPictureKind kind = ResPictureKind::Image;
  short width = 0;
  short height = 0;
  short hot_x = 0;  // cursors: the pointer's hot spot
  short hot_y = 0;
  std::vector<uint32_t> pixels;
};
bool ResPictureGet(long id, ResPicture* out);
bool ResPictureGetNamed(const char* name, ResPicture* out);

// Picture `id` as a toolkit image (XVT_IMAGE_RGB), transparent pixels filled
// with `background`; null when there is no such picture. The caller owns it.
XvtImage xvt_res_get_image(long id, XvtColor background = 0xC0C0C0);

// A built-in page or image by name (compared ignoring ASCII case): its bytes,
// with the length in *length; null and 0 when there is none.
const unsigned char* ResBuiltinLoad(const char* name, long* length);

// What the tables hold, in ascending order (for tools and tests).
std::vector<long> ResStringIds();
std::vector<long> ResMenuBarIds();
std::vector<long> ResWindowIds();
std::vector<long> ResPictureIds();
std::vector<const char*> ResBuiltinNames();

// Registers the program's cursors (1400 to 1414) with the toolkit under
// their own numbers; returns how many were registered.
int ResCursorsRegister();
