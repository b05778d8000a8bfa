// The native controls of a browsed form's fields: made from their tag items
// with the toolkit's measures, moved with the page, drawn as pictures in a
// printed view and destroyed with their objects.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/form_paste.h"
#include "forms/forms.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_wdef.h"
#include "platform/toolkit/xvt_win.h"
#include "view/position.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Turns the tag items of form fields into native controls and pairs each control with an inline
// object held by the form's vpara. FormControlCreate picks a path by kind, takes sizes from the
// shared font and control measures, makes the control parked out of sight and registers it;
// FormControlPlace later moves it to where layout put its object. In a printed view the same call
// makes a picture of the matching control in a view on the screen. The option and text readers
// work on the markup alone, so submitting and restoring can use them too. FormsInstallViewHooks
// must run before the view code can reach these functions through its hooks.
constexpr int kAttrBuf = 400;
// The left and top of a control not yet placed or out of reach. It leaves room in a 16-bit
// rectangle for the size: a control 200 wide runs from -16000 to -15800.
constexpr int kParked = -16000;

// Holds good values only while `measured` is true, so read it through FormControlMetrics.
FormMetrics metrics;
bool measured = false;

// The cast matters where char is signed: a byte above 127 would otherwise compare as a negative
// number.
bool IsItem(const char* p) { return p && static_cast<unsigned char>(*p) == kTagByte; }

// The text of an attribute, or `fallback` when the tag has none.
std::string AttrOr(const char* item, const char* name, const char* fallback) {
  char buf[kAttrBuf];
  if (html_item_attr(item, buf, sizeof buf, name)) return buf;
  return fallback ? fallback : "";
}

// Only the result of the lookup counts and the value read is dropped, so a small buffer will do.
// Used for attributes that act by being there, such as CHECKED.
bool HasAttr(const char* item, const char* name) {
  char buf[8];
  return html_item_attr(item, buf, sizeof buf, name) != 0;
}

// The fallback serves both a missing attribute and one that does not start with a number. Trailing
// text is ignored and large numbers are cut, so "12abc" gives 12 and "99999" gives 32767; the
// limit keeps the size sums made from it small.
int AttrInt(const char* item, const char* name, int fallback) {
  char buf[kAttrBuf];
  if (!html_item_attr(item, buf, sizeof buf, name)) return fallback;
  char* end = nullptr;
  const long v = std::strtol(buf, &end, 10);
  if (end == buf) return fallback;
  return static_cast<int>(std::clamp<long>(v, -32767, 32767));
}

// Measures with a temporary font that is destroyed before returning. Each of the out pointers may
// be null when the caller has no use for that measure. The width of "n" stands for that of an
// average character.
void MeasureFont(const char* family, int points, int* line, int* ascent, int* nWidth) {
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, family);
  xvt_font_set_size(f, points);
  int leading = 0, asc = 0, desc = 0;
  xvt_font_get_metrics(f, &leading, &asc, &desc);
  if (line) *line = leading + asc + desc;
  if (ascent) *ascent = asc;
  if (nWidth) *nWidth = xvt_font_get_text_width(f, "n", 1);
  xvt_font_destroy(f);
}

// The end of the text of the paragraph an item lies in.
const char* TextEnd(const vpara* vp) {
  // Points one past the last character. It is null when there is no text, which FormOptionList and
  // TextAreaFill take as nothing to read.
  return vp && vp->para && vp->para->text ? vp->para->text + vp->para->length : nullptr;
}

// Ids count up from 1000 for each top window. At INT16_MAX the counter stays put, so later
// controls share that id instead of wrapping to a negative one. A view without a top state gets
// 1000 each time.
int16_t NextControlId(View* view) {
  TopWindowState* top = view->topState;
  if (!top) return 1000;
  if (top->nextControlId < 1000) top->nextControlId = 1000;
  const int16_t id = top->nextControlId;
  if (top->nextControlId < INT16_MAX) ++top->nextControlId;
  return id;
}

