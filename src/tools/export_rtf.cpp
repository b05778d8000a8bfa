// RTF export: the laid-out view walked paragraph by paragraph, with the
// view's own style machinery deciding fonts, sizes, styles, indents,
// alignment and list signs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "html/lhtml.h"
#include "document/page.h"
#include "html/para.h"
#include "platform/toolkit/xvt_font.h"
#include "tools/export.h"
#include "view/layout.h"
#include "view/lists.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// Null until ExportSetNoteHook is called; RtfWritePage then reports a failure on the standard
// error.
ExportNoteHook gNote = nullptr;

// The output state of one export. Bytes gather in buf and reach the sink when a line is cut or
// flush runs. Once the sink refuses a byte, ok stays false and raw drops whatever follows, so
// callers need not test each write.
struct Rtf {
  ExportSink sink = nullptr;
  void* data = nullptr;
  bool crlf = false;
  View* view = nullptr;
  bool ok = true;
  char buf[300] = {};
  int len = 0;
  // Length of buf up to and including its last blank, the place where putc may cut; 0 when there
  // is none.
  int breakAt = 0;
  std::vector<std::string> fonts;

  void raw(int c) {
    if (ok && sink(data, c & 0xFF) != 0) ok = false;
  }
  void line_end() {
    if (crlf) raw('\r');
    raw('\n');
  }
  void send(int n) {
    for (int i = 0; i < n; ++i) raw(static_cast<unsigned char>(buf[i]));
  }
  // One byte into the line buffer; lines break at white space after column 80.
  void putc(int c) {
    // With 81 bytes waiting, the line is cut behind its last blank and the rest slides to the
    // front of buf. Without a blank it may grow to 299 bytes and is then sent whole, which keeps
    // the write below inside the 300 bytes.
    if ((len > 80 && breakAt) || len > 298) {
      int n = breakAt ? breakAt : len;
      send(n);
      line_end();
      std::memmove(buf, buf + n, static_cast<size_t>(len - n));
      len -= n;
      breakAt = 0;
    }
    buf[len++] = static_cast<char>(c);
    if (c == ' ' || c == '\t') breakAt = len;
  }
  void puts(const std::string& s) {
    for (char c : s) putc(static_cast<unsigned char>(c));
  }
  void flush() {
    send(len);
    len = 0;
    breakAt = 0;
  }
  // A text byte: RTF's specials escaped, bytes above 127 as hexadecimal escapes.
  void text(unsigned char c) {
    if (c == '\\' || c == '{' || c == '}') {
      putc('\\');
      putc(c);
    } else if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      puts(hex);
    } else {
      putc(c);
    }
  }
  void number(const char* word, long v) {
    char b[48];
    // The trailing blank ends the control word, so digits or letters of the text that follows are
    // not read as part of it: "fs" with 24 gives \fs24 and a blank.
    std::snprintf(b, sizeof b, "\\%s%ld ", word, v);
    puts(b);
  }
};

StyleSheet* sheet_of(View* v) { return v->styleSheet ? v->styleSheet : BuiltinStyleSheet(); }

std::string family(XvtFont f) {
  char name[256] = "";
  if (f) xvt_font_get_family_mapped(f, name, sizeof name);
  return name;
}

