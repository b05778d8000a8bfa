/*
 * Keeps at most one waiting request and one open popup, each in its own module-level record.
 * PopupSchedule fills the request and WaitIdle polls it; once the rest is long enough, WaitIdle
 * moves it to the open record and creates the window. PopupEvent then calls the fill routine to
 * size, draw and end the popup, while WatchIdle looks for reasons to close it. Fill routines get
 * only a window and a mode and read the rest from the open record, so that must be filled before
 * the window is created.
 */
#include "shell/page_popups.h"

#include <algorithm>
#include <vector>

#include "crud/task.h"
#include "document/page.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_pointer.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/clipboard_html.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/tool_tips.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// The waiting request.
struct Request {
  bool waiting = false;
  PopupFill fill = nullptr;
  const void* data = nullptr;
  std::string text;  // TextPopupFill's data, copied
  XvtWindow focus = NULL_WIN;
  XvtPoint pointer{};
  uint32_t deadline = 0;
};

// The open popup.
struct Open {
  XvtWindow win = NULL_WIN;
  PopupFill fill = nullptr;
  const void* data = nullptr;
  std::string text;
  XvtWindow focus = NULL_WIN;     // the window that had the focus
  XvtData focusData = 0;          // and its data (the View) then
  XvtPoint pointer{};             // where the pointer was when it opened
  XvtPoint at{};                  // where the popup was created
  // Measured by SizeForText and used again by DrawText, so the drawn lines match the height given
  // to the window.
  int ascent = 0, descent = 0;
  std::vector<std::string> lines;
};

Request request;
Open open;
// True only during xvt_win_create: E_CREATE can arrive before the call has returned the handle,
// and PopupEvent then takes the handle from the event.
bool creating = false;
XvtColor colour = 0;  // 0: not set (the link colour)

bool SamePoint(XvtPoint a, XvtPoint b) { return a.h == b.h && a.v == b.v; }

void WatchIdle(void*);

// The record is cleared after the destroy call, so an E_DESTROY delivered during that call still
// finds its fill routine.
void DestroyOpen() {
  XvtWindow w = open.win;
  if (w && xvt_vobj_is_valid(w)) xvt_vobj_destroy(w);
  open = Open{};
  IdleTaskRemove(WatchIdle, nullptr);
}

long PopupEvent(XvtWindow win, XvtEvent* ev) {
  if (ev->type == E_CREATE && creating) open.win = win;
  if (win != open.win) return 0;
  switch (ev->type) {
    case E_CREATE: {
      // The popup never keeps the focus.
      XvtWindow f = open.focus;
      if (f && xvt_vobj_is_valid(f) && xvt_scr_get_focus_vobj() != f) xvt_scr_set_focus_vobj(f);
      open.fill(win, kPopupCreate);
      IdleTaskAdd(WatchIdle, nullptr);
      break;
    }
    case E_UPDATE: open.fill(win, kPopupDraw); break;
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_DBL:
    case E_CHAR: DestroyOpen(); break;
    case E_MOUSE_MOVE:
      // A move event alone does not close the popup; the position must differ from the one
      // recorded at opening.
      if (!SamePoint(xvtk_pointer_get_pos(), open.pointer)) DestroyOpen();
      break;
    case E_DESTROY:
      // Must run before the record is cleared, since the fill routine is called through it and
      // SourcePopupFill resets the colour here.
      if (open.fill) open.fill(win, kPopupDestroy);
      open = Open{};
      IdleTaskRemove(WatchIdle, nullptr);
      break;
    default: break;
  }
  return 0;
}

// An invisible plain 16 x 16 window on the screen at (x, y).
XvtWindow PopupCreate(int x, int y) {
  const XvtRect r{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + 16),
                  static_cast<short>(x + 16)};
  creating = true;
  XvtWindow w = xvt_win_create(W_PLAIN, &r, "", 0, xvt_app_get_screen_win(), WSF_INVISIBLE | WSF_NO_MENUBAR,
                               PopupEvent, 0);
  creating = false;
  // Shown only now, after the E_CREATE handling has given it its final size and place, and without
  // activating it.
  if (w && xvt_vobj_is_valid(w)) xvt_vobj_show_inactive(w);
  return w;
}

