// The multi-line text-edit control (WC_TEXTEDIT, "tx"): its text is a list
// of paragraphs, each of one or more lines (lines wrap only at paragraph
// ends), addressed by paragraph, line and character, all from 0. Texts are
// Windows-1252.
#pragma once
#include "platform/toolkit/xvt_win.h"

// The selection: start and end (paragraph, line, character); equal when it
// is only a caret.
void xvtv_tx_get_sel(XvtWindow tx, int* start_par, int* start_line, int* start_char, int* end_par, int* end_line,
                     int* end_char);
void xvtv_tx_set_sel(XvtWindow tx, int start_par, int start_line, int start_char, int end_par, int end_line,
                     int end_char);
int xvtv_tx_get_num_pars(XvtWindow tx);
int xvtv_tx_get_num_par_lines(XvtWindow tx, int par);
// All lines of the text.
int xvtv_tx_get_num_lines(XvtWindow tx);
int xvtv_tx_get_num_chars(XvtWindow tx, int par, int line);
// Copies one line (at most size - 1 bytes and a NUL); null when it is not there.
char* xvtv_tx_get_line(XvtWindow tx, int par, int line, char* buf, int size);
// Inserts a paragraph holding `text` so that it becomes paragraph `par`
// (par = the number of paragraphs adds one at the end).
bool xvtv_tx_add_par(XvtWindow tx, int par, const char* text);
// Stops and restarts showing changes (calls nest).
void xvtv_tx_suspend(XvtWindow tx);
void xvtv_tx_resume(XvtWindow tx);
// The first visible line and the left edge of the view in pixels.
void xvtv_tx_get_origin(XvtWindow tx, int* top_line, int* left);
// Scrolls the view: positive values show earlier lines or more to the left.
void xvtv_tx_scroll_vert(XvtWindow tx, int lines);
void xvtv_tx_scroll_hor(XvtWindow tx, int pixels);
// Gives a character event of `win` to the text edit that has the focus in
// it: typed characters, 8 (Backspace), 13 (new paragraph), 127 (Delete) and
// the cursor keys. True when a text edit took it.
bool xvtv_tx_process_event(XvtWindow win, XvtEvent* ev);
