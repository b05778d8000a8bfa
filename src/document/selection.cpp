// Exports of a selection of the paragraph tree (see selection.h).
#include "document/selection.h"

#include <cstring>

#include "base/mem.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// A selection too big for the buffer is refused with the message, never
// handed on cut short.
const char* refuse_if_cut() {
  if (!ParaOutBuf.truncated) return ParaBufFinish();
  xvt_dm_post_error("This selection is too big, try only the last paragraph.");
  ParaBufReset();
  ParaBufFinish();
  return "";
}

// Where the bytes go: into ParaOutBuf, or only counted (stopping at a limit).
struct Out {
  bool counting = false;
  size_t count = 0;
  size_t limit = 0;

  bool full() const { return counting && count >= limit; }
  void put(int c) {
    if (counting) {
      ++count;
    } else {
      ParaBufPutc(c);
    }
  }
  void puts(const char* s) {
    if (!s) return;
    if (counting) {
      count += std::strlen(s);
    } else {
      ParaBufPuts(s);
    }
  }
  void putn(const char* p, size_t n) {
    if (counting) {
      count += n;
    } else {
      ParaBufPutn(p, n);
    }
  }
  void start(int code, const char* attrs) {
    if (counting) {
      count += 4 + (attrs ? std::strlen(attrs) : 0);
    } else {
      ParaBufStartTag(code, attrs);
    }
  }
  void end(int code) {
    if (counting) {
      count += 5;
    } else {
      ParaBufEndTag(code);
    }
  }
};

const char* name_of(int code) {
  const char* n = html_tag_name(code);
  if (n) return n;
  return code == TAG_COMMENT ? "!" : "";
}

int clamp_offset(const Para* p, int off) {
  if (off < 0) return 0;
  return off > p->length ? p->length : off;
}

int end_offset(const Para* p, const ParaRange& sel) {
  return p == sel.second ? clamp_offset(p, sel.secondOffset) : p->length;
}

bool is_ancestor_or_self(const Para* a, const Para* of) {
  for (const Para* q = of; q; q = q->parent)
    if (q == a) return true;
  return false;
}

// ---- Text ----

void text_of_node(Out& out, const Para* p, int from, int to, bool asHtml, ParaLineStart lines,
                  void* ud, int line) {
  const char* t = p->text;
  int next = lines ? lines(ud, p, line + 1) : -1;
  for (int i = from; i < to;) {
    auto c = static_cast<unsigned char>(t[i]);
    if (next >= 0 && next == i + 1) {
      out.put('\r');  // the blank at which the line was broken
      out.put('\n');
      ++i;
      next = lines(ud, p, ++line + 1);
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < to && t[i + 1] == '\n') ++i;
      out.put(' ');
      ++i;
    } else if (c == kTagByte) {
      int code = static_cast<unsigned char>(t[i + 3]);
      int len = html_item_attr_len(t + i);
      if (asHtml && code != TAG_INTERNAL) {
        out.put('<');
        if (code == TAG_END) {
          out.put('/');
          out.puts(name_of(len >= 1 ? static_cast<unsigned char>(t[i + 4]) : 0));
        } else {
          if (code != TAG_UNKNOWN) out.puts(name_of(code));
          out.putn(t + i + 4, static_cast<size_t>(len));
        }
        out.put('>');
        i += len + 4;
      } else {
        i += html_item_span(t + i);  // TEXTAREA and SELECT vanish whole from plain text
      }
    } else {
      if (asHtml) {
        char buf[16];
        out.puts(html_char_escape(c, buf));
      } else {
        out.put(c);
      }
      ++i;
    }
  }
}

void leave_text(Out& out, const Para* p, bool asHtml) {
  if (asHtml && p->code != TAG_P && html_tag_has_end(p->code)) {
    out.puts("</");
    out.puts(name_of(p->code));
    out.put('>');
  }
  out.put('\r');
  out.put('\n');
}

}  // namespace

