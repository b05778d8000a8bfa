/*
 * Keeps a list of link buttons for each page window in one shared map. ViewBuildGlyphs fills a
 * list from the document's links, and GlyphEvent, the handler of the button windows, finds its
 * button there by window handle. A link's own picture is requested during the build;
 * GlyphImagesIdle then polls until it has loaded or broken and invalidates the button, so that
 * Draw runs again. A press is tracked in two file-wide variables and ends in GlyphButtonClick when
 * released inside. Destroying a button sends E_DESTROY, which edits the same map, so lists are
 * moved out of it before their windows are destroyed.
 */
#include "shell/glyph_bar.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "base/mem.h"
#include "document/page.h"
#include "crud/task.h"
#include "html/lhtml.h"
#include "images/cache.h"
#include "images/image.h"
#include "platform/toolkit/xvt_draw.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/pagewin.h"
#include "shell/tool_tips.h"
#include "transfer/fetch.h"
#include "view/view.h"

namespace {

constexpr XvtColor kFace = 0xCCCCCC;

// Several names may share a picture: "ToC" and "Contents" both give 3050. A name missing here gets
// a button only if its LINK has a SRC.
const struct {
  const char* rel;
  long picture;
} kRels[] = {{"Home", 3040},     {"ToC", 3050},  {"Contents", 3050}, {"Index", 5060},  {"Glossary", 5090},
             {"Copyright", 5070}, {"Up", 3030},   {"Parent", 3030},   {"Next", 3010},   {"Previous", 3020},
             {"Prev", 3020},      {"Help", 5000}, {"Bookmark", 5080}, {"First", 3060},  {"Origin", 3060},
             {"Top", 3060},       {"Begin", 3060}, {"End", 3070},     {"Last", 3070}};

// The buttons of each page window, and the pushed one.
std::map<const PageWindow*, std::vector<GlyphButton>>& Bars() {
  // Never deleted, so no static destructor can take the map away from a button event that comes
  // late in the program's exit.
  static auto* bars = new std::map<const PageWindow*, std::vector<GlyphButton>>;
  return *bars;
}
XvtWindow pushed = NULL_WIN;
// Whether the pointer was inside the pushed button at the last mouse event; it has a meaning only
// while pushed is set.
bool pushedInside = false;

// Searches all the lists. The result points into a vector, so it is good only until that list is
// rebuilt or an item is erased; when nothing matches, owner is left as it was.
GlyphButton* ButtonOf(XvtWindow win, PageWindow** owner = nullptr) {
  for (auto& [pw, list] : Bars())
    for (GlyphButton& b : list)
      if (b.win == win) {
        if (owner) *owner = const_cast<PageWindow*>(pw);
        return &b;
      }
  return nullptr;
}

// Pictures are made once and kept for the run.
XvtImage Picture(long id) {
  static auto* made = new std::map<long, XvtImage>;
  auto it = made->find(id);
  if (it != made->end()) return it->second;
  // A null result is stored too, so a picture that could not be had is not asked for again at each
  // repaint.
  XvtImage im = id ? xvt_res_get_image(id, kFace) : nullptr;
  (*made)[id] = im;
  return im;
}

void Line(XvtWindow w, XvtColor c, int x0, int y0, int x1, int y1) {
  XvtCPen pen;
  pen.width = 1;
  pen.pattern = XVT_PAT_SOLID;
  pen.color = c;
  xvt_dwin_set_cpen(w, &pen);
  // XvtPoint takes the vertical coordinate first, hence y before x.
  xvt_dwin_draw_set_pos(w, XvtPoint{static_cast<short>(y0), static_cast<short>(x0)});
  xvt_dwin_draw_line(w, XvtPoint{static_cast<short>(y1), static_cast<short>(x1)});
}

// A framed button with a raised (sunk while pushed) bevel of 2 and its
// picture centred in it.
void Draw(XvtWindow w, const GlyphButton& b, bool down) {
  xvt_dwin_clear(w, kFace);
  // The last row and column, 23. The frame lines run from 1 to n - 1 and so leave the four corner
  // pixels in the face colour.
  const int n = kGlyphSize - 1;
  Line(w, 0x000000, 1, 0, n - 1, 0);
  Line(w, 0x000000, 1, n, n - 1, n);
  Line(w, 0x000000, 0, 1, 0, n - 1);
  Line(w, 0x000000, n, 1, n, n - 1);
  // Swapping the two colours is all that turns the raised bevel into a sunk one.
  const XvtColor light = down ? 0x666666 : 0xFFFFFF, dark = down ? 0xFFFFFF : 0x666666;
  // The rings lie at 1 and 2 inside the frame at 0, so the free interior starts at 3 and is 24 - 6
  // = 18 pixels wide. The 3 and 6 below and in Inside come from this.
  for (int i = 1; i <= 2; ++i) {
    Line(w, light, i, i, n - i, i);
    Line(w, light, i, i, i, n - i);
    Line(w, dark, i, n - i, n - i, n - i);
    Line(w, dark, n - i, i, n - i, n - i);
  }
  XvtImage im = nullptr;
  // A link with its own picture does not fall back to a built-in one: while im stays null, the
  // caption is drawn.
  if (b.entry) {
    // The page's own picture once it came (none while it is on its way).
    if ((b.entry->flags & kEntryLoaded) && !(b.entry->flags & kEntryBroken) && b.entry->image &&
        !ImageIsPlaceholder(b.entry->image))
      im = ImageXvtHandle(b.entry->image);
  } else {
    im = Picture(b.picture);
  }
  if (!im) {
    // No picture: the caption, centred, in Arial sized to the button.
    if (b.tip.empty()) return;
    static XvtFont font = xvt_font_create();
    xvt_font_set_family(font, "Arial");
    // Set at each draw, because the buttons share one font and the size depends on the length of
    // this tip.
    xvt_font_set_size(font, ButtonCaptionPoints(kGlyphSize, static_cast<int>(b.tip.size())));
    xvt_dwin_set_font(w, font);
    const int content = kGlyphSize - 6;
    const int tw = xvt_dwin_get_text_width(w, b.tip.c_str(), static_cast<int>(b.tip.size()));
    const XvtRect clip{3, 3, static_cast<short>(kGlyphSize - 3), static_cast<short>(kGlyphSize - 3)};
    xvt_dwin_set_clip(w, &clip);
    xvt_dwin_set_fore_color(w, 0x000000);
    xvt_dwin_set_back_color(w, kFace);
    // A caption wider than the interior gets a negative offset and loses both ends to the clip:
    // width 30 starts at 3 + (18 - 30) / 2 = -3. The baseline is 3 + 4 / 3 + 12 = 16.
    xvt_dwin_draw_text(w, 3 + (content - tw) / 2, 3 + (content - 14) / 3 + 12, b.tip.c_str(),
                       static_cast<int>(b.tip.size()));
    xvt_dwin_set_clip(w, nullptr);
    return;
  }
  short iw = 0, ih = 0;
  xvt_image_get_dimensions(im, &iw, &ih);
  const int content = kGlyphSize - 6;
  // Centred when narrower, the middle part when wider.
  const int dx = iw <= content ? 3 + (content - iw + 1) / 2 : 3;
  // Odd slack rounds down here but up in dx: a 15 by 15 picture lands at dx 5, dy 4.
  const int dy = ih <= content ? 3 + (content - ih) / 2 : 3;
  // Pictures are cropped, not scaled: with a width of 30, sx is 6 and cw 18, so columns 6 to 23
  // are shown.
  const int sx = iw > content ? (iw - content) / 2 : 0, sy = ih > content ? (ih - content) / 2 : 0;
  const int cw = std::min<int>(iw, content), ch = std::min<int>(ih, content);
  XvtRect src{static_cast<short>(sy), static_cast<short>(sx), static_cast<short>(sy + ch), static_cast<short>(sx + cw)};
  XvtRect dst{static_cast<short>(dy), static_cast<short>(dx), static_cast<short>(dy + ch), static_cast<short>(dx + cw)};
  xvt_dwin_draw_image(w, im, &dst, &src);
}

// Covers the interior, 3 to 20 both ways. A press on the frame or bevel does nothing, and dragging
// onto them raises a pushed button.
bool Inside(XvtPoint p) { return p.h >= 3 && p.v >= 3 && p.h < kGlyphSize - 3 && p.v < kGlyphSize - 3; }

// Passes keys on to the button's page window, both for E_CHAR and as the hook handed to TipHover.
long GlyphKeyHook(XvtWindow win, XvtEvent* ev) {
  PageWindow* pw = nullptr;
  if (ButtonOf(win, &pw) && pw && PageWindowOf(pw->win)) PageWinEvent(pw->win, ev);
  return 0;
}

long GlyphEvent(XvtWindow win, XvtEvent* ev) {
  // Handled before the lookup, because a button being destroyed by a rebuild is no longer in the
  // map, yet its tip and pushed state must still be dropped.
  if (ev->type == E_DESTROY) {
    TipButtonGone(win);
    if (pushed == win) pushed = NULL_WIN;
    // Gone with its bar: out of the list.
    for (auto& entry : Bars()) {
      auto& list = entry.second;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->win == win) {
          list.erase(it);
          break;
        }
    }
    return 0;
  }
  PageWindow* pw = nullptr;
  GlyphButton* b = ButtonOf(win, &pw);
  // Also the case while a button is being made: its handle is stored only after xvt_win_create
  // returns.
  if (!b) return 0;
  switch (ev->type) {
    case E_UPDATE: Draw(win, *b, pushed == win && pushedInside); break;
    case E_MOUSE_DOWN:
    case E_MOUSE_DBL:
      TipCancel();
      if (ev->v.mouse.button != XVT_BUTTON_LEFT || !Inside(ev->v.mouse.where)) break;
      pushed = win;
      pushedInside = true;
      // With the pointer trapped, moves and the release reach this button even when they happen
      // outside it.
      xvt_win_trap_pointer(win);
      Draw(win, *b, true);
      break;
    case E_MOUSE_MOVE:
      if (pushed == win) {
        const bool in = Inside(ev->v.mouse.where);
        if (in != pushedInside) {
          pushedInside = in;
          Draw(win, *b, in);
        }
        break;
      }
      // The tip shows in the status line at once and beside the button
      // after a rest.
      StatusLineSetText(pw, b->tip.c_str());
      pw->statusFrom = win;
      TipHover(win, XvtRect{0, 0, kGlyphSize, kGlyphSize}, b->tip.c_str(), GlyphKeyHook);
      break;
    case E_MOUSE_UP: {
      if (pushed != win) break;
      xvt_win_release_pointer();
      const bool click = pushedInside && Inside(ev->v.mouse.where);
      // The state is cleared and the button drawn raised before the click is acted on: opening a
      // link may rebuild the bar, after which b could no longer be used.
      pushed = NULL_WIN;
      pushedInside = false;
      Draw(win, *b, false);
      if (click) GlyphButtonClick(win);
      break;
    }
    case E_TIMER: TipTimer(win, ev->v.timer.id); break;
    case E_CHAR: GlyphKeyHook(win, ev); break;
    default: break;
  }
  return 0;
}

