// The run-time message box: line breaking, measuring, layout, mnemonics and
// the modal run.
#include "shell/alert.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "resources/res.h"

namespace {

constexpr int kMaxButtons = 5;
// Stays clear of the other control ids: at most 5 buttons, 5 text lines and the icon use 1 to 11.
constexpr int kEditId = 100;
constexpr long kIconQuestion = 809;
constexpr long kIconInfo = 810;

// One flag per letter and digit: the mnemonics taken in the box being built.
bool usedMnemonic[36];
// The shown captions with their inserted "~", one per button number.
char mnemonicBuf[6][30];

// Maps a lower-case letter to 0 to 25 and a digit to 26 to 35, so 'c' is 2 and '7' is 33. Anything
// else is -1 and can't be a mnemonic; upper case must be lowered first.
int mnemonicSlot(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return -1;
}

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// What the running box and its builder share. It lives on MessageBoxBuild's stack and reaches
// MessageBoxEvent as the window's data; result stays 0 until an event sets it.
struct BoxResult {
  int result = 0;
  char* edit = nullptr;
  long editSize = 0;
};

XvtWinDefs lastDefs;
void (*progressHide)() = nullptr;
void (*progressShow)() = nullptr;

// Hides the progress window for the life of one box.
struct ProgressHidden {
  ProgressHidden() {
    if (progressHide) progressHide();
  }
  ~ProgressHidden() {
    if (progressShow) progressShow();
  }
  ProgressHidden(const ProgressHidden&) = delete;
  ProgressHidden& operator=(const ProgressHidden&) = delete;
};

// Width without trailing blanks and newlines. An empty line, a missing font or a negative
// measurement gives 0, so callers can take maxima without checking.
int textWidth(XvtFont font, const std::string& line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\n')) --n;
  if (n == 0 || !font) return 0;
  int w = xvt_font_get_text_width(font, line.data(), static_cast<int>(n));
  return w > 0 ? w : 0;
}

// Uses the fallback whenever the toolkit reports zero or less.
int metric(long attr, int fallback) {
  long v = xvt_vobj_get_attr(NULL_WIN, attr);
  return v > 0 ? static_cast<int>(v) : fallback;
}

// Must run before the window is destroyed, since it reads the field's title. It does nothing for a
// box without an edit field.
void copyEditText(XvtWindow dlg, BoxResult* r) {
  if (!r->edit || r->editSize <= 0) return;
  XvtWindow field = xvt_win_get_ctl(dlg, kEditId);
  if (field == NULL_WIN) return;
  xvt_vobj_get_title(field, r->edit, static_cast<int>(r->editSize));
}

// Keeps layout arithmetic, done in int, from wrapping when stored as short: 40000 becomes 32767.
short clamp16(int v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace


void MessageBoxResetMnemonics() { std::memset(usedMnemonic, 0, sizeof usedMnemonic); }

// Takes the first letter or digit not yet used in this box. If "Yes" took y, "Yes to all" becomes
// "Y~es to all". The result is either the caption itself or a static buffer that the next call
// with the same number overwrites.
const char* ButtonMnemonic(int number, const char* caption) {
  if (!caption) return "";
  // A caption that brings its own "~" is kept, but its letter is marked as taken so that later
  // captions avoid it.
  if (const char* tilde = std::strchr(caption, '~')) {
    int slot = mnemonicSlot(lowerAscii(static_cast<unsigned char>(tilde[1])));
    if (slot >= 0) usedMnemonic[slot] = true;
    return caption;
  }
  size_t len = std::strlen(caption);
  // At most 27 characters plus the "~" and the NUL make 29 bytes, which fits the 30 of a buffer.
  // Longer captions and numbers outside 0 to 5 are shown without a mnemonic.
  if (len >= 28 || number < 0 || number >= 6) return caption;
  for (size_t i = 0; i < len; ++i) {
    int slot = mnemonicSlot(lowerAscii(static_cast<unsigned char>(caption[i])));
    if (slot < 0 || usedMnemonic[slot]) continue;
    usedMnemonic[slot] = true;
    char* out = mnemonicBuf[number];
    std::memcpy(out, caption, i);
    out[i] = '~';
    // The extra byte in the count carries the NUL along.
    std::memcpy(out + i + 1, caption + i, len - i + 1);
    return out;
  }
  return caption;
}

// Resets the whole record first, so one XvtWinDef can be reused for control after control without
// keeping old flags or icons. The rectangle takes top and left before bottom and right.
void CtlDefText(XvtWinDef* def, int x, int y, int width, int height, const char* text, short id) {
  *def = XvtWinDef{};
  def->kind = WC_TEXT;
  def->rect = XvtRect{clamp16(y), clamp16(x), clamp16(y + height), clamp16(x + width)};
  def->text = text ? text : "";
  def->id = id;
}

void CtlDefButton(XvtWinDef* def, int x, int y, int width, int height, const char* caption, short id,
                  bool isDefault) {
  CtlDefText(def, x, y, width, height, caption, id);
  def->kind = WC_PUSHBUTTON;
  def->flags = isDefault ? CTL_FLAG_DEFAULT : 0;
}

// Makes up to four lines by the breaking rules and puts whatever is left in a fifth. A line ends
// at a newline, at a blank once it reaches 60 bytes, or at 100 bytes when it has no blank.
std::vector<std::string> MessageBoxSplitLines(const char* text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  size_t len = std::strlen(text);
  size_t pos = 0;
  while (lines.size() < 4 && pos < len) {
    size_t start = pos;
    size_t lastBlank = std::string::npos;
    for (size_t i = pos;; ++i) {
      if (i == len) {
        lines.emplace_back(text + start, len - start);
        pos = len;
        break;
      }
      char c = text[i];
      if (c == '\n') {
        lines.emplace_back(text + start, i - start);
        pos = i + 1;
        break;
      }
      if (c == ' ') lastBlank = i;
      // Breaks at the last blank seen: with blanks at 55 and 63, the line ends at 55 and the next
      // starts at 56. If the first blank comes at 70, the line ends there. The blank itself is
      // dropped.
      if (i - start >= 60 && lastBlank != std::string::npos) {
        lines.emplace_back(text + start, lastBlank - start);
        pos = lastBlank + 1;
        break;
      }
      // A hard cut inside a word; pos stays on the current character so that none is lost.
      if (i - start >= 100) {
        lines.emplace_back(text + start, i - start);
        pos = i;
        break;
      }
    }
  }
  // The fifth line takes the rest unbroken, with any newlines still in it.
  if (pos < len) lines.emplace_back(text + pos, len - pos);
  return lines;
}

long MessageBoxEvent(XvtWindow win, XvtEvent* ev) {
  auto* r = reinterpret_cast<BoxResult*>(xvt_vobj_get_data(win));
  switch (ev->type) {
    case E_CREATE:
      if (XvtWindow field = xvt_win_get_ctl(win, kEditId)) xvt_scr_set_focus_vobj(field);
      break;
    case E_CLOSE:
      if (r) {
        copyEditText(win, r);
        // The close box counts as button 2, the place of "Cancel" in PromptBox.
        r->result = 2;
      }
      xvt_vobj_destroy(win);
      break;
    case E_CONTROL:
      // Events from the edit field must not end the box; other controls end it with their id as
      // the result.
      if (ev->v.ctl.id == kEditId) break;
      if (r) {
        copyEditText(win, r);
        r->result = ev->v.ctl.id;
      }
      xvt_vobj_destroy(win);
      break;
    default:
      break;
  }
  return 0;
}

// Splits and measures the text, lays out the controls, then either asks the modal script or runs
// the dialog. Button ids are caption positions, so the result fits the caller's list even when the
// buttons are shown in another order.
int MessageBoxBuild(const char* title, const char* const captions[5], const char* text, char* edit,
                    long editSize) {
  MessageBoxResetMnemonics();
  std::string body = text ? text : "";
  if (!body.empty() && body.back() == '\n') body.pop_back();
  std::vector<std::string> lines = MessageBoxSplitLines(body.c_str());

  // Buttons in the order shown, each with its caption's position.
  struct Button {
    const char* caption;
    short id;
  };
  std::vector<Button> buttons;
  if (captions) {
    // Captions {null, A, B, null} show B first with id 3, then A with id 2; B, being first, is the
    // default.
    if (!captions[0] && captions[1] && captions[2] && !captions[3]) {
      buttons.push_back({captions[2], 3});
      buttons.push_back({captions[1], 2});
    } else {
      for (int i = 0; i < kMaxButtons && captions[i]; ++i) buttons.push_back({captions[i], static_cast<short>(i + 1)});
    }
  }
  if (!title) title = AppName();
  bool hasEdit = edit != nullptr && editSize > 0;

  // Measuring in the system font.
  XvtFont font = xvt_font_create();
  if (font) xvt_font_set_family(font, "system");
  int T = 0;
  for (const std::string& l : lines) T = std::max(T, textWidth(font, l));
  int B = 0;
  for (const Button& b : buttons) B = std::max(B, textWidth(font, b.caption));
  // Buttons all get the width of the widest caption plus padding.
  B += 20;
  if (font) xvt_font_destroy(font);

  int buttonH = metric(ATTR_BUTTON_HEIGHT, 24);
  int lineH = metric(ATTR_LINE_HEIGHT, 16);
  int editH = metric(ATTR_CTL_HEIGHT, 22);
  int screenH = metric(ATTR_SCREEN_HEIGHT, 768);
  int screenW = metric(ATTR_SCREEN_WIDTH, 1024);

  int n = static_cast<int>(buttons.size());
  int L = static_cast<int>(lines.size());
  // Never less than 42, the bottom of the icon. With 16-pixel lines, one line gives 42 and three
  // give 63.
  int textH = std::max(L * lineH + 15, 42);
  int boxH = buttonH + textH + 25 + (hasEdit ? editH + 10 : 0);
  // Text starts at 52 and is T + 10 wide, which leaves a right margin of 10.
  int needed = T + 72;
  int buttonsW = n * (B + 14) + 16;
  int shift = 0, gap = 0, boxW = buttonsW;
  // Spreads the buttons when the text is wider than they are. With T 300, B 60 and two buttons,
  // buttonsW is 164, needed 372 and gap 208: they start at 15 and 297, and the last ends at 357,
  // 15 from the edge. A single button is centred by shift instead.
  if (buttonsW < needed) {
    int diff = needed - buttonsW;
    if (n == 1)
      shift = diff / 2;
    else if (n > 1)
      gap = diff / (n - 1);
    boxW = needed;
  }
  int left = (screenW - boxW) / 2;
  int top = (screenH - boxH) / 3;

  XvtWinDefs defs;
  XvtWinDef box;
  box.kind = WD_MODAL;
  box.rect = XvtRect{clamp16(top), clamp16(left), clamp16(top + boxH), clamp16(left + boxW)};
  box.text = title;
  box.flags = WSF_CLOSE;
  defs.push_back(box);

  XvtWinDef d;
  // A single line is centred in the space beside the icon and level with its middle; several lines
  // run down from a fixed left edge.
  if (L == 1) {
    CtlDefText(&d, (boxW - T - 62) / 2 + 42, (32 - lineH) / 2 + 10, T + 10, lineH, lines[0].c_str(),
               static_cast<short>(n + 1));
    defs.push_back(d);
  } else {
    for (int i = 0; i < L; ++i) {
      CtlDefText(&d, 52, i * lineH + 15, T + 10, lineH, lines[i].c_str(), static_cast<short>(n + 1 + i));
      defs.push_back(d);
    }
  }
  int buttonTop = textH + 10;
  if (hasEdit) {
    int editLeft = shift + 15;
    // The right edge of the last button, so that the field spans the button row. The buttons then
    // move down by editH + 10, the amount boxH has already grown by.
    int lastRight = (B + gap + 14) * (n > 0 ? n - 1 : 0) + shift + 15 + (n > 0 ? B : 0);
    d = XvtWinDef{};
    d.kind = WC_EDIT;
    d.rect = XvtRect{clamp16(textH + 10), clamp16(editLeft), clamp16(textH + 10 + editH),
                     clamp16(std::max(lastRight, editLeft + B))};
    d.text = edit;
    d.id = kEditId;
    defs.push_back(d);
    buttonTop += editH + 10;
  }
  for (int j = 0; j < n; ++j) {
    CtlDefButton(&d, (B + gap + 14) * j + shift + 15, buttonTop, B, buttonH,
                 ButtonMnemonic(buttons[j].id, buttons[j].caption), buttons[j].id, j == 0);
    defs.push_back(d);
  }
  d = XvtWinDef{};
  d.kind = WC_ICON;
  d.rect = XvtRect{10, 10, 42, 42};
  d.id = static_cast<short>(n + L + 1);
  d.icon = static_cast<short>(hasEdit ? kIconQuestion : kIconInfo);
  defs.push_back(d);
  // The end mark: xvt_dlg_create_def gets a bare pointer and no count.
  defs.push_back(XvtWinDef{});
  lastDefs = defs;

  // Declared before the script and dialog paths part, so each return below brings the progress
  // window back.
  ProgressHidden hidden;
  xvt_dm_before_ask();
  BoxResult r;
  r.edit = hasEdit ? edit : nullptr;
  r.editSize = hasEdit ? editSize : 0;
  if (XvtModalScript script = xvt_dm_get_script()) {
    // The scripted user: answers with a button's number, 0 for the close box.
    XvtModalBox mb;
    mb.kind = XvtBoxKind::Ask;
    mb.title = title;
    mb.text = body.c_str();
    for (int j = 0; j < n && j < 3; ++j) mb.buttons[j] = buttons[j].caption;
    mb.nbuttons = std::min(n, 3);
    mb.edit_text = r.edit;
    mb.edit_size = r.editSize;
    int a = script(mb);
    if (a <= 0) return 2;
    // Only an id that is in this box is accepted; a positive answer matching no button returns 0,
    // as for a box that couldn't be shown.
    for (const Button& b : buttons)
      if (b.id == a) return a;
    return 0;
  }
  // The event handler writes through the address of r, so r must outlive the dialog, and its
  // result is read only after this call returns.
  if (xvt_dlg_create_def(defs.data(), 0, MessageBoxEvent, reinterpret_cast<XvtData>(&r)) == NULL_WIN)
    return 0;
  return r.result;
}

const XvtWinDefs& MessageBoxLastDefs() { return lastDefs; }

void MessageBoxSetProgressHooks(void (*hide)(), void (*show)()) {
  progressHide = hide;
  progressShow = show;
}

void MessageBoxHidingProgress(const std::function<void()>& box) {
  ProgressHidden hidden;
  if (box) box();
}

int AlertBox(const char* title, const char* c1, const char* c2, const char* c3, const char* c4,
             const char* c5, const char* fmt, ...) {
  char text[401];
  text[0] = '\0';
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
  }
  const char* captions[5] = {c1, c2, c3, c4, c5};
  return MessageBoxBuild(title, captions, text, nullptr, 0);
}

// Each caption needs its own buffer because all are in use until the box ends. An id without an
// entry acts like 0: a null title becomes the application name, a null caption normally ends the
// list. The arguments must match the format stored in the string table.
int AlertBoxRes(long title, long c1, long c2, long c3, long c4, long c5, long fmt, ...) {
  char titleBuf[81];
  char capBuf[5][41];
  char fmtBuf[201];
  char text[601];
  const char* t = title ? xvt_res_get_str(title, titleBuf, sizeof titleBuf) : nullptr;
  long ids[5] = {c1, c2, c3, c4, c5};
  const char* captions[5] = {};
  for (int i = 0; i < 5; ++i)
    captions[i] = ids[i] ? xvt_res_get_str(ids[i], capBuf[i], sizeof capBuf[i]) : nullptr;
  text[0] = '\0';
  if (fmt && xvt_res_get_str(fmt, fmtBuf, sizeof fmtBuf)) {
    va_list ap;
    va_start(ap, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(text, sizeof text, fmtBuf, ap);
#pragma GCC diagnostic pop
    va_end(ap);
  }
  return MessageBoxBuild(t, captions, text, nullptr, 0);
}

char* PromptBox(const char* title, const char* message, char* buf, long size) {
  if (!buf || size <= 0) return nullptr;
  const char* captions[5] = {"OK", "Cancel", nullptr, nullptr, nullptr};
  int r = MessageBoxBuild(title, captions, message, buf, size);
  // Guarantees a NUL whatever length the field's text had.
  buf[size - 1] = '\0';
  if (r == 1) return buf;
  // Needed because MessageBoxEvent copies the field for every button and for the close box, so
  // after a cancel the buffer may hold what was typed.
  buf[0] = '\0';
  return nullptr;
}
