// The HTML writer: a parsed document and its paragraph tree back to HTML
// text, laid out for people (indentation, filling) with entity escapes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/mem.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"

int htmlNoTrans = 0;

namespace {
const char kIsindexPrompt[] = "This is a searchable index. Enter search keywords:";

struct Writer {
  HtmlDoc* doc = nullptr;
  HtmlSink sink = nullptr;
  void* data = nullptr;
  HtmlWriteCallback cb = nullptr;
  void* ud = nullptr;
  HtmlBlockSink blocks = nullptr;  // takes the bytes a buffer at a time when set
  void* blockData = nullptr;
  char* buf = nullptr;  // the block sink's buffer: bufUsed bytes waiting
  size_t bufUsed = 0;
  Para* cur = nullptr;
  const char* pos = nullptr;
  int column = 0;
  bool wrap = true;
  bool indent = false;
  bool justWrapped = false;
  int level = 0;
  const char* lineEnd = "\n";
  bool failed = false;
  bool pOpen = false;  // a P's text was written last and its end is not
  bool quoteOpen = false;  // the attribute text just written left a quote open
};

inline unsigned char U(const char* p, size_t i = 0) { return static_cast<unsigned char>(p[i]); }

// Letters and digits: written as they are, never escaped.
inline bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr size_t kBlockSize = 16384;

// Hands the buffered bytes to the block sink.
void FlushBlock(Writer& w) {
  if (w.bufUsed && !w.failed && w.blocks(w.blockData, w.buf, w.bufUsed) == -1) w.failed = true;
  w.bufUsed = 0;
}

[[gnu::noinline]] void RawSlow(Writer& w, int c) {
  if (w.failed) return;
  if (w.blocks) {
    FlushBlock(w);
    w.buf[w.bufUsed++] = static_cast<char>(c);
    return;
  }
  int r = w.sink ? w.sink(w.data, c) : w.cb(w.ud, c, w.cur, w.pos);
  if (r == -1) w.failed = true;
}

// One byte out. The common case (a block buffer with room) stays inline.
inline void Raw(Writer& w, int c) {
  if (w.buf && w.bufUsed < kBlockSize) {
    w.buf[w.bufUsed++] = static_cast<char>(c);
    return;
  }
  RawSlow(w, c);
}

void Put(Writer& w, int c) {
  if (w.failed) return;
  bool nl = c == '\r' || c == '\n';
  if (w.justWrapped && nl) {
    w.justWrapped = false;
    return;
  }
  w.justWrapped = false;
  if (w.indent && w.wrap && w.column == 0) {
    if (c == ' ' || c == '\t') return;
    if (!nl) {
      int n = w.level <= 19 ? w.level * 2 : w.level + 20;
      for (int i = 0; i < n / 8; ++i) Raw(w, '\t');
      for (int i = 0; i < n % 8; ++i) Raw(w, ' ');
    }
  }
  if (nl) {
    w.column = 0;
    Raw(w, c);
    return;
  }
  ++w.column;
  if (w.column > 72 && c == ' ' && w.wrap) {
    for (const char* p = w.lineEnd; *p; ++p) Raw(w, *p);
    w.column = 0;
    w.justWrapped = true;
    return;
  }
  Raw(w, c);
}

void Puts(Writer& w, const char* s) {
  for (; s && *s; ++s) Put(w, static_cast<unsigned char>(*s));
}

void LineEnd(Writer& w) { Puts(w, w.lineEnd); }

void Escape(Writer& w, int c) {
  c &= 0xFF;
  // Letters and digits never need a reference.
  if (IsWordByte(static_cast<unsigned char>(c)) || htmlNoTrans == 2 ||
      c == ' ' || c == '-' || c == '"') {
    Put(w, c);
    return;
  }
  const char* e = html_entity_for_code(c);
  if (e && e[0] == '&') {
    Puts(w, e);
    Put(w, ';');
    return;
  }
  if ((e && e[0] == '@') || c >= 128) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "&#%03d;", c);
    Puts(w, buf);
    return;
  }
  Put(w, c);
}

// Escapes a text character; "&" before "{" stays as it is.
void EscapeAt(Writer& w, const char* p, const char* end) {
  if (*p == '&' && p + 1 < end && p[1] == '{') {
    Put(w, '&');
    return;
  }
  Escape(w, U(p));
}