// Makes the control at the parked position, so it does not show at a wrong place before
// FormControlPlace moves it. Width and height are raised to at least 1. The form's vpara travels
// with the control as its data; the caller must test the result for null.
XvtWindow MakeControl(View* view, vpara* formVp, short type, int width, int height, const std::string& text,
                      uint32_t flags, int16_t id) {
  XvtWinDef def;
  def.kind = type;
  def.rect.left = kParked;
  def.rect.top = kParked;
  def.rect.right = static_cast<short>(kParked + std::max(1, width));
  def.rect.bottom = static_cast<short>(kParked + std::max(1, height));
  def.text = text;
  def.id = id;
  def.flags = flags;
  return xvt_ctl_create_def(&def, view->win, reinterpret_cast<XvtData>(formVp));
}

XvtFont SystemFont(int points) {
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, "system");
  xvt_font_set_size(f, points);
  return f;
}

// The colours of a page as a control takes them; false for "none".
bool PageColour(int32_t c, XvtColor* out) {
  // A negative number is how a page says it has no such colour. `out` is then left alone, so the
  // caller's default stands.
  if (c < 0 || c > 0xFFFFFF) return false;
  *out = static_cast<XvtColor>(c);
  return true;
}

// Shared by TEXTAREA and by text fields whose SIZE has two numbers. The size comes from the
// Courier measures: with an "n" of 7 pixels and a scroll bar of 16, 18 columns give 18 * 7 + 12 +
// 16 = 154 pixels.
InlineObject* MakeTextArea(View* view, vpara* formVp, vpara* tagVp, const char* item, const char* name,
                           int cols, int rows, bool wrap, const std::string& text) {
  const FormMetrics& m = FormControlMetrics();
  const int width = cols * m.courierN + 12 + m.scrollBarWidth;
  const int height = rows * m.courierLine + 10 + m.scrollBarWidth;
  const int16_t id = NextControlId(view);
  XvtWindow ctl = MakeControl(view, formVp, WC_TEXTEDIT, width, height, text, 0, id);
  if (!ctl) return nullptr;
  xvt_ctl_set_word_wrap(ctl, wrap);
  XvtFont f = xvt_font_create();
  xvt_font_set_family(f, "Courier");
  xvt_font_set_size(f, 12);
  xvt_ctl_set_font(ctl, f);
  xvt_font_destroy(f);
  XvtColor fore = 0, back = 0xFFFFFF;
  DocInfo* doc = view->doc;
  // The sum, unlike ||, calls PageColour for both colours; a short circuit would leave the
  // background unread whenever the text colour is set. If the page gives only one of them, the
  // other stays black or white.
  if (doc && PageColour(doc->textColor, &fore) + PageColour(doc->bgColor, &back) > 0)
    xvt_ctl_set_colors(ctl, fore, back);
  InlineObject* obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, width, height, m.systemAscent + 8, 0,
                                      name, nullptr, kObjTextArea, nullptr, tagVp, item);
  // Without an object nothing would track the control or destroy it later, so it goes at once. The
  // other makers do the same.
  if (!obj) xvt_vobj_destroy(ctl);
  return obj;
}

