/*
 * Works the toolkit's multi-line text controls through their selection, character events and
 * scroll calls. Insertion feeds characters to the control as if typed and adds the inner lines as
 * whole paragraphs; while it does so, the control's data word is 1 and TextEditSyncScrollbars
 * returns at once. Scroll bar ranges are computed from the text, the client area and the window's
 * font, and then go either to a separate bar control or to the window's own bar.
 */
#include "shell/text_edit_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_tx.h"
#include "platform/toolkit/xvt_win.h"

namespace {

// Start and end of a selection, each as paragraph, line in that paragraph and character in that
// line. The end character is exclusive.
struct Sel {
  int sp = 0, sl = 0, sc = 0, ep = 0, el = 0, ec = 0;
};

Sel GetSel(XvtWindow tx) {
  Sel s;
  xvtv_tx_get_sel(tx, &s.sp, &s.sl, &s.sc, &s.ep, &s.el, &s.ec);
  return s;
}

bool Empty(const Sel& s) { return s.sp == s.ep && s.sl == s.el && s.sc == s.ec; }

// One byte more than the character count leaves room for the terminating null. A negative count is
// taken as 0, and a failed read gives an empty string.
std::string Line(XvtWindow tx, int par, int line) {
  const int n = xvtv_tx_get_num_chars(tx, par, line);
  std::vector<char> buf(static_cast<size_t>(std::max(n, 0)) + 1);
  if (!xvtv_tx_get_line(tx, par, line, buf.data(), static_cast<int>(buf.size()))) return "";
  return std::string(buf.data());
}

void SetFilling(XvtWindow tx, bool on) { xvt_vobj_set_data(tx, on ? 1 : 0); }

// One character into the control as if typed: the toolkit hands a window's
// character events to its text edit that holds the focus.
void Send(XvtWindow win, XvtWindow tx, int ch) {
  if (xvt_scr_get_focus_vobj() != tx) xvt_scr_set_focus_vobj(tx);
  XvtEvent ev;
  ev.type = E_CHAR;
  ev.v.chr.ch = ch;
  xvtv_tx_process_event(win, &ev);
}

// The height of a line: ascent + descent + leading of the control's font.
int LineHeight(XvtWindow win) {
  int leading = 0, ascent = 0, descent = 0;
  xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
  // At least 1, because callers divide by it.
  return std::max(1, ascent + descent + leading);
}

XvtRect ClientOf(XvtWindow tx) {
  XvtRect r{};
  xvt_vobj_get_client_rect(tx, &r);
  return r;
}

// A bar: the window's own of that direction, or a scroll-bar control.
void SetBar(XvtWindow win, XvtWindow bar, int type, int max, int proportion) {
  if (bar) {
    xvt_ctl_sbar_set_range(bar, 0, max);
    xvt_ctl_sbar_set_proportion(bar, proportion);
  } else {
    xvtk_sbar_set_range(win, type, 0, max);
    xvtk_sbar_set_proportion(win, type, proportion);
  }
}

void SetBarPos(XvtWindow win, XvtWindow bar, int type, int pos) {
  if (bar) xvt_ctl_sbar_set_pos(bar, pos);
  else xvtk_sbar_set_pos(win, type, pos);
}

struct Ranges {
  int vmax = 0, vprop = 0, hmax = 0, hprop = 0;
};

// The vertical range is in lines, the horizontal one in pixels. The highest position of a bar is
// its range less its proportion.
Ranges ComputeRanges(XvtWindow win, XvtWindow tx) {
  Ranges g;
  const int lh = LineHeight(win);
  const XvtRect c = ClientOf(tx);
  const int visible = (c.bottom - c.top) / lh;
  int top = 0, left = 0;
  xvtv_tx_get_origin(tx, &top, &left);
  // Covers the present origin even when the text has shrunk: with 25 lines, top 10 and 20 visible
  // the range is 30, so position 10 is still reachable.
  g.vmax = std::max(xvtv_tx_get_num_lines(tx), top + visible);
  g.vprop = visible;
  const int width = c.right - c.left;
  // Three line heights of room are left after the widest line.
  g.hmax = std::max(TextEditWidestLine(win, tx) + 3 * lh, left + width);
  g.hprop = width;
  return g;
}

}  // namespace

bool TextEditFilling(XvtWindow tx) { return xvt_vobj_get_data(tx) == 1; }