// A value the writer makes itself, quoted: in single quotes when it holds a
// double quote and no single one, else in double quotes with &quot;.
// No line is broken inside the quotes: the break would be read as part of
// the value.
void GenValue(Writer& w, const char* v) {
  bool dq = v && std::strchr(v, '"');
  char q = dq && !std::strchr(v, '\'') ? '\'' : '"';
  const bool saved = w.wrap;
  Put(w, q);
  w.wrap = false;
  for (const char* p = v; p && *p; ++p) {
    if (*p == '"' && q == '"')
      Puts(w, "&quot;");
    else
      EscapeAt(w, p, p + std::strlen(p));
  }
  Put(w, q);
  w.wrap = saved;
}

// Attribute text as stored. White space outside quotes is written as the
// tokenizer will read it back (one blank), and no line is broken inside quotes.
void WriteAttrs(Writer& w, const char* a, size_t n) {
  bool saved = w.wrap;
  int quote = 0;
  bool lastBlank = false;
  for (size_t i = 0; i < n; ++i) {
    int c = U(a, i);
    if (quote) {
      const char* ref = quote == '"' ? "&quot;" : "&#39;";
      size_t refLen = std::strlen(ref);
      if (c == quote) {
        quote = 0;
        Put(w, c);
        w.wrap = saved;
      } else if (c == '&' && n - i >= refLen && std::memcmp(a + i, ref, refLen) == 0) {
        // The value's own quote character, kept as a reference.
        Puts(w, ref);
        i += refLen - 1;
      } else {
        EscapeAt(w, a + i, a + n);
      }
      lastBlank = false;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      w.wrap = false;
      Put(w, c);
      lastBlank = false;
      continue;
    }
    if (html_isspace(c)) {
      if (!lastBlank) Put(w, ' ');
      lastBlank = true;
      continue;
    }
    lastBlank = false;
    EscapeAt(w, a + i, a + n);
  }
  w.wrap = saved;
  w.quoteOpen = quote != 0;
}

// The ">" that ends a tag. After a quote left open (a ">" ended the tag
// inside a value) the reader keeps every byte up to it, so no indentation
// may come before it.
void CloseTag(Writer& w) {
  bool saved = w.wrap;
  if (w.quoteOpen) w.wrap = false;
  w.quoteOpen = false;
  Put(w, '>');
  w.wrap = saved;
}

// What a comment needs before its ">" so that the reader ends it there: a
// comment cut short by the end of the input is left open by its text.
const char* CommentCloser(const char* text, size_t n) {
  enum { Start, OneDash, Open, OpenDash, Closed, ClosedSpace, NotDashed } st = Start;
  for (size_t i = 0; i < n; ++i) {
    int c = U(text, i);
    bool dash = c == '-';
    bool space = c == '!' || html_isspace(c);
    switch (st) {
      case Start: st = dash ? OneDash : NotDashed; break;
      case OneDash: st = dash ? Open : NotDashed; break;
      case Open: st = dash ? OpenDash : Open; break;
      case OpenDash: st = dash ? Closed : Open; break;
      case Closed: st = dash ? Closed : space ? ClosedSpace : Open; break;
      case ClosedSpace: st = dash ? OpenDash : space ? Closed : Open; break;
      case NotDashed: break;
    }
  }
  return st == Open ? "--" : st == OpenDash ? "-" : "";
}

void WriteComment(Writer& w, const char* text, size_t n) {
  bool saved = w.wrap;
  Put(w, '<');
  Put(w, '!');
  w.wrap = false;
  for (size_t i = 0; i < n; ++i) Put(w, U(text, i));
  Puts(w, CommentCloser(text, n));
  CloseTag(w);
  w.wrap = saved;
}

// One item as a tag (no layout around it).
void WriteItem(Writer& w, const char* item) {
  int code = U(item, 3);
  size_t n = static_cast<size_t>(html_item_attr_len(item));
  if (code == TAG_COMMENT) {
    WriteComment(w, item + 4, n);
    return;
  }
  if (code == TAG_END) {
    const char* name = n ? html_tag_name(U(item, 4)) : nullptr;
    if (!name) return;
    Puts(w, "</");
    Puts(w, name);
    CloseTag(w);
    return;
  }
  if (code == TAG_INTERNAL) return;
  if (code == TAG_UNKNOWN) {
    Put(w, '<');
    WriteAttrs(w, item + 4, n);
    CloseTag(w);
    return;
  }
  const char* name = html_tag_name(code);
  if (!name) return;
  Put(w, '<');
  Puts(w, name);
  WriteAttrs(w, item + 4, n);
  CloseTag(w);
}

bool IsRawElement(int code) { return code == TAG_SCRIPT || code == TAG_STYLE; }