// Splits text at CR, LF or CRLF into the lines a text edit holds.
std::string NormaliseLines(const std::string& s) {
  // "a\r\nb\rc" becomes "a\nb\nc"; a lone LF passes through unchanged.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      // Steps over the LF of a CRLF pair, which would otherwise add an empty line.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Builds the list from the OPTION items that follow the tag, and makes a drop-down or an open list
// box depending on SIZE and MULTIPLE.
InlineObject* MakeSelect(View* view, vpara* formVp, vpara* tagVp, const char* item, const char* name) {
  const FormMetrics& m = FormControlMetrics();
  const int size = std::max(1, AttrInt(item, "SIZE", 1));
  const bool multiple = HasAttr(item, "MULTIPLE");
  bool hasValues = false;
  const std::vector<FormOption> rows = FormOptionList(item, TextEnd(tagVp), &hasValues);
  size_t longest = 0;
  // An option counts for at most 75 characters, so one long text cannot stretch the control
  // without limit. The row itself keeps its full text.
  for (const FormOption& r : rows) longest = std::max(longest, std::min<size_t>(r.text.size(), 75));
  // With a longest text of 10, an "n" of 6 pixels and a scroll bar of 16, this gives 13 * 6 + 16 +
  // 20 = 114.
  const int width = static_cast<int>(longest + 3) * m.systemN + m.scrollBarWidth + 20;
  // MULTIPLE needs an open list even at SIZE 1, since a drop-down shows a single choice.
  const bool dropDown = size == 1 && !multiple;
  int height = m.controlHeight;
  if (!dropDown) {
    // A one-row list box shows two rows (one and a half with 23-pixel
    // rows); a two-row one two and a half.
    double shown = size;
    if (size == 1) shown = m.listRowHeight == 23 ? 1.5 : 2;
    else if (size == 2 && m.listRowHeight != 23) shown = 2.5;
    // SIZE 2 with 16-pixel rows gives 2.5 * 16 = 40 plus the frame; with 23-pixel rows it stays at
    // two rows, 46 plus the frame.
    height = static_cast<int>(shown * m.listRowHeight) + m.listFrame;
  }
  const int16_t id = NextControlId(view);
  XvtWindow ctl = MakeControl(view, formVp, dropDown ? WC_LISTBUTTON : WC_LBOX, width, height, "",
                              multiple ? CTL_FLAG_MULTIPLE : 0, id);
  if (!ctl) return nullptr;
  XvtFont f = SystemFont(10);
  xvt_ctl_set_font(ctl, f);
  xvt_font_destroy(f);
  // Rows go in at the end in tag order, so a row number in the control is also the index in
  // FormOptionList. Submitting and restoring a SELECT depend on that match; sorting or leaving out
  // rows here would pair texts with the wrong values.
  for (const FormOption& r : rows) xvt_list_add(ctl, -1, r.text.c_str());
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) xvt_list_set_sel(ctl, static_cast<int>(i), true);
  // A drop-down without a SELECTED option starts on its first row, while an open list may start
  // with nothing chosen.
  if (dropDown && !rows.empty() && xvt_list_get_sel_index(ctl) < 0) xvt_list_set_sel(ctl, 0, true);
  InlineObject* obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, width, height, m.systemAscent + 8, 0,
                                      name, nullptr, kObjSelect, nullptr, tagVp, item);
  if (!obj) xvt_vobj_destroy(ctl);
  return obj;
}

}  // namespace

// Measures on the first call and returns the same shared record afterwards. A caller that holds
// the reference sees new numbers once the measures have been reset and taken again.
const FormMetrics& FormControlMetrics() {
  if (measured) return metrics;
  measured = true;
  metrics.radioSize = xvt_ctl_get_metric(XVT_CTLM_RADIO);
  metrics.checkboxSize = xvt_ctl_get_metric(XVT_CTLM_CHECKBOX);
  metrics.controlHeight = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HEIGHT));
  metrics.listRowHeight = xvt_ctl_get_metric(XVT_CTLM_LIST_ROW);
  metrics.listFrame = xvt_ctl_get_metric(XVT_CTLM_LIST_FRAME);
  metrics.scrollBarWidth = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SBAR_WIDTH));
  MeasureFont("system", 10, nullptr, &metrics.systemAscent, &metrics.systemN);
  MeasureFont("Courier", 12, &metrics.courierLine, nullptr, &metrics.courierN);
  return metrics;
}

// Only drops the flag; the next call of FormControlMetrics measures again. Controls already made
// keep their size.
void FormControlMetricsReset() { measured = false; }