// Each idle pass while a request waits.
void WaitIdle(void*) {
  if (!request.waiting) {
    IdleTaskRemove(WaitIdle, nullptr);
    return;
  }
  const XvtPoint now = xvtk_pointer_get_pos();
  if (SamePoint(now, request.pointer) && xvt_scr_get_focus_vobj() == request.focus) {
    // The signed difference keeps the test right when the tick counter wraps: with a deadline of
    // 0x10 and a present tick of 0xFFFFFFF0 it is -32, so the wait goes on.
    if (static_cast<int32_t>(xvt_time_get_ticks() - request.deadline) < 0) return;
    const Request r = request;
    request = Request{};
    IdleTaskRemove(WaitIdle, nullptr);
    // Asked again because the setting may have been switched off during the delay.
    if (!PrefsGet().pagePopups) return;
    open = Open{};
    open.fill = r.fill;
    open.data = r.data;
    open.text = r.text;
    open.focus = r.focus;
    open.focusData = r.focus ? xvt_vobj_get_data(r.focus) : 0;
    open.pointer = now;
    // Points hold v before h: a pointer at h 100, v 200 puts the popup at h 110, v 208.
    open.at = XvtPoint{static_cast<short>(now.v + 8), static_cast<short>(now.h + 10)};
    if (!PopupCreate(open.at.h, open.at.v)) open = Open{};
    return;
  }
  // The pointer or the focus moved, so the request is dropped, not restarted; a new PopupSchedule
  // call is needed.
  request = Request{};
  IdleTaskRemove(WaitIdle, nullptr);
}

// Each idle pass while a popup is open.
void WatchIdle(void*) {
  if (!open.win || !xvt_vobj_is_valid(open.win)) {
    open = Open{};
    IdleTaskRemove(WatchIdle, nullptr);
    return;
  }
  const XvtWindow focus = xvt_scr_get_focus_vobj();
  const bool focusMoved = focus && focus != open.focus && focus != open.win;
  // A page window's pane keeps its handle when ViewActivate shows another View in it; only the
  // changed data tells that the popup's page has gone.
  const bool dataChanged = open.focus && (!xvt_vobj_is_valid(open.focus) || xvt_vobj_get_data(open.focus) != open.focusData);
  if (!SamePoint(xvtk_pointer_get_pos(), open.pointer) || focusMoved || dataChanged) DestroyOpen();
}

// Size and place for a text: 7 + the widest line + 3 wide, 3 + a line per
// line high, kept 16 pixels inside the screen's bottom and right edges.
void SizeForText(XvtWindow popup, const std::string& text) {
  // An empty text still gives one empty line, and a final line feed gives an empty last line.
  open.lines.clear();
  size_t at = 0;
  for (;;) {
    const size_t nl = text.find('\n', at);
    open.lines.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  int leading = 0;
  xvt_font_get_metrics(TipFont(), &leading, &open.ascent, &open.descent);
  int widest = 0;
  for (const std::string& l : open.lines)
    widest = std::max(widest, xvt_font_get_text_width(TipFont(), l.c_str(), static_cast<int>(l.size())));
  const int width = 7 + widest + 3;
  const int height = 3 + static_cast<int>(open.lines.size()) * (open.ascent + open.descent);
  const int sw = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
  const int sh = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
  int left = open.at.h, top = open.at.v;
  // On a screen 600 high, a popup 29 high at 580 would end at 609, so it moves up to 600 - 16 - 29
  // = 555.
  if (sh > 0 && top + height > sh) top = sh - 16 - height;
  if (sw > 0 && left + width > sw) left = sw - 16 - width;
  // A popup larger than the screen starts at the top left, so the beginning of its text stays
  // visible.
  left = std::max(left, 0);
  top = std::max(top, 0);
  const XvtRect r{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + height),
                  static_cast<short>(left + width)};
  xvt_vobj_move(popup, &r);
}

void DrawText(XvtWindow popup) {
  const XvtColor face = colour ? colour : kPopupLinkColour;
  xvt_dwin_clear(popup, face);
  xvt_dwin_set_font(popup, TipFont());
  xvt_dwin_set_fore_color(popup, 0x000000);
  xvt_dwin_set_back_color(popup, face);
  int y = open.ascent + 3;
  for (const std::string& l : open.lines) {
    xvt_dwin_draw_text(popup, 7, y, l.c_str(), static_cast<int>(l.size()));
    y += open.ascent + open.descent;
  }
}

}  // namespace