// The content of SCRIPT or STYLE after its start item, as it was read: no
// escapes, no filling, no indentation (not even before its end tag, which
// is written here too); line ends become the line-end text.
const char* WriteRawContent(Writer& w, int code, const char* p, const char* end) {
  bool saved = w.wrap;
  w.wrap = false;
  for (; p < end && *p && U(p) != kTagByte; ++p) {
    w.pos = p;
    if (*p == '\r' || *p == '\n') {
      LineEnd(w);
      if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    } else {
      Put(w, U(p));
    }
  }
  // The end tag is written even when the text lacks it: without one the
  // rest of the page would be read back as content.
  if (p < end && U(p) == kTagByte && U(p, 3) == TAG_END) p += html_item_len(p);
  Puts(w, "</");
  Puts(w, html_tag_name(code));
  CloseTag(w);
  w.wrap = saved;
  return p;
}

// A tagged text written item by item, characters escaped, no layout.
void WriteTagged(Writer& w, const char* t, size_t n) {
  const char* end = t + n;
  for (const char* p = t; p < end && *p;) {
    w.pos = p;
    if (U(p) == kTagByte) {
      WriteItem(w, p);
      int code = U(p, 3);
      p += html_item_len(p);
      if (IsRawElement(code)) p = WriteRawContent(w, code, p, end);
    } else {
      EscapeAt(w, p, end);
      ++p;
    }
  }
  w.pos = nullptr;
}

void WriteItemList(Writer& w, char** items) {
  // A comment right after a paragraph's text would be read back into it.
  if (!items || !*items) return;
  if (w.pOpen) Puts(w, "</P>");
  w.pOpen = false;
  for (char** p = items; p && *p; ++p) {
    w.pos = *p;
    WriteItem(w, *p);
  }
  w.pos = nullptr;
}

// Width of the next word as it will be written. A word also ends where the
// writer breaks the line itself where the text has no white space (after
// BR), so that a text written and read back breaks alike.
int WordWidth(const char* p, const char* end, bool layout) {
  int width = 0;
  while (p < end && *p && width < 80) {
    unsigned char c = U(p);
    if (c == kTagByte) {
      int code = U(p, 3);
      bool after = layout && code == TAG_BR;
      if (code == TAG_END) {
        const char* name = html_tag_name(U(p, 4));
        width += static_cast<int>(name ? std::strlen(name) : 0) + 5;
      } else {
        const char* name = code == TAG_COMMENT ? "!" : html_tag_name(code);
        width += html_item_attr_len(p) + static_cast<int>(name ? std::strlen(name) : 0) + 4;
        if (code == TAG_COMMENT)
          width += static_cast<int>(std::strlen(CommentCloser(p + 4, static_cast<size_t>(html_item_attr_len(p)))));
      }
      p += html_item_len(p);
      if (after) break;
      continue;
    }
    if (html_isspace(c)) break;
    width += (c >= 0x20 && c <= 0x7E && c != '<' && c != '>' && c != '&') ? 1 : 7;
    ++p;
  }
  return width;
}

// Whether the text has white space at p. A map and its areas take no room
// on the line, so a line end written after them would come back as a blank
// between the words around the map; a rule has the same with what follows
// it. They end their line only where the text has white space there
// anyway, which the line end then stands for.
bool WhiteSpaceAt(const char* p, const char* end) { return p < end && html_isspace(U(p)); }

// Whether the item at p begins a line of its own when written.
bool ItemBreaksLine(const Writer& w, const char* p, const char* end) {
  if (p >= end || U(p) != kTagByte) return false;
  int code = U(p, 3);
  if (code == TAG_INPUT || code == TAG_SELECT || code == TAG_OPTION) return w.wrap;
  return code == TAG_HR && w.wrap && w.indent;
}

bool SkippedNode(const Para* n, const HtmlDoc* doc);

// Nodes left out of the written page (a form the head carries) do not count.
bool LastChildOfCell(const Para* n, const HtmlDoc* doc) {
  for (const Para* c = n->next; c; c = c->next)
    if (!SkippedNode(c, doc)) return false;
  return n->parent && (n->parent->code == TAG_TD || n->parent->code == TAG_TH);
}

// Whether the node was read at the nesting limit, where the reader drops a
// P tag and makes nodes only of what follows it.
bool AtNestLimit(const Para* n) {
  int above = 0;
  for (const Para* p = n->parent; p; p = p->parent)
    if (++above >= kMaxNestLevels - 1) return true;
  return false;
}

// The most characters of indentation a line of the text can begin with
// (the columns; tabs make it fewer).
size_t IndentChars(const Writer& w) {
  if (!w.indent) return 0;
  const int level = w.level + 2;  // HR and MAP raise the level inside a text
  return static_cast<size_t>(level <= 19 ? level * 2 : level + 20);
}