// Starts with `vp` itself, so a form's own vpara gives that same vpara back. Climbing the parents
// finds the innermost form, or null when there is none.
vpara* FormOf(vpara* vp) {
  for (; vp; vp = vp->parent)
    if (vp->para && vp->para->code == TAG_FORM) return vp;
  return nullptr;
}

InlineObjectKind FormControlKindOf(const char* item) { return FormFieldKindOf(item); }

// Reads the options straight from the markup and needs no control, so the same rows can be rebuilt
// when a form is created, submitted or restored. `hasValues` may be null; it becomes true as soon
// as one option has a VALUE. A null `end` or a pointer that is not at an item gives no rows.
std::vector<FormOption> FormOptionList(const char* item, const char* end, bool* hasValues) {
  std::vector<FormOption> rows;
  if (hasValues) *hasValues = false;
  if (!IsItem(item) || !end) return rows;
  auto isEndOf = [](const char* p, int code) {
    // In an end item the byte at index 4 tells which tag is being ended. The length is tested
    // first so that this byte is there to read.
    return html_item_code(p) == TAG_END && html_item_attr_len(p) >= 1 && static_cast<unsigned char>(p[4]) == code;
  };
  // The first OPTION, or the end of the SELECT.
  const char* p = item + html_item_len(item);
  // Items are stepped over by their whole length, since their inner bytes must not be read as
  // text. Stopping at the end of the SELECT keeps an empty one from taking the options of a later
  // SELECT.
  while (p < end && *p && !(IsItem(p) && (html_item_code(p) == TAG_OPTION || isEndOf(p, TAG_SELECT))))
    p += IsItem(p) ? html_item_len(p) : 1;
  // Each turn takes one option. The list ends at the first thing that is not an OPTION item, such
  // as the end of the SELECT.
  while (p < end && *p && IsItem(p) && html_item_code(p) == TAG_OPTION) {
    FormOption row;
    char buf[kAttrBuf];
    if (html_item_attr(p, buf, sizeof buf, "VALUE")) {
      // Kept apart from the text because an option without VALUE submits its shown text, and an
      // empty `value` alone could not tell the cases apart.
      row.hasValue = true;
      row.value = buf;
      if (hasValues) *hasValues = true;
    }
    row.selected = HasAttr(p, "SELECTED");
    p += html_item_len(p);
    // White space and items other than OPTION and end items are skipped.
    while (p < end && *p) {
      if (IsItem(p)) {
        const int c = html_item_code(p);
        // Stopping at an end item lets an option without text become an empty row instead of
        // taking text that follows it.
        if (c == TAG_OPTION || c == TAG_END) break;
        p += html_item_len(p);
      } else if (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
      } else {
        break;
      }
    }
    // The text runs to the next item of whatever kind. Line breaks and tabs become spaces one for
    // one and trailing spaces are dropped, so "New\nYork  " gives "New York".
    while (p < end && *p && !IsItem(p)) {
      const unsigned char c = static_cast<unsigned char>(*p++);
      row.text += std::isspace(c) ? ' ' : static_cast<char>(c);
    }
    while (!row.text.empty() && row.text.back() == ' ') row.text.pop_back();
    rows.push_back(std::move(row));
    // An end of OPTION before the next row is passed over.
    if (p < end && IsItem(p) && isEndOf(p, TAG_OPTION)) p += html_item_len(p);
  }
  return rows;
}

// Takes the plain text between the tag and the next item, with its line ends made uniform. An item
// right after the tag gives an empty string.
std::string TextAreaFill(const char* item, const char* end) {
  std::string s;
  if (!IsItem(item) || !end) return s;
  for (const char* p = item + html_item_len(item); p < end && *p && !IsItem(p); ++p) s += *p;
  return NormaliseLines(s);
}