const char* ParaSelectionToText(const Para* root, const ParaRange& sel, bool asHtml,
                                ParaLineStart lines, void* ud) {
  ParaBufReset();
  const Para* p = sel.first ? sel.first : root;
  if (sel.caretOnly || !p) return "";
  Out out;
  int off = sel.first ? clamp_offset(p, sel.firstOffset) : 0;
  int line = 0;
  if (lines)
    for (int s; (s = lines(ud, p, line + 1)) >= 0 && s <= off;) ++line;
  for (;;) {
    if (p->text) text_of_node(out, p, off, end_offset(p, sel), asHtml, lines, ud, line);
    if (p == sel.second) break;
    while (p && !p->next) {
      leave_text(out, p, asHtml);
      p = p->parent;
    }
    if (!p) break;
    leave_text(out, p, asHtml);
    p = p->next;
    for (;;) {
      // The last node entered gets its start tag too, so that two paragraphs
      // stay two when the text is pasted back as HTML.
      if (asHtml && !(p->code == TAG_P && (p->flags & kParaImplicit))) {
        out.put('<');
        out.puts(name_of(p->code));
        out.puts(p->Attrs());
        out.put('>');
      }
      if (p == sel.second || !p->child) break;
      p = p->child;
    }
    off = 0;
    line = 0;
  }
  return refuse_if_cut();
}

namespace {

// Comments and unknown tags kept before a node's start tag or after its
// end: they go with the node, so that undo and paste bring them back.
void put_items(Out& out, char* const* items) {
  for (; items && *items; ++items) out.putn(*items, static_cast<size_t>(html_text_len(*items)));
}
void enter(Out& out, const Para* p) {
  put_items(out, p->ItemsBefore());
  out.start(p->code, p->Attrs());
}
void leave(Out& out, const Para* p) {
  out.end(p->code);
  put_items(out, p->ItemsBeforeEnd());
}

void copy_tagged(Out& out, const Para* root, const ParaRange& sel, bool reopen) {
  const Para* p = sel.first;
  int off = sel.firstOffset;
  if (!p) {
    if (!sel.second || !root) return;
    // From the top: open the blocks down to the first text.
    p = root;
    for (;;) {
      enter(out, p);
      if (p == sel.second || !p->child) break;
      p = p->child;
    }
    off = 0;
  }
  off = clamp_offset(p, off);
  if (reopen && p->text) {
    TagNesting nest;
    html_nesting_at(p, off, &nest);
    for (int i = 0; i < nest.count; ++i) out.putn(nest.items[i], static_cast<size_t>(html_item_len(nest.items[i])));
    myfree(nest.codes);
    myfree(nest.items);
    if (!out.counting) ParaOutBuf.prefixLength = ParaOutBuf.length;
  }
  for (;;) {
    if (out.full()) return;
    if (p->text) {
      int to = end_offset(p, sel);
      // Items whole: an item that straddles the end still goes in whole.
      for (int i = off; i < to;) {
        int len = html_item_len(p->text + i);
        if (len <= 0) break;
        out.putn(p->text + i, static_cast<size_t>(len));
        i += len;
        if (out.full()) return;
      }
    }
    if (p == sel.second) {
      if (reopen && p->text) {
        TagNesting nest;
        html_nesting_at(p, end_offset(p, sel), &nest);
        for (int i = nest.count; i-- > 0;) out.end(nest.codes[i]);
        myfree(nest.codes);
        myfree(nest.items);
      }
      break;
    }
    while (p && !p->next) {
      leave(out, p);
      p = p->parent;
    }
    if (!p) return;
    leave(out, p);
    p = p->next;
    for (;;) {
      enter(out, p);
      if (p == sel.second || !p->child) break;
      p = p->child;
    }
    off = 0;
  }
  // Close what the selection opened above its end, up to the first's
  // ancestors. Replacing the selection removes these containers whole, so
  // what follows their end tags goes with them; what follows the last
  // node's own end stays in the page (it moves to the node the text joins).
  for (const Para* q = sel.second; q && !(sel.first && is_ancestor_or_self(q, sel.first)); q = q->parent) {
    if (q == sel.second) out.end(q->code);
    else leave(out, q);
    if (q->next) break;
  }
}

}  // namespace

const char* ParaSelectionCopyTagged(const Para* root, const ParaRange& sel, bool reopen) {
  ParaBufReset();
  if (sel.caretOnly || (!sel.first && !sel.second)) return ParaBufFinish();
  Out out;
  copy_tagged(out, root, sel, reopen);
  return refuse_if_cut();
}

bool ParaSelectionSizeAtLeast(const Para* root, const ParaRange& sel, bool reopen, size_t limit) {
  if (sel.caretOnly || (!sel.first && !sel.second)) return limit == 0;
  Out out;
  out.counting = true;
  out.limit = limit;
  copy_tagged(out, root, sel, reopen);
  return out.count >= limit;
}