// The most bytes the text can hold when what the writer makes of it is read
// back. It is reckoned only from what writing and reading keep (the bytes
// that are not white space, and the items), never from the white space, so
// that a text and the one read back from it are judged alike: every white
// space run comes back as one blank or as a line end with the indentation,
// and lines end where the filling breaks them or at items.
size_t ReadBackBound(const Writer& w, const Para* node) {
  const char* t = node->text ? node->text : "";
  const char* end = t + node->length;
  size_t kept = 0, units = 0, items = 0, width = 0;
  for (const char* p = t; p < end && *p;) {
    if (U(p) == kTagByte) {
      const size_t n = static_cast<size_t>(html_item_len(p));
      kept += n;
      width += n + 16;  // the tag's name is at most a few bytes longer than its code
      ++items;
      ++units;
      p += n;
    } else {
      if (!html_isspace(U(p))) {
        ++kept;
        ++units;
        width += 8;  // a reference is at most 7 bytes wide
      }
      ++p;
    }
  }
  const size_t indent = IndentChars(w);
  const size_t lineEnd = std::strlen(w.lineEnd);
  const size_t room = indent < 72 ? 72 - indent : 1;
  const size_t lineBreaks = (width + units) / room + 1 + 2 * items;
  return kept + (units + 1) + lineBreaks * (indent + lineEnd);
}

void WriteText(Writer& w, Para* node) {
  const char* t = node->text ? node->text : "";
  const char* end = t + node->length;
  // A text that could grow past the length at which reading splits a text
  // is written as it stands: the writer's own line ends and indentation
  // would come back as white space in the text.
  const bool wrapBefore = w.wrap;
  const bool verbatim = w.wrap && ReadBackBound(w, node) > static_cast<size_t>(kParaSplitLength);
  if (verbatim) w.wrap = false;
  bool wrapAtStart = w.wrap;
  bool raw = html_para_within(node, TAG_LISTING) || html_para_within(node, TAG_PLAINTEXT);
  w.cur = node;
  const char* p = t;
  // The parser drops white space that opens a text outside preformatted
  // elements, so writing it would not be read back.
  if (w.wrap && !html_in_pre(node))
    while (p < end && html_isspace(U(p))) ++p;
  while (p < end && *p) {
    w.pos = p;
    unsigned char c = U(p);
    if (c == kTagByte) {
      int code = U(p, 3);
      if (code == TAG_END) {
        int ended = html_item_attr_len(p) ? U(p, 4) : -1;
        if (w.wrap && w.indent && ended == TAG_MAP) --w.level;
        WriteItem(w, p);
        w.wrap = wrapAtStart;
        if (w.wrap && w.indent && ended == TAG_MAP && WhiteSpaceAt(p + html_item_len(p), end)) LineEnd(w);
      } else if (code == TAG_COMMENT || code == TAG_UNKNOWN || code == TAG_INTERNAL || !html_tag_name(code)) {
        WriteItem(w, p);
      } else {
        // INPUT, SELECT, OPTION and HR begin a line only where the text
        // has white space before them (the white-space step breaks there):
        // a line end of the writer's own would come back as a blank beside
        // the control or the rule, and a blank in front of a rule opens a
        // line of its own in a narrow cell.
        bool lay = w.wrap && w.indent;
        if (lay && code == TAG_HR) ++w.level;
        Put(w, '<');
        if (code == TAG_TEXTAREA) w.wrap = false;
        Puts(w, html_tag_name(code));
        w.level += 2;
        WriteAttrs(w, p + 4, static_cast<size_t>(html_item_attr_len(p)));
        w.level -= 2;
        CloseTag(w);
        if (lay) {
          if (code == TAG_HR) {
            if (WhiteSpaceAt(p + html_item_len(p), end)) LineEnd(w);
            --w.level;
          } else if (code == TAG_MAP) {
            ++w.level;
            if (WhiteSpaceAt(p + html_item_len(p), end)) LineEnd(w);
          } else if (code == TAG_AREA) {
            if (WhiteSpaceAt(p + html_item_len(p), end)) LineEnd(w);
          } else if (code == TAG_BR) {
            LineEnd(w);
          }
        }
        if (IsRawElement(code)) {
          p = WriteRawContent(w, code, p + html_item_len(p), end);
          continue;
        }
      }
      p += html_item_len(p);
      continue;
    }
    if (html_isspace(c)) {
      if (w.wrap && w.indent) {
        const char* q = p;
        while (q < end && *q && html_isspace(U(q))) ++q;
        int width = WordWidth(q, end, true);
        if (ItemBreaksLine(w, q, end)) {
          if (w.column) LineEnd(w);
        } else if (w.column == 0 || w.column + width < 81) {
          Put(w, ' ');
        } else {
          LineEnd(w);
        }
        p = q;
        continue;
      }
      if (w.wrap) {
        int width = WordWidth(p + 1, end, false);
        if (ItemBreaksLine(w, p + 1, end) && w.column) {
          LineEnd(w);
        } else if (w.column + width > 80) {
          LineEnd(w);
          w.justWrapped = true;
        } else if (c == '\r' || c == '\n') {
          LineEnd(w);
        } else {
          Put(w, c);
        }
      } else if ((c == '\r' || c == '\n') && !verbatim) {
        LineEnd(w);
      } else {
        Put(w, c);
      }
      if (c == '\r' && p + 1 < end && p[1] == '\n' && !verbatim) ++p;
      ++p;
      continue;
    }
    if (raw)
      Put(w, c);
    else
      EscapeAt(w, p, end);
    ++p;
    // The rest of a word of letters and digits goes out as it stands: past
    // a line's first character Put only counts the column for them. The
    // per-byte callback sees every position, so it takes the long way.
    if (!w.cb && !w.failed && w.column > 0)
      while (p < end && IsWordByte(U(p))) {
        ++w.column;
        Raw(w, U(p));
        ++p;
      }
  }
  w.pos = nullptr;
  // An empty preformatted line exists only through the line end after it,
  // so it keeps that line end even as the last child of a cell: one that
  // continues the line before it always, one opened by its P tag where the
  // tag would be read as nothing.
  auto emptyLine = [&] {
    return node->length == 0 && html_in_pre(node) && ((node->flags & kParaImplicit) || AtNestLimit(node));
  };
  if (!(w.column == 0 && w.wrap) && (!LastChildOfCell(node, w.doc) || emptyLine())) LineEnd(w);
  w.wrap = wrapBefore;
  w.cur = nullptr;
  w.pOpen = node->code == TAG_P;
}