// Reads MIN, MAX and VALUE in that order, each default resting on the ones before. Without VALUE
// the thumb starts in the middle: 10 to 20 gives 15. A VALUE outside the range moves to the nearer
// end, so 50 becomes 20.
void FormRangeSetup(XvtWindow control, const char* item) {
  if (!control || !item) return;
  const int min = AttrInt(item, "MIN", 0);
  int max = AttrInt(item, "MAX", 0);
  // An empty or reversed range becomes one step wide: MIN 5 with MAX 3 gives 5 to 6. The clamp
  // below requires min not to exceed max.
  if (min >= max) max = min + 1;
  int value = AttrInt(item, "VALUE", min + (max - min) / 2);
  value = std::clamp(value, min, max);
  // A thumb of one step, so that every value from MIN to MAX can be had.
  xvt_ctl_sbar_set_proportion(control, 1);
  xvt_ctl_sbar_set_range(control, min, max);
  xvt_ctl_sbar_set_pos(control, value);
}

// Returns null when the tag lies in no form, the kind is not handled here or the control cannot be
// made. The object is added to the form's vpara, while `tagVp` and `item` record where its tag
// stands. `noLoad` matters only to image inputs.
InlineObject* FormControlCreate(View* view, vpara* tagVp, const char* item, InlineObjectKind kind,
                                const char* name, const char* value, bool noLoad) {
  if (!view || !tagVp || !IsItem(item)) return nullptr;
  vpara* formVp = FormOf(tagVp);
  if (!formVp) return nullptr;
  // Native controls are not made for paper. An image input goes on to the switch, as its image can
  // be created for a printed view too.
  if ((view->layoutFlags & kLayoutPrintMode) && kind != kObjImageInput)
    return FormControlPicture(view, formVp, item, kind, name, value, tagVp);
  const FormMetrics& m = FormControlMetrics();
  if (!name) name = "";
  InlineObject* obj = nullptr;
  switch (kind) {
    case kObjTextArea: {
      const int cols = std::max(4, AttrInt(item, "COLS", 18));
      const int rows = std::max(1, AttrInt(item, "ROWS", 1));
      const std::string wrap = AttrOr(item, "WRAP", "");
      // Only these two values turn wrapping on; another value, or no WRAP at all, leaves it off.
      const bool wraps = mystricmp(wrap.c_str(), "ON") == 0 || mystricmp(wrap.c_str(), "Physical") == 0;
      obj = MakeTextArea(view, formVp, tagVp, item, name, cols, rows, wraps, TextAreaFill(item, TextEnd(tagVp)));
      break;
    }
    case kObjSelect:
      obj = MakeSelect(view, formVp, tagVp, item, name);
      break;
    case kObjRadio:
    case kObjCheckbox: {
      const int side = kind == kObjRadio ? m.radioSize : m.checkboxSize;
      const int16_t id = NextControlId(view);
      XvtWindow ctl = MakeControl(view, formVp, kind == kObjRadio ? WC_RADIOBUTTON : WC_CHECKBOX, side, side, "",
                                  HasAttr(item, "CHECKED") ? CTL_FLAG_CHECKED : 0, id);
      if (!ctl) return nullptr;
      // Radio buttons and check boxes register their value, since those of one group share a name
      // and FormFindControlByName tells them apart by it.
      obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, side, side,
                            m.systemAscent + (kind == kObjRadio ? 1 : 3), 0, name, value, kind, nullptr, tagVp, item);
      if (!obj) xvt_vobj_destroy(ctl);
      break;
    }
    case kObjText:
    case kObjPassword: {
      char size[kAttrBuf];
      int chars = 20, rows = 0;
      if (html_item_attr(item, size, sizeof size, "SIZE")) {
        int a = 0, b = 0;
        // "30" sets only the characters, "30,4" sets 30 columns and 4 rows, and text without a
        // leading number leaves the default of 20.
        const int n = std::sscanf(size, "%d,%d", &a, &b);
        if (n >= 1) chars = a;
        if (n == 2) rows = b;
      }
      const std::string text = AttrOr(item, "VALUE", "");
      // A password field stays a single line even with two numbers in SIZE; only the first then
      // counts.
      if (rows > 0 && kind == kObjText) {
        // Two numbers make a text area of that many columns and rows.
        obj = MakeTextArea(view, formVp, tagVp, item, name, std::max(4, chars), std::max(1, rows), false,
                           NormaliseLines(text));
        break;
      }
      chars = std::max(1, chars);
      // The default of 20 characters with an "n" of 6 pixels makes 20 * 6 + 16 = 136.
      const int width = chars * m.systemN + 16;
      const int16_t id = NextControlId(view);
      XvtWindow ctl = MakeControl(view, formVp, WC_EDIT, width, m.controlHeight, text,
                                  kind == kObjPassword ? CTL_FLAG_PASSWORD : 0, id);
      if (!ctl) return nullptr;
      XvtFont f = SystemFont(10);
      xvt_ctl_set_font(ctl, f);
      xvt_font_destroy(f);
      // A missing or negative MAXLENGTH is registered as 0.
      obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, width, m.controlHeight, m.systemAscent + 8,
                            std::max(0, AttrInt(item, "MAXLENGTH", 0)), name, nullptr, kind, nullptr, tagVp, item);
      if (!obj) xvt_vobj_destroy(ctl);
      break;
    }
    case kObjSubmit:
    case kObjReset: {
      const std::string label = value && *value ? value : kind == kObjSubmit ? "Submit" : "Reset";
      // Counted before "~" is doubled, because the doubled mark shows as one character: "A~B" is
      // measured as three.
      const int width = 10 + static_cast<int>(label.size()) * m.systemN;
      const int16_t id = NextControlId(view);
      // A "~" in a label is a plain character, not a mnemonic mark.
      std::string shown;
      for (char c : label) shown += c == '~' ? std::string("~~") : std::string(1, c);
      XvtWindow ctl = MakeControl(view, formVp, WC_PUSHBUTTON, width, m.controlHeight, shown, 0, id);
      if (!ctl) return nullptr;
      XvtFont f = SystemFont(10);
      xvt_ctl_set_font(ctl, f);
      xvt_font_destroy(f);
      obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, width, m.controlHeight, m.systemAscent + 8, 0,
                            name, value, kind, nullptr, tagVp, item);
      if (!obj) xvt_vobj_destroy(ctl);
      break;
    }
    case kObjImageInput: {
      char src[kAttrBuf];
      std::string url;
      if (html_item_attr(item, src, sizeof src, "SRC")) {
        std::string frag;
        DocInfo* doc = view->doc;
        // A relative SRC is resolved against the page's base address and its own URL. Without a
        // SRC the image is created with an empty URL, so the field still has its object.
        url = UrlResolveString(src, doc && doc->url ? doc->url : "", doc ? doc->baseHref : nullptr, &frag);
      }
      obj = InlineImageCreate(view, formVp, item, url.c_str(), name, kObjImageInput, noLoad, tagVp);
      break;
    }
    case kObjHidden:
      // A hidden field has no window and no size, but it needs an object so that its value is
      // submitted in its place among the others.
      obj = InlineObjectAdd(view, formVp, NULL_WIN, 0, -1, -1, 0, 0, 0, 0, name, value, kObjHidden, nullptr, tagVp,
                            item);
      break;
    case kObjRange: {
      const int16_t id = NextControlId(view);
      XvtWindow ctl = MakeControl(view, formVp, WC_HSCROLL, 120, m.scrollBarWidth, "", 0, id);
      if (!ctl) return nullptr;
      // The range and thumb are set before the object is registered, so a found range field is
      // always ready to be read.
      FormRangeSetup(ctl, item);
      obj = InlineObjectAdd(view, formVp, ctl, id, kParked, kParked, 120, m.scrollBarWidth, m.systemAscent + 8, 0,
                            name, nullptr, kObjRange, nullptr, tagVp, item);
      if (!obj) xvt_vobj_destroy(ctl);
      break;
    }
    default:
      return nullptr;
  }
  // Objects without a window, such as hidden fields, have nothing to disable.
  if (obj && obj->nativeControl && HasAttr(item, "DISABLED")) xvt_vobj_set_enabled(obj->nativeControl, false);
  if (obj) obj->flags |= kObjNew;
  return obj;
}