std::string TextEditSelText(XvtWindow, XvtWindow tx) {
  const Sel s = GetSel(tx);
  if (Empty(s)) return "";
  std::string out;
  int par = s.sp, line = s.sl;
  for (;;) {
    const bool first = par == s.sp && line == s.sl;
    const bool last = par == s.ep && line == s.el;
    const std::string text = Line(tx, par, line);
    // Character positions are held within the line, so one past its end takes up to the end and a
    // negative one counts as 0.
    const size_t from = first ? std::min(static_cast<size_t>(std::max(s.sc, 0)), text.size()) : 0;
    const size_t to = last ? std::min(static_cast<size_t>(std::max(s.ec, 0)), text.size()) : text.size();
    if (to > from) out.append(text, from, to - from);
    if (last) break;
    out += "\r\n";
    // A new line within a paragraph gets CR LF just as a new paragraph does. The walk also stops
    // when the paragraphs run out.
    if (++line >= xvtv_tx_get_num_par_lines(tx, par)) {
      line = 0;
      if (++par >= xvtv_tx_get_num_pars(tx)) break;
    }
  }
  return out;
}

int TextEditCopy(XvtWindow win, XvtWindow tx) {
  const std::string text = TextEditSelText(win, tx);
  if (text.empty() || !xvtk_cb_open(true)) {
    xvt_scr_beep();
    return 0;
  }
  char* block = xvtk_cb_alloc_data(static_cast<long>(text.size()) + 1);
  if (block) {
    std::memcpy(block, text.data(), text.size());
    xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(text.size()), block);
  }
  xvtk_cb_close();
  // A failed allocation gives 0 without a beep; the clipboard has been closed by then in either
  // case.
  return block ? 1 : 0;
}

void TextEditDeleteSel(XvtWindow win, XvtWindow tx) {
  // With nothing selected, the Backspace would delete the character before the caret instead.
  if (Empty(GetSel(tx))) return;
  Send(win, tx, 8);
}

void TextEditInsertText(XvtWindow win, XvtWindow tx, const char* text) {
  if (!text || !*text) {
    TextEditDeleteSel(win, tx);
    return;
  }
  const size_t n = std::strlen(text);
  // The first break after the first character, and the last break (on the
  // CR of a final CR LF).
  size_t first = std::string::npos, last = std::string::npos;
  for (size_t i = 1; i < n; ++i)
    if (text[i] == '\r' || text[i] == '\n') {
      first = i;
      break;
    }
  for (size_t i = n; i-- > 0;)
    if (text[i] == '\r' || text[i] == '\n') {
      last = i;
      break;
    }
  // Without this step "ab\r\ncd" would have first 2 and last 3 and seem to hold two breaks; with
  // it both are 2 and the text is simply typed.
  if (last != std::string::npos && last > 0 && text[last] == '\n' && text[last - 1] == '\r') --last;
  // For "ab\r\ncd\r\nef\r\ngh", first is 2 and last is 10: "ab" and "gh" are typed, while "cd" and
  // "ef" go in as paragraphs.
  const bool middle = first != std::string::npos && last != std::string::npos && last > first;
  xvtv_tx_suspend(tx);
  SetFilling(tx, true);
  for (size_t i = 0; i < n; ++i) {
    // The flag goes off just before the last character is sent, so that a scroll bar update caused
    // by that character is carried out. A final CR LF counts as one character here.
    if (i + 1 >= n || (i + 2 == n && text[i] == '\r' && text[i + 1] == '\n')) SetFilling(tx, false);
    if (middle && i == first) {
      // The typed Return splits the paragraph at the caret; the selection read next tells at which
      // paragraph number the whole lines are to be added.
      Send(win, tx, 13);
      const Sel s = GetSel(tx);
      // The lines between the first and the last break, whole.
      std::vector<std::string> lines;
      size_t at = first + ((text[first] == '\r' && first + 1 < n && text[first + 1] == '\n') ? 2 : 1);
      // Each round takes one line and steps over its break, two characters for CR LF and one
      // otherwise. An empty line between two breaks becomes an empty paragraph.
      while (at <= last) {
        size_t end = at;
        while (end < last && text[end] != '\r' && text[end] != '\n') ++end;
        lines.emplace_back(text + at, end - at);
        if (end >= last) break;
        at = end + ((text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1);
      }
      int par = s.sp;
      for (const std::string& line : lines) xvtv_tx_add_par(tx, par++, line.c_str());
      // Past the last break.
      i = last + ((text[last] == '\r' && last + 1 < n && text[last + 1] == '\n') ? 1 : 0);
      // The text ends with its last break, so no further character will come to clear the flag.
      if (i + 1 >= n) SetFilling(tx, false);
      // par now lies just past the added paragraphs. The caret goes to its start, so that the rest
      // of the text is typed there, or to the end of the text if no such paragraph exists.
      if (par < xvtv_tx_get_num_pars(tx)) {
        xvtv_tx_set_sel(tx, par, 0, 0, par, 0, 0);
      } else {
        const int lp = xvtv_tx_get_num_pars(tx) - 1;
        const int ll = std::max(0, xvtv_tx_get_num_par_lines(tx, lp) - 1);
        const int lc = xvtv_tx_get_num_chars(tx, lp, ll);
        xvtv_tx_set_sel(tx, lp, ll, lc, lp, ll, lc);
      }
      continue;
    }
    // Bytes above 127 would otherwise turn negative where char is signed.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 < n && text[i + 1] == '\n') ++i;
      Send(win, tx, 13);
    } else if (c == '\n') {
      Send(win, tx, 13);
    } else {
      Send(win, tx, c);
    }
  }
  SetFilling(tx, false);
  xvtv_tx_resume(tx);
}