struct Frame {
  Para* node;
  bool skip = false;     // not written at all
  bool tagWritten = false;
  bool raised = false;
  bool centre = false;   // opened the CENTER of a centred table
  bool descend = false;
};

bool IsPreCode(int c) { return c == TAG_PRE || c == TAG_LISTING || c == TAG_PLAINTEXT; }

bool AncestorPre(const Para* n) { return n->parent && html_in_pre(n->parent); }

// Whether a text read back without its P tag would lose its start: comments
// before a node's first text go to the node's comment list, FRAMESET and
// NOFRAMES there end the level, and an anchor
// that opens a node is carried over to the next text, so an anchor with
// nothing in it would vanish.
bool TextNeedsStartTag(const Para* n) {
  const char* t = n->text ? n->text : "";
  const char* end = t + n->length;
  const char* p = t;
  while (p < end && html_isspace(U(p))) ++p;
  // An empty text makes no node of its own: comments before it would go to
  // the parent.
  if (p >= end) return n->ItemsBefore() && *n->ItemsBefore();
  if (U(p) != kTagByte) return false;
  int code = U(p, 3);
  // FRAMESET and NOFRAMES would end the level instead.
  if (code == TAG_COMMENT || code == TAG_FRAMESET || code == TAG_NOFRAMES) return true;
  if (code != TAG_A || !html_item_attr(p, nullptr, 0, "HREF")) return false;
  p += html_item_len(p);
  if (p >= end) return true;
  // White space after it would be dropped between nodes as well.
  if (U(p) != kTagByte) return html_isspace(U(p)) != 0;
  // So would a comment (it would go before the node) or an end.
  return U(p, 3) == TAG_COMMENT || U(p, 3) == TAG_END;
}

// A FORM made from ISINDEX is not written when the head carries the ISINDEX.
bool SkippedNode(const Para* n, const HtmlDoc* doc) {
  return n->code == TAG_FORM && (n->flags & kParaFromIsindex) && (doc->flags & kDocIsindex);
}

