// Applying inline tag items (A, SPAN, FONT, BIG, SMALL, the character tags,
// the centring item and NOBR) to a view's stacks.
#include <cstring>

#include "document/paras.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_font.h"
#include "view/css.h"
#include "view/fontmap.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"

namespace {

// Walks tagged text and turns its inline items into changes of a view's drawing state: a style
// stack, a font stack, and depth counters for centring and NOBR. A start item pushes and its end
// item pops, so items have to be applied in document order, on stacks left as the preceding text
// left them. Some starts push a font and others do not; a mark in fontPushedStack, beside the
// style entry, tells the end of a FONT or A which it was. Styles come from the view's own sheet,
// or from the built-in one when it has none.
ViewLinkLoadedHook linkLoaded = nullptr;

const StyleSheet* SheetOf(const View* v) { return v->styleSheet ? v->styleSheet : BuiltinStyleSheet(); }

bool Attr(const char* item, const char* name, char* buf, int size) { return html_item_attr(item, buf, size, name) != 0; }

constexpr int kCharFirst = 0x70, kCharLast = 0x87;

}  // namespace

// While no hook is set, every link counts as not loaded and takes character style 16.
void ViewSetLinkLoadedHook(ViewLinkLoadedHook hook) { linkLoaded = hook; }

// Null comes back as null, a plain character is stepped over by one byte, and a terminating zero
// is not passed.
const char* ViewApplyInlineTag(View* view, const char* item) {
  if (!item || static_cast<unsigned char>(item[0]) != kTagByte) return item ? item + (*item ? 1 : 0) : item;
  const char* after = item + ParaItemSpan(item);
  const bool end = html_item_code(item) == TAG_END;
  // An end item names the element it closes in its first attribute byte, at item[4]; without that
  // byte the code is -1.
  const int code = end ? (html_item_attr_len(item) >= 1 ? static_cast<unsigned char>(item[4]) : -1) : html_item_code(item);
  // The element table is fixed: these are looked up once, not per tag.
  static const int spanCode = html_tag_code("SPAN");
  static const int bigCode = html_tag_code("BIG");
  static const int smallCode = html_tag_code("SMALL");
  static const int nobrCode = html_tag_code("NOBR");
  const StyleSheet* sheet = SheetOf(view);

  if (code == TAG_CENTRE_ITEM) {
    view->centreDepth += end ? -1 : 1;
    return after;
  }
  if (code == nobrCode) {
    if (end) {
      // A surplus end tag leaves the depth at zero, so it cannot cancel a later start.
      if (view->nobrDepth > 0) --view->nobrDepth;
    } else if (view->nobrDepth < 30000) {
      ++view->nobrDepth;
    }
    return after;
  }
  if (code == spanCode) {
    if (end) {
      // Both pops go untested because the start pushes one style and one font even without a STYLE
      // attribute.
      ViewPopStyle(view);
      ViewPopFont(view);
      return after;
    }
    XvtFont f = xvt_dwin_get_font(view->drawWindow);
    char style[800];
    const char* colour = Attr(item, "STYLE", style, sizeof style) ? CssApplyDeclarations(style, view, f, nullptr) : nullptr;
    ViewPushFontPlain(view, f);
    ViewPushStyle(view, xvt_font_get_style(f), colour, 0, 1);
    xvt_font_destroy(f);
    return after;
  }
  if (code == TAG_FONT || code == bigCode || code == smallCode) {
    if (end) {
      // Read before the pop, while the top style entry is still the one this FONT pushed.
      const bool fontPushed = code == TAG_FONT && view->styleDepth > 0 &&
                              view->fontPushedStack[static_cast<size_t>(view->styleDepth - 1)];
      ViewPopStyle(view);
      if (fontPushed) ViewPopFont(view);
      return after;
    }
    int size = 1, mode = code == smallCode ? -1 : 1;
    uint32_t bits = 0;
    bool pushedFont = false;
    char colour[100];
    bool haveColour = false;
    if (code == TAG_FONT) {
      char buf[100];
      size = 0;
      mode = 1;  // no SIZE: "+" with no number
      if (Attr(item, "SIZE", buf, sizeof buf)) {
        const char* s = buf;
        while (*s == ' ') ++s;
        mode = *s == '+' ? 1 : *s == '-' ? -1 : 0;
        if (*s == '+' || *s == '-') ++s;
        // A SIZE of "-2" gets here with mode -1 and gives 2; a plain "5" has mode 0. Reading stops
        // once v reaches 100, so "12345" gives 123 and v cannot overflow.
        int v = 0;
        while (*s >= '0' && *s <= '9' && v < 100) v = v * 10 + (*s++ - '0');
        size = v;
      }
      char face[800];
      if (Attr(item, "FACE", face, sizeof face) && face[0]) {
        XvtFont f = FontFaceList(face, &bits);
        if (f) {
          ViewPushFontFamily(view, f);
          pushedFont = true;
        }
      }
      haveColour = Attr(item, "COLOR", colour, sizeof colour) && colour[0];
    }
    ViewPushStyle(view, bits, haveColour ? colour : nullptr, size, mode);
    // The mark belongs to the entry just pushed, so it must follow ViewPushStyle although the font
    // went first.
    if (pushedFont && view->styleDepth > 0) view->fontPushedStack[static_cast<size_t>(view->styleDepth - 1)] = 1;
    return after;
  }
  if (code == TAG_A || (code >= kCharFirst && code <= kCharLast)) {
    int index;
    const char* colourText = nullptr;
    if (code == TAG_A) {
      if (end) {
        // The end of an A: the style entry, and the font its start pushed
        // (noted on the entry, as the link state may differ by now).
        const bool fontPushed = view->styleDepth > 0 &&
                                view->fontPushedStack[static_cast<size_t>(view->styleDepth - 1)];
        ViewPopStyle(view);
        if (fontPushed) ViewPopFont(view);
        return after;
      }
      char href[800], name[200];
      const bool link = Attr(item, "HREF", href, sizeof href);
      if (!link && !Attr(item, "NAME", name, sizeof name) && !Attr(item, "ID", name, sizeof name)) {
        // An A with neither HREF, NAME nor ID still needs an entry, since its end tag pops one
        // regardless.
        ViewPushStyle(view, 0, nullptr, 0, 1);
        if (sheet->charStyles[16].font) {
          ViewPushFontSame(view);
          if (view->styleDepth > 0) view->fontPushedStack[static_cast<size_t>(view->styleDepth - 1)] = 1;
        }
        return after;
      }
      // Style 18 serves a named anchor without HREF; links replace it with 17 or 16 below.
      index = 18;
      if (link) {
        const bool loaded = linkLoaded && linkLoaded(view, href);
        index = loaded ? 17 : 16;
        // The view's own link colours win over the sheet's colour.
        if (!loaded && view->linkText) colourText = view->linkText;
        if (loaded && view->vlinkText) colourText = view->vlinkText;
      }
      const CharacterStyle& cs = sheet->charStyles[index];
      if (cs.font) ViewPushFontRelative(view, cs.font);
      ViewPushStyle(view, cs.styleBits, colourText ? colourText : cs.colour, 0, 1);
      if (cs.font && view->styleDepth > 0) view->fontPushedStack[static_cast<size_t>(view->styleDepth - 1)] = 1;
      return after;
    } else {
      index = TagCharStyle(code);
      const CharacterStyle& cs = sheet->charStyles[index];
      // No mark is needed here: start and end look up the same cs.font, which balances as long as
      // the view's sheet stays the same between them.
      if (end) {
        ViewPopStyle(view);
        if (cs.font) ViewPopFont(view);
        return after;
      }
      if (cs.font) ViewPushFontRelative(view, cs.font);
    }
    const CharacterStyle& cs = sheet->charStyles[index];
    ViewPushStyle(view, cs.styleBits, colourText ? colourText : cs.colour, 0, 1);
    return after;
  }
  return after;  // BASEFONT, Q and other items change nothing here
}

// `from` must lie on an item or character boundary, or bytes inside an item would be read as text.
// An item starting before `to` is applied whole even if it ends beyond.
void ViewApplyTagsUpTo(View* view, const char* from, const char* to) {
  const char* p = from;
  while (p && p < to && *p) {
    if (static_cast<unsigned char>(*p) == kTagByte) {
      const char* next = ViewApplyInlineTag(view, p);
      // Guarantees progress should an item report no length.
      p = next > p ? next : p + 1;
    } else {
      ++p;
    }
  }
}