void PopupSchedule(long delayMs, PopupFill fill, const void* data) {
  if (!PrefsGet().pagePopups || !fill) return;
  std::string text = fill == TextPopupFill && data ? static_cast<const char*>(data) : "";
  // A text is compared by content and its pointer is not kept, so the caller's buffer need not
  // outlive this call.
  const void* key = fill == TextPopupFill ? nullptr : data;
  if (open.win) {
    if (open.fill == fill && open.data == key && open.text == text) return;
    DestroyOpen();
  }
  // Overwrites a request still waiting, so its delay starts afresh from the present pointer and
  // focus.
  request.waiting = true;
  request.fill = fill;
  request.data = key;
  request.text = std::move(text);
  request.focus = xvt_scr_get_focus_vobj();
  request.pointer = xvtk_pointer_get_pos();
  request.deadline = xvt_time_get_ticks() + static_cast<uint32_t>(std::max(0L, delayMs));
  IdleTaskAdd(WaitIdle, nullptr);
}

void TextPopupFill(XvtWindow popup, int mode) {
  switch (mode) {
    case kPopupCreate:
      if (!colour) colour = kPopupLinkColour;
      SizeForText(popup, open.text);
      break;
    case kPopupDraw: DrawText(popup); break;
    default: break;
  }
}

void SourcePopupFill(XvtWindow popup, int mode) {
  auto* view = static_cast<View*>(const_cast<void*>(open.data));
  switch (mode) {
    case kPopupCreate:
      // The View may have gone during the delay; ViewIsLive looks the pointer up among the page
      // windows before anything reads through it.
      open.text = view && ViewIsLive(view) ? SourcePopupText(view) : "";
      colour = kPopupSourceColour;
      SizeForText(popup, open.text);
      break;
    case kPopupDraw: DrawText(popup); break;
    // TextPopupFill sets the colour only when it is 0, so without this the next link popup would
    // keep the source colour.
    case kPopupDestroy: colour = kPopupLinkColour; break;
    default: break;
  }
}

void PopupScheduleLink(const char* url) {
  if (url && *url) PopupSchedule(kLinkPopupDelay, TextPopupFill, url);
}

void PopupScheduleSource(View* view) { PopupSchedule(kSourcePopupDelay, SourcePopupFill, view); }

XvtWindow PopupWindow() { return open.win && xvt_vobj_is_valid(open.win) ? open.win : NULL_WIN; }
const std::string& PopupText() { return open.text; }
bool PopupPending() { return request.waiting; }

void PopupCancel() {
  request = Request{};
  IdleTaskRemove(WaitIdle, nullptr);
  DestroyOpen();
}

std::string SourcePopupText(View* view) {
  if (!view || !view->doc || SelectionIsCaret(view->selection)) return "";
  const char* tagged = SelectionCopyTagged(view, &view->selection, true);
  if (!tagged) return "";
  const std::string t(tagged, static_cast<size_t>(html_text_len(tagged)));
  const std::string html = TaggedToHtmlSource(t.data(), t.size(), view->doc->url, view->doc->baseHref);
  // White space runs become one blank; past 60 characters since the last
  // line break, a blank becomes a line feed and a tag starts a new line.
  std::string out;
  // Bytes in the output after its last line feed, worked out again after each piece because a
  // copied tag may itself contain line feeds.
  size_t sinceBreak = 0;
  bool cut = false;
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    std::string piece;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      while (i + 1 < html.size() && (html[i + 1] == ' ' || html[i + 1] == '\t' || html[i + 1] == '\r' ||
                                     html[i + 1] == '\n'))
        ++i;
      if (!out.empty() && (out.back() == ' ' || out.back() == '\n')) continue;
      piece = sinceBreak > 60 ? "\n" : " ";
    } else if (c == '<') {
      // A tag is taken as one piece with its inner white space unchanged; without a closing
      // bracket the rest of the source is the piece.
      const size_t end = html.find('>', i);
      piece = html.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
      // Breaks only after a blank or another tag, so a tag directly after a word stays joined to
      // it. With 60 bytes and a blank on the line the count is 61, and that blank becomes the line
      // feed.
      if (sinceBreak > 60 && !out.empty() && (out.back() == ' ' || out.back() == '>')) {
        if (out.back() == ' ') out.back() = '\n';
        else piece = "\n" + piece;
      }
      i = end == std::string::npos ? html.size() : end;
    } else {
      piece = std::string(1, c);
    }
    // A piece that does not fit is left out whole, so no tag is cut in two: after 350 bytes a tag
    // of 12 would make 362, over 359, and the text ends at 350 plus the dots.
    if (out.size() + piece.size() > kSourcePopupMax) {
      cut = true;
      break;
    }
    out += piece;
    const size_t nl = out.rfind('\n');
    sinceBreak = nl == std::string::npos ? out.size() : out.size() - nl - 1;
  }
  if (cut) out += "...";
  return out;
}