bool OmitStartTag(const Para* n, const HtmlDoc* doc) {
  const Para* parent = n->parent;
  if (n->code == TAG_P) {
    if (n->flags & kParaImplicit) return true;
    // Inside LISTING and PLAINTEXT a P tag would be read back as text.
    if (parent && (parent->code == TAG_LISTING || parent->code == TAG_PLAINTEXT)) return true;
    if (TextNeedsStartTag(n)) return false;
    // In PRE it stands for nothing.
    if (parent && parent->code == TAG_PRE) return true;
    // The first child as written: nodes left out before it do not count.
    bool first = parent != nullptr;
    for (const Para* c = parent ? parent->child : nullptr; c && c != n && first; c = c->next)
      if (!SkippedNode(c, doc)) first = false;
    // An empty first P followed by others keeps its tag: without it the
    // paragraph would not be read back.
    if (!n->Attrs() && first && (!n->next || n->length > 0)) {
      int pc = parent->code;
      if ((pc >= TAG_H1 && pc <= TAG_H7) || pc == TAG_DT || pc == TAG_CAPTION) return true;
      if (pc > TAG_TABLE && pc < TAG_P) return true;
    }
    return false;
  }
  if (n->code == TAG_TBODY && parent && !n->next) {
    int tbodies = 0;
    for (const Para* c = parent->child; c; c = c->next) {
      if (c->code == TAG_THEAD || c->code == TAG_TFOOT) return false;
      if (c->code == TAG_TBODY) ++tbodies;
    }
    return tbodies <= 1;
  }
  return false;
}

struct TreeWriter {
  Writer& w;
  Para* centred = nullptr;

  Frame Begin(Para* n) {
    Frame f{n};
    HtmlDoc* doc = w.doc;
    if (n->code == TAG_FORM && (n->flags & kParaFromIsindex)) {
      f.skip = true;
      if (doc->flags & kDocIsindex) return f;
      WriteItemList(w, n->ItemsBefore());
      std::string prompt;
      if (n->child && n->child->text) {
        const char* t = n->child->text;
        const char* end = t + n->child->length;
        const char* p = t;
        if (p < end && U(p) == kTagByte) p += html_item_len(p);
        while (p < end && *p && U(p) != kTagByte) prompt.push_back(*p++);
      }
      if (prompt == kIsindexPrompt) {
        Puts(w, "<ISINDEX>");
      } else {
        Puts(w, "<ISINDEX PROMPT=");
        GenValue(w, prompt.c_str());
        CloseTag(w);
      }
      // Inside preformatted text a line end would be read back as a line.
      if (w.wrap) LineEnd(w);
      WriteItemList(w, n->ItemsBeforeEnd());
      return f;
    }
    if (n->code == TAG_TABLE && (n->flags & kParaCentred) && !centred) {
      Para* before = nullptr;
      if (n->parent) {
        for (Para* c = n->parent->child; c && c != n; c = c->next) before = c;
      } else {
        for (Para* c = doc->body; c && c != n; c = c->next) before = c;
      }
      if (before && before->code == TAG_P) Puts(w, "</P>");
      Puts(w, "<CENTER>");
      centred = n;
      f.centre = true;
    }
    WriteItemList(w, n->ItemsBefore());
    if (!OmitStartTag(n, doc)) {
      if (IsPreCode(n->code)) w.wrap = false;
      w.pOpen = false;
      Put(w, '<');
      Puts(w, html_tag_name(n->code));
      if (n->Attrs()) WriteAttrs(w, n->Attrs(), std::strlen(n->Attrs()));
      CloseTag(w);
      f.tagWritten = true;
      if (w.wrap && w.indent && n->code != TAG_TD && n->code != TAG_TH) LineEnd(w);
    }
    if (n->code != TAG_P && !(n->code == TAG_TBODY && !f.tagWritten)) {
      ++w.level;
      f.raised = true;
    }
    if (n->child && n->code != TAG_P && n->code != TAG_CAPTION) {
      f.descend = true;
    } else if (n->text) {
      WriteText(w, n);
    } else if (f.tagWritten && w.wrap && w.column) {
      LineEnd(w);
    }
    return f;
  }

  void Finish(const Frame& f) {
    if (f.skip) return;
    Para* n = f.node;
    if (f.raised) --w.level;
    bool end = n->code != TAG_P && html_tag_has_end(n->code) && !(n->flags & kParaFromIsindex);
    if (n->code == TAG_TD || n->code == TAG_TH || n->code == TAG_TR || n->code == TAG_THEAD ||
        n->code == TAG_TFOOT || (n->code == TAG_TBODY && f.tagWritten))
      end = true;
    if (end) {
      w.pOpen = false;
      Puts(w, "</");
      Puts(w, html_tag_name(n->code));
      CloseTag(w);
      w.wrap = !AncestorPre(n);
      if (w.wrap && w.indent) LineEnd(w);
    }
    WriteItemList(w, n->ItemsBeforeEnd());
    if (f.centre) {
      Puts(w, "</CENTER>");
      if (w.wrap) LineEnd(w);
      centred = nullptr;
    }
  }