void TextEditScrollH(XvtWindow win, XvtWindow tx, int kind, int thumb) {
  const XvtRect c = ClientOf(tx);
  int amount = 0;
  switch (kind) {
    case XVT_SC_LINE_UP: amount = xvt_dwin_get_text_width(win, " ", 1); break;
    case XVT_SC_LINE_DOWN: amount = -xvt_dwin_get_text_width(win, " ", 1); break;
    case XVT_SC_PAGE_UP: amount = c.right - c.left; break;
    case XVT_SC_PAGE_DOWN: amount = -(c.right - c.left); break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMBTRACK: {
      int top = 0, left = 0;
      xvtv_tx_get_origin(tx, &top, &left);
      // A positive amount moves back towards the line start, as in the cases above: with left 120
      // and thumb 50, the text scrolls back by 70 pixels.
      amount = left - thumb;
      break;
    }
    default: return;
  }
  if (amount) xvtv_tx_scroll_hor(tx, amount);
}

void TextEditScrollV(XvtWindow win, XvtWindow tx, int kind, int thumb) {
  const XvtRect c = ClientOf(tx);
  const int page = (c.bottom - c.top) / LineHeight(win);
  int lines = 0;
  switch (kind) {
    case XVT_SC_LINE_UP: lines = 1; break;
    case XVT_SC_LINE_DOWN: lines = -1; break;
    case XVT_SC_PAGE_UP: lines = page; break;
    case XVT_SC_PAGE_DOWN: lines = -page; break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMBTRACK: {
      int top = 0, left = 0;
      xvtv_tx_get_origin(tx, &top, &left);
      // With top 12 and thumb 20 this gives -8, which is eight lines towards the end.
      lines = top - thumb;
      break;
    }
    default: return;
  }
  if (lines) xvtv_tx_scroll_vert(tx, lines);
}

// Each line is fetched and measured anew on each call, so the cost grows with the text. The font
// is that of the window, not one asked of the control.
int TextEditWidestLine(XvtWindow win, XvtWindow tx) {
  int widest = 0;
  const int pars = xvtv_tx_get_num_pars(tx);
  for (int p = 0; p < pars; ++p) {
    const int lines = xvtv_tx_get_num_par_lines(tx, p);
    for (int l = 0; l < lines; ++l) {
      const std::string text = Line(tx, p, l);
      widest = std::max(widest, xvt_dwin_get_text_width(win, text.c_str(), static_cast<int>(text.size())));
    }
  }
  return widest;
}

void TextEditUpdateScrollbars(XvtWindow win, XvtWindow tx, XvtWindow vbar, XvtWindow hbar) {
  const Ranges g = ComputeRanges(win, tx);
  SetBar(win, vbar, VSCROLL, g.vmax, g.vprop);
  SetBar(win, hbar, HSCROLL, g.hmax, g.hprop);
}

void TextEditSyncScrollbars(XvtWindow tx, int vpos, int vrangeHint, int hflag, XvtWindow hbar, XvtWindow vbar) {
  if (TextEditFilling(tx)) return;
  XvtWindow win = xvt_vobj_get_parent(tx);
  if (!win) return;
  Ranges g = ComputeRanges(win, tx);
  int top = 0, left = 0;
  xvtv_tx_get_origin(tx, &top, &left);
  if (vrangeHint >= 0) {
    // The hint replaces the counted lines, but never falls below what is needed to reach the
    // present top line.
    g.vmax = std::max(vrangeHint, top + g.vprop);
    SetBar(win, vbar, VSCROLL, g.vmax, g.vprop);
  }
  // With a range of 40 and 20 lines visible, positions from 0 to 20 are accepted.
  if (vpos >= 0) SetBarPos(win, vbar, VSCROLL, std::clamp(vpos, 0, std::max(0, g.vmax - g.vprop)));
  if (hflag >= 0) {
    // Sets the ranges of both bars from the text again, so a vertical hint given in the same call
    // is replaced by the computed range.
    TextEditUpdateScrollbars(win, tx, vbar, hbar);
    SetBarPos(win, hbar, HSCROLL, std::clamp(left, 0, std::max(0, g.hmax - g.hprop)));
  }
}