// An offset counts within one paragraph and a form may span several, so the paragraph must match
// as well. The result points into the form's object array and must not be kept across changes to
// that array.
InlineObject* FormFindControlAt(vpara* vp, int32_t offset) {
  if (!vp) return nullptr;
  vpara* form = FormOf(vp);
  if (!form) return nullptr;
  for (int i = 0; i < form->objectCount; ++i) {
    InlineObject& o = form->objects[i];
    if (o.offset == offset && o.para == vp->para) return &o;
  }
  return nullptr;
}

// Returns the first match in object order. For an inline image `vp` itself is searched; other
// kinds search the form around it. A picture in a printed view answers to the kind it shows, and a
// search for a text field also accepts a text area, since SIZE can turn one into the other.
InlineObject* FormFindControlByName(vpara* vp, InlineObjectKind kind, const char* name, const char* value) {
  vpara* form = kind == kObjImage ? vp : FormOf(vp);
  if (!form) return nullptr;
  for (int i = 0; i < form->objectCount; ++i) {
    InlineObject& o = form->objects[i];
    const bool kindOk = o.kind == kind || kind == kObjAnyKind || (o.kind == kObjPicture && o.shownKind == kind) ||
                        (kind == kObjText && o.kind == kObjTextArea);
    if (!kindOk) continue;
    // A missing name and an empty one count as the same; otherwise the comparison minds upper and
    // lower case.
    const bool nameOk = std::strcmp(name ? name : "", o.name ? o.name : "") == 0;
    if (!nameOk) continue;
    const InlineObjectKind k = o.kind == kObjPicture ? o.shownKind : o.kind;
    // The value decides only when both sides have one, so a caller that passes null gets the first
    // button of that name.
    if ((k == kObjRadio || k == kObjCheckbox) && value && o.value && std::strcmp(value, o.value) != 0) continue;
    if (k == kObjSubmit || k == kObjReset) {
      // Push buttons are matched strictly: same paragraph, and a value on both sides that is
      // equal.
      if (o.para != vp->para || !value || !o.value || std::strcmp(value, o.value) != 0) continue;
    }
    return &o;
  }
  return nullptr;
}

