// Page to source and source to page (see source_page.h).
#include "tools/source_page.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/page.h"
#include "html/lhtml.h"

namespace {

// Converts in both directions between a page and the editor's lines, carrying a selection across
// each way. Going out, the HTML writer hands FillChar one character at a time; it builds lines
// and, before storing a character, lets Carry test whether a selection end belongs at that spot.
// Coming back, the parser pulls characters through ReadChar, which notes the paragraph being
// filled when the cursor meets a selection end, while OnError uses the same cursor to select the
// offending text. Filler and Reader hold the state shared between those callbacks.
struct Target {
  SrcPagePos at;
  bool set = false;
  SrcPos pos;
};

struct Filler {
  SourceEditor* ed = nullptr;
  // The line still being built; it is not in the list yet, so the list's count is its index.
  std::string line;
  bool lastWasCr = false;
  bool inCaretPara = false;  // the previous character belonged to the start's paragraph
  Target start, end;
};

// A line holding nothing but an end tag (and white space).
bool LoneEndTag(const SourceLine* l) {
  const char* t = l->text;
  int i = 0;
  const int n = static_cast<int>(l->length);
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i + 1 >= n || t[i] != '<' || t[i + 1] != '/') return false;
  i += 2;
  while (i < n && std::isalnum(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= n || t[i] != '>') return false;
  ++i;
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i == n;
}

// The end of the last complete line that is not an end tag alone.
SrcPos EndOfLastContentLine(SourceEditor* ed) {
  SourceLine* l = ed->lines.last;
  int at = ed->lines.count - 1;
  // Stops at the first line even if that is an end tag alone, so a non-empty list gives a valid
  // position.
  while (l && l->prev && LoneEndTag(l)) {
    l = l->prev;
    --at;
  }
  return l ? SrcPos{at, static_cast<int>(l->length)} : SrcPos{0, 0};
}

// Settles a target at most once, at the position the next stored character will take. Pointer
// equality finds the target's paragraph; ids only tell that the writer has gone past it.
void Carry(Filler* f, Target* t, bool isStart, const Para* para, int32_t offset) {
  if (t->set) return;
  const SrcPos here{f->ed->lines.count, static_cast<int>(f->line.size())};
  if (!t->at.para) {
    if (para) {
      t->pos = here;
      t->set = true;
    }
    return;
  }
  if (para == t->at.para) {
    // The first offset at or beyond the target wins, so a target of 5 still lands when the writer
    // steps from 4 to 7.
    if (offset >= t->at.offset) {
      t->pos = here;
      t->set = true;
    }
    return;
  }
  // Only the start settles as soon as its paragraph is left; the end waits for a paragraph with a
  // higher id.
  const bool leftIt = isStart && f->inCaretPara;
  if ((para && para->id > t->at.para->id && f->ed->lines.count > 0) || leftIt) {
    t->pos = f->ed->lines.count > 0 ? EndOfLastContentLine(f->ed) : here;
    t->set = true;
  }
}

int FillChar(void* ud, int c, Para* para, const char* pos) {
  auto* f = static_cast<Filler*>(ud);
  // A character without a text position counts as offset 0.
  const int32_t offset = para && pos && para->text ? static_cast<int32_t>(pos - para->text) : 0;
  // The writer's indentation at a line start is no text of the paragraph:
  // the caret goes where the text itself begins.
  const bool indent = (c == ' ' || c == '\t') && f->line.find_first_not_of(" \t") == std::string::npos;
  if (!indent) {
    Carry(f, &f->start, true, para, offset);
    Carry(f, &f->end, false, para, offset);
  }
  // Updated after both Carry calls, which need the value left by the previous character.
  f->inCaretPara = para && para == f->start.at.para;
  // The CR already ended the line, so the LF of a CRLF pair must not add an empty one.
  if (c == '\n' && f->lastWasCr) {
    f->lastWasCr = false;
    return 0;
  }
  f->lastWasCr = c == '\r';
  if (c == '\r' || c == '\n') {
    SrcAppendLine(&f->ed->lines, f->line);
    f->line.clear();
  } else {
    f->line += static_cast<char>(c);
  }
  return 0;
}

struct Reader {
  SourceEditor* ed = nullptr;
  SrcParseErrorFn onError = nullptr;
  void* ud = nullptr;
  SourceLine* cur = nullptr;
  // Position of the next unread character.
  int line = 0, col = 0;
  int tagLine = -1, tagCol = -1;
  bool afterGt = false;
  bool quiet = false;
  // A selection end passed before the parser began the paragraph it lies
  // in: taken at the next character, which is that paragraph's first.
  bool startPending = false, endPending = false;
  SrcParseResult result;
};

int ReadChar(void* ud, Para* filling, int count) {
  auto* r = static_cast<Reader*>(ud);
  if (r->result.aborted || !r->cur) return -1;
  const SrcPos here{r->line, r->col};
  if (filling && r->startPending) {
    r->result.startPara = filling;
    // The count already includes the character read at the selection end, so a count of 1 means
    // offset 0.
    r->result.startOffset = count > 0 ? count - 1 : 0;
    r->startPending = false;
  }
  if (filling && r->endPending) {
    r->result.endPara = filling;
    r->result.endOffset = count > 0 ? count - 1 : 0;
    r->endPending = false;
  }
  if (here == r->ed->selStart) {
    r->result.startPara = filling;
    r->result.startOffset = count;
    r->startPending = !filling;
  }
  if (here == r->ed->selEnd) {
    r->result.endPara = filling;
    r->result.endOffset = count;
    r->endPending = !filling;
  }
  // Each line, the last included, yields one newline after its bytes; a position at the line's end
  // is therefore matched before moving on.
  if (r->col >= static_cast<int>(r->cur->length)) {
    r->cur = r->cur->next;
    ++r->line;
    r->col = 0;
    return '\n';
  }
  // Unsigned, so a byte of 0xFF is not returned as -1, the end of input.
  const unsigned char c = static_cast<unsigned char>(r->cur->text[r->col++]);
  if (c == '<') {
    r->tagLine = r->line;
    r->tagCol = r->col - 1;
    r->afterGt = false;
  } else if (c == '>') {
    r->afterGt = true;
  } else if (r->afterGt) {
    // The tag start is kept until a character follows the ">". In "<b>x", an error raised right
    // after ">" selects columns 0 to 3; once x is read, it selects only x.
    r->afterGt = false;
    r->tagLine = r->tagCol = -1;
  }
  return c;
}

void OnError(void* ud, int code, int arg) {
  auto* r = static_cast<Reader*>(ud);
  // Counted even when the handler is absent or silenced.
  ++r->result.errors;
  if (r->result.aborted || r->quiet || !r->onError) return;
  SourceEditor* ed = r->ed;
  // The text of the tag being read, else the character before the reader.
  SrcPos to{r->line, r->col};
  SrcPos from = to;
  if (r->tagLine >= 0 && (r->tagLine < r->line || r->tagCol <= r->col)) {
    from = {r->tagLine, r->tagCol};
  } else if (r->col > 0) {
    from.col = r->col - 1;
  }
  SrcSetSelection(ed, from.line, from.col, to.line, to.col);
  SrcShowPos(ed, from);
  switch (r->onError(r->ud, ed, code, arg)) {
    case SrcErrorAnswer::kIgnore: break;
    // ReadChar then returns -1, so the parser sees the input end.
    case SrcErrorAnswer::kAbort: r->result.aborted = true; r->quiet = true; break;
    case SrcErrorAnswer::kIgnoreAll: r->quiet = true; break;
  }
}

}  // namespace