std::string Attr(const char* attrs, const char* name, int size) {
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  if (html_attr(attrs, TAG_LINK, buf.data(), size + 1, name) < 0) return "";
  // Cuts the zero-filled buffer to the text found, so that empty() and size() speak of the text
  // and not of the buffer.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Gives 0 when there is no tool bar or it sits in another parent; the buttons then start at x 2.
int ToolbarRight(PageWindow* pw) {
  XvtRect r{};
  if (pw->toolbar && xvt_vobj_get_parent(pw->toolbar) == pw->bar) {
    xvt_vobj_get_outer_rect(pw->toolbar, &r);
    return r.right;
  }
  return 0;
}

}  // namespace

int ButtonCaptionPoints(int buttonWidth, int length) {
  if (length <= 0) return 14;
  // For 24-pixel buttons this is 18 / length: 1 character gives 18 (14 points), 2 give 9 (12
  // points), 3 give 6 (10 points). The test above keeps a length of 0 from dividing.
  const int per = (buttonWidth - 6) / length;
  return per < 7 ? 10 : per < 10 ? 12 : 14;
}

long GlyphRelPicture(const char* rel) {
  if (!rel) return 0;
  for (const auto& r : kRels)
    if (strcasecmp(r.rel, rel) == 0) return r.picture;
  return 0;
}

