// The clipboard: plain text and the program's private formats.
//
// Text is Windows-1252 inside the program and Unicode on the system's
// clipboard; line ends are CR LF inside the program and LF outside.
// Private formats are named by up to four letters ("HTML", "_BRL", "HLNK",
// "XLNK") and carried byte for byte under private MIME types of their own;
// "HTML" holds the program's tagged text and is never offered as text/html;
// HTML source for other programs is the format CB_HTML (text/html there,
// converted like plain text).
//
// Use: open, then either put (alloc, fill, put_data, ...) or read (has_format,
// get_data, ...), then close. Written formats reach the system clipboard
// together at close, replacing what it held.
#pragma once
#include "platform/toolkit/xvt_types.h"

enum XvtCbFormat {
  CB_TEXT = 0,  // plain text
  CB_PICT = 1,  // a picture: read with xvtk_cb_get_picture (the program never puts one)
  CB_APPL = 2,  // a private format named by `name`
  CB_HTML = 3,  // HTML source, offered to other programs as text/html
};

// Opens the clipboard for writing or for reading. False when it is already
// open or there is no application.
bool xvtk_cb_open(bool for_writing);
// Ends the session: a writing session hands its formats to the system; all
// blocks from get_data and alloc_data are freed.
void xvtk_cb_close();
// A zero-filled block of `size` bytes for put_data, owned by the session.
char* xvtk_cb_alloc_data(long size);
// Puts `size` bytes of one format (any block; the bytes are copied). For
// CB_TEXT a trailing NUL is not part of the text. False when not open for
// writing or for CB_PICT.
bool xvtk_cb_put_data(int format, const char* name, long size, const char* data);
// Whether the clipboard holds the format (open for reading).
bool xvtk_cb_has_format(int format, const char* name);
// The bytes of one format, NUL-terminated (the NUL not counted in *size),
// owned by the session until close; null when absent. Text comes with CR LF
// line ends.
char* xvtk_cb_get_data(int format, const char* name, long* size);
// The picture the clipboard holds (open for reading: an image another
// program copied, or image/png, image/bmp, image/jpeg or image/gif bytes)
// as a new true-colour image the caller destroys; null when it holds none
// or one past the image limits and the memory budget.
XvtImage xvtk_cb_get_picture();