// Turns page coordinates into window coordinates by taking off the scroll position. With y 500,
// vspace 2 and scrollY 300 the control's top is 202.
void FormControlPlace(View* view, InlineObject* obj, int32_t scrollY, int32_t scrollX) {
  (void)view;
  if (!obj || !obj->nativeControl) return;
  switch (obj->kind) {
    // These kinds are not positioned as native controls, so they are left alone even if a window
    // is attached.
    case kObjImageInput: case kObjImage: case kObjMarquee: case kObjPicture: case kObjHidden: case kObjSpacer:
      return;
    default:
      break;
  }
  // The sums use 64 bits because a far position on a long page less the scroll offset could
  // overflow 32.
  int64_t top = int64_t{obj->y} + obj->vspace - scrollY;
  int64_t left = int64_t{obj->x} + obj->hspace - scrollX;
  // The object's box includes its spacing on both sides and the control fills what is left: height
  // 30 with vspace 2 gives 26.
  const int64_t height = int64_t{obj->height} - 2 * obj->vspace;
  const int64_t width = int64_t{obj->width} - 2 * obj->hspace;
  // Beyond the reach of a window's coordinates the control is parked.
  if (top > 16000 || top < -16000) top = kParked;
  if (left > 16000 || left < -16000) left = kParked;
  XvtRect r;
  r.top = static_cast<short>(top);
  r.left = static_cast<short>(left);
  // Only the start was limited above, so a large size can still pass the 16-bit range: 15990 plus
  // 20000 is cut to 32767.
  r.bottom = static_cast<short>(std::clamp<int64_t>(top + height, -32767, 32767));
  r.right = static_cast<short>(std::clamp<int64_t>(left + width, -32767, 32767));
  xvt_vobj_move(obj->nativeControl, &r);
}