void ViewBuildGlyphs(View* view) {
  PageWindow* pw = PageWindowOfView(view);
  if (!pw || pw->view != view || !view->doc || !xvt_vobj_is_valid(pw->bar)) return;
  // Moved out first, so that E_DESTROY from the windows destroyed below does not erase from the
  // vector being walked.
  std::vector<GlyphButton> old = std::move(Bars()[pw]);
  std::vector<GlyphButton> now;
  DocInfo* doc = view->doc;
  for (char** l = doc->links; l && *l; ++l) {
    GlyphButton g;
    const std::string href = Attr(*l, "HREF", 500);
    g.rel = Attr(*l, "REL", 100);
    if (href.empty() || g.rel.empty()) continue;
    const std::string src = Attr(*l, "SRC", 500);
    g.picture = src.empty() ? GlyphRelPicture(g.rel.c_str()) : 0;
    if (src.empty() && !g.picture) continue;
    if (!src.empty()) {
      // Asked of the image cache; the button shows it once it came.
      char* pic = PageResolveUrl(src.c_str(), doc);
      g.entry = ImageGet(nullptr, pic ? pic : src.c_str(), nullptr, view);
      myfree(pic);
    }
    const std::string title = Attr(*l, "TITLE", 120);
    g.target = Attr(*l, "TARGET", 40);
    g.tip = title.empty() ? g.rel : title;
    char* full = PageResolveUrl(href.c_str(), doc);
    g.url = full ? full : href;
    myfree(full);
    if (g.url.size() > 1000) g.url.resize(1000);
    // The button of the same REL is kept.
    for (auto it = old.begin(); it != old.end(); ++it)
      if (strcasecmp(it->rel.c_str(), g.rel.c_str()) == 0 && xvt_vobj_is_valid(it->win)) {
        g.win = it->win;
        // Taken out so that a second LINK of the same REL cannot claim this window and the loop
        // below does not destroy it.
        old.erase(it);
        break;
      }
    now.push_back(std::move(g));
  }
  for (GlyphButton& g : old)
    if (xvt_vobj_is_valid(g.win)) xvt_vobj_destroy(g.win);
  Bars()[pw] = std::move(now);
  // With the tool bar ending at 200, the buttons start at 202, 228, 254 and so on.
  int x = ToolbarRight(pw) + 2;
  for (GlyphButton& g : Bars()[pw]) {
    const XvtRect r{2, static_cast<short>(x), static_cast<short>(2 + kGlyphSize), static_cast<short>(x + kGlyphSize)};
    // Rebuilt entries start with arrived false, so even a picture already loaded gets one pass of
    // the idle task.
    if (g.entry) IdleTaskAdd(GlyphImagesIdle, nullptr);
    if (g.win) {
      xvt_vobj_move(g.win, &r);
      // A kept window still shows the previous page's button until it is repainted.
      xvt_dwin_invalidate_rect(g.win, nullptr);
    } else {
      g.win = xvt_win_create(W_NO_BORDER, &r, "", 0, pw->bar, WSF_NONE, GlyphEvent, DataOf(pw));
    }
    x += kGlyphStep;
  }
}