// The index found here is the number the font has in the font table; -1 means the family is not
// listed, and font_word then writes nothing.
int font_index(const Rtf& r, const std::string& name) {
  for (size_t i = 0; i < r.fonts.size(); ++i)
    if (mystricmp(r.fonts[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// The family of the window's current font (the toolkit hands out a copy).
std::string current_family(View* v) {
  XvtFont f = xvt_dwin_get_font(v->drawWindow);
  std::string name = family(f);
  if (f) xvt_font_destroy(f);
  return name;
}

void style_words(Rtf& r) {
  uint32_t bits = xvt_dwin_get_font_style(r.view->drawWindow);
  r.puts("\\plain");
  if (!(bits & (kStyleBold | kStyleItalic | kStyleUnderline | kStyleDashedUnderline | kStyleStrike |
                kStyleSubscript | kStyleSuperscript))) {
    // With no style word to follow, a blank must end \plain, or the paragraph's first letters
    // would run into it.
    r.putc(' ');
    return;
  }
  if (bits & kStyleBold) r.puts("\\b ");
  if (bits & kStyleItalic) r.puts("\\i ");
  if (bits & (kStyleUnderline | kStyleDashedUnderline)) r.puts("\\ul ");
  if (bits & kStyleStrike) r.puts("\\strike ");
  if (bits & kStyleSubscript) r.puts("\\dn6 ");
  if (bits & kStyleSuperscript) r.puts("\\up6 ");
}

void font_word(Rtf& r) {
  int i = font_index(r, current_family(r.view));
  if (i >= 0) r.number("f", i);
}

void list_words(Rtf& r, vpara* vp) {
  // A first child starts on the same line as its parent, so the climb goes on as long as each step
  // is a first child. The chain then runs from there down to vp and holds each list item whose
  // sign belongs on this line: two signs when an inner list opens an outer item.
  vpara* top = vp;
  while (top->parent && top->parent->firstChild == top) top = top->parent;
  std::vector<vpara*> chain;
  for (vpara* v = top; v; v = v->firstChild) {
    chain.push_back(v);
    if (v == vp) break;
  }
  bool anyLi = false;
  for (vpara* v : chain)
    if (v->para && v->para->code == TAG_LI) anyLi = true;
  if (!anyLi) {
    r.number("fi", (vp->leftIndent - vp->firstIndent) * 20L);
    return;
  }
  bool first = true;
  for (vpara* v : chain) {
    if (v == vp) break;
    if (!v->para || v->para->code != TAG_LI) continue;
    // Measured from the paragraph's left indent back to the list's. With the list at 0 and the
    // paragraph at 36 the result is -720, so the first line hangs out to the left and leaves room
    // for the sign.
    long x = ((v->parent ? v->parent->leftIndent : 0) - vp->leftIndent) * 20L;
    r.number(first ? "fi" : "tx", x);
    first = false;
  }
  r.number("tx", (vp->leftIndent - vp->firstIndent) * 20L);
  StyleSheet* sheet = sheet_of(r.view);
  int signs = 0;
  for (vpara* v : chain) {
    if (v == vp) break;
    if (!v->para || v->para->code != TAG_LI) continue;
    // Tabs go between signs, and one more after the last sign leads to the text.
    if (signs++) r.putc('\t');
    vpara* list = v->parent;
    int lcode = list && list->para ? list->para->code : -1;
    // The group keeps the sign's size from reaching the paragraph text.
    r.puts("{\\fs24 ");
    if (lcode == TAG_UL) {
      r.text(149);  // the bullet of the ANSI character set
    } else {
      char type[64] = "";
      if (list && list->para && list->para->Attrs()) html_attr(list->para->Attrs(), lcode, type, sizeof type, "TYPE");
      char num[32];
      ListNumberText(nullptr, num, sizeof num, ListItemNumber(vp->para),
                     ListNumberType(sheet->listNumberKinds[0], type[0] ? type : nullptr));
      for (const char* p = num; *p; ++p) r.text(static_cast<unsigned char>(*p));
    }
    r.putc('}');
  }
  if (signs) r.putc('\t');
}

// Writes one paragraph as one RTF group: paragraph words, list signs, then the text. Inline items
// are applied to the view as they are met, and the window's font is read back to learn what
// changed. The depths saved here are restored at the end, so an item left open does not affect the
// next paragraph.
void para_text(Rtf& r, vpara* vp) {
  View* view = r.view;
  int fd = view->fontDepth, sd = view->styleDepth;
  r.puts("{\\pard ");
  font_word(r);
  style_words(r);
  // \fs counts half points: a 12-point font is written as 24.
  r.number("fs", xvt_dwin_get_font_size(view->drawWindow) * 2);
  r.number("sb", vp->spaceBefore * 20L);
  const char align[] = {'l', 'c', 'r', 'j'};
  char q[8];
  // An alignment outside 0 to 3 is written as left.
  std::snprintf(q, sizeof q, "\\q%c ", align[vp->align >= 0 && vp->align < 4 ? vp->align : 0]);
  r.puts(q);
  r.number("li", vp->leftIndent * 20L);
  list_words(r, vp);
  Para* p = vp->para;
  const char* t = p->text;
  const char* end = t + p->length;
  bool pre = html_in_pre(p);
  // Outside preformatted text, white space before the first text byte is dropped.
  bool leading = !pre;
  int groups = 0;  // open element groups; an unmatched end item closes none
  for (const char* c = t; c < end && *c && r.ok;) {
    if (static_cast<unsigned char>(*c) == kTagByte) {
      // At least 1, so that the loop moves on even when the item reports no length.
      int n = std::max(1, html_item_len(c));
      int code = html_item_code(c);
      bool isEnd = code == TAG_END;
      // An end item carries the code of the element it closes in its fifth byte, which is read
      // only if the item has attribute bytes.
      int elem = isEnd && html_item_attr_len(c) >= 1 ? static_cast<unsigned char>(c[4]) : code;
      if (!isEnd && html_tag_has_end(code)) {
        r.putc('{');
        ++groups;
      } else if (isEnd && html_tag_has_end(elem) && groups > 0) {
        r.putc('}');
        --groups;
      }
      if (code == TAG_BR) {
        // A backslash right before a line end is a paragraph break in RTF. The buffer is therefore
        // flushed and the line ended by hand, leaving nothing between the two.
        r.putc('\\');
        r.flush();
        r.line_end();
      } else if (code == TAG_HR) {
        r.putc('\\');
        r.flush();
        r.line_end();
        r.puts(" " + std::string(78, '-'));
        r.putc('\\');
        r.flush();
        r.line_end();
      } else if (code == TAG_CENTRE_ITEM) {
        r.puts("\\qc ");
      }
      // The closing brace has already brought back the RTF state, so an end item only has to
      // update the view. For other items the font is compared before and after, and only the
      // differences are written.
      if (isEnd) {
        ViewApplyInlineTag(view, c);
      } else {
        long size = xvt_dwin_get_font_size(view->drawWindow);
        uint32_t style = xvt_dwin_get_font_style(view->drawWindow);
        std::string fam = current_family(view);
        ViewApplyInlineTag(view, c);
        if (xvt_dwin_get_font_size(view->drawWindow) != size) r.number("fs", xvt_dwin_get_font_size(view->drawWindow) * 2);
        if (xvt_dwin_get_font_style(view->drawWindow) != style) style_words(r);
        if (current_family(view) != fam) font_word(r);
      }
      c += n;
      continue;
    }
    unsigned char b = static_cast<unsigned char>(*c);
    if (!pre && (b == ' ' || b == '\t' || b == '\n' || b == '\r')) {
      while (c < end && (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r')) ++c;
      // A whole run of white space becomes one blank.
      if (!leading) r.putc(' ');
      continue;
    }
    leading = false;
    r.text(b);
    ++c;
  }
  while (groups-- > 0) r.putc('}');
  r.puts("\\par}");
  r.flush();
  r.line_end();
  ViewRestoreNesting(view, fd, sd, false);
}

// Children are written before the view's stacks return to their depths on entry, so they run under
// this paragraph's setup. Children below kMaxNestLevels are left out, which bounds the recursion.
void write_vpara(Rtf& r, vpara* vp, int depth) {
  View* view = r.view;
  int fd = view->fontDepth, sd = view->styleDepth;
  ViewSetupParaStyle(view, vp);
  if (vp->para && vp->para->text) para_text(r, vp);
  if (depth < kMaxNestLevels)
    for (vpara* c = vp->firstChild; c && r.ok; c = c->next) write_vpara(r, c, depth + 1);
  ViewRestoreNesting(view, fd, sd, false);
}

int string_sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return 0;
}

}  // namespace

// Fills the font table from the style sheet before any text, because paragraphs refer to fonts by
// their position in it. The walk changes the view's font and style stacks; they are restored at
// the end, also when the sink has failed.
int RtfWritePage(DocInfo* page, bool crlf, ExportSink sink, void* data, View* view) {
  if (!view || view->kind != kViewKind) {
    ReportInternalError("No view in save RTF");
    return 0;
  }
  Rtf r;
  r.sink = sink;
  r.data = data;
  r.crlf = crlf;
  r.view = view;
  int fd = view->fontDepth, sd = view->styleDepth;
  StyleSheet* sheet = sheet_of(view);
  if (sheet->paraStyles[0].font) ViewPushFont(view, sheet->paraStyles[0].font);
  ViewPushStyle(view, xvt_dwin_get_font_style(view->drawWindow), nullptr, 0, 0);
  auto addFont = [&r](XvtFont f) {
    std::string name = family(f);
    // A family shared by several styles gets one entry, and a font without a family name gets
    // none.
    if (!name.empty() && font_index(r, name) < 0) r.fonts.push_back(name);
  };
  for (const ParagraphStyle& s : sheet->paraStyles) addFont(s.font);
  for (const CharacterStyle& s : sheet->charStyles)
    if (s.font) addFont(s.font);
  r.puts("{\\rtf0 ");
  r.puts("\\ansi ");
  r.puts("{\\deff0 {\\fonttbl ");
  for (size_t i = 0; i < r.fonts.size(); ++i) {
    r.puts("{\\f" + std::to_string(i) + " \\fnil ");
    // A semicolon ends a name in the font table, so any inside the name is dropped.
    for (char c : r.fonts[i])
      if (c != ';') r.text(static_cast<unsigned char>(c));
    r.puts(";} ");
  }
  r.puts("}}");
  if (page && page->title && *page->title) {
    r.puts("{\\header \\pard \\b \\qc \\fs28 \\f0 \\par \\par ");
    // At most the first 100 bytes of the title go into the header.
    size_t n = std::min<size_t>(std::strlen(page->title), 100);
    for (size_t i = 0; i < n; ++i) r.text(static_cast<unsigned char>(page->title[i]));
    r.puts("\\par}");
  }
  r.flush();
  r.line_end();
  for (vpara* vp = view->vparaRoot; vp && r.ok; vp = vp->next) write_vpara(r, vp, 0);
  if (r.ok) {
    r.puts("}");
    r.flush();
    r.line_end();
  }
  ViewRestoreNesting(view, fd, sd, false);
  if (!r.ok) {
    if (gNote)
      gNote("Save Failed!");
    else
      std::fprintf(stderr, "Save Failed!\n");
  }
  return r.ok ? 1 : 0;
}

void ExportSetNoteHook(ExportNoteHook hook) { gNote = hook; }

// string_sink never refuses a byte, so an empty string means that the view was null or of another
// kind.
std::string RtfString(DocInfo* page, bool crlf, View* view) {
  std::string s;
  RtfWritePage(page, crlf, string_sink, &s, view);
  return s;
}
