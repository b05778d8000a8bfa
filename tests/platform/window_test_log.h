// An event handler for window tests that writes every event it gets, one
// line each, naming the window by its data word: "2 down 7,9 b0 shift".
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_app.h"

namespace wlog {

// Turns window events into short text lines, so that a test can compare a whole sequence at once.
// Handler passes each event to Describe and appends the result to one list, which sits in an
// inline function's static and is therefore shared by every source file that includes this header.
// Take empties that list and Only filters a copy. Doc and Child open windows with Handler
// installed and the id as data word, and WindowTest starts each test with an empty log.
inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

// Every word brings its own leading space, so the result can follow a number directly and is empty
// when no key is held.
inline std::string Mods(bool shift, bool control, bool alt) {
  std::string s;
  if (shift) s += " shift";
  if (control) s += " ctrl";
  if (alt) s += " alt";
  return s;
}

// The id is read from the window while the event is being handled, which works even for E_DESTROY.
// Points print vertical first, as in "2 down 7,9 b0".
inline std::string Describe(XvtWindow w, const XvtEvent* e) {
  char b[160];
  const long id = static_cast<long>(xvt_vobj_get_data(w));
  // Set up for every event but read only in the mouse cases.
  const auto& m = e->v.mouse;
  const char* mouse = e->type == E_MOUSE_DOWN ? "down" : e->type == E_MOUSE_UP ? "up"
                      : e->type == E_MOUSE_DBL ? "dbl" : "move";
  switch (e->type) {
    case E_CREATE: std::snprintf(b, sizeof b, "%ld create", id); break;
    case E_DESTROY: std::snprintf(b, sizeof b, "%ld destroy", id); break;
    case E_CLOSE: std::snprintf(b, sizeof b, "%ld close", id); break;
    case E_FOCUS: std::snprintf(b, sizeof b, "%ld focus %s", id, e->v.focus.active ? "in" : "out"); break;
    case E_SIZE: std::snprintf(b, sizeof b, "%ld size %dx%d", id, e->v.size.width, e->v.size.height); break;
    case E_UPDATE: {
      const XvtRect& r = e->v.update.rct;
      std::snprintf(b, sizeof b, "%ld update %d,%d,%d,%d", id, r.top, r.left, r.bottom, r.right);
      break;
    }
    case E_MOUSE_DOWN:
    case E_MOUSE_UP:
    case E_MOUSE_DBL:
    case E_MOUSE_MOVE:
      // The temporary string from Mods lives until the whole statement ends, so its c_str() is
      // still valid while snprintf copies it.
      std::snprintf(b, sizeof b, "%ld %s %d,%d b%d%s", id, mouse, m.where.v, m.where.h, m.button,
                    Mods(m.shift, m.control, m.alt).c_str());
      break;
    case E_CHAR:
      std::snprintf(b, sizeof b, "%ld char %d%s", id, e->v.chr.ch,
                    Mods(e->v.chr.shift, e->v.chr.control, e->v.chr.alt).c_str());
      break;
    case E_VSCROLL:
    case E_HSCROLL:
      std::snprintf(b, sizeof b, "%ld %s %d %d", id, e->type == E_VSCROLL ? "vscroll" : "hscroll",
                    e->v.scroll.what, e->v.scroll.pos);
      break;
    case E_TIMER: std::snprintf(b, sizeof b, "%ld timer %ld", id, e->v.timer.id); break;
    case E_USER: std::snprintf(b, sizeof b, "%ld user %ld", id, e->v.user.id); break;
    // Types without a case are logged by number, so an unexpected event still upsets a comparison.
    default: std::snprintf(b, sizeof b, "%ld event %d", id, static_cast<int>(e->type)); break;
  }
  return b;
}

inline long Handler(XvtWindow w, XvtEvent* e) {
  Lines().push_back(Describe(w, e));
  return 0;
}

// The lines logged since the last call, and forgets them.
inline std::vector<std::string> Take() {
  std::vector<std::string> out;
  // The swap hands over the lines and leaves the shared list empty in one step.
  out.swap(Lines());
  return out;
}

// Only the lines whose event word (after the window id) is `kind`.
inline std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const size_t sp = l.find(' ');
    if (sp != std::string::npos && l.compare(sp + 1, kind.size(), kind) == 0) out.push_back(l);
  }
  return out;
}

// Vertical comes first: Rect(10, 10, 110, 210) is 100 high and 200 wide.
inline XvtRect Rect(short top, short left, short bottom, short right) {
  XvtRect r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

// Vertical first here too: Pt(7, 9) is 7 down and 9 across.
inline XvtPoint Pt(short v, short h) {
  XvtPoint p;
  p.v = v;
  p.h = h;
  return p;
}

// A document window in the task window's child area.
inline XvtWindow Doc(long id, XvtRect r = Rect(10, 10, 110, 210), unsigned long flags = WSF_SIZE | WSF_CLOSE) {
  return xvt_win_create(W_DOC, &r, "Doc", 0, xvt_test_app(), flags, Handler, id);
}

// A borderless child window of `parent`.
inline XvtWindow Child(XvtWindow parent, long id, XvtRect r = Rect(5, 5, 55, 105), unsigned long flags = 0) {
  return xvt_win_create(W_NO_BORDER, &r, "", 0, parent, flags, Handler, id);
}

// Every test starts from the application with nothing logged.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(xvt_test_app(), NULL_WIN);
    // Delivers whatever is still waiting, so that Take discards it now and it cannot turn up in
    // the test's own log.
    xvt_test_step();
    Take();
  }
};

}  // namespace wlog