void ViewFreeGlyphs(PageWindow* pw) {
  auto it = Bars().find(pw);
  if (it == Bars().end()) return;
  // Same order as in the build: the list leaves the map before its windows go, since E_DESTROY
  // searches the map.
  std::vector<GlyphButton> list = std::move(it->second);
  Bars().erase(it);
  for (GlyphButton& g : list)
    if (xvt_vobj_is_valid(g.win)) xvt_vobj_destroy(g.win);
}

// Asking about an unknown window adds an empty list for it. The reference holds until
// ViewFreeGlyphs erases that entry.
const std::vector<GlyphButton>& PageWindowGlyphs(PageWindow* pw) { return Bars()[pw]; }

void GlyphImagesIdle(void*) {
  bool waiting = false;
  for (auto& entry : Bars())
    for (GlyphButton& g : entry.second) {
      if (!g.entry || g.arrived) continue;
      // A broken picture counts as arrived too; otherwise it would keep the idle task running for
      // good.
      if (g.entry->flags & (kEntryLoaded | kEntryBroken)) {
        g.arrived = true;
        if (xvt_vobj_is_valid(g.win)) xvt_dwin_invalidate_rect(g.win, nullptr);
      } else {
        waiting = true;
      }
    }
  if (!waiting) IdleTaskRemove(GlyphImagesIdle, nullptr);
}

void GlyphButtonClick(XvtWindow button) {
  PageWindow* pw = nullptr;
  GlyphButton* b = ButtonOf(button, &pw);
  if (!b || !pw || !pw->view) return;
  // Copied, because opening the page may rebuild the list that b points into.
  const std::string url = b->url;
  const bool blank = b->target == "_blank";
  View* view = pw->view;
  const char* referer = view->doc && view->doc->url ? view->doc->url : nullptr;
  // Other named targets are frames, which show in this window.
  if (blank) OpenURL(url.c_str(), view, kOpenNewWindow, kFetchBrowse, referer);
  else FollowURL(url.c_str(), view, referer);
}