void SrcFillFromPage(SourceEditor* ed, DocInfo* doc, const SrcPageSelection& sel) {
  SrcSetText(ed, {});
  // Carry takes the list's count as the current line index, so filling has to start from zero
  // lines.
  SrcFreeLines(&ed->lines);
  Filler f;
  f.ed = ed;
  if (sel.caretOnly) {
    f.start.at = f.end.at = sel.start;
  } else {
    f.start.at = sel.start;
    f.end.at = sel.end;
  }
  HtmlDoc temp{};
  PageToHtmlDoc(&temp, doc, false);  // shares every field; owns nothing
  html_write_cb(&temp, doc->baseHref ? 1 : 0, kHtmlWriteIndent, 0, FillChar, &f);
  // Keeps a last line that came without a line end.
  if (!f.line.empty()) SrcAppendLine(&ed->lines, f.line);
  if (ed->lines.count == 0) SrcAppendLine(&ed->lines, {});
  const int n = ed->lines.count;
  // With neither end found, both go to the end of the last line but one: index 3 of 5 lines.
  if (!f.start.set && !f.end.set && n >= 2) {
    f.start.pos = {n - 2, static_cast<int>(SrcLineAt(&ed->lines, n - 2)->length)};
    f.start.set = true;
  }
  if (!f.end.set && n >= 2) {
    f.end.pos = {n - 2, static_cast<int>(SrcLineAt(&ed->lines, n - 2)->length)};
    f.end.set = true;
  }
  SrcPos s = f.start.set ? f.start.pos : SrcPos{};
  SrcPos e = f.end.set ? f.end.pos : s;
  // Keeps the selection ordered by collapsing it to the start.
  if (SrcPosLess(e, s)) e = s;
  SrcSetSelection(ed, s.line, s.col, e.line, e.col);
  ed->anchor = s;
  ed->rememberedX = -1;
  ed->flags &= ~kSrcChanged;
  ed->host->SrcRepaintLines(0, -1);
  ed->host->SrcScrollBarsChanged();
  SrcWinShowCaret(ed);
}

SrcParseResult SrcParseText(SourceEditor* ed, SrcParseErrorFn onError, void* ud) {
  Reader r;
  r.ed = ed;
  r.onError = onError;
  r.ud = ud;
  r.cur = ed->lines.first;
  r.result.doc = html_parse_lines(nullptr, ReadChar, &r, OnError);
  // An aborted parse hands back no document, so the partial tree is released here.
  if (r.result.aborted && r.result.doc) {
    html_free_doc(r.result.doc);
    r.result.doc = nullptr;
  }
  return r.result;
}

std::string SrcErrorMessage(int code, int arg) {
  const char* name;
  // These three codes are handled before the tag name lookup.
  if (arg == 255) name = "[error]";
  else if (arg == 254) name = "[unknown]";
  else if (arg == 253) name = "[end tag]";
  else name = html_tag_name(arg) ? html_tag_name(arg) : "[unknown]";
  const char* text = html_error_text(code);
  char buf[512];
  if (!text || !*text) {
    std::snprintf(buf, sizeof buf, "Unknown error %d: %s\n", code, name);
    return buf;
  }
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Substituted by hand, not used as a format string: every "%s" becomes the name and any other
    // "%" is copied as it stands.
    if (p[0] == '%' && p[1] == 's') {
      out += name;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}