  void Run(Para* n) {
    std::vector<Frame> st;
    while (n) {
      Frame f = Begin(n);
      if (f.descend) {
        st.push_back(f);
        n = n->child;
        continue;
      }
      Finish(f);
      for (;;) {
        if (n->next) {
          n = n->next;
          break;
        }
        if (st.empty()) {
          n = nullptr;
          break;
        }
        Frame pf = st.back();
        st.pop_back();
        Finish(pf);
        n = pf.node;
      }
    }
  }
};

// The frameset text is written well nested, the way the tokenizer will
// read it back: an end item closes the elements opened after its own
// element first, one for an element that is not open is left out, and
// whatever is still open at the end is closed there (a frameset cut short
// by the end of its page would otherwise swallow the body written after it).
void WriteFrameset(Writer& w, const char* t) {
  size_t n = static_cast<size_t>(html_text_len(t));
  const char* end = t + n;
  std::vector<int> open;  // elements opened in the text, innermost last
  bool blank = false;     // a blank was written last: runs that meet are read back as one
  auto close = [&](int code) {
    if (code == TAG_FRAMESET) --w.level;
    Puts(w, "</");
    Puts(w, html_tag_name(code));
    CloseTag(w);
    blank = false;
    if (w.indent) LineEnd(w);
  };
  for (const char* p = t; p < end && *p;) {
    w.pos = p;
    if (U(p) == kTagByte) {
      int code = U(p, 3);
      if (code == TAG_END) {
        int ended = html_item_attr_len(p) ? U(p, 4) : -1;
        size_t at = open.size();
        while (at > 0 && open[at - 1] != ended) --at;
        if (at > 0) {
          while (open.size() >= at) {
            close(open.back());
            open.pop_back();
          }
        }
        p += html_item_len(p);
        continue;
      }
      WriteItem(w, p);
      blank = false;
      bool opens = code != TAG_COMMENT && code != TAG_UNKNOWN && code != TAG_INTERNAL &&
                   html_tag_name(code) && html_tag_has_end(code);
      if (opens) open.push_back(code);
      if (code == TAG_FRAMESET) ++w.level;
      if (IsRawElement(code)) {
        p = WriteRawContent(w, code, p + html_item_len(p), end);
        open.pop_back();
        if (w.indent) LineEnd(w);
        continue;
      }
      if (w.indent) LineEnd(w);
      p += html_item_len(p);
      continue;
    }
    if (w.indent && html_isspace(U(p))) {
      // Runs of white space come back as one blank, none at a line start.
      while (p < end && *p && html_isspace(U(p))) ++p;
      if (w.column && !blank) Put(w, ' ');
      blank = true;
      continue;
    }
    EscapeAt(w, p, end);
    blank = false;
    ++p;
  }
  w.pos = nullptr;
  while (!open.empty()) {
    close(open.back());
    open.pop_back();
  }
  LineEnd(w);
}

