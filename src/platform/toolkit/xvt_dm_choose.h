// The standard choosers: files to open or save, a colour, a font. On
// screen they are the desktop's dialogs; tests answer them through a script.
#pragma once
#include <string>

#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_types.h"

// Results of the file choosers.
constexpr int XVT_FL_OK = 1;       // a path was chosen; it is in the buffer
constexpr int XVT_FL_CANCEL = 0;   // the user cancelled
constexpr int XVT_FL_FAILED = -1;  // the chooser could not be shown, or the path does not fit

// `type` is a file-name extension ("gif", ".hsh"; "exe" or null: any file),
// `dir` the folder to start in (null: the current one), `prompt` the
// chooser's title. The chosen path (absolute, Windows-1252) goes into buf.
int xvt_dm_post_file_open(const char* type, const char* prompt, const char* dir, char* buf, int size);
int xvt_dm_post_file_save(const char* type, const char* prompt, const char* dir, const char* name, char* buf,
                          int size);
// The save chooser with a row of formats: `formats` are `count` labels,
// each a name and its patterns ("Plain text (*.txt)"). *format comes in as
// the row shown first and goes out as the row chosen. A test script answers
// "row<TAB>path" to choose a row, or a bare path to leave *format as it was.
int xvt_dm_post_file_save_format(const char* prompt, const char* dir, const char* name, const char* const* formats,
                                 int count, int* format, char* buf, int size);
// The HTML row's options of a page Save As: how linked images and frames
// are saved beside the page (0 none, 1 those named by relative links, 2
// all), relative links and applet code bases made full URLs, and a BASE of
// the old place written.
struct XvtSaveOptions {
  int images = 0;
  bool linksFull = false;
  bool appletsFull = false;
  bool useBase = false;
};
// The save chooser with a row of formats and, while row 0 is chosen, the
// options above (they come in as shown first and go out as chosen). A test
// script answers as for the chooser above, optionally followed by a tab and
// the options as words: "images=N", "full", "applets", "base" (the words
// given replace all four; an empty field turns them all off).
int xvt_dm_post_file_save_options(const char* prompt, const char* dir, const char* name,
                                  const char* const* formats, int count, int* format, XvtSaveOptions* options,
                                  char* buf, int size);
// True when the user chose; the colour (0x00RRGGBB) or the font is changed.
// The colour chooser starts at the colour given and offers the 16 custom
// colours the user made in it before during this run.
bool xvt_dm_post_color_sel(XvtColor* color);
XvtColor xvt_dm_custom_color(int i);  // 0 to 15
bool xvt_dm_post_font_sel(XvtFont font);

// Test support: a script answers every chooser. It gets what kind of
// chooser it is ("open", "save", "color", "font") and its prompt, and sets
// the answer text: a path, a colour as "#RRGGBB" (it holds the start colour
// when the script is called), or a font as "family size";
// it returns 1 for OK, 0 for Cancel, -1 for a failed chooser. Without a
// script, while a modal-box script is installed (tests), a chooser shows as
// a box "Choose: prompt" that the test must answer (1 OK without a path is
// taken as a failure, 2 as Cancel).
using XvtChooserScript = int (*)(const char* kind, const char* prompt, std::string* answer);
void xvt_dm_set_chooser_script(XvtChooserScript script);