// The validity test passes over a handle whose window is already gone, so it is not destroyed
// twice.
void FormControlDestroy(XvtWindow control, InlineObjectKind kind) {
  (void)kind;  // a text area is one control here: its text goes with it
  if (control && xvt_vobj_is_valid(control)) xvt_vobj_destroy(control);
}

// Draws the control as it stands on the screen, with what the reader typed or chose. It returns
// null when no other view shows the same page with a native control for this tag.
InlineObject* FormControlPicture(View* view, vpara* formVp, const char* item, InlineObjectKind kind,
                                 const char* name, const char* value, vpara* tagVp) {
  if (!view || !formVp || !tagVp || !tagVp->para || !view->doc) return nullptr;
  // Paragraph and offset together identify the tag in every view of the page, as the views share
  // the paragraph.
  const int32_t offset = static_cast<int32_t>(item - tagVp->para->text);
  // The live field at the same tag in a view of the page on the screen.
  InlineObject* live = nullptr;
  for (View* v = view->doc->views; v && !live; v = v->nextView) {
    // Skips this view, other printed views, which hold pictures instead of controls, and views
    // that have no layout yet.
    if (v == view || (v->layoutFlags & kLayoutPrintMode) || !v->vparaRoot) continue;
    vpara* src = ViewFindVpara(v, nullptr, tagVp->para->id);
    if (src && src->para == tagVp->para) live = FormFindControlAt(src, offset);
  }
  if (!live || !live->nativeControl) return nullptr;
  // A scale of zero would give an empty picture, so at least 1 is used.
  const int sx = std::max<int>(1, view->printScaleX), sy = std::max<int>(1, view->printScaleY);
  XvtImage picture = xvt_ctl_render_image(live->nativeControl, sx, sy);
  if (!picture) return nullptr;
  // The trimmed screen size is multiplied by the printer scale: a field 136 wide at scale 2 gets
  // (136 - 6) * 2 = 260.
  InlineObject* obj = InlineObjectAdd(view, formVp, NULL_WIN, 0, kParked, kParked, (live->width - 6) * sx,
                                      (live->height - 6) * sy, (live->ascent - 3) * sy, live->maxLength, name,
                                      nullptr, kObjPicture, nullptr, tagVp, item);
  if (!obj) {
    xvt_image_destroy(picture);
    return nullptr;
  }
  // The object's own kind is kObjPicture; this keeps the field's kind so that
  // FormFindControlByName can still match it.
  obj->shownKind = kind;
  // From here the object holds the picture; it is destroyed above only when no object could be
  // made.
  obj->controlPicture = picture;
  if (value && (kind == kObjRadio || kind == kObjCheckbox || kind == kObjSubmit || kind == kObjReset ||
                kind == kObjHidden))
    obj->value = mystrdup(value);
  return obj;
}

void FormsInstallViewHooks() {
  // Starts from the hooks already installed and replaces only the form ones, so that the others
  // stay in force.
  InlineObjectHooks h = InlineObjectHooksGet();
  h.formControlKindOf = FormControlKindOf;
  h.formControlCreate = FormControlCreate;
  h.formFindControlAt = FormFindControlAt;
  h.formControlPlace = FormControlPlace;
  h.formControlDestroy = FormControlDestroy;
  InlineObjectHooksInstall(h);
}