int WriteDoc(Writer& w, HtmlDoc* doc, int writeBase) {
  html_init_tables();
  w.doc = doc;
  for (char** c = doc->leadingComments; c && *c; ++c) {
    WriteComment(w, *c, std::strlen(*c));
    LineEnd(w);
  }
  Puts(w, "<HTML>");
  LineEnd(w);
  bool head = writeBase || doc->styleSheet || doc->title || doc->links || doc->headItems ||
              doc->baseHref || doc->baseTarget || (doc->flags & kDocIsindex);
  if (head) {
    Puts(w, "<HEAD>");
    LineEnd(w);
    ++w.level;
    for (char** h = doc->headItems; h && *h; ++h) {
      bool saved = w.wrap;
      w.wrap = false;
      WriteTagged(w, *h, static_cast<size_t>(html_text_len(*h)));
      w.wrap = saved;
      LineEnd(w);
    }
    auto title = [&](const char* t) {
      Puts(w, "<TITLE>");
      for (const char* p = t; *p; ++p) EscapeAt(w, p, p + std::strlen(p));
      Puts(w, "</TITLE>");
      LineEnd(w);
    };
    if (!htmlConform)
      for (char** t = doc->oldTitles; t && *t; ++t) title(*t);
    if (doc->title) title(doc->title);
    if (doc->styleSheet) {
      Puts(w, "<LINK HREF=");
      GenValue(w, doc->styleSheet);
      Puts(w, " REL=STYLE>");
      LineEnd(w);
    }
    for (char** l = doc->links; l && *l; ++l) {
      Puts(w, "<LINK ");
      WriteAttrs(w, *l, std::strlen(*l));
      CloseTag(w);
      LineEnd(w);
    }
    if (doc->baseHref || doc->baseTarget || writeBase) {
      Puts(w, "<BASE");
      const char* href = doc->baseHref ? doc->baseHref : doc->url;
      if (href && (doc->baseHref || writeBase)) {
        Puts(w, " HREF=");
        GenValue(w, href);
      }
      if (doc->baseTarget) {
        Puts(w, " TARGET=");
        GenValue(w, doc->baseTarget);
      }
      CloseTag(w);
      LineEnd(w);
    }
    if (doc->flags & kDocIsindex) {
      Puts(w, "<ISINDEX");
      const char* a = doc->isindexAttrs;
      if (a && *a && !html_isspace(U(a))) Put(w, ' ');
      if (a) WriteAttrs(w, a, std::strlen(a));
      CloseTag(w);
      LineEnd(w);
    }
    --w.level;
    Puts(w, "</HEAD>");
    LineEnd(w);
  }
  if (!htmlConform)
    for (char** b = doc->oldBodyAttrs; b && *b; ++b) {
      Puts(w, "<BODY");
      WriteAttrs(w, *b, std::strlen(*b));
      CloseTag(w);
      LineEnd(w);
    }
  if (doc->frameset) {
    WriteFrameset(w, doc->frameset);
    if (doc->flags & kDocNoframes) {
      Puts(w, "<NOFRAMES>");
      LineEnd(w);
    }
  }
  Puts(w, "<BODY");
  if (doc->bodyAttrs) WriteAttrs(w, doc->bodyAttrs, std::strlen(doc->bodyAttrs));
  CloseTag(w);
  LineEnd(w);
  TreeWriter tw{w};
  tw.Run(doc->body);
  w.wrap = true;
  if (doc->frameset && (doc->flags & kDocNoframes)) {
    Puts(w, "</BODY></NOFRAMES></HTML>");
    LineEnd(w);
    LineEnd(w);
  } else {
    Puts(w, "</BODY></HTML>");
    LineEnd(w);
  }
  for (char** c = doc->outerComments; c && *c; ++c) {
    WriteComment(w, *c, std::strlen(*c));
    LineEnd(w);
  }
  return w.failed ? 0 : 1;
}

}  // namespace

int html_write_doc(HtmlDoc* doc, int writeBase, int options, int /*lineEnd*/, HtmlSink sink,
                   void* data) {
  Writer w;
  w.sink = sink;
  w.data = data;
  w.indent = (options & kHtmlWriteIndent) != 0;
  return WriteDoc(w, doc, writeBase);
}

int html_write_cb(HtmlDoc* doc, int writeBase, int options, int /*lineEnd*/, HtmlWriteCallback cb,
                  void* ud) {
  Writer w;
  w.cb = cb;
  w.ud = ud;
  w.indent = (options & kHtmlWriteIndent) != 0;
  return WriteDoc(w, doc, writeBase);
}

int html_write_blocks(HtmlDoc* doc, int writeBase, int options, HtmlBlockSink sink, void* data) {
  Writer w;
  std::unique_ptr<char[]> buf(new char[kBlockSize]);
  w.blocks = sink;
  w.blockData = data;
  w.buf = buf.get();
  w.indent = (options & kHtmlWriteIndent) != 0;
  int r = WriteDoc(w, doc, writeBase);
  FlushBlock(w);
  return w.failed ? 0 : r;
}

int html_write_string(HtmlDoc* doc, int writeBase, int options, std::string* out) {
  auto append = [](void* data, const char* bytes, size_t n) {
    static_cast<std::string*>(data)->append(bytes, n);
    return 0;
  };
  return html_write_blocks(doc, writeBase, options, append, out);
}

int html_write_file(HtmlDoc* doc, const char* path, int writeBase) {
  XvtAtomicFile file;
  if (!xvt_fsys_atomic_open(&file, path, 0)) return -2;
  auto put = [](void* data, const char* bytes, size_t n) {
    return xvt_fsys_atomic_write(static_cast<XvtAtomicFile*>(data), bytes, n) ? 0 : -1;
  };
  if (html_write_blocks(doc, writeBase, kHtmlWriteIndent, put, &file) != 1) {
    xvt_fsys_atomic_abort(&file);
    return 0;
  }
  return xvt_fsys_atomic_commit(&file) == 0 ? 1 : 0;
}

char* html_char_escape(int c, char* buf) {
  c &= 0xFF;
  const char* e = htmlNoTrans == 2 || c == ' ' || c == '-' ? nullptr : html_entity_for_code(c);
  if (e && e[0] == '&')
    std::snprintf(buf, 16, "%s;", e);
  else if (e)
    std::snprintf(buf, 16, "&#%d;", c);
  else {
    buf[0] = static_cast<char>(c);
    buf[1] = 0;
  }
  return buf;
}
